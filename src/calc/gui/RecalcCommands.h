// The main window's commands of the back-dated pay rise: "Recalc Pay", "Arrears Computations" and
// "New Pay Computation". Each window is made once and kept, modal while it is shown.
#pragma once

namespace zuna {

void registerRecalcCommands();

}  // namespace zuna

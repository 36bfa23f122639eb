// Before anything is previewed or printed: when the month's inputs changed since the last
// computation, the clerk is told so (the results would show new amounts beside old totals).
#pragma once

class QWidget;

namespace zuna {

class TdmPayroll;

// Shows the warning when the results are not current; true when they are.
bool WarnIfInputsChanged(QWidget* parent, TdmPayroll& dm);

}  // namespace zuna

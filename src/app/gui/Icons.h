// The program's own icons, painted in one style: a rounded tile in the program's colour with a
// white pictogram. The program icon marks every window; the tool bar uses the command icons.
#pragma once

#include <QIcon>
#include <string>

namespace zuna {

QIcon programIcon();
// The tool-bar icon of a command of the main window ("Employee", "Compute"); a plain tile for
// a command without a pictogram of its own.
QIcon commandIcon(const std::string& command);

}  // namespace zuna

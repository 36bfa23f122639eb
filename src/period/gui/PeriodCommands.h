// The main window's commands of the period windows: Backup, Backup Payroll Files, Restore Payroll
// Files, Adjust Year End and Calendar.
#pragma once

namespace zuna {

void registerPeriodCommands();

}  // namespace zuna

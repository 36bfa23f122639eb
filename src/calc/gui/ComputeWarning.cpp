/*
 * Shows ComputationWarning's message, if there is one, and returns true only when that message is
 * empty.
 */
#include "calc/gui/ComputeWarning.h"

#include "calc/InputStamp.h"
#include "ui/Messages.h"

namespace zuna {

bool WarnIfInputsChanged(QWidget* parent, TdmPayroll& dm) {
    std::string warning;
    // When the check throws, guarded yields false, so the caller stops.
    if (!ui::guarded(parent, [&] { warning = ComputationWarning(dm); })) return false;
    if (warning.empty()) return true;
    ui::MessageDlg(parent, QString::fromStdString(warning), ui::MsgType::Warning, ui::MsgButtons::Ok);
    return false;
}

}  // namespace zuna

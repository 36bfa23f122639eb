/*
 * Registers five named commands with the main window. Each one builds its setup window inside
 * ui::guarded with the main form's data module.
 */
#include "setup/gui/SetupCommands.h"

#include "app/gui/Commands.h"
#include "app/gui/main.h"
#include "setup/gui/ZunaCodes.h"
#include "setup/gui/Zunasetup.h"
#include "setup/gui/Zunatables.h"
#include "setup/gui/fmMainBank.h"
#include "ui/Messages.h"

namespace zuna {

void registerSetupCommands() {
    registerCommandWindow("Setup", [](TMainForm& m) {
        // Setup, Codes and Tables open as child windows of the main form.
        ui::guarded(&m, [&] { m.openChild(new TfmSetup(m.dm())); });
    });
    registerCommandWindow("Codes", [](TMainForm& m) {
        ui::guarded(&m, [&] { m.openChild(new TfmPayCodes(m.dm())); });
    });
    registerCommandWindow("Tables", [](TMainForm& m) {
        ui::guarded(&m, [&] { m.openChild(new TfmTaxTables(m.dm())); });
    });
    registerCommandWindow("BankEntry", [](TMainForm& m) {
        ui::guarded(&m, [&] {
            // The bank list is started with exec and the branch list with show. Both get the main
            // form as parent.
            auto* w = new TfmMainBanks(m.dm(), &m);
            w->exec();
        });
    });
    registerCommandWindow("BankBranches", [](TMainForm& m) {
        ui::guarded(&m, [&] {
            auto* w = new TfmBankEnt(m.dm(), &m);
            w->show();
        });
    });
}

}  // namespace zuna

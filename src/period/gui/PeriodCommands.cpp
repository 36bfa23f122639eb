/*
 * Registers the period commands on the main window. Every command except Calendar runs inside
 * ui::guarded. The Backup item always replaces the shared backup window with a new one that shows
 * both pages. The two button commands reuse that window, or create it if it is gone, and show only
 * one page modally.
 */
#include "period/gui/PeriodCommands.h"

#include <QPointer>

#include "app/gui/Commands.h"
#include "app/gui/main.h"
#include "period/gui/BrDate.h"
#include "period/gui/ZunaYEnd.h"
#include "period/gui/fmBackup.h"
#include "ui/Messages.h"

namespace zuna {

namespace {

// The long-lived backup window: made by the Backup menu item, reused by the two buttons.
QPointer<TBackupfrm>& backupWindow() {
    // A QPointer becomes null when its window is destroyed, so a deleted window is made again
    // rather than used.
    static QPointer<TBackupfrm> w;
    return w;
}

TBackupfrm& sharedBackup(TMainForm& m) {
    auto& w = backupWindow();
    if (!w) w = new TBackupfrm(m.dm(), &m);
    return *w;
}

void showOnePage(TMainForm& m, bool backupPage) {
    TBackupfrm& w = sharedBackup(m);
    w.showOnly(backupPage);
    w.exec();
    // Both tabs and the caption come back after the single-page run, so the shared window is left
    // in its usual state.
    w.showBoth();
}

}  // namespace

void registerPeriodCommands() {
    registerCommandWindow("Backup", [](TMainForm& m) {
        ui::guarded(&m, [&] {
            auto& w = backupWindow();
            // Deleting the old window first makes each Backup run start with an empty file list
            // and fresh settings.
            delete w.data();
            w = new TBackupfrm(m.dm(), &m);
            w->showBoth();
            w->exec();
        });
    });
    registerCommandWindow("BackupButton", [](TMainForm& m) { ui::guarded(&m, [&] { showOnePage(m, true); }); });
    registerCommandWindow("RestoreButton", [](TMainForm& m) { ui::guarded(&m, [&] { showOnePage(m, false); }); });
    registerCommandWindow("AdjustYearEnd", [](TMainForm& m) {
        ui::guarded(&m, [&] { m.openChild(new TfmYearEnd(m.dm())); });
    });
    registerCommandWindow("Calendar", [](TMainForm& m) {
        // The picker is made once and kept for later calls.
        static QPointer<TBrDateForm> picker;
        if (!picker) picker = new TBrDateForm(&m);
        picker->exec();
    });
}

}  // namespace zuna

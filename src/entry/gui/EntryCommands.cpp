/*
 * Registers the entry commands with the main window under string keys, and each handler runs its
 * work inside ui::guarded with the main form as parent. Employee, Transactions, Batches and
 * EmployeeBenefits build a fresh window from the main form's data module on every run and hand it
 * to openChild. GlobalUpdate, UpdateGlobally and MonthlyMessages look for an existing dialog among
 * the main form's children, create one parented to the main form only when none is found, and run
 * it modally. TaxAdjustment builds a new dialog on each run and shows it without blocking.
 */
#include "entry/gui/EntryCommands.h"

#include "app/gui/Commands.h"
#include "app/gui/main.h"
#include "entry/gui/Eentry.h"
#include "entry/gui/Zunatrans.h"
#include "entry/gui/fmBatchEnt.h"
#include "entry/gui/fmEdGlobal.h"
#include "entry/gui/fmTaxEnt.h"
#include "ui/Messages.h"

namespace zuna {

void registerEntryCommands() {
    registerCommandWindow("Employee", [](TMainForm& m) {
        ui::guarded(&m, [&] { m.openChild(new TfmEentry(m.dm())); });
    });
    registerCommandWindow("Transactions", [](TMainForm& m) {
        ui::guarded(&m, [&] { m.openChild(new TfmTransEntry(m.dm())); });
    });
    registerCommandWindow("Batches", [](TMainForm& m) {
        ui::guarded(&m, [&] { m.openChild(new TfmBatches(m.dm())); });
    });
    // The dialogs live as long as the main window: what was typed is there the next time.
    registerCommandWindow("GlobalUpdate", [](TMainForm& m) {
        ui::guarded(&m, [&] {
            // findChild searches the main form's children, so the dialog created with &m as parent
            // on the first run is the one found on later runs.
            auto* d = m.findChild<TPayGlobal*>();
            if (!d) d = new TPayGlobal(m.dm(), &m);
            d->exec();
        });
    });
    registerCommandWindow("UpdateGlobally", [](TMainForm& m) {
        ui::guarded(&m, [&] {
            auto* d = m.findChild<TfmUpdate*>();
            if (!d) d = new TfmUpdate(m.dm(), &m);
            // Query1Open runs before every exec, both on first creation and when an existing
            // dialog is reused.
            d->Query1Open();
            d->exec();
        });
    });
    registerCommandWindow("TaxAdjustment", [](TMainForm& m) {
        ui::guarded(&m, [&] {
            // There is no lookup here: each run creates another dialog parented to the main form
            // and shows it modelessly.
            auto* d = new TfmTaxadj(m.dm(), &m);
            d->show();
        });
    });
    registerCommandWindow("MonthlyMessages", [](TMainForm& m) {
        ui::guarded(&m, [&] {
            auto* d = m.findChild<TfrmMsg*>();
            if (!d) d = new TfrmMsg(m.dm(), &m);
            d->exec();
        });
    });
    registerCommandWindow("EmployeeBenefits", [](TMainForm& m) {
        ui::guarded(&m, [&] { m.openChild(new TfmEmpbenefits(m.dm())); });
    });
}

}  // namespace zuna

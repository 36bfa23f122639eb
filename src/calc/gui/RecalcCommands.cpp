/*
 * Registers the three main-window commands of the back-dated rise, and each one opens its dialog
 * through showKept.
 */
#include "calc/gui/RecalcCommands.h"

#include "app/gui/Commands.h"
#include "app/gui/main.h"
#include "calc/gui/fmRecalcpay.h"
#include "period/gui/EdArrears.h"
#include "period/gui/fmArrears.h"
#include "ui/Messages.h"

namespace zuna {

namespace {

template <class W>
void showKept(TMainForm& m) {
    ui::guarded(&m, [&] {
        // A window of type W already made as a child of the main window is reused, so it keeps
        // what was typed; otherwise a new one is created with the main window as its parent.
        auto* w = m.findChild<W*>();
        if (!w) w = new W(m.dm(), &m);
        w->exec();
    });
}

}  // namespace

void registerRecalcCommands() {
    registerCommandWindow("RecalcPay", [](TMainForm& m) { showKept<TfmRecalc>(m); });
    registerCommandWindow("Arrears", [](TMainForm& m) { showKept<TfrmArrears>(m); });
    registerCommandWindow("NewPay", [](TMainForm& m) { showKept<TfmNewpay>(m); });
}

}  // namespace zuna

// One month of a clerk's work from the keyboard, on the real windows: log in, create an
// employee, key overtime, compute, prepare the payslips, close the month.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include "app/Session.h"
#include "app/fmVarGlobal.h"
#include "app/gui/Commands.h"
#include "app/gui/EdLogin.h"
#include "app/gui/main.h"
#include "calc/InputStamp.h"
#include "entry/gui/Eentry.h"
#include "entry/gui/Zunatrans.h"
#include "period/gui/Closefm.h"
#include "reports/ReportItems.h"
#include "reports/gui/PreviewWindow.h"
#include "reports/gui/ZunaPrnDlg.h"
#include "ui/DbControls.h"
#include "ShellFixture.h"

using namespace zuna;
using zuna::test::ShellFixture;

namespace {

// The widget that has keyboard focus, or null when none does.
QWidget* focused() { return QApplication::focusWidget(); }

// Sends one key where a clerk's key would land: an open popup menu first, then a modal dialog,
// then the focused widget, and last the active window. This order lets the same helper work menus,
// message boxes and boxes. processEvents then lets the key's effects run before the next step.
void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
    QWidget* w = QApplication::activePopupWidget();
    if (!w) w = QApplication::activeModalWidget();
    if (!w) w = focused();
    if (!w) w = QApplication::activeWindow();
    ASSERT_NE(w, nullptr);
    QTest::keyClick(w, k, m);
    QApplication::processEvents();
}

// Types into whatever has focus, so each call depends on the previous step leaving focus in the
// right box; with no focus it fails, naming the text that was to be typed.
void type(const QString& text) {
    ASSERT_NE(focused(), nullptr) << text.toStdString();
    QTest::keyClicks(focused(), text);
    QApplication::processEvents();
}

// A menu command from the keyboard: Alt + the menu's key, then the item's key.
void menuPick(TMainForm& m, Qt::Key menuKey, Qt::Key itemKey) {
    // Alt with a letter opens a menu only in the active window. The menu that opens is the active
    // popup, and it receives the item's key.
    m.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m));
    QTest::keyClick(&m, menuKey, Qt::AltModifier);
    QApplication::processEvents();
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr) << "menu " << menuKey;
    QTest::keyClick(popup, itemKey);
    QApplication::processEvents();
}

// Menu commands open their windows inside the main window's MDI area, so the test finds them
// there: the first subwindow whose widget is a W, or null.
template <class W>
W* child(TMainForm& m) {
    for (QMdiSubWindow* s : m.mdiArea()->subWindowList())
        if (auto* w = qobject_cast<W*>(s->widget())) return w;
    return nullptr;
}

// Matches the start of the first-column text, so a short caption finds a row whose text goes on
// past it; -1 when no row matches.
int rowOf(QTableWidget* g, const QString& item) {
    for (int r = 0; r < g->rowCount(); ++r)
        if (g->item(r, 0) && g->item(r, 0)->text().startsWith(item)) return r;
    return -1;
}

}  // namespace

TEST(MonthCycle, OneMonthFromTheKeyboard) {
    ShellFixture f;
    plugInCommandWindows();

    // ---- log in
    TLogform login(*f.dm);
    // The handler fills the modal login dialog and presses Return in the password box, which ends
    // the exec call below.
    zuna::test::whenModal([](QWidget* d) {
        auto* l = qobject_cast<TLogform*>(d);
        ASSERT_NE(l, nullptr);
        l->edUser->setFocus();
        l->edUser->selectAll();
        QTest::keyClicks(l->edUser, "admin");
        // Tab is sent as the clerk would send it, but focus is then set on the password box
        // directly, so the typing does not depend on tab order.
        QTest::keyClick(l->edUser, Qt::Key_Tab);
        l->edPassword->setFocus();
        QTest::keyClicks(l->edPassword, "secret");
        QTest::keyClick(l->edPassword, Qt::Key_Return);
    });
    login.exec();
    ASSERT_TRUE(fmVarGlobal().LoginAccepted);

    TMainForm main(*f.dm);
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    // Called directly so the status panel is filled before its text is checked.
    main.FormActivate();
    EXPECT_EQ(main.Panel1->text(), "Month : January 2009");

    // ---- a new employee: File > Employee, number, names, basic pay, Save, Escape
    menuPick(main, Qt::Key_F, Qt::Key_E);
    auto* e = child<TfmEentry>(main);
    ASSERT_NE(e, nullptr);
    QApplication::processEvents();
    e->Empnum->setFocus();
    e->Empnum->selectAll();
    type("0100");
    key(Qt::Key_Return);  // "create a New Employee?" is answered OK
    ASSERT_EQ(f.dm->payroll.asString("EMPNO"), "0100");
    // After the answer to the question, the cursor must wait in the surname box, which is where
    // the typing below goes.
    EXPECT_EQ(focused(), e->Surname);
    type("OTIENO");
    key(Qt::Key_F, Qt::AltModifier);  // "&First,Middle Name"
    type("JANE");
    // Two Ctrl+PageDown presses turn two tab pages forward, to the accounting page that the assert
    // confirms.
    key(Qt::Key_PageDown, Qt::ControlModifier);
    key(Qt::Key_PageDown, Qt::ControlModifier);
    ASSERT_EQ(e->Empent->currentIndex(), TfmEentry::AccountingData);
    key(Qt::Key_P, Qt::AltModifier);  // "Basic &Pay"
    ASSERT_EQ(focused(), e->BasicPay);
    type("20000");
    // Alt+S saves the new employee, then Escape closes its window.
    key(Qt::Key_S, Qt::AltModifier);
    key(Qt::Key_Escape);
    // Flushes deferred deletes so the closed subwindow has left the MDI area's list before the
    // list is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(main.mdiArea()->subWindowList().isEmpty());
    f.dm->payroll.setFiltered(false);
    ASSERT_TRUE(f.dm->payroll.locate("EMPNO", Value("0100")));
    // The save composes the name from the first names and then the surname: JANE and OTIENO give
    // JANE OTIENO.
    EXPECT_EQ(f.dm->payroll.asString("EMPNAME"), "JANE OTIENO");
    main.FormActivate();

    // ---- overtime: File > Transactions, the number, ten hours at time and a half
    menuPick(main, Qt::Key_F, Qt::Key_T);
    auto* t = child<TfmTransEntry>(main);
    ASSERT_NE(t, nullptr);
    QApplication::processEvents();
    t->Empnum->setFocus();
    t->Empnum->selectAll();
    type("0100");
    key(Qt::Key_Return);
    ASSERT_EQ(t->Empnum->text(), "0100");
    QTableWidget* g = t->Grids[0];
    int ot = rowOf(g, "Overtime 1.5");
    ASSERT_GE(ot, 0);
    g->setFocus();
    // Column 1 of the overtime row is the cell that receives the typed hours.
    g->setCurrentCell(ot, 1);
    QApplication::processEvents();
    // The first digit goes through key(), which reaches the grid and opens the cell's editor; the
    // second digit is typed into the focused editor, giving 10, and Return commits it.
    key(Qt::Key_1);
    type("0");
    key(Qt::Key_Return);
    key(Qt::Key_S, Qt::AltModifier);
    key(Qt::Key_Escape);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(main.mdiArea()->subWindowList().isEmpty());

    // Keyed but not computed: the status bar says so.
    main.FormActivate();
    EXPECT_TRUE(main.InputsPanel->isVisible());
    EXPECT_EQ(main.InputsPanel->text(), kInputsChanged);

    // ---- compute: the Compute menu, its item, Enter starts, Enter closes
    zuna::test::whenModal([](QWidget* d) {
        QTest::keyClick(d, Qt::Key_Return);  // Start
        QApplication::processEvents();
        QTest::keyClick(d, Qt::Key_Return);  // Close
    });
    menuPick(main, Qt::Key_C, Qt::Key_P);
    main.FormActivate();
    // After the compute, the inputs-changed notice must be gone.
    EXPECT_FALSE(main.InputsPanel->isVisible());
    // Joins the employee's transaction row with the employee row to read the overtime amount, the
    // nett pay and the total earnings for 0100.
    Stmt pay = f.dm->db().prepare("SELECT t.E5, p.NETT, p.TOTEARN FROM payrf00 t JOIN payrf01 p ON p.EMPNO = t.EMPNO "
                                  "WHERE t.EMPNO = '0100'");
    ASSERT_TRUE(pay.step());
    const double e5 = pay.columnDouble(0), nett = pay.columnDouble(1), earned = pay.columnDouble(2);
    EXPECT_GT(e5, 0);                   // ten hours at 1.5 of the hourly rate
    // Basic pay 20000 plus the overtime must give the total exactly: an E5 of 1500, for example,
    // would give 21500.
    EXPECT_DOUBLE_EQ(earned, 20000 + e5);
    EXPECT_GT(nett, 0);

    // ---- payslips of the month: the report dialog, "Pays" picks "Payslips", Alt+E previews
    main.runCommand("Reports");
    auto* rep = child<report::TRepForm>(main);
    ASSERT_NE(rep, nullptr);
    QApplication::processEvents();
    auto* summary = qobject_cast<QListWidget*>(rep->pages()->widget(0));
    // The main window must be active for the typed letters and the Alt chord to reach the list and
    // the report window.
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    summary->setFocus();
    summary->setCurrentRow(0);
    // Typing the first letters moves the list's current item to the first item that starts with
    // them.
    type("Pays");  // the list finds an item by its first letters
    ASSERT_EQ(summary->currentItem()->text(), "Payslips");
    // The message count is kept so that the preview can be shown to add no warning of its own.
    const size_t before = f.messages.size();
    key(Qt::Key_E, Qt::AltModifier);
    EXPECT_EQ(f.messages.size(), before) << "computed just now: no warning";
    auto* preview = rep->findChild<report::TfmPreview*>();
    ASSERT_NE(preview, nullptr);
    ASSERT_GT(preview->document().pages.size(), 0u);
    const std::string slips = report::renderText(preview->document(), rep->preparer().textOptions());
    EXPECT_NE(slips.find("JANE OTIENO"), std::string::npos) << slips.substr(0, 400);
    // Escape leaves the preview, as it leaves every window of the cycle.
    QPointer<report::TfmPreview> shown = preview;
    preview->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(preview));
    QTest::keyClick(preview, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(shown.isNull() || !shown->isVisible());
    if (shown) shown->close();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    summary->setFocus();
    // With focus back in the report list, Escape closes the report window, leaving the MDI area
    // empty once deferred deletes run.
    key(Qt::Key_Escape);
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_TRUE(main.mdiArea()->subWindowList().isEmpty());

    // ---- period end: Tools > Period End, the manager's password, Next, Next, Finish
    zuna::test::whenModal([](QWidget* d) {
        QTest::keyClicks(d->findChild<QLineEdit*>("Password"), "manager");
        QTest::keyClick(d->findChild<QLineEdit*>("Password"), Qt::Key_Return);
    });
    menuPick(main, Qt::Key_T, Qt::Key_E);
    TClosefm* close = main.periodEndWindow();
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->MonthLabel->text(), "Month : January 2009");
    // The three Returns step through the wizard: Next, Next, then Finish.
    for (int page = 0; page < 3; ++page) QTest::keyClick(close, Qt::Key_Return);
    EXPECT_EQ(close->stage(), TClosefm::Stage::Done);
    EXPECT_TRUE(close->PageText->text().contains("The new month is February 2009"));
    f.dm->paysys.first();
    // Closing January 2009 moves the period end date to the last day of February 2009.
    EXPECT_EQ(f.dm->paysys.asDate("EDATE"), Date(2009, 2, 28));
}

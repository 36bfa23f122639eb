// The setup windows driven as a clerk drives them: a user added on the users page logs in with the
// rights ticked, browsing users leaves the main window alone, the pay-code form follows the code,
// the tax tables keep a bad grid out, the bank windows give references and guard their buttons,
// and the setup commands are no longer greyed out.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGroupBox>
#include <QMdiArea>
#include <QMenu>
#include <QRadioButton>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include "app/MenuRights.h"
#include "app/Session.h"
#include "app/gui/main.h"
#include "gui_shell/ShellFixture.h"
#include "setup/Users.h"
#include "setup/gui/ZunaCodes.h"
#include "setup/gui/Zunasetup.h"
#include "setup/gui/Zunatables.h"
#include "setup/gui/fmMainBank.h"
#include "ui/DbControls.h"
#include "ui/DbNavigator.h"
#include "ui/DeleteKey.h"

using namespace zuna;
using zuna::test::ShellFixture;

namespace {

// Replaces the text of a data-bound box and commits it to its field. The static_cast does not
// check, so e must really be a ui::DbEdit.
void type(QLineEdit* e, const QString& text) {
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, text);
    static_cast<ui::DbEdit*>(e)->commit();
}

// Logs in as ADMIN and builds a main window with its menus brought up to date. A constructor
// cannot ASSERT, so the login result is kept in ok for the test to check.
struct Session {
    explicit Session(ShellFixture& f) {
        LoginActivate(*f.dm);
        ok = LoginUser(*f.dm, "ADMIN", "SECRET");
        main = std::make_unique<TMainForm>(*f.dm);
        main->FormActivate();
        main->UpdateMenuItems();
    }
    bool ok = false;
    std::unique_ptr<TMainForm> main;
};

}  // namespace

TEST(SetupWindow, UserAddedOnTheUsersPageLogsInWithTheRightsTicked) {
    ShellFixture f("K");
    Session s(f);
    ASSERT_TRUE(s.ok);
    TMainForm& m = *s.main;
    // Tools visibility is recorded so it can be compared after the users page has been browsed.
    const bool toolsBefore = m.menu(MenuGroup::Tools)->menuAction()->isVisible();
    ASSERT_TRUE(toolsBefore);

    TfmSetup w(*f.dm);
    w.show();
    w.Pages->setCurrentIndex(TfmSetup::UsersPage);
    QTest::mouseClick(w.buttons.Add, Qt::LeftButton);
    // While a new user is being added, the Close button stays disabled until Save.
    EXPECT_FALSE(w.buttons.Close->isEnabled());
    type(w.UserID, "clerk2");
    type(w.UserName, "Jane Akinyi");
    type(w.UserLevel, "3");
    type(w.Category, "b");
    type(w.UserPassword, "pw1");
    // "Menus": File; then "File": Employee.
    w.AccessibleMenus->button(0)->click();
    EXPECT_EQ(w.RightsGroup->title(), "Allowed Menus");
    EXPECT_EQ(w.Rights[0]->text(), "File");
    // On the top-level menu page fewer boxes are in use than exist, so the fifth box is hidden.
    EXPECT_FALSE(w.Rights[4]->isVisible());
    // Ticking the first box sets a different right on each page: right 1 on the menus page and
    // right 5 on the File page, which the login below checks.
    w.Rights[0]->click();
    w.AccessibleMenus->button(1)->click();
    EXPECT_EQ(w.RightsGroup->title(), "File Menu Items");
    EXPECT_EQ(w.Rights[0]->text(), "Employee");
    w.Rights[0]->click();
    QTest::mouseClick(w.buttons.Save, Qt::LeftButton);
    // The first message is printed only when the expectation fails.
    EXPECT_TRUE(f.messages.empty()) << (f.messages.empty() ? "" : f.messages.front().text.toStdString());
    EXPECT_TRUE(w.buttons.Close->isEnabled());

    // Browsing the users page to the clerk leaves the logged-in user's row and menus alone.
    w.users().users().first();
    while (!w.users().users().eof() && Trim(w.users().users().asString("USER")) != "CLERK2") w.users().users().next();
    ASSERT_EQ(Trim(w.users().users().asString("USER")), "CLERK2");
    m.UpdateMenuItems();
    // The data module's PayUsers row stays on the logged-in ADMIN, so refreshing the menus after
    // browsing gives the same Tools visibility as before.
    EXPECT_EQ(Trim(f.dm->PayUsers.asString("USER")), "ADMIN");
    EXPECT_EQ(m.menu(MenuGroup::Tools)->menuAction()->isVisible(), toolsBefore);

    // The clerk logs in with what was typed in small letters, and has exactly the rights ticked.
    fmVarGlobal() = VarGlobal{};
    LoginActivate(*f.dm);
    ASSERT_TRUE(LoginUser(*f.dm, "CLERK2", "PW1"));
    // ReadUserRights reads the current PayUsers row, which after this login is the clerk's.
    UserRights r = ReadUserRights(f.dm->PayUsers);
    EXPECT_TRUE(r.menu[1]);
    EXPECT_TRUE(r.menu[5]);
    EXPECT_FALSE(r.menu[2]);
    EXPECT_FALSE(r.menu[6]);
    // The category typed as b is stored in capitals, and the level as the number 3.
    EXPECT_EQ(fmVarGlobal().UserCategory, "B");
    EXPECT_EQ(fmVarGlobal().UserLevel, 3);
}

TEST(SetupWindow, LoggedInUserCannotBeDeletedWithCtrlD) {
    ShellFixture f("K");
    Session s(f);
    TfmSetup w(*f.dm);
    w.show();
    w.Pages->setCurrentIndex(TfmSetup::UsersPage);
    ASSERT_EQ(Trim(w.users().users().asString("USER")), "ADMIN");
    w.UserID->setFocus();
    QTest::keyClick(w.UserID, Qt::Key_D, Qt::ControlModifier);
    // Two messages arrive: the delete confirmation, which the fixture answers Yes, and then the
    // refusal. The user is still there afterwards.
    ASSERT_EQ(f.messages.size(), 2u);
    EXPECT_EQ(f.messages[0].text, "Delete record?");
    EXPECT_EQ(f.messages[1].text, kDeleteLoggedInUser);
    EXPECT_TRUE(UserExists(*f.dm, "ADMIN"));
}

TEST(PayCodesWindow, FormFollowsTheCodeAndHeldCodesStay) {
    ShellFixture f("K", true);
    Session s(f);
    TfmPayCodes w(*f.dm);
    w.show();
    // Either code 45 or code 41 must exist in the demo data. The form is resynchronised and its
    // state set by hand because the table was moved directly rather than through the form.
    ASSERT_TRUE(f.dm->Paycodes.locate("FNO", Value(45)) || f.dm->Paycodes.locate("FNO", Value(41)));
    w.codesSrc->resync();
    w.SetFormState();
    // For such a code the Taxable box is titled as an interest question, LinkTo is shown, the rate
    // stack shows Interest and the third kind button is checked.
    EXPECT_EQ(w.Taxable->title(), "Interest ?");
    EXPECT_TRUE(w.LinkTo->isVisible());
    EXPECT_EQ(w.RateStack->currentWidget(), w.Interest);
    EXPECT_TRUE(w.KindButtons[2]->isChecked());

    ASSERT_TRUE(f.dm->Paycodes.locate("FNO", Value(1)));
    w.codesSrc->resync();
    w.SetFormState();
    EXPECT_EQ(w.Taxable->title(), "Taxable");
    EXPECT_FALSE(w.LinkTo->isVisible());
    w.Code->setFocus();
    QTest::keyClick(w.Code, Qt::Key_D, Qt::ControlModifier);
    ASSERT_EQ(f.messages.size(), 2u);
    // Deleting code 1 is refused because employees hold it, and the code is still found
    // afterwards.
    EXPECT_TRUE(f.messages[1].text.startsWith("Pay code 1 is held by 30 employees")) << f.messages[1].text.toStdString();
    EXPECT_TRUE(f.dm->Paycodes.locate("FNO", Value(1)));

    // A code below 1 is refused when the code box is left and the new code is dropped.
    f.messages.clear();
    QTest::mouseClick(w.buttons.Add, Qt::LeftButton);
    type(w.Code, "0");
    w.Description->setFocus();
    // CodeExit is called directly after focus has moved on, so the check for leaving the code box
    // runs at a known moment.
    w.CodeExit();
    ASSERT_FALSE(f.messages.empty());
    EXPECT_EQ(f.messages.back().text, "Invalid Code Entered !!");
    // After the refusal the table is no longer in edit, so the new code was dropped rather than
    // posted.
    EXPECT_FALSE(f.dm->Paycodes.editing());
}

TEST(TaxTablesWindow, LayoutByCountryAndBadCellWritesNothing) {
    struct Case {
        const char* country;
        bool kenyaLayout;
    };
    // Each country gets a fresh fixture. kenyaLayout says which PAYE layout it should show, both
    // on opening and after moving to the NHIF page and back.
    for (const Case& c : {Case{"R", true}, Case{"T", false}}) {
        ShellFixture f(c.country);
        Session s(f);
        TfmTaxTables w(*f.dm);
        w.show();
        EXPECT_EQ(w.PayeLayouts->currentWidget() == w.KenyaLayout, c.kenyaLayout) << c.country;
        w.Pages->setCurrentIndex(TfmTaxTables::NhifPage);
        w.Pages->setCurrentIndex(TfmTaxTables::PayePage);
        EXPECT_EQ(w.PayeLayouts->currentWidget() == w.KenyaLayout, c.kenyaLayout) << c.country;
    }
    ShellFixture f("K");
    Session s(f);
    TfmTaxTables w(*f.dm);
    w.show();
    w.Pages->setCurrentIndex(TfmTaxTables::NhifPage);
    // One good cell is changed and a cell further down is made invalid. Save must write neither,
    // so the first row keeps its old value.
    const QString kept = w.NhifGrid->item(0, 2)->text();
    w.NhifGrid->item(0, 2)->setText("999");
    w.NhifGrid->item(15, 1)->setText("12a");
    QTest::mouseClick(w.Save, Qt::LeftButton);
    ASSERT_FALSE(f.messages.empty());
    EXPECT_EQ(f.messages.back().text, "'12a' is not a valid integer value");
    f.dm->paynhif.refresh();
    f.dm->paynhif.first();
    // The stored value is formatted in shortest form so it compares with the text the grid showed
    // before the change.
    EXPECT_EQ(QString::fromStdString(formatShortest(f.dm->paynhif.asFloat("Nhif_1"))), kept);

    // Union: "% of Basic" enables the percent and its maximum, disables the scale.
    w.Pages->setCurrentIndex(TfmTaxTables::UnionPage);
    // The union type is set on the table directly, so SetUnionState is called to bring the boxes
    // in line with it.
    w.logic().payMain().setInteger("UTYPE", 1);
    w.SetUnionState();
    EXPECT_TRUE(w.PercentOfBasic->isEnabled());
    EXPECT_FALSE(w.RangeBoxes[0]->isEnabled());
}

TEST(BankWindows, BranchGetsItsReferenceAndCloseWaitsForTheEdit) {
    ShellFixture f("K");
    Session s(f);
    TfmMainBanks banks(*f.dm);
    banks.show();
    QTest::mouseClick(banks.buttons.Add, Qt::LeftButton);
    // Add hides itself and disables Close until the new bank is saved.
    EXPECT_FALSE(banks.buttons.Close->isEnabled());
    EXPECT_FALSE(banks.buttons.Add->isVisible());
    type(banks.Code, "44");
    type(banks.Description, "Coast Bank");
    type(banks.Abbreviation, "CB");
    QTest::mouseClick(banks.buttons.Save, Qt::LeftButton);
    EXPECT_TRUE(banks.buttons.Close->isEnabled());
    EXPECT_TRUE(f.messages.empty());

    TfmBankEnt branches(*f.dm);
    branches.show();
    const int before = f.dm->PayBanks.recordCount();
    QTest::mouseClick(branches.buttons.Add, Qt::LeftButton);
    // A new branch's internal reference is 100 plus the branches already present: with 12 branches
    // it is 112.
    EXPECT_EQ(branches.InternalReference->text().toInt(), 100 + before);
    // The bank list is reloaded so that the bank saved above is in it.
    branches.Bank->reloadList();
    const int bankIndex = branches.Bank->keys().indexOf("44");
    ASSERT_GE(bankIndex, 0);
    branches.Bank->setCurrentIndex(bankIndex);
    // setCurrentIndex does not emit activated, so the signal is raised by hand to run the handler
    // that fills the abbreviation from the bank.
    emit branches.Bank->activated(bankIndex);
    EXPECT_EQ(branches.Abbreviation->text(), "CB");
    type(branches.Code, "4401");
    type(branches.Branch, "Mombasa Road");
    QTest::mouseClick(branches.buttons.Save, Qt::LeftButton);
    EXPECT_TRUE(f.messages.empty()) << (f.messages.empty() ? "" : f.messages.front().text.toStdString());
    EXPECT_EQ(f.dm->PayBanks.recordCount(), before + 1);

    // The bank now has a branch: Ctrl+D on it is refused and the bank stays.
    ASSERT_TRUE(f.dm->taBanks.locate("CODE", Value("44")));
    banks.src->resync();
    banks.Code->setFocus();
    QTest::keyClick(banks.Code, Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(f.messages.back().text.startsWith("The bank 44 still has 1 branch"));
    EXPECT_TRUE(f.dm->taBanks.locate("CODE", Value("44")));
}

TEST(SetupCommands, AreNoLongerGreyedOut) {
    ShellFixture f("K");
    // The command windows are registered before the main window is built. Each command must then
    // have a window and an enabled menu action.
    plugInCommandWindows();
    Session s(f);
    for (const char* c : {"Setup", "Codes", "Tables", "BankEntry", "BankBranches"}) {
        ASSERT_NE(commandWindow(c), nullptr) << c;
        EXPECT_TRUE(s.main->menuAction(c)->isEnabled()) << c;
    }
    // Setup waits for the manager password; a wrong one opens nothing.
    ui::setInputHandler({});
    const int before = static_cast<int>(s.main->mdiArea()->subWindowList().size());
    ASSERT_TRUE(s.main->runCommand("Codes"));
    ASSERT_TRUE(s.main->runCommand("Tables"));
    // Codes and Tables each open one sub-window.
    EXPECT_EQ(static_cast<int>(s.main->mdiArea()->subWindowList().size()), before + 2);
}

// Faults a clerk met in the entry windows, driven through their widgets: the first pick of the
// employee search, the transaction window's number box under the navigator, the employee
// window's view of every employee while it is open, and unsaved edits left by typing another
// number.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include "app/Session.h"
#include "app/gui/main.h"
#include "entry/gui/Eentry.h"
#include "entry/gui/ZunaSrchDlg.h"
#include "entry/gui/Zunatrans.h"
#include "ui/DbControls.h"
#include "ui/DbGrid.h"
#include "ui/DbNavigator.h"
#include "ShellFixture.h"

using namespace zuna;
using zuna::test::ShellFixture;

namespace {

// Runs the three login steps in the order the session needs them: prepare the login, accept ADMIN
// with SECRET, then activate the main window's state on the same object.
void login(ShellFixture& f) {
    LoginActivate(*f.dm);
    ASSERT_TRUE(LoginUser(*f.dm, "ADMIN", "SECRET"));
    ActivateMain(*f.dm);
}

// Shows the window and waits until the window system reports it active, so focus changes and key
// events sent later reach it; the final processEvents lets it handle its show and activation
// events before the test acts.
template <class W>
void showActive(W& w) {
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QApplication::processEvents();
}

// Reads a field from the payrf01 table with its own SQL statement rather than through the payroll
// dataset, so it reports what has been written and not what a pending edit holds. The field name
// is spliced into the statement text, while the employee number is bound as parameter 1. When no
// row matches, the result is an empty string.
QString storedText(TdmPayroll& dm, const std::string& empno, const std::string& field) {
    Stmt s = dm.db().prepare("SELECT " + field + " FROM payrf01 WHERE EMPNO = ?1");
    s.bind(1, Value(empno));
    return s.step() ? QString::fromStdString(s.column(0).toString()) : QString();
}

}  // namespace

TEST(EntryFaults, TheFirstPickOfTheSearchIsTheRowChosen) {
    enum class Way { DoubleClick, ClickAndOk, Keyboard };
    for (Way way : {Way::DoubleClick, Way::ClickAndOk, Way::Keyboard}) {
        ShellFixture f("K", true);  // a fresh start each time: the first pick of a run
        login(f);
        QWidget owner;
        std::string expected;
        // The handler is set up before PickEmployee is called, because that call opens the search
        // dialog the handler drives. It records the code shown in the chosen row as the expected
        // pick, then picks that row in the case's way.
        zuna::test::whenModal([&](QWidget* m) {
            auto* d = qobject_cast<TxSearchDlg*>(m);
            ASSERT_NE(d, nullptr);
            ui::DbGrid* g = d->grid();
            // Lets the grid settle before its model and cell geometry are read, so visualRect
            // gives the cell's place in the viewport.
            QApplication::processEvents();
            // A row away from the top, so each way must move the selection. The keyboard way
            // counts on starting at row 0 and presses Down three times to reach it.
            const int row = 3;
            QModelIndex cell = g->model()->index(row, 0);
            expected = g->model()->data(cell, Qt::DisplayRole).toString().toStdString();
            QPoint at = g->visualRect(cell).center();
            switch (way) {
                case Way::DoubleClick:
                    // The single click makes the row current, then the double-click picks it.
                    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
                    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, at);
                    break;
                case Way::ClickAndOk: {
                    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
                    auto* box = d->findChild<QDialogButtonBox*>();
                    QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
                    break;
                }
                case Way::Keyboard:
                    // Focus goes to the grid first so the arrow keys and Return are handled by it.
                    g->setFocus();
                    for (int i = 0; i < row; ++i) QTest::keyClick(g, Qt::Key_Down);
                    QTest::keyClick(g, Qt::Key_Return);
                    break;
            }
            // If the gesture did not close the dialog, rejecting it ends the modal run, so
            // PickEmployee returns and the checks below report this way.
            if (d->isVisible()) d->reject();
        });
        std::string chosen;
        bool ok = TxSearchDlg::PickEmployee(*f.dm, &owner, chosen);
        // The way is printed as its enum number: 0 for double-click, 1 for click and OK, 2 for
        // keyboard.
        EXPECT_TRUE(ok) << static_cast<int>(way);
        EXPECT_EQ(chosen, expected) << static_cast<int>(way);
        // Without this, two empty strings would pass the equality above with nothing chosen.
        EXPECT_NE(chosen, "") << static_cast<int>(way);
    }
}

TEST(EntryFaults, TheNavigatorMovesTheNumberBoxEvenWhileItHasTheFocus) {
    ShellFixture f("K", true);
    login(f);
    TfmTransEntry w(*f.dm);
    showActive(w);
    // Keeping the focus in the number box is the point of the test: every Next click must still
    // refresh the box and the name from the record the navigator moved to.
    w.Empnum->setFocus();
    QApplication::processEvents();
    QToolButton* next = w.Navigator->button(ui::DbNavigator::Next);
    for (int step = 0; step < 3; ++step) {
        QTest::mouseClick(next, Qt::LeftButton);
        // The payroll dataset's own EMPNO after each click is the reference, so the check holds
        // whatever employees the fixture contains.
        std::string current = f.dm->payroll.asString("EMPNO");
        EXPECT_EQ(w.Empnum->text().toStdString(), current) << step;
        EXPECT_EQ(w.EmpName->text().toStdString(), f.dm->payroll.asString("EMPNAME")) << step;
    }
    // Leaving a grid, the first navigator click is not lost.
    QTableWidget* g = w.Grids[0];
    // Focus enters the grid and a column 1 cell is made current before the focus moves back to the
    // number box; that sequence sets up the click checked below.
    g->setFocus();
    g->setCurrentCell(0, 1);
    QApplication::processEvents();
    std::string before = f.dm->payroll.asString("EMPNO");
    w.Empnum->setFocus();
    QApplication::processEvents();
    QTest::mouseClick(next, Qt::LeftButton);
    // A changed EMPNO shows that the first click after leaving the grid moved the record.
    EXPECT_NE(f.dm->payroll.asString("EMPNO"), before);
    EXPECT_EQ(w.Empnum->text().toStdString(), f.dm->payroll.asString("EMPNO"));
}

TEST(EntryFaults, TheEmployeeWindowKeepsEveryEmployeeWhileTheMainWindowIsActivated) {
    ShellFixture f("K", true);
    login(f);
    // One departed employee.
    f.dm->payroll.setFiltered(false);
    ASSERT_TRUE(f.dm->payroll.locate("EMPNO", Value("0005")));
    f.dm->payroll.edit();
    f.dm->payroll.setString("ESTATUS", "D");
    f.dm->payroll.post();
    // Activating again rebuilds the filtered view after the status change; ASSERT_LT makes sure
    // that view holds fewer rows than the table, or the checks below would prove nothing.
    ActivateMain(*f.dm);
    const int active = f.dm->payroll.recordCount();
    // Counts rows with SQL, which no dataset filter affects.
    Stmt count = f.dm->db().prepare("SELECT count(*) FROM payrf01");
    ASSERT_TRUE(count.step());
    const int all = static_cast<int>(count.columnInt(0));
    ASSERT_LT(active, all);

    TMainForm main(*f.dm);
    TfmEentry w(*f.dm);
    showActive(w);
    EXPECT_EQ(f.dm->payroll.recordCount(), all);
    main.FormActivate();  // the main window becomes active again (a dialog closed)
    EXPECT_EQ(f.dm->payroll.recordCount(), all);
    // The departed employee's number finds the employee, it does not offer to create one.
    w.Empnum->setFocus();
    w.Empnum->setText("0005");
    // Called directly after setText, as when the clerk leaves the box, to look up the typed
    // number.
    w.EmpnumExit();
    EXPECT_EQ(f.dm->payroll.asString("EMPNO"), "0005");
    // Each captured message is compared with the create-employee question, so any offer to create
    // one fails the test.
    for (const auto& m : f.messages) EXPECT_NE(m.text.toStdString(), kCreateEmployeeQuestion);
    w.close();
    EXPECT_EQ(f.dm->payroll.recordCount(), active);  // the user's filter is back when it closes
}

TEST(EntryFaults, TypingAnotherNumberDropsTheUnsavedEditsOfTheEmployeeLeft) {
    ShellFixture f("K", true);
    login(f);
    TfmEentry w(*f.dm);
    showActive(w);
    w.Empnum->setFocus();
    w.Empnum->setText("0002");
    w.EmpnumExit();
    ASSERT_EQ(f.dm->payroll.asString("EMPNO"), "0002");
    // Baselines read from the table before any edit, to compare with after moving to another
    // employee.
    const QString surname = storedText(*f.dm, "0002", "SURNAME");
    const QString name = storedText(*f.dm, "0002", "EMPNAME");

    w.Surname->setFocus();
    w.Surname->selectAll();
    QTest::keyClicks(w.Surname, "CHANGED");
    w.Empnum->setFocus();  // leaving the surname box writes it into the record being edited
    QApplication::processEvents();
    w.Empnum->setText("0003");
    // Typing another number and leaving the box moves to 0003; the pending surname edit must not
    // reach 0002's stored row.
    w.EmpnumExit();
    EXPECT_EQ(f.dm->payroll.asString("EMPNO"), "0003");
    EXPECT_EQ(storedText(*f.dm, "0002", "SURNAME"), surname);
    // EMPNAME is checked too, since a save composes it from the name parts, as the second half
    // shows.
    EXPECT_EQ(storedText(*f.dm, "0002", "EMPNAME"), name);

    // Saved edits stay, with the save's rules (the composed name).
    w.Surname->setFocus();
    w.Surname->selectAll();
    QTest::keyClicks(w.Surname, "KEPT");
    w.Empnum->setFocus();
    QApplication::processEvents();
    // Saving before the move posts the edit, so it must survive the move back to 0002.
    w.SaveClick();
    w.Empnum->setText("0002");
    w.EmpnumExit();
    EXPECT_EQ(storedText(*f.dm, "0003", "SURNAME"), "KEPT");
    // Only the ending is checked: the composed name ends with a space and the surname, and the
    // first names before it are whatever 0003 already holds.
    EXPECT_TRUE(storedText(*f.dm, "0003", "EMPNAME").endsWith(" KEPT"));
}

// The employee and transaction windows driven through their widgets: creating an employee
// from the number box, saving the personal data, keying and saving a month's payments.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include "app/Session.h"
#include "app/fmVarGlobal.h"
#include "data/Prepare.h"
#include "data/ZunaData.h"
#include "app/gui/main.h"
#include "entry/gui/Eentry.h"
#include "entry/gui/EntryCommands.h"
#include "entry/gui/Zunatrans.h"
#include "support/TempDir.h"
#include "ui/DbControls.h"
#include "ui/Messages.h"

namespace zuna::test {
namespace {

class EntryWindows : public ::testing::Test {
protected:
    void SetUp() override {
        PrepareOptions o;
        o.folder = dir.sub("db");
        o.company = "Test Company";
        o.password = "pw";
        // The database must be prepared before openAs, which opens the folder that PrepareDatabase
        // has just filled.
        PrepareDatabase(o);
        dm = std::make_unique<TdmPayroll>(Database::openAs(o.folder, "ADMIN", "PW"));
        LoginActivate(*dm);
        // An ASSERT in SetUp stops the test before its body runs when login fails, so no test
        // works against a session that is not logged in.
        ASSERT_TRUE(LoginUser(*dm, "ADMIN", "PW"));
        ActivateMain(*dm);
        // The handler reads answer at the moment each message is raised, so a test can change
        // answer between steps; the number-box test answers Cancel first and Ok afterwards.
        ui::setMessageHandler([this](const ui::MessageRequest& r) {
            messages.push_back(r.text.toStdString());
            return answer;
        });
    }
    void TearDown() override {
        // The handler captures this, so it is cleared before the fixture goes away and before the
        // data module is released.
        ui::setMessageHandler({});
        dm.reset();
    }
    // Reads one column of the row for an employee number. Table and field are pasted into the SQL
    // text and only the number is bound. An empty Value comes back when no row matches.
    Value stored(const std::string& table, const std::string& empno, const std::string& field) {
        Stmt s = dm->db().prepare("SELECT " + field + " FROM " + table + " WHERE EMPNO = ?1");
        s.bind(1, Value(empno));
        return s.step() ? s.column(0) : Value();
    }
    // Returns the first column of the first row, or -1 when the query yields no row, so a missing
    // result is told apart from a count of zero.
    long long count(const std::string& sql) {
        Stmt s = dm->db().prepare(sql);
        return s.step() ? s.columnInt(0) : -1;
    }
    // Shows the window, waits until it is exposed and drains pending events, so that focus and the
    // window's first state are in place before keys are sent.
    template <class W>
    void showActive(W& w) {
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QApplication::processEvents();
    }
    void typeNumber(QLineEdit* box, const char* number) {
        box->setFocus();
        // Clearing first makes the typed number replace what the box held instead of being
        // appended to it.
        box->clear();
        QTest::keyClicks(box, QString::fromLatin1(number));
        // Return is what makes the box act on the number. The events after it are processed so the
        // question and any database writes happen before the caller checks them.
        QTest::keyClick(box, Qt::Key_Return);
        QApplication::processEvents();
    }

    // Typing over a cell: the first key opens the cell's editor, the rest goes to the editor.
    void typeInCell(QTableWidget* g, int row, int col, const QString& text) {
        g->setFocus();
        g->setCurrentCell(row, col);
        QApplication::processEvents();
        QTest::keyClick(g, text[0].toLatin1());
        // After the first key the cell's editor should hold focus. The ASSERT stops the helper if
        // focus stayed on the grid, where the remaining keys would not reach an editor.
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, g);
        QTest::keyClicks(editor, text.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
    }

    // dir is declared before dm, so the temporary folder is destroyed after the database handle
    // that uses it.
    TempDir dir;
    std::unique_ptr<TdmPayroll> dm;
    std::vector<std::string> messages;
    ui::MsgResult answer = ui::MsgResult::Ok;
};

TEST_F(EntryWindows, NumberBoxCreatesAnEmployeeOnOkOnly) {
    TfmEentry w(*dm);
    showActive(w);

    // With Cancel the number is dropped: exactly one question, an empty box and no row in payrf01.
    answer = ui::MsgResult::Cancel;
    typeNumber(w.Empnum, "0008");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "You are about to create a New Employee !!!. Proceeed ?");
    EXPECT_EQ(w.Empnum->text(), "");
    EXPECT_EQ(count("SELECT count(*) FROM payrf01"), 0);

    answer = ui::MsgResult::Ok;
    typeNumber(w.Empnum, "0007");
    // The short wait lets work queued after the Return key finish before the rows are counted.
    QTest::qWait(20);
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(count("SELECT count(*) FROM payrf01 WHERE EMPNO = '0007' AND ESTATUS = 'A'"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM payrf00 WHERE EMPNO = '0007' AND E1 = 0"), 1);
    // A new employee gets one payrf01 row with status A, one payrf00 row whose E1 is 0, and twelve
    // payrf04 rows.
    EXPECT_EQ(count("SELECT count(*) FROM payrf04 WHERE EMPNO = '0007'"), 12);
    EXPECT_EQ(w.Empnum->text(), "0007");
    EXPECT_EQ(w.Empent->currentIndex(), TfmEentry::PersonalData);
    EXPECT_TRUE(w.Surname->hasFocus());

    // Names typed into the page and "&Save": the composed name is stored.
    QTest::keyClicks(w.Surname, "kamau");
    w.Othernames->setFocus();
    QTest::keyClicks(w.Othernames, "john");
    QTest::mouseClick(w.Save, Qt::LeftButton);
    // The stored name is the other names followed by the surname, in capitals.
    EXPECT_EQ(stored("payrf01", "0007", "EMPNAME").toString(), "JOHN KAMAU");
    EXPECT_EQ(w.Empnm->text(), "JOHN KAMAU");

    // An existing number moves without a question.
    typeNumber(w.Empnum, "0007");
    // Still two messages: no question was asked for a number that already exists.
    EXPECT_EQ(messages.size(), 2u);
    w.close();
    EXPECT_TRUE(dm->payroll.filtered());
}

// The pay codes are replaced by codes 1, 2 and 10 so the grid's rows are known: row 0 Basic Pay,
// row 1 House Allowance, row 2 Arrears. The amount for code n is stored in payrf00 field En.
TEST_F(EntryWindows, PaymentsKeyedInTheGridAreSavedRounded) {
    dm->db().exec("DELETE FROM payrf03");
    dm->Paycodes.refresh();
    for (auto [fno, name] : {std::pair{1, "Basic Pay"}, std::pair{2, "House Allowance"}, std::pair{10, "Arrears"}}) {
        dm->Paycodes.append();
        dm->Paycodes.setInteger("FNO", fno);
        dm->Paycodes.setString("FNAME", name);
        dm->Paycodes.post();
    }
    // The employee is created with the payroll filter off, and the filter is turned back on before
    // the window opens.
    dm->payroll.setFiltered(false);
    CreateEmployee(*dm, "0001");
    dm->payroll.setFiltered(true);

    TfmTransEntry w(*dm);
    showActive(w);
    EXPECT_EQ(w.Empnum->text(), "0001");
    QTableWidget* g = w.Grids[0];
    ASSERT_EQ(g->item(0, 0)->text(), "Basic Pay");
    EXPECT_EQ(g->horizontalHeaderItem(2)->text(), "Amount");

    // Type into the "Amount" cells of Basic Pay and Arrears, then "&Save".
    typeInCell(g, 0, 2, "30000");
    typeInCell(g, 2, 2, "1234.56");
    QTest::mouseClick(w.Save, Qt::LeftButton);
    QApplication::processEvents();
    // messages.front() is only streamed when the expectation fails, that is when messages is not
    // empty.
    EXPECT_TRUE(messages.empty()) << messages.front();
    EXPECT_EQ(stored("payrf00", "0001", "E1").toDouble(), 30000);
    // Arrears keyed as 1234.56 is stored rounded to the whole 1235, and the cell is redisplayed as
    // 1235.00.
    EXPECT_EQ(stored("payrf00", "0001", "E10").toDouble(), 1235);
    EXPECT_EQ(g->item(2, 2)->text(), "1235.00");

    // A cell that does not convert is refused with its text and stays as typed.
    typeInCell(g, 1, 2, "12x");
    QTest::mouseClick(w.Save, Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(messages.back().find("'12x'"), std::string::npos) << messages.back();
    EXPECT_EQ(g->item(1, 2)->text(), "12x");
    EXPECT_EQ(stored("payrf00", "0001", "E2").toDouble(), 0);
    // The cell is given a convertible value again before the window closes.
    g->item(1, 2)->setText("0");
    w.close();
}

TEST_F(EntryWindows, MainWindowCommandsOpenTheEntryWindows) {
    registerEntryCommands();
    TMainForm m(*dm);
    m.show();
    for (auto [command, cls] : {std::pair{"Employee", "zuna::TfmEentry"}, std::pair{"Transactions", "zuna::TfmTransEntry"},
                                std::pair{"EmployeeBenefits", "zuna::TfmEmpbenefits"}}) {
        ASSERT_TRUE(m.runCommand(command)) << command;
        QApplication::processEvents();
        // The newest sub-window is the one the command has just opened.
        QMdiSubWindow* sub = m.mdiArea()->subWindowList().back();
        EXPECT_STREQ(sub->widget()->metaObject()->className(), cls);
        sub->close();
        QApplication::processEvents();
    }
    EXPECT_TRUE(messages.empty()) << messages.front();
    // After all three windows have been opened and closed, the payroll filter is on.
    EXPECT_TRUE(dm->payroll.filtered());
}

}  // namespace
}  // namespace zuna::test

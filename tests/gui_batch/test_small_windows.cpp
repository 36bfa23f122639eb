// The tax adjustment and payslip message windows through their widgets: a typed adjustment is
// stored by OK and dropped by any other close; the messages window lists every month while it
// is open, takes month and year only on a new row, and leaves the current period's filter on.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <QTest>

#include "app/Session.h"
#include "app/fmVarGlobal.h"
#include "data/Prepare.h"
#include "data/ZunaData.h"
#include "entry/Eentry.h"
#include "entry/fmMsg.h"
#include "entry/gui/fmEdGlobal.h"
#include "entry/gui/fmTaxEnt.h"
#include "support/TempDir.h"
#include "ui/DbControls.h"
#include "ui/DbGrid.h"
#include "ui/DbNavigator.h"
#include "ui/Messages.h"

namespace zuna::test {
namespace {

// A fresh database with employees 0012 and 0013, named "Name 0012" and "Name 0013"; every message
// box is recorded and answered Ok.
class SmallWindows : public ::testing::Test {
protected:
    void SetUp() override {
        PrepareOptions o;
        o.folder = dir.sub("db");
        o.company = "Test Company";
        o.password = "pw";
        PrepareDatabase(o);
        dm = std::make_unique<TdmPayroll>(Database::openAs(o.folder, "ADMIN", "PW"));
        LoginActivate(*dm);
        ASSERT_TRUE(LoginUser(*dm, "ADMIN", "PW"));
        ActivateMain(*dm);
        for (const char* e : {"0012", "0013"}) {
            CreateEmployee(*dm, e);
            dm->payroll.edit();
            dm->payroll.setString("EMPNAME", std::string("Name ") + e);
            dm->payroll.post();
        }
        ui::setMessageHandler([this](const ui::MessageRequest& r) {
            messages.push_back(r.text.toStdString());
            return ui::MsgResult::Ok;
        });
    }
    void TearDown() override {
        ui::setMessageHandler({});
        dm.reset();
    }
    // -1 means there is no payrf01 row for e.
    double taxadj(const char* e) {
        Stmt s = dm->db().prepare(std::string("SELECT TAXADJ FROM payrf01 WHERE EMPNO = '") + e + "'");
        return s.step() ? s.columnDouble(0) : -1;
    }
    // Replaces the amount box's text by typing, with no Return, so the keys commit nothing
    // themselves.
    void typeAmount(TfmTaxadj& w, const char* text) {
        w.Amount->setFocus();
        w.Amount->selectAll();
        QTest::keyClicks(w.Amount, QString::fromLatin1(text));
        QApplication::processEvents();
    }
    TempDir dir;
    std::unique_ptr<TdmPayroll> dm;
    std::vector<std::string> messages;
};

TEST_F(SmallWindows, EscapeClosesTheTaxAdjustmentWindowAndDropsItsChange) {
    // A QPointer is used because closing the window may delete it; the check below accepts either
    // a deleted or a hidden window.
    QPointer<TfmTaxadj> w = new TfmTaxadj(*dm);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    QTest::keyClicks(w->txtEmpNo, "0013");
    typeAmount(*w, "40");
    QTest::keyClick(w->Amount, Qt::Key_Escape);  // the box drops what was typed
    QTest::keyClick(w->Amount, Qt::Key_Escape);  // the window closes
    QApplication::processEvents();
    // Runs pending deferred deletes, so a window deleted on close is really gone before the check.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull() || !w->isVisible());
    // The typed 40 never reached the store.
    EXPECT_EQ(taxadj("0013"), 0);
    // The Cancel button and the title bar's close take the window away too.
    for (int how = 0; how < 2; ++how) {
        QPointer<TfmTaxadj> v = new TfmTaxadj(*dm);
        v->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(v));
        if (how == 0) QTest::mouseClick(v->CancelBtn, Qt::LeftButton);
        else v->close();
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(v.isNull() || !v->isVisible()) << how;
    }
}

TEST_F(SmallWindows, TaxAdjustmentIsStoredOnlyByOk) {
    {
        auto* w = new TfmTaxadj(*dm);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        EXPECT_TRUE(w->txtEmpNo->text().isEmpty());  // empty when the window opens
        dm->payroll.first();
        EXPECT_EQ(w->txtEmpNo->text(), "0012");  // the box follows a record moved elsewhere
        w->txtEmpNo->clear();
        QTest::keyClicks(w->txtEmpNo, "00");
        EXPECT_EQ(dm->payroll.asString("EMPNO"), "0012");  // "00" on the way moves nothing
        QTest::keyClicks(w->txtEmpNo, "13");
        EXPECT_EQ(dm->payroll.asString("EMPNO"), "0013");
        // The navigator moves the number box with the name: the amount goes to the number shown.
        QTest::mouseClick(w->Navigator->button(ui::DbNavigator::Prior), Qt::LeftButton);
        QApplication::processEvents();
        // Prior moves from 0013 to whichever record comes before it, so the test uses the number
        // shown rather than assuming one.
        const std::string shown = w->txtEmpNo->text().toStdString();
        EXPECT_EQ(shown, dm->payroll.asString("EMPNO"));
        EXPECT_NE(shown, "0013");
        EXPECT_EQ(w->EmpName->text().toStdString(), "Name " + shown);
        typeAmount(*w, "25");
        QTest::mouseClick(w->OKBtn, Qt::LeftButton);
        // OK stores the amount against the shown number only; 0013, current before the move, is
        // untouched.
        EXPECT_EQ(taxadj(shown.c_str()), 25);
        EXPECT_EQ(taxadj("0013"), 0);
        w->txtEmpNo->clear();
        QTest::keyClicks(w->txtEmpNo, "0013");
        EXPECT_EQ(dm->payroll.asString("EMPNO"), "0013");
        EXPECT_EQ(w->EmpName->text(), "Name 0013");
        typeAmount(*w, "750");
        QTest::mouseClick(w->OKBtn, Qt::LeftButton);
        // Typing the whole number switched the record, so OK stores 750 for 0013.
        EXPECT_EQ(taxadj("0013"), 750);
        EXPECT_TRUE(w->isVisible());  // OK keeps the window open

        typeAmount(*w, "999");
        // Typing an amount puts the shared payroll record into edit.
        EXPECT_TRUE(dm->payroll.editing());
        w->close();  // the title bar's close, not Cancel
    }
    QApplication::processEvents();
    // Closing the window cancels that edit, so 999 is dropped and 750 stays.
    EXPECT_FALSE(dm->payroll.editing());
    EXPECT_EQ(taxadj("0013"), 750);
    // Another window posting the shared employee record does not store the dropped amount.
    dm->payroll.edit();
    dm->payroll.post();
    EXPECT_EQ(taxadj("0013"), 750);
}

TEST_F(SmallWindows, MessagesWindowListsEveryMonth) {
    SetPayslipMessage(*dm, "1", "2009", "January");
    SetPayslipMessage(*dm, "2", "2009", "February");
    ActivateMain(*dm);
    // ActivateMain filters the messages to the current period, which shows only January.
    ASSERT_EQ(dm->taMessages.recordCount(), 1);
    TfrmMsg w(*dm);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // While the window is open the filter is lifted and both months are listed.
    EXPECT_EQ(w.Grid->dataModel()->rowCount(), 2);
    // Month is read-only on existing rows and editable only while a new row is inserted; Cancel
    // locks it again.
    EXPECT_TRUE(w.TMonth->isReadOnly());
    QTest::mouseClick(w.Navigator->button(ui::DbNavigator::Insert), Qt::LeftButton);
    EXPECT_FALSE(w.TMonth->isReadOnly());
    QTest::mouseClick(w.Navigator->button(ui::DbNavigator::Cancel), Qt::LeftButton);
    EXPECT_TRUE(w.TMonth->isReadOnly());
    // Closing restores the current-period filter, leaving the January message current.
    QTest::mouseClick(w.CloseBtn, Qt::LeftButton);
    EXPECT_EQ(dm->taMessages.recordCount(), 1);
    EXPECT_EQ(dm->taMessages.asString("TMessage"), "January");
}

TEST_F(SmallWindows, PayRiseTestRunWritesNothingUpdateWrites) {
    // Both employees go into one department with E1 at 20000 and E2 at 3000, so a 10 per cent rise
    // moves E1 from 20000 to 22000.
    dm->db().exec("INSERT INTO paydept (CODE, DEPARTMENT) VALUES ('ADM', 'Administration')");
    dm->db().exec("UPDATE payrf01 SET EMPDEPT = 'ADM'");
    dm->db().exec("UPDATE payrf00 SET E1 = 20000, E2 = 3000");
    dm->db().bumpAll();
    auto e1 = [&] {
        Stmt s = dm->db().prepare("SELECT E1 FROM payrf00 WHERE EMPNO = '0012'");
        return s.step() ? s.columnDouble(0) : -1;
    };
    TPayGlobal g(*dm);
    std::vector<std::pair<std::string, size_t>> shown;
    // The report is replaced by a recorder of its row count and of whether it came from the final
    // update or from the checking test run.
    g.ShowReport = [&](const std::vector<PayRiseRow>& rows, const PayRiseTexts&, bool finalRun) {
        shown.emplace_back(finalRun ? "final" : "checking", rows.size());
    };
    g.edPercent->setText("10");
    // A non-integer arrears value stops the run with a message before any report is shown.
    g.edArrears->setText("x");
    QTest::mouseClick(g.bbTest, Qt::LeftButton);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "'x' is not a valid integer value");
    EXPECT_TRUE(shown.empty());
    g.edArrears->setText("2");
    QTest::mouseClick(g.bbTest, Qt::LeftButton);
    // The test run reports its rows but leaves E1 at 20000; only Update writes the 10 per cent
    // rise.
    EXPECT_EQ(e1(), 20000);
    QTest::mouseClick(g.bbUpdate, Qt::LeftButton);
    EXPECT_EQ(e1(), 22000);
    // One checking report and one final report, each listing both employees.
    EXPECT_EQ(shown, (std::vector<std::pair<std::string, size_t>>{{"checking", 2}, {"final", 2}}));
    EXPECT_EQ(g.edPercent->text(), "10");  // the texts stay for the next time

    // Global Update of one code: "No" runs nothing, "Yes" sets every employee.
    dm->db().exec("UPDATE payrf03 SET RECUR = 0");
    dm->db().exec("UPDATE payrf03 SET RECUR = 1 WHERE FNO = 9");
    dm->db().bumpAll();
    TfmUpdate u(*dm);
    ASSERT_EQ(u.cbItem->count(), 1);
    u.txtamount->setText("300");
    // The reply depends on the buttons: Yes/No questions get No and plain notices get Ok.
    ui::setMessageHandler([this](const ui::MessageRequest& r) {
        messages.push_back(r.text.toStdString());
        return r.buttons == ui::MsgButtons::YesNo ? ui::MsgResult::No : ui::MsgResult::Ok;
    });
    QTest::mouseClick(u.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(messages.back(), "Update Not Run !!!");
    // This time the question is answered Yes, so the update runs.
    ui::setMessageHandler([this](const ui::MessageRequest& r) {
        messages.push_back(r.text.toStdString());
        return r.buttons == ui::MsgButtons::YesNo ? ui::MsgResult::Yes : ui::MsgResult::Ok;
    });
    QTest::mouseClick(u.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(messages.back(), "Update Completed Successfully !!");
    Stmt s = dm->db().prepare("SELECT count(*) FROM payrf00 WHERE E9 = 300");
    s.step();
    // Both employees now hold 300 in E9.
    EXPECT_EQ(s.columnInt(0), 2);
}

}  // namespace
}  // namespace zuna::test

// The batch window driven through its widgets: a batch keyed line by line (an hours line priced
// from the employee's pay, an amount line), reviewed in the grid and posted into the
// transactions; a batch cancelled only when the question is answered Yes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/Session.h"
#include "app/fmVarGlobal.h"
#include "data/Prepare.h"
#include "data/ZunaData.h"
#include "entry/Eentry.h"
#include "entry/gui/fmBatchEnt.h"
#include "support/TempDir.h"
#include "ui/DbGrid.h"
#include "ui/Messages.h"

namespace zuna::test {
namespace {

// Builds a fresh database in a temporary folder, logs in as ADMIN and replaces the pay codes with
// two recurring ones: code 5 with factor 1.5 and code 30.
class BatchWindow : public ::testing::Test {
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
        exec("DELETE FROM payrf03");
        exec("INSERT INTO payrf03 (FNO, FNAME, REC_TYPE, FACTOR, RECUR) VALUES (5, 'Overtime', 'H', 1.5, 1), "
             "(30, 'Canteen', 'K', 0, 1)");
        // Gives every month record 240 in HOURS and 200 in HOURS2; the hours line below is priced
        // against these.
        exec("UPDATE payrf08 SET HOURS = 240, HOURS2 = 200");
        // The payroll filter is lifted while employee 0001 is created and named, then turned back
        // on.
        dm->payroll.setFiltered(false);
        CreateEmployee(*dm, "0001");
        dm->payroll.edit();
        dm->payroll.setString("EMPNAME", "Akinyi");
        dm->payroll.post();
        dm->payroll.setFiltered(true);
        // Employee 0001 gets 24000 in E1 and 6000 in E2, the pay that the hours line is priced
        // from.
        exec("UPDATE payrf00 SET E1 = 24000, E2 = 6000 WHERE EMPNO = '0001'");
        // Every message box is recorded and answered with whatever answer holds, so a test can
        // choose Yes or No before it clicks.
        ui::setMessageHandler([this](const ui::MessageRequest& r) {
            messages.push_back(r.text.toStdString());
            return answer;
        });
    }
    void TearDown() override {
        // The handler is cleared before the data module goes, so no later box reaches a lambda
        // that holds this fixture.
        ui::setMessageHandler({});
        dm.reset();
    }
    void exec(const std::string& sql) {
        dm->db().exec(sql);
        // Each direct SQL write is followed by bumpAll on the database.
        dm->db().bumpAll();
    }
    double trans(const char* field) {
        Stmt s = dm->db().prepare(std::string("SELECT ") + field + " FROM payrf00 WHERE EMPNO = '0001'");
        // -1 marks a missing employee row, as distinct from a zero amount.
        return s.step() ? s.columnDouble(0) : -1;
    }
    long long count(const std::string& sql) {
        Stmt s = dm->db().prepare(sql);
        return s.step() ? s.columnInt(0) : -1;
    }
    // Types into a box as a user would: focus, select all so the text replaces what is there, then
    // Return to commit. With empty text it just commits the box's current contents.
    void type(QLineEdit* box, const char* text) {
        box->setFocus();
        QApplication::processEvents();
        box->selectAll();
        QTest::keyClicks(box, QString::fromLatin1(text));
        QTest::keyClick(box, Qt::Key_Return);
        QApplication::processEvents();
    }
    TempDir dir;
    std::unique_ptr<TdmPayroll> dm;
    std::vector<std::string> messages;
    ui::MsgResult answer = ui::MsgResult::Ok;
};

TEST_F(BatchWindow, KeyedLinesArePostedIntoTheTransactions) {
    TfmBatches w(*dm);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_FALSE(w.SaveBtn->isEnabled());
    EXPECT_FALSE(w.PostBtn->isEnabled());

    // The date is set with setText and then committed by typing empty text, which presses Return.
    w.MaskEdit2->setText("15/01/2009");
    type(w.MaskEdit2, "");
    type(w.MaskEdit1, "OT1");
    // On failure, the last message box is printed to show why the batch did not start.
    EXPECT_TRUE(w.logic().Started()) << (messages.empty() ? "" : messages.back());

    // An hours line: priced from basic pay and the hours of a month.
    type(w.txtEmpno, "0001");
    EXPECT_EQ(w.lblName->text(), "Akinyi");
    type(w.txttranscode, "5");
    EXPECT_EQ(w.lblDesc->text(), "Overtime");
    EXPECT_TRUE(w.txthours->isEnabled());
    type(w.txthours, "4");
    // The expected 600.00 matches 24000 basic over 240 hours, which is 100 an hour, times factor
    // 1.5, times 4 hours.
    EXPECT_EQ(w.txtvalue->text(), "600.00");
    ASSERT_TRUE(w.SaveBtn->isEnabled());
    QTest::mouseClick(w.SaveBtn, Qt::LeftButton);
    QApplication::processEvents();
    // Saving a line clears the employee box for the next line and enables Post.
    EXPECT_TRUE(w.txtEmpno->text().isEmpty());
    EXPECT_TRUE(w.PostBtn->isEnabled());

    // An amount line of a deduction.
    type(w.txtEmpno, "0001");
    type(w.txttranscode, "30");
    // Code 30 takes an amount, so the hours box is disabled.
    EXPECT_FALSE(w.txthours->isEnabled());
    type(w.txtvalue, "400");
    QTest::mouseClick(w.SaveBtn, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(w.Grid->dataModel()->rowCount(), 2);
    EXPECT_EQ(w.Grid->dataModel()->index(0, 1).data().toString().trimmed(), "Akinyi");
    // Saved lines stay in the batch; the employee's transactions change only on Post.
    EXPECT_EQ(trans("E5"), 0);  // nothing posted yet

    QTest::mouseClick(w.PostBtn, Qt::LeftButton);
    QApplication::processEvents();
    // After Post the hours line is in E5, with its 4 hours in RATE5, and the amount line is in D5.
    // The batch number and date are recorded in paybatch, with the date stored as year-month-day.
    EXPECT_EQ(trans("E5"), 600);
    EXPECT_EQ(trans("RATE5"), 4);
    EXPECT_EQ(trans("D5"), 400);
    EXPECT_EQ(count("SELECT count(*) FROM paybatch WHERE BATCH = 'OT1' AND BATCHDATE = '2009-01-15'"), 1);
    // Posting resets the window: Post is disabled and the batch number and grid are empty.
    EXPECT_FALSE(w.PostBtn->isEnabled());
    EXPECT_TRUE(w.MaskEdit1->text().isEmpty());
    EXPECT_EQ(w.Grid->dataModel()->rowCount(), 0);

    // The number just posted is taken.
    messages.clear();
    // Entering the posted batch number again is refused with a message.
    type(w.MaskEdit1, "OT1");
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.front(), "The Batch Number you have entered already Exists !!!.");
}

TEST_F(BatchWindow, CancellingTheBatchAsksFirst) {
    TfmBatches w(*dm);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.MaskEdit2->setText("20/01/2009");
    type(w.MaskEdit2, "");
    type(w.MaskEdit1, "C1");
    type(w.txtEmpno, "0001");
    type(w.txttranscode, "30");
    type(w.txtvalue, "50");
    QTest::mouseClick(w.SaveBtn, Qt::LeftButton);
    QApplication::processEvents();
    // The saved line sits in payrf09 under its batch number until the batch is posted or
    // cancelled.
    ASSERT_EQ(count("SELECT count(*) FROM payrf09 WHERE BATCH = 'C1'"), 1);

    messages.clear();
    // Answering No to the question leaves both the line and the batch number in place.
    answer = ui::MsgResult::No;
    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), TdmPayroll::kCancelBatchQuestion);
    EXPECT_EQ(count("SELECT count(*) FROM payrf09 WHERE BATCH = 'C1'"), 1);
    EXPECT_EQ(w.MaskEdit1->text(), "C1");

    // Yes deletes the batch's lines and clears the number; nothing reaches D5, since the batch was
    // never posted.
    answer = ui::MsgResult::Yes;
    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(count("SELECT count(*) FROM payrf09 WHERE BATCH = 'C1'"), 0);
    EXPECT_TRUE(w.MaskEdit1->text().isEmpty());
    EXPECT_EQ(trans("D5"), 0);
}

}  // namespace
}  // namespace zuna::test

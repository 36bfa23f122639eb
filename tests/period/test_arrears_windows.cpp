// The windows of the back-dated rise driven through their widgets: the recalculation asks and
// only Yes recalculates; the arrears grid shows its columns, refuses new records, and "Update"
// writes on Yes and says "Still in Input Mode" on No; the new-pay window shows an employee's
// months, stamps the new gross, and its print writes the overtime arrears.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "calc/CalcFixture.h"
#include "calc/gui/fmRecalcpay.h"
#include "period/gui/EdArrears.h"
#include "period/gui/fmArrears.h"
#include "support/TableDump.h"
#include "ui/DbControls.h"
#include "ui/DbGrid.h"
#include "ui/Messages.h"

using namespace zuna;
using zuna::test::CalcFixture;
using zuna::test::Fields;

namespace {

// These overloads let the fixture tables be filled with numbers, integers and strings without
// writing the Value conversions inline.
Value V(double d) { return Value(d); }
Value V(int i) { return Value(i); }
Value V(const char* s) { return Value(s); }

class ArrearsWindows : public ::testing::Test {
protected:
    CalcFixture f{"K", 2009, 3};
    // Each dialog text in the order it was raised, read back through the handler installed in
    // SetUp.
    std::vector<std::string> messages;
    // The reply that every dialog gets; tests switch it between No and Yes before clicking.
    ui::MsgResult answer = ui::MsgResult::Yes;

    void SetUp() override {
        // The tax table, system settings and codes that the windows compute from. AMONTHS 2 is the
        // default number of arrears months the grids start with.
        f.tax({{"HOURS", V(240)}, {"BRACKET_1", V(10000)}, {"BRACKET_11", V(99999999)}, {"NRATE_1", V(10)}});
        f.system({{"MINHOUSING", V(3000)}, {"AMONTHS", V(2)}});
        f.code(1);
        f.code(2);
        f.code(5);
        f.employee("W001", {{"EMPNAME", V("WINDOW EMPLOYEE")}},
                   {{"E1", V(16000)}, {"E2", V(4000)}, {"E5", V(1000)}, {"RATE5", V(10)}, {"NEWPAY", V(25000)}});
        for (const char* mm : {"01", "02"}) {
            // Two closed months, 01 and 02, in the snapshot, year and tax tables. These are the
            // rows the recalculation and the new-pay grid work on.
            f.insert("paytemp1", "W001", {{"PayMonth", V(mm)}, {"PayYear", V("2009")}, {"PAFLAG", Value(true)}});
            f.insert("paytemp0", "W001", {{"PayMonth", V(mm)}, {"PayYear", V("2009")}, {"E1", V(16000)}, {"E2", V(4000)}});
            f.insert("payy2005", "W001", {{"Paymonth", V(mm)}, {"PayYear", V("2009")}, {"E1", V(16000)}, {"E2", V(4000)},
                                          {"E5", V(1000)}, {"RATE5", V(10)}});
            f.insert("payrf04", "W001", {{"TMONTH", V(mm)}, {"TAXCH", V(1000)}});
        }
        ActivateMain(f.dm());
        // Replaces the modal dialogs so that a click returns at once with `answer`, and the text
        // can be checked.
        ui::setMessageHandler([this](const ui::MessageRequest& r) {
            messages.push_back(r.text.toStdString());
            return answer;
        });
    }
    // Clearing the handler keeps later tests from calling a lambda that captures this destroyed
    // fixture.
    void TearDown() override { ui::setMessageHandler({}); }
    Value stored(const char* table, const char* field) { return f.get(table, field, {{"EMPNO", V("W001")}}); }
};

TEST_F(ArrearsWindows, RecalculateAsksAndOnlyYesRecalculates) {
    TfmRecalc w(f.dm());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.txtPercent->text(), "0.00");
    EXPECT_EQ(w.txtHousing->text(), "0");
    EXPECT_EQ(w.txtArrears->text(), "0");
    w.txtPercent->setText("10");
    const auto before = test::DumpTables(f.db());
    answer = ui::MsgResult::No;
    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("changes 4 snapshot rows"), std::string::npos) << messages[0];
    EXPECT_EQ(test::DumpTables(f.db()), before);
    answer = ui::MsgResult::Yes;
    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    // 16000 × 1.21 = 19360, the same figure as 16000 + 3360.
    EXPECT_EQ(f.get("paytemp0", "E1", {{"EMPNO", V("W001")}, {"PayMonth", V("01")}}).toDouble(), 19360);  // 16000 + 3360
    // Both messages are the confirmation questions, the one answered No and the one answered Yes.
    EXPECT_EQ(messages.size(), 2u);  // the question only: nothing said at the end

    w.txtPercent->setText("ten");
    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    ASSERT_EQ(messages.size(), 3u);
    // A percent that does not parse is reported as a third message, and nothing is asked.
    EXPECT_NE(messages.back().find("'ten' is not a valid floating point value"), std::string::npos);
}

TEST_F(ArrearsWindows, ArrearsGridAndUpdate) {
    TfrmArrears w(f.dm());
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QApplication::processEvents();
    ui::DatasetModel* m = w.Grid->dataModel();
    const QStringList titles = {"Number", "Name", "Current Gross", "New Gross Pay", "Raise", "Arrears", "Basic", "Housing", "NewTax"};
    for (int c = 0; c < titles.size(); ++c) EXPECT_EQ(m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), titles[c]);
    // Eleven columns exist, but only the first nine titles are checked.
    EXPECT_EQ(m->columnCount(), 11);
    ASSERT_EQ(m->rowCount(), 1);
    auto cell = [&](int c) { return m->data(m->index(0, c), Qt::DisplayRole).toString(); };
    EXPECT_EQ(cell(0), "W001");
    EXPECT_EQ(cell(1), "WINDOW EMPLOYEE");
    // This is E1 16000 + E2 4000.
    EXPECT_EQ(cell(2), "20,000.00");
    // This is NEWPAY 25000 − 20000.
    EXPECT_EQ(cell(4), "5,000.00");
    EXPECT_EQ(cell(5), "10,000.00");  // two months
    // Basic 21739 and housing 3261 in the next cell together make the new gross of 25000.
    EXPECT_EQ(cell(6), "21,739.00");
    EXPECT_EQ(cell(7), "3,261.00");
    EXPECT_EQ(cell(8), "0.00");  // 10000 is not above the first band's lower bound

    // Three months keyed in the box: read again for the grid and the update.
    w.DBEdit1->setFocus();
    w.DBEdit1->selectAll();
    QTest::keyClicks(w.DBEdit1, "3");
    // Moving the focus off the box commits the typed 3 before the parameters and the cells are
    // read.
    w.Grid->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(w.Parameters().months, 3);
    // This is the raise of 5000 × 3 months.
    EXPECT_EQ(cell(5), "15,000.00");
    EXPECT_EQ(cell(8), "500.00");

    // No new record in this window.
    try {
        // Appending must throw; reaching the next line means a record was allowed.
        w.Salaries().append();
        ADD_FAILURE() << "a record was added";
    } catch (const EngineError& e) {
        EXPECT_STREQ(e.what(), "No New Records Allowed");
    }
    // Any edit state that the refused append left open is dropped, so the table dumps compared
    // below see only committed data.
    if (w.Salaries().editing()) w.Salaries().cancel();

    const auto before = test::DumpTables(f.db());
    answer = ui::MsgResult::No;
    messages.clear();
    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    // A No answer produces the confirmation and then the "Still in Input Mode" notice, with no
    // table written.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Are you sure you want to update\n\rRemember this process cannot be undone");
    EXPECT_EQ(messages[1], "Still in Input Mode");
    EXPECT_EQ(test::DumpTables(f.db()), before);

    answer = ui::MsgResult::Yes;
    messages.clear();
    QTest::mouseClick(w.BitBtn1, Qt::LeftButton);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1], "Updated");
    // E11 receives the three months of arrears, E1 the new basic, and TAXADJ the 500 shown in the
    // NewTax column.
    EXPECT_EQ(stored("payrf00", "E11").toDouble(), 15000);
    EXPECT_EQ(stored("payrf00", "E1").toDouble(), 21739);
    EXPECT_EQ(stored("payrf01", "TAXADJ").toDouble(), 500);
}

TEST_F(ArrearsWindows, NewPayMonthsStampAndPrint) {
    TfmNewpay w(f.dm());
    std::vector<arrears::OvertimeArrears> printed;
    // Captures the rows the print would show, so the test needs no report window.
    w.ShowReport = [&](const std::vector<arrears::OvertimeArrears>& rows) { printed = rows; };
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QApplication::processEvents();
    EXPECT_EQ(w.windowTitle(), "Backdated Arrears Computation");
    EXPECT_EQ(w.DBEdit1->text(), "W001");
    EXPECT_EQ(w.lblName->text(), "WINDOW EMPLOYEE");
    EXPECT_EQ(w.lblGross->text(), "20,000.00");
    EXPECT_EQ(w.lblRaise->text(), "5,000.00");
    ASSERT_EQ(w.Grid->rowCount(), 2);
    EXPECT_EQ(w.Grid->horizontalHeaderItem(8)->text(), "New Net");
    // Column 3 holds the new gross stamped on each month, and it is empty until Update is clicked.
    EXPECT_EQ(w.Grid->item(0, 3)->text(), "0.00");  // not stamped yet

    QTest::mouseClick(w.bbUpdate, Qt::LeftButton);  // AMONTHS 2: both months
    EXPECT_EQ(w.Grid->item(0, 3)->text(), "25,000.00");
    EXPECT_EQ(w.Grid->item(1, 3)->text(), "25,000.00");
    EXPECT_EQ(w.Grid->item(0, 10)->text(), "1,359.00");  // new overtime on basic 21739
    EXPECT_EQ(w.Grid->item(0, 8)->text(), w.Grid->item(0, 7)->text());

    QTest::mouseClick(w.SpeedButton2, Qt::LeftButton);
    ASSERT_EQ(printed.size(), 1u);
    // The difference of the new overtime over the old one across both months: 2 × 1359 − 2 × 1000
    // = 718.
    EXPECT_EQ(stored("payrf00", "E19").toDouble(), 2 * 1359 - 2 * 1000);

    // A new gross keyed in the box is stored when the box is left, and the header follows it.
    w.activateWindow();
    w.DBEdit2->setFocus();
    w.DBEdit2->selectAll();
    QTest::keyClicks(w.DBEdit2, "30000");
    // Leaving the box stores the value, so the stored NEWPAY and the header raise can be checked
    // right after.
    w.edIncrease->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(stored("payrf00", "NEWPAY").toDouble(), 30000);
    // This is 30000 − 20000.
    EXPECT_EQ(w.lblRaise->text(), "10,000.00");
}

}  // namespace

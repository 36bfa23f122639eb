// The year-end window: the number edit follows the employee, a correction typed into the grid is
// posted when the window closes, and a post that fails keeps the window open.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include "period/CloseFixture.h"
#include "period/gui/ZunaYEnd.h"
#include "ui/DbGrid.h"
#include "ui/Messages.h"

using namespace zuna;
using namespace zuna::test;

namespace {

// Gives employees 0007 and 0008 twelve months each, with TAXDED equal to ten times the month.
struct HistoryShop : CloseShop {
    HistoryShop() {
        for (const char* e : {"0007", "0008"}) {
            employee(e);
            for (int m = 1; m <= 12; ++m) {
                char mm[3];
                std::snprintf(mm, sizeof mm, "%02d", m);
                add("payrf04", {{"EMPNO", e}, {"TMONTH", mm}, {"TAXDED", 10.0 * m}, {"NSSF", 200.0}});
            }
        }
    }
};

// Finds the grid column bound to a field, or -1 when no column shows it.
int columnOf(ui::DbGrid* g, const QString& field) {
    const auto& cols = g->dataModel()->columns();
    for (size_t i = 0; i < cols.size(); ++i)
        if (cols[i].field == field) return static_cast<int>(i);
    return -1;
}

TEST(YearEndWindow, AGridCorrectionIsPostedOnCloseOrKeepsTheWindowWhenThePostFails) {
    HistoryShop shop;
    std::vector<QString> errors;
    // Records each message and answers Ok, so that no dialog blocks the test; the texts are
    // searched for the failed-post error.
    ui::setMessageHandler([&](const ui::MessageRequest& r) {
        errors.push_back(r.text);
        return ui::MsgResult::Ok;
    });
    shop.dm->payroll.first();
    for (bool failing : {false, true}) {
        SCOPED_TRACE(failing ? "failing post" : "good post");
        QMdiArea area;
        // The window is created with new and handed to the MDI area, which Qt makes its owner.
        auto* w = new TfmYearEnd(*shop.dm);
        QMdiSubWindow* sub = area.addSubWindow(w);
        area.show();
        sub->show();
        EXPECT_EQ(w->windowTitle(), "Year End Adjustments");
        w->Edit1->setText("0008");
        w->Edit1Change();
        ASSERT_EQ(w->logic().currentEmpno(), "0008");
        EXPECT_EQ(w->EmpName->text(), "EMPLOYEE 0008");
        ASSERT_EQ(w->DBGrid1->model()->rowCount(), 12);
        // Row 2 is the third month; column 0 shows the month's name.
        EXPECT_EQ(w->DBGrid1->model()->data(w->DBGrid1->model()->index(2, 0), Qt::DisplayRole).toString(), "March");
        int col = columnOf(w->DBGrid1, "TAXDED");
        ASSERT_GE(col, 0);
        if (failing) w->logic().Table1.beforePost = [](Dataset&) { throw EngineError("the disk is full"); };
        // Editing a cell through the model puts Table1 into edit mode without posting. The failing
        // pass writes a different value, so a lost post can be seen.
        ASSERT_TRUE(w->DBGrid1->model()->setData(w->DBGrid1->model()->index(2, col), failing ? "888" : "777", Qt::EditRole));
        ASSERT_TRUE(w->logic().Table1.editing());
        bool closed = sub->close();
        if (!failing) {
            EXPECT_TRUE(closed);
            EXPECT_EQ(shop.cell("payrf04", "TAXDED", "EMPNO = '0008' AND TMONTH = '03'").toDouble(), 777);
            // April keeps its original 10 × 4 = 40, so only the edited cell changed.
            EXPECT_EQ(shop.cell("payrf04", "TAXDED", "EMPNO = '0008' AND TMONTH = '04'").toDouble(), 40);
        } else {
            EXPECT_FALSE(closed);
            EXPECT_TRUE(w->isVisible());
            ASSERT_FALSE(errors.empty());
            EXPECT_NE(errors.back().indexOf("the disk is full"), -1);
            w->logic().Table1.beforePost = nullptr;
            // The database still holds 777 from the good pass, because both passes share one shop
            // and the failed post wrote nothing.
            EXPECT_EQ(shop.cell("payrf04", "TAXDED", "EMPNO = '0008' AND TMONTH = '03'").toDouble(), 777);
            EXPECT_TRUE(sub->close());
            // With the hook cleared, the second close posts the pending 888.
            EXPECT_EQ(shop.cell("payrf04", "TAXDED", "EMPNO = '0008' AND TMONTH = '03'").toDouble(), 888);
        }
    }
    // Clears the handler, whose lambda captures the local errors vector, so that later tests do
    // not call into it.
    ui::setMessageHandler({});
}

TEST(YearEndWindow, DeletingARowAsksFirst) {
    HistoryShop shop;
    struct Case {
        ui::MsgResult answer;
        long long rowsLeft;
    };
    // Cancel must leave all twelve rows; Ok must then delete exactly one of them.
    for (const Case& c : {Case{ui::MsgResult::Cancel, 12}, Case{ui::MsgResult::Ok, 11}}) {
        QString asked;
        ui::setMessageHandler([&](const ui::MessageRequest& r) {
            asked = r.text;
            return c.answer;
        });
        shop.dm->payroll.first();
        TfmYearEnd w(*shop.dm);
        w.show();
        w.FormActivate();
        w.Edit1->setText("0007");
        w.Edit1Change();
        w.DBGrid1->setFocus();
        // Ctrl+Delete on the focused grid must ask through the message handler before anything is
        // deleted.
        QTest::keyClick(w.DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(asked, "Delete record?");
        EXPECT_EQ(shop.count("payrf04", "EMPNO = '0007'"), c.rowsLeft);
        // Only the selected employee's rows may lose a row; 0008 keeps all twelve.
        EXPECT_EQ(shop.count("payrf04", "EMPNO = '0008'"), 12);
    }
    // Resets the handler, since its lambda refers to locals of this test.
    ui::setMessageHandler({});
}

}  // namespace

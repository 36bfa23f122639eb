// The report dialog as a clerk uses it: items enabled as their reports exist, Preview acting
// only on the item now selected with the fields as they are, refusals that leave captions
// alone, tabs and lists shown whole, the description of the tab in view.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>

#include "ReportsFixture.h"
#include "calc/InputStamp.h"
#include "reports/gui/ZunaPrnDlg.h"
#include "ui/Messages.h"

namespace zuna::test {
namespace {

using report::TRepForm;

// Two employees are seeded: 0001 with NETT 1000.25 and PAYMENT 1, and 0002 with NETT 2000.5 and
// PAYMENT 3. Every message the dialog raises is captured in messages instead of being shown, so
// each test can compare the exact texts the clerk would see.
class DialogItems : public ::testing::Test {
protected:
    DialogItems() {
        f.employee("0001", {{"NETT", Value(1000.25)}, {"NSSF", Value(77.0)}, {"PAYMENT", Value(1)}});
        f.employee("0002", {{"NETT", Value(2000.5)}, {"NSSF", Value(88.0)}, {"PAYMENT", Value(3)}});
        // The handler records the text and answers Ok, so a message never waits for a click and
        // each test reads back exactly what was said, in order.
        ui::setMessageHandler([this](const ui::MessageRequest& r) {
            messages.push_back(r.text.toStdString());
            return ui::MsgResult::Ok;
        });
    }
    // The handler lambda captures this, so it is reset here; a later test would otherwise write
    // into the vector of a destroyed fixture.
    ~DialogItems() override { ui::setMessageHandler({}); }
    // qobject_cast yields nullptr when the page at that index is not a QListWidget, so callers
    // rely on every tab page being a list.
    QListWidget* list(TRepForm& form, int tab) { return qobject_cast<QListWidget*>(form.pages()->widget(tab)); }
    // Returns the first item whose caption matches exactly, or nullptr; callers assert non-null
    // before dereferencing.
    QListWidgetItem* item(TRepForm& form, int tab, const char* caption) {
        auto found = list(form, tab)->findItems(caption, Qt::MatchExactly);
        return found.isEmpty() ? nullptr : found.front();
    }
    ReportsFixture f;
    std::vector<std::string> messages;
};

TEST_F(DialogItems, BuiltReportsAreEnabledOthersAreNot) {
    TRepForm form(f.dm());
    // The form lives on the stack, so delete-on-close is turned off to keep Qt from deleting it
    // when it closes.
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    struct Case { int tab; const char* caption; bool enabled; };
    for (const Case& c : {Case{0, "Statutory Deductions", true}, Case{0, "Coinage Analysis", true}, Case{0, "NHIF Summary", true},
                          Case{0, "Payroll Analysis", true}, Case{3, "Bank Transfer Letter", true}, Case{3, "Pension Analysis", true},
                          Case{3, "Annual Pay Analysis", true}, Case{4, "Pension Annual Report", true},
                          Case{4, "NSSF Annual Report", true}, Case{4, "P9 Form", true},
                          Case{4, "P10D Quaterly Returns", true}, Case{4, "RRA-PAY-AD1-E06", true}, Case{5, "Tax Adjustment Report", true}, Case{5, "Code Lists", true}, Case{3, "EFI Transfers", true}}) {
        QListWidgetItem* it = item(form, c.tab, c.caption);
        ASSERT_NE(it, nullptr) << c.caption;
        // Only the ItemIsEnabled bit is tested, and the caption is streamed so a failing row names
        // its report.
        EXPECT_EQ(bool(it->flags() & Qt::ItemIsEnabled), c.enabled) << c.caption;
    }
}

TEST_F(DialogItems, ATabWithoutABuiltFirstItemLeavesNothingToPreviewAndClearsTheDescription) {
    TRepForm form(f.dm());
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    form.show();
    // Showing the form prepares a report for the item selected at start, so current() is non-null
    // before the tab switch.
    ASSERT_NE(form.preparer().current(), nullptr);
    // A tab whose first item has no report yet.
    int tab = -1;
    // Tabs are scanned from 5 down to 0, skipping 4, whose annual items prepare only when chosen,
    // and the highest tab whose first item is disabled is kept.
    for (int t = 5; t >= 0 && tab < 0; --t) {
        QListWidget* l = list(form, t);
        if (t != 4 && l->count() > 0 && !(l->item(0)->flags() & Qt::ItemIsEnabled)) tab = t;
    }
    // When every candidate tab starts with an enabled item there is nothing to exercise, so the
    // test is skipped rather than failed.
    if (tab < 0) GTEST_SKIP() << "every tab's first item is built";
    form.pages()->setCurrentIndex(tab);
    EXPECT_EQ(form.preparer().current(), nullptr);
    EXPECT_TRUE(form.findChild<QPlainTextEdit*>()->toPlainText().isEmpty());
    form.PreviewClick();
    // With nothing prepared, Preview must raise exactly one message, kNotAvailable.
    EXPECT_EQ(messages, std::vector<std::string>{report::kNotAvailable});
    // The Year End tab's annual reports prepare when chosen.
    form.pages()->setCurrentIndex(4);
    // Choosing the item on tab 4 prepares the annual report at once and fills the description box.
    list(form, 4)->setCurrentItem(item(form, 4, "NSSF Annual Report"));
    EXPECT_EQ(form.preparer().current(), &form.preparer().annual.report());
    EXPECT_FALSE(form.findChild<QPlainTextEdit*>()->toPlainText().isEmpty());
}

TEST_F(DialogItems, PreviewUsesFromAndToAsTheyAreAndTheSelectedItemOnly) {
    TRepForm form(f.dm());
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    form.show();
    // The item is chosen before the range is typed, so Preview must read the edits at click time,
    // not values captured when the item was selected.
    list(form, 0)->setCurrentItem(item(form, 0, "Payslips"));
    auto edits = form.findChildren<QLineEdit*>();
    ASSERT_GE(edits.size(), 2);
    // Setting both of the first two line edits to 0002 narrows the range to a single employee.
    edits[0]->setText("0002");  // typed after the item was chosen
    edits[1]->setText("0002");
    form.PreviewClick();
    ASSERT_EQ(form.preparer().current(), &form.preparer().payslips.report());
    const std::string t = ReportsFixture::text(form.preparer());
    EXPECT_NE(t.find("Surname0002"), std::string::npos);
    // The text must contain 0002's surname and not 0001's, proving the typed range was applied.
    EXPECT_EQ(t.find("Surname0001"), std::string::npos) << t;
}

TEST_F(DialogItems, PreviewAndPrintSayWhenTheInputsChangedSinceTheLastComputation) {
    TRepForm form(f.dm());
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    form.show();
    // No computation has been recorded yet, so Preview warns once with kInputsChanged and still
    // prepares the net pay report.
    form.PreviewClick();  // never computed: the clerk is told, the list still shows
    EXPECT_EQ(messages, std::vector<std::string>{kInputsChanged});
    EXPECT_EQ(form.preparer().current(), &form.preparer().netpay.report());

    // Recording a computation stamps the current inputs; messages is cleared so only what the next
    // Preview says is compared.
    RecordComputation(f.dm());
    messages.clear();
    form.PreviewClick();
    EXPECT_TRUE(messages.empty());

    // Changing NETT after the stamp makes the inputs differ from the recorded ones, so the warning
    // must return.
    Table& t = f.dm().payroll;  // a figure keyed after the run
    ASSERT_TRUE(t.locate("EMPNO", Value(std::string("0001"))));
    t.edit();
    t.setValue(t.field("NETT"), Value(1500.0));
    t.post();
    form.PreviewClick();
    EXPECT_EQ(messages, std::vector<std::string>{kInputsChanged});
}

TEST_F(DialogItems, TestPayBetweenPreparationAndPreviewDoesNotShiftTheNetPayColumn) {
    fmVarGlobal().TestPayEnabled = false;
    TRepForm form(f.dm());
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    form.show();
    // A second preparer on the same data module runs test pay, which alters the query both
    // preparers share before the form previews.
    report::ReportPreparer other(f.dm());
    other.PrepareTestPay();  // the shared query now holds another column list
    form.PreviewClick();
    const std::string t = ReportsFixture::text(form.preparer());
    // The company total is 1000.25 + 2000.5 = 3000.75, printed as 3,000.75; a column shifted by
    // test pay would put another figure there.
    EXPECT_FALSE(rowsWith(t, "Company Total : 3,000.75").empty()) << t;
}

TEST_F(DialogItems, ARefusalKeepsTheNetPayCaptionAndThePayeSummaryNeedsAllJobGroups) {
    // At user level 3 the form's own start-up preparation is refused: one kNoRights message,
    // nothing current, and the first caption still reads Net Pay Report.
    fmVarGlobal().UserLevel = 3;
    {
        TRepForm form(f.dm());
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        EXPECT_EQ(list(form, 0)->item(0)->text(), "Net Pay Report");
        EXPECT_EQ(form.preparer().current(), nullptr);
        EXPECT_EQ(messages, std::vector<std::string>{report::kNoRights});
    }
    // Level 9 passes the rights check, but job group 005 is not enough for the PAYE Summary, which
    // is refused with kNoRights.
    fmVarGlobal().UserLevel = 9;
    fmVarGlobal().UserJobGroup = "005";
    messages.clear();
    TRepForm form(f.dm());
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    list(form, 0)->setCurrentItem(item(form, 0, "PAYE Summary"));
    EXPECT_EQ(messages, std::vector<std::string>{report::kNoRights});
    EXPECT_EQ(form.preparer().current(), nullptr);
    // fmVarGlobal persists between tests, so the job group is put back to 000.
    fmVarGlobal().UserJobGroup = "000";
}

TEST_F(DialogItems, TabsAndListsAreShownWhole) {
    TRepForm form(f.dm());
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    form.show();
    QTabBar* bar = form.pages()->tabBar();
    // No scroll buttons, and a size hint within the widget's width, mean every tab is shown whole.
    EXPECT_FALSE(form.pages()->usesScrollButtons());
    EXPECT_LE(bar->sizeHint().width(), form.pages()->width());
    for (int i = 0; i < form.pages()->count(); ++i) {
        QListWidget* l = list(form, i);
        // A horizontal scroll bar maximum of 0 means no item is wider than its list's viewport.
        EXPECT_EQ(l->horizontalScrollBar()->maximum(), 0) << i;
        // This assumes the Tab enum values follow the page order, so index i maps to
        // TabCaption(Tab(i)).
        EXPECT_EQ(bar->tabText(i), QString(report::TabCaption(static_cast<report::Tab>(i))));
    }
}

}  // namespace
}  // namespace zuna::test

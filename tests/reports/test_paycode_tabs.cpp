// The Earnings and Deductions tabs of the report dialog: one item per pay code the user may
// see, the report of each family, the loan pop-up switching the loan form; the employee list's
// status menu and the code lists menu of the Permanent tab.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QTabWidget>

#include "ReportsFixture.h"
#include "reports/gui/ZunaPrnDlg.h"

namespace zuna::test {
namespace {

std::vector<std::string> itemsOf(QListWidget* l) {
    std::vector<std::string> out;
    for (int i = 0; i < l->count(); ++i) out.push_back(l->item(i)->text().toStdString());
    return out;
}

TEST(ReportDialogPaycodeTabs, FillFromThePayCodesAndPopLoansSwitchesTheLoanForm) {
    ReportsFixture f;
    f.employee("0001", {}, {{"E3", Value(100.0)}, {"L1", Value(10.0)}, {"LBAL1", Value(50.0)}, {"S1", Value(5.0)}, {"D2", Value(7.0)}});
    report::TRepForm form(f.dm());
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    form.show();
    auto* earnings = qobject_cast<QListWidget*>(form.pages()->widget(1));
    auto* deductions = qobject_cast<QListWidget*>(form.pages()->widget(2));
    auto* permanent = qobject_cast<QListWidget*>(form.pages()->widget(5));
    EXPECT_EQ(itemsOf(earnings), (std::vector<std::string>{"Basic Pay", "House Allowance", "Overtime"}));
    EXPECT_EQ(itemsOf(deductions), (std::vector<std::string>{"Advance", "Welfare", "Staff Loan", "Sacco"}));

    report::ReportPreparer& p = form.preparer();
    form.pages()->setCurrentIndex(1);
    EXPECT_EQ(p.current(), &p.listings.repTrans.report()) << "the first code prepared on entering the tab";
    earnings->setCurrentRow(2);
    EXPECT_EQ(p.current(), &p.listings.repTrans.report());
    EXPECT_NE(p.sql().find("E3"), std::string::npos) << p.sql();
    EXPECT_TRUE(form.menuChoices().empty());

    form.pages()->setCurrentIndex(2);
    struct Row { int row; report::Report* form; const char* column; };
    for (const Row& r : {Row{1, &p.listings.repTrans.report(), "D2"}, Row{2, &p.listings.loans.report(), "LBAL1"},
                         Row{3, &p.listings.savings.report(), "SBAL1"}}) {
        deductions->setCurrentRow(r.row);
        EXPECT_EQ(p.current(), r.form) << r.row;
        EXPECT_NE(p.sql().find(r.column), std::string::npos) << p.sql();
    }
    // The loan pop-up: Contributions Only prints the contributions form, Balance Forward the loan form.
    deductions->setCurrentRow(2);
    const auto menu = form.menuChoices();
    ASSERT_EQ(menu.size(), 2u);
    EXPECT_EQ(menu[0].first, "Balance Forward");
    EXPECT_EQ(menu[1].first, "Contributions Only");
    EXPECT_TRUE(form.chooseLoanMode(menu[1].second));
    EXPECT_EQ(p.current(), &p.listings.loans2.report());
    EXPECT_TRUE(form.chooseLoanMode(menu[0].second));
    EXPECT_EQ(p.current(), &p.listings.loans.report());

    // Permanent: the employee list on All until its own menu says otherwise, even after a net
    // pay variant; the code lists item shows the list chosen.
    form.pages()->setCurrentIndex(0);
    EXPECT_TRUE(form.choose("bank"));
    form.pages()->setCurrentIndex(5);
    EXPECT_EQ(permanent->currentItem()->text(), "Employee Summary List");
    EXPECT_EQ(p.current(), &p.listings.emplist.report());
    EXPECT_EQ(p.sql().find("EStatus = '"), std::string::npos) << p.sql();
    ASSERT_EQ(form.menuChoices().size(), 4u);
    EXPECT_TRUE(form.chooseEmployeeStatus("terminated"));
    EXPECT_NE(p.sql().find("EStatus = 'D'"), std::string::npos);
    for (int i = 0; i < permanent->count(); ++i)
        if (permanent->item(i)->text() == "Code Lists") permanent->setCurrentRow(i);
    EXPECT_EQ(p.current(), &p.listings.codes.report());
    EXPECT_EQ(form.menuChoices().size(), 7u);
    EXPECT_TRUE(form.chooseCodeList("banks"));
    EXPECT_EQ(permanent->currentItem()->text(), "Bank Code List");
    EXPECT_NE(p.sql().find("payrf02"), std::string::npos);
    EXPECT_TRUE(form.prepareSelected()) << "the item keeps its report under its new caption";
}

TEST(ReportDialogPaycodeTabs, AUserWithoutFullRightsSeesTheRecurringCodesOnly) {
    ReportsFixture f;
    Table codes(f.dm().db(), "payrf03");
    codes.open();
    for (int fno : {3, 41}) {
        ASSERT_TRUE(codes.locate("FNO", Value(fno)));
        codes.edit();
        codes.setValue("RECUR", Value(false));
        codes.post();
    }
    fmVarGlobal().UserLevel = 7;  // payslip rights, not full rights
    report::TRepForm form(f.dm());
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    form.show();
    form.pages()->setCurrentIndex(1);
    EXPECT_EQ(itemsOf(qobject_cast<QListWidget*>(form.pages()->widget(1))), (std::vector<std::string>{"Basic Pay", "House Allowance"}));
    form.pages()->setCurrentIndex(2);
    EXPECT_EQ(itemsOf(qobject_cast<QListWidget*>(form.pages()->widget(2))), (std::vector<std::string>{"Advance", "Welfare", "Sacco"}));
    EXPECT_TRUE(form.menuChoices().empty()) << "no loan code, no loan menu";
    report::ReportPreparer p(f.dm());
    EXPECT_THROW(p.PreparePaycode(3, "", {}), report::RightsRefused);
    fmVarGlobal().UserLevel = 9;
}

}  // namespace
}  // namespace zuna::test

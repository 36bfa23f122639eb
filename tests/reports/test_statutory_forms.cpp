// The statutory and payment forms case by case: report names, the NSSF return's amounts and
// columns, brackets of the monthly PAYE return, HELB repayments, the coinage columns per
// country, bank letters and registers, LST instalments, the annual cross-tab.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "ReportsFixture.h"

namespace zuna::test {
namespace {

using namespace zuna::report;

// CommandName lower-cases the caption, turns each run of other characters into a single hyphen and
// drops them at the ends. "  Net  Pay -- Report " gives net-pay-report, and in "Pay Variance
// (Emp)" the " (" becomes one hyphen while ")" disappears.
TEST(ReportNames, CaptionLowerCasedWithRunsOfOtherCharactersAsOneHyphen) {
    struct Case { const char* caption; const char* name; };
    for (const Case& c : {Case{"Statutory Deductions", "statutory-deductions"}, Case{"NSSF Summary", "nssf-summary"},
                          Case{"Bank Transfer Letter", "bank-transfer-letter"}, Case{"Pay Variance (Emp)", "pay-variance-emp"},
                          Case{"RRA-PAY-AD1-E06", "rra-pay-ad1-e06"}, Case{"Local Service Tax", "local-service-tax"},
                          Case{"HELB Repayment Schedule", "helb-repayment-schedule"}, Case{"  Net  Pay -- Report ", "net-pay-report"}})
        EXPECT_EQ(CommandName(c.caption), c.name);
    // Every table entry must get a distinct name, and looking that name up must return the very
    // same entry (pointer equality), so no two captions collapse to one command.
    std::set<std::string> seen;
    for (const ReportItem& i : ReportItemTable()) {
        EXPECT_TRUE(seen.insert(CommandName(i.caption)).second) << i.caption;
        EXPECT_EQ(FindReportItem(CommandName(i.caption)), &i);
    }
}

// Bands are {from, to, rate}. A charge up to the first band's start is Nil, negatives included.
// Each band's upper bound belongs to it, so 235000 is 10% while 240000.5 is 20%. The gap
// 235000–240000 counts in the band below it (238000 and 240000 are 10%), and the last band takes
// everything above, as 5e7 at 40%.
TEST(TaxBracketsOfTheMonthlyReturn, NilBelowTheFirstBandGapsCountBelowLastBandOpen) {
    // Bands with a gap between the first and second.
    TaxBrackets b({{130000, 235000, 10}, {240000, 335000, 20}, {335000, 10000000, 30}, {10000000, 1e15, 40}});
    struct Case { double charge; const char* label; };
    for (const Case& c : {Case{-5, "Nil"}, Case{0, "Nil"}, Case{130000, "Nil"}, Case{130000.01, "10%"}, Case{235000, "10%"},
                          Case{238000, "10%"}, Case{240000, "10%"}, Case{240000.5, "20%"}, Case{335000, "20%"},
                          Case{335001, "30%"}, Case{5e7, "40%"}})
        EXPECT_EQ(b.rows()[b.rowOf(c.charge)].label, c.label) << c.charge;
    // Rwanda: its first band is taxed at nothing, so it prints three rows.
    TaxBrackets r({{0, 30000, 0}, {30000, 100000, 20}, {100000, 1e15, 30}});
    std::vector<std::string> labels;
    for (const auto& row : r.rows()) labels.push_back(row.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"Nil", "20%", "30%"}));
    EXPECT_EQ(r.rows()[r.rowOf(30000)].label, "Nil");
    EXPECT_EQ(r.rows()[r.rowOf(30000.5)].label, "20%");
}

// f is declared before p, so the fixture's database exists when p is built from f.dm(). Reordering
// the members would break that.
class StatutoryForms : public ::testing::Test {
protected:
    ReportsFixture f;
    ReportPreparer p{f.dm()};
    std::string text() { return ReportsFixture::text(p); }
};

TEST_F(StatutoryForms, NssfReturnCountsStandardTwiceVoluntaryOnceAndKeepsItsColumns) {
    f.employee("0001", {{"NSSF", Value(200.0)}, {"VNSSF", Value(50.0)}, {"IDNO", Value("ID777")}, {"NSSFNO", Value("N1")}});
    f.employee("0002", {{"NSSF", Value(80.4)}, {"EMPDEPT", Value("ZZZ")}, {"IDNO", Value("ID888")}});
    // Preparing the same return twice must print identical text, so nothing from one preparation
    // may carry into the next.
    for (int printing = 0; printing < 2; ++printing) {
        p.PrepareTaxSummary(TaxSummary::Nssf, Selection{});
        const std::string t = text();
        // 0001's 200 includes 50 voluntary. The 150 standard part counts twice and the voluntary
        // part once: 150 x 2 + 50 = 350.
        EXPECT_EQ(rowsWith(t, "0001"), std::vector<std::string>{"0001 Given Surname0001 N1 ID777 350.00"}) << t;
        // 0002 has department ZZZ, which is in no department table, yet must still be listed.
        EXPECT_FALSE(rowsWith(t, "ID888").empty()) << "an unknown department code drops no one";
        EXPECT_FALSE(rowsWith(t, "Company Total : 510.00").empty()) << t;  // 350 + 80 x 2
        EXPECT_FALSE(rowsWith(t, "Employer N.S.S.F. No. :").empty());
        EXPECT_FALSE(rowsWith(t, "CERTIFIED CORRECT BY COMPANY AUTHORISED OFFICER.").empty());
    }
}

// 0001 sits in the default department and the other two in OPS, so two pages are expected. The
// second page carries OPS's total 40 + 50 = 90 and the company's 30 + 90 = 120. The certification
// and the ID column heading must not appear there.
TEST_F(StatutoryForms, LascReturnStartsEachDepartmentOnItsOwnPage) {
    f.employee("0001", {{"LASC", Value(30.0)}});
    f.employee("0002", {{"LASC", Value(40.0)}, {"EMPDEPT", Value("OPS")}});
    f.employee("0003", {{"LASC", Value(50.0)}, {"EMPDEPT", Value("OPS")}});
    p.PrepareTaxSummary(TaxSummary::Lasc, Selection{});
    Document doc = layout(*p.current());
    ASSERT_EQ(doc.pages.size(), 2u);
    const std::string second = renderTextPage(doc.pages[1], p.textOptions());
    EXPECT_FALSE(rowsWith(second, "Departmental Total : 90.00").empty()) << second;
    EXPECT_FALSE(rowsWith(second, "Company Total : 120.00").empty()) << second;
    EXPECT_TRUE(rowsWith(second, "CERTIFIED").empty());
    EXPECT_TRUE(rowsWith(second, "ID. No.").empty());
}

// Accepted code 45 is set first. 0001 is listed at its full 1000 deduction and 0002 at a reduced
// 500.00. 0003 has no balance and is left out, giving a total of 1000 + 500 = 1,500.00.
TEST_F(StatutoryForms, HelbListsWhatWasRepaidAndRefusesACodeThatIsNoLoan) {
    f.system({{"HELBACC", Value(45)}});
    f.employee("0001", {}, {{"L5", Value(1000.0)}, {"LBAL5", Value(5000.0)}});  // the month's deduction
    f.employee("0002", {}, {{"L5", Value(1000.0)}, {"LBAL5", Value(300.0)}, {"LN5", Value(200.0)}});  // what was left
    f.employee("0003", {}, {{"L5", Value(1000.0)}});  // nothing left: not listed
    p.PrepareHelb();
    const std::string t = text();
    EXPECT_EQ(rowsWith(t, "Given Surname0001").size(), 1u);
    EXPECT_FALSE(rowsWith(t, "Given Surname0002 0002 500.00").empty()) << t;
    EXPECT_TRUE(rowsWith(t, "Given Surname0003").empty());
    EXPECT_FALSE(rowsWith(t, "Total 1,500.00").empty()) << t;

    // Each of these account codes makes PrepareHelb throw ReportRefused rather than print.
    for (int code : {0, 26, 40, 51}) {
        f.system({{"HELBACC", Value(code)}});
        EXPECT_THROW(p.PrepareHelb(), ReportRefused) << code;
    }
}

// The coin table row gives counts per denomination for one employee paid in cash (PAYMENT 1). The
// same denomination lines and the 21,550.50 total must print exactly once under both countries.
TEST_F(StatutoryForms, CoinageColumnsFollowTheCountryAndTheSummaryListsEveryValue) {
    f.insert("payrf05", {{"EMPNO", Value("0001")}, {"EMPDEPT", Value("ADM")}, {"NETT", Value(21550.5)}, {"TWENTYTHAO", Value(1.0)},
                         {"THAO", Value(1.0)}, {"HUND5", Value(1.0)}, {"FIFTY", Value(1.0)}, {"SUMUNI", Value(1.0)}});
    f.employee("0001", {{"NETT", Value(21550.5)}, {"PAYMENT", Value(1)}});
    for (const char* country : {"K", "U"}) {
        fmVarGlobal().CountryCode = country;
        p.PrepareCoinage(Selection{});
        Document doc = layout(*p.current());
        const std::string all = renderText(doc, p.textOptions());
        const bool kenya = std::string(country) == "K";
        // Under K there is no "Nett Amount 20,000/=" row but there is a Signature. Under U it is
        // the other way round. Denominations with count 0 still print as 0.00.
        EXPECT_EQ(rowsWith(all, "Nett Amount 20,000/=").empty(), kenya) << country << all;
        EXPECT_EQ(rowsWith(all, "Signature").empty(), !kenya) << country;
        for (const char* line : {"20,000/= Notes 1 20,000.00", "1,000/= Notes 1 1,000.00", "5,000/= Notes 0 0.00",
                                 ".50/= Coins 1 0.50", ".05/= Coins 0 0.00", "Total 21,550.50"})
            EXPECT_EQ(rowsWith(all, line).size(), 1u) << country << ": " << line << "\n" << all;
        EXPECT_FALSE(rowsWith(renderTextPage(doc.pages.back(), p.textOptions()), "Summary of Coinage").empty());
    }
    // CountryCode lives in global state that outlasts this test, so it is set back to K.
    fmVarGlobal().CountryCode = "K";
}

TEST_F(StatutoryForms, BankLettersOneBankOneGroupUnknownBranchWarnedRegisterWithoutLetter) {
    f.insert("payrf02", {{"BANK", Value("01")}, {"CODE", Value("002")}, {"BANKREF", Value("B2")}, {"BRANCH", Value("Nakuru")}});
    f.employee("0001", {{"NETT", Value(100.0)}, {"PAYMENT", Value(3)}, {"BANKREF", Value("B1")}, {"BANKAC", Value("AC1")}});
    f.employee("0002", {{"NETT", Value(200.0)}, {"PAYMENT", Value(3)}, {"BANKREF", Value("B2")}, {"BANKAC", Value("AC2")}});
    f.employee("0003", {{"NETT", Value(400.0)}, {"PAYMENT", Value(3)}, {"BANKREF", Value("B1")}, {"BANKAC", Value("AC3")}});
    f.employee("0004", {{"NETT", Value(800.0)}, {"PAYMENT", Value(3)}, {"BANKREF", Value("ZZ")}, {"BANKAC", Value("AC4")}});

    Signatories s;
    s.name1 = "Jane Doe", s.designation1 = "Accountant";
    p.PrepareBankLetter(BankLetter::OurBank, s, Selection{});
    std::string t = text();
    // B1 and B2 are branches of one bank, so a single bank total of 100 + 200 + 400 = 700 appears.
    // B1's branch total is 100 + 400 = 500. 0004's unknown ZZ branch is flagged with
    // kNoBankBranch, and the grand total 1,500 still includes its 800.
    EXPECT_EQ(rowsWith(t, "Bank Total 700.00").size(), 1u) << t;  // Kisumu and Nakuru under one bank
    EXPECT_FALSE(rowsWith(t, "Branch Total 500.00").empty());
    EXPECT_FALSE(rowsWith(t, kNoBankBranch).empty());
    EXPECT_FALSE(rowsWith(t, "Total 1,500.00").empty());
    EXPECT_FALSE(rowsWith(t, "Jane Doe").empty());

    p.PrepareBankLetter(BankLetter::EmployeeBank, s, Selection{});
    Document doc = layout(*p.current());
    // The employee-bank variant makes one page per branch letter plus a grand total page. The
    // checks show B1's two employees numbered 1 and 2 on page 1 and B2's on page 2.
    ASSERT_EQ(doc.pages.size(), 4u) << "three letters and the grand total";
    EXPECT_FALSE(rowsWith(renderTextPage(doc.pages[1], p.textOptions()), "1 AC1 Given Surname0001 100.00").empty());
    EXPECT_FALSE(rowsWith(renderTextPage(doc.pages[1], p.textOptions()), "2 AC3 Given Surname0003 400.00").empty());
    EXPECT_FALSE(rowsWith(renderTextPage(doc.pages[2], p.textOptions()), "1 AC2 Given Surname0002 200.00").empty());
    EXPECT_FALSE(rowsWith(renderTextPage(doc.pages[3], p.textOptions()), "Grand Total 1,500.00").empty());

    // noLetter prints a bank register without salutation or signatories. topMargin 25 places the
    // first page's first band at y = 25.
    s.noLetter = true;
    s.topMargin = 25;
    p.PrepareBankLetter(BankLetter::EmployeeBank, s, Selection{});
    t = text();
    EXPECT_FALSE(rowsWith(t, "BANK REGISTER FOR - January 2009").empty()) << t;
    EXPECT_TRUE(rowsWith(t, "Dear Sir/Madam,").empty());
    EXPECT_TRUE(rowsWith(t, "Jane Doe").empty());
    doc = layout(*p.current());
    EXPECT_NEAR(doc.pages[0].bands.front().y, 25, 1e-9);
}

// 0001 joined in July and 0002 in August. Only the August engagement date is printed. 0003's zero
// slot keeps it off the list.
TEST_F(StatutoryForms, LocalServiceTaxFourInstalmentsAndTheDateOnlyFromAugust) {
    f.employee("0001", {{"ENGDATE", Value(Date(2009, 7, 15))}, {"ESTATE", Value("Kololo")}}, {{"L10", Value(2500.0)}});
    f.employee("0002", {{"ENGDATE", Value(Date(2009, 8, 1))}}, {{"L10", Value(1000.0)}});
    f.employee("0003", {}, {{"L10", Value(0.0)}});
    p.PrepareLst();
    const std::string t = text();
    EXPECT_FALSE(rowsWith(t, "1 Surname0001,Given Kololo").empty()) << t;
    EXPECT_TRUE(rowsWith(t, "15/07/2009").empty());
    EXPECT_FALSE(rowsWith(t, "01/08/2009").empty());
    EXPECT_TRUE(rowsWith(t, "Surname0003").empty());
    // Each of the four instalment columns totals 2500 + 1000 = 3,500, and the row total is 4 x
    // 3,500 = 14,000.
    EXPECT_FALSE(rowsWith(t, "3,500.00 3,500.00 3,500.00 3,500.00 14,000.00").empty()) << t;
}

// One history row per employee and month. 0002's August value of -5 prints as 0.00, so its row
// total is 70. The company total is 100 + 150 + 70 = 320.
TEST_F(StatutoryForms, AnnualCrossTabMonthsTotalsAndDepartmentLinesOnlyWhenDetailed) {
    f.employee("0001", {});
    f.employee("0002", {{"EMPDEPT", Value("OPS")}});
    for (auto [e, m, v] : {std::tuple{"0001", "01", 100.0}, std::tuple{"0001", "02", 150.0}, std::tuple{"0002", "07", 70.0},
                           std::tuple{"0002", "08", -5.0}})
        f.insert("payrf04", {{"EMPNO", Value(e)}, {"TMONTH", Value(m)}, {"NSSF", Value(v)}});
    Selection sel;
    p.PrepareAnnual(AnnualKind::Nssf, sel);
    std::string t = text();
    EXPECT_FALSE(rowsWith(t, "NSSF ANNUAL REPORT - 2009").empty()) << t;
    EXPECT_FALSE(rowsWith(t, "0002 Given Surname0002 0.00 0.00 0.00 0.00 0.00 0.00 70.00 0.00 0.00 0.00 0.00 0.00 70.00").empty()) << t;
    EXPECT_FALSE(rowsWith(t, "Department : Operations").empty());
    // With detailed off the department heading lines vanish while the month columns and totals
    // stay.
    sel.sort.detailed = false;
    p.PrepareAnnual(AnnualKind::Nssf, sel);
    t = text();
    EXPECT_TRUE(rowsWith(t, "Department : ").empty());
    EXPECT_FALSE(rowsWith(t, "Company Total 100.00 150.00 0.00 0.00 0.00 0.00 70.00 0.00 0.00 0.00 0.00 0.00 320.00").empty()) << t;
}

TEST_F(StatutoryForms, NetPayGroupsByTheirKeysBeforeTheCategory) {
    f.system({});
    f.employee("0001", {{"EMPBRCH", Value("001")}, {"EMPCAT", Value(2)}, {"NETT", Value(10.0)}});
    f.employee("0002", {{"EMPBRCH", Value("002")}, {"EMPCAT", Value(0)}, {"NETT", Value(20.0)}});
    f.employee("0003", {{"EMPBRCH", Value("001")}, {"EMPCAT", Value(0)}, {"NETT", Value(40.0)}});
    Selection sel;
    // Sorting by branch must put branch ahead of category and employee number in the query. Two
    // branches give two branch totals, 001 being 10 + 40 = 50.
    sel.sort.branch = true;
    p.PrepareNetpay(NetpayVariant::All, sel);
    EXPECT_NE(p.sql().find("Order by a.empbrch, empcat, a.empno"), std::string::npos) << p.sql();
    const std::string t = text();
    EXPECT_EQ(rowsWith(t, "Branch Total : ").size(), 2u) << t;
    EXPECT_FALSE(rowsWith(t, "Branch Total : 50.00").empty()) << t;
}

}  // namespace
}  // namespace zuna::test

// Payroll analyses, variances and summaries on a small company whose analysis tables,
// snapshots and tax history are set directly: what prints, what is left out, and the totals.
#include <gtest/gtest.h>

#include <algorithm>

#include "AnalysisPrinted.h"
#include "ReportsFixture.h"

namespace zuna::test {
namespace {

using namespace zuna::report;

// Returns the first line with this caption; if under is given, the group heading element under
// must also have printed the text heading. An empty under accepts any line.
const PrintedLine* find(const std::vector<PrintedLine>& lines, const std::string& caption, const std::string& under = {},
                        const std::string& heading = {}) {
    for (const PrintedLine& l : lines)
        if (l.caption == caption && (under.empty() || (l.under.count(under) && l.under.at(under) == heading))) return &l;
    return nullptr;
}
// Counts across every page and group, so one caption per block adds one each.
size_t count(const std::vector<PrintedLine>& lines, const std::string& caption) {
    return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const PrintedLine& l) { return l.caption == caption; }));
}

TEST(SummaryFigures, WholeUnitsOfEachFieldAndTheLoanCappedAtWhatIsOwed) {
    struct Case {
        double e1, e2, totearn, l1, lbal1, ln1, totded, paye;
        double otherEarnings, loan1, otherDeductions;
    } cases[] = {
        // 13,001 - 10,000 - 2,000 (2,000.50 rounds to the even 2,000).
        {10000.40, 2000.50, 13000.90, 0, 0, 0, 0, 0, 1001, 0, 0},
        // A repayment above balance plus advance shows what was owed.
        {5000, 0, 5000, 800, 300, 200, 1500, 100, 0, 500, 900},
        {5000, 0, 5000, 300, 1000, 0, 1500, 100, 0, 300, 1100},
    };
    // In the second case the 800 repayment is more than the 300 balance plus the 200 advance, so
    // the loan shows 500 and other deductions are 1,500 − 100 PAYE − 500 = 900. In the third case
    // the 300 repayment is under the 1,000 balance, leaving 1,500 − 100 − 300 = 1,100.
    for (const Case& c : cases) {
        const SummaryFigures f = SummaryFiguresOf(c.e1, c.e2, 0, 0, 0, 0, c.totearn, c.totded, c.paye, 0, 0, 0, 0, c.l1, c.lbal1, c.ln1);
        EXPECT_DOUBLE_EQ(f.otherEarnings, c.otherEarnings);
        EXPECT_DOUBLE_EQ(f.loan1, c.loan1);
        EXPECT_DOUBLE_EQ(f.otherDeductions, c.otherDeductions);
    }
}

// A Kenyan company in March 2009 with two branches, 001 Kisumu and 002 Mombasa, which replace any
// branches already there.
class AnalysisFixture : public ::testing::Test {
protected:
    ReportsFixture f{"K"};
    void SetUp() override {
        // March 2009 is the open period, so February 2009 is the last closed month and January to
        // December 2009 the tax year the annual tests expect.
        f.system({{"EDATE", Value(Date(2009, 3, 31))}, {"SDATE", Value(Date(2009, 3, 1))}, {"PERIOD", Value(3)}});
        f.clear("paybranch");
        f.insert("paybranch", {{"CODE", Value("001")}, {"DESCRIPTION", Value("Kisumu")}});
        f.insert("paybranch", {{"CODE", Value("002")}, {"DESCRIPTION", Value("Mombasa")}});
    }
    // An analysis-table row stored directly, so reports print these figures without computing
    // them. RATE3 is 10 whenever there is overtime, which prints as units "10.00". PAYE equals
    // TOTDED, and TOTEARN is E1 plus E3.
    Fields analysisRow(const std::string& brch, const std::string& dept, double e1, double e3, double totded, double nett) {
        return {{"EMPCOMP", Value("XXXX")}, {"EMPBRCH", Value(brch)}, {"EMPDEPT", Value(dept)}, {"E1", Value(e1)},
                {"E3", Value(e3)}, {"RATE3", Value(e3 > 0 ? 10.0 : 0.0)}, {"TOTEARN", Value(e1 + e3)}, {"PAYE", Value(totded)},
                {"NSSF", Value(0.0)}, {"TOTDED", Value(totded)}, {"NETT", Value(nett)}};
    }
    // Prepares by command name, as the dialog does, and returns the detail lines of the first
    // layout.
    std::vector<PrintedLine> prepared(const std::string& command, Selection sel = {}) {
        ReportPreparer p(f.dm());
        ReportOptions o;
        o.sel = sel;
        PrepareCommand(p, command, o);
        return printedLines(layout(*p.current()));
    }
};

TEST_F(AnalysisFixture, AnalysisPrintsEachDepartmentAndTheCompanyFinalTotalsSkippingZeroCodes) {
    f.insert("payanal", analysisRow("XXX", "ADM", 50000, 0, 8000, 42000));
    f.insert("payanal", analysisRow("XXX", "OPS", 30000, 4000, 6000, 28000));
    // The row with department XXX is the company totals block; its figures are typed in, not
    // summed from the two rows above.
    f.insert("payanal", analysisRow("XXX", "XXX", 80000, 4000, 14000, 70000));
    const auto lines = prepared("payroll-analysis");
    // The administration has no overtime: no overtime line there, one in operations and the total.
    EXPECT_EQ(find(lines, "Overtime", "block", "DEPARTMENT : Administration"), nullptr);
    const PrintedLine* ops = find(lines, "Overtime", "block", "DEPARTMENT : Operations");
    ASSERT_NE(ops, nullptr);
    EXPECT_EQ(ops->figures.at("amount"), 4000);
    EXPECT_EQ(ops->texts.at("units"), "10.00");
    const PrintedLine* total = find(lines, "NET PAY DUE ==========>", "block", "COMPANY FINAL TOTALS");
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->figures.at("amount"), 70000);
    // There are two department blocks plus the company block, so TOTAL EARNINGS prints three
    // times.
    EXPECT_EQ(count(lines, "TOTAL EARNINGS"), 3u);
    // Optional statutory lines print only when above 0.
    EXPECT_EQ(count(lines, "N.H.I.F."), 0u);
    // PAYE is 8,000, 6,000 and 14,000, all above 0, so each block prints it.
    EXPECT_EQ(count(lines, "P.A.Y.E."), 3u);
}

TEST_F(AnalysisFixture, BranchAnalysisRowsPrintUnderTheirBranchesWithTheCompanyTotals) {
    f.insert("payanal", analysisRow("001", "XXX", 50000, 0, 8000, 42000));
    f.insert("payanal", analysisRow("002", "XXX", 30000, 0, 6000, 24000));
    // Rows whose department is XXX but whose branch is real print under the branch heading; the
    // XXX/XXX row is the company.
    f.insert("payanal", analysisRow("XXX", "XXX", 80000, 0, 14000, 66000));
    const auto lines = prepared("payroll-analysis");
    const PrintedLine* mombasa = find(lines, "NET PAY DUE ==========>", "branch", "BRANCH : Mombasa");
    ASSERT_NE(mombasa, nullptr);
    EXPECT_EQ(mombasa->figures.at("amount"), 24000);
    ASSERT_EQ(count(lines, "NET PAY DUE ==========>"), 3u);
    // The company block prints after both branches, so its net pay is the last detail line.
    EXPECT_EQ(lines.back().caption, "NET PAY DUE ==========>");
    EXPECT_EQ(lines.back().figures.at("amount"), 66000);
    EXPECT_EQ(lines.back().under.at("block"), "COMPANY FINAL TOTALS");
}

TEST_F(AnalysisFixture, VarianceShowsACodePaidLastMonthOnlyWithANegativeVariance) {
    // The plain fields are last month and the N-prefixed ones this month: E3 1,500 is "previous"
    // and NE3 0 is "this".
    auto pair = [](const std::string& dept, double e3, double ne3, double nett, double nnett) {
        return Fields{{"EMPCOMP", Value("XXXX")}, {"EMPBRCH", Value("XXX")}, {"EMPDEPT", Value(dept)}, {"E3", Value(e3)},
                      {"NE3", Value(ne3)}, {"NETT", Value(nett)}, {"NNETT", Value(nnett)}, {"NSSF", Value(200.0)},
                      {"NNSSF", Value(0.0)}, {"NHIF", Value(0.0)}, {"NNHIF", Value(0.0)}};
    };
    f.insert("paytanal", pair("ADM", 1500, 0, 9000, 7500));
    // The XXX row is the company block, so each caption can print twice: once for Administration
    // and once for the company.
    f.insert("paytanal", pair("XXX", 1500, 0, 9000, 7500));
    const auto lines = prepared("payroll-variance-report");
    const PrintedLine* ot = find(lines, "Overtime", "block", "DEPARTMENT : Administration");
    ASSERT_NE(ot, nullptr);
    EXPECT_EQ(ot->figures.at("previous"), 1500);
    EXPECT_EQ(ot->figures.at("this"), 0);
    // Variance is this month minus last month: 0 − 1,500 = −1,500. Net pay likewise gives 7,500 −
    // 9,000 = −1,500.
    EXPECT_EQ(ot->figures.at("variance"), -1500);
    const PrintedLine* net = find(lines, "NET PAY DUE ==========>", "block", "COMPANY FINAL TOTALS");
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(net->figures.at("variance"), -1500);
    // The NSSF caption line always prints; NHIF only when the two months add up to more than 0.
    EXPECT_EQ(count(lines, "N.S.S.F."), 2u);
    EXPECT_EQ(count(lines, "N.H.I.F."), 0u);
}

TEST_F(AnalysisFixture, PensionAnalysisListsMembersWithCompanyContributionsOnly) {
    // Employee 0001 pays own and company pension, 0002 company pension only, and 0003 neither.
    // Only 0003 is left out.
    f.employee("0001", {{"PENSIONS", Value(500.0)}, {"YTD_PENS", Value(1000.0)}, {"PENSIONC", Value(700.0)}, {"YTD_PENC", Value(1400.0)}});
    f.employee("0002", {{"PENSIONC", Value(300.0)}, {"YTD_PENC", Value(600.0)}});
    f.employee("0003", {});
    const auto lines = prepared("pension-analysis");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].texts.at("empno"), "0002");
    // The cumulative figure is current plus year to date: 300 + 600 = 900. For 0001's own pension
    // it is 500 + 1,000 = 1,500.
    EXPECT_EQ(lines[1].figures.at("cumulativeCompany"), 900);
    EXPECT_EQ(lines[0].figures.at("cumulativeSelf"), 1500);
    ReportPreparer p(f.dm());
    p.PreparePensionAnalysis({});
    const auto summary = printedLines(layout(*p.current()), BandType::Summary);
    ASSERT_EQ(summary.size(), 1u);
    EXPECT_EQ(summary[0].figures.at("currentCompany"), 1000);
    // Summary: current company 700 + 300 = 1,000; cumulative 2,100 + 900 = 3,000.
    EXPECT_EQ(summary[0].figures.at("cumulativeCompany"), 3000);
}

// Snapshots of a closed month: the employee record and the transaction record.
void snapshot(ReportsFixture& f, const std::string& empno, const std::string& mm, const std::string& yyyy, const Fields& master,
              const Fields& trans) {
    // paytemp1 holds the employee record of a closed month and paytemp0 its transactions, both
    // keyed by month and year strings.
    Fields m = {{"PAYMONTH", Value(mm)}, {"PAYYEAR", Value(yyyy)}, {"EMPNO", Value(empno)}, {"EMPDEPT", Value("ADM")},
                {"ESTATUS", Value("A")}, {"SURNAME", Value("Surname" + empno)}, {"OTHERNAMES", Value("Given")}};
    m.insert(m.end(), master.begin(), master.end());
    f.insert("paytemp1", m);
    Fields t = {{"PAYMONTH", Value(mm)}, {"PAYYEAR", Value(yyyy)}, {"EMPNO", Value(empno)}};
    t.insert(t.end(), trans.begin(), trans.end());
    f.insert("paytemp0", t);
}

TEST_F(AnalysisFixture, BasicPayComparesWithTheLastClosedMonthOnceForEachEmployee) {
    f.employee("0001", {}, {{"E1", Value(12000.0)}});
    f.employee("0002", {}, {{"E1", Value(9000.0)}});
    snapshot(f, "0001", "01", "2009", {}, {{"E1", Value(10000.0)}});
    snapshot(f, "0001", "02", "2009", {}, {{"E1", Value(11000.0)}});
    // Three snapshots for 0001, but only February 2009, the last closed month, gives "old", so the
    // employee still prints once.
    snapshot(f, "0001", "12", "2008", {}, {{"E1", Value(9000.0)}});
    Selection sel;
    sel.sort.department = true;
    const auto lines = prepared("basic-salary-analysis", sel);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].figures.at("old"), 11000);
    EXPECT_EQ(lines[0].figures.at("variance"), 1000);
    // Not paid last month: the whole basic pay is the variance.
    EXPECT_EQ(lines[1].figures.at("old"), 0);
    EXPECT_EQ(lines[1].figures.at("variance"), 9000);
    ReportPreparer p(f.dm());
    p.PrepareBasicPay(sel);
    const auto summary = printedLines(layout(*p.current()), BandType::Summary);
    // The summary's new total is 12,000 + 9,000 = 21,000. Old is only 0001's 11,000, and two
    // employees are counted.
    EXPECT_EQ(summary[0].figures.at("new"), 21000);
    EXPECT_EQ(summary[0].figures.at("old"), 11000);
    EXPECT_EQ(summary[0].figures.at("count"), 2);
}

TEST_F(AnalysisFixture, PensionAnnualAddsOwnAndEmployerPensionInTheMonthsColumn) {
    f.employee("0001", {});
    f.insert("payrf04", {{"EMPNO", Value("0001")}, {"TMONTH", Value("03")}, {"PENS", Value(500.0)}, {"PENC", Value(1000.0)}});
    // This month's own and employer pension add up to −10, yet it prints 0 and adds nothing, so
    // TOTAL is 1,500 + 0 + 200 = 1,700.
    f.insert("payrf04", {{"EMPNO", Value("0001")}, {"TMONTH", Value("04")}, {"PENS", Value(-5.0)}, {"PENC", Value(-5.0)}});
    f.insert("payrf04", {{"EMPNO", Value("0001")}, {"TMONTH", Value("05")}, {"PENS", Value(200.0)}});
    ReportPreparer p(f.dm());
    p.PreparePensionAnnual({});
    const Document doc = layout(*p.current());
    const auto lines = printedLines(doc);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].figures.at("M3"), 1500);
    EXPECT_EQ(lines[0].figures.at("M4"), 0);
    EXPECT_EQ(lines[0].figures.at("M5"), 200);
    EXPECT_EQ(lines[0].figures.at("TOTAL"), 1700);
    const std::string text = renderText(doc);
    EXPECT_NE(text.find("MAR"), std::string::npos);
    // The month columns carry month headings, and the figures print with thousands separators and
    // two decimals.
    EXPECT_NE(text.find("1,500.00"), std::string::npos);
}

TEST_F(AnalysisFixture, AnnualPayAnalysisCoversTheTaxYearsClosedMonthsOnly) {
    f.employee("0001", {{"EMPDEPT", Value("ADM")}});
    f.employee("0002", {{"EMPDEPT", Value("ADM")}});
    // January and February of this tax year, and December of the last, which is left out.
    snapshot(f, "0001", "01", "2009", {{"NETT", Value(9000.0)}, {"TOTEARN", Value(10000.0)}, {"TOTDED", Value(1000.0)},
                                       {"ODBFWD", Value(300.0)}, {"PAYE", Value(1000.0)}},
             {{"E1", Value(10000.0)}, {"E25", Value(0.0)}});
    snapshot(f, "0001", "02", "2009", {{"NETT", Value(9500.0)}, {"TOTEARN", Value(10500.0)}, {"TOTDED", Value(1000.0)},
                                       {"PAYE", Value(1000.0)}},
             {{"E1", Value(10000.0)}, {"E25", Value(500.0)}});
    // December 2008 lies outside the 2009 tax year, so its 7,777 reaches no line and no total.
    snapshot(f, "0001", "12", "2008", {{"NETT", Value(7777.0)}}, {{"E1", Value(7777.0)}});
    // Employee 0002's net pay is −200, overdrawn by the 200 D2 deduction.
    snapshot(f, "0002", "02", "2009", {{"NETT", Value(-200.0)}, {"ODCR", Value(200.0)}, {"TOTDED", Value(200.0)}},
             {{"E3", Value(0.0)}, {"D2", Value(200.0)}});
    // Only these four codes have names for this test. Employee 0002's D2 prints under code 27,
    // Welfare.
    f.clear("payrf03");
    for (auto [fno, name] : std::vector<std::pair<int, const char*>>{{1, "Basic Pay"}, {3, "Overtime"}, {25, "Bonus"}, {27, "Welfare"}})
        f.insert("payrf03", {{"FNO", Value(fno)}, {"FNAME", Value(name)}});
    ReportPreparer p(f.dm());
    p.PrepareAnnualPayAnalysis({});
    const Document doc = layout(*p.current());
    const auto lines = printedLines(doc);
    auto of = [&](const std::string& empno, const std::string& caption) -> const PrintedLine* {
        return find(lines, caption, "empno", empno);
    };
    ASSERT_NE(of("0001", "Basic Pay"), nullptr);
    EXPECT_EQ(of("0001", "Basic Pay")->figures.at("M1"), 10000);
    EXPECT_EQ(of("0001", "Basic Pay")->figures.at("TOTAL"), 20000);
    // E25 is an earning and prints above the deductions.
    ASSERT_NE(of("0001", "Bonus"), nullptr);
    // The brought-forward overdraft stays out of net pay, and shows as overdrawn last month.
    EXPECT_EQ(of("0001", "NETT PAY")->figures.at("TOTAL"), 18500);
    ASSERT_NE(of("0001", "O/Drawn Previous Month"), nullptr);
    EXPECT_EQ(of("0001", "O/Drawn Previous Month")->figures.at("M1"), 300);
    // A code whose months add up to 0 prints no line; only the overdrawn employee has the line.
    EXPECT_EQ(of("0002", "Overtime"), nullptr);
    EXPECT_EQ(of("0001", "Overdrawn this Month"), nullptr);
    ASSERT_NE(of("0002", "Overdrawn this Month"), nullptr);
    ASSERT_NE(of("0002", "Welfare"), nullptr);
    const auto summary = printedLines(doc, BandType::Summary);
    ASSERT_EQ(summary.size(), 1u);
    // January has only employee 0001's 9,000. February is 9,500 + (−200) = 9,300, so TOTAL is
    // 18,300.
    EXPECT_EQ(summary[0].figures.at("M1"), 9000);
    EXPECT_EQ(summary[0].figures.at("M2"), 9300);
    EXPECT_EQ(summary[0].figures.at("TOTAL"), 18300);

    // A range of employee numbers.
    Selection one;
    // From and to are the same number, so only employee 0002 prints. It has no E1, hence no Basic
    // Pay line.
    one.from = one.to = "0002";
    p.PrepareAnnualPayAnalysis(one);
    const auto only = printedLines(layout(*p.current()));
    EXPECT_EQ(find(only, "Basic Pay"), nullptr);
    EXPECT_NE(find(only, "Welfare"), nullptr);

    // The department analysis: each code summed over the department, earnings less deductions.
    p.PrepareDeptPayAnalysis();
    const Document dept = layout(*p.current());
    const auto dl = printedLines(dept);
    ASSERT_NE(find(dl, "Welfare"), nullptr);
    EXPECT_EQ(find(dl, "Basic Pay")->figures.at("TOTAL"), 20000);
    EXPECT_EQ(find(dl, "Total")->figures.at("M2"), 10000 + 500 - 200);
    EXPECT_EQ(printedLines(dept, BandType::Summary)[0].figures.at("TOTAL"), 20000 + 500 - 200);
}

TEST(AnalysisTaxYear, UgandanAnalysisRunsJulyToJune) {
    ReportsFixture u{"U"};
    // September 2009 is the open period in a July-to-June tax year, so July and August 2009 are
    // months 1 and 2, and June 2009 belongs to the previous year.
    u.system({{"EDATE", Value(Date(2009, 9, 30))}, {"SDATE", Value(Date(2009, 9, 1))}, {"PERIOD", Value(9)}});
    ActivateMain(u.dm());
    u.employee("0001", {});
    snapshot(u, "0001", "07", "2009", {{"NETT", Value(100.0)}}, {});
    snapshot(u, "0001", "08", "2009", {{"NETT", Value(200.0)}}, {});
    snapshot(u, "0001", "06", "2009", {{"NETT", Value(999.0)}}, {});
    ReportPreparer p(u.dm());
    p.PrepareAnnualPayAnalysis({});
    const Document doc = layout(*p.current());
    const auto net = find(printedLines(doc), "NETT PAY");
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(net->figures.at("M1"), 100);
    EXPECT_EQ(net->figures.at("M2"), 200);
    EXPECT_EQ(net->figures.at("TOTAL"), 300);
    const std::string text = renderText(doc);
    // The July column heading comes before June in the text.
    EXPECT_LT(text.find("July"), text.find("June"));
}

TEST_F(AnalysisFixture, PayVariancePayslipShowsLastClosedMonthsLiablePay) {
    f.employee("0001", {{"PAY", Value(15000.0)}, {"ESTATUS", Value("A")}}, {{"E1", Value(15000.0)}});
    // February is the last closed month, so its 14,000 is compared with today's 15,000. January's
    // 13,000 is not used.
    snapshot(f, "0001", "02", "2009", {{"PAY", Value(14000.0)}}, {});
    snapshot(f, "0001", "01", "2009", {{"PAY", Value(13000.0)}}, {});
    ReportPreparer p(f.dm());
    p.PrepareVarianceEmp({});
    // rowsWith squeezes blanks, so the two figures are checked with one blank between them.
    const auto rows = rowsWith(ReportsFixture::text(p), "LIABLE PAY");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_NE(rows[0].find("15,000.00 14,000.00"), std::string::npos) << rows[0];
}

TEST_F(AnalysisFixture, SummaryAndAnalysisNeedPayslipRights) {
    fmVarGlobal().UserLevel = 5;
    ReportPreparer p(f.dm());
    EXPECT_THROW(p.PreparePayrollAnalysis(), RightsRefused);
    EXPECT_THROW(p.PreparePayrollSummary({}), RightsRefused);
    EXPECT_NO_THROW(p.PrepareVariance());
    fmVarGlobal().UserLevel = 9;
}

}  // namespace
}  // namespace zuna::test

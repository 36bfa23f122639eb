// The payroll analyses of the demo company taken through three months in each country: every
// total equals the table it comes from (the analysis and comparison tables, the month
// snapshots, the tax history, the employee records), and the same figures reach the text, PDF
// and spreadsheet exports.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "AnalysisPrinted.h"
#include "ReportsFixture.h"
#include "app/Mask.h"
#include "calc/Zunacalc.h"
#include "period/fmClose.h"
#include "reports/engine/Render.h"

namespace zuna::test {
namespace {

using namespace zuna::report;

// Reads a whole file as bytes; a file that cannot be opened gives an empty string, so the search
// after it fails.
std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}
// Returns the command's standard output, or an empty string if the pipe cannot be opened.
std::string run(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// The demo company computed and closed twice, then computed for its third month, with an
// overtime payment in the first month only and a pay rise in the third.
class ThreeMonths {
public:
    // Kenya starts in January, the other countries in July. Employee 0002's overtime of 4,321 is
    // paid in month one only; month two is closed with overtime reset to 0; month three gives
    // employee 0001 a 1,000 raise and is computed but not closed.
    explicit ThreeMonths(const std::string& country) {
        o_.folder = dir_.sub("db");
        o_.country = country;
        o_.company = "Demo Ltd";
        o_.password = "PW";
        o_.demo = true;
        o_.year = 2009;
        o_.month = country == "K" ? 1 : 7;
        PrepareDatabase(o_);
        // A new session is opened after the database is prepared and again after each close.
        open();
        set("payrf00", "0002", "E3", Value(4321.0));
        Zunacalc(*dm_).Processpay();
        TfmCloseLogic(*dm_).Closemonth();
        open();
        set("payrf00", "0002", "E3", Value(0.0));
        Zunacalc(*dm_).Processpay();
        TfmCloseLogic(*dm_).Closemonth();
        open();
        set("payrf00", "0001", "E1", Value(sum("Select E1 from payrf00 where empno = '0001'") + 1000));
        Zunacalc(*dm_).Processpay();
    }
    TdmPayroll& dm() { return *dm_; }
    const TempDir& dir() const { return dir_; }
    // Writes pending changes first so the query sees them. Returns the first column of the first
    // row, or 0 when there is none.
    double sum(const std::string& sql) {
        dm_->db().flushPending();
        Query q(dm_->db(), sql);
        q.open();
        return q.eof() ? 0.0 : q.value(0).toDouble();
    }
    // Sums an expression over the employees with status A.
    double active(const std::string& expr) { return sum("Select sum(" + expr + ") from payrf01 where Estatus = 'A'"); }

private:
    void open() {
        // Releases the old session before the same folder is opened again.
        dm_.reset();
        dm_ = std::make_unique<TdmPayroll>(Database::openAs(o_.folder, "ADMIN", "PW"));
        LoginActivate(*dm_);
        if (!LoginUser(*dm_, "ADMIN", "PW")) throw std::runtime_error("login refused");
        ActivateMain(*dm_);
        fmVarGlobal().TestPayEnabled = false;
    }
    // A failed ASSERT_TRUE returns only from this helper; the caller goes on.
    void set(const std::string& table, const std::string& empno, const std::string& field, const Value& v) {
        Table t(dm_->db(), table);
        t.open();
        ASSERT_TRUE(t.locate("EMPNO", Value(empno)));
        t.edit();
        t.setValue(field, v);
        t.post();
    }
    // Declared first, so the folder is made before o_ is filled and removed after dm_ closes.
    TempDir dir_;
    PrepareOptions o_;
    std::unique_ptr<TdmPayroll> dm_;
};

// The figure as the report prints it in the text and PDF exports, and as a number cell of the
// spreadsheet.
void expectInExports(ReportPreparer& p, const std::string& dir, double figure, const std::string& mask, const std::string& what,
                     bool inCsv = false) {
    const std::string text = formatMask(figure, mask);
    const std::string base = dir + "/" + CommandName(what);
    ExportCurrent(p, base + ".txt", Format::Text);
    EXPECT_NE(slurp(base + ".txt").find(text), std::string::npos) << what << ": " << text << " not in the text export";
    ExportCurrent(p, base + ".pdf", Format::Pdf);
    // The PDF and spreadsheet checks run only when pdftotext or unzip is installed.
    if (std::system("command -v pdftotext >/dev/null 2>&1") == 0) {
        EXPECT_NE(run("pdftotext -layout '" + base + ".pdf' - 2>/dev/null").find(text), std::string::npos)
            << what << ": " << text << " not in the PDF's text";
    }
    ExportCurrent(p, base + ".xlsx", Format::Xlsx);
    if (std::system("command -v unzip >/dev/null 2>&1") == 0) {
        const std::string sheet = run("unzip -p '" + base + ".xlsx' 'xl/worksheets/sheet1.xml' 2>/dev/null");
        bool found = false;
        // Looks at each <v> cell value and accepts one within 0.005 of the figure.
        for (size_t at = sheet.find("<v>"); at != std::string::npos && !found; at = sheet.find("<v>", at + 3))
            found = std::fabs(std::atof(sheet.c_str() + at + 3) - figure) < 0.005;
        EXPECT_TRUE(found) << what << ": " << figure << " not a number cell of the spreadsheet";
    }
    // The data exports carry the detail lines as numbers (totals are marked rows of the others).
    if (inCsv) {
        ExportCurrent(p, base + ".csv", Format::Csv);
        const std::string csv = slurp(base + ".csv");
        std::ostringstream plain;
        // Fifteen digits keep the figure whole; the default six would print 123456.78 as 123457.
        plain.precision(15);
        plain << figure;
        EXPECT_TRUE(csv.find(plain.str()) != std::string::npos || csv.find(text) != std::string::npos)
            << what << ": " << plain.str() << " not in the CSV export";
    }
}

// Unlike find in the other tests, the heading here is always required.
const PrintedLine* line(const std::vector<PrintedLine>& lines, const std::string& caption, const std::string& under,
                        const std::string& heading) {
    for (const PrintedLine& l : lines)
        if (l.caption == caption && l.under.count(under) && l.under.at(under) == heading) return &l;
    return nullptr;
}

class AnalysisTieOut : public ::testing::TestWithParam<const char*> {};

TEST_P(AnalysisTieOut, EveryTotalEqualsItsTable) {
    const std::string country = GetParam();
    ThreeMonths m(country);
    ReportPreparer p(m.dm());
    const std::string out = m.dir().sub("out");
    std::filesystem::create_directories(out);
    // These are the open third month's totals over active employees; every report below must match
    // them.
    const double totearn = m.active("TOTEARN"), totded = m.active("TOTDED"), nett = m.active("NETT");
    ASSERT_GT(nett, 0);

    // The summary's company totals: the employees' totals, the analysis table's total row and
    // the net pay list.
    Selection sel;
    sel.sort.department = true;
    p.PreparePayrollSummary(sel);
    const auto summary = printedLines(layout(*p.current()), BandType::Summary);
    ASSERT_EQ(summary.size(), 1u);
    EXPECT_NEAR(summary[0].figures.at("TOTEARN"), totearn, 0.005);
    EXPECT_NEAR(summary[0].figures.at("TOTDED"), totded, 0.005);
    EXPECT_NEAR(summary[0].figures.at("NETT"), nett, 0.005);
    // The XXX/XXX row of the analysis table is the company total.
    EXPECT_NEAR(m.sum("Select NETT from payanal where EMPBRCH = 'XXX' and EMPDEPT = 'XXX'"), nett, 0.005);
    EXPECT_NEAR(m.sum("Select TOTEARN from payanal where EMPBRCH = 'XXX' and EMPDEPT = 'XXX'"), totearn, 0.005);
    p.PrepareNetpay(NetpayVariant::All, sel);
    EXPECT_NEAR(printedLines(layout(*p.current()), BandType::Summary)[0].figures.at("companyTotal"), nett, 0.005);
    // PrepareNetpay replaced the current report, and the exports use whatever is current, so the
    // summary is prepared again.
    p.PreparePayrollSummary(sel);
    expectInExports(p, out, nett, "###,###,##0.00", "Payroll Summary");

    // Each block of the analysis is its analysis-table row; the company's block the total row.
    p.PreparePayrollAnalysis();
    auto lines = printedLines(layout(*p.current()));
    // A left join keeps the XXX rows, which have no department; their block is the company's.
    Query rows(m.dm().db(), "Select a.*, d.department from payanal a left join paydept d on d.code = a.empdept");
    rows.open();
    int blocks = 0;
    for (rows.first(); !rows.eof(); rows.next()) {
        const bool total = Trim(rows.asString("EMPDEPT")) == "XXX";
        const std::string heading = total ? "COMPANY FINAL TOTALS" : "DEPARTMENT : " + Trim(rows.asString("DEPARTMENT"));
        for (auto [caption, field] : {std::pair{"TOTAL EARNINGS", "TOTEARN"}, std::pair{"TOTAL DEDUCTIONS", "TOTDED"},
                                      std::pair{"NET PAY DUE ==========>", "NETT"}, std::pair{"P.A.Y.E.", "PAYE"}}) {
            const PrintedLine* l = line(lines, caption, "block", heading);
            ASSERT_NE(l, nullptr) << country << " " << heading << " " << caption;
            EXPECT_NEAR(l->figures.at("amount"), rows.asFloat(field), 0.005) << country << " " << heading << " " << caption;
        }
        const PrintedLine* basic = line(lines, "Basic Pay", "block", heading);
        // A code that is 0 prints no line, so Basic Pay is checked only when E1 is not 0.
        if (rows.asFloat("E1") != 0) {
            ASSERT_NE(basic, nullptr) << heading;
            EXPECT_NEAR(basic->figures.at("amount"), rows.asFloat("E1"), 0.005);
        }
        ++blocks;
    }
    // At least one department block plus the company block.
    EXPECT_GE(blocks, 2);
    expectInExports(p, out, nett, "###,###,##0.00", "Payroll Analysis", true);

    // The variance report: last month and this month are the comparison table's columns.
    p.PrepareVariance();
    lines = printedLines(layout(*p.current()));
    Query pairs(m.dm().db(), "Select a.*, d.department from paytanal a left join paydept d on d.code = a.empdept");
    pairs.open();
    for (pairs.first(); !pairs.eof(); pairs.next()) {
        const bool total = Trim(pairs.asString("EMPDEPT")) == "XXX";
        const std::string heading = total ? "COMPANY FINAL TOTALS" : "DEPARTMENT : " + Trim(pairs.asString("DEPARTMENT"));
        for (auto [caption, field] : {std::pair{"TOTAL EARNINGS", "TOTEARN"}, std::pair{"TOTAL DEDUCTIONS", "TOTDED"},
                                      std::pair{"NET PAY DUE ==========>", "NETT"}}) {
            const PrintedLine* l = line(lines, caption, "block", heading);
            ASSERT_NE(l, nullptr) << country << " " << heading << " " << caption;
            EXPECT_NEAR(l->figures.at("previous"), pairs.asFloat(field), 0.005) << country << " " << heading << " " << caption;
            // In the comparison table the plain field is last month and the N-prefixed one this
            // month.
            EXPECT_NEAR(l->figures.at("this"), pairs.asFloat(std::string("N") + field), 0.005) << country << " " << heading;
        }
    }
    const double lastNett = m.sum("Select NETT from paytanal where EMPBRCH = 'XXX' and EMPDEPT = 'XXX'");
    const PrintedLine* v = line(lines, "NET PAY DUE ==========>", "block", "COMPANY FINAL TOTALS");
    ASSERT_NE(v, nullptr);
    EXPECT_NEAR(v->figures.at("previous"), lastNett, 0.005);
    EXPECT_NEAR(v->figures.at("this"), nett, 0.005);
    EXPECT_NEAR(v->figures.at("variance"), nett - lastNett, 0.005);
    const PrintedLine* e1 = line(lines, "Basic Pay", "block", "COMPANY FINAL TOTALS");
    ASSERT_NE(e1, nullptr);
    EXPECT_NEAR(e1->figures.at("previous"), m.sum("Select E1 from paytanal where EMPBRCH = 'XXX' and EMPDEPT = 'XXX'"), 0.005);
    EXPECT_NEAR(e1->figures.at("this"), m.sum("Select NE1 from paytanal where EMPBRCH = 'XXX' and EMPDEPT = 'XXX'"), 0.005);
    // The third month's 1,000 raise makes this month's basic pay differ from last month's.
    EXPECT_NE(e1->figures.at("variance"), 0);
    expectInExports(p, out, lastNett, "###,###,##0.00", "Payroll Variance Report", true);

    // The annual analysis: the two closed months are the snapshots' net pay; the third is open.
    const std::string y = "2009", m1 = country == "K" ? "01" : "07", m2 = country == "K" ? "02" : "08";
    const double net1 = m.sum("Select sum(NETT) from paytemp1 where PayYear = '" + y + "' and PayMonth = '" + m1 + "'");
    const double net2 = m.sum("Select sum(NETT) from paytemp1 where PayYear = '" + y + "' and PayMonth = '" + m2 + "'");
    p.PrepareAnnualPayAnalysis({});
    const Document annual = layout(*p.current());
    const auto yearTotal = printedLines(annual, BandType::Summary);
    ASSERT_EQ(yearTotal.size(), 1u);
    EXPECT_NEAR(yearTotal[0].figures.at("M1"), net1, 0.005);
    EXPECT_NEAR(yearTotal[0].figures.at("M2"), net2, 0.005);
    // The third month is still open, so its column prints nothing.
    EXPECT_EQ(yearTotal[0].figures.count("M3"), 0u) << "a month not closed prints blank";
    EXPECT_NEAR(yearTotal[0].figures.at("TOTAL"), net1 + net2, 0.005);
    // The overtime of the first month only, for the one employee who had it.
    const auto annualLines = printedLines(annual);
    Query code3(m.dm().db(), "Select fname from payrf03 where fno = 3");
    code3.open();
    // The check runs only when code 3 has a name.
    if (!code3.eof()) {
        const PrintedLine* ot = line(annualLines, Trim(code3.asString(0)), "empno", "0002");
        ASSERT_NE(ot, nullptr);
        EXPECT_NEAR(ot->figures.at("M1"), 4321, 0.005);
        EXPECT_EQ(ot->figures.at("M2"), 0);
    }
    double employeesNet = 0;
    for (const PrintedLine& l : annualLines)
        if (l.caption == "NETT PAY") employeesNet += l.figures.at("TOTAL");
    EXPECT_NEAR(employeesNet, net1 + net2, 0.01);
    // The annual analysis prints whole units, so the figure is rounded and uses a mask without
    // decimals.
    expectInExports(p, out, std::round(net1 + net2), "###,###,###,##0", "Annual Pay Analysis");

    // The department analysis sums the same codes as the employee analysis.
    std::map<std::string, double> byCode;
    for (const PrintedLine& l : annualLines)
        if (l.figures.count("TOTAL") && !l.under.empty()) byCode[l.caption] += l.figures.at("TOTAL");
    p.PrepareDeptPayAnalysis();
    const Document dept = layout(*p.current());
    std::map<std::string, double> deptCodes;
    for (const PrintedLine& l : printedLines(dept))
        if (l.caption != "Total") deptCodes[l.caption] += l.figures.at("TOTAL");
    ASSERT_FALSE(deptCodes.empty());
    for (const auto& [caption, total] : deptCodes) EXPECT_NEAR(total, byCode[caption], 0.01) << country << " " << caption;
    const double companyTotal = printedLines(dept, BandType::Summary)[0].figures.at("TOTAL");
    double departments = 0;
    for (const PrintedLine& l : printedLines(dept))
        if (l.caption == "Total") departments += l.figures.at("TOTAL");
    // The company total must equal the sum of the departments' Total lines.
    EXPECT_NEAR(companyTotal, departments, 0.01);
    expectInExports(p, out, std::round(companyTotal), "###,###,###,##0", "Department Pay Analysis");

    // Pension annual: own plus employer pension of the tax history, month by month.
    p.PreparePensionAnnual({});
    const auto pens = printedLines(layout(*p.current()), BandType::Summary);
    // The tax history is joined with the employee records, and missing pension values count as 0.
    const double pension = m.sum("Select sum(coalesce(pens,0) + coalesce(penc,0)) from payrf04 a join payrf01 b on a.empno = b.empno");
    EXPECT_NEAR(pens[0].figures.at("TOTAL"), pension, 0.005);
    if (pension > 0) expectInExports(p, out, pension, "###,###,##0.00", "Pension Annual Report");

    // Pension analysis and basic pay: the employees' own figures.
    p.PreparePensionAnalysis({});
    const auto pa = printedLines(layout(*p.current()), BandType::Summary);
    EXPECT_NEAR(pa[0].figures.at("currentSelf"), m.active("coalesce(PENSIONS,0)"), 0.005);
    EXPECT_NEAR(pa[0].figures.at("cumulativeCompany"), m.active("coalesce(YTD_PENC,0) + coalesce(PENSIONC,0)"), 0.005);
    p.PrepareBasicPay(sel);
    const auto bp = printedLines(layout(*p.current()), BandType::Summary);
    EXPECT_NEAR(bp[0].figures.at("new"),
                m.sum("Select sum(b.E1) from payrf01 a join payrf00 b on a.empno = b.empno where a.Estatus = 'A'"), 0.005);
    // Old basic pay is the second closed month's snapshot, for employees still active.
    EXPECT_NEAR(bp[0].figures.at("old"),
                m.sum("Select sum(e.E1) from payrf01 a join paytemp0 e on e.empno = a.empno where a.Estatus = 'A' "
                      "and e.PayYear = '2009' and e.PayMonth = '" + m2 + "'"), 0.005);
    expectInExports(p, out, bp[0].figures.at("variance"), "###,###,##0.00", "Basic Salary Analysis");
}

// Each country builds its own three-month database: Kenya from January, the others from July.
INSTANTIATE_TEST_SUITE_P(Countries, AnalysisTieOut, ::testing::Values("K", "U", "T", "R"));

}  // namespace
}  // namespace zuna::test

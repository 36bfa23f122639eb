// The pay-code, loan and saving reports, the employee listings, code lists and registers: their
// lines and totals tie out against the tables they read, blank amounts count as 0, employee
// counts start again at each heading, and every item of the three tabs prepares.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ReportsFixture.h"
#include "app/Mask.h"
#include "calc/Zunacalc.h"
#include "reports/engine/Render.h"

namespace zuna::test {
namespace {

using namespace zuna::report;

// Every number printed under an element name in bands of a type, in print order.
std::vector<double> numbers(const Document& doc, BandType type, const std::string& name) {
    // Items whose band index is negative belong to no band and are skipped, as are non-numeric
    // items.
    std::vector<double> out;
    for (const Page& p : doc.pages)
        for (const Item& it : p.items)
            if (it.band >= 0 && p.bands[static_cast<size_t>(it.band)].type == type && it.name == name && it.numeric)
                out.push_back(it.number);
    return out;
}
// Plain left-to-right sum; an empty vector gives 0.
double sumOf(const std::vector<double>& v) {
    double s = 0;
    for (double x : v) s += x;
    return s;
}
// The last value printed, which for a summary band is its final total. When nothing was printed
// the failure is recorded and NAN is returned, so any comparison with it also fails.
double last(const Document& doc, BandType type, const std::string& name) {
    const auto v = numbers(doc, type, name);
    if (v.empty()) {
        ADD_FAILURE() << "no " << name << " printed";
        return NAN;
    }
    return v.back();
}
// Texts printed under an element name by the detail lines.
std::vector<std::string> texts(const Document& doc, const std::string& name) {
    // Only detail-band items are read, whether numeric or not, in print order.
    std::vector<std::string> out;
    for (const Page& p : doc.pages)
        for (const Item& it : p.items)
            if (it.band >= 0 && p.bands[static_cast<size_t>(it.band)].type == BandType::Detail && it.name == name)
                out.push_back(it.text);
    return out;
}
std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The figure in the text and PDF pages and as a number cell of the spreadsheet and XML data.
void expectInExports(ReportPreparer& p, const std::string& dir, double figure, const std::string& what) {
    // The figure must appear in the text and PDF pages as the reports print it under the mask, and
    // as a number cell in the spreadsheet. In the XML it may appear either masked or plain.
    std::filesystem::create_directories(dir);
    const std::string text = formatMask(figure, "###,###,##0.00");
    // Files are named after the command for the report, so each report writes its own set.
    const std::string base = dir + "/" + CommandName(what);
    ExportCurrent(p, base + ".txt", Format::Text);
    EXPECT_NE(slurp(base + ".txt").find(text), std::string::npos) << what << ": " << text << " not in the text export";
    ExportCurrent(p, base + ".xml", Format::Xml);
    std::ostringstream plain;
    // With 15 significant digits, 600 prints as "600" and 1750.5 as "1750.5", matching an
    // unformatted XML value.
    plain.precision(15);
    plain << figure;
    const std::string xml = slurp(base + ".xml");
    EXPECT_TRUE(xml.find(text) != std::string::npos || xml.find(plain.str()) != std::string::npos)
        << what << ": " << figure << " not in the XML export";
    ExportCurrent(p, base + ".pdf", Format::Pdf);
    // The PDF's text is checked only when pdftotext is on the PATH; otherwise the PDF is just
    // written.
    if (std::system("command -v pdftotext >/dev/null 2>&1") == 0) {
        std::string pdf;
        if (FILE* f = popen(("pdftotext -layout '" + base + ".pdf' - 2>/dev/null").c_str(), "r")) {
            char buf[4096];
            for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) pdf.append(buf, n);
            pclose(f);
        }
        EXPECT_NE(pdf.find(text), std::string::npos) << what << ": " << text << " not in the PDF's text";
    }
    ExportCurrent(p, base + ".xlsx", Format::Xlsx);
    // The spreadsheet is checked only when unzip is available.
    if (std::system("command -v unzip >/dev/null 2>&1") == 0) {
        std::string sheet;
        if (FILE* f = popen(("unzip -p '" + base + ".xlsx' 'xl/worksheets/sheet1.xml' 2>/dev/null").c_str(), "r")) {
            char buf[4096];
            for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) sheet.append(buf, n);
            pclose(f);
        }
        bool found = false;
        // Every <v> is parsed with atof from just after the tag, and the scan stops at the first
        // value within 0.005 of the figure.
        for (size_t at = sheet.find("<v>"); at != std::string::npos && !found; at = sheet.find("<v>", at + 3))
            found = std::fabs(std::atof(sheet.c_str() + at + 3) - figure) < 0.005;
        EXPECT_TRUE(found) << what << ": " << figure << " not a number cell of the spreadsheet";
    }
}

// The computed demo month of a country.
class DemoMonth {
public:
    // Builds a demo database in a temporary folder, opens and logs in as ADMIN, activates the main
    // module, turns test pay off and runs the pay computation. A refused login throws, so the test
    // using it errors out.
    explicit DemoMonth(const std::string& country) {
        PrepareOptions o;
        o.folder = dir_.sub("db");
        o.country = country;
        o.company = "Demo Ltd";
        o.password = "PW";
        o.demo = true;
        PrepareDatabase(o);
        dm_ = std::make_unique<TdmPayroll>(Database::openAs(o.folder, "ADMIN", "PW"));
        LoginActivate(*dm_);
        if (!LoginUser(*dm_, "ADMIN", "PW")) throw std::runtime_error("login refused");
        ActivateMain(*dm_);
        fmVarGlobal().TestPayEnabled = false;
        Zunacalc(*dm_).Processpay();
    }
    TdmPayroll& dm() { return *dm_; }
    const TempDir& dir() const { return dir_; }
    // Returns the first column of the first row as a double, or 0 when the query returns no row.
    double sum(const std::string& sql) {
        Query q(dm_->db(), sql);
        q.open();
        return q.eof() ? 0.0 : q.value(0).toDouble();
    }

private:
    // dir_ is declared before dm_, so dm_ is destroyed first and the database is closed before the
    // temporary folder goes.
    TempDir dir_;
    std::unique_ptr<TdmPayroll> dm_;
};

// Builds a column name from the code's family letter and slot, so letter 'L' with slot 2 gives
// "L2".
std::string slotOf(int fno) {
    const PaycodeFamily f = FamilyOf(fno);
    return std::string(1, f.letter) + std::to_string(f.slot);
}

TEST(PaycodeReports, EveryCodeOfTheDemoMonthTiesOutToItsSlotAndTheAnalysis) {
    DemoMonth m("K");
    ReportPreparer p(m.dm());
    Selection sel;
    sel.sort.department = true;
    // active joins employees to their transaction rows and keeps status A; total selects the
    // payanal row whose branch and department are both 'XXX', used here as the company line.
    const std::string active = " from payrf01 a JOIN payrf00 b ON a.empno = b.empno where a.Estatus = 'A'";
    const std::string total = " from payanal where EMPBRCH = 'XXX' and EMPDEPT = 'XXX'";
    // Every defined code from 1 to 60 is checked in FNO order.
    Query codes(m.dm().db(), "Select FNO from payrf03 where FNO between 1 and 60 order by FNO");
    codes.open();
    int loans = 0, savings = 0, earnings = 0;
    for (; !codes.eof(); codes.next()) {
        const int fno = static_cast<int>(codes.value(0).toDouble());
        const PaycodeFamily fam = FamilyOf(fno);
        const std::string n = std::to_string(fam.slot);
        SCOPED_TRACE("code " + std::to_string(fno));
        p.PreparePaycode(fno, "", sel);
        const Document doc = layout(*p.current());
        // For earnings and deductions, the summary amount and the sum of detail amounts must both
        // equal the slot's sum over active employees and the analysis total. Hours sum RATE or
        // DRATE, and the count covers only employees with a non-zero slot.
        if (fam.letter == 'E' || fam.letter == 'D') {
            const std::string slot = slotOf(fno), hours = (fam.letter == 'E' ? "RATE" : "DRATE") + n;
            const double want = m.sum("Select sum(coalesce(b." + slot + ",0))" + active);
            // Codes with a non-zero total are counted, so the test proves more than two earnings
            // or deductions actually had figures.
            if (want != 0) ++earnings;
            EXPECT_NEAR(last(doc, BandType::Summary, "amount"), want, 0.005);
            EXPECT_NEAR(sumOf(numbers(doc, BandType::Detail, "amount")), want, 0.005);
            EXPECT_NEAR(last(doc, BandType::Summary, "amount"), m.sum("Select " + slot + total), 0.005);
            EXPECT_NEAR(last(doc, BandType::Summary, "hours"),
                        m.sum("Select sum(coalesce(b." + hours + ",0))" + active + " and coalesce(b." + slot + ",0) <> 0"), 0.005);
            EXPECT_EQ(last(doc, BandType::Summary, "count"),
                      m.sum("Select count(*)" + active + " and coalesce(b." + slot + ",0) <> 0"));
        } else if (fam.letter == 'L') {
            ++loans;
            // Loans must balance as brought forward + new − repaid = carried forward, both in
            // total and on every line. The company repaid must equal the analysis loan slot.
            const double bf = last(doc, BandType::Summary, "bfwd"), nw = last(doc, BandType::Summary, "new");
            const double rp = last(doc, BandType::Summary, "repaid"), cf = last(doc, BandType::Summary, "cfwd");
            EXPECT_NEAR(bf + nw - rp, cf, 0.005);
            EXPECT_NEAR(rp, m.sum("Select L" + n + total), 0.005) << "the company repaid is the analysis' loan slot";
            const auto lb = numbers(doc, BandType::Detail, "bfwd"), ln = numbers(doc, BandType::Detail, "new"),
                       lr = numbers(doc, BandType::Detail, "repaid"), lc = numbers(doc, BandType::Detail, "cfwd");
            // Only the brought-forward and carried-forward lists are size-checked before indexing;
            // the new and repaid lists are read at the same indexes.
            ASSERT_EQ(lb.size(), lc.size());
            for (size_t i = 0; i < lb.size(); ++i) EXPECT_NEAR(lb[i] + ln[i] - lr[i], lc[i], 0.005) << "line " << i;
        } else {
            // Any other family is treated as a saving: carried forward = brought forward +
            // contribution, the contribution is the S slot's sum and the balance is SBAL's.
            ++savings;
            const double bf = last(doc, BandType::Summary, "bfwd"), c = last(doc, BandType::Summary, "new");
            EXPECT_NEAR(last(doc, BandType::Summary, "cfwd"), bf + c, 0.005);
            EXPECT_NEAR(c, m.sum("Select sum(coalesce(b.S" + n + ",0))" + active), 0.005);
            EXPECT_NEAR(bf, m.sum("Select sum(coalesce(b.SBAL" + n + ",0))" + active), 0.005);
        }
    }
    EXPECT_GT(earnings, 2);
    EXPECT_GT(loans, 0);
    EXPECT_GT(savings, 0);

    // The same figures in every export: basic pay and the first loan's repayments.
    p.PreparePaycode(1, "", sel);
    // The basic pay report of code 1 is exported in every format and its total checked against the
    // E1 sum.
    expectInExports(p, m.dir().sub("out"), m.sum("Select sum(coalesce(b.E1,0))" + active), "basic");
}

// A small company with one loan code linked to a saving code.
class LoanFixture : public ReportsFixture {
public:
    // The code table is emptied and refilled with five codes, then loan 41 is linked to saving 51
    // through LINKTO so the contributions variant can show shares.
    LoanFixture() {
        clear("payrf03");
        for (auto [fno, name] : std::vector<std::pair<int, const char*>>{{1, "Basic Pay"}, {3, "Overtime"}, {27, "Welfare"},
                                                                           {41, "Staff Loan"}, {51, "Sacco"}})
            insert("payrf03", {{"FNO", Value(fno)}, {"FNAME", Value(name)}});
        Table codes(dm().db(), "payrf03");
        codes.open();
        codes.locate("FNO", Value(41));
        codes.edit();
        codes.setValue("LINKTO", Value(51));
        codes.post();
    }
};

// 0001 repays 400 of 1000, leaving 600. 0002 has a blank repayment, counted 0, leaving 500. 0003
// has no balance, so it is selected but not printed, and only its interest of 20 reaches the
// totals. 0004's repayment of 1500 is capped at its balance of 1000, leaving 0.
TEST(PaycodeReports, LoanLinesCountBlankAmountsAsZeroAndKeepTheirOwnFigures) {
    LoanFixture f;
    // A repaying loan, a loan whose repayment is blank after it, a standing deduction with no
    // balance (selected, not printed, its interest in the totals) and a repayment above the balance.
    f.employee("0001", {{"EMPDEPT", Value("ADM")}}, {{"L1", Value(400.0)}, {"LBAL1", Value(1000.0)}, {"I1", Value(10.0)}, {"S1", Value(50.0)}});
    f.employee("0002", {{"EMPDEPT", Value("ADM")}}, {{"LBAL1", Value(500.0)}});
    f.employee("0003", {{"EMPDEPT", Value("OPS")}}, {{"L1", Value(300.0)}, {"I1", Value(20.0)}});
    f.employee("0004", {{"EMPDEPT", Value("OPS")}}, {{"L1", Value(1500.0)}, {"LBAL1", Value(1000.0)}});
    ReportPreparer p(f.dm());
    Selection sel;
    p.PreparePaycode(41, "", sel);
    ASSERT_EQ(p.current(), &p.listings.loans.report());
    Document doc = layout(*p.current());
    EXPECT_EQ(texts(doc, "empno"), (std::vector<std::string>{"0001", "0002", "0004"}));
    EXPECT_EQ(numbers(doc, BandType::Detail, "repaid"), (std::vector<double>{400, 0, 1000}));
    EXPECT_EQ(numbers(doc, BandType::Detail, "cfwd"), (std::vector<double>{600, 500, 0}));
    EXPECT_EQ(numbers(doc, BandType::Detail, "bfwd"), (std::vector<double>{1000, 500, 1000}));
    struct Total { const char* name; double value; };
    // Totals: brought forward 1000 + 500 + 1000 = 2500, repaid 400 + 0 + 1000 = 1400, carried
    // forward 600 + 500 + 0 = 1100, interest 10 + 20 = 30, over three printed lines.
    for (const Total& t : {Total{"bfwd", 2500}, Total{"new", 0}, Total{"interest", 30}, Total{"repaid", 1400}, Total{"cfwd", 1100}})
        EXPECT_EQ(last(doc, BandType::Summary, t.name), t.value) << t.name;
    EXPECT_EQ(last(doc, BandType::Summary, "count"), 3);
    // Department totals: ADM and OPS, the standing deduction's interest in OPS.
    EXPECT_EQ(numbers(doc, BandType::GroupFooter, "bfwd"), (std::vector<double>{1500, 1000}));
    EXPECT_EQ(numbers(doc, BandType::GroupFooter, "interest"), (std::vector<double>{10, 20}));
    // The company carried forward of 1100 must appear in every export.
    expectInExports(p, f.dm().db().folder() + "/out", 1100, "loan");

    // Contributions: every row, shares from the linked saving.
    p.PreparePaycode(41, "contributions", sel);
    ASSERT_EQ(p.current(), &p.listings.loans2.report());
    doc = layout(*p.current());
    EXPECT_EQ(numbers(doc, BandType::Detail, "shares"), (std::vector<double>{50, 0, 0, 0}));
    EXPECT_EQ(numbers(doc, BandType::Detail, "total"), (std::vector<double>{460, 0, 20, 1000}));
    EXPECT_EQ(last(doc, BandType::Summary, "total"), 1480);
    EXPECT_EQ(last(doc, BandType::Summary, "count"), 4);

    // A list: no department heading or footer, the company total still prints.
    sel.sort.detailed = false;
    p.PreparePaycode(41, "", sel);
    doc = layout(*p.current());
    EXPECT_TRUE(numbers(doc, BandType::GroupFooter, "bfwd").empty());
    EXPECT_EQ(last(doc, BandType::Summary, "cfwd"), 1100);
}

// 0001 carries forward 1000 + 200 = 1200, and 0002's blank contribution leaves 100. Departed 0003
// is dropped, so the total is 1300.
TEST(PaycodeReports, SavingAndTransactionLines) {
    LoanFixture f;
    f.employee("0001", {}, {{"S1", Value(200.0)}, {"SBAL1", Value(1000.0)}, {"E3", Value(1500.0)}, {"RATE3", Value(10.0)}});
    f.employee("0002", {}, {{"SBAL1", Value(100.0)}, {"E3", Value(700.0)}});  // a blank contribution counts 0
    f.employee("0003", {{"ESTATUS", Value("D")}}, {{"S1", Value(99.0)}, {"SBAL1", Value(99.0)}, {"E3", Value(99.0)}});
    ReportPreparer p(f.dm());
    Selection sel;
    p.PreparePaycode(51, "", sel);
    Document doc = layout(*p.current());
    EXPECT_EQ(texts(doc, "empno"), (std::vector<std::string>{"0001", "0002"})) << "a departed employee's balance is not listed";
    EXPECT_EQ(numbers(doc, BandType::Detail, "cfwd"), (std::vector<double>{1200, 100}));
    EXPECT_EQ(last(doc, BandType::Summary, "cfwd"), 1300);

    // Overtime for code 3 adds up 1500 + 700 = 2200 from the two active employees; only 0001 has
    // hours, 10.
    p.PreparePaycode(3, "", sel);
    doc = layout(*p.current());
    EXPECT_EQ(last(doc, BandType::Summary, "amount"), 2200);
    EXPECT_EQ(last(doc, BandType::Summary, "hours"), 10);
    EXPECT_EQ(rowsWith(ReportsFixture::text(p), "Overtime REPORT - ").size(), 1u);
    // The hours show only where there are some.
    const auto hours = rowsWith(ReportsFixture::text(p), "Given Surname");
    ASSERT_EQ(hours.size(), 2u);
    EXPECT_NE(hours[0].find("10"), std::string::npos) << hours[0];
    EXPECT_EQ(hours[1].substr(hours[1].size() - 6), "700.00") << hours[1];

    // Refusals: a code that does not exist, a code the user may not see.
    EXPECT_THROW(p.PreparePaycode(5, "", sel), ReportError);
    EXPECT_THROW(p.PreparePaycode(61, "", sel), ReportError);
}

// Two departments of one branch: ADM with sections S1 (3 employees) and S2 (4), OPS with 2.
class CountFixture : public ReportsFixture {
public:
    // Employees are numbered 0001 to 0011 in call order, each with E1 = 1000 × n. ADM S1 holds
    // 0001–0003 and ADM S2 holds 0004–0007. OPS holds 0008 in S1 and 0009 in S2, plus 0010 (status
    // D) and 0011 (status L), so nine are active.
    CountFixture() {
        clear("paysect");
        insert("paysect", {{"CODE", Value("S1")}, {"SECTION", Value("Stores")}});
        insert("paysect", {{"CODE", Value("S2")}, {"SECTION", Value("Sales")}});
        int n = 0;
        auto add = [&](const char* dept, const char* sect, const char* status = "A") {
            char no[5];
            // The 5-byte buffer holds four digits and the terminating NUL.
            std::snprintf(no, sizeof no, "%04d", ++n);
            employee(no, {{"EMPDEPT", Value(dept)}, {"EMPSECT", Value(sect)}, {"ESTATUS", Value(status)}},
                     {{"E1", Value(1000.0 * n)}, {"E2", Value(100.0)}});
        };
        for (int i = 0; i < 3; ++i) add("ADM", "S1");
        for (int i = 0; i < 4; ++i) add("ADM", "S2");
        add("OPS", "S1");
        add("OPS", "S2");
        add("OPS", "S2", "D");
        add("OPS", "S1", "L");
    }
};

// With both headings, department counts are 7 and 2 and section counts restart under each
// department, giving 3, 4, 1 and 1. With sections only, S1 has 3 + 1 = 4 and S2 has 4 + 1 = 5.
// Every case has 9 active employees in total.
TEST(EmployeeListings, CountsStartAgainAtTheirOwnHeading) {
    CountFixture f;
    ReportPreparer p(f.dm());
    struct Case { bool dept, sect; std::vector<double> deptCounts, sectCounts; };
    for (const Case& c : {Case{true, true, {7, 2}, {3, 4, 1, 1}}, Case{true, false, {7, 2}, {}},
                          Case{false, true, {}, {4, 5}}}) {
        SCOPED_TRACE(std::string("department ") + (c.dept ? "on" : "off") + ", section " + (c.sect ? "on" : "off"));
        Selection sel;
        sel.sort.department = c.dept, sel.sort.section = c.sect;
        // Both input forms are run through member-function pointers with the same selection.
        for (auto prepare : {&ReportPreparer::PrepareInputForm, &ReportPreparer::PrepareBasicInputForm}) {
            (p.*prepare)(sel);
            const Document doc = layout(*p.current());
            std::vector<double> dept, sect;
            for (const Page& pg : doc.pages)
                for (const Item& it : pg.items)
                    if (it.band >= 0 && it.name == "count" && it.numeric) {
                        // A count item is classed by its band's name: a band named with
                        // "department" goes to the department counts and any other to the section
                        // counts.
                        const std::string& band = pg.bands[static_cast<size_t>(it.band)].name;
                        (band.find("department") != std::string::npos ? dept : sect).push_back(it.number);
                    }
            EXPECT_EQ(dept, c.deptCounts);
            EXPECT_EQ(sect, c.sectCounts);
            EXPECT_EQ(last(doc, BandType::Summary, "total"), 9);
        }
    }
    // The basic salary input form's amounts are the transaction record's.
    Selection sel;
    p.PrepareBasicInputForm(sel);
    // The amounts are E1 = 1000 × n for the active 0001–0009, so 1000 × 45.
    EXPECT_EQ(sumOf(numbers(layout(*p.current()), BandType::Detail, "basic")), 1000.0 * 45);
}

TEST(EmployeeListings, TheSummaryListKeepsItsOwnStatusChoice) {
    CountFixture f;
    ReportPreparer p(f.dm());
    Selection sel;
    struct Case { const char* status; double count; const char* heading; };
    // Blank and "all" list all 11 employees, "active" lists 9, "terminated" lists 0010 (status D)
    // and "leave" lists 0011 (status L), each under its own heading.
    for (const Case& c : {Case{"", 11, "- ALL"}, Case{"all", 11, "- ALL"}, Case{"active", 9, "- Active"},
                          Case{"terminated", 1, "- Terminated"}, Case{"leave", 1, "- Inactive"}}) {
        p.PrepareEmployeeList(c.status, sel);
        const Document doc = layout(*p.current());
        EXPECT_EQ(last(doc, BandType::Summary, "total"), c.count) << c.status;
        EXPECT_FALSE(rowsWith(ReportsFixture::text(p), c.heading).empty()) << c.status;
    }
    // A net pay variant chosen before leaves the employee list on All.
    p.PrepareNetpay(NetpayVariant::Bank, sel);
    ReportOptions o;
    // A net pay variant chosen earlier must not carry into the employee list, whose default status
    // still lists all 11.
    PrepareCommand(p, "employee-summary-list", o);
    EXPECT_EQ(last(layout(*p.current()), BandType::Summary, "total"), 11);
    o.status = "terminated";
    PrepareCommand(p, "employee-summary-list", o);
    EXPECT_EQ(texts(layout(*p.current()), "empno"), std::vector<std::string>{"0010"});
    o.status = "gone";
    // An unknown status throws ReportError instead of falling back to a default.
    EXPECT_THROW(PrepareCommand(p, "employee-summary-list", o), ReportError);

    // The detail list: the bank only for a bank-transfer employee with a bank reference.
    Table emp(f.dm().db(), "payrf01");
    emp.open();
    // 0001 is set to payment 3 and 0002 to payment 1, both with bank reference B1. Only 0001's
    // line shows the bank name, as the test names 3 a bank transfer.
    for (auto [no, payment, ref] : {std::tuple{"0001", 3, "B1"}, std::tuple{"0002", 1, "B1"}}) {
        ASSERT_TRUE(emp.locate("EMPNO", Value(no)));
        emp.edit();
        emp.setValue("PAYMENT", Value(payment));
        emp.setValue("BANKREF", Value(ref));
        emp.post();
    }
    p.PrepareEmployeeDetail(sel);
    const auto banks = texts(layout(*p.current()), "bank");
    ASSERT_GE(banks.size(), 2u);
    EXPECT_EQ(banks[0], "Lake Region Bank Kisumu");
    EXPECT_EQ(banks[1], "");
}

TEST(Registers, UnusedReliefOverdrawnOffDaysAndBatches) {
    ReportsFixture f;
    // PERIOD 3 selects month "03" rows in payrf04. 0003's month-02 row is left out, and the total
    // is the carried-forward relief 500 + 250 = 750.
    f.system({{"PERIOD", Value(3)}});
    f.employee("0001", {{"ODCR", Value(0.0)}, {"AccruedDays", Value(10)}, {"CurrDays", Value(2)}, {"DaysTaken", Value(5)}});
    f.employee("0002", {});
    f.employee("0003", {});
    // Relief first left unused this month, relief brought forward, and another month's row.
    f.insert("payrf04", {{"EMPNO", Value("0001")}, {"TMONTH", Value("03")}, {"UNUSED", Value(0.0)}, {"CFWD", Value(500.0)}});
    f.insert("payrf04", {{"EMPNO", Value("0002")}, {"TMONTH", Value("03")}, {"UNUSED", Value(200.0)}, {"CFWD", Value(250.0)}});
    f.insert("payrf04", {{"EMPNO", Value("0003")}, {"TMONTH", Value("02")}, {"UNUSED", Value(100.0)}, {"CFWD", Value(100.0)}});
    ReportPreparer p(f.dm());
    p.PrepareUnusedRelief();
    Document doc = layout(*p.current());
    EXPECT_EQ(texts(doc, "empno"), (std::vector<std::string>{"0001", "0002"}));
    EXPECT_EQ(last(doc, BandType::Summary, "total"), 750);

    // Only 0001's line prints: 10 accrued + 2 current − 5 taken = 7 carried forward.
    p.PrepareDaysOff();
    doc = layout(*p.current());
    EXPECT_EQ(numbers(doc, BandType::Detail, "cfwd"), std::vector<double>{7});

    // Overdrawn salaries over several pages: each page ends with the sum so far.
    for (int i = 10; i < 140; ++i) f.employee(std::to_string(1000 + i), {{"ODCR", Value(i * 1.25)}});
    // 130 more employees, 1010–1139, with ODCR = i × 1.25, spread the list over more than two
    // pages.
    p.PrepareOverdrawn();
    doc = layout(*p.current());
    ASSERT_GT(doc.pages.size(), 2u);
    const auto lines = numbers(doc, BandType::Detail, "amount");
    const auto running = numbers(doc, BandType::PageFooter, "running");
    // Each page footer prints one running figure.
    ASSERT_EQ(running.size(), doc.pages.size());
    double sum = 0;
    size_t page = 0;
    for (const Page& pg : doc.pages) {
        for (const Item& it : pg.items)
            if (it.band >= 0 && pg.bands[static_cast<size_t>(it.band)].type == BandType::Detail && it.name == "amount") sum += it.number;
        // Each page's running figure must equal the detail amounts summed through the end of that
        // page, not just that page's own amounts.
        EXPECT_NEAR(running[page++], sum, 0.001);
    }
    Query od(f.dm().db(), "Select sum(ODCR) from payrf01 where Estatus = 'A'");
    od.open();
    // The last running figure and the line sum must both equal the SQL sum of ODCR over active
    // employees.
    EXPECT_NEAR(running.back(), od.value(0).toDouble(), 0.001);
    EXPECT_NEAR(sumOf(lines), od.value(0).toDouble(), 0.001);

    // Batches: per-batch and company totals of the lines; a range of batch numbers.
    f.insert("paybatch", {{"BATCH", Value("B001")}, {"BATCHDATE", Value(Date(2009, 1, 5))}});
    f.insert("paybatch", {{"BATCH", Value("B002")}, {"BATCHDATE", Value(Date(2009, 1, 6))}});
    // Batch B001 has 1500 + 250.5 = 1750.5 and 10 + 0 hours, B002 has 600 and 4 hours, and the
    // company total is 2350.5.
    struct L { const char* batch; int ln; const char* emp; double hours, amount; };
    for (const L& l : {L{"B001", 1, "0001", 10, 1500}, L{"B001", 2, "0002", 0, 250.5}, L{"B002", 1, "0003", 4, 600}})
        f.insert("payrf09", {{"BATCH", Value(l.batch)}, {"LN", Value(l.ln)}, {"EMPNO", Value(l.emp)}, {"TRANSCODE", Value(3)},
                             {"THOURS", Value(l.hours)}, {"AMOUNT", Value(l.amount)}});
    Selection all;
    p.PrepareBatches(all);
    doc = layout(*p.current());
    EXPECT_EQ(numbers(doc, BandType::GroupFooter, "amount"), (std::vector<double>{1750.5, 600}));
    EXPECT_EQ(numbers(doc, BandType::GroupFooter, "hours"), (std::vector<double>{10, 4}));
    EXPECT_EQ(last(doc, BandType::Summary, "amount"), 2350.5);
    // Each batch starts a new page, so two batches give two pages.
    EXPECT_EQ(doc.pages.size(), 2u) << "each batch on its own page";
    EXPECT_EQ(texts(doc, "transdesc").front(), "Overtime");
    // The batch date 2009-01-05 prints day first, as 05/01/2009.
    EXPECT_FALSE(rowsWith(ReportsFixture::text(p), "Batch Number : B001 Dated : 05/01/2009").empty());
    Selection range;
    // Only a from number is given; the result holds B002 alone, totalling 600.
    range.from = "B002";
    p.PrepareBatches(range);
    EXPECT_EQ(last(layout(*p.current()), BandType::Summary, "amount"), 600);
    expectInExports(p, f.dm().db().folder() + "/out", 600, "batches");
}

TEST(Registers, CodeListsNeverPrintPasswordsAndEveryListPrepares) {
    ReportsFixture f;
    f.employee("0001", {});
    ReportPreparer p(f.dm());
    Table users(f.dm().db(), "payusrs");
    users.open();
    users.first();
    // The first user's stored password is trimmed and must be non-empty, so the export checks
    // below are meaningful.
    const std::string password = Trim(users.asString("TPASSWORD"));
    ASSERT_FALSE(password.empty());
    // Every code list must prepare and print its title as a heading. The users list is
    // additionally exported as text, CSV and XML, and none of the three may contain the password.
    for (const CodeListDef& l : CodeLists()) {
        SCOPED_TRACE(l.command);
        p.PrepareCodeList(l.command);
        const std::string text = ReportsFixture::text(p);
        EXPECT_FALSE(rowsWith(text, std::string(l.title) + " - ").empty());
        if (std::string(l.command) == "users") {
            EXPECT_FALSE(rowsWith(text, "ADMIN").empty());
            const std::string dir = f.dm().db().folder() + "/codes";
            std::filesystem::create_directories(dir);
            for (Format fmt : {Format::Text, Format::Csv, Format::Xml}) {
                ExportCurrent(p, dir + "/users.out", fmt);
                EXPECT_EQ(slurp(dir + "/users.out").find(password), std::string::npos) << "a password in an export";
            }
        }
    }
    // An unknown list name throws ReportError.
    EXPECT_THROW(p.PrepareCodeList("towns"), ReportError);
    p.PrepareCodeList("banks");
    EXPECT_FALSE(rowsWith(ReportsFixture::text(p), "B1 Lake Region Bank Kisumu").empty());
}

// Every available item of the Permanent, Management and Earnings tabs, except the two skipped
// captions, is prepared through its command name with pay code 1 and department sorting. At least
// 15 items must produce pages.
TEST(Registers, EveryItemOfTheThreeTabsPreparesOnTheDemoMonth) {
    DemoMonth m("K");
    ReportPreparer p(m.dm());
    int items = 0;
    for (const ReportItem& i : ReportItemTable()) {
        const std::string c = i.caption;
        ReportOptions o;
        // code 1 serves items that need a pay code; for other items it goes unused.
        o.code = 1;
        if (!i.available || (i.tab != Tab::Permanent && i.tab != Tab::Management && i.tab != Tab::Earnings)) continue;
        if (c == "Previous Payslips" || c == "Bank Transfer Letter") continue;
        SCOPED_TRACE(c);
        o.sel.sort.department = true;
        ASSERT_NO_THROW(PrepareCommand(p, CommandName(c), o));
        ASSERT_NE(p.current(), nullptr);
        const Document doc = layout(*p.current());
        EXPECT_FALSE(doc.pages.empty());
        ++items;
    }
    EXPECT_GE(items, 15);
    // The benefits list: the amount taxed of each line is the benefit's taxable value.
    p.PrepareBenefits();
    const Document doc = layout(*p.current());
    // The summary's taxed total must equal its detail lines. The value must equal the SQL sum of
    // active benefits for active employees.
    EXPECT_NEAR(last(doc, BandType::Summary, "taxed"), sumOf(numbers(doc, BandType::Detail, "taxed")), 0.005);
    EXPECT_NEAR(last(doc, BandType::Summary, "value"),
                m.sum("Select sum(a.VAMOUNT) from payrf07 a JOIN payrf01 b ON a.empno = b.empno where b.Estatus = 'A' and "
                      "coalesce(a.BACTIVE,0) <> 0"),
                0.005);
    // The transfer file's lines as the report prints them: header, details, trailer.
    p.PrepareEfiTransfer(false);
    // The first line's leading code marks the header record and the last line's the trailer, with
    // detail lines between them.
    const auto lines = texts(layout(*p.current()), "line");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front().substr(0, 3), "186");
    EXPECT_EQ(lines.back().substr(0, 2), "19");
}

}  // namespace
}  // namespace zuna::test

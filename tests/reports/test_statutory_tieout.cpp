// The statutory schedules and payment reports of a computed demo month in each country: their
// totals equal the tables they come from, whatever department or bank code an employee has,
// and the same figures reach the text, CSV, PDF and spreadsheet exports.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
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

// A prepared demo company, computed for its month, with one employee in a department that does
// not exist and one bank-transfer employee at a bank branch that does not exist.
class DemoMonth {
public:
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
        setMaster("0004", "EMPDEPT", Value("ZZZ"));
        setMaster("0005", "BANKREF", Value("9999"));
        // Two payers of the local service tax, collected through loan slot 10.
        for (const char* e : {"0002", "0003"}) {
            setRow("payrf00", e, "LBAL10", Value(40000.0));
            setRow("payrf00", e, "L10", Value(10000.0));
        }
        ActivateMain(*dm_);
        Zunacalc(*dm_).Processpay();
    }
    TdmPayroll& dm() { return *dm_; }
    const TempDir& dir() const { return dir_; }

    // A sum over the active employees' master records (or any query's first column).
    double sum(const std::string& sql) {
        Query q(dm_->db(), sql);
        q.open();
        return q.eof() ? 0.0 : q.value(0).toDouble();
    }
    double active(const std::string& expr, const std::string& where = "") {
        return sum("Select sum(" + expr + ") from payrf01 where Estatus = 'A'" + (where.empty() ? "" : " and " + where));
    }

private:
    void setMaster(const std::string& empno, const std::string& field, const Value& v) { setRow("payrf01", empno, field, v); }
    void setRow(const std::string& table, const std::string& empno, const std::string& field, const Value& v) {
        Table t(dm_->db(), table);
        t.open();
        ASSERT_TRUE(t.locate("EMPNO", Value(empno)));
        t.edit();
        t.setValue(field, v);
        t.post();
    }
    TempDir dir_;
    std::unique_ptr<TdmPayroll> dm_;
};

// The number printed by the element of that name in the last band of that type.
double printed(const Document& doc, BandType type, const std::string& name) {
    for (auto p = doc.pages.rbegin(); p != doc.pages.rend(); ++p)
        for (auto it = p->items.rbegin(); it != p->items.rend(); ++it)
            if (it->band >= 0 && p->bands[static_cast<size_t>(it->band)].type == type && it->name == name && it->numeric)
                return it->number;
    ADD_FAILURE() << "no " << name << " printed";
    return NAN;
}
// Every number printed by the detail lines under an element name.
double detailSum(const Document& doc, const std::string& name, long* lines = nullptr) {
    double s = 0;
    long n = 0;
    for (const Page& p : doc.pages)
        for (const Item& it : p.items)
            if (it.band >= 0 && p.bands[static_cast<size_t>(it.band)].type == BandType::Detail && it.name == name && it.numeric)
                s += it.number, ++n;
    if (lines) *lines = n;
    return s;
}

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}
std::string run(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// The figure, as the report prints it, in every export of the current report; two exports in
// a row are the same.
void expectInExports(ReportPreparer& p, const std::string& dir, double figure, const std::string& what) {
    const std::string text = formatMask(figure, "###,###,##0.00");
    const std::string base = dir + "/" + CommandName(what);
    ExportCurrent(p, base + ".txt", Format::Text);
    EXPECT_NE(slurp(base + ".txt").find(text), std::string::npos) << what << ": " << text << " not in the text export";
    // The totals are marked rows of the XML export (the CSV carries the detail rows only).
    ExportCurrent(p, base + ".xml", Format::Xml);
    const std::string csv = slurp(base + ".xml");
    ExportCurrent(p, base + "-2.xml", Format::Xml);
    EXPECT_EQ(csv, slurp(base + "-2.xml")) << what << ": two exports differ";
    std::ostringstream plain;
    plain.precision(15);
    plain << figure;
    EXPECT_TRUE(csv.find(text) != std::string::npos || csv.find(plain.str()) != std::string::npos)
        << what << ": " << text << " not in the XML export";
    ExportCurrent(p, base + ".pdf", Format::Pdf);
    if (std::system("command -v pdftotext >/dev/null 2>&1") == 0) {
        const std::string pdf = run("pdftotext -layout '" + base + ".pdf' - 2>/dev/null");
        EXPECT_NE(pdf.find(text), std::string::npos) << what << ": " << text << " not in the PDF's text";
    }
    ExportCurrent(p, base + ".xlsx", Format::Xlsx);
    if (std::system("command -v unzip >/dev/null 2>&1") == 0) {
        const std::string sheet = run("unzip -p '" + base + ".xlsx' 'xl/worksheets/sheet1.xml' 2>/dev/null");
        bool found = false;
        for (size_t at = sheet.find("<v>"); at != std::string::npos && !found; at = sheet.find("<v>", at + 3))
            found = std::fabs(std::atof(sheet.c_str() + at + 3) - figure) < 0.005;
        EXPECT_TRUE(found) << what << ": " << plain.str() << " not a number cell";
    }
}

class TieOut : public ::testing::TestWithParam<const char*> {};

TEST_P(TieOut, StatutoryAndPaymentTotalsEqualTheirTables) {
    const std::string country = GetParam();
    DemoMonth m(country);
    ReportPreparer p(m.dm());
    Selection sel;
    sel.sort.department = true;
    const std::string out = m.dir().sub("out");
    std::filesystem::create_directories(out);

    // Statutory deductions: the four columns are the month's sums over active employees.
    p.PrepareStatutory(sel);
    Document doc = layout(*p.current());
    for (const char* f : {"PAYE", "NSSF", "NHIF", "LASC"})
        EXPECT_NEAR(printed(doc, BandType::Summary, f), m.active(f), 0.005) << country << " " << f;
    expectInExports(p, out, m.active("PAYE"), "Statutory Deductions");
    // ... and the company's total row of the month's analysis.
    for (const char* f : {"PAYE", "NSSF", "NHIF", "LASC"})
        EXPECT_NEAR(printed(doc, BandType::Summary, f),
                    m.sum(std::string("Select ") + f + " from payanal where EMPCOMP = 'XXXX' and EMPBRCH = 'XXX' and EMPDEPT = 'XXX'"),
                    0.005)
            << country << " " << f << " against the analysis total row";

    // The NSSF schedule: outside Kenya three times the deductions; in Kenya the return's lines.
    p.PrepareTaxSummary(TaxSummary::Nssf, sel);
    doc = layout(*p.current());
    if (country == "K") {
        EXPECT_NEAR(printed(doc, BandType::Summary, "total"), detailSum(doc, "amount"), 0.005);
        EXPECT_NEAR(printed(doc, BandType::Summary, "total"),
                    m.active("(round(nssf) - round(coalesce(vnssf,0))) * 2 + round(coalesce(vnssf,0))", "nssf > 0"), 0.005);
    } else {
        EXPECT_NEAR(printed(doc, BandType::Summary, "total"), 3 * m.active("NSSF"), 0.005);
    }

    // NHIF return and the net pay lists.
    p.PrepareNhif(sel);
    doc = layout(*p.current());
    EXPECT_NEAR(printed(doc, BandType::Summary, "total"), m.active("NHIF"), 0.005);

    // The coinage total is the coin table's net pay and the cash net pay list's total.
    p.PrepareCoinage(sel);
    doc = layout(*p.current());
    const double coins = m.sum("Select sum(a.nett) from payrf05 a, payrf01 b where a.empno = b.empno and b.Estatus = 'A'");
    EXPECT_NEAR(printed(doc, BandType::Summary, "total"), coins, 0.005);
    p.PrepareNetpay(NetpayVariant::Cash, sel);
    EXPECT_NEAR(printed(layout(*p.current()), BandType::Summary, "companyTotal"), coins, 0.005);
    EXPECT_NEAR(coins, m.active("NETT", "payment = 1"), 0.005);

    // Each bank letter equals the matching net pay list, the employee at an unknown branch too.
    p.PrepareNetpay(NetpayVariant::Bank, sel);
    const double bank = printed(layout(*p.current()), BandType::Summary, "companyTotal");
    p.PrepareNetpay(NetpayVariant::Cheque, sel);
    const double cheque = printed(layout(*p.current()), BandType::Summary, "companyTotal");
    EXPECT_NEAR(bank, m.active("NETT", "payment = 3"), 0.005);
    for (auto [v, want] : {std::pair{BankLetter::OurBank, bank}, std::pair{BankLetter::EmployeeBank, bank},
                           std::pair{BankLetter::BankCheques, cheque}}) {
        p.PrepareBankLetter(v, Signatories{}, sel);
        doc = layout(*p.current());
        EXPECT_NEAR(printed(doc, BandType::Summary, "total"), want, 0.005) << country << " letter " << static_cast<int>(v);
        EXPECT_NEAR(detailSum(doc, "NETT"), want, 0.005);
    }
    p.PrepareBankLetter(BankLetter::EmployeeBank, Signatories{}, sel);
    expectInExports(p, out, bank, "Bank Transfer Letter");
    EXPECT_NE(renderText(layout(*p.current())).find(kNoBankBranch), std::string::npos);

    // The PAYE return: I.R.10 outside Kenya with its brackets, the P.A.Y.E. list in Kenya.
    p.PrepareTaxSummary(TaxSummary::Paye, sel);
    doc = layout(*p.current());
    if (country == "K") {
        EXPECT_NEAR(printed(doc, BandType::Summary, "total"), m.active("PAYE"), 0.005);
    } else {
        const int month = m.dm().paysys.asDate("SDATE").month;
        char mm[3];
        std::snprintf(mm, sizeof mm, "%02d", month);
        const double taxded = m.sum(std::string("Select sum(a.taxded) from payrf04 a, payrf01 b where a.empno = b.empno "
                                                "and b.Estatus = 'A' and a.tmonth = '") + mm + "'");
        const double lines = m.sum(std::string("Select count(*) from payrf04 a, payrf01 b where a.empno = b.empno "
                                               "and b.Estatus = 'A' and a.tmonth = '") + mm + "'");
        EXPECT_NEAR(printed(doc, BandType::Summary, "TAXDED"), taxded, 0.005);
        EXPECT_NEAR(printed(doc, BandType::Summary, "bracketTotal"), taxded, 0.005);
        const auto& rows = p.paye.brackets().rows();
        double tax = 0, count = 0;
        for (const TaxBracketRow& r : rows) tax += r.tax, count += r.count;
        EXPECT_NEAR(tax, taxded, 0.005);
        EXPECT_EQ(count, lines);
        EXPECT_EQ(rows.front().label, "Nil");
        expectInExports(p, out, taxded, "PAYE Summary");
    }

    // Local Service Tax: each instalment column is the month's service-tax slot of the payers.
    const double lst = m.sum("Select sum(b.L10) from payrf01 a, payrf00 b where a.empno = b.empno and a.Estatus = 'A' and b.L10 <> 0");
    ASSERT_GT(lst, 0);
    {
        p.PrepareLst();
        doc = layout(*p.current());
        for (int i = 1; i <= 4; ++i) EXPECT_NEAR(printed(doc, BandType::Summary, "inst" + std::to_string(i)), lst, 0.005) << country;
        EXPECT_NEAR(detailSum(doc, "inst1"), lst, 0.005) << country;
        expectInExports(p, out, lst, "Local Service Tax");
    }

    // The annual reports: each month column is the tax history's sum for that month.
    p.PrepareAnnual(AnnualKind::Paye, sel);
    doc = layout(*p.current());
    const char* months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    for (int i = 0; i < 12; ++i) {
        char mm[3];
        std::snprintf(mm, sizeof mm, "%02d", i + 1);
        EXPECT_NEAR(printed(doc, BandType::Summary, months[i]),
                    m.sum(std::string("Select sum(max(taxded, 0)) from payrf04 where tmonth = '") + mm + "'"), 0.005)
            << country << " " << months[i];
    }
}

INSTANTIATE_TEST_SUITE_P(Countries, TieOut, ::testing::Values("K", "U", "T", "R"));

}  // namespace
}  // namespace zuna::test

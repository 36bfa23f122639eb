/*
 * Builds two Rwanda return layouts on the report engine and fills them from per-employee tax
 * cards. Each class lays out its bands once in the constructor. prepare() then copies the company
 * particulars, refills an in-memory row table from the cards, names the report and hands the table
 * over as its data source. Band lambdas read co_, quarter_ and rows_ only when the report renders,
 * so prepare() must run before printing. TQtlyCSRrpt writes one row per paid month of the quarter,
 * groups the rows by employee number, and subtotals pay and the combined contribution.
 */
#include "reports/forms/RptRRA.h"

#include <algorithm>

#include "app/fmVarGlobal.h"

namespace zuna::report {

namespace {
// Amount mask for the annual declaration; CSR amounts use the wider mask below, which has one more
// thousands group.
const char* kAmount = "###,###,##0.00";
const char* kCsr = "###,###,###,##0.00";
// Row height in millimetres at six lines to the inch: 25.4 / 6 ≈ 4.23.
constexpr double kH = 25.4 / 6;

// Gives dd/mm/yy with a two-digit year, e.g. day 5, month 3, year 2024 gives "05/03/24"; a null
// date gives an empty cell.
std::string shortDate(const Date& d) {
    if (d.isNull()) return {};
    char b[16];
    std::snprintf(b, sizeof b, "%02d/%02d/%02d", d.day, d.month, d.year % 100);
    return b;
}
}  // namespace

// ------------------------------------------------------------------ annual declaration

TPayAd1E06::TPayAd1E06(bool taxReturn) : taxReturn_(taxReturn) {
    // The comma operator chains plain assignments; the margins line below does the same.
    report_.page.paper = Paper::A4, report_.page.orientation = Orientation::Landscape;
    report_.textDensity = {17, 8};  // every amount column apart in the plain-text export
    report_.page.leftMargin = 10, report_.page.rightMargin = 10, report_.page.topMargin = 10, report_.page.bottomMargin = 10;
    // The variant is fixed at construction because the row columns set here must match the fields
    // build() places and the values prepare() writes.
    if (taxReturn_) {
        description = "PAYE annual declaration, tax return: each employee's pay, benefits, tax and NSSF of the year.";
        // Fourteen columns, in the same order as the Value list prepare() adds for each tax-return
        // row.
        rows_ = std::make_unique<MemorySource>(std::vector<std::string>{
            "LINE", "EMPNO", "PINNO", "BASIC", "HOUSE", "TRANSPORT", "OTHERS", "BENEFITHOUSE", "BENEFITTRANSPORT",
            "BENEFITOTHERS", "NONTAX", "TAXABLE", "PAYE", "NSSF"});
    } else {
        description = "PAYE annual declaration, list of employees.";
        // Eleven columns, in the same order as the Value list prepare() adds for each list row.
        rows_ = std::make_unique<MemorySource>(std::vector<std::string>{
            "LINE", "EMPNO", "PINNO", "NSSFNO", "SURNAME", "OTHERNAMES", "SEX", "STATUS", "STARTDATE", "ENDDATE", "BIRTHDATE"});
    }
    // build() reads taxReturn_ to pick the header texts and columns, so the flag must already be
    // set.
    build();
}

void TPayAd1E06::build() {
    Report& r = report_;
    r.font.size = 8;
    const double W = r.page.printableWidth(), h = kH;
    Band& ph = r.pageHeader();
    double y = 0;
    ph.addLabel("PAYE ANNUAL DECLARATION", 0, y, W, h + 1).alignCentre().bold().fontSize(12);
    y += h + 1;
    ph.addLabel("Republic of Rwanda", 0, y, 80, h).bold();
    // The lambdas are evaluated at render time, so the page number is current on each page and the
    // company texts show whatever prepare() last stored in co_.
    ph.addText([&r] { return "Page : " + std::to_string(r.pageNumber()); }, W - 40, y, 40, h).alignRight();
    y += h;
    ph.addLabel("Rwanda Revenue Authority", 0, y, 80, h).bold();
    y += 1.5 * h;
    ph.addText([this] { return "EMPLOYER'S NAME :  " + co_.name; }, 0, y, 140, h);
    // The T.I.N. appears only on the employee list, not on the tax return.
    if (!taxReturn_) ph.addText([this] { return "T.I.N.  " + co_.pinno; }, 145, y, 60, h);
    ph.addText([this] { return "YEAR : " + co_.year.heading(); }, W - 60, y, 60, h).alignRight().named("year");
    y += 1.5 * h;
    ph.addHLine(0, y - 0.5, W);
    // Each column has two heading lines. The number flag chooses a right-aligned amount field with
    // its own running sum instead of a plain text field.
    struct Col { const char* head1; const char* head2; const char* field; double w; bool number; };
    std::vector<Col> cols;
    if (taxReturn_) {
        // An empty first heading continues the heading of the column to its left, e.g. "Cash
        // Allowances" stands over House, Transport and Others. The widths add to 251 mm, plus a 1
        // mm gap after each column, so x ends at 264.
        cols = {{"L #", "", "LINE", 10, false},
                {"Employee TIN", "or NO", "PINNO", 27, false},
                {"Basic Salary", "", "BASIC", 22, true},
                {"Cash Allowances", "House", "HOUSE", 20, true},
                {"", "Transport", "TRANSPORT", 17, true},
                {"", "Others", "OTHERS", 17, true},
                {"Benefit in Kind", "House", "BENEFITHOUSE", 20, true},
                {"", "Transport", "BENEFITTRANSPORT", 17, true},
                {"", "Others", "BENEFITOTHERS", 17, true},
                {"Non Tax", "Deduction", "NONTAX", 17, true},
                {"Taxable", "Income", "TAXABLE", 23, true},
                {"PAYE Due", "", "PAYE", 22, true},
                {"NSSF", "Cotribution", "NSSF", 22, true}};
    } else {
        // The widths add to 237 mm, plus ten 1 mm gaps, so x ends at 247.
        cols = {{"L #", "", "LINE", 10, false},
                {"Employee TIN", "or NO", "PINNO", 30, false},
                {"Employee", "NSSF No.", "NSSFNO", 25, false},
                {"Last Name", "", "SURNAME", 45, false},
                {"First Name", "", "OTHERNAMES", 45, false},
                {"M", "F", "SEX", 8, false},
                {"P", "C", "STATUS", 8, false},
                {"Start Date", "DD/MM/YY", "STARTDATE", 22, false},
                {"End Date", "DD/MM/YY", "ENDDATE", 22, false},
                {"Birth Date", "DD/MM/YY", "BIRTHDATE", 22, false}};
    }
    Band& d = r.detail();
    d.height = h;
    double x = 0;
    // Each numeric column's sum is kept with its x and width, so the summary can print each total
    // directly under its column.
    std::vector<std::pair<Sum*, std::pair<double, double>>> sums;
    for (const Col& c : cols) {
        ph.addLabel(c.head1, x, y, c.w, h).bold().fontSize(7);
        ph.addLabel(c.head2, x, y + h, c.w, h).bold().fontSize(7);
        if (c.number) {
            d.addField(c.field, x, 0, c.w, h, kAmount).alignRight().named(c.field);
            sums.push_back({&r.addSum(c.field), {x, c.w}});
        } else {
            d.addField(c.field, x, 0, c.w, h).named(c.field);
        }
        x += c.w + 1;
    }
    // Moves y past the two heading rows; the closing rule sits there and the band ends 1 mm below
    // it.
    y += 2 * h;
    ph.addHLine(0, y, W);
    ph.height = y + 1;

    Band& s = r.summary();
    s.height = h + 2;
    s.addHLine(0, 0.5, W);
    s.addLabel("TOTAL: ", 12, 1, 25, h).bold();
    for (auto& [sum, at] : sums) {
        // Copies the pointer into the lambda, so the closure does not refer to the loop's
        // structured binding.
        Sum* sp = sum;
        s.addNumber([sp] { return sp->total(); }, at.first, 1, at.second, h, kAmount).alignRight().bold();
    }
    // Only the list variant prints a count of rows, which is one per employee card.
    if (!taxReturn_) s.addNumber([this] { return static_cast<double>(rows_->rowCount()); }, 40, 1, 20, h, "0").bold().named("count");

    Band& pf = r.pageFooter();
    pf.height = h;
    pf.addLabel("RRA-PAY-AD1-E06", 0, 0, 60, h).bold();
}

// Each call refills the rows from scratch. Line numbers run 1..n in the order of the cards.
void TPayAd1E06::prepare(const std::vector<CardEmployee>& cards, const CompanyParticulars& company) {
    co_ = company;
    rows_->clear();
    int line = 0;
    for (const CardEmployee& c : cards) {
        ++line;
        if (taxReturn_) {
            // The tax return sums every CardMonth in the card, with no month filter.
            double basic = 0, house = 0, benefit = 0, taxable = 0, paye = 0, nssf = 0;
            for (const CardMonth& m : c.months)
                basic += m.basic, house += m.hallowance, benefit += m.benefit * 20, taxable += m.rplush, paye += m.taxded,
                    nssf += m.nssf;
            // TRANSPORT, OTHERS, BENEFITTRANSPORT, BENEFITOTHERS and NONTAX are always written as
            // 0.0.
            rows_->addRow({Value(line), Value(c.empno), Value(c.pinno), Value(basic), Value(house), Value(0.0), Value(0.0),
                           Value(benefit), Value(0.0), Value(0.0), Value(0.0), Value(taxable), Value(paye), Value(nssf)});
        } else {
            // NSSFNO is always left empty. A sex code of 0 gives "M" and any other value gives
            // "F"; a permcode of 1 gives "P" and any other value gives "C".
            rows_->addRow({Value(line), Value(c.empno), Value(c.pinno), Value(std::string()), Value(c.surname),
                           Value(c.othernames), Value(std::string(c.sex == 0 ? "M" : "F")),
                           Value(std::string(c.permcode == 1 ? "P" : "C")), Value(shortDate(c.engaged)),
                           Value(shortDate(c.left)), Value(shortDate(c.born))});
        }
    }
    report_.name = std::string(taxReturn_ ? "RRA Tax Return " : "RRA-PAY-AD1-E06 ") + co_.year.heading();
    // The data source is attached only after the rows are filled.
    report_.setDataSource(rows_.get());
}

// ------------------------------------------------------------------ CSR

double EmployerCsr(double employeeNssf) { return static_cast<double>(Round(static_cast<long double>(employeeNssf) / 3 * 5)); }

TQtlyCSRrpt::TQtlyCSRrpt() {
    report_.page.paper = Paper::A4, report_.page.orientation = Orientation::Landscape;
    report_.textDensity = {17, 8};  // every amount column apart in the plain-text export
    report_.page.leftMargin = 10, report_.page.rightMargin = 10, report_.page.topMargin = 10, report_.page.bottomMargin = 10;
    // EMPNO is column 0 and is the group key. TMONTH is filled but not placed on the page.
    rows_ = std::make_unique<MemorySource>(std::vector<std::string>{"EMPNO", "NAME", "TMONTH", "MONTH", "BASIC", "OTHER",
                                                                   "PAY", "NSSF", "COYNSSF", "TOTNSSF"});
    build();
}

void TQtlyCSRrpt::build() {
    Report& r = report_;
    r.font.size = 12;
    const double W = r.page.printableWidth(), h = 6;
    Band& ph = r.pageHeader();
    ph.addText([this] { return co_.name; }, 0, 0, W, 9).bold().fontSize(20);
    // The year is the one co_.year gives for the quarter's last month, e.g. quarter 2 asks for
    // month 6.
    ph.addText([this] { return "CSR QUATERLY DECLARATION ENDING " + QuarterEnd(quarter_) + " YEAR " +
                               std::to_string(co_.year.yearOfMonth(3 * quarter_)); },
               0, 9, W - 40, h).bold().named("quarter");
    ph.addText([&r] { return "Page : " + std::to_string(r.pageNumber()); }, W - 40, 9, 40, h).alignRight();
    struct Col { const char* head; const char* field; double w; };
    // Within the printable width of the landscape page (277 mm with the gaps).
    static const Col cols[] = {{"Name", "NAME", 60}, {"Month", "MONTH", 24}, {"Basic Pay", "BASIC", 30},
                               {"Other Payments", "OTHER", 32}, {"Total Emoluments", "PAY", 34}, {"Employee 3 %", "NSSF", 30},
                               {"Employer 5 %", "COYNSSF", 30}, {"Total", "TOTNSSF", 30}};
    // Headings start 16 mm down: the 9 mm company line, the 6 mm quarter line and a 1 mm gap.
    const double y = 9 + h + 1;
    Band& d = r.detail();
    d.height = h;
    double x = 0;
    // These remember where PAY and TOTNSSF sit, so the group footer and summary totals line up
    // under those columns.
    double payX = 0, totX = 0;
    for (const Col& c : cols) {
        // Every column except the first (NAME) and MONTH is an amount. With the widths and 1 mm
        // gaps, PAY lands at x 150 and TOTNSSF at x 247.
        const bool number = x > 0 && std::string(c.field) != "MONTH";
        ph.addLabel(c.head, x, y, c.w, h).bold().fontSize(10);
        if (number) d.addField(c.field, x, 0, c.w, h, kCsr).alignRight().named(c.field);
        else d.addField(c.field, x, 0, c.w, h).named(c.field);
        if (std::string(c.field) == "PAY") payX = x;
        if (std::string(c.field) == "TOTNSSF") totX = x;
        x += c.w + 1;
    }
    ph.addHLine(0, y + h, W);
    ph.height = y + h + 1;

    // The group key is the employee number in column 0. prepare() writes each card's rows
    // consecutively, so one employee's months stay together.
    Group& g = r.addGroup("employee", [this] { return rows_->text(0); });
    Group* gp = &g;
    Sum* pay = &r.addSum("PAY");
    Sum* tot = &r.addSum("TOTNSSF");
    Band& gf = g.footer();
    gf.height = h + 1.5;
    // The two rules match the PAY (34 mm) and TOTNSSF (30 mm) column widths.
    gf.addHLine(payX, 0.3, 34);
    gf.addHLine(totX, 0.3, 30);
    // group() gives the current employee's subtotal; total() in the summary gives the whole
    // report's figure.
    gf.addNumber([pay, gp] { return pay->group(*gp); }, payX, 0.5, 34, h, kCsr).alignRight().bold().named("employeePay");
    gf.addNumber([tot, gp] { return tot->group(*gp); }, totX, 0.5, 30, h, kCsr).alignRight().bold().named("employeeTotal");

    Band& s = r.summary();
    s.height = h + 2;
    s.addHLine(0, 0.5, W);
    s.addLabel("Total", 0, 1, 60, h).bold();
    s.addNumber([pay] { return pay->total(); }, payX, 1, 34, h, kCsr).alignRight().bold().named("totalPay");
    s.addNumber([tot] { return tot->total(); }, totX, 1, 30, h, kCsr).alignRight().bold().named("totalNssf");

    Band& pf = r.pageFooter();
    pf.height = h;
    // An empty printedOn falls back to today's date and the current time of day.
    pf.addText([this] { return "Printed on : " + (printedOn.empty() ? Today().dmy() + " " + TimeOfDayText() : printedOn); },
               0, 0, W, h).fontSize(8);
}

void TQtlyCSRrpt::prepare(const std::vector<CardEmployee>& cards, const CompanyParticulars& company, int quarter) {
    co_ = company;
    quarter_ = quarter;
    rows_->clear();
    // Only months of the given quarter are kept.
    const auto months = QuarterMonths(quarter);
    for (const CardEmployee& c : cards) {
        bool first = true;
        for (const CardMonth& m : c.months) {
            // Months with pay plus basic equal to zero, or outside the quarter, produce no row.
            if (m.pay + m.basic == 0 || std::find(months.begin(), months.end(), m.month) == months.end()) continue;
            // The employer share is derived from the employee's NSSF, e.g. 3000 gives 3000 / 3 × 5
            // = 5000 and TOTNSSF 8000. OTHER is pay minus basic.
            const double coy = EmployerCsr(m.nssf);
            char mm[3];
            // Zero-padded two-digit month, e.g. 4 gives "04"; mm has room for two digits and the
            // terminator.
            std::snprintf(mm, sizeof mm, "%02d", m.month);
            // The name on the employee's first row of the quarter, whichever month it is.
            rows_->addRow({Value(c.empno), Value(first ? c.empname : std::string()), Value(std::string(mm)),
                           Value(std::string(monthName(m.month))), Value(m.basic), Value(m.pay - m.basic), Value(m.pay),
                           Value(m.nssf), Value(coy), Value(m.nssf + coy)});
            // Only the first row written for a card carries the name; later months of that card
            // get an empty name.
            first = false;
        }
    }
    report_.name = "CSR Quaterly Return " + QuarterEnd(quarter);
    report_.setDataSource(rows_.get());
}

}  // namespace zuna::report

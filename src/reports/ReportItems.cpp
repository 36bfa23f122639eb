/*
 * Holds the table of reports offered by the dialog and the command line, the mapping from a
 * caption to its command name, and the ReportPreparer methods that build the payroll, payslip,
 * statutory and payment reports. Each Prepare method writes its SQL into sql_ and opens one of
 * three queries: the shared payroll query, the payslip query slips_ or its own query own_. It
 * applies a filter taken from the user's job group, hands the open query and company details to
 * the matching form, and records that form's report, description and print density as current.
 * PrepareCommand turns a command name and options into one of these calls, and textOptions and
 * ExportCurrent then write out the recorded report.
 */
#include "reports/ReportItems.h"

#include <cctype>
#include <sstream>

#include "engine/Database.h"
#include "reports/engine/Layout.h"

namespace zuna::report {

// The table's order is the listing order. In each entry's variants string, the position of a word
// is the variant index passed to the Prepare methods, which cast it to their enums, so the words
// must follow the enum order. For example, "cheque" in "all|cash|cheque|bank" is index 2, which
// selects the "Cheque Pay Report" row in PrepareNetpay.
const std::vector<ReportItem>& ReportItemTable() {
    // Shorthand for reports that take both a sort and a grouping.
    constexpr unsigned SG = OptSort | OptGroup;
    static const std::vector<ReportItem> items = {
        {Tab::Summary, "Net Pay Report", true, SG, "all|cash|cheque|bank"},
        {Tab::Summary, "Payslips", true, OptRange, "all|pay-type|category"},
        {Tab::Summary, "Payroll Analysis", true},
        {Tab::Summary, "Payroll Summary", true, SG},
        {Tab::Summary, "Coinage Analysis", true, SG},
        {Tab::Summary, "Statutory Deductions", true, OptSort},
        {Tab::Summary, "NSSF Summary", true, OptSort},
        {Tab::Summary, "NHIF Summary", true},
        {Tab::Summary, "PAYE Summary", true, OptSort},
        {Tab::Summary, "LASC Summary", true, OptSort},
        {Tab::Management, "Pension Analysis", true, OptSort},
        {Tab::Management, "Basic Salary Analysis", true, SG},
        {Tab::Management, "Payroll Variance Report", true},
        {Tab::Management, "Bank Transfer Letter", true, OptSort | OptSignatories, "our-bank|employee-bank|bank-cheques"},
        {Tab::Management, "Basic Salary Input Form", true, SG},
        {Tab::Management, "Employee Benefits List", true},
        {Tab::Management, "Batches Report", true, OptRange},
        {Tab::Management, "Payroll Forms", true},
        {Tab::Management, "EFI Transfers", true, 0, "salary|advance"},
        {Tab::Management, "Pay Variance (Emp)", true},
        {Tab::Management, "Annual Pay Analysis", true, OptRange},
        {Tab::Management, "Department Pay Analysis", true},
        {Tab::YearEnd, "P9 Form", true, OptRange},
        {Tab::YearEnd, "P10 Report", true},
        {Tab::YearEnd, "P10A Report", true},
        {Tab::YearEnd, "P9 Benefits Form", true},
        {Tab::YearEnd, "NSSF Annual Report", true, OptSort},
        {Tab::YearEnd, "NHIF Annual Report", true, OptSort},
        {Tab::YearEnd, "Pension Annual Report", true, OptSort},
        {Tab::YearEnd, "PAYE Annual Report", true, OptSort},
        {Tab::YearEnd, "P10D Quaterly Returns", true, OptQuarter},
        {Tab::YearEnd, "RRA-PAY-AD1-E06", true, OptRange, "list|tax-return"},
        {Tab::Permanent, "Employee Summary List", true, SG | OptStatus},
        {Tab::Permanent, "Employee Detail List", true, SG},
        {Tab::Permanent, "Payroll Parameters", true},
        {Tab::Permanent, "Tax Adjustment Report", true},
        {Tab::Permanent, "Code Lists", true, OptCodeList},
        {Tab::Permanent, "Input Form", true, SG},
        {Tab::Permanent, "Unused Relief", true},
        {Tab::Permanent, "Overdrawn Salaries", true},
        {Tab::Permanent, "Off Days Report", true},
        {Tab::Permanent, "Previous Payslips", true, OptRange | OptPeriod, "all|pay-type|category"},
        // The Earnings and Deductions tabs list the pay codes themselves; the command line names
        // the code with --code.
        {Tab::Earnings, "Paycode", true, SG | OptCode | OptLoanMode},
        {Tab::MainWindow, "Test Pay", true},
        {Tab::MainWindow, "Local Service Tax", true},
        {Tab::MainWindow, "HELB Repayment Schedule", true},
        {Tab::MainWindow, "CSR Quaterly Return", true, OptQuarter},
        {Tab::MainWindow, "New Pay Analysis - With Overtime Arrears", true},
    };
    // The static table is built once, on first call, and reused afterwards.
    return items;
}

// Indexed by the enum's value, so these names must follow the declaration order of Tab.
const char* TabCaption(Tab t) {
    static const char* names[] = {"Summary", "Earnings", "Deductions", "Management", "Year End", "Permanent", "Main window"};
    return names[static_cast<int>(t)];
}

// Lowercases the letters and digits and turns each run of other characters between them into a
// single hyphen; leading and trailing runs add nothing. For example, "P10D Quaterly Returns" gives
// "p10d-quaterly-returns" and "Pay Variance (Emp)" gives "pay-variance-emp". One long caption is
// given a fixed short name instead.
std::string CommandName(const std::string& caption) {
    if (caption == "New Pay Analysis - With Overtime Arrears") return "newpay-rise";
    std::string out;
    bool gap = false;
    for (unsigned char c : caption) {
        // The character is passed as unsigned char, as std::isalnum and std::tolower require for
        // non-ASCII bytes.
        if (std::isalnum(c)) {
            if (gap && !out.empty()) out += '-';
            gap = false;
            out += static_cast<char>(std::tolower(c));
        } else {
            gap = true;
        }
    }
    return out;
}

// A linear search that compares the derived name of each caption and returns the first match, or
// null when none matches.
const ReportItem* FindReportItem(const std::string& command) {
    for (const ReportItem& i : ReportItemTable())
        if (CommandName(i.caption) == command) return &i;
    return nullptr;
}

// Keeps active employees. When the user has a job group other than "000", it also restricts them
// to that group; for example, group " 12 " gives "Estatus = 'A' and Empjobt = '12'".
std::string StatusFilter(const VarGlobal& g) {
    if (g.UserJobGroup != "000" && !Trim(g.UserJobGroup).empty())
        return "Estatus = 'A' and Empjobt = '" + Trim(g.UserJobGroup) + "'";
    return "Estatus = 'A'";
}

// Payslip and net pay reports need user category "A" and a level of at least 6.
bool HasPayslipRights(const VarGlobal& g) { return g.UserCategory == "A" && g.UserLevel >= 6; }

// The month before the given one. Month 1, or any lower value, wraps to month 12 of the previous
// year: (1, Y) gives (12, Y-1), and (5, Y) gives (4, Y).
std::pair<int, int> PriorPayPeriod(int month, int year) {
    return month <= 1 ? std::pair{12, year - 1} : std::pair{month - 1, year};
}

// slips_ is given the database key as the password for each table that the payslip queries read.
ReportPreparer::ReportPreparer(TdmPayroll& dm) : yearEnd(dm), dm_(dm), slips_(dm.db()), own_(dm.db()) {
    for (const char* t : {"payrf00", "payrf01", "payrf02", "payrf02m", "payrf03", "payrf04", "payrf05", "paydept",
                          "paysect", "PayBranch", "paytemp0", "paytemp1"})
        slips_.registerPassword(t, dm.db().key());
}
ReportPreparer::~ReportPreparer() = default;

namespace {
// The report month is taken from the payroll end date EDATE.
std::string monthTitle(TdmPayroll& dm) { return MonthYearText(dm.paysys.asDate("EDATE")); }
}  // namespace

// Chooses the payment filter and title by variant; in the table, payment 1 is cash, 2 is cheque
// and 3 is bank transfer. Unlike made(), it also sets caption_.
void ReportPreparer::PrepareNetpay(NetpayVariant v, const Selection& sel) {
    const VarGlobal& g = fmVarGlobal();
    if (!HasPayslipRights(g)) throw RightsRefused();
    struct V { const char* caption; const char* where; const char* title; };
    static const V variants[] = {
        {"Net Pay Report - All", "", "NET PAY REPORT - "},
        {"Cash Pay Report", "WHERE a.payment = 1", "CASH PAY REPORT - "},
        {"Cheque Pay Report", "WHERE a.payment = 2", "CHEQUE PAY REPORT - "},
        {"Bank Transfer Report", "WHERE a.payment = 3", "BANK TRANSFER REPORT - "},
    };
    const V& var = variants[static_cast<int>(v)];
    // The "empcat, " prefix puts employee category ahead of the selected sort columns.
    sql_ = std::string(
               "SELECT empcat, a.empno, empjobt, empbrch, empsect, empname,othernames, surname, empdept, engdate, IDno, "
               "payment, nett, nssf, nhif, paye, lasc, pinno, nssfno, nhifno, lascno, Estatus, code, department, "
               "PayNoTax,VNSSF,ODCR,Totearn\nFROM payrf01 a LEFT JOIN paydept b ON a.empdept = b.code\n") +
           (*var.where ? std::string(var.where) + "\n" : std::string()) + OrderLine(sel.sort, "empcat, ");
    // filter_ must be set before openPayrollQuery, which applies it.
    filter_ = StatusFilter(g);
    Query& q = openPayrollQuery();
    NetpaySettings s;
    s.company = Trim(dm_.paysys.asString("COMP_NAME"));
    s.heading = var.title + monthTitle(dm_);
    // With test pay enabled, the amounts are read from Nett2 instead of Nett.
    s.amountField = g.TestPayEnabled ? "Nett2" : "Nett";
    s.sortByDepartment = sel.sort.detailed;
    s.branch = sel.sort.branch, s.department = sel.sort.department, s.section = sel.sort.section;
    netpay.prepare(q, s);
    caption_ = var.caption;
    current_ = &netpay.report();
    description_ = netpay.description;
    condensed_ = false;
}

// The shared payroll query with the prepared text and the user's status filter.
Query& ReportPreparer::openPayrollQuery() {
    // This is the shared QryPayroll. It is closed first so that the new SQL and filter take effect
    // on reopening.
    Query& q = dm_.QryPayroll;
    q.close();
    q.setSql(sql_);
    q.setFilter(filter_);
    q.setFiltered(true);
    q.open();
    return q;
}

// Lists employees with a positive PayNoTax and prints that amount. The order follows the global
// SortByDepartment setting rather than a Selection, and caption_ is left unchanged.
void ReportPreparer::PrepareTestPay() {
    const VarGlobal& g = fmVarGlobal();
    sql_ = std::string(
               "SELECT a.empno, empjobt, empbrch, empsect, empname,othernames, surname, empdept, engdate, IDno, "
               "payment, nett, nssf, nhif, paye, lasc, pinno, nssfno, nhifno, lascno, Estatus, code, department, "
               "PayNoTax,VNSSF,ODCR,Totearn FROM payrf01 a LEFT JOIN paydept b ON a.empdept = b.code\nWHERE a.PayNoTax > 0\n") +
           (g.SortByDepartment ? "Order by a.empdept, a.empno" : "Order by a.empno");
    filter_ = StatusFilter(g);
    Query& q = openPayrollQuery();
    NetpaySettings s;
    s.company = Trim(dm_.paysys.asString("COMP_NAME"));
    s.heading = "TEST PAY REPORT - " + monthTitle(dm_);
    s.amountField = "PayNoTax";
    s.sortByDepartment = g.SortByDepartment;
    netpay.prepare(q, s);
    current_ = &netpay.report();
    description_ = netpay.description;
    condensed_ = false;
}

namespace {
// Payslip orders of both layouts. The pay-code column that ended them is not needed: the
// codes of each employee are printed in code order by the form itself.
const char* payslipOrder(PayslipVariant v, bool three) {
    // The array is indexed by PayslipVariant. Every three-column order starts with EmpCat, and
    // variant 1 also groups by Payment.
    if (three) {
        static const char* o[] = {"Order by EmpCat, Empbrch, Empdept,a.Empno",
                                  "Order by EmpCat, Payment, Empbrch, Empdept,a.Empno",
                                  "Order by EmpCat, Empbrch, Empdept,a.Empno"};
        return o[static_cast<int>(v)];
    }
    static const char* o[] = {"Order by Empbrch, Empdept,a.Empno", "Order by Payment,Empbrch,  b.Empdept,a.Empno",
                              "Order by EmpCat, Empbrch, Empdept,a.Empno"};
    return o[static_cast<int>(v)];
}
}  // namespace

// Loads the pay-code names and the bank lookup, builds and opens slips_ with the range bounds, any
// extra parameters and the status filter, then prepares the given form and records it as current
// in condensed print.
void ReportPreparer::preparePayslipQuery(PayslipForm& form, const std::string& from, const std::string& where,
                                         const std::string& title, bool byPayType, const Selection& sel,
                                         const std::vector<std::pair<std::string, std::string>>& params,
                                         const std::string& extraColumns) {
    // The codes and the bank names the payslips print.
    std::vector<PayCode> codes;
    {
        Query c(dm_.db(), "Select fno, fname from payrf03 order by fno");
        c.registerPassword("payrf03", dm_.db().key());
        c.open();
        // Every code in fno order, with its trimmed name.
        for (c.first(); !c.eof(); c.next()) codes.push_back({static_cast<int>(c.asInteger(0)), Trim(c.asString(1))});
    }
    std::vector<std::pair<std::string, BankLookup>> banks;
    {
        // Only bank references whose bank code matches a row in payrf02m enter the lookup.
        Query b(dm_.db(), "Select c.bankref, d.description, c.branch from payrf02 c, payrf02m d where c.bank = d.code");
        b.registerPassword("payrf02", dm_.db().key());
        b.registerPassword("payrf02m", dm_.db().key());
        b.open();
        for (b.first(); !b.eof(); b.next()) banks.push_back({Trim(b.asString(0)), {Trim(b.asString(1)), Trim(b.asString(2))}});
    }
    sql_ = "Select " + payslipColumns() + extraColumns + "\n" + from + "\n" + where;
    filter_ = StatusFilter(fmVarGlobal());
    slips_.close();
    slips_.setSql(sql_);
    // Missing bounds default to "0000" and "ZZZZ", so the range clause always has both parameters
    // bound.
    slips_.setParam("mfrom", Value(sel.from.empty() ? std::string("0000") : sel.from));
    slips_.setParam("mto", Value(sel.to.empty() ? std::string("ZZZZ") : sel.to));
    // Extra named parameters, such as mmonth and myear for previous payslips.
    for (const auto& [n, v] : params) slips_.setParam(n, Value(v));
    slips_.setFilter(filter_);
    slips_.setFiltered(true);
    slips_.open();
    PayslipSettings s;
    s.company = Trim(dm_.paysys.asString("COMP_NAME"));
    s.title = title;
    s.country = fmVarGlobal().CountryCode;
    s.cnssf = Trim(dm_.paysys.asString("CNSSF"));
    s.clasc = Trim(dm_.paysys.asString("CLASC"));
    s.bankDetails = dm_.paysys.asBoolean("BankDetails");
    s.message = fmVarGlobal().MonthMessage;
    s.byPayType = byPayType;
    form.prepare(slips_, std::move(codes), std::move(s), std::move(banks));
    current_ = &form.report();
    description_ = form.description;
    condensed_ = true;
    // Tells textOptions whether the three-column form was used, by checking the form's identity.
    threeCols_ = &form == &payslips3;
}

void ReportPreparer::PreparePayslips(PayslipVariant v, const Selection& sel) {
    if (!HasPayslipRights(fmVarGlobal())) throw RightsRefused();
    // A PAYTYPE of 1 uses the plain payslip form; any other value uses the three-column form.
    const bool three = dm_.paysys.asInteger("PAYTYPE") != 1;
    // The order is recorded so that PreparePreviousPayslips can reuse it.
    payslipOrder_ = v;
    preparePayslipQuery(three ? static_cast<PayslipForm&>(payslips3) : payslips, "from payrf00 a,payrf01 b",
                        std::string("where a.empno = b.empno\nAnd a.Empno >= :mfrom and a.Empno <= :mto\n") +
                            payslipOrder(v, three),
                        "PAYSLIP - " + monthTitle(dm_), three && v == PayslipVariant::PayType, sel, {});
}

// Reads the history tables paytemp0 and paytemp1 for one month and year, always into the
// three-column form, using the last order recorded by PreparePayslips.
void ReportPreparer::PreparePreviousPayslips(int month, int year, const Selection& sel) {
    if (!HasPayslipRights(fmVarGlobal())) throw RightsRefused();
    // An out-of-range month is replaced by 1; for example, 13 becomes 1.
    if (month < 1 || month > 12) month = 1;
    char mm[3];
    std::snprintf(mm, sizeof mm, "%02d", month);
    preparePayslipQuery(payslips3, "from paytemp0 a,paytemp1 b",
                        "where a.empno = b.empno\nAnd a.Empno >= :mfrom and a.Empno <= :mto\n"
                        "And a.paymonth = :mmonth And a.Payyear = :myear\n"
                        "And b.paymonth = :mmonth And b.Payyear = :myear\n" +
                            std::string(payslipOrder(payslipOrder_, true)),
                        "PAYSLIP - " + MonthYearText(Date(year, month, 1)), payslipOrder_ == PayslipVariant::PayType,
                        sel, {{"mmonth", mm}, {"myear", std::to_string(year)}});
}

// ------------------------------------------------------------------ statutory and payment reports

CompanyInfo ReportPreparer::company() const {
    Table& p = dm_.paysys;
    // Positions the shared paysys table on its first record, which supplies every company field
    // below.
    p.first();
    CompanyInfo c;
    c.name = Trim(p.asString("COMP_NAME"));
    c.address1 = Trim(p.asString("ADDRESS1")), c.address2 = Trim(p.asString("ADDRESS2"));
    c.telephone = Trim(p.asString("TELEPHONE")), c.pinno = Trim(p.asString("PINNO"));
    c.compNssf = Trim(p.asString("COMP_NSSF")), c.compNhif = Trim(p.asString("COMP_NHIF"));
    c.compLasc = Trim(p.asString("COMP_LASC")), c.compPaye = Trim(p.asString("COMP_PAYE"));
    c.cnssf = Trim(p.asString("CNSSF")), c.clasc = Trim(p.asString("CLASC"));
    // Empty scheme names fall back to "NSSF" and "LASC".
    if (c.cnssf.empty()) c.cnssf = "NSSF";
    if (c.clasc.empty()) c.clasc = "LASC";
    c.country = fmVarGlobal().CountryCode;
    // When the global country code is empty, the first letter of COUNTRY is used instead.
    if (c.country.empty()) c.country = Trim(p.asString("COUNTRY")).substr(0, 1);
    c.sdate = p.asDate("SDATE"), c.edate = p.asDate("EDATE");
    c.month = MonthYearText(c.edate);
    return c;
}

namespace {
// The statutory query: every employee, whatever department code (an unknown code prints under
// an empty heading).
std::string statutorySql(const std::string& where, const SortChoice& sort) {
    // The where text and the order are added to the common column list; a detailed sort groups
    // rows by department.
    return "SELECT a.empno, empjobt, empbrch, empsect, empname, othernames, surname, empdept, engdate, IDno, payment, nett, "
           "nssf, nhif, paye, lasc, pinno, nssfno, nhifno, lascno, Estatus, code, department, PayNoTax,VNSSF,ODCR,Totearn "
           "FROM payrf01 a LEFT JOIN paydept b ON a.empdept = b.code\n" +
           where + "\n" + (sort.detailed ? "Order by a.empdept, a.empno" : "Order by a.empno");
}
std::string jobGroupFilter(const VarGlobal& g) { return JobGroupFilter(g); }
}  // namespace

// Returns an empty filter when the user has no job group or has "000", which means no restriction.
std::string JobGroupFilter(const VarGlobal& g) {
    if (g.UserJobGroup != "000" && !Trim(g.UserJobGroup).empty()) return "Empjobt = '" + Trim(g.UserJobGroup) + "'";
    return {};
}

// Records the filter in filter_ and opens q, turning filtering off when the filter is empty. The
// SQL and any parameters must already be set.
Query& ReportPreparer::openQuery(Query& q, const std::string& filter) {
    filter_ = filter;
    q.setFilter(filter);
    q.setFiltered(!filter.empty());
    q.open();
    return q;
}

// Closes own_ and loads sql_ without opening it, so that parameters can be bound before openQuery.
Query& ReportPreparer::ownQuery() {
    own_.close();
    own_.setSql(sql_);
    return own_;
}

// Records the report, description and density flag that textOptions and ExportCurrent read.
void ReportPreparer::made(Report& r, const std::string& description, bool condensed) {
    current_ = &r;
    description_ = description;
    condensed_ = condensed;
}

void ReportPreparer::PrepareStatutory(const Selection& sel) {
    // An employee is listed when the sum of PAYE, NSSF, NHIF and LASC is positive, with nulls
    // counted as zero.
    sql_ = statutorySql("WHERE coalesce(paye,0)+coalesce(nssf,0)+coalesce(nhif,0)+coalesce(lasc,0) > 0", sel.sort);
    filter_ = StatusFilter(fmVarGlobal());
    statutory.prepare(openPayrollQuery(), company(), sel.sort.detailed);
    made(statutory.report(), statutory.description);
}

void ReportPreparer::PrepareTaxSummary(TaxSummary t, const Selection& sel) {
    const VarGlobal& g = fmVarGlobal();
    // A PAYE summary is refused to users who are restricted to a job group.
    if (t == TaxSummary::Paye && g.UserJobGroup != "000" && !Trim(g.UserJobGroup).empty()) throw RightsRefused();
    const CompanyInfo c = company();
    const bool kenya = c.country == "K";
    // Outside Kenya, PAYE is printed from the month's Payrf04 tax history, using the month of
    // SDATE, together with the tax bands.
    if (t == TaxSummary::Paye && !kenya) {
        // The monthly return of PAYE from the month's tax history.
        sql_ = "Select a.empno, Tmonth, a.pay,a.round,a.benefit,a.housing,a.Pen_tax,\n"
               "a.Interest,a.Rplush,a.Taxch,a.Mpr,a.Unused,a.Cfwd,a.Taxded,a.Nssf,a.Nhif,\n"
               "a.Lasc, Basic, HAllowance, b.Pinno, b.Empname,b.Estatus, b.Empjobt\n"
               "from Payrf04 a, Payrf01 b\nWhere Tmonth = :mmonth\nand a.empno = b.empno\nand b.Estatus = 'A'\n"
               "Order by a.Empno,Tmonth";
        char mm[3];
        std::snprintf(mm, sizeof mm, "%02d", c.sdate.month);
        ownQuery();
        own_.setParam("mmonth", Value(std::string(mm)));
        openQuery(own_, jobGroupFilter(g));
        std::vector<TaxBand> bands;
        Table& m = dm_.payMain;
        m.first();
        const int n = static_cast<int>(m.asInteger("NO_BRACK"));
        // At most five bands are read. For example, NO_BRACK 3 reads BRACKET_1, BRACKET_11 and
        // NRATE_1 up to BRACKET_3, BRACKET_31 and NRATE_3.
        for (int k = 1; k <= std::min(n, 5); ++k) {
            const std::string i = std::to_string(k);
            bands.push_back({m.asFloat("BRACKET_" + i), m.asFloat("BRACKET_" + i + "1"), m.asFloat("NRATE_" + i)});
        }
        paye.prepare(own_, c, std::move(bands));
        made(paye.report(), paye.description, true);
        return;
    }
    // Both this array and the modes array below are indexed by TaxSummary, so they must follow its
    // order: Nssf, Paye, Lasc.
    static const char* where[] = {"WHERE a.nssf > 0", "WHERE a.paye > 0", "WHERE a.lasc > 0"};
    sql_ = statutorySql(where[static_cast<int>(t)], sel.sort);
    filter_ = StatusFilter(g);
    Query& q = openPayrollQuery();
    // Outside Kenya, NSSF uses its own form; every other case uses the shared taxes form.
    if (t == TaxSummary::Nssf && !kenya) {
        nssf.prepare(q, c);
        made(nssf.report(), nssf.description);
        return;
    }
    static const TaxMode modes[] = {TaxMode::Nssf, TaxMode::Paye, TaxMode::Lasc};
    taxes.prepare(q, modes[static_cast<int>(t)], c, sel.sort.detailed);
    made(taxes.report(), taxes.description);
}

// The Selection is ignored: employees with a positive NHIF amount are listed by employee number.
void ReportPreparer::PrepareNhif(const Selection&) {
    sql_ = "SELECT a.empno, empname, othernames, surname, IDno, BirthDate, engdate, empdept, empjobt, payment, nett, nssf, "
           "nhif, paye, lasc, pinno, nssfno, nhifno, lascno, Estatus, code, department "
           "FROM payrf01 a LEFT JOIN paydept b ON a.empdept = b.code\nWHERE a.nhif > 0\nOrder by a.empno";
    nhif.prepare(openQuery(ownQuery(), StatusFilter(fmVarGlobal())), company());
    made(nhif.report(), nhif.description);
}

void ReportPreparer::PrepareCoinage(const Selection& sel) {
    // OrderLine names a.empsect, but the section belongs to the employee master, which is aliased
    // c here. The loop rewrites each occurrence, where 9 is the length of "a.empsect".
    std::string order = OrderLine(sel.sort, "", "c.empbrch");
    for (size_t p; (p = order.find("a.empsect")) != std::string::npos;) order.replace(p, 9, "c.empsect");
    sql_ = "SELECT a.empno, c.empname, a.empdept, c.empbrch, c.empsect, a.nett, twentythao, tenthao, fivethao, thao, hund5, hund2, "
           "hund, fifty, twent, ten, five, one, sumuni, penny, nduru, b.code, b.department, f.description as Branch, "
           "e.section as Section, c.empjobt, c.Estatus\n"
           "from payrf05 a LEFT JOIN payrf01 c ON a.empno = c.empno LEFT JOIN paydept b ON a.empdept = b.code\n"
           "LEFT JOIN paybranch f ON c.empbrch = f.code LEFT JOIN paysect e ON c.empsect = e.code\n" + order;
    coinage.prepare(openQuery(ownQuery(), StatusFilter(fmVarGlobal())), company(), sel.sort);
    made(coinage.report(), coinage.description, true);
}

void ReportPreparer::PrepareBankLetter(BankLetter v, const Signatories& s, const Selection& sel) {
    const CompanyInfo c = company();
    // Bank cheques select payment 2; the other two letters select payment 3.
    const char* payment = v == BankLetter::BankCheques ? "2" : "3";
    sql_ = std::string("Select a.empno, empname, Nett, Estatus, empjobt, BankAc, c.Bank, d.Code as BankCode, Payment, BankAbbr, "
                       "Branch, a.Bankref, Adrs1, Adrs2, d.Description\n"
                       "from payrf01 a LEFT JOIN payrf02 c ON a.Bankref = c.Bankref LEFT JOIN payrf02m d ON c.Bank = d.Code\n"
                       "where payment = ") + payment + "\nAnd Estatus = 'A'\n" +
           (v == BankLetter::OurBank ? "Order by d.Description, d.Code, a.Bankref, a.empno"
                                     : "Order by d.Description, d.Code, a.Bankref, BankAc, a.empno");
    openQuery(ownQuery(), StatusFilter(fmVarGlobal()));
    // The letter to the company's own bank reads the company account, and the bank details for the
    // paysys BANK reference. When that reference matches no row, the bank fields stay empty.
    if (v == BankLetter::OurBank) {
        CompanyBank b;
        b.account = Trim(dm_.paysys.asString("ACCOUNT"));
        Query q(dm_.db(), "Select d.Description, c.Branch, c.Adrs1, c.Adrs2 from payrf02 c LEFT JOIN payrf02m d ON c.Bank = d.Code "
                          "where c.Bankref = :ref");
        q.setParam("ref", Value(Trim(dm_.paysys.asString("BANK"))));
        q.open();
        if (!q.eof()) b.name = Trim(q.asString(0)), b.branch = Trim(q.asString(1)), b.address1 = Trim(q.asString(2)), b.address2 = Trim(q.asString(3));
        bankTransfer.prepare(own_, c, b, s, sel.sort.detailed);
        made(bankTransfer.report(), bankTransfer.description);
    } else {
        bankTrans2.prepare(own_, c, s);
        made(bankTrans2.report(), bankTrans2.description);
    }
}

void ReportPreparer::PrepareAnnual(AnnualKind k, const Selection& sel) {
    // Indexed by AnnualKind, so the entries must follow its order: Nssf, Nhif, Paye. Only the
    // job-group filter applies, so employees of every status are included.
    static const AnnualSettings settings[] = {{"NSSF", "NSSF", "NSSFNO"}, {"NHIF", "NHIF", "NHIFNO"}, {"TAXDED", "PAYE", "PINNO"}};
    sql_ = "Select a.Empno, a.Tmonth,a.Taxded,a.NSSF,a.NHIF, empname, pinno,nssfno,nhifno, empjobt, b.Empdept, Department\n"
           "From Payrf04 a JOIN Payrf01 b ON a.Empno = b.Empno LEFT JOIN Paydept c ON b.Empdept = c.Code\n"
           "Order by b.empdept, a.Empno,Tmonth";
    annual.prepare(openQuery(ownQuery(), jobGroupFilter(fmVarGlobal())), company(), settings[static_cast<int>(k)], sel.sort.detailed);
    made(annual.report(), annual.description, true);
}

void ReportPreparer::PrepareLst() {
    // Lists active employees with a non-zero L10. The LBAL column is computed in the query as four
    // times L10.
    sql_ = "Select a.empno, a.empdept, empname, Estatus, empjobt, Surname, Othernames, trim(Surname)+','+trim(Othernames) as Names, "
           "Estate, Engdate, a.Round, L10, LBAL10, LN10, (L10*4) AS LBAL, department\n"
           "from payrf01 a JOIN payrf00 b ON a.empno = b.empno LEFT JOIN paydept c ON a.empdept = c.code\n"
           "where Estatus = 'A'\nAnd L10 <> 0\nOrder by a.empno";
    lst.prepare(openQuery(ownQuery(), jobGroupFilter(fmVarGlobal())), company());
    made(lst.report(), lst.description, true);
}

// HELBACC must be a loan code from 41 to 50, and its slot is acc minus 40. For example, 44 reads
// L4, LN4 and LBAL4. The non-zero test is added to the status filter.
void ReportPreparer::PrepareHelb() {
    const long acc = dm_.paysys.asInteger("HELBACC");
    if (acc == 0) throw ReportRefused("No HELB loan code is set in the company setup: the HELB Repayment Schedule cannot be printed");
    if (acc < 41 || acc > 50)
        throw ReportRefused("The HELB loan code " + std::to_string(acc) +
                            " is not a loan code (41 to 50): correct it in the company setup");
    const std::string n = std::to_string(acc - 40);
    sql_ = "Select a.empno, empname, IDno, Uregno, University, empjobt, Estatus, L" + n + ", LN" + n + ", LBAL" + n +
           ", department\nfrom payrf01 a JOIN payrf00 b ON a.empno = b.empno LEFT JOIN paydept c ON a.empdept = c.code\n"
           "Order by a.empno";
    openQuery(ownQuery(), StatusFilter(fmVarGlobal()) + " and (LN" + n + "<> 0 or LBAL" + n + "<> 0 or L" + n + "<>0)");
    helb.prepare(own_, company(), static_cast<int>(acc - 40));
    made(helb.report(), helb.description);
}

// ------------------------------------------------------------------ by command name

namespace {
// An empty variant gives 0; otherwise the result is the word's position in the item's variants.
// For example, "cheque" gives 2 for "all|cash|cheque|bank". Any unknown word throws, and for an
// item without variants every word is unknown.
int variantIndex(const ReportItem& item, const std::string& variant) {
    if (variant.empty()) return 0;
    std::stringstream ss(item.variants);
    int i = 0;
    for (std::string v; std::getline(ss, v, '|'); ++i)
        if (v == variant) return i;
    throw ReportError(CommandName(item.caption) + " --variant takes " + (*item.variants ? item.variants : "no value"));
}
}  // namespace

void PrepareCommand(ReportPreparer& p, const std::string& command, const ReportOptions& o) {
    const ReportItem* item = FindReportItem(command);
    // An item that is not available is reported the same way as an unknown one.
    if (!item || !item->available) throw ReportError("Unknown report " + command + " (zuna report --list names them)");
    const int v = variantIndex(*item, o.variant);
    const std::string c = item->caption;
    if (c == "Net Pay Report") p.PrepareNetpay(static_cast<NetpayVariant>(v), o.sel);
    else if (c == "Payslips") p.PreparePayslips(static_cast<PayslipVariant>(v), o.sel);
    else if (c == "Previous Payslips") {
        p.PreparePayslips(static_cast<PayslipVariant>(v), o.sel);  // records the payslip order, as the menu does
        int m = o.month, y = o.year;
        // A missing month or year is taken from the pay period before the month of EDATE.
        if (m == 0 || y == 0) {
            const Date e = p.company().edate;
            auto [pm, py] = PriorPayPeriod(e.month, e.year);
            if (m == 0) m = pm;
            if (y == 0) y = py;
        }
        p.PreparePreviousPayslips(m, y, o.sel);
    } else if (c == "Coinage Analysis") p.PrepareCoinage(o.sel);
    else if (c == "Statutory Deductions") p.PrepareStatutory(o.sel);
    else if (c == "NSSF Summary") p.PrepareTaxSummary(TaxSummary::Nssf, o.sel);
    else if (c == "NHIF Summary") p.PrepareNhif(o.sel);
    else if (c == "PAYE Summary") p.PrepareTaxSummary(TaxSummary::Paye, o.sel);
    else if (c == "LASC Summary") p.PrepareTaxSummary(TaxSummary::Lasc, o.sel);
    else if (c == "Bank Transfer Letter") p.PrepareBankLetter(static_cast<BankLetter>(v), o.sign, o.sel);
    else if (c == "NSSF Annual Report") p.PrepareAnnual(AnnualKind::Nssf, o.sel);
    else if (c == "NHIF Annual Report") p.PrepareAnnual(AnnualKind::Nhif, o.sel);
    else if (c == "PAYE Annual Report") p.PrepareAnnual(AnnualKind::Paye, o.sel);
    else if (c == "P9 Form" || c == "P10 Report" || c == "P10A Report" || c == "P9 Benefits Form" ||
             c == "P10D Quaterly Returns" || c == "RRA-PAY-AD1-E06" || c == "CSR Quaterly Return")
        p.PrepareYearEnd(c, v, o);
    else if (PrepareAnalysisItem(p, c, o.sel)) {
    } else if (c == "Test Pay") {
        if (!fmVarGlobal().TestPayEnabled) throw ReportRefused("Test pay is not enabled");
        p.PrepareTestPay();
    } else if (c == "Local Service Tax") p.PrepareLst();
    else if (c == "HELB Repayment Schedule") p.PrepareHelb();
    else if (PrepareListingItem(p, c, v, o)) return;
    else if (c == "New Pay Analysis - With Overtime Arrears") p.PrepareNewpayRise();
    else throw ReportError("Unknown report " + command);
}

// Uses the current report's own density unless the current report is one of the payslip forms. For
// those, or when there is no report, condensed print gives 17 characters per inch and 8 or 6 lines
// per inch for the three-column or plain layout.
TextOptions ReportPreparer::textOptions() const {
    TextOptions o;
    o.drawLines = false;  // rules fall on the rows of the texts beside them
    // report() on the payslip forms is called through a non-const pointer to this object.
    auto* self = const_cast<ReportPreparer*>(this);
    if (current_ && current_ != &self->payslips.report() && current_ != &self->payslips3.report()) {
        o.charsPerInch = current_->textDensity.charsPerInch;
        o.linesPerInch = current_->textDensity.linesPerInch;
    } else if (condensed_) {
        o.charsPerInch = 17;
        o.linesPerInch = threeCols_ ? 8 : 6;
    }
    return o;
}

ExportResult ExportCurrent(ReportPreparer& p, const std::string& path, Format f) {
    // Throws when no report has been prepared yet.
    if (!p.current()) throw ReportError(kNotAvailable);
    return exportReportFiles(*p.current(), path, f, p.textOptions());
}

}  // namespace zuna::report

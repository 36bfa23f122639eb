// Preparation of the payroll analyses, variances and summaries for the report dialog and
// `zuna report`. The analysis and variance reports read the tables the computation rebuilt;
// the others read the month's records, the tax history or the month snapshots.
#include <cstdio>
#include <set>

#include "engine/Database.h"
#include "reports/AnalysisForms.h"
#include "reports/ReportItems.h"

namespace zuna::report {

namespace {
// A job group of "000" after trimming counts as none and becomes empty, so no job-group filter
// applies.
std::string jobGroupOf(const VarGlobal& g) {
    const std::string j = Trim(g.UserJobGroup);
    return j == "000" ? std::string() : j;
}
std::string twoDigits(int m) {
    char b[3];
    std::snprintf(b, sizeof b, "%02d", m);
    return b;
}
}  // namespace

// Rows with a null FNO are skipped. rowid orders rows with equal FNO, and both are kept.
std::vector<CodeName> PayCodeNames(Database& db) {
    std::vector<CodeName> codes;
    db.flushPending();
    Stmt s = db.prepare("SELECT FNO, FNAME FROM payrf03 ORDER BY FNO, rowid");
    while (s.step())
        if (!s.columnIsNull(0)) codes.push_back({static_cast<int>(s.columnInt(0)), s.columnIsNull(1) ? std::string() : Trim(s.column(1).toString())});
    return codes;
}

std::vector<AnalysisBlock> AnalysisBlocks(Database& db, bool compare) {
    std::vector<AnalysisBlock> out;
    db.flushPending();
    // The boolean sorts rows whose branch and department are both 'XXX' (the grand total) after
    // all others. The others sort by branch, then department.
    Stmt s = db.prepare(std::string("SELECT a.*, d.DEPARTMENT, b.DESCRIPTION FROM ") + (compare ? "paytanal" : "payanal") +
                        " a LEFT JOIN paydept d ON d.CODE = a.EMPDEPT LEFT JOIN paybranch b ON b.CODE = a.EMPBRCH"
                        " ORDER BY (trim(a.EMPBRCH) = 'XXX' AND trim(a.EMPDEPT) = 'XXX'), a.EMPBRCH, a.EMPDEPT");
    const int n = s.columnCount();
    std::vector<std::string> names;
    // Names are uppercased so the comparisons below ignore case. The last two columns are the
    // joined DEPARTMENT and DESCRIPTION.
    for (int i = 0; i < n; ++i) {
        std::string c = s.columnName(i);
        for (char& ch : c) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        names.push_back(c);
    }
    // The set holds the analysis table's own column names without the two joined ones. It is used
    // to find name pairs.
    const std::set<std::string> all(names.begin(), names.end() - 2);
    auto text = [&s](int i) { return s.columnIsNull(i) ? std::string() : Trim(s.column(i).toString()); };
    while (s.step()) {
        AnalysisBlock b;
        for (int i = 0; i < n - 2; ++i) {
            const std::string& c = names[static_cast<size_t>(i)];
            // EMPCOMP is neither a figure nor a block key, so it is skipped.
            if (c == "EMPCOMP") continue;
            if (c == "EMPBRCH") { b.branch = text(i); continue; }
            if (c == "EMPDEPT") { b.dept = text(i); continue; }
            const double v = s.columnIsNull(i) ? 0.0 : s.columnDouble(i);
            // In the analysis table every other column is a figure under its own name. In the
            // comparison table a column X with a partner "NX" goes to last. "NX" with a partner X
            // goes to now under X. For example, E1 and NE1 fill last["E1"] and now["E1"]. Columns
            // without a partner are dropped.
            if (!compare) b.now[c] = v;
            else if (all.count("N" + c)) b.last[c] = v;  // last month's column; "N" + name is this month's
            else if (c.size() > 1 && c[0] == 'N' && all.count(c.substr(1))) b.now[c.substr(1)] = v;
        }
        // A code missing from the joined table gives an empty name.
        b.deptName = text(n - 2), b.branchName = text(n - 1);
        out.push_back(std::move(b));
    }
    return out;
}

namespace {
// The latest closed month held in a snapshot table before the current period: (month, year)
// as the table holds them; empty when there is none.
std::pair<std::string, std::string> lastClosedMonth(Database& db, const char* table, const Date& periodEnd) {
    // Compares PayYear joined to the zero-padded month, as text, with "YYYYMM" of the period end.
    // For example, year Y with month "2" gives "Y02", which is before "Y03" for a period ending in
    // month 3. The latest such row is returned.
    db.flushPending();
    Stmt s = db.prepare(std::string("SELECT PayMonth, PayYear FROM ") + table +
                        " WHERE PayYear || substr('0' || trim(PayMonth), -2) < ?1 ORDER BY PayYear DESC, substr('0' || trim(PayMonth), -2) DESC LIMIT 1");
    s.bind(1, Value(std::to_string(periodEnd.year) + twoDigits(periodEnd.month)));
    if (!s.step()) return {};
    return {Trim(s.column(0).toString()), Trim(s.column(1).toString())};
}
}  // namespace

// The caption must match exactly. Any other caption returns false and nothing is prepared.
bool PrepareAnalysisItem(ReportPreparer& p, const std::string& c, const Selection& sel) {
    if (c == "Payroll Analysis") p.PreparePayrollAnalysis();
    else if (c == "Payroll Summary") p.PreparePayrollSummary(sel);
    else if (c == "Pension Analysis") p.PreparePensionAnalysis(sel);
    else if (c == "Basic Salary Analysis") p.PrepareBasicPay(sel);
    else if (c == "Payroll Variance Report") p.PrepareVariance();
    else if (c == "Pay Variance (Emp)") p.PrepareVarianceEmp(sel);
    else if (c == "Annual Pay Analysis") p.PrepareAnnualPayAnalysis(sel);
    else if (c == "Department Pay Analysis") p.PrepareDeptPayAnalysis();
    else if (c == "Pension Annual Report") p.PreparePensionAnnual(sel);
    else return false;
    return true;
}

// One Query is reused across these reports. It is created on first use and closed before the new
// SQL is set. The database key is registered for each listed table, and sql_ records the
// statement.
Query& ReportPreparer::analysisQuery(const std::string& sql) {
    AnalysisForms& a = analyses;
    if (!a.query) a.query = std::make_unique<Query>(dm_.db());
    a.query->close();
    for (const char* t : {"payanal", "paytanal", "payrf04", "paytemp0", "paytemp1", "paysect", "paybranch"})
        a.query->registerPassword(t, dm_.db().key());
    sql_ = sql;
    a.query->setSql(sql);
    return *a.query;
}

void ReportPreparer::PreparePayrollAnalysis() {
    // Without payslip rights, RightsRefused is thrown before anything is read.
    if (!HasPayslipRights(fmVarGlobal())) throw RightsRefused();
    // sql_ names the source table and the filter is cleared, since this report reads the rebuilt
    // table directly.
    sql_ = "payanal";
    filter_.clear();
    analyses.analysis.prepare(AnalysisBlocks(dm_.db(), false), PayCodeNames(dm_.db()), company());
    made(analyses.analysis.report(), analyses.analysis.description);
}

void ReportPreparer::PrepareVariance() {
    sql_ = "paytanal";
    filter_.clear();
    analyses.variance.prepare(AnalysisBlocks(dm_.db(), true), PayCodeNames(dm_.db()), company());
    made(analyses.variance.report(), analyses.variance.description);
}

void ReportPreparer::PreparePayrollSummary(const Selection& sel) {
    if (!HasPayslipRights(fmVarGlobal())) throw RightsRefused();
    Query& q = analysisQuery(
        "Select a.empno, a.empdept, a.empsect, a.empbrch, a.empjobt, a.empname, a.Estatus,\n"
        "b.E1, b.E2, b.E3, b.E5, b.E6, b.E7, b.D1, b.L1, b.LBAL1, b.LN1,\n"
        "a.TotEarn, a.Totded, a.Nett, a.Paye, a.Nssf, a.Nhif, a.Lasc, a.odcr, c.department, e.Section, f.Description as Branch\n"
        "from payrf01 a JOIN payrf00 b ON a.empno = b.empno LEFT JOIN paydept c ON a.empdept = c.code\n"
        "LEFT JOIN paysect e ON a.empsect = e.code LEFT JOIN paybranch f ON a.empbrch = f.code\n" + OrderLine(sel.sort));
    // The query opens with the status filter, and the form prints from it in the chosen sort.
    analyses.paySummary.prepare(openQuery(q, StatusFilter(fmVarGlobal())), company(), sel.sort);
    made(analyses.paySummary.report(), analyses.paySummary.description, true);
}

void ReportPreparer::PreparePensionAnalysis(const Selection& sel) {
    Query& q = analysisQuery(
        std::string("Select DISTINCT a.empno, a.empdept, a.empjobt, a.empname, a.Estatus,\n"
                    "a.Pensionc, a.Pensions, a.YTD_Pens, a.YTD_Penc, c.department\n"
                    "from payrf01 a LEFT JOIN paydept c ON a.empdept = c.code\n"
                    "where coalesce(a.Pensions,0) <> 0 or coalesce(a.YTD_Pens,0) <> 0 or coalesce(a.Pensionc,0) <> 0 "
                    "or coalesce(a.YTD_Penc,0) <> 0\n") +
            (sel.sort.detailed ? "Order by a.empdept, a.empno" : "Order by a.empno"));
    analyses.pensionAnal.prepare(openQuery(q, StatusFilter(fmVarGlobal())), company(), sel.sort.detailed);
    made(analyses.pensionAnal.report(), analyses.pensionAnal.description);
}

void ReportPreparer::PrepareBasicPay(const Selection& sel) {
    const CompanyInfo c = company();
    // The latest closed month of paytemp0 chooses whose E1 is joined as E1_1. :pm and :py are
    // bound to it below.
    auto [pm, py] = lastClosedMonth(dm_.db(), "paytemp0", c.edate);
    Query& q = analysisQuery(
        "Select a.empno, a.empdept, a.empbrch, a.empsect, a.empjobt, a.empname, a.Paye, a.Nssf, a.Nhif, a.Lasc, a.Estatus,\n"
        "b.E1, e.E1 as E1_1, c.department, s.Section, f.Description as Branch\n"
        "from payrf01 a JOIN payrf00 b ON a.empno = b.empno\n"
        "LEFT JOIN paytemp0 e ON e.empno = a.empno And e.PayMonth = :pm And e.PayYear = :py\n"
        "LEFT JOIN paydept c ON a.empdept = c.code LEFT JOIN paysect s ON a.empsect = s.code\n"
        "LEFT JOIN paybranch f ON a.empbrch = f.code\n" + OrderLine(sel.sort));
    q.setParam("pm", Value(pm));
    q.setParam("py", Value(py));
    analyses.basicPay.prepare(openQuery(q, StatusFilter(fmVarGlobal())), c, sel.sort);
    made(analyses.basicPay.report(), analyses.basicPay.description);
}

void ReportPreparer::PrepareVarianceEmp(const Selection&) {
    const CompanyInfo c = company();
    auto [pm, py] = lastClosedMonth(dm_.db(), "paytemp1", c.edate);
    // A default Selection is passed, not sel. The WHERE clause bounds employees by :mfrom and
    // :mto, and the last argument adds the previous month's PAY as PREVPAY.
    Selection all;
    preparePayslipQuery(analyses.variance2,
                        "from payrf00 a JOIN payrf01 b ON a.empno = b.empno\n"
                        "LEFT JOIN paytemp1 p ON p.EMPNO = b.EMPNO And p.PayMonth = :pm And p.PayYear = :py",
                        "where a.Empno >= :mfrom and a.Empno <= :mto\nOrder by b.empbrch, b.empdept, b.empno",
                        "PAYSLIP - " + c.month, false, all, {{"pm", pm}, {"py", py}}, ", coalesce(p.PAY, 0) as PREVPAY");
}

void ReportPreparer::PrepareAnnualPayAnalysis(const Selection& sel) {
    const CompanyInfo c = company();
    CrossTabFilter f;
    f.from = Trim(sel.from), f.to = Trim(sel.to);
    f.jobGroup = jobGroupOf(fmVarGlobal());
    // The cross-tab goes in analyses.tab and replaces any earlier one. It covers the closed months
    // of the company's tax year at the period end.
    analyses.tab = std::make_unique<MonthCrossTab>(dm_.db(), CrossTabMonths::of(c.country, c.edate),
                                                   CrossTabOrder::DepartmentSectionEmployee, f);
    sql_ = "paytemp1, paytemp0";
    // filter_ restates the employee range as text. It stays empty when no start number was given.
    filter_ = f.from.empty() ? std::string() : "Empno >= '" + f.from + "' and Empno <= '" + f.to + "'";
    analyses.payAnalyse.prepare(*analyses.tab, PayCodeNames(dm_.db()), c);
    made(analyses.payAnalyse.report(), analyses.payAnalyse.description, true);
}

void ReportPreparer::PrepareDeptPayAnalysis() {
    const CompanyInfo c = company();
    CrossTabFilter f;
    f.jobGroup = jobGroupOf(fmVarGlobal());
    analyses.tab = std::make_unique<MonthCrossTab>(dm_.db(), CrossTabMonths::of(c.country, c.edate),
                                                   CrossTabOrder::CompanyDepartment, f);
    sql_ = "paytemp1, paytemp0";
    filter_.clear();
    analyses.deptPayAnalyse.prepare(*analyses.tab, PayCodeNames(dm_.db()), c);
    made(analyses.deptPayAnalyse.report(), analyses.deptPayAnalyse.description, true);
}

void ReportPreparer::PreparePensionAnnual(const Selection& sel) {
    const CompanyInfo c = company();
    Query& q = analysisQuery(
        std::string("Select a.Empno, a.Tmonth, a.Taxded, a.NSSF, a.NHIF, b.empname, b.pinno, b.nssfno, b.nhifno, b.empjobt, "
                    "b.Empdept, c.Department, a.penc, a.pens\n"
                    "From Payrf04 a JOIN Payrf01 b ON a.Empno = b.Empno LEFT JOIN Paydept c ON b.Empdept = c.Code\n") +
            (sel.sort.detailed ? "Order by b.empdept, a.Empno, a.Tmonth" : "Order by a.Empno, a.Tmonth"));
    const std::string j = jobGroupOf(fmVarGlobal());
    // The job group becomes the open filter. An empty job group means no filter.
    openQuery(q, j.empty() ? std::string() : "Empjobt = '" + j + "'");
    // The months go in tax-year order, so the form can lay out its month columns.
    analyses.pensAnnual.prepare(q, c, CrossTabMonths::of(c.country, c.edate).months, sel.sort.detailed);
    made(analyses.pensAnnual.report(), analyses.pensAnnual.description, true);
}

}  // namespace zuna::report

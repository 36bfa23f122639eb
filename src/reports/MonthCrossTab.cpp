/*
 * Builds the month cross-tab in three steps. CrossTabMonths::of picks the closed months of the tax
 * year. The constructor writes one SQL query over the month snapshots, limited to those months and
 * to the filter. next() walks the rows and gathers each run of rows with the same employee number
 * into one EmployeeYear. start() prepares the query on the first next(), and rewind() drops it so
 * the next call runs it again. Rows must come ordered by employee, because a group ends at the
 * first row with a different number.
 */
#include "reports/MonthCrossTab.h"

#include <cstdio>
#include <optional>

#include "app/fmVarGlobal.h"

namespace zuna::report {

// Each family's range maps onto its block of columns. For example, 30 gives ctD + 4 = 29 and 61
// gives ctI = 60. 0, 71 and negatives give -1.
int CrossTabColumnOfCode(int fno) {
    if (fno >= 1 && fno <= 25) return ctE + fno - 1;
    if (fno >= 26 && fno <= 40) return ctD + fno - 26;
    if (fno >= 41 && fno <= 50) return ctL + fno - 41;
    if (fno >= 51 && fno <= 60) return ctS + fno - 51;
    if (fno >= 61 && fno <= 70) return ctI + fno - 61;
    return -1;
}

// A month counts as closed when its year*12+month is before the period end's. closed becomes one
// past the last such month. For example, if the tax year runs from month 1 and the period ends in
// month 3, months 1 and 2 are closed, so closed = 2.
CrossTabMonths CrossTabMonths::of(const std::string& country, const Date& periodEnd) {
    CrossTabMonths m;
    m.year = TaxYear::of(country, periodEnd);
    m.months = m.year.months();
    for (int i = 0; i < 12; ++i) {
        const int month = m.months[static_cast<size_t>(i)];
        const int y = m.year.yearOfMonth(month);
        if (y * 12 + month < periodEnd.year * 12 + periodEnd.month) m.closed = i + 1;
    }
    // In the first month of a tax year nothing of it is closed: the year just closed is shown.
    if (m.closed == 0) {
        // Only firstYear steps back. months keeps its order, and closed = 12 makes all twelve
        // columns count.
        m.year.firstYear -= 1;
        m.closed = 12;
    }
    return m;
}

// The search stops at closed, so a month at or after the period gives -1 and next() adds nothing
// for it.
int CrossTabMonths::columnOf(int month) const {
    for (int i = 0; i < closed; ++i)
        if (months[static_cast<size_t>(i)] == month) return i;
    return -1;
}

void EmployeeYear::clear() {
    empno.clear(), name.clear(), comp.clear(), dept.clear(), sect.clear(), deptName.clear(), sectName.clear();
    jobGroup.clear();
    for (auto& m : month) m.fill(0);
    present.fill(false);
}

namespace {
// Columns of the query, in order.
enum : int {
    // These positions follow the SELECT order of the constructor: 23 single columns, then the t0
    // slots E, D, S, I, L, LBAL, LN with 25, 15, 10, 10, 10, 10 and 10 entries. qT0 is t0.rowid,
    // which is null when no paytemp0 row joined.
    qEmpno, qMonth, qYear, qName, qComp, qDept, qSect, qDeptName, qSectName, qJob, qStatus, qT0,
    qPAYE, qNSSF, qNHIF, qLASC, qPENSIONS, qODLM, qODBFWD, qODCR, qTOTEARN, qTOTDED, qNETT,
    qE, qD = qE + 25, qS = qD + 15, qI = qS + 10, qL = qI + 10, qLBAL = qL + 10, qLN = qLBAL + 10, qEnd = qLN + 10
};
// The repayment a loan slot counted: the repayment, or what was owed when it was more (the test
// on whole units).
long double countedRepayment(long double balance, long double newLoan, long double repayment) {
    // The test compares rounded values. When balance + new loan − repayment is zero or more, the
    // repayment counts; otherwise only what was owed counts. For example, balance 300, new 0 and
    // repayment 500 give 300 − 500 < 0, so 300 counts.
    return Round(balance) + Round(newLoan) - Round(repayment) >= 0 ? repayment : balance + newLoan;
}
// Pads to two digits, so 3 becomes "03", matching how the WHERE clause lists months.
std::string twoDigits(int m) {
    char b[3];
    std::snprintf(b, sizeof b, "%02d", m);
    return b;
}
}  // namespace

struct MonthCrossTab::Cursor {
    std::optional<Stmt> s;
    bool has = false;  // a row is read and not yet taken
};

MonthCrossTab::MonthCrossTab(Database& db, const CrossTabMonths& months, CrossTabOrder order, const CrossTabFilter& filter)
    : db_(db), months_(months), filter_(filter) {
    std::string sql =
        "SELECT t1.EMPNO, t1.PayMonth, t1.PayYear, trim(coalesce(t1.OTHERNAMES,'')) || ' ' || trim(coalesce(t1.SURNAME,'')), "
        "coalesce(m.EMPCOMP, t1.EMPCOMP), coalesce(m.EMPDEPT, t1.EMPDEPT), coalesce(m.EMPSECT, t1.EMPSECT), "
        "d.DEPARTMENT, s.SECTION, coalesce(m.EMPJOBT, t1.EMPJOBT), t1.ESTATUS, t0.rowid, "
        "t1.PAYE, t1.NSSF, t1.NHIF, t1.LASC, t1.PENSIONS, t1.ODLM, t1.ODBFWD, t1.ODCR, t1.TOTEARN, t1.TOTDED, t1.NETT";
    // Appended in this order so that the slot columns land at qE through qLN.
    const std::pair<const char*, int> slots[] = {{"E", 25}, {"D", 15}, {"S", 10}, {"I", 10}, {"L", 10}, {"LBAL", 10}, {"LN", 10}};
    for (auto [p, n] : slots)
        for (int k = 1; k <= n; ++k) sql += std::string(", t0.") + p + std::to_string(k);
    sql += " FROM paytemp1 t1"
           " LEFT JOIN paytemp0 t0 ON t0.PayMonth = t1.PayMonth AND t0.PayYear = t1.PayYear AND t0.EMPNO = t1.EMPNO"
           " LEFT JOIN payrf01 m ON m.EMPNO = t1.EMPNO"
           " LEFT JOIN paydept d ON d.CODE = coalesce(m.EMPDEPT, t1.EMPDEPT)"
           " LEFT JOIN paysect s ON s.CODE = coalesce(m.EMPSECT, t1.EMPSECT)"
           " WHERE (";
    // The closed months of the tax year, each with its calendar year.
    std::string years[2];
    // Splits the closed months by calendar year: index 0 holds those in firstYear and index 1
    // those in the year after. For example, with months 7..12 in the first year and month 1 in the
    // next, years[0] = "'07', ..., '12'" and years[1] = "'01'".
    int firstYear = months.year.firstYear;
    for (int i = 0; i < months.closed; ++i) {
        const int mo = months.months[static_cast<size_t>(i)];
        std::string& in = years[months.year.yearOfMonth(mo) == firstYear ? 0 : 1];
        in += (in.empty() ? "'" : ", '") + twoDigits(mo) + "'";
    }
    bool any = false;
    for (int k = 0; k < 2; ++k) {
        if (years[k].empty()) continue;
        sql += std::string(any ? " OR " : "") + "(t1.PayYear = '" + std::to_string(firstYear + k) + "' AND t1.PayMonth IN (" +
               years[k] + "))";
        any = true;
    }
    // With no closed month the condition becomes (0), so the query returns no rows.
    if (!any) sql += "0";
    sql += ")";
    if (!filter.from.empty()) {
        // The range applies only when from is non-empty. Both bounds are trimmed and bound as ?1
        // and ?2.
        sql += " AND t1.EMPNO >= ?1 AND t1.EMPNO <= ?2";
        params_ = {Value(Trim(filter.from)), Value(Trim(filter.to))};
    }
    if (!filter.jobGroup.empty()) {
        // The parameter number follows those already bound: ?3 after a range, ?1 without one.
        sql += " AND coalesce(m.EMPJOBT, t1.EMPJOBT) = ?" + std::to_string(params_.size() + 1);
        params_.push_back(Value(filter.jobGroup));
    }
    // Columns 6 and 7 are department and section, and 5 is company. Employee, year and month come
    // next, so each employee's rows are consecutive and in time order, which next() relies on.
    sql += order == CrossTabOrder::DepartmentSectionEmployee
               ? " ORDER BY 6, 7, t1.EMPNO, t1.PayYear, t1.PayMonth"
               : " ORDER BY 5, 6, t1.EMPNO, t1.PayYear, t1.PayMonth";
    sql_ = std::move(sql);
}

MonthCrossTab::~MonthCrossTab() = default;

// Flushes pending database work before preparing, binds the parameters in order, and reads the
// first row. has records whether that row is waiting.
void MonthCrossTab::start() {
    cur_ = std::make_unique<Cursor>();
    db_.flushPending();
    cur_->s.emplace(db_.prepare(sql_));
    for (size_t i = 0; i < params_.size(); ++i) cur_->s->bind(static_cast<int>(i + 1), params_[i]);
    cur_->has = cur_->s->step();
}

// With the cursor gone, the next call to next() runs start() and the query again.
void MonthCrossTab::rewind() { cur_.reset(); }

// Sums every row of one employee into e. A row of a month that is not closed only moves the cursor
// on. Repeated rows of the same month add together.
bool MonthCrossTab::next(EmployeeYear& e) {
    if (!cur_) start();
    Cursor& c = *cur_;
    if (!c.has) return false;
    Stmt& s = *c.s;
    e.clear();
    auto str = [&s](int col) { return s.columnIsNull(col) ? std::string() : Trim(s.column(col).toString()); };
    auto num = [&s](int col) -> long double { return s.columnIsNull(col) ? 0.0L : s.columnDouble(col); };
    e.empno = str(qEmpno);
    while (c.has && str(qEmpno) == e.empno) {
        // The latest month gives the name and codes.
        e.name = Trim(str(qName)), e.comp = str(qComp), e.dept = str(qDept), e.sect = str(qSect);
        e.deptName = str(qDeptName), e.sectName = str(qSectName), e.jobGroup = str(qJob);
        // A non-numeric month gives 0 from atoi, and 0 maps to -1, so the row is skipped.
        const int col = months_.columnOf(std::atoi(str(qMonth).c_str()));
        if (col >= 0) {
            auto& m = e.month[static_cast<size_t>(col)];
            // The sum is done in long double and stored as double.
            auto add = [&m](int at, long double v) { m[static_cast<size_t>(at)] = static_cast<double>(m[static_cast<size_t>(at)] + v); };
            e.present[static_cast<size_t>(col)] = true;
            add(ctPAYE, num(qPAYE));
            add(ctNSSF, num(qNSSF));
            add(ctNHIF, num(qNHIF));
            add(ctLASC, num(qLASC));
            add(ctPENSIONS, num(qPENSIONS));
            add(ctODLM, num(qODLM) + num(qODBFWD));
            add(ctODCR, num(qODCR));
            add(ctTOTEARN, num(qTOTEARN));
            add(ctTOTDED, num(qTOTDED));
            add(ctNETT, num(qNETT));
            // With no matching paytemp0 row the pay-code slots stay 0, while the totals above
            // still come from paytemp1.
            if (!s.columnIsNull(qT0)) {
                for (int k = 0; k < 25; ++k) add(ctE + k, num(qE + k));
                for (int k = 0; k < 15; ++k) add(ctD + k, num(qD + k));
                for (int k = 0; k < 10; ++k) add(ctS + k, num(qS + k));
                for (int k = 0; k < 10; ++k) add(ctI + k, num(qI + k));
                // Only status "A" limits loan repayments through countedRepayment; any other
                // status takes L as it stands.
                const bool active = str(qStatus) == "A";
                for (int k = 0; k < 10; ++k)
                    add(ctL + k, active ? countedRepayment(num(qLBAL + k), num(qLN + k), num(qL + k)) : num(qL + k));
            }
        }
        // When the new row belongs to another employee the loop ends with has still true, so that
        // row starts the next call.
        c.has = s.step();
    }
    return true;
}

}  // namespace zuna::report

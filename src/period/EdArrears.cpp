/*
 * Prices one employee's closed tax-year months at a new gross pay, stamps that new gross onto the
 * months of arrears, and totals and writes back every employee's overtime arrears. monthRowsSql
 * builds one query over payy2005 joined to the tax history, and priceMonth turns each row into a
 * NewPayMonth using the earnings-code table that earningCodes reads. NewPayMonths prices every
 * month at the employee's keyed new gross, while OvertimeArrearsAll prices each month at its own
 * stamped NEWPAY, so new overtime appears only after StampNewPay has stamped a month. SetNewPay,
 * StampNewPay and WriteOvertimeArrears each write inside one transaction, and the readers flush
 * pending writes first so their queries see them.
 */
#include "period/EdArrears.h"

#include <array>
#include <map>

#include "app/fmVarGlobal.h"
#include "calc/fmRecalcpay.h"

namespace zuna::arrears {

namespace {

// A NULL column reads as 0, so a missing amount adds nothing to the sums below.
double num(Stmt& s, int i) { return s.columnIsNull(i) ? 0 : s.columnDouble(i); }

// The earnings codes 1 to 25 with their factor and record type, every code whatever the user's
// pay-code filter.
struct EarningCode {
    // Stays false for a code with no payrf03 row; priceMonth skips such codes, so their amounts
    // are left out of the month's earnings.
    bool exists = false;
    Money factor = 0;
    std::string recType;
};
// The array is indexed by the code number itself, so slot 0 is never filled.
std::array<EarningCode, 26> earningCodes(Database& db) {
    std::array<EarningCode, 26> codes{};
    // Rows come in rowid order within a code, and the `continue` below keeps only the first row
    // when a code appears twice.
    Stmt q = db.prepare("SELECT FNO, FACTOR, REC_TYPE FROM payrf03 WHERE FNO >= 1 AND FNO < 26 ORDER BY FNO, rowid");
    while (q.step()) {
        const long long fno = q.columnInt(0);
        // The WHERE limits FNO to 1..25, which keeps the index inside the 26 slots.
        EarningCode& c = codes[static_cast<size_t>(fno)];
        if (c.exists) continue;
        c.exists = true;
        c.factor = num(q, 1);
        // Trimmed so that a padded record type still compares equal to "H", "D", "C" or "M" in
        // priceMonth.
        c.recType = q.columnIsNull(2) ? std::string() : Trim(q.column(2).toString());
    }
    return codes;
}

// The closed months of the tax year as an SQL condition on payy2005 (alias a).
std::string taxYearCondition(TdmPayroll& dm) {
    // Each closed month becomes one (Paymonth, PayYear) pair, joined by OR.
    std::string w;
    for (const ClosedMonth& c : ClosedMonthsOfTaxYear(dm))
        w += (w.empty() ? "" : " OR ") + std::string("(a.Paymonth = '") + c.mm + "' AND a.PayYear = '" + c.yyyy + "')";
    // With no closed months the condition is "0", which is false, so every query built on it
    // returns no rows.
    return w.empty() ? "0" : "(" + w + ")";
}

// Columns: 0 EMPNO, 1 Paymonth, 2 PayYear, 3 NEWPAY, 4 TAXCH, then E1..E25 at 5..29 and
// RATE1..RATE25 at 30..54.
std::string monthRowsSql(TdmPayroll& dm, bool oneEmployee) {
    std::string sql = "SELECT a.EMPNO, a.Paymonth, a.PayYear, a.NEWPAY, b.TAXCH";
    for (int n = 1; n <= 25; ++n) sql += ", a.E" + std::to_string(n);
    for (int n = 1; n <= 25; ++n) sql += ", a.RATE" + std::to_string(n);
    // The tax-history row is matched on employee and month (TMONTH) only.
    sql += " FROM payy2005 a JOIN payrf04 b ON a.EMPNO = b.EMPNO AND a.Paymonth = b.TMONTH WHERE " + taxYearCondition(dm);
    // ?1 is the employee number, which the caller binds.
    if (oneEmployee) sql += " AND a.EMPNO = ?1";
    // Employee comes first in the order, which is what lets OvertimeArrearsAll group consecutive
    // rows into one employee.
    return sql + " ORDER BY a.EMPNO, a.Paymonth, a.PayYear, a.rowid";
}
// E_n sits at cE + n - 1 and RATE_n at cRATE + n - 1; for example E5 is column 9 and RATE5 is
// column 34.
constexpr int cE = 5, cRATE = cE + 25;

// One month row priced at new pay P with stamped gross M.
NewPayMonth priceMonth(Stmt& s, Money P, Money M, const ArrearsParameters& p, const std::array<EarningCode, 26>& codes,
                       bool withTax) {
    NewPayMonth r;
    r.empno = s.column(0).toString();
    r.month = s.columnIsNull(1) ? std::string() : s.column(1).toString();
    r.year = s.columnIsNull(2) ? std::string() : s.column(2).toString();
    r.stamped = num(s, 3);
    r.oldTax = num(s, 4);
    // The month's old gross is E1 + E2; E5 and E6 below are its old overtime amounts, and RATE5
    // and RATE6 are the keyed overtime quantities.
    r.gross = num(s, cE) + num(s, cE + 1);
    r.e5 = num(s, cE + 4);
    r.e6 = num(s, cE + 5);
    r.rate5 = num(s, cRATE + 4);
    r.rate6 = num(s, cRATE + 5);
    r.raise = RaiseOf(P, r.gross);
    // The arrears are the raise times the months parameter, the same rule as the header.
    r.arrears = r.raise * p.months;
    // Every refusal throws, and no caller here catches it, so one bad month stops the whole
    // listing or analysis.
    const auto refuse = [&](const std::string& why) {
        throw EngineError("Employee " + r.empno + ", month " + r.month + "/" + r.year + ": " + why);
    };
    // With no new pay nothing is priced: earnings, overtime and newTax stay 0, so addTax below
    // comes out as minus the old tax.
    if (P > 0) {
        // Only a stamped month (M above 0) is checked against the minimum housing.
        if (M > 0 && M < p.minimumHousing)
            refuse("the new gross pay " + FormatMask(static_cast<double>(M), "###,###,##0.00") +
                   " is below the minimum housing " + FormatMask(static_cast<double>(p.minimumHousing), "###,###,##0.00"));
        // A month without a stamped gross has no new basic to price on.
        const Money B = M > 0 ? SplitGross(M, p.minimumHousing).basic : 0;
        Money S = 0;
        for (size_t n = 1; n <= 25; ++n) {
            const EarningCode& c = codes[n];
            if (!c.exists) continue;
            // A code whose factor is 0 keeps the amount already stored for the month.
            Money amount = num(s, cE + static_cast<int>(n) - 1);
            if (c.factor != 0) {
                const Money Q = num(s, cRATE + static_cast<int>(n) - 1);
                // These three types divide by the working-month hours, so a nonzero quantity with
                // HOURS at 0 is refused rather than divided by zero.
                const bool byHours = c.recType == "H" || c.recType == "D" || c.recType == "C";
                if (byHours && Q != 0 && p.hours == 0)
                    refuse("pay code " + std::to_string(n) + " is paid by the hour but the hours of a working month (HOURS) are 0");
                // Worked "H" case: basic 30000, HOURS 200, quantity 10, factor 1.5 gives
                // 30000/200*10*1.5 = 2250. "D" prices eight hours per unit on the gross, "C" one
                // hour per unit on the gross, "M" the gross times the quantity, and any other type
                // the quantity times the factor.
                Money raw = 0;
                if (c.recType == "H") raw = Q == 0 ? 0 : B / p.hours * Q * c.factor;
                else if (c.recType == "D") raw = Q == 0 ? 0 : M / p.hours * 8 * Q * c.factor;
                else if (c.recType == "C") raw = Q == 0 ? 0 : M / p.hours * Q * c.factor;
                else if (c.recType == "M") raw = M * Q * c.factor;
                else raw = Q * c.factor;
                amount = UnitRound(raw);
            }
            S += amount;
        }
        r.earnings = S;
        // The hours check applies only when there is a new basic, that is, to a stamped month.
        if ((r.rate5 != 0 || r.rate6 != 0) && p.hours == 0 && B != 0)
            refuse("overtime hours are keyed but the hours of a working month (HOURS) are 0");
        // Without a new basic, ot1 and ot2 stay 0, which is how an unstamped month shows no new
        // overtime.
        if (B != 0) {
            const Overtime o = NewOvertime(r.rate5, r.rate6, B, p.hours);
            r.ot1 = o.ot1;
            r.ot2 = o.ot2;
        }
        // 200 is a fixed amount taken off the new gross before its tax.
        if (withTax) r.newTax = ArrearsTax(p.bands, r.raise + S - 200);
    }
    // When withTax is false newTax stays 0, so addTax is minus the old tax.
    r.addTax = r.newTax - r.oldTax;
    return r;
}

}  // namespace

std::vector<std::string> TransactionEmployees(TdmPayroll& dm) {
    // Flushed first so that unsaved edits of the transaction table appear in the list.
    dm.db().flushPending();
    std::vector<std::string> out;
    // Rows with a NULL employee number are skipped; rowid order keeps the table's entry order.
    Stmt s = dm.db().prepare("SELECT EMPNO FROM payrf00 WHERE EMPNO IS NOT NULL ORDER BY rowid");
    while (s.step()) out.push_back(s.column(0).toString());
    return out;
}

NewPayHeader NewPayHeaderOf(TdmPayroll& dm, const std::string& empno, const ArrearsParameters& p) {
    dm.db().flushPending();
    NewPayHeader h;
    h.empno = empno;
    Stmt s = dm.db().prepare(
        "SELECT t.E1, t.E2, t.NEWPAY, (SELECT EMPNAME FROM payrf01 e WHERE e.EMPNO = t.EMPNO ORDER BY rowid LIMIT 1) "
        "FROM payrf00 t WHERE t.EMPNO = ?1 ORDER BY t.rowid LIMIT 1");
    s.bind(1, Value(empno));
    // With no transaction record, the header comes back with found false and every amount at 0.
    if (!s.step()) return h;
    h.found = true;
    h.currentGross = num(s, 0) + num(s, 1);
    h.newGross = num(s, 2);
    h.name = s.columnIsNull(3) ? std::string() : s.column(3).toString();
    h.raise = RaiseOf(h.newGross, h.currentGross);
    h.arrears = h.raise * p.months;
    return h;
}

std::vector<NewPayMonth> NewPayMonths(TdmPayroll& dm, const std::string& empno, const ArrearsParameters& p) {
    Database& db = dm.db();
    const NewPayHeader h = NewPayHeaderOf(dm, empno, p);
    // A negative new gross is treated as 0, so no month gets priced.
    const Money P = h.newGross > 0 ? h.newGross : 0;
    const auto codes = earningCodes(db);
    Stmt s = db.prepare(monthRowsSql(dm, true));
    s.bind(1, Value(empno));
    std::vector<NewPayMonth> out;
    while (s.step()) out.push_back(priceMonth(s, P, num(s, 3), p, codes, true));
    return out;
}

void SetNewPay(TdmPayroll& dm, const std::string& empno, Money newGross) {
    // The negated test also rejects NaN, which fails every comparison.
    if (!(newGross >= 0) || newGross > 1e12) throw EngineError("The new gross pay must be an amount of 0 or more");
    Database& db = dm.db();
    db.flushPending();
    Transaction t(db);
    Stmt u = db.prepare("UPDATE payrf00 SET NEWPAY = ?2 WHERE EMPNO = ?1");
    u.bind(1, Value(empno));
    u.bind(2, Value(static_cast<double>(newGross)));
    u.step();
    // No matched row means the employee has no transaction record; the throw comes before commit.
    if (db.changes() == 0) throw EngineError("Employee " + empno + " has no transaction record");
    db.bump(db.tableState("payrf00"));
    t.commit();
}

int StampNewPay(TdmPayroll& dm, const std::string& empno) {
    Database& db = dm.db();
    db.flushPending();
    // The parameters are read afresh, so the month limit is the one stored now.
    const ArrearsParameters p = ReadArrearsParameters(dm);
    const NewPayHeader h = NewPayHeaderOf(dm, empno, p);
    if (!h.found) throw EngineError("Employee " + empno + " has no transaction record");
    // The row ids are gathered first, and the read statement is scoped so that it ends before the
    // transaction opens.
    std::vector<std::int64_t> rows;
    {
        Stmt s = db.prepare("SELECT a.rowid, a.Paymonth FROM payy2005 a WHERE a.EMPNO = ?1 AND " + taxYearCondition(dm) +
                            " ORDER BY a.Paymonth, a.PayYear, a.rowid");
        s.bind(1, Value(empno));
        while (s.step()) {
            const std::string mm = s.columnIsNull(1) ? std::string() : Trim(s.column(1).toString());
            double m = 0;
            // A month that is not a number stops the stamp before anything is written.
            if (!parseNumber(mm, m)) throw EngineError("'" + mm + "' is not a valid integer value");
            // The loop stops at the first month above the limit; with months 01..06 and AMONTHS 3,
            // only 01, 02 and 03 are stamped.
            if (m > p.months) break;
            rows.push_back(s.columnInt(0));
        }
    }
    Transaction t(db);
    Stmt u = db.prepare("UPDATE payy2005 SET NEWPAY = ?2 WHERE rowid = ?1");
    for (std::int64_t id : rows) {
        u.bind(1, Value(static_cast<long long>(id)));
        // Every month gets the same current new gross of the header.
        u.bind(2, Value(static_cast<double>(h.newGross)));
        u.step();
        // The statement is reset so that it can be bound and run again for the next row.
        u.reset();
    }
    db.bump(db.tableState("payy2005"));
    t.commit();
    // The count can be 0 when no closed month falls within the limit.
    return static_cast<int>(rows.size());
}

std::vector<OvertimeArrears> OvertimeArrearsAll(TdmPayroll& dm, const ArrearsParameters& p) {
    Database& db = dm.db();
    db.flushPending();
    const auto codes = earningCodes(db);
    Stmt s = db.prepare(monthRowsSql(dm, false));
    std::vector<OvertimeArrears> out;
    while (s.step()) {
        const Money M = num(s, 3);
        // Both P and M are the month's own stamp, and no tax is computed for this analysis.
        const NewPayMonth m = priceMonth(s, M, M, p, codes, false);
        // Because rows arrive in employee order, a change of EMPNO starts a new group.
        if (out.empty() || out.back().empno != m.empno) out.push_back(OvertimeArrears{m.empno});
        OvertimeArrears& g = out.back();
        g.oldGross += m.gross;
        g.newGross += M;
        g.oldOt1 += m.e5;
        g.newOt1 += m.ot1;
        g.oldOt2 += m.e6;
        g.newOt2 += m.ot2;
        g.hours15 += m.rate5;
        g.hours20 += m.rate6;
    }
    return out;
}

int WriteOvertimeArrears(TdmPayroll& dm) {
    Database& db = dm.db();
    const std::vector<OvertimeArrears> all = OvertimeArrearsAll(dm, ReadArrearsParameters(dm));
    Transaction t(db);
    Stmt e19 = db.prepare("UPDATE payrf00 SET E19 = ?2 WHERE EMPNO = ?1");
    Stmt e20 = db.prepare("UPDATE payrf00 SET E20 = ?2 WHERE EMPNO = ?1");
    int written = 0;
    for (const OvertimeArrears& g : all) {
        // An employee with no net gain across both kinds of overtime is skipped.
        if (!g.due()) continue;
        bool wrote = false;
        for (auto [stmt, delta] : {std::pair<Stmt*, Money>{&e19, g.delta1()}, std::pair<Stmt*, Money>{&e20, g.delta2()}}) {
            // Each leg is written only when its own difference is positive. With delta1 300 and
            // delta2 -100 the employee is due (200), so E19 becomes 300 and E20 is left as it was.
            if (!(delta > 0)) continue;
            stmt->bind(1, Value(g.empno));
            stmt->bind(2, Value(static_cast<double>(delta)));
            stmt->step();
            // The employee counts as written if either update matched a row.
            wrote = wrote || db.changes() > 0;
            stmt->reset();
        }
        // The count is of employees, not of updated fields.
        if (wrote) ++written;
    }
    db.bump(db.tableState("payrf00"));
    t.commit();
    return written;
}

}  // namespace zuna::arrears

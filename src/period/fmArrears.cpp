/*
 * Prices and records arrears for pay rises. ReadArrearsParameters loads the arrears months,
 * minimum housing, period end, monthly hours and five tax bands. ArrearsRows prices each payrf00
 * row into an ArrearsRow with split pay, overtime and tax, or gives the reason it cannot.
 * UpdateArrears checks every row before it writes anything, then in one transaction adds history
 * rows and updates the employee and pay rows.
 */
#include "period/fmArrears.h"

#include <set>

#include "app/fmVarGlobal.h"

namespace zuna::arrears {

Split SplitGross(Money n, Money minimumHousing) {
    Split s;
    // For n=11500 and a minimum of 1000, b=10000 and housing 1500 exceeds 1000, so basic is 10000.
    // With a minimum of 2000, housing 1500 is not above it, so basic is 9500 and housing is 2000.
    const Money b = Round(n / 1.15L);
    s.basic = n - b > minimumHousing ? b : n - minimumHousing;
    s.housing = n - s.basic;
    return s;
}

Overtime NewOvertime(Money rate5, Money rate6, Money basic, Money hours) {
    Overtime o;
    // The hourly figure is basic/hours. For rate5=10, basic 20000 and hours 200: 10*20000/200*1.5
    // = 1500. A zero rate leaves its overtime at the struct's default.
    if (rate5 != 0) o.ot1 = Round(rate5 * basic / hours * 1.5L);
    if (rate6 != 0) o.ot2 = Round(rate6 * basic / hours * 2);
    return o;
}

Money ArrearsTax(const calc::TaxSchedule& bands, Money amount) {
    // A zero amount returns 0 without consulting the bands.
    if (amount == 0) return 0;
    return Round(calc::BandTaxKenya(bands, amount));
}

// A cut never gives a negative raise: new 9000 against current 10000 gives 0.
Money RaiseOf(Money newGross, Money currentGross) { return newGross > currentGross ? newGross - currentGross : 0; }

ArrearsParameters ReadArrearsParameters(TdmPayroll& dm) {
    ArrearsParameters p;
    Database& db = dm.db();
    // Pending writes are flushed so the SQL below sees them.
    db.flushPending();
    {
        // Only the first paysys row by rowid is read. Null months and minimum housing become 0.
        Stmt s = db.prepare("SELECT AMONTHS, CUTTOFF, MINHOUSING, EDATE FROM paysys ORDER BY rowid LIMIT 1");
        if (!s.step()) throw EngineError("The system parameters (paysys) have no record");
        p.months = s.columnIsNull(0) ? 0 : static_cast<int>(s.columnInt(0));
        p.cutOff = s.column(1).toDate();
        p.minimumHousing = s.columnIsNull(2) ? 0 : s.columnDouble(2);
        p.periodEnd = s.column(3).toDate();
    }
    Table& m = dm.payMain;  // the company's country row
    // A record number of 0 is taken as unpositioned, so the table moves to its first row.
    if (m.recNo() == 0) m.first();
    if (m.isEmpty()) throw EngineError("The tax tables (payrf08) have no row for the company's country");
    p.hours = m.asFloat("HOURS");
    // For k=2 this reads BRACKET_2, BRACKET_21, NRATE_2 and CONST_2 into bands[1].
    for (int k = 1; k <= 5; ++k) {
        calc::TaxBand& b = p.bands[static_cast<size_t>(k - 1)];
        b.lower = m.asFloat("BRACKET_" + std::to_string(k));
        b.upper = m.asFloat("BRACKET_" + std::to_string(k) + "1");
        b.rate = m.asFloat("NRATE_" + std::to_string(k));
        b.constant = m.asFloat("CONST_" + std::to_string(k));
    }
    return p;
}

void SaveArrearsParameters(TdmPayroll& dm, int months, const Date& cutOff) {
    // The range check comes before any write.
    if (months < 0 || months > 120) throw EngineError("The arrears months must be a whole number from 0 to 120");
    Table& sys = dm.paysys;
    sys.first();
    if (sys.isEmpty()) throw EngineError("The system parameters (paysys) have no record");
    Transaction t(dm.db());
    sys.edit();
    sys.setInteger("AMONTHS", months);
    // A null cut-off clears the column instead of storing a date.
    if (cutOff.isNull()) sys.setNull("CUTTOFF");
    else sys.setDate("CUTTOFF", cutOff);
    sys.post();
    t.commit();
}

namespace {

// A null number reads as 0.
double num(Stmt& s, int i) { return s.columnIsNull(i) ? 0 : s.columnDouble(i); }

}  // namespace

std::vector<ArrearsRow> ArrearsRows(TdmPayroll& dm, const ArrearsParameters& p) {
    Database& db = dm.db();
    db.flushPending();
    std::vector<ArrearsRow> out;
    // The join takes the lowest-rowid payrf01 row per EMPNO, so duplicate employee rows never
    // repeat a pay row. A pay row with no employee still appears, with a null name and rowid.
    Stmt s = db.prepare(
        "SELECT t.EMPNO, t.E1, t.E2, t.E5, t.E6, t.RATE5, t.RATE6, t.NEWPAY, e.EMPNAME, e.ESTATUS, e.rowid "
        "FROM payrf00 t LEFT JOIN payrf01 e ON e.rowid = (SELECT min(rowid) FROM payrf01 x WHERE x.EMPNO = t.EMPNO) "
        "ORDER BY t.rowid");
    while (s.step()) {
        ArrearsRow r;
        r.empno = s.columnIsNull(0) ? std::string() : s.column(0).toString();
        r.e1 = num(s, 1);
        r.e2 = num(s, 2);
        r.e5 = num(s, 3);
        r.e6 = num(s, 4);
        r.rate5 = num(s, 5);
        r.rate6 = num(s, 6);
        r.newGross = num(s, 7);
        r.name = s.columnIsNull(8) ? std::string() : s.column(8).toString();
        // An ESTATUS of "D", after trimming, marks the employee as having left.
        r.left = !s.columnIsNull(9) && Trim(s.column(9).toString()) == "D";
        r.hasEmployee = !s.columnIsNull(10);
        r.currentGross = r.e1 + r.e2;
        r.raise = RaiseOf(r.newGross, r.currentGross);
        // For a raise of 500 over 3 months, arrears are 1500.
        r.arrears = r.raise * p.months;
        // Rows with no new gross stay unpriced and carry no refusal.
        if (r.newGross > 0) {
            if (r.newGross < p.minimumHousing) {
                r.refusal = "the new gross pay " + FormatMask(static_cast<double>(r.newGross), "###,###,##0.00") +
                            " is below the minimum housing " +
                            FormatMask(static_cast<double>(p.minimumHousing), "###,###,##0.00");
            } else if (p.hours == 0 && (r.rate5 != 0 || r.rate6 != 0)) {
                r.refusal = "overtime hours are keyed but the hours of a working month (HOURS) are 0";
            } else {
                r.priced = true;
                const Split sp = SplitGross(r.newGross, p.minimumHousing);
                r.basic = sp.basic;
                r.housing = sp.housing;
                const Overtime o = NewOvertime(r.rate5, r.rate6, r.basic, p.hours);
                r.ot1 = o.ot1;
                r.ot2 = o.ot2;
                // Tax is charged on the arrears total, not on the monthly raise.
                r.newTax = ArrearsTax(p.bands, r.arrears);
            }
        }
        out.push_back(std::move(r));
    }
    return out;
}

ArrearsUpdateResult UpdateArrears(TdmPayroll& dm) {
    Database& db = dm.db();
    const ArrearsParameters p = ReadArrearsParameters(dm);
    if (p.periodEnd.isNull()) throw EngineError("The pay period of the system parameters has no end date (EDATE)");
    const std::vector<ArrearsRow> rows = ArrearsRows(dm, p);
    ArrearsUpdateResult result;

    // Everything is checked before anything is written.
    std::set<std::string> recorded;
    {
        // Any EMPNO already in payhist stops the whole run, so running it twice is refused rather
        // than doubling the adjustment.
        Stmt h = db.prepare("SELECT EMPNO FROM payhist");
        while (h.step())
            if (!h.columnIsNull(0)) recorded.insert(h.column(0).toString());
    }
    std::vector<const ArrearsRow*> todo;
    for (const ArrearsRow& r : rows) {
        if (!(r.newGross > 0)) continue;
        if (!r.hasEmployee) {
            ++result.skippedNoEmployee;
            continue;
        }
        if (r.left) {
            ++result.skippedLeft;
            continue;
        }
        // Each refusal throws before the transaction opens, so nothing is written; rows that are
        // skipped are only counted.
        if (!r.refusal.empty()) throw EngineError("Employee " + r.empno + ": " + r.refusal + "; nothing was updated");
        if (recorded.count(r.empno))
            throw EngineError("Employee " + r.empno +
                              " already has his pay adjustment in the pay-adjustment history; nothing was updated");
        todo.push_back(&r);
    }

    Transaction t(db);
    Stmt hist = db.prepare("INSERT INTO payhist (EMPNO, TRANSDATE, TRANSTYPE, AMOUNT, DETAILS, STATUS) "
                           "VALUES (?1, ?2, 1, ?3, 'Pay Adjustment', 'IN')");
    Stmt emp = db.prepare("UPDATE payrf01 SET TAXADJ = ?2, OLDPAY = ?3, INCRAMNT = ?4, INCRDATE = ?5 WHERE EMPNO = ?1");
    Stmt trn = db.prepare("UPDATE payrf00 SET E11 = ?2, E1 = ?3, E2 = ?4, E19 = ?5, E20 = ?6 WHERE EMPNO = ?1");
    auto d = [](Money m) { return Value(static_cast<double>(m)); };
    for (const ArrearsRow* r : todo) {
        hist.bind(1, Value(r->empno));
        hist.bind(2, Value(p.periodEnd));
        hist.bind(3, d(r->basic));
        // The statement is reset after each step so it can be bound again for the next employee.
        hist.step();
        hist.reset();
        emp.bind(1, Value(r->empno));
        emp.bind(2, d(r->newTax));
        emp.bind(3, d(r->currentGross));
        emp.bind(4, d(r->raise));
        emp.bind(5, Value(p.periodEnd));
        emp.step();
        emp.reset();
        trn.bind(1, Value(r->empno));
        trn.bind(2, d(r->arrears));
        trn.bind(3, d(r->basic));
        trn.bind(4, d(r->housing));
        // E19 and E20 get the new overtime less the current E5 and E6: ot1 1500 with e5 1200
        // writes 300.
        trn.bind(5, d(r->ot1 - r->e5));
        trn.bind(6, d(r->ot2 - r->e6));
        trn.step();
        trn.reset();
        ++result.updated;
    }
    // The state of each of the three written tables is bumped inside the transaction, before the
    // commit.
    for (const char* table : {"payhist", "payrf01", "payrf00"}) db.bump(db.tableState(table));
    t.commit();
    return result;
}

}  // namespace zuna::arrears

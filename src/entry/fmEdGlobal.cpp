/*
 * Turns the pay rise dialog's texts into settings, works out each employee's new basic, housing
 * and overtime with the arrears due, and either lists those rows or writes them. ReadInteger and
 * ReadFloat check single values, and ReadPayRise builds PayRiseSettings from them. ComputePayRise
 * works on the amounts of one employee. The anonymous collect runs one query over the transaction,
 * employee and department tables and passes every row through ComputePayRise. PayRiseRows returns
 * that result unchanged, while ApplyPayRise collects inside a transaction, posts each row back to
 * payrf00 and then commits.
 */
#include "entry/fmEdGlobal.h"

#include <cctype>
#include <cmath>

#include "app/fmVarGlobal.h"
#include "entry/EntryCommon.h"

namespace zuna {

long long ReadInteger(const std::string& text) {
    std::string t = Trim(text);
    // The leading sign is skipped for the digit check but kept for stoll, so "-25" gives -25, and
    // a lone "-" fails because no digit follows it.
    size_t i = t.empty() || (t[0] != '-' && t[0] != '+') ? 0 : 1;
    // At most 15 digits keeps the value well inside long long, so stoll cannot overflow; empty or
    // blank text fails here too.
    bool ok = i < t.size() && t.size() - i <= 15;
    for (size_t k = i; ok && k < t.size(); ++k) ok = std::isdigit(static_cast<unsigned char>(t[k])) != 0;
    // The message quotes the text as it was given, before trimming.
    if (!ok) throw EntryError("'" + text + "' is not a valid integer value");
    return std::stoll(t);
}

double ReadFloat(const std::string& text) {
    // Commas are dropped as thousands separators, so "1,250.50" is read as "1250.50"; anything
    // else is left to parseNumber's own rules.
    std::string t;
    for (char c : text)
        if (c != ',') t += c;
    double d = 0;
    if (!parseNumber(t, d)) throw EntryError("'" + text + "' is not a valid floating point value");
    return d;
}

PayRiseSettings ReadPayRise(const PayRiseTexts& t) {
    PayRiseSettings s;
    // A blank date means no limit (nullopt); any other text must parse to a Date that is also
    // valid.
    auto date = [](const std::string& text) -> std::optional<Date> {
        if (Trim(text).empty()) return std::nullopt;
        auto d = Date::parse(text);
        if (!d || !d->valid()) throw EntryError("'" + text + "' is not a valid date");
        return d;
    };
    // The texts are read in this order and the first bad one throws: cut-off, engagement date,
    // percent, minimum housing, months, then the overtime pairs slot by slot.
    s.cutOff = date(t.cutOff);
    s.engagedAfter = date(t.engagedAfter);
    s.increasePercent = ReadFloat(t.percent);
    s.minimumHousing = ReadInteger(t.minimumHousing);
    s.arrearsMonths = ReadInteger(t.arrearsMonths);
    for (size_t i = 0; i < 5; ++i) {
        s.oldOvertime[i] = ReadFloat(t.oldOvertime[i]);
        s.newOvertime[i] = ReadFloat(t.newOvertime[i]);
    }
    return s;
}

PayRiseRow ComputePayRise(const PayRiseSettings& s, double e1, double e2, double e7, double cpay) {
    PayRiseRow r;
    // CPAY above 0 replaces E1 as the base of the rise and marks the row as pro-rated, which
    // ApplyPayRise uses to write CPAY too.
    r.prorated = cpay > 0;
    const long double basic = r.prorated ? cpay : e1;
    r.oldBasic = static_cast<double>(basic);
    r.oldHousing = e2;
    r.oldOvertime = e7;
    // The rise is computed in long double and rounded once. Example: basic 10000 at 10 percent
    // gives Round(11000) = 11000.
    const long double newBasic = Round(basic + basic * (static_cast<long double>(s.increasePercent) / 100));
    // Housing becomes 15 percent of the new basic only when E2 was not 0. The minimum is applied
    // afterwards, so with minimumHousing above 0 even an employee with E2 = 0 receives it.
    // Example: a new basic of 11000 gives 1650, and a minimum of 2000 lifts that to 2000.
    long double housing = e2 != 0 ? Round(newBasic * 0.15L) : 0;
    if (housing < s.minimumHousing) housing = static_cast<long double>(s.minimumHousing);
    if (e2 > housing) housing = e2;  // an allowance never goes down
    // Only an increase counts toward arrears: E2 = 1000 and new housing 2000 give a raise of 1000.
    const long double housingRaise = e2 < housing ? housing - e2 : 0;
    long double overtime = e7;
    bool matched = false;
    // The first slot whose old amount equals E7 exactly wins. The default slots all hold 0, so an
    // employee with E7 = 0 takes newOvertime[0]. An amount that matches no slot stays as it was.
    for (size_t i = 0; i < 5 && !matched; ++i)
        if (e7 == s.oldOvertime[i]) overtime = s.newOvertime[i], matched = true;
    if (!matched) overtime = e7 == 0 ? 0 : e7;
    const long double months = static_cast<long double>(s.arrearsMonths);
    r.newBasic = static_cast<double>(newBasic);
    r.newHousing = static_cast<double>(housing);
    r.newOvertime = static_cast<double>(overtime);
    // Overtime adds nothing to the arrears. Example: basic 10000 to 11000 and a housing raise of
    // 1000 over 3 months give 1000 * 3 + 1000 * 3 = 6000.
    r.arrears = static_cast<double>((newBasic - basic) * months + housingRaise * months);
    return r;
}

namespace {

// rows and cpay are filled in step: the CPAY value at an index belongs to the row at the same
// index.
struct RiseSource {
    std::vector<PayRiseRow> rows;
    std::vector<double> cpay;
};

RiseSource collect(TdmPayroll& dm, const PayRiseSettings& s) {
    Database& db = dm.db();
    // Pending changes are flushed first, so the query runs after them.
    db.flushPending();
    // An employee needs a transaction record (inner join), but his department may be missing (left
    // join). WHERE 1 = 1 lets each optional condition be appended with AND.
    std::string sql = "SELECT a.EMPNO, a.E1, a.E2, a.E7, a.CPAY, b.EMPNAME, b.EMPDEPT, c.DEPARTMENT FROM " +
                      quoteIdent(db.storedName("payrf00")) + " a JOIN " + quoteIdent(db.storedName("payrf01")) +
                      " b ON a.EMPNO = b.EMPNO LEFT JOIN " + quoteIdent(db.storedName("paydept")) +
                      " c ON b.EMPDEPT = c.CODE WHERE 1 = 1";
    // The window is open below and closed above: ENGDATE after engagedAfter, and on or before
    // cutOff.
    if (s.engagedAfter) sql += " AND b.ENGDATE > :mdatef";
    if (s.cutOff) sql += " AND b.ENGDATE <= :mdate";
    // An employee whose department is not in the department list still gets the rise; he is
    // listed under his department code with no name.
    sql += " AND b.ESTATUS = 'A' ORDER BY b.EMPDEPT, b.EMPNO";
    Stmt q = db.prepare(sql);
    if (s.engagedAfter) q.bind("mdatef", Value(*s.engagedAfter));
    if (s.cutOff) q.bind("mdate", Value(*s.cutOff));
    RiseSource out;
    // Column indexes follow the SELECT list: 0 number, 1 E1, 2 E2, 3 E7, 4 CPAY, 5 name, 6
    // department code, 7 department name.
    while (q.step()) {
        double cpay = q.columnDouble(4);
        PayRiseRow r = ComputePayRise(s, q.columnDouble(1), q.columnDouble(2), q.columnDouble(3), cpay);
        r.empno = q.column(0).toString();
        r.name = Trim(q.column(5).toString());
        r.dept = q.column(6).toString();
        r.deptName = Trim(q.column(7).toString());
        out.rows.push_back(std::move(r));
        out.cpay.push_back(cpay);
    }
    q.reset();
    return out;
}

}  // namespace

std::vector<PayRiseRow> PayRiseRows(TdmPayroll& dm, const PayRiseSettings& s) { return collect(dm, s).rows; }

std::vector<PayRiseRow> ApplyPayRise(TdmPayroll& dm, const PayRiseSettings& s) {
    // The transaction is opened before collect, so the reading and the writing share it; an
    // exception before commit leaves it uncommitted.
    Transaction tx(dm.db());
    RiseSource src = collect(dm, s);
    Table t(dm.db(), "payrf00");
    t.setIndexName("PRIMARY");
    t.open();
    int fE1 = t.field("E1"), fE2 = t.field("E2"), fE7 = t.field("E7"), fE10 = t.field("E10"), fCpay = t.field("CPAY");
    for (const PayRiseRow& r : src.rows) {
        // One missing transaction record stops the whole run, because the throw comes before
        // commit.
        if (!t.findKey({Value(r.empno)})) throw EntryError("The transaction record of employee " + r.empno + " is missing.");
        t.edit();
        t.setFloat(fE1, r.newBasic);
        // The next run restores a pro-rated employee's pay from CPAY: the rise goes there too.
        if (r.prorated) t.setFloat(fCpay, r.newBasic);
        t.setFloat(fE2, r.newHousing);
        t.setFloat(fE7, r.newOvertime);
        // E10 is overwritten with this run's arrears and not added to.
        t.setFloat(fE10, r.arrears);
        t.post();
    }
    t.close();
    tx.commit();
    // The rows handed back are the computed ones, and each of them was posted before the commit.
    return src.rows;
}

}  // namespace zuna

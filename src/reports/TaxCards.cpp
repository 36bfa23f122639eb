#include "reports/TaxCards.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "app/fmVarGlobal.h"
#include "data/ZunaData.h"
#include "engine/Database.h"
#include "engine/Dataset.h"

namespace zuna::report {

std::string CompanyParticulars::authority() const {
    if (country == "K") return "KENYA REVENUE AUTHORITY";
    if (country == "R") return "RWANDA REVENUE AUTHORITY";
    if (country == "T") return "TANZANIA REVENUE AUTHORITY";
    return "UGANDA REVENUE AUTHORITY";
}

std::string CompanyParticulars::currency() const { return country == "R" ? "FRW." : country == "K" ? "Kshs." : "Shs."; }

CompanyParticulars ReadCompany(TdmPayroll& dm) {
    CompanyParticulars c;
    Table& p = dm.paysys;
    p.first();
    c.country = fmVarGlobal().CountryCode;
    if (c.country.empty()) c.country = Trim(p.asString("COUNTRY")).substr(0, 1);
    c.name = Trim(p.asString("COMP_NAME"));
    c.pinno = Trim(p.asString("PINNO"));
    c.address1 = Trim(p.asString("ADDRESS1"));
    c.address2 = Trim(p.asString("ADDRESS2"));
    c.payeFile = Trim(p.asString("COMP_PAYE"));
    c.telephone = Trim(p.asString("TELEPHONE"));
    c.edate = p.asDate("EDATE");
    c.year = TaxYear::of(c.country, c.edate);
    Table& m = dm.payMain;
    if (!m.active()) m.open();
    m.first();
    c.penFixed = m.eof() ? 0 : m.asFloat("PEN_FIXED");
    return c;
}

namespace {
// The amounts the year change clears; a row with all of them 0 holds nothing of the year.
const char* const kYearAmounts[] = {"PAY",   "ROUND", "PEN_TAX", "BENEFIT", "HOUSING", "RPLUSH",  "TAXCH", "MPR",
                                    "UNUSED", "CFWD", "TAXDED",  "NSSF",    "NHIF",    "LASC",    "DROUGHT", "INTEREST"};

std::string notEmptyRow() {
    std::string s;
    for (const char* f : kYearAmounts) s += (s.empty() ? "" : " or ") + std::string("coalesce(a.") + f + ",0) <> 0";
    return "(" + s + ")";
}
}  // namespace

std::vector<CardEmployee> ReadTaxCards(TdmPayroll& dm, const TaxYear& year, const CardQuery& q) {
    Database& db = dm.db();
    for (const char* t : {"payrf01", "payrf04"}) db.registerPassword(t, db.key());
    std::string where;
    auto add = [&](const std::string& c) { where += (where.empty() ? "Where " : " And ") + c; };
    if (!q.from.empty()) add("b.Empno >= :mfrom");
    if (!q.to.empty()) add("b.Empno <= :mto");
    if (q.currentStaffOnly)
        add("(rtrim(b.Estatus) In ('A', 'L') Or (rtrim(b.Estatus) = 'D' And b.Terdate >= :tyfirst And b.Terdate <= :tylast))");
    const std::string group = Trim(q.jobGroup);
    if (!group.empty() && group != "000") add("rtrim(b.Empjobt) = :mgroup");

    std::map<std::string, size_t> at;
    std::vector<CardEmployee> out;
    {
        Query e(db, "Select b.Empno, b.Empname, b.Surname, b.Othernames, b.PINNo, b.Empjobt, b.Estatus, b.EngDate, "
                    "b.Terdate, b.BirthDate, b.Rent, b.Sex, b.Permcode From Payrf01 b " + where + " Order by b.Empno");
        if (!q.from.empty()) e.setParam("mfrom", Value(q.from));
        if (!q.to.empty()) e.setParam("mto", Value(q.to));
        if (q.currentStaffOnly) e.setParam("tyfirst", Value(year.first())), e.setParam("tylast", Value(year.last()));
        if (!group.empty() && group != "000") e.setParam("mgroup", Value(group));
        e.open();
        for (e.first(); !e.eof(); e.next()) {
            CardEmployee c;
            c.empno = Trim(e.asString(0)), c.empname = Trim(e.asString(1)), c.surname = Trim(e.asString(2));
            c.othernames = Trim(e.asString(3)), c.pinno = Trim(e.asString(4)), c.jobGroup = Trim(e.asString(5));
            c.status = Trim(e.asString(6)), c.engaged = e.asDate(7), c.left = e.asDate(8), c.born = e.asDate(9);
            c.rent = e.asFloat(10), c.sex = static_cast<int>(e.asInteger(11)), c.permcode = static_cast<int>(e.asInteger(12));
            at[e.asString(0)] = out.size();
            out.push_back(std::move(c));
        }
    }
    std::string hw = "Where " + notEmptyRow();
    if (q.payOnly) hw += " And coalesce(a.Pay,0) <> 0";
    // The year's rows are read one at a time, never held as a whole result: a company's year of
    // history costs only its cards.
    db.flushPending();
    Stmt h = db.prepare("Select a.Empno, a.Tmonth, a.Pay, a.Round, a.Benefit, a.Housing, a.Pen_tax, a.Interest, a.Rplush, "
                        "a.Taxch, a.Mpr, a.Unused, a.Cfwd, a.Taxded, a.Nssf, a.Nhif, a.Lasc, a.Basic, a.HAllowance "
                        "From Payrf04 a " + hw + " Order by a.Empno, a.Tmonth");
    while (h.step()) {
        auto it = at.find(h.column(0).toString());
        if (it == at.end()) continue;
        CardMonth m;
        m.month = std::atoi(Trim(h.column(1).toString()).c_str());
        if (m.month < 1 || m.month > 12) continue;
        if (!q.months.empty() && std::find(q.months.begin(), q.months.end(), m.month) == q.months.end()) continue;
        double* f[] = {&m.pay,  &m.round,  &m.benefit, &m.housing, &m.penTax, &m.interest, &m.rplush, &m.taxch, &m.mpr,
                       &m.unused, &m.cfwd, &m.taxded, &m.nssf, &m.nhif, &m.lasc, &m.basic, &m.hallowance};
        for (int i = 0; i < 17; ++i) *f[i] = h.columnIsNull(i + 2) ? 0 : h.columnDouble(i + 2);
        out[it->second].months.push_back(m);
    }
    if (!q.withoutHistory)
        std::erase_if(out, [](const CardEmployee& c) { return c.months.empty(); });
    return out;
}

std::array<double, 12> TaxByMonth(const std::vector<CardEmployee>& cards) {
    std::array<double, 12> t{};
    for (const CardEmployee& c : cards)
        for (const CardMonth& m : c.months) t[m.month - 1] += m.taxded;
    return t;
}

double TotalTax(const std::vector<CardEmployee>& cards) {
    double t = 0;
    for (const CardEmployee& c : cards)
        for (const CardMonth& m : c.months) t += m.taxded;
    return t;
}

size_t HistoryRows(const std::vector<CardEmployee>& cards) {
    size_t n = 0;
    for (const CardEmployee& c : cards) n += c.months.size();
    return n;
}

std::array<int, 3> QuarterMonths(int quarter) { return {3 * quarter - 2, 3 * quarter - 1, 3 * quarter}; }

std::string QuarterEnd(int quarter) {
    static const char* ends[] = {"31/03", "30/06", "30/09", "31/12"};
    return quarter >= 1 && quarter <= 4 ? ends[quarter - 1] : "";
}

}  // namespace zuna::report

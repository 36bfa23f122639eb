/*
 * Reads the company's particulars and each employee's tax-year history for the tax deduction
 * cards, and totals the cards' tax. CardReader opens two statements on its first next: the
 * selected employees of Payrf01 and their non-empty history rows of Payrf04, both in employee
 * number order. It then merges them, walking the history forward alongside the employees, and
 * hands out one employee per call. close releases both statements and ends the reader; restart
 * lets the next call open them again. ReadTaxCards gathers every card, and TaxByMonth, TotalTax
 * and HistoryRows sum the gathered months.
 */
#include "reports/TaxCards.h"

#include <algorithm>
#include <cstdio>

#include "app/fmVarGlobal.h"
#include "data/ZunaData.h"
#include "engine/Database.h"
#include "engine/Dataset.h"

namespace zuna::report {

// Any code other than K, R or T, an empty one included, gives the Uganda authority.
std::string CompanyParticulars::authority() const {
    if (country == "K") return "KENYA REVENUE AUTHORITY";
    if (country == "R") return "RWANDA REVENUE AUTHORITY";
    if (country == "T") return "TANZANIA REVENUE AUTHORITY";
    return "UGANDA REVENUE AUTHORITY";
}

// Likewise only R and K have their own currency; every other code gives "Shs.".
std::string CompanyParticulars::currency() const { return country == "R" ? "FRW." : country == "K" ? "Kshs." : "Shs."; }

// The global country code wins; the first letter of paysys COUNTRY is used only when it is empty.
// The tax year follows from the country and EDATE. PEN_FIXED comes from payMain's first row,
// opening the table if needed, and is 0 when the table has no row.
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

// Gives "(coalesce(a.PAY,0) <> 0 or coalesce(a.ROUND,0) <> 0 or ...)", one term per amount, so a
// row is kept when any amount is non-zero; a null amount counts as 0.
std::string notEmptyRow() {
    std::string s;
    for (const char* f : kYearAmounts) s += (s.empty() ? "" : " or ") + std::string("coalesce(a.") + f + ",0) <> 0";
    return "(" + s + ")";
}
}  // namespace

// Trimmed here so that open's test against empty and "000" sees the bare group.
CardReader::CardReader(TdmPayroll& dm, const TaxYear& year, CardQuery q) : dm_(dm), year_(year), q_(std::move(q)) {
    q_.jobGroup = Trim(q_.jobGroup);
}

CardReader::~CardReader() = default;

// With ended_ set, next returns false until restart.
void CardReader::close() {
    employees_.reset();
    history_.reset();
    historyOn_ = false;
    ended_ = true;
}

void CardReader::restart() {
    close();
    ended_ = false;
}

// Current staff are those active or on leave, or terminated (D) within the tax year. An empty or
// "000" job group filters nothing. Each parameter is bound only when its clause was added to the
// Where.
void CardReader::open() {
    Database& db = dm_.db();
    for (const char* t : {"payrf01", "payrf04"}) db.registerPassword(t, db.key());
    std::string where;
    auto add = [&](const std::string& c) { where += (where.empty() ? "Where " : " And ") + c; };
    if (!q_.from.empty()) add("b.Empno >= :mfrom");
    if (!q_.to.empty()) add("b.Empno <= :mto");
    if (q_.currentStaffOnly)
        add("(rtrim(b.Estatus) In ('A', 'L') Or (rtrim(b.Estatus) = 'D' And b.Terdate >= :tyfirst And b.Terdate <= :tylast))");
    const bool byGroup = !q_.jobGroup.empty() && q_.jobGroup != "000";
    if (byGroup) add("rtrim(b.Empjobt) = :mgroup");
    std::string hw = "Where " + notEmptyRow();
    if (q_.payOnly) hw += " And coalesce(a.Pay,0) <> 0";
    // Rows a dataset posted but has not yet written are written first, so the cards see them.
    db.flushPending();
    // Both in employee number order by the same (binary) comparison, which the merge below repeats.
    employees_ = std::make_unique<Stmt>(
        db.prepare("Select b.Empno, b.Empname, b.Surname, b.Othernames, b.PINNo, b.Empjobt, b.Estatus, b.EngDate, "
                   "b.Terdate, b.BirthDate, b.Rent, b.Sex, b.Permcode From Payrf01 b " + where + " Order by b.Empno"));
    if (!q_.from.empty()) employees_->bind("mfrom", Value(q_.from));
    if (!q_.to.empty()) employees_->bind("mto", Value(q_.to));
    if (q_.currentStaffOnly) employees_->bind("tyfirst", Value(year_.first())), employees_->bind("tylast", Value(year_.last()));
    if (byGroup) employees_->bind("mgroup", Value(q_.jobGroup));
    history_ = std::make_unique<Stmt>(
        db.prepare("Select a.Empno, a.Tmonth, a.Pay, a.Round, a.Benefit, a.Housing, a.Pen_tax, a.Interest, a.Rplush, "
                   "a.Taxch, a.Mpr, a.Unused, a.Cfwd, a.Taxded, a.Nssf, a.Nhif, a.Lasc, a.Basic, a.HAllowance "
                   "From Payrf04 a " + hw + " Order by a.Empno, a.Tmonth"));
    // historyOn_ tells whether the history statement has a current row; this primes it with the
    // first one.
    historyOn_ = history_->step();
}

// The merge compares the untrimmed employee numbers by std::string order, as the Order by does.
// History rows are consumed even when skipped for a bad month or one outside q_.months, so they
// never reach the next employee. An employee with no kept month is passed over unless
// withoutHistory is set.
bool CardReader::next(CardEmployee& c) {
    if (ended_) return false;
    if (!employees_) open();
    for (;;) {
        if (!employees_->step()) {
            close();  // the statements go back to the engine: nothing stays open after the cards
            return false;
        }
        Stmt& e = *employees_;
        const std::string key = e.column(0).toString();
        // Reset so that nothing of the previous employee stays on the card.
        c = CardEmployee{};
        c.empno = Trim(key), c.empname = Trim(e.column(1).toString()), c.surname = Trim(e.column(2).toString());
        c.othernames = Trim(e.column(3).toString()), c.pinno = Trim(e.column(4).toString());
        c.jobGroup = Trim(e.column(5).toString()), c.status = Trim(e.column(6).toString());
        c.engaged = e.column(7).toDate(), c.left = e.column(8).toDate(), c.born = e.column(9).toDate();
        c.rent = e.columnIsNull(10) ? 0 : e.columnDouble(10);
        c.sex = static_cast<int>(e.columnInt(11)), c.permcode = static_cast<int>(e.columnInt(12));
        // History rows of numbers before this one belong to nobody on the cards.
        Stmt& h = *history_;
        while (historyOn_ && h.column(0).toString() < key) historyOn_ = h.step();
        for (; historyOn_ && h.column(0).toString() == key; historyOn_ = h.step()) {
            CardMonth m;
            m.month = std::atoi(Trim(h.column(1).toString()).c_str());
            if (m.month < 1 || m.month > 12) continue;
            if (!q_.months.empty() && std::find(q_.months.begin(), q_.months.end(), m.month) == q_.months.end()) continue;
            // The pointers follow the Select's columns 2 (Pay) to 18 (HAllowance), which is why
            // the loop below runs 17 times from column i + 2.
            double* f[] = {&m.pay,  &m.round,  &m.benefit, &m.housing, &m.penTax, &m.interest, &m.rplush, &m.taxch, &m.mpr,
                           &m.unused, &m.cfwd, &m.taxded, &m.nssf, &m.nhif, &m.lasc, &m.basic, &m.hallowance};
            for (int i = 0; i < 17; ++i) *f[i] = h.columnIsNull(i + 2) ? 0 : h.columnDouble(i + 2);
            c.months.push_back(m);
        }
        if (!c.months.empty() || q_.withoutHistory) return true;
    }
}

// The reader closes its statements itself once the employees run out.
std::vector<CardEmployee> ReadTaxCards(TdmPayroll& dm, const TaxYear& year, const CardQuery& q) {
    std::vector<CardEmployee> out;
    CardReader r(dm, year, q);
    for (CardEmployee c; r.next(c);) out.push_back(std::move(c));
    return out;
}

// Indexed by month - 1; the months CardReader keeps are always 1 to 12.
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

// Quarter 2 gives {4, 5, 6}; the quarter is not checked.
std::array<int, 3> QuarterMonths(int quarter) { return {3 * quarter - 2, 3 * quarter - 1, 3 * quarter}; }

// An empty string for a quarter outside 1 to 4.
std::string QuarterEnd(int quarter) {
    static const char* ends[] = {"31/03", "30/06", "30/09", "31/12"};
    return quarter >= 1 && quarter <= 4 ? ends[quarter - 1] : "";
}

}  // namespace zuna::report

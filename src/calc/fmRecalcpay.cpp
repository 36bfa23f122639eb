/*
 * Recalculates the closed months of the current tax year from their snapshot rows (employees in
 * paytemp1, transactions in paytemp0). It can apply a compounded percentage rise to basic pay,
 * resets housing, rederives earnings from the pay codes in payrf03, and reruns the monthly pay
 * stages without pro-rating, benefits, analysis, tax history, coins or the Rwanda stage.
 * ClosedMonthsOfTaxYear supplies the months, which become the snapshot filter. Plan only counts
 * what a run would touch. Recalculate writes inside one transaction under the computation lock,
 * and rolls back and rethrows on any failure.
 */
#include "calc/fmRecalcpay.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "app/fmVarGlobal.h"
#include "calc/Zunacalc.h"

namespace zuna {

namespace calc {

// The rise is applied twice, the second time on the already raised pay, and each step is rounded.
// For example, basic 1000 at rate 0.10 gives 100, then Round(0.10 * 1100) = 110, for a total rise
// of 210.
Money CompoundedRise(Money basic, Money rate) {
    const Money first = Round(rate * basic);
    return first + Round(rate * (basic + first));
}

// Housing is 15% of basic, rounded, but never below the minimum. Basic 10000 gives 1500; with a
// minimum of 2000 the result is 2000.
Money HousingForBasic(Money newBasic, Money minimumHousing) {
    const Money h = Round(newBasic * 0.15L);
    return minimumHousing > h ? minimumHousing : h;
}

// These record types divide by the month's hours, so the caller must handle hours of 0 before
// calling DerivedEarning for them.
bool DerivedByHours(const std::string& recType) { return recType == "H" || recType == "D" || recType == "C"; }

// H uses basic per hour; D uses basic plus housing per hour over an 8-hour day; C uses basic plus
// housing per hour; M uses a share of basic plus housing; any other type is rate times factor. For
// example, D with basic 8000, housing 1200, 184 hours, rate 2 and factor 1 gives 9200 / 184 * 8 *
// 2 = 800.
Money DerivedEarning(const std::string& recType, Money basic, Money housing, Money hours, Money rate, Money factor) {
    if (recType == "H") return basic / hours * rate * factor;
    if (recType == "D") return (basic + housing) / hours * 8 * rate * factor;
    if (recType == "C") return (basic + housing) / hours * rate * factor;
    if (recType == "M") return (basic + housing) * rate * factor;
    return rate * factor;
}

}  // namespace calc

using namespace calc;

namespace {

std::string twoDigits(int n) {
    char b[16];
    std::snprintf(b, sizeof b, "%02d", n);
    return b;
}

// A date counts as set only if it is neither null nor serial 0.
bool dateSet(const Date& d) { return !d.isNull() && d.serial() != 0; }

}  // namespace

// The result lists the months from the first month of the tax year up to the month before EDATE,
// oldest first. The tax year starts in month 1 when COUNTRY begins with K, otherwise in month 7.
// For example, with EDATE in March and a non-K country, count = (3 - 7 + 12) % 12 = 8, giving July
// of the previous year through February. With a K country and EDATE in January, the list is empty.
std::vector<ClosedMonth> ClosedMonthsOfTaxYear(TdmPayroll& dm) {
    Table& sys = dm.paysys;
    sys.first();
    if (sys.isEmpty()) throw EngineError("The system parameters (paysys) have no record");
    const Date end = sys.asDate("EDATE");
    if (!dateSet(end)) throw EngineError("The pay period of the system parameters has no end date (EDATE)");
    const std::string country = sys.asString("COUNTRY");
    const int first = !country.empty() && country[0] == 'K' ? 1 : 7;
    const int count = (end.month - first + 12) % 12;
    std::vector<ClosedMonth> out;
    for (int k = count; k >= 1; --k) {
        int m = end.month - k, y = end.year;
        if (m < 1) m += 12, --y;
        char yy[16];
        std::snprintf(yy, sizeof yy, "%04d", y);
        out.push_back({twoDigits(m), yy});
    }
    return out;
}

namespace {

// Joins the month/year pairs with Or. The texts match the snapshot's format: two-digit month and
// four-digit year.
std::string monthsFilter(const std::vector<ClosedMonth>& months) {
    std::string f;
    for (const ClosedMonth& c : months)
        f += (f.empty() ? "" : " Or ") + std::string("(PayMonth = '") + c.mm + "' And PayYear = '" + c.yyyy + "')";
    return f;
}

// The snapshot pairs of the closed months: tables of its own, so that the shared snapshot
// datasets keep their filters.
struct Snapshots {
    Table emp, trn;
    int iMonth, iYear, iTerdate;
    // trn is a detail of emp on PayMonth, PayYear and EMPNO, so trn.recordCount() always counts
    // the transactions of emp's current row.
    Snapshots(Database& db, const std::vector<ClosedMonth>& months) : emp(db, "paytemp1"), trn(db, "paytemp0") {
        emp.setName("RecalcEmployees");
        trn.setName("RecalcTransactions");
        emp.open();
        emp.setFilter(monthsFilter(months));
        emp.setFiltered(true);
        trn.open();
        trn.setMaster(&emp, "PayMonth;PayYear;EMPNO", "PayMonth;PayYear;EMPNO");
        iMonth = emp.field("PayMonth");
        iYear = emp.field("PayYear");
        iTerdate = emp.field("TERDATE");
    }
    // A leaver's snapshots are recomputed only in the month he left.
    bool leaverOutsideMonth() {
        // Compares the snapshot's trimmed month and year text against the month and year of
        // TERDATE.
        const Date left = emp.asDate(iTerdate);
        if (!dateSet(left)) return false;
        return Trim(emp.asString(iMonth)) != twoDigits(left.month) || Trim(emp.asString(iYear)) != std::to_string(left.year);
    }
};

// Holds the first payrf03 row found for a pay code from 1 to 25. A code with no row, or with
// factor 0, leaves its earning untouched.
struct DerivingCode {
    bool exists = false;
    long double factor = 0;
    std::string recType;
};

}  // namespace

TfmRecalcLogic::TfmRecalcLogic(TdmPayroll& dm) : dm_(dm) {}

// Uses the same classification order as Recalculate (leaver, then no transactions, then pair), but
// takes no lock and opens no transaction. An empty month list returns the summary rather than
// throwing.
RecalcSummary TfmRecalcLogic::Plan() {
    RecalcSummary s;
    const std::vector<ClosedMonth> months = ClosedMonthsOfTaxYear(dm_);
    for (const ClosedMonth& c : months) s.months.push_back(c.mm + "/" + c.yyyy);
    if (months.empty()) return s;
    dm_.db().flushPending();
    Snapshots snap(dm_.db(), months);
    for (snap.emp.first(); !snap.emp.eof(); snap.emp.next()) {
        if (snap.leaverOutsideMonth()) {
            ++s.leaversSkipped;
        } else if (snap.trn.recordCount() == 0) {
            ++s.withoutTransactions;
        } else {
            ++s.pairs;
        }
    }
    return s;
}

// Both inputs are checked before the lock is taken. The lock comes before the transaction, so a
// concurrent computation is refused before anything is opened.
RecalcSummary TfmRecalcLogic::Recalculate(const RecalcOptions& o) {
    if (!std::isfinite(static_cast<double>(o.percent)) || o.percent <= -100 || o.percent > 1000)
        throw EngineError("The increase of basic pay must be a percentage above -100 and at most 1000");
    if (!std::isfinite(static_cast<double>(o.minimumHousing)) || o.minimumHousing < 0)
        throw EngineError("The minimum housing must be an amount of 0 or more");
    RecalcSummary s;
    const std::vector<ClosedMonth> months = ClosedMonthsOfTaxYear(dm_);
    for (const ClosedMonth& c : months) s.months.push_back(c.mm + "/" + c.yyyy);
    if (months.empty()) throw EngineError(kNoClosedMonths);

    Database& db = dm_.db();
    ComputationLock running(db);
    Transaction t(db);
    Snapshots snap(db, months);
    Table& emp = snap.emp;
    Table& trn = snap.trn;
    try {
        PayStageSteps steps;
        steps.proRate = steps.benefits = steps.analysis = steps.history = steps.coins = false;
        steps.rwandaStage = false;
        PayStages stages(dm_, emp, trn, steps);
        int eXL2 = -1, eXL4 = -1, eXL6 = -1, tE5 = -1, tE6 = -1;
        // Fills XL2, XL4 and XL6 with gross pay and the recomputed E5 and E6, pairing with XL3 and
        // XL5, which hold E5 and E6 from before the rise. The field indices are captured by
        // reference and set further down, before the first compute call.
        stages.beforeEmployeePost = [&](const EmployeeWorkingValues& w) {
            emp.setFloat(eXL2, static_cast<double>(w.GrossPay));
            emp.setValue(eXL4, trn.value(tE5));
            emp.setValue(eXL6, trn.value(tE6));
        };

        // Hours of a working month and the pay codes that derive an earning from basic pay.
        Table& m = dm_.payMain;
        // HOURS is read from payMain's current row; the table is moved to its first row only when
        // unpositioned.
        if (m.recNo() == 0) m.first();
        const long double hours = m.asFloat("HOURS");
        std::array<DerivingCode, 26> codes{};
        {
            // Ordering by FNO then rowid, together with the exists check, keeps the first row for
            // each FNO. Rows with a null FNO or an FNO outside 1 to 25 are dropped.
            Stmt q = db.prepare("SELECT FNO, FACTOR, REC_TYPE FROM payrf03 ORDER BY FNO, rowid");
            while (q.step()) {
                if (q.columnIsNull(0)) continue;
                const long long fno = q.columnInt(0);
                if (fno < 1 || fno > 25 || codes[static_cast<size_t>(fno)].exists) continue;
                DerivingCode& c = codes[static_cast<size_t>(fno)];
                c.exists = true;
                c.factor = q.columnIsNull(1) ? 0 : q.columnDouble(1);
                c.recType = q.columnIsNull(2) ? std::string() : Trim(q.column(2).toString());
            }
        }
        const bool wholeUnits = fmVarGlobal().RoundToWholeUnits;
        // A percent of 10 gives a rate of 0.10.
        const long double rate = o.percent / 100;
        const Date today = o.today.isNull() ? Today() : o.today;

        const int eEMPNO = emp.field("EMPNO"), eOLDPAY = emp.field("OLDPAY"), eINCRDATE = emp.field("INCRDATE"),
                  eINCRAMNT = emp.field("INCRAMNT"), eTOTEARN = emp.field("TOTEARN");
        std::array<int, 11> eXL{};
        for (int n = 1; n <= 10; ++n) eXL[static_cast<size_t>(n)] = emp.field("XL" + std::to_string(n));
        std::array<int, 26> tE{}, tRATE{};
        for (int n = 1; n <= 25; ++n) {
            tE[static_cast<size_t>(n)] = trn.field("E" + std::to_string(n));
            tRATE[static_cast<size_t>(n)] = trn.field("RATE" + std::to_string(n));
        }
        eXL2 = eXL[2], eXL4 = eXL[4], eXL6 = eXL[6], tE5 = tE[5], tE6 = tE[6];

        for (emp.first(); !emp.eof(); emp.next()) {
            if (snap.leaverOutsideMonth()) {
                ++s.leaversSkipped;
                continue;
            }
            if (trn.recordCount() == 0) {
                ++s.withoutTransactions;
                continue;
            }
            const std::string empno = emp.asString(eEMPNO);
            const std::string month = Trim(emp.asString(snap.iMonth)) + "/" + Trim(emp.asString(snap.iYear));

            // The rise, remembered on the employee snapshot with the figures before it.
            if (o.percent != 0) {
                // Records the rise against the current basic: OLDPAY is the pay before the rise
                // and INCRAMNT the compounded rise. XL1 keeps the earlier TOTEARN, XL3 and XL5
                // keep E5 and E6 from before, and XL10 keeps the old housing from E2.
                const long double basic = trn.asFloat(tE[1]);
                emp.edit();
                emp.setFloat(eOLDPAY, static_cast<double>(basic));
                emp.setValue(eINCRDATE, Value(today));
                emp.setFloat(eINCRAMNT, static_cast<double>(CompoundedRise(basic, rate)));
                emp.setValue(eXL[1], emp.value(eTOTEARN));
                emp.setValue(eXL[3], trn.value(tE[5]));
                emp.setValue(eXL[5], trn.value(tE[6]));
                emp.setValue(eXL[10], trn.value(tE[2]));
            }

            // New basic and housing, then the earnings derived from them.
            trn.edit();
            const Value oldpay = emp.value(eOLDPAY);
            // With no rise in this run and no OLDPAY on record, E1 is kept as it is. Otherwise
            // basic is rebuilt as OLDPAY + INCRAMNT, so a later run at 0% reproduces an earlier
            // rise instead of compounding it again.
            const bool neverRaised = oldpay.isNull() || oldpay.toDouble() == 0;
            const long double basic =
                o.percent == 0 && neverRaised ? trn.asFloat(tE[1]) : oldpay.toDouble() + emp.asFloat(eINCRAMNT);
            trn.setFloat(tE[1], static_cast<double>(basic));
            const long double housing = HousingForBasic(basic, o.minimumHousing);
            trn.setFloat(tE[2], static_cast<double>(housing));
            for (size_t n = 1; n <= 25; ++n) {
                const DerivingCode& c = codes[n];
                if (!c.exists || c.factor == 0) continue;
                const long double r = trn.asFloat(tRATE[n]);
                long double amount = 0;
                // With HOURS at 0, an hour-based code writes 0 if its rate is 0. A nonzero rate
                // throws, and that rolls back the whole run.
                if (DerivedByHours(c.recType) && hours == 0) {
                    if (r != 0)
                        throw EngineError("Employee " + empno + ", month " + month + ": pay code " + std::to_string(n) +
                                          " is paid by the hour but the hours of a working month (HOURS) are 0");
                } else {
                    // Reads E1 and E2 again so that the new basic and housing set above feed the
                    // derivation.
                    amount = UnitRound(DerivedEarning(c.recType, trn.asFloat(tE[1]), trn.asFloat(tE[2]), hours, r, c.factor),
                                       wholeUnits);
                }
                trn.setFloat(tE[n], static_cast<double>(amount));
            }

            // The month's pay figures through the monthly stages, in the snapshot's own month; the
            // edits above are posted with theirs.
            stages.compute(std::stoi(Trim(emp.asString(snap.iMonth))));
            ++s.pairs;
        }
        t.commit();
    } catch (...) {
        // Edits still open are cancelled first, with their own errors ignored, so the rollback
        // always runs and the original exception is the one rethrown.
        for (Table* d : {&trn, &emp})
            try {
                if (d->editing()) d->cancel();
            } catch (...) {
            }
        t.rollback();
        throw;
    }
    return s;
}

}  // namespace zuna

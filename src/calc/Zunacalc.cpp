/*
 * Computes the payroll month: Zunacalc::Processpay takes an exclusive lock file and a database
 * transaction, and its Run reads the period, tax tables, pay codes and benefits, resolves field
 * indexes, empties the analysis and coin tables, then walks every employee row. For each employee
 * it totals earnings, deductions, loans and interest, works out the country's contributions and
 * tax through the calc rule functions, and writes the results back to the employee, transaction,
 * tax-history and coin tables. After the loop it stores the branch or department analysis, clears
 * leavers' tax history and stores the comparison with the previous month; the run is then stamped
 * and committed, or rolled back on any exception. PayStages drives the same Run over tables its
 * caller supplies, with some stages switched off, one employee per compute call.
 */
#include "calc/Zunacalc.h"

#include "calc/InputStamp.h"
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "app/fmVarGlobal.h"
#include "calc/CalcAnalysis.h"
#include "calc/CalcRules.h"

namespace zuna {

using namespace calc;

namespace {

// Pads to at least two digits: 3 gives "03", 12 gives "12"; the 16-byte buffer holds the text of
// any int.
std::string twoDigits(int n) {
    char b[16];
    std::snprintf(b, sizeof b, "%02d", n);
    return b;
}

// A date counts as set only when it is neither null nor serial 0, so an empty leaving date never
// excludes an employee from the run or from the analysis.
bool dateSet(const Date& d) { return !d.isNull() && d.serial() != 0; }

// Field indexes of a numbered family, slot 1 at [1].
template <size_t N>
void family(Table& t, const char* prefix, std::array<int, N>& out) {
    out[0] = -1;
    // Looks up prefix plus n for n from 1 to N-1: E with N 26 gives E1 to E25 in [1] to [25], LBAL
    // with N 11 gives LBAL1 to LBAL10, so a slot number indexes the array directly.
    for (size_t n = 1; n < N; ++n) out[n] = t.field(prefix + std::to_string(n));
}

}  // namespace

// The stages of one employee's month over a row pair: the run-level values read before the
// loop, the field indexes of the two rows, the analysis being gathered. The monthly run walks the
// live employee and transaction records with every step on; the recalculation of closed months
// walks the snapshot pairs with the steps it does not take switched off.
struct Zunacalc::Run {
    TdmPayroll& dm;
    Database& db;
    // Owned by the caller (Zunacalc::w_ or PayStages::w_), which resets it before each employee;
    // the stages only add to and assign its members.
    EmployeeWorkingValues& w;
    Table& emp;  // employee-shaped row
    Table& trn;  // transaction-shaped row, detail of emp
    // A copy of the caller's switches; each flag turns a stage of employee() on or off, and the
    // history flag also decides whether the history statements are prepared at all.
    PayStageSteps steps;
    // Null under PayStages; execute() dereferences it for Payzero and the counters, so only a run
    // with z set may call execute().
    Zunacalc* z = nullptr;  // the monthly run's counters and hook
    // Called by employee() after every result is set on the employee row and just before that row
    // is posted.
    std::function<void()> beforeEmployeePost;  // last writes to the employee row before it is posted

    // --- run-level values
    Date start, end;
    // Taken from EDATE, not from PERIOD; comparison() steps back one month from these.
    int periodMonth = 0, periodYear = 0;
    // After readRunValues it is always two characters between "01" and "12" by string comparison;
    // it keys every history row the run finds, writes or clears.
    std::string periodText;  // TMONTH of the tax-history row
    // First character of COUNTRY, or 0 when empty; the tax switch handles 'K', 'U', 'R' and 'T',
    // and any other value computes no contributions or tax.
    char country = 0;
    bool wholeUnits = true;
    // LASCACC minus 40, truncated to 16 bits: 45 gives slot 5; only 1 to 10 are loan slots, and an
    // invalid slot is an error only when July's Uganda service tax needs it.
    int lstSlot = 0;  // loan slot of the Uganda local service tax
    TaxParameters tax;
    NhifTable nhif{};
    LascTable lasc{};
    struct PayCode {
        bool exists = false, taxable = false, lowInterest = false;
        Value intrate;
    };
    // Indexed by pay-code number 1 to 60, [0] unused; earnings use 1 to 25 and loans 41 to 50.
    std::array<PayCode, 61> codes{};
    struct Benefit {
        bool active = false;
        double rate = 0, vactual = 0;
    };
    // Keyed by EMPNO text; each employee's benefits stay in the order the benefits table returned
    // them.
    std::unordered_map<std::string, std::vector<Benefit>> benefits;
    MonthAnalysis analysis;

    // --- employee master
    struct {
        // Field indexes in the employee row; this first line mostly holds inputs, though BENEFIT
        // and VNSSF are also written back.
        int EMPNO, EMPBRCH, EMPDEPT, SURNAME, OTHERNAMES, ENGDATE, TERDATE, HOUSED, PAYMENT, ODBFWD, NSFLAG,
            NSFLAG2, NHFLAG, PAFLAG, LAFLAG, UNFLAG, MORTGAGE, VNSSF, RELCFWD, BENEFIT, RENT, PENFLAG, PFSELF, PFCOMP,
            ALTPENS, INSURANCE, TAXADJ, DROUGHT, ODLM, OSOURCE, OTAX, REXEMPT, MORTINT;
        // The results the stages write onto the employee row; a closed Rwanda month reads several
        // of them back instead of computing them.
        int MPR, HALLOW, ODCR, TOTEARN, TOTDED, NETT, PENSIONS, PENSIONC, MISC9, ROUND, PAY, PEN_TAX, PAYE, NHIF,
            NSSF, LASC, MORTGAGE2;
    } P{};
    // --- transaction record
    struct {
        int CPAY;
        // 26 entries for earning slots 1 to 25; the deduction families have 16 for slots 1 to 15,
        // the loan families 11 for slots 1 to 10.
        std::array<int, 26> E, RATE;
        std::array<int, 16> D, DRATE;
        std::array<int, 11> LBAL, L, LN, S, I, IRATE;
        // -1 when the tax tables' code is not a deduction code (26 to 40); unionSlot and cotuSlot
        // throw on -1 instead of writing through it.
        int union_ = -1, cotu = -1;  // the deduction slots of union and COTU dues
    } T{};
    // --- tax history: the month's row of each employee is found by its key and written by
    // statements prepared once for the run (the detail view would read the employee's whole year
    // to reach it).
    static constexpr const char* kHistoryFields[] = {
        "PAY", "BASIC", "HALLOWANCE", "ROUND", "RPLUSH", "HOUSING", "BENEFIT", "TAXCH", "PEN_TAX", "PENC", "PENS",
        "MPR", "INSRLF", "UNUSED", "NSSF", "VNSSF", "NHIF", "LASC", "INTEREST", "TAXDED", "CFWD"};
    // Must equal the length of kHistoryFields and the number of values employee() passes to
    // writeHistory, in the same order.
    static constexpr int kHistoryCount = 21;
    // Empty unless steps.history; prepared by prepareHistory and released by historyDone once the
    // loop ends.
    std::optional<Stmt> histFind, histUpdate, histInsert;
    // Set by the first history write, so the flush happens once and historyDone bumps the table
    // only when it changed.
    bool historyWritten = false;

    // --- coin analysis
    struct {
        int EMPNO, EMPDEPT, EMPNAME, NETT;
        // Field indexes of the 15 count columns, in the order of the counts array employee()
        // builds from CoinCounts.
        std::array<int, 15> coins;
    } C{};

    // The analysis is grouped by branch when byBranch is set; PayStages always passes false.
    Run(TdmPayroll& dm, EmployeeWorkingValues& w, Table& emp, Table& trn, const PayStageSteps& steps, bool byBranch)
        : dm(dm), db(dm.db()), w(w), emp(emp), trn(trn), steps(steps), analysis(byBranch) {}

    // ------------------------------------------------------------ preparation

    void readRunValues() {
        Table& sys = dm.paysys;
        // Positions on the first system-parameter row; every read below takes its values from that
        // row.
        sys.first();
        if (sys.isEmpty()) throw EngineError("The system parameters (paysys) have no record: the payroll cannot be computed");
        start = sys.asDate("SDATE");
        end = sys.asDate("EDATE");
        // Both dates must be set and in order: an EDATE before SDATE, or either date empty, stops
        // the run before anything is written.
        if (!dateSet(start) || !dateSet(end) || end < start)
            throw EngineError("The pay period of the system parameters (SDATE " + start.dmy() + ", EDATE " + end.dmy() +
                              ") is not a valid period: the payroll cannot be computed");
        periodMonth = end.month;
        periodYear = end.year;
        std::string c = sys.asString("COUNTRY");
        country = c.empty() ? 0 : c[0];
        // The cast keeps only the low 16 bits of LASCACC - 40, so a value wider than 16 bits wraps
        // rather than growing.
        lstSlot = static_cast<int>(static_cast<std::int16_t>(sys.asInteger("LASCACC") - 40));
        // PERIOD as text, left-trimmed, one character given a leading 0.
        std::string period = sys.isNull("PERIOD") ? std::string() : sys.asString("PERIOD");
        // Left-trims PERIOD: " 3" becomes "3" and then "03"; "12" stays; an empty or null PERIOD
        // stays empty and fails the range check below.
        size_t b = period.find_first_not_of(' ');
        period = b == std::string::npos ? std::string() : period.substr(b);
        periodText = period.size() == 1 ? "0" + period : period;
        // The month of the tax year names the tax-history row: nothing may be written under another.
        if (periodText.size() != 2 || periodText < "01" || periodText > "12")
            throw EngineError("The pay month of the tax year (paysys PERIOD '" + period +
                              "') is not 1 to 12: the payroll cannot be computed");
        // When set, pro-rating and loan interest work in whole units.
        wholeUnits = fmVarGlobal().RoundToWholeUnits;

        Table& m = dm.payMain;  // the company's country row, as the login filtered it
        // When recNo reports 0 it moves to the first row; otherwise it uses the row it is on as it
        // stands.
        if (m.recNo() == 0) m.first();
        if (m.isEmpty())
            throw EngineError("The tax tables (payrf08) have no row for the country '" + std::string(1, country ? country : ' ') +
                              "': the payroll cannot be computed");
        auto f = [&m](const std::string& n) -> long double { return m.asFloat(n); };
        // Keeps only the low 16 bits and reads them as signed, so 65535 reads as -1; a code of 0
        // or below is treated by later stages as not configured.
        auto i16 = [&m](const std::string& n) { return static_cast<int>(static_cast<std::int16_t>(m.asInteger(n))); };
        tax.NSSF = f("NSSF");
        tax.MAXNSSF = f("MAXNSSF");
        tax.MAXNSSF2 = f("MAXNSSF2");
        tax.RELF1 = f("RELF1");
        tax.RELF2 = f("RELF2");
        tax.RELF3 = f("RELF3");
        tax.PEN_SELF = f("PEN_SELF");
        tax.PEN_COMP = f("PEN_COMP");
        tax.PEN_FIXED = f("PEN_FIXED");
        tax.MAXMORT = f("MAXMORT");
        tax.LOWINT1 = f("LOWINT1");
        tax.LOWINT2 = f("LOWINT2");
        // Five bands: k = 2 reads lower BRACKET_2, upper BRACKET_21, rate NRATE_2 and constant
        // CONST_2.
        for (int k = 1; k <= 5; ++k) {
            TaxBand& band = tax.bands[static_cast<size_t>(k - 1)];
            band.lower = f("BRACKET_" + std::to_string(k));
            band.upper = f("BRACKET_" + std::to_string(k) + "1");
            band.rate = f("NRATE_" + std::to_string(k));
            band.constant = f("CONST_" + std::to_string(k));
        }
        for (int k = 1; k <= 6; ++k) tax.URATE_[static_cast<size_t>(k - 1)] = f("URATE" + std::to_string(k));
        for (int k = 1; k <= 5; ++k) tax.URANGE_[static_cast<size_t>(k - 1)] = f("URANGE" + std::to_string(k));
        tax.URATE = f("URATE");
        tax.UNIONMAX = f("UNIONMAX");
        tax.UCOTU = f("UCOTU");
        tax.UTYPE = i16("UTYPE");
        tax.TAWUACC = i16("TAWUACC");
        tax.COTUACC = i16("COTUACC");

        Table& nh = dm.paynhif;
        nh.first();
        // Sixteen NHIF bands from the first row: n = 3 reads lower Nhif3, upper Nhif03 and amount
        // Nhif_3.
        for (int n = 1; n <= 16; ++n) {
            AmountBand& band = nhif[static_cast<size_t>(n - 1)];
            std::string k = std::to_string(n);
            band.lower = nh.asFloat("Nhif" + k);
            band.upper = nh.asFloat("Nhif0" + k);
            band.amount = nh.asFloat("Nhif_" + k);
        }
        Table& la = dm.paylasc;
        la.first();
        // Ten bands from the first row: n = 3 reads lower LASC3, upper LASC13 and amount LASC_3.
        for (int n = 1; n <= 10; ++n) {
            AmountBand& band = lasc[static_cast<size_t>(n - 1)];
            band.lower = la.asFloat("LASC" + std::to_string(n));
            band.upper = la.asFloat("LASC" + std::to_string(10 + n));
            band.amount = la.asFloat("LASC_" + std::to_string(n));
        }

        // Every pay code, whatever the user may see: the tax status of an earning and the rate of a
        // loan do not depend on who runs the computation.
        db.flushPending();
        {
            // Reads the table by SQL, after the flush above writes any posted rows still held;
            // ordering by rowid within FNO makes the lowest rowid the one kept when a code appears
            // twice.
            Stmt s = db.prepare("SELECT FNO, TAXABLE, LOAN_TYPE, INTRATE FROM payrf03 ORDER BY FNO, rowid");
            while (s.step()) {
                if (s.columnIsNull(0)) continue;
                std::int64_t fno = s.columnInt(0);
                // Null codes and codes outside 1 to 60 are skipped, so codes[] never goes out of
                // bounds.
                if (fno < 1 || fno > 60) continue;
                PayCode& pc = codes[static_cast<size_t>(fno)];
                if (pc.exists) continue;  // the first one counts
                pc.exists = true;
                pc.taxable = !s.columnIsNull(1) && s.columnInt(1) != 0;
                // A loan counts as low-interest only when LOAN_TYPE reads as the text "2".
                pc.lowInterest = !s.columnIsNull(2) && s.column(2).toString() == "2";
                // A null INTRATE stays a null Value, so employee() writes a null loan rate for
                // that code.
                pc.intrate = s.columnIsNull(3) ? Value() : Value(s.columnDouble(3));
            }
        }
        // Benefits in kind, in the order of the benefits table, with the taxable value it shows.
        if (steps.benefits) {
            Table& b = dm.EmpBenefits;
            const int iEmp = b.field("EMPNO"), iActive = b.field("BActive"), iRate = b.field("RATE");
            const int iActual = b.field("VActual");
            for (b.first(); !b.eof(); b.next()) {
                Value e = b.value(iEmp);
                // A benefit row without an EMPNO can belong to no employee and is dropped.
                if (e.isNull()) continue;
                Benefit ben;
                ben.active = b.asBoolean(iActive);
                ben.rate = b.asFloat(iRate);
                ben.vactual = b.asFloat(iActual);
                benefits[e.toString()].push_back(ben);
            }
        }
    }

    // Looked up once, so each employee's stages index fields by number; must follow readRunValues,
    // because the union and COTU slots are derived from the tax parameters it reads.
    void resolveFields() {
        Table& p = emp;
        P.EMPNO = p.field("EMPNO");
        P.EMPBRCH = p.field("EMPBRCH");
        P.EMPDEPT = p.field("EMPDEPT");
        P.SURNAME = p.field("SURNAME");
        P.OTHERNAMES = p.field("OTHERNAMES");
        P.ENGDATE = p.field("ENGDATE");
        P.TERDATE = p.field("TERDATE");
        P.HOUSED = p.field("HOUSED");
        P.PAYMENT = p.field("PAYMENT");
        P.ODBFWD = p.field("ODBFWD");
        P.NSFLAG = p.field("NSFLAG");
        P.NSFLAG2 = p.field("NSFLAG2");
        P.NHFLAG = p.field("NHFLAG");
        P.PAFLAG = p.field("PAFLAG");
        P.LAFLAG = p.field("LAFLAG");
        P.UNFLAG = p.field("UNFLAG");
        P.MORTGAGE = p.field("MORTGAGE");
        P.VNSSF = p.field("VNSSF");
        P.RELCFWD = p.field("RELCFWD");
        P.BENEFIT = p.field("BENEFIT");
        P.RENT = p.field("RENT");
        P.PENFLAG = p.field("PENFLAG");
        P.PFSELF = p.field("PFSELF");
        P.PFCOMP = p.field("PFCOMP");
        P.ALTPENS = p.field("ALTPENS");
        P.INSURANCE = p.field("INSURANCE");
        P.TAXADJ = p.field("TAXADJ");
        P.DROUGHT = p.field("DROUGHT");
        P.ODLM = p.field("ODLM");
        P.OSOURCE = p.field("OSOURCE");
        P.OTAX = p.field("OTAX");
        P.REXEMPT = p.field("REXEMPT");
        P.MORTINT = p.field("MORTINT");
        P.MPR = p.field("MPR");
        P.HALLOW = p.field("HALLOW");
        P.ODCR = p.field("ODCR");
        P.TOTEARN = p.field("TOTEARN");
        P.TOTDED = p.field("TOTDED");
        P.NETT = p.field("NETT");
        P.PENSIONS = p.field("PENSIONS");
        P.PENSIONC = p.field("PENSIONC");
        P.MISC9 = p.field("MISC9");
        P.ROUND = p.field("ROUND");
        P.PAY = p.field("PAY");
        P.PEN_TAX = p.field("PEN_TAX");
        P.PAYE = p.field("PAYE");
        P.NHIF = p.field("NHIF");
        P.NSSF = p.field("NSSF");
        P.LASC = p.field("LASC");
        P.MORTGAGE2 = p.field("MORTGAGE2");

        Table& t = trn;
        T.CPAY = t.field("CPAY");
        family(t, "E", T.E);
        family(t, "RATE", T.RATE);
        family(t, "D", T.D);
        family(t, "DRATE", T.DRATE);
        family(t, "LBAL", T.LBAL);
        family(t, "L", T.L);
        family(t, "LN", T.LN);
        family(t, "S", T.S);
        family(t, "I", T.I);
        family(t, "IRATE", T.IRATE);
        // Maps a deduction pay code to its D slot: code 30 gives slot 5, the field D5; a code
        // outside 26 to 40 gives 0.
        auto deductionSlot = [](int code) { return code - 25 >= 1 && code - 25 <= 15 ? code - 25 : 0; };
        // A code of 0 or below gives -1, which is never used because employee() checks TAWUACC > 0
        // first; a positive code outside 26 to 40 also gives -1 and unionSlot throws.
        T.union_ = tax.TAWUACC > 0 && deductionSlot(tax.TAWUACC) ? T.D[static_cast<size_t>(deductionSlot(tax.TAWUACC))] : -1;
        T.cotu = tax.COTUACC > 0 && deductionSlot(tax.COTUACC) ? T.D[static_cast<size_t>(deductionSlot(tax.COTUACC))] : -1;

        if (steps.history) prepareHistory();
    }

    void prepareHistory() {
        // Builds the three statements once for the whole run: ?1 to ?21 carry the amounts in
        // kHistoryFields order, ?22 the row key and ?23 the month.
        const std::string table = quoteIdent(db.storedName("payrf04"));
        std::string sets, cols, params;
        for (int i = 0; i < kHistoryCount; ++i) {
            const std::string f = quoteIdent(kHistoryFields[i]);
            const std::string n = "?" + std::to_string(i + 1);
            sets += (i ? ", " : "") + f + " = " + n;
            cols += ", " + f;
            params += ", " + n;
        }
        const std::string key = std::to_string(kHistoryCount + 1), month = std::to_string(kHistoryCount + 2);
        // With duplicate rows for an employee and month, the lowest rowid is the one updated.
        histFind.emplace(db.prepare("SELECT rowid FROM " + table + " WHERE EMPNO = ?1 AND TMONTH = ?2 ORDER BY rowid LIMIT 1"));
        // ?22 is the rowid found, so the update touches exactly the row the find returned.
        histUpdate.emplace(db.prepare("UPDATE " + table + " SET " + sets + " WHERE rowid = ?" + key));
        // A new row has every amount 0 beside the month's figures.
        histInsert.emplace(db.prepare("INSERT INTO " + table + " (EMPNO, TMONTH, DROUGHT, SAVINGS, LOWINT" + cols +
                                      ") VALUES (?" + key + ", ?" + month + ", 0, 0, 0" + params + ")"));
    }

    // Updates the employee's row for periodText, or inserts one when none exists; values must
    // follow kHistoryFields order.
    void writeHistory(const std::string& empno, const std::array<long double, kHistoryCount>& values) {
        if (!historyWritten) {
            // Posted history rows still held by the dataset are written before the first SQL find,
            // so it cannot miss a row and insert a duplicate; later calls skip the flush.
            db.flushPending(db.tableState("payrf04"));
            historyWritten = true;
        }
        Stmt& find = *histFind;
        find.bind(1, Value(empno));
        find.bind(2, Value(periodText));
        const bool found = find.step();
        const std::int64_t rowid = found ? find.columnInt(0) : 0;
        // Reset after reading the rowid so the same statement can be bound for the next employee.
        find.reset();
        // Both statements share ?1 to ?21; only the key binding differs below.
        Stmt& w = found ? *histUpdate : *histInsert;
        for (int i = 0; i < kHistoryCount; ++i) w.bind(i + 1, Value(static_cast<double>(values[static_cast<size_t>(i)])));
        if (found) {
            w.bind(kHistoryCount + 1, Value(static_cast<long long>(rowid)));
        } else {
            w.bind(kHistoryCount + 1, Value(empno));
            w.bind(kHistoryCount + 2, Value(periodText));
        }
        w.step();
        // Reset so the prepared statement can run again for the next employee.
        w.reset();
    }

    // Datasets on the tax history read it again.
    void historyDone() {
        // Datasets over payrf04 reread it only when this run wrote to it.
        if (historyWritten) db.bump(db.tableState("payrf04"));
        // Releases the prepared statements once the employee loop no longer needs them.
        histFind.reset();
        histUpdate.reset();
        histInsert.reset();
    }

    // The coin rows are added through a table of their own in natural order: each insert then
    // only appends to its rows, where the module's ordered view would read them all again.
    std::unique_ptr<Table> coins;

    void resolveCoinFields() {
        // A second Table over the coin table's name, opened after the coin rows are emptied, so
        // appends go straight to the end instead of through dm.paycoin's ordered view.
        coins = std::make_unique<Table>(db, dm.paycoin.tableName());
        coins->open();
        Table& c = *coins;
        C.EMPNO = c.field("EMPNO");
        C.EMPDEPT = c.field("EMPDEPT");
        C.EMPNAME = c.field("EMPNAME");
        C.NETT = c.field("NETT");
        // Same order as the counts array in employee(); the two lists must change together.
        const char* names[15] = {"TWENTYTHAO", "TENTHAO", "FIVETHAO", "THAO", "HUND5", "HUND2", "HUND", "FIFTY",
                                 "TWENT",      "TEN",     "FIVE",     "ONE",  "SUMUNI", "PENNY", "NDURU"};
        for (size_t i = 0; i < 15; ++i) C.coins[i] = c.field(names[i]);
    }

    void emptyAnalysis() {
        Table& a = dm.Payanal;
        // Removes from the first row until none are left, through the dataset rather than SQL.
        while (a.recordCount() > 0) {
            a.first();
            a.remove();
        }
    }

    // The coin table is emptied on its own: closed, opened for exclusive use, emptied, closed and
    // opened again for shared use, also when the emptying fails.
    void emptyCoins() {
        // Closes the shared dataset first, since it must be reopened in exclusive mode before
        // emptyTable is called.
        Table& c = dm.paycoin;
        c.close();
        try {
            c.setExclusive(true);
            c.open();
            c.emptyTable();
            c.close();
        } catch (...) {
            // Reopens the table shared before the exception leaves, so a failed emptying never
            // leaves it exclusive.
            reopenCoinsShared(dm);
            throw;
        }
        reopenCoinsShared(dm);
    }

    // A run restricted to some employees (a user limited to a job group) removes only the coin rows
    // of the employees in its view; the other employees' rows stay as their last run left them.
    void removeCoinsOfView() {
        // Rows posted but still held are written first, so the SQL delete sees them.
        db.flushPending();
        Table& p = pr();
        // Deletes by each EMPNO in the employee view, one bind and step per row, so employees
        // outside the view keep their coin rows.
        Stmt del = db.prepare("DELETE FROM payrf05 WHERE EMPNO = ?1");
        for (p.first(); !p.eof(); p.next()) {
            del.bind(1, p.value(P.EMPNO));
            del.step();
            del.reset();
        }
        // Marks the coin table changed so datasets over it read it again.
        db.bump(db.tableState(dm.paycoin.tableName()));
    }

    // The analysis of the whole company from the employees' stored results, in the order and with
    // the additions of a full run: every active employee except those whose leaving date lies
    // outside the period. A restricted run thus changes only its own employees' share.
    void companyAnalysisFromStored() {
        db.flushPending();
        // Discards what the loop gathered for the restricted view and starts again empty, keeping
        // the branch or department grouping.
        analysis = MonthAnalysis(analysis.byBranch());
        std::string sql =
            "SELECT p.EMPNO, p.EMPBRCH, p.EMPDEPT, p.TERDATE, p.PAYE, p.NSSF, p.VNSSF, p.NHIF, p.LASC, p.PENSIONS, "
            "p.ODLM, p.ODBFWD, p.TOTEARN, p.TOTDED, p.ODCR, p.NETT, t.rowid";
        auto fam = [&](const char* prefix, int n) {
            for (int i = 1; i <= n; ++i) sql += std::string(", t.") + prefix + std::to_string(i);
        };
        fam("E", 25), fam("RATE", 25), fam("D", 15), fam("DRATE", 15), fam("LBAL", 10), fam("LN", 10), fam("L", 10);
        fam("S", 10), fam("I", 10);
        // Joins each active employee to the transaction row with the lowest rowid; an employee
        // without one gets a null t.rowid in column 16.
        sql += " FROM payrf01 p LEFT JOIN payrf00 t ON t.rowid = (SELECT min(rowid) FROM payrf00 x WHERE x.EMPNO = p.EMPNO)"
               " WHERE p.ESTATUS = 'A' ORDER BY p.EMPNO";
        Stmt s = db.prepare(sql);
        // A null amount counts as 0.
        auto num = [&s](int i) -> long double { return s.columnIsNull(i) ? 0 : s.columnDouble(i); };
        // Offsets after the 17 fixed columns (0 to 16), in the order of the fam calls: E at 17 to
        // 41, RATE 42 to 66, D 67 to 81, DRATE 82 to 96, LBAL 97, LN 107, L 117, S 127, I 137.
        // They must follow the SELECT list.
        constexpr int cE = 17, cRATE = cE + 25, cD = cRATE + 25, cDRATE = cD + 15, cLBAL = cDRATE + 15, cLN = cLBAL + 10,
                      cL = cLN + 10, cS = cL + 10, cI = cS + 10;
        while (s.step()) {
            const Date left = s.column(3).toDate();
            // The same leaver test as the employee loop, so skipped employees stay out of this
            // analysis too.
            if (dateSet(left) && (left < start || left > end)) continue;
            AnalysisRow& row = analysis.rowOf(s.column(1).toString(), s.column(2).toString());
            // Only an employee with a transaction row adds earnings, deductions, loans, savings
            // and interest; the stored results below are added for every employee.
            if (!s.columnIsNull(16)) {
                for (int n = 1; n <= 25; ++n) {
                    // Null earnings and deductions are skipped together with their rate, as
                    // employee() skips them.
                    if (s.columnIsNull(cE + n - 1)) continue;
                    row.add(colE + n - 1, s.columnDouble(cE + n - 1));
                    row.add(colRATE + n - 1, num(cRATE + n - 1));
                }
                for (int n = 1; n <= 15; ++n) {
                    if (s.columnIsNull(cD + n - 1)) continue;
                    row.add(colD + n - 1, s.columnDouble(cD + n - 1));
                    row.add(colDRATE + n - 1, num(cDRATE + n - 1));
                }
                for (int n = 1; n <= 10; ++n)
                    row.add(colL + n - 1, LoanRepayment(num(cLBAL + n - 1), num(cLN + n - 1), num(cL + n - 1)));
                for (int n = 1; n <= 10; ++n)
                    if (!s.columnIsNull(cS + n - 1)) row.add(colS + n - 1, s.columnDouble(cS + n - 1));
                for (int n = 1; n <= 10; ++n) row.add(colI + n - 1, num(cI + n - 1));
            }
            row.add(colPAYE, num(4));
            row.add(colNSSF, num(5));
            row.add(colVNSSF, num(6));
            row.add(colNHIF, num(7));
            row.add(colLASC, num(8));
            row.add(colPENSIONS, num(9));
            row.add(colODLM, num(10) + num(11));
            row.add(colTOTEARN, num(12));
            row.add(colTOTDED, num(13));
            row.add(colODCR, num(14));
            row.add(colNETT, num(15));
        }
    }

    // Does nothing when the table is already open shared; otherwise closes it if open, reopens it
    // shared and registers the database key as its password.
    static void reopenCoinsShared(TdmPayroll& dm) {
        Table& c = dm.paycoin;
        if (c.active() && !c.exclusive()) return;
        if (c.active()) c.close();
        c.setExclusive(false);
        c.open();
        c.database().registerPassword(c.tableName(), c.database().key());
    }

    // ------------------------------------------------------------ helpers

    Table& pr() { return emp; }
    Table& tr() { return trn; }
    long double num(Table& t, int i) { return t.asFloat(i); }
    bool flag(Table& t, int i) { return t.asBoolean(i); }
    // Whether the employee has a transaction record (one being inserted counts).
    bool haveTransactions() { return tr().editing() || tr().recordCount() > 0; }
    // Edit the transaction record; an employee without one gets it here.
    void editTransactions() {
        // Only begins an edit when none is in progress, so consecutive stages share one edit until
        // the next post.
        if (!tr().editing()) tr().edit();
    }
    void postTransactions() { tr().post(); }
    void setT(int i, long double v) { tr().setFloat(i, static_cast<double>(v)); }
    void setP(int i, long double v) { pr().setFloat(i, static_cast<double>(v)); }
    // A loan slot is 1 to 10; the July reset is skipped on an invalid slot rather than failing.
    bool lstSlotValid() const { return lstSlot >= 1 && lstSlot <= 10; }
    void requireLstSlot() {
        // Adds 40 back, so the message shows the LASCACC value as entered.
        if (!lstSlotValid())
            throw EngineError("The local service tax is linked to pay code LASCACC " + std::to_string(lstSlot + 40) +
                              ", which is not a loan code (41 to 50): set \"Link for LST (UG)\" on the setup window");
    }

    // ------------------------------------------------------------ one employee

    // The stages on the current row pair; month: the month whose rules apply (Uganda's July).
    void employee(int month) {
        // Works on the current row pair; the caller positions both tables, and employee() posts
        // the rows it edits.
        Table& p = pr();
        const std::string empno = p.asString(P.EMPNO);

        // Inputs and reliefs.
        const Date engaged = p.asDate(P.ENGDATE), left = p.asDate(P.TERDATE);
        const bool housed = flag(p, P.HOUSED), nsflag = flag(p, P.NSFLAG), nsflag2 = flag(p, P.NSFLAG2);
        const bool nhflag = flag(p, P.NHFLAG), paflag = flag(p, P.PAFLAG), laflag = flag(p, P.LAFLAG);
        const bool unflag = flag(p, P.UNFLAG), mortgage = flag(p, P.MORTGAGE), penflag = flag(p, P.PENFLAG);
        const bool rexempt = flag(p, P.REXEMPT);
        const long double vnssf = num(p, P.VNSSF), relcfwd = num(p, P.RELCFWD), rent = num(p, P.RENT);
        const long double pfself = num(p, P.PFSELF), pfcomp = num(p, P.PFCOMP), insurance = num(p, P.INSURANCE);
        const long double taxadj = num(p, P.TAXADJ), drought = num(p, P.DROUGHT), odlm = num(p, P.ODLM);
        const long double odbfwd = num(p, P.ODBFWD), osource = num(p, P.OSOURCE), otax = num(p, P.OTAX);
        const long double mortint = num(p, P.MORTINT);
        // The alternative pension scheme is read only when PENFLAG is set; otherwise it is 0.
        const int altpens = penflag ? static_cast<int>(p.asInteger(P.ALTPENS)) : 0;
        const int payment = static_cast<int>(p.asInteger(P.PAYMENT));
        const Reliefs reliefs = ReliefsOf(tax, rexempt, insurance);
        w.PersonalRelief = reliefs.personal;
        w.InsuranceRelief = reliefs.insurance;

        // Pro-rated basic pay of joiners and leavers.
        if (steps.proRate) {
            BasicPay bp;
            bp.e1 = num(tr(), T.E[1]);
            bp.cpay = num(tr(), T.CPAY);
            // May rewrite E1 and CPAY for an employee engaged or leaving within the period; the
            // transaction row is edited and posted only when one of them was written.
            ProRateBasic(start, end, engaged, left, wholeUnits, bp);
            w.DaysWorked = bp.daysWorked;
            if (bp.wroteE1 || bp.wroteCpay) {
                editTransactions();
                if (bp.wroteCpay) setT(T.CPAY, bp.cpay);
                if (bp.wroteE1) setT(T.E[1], bp.e1);
                postTransactions();
            }
        }

        // With the analysis off, adds go to a local row that is thrown away, so the stages below
        // need no check of their own.
        AnalysisRow unused;
        AnalysisRow& row = steps.analysis ? analysis.rowOf(p.asString(P.EMPBRCH), p.asString(P.EMPDEPT)) : unused;

        // Earnings.
        if (haveTransactions()) {
            Table& t = tr();
            w.BasicPay = num(t, T.E[1]);
            w.HouseAllowance = num(t, T.E[2]);
            // Null earnings are skipped. Every amount adds to gross pay, but only when its pay
            // code exists and is taxable does it add to taxable pay: E3 counts only if code 3 has
            // a nonzero TAXABLE.
            for (int n = 1; n <= 25; ++n) {
                Value e = t.value(T.E[static_cast<size_t>(n)]);
                if (e.isNull()) continue;
                long double amount = e.toDouble();
                w.GrossPay += amount;
                row.add(colE + n - 1, amount);
                row.add(colRATE + n - 1, num(t, T.RATE[static_cast<size_t>(n)]));
                if (codes[static_cast<size_t>(n)].exists && codes[static_cast<size_t>(n)].taxable) w.TaxablePay += amount;
            }
        }

        // Union and COTU dues into their deduction slots.
        if (unflag) {
            // Dues are worked from basic pay and house allowance.
            UnionDues u = UnionDuesOf(tax, num(tr(), T.E[1]), num(tr(), T.E[2]));
            w.UnionDues = u.union_;
            w.CotuDues = u.cotu;
            editTransactions();
            // unionSlot and cotuSlot throw when the configured code is not a deduction code,
            // before any dues are written.
            if (tax.TAWUACC > 0) setT(unionSlot(), w.UnionDues);
            if (tax.COTUACC > 0) setT(cotuSlot(), w.CotuDues);
            postTransactions();
        } else if (tax.TAWUACC > 0) {
            editTransactions();
            setT(unionSlot(), 0);
            if (tax.COTUACC > 0) setT(cotuSlot(), 0);
            postTransactions();
        }

        // Deductions, loans, savings and loan interest.
        if (haveTransactions()) {
            Table& t = tr();
            // Null deductions are skipped, as are null earnings above.
            for (int n = 1; n <= 15; ++n) {
                Value d = t.value(T.D[static_cast<size_t>(n)]);
                if (d.isNull()) continue;
                w.TotalDeductions += d.toDouble();
                row.add(colD + n - 1, d.toDouble());
                row.add(colDRATE + n - 1, num(t, T.DRATE[static_cast<size_t>(n)]));
            }
            // In Uganda in July the service-tax slot starts again from nothing, so that a second
            // run of the month does not find last run's instalments in it.
            if (country == 'U' && month == 7 && lstSlotValid()) {
                // The row is posted before the repayment loop below reads the slot, so July's
                // repayment is worked from the zeroed values.
                const size_t k = static_cast<size_t>(lstSlot);
                editTransactions();
                setT(T.LBAL[k], 0);
                setT(T.LN[k], 0);
                setT(T.L[k], 0);
                postTransactions();
            }
            for (size_t n = 1; n <= 10; ++n) {
                // Each of the 10 loan slots adds the repayment LoanRepayment works out from
                // balance, loan amount and instalment.
                long double repaid = LoanRepayment(num(t, T.LBAL[n]), num(t, T.LN[n]), num(t, T.L[n]));
                w.TotalDeductions += repaid;
                row.add(colL + static_cast<int>(n) - 1, repaid);
            }
            for (size_t n = 1; n <= 10; ++n) {
                Value s = t.value(T.S[n]);
                if (s.isNull()) continue;
                w.TotalDeductions += s.toDouble();
                row.add(colS + static_cast<int>(n) - 1, s.toDouble());
            }
            // One edit covers the interest written into all 10 loan slots; it is posted after the
            // loop.
            editTransactions();
            for (size_t n = 1; n <= 10; ++n) {
                // Loan slot n is pay code 40 + n, so slots 1 to 10 are codes 41 to 50.
                const PayCode& code = codes[n + 40];
                bool lowInterest = false;
                if (code.exists) {
                    lowInterest = code.lowInterest;
                    // When the pay code exists its rate overwrites the stored one, a null rate
                    // included; without a pay code the stored rate stays.
                    t.setValue(T.IRATE[n], code.intrate);
                }
                Value rate = t.value(T.IRATE[n]);
                // A null rate is passed as no rate at all, not as 0.
                LoanInterest li = LoanInterestOf(tax, num(t, T.LBAL[n]), num(t, T.LN[n]),
                                                  rate.isNull() ? std::nullopt : std::optional<Money>(rate.toDouble()),
                                                  lowInterest, wholeUnits);
                // These two are reassigned on each of the 10 slots, so after the loop they hold
                // slot 10's figures; the sums go into TotalDeductions and LowInterestTotal.
                w.LoanInterest = li.interest;
                w.LowInterestBenefit = li.benefit;
                setT(T.I[n], li.interest);
                w.TotalDeductions += li.interest;
                // Adds the interest as stored in the field, after setFloat.
                row.add(colI + static_cast<int>(n) - 1, num(t, T.I[n]));
                w.LowInterestTotal += li.benefit;
            }
            postTransactions();
        }

        // Benefits in kind, with the low-interest benefit, into BENEFIT (pounds); a closed month
        // keeps the value it was paid with.
        p.edit();
        // With benefits off, the BENEFIT already on the record is used as it stands.
        if (!steps.benefits) {
            w.Benefit = num(p, P.BENEFIT);
        } else {
            const bool kenya = country == 'K';
            double benefit = 0;
            auto it = benefits.find(empno);
            if (it != benefits.end())
                for (const Benefit& b : it->second) {
                    if (!b.active) continue;
                    // Only active benefits count; each adds what BenefitAddition gives for the
                    // country, its actual value and rate.
                    benefit = static_cast<double>(benefit + BenefitAddition(kenya, b.vactual, b.rate));
                }
            // The low-interest total is divided by 20 and added: 600 adds 30. The housing stages
            // multiply BENEFIT back by 20.
            benefit = static_cast<double>(benefit + w.LowInterestTotal / 20);
            p.setFloat(P.BENEFIT, benefit);
            w.Benefit = benefit;
        }

        // Housing (Rwanda's needs its NSSF and NHIF and comes with its stage).
        if (housed) {
            long double h = 0;
            // Only Kenya and Uganda value housing here; any other country leaves h at 0.
            if (country == 'K') h = HousingValueKenya(w.TaxablePay, w.Benefit * 20, drought);
            else if (country == 'U') h = HousingValueUganda(w.TaxablePay, w.Benefit * 20, drought);
            // Rwanda's housing benefit is set inside its tax stage, where its NSSF and NHIF are
            // known.
            if (country != 'R') w.HousingBenefit = HousingBenefitOf(h);
        }
        if (country != 'R') w.NetHousing = NetHousingOf(w.HousingBenefit, rent);

        // The country's contributions, pension, mortgage relief and tax.
        auto alternativeSaving = [&]() -> std::optional<Money> {
            // Slot 0 means no alternative scheme; otherwise the saving in that S slot counts, or 0
            // when the employee has no transaction row.
            int slot = AlternativeSchemeSlot(penflag, altpens);
            if (!slot) return std::nullopt;
            return haveTransactions() ? num(tr(), T.S[static_cast<size_t>(slot)]) : 0.0L;
        };
        auto pension = [&](bool withAlternative) {
            // Tanzania calls this with withAlternative false, so its alternative pension gets no
            // saving.
            Pension pen = PensionOf(tax, penflag, pfself, pfcomp, w.BasicPay,
                                    withAlternative ? alternativeSaving() : std::nullopt);
            w.PensionSelf = pen.self;
            w.PensionCompany = pen.company;
            w.AlternativePension = pen.alternative;
        };
        // Reads the housing benefit, pension allowable and mortgage relief already set, so it is
        // called only after those.
        auto chargeable = [&](bool withOtherSource) {
            ChargeableInputs ci;
            ci.taxablePay = w.TaxablePay;
            ci.otherSource = osource;
            ci.housingBenefit = w.HousingBenefit;
            ci.rent = rent;
            ci.benefitPounds = w.Benefit;
            ci.pensionAllowable = w.PensionAllowable;
            ci.mortgageRelief = w.MortgageRelief;
            ci.liable = paflag;
            w.ChargeablePay = ChargeablePayOf(ci, withOtherSource);
        };
        // A closed Rwanda month keeps the statutory and tax figures it was paid with.
        const bool keepStatutory = country == 'R' && !steps.rwandaStage;
        if (keepStatutory) {
            w.Nssf = num(p, P.NSSF);
            w.Vnssf = num(p, P.VNSSF);
            w.Nhif = num(p, P.NHIF);
            w.Lasc = num(p, P.LASC);
            w.NetHousing = num(p, P.HALLOW);
            w.MortgageRelief = num(p, P.MORTGAGE2);
            w.PensionAllowable = num(p, P.PEN_TAX);
            w.ChargeablePay = num(p, P.ROUND);
            w.PensionSelf = num(p, P.PENSIONS);
            w.PensionCompany = num(p, P.PENSIONC);
        }
        // Keeping the statutory figures, and any country other than the four, goes to the default,
        // which computes nothing.
        switch (keepStatutory ? 0 : country) {
            case 'K': {
                Nssf n = NssfKenya(tax, nsflag, w.GrossPay, vnssf);
                VoluntaryNssf(tax, nsflag2, n);
                w.Nssf = n.nssf;
                w.Vnssf = n.vnssf;
                w.MortgageRelief = MortgageReliefOf(tax, mortgage, mortint);
                pension(true);
                // Kenya allows pension self, NSSF and the alternative pension; Uganda adds
                // voluntary NSSF.
                w.PensionAllowable = PensionAllowance(tax, w.PensionSelf + w.Nssf + w.AlternativePension);
                if (laflag) w.Lasc = BandAmount(lasc, w.BasicPay);
                if (nhflag) w.Nhif = BandAmount(nhif, w.GrossPay);
                chargeable(true);
                w.BandTax = BandTaxKenya(tax.bands, w.ChargeablePay);
                // The band tax is rounded and OTAX taken off.
                w.TaxCharged = Round(w.BandTax) - otax;
                break;
            }
            case 'U': {
                Nssf n = NssfUganda(tax, nsflag, w.GrossPay);
                w.Nssf = n.nssf;
                w.Vnssf = n.vnssf;
                w.MortgageRelief = MortgageReliefOf(tax, mortgage, mortint);
                pension(true);
                w.PensionAllowable =
                    PensionAllowance(tax, w.PensionSelf + w.Nssf + w.Vnssf + w.AlternativePension);
                if (nhflag) w.Nhif = BandAmount(nhif, w.BasicPay);
                chargeable(true);
                w.BandTax = BandTaxUganda(tax.bands, w.ChargeablePay, rexempt);
                w.TaxCharged = Round(w.BandTax) - otax;
                if (laflag) {
                    // The local service tax of the year is set in July and collected in four
                    // instalments through its loan slot.
                    long double annual = BandAmount(lasc, w.ChargeablePay - w.TaxCharged);
                    // Outside July nothing is charged through LASC here; the instalments come from
                    // the loan slot's repayment.
                    w.LstInstalment = 0;
                    w.Lasc = 0;
                    if (month == 7) {
                        requireLstSlot();
                        const size_t k = static_cast<size_t>(lstSlot);
                        w.LstAnnual = annual;
                        // An annual tax of 100000 gives four instalments of 25000.
                        w.LstInstalment = Round(annual / 4);
                        editTransactions();
                        setT(T.LN[k], w.LstAnnual);
                        setT(T.L[k], w.LstInstalment);
                        postTransactions();
                        // The deduction loop read this slot before these values were written, so
                        // July's repayment is added to the analysis here.
                        Table& t = tr();
                        row.add(colL + static_cast<int>(k) - 1,
                                LoanRepayment(num(t, T.LBAL[k]), num(t, T.LN[k]), num(t, T.L[k])));
                    }
                }
                break;
            }
            case 'R': {
                Nssf n = NssfRwanda(tax, nsflag, w.GrossPay, vnssf);
                VoluntaryNssf(tax, nsflag2, n);
                w.Nssf = n.nssf;
                w.Vnssf = n.vnssf;
                w.MortgageRelief = MortgageReliefOf(tax, mortgage, mortint);
                pension(true);
                w.PensionAllowable = PensionAllowance(tax, w.PensionSelf + w.Nssf + w.AlternativePension);
                if (nhflag) w.Nhif = BandAmount(nhif, w.GrossPay);
                if (housed)
                    w.HousingBenefit = HousingBenefitOf(
                        HousingValueRwanda(w.TaxablePay, w.Benefit * 20, w.Nhif, w.Nssf, w.Lasc, drought));
                w.NetHousing = NetHousingOf(w.HousingBenefit, rent);
                chargeable(true);
                w.BandTax = BandTaxKenya(tax.bands, w.ChargeablePay);
                w.TaxCharged = Round(w.BandTax) - otax;
                // One percent of gross less NSSF and tax charged, rounded: (500000 - 15000 -
                // 85000) × 0.01 gives 4000.
                if (laflag) w.Lasc = Round((w.GrossPay - w.Nssf - w.TaxCharged) * 0.01L);
                break;
            }
            case 'T': {
                Nssf n = NssfTanzania(tax, nsflag, w.BasicPay);
                w.Nssf = n.nssf;
                w.Vnssf = n.vnssf;
                w.MortgageRelief = MortgageReliefOf(tax, mortgage, mortint);
                pension(false);
                if (laflag) w.Lasc = BandAmount(lasc, w.BasicPay);
                if (nhflag) w.Nhif = BandAmount(nhif, w.BasicPay);
                chargeable(false);
                w.BandTax = BandTaxTanzania(tax.bands, w.ChargeablePay);
                // Tanzania's band tax is used as it comes: neither rounded nor reduced by OTAX.
                w.TaxCharged = w.BandTax;
                break;
            }
            default: break;
        }

        // The month's row of the tax history.
        const TaxSettlement settled = SettleTax(taxadj, w.TaxCharged, reliefs, relcfwd);
        w.TaxDue = settled.taxDue;
        w.Paye = settled.paye;
        w.Misc9 = settled.misc9;
        // A closed Rwanda month also keeps the PAYE and MISC9 it was paid with.
        if (keepStatutory) {
            w.Paye = num(p, P.PAYE);
            w.Misc9 = num(p, P.MISC9);
        }
        if (steps.history)
            writeHistory(empno, {w.TaxablePay, w.BasicPay, w.HouseAllowance, w.ChargeablePay, w.ChargeablePay, w.NetHousing,
                             w.Benefit, w.TaxCharged, w.PensionAllowable, w.PensionCompany, w.PensionSelf,
                             w.PersonalRelief, w.InsuranceRelief, relcfwd, w.Nssf, w.Vnssf, w.Nhif,
                             country == 'U' ? w.LstInstalment : w.Lasc, w.MortgageRelief, settled.taxDeducted,
                             settled.reliefCarried});

        // Results on the employee record, total deductions and net pay.
        setP(P.NSSF, w.Nssf);
        setP(P.VNSSF, w.Vnssf);
        setP(P.NHIF, w.Nhif);
        setP(P.LASC, w.Lasc);
        setP(P.HALLOW, w.NetHousing);
        setP(P.MORTGAGE2, w.MortgageRelief);
        setP(P.TOTEARN, w.GrossPay);
        setP(P.PAY, w.TaxablePay);
        setP(P.ROUND, w.ChargeablePay);
        setP(P.PEN_TAX, w.PensionAllowable);
        setP(P.PAYE, w.Paye);
        setP(P.MISC9, w.Misc9);
        // LstInstalment is added separately because the loan loop saw the service-tax slot before
        // it was set.
        w.TotalDeductions = w.TotalDeductions + w.Nssf + w.Nhif + w.Lasc + odlm + odbfwd + w.Paye + w.PensionSelf +
                            w.LstInstalment;
        // Gives the net pay and overdraft kept in the working values, and the NETT and ODCR
        // written to the record.
        const calc::NetPay net = NetPayOf(w.GrossPay, w.TotalDeductions);
        w.NetPay = net.net;
        w.Overdraft = net.overdraft;
        setP(P.TOTDED, w.TotalDeductions);
        setP(P.PENSIONS, w.PensionSelf);
        setP(P.PENSIONC, w.PensionCompany);
        setP(P.NETT, net.nett);
        setP(P.ODCR, net.odcr);
        setP(P.MPR, w.PersonalRelief);
        // The caller's last chance to change the employee row; everything below it reads the row
        // as posted.
        if (beforeEmployeePost) beforeEmployeePost();
        p.post();

        // Notes and coins of a cash payment.
        if (steps.coins && payment == 1 && w.NetPay > 0) {
            // Only a cash payment (PAYMENT 1) with a positive net pay gets a coin row; Uganda's
            // breakdown differs.
            CoinCounts c = CoinsOf(w.NetPay, country == 'U');
            const std::int64_t counts[15] = {c.twentyThousand, c.tenThousand, c.fiveThousand, c.thousand, c.fiveHundred,
                                             c.twoHundred,     c.hundred,     c.fifty,        c.twenty,   c.ten,
                                             c.five,           c.one,         c.halfUnit,     c.tenCents, c.fiveCents};
            for (size_t i = 0; i < 15; ++i) w.Coins[i] = counts[i];
            Table& coin = *coins;
            // Appended through the table from resolveCoinFields, not through dm.paycoin.
            coin.append();
            coin.setValue(C.EMPNO, Value(empno));
            coin.setValue(C.EMPDEPT, Value(p.asString(P.EMPDEPT)));
            // Stored as trimmed surname, a comma, then trimmed other names.
            coin.setValue(C.EMPNAME, Value(Trim(p.asString(P.SURNAME)) + "," + Trim(p.asString(P.OTHERNAMES))));
            for (size_t i = 0; i < 15; ++i) coin.setFloat(C.coins[i], static_cast<double>(counts[i]));
            coin.setFloat(C.NETT, static_cast<double>(w.NetPay));
            coin.post();
        }

        // The employee's results into the analysis row, as posted.
        row.add(colPAYE, num(p, P.PAYE));
        row.add(colNSSF, num(p, P.NSSF));
        row.add(colVNSSF, num(p, P.VNSSF));
        row.add(colNHIF, num(p, P.NHIF));
        row.add(colLASC, num(p, P.LASC));
        row.add(colPENSIONS, num(p, P.PENSIONS));
        row.add(colODLM, num(p, P.ODLM) + num(p, P.ODBFWD));
        row.add(colTOTEARN, num(p, P.TOTEARN));
        row.add(colTOTDED, num(p, P.TOTDED));
        row.add(colODCR, num(p, P.ODCR));
        row.add(colNETT, num(p, P.NETT));

        // Called after each computed employee; never called for the employees the loop skips.
        if (z && z->afterEmployee) z->afterEmployee(empno);
    }

    // Returns the field index of the union slot; throws when the code is not a deduction code.
    int unionSlot() {
        if (T.union_ < 0)
            throw EngineError("The union dues code TAWUACC " + std::to_string(tax.TAWUACC) +
                              " is not a deduction code (26 to 40): correct \"Union Code\" on the tax tables");
        return T.union_;
    }
    int cotuSlot() {
        if (T.cotu < 0)
            throw EngineError("The COTU dues code COTUACC " + std::to_string(tax.COTUACC) +
                              " is not a deduction code (26 to 40): correct \"Cotu Code\" on the tax tables");
        return T.cotu;
    }

    // ------------------------------------------------------------ after the loop

    // Leavers the run did not compute (left before the period began, or leaving after it ended)
    // keep their pay figures out of the month's tax history, active or not, of any job group. An
    // employee leaving within the period was computed: his row keeps the figures of his last
    // payslip, so the tax deducted on it reaches the cards and returns.
    void clearLeaversHistory() {
        // Writes held rows first so the SQL reads and the update below see them.
        db.flushPending();
        std::vector<std::string> leavers;
        {
            Stmt s = db.prepare("SELECT EMPNO, TERDATE FROM payrf01 WHERE TERDATE IS NOT NULL");
            while (s.step()) {
                if (s.columnIsNull(0)) continue;
                Date d = s.column(1).toDate();
                // The same leaving test as the loop, over every employee with a leaving date, not
                // only those in the view.
                if (dateSet(d) && (d < start || d > end)) leavers.push_back(s.column(0).toString());
            }
        }
        if (leavers.empty()) return;
        // Zeroes 16 amount fields; BASIC, HALLOWANCE, PENC, PENS and INSRLF are left as they are.
        Stmt u = db.prepare(
            "UPDATE payrf04 SET PAY = 0, ROUND = 0, HOUSING = 0, RPLUSH = 0, BENEFIT = 0, TAXCH = 0, PEN_TAX = 0, "
            "MPR = 0, UNUSED = 0, NSSF = 0, VNSSF = 0, NHIF = 0, LASC = 0, INTEREST = 0, CFWD = 0, TAXDED = 0 "
            "WHERE EMPNO = ?1 AND TMONTH = ?2");
        for (const std::string& e : leavers) {
            u.bind(1, Value(e));
            u.bind(2, Value(periodText));
            u.step();
            u.reset();
        }
        // Marks the history changed so its datasets read it again.
        db.bump(db.tableState("payrf04"));
    }

    void comparison() {
        // January goes back to December of the year before; any other month to the one before it
        // in the same year.
        const int month = periodMonth == 1 ? 12 : periodMonth - 1;
        const int year = periodMonth == 1 ? periodYear - 1 : periodYear;
        const std::string mm = twoDigits(month);
        char yy[16];
        std::snprintf(yy, sizeof yy, "%04d", year);
        // The snapshot tables are left as the comparison leaves them: filter text of the month, off.
        const std::string filter = "PayMonth = '" + mm + "' And PayYear = '" + yy + "'";
        for (Table* t : {&dm.paytemp01, &dm.Paytemp00}) {
            // The filter text is set but switched off, so the tables stay unfiltered.
            t->setFilter(filter);
            t->setFiltered(false);
        }
        // Stores the comparison from this run's analysis for the previous month and the period
        // dates.
        analysis.storeComparison(db, dm.PayTanal, mm, yy, start, end);
    }

    void execute(const std::function<void(int)>& gauge) {
        // A user limited to a job group computes only that group's employees.
        const bool restricted = fmVarGlobal().employeeFilter() != "Estatus = 'A'";
        // Another program's run may have rewritten these tables since this program last read
        // them: read them afresh, so that nothing stale is taken for the current rows.
        for (Table* t : {&dm.payroll, &dm.Transactions, &dm.payhist, &dm.Payanal, &dm.PayTanal})
            if (t->active() && !t->editing()) t->refresh();
        // Order matters: run values before field indexes, the emptying before the coin table is
        // reopened, and the loop before the analysis is stored.
        readRunValues();
        resolveFields();
        emptyAnalysis();
        // A restricted run keeps other employees' coin rows; a full run empties the coin table.
        if (restricted)
            removeCoinsOfView();
        else
            emptyCoins();
        resolveCoinFields();

        Table& p = pr();
        p.first();
        // Progress is counted over the employee rows in view.
        RunGauge g(p.recordCount());
        int shown = -1;
        // The gauge is called only when the percentage changes.
        auto show = [&](int v) {
            if (v != shown && gauge) gauge(v);
            shown = v;
        };
        show(0);
        for (; !p.eof(); p.next()) {
            show(g.row());
            // The working values are reset before each row, skipped leavers included.
            z->Payzero();
            const Date left = p.asDate(P.TERDATE);
            // An employee whose leaving date falls outside the period is counted skipped and left
            // untouched.
            if (dateSet(left) && (left < start || left > end)) {
                ++z->skipped_;
                continue;
            }
            employee(periodMonth);
            ++z->computed_;
        }

        historyDone();
        // A restricted run rebuilds the analysis from every active employee's stored results, so
        // the company totals cover all employees.
        if (restricted) companyAnalysisFromStored();
        analysis.store(dm.Payanal);
        // After historyDone, so it runs on payrf04 as the loop left it.
        clearLeaversHistory();
        g.finish();
        show(100);
        comparison();
        // Leaves the employee table on its first row.
        p.first();
    }
};

Zunacalc::Zunacalc(TdmPayroll& dm) : dm_(dm) {}
Zunacalc::~Zunacalc() = default;

// Resets the working values to their defaults.
void Zunacalc::Payzero() { w_ = EmployeeWorkingValues{}; }

ComputationLock::ComputationLock(Database& db) {
    // The lock lives in a file in the database's lock folder, so runs from separate processes meet
    // on the same file.
    const std::string path = db.lockFolder() + "/computation.lck";
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) throw EngineError("Cannot open the lock file " + path);
    // Non-blocking: when another run holds the lock this fails at once with kAlreadyRunning rather
    // than waiting.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd_);
        throw EngineError(Zunacalc::kAlreadyRunning);
    }
}

// Closing the descriptor releases the lock.
ComputationLock::~ComputationLock() { ::close(fd_); }

PayStages::PayStages(TdmPayroll& dm, Table& employees, Table& transactions, const PayStageSteps& steps)
    : run_(std::make_unique<Zunacalc::Run>(dm, w_, employees, transactions, steps, false)) {
    run_->readRunValues();
    run_->resolveFields();
    // Passes this object's working values to the caller's hook; a hook left empty is skipped.
    run_->beforeEmployeePost = [this] {
        if (beforeEmployeePost) beforeEmployeePost(w_);
    };
}

PayStages::~PayStages() = default;

const EmployeeWorkingValues& PayStages::compute(int month) {
    // Resets the working values and runs the stages on the current row pair; the reference stays
    // valid until the next compute.
    w_ = EmployeeWorkingValues{};
    run_->employee(month);
    return w_;
}

bool PayStages::haveTransactions() { return run_->haveTransactions(); }
char PayStages::country() const { return run_->country; }
const calc::TaxParameters& PayStages::tax() const { return run_->tax; }

void Zunacalc::Processpay(const std::function<void(int)>& gauge) {
    // The counters start at 0 each run; execute() counts computed and skipped employees into them.
    computed_ = skipped_ = 0;
    Payzero();
    // Taken before the transaction begins, so the transaction ends before the lock is released.
    ComputationLock running(dm_.db());
    Transaction t(dm_.db());
    try {
        // PayStageSteps{} runs every stage; the analysis groups by branch when the global setting
        // says so.
        Run run(dm_, w_, dm_.payroll, dm_.Transactions, PayStageSteps{}, fmVarGlobal().BranchAnalysis);
        run.z = this;
        run.execute(gauge);
        // Written inside the transaction, so the stamp lands only together with the results it
        // describes.
        RecordComputation(dm_);  // the stamp that tells printing whether the results are current
        t.commit();
    } catch (...) {
        // Nothing of the run may land: drop the edits in progress, roll back, and leave the coin
        // table open for shared use whatever state the failure left it in.
        for (Table* d : {&dm_.payroll, &dm_.Transactions, &dm_.payhist, &dm_.paycoin, &dm_.Payanal, &dm_.PayTanal}) {
            // Each cancel is guarded on its own, so one failure neither skips the others nor the
            // rollback.
            try {
                if (d->active() && d->editing()) d->cancel();
            } catch (...) {
            }
        }
        t.rollback();
        try {
            // A failure while reopening is swallowed so the original exception reaches the caller.
            Run::reopenCoinsShared(dm_);
        } catch (...) {
        }
        // Rethrows the original exception after cleanup.
        throw;
    }
}

}  // namespace zuna

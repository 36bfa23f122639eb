// The back-dated pay rise on the command line: the recalculation of the closed months, the arrears
// of a new gross pay, the month-by-month new pay of one employee and the write-back of the overtime
// arrears, through the same logic as their windows.
#include <cmath>
#include <sstream>

#include "app/MenuRights.h"
#include "app/Session.h"
#include "app/fmVarGlobal.h"
#include "calc/fmRecalcpay.h"
#include "cli/Cli.h"
#include "period/EdArrears.h"
#include "period/fmArrears.h"

namespace zuna::cli {

namespace {

// The Tools menu, where the pay-rise tools live, is shown to the user.
void requireTools(TdmPayroll& dm, const std::string& command) {
    const VarGlobal& g = fmVarGlobal();
    // The user's row must be found in PayUsers before the menu rules run, because ReadUserRights
    // is handed the users table right after this locate; a missing user stops with exit 1.
    if (!dm.PayUsers.locate("USER", Value(g.CurrentUser))) throw CliError("The user " + g.CurrentUser + " is not in the users table", 1);
    MenuState m;
    // Builds the menu state the main window would show: the activation rules from the globals come
    // first, then the user's rights are laid over them, and the Tools menu must end up both
    // visible and enabled.
    ApplyActivationRules(m, g);
    UpdateMenuItems(m, g, ReadUserRights(dm.PayUsers), 0);
    if (!m.isVisible(MenuItem::ToolsMenu) || !m.isEnabled(MenuItem::ToolsMenu))
        throw CliError("The user " + g.CurrentUser + " has no right to the " + command + " command", 1);
}

// An absent option yields the default, so the caller checks presence itself where the option is
// required. A present value must parse as a finite number: "--percent 7.5" gives 7.5, while
// "--percent x" or an infinite value is a usage error with exit 2.
double numberOption(Context& c, const std::string& name, double def) {
    if (!c.args.has(name)) return def;
    double v = 0;
    if (!parseNumber(c.args.get(name), v) || !std::isfinite(v))
        throw CliError("--" + name + " takes a number, not '" + c.args.get(name) + "'", 2);
    return v;
}

// With three closed months listed, only the first and the last are shown, joined by " to "; one
// month is shown alone and an empty list as "none".
std::string monthsText(const RecalcSummary& s) {
    if (s.months.empty()) return "none";
    return s.months.size() == 1 ? s.months.front() : s.months.front() + " to " + s.months.back();
}

int recalc(Context& c) {
    // Every argument is checked before the session opens, so bad input fails with exit 2 without
    // logging in or touching the database.
    if (!c.args.positional.empty()) throw CliError("usage: zuna recalc --percent P [--housing H] --yes", 2);
    if (!c.args.has("percent")) throw CliError("recalc needs the increase of basic pay: --percent P", 2);
    RecalcOptions o;
    o.percent = numberOption(c, "percent", 0);
    o.minimumHousing = numberOption(c, "housing", 0);
    if (o.percent <= -100 || o.percent > 1000) throw CliError("--percent must be above -100 and at most 1000", 2);
    if (o.minimumHousing < 0) throw CliError("--housing must be 0 or more", 2);
    TdmPayroll& dm = c.session();
    requireTools(dm, "Recalc Pay");
    TfmRecalcLogic logic(dm);
    // Plan only counts what a recalculation would change; it is used both for the refusal when no
    // month is closed and for the dry-run message.
    const RecalcSummary plan = logic.Plan();
    if (plan.months.empty()) throw CliError(TfmRecalcLogic::kNoClosedMonths, 1);
    std::ostringstream what;
    what << "closed months " << monthsText(plan) << ": " << plan.rowsChanged() << " snapshot rows (" << plan.pairs
         << " employee month" << (plan.pairs == 1 ? "" : "s") << ")";
    // Without --yes the plan is printed and the exit code is 1, so a script can tell that nothing
    // was recalculated.
    if (!c.args.has("yes")) {
        c.out << "Recalculating would change the " << what.str() << ". Nothing changed; give --yes to recalculate\n";
        return 1;
    }
    RecalcSummary done;
    try {
        done = logic.Recalculate(o);
    } catch (const EngineError& e) {
        throw CliError(e.what(), 1);
    }
    c.out << "Recalculated the closed months " << monthsText(done) << ": " << done.rowsChanged() << " snapshot rows ("
          << done.pairs << " employee month" << (done.pairs == 1 ? "" : "s") << ")\n";
    // Leavers and snapshots without transactions are reported only when their count is non-zero;
    // the singular or plural follows the count.
    if (done.leaversSkipped)
        c.out << done.leaversSkipped << " snapshot row" << (done.leaversSkipped == 1 ? "" : "s")
              << " of leavers outside their leaving month left as they were\n";
    if (done.withoutTransactions)
        c.out << done.withoutTransactions << " employee snapshot" << (done.withoutTransactions == 1 ? "" : "s")
              << " without a transaction snapshot skipped\n";
    return 0;
}

// The long double is narrowed to double before the mask is applied, e.g. 1234567.5 prints as
// "1,234,567.50".
std::string money(long double v) { return FormatMask(static_cast<double>(v), "###,###,##0.00"); }

// Never truncates: a string as long as n or longer comes back unchanged and pushes the later
// columns right. With right set, spaces go in front, e.g. pad("ab", 5, true) is "   ab".
std::string pad(std::string s, size_t n, bool right = false) {
    if (s.size() >= n) return s;
    return right ? std::string(n - s.size(), ' ') + s : s + std::string(n - s.size(), ' ');
}

// " e12 " and "E12" become the same key, so typed employee numbers match however they are spaced
// or cased.
std::string upperEmpno(const std::string& e) { return toUpper(Trim(e)); }

template <class F>
auto engine(F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const EngineError& e) {
        throw CliError(e.what(), 1);
    }
}

int arrearsCommand(Context& c) {
    const std::string usage = "arrears [--months N] [--newpay EMPNO=AMOUNT ...] [--list] [--update --yes]";
    if (!c.args.positional.empty()) throw CliError("usage: zuna " + usage, 2);
    // --yes only confirms --update, so giving it alone is refused rather than ignored.
    if (c.args.has("yes") && !c.args.has("update")) throw CliError("--yes goes with --update", 2);
    // -1 stands for "not given". A given value must be a whole number from 0 to 120: 12 is taken,
    // while 2.5 or 121 fail with exit 2.
    int months = -1;
    if (c.args.has("months")) {
        const double m = numberOption(c, "months", 0);
        if (m != static_cast<int>(m) || m < 0 || m > 120) throw CliError("--months takes a whole number from 0 to 120", 2);
        months = static_cast<int>(m);
    }
    std::vector<std::pair<std::string, double>> keyed;
    // getAll keeps every --newpay in the order typed, unlike get, which sees only the last one.
    // Each must have a non-empty number before "=" and a finite amount of 0 or more.
    for (const std::string& kv : c.args.getAll("newpay")) {
        const size_t eq = kv.find('=');
        double v = 0;
        if (eq == std::string::npos || eq == 0 || !parseNumber(kv.substr(eq + 1), v) || !std::isfinite(v) || v < 0)
            throw CliError("--newpay takes EMPNO=AMOUNT with an amount of 0 or more, not '" + kv + "'", 2);
        keyed.emplace_back(upperEmpno(kv.substr(0, eq)), v);
    }
    TdmPayroll& dm = c.session();
    requireTools(dm, "Arrears Computations");
    if (months >= 0 || !keyed.empty()) {
        engine([&] {
            Transaction t(dm.db());
            // The stored cut-off date is written back unchanged, so only the number of months
            // changes.
            if (months >= 0) {
                const arrears::ArrearsParameters p = arrears::ReadArrearsParameters(dm);
                arrears::SaveArrearsParameters(dm, months, p.cutOff);
            }
            // The keyed pays are applied in the order given, so an employee named twice ends with
            // the later amount. The commit comes only after every write has succeeded.
            for (const auto& [e, v] : keyed) arrears::SetNewPay(dm, e, v);
            t.commit();
        });
    }
    // A bare "zuna arrears" lists the grid. Keying or --update lists only when --list is also
    // given.
    const bool list = c.args.has("list") || (!c.args.has("update") && months < 0 && keyed.empty());
    if (list) {
        const arrears::ArrearsParameters p = engine([&] { return arrears::ReadArrearsParameters(dm); });
        c.out << "Arrears Months " << p.months << "  Cut-Off-Date " << (p.cutOff.isNull() ? std::string() : p.cutOff.dmy())
              << "\n";
        c.out << pad("Number", 6) << "  " << pad("Name", 24) << pad("Current Gross", 15, true) << pad("New Gross Pay", 15, true)
              << pad("Raise", 13, true) << pad("Arrears", 13, true) << pad("Basic", 13, true) << pad("Housing", 13, true)
              << pad("NewTax", 13, true) << "\n";
        for (const arrears::ArrearsRow& r : engine([&] { return arrears::ArrearsRows(dm, p); })) {
            // The name is cut to 23 characters in a 24-wide column, so one space always separates
            // it from the amounts. Basic and housing stay blank on rows that are not priced.
            c.out << pad(r.empno, 6) << "  " << pad(r.name.substr(0, 23), 24) << pad(money(r.currentGross), 15, true)
                  << pad(money(r.newGross), 15, true) << pad(money(r.raise), 13, true) << pad(money(r.arrears), 13, true)
                  << pad(r.priced ? money(r.basic) : "", 13, true) << pad(r.priced ? money(r.housing) : "", 13, true)
                  << pad(money(r.newTax), 13, true);
            if (!r.refusal.empty()) c.out << "  (" << r.refusal << ")";
            c.out << "\n";
        }
    }
    // The update runs after any keying and listing above it. Without --yes it only warns and exits
    // 1.
    if (c.args.has("update")) {
        if (!c.args.has("yes")) {
            c.out << arrears::kStillInInput << ": nothing updated; give --yes to update (this process cannot be undone)\n";
            return 1;
        }
        const arrears::ArrearsUpdateResult r = engine([&] { return arrears::UpdateArrears(dm); });
        c.out << arrears::kUpdated << ": " << r.updated << " employee" << (r.updated == 1 ? "" : "s");
        if (r.skippedLeft) c.out << ", " << r.skippedLeft << " who left skipped";
        if (r.skippedNoEmployee) c.out << ", " << r.skippedNoEmployee << " transaction record(s) without an employee skipped";
        c.out << "\n";
    }
    return 0;
}

int newpayCommand(Context& c) {
    const std::string usage = "newpay EMPNO [--newpay N] [--update] | --write-overtime-arrears";
    TdmPayroll* dmp = nullptr;
    // The overtime-arrears form stands alone: an EMPNO, --newpay or --update beside it is a usage
    // error.
    if (c.args.has("write-overtime-arrears")) {
        if (!c.args.positional.empty() || c.args.has("newpay") || c.args.has("update"))
            throw CliError("usage: zuna " + usage, 2);
        TdmPayroll& dm = c.session();
        requireTools(dm, "New Pay Computation");
        const int n = engine([&] { return arrears::WriteOvertimeArrears(dm); });
        c.out << "Overtime arrears written for " << n << " employee" << (n == 1 ? "" : "s") << "\n";
        return 0;
    }
    if (c.args.positional.size() != 1) throw CliError("usage: zuna " + usage, 2);
    const std::string empno = upperEmpno(c.args.positional[0]);
    // -1 means no new gross was given; an explicit 0 is accepted and written.
    double newGross = -1;
    if (c.args.has("newpay")) {
        newGross = numberOption(c, "newpay", 0);
        if (newGross < 0) throw CliError("--newpay takes an amount of 0 or more", 2);
    }
    dmp = &c.session();
    TdmPayroll& dm = *dmp;
    requireTools(dm, "New Pay Computation");
    arrears::ArrearsParameters p = engine([&] { return arrears::ReadArrearsParameters(dm); });
    // The employee is checked before any write, so an unknown number fails with exit 1 and changes
    // nothing.
    if (!arrears::NewPayHeaderOf(dm, empno, p).found) throw CliError("Employee " + empno + " has no transaction record", 1);
    // The new pay is set before stamping, so "--newpay N --update" stamps N on the months.
    if (newGross >= 0) engine([&] { arrears::SetNewPay(dm, empno, newGross); });
    if (c.args.has("update")) {
        const int n = engine([&] { return arrears::StampNewPay(dm, empno); });
        c.out << "New gross stamped on " << n << " month" << (n == 1 ? "" : "s") << "\n";
    }
    // The header is read again after the writes so that it shows the new gross and raise.
    const arrears::NewPayHeader h = arrears::NewPayHeaderOf(dm, empno, p);
    c.out << "Emp No. " << h.empno << "  Name " << h.name << "\n"
          << "Current Gross " << money(h.currentGross) << "  New Gross " << money(h.newGross) << "  Raise Amount "
          << money(h.raise) << "\n";
    c.out << pad("Month", 6) << pad("Gross", 13, true) << pad("New", 13, true) << pad("Raise", 12, true)
          << pad("Old Tax", 12, true) << pad("New Tax", 12, true) << pad("Add Tax", 12, true) << pad("Old O/T 1.5", 13, true)
          << pad("New O/T 1.5", 13, true) << pad("O/T 2", 12, true) << pad("New O/T 2", 12, true) << pad("Arrears", 13, true)
          << pad("OT 1", 8, true) << pad("OT 2", 8, true) << "\n";
    for (const arrears::NewPayMonth& m : engine([&] { return arrears::NewPayMonths(dm, empno, p); })) {
        c.out << pad(m.month, 6) << pad(money(m.gross), 13, true) << pad(money(m.stamped), 13, true)
              << pad(money(m.raise), 12, true) << pad(money(m.oldTax), 12, true) << pad(money(m.newTax), 12, true)
              << pad(money(m.addTax), 12, true) << pad(money(m.e5), 13, true) << pad(money(m.ot1), 13, true)
              << pad(money(m.e6), 12, true) << pad(money(m.ot2), 12, true) << pad(money(m.arrears), 13, true)
              << pad(money(m.rate5), 8, true) << pad(money(m.rate6), 8, true) << "\n";
    }
    return 0;
}

}  // namespace

// The comma expression runs registerSwitches during static initialisation and leaves true in the
// constant. These options then take no value, so "--yes" never swallows the word after it.
static const bool kArrearsSwitches = (registerSwitches({"yes", "list", "update", "write-overtime-arrears"}), true);

// Each registration runs at start-up. The usage string is the argument contract that is checked
// before recalc runs.
ZUNA_COMMAND({"recalc", "recompute the closed months of the tax year after a back-dated rise of basic pay",
              "--percent P [--housing H] --yes", recalc});
ZUNA_COMMAND({"arrears", "the arrears of new gross pays: key them, list the arrears grid, or update the month's records",
              "[--months N] [--newpay EMPNO=AMOUNT ...] [--list] [--update --yes]", arrearsCommand});
ZUNA_COMMAND({"newpay", "one employee's new pay month by month, stamping it on the months of arrears; or write the "
              "overtime arrears of the new pay analysis",
              "EMPNO [--newpay N] [--update] | --write-overtime-arrears", newpayCommand});

}  // namespace zuna::cli

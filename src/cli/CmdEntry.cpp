// The entry commands: batches, the pay rise, the update of one pay code, tax adjustments and
// payslip messages, through the same rules as their windows.
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/MenuRights.h"
#include "app/Session.h"
#include "app/fmVarGlobal.h"
#include "cli/Cli.h"
#include "entry/EntryCommon.h"
#include "entry/fmBatchEnt.h"
#include "entry/fmEdGlobal.h"
#include "entry/fmGupdate.h"
#include "entry/fmMsg.h"
#include "entry/fmTaxEnt.h"
#include "reports/engine/Layout.h"
#include "reports/engine/Render.h"
#include "reports/forms/RptGlobal.h"

namespace zuna::cli {

namespace {

// The command is shown to the user in the main window.
void requireItem(TdmPayroll& dm, MenuItem item, const std::string& command) {
    const VarGlobal& g = fmVarGlobal();
    // The current user must have a row in PayUsers, and the lookup runs before ReadUserRights
    // reads that same table. A missing user ends the command with exit code 1 before any rights
    // are worked out.
    if (!dm.PayUsers.locate("USER", Value(g.CurrentUser))) throw CliError("The user " + g.CurrentUser + " is not in the users table", 1);
    MenuState m;
    // A fresh MenuState goes through the activation rules and then the user's rights. The command
    // runs only when its item ends up both visible and enabled; if either is false, it stops with
    // exit code 1.
    ApplyActivationRules(m, g);
    UpdateMenuItems(m, g, ReadUserRights(dm.PayUsers), 0);
    if (!m.isVisible(item) || !m.isEnabled(item)) throw CliError("The user " + g.CurrentUser + " has no right to the " + command + " command", 1);
}

// Every amount, whether a line, a batch total or a tax adjustment, goes through this one mask so
// the columns line up.
std::string money(double v) { return FormatMask(v, "###,###,##0.00"); }

// Pads with spaces to width n: on the left when right is true, so pad("7", 5, true) gives "    7",
// and on the right otherwise. A string already n or longer comes back whole, which is why callers
// cut names with cutToChars first.
std::string pad(std::string s, size_t n, bool right = false) {
    if (s.size() >= n) return s;
    return right ? std::string(n - s.size(), ' ') + s : s + std::string(n - s.size(), ' ');
}

// The count includes the subcommand word, so "batch post FILE" needs exactly 2. Any other count
// prints the usage and exits with code 2.
void needPositional(Context& c, size_t n, const std::string& usage) {
    if (c.args.positional.size() != n) throw CliError("usage: zuna " + usage, 2);
}

// Runs f and turns an EntryError into a CliError with exit code 1, so the rule messages shared
// with the windows reach the user unchanged. Other exceptions, including a CliError thrown inside
// f, pass through as they are. The return type follows f.
template <class F>
auto entry(F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const EntryError& e) {
        throw CliError(e.what(), 1);
    }
}

// Creates the Qt GUI application only when none exists. With neither DISPLAY nor WAYLAND_DISPLAY
// set it asks for the offscreen platform, and the 0 passed to setenv keeps any QT_QPA_PLATFORM the
// user already chose. argc and argv are static because Qt needs them valid for the application's
// whole life, and the object is never deleted.
void ensureGuiApp() {
    if (QCoreApplication::instance()) return;
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char arg0[] = "zuna";
    static char* argv[] = {arg0, nullptr};
    new QGuiApplication(argc, argv);
}

// ------------------------------------------------------------------ batch

void printLine(Context& c, int n, const PricedLine& l) {
    // The hours column stays blank for lines not priced by hours. Because pad never cuts, the name
    // and code name are cut to 24 and 20 characters so the columns stay aligned.
    c.out << pad(std::to_string(n), 5, true) << "  " << pad(l.empno, 4) << "  " << pad(cutToChars(l.name, 24), 24) << "  "
          << pad(std::to_string(l.code), 3, true) << "  " << pad(cutToChars(l.codeName, 20), 20) << "  "
          << pad(l.byHours ? FixedText(l.thours) : "", 9, true) << "  " << pad(money(l.amount), 14, true) << "\n";
}

int batchPost(Context& c) {
    // positional[0] is the word "post", so a count of 2 means exactly one CSV file.
    needPositional(c, 2, "batch post FILE --batch NO [--date dd/mm/yyyy] [--check]");
    if (!c.args.has("batch")) throw CliError("batch post needs the batch number: --batch NO", 2);
    const std::string file = c.args.positional[1];
    // The file is read whole before the session opens, so a file that cannot be read fails with
    // code 1 without touching the payroll data.
    std::ifstream in(file, std::ios::binary);
    if (!in) throw CliError("cannot read " + file, 1);
    std::stringstream ss;
    ss << in.rdbuf();
    TdmPayroll& dm = c.session();
    requireItem(dm, MenuItem::Batches, "Batches");
    return entry([&] {
        std::vector<BatchLineInput> lines = ReadBatchCsv(ss.str());
        // An input with no lines is refused before any batch number is taken.
        if (lines.empty()) throw EntryError(file + " holds no lines");
        BatchEntryLogic b(dm);
        // The date is set before the number, as in the window. Without --date, today's date in
        // dd/mm/yyyy is used.
        b.BatchDateExit(c.args.get("date", Today().dmy()));
        const std::string no = c.args.get("batch");
        // Only Started lets the command go on. An empty number or one that already exists is
        // refused with the window's own messages.
        switch (b.BatchNumberExit(no)) {
            case BatchEntryLogic::NumberResult::Empty: throw EntryError(kEnterBatchNumber);
            case BatchEntryLogic::NumberResult::Exists: throw EntryError(std::string(kBatchExists) + " (" + no + ")");
            case BatchEntryLogic::NumberResult::Started: break;
        }
        // A batch that already holds saved lines is refused, so the CSV lines are never mixed into
        // an unposted batch.
        if (b.LineCount() > 0)
            throw EntryError("Batch " + no + " already has " + std::to_string(b.LineCount()) +
                             " lines saved and not posted; post or cancel it from the Batches window first.");
        // Every line is checked before anything is stored (line 1 is the header).
        std::vector<PricedLine> priced = b.PriceAll(lines, 2);
        // --check prints the numbered priced lines and their total, then returns 0 before any
        // transaction is opened, so nothing is written.
        if (c.args.has("check")) {
            double total = 0;
            // The comma operator prints the line and then adds its amount to the running total.
            for (size_t i = 0; i < priced.size(); ++i) printLine(c, static_cast<int>(i + 1), priced[i]), total += priced[i].amount;
            c.out << priced.size() << " line" << (priced.size() == 1 ? "" : "s") << " checked, total " << money(total)
                  << "; nothing stored\n";
            return 0;
        }
        // Header, lines and posting land together.
        Transaction tx(dm.db());
        // commit is reached only when both SaveAll and Post return. An EntryError from either
        // leaves the function before commit.
        b.SaveAll(priced);
        // n is the count Post returns, and only it is used in the message.
        int n = b.Post();
        tx.commit();
        c.out << "Batch " << no << " posted: " << n << " line" << (n == 1 ? "" : "s") << "\n";
        return 0;
    });
}

int batchList(Context& c) {
    // Takes either just "list" or "list NO".
    if (c.args.positional.size() > 2) throw CliError("usage: zuna batch list [NO]", 2);
    TdmPayroll& dm = c.session();
    requireItem(dm, MenuItem::Batches, "Batches");
    // An empty `only` asks ListBatches for every batch. When a number is named, an empty result
    // becomes an error with code 1 instead of silent output.
    std::string only = c.args.positional.size() == 2 ? c.args.positional[1] : "";
    auto batches = ListBatches(dm, only);
    if (!only.empty() && batches.empty()) throw CliError("There is no batch " + only, 1);
    for (const auto& b : batches) {
        double total = 0;
        for (const auto& l : b.lines) total += l.amount;
        // Posted batches show their posting date; unposted ones show "not posted". Each total is
        // summed here from the batch's own lines.
        c.out << "Batch " << b.batch << "  " << (b.posted ? b.date.dmy() + "  posted" : std::string("not posted")) << "  "
              << b.lines.size() << " line" << (b.lines.size() == 1 ? "" : "s") << "  total " << money(total) << "\n";
        // Individual lines are printed only when one batch was named, so the full list stays one
        // row per batch.
        if (!only.empty())
            for (size_t i = 0; i < b.lines.size(); ++i) printLine(c, static_cast<int>(i + 1), b.lines[i]);
    }
    return 0;
}

int batch(Context& c) {
    // The first positional picks the subcommand; the handlers check the rest.
    if (c.args.positional.empty()) throw CliError("usage: zuna batch post FILE --batch NO [--date dd/mm/yyyy] [--check] | batch list [NO]", 2);
    const std::string sub = c.args.positional[0];
    if (sub == "post") return batchPost(c);
    if (sub == "list") return batchList(c);
    throw CliError("unknown batch command '" + sub + "': use post or list", 2);
}

// ------------------------------------------------------------------ pay rise

int payRise(Context& c) {
    // All values are kept as text here. ReadPayRise checks them later inside entry, so their
    // errors exit with code 1, not 2.
    if (!c.args.has("percent")) throw CliError("pay-rise needs the increase: --percent P", 2);
    PayRiseTexts t;
    t.percent = c.args.get("percent");
    t.minimumHousing = c.args.get("min-housing", "0");
    t.arrearsMonths = c.args.get("arrears-months", "0");
    t.engagedAfter = c.args.get("engaged-after");
    t.cutOff = c.args.get("cut-off");
    // Old-to-new overtime pairs: --overtime OLD:NEW, more pairs after it, the option repeated, or
    // pairs separated by commas.
    std::vector<std::string> pairs;
    // For example, "--overtime 1:2,3:4 5:6" gives the pairs "1:2", "3:4" and "5:6". Without
    // --overtime, any positional word is refused.
    if (c.args.has("overtime")) {
        for (const std::string& v : c.args.getAll("overtime")) {
            std::stringstream ss(v);
            for (std::string p; std::getline(ss, p, ',');) pairs.push_back(p);
        }
        for (const auto& p : c.args.positional) pairs.push_back(p);
    } else if (!c.args.positional.empty()) {
        throw CliError("unexpected argument '" + c.args.positional[0] + "'", 2);
    }
    // The loop below fills oldOvertime and newOvertime by index, so the limit keeps the index at 4
    // or below.
    if (pairs.size() > 5) throw CliError("--overtime takes at most 5 OLD:NEW pairs", 2);
    for (size_t i = 0; i < pairs.size(); ++i) {
        // The split is at the first colon, so "1:2:3" gives old "1" and new "2:3". Empty halves
        // such as "1:" pass here and are left to ReadPayRise.
        auto colon = pairs[i].find(':');
        if (colon == std::string::npos) throw CliError("--overtime takes OLD:NEW pairs, not '" + pairs[i] + "'", 2);
        t.oldOvertime[i] = pairs[i].substr(0, colon);
        t.newOvertime[i] = pairs[i].substr(colon + 1);
    }
    const bool update = c.args.has("update");
    const std::string out = c.args.get("out");
    report::Format fmt = report::Format::Text;
    // --format, when given, wins over the extension of --out.
    if (!out.empty()) {
        std::string f = c.args.get("format");
        if (f.empty() && !report::formatFromPath(out, fmt)) throw CliError("Give --format pdf|txt|csv", 2);
        if (!f.empty() && f != "pdf" && f != "txt" && f != "csv") throw CliError("--format takes pdf, txt or csv", 2);
        // Prefixing "x." reuses the extension mapping to turn the checked name into a Format. Its
        // result is ignored because f has already been checked against the three names.
        if (!f.empty()) report::formatFromPath("x." + f, fmt);
        // Catches a format that came from the extension, such as an --out ending in .xlsx, which
        // formatFromPath knows but this report does not take.
        if (fmt != report::Format::Pdf && fmt != report::Format::Text && fmt != report::Format::Csv)
            throw CliError("--format takes pdf, txt or csv", 2);
    } else if (c.args.has("format")) {
        throw CliError("--format goes with --out FILE", 2);
    }
    // The password is demanded before the session opens, so a missing one costs no database work.
    if (update && !c.args.has("manager-password")) throw CliError("pay-rise --update needs --manager-password PW", 2);

    TdmPayroll& dm = c.session();
    requireItem(dm, MenuItem::ToolsMenu, "Tools");
    std::vector<PayRiseRow> rows = entry([&] {
        PayRiseSettings s = ReadPayRise(t);
        // Without --update, only the rows for the checking report are worked out and nothing is
        // written.
        if (!update) return PayRiseRows(dm, s);
        // Global Update sits behind the manager password; the password box capitalises.
        if (!PasswordGate(dm, GatePassword::Manager, toUpper(c.args.get("manager-password")))) throw CliError(kNoAccessRights, 1);
        return ApplyPayRise(dm, s);
    });

    report::GlobalRptSettings rs;
    // The company name is taken from the first paysys row, with spaces trimmed.
    dm.paysys.first();
    rs.company = Trim(dm.paysys.asString("COMP_NAME"));
    rs.title = update ? kPayRiseFinal : kPayRiseChecking;
    rs.percent = t.percent, rs.minimumHousing = t.minimumHousing, rs.arrearsMonths = t.arrearsMonths;
    // The report form needs the Qt application, so it is created before TfmGlobalRpt.
    ensureGuiApp();
    report::TfmGlobalRpt rpt;
    rpt.prepare(rows, rs);
    if (!out.empty()) {
        int pages = report::exportReport(rpt.report(), out, fmt);
        c.out << "Wrote " << out << " (" << pages << (pages == 1 ? " page" : " pages") << ")\n";
    } else {
        // Without --out, the laid-out report is rendered as text on standard output at 12
        // characters per inch.
        c.out << report::renderText(report::layout(rpt.report()), report::TextOptions{.charsPerInch = 12});
    }
    // The summary follows the report in both modes; "nothing written" marks the checking run.
    c.out << rs.title << ": " << rows.size() << " employee" << (rows.size() == 1 ? "" : "s")
          << (update ? " updated" : ", nothing written") << "\n";
    return 0;
}

// ------------------------------------------------------------------ one pay code

int updateCode(Context& c) {
    needPositional(c, 1, "update-code FNO --value N [--only-with-old-values] --yes");
    if (!c.args.has("value")) throw CliError("update-code needs the amount: --value N", 2);
    double d = 0;
    // FNO must parse as a number equal to its whole part: "12" is accepted, while "12.5" and "ab"
    // are refused with code 2.
    if (!parseNumber(c.args.positional[0], d) || d != static_cast<int>(d)) throw CliError("FNO is a pay-code number, not '" + c.args.positional[0] + "'", 2);
    const int fno = static_cast<int>(d);
    TdmPayroll& dm = c.session();
    requireItem(dm, MenuItem::ToolsMenu, "Tools");
    // Rights are checked before the --yes test. A call without --yes therefore still proves the
    // user may run it, then prints the not-run message and exits with code 1.
    if (!c.args.has("yes")) {
        c.out << kUpdateNotRun << "\n";
        return 1;
    }
    return entry([&] {
        // The amount goes on as typed, and --only-with-old-values is passed as a flag. n is the
        // employee count GlobalUpdate returns, and GlobalUpdateField names the field for the
        // message.
        int n = GlobalUpdate(dm, fno, c.args.get("value"), c.args.has("only-with-old-values"));
        c.out << kUpdateCompleted << " (" << GlobalUpdateField(fno) << " of " << n << " employee" << (n == 1 ? "" : "s") << ")\n";
        return 0;
    });
}

// ------------------------------------------------------------------ tax adjustment

int taxAdjust(Context& c) {
    TdmPayroll& dm = c.session();
    requireItem(dm, MenuItem::TaxAdjustment, "Tax Adjustment");
    // Rights are checked before either mode. --list takes no positional words.
    if (c.args.has("list")) {
        if (!c.args.positional.empty()) throw CliError("usage: zuna tax-adjust --list", 2);
        for (const auto& a : TaxAdjustments(dm))
            c.out << pad(a.empno, 4) << "  " << pad(cutToChars(a.name, 30), 30) << "  " << pad(money(a.amount), 14, true) << "\n";
        return 0;
    }
    needPositional(c, 2, "tax-adjust EMPNO AMOUNT | --list");
    return entry([&] {
        // Employee number and amount go on as text, so SetTaxAdjustment applies the window's
        // rules. Its refusals exit with code 1 through entry.
        SetTaxAdjustment(dm, c.args.positional[0], c.args.positional[1]);
        // The echo shows the employee number trimmed and in capitals, and the amount exactly as
        // typed.
        c.out << "Tax adjustment of " << toUpper(Trim(c.args.positional[0])) << " set to " << c.args.positional[1] << "\n";
        return 0;
    });
}

// ------------------------------------------------------------------ messages

int message(Context& c) {
    const auto& p = c.args.positional;
    const std::string usage = "message set MM YYYY TEXT | message list | message delete MM YYYY";
    // An empty command line is refused before the session opens; the other usage errors come after
    // the rights check.
    if (p.empty()) throw CliError("usage: zuna " + usage, 2);
    TdmPayroll& dm = c.session();
    requireItem(dm, MenuItem::ToolsMenu, "Tools");
    // The CliErrors thrown below for a wrong word count are not EntryErrors, so they keep code 2.
    return entry([&] {
        if (p[0] == "list") {
            if (p.size() != 1) throw CliError("usage: zuna " + usage, 2);
            for (const auto& m : PayslipMessages(dm)) c.out << m.month << "/" << m.year << "  " << m.text << "\n";
            return 0;
        }
        if (p[0] == "set") {
            if (p.size() != 4) throw CliError("usage: zuna " + usage, 2);
            SetPayslipMessage(dm, p[1], p[2], p[3]);
            // The month is shown through MessageMonth; the year is shown as typed.
            c.out << "Message of " << MessageMonth(p[1]) << "/" << p[2] << " stored\n";
            return 0;
        }
        if (p[0] == "delete") {
            if (p.size() != 3) throw CliError("usage: zuna " + usage, 2);
            // A false return from DeletePayslipMessage means no message existed for that month,
            // which is an error with code 1.
            if (!DeletePayslipMessage(dm, p[1], p[2])) throw CliError("There is no message for " + MessageMonth(p[1]) + "/" + p[2], 1);
            c.out << "Message of " << MessageMonth(p[1]) << "/" << p[2] << " deleted\n";
            return 0;
        }
        // An unknown subcommand word gets the usage with code 2, after the rights check.
        throw CliError("usage: zuna " + usage, 2);
    });
}

}  // namespace

// The comma expression runs registerSwitches during static initialisation; the bool exists only to
// hold its result. Switches take no value, so a word after one counts as a positional.
static const bool kEntrySwitches = (registerSwitches({"check", "update", "only-with-old-values", "yes"}), true);

// Each registration gives the command name, its one-line description, its usage text and its
// handler.
ZUNA_COMMAND({"batch", "post a batch of lines (CSV EMPNO,CODE,HOURS,AMOUNT) into the transactions, or list batches",
              "post FILE --batch NO [--date dd/mm/yyyy] [--check] | list [NO]", batch});
ZUNA_COMMAND({"pay-rise", "the general pay rise: a checking report, or the update with its final report",
              "--percent P [--min-housing N] [--arrears-months N] [--engaged-after dd/mm/yyyy] [--cut-off dd/mm/yyyy] "
              "[--overtime OLD:NEW ...] [--out FILE --format pdf|txt|csv] [--update --manager-password PW]",
              payRise});
ZUNA_COMMAND({"update-code", "set one variable pay code to the same amount for every employee",
              "FNO --value N [--only-with-old-values] --yes", updateCode});
ZUNA_COMMAND({"tax-adjust", "set an employee's tax adjustment for the month, or list them", "EMPNO AMOUNT | --list", taxAdjust});
ZUNA_COMMAND({"message", "the payslip message of a month", "set MM YYYY TEXT | list | delete MM YYYY", message});

}  // namespace zuna::cli

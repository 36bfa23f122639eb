// zuna report: prepares a report as the report dialog does for the logged-in user and writes it.
#include <QGuiApplication>

#include <cstdlib>
#include <sstream>

#include "app/fmVarGlobal.h"
#include "calc/InputStamp.h"
#include "cli/Cli.h"
#include "reports/ReportItems.h"

namespace zuna::cli {

namespace {

using namespace zuna::report;

int listReports(Context& c) {
    // Only available reports are listed, each as its command name and caption separated by a tab.
    for (const ReportItem& i : ReportItemTable())
        if (i.available) c.out << CommandName(i.caption) << "\t" << i.caption << "\n";
    return 0;
}

// --format wins over the extension of out. Prefixing "x." maps a name such as "xlsx" through the
// same extension table. With neither a known extension nor --format, the command exits with code
// 2.
Format formatOf(Context& c, const std::string& out) {
    std::string f = c.args.get("format");
    Format fmt;
    if (f.empty()) {
        if (!formatFromPath(out, fmt)) throw CliError("Give --format pdf|txt|csv|xlsx|xml|png", 2);
        return fmt;
    }
    if (!formatFromPath("x." + f, fmt)) throw CliError("Unknown format " + f + ": use pdf, txt, csv, xlsx, xml or png", 2);
    return fmt;
}

int number(Context& c, const std::string& name, int lo, int hi) {
    const std::string v = c.args.get(name);
    char* end = nullptr;
    // Base-10 strtol must consume the whole text, so "7x" and an empty value are refused. "07"
    // reads as 7, and a value too large is clamped by strtol and then fails the hi test.
    const long n = std::strtol(v.c_str(), &end, 10);
    if (v.empty() || *end || n < lo || n > hi)
        throw CliError("--" + name + " takes a whole number from " + std::to_string(lo) + " to " + std::to_string(hi), 2);
    return static_cast<int>(n);
}

ReportOptions options(Context& c, const ReportItem& item) {
    ReportOptions o;
    Selection& s = o.sel;
    const std::string name = CommandName(item.caption);
    // Throws only when the option is present. Options the report does not take are therefore
    // rejected before any are read.
    auto refuse = [&](const char* opt) {
        if (c.args.has(opt)) throw CliError(name + " takes no --" + std::string(opt) + " (zuna report " + name + " --help)", 2);
    };
    if (!(item.options & OptRange)) refuse("from"), refuse("to");
    if (!(item.options & OptSort)) refuse("sort");
    if (!(item.options & OptGroup)) refuse("group");
    if (!(item.options & OptPeriod)) refuse("month"), refuse("year");
    // variants is a C string: an empty one means the report has no variants.
    if (!*item.variants) refuse("variant");
    if (!(item.options & OptQuarter)) refuse("quarter");
    if (!(item.options & OptCode)) refuse("code");
    if (!(item.options & OptLoanMode)) refuse("loan-mode");
    if (!(item.options & OptStatus)) refuse("status");
    if (!(item.options & OptSignatories))
        for (const char* o : {"signatory1", "designation1", "signatory2", "designation2", "top-margin", "bottom-margin", "no-letter"}) refuse(o);
    s.from = c.args.get("from"), s.to = c.args.get("to");
    const std::string sort = c.args.get("sort", "detailed");
    if (sort != "detailed" && sort != "list") throw CliError("--sort takes list or detailed", 2);
    // "list" clears detailed. report() also copies this flag into SortByDepartment.
    s.sort.detailed = sort == "detailed";
    std::stringstream groups(c.args.get("group"));
    // Groups are comma separated and add up, so "branch,section" sets two flags. Empty pieces, as
    // in "branch,", are skipped.
    for (std::string g; std::getline(groups, g, ',');) {
        if (g == "branch") s.sort.branch = true;
        else if (g == "department") s.sort.department = true;
        else if (g == "section") s.sort.section = true;
        else if (!g.empty()) throw CliError("Unknown group " + g + ": use branch, department, section", 2);
    }
    o.variant = c.args.get("variant");
    if (c.args.has("month")) o.month = number(c, "month", 1, 12);
    if (c.args.has("year")) o.year = number(c, "year", 2000, 9999);
    Signatories& g = o.sign;
    // The defaults are the Signatories' own values, so a name left out keeps them.
    g.name1 = c.args.get("signatory1", g.name1), g.designation1 = c.args.get("designation1", g.designation1);
    g.name2 = c.args.get("signatory2", g.name2), g.designation2 = c.args.get("designation2", g.designation2);
    if (c.args.has("top-margin")) g.topMargin = number(c, "top-margin", 0, 150);
    if (c.args.has("bottom-margin")) g.bottomMargin = number(c, "bottom-margin", 0, 150);
    g.noLetter = c.args.has("no-letter");
    // For a report that takes a quarter it is required, and it must be 1 to 4.
    if (item.options & OptQuarter) {
        if (!c.args.has("quarter")) throw CliError(name + " needs the quarter: --quarter N (1 to 4)", 2);
        o.quarter = number(c, "quarter", 1, 4);
    }
    if (item.options & OptCode) {
        if (!c.args.has("code")) throw CliError(name + " needs --code FNO (a pay code from 1 to 60)", 2);
        o.code = number(c, "code", 1, 60);
        o.loanMode = c.args.get("loan-mode");
        // --loan-mode is checked only after the code is read, because the allowed codes are 41 to
        // 50.
        if (!o.loanMode.empty() && (o.code < 41 || o.code > 50))
            throw CliError("--loan-mode is for the loan codes 41 to 50, not code " + std::to_string(o.code), 2);
    }
    o.status = c.args.get("status");
    // "zuna report code-lists --list banks": the list named after the switch.
    if (item.options & OptCodeList) o.list = c.args.positional.size() > 1 ? c.args.positional[1] : std::string();
    return o;
}

// Built from the same option bits that options() checks, so the usage shown matches what is
// refused.
std::string reportHelp(const Args& a) {
    const std::string name = a.positional.front();
    const ReportItem* item = FindReportItem(name);
    if (!item || !item->available) return "Unknown report " + name + " (zuna report --list names them)\n";
    std::ostringstream o;
    o << "Usage: zuna report " << name;
    if (*item->variants) o << " [--variant " << item->variants << "]";
    if (item->options & OptRange) o << " [--from EMPNO] [--to EMPNO]";
    if (item->options & OptSort) o << " [--sort list|detailed]";
    if (item->options & OptGroup) o << " [--group branch,department,section]";
    if (item->options & OptPeriod) o << " [--month MM] [--year YYYY]";
    if (item->options & OptQuarter) o << " --quarter N";
    if (item->options & OptCode) o << " --code FNO";
    if (item->options & OptLoanMode) o << " [--loan-mode normal|contributions]";
    if (item->options & OptStatus) o << " [--status all|active|terminated|leave]";
    if (item->options & OptCodeList) o << " [--list branches|departments|sections|job-groups|benefits|users|banks]";
    if (item->options & OptSignatories)
        o << " [--signatory1 NAME] [--designation1 TEXT] [--signatory2 NAME] [--designation2 TEXT] [--top-margin MM]"
             " [--bottom-margin MM] [--no-letter]";
    o << " --format pdf|txt|csv|xlsx|xml|png --out FILE\n";
    // Reports on the main window say so; the others name their dialog tab.
    o << item->caption << (item->tab == Tab::MainWindow ? " (main window)" : std::string(" (") + TabCaption(item->tab) + " tab)") << "\n";
    if (item->options & OptQuarter) o << "--quarter N: the quarter of the calendar year, 1 (January to March) to 4 (October to December)\n";
    return o.str();
}

int report(Context& c) {
    // For code-lists, --list names a list; for any other report, --list asks for the list of
    // reports.
    const bool codeList = !c.args.positional.empty() && c.args.positional[0] == "code-lists";
    if (c.args.has("list") && !codeList) return listReports(c);
    if (c.args.positional.empty()) throw CliError("Name the report (zuna report --list names them)", 2);
    // Since list is a switch, "--list banks" leaves "banks" as positional[1]. For code-lists the
    // two must come together, and one without the other exits with code 2.
    if (codeList && c.args.has("list") != (c.args.positional.size() > 1))
        throw CliError("code-lists takes --list branches|departments|sections|job-groups|benefits|users|banks", 2);
    if (c.args.positional.size() > 1 && !codeList) throw CliError("One report at a time: " + c.args.positional[1] + " is not an option", 2);
    const std::string name = c.args.positional[0];
    const ReportItem* item = FindReportItem(name);
    if (!item || !item->available) throw CliError("Unknown report " + name + " (zuna report --list names them)", 2);
    // Options, output file and format are all checked before the session opens.
    const ReportOptions o = options(c, *item);
    const std::string out = c.args.get("out");
    if (out.empty()) throw CliError("Give the output file: --out FILE", 2);
    const Format fmt = formatOf(c, out);

    TdmPayroll& dm = c.session();
    // The global sort flag must be set before PrepareCommand, which prepares the report with it.
    fmVarGlobal().SortByDepartment = o.sel.sort.detailed;
    ReportPreparer p(dm);
    try {
        // Refusals by rights or by the report exit with code 1; any other ReportError is treated
        // as bad input with code 2.
        PrepareCommand(p, name, o);
    } catch (const RightsRefused& e) {
        throw CliError(e.what(), 1);
    } catch (const ReportRefused& e) {
        throw CliError(e.what(), 1);
    } catch (const ReportError& e) {
        throw CliError(e.what(), 2);
    }
    // Payslips and lists would print new inputs beside old totals: say so, and still write.
    if (const std::string w = ComputationWarning(dm); !w.empty()) c.err << "zuna: " << w << "\n";
    // Fonts and painting need the application object; without a display, paint off screen.
    if (!QCoreApplication::instance()) {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // argc and argv are static because Qt needs them valid for as long as the application
        // exists.
        static int argc = 1;
        static char arg0[] = "zuna";
        static char* argv[] = {arg0, nullptr};
        new QGuiApplication(argc, argv);  // lives until the process ends
    }
    // Progress is reported at 0 and at 100 around the export only.
    c.progress(0, "Writing " + name);
    ExportResult res;
    try {
        res = ExportCurrent(p, out, fmt);
    } catch (const NothingToPrint& e) {
        throw CliError(e.what(), 1);  // and no file
    } catch (const ReportError& e) {
        throw CliError(e.what(), 1);
    }
    c.progress(100, "Writing " + name);
    std::string names;
    // An export may return several files; their names are joined with ", ".
    for (size_t i = 0; i < res.files.size(); ++i) names += (i ? ", " : "") + res.files[i];
    // Data formats report a row count; page formats report a page count.
    if (isDataFormat(fmt))
        c.out << "Wrote " << names << " (" << res.rows << (res.rows == 1 ? " row" : " rows") << ")\n";
    else
        c.out << "Wrote " << names << " (" << res.pages << (res.pages == 1 ? " page" : " pages") << ")\n";
    return 0;
}

}  // namespace

// list and no-letter take no value. That is what lets "code-lists --list banks" read "banks" as a
// positional.
static const bool kReportSwitches = (registerSwitches({"list", "no-letter"}), true);

// reportHelp is registered with the command, so "zuna report NAME --help" shows that report's own
// options.
ZUNA_COMMAND({"report", "prepare a report as the report dialog does and write it to a file",
              "NAME [--variant VARIANT] [--from EMPNO] [--to EMPNO] [--sort list|detailed] "
              "[--group branch,department,section] [--month MM] [--year YYYY] [--quarter N] [--signatory1 NAME] [--designation1 TEXT] "
              "[--signatory2 NAME] [--designation2 TEXT] [--top-margin MM] [--bottom-margin MM] [--no-letter] "
              "[--code FNO] [--loan-mode normal|contributions] [--status all|active|terminated|leave] "
              "--format pdf|txt|csv|xlsx|xml|png --out FILE | --list | code-lists --list branches|departments|sections|job-groups|benefits|users|banks "
              "--format pdf|txt|csv|xlsx|xml|png --out FILE  (zuna report NAME --help: the report's own options)",
              report, reportHelp});

}  // namespace zuna::cli

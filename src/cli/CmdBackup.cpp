// zuna backup, backup-info, restore and tax-history: the backup window's and the year-end
// window's work on the command line.
#include <cmath>
#include <ctime>
#include <filesystem>
#include <iomanip>
#include <sstream>

#include "app/Session.h"
#include "app/fmVarGlobal.h"
#include "cli/Cli.h"
#include "engine/Value.h"
#include "period/ZunaYEnd.h"
#include "period/fmBackup.h"

namespace zuna::cli {

namespace {

// Turns seconds since the epoch into a local day/month/year date. The 16-byte buffer holds the 10
// characters of "dd/mm/yyyy" and the terminating zero.
std::string shortDate(std::int64_t t) {
    std::time_t tt = static_cast<std::time_t>(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    char b[16];
    std::strftime(b, sizeof b, "%d/%m/%Y", &tm);
    return b;
}

ArchiveProgress cliProgress(Context& c, const std::string& what) {
    ArchiveProgress p;
    // The lambda holds the Context by reference and the label by copy. The archiver's own text is
    // ignored, and every step is reported under the fixed label.
    p.progress = [&c, what](int pct, const std::string&) { c.progress(pct, what); };
    return p;
}

int backup(Context& c) {
    // --out is required. The level defaults to "fast", and an unknown level fails with exit 2
    // before the session opens.
    std::string out = c.args.get("out");
    if (out.empty()) throw CliError("backup needs the archive's name: --out FILE.bck", 2);
    BackupSettings s;
    try {
        s.level = ParseBackupLevel(c.args.get("level", "fast"));
    } catch (const std::invalid_argument& e) {
        throw CliError(e.what(), 2);
    }
    TdmPayroll& dm = c.session();
    // An explicit --title is used even when it is empty; only its absence falls back to the
    // default title.
    s.title = c.args.has("title") ? c.args.get("title") : DefaultBackupTitle(dm);
    s.items = c.args.positional;
    // Without paths, the whole database folder.
    if (s.items.empty()) s.items.push_back((std::filesystem::path(dm.db().folder()) / "*").string());
    try {
        BackupResult r = BackupDatabase(dm, out, s, cliProgress(c, "Backup"));
        c.out << "Backup sucessful. Compression rate = " << r.compressionRate << " %\n";
        c.out << r.files << (r.files == 1 ? " file" : " files") << ", " << r.bytes << " bytes, archive " << out << " "
              << r.archiveBytes << " bytes\n";
    } catch (const BackupError& e) {
        // "No files added" is passed on as it stands; every other backup error gets the
        // failed-or-aborted prefix.
        if (std::string(e.what()) == "No files added") throw CliError("No files added", 1);
        throw CliError(std::string("Backup failed or aborted: ") + e.what(), 1);
    }
    return 0;
}

int backupInfo(Context& c) {
    // Reads the archive alone, with no session or login, so any archive file can be inspected.
    if (c.args.positional.size() != 1) throw CliError("backup-info needs one archive: backup-info FILE.bck", 2);
    ArchiveInfo info;
    try {
        info = ReadArchiveInfo(c.args.positional[0]);
    } catch (const BackupError& e) {
        throw CliError(c.args.positional[0] + ": " + e.what(), 1);
    }
    c.out << "Archive title: " << info.title << "\n";
    c.out << "Written " << info.time << " by Zuna " << info.program << "; company " << info.company << ", country "
          << info.country << ", period " << info.period << "\n";
    // An archive without a file list still ends with exit 0 once its header has been shown.
    if (info.files.empty()) {
        c.out << "No extended file information in this archive\n";
        return 0;
    }
    c.out << ArchiveSizeLine(info) << "\n";
    for (const auto& f : info.files)
        c.out << f.displayName() << " from " << shortDate(f.mtime) << ", " << f.size << " bytes\n";
    return 0;
}

int restore(Context& c) {
    if (c.args.positional.size() != 1) throw CliError("restore needs one archive: restore FILE.bck", 2);
    // The password is demanded before the session opens, so a missing one fails with exit 2 at
    // once.
    if (!c.args.has("admin-password"))
        throw CliError("restore needs the administrator password: --admin-password PW", 2);
    RestoreSettings s;
    try {
        s.mode = ParseRestoreMode(c.args.get("mode", "all"));
    } catch (const std::invalid_argument& e) {
        throw CliError(e.what(), 2);
    }
    // --to restores beneath the given folder instead of the stored full paths; a blank or
    // all-space folder is refused.
    if (c.args.has("to")) {
        s.targetDir = c.args.get("to");
        if (Trim(s.targetDir).empty()) throw CliError("Please enter a target path", 2);
        s.fullPath = false;
    }
    TdmPayroll& dm = c.session();
    // The password box turns every letter into a capital.
    if (!PasswordGate(dm, GatePassword::Administrator, toUpper(c.args.get("admin-password"))))
        throw CliError(kNoAccessRights, 1);
    // The password gate passes before this point, so a wrong password never reaches the archive.
    try {
        RestoreResult r = RestoreArchive(dm, c.args.positional[0], s, cliProgress(c, "Restore"));
        c.out << "Restore successfully finished, " << r.restored << " files of " << r.total << " restored\n";
    } catch (const BackupError& e) {
        throw CliError(std::string("Restore failed or user has canceled: ") + e.what(), 1);
    }
    return 0;
}

// The main window offers Adjust Year End only with the Tools menu (MENU2) and its item (MENU13).
void requireYearEndRight(TdmPayroll& dm) {
    const std::string user = fmVarGlobal().CurrentUser;
    // Unlike the arrears commands, this reads the two right columns of the located user row
    // directly rather than through the menu rules.
    if (!dm.PayUsers.locate("USER", Value(user))) throw CliError("The user " + user + " is not in the users table", 1);
    if (!dm.PayUsers.asBoolean("MENU2") || !dm.PayUsers.asBoolean("MENU13"))
        throw CliError("The user " + user + " has no right to the Adjust Year End command", 1);
}

// Builds every row as text first (titles, then one row per Table1 record) so that each column can
// be as wide as its longest cell. Read-only fields print as text; amounts use the year-end mask,
// and a null prints blank.
void printHistory(Context& c, TfmYearEndLogic& ye) {
    const auto& cols = TfmYearEndLogic::columns();
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> head;
    for (const auto& col : cols) head.push_back(col.title);
    rows.push_back(head);
    // Walking Table1 moves its cursor to the end, so the history is printed last, after any save.
    for (ye.Table1.first(); !ye.Table1.eof(); ye.Table1.next()) {
        std::vector<std::string> r;
        for (const auto& col : cols) {
            if (col.readOnly) r.push_back(ye.Table1.asString(col.field));
            else r.push_back(ye.Table1.isNull(col.field) ? std::string() : FormatMask(ye.Table1.asFloat(col.field), kYearEndAmountMask));
        }
        rows.push_back(r);
    }
    std::vector<size_t> w(cols.size(), 0);
    for (const auto& r : rows)
        for (size_t i = 0; i < r.size(); ++i) w[i] = std::max(w[i], r[i].size());
    c.out << "Employee " << ye.currentEmpno() << " " << ye.currentName() << "\n";
    for (const auto& r : rows) {
        for (size_t i = 0; i < r.size(); ++i) {
            if (i) c.out << "  ";
            bool left = i == 0;
            // The first column is left-aligned and all the others right-aligned, with two spaces
            // between columns.
            c.out << (left ? std::left : std::right) << std::setw(static_cast<int>(w[i])) << r[i];
        }
        c.out << "\n";
    }
}

int taxHistory(Context& c) {
    if (c.args.positional.size() != 1) throw CliError("tax-history needs one employee number: tax-history EMPNO", 2);
    std::vector<std::string> sets = c.args.getAll("set");
    // --month and --set must come together: either one alone fails with exit 2.
    if (!sets.empty() && !c.args.has("month")) throw CliError("--set needs the month it changes: --month MM", 2);
    if (c.args.has("month") && sets.empty()) throw CliError("--month needs at least one --set FIELD=VALUE", 2);
    std::string month;
    if (c.args.has("month")) {
        month = Trim(c.args.get("month"));
        // A single digit gains a leading zero, e.g. "3" becomes "03". MonthTextOf then rejects
        // anything outside 01 to 12.
        if (month.size() == 1) month = "0" + month;
        if (MonthTextOf(month).empty()) throw CliError("the month must be 01 to 12, not '" + c.args.get("month") + "'", 2);
    }
    std::vector<std::pair<std::string, double>> changes;
    for (const auto& s : sets) {
        auto eq = s.find('=');
        if (eq == std::string::npos) throw CliError("--set takes FIELD=VALUE, not '" + s + "'", 2);
        // The field is upper-cased and must be one the grid allows to change. Thousands commas are
        // stripped from the value, so "1,250.00" is read as 1250.
        std::string f = toUpper(Trim(s.substr(0, eq)));
        std::string v = Trim(s.substr(eq + 1));
        if (!TfmYearEndLogic::editableField(f))
            throw CliError("the field " + f + " is not one the year-end grid may change", 2);
        std::string plain;
        for (char ch : v)
            if (ch != ',') plain += ch;
        double d = 0;
        if (!parseNumber(plain, d) || !std::isfinite(d)) throw CliError("the value of " + f + " is not a number: '" + v + "'", 2);
        changes.emplace_back(f, d);
    }

    // All arguments are checked before the login, so malformed --set values fail without opening
    // the database.
    TdmPayroll& dm = c.session();
    requireYearEndRight(dm);
    const std::string empno = toUpper(Trim(c.args.positional[0]));
    TfmYearEndLogic ye(dm);
    // FormActivate prepares the year-end logic before Edit1Change selects the employee. A false
    // result means the number is not among the employees this user may see.
    ye.FormActivate();
    if (!ye.Edit1Change(empno)) throw CliError("There is no employee " + empno + " among your employees", 1);
    if (!changes.empty()) {
        // Only an existing month row is changed: locate positions Table1 on it, the fields are set
        // in edit mode and bbOkClick saves them.
        if (!ye.Table1.locate("TMONTH", Value(month)))
            throw CliError("employee " + empno + " has no tax-history row for month " + month + " (rows are never added here)", 1);
        ye.Table1.edit();
        for (const auto& [f, v] : changes) ye.Table1.setFloat(f, v);
        ye.bbOkClick();
        c.out << "Saved " << MonthTextOf(month) << " of employee " << empno << "\n";
    }
    printHistory(c, ye);
    return 0;
}

}  // namespace

// Each ZUNA_COMMAND registers its command at start-up. The usage string is the contract checked
// before the command runs.
ZUNA_COMMAND({"backup", "packs the database (or the named files and masks) into a backup archive",
              "--out FILE.bck [--title T] [--level fast|default|max|none] [PATH|MASK ...]", backup});
ZUNA_COMMAND({"backup-info", "shows a backup archive's title, files and sizes", "FILE.bck", backupInfo});
ZUNA_COMMAND({"restore", "checks a backup archive and restores it (the administrator password)",
              "FILE.bck --admin-password PW [--to DIR] [--mode all|no-overwrite|newer|existing|existing-newer]",
              restore});
ZUNA_COMMAND({"tax-history", "shows an employee's tax history of the year; --set corrects a month's figures",
              "EMPNO [--month MM --set FIELD=VALUE ...]", taxHistory});

}  // namespace zuna::cli

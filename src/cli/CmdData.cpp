// Data commands: prepare a database, list its tables, export a table to CSV, import one from CSV.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <iomanip>
#include <sstream>

#include "app/fmVarGlobal.h"
#include "cli/Cli.h"
#include "data/Catalogue.h"
#include "data/CsvTransfer.h"
#include "data/Prepare.h"

namespace zuna::cli {

namespace {

const char* countryName(const std::string& c) {
    // A code other than these four gives an empty name, which shows as "()" in the init message.
    if (c == "K") return "Kenya";
    if (c == "U") return "Uganda";
    if (c == "T") return "Tanzania";
    if (c == "R") return "Rwanda";
    return "";
}

// "2009-01" -> year and month.
bool parsePeriod(const std::string& s, int& year, int& month) {
    // Exactly seven characters, digits everywhere except the "-" at index 4, so std::stoi only
    // ever sees digits. "2009-01" gives 2009 and 1; "2009-1" and "2009-13" fail. Year and month
    // are assigned before the range check, even when it fails.
    if (s.size() != 7 || s[4] != '-') return false;
    for (size_t i = 0; i < s.size(); ++i)
        if (i != 4 && (s[i] < '0' || s[i] > '9')) return false;
    year = std::stoi(s.substr(0, 4));
    month = std::stoi(s.substr(5, 2));
    return month >= 1 && month <= 12 && year >= 1900;
}

// Exports and imports see every row, whatever job group the user is restricted to.
void requireFullRights(const char* what) {
    // The rights come from the globals set at login, so the caller must open the session first, as
    // export and import do.
    if (!fmVarGlobal().fullRights())
        throw CliError(std::string(what) + " needs a user with full rights (category A, level 9)", 1);
}

// What a table holds, for the table list.
std::string contentOf(const std::string& name) {
    // Built once and looked up by lower-case name, so "PAYRF01" and "payrf01" get the same text.
    static const std::map<std::string, std::string> content = {
        {"payrf01", "employee master"},
        {"payrf00", "transactions of the month"},
        {"payrf04", "tax history of the tax year"},
        {"payrf05", "coin analysis of cash pay"},
        {"payrf06", "benefit codes"},
        {"payrf07", "benefits held by employees"},
        {"payrf03", "pay codes"},
        {"paysys", "system and company parameters"},
        {"payrf08", "tax and statutory parameters per country"},
        {"paynhif", "NHIF bands"},
        {"paylasc", "LASC bands"},
        {"payrf09", "batch lines"},
        {"paybatch", "batch headers"},
        {"payanal", "payroll analysis of the month"},
        {"paytanal", "analysis of last and this month"},
        {"paytemp0", "closed months' transactions"},
        {"paytemp1", "closed months' employee records"},
        {"payy2005", "closed months' transactions (arrears)"},
        {"payrf50", "payslip messages"},
        {"payusrs", "users and their rights"},
        {"paylog", "audit log"},
        {"payjobt", "job groups"},
        {"paysect", "sections"},
        {"paydept", "departments"},
        {"paybranch", "branches"},
        {"payrf02m", "banks"},
        {"payrf02", "bank branches"},
        {"payrf13", "course codes"},
        {"payrf15", "academic qualification codes"},
        {"payrf10", "courses attended"},
        {"payrf11", "education"},
        {"payrf12", "family members"},
        {"payhist", "pay adjustments of the arrears update"},
    };
    const std::string n = toLower(name);
    auto it = content.find(n);
    if (it != content.end()) return it->second;
    // Matches a prefix followed by exactly the given number of digits. "paym012009" reads
    // "employee master of 01/2009" and "payp92010" reads "tax history of the year 2010".
    // "paytanal" has letters after "payt" and fails the digit test.
    auto archive = [&](const char* prefix, size_t digits) {
        return n.size() == std::string(prefix).size() + digits && n.rfind(prefix, 0) == 0 &&
               n.find_first_not_of("0123456789", std::string(prefix).size()) == std::string::npos;
    };
    if (archive("paym", 6)) return "employee master of " + n.substr(4, 2) + "/" + n.substr(6);
    if (archive("payt", 6)) return "transactions of " + n.substr(4, 2) + "/" + n.substr(6);
    if (archive("payp9", 4)) return "tax history of the year " + n.substr(5);
    return {};
}

int rowCount(Database& db, const std::string& table) {
    // The table name is quoted as an identifier. The 64-bit count is narrowed to int.
    Stmt s = db.prepare("SELECT count(*) FROM " + quoteIdent(table));
    s.step();
    return static_cast<int>(s.columnInt(0));
}

}  // namespace

ZUNA_COMMAND({"init", "prepare a new payroll database (optionally with a demo company)",
              "--data DIR --country K|U|T|R --company NAME --period YYYY-MM --password PW "
              "[--manager-password PW] [--admin-password PW] [--demo]",
              [](Context& c) -> int {
                  PrepareOptions o;
                  // Init opens no session, since the database is only being prepared. The country
                  // defaults to K and is upper-cased, and the period is required and checked
                  // before PrepareDatabase runs.
                  o.folder = c.dataFolder();
                  o.country = toUpper(c.args.get("country", "K"));
                  o.company = c.args.get("company");
                  std::string period = c.args.get("period");
                  if (period.empty()) throw CliError("the first pay period is missing (--period YYYY-MM)", 2);
                  if (!parsePeriod(period, o.year, o.month))
                      throw CliError("the period '" + period + "' is not a month YYYY-MM", 2);
                  o.password = c.args.get("password");
                  o.managerPassword = c.args.get("manager-password");
                  o.adminPassword = c.args.get("admin-password");
                  o.demo = c.args.has("demo");
                  PrepareDatabase(o);
                  c.out << "Prepared the payroll database of " << Trim(o.company) << " (" << countryName(o.country)
                        << ") in " << o.folder << "\n"
                        << "First pay period: " << MonthYearText(Date(o.year, o.month, 1)) << "\n"
                        << "Log in as ADMIN with the password given (letters count as capitals).\n";
                  if (o.demo) c.out << "The demo company's employees, banks and month's input are in place.\n";
                  c.out << "The tax tables are examples: review them before the first computation.\n";
                  return 0;
              }});

ZUNA_COMMAND({"tables", "list the tables of the database with their rows and fields", "", [](Context& c) -> int {
                  TdmPayroll& dm = c.session();
                  Database& db = dm.db();
                  for (const std::string& name : db.tableNames()) {
                      const TableDef& def = db.schema(name);
                      // std::left and std::right stay set on the stream, so each column switches
                      // alignment explicitly.
                      c.out << std::left << std::setw(12) << name << std::right << std::setw(8) << rowCount(db, name)
                            << " rows " << std::setw(4) << def.fields.size() << " fields";
                      std::string what = contentOf(name);
                      if (!what.empty()) c.out << "  " << what;
                      c.out << "\n";
                  }
                  return 0;
              }});

ZUNA_COMMAND({"export", "write every row of a table as CSV (passwords only with --with-passwords)",
              "TABLE [--out FILE] [--with-passwords]", [](Context& c) -> int {
                  if (c.args.positional.size() != 1)
                      throw CliError("name one table: zuna export TABLE [--out FILE] [--with-passwords]", 2);
                  TdmPayroll& dm = c.session();
                  // Rights are checked after the login, because the check reads the logged-in
                  // user's globals.
                  requireFullRights("Exporting a table");
                  const bool passwords = c.args.has("with-passwords");
                  const std::string table = c.args.positional[0];
                  if (!dm.db().tableExists(table))
                      throw CliError("there is no table " + table + " in the database (zuna tables lists them)", 1);
                  // Without --out the CSV goes to standard output with no message, so the output
                  // is the CSV alone.
                  if (!c.args.has("out")) {
                      ExportCsv(dm.db(), table, c.out, passwords);
                      return 0;
                  }
                  // Written under a temporary name and renamed when complete.
                  namespace fs = std::filesystem;
                  const std::string file = c.args.get("out");
                  const fs::path target(file);
                  std::error_code ec;
                  // A bare file name writes in the current folder. A named folder that does not
                  // exist fails before any file is created.
                  if (!target.parent_path().empty() && !fs::is_directory(target.parent_path(), ec))
                      throw CliError("cannot write " + file + ": the folder " + target.parent_path().string() + " does not exist", 1);
                  // The partial file sits in the target's folder and carries the process id. For
                  // example "out/emp.csv" under process 4242 becomes "out/.emp.csv.4242.part", and
                  // the rename then stays within one folder.
                  const std::string temp =
                      (target.parent_path() / ("." + target.filename().string() + "." + std::to_string(::getpid()) + ".part")).string();
                  int rows = 0;
                  try {
                      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
                      if (!out) throw CliError("cannot write " + file + ": " + std::strerror(errno), 1);
                      rows = ExportCsv(dm.db(), table, out, passwords);
                      // Closing flushes the stream, and the check after it catches a write failure
                      // that shows only on flush.
                      out.close();
                      if (!out) throw CliError("cannot write " + file + ": the write failed", 1);
                      fs::rename(temp, target);
                  } catch (const fs::filesystem_error& e) {
                      // The error_code form of remove cannot throw, so a failed clean-up never
                      // hides the original error.
                      fs::remove(temp, ec);
                      throw CliError("cannot write " + file + ": " + e.code().message(), 1);
                  } catch (...) {
                      fs::remove(temp, ec);
                      throw;
                  }
                  c.err << "Wrote " << rows << " rows of " << dm.db().storedName(table) << " to " << file << "\n";
                  return 0;
              }});

static const bool kDataSwitches = (registerSwitches({"replace", "dry-run", "with-passwords"}), true);

ZUNA_COMMAND({"import", "read CSV files into tables in one transaction (rows with a known key are updated)",
              "TABLE FILE [TABLE FILE ...] [--replace] [--dry-run]", [](Context& c) -> int {
                  const auto& pos = c.args.positional;
                  // Arguments come in TABLE FILE pairs. No arguments, or an odd count, fail with
                  // exit 2.
                  if (pos.empty() || pos.size() % 2 != 0)
                      throw CliError("name a table and a file for each import: zuna import TABLE FILE [TABLE FILE ...] "
                                     "[--replace] [--dry-run]",
                                     2);
                  TdmPayroll& dm = c.session();
                  requireFullRights("Importing into a table");
                  std::vector<ImportSource> files;
                  for (size_t i = 0; i < pos.size(); i += 2) files.push_back(ImportSource{pos[i], pos[i + 1], nullptr});
                  ImportOptions o;
                  o.replace = c.args.has("replace");
                  o.dryRun = c.args.has("dry-run");
                  // All the pairs go to one ImportCsvFiles call, and each result's line switches
                  // between "would" and "did" wording with --dry-run.
                  for (const ImportResult& r : ImportCsvFiles(dm, files, o)) {
                      c.out << (o.dryRun ? "Would import " : "Imported ") << r.rows << " rows into " << r.table << ": "
                            << r.inserted << (o.dryRun ? " to add, " : " added, ") << r.updated
                            << (o.dryRun ? " to update" : " updated");
                      // The detail-row count is printed only when new employees caused any rows to
                      // be made.
                      if (r.detailRows > 0)
                          c.out << "; " << r.detailRows << " transaction and tax-history rows "
                                << (o.dryRun ? "to make" : "made") << " for new employees";
                      c.out << "\n";
                  }
                  if (o.dryRun) c.out << "Nothing was written (--dry-run).\n";
                  return 0;
              }});

}  // namespace zuna::cli

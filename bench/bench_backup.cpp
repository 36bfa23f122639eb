// Backup and restore of a generated company of 10,000 employees (master, transaction record and
// twelve tax-history rows each, and 200 photographs). Without arguments it times a backup at each
// compression level and a restore over the live database. With a mode it does one step for the
// kill trials of bench/backup_trials.sh:
//   bench_backup make DIR            the generated company in DIR
//   bench_backup change DIR          a visible change to every employee (the "after" state)
//   bench_backup backup DIR FILE     a backup of DIR's database to FILE
//   bench_backup restore DIR FILE    a restore of FILE over DIR's database
//   bench_backup verify DIR FILE     every check of a restore on FILE (restored into a scratch folder)
//   bench_backup digest DIR          "ok <hash>" of every table's rows but the audit log, or "bad <reason>"
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <unistd.h>

#include "app/Session.h"
#include "data/Prepare.h"
#include "data/ZunaData.h"
#include "engine/Dataset.h"
#include "period/fmBackup.h"

#include "BenchSupport.h"

using namespace zuna;
using namespace zuna::bench;
namespace fs = std::filesystem;

namespace {

// With twelve tax-history rows per employee, this means 120,000 payrf04 rows.
constexpr int kEmployees = 10000;
// The same password creates the database and opens every connection and login below.
constexpr const char* kPassword = "BENCH";

// Builds one INSERT from the pairs in order. Two pairs give quoted names "A, B" and placeholders
// "?1, ?2". The values are then bound to those numbers, and a new statement is prepared on every
// call.
void insert(Database& db, const std::string& table, const std::vector<std::pair<std::string, Value>>& row) {
    std::string cols, qs;
    for (size_t k = 0; k < row.size(); ++k) {
        cols += (k ? ", " : "") + quoteIdent(row[k].first);
        qs += (k ? ", ?" : "?") + std::to_string(k + 1);
    }
    Stmt s = db.prepare("INSERT INTO " + quoteIdent(table) + " (" + cols + ") VALUES (" + qs + ")");
    for (size_t k = 0; k < row.size(); ++k) s.bind(static_cast<int>(k + 1), row[k].second);
    s.step();
}

// The folder is removed first, so a rerun starts from nothing. All rows go in one transaction
// committed before the photographs are written.
void make(const std::string& folder) {
    fs::remove_all(folder);
    PrepareOptions o;
    o.folder = folder;
    o.company = "Bench Backup Ltd";
    o.password = kPassword;
    PrepareDatabase(o);
    auto db = Database::openAs(folder, "ADMIN", kPassword);
    Transaction t(*db);
    for (int i = 0; i < kEmployees; ++i) {
        const std::string e = empno(i);
        // The basic pay steps by 1000 over 50 employees: i = 49 gives 69000, and i = 50 is back to
        // 20000.
        const double basic = 20000 + (i % 50) * 1000;
        insert(*db, "payrf01",
               {{"EMPNO", e}, {"EMPNAME", "EMPLOYEE " + e}, {"EMPDEPT", "D0" + std::to_string(i % 4)}, {"ESTATUS", "A"},
                {"TOTEARN", basic * 1.2}, {"TOTDED", basic * 0.3}, {"NETT", basic * 0.9},
                {"PAYE", basic * 0.15}, {"NSSF", 200.0}, {"NHIF", 320.0}, {"PINNO", "A00" + e}, {"BANKAC", "01" + e}});
        // i % 7 * 500 binds as (i % 7) * 500, so LBAL1 runs from 12000 down to 9000.
        insert(*db, "payrf00", {{"EMPNO", e}, {"E1", basic}, {"E2", basic * 0.15}, {"D1", 1000.0}, {"L1", 500.0},
                                {"LBAL1", 12000.0 - i % 7 * 500}});
        for (int m = 1; m <= 12; ++m) {
            char mm[3];
            std::snprintf(mm, sizeof mm, "%02d", m);
            // TAXDED is TAXCH less MPR: basic 20000 gives 4000 - 1162 = 2838.
            insert(*db, "payrf04", {{"EMPNO", e}, {"TMONTH", mm}, {"BASIC", basic}, {"PAY", basic * 1.2},
                                    {"TAXCH", basic * 0.2}, {"MPR", 1162.0}, {"TAXDED", basic * 0.2 - 1162},
                                    {"NSSF", 200.0}, {"NHIF", 320.0}});
        }
    }
    t.commit();
    fs::create_directories(fs::path(folder) / "Picts");
    std::string photo(30000, '\0');
    // The photograph bytes come from a fixed formula, so every file is the same 30,000 bytes on
    // every run.
    for (size_t k = 0; k < photo.size(); ++k) photo[k] = static_cast<char>((k * 7919) % 251);
    // The files are named after the first 200 employee numbers, "0000.jpg" to "005J.jpg" (199 = 5
    // * 36 + 19).
    for (int i = 0; i < 200; ++i) std::ofstream(fs::path(folder) / "Picts" / (empno(i) + ".jpg"), std::ios::binary) << photo;
}

// Both updates touch every row of their tables, so the digest after this differs from the one
// after make.
void change(const std::string& folder) {
    auto db = Database::openAs(folder, "ADMIN", kPassword);
    db->exec("UPDATE payrf01 SET EMPNAME = 'CHANGED ' || EMPNO, NETT = NETT + 1");
    db->exec("UPDATE payrf04 SET TAXDED = TAXDED + 1");
}

// BackupDatabase and RestoreArchive take a logged-in data module, opened the way the program opens
// it.
std::unique_ptr<TdmPayroll> session(const std::string& folder) {
    auto dm = std::make_unique<TdmPayroll>(Database::openAs(folder, "ADMIN", kPassword));
    LoginActivate(*dm);
    if (!LoginUser(*dm, "ADMIN", kPassword)) throw std::runtime_error("login refused");
    ActivateMain(*dm);
    return dm;
}

// Every failure becomes one "bad ..." line, so the trial script reads a single line whatever
// happens.
std::string digest(const std::string& folder) {
    std::unique_ptr<Database> db;
    try {
        db = Database::openAs(folder, "ADMIN", kPassword);
    } catch (const std::exception& e) {
        return std::string("bad ") + e.what();
    }
    std::string problem = db->integrityProblem();
    if (!problem.empty()) return "bad " + problem;
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a over every row of every table
    auto mix = [&](const std::string& s) {
        for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
        // A marker byte ends each value, so ("ab", "c") and ("a", "bc") hash differently.
        h = (h ^ 0xff) * 1099511628211ull;
    };
    for (const auto& t : db->tableNames()) {
        if (iequals(t, "paylog")) continue;  // every login adds its audit row
        mix(t);
        // Rows are read in rowid order so the same contents always give the same hash.
        Stmt s = db->prepare("SELECT * FROM " + quoteIdent(t) + " ORDER BY rowid");
        while (s.step())
            for (int i = 0; i < s.columnCount(); ++i) mix(s.column(i).isNull() ? "<null>" : s.column(i).toString());
    }
    char b[32];
    // 16 zero-padded hex digits after "ok ": 19 characters and the terminator fit in b.
    std::snprintf(b, sizeof b, "ok %016llx", static_cast<unsigned long long>(h));
    return b;
}

double seconds(const std::function<void()>& f) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The backup items are a single pattern: the folder path followed by "*".
std::vector<std::string> wholeFolder(const std::string& folder) { return {(fs::path(folder) / "*").string()}; }

}  // namespace

int main(int argc, char** argv) {
    try {
        // Each mode is accepted only with its exact argument count; anything else falls through to
        // the usage message.
        std::string mode = argc > 1 ? argv[1] : "";
        if (mode == "make" && argc == 3) make(argv[2]);
        else if (mode == "change" && argc == 3) change(argv[2]);
        else if (mode == "digest" && argc == 3) std::cout << digest(argv[2]) << "\n";
        else if (mode == "backup" && argc == 4) {
            auto dm = session(argv[2]);
            BackupSettings s;
            s.items = wholeFolder(argv[2]);
            BackupDatabase(*dm, argv[3], s);
        } else if (mode == "verify" && argc == 4) {
            // Every check of a restore, restoring into a scratch folder.
            auto dm = session(argv[2]);
            // The process id keeps concurrent verifies apart. The scratch folder is removed on
            // success and on failure, and rethrowing keeps the exit code 1.
            fs::path scratch = fs::temp_directory_path() / ("zuna-verify-" + std::to_string(::getpid()));
            RestoreSettings s;
            s.targetDir = scratch.string();
            try {
                RestoreArchive(*dm, argv[3], s);
            } catch (...) {
                fs::remove_all(scratch);
                throw;
            }
            fs::remove_all(scratch);
        } else if (mode == "restore" && argc == 4) {
            auto dm = session(argv[2]);
            // Default settings restore over the database the session has open.
            RestoreArchive(*dm, argv[3], RestoreSettings{});
        } else if (mode.empty()) {
            // The folder is cleared first, so an interrupted earlier run leaves nothing behind.
            fs::path dir = fs::temp_directory_path() / "zuna-bench-backup";
            fs::remove_all(dir);
            std::string folder = (dir / "db").string();
            std::printf("generating %d employees ...\n", kEmployees);
            make(folder);
            std::printf("database %.1f MB\n", static_cast<double>(fs::file_size(fs::path(folder) / "zuna.db")) / 1e6);
            auto dm = session(folder);
            // The four levels run in this order, each into its own archive. fast.bck is reused by
            // the restore below.
            for (auto [name, level] : {std::pair{"fast", BackupLevel::Fast}, {"default", BackupLevel::Default},
                                       {"max", BackupLevel::Max}, {"none", BackupLevel::None}}) {
                std::string archive = (dir / (std::string(name) + ".bck")).string();
                BackupSettings s;
                s.items = wholeFolder(folder);
                s.level = level;
                BackupResult r;
                // Only BackupDatabase is inside the timed lambda.
                double t = seconds([&] { r = BackupDatabase(*dm, archive, s); });
                std::printf("backup, level %-7s: %.2f s, %d files, archive %.1f MB, compression rate %d %%\n", name, t,
                            r.files, static_cast<double>(r.archiveBytes) / 1e6, r.compressionRate);
            }
            // The change comes after the backups, so restoring fast.bck brings back the generated
            // state. change opens its own connection while dm stays logged in.
            change(folder);
            RestoreResult rr;
            double t = seconds([&] { rr = RestoreArchive(*dm, (dir / "fast.bck").string(), RestoreSettings{}); });
            std::printf("restore over the live database: %.2f s, %d files of %d\n", t, rr.restored, rr.total);
            // The session is closed before its folder is deleted.
            dm.reset();
            fs::remove_all(dir);
        } else {
            std::fprintf(stderr, "usage: bench_backup [make|change|digest DIR | backup|restore DIR FILE]\n");
            return 2;
        }
    } catch (const std::exception& e) {
        // Exit codes: 0 on success, 1 on any exception, 2 on bad arguments.
        std::fprintf(stderr, "bench_backup: %s\n", e.what());
        return 1;
    }
    return 0;
}

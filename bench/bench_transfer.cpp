// Every transfer file of a generated company: the NSSF and NHIF returns, the ".Da2" remittance of
// all accounts, the standard fixed-width bank file and the tax-card month file, written one after
// the other. Companies of 10,000 and 100,000 employees (nine in ten paid by transfer, a quarter of
// those to payroll cards); each is measured in a fresh process that opens the database, logs in
// as the command line does and writes the five files, so its peak memory is the writers' own.
//
//     bench_transfer [employees ...]        (default: 10000 100000)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/Session.h"
#include "app/fmVarGlobal.h"
#include "data/Prepare.h"
#include "data/ZunaData.h"
#include "engine/Dataset.h"
#include "period/EdTransfer.h"

#include "BenchSupport.h"

using namespace zuna;
using namespace zuna::bench;
namespace fs = std::filesystem;

namespace {

// Builds "INSERT INTO t (a, b) VALUES (?1, ?2)" from the pairs, with quoted identifiers, binds
// each value by position and steps once. A statement is prepared for every call.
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

// Removes the folder and prepares a fresh database. It then clears payrf02 and payrf02m, sets the
// company bank and NSSF/NHIF codes in paysys, and adds three banks, four references and one
// department.
void generate(const fs::path& folder, int employees) {
    fs::remove_all(folder);
    PrepareOptions o;
    o.folder = folder.string();
    o.company = "Bench Transfer Ltd";
    o.password = "BENCH";
    PrepareDatabase(o);
    auto db = Database::openAs(o.folder, "ADMIN", "BENCH");
    Transaction t(*db);
    db->exec("DELETE FROM payrf02");
    db->exec("DELETE FROM payrf02m");
    db->exec("UPDATE paysys SET BANK = '101', ACCOUNT = '0123456789', COMP_NSSF = 'N123', COMP_NHIF = 'H456'");
    for (const char* b : {"010", "020", "030"}) insert(*db, "payrf02m", {{"CODE", b}, {"DESCRIPTION", "Bank"}});
    // refs, banks and codes pair by index: reference 141 belongs to bank 010, as 101 does.
    const char* refs[] = {"101", "102", "103", "141"};
    const char* banks[] = {"010", "020", "030", "010"};
    const char* codes[] = {"094", "123", "200", "091"};
    for (int k = 0; k < 4; ++k) insert(*db, "payrf02", {{"BANK", banks[k]}, {"CODE", codes[k]}, {"BANKREF", refs[k]}});
    insert(*db, "paydept", {{"CODE", "ADM"}, {"DEPARTMENT", "Administration"}});
    // Every tenth employee (i % 10 == 0) has PAYMENT 1 and the rest PAYMENT 3. BANKREF cycles
    // through the four references, every fifth has VNSSF 100, and every third has D1 of 5000.
    for (int i = 0; i < employees; ++i) {
        const std::string e = empno(i);
        // nett for i = 1 is 15250.5 and repeats every 97 employees.
        const double nett = 15000 + (i % 97) * 250.5;
        insert(*db, "payrf01",
               {{"EMPNO", e},
                {"EMPNAME", "EMPLOYEE NUMBER " + e},
                {"SURNAME", "NUMBER"},
                {"OTHERNAMES", "EMPLOYEE " + e},
                {"EMPDEPT", "ADM"},
                {"ESTATUS", "A"},
                {"PAYMENT", i % 10 == 0 ? 1 : 3},
                {"BANKREF", refs[i % 4]},
                {"BANKAC", std::to_string(1000000000 + i)},
                {"NETT", nett},
                {"NSSF", 200.0},
                {"VNSSF", i % 5 == 0 ? 100.0 : 0.0},
                {"NHIF", 320.0},
                {"IDNO", std::to_string(20000000 + i)},
                {"NSSFNO", std::to_string(500000 + i)},
                {"NHIFNO", std::to_string(700000 + i)},
                {"PINNO", "A" + std::to_string(100000000 + i) + "Z"},
                {"RENT", 0.0}});
        insert(*db, "payrf00", {{"EMPNO", e}, {"D1", i % 3 == 0 ? 5000.0 : 0.0}});
        // One payrf04 history row for month 01 per employee, with PAY of 1.3 times nett.
        insert(*db, "payrf04", {{"EMPNO", e}, {"TMONTH", "01"}, {"PAY", nett * 1.3}, {"BENEFIT", 0.0},
                                {"PEN_TAX", 0.0}, {"MPR", 1162.0}, {"INSRLF", 0.0}});
    }
    // All rows are committed in one transaction.
    t.commit();
}

// In the measuring process: log in, write the five files, print the figures.
int measure(const fs::path& folder, const fs::path& out, int employees) {
    // Login failure returns 1, which main reads as the child's exit status.
    TdmPayroll dm(Database::openAs(folder.string(), "ADMIN", "BENCH"));
    LoginActivate(dm);
    if (!LoginUser(dm, "ADMIN", "BENCH")) return 1;
    ActivateMain(dm);
    fs::create_directories(out);
    // The usage snapshot is taken after login and before any writer, so the printed "before" peak
    // excludes the writers.
    struct rusage before {};
    getrusage(RUSAGE_SELF, &before);
    auto t0 = std::chrono::steady_clock::now();
    // Each writer runs while lap's arguments are evaluated, before lap reads the clock. Setting
    // from to now makes each lap time one writer alone. lap prints the record count and the
    // written file's size.
    auto lap = [&](const char* what, const TransferSummary& s, std::chrono::steady_clock::time_point& from) {
        auto now = std::chrono::steady_clock::now();
        std::printf("  %-28s %7lld lines  %7.0f ms  %9lld bytes\n", what, static_cast<long long>(s.records),
                    std::chrono::duration<double, std::milli>(now - from).count(),
                    static_cast<long long>(fs::file_size(s.file)));
        from = now;
    };
    auto t = t0;
    lap("NSSF return", WriteNssfReturn(dm, (out / "nssf01.csv").string()), t);
    lap("NHIF return", WriteNhifReturn(dm, (out / "nhif01.csv").string()), t);
    lap(".Da2 remittance, all", WriteBankRemittance(dm, (out / "Salary01.Da2").string(), false, BankAccounts::All), t);
    lap("standard bank file", WriteStandardBankFile(dm, (out / "standard.Da2").string(), false, Today()), t);
    lap("tax-card month file", WriteTaxCardMonth(dm, (out / "Csvfile012009.csv").string(), "01"), t);
    double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    struct rusage after {};
    getrusage(RUSAGE_SELF, &after);
    // CPU seconds are user plus system time, seconds and microseconds combined.
    auto cpu = [](const struct rusage& r) {
        return r.ru_utime.tv_sec + r.ru_stime.tv_sec + (r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
    };
    std::printf("%d employees: all five files in %.2f s (CPU %.2f s); peak memory %.0f MB (%.0f MB before the "
                "writers)\n",
                employees, total, cpu(after) - cpu(before), after.ru_maxrss / 1024.0, before.ru_maxrss / 1024.0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    // Each argument is read with atoi, so a non-numeric one gives 0 employees. The default sizes
    // are used only when no arguments are given.
    for (int i = 1; i < argc; ++i) sizes.push_back(std::atoi(argv[i]));
    if (sizes.empty()) sizes = {10000, 100000};
    const fs::path base = fs::temp_directory_path() / "zuna-bench-transfer";
    int rc = 0;
    for (int n : sizes) {
        // Each size gets its own database and output folders under one base, removed together at
        // the end.
        const fs::path folder = base / ("db" + std::to_string(n)), out = base / ("out" + std::to_string(n));
        // Generation and measurement run in processes of their own, so that the measured peak
        // memory is not the generator's.
        pid_t gen = fork();
        if (gen == 0) {
            auto g0 = std::chrono::steady_clock::now();
            generate(folder, n);
            std::printf("generated %d employees in %.1f s\n", n,
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - g0).count());
            // stdout is flushed by hand because _exit skips stdio flushing and would lose the
            // buffered line.
            std::fflush(stdout);
            _exit(0);
        }
        int gstatus = 0;
        waitpid(gen, &gstatus, 0);
        // If the generator fails, main returns at once, skipping later sizes and the cleanup.
        if (!WIFEXITED(gstatus) || WEXITSTATUS(gstatus) != 0) return 1;
        pid_t pid = fork();
        if (pid == 0) {
            int r = measure(folder, out, n);
            std::fflush(stdout);
            _exit(r);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        // A failed measurement marks the result as failed but the remaining sizes still run.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) rc = 1;
    }
    std::error_code ec;
    // Removal errors go into ec, so a failed cleanup does not change the return code.
    fs::remove_all(base, ec);
    return rc;
}

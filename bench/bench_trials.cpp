// Reliability trials and a before/after comparison, on generated Kenya payrolls.
//
//   bench_trials kill ZUNA [TRIALS=30] [EMPLOYEES=10000] [compute|close-month|import]
//       For each of compute, close-month and import: runs the command to its end once to know
//       the result, then TRIALS times on a fresh copy kills it with SIGKILL at a random moment of
//       its run, opens the database again and sorts the outcome: clean before (every table as it
//       was), clean after (every table as a complete run leaves it), partial, or unreadable.
//   bench_trials same OLD_ZUNA NEW_ZUNA [EMPLOYEES=10000]
//       Runs `compute` with an earlier program (on a copy under the old program-wide key) and with
//       this one, on the demo company and on a generated one, and compares every table written.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "data/Prepare.h"
#include "data/ZunaData.h"
#include "engine/Dataset.h"
#include "engine/KeyStore.h"

#include "BenchSupport.h"

using namespace zuna;
using namespace zuna::bench;
namespace fs = std::filesystem;

namespace {

// Password given to PrepareDatabase for every generated database and used for each ADMIN login,
// both here and in the commands this program starts.
const char* kPassword = "BENCH";

// Builds a payroll database in folder with the given number of employees; every row written below
// is a fixed function of the employee index, so equal counts give equal rows.
void generate(const std::string& folder, int employees) {
    PrepareOptions o;
    o.folder = folder;
    o.company = "Trial Holdings Ltd";
    o.year = 2009;
    o.month = 3;
    o.password = kPassword;
    PrepareDatabase(o);
    auto db = Database::openAs(folder, "ADMIN", kPassword);
    Transaction t(*db);
    // Sets PERIOD to 3; this and every row below are written inside transaction t, committed only
    // after the last employee.
    db->exec("UPDATE paysys SET PERIOD = 3");
    Table codes(*db, "payrf03");
    codes.open();
    // Codes 41 and 42 are edited when they already exist and appended otherwise, so a prepared
    // database that has them gets no duplicate; only 42 gets an interest rate.
    for (auto [fno, name, loan] : {std::tuple{41, "Salary Advance", "0"}, std::tuple{42, "Car Loan", "2"}}) {
        if (codes.locate("FNO", Value(fno))) codes.edit();
        else codes.append();
        codes.setInteger("FNO", fno);
        codes.setString("FNAME", name);
        codes.setString("LOAN_TYPE", loan);
        codes.setFloat("INTRATE", fno == 42 ? 0.5 : 0);
        codes.post();
    }
    Table emp(*db, "payrf01"), tr(*db, "payrf00"), hist(*db, "payrf04");
    emp.open();
    tr.open();
    hist.open();
    const char* depts[] = {"ADM", "FIN", "OPS", "SAL", "ICT", "HRM"};
    // For i = 0: department ADM, PAYMENT 1, a termination date of 5 March 2009 (0 is a multiple of
    // 211), UNFLAG set, E1 12000, E2 5000 and loan 1. i = 4 is the first employee with loan 2.
    for (int i = 0; i < employees; ++i) {
        const std::string e = empno(i);
        emp.append();
        emp.setString("EMPNO", e);
        emp.setString("SURNAME", "SURNAME" + std::to_string(i % 977));
        emp.setString("OTHERNAMES", "OTHER " + std::to_string(i % 311));
        emp.setString("EMPDEPT", depts[i % 6]);
        emp.setString("EMPJOBT", "00" + std::to_string(i % 5));
        emp.setInteger("PAYMENT", i % 10 < 3 ? 1 : 3);
        emp.setDate("ENGDATE", Date(2000 + i % 9, 1 + i % 12, 1 + i % 28));
        if (i % 211 == 0) emp.setDate("TERDATE", Date(2009, 3, 5 + i % 20));
        emp.setBoolean("UNFLAG", i % 5 < 2);
        emp.post();
        tr.append();
        tr.setString("EMPNO", e);
        // E1 lies between 12000 and 191999, since (i * 7919) % 180000 stays below 180000.
        tr.setFloat("E1", 12000 + (i * 7919) % 180000);
        if (i % 3 == 0) tr.setFloat("E2", 5000);
        if (i % 10 < 3) {
            tr.setFloat("LBAL1", 20000);
            tr.setFloat("L1", 2500);
        }
        if (i % 15 == 4) {
            tr.setFloat("LBAL2", 300000);
            tr.setFloat("L2", 10000);
        }
        tr.post();
        // Three history rows per employee, with TMONTH "01", "02" and "03".
        for (int m = 1; m <= 3; ++m) {
            hist.append();
            hist.setString("EMPNO", e);
            hist.setString("TMONTH", "0" + std::to_string(m));
            hist.post();
        }
    }
    t.commit();
}

// Every table but the audit log (each login adds a row with the time), as text.
std::map<std::string, std::string> dump(Database& db) {
    // Each row becomes its values, each followed by '|', with NULL written as "~" so it differs
    // from an empty string. Rows are ordered by rowid, so two dumps of equal tables compare equal
    // as strings.
    std::map<std::string, std::string> r;
    for (const std::string& t : db.tableNames()) {
        if (iequals(t, "paylog")) continue;
        std::string out;
        Stmt s = db.prepare("SELECT * FROM " + quoteIdent(t) + " ORDER BY rowid");
        while (s.step()) {
            for (int i = 0; i < s.columnCount(); ++i) {
                Value v = s.column(i);
                out += v.isNull() ? std::string("~") : v.toString();
                out += '|';
            }
            out += '\n';
        }
        r[t] = std::move(out);
    }
    return r;
}

bool intact(Database& db) {
    // The first row reads "ok" when no damage is found; any other text, or no row at all, counts
    // as not intact.
    Stmt s = db.prepare("PRAGMA integrity_check");
    return s.step() && s.column(0).toString() == "ok";
}

// Forks and runs zuna with args; the parent gets the child's pid at once and reaps it with finish.
pid_t start(const std::string& zuna, const std::vector<std::string>& args) {
    pid_t pid = fork();
    if (pid == 0) {
        // The child drops these variables so only the arguments given here choose folder, user and
        // password, and its output goes to /dev/null so it does not mix with the report.
        unsetenv("ZUNA_DATA");
        unsetenv("ZUNA_USER");
        unsetenv("ZUNA_PASSWORD");
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        std::vector<char*> argv{const_cast<char*>(zuna.c_str())};
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(zuna.c_str(), argv.data());
        // Reached only when execv fails; 127 is then the exit code finish reports.
        _exit(127);
    }
    return pid;
}

int finish(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    // The exit code of a normal end, or -1 when the child ended by a signal such as SIGKILL.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void copyFolder(const std::string& from, const std::string& to) {
    // Replaces to with a full copy of from, then drops the copied locks folder so the run on the
    // copy does not start with the template's lock entries.
    fs::remove_all(to);
    fs::copy(from, to, fs::copy_options::recursive);
    fs::remove_all(fs::path(to) / "locks");
}

int kill(const std::string& zuna, int trials, int employees, const std::string& only) {
    const fs::path root = fs::temp_directory_path() / "zuna-trials";
    const std::string tmpl = (root / "template").string(), work = (root / "work").string();
    fs::create_directories(root);
    // The template is generated only when its database file is missing; an existing one is reused
    // with the employee count it was made with, whatever EMPLOYEES is now.
    if (!fs::exists(fs::path(tmpl) / Database::kFileName)) {
        fs::remove_all(tmpl);
        generate(tmpl, employees);
    }
    // The import file: the employee file with every surname changed.
    const std::string csv = (root / "employees.csv").string();
    {
        copyFolder(tmpl, work);
        finish(start(zuna, {"--data", work, "--user", "ADMIN", "--password", kPassword, "export", "payrf01", "--out", csv}));
        std::ifstream in(csv);
        std::string text((std::istreambuf_iterator<char>(in)), {});
        // Past the header line, whose column is named SURNAME too.
        for (size_t at = text.find("SURNAME", text.find('\n')); at != std::string::npos; at = text.find("SURNAME", at + 7))
            text[at + 6] = 'X';
        // Writes back the file in which each SURNAME past the header became SURNAMX (index 6 set
        // to 'X'), e.g. SURNAME12 to SURNAMX12, so importing it changes every employee row.
        std::ofstream(csv, std::ios::trunc) << text;
    }
    // Arguments of each command after the common login arguments; the map runs them in key order:
    // close-month, compute, import.
    const std::map<std::string, std::vector<std::string>> ops = {
        {"compute", {"compute"}},
        {"close-month", {"close-month", "--manager-password", kPassword}},
        {"import", {"import", "payrf01", csv}},
    };
    // A fixed seed, so the sequence of random draws for the kill moments repeats from one run of
    // the bench to the next.
    std::mt19937 rng(20091231);
    // The state of every table before any command, taken once from the template that each work
    // copy starts from.
    std::map<std::string, std::string> before;
    {
        auto db = Database::openAs(tmpl, "ADMIN", kPassword);
        before = dump(*db);
    }
    for (const auto& [name, args] : ops) {
        if (!only.empty() && only != name) continue;
        std::vector<std::string> full = {"--data", work, "--user", "ADMIN", "--password", kPassword};
        full.insert(full.end(), args.begin(), args.end());
        copyFolder(tmpl, work);
        const auto t0 = std::chrono::steady_clock::now();
        const int code = finish(start(zuna, full));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        std::map<std::string, std::string> after;
        {
            auto db = Database::openAs(work, "ADMIN", kPassword);
            after = dump(*db);
        }
        // A complete run must succeed and change something; otherwise the before and after states
        // could not tell the outcomes of killed runs apart.
        if (code != 0 || after == before) {
            std::fprintf(stderr, "%s: the complete run failed (exit %d) or changed nothing\n", name.c_str(), code);
            return 1;
        }
        int cleanBefore = 0, cleanAfter = 0, partial = 0, unreadable = 0;
        // Kill moments fall evenly between 0 and 110% of the complete run's time, e.g. 0 to 2.2 s
        // for a 2.0 s run, so some kills may come after the command has already ended.
        std::uniform_real_distribution<double> when(0.0, seconds * 1.1);
        for (int i = 0; i < trials; ++i) {
            copyFolder(tmpl, work);
            pid_t pid = start(zuna, full);
            std::this_thread::sleep_for(std::chrono::duration<double>(when(rng)));
            ::kill(pid, SIGKILL);
            finish(pid);
            // An open that throws and a failed integrity check both count as unreadable; a
            // readable database is clean before or clean after only when every dumped table
            // matches exactly, and anything else is partial.
            try {
                auto db = Database::openAs(work, "ADMIN", kPassword);
                if (!intact(*db)) {
                    ++unreadable;
                    continue;
                }
                const auto now = dump(*db);
                if (now == before) ++cleanBefore;
                else if (now == after) ++cleanAfter;
                else ++partial;
            } catch (const std::exception& e) {
                std::fprintf(stderr, "%s trial %d: %s\n", name.c_str(), i, e.what());
                ++unreadable;
            }
        }
        std::printf("%-12s %d employees, complete run %.2f s: %d trials: clean before %d, clean after %d, partial %d, "
                    "unreadable %d\n",
                    name.c_str(), employees, seconds, trials, cleanBefore, cleanAfter, partial, unreadable);
        std::fflush(stdout);
    }
    // Only the work copy is removed; the template stays for the next run.
    fs::remove_all(work);
    return 0;
}

// Runs compute with both programs on equal starting data; returns 1 when any company has a
// differing table or table set, else 0.
int same(const std::string& oldZuna, const std::string& newZuna, int employees) {
    const fs::path root = fs::temp_directory_path() / "zuna-same";
    // Starts from an empty folder; each company's folders are removed again at the end of its
    // turn, so the next make starts fresh.
    fs::remove_all(root);
    struct Company {
        const char* name;
        std::function<void(const std::string&)> make;
    };
    const Company companies[] = {
        {"demo company", [](const std::string& f) {
             PrepareOptions o;
             o.folder = f;
             o.company = "Demo Company Ltd";
             o.password = kPassword;
             o.demo = true;
             PrepareDatabase(o);
         }},
        {"generated company", [employees](const std::string& f) { generate(f, employees); }},
    };
    int differing = 0;
    for (const Company& c : companies) {
        const std::string mine = (root / "new").string(), theirs = (root / "old").string();
        c.make(mine);
        // theirs starts as an exact copy of mine, so a difference after compute comes from the two
        // programs.
        copyFolder(mine, theirs);
        {
            // The earlier program knows only the program-wide key.
            auto db = Database::openAs(theirs, "ADMIN", kPassword);
            db->rekey(Database::kLegacyKey);
        }
        // With the key file gone, the old copy is opened below by the legacy key alone.
        fs::remove(KeyStore::pathIn(theirs));
        const int a = finish(start(oldZuna, {"--data", theirs, "--user", "ADMIN", "--password", kPassword, "compute"}));
        const int b = finish(start(newZuna, {"--data", mine, "--user", "ADMIN", "--password", kPassword, "compute"}));
        // Neither exit code stops the comparison; both are printed beside it.
        auto dbOld = Database::open(theirs, Database::kLegacyKey);
        auto dbNew = Database::openAs(mine, "ADMIN", kPassword);
        const auto x = dump(*dbOld), y = dump(*dbNew);
        int same = 0;
        std::string diff;
        // Only the old run's tables are walked; a table found only in the new run shows up through
        // the size check below.
        for (const auto& [t, rows] : x) {
            auto it = y.find(t);
            if (it != y.end() && it->second == rows) {
                ++same;
                continue;
            }
            diff += " " + t;
            if (it == y.end()) continue;
            // The first rows that differ, to tell a meant change from a fault.
            std::istringstream a(rows), b(it->second);
            int shown = 0;
            // Reads both dumps line by line while either still has a line, printing at most three
            // unequal pairs, each cut to 240 characters.
            for (std::string la, lb; shown < 3 && (std::getline(a, la), std::getline(b, lb), a || b);) {
                if (la == lb) continue;
                std::printf("  %s before: %.240s\n  %s after:  %.240s\n", t.c_str(), la.c_str(), t.c_str(), lb.c_str());
                ++shown;
            }
        }
        if (x.size() != y.size()) diff += " (the table sets differ)";
        std::printf("%s: exits %d/%d; %d of %zu tables byte-identical%s%s\n", c.name, a, b, same, x.size(),
                    diff.empty() ? "" : "; differing:", diff.c_str());
        // The company counts as differing when any table was named in diff.
        differing += !diff.empty();
        fs::remove_all(root);
    }
    return differing ? 1 : 0;
}

}  // namespace

// kill needs ZUNA and same needs OLD_ZUNA and NEW_ZUNA; missing counts default to 30 trials and
// 10000 employees, and an empty OPERATION runs all three.
int main(int argc, char** argv) {
    std::vector<std::string> a(argv + 1, argv + argc);
    try {
        if (a.size() >= 2 && a[0] == "kill")
            return kill(a[1], a.size() > 2 ? std::stoi(a[2]) : 30, a.size() > 3 ? std::stoi(a[3]) : 10000, a.size() > 4 ? a[4] : "");
        if (a.size() >= 3 && a[0] == "same") return same(a[1], a[2], a.size() > 3 ? std::stoi(a[3]) : 10000);
    } catch (const std::exception& e) {
        // A bad number given to std::stoi and any failure inside a run end here with exit 1;
        // unknown or too few arguments print the usage and exit 2.
        std::fprintf(stderr, "bench_trials: %s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: bench_trials kill ZUNA [TRIALS [EMPLOYEES [OPERATION]]] | same OLD_ZUNA NEW_ZUNA [EMPLOYEES]\n");
    return 2;
}

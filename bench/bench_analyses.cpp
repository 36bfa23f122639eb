// The annual pay analysis (and the department analysis) of a generated company over the
// twelve closed months of its last tax year, to PDF: the time of the preparation and the
// writing, and the peak resident memory.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "app/Session.h"
#include "app/fmVarGlobal.h"
#include "data/Prepare.h"
#include "data/ZunaData.h"
#include "engine/Database.h"
#include "reports/ReportItems.h"

#include "BenchSupport.h"

using namespace zuna;
using namespace zuna::bench;
namespace fs = std::filesystem;

namespace {

// A Kenyan company of n employees in January 2010 with the twelve months of 2009 closed: a
// snapshot of every employee and transaction record for each month.
struct Company {
    // The folder is declared before dm, so members are destroyed in reverse order: the database is
    // closed before its folder is removed.
    ScratchFolder dir;
    std::unique_ptr<TdmPayroll> dm;
    // The process id and the size keep each company in its own folder: process 4242 with 1000
    // employees gets "zuna-bench-analyses-4242-1000".
    explicit Company(int n) : dir("zuna-bench-analyses-" + std::to_string(getpid()) + "-" + std::to_string(n)) {
        PrepareOptions o;
        o.folder = (dir.path / "db").string();
        o.country = "K";
        o.company = "Bench Analyses Ltd";
        o.password = "BENCH";
        o.year = 2010;
        o.month = 1;
        // The options ask for year 2010, month 1, which makes 2009 the last tax year whose twelve
        // months are written below.
        PrepareDatabase(o);
        dm = openLoggedIn(o.folder, "ADMIN", "BENCH");
        Database& db = dm->db();
        // Every insert below runs inside t and is committed once, after the payroll codes.
        Transaction t(db);
        const char* depts[] = {"ADM", "FIN", "OPS"};
        {
            Stmt m = db.prepare("INSERT INTO payrf01 (EMPNO, EMPDEPT, EMPSECT, EMPBRCH, SURNAME, OTHERNAMES, EMPNAME, ESTATUS) "
                                "VALUES (?1, ?2, 'S1', '001', ?3, 'Given Names', ?4, 'A')");
            for (int i = 0; i < n; ++i) {
                const std::string e = empno(i);
                // Departments cycle with i % 3, so employee 4 is in FIN. The same rule is used for
                // paytemp1 so the two tables agree.
                m.bind(1, Value(e)), m.bind(2, Value(std::string(depts[i % 3]))), m.bind(3, Value("Surname" + e));
                m.bind(4, Value("Given Names Surname" + e));
                m.step();
                // reset is needed before the same prepared statement can be bound and stepped for
                // the next employee.
                m.reset();
            }
        }
        std::string cols0 = "PayMonth, PayYear, EMPNO", vals0 = "?1, '2009', ?2";
        // Column lists and placeholders are built side by side. For basic 20010, E3 = 20010 * 3 /
        // 10 = 6003 and D2 = 20010 * 2 / 100 = 400.2.
        for (int k = 1; k <= 12; ++k) cols0 += ", E" + std::to_string(k), vals0 += ", ?3 * " + std::to_string(k) + " / 10.0";
        for (int k = 1; k <= 6; ++k) cols0 += ", D" + std::to_string(k), vals0 += ", ?3 * " + std::to_string(k) + " / 100.0";
        for (int k = 1; k <= 3; ++k)
            cols0 += ", L" + std::to_string(k) + ", LBAL" + std::to_string(k) + ", LN" + std::to_string(k), vals0 += ", 500, 10000, 0";
        Stmt s0 = db.prepare("INSERT INTO paytemp0 (" + cols0 + ") VALUES (" + vals0 + ")");
        // The amounts are multiples of the basic pay chosen so that NETT = TOTEARN - TOTDED (7.8 -
        // 0.41 = 7.39).
        Stmt s1 = db.prepare(
            "INSERT INTO paytemp1 (PayMonth, PayYear, EMPNO, EMPDEPT, EMPSECT, EMPBRCH, SURNAME, OTHERNAMES, ESTATUS, PAYE, NSSF, "
            "NHIF, PENSIONS, TOTEARN, TOTDED, NETT, ODCR, ODLM, ODBFWD) "
            "VALUES (?1, '2009', ?2, ?3, 'S1', '001', ?4, 'Given Names', 'A', ?5 * 0.2, 200, 320, 0, ?5 * 7.8, ?5 * 0.41, ?5 * 7.39, 0, 0, 0)");
        for (int month = 1; month <= 12; ++month) {
            char mm[3];
            // Two digits and the terminating zero fit in mm, giving "01" to "12".
            std::snprintf(mm, sizeof mm, "%02d", month);
            for (int i = 0; i < n; ++i) {
                const std::string e = empno(i);
                // The value rises with the month and cycles with the employee: i = 96 in December
                // gives 20000 + 48000 + 120 = 68120, and i = 97 starts again at 20000 + month *
                // 10.
                const double basic = 20000 + (i % 97) * 500 + month * 10;
                s0.bind(1, Value(std::string(mm))), s0.bind(2, Value(e)), s0.bind(3, Value(basic));
                s0.step();
                s0.reset();
                s1.bind(1, Value(std::string(mm))), s1.bind(2, Value(e)), s1.bind(3, Value(std::string(depts[i % 3])));
                s1.bind(4, Value("Surname" + e)), s1.bind(5, Value(basic));
                s1.step();
                s1.reset();
            }
        }
        {
            // The table is emptied first, so the payroll codes are exactly the 21 inserted below.
            Stmt c = db.prepare("DELETE FROM payrf03");
            c.step();
        }
        Stmt c = db.prepare("INSERT INTO payrf03 (FNO, FNAME) VALUES (?1, ?2)");
        for (int f : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 26, 27, 28, 29, 30, 31, 41, 42, 43}) {
            c.bind(1, Value(f)), c.bind(2, Value("Code " + std::to_string(f)));
            c.step();
            c.reset();
        }
        t.commit();
        db.bumpAll();
    }
};

// Keeps one generated company at a time. A new size clears the cache first, which destroys the old
// company and its folder before the next is built. The clear also invalidates c, hence the return
// through made[n].
Company& company(int n) {
    static std::map<int, std::unique_ptr<Company>> made;
    auto& c = made[n];
    if (!c) {
        made.clear();
        made[n] = std::make_unique<Company>(n);
        return *made[n];
    }
    return *c;
}

void toPdf(benchmark::State& state, bool byDepartment) {
    // The application must exist before the report prepares fonts and paints pages.
    ensureApp();
    const int n = static_cast<int>(state.range(0));
    Company& c = company(n);
    // The PDF goes in the company's scratch folder, so it is removed with it.
    const std::string out = (c.dir.path / (byDepartment ? "dept.pdf" : "annual.pdf")).string();
    int pages = 0;
    // The company is generated before the loop, so only preparation and export are timed.
    for (auto _ : state) {
        report::ReportPreparer p(*c.dm);
        if (byDepartment) p.PrepareDeptPayAnalysis();
        else p.PrepareAnnualPayAnalysis({});
        pages = report::ExportCurrent(p, out, report::Format::Pdf).pages;
        // ru_maxrss is the high-water mark of the whole process, so this figure also covers
        // generating the company.
        state.counters["peak_MB"] = peakMb();
    }
    state.counters["pages"] = pages;
    // File size in MiB, 1048576 bytes each.
    state.counters["pdf_MB"] = fs::file_size(out) / 1048576.0;
}

}  // namespace

BENCHMARK_CAPTURE(toPdf, AnnualPayAnalysis, false)->Arg(1000)->Arg(10000)->Unit(benchmark::kSecond)->Iterations(1);
// When it runs right after the 10,000-employee annual run, company() finds that company already
// cached and builds nothing.
BENCHMARK_CAPTURE(toPdf, DepartmentPayAnalysis, true)->Arg(10000)->Unit(benchmark::kSecond)->Iterations(1);

BENCHMARK_MAIN();

// Tax deduction cards (P9A) of a generated company with a full year of tax history to PDF, at
// 1,000, 10,000 and 30,000 employees: the time of reading the history and writing the cards, and
// the peak resident memory after each run. Run one size per process to read its memory:
//   bench_p9 --benchmark_filter=cardsToPdf/10000
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>

#include "app/Session.h"
#include "app/fmVarGlobal.h"
#include "data/Prepare.h"
#include "data/ZunaData.h"
#include "engine/Database.h"
#include "reports/YearEndReports.h"
#include "reports/engine/Render.h"

#include "BenchSupport.h"

using namespace zuna;
using namespace zuna::bench;
namespace fs = std::filesystem;

namespace {

// Builds a database for December 2009 with one payrf01 row and twelve monthly payrf04 history rows
// per employee, all in one transaction. Its folder name includes the process id.
struct Company {
    ScratchFolder dir{"zuna-bench-p9-" + std::to_string(getpid())};
    std::unique_ptr<TdmPayroll> dm;
    explicit Company(int employees) {
        PrepareOptions o;
        o.folder = (dir.path / "db").string();
        o.company = "Bench Cards Ltd";
        o.password = "BENCH";
        o.year = 2009;
        o.month = 12;
        PrepareDatabase(o);
        dm = openLoggedIn(o.folder, "ADMIN", "BENCH");
        Transaction t(dm->db());
        Table m(dm->db(), "payrf01"), h(dm->db(), "payrf04");
        m.open();
        h.open();
        for (int i = 0; i < employees; ++i) {
            const std::string e = empno(i);
            // basic runs from 15000 in steps of 500 over 97 values. For i = 100 it is 16500, which
            // gives TAXCH 3300 and TAXDED 3300 - 1162 = 2138.
            const double basic = 15000 + (i % 97) * 500;
            m.append();
            m.setString("EMPNO", e);
            m.setString("SURNAME", "Surname" + e);
            m.setString("OTHERNAMES", "Given Names");
            m.setString("EMPNAME", "Given Names Surname" + e);
            m.setString("PINNO", "A00" + e + "K");
            m.post();
            for (int month = 1; month <= 12; ++month) {
                char mm[3];
                // mm holds the two-digit month "01".."12" plus its terminator.
                std::snprintf(mm, sizeof mm, "%02d", month);
                h.append();
                h.setString("EMPNO", e);
                h.setString("TMONTH", mm);
                h.setFloat("PAY", basic);
                h.setFloat("ROUND", basic);
                h.setFloat("BASIC", basic);
                h.setFloat("TAXCH", basic * 0.2);
                h.setFloat("MPR", 1162);
                h.setFloat("TAXDED", basic * 0.2 - 1162);
                h.setFloat("NSSF", 200);
                h.post();
            }
        }
        t.commit();
    }
};

// Keeps a single company. A call with the same size reuses it. A new size releases the old one
// before building the next, so two never exist at once.
Company& company(int employees) {
    static std::unique_ptr<Company> c;
    static int made = 0;
    if (made != employees) {
        c.reset();
        c = std::make_unique<Company>(employees);
        made = employees;
    }
    return *c;
}

void cardsToPdf(benchmark::State& state) {
    ensureApp();
    Company& c = company(static_cast<int>(state.range(0)));
    // Read after the company is built, so before_MB includes the peak reached by generating the
    // history.
    const double before = peakMb();  // generating the company's year of history
    const std::string out = (c.dir.path / "p9.pdf").string();
    int pages = 0;
    for (auto _ : state) {
        report::YearEndPreparer p(*c.dm);
        p.PrepareP9();
        // The export returns the page count. pages and peak_MB are overwritten each iteration, so
        // the reported values are the last run's.
        pages = report::exportReport(*p.current(), out, report::Format::Pdf);
        state.counters["peak_MB"] = peakMb();
    }
    state.counters["pages"] = pages;
    state.counters["before_MB"] = before;
    // fs::file_size is divided by 1048576, so pdf_MB is in MiB.
    state.counters["pdf_MB"] = fs::file_size(out) / 1048576.0;
}

}  // namespace

// Each size runs twice. The company is reused between the two runs and rebuilt only when the
// argument changes.
BENCHMARK(cardsToPdf)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kSecond)->Iterations(2);

BENCHMARK_MAIN();

// The NSSF schedule (outside Kenya, with "Total No. of Sheets", so laid out twice) and the
// coinage analysis of a generated company to PDF: the time of the preparation and the writing,
// and the peak resident memory after each size (it should stay flat as the company grows).
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <cmath>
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

// A Ugandan company of n employees, all paid in cash, with their coin analysis rows.
struct Company {
    // Named by process id and size, so each size has its own folder.
    ScratchFolder dir;
    std::unique_ptr<TdmPayroll> dm;
    explicit Company(int n) : dir("zuna-bench-statutory-" + std::to_string(getpid()) + "-" + std::to_string(n)) {
        PrepareOptions o;
        o.folder = (dir.path / "db").string();
        // The company is prepared with country code "U", and every employee gets PAYMENT 1.
        o.country = "U";
        o.company = "Bench Statutory Ltd";
        o.password = "BENCH";
        PrepareDatabase(o);
        dm = openLoggedIn(o.folder, "ADMIN", "BENCH");
        Transaction t(dm->db());
        Table m(dm->db(), "payrf01"), c(dm->db(), "payrf05");
        m.open();
        c.open();
        const char* depts[] = {"ADM", "FIN", "OPS"};
        // coins and values pair by index, from the largest value to the smallest.
        const char* coins[] = {"TWENTYTHAO", "TENTHAO", "FIVETHAO", "THAO", "HUND5", "HUND2", "HUND", "FIFTY", "TWENT", "TEN", "FIVE", "ONE"};
        const double values[] = {20000, 10000, 5000, 1000, 500, 200, 100, 50, 20, 10, 5, 1};
        for (int i = 0; i < n; ++i) {
            const std::string e = empno(i);
            const double basic = 150000 + (i % 97) * 5000;
            const double nett = basic * 0.8 + i % 7;
            m.append();
            m.setString("EMPNO", e);
            m.setString("EMPDEPT", depts[i % 3]);
            m.setString("EMPBRCH", i % 2 ? "001" : "002");
            m.setString("SURNAME", "Surname" + e);
            m.setString("OTHERNAMES", "Given Names");
            m.setString("NSSFNO", "NS" + e);
            m.setInteger("PAYMENT", 1);
            m.setFloat("TOTEARN", basic);
            m.setFloat("NSSF", basic * 0.05);
            m.setFloat("NETT", nett);
            m.post();
            c.append();
            c.setString("EMPNO", e);
            c.setString("EMPDEPT", depts[i % 3]);
            c.setString("EMPBRCH", i % 2 ? "001" : "002");
            c.setFloat("NETT", nett);
            // Greedy breakdown of NETT. For i = 1: basic 155000, nett 124001, giving six
            // TWENTYTHAO (120000), four THAO (4000) and one ONE, with the rest zero.
            double left = nett;
            for (int k = 0; k < 12; ++k) {
                const double count = std::floor(left / values[k]);
                c.setFloat(coins[k], count);
                left -= count * values[k];
            }
            c.post();
        }
        t.commit();
    }
};

// Lookup with made[n] creates a null entry when n is new. The map is then cleared, which destroys
// the previous company and makes c dangle, so the new company is stored and returned through a
// fresh lookup.
Company& company(int n) {
    static std::map<int, std::unique_ptr<Company>> made;
    auto& c = made[n];
    if (!c) {
        made.clear();  // one company at a time on disk
        made[n] = std::make_unique<Company>(n);
        return *made[n];
    }
    return *c;
}

void toPdf(benchmark::State& state, bool coinage) {
    ensureApp();
    const int n = static_cast<int>(state.range(0));
    Company& c = company(n);
    const std::string out = (c.dir.path / (coinage ? "coinage.pdf" : "nssf.pdf")).string();
    int pages = 0;
    report::Selection sel;
    // Rows are sorted by department for both reports.
    sel.sort.department = true;
    for (auto _ : state) {
        report::ReportPreparer p(*c.dm);
        // The captured flag chooses between the coinage analysis and the NSSF tax summary.
        if (coinage) p.PrepareCoinage(sel);
        else p.PrepareTaxSummary(report::TaxSummary::Nssf, sel);
        pages = report::ExportCurrent(p, out, report::Format::Pdf).pages;
        state.counters["peak_MB"] = peakMb();
    }
    state.counters["pages"] = pages;
    state.counters["pdf_MB"] = fs::file_size(out) / 1048576.0;
}

}  // namespace

// 10,000 and 100,000 employees, one iteration each. The next size replaces the company on disk.
BENCHMARK_CAPTURE(toPdf, NssfSchedule, false)->Arg(10000)->Arg(100000)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_CAPTURE(toPdf, CoinageAnalysis, true)->Arg(10000)->Arg(100000)->Unit(benchmark::kSecond)->Iterations(1);

BENCHMARK_MAIN();

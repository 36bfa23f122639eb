// The recalculation of closed months on the 10,000-employee company of bench_compute, moved to
// December 2009 and computed, with eleven closed months of the tax year (January to November, the
// most a tax year has while its last month is open): 110,000 snapshot pairs.
//
//   bench_recalc   (needs the company bench_compute generates: bench_compute --benchmark_filter=Compute/10000/)
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <filesystem>

#include "app/Session.h"
#include "app/fmVarGlobal.h"
#include "calc/Zunacalc.h"
#include "calc/fmRecalcpay.h"
#include "data/ZunaData.h"

using namespace zuna;

namespace {

const char* kPassword = "BENCH";

// Appends a snapshot of a live table for month mm of 2009 (the fields the two tables share).
void snapshot(Database& db, const std::string& to, const std::string& from, const std::string& mm) {
    const TableDef t = db.schema(to), f = db.schema(from);
    std::string cols = "PayMonth, PayYear", picks = "?1, '2009'";
    for (const FieldDef& d : t.fields) {
        if (d.name == "PayMonth" || d.name == "PayYear") continue;
        if (f.field(d.name)) cols += ", " + quoteIdent(d.name), picks += ", " + quoteIdent(d.name);
    }
    Stmt s = db.prepare("INSERT INTO " + to + " (" + cols + ") SELECT " + picks + " FROM " + from + " ORDER BY rowid");
    s.bind(1, Value(mm));
    s.step();
}

std::string prepareFolder() {
    const auto src = std::filesystem::temp_directory_path() / "zuna-bench-compute-10000";
    const auto dir = std::filesystem::temp_directory_path() / "zuna-bench-recalc-10000";
    if (std::filesystem::exists(dir / Database::kFileName)) return dir.string();
    if (!std::filesystem::exists(src / Database::kFileName)) {
        std::fprintf(stderr, "run bench_compute --benchmark_filter=Compute/10000/ first\n");
        std::abort();
    }
    std::filesystem::remove_all(dir);
    std::filesystem::copy(src, dir, std::filesystem::copy_options::recursive);
    TdmPayroll dm(Database::openAs(dir.string(), "ADMIN", toUpper(kPassword)));
    LoginActivate(dm);
    if (!LoginUser(dm, "ADMIN", kPassword)) std::abort();
    ActivateMain(dm);
    {
        Transaction t(dm.db());
        dm.paysys.first();
        dm.paysys.edit();
        dm.paysys.setInteger("PERIOD", 12);
        dm.paysys.setDate("SDATE", Date(2009, 12, 1));
        dm.paysys.setDate("EDATE", Date(2009, 12, 31));
        dm.paysys.post();
        dm.payMain.first();
        dm.payMain.edit();
        dm.payMain.setFloat("HOURS", 200);
        dm.payMain.post();
        dm.db().exec("UPDATE payrf03 SET FACTOR = 1.5, REC_TYPE = 'H' WHERE FNO = 5");
        t.commit();
    }
    Zunacalc(dm).Processpay();
    Transaction t(dm.db());
    dm.db().flushPending();
    dm.db().exec("DELETE FROM paytemp1");
    dm.db().exec("DELETE FROM paytemp0");
    for (int m = 1; m <= 11; ++m) {
        char mm[3];
        std::snprintf(mm, sizeof mm, "%02d", m);
        snapshot(dm.db(), "paytemp1", "payrf01", mm);
        snapshot(dm.db(), "paytemp0", "payrf00", mm);
    }
    t.commit();
    return dir.string();
}

long maxRssKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

void BM_Recalc(benchmark::State& state) {
    const std::string folder = prepareFolder();
    TdmPayroll dm(Database::openAs(folder, "ADMIN", toUpper(kPassword)));
    LoginActivate(dm);
    if (!LoginUser(dm, "ADMIN", kPassword)) std::abort();
    ActivateMain(dm);
    for (auto _ : state) {
        RecalcOptions o;
        o.percent = 0;  // repeatable: the rows are rewritten without compounding a rise
        o.minimumHousing = 3000;
        const RecalcSummary s = TfmRecalcLogic(dm).Recalculate(o);
        state.counters["pairs"] = s.pairs;
    }
    state.counters["maxrss_MB"] = static_cast<double>(maxRssKb()) / 1024;
}
BENCHMARK(BM_Recalc)->Name("Recalc/10000x11")->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();

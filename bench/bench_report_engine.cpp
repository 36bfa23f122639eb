// Report engine: lay out and write 10,000 rows of a 10-field dataset, as a list and as
// payslips two to a page. Pages are written as they complete; peak_rss_MB shows the memory
// stays flat from 1,000 to 10,000 rows.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/Database.h"
#include "engine/Dataset.h"
#include "reports/engine/Layout.h"
#include "reports/engine/Render.h"

#include "BenchSupport.h"

namespace {

using namespace zuna;
using namespace zuna::bench;
using namespace zuna::report;

constexpr int kRows = 10000;
// Seven Float fields; with the three Text fields added in BenchDb the table has ten.
const char* kAmounts[] = {"BASIC", "HOUSE", "GROSS", "PAYE", "NSSF", "NHIF", "NETT"};

// A database of kRows employees with 10 fields, made once per run.
struct BenchDb {
    // Named by process id so concurrent runs do not share a folder. It is cleared before the
    // database is created.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zuna-bench-report-" + std::to_string(getpid()));
    std::unique_ptr<Database> db;
    BenchDb() {
        std::filesystem::remove_all(dir);
        db = Database::create(dir.string());
        // EMPNO is the single key field of a unique PRIMARY index.
        TableDef def{"bench",
                     {FieldDef("EMPNO", FieldType::Text, 4), FieldDef("EMPNAME", FieldType::Text, 30), FieldDef("EMPDEPT", FieldType::Text, 3)},
                     {IndexDef{"PRIMARY", {"EMPNO"}, true}}};
        for (const char* a : kAmounts) def.fields.emplace_back(a, FieldType::Float);
        db->createTable(def);
        Transaction tx(*db);
        Table t(*db, "bench");
        t.open();
        for (int i = 0; i < kRows; ++i) {
            char no[8];
            // "%04d" gives "0000".."9999", which fits the four-character EMPNO field. Zero padding
            // makes text order match numeric order, so ORDER BY EMPNO keeps insertion order.
            std::snprintf(no, sizeof no, "%04d", i);
            t.append();
            t.setString("EMPNO", no);
            t.setString("EMPNAME", "Employee " + std::to_string(i) + " Mwangi");
            // EMPDEPT is "D" + i / 500, giving D0..D19 with 500 consecutive rows each. Ordered by
            // EMPNO, each department is one contiguous run, so the list has 20 groups at 10,000
            // rows.
            t.setString("EMPDEPT", "D" + std::to_string(i / 500));
            // Amounts differ per field and row: k = 0, i = 10 gives 1003.7.
            for (int k = 0; k < 7; ++k) t.setFloat(kAmounts[k], 1000.0 * (k + 1) + i * 0.37);
            t.post();
        }
        tx.commit();
    }
    // Removes the folder, database included, when the static is destroyed at exit.
    ~BenchDb() { std::filesystem::remove_all(dir); }
};

// A function-local static, built on first call and reused by every benchmark in the process.
BenchDb& benchDb() {
    static BenchDb b;
    return b;
}

// On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives MB. It is the process peak, not
// current use.
double peakRssMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
}

std::unique_ptr<Query> openRows(int n) {
    // Only rows whose rowid is at most :n are read, so the 1000 argument lays out a subset of the
    // same table.
    auto q = std::make_unique<Query>(*benchDb().db, "SELECT * FROM bench WHERE rowid <= :n ORDER BY EMPNO");
    q->setParam("n", Value(n));
    q->open();
    return q;
}

// A columnar list with department groups and sums and "Page x of y".
void declareList(Report& r, Query& q) {
    r.name = "Payroll list";
    r.page.orientation = Orientation::Landscape;
    r.font.size = 8;
    r.setDataset(q);
    r.pageHeader().height = 10;
    r.pageHeader().addLabel("PAYROLL LIST - January 2009", 0, 0, 150, 5).bold().fontSize(11);
    r.pageHeader().addHLine(0, 8, r.page.printableWidth());
    // The group key is read from the query's current row each time it is evaluated. q is held by
    // reference, so the query must outlive the report; the callers keep it alive across all
    // iterations.
    Group& dept = r.addGroup("dept", [&q] { return q.asString("EMPDEPT"); });
    dept.header().height = 6;
    dept.header().addField("EMPDEPT", 0, 0, 30, 5).bold();
    r.detail().height = 4.5;
    r.detail().addField("EMPNO", 0, 0, 12, 4);
    r.detail().addField("EMPNAME", 12, 0, 45, 4);
    r.detail().addField("EMPDEPT", 57, 0, 10, 4);
    Sum& nett = r.addSum("NETT");
    // Amount columns start at 67 mm and are 28 mm wide, ending at 67 + 7 * 28 = 263. NETT is
    // kAmounts[6], so its column starts at 235.
    for (int k = 0; k < 7; ++k) r.detail().addField(kAmounts[k], 67 + k * 28, 0, 28, 4, "###,###,##0.00").alignRight();
    dept.footer().height = 6;
    // The department and grand total of NETT are placed at 67 + 6 * 28 = 235, under the NETT
    // column.
    dept.footer().addNumber([&nett, &dept] { return nett.group(dept); }, 67 + 6 * 28, 0, 28, 4, "###,###,##0.00").alignRight().bold();
    r.summary().height = 6;
    r.summary().addNumber([&nett] { return nett.total(); }, 67 + 6 * 28, 0, 28, 4, "###,###,##0.00").alignRight().bold();
    r.pageFooter().height = 5;
    // The lambda captures the report by reference and reads the page number and count when the
    // footer is produced.
    r.pageFooter().addText([&r] { return "Page " + std::to_string(r.pageNumber()) + " of " + std::to_string(r.pageCount()); },
                           0, 0, r.page.printableWidth(), 4).alignRight();
}

// Payslip-like: one employee per column, two columns a page, 25 lines each.
void declarePayslips(Report& r, Query& q) {
    r.name = "Payslips";
    // Two columns a page. Together with newColumn on the slip header, each employee starts a
    // column of their own.
    r.page.columns = 2;
    r.page.columnGap = 3;
    r.page.leftMargin = 10, r.page.rightMargin = 5;
    r.font.size = 9;
    r.setDataset(q);
    // EMPNO is unique, so every row forms its own group and its own slip.
    Group& slip = r.addGroup("slip", [&q] { return q.asString("EMPNO"); });
    Band& h = slip.header();
    h.newColumn = true;
    h.height = 30;
    h.addLabel("ZUNA DEMO COMPANY LIMITED", 0, 0, 90, 5).bold().alignCentre();
    h.addLabel("PAYSLIP - January 2009", 0, 5, 90, 5).alignCentre();
    h.addHLine(0, 11, 90);
    h.addText([&q] { return "Employee No. : " + q.asString("EMPDEPT") + "/" + q.asString("EMPNO"); }, 0, 12, 90, 5);
    h.addLabel("P.I.N. No. : A001234567Z", 0, 17, 90, 5);
    h.addText([&q] { return "Employee Name : " + q.asString("EMPNAME"); }, 0, 22, 90, 5).bold();
    Band& d = r.detail();
    // The detail height of 90 equals the 18 lines of 5 units placed below.
    d.height = 90;
    for (int line = 0; line < 18; ++line) {
        const char* f = kAmounts[line % 7];
        d.addLabel(std::string(f) + " LINE " + std::to_string(line + 1), 0, line * 5.0, 55, 5);
        d.addField(f, 55, line * 5.0, 35, 5, "###,###,##0.00").alignRight();
    }
    Band& foot = slip.footer();
    foot.height = 12;
    // The footer is aligned to the bottom rather than placed straight after the detail.
    foot.alignToBottom = true;
    foot.addLabel("NET PAY DUE ==========>", 0, 0, 55, 5).bold();
    foot.addField("NETT", 55, 0, 35, 5, "###,###,##0.00").alignRight().bold();
    foot.addLabel("Paid : Bank Transfer", 0, 6, 90, 5);
}

// Templated on the declaring function, so the list and the payslips share one measuring body. A
// fresh Report is declared each iteration, while the query is opened once outside the timed loop.
template <void (*Declare)(Report&, Query&)>
void toPdf(benchmark::State& state) {
    ensureApp();
    int n = static_cast<int>(state.range(0));
    auto q = openRows(n);
    std::string path = (benchDb().dir / "out.pdf").string();
    int pages = 0;
    for (auto _ : state) {
        Report r;
        Declare(r, *q);
        // pages keeps the last iteration's count. The PDF is written to the same path each time.
        pages = exportReport(r, path, Format::Pdf);
    }
    state.counters["pages"] = pages;
    state.counters["rows"] = n;
    state.counters["pdf_MB"] = std::filesystem::file_size(path) / 1048576.0;
    // Read after the loop. Because it is the process peak, it also covers building BenchDb and any
    // earlier benchmark in the same process.
    state.counters["peak_rss_MB"] = peakRssMb();
}

void BM_ListToPdf(benchmark::State& s) { toPdf<declareList>(s); }
void BM_PayslipsToPdf(benchmark::State& s) { toPdf<declarePayslips>(s); }

template <void (*Declare)(Report&, Query&)>
void layoutOnly(benchmark::State& state) {
    ensureApp();
    auto q = openRows(static_cast<int>(state.range(0)));
    // A sink that only counts pages and discards them, so this measures layout with no writer.
    struct Count : PageSink {
        int pages = 0;
        void page(Page&&) override { ++pages; }
    };
    for (auto _ : state) {
        Report r;
        Declare(r, *q);
        Count c;
        layout(r, c);
        // Keeps the page count observable so the layout work is not optimised away.
        benchmark::DoNotOptimize(c.pages);
    }
}

void BM_ListLayoutOnly(benchmark::State& s) { layoutOnly<declareList>(s); }
void BM_PayslipsLayoutOnly(benchmark::State& s) { layoutOnly<declarePayslips>(s); }

void BM_ListToText(benchmark::State& state) {
    ensureApp();
    auto q = openRows(static_cast<int>(state.range(0)));
    std::string path = (benchDb().dir / "out.txt").string();
    for (auto _ : state) {
        Report r;
        declareList(r, *q);
        exportReport(r, path, Format::Text);
    }
}

void BM_ListToXlsx(benchmark::State& state) {
    ensureApp();
    auto q = openRows(static_cast<int>(state.range(0)));
    std::string path = (benchDb().dir / "out.xlsx").string();
    for (auto _ : state) {
        Report r;
        declareList(r, *q);
        exportReport(r, path, Format::Xlsx);
    }
}

BENCHMARK(BM_ListLayoutOnly)->Arg(kRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PayslipsLayoutOnly)->Arg(kRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListToText)->Arg(kRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListToXlsx)->Arg(kRows)->Unit(benchmark::kMillisecond);
// One iteration at 1,000 and 10,000 rows, so the peak RSS of the two sizes can be compared.
BENCHMARK(BM_ListToPdf)->Arg(1000)->Arg(kRows)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PayslipsToPdf)->Arg(1000)->Arg(kRows)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

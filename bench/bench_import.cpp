// Importing a 100 MB CSV file of new employees (every field of the employee table filled to its
// width) into a fresh database: the time of the one-transaction import and the peak resident
// memory of the process, which must not grow with the size of the file. Also the refusal of a
// 100 MB file whose one line has no end.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <filesystem>
#include <fstream>

#include "app/Session.h"
#include "app/fmVarGlobal.h"
#include "data/CsvTransfer.h"
#include "data/Prepare.h"
#include "data/ZunaData.h"
#include "engine/Database.h"

#include "BenchSupport.h"

using namespace zuna;
using namespace zuna::bench;
namespace fs = std::filesystem;

namespace {

constexpr double kFileBytes = 100e6;

// Creates the company database in folder/db, resets the process-wide VarGlobal to its default and
// only then opens it logged in as ADMIN, so each iteration starts from the same global state.
std::unique_ptr<TdmPayroll> prepare(const fs::path& folder) {
    PrepareOptions o;
    o.folder = (folder / "db").string();
    o.company = "Bench Import Ltd";
    o.password = "BENCH";
    PrepareDatabase(o);
    fmVarGlobal() = VarGlobal{};
    return openLoggedIn(o.folder, "ADMIN", "BENCH");
}

// Writes the file row by row; returns the number of employees.
int writeEmployees(Database& db, const std::string& path) {
    // Only Text, Float and Date fields of payrf01 are written. Fields of any other type are left
    // out of both the header and the rows.
    const TableDef def = db.schema("payrf01");
    std::vector<const FieldDef*> fields;
    for (const FieldDef& f : def.fields)
        if (f.type == FieldType::Text || f.type == FieldType::Float || f.type == FieldType::Date) fields.push_back(&f);
    std::ofstream out(path, std::ios::binary);
    // The header line holds the chosen field names, comma-separated, ending in CRLF like every
    // row.
    for (size_t i = 0; i < fields.size(); ++i) out << (i ? "," : "") << fields[i]->name;
    out << "\r\n";
    int n = 0;
    for (;; ++n) {
        // The size check comes before each row, so the file ends at or just past 100 MB by less
        // than one row. Because the break skips ++n, n is the count of complete rows written.
        if (static_cast<double>(out.tellp()) >= kFileBytes) break;
        for (size_t i = 0; i < fields.size(); ++i) {
            const FieldDef& f = *fields[i];
            if (i) out << ',';
            // EMPNO takes empno(n + 1), so numbers start at 1 and differ per row. Text fields are
            // filled to their full width with one letter that cycles A..Z (row 26 is 'A' again).
            // Floats are (n % 997) * 10.5, so n = 1000 gives 31.5. Dates are 1980-01-10 to
            // 1980-01-27.
            if (iequals(f.name, "EMPNO")) out << empno(n + 1);
            else if (f.type == FieldType::Text) out << std::string(static_cast<size_t>(f.textWidth()), static_cast<char>('A' + n % 26));
            else if (f.type == FieldType::Float) out << (n % 997) * 10.5;
            else out << "1980-01-" << (10 + n % 18);
        }
        out << "\r\n";
    }
    return n;
}

// Only the import call is timed; preparing the database and writing the file run with timing
// paused. The file is a header, then "0001," followed by 100 chunks of 1 MiB of 'x' (104,857,600
// bytes) with no line end.
void BM_RefuseALine100MB(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        ScratchFolder folder("zuna-bench-import-line");
        auto dm = prepare(folder.path);
        const std::string file = (folder.path / "line.csv").string();
        {
            // The inner scope closes the stream, so the file is complete on disk before the import
            // reads it.
            std::ofstream out(file, std::ios::binary);
            out << "EMPNO,SURNAME\r\n0001,";
            const std::string chunk(1 << 20, 'x');
            for (int i = 0; i < 100; ++i) out << chunk;
        }
        state.ResumeTiming();
        std::string message;
        // The refusal is expected as an EngineError. If the import returns without throwing,
        // message stays empty and message_chars reports 0.
        try {
            ImportCsvFiles(*dm, {ImportSource{"payrf01", file, nullptr}}, {});
        } catch (const EngineError& e) {
            message = e.what();
        }
        state.PauseTiming();
        state.counters["message_chars"] = static_cast<double>(message.size());
        // peakMb is the peak of the whole process so far, setup included, so it is read after the
        // refusal to catch any growth it caused.
        state.counters["peak_MB"] = peakMb();
        state.ResumeTiming();
    }
}
// One iteration, so the 100 MB file is built only once; real time is reported.
BENCHMARK(BM_RefuseALine100MB)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();


void BM_Import100MB(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        ScratchFolder folder("zuna-bench-import");
        auto dm = prepare(folder.path);
        const std::string file = (folder.path / "employees.csv").string();
        // The file is written and the peak read before timing resumes. peak_MB_before and peak_MB
        // can then be compared to see what the import alone added.
        const int rows = writeEmployees(dm->db(), file);
        const double before = peakMb();
        state.ResumeTiming();
        auto r = ImportCsvFiles(*dm, {ImportSource{"payrf01", file, nullptr}}, {});
        state.PauseTiming();
        state.counters["rows"] = rows;
        state.counters["file_MB"] = static_cast<double>(fs::file_size(file)) / 1e6;
        // There is a single source, so the first result carries the inserted count.
        state.counters["inserted"] = r.front().inserted;
        state.counters["peak_MB_before"] = before;
        state.counters["peak_MB"] = peakMb();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Import100MB)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

#include "calc/InputStamp.h"

#include <sqlcipher/sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace zuna {

namespace {

constexpr const char* kStampTable = "paystamp";

// The tables the computation reads (and the ones it writes, whose state it leaves behind):
// employees, the month's transactions, tax history, benefits and their kinds, pay codes, and
// the tax and statutory parameters.
constexpr const char* kInputTables[] = {"payrf01", "payrf00", "payrf04", "payrf07", "payrf06",
                                        "payrf03", "payrf08", "paynhif", "paylasc"};

// A 64-bit digest taken eight bytes at a time (a byte-wise hash cost a third of a computation
// run on a wide employee table).
struct Fnv {
    std::uint64_t h = 1469598103934665603ull;
    void mix(std::uint64_t w) {
        h = (h ^ w) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    }
    void add(const void* p, size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            std::uint64_t w;
            std::memcpy(&w, b + i, 8);
            mix(w);
        }
        std::uint64_t tail = n;  // the length tells "ab" + "" from "a" + "b"
        for (int k = 1; i < n; ++i, ++k) tail ^= static_cast<std::uint64_t>(b[i]) << (8 * k);
        mix(tail);
    }
    void addByte(unsigned char c) { mix(0x100u | c); }
};

void digestTable(Database& db, const std::string& table, Fnv& a, Fnv& b) {
    if (!db.tableExists(table)) {
        a.addByte(0xFF);
        return;
    }
    std::string sql = "SELECT * FROM \"" + db.storedName(table) + "\" ORDER BY rowid";
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db.handle(), sql.c_str(), -1, &s, nullptr) != SQLITE_OK) db.fail("reading " + table);
    int n = sqlite3_column_count(s);
    int rc;
    long long rows = 0;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        ++rows;
        for (int i = 0; i < n; ++i) {
            int t = sqlite3_column_type(s, i);
            a.addByte(static_cast<unsigned char>(t));
            switch (t) {
                case SQLITE_INTEGER: {
                    sqlite3_int64 v = sqlite3_column_int64(s, i);
                    a.add(&v, sizeof v);
                    break;
                }
                case SQLITE_FLOAT: {
                    double v = sqlite3_column_double(s, i);
                    a.add(&v, sizeof v);
                    break;
                }
                case SQLITE_NULL: break;
                default: {
                    const void* p = sqlite3_column_blob(s, i);
                    int len = sqlite3_column_bytes(s, i);
                    a.add(&len, sizeof len);
                    if (p && len > 0) a.add(p, static_cast<size_t>(len));
                }
            }
        }
    }
    sqlite3_finalize(s);
    if (rc != SQLITE_DONE) db.fail("reading " + table);
    b.add(&rows, sizeof rows);
    b.add(table.data(), table.size());
}

std::string monthKey(TdmPayroll& dm) {
    dm.paysys.first();
    return dm.paysys.asDate("EDATE").iso();
}

void ensureStampTable(Database& db) {
    if (db.tableExists(kStampTable)) return;
    TableDef def;
    def.name = kStampTable;
    def.fields = {FieldDef("MONTHEND", FieldType::Text, 10), FieldDef("DIGEST", FieldType::Text, 40)};
    db.createTable(def);
}

}  // namespace

std::string MonthInputsDigest(TdmPayroll& dm) {
    Database& db = dm.db();
    db.flushPending();
    Fnv a, b;
    for (const char* t : kInputTables) digestTable(db, t, a, b);
    char out[40];
    std::snprintf(out, sizeof out, "%016llx%016llx", static_cast<unsigned long long>(a.h),
                  static_cast<unsigned long long>(b.h));
    return out;
}

void RecordComputation(TdmPayroll& dm) {
    Database& db = dm.db();
    std::string digest = MonthInputsDigest(dm);
    std::string month = monthKey(dm);
    ensureStampTable(db);
    db.exec(std::string("DELETE FROM ") + kStampTable);
    Stmt s = db.prepare(std::string("INSERT INTO ") + kStampTable + " (MONTHEND, DIGEST) VALUES (?1, ?2)");
    s.bind(1, Value(month));
    s.bind(2, Value(digest));
    s.step();
}

namespace {
// The last answer, and what the database looked like when it was given: rows changed through
// this connection and commits by other connections. While neither moved, the answer stands (a
// preview clicked again, the status bar refreshed) and the tables are not read again.
struct LastCheck {
    sqlite3* handle = nullptr;
    std::string path;
    std::uint64_t engineVersion = 0;  // moves on a restore through this connection too
    int changes = -1;
    long long dataVersion = -1;
    std::string month;
    bool current = false;
};
LastCheck& lastCheck() {
    static LastCheck c;
    return c;
}
std::pair<int, long long> writeMarks(Database& db) {
    long long v = -1;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db.handle(), "PRAGMA data_version", -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW)
        v = sqlite3_column_int64(s, 0);
    sqlite3_finalize(s);
    return {sqlite3_total_changes(db.handle()), v};
}
}  // namespace

bool ComputationCurrent(TdmPayroll& dm) {
    Database& db = dm.db();
    db.flushPending();
    const std::string monthNow = monthKey(dm);
    const auto [changes, dataVersion] = writeMarks(db);
    LastCheck& last = lastCheck();
    const std::uint64_t engineVersion = InputTablesVersion(dm);
    if (last.handle == db.handle() && last.path == db.filePath() && last.engineVersion == engineVersion &&
        last.changes == changes && last.dataVersion == dataVersion && last.month == monthNow)
        return last.current;
    bool current = false;
    if (db.tableExists(kStampTable)) {
        std::string month, digest;
        bool stamped = false;
        {
            Stmt s = db.prepare(std::string("SELECT MONTHEND, DIGEST FROM ") + kStampTable);
            if (s.step()) {
                stamped = true;
                month = s.column(0).toString();
                digest = s.column(1).toString();
            }
        }
        current = stamped && month == monthNow && digest == MonthInputsDigest(dm);
    }
    last = LastCheck{db.handle(), db.filePath(), engineVersion, changes, dataVersion, monthNow, current};
    return current;
}

std::uint64_t InputTablesVersion(TdmPayroll& dm) {
    std::uint64_t v = 0;
    for (const char* t : kInputTables) v = v * 1000003u + dm.db().tableState(t)->version;
    return v + dm.db().tableState("paysys")->version;
}

std::string ComputationWarning(TdmPayroll& dm) { return ComputationCurrent(dm) ? std::string() : kInputsChanged; }

}  // namespace zuna

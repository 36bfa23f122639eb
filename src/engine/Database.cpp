// Wraps one SQLCipher-encrypted SQLite connection for the catalogue: it opens or creates the keyed
// file, resolves a user's key through the key store, caches prepared statements, reads and writes
// table schemas, and runs nested transactions as savepoints. Callers prepare Stmt objects that
// borrow cached statements and hand them back on destruction. The connection's shared state is the
// statement cache, the schema cache, the per-table TableState counters that bump signals after a
// change, the list of pending writers and the transaction depth with its commit callbacks. Every
// path that runs SQL or changes the transaction level flushes pending rows first, so held-back
// rows land in the level they belong to.
#define SQLITE_HAS_CODEC 1
#include "engine/Database.h"

#include <sqlcipher/sqlite3.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/KeyStore.h"
#include "engine/SqlDialect.h"

namespace fs = std::filesystem;

namespace zuna {

// Each char is cast to unsigned char first because std::tolower is undefined for negative values,
// which bytes above 127 become when char is signed.
std::string toLower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
std::string toUpper(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
// strcasecmp compares up to the first NUL byte, so a string with an embedded NUL compares only its
// leading part.
bool iequals(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// Wraps the name in double quotes and doubles each double quote inside it, so a"b becomes "a""b"
// and cannot end the identifier early.
std::string quoteIdent(const std::string& name) {
    std::string r = "\"";
    for (char c : name) {
        if (c == '"') r += '"';
        r += c;
    }
    return r + "\"";
}

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx) and cuts before the (n+1)th
// lead byte. For "héllo" with n=2, é takes bytes 1 and 2; at byte 3 the count is already 2, so
// "hé" is returned. A string of n or fewer characters comes back whole, and n<=0 gives an empty
// string.
std::string cutToChars(const std::string& s, int n) {
    if (n <= 0) return {};
    int count = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if ((c & 0xC0) != 0x80) {
            if (count == n) return s.substr(0, i);
            ++count;
        }
    }
    return s;
}

// ---------------------------------------------------------------- Stmt

Stmt::Stmt(Stmt&& o) noexcept : db_(o.db_), s_(o.s_), inUse_(o.inUse_), sql_(std::move(o.sql_)) {
    // The source gives up its handle and cache flag, so its destructor neither resets the shared
    // cached statement nor finalizes it.
    o.s_ = nullptr;
    o.inUse_ = nullptr;
}

// A statement lent from the cache (inUse_ set) is reset, its bindings cleared and its flag
// released so prepare can lend it again. A private statement is finalized.
Stmt::~Stmt() {
    if (!s_) return;
    if (inUse_) {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
        *inUse_ = false;
    } else {
        sqlite3_finalize(s_);
    }
}

// Lets one prepared statement run again with new bindings, as copyTable does once per rowid.
void Stmt::reset() {
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
}

// Blob values carry their bytes in text(). SQLITE_TRANSIENT makes SQLite copy them, so the Value
// may go away before step runs.
void Stmt::bind(int i, const Value& v) {
    int rc = SQLITE_OK;
    switch (v.kind()) {
        case Value::Kind::Null: rc = sqlite3_bind_null(s_, i); break;
        case Value::Kind::Int: rc = sqlite3_bind_int64(s_, i, v.toInt()); break;
        case Value::Kind::Real: rc = sqlite3_bind_double(s_, i, v.toDouble()); break;
        case Value::Kind::Text:
            rc = sqlite3_bind_text(s_, i, v.text().data(), static_cast<int>(v.text().size()), SQLITE_TRANSIENT);
            break;
        case Value::Kind::Blob:
            rc = sqlite3_bind_blob(s_, i, v.text().data(), static_cast<int>(v.text().size()), SQLITE_TRANSIENT);
            break;
    }
    if (rc != SQLITE_OK) db_->fail("binding a value");
}

// The name is given without its colon and must appear as :name in the SQL. An unknown name throws
// instead of binding nothing.
void Stmt::bind(const std::string& name, const Value& v) {
    int i = sqlite3_bind_parameter_index(s_, (":" + name).c_str());
    if (i == 0) throw EngineError("The statement has no parameter :" + name);
    bind(i, v);
}

bool Stmt::hasParameter(const std::string& name) const {
    return sqlite3_bind_parameter_index(s_, (":" + name).c_str()) != 0;
}

// Returns true for each row and false at the end. On an error, the message and extended code are
// read before the reset, which leaves the statement ready to run again.
bool Stmt::step() {
    int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    std::string msg = sqlite3_errmsg(db_->handle());
    int ext = sqlite3_extended_errcode(db_->handle());
    sqlite3_reset(s_);
    // The low byte of an extended code is its primary code, so every constraint kind (unique, not
    // null, check) is reported as a key violation.
    if ((ext & 0xff) == SQLITE_CONSTRAINT) throw EngineError("Key violation: " + msg);
    // Busy or locked reaches here only after the 10-second busy timeout set in openKeyed has run
    // out.
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        throw EngineError("The database is in use by another program: " + msg);
    throw EngineError(msg + " (in: " + sql_ + ")");
}

int Stmt::columnCount() const { return sqlite3_column_count(s_); }
std::string Stmt::columnName(int i) const {
    const char* n = sqlite3_column_name(s_, i);
    return n ? n : "";
}
std::string Stmt::columnDeclType(int i) const {
    const char* n = sqlite3_column_decltype(s_, i);
    return n ? n : "";
}

// Converts by the storage class of this row's value, not by the declared type: a TEXT column
// holding 5 comes back as an Int Value.
Value Stmt::column(int i) const {
    switch (sqlite3_column_type(s_, i)) {
        case SQLITE_INTEGER: return Value(static_cast<long long>(sqlite3_column_int64(s_, i)));
        case SQLITE_FLOAT: return Value(sqlite3_column_double(s_, i));
        case SQLITE_TEXT: {
            const unsigned char* t = sqlite3_column_text(s_, i);
            return Value(std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(s_, i))));
        }
        case SQLITE_BLOB: {
            const void* b = sqlite3_column_blob(s_, i);
            return Value::blob(std::string(static_cast<const char*>(b), static_cast<size_t>(sqlite3_column_bytes(s_, i))));
        }
        default: return Value();
    }
}
// Writes into an existing Value instead of building a new one. Blobs go through setText with its
// third argument true, mirroring Value::blob in column.
void Stmt::columnInto(int i, Value& out) const {
    sqlite3_value* v = sqlite3_column_value(s_, i);
    switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER: out.setInt(sqlite3_value_int64(v)); break;
        case SQLITE_FLOAT: out.setReal(sqlite3_value_double(v)); break;
        case SQLITE_TEXT:
            out.setText(reinterpret_cast<const char*>(sqlite3_value_text(v)), static_cast<size_t>(sqlite3_value_bytes(v)));
            break;
        case SQLITE_BLOB: {
            const void* b = sqlite3_value_blob(v);
            out.setText(static_cast<const char*>(b), static_cast<size_t>(sqlite3_value_bytes(v)), true);
            break;
        }
        default: out.setNull();
    }
}

// These read the raw value with SQLite's own conversion and build no Value. A NULL reads as 0, so
// columnIsNull tells it apart.
double Stmt::columnDouble(int i) const { return sqlite3_column_double(s_, i); }
std::int64_t Stmt::columnInt(int i) const { return sqlite3_column_int64(s_, i); }
bool Stmt::columnIsNull(int i) const { return sqlite3_column_type(s_, i) == SQLITE_NULL; }

// ---------------------------------------------------------------- Database

Database::Database(std::string folder, sqlite3* db) : folder_(std::move(folder)), db_(db) {}

// Cached statements are finalized before the close. sqlite3_close_v2 puts off the real close while
// private statements are still alive.
Database::~Database() {
    for (auto& [sql, e] : cache_)
        if (e.stmt) sqlite3_finalize(e.stmt);
    if (db_) sqlite3_close_v2(db_);
}

// The database file, the pictures folder and the lock folder all sit in the one data folder.
std::string Database::filePath() const { return (fs::path(folder_) / kFileName).string(); }
std::string Database::picturesFolder() const { return (fs::path(folder_) / "Picts").string(); }
std::string Database::lockFolder() const { return (fs::path(folder_) / "locks").string(); }

// Opens the file, applies the key and the connection settings, and returns the handle. If the open
// fails, a handle that was still allocated is closed before throwing.
static sqlite3* openKeyed(const std::string& path, const std::string& key, int flags) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
        if (db) sqlite3_close_v2(db);
        throw EngineError("Cannot open the database " + path + ": " + msg);
    }
    // A key of 32 bytes is a raw key; anything else (the legacy key) a passphrase.
    const std::string k = key.size() == KeyStore::kKeyBytes ? RawKeyLiteral(key) : key;
    // The key must be applied before anything reads the file. A wrong key is not detected here;
    // the first read in setUp reports it.
    sqlite3_key(db, k.data(), static_cast<int>(k.size()));
    // 4 KiB cipher pages: fewer pages to encrypt and authenticate per row written.
    sqlite3_exec(db, "PRAGMA cipher_page_size = 4096", nullptr, nullptr, nullptr);
    // Extended codes let Stmt::step tell constraint failures apart by their low byte.
    sqlite3_extended_result_codes(db, 1);
    // Waits up to 10 000 ms for another connection's lock before a statement gives up with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(db, 10000);
    return db;
}

// On any failure this closes the handle itself before throwing, so callers must not close it
// again. SQLITE_NOTADB at the first read means the key does not decrypt the file, or the file is
// not a database.
static void setUp(sqlite3* db, const std::string& path) {
    // Reading the schema is the first read through the key: a wrong key or a foreign file fails here.
    char* err = nullptr;
    int rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errmsg(db);
        sqlite3_free(err);
        sqlite3_close_v2(db);
        if (rc == SQLITE_NOTADB)
            throw EngineError("Cannot open the database " + path +
                              ": wrong table password, or the file is not a Zuna database");
        throw EngineError("Cannot open the database " + path + ": " + msg);
    }
    // WAL lets readers work beside one writer. synchronous=FULL syncs at each commit. A negative
    // cache_size counts KiB, so -65536 is 64 MiB. Temporary tables stay in memory, and foreign-key
    // enforcement is off.
    const char* pragmas =
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA cache_size=-65536; "
        "PRAGMA temp_store=MEMORY; PRAGMA foreign_keys=OFF;";
    rc = sqlite3_exec(db, pragmas, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string msg = err ? err : "";
        sqlite3_free(err);
        sqlite3_close_v2(db);
        throw EngineError("Cannot prepare the database " + path + ": " + msg);
    }
}

// Opens an existing database only. A missing folder or file gets a message pointing to 'zuna init'
// before any key is tried.
std::unique_ptr<Database> Database::open(const std::string& folder, const std::string& key) {
    if (folder.empty()) throw EngineError("No database folder is given");
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        throw EngineError("The database folder " + folder + " does not exist (prepare one with 'zuna init')");
    std::string path = (fs::path(folder) / kFileName).string();
    if (!fs::exists(path, ec))
        throw EngineError("There is no Zuna database in " + folder + " (prepare one with 'zuna init')");
    sqlite3* h = openKeyed(path, key, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    setUp(h, path);
    std::unique_ptr<Database> db(new Database(folder, h));
    db->key_ = key;
    db->registerFunctions();
    // The lock folder is made if it is missing; a failure here is ignored through ec.
    fs::create_directories(db->lockFolder(), ec);
    return db;
}

// A new database gets a freshly generated key.
std::unique_ptr<Database> Database::create(const std::string& folder) { return create(folder, NewDatabaseKey()); }

// Finds the key by unwrapping the user's slot in the key store. With no database file, or a key
// store with no slots and no waiting .new file, it falls back to open with the legacy key. When
// the database file is missing, that call produces the missing-file message.
std::unique_ptr<Database> Database::openAs(const std::string& folder, const std::string& user, const std::string& password) {
    if (folder.empty()) throw EngineError("No database folder is given");
    std::error_code ec;
    // The legacy-key open exists only to throw its message about the missing file or folder.
    if (!fs::exists(fs::path(folder) / kFileName, ec)) return open(folder, kLegacyKey);  // says what is missing
    KeyStore store = KeyStore::read(folder);
    // A re-key cut short leaves its slots in zuna.keys.new: the database is under the new key or
    // still under the legacy one.
    const std::string waiting = KeyStore::pathIn(folder) + ".new";
    bool adopt = false;
    if (store.empty() && fs::exists(waiting, ec)) {
        // KeyStore::read takes a folder, so the waiting file is copied under the standard file
        // name into a temporary folder, read there, and the folder removed.
        fs::path tmp = fs::path(folder) / ".zuna-keys-waiting";
        fs::create_directories(tmp, ec);
        fs::copy_file(waiting, tmp / KeyStore::kFileName, fs::copy_options::overwrite_existing, ec);
        store = KeyStore::read(tmp.string());
        fs::remove_all(tmp, ec);
        adopt = !store.empty();
    }
    // An empty store means no slots have been written yet, so the database is still under the
    // legacy key.
    if (store.empty()) return open(folder, kLegacyKey);
    std::optional<std::string> key = store.unwrap(user, password);
    // No slot of this user unwraps with this password; the login is refused before the file is
    // touched.
    if (!key) throw KeyRefused("Login not accepted: no key slot of the user " + user + " opens with this password");
    std::unique_ptr<Database> db;
    try {
        db = open(folder, *key);
    } catch (const EngineError&) {
        // Only while adopting waiting slots can a failed open mean the re-key never finished. The
        // file is then opened with the legacy key and re-keyed to the unwrapped key. Any other
        // open error is rethrown.
        if (!adopt) throw;
        db = open(folder, kLegacyKey);
        db->rekey(*key);
    }
    // Once the database opens under the adopted key, the .new file becomes the key file. Until
    // this rename succeeds, later logins take the same adopting path again.
    if (adopt) {
        fs::rename(waiting, KeyStore::pathIn(folder), ec);
        if (ec) throw EngineError("The key file " + KeyStore::pathIn(folder) + " cannot be put in place: " + ec.message());
    }
    return db;
}

std::string Database::keyFilePath() const { return KeyStore::pathIn(folder_); }

// Refused inside a transaction, because re-encrypting rewrites every page. Pending rows are
// written first so they end up under the new key too.
void Database::rekey(const std::string& newKey) {
    if (depth_ > 0) throw EngineError("The database cannot be re-keyed inside a transaction");
    flushPending();
    // Re-encrypting rewrites every page; with a rollback journal it lands whole or not at all.
    auto pragma = [&](const char* sql) {
        sqlite3_stmt* st = nullptr;
        std::string r;
        if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(st, 0);
            r = t ? toLower(reinterpret_cast<const char*>(t)) : std::string();
        }
        sqlite3_finalize(st);
        return r;
    };
    // A truncating checkpoint moves every WAL page into the main file before the journal mode
    // changes.
    pragma("PRAGMA wal_checkpoint(TRUNCATE)");
    if (pragma("PRAGMA journal_mode=DELETE") != "delete")
        throw EngineError("The database is in use by another program and cannot be re-keyed now");
    const std::string k = newKey.size() == KeyStore::kKeyBytes ? RawKeyLiteral(newKey) : newKey;
    int rc = sqlite3_rekey(db_, k.data(), static_cast<int>(k.size()));
    std::string msg = rc == SQLITE_OK ? std::string() : sqlite3_errmsg(db_);
    // WAL is switched back on whether or not the re-key worked. key_ changes only on success, so
    // later snapshots and restores use the key the file is really under.
    pragma("PRAGMA journal_mode=WAL");
    if (rc != SQLITE_OK) throw EngineError("The database cannot be re-keyed: " + msg);
    key_ = newKey;
}

// Refuses to overwrite an existing database file. It makes the folder, the keyed file, the lock
// folder and the pictures folder.
std::unique_ptr<Database> Database::create(const std::string& folder, const std::string& key) {
    if (folder.empty()) throw EngineError("No database folder is given");
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec)) throw EngineError("Cannot create the database folder " + folder);
    std::string path = (fs::path(folder) / kFileName).string();
    if (fs::exists(path, ec)) throw EngineError("A Zuna database already exists in " + folder);
    sqlite3* h = openKeyed(path, key, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
    setUp(h, path);
    std::unique_ptr<Database> db(new Database(folder, h));
    db->key_ = key;
    db->registerFunctions();
    fs::create_directories(db->lockFolder(), ec);
    fs::create_directories(db->picturesFolder(), ec);
    return db;
}

// Opens a single file by path, for example a snapshot, under the given key. Its folder is the
// file's parent, and no lock folder is made.
std::unique_ptr<Database> Database::openFile(const std::string& path, const std::string& key) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) throw EngineError("There is no database file " + path);
    sqlite3* h = openKeyed(path, key, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    setUp(h, path);
    std::unique_ptr<Database> db(new Database(fs::path(path).parent_path().string(), h));
    db->key_ = key;
    db->registerFunctions();
    return db;
}

// Returns an empty string when the database is sound, otherwise the first problem line or the
// error text.
std::string Database::integrityProblem() {
    flushPending();
    try {
        // Every page's authentication code (a flipped byte anywhere shows here).
        Stmt c = prepare("PRAGMA cipher_integrity_check");
        if (c.step()) {
            std::string r = c.column(0).toString();
            // A row that is neither empty nor "ok" is a page failure and is returned at once. No
            // row, or "ok", falls through to the full structural check.
            if (!r.empty() && !iequals(r, "ok")) return r;
        }
    } catch (const EngineError&) {
        // An older cipher library without the page check: the integrity check below reads every page.
    }
    try {
        Stmt s = prepare("PRAGMA integrity_check");
        if (!s.step()) return "the integrity check returned nothing";
        std::string r = s.column(0).toString();
        return iequals(r, "ok") ? std::string() : r;
    } catch (const EngineError& e) {
        return e.what();
    }
}

// Copies every page of src's main database into dst's main database. backup_finish always runs so
// the backup handle is freed; the step result alone decides success.
static void runBackup(sqlite3* dst, sqlite3* src, const std::string& what) {
    sqlite3_backup* b = sqlite3_backup_init(dst, "main", src, "main");
    if (!b) throw EngineError(what + ": " + sqlite3_errmsg(dst));
    // -1 copies all remaining pages in one call.
    int rc = sqlite3_backup_step(b, -1);  // all pages in one step: one read snapshot, one write transaction
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) {
        std::string msg = sqlite3_errstr(rc);
        std::string dmsg = sqlite3_errmsg(dst);
        throw EngineError(what + ": " + msg + (dmsg.empty() || dmsg == msg ? "" : " (" + dmsg + ")"));
    }
}

// Writes an encrypted copy under the current key into a new file and refuses to overwrite. On any
// failure the partial file and its journal, WAL and shm side files are removed before the error
// goes on.
void Database::snapshotTo(const std::string& path) {
    flushPending();
    std::error_code ec;
    if (fs::exists(path, ec)) throw EngineError("Cannot write a snapshot over the existing file " + path);
    sqlite3* dst = nullptr;
    try {
        dst = openKeyed(path, key_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
        runBackup(dst, db_, "Cannot take a snapshot of the database");
        // A snapshot is one self-contained file: no write-ahead log beside it.
        char* err = nullptr;
        if (sqlite3_exec(dst, "PRAGMA journal_mode=DELETE", nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : "";
            sqlite3_free(err);
            throw EngineError("Cannot finish the snapshot " + path + ": " + msg);
        }
        // Plain sqlite3_close fails if anything on the handle is still open. dst is cleared before
        // the throw so the catch block does not close it a second time.
        if (sqlite3_close(dst) != SQLITE_OK) {
            dst = nullptr;
            throw EngineError("Cannot close the snapshot " + path);
        }
        dst = nullptr;
    } catch (...) {
        if (dst) sqlite3_close_v2(dst);
        fs::remove(path, ec);
        fs::remove(path + "-journal", ec);
        fs::remove(path + "-wal", ec);
        fs::remove(path + "-shm", ec);
        throw;
    }
}

// Restores the live database from a file in place. The source opens read-only and is keyed with
// the current key, so it must be a file under that same key, such as a snapshot of this database.
void Database::replaceFrom(const std::string& path) {
    if (depth_ > 0) throw EngineError("Cannot replace the database inside a transaction");
    flushPending();
    sqlite3* src = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &src, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = src ? sqlite3_errmsg(src) : "out of memory";
        if (src) sqlite3_close_v2(src);
        throw EngineError("Cannot open " + path + ": " + msg);
    }
    // A 32-byte key goes through RawKeyLiteral here exactly as in openKeyed and rekey, so the
    // source decrypts the same way the live file does.
    const std::string k = key_.size() == KeyStore::kKeyBytes ? RawKeyLiteral(key_) : key_;
    sqlite3_key(src, k.data(), static_cast<int>(k.size()));
    sqlite3_exec(src, "PRAGMA cipher_page_size = 4096", nullptr, nullptr, nullptr);
    // Cached statements would keep the old schema: drop them before the pages change.
    for (auto it = cache_.begin(); it != cache_.end();) {
        // A statement still held by a live Stmt cannot be finalized. It stays in the cache, and
        // that entry is skipped.
        if (it->second.inUse) {
            ++it;
            continue;
        }
        if (it->second.stmt) sqlite3_finalize(it->second.stmt);
        it = cache_.erase(it);
    }
    try {
        runBackup(db_, src, "Cannot copy the restored database into " + filePath());
    } catch (...) {
        sqlite3_close_v2(src);
        throw;
    }
    sqlite3_close_v2(src);
    // After the pages are replaced, every cached schema may be stale and every table may have
    // changed, so the schema cache is emptied and all table states are bumped.
    schemas_.clear();
    bumpAll();
}

// Strips spaces, tabs, CR and LF from both ends. An all-whitespace line becomes empty.
static std::string trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Looks up alias=path in the [Aliases] section, ignoring case in both the section and the alias.
// Lines starting with ; or # are comments. A relative path is taken from the ini file's folder:
// "ZUNA = data" in /etc/z/zuna.ini gives /etc/z/data. An unreadable file, or no match, gives an
// empty string.
static std::string aliasFromIni(const fs::path& ini, const std::string& alias) {
    std::ifstream in(ini);
    std::string line;
    bool inAliases = false;
    while (std::getline(in, line)) {
        line = trimmed(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[') {
            inAliases = iequals(line, "[Aliases]");
            continue;
        }
        auto eq = line.find('=');
        if (inAliases && eq != std::string::npos && iequals(trimmed(line.substr(0, eq)), alias)) {
            fs::path p = trimmed(line.substr(eq + 1));
            // lexically_normal folds . and .. parts without touching the disk.
            if (p.is_relative()) p = ini.parent_path() / p;
            return p.lexically_normal().string();
        }
    }
    return {};
}

// Candidates in search order: ZUNA_INI, as a file or as a folder holding zuna.ini, then the
// current folder, then the executable's folder, then the XDG config folder or ~/.config/zuna.
std::vector<std::string> Database::iniFileCandidates() {
    std::vector<std::string> places;
    if (const char* ini = std::getenv("ZUNA_INI"); ini && *ini) {
        fs::path p = ini;
        places.push_back(fs::is_directory(p) ? p / "zuna.ini" : p);
    }
    std::error_code ec;
    places.push_back(fs::current_path(ec) / "zuna.ini");
    // /proc/self/exe exists only on Linux; elsewhere the error skips the executable's folder.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) places.push_back(exe.parent_path() / "zuna.ini");
    const char* home = std::getenv("HOME");
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x)
        places.push_back(fs::path(x) / "zuna" / "zuna.ini");
    else if (home)
        places.push_back(fs::path(home) / ".config" / "zuna" / "zuna.ini");
    return places;
}

std::string Database::resolveAlias(const std::string& alias) {
    // ZUNA_DATA, when set and non-empty, overrides every ini file.
    if (const char* d = std::getenv("ZUNA_DATA"); d && *d) return d;
    const char* home = std::getenv("HOME");
    std::error_code ec;
    // The first ini file that defines the alias wins. Failing all of them, the folder is
    // XDG_DATA_HOME/zuna/data, else ~/.local/share/zuna/data, or ./.local/share/zuna/data when
    // HOME is unset.
    for (const fs::path p : iniFileCandidates()) {
        if (!fs::is_regular_file(p, ec)) continue;
        std::string f = aliasFromIni(p, alias);
        if (!f.empty()) return f;
    }
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return (fs::path(x) / "zuna" / "data").string();
    return (fs::path(home ? home : ".") / ".local" / "share" / "zuna" / "data").string();
}

// Accepts a table password only if it equals the database key, and throws otherwise. It changes
// nothing.
void Database::registerPassword(const std::string& table, const std::string& password) const {
    if (password != key_)
        throw EngineError("The password registered for table " + table + " is not the table password");
}

// Always throws, with the connection's latest error message appended to the context.
void Database::fail(const std::string& context) const {
    throw EngineError(context + ": " + sqlite3_errmsg(db_));
}

// Both report the most recent statement completed on this connection, not one particular Stmt.
std::int64_t Database::lastInsertRowid() const { return sqlite3_last_insert_rowid(db_); }
int Database::changes() const { return sqlite3_changes(db_); }

// The cache is keyed by the exact SQL text. A free cached statement is lent out. If none exists, a
// new one is prepared and cached. If the cached one is already lent (as during nested reads of the
// same SQL), a private statement is returned and finalized when its Stmt dies.
Stmt Database::prepare(const std::string& sql) {
    auto& e = cache_[sql];
    if (e.stmt && !e.inUse) {
        e.inUse = true;
        return Stmt(this, e.stmt, &e.inUse, sql);
    }
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &s, nullptr) != SQLITE_OK) {
        std::string msg = sqlite3_errmsg(db_);
        // cache_[sql] has just inserted an empty entry; it is removed so SQL that fails to prepare
        // leaves nothing behind.
        if (!e.stmt) cache_.erase(sql);
        throw EngineError(msg + " (in: " + sql + ")");
    }
    if (!e.stmt) {
        e.stmt = s;
        e.inUse = true;
        return Stmt(this, s, &e.inUse, sql);
    }
    // The cache keeps its busy entry, and this one is not cached.
    return Stmt(this, s, nullptr, sql);  // the cached one is busy: a private one
}

// Pending rows are written first so the SQL sees them. sqlite3_exec runs every statement in the
// string in turn.
void Database::exec(const std::string& sql) {
    flushPending();
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errmsg(db_);
        sqlite3_free(err);
        throw EngineError(msg + " (in: " + sql + ")");
    }
}

// ---------------------------------------------------------------- schema

static const char* declType(const FieldDef& f) {
    // These declared names are the ones parseDecl reads back, so a schema round-trips through the
    // file.
    switch (f.type) {
        case FieldType::Text: return "TEXT";
        case FieldType::SmallInt: return "SMALLINT";
        case FieldType::Float: return "FLOAT";
        case FieldType::Date: return "DATE";
        case FieldType::Time: return "TIME";
        case FieldType::Logical: return "LOGICAL";
        case FieldType::Binary: return "BINARY";
        case FieldType::Integer: return "INTEGER";
    }
    return "TEXT";
}

// "TEXT(40)" gets width 40 from atoi after the parenthesis, and a bare TEXT gets 20. REAL, DOUBLE,
// BLOB and INT are accepted as aliases. Any other declaration stays Text with the FieldDef's own
// width.
static FieldDef parseDecl(const std::string& name, const std::string& decl) {
    std::string d = toUpper(decl);
    FieldDef f(name, FieldType::Text);
    if (d.rfind("TEXT", 0) == 0) {
        f.type = FieldType::Text;
        auto p = d.find('(');
        f.width = p == std::string::npos ? 20 : std::atoi(d.c_str() + p + 1);
    } else if (d == "SMALLINT") f.type = FieldType::SmallInt;
    else if (d == "FLOAT" || d == "REAL" || d == "DOUBLE") f.type = FieldType::Float;
    else if (d == "DATE") f.type = FieldType::Date;
    else if (d == "TIME") f.type = FieldType::Time;
    else if (d == "LOGICAL") f.type = FieldType::Logical;
    else if (d == "BINARY" || d == "BLOB") f.type = FieldType::Binary;
    else if (d == "INTEGER" || d == "INT") f.type = FieldType::Integer;
    return f;
}

// The new-record value of a field as an SQL literal.
static std::string defaultLiteral(const std::string& table, const FieldDef& f) {
    // Every literal is validated against the field's type. Logical true/1/t gives 1 and false/0/f
    // gives 0. A number that parses is kept as written. A date is stored quoted in ISO form. Text,
    // time and binary values are quoted with apostrophes doubled, so O'Brien becomes 'O''Brien'.
    // Anything else throws, naming the table and field.
    const std::string& v = f.newValue;
    auto quoted = [](const std::string& t) {
        std::string r = "'";
        for (char c : t) {
            if (c == '\'') r += '\'';
            r += c;
        }
        return r + "'";
    };
    double d;
    switch (f.type) {
        case FieldType::Logical: {
            std::string l = toLower(v);
            if (l == "true" || l == "1" || l == "t") return "1";
            if (l == "false" || l == "0" || l == "f") return "0";
            break;
        }
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::Float:
            if (parseNumber(v, d)) return v;
            break;
        case FieldType::Date: {
            auto dt = Date::parse(v);
            if (dt) return quoted(dt->iso());
            break;
        }
        default: return quoted(v);
    }
    throw EngineError("The new-record value '" + v + "' of field " + f.name + " of table " + table + " is not a " +
                      fieldTypeName(f.type));
}

// Catalogue indexes are stored as table$index, for example payrf01$PRIMARY. readSchema recognises
// them by this prefix.
static std::string indexSqlName(const std::string& table, const std::string& index) { return table + "$" + index; }

bool Database::tableExists(const std::string& name) { return !storedName(name).empty(); }

// Finds a table regardless of case and returns its name as stored, or an empty string when there
// is none.
std::string Database::storedName(const std::string& name) {
    Stmt s = prepare("SELECT name FROM sqlite_master WHERE type='table' AND name = ?1 COLLATE NOCASE");
    s.bind(1, Value(name));
    return s.step() ? s.column(0).toString() : std::string();
}

// Lists user tables sorted without regard to case, leaving out SQLite's internal sqlite_ tables.
std::vector<std::string> Database::tableNames() {
    std::vector<std::string> out;
    Stmt s = prepare("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite%' ORDER BY name COLLATE NOCASE");
    while (s.step()) out.push_back(s.column(0).toString());
    return out;
}

// From table_info, column 1 is the name, 2 the declared type and 4 the default as SQL text. The
// default is turned back into a new-record value so that it round-trips with defaultLiteral.
TableDef Database::readSchema(const std::string& name) {
    std::string stored = storedName(name);
    if (stored.empty()) throw EngineError("Table " + name + " does not exist in the database");
    TableDef def;
    def.name = stored;
    {
        Stmt s = prepare("PRAGMA table_info(" + quoteIdent(stored) + ")");
        while (s.step()) {
            FieldDef f = parseDecl(s.column(1).toString(), s.column(2).toString());
            std::string dv = s.column(4).toString();
            // A quoted default loses its outer apostrophes, and each doubled apostrophe collapses
            // to one: 'O''Brien' becomes O'Brien.
            if (dv.size() >= 2 && dv.front() == '\'' && dv.back() == '\'') {
                std::string u;
                for (size_t i = 1; i + 1 < dv.size(); ++i) {
                    u += dv[i];
                    // Skips the second apostrophe of a doubled pair so it is copied only once.
                    if (dv[i] == '\'' && i + 2 < dv.size() && dv[i + 1] == '\'') ++i;
                }
                dv = u;
            } else if (f.type == FieldType::Logical) {
                dv = dv == "1" ? "true" : dv == "0" ? "false" : dv;
            }
            f.newValue = dv;
            def.fields.push_back(std::move(f));
        }
    }
    std::vector<std::pair<std::string, bool>> idx;
    {
        // index_list gives the index name in column 1 and the unique flag in column 2.
        Stmt s = prepare("PRAGMA index_list(" + quoteIdent(stored) + ")");
        while (s.step()) idx.emplace_back(s.column(1).toString(), s.column(2).toInt() != 0);
    }
    std::string prefix = stored + "$";
    for (auto& [iname, unique] : idx) {
        // Indexes without the table$ prefix are skipped, such as SQLite's automatic ones, and so
        // is a name that is only the prefix.
        if (iname.size() <= prefix.size() || !iequals(iname.substr(0, prefix.size()), prefix)) continue;
        IndexDef ix;
        ix.name = iname.substr(prefix.size());
        ix.unique = unique;
        Stmt s = prepare("PRAGMA index_info(" + quoteIdent(iname) + ")");
        std::vector<std::pair<int, std::string>> cols;
        while (s.step()) cols.emplace_back(static_cast<int>(s.column(0).toInt()), s.column(2).toString());
        // index_info gives each key field's position in column 0. Sorting by that position
        // restores the key's field order.
        std::sort(cols.begin(), cols.end());
        for (auto& c : cols) ix.fields.push_back(c.second);
        def.indexes.push_back(std::move(ix));
    }
    // Keep the catalogue's order of indexes stable: PRIMARY first, then by name.
    std::stable_sort(def.indexes.begin(), def.indexes.end(), [](const IndexDef& a, const IndexDef& b) {
        bool pa = iequals(a.name, "PRIMARY"), pb = iequals(b.name, "PRIMARY");
        if (pa != pb) return pa;
        return toLower(a.name) < toLower(b.name);
    });
    return def;
}

// Schemas are cached under the lower-cased name. The returned reference points into that cache,
// which createTable, dropTable, rollbackLevel and replaceFrom erase or clear.
const TableDef& Database::schema(const std::string& name) {
    std::string key = toLower(name);
    auto it = schemas_.find(key);
    if (it != schemas_.end()) return it->second;
    return schemas_.emplace(key, readSchema(name)).first->second;
}

// Builds the table and its indexes from the definition, with each text width from textWidth and
// every default checked by defaultLiteral.
void Database::createTable(const TableDef& def) {
    if (def.name.empty()) throw EngineError("A table needs a name");
    if (tableExists(def.name)) throw EngineError("Table " + def.name + " already exists");
    if (def.fields.empty()) throw EngineError("Table " + def.name + " has no fields");
    std::string sql = "CREATE TABLE " + quoteIdent(def.name) + " (";
    for (size_t i = 0; i < def.fields.size(); ++i) {
        const auto& f = def.fields[i];
        if (i) sql += ", ";
        sql += quoteIdent(f.name) + " " + declType(f);
        if (f.type == FieldType::Text) sql += "(" + std::to_string(f.textWidth()) + ")";
        // Only fields with a non-empty new-record value get a DEFAULT clause.
        if (!f.newValue.empty()) sql += " DEFAULT " + defaultLiteral(def.name, f);
    }
    sql += ")";
    // The table and all its indexes are made in one transaction, so an index naming an unknown
    // field leaves no half-made table.
    Transaction t(*this);
    exec(sql);
    for (const auto& ix : def.indexes) {
        std::string s = std::string(ix.unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ") +
                        quoteIdent(indexSqlName(def.name, ix.name)) + " ON " + quoteIdent(def.name) + " (";
        for (size_t i = 0; i < ix.fields.size(); ++i) {
            if (def.fieldIndex(ix.fields[i]) < 0)
                throw EngineError("Index " + ix.name + " of table " + def.name + " names an unknown field " + ix.fields[i]);
            s += (i ? ", " : "") + quoteIdent(ix.fields[i]);
        }
        exec(s + ")");
    }
    t.commit();
    // A schema cached for this name before the table existed is dropped, and the table's state is
    // bumped so open views reload.
    schemas_.erase(toLower(def.name));
    bump(tableState(def.name));
}

// Drops the table under its stored spelling, then forgets its cached schema and bumps its state.
void Database::dropTable(const std::string& name) {
    std::string stored = storedName(name);
    if (stored.empty()) throw EngineError("Table " + name + " does not exist in the database");
    exec("DROP TABLE " + quoteIdent(stored));
    schemas_.erase(toLower(name));
    bump(tableState(name));
}

// Creates dst with src's schema and copies either all rows in rowid order or only the listed
// rowids, in list order. Rowids that are not in src copy nothing. It all happens in one
// transaction.
void Database::copyTable(const std::string& src, const std::string& dst, const std::vector<std::int64_t>* rowids) {
    TableDef def = schema(src);
    def.name = dst;
    Transaction t(*this);
    createTable(def);
    // Rows src still holds back are written first so the copy includes them.
    flushPending();
    std::string cols;
    for (size_t i = 0; i < def.fields.size(); ++i) cols += (i ? ", " : "") + quoteIdent(def.fields[i].name);
    std::string base = "INSERT INTO " + quoteIdent(dst) + " (" + cols + ") SELECT " + cols + " FROM " +
                       quoteIdent(storedName(src));
    if (!rowids) {
        exec(base + " ORDER BY rowid");
    } else {
        // One cached statement is rebound and reset for each rowid.
        Stmt s = prepare(base + " WHERE rowid = ?1");
        for (auto id : *rowids) {
            s.bind(1, Value(static_cast<long long>(id)));
            s.step();
            s.reset();
        }
    }
    t.commit();
    bump(tableState(dst));
}

// A TableState is made on first request per lower-cased name. It lives in a unique_ptr, so the
// returned pointer stays valid as more states are added.
TableState* Database::tableState(const std::string& name) {
    auto& p = states_[toLower(name)];
    if (!p) p = std::make_unique<TableState>();
    return p.get();
}

// Bumps the state of every table asked about so far, so each open view of any table sees a change.
void Database::bumpAll() {
    for (auto& [n, st] : states_) bump(st.get());
}

// ---------------------------------------------------------------- pending rows

void Database::addPending(PendingWriter* w) {
    // A writer is listed at most once, however often it registers.
    if (std::find(pending_.begin(), pending_.end(), w) == pending_.end()) pending_.push_back(w);
}
// Removes every entry of the writer; an unlisted writer is ignored.
void Database::removePending(PendingWriter* w) { pending_.erase(std::remove(pending_.begin(), pending_.end(), w), pending_.end()); }

// With a table given, only writers holding rows for that table write; otherwise all of them do.
void Database::flushPending(const TableState* table) {
    if (pending_.empty()) return;
    // writePending removes the writer from the list.
    for (size_t i = 0; i < pending_.size();) {
        PendingWriter* w = pending_[i];
        if (table && w->pendingTable() != table) {
            ++i;
            continue;
        }
        w->writePending();
        // The index moves on only if the writer is still at that slot; normally writePending
        // removed it and the next writer has shifted into place.
        if (i < pending_.size() && pending_[i] == w) ++i;  // it kept itself (should not happen)
    }
}

// ---------------------------------------------------------------- transactions

void Database::begin() {
    // The outermost level takes the write lock at once with BEGIN IMMEDIATE, so a later write
    // cannot hit a lock mid-transaction. Inner levels are savepoints zsp<depth>: the second level
    // is zsp1, the third zsp2.
    if (depth_ == 0) {
        exec("BEGIN IMMEDIATE");
    } else {
        flushPending();
        // Pending rows are written before the savepoint opens, so they belong to the outer level
        // and survive a rollback of the inner one.
        exec("SAVEPOINT zsp" + std::to_string(depth_));
    }
    ++depth_;
}

void Database::commitLevel() {
    // Pending rows are written first so they are part of what this level commits.
    flushPending();
    if (depth_ == 1)
        exec("COMMIT");
    else
        exec("RELEASE zsp" + std::to_string(depth_ - 1));
    --depth_;
    // Callbacks registered at deeper levels move down to the new depth, so a later rollback of the
    // outer level still drops them. A callback registered at depth 2 becomes depth 1 here, and a
    // rollback of level 1 erases it.
    for (auto& [d, fn] : onCommit_) d = std::min(d, depth_);
}

// Runs only once no transaction is open.
void Database::runCommitted() {
    if (depth_ > 0 || onCommit_.empty()) return;
    // The list is moved out before running, so a callback that registers more work does not change
    // the list being walked.
    auto work = std::move(onCommit_);
    onCommit_.clear();
    for (auto& [d, fn] : work) fn();
}

// Outside any transaction the work runs at once; inside one, it waits for the outermost commit and
// is tagged with the current depth.
void Database::onCommit(std::function<void()> fn) {
    if (depth_ == 0) {
        fn();
        return;
    }
    onCommit_.emplace_back(depth_, std::move(fn));
}

// At the outermost level, held-back rows are discarded outright. At an inner level they are
// written into the savepoint so the rollback undoes them with it; if that write fails, they are
// discarded instead.
void Database::rollbackLevel() {
    // Nothing that is held back may land after the rollback.
    if (depth_ == 1) {
        auto held = pending_;
        for (auto* w : held) w->discardPending();
        pending_.clear();
    } else {
        try {
            flushPending();
        } catch (...) {
            auto held = pending_;
            for (auto* w : held) w->discardPending();
            pending_.clear();
        }
    }
    char* err = nullptr;
    std::string sql = depth_ == 1 ? std::string("ROLLBACK")
                                  : "ROLLBACK TO zsp" + std::to_string(depth_ - 1) + "; RELEASE zsp" +
                                        std::to_string(depth_ - 1);
    // The result is not checked, so a rollback that runs from a destructor during unwinding does
    // not throw.
    sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
    sqlite3_free(err);
    // Callbacks registered at this level or deeper are dropped, because their work has been
    // undone.
    const int level = depth_;
    onCommit_.erase(std::remove_if(onCommit_.begin(), onCommit_.end(), [level](const auto& e) { return e.first >= level; }),
                    onCommit_.end());
    --depth_;
    // The rollback may have undone schema changes or rows in any table, so all cached schemas go
    // and every table state is bumped.
    schemas_.clear();
    bumpAll();
}

// Opens a level on construction. Unless commit or rollback ends it first, the destructor rolls it
// back, so leaving by an exception undoes the work.
Transaction::Transaction(Database& db) : db_(db) { db_.begin(); }

Transaction::~Transaction() {
    if (!done_) db_.rollbackLevel();
}

// A failing commit rolls back this level and rethrows. done_ is set first, so the destructor does
// not roll back a second time. The commit callbacks run only when this was the outermost level.
void Transaction::commit() {
    if (done_) throw EngineError("The transaction has ended already");
    try {
        db_.commitLevel();
    } catch (...) {
        done_ = true;
        db_.rollbackLevel();
        throw;
    }
    done_ = true;
    // What waited for the work to land (an error here leaves the landed work as it is).
    db_.runCommitted();
}

// Repeated calls, or a call after commit, do nothing.
void Transaction::rollback() {
    if (done_) return;
    done_ = true;
    db_.rollbackLevel();
}

// ---------------------------------------------------------------- SQL functions

void Database::registerFunctions() { registerSqlFunctions(db_); }

}  // namespace zuna

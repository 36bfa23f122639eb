/*
 * Writes and reads zip backup archives of the payroll database and of any files the operator
 * names. A backup gathers paths through Collector, snapshots the live database through the engine,
 * writes a tab-separated manifest as the first entry and then every file, and renames the partial
 * archive onto its name only after it is complete and synced. A restore reads that manifest,
 * checks every entry's name and size against it, inflates the chosen entries into temporary files
 * beside their targets, checks the restored database, and only then moves the files into place.
 * Replacing the live database closes every table, holds them all exclusively, keeps the live file
 * as ".before-restore" and swaps it in one engine transaction. TempFiles deletes whatever a failed
 * or aborted operation leaves behind.
 */
#include "period/fmBackup.h"

#include <fcntl.h>
#include <signal.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "app/fmVarGlobal.h"
#include "data/Catalogue.h"
#include "data/ZunaData.h"
#include "engine/Database.h"

namespace fs = std::filesystem;

namespace zuna {

namespace {

// First line of every manifest; parseManifest refuses any text that does not start with exactly
// this line.
const char* kMagic = "ZUNA BACKUP ARCHIVE";
const char* kKeysFile = "zuna.keys";
// Suffix of the copies of the live database and key file kept by a restore; Collector skips such
// names in the database folder so they never enter a backup.
const char* kBeforeRestore = ".before-restore";

// For process 4321 and "partial" this gives ".zuna-partial-4321"; removeLeftoversOf reads the
// number back, and Collector skips every name containing ".zuna-".
std::string tempSuffix(const char* what) { return std::string(".zuna-") + what + "-" + std::to_string(::getpid()); }

// A backup killed half-way leaves its partial archive and its database snapshot beside the
// target, named after its process. A new backup to the same target removes them once that
// process no longer runs; a backup still running keeps its files.
void removeLeftoversOf(const fs::path& archive) {
    std::error_code ec;
    const std::string base = archive.filename().string();
    std::vector<fs::path> dead;
    // A listing error ends the loop quietly; matches are gathered first and removed after the loop
    // so the folder does not change while it is being iterated.
    for (auto it = fs::directory_iterator(archive.parent_path(), ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        for (const char* what : {".zuna-partial-", ".zuna-snapshot-"}) {
            const std::string prefix = base + what;
            if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
            const std::string digits = name.substr(prefix.size());
            // At most nine digits keeps the number inside the range of stol and pid_t; an empty
            // tail was already skipped by the size test above.
            if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
            const pid_t pid = static_cast<pid_t>(std::stol(digits));
            if (pid <= 0 || pid == ::getpid()) continue;
            // Signal 0 only probes the process; anything but ESRCH, such as EPERM for a process of
            // another user, counts as still running and keeps the file.
            if (::kill(pid, 0) == 0 || errno != ESRCH) continue;  // that backup may still be running
            dead.push_back(it->path());
        }
    }
    // Errors of removal are ignored: leftovers are only tidied, never required.
    for (const fs::path& p : dead) fs::remove(p, ec);
}

// Escapes the few characters that would break a manifest line.
std::string esc(const std::string& s) {
    std::string r;
    for (char c : s) {
        if (c == '%' || c == '\t' || c == '\n' || c == '\r') {
            char b[4];
            std::snprintf(b, sizeof b, "%%%02X", static_cast<unsigned char>(c));
            r += b;
        } else {
            r += c;
        }
    }
    return r;
}
// A '%' with fewer than two characters after it is kept as it is; when stoi finds no hex digit it
// throws invalid_argument, which parseManifest reports as a damaged line.
std::string unesc(const std::string& s) {
    std::string r;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            r += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            r += s[i];
        }
    }
    return r;
}

// Empty fields are kept: "a\t\tb" gives {"a", "", "b"}, so a file line with an empty original
// still has its five fields.
std::vector<std::string> splitTabs(const std::string& s) {
    std::vector<std::string> out;
    size_t b = 0;
    for (;;) {
        size_t e = s.find('\t', b);
        out.push_back(s.substr(b, e == std::string::npos ? std::string::npos : e - b));
        if (e == std::string::npos) break;
        b = e + 1;
    }
    return out;
}

// Gives 0 when stat fails, so for a missing target archiveNewer sees any positive archive time as
// newer.
std::int64_t fileMtime(const fs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return 0;
    return static_cast<std::int64_t>(st.st_mtime);
}

// Local time of the machine, written without a time zone.
std::string isoNow() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char b[32];
    std::strftime(b, sizeof b, "%Y-%m-%dT%H:%M:%S", &tm);
    return b;
}

// The characters fnmatch treats as pattern characters.
bool hasWildcard(const std::string& s) { return s.find_first_of("*?[") != std::string::npos; }

// weakly_canonical resolves the existing part of the path, symlinks included; on error the lexical
// form of the absolute path is used, so Collector always compares paths in one form.
fs::path normal(const fs::path& p) {
    std::error_code ec;
    fs::path r = fs::weakly_canonical(fs::absolute(p, ec), ec);
    return ec ? fs::absolute(p).lexically_normal() : r;
}

// A path equal to dir gives ".", which counts as under it; paths that cannot be made relative give
// an empty result and do not.
bool isUnder(const fs::path& p, const fs::path& dir) {
    auto rel = p.lexically_relative(dir);
    return !rel.empty() && *rel.begin() != "..";
}

// A name inside the archive is safe when it is relative, made of plain components and printable.
bool safeEntryName(const std::string& n) {
    // Absolute names and backslashes are refused so no entry can point outside its target folder.
    if (n.empty() || n.front() == '/' || n.find('\\') != std::string::npos) return false;
    if (n.size() >= 2 && n[1] == ':') return false;  // "C:..."
    for (unsigned char c : n)
        if (c < 0x20 || c == 0x7f) return false;
    std::stringstream ss(n);
    std::string part;
    // An empty component catches "a//b" and a leading "/"; "." and ".." parts could climb out of
    // the target.
    while (std::getline(ss, part, '/'))
        if (part.empty() || part == "." || part == "..") return false;
    // getline yields no empty last part for a trailing '/', so that case is checked here.
    return n.back() != '/';
}

// Best effort: a file that cannot be opened is not synced and no error is raised.
void syncFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
// Syncing the folder makes a rename done in it durable.
void syncDir(const fs::path& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Removes the temporary files of an operation unless they were handed on.
struct TempFiles {
    std::vector<std::string> paths;
    // Also removes the "-wal", "-shm" and "-journal" side files that can sit beside a snapshot or
    // restored database of the same name.
    ~TempFiles() {
        std::error_code ec;
        for (const auto& p : paths)
            for (const char* s : {"", "-wal", "-shm", "-journal"}) fs::remove(p + s, ec);
    }
    void add(const std::string& p) { paths.push_back(p); }
    // Called once a file has been renamed into place, so the destructor does not delete what is
    // now the real file.
    void release(const std::string& p) { paths.erase(std::remove(paths.begin(), paths.end(), p), paths.end()); }
};

std::string zipError(zip_t* za) {
    zip_error_t* e = zip_get_error(za);
    return e ? zip_error_strerror(e) : "unknown archive error";
}

// zip_discard drops an archive that was never closed successfully without writing it; after a good
// zip_close the pointer is released instead.
struct ZipCloser {
    void operator()(zip_t* z) const {
        if (z) zip_discard(z);
    }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

// Numbers are written raw and text escaped; each file line carries five tab-separated fields in
// the order parseManifest reads them.
std::string manifestText(const ArchiveInfo& a) {
    std::ostringstream o;
    o << kMagic << "\n";
    o << "format=" << a.format << "\n";
    o << "title=" << esc(a.title) << "\n";
    o << "time=" << esc(a.time) << "\n";
    o << "program=" << esc(a.program) << "\n";
    o << "company=" << esc(a.company) << "\n";
    o << "country=" << esc(a.country) << "\n";
    o << "period=" << esc(a.period) << "\n";
    for (const auto& f : a.files)
        o << "file=" << esc(f.entry) << "\t" << esc(f.role) << "\t" << f.mtime << "\t" << f.size << "\t"
          << esc(f.original) << "\n";
    return o.str();
}

// Blank lines and unknown keys are passed over; a value may contain '=', since only the first one
// splits key from value.
ArchiveInfo parseManifest(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kMagic) throw BackupError("the archive's manifest is not one of this program");
    ArchiveInfo a;
    bool haveFormat = false;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        auto eq = line.find('=');
        if (eq == std::string::npos) throw BackupError("the archive's manifest has a damaged line");
        std::string k = line.substr(0, eq), v = line.substr(eq + 1);
        try {
            if (k == "format") {
                a.format = std::stoi(v);
                haveFormat = true;
            } else if (k == "title") a.title = unesc(v);
            else if (k == "time") a.time = unesc(v);
            else if (k == "program") a.program = unesc(v);
            else if (k == "company") a.company = unesc(v);
            else if (k == "country") a.country = unesc(v);
            else if (k == "period") a.period = unesc(v);
            else if (k == "file") {
                auto p = splitTabs(v);
                if (p.size() != 5) throw BackupError("the archive's manifest has a damaged file line");
                ArchiveFile f;
                f.entry = unesc(p[0]);
                f.role = unesc(p[1]);
                f.mtime = std::stoll(p[2]);
                f.size = std::stoull(p[3]);
                f.original = unesc(p[4]);
                a.files.push_back(std::move(f));
            }
        } catch (const std::logic_error&) {
            throw BackupError("the archive's manifest has a damaged line");
        }
    }
    if (!haveFormat) throw BackupError("the archive's manifest has no format version");
    // Only the one format this program writes is accepted; an older or newer number is refused.
    if (a.format != kArchiveFormat)
        throw BackupError("the archive's format " + std::to_string(a.format) + " is not known to this program");
    return a;
}

// ZIP_CHECKCONS makes libzip check the archive's consistency when opening it.
zip_t* openForReading(const std::string& path) {
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    if (!za) {
        zip_error_t e;
        zip_error_init_with_code(&e, err);
        std::string msg = zip_error_strerror(&e);
        zip_error_fini(&e);
        throw BackupError("not a readable backup archive (" + msg + ")");
    }
    return za;
}

// Reads the whole of entry i through its CRC check; each chunk goes to sink.
void readEntry(zip_t* za, zip_uint64_t i, const std::string& name, std::uint64_t expected,
               const std::function<void(const char*, size_t)>& sink, const std::function<void(size_t)>& advanced) {
    // The size from the manifest bounds the read both ways: longer fails before the extra chunk
    // reaches sink, shorter fails at the end, and zip_fclose reports a CRC mismatch as damage.
    zip_file_t* zf = zip_fopen_index(za, i, 0);
    if (!zf) throw BackupError("the entry " + name + " cannot be read (" + zipError(za) + ")");
    // Entries are streamed in 64 KiB chunks, so no whole file is held in memory.
    std::vector<char> buf(1 << 16);
    std::uint64_t total = 0;
    for (;;) {
        zip_int64_t n = zip_fread(zf, buf.data(), buf.size());
        if (n < 0) {
            std::string msg = zip_error_strerror(zip_file_get_error(zf));
            zip_fclose(zf);
            throw BackupError("the entry " + name + " is damaged (" + msg + ")");
        }
        if (n == 0) break;
        total += static_cast<std::uint64_t>(n);
        if (total > expected) {
            zip_fclose(zf);
            throw BackupError("the entry " + name + " is longer than the manifest says");
        }
        sink(buf.data(), static_cast<size_t>(n));
        if (advanced) advanced(static_cast<size_t>(n));
    }
    int rc = zip_fclose(zf);
    if (rc != 0) {
        zip_error_t e;
        zip_error_init_with_code(&e, rc);
        std::string msg = zip_error_strerror(&e);
        zip_error_fini(&e);
        throw BackupError("the entry " + name + " is damaged (" + msg + ")");
    }
    if (total != expected) throw BackupError("the entry " + name + " is shorter than the manifest says");
}

struct Collected {
    std::vector<ArchiveFile> files;
    bool database = false;
};

// addItem for each item the operator gives, then finish once. The live database file is never
// added as a plain file: seeing it only sets wantDatabase_, and finish then adds it first along
// with the key file and the Picts folder.
class Collector {
public:
    Collector(const fs::path& dbFolder, const fs::path& archive) : db_(normal(dbFolder)), archive_(normal(archive)) {}

    void addItem(const std::string& item) {
        fs::path p = item;
        std::string leaf = p.filename().string();
        // Wildcards count only in the last component; FNM_PERIOD keeps dot files out unless the
        // pattern starts with a dot. A pattern that matches nothing, or names a missing folder,
        // adds nothing, while a plain missing path throws.
        if (hasWildcard(leaf)) {
            fs::path dir = p.parent_path().empty() ? fs::path(".") : p.parent_path();
            std::error_code ec;
            if (!fs::is_directory(dir, ec)) return;
            std::vector<fs::path> hits;
            for (const auto& e : fs::directory_iterator(dir, ec))
                if (fnmatch(leaf.c_str(), e.path().filename().c_str(), FNM_PERIOD) == 0) hits.push_back(e.path());
            std::sort(hits.begin(), hits.end());
            for (const auto& h : hits) addPath(h);
            return;
        }
        std::error_code ec;
        if (!fs::exists(p, ec)) throw BackupError("The file " + item + " does not exist");
        addPath(p);
    }

    void addPath(const fs::path& raw) {
        fs::path p = normal(raw);
        std::error_code ec;
        if (fs::is_directory(p, ec)) {
            // The lock folder of the database is never backed up.
            if (p == db_ / "locks") return;
            std::vector<fs::path> kids;
            for (const auto& e : fs::directory_iterator(p, ec)) kids.push_back(e.path());
            // Sorted so an archive lists the same folder in the same order every time.
            std::sort(kids.begin(), kids.end());
            for (const auto& k : kids) addPath(k);
            return;
        }
        // Anything that is neither folder nor regular file, such as a socket or device, is
        // skipped.
        if (!fs::is_regular_file(p, ec)) return;
        if (excluded(p)) return;
        if (p == db_ / Database::kFileName) {
            wantDatabase_ = true;
            return;
        }
        add(p);
    }

    Collected finish() {
        Collected c;
        // The database entry gets no size here; BackupDatabase sets it from the snapshot it
        // actually packs.
        if (wantDatabase_) {
            c.database = true;
            ArchiveFile f;
            f.entry = std::string("data/") + Database::kFileName;
            f.role = "database";
            f.original = (db_ / Database::kFileName).string();
            f.mtime = fileMtime(f.original);
            c.files.push_back(f);
            std::error_code ec;
            // The key file and Picts go in whenever the database does, named or not; entries
            // already added are not added twice.
            if (fs::is_regular_file(db_ / kKeysFile, ec)) add(db_ / kKeysFile);
            fs::path picts = db_ / "Picts";
            if (fs::is_directory(picts, ec)) addPath(picts);
        }
        for (auto& f : files_) c.files.push_back(f);
        return c;
    }

private:
    bool excluded(const fs::path& p) const {
        if (p == archive_) return true;
        std::string name = p.filename().string();
        // Catches every temporary file of this program, e.g. "payroll.zip.zuna-partial-77".
        if (name.find(".zuna-") != std::string::npos) return true;  // temporary files of backups and restores
        if (p.parent_path() == db_) {
            for (const char* s : {"-wal", "-shm", "-journal"})
                if (name == std::string(Database::kFileName) + s) return true;
            if (name.size() > strlen(kBeforeRestore) &&
                name.compare(name.size() - strlen(kBeforeRestore), std::string::npos, kBeforeRestore) == 0)
                return true;
        }
        if (isUnder(p, db_ / "locks")) return true;
        return false;
    }

    void add(const fs::path& p) {
        ArchiveFile f;
        f.original = p.string();
        // A file under the database folder becomes "data/<path relative to it>"; any other becomes
        // "files/<absolute path without its root>", e.g. "/srv/a.txt" becomes "files/srv/a.txt".
        if (isUnder(p, db_)) {
            std::string rel = p.lexically_relative(db_).generic_string();
            f.entry = "data/" + rel;
            f.role = rel == kKeysFile ? "keys" : "data";
        } else {
            f.entry = "files/" + p.relative_path().generic_string();
            f.role = "file";
        }
        // The first file to claim an entry name wins; later duplicates are dropped.
        if (!seen_.insert(f.entry).second) return;
        std::error_code ec;
        f.size = fs::file_size(p, ec);
        f.mtime = fileMtime(p);
        files_.push_back(std::move(f));
    }

    fs::path db_, archive_;
    bool wantDatabase_ = false;
    std::vector<ArchiveFile> files_;
    std::set<std::string> seen_;
};

// Handed to libzip's callbacks, which run during zip_close while the entries are written.
struct ZipState {
    const ArchiveProgress* progress;
    std::vector<std::string>* names;
    // For files of 300 and 100 bytes this holds 0 for the manifest, 0.0 for the first file and
    // 0.75 for the second.
    std::vector<double>* cumulative;  // fraction of bytes before each entry
};

// A non-zero return tells libzip to cancel, which makes zip_close fail.
int cancelCallback(zip_t*, void* ud) {
    auto* s = static_cast<ZipState*>(ud);
    return s->progress->abortRequested && s->progress->abortRequested() ? 1 : 0;
}

void progressCallback(zip_t*, double done, void* ud) {
    auto* s = static_cast<ZipState*>(ud);
    if (!s->progress->progress) return;
    std::string name;
    for (size_t i = 0; i < s->cumulative->size(); ++i)
        if ((*s->cumulative)[i] <= done) name = (*s->names)[i];
    int pct = static_cast<int>(std::floor(done * 100.0));
    // Capped at 99 so 100 is reported only once the archive has its final name.
    s->progress->progress(std::min(pct, 99), name);
}

// Deflate levels; the 0 of None is not used as a level, since None stores the entries
// uncompressed.
int levelNumber(BackupLevel l) {
    switch (l) {
        case BackupLevel::Fast: return 1;
        case BackupLevel::Default: return 6;
        case BackupLevel::Max: return 9;
        case BackupLevel::None: return 0;
    }
    return 6;
}

// Strictly later: equal times do not make the archive's copy newer.
bool archiveNewer(const ArchiveFile& f, const fs::path& target) { return f.mtime > fileMtime(target); }

bool selected(RestoreMode mode, const ArchiveFile& f, const fs::path& target) {
    std::error_code ec;
    // An existence check that fails counts as a missing target.
    bool exists = fs::exists(target, ec);
    switch (mode) {
        case RestoreMode::All: return true;
        case RestoreMode::NoOverwrite: return !exists;
        case RestoreMode::Newer: return !exists || archiveNewer(f, target);
        case RestoreMode::Existing: return exists;
        case RestoreMode::ExistingNewer: return exists && archiveNewer(f, target);
    }
    return true;
}

// The restored database must open with the live key and be a sound payroll database.
void checkRestoredDatabase(const std::string& path, const std::string& key) {
    std::unique_ptr<Database> db;
    try {
        db = Database::openFile(path, key);
    } catch (const EngineError&) {
        throw BackupError("the database in the archive does not open with this company's table password");
    }
    std::string problem = db->integrityProblem();
    if (!problem.empty()) throw BackupError("the database in the archive fails its integrity check: " + problem);
    for (const TableDef& t : catalogue())
        if (!db->tableExists(t.name)) throw BackupError("the database in the archive has no table " + t.name);
    long long n = 0;
    {
        // The company table's stored name, quoted; a sound database holds exactly one company
        // record.
        Stmt s = db->prepare("SELECT count(*) FROM " + quoteIdent(db->storedName("paysys")));
        n = s.step() ? s.columnInt(0) : 0;
    }
    // Back to one self-contained file, as it was packed.
    db->exec("PRAGMA journal_mode=DELETE");
    if (n != 1)
        throw BackupError("the database in the archive has " + std::to_string(n) +
                          " company records instead of one");
}

// The program's tables held exclusively while the database file is exchanged.
class ExclusiveHold {
public:
    // Throws on the first table that cannot be opened exclusively, which means another user has it
    // open.
    explicit ExclusiveHold(Database& db) {
        for (const auto& name : db.tableNames()) {
            auto t = std::make_unique<Table>(db, name);
            t->setExclusive(true);
            try {
                t->open();
            } catch (const EngineError& e) {
                throw BackupError(std::string("the database is in use: ") + e.what());
            }
            held_.push_back(std::move(t));
        }
    }
    // Close errors are swallowed because a destructor must not throw.
    ~ExclusiveHold() {
        for (auto& t : held_) {
            try {
                t->close();
            } catch (...) {
            }
        }
    }

private:
    std::vector<std::unique_ptr<Table>> held_;
};

}  // namespace

// True only for a path on drive A, in either case: "a:\\pay.zip" yes, "b:\\pay.zip" no.
bool IsFloppyPath(const std::string& path) { return path.size() >= 2 && (path[0] == 'A' || path[0] == 'a') && path[1] == ':'; }

std::string ArchiveFile::displayName() const {
    // "data/Picts/1.jpg" shows as "Picts/1.jpg"; entries under "files/" show their original path.
    if (entry.rfind("data/", 0) == 0) return entry.substr(5);
    return original;
}

std::uint64_t ArchiveInfo::totalBytes() const {
    std::uint64_t t = 0;
    for (const auto& f : files) t += f.size;
    return t;
}

bool ArchiveInfo::hasDatabase() const {
    return std::any_of(files.begin(), files.end(), [](const ArchiveFile& f) { return f.role == "database"; });
}

std::string ArchiveSizeLine(const ArchiveInfo& info) {
    // For example 3 files of 10240 bytes in all give "3 files, 10 KB total".
    long double kb = static_cast<long double>(info.totalBytes()) / 1024.0L;
    long long r = static_cast<long long>(Round(kb));
    return std::to_string(info.files.size()) + " files, " + std::to_string(r) + " KB total";
}

BackupLevel ParseBackupLevel(const std::string& w) {
    if (w == "fast") return BackupLevel::Fast;
    if (w == "default") return BackupLevel::Default;
    if (w == "max") return BackupLevel::Max;
    if (w == "none") return BackupLevel::None;
    // Throws invalid_argument, not BackupError, so callers parsing command words handle it apart
    // from archive errors.
    throw std::invalid_argument("the level must be fast, default, max or none, not '" + w + "'");
}

RestoreMode ParseRestoreMode(const std::string& w) {
    if (w == "all") return RestoreMode::All;
    if (w == "no-overwrite") return RestoreMode::NoOverwrite;
    if (w == "newer") return RestoreMode::Newer;
    if (w == "existing") return RestoreMode::Existing;
    if (w == "existing-newer") return RestoreMode::ExistingNewer;
    throw std::invalid_argument("the mode must be all, no-overwrite, newer, existing or existing-newer, not '" + w +
                                "'");
}

std::string DefaultBackupTitle(TdmPayroll& dm) {
    // Reads the first record of the company table, opening the table when it is closed.
    if (!dm.paysys.active()) dm.paysys.open();
    dm.paysys.first();
    return MonthYearText(dm.paysys.asDate("EDATE")) + " Payroll Backup";
}

std::vector<ArchiveFile> CollectBackupFiles(TdmPayroll& dm, const std::vector<std::string>& items,
                                            const std::string& archivePath) {
    Collector c(dm.db().folder(), archivePath);
    for (const auto& i : items) c.addItem(i);
    return c.finish().files;
}

BackupResult BackupDatabase(TdmPayroll& dm, const std::string& archivePath, const BackupSettings& settings,
                            const ArchiveProgress& progress) {
    // Flow: collect, filter, snapshot the database, write the manifest and entries into a partial
    // file, check its size, sync, rename and report.
    if (archivePath.empty()) throw BackupError("no archive name is given");
    Database& db = dm.db();
    std::vector<ArchiveFile> files = CollectBackupFiles(dm, settings.items, archivePath);
    // With changedSince 1000, a file of mtime 1000 is dropped and one of 1001 kept; the database
    // and key file always stay.
    if (settings.changedSince > 0)
        files.erase(std::remove_if(files.begin(), files.end(),
                                   [&](const ArchiveFile& f) {
                                       return f.role != "database" && f.role != "keys" && f.mtime <= settings.changedSince;
                                   }),
                    files.end());
    // Also thrown when the filter above removed every file.
    if (files.empty()) throw BackupError("No files added");
    if (progress.abortRequested && progress.abortRequested()) throw BackupAborted();

    fs::path out = fs::absolute(archivePath);
    std::error_code ec;
    if (!fs::is_directory(out.parent_path(), ec))
        throw BackupError("the folder " + out.parent_path().string() + " does not exist");
    // Run before this backup's own temporary names are made, which carry the current pid and are
    // never removed as leftovers.
    removeLeftoversOf(out);
    TempFiles temps;
    const std::string partial = out.string() + tempSuffix("partial");
    const std::string snapshot = out.string() + tempSuffix("snapshot");
    temps.add(partial);
    temps.add(snapshot);

    // The database goes in as a consistent snapshot taken through the engine, never as the live file.
    for (auto& f : files) {
        // Only the database entry is replaced by the snapshot; its time becomes the moment of the
        // snapshot.
        if (f.role != "database") continue;
        if (progress.progress) progress.progress(0, Database::kFileName);
        try {
            db.snapshotTo(snapshot);
        } catch (const EngineError& e) {
            throw BackupError(e.what());
        }
        f.size = fs::file_size(snapshot, ec);
        f.mtime = static_cast<std::int64_t>(std::time(nullptr));
    }

    ArchiveInfo man;
    man.format = kArchiveFormat;
    man.title = settings.title;
    man.time = isoNow();
    man.program = ZUNA_VERSION;
    if (!dm.paysys.active()) dm.paysys.open();
    dm.paysys.first();
    man.company = dm.paysys.asString("COMP_NAME");
    man.country = dm.paysys.asString("COUNTRY");
    Date e = dm.paysys.asDate("EDATE");
    if (!e.isNull()) {
        char b[16];
        std::snprintf(b, sizeof b, "%04d-%02d", e.year, e.month);
        man.period = b;
    }
    man.files = files;
    const std::string manifest = manifestText(man);

    // Any stale partial of the same name is removed before ZIP_TRUNCATE creates it afresh.
    fs::remove(partial, ec);
    int err = 0;
    ZipPtr za(zip_open(partial.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err));
    if (!za) throw BackupError("cannot create the archive " + partial);
    auto fail = [&](const std::string& what) -> BackupError { return BackupError(what + " (" + zipError(za.get()) + ")"); };

    // With freep 0 libzip neither copies nor frees the buffer, so manifest must stay alive until
    // zip_close, which it does as a local of this function.
    zip_source_t* ms = zip_source_buffer(za.get(), manifest.data(), manifest.size(), 0);
    if (!ms) throw fail("cannot add the manifest");
    // Added first so ReadArchiveInfo finds it at index 0.
    zip_int64_t mi = zip_file_add(za.get(), kManifestEntry, ms, ZIP_FL_ENC_UTF_8);
    if (mi < 0) {
        // When zip_file_add fails the source still belongs to the caller and must be freed here.
        zip_source_free(ms);
        throw fail("cannot add the manifest");
    }
    zip_file_set_mtime(za.get(), static_cast<zip_uint64_t>(mi), std::time(nullptr), 0);

    std::vector<std::string> names{kManifestEntry};
    std::vector<double> cumulative{0.0};
    std::uint64_t total = 0;
    for (const auto& f : files) total += f.size;
    std::uint64_t before = 0;
    for (const auto& f : files) {
        // The database is packed from the snapshot file, every other entry from its original path.
        std::string src = f.role == "database" ? snapshot : f.original;
        // Exactly the size recorded in the manifest: a file that changes meanwhile fails the backup.
        zip_source_t* s = zip_source_file(za.get(), src.c_str(), 0, static_cast<zip_int64_t>(f.size));
        if (!s) throw fail("cannot read " + f.original);
        zip_int64_t i = zip_file_add(za.get(), f.entry.c_str(), s, ZIP_FL_ENC_UTF_8);
        if (i < 0) {
            zip_source_free(s);
            throw fail("cannot add " + f.original);
        }
        zip_uint64_t idx = static_cast<zip_uint64_t>(i);
        if (settings.level == BackupLevel::None)
            zip_set_file_compression(za.get(), idx, ZIP_CM_STORE, 0);
        else
            zip_set_file_compression(za.get(), idx, ZIP_CM_DEFLATE, static_cast<zip_uint32_t>(levelNumber(settings.level)));
        zip_file_set_mtime(za.get(), idx, static_cast<time_t>(f.mtime), 0);
        names.push_back(f.displayName());
        cumulative.push_back(total ? static_cast<double>(before) / static_cast<double>(total) : 0.0);
        before += f.size;
    }
    // An archive comment is limited to 65535 bytes, so a longer title is cut.
    if (!settings.title.empty()) zip_set_archive_comment(za.get(), settings.title.data(), static_cast<zip_uint16_t>(std::min<size_t>(settings.title.size(), 65535)));

    ZipState state{&progress, &names, &cumulative};
    // The progress callback is called each time another 1 percent of the work is done.
    zip_register_progress_callback_with_state(za.get(), 0.01, progressCallback, nullptr, &state);
    zip_register_cancel_callback_with_state(za.get(), cancelCallback, nullptr, &state);
    // zip_close does the actual reading and compressing; after a cancel it fails too, so the abort
    // flag tells a cancellation from a real error.
    if (zip_close(za.get()) != 0) {
        std::string msg = zipError(za.get());
        if (progress.abortRequested && progress.abortRequested()) throw BackupAborted();
        throw BackupError("the archive could not be written (" + msg + ")");
    }
    // A successful zip_close has freed the archive, so the pointer must not reach zip_discard.
    za.release();
    // Checked after writing; the oversized partial is deleted by temps when the exception leaves.
    if (settings.maxArchiveBytes > 0 && fs::file_size(partial, ec) > settings.maxArchiveBytes)
        throw BackupError("the archive is larger than " + std::to_string(settings.maxArchiveBytes) +
                          " bytes, the size of the disk");
    // Complete and on disk before it takes the archive's name.
    syncFile(partial);
    // rename replaces an existing archive of that name in one step, so a reader sees either the
    // old archive or the whole new one.
    fs::rename(partial, out, ec);
    if (ec) throw BackupError("cannot name the archive " + out.string() + " (" + ec.message() + ")");
    temps.release(partial);
    syncDir(out.parent_path());

    BackupResult r;
    r.files = static_cast<int>(files.size());
    r.bytes = total;
    r.archiveBytes = fs::file_size(out, ec);
    if (total > 0) {
        // 1000 bytes packed into 400 give 60; the clamp turns an archive larger than its input
        // into 0.
        long double saved = 100.0L - 100.0L * static_cast<long double>(r.archiveBytes) / static_cast<long double>(total);
        r.compressionRate = static_cast<int>(std::clamp<long double>(Round(saved), 0, 100));
    }
    if (progress.progress) progress.progress(100, "");
    return r;
}

ArchiveInfo ReadArchiveInfo(const std::string& archivePath) {
    ZipPtr za(openForReading(archivePath));
    // The manifest must be entry 0, and it is read only up to 16 MiB so a hostile size cannot
    // exhaust memory.
    if (zip_get_num_entries(za.get(), 0) < 1) throw BackupError("the archive is empty");
    const char* first = zip_get_name(za.get(), 0, ZIP_FL_ENC_RAW);
    if (!first || std::string(first) != kManifestEntry) throw BackupError("the archive was not written by this program");
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za.get(), 0, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || st.size > (16u << 20))
        throw BackupError("the archive's manifest cannot be read");
    std::string text;
    readEntry(za.get(), 0, kManifestEntry, st.size, [&](const char* b, size_t n) { text.append(b, n); }, {});
    return parseManifest(text);
}

RestoreResult RestoreArchive(TdmPayroll& dm, const std::string& archivePath, const RestoreSettings& settings,
                             const ArchiveProgress& progress) {
    // Flow: check the archive against its manifest, plan each target, inflate into temporary
    // files, check the database, then put files in place, replacing the live database last under
    // an exclusive hold.
    Database& db = dm.db();
    auto aborted = [&] { return progress.abortRequested && progress.abortRequested(); };
    ArchiveInfo info = ReadArchiveInfo(archivePath);
    ZipPtr za(openForReading(archivePath));
    zip_int64_t count = zip_get_num_entries(za.get(), 0);

    // Names: the manifest first, then exactly the files it lists, each once, each safe.
    std::map<std::string, const ArchiveFile*> listed;
    for (const auto& f : info.files) {
        if (!safeEntryName(f.entry)) throw BackupError("the archive holds an unsafe name: " + f.entry);
        if (f.entry.rfind("data/", 0) != 0 && f.entry.rfind("files/", 0) != 0)
            throw BackupError("the archive holds an unknown entry: " + f.entry);
        // A file entry's original must be absolute and otherwise pass the same name rules.
        if (f.role == "file" && (f.original.empty() || f.original.front() != '/' ||
                                 !safeEntryName(f.original.substr(1))))
            throw BackupError("the archive holds an unsafe original path: " + f.original);
        if (!listed.emplace(f.entry, &f).second) throw BackupError("the archive names " + f.entry + " twice");
    }
    // Together with the checks below, this makes entries and manifest lines match one to one: one
    // extra entry, the manifest, and no name twice or unlisted.
    if (count != static_cast<zip_int64_t>(info.files.size()) + 1)
        throw BackupError("the archive's entries do not match its manifest");
    std::vector<const ArchiveFile*> byIndex(static_cast<size_t>(count), nullptr);
    std::set<std::string> seen;
    for (zip_int64_t i = 1; i < count; ++i) {
        const char* n = zip_get_name(za.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        std::string name = n ? n : "";
        if (!safeEntryName(name)) throw BackupError("the archive holds an unsafe name: " + name);
        if (!seen.insert(name).second) throw BackupError("the archive holds " + name + " twice");
        auto it = listed.find(name);
        if (it == listed.end()) throw BackupError("the archive holds " + name + ", which its manifest does not list");
        zip_stat_t st;
        zip_stat_init(&st);
        // The size stored in the zip directory must equal the manifest's, the bound readEntry
        // later enforces.
        if (zip_stat_index(za.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0 || st.size != it->second->size)
            throw BackupError("the size of " + name + " does not match the manifest");
        byIndex[static_cast<size_t>(i)] = it->second;
    }

    // Where each file goes and whether the mode takes it.
    const bool original = Trim(settings.targetDir).empty();
    const fs::path dbFolder = db.folder();
    fs::path targetDir = original ? fs::path() : fs::absolute(settings.targetDir);
    // "files/srv/a.txt" goes to "/srv/a.txt" in place; with target "/tmp/r" it goes to
    // "/tmp/r/a.txt", or "/tmp/r/srv/a.txt" with fullPath; "data/" entries keep their path under
    // the target folder.
    auto targetOf = [&](const ArchiveFile& f) -> fs::path {
        bool inData = f.entry.rfind("data/", 0) == 0;
        std::string rel = f.entry.substr(inData ? 5 : 6);
        if (original) return inData ? dbFolder / rel : fs::path("/") / rel;
        if (settings.fullPath) {
            fs::path orig = f.original;
            if (orig.empty() || !orig.is_absolute() || !safeEntryName(orig.relative_path().generic_string()))
                throw BackupError("the archive holds an unsafe original path: " + f.original);
            return targetDir / orig.relative_path();
        }
        return inData ? targetDir / rel : targetDir / fs::path(rel).filename();
    };

    struct Planned {
        const ArchiveFile* file;
        fs::path target, temp;
        bool take;
    };
    std::vector<Planned> plan;
    const Planned* dbPlan = nullptr;
    for (zip_int64_t i = 1; i < count; ++i) {
        const ArchiveFile* f = byIndex[static_cast<size_t>(i)];
        // The plan is in archive order, so plan[k] is entry k+1, the index used when inflating.
        Planned p{f, targetOf(*f), {}, false};
        p.take = selected(settings.mode, *f, p.target);
        plan.push_back(p);
    }
    // dbPlan points into plan, which is not resized after this, so the pointer stays valid.
    for (const auto& p : plan)
        if (p.file->role == "database") dbPlan = &p;
    std::error_code ec;
    if (!original) {
        fs::create_directories(targetDir, ec);
        if (!fs::is_directory(targetDir, ec)) throw BackupError("the folder " + targetDir.string() + " cannot be made");
    }

    // Inflate every entry: the taken ones (and always the database, which is checked) into a
    // temporary file beside their target; the others only through their CRC check.
    TempFiles temps;
    std::uint64_t total = info.totalBytes(), done = 0;
    auto advanced = [&](size_t n) {
        done += n;
        if (progress.progress && total) progress.progress(static_cast<int>(done * 90 / total), "");
    };
    for (size_t k = 0; k < plan.size(); ++k) {
        Planned& p = plan[k];
        zip_uint64_t idx = static_cast<zip_uint64_t>(k + 1);
        if (aborted()) throw BackupAborted();
        if (progress.progress) progress.progress(total ? static_cast<int>(done * 90 / total) : 0, p.file->displayName());
        // The database is always inflated, even when not taken, so it is checked and a damaged one
        // refuses the whole restore.
        bool write = p.take || p.file->role == "database";
        if (!write) {
            readEntry(za.get(), idx, p.file->entry, p.file->size, [](const char*, size_t) {}, advanced);
            continue;
        }
        // A database not taken still needs a temporary file; it goes in the database folder since
        // its target is unused.
        fs::path dir = p.file->role == "database" && !p.take ? dbFolder : p.target.parent_path();
        fs::create_directories(dir, ec);
        p.temp = dir / (p.target.filename().string() + tempSuffix("restore"));
        temps.add(p.temp.string());
        std::ofstream out(p.temp, std::ios::binary | std::ios::trunc);
        if (!out) throw BackupError("cannot write " + p.temp.string());
        readEntry(za.get(), idx, p.file->entry, p.file->size,
                  [&](const char* b, size_t n) { out.write(b, static_cast<std::streamsize>(n)); }, advanced);
        out.close();
        if (!out) throw BackupError("cannot write " + p.temp.string());
        syncFile(p.temp.string());
    }
    // Checked before anything is placed, so a wrong key or damaged database leaves every target
    // untouched.
    if (dbPlan) checkRestoredDatabase(dbPlan->temp.string(), db.key());
    if (aborted()) throw BackupAborted();

    RestoreResult r;
    r.total = static_cast<int>(info.files.size());
    // Each placed file takes the modification and access time recorded in the archive; a failure
    // to set them is ignored.
    auto place = [&](const Planned& p) {
        fs::rename(p.temp, p.target, ec);
        if (ec) throw BackupError("cannot put " + p.target.string() + " in place (" + ec.message() + ")");
        temps.release(p.temp.string());
        struct timespec times[2];
        times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(p.file->mtime);
        times[0].tv_nsec = times[1].tv_nsec = 0;
        ::utimensat(AT_FDCWD, p.target.c_str(), times, 0);
        ++r.restored;
    };

    // Only a restore to the original places that takes the database replaces the live one; to
    // another folder it is placed as a plain file.
    const bool replaceLive = original && dbPlan && dbPlan->take;
    if (replaceLive) {
        if (progress.progress) progress.progress(90, Database::kFileName);
        // Every table is closed so ExclusiveHold can take them all; Reopen's destructor reopens
        // them on every way out, exceptions included, swallowing its own errors.
        for (Table* t : dm.allTables()) t->close();
        dm.Qsavings.close();
        dm.Birthdays.close();
        struct Reopen {
            TdmPayroll& dm;
            ~Reopen() {
                try {
                    dm.OpenAllTables();
                } catch (...) {
                }
            }
        } reopen{dm};
        {
            ExclusiveHold hold(db);
            // The live database is kept beside the restored one.
            const std::string keep = db.filePath() + kBeforeRestore;
            const std::string keepTmp = keep + tempSuffix("keep");
            temps.add(keepTmp);
            fs::remove(keepTmp, ec);
            try {
                db.snapshotTo(keepTmp);
            } catch (const EngineError& e) {
                throw BackupError(std::string("cannot keep the live database: ") + e.what());
            }
            fs::rename(keepTmp, keep, ec);
            if (ec) throw BackupError("cannot keep the live database as " + keep);
            temps.release(keepTmp);
            // The live key file is copied too; a failed copy does not stop the restore.
            if (fs::is_regular_file(dbFolder / kKeysFile, ec))
                fs::copy_file(dbFolder / kKeysFile, dbFolder / (std::string(kKeysFile) + kBeforeRestore),
                              fs::copy_options::overwrite_existing, ec);
            // One write transaction of the engine: old or new, never a mix.
            try {
                db.replaceFrom(dbPlan->temp.string());
            } catch (const EngineError& e) {
                throw BackupError(e.what());
            }
            r.databaseReplaced = true;
            ++r.restored;
            // The key file carries the same database key, wrapped per user: either one opens either database.
            for (const auto& p : plan)
                if (p.take && p.file->role == "keys") place(p);
        }
    } else if (dbPlan && dbPlan->take) {
        // Not replacing the live file: the checked database is renamed to its target like any
        // other file.
        place(*dbPlan);
    }
    for (const auto& p : plan) {
        // Everything taken but the database, and the key file already placed with the live
        // database.
        if (!p.take || p.file->role == "database" || (replaceLive && p.file->role == "keys")) continue;
        place(p);
    }
    if (progress.progress) progress.progress(100, "");
    return r;
}

}  // namespace zuna

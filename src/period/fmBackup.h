// Backup archives of the payroll database: a ZIP file (extension "bck") whose first entry is a
// manifest, holding a consistent, still-encrypted snapshot of zuna.db, the key file, the
// photographs and whatever files or masks the user added; and the restore that checks such an
// archive completely before it touches anything.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace zuna {

class TdmPayroll;

enum class BackupLevel { Fast, Default, Max, None };
enum class RestoreMode { All, NoOverwrite, Newer, Existing, ExistingNewer };

// A backup or restore that did not happen; what() is the reason, shown beside the failure message.
struct BackupError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// The user aborted the running operation; nothing was written.
struct BackupAborted : BackupError {
    BackupAborted() : BackupError("aborted by the user") {}
};

// What the user sees while an archive is written or read.
struct ArchiveProgress {
    std::function<void(int percent, const std::string& file)> progress;  // percent 0..100
    std::function<bool()> abortRequested;                                 // polled; true stops the work
};

struct ArchiveFile {
    std::string entry;     // name inside the archive: "data/zuna.db", "data/Picts/a.jpg", "files/home/x.txt"
    std::string role;      // "database", "keys", "data" (beside the database), "file" (anywhere else)
    std::string original;  // absolute path it was saved from
    std::int64_t mtime = 0;  // seconds since 1970, UTC
    std::uint64_t size = 0;
    // The name shown in the content list: the path inside the database folder, or the full path.
    std::string displayName() const;
};

struct ArchiveInfo {
    int format = 0;
    std::string title, time, program, company, country, period;
    std::vector<ArchiveFile> files;
    std::uint64_t totalBytes() const;
    bool hasDatabase() const;
};

struct BackupSettings {
    std::string title;
    BackupLevel level = BackupLevel::Fast;
    // Paths of files or folders and masks ("dir/*", "dir/pay*.*"). Whatever touches zuna.db brings
    // the whole database: its snapshot, zuna.keys and Picts/.
    std::vector<std::string> items;
    // Incremental: files other than the database not changed since this time (seconds since
    // 1970) stay out; 0 packs everything.
    std::int64_t changedSince = 0;
    // Largest archive allowed in bytes (a floppy disk); 0: no limit.
    std::uint64_t maxArchiveBytes = 0;
};

// A path on the floppy drive: the drive form "A:" in either case.
bool IsFloppyPath(const std::string& path);
constexpr std::uint64_t kFloppyBytes = 1400000;

struct BackupResult {
    int files = 0;
    std::uint64_t bytes = 0;         // the files' sizes together
    std::uint64_t archiveBytes = 0;  // the archive's size
    int compressionRate = 0;         // percent saved, 0..100
};

struct RestoreSettings {
    RestoreMode mode = RestoreMode::All;
    std::string targetDir;       // empty: the original paths (the database goes back into the live one)
    bool fullPath = false;       // with targetDir: recreate each file's full path below it
};

struct RestoreResult {
    int restored = 0;
    int total = 0;
    bool databaseReplaced = false;
};

constexpr const char* kManifestEntry = "zuna-backup.manifest";
constexpr int kArchiveFormat = 1;

// "January 2009 Payroll Backup" for the current period end date.
std::string DefaultBackupTitle(TdmPayroll& dm);

// The files an archive of these items would hold, in archive order; BackupError for a named path
// that does not exist. Never the write-ahead log, the lock folder, restore leftovers or the archive.
std::vector<ArchiveFile> CollectBackupFiles(TdmPayroll& dm, const std::vector<std::string>& items,
                                            const std::string& archivePath);

// Writes the archive at archivePath (through a temporary name, renamed only when complete).
// BackupError("No files added") when nothing is to be packed; BackupAborted on abort.
BackupResult BackupDatabase(TdmPayroll& dm, const std::string& archivePath, const BackupSettings& settings,
                            const ArchiveProgress& progress = {});

// The manifest of an archive, without reading the files; BackupError when the file is no archive
// of this program.
ArchiveInfo ReadArchiveInfo(const std::string& archivePath);

// Checks the whole archive (manifest, names, every entry's CRC and size, the database against the
// live key, its integrity, tables and company record), then restores. Any failure before the
// database copy leaves every live file as it was.
RestoreResult RestoreArchive(TdmPayroll& dm, const std::string& archivePath, const RestoreSettings& settings,
                             const ArchiveProgress& progress = {});

// Parsing of the command line's and window's words.
BackupLevel ParseBackupLevel(const std::string& word);  // fast|default|max|none; std::invalid_argument
RestoreMode ParseRestoreMode(const std::string& word);  // all|no-overwrite|newer|existing|existing-newer

// Size line of the restore page: "3 files, 120 KB total" (KB = bytes / 1024, half to even).
std::string ArchiveSizeLine(const ArchiveInfo& info);

}  // namespace zuna

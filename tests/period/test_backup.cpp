// Backup archives: what goes in, what a restore refuses before touching anything, the round trip
// across a month close, the restore modes and a database held by someone else.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sqlcipher/sqlite3.h>
#include <zip.h>

#include <algorithm>
#include <functional>
#include <set>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "calc/Zunacalc.h"
#include "engine/Dataset.h"
#include "period/CloseFixture.h"
#include "period/fmBackup.h"
#include "period/fmClose.h"

using namespace zuna;
using namespace zuna::test;
namespace fs = std::filesystem;

namespace {

std::string readFile(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
// Creates any missing parent folders and replaces the whole file, so a case can write a fresh bad
// archive at the same path.
void writeFile(const std::string& p, const std::string& content) {
    fs::create_directories(fs::path(p).parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << content;
}
// Sets both the access time and the modification time to t, for the restore modes that compare
// file ages.
void setMtime(const std::string& p, time_t t) {
    struct timespec ts[2] = {{t, 0}, {t, 0}};
    utimensat(AT_FDCWD, p.c_str(), ts, 0);
}

// Every row of every table, in stored order: equal dumps mean equal data.
std::string dumpAll(Database& db) {
    std::ostringstream o;
    for (const auto& t : db.tableNames()) {
        o << "# " << t << "\n";
        Stmt s = db.prepare("SELECT * FROM " + quoteIdent(t) + " ORDER BY rowid");
        while (s.step()) {
            for (int i = 0; i < s.columnCount(); ++i) {
                Value v = s.column(i);
                // "<null>" keeps a NULL apart from an empty string, so that dumps differing only
                // there still compare unequal.
                o << (v.isNull() ? std::string("<null>") : v.toString()) << "|";
            }
            o << "\n";
        }
    }
    return o.str();
}

// The entries of an archive, by name, in order.
std::vector<std::pair<std::string, std::string>> entriesOf(const std::string& path) {
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, &err);
    // A failed open is recorded but not fatal; the caller then gets an empty list.
    EXPECT_NE(za, nullptr);
    std::vector<std::pair<std::string, std::string>> out;
    if (!za) return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
        std::string data(static_cast<size_t>(st.size), '\0');
        zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        // Each entry is read whole into memory; an empty entry skips the read.
        if (st.size) zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        out.emplace_back(st.name, data);
    }
    // zip_discard closes the read-only archive without writing anything back.
    zip_discard(za);
    return out;
}

// Writes an archive of the given entries as they stand.
void writeArchive(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    fs::remove(path);
    int err = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    for (const auto& [name, data] : entries) {
        zip_source_t* s = zip_source_buffer(za, data.data(), data.size(), 0);
        // ZIP_FL_OVERWRITE lets a later entry of the same name replace an earlier one instead of
        // failing.
        ASSERT_GE(zip_file_add(za, name.c_str(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE), 0);
    }
    ASSERT_EQ(zip_close(za), 0);
}

// The manifest of a good archive with one file line's name and size replaced.
std::string manifestWith(const std::string& manifest, const std::string& entry, const std::string& newEntry,
                         size_t newSize) {
    std::istringstream in(manifest);
    std::string line, out;
    while (std::getline(in, line)) {
        // This selects only the line that starts with "file=" + entry + tab. Its fields are name,
        // two fields, size and the rest.
        if (line.rfind("file=" + entry + "\t", 0) == 0) {
            auto p1 = line.find('\t');
            auto p2 = line.find('\t', p1 + 1);
            auto p3 = line.find('\t', p2 + 1);
            auto p4 = line.find('\t', p3 + 1);
            // The two fields after the name and everything after the size are kept; only the name
            // and the size change. For example, "file=a\tX\tY\t10\tZ" with new name b and size 11
            // becomes "file=b\tX\tY\t11\tZ".
            line = "file=" + newEntry + line.substr(p1, p3 - p1) + "\t" + std::to_string(newSize) + line.substr(p4);
        }
        out += line + "\n";
    }
    return out;
}

class Backup : public ::testing::Test {
protected:
    CloseShop shop{"K", 2009, 1, true};
    TempDir out;
    std::string archive() { return out.sub("payroll.bck"); }
    // A single wildcard over the database folder, used when a backup names no items.
    std::vector<std::string> wholeDatabase() { return {(fs::path(shop.folder) / "*").string()}; }

    // Backs up the whole database folder unless items are given; the title is what ReadArchiveInfo
    // reports later.
    BackupResult backUp(const std::string& path, std::vector<std::string> items = {}) {
        BackupSettings s;
        s.title = "January 2009 Payroll Backup";
        s.level = BackupLevel::Default;
        s.items = items.empty() ? wholeDatabase() : items;
        return BackupDatabase(*shop.dm, path, s);
    }
};

TEST_F(Backup, ArchiveHoldsTheDatabaseSnapshotKeysAndPicturesButNoLogsLocksOrItself) {
    writeFile(shop.folder + "/Picts/E001.jpg", "photo");
    writeFile(shop.folder + "/zuna.keys", "wrapped keys");
    writeFile(shop.folder + "/zuna.db.before-restore", "old");
    // A committed change that may still sit in the write-ahead log.
    shop.db().exec("UPDATE payrf01 SET EMPNAME = 'IN THE LOG' WHERE EMPNO = (SELECT min(EMPNO) FROM payrf01)");
    // The write-ahead log still exists, so the archive must take the committed change from a
    // snapshot, not only from the main file.
    ASSERT_TRUE(fs::exists(shop.folder + "/zuna.db-wal"));
    // The archive written into the database folder itself must not pack itself.
    std::string inside = shop.folder + "/self.bck";
    backUp(inside);

    auto entries = entriesOf(inside);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front().first, kManifestEntry);
    std::set<std::string> names;
    for (auto& e : entries) names.insert(e.first);
    // Locks, logs, the ".before-restore" copy and the archive itself are left out. Only the
    // manifest, the database, its keys and the picture go in.
    EXPECT_EQ(names, (std::set<std::string>{kManifestEntry, "data/zuna.db", "data/zuna.keys", "data/Picts/E001.jpg"}));

    // The packed database is encrypted and holds the committed change.
    std::string dbBytes;
    for (auto& e : entries)
        if (e.first == "data/zuna.db") dbBytes = e.second;
    // A plain SQLite file starts with this header text; the packed copy must not.
    EXPECT_NE(dbBytes.substr(0, 15), "SQLite format 3");
    std::string copy = out.sub("copy.db");
    writeFile(copy, dbBytes);
    auto db = Database::openFile(copy, shop.db().key());
    Stmt s = db->prepare("SELECT count(*) FROM payrf01 WHERE EMPNAME = 'IN THE LOG'");
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.columnInt(0), 1);

    ArchiveInfo info = ReadArchiveInfo(inside);
    EXPECT_EQ(info.title, "January 2009 Payroll Backup");
    EXPECT_EQ(info.company, "Close Test Ltd");
    EXPECT_EQ(info.country, "K");
    EXPECT_EQ(info.period, "2009-01");
    // Three files are listed; the manifest is not counted among them.
    EXPECT_EQ(info.files.size(), 3u);
}

TEST_F(Backup, NothingToPackIsRefusedAndWritesNoArchive) {
    // One pattern matches nothing, and the other names a folder that the backup does not pack.
    // Both must be refused.
    for (const std::vector<std::string>& items : {std::vector<std::string>{out.sub("nothing*.xyz")},
                                                  std::vector<std::string>{shop.folder + "/locks/*"}}) {
        BackupSettings s;
        s.items = items;
        try {
            BackupDatabase(*shop.dm, archive(), s);
            ADD_FAILURE() << "a backup of nothing was accepted";
        } catch (const BackupError& e) {
            EXPECT_STREQ(e.what(), "No files added");
        }
        // A refused backup must not leave an empty or partial archive behind.
        EXPECT_FALSE(fs::exists(archive()));
    }
}

TEST_F(Backup, AddedFilesKeepTheirCaseAndTheSameFileTwiceIsOneEntry) {
    writeFile(out.sub("extra/Report.TXT"), "mixed case");
    // The same path twice plus a wildcard that matches it again must collapse to one entry.
    auto files = CollectBackupFiles(*shop.dm, {out.sub("extra/Report.TXT"), out.sub("extra/Report.TXT"),
                                              out.sub("extra/*.TXT")},
                                    archive());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(fs::path(files[0].original).filename(), "Report.TXT");
}

TEST_F(Backup, AnAbortedBackupLeavesNoArchiveAndNoTemporaryFiles) {
    BackupSettings s;
    s.items = wholeDatabase();
    ArchiveProgress p;
    int polls = 0;
    // The first poll lets the backup start, and every later poll asks it to stop.
    p.abortRequested = [&] { return ++polls > 1; };
    EXPECT_THROW(BackupDatabase(*shop.dm, archive(), s, p), BackupAborted);
    // The output folder held only the target, so an empty folder means neither the archive nor any
    // temporary file survived.
    EXPECT_TRUE(fs::is_empty(out.str()));
}

// Files a killed backup left beside its target go at the next backup to that target, unless their
// process still runs; another target's files are not touched.
TEST_F(Backup, TheNextBackupRemovesWhatAKilledOneLeft) {
    // The child exits at once and is reaped, so its pid names a process that no longer runs,
    // barring reuse.
    const pid_t child = fork();
    if (child == 0) _exit(0);
    ASSERT_GT(child, 0);
    waitpid(child, nullptr, 0);  // a process that no longer runs
    const std::string dead = std::to_string(child), running = std::to_string(getppid());
    const std::vector<std::string> gone = {archive() + ".zuna-partial-" + dead, archive() + ".zuna-snapshot-" + dead};
    // These are left alone: leftovers of a process that still runs, of another target, and a
    // suffix that is not a process number.
    const std::vector<std::string> kept = {archive() + ".zuna-partial-" + running, out.sub("other.bck.zuna-partial-" + dead),
                                           archive() + ".zuna-partial-12ab"};
    for (const auto& f : gone) writeFile(f, "half an archive");
    for (const auto& f : kept) writeFile(f, "not ours to remove");
    backUp(archive());
    EXPECT_TRUE(fs::exists(archive()));
    for (const auto& f : gone) EXPECT_FALSE(fs::exists(f)) << f;
    for (const auto& f : kept) EXPECT_TRUE(fs::exists(f)) << f;
}

// Archives that must be refused with every live file as it was.
TEST_F(Backup, BadArchivesAreRefusedBeforeAnythingIsTouched) {
    writeFile(shop.folder + "/Picts/E001.jpg", "photo");
    std::string good = out.sub("good.bck");
    backUp(good);
    auto entries = entriesOf(good);
    std::string manifest = entries[0].second;
    std::string goodBytes = readFile(good);

    // A plain, unencrypted database with the right tables.
    std::string plainDb;
    {
        TempDir d;
        // The live key must open the live file; the result is not used further.
        auto db = Database::openFile(shop.db().filePath(), shop.db().key());  // just to be sure the key opens
        (void)db;
        // The plain database is written through the raw SQLite API, so it is not encrypted.
        sqlite3* h = nullptr;
        std::string path = d.sub("plain.db");
        sqlite3_open(path.c_str(), &h);
        sqlite3_exec(h, "CREATE TABLE paysys(COMP_NAME TEXT); INSERT INTO paysys VALUES('X');", nullptr, nullptr, nullptr);
        sqlite3_close(h);
        plainDb = readFile(path);
    }
    // The same database under another key.
    std::string otherKeyDb;
    {
        TempDir d;
        auto db = Database::create(d.sub("other"), "ANOTHER KEY");
        db->exec("CREATE TABLE paysys(COMP_NAME TEXT); INSERT INTO paysys VALUES('X')");
        db->snapshotTo(d.sub("snap.db"));
        otherKeyDb = readFile(d.sub("snap.db"));
    }
    // Swaps the database entry's name and bytes and rewrites its manifest line to the new name and
    // size. Each case then differs from a good archive only in the property it tests.
    auto replaced = [&](const std::string& name, const std::string& data) {
        auto e = entries;
        for (auto& [n, d] : e)
            if (n == "data/zuna.db") {
                n = name;
                d = data;
            }
        e[0].second = manifestWith(manifest, "data/zuna.db", name, data.size());
        return e;
    };

    struct Case {
        const char* what;
        std::function<void(const std::string& path)> make;
    };
    const std::vector<Case> cases = {
        {"a text file renamed", [&](const std::string& p) { writeFile(p, "These are not the files you want.\n"); }},
        {"a truncated archive", [&](const std::string& p) { writeFile(p, goodBytes.substr(0, goodBytes.size() / 2)); }},
        {"the last byte cut", [&](const std::string& p) { writeFile(p, goodBytes.substr(0, goodBytes.size() - 1)); }},
        {"one byte flipped in the packed database",
         [&](const std::string& p) {
             std::string b = goodBytes;
             size_t at = goodBytes.size() / 2;  // inside the database's compressed data
             b[at] = static_cast<char>(b[at] ^ 0x10);
             writeFile(p, b);
         }},
        {"one byte flipped in the manifest",
         [&](const std::string& p) {
             std::string b = goodBytes;
             // This flips one bit three bytes into the manifest's marker text, or at offset 60
             // when the text is not found.
             size_t at = b.find("ZUNA BACKUP") == std::string::npos ? 60 : b.find("ZUNA BACKUP") + 3;
             b[at] = static_cast<char>(b[at] ^ 0x01);
             writeFile(p, b);
         }},
        {"a zip from another program",
         [&](const std::string& p) { writeArchive(p, {{"readme.txt", "hello"}, {"data/zuna.db", entries[1].second}}); }},
        {"a plain SQLite database inside", [&](const std::string& p) { writeArchive(p, replaced("data/zuna.db", plainDb)); }},
        {"a database under another table password",
         [&](const std::string& p) { writeArchive(p, replaced("data/zuna.db", otherKeyDb)); }},
        {"an entry ../x", [&](const std::string& p) { writeArchive(p, replaced("data/../x", entries[1].second)); }},
        {"an absolute entry", [&](const std::string& p) { writeArchive(p, replaced("/tmp/x", entries[1].second)); }},
        {"an entry the manifest does not list",
         [&](const std::string& p) {
             auto e = entries;
             e.emplace_back("data/stowaway", "x");
             writeArchive(p, e);
         }},
        {"a file the manifest lists but the archive lacks",
         [&](const std::string& p) {
             auto e = entries;
             e.erase(std::remove_if(e.begin(), e.end(), [](auto& x) { return x.first == "data/Picts/E001.jpg"; }), e.end());
             writeArchive(p, e);
         }},
        {"a database of the wrong size",
         [&](const std::string& p) {
             auto e = entries;
             // The manifest claims one byte more than the packed database holds.
             e[0].second = manifestWith(manifest, "data/zuna.db", "data/zuna.db", entries[1].second.size() + 1);
             writeArchive(p, e);
         }},
    };

    const std::string before = dumpAll(shop.db());
    const std::string dbFile = readFile(shop.db().filePath());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bad = out.sub("bad.bck");
        fs::remove(bad);
        c.make(bad);
        RestoreSettings s;
        // Every case must throw, and must leave the live rows, the picture, the temporary files
        // and the open tables as they were.
        EXPECT_THROW(RestoreArchive(*shop.dm, bad, s), BackupError);
        EXPECT_EQ(dumpAll(shop.db()), before);
        EXPECT_EQ(readFile(shop.folder + "/Picts/E001.jpg"), "photo");
        EXPECT_FALSE(fs::exists(shop.db().filePath() + ".before-restore"));
        for (const auto& e : fs::recursive_directory_iterator(shop.folder))
            EXPECT_EQ(e.path().filename().string().find(".zuna-"), std::string::npos) << e.path();
        // A refusal must not have closed the tables the application is using.
        EXPECT_TRUE(shop.dm->payroll.active());
    }
}

TEST_F(Backup, RoundTripAcrossAMonthCloseGivesBackEveryTable) {
    writeFile(shop.folder + "/Picts/E001.jpg", "photo before");
    // Processing pay first gives the backup a month with computed results to bring back.
    Zunacalc(*shop.dm).Processpay();
    const std::string before = dumpAll(shop.db());
    backUp(archive());

    TfmCloseLogic(*shop.dm).Closemonth();
    writeFile(shop.folder + "/Picts/E001.jpg", "photo after");
    ASSERT_NE(dumpAll(shop.db()), before);

    RestoreResult r = RestoreArchive(*shop.dm, archive(), RestoreSettings{});
    EXPECT_TRUE(r.databaseReplaced);
    // Every archived file was restored.
    EXPECT_EQ(r.restored, r.total);
    EXPECT_EQ(dumpAll(shop.db()), before);
    EXPECT_EQ(readFile(shop.folder + "/Picts/E001.jpg"), "photo before");
    // The tables are open again and read the restored month.
    ASSERT_TRUE(shop.dm->paysys.active());
    shop.dm->paysys.first();
    // The month close moved the period on; after the restore it reads 1 again.
    EXPECT_EQ(shop.dm->paysys.asInteger("PERIOD"), 1);
    // The live database before the restore was kept, and it opens.
    auto kept = Database::openFile(shop.db().filePath() + ".before-restore", shop.db().key());
    EXPECT_TRUE(kept->integrityProblem().empty());
    // A fresh connection sees the restored data too.
    const std::string key = shop.db().key();
    // Closing the fixture's connection and opening a new one proves that the restored data sits in
    // the file, not only in the old connection.
    shop.shut();
    auto again = Database::open(shop.folder, key);
    EXPECT_EQ(dumpAll(*again), before);
}

TEST_F(Backup, RestoreWhileAnotherUserHoldsATableChangesNothing) {
    backUp(archive());
    shop.db().exec("UPDATE paysys SET COMP_NAME = 'CHANGED SINCE'");
    const std::string before = dumpAll(shop.db());
    auto other = Database::open(shop.folder, shop.db().key());
    // A second connection keeps a table open, which must make the restore refuse.
    Table held(*other, "payrf04");
    held.open();
    try {
        RestoreArchive(*shop.dm, archive(), RestoreSettings{});
        ADD_FAILURE() << "restore went ahead while a table was held";
    } catch (const BackupError& e) {
        EXPECT_NE(std::string(e.what()).find("in use"), std::string::npos) << e.what();
    }
    EXPECT_EQ(dumpAll(shop.db()), before);
    EXPECT_TRUE(shop.dm->payroll.active());
    held.close();
    RestoreArchive(*shop.dm, archive(), RestoreSettings{});
    // With the table released, the restore goes ahead and undoes the COMP_NAME change.
    EXPECT_NE(dumpAll(shop.db()), before);
}

TEST_F(Backup, RestoreModesToAnotherPath) {
    // Three files in the archive, saved at time 2000000000.
    for (const char* n : {"a.txt", "b.txt", "c.txt"}) {
        writeFile(out.sub(std::string("src/") + n), std::string("archived ") + n);
        setMtime(out.sub(std::string("src/") + n), 2000000000);
    }
    backUp(archive(), {out.sub("src/*.txt")});

    struct Case {
        RestoreMode mode;
        const char* expected;  // which of a, b, c come from the archive
    };
    // At the target: a is older than the archived copy, b newer, c missing.
    const std::vector<Case> cases = {
        {RestoreMode::All, "abc"},      {RestoreMode::NoOverwrite, "c"},      {RestoreMode::Newer, "ac"},
        {RestoreMode::Existing, "ab"},  {RestoreMode::ExistingNewer, "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        TempDir target;
        writeFile(target.sub("a.txt"), "old a");
        setMtime(target.sub("a.txt"), 1000000000);
        writeFile(target.sub("b.txt"), "new b");
        setMtime(target.sub("b.txt"), 2100000000);
        RestoreSettings s;
        s.mode = c.mode;
        s.targetDir = target.str();
        RestoreResult r = RestoreArchive(*shop.dm, archive(), s);
        // The archive always holds the three files, whatever the mode takes.
        EXPECT_EQ(r.total, 3);
        std::string got;
        for (const char* n : {"a", "b", "c"})
            if (readFile(target.sub(std::string(n) + ".txt")) == std::string("archived ") + n + ".txt") got += n;
        EXPECT_EQ(got, c.expected);
        // The restored count must equal the files actually taken from the archive.
        EXPECT_EQ(r.restored, static_cast<int>(got.size()));
        for (const auto& e : fs::directory_iterator(target.str()))
            EXPECT_EQ(e.path().filename().string().find(".zuna-"), std::string::npos);
    }
}

TEST_F(Backup, RestoreWithFullPathRecreatesTheSavedPathsBelowTheTarget) {
    writeFile(out.sub("src/sub/a.txt"), "archived a");
    writeFile(shop.folder + "/Picts/E001.jpg", "photo");
    backUp(archive(), {out.sub("src/sub/a.txt"), shop.folder + "/zuna.db"});
    TempDir target;
    RestoreSettings s;
    s.targetDir = target.str();
    s.fullPath = true;
    // With fullPath, each file lands at its saved absolute path, with the root stripped, below the
    // target.
    RestoreResult r = RestoreArchive(*shop.dm, archive(), s);
    EXPECT_EQ(r.restored, 4);  // the file, the database, its key file and the photograph
    fs::path t = target.str();
    EXPECT_EQ(readFile((t / fs::path(out.sub("src/sub/a.txt")).relative_path()).string()), "archived a");
    EXPECT_EQ(readFile((t / fs::path(shop.folder).relative_path() / "Picts/E001.jpg").string()), "photo");
    auto copy = Database::openFile((t / fs::path(shop.folder).relative_path() / "zuna.db").string(), shop.db().key());
    EXPECT_TRUE(copy->integrityProblem().empty());
    // Restoring to another folder must not touch the live database.
    EXPECT_FALSE(fs::exists(shop.db().filePath() + ".before-restore"));  // the live database was left alone
}

TEST(BackupTexts, SizeLineRoundsKilobytesHalfToEven) {
    struct Case {
        std::vector<std::uint64_t> sizes;
        const char* line;
    };
    // The sizes divide by 1024 and round half to even: 512 is 0.5, giving 0; 1536 is 1.5, giving
    // 2; 2560 is 2.5, giving 2; 1000000 is about 976.56, giving 977.
    const std::vector<Case> cases = {
        {{512}, "1 files, 0 KB total"},           // 0.5 rounds to the even 0
        {{1024, 512}, "2 files, 2 KB total"},     // 1.5 rounds to 2
        {{2048, 512}, "2 files, 2 KB total"},     // 2.5 rounds to 2
        {{1000000}, "1 files, 977 KB total"},
    };
    for (const auto& c : cases) {
        ArchiveInfo i;
        for (auto s : c.sizes) {
            ArchiveFile f;
            f.size = s;
            i.files.push_back(f);
        }
        EXPECT_EQ(ArchiveSizeLine(i), c.line);
    }
}

}  // namespace

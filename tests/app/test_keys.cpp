// The database key: every database has its own, kept only wrapped once per user in zuna.keys; a
// copied database is useless without a user's password, and the slots follow the users table.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/Session.h"
#include "app/fmVarGlobal.h"
#include "data/Prepare.h"
#include "data/UserKeys.h"
#include "data/ZunaData.h"
#include "engine/KeyStore.h"
#include "support/TableDump.h"
#include "support/TempDir.h"

using namespace zuna;
namespace fs = std::filesystem;

namespace {

struct Company {
    explicit Company(const std::string& password = "pw") {
        o.folder = dir.sub("db");
        o.company = "Keyed Traders Ltd";
        o.password = password;
        o.managerPassword = "boss";
        o.demo = true;
        PrepareDatabase(o);
        fmVarGlobal() = VarGlobal{};
    }
    // The login as the program makes it; null when refused.
    std::unique_ptr<TdmPayroll> login(const std::string& user, const std::string& password) {
        return OpenAndLogin(o.folder, user, password);
    }
    bool opensAs(const std::string& user, const std::string& password) { return login(user, password) != nullptr; }
    test::TempDir dir;
    PrepareOptions o;
};

void addUser(TdmPayroll& dm, const std::string& name, const std::string& password) {
    Table& u = dm.PayUsers;
    u.append();
    u.setString("USER", name);
    u.setString("TPASSWORD", password);
    u.setString("CATEGORY", "B");
    u.setInteger("LEVEL", 5);
    u.setString("JOBGROUP", "000");
    u.post();
}

bool locateUser(TdmPayroll& dm, const std::string& name) { return dm.PayUsers.locate("USER", Value(name)); }

// Whether the database opens with a key given straight to the cipher, as the stock shell would.
bool opensWithKey(const std::string& folder, const std::string& key) {
    try {
        auto db = Database::open(folder, key);
        Stmt s = db->prepare("SELECT count(*) FROM payrf01");
        return s.step();
    } catch (const EngineError&) {
        return false;
    }
}

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

TEST(DatabaseKey, ACopiedDatabaseOpensOnlyThroughAUsersSlot) {
    Company a, b;
    // Neither the old program-wide key nor a password used as the key opens it.
    for (const char* k : {Database::kLegacyKey, "PW", "pw", "BOSS", ""}) {
        SCOPED_TRACE(k);
        EXPECT_FALSE(opensWithKey(a.o.folder, k));
    }
    // The stock cipher shell with the old key reads nothing either.
    const std::string shell = "printf \"PRAGMA key='Q47KD';\\nSELECT count(*) FROM payrf01;\\n\" | sqlcipher " +
                              a.o.folder + "/zuna.db 2>&1";
    if (FILE* p = popen(shell.c_str(), "r")) {
        char buf[512] = {};
        std::string out;
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        pclose(p);
        EXPECT_EQ(out.find("30"), std::string::npos) << out;
    }
    // Two databases made alike have keys of their own.
    auto da = Database::openAs(a.o.folder, "ADMIN", "PW");
    auto dbb = Database::openAs(b.o.folder, "ADMIN", "PW");
    EXPECT_EQ(da->key().size(), 32u);
    EXPECT_NE(da->key(), dbb->key());
    EXPECT_FALSE(opensWithKey(b.o.folder, da->key()));
    EXPECT_TRUE(opensWithKey(a.o.folder, da->key()));
    // The key file is the owner's alone and holds no key in the clear.
    struct stat st {};
    ASSERT_EQ(stat(KeyStore::pathIn(a.o.folder).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ifstream in(KeyStore::pathIn(a.o.folder));
    std::string text((std::istreambuf_iterator<char>(in)), {});
    static const char* d = "0123456789abcdef";
    std::string hexKey;
    for (unsigned char c : da->key()) hexKey += d[c >> 4], hexKey += d[c & 15];
    EXPECT_EQ(text.find(hexKey), std::string::npos);
    EXPECT_NE(text.find("value country K"), std::string::npos);
}

TEST(DatabaseKey, LoginNeedsTheRightUserAndPassword) {
    Company c;
    struct Case {
        const char* user;
        const char* password;
        bool accepted;
    };
    const Case cases[] = {
        {"ADMIN", "PW", true}, {"ADMIN", "pw", false},  // the slot holds the password as stored: capitals
        {"ADMIN", "PX", false}, {"NOBODY", "PW", false}, {"admin", "PW", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.user) + "/" + k.password);
        auto dm = c.login(k.user, k.password);
        EXPECT_EQ(dm != nullptr, k.accepted);
        EXPECT_EQ(fmVarGlobal().LoginAccepted, k.accepted);
    }
    // The login dialog's plain values: the proposed name follows the last login.
    EXPECT_EQ(ProposedLoginName(c.o.folder), "ADMIN");
    EXPECT_EQ(KeyFileCountry(c.o.folder), "K");
}

TEST(DatabaseKey, SlotsFollowTheUsersTable) {
    Company c;
    auto dm = c.login("ADMIN", "PW");
    ASSERT_TRUE(dm);
    // Added: the new user opens the database.
    addUser(*dm, "CLERK", "PW1");
    EXPECT_TRUE(c.opensAs("CLERK", "PW1"));
    // A new password: the old one no longer opens it.
    ASSERT_TRUE(locateUser(*dm, "CLERK"));
    dm->PayUsers.edit();
    dm->PayUsers.setString("TPASSWORD", "PW2");
    dm->PayUsers.post();
    EXPECT_FALSE(c.opensAs("CLERK", "PW1"));
    EXPECT_TRUE(c.opensAs("CLERK", "PW2"));
    // Renamed: the slot moves with the name.
    ASSERT_TRUE(locateUser(*dm, "CLERK"));
    dm->PayUsers.edit();
    dm->PayUsers.setString("USER", "TYPIST");
    dm->PayUsers.post();
    EXPECT_FALSE(c.opensAs("CLERK", "PW2"));
    EXPECT_TRUE(c.opensAs("TYPIST", "PW2"));
    // Deleted: gone.
    ASSERT_TRUE(locateUser(*dm, "TYPIST"));
    dm->PayUsers.remove();
    EXPECT_FALSE(c.opensAs("TYPIST", "PW2"));
    // A user added inside work that is rolled back gets no slot.
    {
        Transaction t(dm->db());
        addUser(*dm, "GHOST", "PW3");
        t.rollback();
    }
    EXPECT_FALSE(KeyStore::read(c.o.folder).hasSlot("GHOST"));
    EXPECT_FALSE(c.opensAs("GHOST", "PW3"));
    // A user written past the program's user functions gets a slot at the next login.
    dm->db().exec("INSERT INTO payusrs (USER, TPASSWORD, CATEGORY, LEVEL, JOBGROUP) VALUES ('LATE', 'PW4', 'B', 1, '000')");
    EXPECT_FALSE(c.opensAs("LATE", "PW4"));
    EXPECT_TRUE(c.opensAs("ADMIN", "PW"));
    EXPECT_TRUE(c.opensAs("LATE", "PW4"));
    // The last slot is never removed: the database would be lost for good.
    KeyStore::update(c.o.folder, [](KeyStore& ks) {
        for (const auto& u : ks.users())
            if (u != "ADMIN") ks.removeSlot(u);
    });
    ASSERT_TRUE(locateUser(*dm, "ADMIN"));
    dm->PayUsers.remove();
    EXPECT_TRUE(KeyStore::read(c.o.folder).hasSlot("ADMIN"));
}

TEST(DatabaseKey, AnOldProgramWideKeyIsReplacedAtTheFirstLogin) {
    Company c;
    {
        auto dm = c.login("ADMIN", "PW");
        addUser(*dm, "CLERK", "PW1");
    }
    // The database as the program left it before keys of its own: under the old key, no key file.
    {
        auto db = Database::openAs(c.o.folder, "ADMIN", "PW");
        db->rekey(Database::kLegacyKey);
    }
    fs::remove(KeyStore::pathIn(c.o.folder));
    std::map<std::string, std::string> before;
    {
        auto db = Database::open(c.o.folder, Database::kLegacyKey);
        before = test::DumpTables(*db);
    }
    EXPECT_FALSE(c.opensAs("ADMIN", "WRONG"));  // refused by the users table; nothing re-keyed
    EXPECT_FALSE(KeyStore::existsIn(c.o.folder));
    ASSERT_TRUE(c.opensAs("ADMIN", "PW"));
    EXPECT_FALSE(opensWithKey(c.o.folder, Database::kLegacyKey));
    EXPECT_TRUE(c.opensAs("CLERK", "PW1"));  // every user got a slot
    auto db = Database::openAs(c.o.folder, "ADMIN", "PW");
    auto after = test::DumpTables(*db);
    // Every row is still there; the logins added their audit rows.
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [table, rows] : before) {
        SCOPED_TRACE(table);
        if (table == "paylog")
            EXPECT_EQ(after[table].compare(0, rows.size(), rows), 0);
        else
            EXPECT_EQ(after[table], rows);
    }
}

TEST(DatabaseKey, AReKeyCutShortIsFinishedAtTheNextOpening) {
    // The slots were written to zuna.keys.new; the program ended before (or after) the database
    // itself was re-keyed, and before the key file was put in place.
    for (bool databaseReKeyed : {false, true}) {
        SCOPED_TRACE(databaseReKeyed);
        Company c;
        const std::string keys = KeyStore::pathIn(c.o.folder);
        {
            auto db = Database::openAs(c.o.folder, "ADMIN", "PW");
            if (!databaseReKeyed) db->rekey(Database::kLegacyKey);
        }
        fs::rename(keys, keys + ".new");
        auto db = Database::openAs(c.o.folder, "ADMIN", "PW");
        EXPECT_EQ(db->key().size(), 32u);
        EXPECT_TRUE(fs::exists(keys));
        EXPECT_FALSE(fs::exists(keys + ".new"));
        db.reset();
        EXPECT_FALSE(opensWithKey(c.o.folder, Database::kLegacyKey));
        EXPECT_TRUE(c.opensAs("ADMIN", "PW"));
    }
}

TEST(DatabaseKey, ASlotCostsAtLeastATenthOfASecondToTry) {
    KeyStore::setIterationsForTests(0);  // the program's own cost
    test::TempDir dir;
    KeyStore ks(dir.str());
    const std::string key = NewDatabaseKey();
    ks.setSlot("ADMIN", "PW", key);
    const double t0 = cpuSeconds();
    auto k = ks.unwrap("ADMIN", "PW");
    const double spent = cpuSeconds() - t0;
    const int iterations = KeyStore::standardIterations();
    KeyStore::setIterationsForTests(1000);
    ASSERT_TRUE(k);
    EXPECT_EQ(*k, key);
    EXPECT_GE(spent, 0.1);
    EXPECT_GE(iterations, KeyStore::kMinIterations);
    // A fresh salt per slot: the same password wraps the key differently each time.
    ks.write();
    KeyStore again(dir.str());
    again.setSlot("ADMIN", "PW", key);
    again.writeTo(dir.sub("other.keys"));
    std::ifstream a(KeyStore::pathIn(dir.str())), b(dir.sub("other.keys"));
    std::string ta((std::istreambuf_iterator<char>(a)), {}), tb((std::istreambuf_iterator<char>(b)), {});
    EXPECT_NE(ta, tb);
}

TEST(DatabaseKey, ADamagedKeyFileIsAnErrorNotALogin) {
    Company c;
    const std::string keys = KeyStore::pathIn(c.o.folder);
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"foreign header", "some other file\n"},
        {"short wrapped key", "zuna-keys 1\nslot 1000 00112233 aabb ADMIN\n"},
        {"not hex", "zuna-keys 1\nslot 1000 zz112233445566778899aabbccddeeff " + std::string(80, 'a') + " ADMIN\n"},
        {"unknown line", "zuna-keys 1\nkey 0011\n"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::ofstream(keys, std::ios::trunc) << k.text;
        EXPECT_THROW(Database::openAs(c.o.folder, "ADMIN", "PW"), EngineError);
    }
    // A slot whose wrapped key was altered does not open with the right password.
    std::ofstream(keys, std::ios::trunc) << "zuna-keys 1\nslot 1000 00112233445566778899aabbccddeeff "
                                         << std::string(80, 'a') << " ADMIN\n";
    EXPECT_THROW(Database::openAs(c.o.folder, "ADMIN", "PW"), KeyRefused);
}

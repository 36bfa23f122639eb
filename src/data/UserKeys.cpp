/*
 * Keeps the KeyStore slots in line with payusrs. For an edit, beforePost takes a snapshot of the
 * stored user and password. afterPost then compares that snapshot with the new values and defers
 * the slot change to db.onCommit. The delete pair records the name and defers removing its slot in
 * the same way. SyncKeySlots reconciles the whole table at login. A database under the legacy key
 * is sent to RekeyLegacyDatabase, which writes the new key file beside the final one before
 * re-keying.
 */
#include "data/UserKeys.h"

#include <filesystem>
#include <map>
#include <memory>

#include "engine/Dataset.h"
#include "engine/KeyStore.h"

namespace zuna {

namespace {

struct UserRow {
    std::string user, password;
};

// Every user with its password, as stored.
std::map<std::string, std::string> storedUsers(Database& db) {
    // Pending payusrs changes are flushed so the SELECT sees them; rows with an empty name are
    // dropped, and a repeated name keeps the password of the last row read.
    db.flushPending(db.tableState("payusrs"));
    std::map<std::string, std::string> r;
    Stmt s = db.prepare("SELECT \"USER\", TPASSWORD FROM payusrs");
    while (s.step()) {
        std::string u = s.column(0).toString(), p = s.column(1).toString();
        if (!u.empty()) r[u] = p;
    }
    return r;
}

void setPlainValues(KeyStore& ks, const std::string& loginName, const std::string& country) {
    if (!loginName.empty()) ks.setValue(KeyStore::kLoginName, loginName);
    if (!country.empty()) ks.setValue(KeyStore::kCountry, country);
}

}  // namespace

void AttachKeySlotRules(Table& users) {
    auto before = std::make_shared<UserRow>();
    auto known = std::make_shared<bool>(false);
    // The flag is cleared on every post, so an insert, or an edit whose row is not found, never
    // reuses the previous post's snapshot.
    users.beforePost = [before, known](Dataset& d) {
        *known = false;
        if (d.state() != DatasetState::Edit) return;
        Database& db = d.database();
        db.flushPending(db.tableState("payusrs"));
        Stmt s = db.prepare("SELECT \"USER\", TPASSWORD FROM payusrs WHERE rowid = :id");
        s.bind("id", Value(static_cast<long long>(static_cast<Table&>(d).rowid())));
        if (s.step()) {
            before->user = s.column(0).toString();
            before->password = s.column(1).toString();
            *known = true;
        }
    };
    users.afterPost = [before, known](Dataset& d) {
        Database& db = d.database();
        if (db.legacyKeyed()) return;  // the first login re-keys it and makes every slot
        const std::string user = d.value("USER").toString(), password = d.value("TPASSWORD").toString();
        // Without a snapshot the old row counts as empty: no slot is removed, and a slot is set
        // whenever the new password is non-empty.
        const UserRow old = *known ? *before : UserRow{};
        const std::string folder = db.folder(), key = db.key();
        // Folder and key are captured now; the KeyStore is touched only once the outermost commit
        // succeeds.
        db.onCommit([folder, key, user, password, old] {
            KeyStore::update(folder, [&](KeyStore& ks) {
                // A rename drops the slot of the old name, unless that slot is the only one left.
                if (!old.user.empty() && old.user != user && ks.users().size() > 1) ks.removeSlot(old.user);
                if (user.empty() || password.empty()) return;  // no slot opens with an empty password
                if (!ks.hasSlot(user) || old.user != user || old.password != password) ks.setSlot(user, password, key);
            });
        });
    };
    auto deleted = std::make_shared<std::string>();
    users.beforeDelete = [deleted](Dataset& d) { *deleted = d.value("USER").toString(); };
    users.afterDelete = [deleted](Dataset& d) {
        Database& db = d.database();
        if (db.legacyKeyed() || deleted->empty()) return;
        const std::string folder = db.folder(), user = *deleted;
        db.onCommit([folder, user] {
            KeyStore::update(folder, [&](KeyStore& ks) {
                // The last slot stays: without it nobody could ever open the database again.
                if (ks.users().size() > 1) ks.removeSlot(user);
            });
        });
    };
}

void SyncKeySlots(Database& db, const std::string& loginName, const std::string& country) {
    if (db.legacyKeyed()) {
        RekeyLegacyDatabase(db, loginName, country);
        return;
    }
    const auto users = storedUsers(db);
    const std::string key = db.key();
    KeyStore::update(db.folder(), [&](KeyStore& ks) {
        setPlainValues(ks, loginName, country);
        // The size check inside the loop keeps at least one slot, even when no stored user
        // matches.
        for (const std::string& u : ks.users())
            if (!users.count(u) && ks.users().size() > 1) ks.removeSlot(u);
        for (const auto& [u, p] : users)
            if (!p.empty() && !ks.hasSlot(u)) ks.setSlot(u, p, key);
    });
}

void RekeyLegacyDatabase(Database& db, const std::string& loginName, const std::string& country) {
    namespace fs = std::filesystem;
    const auto users = storedUsers(db);
    const std::string key = NewDatabaseKey();
    KeyStore ks(db.folder());
    setPlainValues(ks, loginName, country);
    for (const auto& [u, p] : users)
        if (!p.empty()) ks.setSlot(u, p, key);
    // If no user has a password there is no slot, so the database stays under its legacy key and
    // nothing is written.
    if (ks.empty()) return;  // nobody could open it afterwards
    const std::string final = KeyStore::pathIn(db.folder()), waiting = final + ".new";
    // The slots go to the .new file first; if rekey throws, that file is removed and the error is
    // passed on, so the existing key file still matches the database.
    ks.writeTo(waiting);
    try {
        db.rekey(key);
    } catch (...) {
        std::error_code ec;
        fs::remove(waiting, ec);
        throw;
    }
    std::error_code ec;
    // A rename that fails after a successful rekey is reported as an EngineError naming the final
    // path.
    fs::rename(waiting, final, ec);
    if (ec) throw EngineError("The key file " + final + " cannot be put in place: " + ec.message());
}

}  // namespace zuna

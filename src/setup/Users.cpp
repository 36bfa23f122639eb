/*
 * Keeps every change to the payusrs table behind one set of checks. Each call opens its own
 * UsersTable, so the shared PayUsers row does not move. Add and change normalise the record and
 * run checkRecord, then locate rows. Every refusal is thrown as SetupRefused before the
 * Transaction opens, so a refused call writes nothing. The full-rights count is always read from
 * the stored table.
 */
#include "setup/Users.h"

#include <algorithm>
#include <cctype>

#include "app/fmVarGlobal.h"

namespace zuna {

namespace {

std::string menuField(int n) { return "MENU" + std::to_string(n); }

std::string upperTrim(const std::string& s) { return toUpper(Trim(s)); }

// The users table on a dataset of its own: the shared PayUsers row stays on the logged-in user.
struct UsersTable {
    explicit UsersTable(TdmPayroll& dm) : t(dm.db(), "payusrs") {
        t.setName("PayUsers");
        dm.AttachRecordRules(t);  // a user's key slot follows the user
        t.open();
    }
    bool find(const std::string& user) {
        // Names are located in the trimmed, upper-case form that normalised() stores.
        return t.locate("USER", Value(upperTrim(user)), LocateOptions{true, false});
    }
    Table t;
};

long long fullRightsUsers(Database& db) {
    // Counts stored rows with category A and level 9. The condition has no :v, so the empty Value
    // is never bound.
    return CountRows(db, "payusrs", "UPPER(TRIM(CATEGORY)) = 'A' AND LEVEL = 9", Value());
}

void checkRecord(TdmPayroll& dm, const UserRecord& u) {
    if (u.user.empty()) throw SetupRefused("A user needs a User ID");
    if (cutToChars(u.user, 10) != u.user) throw SetupRefused("The User ID " + u.user + " is longer than 10 characters");
    if (u.password.empty()) throw SetupRefused("The user " + u.user + " needs a password");
    if (cutToChars(u.password, 20) != u.password) throw SetupRefused("The password is longer than 20 characters");
    if (u.level < 0 || u.level > 9) throw SetupRefused("The user level must be 0 to 9, not " + std::to_string(u.level));
    // This runs after normalised(), so the category is already trimmed and in capitals. The
    // unsigned char cast keeps isalpha defined for bytes above 127.
    if (u.category.size() != 1 || !std::isalpha(static_cast<unsigned char>(u.category[0])))
        throw SetupRefused("The category must be one letter, not '" + u.category + "'");
    // "000" stands for every job group and is not looked up; any other code must match a trimmed
    // CODE in payjobt.
    if (u.jobGroup != "000" && CountRows(dm.db(), "payjobt", "TRIM(CODE) = :v", Value(u.jobGroup)) == 0)
        throw SetupRefused("The job group " + u.jobGroup + " is not in the list of job groups");
}

UserRecord normalised(const UserRecord& in) {
    UserRecord u = in;
    u.user = upperTrim(in.user);
    u.password = toUpper(in.password);  // stored in capitals: the login box capitalises what is typed
    u.category = upperTrim(in.category);
    // A blank job group becomes "000".
    u.jobGroup = Trim(in.jobGroup).empty() ? "000" : Trim(in.jobGroup);
    return u;
}

void writeRecord(Table& t, const UserRecord& u) {
    t.setString("USER", u.user);
    t.setString("TPASSWORD", u.password);
    t.setString("NAME", u.name);
    t.setInteger("LEVEL", u.level);
    t.setString("CATEGORY", u.category);
    t.setString("JOBGROUP", u.jobGroup);
    // Flags 1 to 100 map to MENU1..MENU100; menu[0] is never written.
    for (int n = 1; n <= 100; ++n) t.setBoolean(menuField(n), u.menu[static_cast<size_t>(n)]);
}

}  // namespace

UserRecord ReadUserRecord(Dataset& d) {
    UserRecord u;
    u.user = Trim(d.asString("USER"));
    u.password = d.asString("TPASSWORD");
    u.name = d.asString("NAME");
    u.level = static_cast<int>(d.asInteger("LEVEL"));
    u.category = Trim(d.asString("CATEGORY"));
    u.jobGroup = Trim(d.asString("JOBGROUP"));
    for (int n = 1; n <= 100; ++n) u.menu[static_cast<size_t>(n)] = d.asBoolean(menuField(n));
    return u;
}

std::vector<UserRecord> ListUsers(TdmPayroll& dm) {
    UsersTable u(dm);
    std::vector<UserRecord> out;
    for (u.t.first(); !u.t.eof(); u.t.next()) out.push_back(ReadUserRecord(u.t));
    // Sorted by login name in plain byte order, whatever the table's order.
    std::sort(out.begin(), out.end(), [](const UserRecord& a, const UserRecord& b) { return a.user < b.user; });
    return out;
}

bool UserExists(TdmPayroll& dm, const std::string& user) {
    UsersTable u(dm);
    return u.find(user);
}

UserRecord FindUser(TdmPayroll& dm, const std::string& user) {
    UsersTable u(dm);
    if (!u.find(user)) throw SetupRefused("There is no user " + upperTrim(user));
    return ReadUserRecord(u.t);
}

void addUser(TdmPayroll& dm, const UserRecord& in) {
    UserRecord u = normalised(in);
    checkRecord(dm, u);
    UsersTable users(dm);
    if (users.find(u.user)) throw SetupRefused("The user " + u.user + " already exists");
    Transaction tr(dm.db());
    users.t.append();
    writeRecord(users.t, u);
    users.t.post();
    tr.commit();
}

void setUser(TdmPayroll& dm, const std::string& oldName, const UserRecord& in) {
    UserRecord u = normalised(in);
    checkRecord(dm, u);
    UsersTable users(dm);
    const std::string old = upperTrim(oldName);
    // The new name is looked up before the old one, so the table is left standing on the old
    // user's row, which edit() below rewrites. The reverse order would leave it on the wrong row.
    if (old != u.user && users.find(u.user)) throw SetupRefused("The user " + u.user + " already exists");
    if (!users.find(old)) throw SetupRefused("There is no user " + old);
    UserRecord before = ReadUserRecord(users.t);
    if (old != u.user && iequals(old, Trim(fmVarGlobal().CurrentUser)))
        throw SetupRefused("You cannot rename the user you are logged in as");
    // Only a change that takes full rights away is checked. A count of 1 means the user being
    // changed is the only full-rights user.
    if (before.fullRights() && !u.fullRights() && fullRightsUsers(dm.db()) <= 1) throw SetupRefused(kLastFullRightsUser);
    Transaction tr(dm.db());
    users.t.edit();
    writeRecord(users.t, u);
    users.t.post();
    tr.commit();
}

void deleteUser(TdmPayroll& dm, const std::string& name) {
    UsersTable users(dm);
    const std::string user = upperTrim(name);
    if (!users.find(user)) throw SetupRefused("There is no user " + user);
    if (iequals(user, Trim(fmVarGlobal().CurrentUser))) throw SetupRefused(kDeleteLoggedInUser);
    UserRecord u = ReadUserRecord(users.t);
    if (u.fullRights() && fullRightsUsers(dm.db()) <= 1) throw SetupRefused(kLastFullRightsUser);
    Transaction tr(dm.db());
    users.t.remove();
    tr.commit();
}

int ParseMenuFlag(const std::string& text) {
    std::string s = toUpper(Trim(text));
    // The MENU prefix is optional in any case: "menu12" and " 12 " both give 12.
    if (s.rfind("MENU", 0) == 0) s = s.substr(4);
    // At most three digits keeps stoi in range: "1000" and "MENU" give 0, "100" gives 100, and "0"
    // fails the range check below.
    if (s.empty() || s.size() > 3 || !std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); }))
        return 0;
    int n = std::stoi(s);
    return n >= 1 && n <= 100 ? n : 0;
}

}  // namespace zuna

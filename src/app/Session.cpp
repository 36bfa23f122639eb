/*
 * Logs a user into a payroll folder and prepares the data module for the main window, keeping the
 * results in the shared fmVarGlobal state. OpenAndLogin opens the database under the user's key
 * and sets the country filter through LoginActivate. It then checks the name and password against
 * the users table in LoginUser, which loads the user's rights and settings and writes an audit
 * row, and finally brings the key file in line. ActivateMain later derives the period and the
 * month message from paysys and applies the user's filters. The password gates and the proposed
 * login names read the same tables or the key file.
 */
#include "app/Session.h"

#include <chrono>
#include <ctime>

#include "app/fmVarGlobal.h"
#include "data/UserKeys.h"
#include "engine/KeyStore.h"

namespace zuna {

// Keeps only the payMain rows of the first letter of paysys COUNTRY, e.g. "R" gives Country = 'R';
// an empty country filters on ''.
void LoginActivate(TdmPayroll& dm) {
    auto& g = fmVarGlobal();
    dm.paysys.first();
    std::string c = dm.paysys.asString("COUNTRY");
    g.CountryCode = c.empty() ? std::string() : c.substr(0, 1);
    dm.payMain.setFilter("Country = '" + g.CountryCode + "'");
    dm.payMain.setFiltered(true);
}

std::string ProposedLoginName(TdmPayroll& dm) {
    // Leaves PayLog open or closed as it found it; the last log row's user, trimmed, is proposed,
    // else ADMIN.
    bool wasOpen = dm.PayLog.active();
    if (!wasOpen) dm.PayLog.open();
    dm.PayLog.last();
    std::string n = dm.PayLog.isEmpty() ? std::string() : Trim(dm.PayLog.asString("UserName"));
    if (!wasOpen) dm.PayLog.close();
    return n.empty() ? "ADMIN" : n;
}

// The user is cut to 6 characters, and date and time are local, the time as HH:MM:SS. PayLog ends
// closed even when it was open before the call.
void WriteAuditRow(TdmPayroll& dm) {
    auto& g = fmVarGlobal();
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char t[16];
    std::snprintf(t, sizeof t, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    if (!dm.PayLog.active()) dm.PayLog.open();
    // The log table is closed again whatever happens.
    try {
        dm.PayLog.append();
        dm.PayLog.setString("UserName", cutToChars(g.CurrentUser, 6));
        dm.PayLog.setDate("LoginDate", Date(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday));
        dm.PayLog.setString("LoginTime", t);
        dm.PayLog.post();
    } catch (...) {
        if (dm.PayLog.editing()) dm.PayLog.cancel();
        dm.PayLog.close();
        throw;
    }
    dm.PayLog.close();
}

bool LoginUser(TdmPayroll& dm, const std::string& name, const std::string& password) {
    auto& g = fmVarGlobal();
    g.CurrentUser = cutToChars(name, 10);
    // Exact match: a password longer than the stored field can never equal a stored one (the
    // engine would cut it to the field's width before comparing).
    const FieldDef& pw = dm.PayUsers.fieldDef(dm.PayUsers.field("TPASSWORD"));
    // E.g. with a width of 8, a typed 9-character password cuts to 8 characters, differs from what
    // was typed and is refused without a lookup.
    bool fits = cutToChars(password, pw.textWidth()) == password;
    if (!fits || !dm.PayUsers.locate("User;TPassWord", {Value(g.CurrentUser), Value(password)})) {
        g.LoginAccepted = false;
        return false;
    }
    g.LoginAccepted = true;
    dm.paysys.first();
    g.ShowBankDetails = dm.paysys.asBoolean("BankDetails");
    g.BirthdayReminder = dm.paysys.asBoolean("HRDATA");
    g.PayTypeSetting = static_cast<int>(dm.paysys.asInteger("PAYTYPE"));
    // On success the stored spelling of the user replaces the typed name.
    g.CurrentUser = cutToChars(dm.PayUsers.asString("USER"), 10);
    std::string cat = dm.PayUsers.asString("CATEGORY");
    g.UserCategory = cat.empty() ? std::string() : cat.substr(0, 1);
    g.UserLevel = static_cast<int>(dm.PayUsers.asInteger("LEVEL"));
    g.UserJobGroup = dm.PayUsers.asString("JOBGROUP");
    // The "Test Pay Enabled" switch of the main window stores "A"; "T" is accepted as well.
    std::string status = dm.paysys.asString("STATUS");
    g.TestPayEnabled = status == "T" || status == "A";
    WriteAuditRow(dm);
    return true;
}

std::string ProposedLoginName(const std::string& folder) {
    std::string n;
    try {
        // A key file that cannot be read counts as no name.
        n = Trim(KeyStore::read(folder).value(KeyStore::kLoginName));
    } catch (const EngineError&) {
    }
    return n.empty() ? "ADMIN" : n;
}

std::string KeyFileCountry(const std::string& folder) {
    try {
        return KeyStore::read(folder).value(KeyStore::kCountry);
    } catch (const EngineError&) {
        return {};
    }
}

// Returns null both when the key refuses the password and when the users table does; either way
// LoginAccepted is false and CurrentUser holds the typed name cut to 10 characters.
std::unique_ptr<TdmPayroll> OpenAndLogin(const std::string& folder, const std::string& name, const std::string& password) {
    auto& g = fmVarGlobal();
    g.LoginAccepted = false;
    const std::string user = cutToChars(name, 10);
    std::unique_ptr<Database> db;
    try {
        db = Database::openAs(folder, user, password);
    } catch (const KeyRefused&) {
        g.CurrentUser = user;
        return nullptr;
    }
    auto dm = std::make_unique<TdmPayroll>(std::move(db));
    LoginActivate(*dm);
    if (!LoginUser(*dm, name, password)) return nullptr;
    // The key file follows the users table; a database under the legacy key gets its own key. A
    // failure here (a folder that cannot be written, another program holding the database during
    // the re-key) does not stop the login: the next login tries again.
    try {
        // The user cut to 6 characters, the width the audit log stores.
        SyncKeySlots(dm->db(), cutToChars(g.CurrentUser, 6), g.CountryCode);
    } catch (const EngineError&) {
    }
    return dm;
}

bool PasswordGate(TdmPayroll& dm, GatePassword which, const std::string& typed) {
    dm.paysys.first();
    std::string stored = dm.paysys.asString(which == GatePassword::Manager ? "MPASSWORD" : "PASSWORD");
    // An exact comparison with the paysys password; only a match writes an audit row.
    if (stored != typed) return false;
    WriteAuditRow(dm);
    return true;
}

void ApplyUserFilters(TdmPayroll& dm) {
    auto& g = fmVarGlobal();
    if (g.fullRights()) {
        dm.Paycodes.setFiltered(false);
    } else {
        dm.Paycodes.setFilter("Recur <> false");
        dm.Paycodes.setFiltered(true);
    }
    dm.payroll.setFilter(g.employeeFilter());
    // The employee filter text is always set, but it takes effect only while employeeFilterHolds
    // is zero.
    dm.payroll.setFiltered(dm.employeeFilterHolds == 0);
}

void ActivateMain(TdmPayroll& dm) {
    auto& g = fmVarGlobal();
    dm.paysys.first();
    Date e = dm.paysys.asDate("EDATE");
    DerivePeriod(g, e);
    // Birthdays is closed before its month parameter changes and is not reopened here.
    dm.Birthdays.close();
    dm.Birthdays.setParam("pmonth", Value(g.PeriodMonth));
    dm.taMessages.setFilter("Tmonth = '" + g.PeriodMonth + "' and TYear = '" + g.PeriodYear + "'");
    dm.taMessages.setFiltered(true);
    dm.taMessages.first();
    g.MonthMessage = dm.taMessages.isEmpty() ? std::string() : dm.taMessages.asString("TMessage");
    g.RoundToWholeUnits = true;
    g.BranchAnalysis = dm.paysys.asBoolean("BRANCHCHK");
    g.HelbLoanCode = static_cast<int>(dm.paysys.asInteger("HELBACC"));
    ApplyUserFilters(dm);
    // Only COUNTRY exactly "R" gives RWF.; any other value, empty included, gives SHS.
    g.CurrencyLabel = dm.paysys.asString("COUNTRY") == "R" ? "RWF." : "SHS.";
}

std::string PeriodPanelText(TdmPayroll& dm) {
    dm.paysys.first();
    return "Month : " + MonthYearText(dm.paysys.asDate("EDATE"));
}

}  // namespace zuna

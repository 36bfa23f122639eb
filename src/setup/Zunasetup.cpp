#include "setup/Zunasetup.h"

#include <algorithm>

#include "app/fmVarGlobal.h"

namespace zuna {

const std::vector<SetupField>& SetupFields() {
    static const std::vector<SetupField> f = {
        {"COMP_NAME", "Company", "Company", false, false},
        {"ADDRESS1", "Company", "Address"},
        {"ADDRESS2", "Company", "Town"},
        {"TELEPHONE", "Company", "Phone"},
        {"FAX", "Company", "Fax"},
        {"TELEX", "Company", "Telex"},
        {"EMAIL", "Company", "E-Mail"},
        {"PINNO", "Company", "PIN No"},
        {"COMP_NSSF", "Company", "NSSF No"},
        {"COMP_PAYE", "Company", "PAYE No"},
        {"COMP_LASC", "Company", "LASC No"},
        {"COMP_NHIF", "Company", "NHIF No"},
        {"LEAVEDAYS", "Company", "Leave Days"},
        {"EMPLNO", "Company", "Last Empl.", false, false},
        {"PASSWORD", "Company", "Admin", true, true},
        {"SDATE", "General", "From", false, false},
        {"EDATE", "General", "To", false, false},
        {"COUNTRY", "General", "Country", false, false},
        {"BANK", "General", "Branch"},
        {"ACCOUNT", "General", "Account No"},
        {"MINHOUSING", "General", "Min. Housing"},
        {"PAYTYPE", "General", "Payslip Type"},
        {"DATAPATH", "General", "Data Path"},
        {"MPASSWORD", "General", "Manager Pass", true, true},
        {"BankDetails", "General", "Show Bank Details on Payslips"},
        {"HRDATA", "General", "H/R Data On"},
        {"BRANCHCHK", "General", "Branch"},
        {"LASCACC", "Other", "Link for LST (UG)"},
        {"HELBACC", "Other", "Link for HELB (KE)"},
        {"UCAT", "Other", "Union Dues Category"},
    };
    return f;
}

const SetupField* FindSetupField(const std::string& name) {
    for (const auto& f : SetupFields())
        if (iequals(f.name, name)) return &f;
    return nullptr;
}

std::string CountryName(const std::string& c) {
    if (c == "K") return "Kenya";
    if (c == "T") return "Tanzania";
    if (c == "U") return "Uganda";
    if (c == "R") return "Rwanda";
    return {};
}

std::string MonthBoxText(const Date& edate) {
    static const char* names[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
    if (edate.isNull() || edate.month < 1 || edate.month > 12) return {};
    return names[edate.month - 1];
}

const std::vector<std::string>& PayslipTypeItems() {
    static const std::vector<std::string> i = {"1 Pg x 2 Col", "1 Pg x 3 Col"};
    return i;
}

std::string SetupFieldRefusal(const std::string& name) {
    const std::string n = toUpper(name);
    if (n == "PERIOD" || n == "SDATE" || n == "EDATE")
        return n + " is part of the current pay period, which only the month close advances";
    if (n == "COUNTRY") return "COUNTRY is fixed when the database is prepared: it selects the tax tables and every country rule";
    const SetupField* f = FindSetupField(name);
    if (!f) return "The setup pages do not edit a field '" + name + "'";
    if (!f->editable) return f->name + " is shown read-only on the setup pages";
    return {};
}

void CheckSystemParameter(TdmPayroll& dm, const std::string& field, const Value& v) {
    const std::string n = toUpper(field);
    if ((n == "PASSWORD" || n == "MPASSWORD") && Trim(v.toString()).empty())
        throw SetupRefused("The " + std::string(n == "PASSWORD" ? "administrator" : "manager") +
                           " password cannot be empty: the password box never accepts an empty password");
    if (n == "PAYTYPE" && !v.isNull() && v.toInt() != 1 && v.toInt() != 2)
        throw SetupRefused("The payslip type is 1 (1 Pg x 2 Col) or 2 (1 Pg x 3 Col), not " + v.toString());
    if (n == "BANK" && !Trim(v.toString()).empty() &&
        CountRows(dm.db(), "payrf02", "TRIM(BANKREF) = :v", Value(Trim(v.toString()))) == 0)
        throw SetupRefused("The branch " + v.toString() + " is not an internal reference of the bank branches");
    if ((n == "LASCACC" || n == "HELBACC") && !v.isNull() && v.toInt() != 0) {
        long long c = v.toInt();
        if (c < 41 || c > 50 || CountRows(dm.db(), "payrf03", "FNO = :v", Value(c)) == 0)
            throw SetupRefused(n + " is a loan pay code 41 to 50 of the pay codes, not " + v.toString());
    }
}

void SetSystemParameters(TdmPayroll& dm, const std::vector<std::pair<std::string, std::string>>& assignments) {
    Table& sys = dm.paysys;
    if (!sys.active()) sys.open();
    sys.first();
    if (sys.isEmpty()) throw SetupRefused("The system parameters record is missing");
    std::vector<std::pair<int, Value>> values;
    for (const auto& [name, text] : assignments) {
        std::string why = SetupFieldRefusal(name);
        if (!why.empty()) throw SetupRefused(why);
        const SetupField* f = FindSetupField(name);
        int i = sys.field(f->name);
        std::string t = f->masked ? toUpper(text) : text;
        Value v = ConvertFieldText(sys.fieldDef(i), t);
        CheckSystemParameter(dm, f->name, v);
        values.emplace_back(i, v);
    }
    if (sys.editing()) sys.cancel();
    Transaction tr(dm.db());
    sys.edit();
    try {
        for (const auto& [i, v] : values) sys.setValue(i, v);
        sys.post();
    } catch (...) {
        if (sys.editing()) sys.cancel();
        throw;
    }
    tr.commit();
}

std::vector<std::pair<std::string, std::string>> ShowSystemParameters(TdmPayroll& dm) {
    Table& sys = dm.paysys;
    if (!sys.active()) sys.open();
    sys.first();
    std::vector<std::pair<std::string, std::string>> out;
    if (sys.isEmpty()) return out;
    for (const auto& f : SetupFields()) {
        Value v = sys.value(f.name);
        std::string s = v.toString();
        if (f.masked) s = std::string(s.size(), '*');
        out.emplace_back(f.name, s);
    }
    return out;
}

// ------------------------------------------------------------------ users page

UsersPageLogic::UsersPageLogic(TdmPayroll& dm) : dm_(dm), users_(dm.db(), "payusrs") {
    users_.setName("PayUsers");
    users_.open();
    users_.onNewRecord = [](Dataset& d) {
        d.setString("JOBGROUP", "000");
        for (int n = 1; n <= 100; ++n) d.setBoolean("MENU" + std::to_string(n), false);
    };
    users_.first();
}

void UsersPageLogic::Add() {
    if (users_.editing()) users_.cancel();
    users_.append();
}

void UsersPageLogic::Save() {
    if (!users_.editing()) users_.edit();
    UserRecord u = ReadUserRecord(users_);
    if (users_.state() == DatasetState::Insert) {
        addUser(dm_, u);
    } else {
        const std::optional<Value> stored = StoredValue(users_, "USER");
        setUser(dm_, stored ? Trim(stored->toString()) : u.user, u);
    }
    users_.cancel();
    users_.refresh();
    users_.locate("USER", Value(toUpper(Trim(u.user))));
}

void UsersPageLogic::Delete() {
    if (users_.editing()) users_.cancel();
    if (users_.isEmpty()) return;
    deleteUser(dm_, Trim(users_.asString("USER")));
    users_.refresh();
}

UsersPageLogic::RightsGroup UsersPageLogic::Group(int choice) {
    switch (choice) {
        case 0: return {"Allowed Menus", {{"File", 1}, {"Tools", 2}, {"Compute", 3}, {"Reports", 4}, {}, {}}};
        case 1:
            return {"File Menu Items",
                    {{"Employee", 5}, {"Transaction", 6}, {"Employee Benefits", 7}, {"Batches", 8}, {}, {}}};
        case 2:
            return {"Tools Menu Items",
                    {{"Tax Tables", 9},
                     {"System Codes", 10},
                     {"Bank Setup", 11},
                     {"Tax Adjustments", 12},
                     {"Adjust Year-End", 13},
                     {"Period End", 14}}};
        case 3: return {"System Menu Items", {{"Compute", 15}, {"EFI Transfer", 16}, {}, {}, {}, {}}};
        case 4:
            return {"Reports Menu Items",
                    {{"Summary Reports", 21},
                     {"Earnings Schedules", 22},
                     {"Deduction Schedules", 23},
                     {"Management Reports", 24},
                     {"Year-End Reports", 25},
                     {"Permanent Reports", 26}}};
        default: return {"", {{}, {}, {}, {}, {}, {}}};
    }
}

std::vector<UsersPageLogic::RightBox> UsersPageLogic::EarningsBoxes() {
    Table codes(dm_.db(), "payrf03");
    codes.open();
    std::vector<RightBox> out;
    for (int fno = 1; fno <= 15; ++fno) {
        Value name = codes.lookupValue("FNO", {Value(fno)}, "FNAME");
        out.push_back({name.toString(), 30 + fno});
    }
    return out;
}

}  // namespace zuna

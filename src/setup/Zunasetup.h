// Company setup and system parameters: the logic of the setup window's "Company", "General" and
// "Other" pages and of `zuna setup`. The users and menus pages are UsersPageLogic.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "data/ZunaData.h"
#include "engine/Date.h"
#include "setup/SetupCommon.h"
#include "setup/Users.h"

namespace zuna {

// A field of paysys as the setup pages show it.
struct SetupField {
    std::string name;     // COMP_NAME
    std::string page;     // "Company", "General", "Other"
    std::string caption;  // "Address"
    bool editable = true;
    bool masked = false;  // passwords
};
// Every field the pages show, page by page.
const std::vector<SetupField>& SetupFields();
const SetupField* FindSetupField(const std::string& name);  // any letter case

// "Kenya", "Tanzania", "Uganda", "Rwanda" for K, T, U, R; "" for anything else.
std::string CountryName(const std::string& country);
// The read-only "Month" box: the period end's month name ("June").
std::string MonthBoxText(const Date& edate);
// "Payslip Type" items: 1 "1 Pg x 2 Col", 2 "1 Pg x 3 Col".
const std::vector<std::string>& PayslipTypeItems();

// Why a field cannot be set from the setup pages ("" when it can).
std::string SetupFieldRefusal(const std::string& name);

// Sets paysys fields from texts: every text converted and checked before any is written, then one
// post in one transaction. Refused (nothing written, SetupRefused): a field the pages do not edit
// (the period and country with their reason), a text that does not convert, an empty password,
// a payslip type other than 1 or 2, a branch that is not a bank branch, a loan link that is not a
// loan code 41 to 50. Passwords are stored in capitals, as their boxes capitalise.
void SetSystemParameters(TdmPayroll& dm, const std::vector<std::pair<std::string, std::string>>& assignments);
// FIELD=value of every field the pages show; passwords as one "*" per character.
std::vector<std::pair<std::string, std::string>> ShowSystemParameters(TdmPayroll& dm);

// Checks of one field's value for the setup pages (also run by the window before its post).
void CheckSystemParameter(TdmPayroll& dm, const std::string& field, const Value& v);

// The "Users" page: a dataset of its own over payusrs, so browsing users never moves the shared
// PayUsers row the main window reads the logged-in user's rights from. Saving and deleting go
// through addUser / setUser / deleteUser.
class UsersPageLogic {
public:
    explicit UsersPageLogic(TdmPayroll& dm);
    Table& users() { return users_; }
    // "&Add": a new row, every right off, job group "000".
    void Add();
    // "&Save": the row as typed (name and password in capitals) added or changed.
    void Save();
    // Ctrl+D (after the question): the current user deleted.
    void Delete();

    // The rights group: the six check boxes of an "Accessible Menu's" choice.
    struct RightBox {
        std::string caption;
        int flag = 0;  // MENUn; 0 = box hidden
    };
    struct RightsGroup {
        std::string caption;
        std::vector<RightBox> boxes;  // always six
    };
    static RightsGroup Group(int choice);  // 0 Menus, 1 File, 2 Tools, 3 Compute, 4 Reports
    // The "Earnings" choice of the "Menus" page: names of pay codes 1 to 15 bound to MENU31..MENU45.
    std::vector<RightBox> EarningsBoxes();

private:
    TdmPayroll& dm_;
    Table users_;
};

}  // namespace zuna

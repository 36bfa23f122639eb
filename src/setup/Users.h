// The users of the program and their rights: the one place where a user is added, changed or
// deleted. The users page of the setup window and `zuna users` both come here, so every rule on
// names, passwords and the full-rights user holds whichever way a user is changed.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "data/ZunaData.h"
#include "setup/SetupCommon.h"

namespace zuna {

// One row of payusrs. menu[n] is MENUn (menu[0] unused).
struct UserRecord {
    std::string user;      // login name, capitals, at most 10 characters
    std::string password;  // capitals, at most 20 characters
    std::string name;      // full name
    int level = 0;         // 0..9, 9 the highest
    std::string category;  // one letter; "A" the administrative category
    std::string jobGroup = "000";  // a payjobt code, "000" for every job group
    std::array<bool, 101> menu{};

    bool fullRights() const { return category == "A" && level == 9; }
};

// Reads the current row of a dataset over payusrs.
UserRecord ReadUserRecord(Dataset& users);
// All users, ordered by name.
std::vector<UserRecord> ListUsers(TdmPayroll& dm);
// The user of that login name (any letter case); SetupRefused when there is none.
UserRecord FindUser(TdmPayroll& dm, const std::string& user);
bool UserExists(TdmPayroll& dm, const std::string& user);

// Adds a user. Name and password are stored in capitals. Refused (nothing written): an empty or
// too long name or password, a name already taken, a level outside 0..9, a category that is not
// one letter, a job group that is neither "000" nor a code of the job-group list.
void addUser(TdmPayroll& dm, const UserRecord& u);
// Replaces the user formerly called oldName by u (which may carry a new name). Refused besides the
// above: renaming the logged-in user, and taking the full rights from the last full-rights user.
void setUser(TdmPayroll& dm, const std::string& oldName, const UserRecord& u);
// Deletes a user. Refused: the logged-in user and the last full-rights user.
void deleteUser(TdmPayroll& dm, const std::string& user);

// "MENU12" or "12" -> 12; 0 when it is not a flag 1..100.
int ParseMenuFlag(const std::string& text);

// Messages of the refusals.
constexpr const char* kDeleteLoggedInUser = "You cannot delete the user you are logged in as";
constexpr const char* kLastFullRightsUser =
    "This is the last user with full rights (category A, level 9): another one is needed first";

}  // namespace zuna

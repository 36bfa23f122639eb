// The users' key slots follow the users table: a user added, renamed, given a new password or
// deleted gains, moves, rewraps or loses the slot that opens the database.
#pragma once

#include <string>
#include <vector>

namespace zuna {

class Database;
class Table;

// Record rules on a dataset of payusrs: the slot changes land when the change does (after the
// outermost transaction commits; a rollback leaves the slots as they were).
void AttachKeySlotRules(Table& users);

// Brings zuna.keys in line with payusrs: a slot for every user with a password who has none, no
// slot for a name that is no longer a user; the plain values the login dialog shows (the proposed
// name, the country). Run at every accepted login; a database under the legacy key is re-keyed
// first, with a slot for every user.
void SyncKeySlots(Database& db, const std::string& loginName, const std::string& country);

// Re-encrypts a database still under the legacy key with a new key of its own and writes the
// slots of every user of payusrs. Lands whole: the slots wait in zuna.keys.new until the database
// is re-keyed (a program cut short finishes the step at the next opening).
void RekeyLegacyDatabase(Database& db, const std::string& loginName, const std::string& country);

}  // namespace zuna

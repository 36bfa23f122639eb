// Bank branches: the logic of the "Bank Branch Entry" window and of `zuna branch`. A branch
// belongs to a bank of the bank list and gets an internal reference of its own when it is
// created; a branch that employees or the company use cannot be deleted.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/ZunaData.h"
#include "setup/SetupCommon.h"

namespace zuna {

struct BranchEntry {
    std::string bank, code, ref, branch, address1, address2;
};

// The save and delete rules of payrf02 on a table for as long as this object lives.
class BranchRules {
public:
    explicit BranchRules(Table& branches);

private:
    std::unique_ptr<ChainedEvent> post_, del_;
};

// Employees and the company that use a branch's internal reference.
long long BranchUsers(Database& db, const std::string& ref);
// The bank's abbreviation as the window shows it ("" when the bank is not in the list).
std::string BankAbbreviation(TdmPayroll& dm, const std::string& bankCode);

std::vector<BranchEntry> ListBranches(TdmPayroll& dm);
// Adds a branch and gives back the internal reference it got. The address is "line 1, line 2".
std::string addBranch(TdmPayroll& dm, const std::string& bank, const std::string& code, const std::string& branch,
                      const std::string& address);
void deleteBranch(TdmPayroll& dm, const std::string& ref);

}  // namespace zuna

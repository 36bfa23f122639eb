// Banks: the logic of the "Bank Entry" window and of `zuna bank`. A bank code is needed and is
// unique; a bank that still has branches cannot be deleted.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/ZunaData.h"
#include "setup/SetupCommon.h"

namespace zuna {

struct BankEntry {
    std::string code, name, abbr;
};

// The save and delete rules of payrf02m on a table for as long as this object lives.
class BankRules {
public:
    explicit BankRules(Table& banks);

private:
    std::unique_ptr<ChainedEvent> post_, del_;
};

long long BankBranchCount(Database& db, const std::string& bankCode);
std::vector<BankEntry> ListBanks(TdmPayroll& dm);
void addBank(TdmPayroll& dm, const BankEntry& b);
void deleteBank(TdmPayroll& dm, const std::string& code);

}  // namespace zuna

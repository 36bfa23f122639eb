/*
 * Keeps the bank branch list in payrf02 in order: it counts the rows that refer to a branch, looks
 * up a bank's abbreviation, lists branches and adds or deletes one. BranchRules hooks its checks
 * into a table's before-post and before-delete events. branchWork puts those rules on the shared
 * PayBanks table for one transaction, so addBranch and deleteBranch make their change with the
 * checks active. If a check or a write throws, the open record is cancelled. References are
 * compared after trimming.
 */
#include "setup/fmBankentry.h"

#include <algorithm>

#include "app/fmVarGlobal.h"
#include "setup/ZunaCodes.h"

namespace zuna {

// Counts the rows of payrf01 (BANKREF) and of paysys (BANK) that hold the trimmed reference. A
// blank reference returns 0 without any query.
long long BranchUsers(Database& db, const std::string& ref) {
    const std::string r = Trim(ref);
    if (r.empty()) return 0;
    return CountRows(db, "payrf01", "TRIM(BANKREF) = :v", Value(r)) +
           CountRows(db, "paysys", "TRIM(BANK) = :v", Value(r));
}

std::string BankAbbreviation(TdmPayroll& dm, const std::string& bankCode) {
    Database& db = dm.db();
    // Pending work on payrf02m is flushed before the direct SQL below reads that table.
    db.flushPending(db.tableState("payrf02m"));
    // Matches the code ignoring case and surrounding blanks. No match gives an empty string; with
    // several matches only the first row stepped is used.
    Stmt s = db.prepare("SELECT BANKABBR FROM " + quoteIdent(db.storedName("payrf02m")) +
                        " WHERE UPPER(TRIM(CODE)) = UPPER(TRIM(?))");
    s.bind(1, Value(bankCode));
    return s.step() ? s.column(0).toString() : std::string();
}

BranchRules::BranchRules(Table& t) {
    // The checks run in order: bank present, bank known to payrf02m (ignoring case), code not
    // blank, then the reference guard. The lambda captures t by reference, so these rules must not
    // outlive the table.
    post_ = std::make_unique<ChainedEvent>(t.beforePost, [&t](Dataset&) {
        const std::string bank = Trim(t.asString("BANK"));
        if (bank.empty()) throw SetupRefused("A branch needs its bank");
        if (CountRows(t.database(), "payrf02m", "UPPER(TRIM(CODE)) = UPPER(:v)", Value(bank)) == 0)
            throw SetupRefused("The bank " + bank + " is not in the list of banks");
        if (Trim(t.asString("CODE")).empty()) throw SetupRefused(kInvalidCode);
        const std::string old = StoredText(t, "BANKREF");
        // A change of reference is refused only when the previous value is not blank and some row
        // of payrf01 or paysys still holds it.
        if (!old.empty() && old != Trim(t.asString("BANKREF"))) {
            long long n = BranchUsers(t.database(), old);
            if (n > 0)
                throw SetupRefused("The bank branch " + old + " is used by " + CountOf(n, "record") +
                                   ": its internal reference cannot be changed");
        }
    });
    del_ = std::make_unique<ChainedEvent>(t.beforeDelete, [&t](Dataset&) {
        const std::string ref = StoredText(t, "BANKREF");
        // A blank stored reference always passes, because BranchUsers returns 0 for it.
        long long n = BranchUsers(t.database(), ref);
        if (n > 0) throw SetupRefused("The bank branch " + ref + " is used by " + CountOf(n, "record") +
                                      ": it cannot be deleted");
    });
}

std::vector<BranchEntry> ListBranches(TdmPayroll& dm) {
    Table t(dm.db(), "payrf02");
    t.open();
    std::vector<BranchEntry> out;
    for (t.first(); !t.eof(); t.next())
        out.push_back({Trim(t.asString("BANK")), Trim(t.asString("CODE")), Trim(t.asString("BANKREF")),
                       t.asString("BRANCH"), t.asString("ADRS1"), t.asString("ADRS2")});
    // Sorted by the numeric value of the reference through atoi, so "10" comes after "9". A
    // reference that is not numeric counts as 0, and equal keys may end up in any order.
    std::sort(out.begin(), out.end(), [](const BranchEntry& a, const BranchEntry& b) {
        return std::atoi(a.ref.c_str()) < std::atoi(b.ref.c_str());
    });
    return out;
}

// Opens PayBanks when needed, drops any edit already in progress and installs BranchRules for the
// call. It commits only if work returns; on a throw it cancels the open edit and rethrows with the
// transaction uncommitted.
template <class F>
static void branchWork(TdmPayroll& dm, F&& work) {
    Table& t = dm.PayBanks;
    if (!t.active()) t.open();
    if (t.editing()) t.cancel();
    BranchRules rules(t);
    Transaction tr(dm.db());
    try {
        work(t);
        tr.commit();
    } catch (...) {
        if (t.editing()) t.cancel();
        throw;
    }
}

std::string addBranch(TdmPayroll& dm, const std::string& bank, const std::string& code, const std::string& branch,
                      const std::string& address) {
    std::string a1 = address, a2;
    if (auto comma = address.find(','); comma != std::string::npos) {
        a1 = Trim(address.substr(0, comma));
        a2 = Trim(address.substr(comma + 1));
    }
    // Every value is converted before the transaction starts, so a conversion failure raises
    // before any record is appended.
    Value vBank = ConvertFieldText({"BANK", FieldType::Text, 3}, Trim(bank));
    Value vCode = ConvertFieldText({"CODE", FieldType::Text, 6}, Trim(code));
    Value vBranch = ConvertFieldText({"BRANCH", FieldType::Text, 30}, branch);
    Value v1 = ConvertFieldText({"ADRS1", FieldType::Text, 25}, a1);
    Value v2 = ConvertFieldText({"ADRS2", FieldType::Text, 25}, a2);
    std::string ref;
    branchWork(dm, [&](Table& t) {
        t.append();
        t.setValue("BANK", vBank);
        t.setValue("CODE", vCode);
        t.setValue("BRANCH", vBranch);
        t.setValue("ADRS1", v1);
        t.setValue("ADRS2", v2);
        t.post();
        // BANKREF is never set here. It is read back after post, so the caller gets whatever value
        // the saved record holds.
        ref = Trim(t.asString("BANKREF"));
    });
    return ref;
}

void deleteBranch(TdmPayroll& dm, const std::string& ref) {
    branchWork(dm, [&](Table& t) {
        // A reference that is not found raises inside the transaction, so nothing is committed.
        if (!t.locate("BANKREF", Value(Trim(ref)))) throw SetupRefused("There is no bank branch " + Trim(ref));
        t.remove();
    });
}

}  // namespace zuna

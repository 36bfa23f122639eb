/*
 * Keeps the bank list in payrf02m in order. BankRules attaches before-post and before-delete
 * checks to a table. bankWork applies them to the shared taBanks table inside one transaction and
 * cancels the open edit on failure; addBank and deleteBank each make their single change through
 * it. Branch counts from payrf02 link the two lists: a bank with branches can be neither recoded
 * nor deleted.
 */
#include "setup/fmMainBank.h"

#include <algorithm>

#include "app/fmVarGlobal.h"
#include "setup/ZunaCodes.h"

namespace zuna {

long long BankBranchCount(Database& db, const std::string& code) {
    // Counts the branch rows whose BANK matches the code, ignoring case and surrounding blanks on
    // both sides.
    return CountRows(db, "payrf02", "UPPER(TRIM(BANK)) = UPPER(TRIM(:v))", Value(code));
}

static std::string branchesMessage(const std::string& code, long long n, const char* what) {
    return "The bank " + code + " still has " + CountOf(n, "branch", "branches") + ": it cannot be " + what;
}

BankRules::BankRules(Table& t) {
    post_ = std::make_unique<ChainedEvent>(t.beforePost, [&t](Dataset&) {
        const std::string code = Trim(t.asString("CODE"));
        if (code.empty()) throw SetupRefused(kInvalidCode);
        // The code is written back trimmed before any comparison, so " ab " is saved as "ab".
        if (code != t.asString("CODE")) t.setString("CODE", code);
        const std::string old = StoredText(t, "CODE");
        // The check runs only when the code changes, compared without regard to case. Recasing
        // "ab" to "AB" skips both checks. A code that already exists is refused, and a code cannot
        // move while branches still hold the old one.
        if (!iequals(old, code)) {
            if (CountRows(t.database(), "payrf02m", "UPPER(TRIM(CODE)) = UPPER(:v)", Value(code)) > 0)
                throw SetupRefused("The bank code " + code + " already exists");
            if (!old.empty()) {
                long long n = BankBranchCount(t.database(), old);
                if (n > 0) throw SetupRefused(branchesMessage(old, n, "renumbered"));
            }
        }
    });
    del_ = std::make_unique<ChainedEvent>(t.beforeDelete, [&t](Dataset&) {
        const std::string code = StoredText(t, "CODE");
        // An empty stored code skips the query and lets the delete through.
        long long n = code.empty() ? 0 : BankBranchCount(t.database(), code);
        if (n > 0) throw SetupRefused(branchesMessage(code, n, "deleted"));
    });
}

std::vector<BankEntry> ListBanks(TdmPayroll& dm) {
    Table t(dm.db(), "payrf02m");
    t.open();
    std::vector<BankEntry> out;
    for (t.first(); !t.eof(); t.next())
        out.push_back({Trim(t.asString("CODE")), t.asString("DESCRIPTION"), t.asString("BANKABBR")});
    // Plain string order, so codes sort by character value: "10" comes before "9".
    std::sort(out.begin(), out.end(), [](const BankEntry& a, const BankEntry& b) { return a.code < b.code; });
    return out;
}

// Opens taBanks when needed, cancels a pending edit and installs BankRules for the call. It
// commits only when work returns; on a throw the edit is cancelled and the exception passes on
// uncommitted.
template <class F>
static void bankWork(TdmPayroll& dm, F&& work) {
    Table& t = dm.taBanks;
    if (!t.active()) t.open();
    if (t.editing()) t.cancel();
    BankRules rules(t);
    Transaction tr(dm.db());
    try {
        work(t);
        tr.commit();
    } catch (...) {
        if (t.editing()) t.cancel();
        throw;
    }
}

void addBank(TdmPayroll& dm, const BankEntry& b) {
    const FieldDef code{"CODE", FieldType::Text, 3}, name{"DESCRIPTION", FieldType::Text, 30},
        abbr{"BANKABBR", FieldType::Text, 10};
    // All three values are converted before the transaction, so a bad value fails before append.
    Value c = ConvertFieldText(code, Trim(b.code)), n = ConvertFieldText(name, b.name),
          a = ConvertFieldText(abbr, b.abbr);
    bankWork(dm, [&](Table& t) {
        t.append();
        t.setValue("CODE", c);
        t.setValue("DESCRIPTION", n);
        t.setValue("BANKABBR", a);
        t.post();
    });
}

void deleteBank(TdmPayroll& dm, const std::string& code) {
    bankWork(dm, [&](Table& t) {
        if (!t.locate("CODE", Value(Trim(code)), LocateOptions{true, false}))
            throw SetupRefused("There is no bank " + Trim(code));
        t.remove();
    });
}

}  // namespace zuna

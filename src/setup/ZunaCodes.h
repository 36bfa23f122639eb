// Pay codes and the code lists: the logic of the pay codes window (form state that follows a
// code's number, the finder, the save and delete rules) and of its list pages, shared with
// `zuna paycode` and `zuna codes`.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/ZunaData.h"
#include "setup/SetupCommon.h"

namespace zuna {

constexpr const char* kInvalidCode = "Invalid Code Entered !!";

// ------------------------------------------------------------------ form state by code number

enum class PayCodeKind { Earnings, Deductions, Loans, Savings };
const char* PayCodeKindCaption(PayCodeKind k);  // "Earnings", "Deductions", "Loans", "Savings"
// The kind a number gives: up to 25 earnings, to 40 deductions, to 50 loans, to 60 savings; above
// 60 the window shows "Loans".
PayCodeKind PayCodeKindOf(int fno);

struct PayCodeFormState {
    PayCodeKind kind = PayCodeKind::Earnings;
    std::string taxableCaption = "Taxable";  // "Interest ?" for a loan
    bool taxableEnabled = true;
    bool changesEnabled = true;
    bool factorEnabled = true;
    bool factorInFront = true;    // the "Rate" box in front; otherwise the interest-rate box
    bool interestEnabled = false;
    bool loanTypeVisible = false;
    bool linkToVisible = false;   // "Link To" and its list
};
PayCodeFormState PayCodeState(int fno);

// ------------------------------------------------------------------ pay codes

// Employees whose transaction record holds a non-zero amount or balance in the code's slot.
long long PayCodeHolders(Database& db, int fno);

// The save and delete rules of payrf03, on a table for as long as this object lives:
// a code below 1 gives "Invalid Code Entered !!"; a code above 60, which has no slot, is refused;
// a code already there is refused; a code whose slot holds amounts cannot be renumbered or deleted.
class PayCodeRules {
public:
    explicit PayCodeRules(Table& paycodes);

private:
    std::unique_ptr<ChainedEvent> post_, del_;
};

// A pay code as the command line gives it; unset fields keep their value (or the new-code default).
struct PayCodeFields {
    int fno = 0;
    std::optional<std::string> name;
    std::optional<bool> taxable, changes;
    std::optional<std::string> input;     // K H D M C R
    std::optional<double> factor, interest;
    std::optional<std::string> loanType;  // 0 1 2
    std::optional<int> link;              // 50..60, 0 for none
};
// Adds, changes or deletes a code on the shared table (the user's view of it), each in one
// transaction, through the rules above. SetupRefused or EngineError on refusal, nothing written.
void addPayCode(TdmPayroll& dm, const PayCodeFields& s);
void setPayCode(TdmPayroll& dm, const PayCodeFields& s);
void deletePayCode(TdmPayroll& dm, int fno);

// Reads a pay-code number typed into the code box. Not a number: the conversion message;
// below 1: "Invalid Code Entered !!" (both SetupRefused).
int ParsePayCodeNumber(const std::string& text);

// ------------------------------------------------------------------ code lists

struct CodeListKind {
    std::string kind;       // "department", "section", ... (command line)
    std::string page;       // "Departments" (window page)
    std::string table;      // paydept
    std::string codeField;  // CODE
    std::string nameField;  // DEPARTMENT
    bool numericCode = false;
    std::string codeCaption, nameCaption;
    // Where employees (and users) refer to a code: "table.FIELD".
    std::vector<std::string> references;
};
const std::vector<CodeListKind>& CodeListKinds();  // in page order
const CodeListKind* FindCodeListKind(const std::string& kind);  // by kind or page, any case
Table& CodeListTable(TdmPayroll& dm, const CodeListKind& k);

// How many rows refer to the code (employees, users, employee records of the kind).
long long CodeListUsers(Database& db, const CodeListKind& k, const Value& code);

// The save and delete rules of a code list on a table for as long as this object lives: a code is
// needed (a number code of at least 1) and must be unique; a code in use cannot be deleted or changed.
class CodeListRules {
public:
    CodeListRules(Table& t, const CodeListKind& k);

private:
    std::unique_ptr<ChainedEvent> post_, del_;
};

struct CodeListEntry {
    std::string code, name;
    std::optional<double> rate, factor;  // benefits
};
std::vector<CodeListEntry> ListCodes(TdmPayroll& dm, const CodeListKind& k);
void addCode(TdmPayroll& dm, const CodeListKind& k, const CodeListEntry& e);
void deleteCode(TdmPayroll& dm, const CodeListKind& k, const std::string& code);

}  // namespace zuna

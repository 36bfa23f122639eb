// The letter to the company's own bank listing every bank-transfer employee ("Our Bank"), and
// the signatories both bank letters carry.
#pragma once

#include "reports/forms/FormKit.h"

namespace zuna::report {

// What the "Letter Signatories Entry" dialog gives a letter.
struct Signatories {
    std::string name1 = "(Your Name)", designation1 = "(Designation)";
    std::string name2 = "(Your Name)", designation2 = "Director";
    double topMargin = 10, bottomMargin = 10;  // mm; the bottom margin is shown, not applied
    bool noLetter = false;                     // a plain register instead of a letter
};

// The company's own bank branch, the letter's addressee.
struct CompanyBank {
    std::string name, branch, address1, address2, account;
};

constexpr const char* kNoBankBranch = "No valid bank branch for this employee: check the bank code";

class TfmBankTransfer {
public:
    TfmBankTransfer();
    void prepare(Dataset& rows, const CompanyInfo& c, const CompanyBank& bank, const Signatories& s, bool sortByDepartment);
    Report& report() { return report_; }
    std::string description = "Letter to the company's bank to credit each bank-transfer employee's account.";

private:
    Report report_;
    RowReader row_;
    CompanyInfo c_;
    CompanyBank bank_;
    Signatories s_;
    Group *bankGroup_ = nullptr, *branchGroup_ = nullptr;
    Sum* sum_ = nullptr;
    int line_ = 0;
};

// The closing of a letter: thanks, "Yours Faithfully," and the two signatures, from y down.
// Returns the height used.
double AddLetterClosing(Band& b, const Signatories* s, double y, double width, const std::string& prefix);

}  // namespace zuna::report

// The payroll codes report (every pay code with its flags, input kind and rates) and the code
// lists (branches, departments, sections, job groups, benefits, users, banks) in two columns.
#pragma once

#include <string>

#include "reports/forms/FormKit.h"

namespace zuna::report {

// "Shillings", "Hours", "Rate" for the input kinds K, H, R; the other kinds by their names
// in the pay-code window ("Days", "Months", "Pay - B+H").
std::string InputKindText(const std::string& recType);

class TfmParamsList {
public:
    TfmParamsList();
    void prepare(Dataset& rows, const CompanyInfo& c);
    Report& report() { return report_; }
    std::string description = "Every pay code the user may see with its flags, input kind, rate and interest rate.";

private:
    Report report_;
    RowReader row_;
    FrameTexts frame_;
    Sum* count_ = nullptr;
};

// One code list: its table's columns and captions.
struct CodeListDef {
    const char* command;   // "branches", ...
    const char* menu;      // "Branches", "&Departments", ...
    const char* item;      // the item's caption while the list is chosen ("Branch List")
    const char* title;     // "BRANCH REPORT"
    const char* nameHead;  // "BRANCH"
    const char* codeHead;  // "CODE" ("USER" for users)
    const char* thirdHead; // "" when none
    bool thirdIsNumber;    // benefits' rate
};
const std::vector<CodeListDef>& CodeLists();  // in the menu's order
const CodeListDef* FindCodeList(const std::string& command);

class TfmCodes {
public:
    TfmCodes();
    // rows: CODE, NAME and THIRD columns.
    void prepare(Dataset& rows, const CompanyInfo& c, const CodeListDef& def);
    Report& report() { return report_; }
    std::string description = "A code list in two columns.";

private:
    Report report_;
    RowReader row_;
    FrameTexts frame_;
    const CodeListDef* list_ = nullptr;
};

}  // namespace zuna::report

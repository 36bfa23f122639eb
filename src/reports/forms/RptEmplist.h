// Employee listings: the summary list (one line per employee with the registration numbers),
// the detail list (a block of personal and employment data per employee), and the two forms
// printed before data entry (the input form and the basic salary input form). Each groups by
// branch, department and section with the employee counts of each group.
#pragma once

#include <string>

#include "reports/forms/FormKit.h"

namespace zuna::report {

// Texts of the coded fields.
std::string MaritalText(double mstatus);  // "SINGLE" for 0, "MARRIED" otherwise
std::string SexText(double sex);          // "MALE" for 0, "FEMALE" otherwise
std::string TermsText(double permcode);   // "Permanent", "Probation", "Casual"
std::string PaymentText(double payment);  // "Cash", "Cheque", "Transfer"
std::string FlagText(bool on);            // "True", "False"

// What the employee listings are prepared with.
struct ListingSettings {
    std::string heading;  // the heading label
    std::string title;    // printed in the page footer
    SortChoice sort;
};

// The common frame of the listings: company, heading and page, counts per group.
class EmployeeListing {
public:
    Report& report() { return report_; }
    std::string description;

protected:
    EmployeeListing(Paper paper);
    void prepareListing(Dataset& rows, const CompanyInfo& c, const ListingSettings& s);
    Report report_;
    RowReader row_;
    FrameTexts frame_;
    SortGroups groups_;
    Sum* count_ = nullptr;
};

// "Employee Summary List".
class TfmEmplist : public EmployeeListing {
public:
    TfmEmplist();
    void prepare(Dataset& rows, const CompanyInfo& c, const ListingSettings& s) { prepareListing(rows, c, s); }
};

// "Employee Detail List".
class TfrmEmpdetail : public EmployeeListing {
public:
    TfrmEmpdetail();
    void prepare(Dataset& rows, const CompanyInfo& c, const ListingSettings& s) { prepareListing(rows, c, s); }
};

// "Input Form": number and name with ruled columns to write on; each branch on its own page.
class TfmInputfm : public EmployeeListing {
public:
    TfmInputfm();
    void prepare(Dataset& rows, const CompanyInfo& c, const ListingSettings& s);
};

// "Basic Salary Input Form": current basic pay and house allowance with blanks for the new ones.
class TfmBasicIn : public EmployeeListing {
public:
    TfmBasicIn();
    void prepare(Dataset& rows, const CompanyInfo& c, const ListingSettings& s) { prepareListing(rows, c, s); }
};

}  // namespace zuna::report

// The HELB repayment schedule: what each borrower repaid this month on the higher-education
// loan (the loan code set as the company's HELB account).
#pragma once

#include "reports/forms/FormKit.h"

namespace zuna::report {

class TfmHELBRpt {
public:
    TfmHELBRpt();
    // slot: the loan slot 1..10 of the HELB loan code.
    void prepare(Dataset& rows, const CompanyInfo& c, int slot);
    Report& report() { return report_; }
    // What the borrower of the current row repaid: the month's deduction, or what was left of
    // the loan when that is less.
    double deducted();
    std::string description = "HELB repayment schedule: each borrower's deduction this month.";

private:
    Report report_;
    RowReader row_;
    CompanyInfo c_;
    std::string l_, ln_, lbal_;
    Sum* sum_ = nullptr;
};

}  // namespace zuna::report

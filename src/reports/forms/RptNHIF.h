// The NHIF monthly return: each contributing employee with the card number and the amount.
#pragma once

#include "reports/forms/FormKit.h"

namespace zuna::report {

class TfmNHIFrpt {
public:
    TfmNHIFrpt();
    void prepare(Dataset& rows, const CompanyInfo& c);
    Report& report() { return report_; }
    std::string description = "Monthly payroll return to NHIF: card numbers and the amounts deducted.";

private:
    Report report_;
    RowReader row_;
    CompanyInfo c_;
    FrameTexts frame_;
    Sum* sum_ = nullptr;
};

}  // namespace zuna::report

// The NSSF monthly schedule of standard contributions outside Kenya: each member's wages and
// the standard contribution (employee and employer together).
#pragma once

#include "reports/forms/FormKit.h"

namespace zuna::report {

class TfmNssf {
public:
    TfmNssf();
    void prepare(Dataset& rows, const CompanyInfo& c);
    Report& report() { return report_; }
    std::string description = "NSSF monthly schedule of standard contributions due, with the wages of the month.";

private:
    Report report_;
    RowReader row_;
    CompanyInfo c_;
    Sum* sum_ = nullptr;
    int line_ = 0;
};

}  // namespace zuna::report

// The Local Service Tax return to the city council: each employee paying the tax (collected
// through loan slot 10) with the four instalments.
#pragma once

#include "reports/forms/FormKit.h"

namespace zuna::report {

class TRptLST {
public:
    TRptLST();
    void prepare(Dataset& rows, const CompanyInfo& c);
    Report& report() { return report_; }
    std::string description = "Local Service Tax information for the city council: the four instalments of each employee.";

private:
    Report report_;
    RowReader row_;
    CompanyInfo c_;
    Sum* inst_ = nullptr;
    Sum* total_ = nullptr;
    int line_ = 0;
};

}  // namespace zuna::report

// The basic salary analysis: each employee's basic pay now beside the basic pay of the last
// closed month, and the difference, with group and company totals.
#pragma once

#include <array>
#include <string>

#include "engine/Dataset.h"
#include "reports/forms/FormKit.h"

namespace zuna::report {

class TfmBasicPay {
public:
    TfmBasicPay();
    // rows: E1 (now) and E1_1 (the last closed month; null when the employee was not paid then).
    void prepare(Dataset& rows, const CompanyInfo& c, const SortChoice& sort);
    Report& report() { return report_; }
    std::string description = "Basic pay of the month beside the last closed month's, with the variance, by group.";

private:
    Report report_;
    RowReader row_;
    SortGroups groups_;
    FrameTexts frame_;
    std::array<Sum*, 3> sums_{};
};

}  // namespace zuna::report

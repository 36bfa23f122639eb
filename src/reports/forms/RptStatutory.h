// The four monthly deductions side by side (PAYE, NSSF, NHIF, LASC) with department and
// company totals.
#pragma once

#include "reports/forms/FormKit.h"

namespace zuna::report {

class TfmStatutory {
public:
    TfmStatutory();
    void prepare(Dataset& rows, const CompanyInfo& c, bool sortByDepartment);
    Report& report() { return report_; }
    std::string description = "PAYE, NSSF, NHIF and LASC deducted from each employee this month, with department and company totals.";

private:
    Report report_;
    RowReader row_;
    CompanyInfo c_;
    FrameTexts frame_;
    SortGroups groups_;
    Sum* sums_[4] = {};
};

}  // namespace zuna::report

// NSSF, NHIF or PAYE for the tax year, month by month: one line per employee with the twelve
// months and the total, department lines and the company's totals.
#pragma once

#include <memory>

#include "reports/engine/RowSource.h"
#include "reports/forms/FormKit.h"

namespace zuna::report {

struct AnnualSettings {
    std::string amountField = "NSSF";  // of the tax history: NSSF, NHIF or TAXDED
    std::string label = "NSSF";        // NSSF, NHIF or PAYE
    std::string numberField = "NSSFNO";  // NSSFNO, NHIFNO or PINNO
};

class TfmAnnual {
public:
    TfmAnnual();
    // history: the tax history joined to the employees, ordered by department, employee, month.
    void prepare(Dataset& history, const CompanyInfo& c, const AnnualSettings& s, bool sortByDepartment);
    Report& report() { return report_; }
    std::string description = "The year's contributions month by month for each employee, with department and company totals.";

private:
    Report report_;
    CompanyInfo c_;
    AnnualSettings s_;
    FrameTexts frame_;
    std::unique_ptr<MemorySource> rows_;
    Group* dept_ = nullptr;
    std::vector<Sum*> months_;  // 12 months, then the total
};

}  // namespace zuna::report

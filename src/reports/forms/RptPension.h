// Pension reports: the pension analysis (each member's current and cumulative contributions,
// own and the company's) and the pension annual report (employee plus employer pension month
// by month over the tax year, from the tax history).
#pragma once

#include <array>
#include <memory>
#include <string>

#include "engine/Dataset.h"
#include "reports/engine/RowSource.h"
#include "reports/forms/FormKit.h"

namespace zuna::report {

class TfmPensionAnal {
public:
    TfmPensionAnal();
    void prepare(Dataset& rows, const CompanyInfo& c, bool byDepartment);
    Report& report() { return report_; }
    std::string description = "Pension contributions of the month and of the year so far, the employee's own and the "
                              "company's, by department.";

private:
    Report report_;
    RowReader row_;
    FrameTexts frame_;
    Group* dept_ = nullptr;
};

class TRptPensannal {
public:
    TRptPensannal();
    // history: the tax history joined to the employees, ordered by department, employee, month;
    // months: the tax year's month numbers in its order (the columns).
    void prepare(Dataset& history, const CompanyInfo& c, const std::array<int, 12>& months, bool byDepartment);
    Report& report() { return report_; }
    std::string description = "Pension of the tax year month by month, the employee's and the employer's together, with "
                              "department and company totals.";

private:
    Report report_;
    FrameTexts frame_;
    std::array<std::string, 12> heads_;
    std::unique_ptr<MemorySource> rows_;
    Group* dept_ = nullptr;
    std::vector<Sum*> months_;
};

}  // namespace zuna::report

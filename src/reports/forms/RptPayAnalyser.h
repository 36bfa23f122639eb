// The annual pay analyses over the tax year's closed months: per employee (each pay code,
// the statutory deductions, total earnings, total deductions and net pay, month by month with
// the year's total) and per department (each pay code summed over the department). Their
// lines are made one employee (one department) at a time from the month cross-tab, so a
// company of any size prints in the memory of one employee.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "reports/MonthCrossTab.h"
#include "reports/engine/RowSource.h"
#include "reports/forms/FormKit.h"
#include "reports/forms/RptAnalysisNew.h"

namespace zuna::report {

// One printed line of an annual analysis.
struct YearLine {
    enum Kind { Code = 0, Figure = 1, Heading = 2, Net = 3, Total = 4 };
    Kind kind = Code;
    std::string caption;
    std::array<double, 12> months{};
    double total() const;
};

// The lines of an employee's year: codes whose year is not 0, the statutory lines, totals.
std::vector<YearLine> EmployeeYearLines(const EmployeeYear& e, const std::vector<CodeName>& codes, const CompanyInfo& c);
// The code lines of a department (the codes summed over its employees) and its total line:
// earnings minus deductions, month by month.
std::vector<YearLine> DepartmentYearLines(const std::array<std::array<double, kCrossTabColumns>, 12>& sums,
                                          const std::vector<CodeName>& codes);

class YearLinesSource;

class YearAnalysisForm {
public:
    explicit YearAnalysisForm(bool byDepartment);
    virtual ~YearAnalysisForm();
    // The cross-tab stays the caller's and must outlive the report's layout.
    void prepare(MonthCrossTab& tab, std::vector<CodeName> codes, const CompanyInfo& c);
    Report& report() { return report_; }
    std::string description;

protected:
    bool byDept_;
    Report report_;
    FrameTexts frame_;
    std::array<std::string, 12> heads_;
    std::unique_ptr<YearLinesSource> src_;
    std::string lastDept_;  // of the last section heading printed
    int closed_ = 12;       // months of the year covered; the others print blank
};

class TrptPayanalyse : public YearAnalysisForm {
public:
    TrptPayanalyse();
};

class TrptDeptPayanalyse : public YearAnalysisForm {
public:
    TrptDeptPayanalyse();
};

}  // namespace zuna::report

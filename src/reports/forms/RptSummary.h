// The summarised payroll report: two lines per employee (earnings above, deductions, net pay
// and overdraft below) with branch, department and section totals, the company's totals and
// the number of employees listed.
#pragma once

#include <array>
#include <string>

#include "engine/Dataset.h"
#include "reports/forms/FormKit.h"

namespace zuna::report {

// The three figures worked out per employee in whole units, each field rounded first.
struct SummaryFigures {
    double loan1 = 0, otherEarnings = 0, otherDeductions = 0;
};
SummaryFigures SummaryFiguresOf(double e1, double e2, double e3, double e5, double e6, double e7, double totearn,
                                double totded, double paye, double nssf, double nhif, double lasc, double d1, double l1,
                                double lbal1, double ln1);

class TfmPaySummary {
public:
    TfmPaySummary();
    void prepare(Dataset& rows, const CompanyInfo& c, const SortChoice& sort);
    Report& report() { return report_; }
    std::string description = "Summarised payroll: each employee's earnings, deductions and net pay on two lines, with "
                              "group and company totals.";

    // The 18 figure columns: upper line, then lower line.
    static constexpr int kColumns = 18;

private:
    double figure(int column);
    Report report_;
    RowReader row_;
    SortGroups groups_;
    FrameTexts frame_;
    CompanyInfo c_;
    std::array<Sum*, kColumns> sums_{};
};

}  // namespace zuna::report

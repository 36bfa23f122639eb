// The P9A benefits sheet "CALCULATION OF BENEFITS": one page per employee with each benefit in
// kind, its months and its value for the year.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "reports/TaxCards.h"
#include "reports/engine/Report.h"
#include "reports/engine/RowSource.h"

namespace zuna::report {

struct BenefitLine {
    std::string description;
    double rate = 0, vamount = 0, factor = 0, ytd = 0;
    int counter = 0;
    bool active = false;
};
struct BenefitSheet {
    std::string empno, surname, othernames, pinno;
    std::vector<BenefitLine> lines;
};

// The sheet's months and amount of one benefit: an active benefit counts the current month too,
// at the value the month close will add to its year to date.
std::pair<int, double> BenefitYear(const BenefitLine& b, bool kenya);

// The employees' benefits in employee and code order (the user's job group; active employees
// and those who left during the tax year).
std::vector<BenefitSheet> ReadBenefitSheets(TdmPayroll& dm, const TaxYear& year, const std::string& jobGroup);

class TfmP9B {
public:
    TfmP9B();
    void prepare(const std::vector<BenefitSheet>& sheets, const CompanyParticulars& company);
    Report& report() { return report_; }
    std::string description = "Calculation of benefits for the tax deduction cards, one page per employee.";

private:
    void build();
    Report report_;
    std::unique_ptr<MemorySource> rows_;
    CompanyParticulars co_;
};

}  // namespace zuna::report

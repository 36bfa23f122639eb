// Rwanda's returns: the annual PAYE declaration's employee list (RRA-PAY-AD1-E06) and tax return,
// and the quarterly social-security declaration (CSR).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "reports/TaxCards.h"
#include "reports/engine/Report.h"
#include "reports/engine/RowSource.h"

namespace zuna::report {

// The annual declaration: the employee list (TPayAd1E06) or, taxReturn = true, the year's sums
// per employee (TRRA2).
class TPayAd1E06 {
public:
    explicit TPayAd1E06(bool taxReturn = false);
    void prepare(const std::vector<CardEmployee>& cards, const CompanyParticulars& company);
    Report& report() { return report_; }
    std::string description;

private:
    void build();
    bool taxReturn_;
    Report report_;
    std::unique_ptr<MemorySource> rows_;
    CompanyParticulars co_;
};

// "Employer 5 %": the employer's share from the employee's 3 %, whole units (halves to even).
double EmployerCsr(double employeeNssf);

class TQtlyCSRrpt {
public:
    TQtlyCSRrpt();
    void prepare(const std::vector<CardEmployee>& cards, const CompanyParticulars& company, int quarter);
    Report& report() { return report_; }
    std::string description = "Quarterly social-security declaration (CSR).";
    std::string printedOn;  // "dd/mm/yyyy HH:MM:SS"; now when empty

private:
    void build();
    Report report_;
    std::unique_ptr<MemorySource> rows_;
    CompanyParticulars co_;
    int quarter_ = 1;
};

}  // namespace zuna::report

// One monthly deduction per employee: the NSSF and PAYE returns of Kenya and the LASC return,
// with the employer's registration number, department and company totals.
#pragma once

#include "reports/forms/FormKit.h"

namespace zuna::report {

enum class TaxMode { Nssf, Paye, Lasc };

class TfmTaxes {
public:
    TfmTaxes();
    void prepare(Dataset& rows, TaxMode mode, const CompanyInfo& c, bool sortByDepartment);
    Report& report() { return report_; }
    TaxMode mode() const { return mode_; }
    // The amount printed for the current row: NSSF counts the standard contribution twice
    // (employee and employer) and the voluntary part once, each rounded to a whole number.
    double amount();
    std::string description;

private:
    Report report_;
    RowReader row_;
    CompanyInfo c_;
    FrameTexts frame_;
    TaxMode mode_ = TaxMode::Nssf;
    std::string employerLine_, regHead_, regField_;
    SortGroups groups_;
    Sum* sum_ = nullptr;
};

}  // namespace zuna::report

// The coinage analysis: how many notes and coins of each value the cashier draws to pay the
// cash-paid employees, per employee, per group and in all, with the summary of coinage.
#pragma once

#include <vector>

#include "reports/forms/FormKit.h"

namespace zuna::report {

struct Denomination {
    const char* field;  // count column of the coin analysis table
    const char* head;   // "1,000/="
    const char* label;  // "1,000/= Notes"
    double value;
};
const std::vector<Denomination>& Denominations();  // 20,000 down to 0.05

class TfmCoinage {
public:
    TfmCoinage();
    void prepare(Dataset& rows, const CompanyInfo& c, const SortChoice& sort);
    Report& report() { return report_; }
    std::string description = "Notes and coins of each value to draw for the cash-paid employees' net pay.";

private:
    void placeColumns(bool kenya);
    Report report_;
    RowReader row_;
    CompanyInfo c_;
    FrameTexts frame_;
    SortGroups groups_;
    Sum* nett_ = nullptr;
    std::vector<Sum*> counts_;
    // Elements of each count column (heads, lines, totals) by denomination, and the signature.
    std::vector<std::vector<Element*>> columns_;
    std::vector<Element*> signature_;
};

}  // namespace zuna::report

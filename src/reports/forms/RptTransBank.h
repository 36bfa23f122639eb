// One letter per employee bank branch, listing the bank-transfer (or cheque) employees who
// bank there, with a grand total after the last letter.
#pragma once

#include "reports/forms/RptBanktrans.h"

namespace zuna::report {

class TfmBankTrans2 {
public:
    TfmBankTrans2();
    void prepare(Dataset& rows, const CompanyInfo& c, const Signatories& s);
    Report& report() { return report_; }
    std::string description = "One letter to each employee bank branch with the amounts to credit.";

private:
    Report report_;
    RowReader row_;
    CompanyInfo c_;
    Signatories s_;
    Group *bankGroup_ = nullptr, *branchGroup_ = nullptr;
    Sum* sum_ = nullptr;
    int line_ = 0;
};

}  // namespace zuna::report

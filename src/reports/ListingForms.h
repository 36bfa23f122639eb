// The forms of the pay-code reports (Earnings and Deductions tabs), the employee listings and
// registers (Permanent tab) and the Management tab's input forms, batch, benefit and transfer
// reports, held by the report preparer.
#pragma once

#include "engine/Dataset.h"
#include "reports/engine/RowSource.h"
#include "reports/forms/RptCodes.h"
#include "reports/forms/RptEmplist.h"
#include "reports/forms/RptRegisters.h"
#include "reports/forms/RptTrans.h"

namespace zuna::report {

struct ListingForms {
    TfmRepTrans repTrans;
    TfmLoans loans;
    TfmLoans2 loans2;
    TfmSavings savings;
    TfmEmplist emplist;
    TfrmEmpdetail empdetail;
    TfmInputfm inputfm;
    TfmBasicIn basicIn;
    TfmParamsList paramsList;
    TfmCodes codes;
    TfmRptBatches batches;
    TfmRptBenefits benefits;
    TEmpentfm empentfm;
    TUnusedrlfRpt unusedRelief;
    TOverdrawnrpt overdrawn;
    TDaysOffRpt daysOff;
    TfmTaxAdjRpt taxAdj;
    TfmEFITransfer efiTransfer;
    // The benefits with their taxable values, as the benefits report reads them.
    MemorySource benefitRows{{"EMPNO", "EMPNAME", "EMPDEPT", "DEPARTMENT", "DESCRIPTION", "RATE", "VAMOUNT", "VACTUAL"}};
};

// A pay code of the Earnings or Deductions tab: its family letter ("E", "D", "L", "S") and
// number within the family; FNO outside 1 to 60 has none.
struct PaycodeFamily {
    char letter = 0;
    int slot = 0;
};
PaycodeFamily FamilyOf(int fno);

}  // namespace zuna::report

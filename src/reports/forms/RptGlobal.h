// The pay adjustment report of the pay rise: every employee's old and new basic pay, house
// allowance and fixed overtime and the arrears due, by department with "Departmental Total"
// and "Grand Total", and the key of the settings used. Landscape A4.
#pragma once

#include <string>
#include <vector>

#include "entry/fmEdGlobal.h"
#include "reports/engine/Report.h"

namespace zuna::report {

struct GlobalRptSettings {
    std::string company;
    std::string title;  // kPayRiseChecking or kPayRiseFinal
    // The key, as the dialog's texts.
    std::string percent, minimumHousing, arrearsMonths;
    std::string printedOn;  // now when empty
};

class TfmGlobalRpt {
public:
    TfmGlobalRpt();
    void prepare(const std::vector<PayRiseRow>& rows, const GlobalRptSettings& s);
    Report& report() { return report_; }

private:
    void build();
    Report report_;
    GlobalRptSettings s_;
    MemorySource rows_;
};

}  // namespace zuna::report

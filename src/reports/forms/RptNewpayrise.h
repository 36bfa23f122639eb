// "New Pay Analysis - With Overtime Arrears": per employee, the overtime of the tax year's closed
// months at the old rates beside the overtime at the new basic of each stamped new gross, with the
// differences; only employees whose differences add up to more than 0. Printing it from the
// new-pay window then writes the differences as overtime arrears (a step of its own, not done by
// painting the report). Landscape A4.
#pragma once

#include <string>
#include <vector>

#include "period/EdArrears.h"
#include "reports/engine/Report.h"

namespace zuna::report {

constexpr const char* kNewpayRiseTitle = "New Pay Analysis - With Overtime Arrears";

class TNewpayrise {
public:
    TNewpayrise();
    // rows: every employee's overtime; those not due are left out.
    void prepare(const std::vector<arrears::OvertimeArrears>& rows, const std::string& company,
                 const std::string& printedOn = {});
    Report& report() { return report_; }
    size_t rowCount() const { return rows_.rowCount(); }

private:
    void build();
    Report report_;
    std::string company_, printedOn_;
    MemorySource rows_;
};

}  // namespace zuna::report

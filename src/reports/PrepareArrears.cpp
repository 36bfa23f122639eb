// The report of the back-dated pay rise the report preparer makes.
#include "app/fmVarGlobal.h"
#include "period/EdArrears.h"
#include "reports/ReportItems.h"

namespace zuna::report {

void ReportPreparer::PrepareNewpayRise() {
    const std::vector<arrears::OvertimeArrears> rows =
        arrears::OvertimeArrearsAll(dm_, arrears::ReadArrearsParameters(dm_));
    const CompanyInfo c = company();
    newpayrise.prepare(rows, c.name, c.printedOn);
    sql_ = "Select * from PayY2005 a, Payrf04 b\nWhere a.Empno = b.Empno\nand a.Paymonth = b.TMonth\nOrder by a.Empno,PayMonth";
    filter_.clear();
    made(newpayrise.report(), kNewpayRiseTitle);
}

}  // namespace zuna::report

// New pay month by month: one employee's closed months of the current tax year (payy2005) beside
// the tax each month carried (TAXCH of the tax history), with the tax the month would carry at the
// new gross pay; the stamping of the new gross on the months of arrears; and the overtime arrears
// of every employee (old overtime against overtime at the new basic), whose write-back into E19
// and E20 of the transaction records is a step of its own. No widgets.
#pragma once

#include <string>
#include <vector>

#include "period/fmArrears.h"

namespace zuna::arrears {

// The figures of one closed month at new pay P (the employee's keyed new gross) and stamped new
// gross M (the month's own NEWPAY).
struct NewPayMonth {
    std::string empno, month, year;
    Money gross = 0;    // E1 + E2 of the month
    Money stamped = 0;  // M
    Money raise = 0, arrears = 0;
    Money oldTax = 0;  // TAXCH
    Money newTax = 0, addTax = 0;
    Money e5 = 0, e6 = 0, rate5 = 0, rate6 = 0;
    Money ot1 = 0, ot2 = 0;
    Money earnings = 0;  // S: the month's earnings with the derived ones priced on the new pay
};

// The header of the new-pay window for one employee.
struct NewPayHeader {
    std::string empno, name;
    bool found = false;
    Money currentGross = 0, newGross = 0, raise = 0, arrears = 0;
};
NewPayHeader NewPayHeaderOf(TdmPayroll& dm, const std::string& empno, const ArrearsParameters& p);

// The employees of the transaction table in its order (the window's navigator).
std::vector<std::string> TransactionEmployees(TdmPayroll& dm);

// The employee's closed months of the tax year with their new-pay figures, in month order. Throws,
// naming the employee, when a stamped gross is below the minimum housing or hours meet a month of 0
// hours.
std::vector<NewPayMonth> NewPayMonths(TdmPayroll& dm, const std::string& empno, const ArrearsParameters& p);

// Keys the new gross pay of an employee (NEWPAY of his transaction record); one transaction.
void SetNewPay(TdmPayroll& dm, const std::string& empno, Money newGross);

// "&Update": the employee's current new gross on his closed months of the tax year, in month order,
// while the month number is not above AMONTHS (read afresh). One transaction; returns the months
// stamped.
int StampNewPay(TdmPayroll& dm, const std::string& empno);

// Overtime arrears of one employee over the closed months of the tax year, each month at its own
// stamped new gross (no stamp, no new overtime).
struct OvertimeArrears {
    std::string empno;
    Money oldGross = 0, newGross = 0;
    Money oldOt1 = 0, newOt1 = 0, oldOt2 = 0, newOt2 = 0;
    Money hours15 = 0, hours20 = 0;
    Money delta1() const { return newOt1 - oldOt1; }
    Money delta2() const { return newOt2 - oldOt2; }
    // Reported, and written back, only when the two differences add up to more than 0.
    bool due() const { return delta1() + delta2() > 0; }
};
// Every employee with closed months, in employee order.
std::vector<OvertimeArrears> OvertimeArrearsAll(TdmPayroll& dm, const ArrearsParameters& p);

// The write-back printing the overtime analysis runs: for every employee due, E19 = the
// time-and-a-half difference when above 0 and E20 = the double-time difference when above 0. One
// transaction; returns the transaction records written.
int WriteOvertimeArrears(TdmPayroll& dm);

}  // namespace zuna::arrears

// Arrears of a back-dated pay rise. The operator keys each employee's new gross pay (NEWPAY of the
// transaction record); the new gross is split into basic pay and house allowance, the overtime of
// the month is priced on the new basic, the monthly raise times the months of arrears gives the
// pay arrears, and the tax on the arrears is the band tax. "Update" writes all of it for the next
// computation to pay and tax: E1, E2, E11 (pay arrears), E19 and E20 (overtime arrears) of the
// transaction record, TAXADJ, OLDPAY, INCRAMNT and INCRDATE of the employee, and one row of the
// pay-adjustment history. No widgets: the arrears window and `zuna arrears` both call this.
#pragma once

#include <string>
#include <vector>

#include "calc/CalcRules.h"
#include "data/ZunaData.h"
#include "engine/Date.h"

namespace zuna {

namespace arrears {

using calc::Money;

struct Split {
    Money basic = 0, housing = 0;
};
// A new gross pay N as basic and house allowance: B = Round(N / 1.15) when the rest N - B is above
// the minimum housing, otherwise B = N - minimum; housing N - B. A gross below the minimum has no
// sound split: the callers refuse it.
Split SplitGross(Money newGross, Money minimumHousing);

struct Overtime {
    Money ot1 = 0, ot2 = 0;
};
// Overtime on a basic pay: hours at time and a half (RATE5) and at double time (RATE6) over the
// hours of a working month, each rounded.
Overtime NewOvertime(Money rate5Hours, Money rate6Hours, Money basic, Money monthHours);

// The tax of an amount by the five bands of the schedule (the same method in every country),
// rounded; 0 for 0.
Money ArrearsTax(const calc::TaxSchedule& bands, Money amount);

// The rise of a month: the new gross above the current one, or 0.
Money RaiseOf(Money newGross, Money currentGross);

// The company's figures every arrears computation reads.
struct ArrearsParameters {
    int months = 0;            // AMONTHS
    Date cutOff;               // CUTTOFF, kept but read by no computation
    Money minimumHousing = 0;  // MINHOUSING
    Date periodEnd;            // EDATE
    Money hours = 0;           // HOURS of the tax tables
    calc::TaxSchedule bands{};
};
ArrearsParameters ReadArrearsParameters(TdmPayroll& dm);
// Stores the two fields the arrears window edits.
void SaveArrearsParameters(TdmPayroll& dm, int months, const Date& cutOff);

// One transaction record as the arrears grid shows it.
struct ArrearsRow {
    std::string empno, name;
    bool hasEmployee = false;  // a transaction record without its employee is never written
    bool left = false;         // ESTATUS "D"
    Money e1 = 0, e2 = 0, e5 = 0, e6 = 0, rate5 = 0, rate6 = 0;
    Money currentGross = 0, newGross = 0, raise = 0, arrears = 0;
    bool priced = false;  // new gross above 0: basic, housing, overtime and tax below are set
    Money basic = 0, housing = 0, ot1 = 0, ot2 = 0, newTax = 0;
    std::string refusal;  // why this row cannot be updated ("" when it can)
};

// Every transaction record with its calculated columns, in the table's order.
std::vector<ArrearsRow> ArrearsRows(TdmPayroll& dm, const ArrearsParameters& p);

constexpr const char* kUpdateQuestion = "Are you sure you want to update\n\rRemember this process cannot be undone";
constexpr const char* kStillInInput = "Still in Input Mode";
constexpr const char* kUpdated = "Updated";
constexpr const char* kNoNewRecords = "No New Records Allowed";

struct ArrearsUpdateResult {
    int updated = 0;
    int skippedLeft = 0;        // employees who have left
    int skippedNoEmployee = 0;  // transaction records without their employee
};

// The update, in one transaction, reading AMONTHS and the other figures afresh. Every row with a
// new gross above 0 whose employee has not left is updated. Refused before anything is written,
// naming the employee, when a new gross is below the minimum housing, when overtime hours meet a
// month of 0 hours, or when the employee already has his pay adjustment recorded.
ArrearsUpdateResult UpdateArrears(TdmPayroll& dm);

}  // namespace arrears

}  // namespace zuna

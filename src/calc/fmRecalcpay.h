// Recalculation of closed months after a back-dated pay rise: every snapshot pair of a closed
// month of the current tax year (employee row of paytemp1, transaction row of paytemp0) gets the
// rise on its basic pay, a house allowance of at least the minimum, its earnings derived from
// basic pay recomputed, and then the month's pay figures through the stages of the monthly
// computation (no pro-rating, no benefits table, no analysis, tax history or coins). The live
// tables of the current month are not touched. No widgets: the recalculation window and
// `zuna recalc` both call Recalculate.
//
// The recalculation is one transaction: it lands whole or not at all, so pressing Recalculate
// again after a failure part-way never raises a month twice by accident.
#pragma once

#include <string>
#include <vector>

#include "calc/CalcRules.h"
#include "data/ZunaData.h"
#include "engine/Date.h"

namespace zuna {

namespace calc {

// The rise on a basic pay b at rate p (10 % is 0.10), compounded twice:
// Round(p x b) + Round(p x (b + Round(p x b))); 10 % of 10000 is 1000 + 1100 = 2100.
Money CompoundedRise(Money basic, Money rate);

// The house allowance that goes with a new basic pay: 15 % of it, rounded, or the minimum when
// the minimum is greater.
Money HousingForBasic(Money newBasic, Money minimumHousing);

// An earning derived from basic pay by its pay code's record type, before unit rounding:
// "H" basic / hours x rate x factor; "D" (basic + housing) / hours x 8 x rate x factor;
// "C" (basic + housing) / hours x rate x factor; "M" (basic + housing) x rate x factor;
// any other type rate x factor.
Money DerivedEarning(const std::string& recType, Money basic, Money housing, Money hours, Money rate, Money factor);
// Whether a record type divides by the month's hours.
bool DerivedByHours(const std::string& recType);

}  // namespace calc

// A closed month: two-digit month and four-digit year, as the snapshots and payy2005 key them.
struct ClosedMonth {
    std::string mm, yyyy;
};
// The closed months of the current tax year, oldest first: from the first month of the tax year
// (January in Kenya, July elsewhere) up to the month before the current period.
std::vector<ClosedMonth> ClosedMonthsOfTaxYear(TdmPayroll& dm);

struct RecalcOptions {
    long double percent = 0;         // "Increase Basic By :" in percent
    long double minimumHousing = 0;  // "Minimum Housing :"
    Date today;                      // INCRDATE of a raised row; today's date when null
};

// What a recalculation covers (or covered).
struct RecalcSummary {
    std::vector<std::string> months;  // "mm/yyyy" of the closed months of the tax year, oldest first
    int pairs = 0;                    // snapshot pairs recomputed (each changes two rows)
    int leaversSkipped = 0;           // snapshot rows of leavers outside their leaving month
    int withoutTransactions = 0;      // employee snapshots without their transaction snapshot
    int rowsChanged() const { return pairs * 2; }
};

class TfmRecalcLogic {
public:
    static constexpr const char* kCaption = "Recalculate";
    static constexpr const char* kNoClosedMonths =
        "No month of the current tax year has been closed: there is nothing to recalculate";

    explicit TfmRecalcLogic(TdmPayroll& dm);

    // The closed months of the current tax year and what a recalculation would change; reads only.
    RecalcSummary Plan();

    // The recalculation, in one transaction. Throws EngineError (nothing written) when there is no
    // closed month, the percentage or the minimum is not a number of sense, the hours of the month
    // are 0 while an earning is derived by hours, or any write fails.
    RecalcSummary Recalculate(const RecalcOptions& options);

private:
    TdmPayroll& dm_;
};

}  // namespace zuna

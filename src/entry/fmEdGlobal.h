// The general pay rise, without widgets: a percentage on basic pay, a minimum house allowance,
// months of arrears, an engagement-date window and up to five old-to-new amounts of fixed
// overtime. A test run computes the rows and writes nothing; the update writes every row in one
// transaction and hands back the rows written, so the final report shows exactly what landed.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "data/ZunaData.h"
#include "engine/Date.h"

namespace zuna {

constexpr const char* kPayRiseChecking = "PAY ADJUSTMENT - CHECKING";
constexpr const char* kPayRiseFinal = "PAY ADJUSTMENT - FINAL";

// The dialog's texts, as typed.
struct PayRiseTexts {
    std::string percent = "0.00";
    std::string minimumHousing = "0";
    std::string arrearsMonths = "0";
    std::string engagedAfter;  // "Employment Date >"; empty: no lower limit
    std::string cutOff;        // "< = Cut-of-Date"; empty: no upper limit
    std::array<std::string, 5> oldOvertime{"0.00", "0.00", "0.00", "0.00", "0.00"};
    std::array<std::string, 5> newOvertime{"0.00", "0.00", "0.00", "0.00", "0.00"};
};

struct PayRiseSettings {
    double increasePercent = 0;
    long long minimumHousing = 0;
    long long arrearsMonths = 0;
    std::optional<Date> engagedAfter, cutOff;
    std::array<double, 5> oldOvertime{}, newOvertime{};
};

// Reads the texts: dates first ("'%s' is not a valid date"), then the numbers ("'%s' is not a
// valid floating point value", "'%s' is not a valid integer value"). EntryError on the first fault.
PayRiseSettings ReadPayRise(const PayRiseTexts& t);

// One employee of the pay rise: the old values, the new ones and the arrears due.
struct PayRiseRow {
    std::string empno, name, dept, deptName;
    double oldBasic = 0, oldHousing = 0, oldOvertime = 0;
    double newBasic = 0, newHousing = 0, newOvertime = 0, arrears = 0;
    bool prorated = false;  // the basic pay was taken from CPAY (a joiner or leaver being pro-rated)
};

// The rise of one employee from E1, E2, E7 and CPAY (CPAY > 0 is the full pay of a pro-rated
// month: the rise is taken on it).
PayRiseRow ComputePayRise(const PayRiseSettings& s, double e1, double e2, double e7, double cpay);

// The active employees with a known department, in the engagement window, by department and
// number, with their rises. Nothing is written.
std::vector<PayRiseRow> PayRiseRows(TdmPayroll& dm, const PayRiseSettings& s);
// The same rows written into the transaction records in one transaction: E1 (and CPAY when it
// held the full pay), E2, E7 and E10 (the arrears, replacing what it held).
std::vector<PayRiseRow> ApplyPayRise(TdmPayroll& dm, const PayRiseSettings& s);

// A whole number as typed ("'%s' is not a valid integer value" otherwise).
long long ReadInteger(const std::string& text);
// A decimal number as typed ("'%s' is not a valid floating point value" otherwise).
double ReadFloat(const std::string& text);

}  // namespace zuna

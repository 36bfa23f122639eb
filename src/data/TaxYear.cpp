/*
 * Maps a country and a date to a tax year that starts in January or in July, and turns a benefit's
 * factor, value and rate into the value shown and the month's taxable amount.
 */
#include "data/TaxYear.h"

#include "app/fmVarGlobal.h"

namespace zuna {

TaxYear TaxYear::of(const std::string& country, const Date& d) {
    TaxYear t;
    t.calendar = country == "K";
    // Outside the calendar case, a date before July belongs to the year that began the previous
    // July: 15 March 2009 gives firstYear 2008, and yearOfMonth(3) then gives 2009.
    t.firstYear = t.calendar || d.month >= 7 ? d.year : d.year - 1;
    return t;
}

std::array<int, 12> TaxYear::months() const {
    std::array<int, 12> m{};
    // For a July year, i = 0 gives (6 % 12) + 1 = 7, i = 5 gives 12 and i = 6 wraps to (12 % 12) +
    // 1 = 1.
    for (int i = 0; i < 12; ++i) m[i] = calendar ? i + 1 : (i + 6) % 12 + 1;
    return m;
}

int TaxYear::yearOfMonth(int month) const { return calendar || month >= 7 ? firstYear : firstYear + 1; }

std::string TaxYear::heading() const {
    return calendar ? std::to_string(firstYear) : std::to_string(firstYear) + "/" + std::to_string(firstYear + 1);
}

Date TaxYear::first() const { return calendar ? Date(firstYear, 1, 1) : Date(firstYear, 7, 1); }
Date TaxYear::last() const { return calendar ? Date(firstYear, 12, 31) : Date(firstYear + 1, 6, 30); }

bool TaxYear::contains(const Date& d) const { return !d.isNull() && d >= first() && d <= last(); }

long double BenefitMonthlyPounds(bool kenya, long double vactual, long double rate) {
    const long double v = kenya ? Round(vactual / 20) : Round(vactual);
    return v >= rate ? v : rate;
}

long double BenefitShownValue(bool kenya, long double factor, long double vamount, long double rate) {
    if (kenya) {
        const long double x = factor > 0 && vamount > 0 ? Round(factor / 100 * vamount / 20) : vamount / 20;
        return rate * 20 > x * 20 ? rate : x * 20;
    }
    // Example: factor 10 on a value of 240000 gives 24000 a year, 2000 a month and 100 after
    // dividing by 20; a rate of 120 would be returned instead.
    const long double x = factor > 0 && vamount > 0 ? Round(factor / 100 * vamount / 12 / 20) : vamount / 20;
    return rate > x ? rate : x;
}

long double BenefitMonthlyValue(bool kenya, long double factor, long double vamount, long double rate) {
    return BenefitMonthlyPounds(kenya, BenefitShownValue(kenya, factor, vamount, rate), rate) * 20;
}

}  // namespace zuna

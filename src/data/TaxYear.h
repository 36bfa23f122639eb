// The tax year and a benefit's monthly taxable value: the two rules every tax deduction card,
// employer return, the computation and the month close share.
#pragma once

#include <array>
#include <string>

#include "engine/Date.h"

namespace zuna {

// Kenya's tax year is the calendar year; Uganda, Tanzania and Rwanda run July to June.
struct TaxYear {
    int firstYear = 0;      // the calendar year the tax year starts in
    bool calendar = true;   // January to December

    // The tax year that holds a date (the current period's EDATE, as a rule) in a country.
    static TaxYear of(const std::string& country, const Date& d);

    // Month numbers in the order of the year: 1..12, or 7..12 then 1..6.
    std::array<int, 12> months() const;
    // The calendar year a month of this tax year falls in.
    int yearOfMonth(int month) const;
    // "2009", or "2009/2010".
    std::string heading() const;
    Date first() const;
    Date last() const;
    // A date falls in the tax year; no date falls in none.
    bool contains(const Date& d) const;
};

// The month's taxable value of one active benefit in kind, in pounds of 20 units: its value as
// the benefits table shows it (vactual: currency in Kenya, pounds elsewhere), rounded to whole
// pounds, at least its prescribed rate. The computation adds it to BENEFIT.
long double BenefitMonthlyPounds(bool kenya, long double vactual, long double rate);

// The value the benefits table shows (VActual) from the benefit's factor, value and rate: in
// Kenya the value in currency, or the rate in pounds when the rate is higher; elsewhere pounds.
long double BenefitShownValue(bool kenya, long double factor, long double vamount, long double rate);

// The same month's taxable value in currency (pounds x 20): what the month close adds to the
// benefit's year to date and what the benefits sheet prints for the current month.
long double BenefitMonthlyValue(bool kenya, long double factor, long double vamount, long double rate);

}  // namespace zuna

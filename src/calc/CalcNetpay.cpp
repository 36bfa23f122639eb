// Union dues, loan repayments and interest, net pay with the overdraft, the coin split, and
// the progress gauge of the run.
#include <algorithm>
#include <string>

#include "app/fmVarGlobal.h"
#include "calc/CalcRules.h"

namespace zuna::calc {

// With UTYPE set, dues are URATE percent of basic plus house allowance, capped at UNIONMAX; for
// example 2 percent of 10000 plus 2000 gives 240. A zero URATE leaves the dues at the struct's
// initial value.
UnionDues UnionDuesOf(const TaxParameters& p, Money basic, Money houseAllowance) {
    UnionDues u;
    if (p.UTYPE != 0) {
        if (p.URATE != 0) {
            u.union_ = Round((basic + houseAllowance) * p.URATE / 100);
            if (u.union_ > p.UNIONMAX) u.union_ = p.UNIONMAX;
        }
    } else {
        // Otherwise basic pay picks a band: up to URANGE_[0] pays URATE_[0], each later band is
        // bounded by the next limit, and above URANGE_[4] pays URATE_[5].
        const Money b = basic;
        const auto& r = p.URANGE_;
        const auto& a = p.URATE_;
        if (b <= r[0]) u.union_ = a[0];
        else if (r[0] < b && b <= r[1]) u.union_ = a[1];
        else if (r[1] < b && b <= r[2]) u.union_ = a[2];
        else if (r[2] < b && b <= r[3]) u.union_ = a[3];
        else if (r[3] < b && b <= r[4]) u.union_ = a[4];
        else if (r[4] < b) u.union_ = a[5];
    }
    u.cotu = p.UCOTU;
    return u;
}

// The repayment is capped at what is owed: balance 100, no new loan and repayment 150 gives 100.
Money LoanRepayment(Money balance, Money newLoan, Money repayment) {
    return balance + newLoan - repayment >= 0 ? repayment : balance + newLoan;
}

LoanInterest LoanInterestOf(const TaxParameters& p, Money balance, Money newLoan, std::optional<Money> rate,
                            bool lowInterest, bool wholeUnits) {
    LoanInterest r;
    Money owed = balance + newLoan;
    Money interest = 0, prescribed = 0;
    // Without a rate, both the charged and the prescribed interest stay 0. LOWINT1 is divided by
    // 12, so it is used as a yearly rate.
    if (rate) {
        interest = owed * *rate / 100;
        if (lowInterest) prescribed = owed * (p.LOWINT1 / 12) / 100;
    }
    r.interest = UnitRound(interest, wholeUnits);
    // The benefit of a cheap loan is the interest the prescribed rate would have charged above
    // the interest charged. A loan dearer than the prescribed rate is no benefit, and never a
    // negative one that would take taxable pay down.
    r.benefit = lowInterest && owed >= p.LOWINT2 ? std::max(prescribed - r.interest, Money(0)) : Money(0);
    return r;
}

// A shortfall becomes the overdraft and net pay is floored at 0. For example, gross 500 and
// deductions 650 give net -150, overdraft 150 and nett 0. ODCR carries the overdraft in both
// branches.
NetPay NetPayOf(Money grossPay, Money totalDeductions) {
    NetPay n;
    n.net = grossPay - totalDeductions;
    n.overdraft = n.net < 0 ? -n.net : 0;
    if (n.net > 0) {
        n.nett = n.net;
        n.odcr = n.overdraft;
    } else {
        n.nett = 0;
        n.odcr = n.overdraft;
    }
    return n;
}

// The split is greedy in cents, largest denomination first. For example, 1234.55 gives one
// thousand, one two hundred, one twenty, one ten, four ones, one half unit and one five cents.
CoinCounts CoinsOf(Money netPay, bool uganda) {
    CoinCounts c;
    Money cents = Round(netPay * 100);
    // Zero or negative pay leaves every count at 0.
    if (!(cents > 0)) return c;
    std::int64_t r = static_cast<std::int64_t>(cents);
    auto take = [&r](std::int64_t& count, std::int64_t denomination) {
        count = r / denomination;
        r -= count * denomination;
    };
    if (uganda) {
        take(c.twentyThousand, 2000000);
        take(c.tenThousand, 1000000);
        take(c.fiveThousand, 500000);
    }
    take(c.thousand, 100000);
    take(c.fiveHundred, 50000);
    take(c.twoHundred, 20000);
    take(c.hundred, 10000);
    take(c.fifty, 5000);
    take(c.twenty, 2000);
    take(c.ten, 1000);
    take(c.five, 500);
    take(c.one, 100);
    take(c.halfUnit, 50);
    take(c.tenCents, 10);
    c.fiveCents = r / 5;
    return c;
}

// Under 100 records, each row adds 100 / n in whole steps, so 30 records add 3 per row. From 100
// records on, 400 records give a step of 25 after a threshold of 75 rows.
RunGauge::RunGauge(int recordCount) : n_(recordCount) {
    if (n_ <= 0) return;
    const long double p = 100.0L / n_;
    if (p > 1) {
        perRowMode_ = true;
        perRow_ = 100 / n_;
        return;
    }
    const long double x = 100.0L / n_ * 100;
    step_ = std::stoi(FormatMask(static_cast<double>(x), "0"));
    threshold_ = 100 - static_cast<int>(Trunc(x));
}

// The gauge never passes 100, and it does not move without records.
int RunGauge::row() {
    if (n_ <= 0) return value_;
    if (perRowMode_) {
        value_ += perRow_;
    } else if (counter_ >= threshold_) {
        value_ += step_;
        counter_ = 0;
    }
    if (value_ > 100) value_ = 100;
    ++counter_;
    return value_;
}

}  // namespace zuna::calc

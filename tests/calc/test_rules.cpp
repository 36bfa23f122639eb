// The arithmetic of the computation stages, case by case, at the edges where a wrong
// comparison, rounding direction or order of operations changes the amount.
#include <gtest/gtest.h>

#include "calc/CalcRules.h"

using namespace zuna;
using namespace zuna::calc;

namespace {

// The schedule of the examples: five bands of 10000 with 10, 15, 20, 25, 30 percent.
TaxSchedule exampleSchedule() {
    // Each band reads lower bound, upper bound, percent, then the tax of all lower bands together:
    // 1000 is 10 % of band 1's 10000, 2500 adds 15 % of band 2's 10000, 4500 adds 20 % of band 3's
    // and 7000 adds 25 % of band 4's.
    return {{{10000, 20000, 10, 0}, {20000, 30000, 15, 1000}, {30000, 40000, 20, 2500}, {40000, 50000, 25, 4500},
             {50000, 99999999, 30, 7000}}};
}

Date d(int y, int m, int day) { return Date(y, m, day); }

}  // namespace

// A joiner on 21 June in a 30-day June is paid for days 21 to 30, so 30000 x 10 / 30 = 10000, and
// CPAY keeps the full 30000. A second run starts from CPAY, not from the cut E1, so it lands on
// the same 10000. The next month puts CPAY back into E1 and clears it. A leaver is paid up to the
// day before leaving: 30 of the 31 July days.
TEST(ProRating, JoinersLeaversAndTheMonthAfter) {
    struct Case {
        const char* what;
        Date start, end, engaged, left;
        double e1, cpay;
        double wantE1, wantCpay;
        int wantDays;
        // Rounding the cut pay to whole units is the default. The one case that clears it rounds
        // 1000.7 x 10 / 30 = 333.566... to the nearest 0.05, which is 333.55.
        bool whole = true;
    } cases[] = {
        {"joiner on the 21st of June", d(2009, 6, 1), d(2009, 6, 30), d(2009, 6, 21), {}, 30000, 0, 10000, 30000, 10},
        {"joiner's second run keeps CPAY", d(2009, 6, 1), d(2009, 6, 30), d(2009, 6, 21), {}, 10000, 30000, 10000, 30000, 10},
        {"month after joining: full pay back", d(2009, 7, 1), d(2009, 7, 31), d(2009, 6, 21), {}, 10000, 30000, 30000, 0, 0},
        {"leaver on the last day", d(2009, 7, 1), d(2009, 7, 31), d(2001, 1, 1), d(2009, 7, 31), 31000, 0, 30000, 31000, 30},
        {"leaver on the first day is paid nothing", d(2009, 7, 1), d(2009, 7, 31), {}, d(2009, 7, 1), 31000, 0, 0, 31000, 0},
        {"joining and leaving: the joiner's figure wins", d(2009, 7, 1), d(2009, 7, 31), d(2009, 7, 11), d(2009, 7, 20), 31000, 0,
         21000, 31000, 21},
        {"a tie goes to the even unit: 2.5 to 2", d(2009, 6, 1), d(2009, 6, 30), d(2009, 6, 30), {}, 75, 0, 2, 75, 1},
        {"a tie goes to the even unit: 3.5 to 4", d(2009, 6, 1), d(2009, 6, 30), d(2009, 6, 30), {}, 105, 0, 4, 105, 1},
        {"to the nearest 0.05 without whole units", d(2009, 6, 1), d(2009, 6, 30), d(2009, 6, 21), {}, 1000.7, 0, 333.55,
         1000.7, 10, false},
        {"no dates: nothing changes", d(2009, 6, 1), d(2009, 6, 30), {}, {}, 30000, 0, 30000, 0, 0},
        {"a future joiner keeps CPAY where it is", d(2009, 6, 1), d(2009, 6, 30), d(2009, 8, 1), {}, 30000, 12000, 30000,
         12000, 0},
    };
    for (const Case& c : cases) {
        BasicPay p;
        p.e1 = c.e1;
        p.cpay = c.cpay;
        // ProRateBasic writes E1, CPAY and the day count back into p, so each case starts from a
        // fresh BasicPay.
        ProRateBasic(c.start, c.end, c.engaged, c.left, c.whole, p);
        EXPECT_DOUBLE_EQ(static_cast<double>(p.e1), c.wantE1) << c.what;
        EXPECT_DOUBLE_EQ(static_cast<double>(p.cpay), c.wantCpay) << c.what;
        EXPECT_EQ(p.daysWorked, c.wantDays) << c.what;
    }
}

// With NSSF at 5 %, Kenya's cap is MAXNSSF 200. The second case lifts the cap to 1000, so 4019 x 5
// % = 200.95 shows the truncation to 200.5 instead of being capped. A Kenya member passes the
// voluntary amount through as vnssf; a non-member gets nothing.
TEST(Nssf, EachCountryItsBaseRoundingAndCap) {
    TaxParameters p;
    p.NSSF = 5;
    p.MAXNSSF = 200;
    p.MAXNSSF2 = 600;
    struct Case {
        const char* what;
        Nssf got;
        double nssf, vnssf;
    } cases[] = {
        {"Kenya 200.05 truncates to 200.0", NssfKenya(p, true, 4001, 0), 200, 0},
        {"Kenya 200.95 truncates to 200.5", [&] { TaxParameters q = p; q.MAXNSSF = 1000; return NssfKenya(q, true, 4019, 0); }(),
         200.5, 0},
        {"Kenya cap applies at equality", NssfKenya(p, true, 4000, 0), 200, 0},
        {"Kenya cap", NssfKenya(p, true, 90000, 300), 200, 300},
        {"Kenya non-member", NssfKenya(p, false, 90000, 300), 0, 0},
        {"Kenya negative pay gives 0", NssfKenya(p, true, -5000, 0), 0, 0},
        {"Uganda 6172.5 to the nearest 5, tie to even: 6170", NssfUganda(p, true, 123450), 6170, 0},
        {"Uganda has no cap", NssfUganda(p, true, 100000), 5000, 0},
        {"Rwanda 2500.75 -> 2500.5 -> 2500", NssfRwanda(p, true, 50015, 50), 2500, 50},
        {"Rwanda has no cap", NssfRwanda(p, true, 100000, 0), 5000, 0},
        {"Tanzania on basic pay, truncated to 0.5", NssfTanzania(p, true, 4019), 200.5, 0},
    };
    // Uganda's 123450 gives 6172.5, halfway between 6170 and 6175, and it goes to 6170, the even
    // multiple of 5. Rwanda first truncates 2500.75 to 2500.5, then rounds that tie to the even
    // 2500, and it keeps the vnssf of 50 as given.
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(static_cast<double>(c.got.nssf), c.nssf) << c.what;
        EXPECT_DOUBLE_EQ(static_cast<double>(c.got.vnssf), c.vnssf) << c.what;
    }
}

// MAXNSSF2 is a ceiling on statutory and voluntary together. 200 + 500 = 700 is over 600, which
// leaves room for only 400 voluntary. The room never goes below zero, so a ceiling of 100 under
// the statutory 200 keeps NSSF at 200 and takes nothing voluntary.
TEST(Nssf, VoluntaryPartIsCarriedInsideNssf) {
    struct Case {
        const char* what;
        bool voluntary;
        double nssf, vnssf, max2;
        double wantNssf, wantVnssf;
    } cases[] = {
        {"over the ceiling: cut to what fits, NSSF at the ceiling", true, 200, 500, 600, 600, 400},
        {"under the ceiling: added", true, 200, 500, 800, 700, 500},
        {"exactly at the ceiling: added", true, 200, 400, 600, 600, 400},
        {"no voluntary flag: dropped", false, 200, 500, 800, 200, 0},
        {"a ceiling under the statutory part takes nothing voluntary", true, 200, 500, 100, 200, 0},
    };
    for (const Case& c : cases) {
        TaxParameters p;
        p.MAXNSSF2 = c.max2;
        Nssf n{c.nssf, c.vnssf};
        VoluntaryNssf(p, c.voluntary, n);
        EXPECT_DOUBLE_EQ(static_cast<double>(n.nssf), c.wantNssf) << c.what;
        EXPECT_DOUBLE_EQ(static_cast<double>(n.vnssf), c.wantVnssf) << c.what;
        // Whatever the case, the standard part is what the reports print.
        EXPECT_GE(static_cast<double>(n.nssf - n.vnssf), 0) << c.what;
    }
}

// BandAmount checks every band with both bounds inclusive. 7200 lies inside both 6000 to 7999 and
// 7000 to 7500, so it takes 280, while 7600 falls back to 300. A value between two bands, such as
// 5999.5, or above all of them finds nothing and gives 0.
TEST(BandTables, HighestBandContainingTheValue) {
    NhifTable nhif{};
    nhif[0] = {0, 5999, 150};
    nhif[1] = {6000, 7999, 300};
    nhif[2] = {7000, 7500, 280};  // overlaps band 2: the later band wins
    struct Case {
        double value, want;
    } cases[] = {{5999.5, 0}, {6000, 300}, {5999, 150}, {1, 150}, {7200, 280}, {7600, 300}, {7999.01, 0}, {1e9, 0},
                 {0, 0} /* the unused bands 0 to 0 come later and hold 0 */};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(static_cast<double>(BandAmount(nhif, c.value)), c.want) << c.value;
    LascTable empty{};
    // A table left all zero holds only bands of 0 to 0, so 12345 matches none of them.
    EXPECT_DOUBLE_EQ(static_cast<double>(BandAmount(empty, 12345)), 0);
}

// The tax is the band's fixed figure plus the rate on the part above its lower bound, and only
// that part is rounded. 20000.5 puts 0.5 into band 2; 15 % of it is 0.075, which rounds to 0, so
// the tax stays 1000. 48250 puts 8250 into band 4; 25 % is 2062.5, which goes to the even 2062,
// and adding 4500 gives 6562.
TEST(BandTax, KenyaAndRwandaFiveBands) {
    TaxSchedule s = exampleSchedule();
    TaxSchedule gap = s;
    // Moving band 2's lower bound to 20001 opens a gap, and 20000.5 falls into it. The tax there
    // is 0, not band 1's 1000.
    gap[1].lower = 20001;
    struct Case {
        const char* what;
        const TaxSchedule& schedule;
        double c, want;
    } cases[] = {
        {"at the first lower bound", s, 10000, 0},
        {"below it", s, 5000, 0},
        {"nothing chargeable", s, 0, 0},
        {"negative", s, -100, 0},
        {"top of band 1", s, 20000, 1000},
        {"inside band 2", s, 25000, 1750},
        {"band 5 is open", s, 60000, 10000},
        {"just into band 2, the band's part rounded", s, 20000.5, 1000},
        {"a tie in the band's part goes to even", s, 48250, 6562},
        {"between an upper bound and the next lower bound", gap, 20000.5, 0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(static_cast<double>(BandTaxKenya(c.schedule, c.c)), c.want) << c.what;
}

// When relief is exempt, the whole amount is taxed at the flat rate of its band with no fixed
// figure: 25000 x 15 % = 3750. Otherwise the tax is progressive, like Kenya's: 35000 gives 2500 +
// 20 % of 5000 = 3500. Either way band 4 takes everything above 40000, so 55000 never reaches band
// 5's 30 %.
TEST(BandTax, UgandaProgressiveAndReliefExempt) {
    TaxSchedule s = exampleSchedule();
    struct Case {
        const char* what;
        double c;
        bool exempt;
        double want;
    } cases[] = {
        {"exempt: flat rate of band 2 on all of it", 25000, true, 3750},
        {"exempt: band 4 has no upper bound", 45000, true, 11250},
        {"exempt: above band 4's stated upper bound still band 4", 55000, true, 13750},
        {"exempt below the first band", 9000, true, 0},
        {"progressive band 1", 15000, false, 500},
        {"progressive band 3", 35000, false, 3500},
        {"progressive band 4 is open", 55000, false, 8250},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(static_cast<double>(BandTaxUganda(s, c.c, c.exempt)), c.want) << c.what;
}

TEST(BandTax, TanzaniaIsNotRounded) {
    TaxSchedule s = exampleSchedule();
    // The band's part keeps its fraction: 15 % of 5000.5 adds 750.075 to band 1's 1000.
    EXPECT_DOUBLE_EQ(static_cast<double>(BandTaxTanzania(s, 25000.5)), 1750.075);
    EXPECT_DOUBLE_EQ(static_cast<double>(BandTaxTanzania(s, 10000)), 0);
    EXPECT_DOUBLE_EQ(static_cast<double>(BandTaxTanzania(s, 45000)), 5750);  // band 4 is open
    EXPECT_DOUBLE_EQ(static_cast<double>(BandTaxTanzania(s, 15000.01)), 500.001);
}

// The insurance relief is RELF3 percent of the yearly premium spread over 12 months and capped at
// RELF2. 60000 x 15 % / 12 = 750; 600000 would give 7500 and is held at 5000; 1000 gives 12.5,
// which goes to the even 12. The exempt case with a negative premium gets neither relief.
TEST(Reliefs, InsuranceReliefCappedAndPersonalReliefUnlessExempt) {
    TaxParameters p;
    p.RELF1 = 1162;
    p.RELF2 = 5000;
    p.RELF3 = 15;
    struct Case {
        double premium;
        bool exempt;
        double insurance, personal;
    } cases[] = {{60000, false, 750, 1162}, {600000, false, 5000, 1162}, {0, false, 0, 1162}, {-100, true, 0, 0},
                 {1000, false, 12, 1162} /* 12.5 to even */};
    for (const Case& c : cases) {
        Reliefs r = ReliefsOf(p, c.exempt, c.premium);
        EXPECT_DOUBLE_EQ(static_cast<double>(r.insurance), c.insurance) << c.premium;
        EXPECT_DOUBLE_EQ(static_cast<double>(r.personal), c.personal) << c.premium;
    }
}

// ChargeablePayOf sums taxable pay, the other-source income when its second argument is true, and
// housing benefit less rent kept with its half unit (6000 - 999.5 = 5000.5). The benefit of 10
// enters as 200. Pension allowable and mortgage relief are then taken off. When the employee is
// not liable, the result is 0 whatever the inputs.
TEST(ChargeablePay, HousingLessRentIsNotTruncatedAndPayeLiabilityGates) {
    ChargeableInputs in;
    in.taxablePay = 40000;
    in.otherSource = 5000;
    in.housingBenefit = 6000;
    in.rent = 999.5;
    in.benefitPounds = 10;
    in.pensionAllowable = 1200;
    in.mortgageRelief = 3000;
    EXPECT_DOUBLE_EQ(static_cast<double>(ChargeablePayOf(in, true)), 40000 + 5000 + 5000.5 + 200 - 1200 - 3000);
    EXPECT_DOUBLE_EQ(static_cast<double>(ChargeablePayOf(in, false)), 40000 + 5000.5 + 200 - 1200 - 3000);
    in.liable = false;
    EXPECT_DOUBLE_EQ(static_cast<double>(ChargeablePayOf(in, true)), 0);
}

// Tax due is the adjustment plus the tax charged, less both reliefs. Relief brought forward
// absorbs the due tax first, and only the rest is deducted as PAYE. A negative due becomes relief
// carried forward. In every case MISC9 is the relief carried less the relief brought forward: 200
// - 2000 = -1800 in the first.
TEST(TaxSettlement, ReliefBroughtForwardAbsorbsTheTax) {
    struct Case {
        const char* what;
        double adj, charged, personal, insurance, relcfwd;
        double due, taxded, cfwd, paye, misc9;
    } cases[] = {
        {"relief brought forward larger than the tax", 0, 3000, 1200, 0, 2000, 1800, 0, 200, 0, -1800},
        {"no relief brought forward", 0, 3000, 1200, 0, 0, 1800, 1800, 0, 1800, 0},
        {"exactly used up", 0, 3000, 1200, 0, 1800, 1800, 0, 0, 0, -1800},
        {"not liable: the reliefs are unused", 0, 0, 1162, 300, 0, -1462, 0, 1462, 0, 1462},
        {"tax adjustment adds", 500, 3000, 1200, 100, 0, 2200, 2200, 0, 2200, 0},
        {"tax paid elsewhere exceeds the tax", 0, -700, 1162, 0, 0, -1862, 0, 1862, 0, 1862},
    };
    for (const Case& c : cases) {
        TaxSettlement t = SettleTax(c.adj, c.charged, Reliefs{c.personal, c.insurance}, c.relcfwd);
        EXPECT_DOUBLE_EQ(static_cast<double>(t.taxDue), c.due) << c.what;
        EXPECT_DOUBLE_EQ(static_cast<double>(t.taxDeducted), c.taxded) << c.what;
        EXPECT_DOUBLE_EQ(static_cast<double>(t.reliefCarried), c.cfwd) << c.what;
        EXPECT_DOUBLE_EQ(static_cast<double>(t.paye), c.paye) << c.what;
        EXPECT_DOUBLE_EQ(static_cast<double>(t.misc9), c.misc9) << c.what;
    }
}

// When both of the employee's rates are 0, PEN_SELF and PEN_COMP apply, and each result is cut
// down to a multiple of 0.05. So 10001.4 x 5 % = 500.07 becomes 500.05, and 10 % = 1000.14 becomes
// 1000.10. EXPECT_NEAR absorbs the binary error of such decimals.
TEST(Pension, PercentagesAlternativeSchemeAndAllowance) {
    TaxParameters p;
    p.PEN_SELF = 5;
    p.PEN_COMP = 10;
    p.PEN_FIXED = 20000;
    struct Case {
        const char* what;
        bool pensionable;
        double pfself, pfcomp, basic;
        std::optional<Money> alt;
        double self, company, alternative;
    } cases[] = {
        {"company rates when the employee's are 0, truncated to 0.05", true, 0, 0, 10001.4, std::nullopt, 500.05, 1000.10},
        {"500.049 becomes 500", true, 0, 0, 10000.98, std::nullopt, 500.0, 1000.05},
        {"500.5 stays", true, 0, 0, 10010, std::nullopt, 500.5, 1001},
        {"the employee's own rates", true, 7, 3, 20000, std::nullopt, 1400, 600},
        {"not pensionable", false, 7, 3, 20000, std::nullopt, 0, 0},
        {"alternative scheme replaces the percentages", true, 0, 0, 20000, Money(2500), 0, 0},
    };
    for (const Case& c : cases) {
        Pension r = PensionOf(p, c.pensionable, c.pfself, c.pfcomp, c.basic, c.alt);
        EXPECT_NEAR(static_cast<double>(r.self), c.self, 1e-9) << c.what;
        EXPECT_NEAR(static_cast<double>(r.company), c.company, 1e-9) << c.what;
        EXPECT_DOUBLE_EQ(static_cast<double>(r.alternative), c.alt ? static_cast<double>(*c.alt) : 0) << c.what;
    }
    // Only a savings code of a pensionable employee names an alternative scheme.
    EXPECT_EQ(AlternativeSchemeSlot(true, 55), 5);
    // Savings codes 51 to 60 map to slots 1 to 10. Codes 50 and 61 fall outside that range and
    // give 0.
    EXPECT_EQ(AlternativeSchemeSlot(true, 51), 1);
    EXPECT_EQ(AlternativeSchemeSlot(true, 60), 10);
    EXPECT_EQ(AlternativeSchemeSlot(true, 50), 0);
    EXPECT_EQ(AlternativeSchemeSlot(true, 61), 0);
    EXPECT_EQ(AlternativeSchemeSlot(false, 55), 0);
    // PensionAllowance caps the amount at PEN_FIXED, so 20000.5 drops to 20000, while 1234.5 keeps
    // its fraction.
    EXPECT_DOUBLE_EQ(static_cast<double>(PensionAllowance(p, 20000)), 20000);
    EXPECT_DOUBLE_EQ(static_cast<double>(PensionAllowance(p, 20000.5)), 20000);
    EXPECT_DOUBLE_EQ(static_cast<double>(PensionAllowance(p, 1234.5)), 1234.5);
}

TEST(MortgageRelief, InterestPaidUpToTheCap) {
    TaxParameters p;
    p.MAXMORT = 12500;
    // Interest paid counts in full up to MAXMORT, the cap itself included, and not at all when the
    // flag is off.
    EXPECT_DOUBLE_EQ(static_cast<double>(MortgageReliefOf(p, true, 9000)), 9000);
    EXPECT_DOUBLE_EQ(static_cast<double>(MortgageReliefOf(p, true, 12500)), 12500);
    EXPECT_DOUBLE_EQ(static_cast<double>(MortgageReliefOf(p, true, 15000)), 12500);
    EXPECT_DOUBLE_EQ(static_cast<double>(MortgageReliefOf(p, false, 9000)), 0);
}

TEST(Housing, EachCountryTheGreaterOrTheSmallerOfTheRent) {
    // Kenya takes the greater of 15 % of the first two amounts and the third: 15 % of 40000 = 6000
    // beats 5000, and 8000 beats 6000.
    EXPECT_DOUBLE_EQ(static_cast<double>(HousingBenefitOf(HousingValueKenya(40000, 0, 5000))), 6000);
    EXPECT_DOUBLE_EQ(static_cast<double>(HousingBenefitOf(HousingValueKenya(40000, 0, 8000))), 8000);
    EXPECT_DOUBLE_EQ(static_cast<double>(HousingBenefitOf(HousingValueKenya(40000, 2000, 5000))), 6300);
    // Uganda takes the smaller: with pay of 20000 its 3750 is under the 5000.
    EXPECT_DOUBLE_EQ(static_cast<double>(HousingBenefitOf(HousingValueUganda(40000, 0, 5000))), 5000);
    EXPECT_DOUBLE_EQ(static_cast<double>(HousingBenefitOf(HousingValueUganda(20000, 0, 5000))), 3750);
    // Rwanda takes the greater of 20 % of 200000 - 1000 - 8000 = 38200 and 10000. In the next
    // case, 20 % of 20000 - 1000 - 600 = 3680 loses to 10000.
    EXPECT_DOUBLE_EQ(static_cast<double>(HousingBenefitOf(HousingValueRwanda(200000, 0, 1000, 8000, 0, 10000))), 38200);
    EXPECT_DOUBLE_EQ(static_cast<double>(HousingBenefitOf(HousingValueRwanda(20000, 0, 1000, 600, 0, 10000))), 10000);
    // The fraction is dropped; the net value is the whole part of benefit less rent.
    EXPECT_DOUBLE_EQ(static_cast<double>(HousingBenefitOf(6000.75)), 6000);
    // Unlike ChargeablePayOf, which kept 5000.5, this drops the fraction to 5000. With no benefit
    // the result stays negative instead of stopping at 0.
    EXPECT_DOUBLE_EQ(static_cast<double>(NetHousingOf(6000, 999.5)), 5000);
    EXPECT_DOUBLE_EQ(static_cast<double>(NetHousingOf(0, 1500)), -1500);
}

TEST(Benefits, TaxableValueInPoundsAtLeastTheRate) {
    // With true, the amount is divided by 20 before it is compared with the rate: 2500 gives 125.
    // With false it is only rounded to whole units, and 60 is raised to the rate of 100.
    EXPECT_DOUBLE_EQ(static_cast<double>(BenefitAddition(true, 1500, 100)), 100);  // 75 pounds < 100
    EXPECT_DOUBLE_EQ(static_cast<double>(BenefitAddition(true, 2500, 100)), 125);
    EXPECT_DOUBLE_EQ(static_cast<double>(BenefitAddition(true, 2510, 100)), 126);  // 125.5 to even
    EXPECT_DOUBLE_EQ(static_cast<double>(BenefitAddition(false, 140.4, 100)), 140);  // already in pounds
    EXPECT_DOUBLE_EQ(static_cast<double>(BenefitAddition(false, 60, 100)), 100);
}

TEST(UnionDues, PercentageWithCapAndTheScaleOnBasicPay) {
    TaxParameters p;
    p.UTYPE = 1;
    p.URATE = 2;
    p.UNIONMAX = 400;
    p.UCOTU = 20;
    // With UTYPE 1 the dues are a URATE percentage capped at UNIONMAX, COTU is the fixed UCOTU,
    // and a rate of 0 charges no dues.
    EXPECT_DOUBLE_EQ(static_cast<double>(UnionDuesOf(p, 20000, 5000).union_), 400);  // 500 capped
    EXPECT_DOUBLE_EQ(static_cast<double>(UnionDuesOf(p, 10000, 2500).union_), 250);
    EXPECT_DOUBLE_EQ(static_cast<double>(UnionDuesOf(p, 10000, 2500).cotu), 20);
    p.URATE = 0;
    EXPECT_DOUBLE_EQ(static_cast<double>(UnionDuesOf(p, 20000, 5000).union_), 0);

    // With UTYPE 0 the dues come from a scale on basic pay. Each URANGE bound is inclusive, so
    // 5000 pays 100 and 5000.01 pays 150. Anything above the fifth bound pays the sixth rate. The
    // second argument is held at 99999 so only basic pay varies.
    TaxParameters s;
    s.UTYPE = 0;
    s.URANGE_ = {5000, 10000, 20000, 40000, 80000};
    s.URATE_ = {100, 150, 200, 300, 400, 500};
    struct Case {
        double basic, want;
    } cases[] = {{0, 100}, {5000, 100}, {5000.01, 150}, {10000, 150}, {20000, 200}, {40000, 300},
                 {80000, 400}, {80000.5, 500}, {1e7, 500}};
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(static_cast<double>(UnionDuesOf(s, c.basic, 99999).union_), c.want) << c.basic;
}

TEST(Loans, RepaymentNeverExceedsWhatIsOwed) {
    // The repayment is the instalment, or what is owed counting the new loan if that is smaller.
    // 1000 + 500 covers an instalment of 1500; 1000 alone does not.
    EXPECT_DOUBLE_EQ(static_cast<double>(LoanRepayment(1000, 0, 1500)), 1000);
    EXPECT_DOUBLE_EQ(static_cast<double>(LoanRepayment(1000, 500, 1500)), 1500);
    EXPECT_DOUBLE_EQ(static_cast<double>(LoanRepayment(1000, 0, 300)), 300);
    EXPECT_DOUBLE_EQ(static_cast<double>(LoanRepayment(0, 0, 0)), 0);
}

// The monthly prescribed rate is LOWINT1 / 12 = 1.5 %. Interest is charged on balance plus new
// loan, so 6000 + 4000 at 1 % = 100. The benefit is the prescribed interest less what was charged,
// 150 - 100 = 50. It arises only when the loan reaches LOWINT2 5000, which 4000 does not, and it
// never falls below zero.
TEST(Loans, InterestAndLowInterestBenefit) {
    TaxParameters p;
    p.LOWINT1 = 18;
    p.LOWINT2 = 5000;
    struct Case {
        const char* what;
        double balance, newLoan;
        std::optional<Money> rate;
        bool low;
        bool whole;
        double interest, benefit;
    } cases[] = {
        {"ordinary loan at 1 %", 10000, 0, Money(1), false, true, 100, 0},
        {"low interest: 1.5 % a month prescribed, 1 % charged", 6000, 4000, Money(1), true, true, 100, 50},
        {"low interest under the minimum loan", 4000, 0, Money(1), true, true, 40, 0},
        {"low interest at a rate above the prescribed one: no benefit, not a negative one", 10000, 0, Money(2), true, true, 200, 0},
        {"low interest at the prescribed rate", 10000, 0, Money(1.5), true, true, 150, 0},
        {"no rate: no interest", 10000, 0, std::nullopt, true, true, 0, 0},
        {"interest to whole units, tie to even", 250, 0, Money(1), false, true, 2, 0},
        {"interest to 0.05 without whole units", 1234, 0, Money(1), false, false, 12.35, 0},
    };
    // Interest rounds like pay: 2.5 goes to the even 2, and without whole units 12.34 goes to the
    // nearest 0.05, which is 12.35.
    for (const Case& c : cases) {
        LoanInterest r = LoanInterestOf(p, c.balance, c.newLoan, c.rate, c.low, c.whole);
        EXPECT_NEAR(static_cast<double>(r.interest), c.interest, 1e-9) << c.what;
        EXPECT_NEAR(static_cast<double>(r.benefit), c.benefit, 1e-9) << c.what;
    }
}

TEST(NetPay, OverdraftCarriedWhenDeductionsExceedPay) {
    struct Case {
        double gross, deductions, net, nett, odcr;
    } cases[] = {{50000, 12000, 38000, 38000, 0}, {10000, 10000, 0, 0, 0}, {10000, 10300, -300, 0, 300}};
    for (const Case& c : cases) {
        calc::NetPay n = NetPayOf(c.gross, c.deductions);
        EXPECT_DOUBLE_EQ(static_cast<double>(n.net), c.net);
        EXPECT_DOUBLE_EQ(static_cast<double>(n.nett), c.nett);
        EXPECT_DOUBLE_EQ(static_cast<double>(n.odcr), c.odcr);
    }
}

TEST(Coins, NotesAndCoinsOfACashPayment) {
    using A = std::array<std::int64_t, 15>;
    // The lambda lays the counts out in the order of the header comment below, largest note first,
    // so each expected array reads against that header.
    auto flat = [](const CoinCounts& c) {
        return A{c.twentyThousand, c.tenThousand, c.fiveThousand, c.thousand, c.fiveHundred, c.twoHundred, c.hundred, c.fifty,
                 c.twenty, c.ten, c.five, c.one, c.halfUnit, c.tenCents, c.fiveCents};
    };
    // 2745.65 splits as 2 x 1000 + 500 + 200 + 2 x 20 + 5 + 0.50 + 0.10 + 0.05. The 20000, 10000
    // and 5000 notes are counted only for Uganda. Of 1234.04, the 0.04 is below the smallest coin
    // and is not counted.
    struct Case {
        const char* what;
        double net;
        bool uganda;
        A want;
    } cases[] = {
        // 20000 10000 5000 | 1000 500 200 100 50 20 10 5 1 0.50 0.10 0.05
        {"2,745.65 outside Uganda", 2745.65, false, {0, 0, 0, 2, 1, 1, 0, 0, 2, 0, 1, 0, 1, 1, 1}},
        {"large notes only in Uganda", 35000, true, {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"the same outside Uganda", 35000, false, {0, 0, 0, 35, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"whole multiples of ten cents count exactly", 0.3, false, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0}},
        {"fifteen cents", 1.15, false, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 1}},
        {"cents under five are not paid out", 1234.04, false, {0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0, 4, 0, 0, 0}},
        {"nothing", 0, true, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(flat(CoinsOf(c.net, c.uganda)), c.want) << c.what;
}

TEST(RunGauge, StepsByTheRowCount) {
    // row() returns the gauge value after each row. With 50 rows each row adds 2, and with 3 rows
    // each adds 33.
    auto trace = [](int n) {
        RunGauge g(n);
        std::vector<int> v;
        for (int i = 0; i < n; ++i) v.push_back(g.row());
        return v;
    };
    // 50 employees: 2 per row.
    auto g50 = trace(50);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(g50[static_cast<size_t>(i)], 2 * (i + 1));
    // 3 employees: 33 per row (the end of the run shows 100).
    EXPECT_EQ(trace(3), (std::vector<int>{33, 66, 99}));
    // 400 employees: step 25 at the 76th row, then every 75th; full long before the end.
    auto g400 = trace(400);
    // With 400 rows the gauge stays at 0 up to index 74. It then moves 25 at a time every 75 rows
    // and is full at index 300, a hundred rows before the end.
    EXPECT_EQ(g400[74], 0);
    EXPECT_EQ(g400[75], 25);
    EXPECT_EQ(g400[149], 25);
    EXPECT_EQ(g400[150], 50);
    EXPECT_EQ(g400[225], 75);
    EXPECT_EQ(g400[300], 100);
    EXPECT_EQ(g400[399], 100);
    // 100 employees: the whole step at the first row.
    EXPECT_EQ(trace(100)[0], 100);
    // 160: 62.5 rounds to 63 and is added at the 39th row; the second step fills it.
    auto g160 = trace(160);
    // With 160 rows the first step of 63 lands at index 38, and the second step takes the gauge to
    // 100 at index 76.
    EXPECT_EQ(g160[37], 0);
    EXPECT_EQ(g160[38], 63);
    EXPECT_EQ(g160[76], 100);
    // With no rows, row() returns 0, and finish() sets the gauge to 100, the value an empty run
    // ends on.
    RunGauge none(0);
    EXPECT_EQ(none.row(), 0);
    none.finish();
    EXPECT_EQ(none.value(), 100);
}

// Arrears of a back-dated rise: the split of a new gross, the new overtime and the band tax alone,
// then the arrears update, the month-by-month new pay with its stamping, and the overtime arrears
// write-back on a small company; each refusal leaves every table as it was.
#include <gtest/gtest.h>

#include "calc/CalcFixture.h"
#include "period/EdArrears.h"
#include "period/fmArrears.h"
#include "support/TableDump.h"

using namespace zuna;
using namespace zuna::arrears;
using zuna::test::CalcFixture;
using zuna::test::Fields;

namespace {

// These overloads pick the Value constructor by argument type: V(240) stores an int and V(1.5) a
// double. A string literal matches const char* before bool.
Value V(double d) { return Value(d); }
Value V(int i) { return Value(i); }
Value V(const char* s) { return Value(s); }
Value V(bool b) { return Value(b); }

// Bands of 10000: nothing below 10000, then 10, 15, 20, 25 and 30 %.
calc::TaxSchedule bands() {
    // s{} starts every band zeroed before the five rows are copied in.
    calc::TaxSchedule s{};
    // Each row is lower, upper, rate in percent, and constant. The constant is the tax on the
    // bands below: 10 % of 10000 is 1000, plus 15 % of 10000 gives 2500, then 4500 and 7000.
    const double rows[5][4] = {{10000, 20000, 10, 0}, {20000, 30000, 15, 1000}, {30000, 40000, 20, 2500},
                               {40000, 50000, 25, 4500}, {50000, 99999999, 30, 7000}};
    for (size_t k = 0; k < 5; ++k) s[k] = {rows[k][0], rows[k][1], rows[k][2], rows[k][3]};
    return s;
}

// The expected values fit this rule: housing is gross minus gross / 1.15, raised to the minimum
// when it is not above it, and basic is the rest, in whole units. For 5000 with a minimum of 5000,
// 652 gives way to 5000 and basic is 0.
TEST(ArrearsRules, SplitOfNewGross) {
    struct Case {
        double gross, minimum, basic, housing;
    };
    for (const Case& c : {Case{23000, 5000, 18000, 5000},  // 23000 - 20000 = 3000 is not above 5000
                          Case{46000, 5000, 40000, 6000},  // 6000 is
                          Case{25000, 3000, 21739, 3261},  // 25000 / 1.15 = 21739.13
                          Case{23000, 3000, 20000, 3000},  // equal to the minimum is not above it
                          Case{23000, 0, 20000, 3000},
                          Case{5000, 5000, 0, 5000}}) {
        const Split s = SplitGross(c.gross, c.minimum);
        EXPECT_EQ(static_cast<double>(s.basic), c.basic) << c.gross << " " << c.minimum;
        EXPECT_EQ(static_cast<double>(s.housing), c.housing) << c.gross << " " << c.minimum;
    }
}

TEST(ArrearsRules, NewOvertimeAndBandTax) {
    struct Ot {
        double rate5, rate6, basic, hours, ot1, ot2;
    };
    // The expected figures fit basic / hours × RATE5 × 1.5 for ot1 and × RATE6 × 2 for ot2,
    // rounded half to even. For 21739 with RATE6 4: 90.58 × 4 × 2 = 724.6, which rounds to 725.
    // Zero hours give zero rather than a division.
    for (const Ot& o : {Ot{10, 0, 24000, 240, 1500, 0}, Ot{10, 4, 21739, 240, 1359, 725}, Ot{0, 0, 21739, 0, 0, 0},
                        Ot{1, 1, 300, 240, 2 /* 1.875 */, 2 /* 2.5 to even */}}) {
        const Overtime r = NewOvertime(o.rate5, o.rate6, o.basic, o.hours);
        EXPECT_EQ(static_cast<double>(r.ot1), o.ot1) << o.basic;
        EXPECT_EQ(static_cast<double>(r.ot2), o.ot2) << o.basic;
    }
    struct Tax {
        double amount, tax;
    };
    // Worked figures: 15000 lies in the 10000 band, so (15000 − 10000) × 10 % = 500. For 26159:
    // 6159 × 15 % + 1000 = 1923.85, rounded to 1924. For 60000: 10000 × 30 % + 7000 = 10000. An
    // amount exactly at 10000 pays nothing.
    for (const Tax& t : {Tax{0, 0}, Tax{9000, 0}, Tax{10000, 0}, Tax{15000, 500}, Tax{26159, 1924}, Tax{60000, 10000}}) {
        EXPECT_EQ(static_cast<double>(ArrearsTax(bands(), t.amount)), t.tax) << t.amount;
    }
    // The raise is the new gross minus the current one, never below zero.
    EXPECT_EQ(static_cast<double>(RaiseOf(23000, 20000)), 3000);
    EXPECT_EQ(static_cast<double>(RaiseOf(18000, 20000)), 0);
}

// Kenya, June 2009: minimum housing 3000, three months of arrears, a 240-hour month.
class ArrearsCompany : public ::testing::Test {
protected:
    CalcFixture f{"K", 2009, 6};

    // The schedule is written into the tax table as BRACKET_k, BRACKET_k1, NRATE_k and CONST_k for
    // k from 1 to 5, beside HOURS 240.
    void SetUp() override {
        Fields tax = {{"HOURS", V(240)}};
        const calc::TaxSchedule s = bands();
        for (int k = 1; k <= 5; ++k) {
            const calc::TaxBand& b = s[static_cast<size_t>(k - 1)];
            const std::string n = std::to_string(k);
            tax.push_back({"BRACKET_" + n, V(static_cast<double>(b.lower))});
            tax.push_back({"BRACKET_" + n + "1", V(static_cast<double>(b.upper))});
            tax.push_back({"NRATE_" + n, V(static_cast<double>(b.rate))});
            tax.push_back({"CONST_" + n, V(static_cast<double>(b.constant))});
        }
        f.tax(tax);
        f.system({{"MINHOUSING", V(3000)}, {"AMONTHS", V(3)}});
        for (int fno : {1, 2, 5, 6}) f.code(fno);
        // Code 5 gets factor 1.5 and record type H. The other codes keep the fixture's defaults.
        f.update("payrf03", "FNO = 5", {{"FACTOR", V(1.5)}, {"REC_TYPE", V("H")}});
        // A001's current gross is E1 + E2 = 20000 against NEWPAY 25000. E5 1200 and E6 500 are the
        // overtime already paid, which the new overtime is compared with.
        f.employee("A001", {{"EMPNAME", V("FIRST EMPLOYEE")}, {"TAXADJ", V(0)}},
                   {{"E1", V(16000)}, {"E2", V(4000)}, {"E5", V(1200)}, {"RATE5", V(10)}, {"E6", V(500)},
                    {"RATE6", V(4)}, {"NEWPAY", V(25000)}});
        // No NEWPAY, so no rise: the grid row is not priced and its new tax is 0.
        f.employee("A002", {{"EMPNAME", V("NO RISE")}}, {{"E1", V(30000)}, {"E2", V(0)}});
        f.employee("A003", {{"EMPNAME", V("HAS LEFT")}, {"ESTATUS", V("D")}}, {{"E1", V(10000)}, {"NEWPAY", V(20000)}});
        f.insert("payrf00", "A009", {{"E1", V(1000)}, {"NEWPAY", V(9000)}});  // no employee record
    }
    Value val(const char* table, const char* empno, const char* field) { return f.get(table, field, {{"EMPNO", V(empno)}}); }
};

TEST_F(ArrearsCompany, GridColumnsAndUpdate) {
    const ArrearsParameters p = ReadArrearsParameters(f.dm());
    const std::vector<ArrearsRow> rows = ArrearsRows(f.dm(), p);
    ASSERT_EQ(rows.size(), 4u);
    const ArrearsRow& a = rows[0];
    EXPECT_EQ(a.empno, "A001");
    EXPECT_EQ(a.name, "FIRST EMPLOYEE");
    EXPECT_EQ(static_cast<double>(a.currentGross), 20000);
    EXPECT_EQ(static_cast<double>(a.raise), 5000);
    // 15000 is the raise of 5000 × AMONTHS 3.
    EXPECT_EQ(static_cast<double>(a.arrears), 15000);
    // These are the SplitGross and NewOvertime figures for 25000 with a minimum of 3000 and 240
    // hours, as in the rule cases above.
    EXPECT_EQ(static_cast<double>(a.basic), 21739);
    EXPECT_EQ(static_cast<double>(a.housing), 3261);
    EXPECT_EQ(static_cast<double>(a.ot1), 1359);
    EXPECT_EQ(static_cast<double>(a.ot2), 725);
    EXPECT_EQ(static_cast<double>(a.newTax), 500);  // 10 % of 15000 above 10000
    EXPECT_FALSE(rows[1].priced);
    EXPECT_EQ(static_cast<double>(rows[1].newTax), 0);
    EXPECT_FALSE(rows[3].hasEmployee);

    // The expected counts are one A001 update, one skip for A003 (status D) and one for A009 (no
    // payrf01 row).
    const ArrearsUpdateResult r = UpdateArrears(f.dm());
    EXPECT_EQ(r.updated, 1);
    EXPECT_EQ(r.skippedLeft, 1);
    EXPECT_EQ(r.skippedNoEmployee, 1);
    // E1 and E2 take the new basic and housing, and E11 the arrears. E19 and E20 take the new
    // overtime minus what was paid: 159 and 225.
    EXPECT_EQ(val("payrf00", "A001", "E1").toDouble(), 21739);
    EXPECT_EQ(val("payrf00", "A001", "E2").toDouble(), 3261);
    EXPECT_EQ(val("payrf00", "A001", "E11").toDouble(), 15000);
    EXPECT_EQ(val("payrf00", "A001", "E19").toDouble(), 1359 - 1200);
    EXPECT_EQ(val("payrf00", "A001", "E20").toDouble(), 725 - 500);
    // TAXADJ takes the new tax, OLDPAY the old gross and INCRAMNT the raise. INCRDATE is the June
    // period end.
    EXPECT_EQ(val("payrf01", "A001", "TAXADJ").toDouble(), 500);
    EXPECT_EQ(val("payrf01", "A001", "OLDPAY").toDouble(), 20000);
    EXPECT_EQ(val("payrf01", "A001", "INCRAMNT").toDouble(), 5000);
    EXPECT_EQ(val("payrf01", "A001", "INCRDATE").toDate(), Date(2009, 6, 30));
    // One payhist row records the new basic as an incoming pay adjustment.
    EXPECT_EQ(val("payhist", "A001", "AMOUNT").toDouble(), 21739);
    EXPECT_EQ(val("payhist", "A001", "DETAILS").toString(), "Pay Adjustment");
    EXPECT_EQ(val("payhist", "A001", "STATUS").toString(), "IN");
    EXPECT_EQ(val("payhist", "A001", "TRANSTYPE").toInt(), 1);
    EXPECT_EQ(f.count("payhist"), 1);
    EXPECT_EQ(val("payrf00", "A003", "E1").toDouble(), 10000);  // left: untouched
    EXPECT_EQ(val("payrf00", "A009", "E1").toDouble(), 1000);   // no employee: untouched

    // A second update finds A001's adjustment recorded: refused, nothing changed.
    const auto after = test::DumpTables(f.db());
    try {
        UpdateArrears(f.dm());
        ADD_FAILURE() << "a second update was taken";
    } catch (const EngineError& e) {
        EXPECT_NE(std::string(e.what()).find("A001"), std::string::npos) << e.what();
    }
    EXPECT_EQ(test::DumpTables(f.db()), after);
}

TEST_F(ArrearsCompany, RefusedUpdatesChangeNothing) {
    struct Case {
        const char* what;
        Fields trans;      // on A002
        Fields company;    // tax tables
    };
    for (const Case& c : {Case{"new gross below the minimum housing", {{"NEWPAY", V(2500)}}, {}},
                          Case{"overtime hours with a month of 0 hours", {}, {{"HOURS", V(0)}}}}) {
        SCOPED_TRACE(c.what);
        // A fresh fixture for each case, so one case's data cannot reach the next. Its tax table
        // holds no bands.
        CalcFixture g{"K", 2009, 6};
        g.tax(c.company.empty() ? Fields{{"HOURS", V(240)}} : c.company);
        g.system({{"MINHOUSING", V(3000)}, {"AMONTHS", V(3)}});
        g.employee("A001", {}, {{"E1", V(16000)}, {"E2", V(4000)}, {"RATE5", V(10)}, {"NEWPAY", V(25000)}});
        g.employee("A002", {}, {{"E1", V(1000)}});
        if (!c.trans.empty()) g.update("payrf00", "EMPNO = 'A002'", c.trans);
        ActivateMain(g.dm());
        // The snapshot covers every table, so a refusal that wrote anything before failing is
        // caught.
        const auto before = test::DumpTables(g.db());
        try {
            UpdateArrears(g.dm());
            ADD_FAILURE() << "taken";
        } catch (const EngineError& e) {
            const std::string who = c.trans.empty() ? "A001" : "A002";
            EXPECT_NE(std::string(e.what()).find(who), std::string::npos) << e.what();
        }
        EXPECT_EQ(test::DumpTables(g.db()), before);
    }
}

// Five closed months with their tax history; the employee's new gross 25000.
class NewPayCompany : public ArrearsCompany {
protected:
    void SetUp() override {
        ArrearsCompany::SetUp();
        // AMONTHS becomes 4, replacing the 3 set by the base SetUp.
        f.system({{"AMONTHS", V(4)}});
        for (int m = 1; m <= 5; ++m) {
            char mm[3];
            // Zero-pads the month: 1 becomes "01". Three chars hold the two digits and the
            // terminator.
            std::snprintf(mm, sizeof mm, "%02d", m);
            // Each of months 01 to 05 of 2009 gives A001 a gross of 20000 with 1000 overtime and
            // 1000 tax charged. A002 gets 30000 with 3000 overtime, NEWPAY 31000 and 2000 tax.
            f.insert("payy2005", "A001", {{"Paymonth", V(mm)}, {"PayYear", V("2009")}, {"E1", V(16000)}, {"E2", V(4000)},
                                          {"E5", V(1000)}, {"RATE5", V(10)}});
            f.insert("payy2005", "A002", {{"Paymonth", V(mm)}, {"PayYear", V("2009")}, {"E1", V(30000)}, {"E5", V(3000)},
                                          {"RATE5", V(10)}, {"NEWPAY", V(31000)}});
            f.insert("payrf04", "A001", {{"TMONTH", V(mm)}, {"TAXCH", V(1000)}});
            f.insert("payrf04", "A002", {{"TMONTH", V(mm)}, {"TAXCH", V(2000)}});
        }
        // Last tax year's December: never read.
        f.insert("payy2005", "A001", {{"Paymonth", V("12")}, {"PayYear", V("2008")}, {"E1", V(1)}, {"NEWPAY", V(99999)}});
        f.insert("payrf04", "A001", {{"TMONTH", V("12")}, {"TAXCH", V(7)}});
    }
};

TEST_F(NewPayCompany, MonthsStampingAndAddedTax) {
    ArrearsParameters p = ReadArrearsParameters(f.dm());
    std::vector<NewPayMonth> months = NewPayMonths(f.dm(), "A001", p);
    ASSERT_EQ(months.size(), 5u);
    // Not stamped yet: no new basic, so the overtime is priced at nothing.
    EXPECT_EQ(static_cast<double>(months[0].raise), 5000);
    // 20000 is the raise of 5000 × AMONTHS 4.
    EXPECT_EQ(static_cast<double>(months[0].arrears), 20000);

    // The return value is the count of months stamped.
    EXPECT_EQ(StampNewPay(f.dm(), "A001"), 4);  // AMONTHS 4: months 01 to 04
    months = NewPayMonths(f.dm(), "A001", p);
    // Months 01 to 04 carry NEWPAY 25000, and May stays 0. The 2008 December row below keeps its
    // 99999.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(static_cast<double>(months[i].stamped), 25000) << i;
    EXPECT_EQ(static_cast<double>(months[4].stamped), 0);
    EXPECT_EQ(f.get("payy2005", "NEWPAY", {{"EMPNO", V("A001")}, {"Paymonth", V("12")}}).toDouble(), 99999);
    // Stamped: basic 21739; overtime 21739 / 240 x 10 x 1.5 = 1358.69 -> 1359; earnings 16000 + 4000
    // + 1359; tax of 5000 + 21359 - 200 = 26159 is 1924, 924 more than charged.
    const NewPayMonth& m = months[0];
    EXPECT_EQ(static_cast<double>(m.ot1), 1359);
    EXPECT_EQ(static_cast<double>(m.earnings), 21359);
    EXPECT_EQ(static_cast<double>(m.newTax), 1924);
    EXPECT_EQ(static_cast<double>(m.oldTax), 1000);
    // The added tax is the new tax minus the old: 1924 − 1000.
    EXPECT_EQ(static_cast<double>(m.addTax), 924);
}

TEST_F(NewPayCompany, OvertimeArrearsWrittenOnlyWhenDue) {
    // Stamping first lets the new overtime be priced for months 01 to 04.
    StampNewPay(f.dm(), "A001");
    const ArrearsParameters p = ReadArrearsParameters(f.dm());
    const std::vector<OvertimeArrears> all = OvertimeArrearsAll(f.dm(), p);
    // Both employees have history, so both get a row, whether due or not.
    ASSERT_EQ(all.size(), 2u);
    // A001: old 5 x 1000, new 4 x 1359 (May is not stamped).
    EXPECT_EQ(all[0].empno, "A001");
    EXPECT_EQ(static_cast<double>(all[0].oldOt1), 5000);
    // 4 × 1359 = 5436.
    EXPECT_EQ(static_cast<double>(all[0].newOt1), 4 * 1359);
    EXPECT_TRUE(all[0].due());
    // A002: 31000 gives basic 26957 and overtime 1685 a month, below the 3000 paid: not due.
    EXPECT_LT(static_cast<double>(all[1].delta1()), 0);
    EXPECT_FALSE(all[1].due());

    const auto before = test::DumpTable(f.db(), "payrf00");
    EXPECT_EQ(val("payrf00", "A001", "E19").isNull() || val("payrf00", "A001", "E19").toDouble() == 0, true);
    // Only A001 is due, so one row is written. Its E19 gets 5436 − 5000 = 436. E20 stays empty or
    // zero, since A001's history has no RATE6.
    EXPECT_EQ(WriteOvertimeArrears(f.dm()), 1);
    EXPECT_EQ(val("payrf00", "A001", "E19").toDouble(), 4 * 1359 - 5000);
    EXPECT_TRUE(val("payrf00", "A001", "E20").isNull() || val("payrf00", "A001", "E20").toDouble() == 0);
    EXPECT_TRUE(val("payrf00", "A002", "E19").isNull() || val("payrf00", "A002", "E19").toDouble() == 0);
}

}  // namespace

// Recalculation of closed months after a back-dated rise: the rules of the rise alone, then a
// small company closed over three months and recalculated, checked against figures worked out by
// hand, with the live tables untouched; the refusals leave every table as it was.
#include <gtest/gtest.h>

#include "calc/CalcFixture.h"
#include "calc/fmRecalcpay.h"
#include "period/fmClose.h"
#include "support/TableDump.h"

using namespace zuna;
using zuna::test::CalcFixture;
using zuna::test::Fields;

namespace {

Value V(double d) { return Value(d); }
Value V(int i) { return Value(i); }
Value V(const char* s) { return Value(s); }
Value V(bool b) { return Value(b); }

TEST(RecalcRules, RiseHousingAndDerivedEarnings) {
    struct Rise {
        double basic, percent, rise;
    };
    for (const Rise& r : {Rise{10000, 10, 2100}, Rise{10000, 0, 0}, Rise{12345, 5, 1265}, Rise{7000, -10, -1330}}) {
        // 12345: 617.25 -> 617, then 5 % of 12962 = 648.1 -> 648; -10 % of 7000: -700, then -630.
        EXPECT_EQ(static_cast<double>(calc::CompoundedRise(r.basic, r.percent / 100)), r.rise) << r.basic << " " << r.percent;
    }
    struct Housing {
        double basic, minimum, housing;
    };
    for (const Housing& h : {Housing{12100, 2000, 2000}, Housing{12100, 0, 1815}, Housing{12100, 1815, 1815},
                             Housing{10010, 0, 1502} /* 1501.5 to even */, Housing{10030, 0, 1504} /* 1504.5 */}) {
        EXPECT_EQ(static_cast<double>(calc::HousingForBasic(h.basic, h.minimum)), h.housing) << h.basic;
    }
    struct Derived {
        const char* type;
        double rate, factor, expected;  // basic 12100, housing 2000, 200 hours
    };
    for (const Derived& d : {Derived{"H", 10, 1.5, 907.5}, Derived{"D", 2, 1, 1128}, Derived{"C", 4, 2, 564},
                             Derived{"M", 0.5, 0.1, 705}, Derived{"K", 3, 250, 750}, Derived{"", 3, 250, 750}}) {
        EXPECT_NEAR(static_cast<double>(calc::DerivedEarning(d.type, 12100, 2000, 200, d.rate, d.factor)), d.expected, 1e-9)
            << d.type;
    }
    EXPECT_EQ(static_cast<double>(UnitRound(calc::DerivedEarning("H", 12100, 2000, 200, 10, 1.5), true)), 908);
    EXPECT_TRUE(calc::DerivedByHours("H") && calc::DerivedByHours("D") && calc::DerivedByHours("C"));
    EXPECT_FALSE(calc::DerivedByHours("M") || calc::DerivedByHours("K"));
}

// Kenya from January 2009: one tax band of 10 %, no reliefs, basic, housing and an hourly
// overtime code (factor 1.5) over a 200-hour month; three months computed and closed.
class RecalcCompany : public ::testing::Test {
protected:
    CalcFixture f{"K", 2009, 1};

    void SetUp() override {
        f.tax({{"BRACKET_1", V(0)}, {"BRACKET_11", V(99999999)}, {"NRATE_1", V(10)}, {"HOURS", V(200)}});
        for (int fno : {1, 2, 5}) f.code(fno, true, "0", 0.0, false);
        f.update("payrf03", "FNO = 5", {{"FACTOR", V(1.5)}, {"REC_TYPE", V("H")}});
        const Fields flags = {{"NSFLAG", V(false)}, {"NSFLAG2", V(false)}, {"NHFLAG", V(false)}, {"LAFLAG", V(false)},
                              {"UNFLAG", V(false)}, {"HOUSED", V(false)},  {"PENFLAG", V(false)}, {"MORTGAGE", V(false)},
                              {"PAFLAG", V(true)},  {"ESTATUS", V("A")},   {"PAYMENT", V(3)}};
        auto with = [&](Fields extra) {
            Fields all = flags;
            all.insert(all.end(), extra.begin(), extra.end());
            return all;
        };
        f.employee("K001", with({}), {{"E1", V(10000)}, {"E5", V(750)}, {"RATE5", V(10)}});
        f.employee("K002", with({{"TERDATE", Value(Date(2009, 2, 15))}}), {{"E1", V(8000)}});
        f.employee("K003", with({}), {{"E1", V(5000)}});
        for (int month = 1; month <= 3; ++month) {
            f.compute();
            TfmCloseLogic(f.dm()).Closemonth();
        }
        // A snapshot of the tax year before, whose returns are filed.
        f.insert("paytemp1", "K001", {{"PayMonth", V("12")}, {"PayYear", V("2008")}, {"TOTEARN", V(9000)}});
        f.insert("paytemp0", "K001", {{"PayMonth", V("12")}, {"PayYear", V("2008")}, {"E1", V(9000)}});
        // February's transaction snapshot of K003 is missing.
        f.db().exec("DELETE FROM paytemp0 WHERE EMPNO = 'K003' AND PayMonth = '02'");
        f.db().bump(f.db().tableState("paytemp0"));
    }

    std::string row(const char* table, const char* empno, const char* mm, const char* yyyy = "2009") {
        f.db().flushPending();
        Stmt s = f.db().prepare(std::string("SELECT * FROM ") + table + " WHERE EMPNO = ?1 AND PayMonth = ?2 AND PayYear = ?3");
        s.bind(1, Value(empno));
        s.bind(2, Value(mm));
        s.bind(3, Value(yyyy));
        std::string out;
        while (s.step())
            for (int i = 0; i < s.columnCount(); ++i) out += (s.column(i).isNull() ? "<null>" : s.column(i).toString()) + "|";
        return out;
    }
    double snap(const char* table, const char* empno, const char* mm, const char* field) {
        return f.get(table, field, {{"EMPNO", Value(empno)}, {"PayMonth", Value(mm)}, {"PayYear", Value("2009")}}).toDouble();
    }
    std::map<std::string, std::string> liveTables() {
        f.db().flushPending();
        std::map<std::string, std::string> out;
        for (const char* t : {"payrf01", "payrf00", "payrf04", "payrf05", "payanal", "paytanal", "paysys", "payy2005"})
            out[t] = test::DumpTable(f.db(), t);
        return out;
    }
};

TEST_F(RecalcCompany, TenPercentRiseRecomputesTheClosedMonthsOnly) {
    TfmRecalcLogic logic(f.dm());
    const RecalcSummary plan = logic.Plan();
    EXPECT_EQ(plan.months, (std::vector<std::string>{"01/2009", "02/2009", "03/2009"}));
    // K001 three months, K002 only February (the month he left), K003 two.
    EXPECT_EQ(plan.pairs, 3 + 1 + 2);
    EXPECT_EQ(plan.leaversSkipped, 2);  // K002 in January and March
    EXPECT_EQ(plan.withoutTransactions, 1);

    const auto live = liveTables();
    const std::string k002mar1 = row("paytemp1", "K002", "03"), k002mar0 = row("paytemp0", "K002", "03");
    const std::string k002jan0 = row("paytemp0", "K002", "01");
    const double k002feb = snap("paytemp0", "K002", "02", "E1");  // pro-rated to the day he left
    const std::string k003feb = row("paytemp1", "K003", "02");
    const std::string old1 = row("paytemp1", "K001", "12", "2008"), old0 = row("paytemp0", "K001", "12", "2008");

    RecalcOptions o;
    o.percent = 10;
    o.minimumHousing = 2000;
    o.today = Date(2009, 4, 2);
    const RecalcSummary done = logic.Recalculate(o);
    EXPECT_EQ(done.pairs, plan.pairs);
    EXPECT_EQ(done.rowsChanged(), 12);

    // 10000 rises by 1000 + 1100; housing 15 % of 12100 is 1815, below the minimum 2000;
    // overtime 12100 / 200 x 10 x 1.5 = 907.5 -> 908; gross 15008, PAYE 10 % = 1500.8 -> 1501.
    for (const char* mm : {"01", "02", "03"}) {
        SCOPED_TRACE(mm);
        EXPECT_EQ(snap("paytemp1", "K001", mm, "OLDPAY"), 10000);
        EXPECT_EQ(snap("paytemp1", "K001", mm, "INCRAMNT"), 2100);
        EXPECT_EQ(f.get("paytemp1", "INCRDATE", {{"EMPNO", V("K001")}, {"PayMonth", V(mm)}}).toDate(), Date(2009, 4, 2));
        EXPECT_EQ(snap("paytemp0", "K001", mm, "E1"), 12100);
        EXPECT_EQ(snap("paytemp0", "K001", mm, "E2"), 2000);
        EXPECT_EQ(snap("paytemp0", "K001", mm, "E5"), 908);
        EXPECT_EQ(snap("paytemp1", "K001", mm, "TOTEARN"), 15008);
        EXPECT_EQ(snap("paytemp1", "K001", mm, "PAY"), 15008);
        EXPECT_EQ(snap("paytemp1", "K001", mm, "PAYE"), 1501);
        EXPECT_EQ(snap("paytemp1", "K001", mm, "TOTDED"), 1501);
        EXPECT_EQ(snap("paytemp1", "K001", mm, "NETT"), 13507);
        EXPECT_EQ(snap("paytemp1", "K001", mm, "XL1"), 10750);  // before: 10000 + 750
        EXPECT_EQ(snap("paytemp1", "K001", mm, "XL2"), 15008);
        EXPECT_EQ(snap("paytemp1", "K001", mm, "XL3"), 750);
        EXPECT_EQ(snap("paytemp1", "K001", mm, "XL4"), 908);
    }
    // K003: 5000 + 500 + 550 = 6050, housing 2000, gross 8050, PAYE 805.
    EXPECT_EQ(snap("paytemp0", "K003", "01", "E1"), 6050);
    EXPECT_EQ(snap("paytemp1", "K003", "03", "NETT"), 8050 - 805);
    // The leaver is recomputed in the month he left only; the snapshot without its transaction
    // row, the year before and the live month stay as they were.
    EXPECT_GT(k002feb, 0);
    EXPECT_LT(k002feb, 8000);
    EXPECT_EQ(snap("paytemp1", "K002", "02", "OLDPAY"), k002feb);
    EXPECT_EQ(snap("paytemp0", "K002", "02", "E1"), k002feb + static_cast<double>(calc::CompoundedRise(k002feb, 0.10L)));
    EXPECT_EQ(row("paytemp0", "K002", "01"), k002jan0);
    EXPECT_EQ(row("paytemp1", "K002", "03"), k002mar1);
    EXPECT_EQ(row("paytemp0", "K002", "03"), k002mar0);
    EXPECT_EQ(row("paytemp1", "K003", "02"), k003feb);
    EXPECT_EQ(row("paytemp1", "K001", "12", "2008"), old1);
    EXPECT_EQ(row("paytemp0", "K001", "12", "2008"), old0);
    EXPECT_EQ(liveTables(), live);

    // Again at 0 %: the rise stays as it is, nothing compounds.
    const std::string after1 = test::DumpTable(f.db(), "paytemp1"), after0 = test::DumpTable(f.db(), "paytemp0");
    o.percent = 0;
    logic.Recalculate(o);
    EXPECT_EQ(test::DumpTable(f.db(), "paytemp0"), after0);
    EXPECT_EQ(test::DumpTable(f.db(), "paytemp1"), after1);
}

TEST_F(RecalcCompany, ZeroPercentKeepsBasicPayOfRowsNeverRaised) {
    RecalcOptions o;
    o.percent = 0;
    TfmRecalcLogic(f.dm()).Recalculate(o);
    EXPECT_EQ(snap("paytemp0", "K001", "01", "E1"), 10000);
    EXPECT_EQ(snap("paytemp0", "K001", "01", "E2"), 1500);  // 15 % of 10000
    EXPECT_EQ(snap("paytemp0", "K001", "01", "E5"), 750);   // 10000 / 200 x 10 x 1.5
    EXPECT_EQ(snap("paytemp1", "K001", "01", "TOTEARN"), 12250);
}

TEST_F(RecalcCompany, RefusalsLeaveEveryTableAsItWas) {
    const auto before = test::DumpTables(f.db());
    RecalcOptions o;
    o.percent = 10;
    {
        // No hours in the month while an earning is paid by the hour: refused naming the employee.
        f.update("payrf08", "COUNTRY = 'K'", {{"HOURS", V(0)}});
        ActivateMain(f.dm());
        const auto withoutHours = test::DumpTables(f.db());
        try {
            TfmRecalcLogic(f.dm()).Recalculate(o);
            ADD_FAILURE() << "a month of 0 hours was taken";
        } catch (const EngineError& e) {
            EXPECT_NE(std::string(e.what()).find("K001"), std::string::npos) << e.what();
        }
        EXPECT_EQ(test::DumpTables(f.db()), withoutHours);
        f.update("payrf08", "COUNTRY = 'K'", {{"HOURS", V(200)}});
        ActivateMain(f.dm());
    }
    for (double bad : {-100.0, 5000.0}) {
        o.percent = bad;
        EXPECT_THROW(TfmRecalcLogic(f.dm()).Recalculate(o), EngineError);
    }
    o.percent = 10;
    o.minimumHousing = -1;
    EXPECT_THROW(TfmRecalcLogic(f.dm()).Recalculate(o), EngineError);
    EXPECT_EQ(test::DumpTables(f.db()), before);
}

TEST(RecalcYear, FirstMonthOfTheTaxYearHasNothingToRecalculate) {
    CalcFixture f("K", 2009, 1);
    f.insert("paytemp1", "K001", {{"PayMonth", V("12")}, {"PayYear", V("2008")}});
    f.insert("paytemp0", "K001", {{"PayMonth", V("12")}, {"PayYear", V("2008")}, {"E1", V(9000)}});
    const auto before = test::DumpTables(f.db());
    RecalcOptions o;
    o.percent = 10;
    TfmRecalcLogic logic(f.dm());
    EXPECT_TRUE(logic.Plan().months.empty());
    try {
        logic.Recalculate(o);
        ADD_FAILURE() << "recalculated without a closed month";
    } catch (const EngineError& e) {
        EXPECT_STREQ(e.what(), TfmRecalcLogic::kNoClosedMonths);
    }
    EXPECT_EQ(test::DumpTables(f.db()), before);
}

// Outside Kenya the tax year starts in July: in September 2009 the closed months are July and
// August 2009, and June belongs to the year before.
TEST(RecalcYear, UgandaTaxYearStartsInJuly) {
    CalcFixture f("U", 2009, 9);
    for (const char* mm : {"06", "07", "08"}) {
        f.insert("paytemp1", "U001", {{"PayMonth", V(mm)}, {"PayYear", V("2009")}});
        f.insert("paytemp0", "U001", {{"PayMonth", V(mm)}, {"PayYear", V("2009")}, {"E1", V(1000)}});
    }
    const RecalcSummary plan = TfmRecalcLogic(f.dm()).Plan();
    EXPECT_EQ(plan.months, (std::vector<std::string>{"07/2009", "08/2009"}));
    EXPECT_EQ(plan.pairs, 2);
}

// Rwanda keeps a closed month's statutory and tax figures and counts them in its deductions.
TEST(RecalcCountry, RwandaKeepsStatutoryAndTaxFigures) {
    CalcFixture f("R", 2009, 3);
    f.tax({{"BRACKET_1", V(0)}, {"BRACKET_11", V(99999999)}, {"NRATE_1", V(30)}, {"HOURS", V(200)}});
    f.code(1);
    f.code(2);
    const Fields snapshot = {{"PayMonth", V("02")}, {"PayYear", V("2009")}, {"NSFLAG", V(true)}, {"PAFLAG", V(true)},
                             {"NSSF", V(300)},      {"NHIF", V(100)},       {"LASC", V(50)},     {"PAYE", V(3000)},
                             {"PENSIONS", V(0)},    {"MISC9", V(0)},        {"ODLM", V(0)},      {"ODBFWD", V(0)}};
    f.insert("paytemp1", "R001", snapshot);
    f.insert("paytemp0", "R001", {{"PayMonth", V("02")}, {"PayYear", V("2009")}, {"E1", V(10000)}});
    RecalcOptions o;
    o.percent = 10;
    TfmRecalcLogic(f.dm()).Recalculate(o);
    auto s = [&](const char* field) {
        return f.get("paytemp1", field, {{"EMPNO", V("R001")}, {"PayMonth", V("02")}}).toDouble();
    };
    EXPECT_EQ(s("NSSF"), 300);
    EXPECT_EQ(s("NHIF"), 100);
    EXPECT_EQ(s("LASC"), 50);
    EXPECT_EQ(s("PAYE"), 3000);
    // 12100 + 1815 = 13915 earned; 300 + 100 + 50 + 3000 deducted.
    EXPECT_EQ(s("TOTEARN"), 13915);
    EXPECT_EQ(s("TOTDED"), 3450);
    EXPECT_EQ(s("NETT"), 13915 - 3450);
}

}  // namespace

namespace {

// Uganda's local service tax is set in July through its loan slot: a recalculated July snapshot
// gets it again from its own month, an August snapshot keeps the instalments it carried, whatever
// month is current.
TEST(RecalcCountry, UgandaServiceTaxFollowsTheSnapshotsMonth) {
    CalcFixture f("U", 2009, 9);
    f.tax({{"HOURS", V(200)}});
    f.lasc({{0, 99999999, 10000}});
    f.system({{"LASCACC", V(50)}});  // loan slot 10
    f.code(1);
    f.code(2);
    const Fields flags = {{"PayYear", V("2009")}, {"LAFLAG", V(true)}, {"PAFLAG", V(true)}, {"NSFLAG", V(false)},
                          {"NHFLAG", V(false)}, {"UNFLAG", V(false)}, {"PENFLAG", V(false)}};
    for (const char* mm : {"07", "08"}) {
        Fields e = flags;
        e.push_back({"PayMonth", V(mm)});
        f.insert("paytemp1", "U001", e);
        f.insert("paytemp0", "U001", {{"PayMonth", V(mm)}, {"PayYear", V("2009")}, {"E1", V(100000)},
                                      {"LBAL10", V(std::string(mm) == "07" ? 0.0 : 7500.0)}, {"LN10", V(0)}, {"L10", V(2500)}});
    }
    ActivateMain(f.dm());
    RecalcOptions o;
    o.percent = 0;
    TfmRecalcLogic(f.dm()).Recalculate(o);
    auto t = [&](const char* mm, const char* field) {
        return f.get("paytemp0", field, {{"EMPNO", V("U001")}, {"PayMonth", V(mm)}}).toDouble();
    };
    auto e = [&](const char* mm, const char* field) {
        return f.get("paytemp1", field, {{"EMPNO", V("U001")}, {"PayMonth", V(mm)}}).toDouble();
    };
    // July: the slot starts again, the year's tax 10000 in four instalments of 2500.
    EXPECT_EQ(t("07", "LBAL10"), 0);
    EXPECT_EQ(t("07", "LN10"), 10000);
    EXPECT_EQ(t("07", "L10"), 2500);
    EXPECT_EQ(e("07", "TOTDED"), 2500);
    // August: the instalment carried stays and is deducted as a loan repayment.
    EXPECT_EQ(t("08", "LBAL10"), 7500);
    EXPECT_EQ(t("08", "LN10"), 0);
    EXPECT_EQ(t("08", "L10"), 2500);
    EXPECT_EQ(e("08", "TOTDED"), 2500);
}

}  // namespace

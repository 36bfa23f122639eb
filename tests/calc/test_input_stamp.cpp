// The stamp a computation leaves: the results count as current until any table the run reads
// changes, and a run that fails leaves the old stamp.
#include <gtest/gtest.h>

#include <functional>

#include "app/Session.h"
#include "app/fmVarGlobal.h"
#include "calc/InputStamp.h"
#include "calc/Zunacalc.h"
#include "data/Prepare.h"
#include "data/ZunaData.h"
#include "support/TempDir.h"

using namespace zuna;

namespace {

struct Demo {
    Demo() {
        fmVarGlobal() = VarGlobal{};
        PrepareOptions o;
        o.folder = dir.sub("db");
        o.country = "K";
        o.company = "Demo Company Ltd";
        o.password = "demo";
        o.demo = true;
        PrepareDatabase(o);
        dm = std::make_unique<TdmPayroll>(Database::openAs(o.folder, "ADMIN", "DEMO"));
        LoginActivate(*dm);
        EXPECT_TRUE(LoginUser(*dm, "ADMIN", "DEMO"));
        ActivateMain(*dm);
    }
    ~Demo() { fmVarGlobal() = VarGlobal{}; }
    void compute() {
        Zunacalc calc(*dm);
        calc.Processpay();
    }
    // Sets one field of the first row of a table the way a window does (edit, set, post).
    void set(Table& t, const std::string& field, const Value& v) {
        bool filtered = t.filtered();
        t.setFiltered(false);
        t.first();
        t.edit();
        t.setValue(t.field(field), v);
        t.post();
        t.setFiltered(filtered);
    }
    test::TempDir dir;
    std::unique_ptr<TdmPayroll> dm;
};

}  // namespace

TEST(InputStamp, ANewMonthHasNoCurrentResultsUntilComputed) {
    Demo d;
    EXPECT_FALSE(ComputationCurrent(*d.dm));
    EXPECT_EQ(ComputationWarning(*d.dm), kInputsChanged);
    d.compute();
    EXPECT_TRUE(ComputationCurrent(*d.dm));
    EXPECT_EQ(ComputationWarning(*d.dm), "");
}

TEST(InputStamp, AnyInputKeyedAfterTheRunMakesTheResultsStale) {
    struct Case {
        const char* what;
        std::function<void(Demo&)> change;
    } cases[] = {
        {"overtime keyed", [](Demo& d) { d.set(d.dm->Transactions, "E3", Value(1500.0)); }},
        {"employee edited", [](Demo& d) { d.set(d.dm->payroll, "TERDATE", Value(std::string("15/01/2009"))); }},
        {"pay code changed", [](Demo& d) { d.set(d.dm->Paycodes, "TAXABLE", Value(false)); }},
        {"tax parameter changed", [](Demo& d) { d.set(d.dm->payMain, d.dm->payMain.fieldDef(3).name, Value(1.0)); }},
        {"tax history adjusted", [](Demo& d) { d.set(d.dm->payhist, "TAXCH", Value(99.0)); }},
        {"new month", [](Demo& d) { d.set(d.dm->paysys, "EDATE", Value(std::string("28/02/2009"))); }},
    };
    for (const auto& c : cases) {
        Demo d;
        d.compute();
        ASSERT_TRUE(ComputationCurrent(*d.dm)) << c.what;
        c.change(d);
        EXPECT_FALSE(ComputationCurrent(*d.dm)) << c.what;
        if (std::string(c.what) == "new month") continue;
        d.compute();
        EXPECT_TRUE(ComputationCurrent(*d.dm)) << c.what;
    }
}

TEST(InputStamp, PostingARecordUnchangedOrMovingAroundKeepsTheResultsCurrent) {
    Demo d;
    d.compute();
    Table& t = d.dm->Transactions;
    d.dm->payroll.first();
    double e1 = t.asFloat("E1");
    t.edit();
    t.setValue(t.field("E1"), Value(e1));
    t.post();
    for (d.dm->payroll.first(); !d.dm->payroll.eof(); d.dm->payroll.next()) {
    }
    ActivateMain(*d.dm);
    EXPECT_TRUE(ComputationCurrent(*d.dm));
}

// A check asked again with nothing written gives its answer without reading the tables; any
// write since, by a statement of this connection or by another program's connection, is seen.
TEST(InputStamp, AnAnswerIsKeptOnlyWhileNothingWasWritten) {
    Demo d;
    d.compute();
    ASSERT_TRUE(ComputationCurrent(*d.dm));
    ASSERT_TRUE(ComputationCurrent(*d.dm));
    d.dm->db().exec("UPDATE payrf00 SET E3 = E3 + 1 WHERE rowid = (SELECT min(rowid) FROM payrf00)");
    EXPECT_FALSE(ComputationCurrent(*d.dm)) << "a statement of this connection";

    d.compute();
    ASSERT_TRUE(ComputationCurrent(*d.dm));
    {
        auto other = Database::openAs(d.dir.sub("db"), "ADMIN", "DEMO");
        other->exec("UPDATE payrf07 SET VAMOUNT = VAMOUNT + 1");
        other->exec("INSERT INTO payrf07 (EMPNO) VALUES ('0001')");
    }
    EXPECT_FALSE(ComputationCurrent(*d.dm)) << "another connection";
}

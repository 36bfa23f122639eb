// A clerk limited to one job group computes that group's employees only: the other employees'
// coin rows stay, and the company's analysis is what a full run makes of the same results.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "app/Session.h"
#include "app/fmVarGlobal.h"
#include "calc/Zunacalc.h"
#include "data/Prepare.h"
#include "data/ZunaData.h"
#include "support/TableDump.h"
#include "support/TempDir.h"

using namespace zuna;

namespace {

class RestrictedRun : public ::testing::Test {
protected:
    void SetUp() override {
        PrepareOptions o;
        o.folder = folder = dir.sub("db");
        o.company = "Group Traders Ltd";
        o.password = "pw";
        o.demo = true;
        PrepareDatabase(o);
        auto dm = login("ADMIN", "PW");
        // A clerk of full rights, limited to the general workers' job group.
        Table& u = dm->PayUsers;
        u.append();
        u.setString("USER", "CLERK");
        u.setString("TPASSWORD", "PW");
        u.setString("CATEGORY", "A");
        u.setInteger("LEVEL", 9);
        u.setString("JOBGROUP", "G01");
        for (int i = 1; i <= 100; ++i) u.setBoolean("MENU" + std::to_string(i), true);
        u.post();
    }
    std::unique_ptr<TdmPayroll> login(const std::string& user, const std::string& pw) {
        fmVarGlobal() = VarGlobal{};
        auto dm = OpenAndLogin(folder, user, pw);
        if (!dm) throw std::runtime_error("login refused");
        ActivateMain(*dm);
        return dm;
    }
    void computeAs(const std::string& user) {
        auto dm = login(user, "PW");
        Zunacalc calc(*dm);
        calc.Processpay();
    }
    void setBasicPay(const std::string& empno, double e1) {
        auto db = Database::openAs(folder, "ADMIN", "PW");
        Stmt s = db->prepare("UPDATE payrf00 SET E1 = ?1 WHERE EMPNO = ?2");
        s.bind(1, Value(e1));
        s.bind(2, Value(empno));
        s.step();
    }
    // What a run writes. Coin rows are compared by content: a restricted run appends its rows
    // after the ones it keeps.
    std::map<std::string, std::string> results() {
        auto db = Database::openAs(folder, "ADMIN", "PW");
        std::map<std::string, std::string> r;
        for (const char* t : {"payrf01", "payrf00", "payrf04", "payanal", "paytanal"}) r[t] = test::DumpTable(*db, t);
        std::vector<std::string> coins;
        Stmt s = db->prepare("SELECT * FROM payrf05");
        while (s.step()) {
            std::string line;
            for (int i = 0; i < s.columnCount(); ++i) line += s.column(i).toString() + "|";
            coins.push_back(line);
        }
        std::sort(coins.begin(), coins.end());
        for (const auto& c : coins) r["payrf05"] += c + "\n";
        return r;
    }
    long long coinRows(const std::string& where) {
        auto db = Database::openAs(folder, "ADMIN", "PW");
        Stmt s = db->prepare("SELECT count(*) FROM payrf05 WHERE " + where);
        s.step();
        return s.columnInt(0);
    }
    test::TempDir dir;
    std::string folder;
};

TEST_F(RestrictedRun, LeavesTheRestOfTheCompanyAsAFullRunHasIt) {
    computeAs("ADMIN");
    const auto full = results();
    ASSERT_GT(coinRows("EMPNO IN ('0010', '0025')"), 0);  // cash payers of other groups
    ASSERT_GT(coinRows("EMPNO IN ('0015', '0016')"), 0);

    // Nothing changed: the clerk's run gives the company what the full run gave.
    computeAs("CLERK");
    EXPECT_EQ(results(), full);

    // The clerk's employees change: only their share of the company figures moves, and a full run
    // over the same inputs agrees to the last bit.
    setBasicPay("0015", 19250.5);
    setBasicPay("0022", 16000);
    computeAs("CLERK");
    const auto restricted = results();
    EXPECT_NE(restricted.at("payanal"), full.at("payanal"));
    EXPECT_NE(restricted.at("payrf05"), full.at("payrf05"));
    EXPECT_GT(coinRows("EMPNO IN ('0010', '0025')"), 0);
    computeAs("ADMIN");
    EXPECT_EQ(results(), restricted);
}

TEST_F(RestrictedRun, ASecondComputationIsRefusedWhileOneRuns) {
    auto first = login("ADMIN", "PW");
    auto second = login("CLERK", "PW");
    Zunacalc running(*first);
    std::string refused;
    running.afterEmployee = [&](const std::string&) {
        if (!refused.empty()) return;
        try {
            Zunacalc other(*second);
            other.Processpay();
            refused = "ran";
        } catch (const EngineError& e) {
            refused = e.what();
        }
    };
    running.Processpay();
    EXPECT_EQ(refused, Zunacalc::kAlreadyRunning);
    // Once the first is done, another may run.
    Zunacalc after(*second);
    EXPECT_NO_THROW(after.Processpay());
}

}  // namespace

// The entry commands on the demo company: every refusal exits non-zero naming the line or
// field and leaves the tables exactly as they were; a good batch, pay rise, code update, tax
// adjustment and message land.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <cmath>
#include <fstream>

#include "data/Prepare.h"
#include "engine/Database.h"
#include "support/TempDir.h"

using namespace zuna;

namespace {

// code stays -1 when the process does not finish in time, so a hung command never matches any
// expected exit code.
struct Outcome {
    int code = -1;
    std::string out, err;
};

// Each test prepares a fresh demo company, country K, with password demo in a temporary folder,
// and then drives the built program as a separate process.
class EntryCommands : public ::testing::Test {
protected:
    void SetUp() override {
        PrepareOptions o;
        o.folder = dir.sub("db");
        o.country = "K";
        o.company = "Demo Company Ltd";
        o.password = "demo";
        o.demo = true;
        PrepareDatabase(o);
        folder = o.folder;
    }
    // Runs ZUNA_BINARY with the data folder and the admin login placed before the command. The
    // ZUNA_ environment variables are removed so the child sees only the login given as arguments,
    // and Qt's offscreen platform lets it run without a display.
    Outcome zuna(const QStringList& more) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* v : {"ZUNA_DATA", "ZUNA_USER", "ZUNA_PASSWORD"}) env.remove(v);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        QStringList args{"--data", QString::fromStdString(folder), "--user", "admin", "--password", "demo"};
        args << more;
        p.start(ZUNA_BINARY, args);
        Outcome r;
        // Waits at most 120 seconds; on timeout the returned Outcome keeps code -1 and empty
        // output.
        if (!p.waitForFinished(120000)) return r;
        r.code = p.exitCode();
        r.out = p.readAllStandardOutput().toStdString();
        r.err = p.readAllStandardError().toStdString();
        return r;
    }
    // Concatenates the exported text of five tables; comparing one call with an earlier one shows
    // whether any command changed them.
    std::string exports() {
        std::string all;
        for (const char* t : {"payrf00", "paybatch", "payrf09", "payrf01", "payrf50"}) {
            Outcome r = zuna({"export", t});
            EXPECT_EQ(r.code, 0) << r.err;
            all += r.out;
        }
        return all;
    }
    std::string file(const std::string& name, const std::string& text) {
        std::string path = dir.sub(name);
        std::ofstream(path) << text;
        return path;
    }
    // Opens the database directly and returns the first column of the first row, or -1 when the
    // query yields no row.
    double value(const std::string& sql) {
        auto db = Database::openAs(folder, "ADMIN", "DEMO");
        Stmt s = db->prepare(sql);
        return s.step() ? s.columnDouble(0) : -1;
    }
    test::TempDir dir;
    std::string folder;
};

TEST_F(EntryCommands, RefusalsChangeNothing) {
    const std::string good = "EMPNO,CODE,HOURS,AMOUNT\n0001,5,4,\n0002,30,,400\n";
    // P1 is posted before the snapshot, so the duplicate-batch case has a batch to collide with
    // and the snapshot already includes it.
    ASSERT_EQ(zuna({"batch", "post", QString::fromStdString(file("p.csv", good)), "--batch", "P1", "--date", "15/01/2009"}).code, 0);
    const std::string before = exports();
    struct Case {
        QStringList args;
        int code;
        const char* says;
    };
    const std::vector<Case> cases = {
        {{"batch", "post", QString::fromStdString(file("a.csv", good)), "--batch", "B1", "--date", "15/02/2009"}, 1,
         "Transaction Date has to be within the current Payroll Period."},
        {{"batch", "post", QString::fromStdString(file("b.csv", good)), "--batch", "P1", "--date", "15/01/2009"}, 1,
         "already Exists"},
        {{"batch", "post", QString::fromStdString(file("c.csv", good + "9999,5,,1\n")), "--batch", "B2", "--date", "15/01/2009"}, 1,
         "line 4: Employee Not Found !!!."},
        {{"batch", "post", QString::fromStdString(file("d.csv", good + "0003,99,,1\n")), "--batch", "B3", "--date", "15/01/2009"}, 1,
         "line 4: Item Not Found !!!"},
        {{"batch", "post", QString::fromStdString(file("e.csv", good + "0003,5,x,\n")), "--batch", "B4", "--date", "15/01/2009"}, 1,
         "line 4: 'x' is not a valid floating point value"},
        {{"batch", "post", QString::fromStdString(file("f.csv", good)), "--batch", "B5", "--date", "15/01/2009", "--check"}, 0, ""},
        {{"pay-rise", "--percent", "ten"}, 1, "'ten' is not a valid floating point value"},
        {{"pay-rise", "--percent", "10", "--update", "--manager-password", "WRONG"}, 1, "Access Rights"},
        {{"pay-rise", "--percent", "10"}, 0, ""},
        {{"update-code", "28", "--value", "100"}, 1, ""},
        {{"update-code", "28", "--value", "0.00", "--yes"}, 1, "'0.00' is not a valid integer value"},
        {{"update-code", "30", "--value", "100", "--yes"}, 1, "cannot be updated globally"},
        {{"tax-adjust", "9999", "100"}, 1, "Employee Not Found"},
        {{"tax-adjust", "0001", "1O0"}, 1, "not a valid floating point value"},
        {{"message", "set", "13", "2009", "Hello"}, 1, "is not a month"},
    };
    for (const Case& c : cases) {
        Outcome r = zuna(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString() << "\n" << r.err;
        // find of an empty string always returns 0, so cases with "" check only the exit code.
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args.join(' ').toStdString() << "\n" << r.err;
    }
    // After every refusal, every check-only run and every test run, the five exported tables must
    // match the snapshot exactly.
    EXPECT_EQ(exports(), before);
}

TEST_F(EntryCommands, GoodCommandsLand) {
    const double e1 = value("SELECT E1 FROM payrf00 WHERE EMPNO = '0001'");
    Outcome r = zuna({"pay-rise", "--percent", "10", "--update", "--manager-password", "demo", "--out",
                  QString::fromStdString(dir.sub("final.pdf")), "--format", "pdf"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("PAY ADJUSTMENT - FINAL"), std::string::npos) << r.out;
    // The 10% rise is compared after nearbyint, which rounds to the nearest integer: an E1 of
    // 20000 must become 22000.
    EXPECT_EQ(value("SELECT E1 FROM payrf00 WHERE EMPNO = '0001'"), std::nearbyint(e1 * 1.1));

    // Code 28 lands in field D3, as checked for 0002.
    ASSERT_EQ(zuna({"update-code", "28", "--value", "150", "--yes"}).code, 0);
    EXPECT_EQ(value("SELECT D3 FROM payrf00 WHERE EMPNO = '0002'"), 150);
    ASSERT_EQ(zuna({"tax-adjust", "0002", "500"}).code, 0);
    EXPECT_EQ(value("SELECT TAXADJ FROM payrf01 WHERE EMPNO = '0002'"), 500);
    ASSERT_EQ(zuna({"message", "set", "1", "2009", "Happy New Year"}).code, 0);
    EXPECT_EQ(value("SELECT count(*) FROM payrf50 WHERE TMonth = '01' AND TYear = '2009'"), 1);
    // Overtime pairs after the option, repeated, or with commas, as the report shows them.
    for (QStringList ot : {QStringList{"--overtime", "0:100", "5:6"}, QStringList{"--overtime", "0:100", "--overtime", "5:6"},
                           QStringList{"--overtime", "0:100,5:6"}}) {
        // All three spellings must yield the pairs 0:100 and 5:6, and the report must show the new
        // value as 100.00.
        Outcome p = zuna(QStringList{"pay-rise", "--percent", "0"} + ot);
        EXPECT_EQ(p.code, 0) << p.err;
        EXPECT_NE(p.out.find("100.00"), std::string::npos) << ot.join(' ').toStdString();
    }
    // Six pairs and a value without a colon both exit with 2, apart from the 1 the refusals give.
    EXPECT_EQ(zuna({"pay-rise", "--percent", "0", "--overtime", "1:2", "3:4", "5:6", "7:8", "9:10", "11:12"}).code, 2);
    EXPECT_EQ(zuna({"pay-rise", "--percent", "0", "--overtime", "100"}).code, 2);
    Outcome l = zuna({"message", "list"});
    // The list prints each message as MM/YYYY, two spaces, then the text.
    EXPECT_NE(l.out.find("01/2009  Happy New Year"), std::string::npos) << l.out;
}

}  // namespace

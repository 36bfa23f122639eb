// The pay-rise commands on the demo company with two closed months: recalc asks for --yes and
// refuses what its usage does not show; arrears keys, lists and updates once; newpay stamps and
// the overtime arrears are written by their own command. Every refusal leaves the tables as they were.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <fstream>
#include <iterator>

#include "data/Prepare.h"
#include "engine/Database.h"
#include "support/TableDump.h"
#include "support/TempDir.h"

using namespace zuna;

namespace {

// Holds the result of one run of the binary. The code stays -1 and both outputs stay empty when
// the run does not finish in time.
struct CommandRun {
    int code = -1;
    std::string out, err;
};

class ArrearsCommands : public ::testing::Test {
protected:
    test::TempDir dir;
    std::string folder;

    // Builds the demo company for 03/2009, then copies the live records into the snapshot tables
    // as months 01 and 02, so recalc and arrears find two closed months.
    void SetUp() override {
        PrepareOptions o;
        o.folder = folder = dir.sub("db");
        o.country = "K";
        o.company = "Demo Company Ltd";
        o.password = "demo";
        o.year = 2009;
        o.month = 3;
        o.demo = true;
        PrepareDatabase(o);
        // The user and password here must match the ones that run() passes on the command line;
        // the tests query the same folder afterwards.
        auto db = Database::openAs(folder, "ADMIN", "DEMO");
        Transaction t(*db);
        // January and February closed: snapshots of the live records, and the year's rows.
        for (const char* mm : {"01", "02"}) {
            copy(*db, "paytemp1", "payrf01", mm, "PayMonth");
            copy(*db, "paytemp0", "payrf00", mm, "PayMonth");
            // The year table spells its month column "Paymonth"; copy() compares names exactly, so
            // this is the spelling that gets excluded from the copied columns.
            copy(*db, "payy2005", "payrf00", mm, "Paymonth");
        }
        t.commit();
    }
    // Builds an INSERT ... SELECT: the month and year go in as literals, followed by every column
    // of the target table that the source table also has, except those two. For example, a target
    // with (PayMonth, PayYear, EMPNO, E1, X) and a source without X yields "PayMonth, PayYear,
    // EMPNO, E1" from "'01', '2009', EMPNO, E1".
    static void copy(Database& db, const std::string& to, const std::string& from, const std::string& mm,
                     const std::string& monthField) {
        const TableDef t = db.schema(to), f = db.schema(from);
        std::string cols = quoteIdent(monthField) + ", PayYear", picks = "'" + mm + "', '2009'";
        for (const FieldDef& d : t.fields)
            if (d.name != monthField && d.name != "PayYear" && f.field(d.name))
                cols += ", " + quoteIdent(d.name), picks += ", " + quoteIdent(d.name);
        // Ordering by rowid copies the rows in stored order, so each snapshot lists the employees
        // as the live table does.
        db.exec("INSERT INTO " + to + " (" + cols + ") SELECT " + picks + " FROM " + from + " ORDER BY rowid");
    }
    CommandRun run(const QStringList& more) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // These are dropped so that the caller's environment cannot reach the child; only the
        // flags below choose the data folder and the login.
        for (const char* v : {"ZUNA_DATA", "ZUNA_USER", "ZUNA_PASSWORD"}) env.remove(v);
        p.setProcessEnvironment(env);
        p.start(ZUNA_BINARY, QStringList{"--data", QString::fromStdString(folder), "--user", "admin", "--password", "demo"} + more);
        CommandRun r;
        // The timeout is in milliseconds. A run that does not finish returns the untouched result,
        // so the code check fails instead of the test hanging.
        if (!p.waitForFinished(120000)) return r;
        r.code = p.exitCode();
        r.out = p.readAllStandardOutput().toStdString();
        r.err = p.readAllStandardError().toStdString();
        return r;
    }
    // Every table but the log of logins, which each command adds to.
    std::map<std::string, std::string> dump() {
        auto db = Database::openAs(folder, "ADMIN", "DEMO");
        auto all = test::DumpTables(*db);
        all.erase("paylog");
        return all;
    }
    // Reads the first column of the first row as a number. It returns -1 when the query yields no
    // row, which no expected value in these tests equals.
    double value(const std::string& sql) {
        auto db = Database::openAs(folder, "ADMIN", "DEMO");
        Stmt s = db->prepare(sql);
        return s.step() ? s.column(0).toDouble() : -1;
    }
};

TEST_F(ArrearsCommands, RecalcAsksThenRecalculates) {
    const auto before = dump();
    struct Refusal {
        QStringList args;
        int code;
        const char* says;
    };
    for (const Refusal& r : {Refusal{{"recalc", "--percent", "10"}, 1, "give --yes to recalculate"},
                             Refusal{{"recalc", "--percent", "10", "--yes", "--bogus"}, 2, ""},
                             Refusal{{"recalc", "--percent", "5000", "--yes"}, 2, "--percent"},
                             Refusal{{"recalc", "--percent", "ten", "--yes"}, 2, "--percent"},
                             Refusal{{"recalc", "--housing", "2000", "--yes"}, 2, "--percent"},
                             Refusal{{"recalc", "--percent", "10", "--housing", "-1", "--yes"}, 2, "--housing"}}) {
        const CommandRun c = run(r.args);
        // Code 1 is the missing confirmation, and code 2 is a usage error.
        EXPECT_EQ(c.code, r.code) << r.args.join(' ').toStdString() << "\n" << c.out << c.err;
        EXPECT_NE((c.out + c.err).find(r.says), std::string::npos) << c.out << c.err;
    }
    // None of the refused runs may have written any table.
    EXPECT_EQ(dump(), before);

    const double basic = value("SELECT E1 FROM paytemp0 WHERE EMPNO = '0001' AND PayMonth = '01'");
    const CommandRun c = run({"recalc", "--percent", "10", "--housing", "2000", "--yes"});
    ASSERT_EQ(c.code, 0) << c.err;
    EXPECT_NE(c.out.find("Recalculated the closed months 01/2009 to 02/2009"), std::string::npos) << c.out;
    // The tolerance of 1 allows for rounding of the recalculated basic.
    EXPECT_NEAR(value("SELECT E1 FROM paytemp0 WHERE EMPNO = '0001' AND PayMonth = '01'"), basic * 1.21, 1.0);
    EXPECT_EQ(value("SELECT E1 FROM payrf00 WHERE EMPNO = '0001'"), basic);  // the live month untouched
}

TEST_F(ArrearsCommands, ArrearsUpdateOnceNewPayAndOvertime) {
    // Keys three arrears months and a new gross for employee 0002, then lists them. The list must
    // show the keyed months and the amount formatted with thousands separators.
    CommandRun c = run({"arrears", "--months", "3", "--newpay", "0002=200000", "--list"});
    ASSERT_EQ(c.code, 0) << c.err;
    EXPECT_NE(c.out.find("Arrears Months 3"), std::string::npos) << c.out;
    EXPECT_NE(c.out.find("200,000.00"), std::string::npos) << c.out;

    const auto keyed = dump();
    // These are the refused forms: update without --yes, --yes without --update, a new pay without
    // "=amount", fractional months and an unknown employee. Only a non-zero exit is required.
    for (const QStringList& args : {QStringList{"arrears", "--update"}, QStringList{"arrears", "--yes"},
                                    QStringList{"arrears", "--newpay", "0002"}, QStringList{"arrears", "--months", "2.5"},
                                    QStringList{"arrears", "--newpay", "ZZZZ=100"}}) {
        c = run(args);
        EXPECT_NE(c.code, 0) << args.join(' ').toStdString();
    }
    EXPECT_EQ(dump(), keyed);

    c = run({"arrears", "--update", "--yes"});
    ASSERT_EQ(c.code, 0) << c.err;
    EXPECT_NE(c.out.find("Updated: 1 employee"), std::string::npos) << c.out;
    // A single history row records the one employee that was updated.
    EXPECT_EQ(value("SELECT count(*) FROM payhist"), 1);
    const auto updated = dump();
    // A second update of the same keyed arrears exits 1 and names the employee, so the arrears can
    // be applied only once.
    c = run({"arrears", "--update", "--yes"});
    EXPECT_EQ(c.code, 1);
    EXPECT_NE(c.err.find("0002"), std::string::npos) << c.err;
    EXPECT_EQ(dump(), updated);

    {
        // Overtime in the closed months: 10 hours at time and a half, 1000 paid each month.
        auto db = Database::openAs(folder, "ADMIN", "DEMO");
        // The handle is released at the closing brace, before the next command opens the database.
        db->exec("UPDATE payy2005 SET E5 = 1000, RATE5 = 10 WHERE EMPNO = '0002'");
    }
    c = run({"newpay", "0002", "--update"});
    ASSERT_EQ(c.code, 0) << c.err;
    EXPECT_NE(c.out.find("New gross stamped on 2 months"), std::string::npos) << c.out;
    // The two rows are the two closed months copied into the year table in SetUp.
    EXPECT_EQ(value("SELECT count(*) FROM payy2005 WHERE EMPNO = '0002' AND NEWPAY = 200000"), 2);
    // The report shows the overtime arrears and writes nothing; its own command writes them.
    const std::string out = dir.sub("newpay.txt");
    const double e19 = value("SELECT coalesce(E19, 0) FROM payrf00 WHERE EMPNO = '0002'");
    c = run({"report", "newpay-rise", "--format", "txt", "--out", QString::fromStdString(out)});
    ASSERT_EQ(c.code, 0) << c.out << c.err;
    std::ifstream in(out);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("New Pay Analysis - With Overtime Arrears"), std::string::npos) << text;
    EXPECT_NE(text.find("0002"), std::string::npos) << text;
    // The report alone must leave the live E19 where it was.
    EXPECT_EQ(value("SELECT coalesce(E19, 0) FROM payrf00 WHERE EMPNO = '0002'"), e19);
    c = run({"newpay", "--write-overtime-arrears"});
    EXPECT_EQ(c.code, 0) << c.err;
    EXPECT_NE(c.out.find("written for 1 employee"), std::string::npos) << c.out;
    EXPECT_GT(value("SELECT E19 FROM payrf00 WHERE EMPNO = '0002'"), 0);
    c = run({"newpay", "0002", "--write-overtime-arrears"});
    // An employee number together with --write-overtime-arrears is a usage refusal.
    EXPECT_EQ(c.code, 2);
}

}  // namespace

// The setup commands from the command line: a company set up end to end, and every refusal
// exits non-zero with one line and leaves the exported tables exactly as they were.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <fstream>

#include "data/Prepare.h"
#include "support/TempDir.h"

using namespace zuna;

namespace {

// code stays -1 when the program does not finish within the wait, so a hung command fails every
// exit-code check instead of passing silently.
struct CommandRun {
    int code = -1;
    std::string out, err;
};

// Each instance owns a temporary directory holding its own demo company database, and runs the
// built program against that folder, so tests never share data.
class Zuna {
public:
    // Prepares a demo company for country K whose manager password is "demo"; run() later points
    // the program at this folder through ZUNA_DATA.
    Zuna() {
        PrepareOptions o;
        o.folder = dir.sub("db");
        o.country = "K";
        o.company = "Lakeside Traders";
        o.password = "demo";
        o.demo = true;
        PrepareDatabase(o);
        folder = o.folder;
    }
    // Every call starts a separate process with the data folder, user and password in its
    // environment, so each command logs in afresh; the defaults log in as ADMIN. The wait is
    // 120000 ms, two minutes; on timeout the result keeps code -1 and empty output. Output is read
    // only after the process has finished.
    CommandRun run(QStringList args, const char* user = "ADMIN", const char* password = "DEMO") {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZUNA_DATA", QString::fromStdString(folder));
        env.insert("ZUNA_USER", user);
        env.insert("ZUNA_PASSWORD", password);
        p.setProcessEnvironment(env);
        p.start(ZUNA_BINARY, args);
        CommandRun r;
        if (!p.waitForFinished(120000)) return r;
        r.code = p.exitCode();
        r.out = p.readAllStandardOutput().toStdString();
        r.err = p.readAllStandardError().toStdString();
        return r;
    }
    // Snapshots the listed tables as one string: each table's export is preceded by a "== name"
    // line, so two snapshots compare with a single equality. A failed export only adds its empty
    // output under the header.
    std::string exports() {
        std::string all;
        for (const char* t : {"paysys", "payusrs", "payrf03", "payrf08", "paynhif", "paylasc", "payrf02m", "payrf02",
                              "PayBranch", "paydept", "paysect", "payjobt", "payrf06"}) {
            CommandRun r = run({"export", t});
            all += std::string("== ") + t + "\n" + r.out;
        }
        return all;
    }
    // Writes text to a file inside the temporary directory and returns its path; the unnamed
    // ofstream is closed, and so flushed, at the end of the statement, before the path is used.
    std::string file(const std::string& name, const std::string& text) {
        std::string p = dir.sub(name);
        std::ofstream(p) << text;
        return p;
    }
    test::TempDir dir;
    std::string folder;
};

// Builds a From,To,Rate CSV of n adjacent bands of width step, with rates rising by 10 from 100;
// bands(2, 1000) gives "0,999,100" and "1000,1999,110".
std::string bands(int n, int step) {
    std::string s = "From,To,Rate\n";
    for (int i = 0; i < n; ++i)
        s += std::to_string(i * step) + "," + std::to_string(i * step + step - 1) + "," + std::to_string(100 + 10 * i) + "\n";
    return s;
}

}  // namespace

TEST(SetupCommand, CompanySetUpFromTheCommandLine) {
    Zuna z;
    // Expects exit code 0 and hands back standard output; on failure the message shows the command
    // line and its standard error.
    auto ok = [&](QStringList a, const char* user = "ADMIN", const char* pw = "DEMO") {
        CommandRun r = z.run(a, user, pw);
        EXPECT_EQ(r.code, 0) << a.join(' ').toStdString() << ": " << r.err;
        return r.out;
    };
    // The backup password is given in lower case; show masks it with one asterisk per character,
    // six for "backup".
    ok({"setup", "set", "ADDRESS1=P.O. Box 7", "PASSWORD=backup", "--manager-password", "demo"});
    EXPECT_NE(ok({"setup", "show"}).find("ADDRESS1=P.O. Box 7\n"), std::string::npos);
    EXPECT_NE(ok({"setup", "show"}).find("PASSWORD=******\n"), std::string::npos);
    ok({"users", "add", "clerk", "--password", "pw9", "--category", "B", "--level", "2", "--allow", "MENU1,MENU5",
        "--manager-password", "demo"});
    EXPECT_NE(ok({"users", "list", "--manager-password", "demo"}).find("CLERK\t"), std::string::npos);
    ok({"paycode", "add", "24", "--name", "NIGHT ALLOWANCE", "--input", "H", "--factor", "1.5"});
    // The name typed in capitals is listed title-cased, and code 24 falls in the Earnings range.
    EXPECT_NE(ok({"paycode", "list"}).find("24\tNight Allowance\tEarnings"), std::string::npos);
    ok({"taxtable", "set", "RELF1=1280", "NRATE_5=30"});
    EXPECT_NE(ok({"taxtable", "show"}).find("RELF1=1280\n"), std::string::npos);
    // The NHIF file has 16 bands of width 1000 and the LASC file 10 bands of width 2000, the
    // counts those tables take.
    ok({"taxtable", "nhif", QString::fromStdString(z.file("nhif.csv", bands(16, 1000)))});
    ok({"taxtable", "lasc", QString::fromStdString(z.file("lasc.csv", bands(10, 2000)))});
    ok({"bank", "add", "88", "Highland Bank", "HB"});
    // branch add prints the new reference followed by a newline; the substr drops that newline so
    // the list line can be matched as reference, bank, code and name separated by tabs.
    const std::string ref = ok({"branch", "add", "--bank", "88", "--code", "8801", "--branch", "Nyeri"});
    EXPECT_NE(ok({"branch", "list"}).find(ref.substr(0, ref.size() - 1) + "\t88\t8801\tNyeri"), std::string::npos);
    ok({"codes", "add", "department", "LOG", "LOGISTICS"});
    EXPECT_NE(ok({"codes", "list", "department"}).find("LOG\tLogistics\n"), std::string::npos);
    // The clerk logs in with the password given, which was stored in capitals.
    CommandRun clerk = z.run({"codes", "list", "section"}, "clerk", "pw9");
    // A user without the right to a command is refused with exit code 1, not 2.
    EXPECT_EQ(clerk.code, 1);
    EXPECT_NE(clerk.err.find("has no right to the Codes command"), std::string::npos) << clerk.err;
}

TEST(SetupCommand, RefusalsExitNonZeroAndChangeNothing) {
    Zuna z;
    struct Case {
        QStringList args;
        int code;
        const char* says;
    };
    // The last "250" in the 16-band file is the rate of the final band, 100 + 10 * 15, so only
    // that one cell becomes "2x0".
    const std::string badNhif = z.file("bad.csv", [] {
        std::string s = bands(16, 1000);
        s.replace(s.rfind("250"), 3, "2x0");
        return s;
    }());
    // Nine bands, one fewer than the LASC table needs, so the import must be refused whole.
    const std::string shortLasc = z.file("short.csv", bands(9, 1000));
    const Case cases[] = {
        {{"setup", "set", "PERIOD=4", "--manager-password", "demo"}, 2, "PERIOD is part of the current pay period"},
        {{"setup", "set", "COUNTRY=U", "--manager-password", "demo"}, 2, "COUNTRY is fixed"},
        {{"setup", "set", "ADDRESS1=x", "--manager-password", "wrong"}, 1, "You do not have Enough Access Rights"},
        {{"setup", "set", "ADDRESS1=x", "MINHOUSING=lots", "--manager-password", "demo"}, 1,
         "'lots' is not a valid floating point value for field 'MINHOUSING'"},
        {{"users", "delete", "admin", "--manager-password", "demo"}, 1, "You cannot delete the user you are logged in as"},
        {{"users", "add", "x", "--password", "p", "--allow", "MENU101", "--manager-password", "demo"}, 2, "MENU101"},
        {{"paycode", "delete", "1"}, 1, "Pay code 1 is held by 30 employees"},
        {{"paycode", "add", "0", "--name", "Nothing"}, 2, "Invalid Code Entered !!"},
        {{"paycode", "add", "abc", "--name", "Nothing"}, 2, "'abc' is not a valid integer value"},
        {{"paycode", "set", "45", "--loan-type", "7"}, 2, "--loan-type takes 0|1|2"},
        {{"taxtable", "set", "NSSF=five"}, 1, "'five' is not a valid floating point value for field 'NSSF'"},
        {{"taxtable", "nhif", QString::fromStdString(badNhif)}, 1, "'2x0' is not a valid integer value"},
        {{"taxtable", "lasc", QString::fromStdString(shortLasc)}, 1, "has 9 bands; the table needs 10"},
        {{"codes", "add", "department", "ADM", "Again"}, 1, "The department code ADM already exists"},
        {{"codes", "delete", "department", "ADM"}, 1, "The department code ADM is used by"},
        {{"codes", "add", "planet", "X"}, 2, "unknown KIND"},
        {{"bank", "add", "01", "Again", "AG"}, 1, "The bank code 01 already exists"},
        {{"branch", "add", "--bank", "ZZ", "--code", "1", "--branch", "Nowhere"}, 1, "The bank ZZ is not in the list"},
    };
    // Snapshot taken before any refused command runs; it is compared once after all of them.
    const std::string before = z.exports();
    for (const auto& c : cases) {
        CommandRun r = z.run(c.args);
        const std::string what = c.args.join(' ').toStdString();
        EXPECT_EQ(r.code, c.code) << what << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << what << ": " << r.err;
        // The refusal must be exactly one line on standard error.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << what;
    }
    EXPECT_EQ(z.exports(), before);
}

// The command line refuses what it does not know: an option, an argument or a value outside what
// a command's usage shows is one line on standard error, exit 2, and not a single row changed.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "data/Prepare.h"
#include "engine/Database.h"
#include "support/TableDump.h"
#include "support/TempDir.h"

using namespace zuna;

namespace {

// The exit code is -1 until a normal exit is seen. out is the program's standard output, and err
// is its standard error as read back from a file.
struct Outcome {
    int code = -1;
    std::string out, err;
};

// Wraps an argument in single quotes for the shell, turning each embedded quote into '\'' (close,
// escaped quote, reopen), so for example it's becomes 'it'\''s'.
std::string quoted(const std::string& a) {
    std::string q = "'";
    for (char c : a) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

class CommandLine : public ::testing::Test {
protected:
    // Each test gets a fresh demo database in its own temporary folder, so one test's runs cannot
    // change another's rows.
    void SetUp() override {
        PrepareOptions o;
        o.folder = dir.sub("db");
        o.company = "Strict Traders Ltd";
        o.password = "pw";
        o.managerPassword = "boss";
        o.demo = true;
        PrepareDatabase(o);
    }
    // The program as a user runs it; input goes to its standard input.
    Outcome run(const std::vector<std::string>& args, const std::string& input = {}) {
        // printf %s passes the input through as it is, with no escapes interpreted and no newline
        // added. env -u removes ZUNA_DATA, ZUNA_USER and ZUNA_PASSWORD from the test runner's
        // environment before the program starts.
        std::string cmd = "printf %s " + quoted(input) + " | env -u ZUNA_DATA -u ZUNA_USER -u ZUNA_PASSWORD " + quoted(ZUNA_BINARY);
        for (const auto& a : args) cmd += " " + quoted(a);
        const std::string errFile = dir.sub("stderr.txt");
        // Standard error goes to a file, so the pipe from popen carries standard output only.
        cmd += " 2>" + quoted(errFile);
        Outcome r;
        FILE* p = popen(cmd.c_str(), "r");
        char buf[4096];
        // The output is read to the end before pclose, so the child never waits on a full pipe.
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
        int status = pclose(p);
        // A process ended by a signal reports -1, which matches none of the expected codes.
        r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream e(errFile);
        std::stringstream ss;
        ss << e.rdbuf();
        r.err = ss.str();
        return r;
    }
    Outcome admin(std::vector<std::string> args) {
        // Global options go before the command here; WhatTheUsageShowsStillWorks checks that they
        // also work after it.
        args.insert(args.begin(), {"--data", dir.sub("db"), "--user", "admin", "--password", "pw"});
        return run(args);
    }
    std::map<std::string, std::string> tables() {
        // The database opens with the capitalised name and password, as stored, although it was
        // prepared with "pw".
        auto db = Database::openAs(dir.sub("db"), "ADMIN", "PW");
        return test::DumpTables(*db);
    }
    test::TempDir dir;
};

TEST_F(CommandLine, WhatAUsageDoesNotShowIsRefusedBeforeAnythingIsDone) {
    const std::string out = dir.sub("out.txt"), csv = dir.sub("in.csv");
    std::ofstream(csv) << "EMPNO\n0001\n";
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const std::vector<Case> cases = {
        // An irreversible close must not run on a misspelt option.
        {{"close-month", "--dry-run", "yes", "--manager-password", "boss"}, "--dry-run"},
        {{"close-month", "--manager-password", "boss", "--manager-password", "boss"}, "twice"},
        {{"close-month", "now", "--manager-password", "boss"}, "'now'"},
        {{"compute", "--bogus", "1"}, "--bogus"},
        {{"compute", "extra"}, "'extra'"},
        {{"compute", "-f"}, "-f"},
        {{"compute", "--help=yes"}, "takes no value"},
        {{"report", "previous-payslips", "--month", "13", "--year", "2009", "--format", "txt", "--out", out}, "'13'"},
        {{"report", "previous-payslips", "--month", "0", "--year", "2009", "--format", "txt", "--out", out}, "'0'"},
        {{"report", "previous-payslips", "--month", "3", "--year", "20x9", "--format", "txt", "--out", out}, "'20x9'"},
        {{"report", "payslips", "--format", "doc", "--out", out}, "'doc'"},
        {{"report", "payslips", "--sort", "fancy", "--format", "txt", "--out", out}, "'fancy'"},
        {{"report", "payslips", "netpay", "--format", "txt", "--out", out}, "'netpay'"},
        {{"export", "payrf01", "--out", out, "--with-everything"}, "--with-everything"},
        {{"import", "payrf01", csv, "--replace=yes"}, "takes no value"},
        {{"import", "payrf01", csv, csv}, "name a table and a file for each import"},
        {{"tables", "--demo"}, "--demo"},
        {{"export", "payrf01", "--out"}, "needs a value"},
        // Usages with alternative forms.
        {{"users", "list", "--bogus"}, "--bogus"},
        {{"users", "rename", "ADMIN"}, "'rename'"},
        {{"bank", "list", "extra"}, "'extra'"},
        {{"paycode", "add", "59", "--name", "X", "--taxable", "maybe"}, "'maybe'"},
        {{"transfer", "nssf", "--out", out, "--month", "13"}, "'13'"},
    };
    // One snapshot is taken before all the cases, so a row changed by any case in the loop is
    // caught at the end.
    const auto before = tables();
    for (const Case& c : cases) {
        std::string line;
        for (const auto& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        Outcome r = admin(c.args);
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // Exactly one newline means the refusal is a single line.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
        // Every case shares the same out path, so a file left by one case also fails every later
        // case.
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    const auto after = tables();
    // at() throws if a table has disappeared, which turns a dropped table into a failure.
    for (const auto& [table, rows] : before) EXPECT_TRUE(after.at(table) == rows) << table << " changed";
}

TEST_F(CommandLine, InitRefusesValuesOutsideItsUsageAndCreatesNothing) {
    struct Case {
        std::vector<std::string> extra;
        const char* says;
    };
    const std::vector<Case> cases = {
        {{"--country", "X"}, "K|U|T|R"},
        {{"--period", "2009-13"}, "2009-13"},
        {{"--demo", "--seed", "7"}, "--seed"},
        {{"twice"}, "'twice'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        std::vector<std::string> args = {"init", "--data", dir.sub("new"), "--company", "X Ltd", "--password", "pw"};
        // Each case gets a valid --period unless it brings its own, so the only thing wrong is the
        // extra value. For example, the "2009-13" case adds no second --period.
        if (c.extra.front() != "--period") args.insert(args.end(), {"--period", "2009-01"});
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        Outcome r = run(args);
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // A refusal must leave no folder behind, or the next case would find "new" already made.
        EXPECT_FALSE(std::filesystem::exists(dir.sub("new")));
    }
}

TEST_F(CommandLine, WhatTheUsageShowsStillWorks) {
    // Global options before or after the command, values in either spelling, a country in small letters.
    Outcome r = run({"tables", "--data", dir.sub("db"), "--user", "admin", "--password=pw"});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("payrf01"), std::string::npos);
    r = admin({"report", "--list"});
    EXPECT_EQ(r.code, 0) << r.err;
    // The format name is given in capitals and is still accepted.
    r = admin({"report", "payslips", "--format", "TXT", "--out", dir.sub("slips.txt")});
    EXPECT_EQ(r.code, 0) << r.err;
    r = admin({"compute", "--help"});
    EXPECT_EQ(r.code, 0) << r.err;
    // The country is given in small letters, "k".
    r = run({"init", "--data", dir.sub("k"), "--country", "k", "--company", "Lower Ltd", "--period", "2010-07",
             "--password", "pw", "--demo"});
    EXPECT_EQ(r.code, 0) << r.err;
}

TEST_F(CommandLine, PasswordFromStandardInput) {
    struct Case {
        const char* input;
        int code;
    };
    // A trailing newline, no newline, or CR LF all lead to acceptance; a wrong password exits 1,
    // and empty input exits 2.
    for (const Case& c : {Case{"pw\n", 0}, Case{"pw", 0}, Case{"PW\r\n", 0}, Case{"wrong\n", 1}, Case{"", 2}}) {
        SCOPED_TRACE(c.input);
        Outcome r = run({"--data", dir.sub("db"), "--user", "admin", "--password", "-", "tables"}, c.input);
        EXPECT_EQ(r.code, c.code) << r.err;
        // The table list appears on standard output only when the run succeeds.
        EXPECT_EQ(r.out.find("payrf01") != std::string::npos, c.code == 0);
    }
}

}  // namespace

// zuna report for the pay-code reports, the employee list's status and the code lists, as a
// clerk runs them on a computed demo company.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "support/TempDir.h"

namespace {

// code keeps -1 when popen fails or the child ends without a normal exit; out holds stdout and err
// holds the captured stderr file.
struct Outcome {
    int code = -1;
    std::string out, err;
};

// Wraps the argument in single quotes for the shell, and each embedded quote becomes '\'' (close,
// escaped quote, reopen), so it's becomes 'it'\''s'.
std::string quoted(const std::string& a) {
    std::string q = "'";
    for (char c : a) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Reads the whole file in binary; a file that cannot be opened yields an empty string.
std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class ListingsCommand : public ::testing::Test {
protected:
    // Runs the binary through the shell with ZUNA_DATA, ZUNA_USER and ZUNA_PASSWORD removed, so
    // the caller's environment cannot change the result; login adds the temp database and the
    // admin credentials, and stderr goes to a file because popen reads only stdout.
    Outcome zuna(const std::vector<std::string>& args, bool login = true) {
        std::string cmd = "env -u ZUNA_DATA -u ZUNA_USER -u ZUNA_PASSWORD " + quoted(ZUNA_BINARY);
        if (login) cmd += " --data " + quoted(dir.sub("db")) + " --user admin --password pass";
        for (const auto& a : args) cmd += " " + quoted(a);
        cmd += " 2>" + quoted(dir.sub("err.txt"));
        Outcome r;
        if (FILE* p = popen(cmd.c_str(), "r")) {
            char buf[4096];
            // Appends each chunk until fread returns 0, so output of any length is kept.
            for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
            const int status = pclose(p);
            // A child ended by a signal reports -1 rather than a status.
            r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        // err.txt is read even when popen failed, and each run overwrites it.
        r.err = slurp(dir.sub("err.txt"));
        return r;
    }
    zuna::test::TempDir dir;
};

TEST_F(ListingsCommand, PaycodeStatusAndCodeListOptions) {
    // Runs without login because --data is given here and the database is being created; --demo
    // fills it, and compute must succeed before any report has figures.
    Outcome r = zuna({"init", "--data", dir.sub("db"), "--country", "K", "--company", "Lake Traders Ltd", "--period", "2009-01",
                      "--password", "pass", "--demo"},
                     false);
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(zuna({"compute"}).code, 0);

    // The help texts must list every option the cases below rely on.
    r = zuna({"report", "paycode", "--help"});
    ASSERT_EQ(r.code, 0) << r.err;
    for (const char* s : {"--code FNO", "--loan-mode normal|contributions", "--sort", "--group"})
        EXPECT_NE(r.out.find(s), std::string::npos) << s << "\n" << r.out;
    r = zuna({"report", "employee-summary-list", "--help"});
    EXPECT_NE(r.out.find("--status all|active|terminated|leave"), std::string::npos) << r.out;

    // Each good case pairs the arguments with text that must appear in the written report.
    struct Good { std::vector<std::string> args; const char* says; };
    for (const Good& g : {Good{{"report", "paycode", "--code", "1", "--sort", "detailed", "--group", "department"}, "Basic Pay REPORT - "},
                          Good{{"report", "paycode", "--code", "41", "--loan-mode", "contributions"}, "Total"},
                          Good{{"report", "paycode", "--code", "41", "--loan-mode", "normal"}, "C/Fwd"},
                          Good{{"report", "employee-summary-list", "--status", "active"}, "- Active"},
                          Good{{"report", "employee-summary-list"}, "- ALL"},
                          Good{{"report", "code-lists", "--list", "users"}, "USERS CODE REPORT"},
                          Good{{"report", "code-lists"}, "BRANCH REPORT"},
                          Good{{"report", "batches-report", "--from", "0001"}, ""},
                          Good{{"report", "payroll-forms"}, "EMPLOYEE ENTRY FORM"},
                          Good{{"report", "input-form", "--group", "branch"}, "INPUT FORM"}}) {
        std::vector<std::string> args = g.args;
        const std::string out = dir.sub("out.txt");
        // Every case writes a text report to the same out.txt, so each check reads only the latest
        // run.
        args.insert(args.end(), {"--format", "txt", "--out", out});
        r = zuna(args);
        // The demo company has no batch, so batches-report with --from 0001 must exit 1; its
        // expected text is empty and never checked.
        if (g.args[1] == "batches-report") {
            EXPECT_EQ(r.code, 1) << "no batch: nothing to print " << r.err;
            continue;
        }
        // An assertion here ends the test at the first report that fails.
        ASSERT_EQ(r.code, 0) << g.args[1] << " " << r.err;
        EXPECT_NE(slurp(out).find(g.says), std::string::npos) << g.args[1] << ": " << g.says;
    }

    // Each bad case must exit 2 and name the offending option or value on stderr: no code, unknown
    // code 99, a loan mode on code 3 while code 41 accepts one, an unknown loan mode, code 24 with
    // no pay code, and unknown status or list values.
    struct Bad { std::vector<std::string> args; int code; const char* says; };
    for (const Bad& b : {Bad{{"report", "paycode"}, 2, "--code"},
                         Bad{{"report", "paycode", "--code", "99"}, 2, "--code"},
                         Bad{{"report", "paycode", "--code", "3", "--loan-mode", "contributions"}, 2, "--loan-mode"},
                         Bad{{"report", "paycode", "--code", "41", "--loan-mode", "both"}, 2, "--loan-mode"},
                         Bad{{"report", "paycode", "--code", "24"}, 2, "no pay code"},
                         Bad{{"report", "employee-summary-list", "--status", "gone"}, 2, "--status"},
                         Bad{{"report", "code-lists", "--list", "towns"}, 2, "towns"},
                         Bad{{"report", "input-form", "--status", "active"}, 2, "--status"},
                         Bad{{"report", "payroll-parameters", "--code", "1"}, 2, "--code"}}) {
        std::vector<std::string> args = b.args;
        args.insert(args.end(), {"--format", "txt", "--out", dir.sub("bad.txt")});
        r = zuna(args);
        EXPECT_EQ(r.code, b.code) << b.args[1] << " " << r.err;
        EXPECT_NE(r.err.find(b.says), std::string::npos) << r.err;
    }
}

}  // namespace

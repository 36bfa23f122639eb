// zuna report as a user runs it: the list of report names, each report's own options, and a
// statutory report written for a demo company.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "support/TempDir.h"

namespace {

// Holds the result of one run: code stays -1 when popen fails or the child does not exit normally,
// out is the whole of stdout and err is what the child wrote to stderr.
struct Outcome {
    int code = -1;
    std::string out, err;
};

// Wraps an argument in single quotes for the shell, turning each embedded quote into '\'' (close,
// escaped quote, reopen), so it's becomes 'it'\''s' and spaces or symbols in paths and company
// names reach the program as one argument.
std::string quoted(const std::string& a) {
    std::string q = "'";
    for (char c : a) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Each test gets a fresh TempDir, and every run keeps its data under dir.sub("db"), so tests never
// share a database.
class ReportCommand : public ::testing::Test {
protected:
    // Runs the binary through the shell. env -u drops ZUNA_DATA, ZUNA_USER and ZUNA_PASSWORD so
    // the test's own environment cannot supply them. With login the data folder and admin
    // credentials are passed explicitly. Init passes login=false because it gives its own --data
    // and --password.
    Outcome zuna(const std::vector<std::string>& args, bool login = true) {
        std::string cmd = "env -u ZUNA_DATA -u ZUNA_USER -u ZUNA_PASSWORD " + quoted(ZUNA_BINARY);
        if (login) cmd += " --data " + quoted(dir.sub("db")) + " --user admin --password pass";
        for (const auto& a : args) cmd += " " + quoted(a);
        // popen reads only stdout, so stderr goes to a file in the temp dir. Each run overwrites
        // it and it is read back after pclose.
        cmd += " 2>" + quoted(dir.sub("err.txt"));
        Outcome r;
        if (FILE* p = popen(cmd.c_str(), "r")) {
            char buf[4096];
            // Reads until fread returns 0, so output longer than the 4096-byte buffer is kept
            // whole.
            for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
            const int status = pclose(p);
            // Only a normal exit yields its status. A child ended by a signal leaves code at -1,
            // which fails every code check.
            r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::ifstream e(dir.sub("err.txt"));
        std::stringstream s;
        s << e.rdbuf();
        r.err = s.str();
        return r;
    }
    zuna::test::TempDir dir;
};

// A demo company is created and computed first, because the reports below read the computed month.
TEST_F(ReportCommand, ListsNamesOptionsAndWritesAReport) {
    Outcome r = zuna({"init", "--data", dir.sub("db"), "--country", "U", "--company", "Lake Traders Ltd", "--period", "2009-01",
                      "--password", "pass", "--demo"},
                     false);
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(zuna({"compute"}).code, 0);

    // --list prints one line per report: the command name, a tab, the caption and a newline. Each
    // expected line is matched as a substring of the output.
    r = zuna({"report", "--list"});
    ASSERT_EQ(r.code, 0) << r.err;
    for (const char* line : {"net-pay-report\tNet Pay Report\n", "statutory-deductions\tStatutory Deductions\n",
                             "nssf-summary\tNSSF Summary\n", "bank-transfer-letter\tBank Transfer Letter\n",
                             "paye-annual-report\tPAYE Annual Report\n", "local-service-tax\tLocal Service Tax\n",
                             "helb-repayment-schedule\tHELB Repayment Schedule\n", "previous-payslips\tPrevious Payslips\n",
                             "payroll-analysis\tPayroll Analysis\n", "pay-variance-emp\tPay Variance (Emp)\n",
                             "tax-adjustment-report\tTax Adjustment Report\n", "paycode\tPaycode\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line;

    // For each report, options its --help must mention and options it must not, so each report's
    // help shows only the options it accepts.
    struct Help { const char* name; std::vector<const char*> has, hasNot; };
    for (const Help& h : {Help{"net-pay-report", {"--variant all|cash|cheque|bank", "--sort", "--group"}, {"--month", "--signatory1"}},
                          Help{"bank-transfer-letter", {"--variant our-bank|employee-bank|bank-cheques", "--signatory1", "--no-letter"}, {"--group"}},
                          Help{"previous-payslips", {"--from EMPNO", "--month MM", "--year YYYY"}, {"--sort"}},
                          Help{"nhif-summary", {"--out FILE"}, {"--sort", "--variant"}},
                          Help{"annual-pay-analysis", {"--from EMPNO", "--to EMPNO"}, {"--sort", "--month"}},
                          Help{"payroll-summary", {"--sort", "--group"}, {"--from", "--variant"}}}) {
        r = zuna({"report", h.name, "--help"});
        ASSERT_EQ(r.code, 0) << h.name << r.err;
        for (const char* s : h.has) EXPECT_NE(r.out.find(s), std::string::npos) << h.name << ": " << s << "\n" << r.out;
        for (const char* s : h.hasNot) EXPECT_EQ(r.out.find(s), std::string::npos) << h.name << ": " << s;
    }

    // The run just computed matches the inputs, so no stale-input note may appear on stderr, and
    // stdout reports the file written.
    r = zuna({"report", "nssf-summary", "--format", "csv", "--out", dir.sub("nssf.csv")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Wrote"), std::string::npos);
    EXPECT_EQ(r.err.find("Inputs changed"), std::string::npos) << r.err;
    // A figure keyed after the run: the report is still written, with the note on stderr.
    ASSERT_EQ(zuna({"tax-adjust", "0001", "100"}).code, 0);
    // After tax-adjust the inputs differ from the last compute. The report still succeeds (exit 0)
    // but warns on stderr.
    r = zuna({"report", "nssf-summary", "--format", "csv", "--out", dir.sub("nssf2.csv")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("Inputs changed since the last computation: compute again before printing"), std::string::npos) << r.err;

    // Each bad call names its expected exit code and a fragment of the stderr message. Exit 2
    // covers command-line errors (unknown report, option the report does not take, bad variant
    // value, non-numeric margin). Exit 1 covers HELB, whose arguments are valid but which fails
    // for this demo company.
    struct Bad { std::vector<std::string> args; int code; const char* says; };
    for (const Bad& b : {Bad{{"report", "payroll-gold-report", "--out", dir.sub("x.pdf")}, 2, "Unknown report"},
                         Bad{{"report", "payroll-variance-report", "--from", "0001", "--out", dir.sub("x.pdf")}, 2, "takes no --from"},
                         Bad{{"report", "nhif-summary", "--sort", "list", "--out", dir.sub("x.pdf")}, 2, "takes no --sort"},
                         Bad{{"report", "net-pay-report", "--variant", "gold", "--out", dir.sub("x.pdf")}, 2, "--variant takes"},
                         Bad{{"report", "bank-transfer-letter", "--top-margin", "abc", "--out", dir.sub("x.pdf")}, 2, "--top-margin"},
                         Bad{{"report", "helb-repayment-schedule", "--out", dir.sub("x.pdf")}, 1, "HELB"}}) {
        r = zuna(b.args);
        // args[1] is the report name in every case, so a failure says which call went wrong.
        EXPECT_EQ(r.code, b.code) << b.args[1] << r.err;
        EXPECT_NE(r.err.find(b.says), std::string::npos) << r.err;
    }
}

// Same checks for the company created with country K, whose list adds the year-end cards and
// quarterly returns.
TEST_F(ReportCommand, YearEndCardsAndReturnsByNameWithTheirQuarter) {
    Outcome r = zuna({"init", "--data", dir.sub("db"), "--country", "K", "--company", "Lake Traders Ltd", "--period", "2009-01",
                      "--password", "pass", "--demo"},
                     false);
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_EQ(zuna({"compute"}).code, 0);

    r = zuna({"report", "--list"});
    // Names keep the captions' spelling, so "Quaterly" must stay as it is for the lookups to
    // match.
    for (const char* line : {"p9-form\tP9 Form\n", "p10-report\tP10 Report\n", "p10a-report\tP10A Report\n",
                             "p9-benefits-form\tP9 Benefits Form\n", "p10d-quaterly-returns\tP10D Quaterly Returns\n",
                             "rra-pay-ad1-e06\tRRA-PAY-AD1-E06\n", "csr-quaterly-return\tCSR Quaterly Return\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line;

    struct Help { const char* name; std::vector<const char*> has, hasNot; };
    // Quarterly returns take --quarter and per-employee forms take --from/--to, never both. The
    // help text also spells out the quarter range.
    for (const Help& h : {Help{"p9-form", {"--from EMPNO", "--to EMPNO"}, {"--quarter", "--variant"}},
                          Help{"p10d-quaterly-returns", {"--quarter N", "1 (January to March) to 4"}, {"--from", "--variant"}},
                          Help{"csr-quaterly-return", {"--quarter N", "(main window)"}, {"--from"}},
                          Help{"rra-pay-ad1-e06", {"--variant list|tax-return", "--from EMPNO"}, {"--quarter"}}}) {
        r = zuna({"report", h.name, "--help"});
        ASSERT_EQ(r.code, 0) << h.name << r.err;
        for (const char* s : h.has) EXPECT_NE(r.out.find(s), std::string::npos) << h.name << ": " << s << "\n" << r.out;
        for (const char* s : h.hasNot) EXPECT_EQ(r.out.find(s), std::string::npos) << h.name << ": " << s;
    }

    r = zuna({"report", "p9-form", "--out", dir.sub("p9.pdf")});
    ASSERT_EQ(r.code, 0) << r.err;
    // On success for a PDF, stdout reports a page count ending in "pages)".
    EXPECT_NE(r.out.find("pages)"), std::string::npos) << r.out;
    // Quarter 1 of a company whose period is 2009-01 must print the quarter ending 31/03 of 2009
    // in the text output.
    r = zuna({"report", "p10d-quaterly-returns", "--quarter", "1", "--out", dir.sub("p10d.txt")});
    ASSERT_EQ(r.code, 0) << r.err;
    std::ifstream t(dir.sub("p10d.txt"));
    std::stringstream text;
    text << t.rdbuf();
    EXPECT_NE(text.str().find("QUARTER ENDING 31/03 YEAR 2009"), std::string::npos) << text.str();

    struct Bad { std::vector<std::string> args; int code; const char* says; };
    // --quarter rejects 5 and also an empty value. A quarterly return with no --quarter asks for
    // one. A report outside this country (exit 1) names the country.
    for (const Bad& b : {Bad{{"report", "p10d-quaterly-returns", "--quarter", "5", "--out", dir.sub("x.pdf")}, 2, "--quarter"},
                         Bad{{"report", "p10d-quaterly-returns", "--quarter", "", "--out", dir.sub("x.pdf")}, 2, "--quarter"},
                         Bad{{"report", "csr-quaterly-return", "--out", dir.sub("x.pdf")}, 2, "needs the quarter"},
                         Bad{{"report", "p9-form", "--quarter", "1", "--out", dir.sub("x.pdf")}, 2, "takes no --quarter"},
                         Bad{{"report", "rra-pay-ad1-e06", "--variant", "summary", "--out", dir.sub("x.pdf")}, 2, "--variant takes"},
                         Bad{{"report", "rra-pay-ad1-e06", "--out", dir.sub("x.pdf")}, 1, "Rwanda"}}) {
        r = zuna(b.args);
        EXPECT_EQ(r.code, b.code) << b.args[1] << r.err;
        EXPECT_NE(r.err.find(b.says), std::string::npos) << r.err;
        // After every failed call x.pdf must still not exist, so no case may leave even a partial
        // file behind.
        EXPECT_FALSE(std::ifstream(dir.sub("x.pdf")).good()) << "nothing is written";
    }
}

}  // namespace

// zuna transfer: each report writes the same bytes as the writer the windows use, options that do
// not apply are refused with exit code 2, a refused bank file leaves nothing, and --mail sends.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <filesystem>

#include "data/UserKeys.h"
#include "period/EdTransfer.h"
#include "transfer/SmtpSink.h"
#include "transfer/TransferFixture.h"

using namespace zuna;
using namespace zuna::test;
namespace fs = std::filesystem;

namespace {

// code stays -1 when the child does not finish in time, so a check for 0, 1 or 2 will not pass.
struct Outcome {
    int code = -1;
    std::string out, err;
};

Outcome runZuna(const TransferShop& shop, const QStringList& args, const std::string& ini = {}) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The caller's ZUNA_ settings are removed so they cannot supply the data folder, user,
    // password, ini or SMTP password; credentials go on the command line.
    for (const char* v : {"ZUNA_DATA", "ZUNA_USER", "ZUNA_PASSWORD", "ZUNA_INI", "ZUNA_SMTP_PASSWORD"}) env.remove(v);
    // The child reads the test's ini only through this variable.
    if (!ini.empty()) env.insert("ZUNA_INI", QString::fromStdString(ini));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(QString::fromStdString(shop.dir.str()));
    // The global options come before "transfer", and the case's own arguments follow it.
    QStringList all = {"--data", QString::fromStdString(shop.folder), "--user", "ADMIN", "--password", "SECRET",
                       "transfer"};
    all << args;
    p.start(ZUNA_BINARY, all);
    // After two minutes {} is returned, leaving code at -1.
    if (!p.waitForFinished(120000)) return {};
    return {p.exitCode(), p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
}

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

TEST(TransferCommand, WritesWhatTheWritersWrite) {
    TransferShop shop;
    struct Case {
        QStringList args;
        std::function<void(const std::string&)> reference;
    };
    TdmPayroll& dm = shop.data();
    // Each case pairs command arguments with the writer call that must produce the same bytes in
    // process, on the same TdmPayroll as the child's database folder.
    const std::vector<Case> cases = {
        {{"nssf"}, [&](const std::string& f) { WriteNssfReturn(dm, f); }},
        {{"nhif"}, [&](const std::string& f) { WriteNhifReturn(dm, f); }},
        {{"bank"}, [&](const std::string& f) { WriteBankRemittance(dm, f, false, BankAccounts::All); }},
        {{"bank", "--accounts", "cards"}, [&](const std::string& f) { WriteBankRemittance(dm, f, false, BankAccounts::PayrollCards); }},
        {{"bank", "--accounts", "other", "--advance"},
         [&](const std::string& f) { WriteBankRemittance(dm, f, true, BankAccounts::Other); }},
        {{"bank-standard", "--advance"}, [&](const std::string& f) { WriteStandardBankFile(dm, f, true, Today()); }},
        {{"p9csv", "--month", "01"}, [&](const std::string& f) { WriteTaxCardMonth(dm, f, "01"); }},
        {{"p9csv", "--month", "1"}, [&](const std::string& f) { WriteTaxCardMonth(dm, f, "1"); }},
        // Without --month the tax-card file is the current period's month.
        {{"p9csv"}, [&](const std::string& f) { WriteTaxCardMonth(dm, f, "01"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const std::string out = shop.path("out.txt"), expected = shop.path("expected.txt");
        // Removing out first stops a file left by an earlier case from passing for this one.
        fs::remove(out);
        // c.args is const, so it is copied before the options are appended.
        Outcome r = runZuna(shop, QStringList(c.args) << "--out" << q(out));
        ASSERT_EQ(r.code, 0) << r.err;
        // The expected file is written after the child exits, against the same data.
        c.reference(expected);
        EXPECT_EQ(readFile(out), readFile(expected));
    }
    // A folder as --out: the file under its working name.
    Outcome r = runZuna(shop, {"bank", "--advance", "--out", q(shop.path("remit") + "/")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::exists(shop.path("remit/Advances01.Da2")));
}

TEST(TransferCommand, RefusesWhatDoesNotApply) {
    TransferShop shop;
    const std::string out = shop.path("x.csv");
    struct Case {
        QStringList args;
        int code;
    };
    // Each case must exit 2, print to stderr and leave no x.csv. The first case has no --out. The
    // others give an option the report does not take, or a bad value.
    const std::vector<Case> cases = {
        {{"nssf"}, 2},
        {{"payslips", "--out", q(out)}, 2},
        {{"nssf", "--out", q(out), "--advance"}, 2},
        {{"nhif", "--out", q(out), "--accounts", "all"}, 2},
        {{"bank-standard", "--out", q(out), "--accounts", "cards"}, 2},
        {{"bank", "--out", q(out), "--accounts", "some"}, 2},
        {{"bank", "--out", q(out), "--month", "01"}, 2},
        {{"p9csv", "--out", q(out), "--mail", "kra@revenue.example"}, 2},
        {{"nssf", "--out", q(out), "--mail", "not an address"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        Outcome r = runZuna(shop, c.args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_FALSE(r.err.empty());
        // Every case shares one path, so a file written by any case would also trip the cases
        // after it.
        EXPECT_FALSE(fs::exists(out));
    }
    // A clerk without the Tools menu (MENU2) may not write transfer files.
    {
        Table users(shop.db(), "payusrs");
        users.open();
        users.append();
        users.setString("USER", "CLERK");
        users.setString("TPASSWORD", "PW");
        users.setString("CATEGORY", "A");
        users.setInteger("LEVEL", 9);
        users.setString("JOBGROUP", "000");
        // The clerk has every menu flag set except MENU2.
        for (int i = 1; i <= 100; ++i) users.setBoolean("MENU" + std::to_string(i), i != 2);
        users.post();
        // The sync runs after post, so the new user row exists when the slots are made.
        SyncKeySlots(shop.db(), "", "");  // the clerk's key slot, as the program's user functions make it
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Unlike runZuna, this run leaves ZUNA_SMTP_PASSWORD in place.
    for (const char* v : {"ZUNA_DATA", "ZUNA_USER", "ZUNA_PASSWORD", "ZUNA_INI"}) env.remove(v);
    p.setProcessEnvironment(env);
    p.start(ZUNA_BINARY, {"--data", q(shop.folder), "--user", "CLERK", "--password", "PW", "transfer", "nssf", "--out", q(out)});
    ASSERT_TRUE(p.waitForFinished(120000));
    // A permission refusal exits with 1, where the option errors above exit with 2.
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(p.readAllStandardError().contains("Tools menu"));
    EXPECT_FALSE(fs::exists(out));

    // A value longer than its field: exit 1, the message names the employee, no file.
    shop.set("payrf01", "E001", {{"BANKAC", "12345678901234567"}});
    // Seventeen digits in BANKAC: the exit is 1 rather than 2, and the message names the employee.
    Outcome r = runZuna(shop, {"bank", "--out", q(out)});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Employee E001"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out));
}

TEST(TransferCommand, MailsTheFileWhenAsked) {
    TransferShop shop;
    // This sink lives to the end of the test, after the refusing one is built, so both listen on
    // different ports at once.
    SmtpSink sink;
    const std::string ini = shop.path("zuna.ini");
    // The sink's port reaches the child only through this ini, passed as ZUNA_INI by runZuna.
    writeFile(ini, "[Mail]\nServer=127.0.0.1\nPort=" + std::to_string(sink.port()) +
                       "\nSecurity=none\nFrom=payroll@acme.example\n");
    const std::string out = shop.path("nhif01.csv");
    Outcome r = runZuna(shop, {"nhif", "--out", q(out), "--mail", "returns@nhif.example"}, ini);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Email Sent"), std::string::npos);
    std::vector<SmtpSink::Message> got = sink.messages();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].to, "returns@nhif.example");
    // The subject carries COMP_NHIF from paysys ("NHIF01") followed by the period's month and year
    // ("012009").
    EXPECT_NE(got[0].data.find("Subject: NHIF Monthly Contribution - NHIF01 -012009"), std::string::npos);

    // The file is written, but a refused recipient is an error, not "Email Sent".
    SmtpSink refusing({"returns@nhif.example"});
    // Rewriting the same ini points the next run at the refusing sink.
    writeFile(ini, "[Mail]\nServer=127.0.0.1\nPort=" + std::to_string(refusing.port()) +
                       "\nSecurity=none\nFrom=payroll@acme.example\n");
    r = runZuna(shop, {"nhif", "--out", q(out), "--mail", "returns@nhif.example"}, ini);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out.find("Email Sent"), std::string::npos);
    EXPECT_NE(r.err.find("550"), std::string::npos) << r.err;
}

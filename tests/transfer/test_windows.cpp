// The transfer dialog and the "EFI Transfer" command driven through their widgets: the defaults
// of "Path && File", the account choice shown only for the bank file, the advance question on
// every run, the messages, and files equal to what the writers write.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>

#include "app/fmVarGlobal.h"
#include "period/EdTransfer.h"
#include "period/gui/EdTransfer.h"
#include "transfer/SmtpSink.h"
#include "transfer/TransferFixture.h"
#include "ui/Messages.h"

using namespace zuna;
using namespace zuna::test;
namespace fs = std::filesystem;

namespace {

// Answers every box: questions with the next answer of a list (No when it runs out), and keeps
// the texts shown.
struct Answers {
    std::vector<QString> shown;
    std::vector<bool> yes;
    size_t next = 0;
    Answers() {
        ui::setMessageHandler([this](const ui::MessageRequest& r) {
            shown.push_back(r.text);
            if (r.buttons == ui::MsgButtons::YesNo) return next < yes.size() && yes[next++] ? ui::MsgResult::Yes : ui::MsgResult::No;
            return ui::MsgResult::Ok;
        });
    }
    ~Answers() {
        ui::setMessageHandler({});
        ui::setInputHandler({});
    }
};

struct IniFile {
    explicit IniFile(const std::string& path, const std::string& text) {
        writeFile(path, text);
        ::setenv("ZUNA_INI", path.c_str(), 1);
    }
    ~IniFile() { ::unsetenv("ZUNA_INI"); }
};

}  // namespace

TEST(TransferWindow, PathDefaultsFollowTheChoices) {
    TransferShop shop;
    IniFile ini(shop.path("zuna.ini"), "[Mail]\nNssfMailbox=returns@nssf.example\nNhifMailbox=returns@nhif.example\n");
    TfmTransfer dlg(shop.data());
    dlg.workFolder = QString::fromStdString(shop.path("docs"));
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Electronic File Transfer Formats (EFT)");
    EXPECT_EQ(dlg.edPath->text(), "returns@nssf.example");
    EXPECT_FALSE(dlg.rgType->isVisible());

    const QString docs = dlg.workFolder;
    struct Step {
        QButtonGroup* group;
        int id;
        QString path;
        bool typeShown;
    };
    const std::vector<Step> steps = {
        {dlg.reportGroup, 2, "returns@nhif.example", false},
        {dlg.reportGroup, 1, docs + "/KCB/", true},
        {dlg.outputGroup, 1, docs + "/KCB/", true},             // Disk keeps the bank folder
        {dlg.reportGroup, 3, "P9 csv Month : January 2009", false},
        {dlg.outputGroup, 1, docs + "/KRA Returns/Csvfile012009.csv", false},
        {dlg.reportGroup, 0, "returns@nssf.example", false},
        {dlg.outputGroup, 1, docs + "/", false},                // Disk: the documents folder
        {dlg.outputGroup, 0, "returns@nssf.example", false},
        {dlg.reportGroup, 1, docs + "/KCB/", true},
        {dlg.outputGroup, 0, "", true},                         // Email for the bank: no default address
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.path.toStdString());
        s.group->button(s.id)->click();
        EXPECT_EQ(dlg.edPath->text(), s.path);
        EXPECT_EQ(dlg.rgType->isVisible(), s.typeShown);
    }
}

TEST(TransferWindow, RunsAskTheAdvanceQuestionEachTime) {
    TransferShop shop;
    Answers answers;
    TfmTransfer dlg(shop.data());
    dlg.workFolder = QString::fromStdString(shop.path("docs"));
    dlg.show();
    dlg.reportGroup->button(1)->click();
    dlg.outputGroup->button(1)->click();
    const std::string out = shop.path("bank-out");
    dlg.edPath->setText(QString::fromStdString(out + "/"));

    // Choosing "Payroll Cards" asks the question (Yes); the run asks again (Yes): advances.
    answers.yes = {true, true};
    dlg.typeGroup->button(1)->click();
    dlg.bbRun->click();
    ASSERT_EQ(answers.shown.size(), 3u);
    EXPECT_EQ(answers.shown[0], "Output Mid-Month Advance Code 26 ??");
    EXPECT_EQ(answers.shown[1], "Output Mid-Month Advance Code 26 ??");
    EXPECT_EQ(answers.shown[2], "Finished !!!");
    const std::string expected = shop.path("expected.Da2");
    WriteBankRemittance(shop.data(), expected, true, BankAccounts::PayrollCards);
    EXPECT_EQ(readFile(out + "/Advances01.Da2"), readFile(expected));

    // The next run is answered No: a salary file, whatever the earlier answer was.
    answers.shown.clear();
    dlg.bbRun->click();
    ASSERT_EQ(answers.shown.size(), 2u);
    EXPECT_EQ(answers.shown[0], "Output Mid-Month Advance Code 26 ??");
    WriteBankRemittance(shop.data(), expected, false, BankAccounts::PayrollCards);
    EXPECT_EQ(readFile(out + "/Salary01.Da2"), readFile(expected));
    EXPECT_FALSE(fmVarGlobal().MidMonthAdvanceOutput);

    // A refusal shows the error and no "Finished !!!".
    shop.set("payrf01", "12", {{"BANKAC", "12345678901234567"}});
    answers.shown.clear();
    dlg.bbRun->click();
    ASSERT_EQ(answers.shown.size(), 2u);
    EXPECT_TRUE(answers.shown[1].contains("Employee 12")) << answers.shown[1].toStdString();
    EXPECT_TRUE(dlg.lastOutcome().message.empty());
}

TEST(TransferWindow, TaxCardFileAndMail) {
    TransferShop shop;
    Answers answers;
    SmtpSink sink;
    IniFile ini(shop.path("zuna.ini"), "[Mail]\nServer=127.0.0.1\nPort=" + std::to_string(sink.port()) +
                                           "\nSecurity=none\nFrom=payroll@acme.example\nNhifMailbox=returns@nhif.example\n");
    TfmTransfer dlg(shop.data());
    dlg.workFolder = QString::fromStdString(shop.path("docs"));
    dlg.show();

    // The tax-card month is asked for and compared as typed.
    QString prompt;
    ui::setInputHandler([&](const ui::InputRequest& r) -> std::optional<QString> {
        prompt = r.caption + "|" + r.prompt;
        return QStringLiteral("01");
    });
    dlg.reportGroup->button(3)->click();
    dlg.outputGroup->button(1)->click();
    dlg.bbRun->click();
    EXPECT_EQ(prompt, "Month |Enter Month : ");
    ASSERT_FALSE(answers.shown.empty());
    EXPECT_EQ(answers.shown.back(), "Finished !!!");
    const std::string expected = shop.path("expected.csv");
    WriteTaxCardMonth(shop.data(), expected, "01");
    EXPECT_EQ(readFile(shop.path("docs/KRA Returns/Csvfile012009.csv")), readFile(expected));

    // NHIF by mail to the configured mailbox.
    dlg.reportGroup->button(2)->click();
    dlg.outputGroup->button(0)->click();
    EXPECT_EQ(dlg.edPath->text(), "returns@nhif.example");
    dlg.bbRun->click();
    EXPECT_EQ(answers.shown.back(), "Email Sent");
    std::vector<SmtpSink::Message> got = sink.messages();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].to, "returns@nhif.example");
}

TEST(TransferWindow, EfiTransferWritesTheStandardLayoutWhereTheSaveDialogSays) {
    TransferShop shop;
    Answers answers;
    const std::string file = shop.path("remit.Da2");
    TfmEFITransfer::saveDialog = [&](QWidget*) { return QString::fromStdString(file); };
    answers.yes = {true};
    EXPECT_EQ(TfmEFITransfer::Execute(shop.data(), nullptr).toStdString(), file);
    ASSERT_EQ(answers.shown.size(), 2u);
    EXPECT_EQ(answers.shown[0], "Output Mid-Month Advance Code 26 ??");
    const std::string expected = shop.path("expected.Da2");
    WriteStandardBankFile(shop.data(), expected, true, Today());
    EXPECT_EQ(readFile(file), readFile(expected));

    // Cancelling the save dialog writes nothing.
    fs::remove(file);
    TfmEFITransfer::saveDialog = [](QWidget*) { return QString(); };
    EXPECT_TRUE(TfmEFITransfer::Execute(shop.data(), nullptr).isEmpty());
    EXPECT_FALSE(fs::exists(file));
    TfmEFITransfer::saveDialog = {};
}

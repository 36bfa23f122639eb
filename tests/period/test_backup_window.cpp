// The backup window driven as a clerk would: the title preset, the file list, every message of
// both pages, the archive's information on the restore page and the single-page captions.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "period/CloseFixture.h"
#include "period/fmBackup.h"
#include "period/gui/fmBackup.h"
#include "ui/Messages.h"

using namespace zuna;
using namespace zuna::test;

namespace {

// Each test gets a fresh shop for January 2009 and a temporary output folder. SetUp sends every
// message box and input prompt to the recorders below, so the tests can read what the clerk would
// be shown instead of stopping at a dialog.
class BackupWindow : public ::testing::Test {
protected:
    CloseShop shop{"K", 2009, 1, true};
    TempDir out;
    std::vector<QString> messages;
    std::vector<ui::InputRequest> inputs;
    // When this is empty, the input handler returns the prompt's preset value unchanged, as if the
    // clerk pressed OK without typing anything.
    std::optional<QString> inputAnswer;

    void SetUp() override {
        ui::setMessageHandler([this](const ui::MessageRequest& r) {
            messages.push_back(r.text);
            // Yes/No questions are always answered Yes and every other message Ok, so the cancel
            // test's abort question counts as confirmed.
            return r.buttons == ui::MsgButtons::YesNo ? ui::MsgResult::Yes : ui::MsgResult::Ok;
        });
        ui::setInputHandler([this](const ui::InputRequest& r) {
            inputs.push_back(r);
            return inputAnswer ? inputAnswer : std::optional<QString>(r.value);
        });
    }
    // The handlers capture this fixture, so they are cleared here before the fixture and its
    // vectors are destroyed.
    void TearDown() override {
        ui::setMessageHandler({});
        ui::setInputHandler({});
    }
    QString q(const std::string& s) { return QString::fromStdString(s); }
    // Returns an empty string when nothing has been shown, so an expectation fails cleanly instead
    // of reading past an empty vector.
    QString last() { return messages.empty() ? QString() : messages.back(); }
};

TEST_F(BackupWindow, BackupPageListsFilesOnceAndReportsEachOutcome) {
    TBackupfrm w(*shop.dm);
    w.FormActivate();
    EXPECT_EQ(w.windowTitle(), "Payroll Backup/Restore");
    EXPECT_EQ(w.EdTitle->text(), "January 2009 Payroll Backup");
    EXPECT_TRUE(w.clFast->isChecked());
    EXPECT_TRUE(w.bmAll->isChecked());
    EXPECT_TRUE(w.SaveFileID->isChecked());

    // Counts the archive prompts, to show that an empty file list is refused before the clerk is
    // asked for an archive name.
    int archiveAsked = 0;
    QString archive = q(out.sub("jan.bck"));
    w.chooseArchive = [&] {
        ++archiveAsked;
        return archive;
    };
    w.Button2Click();
    EXPECT_EQ(last(), "No files added");
    EXPECT_EQ(archiveAsked, 0);

    // add file(s): the same name twice is one line, and the name keeps its case.
    std::ofstream(out.sub("Notes.TXT")) << "notes";
    // One pick returns the same path twice, and it is added twice over: four adds in all must
    // still give a single line.
    w.chooseFiles = [&] { return QStringList{q(out.sub("Notes.TXT")), q(out.sub("Notes.TXT"))}; };
    w.Button1Click();
    w.Button1Click();
    ASSERT_EQ(w.FileList->count(), 1);
    EXPECT_EQ(w.FileList->item(0)->text(), q(out.sub("Notes.TXT")));
    w.Button5Click();
    EXPECT_EQ(w.FileList->count(), 0);

    // add with wildcards: preset to the database folder and "*".
    w.Button4Click();
    // The recorder returns the preset unchanged, so one pattern line goes in, added to the list
    // that Button5Click just emptied.
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0].caption, "Add files with wildcards");
    EXPECT_EQ(inputs[0].prompt, "Enter path + file mask");
    EXPECT_EQ(inputs[0].value, QDir(q(shop.folder)).filePath("*"));
    ASSERT_EQ(w.FileList->count(), 1);

    w.Button2Click();
    EXPECT_TRUE(last().startsWith("Backup sucessful. Compression rate = ")) << last().toStdString();
    EXPECT_TRUE(last().endsWith(" %"));
    EXPECT_TRUE(std::filesystem::exists(out.sub("jan.bck")));
    EXPECT_FALSE(w.running());
    EXPECT_TRUE(w.Button2->isEnabled());

    // A path on the floppy drive: the disk message, then the failure with its reason.
    messages.clear();
    // chooseArchive captures archive by reference, so this assignment redirects the next backup to
    // the floppy path.
    archive = "A:/jan.bck";
    w.Button2Click();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Drive A indicates a floppy drive - please insert a new empty disk");
    EXPECT_TRUE(messages[1].startsWith("Backup failed or aborted: ")) << messages[1].toStdString();
}

TEST_F(BackupWindow, CancelWhileABackupRunsAsksAndAbortsIt) {
    TBackupfrm w(*shop.dm);
    w.addToList(QDir(q(shop.folder)).filePath("*"));
    // The clerk presses Cancel as soon as the work has started.
    w.chooseArchive = [&] {
        // A zero-delay timer only fires once an event loop runs, so Cancel arrives while
        // Button2Click is already working. The recorder's Yes then confirms the abort.
        QTimer::singleShot(0, &w, [&] { w.BtnCancelClick(); });
        return q(out.sub("jan.bck"));
    };
    w.Button2Click();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Do you want to abort the operation");
    EXPECT_TRUE(messages[1].startsWith("Backup failed or aborted: ")) << messages[1].toStdString();
    // The aborted backup must leave no partial archive behind in the output folder.
    EXPECT_TRUE(std::filesystem::is_empty(out.str()));
    EXPECT_FALSE(w.running());
}

TEST_F(BackupWindow, RestorePageShowsTheArchiveAndRestores) {
    BackupSettings s;
    s.title = "January 2009 Payroll Backup";
    s.items = {shop.folder + "/*"};
    // A real archive and a non-archive with the same extension, so the restore list holds one
    // readable file and one unreadable one.
    BackupDatabase(*shop.dm, out.sub("good.bck"), s);
    std::ofstream(out.sub("junk.bck")) << "not an archive";

    TBackupfrm w(*shop.dm);
    w.showFolder(q(out.str()));
    ASSERT_EQ(w.FileListBox1->count(), 2);
    // Changing the current row is what makes the window read the archive and fill the title, size
    // and content list.
    w.FileListBox1->setCurrentRow(w.FileListBox1->row(w.FileListBox1->findItems("good.bck", Qt::MatchExactly)[0]));
    EXPECT_EQ(w.LblTitle->text(), "January 2009 Payroll Backup");
    // The database and its key file.
    EXPECT_TRUE(w.LblSize->text().startsWith("2 files, ")) << w.LblSize->text().toStdString();
    EXPECT_TRUE(w.LblSize->text().endsWith(" KB total"));
    ASSERT_EQ(w.ContentList->count(), 2);
    EXPECT_TRUE(w.ContentList->item(0)->text().startsWith("zuna.db from "));
    EXPECT_TRUE(w.ContentList->item(0)->text().endsWith(" bytes"));

    w.FileListBox1->setCurrentRow(w.FileListBox1->row(w.FileListBox1->findItems("junk.bck", Qt::MatchExactly)[0]));
    // An unreadable archive clears every label instead of leaving the previous archive's details
    // on show.
    EXPECT_EQ(w.LblTitle->text(), "");
    EXPECT_EQ(w.LblSize->text(), "");
    EXPECT_EQ(w.ContentList->count(), 0);

    // The path edit and "Restore full path" only with "Other path:"; a blank path is refused.
    EXPECT_FALSE(w.EdPath->isEnabled());
    w.rbOtherpath->setChecked(true);
    EXPECT_TRUE(w.EdPath->isEnabled());
    EXPECT_TRUE(w.CbFullPath->isEnabled());
    w.EdPath->setText("   ");
    w.Button3Click();
    EXPECT_EQ(last(), "Please enter a target path");

    // The damaged one fails with its reason; the good one goes back over the live database.
    w.rbOrigpath->setChecked(true);
    // The live database is changed so that each restore's effect can be seen. The failed restore
    // keeps CHANGED, and the good one brings back the name stored in the archive.
    shop.db().exec("UPDATE paysys SET COMP_NAME = 'CHANGED'");
    w.Button3Click();
    EXPECT_TRUE(last().startsWith("Restore failed or user has canceled: ")) << last().toStdString();
    EXPECT_EQ(shop.cell("paysys", "COMP_NAME").toString(), "CHANGED");
    w.FileListBox1->setCurrentRow(w.FileListBox1->row(w.FileListBox1->findItems("good.bck", Qt::MatchExactly)[0]));
    w.Button3Click();
    EXPECT_EQ(last(), "Restore successfully finished, 2 files of 2 restored");
    EXPECT_EQ(shop.cell("paysys", "COMP_NAME").toString(), "Close Test Ltd");
    // After the restore has replaced the database, the payroll table must be open again.
    EXPECT_TRUE(shop.dm->payroll.active());
}

TEST_F(BackupWindow, OnePageCaptionsAndCancel) {
    TBackupfrm w(*shop.dm);
    struct Case {
        bool backupPage;
        const char* caption;
    };
    // The same window is reused for both cases, with showBoth after each, which checks that
    // showOnly leaves nothing behind that the next call depends on.
    for (const Case& c : {Case{true, "Payroll Backup"}, Case{false, "Payroll Restore"}}) {
        w.showOnly(c.backupPage);
        EXPECT_EQ(w.windowTitle(), c.caption);
        EXPECT_EQ(w.Pages->isTabVisible(w.Pages->indexOf(w.TabBackup)), c.backupPage);
        EXPECT_EQ(w.Pages->isTabVisible(w.Pages->indexOf(w.TabRestore)), !c.backupPage);
        w.showBoth();
        EXPECT_EQ(w.windowTitle(), "Payroll Backup/Restore");
        EXPECT_TRUE(w.Pages->isTabVisible(w.Pages->indexOf(w.TabBackup)));
        EXPECT_TRUE(w.Pages->isTabVisible(w.Pages->indexOf(w.TabRestore)));
    }
    // Nothing running: Cancel closes without a question.
    w.show();
    w.BtnCancelClick();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(messages.empty());
}

}  // namespace

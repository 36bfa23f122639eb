// Year-end adjustments of the tax history, the date picker, and the command-line faces of both
// and of the backup archive.
#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <filesystem>

#include "period/CloseFixture.h"
#include "period/ZunaYEnd.h"
#include "period/gui/BrDate.h"

using namespace zuna;
using namespace zuna::test;

namespace {

// Twelve history rows for one employee, each amount distinct, and a neighbour's rows.
struct YearShop : CloseShop {
    // Gives three employees and 24 history rows, 12 each for 0007 and 0008; 0009 is left without
    // rows to test the empty grid.
    YearShop() {
        employee("0007");
        employee("0008");
        employee("0009");  // no history at all
        for (const char* e : {"0007", "0008"})
            for (int m = 12; m >= 1; --m) {  // written out of order on purpose
                // Three bytes hold two digits plus the terminator; %02d turns 3 into "03".
                char mm[3];
                std::snprintf(mm, sizeof mm, "%02d", m);
                // Amounts grow with the month, so every cell differs. Month 3 gives BASIC 3000,
                // PAY 4500.75, TAXDED 301.5 and CFWD 21, while NSSF is 200 throughout.
                add("payrf04", {{"EMPNO", e}, {"TMONTH", mm}, {"BASIC", 1000.0 * m}, {"PAY", 1500.25 * m},
                                {"TAXDED", 100.5 * m}, {"NSSF", 200.0}, {"CFWD", 7.0 * m}});
            }
    }
};

TEST(YearEnd, OneEditedFieldChangesThatCellOnly) {
    YearShop shop;
    TfmYearEndLogic ye(*shop.dm);
    ye.FormActivate();
    ASSERT_TRUE(ye.Edit1Change("0007"));
    auto before = shop.dump();

    // Moves to March of 0007, whose TAXDED starts at 100.5 × 3 = 301.5, the value restored by SQL
    // below.
    ASSERT_TRUE(ye.Table1.locate("TMONTH", Value("03")));
    ye.Table1.edit();
    ye.Table1.setFloat("TAXDED", 4321.5);
    // bbOkClick is expected to post the edit; only the dump comparison below checks what it
    // changed.
    ye.bbOkClick();

    auto after = shop.dump();
    // Every table other than payrf04 must be byte-for-byte as before.
    for (const auto& [table, rows] : before)
        if (table != "payrf04") EXPECT_EQ(after[table], rows) << table;
    // Still 24 rows, so the edit changed a row in place and added none.
    EXPECT_EQ(shop.count("payrf04"), 24);
    EXPECT_EQ(shop.cell("payrf04", "TAXDED", "EMPNO = '0007' AND TMONTH = '03'").toDouble(), 4321.5);
    // Put the old value back through SQL: the whole table must then equal the first dump.
    shop.db().exec("UPDATE payrf04 SET TAXDED = 301.5 WHERE EMPNO = '0007' AND TMONTH = '03'");
    // Once 301.5 is written back, equality with the first dump shows that no other cell or row of
    // payrf04 was touched.
    EXPECT_EQ(shop.dump()["payrf04"], before["payrf04"]);
}

TEST(YearEnd, GridShowsTheMonthsInOrderRefusesInsertsAndFollowsOnlyExactNumbers) {
    YearShop shop;
    TfmYearEndLogic ye(*shop.dm);
    ye.FormActivate();
    ASSERT_TRUE(ye.Edit1Change("0007"));
    std::vector<std::string> months;
    // The rows were written from 12 down to 1, yet the grid must list January to December, so its
    // order comes from the month and not from insertion.
    for (ye.Table1.first(); !ye.Table1.eof(); ye.Table1.next()) months.push_back(ye.Table1.asString("MonthText"));
    EXPECT_EQ(months, (std::vector<std::string>{"January", "February", "March", "April", "May", "June", "July",
                                                "August", "September", "October", "November", "December"}));

    // The grid may only correct existing months; both kinds of new row throw, and the row count
    // check shows nothing was written.
    EXPECT_THROW(ye.Table1.append(), EngineError);
    EXPECT_THROW(ye.Table1.insert(), EngineError);
    EXPECT_EQ(shop.count("payrf04"), 24);

    struct Case {
        const char* typed;
        bool moves;
        const char* current;
    };
    // "000" is only a prefix of real numbers and "9999" matches no one, so neither moves the grid.
    // The empty string also leaves it on the last employee found.
    const std::vector<Case> cases = {
        {"0008", true, "0008"}, {"000", false, "0008"}, {"9999", false, "0008"}, {"0007", true, "0007"},
        {"", false, "0007"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(ye.Edit1Change(c.typed), c.moves);
        EXPECT_EQ(ye.currentEmpno(), c.current);
        // Every case keeps a full twelve-month grid, whether or not the employee changed.
        EXPECT_EQ(ye.Table1.recordCount(), 12);
    }
    // 0009 exists but has no history. Selecting it gives an empty grid that still refuses new
    // rows, so none are created for that employee.
    ASSERT_TRUE(ye.Edit1Change("0009"));
    EXPECT_TRUE(ye.Table1.isEmpty());
    EXPECT_THROW(ye.Table1.append(), EngineError);
    EXPECT_EQ(shop.count("payrf04", "EMPNO = '0009'"), 0);
}

TEST(YearEnd, APendingCorrectionIsPostedOnMovingOrClosingAndAFailedPostKeepsTheWindow) {
    YearShop shop;
    {
        TfmYearEndLogic ye(*shop.dm);
        ye.FormActivate();
        ASSERT_TRUE(ye.Edit1Change("0007"));
        ye.Table1.locate("TMONTH", Value("05"));
        ye.Table1.edit();
        ye.Table1.setFloat("NHIF", 320);
        // Switching employee with an open edit must post it, not drop it.
        ASSERT_TRUE(ye.Edit1Change("0008"));  // moving on posts it
        EXPECT_EQ(shop.cell("payrf04", "NHIF", "EMPNO = '0007' AND TMONTH = '05'").toDouble(), 320);

        ye.Table1.locate("TMONTH", Value("06"));
        ye.Table1.edit();
        ye.Table1.setFloat("LASC", 55);
        EXPECT_TRUE(ye.FormCloseQuery());  // closing posts it
        EXPECT_EQ(shop.cell("payrf04", "LASC", "EMPNO = '0008' AND TMONTH = '06'").toDouble(), 55);
    }
    {
        TfmYearEndLogic ye(*shop.dm);
        ye.FormActivate();
        ASSERT_TRUE(ye.Edit1Change("0007"));
        // Makes every post throw, to test what happens to the window and the open edit when saving
        // fails.
        ye.Table1.beforePost = [](Dataset&) { throw EngineError("the disk is full"); };
        ye.Table1.edit();
        ye.Table1.setFloat("BASIC", 1);
        // A failed post makes the close query answer false and keeps the exception text in
        // lastError.
        EXPECT_FALSE(ye.FormCloseQuery());
        EXPECT_EQ(ye.lastError(), "the disk is full");
        EXPECT_TRUE(ye.Table1.editing());  // the correction is still there to fix
        // The grid also refuses to switch employee while the failed edit is pending, so it stays
        // on 0007.
        EXPECT_FALSE(ye.Edit1Change("0008"));
        EXPECT_EQ(ye.currentEmpno(), "0007");
    }
}

TEST(YearEnd, OnlyTheGridsAmountsAreEditable) {
    // Field names are matched without regard to case; "taxded" is accepted like the others.
    for (const char* f : {"BASIC", "taxded", "CFWD", "NSSF", "NHIF", "LASC", "PEN_TAX", "HALLOWANCE"})
        EXPECT_TRUE(TfmYearEndLogic::editableField(f)) << f;
    // Key fields, the derived MonthText and some amount fields outside the grid are all refused.
    for (const char* f : {"EMPNO", "TMONTH", "MonthText", "SAVINGS", "INSRLF", "ROUND"})
        EXPECT_FALSE(TfmYearEndLogic::editableField(f)) << f;
}

TEST(DatePicker, MonthButtonsStepAcrossYearsAndTheWeekStartsOnSunday) {
    TBrDateForm f;
    EXPECT_EQ(f.windowTitle(), "Select a Date");
    EXPECT_EQ(f.Calendar1->firstDayOfWeek(), Qt::Sunday);
    // The calendar opens on the first day of the current month, and its title follows titleFor.
    EXPECT_EQ(f.shownMonth(), QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1));
    EXPECT_EQ(f.titleText(), TBrDateForm::titleFor(QDate::currentDate()));

    // Starts in December 2024 so that the steps cross the year boundary both ways.
    f.Calendar1->setCurrentPage(2024, 12);
    struct Step {
        bool next;
        const char* title;
    };
    const std::vector<Step> steps = {
        {true, "January, 2025"}, {true, "February, 2025"}, {false, "January, 2025"},
        {false, "December, 2024"}, {false, "November, 2024"},
    };
    // Each click moves by one month. The title reads "Month, Year", and the year changes at the
    // December/January step.
    for (const auto& s : steps) {
        if (s.next) f.NextMonthBtnClick();
        else f.PrevMonthBtnClick();
        EXPECT_EQ(f.titleText().toStdString(), s.title);
    }
}

// --- the command line

struct Outcome {
    int code = -1;
    std::string out, err;
};

// Prepends the ADMIN login with the fixture's kPassword and strips the ZUNA_* variables, so each
// case lists only its command and options.
Outcome zuna(const std::string& folder, QStringList args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* v : {"ZUNA_DATA", "ZUNA_USER", "ZUNA_PASSWORD", "ZUNA_INI"}) env.remove(v);
    p.setProcessEnvironment(env);
    args = QStringList{"--data", QString::fromStdString(folder), "--user", "ADMIN", "--password", kPassword} + args;
    p.start(ZUNA_BINARY, args);
    if (!p.waitForFinished(120000)) return {};
    return {p.exitCode(), p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
}

TEST(YearEndCommand, CorrectsAMonthAndRefusesWhatTheGridWouldNot) {
    YearShop shop;
    // The fixture's own connection is shut while the child runs and opened again only to inspect
    // the results.
    shop.shut();
    struct Case {
        QStringList args;
        int code;
        const char* says;
    };
    // Exit code 1 marks data that is not there: 0009 has no rows and XXXX no employee. Exit code 2
    // marks bad arguments: a month out of range, a field outside the grid, a non-number or a
    // missing --month.
    const std::vector<Case> cases = {
        {{"tax-history", "0009", "--month", "04", "--set", "TAXDED=5"}, 1, "no tax-history row"},
        {{"tax-history", "0007", "--month", "13", "--set", "TAXDED=5"}, 2, "01 to 12"},
        {{"tax-history", "0007", "--month", "04", "--set", "EMPNO=X"}, 2, "not one the year-end grid"},
        {{"tax-history", "0007", "--month", "04", "--set", "TAXDED=abc"}, 2, "not a number"},
        {{"tax-history", "0007", "--set", "TAXDED=5"}, 2, "--month"},
        {{"tax-history", "XXXX"}, 1, "no employee"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(" ").toStdString());
        Outcome o = zuna(shop.folder, c.args);
        EXPECT_EQ(o.code, c.code) << o.err;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    }
    shop.open();
    auto before = shop.dump();
    shop.shut();
    // The accepted form allows a month without a leading zero, a thousands comma in the amount, a
    // lowercase field name and several --set options in one run.
    Outcome ok = zuna(shop.folder, {"tax-history", "0007", "--month", "4", "--set", "TAXDED=1,234.5", "--set",
                                    "nhif=99"});
    ASSERT_EQ(ok.code, 0) << ok.err;
    EXPECT_NE(ok.out.find("Saved April of employee 0007"), std::string::npos);
    // The saved amount 1234.5 is echoed with a thousands comma and two decimals.
    EXPECT_NE(ok.out.find("1,234.50"), std::string::npos);
    shop.open();
    EXPECT_EQ(shop.cell("payrf04", "TAXDED", "EMPNO = '0007' AND TMONTH = '04'").toDouble(), 1234.5);
    EXPECT_EQ(shop.cell("payrf04", "NHIF", "EMPNO = '0007' AND TMONTH = '04'").toDouble(), 99);
    EXPECT_EQ(shop.count("payrf04"), 24);
    auto after = shop.dump();
    // paylog is skipped because the command adds audit rows there; every other table must be
    // unchanged.
    for (const auto& [table, rows] : before)
        if (table != "payrf04" && table != "paylog") EXPECT_EQ(after[table], rows) << table;
}

TEST(BackupCommand, BacksUpShowsAndRestoresBehindTheAdministratorPassword) {
    CloseShop shop("K", 2009, 1, true);
    shop.shut();
    TempDir out;
    std::string archive = out.sub("jan.bck");
    Outcome b = zuna(shop.folder, {"backup", "--out", QString::fromStdString(archive), "--level", "max"});
    ASSERT_EQ(b.code, 0) << b.err;
    // The message is matched as the program prints it, spelling included.
    EXPECT_NE(b.out.find("Backup sucessful. Compression rate = "), std::string::npos);

    Outcome i = zuna(shop.folder, {"backup-info", QString::fromStdString(archive)});
    ASSERT_EQ(i.code, 0) << i.err;
    EXPECT_NE(i.out.find("Archive title: January 2009 Payroll Backup"), std::string::npos) << i.out;
    EXPECT_NE(i.out.find("zuna.db from "), std::string::npos) << i.out;

    shop.open();
    // Changes the company name after the backup, so a restore can be recognised by the old name
    // coming back.
    shop.db().exec("UPDATE paysys SET COMP_NAME = 'AFTER THE BACKUP'");
    shop.shut();
    struct Case {
        QStringList args;
        int code;
        const char* says;
    };
    // Each refusal must fail without restoring: a wrong administrator password, an unknown mode, a
    // blank target, an absent archive, an unknown level, and a file pattern that matches nothing.
    const std::vector<Case> refused = {
        {{"restore", QString::fromStdString(archive), "--admin-password", "WRONG"}, 1, "Enough Access Rights"},
        {{"restore", QString::fromStdString(archive), "--admin-password", kPassword, "--mode", "sideways"}, 2, "mode"},
        {{"restore", QString::fromStdString(archive), "--admin-password", kPassword, "--to", " "}, 2,
         "Please enter a target path"},
        {{"restore", QString::fromStdString(out.sub("missing.bck")), "--admin-password", kPassword}, 1,
         "Restore failed or user has canceled"},
        {{"backup", "--out", QString::fromStdString(out.sub("x.bck")), "--level", "huge"}, 2, "level"},
        {{"backup", "--out", QString::fromStdString(out.sub("x.bck")), QString::fromStdString(out.sub("none*"))}, 1,
         "No files added"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.args.join(" ").toStdString());
        Outcome o = zuna(shop.folder, c.args);
        EXPECT_EQ(o.code, c.code) << o.err;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    }
    // Neither failed backup may leave a partial archive behind.
    EXPECT_FALSE(std::filesystem::exists(out.sub("x.bck")));
    shop.open();
    // The name is still the post-backup one, so no refused restore wrote anything.
    EXPECT_EQ(shop.cell("paysys", "COMP_NAME").toString(), "AFTER THE BACKUP");
    shop.shut();

    Outcome r = zuna(shop.folder, {"restore", QString::fromStdString(archive), "--admin-password", kPassword});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Restore successfully finished, 2 files of 2 restored"), std::string::npos) << r.out;
    shop.open();
    // The restore brings back the company name from before the UPDATE.
    EXPECT_EQ(shop.cell("paysys", "COMP_NAME").toString(), "Close Test Ltd");
}

}  // namespace

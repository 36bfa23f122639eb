// The computation window and the period-end window over the real computation and month close.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>

#include "app/Session.h"
#include "app/gui/main.h"
#include "calc/gui/fmCalcpay.h"
#include "period/gui/Closefm.h"
#include "ShellFixture.h"

using namespace zuna;
using zuna::test::ShellFixture;

namespace {

// An ASSERT in a void helper only returns from the helper, so the calling test carries on after a
// failed login.
void login(ShellFixture& f) {
    LoginActivate(*f.dm);
    ASSERT_TRUE(LoginUser(*f.dm, "ADMIN", "SECRET"));
    ActivateMain(*f.dm);
}

// Net pay of every active employee, by number.
std::map<std::string, double> netPay(TdmPayroll& dm) {
    // Keyed by employee number, so maps from two runs compare employee by employee. The loop
    // leaves the payroll cursor at the end.
    std::map<std::string, double> n;
    for (dm.payroll.first(); !dm.payroll.eof(); dm.payroll.next())
        n[dm.payroll.asString("EMPNO")] = dm.payroll.asFloat("NETT");
    return n;
}

// Uses isHidden rather than isVisible, so a button reads as shown even before its window is. The
// compute test checks this before calling show.
bool shown(QWidget* w) { return !w->isHidden(); }

// The period number and end date from the first paysys row, compared together.
struct Period {
    long long period;
    std::string edate;
    bool operator==(const Period& o) const { return period == o.period && edate == o.edate; }
};
Period period(TdmPayroll& dm) {
    dm.paysys.first();
    return {dm.paysys.asInteger("PERIOD"), dm.paysys.asString("EDATE")};
}

}  // namespace

TEST(ComputeWindow, StartRunsTheComputationAndOffersClose) {
    ShellFixture f("K", true);
    login(f);
    auto before = netPay(*f.dm);
    // The demo company has more than ten employees, so the checks below cover many rows.
    ASSERT_GT(before.size(), 10u);

    TfmCalcpay w(*f.dm);
    EXPECT_EQ(w.windowTitle(), "Payroll Computation in Progress");
    EXPECT_TRUE(shown(w.bbStart));
    EXPECT_FALSE(shown(w.bbClose));
    // The window's flags and buttons are checked before show.
    EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    w.show();
    QSignalSpy gauge(w.Gauge1, &QProgressBar::valueChanged);
    w.bbStart->click();
    EXPECT_EQ(w.windowTitle(), "Payroll Computation Complete !!!");
    EXPECT_FALSE(shown(w.bbStart));
    EXPECT_TRUE(shown(w.bbClose));
    EXPECT_EQ(w.Gauge1->value(), 100);
    EXPECT_GT(gauge.count(), 1);  // it moved along the way
    auto after = netPay(*f.dm);
    int paid = 0;
    // A true comparison adds 1, so paid counts the employees with positive net pay; more than half
    // must be paid.
    for (auto& [emp, nett] : after) paid += nett > 0;
    EXPECT_GT(paid, static_cast<int>(after.size()) / 2);
    EXPECT_TRUE(f.messages.empty());
    w.bbClose->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
}

TEST(ComputeWindow, AFailedRunShowsTheErrorChangesNothingAndOffersClose) {
    ShellFixture f("K", true);
    login(f);
    auto before = netPay(*f.dm);
    // Another user holds the coin analysis table, which the run must empty on its own.
    auto other = Database::openAs(f.dir.sub("db"), "ADMIN", "SECRET");
    Table held(*other, "payrf05");
    held.open();

    TfmCalcpay w(*f.dm);
    w.show();
    w.bbStart->click();
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_EQ(f.messages[0].type, ui::MsgType::Error);
    // Exactly one error is raised, naming the held table. The window marks itself failed, offers
    // Close, and net pay is as before.
    EXPECT_TRUE(f.messages[0].text.contains("payrf05")) << f.messages[0].text.toStdString();
    EXPECT_TRUE(w.failed());
    EXPECT_TRUE(shown(w.bbClose));
    EXPECT_NE(w.windowTitle(), "Payroll Computation Complete !!!");
    EXPECT_EQ(netPay(*f.dm), before);
    held.close();
}

TEST(PeriodEndWindow, PagesAndButtonsAndCancelChangesNothing) {
    ShellFixture f;
    login(f);
    Period start = period(*f.dm);
    struct Page {
        const char* caption;
        const char* textStart;
        bool back;
        const char* next;
    } pages[] = {
        {"Period End - Page 1 of 3", "This period end procedure  clears all variable entries", false, "&Next >"},
        {"Period End - Page 2 of 3", "You have selected to continue with the period end.", true, "&Next >"},
        {"Period End - Page 3 of 3", "If you are sure you still want to proceed with the period end, press FINISH",
         true, "&Finish"},
    };
    // cancelOn chooses the page to cancel on. The inner loop checks each page up to it and clicks
    // Next only before reaching it.
    for (int cancelOn = 1; cancelOn <= 3; ++cancelOn) {
        TClosefm w(*f.dm);
        QSignalSpy end(&w, &TClosefm::programEndRequested);
        w.show();
        EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_FALSE(w.isModal());
        for (int p = 1; p <= cancelOn; ++p) {
            const Page& pg = pages[p - 1];
            EXPECT_EQ(w.windowTitle(), pg.caption);
            EXPECT_TRUE(w.PageText->text().startsWith(pg.textStart)) << p;
            EXPECT_EQ(w.Backbtn->isEnabled(), pg.back) << p;
            EXPECT_EQ(w.NextBtn->text(), pg.next) << p;
            EXPECT_EQ(w.CancelBtn->text(), "&Cancel");
            if (p < cancelOn) w.NextBtn->click();
        }
        w.CancelBtn->click();
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(end.count(), 0);
        EXPECT_TRUE(period(*f.dm) == start);
        // PayM012009 is the archive a close of January 2009 leaves, and after a cancel it must not
        // exist.
        EXPECT_FALSE(f.dm->db().tableExists("PayM012009"));
    }
    // Back from the last page gives "&Next >" again.
    TClosefm w(*f.dm);
    w.NextBtn->click();
    w.NextBtn->click();
    w.Backbtn->click();
    EXPECT_EQ(w.windowTitle(), "Period End - Page 2 of 3");
    EXPECT_EQ(w.NextBtn->text(), "&Next >");
    w.Backbtn->click();
    EXPECT_EQ(w.windowTitle(), "Period End - Page 1 of 3");
    EXPECT_FALSE(w.Backbtn->isEnabled());
}

TEST(PeriodEndWindow, FinishClosesTheMonthAndCloseEndsTheProgram) {
    ShellFixture f;
    login(f);
    TClosefm w(*f.dm);
    QSignalSpy end(&w, &TClosefm::programEndRequested);
    QSignalSpy busy(&w, &TClosefm::busyChanged);
    w.show();
    for (int page = 1; page <= 3; ++page) {
        EXPECT_EQ(w.MonthLabel->text(), "Month : January 2009") << page;  // the month it will close
        w.NextBtn->click();  // Next, Next, Finish
    }
    EXPECT_EQ(w.stage(), TClosefm::Stage::Done);
    EXPECT_TRUE(f.messages.empty());
    // It ends with what it did.
    EXPECT_TRUE(shown(w.PageText));
    EXPECT_TRUE(w.PageText->text().startsWith("January 2009 is closed")) << w.PageText->text().toStdString();
    EXPECT_TRUE(w.PageText->text().contains("PayM012009"));
    EXPECT_TRUE(w.PageText->text().contains("The new month is February 2009"));
    EXPECT_TRUE(shown(w.Gauge));
    EXPECT_EQ(w.Gauge->value(), 100);
    EXPECT_FALSE(w.Backbtn->isEnabled());
    EXPECT_FALSE(w.NextBtn->isEnabled());
    EXPECT_EQ(w.CancelBtn->text(), "Close");
    EXPECT_TRUE(w.CancelBtn->isEnabled());
    // busyChanged fired once, with true, during the close.
    ASSERT_EQ(busy.count(), 1);
    EXPECT_TRUE(busy[0][0].toBool());
    // The system moves on to period 2, ending 28/02/2009.
    EXPECT_TRUE(period(*f.dm) == (Period{2, "28/02/2009"}));
    EXPECT_TRUE(f.dm->db().tableExists("PayM012009"));
    EXPECT_EQ(end.count(), 0);
    // Only the Close click asks for the program to end.
    w.CancelBtn->click();
    EXPECT_EQ(end.count(), 1);
}

TEST(PeriodEndWindow, AFailedCloseShowsTheErrorAndLeavesTheMonthOpenToRetry) {
    ShellFixture f;
    login(f);
    // With the archive table already present, the close fails.
    f.dm->db().copyTable("payrf01", "PayM012009");  // an archive of this month exists already
    Period start = period(*f.dm);
    TClosefm w(*f.dm);
    QSignalSpy busy(&w, &TClosefm::busyChanged);
    w.show();
    w.NextBtn->click();
    w.NextBtn->click();
    w.NextBtn->click();
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_EQ(f.messages[0].type, ui::MsgType::Error);
    EXPECT_TRUE(f.messages[0].text.contains("PayM012009")) << f.messages[0].text.toStdString();
    EXPECT_EQ(w.stage(), TClosefm::Stage::Page3);
    EXPECT_TRUE(w.NextBtn->isEnabled());
    EXPECT_TRUE(w.CancelBtn->isEnabled());
    EXPECT_EQ(w.NextBtn->text(), "&Finish");
    // busyChanged fired twice: true when the close started and false when it failed, leaving the
    // window usable.
    ASSERT_EQ(busy.count(), 2);
    EXPECT_FALSE(busy[1][0].toBool());
    EXPECT_TRUE(period(*f.dm) == start);
    // Put right, finish again.
    f.dm->db().dropTable("PayM012009");
    f.messages.clear();
    w.NextBtn->click();
    EXPECT_EQ(w.stage(), TClosefm::Stage::Done);
    EXPECT_TRUE(period(*f.dm) == (Period{2, "28/02/2009"}));
}

TEST(PeriodEndWindow, TheMainWindowOpensOneBehindTheManagerPasswordAndLocksWhenDone) {
    ShellFixture f;
    login(f);
    TMainForm m(*f.dm);
    m.FormActivate();
    m.UpdateMenuItems();
    // Queues the password typing before runCommand opens the dialog. The text goes into the
    // dialog's Password box and the dialog is accepted.
    auto answer = [](const char* typed) {
        zuna::test::whenModal([typed](QWidget* w) {
            w->findChild<QLineEdit*>("Password")->setText(typed);
            QMetaObject::invokeMethod(w, "accept");
        });
    };
    answer("ADMINPW");  // the administrator's, not the manager's
    EXPECT_FALSE(m.runCommand("PeriodEnd"));
    EXPECT_EQ(m.periodEndWindow(), nullptr);
    answer("MANAGER");
    EXPECT_TRUE(m.runCommand("PeriodEnd"));
    TClosefm* w = m.periodEndWindow();
    ASSERT_NE(w, nullptr);
    // The password is asked again for the second command.
    answer("MANAGER");
    EXPECT_TRUE(m.runCommand("PeriodEnd"));
    EXPECT_EQ(m.periodEndWindow(), w);  // the same window, not a second close
    w->NextBtn->click();
    w->NextBtn->click();
    w->NextBtn->click();
    EXPECT_EQ(w->stage(), TClosefm::Stage::Done);
    // When the close is done, the main window locks its commands and Compute no longer runs.
    EXPECT_TRUE(m.commandsLocked());
    EXPECT_FALSE(m.runCommand("Compute"));
}

// Pictures of the login dialog, the main window and the period-end window on the demo company,
// for people to look at (scripts/screenshots runs it under Xvfb). Not part of the test run.
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include "app/Session.h"
#include "app/gui/Commands.h"
#include "app/gui/EdLogin.h"
#include "app/gui/main.h"
#include "calc/gui/fmCalcpay.h"
#include "period/gui/Closefm.h"
#include "reports/gui/ZunaPrnDlg.h"
#include "ShellFixture.h"

using namespace zuna;

namespace {
// Runs the event loop for ms milliseconds in 20 ms slices, so that windows are painted before the
// screen is grabbed.
void settle(int ms = 300) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}
void shoot(const QString& folder, const QString& name) {
    settle();
    // The whole primary screen is grabbed, not one window.
    QPixmap p = QGuiApplication::primaryScreen()->grabWindow(0);
    ASSERT_TRUE(p.save(QDir(folder).filePath(name)));
}
}  // namespace

TEST(DISABLED_Screenshots, LoginMainComputeAndPeriodEnd) {
    QString folder = qEnvironmentVariable("ZUNA_SCREENSHOTS");
    if (folder.isEmpty()) GTEST_SKIP() << "ZUNA_SCREENSHOTS names the folder for the pictures";
    QDir().mkpath(folder);
    test::ShellFixture f("K", true);
    // The message handler the fixture installed is removed.
    ui::setMessageHandler({});
    f.dm->paysys.first();
    // The system row is edited so the pictures show the demo company's name, with HRDATA off.
    f.dm->paysys.edit();
    f.dm->paysys.setBoolean("HRDATA", false);
    f.dm->paysys.setString("COMP_NAME", "Demo Company Ltd");
    f.dm->paysys.post();

    plugInCommandWindows();
    TMainForm main(*f.dm);
    {
        TLogform login(*f.dm);
        login.show();
        // Centres the login dialog on the screen.
        login.move(QGuiApplication::primaryScreen()->geometry().center() - login.rect().center());
        QTest::keyClicks(login.edPassword, "secret");
        shoot(folder, "login.png");
        login.OKBtn->click();
        // Clicking OK with the password typed in small letters must have accepted the login.
        ASSERT_TRUE(fmVarGlobal().LoginAccepted);
    }
    main.showMaximized();
    settle(600);
    shoot(folder, "main.png");

    TfmCalcpay calc(*f.dm, &main);
    calc.show();
    // The computation is run so the picture shows it complete. accept then closes the window.
    calc.bbStart->click();
    shoot(folder, "compute.png");
    calc.accept();

    TClosefm close(*f.dm, &main);
    close.show();
    close.move(main.geometry().center() - close.rect().center());
    // Two clicks of Next reach the third page.
    close.NextBtn->click();
    close.NextBtn->click();
    shoot(folder, "period-end.png");
    // Cancel leaves the month open.
    close.CancelBtn->click();
}

// The windows a clerk lives in, at the screen's size: the main window, employee entry,
// transaction entry, the report dialog and a payslip preview, named after the screen
// ("employee-entry-1366x768.png").
TEST(DISABLED_Screenshots, ClerkWindows) {
    QString folder = qEnvironmentVariable("ZUNA_SCREENSHOTS");
    if (folder.isEmpty()) GTEST_SKIP() << "ZUNA_SCREENSHOTS names the folder for the pictures";
    QDir().mkpath(folder);
    QSize screen = QGuiApplication::primaryScreen()->size();
    // For a 1366 by 768 screen the suffix is -1366x768.png.
    QString tag = QStringLiteral("-%1x%2.png").arg(screen.width()).arg(screen.height());
    test::ShellFixture f("K", true);
    ui::setMessageHandler({});
    f.dm->paysys.first();
    f.dm->paysys.edit();
    f.dm->paysys.setBoolean("HRDATA", false);
    f.dm->paysys.setString("COMP_NAME", "Demo Company Ltd");
    f.dm->paysys.post();
    plugInCommandWindows();
    TMainForm main(*f.dm);
    LoginActivate(*f.dm);
    ASSERT_TRUE(LoginUser(*f.dm, "ADMIN", "SECRET"));
    // No login dialog runs here, so LoginAccepted is set by hand; in the first test it is the
    // dialog's OK that sets it.
    fmVarGlobal().LoginAccepted = true;
    main.showMaximized();
    settle(600);
    {
        // Pay is computed first so that the windows and the payslip show figures.
        TfmCalcpay calc(*f.dm, &main);
        calc.show();
        calc.bbStart->click();
        calc.accept();
    }
    main.FormActivate();
    shoot(folder, "main-window" + tag);

    // Closes every child window, runs one command and maximises whatever it opened, so each
    // picture shows that one window filling the area.
    auto only = [&](const std::string& command) {
        main.mdiArea()->closeAllSubWindows();
        settle(200);
        main.runCommand(command);
        if (auto* sub = main.mdiArea()->activeSubWindow()) sub->showMaximized();
        settle(400);
    };
    only("Employee");
    shoot(folder, "employee-entry" + tag);
    only("Transactions");
    shoot(folder, "transaction-entry" + tag);
    only("Reports");
    shoot(folder, "report-dialog" + tag);
    // On the report dialog, the Payslips entry on the first page is selected when it is there.
    if (auto* sub = main.mdiArea()->activeSubWindow())
        if (auto* rep = qobject_cast<report::TRepForm*>(sub->widget())) {
            auto* summary = qobject_cast<QListWidget*>(rep->pages()->widget(0));
            auto found = summary->findItems("Payslips", Qt::MatchExactly);
            if (!found.isEmpty()) summary->setCurrentItem(found.front());
        }
    // Any button whose caption reads Preview once the & is removed is clicked before the last
    // picture.
    if (auto* sub = main.mdiArea()->activeSubWindow())
        for (auto* b : sub->widget()->findChildren<QPushButton*>())
            if (QString(b->text()).remove('&') == "Preview") b->click();
    settle(800);
    shoot(folder, "payslip-preview" + tag);
}

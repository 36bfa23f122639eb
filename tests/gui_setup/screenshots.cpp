// Pictures of the setup windows on the demo company, for people to look at (run under Xvfb with
// ZUNA_SCREENSHOTS naming a folder and --gtest_also_run_disabled_tests). Not part of the test run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTabWidget>

#include "app/Session.h"
#include "app/gui/main.h"
#include "gui_shell/ShellFixture.h"
#include "setup/gui/ZunaCodes.h"
#include "setup/gui/Zunasetup.h"
#include "setup/gui/Zunatables.h"
#include "setup/gui/fmMainBank.h"

using namespace zuna;

namespace {
// Runs the event loop for ms milliseconds in slices of at most 20 ms, so layout and painting
// finish before a picture is taken.
void settle(int ms = 300) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}
void shoot(const QString& folder, const QString& name) {
    settle();
    // Window id 0 grabs the whole primary screen rather than a single widget, so the main window
    // around the child is in the picture too.
    QPixmap p = QGuiApplication::primaryScreen()->grabWindow(0);
    // Fails the test if the picture cannot be written to the folder.
    ASSERT_TRUE(p.save(QDir(folder).filePath(name)));
}
}  // namespace

TEST(DISABLED_SetupScreenshots, EveryPageOfTheSetupWindows) {
    QString folder = qEnvironmentVariable("ZUNA_SCREENSHOTS");
    // Without the folder there is nowhere to write the pictures, so the test skips.
    if (folder.isEmpty()) GTEST_SKIP() << "ZUNA_SCREENSHOTS names the folder for the pictures";
    QDir().mkpath(folder);
    test::ShellFixture f("K", true);
    ui::setMessageHandler({});
    LoginActivate(*f.dm);
    ASSERT_TRUE(LoginUser(*f.dm, "ADMIN", "SECRET"));
    TMainForm main(*f.dm);
    main.showMaximized();
    main.FormActivate();
    settle(400);

    // Opens the widget as a child of the main window and sizes it to its size hint plus a margin
    // for the frame. It takes one picture per tab, named stem-tabtext.png in lower case, then
    // closes the child again.
    auto pages = [&](QWidget* w, QTabWidget* tabs, const QString& stem) {
        QMdiSubWindow* sub = main.openChild(w);
        sub->resize(w->sizeHint() + QSize(20, 40));
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            shoot(folder, stem + "-" + tabs->tabText(i).toLower() + ".png");
        }
        sub->close();
        settle();
    };
    auto* setup = new TfmSetup(*f.dm);
    pages(setup, setup->Pages, "setup");
    auto* codes = new TfmPayCodes(*f.dm);
    pages(codes, codes->Pages, "codes");
    auto* tables = new TfmTaxTables(*f.dm);
    pages(tables, tables->Pages, "tables");
    {
        TfmMainBanks banks(*f.dm, &main);
        // These dialogs live on the stack and are destroyed at the end of their block, so deleting
        // them on close as well is switched off.
        banks.setAttribute(Qt::WA_DeleteOnClose, false);
        banks.show();
        shoot(folder, "bank-entry.png");
    }
    {
        TfmBankEnt branches(*f.dm, &main);
        branches.setAttribute(Qt::WA_DeleteOnClose, false);
        branches.show();
        shoot(folder, "bank-branch-entry.png");
    }
}

// Pictures of the report dialog with each payroll analysis selected and its preview, on the
// database $ZUNA_DATA (a company with closed months), for people to look at. Run under Xvfb,
// as one command:
//   ZUNA_DATA=... ZUNA_USER=... ZUNA_PASSWORD=... ZUNA_SCREENSHOTS=DIR QT_QPA_PLATFORM=xcb
//   xvfb-run -a build/test_reports --gtest_also_run_disabled_tests --gtest_filter='DISABLED_AnalysisScreenshots.*'
// Not part of the test run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include "app/Session.h"
#include "app/fmVarGlobal.h"
#include "data/ZunaData.h"
#include "reports/gui/PreviewWindow.h"
#include "reports/gui/ZunaPrnDlg.h"

using namespace zuna;

namespace {
void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}
void shoot(const QString& folder, const std::string& name) {
    settle(400);
    QPixmap p = QGuiApplication::primaryScreen()->grabWindow(0);
    ASSERT_TRUE(p.save(QDir(folder).filePath(QString::fromStdString(name))));
}
}  // namespace

TEST(DISABLED_AnalysisScreenshots, DialogItemsAndTheirPreviews) {
    const QString folder = qEnvironmentVariable("ZUNA_SCREENSHOTS");
    const std::string data = qEnvironmentVariable("ZUNA_DATA").toStdString();
    if (folder.isEmpty() || data.empty()) GTEST_SKIP() << "ZUNA_SCREENSHOTS and ZUNA_DATA name the folders";
    QDir().mkpath(folder);
    const std::string user = qEnvironmentVariable("ZUNA_USER", "ADMIN").toStdString();
    const std::string password = qEnvironmentVariable("ZUNA_PASSWORD").toStdString();
    TdmPayroll dm(Database::openAs(data, user, password));
    LoginActivate(dm);
    ASSERT_TRUE(LoginUser(dm, user, password));
    ActivateMain(dm);

    report::TRepForm form(dm);
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    form.show();
    form.move(20, 20);
    // A message box the dialog shows (nothing to print, inputs changed since the computation) is
    // photographed and closed.
    int messages = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* m = QApplication::activeModalWidget()) {
            QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(folder).filePath(QString("message-%1.png").arg(++messages)));
            m->close();
        }
    });
    closer.start(700);
    struct Item { int tab; const char* caption; };
    for (const Item& i : {Item{0, "Payroll Analysis"}, Item{0, "Payroll Summary"}, Item{3, "Pension Analysis"},
                          Item{3, "Basic Salary Analysis"}, Item{3, "Payroll Variance Report"}, Item{3, "Pay Variance (Emp)"},
                          Item{3, "Annual Pay Analysis"}, Item{3, "Department Pay Analysis"}, Item{4, "Pension Annual Report"}}) {
        form.pages()->setCurrentIndex(i.tab);
        auto* list = qobject_cast<QListWidget*>(form.pages()->widget(i.tab));
        auto found = list->findItems(i.caption, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << i.caption;
        list->setCurrentItem(found.front());
        const std::string name = report::CommandName(i.caption);
        shoot(folder, "dialog-" + name + ".png");
        form.PreviewClick();
        settle(1500);
        shoot(folder, "preview-" + name + ".png");
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<report::TfmPreview*>(w)) w->close();
        settle(200);
    }
}

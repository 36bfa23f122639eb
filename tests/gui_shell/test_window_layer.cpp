// The shared window layer driven through real widgets: work-area windows leave nothing behind
// however they are closed, a child window's access keys go before the main menu's, pages turn
// from the keyboard, hidden menu items keep their short-cuts, greyed commands say why, and the
// computation window can be left before its run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "app/Session.h"
#include "app/gui/Commands.h"
#include "app/gui/main.h"
#include "calc/gui/fmCalcpay.h"
#include "entry/gui/Eentry.h"
#include "ui/DbControls.h"
#include "ShellFixture.h"

using namespace zuna;
using zuna::test::ShellFixture;

namespace {

struct Shell {
    explicit Shell(ShellFixture& f) {
        // The login outcome and window activation are kept in ok and ready rather than asserted
        // here, so each test checks them with ASSERT_TRUE before it sends any keys.
        plugInCommandWindows();
        LoginActivate(*f.dm);
        ok = LoginUser(*f.dm, "ADMIN", "SECRET");
        main = std::make_unique<TMainForm>(*f.dm);
        main->show();
        main->activateWindow();
        // qWaitForWindowActive returns false on timeout; key clicks need an active main window, so
        // tests that drive keys require ready as well as ok.
        ready = QTest::qWaitForWindowActive(main.get());
        main->FormActivate();
    }
    // Closed frames are deleted later, so pending events are processed, deferred deletions are
    // flushed, then events are processed again before counting; without this a just-closed frame
    // could still be in subWindowList.
    int frames() const {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        return static_cast<int>(main->mdiArea()->subWindowList().size());
    }
    // Falls back to the first frame when no sub-window is active yet, such as right after opening.
    // Returns null only when the work area is empty.
    QWidget* child() const {
        auto* sub = main->mdiArea()->activeSubWindow();
        if (!sub && !main->mdiArea()->subWindowList().isEmpty()) sub = main->mdiArea()->subWindowList().first();
        return sub ? sub->widget() : nullptr;
    }
    bool ok = false, ready = false;
    std::unique_ptr<TMainForm> main;
};

// The widget that takes the keys of a child window (its focus widget, or the window itself).
QWidget* keyTarget(QWidget* w) {
    // The focus widget is used only when it lies inside w. A focus elsewhere, such as on the main
    // form, falls back to w, so a key meant for the child never goes to another window.
    QWidget* f = QApplication::focusWidget();
    return f && w->isAncestorOf(f) ? f : w;
}

}  // namespace

TEST(WindowLayer, AWorkAreaWindowLeavesNoFrameBehindHoweverItIsClosed) {
    ShellFixture f("K", true);
    Shell s(f);
    ASSERT_TRUE(s.ok && s.ready);
    // The trace label casts How to int, so "Employee #2" is the AltC case and "#3" the frame close
    // box.
    enum class How { CloseButton, Escape, AltC, FrameCloseBox };
    struct Case {
        const char* command;
        How how;
    } cases[] = {
        {"Employee", How::CloseButton},     {"Employee", How::Escape},         {"Employee", How::AltC},
        {"Employee", How::FrameCloseBox},   {"Transactions", How::CloseButton}, {"Transactions", How::Escape},
        {"Transactions", How::AltC},        {"EmployeeBenefits", How::CloseButton},
        {"EmployeeBenefits", How::Escape},  {"EmployeeBenefits", How::AltC},   {"Reports", How::CloseButton},
        {"Reports", How::Escape},
    };
    for (const auto& c : cases) {
        std::string what = std::string(c.command) + " #" + std::to_string(static_cast<int>(c.how));
        ASSERT_TRUE(s.main->runCommand(c.command)) << what;
        // Each case must start from an empty work area. The cleanup at the end of the loop keeps
        // that true even when a close fails.
        ASSERT_EQ(s.frames(), 1) << what;
        QWidget* w = s.child();
        ASSERT_NE(w, nullptr) << what;
        // Lets the new window settle and take focus before keyTarget looks up the focus widget.
        QApplication::processEvents();
        switch (c.how) {
            case How::CloseButton: {
                QPushButton* close = nullptr;
                for (auto* b : w->findChildren<QPushButton*>())
                    if (QString(b->text()).remove('&') == "Close" && b->isVisible()) close = b;
                ASSERT_NE(close, nullptr) << what;
                QTest::mouseClick(close, Qt::LeftButton);
                break;
            }
            case How::Escape: QTest::keyClick(keyTarget(w), Qt::Key_Escape); break;
            case How::AltC: QTest::keyClick(keyTarget(w), Qt::Key_C, Qt::AltModifier); break;
            // Closes the frame itself, as its close box would, instead of going through the child
            // widget.
            case How::FrameCloseBox: s.main->mdiArea()->subWindowList().first()->close(); break;
        }
        EXPECT_EQ(s.frames(), 0) << what;
        // Alt+C went to the window, not to the main menu's Compute.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << what;
        // Cleanup: a case whose close failed would otherwise leave a frame behind and break the
        // next case's count of one; frames() then flushes the deletion.
        s.main->mdiArea()->closeAllSubWindows();
        s.frames();
    }
}

TEST(WindowLayer, ChildAccessKeysGoFirstAndComputeIsAMenu) {
    ShellFixture f("K", true);
    Shell s(f);
    ASSERT_TRUE(s.ok && s.ready);
    // The menu title opens a menu; the run is its item.
    QMenu* compute = s.main->computeMenuAction()->menu();
    ASSERT_NE(compute, nullptr);
    ASSERT_EQ(compute->actions().size(), 1);
    EXPECT_EQ(compute->actions()[0], s.main->menuAction("Compute"));

    ASSERT_TRUE(s.main->runCommand("Employee"));
    auto* e = qobject_cast<TfmEentry*>(s.child());
    ASSERT_NE(e, nullptr);
    QApplication::processEvents();
    // A label's access key reaches its box, a page's access key is not needed: Alt+N is the number.
    e->Surname->setFocus();
    QTest::keyClick(keyTarget(e), Qt::Key_N, Qt::AltModifier);
    EXPECT_EQ(QApplication::focusWidget(), e->Empnum);
    // Alt+S presses Save (nothing to store: no message), Alt+C presses Close.
    QTest::keyClick(keyTarget(e), Qt::Key_S, Qt::AltModifier);
    // A frame count still at one shows that Alt+S did not close the window.
    EXPECT_EQ(s.frames(), 1);
    QTest::keyClick(keyTarget(e), Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(s.frames(), 0);
}

TEST(WindowLayer, CtrlTabAndCtrlPageKeysTurnTheEmployeePages) {
    ShellFixture f("K", true);
    Shell s(f);
    ASSERT_TRUE(s.ok && s.ready);
    ASSERT_TRUE(s.main->runCommand("Employee"));
    auto* e = qobject_cast<TfmEentry*>(s.child());
    ASSERT_NE(e, nullptr);
    QApplication::processEvents();
    // Each case gives the starting page, the key with its modifiers and the page expected. The
    // wrap cases (5 with Ctrl+Tab gives 0, 0 with Ctrl+PageUp gives 5) show page 5 is the last and
    // that turning wraps both ways.
    struct Case {
        int from;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int to;
    } cases[] = {
        {0, Qt::Key_Tab, Qt::ControlModifier, 1},
        {0, Qt::Key_PageDown, Qt::ControlModifier, 1},
        {2, Qt::Key_PageUp, Qt::ControlModifier, 1},
        {2, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 1},
        {5, Qt::Key_Tab, Qt::ControlModifier, 0},  // round from the last page to the first
        {0, Qt::Key_PageUp, Qt::ControlModifier, 5},
    };
    for (const auto& c : cases) {
        e->Empent->setCurrentIndex(c.from);
        e->Empnum->setFocus();  // outside the pages: the keys still turn them
        QApplication::processEvents();
        // The key goes to the current focus widget, the same path a user's key takes.
        QTest::keyClick(QApplication::focusWidget(), c.key, c.mods);
        EXPECT_EQ(e->Empent->currentIndex(), c.to) << c.from << " key " << c.key;
        // A changed frame count would mean the key acted on the work area instead of on the pages.
        EXPECT_EQ(s.frames(), 1);  // not a switch to another work-area window
    }
    // From inside a page the focus follows into the new page.
    e->Empent->setCurrentIndex(0);
    e->Surname->setFocus();
    QTest::keyClick(e->Surname, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(e->Empent->currentIndex(), 1);
    // The focus must land inside the newly current page, not stay on the page that was hidden.
    EXPECT_TRUE(e->Empent->currentWidget()->isAncestorOf(QApplication::focusWidget()));
}

TEST(WindowLayer, HiddenItemsKeepTheirShortCuts) {
    // Counts per command how often its window opener ran. The lambdas capture it by reference, so
    // the registrations at the end of the test replace them before it goes out of scope.
    std::map<std::string, int> opened;
    for (const char* n : {"Calendar", "Setup", "GlobalUpdate"})
        registerCommandWindow(n, [&opened, n](TMainForm&) { ++opened[n]; });
    struct Case {
        const char* command;
        QKeySequence keys;
        // gate is true when the key first raises a modal password dialog that must be answered.
        bool gate;
    } cases[] = {
        {"Calendar", QKeySequence(Qt::Key_F7), false},
        {"Setup", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F12), true},
        {"GlobalUpdate", QKeySequence(Qt::CTRL | Qt::Key_Insert), true},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh database and main form. Only the count of that case's own command
        // is checked.
        ShellFixture f;
        Shell s(f);
        ASSERT_TRUE(s.ok && s.ready);
        // Registered again after the Shell is built, because the Shell's constructor runs
        // plugInCommandWindows first.
        for (const char* n : {"Calendar", "Setup", "GlobalUpdate"})
            registerCommandWindow(n, [&opened, n](TMainForm&) { ++opened[n]; });
        // Re-reads the registrations into the menu actions before the keys are sent.
        s.main->UpdateMenuItems();
        // Not in the menu, yet its key works.
        EXPECT_FALSE(s.main->menu(MenuGroup::Tools)->actions().contains(s.main->menuAction(c.command))) << c.command;
        if (c.gate)
            zuna::test::whenModal([](QWidget* w) {
                auto* pw = w->findChild<QLineEdit*>("Password");
                ASSERT_NE(pw, nullptr);
                pw->setText("MANAGER");
                QMetaObject::invokeMethod(w, "accept");
            });
        // The sequence goes to the main form, even though the action is absent from the Tools
        // menu.
        QTest::keySequence(s.main.get(), c.keys);
        QApplication::processEvents();
        // Exactly one: the key ran the opener once, not zero or twice.
        EXPECT_EQ(opened[c.command], 1) << c.command;
    }
    // An empty function means no window, as the next test shows. This leaves no lambda referring
    // to opened after the test.
    for (const char* n : {"Calendar", "Setup", "GlobalUpdate"}) registerCommandWindow(n, {});
}

TEST(WindowLayer, AGreyedCommandSaysWhyUntilItsWindowExists) {
    ShellFixture f;
    Shell s(f);
    // Only ok is needed here: no keys are sent, so the window need not be active.
    ASSERT_TRUE(s.ok);
    // An empty registration leaves the command without a window: its action is greyed, and the
    // reason appears as both the status tip and the tooltip.
    registerCommandWindow("NewEFITransfer", {});
    s.main->UpdateMenuItems();
    QAction* a = s.main->menuAction("NewEFITransfer");
    EXPECT_FALSE(a->isEnabled());
    EXPECT_EQ(a->statusTip(), "Not available yet");
    EXPECT_EQ(a->toolTip(), "Not available yet");
    // Any callable counts as a window, even one that does nothing. After UpdateMenuItems the
    // action is enabled and the status tip no longer gives the reason.
    registerCommandWindow("NewEFITransfer", [](TMainForm&) {});
    s.main->UpdateMenuItems();
    EXPECT_TRUE(a->isEnabled());
    EXPECT_NE(a->statusTip(), "Not available yet");
    // Restores the empty registration for later tests.
    registerCommandWindow("NewEFITransfer", {});
}

TEST(WindowLayer, StatusPanelShowsTheWholeCaptionAndEveryWindowHasTheProgramIcon) {
    ShellFixture f("K", true);
    Shell s(f);
    ASSERT_TRUE(s.ok && s.ready);
    ASSERT_TRUE(s.main->runCommand("EmployeeBenefits"));
    s.main->UpdateMenuItems();
    // StatusPanels[1] is the panel that shows the active window's caption.
    QLabel* active = s.main->StatusPanels[1];
    EXPECT_EQ(active->text(), "Active : Enter Employee Benefits");
    QApplication::processEvents();
    // Events are processed first so the label has its laid-out width. It must be at least the
    // pixel advance of its text in its own font, so the caption is not cut.
    EXPECT_GE(active->width(), active->fontMetrics().horizontalAdvance(active->text()));
    auto* sub = s.main->mdiArea()->subWindowList().first();
    // Equal cache keys mean the frame shares the main form's icon data, not merely a similar
    // picture.
    EXPECT_EQ(sub->windowIcon().cacheKey(), s.main->windowIcon().cacheKey());
    EXPECT_FALSE(QApplication::windowIcon().isNull());
}

TEST(ComputeWindow, EscapeOrTheCloseBoxLeaveItBeforeTheRunWithoutComputing) {
    ShellFixture f("K", true);
    LoginActivate(*f.dm);
    ASSERT_TRUE(LoginUser(*f.dm, "ADMIN", "SECRET"));
    ActivateMain(*f.dm);
    // Reads NETT from every payroll row in order. Equal vectors before and after show that no
    // computation changed any row.
    auto nett = [&] {
        std::vector<double> n;
        for (f.dm->payroll.first(); !f.dm->payroll.eof(); f.dm->payroll.next()) n.push_back(f.dm->payroll.asFloat("NETT"));
        return n;
    };
    auto before = nett();
    // Runs twice: first with Escape, then with close() as the close box would.
    for (bool escape : {true, false}) {
        TfmCalcpay w(*f.dm);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        EXPECT_TRUE(w.windowFlags() & Qt::WindowCloseButtonHint);
        if (escape) QTest::keyClick(&w, Qt::Key_Escape);
        else w.close();
        EXPECT_FALSE(w.isVisible()) << escape;
        // For a QDialog, both Escape and closing a visible dialog end in reject, so the result is
        // Rejected either way.
        EXPECT_EQ(w.result(), QDialog::Rejected);
        EXPECT_EQ(nett(), before);
    }
}

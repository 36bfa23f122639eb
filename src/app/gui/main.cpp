/*
 * Runs the main window. It builds menus, tool bars and the status bar from the command tables,
 * then hides or greys each command by the user's rights and by whether its window is registered.
 * Every menu item, button and short-cut is sent through runCommand. Activation reloads the period,
 * company title, user filters and rights and refreshes the status panels; it runs on first show
 * and whenever focus returns from one of the program's own windows. Work windows open in the work
 * area through openChild, and the period-end window can lock all commands and end the program.
 */
#include "app/gui/main.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include "app/Session.h"
#include "app/fmVarGlobal.h"
#include "app/gui/EdSplash.h"
#include "app/gui/HelpWindow.h"
#include "app/gui/Icons.h"
#include "app/gui/fmBirthday.h"
#include "app/gui/fmPass.h"
#include "calc/InputStamp.h"
#include "calc/gui/fmCalcpay.h"
#include "data/ZunaData.h"
#include "period/gui/Closefm.h"
#include "ui/Messages.h"
#include "ui/WindowKeys.h"

namespace zuna {

// The commands the main window carries out itself; windows of other parts register theirs.
static void registerShellCommands() {
    // Runs once per process even if several main windows are made. In the start-up sequence these
    // registrations come after the plug-ins register theirs, so a shell action replaces a
    // plug-in's action of the same name.
    static bool done = false;
    if (done) return;
    done = true;
    registerCommandWindow("Exit", [](TMainForm& m) { m.close(); });
    registerCommandWindow("Cascade", [](TMainForm& m) { m.mdiArea()->cascadeSubWindows(); });
    registerCommandWindow("Tile", [](TMainForm& m) { m.mdiArea()->tileSubWindows(); });
    registerCommandWindow("MinimizeAll", [](TMainForm& m) {
        for (auto* w : m.mdiArea()->subWindowList()) w->showMinimized();
    });
}

TMainForm::TMainForm(TdmPayroll& dm, QWidget* parent) : QMainWindow(parent), dm_(dm) {
    registerShellCommands();
    setObjectName(QStringLiteral("TMainForm"));
    setWindowTitle(QString::fromUtf8(kTitle));
    // Every window of the program, work-area children and dialogs, carries the program's icon.
    QApplication::setWindowIcon(programIcon());
    setWindowIcon(programIcon());
    ui::WindowKeys::install();
    fmVarGlobal().SortByDepartment = true;

    mdi_ = new QMdiArea(this);
    mdi_->setBackground(QColor(0, 128, 128));
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdi_);

    // The builders must run before applyMenuState, which looks up the File and Tools menus and the
    // DockBar that they create.
    buildMenus();
    buildToolBars();
    buildStatusBar();
    applyMenuState();

    // Lets the data module ask yes/no questions through a dialog parented here; the destructor
    // clears it, so the module never calls into a destroyed window.
    dm_.ConfirmYes = [this](const std::string& q) { return ui::ConfirmYes(this, QString::fromStdString(q)); };

    // Switching between work windows re-checks the menu state, because the state update is given
    // the number of open work windows.
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this] { UpdateMenuItems(); });
    // Covers focus coming back from dialogs and other top-level windows, which the work area's
    // signal does not report.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &TMainForm::focusChanged);
}

TMainForm::~TMainForm() {
    // The work area takes its windows down after this class is gone: none of its signals may
    // reach this window's handlers then.
    disconnect(qGuiApp, nullptr, this, nullptr);
    mdi_->disconnect(this);
    for (QMdiSubWindow* sub : mdi_->subWindowList()) sub->disconnect(this);
    dm_.ConfirmYes = {};
}

// ------------------------------------------------------------------ building

QAction* TMainForm::makeAction(const CommandDef& c, bool forButton) {
    auto* a = new QAction(this);
    // Object names are mi or btn plus the command name, so a command's menu item and its button
    // can be told apart, for example miCompute and btnCompute.
    a->setObjectName(QString::fromStdString((forButton ? "btn" : "mi") + c.name));
    if (forButton) {
        a->setText(QString::fromStdString(c.button));
        a->setToolTip(QString::fromStdString(c.button));
        // A button falls back to its own caption when the command has no hint, so its status line
        // is never blank.
        a->setStatusTip(QString::fromStdString(c.hint.empty() ? c.button : c.hint));
    } else {
        a->setText(QString::fromStdString(c.caption));
        a->setStatusTip(QString::fromStdString(c.hint));
        if (!c.shortcut.empty()) a->setShortcut(QKeySequence(QString::fromStdString(c.shortcut)));
    }
    // The help context is kept in the action's data, where the F1 handler for open menus reads it
    // back.
    a->setData(c.helpContext);
    std::string name = c.name;
    // Every trigger, whether from a menu, a button or a short-cut, goes through runCommand, so the
    // same availability, lock and password checks apply to each.
    connect(a, &QAction::triggered, this, [this, name] { runCommand(name); });
    return a;
}

void TMainForm::buildMenus() {
    QMenuBar* bar = menuBar();
    for (const auto& m : menuTable()) {
        if (m.group == MenuGroup::Compute) {
            // A menu title opens a menu: the computation is its one item, never a click away.
            const CommandDef* c = findCommand("Compute");
            // The title gets the command's hint and help context, and its one item is stored under
            // the command's name. So menuAction("Compute") gives the item, while computeMenu_ is
            // the title, which applyMenuState shows or hides.
            QMenu* cm = bar->addMenu(QString::fromStdString(c->caption));
            cm->setObjectName(QStringLiteral("ComputeMenu"));
            cm->menuAction()->setStatusTip(QString::fromStdString(c->hint));
            cm->menuAction()->setData(c->helpContext);
            cm->setToolTipsVisible(true);
            cm->installEventFilter(this);
            computeMenu_ = cm->menuAction();
            QAction* a = makeAction(*c, false);
            a->setText(QStringLiteral("Compute &Payroll"));
            cm->addAction(a);
            items_[c->name] = a;
            menus_[m.group] = cm;
            continue;
        }
        QMenu* menu = bar->addMenu(QString::fromStdString(m.caption));
        menu->menuAction()->setStatusTip(QString::fromStdString(m.hint));
        menu->menuAction()->setData(m.helpContext);
        menu->setObjectName(QString::fromStdString(m.caption).remove('&') + QStringLiteral("Menu"));
        // The filter lets F1 over an open menu open that menu's help (see eventFilter).
        menu->installEventFilter(this);
        menu->setToolTipsVisible(true);
        menus_[m.group] = menu;
        for (const auto& c : commandTable()) {
            if (c.menu != m.group) continue;
            QAction* a = makeAction(c, false);
            items_[c.name] = a;
            if (c.hidden) {
                // Not in the menu, but its short-cut works while the main window is active.
                addAction(a);
            } else {
                // Separators go before Exit in File, Period End in Tools and About in Help.
                if (c.name == "Exit" || c.name == "PeriodEnd" || c.name == "About") menu->addSeparator();
                menu->addAction(a);
            }
        }
    }
}

// The short text shown under a tool-bar icon; a name not listed here gets no text.
static QString buttonLabel(const std::string& name) {
    static const std::map<std::string, const char*> labels = {
        {"Employee", "Employees"},     {"Transactions", "Transactions"}, {"EmployeeBenefits", "Benefits"},
        {"Batches", "Batches"},        {"Tables", "Tax Tables"},         {"Codes", "Codes"},
        {"BankEntry", "Banks"},        {"PeriodEnd", "Period End"},      {"Compute", "Compute"},
        {"BackupButton", "Backup"},    {"RestoreButton", "Restore"},     {"Calendar", "Calendar"},
        {"Calculator", "Calculator"},  {"Reports", "Reports"},           {"Exit", "Exit"},
        {"Contents", "Help"},
    };
    auto it = labels.find(name);
    return it == labels.end() ? QString() : QString::fromLatin1(it->second);
}

void TMainForm::buildToolBars() {
    // All bars share the top area and show text under 24-pixel icons; only the dockable one may be
    // moved or float.
    auto makeBar = [this](const QString& name, bool dockable) {
        auto* b = new QToolBar(name, this);
        b->setObjectName(name);
        b->setMovable(dockable);
        b->setFloatable(dockable);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setIconSize(QSize(24, 24));
        addToolBar(Qt::TopToolBarArea, b);
        return b;
    };
    // Buttons go on ToolBar1 until a "[" or "]" in the order switches to a new bar.
    toolBar_ = makeBar(QStringLiteral("ToolBar1"), false);
    QToolBar* current = toolBar_;
    for (const auto& n : toolBarOrder()) {
        if (n == "[") {
            dockBar_ = makeBar(QStringLiteral("DockBar"), true);
            current = dockBar_;
            continue;
        }
        if (n == "]") {
            toolBar2_ = makeBar(QStringLiteral("ToolBar2"), false);
            current = toolBar2_;
            continue;
        }
        if (n == "|") {
            current->addSeparator();
            continue;
        }
        // findCommand's result is used as is, so every name in the order must exist in the command
        // table.
        const CommandDef* c = findCommand(n);
        QAction* a = makeAction(*c, true);
        a->setIcon(commandIcon(n));
        a->setIconText(buttonLabel(n));
        // buttons_ is kept apart from items_ because a command can have both a menu item and a
        // button, each checked against its own rights.
        buttons_[n] = a;
        current->addAction(a);
    }
    // The month sits at the right end of the bar row, where no number of buttons can push it off.
    Panel1 = new QLabel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    QFont f = Panel1->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    Panel1->setFont(f);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setMargin(4);
    menuBar()->setCornerWidget(Panel1, Qt::TopRightCorner);
}

void TMainForm::buildStatusBar() {
    QStatusBar* sb = statusBar();
    sb->setSizeGripEnabled(false);
    // The warning that the inputs changed since the last computation sits on the left, stretches,
    // and stays hidden while the computation is current.
    InputsPanel = new QLabel(sb);
    InputsPanel->setObjectName(QStringLiteral("InputsPanel"));
    InputsPanel->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    InputsPanel->setVisible(false);
    sb->addWidget(InputsPanel, 1);
    // Panel 1 grows with the active window's caption, so that it is never cut.
    const int widths[4] = {200, 250, 150, 0};
    // By index, the panels show 0 the status tip, 1 the active window, 2 the user and 3 the date.
    // Panels 0 and 2 are fixed at 200 and 150. Panel 3, with width 0, gets a minimum of 200 and
    // stretch factor 1, so it takes any spare room.
    for (int i = 0; i < 4; ++i) {
        auto* l = new QLabel(sb);
        l->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        l->setIndent(4);
        if (i == 1) l->setMinimumWidth(widths[i]);
        else if (widths[i]) l->setFixedWidth(widths[i]);
        else l->setMinimumWidth(200);
        sb->addPermanentWidget(l, widths[i] ? 0 : 1);
        StatusPanels[static_cast<size_t>(i)] = l;
    }
}

// ------------------------------------------------------------------ state

bool TMainForm::available(const CommandDef& c) const {
    // The main window carries these commands out itself, so they never wait for a registration.
    // Every other command is available only once some part has registered its window.
    if (c.name == "Calculator" || c.name == "TestPayEnabled" || c.name == "PeriodEnd" || c.name == "Compute" ||
        c.name == "ArrangeIcons" || c.name == "Contents" || c.name == "About")
        return true;
    return commandWindow(c.name) != nullptr;
}

void TMainForm::applyMenuState() {
    // A hidden menu title hides the whole menu, and a hidden DockBar takes its commands' buttons
    // off the screen too.
    menus_[MenuGroup::File]->menuAction()->setVisible(state_.isVisible(MenuItem::FileMenu));
    menus_[MenuGroup::Tools]->menuAction()->setVisible(state_.isVisible(MenuItem::ToolsMenu));
    dockBar_->setVisible(state_.isVisible(MenuItem::ToolsBar));
    static const QString notYet = QStringLiteral("Not available yet");
    for (const auto& c : commandTable()) {
        bool ready = available(c);
        if (auto* a = menuAction(c.name)) {
            // A command without a rights entry is always visible and, when ready, enabled. Hidden
            // commands are never made visible, but they are still enabled or disabled, so their
            // short-cuts follow the rights too.
            bool visible = !c.hidden && (!c.itemRight || state_.isVisible(*c.itemRight));
            bool enabled = ready && (!c.itemRight || state_.isEnabled(*c.itemRight));
            // Compute's visibility is set on the menu title, so the whole Compute menu appears or
            // vanishes.
            if (c.name == "Compute") computeMenu_->setVisible(visible);
            else if (!c.hidden) a->setVisible(visible);
            a->setEnabled(enabled);
            // A command greyed because its window is not part of the program yet says so.
            a->setStatusTip(ready ? QString::fromStdString(c.hint) : notYet);
            a->setToolTip(ready ? QString(a->text()).remove(u'&') : notYet);
        }
        if (auto* b = buttonAction(c.name)) {
            b->setVisible(!c.buttonRight || state_.isVisible(*c.buttonRight));
            b->setEnabled(ready && (!c.buttonRight || state_.isEnabled(*c.buttonRight)));
            QString tip = QString::fromStdString(c.button);
            b->setToolTip(tip);
            b->setStatusTip(ready ? QString::fromStdString(c.hint.empty() ? c.button : c.hint) : notYet);
        }
    }
}

// Without an active work window, the panel shows the main window's own title.
QString TMainForm::activeFormCaption() const {
    if (QMdiSubWindow* w = mdi_->activeSubWindow()) return w->windowTitle();
    return windowTitle();
}

void TMainForm::refreshStatus() {
    auto& g = fmVarGlobal();
    StatusPanels[2]->setText(QStringLiteral("User : ") + QString::fromStdString(g.CurrentUser));
    StatusPanels[1]->setText(QStringLiteral("Active : ") + activeFormCaption());
    QDate t = QDate::currentDate();
    StatusPanels[3]->setText(QStringLiteral("Date : ") +
                             QString::fromStdString(LongDateText(Date(t.year(), t.month(), t.day()))));
}

void TMainForm::refreshComputeStatus(bool force) {
    // A stored value of 0 never counts as unchanged, so the check always runs until a non-zero
    // version has been seen.
    std::uint64_t v = 0;
    bool current = true;
    try {
        v = InputTablesVersion(dm_);
        // Skips the computation check when the input version has not moved; force makes activation
        // check anyway.
        if (!force && v == seenInputs_ && seenInputs_ != 0) return;
        current = ComputationCurrent(dm_);
    } catch (const std::exception&) {
        return;  // the tables cannot be read now; the next refresh tries again
    }
    // The version is stored only after both reads succeed, so a failed check is tried again on the
    // next refresh.
    seenInputs_ = v;
    InputsPanel->setText(current ? QString() : QString::fromUtf8(kInputsChanged));
    InputsPanel->setVisible(!current);
}

void TMainForm::FormActivate() {
    // Activation opens dialogs, such as the birthday list or an error message, and their closing
    // hands focus back, which would re-enter here. A second call during one activation therefore
    // returns at once.
    if (activating_) return;
    activating_ = true;
    auto& g = fmVarGlobal();
    ui::guarded(this, [&] {
        ActivateMain(dm_);
        // COMP_NAME is read from the first paysys row; an empty name leaves the bare program
        // title.
        dm_.paysys.first();
        QString company = QString::fromStdString(Trim(dm_.paysys.asString("COMP_NAME")));
        setWindowTitle(company.isEmpty() ? QString::fromUtf8(kTitle)
                                         : QString::fromUtf8(kTitle) + QStringLiteral(" - ") + company);
        Panel1->setText(QString::fromStdString(PeriodPanelText(dm_)));
    });
    // The whole screen, also where no window manager maximises it.
    if (QScreen* sc = screen()) {
        QRect avail = sc->availableGeometry();
        // Example: on an available area of 1920x1040 the thresholds are 1728 and 936, so a
        // 1280x1000 frame is too narrow and the window is set to the full area.
        if (frameGeometry().width() < avail.width() * 9 / 10 || frameGeometry().height() < avail.height() * 9 / 10)
            setGeometry(avail);
    }
    refreshStatus();
    refreshComputeStatus(true);
    // The rules run first, then applyMenuState, so the state they set decides visibility and
    // enabling.
    ApplyActivationRules(state_, g);
    applyMenuState();
    // The reminder comes once a run: showing it on every activation would bring it back each
    // time it (or any other dialog) closes.
    if (g.BirthdayReminder && !birthdaysShown_) {
        birthdaysShown_ = true;
        ui::guarded(this, [&] {
            dm_.Birthdays.close();
            // The query is closed before its month parameter changes and closed again after the
            // dialog, so it is never left open with an old month.
            dm_.Birthdays.setParam("pmonth", Value(g.PeriodMonth));
            dm_.Birthdays.open();
            TfmBirthdays dlg(dm_, this);
            dlg.exec();
            dm_.Birthdays.close();
        });
    }
    activating_ = false;
}

void TMainForm::UpdateMenuItems() {
    auto& g = fmVarGlobal();
    // If the rights cannot be read, r keeps its default values.
    UserRights r;
    ui::guarded(this, [&] { r = ReadUserRights(dm_.PayUsers); });
    // A false result from the state update skips the menu, status and computation refresh.
    if (!zuna::UpdateMenuItems(state_, g, r, static_cast<int>(mdi_->subWindowList().size()))) return;
    applyMenuState();
    refreshStatus();
    refreshComputeStatus();
}

void TMainForm::focusChanged(QWindow* now) {
    // Only focus coming to the main window itself counts, and only after the first show has
    // started activation once; focus moving to a dialog or work window is ignored.
    if (!now || now != windowHandle() || !activatedOnce_) return;
    // Back from one of the program's own windows (a dialog closed): the main window is active again.
    FormActivate();
    UpdateMenuItems();
}

void TMainForm::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // The first activation waits for the next turn of the event loop, so the window is on screen
    // before activation opens any dialog.
    if (activatedOnce_) return;
    activatedOnce_ = true;
    QTimer::singleShot(0, this, [this] {
        FormActivate();
        UpdateMenuItems();
    });
}

// ------------------------------------------------------------------ commands

QAction* TMainForm::menuAction(const std::string& name) const {
    auto it = items_.find(name);
    return it == items_.end() ? nullptr : it->second;
}

QAction* TMainForm::buttonAction(const std::string& name) const {
    auto it = buttons_.find(name);
    return it == buttons_.end() ? nullptr : it->second;
}

QMenu* TMainForm::menu(MenuGroup g) const {
    auto it = menus_.find(g);
    return it == menus_.end() ? nullptr : it->second;
}

QAction* TMainForm::computeMenuAction() const { return computeMenu_; }

bool TMainForm::runCommand(const std::string& name) {
    const CommandDef* c = findCommand(name);
    // The order matters. Unknown, unavailable or locked commands stop first. The main window's own
    // commands then run with no password or table refresh. Only after that come the gate, the
    // table refresh and the registered window, and a refused gate or failed refresh returns false.
    if (!c || !available(*c) || locked_) return false;
    if (name == "Calculator") return Calculator(), true;
    if (name == "TestPayEnabled") return TestPayEnabledClick(), true;
    if (name == "ArrangeIcons") return ArrangeIcons(), true;
    if (name == "About") return About(), true;
    if (name == "Contents") return HelpContents(1), true;
    if (c->gate && !RunPasswordGate(this, dm_, *c->gate)) return false;
    if (c->refreshTables && !ui::guarded(this, [&] {
            dm_.OpenAllTables();
            dm_.RefreshAllTables();
        }))
        return false;
    if (name == "PeriodEnd") return PeriodEndClick(), true;
    if (name == "Compute") return ComputeClick(), true;
    // Never null here: available() passed, and every command it lets through without a
    // registration has been handled above.
    const CommandAction* a = commandWindow(name);
    return ui::guarded(this, [&] { (*a)(*this); });
}

namespace {

// Ties a work-area frame to the window inside it: when the window closes itself (its Close
// button, Escape, an access key) or is hidden or freed, the frame goes too, so nothing is left
// behind however the window was closed.
class FrameFollower : public QObject {
public:
    // Parented to the inner window, so the follower dies with it; when that window is destroyed,
    // the frame is deleted later.
    FrameFollower(QWidget* w, QMdiSubWindow* sub) : QObject(w), w_(w), sub_(sub) {
        w->installEventFilter(this);
        sub->installEventFilter(this);
        connect(w, &QObject::destroyed, sub, [sub] { sub->deleteLater(); });
    }
    bool eventFilter(QObject* o, QEvent* e) override {
        // Escape that nothing inside the window used closes it, as its Close button would.
        if (o == sub_ && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape &&
            static_cast<QKeyEvent*>(e)->modifiers() == Qt::NoModifier) {
            if (w_) w_->close();
            return true;
        }
        // A hide may be passing, for example while the window is reparented. The check waits one
        // event-loop turn and removes the frame only if its window is still missing or hidden
        // then.
        if (o == w_ && e->type() == QEvent::HideToParent && sub_ && sub_->isVisible()) {
            // The QPointer makes the deferred call do nothing if the frame was deleted in the
            // meantime.
            QPointer<QMdiSubWindow> sub = sub_;
            QTimer::singleShot(0, sub, [sub] {
                if (sub && sub->isVisible() && (!sub->widget() || !sub->widget()->isVisibleTo(sub))) {
                    sub->hide();
                    sub->deleteLater();
                }
            });
        }
        return QObject::eventFilter(o, e);
    }

private:
    QPointer<QWidget> w_;
    QPointer<QMdiSubWindow> sub_;
};

}  // namespace

QMdiSubWindow* TMainForm::openChild(QWidget* w) {
    // Both the window and its frame delete themselves on close; FrameFollower covers the cases
    // where only one of them closes.
    w->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow* sub = mdi_->addSubWindow(w);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(programIcon());
    new FrameFollower(w, sub);
    // The menu update waits a turn, so the work windows are counted after this frame has gone.
    connect(sub, &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, [this] { UpdateMenuItems(); }); });
    w->show();
    ui::WindowKeys::install();  // ahead of the work area's own key handling
    UpdateMenuItems();
    return sub;
}

void TMainForm::Calculator() {
    // Tried in this order: the first program found on the PATH that starts wins, and the message
    // is shown only when none did.
    static const char* programs[] = {"gnome-calculator", "kcalc", "galculator", "mate-calc", "qalculate-gtk",
                                     "qalculate-qt", "speedcrunch", "xcalc"};
    for (const char* p : programs) {
        QString path = QStandardPaths::findExecutable(QString::fromLatin1(p));
        if (!path.isEmpty() && QProcess::startDetached(path, {})) return;
    }
    ui::MessageDlg(this, QStringLiteral("No calculator program was found on this computer."),
                   ui::MsgType::Information, ui::MsgButtons::Ok);
}

void TMainForm::TestPayEnabledClick() {
    // The menus are refreshed only when the toggle ran without error.
    if (ui::guarded(this, [&] { ToggleTestPay(dm_); })) UpdateMenuItems();
}

void TMainForm::PeriodEndClick() {
    if (closeWindow_) {
        // One period-end window at a time: a second one could close the next month as well.
        closeWindow_->show();
        closeWindow_->raise();
        closeWindow_->activateWindow();
        return;
    }
    auto* w = new TClosefm(dm_, this);
    w->setAttribute(Qt::WA_DeleteOnClose);
    // The window can end the program, and while busy it locks every command of the main window.
    connect(w, &TClosefm::programEndRequested, this, &TMainForm::endProgram);
    connect(w, &TClosefm::busyChanged, this, &TMainForm::lockCommands);
    closeWindow_ = w;
    w->show();
}

void TMainForm::ComputeClick() {
    // Modal: the main window waits until the computation dialog closes.
    TfmCalcpay dlg(dm_, this);
    dlg.exec();
}

void TMainForm::ArrangeIcons() {
    // Minimised windows are laid out from the bottom left, going right, with a new row above when
    // one would pass the right edge. Example: in an 800x600 viewport with 160x30 icons, five fill
    // x 0 to 640 at y 570, and the sixth starts a new row at (0, 540).
    int x = 0;
    int y = mdi_->viewport()->height();
    for (auto* w : mdi_->subWindowList()) {
        if (!w->isMinimized()) continue;
        QSize s = w->size();
        // The x > 0 test keeps a window wider than the viewport from starting an empty row.
        if (x + s.width() > mdi_->viewport()->width() && x > 0) {
            x = 0;
            y -= s.height();
        }
        w->move(x, y - s.height());
        x += s.width();
    }
}

void TMainForm::HelpContents(int context) { THelpWindow::shared(this).showContext(context); }

void TMainForm::About() {
    auto* s = new TfmSplash(TfmSplash::Use::About, this);
    s->show();
}

void TMainForm::lockCommands(bool locked) {
    // runCommand also checks locked_, so short-cuts of hidden actions, which sit on no disabled
    // bar, are blocked too.
    locked_ = locked;
    menuBar()->setEnabled(!locked);
    for (auto* b : {toolBar_, dockBar_, toolBar2_}) b->setEnabled(!locked);
    mdi_->setEnabled(!locked);
}

void TMainForm::endProgram() {
    // closing_ lets closeEvent pass even while the month close is still marked as running.
    closing_ = true;
    close();
    QCoreApplication::quit();
}

// ------------------------------------------------------------------ events

bool TMainForm::event(QEvent* e) {
    if (e->type() == QEvent::StatusTip) {
        // Status tips from menus and buttons go to panel 0 instead of the status bar's message
        // area.
        StatusPanels[0]->setText(static_cast<QStatusTipEvent*>(e)->tip());
        return true;
    }
    return QMainWindow::event(e);
}

bool TMainForm::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F1) {
        if (auto* m = qobject_cast<QMenu*>(o)) {
            // Starts with the open menu's own help context and replaces it with the highlighted
            // item's when that is above 0. Example: in Tools (context 3), F1 over Period End (9)
            // opens 9, while over Tables (0) it opens 3.
            int context = m->menuAction()->data().toInt();
            if (QAction* a = m->activeAction(); a && a->data().toInt() > 0) context = a->data().toInt();
            m->close();
            HelpContents(context);
            return true;
        }
    }
    return QMainWindow::eventFilter(o, e);
}

void TMainForm::closeEvent(QCloseEvent* e) {
    if (closeWindow_ && closeWindow_->stage() == TClosefm::Stage::Running && !closing_) {
        e->ignore();  // the month close is writing: it cannot be interrupted
        return;
    }
    QMainWindow::closeEvent(e);
}

}  // namespace zuna

/*
 * The transaction-entry window over TransactionEntryLogic. The logic holds the current employee,
 * the page, the cell texts and saving, while the window shows those texts in four QTableWidgets
 * plus a leave page bound to the payroll dataset. Texts go into the grids through showGrid, which
 * sets filling_ so that itemChanged does not echo them back, and typed cells go to the logic
 * through itemChanged and SetCell. Logic calls go through run, which holds busy_ so that the focus
 * and data-change handlers they trigger return early. The page is saved on leaving a grid,
 * changing page, navigating or closing, and closed_ marks a successful FormClose so the destructor
 * skips it.
 */
#include "entry/gui/Zunatrans.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "entry/gui/ZunaSrchDlg.h"
#include "ui/DataSource.h"
#include "ui/DbControls.h"
#include "ui/DbNavigator.h"
#include "ui/Messages.h"

namespace zuna {

namespace {

// Walks the parent chain upward from w and is true when w is o or lies inside o; note the order of
// arguments, outer first and inner second.
bool within(QObject* o, QObject* w) {
    for (QObject* p = w; p; p = p->parent())
        if (p == o) return true;
    return false;
}

// A right-aligned edit bound to one payroll field, with the field name as its object name.
ui::DbEdit* boundEdit(ui::DataSource* src, const char* field, bool readOnly = false) {
    auto* e = new ui::DbEdit;
    e->setObjectName(QString::fromLatin1(field));
    e->bind(src, QString::fromLatin1(field));
    e->setDataReadOnly(readOnly);
    e->setMaximumWidth(120);
    e->setAlignment(Qt::AlignRight);
    return e;
}

}  // namespace

TfmTransEntry::TfmTransEntry(TdmPayroll& dm, QWidget* parent) : QWidget(parent), dm_(dm), logic_(dm) {
    setObjectName(QStringLiteral("TfmTransEntry"));
    setWindowTitle(QStringLiteral("Transaction Entry"));
    setAttribute(Qt::WA_DeleteOnClose);

    // FormCreate runs before any widget is built; a failure is reported by run and construction
    // continues.
    run([&] { logic_.FormCreate(); });
    // The payroll table belongs to the data module, so record moves made elsewhere reach this
    // window through DBEdit1Change.
    srcPayroll_ = new ui::DataSource(&dm_.payroll, this);

    // ---- header
    auto* lNum = new QLabel(QStringLiteral("Emp. &No:"));
    Empnum = new QLineEdit;
    Empnum->setObjectName(QStringLiteral("Empnum"));
    Empnum->setMaxLength(4);
    // The width fits four wide letters plus a 16-pixel margin, matching the four-character limit.
    Empnum->setFixedWidth(Empnum->fontMetrics().horizontalAdvance(QStringLiteral("WWWW")) + 16);
    Empnum->setToolTip(QStringLiteral("Type a number and leave the box; double-click to search"));
    ui::makeUpperCase(Empnum);
    lNum->setBuddy(Empnum);
    EmpName = new ui::DbEdit;
    EmpName->setObjectName(QStringLiteral("DBEdit1"));
    EmpName->bind(srcPayroll_, QStringLiteral("EMPNAME"));
    EmpName->setDataReadOnly(true);
    // The name is display-only and takes no focus, so Tab from the number goes on toward the grid.
    EmpName->setFocusPolicy(Qt::NoFocus);
    EmpName->setMinimumWidth(260);
    Navigator = new ui::DbNavigator;
    Navigator->setObjectName(QStringLiteral("DBNavigator1"));
    Navigator->setVisibleButtons(ui::DbNavigator::MoveButtons);
    Navigator->bind(srcPayroll_);
    // The navigator stores the page shown before it moves to another employee.
    const TransactionEntryLogic::Move moves[] = {TransactionEntryLogic::Move::First, TransactionEntryLogic::Move::Prior,
                                                 TransactionEntryLogic::Move::Next, TransactionEntryLogic::Move::Last};
    // b indexes moves[] directly, so First..Last must run 0..3 in the order First, Prior, Next,
    // Last.
    for (int b = ui::DbNavigator::First; b <= ui::DbNavigator::Last; ++b) {
        QToolButton* t = Navigator->button(static_cast<ui::DbNavigator::Button>(b));
        t->setFocusPolicy(Qt::NoFocus);
        // The navigator's own click handling is cut off so that each button goes through
        // NavigatorClick, which commits open cell edits before the logic moves.
        disconnect(t, &QToolButton::clicked, Navigator, nullptr);
        TransactionEntryLogic::Move m = moves[b];
        connect(t, &QToolButton::clicked, this, [this, m] { NavigatorClick(m); });
    }
    Save = new QPushButton(QStringLiteral("&Save"));
    Save->setObjectName(QStringLiteral("Save"));
    CloseBtn = new QPushButton(QStringLiteral("&Close"));
    CloseBtn->setObjectName(QStringLiteral("CancelBtn"));

    auto* header = new QHBoxLayout;
    header->addWidget(lNum);
    header->addWidget(Empnum);
    header->addWidget(EmpName, 1);
    header->addWidget(Navigator);
    header->addSpacing(12);
    header->addWidget(Save);
    header->addWidget(CloseBtn);

    // ---- pages
    Pages = new QTabWidget;
    Pages->setObjectName(QStringLiteral("PageControl1"));
    // The four grid pages are added in TransPage order, so a tab index equals its TransPage value
    // (which pageChanged and gridOf rely on); the leave page becomes tab 4.
    for (int p = 0; p < 4; ++p) {
        auto page = static_cast<TransPage>(p);
        Grids[static_cast<size_t>(p)] = buildGrid(page);
        Pages->addTab(Grids[static_cast<size_t>(p)], QString::fromStdString(TransactionEntryLogic::PageCaption(page)));
    }
    Pages->addTab(buildLeave(), QString::fromStdString(TransactionEntryLogic::PageCaption(TransPage::LeaveOffs)));

    auto* l = new QVBoxLayout(this);
    l->addLayout(header);
    l->addWidget(Pages, 1);
    // Tab goes from the number into the grid; Alt+S saves, Esc closes, Ctrl+Tab changes the page.
    Save->setFocusPolicy(Qt::ClickFocus);
    CloseBtn->setFocusPolicy(Qt::ClickFocus);
    Pages->tabBar()->setFocusPolicy(Qt::NoFocus);

    // ---- handlers
    Empnum->installEventFilter(this);
    // A focus loss commits the number through EmpnumExit; Return is consumed in eventFilter and
    // calls EmpnumExit itself.
    connect(Empnum, &QLineEdit::editingFinished, this, &TfmTransEntry::EmpnumExit);
    connect(Save, &QPushButton::clicked, this, &TfmTransEntry::SaveClick);
    connect(CloseBtn, &QPushButton::clicked, this, &TfmTransEntry::CancelClick);
    connect(Pages, &QTabWidget::currentChanged, this, &TfmTransEntry::pageChanged);
    connect(srcPayroll_, &ui::DataSource::dataChanged, this, &TfmTransEntry::DBEdit1Change);
    // Application-wide focus changes drive saving when a grid is left and reloading when the
    // window regains focus.
    connect(qApp, &QApplication::focusChanged, this, &TfmTransEntry::focusChanged);

    // First fill of the current page's grid.
    EmpnumSearch();
    resize(sizeHint());
}

TfmTransEntry::~TfmTransEntry() {
    // The boxes lose the focus while the base class takes the window down: no handler of this
    // (already taken apart) window may run then.
    disconnect(qApp, nullptr, this, nullptr);
    Empnum->disconnect(this);
    Empnum->removeEventFilter(this);
    for (QTableWidget* g : Grids) g->disconnect(this);
    // FormClose is skipped when closeEvent already ran it successfully; its exceptions are
    // swallowed so none leaves the destructor.
    if (!closed_) {
        try {
            logic_.FormClose();
        } catch (...) {
        }
    }
}

QTableWidget* TfmTransEntry::buildGrid(TransPage p) {
    auto titles = TransactionEntryLogic::ColumnTitles(p);
    // The logic fixes the row count per page; showGrid makes rows beyond the coded ones read-only.
    auto* g = new QTableWidget(TransactionEntryLogic::GridRows(p), static_cast<int>(titles.size()));
    g->setObjectName(QStringLiteral("StringGrid%1").arg(static_cast<int>(p) + 1));
    QStringList labels;
    for (const auto& t : titles) labels << QString::fromStdString(t);
    g->setHorizontalHeaderLabels(labels);
    g->verticalHeader()->hide();
    g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 8);
    // The first column stretches and the others are 110 pixels wide.
    g->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < g->columnCount(); ++c) g->setColumnWidth(c, 110);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    // AnyKeyPressed lets typing start editing a cell without a double-click first.
    g->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                       QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    g->setTabKeyNavigation(true);
    connect(g, &QTableWidget::itemChanged, this, [this, p](QTableWidgetItem* it) {
        // Changes made by showGrid (filling_) and changes on a grid that is not the logic's
        // current page are ignored.
        if (filling_ || !it || logic_.Page() != p) return;
        logic_.SetCell(it->row(), it->column(), it->text().toStdString());
    });
    // Only Payments and Deductions react to clicks and row changes.
    if (p == TransPage::Payments || p == TransPage::Deductions) {
        connect(g, &QTableWidget::cellClicked, this, &TfmTransEntry::StringGridClick);
        connect(g, &QTableWidget::currentCellChanged, this, [this, p](int row, int, int prevRow, int) {
            // Moving to another row recomputes the page as a click does, without moving the cursor.
            if (filling_ || busy_ || logic_.Page() != p || row < 0 || prevRow < 0 || row == prevRow) return;
            // Deferred to the next event-loop pass so that the row change finishes and focus
            // settles before the editor check.
            QTimer::singleShot(0, this, [this, p, row] {
                // Not while a cell is being typed into (its editor has the focus).
                QWidget* f = QApplication::focusWidget();
                // Page and busy_ are checked again because they may have changed before the timer
                // fired. Focus inside the grid but not on the grid itself means a cell editor is
                // open.
                if (logic_.Page() != p || busy_ || (f && f != gridOf(p) && within(gridOf(p), f))) return;
                // The grid is repainted only when Click succeeded.
                if (run([&] { logic_.Click(row); })) showGrid(p);
            });
        });
    }
    return g;
}

QWidget* TfmTransEntry::buildLeave() {
    auto* page = new QWidget;
    auto* days = new QGroupBox(QStringLiteral("Off-Days Processing"));
    auto* f = new QFormLayout(days);
    f->addRow(QStringLiteral("Accrued"), boundEdit(srcPayroll_, "AccruedDays"));
    f->addRow(QStringLiteral("Due This Month"), boundEdit(srcPayroll_, "CurrDays"));
    f->addRow(QStringLiteral("Taken"), boundEdit(srcPayroll_, "DaysTaken"));
    // Total Due is shown read-only and is skipped by focus.
    auto* total = boundEdit(srcPayroll_, "totaldays", true);
    total->setFocusPolicy(Qt::NoFocus);
    f->addRow(QStringLiteral("Total Due"), total);
    TestPay = new QGroupBox(QStringLiteral("Test Pay"));
    TestPay->setObjectName(QStringLiteral("TestPay"));
    auto* tf = new QFormLayout(TestPay);
    auto* amount = boundEdit(srcPayroll_, "PayNoTax");
    amount->setDisplayMask(QStringLiteral("###,###,##0.00"));
    tf->addRow(QStringLiteral("Amount"), amount);
    auto* l = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    left->addWidget(days);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(TestPay);
    right->addStretch();
    l->addLayout(left);
    l->addLayout(right);
    l->addStretch();
    return page;
}

QTableWidget* TfmTransEntry::gridOf(TransPage p) const {
    int i = static_cast<int>(p);
    return i >= 0 && i < 4 ? Grids[static_cast<size_t>(i)] : nullptr;
}

bool TfmTransEntry::run(const std::function<void()>& work) {
    // The previous busy_ is restored rather than cleared, so a run nested in another leaves busy_
    // true until the outer one returns.
    bool was = busy_;
    busy_ = true;
    bool ok = ui::guarded(this, work);
    busy_ = was;
    return ok;
}

void TfmTransEntry::showGrid(TransPage p) {
    // The number box is not overwritten while the clerk is typing in it.
    if (!Empnum->hasFocus()) Empnum->setText(QString::fromStdString(logic_.BoxNumber()));
    QTableWidget* g = gridOf(p);
    if (!g) return;
    filling_ = true;
    // Only cells in rows below the logic's row count and past column 0 are editable: with 3 coded
    // rows, rows 0–2 in columns 1 and up can be edited, and column 0 and rows 3 onward cannot.
    int coded = static_cast<int>(logic_.Rows().size());
    for (int r = 0; r < g->rowCount(); ++r) {
        for (int c = 0; c < g->columnCount(); ++c) {
            QTableWidgetItem* it = g->item(r, c);
            // Items are created on the first fill and reused on later ones.
            if (!it) {
                it = new QTableWidgetItem;
                g->setItem(r, c, it);
            }
            it->setText(QString::fromStdString(logic_.Cell(p, r, c)));
            Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (c > 0 && r < coded) fl |= Qt::ItemIsEditable;
            it->setFlags(fl);
            it->setTextAlignment(c == 0 ? int(Qt::AlignLeft | Qt::AlignVCenter) : int(Qt::AlignRight | Qt::AlignVCenter));
        }
    }
    filling_ = false;
}

// ------------------------------------------------------------------ handlers

void TfmTransEntry::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // FormActivate runs on every show.
    FormActivate();
}

void TfmTransEntry::FormActivate() {
    // The first activation opens on "Payments"; coming back to the window keeps the page in use.
    if (!activated_) {
        activated_ = true;
        filling_ = true;
        // filling_ keeps pageChanged from saving or switching for this programmatic change.
        Pages->setCurrentIndex(static_cast<int>(TransPage::Payments));
        filling_ = false;
        shownPage_ = 0;
        // Focus is set after the show completes; with Empnum as the context, the call is dropped
        // if the box is gone.
        QTimer::singleShot(0, Empnum, [e = Empnum] { e->setFocus(); });
    }
    // The Test Pay group's visibility is re-read from the logic on every activation.
    TestPay->setVisible(TransactionEntryLogic::TestPayVisible());
}

void TfmTransEntry::EmpnumEnter() {
    // A focus-in that arrives during a logic call or a message box is ignored.
    if (busy_) return;
    std::string n;
    // If the call fails, n stays empty and the box is cleared.
    run([&] { n = logic_.EmpnumEnter(); });
    Empnum->setText(QString::fromStdString(n));
    Empnum->selectAll();
}

void TfmTransEntry::EmpnumExit() {
    if (busy_) return;
    TransactionEntryLogic::ExitResult r = TransactionEntryLogic::ExitResult::Restored;
    // r starts as Restored so that a failed call does not show the not-found message.
    bool ok = run([&] { r = logic_.EmpnumExit(Empnum->text().toStdString()); });
    // The box is reset to the logic's number whether or not the typed one was found.
    Empnum->setText(QString::fromStdString(logic_.BoxNumber()));
    showGrid(logic_.Page());
    if (ok && r == TransactionEntryLogic::ExitResult::NotFound) {
        // busy_ is held across the message box so the focus moves it causes do not run EmpnumExit
        // or a grid-leaving save.
        busy_ = true;
        ui::ShowMessage(this, QString::fromUtf8(kEmployeeNotFound));
        busy_ = false;
        Empnum->selectAll();
    }
}

void TfmTransEntry::EmpnumDblClick() {
    std::string empno;
    // The result is ignored: on Cancel, empno stays empty and EmployeeChosen receives the empty
    // string.
    TxSearchDlg::PickEmployee(dm_, this, empno);
    run([&] { logic_.EmployeeChosen(empno); });
    EmpnumSearch();
}

void TfmTransEntry::DBEdit1Change() {
    // Moves caused by this window's own logic calls happen under busy_ and are skipped here.
    if (busy_ || filling_) return;
    // The current employee was moved from elsewhere (another window on the same table).
    run([&] { logic_.CurrentEmployeeChanged(); });
    showGrid(logic_.Page());
}

void TfmTransEntry::EmpnumSearch() { showGrid(logic_.Page()); }

void TfmTransEntry::NavigatorClick(TransactionEntryLogic::Move m) {
    // A cell still being typed into lands on the employee it was typed for before the move.
    for (QTableWidget* g : Grids) {
        QWidget* editor = g->indexWidget(g->currentIndex());
        if (!editor) continue;
        // commitData writes the editor's text into the item, which fires itemChanged and so
        // SetCell, while the logic is still on the old employee.
        QMetaObject::invokeMethod(g, "commitData", Qt::DirectConnection, Q_ARG(QWidget*, editor));
        QMetaObject::invokeMethod(g, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget*, editor),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    }
    // Navigate stores the page and then moves to another employee.
    run([&] { logic_.Navigate(m); });
    // The number box shows the employee the navigator moved to, also while it has the focus.
    Empnum->setText(QString::fromStdString(logic_.BoxNumber()));
    // Keeping the text selected lets the next typing replace it.
    if (Empnum->hasFocus()) Empnum->selectAll();
    EmpnumSearch();
}

void TfmTransEntry::StringGridClick(int row, int) {
    TransPage p = logic_.Page();
    if (p != TransPage::Payments && p != TransPage::Deductions) return;
    // 2 is only the starting value; a successful Click replaces it with the column to put the
    // cursor on.
    int col = 2;
    if (!run([&] { col = logic_.Click(row); })) return;
    showGrid(p);
    QTableWidget* g = gridOf(p);
    // filling_ keeps the currentCellChanged handler from running Click again for this programmatic
    // move.
    filling_ = true;
    g->setCurrentCell(row, col);
    filling_ = false;
}

void TfmTransEntry::SaveClick() {
    // updateRecord pushes the bound edits of the leave page into the record; a DbEdit still dirty
    // afterwards holds text that did not convert.
    srcPayroll_->updateRecord();
    for (ui::DbEdit* e : findChildren<ui::DbEdit*>())
        if (e->dirty()) return;  // its conversion message was shown; nothing is stored
    // The grid is refreshed only after a successful save.
    if (run([&] { logic_.Save(); })) showGrid(logic_.Page());
}

void TfmTransEntry::StringGridExit() {
    // A grid exit during a logic call does not trigger a save.
    if (busy_) return;
    SaveClick();
}

void TfmTransEntry::CancelClick() {
    // The name box stays disabled while close() runs and is re-enabled when closeEvent refuses.
    EmpName->setEnabled(false);
    if (!close()) EmpName->setEnabled(true);
}

void TfmTransEntry::pageChanged(int index) {
    if (filling_) return;
    // The page left is stored first; a cell that does not convert keeps the clerk on it.
    if (!run([&] { logic_.SaveBeforeLeaving(); })) {
        filling_ = true;
        // shownPage_ is the tab shown before the change; going back under filling_ keeps this
        // handler from running again.
        Pages->setCurrentIndex(shownPage_);
        filling_ = false;
        return;
    }
    // shownPage_ advances only after the page left was stored.
    shownPage_ = index;
    run([&] { logic_.SetPage(static_cast<TransPage>(index)); });
    showGrid(logic_.Page());
}

void TfmTransEntry::focusChanged(QWidget* old, QWidget* now) {
    if (busy_ || closed_) return;
    // Coming back to the window: a record changed meanwhile by other work is shown as it stands.
    bool reloaded = false;
    // A reload is attempted only when focus comes into the window from outside it or from nowhere,
    // and the grid is repainted only when the logic reports a change.
    if (now && within(this, now) && !(old && within(this, old)) && run([&] { reloaded = logic_.ReloadIfChanged(); }) &&
        reloaded)
        showGrid(logic_.Page());
    // With no old focus widget, nothing was left.
    if (!old) return;
    for (QTableWidget* g : Grids) {
        // Leaving a grid (not into its own cell editor) stores the page, within this window or
        // to another one.
        if (within(g, old) && now && !within(g, now)) {
            // Only the first grid that held the old focus is saved; the return ends the scan.
            StringGridExit();
            return;
        }
    }
}

bool TfmTransEntry::eventFilter(QObject* o, QEvent* e) {
    if (o == Empnum) {
        switch (e->type()) {
            // FocusIn is not consumed, so the line edit still receives it after EmpnumEnter.
            case QEvent::FocusIn: EmpnumEnter(); break;
            // The double-click is consumed, so the line edit does not also select a word.
            case QEvent::MouseButtonDblClick: EmpnumDblClick(); return true;
            case QEvent::KeyPress: {
                auto* k = static_cast<QKeyEvent*>(e);
                if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                    // Return is consumed after EmpnumExit, so the line edit does not act on it as
                    // well.
                    EmpnumExit();
                    return true;
                }
                break;
            }
            default: break;
        }
    }
    return QWidget::eventFilter(o, e);
}

void TfmTransEntry::keyPressEvent(QKeyEvent* e) {
    // Esc goes the same way as the Close button.
    if (e->key() == Qt::Key_Escape) {
        CancelClick();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TfmTransEntry::closeEvent(QCloseEvent* e) {
    if (!closed_) {
        // Edits on the leave page are written to the record first; a still-dirty edit or a failed
        // FormClose keeps the window open.
        srcPayroll_->updateRecord();
        bool typed = false;
        for (ui::DbEdit* d : findChildren<ui::DbEdit*>()) typed = typed || d->dirty();
        if (typed || !run([&] { logic_.FormClose(); })) {
            e->ignore();
            return;
        }
        // closed_ is set only after a successful FormClose, so the destructor and any later
        // closeEvent skip it.
        closed_ = true;
    }
    QWidget::closeEvent(e);
}

}  // namespace zuna

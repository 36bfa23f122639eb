/*
 * Builds the "Year End Adjustments" window around TfmYearEndLogic, which holds the history table
 * and decides every change of employee. The employee can change through the navigator on
 * DataSource2, a typed number, or a search pick. In each case the logic posts any pending
 * correction first, and the widgets are then refilled from the logic's current employee. While the
 * window itself is moving the employee, following_ is set, so the resulting DataSource2 change is
 * not handled a second time. Closing the window goes through the logic's FormCloseQuery, which can
 * refuse.
 */
#include "period/gui/ZunaYEnd.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "data/ZunaData.h"
#include "entry/gui/ZunaSrchDlg.h"
#include "ui/DataSource.h"
#include "ui/DbGrid.h"
#include "ui/DbNavigator.h"
#include "ui/Messages.h"

namespace zuna {

TfmYearEnd::TfmYearEnd(TdmPayroll& dm, QWidget* parent)
    : QWidget(parent), dm_(dm), logic_(std::make_unique<TfmYearEndLogic>(dm)) {
    setObjectName("fmYearEnd");
    setWindowTitle("Year End Adjustments");
    // The window is freed when it closes. A refused closeEvent keeps it alive.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(1044, 348);

    DataSource1 = new ui::DataSource(&logic_->Table1, this);
    DataSource2 = new ui::DataSource(&dm_.payroll, this);

    auto* lay = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    head->addWidget(new QLabel("Employee"));
    Edit1 = new QLineEdit;
    Edit1->setObjectName("Edit1");
    // An employee number is at most four characters.
    Edit1->setMaxLength(4);
    Edit1->setFixedWidth(80);
    Edit1->setToolTip("Double-click to pick the employee");
    Edit1->installEventFilter(this);
    head->addWidget(Edit1);
    EmpName = new QLabel;
    EmpName->setObjectName("EmpName");
    head->addWidget(EmpName, 1);
    lay->addLayout(head);

    DBGrid1 = new ui::DbGrid;
    DBGrid1->setObjectName("DBGrid1");
    std::vector<ui::GridColumn> cols;
    for (const auto& c : TfmYearEndLogic::columns())
        cols.push_back({c.field, c.title, 0, c.readOnly ? QString() : QString(kYearEndAmountMask)});
    DBGrid1->bind(DataSource1, cols);
    // The grid is filtered for Ctrl+Del and for focus changes, which switch what the navigator
    // moves.
    DBGrid1->installEventFilter(this);
    lay->addWidget(DBGrid1, 1);

    auto* foot = new QHBoxLayout;
    DBNavigator1 = new ui::DbNavigator;
    DBNavigator1->setVisibleButtons(ui::DbNavigator::MoveButtons | ui::DbNavigator::EditButton |
                                    ui::DbNavigator::CancelButton | ui::DbNavigator::RefreshButton);
    DBNavigator1->bind(DataSource2);
    foot->addWidget(DBNavigator1);
    foot->addStretch();
    bbOk = new QPushButton("&Save");
    bbCancel = new QPushButton("Close");
    foot->addWidget(bbOk);
    foot->addWidget(bbCancel);
    lay->addLayout(foot);

    connect(bbOk, &QPushButton::clicked, this, &TfmYearEnd::bbOkClick);
    connect(bbCancel, &QPushButton::clicked, this, &TfmYearEnd::bbCancelClick);
    // textEdited fires only for user typing, not for the setText calls below, so refilling the
    // edit never re-enters Edit1Change.
    connect(Edit1, &QLineEdit::textEdited, this, [this] { Edit1Change(); });
    connect(DataSource2, &ui::DataSource::dataChanged, this, &TfmYearEnd::DataSource2DataChange);
}

TfmYearEnd::~TfmYearEnd() {
    // The grid lets go of the history before the logic (and its datasets) goes.
    DataSource1->setDataset(nullptr);
}

void TfmYearEnd::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    FormActivate();
}

void TfmYearEnd::FormActivate() {
    ui::guarded(this, [&] {
        logic_->FormActivate();
        // following_ is held while the edit and label are refilled, so a DataSource2 change during
        // it is ignored.
        following_ = true;
        Edit1->setText(QString::fromStdString(logic_->currentEmpno()));
        EmpName->setText(QString::fromStdString(logic_->currentName()));
        following_ = false;
        DataSource1->resync();
    });
}

void TfmYearEnd::DataSource2DataChange() {
    // The move was started by this window, which refreshes the widgets itself.
    if (following_) return;
    ui::guarded(this, [&] {
        // A correction in hand is posted before the rows follow another employee.
        if (!logic_->postPending()) {
            // The employee change is refused, and the edit, label and rows stay on the previous
            // employee.
            ui::ShowError(this, QString::fromStdString(logic_->lastError()));
            return;
        }
        following_ = true;
        Edit1->setText(QString::fromStdString(logic_->currentEmpno()));
        EmpName->setText(QString::fromStdString(logic_->currentName()));
        following_ = false;
        logic_->DataSource2DataChange();
        DataSource1->resync();
    });
}

void TfmYearEnd::Edit1Change() {
    ui::guarded(this, [&] {
        // The grid's open cell is written into the record first, so the logic can post it before
        // moving.
        DataSource1->updateRecord();
        // The old number is kept so the name and rows are refreshed only when the employee really
        // changed.
        std::string before = logic_->currentEmpno();
        following_ = true;
        bool moved = logic_->Edit1Change(Edit1->text().toStdString());
        following_ = false;
        // A refusal that left no message, for example a number that matches nobody yet, stays
        // silent while typing continues.
        if (!moved && !logic_->lastError().empty()) ui::ShowError(this, QString::fromStdString(logic_->lastError()));
        if (moved && logic_->currentEmpno() != before) {
            EmpName->setText(QString::fromStdString(logic_->currentName()));
            DataSource1->resync();
        }
    });
}

void TfmYearEnd::Edit1DblClick() {
    std::string empno;
    // The search dialog runs before guarded. Cancelling it leaves everything as it was.
    if (!TxSearchDlg::PickEmployee(dm_, this, empno)) return;
    ui::guarded(this, [&] {
        DataSource1->updateRecord();
        following_ = true;
        bool moved = logic_->pickEmployee(empno);
        following_ = false;
        if (!moved && !logic_->lastError().empty()) ui::ShowError(this, QString::fromStdString(logic_->lastError()));
        // The edit and label are set even after a failed move, so they show the employee that is
        // still current.
        Edit1->setText(QString::fromStdString(logic_->currentEmpno()));
        EmpName->setText(QString::fromStdString(logic_->currentName()));
        DataSource1->resync();
    });
}

// The navigator moves the history rows while the grid has the focus, the employees otherwise.
void TfmYearEnd::DBGrid1Enter() { DBNavigator1->bind(DataSource1); }
void TfmYearEnd::DBGrid1Exit() { DBNavigator1->bind(DataSource2); }

bool TfmYearEnd::eventFilter(QObject* o, QEvent* e) {
    if (o == Edit1 && e->type() == QEvent::MouseButtonDblClick) {
        Edit1DblClick();
        // The double-click is consumed here, so the edit does not also select its text.
        return true;
    }
    if (o == DBGrid1 && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Only Ctrl+Del deletes a row. A plain Delete still reaches the grid.
        if (k->key() == Qt::Key_Delete && (k->modifiers() & Qt::ControlModifier)) {
            deleteRow();
            return true;
        }
    }
    if (o == DBGrid1 && e->type() == QEvent::FocusIn) DBGrid1Enter();
    if (o == DBGrid1 && e->type() == QEvent::FocusOut) {
        // Leaving for the navigator itself keeps it on the rows.
        QWidget* next = QApplication::focusWidget();
        // When focus leaves the application, next is null and the navigator goes back to the
        // employees.
        if (!next || !DBNavigator1->isAncestorOf(next)) DBGrid1Exit();
    }
    // Events go on to the base filter, so the grid still gets its own focus and key handling.
    return QWidget::eventFilter(o, e);
}

void TfmYearEnd::deleteRow() {
    // A closed or empty history table has nothing to delete, so no confirmation is asked.
    if (!logic_->Table1.active() || logic_->Table1.isEmpty()) return;
    if (!ui::ConfirmOk(this, "Delete record?")) return;
    ui::guarded(this, [&] {
        // A row being edited is cancelled, not posted, before it is removed.
        if (logic_->Table1.editing()) logic_->Table1.cancel();
        logic_->Table1.remove();
    });
}

void TfmYearEnd::bbOkClick() {
    ui::guarded(this, [&] {
        // The open cell is written into the record first, so "&Save" includes it.
        DataSource1->updateRecord();
        logic_->bbOkClick();
    });
}

void TfmYearEnd::bbCancelClick() { close(); }

bool TfmYearEnd::FormCloseQuery() {
    DataSource1->updateRecord();
    // The logic may refuse the close, for example over corrections it cannot post. The window then
    // stays open with the logic's message.
    if (!logic_->FormCloseQuery()) {
        ui::ShowError(this, QString::fromStdString(logic_->lastError()));
        return false;
    }
    return true;
}

void TfmYearEnd::closeEvent(QCloseEvent* e) {
    if (!FormCloseQuery()) {
        e->ignore();
        return;
    }
    e->accept();
}

}  // namespace zuna

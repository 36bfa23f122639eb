/*
 * Builds two dialogs. TfmTaxadj is a modeless window over dm_.payroll that deletes itself when
 * closed. Typing a number calls TaxAdjustLogic::EmpNoChange, a double-click searches and then
 * calls EmployeeChosen, and OK posts the edit before calling logic OK. Cancel, Escape and the
 * title-bar close all run logic Cancel. TfrmMsg edits dm_.taMessages through a navigator. Its
 * PayslipMessagesLogic is created when the dialog is shown and destroyed in done, with FormShow
 * and FormClose bracketing each session and a resync after each one.
 */
#include "entry/gui/fmTaxEnt.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/fmVarGlobal.h"
#include "entry/EntryCommon.h"
#include "entry/gui/ZunaSrchDlg.h"
#include "ui/DataSource.h"
#include "ui/DbControls.h"
#include "ui/DbGrid.h"
#include "ui/DbNavigator.h"
#include "ui/Messages.h"

namespace zuna {

TfmTaxadj::TfmTaxadj(TdmPayroll& dm, QWidget* parent) : QDialog(parent), dm_(dm), logic_(dm) {
    setObjectName(QStringLiteral("fmTaxadj"));
    setWindowTitle(QStringLiteral("Tax Adjustment Entry"));
    // Because the dialog deletes itself on close, no caller may use its pointer after it closes.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    src_ = new ui::DataSource(&dm_.payroll, this);
    txtEmpNo = new QLineEdit;
    txtEmpNo->setObjectName(QStringLiteral("txtEmpNo"));
    txtEmpNo->setMaxLength(4);
    txtEmpNo->setToolTip(QStringLiteral("Type the number; double-click to search"));
    EmpName = new ui::DbEdit;
    EmpName->setObjectName(QStringLiteral("DBEdit1"));
    EmpName->bind(src_, QStringLiteral("EMPNAME"));
    // The name box cannot be edited or focused, so Tab goes straight from the number to the
    // amount.
    EmpName->setDataReadOnly(true);
    EmpName->setFocusPolicy(Qt::NoFocus);
    EmpName->setMinimumWidth(240);
    Amount = new ui::DbEdit;
    Amount->setObjectName(QStringLiteral("DBEdit3"));
    Amount->bind(src_, QStringLiteral("TAXADJ"));
    Amount->setDisplayMask(QStringLiteral("###,###,##0.00"));
    Amount->setAlignment(Qt::AlignRight);
    Amount->setMaximumWidth(140);
    Navigator = new ui::DbNavigator;
    Navigator->setObjectName(QStringLiteral("DBNavigator1"));
    Navigator->setVisibleButtons(ui::DbNavigator::MoveButtons);
    Navigator->bind(src_);
    OKBtn = new QPushButton(QStringLiteral("OK"));
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"));
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));

    auto* emp = new QHBoxLayout;
    emp->addWidget(txtEmpNo);
    emp->addWidget(EmpName, 1);
    auto* f = new QFormLayout;
    f->addRow(QStringLiteral("Employee No. :"), emp);
    f->addRow(QStringLiteral("Adjustment Amount :"), Amount);
    auto* b = new QHBoxLayout;
    b->addWidget(Navigator);
    b->addStretch();
    b->addWidget(OKBtn);
    b->addWidget(CancelBtn);
    auto* l = new QVBoxLayout(this);
    l->addLayout(f);
    l->addLayout(b);
    setFixedSize(sizeHint());

    // QLineEdit has no double-click signal, so the double-click is caught by this dialog's
    // eventFilter.
    txtEmpNo->installEventFilter(this);
    connect(txtEmpNo, &QLineEdit::textChanged, this, &TfmTaxadj::txtEmpNoChange);
    connect(OKBtn, &QPushButton::clicked, this, &TfmTaxadj::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TfmTaxadj::CancelBtnClick);
    connect(src_, &ui::DataSource::dataChanged, this, &TfmTaxadj::followRecord);
    // followRecord ignores calls until this point, so it does nothing during construction.
    opened_ = true;
}

TfmTaxadj::~TfmTaxadj() = default;

void TfmTaxadj::followRecord() {
    Table& t = dm_.payroll;
    if (!opened_ || !t.active() || (t.eof() && t.bof())) return;  // the box is empty when the window opens
    const QString n = QString::fromStdString(Trim(t.asString("EMPNO")));
    // A record move caused by typing finds the same text already in the box and returns without
    // touching it.
    if (txtEmpNo->text() == n) return;
    // Blocking textChanged keeps setText from calling txtEmpNoChange, which would run EmpNoChange
    // again.
    const QSignalBlocker quiet(txtEmpNo);  // showing the number is not typing it
    txtEmpNo->setText(n);
}

// Runs on every edit with the whole current text, not only when the box loses focus.
void TfmTaxadj::txtEmpNoChange() { ui::guarded(this, [&] { logic_.EmpNoChange(txtEmpNo->text().toStdString()); }); }

void TfmTaxadj::txtEmpNoDblClick() {
    std::string empno;
    // The logic is called only when the search dialog returns a pick.
    if (TxSearchDlg::PickEmployee(dm_, this, empno)) ui::guarded(this, [&] { logic_.EmployeeChosen(empno); });
}

void TfmTaxadj::OKBtnClick() {
    // updateRecord writes the typed amount into the record first. A value that fails to convert
    // leaves Amount dirty.
    src_->updateRecord();
    if (Amount->dirty()) return;  // its conversion message was shown; the record stays in edit
    ui::guarded(this, [&] { logic_.OK(); });
}

// Cancel goes through reject so that it shares the same logic Cancel path as Escape.
void TfmTaxadj::CancelBtnClick() { reject(); }

// Cancel, Escape and the title bar's close all end here: a change not stored by OK is dropped
// and the window goes. (Closing through the dialog's own close handling would call reject()
// from inside the close and the window would stay.)
void TfmTaxadj::reject() {
    ui::guarded(this, [&] { logic_.Cancel(); });
    QDialog::reject();
}

// The title-bar close runs logic Cancel and accepts the close directly, and WA_DeleteOnClose then
// deletes the window.
void TfmTaxadj::closeEvent(QCloseEvent* e) {
    ui::guarded(this, [&] { logic_.Cancel(); });
    e->accept();
}

bool TfmTaxadj::eventFilter(QObject* o, QEvent* e) {
    if (o == txtEmpNo && e->type() == QEvent::MouseButtonDblClick) {
        txtEmpNoDblClick();
        // Returning true consumes the double-click, so the line edit's own word selection does not
        // happen.
        return true;
    }
    return QDialog::eventFilter(o, e);
}

// ------------------------------------------------------------------ payslip messages

TfrmMsg::TfrmMsg(TdmPayroll& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName(QStringLiteral("frmMsg"));
    setWindowTitle(QStringLiteral("Payslip Messages"));
    src_ = new ui::DataSource(&dm_.taMessages, this);
    src_->setAutoEdit(false);  // editing starts from the navigator only
    // A width of 0 leaves the box without a maximum width, so the message box can stretch.
    auto bound = [this](const char* field, int width) {
        auto* e = new ui::DbEdit;
        e->setObjectName(QString::fromLatin1(field));
        e->bind(src_, QString::fromLatin1(field));
        if (width) e->setMaximumWidth(width);
        return e;
    };
    TMonth = bound("TMonth", 40);
    TYear = bound("TYear", 60);
    TMessage = bound("TMessage", 0);
    // The lengths allow a message of up to 100 characters, a month of 2 digits and a year of 4.
    TMessage->setMaxLength(100);
    TMonth->setMaxLength(2);
    TYear->setMaxLength(4);
    Grid = new ui::DbGrid;
    Grid->setObjectName(QStringLiteral("DBGrid1"));
    Grid->bind(src_, {{"TMonth", "Month", 60}, {"TYear", "Year", 60}, {"TMessage", "Message", 420}});
    // The grid only shows rows; all editing goes through the three boxes and the navigator.
    Grid->setDataReadOnly(true);
    Navigator = new ui::DbNavigator;
    Navigator->setObjectName(QStringLiteral("DBNavigator1"));
    Navigator->setVisibleButtons(ui::DbNavigator::AllButtons);
    Navigator->bind(src_);
    CloseBtn = new QPushButton(QStringLiteral("Close"));
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));

    auto* f = new QFormLayout;
    auto* my = new QHBoxLayout;
    my->addWidget(TMonth);
    my->addSpacing(12);
    my->addWidget(new QLabel(QStringLiteral("Year")));
    my->addWidget(TYear);
    my->addStretch();
    f->addRow(QStringLiteral("Month"), my);
    f->addRow(QStringLiteral("Message"), TMessage);
    auto* b = new QHBoxLayout;
    b->addWidget(Navigator);
    b->addStretch();
    b->addWidget(CloseBtn);
    auto* l = new QVBoxLayout(this);
    l->addLayout(f);
    l->addWidget(Grid, 1);
    l->addLayout(b);
    resize(640, 420);

    connect(src_, &ui::DataSource::stateChanged, this, &TfrmMsg::ActivesourceStateChange);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::accept);
    // Called once here so that the lock on the month and year boxes matches the starting state
    // before any state change arrives.
    ActivesourceStateChange();
}

TfrmMsg::~TfrmMsg() = default;

void TfrmMsg::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormShow();
}

void TfrmMsg::FormShow() {
    // done() resets logic_, so each new show creates a fresh logic object.
    if (!logic_) logic_ = std::make_unique<PayslipMessagesLogic>(dm_);
    ui::guarded(this, [&] { logic_->FormShow(); });
    // After FormShow, which may change what the table holds, the source and the grid reread it so
    // the boxes and the grid match.
    src_->resync();
    Grid->dataModel()->reload();
    ActivesourceStateChange();
}

void TfrmMsg::ActivesourceStateChange() {
    // Only the month and year boxes follow the source state; the message box is never locked here.
    bool key = PayslipMessagesLogic::KeyEditable(src_->state());
    TMonth->setDataReadOnly(!key);
    TYear->setDataReadOnly(!key);
}

void TfrmMsg::done(int r) {
    // The close is never refused: the current period's filter comes back on.
    if (logic_) {
        // FormClose runs only if a logic object exists, that is, only after the dialog has been
        // shown. Resetting it afterwards means the next show starts a fresh session.
        ui::guarded(this, [&] { logic_->FormClose(); });
        logic_.reset();
    }
    src_->resync();
    QDialog::done(r);
}

}  // namespace zuna

/*
 * Batch entry over BatchEntryLogic. The clerk keys a batch number and date, then lines of
 * employee, pay code, hours and amount; each saved line goes into the logic's line dataset, which
 * the grid shows read-only, until the batch is posted or dropped. Control is driven by keys
 * through one eventFilter on the edits: Enter moves from field to field and calls the KeyPress
 * handlers, focus changes call the Enter and Exit handlers (mostly deferred by a zero timer), and
 * double-clicks open the pickers. busy_ silences the filter and handlers while a logic call,
 * message box or picker runs. Save is enabled once a value is given, Post once there is a saved
 * line.
 */
#include "entry/gui/fmBatchEnt.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/fmVarGlobal.h"
#include "entry/EntryCommon.h"
#include "entry/Zunatrans.h"
#include "entry/gui/ZunaSrchDlg.h"
#include "ui/DataSource.h"
#include "ui/DbGrid.h"
#include "ui/Messages.h"

namespace zuna {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QLineEdit* e) { return e->text().toStdString(); }
// True only for a key press of Return or keypad Enter.
bool isEnter(QEvent* e) {
    if (e->type() != QEvent::KeyPress) return false;
    int k = static_cast<QKeyEvent*>(e)->key();
    return k == Qt::Key_Return || k == Qt::Key_Enter;
}

}  // namespace

TfmBatches::TfmBatches(TdmPayroll& dm, QWidget* parent) : QWidget(parent), dm_(dm), logic_(dm) {
    setObjectName(QStringLiteral("TfmBatches"));
    setWindowTitle(QStringLiteral("Transaction Batch Entry"));
    setAttribute(Qt::WA_DeleteOnClose);

    // ---- header
    MaskEdit1 = new QLineEdit;
    MaskEdit1->setObjectName(QStringLiteral("MaskEdit1"));
    MaskEdit1->setMaxLength(6);
    MaskEdit2 = new QLineEdit;
    MaskEdit2->setObjectName(QStringLiteral("MaskEdit2"));
    // The date box takes digits in a 99/99/9999 mask and starts with the logic's batch date in dmy
    // form.
    MaskEdit2->setInputMask(QStringLiteral("99/99/9999"));
    MaskEdit2->setText(q(logic_.BatchDate().dmy()));
    auto* head = new QHBoxLayout;
    auto* l1 = new QLabel(QStringLiteral("Batch No."));
    l1->setBuddy(MaskEdit1);
    auto* l2 = new QLabel(QStringLiteral("Batch Date"));
    l2->setBuddy(MaskEdit2);
    head->addWidget(l1);
    head->addWidget(MaskEdit1);
    head->addSpacing(20);
    head->addWidget(l2);
    head->addWidget(MaskEdit2);
    head->addStretch();

    // ---- lines
    srcLines_ = new ui::DataSource(&logic_.Lines(), this);
    srcLines_->setAutoEdit(false);
    Grid = new ui::DbGrid;
    Grid->setObjectName(QStringLiteral("DBGrid1"));
    // Columns are field, title and width; Hours and Amount also carry display formats.
    Grid->bind(srcLines_, {{"LN", "Line", 50},
                           {"Empname", "Employee Name", 220},
                           {"Transdesc", "Transaction", 160},
                           {"THOURS", "Hours", 80, "#,##0.00"},
                           {"AMOUNT", "Amount", 110, "###,###,##0.00"}});
    Grid->setDataReadOnly(true);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Delete on the grid is handled in eventFilter.
    Grid->installEventFilter(this);

    // ---- entry group
    auto* group = new QGroupBox;
    auto* g = new QGridLayout(group);
    txtEmpno = new QLineEdit;
    txtEmpno->setObjectName(QStringLiteral("txtEmpno"));
    txtEmpno->setMaxLength(4);
    txttranscode = new QLineEdit;
    txttranscode->setObjectName(QStringLiteral("txttranscode"));
    txttranscode->setMaxLength(4);
    txthours = new QLineEdit;
    txthours->setObjectName(QStringLiteral("txthours"));
    txtvalue = new QLineEdit;
    txtvalue->setObjectName(QStringLiteral("txtvalue"));
    for (QLineEdit* e : {txthours, txtvalue}) e->setAlignment(Qt::AlignRight);
    lblName = new QLabel;
    lblName->setObjectName(QStringLiteral("lblName"));
    lblDesc = new QLabel;
    lblDesc->setObjectName(QStringLiteral("lblDesc"));
    // The comma expression sets all three properties on each label.
    for (QLabel* c : {lblName, lblDesc}) c->setMinimumWidth(220), c->setFrameShape(QFrame::Panel), c->setFrameShadow(QFrame::Sunken);
    g->addWidget(new QLabel(QStringLiteral("Empno")), 0, 0);
    g->addWidget(txtEmpno, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Name")), 0, 2);
    g->addWidget(lblName, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("Code")), 1, 0);
    g->addWidget(txttranscode, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Description")), 1, 2);
    g->addWidget(lblDesc, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Hours")), 2, 0);
    g->addWidget(txthours, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("Amount")), 3, 0);
    g->addWidget(txtvalue, 3, 1);
    g->setColumnStretch(3, 1);

    SaveBtn = new QPushButton(QStringLiteral("&Save"));
    SaveBtn->setObjectName(QStringLiteral("SaveBtn"));
    CancelBtn = new QPushButton(QStringLiteral("&Cancel"));
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setToolTip(QStringLiteral("Clear the line being keyed"));
    BitBtn1 = new QPushButton(QStringLiteral("Cancel &Batch"));
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setToolTip(QStringLiteral("Drop the batch and its lines"));
    PostBtn = new QPushButton(QStringLiteral("&Post"));
    PostBtn->setObjectName(QStringLiteral("PostBtn"));
    CloseBtn = new QPushButton(QStringLiteral("C&lose"));
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {SaveBtn, CancelBtn, BitBtn1, PostBtn}) buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(CloseBtn);

    auto* l = new QVBoxLayout(this);
    l->addLayout(head);
    l->addWidget(Grid, 1);
    l->addWidget(group);
    l->addLayout(buttons);

    // All six edits route their events through eventFilter.
    for (QLineEdit* e : {MaskEdit1, MaskEdit2, txtEmpno, txttranscode, txthours, txtvalue}) e->installEventFilter(this);
    connect(SaveBtn, &QPushButton::clicked, this, &TfmBatches::SaveBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TfmBatches::CancelBtnClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TfmBatches::BitBtn1Click);
    connect(PostBtn, &QPushButton::clicked, this, &TfmBatches::PostBtnClick);
    // Close goes straight to close(); no save step runs here.
    connect(CloseBtn, &QPushButton::clicked, this, &QWidget::close);

    // Creation: "Save" waits for a value, "Post" for a saved line.
    SaveBtn->setEnabled(false);
    PostBtn->setEnabled(false);
    txthours->setEnabled(false);
    txtvalue->setEnabled(false);
    resize(sizeHint());
}

// The lines' data source listens to a dataset of logic_, a member that dies before the widget's
// children: take the source down first.
TfmBatches::~TfmBatches() { delete srcLines_; }

bool TfmBatches::run(const std::function<void()>& work) {
    bool was = busy_;
    busy_ = true;
    bool ok = ui::guarded(this, work);
    busy_ = was;
    return ok;
}

bool TfmBatches::eventFilter(QObject* o, QEvent* e) {
    // While busy_ is set, none of the custom handling below runs and the events go to the default
    // filter.
    if (busy_) return QWidget::eventFilter(o, e);
    if (o == Grid && e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete) {
        deleteGridLine();
        return true;
    }
    // The Exit and Enter handlers run on the next event-loop pass, when focus has already moved;
    // MaskEdit1Exit reads focusWidget to see where the clerk went.
    if (o == MaskEdit1 && e->type() == QEvent::FocusOut) QTimer::singleShot(0, this, &TfmBatches::MaskEdit1Exit);
    if (o == MaskEdit2 && e->type() == QEvent::FocusOut) QTimer::singleShot(0, this, &TfmBatches::MaskEdit2Exit);
    if (o == txtEmpno && e->type() == QEvent::FocusIn) QTimer::singleShot(0, this, &TfmBatches::txtEmpnoEnter);
    if (o == txttranscode && e->type() == QEvent::FocusIn) QTimer::singleShot(0, this, &TfmBatches::txttranscodeEnter);
    // txtvalueExit runs at once on focus loss, and only while the amount box is enabled.
    if (o == txtvalue && e->type() == QEvent::FocusOut && txtvalue->isEnabled()) txtvalueExit();
    if (e->type() == QEvent::MouseButtonDblClick) {
        if (o == txtEmpno) EmpSearch();
        if (o == txttranscode) CodeSearch();
    }
    // Enter in either header box jumps to the employee number, and Enter in a line box runs that
    // box's KeyPress handler. Enter in other watched objects, such as the grid, goes to the
    // default filter.
    if (isEnter(e)) {
        if (o == MaskEdit1) txtEmpno->setFocus();
        else if (o == MaskEdit2) txtEmpno->setFocus();
        else if (o == txtEmpno) txtEmpnoKeyPress();
        else if (o == txttranscode) txttranscodeKeyPress();
        else if (o == txthours) txthoursKeyPress();
        else if (o == txtvalue) txtvalueKeyPress();
        else return QWidget::eventFilter(o, e);
        return true;
    }
    return QWidget::eventFilter(o, e);
}

// ------------------------------------------------------------------ header

void TfmBatches::MaskEdit1Exit() {
    // A focus loss while the window is not visible is ignored.
    if (busy_ || !isVisible()) return;
    busy_ = true;
    BatchEntryLogic::NumberResult r = BatchEntryLogic::NumberResult::Empty;
    // r starts as Empty so a failed call shows no Exists message; on failure, focus returns to the
    // number.
    bool ok = ui::guarded(this, [&] { r = logic_.BatchNumberExit(s(MaskEdit1)); });
    if (!ok) {
        MaskEdit1->setFocus();
    } else if (r == BatchEntryLogic::NumberResult::Empty) {
        // Only when the clerk moves on into the batch (not to cancel or close it).
        QWidget* f = focusWidget();
        if (f == txtEmpno || f == txttranscode || f == txthours || f == txtvalue || f == SaveBtn || f == PostBtn) {
            // OK returns the clerk to the batch number; Cancel moves focus to Cancel Batch.
            if (ui::MessageDlg(this, QString::fromUtf8(kEnterBatchNumber), ui::MsgType::Warning, ui::MsgButtons::OkCancel) ==
                ui::MsgResult::Ok)
                MaskEdit1->setFocus();
            else
                BitBtn1->setFocus();
        }
    } else if (r == BatchEntryLogic::NumberResult::Exists) {
        ui::ShowMessage(this, QString::fromUtf8(kBatchExists));
        MaskEdit1->clear();
        MaskEdit1->setFocus();
    } else {
        refreshGrid();
        // Post is enabled only when the logic reports lines for this batch.
        PostBtn->setEnabled(logic_.LineCount() > 0);
    }
    busy_ = false;
}

void TfmBatches::MaskEdit2Exit() {
    if (busy_ || !isVisible()) return;
    busy_ = true;
    try {
        // Only EntryError is caught here; focus stays on the date after the message.
        logic_.BatchDateExit(s(MaskEdit2));
    } catch (const EntryError& e) {
        ui::MessageDlg(this, QString::fromUtf8(e.what()), ui::MsgType::Warning, ui::MsgButtons::Ok);
        MaskEdit2->setFocus();
    }
    busy_ = false;
}

// ------------------------------------------------------------------ employee and code

void TfmBatches::txtEmpnoEnter() {
    if (busy_) return;
    // An employee cannot be keyed until a batch number is present and the logic has started the
    // batch; focus goes back to the number.
    if (Trim(s(MaskEdit1)).empty() || !logic_.Started()) {
        txtEmpno->clear();
        MaskEdit1->setFocus();
    }
}

void TfmBatches::employeeFound() {
    // The box is normalised to the trimmed, upper-cased number.
    txtEmpno->setText(q(toUpper(Trim(s(txtEmpno)))));
    lblName->setText(q(logic_.EmployeeName()));
    txttranscode->setFocus();
}

void TfmBatches::txtEmpnoKeyPress() {
    // Enter on an empty number opens the picker.
    if (Trim(s(txtEmpno)).empty()) {
        EmpSearch();
        return;
    }
    if (logic_.EmployeeEnter(s(txtEmpno))) {
        employeeFound();
        return;
    }
    // busy_ is held across the message so its focus changes do not run the Enter and Exit
    // handlers.
    busy_ = true;
    ui::ShowMessage(this, QString::fromUtf8(kEmployeeNotFound));
    busy_ = false;
    EmpSearch();
}

void TfmBatches::EmpSearch() {
    std::string empno;
    busy_ = true;
    // chosen is false on Cancel and also when the picked row has an empty number.
    bool chosen = TxSearchDlg::PickEmployee(dm_, this, empno);
    busy_ = false;
    if (!chosen) return;
    txtEmpno->setText(q(empno));
    // If the logic rejects the picked number, the box keeps it and focus stays where it was.
    if (logic_.EmployeeEnter(empno)) employeeFound();
}

void TfmBatches::txttranscodeEnter() {
    if (busy_) return;
    // Hours and amount stay locked until a code is accepted.
    txthours->setEnabled(false);
    txtvalue->setEnabled(false);
    if (Trim(s(txtEmpno)).empty()) txtEmpno->setFocus();
}

void TfmBatches::codeFound() {
    lblDesc->setText(q(logic_.CodeName()));
    // When the code wants hours, both boxes open and Enter in hours fills the amount; otherwise
    // hours is cleared and only the amount opens.
    if (logic_.HoursWanted()) {
        txthours->setEnabled(true);
        txtvalue->setEnabled(true);
        txthours->setFocus();
    } else {
        txthours->clear();
        txtvalue->setEnabled(true);
        txtvalue->setFocus();
    }
}

void TfmBatches::txttranscodeKeyPress() {
    // An empty code also gets the not-found message and then the picker.
    if (!Trim(s(txttranscode)).empty() && logic_.CodeEnter(s(txttranscode))) {
        codeFound();
        return;
    }
    busy_ = true;
    ui::ShowMessage(this, QString::fromUtf8(kItemNotFound));
    busy_ = false;
    CodeSearch();
}

void TfmBatches::CodeSearch() {
    busy_ = true;
    bool chosen = TxSearchDlg::PickPayCode(dm_, this);
    busy_ = false;
    if (!chosen) return;
    // The code comes from the FNO field of the shared pay-code table's current record, where
    // PickPayCode left it.
    txttranscode->setText(QString::number(dm_.Paycodes.asInteger("FNO")));
    if (logic_.CodeEnter(s(txttranscode))) codeFound();
    else ui::ShowMessage(this, QString::fromUtf8(kItemNotFound));
}

// ------------------------------------------------------------------ values

void TfmBatches::txthoursKeyPress() {
    double a = 0;
    // A failed preview leaves Save as it was and focus in the hours box.
    if (!run([&] { a = logic_.PreviewAmount(s(txthours)); })) return;
    // The previewed amount fills the amount box, which the clerk can still change before saving.
    txtvalue->setText(q(BatchEntryLogic::AmountText(a)));
    SaveBtn->setEnabled(true);
    SaveBtn->setFocus();
}

void TfmBatches::txtvalueKeyPress() {
    // Enter on an empty amount does nothing.
    if (Trim(s(txtvalue)).empty()) return;
    SaveBtn->setEnabled(true);
    SaveBtn->setFocus();
}

// Leaving the enabled amount box enables Save even when it is empty.
void TfmBatches::txtvalueExit() { SaveBtn->setEnabled(true); }

// ------------------------------------------------------------------ buttons

void TfmBatches::clearLine() {
    for (QLineEdit* e : {txtEmpno, txttranscode, txthours, txtvalue}) e->clear();
    lblName->clear();
    lblDesc->clear();
    txthours->setEnabled(false);
    txtvalue->setEnabled(false);
    SaveBtn->setEnabled(false);
}

void TfmBatches::refreshGrid() {
    // Resync and then reload, so the grid shows lines added or removed by the logic.
    srcLines_->resync();
    Grid->dataModel()->reload();
}

void TfmBatches::SaveBtnClick() {
    if (!logic_.Started()) {
        ui::MessageDlg(this, QString::fromUtf8(kEnterBatchNumber), ui::MsgType::Warning, ui::MsgButtons::Ok);
        MaskEdit1->setFocus();
        return;
    }
    // Hours are passed as empty while the hours box is disabled, so text left in it is not sent
    // for a code without hours.
    BatchLineInput in{s(txtEmpno), s(txttranscode), txthours->isEnabled() ? s(txthours) : std::string(), s(txtvalue)};
    // On failure, the line fields stay as typed for correction.
    if (!run([&] { logic_.Save(in); })) return;
    refreshGrid();
    clearLine();
    PostBtn->setEnabled(true);
    txtEmpno->setFocus();
}

void TfmBatches::CancelBtnClick() {
    clearLine();
    PostBtn->setEnabled(logic_.Started());
    txtEmpno->setFocus();
}

void TfmBatches::BitBtn1Click() {
    bool done = false;
    busy_ = true;
    ui::guarded(this, [&] {
        // The logic asks its questions through this callback; only Yes counts as yes, while No and
        // Cancel both answer false.
        done = logic_.CancelBatch([this](const std::string& question) {
            return ui::MessageDlg(this, q(question), ui::MsgType::Confirmation, ui::MsgButtons::YesNoCancel) ==
                   ui::MsgResult::Yes;
        });
    });
    busy_ = false;
    if (!done) return;
    clearLine();
    MaskEdit1->clear();
    MaskEdit2->clear();
    PostBtn->setEnabled(false);
    refreshGrid();
    MaskEdit1->setFocus();
}

void TfmBatches::PostBtnClick() {
    busy_ = true;
    bool ok = ui::guarded(this, [&] {
        // The date is checked again before posting; if it fails, Post is not reached.
        logic_.BatchDateExit(s(MaskEdit2));
        logic_.Post();
    });
    busy_ = false;
    if (!ok) return;
    // After posting, the batch number is cleared but the date is kept, whereas Cancel Batch clears
    // both.
    clearLine();
    MaskEdit1->clear();
    PostBtn->setEnabled(false);
    refreshGrid();
    MaskEdit1->setFocus();
}

void TfmBatches::deleteGridLine() {
    Dataset& d = logic_.Lines();
    // A record number of 0 means there is no current line to delete.
    if (!logic_.Started() || d.recNo() == 0) return;
    if (!ui::ConfirmOk(this, QStringLiteral("Delete record?"))) return;
    // The line is identified by the LN of the current record, read after the clerk confirms.
    int ln = static_cast<int>(d.asInteger("LN"));
    if (run([&] { logic_.DeleteLine(ln); })) refreshGrid();
}

}  // namespace zuna

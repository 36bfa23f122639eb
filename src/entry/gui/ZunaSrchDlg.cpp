/*
 * A modal picker that shows the list, search fields and matching rules held by a SearchDlgLogic. A
 * caller first sets the mode on the logic with SetupEmployee or SetupPayCode. FormActivate then
 * fills the combo, attaches the logic's list to the grid and clears the text, and exec runs the
 * dialog; the static Pick helpers wrap this sequence. Typing passes the text to the logic and
 * reloads the grid, and Search or Enter asks the logic to find a row. On OK, accept moves the
 * list's record to the highlighted row, so callers read the pick from the dataset's current
 * record.
 */
#include "entry/gui/ZunaSrchDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/DbGrid.h"
#include "ui/Messages.h"

namespace zuna {

TxSearchDlg::TxSearchDlg(TdmPayroll& dm, QWidget* parent) : QDialog(parent), dm_(dm), logic_(dm) {
    setObjectName(QStringLiteral("TxSearchDlg"));
    setWindowTitle(QStringLiteral("Select Employee to Search"));
    resize(282, 300);

    auto* top = new QGridLayout;
    auto* lField = new QLabel(QStringLiteral("Search &by"), this);
    field_ = new QComboBox(this);
    field_->setObjectName(QStringLiteral("cbField"));
    lField->setBuddy(field_);
    auto* lText = new QLabel(QStringLiteral("&Find"), this);
    text_ = new QLineEdit(this);
    text_->setObjectName(QStringLiteral("edSearch"));
    lText->setBuddy(text_);
    search_ = new QPushButton(QStringLiteral("&Search"), this);
    search_->setObjectName(QStringLiteral("btnSearch"));
    // With autoDefault off, the Search button does not become the default button on focus; Return
    // in the text box is handled by eventFilter instead.
    search_->setAutoDefault(false);
    search_->setEnabled(false);
    top->addWidget(lField, 0, 0);
    top->addWidget(field_, 0, 1, 1, 2);
    top->addWidget(lText, 1, 0);
    top->addWidget(text_, 1, 1);
    top->addWidget(search_, 1, 2);

    // The source starts without a dataset; FormActivate attaches the logic's list once the mode is
    // known.
    src_ = new ui::DataSource(nullptr, this);
    src_->setAutoEdit(false);
    grid_ = new ui::DbGrid(this);
    grid_->setObjectName(QStringLiteral("grdList"));
    grid_->setDataReadOnly(true);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->verticalHeader()->hide();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* l = new QVBoxLayout(this);
    l->addLayout(top);
    l->addWidget(grid_, 1);
    l->addWidget(buttons);

    connect(field_, &QComboBox::currentIndexChanged, this, &TxSearchDlg::SearchFieldChange);
    connect(text_, &QLineEdit::textChanged, this, &TxSearchDlg::SearchTextChange);
    connect(search_, &QPushButton::clicked, this, &TxSearchDlg::SearchClick);
    // A double-click picks the row the same way OK does.
    connect(grid_, &QAbstractItemView::doubleClicked, this, [this] { accept(); });
    // Keys typed into the text box pass through eventFilter first, which rejects characters and
    // handles Enter.
    text_->installEventFilter(this);
    setTabOrder(text_, search_);
    setTabOrder(search_, grid_);
    setTabOrder(grid_, field_);
}

TxSearchDlg::~TxSearchDlg() = default;

void TxSearchDlg::accept() {
    // The pick is the row the clerk sees highlighted: the list's record follows it before the
    // dialog closes, whatever re-read the list in between.
    QModelIndex at = grid_->currentIndex();
    // With no current grid row or an inactive list, the dataset's record is left where it is.
    if (at.isValid() && src_->active()) {
        ui::guarded(this, [&] {
            // recNo is 1-based and the model row is 0-based: if the clerk highlights grid row 4,
            // the list moves to record 5 unless it is already there.
            if (src_->dataset()->recNo() != at.row() + 1) src_->moveTo(at.row() + 1);
        });
    }
    QDialog::accept();
}

void TxSearchDlg::FormActivate() {
    // filling_ makes the combo and text handlers return early while the controls are refilled, so
    // clearing them does not reach the logic or reload a grid that is not yet bound.
    filling_ = true;
    setWindowTitle(QString::fromStdString(logic_.Caption()));
    field_->clear();
    for (const auto& f : logic_.SearchFields()) field_->addItem(QString::fromStdString(f));
    field_->setCurrentIndex(logic_.SearchFieldIndex());
    text_->clear();
    search_->setEnabled(false);
    ui::guarded(this, [&] {
        // If Activate throws, the binding steps after it in this lambda are skipped.
        logic_.Activate();
        src_->setDataset(&logic_.List());
        // Code is 60 pixels wide; Names gets width 0 and, as the stretched last section, takes the
        // remaining width.
        grid_->bind(src_, {{QString::fromStdString(logic_.CodeField()), QStringLiteral("Code"), 60},
                           {QString::fromStdString(logic_.NameField()), QStringLiteral("Names"), 0}});
        grid_->horizontalHeader()->setStretchLastSection(true);
    });
    filling_ = false;
    text_->setFocus();
}

// The mode must be set on the logic before FormActivate, which reads the caption and fields from
// it.
int TxSearchDlg::ShowEmployeePick() {
    logic_.SetupEmployee();
    FormActivate();
    return exec();
}

int TxSearchDlg::ShowPayCodePick() {
    logic_.SetupPayCode();
    FormActivate();
    return exec();
}

bool TxSearchDlg::PickEmployee(TdmPayroll& dm, QWidget* parent, std::string& empno) {
    TxSearchDlg d(dm, parent);
    // On Cancel, empno is left untouched; an accepted dialog with an empty ChosenEmpno still
    // returns false, with empno set empty.
    if (d.ShowEmployeePick() != QDialog::Accepted) return false;
    empno = d.ChosenEmpno();
    return !empno.empty();
}

bool TxSearchDlg::PickPayCode(TdmPayroll& dm, QWidget* parent) {
    TxSearchDlg d(dm, parent);
    // After OK, a record number of 0 on the shared pay-code table counts as no pick.
    return d.ShowPayCodePick() == QDialog::Accepted && dm.Paycodes.recNo() > 0;
}

void TxSearchDlg::SearchFieldChange(int index) {
    // An index of -1 arrives when the combo is cleared.
    if (filling_ || index < 0) return;
    logic_.ChooseSearchField(index);
    text_->clear();
    // Clearing the text already passes the empty text to the logic through textChanged; the reload
    // then shows the list for the new field.
    grid_->dataModel()->reload();
}

void TxSearchDlg::SearchTextChange(const QString& text) {
    if (filling_) return;
    ui::guarded(this, [&] {
        logic_.TextChanged(text.toStdString());
        grid_->dataModel()->reload();
    });
    // The button follows SearchEnabled even when TextChanged failed.
    search_->setEnabled(logic_.SearchEnabled());
}

void TxSearchDlg::SearchClick() {
    bool found = false;
    // If Search threw, guarded has reported it and no not-found message follows.
    if (!ui::guarded(this, [&] { found = logic_.Search(); })) return;
    if (!found) ui::ShowMessage(this, QString::fromUtf8(kNoMatchingRecord));
}

bool TxSearchDlg::eventFilter(QObject* o, QEvent* e) {
    if (o == text_ && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        QString t = k->text();
        // Only single printable ASCII characters (above space, below 0x80) are checked. Control
        // keys, space and non-ASCII text pass through, while a rejected character beeps and is
        // consumed before the line edit sees it.
        if (t.size() == 1 && t[0].unicode() > ' ' && t[0].unicode() < 0x80 &&
            !logic_.AcceptsChar(static_cast<char>(t[0].unicode()))) {
            QApplication::beep();
            return true;
        }
        // Enter picks the row the text finds (or the current row when nothing is typed).
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // With Search disabled, for example with nothing typed, Enter takes the current row as
            // it stands.
            if (!search_->isEnabled()) {
                accept();
                return true;
            }
            bool found = false;
            // A failed search keeps the dialog open and still consumes the key.
            if (!ui::guarded(this, [&] { found = logic_.Search(); })) return true;
            if (found) accept();
            else ui::ShowMessage(this, QString::fromUtf8(kNoMatchingRecord));
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

}  // namespace zuna

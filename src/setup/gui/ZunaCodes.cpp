/*
 * Builds the pay code setup window. It has a Parameters page bound to Paycodes, plus one page for
 * each code list kind, each over its own table. Rule objects stay attached to every table for as
 * long as the window lives. Each list page's source is bound to its table only while that page is
 * shown, and EditButtons follows the current source, so Add, Save and Cancel act on the visible
 * page. The Parameters boxes are enabled and shown from PayCodeState of the typed code number, and
 * the destructor cancels any edit left open.
 */
#include "setup/gui/ZunaCodes.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/fmVarGlobal.h"
#include "ui/DbControls.h"
#include "ui/DeleteKey.h"
#include "ui/LookupList.h"
#include "ui/Messages.h"

namespace zuna {

using setupgui::addEdit;

// savingsCodes_ is a separate query over codes 50 to 60, and it feeds the Link To list.
TfmPayCodes::TfmPayCodes(TdmPayroll& dm, QWidget* parent)
    : QWidget(parent), dm_(dm), savingsCodes_(dm.db(), "Select * from Payrf03 where fno between 50 and 60 Order by Fno") {
    setWindowTitle(QStringLiteral("Payroll Default Setup"));
    if (!dm.Paycodes.active()) dm.Paycodes.open();
    // The rules are held by the window, so they apply to Paycodes only while it is open.
    codeRules_ = std::make_unique<PayCodeRules>(dm.Paycodes);
    codesSrc = new ui::DataSource(&dm.Paycodes, this);
    ui::guarded(this, [&] { savingsCodes_.open(); });

    Pages = new QTabWidget;
    Pages->addTab(buildParameters(), QStringLiteral("Parameters"));
    // Tabs follow the order of CodeListKinds, so tab p shows kind p-1; currentSource and
    // PageChange rely on this. Each list source starts with no dataset.
    for (const auto& k : CodeListKinds()) {
        Table& t = CodeListTable(dm, k);
        if (!t.active()) t.open();
        listRules_.push_back(std::make_unique<CodeListRules>(t, k));
        auto* s = new ui::DataSource(nullptr, this);
        listSrc.push_back(s);
        Pages->addTab(buildList(k, s), QString::fromStdString(k.page));
    }

    buttons.Navigator = new ui::DbNavigator;
    buttons.Navigator->setVisibleButtons(ui::DbNavigator::MoveButtons);
    buttons.Add = new QPushButton(QStringLiteral("&Add"));
    buttons.Save = new QPushButton(QStringLiteral("&Save"));
    buttons.Cancel = new QPushButton(QStringLiteral("Ca&ncel"));
    buttons.Close = new QPushButton(QStringLiteral("&Close"));
    auto* row = new QHBoxLayout;
    row->addWidget(buttons.Navigator);
    row->addStretch();
    for (auto* b : {buttons.Add, buttons.Save, buttons.Cancel, buttons.Close}) row->addWidget(b);
    auto* v = new QVBoxLayout(this);
    v->addWidget(Pages);
    v->addLayout(row);

    connect(Pages, &QTabWidget::currentChanged, this, &TfmPayCodes::PageChange);
    connect(buttons.Add, &QPushButton::clicked, this, &TfmPayCodes::AddClick);
    connect(buttons.Save, &QPushButton::clicked, this, &TfmPayCodes::SaveClick);
    connect(buttons.Cancel, &QPushButton::clicked, this, &TfmPayCodes::CancelClick);
    connect(buttons.Close, &QPushButton::clicked, this, &QWidget::close);
    // Every change of the pay code's state shows "Link To" exactly for the loan codes.
    connect(codesSrc, &ui::DataSource::stateChanged, this, &TfmPayCodes::SetFormState);
    // Data changes, such as moving to another record, also recompute the state.
    connect(codesSrc, &ui::DataSource::dataChanged, this, &TfmPayCodes::SetFormState);
    // Typing in the code box recomputes the state before anything is posted.
    connect(Code, &QLineEdit::textChanged, this, &TfmPayCodes::SetFormState);
    Pages->setCurrentIndex(0);
    // Called directly because the first addTab already made index 0 current, so setCurrentIndex(0)
    // emits no currentChanged.
    PageChange(0);
}

TfmPayCodes::~TfmPayCodes() {
    // Open edits are cancelled so the shared tables are not left in edit state once the window is
    // gone.
    if (dm_.Paycodes.editing()) dm_.Paycodes.cancel();
    for (const auto& k : CodeListKinds()) {
        Table& t = CodeListTable(dm_, k);
        if (t.editing()) t.cancel();
    }
}

QWidget* TfmPayCodes::buildParameters() {
    auto* w = new QWidget;
    auto* g = new QGridLayout(w);
    g->addWidget(new QLabel(QStringLiteral("Code")), 0, 0);
    Code = new ui::DbEdit;
    Code->bind(codesSrc, QStringLiteral("FNO"));
    // The filter catches double-click and focus-out on the code box; see eventFilter.
    Code->installEventFilter(this);
    Code->setToolTip(QStringLiteral("Double-click to choose a code from the list; Ctrl+D deletes it"));
    Finder = new ui::LookupList;
    Finder->setObjectName(QStringLiteral("PayrollItem"));
    Finder->setToolTip(QStringLiteral("Payroll Item"));
    // The code box (index 0) and Finder (index 1) share one slot. The height is capped at the
    // box's own height.
    CodeStack = new QStackedWidget;
    CodeStack->addWidget(Code);
    CodeStack->addWidget(Finder);
    CodeStack->setMaximumHeight(Code->sizeHint().height() + 4);
    g->addWidget(CodeStack, 0, 1);
    new ui::DeleteKey(Code, codesSrc);
    connect(Finder, &ui::LookupList::keyChosen, this, &TfmPayCodes::FinderChosen);
    connect(Finder, &ui::LookupList::listClosed, this, [this] { CodeStack->setCurrentIndex(0); });
    Description = addEdit(g, 1, 0, QStringLiteral("Description"), codesSrc, QStringLiteral("FNAME"), 220);

    TransactionType = new QGroupBox(QStringLiteral("Transaction Type"));
    auto* tv = new QVBoxLayout(TransactionType);
    for (const char* k : {"Earnings", "Deductions", "Loans", "Savings"}) {
        auto* b = new QRadioButton(QString::fromLatin1(k));
        // Auto-exclusion is off, and a click only calls SetFormState, which checks the button of
        // the code's kind again. Clicking therefore cannot change the kind.
        b->setAutoExclusive(false);
        tv->addWidget(b);
        KindButtons.push_back(b);
        connect(b, &QRadioButton::clicked, this, [this] { SetFormState(); });
    }
    g->addWidget(TransactionType, 2, 0, 2, 1);
    Taxable = new ui::DbRadioGroup(QStringLiteral("Taxable"));
    Taxable->setItems({"Yes", "No"}, {"True", "False"});
    Taxable->bind(codesSrc, QStringLiteral("TAXABLE"));
    g->addWidget(Taxable, 2, 1);
    Changes = new ui::DbRadioGroup(QStringLiteral("Changes"));
    Changes->setItems({"Yes", "No"}, {"True", "False"});
    Changes->bind(codesSrc, QStringLiteral("RECUR"));
    g->addWidget(Changes, 3, 1);
    InputIn = new ui::DbRadioGroup(QStringLiteral("Input In"));
    // The stored REC_TYPE letters pair with the captions in order, so "Pay - B+H" is stored as
    // "C".
    InputIn->setItems({"Value", "Hours", "Days", "Months", "Pay - B+H", "Rate"}, {"K", "H", "D", "M", "C", "R"});
    InputIn->bind(codesSrc, QStringLiteral("REC_TYPE"));
    g->addWidget(InputIn, 2, 2, 2, 1);

    auto* rateLabel = new QLabel(QStringLiteral("Rate"));
    g->addWidget(rateLabel, 4, 0);
    Factor = new ui::DbEdit;
    Factor->bind(codesSrc, QStringLiteral("FACTOR"));
    Interest = new ui::DbEdit;
    Interest->bind(codesSrc, QStringLiteral("INTRATE"));
    // Factor and Interest share one slot, and SetFormState brings forward the one the code uses.
    RateStack = new QStackedWidget;
    RateStack->addWidget(Factor);
    RateStack->addWidget(Interest);
    RateStack->setMaximumHeight(Factor->sizeHint().height() + 4);
    g->addWidget(RateStack, 4, 1);
    LoanType = new ui::DbRadioGroup(QStringLiteral("Loan Type"));
    LoanType->setItems({"Normal", "Mortgage", "Low Interest"}, {"0", "1", "2"});
    LoanType->bind(codesSrc, QStringLiteral("LOAN_TYPE"));
    g->addWidget(LoanType, 5, 0);
    LinkToLabel = new QLabel(QStringLiteral("Link To"));
    g->addWidget(LinkToLabel, 5, 1, Qt::AlignTop);
    LinkTo = new ui::DbLookupCombo;
    LinkTo->bind(codesSrc, QStringLiteral("LINKTO"));
    // LinkTo stores the FNO of a savings code and shows its FNAME.
    LinkTo->setList(&savingsCodes_, QStringLiteral("FNO"), QStringLiteral("FNAME"));
    g->addWidget(LinkTo, 5, 2, Qt::AlignTop);
    g->setRowStretch(6, 1);
    return w;
}

QWidget* TfmPayCodes::buildList(const CodeListKind& k, ui::DataSource* s) {
    auto* w = new QWidget;
    auto* g = new QGridLayout(w);
    auto* code = addEdit(g, 0, 0, QString::fromStdString(k.codeCaption), s, QString::fromStdString(k.codeField));
    code->setObjectName(QString::fromStdString(k.page) + "Code");
    new ui::DeleteKey(code, s);
    addEdit(g, 1, 0, QString::fromStdString(k.nameCaption), s, QString::fromStdString(k.nameField), 260);
    // Only kinds with numeric codes get the Rate and Factor % boxes.
    if (k.numericCode) {
        addEdit(g, 2, 0, QStringLiteral("Rate"), s, QStringLiteral("RATE"));
        addEdit(g, 3, 0, QStringLiteral("Factor %"), s, QStringLiteral("FACTOR"));
    }
    g->setRowStretch(4, 1);
    g->setColumnStretch(2, 1);
    return w;
}

ui::DataSource* TfmPayCodes::currentSource() const {
    int p = Pages->currentIndex();
    // Index 0, or -1 with no tab, maps to codesSrc; page p maps to listSrc[p-1].
    if (p <= 0) return codesSrc;
    return listSrc[static_cast<size_t>(p - 1)];
}

void TfmPayCodes::PageChange(int page) {
    // Every list box is detached; the page's table becomes the one the buttons work on.
    for (size_t i = 0; i < listSrc.size(); ++i) {
        // An edit left open on any list page is cancelled before its source is detached.
        if (listSrc[i]->editing()) ui::guarded(this, [&] { listSrc[i]->cancel(); });
        listSrc[i]->setDataset(nullptr);
    }
    // Only the list page now shown gets its table, found by the same p-1 mapping.
    if (page > 0) {
        const CodeListKind& k = CodeListKinds()[static_cast<size_t>(page - 1)];
        listSrc[static_cast<size_t>(page - 1)]->setDataset(&CodeListTable(dm_, k));
    }
    buttons.follow(currentSource());
    SetFormState();
}

void TfmPayCodes::SetFormState() {
    int fno = 0;
    bool ok = false;
    fno = Code->text().trimmed().toInt(&ok);
    // Text that is not an integer, such as "" or "12a", gives fno 0, and the state for 0 is shown.
    if (!ok) fno = 0;
    PayCodeFormState s = PayCodeState(fno);
    Taxable->setTitle(QString::fromStdString(s.taxableCaption));
    Taxable->setEnabled(s.taxableEnabled);
    Changes->setEnabled(s.changesEnabled);
    Factor->setEnabled(s.factorEnabled);
    Interest->setEnabled(s.interestEnabled);
    RateStack->setCurrentIndex(s.factorInFront ? 0 : 1);
    LoanType->setVisible(s.loanTypeVisible);
    LinkToLabel->setVisible(s.linkToVisible);
    LinkTo->setVisible(s.linkToVisible);
    // The kind display follows the number; clicking it changes nothing.
    const int kind = static_cast<int>(s.kind);
    // The kind's integer value indexes KindButtons, in the order Earnings, Deductions, Loans,
    // Savings. A value outside 0 to 3 leaves no button checked.
    for (int i = 0; i < static_cast<int>(KindButtons.size()); ++i) KindButtons[static_cast<size_t>(i)]->setChecked(i == kind);
}

void TfmPayCodes::CodeExit() {
    // Runs on focus-out from the code box, and only while the pay code record is being edited.
    if (!codesSrc->editing()) return;
    const std::string text = Trim(Code->text().toStdString());
    double v = 0;
    // A text that is not a number is reported by the box itself when it writes the field, and the
    // record stays in edit state.
    if (text.empty() || !parseNumber(text, v)) return;
    // A number below 1, such as 0 or 0.5, is refused with kInvalidCode, and the whole edit is
    // cancelled, not just the code.
    if (v < 1) {
        ui::ShowMessage(this, QString::fromLatin1(kInvalidCode));
        ui::guarded(this, [&] { codesSrc->cancel(); });
    }
}

void TfmPayCodes::CodeDblClick() {
    // Finder lists Paycodes keyed and shown by FNO, starting at the typed code.
    Finder->setList(&dm_.Paycodes, QStringLiteral("FNO"), QStringLiteral("FNO"));
    Finder->setCurrentKey(Code->text());
    CodeStack->setCurrentIndex(1);
    Finder->setFocus();
    Finder->showPopup();
}

void TfmPayCodes::FinderChosen(const QString& fno) {
    ui::guarded(this, [&] {
        // An open edit is saved before moving, so choosing another code posts the current one. If
        // that post throws, the rest of the lambda, including the locate, is skipped.
        if (codesSrc->editing()) {
            codesSrc->updateRecord();
            codesSrc->post();
        }
        dm_.Paycodes.locate("FNO", Value(fno.toLongLong()));
        codesSrc->resync();
    });
    // The code box comes back in front whatever happened above.
    CodeStack->setCurrentIndex(0);
    SetFormState();
}

void TfmPayCodes::AddClick() {
    ui::guarded(this, [&] { currentSource()->append(); });
    // On the Parameters page focus goes to Code, so the new number is typed first.
    if (Pages->currentIndex() == 0) Code->setFocus();
}

void TfmPayCodes::SaveClick() {
    ui::DataSource* s = currentSource();
    ui::guarded(this, [&] {
        // Pushes the boxes' pending text into the record before post, so the last typed value is
        // saved.
        s->updateRecord();
        s->post();
    });
}

void TfmPayCodes::CancelClick() { ui::guarded(this, [&] { currentSource()->cancel(); }); }

bool TfmPayCodes::eventFilter(QObject* o, QEvent* e) {
    if (o == Code) {
        if (e->type() == QEvent::MouseButtonDblClick) {
            CodeDblClick();
            // The double-click is consumed so the box does not also handle it. Focus-out still
            // passes on after CodeExit.
            return true;
        }
        if (e->type() == QEvent::FocusOut) CodeExit();
    }
    return QWidget::eventFilter(o, e);
}

}  // namespace zuna

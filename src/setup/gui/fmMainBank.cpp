/*
 * Two edit dialogs, one for the bank list (taBanks) and one for bank branches (PayBanks), bind
 * data-aware boxes to a DataSource over a table held by the payroll data module. Each dialog uses
 * the same button row: a navigator plus Add, OK, Cancel and Close. Add appends a record, OK runs
 * updateRecord and then post, and Cancel cancels; each call goes through ui::guarded. Escape
 * cancels an open edit rather than closing the dialog, and the destructor cancels any unposted
 * edit. The branch dialog fills an unbound, read-only abbreviation box from the record's BANK code
 * whenever the record or any field changes.
 */
#include "setup/gui/fmMainBank.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/fmVarGlobal.h"
#include "ui/DeleteKey.h"
#include "ui/Messages.h"

namespace zuna {

using setupgui::addEdit;

// Creates the navigator, limited to move buttons, and the four push buttons as children of the
// dialog. It stores them in b so the caller can connect them, and returns a layout that the caller
// must add.
static QHBoxLayout* buttonRow(setupgui::EditButtons& b, QWidget* parent, const QString& saveCaption,
                              const QString& cancelCaption) {
    auto* row = new QHBoxLayout;
    b.Navigator = new ui::DbNavigator(parent);
    b.Navigator->setVisibleButtons(ui::DbNavigator::MoveButtons);
    b.Add = new QPushButton(QStringLiteral("&Add"), parent);
    b.Save = new QPushButton(saveCaption, parent);
    b.Cancel = new QPushButton(cancelCaption, parent);
    b.Close = new QPushButton(QStringLiteral("&Close"), parent);
    row->addWidget(b.Navigator);
    row->addStretch();
    for (auto* p : {b.Add, b.Save, b.Cancel, b.Close}) row->addWidget(p);
    return row;
}

// ------------------------------------------------------------------ Bank Entry

TfmMainBanks::TfmMainBanks(TdmPayroll& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setWindowTitle(QStringLiteral("Bank Entry"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The table is opened only when it is not already active, so a table another window has open
    // keeps its current record.
    if (!dm.taBanks.active()) dm.taBanks.open();
    rules_ = std::make_unique<BankRules>(dm.taBanks);
    src = new ui::DataSource(&dm.taBanks, this);
    auto* g = new QGridLayout;
    Code = addEdit(g, 0, 0, QStringLiteral("Code"), src, QStringLiteral("CODE"));
    Description = addEdit(g, 1, 0, QStringLiteral("Description"), src, QStringLiteral("DESCRIPTION"), 260);
    Abbreviation = addEdit(g, 2, 0, QStringLiteral("Abbreviation"), src, QStringLiteral("BANKABBR"));
    auto* v = new QVBoxLayout(this);
    v->addLayout(g);
    v->addLayout(buttonRow(buttons, this, QStringLiteral("OK"), QStringLiteral("Cancel")));
    buttons.follow(src);
    deleteKey = new ui::DeleteKey(Code, src);
    connect(buttons.Add, &QPushButton::clicked, this, &TfmMainBanks::AddClick);
    connect(buttons.Save, &QPushButton::clicked, this, &TfmMainBanks::OKClick);
    connect(buttons.Cancel, &QPushButton::clicked, this, &TfmMainBanks::CancelClick);
    connect(buttons.Close, &QPushButton::clicked, this, &QDialog::close);
    // With autoDefault off, these buttons do not become the dialog's default button when they get
    // focus, so Enter pressed later in a box does not press them.
    buttons.Save->setAutoDefault(false);
    buttons.Close->setAutoDefault(false);
}

TfmMainBanks::~TfmMainBanks() {
    // The dialog deletes itself on close, but the table lives on in dm, so an unposted edit is
    // cancelled here rather than being left open.
    if (dm_.taBanks.editing()) dm_.taBanks.cancel();
}

void TfmMainBanks::AddClick() {
    ui::guarded(this, [&] { src->append(); });
    // Focus moves to Code even when the append failed inside guarded.
    Code->setFocus();
}

void TfmMainBanks::OKClick() {
    ui::guarded(this, [&] {
        // updateRecord emits updatingRecord, which each bound DbEdit turns into commit(), so text
        // still pending in a box is written before post stores the record.
        src->updateRecord();
        src->post();
    });
}

void TfmMainBanks::CancelClick() { ui::guarded(this, [&] { src->cancel(); }); }

void TfmMainBanks::reject() {
    // Escape while a bank is being edited cancels the edit; the window closes only while browsing.
    if (src->editing()) {
        CancelClick();
        return;
    }
    QDialog::reject();
}

// ------------------------------------------------------------------ Bank Branch Entry

TfmBankEnt::TfmBankEnt(TdmPayroll& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setWindowTitle(QStringLiteral("Bank Branch Entry"));
    setAttribute(Qt::WA_DeleteOnClose);
    if (!dm.PayBanks.active()) dm.PayBanks.open();
    // The Bank lookup lists the rows of taBanks, and reloadList adds no rows from an inactive
    // list.
    if (!dm.taBanks.active()) dm.taBanks.open();
    rules_ = std::make_unique<BranchRules>(dm.PayBanks);
    src = new ui::DataSource(&dm.PayBanks, this);
    auto* g = new QGridLayout;
    Code = addEdit(g, 0, 0, QStringLiteral("Code"), src, QStringLiteral("CODE"));
    auto* bankLabel = new QLabel(QStringLiteral("Bank"));
    Bank = new ui::DbLookupCombo;
    Bank->bind(src, QStringLiteral("BANK"));
    // The list shows each bank's DESCRIPTION and writes its CODE into the branch's BANK field.
    Bank->setList(&dm.taBanks, QStringLiteral("CODE"), QStringLiteral("DESCRIPTION"));
    Bank->setMinimumWidth(260);
    bankLabel->setBuddy(Bank);
    g->addWidget(bankLabel, 1, 0);
    g->addWidget(Bank, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Abbreviation")), 2, 0);
    // A plain QLineEdit, not bound to the table, so only showAbbreviation sets its text.
    Abbreviation = new QLineEdit;
    Abbreviation->setReadOnly(true);
    Abbreviation->setFocusPolicy(Qt::NoFocus);
    g->addWidget(Abbreviation, 2, 1);
    Branch = addEdit(g, 3, 0, QStringLiteral("Branch"), src, QStringLiteral("BRANCH"), 260);
    Address1 = addEdit(g, 4, 0, QStringLiteral("Address"), src, QStringLiteral("ADRS1"), 260);
    Address2 = addEdit(g, 5, 0, QString(), src, QStringLiteral("ADRS2"), 260);
    InternalReference = addEdit(g, 6, 0, QStringLiteral("Internal Reference"), src, QStringLiteral("BANKREF"));
    // BANKREF is shown but is never typed into.
    InternalReference->setDataReadOnly(true);
    InternalReference->setFocusPolicy(Qt::NoFocus);
    auto* v = new QVBoxLayout(this);
    v->addLayout(g);
    v->addLayout(buttonRow(buttons, this, QStringLiteral("OK"), QStringLiteral("Cancel")));
    buttons.follow(src);
    deleteKey = new ui::DeleteKey(Code, src);
    // The box is refreshed after a record move or reload, and after a change to any field, not
    // only BANK.
    connect(src, &ui::DataSource::dataChanged, this, &TfmBankEnt::showAbbreviation);
    connect(src, &ui::DataSource::fieldChanged, this, [this] { showAbbreviation(); });
    connect(buttons.Add, &QPushButton::clicked, this, &TfmBankEnt::AddClick);
    connect(buttons.Save, &QPushButton::clicked, this, &TfmBankEnt::OKClick);
    connect(buttons.Cancel, &QPushButton::clicked, this, &TfmBankEnt::CancelClick);
    connect(buttons.Close, &QPushButton::clicked, this, &QDialog::close);
    // The tab order runs Code, Bank, Branch, Address1, Address2, so the two read-only boxes, which
    // take no focus, are skipped.
    setTabOrder(Code, Bank);
    setTabOrder(Bank, Branch);
    setTabOrder(Branch, Address1);
    setTabOrder(Address1, Address2);
    showAbbreviation();
}

TfmBankEnt::~TfmBankEnt() {
    if (dm_.PayBanks.editing()) dm_.PayBanks.cancel();
}

void TfmBankEnt::showAbbreviation() {
    QString a;
    ui::guarded(this, [&] {
        // A blank abbreviation is shown unless the cursor is on a record (recNo above 0) or a
        // record is being edited. An insert into an empty table therefore still reads the new BANK
        // value.
        if (dm_.PayBanks.active() && (dm_.PayBanks.recNo() > 0 || dm_.PayBanks.editing()))
            a = QString::fromStdString(BankAbbreviation(dm_, dm_.PayBanks.asString("BANK")));
    });
    Abbreviation->setText(a);
}

void TfmBankEnt::AddClick() {
    ui::guarded(this, [&] {
        // The list is re-read before each append, so banks added in Bank Entry since this window
        // opened can be chosen.
        Bank->reloadList();
        src->append();
    });
    Code->setFocus();
}

void TfmBankEnt::OKClick() {
    ui::guarded(this, [&] {
        src->updateRecord();
        src->post();
    });
}

void TfmBankEnt::CancelClick() { ui::guarded(this, [&] { src->cancel(); }); }

void TfmBankEnt::reject() {
    // Same as the bank dialog: Escape during an edit cancels the edit, and only Escape while
    // browsing closes the window.
    if (src->editing()) {
        CancelClick();
        return;
    }
    QDialog::reject();
}

}  // namespace zuna

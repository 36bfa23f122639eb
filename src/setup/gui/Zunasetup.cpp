/*
 * Builds the setup window over two datasets: the company record `dm.paysys`, bound through
 * `sysSrc` on the Company, General and Other pages, and the users dataset of `UsersPageLogic`,
 * bound through `usersSrc` on the Users and Menus pages. The constructor opens the company record
 * and its lookup queries and chains a before-post rule onto `paysys`. It then builds the five
 * pages and wires one shared set of Add, Save, Cancel and Close buttons. `PageChange` points those
 * buttons at the current page's source and refreshes the unbound Country and Month boxes.
 * `SaveClick` and the Cancel handler choose their dataset from the current page index, so the tab
 * order must match the `Page` enum.
 */
#include "setup/gui/Zunasetup.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/fmVarGlobal.h"
#include "app/gui/fmPass.h"
#include "ui/DbControls.h"
#include "ui/DeleteKey.h"
#include "ui/Messages.h"

namespace zuna {

using setupgui::addEdit;

// `loanCodes_` lists pay codes 41 to 50 for the LST and HELB links. `jobGroups_` puts a made-up
// "000 / Every Job Group" row first and leaves out any stored "000" row, so that code appears
// once.
TfmSetup::TfmSetup(TdmPayroll& dm, QWidget* parent)
    : QWidget(parent),
      dm_(dm),
      users_(std::make_unique<UsersPageLogic>(dm)),
      loanCodes_(dm.db(), "Select * From Payrf03 where fno>40 and fno<=50 Order by FNO"),
      jobGroups_(dm.db(),
                 "Select '000' as CODE, 'Every Job Group' as JOBTITLE Union All "
                 "Select CODE, JOBTITLE From payjobt Where Trim(CODE) <> '000' Order By CODE") {
    setWindowTitle(QStringLiteral("Payroll Initial Setup"));
    // The company settings live in the first `paysys` row, so the table is opened if needed and
    // positioned there before anything binds to it.
    if (!dm.paysys.active()) dm.paysys.open();
    dm.paysys.first();
    // The company record keeps its passwords in capitals and refuses what the pages cannot hold.
    sysRules_ = std::make_unique<ChainedEvent>(dm.paysys.beforePost, [this](Dataset& d) {
        // Each password is rewritten only when it differs from its capitalised form. For example,
        // "abc1" is stored as "ABC1", while "ABC1" is left alone.
        for (const char* pw : {"PASSWORD", "MPASSWORD"}) {
            const std::string v = d.asString(pw);
            if (toUpper(v) != v) d.setString(pw, toUpper(v));
        }
        for (const auto& f : SetupFields())
            if (f.editable) CheckSystemParameter(dm_, f.name, d.value(f.name));
    });
    // Both sources must exist before the build functions run, because every bound control is
    // attached to one of them.
    sysSrc = new ui::DataSource(&dm.paysys, this);
    usersSrc = new ui::DataSource(&users_->users(), this);
    // The lookup queries are opened before the pages whose combos list them are built.
    ui::guarded(this, [&] {
        loanCodes_.open();
        jobGroups_.open();
    });

    // Tabs are added in `Page` enum order (Company 0 … Other 4). `PageChange`, `AddClick` and
    // `SaveClick` compare raw indexes against that enum.
    Pages = new QTabWidget;
    Pages->addTab(buildCompany(), QStringLiteral("Company"));
    Pages->addTab(buildGeneral(), QStringLiteral("General"));
    Pages->addTab(buildUsers(), QStringLiteral("Users"));
    Pages->addTab(buildMenus(), QStringLiteral("Menus"));
    Pages->addTab(buildOther(), QStringLiteral("Other"));

    // These buttons have no navigator; the Users page carries its own move-only navigator.
    buttons.Navigator = nullptr;
    buttons.Add = new QPushButton(QStringLiteral("&Add"));
    buttons.Save = new QPushButton(QStringLiteral("&Save"));
    buttons.Cancel = new QPushButton(QStringLiteral("Ca&ncel"));
    buttons.Close = new QPushButton(QStringLiteral("&Close"));
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (auto* b : {buttons.Add, buttons.Save, buttons.Cancel, buttons.Close}) row->addWidget(b);
    auto* v = new QVBoxLayout(this);
    v->addWidget(Pages);
    v->addLayout(row);

    // Connected only after the tabs exist: adding the first tab makes `QTabWidget` emit
    // `currentChanged` before the buttons are built.
    connect(Pages, &QTabWidget::currentChanged, this, &TfmSetup::PageChange);
    connect(buttons.Save, &QPushButton::clicked, this, &TfmSetup::SaveClick);
    connect(buttons.Add, &QPushButton::clicked, this, &TfmSetup::AddClick);
    connect(buttons.Cancel, &QPushButton::clicked, this, [this] {
        // Only the Users page cancels the users record; any other page, the Menus page included,
        // cancels the company record.
        ui::guarded(this, [&] { (Pages->currentIndex() == UsersPage ? usersSrc : sysSrc)->cancel(); });
    });
    connect(buttons.Close, &QPushButton::clicked, this, &QWidget::close);
    // Creation: the fifth and sixth rights boxes hidden, the "Company" page shown.
    AccessibleMenusClick(0);
    // The Company tab is already current, so `setCurrentIndex` emits nothing; that is why
    // `PageChange` is called by hand to point the buttons and fill the display boxes.
    Pages->setCurrentIndex(CompanyPage);
    PageChange(CompanyPage);
    FormActivate();
}

// Tears down in a fixed order: it unbinds the users source, drops any unsaved company edit, then
// removes the before-post rule, whose handler captures `this`.
TfmSetup::~TfmSetup() {
    // The bound controls go with the widget after the users dataset: they let go of it first.
    usersSrc->setDataset(nullptr);
    // Typing that was never saved is cancelled, so the record is not left in edit state after the
    // window closes.
    if (dm_.paysys.editing()) dm_.paysys.cancel();
    sysRules_.reset();
}

// Fields are laid out in two label/edit column pairs (0–1 and 2–3). The company name and the last
// employee number are shown but can neither be edited nor focused.
QWidget* TfmSetup::buildCompany() {
    auto* w = new QWidget;
    auto* g = new QGridLayout(w);
    auto* name = addEdit(g, 0, 0, QStringLiteral("Company"), sysSrc, QStringLiteral("COMP_NAME"), 280);
    name->setDataReadOnly(true);
    name->setFocusPolicy(Qt::NoFocus);
    addEdit(g, 1, 0, QStringLiteral("Address"), sysSrc, QStringLiteral("ADDRESS1"), 240);
    addEdit(g, 2, 0, QStringLiteral("Town"), sysSrc, QStringLiteral("ADDRESS2"));
    addEdit(g, 3, 0, QStringLiteral("Phone"), sysSrc, QStringLiteral("TELEPHONE"));
    addEdit(g, 4, 0, QStringLiteral("Fax"), sysSrc, QStringLiteral("FAX"));
    addEdit(g, 5, 0, QStringLiteral("Telex"), sysSrc, QStringLiteral("TELEX"));
    addEdit(g, 6, 0, QStringLiteral("E-Mail"), sysSrc, QStringLiteral("EMAIL"), 240);
    addEdit(g, 1, 2, QStringLiteral("PIN No"), sysSrc, QStringLiteral("PINNO"));
    addEdit(g, 2, 2, QStringLiteral("NSSF No"), sysSrc, QStringLiteral("COMP_NSSF"));
    addEdit(g, 3, 2, QStringLiteral("PAYE No"), sysSrc, QStringLiteral("COMP_PAYE"));
    addEdit(g, 4, 2, QStringLiteral("LASC No"), sysSrc, QStringLiteral("COMP_LASC"));
    addEdit(g, 5, 2, QStringLiteral("NHIF No"), sysSrc, QStringLiteral("COMP_NHIF"));
    addEdit(g, 6, 2, QStringLiteral("Leave Days"), sysSrc, QStringLiteral("LEAVEDAYS"));
    auto* last = addEdit(g, 7, 0, QStringLiteral("Last Empl."), sysSrc, QStringLiteral("EMPLNO"));
    last->setDataReadOnly(true);
    last->setFocusPolicy(Qt::NoFocus);
    AdminPassword = addEdit(g, 7, 2, QStringLiteral("Admin"), sysSrc, QStringLiteral("PASSWORD"));
    AdminPassword->setEchoMode(QLineEdit::Password);
    AdminPassword->setUpperCase(true);  // the gate capitalises what is typed
    g->setRowStretch(8, 1);
    return w;
}

// The payroll From and To dates are display only. Month and Country are plain, unbound boxes that
// `FormActivate` fills from the company record.
QWidget* TfmSetup::buildGeneral() {
    auto* w = new QWidget;
    auto* g = new QGridLayout(w);
    auto* from = addEdit(g, 0, 0, QStringLiteral("From"), sysSrc, QStringLiteral("SDATE"));
    auto* to = addEdit(g, 0, 2, QStringLiteral("To"), sysSrc, QStringLiteral("EDATE"));
    for (auto* e : {from, to}) {
        e->setDataReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
    }
    g->addWidget(new QLabel(QStringLiteral("Month")), 1, 0);
    MonthBox = new QLineEdit;
    MonthBox->setReadOnly(true);
    MonthBox->setFocusPolicy(Qt::NoFocus);
    g->addWidget(MonthBox, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Country")), 1, 2);
    CountryBox = new QLineEdit;
    CountryBox->setReadOnly(true);
    CountryBox->setFocusPolicy(Qt::NoFocus);
    g->addWidget(CountryBox, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Branch")), 2, 0);
    auto* bank = new ui::DbLookupCombo;
    // The bank list table is opened if needed before the combo takes it as its list.
    if (!dm_.PayBanks.active()) dm_.PayBanks.open();
    bank->bind(sysSrc, QStringLiteral("BANK"));
    bank->setList(&dm_.PayBanks, QStringLiteral("BANKREF"), QStringLiteral("LongName"));
    g->addWidget(bank, 2, 1, 1, 3);
    addEdit(g, 3, 0, QStringLiteral("Account No"), sysSrc, QStringLiteral("ACCOUNT"));
    addEdit(g, 3, 2, QStringLiteral("Min. Housing"), sysSrc, QStringLiteral("MINHOUSING"));
    auto* paytype = new ui::DbRadioGroup(QStringLiteral("Payslip Type"));
    // The first two payslip-type captions are stored in `PAYTYPE` as "1" and "2".
    paytype->setItems({QString::fromStdString(PayslipTypeItems()[0]), QString::fromStdString(PayslipTypeItems()[1])},
                      {"1", "2"});
    paytype->bind(sysSrc, QStringLiteral("PAYTYPE"));
    g->addWidget(paytype, 4, 0, 1, 2);
    auto* switches = new QVBoxLayout;
    auto* details = new ui::DbCheckBox(QStringLiteral("Show Bank Details on Payslips"));
    details->bind(sysSrc, QStringLiteral("BankDetails"));
    auto* hr = new ui::DbCheckBox(QStringLiteral("H/R Data On"));
    hr->bind(sysSrc, QStringLiteral("HRDATA"));
    auto* branch = new ui::DbCheckBox(QStringLiteral("Branch"));
    branch->bind(sysSrc, QStringLiteral("BRANCHCHK"));
    for (auto* c : {details, hr, branch}) switches->addWidget(c);
    g->addLayout(switches, 4, 2, 1, 2);
    DataPath = addEdit(g, 5, 0, QStringLiteral("Data Path"), sysSrc, QStringLiteral("DATAPATH"));
    g->addWidget(DataPath, 5, 1, 1, 3);
    // The filter catches double-clicks on Data Path and routes them to the administrator password
    // gate.
    DataPath->installEventFilter(this);
    ManagerPassword = addEdit(g, 6, 0, QStringLiteral("Manager Pass"), sysSrc, QStringLiteral("MPASSWORD"));
    ManagerPassword->setEchoMode(QLineEdit::Password);
    ManagerPassword->setUpperCase(true);
    g->setRowStretch(7, 1);
    return w;
}

// Builds the user fields on the left and the rights group on the right. The rights check boxes are
// created here unbound; `AccessibleMenusClick` binds them.
QWidget* TfmSetup::buildUsers() {
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    auto* g = new QGridLayout;
    UserID = addEdit(g, 0, 0, QStringLiteral("User ID"), usersSrc, QStringLiteral("USER"));
    UserID->setUpperCase(true);
    UserName = addEdit(g, 1, 0, QStringLiteral("User Name"), usersSrc, QStringLiteral("NAME"), 200);
    UserLevel = addEdit(g, 2, 0, QStringLiteral("User Level"), usersSrc, QStringLiteral("LEVEL"));
    Category = addEdit(g, 3, 0, QStringLiteral("Category"), usersSrc, QStringLiteral("CATEGORY"));
    Category->setUpperCase(true);
    UserPassword = addEdit(g, 4, 0, QStringLiteral("Password"), usersSrc, QStringLiteral("TPASSWORD"));
    UserPassword->setEchoMode(QLineEdit::Password);
    UserPassword->setUpperCase(true);
    g->addWidget(new QLabel(QStringLiteral("Job Group")), 5, 0);
    JobGroup = new ui::DbLookupCombo;
    JobGroup->bind(usersSrc, QStringLiteral("JOBGROUP"));
    JobGroup->setList(&jobGroups_, QStringLiteral("CODE"), QStringLiteral("JOBTITLE"));
    g->addWidget(JobGroup, 5, 1);
    auto* nav = new ui::DbNavigator;
    nav->setVisibleButtons(ui::DbNavigator::MoveButtons);
    nav->bind(usersSrc);
    nav->setObjectName(QStringLiteral("UsersNavigator"));
    g->addWidget(nav, 6, 0, 1, 2);
    // The navigator is disabled while the users record is being edited, so the user cannot move to
    // another record with changes still pending.
    connect(usersSrc, &ui::DataSource::stateChanged, nav, [nav, this] { nav->setEnabled(!usersSrc->editing()); });
    g->setRowStretch(7, 1);
    h->addLayout(g);
    // The delete key on User ID removes the record through the page logic, then resyncs the source
    // so the controls show whichever record is now current.
    deleteUserKey = new ui::DeleteKey(UserID, usersSrc, [this] { users_->Delete(); usersSrc->resync(); });

    RightsGroup = new QGroupBox(QStringLiteral("Allowed Items"));
    auto* rv = new QVBoxLayout(RightsGroup);
    auto* menus = new QGroupBox(QStringLiteral("Accessible Menu's"));
    auto* mv = new QVBoxLayout(menus);
    AccessibleMenus = new QButtonGroup(this);
    int id = 0;
    // Button ids 0 to 4 follow this order and are the `choice` values that `AccessibleMenusClick`
    // receives.
    for (const char* c : {"Menus", "File", "Tools", "Compute", "Reports"}) {
        auto* b = new QRadioButton(QString::fromLatin1(c));
        AccessibleMenus->addButton(b, id++);
        mv->addWidget(b);
    }
    // Button 0 is checked to match the constructor's `AccessibleMenusClick(0)`, so the radio and
    // the boxes agree at start.
    AccessibleMenus->button(0)->setChecked(true);
    connect(AccessibleMenus, &QButtonGroup::idClicked, this, &TfmSetup::AccessibleMenusClick);
    rv->addWidget(menus);
    for (size_t i = 0; i < Rights.size(); ++i) {
        Rights[i] = new ui::DbCheckBox;
        rv->addWidget(Rights[i]);
    }
    rv->addStretch();
    h->addWidget(RightsGroup);
    return w;
}

// Builds the Menus page: a single "Earnings" radio plus 15 check boxes, whose captions
// `MenuEarnings` fills in.
QWidget* TfmSetup::buildMenus() {
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    auto* menu = new QGroupBox(QStringLiteral("Menu"));
    auto* mv = new QVBoxLayout(menu);
    auto* earnings = new QRadioButton(QStringLiteral("Earnings"));
    earnings->setChecked(true);
    mv->addWidget(earnings);
    mv->addStretch();
    connect(earnings, &QRadioButton::clicked, this, &TfmSetup::MenuEarnings);
    h->addWidget(menu);
    auto* boxes = new QGridLayout;
    for (size_t i = 0; i < EarningRights.size(); ++i) {
        EarningRights[i] = new ui::DbCheckBox;
        // Box i is bound to `MENU(31+i)`: box 0 goes to MENU31 and box 14 to MENU45.
        EarningRights[i]->bind(usersSrc, "MENU" + QString::number(31 + static_cast<int>(i)));
        // Boxes are placed in columns of eight. Box 8 lands at row 0, column 1, and box 14 at row
        // 6, column 1.
        boxes->addWidget(EarningRights[i], static_cast<int>(i % 8), static_cast<int>(i / 8));
    }
    h->addLayout(boxes, 1);
    return w;
}

QWidget* TfmSetup::buildOther() {
    auto* w = new QWidget;
    auto* g = new QGridLayout(w);
    g->addWidget(new QLabel(QStringLiteral("Link for LST (UG)")), 0, 0);
    auto* lst = new ui::DbLookupCombo;
    lst->bind(sysSrc, QStringLiteral("LASCACC"));
    // The LST and HELB combos share the one loan-code query, so both offer codes 41 to 50.
    lst->setList(&loanCodes_, QStringLiteral("FNO"), QStringLiteral("FNAME"));
    g->addWidget(lst, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Link for HELB (KE)")), 1, 0);
    auto* helb = new ui::DbLookupCombo;
    helb->bind(sysSrc, QStringLiteral("HELBACC"));
    helb->setList(&loanCodes_, QStringLiteral("FNO"), QStringLiteral("FNAME"));
    g->addWidget(helb, 1, 1);
    addEdit(g, 2, 0, QStringLiteral("Union Dues Category"), sysSrc, QStringLiteral("UCAT"));
    g->setRowStretch(3, 1);
    g->setColumnStretch(2, 1);
    return w;
}

// Moves back to the company record, then rewrites Country from the trimmed `COUNTRY` code and
// Month from `EDATE`. It runs on every page change, so the boxes track the last saved values.
void TfmSetup::FormActivate() {
    ui::guarded(this, [&] {
        dm_.paysys.first();
        CountryBox->setText(QString::fromStdString(CountryName(Trim(dm_.paysys.asString("COUNTRY")))));
        MonthBox->setText(QString::fromStdString(MonthBoxText(dm_.paysys.asDate("EDATE"))));
    });
}

void TfmSetup::PageChange(int page) {
    // The Users and Menus pages both edit the users record, so both drive the buttons through
    // `usersSrc`.
    const bool usersPages = page == UsersPage || page == MenusPage;
    buttons.follow(usersPages ? usersSrc : sysSrc);
    // Add is hidden here on the company pages; this method itself never shows it again.
    if (!usersPages) buttons.Add->setVisible(false);
    if (page == MenusPage) MenuEarnings();
    FormActivate();
}

// Retitles the rights group for the chosen menu and rebinds the six boxes. A box whose flag is 0
// is unbound, blanked and hidden. Any other box is captioned and bound to `MENU<flag>`; for
// example, flag 12 binds to MENU12. `grp.boxes` is indexed for all six slots.
void TfmSetup::AccessibleMenusClick(int choice) {
    rightsChoice_ = choice;
    UsersPageLogic::RightsGroup grp = UsersPageLogic::Group(choice);
    RightsGroup->setTitle(QString::fromStdString(grp.caption));
    for (size_t i = 0; i < Rights.size(); ++i) {
        const auto& b = grp.boxes[i];
        if (b.flag == 0) {
            Rights[i]->bind(nullptr, {});
            Rights[i]->setText({});
            Rights[i]->hide();
        } else {
            Rights[i]->setText(QString::fromStdString(b.caption));
            Rights[i]->bind(usersSrc, "MENU" + QString::number(b.flag));
            Rights[i]->show();
        }
    }
}

void TfmSetup::MenuEarnings() {
    ui::guarded(this, [&] {
        // Only as many captions as both the 15 boxes and the returned list allow are set; any
        // further boxes keep their earlier text.
        auto boxes = users_->EarningsBoxes();
        for (size_t i = 0; i < EarningRights.size() && i < boxes.size(); ++i)
            EarningRights[i]->setText(QString::fromStdString(boxes[i].caption));
    });
}

// Does nothing off the users pages. Otherwise it adds a record through the page logic and resyncs.
// From the Menus page it switches back to Users, which fires `PageChange`, and then focuses User
// ID for typing.
void TfmSetup::AddClick() {
    if (Pages->currentIndex() != UsersPage && Pages->currentIndex() != MenusPage) return;
    ui::guarded(this, [&] {
        users_->Add();
        usersSrc->resync();
    });
    Pages->setCurrentIndex(UsersPage);
    UserID->setFocus();
}

void TfmSetup::SaveClick() {
    const int page = Pages->currentIndex();
    if (page == UsersPage || page == MenusPage) {
        ui::guarded(this, [&] {
            // `updateRecord` copies the control values into the record before the page logic saves
            // it.
            usersSrc->updateRecord();
            users_->Save();
            usersSrc->resync();
        });
        return;
    }
    ui::guarded(this, [&] {
        sysSrc->updateRecord();
        // The record is put into edit state if needed so that `post` always runs. Posting also
        // fires the chained password and field rules.
        if (!dm_.paysys.editing()) dm_.paysys.edit();
        dm_.paysys.post();
    });
}

void TfmSetup::DataPathDblClick() { RunPasswordGate(this, dm_, GatePassword::Administrator); }

bool TfmSetup::eventFilter(QObject* o, QEvent* e) {
    if (o == DataPath && e->type() == QEvent::MouseButtonDblClick) {
        DataPathDblClick();
        // Returning true consumes the double-click, so the edit itself never sees it.
        return true;
    }
    return QWidget::eventFilter(o, e);
}

}  // namespace zuna

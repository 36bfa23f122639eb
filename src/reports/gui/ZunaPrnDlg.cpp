/*
 * Runs the payroll reports window: six tabs of report items, where the earning and deduction tabs
 * list pay codes, plus range, sort and prior-period fields and the Preview, Print and Close
 * buttons. Every change of item, tab or option calls prepareSelected. It finds the command from
 * the item's caption, gathers the fields and remembered menu choices into ReportOptions, and
 * prepares the report in prep_ through guarded, so Preview and Print act on the report already
 * prepared. Right-click menus record a variant per caption, or a loan mode, status or code list,
 * and prepare again. The free functions preview reports from the main window's menu modally, each
 * with its own preparer.
 */
#include "app/Session.h"
#include "reports/gui/ZunaPrnDlg.h"

#include "calc/gui/ComputeWarning.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/gui/Commands.h"
#include "app/gui/main.h"
#include "reports/engine/Layout.h"
#include "reports/gui/PreviewWindow.h"
#include "reports/gui/fmSign.h"
#include "ui/Messages.h"

namespace zuna::report {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
constexpr int kCaptionRole = Qt::UserRole + 1;  // the item's own caption, whatever it shows
constexpr int kCodeRole = Qt::UserRole + 2;     // the pay code (FNO) of an Earnings or Deductions item
}  // namespace

void TRepForm::fillPaycodeLists() {
    // Only the codes the user may see: recurring ones unless the user has full rights.
    ApplyUserFilters(dm_);
    // lists_ follows the tab order built in the constructor, so index 1 is Earnings and index 2 is
    // Deductions.
    QListWidget* earnings = lists_[1];
    QListWidget* deductions = lists_[2];
    // Signals are blocked so that clearing and refilling do not call prepareSelected for each
    // change.
    const QSignalBlocker b1(earnings), b2(deductions);
    earnings->clear();
    deductions->clear();
    hasLoans_ = false;
    Table& codes = dm_.Paycodes;
    for (codes.first(); !codes.eof(); codes.next()) {
        const int fno = static_cast<int>(codes.asInteger("FNO"));
        // Codes 1 to 25 go to Earnings and 26 to 60 to Deductions; any other number is skipped.
        if (fno < 1 || fno > 60) continue;
        QListWidget* l = fno < 26 ? earnings : deductions;
        // Names are trimmed and cut to 25 characters.
        auto* it = new QListWidgetItem(q(Trim(codes.asString("FNAME"))).left(25), l);
        it->setData(kCodeRole, fno);
        // Every code item carries the caption "Paycode", so all of them lead to one command, and
        // prepareSelected adds the code from kCodeRole.
        it->setData(kCaptionRole, QString("Paycode"));
        if (fno >= 41 && fno <= 50) hasLoans_ = true;
    }
}

TRepForm::TRepForm(TdmPayroll& dm, QWidget* parent) : QWidget(parent), dm_(dm), prep_(std::make_unique<ReportPreparer>(dm)) {
    setWindowTitle("Zuna 7.0 for Windows - Payroll Reports");
    setAttribute(Qt::WA_DeleteOnClose);
    auto* top = new QVBoxLayout(this);
    auto* heading = new QLabel("Zuna 7.0 - Payroll Reports");
    QFont hf = heading->font();
    hf.setBold(true), hf.setPointSize(hf.pointSize() + 4);
    heading->setFont(hf);
    top->addWidget(heading);

    tabs_ = new QTabWidget;
    tabs_->setUsesScrollButtons(false);  // every tab's caption in full
    tabs_->setElideMode(Qt::ElideNone);
    // The lists are created in this order, so the indexes of lists_ match the tab indexes.
    for (Tab t : {Tab::Summary, Tab::Earnings, Tab::Deductions, Tab::Management, Tab::YearEnd, Tab::Permanent}) {
        auto* l = new QListWidget;
        // Two columns filled row by row; the list scrolls down, never sideways.
        l->setFlow(QListView::LeftToRight);
        l->setWrapping(true);
        l->setResizeMode(QListView::Adjust);
        l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        l->setGridSize(QSize(250, 22));
        l->setContextMenuPolicy(Qt::CustomContextMenu);
        for (const ReportItem& i : ReportItemTable()) {
            if (i.tab != t || t == Tab::Earnings || t == Tab::Deductions) continue;  // those list the pay codes
            auto* it = new QListWidgetItem(i.caption, l);
            it->setData(kCaptionRole, QString(i.caption));
            // Unavailable items stay listed but disabled, and selectedCaption returns nothing for
            // them.
            if (!i.available) it->setFlags(it->flags() & ~Qt::ItemIsEnabled);
        }
        // Each row change prepares the new item at once, so its description shows before Preview
        // or Print.
        connect(l, &QListWidget::currentRowChanged, this, [this] { prepareSelected(); });
        connect(l, &QListWidget::customContextMenuRequested, this, [this, l](const QPoint& p) { listMenu(l, p); });
        lists_.push_back(l);
        tabs_->addTab(l, TabCaption(t));
    }
    fillPaycodeLists();
    top->addWidget(tabs_);

    auto* row = new QHBoxLayout;
    auto* range = new QGroupBox;
    auto* rg = new QGridLayout(range);
    rg->addWidget(new QLabel("From"), 0, 0);
    rg->addWidget(from_ = new QLineEdit, 0, 1);
    rg->addWidget(new QLabel("To"), 1, 0);
    rg->addWidget(to_ = new QLineEdit, 1, 1);
    // From and To take at most four characters; selection trims them and makes them upper case.
    from_->setMaxLength(4), to_->setMaxLength(4);
    rg->addWidget(detailed_ = new QRadioButton("Detailed"), 2, 0, 1, 2);
    rg->addWidget(list_ = new QRadioButton("List (Employee No.)"), 3, 0, 1, 2);
    detailed_->setChecked(true);
    row->addWidget(range);
    auto* sort = new QGroupBox("Sort By");
    auto* sv = new QVBoxLayout(sort);
    sv->addWidget(branch_ = new QCheckBox("Branch"));
    sv->addWidget(department_ = new QCheckBox("Department"));
    sv->addWidget(section_ = new QCheckBox("Section"));
    sv->addWidget(jobGroup_ = new QCheckBox("Job Group"));  // takes no part in grouping or order
    row->addWidget(sort);
    auto* prior = new QGroupBox("Prior Pay Period");
    auto* pv = new QVBoxLayout(prior);
    pv->addWidget(month_ = new QSpinBox);
    pv->addWidget(year_ = new QSpinBox);
    month_->setRange(1, 12), year_->setRange(2000, 9999);
    const Date edate = dm.paysys.asDate("EDATE");
    // The prior period is derived from the pay system's EDATE, and the user can then change it
    // within months 1–12 and years 2000–9999.
    auto [pm, py] = PriorPayPeriod(edate.month, edate.year);
    month_->setValue(pm), year_->setValue(py);
    row->addWidget(prior);
    top->addLayout(row);
    top->addWidget(description_ = new QPlainTextEdit);
    description_->setReadOnly(true);
    description_->setMaximumHeight(60);

    auto* buttons = new QHBoxLayout;
    auto* preview = new QPushButton("Pr&eview");
    auto* print = new QPushButton("&Print");
    auto* close = new QPushButton("Close");
    buttons->addStretch();
    for (QPushButton* b : {preview, print, close}) buttons->addWidget(b);
    top->addLayout(buttons);
    connect(preview, &QPushButton::clicked, this, &TRepForm::PreviewClick);
    connect(print, &QPushButton::clicked, this, &TRepForm::PrintClick);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{detailed_, branch_, department_, section_, jobGroup_})
        connect(b, &QAbstractButton::toggled, this, [this] { prepareSelected(); });
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int i) {
        if (i == 0) dm_.QryPayroll.close();
        if (i == 1 || i == 2) fillPaycodeLists();  // the pay codes as they are now
        QListWidget* l = lists_[static_cast<size_t>(i)];
        // The first item of the new tab becomes the selection; whatever the previous tab had
        // prepared is no longer current.
        prep_->clear();
        // A refilled list has no current row, so setCurrentRow(0) fires currentRowChanged and
        // prepares the item; when row 0 is already current no signal comes, so prepareSelected is
        // called directly.
        if (l->count() > 0 && l->currentRow() != 0) l->setCurrentRow(0);
        else prepareSelected();
        description_->setPlainText(q(prep_->currentDescription()));
    });

    // True by default here; prepareSelected then sets it from Detailed on each preparation.
    fmVarGlobal().SortByDepartment = true;
    setMinimumSize(780, 600);  // the six tabs and both columns of the longest list
    lists_[0]->setCurrentRow(0);  // "Net Pay Report", prepared
}

TRepForm::~TRepForm() = default;

Selection TRepForm::selection() const {
    Selection s;
    s.from = from_->text().trimmed().toUpper().toStdString();
    s.to = to_->text().trimmed().toUpper().toStdString();
    s.sort.detailed = detailed_->isChecked();
    // Job Group is not passed on.
    s.sort.branch = branch_->isChecked(), s.sort.department = department_->isChecked(), s.sort.section = section_->isChecked();
    return s;
}

template <class F>
bool TRepForm::guarded(F&& f) {
    bool ok = false;
    try {
        f();
        ok = true;
    } catch (const RightsRefused& e) {
        ui::MessageDlg(this, QString::fromUtf8(e.what()), ui::MsgType::Information, ui::MsgButtons::Ok);
    } catch (const ReportRefused& e) {
        ui::MessageDlg(this, QString::fromUtf8(e.what()), ui::MsgType::Information, ui::MsgButtons::Ok);
    } catch (const std::exception& e) {
        ui::ShowError(this, QString::fromUtf8(e.what()));
    }
    if (!ok) prep_->clear();  // Preview and Print never fall back on another item's report
    // Lets Preview and Print know that this failure has already shown a message, so they do not
    // show a second one.
    messageShown_ = !ok;
    description_->setPlainText(q(prep_->currentDescription()));
    return ok;
}

std::string TRepForm::selectedCaption() const {
    QListWidget* l = lists_[static_cast<size_t>(tabs_->currentIndex())];
    QListWidgetItem* it = l->currentItem();
    // A missing or disabled item gives an empty caption, which prepareSelected treats as nothing
    // to prepare.
    if (!it || !(it->flags() & Qt::ItemIsEnabled)) return {};
    // Item 0 of the Summary tab shows its net pay variant's caption, the code lists item the
    // list chosen.
    if (l == lists_[0] && l->currentRow() == 0) return "Net Pay Report";
    const QString own = it->data(kCaptionRole).toString();
    // Items without a caption role fall back to their shown text.
    return own.isEmpty() ? it->text().toStdString() : own.toStdString();
}

bool TRepForm::prepareSelected() {
    fmVarGlobal().SortByDepartment = detailed_->isChecked();
    const std::string cap = selectedCaption();
    const ReportItem* item = cap.empty() ? nullptr : FindReportItem(CommandName(cap));
    // Unknown, unavailable and main-window items clear the prepared report and the description.
    if (!item || !item->available || item->tab == Tab::MainWindow) {
        prep_->clear();
        description_->setPlainText({});
        return false;
    }
    // Menu choices are kept per caption in variant_, so an item keeps its last choice after the
    // selection moves away and comes back.
    auto v = variant_.find(cap);
    hint_.clear();
    // Kenya's quarterly return waits for its quarter, Rwanda's annual declaration for List or
    // Tax Return; in another country neither is printed.
    if (cap == "P10D Quaterly Returns" || cap == "RRA-PAY-AD1-E06") {
        const bool p10d = cap == "P10D Quaterly Returns";
        // P10D needs country code "K" and RRA-PAY-AD1-E06 needs "R"; with the right country but no
        // choice made yet, the hint asks for one.
        if (prep_->company().country != (p10d ? "K" : "R"))
            hint_ = p10d ? "P10D Quaterly Returns is Kenya's quarterly return: it is not printed for this country."
                         : "RRA-PAY-AD1-E06 is Rwanda's annual declaration: it is not printed for this country.";
        else if (v == variant_.end())
            hint_ = p10d ? "P10D quarterly return: right-click the item and choose the quarter (1st Quater to 4th Quater)."
                         : "RRA-PAY-AD1-E06: right-click the item and choose List or Tax Return.";
        // A hint means nothing is prepared; it stays in hint_ for Preview and Print to show.
        if (!hint_.empty()) {
            prep_->clear();
            description_->setPlainText(q(hint_));
            return false;
        }
    }
    // A bank letter waits for its menu choice (and the signatories).
    if (cap == "Bank Transfer Letter" && v == variant_.end()) {
        prep_->clear();
        description_->setPlainText(q(bankTransferHint()));
        return false;
    }
    ReportOptions o;
    o.sel = selection();
    o.variant = v == variant_.end() ? std::string() : v->second;
    o.month = month_->value(), o.year = year_->value();
    o.sign = letterSignatories;
    // The quarter menu stores "1" to "4", so stoi gives the quarter, and the variant is then
    // cleared.
    if (cap == "P10D Quaterly Returns") o.quarter = std::stoi(o.variant), o.variant.clear();  // the quarter menu's choice
    if (cap == "Paycode") {
        QListWidget* l = lists_[static_cast<size_t>(tabs_->currentIndex())];
        // The current code item holds its FNO in kCodeRole; the loan mode is sent only with pay
        // codes.
        o.code = l->currentItem()->data(kCodeRole).toInt();
        o.loanMode = loanMode_;
    }
    o.status = employeeStatus_;
    o.list = codeList_;
    // guarded handles any exception from preparing and refreshes the description.
    const bool ok = guarded([&] { PrepareCommand(*prep_, CommandName(cap), o); });
    // Item 0 of Summary then shows the prepared variant's caption, while selectedCaption still
    // returns "Net Pay Report" for it.
    if (ok && cap == "Net Pay Report") lists_[0]->item(0)->setText(q(prep_->caption()));
    return ok;
}

bool TRepForm::choose(const std::string& variant) {
    const std::string cap = selectedCaption();
    if (cap.empty()) return false;
    // Stored before preparing, so later preparations of the same caption reuse it.
    variant_[cap] = variant;
    return prepareSelected();
}

void TRepForm::listMenu(QListWidget* l, const QPoint& at) {
    QListWidgetItem* it = l->currentItem();
    // A menu opens only for a right-click on the current item, because the choices apply to the
    // selected caption.
    if (!it || l->itemAt(at) != it) return;
    const std::string cap = selectedCaption();
    std::vector<std::pair<const char*, const char*>> items;
    // The loan mode, the employee list's status and the code list are choices of their own.
    if (l == lists_[2] || cap == "Employee Summary List" || cap == "Code Lists") {
        QMenu menu;
        for (const auto& [caption, value] : menuChoices())
            menu.addAction(q(caption), this, [this, l, value] {
                if (l == lists_[2]) chooseLoanMode(value);
                else if (selectedCaption() == "Code Lists") chooseCodeList(value);
                else chooseEmployeeStatus(value);
            });
        // An empty menu is not shown, for example on Deductions when no loan code exists.
        if (!menu.isEmpty()) menu.exec(l->viewport()->mapToGlobal(at));
        return;
    }
    if (cap == "Net Pay Report")
        items = {{"&Net Pay - All", "all"}, {"&Cash Pay", "cash"}, {"C&heque Pay", "cheque"}, {"Bank &Transfer", "bank"}};
    else if (cap == "Payslips")
        items = {{"&All", "all"}, {"&Pay Type", "pay-type"}, {"&Category", "category"}};
    else if (cap == "Bank Transfer Letter")
        items = {{"Our Bank", "our-bank"}, {"Employee Bank", "employee-bank"}, {"Bank Cheques", "bank-cheques"}};
    else if (cap == "P10D Quaterly Returns" && prep_->company().country == "K")
        items = {{"1st Quater", "1"}, {"2nd Quater", "2"}, {"3rd Quater", "3"}, {"4th Quater", "4"}};
    else if (cap == "RRA-PAY-AD1-E06" && prep_->company().country == "R")
        items = {{"List", "list"}, {"Tax Return", "tax-return"}};
    else
        return;
    QMenu menu;
    const bool letter = cap == "Bank Transfer Letter";
    for (auto [caption, variant] : items)
        menu.addAction(caption, this, [this, variant = std::string(variant), letter] {
            // For a letter the signatories are asked for first. Cancelling the dialog, or a false
            // return from signatories, leaves variant_ and the prepared report unchanged.
            if (letter) {
                TfmSignedBy dlg(this);
                if (dlg.exec() != QDialog::Accepted) return;
                std::string error;
                // letterSignatories is filled here and reaches the report through o.sign in
                // prepareSelected.
                if (!dlg.signatories(letterSignatories, error)) return;
            }
            choose(variant);
        });
    menu.exec(l->viewport()->mapToGlobal(at));
}

std::vector<std::pair<std::string, std::string>> TRepForm::menuChoices() const {
    const std::string cap = selectedCaption();
    // Tab 2 is Deductions: its menu chooses the loan mode, and only when the lists held a code
    // from 41 to 50.
    if (tabs_->currentIndex() == 2) {
        if (!hasLoans_) return {};
        return {{"Balance Forward", "normal"}, {"Contributions Only", "contributions"}};
    }
    if (cap == "Employee Summary List")
        return {{"&All", "all"}, {"A&ctive", "active"}, {"&Terminated", "terminated"}, {"&Leave", "leave"}};
    if (cap == "Code Lists") {
        std::vector<std::pair<std::string, std::string>> lists;
        // Each code list gives its menu caption, and the value stored is its command.
        for (const CodeListDef& c : CodeLists()) lists.emplace_back(c.menu, c.command);
        return lists;
    }
    return {};
}

bool TRepForm::chooseLoanMode(const std::string& mode) {
    loanMode_ = mode;
    return prepareSelected();
}

bool TRepForm::chooseEmployeeStatus(const std::string& status) {
    employeeStatus_ = status;
    return prepareSelected();
}

bool TRepForm::chooseCodeList(const std::string& list) {
    codeList_ = list;
    // The item shows the list chosen.
    if (const CodeListDef* def = FindCodeList(list))
        if (QListWidgetItem* it = lists_[static_cast<size_t>(tabs_->currentIndex())]->currentItem()) it->setText(def->item);
    return prepareSelected();
}

std::string TRepForm::bankTransferHint() const {
    return "Bank transfer letters: right-click the item and choose Our Bank, Employee Bank or Bank Cheques.";
}

bool TRepForm::event(QEvent* e) {
    // Each activation reapplies the tab rights, the user filters and the payroll index.
    if (e->type() == QEvent::WindowActivate) activate();
    return QWidget::event(e);
}

void TRepForm::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    fitLists();
}

void TRepForm::fitLists() {
    for (QListWidget* l : lists_) {
        // Two columns across the viewport: a width of 502 gives cells 250 wide, never less than
        // 120.
        const int w = std::max(120, (l->viewport()->width() - 2) / 2);
        l->setGridSize(QSize(w, 22));
    }
}

void TRepForm::activate() {
    // Tabs by the user's rights MENU21 to MENU26.
    const std::string user = fmVarGlobal().CurrentUser;
    if (dm_.PayUsers.locate("USER", Value(user)))
        for (int i = 0; i < 6; ++i) tabs_->setTabVisible(i, dm_.PayUsers.asBoolean("MENU" + std::to_string(21 + i)));
    ApplyUserFilters(dm_);  // recurring pay codes only, unless the user has full rights
    // The payroll table uses payrf01Dept while the window is open, and closeEvent returns it to
    // PRIMARY.
    dm_.payroll.setIndexName("payrf01Dept");
}

void TRepForm::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    activate();
    fitLists();
}

void TRepForm::closeEvent(QCloseEvent* e) {
    dm_.payroll.setIndexName("PRIMARY");
    QWidget::closeEvent(e);
}

void TRepForm::PreviewClick() {
    // The report of the item now selected, from the fields as they are now.
    messageShown_ = false;
    if (!prepareSelected() || !prep_->current() || !hasRows(*prep_->current())) {  // nothing to print
        if (!messageShown_)
            ui::MessageDlg(this, q(hint_.empty() ? kNotAvailable : hint_), ui::MsgType::Information, ui::MsgButtons::Ok);
        return;
    }
    WarnIfInputsChanged(this, dm_);  // the clerk is told, then the report shows as it stands
    // Parented to this form but shown as its own window and deleted when closed; it shows the
    // report held by prep_.
    auto* w = new TfmPreview(this);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowFlag(Qt::Window);
    w->showReport(*prep_->current());
    w->showMaximized();
}

void TRepForm::PrintClick() {
    messageShown_ = false;
    if (!prepareSelected() || !prep_->current() || !hasRows(*prep_->current())) {  // nothing to print
        if (!messageShown_)
            ui::MessageDlg(this, q(hint_.empty() ? kNotAvailable : hint_), ui::MsgType::Information, ui::MsgButtons::Ok);
        return;
    }
    WarnIfInputsChanged(this, dm_);  // the clerk is told, then the report shows as it stands
    QPrinter printer;
    QPrintDialog dlg(&printer, this);
    if (dlg.exec() != QDialog::Accepted) return;
    // Printing lays the report out again instead of using any preview's document.
    printDocument(report::layout(*prep_->current()), printer);
}

namespace {
// A report of the main window's menu, previewed modally; its preparer lives as long as the
// preview window.
void previewFromMenu(QWidget* parent, TdmPayroll& dm, const std::function<void(ReportPreparer&)>& prepare) {
    // Shared so that the connection below can keep the preparer until the preview window is
    // destroyed.
    auto held = std::make_shared<ReportPreparer>(dm);
    try {
        prepare(*held);
    } catch (const ReportRefused& e) {
        ui::MessageDlg(parent, QString::fromUtf8(e.what()), ui::MsgType::Information, ui::MsgButtons::Ok);
        // A failed preparation shows its message and opens no window.
        return;
    } catch (const std::exception& e) {
        ui::ShowError(parent, QString::fromUtf8(e.what()));
        return;
    }
    auto* w = new TfmPreview(parent);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowFlag(Qt::Window);
    // The empty lambda only holds a copy of held; that copy goes with the connection when w is
    // destroyed.
    QObject::connect(w, &QObject::destroyed, [held] {});
    w->showReport(*held->current());
    // The preview blocks the whole application while it is open.
    w->setWindowModality(Qt::ApplicationModal);
    w->showMaximized();
}
}  // namespace

bool AskQuarterAndPreviewCsr(QWidget* parent, TdmPayroll& dm) {
    const std::optional<QString> answer = ui::InputQuery(parent, kQuarterCaption, kQuarterPrompt);
    // A cancelled prompt gives no answer, and ParseQuarter returns 0 for text it cannot read;
    // cancelling and a bad answer get different messages.
    const int quarter = answer ? ParseQuarter(answer->toStdString()) : 0;
    if (quarter == 0) {
        ui::MessageDlg(parent, answer ? kBadQuarter : "No quarter was chosen: nothing was prepared.", ui::MsgType::Information,
                       ui::MsgButtons::Ok);
        return false;
    }
    bool shown = false;
    previewFromMenu(parent, dm, [&](ReportPreparer& p) {
        ReportOptions o;
        o.quarter = quarter;
        PrepareCommand(p, "csr-quaterly-return", o);
        // Set only when PrepareCommand returns; previewFromMenu catches its exceptions, so in that
        // case shown stays false.
        shown = true;
    });
    return shown;
}

void registerReportCommands() {
    // Each name is bound to a function that runs with the main form: Reports opens this form as a
    // child, and the others preview a single report.
    registerCommandWindow("Reports", [](TMainForm& m) { m.openChild(new TRepForm(m.dm())); });
    registerCommandWindow("TestPay", [](TMainForm& m) { previewFromMenu(&m, m.dm(), [](ReportPreparer& p) { p.PrepareTestPay(); }); });
    registerCommandWindow("LocalServiceTax",
                          [](TMainForm& m) { previewFromMenu(&m, m.dm(), [](ReportPreparer& p) { p.PrepareLst(); }); });
    registerCommandWindow("CSRReturn", [](TMainForm& m) { AskQuarterAndPreviewCsr(&m, m.dm()); });
    registerCommandWindow("HELBSchedule", [](TMainForm& m) {
        previewFromMenu(&m, m.dm(), [](ReportPreparer& p) { p.PrepareHelb(); });
    });
}

}  // namespace zuna::report

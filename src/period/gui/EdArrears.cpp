/*
 * Builds the backdated-arrears dialog around its own Table on payrf00, bound through a
 * ui::DataSource to the employee-number edit, the new-gross edit and the navigator.
 * refreshEmployee is the hub: it reads the arrears parameters, the header for the current EMPNO
 * and the list of months, and rebuilds the grid from them. Showing the dialog, moving to another
 * employee, finishing an edit of the new gross, the double-click lookup and Update all end in it.
 * shown_ holds the EMPNO last drawn, so data changes that keep the same employee do not redraw.
 * Pending edits are posted before each action that hands work to the arrears functions.
 */
#include "period/gui/EdArrears.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/fmVarGlobal.h"
#include "reports/forms/RptNewpayrise.h"
#include "reports/gui/PreviewWindow.h"
#include "ui/DataSource.h"
#include "ui/DbControls.h"
#include "ui/DbNavigator.h"
#include "ui/Messages.h"

namespace zuna {

namespace {

// Amounts go through FormatMask as doubles with the same mask DBEdit2 uses, so the labels, the
// grid and the edit read alike.
QString money(arrears::Money m) { return QString::fromStdString(FormatMask(static_cast<double>(m), "###,###,##0.00")); }

// Sixteen headings in grid column order; this count must match the 16 columns the grid is created
// with and the 16 cells built per row in refreshEmployee.
const char* kColumns[] = {"Month",       "Tmonth",      "Gross", "New",       "Raise",   "Old Tax", "New Tax", "Add Tax",
                          "New Net",     "Old O/T 1.5", "New O/T 1.5", "O/T 2", "New O/T 2", "Arrears", "OT 1",  "OT 2"};

}  // namespace

TfmNewpay::TfmNewpay(TdmPayroll& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName(QStringLiteral("TfmNewpay"));
    setWindowTitle(QStringLiteral("Backdated Arrears Computation"));
    setModal(true);
    resize(1180, 520);

    // The dialog owns this table through unique_ptr, apart from the data module, and closes it in
    // closeEvent.
    salaries_ = std::make_unique<Table>(dm_.db(), "payrf00");
    salaries_->setName("Salaries");
    // SalariesNewRecord: only the records there are.
    salaries_->beforeInsert = [](Dataset&) { throw EngineError(arrears::kNoNewRecords); };
    salariesSrc_ = new ui::DataSource(salaries_.get(), this);
    salariesSrc_->setAutoEdit(true);

    auto* head = new QGridLayout;
    // Puts the caption in column col and the widget in col+1, and makes the widget the caption's
    // buddy.
    auto label = [&](const char* caption, int row, int col, QWidget* w) {
        auto* l = new QLabel(QString::fromLatin1(caption), this);
        l->setBuddy(w);
        head->addWidget(l, row, col);
        head->addWidget(w, row, col + 1);
    };
    DBEdit1 = new ui::DbEdit(this);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBEdit1->bind(salariesSrc_, QStringLiteral("EMPNO"));
    // EMPNO cannot be typed over; another employee is reached through the navigator or through the
    // double-click prompt caught by the event filter installed next.
    DBEdit1->setDataReadOnly(true);
    DBEdit1->installEventFilter(this);
    DBEdit1->setMaximumWidth(90);
    label("Emp No.", 0, 0, DBEdit1);
    lblName = new QLabel(this);
    lblName->setObjectName(QStringLiteral("lblName"));
    label("Name", 0, 2, lblName);
    lblGross = new QLabel(this);
    lblGross->setObjectName(QStringLiteral("lblGross"));
    label("Current Gross", 1, 0, lblGross);
    edIncrease = new QLineEdit(this);
    edIncrease->setObjectName(QStringLiteral("edIncrease"));
    label("% Increase", 1, 2, edIncrease);
    DBEdit2 = new ui::DbEdit(this);
    DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
    DBEdit2->bind(salariesSrc_, QStringLiteral("NEWPAY"));
    DBEdit2->setDisplayMask(QStringLiteral("###,###,##0.00"));
    DBEdit2->setMaximumWidth(120);
    label("New Gross", 2, 0, DBEdit2);
    lblRaise = new QLabel(this);
    lblRaise->setObjectName(QStringLiteral("lblRaise"));
    label("Raise Amount", 2, 2, lblRaise);
    bbUpdate = new QPushButton(QStringLiteral("&Update"), this);
    bbUpdate->setObjectName(QStringLiteral("bbUpdate"));
    head->addWidget(bbUpdate, 2, 4);
    head->setColumnStretch(5, 1);

    Grid = new QTableWidget(0, 16, this);
    Grid->setObjectName(QStringLiteral("Grid"));
    QStringList titles;
    for (const char* c : kColumns) titles << QString::fromLatin1(c);
    Grid->setHorizontalHeaderLabels(titles);
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid->verticalHeader()->setVisible(false);
    Grid->horizontalHeader()->setDefaultSectionSize(70);
    Grid->setColumnWidth(0, 50);
    Grid->setColumnWidth(1, 55);

    Navigator = new ui::DbNavigator(this);
    Navigator->setObjectName(QStringLiteral("Navigator"));
    Navigator->bind(salariesSrc_);
    // Only the move buttons are shown, so the navigator offers no insert or delete; inserts are
    // also refused by beforeInsert.
    Navigator->setVisibleButtons(ui::DbNavigator::MoveButtons);
    SpeedButton2 = new QPushButton(QStringLiteral("&Print"), this);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    bbClose = new QPushButton(QStringLiteral("&Close"), this);
    bbClose->setObjectName(QStringLiteral("bbClose"));
    bbOk = new QPushButton(QStringLiteral("OK"), this);
    bbOk->setObjectName(QStringLiteral("bbOk"));
    auto* foot = new QHBoxLayout;
    foot->addWidget(Navigator);
    foot->addStretch();
    foot->addWidget(SpeedButton2);
    foot->addWidget(bbClose);
    foot->addWidget(bbOk);

    auto* top = new QVBoxLayout(this);
    top->addLayout(head);
    top->addWidget(Grid, 1);
    top->addLayout(foot);

    connect(bbUpdate, &QPushButton::clicked, this, [this] { bbUpdateClick(); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
    // Close and OK both end in closeEvent, which posts any pending edit before the table closes.
    connect(bbClose, &QPushButton::clicked, this, &QDialog::close);
    connect(bbOk, &QPushButton::clicked, this, &QDialog::close);
    // DBEdit1Change: another employee shown, his months read.
    connect(salariesSrc_, &ui::DataSource::dataChanged, this, [this] {
        // Comparing EMPNO with shown_ limits the redraw to a change of employee; other data
        // changes on the same record pass without one.
        if (salaries_->active() && salaries_->asString("EMPNO") != shown_) refreshEmployee();
    });
    connect(DBEdit2, &QLineEdit::editingFinished, this, [this] {
        ui::guarded(this, [&] {
            // A dirty edit whose commit fails stops here without posting; the grid is still
            // redrawn below.
            if (DBEdit2->dirty() && !DBEdit2->commit()) return;
            // Posting before the redraw lets the header and months be computed from the saved new
            // gross.
            if (salaries_->editing()) salaries_->post();
        });
        refreshEmployee();
    });
}

TfmNewpay::~TfmNewpay() = default;

void TfmNewpay::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormShow();
}

void TfmNewpay::closeEvent(QCloseEvent* e) {
    ui::guarded(this, [&] {
        // The post sits inside guarded, so a failed write still lets the table close and the
        // dialog close.
        if (salaries_->active() && salaries_->editing()) salaries_->post();
    });
    salaries_->close();
    QDialog::closeEvent(e);
}

bool TfmNewpay::eventFilter(QObject* o, QEvent* e) {
    // A double-click on the read-only EMPNO field is consumed here and turned into the lookup
    // prompt; other events pass on.
    if (o == DBEdit1 && e->type() == QEvent::MouseButtonDblClick) {
        DBEdit1DblClick();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

void TfmNewpay::FormShow() {
    ui::guarded(this, [&] {
        // Refreshes when already open, as on a second showing, so rows changed elsewhere are read
        // again; then goes to the first employee.
        if (salaries_->active()) salaries_->refresh();
        else salaries_->open();
        salaries_->first();
    });
    // Called here because first() may land on the employee already in shown_, in which case the
    // dataChanged handler would not redraw.
    refreshEmployee();
}

void TfmNewpay::refreshEmployee() {
    // Rows are cleared before the guarded block, so an empty or closed table, or a failure, leaves
    // an empty grid while the labels keep their earlier text.
    Grid->setRowCount(0);
    ui::guarded(this, [&] {
        if (!salaries_->active() || salaries_->isEmpty()) return;
        shown_ = salaries_->asString("EMPNO");
        const arrears::ArrearsParameters p = arrears::ReadArrearsParameters(dm_);
        const arrears::NewPayHeader h = arrears::NewPayHeaderOf(dm_, shown_, p);
        lblName->setText(QString::fromStdString(h.name));
        lblGross->setText(money(h.currentGross));
        lblRaise->setText(money(h.raise));
        const std::vector<arrears::NewPayMonth> months = arrears::NewPayMonths(dm_, shown_, p);
        Grid->setRowCount(static_cast<int>(months.size()));
        for (int r = 0; r < static_cast<int>(months.size()); ++r) {
            const arrears::NewPayMonth& m = months[static_cast<size_t>(r)];
            // "New Net" shows the added tax, as the month's row always has.
            const QString cells[16] = {QString::fromStdString(m.month), QString::fromStdString(m.month), money(m.gross),
                                       money(m.stamped), money(m.raise), money(m.oldTax), money(m.newTax),
                                       money(m.addTax), money(m.addTax), money(m.e5), money(m.ot1), money(m.e6),
                                       money(m.ot2), money(m.arrears), money(m.rate5), money(m.rate6)};
            for (int c = 0; c < 16; ++c) {
                auto* it = new QTableWidgetItem(cells[c]);
                // Columns 0 and 1 hold month text; from column 2 on the cells are amounts and are
                // right-aligned.
                if (c >= 2) it->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                Grid->setItem(r, c, it);
            }
        }
    });
}

void TfmNewpay::DBEdit1DblClick() {
    const std::optional<QString> no = ui::InputQuery(this, QStringLiteral("Employee No."), QStringLiteral("Emp. No."));
    if (!no) return;
    ui::guarded(this, [&] {
        if (salaries_->editing()) salaries_->post();
        // The typed number is trimmed and upper-cased before the lookup, so " e12 " looks for
        // "E12"; the not-found message quotes the text as typed.
        if (!salaries_->locate("EMPNO", {Value(toUpper(Trim(no->toStdString())))}))
            ui::ShowMessage(this, QStringLiteral("Employee %1 not found").arg(*no));
    });
    // Redrawn whether or not the lookup found the employee.
    refreshEmployee();
}

void TfmNewpay::bbUpdateClick() {
    ui::guarded(this, [&] {
        if (salaries_->editing()) salaries_->post();
        // Stamps for the EMPNO under the cursor, after the post, so the stamp sees the new gross
        // just typed.
        arrears::StampNewPay(dm_, salaries_->asString("EMPNO"));
    });
    refreshEmployee();
}

void TfmNewpay::SpeedButton2Click() {
    std::vector<arrears::OvertimeArrears> rows;
    const bool ok = ui::guarded(this, [&] {
        if (salaries_->editing()) salaries_->post();
        // Computed for every employee, not only the one shown.
        rows = arrears::OvertimeArrearsAll(dm_, arrears::ReadArrearsParameters(dm_));
    });
    // A failed computation stops here: no report is shown and nothing is written.
    if (!ok) return;
    // ShowReport, when set, takes the place of the preview window.
    if (ShowReport) ShowReport(rows);
    else preview(rows);
    // The print done, the differences go into the transaction records: a step of its own.
    ui::guarded(this, [&] {
        // The preview window is not modal, so this write runs as soon as it is shown; the table
        // refresh runs only when the write succeeded.
        arrears::WriteOvertimeArrears(dm_);
        salaries_->refresh();
    });
}

void TfmNewpay::preview(const std::vector<arrears::OvertimeArrears>& rows) {
    // paysys is moved to its first record to read the company name for the report heading.
    dm_.paysys.first();
    report::TNewpayrise rpt;
    rpt.prepare(rows, Trim(dm_.paysys.asString("COMP_NAME")));
    // Parented to the dialog's parent so the preview outlives this dialog; WA_DeleteOnClose frees
    // it when it is closed.
    auto* w = new report::TfmPreview(parentWidget());
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowFlag(Qt::Window);
    w->setWindowTitle(QString::fromLatin1(report::kNewpayRiseTitle));
    w->showReport(rpt.report());
    w->showMaximized();
}

}  // namespace zuna

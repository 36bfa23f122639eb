/*
 * Builds the "Arrears Computations" dialog over two tables of its own. paysys supplies the arrears
 * months and cut-off date, which are edited in the two fields at the top. payrf00 supplies the
 * salary rows in the grid. The current gross, raise, arrears, basic, housing and tax columns are
 * calculated fields. SalariesCalcFields fills them from the keyed NEWPAY and the cached params_,
 * so params_ must be reread whenever the parameters are posted. "Update" posts both tables, asks
 * for confirmation, runs arrears::UpdateArrears and then reloads through FormShow. New rows are
 * refused.
 */
#include "period/gui/fmArrears.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "app/fmVarGlobal.h"
#include "ui/DataSource.h"
#include "ui/DbControls.h"
#include "ui/DbGrid.h"
#include "ui/DbNavigator.h"
#include "ui/Messages.h"

namespace zuna {

namespace {

// A column shown but never edited.
class ReadOnlyColumn : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Returning no editor makes the column, the employee number, display-only.
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override { return nullptr; }
};

// Display mask for the money columns.
const char* kMask = "###,###,##0.00";

}  // namespace

TfrmArrears::TfrmArrears(TdmPayroll& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName(QStringLiteral("TfrmArrears"));
    setWindowTitle(QStringLiteral("Arrears Computations"));
    setModal(true);
    resize(1000, 560);

    Database& db = dm_.db();
    system_ = std::make_unique<Table>(db, "paysys");
    system_->setName("Sysparams");
    salaries_ = std::make_unique<Table>(db, "payrf00");
    salaries_->setName("Salaries");
    Table& s = *salaries_;
    // Name is looked up in payrf01 by EMPNO and is not stored in payrf00.
    s.addLookupField({"Name", FieldType::Text, 40}, "EMPNO", "payrf01", "EMPNO", "EMPNAME");
    for (const char* f : {"CurrentGross", "Raise", "Arrears", "Basic", "Housing", "NewTax"})
        s.addCalculatedField({f, FieldType::Float});
    s.addCalculatedField({"Blank1", FieldType::Text, 10});
    s.addCalculatedField({"Blank2", FieldType::Text, 10});
    // The callback reads params_, so FormShow reads the parameters before it opens or refreshes
    // this table.
    s.onCalcFields = [this](Dataset& d) { SalariesCalcFields(d); };
    // SalariesNewRecord: the grid shows the records there are; none is added here.
    s.beforeInsert = [](Dataset&) { throw EngineError(arrears::kNoNewRecords); };

    systemSrc_ = new ui::DataSource(system_.get(), this);
    salariesSrc_ = new ui::DataSource(salaries_.get(), this);

    auto* head = new QHBoxLayout;
    auto field = [&](const char* name, const char* caption, const char* f) {
        auto* e = new ui::DbEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->bind(systemSrc_, QString::fromLatin1(f));
        e->setMaximumWidth(110);
        auto* l = new QLabel(QString::fromLatin1(caption), this);
        l->setBuddy(e);
        head->addWidget(l);
        head->addWidget(e);
        // editingFinished fires on Enter and on focus loss, so leaving either field reposts and
        // rereads the parameters.
        connect(e, &QLineEdit::editingFinished, this, [this] { parametersLeft(); });
        return e;
    };
    DBEdit1 = field("DBEdit1", "Arrears Months", "AMONTHS");
    DBEdit2 = field("DBEdit2", "Cut-Off-Date", "CUTTOFF");
    head->addStretch();

    Grid = new ui::DbGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->bind(salariesSrc_, {{QStringLiteral("EMPNO"), QStringLiteral("Number"), 60},
                              {QStringLiteral("Name"), QStringLiteral("Name"), 180},
                              {QStringLiteral("CurrentGross"), QStringLiteral("Current Gross"), 95, QString::fromLatin1(kMask)},
                              {QStringLiteral("NEWPAY"), QStringLiteral("New Gross Pay"), 105, QString::fromLatin1(kMask)},
                              {QStringLiteral("Raise"), QStringLiteral("Raise"), 85, QString::fromLatin1(kMask)},
                              {QStringLiteral("Arrears"), QStringLiteral("Arrears"), 90, QString::fromLatin1(kMask)},
                              {QStringLiteral("Basic"), QStringLiteral("Basic"), 90, QString::fromLatin1(kMask)},
                              {QStringLiteral("Housing"), QStringLiteral("Housing"), 85, QString::fromLatin1(kMask)},
                              {QStringLiteral("NewTax"), QStringLiteral("NewTax"), 85, QString::fromLatin1(kMask)},
                              {QStringLiteral("Blank1"), QStringLiteral(" "), 40},
                              {QStringLiteral("Blank2"), QStringLiteral(" "), 40}});
    // Column 0 is EMPNO.
    Grid->setItemDelegateForColumn(0, new ReadOnlyColumn(Grid));

    Navigator = new ui::DbNavigator(this);
    Navigator->setObjectName(QStringLiteral("Navigator"));
    Navigator->bind(salariesSrc_);
    // Only move, edit and post buttons are shown. There are no insert or delete buttons.
    Navigator->setVisibleButtons(ui::DbNavigator::MoveButtons | ui::DbNavigator::EditButton | ui::DbNavigator::PostButton);

    BitBtn1 = new QPushButton(QStringLiteral("Update"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    bbClose = new QPushButton(QStringLiteral("&Close"), this);
    bbClose->setObjectName(QStringLiteral("bbClose"));
    auto* foot = new QHBoxLayout;
    foot->addWidget(Navigator);
    foot->addStretch();
    foot->addWidget(BitBtn1);
    foot->addWidget(bbClose);

    auto* top = new QVBoxLayout(this);
    top->addLayout(head);
    top->addWidget(Grid, 1);
    top->addLayout(foot);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(bbClose, &QPushButton::clicked, this, &QDialog::close);
}

TfrmArrears::~TfrmArrears() = default;

void TfrmArrears::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormShow();
}

void TfrmArrears::closeEvent(QCloseEvent* e) {
    ui::guarded(this, [&] {
        // Pending edits are posted before the tables close. A failing post does not stop the
        // close, and the tables are closed regardless.
        for (Table* t : {salaries_.get(), system_.get()})
            if (t->active() && t->editing()) t->post();
    });
    salaries_->close();
    system_->close();
    QDialog::closeEvent(e);
}

void TfrmArrears::FormShow() {
    ui::guarded(this, [&] {
        // The parameters are read before the tables open, so the first calculation already uses
        // them.
        params_ = arrears::ReadArrearsParameters(dm_);
        if (!system_->active()) system_->open();
        system_->first();
        // Once the table is open, as after "Update", it is refreshed in place rather than
        // reopened.
        if (salaries_->active()) salaries_->refresh();
        else salaries_->open();
        salaries_->first();
        // The grid model is reloaded because the calculated values depend on params_, which lies
        // outside the dataset.
        Grid->dataModel()->reload();
    });
}

void TfrmArrears::parametersLeft() {
    ui::guarded(this, [&] {
        for (ui::DbEdit* e : {DBEdit1, DBEdit2})
            if (e->dirty() && !e->commit()) return;
        if (system_->editing()) system_->post();
        params_ = arrears::ReadArrearsParameters(dm_);
        // The refresh is skipped while a salary row is being edited, so the row in hand is not
        // disturbed.
        if (salaries_->active() && !salaries_->editing()) {
            salaries_->refresh();
            Grid->dataModel()->reload();
        }
    });
}

void TfrmArrears::SalariesCalcFields(Dataset& d) {
    auto num = [&d](const char* f) -> arrears::Money { return d.asFloat(f); };
    // The current gross is E1 plus E2. For example, E1 45,000 and E2 5,000 give 50,000.
    const arrears::Money n = num("NEWPAY"), gross = num("E1") + num("E2");
    // The arrears are the monthly raise times the arrears months. For example, a raise of 10,000
    // over 3 months gives 30,000.
    const arrears::Money raise = arrears::RaiseOf(n, gross), pay = raise * params_.months;
    arrears::Money basic = 0, housing = 0, tax = 0;
    // Basic, housing and tax are filled only when a positive new pay reaches the minimum housing
    // figure. Otherwise, for instance with no NEWPAY keyed, all three stay 0.
    if (n > 0 && n >= params_.minimumHousing) {
        const arrears::Split sp = arrears::SplitGross(n, params_.minimumHousing);
        basic = sp.basic, housing = sp.housing;
        // The tax is taken on the arrears amount, not on the new gross.
        tax = arrears::ArrearsTax(params_.bands, pay);
    }
    d.setFloat("CurrentGross", static_cast<double>(gross));
    d.setFloat("Raise", static_cast<double>(raise));
    d.setFloat("Arrears", static_cast<double>(pay));
    d.setFloat("Basic", static_cast<double>(basic));
    d.setFloat("Housing", static_cast<double>(housing));
    d.setFloat("NewTax", static_cast<double>(tax));
}

void TfrmArrears::BitBtn1Click() {
    ui::guarded(this, [&] {
        // Posting happens before the question, so the update sees what was keyed. A failed post is
        // not retried.
        if (system_->editing()) system_->post();
        if (salaries_->editing()) salaries_->post();
    });
    if (ui::MessageDlg(this, QString::fromLatin1(arrears::kUpdateQuestion), ui::MsgType::Warning, ui::MsgButtons::YesNo) !=
        ui::MsgResult::Yes) {
        // Answering No leaves everything unwritten and the dialog open for more input.
        ui::ShowMessage(this, QString::fromLatin1(arrears::kStillInInput));
        return;
    }
    // done is false when UpdateArrears threw, and only then is the success message skipped.
    const bool done = ui::guarded(this, [&] { arrears::UpdateArrears(dm_); });
    if (done) ui::ShowMessage(this, QString::fromLatin1(arrears::kUpdated));
    // The figures and rows are always read again, after a success or a failure.
    FormShow();
}

}  // namespace zuna

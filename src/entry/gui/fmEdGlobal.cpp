/*
 * Builds two dialogs. TPayGlobal gathers the pay-rise settings as raw text, and runRise parses
 * them with ReadPayRise. A final run then writes through ApplyPayRise, and a test run only lists
 * rows through PayRiseRows. The rows are kept in rows_ and handed to ShowReport if it is set,
 * otherwise to preview. TfmUpdate fills its combo from GlobalUpdateCodes and keeps fnos_ and
 * names_ parallel to the combo entries, index for index. BitBtn1Click asks for confirmation before
 * calling GlobalUpdate for the chosen code. When ui::guarded reports failure (false), neither
 * dialog closes.
 */
#include "entry/gui/fmEdGlobal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/fmVarGlobal.h"
#include "entry/EntryCommon.h"
#include "entry/fmGupdate.h"
#include "reports/forms/RptGlobal.h"
#include "reports/gui/PreviewWindow.h"
#include "ui/Messages.h"

namespace zuna {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QLineEdit* e) { return e->text().toStdString(); }
// Every box made here is right-aligned for figures and has a fixed width, 100 pixels unless a
// width is given.
QLineEdit* edit(const char* name, const char* text, int width = 100) {
    auto* e = new QLineEdit(QString::fromLatin1(text));
    e->setObjectName(QString::fromLatin1(name));
    e->setAlignment(Qt::AlignRight);
    e->setFixedWidth(width);
    return e;
}
}  // namespace

TPayGlobal::TPayGlobal(TdmPayroll& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName(QStringLiteral("PayGlobal"));
    setWindowTitle(QStringLiteral("Global Changes"));
    edPercent = edit("edPercent", "0.00");
    edMinHousing = edit("edMinHousing", "0");
    edArrears = edit("edArrears", "0");
    edEngaged = edit("edEngaged", "");
    edCutOff = edit("edCutOff", "");
    // The two date boxes undo edit()'s right alignment. The placeholder only hints at the form;
    // nothing in this dialog checks it, and the text goes to ReadPayRise as typed.
    for (QLineEdit* e : {edEngaged, edCutOff}) e->setAlignment(Qt::AlignLeft), e->setPlaceholderText(QStringLiteral("dd/mm/yyyy"));

    auto* top = new QFormLayout;
    top->addRow(QStringLiteral("Increase Basic By :"), edPercent);
    top->addRow(QStringLiteral("Minimum Housing :"), edMinHousing);
    top->addRow(QStringLiteral("Month Arrears Due :"), edArrears);
    auto* dates = new QGridLayout;
    dates->addWidget(new QLabel(QStringLiteral("Employment Date >")), 0, 0);
    dates->addWidget(new QLabel(QStringLiteral("< = Cut-of-Date")), 0, 1);
    dates->addWidget(edEngaged, 1, 0);
    dates->addWidget(edCutOff, 1, 1);

    auto* ot = new QGroupBox(QStringLiteral("Fixed Overtime"));
    auto* og = new QGridLayout(ot);
    og->addWidget(new QLabel(QStringLiteral("Old")), 0, 0);
    og->addWidget(new QLabel(QStringLiteral("New")), 0, 1);
    // Five old/new overtime pairs. Slot i holds the boxes named edOld(i+1) and edNew(i+1), so
    // edOld1 is edOld[0]. Texts() copies the pairs in the same order. The old boxes are yellow and
    // bold to mark them apart.
    for (int i = 0; i < 5; ++i) {
        edOld[static_cast<size_t>(i)] = edit(("edOld" + std::to_string(i + 1)).c_str(), "0.00");
        edNew[static_cast<size_t>(i)] = edit(("edNew" + std::to_string(i + 1)).c_str(), "0.00");
        QLineEdit* o = edOld[static_cast<size_t>(i)];
        QPalette p = o->palette();
        p.setColor(QPalette::Base, Qt::yellow);
        o->setPalette(p);
        QFont f = o->font();
        f.setBold(true);
        o->setFont(f);
        og->addWidget(o, i + 1, 0);
        og->addWidget(edNew[static_cast<size_t>(i)], i + 1, 1);
    }

    // The gauge has no intermediate steps. runRise sets it to 0 at the start and to 100 only after
    // the data call succeeds, so a failed run leaves it at 0.
    Gauge = new QProgressBar;
    Gauge->setRange(0, 100);
    Gauge->setValue(0);
    bbUpdate = new QPushButton(QStringLiteral("&Update"));
    bbUpdate->setObjectName(QStringLiteral("bbUpdate"));
    bbTest = new QPushButton(QStringLiteral("&Test Run"));
    bbTest->setObjectName(QStringLiteral("bbTest"));
    bbClose = new QPushButton(QStringLiteral("Close"));
    bbClose->setObjectName(QStringLiteral("bbClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bbUpdate);
    buttons->addWidget(bbTest);
    buttons->addStretch();
    buttons->addWidget(bbClose);

    auto* l = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addLayout(top);
    left->addLayout(dates);
    left->addStretch();
    row->addLayout(left);
    row->addWidget(ot);
    l->addLayout(row);
    l->addWidget(Gauge);
    l->addLayout(buttons);
    // Locks the dialog at the size its layout asks for.
    setFixedSize(sizeHint());

    connect(bbUpdate, &QPushButton::clicked, this, &TPayGlobal::bbUpdateClick);
    connect(bbTest, &QPushButton::clicked, this, &TPayGlobal::bbTestClick);
    // Close rejects, while both run buttons close with Accepted, and only after a successful run.
    connect(bbClose, &QPushButton::clicked, this, &QDialog::reject);
}

// Only copies text; no parsing happens here. Parsing is left to ReadPayRise inside the guarded
// block of runRise, so a bad value is handled there and not here.
PayRiseTexts TPayGlobal::Texts() const {
    PayRiseTexts t;
    t.percent = s(edPercent);
    t.minimumHousing = s(edMinHousing);
    t.arrearsMonths = s(edArrears);
    t.engagedAfter = s(edEngaged);
    t.cutOff = s(edCutOff);
    for (size_t i = 0; i < 5; ++i) t.oldOvertime[i] = s(edOld[i]), t.newOvertime[i] = s(edNew[i]);
    return t;
}

// The texts are read before the guarded block because the report also needs them. finalRun picks
// the writing call over the listing call.
bool TPayGlobal::runRise(bool finalRun) {
    PayRiseTexts t = Texts();
    Gauge->setValue(0);
    bool ok = ui::guarded(this, [&] {
        PayRiseSettings st = ReadPayRise(t);
        rows_ = finalRun ? ApplyPayRise(dm_, st) : PayRiseRows(dm_, st);
    });
    if (!ok) return false;
    Gauge->setValue(100);
    // A ShowReport hook, when set, replaces the preview window entirely.
    if (ShowReport) ShowReport(rows_, t, finalRun);
    else preview(rows_, t, finalRun);
    return true;
}

// Moves dm_.paysys to its first record to read the company name, so that table's current record
// changes as a side effect.
void TPayGlobal::preview(const std::vector<PayRiseRow>& rows, const PayRiseTexts& t, bool finalRun) {
    report::GlobalRptSettings rs;
    dm_.paysys.first();
    rs.company = Trim(dm_.paysys.asString("COMP_NAME"));
    rs.title = finalRun ? kPayRiseFinal : kPayRiseChecking;
    rs.percent = t.percent, rs.minimumHousing = t.minimumHousing, rs.arrearsMonths = t.arrearsMonths;
    report::TfmGlobalRpt rpt;
    rpt.prepare(rows, rs);
    // The window's parent is the dialog's parent, not the dialog, so it stays up after the dialog
    // closes. Qt::Window makes it top-level, and WA_DeleteOnClose frees it when the user closes
    // it.
    auto* w = new report::TfmPreview(parentWidget());
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setWindowFlag(Qt::Window);
    w->setWindowTitle(q(rs.title));
    w->showReport(rpt.report());
    w->showMaximized();
}

void TPayGlobal::bbUpdateClick() {
    // The dialog is accepted only on success; on failure it stays open with its values still
    // typed.
    if (runRise(true)) accept();
}

void TPayGlobal::bbTestClick() {
    // A test run that succeeds also closes the dialog as Accepted.
    if (runRise(false)) done(QDialog::Accepted);
}

// ------------------------------------------------------------------ Global Update

TfmUpdate::TfmUpdate(TdmPayroll& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName(QStringLiteral("fmUpdate"));
    setWindowTitle(QStringLiteral("Global Update"));
    cbItem = new QComboBox;
    cbItem->setObjectName(QStringLiteral("DBLookupComboBox1"));
    cbItem->setMinimumWidth(220);
    txtamount = edit("txtamount", "0.00", 120);
    chkOld = new QCheckBox(QStringLiteral("Only with Old Values"));
    chkOld->setObjectName(QStringLiteral("chkOld"));
    QPalette p = chkOld->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    chkOld->setPalette(p);
    BitBtn1 = new QPushButton(QStringLiteral("&Update"));
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    bbClose = new QPushButton(QStringLiteral("Close"));
    auto* f = new QFormLayout;
    f->addRow(QStringLiteral("Payroll Item"), cbItem);
    f->addRow(QStringLiteral("Update Value"), txtamount);
    f->addRow(QString(), chkOld);
    auto* b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(BitBtn1);
    b->addWidget(bbClose);
    auto* l = new QVBoxLayout(this);
    l->addLayout(f);
    l->addLayout(b);
    connect(BitBtn1, &QPushButton::clicked, this, &TfmUpdate::BitBtn1Click);
    connect(bbClose, &QPushButton::clicked, this, &QDialog::reject);
    Query1Open();
}

// keep is the fno of the current entry, or -1 when nothing valid is selected. For example, if
// entry 2 has fno 17 and the reload puts code 17 at index 0, index 0 is selected again. If the
// code is gone, the combo stays on the first entry it was given.
void TfmUpdate::Query1Open() {
    int keep = cbItem->currentIndex() >= 0 && cbItem->currentIndex() < static_cast<int>(fnos_.size())
                   ? fnos_[static_cast<size_t>(cbItem->currentIndex())]
                   : -1;
    // The vectors and the combo are cleared together and then filled one code at a time, so that
    // index i means the same code in all three.
    fnos_.clear(), names_.clear();
    cbItem->clear();
    ui::guarded(this, [&] {
        for (const auto& c : GlobalUpdateCodes(dm_)) {
            fnos_.push_back(c.fno);
            names_.push_back(c.name);
            cbItem->addItem(q(Trim(c.name)));
            if (c.fno == keep) cbItem->setCurrentIndex(cbItem->count() - 1);
        }
    });
}

void TfmUpdate::BitBtn1Click() {
    // With no codes loaded, the click does nothing and the dialog stays open.
    if (fnos_.empty()) return;
    // With no entry chosen, the first code.
    int i = cbItem->currentIndex() < 0 ? 0 : cbItem->currentIndex();
    // The name comes untrimmed from names_; Trim is applied only to the text shown in the combo.
    GlobalCode c{fnos_[static_cast<size_t>(i)], names_[static_cast<size_t>(i)]};
    // Declining shows a message and still closes as Accepted, so the result code alone does not
    // show whether the update ran.
    if (!ui::ConfirmYes(this, q(GlobalUpdateQuestion(c)))) {
        ui::ShowMessage(this, QString::fromUtf8(kUpdateNotRun));
        done(QDialog::Accepted);
        return;
    }
    int n = 0;
    // If GlobalUpdate fails, the dialog stays open and no completion message is shown.
    if (!ui::guarded(this, [&] { n = GlobalUpdate(dm_, c.fno, s(txtamount), chkOld->isChecked()); })) return;
    (void)n;
    ui::ShowMessage(this, QString::fromUtf8(kUpdateCompleted));
    done(QDialog::Accepted);
}

}  // namespace zuna

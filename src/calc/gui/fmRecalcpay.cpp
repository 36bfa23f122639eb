/*
 * Builds the Recalc Pay dialog and runs its button. The percent and housing boxes are parsed
 * first. TfmRecalcLogic::Plan then counts the closed months and snapshot pairs, and the clerk
 * confirms. Recalculate then runs with the typed percent and minimum housing. The arrears box is
 * shown but never read.
 */
#include "calc/gui/fmRecalcpay.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "calc/fmRecalcpay.h"
#include "engine/Value.h"
#include "ui/Messages.h"

namespace zuna {

TfmRecalc::TfmRecalc(TdmPayroll& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName(QStringLiteral("TfmRecalc"));
    setWindowTitle(QStringLiteral("Recalc Pay"));
    setModal(true);
    auto* form = new QFormLayout;
    // Each box is right-aligned, and its caption label is set as its buddy, so the caption's
    // shortcut moves focus to the box.
    auto edit = [&](const char* name, const char* caption, const char* initial) {
        auto* e = new QLineEdit(QString::fromLatin1(initial), this);
        e->setObjectName(QString::fromLatin1(name));
        e->setAlignment(Qt::AlignRight);
        auto* l = new QLabel(QString::fromLatin1(caption), this);
        l->setBuddy(e);
        form->addRow(l, e);
        return e;
    };
    txtPercent = edit("txtPercent", "Increase Basic By :", "0.00");
    txtHousing = edit("txtHousing", "Minimum Housing :", "0");
    txtArrears = edit("txtArrears", "Month Arrears Due :", "0");
    BitBtn1 = new QPushButton(QStringLiteral("Recalculate"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    bbClose = new QPushButton(QStringLiteral("&Close"), this);
    bbClose->setObjectName(QStringLiteral("bbClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(bbClose);
    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(bbClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TfmRecalc::BitBtn1Click() {
    // An empty box reads as 0. Text that parseNumber rejects shows an error, moves focus to that
    // box and stops the click.
    auto number = [this](QLineEdit* e, const char* what, double& out) {
        const std::string t = e->text().trimmed().toStdString();
        if (!parseNumber(t.empty() ? "0" : t, out)) {
            ui::ShowError(this, QStringLiteral("'%1' is not a valid floating point value").arg(e->text()));
            e->setFocus();
            (void)what;
            return false;
        }
        return true;
    };
    double percent = 0, housing = 0;
    // The percent box is checked first, and when it fails the housing box is not parsed.
    if (!number(txtPercent, "percent", percent) || !number(txtHousing, "housing", housing)) return;
    ui::guarded(this, [&] {
        TfmRecalcLogic logic(dm_);
        const RecalcSummary plan = logic.Plan();
        // With no closed month the clerk is told so, and nothing is asked or written.
        if (plan.months.empty()) {
            ui::ShowMessage(this, QString::fromLatin1(TfmRecalcLogic::kNoClosedMonths));
            return;
        }
        // A single month is shown on its own; several are shown as the oldest to the newest, in
        // the form "mm/yyyy to mm/yyyy".
        const QString months = plan.months.size() == 1
                                   ? QString::fromStdString(plan.months.front())
                                   : QString::fromStdString(plan.months.front() + " to " + plan.months.back());
        // rowsChanged is pairs times 2, so 12 employee months report 24 snapshot rows.
        const QString question =
            QStringLiteral("Recalculating the closed months %1 changes %2 snapshot rows (%3 employee months).\n"
                           "Recalculate now?")
                .arg(months)
                .arg(plan.rowsChanged())
                .arg(plan.pairs);
        if (!ui::ConfirmYes(this, question)) return;
        RecalcOptions o;
        o.percent = percent;
        o.minimumHousing = housing;
        logic.Recalculate(o);
    });
}

}  // namespace zuna

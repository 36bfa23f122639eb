/*
 * Collects who signs the bank letters and the letter margins in a form dialog. signatories() reads
 * and checks the boxes, and accept() closes the dialog only when that check passes, so after an
 * accepted exec() signatories() gives the values that were checked.
 */
#include "reports/gui/fmSign.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include "ui/Messages.h"

namespace zuna::report {

TfmSignedBy::TfmSignedBy(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Letter Signatories Entry");
    auto* f = new QFormLayout(this);
    f->addRow("First Signatory", edSign1 = new QLineEdit);
    f->addRow("Designation", edDesg1 = new QLineEdit);
    f->addRow("Second Signatory", edSign2 = new QLineEdit);
    f->addRow("Designation", edDesg2 = new QLineEdit);
    // Both margins start at 10, which passes the 0 to 150 check.
    f->addRow("Top Margin", edTopMargin = new QLineEdit("10"));
    f->addRow("Bottom Margin", edBotMargin = new QLineEdit("10"));
    edTopMargin->setToolTip("Enter the Top Margin to fit with your Letter Head");
    f->addRow(cbNoLetter = new QCheckBox("No Letter"));
    auto* b = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    f->addRow(b);
    connect(b, &QDialogButtonBox::accepted, this, &TfmSignedBy::accept);
    connect(b, &QDialogButtonBox::rejected, this, &TfmSignedBy::reject);
}

bool TfmSignedBy::signatories(Signatories& s, std::string& error) const {
    // A margin must be a whole number once trimmed: " 25 " gives 25, "12.5" or "abc" fails toInt,
    // and "200" is out of range. Each failure sets error and returns false.
    auto margin = [&](QLineEdit* e, double& out) {
        bool ok = false;
        const int v = e->text().trimmed().toInt(&ok);
        if (!ok || v < 0 || v > 150) {
            error = "'" + e->text().toStdString() + "' is not a valid margin: give whole millimetres from 0 to 150";
            return false;
        }
        out = v;
        return true;
    };
    // The result is built apart and copied to s only at the end, so s is unchanged when a margin
    // is refused.
    Signatories r;
    if (!margin(edTopMargin, r.topMargin) || !margin(edBotMargin, r.bottomMargin)) return false;
    // A blank or all-space box leaves that field as Signatories defaults it.
    auto text = [](QLineEdit* e, std::string& out) {
        if (!e->text().trimmed().isEmpty()) out = e->text().trimmed().toStdString();
    };
    text(edSign1, r.name1), text(edDesg1, r.designation1), text(edSign2, r.name2), text(edDesg2, r.designation2);
    r.noLetter = cbNoLetter->isChecked();
    s = r;
    return true;
}

void TfmSignedBy::accept() {
    Signatories s;
    std::string error;
    // The checked values are not kept here; a refusal shows the message and keeps the dialog open.
    if (!signatories(s, error)) {
        ui::ShowError(this, QString::fromStdString(error));
        edTopMargin->setFocus();
        return;
    }
    QDialog::accept();
}

}  // namespace zuna::report

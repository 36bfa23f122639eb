// "Letter Signatories Entry": who signs the bank letters and where the letter starts on the
// company's letter head.
#pragma once

#include <QDialog>

#include "reports/forms/RptBanktrans.h"

class QCheckBox;
class QLineEdit;

namespace zuna::report {

class TfmSignedBy : public QDialog {
    Q_OBJECT
public:
    explicit TfmSignedBy(QWidget* parent = nullptr);
    // The entries as a letter takes them; false (with the message in error) when a margin is
    // not a whole number.
    bool signatories(Signatories& out, std::string& error) const;

    QLineEdit *edSign1, *edDesg1, *edSign2, *edDesg2, *edTopMargin, *edBotMargin;
    QCheckBox* cbNoLetter;

protected:
    void accept() override;
};

}  // namespace zuna::report

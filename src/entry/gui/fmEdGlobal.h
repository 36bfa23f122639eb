// TPayGlobal, "Global Changes": the general pay rise. "&Test Run" previews the checking report
// and writes nothing; "&Update" writes every row in one transaction and previews the final
// report of the rows written. The dialog lives for the whole run, so its texts stay typed.
#pragma once

#include <QDialog>
#include <array>
#include <functional>

#include "entry/fmEdGlobal.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace zuna {

class TPayGlobal : public QDialog {
    Q_OBJECT
public:
    explicit TPayGlobal(TdmPayroll& dm, QWidget* parent = nullptr);

    void bbUpdateClick();
    void bbTestClick();

    // The settings as typed.
    PayRiseTexts Texts() const;
    // The rows of the last run (the report shows them).
    const std::vector<PayRiseRow>& LastRows() const { return rows_; }
    // Shows the report; a test replaces it to look at the report without a window.
    std::function<void(const std::vector<PayRiseRow>&, const PayRiseTexts&, bool finalRun)> ShowReport;

    QLineEdit* edPercent;
    QLineEdit* edMinHousing;
    QLineEdit* edArrears;
    QLineEdit* edEngaged;
    QLineEdit* edCutOff;
    std::array<QLineEdit*, 5> edOld{};
    std::array<QLineEdit*, 5> edNew{};
    QProgressBar* Gauge;
    QPushButton* bbUpdate;
    QPushButton* bbTest;
    QPushButton* bbClose;

private:
    bool runRise(bool finalRun);
    void preview(const std::vector<PayRiseRow>& rows, const PayRiseTexts& t, bool finalRun);
    TdmPayroll& dm_;
    std::vector<PayRiseRow> rows_;
};

// TfmUpdate, "Global Update": one variable pay code set to the same amount for every employee
// (or only where it already has an amount).
class TfmUpdate : public QDialog {
    Q_OBJECT
public:
    explicit TfmUpdate(TdmPayroll& dm, QWidget* parent = nullptr);
    void BitBtn1Click();
    // Re-reads the pay codes offered (the command does it before showing the dialog).
    void Query1Open();

    QComboBox* cbItem;  // "Payroll Item"
    QLineEdit* txtamount;     // "Update Value"
    QCheckBox* chkOld;  // "Only with Old Values"
    QPushButton* BitBtn1;
    QPushButton* bbClose;

private:
    TdmPayroll& dm_;
    std::vector<int> fnos_;
    std::vector<std::string> names_;
};

}  // namespace zuna

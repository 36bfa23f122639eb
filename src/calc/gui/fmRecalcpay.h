// TfmRecalc, "Recalc Pay": the recalculation of the closed months of the tax year after a
// back-dated rise of basic pay. It says how many snapshot rows the recalculation changes and asks
// before it runs; the window lives as long as the main window, so its three boxes keep what was
// typed.
#pragma once

#include <QDialog>

#include "data/ZunaData.h"

class QLineEdit;
class QPushButton;

namespace zuna {

class TfmRecalc : public QDialog {
    Q_OBJECT
public:
    explicit TfmRecalc(TdmPayroll& dm, QWidget* parent = nullptr);

    // "Recalculate": checks the boxes, asks, recalculates in one transaction.
    void BitBtn1Click();

    QLineEdit* txtPercent;   // "Increase Basic By :"
    QLineEdit* txtHousing;   // "Minimum Housing :"
    QLineEdit* txtArrears;   // "Month Arrears Due :" (kept, not used by the recalculation)
    QPushButton* BitBtn1;    // "Recalculate"
    QPushButton* bbClose;

private:
    TdmPayroll& dm_;
};

}  // namespace zuna

// TfmBatches, "Transaction Batch Entry": a numbered, dated batch of lines keyed one after the
// other, reviewed in the grid and posted into the employees' transactions. The rules are
// BatchEntryLogic's; the window binds the boxes and buttons to them.
#pragma once

#include <QWidget>

#include "entry/fmBatchEnt.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace zuna {

namespace ui {
class DataSource;
class DbGrid;
}  // namespace ui

class TfmBatches : public QWidget {
    Q_OBJECT
public:
    explicit TfmBatches(TdmPayroll& dm, QWidget* parent = nullptr);
    ~TfmBatches() override;
    BatchEntryLogic& logic() { return logic_; }
    QSize sizeHint() const override { return {720, 560}; }

    // Handlers under the system's names.
    void MaskEdit1Exit();
    void MaskEdit2Exit();
    void txtEmpnoEnter();
    void txtEmpnoKeyPress();
    void EmpSearch();
    void txttranscodeEnter();
    void txttranscodeKeyPress();
    void CodeSearch();
    void txthoursKeyPress();
    void txtvalueKeyPress();
    void txtvalueExit();
    void SaveBtnClick();
    void CancelBtnClick();
    void BitBtn1Click();
    void PostBtnClick();

    QLineEdit* MaskEdit1;  // "Batch No."
    QLineEdit* MaskEdit2;  // "Batch Date"
    ui::DbGrid* Grid;
    QLineEdit* txtEmpno;
    QLineEdit* txttranscode;
    QLineEdit* txthours;
    QLineEdit* txtvalue;
    QLabel* lblName;
    QLabel* lblDesc;
    QPushButton* SaveBtn;
    QPushButton* CancelBtn;
    QPushButton* BitBtn1;
    QPushButton* CloseBtn;
    QPushButton* PostBtn;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void clearLine();
    void employeeFound();
    void codeFound();
    void refreshGrid();
    void deleteGridLine();
    bool run(const std::function<void()>& work);

    TdmPayroll& dm_;
    BatchEntryLogic logic_;
    ui::DataSource* srcLines_;
    bool busy_ = false;
};

}  // namespace zuna

// TfmTaxadj, "Tax Adjustment Entry", and TfrmMsg, "Payslip Messages": two small windows on the
// shared employee and message tables. Their rules are TaxAdjustLogic's and PayslipMessagesLogic's.
#pragma once

#include <QDialog>
#include <memory>

#include "entry/fmMsg.h"
#include "entry/fmTaxEnt.h"

class QLineEdit;
class QPushButton;

namespace zuna {

namespace ui {
class DataSource;
class DbEdit;
class DbGrid;
class DbNavigator;
}  // namespace ui

class TfmTaxadj : public QDialog {
    Q_OBJECT
public:
    explicit TfmTaxadj(TdmPayroll& dm, QWidget* parent = nullptr);
    ~TfmTaxadj() override;

    void txtEmpNoChange();
    void txtEmpNoDblClick();
    void OKBtnClick();
    void CancelBtnClick();
    // The number box shows the employee whose name and amount are shown, once the record moves
    // (navigator, search, another window): the amount never goes to another employee than the
    // number the clerk reads.
    void followRecord();

    QLineEdit* txtEmpNo;
    ui::DbEdit* EmpName;
    ui::DbEdit* Amount;  // TAXADJ
    ui::DbNavigator* Navigator;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    TdmPayroll& dm_;
    TaxAdjustLogic logic_;
    ui::DataSource* src_;
    bool opened_ = false;
};

class TfrmMsg : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMsg(TdmPayroll& dm, QWidget* parent = nullptr);
    ~TfrmMsg() override;

    void FormShow();
    void ActivesourceStateChange();

    ui::DbEdit* TMonth;
    ui::DbEdit* TYear;
    ui::DbEdit* TMessage;
    ui::DbGrid* Grid;
    ui::DbNavigator* Navigator;
    QPushButton* CloseBtn;

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    TdmPayroll& dm_;
    std::unique_ptr<PayslipMessagesLogic> logic_;
    ui::DataSource* src_;
};

}  // namespace zuna

// TfmNewpay, "Backdated Arrears Computation": one employee at a time, his closed months of the tax
// year with the tax each would carry at his new gross pay. "&Update" stamps the new gross on the
// months of arrears; "&Print" shows "New Pay Analysis - With Overtime Arrears" and then, as a step
// of its own, writes the overtime arrears into the transaction records.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>

#include "data/ZunaData.h"
#include "period/EdArrears.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace zuna {

namespace ui {
class DataSource;
class DbEdit;
class DbNavigator;
}  // namespace ui

class TfmNewpay : public QDialog {
    Q_OBJECT
public:
    explicit TfmNewpay(TdmPayroll& dm, QWidget* parent = nullptr);
    ~TfmNewpay() override;

    void FormShow();
    void bbUpdateClick();     // "&Update"
    void SpeedButton2Click(); // "&Print"
    void DBEdit1DblClick();   // "Emp No." double-clicked: asks for a number and goes to it
    // Shows the employee's header and months again (the shown employee changed or was written).
    void refreshEmployee();

    Table& Salaries() { return *salaries_; }
    // Shows the report; tests replace it to look at the report without a window.
    std::function<void(const std::vector<arrears::OvertimeArrears>&)> ShowReport;

    ui::DbEdit* DBEdit1;      // "Emp No."
    QLabel* lblName;          // "Name"
    QLabel* lblGross;         // "Current Gross"
    QLineEdit* edIncrease;    // "% Increase": no data behind it
    ui::DbEdit* DBEdit2;      // "New Gross"
    QLabel* lblRaise;         // "Raise Amount"
    QPushButton* bbUpdate;
    QTableWidget* Grid;       // the months
    ui::DbNavigator* Navigator;
    QPushButton* SpeedButton2;  // "&Print"
    QPushButton* bbClose;
    QPushButton* bbOk;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void preview(const std::vector<arrears::OvertimeArrears>& rows);
    TdmPayroll& dm_;
    std::unique_ptr<Table> salaries_;
    ui::DataSource* salariesSrc_;
    std::string shown_;
};

}  // namespace zuna

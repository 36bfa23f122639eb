// TfrmArrears, "Arrears Computations": every transaction record in a grid where the clerk keys
// the new gross pay, with its current gross, raise, arrears, new basic, housing and the tax on the
// arrears; "Update" writes them for the next computation. The window reads its own datasets, so
// the shared tables keep their filters and records.
#pragma once

#include <QDialog>
#include <memory>

#include "data/ZunaData.h"
#include "period/fmArrears.h"

class QPushButton;

namespace zuna {

namespace ui {
class DataSource;
class DbEdit;
class DbGrid;
class DbNavigator;
}  // namespace ui

class TfrmArrears : public QDialog {
    Q_OBJECT
public:
    explicit TfrmArrears(TdmPayroll& dm, QWidget* parent = nullptr);
    ~TfrmArrears() override;

    void FormShow();   // reads the figures, opens the transactions at the first record
    void BitBtn1Click();  // "Update"
    // The figures the calculated columns use (AMONTHS as last posted).
    const arrears::ArrearsParameters& Parameters() const { return params_; }

    Table& Salaries() { return *salaries_; }
    Table& System() { return *system_; }

    ui::DbEdit* DBEdit1;  // "Arrears Months"
    ui::DbEdit* DBEdit2;  // "Cut-Off-Date"
    ui::DbGrid* Grid;
    ui::DbNavigator* Navigator;
    QPushButton* BitBtn1;  // "Update"
    QPushButton* bbClose;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void parametersLeft();  // a field of the system parameters left: posted, figures read again
    void SalariesCalcFields(Dataset& d);

    TdmPayroll& dm_;
    std::unique_ptr<Table> salaries_, system_;
    ui::DataSource* salariesSrc_;
    ui::DataSource* systemSrc_;
    arrears::ArrearsParameters params_;
};

}  // namespace zuna

// "Year End Adjustments": one employee's tax-history rows in an editable grid, the navigator
// moving between employees or rows, "&Save". The rules are in period/ZunaYEnd.
#pragma once

#include <QWidget>
#include <memory>

#include "period/ZunaYEnd.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace zuna {

class TdmPayroll;
namespace ui {
class DataSource;
class DbGrid;
class DbNavigator;
}  // namespace ui

class TfmYearEnd : public QWidget {
    Q_OBJECT
public:
    explicit TfmYearEnd(TdmPayroll& dm, QWidget* parent = nullptr);
    ~TfmYearEnd() override;

    TfmYearEndLogic& logic() { return *logic_; }
    QLineEdit* Edit1;
    QLabel* EmpName;
    ui::DbGrid* DBGrid1;
    ui::DbNavigator* DBNavigator1;
    QPushButton* bbOk;
    QPushButton* bbCancel;
    ui::DataSource* DataSource1;  // the history rows
    ui::DataSource* DataSource2;  // the employees

    void FormActivate();
    void DataSource2DataChange();
    void Edit1Change();
    void Edit1DblClick();
    void DBGrid1Enter();
    void DBGrid1Exit();
    void bbOkClick();
    void bbCancelClick();
    bool FormCloseQuery();
    // Ctrl+Del in the grid: the current history row goes after a confirmation.
    void deleteRow();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    TdmPayroll& dm_;
    std::unique_ptr<TfmYearEndLogic> logic_;
    bool following_ = false;
};

}  // namespace zuna

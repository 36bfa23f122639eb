// "Payroll Initial Setup" (TfmSetup): the company record on the "Company", "General" and
// "Other" pages, the users and their rights on the "Users" and "Menus" pages.
#pragma once

#include <QWidget>
#include <array>
#include <memory>
#include <vector>

#include "setup/Zunasetup.h"
#include "setup/gui/SetupWidgets.h"

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QTabWidget;

namespace zuna {

namespace ui {
class DbCheckBox;
class DbLookupCombo;
class DbRadioGroup;
class DeleteKey;
}  // namespace ui

class TfmSetup : public QWidget {
    Q_OBJECT
public:
    explicit TfmSetup(TdmPayroll& dm, QWidget* parent = nullptr);
    ~TfmSetup() override;
    QSize sizeHint() const override { return {720, 520}; }

    enum Page { CompanyPage, GeneralPage, UsersPage, MenusPage, OtherPage };
    void FormActivate();
    void PageChange(int page);
    void SaveClick();
    void AddClick();
    // "Accessible Menu's": the six check boxes rebound to the chosen group's flags.
    void AccessibleMenusClick(int choice);
    // The "Menus" page with "Earnings": the pay codes 1 to 15 on MENU31..MENU45.
    void MenuEarnings();
    void DataPathDblClick();

    UsersPageLogic& users() { return *users_; }

    QTabWidget* Pages;
    QLineEdit* CountryBox;
    QLineEdit* MonthBox;
    ui::DbEdit* AdminPassword;
    ui::DbEdit* ManagerPassword;
    ui::DbEdit* DataPath;
    ui::DbEdit* UserID;
    ui::DbEdit* UserName;
    ui::DbEdit* UserLevel;
    ui::DbEdit* Category;
    ui::DbEdit* UserPassword;
    ui::DbLookupCombo* JobGroup;
    QGroupBox* RightsGroup;
    QButtonGroup* AccessibleMenus;
    std::array<ui::DbCheckBox*, 6> Rights{};
    std::array<ui::DbCheckBox*, 15> EarningRights{};
    ui::DeleteKey* deleteUserKey;
    setupgui::EditButtons buttons;
    ui::DataSource* sysSrc;
    ui::DataSource* usersSrc;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QWidget* buildCompany();
    QWidget* buildGeneral();
    QWidget* buildUsers();
    QWidget* buildMenus();
    QWidget* buildOther();

    TdmPayroll& dm_;
    std::unique_ptr<UsersPageLogic> users_;
    std::unique_ptr<ChainedEvent> sysRules_;
    Query loanCodes_;
    Query jobGroups_;  // "000" (every job group) and the job-group list
    int rightsChoice_ = 0;
};

}  // namespace zuna

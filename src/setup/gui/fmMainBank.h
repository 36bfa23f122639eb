// "Bank Entry" (TfmMainBanks) and "Bank Branch Entry" (TfmBankEnt): the bank list and the bank
// branches, on the shared tables under the bank and branch rules.
#pragma once

#include <QDialog>
#include <memory>

#include "setup/fmBankentry.h"
#include "setup/fmMainBank.h"
#include "setup/gui/SetupWidgets.h"

class QLineEdit;

namespace zuna {

namespace ui {
class DbLookupCombo;
class DeleteKey;
}  // namespace ui

class TfmMainBanks : public QDialog {
    Q_OBJECT
public:
    explicit TfmMainBanks(TdmPayroll& dm, QWidget* parent = nullptr);
    ~TfmMainBanks() override;
    void AddClick();
    void OKClick();
    void CancelClick();

    ui::DataSource* src;
    ui::DbEdit* Code;
    ui::DbEdit* Description;
    ui::DbEdit* Abbreviation;
    setupgui::EditButtons buttons;
    ui::DeleteKey* deleteKey;

protected:
    void reject() override;

private:
    TdmPayroll& dm_;
    std::unique_ptr<BankRules> rules_;
};

class TfmBankEnt : public QDialog {
    Q_OBJECT
public:
    explicit TfmBankEnt(TdmPayroll& dm, QWidget* parent = nullptr);
    ~TfmBankEnt() override;
    void AddClick();
    void OKClick();
    void CancelClick();

    ui::DataSource* src;
    ui::DbEdit* Code;
    ui::DbLookupCombo* Bank;
    QLineEdit* Abbreviation;
    ui::DbEdit* Branch;
    ui::DbEdit* Address1;
    ui::DbEdit* Address2;
    ui::DbEdit* InternalReference;
    setupgui::EditButtons buttons;
    ui::DeleteKey* deleteKey;

protected:
    void reject() override;

private:
    void showAbbreviation();
    TdmPayroll& dm_;
    std::unique_ptr<BranchRules> rules_;
};

}  // namespace zuna

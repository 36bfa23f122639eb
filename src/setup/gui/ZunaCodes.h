// "Payroll Default Setup" (TfmPayCodes): the pay codes on the "Parameters" page and the code
// lists on the pages after it, on the shared tables under the pay-code and code-list rules.
#pragma once

#include <QWidget>
#include <memory>
#include <vector>

#include "setup/ZunaCodes.h"
#include "setup/gui/SetupWidgets.h"

class QGroupBox;
class QLabel;
class QRadioButton;
class QTabWidget;
class QStackedWidget;

namespace zuna {

namespace ui {
class DbRadioGroup;
class DbLookupCombo;
class DeleteKey;
class LookupList;
}  // namespace ui

class TfmPayCodes : public QWidget {
    Q_OBJECT
public:
    explicit TfmPayCodes(TdmPayroll& dm, QWidget* parent = nullptr);
    ~TfmPayCodes() override;
    QSize sizeHint() const override { return {640, 460}; }

    void PageChange(int page);
    void AddClick();
    void SaveClick();
    void CancelClick();
    // The code box changed: the form follows the code's number.
    void SetFormState();
    // Leaving the code box: a code below 1 gives "Invalid Code Entered !!" and cancels the edit.
    void CodeExit();
    // Double-click on the code box: the finder list of every code number in its place.
    void CodeDblClick();
    void FinderChosen(const QString& fno);

    QTabWidget* Pages;
    ui::DbEdit* Code;
    ui::LookupList* Finder;  // "Payroll Item"
    QStackedWidget* CodeStack;
    ui::DbEdit* Description;
    QGroupBox* TransactionType;  // display only: follows the code's number
    std::vector<QRadioButton*> KindButtons;
    ui::DbRadioGroup* Taxable;
    ui::DbRadioGroup* Changes;
    ui::DbRadioGroup* InputIn;
    ui::DbEdit* Factor;
    ui::DbEdit* Interest;
    QStackedWidget* RateStack;
    ui::DbRadioGroup* LoanType;
    QLabel* LinkToLabel;
    ui::DbLookupCombo* LinkTo;
    setupgui::EditButtons buttons;
    ui::DataSource* codesSrc;
    // One data source per list page, in page order after "Parameters".
    std::vector<ui::DataSource*> listSrc;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QWidget* buildParameters();
    QWidget* buildList(const CodeListKind& k, ui::DataSource* s);
    ui::DataSource* currentSource() const;

    TdmPayroll& dm_;
    std::unique_ptr<PayCodeRules> codeRules_;
    std::vector<std::unique_ptr<CodeListRules>> listRules_;
    Query savingsCodes_;
};

}  // namespace zuna

// The report selection dialog: six tabs of report lists, the employee range, the sort and
// grouping choices, the prior pay period, the description, Preview and Print. The choices go
// to ReportPreparer, which prepares the report for the logged-in user.
#pragma once

#include <QWidget>

#include <map>
#include <memory>

#include "reports/ReportItems.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace zuna {
class TMainForm;
}

namespace zuna::report {

class TRepForm : public QWidget {
    Q_OBJECT
public:
    explicit TRepForm(TdmPayroll& dm, QWidget* parent = nullptr);
    ~TRepForm() override;

    ReportPreparer& preparer() { return *prep_; }
    QTabWidget* pages() const { return tabs_; }

public slots:
    void PreviewClick();
    void PrintClick();

public:
    // Prepares the selected item from the fields as they are now; false (and nothing current)
    // when the item has no report yet or the preparation was refused.
    bool prepareSelected();
    // The caption of the selected item of the current tab; empty when none.
    std::string selectedCaption() const;
    // A menu choice for the selected item ("cash", "employee-bank", ...), then its preparation.
    bool choose(const std::string& variant);
    Signatories letterSignatories;  // as last entered in the signatories dialog
    // The pop-up menu of the selected item as (caption, choice) pairs: the loan mode on the
    // Deductions list when it holds a loan code, the employee list's status, the code lists.
    std::vector<std::pair<std::string, std::string>> menuChoices() const;
    // The menus' choices, each followed by the preparation of the selected item: the loan mode
    // ("normal" Balance Forward, "contributions"), the employee list's own status (all,
    // active, terminated, leave; All until chosen) and the code list.
    bool chooseLoanMode(const std::string& mode);
    bool chooseEmployeeStatus(const std::string& status);
    bool chooseCodeList(const std::string& list);
    // The Earnings and Deductions lists from the pay codes the user may see.
    void fillPaycodeLists();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    Selection selection() const;
    void activate();  // rights, pay-code filter and index: each time the dialog becomes active
    void fitLists();
    std::string bankTransferHint() const;
    void listMenu(QListWidget* list, const QPoint& at);
    // Runs a preparation; a refusal shows the rights message and keeps the current report.
    template <class F> bool guarded(F&& f);
    std::map<std::string, std::string> variant_;
    std::string hint_;  // why the selected item printed nothing: it waits for a menu choice or another country
    bool hasLoans_ = false;
    std::string loanMode_;
    std::string employeeStatus_ = "all";
    std::string codeList_ = "branches";
    bool messageShown_ = false;  // the last preparation's failure was already reported  // menu choice per item caption

    TdmPayroll& dm_;
    std::unique_ptr<ReportPreparer> prep_;
    QTabWidget* tabs_;
    std::vector<QListWidget*> lists_;
    QLineEdit *from_, *to_;
    QRadioButton *detailed_, *list_;
    QCheckBox *branch_, *department_, *section_, *jobGroup_;
    QSpinBox *month_, *year_;
    QPlainTextEdit* description_;
};

// The main window's "Reports" and "Test Pay" commands.
void registerReportCommands();
// The main window's "CSR Quaterly Return": asks the quarter in the "Output Quarter" box, then
// previews the declaration; a bad answer or Cancel prepares nothing and says so. True when the
// preview was opened.
bool AskQuarterAndPreviewCsr(QWidget* parent, TdmPayroll& dm);

}  // namespace zuna::report

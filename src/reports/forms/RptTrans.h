// The reports of one pay code: the transaction report of an earning or deduction (amount and
// hours), the loan report with balances brought and carried forward, the loan contributions
// report (shares, loan repaid, interest) and the saving report.
#pragma once

#include <map>
#include <string>

#include "reports/forms/FormKit.h"

namespace zuna::report {

// What every pay-code report is prepared with.
struct PaycodeSettings {
    std::string name;  // the pay code's name
    int slot = 1;      // number within its family
    int linkedSaving = 0;  // loans: the slot of the linked saving code, 0 when none
    SortChoice sort;
};

class TfmRepTrans {
public:
    TfmRepTrans();
    // earning: E/Rate slots; otherwise D/DRate slots.
    void prepare(Dataset& rows, const CompanyInfo& c, const PaycodeSettings& s, bool earning);
    Report& report() { return report_; }
    std::string description = "Every active employee with an amount on the pay code, with the hours, and group and company totals.";

private:
    Report report_;
    RowReader row_;
    FrameTexts frame_;
    SortGroups groups_;
    std::string amountField_, hoursField_;
    Sum *amount_ = nullptr, *hours_ = nullptr, *count_ = nullptr;
};

// The five figures of a loan line (or the three of a saving line).
struct LoanFigures {
    double bfwd = 0, fresh = 0, interest = 0, repaid = 0, cfwd = 0;
    double shares = 0, total = 0;  // contributions form
    LoanFigures& operator+=(const LoanFigures& o);
};
// A loan line: repaid is the repayment, or what is owed when that is less; carry-forward what
// is left. Blank amounts count as 0.
LoanFigures LoanLine(double bal, double fresh, double repayment, double interest, double shares);

// Loans (balance forward), loan contributions and savings share one form: department and
// company totals of every selected row, whether its line prints or not.
class LoanForm {
public:
    enum class Kind { BalanceForward, Contributions, Savings };
    explicit LoanForm(Kind k);
    void prepare(Dataset& rows, const CompanyInfo& c, const PaycodeSettings& s);
    Report& report() { return report_; }
    std::string description;

private:
    LoanFigures figures();  // of the current row
    bool prints();          // the current row's line prints
    Kind kind_;
    Report report_;
    RowReader row_;
    FrameTexts frame_;
    PaycodeSettings s_;
    Group* dept_ = nullptr;
    Sum* count_ = nullptr;
    std::map<std::string, LoanFigures> byDept_;
    LoanFigures company_;
};

// The loan report (Balance Forward): brought forward, new, interest, repaid, carried forward.
struct TfmLoans : LoanForm {
    TfmLoans() : LoanForm(Kind::BalanceForward) {}
};
// The loan contributions report (Contributions Only): shares of the linked saving, loan
// repaid, interest paid and the total deducted.
struct TfmLoans2 : LoanForm {
    TfmLoans2() : LoanForm(Kind::Contributions) {}
};
// The saving report: brought forward, the month's contribution, carried forward.
struct TfmSavings : LoanForm {
    TfmSavings() : LoanForm(Kind::Savings) {}
};

}  // namespace zuna::report

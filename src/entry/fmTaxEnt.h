// Tax adjustment, without widgets. A tax adjustment is the employee's TAXADJ: an amount of tax added to the month's PAYE by the
// next computation, cleared by the month close. The window works on the shared employee table,
// so it shows the same current employee as every other window; a pending edit is either stored
// by "OK" or cancelled: it is never left on the shared table for another window to post.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "data/ZunaData.h"

namespace zuna {

class TaxAdjustLogic {
public:
    explicit TaxAdjustLogic(TdmPayroll& dm);
    // After every change of the number box: the employee whose number is exactly the text
    // becomes current; otherwise the current employee stays. True when it moved.
    bool EmpNoChange(const std::string& text);
    // The employee pick said OK with this number.
    bool EmployeeChosen(const std::string& empno);
    // Typing into the amount: the employee record goes into edit with TAXADJ = text.
    // EntryError "'%s' is not a valid floating point value for field 'TAXADJ'"; the record stays in edit.
    void SetAmount(const std::string& text);
    // "OK": the employee record is put in edit and posted (its save rules run); the window stays.
    void OK();
    // "Cancel" and every other way of closing: a pending change is dropped.
    void Cancel();
    std::string CurrentEmpno();
    std::string CurrentName();
    double CurrentAmount();

private:
    TdmPayroll& dm_;
};

// The command line: TAXADJ of one employee the user may see, stored with the save rules.
void SetTaxAdjustment(TdmPayroll& dm, const std::string& empno, const std::string& amountText);
// Employees the user may see with a tax adjustment other than 0: number, name, amount.
struct TaxAdjustment {
    std::string empno, name;
    double amount = 0;
};
std::vector<TaxAdjustment> TaxAdjustments(TdmPayroll& dm);

}  // namespace zuna

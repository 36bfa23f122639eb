/*
 * Reads and stores TAXADJ amounts on employee records. TaxAdjustLogic drives the window on the
 * shared dm.payroll table: the number box or the employee pick moves the current record, SetAmount
 * puts it into edit, and OK or Cancel ends that edit. SetTaxAdjustment and TaxAdjustments work
 * instead on a payrf01 table of their own, filtered by the user's employee filter.
 */
#include "entry/fmTaxEnt.h"

#include <cctype>

#include "app/fmVarGlobal.h"
#include "entry/EntryCommon.h"

namespace zuna {

namespace {

double readAmount(const std::string& text) {
    std::string t;
    for (char c : text)
        if (c != ',') t += c;
    double d = 0;
    // Commas are removed first and blank text gives 0, so "1,500" reads as 1500 and "" as 0.
    if (Trim(t).empty()) return 0;
    // The message quotes the text as given, commas included.
    if (!parseNumber(t, d)) throw EntryError("'" + text + "' is not a valid floating point value for field 'TAXADJ'");
    return d;
}


}  // namespace

TaxAdjustLogic::TaxAdjustLogic(TdmPayroll& dm) : dm_(dm) {}

bool TaxAdjustLogic::EmpNoChange(const std::string& text) {
    if (text.empty()) return false;
    // The lookup checks that the number exists before locate, so a number that matches no employee
    // leaves the current record where it is.
    if (dm_.payroll.lookupValue("EMPNO", {Value(text)}, "EMPNO").isNull()) return false;
    return dm_.payroll.locate("EMPNO", Value(text));
}

bool TaxAdjustLogic::EmployeeChosen(const std::string& empno) {
    return !empno.empty() && dm_.payroll.locate("EMPNO", Value(empno));
}

void TaxAdjustLogic::SetAmount(const std::string& text) {
    // The edit starts before the amount is read, so a bad amount leaves the record in edit.
    if (!dm_.payroll.editing()) dm_.payroll.edit();
    dm_.payroll.setFloat("TAXADJ", readAmount(text));
}

void TaxAdjustLogic::OK() {
    if (dm_.payroll.recNo() == 0) throw EntryError("There is no employee to store the adjustment for.");
    // Edit comes before post, so the save rules run even when nothing was changed.
    if (!dm_.payroll.editing()) dm_.payroll.edit();
    dm_.payroll.post();
}

void TaxAdjustLogic::Cancel() {
    if (dm_.payroll.editing()) dm_.payroll.cancel();
}

// recNo 0 means there is no current employee: these give empty text or 0 then.
std::string TaxAdjustLogic::CurrentEmpno() { return dm_.payroll.recNo() > 0 ? dm_.payroll.asString("EMPNO") : std::string(); }
std::string TaxAdjustLogic::CurrentName() { return dm_.payroll.recNo() > 0 ? dm_.payroll.asString("EMPNAME") : std::string(); }
double TaxAdjustLogic::CurrentAmount() { return dm_.payroll.recNo() > 0 ? dm_.payroll.asFloat("TAXADJ") : 0; }

void SetTaxAdjustment(TdmPayroll& dm, const std::string& empno, const std::string& amountText) {
    // readAmount turns blank text into 0, so blank text is refused separately on the next line:
    // the command line must name an amount.
    double amount = readAmount(amountText);
    if (Trim(amountText).empty()) throw EntryError("'' is not a valid floating point value for field 'TAXADJ'");
    Table emps(dm.db(), "payrf01");
    // The record rules are attached so that the post runs the save rules.
    dm.AttachRecordRules(emps);
    emps.setIndexName("PRIMARY");
    emps.setFilter(fmVarGlobal().employeeFilter());
    emps.setFiltered(true);
    emps.open();
    // The number is trimmed and upper-cased before the search, while the message shows it as
    // given.
    if (!emps.locate("EMPNO", Value(toUpper(Trim(empno)))))
        throw EntryError(std::string("Employee Not Found !!!. (Empno '") + empno + "')");
    // The transaction opens only after the employee is found.
    Transaction tx(dm.db());
    emps.edit();
    emps.setFloat("TAXADJ", amount);
    emps.post();
    tx.commit();
}

std::vector<TaxAdjustment> TaxAdjustments(TdmPayroll& dm) {
    Table emps(dm.db(), "payrf01");
    emps.setIndexName("PRIMARY");
    emps.setFilter(fmVarGlobal().employeeFilter());
    emps.setFiltered(true);
    emps.open();
    std::vector<TaxAdjustment> out;
    int fA = emps.field("TAXADJ");
    for (emps.first(); !emps.eof(); emps.next())
        if (emps.asFloat(fA) != 0) out.push_back({emps.asString("EMPNO"), Trim(emps.asString("EMPNAME")), emps.asFloat(fA)});
    return out;
}

}  // namespace zuna

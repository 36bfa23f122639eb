/*
 * Backs the year-end adjustment window. A parameterised query selects the current employee's
 * payrf04 rows, and a table over payrf04 follows that query as its detail by EMPNO, adds a
 * calculated month name and refuses inserts. FormActivate opens the data module's payroll dataset
 * and loads the history. Changing the employee or closing the window first posts any pending edit;
 * when that post fails, the caller stays where it is and the error text is kept in lastError_.
 */
#include "period/ZunaYEnd.h"

#include "data/ZunaData.h"
#include "engine/Date.h"

namespace zuna {

// Only exactly two digits pass, so std::stoi below cannot throw. For example, "03" gives
// monthName(3), while "3", "13" and "ab" all give "".
std::string MonthTextOf(const std::string& tmonth) {
    if (tmonth.size() != 2 || !isdigit(static_cast<unsigned char>(tmonth[0])) ||
        !isdigit(static_cast<unsigned char>(tmonth[1])))
        return {};
    int m = std::stoi(tmonth);
    return m >= 1 && m <= 12 ? monthName(m) : std::string();
}

// The list is built once, on the first call. Its two read-only entries are the calculated name and
// the month key, so editableField turns both down.
const std::vector<YearEndColumn>& TfmYearEndLogic::columns() {
    static const std::vector<YearEndColumn> c = {
        {"MONTH", "MonthText", true},       {"BASIC", "BASIC", false},          {"HOUSE ALNCE", "HALLOWANCE", false},
        {"GROSS PAY", "PAY", false},        {"INTEREST", "INTEREST", false},    {"PENSION TAX", "PEN_TAX", false},
        {"BENEFITS", "BENEFIT", false},     {"HOUSING", "HOUSING", false},      {"TAX CHARGED", "TAXCH", false},
        {"RELIEF", "MPR", false},           {"UNUSED RELIEF", "UNUSED", false}, {"RELIEF C/FOWRD", "CFWD", false},
        {"TAX DEDUCTED", "TAXDED", false},  {"NSSF", "NSSF", false},            {"NHIF", "NHIF", false},
        {"LASC", "LASC", false},            {"MONTH", "TMONTH", true},
    };
    return c;
}

// Field names are matched ignoring case, so "basic" counts as editable; a name not in the list
// returns false.
bool TfmYearEndLogic::editableField(const std::string& field) {
    for (const auto& c : columns())
        if (!c.readOnly && iequals(c.field, field)) return true;
    return false;
}

TfmYearEndLogic::TfmYearEndLogic(TdmPayroll& dm)
    : Query1(dm.db(), "Select * from Payrf04 Where empno = :mempno Order by Tmonth,empno"),
      Table1(dm.db(), "payrf04"),
      dm_(dm) {
    Query1.setName("Query1");
    Table1.setName("Table1");
    Query1.registerPassword("payrf04", dm.db().key());
    Table1.setIndexFields("EMPNO;TMONTH");
    // Table1 shows only rows whose EMPNO matches Query1's current row, so reopening Query1 is what
    // changes the visible history.
    Table1.setMaster(&Query1, "EMPNO", "EMPNO");
    FieldDef mt("MonthText", FieldType::Text);
    mt.width = 10;
    Table1.addCalculatedField(mt);
    // The name is computed again for each row from TMONTH, through the same two-digit rule as
    // MonthTextOf.
    Table1.onCalcFields = [](Dataset& d) { d.setString("MonthText", MonthTextOf(d.asString("TMONTH"))); };
    // Any insert, from the grid or from code, throws before a row is added.
    Table1.beforeInsert = [](Dataset&) -> void { throw EngineError(kYearEndNoInsert); };
}

TfmYearEndLogic::~TfmYearEndLogic() {
    // A destructor must not throw, so a failed cancel is swallowed; an edit still pending at this
    // point is dropped, not posted.
    try {
        if (Table1.active() && Table1.editing()) Table1.cancel();
    } catch (...) {
    }
}

std::string TfmYearEndLogic::currentEmpno() {
    return dm_.payroll.active() && !dm_.payroll.isEmpty() ? dm_.payroll.asString("EMPNO") : std::string();
}
std::string TfmYearEndLogic::currentName() {
    return dm_.payroll.active() && !dm_.payroll.isEmpty() ? dm_.payroll.asString("EMPNAME") : std::string();
}

void TfmYearEndLogic::FormActivate() {
    if (!dm_.payroll.active()) dm_.payroll.open();
    DataSource2DataChange();
}

// The query must be closed before the new parameter is bound and reopened for it to take effect.
// Table1 is opened only once, then moved to the first row of the new employee's history.
void TfmYearEndLogic::DataSource2DataChange() {
    Query1.close();
    Query1.setParam("mempno", Value(currentEmpno()));
    Query1.open();
    if (!Table1.active()) Table1.open();
    Table1.first();
}

bool TfmYearEndLogic::postPending() {
    lastError_.clear();
    // Having nothing to post counts as success. lastError_ is cleared on every call, so an old
    // message never outlives a later success.
    if (!Table1.active() || !Table1.editing()) return true;
    try {
        Table1.post();
        return true;
    } catch (const std::exception& e) {
        lastError_ = e.what();
        return false;
    }
}

bool TfmYearEndLogic::Edit1Change(const std::string& number) {
    // Retyping the current number succeeds without posting or reloading.
    if (number == currentEmpno()) return true;
    if (!dm_.payroll.active()) return false;
    // Only an exact number moves; the correction in hand is posted first.
    Value key(number);
    // The lookup confirms the number exists before anything is posted, so a wrong number never
    // commits the edit in hand.
    if (dm_.payroll.lookupValue("EMPNO", {key}, "EMPNO").isNull()) return false;
    if (!postPending()) return false;
    if (!dm_.payroll.locate("EMPNO", key)) return false;
    DataSource2DataChange();
    return true;
}

bool TfmYearEndLogic::pickEmployee(const std::string& empno) { return Edit1Change(empno); }

void TfmYearEndLogic::bbOkClick() {
    if (!Table1.active() || Table1.isEmpty()) return;
    // Edit mode is forced so that Save posts even an unchanged row; unlike postPending, errors
    // here reach the caller.
    if (!Table1.editing()) Table1.edit();
    Table1.post();
}

bool TfmYearEndLogic::FormCloseQuery() {
    if (!postPending()) return false;
    Table1.close();
    Query1.close();
    return true;
}

}  // namespace zuna

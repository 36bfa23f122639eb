/*
 * A search dialog with two modes. In employee mode it lists active employees in number order from
 * its own query over Payrf01, narrowed by the user's job group and by a typed name. In pay-code
 * mode it lists the shared pay-code table, cut to recurring codes for users without full rights.
 * The Setup methods choose the mode and its two searchable fields, and Activate opens the list.
 * TextChanged narrows the employee list as the clerk types, Search locates the typed text in the
 * chosen field, and ChosenEmpno reads the employee left current.
 */
#include "entry/ZunaSrchDlg.h"

#include "app/fmVarGlobal.h"

namespace zuna {

namespace {

// A text literal of a filter expression: quotes doubled, so a name like O'NEIL stays a name.
std::string literal(const std::string& s) {
    // Each quote is doubled inside the surrounding quotes, so O'NEIL becomes 'O''NEIL' and ends
    // the literal only where intended.
    std::string r = "'";
    for (char c : s) {
        if (c == '\'') r += '\'';
        r += c;
    }
    return r + "'";
}

bool restrictedGroup(const std::string& jobGroup) {
    // A blank group or "000" means the user sees every group, so no group condition is added.
    std::string g = Trim(jobGroup);
    return !g.empty() && g != "000";
}

}  // namespace

SearchDlgLogic::SearchDlgLogic(TdmPayroll& dm)
    : dm_(dm), employees_(dm.db(), "Select * from Payrf01\nWhere Estatus = 'A'\nOrder By Empno") {
    employees_.setName("qrySearch");
    SetupEmployee();
}

void SearchDlgLogic::SetupEmployee() {
    mode_ = Mode::Employee;
    fields_ = {"Empname", "EmpNo"};
    field_ = 0;
    text_.clear();
}

void SearchDlgLogic::SetupPayCode() {
    mode_ = Mode::PayCode;
    fields_ = {"FName", "FNo"};
    field_ = 0;
    text_.clear();
}

std::string SearchDlgLogic::EmployeeFilter(const std::string& jobGroup, const std::string& typed) {
    std::string group = restrictedGroup(jobGroup) ? "Empjobt = " + literal(Trim(jobGroup)) : std::string();
    // The name is upper-cased before matching. Group "12" with typed "smi" gives (Empjobt = '12')
    // and Contains(Empname,'SMI'). With neither part, the filter is empty and the list is shown
    // unfiltered.
    std::string name = Trim(typed).empty() ? std::string() : "Contains(Empname," + literal(toUpper(typed)) + ")";
    if (group.empty()) return name;
    if (name.empty()) return group;
    return "(" + group + ") and " + name;
}

void SearchDlgLogic::applyEmployeeFilter() {
    // The list narrows by name while a name is typed; a number is found by the search button.
    std::string f = EmployeeFilter(fmVarGlobal().UserJobGroup, field_ == 0 ? text_ : std::string());
    employees_.setFilter(f);
    employees_.setFiltered(!f.empty());
}

void SearchDlgLogic::Activate() {
    if (mode_ == Mode::Employee) {
        // The query is closed first so the password and filter are set before it runs again, and
        // the list opens on its first row.
        employees_.close();
        employees_.registerPassword("Payrf01", employees_.database().key());
        applyEmployeeFilter();
        employees_.open();
        employees_.first();
    } else {
        if (fmVarGlobal().fullRights()) {
            dm_.Paycodes.setFiltered(false);
        } else {
            dm_.Paycodes.setFilter("Recur <> false");
            dm_.Paycodes.setFiltered(true);
        }
        dm_.Paycodes.first();
    }
}

void SearchDlgLogic::ChooseSearchField(int i) {
    // An index out of range keeps the current field. The text is cleared either way, which in
    // employee mode also drops the name filter.
    if (i >= 0 && i < static_cast<int>(fields_.size())) field_ = i;
    TextChanged({});
}

bool SearchDlgLogic::AcceptsChar(char c) const {
    // Control characters and the blank always pass, so editing keys work. Only the pay-code number
    // field is limited to digits and signs.
    if (static_cast<unsigned char>(c) <= ' ') return true;
    if (mode_ == Mode::PayCode && field_ == 1) return (c >= '0' && c <= '9') || c == '+' || c == '-';
    return true;
}

void SearchDlgLogic::TextChanged(const std::string& text) {
    text_ = text;
    // Before Activate has opened the list, the text is only kept.
    if (mode_ == Mode::Employee && employees_.active()) applyEmployeeFilter();
}

bool SearchDlgLogic::Search() {
    // An empty box finds nothing. Otherwise the text is matched in the chosen field without regard
    // to case and as a partial key.
    if (text_.empty()) return false;
    LocateOptions opt;
    opt.caseInsensitive = true;
    opt.partialKey = true;
    Dataset& d = List();
    if (!d.active()) return false;
    return d.locate(fields_[static_cast<size_t>(field_)], Value(text_), opt);
}

Dataset& SearchDlgLogic::List() {
    if (mode_ == Mode::Employee) return employees_;
    return dm_.Paycodes;
}

std::string SearchDlgLogic::ChosenEmpno() {
    // recNo 0 means there is no current row, for example when the filter leaves the list empty.
    if (!employees_.active() || employees_.recNo() == 0) return {};
    return employees_.asString("EMPNO");
}

}  // namespace zuna

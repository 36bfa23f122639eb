// What the report forms share: reading the current row by field name, the frame of the monthly
// reports (company, heading, page number, "Printed on"), and the report dialog's Branch /
// Department / Section grouping with its order line.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>

#include "engine/Dataset.h"
#include "reports/engine/Report.h"

namespace zuna::report {

constexpr double kLine = 25.4 / 6;  // one line of 10-point print, mm
constexpr const char* kAmountMask = "###,###,##0.00";
constexpr const char* kTotalMask = "###,###,###0.00";
constexpr const char* kCountMask = "###,###,##0";

// The current row of a dataset by field name. Column positions are looked up again for each
// layout (bind at the report's start), so a shared query re-prepared with another column list
// never shows one column under another's heading.
class RowReader {
public:
    void bind(Dataset* ds) {
        ds_ = ds;
        index_.clear();
    }
    Dataset* dataset() const { return ds_; }
    int index(const std::string& field);
    std::string str(const std::string& field);  // trimmed; "" when null or absent
    double num(const std::string& field);       // 0 when null or absent
    Date date(const std::string& field);        // null date when null or absent

private:
    Dataset* ds_ = nullptr;
    std::unordered_map<std::string, int> index_;
};

// The company's details the forms print, read from the system parameters by the preparer.
struct CompanyInfo {
    std::string name, address1, address2, telephone, pinno;
    std::string compNssf, compNhif, compLasc, compPaye;
    std::string cnssf = "NSSF", clasc = "LASC";  // the company's names of the two contributions
    std::string country = "K";
    Date sdate, edate;
    std::string month;      // "January 2009" of EDATE
    std::string printedOn;  // fixed "Printed on" text (tests); now when empty
};

// "Printed on : dd/mm/yyyy HH:MM:SS" (fixed is used instead of now when set: tests).
std::string PrintedOnText(const std::string& fixed, const char* caption = "Printed on : ");

// The frame of a monthly report: page heading with the company (bold, 14 points, centred), the
// report heading and "Page : n"; page footer "Printed on : " and the report title on the right.
struct FrameTexts {
    std::string company, heading, title, printedOn;
    const char* printedCaption = "Printed on : ";  // a few reports spell it "Printed On : "
};
// The texts are read each time the bands print: t belongs to the form and outlives the report.
void AddMonthlyFrame(Report& r, const FrameTexts& t, double extraHeaderHeight = 0);

// The report dialog's sort choice.
struct SortChoice {
    bool detailed = true;  // "Detailed"; false: "List (Employee No.)"
    bool branch = false, department = false, section = false;
};

// The order line of a grouped report: the ticked group columns, then beforeEmpno, then the
// employee number ("Order by a.empbrch, a.empdept, empcat, a.empno"); "Order by a.empno" for a
// list. The group keys come first so that a group is never split by another order column.
std::string OrderLine(const SortChoice& s, const std::string& beforeEmpno = {}, const std::string& branchColumn = "a.empbrch");

// Branch, department and section groups (outermost first) keyed on the employee's codes. An
// employee with a blank or unknown code prints under an empty heading, never dropped.
class SortGroups {
public:
    struct Names {
        std::string branchKey = "EMPBRCH", deptKey = "EMPDEPT", sectKey = "EMPSECT";
        std::string branchName = "Branch", deptName = "department", sectName = "Section";
    };
    // footer(group, caption) adds the form's totals to a footer ("Branch Total : ", ...).
    void add(Report& r, RowReader& row, const Names& names, const std::function<void(Group&, const std::string&)>& footer);
    // Switches the groups on as ticked (none for a list); when pageAfter, each footer of a
    // switched-on group is followed by a new page.
    void apply(const SortChoice& s, bool pageAfter);
    Group* branch = nullptr;
    Group* department = nullptr;
    Group* section = nullptr;
};

}  // namespace zuna::report

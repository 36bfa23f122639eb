// The pay of each employee month by month over the tax year's closed months, from the month
// snapshots (the employee record and the transaction record of each closed month). One query
// reads both snapshot tables once, joined on their key and ordered by employee, and hands out
// one employee's year at a time: memory holds one employee, however large the company.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "data/TaxYear.h"
#include "engine/Database.h"
#include "engine/Date.h"

namespace zuna::report {

// Positions of a month's figures: the pay-code slots, then the employee's totals.
enum CrossTabColumn : int {
    ctE = 0,    // E1..E25
    ctD = 25,   // D1..D15
    ctL = 40,   // L1..L10, the counted repayment for an active employee
    ctS = 50,   // S1..S10
    ctI = 60,   // I1..I10
    ctPAYE = 70,
    ctNSSF,
    ctNHIF,
    ctLASC,
    ctPENSIONS,
    ctODLM,     // overdrawn last month plus the overdraft brought forward
    ctODCR,
    ctTOTEARN,
    ctTOTDED,
    ctNETT,
    kCrossTabColumns
};

// The column of a pay-code number (1..70), -1 for any other number.
int CrossTabColumnOfCode(int fno);

// The months a cross-tab covers: the closed months of the current tax year, in the year's order;
// in the first month of a tax year, the twelve months of the year just closed.
struct CrossTabMonths {
    TaxYear year;
    std::array<int, 12> months{};  // month numbers in the tax year's order
    int closed = 0;                // months[0 .. closed-1] are closed (before the current period)
    static CrossTabMonths of(const std::string& country, const Date& periodEnd);
    int columnOf(int month) const;  // position in the year (0..11), -1 when not a closed month
    std::string yearOf(int column) const { return std::to_string(year.yearOfMonth(months[static_cast<size_t>(column)])); }
};

struct EmployeeYear {
    std::string empno, name, comp, dept, sect, deptName, sectName, jobGroup;
    std::array<std::array<double, kCrossTabColumns>, 12> month{};  // by column of the tax year
    std::array<bool, 12> present{};
    void clear();
};

enum class CrossTabOrder { DepartmentSectionEmployee, CompanyDepartment };

struct CrossTabFilter {
    std::string from, to;  // employee numbers; empty from: everyone
    std::string jobGroup;  // the user's job group; empty: all
};

class MonthCrossTab {
public:
    MonthCrossTab(Database& db, const CrossTabMonths& months, CrossTabOrder order, const CrossTabFilter& filter);
    ~MonthCrossTab();
    MonthCrossTab(const MonthCrossTab&) = delete;
    MonthCrossTab& operator=(const MonthCrossTab&) = delete;

    // Starts over at the first employee (the query runs again).
    void rewind();
    // The next employee's year; false after the last.
    bool next(EmployeeYear& out);

    const CrossTabMonths& months() const { return months_; }

private:
    void start();
    Database& db_;
    CrossTabMonths months_;
    std::string sql_;
    CrossTabFilter filter_;
    std::vector<Value> params_;
    struct Cursor;
    std::unique_ptr<Cursor> cur_;
};

}  // namespace zuna::report

// Year-end adjustments: one employee's monthly tax-history rows (payrf04) on a dataset of the
// window's own, for corrections before the tax year closes and the year's tax cards print.
// The windows and the command line share this logic.
#pragma once

#include <string>
#include <vector>

#include "engine/Dataset.h"

namespace zuna {

class TdmPayroll;

struct YearEndColumn {
    const char* title;
    const char* field;
    bool readOnly;
};

// The refusal of a new history row: each employee keeps the rows created with him.
constexpr const char* kYearEndNoInsert = "Tax history rows cannot be added here";
constexpr const char* kYearEndAmountMask = "###,###,###,###,##0.00";

class TfmYearEndLogic {
public:
    explicit TfmYearEndLogic(TdmPayroll& dm);
    ~TfmYearEndLogic();
    TfmYearEndLogic(const TfmYearEndLogic&) = delete;
    TfmYearEndLogic& operator=(const TfmYearEndLogic&) = delete;

    // The grid's columns, in order ("MONTH" twice: the month's name first, its number last).
    static const std::vector<YearEndColumn>& columns();
    // A field the grid lets the user change (any letter case).
    static bool editableField(const std::string& field);

    // "Select * from Payrf04 Where empno = :mempno Order by Tmonth,empno" for the current employee.
    Query Query1;
    // payrf04 as a detail of Query1 by EMPNO, in month order, with MonthText ("January".."December").
    Table Table1;

    // Activation: the history of the data module's current employee.
    void FormActivate();
    // The current employee changed (DataSource2DataChange): the query follows him.
    void DataSource2DataChange();
    // The number typed: an exact number makes that employee current (true); anything else leaves
    // the current one (false).
    bool Edit1Change(const std::string& number);
    // The chosen employee of the search dialog becomes current.
    bool pickEmployee(const std::string& empno);
    // "&Save": the current row in edit mode, then posted. Engine errors propagate; the row stays in edit.
    void bbOkClick();
    // A pending cell edit is posted before the employee changes or the window closes; false when the
    // post failed (the row stays in edit mode and the window must stay open). The error text is
    // left in lastError().
    bool postPending();
    const std::string& lastError() const { return lastError_; }
    // Closing: posts a pending edit (false: the window stays open), then closes the history.
    bool FormCloseQuery();

    std::string currentEmpno();
    std::string currentName();

private:
    TdmPayroll& dm_;
    std::string lastError_;
};

// The month's name of a two-character month key, "" for anything else.
std::string MonthTextOf(const std::string& tmonth);

}  // namespace zuna

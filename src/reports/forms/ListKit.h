// What the listings, registers and pay-code reports share: columns declared once for the
// column header and the detail line, the employee counts of the branch, department and section
// groups, and the "Total Employees Listed :" summary.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "reports/forms/FormKit.h"

namespace zuna::report {

// One printed column: a text, a number with its mask, or a ruled blank to write on by hand.
struct Col {
    enum Kind { Text, Number, Rule } kind = Text;
    std::string head1, head2;  // the two lines of the column head (the first may be empty)
    double x = 0, w = 0;
    std::function<std::string()> text;
    std::function<double()> number;
    std::string mask = kAmountMask;
    bool right = false;
    std::string name;  // element name of the detail value
};
Col TextCol(std::string head1, std::string head2, double x, double w, std::function<std::string()> f, std::string name);
Col NumCol(std::string head1, std::string head2, double x, double w, std::function<double()> f, std::string name,
           std::string mask = kAmountMask);
Col RuleCol(std::string head1, std::string head2, double x, double w);

// Column header (two lines and a rule) and detail band of the columns.
void AddColumns(Report& r, const std::vector<Col>& cols, double lineHeight = kLine);

// The three footer captions of the employee counts and the summary's caption.
struct CountCaptions {
    std::string section = "Employees Listed in Section :";
    std::string department = "Employees Listed in Department :";
    std::string branch = "Employees Listed in Branch :";
    std::string total = "Total Employees Listed :";
};

// Branch, department and section groups whose footers print the number of lines of their own
// group (each count starts again at its own heading, whatever other group is switched on), and
// a summary with the number of all lines. Returns the count.
Sum& AddCountGroups(Report& r, RowReader& row, SortGroups& groups, const CountCaptions& c);

std::string DateText(const Date& d);  // dd/mm/yyyy, blank for no date

// "1,234": a count with thousands separators and no decimals.
std::string CountText(double n);

}  // namespace zuna::report

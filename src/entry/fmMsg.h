// Payslip messages, without widgets: one free text per pay month in payrf50, keyed by a two-digit
// month "01" to "12" and a four-digit year; the main window picks up the current month's message
// and the payslips print it.
#pragma once

#include <string>
#include <vector>

#include "data/ZunaData.h"

namespace zuna {

// "1".."12" (one or two digits) gives "01".."12"; anything else is an EntryError.
std::string MessageMonth(const std::string& text);
// Four digits; anything else is an EntryError.
std::string MessageYear(const std::string& text);

class PayslipMessagesLogic {
public:
    // Installs the key rule on the messages table (a month and year stored as two and four digits).
    explicit PayslipMessagesLogic(TdmPayroll& dm);
    ~PayslipMessagesLogic();
    // On show: every month is listed (the filter of the current period off).
    void FormShow();
    // On close: the current period's filter is back on.
    void FormClose();
    // Month and year can be typed only into a new row.
    static bool KeyEditable(DatasetState s) { return s == DatasetState::Insert; }

private:
    TdmPayroll& dm_;
    Dataset::Event before_;
};

struct PayslipMessage {
    std::string month, year, text;
};
// Stores (inserts or replaces) the message of a month, in one transaction.
void SetPayslipMessage(TdmPayroll& dm, const std::string& month, const std::string& year, const std::string& text);
// Deletes it; false when there is none.
bool DeletePayslipMessage(TdmPayroll& dm, const std::string& month, const std::string& year);
std::vector<PayslipMessage> PayslipMessages(TdmPayroll& dm);

}  // namespace zuna

/*
 * Checks and stores payslip messages in payrf50, keyed by a normalized month and year.
 * MessageMonth and MessageYear check the keys and give their stored form. PayslipMessagesLogic
 * hooks these checks into taMessages' beforePost for the grid window, puts the earlier hook back
 * when destroyed, and in FormClose hands the current period's message to fmVarGlobal. The free
 * functions do the same checks on a payrf50 table of their own.
 */
#include "entry/fmMsg.h"

#include <cctype>

#include "app/fmVarGlobal.h"
#include "entry/EntryCommon.h"

namespace zuna {

namespace {

bool digits(const std::string& s) {
    // Empty text is not digits, so a blank month or year fails.
    if (s.empty()) return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace

std::string MessageMonth(const std::string& text) {
    std::string t = Trim(text);
    // The size test comes before stoi, so stoi never sees more than two digits. Example: "7"
    // passes and becomes "07", while "0", "13" and "007" fail.
    if (!digits(t) || t.size() > 2 || std::stoi(t) < 1 || std::stoi(t) > 12)
        throw EntryError("'" + t + "' is not a month: the Month of a message is 1 to 12.");
    return t.size() == 1 ? "0" + t : t;
}

std::string MessageYear(const std::string& text) {
    std::string t = Trim(text);
    // Exactly four digits and no leading 0, so "0999" and "999" fail.
    if (!digits(t) || t.size() != 4 || t[0] == '0')
        throw EntryError("'" + t + "' is not a year: the Year of a message has four digits.");
    return t;
}

PayslipMessagesLogic::PayslipMessagesLogic(TdmPayroll& dm) : dm_(dm) {
    before_ = dm_.taMessages.beforePost;
    // The lambda keeps the earlier handler by value and runs it first. Then month and year are
    // rewritten in their stored form, and a message longer than 100 characters stops the post.
    dm_.taMessages.beforePost = [prev = before_](Dataset& d) {
        if (prev) prev(d);
        d.setString("TMonth", MessageMonth(d.asString("TMonth")));
        d.setString("TYear", MessageYear(d.asString("TYear")));
        if (cutToChars(d.asString("TMessage"), 100) != d.asString("TMessage"))
            throw EntryError("A payslip message has at most 100 characters.");
    };
}

// The handler that was in place before construction goes back.
PayslipMessagesLogic::~PayslipMessagesLogic() { dm_.taMessages.beforePost = before_; }

void PayslipMessagesLogic::FormShow() {
    if (!dm_.taMessages.active()) dm_.taMessages.open();
    // The filter goes off so every month is listed, and the grid starts at the first row.
    dm_.taMessages.setFiltered(false);
    dm_.taMessages.first();
}

void PayslipMessagesLogic::FormClose() {
    // A pending edit is dropped before the filter changes.
    if (dm_.taMessages.editing()) dm_.taMessages.cancel();
    dm_.taMessages.setFiltered(true);
    dm_.taMessages.first();
    // With the filter back on, the first row is taken as the current month's message; an empty
    // view gives an empty message.
    fmVarGlobal().MonthMessage = dm_.taMessages.isEmpty() ? std::string() : dm_.taMessages.asString("TMessage");
}

void SetPayslipMessage(TdmPayroll& dm, const std::string& month, const std::string& year, const std::string& text) {
    // Both keys and the length are checked before the table opens, so bad input changes nothing.
    std::string m = MessageMonth(month), y = MessageYear(year);
    if (cutToChars(text, 100) != text) throw EntryError("A payslip message has at most 100 characters.");
    Table t(dm.db(), "payrf50");
    t.setIndexName("PRIMARY");
    t.open();
    Transaction tx(dm.db());
    // An existing month's text is replaced; only a new row gets its key fields set.
    if (t.findKey({Value(m), Value(y)})) {
        t.edit();
    } else {
        t.append();
        t.setString("TMonth", m);
        t.setString("TYear", y);
    }
    t.setString("TMessage", text);
    t.post();
    tx.commit();
}

bool DeletePayslipMessage(TdmPayroll& dm, const std::string& month, const std::string& year) {
    std::string m = MessageMonth(month), y = MessageYear(year);
    Table t(dm.db(), "payrf50");
    t.setIndexName("PRIMARY");
    t.open();
    // When the month has no row, nothing is removed and the result is false.
    if (!t.findKey({Value(m), Value(y)})) return false;
    t.remove();
    return true;
}

std::vector<PayslipMessage> PayslipMessages(TdmPayroll& dm) {
    Table t(dm.db(), "payrf50");
    t.setIndexName("PRIMARY");
    t.open();
    std::vector<PayslipMessage> out;
    // Rows come in the order of the primary index.
    for (t.first(); !t.eof(); t.next()) out.push_back({t.asString("TMonth"), t.asString("TYear"), t.asString("TMessage")});
    return out;
}

}  // namespace zuna

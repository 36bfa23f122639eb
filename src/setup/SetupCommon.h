// Shared pieces of the setup logic: the refusal type that the windows show in a message box and
// the command line prints as one line, chained record events, and small text helpers.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "engine/Dataset.h"

namespace zuna {

// A save or delete that the setup rules refuse. Nothing has been written when it is raised.
struct SetupRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Adds a check in front of a record event, keeping the event already there (the data module's
// record rules); restore() puts the original back. Used by windows and commands that add their
// own rules to a shared table for as long as they work on it.
class ChainedEvent {
public:
    ChainedEvent(Dataset::Event& slot, Dataset::Event check) : slot_(slot), original_(slot) {
        Dataset::Event orig = original_;
        slot_ = [check = std::move(check), orig](Dataset& d) {
            check(d);
            if (orig) orig(d);
        };
    }
    ~ChainedEvent() { slot_ = original_; }
    ChainedEvent(const ChainedEvent&) = delete;
    ChainedEvent& operator=(const ChainedEvent&) = delete;

private:
    Dataset::Event& slot_;
    Dataset::Event original_;
};

// "1 employee", "3 employees"
std::string CountOf(long long n, const std::string& singular, const std::string& plural = {});

// The stored value of a field of the record the table stands on, as it was before the edit now
// in progress: what a rename or a delete must check against. Nothing for a record being
// inserted or when the table stands on no record.
std::optional<Value> StoredValue(Table& t, const std::string& field);
std::string StoredText(Table& t, const std::string& field);  // trimmed; empty for nothing

// Counts the rows of a stored table matching an SQL condition with :v bound to value.
long long CountRows(Database& db, const std::string& table, const std::string& where, const Value& value);

// Converts a typed text for a field as the boxes do: a number, a whole number, a date, a
// logical (True/False, Yes/No, T/F, 1/0) or a text that fits the field's width; an empty text is
// null. A text that does not convert gives the conversion message (SetupRefused):
// "'x' is not a valid floating point value for field 'NSSF'", "'x' is not a valid integer value",
// "'x' is not a valid date".
Value ConvertFieldText(const FieldDef& f, const std::string& text);
std::string NotFloatMessage(const std::string& text, const std::string& field);
std::string NotIntegerMessage(const std::string& text);
std::string NotDateMessage(const std::string& text);

}  // namespace zuna

/*
 * Small helpers for the setup code: a count text, a field's stored value read straight from the
 * database by rowid, a row count, and typed text turned into a field Value or a SetupRefused
 * carrying the conversion message. Both query helpers flush the table's pending writes before
 * running their SQL.
 */
#include "setup/SetupCommon.h"

#include "app/fmVarGlobal.h"

namespace zuna {

std::string CountOf(long long n, const std::string& singular, const std::string& plural) {
    // An empty plural adds an s: CountOf(3, "employee") gives "3 employees" and 0 gives "0
    // employees"; only 1 takes the singular.
    return std::to_string(n) + " " + (n == 1 ? singular : (plural.empty() ? singular + "s" : plural));
}

std::optional<Value> StoredValue(Table& t, const std::string& field) {
    // An inserting table, or one standing on no record (recNo 0), has no stored row, so nothing
    // comes back.
    if ((t.state() != DatasetState::Edit && t.state() != DatasetState::Browse) || t.recNo() == 0) return std::nullopt;
    Database& db = t.database();
    db.flushPending(db.tableState(t.tableName()));
    // The query reads the row by rowid from the stored table, not from the dataset's edit buffer,
    // which is why the value is the one from before the edit.
    Stmt s = db.prepare("SELECT " + quoteIdent(field) + " FROM " + quoteIdent(db.storedName(t.tableName())) + " WHERE rowid = ?");
    s.bind(1, Value(static_cast<long long>(t.rowid())));
    if (!s.step()) return std::nullopt;
    return s.column(0);
}

std::string StoredText(Table& t, const std::string& field) {
    const std::optional<Value> v = StoredValue(t, field);
    return v ? Trim(v->toString()) : std::string();
}

long long CountRows(Database& db, const std::string& table, const std::string& where, const Value& value) {
    if (!db.tableExists(table)) return 0;
    db.flushPending(db.tableState(table));
    Stmt s = db.prepare("SELECT COUNT(*) FROM " + quoteIdent(db.storedName(table)) + " WHERE " + where);
    // The value is bound only when the condition names :v, so a fixed condition may pass an empty
    // Value.
    if (s.hasParameter("v")) s.bind("v", value);
    long long n = s.step() ? s.columnInt(0) : 0;
    return n;
}

std::string NotFloatMessage(const std::string& text, const std::string& field) {
    return "'" + text + "' is not a valid floating point value for field '" + field + "'";
}
std::string NotIntegerMessage(const std::string& text) { return "'" + text + "' is not a valid integer value"; }
std::string NotDateMessage(const std::string& text) { return "'" + text + "' is not a valid date"; }

Value ConvertFieldText(const FieldDef& f, const std::string& raw) {
    const std::string t = Trim(raw);
    // Blank text is null for every type but Text, which keeps an empty or spaced text as typed.
    if (f.type != FieldType::Text && t.empty()) return Value();
    double d = 0;
    switch (f.type) {
        case FieldType::Float:
            if (!parseNumber(t, d)) throw SetupRefused(NotFloatMessage(t, f.name));
            return Value(d);
        case FieldType::SmallInt:
        case FieldType::Integer:
            // A whole number is required: "3.5" parses but casts to 3, so it is refused. A
            // SmallInt must also fit -32768..32767, so "40000" is refused.
            if (!parseNumber(t, d) || d != static_cast<double>(static_cast<long long>(d)) ||
                (f.type == FieldType::SmallInt && (d < -32768 || d > 32767)))
                throw SetupRefused(NotIntegerMessage(t));
            return Value(static_cast<long long>(d));
        case FieldType::Date: {
            auto dt = Date::parse(t);
            if (!dt) throw SetupRefused(NotDateMessage(t));
            return Value(*dt);
        }
        case FieldType::Logical: {
            const std::string u = toUpper(t);
            if (u == "TRUE" || u == "YES" || u == "T" || u == "Y" || u == "1") return Value(true);
            if (u == "FALSE" || u == "NO" || u == "F" || u == "N" || u == "0") return Value(false);
            throw SetupRefused("'" + t + "' is not a valid boolean value for field '" + f.name + "'");
        }
        case FieldType::Text:
            // The text is checked untrimmed. It is refused when cutting it to the field's width
            // changes it, for example 12 characters for a width of 10.
            if (cutToChars(raw, f.textWidth()) != raw)
                throw SetupRefused("'" + raw + "' is longer than the " + std::to_string(f.textWidth()) +
                                   " characters of field '" + f.name + "'");
            return Value(raw);
        default:
            throw SetupRefused("Field '" + f.name + "' cannot be set from a text");
    }
}

}  // namespace zuna

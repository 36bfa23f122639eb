/*
 * Moves database tables to and from CSV text. CsvReader pulls bytes through a 64 KiB buffer and
 * yields records of fields, and it marks which fields were quoted, because an unquoted empty cell
 * means null while a quoted one is an empty text. ExportCsv writes a header of field names and one
 * CRLF-terminated line per row, formats each cell by field type and uses base64 for binary data.
 * ImportCsvFiles runs all files in one transaction, employees first. For each file, importTable
 * maps the header to fields, converts each cell, and updates or appends rows by the key ImportKey
 * gives, keeping stored passwords the file does not carry. After a replace of the employees,
 * checkNoOrphans refuses to leave rows of payrf00 or payrf04 without their employee, and a dry run
 * rolls everything back.
 */
#include "data/CsvTransfer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "app/fmVarGlobal.h"
#include "data/EmployeeRecords.h"
#include "data/ZunaData.h"

namespace zuna {

// ------------------------------------------------------------------ CSV text

CsvReader::CsvReader(std::istream& in, std::string fileName) : in_(in), file_(std::move(fileName)), buf_(1 << 16) {}

// Returns the next byte as 0..255, or -1 at the end. The buffer refills only once pos_ has reached
// len_. A short final read still yields its bytes, and a read of nothing ends the stream. The cast
// through unsigned char keeps bytes such as 0xEF from turning negative and being taken for the
// end.
int CsvReader::get() {
    if (pos_ == len_) {
        if (!in_) return -1;
        in_.read(buf_.data(), static_cast<std::streamsize>(buf_.size()));
        len_ = static_cast<size_t>(in_.gcount());
        pos_ = 0;
        if (len_ == 0) return -1;
    }
    return static_cast<unsigned char>(buf_[pos_++]);
}

// Reads a byte and steps back over it. This also works right after a refill, because get then
// leaves pos_ at 1, and at the end nothing is consumed.
int CsvReader::peek() {
    int c = get();
    if (c >= 0) --pos_;
    return c;
}

bool CsvReader::next(CsvRecord& rec) {
    if (!started_) {
        started_ = true;
        // The byte-order mark of spreadsheet exports.
        if (peek() == 0xEF) {
            std::string bom;
            // This runs only on the first call. Bytes are taken while they follow the three-byte
            // mark in order. If the run stops short, e.g. after its first byte, those bytes go to
            // pending_ and are handed out again before the stream, so none are lost.
            while (bom.size() < 3 && peek() >= 0 && static_cast<unsigned char>(peek()) == static_cast<unsigned char>("\xEF\xBB\xBF"[bom.size()]))
                bom.push_back(static_cast<char>(get()));
            if (bom.size() != 3) pending_ = bom;  // not a mark: the bytes belong to the first field
        }
    }
    // take and look read pending_ first and the stream after it. All reading below goes through
    // them, so replayed bytes keep their order.
    auto take = [this]() -> int {
        if (!pending_.empty()) {
            int c = static_cast<unsigned char>(pending_.front());
            pending_.erase(0, 1);
            return c;
        }
        return get();
    };
    auto look = [this]() -> int { return pending_.empty() ? peek() : static_cast<unsigned char>(pending_.front()); };
    for (;;) {
        // A record starts only if at least one byte is left. Its line is where it starts, though a
        // quoted line break can carry it onto later lines.
        if (look() < 0) return false;
        rec.line = line_;
        rec.fields.clear();
        bool endOfRecord = false;
        while (!endOfRecord) {
            // Both limits turn a runaway file, such as one endless line or an unclosed quote, into
            // an error instead of growing memory without bound.
            if (rec.fields.size() >= kMaxCsvFields)
                throw EngineError(file_ + " line " + std::to_string(rec.line) + ": more than " + std::to_string(kMaxCsvFields) +
                                  " fields on one line");
            CsvField f;
            auto grow = [&](char c) {
                if (f.text.size() >= kMaxCsvFieldBytes)
                    throw EngineError(file_ + " line " + std::to_string(rec.line) + ": a field longer than " +
                                      std::to_string(kMaxCsvFieldBytes / (1 << 20)) + " MB (" +
                                      (f.quoted ? "a quote that is never closed?" : "a file without line ends?") + ")");
                f.text.push_back(c);
            };
            // In a quoted field, a doubled quote is one literal quote, and line breaks are kept as
            // text. They still advance line_: CRLF is counted once at its LF, and a lone CR is
            // counted on its own.
            if (look() == '"') {
                f.quoted = true;
                take();
                for (;;) {
                    int c = take();
                    if (c < 0)
                        throw EngineError(file_ + " line " + std::to_string(rec.line) +
                                          ": a quoted field is not closed before the end of the file");
                    if (c == '"') {
                        if (look() == '"') {
                            take();
                            grow('"');
                            continue;
                        }
                        break;
                    }
                    if (c == '\n' || (c == '\r' && look() != '\n')) ++line_;
                    grow(static_cast<char>(c));
                }
                // After the closing quote, only a comma, a line end or the end of the file may
                // follow, so '"ab"c' is refused.
                int c = look();
                if (c >= 0 && c != ',' && c != '\r' && c != '\n')
                    throw EngineError(file_ + " line " + std::to_string(line_) +
                                      ": text follows the closing quote of a field (a quote inside a field is written twice)");
            } else {
                // An unquoted field runs to the next comma or line end, and any quotes inside it
                // are kept as they are.
                for (int c = look(); c >= 0 && c != ',' && c != '\r' && c != '\n'; c = look()) grow(static_cast<char>(take()));
            }
            rec.fields.push_back(std::move(f));
            // The byte after a field ends it. A comma just before the end of the file adds a final
            // empty field, so 'a,' gives two fields. A comma before a line end needs no such step,
            // since the next pass reads the empty field and then the line end. CRLF is taken as
            // one line end.
            int c = take();
            if (c < 0) {
                endOfRecord = true;
            } else if (c == ',') {
                if (look() < 0) {
                    rec.fields.push_back({});  // a last, empty field
                    endOfRecord = true;
                }
            } else {
                if (c == '\r' && look() == '\n') take();
                ++line_;
                endOfRecord = true;
            }
        }
        // A line with nothing on it is no record.
        if (rec.fields.size() == 1 && !rec.fields[0].quoted && rec.fields[0].text.empty()) continue;
        return true;
    }
}

// Reads every record into memory. rec is reused for reading and copied into the vector each time.
std::vector<CsvRecord> ParseCsv(std::istream& in, const std::string& fileName) {
    CsvReader reader(in, fileName);
    std::vector<CsvRecord> out;
    CsvRecord rec;
    while (reader.next(rec)) out.push_back(rec);
    return out;
}

// Quotes a cell when it is empty, holds a comma, quote, CR or LF, or starts or ends with a space
// or tab, and doubles any quotes inside. An empty text thus becomes "" and reads back as a quoted
// empty cell, which convertCell keeps apart from null for text fields.
std::string CsvQuote(const std::string& t) {
    bool needs = t.empty() || t.find_first_of(",\"\r\n") != std::string::npos || t.front() == ' ' ||
                 t.back() == ' ' || t.front() == '\t' || t.back() == '\t';
    if (!needs) return t;
    std::string q = "\"";
    for (char c : t) {
        if (c == '"') q += '"';
        q += c;
    }
    return q + '"';
}

// ------------------------------------------------------------------ base64

static const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each group of three bytes becomes four characters. A tail of one byte gives two characters and
// '==', and a tail of two bytes gives three characters and '='. Four bytes thus give eight
// characters, the last two of them '='.
std::string Base64Encode(const std::string& b) {
    std::string out;
    out.reserve((b.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 2 < b.size(); i += 3) {
        unsigned v = (static_cast<unsigned char>(b[i]) << 16) | (static_cast<unsigned char>(b[i + 1]) << 8) |
                     static_cast<unsigned char>(b[i + 2]);
        out += kB64[(v >> 18) & 63];
        out += kB64[(v >> 12) & 63];
        out += kB64[(v >> 6) & 63];
        out += kB64[v & 63];
    }
    if (i < b.size()) {
        unsigned v = static_cast<unsigned char>(b[i]) << 16;
        if (i + 1 < b.size()) v |= static_cast<unsigned char>(b[i + 1]) << 8;
        out += kB64[(v >> 18) & 63];
        out += kB64[(v >> 12) & 63];
        out += i + 1 < b.size() ? kB64[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Blanks and line breaks anywhere are dropped first, and what is left must be a multiple of four
// long. Padding is honoured only at the end of the last group, as one or two '='. An '=' anywhere
// else, or any other foreign character, makes the result false. Padded positions count as zero
// bits, and the bytes they would fill are not emitted. An empty text decodes to nothing and
// succeeds.
bool Base64Decode(const std::string& text, std::string& out) {
    std::string t;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') t += c;
    out.clear();
    if (t.size() % 4 != 0) return false;
    auto val = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    for (size_t i = 0; i < t.size(); i += 4) {
        bool last = i + 4 == t.size();
        int pad = 0;
        if (last && t[i + 3] == '=') pad = t[i + 2] == '=' ? 2 : 1;
        unsigned v = 0;
        for (int k = 0; k < 4; ++k) {
            char c = t[i + static_cast<size_t>(k)];
            int d = (k >= 4 - pad) ? 0 : val(c);
            if (d < 0) return false;
            v = (v << 6) | static_cast<unsigned>(d);
        }
        out += static_cast<char>((v >> 16) & 255);
        if (pad < 2) out += static_cast<char>((v >> 8) & 255);
        if (pad < 1) out += static_cast<char>(v & 255);
    }
    return true;
}

// ------------------------------------------------------------------ keys

bool IsSingleRecordTable(const std::string& table) {
    // Compares case-insensitively. These three tables hold one row each and are imported without a
    // key.
    const std::string n = toLower(table);
    return n == "paysys" || n == "paynhif" || n == "paylasc";
}

// Picks the fields that identify a row during import. Single-record tables get no key. The fixed
// list names tables whose stored index does not separate their rows, and each listed name takes
// the schema's own spelling when the field exists. paylog maps to no key, so each of its rows is
// appended. Other tables use their primary index, or no key when they have none.
std::vector<std::string> ImportKey(Database& db, const std::string& table) {
    // Tables whose stored index does not tell their rows apart.
    static const std::map<std::string, std::vector<std::string>> identifying = {
        {"payrf07", {"EMPNO", "CODE"}},            // an employee's benefits, one per benefit code
        {"payrf09", {"BATCH", "LN"}},              // batch lines by line number
        {"payrf10", {"Empno", "FromDate", "Code"}},
        {"payrf11", {"Empno", "Date", "Code"}},
        {"payrf12", {"EmpNo", "Name"}},
        {"payrf08", {"COUNTRY"}},                  // one row per country
        {"paybranch", {"CODE"}},
        {"payrf02", {"BANKREF"}},                  // the reference employees and the company use
        {"paylog", {}},                            // the audit log only grows
    };
    const TableDef& def = db.schema(table);
    std::vector<std::string> key;
    if (IsSingleRecordTable(def.name)) return key;
    auto it = identifying.find(toLower(def.name));
    if (it != identifying.end()) {
        for (const std::string& k : it->second) key.push_back(def.field(k) ? def.field(k)->name : k);
        return key;
    }
    if (const IndexDef* pk = def.primary()) key = pk->fields;
    return key;
}

// ------------------------------------------------------------------ export

namespace {

// Shortest text that reads back as the same number, without an exponent for whole amounts
// ("500000", not "5e+05"), so that the file reads well in a spreadsheet.
std::string numberText(double v) {
    // Whole values below 1e15 in size print with no decimals. The v == 0 test turns -0.0 into 0,
    // so it never prints as '-0'. Fractions and larger values go through formatShortest.
    if (v == std::trunc(v) && std::fabs(v) < 1e15) {
        char b[32];
        std::snprintf(b, sizeof b, "%.0f", v == 0 ? 0.0 : v);
        return b;
    }
    return formatShortest(v);
}

}  // namespace

// Matches TPASSWORD, PASSWORD and MPASSWORD in any case.
bool IsPasswordField(const std::string& name) {
    for (const char* p : {"TPASSWORD", "PASSWORD", "MPASSWORD"})
        if (iequals(name, p)) return true;
    return false;
}

// The table name is resolved to its stored name first. Password columns are dropped from a copy of
// the schema unless withPasswords is set. The header and the SELECT list are then built together
// from the same fields, so their columns line up.
int ExportCsv(Database& db, const std::string& table, std::ostream& out, bool withPasswords) {
    const std::string stored = db.storedName(table);
    if (stored.empty()) throw EngineError("There is no table " + table + " in the database (zuna tables lists them)");
    TableDef def = db.schema(stored);
    if (!withPasswords)
        def.fields.erase(std::remove_if(def.fields.begin(), def.fields.end(), [](const FieldDef& f) { return IsPasswordField(f.name); }),
                         def.fields.end());
    // Pending writes are flushed so that the SELECT sees them.
    db.flushPending();
    std::string sql = "SELECT ";
    for (size_t i = 0; i < def.fields.size(); ++i) {
        if (i) {
            sql += ", ";
            out << ',';
        }
        sql += quoteIdent(def.fields[i].name);
        out << CsvQuote(def.fields[i].name);
    }
    out << "\r\n";
    // Rows come in primary-index order with rowid as the last tie-break, or in rowid order when
    // the table has no primary index. Two exports of the same data therefore match line for line.
    sql += " FROM " + quoteIdent(stored) + " ORDER BY ";
    if (const IndexDef* pk = def.primary())
        for (const std::string& f : pk->fields) sql += quoteIdent(f) + ", ";
    sql += "rowid";
    Stmt s = db.prepare(sql);
    int rows = 0;
    Value v;
    while (s.step()) {
        for (size_t i = 0; i < def.fields.size(); ++i) {
            if (i) out << ',';
            s.columnInto(static_cast<int>(i), v);
            // A null writes nothing between the commas. That gives an unquoted empty cell, which
            // the import reads back as null.
            if (v.isNull()) continue;
            switch (def.fields[i].type) {
                case FieldType::Text: out << CsvQuote(v.toString()); break;
                case FieldType::SmallInt:
                // Whole numbers and logicals are written unquoted, and logicals as true or false,
                // which convertCell accepts.
                case FieldType::Integer: out << v.toInt(); break;
                case FieldType::Float: out << numberText(v.toDouble()); break;
                case FieldType::Logical: out << (v.toBool() ? "true" : "false"); break;
                // Binary data is written as base64. Dates and times are written as text, quoted
                // only when CsvQuote needs to.
                case FieldType::Binary: out << Base64Encode(v.text()); break;
                case FieldType::Date:
                case FieldType::Time: out << CsvQuote(v.toString()); break;
            }
        }
        out << "\r\n";
        ++rows;
    }
    // The stream is checked only once, after the last row. The return value is the number of data
    // rows, header excluded.
    if (!out) throw EngineError("The export of " + stored + " could not be written");
    return rows;
}

// ------------------------------------------------------------------ import

namespace {

// The value of one cell for a field; false with the reason when it does not convert.
bool convertCell(const FieldDef& f, const CsvField& c, Value& out, std::string& why) {
    // The value is reset to null first. An unquoted empty cell is null for every type. A quoted
    // empty cell is an empty text for text fields and an empty blob for binary fields; for the
    // other types, whose text is trimmed before parsing, it is null.
    out = Value();
    if (!c.quoted && c.text.empty()) return true;
    const std::string t = Trim(c.text);
    switch (f.type) {
        case FieldType::Text:
            // Text is stored untrimmed. cutToChars measures the width in characters, and any cut
            // means the text is too long. EMPNO text is upper-cased.
            if (cutToChars(c.text, f.textWidth()) != c.text) {
                why = "is longer than the " + std::to_string(f.textWidth()) + " characters of the field";
                return false;
            }
            out = Value(iequals(f.name, "EMPNO") ? toUpper(c.text) : c.text);
            return true;
        case FieldType::SmallInt:
        case FieldType::Integer: {
            if (t.empty()) return true;
            double d;
            // Whole numbers may carry a zero fraction, so '12.0' gives 12 while '12.5' is refused.
            // SmallInt fields must also stay within -32768..32767.
            if (!parseNumber(t, d) || d != std::trunc(d)) {
                why = "is not a whole number";
                return false;
            }
            if (f.type == FieldType::SmallInt && (d < -32768 || d > 32767)) {
                why = "is outside the range -32768 to 32767";
                return false;
            }
            out = Value(static_cast<long long>(d));
            return true;
        }
        case FieldType::Float: {
            if (t.empty()) return true;
            double d;
            // Infinite and NaN values are refused even when parseNumber reads them.
            if (!parseNumber(t, d) || !std::isfinite(d)) {
                why = "is not a number";
                return false;
            }
            out = Value(d);
            return true;
        }
        case FieldType::Logical: {
            if (t.empty()) return true;
            const std::string l = toLower(t);
            // Accepts true, t, yes, y and 1, or false, f, no, n and 0, in any case.
            if (l == "true" || l == "t" || l == "yes" || l == "y" || l == "1") out = Value(true);
            else if (l == "false" || l == "f" || l == "no" || l == "n" || l == "0") out = Value(false);
            else {
                why = "is not true or false";
                return false;
            }
            return true;
        }
        case FieldType::Date: {
            if (t.empty()) return true;
            auto d = Date::parse(t);
            if (!d) {
                why = "is not a date (YYYY-MM-DD or dd/mm/yyyy)";
                return false;
            }
            out = Value(*d);
            return true;
        }
        case FieldType::Time: {
            if (t.empty()) return true;
            int h = 0, m = 0, sec = 0;
            char extra = 0;
            // The trailing %c catches text after the seconds, so '7:05:00x' scans four items and
            // is refused. Seconds are optional, so '7:05' is stored as '07:05:00'.
            int got = std::sscanf(t.c_str(), "%d:%d:%d%c", &h, &m, &sec, &extra);
            if (got < 2 || got > 3 || h < 0 || h > 23 || m < 0 || m > 59 || sec < 0 || sec > 59) {
                why = "is not a time of day (HH:MM:SS)";
                return false;
            }
            char b[16];
            std::snprintf(b, sizeof b, "%02d:%02d:%02d", h, m, sec);
            out = Value(std::string(b));
            return true;
        }
        case FieldType::Binary: {
            std::string bytes;
            // The raw cell text goes to Base64Decode, which drops blanks itself.
            if (!Base64Decode(c.text, bytes)) {
                why = "is not base64 text";
                return false;
            }
            out = Value::blob(bytes);
            return true;
        }
    }
    return true;
}

// A value in a message: at most 60 characters, bytes that are not printable text as \xHH.
std::string shown(const std::string& text) {
    // Builds a quoted excerpt of at most 60 visible units. A valid UTF-8 sequence counts as one
    // unit, a printable ASCII byte as one, and any other byte as the four characters of its \xHH
    // escape. Once a piece would pass 57 while more text follows, '...' is written instead, so the
    // dots still fit in 60; the final piece may use all 60.
    std::string out;
    size_t visible = 0, i = 0;
    const size_t n = text.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length of a UTF-8 sequence. A sequence that runs past the end or
        // is not valid is shown byte by byte.
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        std::string piece;
        if (len > 1 && i + len <= n && Utf8Valid(text.substr(i, len))) {
            piece = text.substr(i, len);
        } else {
            len = 1;
            if (c >= 0x20 && c < 0x7F) {
                piece = std::string(1, static_cast<char>(c));
            } else {
                char b[8];
                std::snprintf(b, sizeof b, "\\x%02X", c);
                piece = b;
            }
        }
        const size_t w = piece.size() > 1 && piece[0] == '\\' ? piece.size() : 1;
        if (visible + w > 57 && (i + len < n || visible + w > 60)) {
            out += "...";
            break;
        }
        out += piece;
        visible += w;
        i += len;
    }
    return "'" + out + "'";
}

// '0001' gives '1', '000' gives '0', and an empty string stays empty.
std::string stripLeadingZeros(const std::string& s) {
    size_t i = s.find_first_not_of('0');
    return i == std::string::npos ? (s.empty() ? s : "0") : s.substr(i);
}

// The employee numbers of payrf01, to tell a number that lost or gained leading zeros on its
// way through a spreadsheet ("1" beside "0001").
class EmployeeNumbers {
public:
    explicit EmployeeNumbers(Database& db) : db_(db) {}
    // Reads every EMPNO of payrf01 after flushing that table's pending writes. twinOf calls it
    // lazily, and a replace calls it again once the table is empty.
    void reload() {
        exact_.clear(), stripped_.clear();
        db_.flushPending(db_.tableState("payrf01"));
        Stmt s = db_.prepare("SELECT EMPNO FROM " + quoteIdent(db_.storedName("payrf01")));
        while (s.step()) add(s.column(0).toString());
        loaded_ = true;
    }
    // Keeps both collections current as employees are inserted, so later rows of the same import
    // are compared against them. When several stored numbers share one stripped form, the first
    // one added stays the twin.
    void add(const std::string& e) {
        exact_.insert(e);
        stripped_.emplace(stripLeadingZeros(e), e);
    }
    // The stored number that e is a twin of; empty when e is stored or has no twin.
    std::string twinOf(const std::string& e) {
        // With '0001' stored, twinOf('1') and twinOf('01') give '0001', and twinOf('0001') gives
        // the empty string.
        if (!loaded_) reload();
        if (exact_.count(e)) return {};
        auto it = stripped_.find(stripLeadingZeros(e));
        return it == stripped_.end() ? std::string() : it->second;
    }

private:
    Database& db_;
    bool loaded_ = false;
    std::unordered_set<std::string> exact_;
    std::unordered_map<std::string, std::string> stripped_;
};

bool isPasswordField(const std::string& name) { return IsPasswordField(name); }

// One file into one table, inside the caller's transaction.
ImportResult importTable(TdmPayroll& dm, const std::string& table, std::istream& in, const std::string& fileName,
                         bool replace, EmployeeNumbers& employees) {
    // Runs inside the caller's open transaction and uses the shared EmployeeNumbers. With replace,
    // it empties the table before reading any row.
    Database& db = dm.db();
    const std::string stored = db.storedName(table);
    if (stored.empty()) throw EngineError("There is no table " + table + " in the database (zuna tables lists them)");
    const TableDef def = db.schema(stored);
    const std::string at = fileName + " line ";

    CsvReader reader(in, fileName);
    CsvRecord header;
    if (!reader.next(header)) throw EngineError(fileName + ": the file is empty; its first line names the fields");
    std::vector<int> fieldOf;  // column -> field of the table
    // Each header cell, trimmed, must name a field of the table, and no field may be named twice.
    // A name that is not UTF-8 is shown escaped in the message. fieldOf[c] is then the field index
    // of column c.
    for (size_t c = 0; c < header.fields.size(); ++c) {
        const std::string name = Trim(header.fields[c].text);
        if (name.empty())
            throw EngineError(at + std::to_string(header.line) + ", column " + std::to_string(c + 1) +
                              ": the header names no field");
        int fi = Utf8Valid(name) ? def.fieldIndex(name) : -1;
        if (fi < 0)
            throw EngineError(at + std::to_string(header.line) + ", field " + (Utf8Valid(name) ? name : shown(name)) + ": table " + stored +
                              " has no such field");
        for (size_t k = 0; k < c; ++k)
            if (fieldOf[k] == fi)
                throw EngineError(at + std::to_string(header.line) + ", field " + name +
                                  ": the header names the field twice");
        fieldOf.push_back(fi);
    }
    const bool single = IsSingleRecordTable(stored);
    const std::vector<std::string> key = ImportKey(db, stored);
    std::vector<size_t> keyCols;
    // Every key field must have a column. keyCols holds those columns in key order, so payrf07
    // needs EMPNO and CODE columns, wherever they stand.
    for (const std::string& k : key) {
        size_t c = 0;
        while (c < fieldOf.size() && !iequals(def.fields[static_cast<size_t>(fieldOf[c])].name, k)) ++c;
        if (c == fieldOf.size())
            throw EngineError(at + std::to_string(header.line) + ": the header has no field " + k +
                              ", which tells the rows of " + stored + " apart");
        keyCols.push_back(c);
    }
    // EMPNO's column, if there is one, is used for the leading-zeros check below.
    int empnoCol = -1;
    for (size_t c = 0; c < fieldOf.size(); ++c)
        if (iequals(def.fields[static_cast<size_t>(fieldOf[c])].name, "EMPNO")) empnoCol = static_cast<int>(c);
    const bool employeeTable = iequals(stored, "payrf01");

    // Passwords the file does not carry stay as they are stored, also through a replace.
    std::vector<int> keptPasswords;
    for (size_t i = 0; i < def.fields.size(); ++i)
        if (isPasswordField(def.fields[i].name) &&
            std::find(fieldOf.begin(), fieldOf.end(), static_cast<int>(i)) == fieldOf.end())
            keptPasswords.push_back(static_cast<int>(i));
    std::map<std::string, std::vector<Value>> storedPasswords;  // key text -> passwords

    ImportResult result;
    result.table = stored;
    if (replace) {
        db.flushPending();
        // Before a replace deletes the rows, the passwords the file lacks are saved under each old
        // row's key values joined with 0x1F. A single-record table saves its one row under the
        // empty key, and a table without a key keeps no passwords.
        if (!keptPasswords.empty() && (single || !keyCols.empty())) {
            Table old(db, stored);
            old.open();
            std::vector<int> keyFields;
            for (size_t c : keyCols) keyFields.push_back(fieldOf[c]);
            for (old.first(); !old.eof(); old.next()) {
                std::string k;
                for (int f : keyFields) k += old.value(f).toString() + '\x1f';
                auto& v = storedPasswords[k];
                for (int f : keptPasswords) v.push_back(old.value(f));
            }
            old.close();
        }
        // After the table is emptied, bump marks its state as changed. For payrf01 the employee
        // numbers are reloaded, so the twin check no longer sees the deleted numbers.
        db.exec("DELETE FROM " + quoteIdent(stored));
        db.bump(db.tableState(stored));
        if (employeeTable) employees.reload();
    }
    Table tab(db, stored);
    // Rows are written through the record rules dm attaches to tab.
    dm.AttachRecordRules(tab);
    tab.open();
    std::vector<Value> keyValues(keyCols.size());
    // keyFields is the list of key field names joined by ';', in the form locate takes.
    std::string keyFields;
    for (size_t k = 0; k < keyCols.size(); ++k)
        keyFields += (k ? ";" : "") + def.fields[static_cast<size_t>(fieldOf[keyCols[k]])].name;
    std::unique_ptr<EmployeeRecordMaker> maker;
    // For payrf01, each new employee also gets detail rows from EmployeeRecordMaker.
    if (employeeTable) maker = std::make_unique<EmployeeRecordMaker>(db);

    std::unordered_map<std::string, int> seen;  // key -> line
    std::vector<Value> values;
    CsvRecord rec;
    int rows = 0;
    while (reader.next(rec)) {
        const std::string here = at + std::to_string(rec.line);
        // Every row needs exactly as many cells as the header, and a single-record table accepts
        // only one row.
        if (rec.fields.size() != fieldOf.size())
            throw EngineError(here + ": " + std::to_string(rec.fields.size()) + " fields where the header names " +
                              std::to_string(fieldOf.size()));
        if (single && ++rows > 1)
            throw EngineError(here + ": table " + stored + " holds a single record, and the file has more than one row");
        values.assign(rec.fields.size(), Value());
        for (size_t c = 0; c < rec.fields.size(); ++c) {
            const FieldDef& f = def.fields[static_cast<size_t>(fieldOf[c])];
            // Each cell must be UTF-8 before it is converted. The first cell that fails stops the
            // whole import, naming its line and field.
            if (!Utf8Valid(rec.fields[c].text))
                throw EngineError(here + ", field " + f.name + ": " + shown(rec.fields[c].text) +
                                  " is not UTF-8 text (save the file as UTF-8)");
            std::string why;
            if (!convertCell(f, rec.fields[c], values[c], why))
                throw EngineError(here + ", field " + f.name + ": " + shown(rec.fields[c].text) + " " + why);
        }
        std::string keyText;
        for (size_t c : keyCols) {
            const FieldDef& f = def.fields[static_cast<size_t>(fieldOf[c])];
            // Key cells may not be empty. Their texts joined with 0x1F identify the row, and a
            // second row with the same key in the file is refused, naming the line of the first.
            if (values[c].isNull()) throw EngineError(here + ", field " + f.name + ": the field identifies the row and is empty");
            keyText += values[c].toString() + '\x1f';
        }
        if (!keyCols.empty()) {
            auto [it, fresh] = seen.emplace(keyText, rec.line);
            if (!fresh) {
                const FieldDef& f = def.fields[static_cast<size_t>(fieldOf[keyCols.front()])];
                throw EngineError(here + ", field " + f.name + ": " + shown(values[keyCols.front()].toString()) +
                                  " repeats the row of line " + std::to_string(it->second));
            }
        }
        // A non-empty EMPNO that equals a stored number except for leading zeros is refused, e.g.
        // '1' when '0001' exists.
        if (empnoCol >= 0 && !values[static_cast<size_t>(empnoCol)].isNull()) {
            const std::string e = values[static_cast<size_t>(empnoCol)].toString();
            const std::string twin = employees.twinOf(e);
            if (!twin.empty())
                throw EngineError(here + ", field EMPNO: " + shown(e) + " differs from the employee " + twin +
                                  " only by leading zeros (has the file been through a spreadsheet?)");
        }

        try {
            bool inserting = false;
            // A single-record table edits its one row, or appends it when the table is empty. A
            // keyed table edits the row that locate finds and appends otherwise. A table without a
            // key always appends.
            if (single) {
                if (tab.isEmpty()) {
                    tab.append();
                    inserting = true;
                } else {
                    tab.first();
                    tab.edit();
                }
            } else if (!keyCols.empty()) {
                for (size_t k = 0; k < keyCols.size(); ++k) keyValues[k] = values[keyCols[k]];
                if (tab.locate(keyFields, keyValues)) {
                    tab.edit();
                } else {
                    tab.append();
                    inserting = true;
                }
            } else {
                tab.append();
                inserting = true;
            }
            for (size_t c = 0; c < fieldOf.size(); ++c) {
                // An empty cell of a new row leaves the table's value for new records.
                if (inserting && values[c].isNull()) continue;
                // On an edit, empty cells are written as null, so they clear the stored value.
                tab.setValue(fieldOf[c], values[c]);
            }
            // Saved passwords go back only onto inserted rows whose key was in the table before
            // the replace. Edited rows keep theirs, because their password fields are never set.
            if (inserting && !storedPasswords.empty()) {
                auto kept = storedPasswords.find(single ? std::string() : keyText);
                if (kept != storedPasswords.end())
                    for (size_t k = 0; k < keptPasswords.size(); ++k) tab.setValue(keptPasswords[k], kept->second[k]);
            }
            tab.post();
            ++result.rows;
            if (inserting) {
                ++result.inserted;
                if (maker) {
                    const std::string e = tab.asString("EMPNO");
                    result.detailRows += maker->create(e);
                    employees.add(e);
                }
            } else {
                ++result.updated;
            }
        } catch (const EngineError& e) {
            // Errors from the table are raised again with the file and line in front.
            throw EngineError(here + ": " + e.what());
        } catch (const SilentAbort&) {
            // A SilentAbort becomes an error that names the row as refused.
            throw EngineError(here + ": the row was refused");
        }
    }
    tab.close();
    return result;
}

// Rows of the month's transactions and the tax history left without their employee.
void checkNoOrphans(Database& db, const std::set<std::string>& replaced) {
    // Flushes first so that the query sees the imported rows, and skips tables that do not exist.
    // The first table with orphans stops the import, giving their count and the smallest orphaned
    // EMPNO.
    db.flushPending();
    const std::string emp = quoteIdent(db.storedName("payrf01"));
    for (const char* t : {"payrf00", "payrf04"}) {
        const std::string name = db.storedName(t);
        if (name.empty()) continue;
        Stmt s = db.prepare("SELECT count(*), min(EMPNO) FROM " + quoteIdent(name) + " WHERE EMPNO NOT IN (SELECT EMPNO FROM " +
                            emp + ")");
        if (!s.step() || s.columnInt(0) == 0) continue;
        throw EngineError("The import would leave " + std::to_string(s.columnInt(0)) + " rows of " + name +
                          " without their employee (the first: " + shown(s.column(1).toString()) + "); replace " + name +
                          " in the same command, or import the employees without --replace");
    }
    (void)replaced;
}

}  // namespace

std::vector<ImportResult> ImportCsvFiles(TdmPayroll& dm, std::vector<ImportSource> files, const ImportOptions& o) {
    Database& db = dm.db();
    // Every table name is checked before any file is read.
    for (const ImportSource& f : files)
        if (db.storedName(f.table).empty())
            throw EngineError("There is no table " + f.table + " in the database (zuna tables lists them)");
    // The employees first, so that the rows of the other tables find theirs.
    std::stable_partition(files.begin(), files.end(), [&](const ImportSource& f) { return iequals(db.storedName(f.table), "payrf01"); });
    // stable_partition keeps the other files in the order given, and results come back in this new
    // order.
    std::vector<ImportResult> results;
    EmployeeNumbers employees(db);
    std::set<std::string> replaced;
    // One transaction spans all files. A dry run still reads and checks everything and then rolls
    // it back.
    Transaction t(db);
    for (const ImportSource& f : files) {
        std::unique_ptr<std::ifstream> file;
        std::istream* in = f.stream;
        // A source without a stream is opened from its path in binary mode, so CR bytes reach the
        // reader unchanged.
        if (!in) {
            file = std::make_unique<std::ifstream>(f.path, std::ios::binary);
            if (!*file) throw EngineError("Cannot read the file " + f.path);
            in = file.get();
        }
        results.push_back(importTable(dm, f.table, *in, f.path, o.replace, employees));
        if (o.replace) replaced.insert(toLower(results.back().table));
    }
    // The orphan check runs only when payrf01 was replaced, and only after every file, so a
    // replace of payrf00 or payrf04 in the same call is taken into account.
    if (replaced.count("payrf01")) checkNoOrphans(db, replaced);
    if (o.dryRun) t.rollback();
    else t.commit();
    return results;
}

// Single-file forms: one source, replace as given, and its one result.
ImportResult ImportCsv(TdmPayroll& dm, const std::string& table, const std::string& path, bool replace) {
    ImportOptions o;
    o.replace = replace;
    return ImportCsvFiles(dm, {ImportSource{table, path, nullptr}}, o).front();
}

ImportResult ImportCsv(TdmPayroll& dm, const std::string& table, std::istream& in, const std::string& fileName,
                       bool replace) {
    ImportOptions o;
    o.replace = replace;
    return ImportCsvFiles(dm, {ImportSource{table, fileName, &in}}, o).front();
}

// Checks for well-formed UTF-8. Only lead bytes C2..F4 start a sequence, so C0, C1 and F5 and
// above are refused. Continuation bytes must have the form 10xxxxxx, and a sequence cut off by the
// end fails. The decoded value must not be an overlong three- or four-byte form, lie above
// U+10FFFF, or fall in the surrogate range D800..DFFF.
bool Utf8Valid(const std::string& s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        unsigned cp;
        if (c >= 0xC2 && c <= 0xDF) len = 2, cp = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF) len = 3, cp = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4) len = 4, cp = c & 0x07;
        else return false;
        if (i + len > n) return false;
        for (size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

}  // namespace zuna

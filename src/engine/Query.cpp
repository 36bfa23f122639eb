/*
 * Runs a SQL statement when the dataset opens and keeps every result row in memory, packed into
 * one byte string, so the dataset is read-only. doOpen adapts the SQL for text columns of the
 * tables it names, binds named parameters, builds the field definitions and packs each row, with
 * rowStart_ holding each row's offset. buildRows then fills view_ with packed row indices, either
 * all of them or those that pass the filter. loadRow and unpack decode one view position back into
 * Values, and positionOf maps a row index back to its view position.
 */
#include <cstring>
#include <strings.h>

#include <set>

#include "engine/Dataset.h"
#include "engine/SqlDialect.h"

namespace zuna {

Query::Query(Database& db, std::string sql) : Dataset(db), sql_(std::move(sql)) { name_ = "Query"; }

// Closing first makes the next open run the new text instead of keeping the old rows.
void Query::setSql(const std::string& sql) {
    close();
    sql_ = sql;
}

// Names are stored lowercased, and doOpen looks them up lowercased too, so :Emp and :emp are the
// same parameter.
void Query::setParam(const std::string& name, const Value& v) { params_[toLower(name)] = v; }

void Query::checkWritable() const { throw EngineError(describe() + ": the result of a query cannot be changed"); }

// isText drops a qualifier, so "e.NAME" checks "NAME". It asks the named tables in statement order
// and takes the first table that has that column, whatever the qualifier was. A column found in no
// table counts as not text.
std::string Query::adaptedSql() const {
    // Tables named by the statement: identifiers that are tables of the database.
    std::vector<std::string> tables;
    for (const auto& t : tokenizeSql(sql_))
        if (t.kind == SqlToken::Ident && db_.tableExists(t.text)) tables.push_back(t.text);
    auto isText = [&](const std::string& name) {
        std::string col = name;
        auto dot = col.find('.');
        if (dot != std::string::npos) col = col.substr(dot + 1);
        for (const auto& t : tables) {
            const FieldDef* f = db_.schema(t).field(col);
            if (f) return f->type == FieldType::Text;
        }
        return false;
    };
    return adaptSql(sql_, isText);
}

// Matching ignores case. A declaration starting with TEXT is Text, with the width read after the
// first '(' ("TEXT(40)" gives 40; plain "TEXT" gives 0). Other types must match a whole name
// exactly, and anything else yields fallback.
static FieldType typeFromDecl(const std::string& decl, FieldType fallback, int& width) {
    std::string d = toUpper(decl);
    width = 0;
    if (d.rfind("TEXT", 0) == 0) {
        auto p = d.find('(');
        width = p == std::string::npos ? 0 : std::atoi(d.c_str() + p + 1);
        return FieldType::Text;
    }
    if (d == "SMALLINT") return FieldType::SmallInt;
    if (d == "FLOAT") return FieldType::Float;
    if (d == "DATE") return FieldType::Date;
    if (d == "TIME") return FieldType::Time;
    if (d == "LOGICAL") return FieldType::Logical;
    if (d == "BINARY") return FieldType::Binary;
    if (d == "INTEGER") return FieldType::Integer;
    return fallback;
}

void Query::doOpen() {
    if (sql_.empty()) throw EngineError("The query has no SQL text");
    // Pending dataset changes are written first so the statement sees them.
    db_.flushPending();
    std::string text = adaptedSql();
    Stmt s = db_.prepare(text);
    // Bind the parameters the statement names.
    for (const auto& t : tokenizeSql(sql_)) {
        if (t.kind != SqlToken::Param) continue;
        auto it = params_.find(toLower(t.text));
        // Every :name in the text needs a value even when it is not bound. One that the prepared
        // statement does not report is skipped when binding.
        if (it == params_.end()) throw EngineError("The query parameter :" + t.text + " has no value");
        if (s.hasParameter(t.text)) s.bind(t.text, it->second);
    }
    packed_.clear();
    packed_.shrink_to_fit();
    rowStart_.clear();
    int n = s.columnCount();
    std::vector<FieldDef> defs;
    std::vector<bool> typed(static_cast<size_t>(n), false);
    std::set<std::string> seen;
    for (int i = 0; i < n; ++i) {
        std::string name = s.columnName(i);
        std::string base = name;
        // Duplicate names get a numbered suffix, compared without case: ID, id and ID become ID,
        // id_1 and ID_2.
        for (int k = 1; seen.count(toLower(name)); ++k) name = base + "_" + std::to_string(k);
        seen.insert(toLower(name));
        int w = 0;
        std::string decl = s.columnDeclType(i);
        FieldType t = typeFromDecl(decl, FieldType::Text, w);
        // Columns with a declared type keep it. Expression columns start as Text until their first
        // non-null value decides.
        typed[static_cast<size_t>(i)] = !decl.empty();
        defs.emplace_back(name, t, w);
    }
    Value v;
    auto put = [this](const void* p, size_t len) { packed_.append(static_cast<const char*>(p), len); };
    while (s.step()) {
        rowStart_.push_back(packed_.size());
        for (int i = 0; i < n; ++i) {
            v = s.column(i);
            const auto k = v.kind();
            // An expression column takes its type from its first value.
            if (!typed[static_cast<size_t>(i)] && !v.isNull()) {
                defs[static_cast<size_t>(i)].type = k == Value::Kind::Real  ? FieldType::Float
                                                    : k == Value::Kind::Int ? FieldType::Integer
                                                    : k == Value::Kind::Blob ? FieldType::Binary
                                                                             : FieldType::Text;
                typed[static_cast<size_t>(i)] = true;
            }
            // Row layout: one kind byte, then an 8-byte int64 or double in host byte order, or a
            // 4-byte length followed by the bytes. Null has no payload. A row (5, NULL, "ab")
            // takes 9 + 1 + 7 = 17 bytes.
            packed_.push_back(static_cast<char>(k));
            switch (k) {
                case Value::Kind::Null: break;
                case Value::Kind::Int: {
                    const std::int64_t x = v.toInt();
                    put(&x, sizeof x);
                    break;
                }
                case Value::Kind::Real: {
                    const double x = v.toDouble();
                    put(&x, sizeof x);
                    break;
                }
                case Value::Kind::Text:
                case Value::Kind::Blob: {
                    const std::string& t = v.text();
                    const std::uint32_t len = static_cast<std::uint32_t>(t.size());
                    put(&len, sizeof len);
                    put(t.data(), t.size());
                    break;
                }
            }
        }
    }
    setupFields(std::move(defs));
    // The rows come from a statement and not from one table, so no table state is attached.
    tableState_ = nullptr;
}

// Reads in the same order that doOpen wrote. out must already hold at least columns elements, and
// each one is overwritten in place.
void Query::unpack(size_t row, std::vector<Value>& out, int columns) const {
    const char* p = packed_.data() + rowStart_[row];
    for (int i = 0; i < columns; ++i) {
        Value& v = out[static_cast<size_t>(i)];
        const auto k = static_cast<Value::Kind>(*p++);
        switch (k) {
            case Value::Kind::Null: v.setNull(); break;
            case Value::Kind::Int: {
                std::int64_t x;
                std::memcpy(&x, p, sizeof x);
                p += sizeof x;
                v.setInt(x);
                break;
            }
            case Value::Kind::Real: {
                double x;
                std::memcpy(&x, p, sizeof x);
                p += sizeof x;
                v.setReal(x);
                break;
            }
            case Value::Kind::Text:
            case Value::Kind::Blob: {
                std::uint32_t len;
                std::memcpy(&len, p, sizeof len);
                p += sizeof len;
                v.setText(p, len, k == Value::Kind::Blob);
                p += len;
                break;
            }
        }
    }
}

void Query::buildRows() {
    view_.clear();
    const bool useFilter = filtered_ && filter_;
    // Without an active filter the view is every row in order: 0, 1, 2, and so on.
    if (!useFilter) {
        view_.resize(rowStart_.size());
        for (size_t r = 0; r < rowStart_.size(); ++r) view_[r] = static_cast<std::int64_t>(r);
        return;
    }
    // Each row is decoded into cur and the filter reads fields through get. Only the indices of
    // matching rows are kept.
    std::vector<Value> cur(static_cast<size_t>(storedCount_));
    auto get = [&](int i) -> Value { return cur[static_cast<size_t>(i)]; };
    for (size_t r = 0; r < rowStart_.size(); ++r) {
        unpack(r, cur, storedCount_);
        if (filter_->matches(get)) view_.push_back(static_cast<std::int64_t>(r));
    }
}

void Query::loadRow(int pos, std::vector<Value>& buf) {
    unpack(static_cast<size_t>(view_[static_cast<size_t>(pos)]), buf, storedCount_);
}

// id is an index into the packed rows. The scan is linear, and it gives -1 when the filter hid the
// row or the index is out of range.
int Query::positionOf(std::int64_t id) {
    for (size_t i = 0; i < view_.size(); ++i)
        if (view_[i] == id) return static_cast<int>(i);
    return -1;
}

}  // namespace zuna

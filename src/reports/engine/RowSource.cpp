/*
 * Implements two row sources. One passes cursor moves and field reads through to an engine
 * dataset; the other keeps rows of Values in memory with a position index. In both, first() is
 * false on an empty source and next() is false at the end. The in-memory source answers
 * out-of-range reads with a null Value.
 */
#include "reports/engine/RowSource.h"

#include <stdexcept>

#include "engine/Database.h"
#include "engine/Dataset.h"

namespace zuna::report {

// ------------------------------------------------------------------ DatasetSource

bool DatasetSource::first() {
    // A closed dataset is opened before moving. Being at eof straight after first() means there
    // are no rows.
    if (!ds_.active()) ds_.open();
    ds_.first();
    return !ds_.eof();
}

bool DatasetSource::next() {
    ds_.next();
    return !ds_.eof();
}

void DatasetSource::prior() { ds_.prior(); }

int DatasetSource::fieldIndex(const std::string& name) const { return ds_.fieldIndex(name); }

std::string DatasetSource::text(int field) { return ds_.asString(field); }

double DatasetSource::number(int field) { return ds_.asFloat(field); }

// Only SmallInt, Float and Integer fields count as numeric, so masks and spreadsheet numbers apply
// to those types alone.
bool DatasetSource::isNumeric(int field) const {
    switch (ds_.fieldDef(field).type) {
        case FieldType::SmallInt:
        case FieldType::Float:
        case FieldType::Integer: return true;
        default: return false;
    }
}

bool DatasetSource::isNull(int field) { return ds_.isNull(field); }

bool DatasetSource::isDate(int field) const { return ds_.fieldDef(field).type == FieldType::Date; }

// On a null date, y, m and d are left untouched and the result is false.
bool DatasetSource::date(int field, int& y, int& m, int& d) {
    const Date v = ds_.asDate(field);
    if (v.isNull()) return false;
    y = v.year, m = v.month, d = v.day;
    return true;
}

// ------------------------------------------------------------------ MemorySource

MemorySource::MemorySource(std::vector<std::string> fields) : fields_(std::move(fields)) {
    // Names are keyed in lower case so lookups ignore letter case. If two names differ only in
    // case, emplace keeps the first index.
    for (size_t i = 0; i < fields_.size(); ++i) index_.emplace(toLower(fields_[i]), static_cast<int>(i));
}

// Rejecting rows of the wrong length keeps every stored row as wide as fields_, which at() relies
// on.
void MemorySource::addRow(std::vector<Value> values) {
    if (values.size() != fields_.size())
        throw std::invalid_argument("MemorySource: a row of " + std::to_string(values.size()) + " values for " +
                                    std::to_string(fields_.size()) + " fields");
    rows_.push_back(std::move(values));
}

bool MemorySource::first() {
    pos_ = 0;
    return !rows_.empty();
}

// With no following row, pos_ stays on the last row.
bool MemorySource::next() {
    if (pos_ + 1 < rows_.size()) {
        ++pos_;
        return true;
    }
    return false;
}

void MemorySource::prior() {
    if (pos_ > 0) --pos_;
}

int MemorySource::fieldIndex(const std::string& name) const {
    auto it = index_.find(toLower(name));
    return it == index_.end() ? -1 : it->second;
}

// An empty source or a field out of range gives a shared null Value, so text(), number() and
// isNull() still answer.
const Value& MemorySource::at(int field) const {
    static const Value null;
    if (rows_.empty() || field < 0 || static_cast<size_t>(field) >= fields_.size()) return null;
    return rows_[pos_][static_cast<size_t>(field)];
}

std::string MemorySource::text(int field) { return at(field).toString(); }

double MemorySource::number(int field) { return at(field).toDouble(); }

// Judged from the current row's value, so the answer can change from row to row.
bool MemorySource::isNumeric(int field) const {
    if (rows_.empty()) return false;
    return at(field).isNumber();
}

bool MemorySource::isNull(int field) { return at(field).isNull(); }

}  // namespace zuna::report

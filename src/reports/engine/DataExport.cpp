/*
 * Turns a banded Report into a flat DataTable and writes it as CSV, XML or an XLSX workbook.
 * DataCollector runs the report's data source as printing would: it binds fields, opens and closes
 * groups when keys change, runs before-print handlers and adds sums. Instead of drawing bands, it
 * writes cells into columns named after headings found in the layout. Detail bands give Detail
 * rows, while group footers and the summary give Total rows, unless a record group gathers its
 * header, details and footers into one row. The writers then read only the table: CSV keeps detail
 * rows, XML marks totals, and XLSX writes totals in bold.
 */
#include "reports/engine/DataExport.h"

#include <QBuffer>
#include <QString>
#include <QXmlStreamWriter>

#include <xlsxwriter.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <ostream>
#include <sstream>
#include <unordered_map>

#include "reports/engine/Mask.h"

namespace zuna::report {

// Total rows from footers and the summary are not counted.
size_t DataTable::detailRows() const {
    return static_cast<size_t>(std::count_if(rows.begin(), rows.end(), [](const DataLine& l) { return l.kind == DataRowKind::Detail; }));
}

// Finite values are written in fixed notation with the shortest digits that read back to the same
// double, so no exponent appears: 1e20 gives "100000000000000000000" and 0.1 gives "0.1".
// Infinities and NaN take the default form.
std::string plainNumber(double v) {
    if (v == 0) return "0";  // also -0
    // Leaves room for the longest fixed form of a double; the smallest values need more than 320
    // characters.
    char buf[400];
    auto r = std::isfinite(v) ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed)
                              : std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

namespace {

// Decimal places a mask prints (its first section); -1 without a mask.
int maskDecimals(const std::string& mask) {
    // Only the first ';' section counts, and only '0' or '#' after a '.' outside quotes:
    // "#,##0.00;(#,##0.00)" gives 2, "0" gives 0, and an empty mask gives -1.
    if (mask.empty()) return -1;
    std::string first = mask.substr(0, mask.find(';'));
    int n = 0;
    bool after = false;
    char quote = 0;
    for (char c : first) {
        if (quote) {
            if (c == quote) quote = 0;
            continue;
        }
        if (c == '\'' || c == '"') quote = c;
        else if (c == '.') after = true;
        else if (after && (c == '0' || c == '#')) ++n;
    }
    return n;
}

// The value as the mask prints it: the printed text read back, so that the export and the
// page agree to the last digit.
double asPrinted(double v, const std::string& mask) {
    // The absolute value is formatted with a plain mask of the same decimals and read back, and
    // the sign is put back after. A value such as -0.004 at 2 decimals reads back as 0 and stays
    // 0, not -0.
    const int d = maskDecimals(mask);
    if (d < 0 || !std::isfinite(v)) return v;
    const double r = std::strtod(formatMask(std::fabs(v), "0." + std::string(static_cast<size_t>(d), '0')).c_str(), nullptr);
    return v < 0 && r != 0 ? -r : r;
}

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx), so a name with one two-byte
// letter counts that letter once.
size_t displayWidth(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string trim(std::string s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// "Net Pay :", "NET PAY DUE ==========>" -> "Net Pay", "NET PAY DUE".
std::string cleanHeading(std::string s) {
    s = trim(std::move(s));
    while (!s.empty() && std::string(" :=>").find(s.back()) != std::string::npos) s.pop_back();
    return trim(std::move(s));
}

// Compares the horizontal spans [a, a+aw) and [b, b+bw). For a=10, aw=20, b=25, bw=10 the overlap
// is 30-25=5. Spans that only touch give 0, and spans apart give a negative amount; only more than
// 0.1 counts.
bool overlaps(double a, double aw, double b, double bw, double* amount = nullptr) {
    double o = std::min(a + aw, b + bw) - std::max(a, b);
    if (amount) *amount = o;
    return o > 0.1;
}

}  // namespace

// ------------------------------------------------------------------ collecting

class DataCollector final : public DataRow {
public:
    // The DataRow that bands' own exportCells callbacks write into; the collector also fills it
    // itself from elements. row_ is the line being built and t_ the table it goes into.
    explicit DataCollector(Report& r) : r_(r) {}
    DataTable run();

    // The column keeps the mask of the first number it was given, and the stored value is rounded
    // as that mask prints it.
    void number(const std::string& column, double value, const std::string& mask) override {
        DataCell& c = cell(column);
        c.type = CellType::Number;
        c.number = asPrinted(value, mask);
        note(column, c, mask);
    }
    void text(const std::string& column, const std::string& value) override {
        DataCell& c = cell(column);
        // An empty string gives an Empty cell, so blanks never make a column a text column.
        c.type = value.empty() ? CellType::Empty : CellType::Text;
        c.text = value;
        note(column, c, {});
    }
    void date(const std::string& column, int y, int m, int d) override {
        DataCell& c = cell(column);
        char buf[16];
        // Stored as yyyy-mm-dd text, 10 characters, which is the width note() counts for dates.
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
        c.type = CellType::Date;
        c.text = buf;
        note(column, c, {});
    }

private:
    // The first sight of a heading creates its column, with the heading's own width as the
    // starting width. x stays -1 for columns that have no place on the detail line, so totals()
    // never places a figure under them.
    size_t columnIndex(const std::string& heading, double x = -1, double w = 0) {
        auto it = index_.find(heading);
        if (it != index_.end()) return it->second;
        DataColumn col;
        col.heading = heading;
        col.width = displayWidth(heading);
        col.x = x, col.w = w;
        t_.columns.push_back(std::move(col));
        index_.emplace(heading, t_.columns.size() - 1);
        return t_.columns.size() - 1;
    }
    DataCell& cell(const std::string& heading) {
        size_t i = columnIndex(heading);
        // Grows the row to reach the column; cells it skips stay Empty.
        if (row_.cells.size() <= i) row_.cells.resize(i + 1);
        return row_.cells[i];
    }
    void note(const std::string& heading, const DataCell& c, const std::string& mask) {
        // index_[heading] always exists here, because cell() created the column first.
        DataColumn& col = t_.columns[index_[heading]];
        size_t w = 0;
        switch (c.type) {
            // Number wins over any earlier type, Date only replaces Empty or Text, and Text only
            // fills Empty. One number therefore makes the whole column numeric, even if other rows
            // held text.
            case CellType::Number:
                if (col.type != CellType::Number) col.type = CellType::Number;
                if (col.mask.empty()) col.mask = mask;
                // The width is measured with the column's mask, not the cell's own, so every row
                // is measured the same way.
                w = displayWidth(formatMask(c.number, col.mask));
                break;
            case CellType::Date:
                if (col.type == CellType::Empty || col.type == CellType::Text) col.type = CellType::Date;
                w = 10;
                break;
            case CellType::Text:
                if (col.type == CellType::Empty) col.type = CellType::Text;
                w = displayWidth(c.text);
                break;
            case CellType::Empty: break;
        }
        col.width = std::max(col.width, w);
    }

    void resolve(Band* b);
    bool prepare(Band& b);
    // Only visible fields, computed texts and numbers are exported; an element whose column was
    // set to empty text is left out.
    bool exported(const Element& e) const {
        if (!e.visible) return false;
        if (e.kind != ElementKind::Field && e.kind != ElementKind::Computed && e.kind != ElementKind::Number) return false;
        return !(e.columnSet && e.column.empty());
    }
    const std::string& heading(Band& b, const Element& e);
    void elementCell(const std::string& heading, Element& e);
    void bandCells(Band& b);
    void totals(Band& b, const std::string& group);
    void addSums();
    void startRow();
    void emitRow();
    void openGroups(size_t from);
    void closeGroups(size_t from);

    Report& r_;
    RowSource* src_ = nullptr;
    DataTable t_;
    std::unordered_map<std::string, size_t> index_;
    std::map<const Element*, std::string> headings_;
    std::vector<Group*> groups_;   // in use, outermost first
    std::vector<std::string> keyValues_;
    std::vector<bool> keyColumn_;  // the group gives a key column
    int record_ = -1;              // index into groups_ of the record group
    bool inRecord_ = false;
    DataLine row_;
};

// Binds each field name to its source index once before any row is read. A missing source or
// unknown field throws ReportError, so no partial table is built.
void DataCollector::resolve(Band* b) {
    if (!b) return;
    for (auto& e : b->elements_) {
        if (e->kind != ElementKind::Field) continue;
        if (!src_) throw ReportError("Report " + r_.name + ": the field " + e->field + " of band " + b->name() + " has no data source");
        e->fieldIndex_ = src_->fieldIndex(e->field);
        if (e->fieldIndex_ < 0)
            throw ReportError("Report " + r_.name + ": the data source has no field " + e->field + " (band " + b->name() + ")");
    }
}

bool DataCollector::prepare(Band& b) {
    if (!b.enabled) return false;
    // Page and column breaks mean nothing in a table, so they are cleared before the before-print
    // handler can set them.
    b.pageBreak_ = b.columnBreak_ = false;
    // A disabled band, or a before-print handler that returns false, counts as not printed and
    // gives no cells.
    if (b.beforePrint && !b.beforePrint(b)) return false;
    // Sums count only details that would print; run() adds them itself when the detail band is
    // disabled.
    if (&b == r_.detail_.get()) addSums();
    return true;
}

void DataCollector::addSums() {
    for (auto& s : r_.sums_) {
        double v = 0;
        // A field sum reads the current row, with null counted as 0. A sum with neither a field
        // nor a value function adds 0.
        if (s->fieldIndex_ >= 0)
            v = src_->isNull(s->fieldIndex_) ? 0.0 : src_->number(s->fieldIndex_);
        else if (s->value_)
            v = s->value_();
        s->add(v);
    }
}

const std::string& DataCollector::heading(Band& b, const Element& e) {
    // Cached per element, so an element keeps the same heading on every row and the duplicate
    // check below runs once for it.
    auto found = headings_.find(&e);
    if (found != headings_.end()) return found->second;
    std::string h;
    if (e.columnSet) h = e.column;
    // A list: the column header's texts standing above the element, top to bottom.
    Band* ch = r_.columnHeader_.get();
    // Only for detail elements: the column header's labels and computed texts count when they
    // overlap at least half of the narrower width. A label at x=10, w=30 over an element at x=20,
    // w=20 overlaps by 20, which is at least 10. Stacked labels "Gross" above "Pay" give "Gross
    // Pay".
    if (h.empty() && ch && b.type() == BandType::Detail) {
        std::vector<const Element*> above;
        for (auto& l : ch->elements_)
            if ((l->kind == ElementKind::Label || l->kind == ElementKind::Computed) && l->visible) {
                double o = 0;
                if (overlaps(l->x, l->w, e.x, e.w, &o) && o >= 0.5 * std::min(l->w, e.w)) above.push_back(l.get());
            }
        std::stable_sort(above.begin(), above.end(), [](const Element* a, const Element* c) { return a->y < c->y || (a->y == c->y && a->x < c->x); });
        for (const Element* l : above) {
            std::string part = cleanHeading(l->kind == ElementKind::Label ? l->text : (l->compute ? l->compute() : std::string()));
            if (part.empty()) continue;
            h += (h.empty() ? "" : " ") + part;
        }
    }
    // A form: the label in front of it on the same line.
    if (h.empty()) {
        const Element* best = nullptr;
        for (auto& l : b.elements_) {
            if (l->kind != ElementKind::Label || l.get() == &e) continue;
            // A label is on the element's line when its top lies within half the taller of the two
            // heights (at least 0.25). It must end no more than 0.5 past the element's left edge,
            // and the rightmost such label, the nearest in front, wins.
            double line = std::max(std::max(l->h, e.h), 0.5) / 2;
            if (std::fabs(l->y - e.y) > line || l->x + l->w > e.x + 0.5) continue;
            if (!best || l->x > best->x) best = l.get();
        }
        if (best) h = cleanHeading(best->text);
    }
    if (h.empty()) h = e.name;
    if (h.empty()) h = e.field;
    // Last resorts in order: the element's name, its field, then "Column N", numbered from the
    // columns made so far.
    if (h.empty()) h = "Column " + std::to_string(t_.columns.size() + 1);
    // Two elements of one band never share a column.
    for (auto& [other, used] : headings_)
        if (used == h && other != &e) {
            int n = 2;
            while (std::any_of(headings_.begin(), headings_.end(), [&](auto& p) { return p.second == h + " (" + std::to_string(n) + ")"; })) ++n;
            h += " (" + std::to_string(n) + ")";
            break;
        }
    // Map nodes do not move, so the returned reference stays valid after later inserts.
    return headings_.emplace(&e, h).first->second;
}

void DataCollector::elementCell(const std::string& h, Element& e) {
    switch (e.kind) {
        case ElementKind::Field: {
            int f = e.fieldIndex_;
            // The order of the checks decides the cell type: null gives an empty cell, then
            // number, then a date the source can read, and text last.
            if (src_->isNull(f)) {
                text(h, {});
            } else if (src_->isNumeric(f)) {
                number(h, src_->number(f), e.mask);
            } else if (int y, m, d; src_->isDate(f) && src_->date(f, y, m, d)) {
                date(h, y, m, d);
            } else {
                std::string s = src_->text(f);
                while (!s.empty() && s.back() == ' ') s.pop_back();
                text(h, s);
            }
            break;
        }
        // Computed texts are trimmed on both sides; a Number element without a value function
        // exports 0.
        case ElementKind::Computed: text(h, e.compute ? trim(e.compute()) : std::string()); break;
        case ElementKind::Number: number(h, e.numberValue ? e.numberValue() : 0.0, e.mask); break;
        default: break;
    }
}

void DataCollector::bandCells(Band& b) {
    // A band that exports its own cells replaces the walk over its elements entirely.
    if (b.exportCells) {
        b.exportCells(*this);
        return;
    }
    for (auto& e : b.elements_)
        if (exported(*e)) elementCell(heading(b, *e), *e);
}

void DataCollector::startRow() {
    row_ = DataLine{};
    // Each row opens with the key values of the groups that give key columns, as captured when
    // those groups opened.
    for (size_t i = 0; i < groups_.size(); ++i)
        if (keyColumn_[i]) {
            const std::string& h = groups_[i]->exportHeading.empty() ? groups_[i]->name() : groups_[i]->exportHeading;
            text(h, keyValues_[i]);
        }
}

void DataCollector::emitRow() {
    t_.rows.push_back(std::move(row_));
    row_ = DataLine{};
}

// A footer or the summary: each line of the band with a figure or a text is a total row; its
// numbers go under the detail column they stand below, its texts make the row's label.
void DataCollector::totals(Band& b, const std::string& group) {
    if (b.exportCells) {
        row_ = DataLine{};
        row_.kind = DataRowKind::Total;
        row_.group = group;
        b.exportCells(*this);
        emitRow();
        return;
    }
    std::vector<Element*> els;
    for (auto& e : b.elements_)
        if (e->visible && e->isText() && !(e->columnSet && e->column.empty())) els.push_back(e.get());
    std::stable_sort(els.begin(), els.end(), [](const Element* a, const Element* c) { return a->y < c->y; });
    size_t i = 0;
    while (i < els.size()) {
        // A line starts at the topmost element left and takes every element whose top lies less
        // than half that element's height (at least 0.25) below it. With top 100 and height 5,
        // elements with y below 102.5 join.
        const double top = els[i]->y, half = std::max(els[i]->h, 0.5) / 2;
        size_t j = i;
        while (j < els.size() && els[j]->y < top + half) ++j;
        std::vector<Element*> line(els.begin() + static_cast<long>(i), els.begin() + static_cast<long>(j));
        std::stable_sort(line.begin(), line.end(), [](const Element* a, const Element* c) { return a->x < c->x; });
        row_ = DataLine{};
        row_.kind = DataRowKind::Total;
        row_.group = group;
        bool any = false;
        for (Element* e : line) {
            bool numeric = e->kind == ElementKind::Number || (e->kind == ElementKind::Field && src_ && src_->isNumeric(e->fieldIndex_));
            if (numeric) {
                // The column whose detail element it overlaps most.
                int best = -1;
                double most = 0;
                for (size_t c = 0; c < t_.columns.size(); ++c) {
                    double o = 0;
                    // Only columns placed from the detail line (x >= 0) qualify, and the largest
                    // overlap wins.
                    if (t_.columns[c].x >= 0 && overlaps(t_.columns[c].x, t_.columns[c].w, e->x, e->w, &o) && o > most) most = o, best = static_cast<int>(c);
                }
                // A figure that stands under no detail column is left out of the export.
                if (best < 0) continue;
                double v = e->kind == ElementKind::Number ? (e->numberValue ? e->numberValue() : 0.0)
                                                          : (src_->isNull(e->fieldIndex_) ? 0.0 : src_->number(e->fieldIndex_));
                number(t_.columns[static_cast<size_t>(best)].heading, v, e->mask);
                any = true;
            } else {
                std::string s;
                if (e->kind == ElementKind::Label) s = e->text;
                else if (e->kind == ElementKind::Computed) s = e->compute ? e->compute() : std::string();
                else if (e->kind == ElementKind::Field && src_ && !src_->isNull(e->fieldIndex_)) s = src_->text(e->fieldIndex_);
                // Texts of the line are joined left to right into the row's label, so "Total for"
                // and "Dept :" give "Total for Dept".
                s = cleanHeading(s);
                if (s.empty()) continue;
                row_.label += (row_.label.empty() ? "" : " ") + s;
                any = true;
            }
        }
        // A line whose elements gave nothing, for example only blank texts, makes no row.
        if (any) emitRow();
        i = j;
    }
    // Clears the line being built so a later startRow() or record row does not inherit a total's
    // kind or label.
    row_ = DataLine{};
}

void DataCollector::openGroups(size_t from) {
    // Reset the sums' running values for each group being opened; the index is the group's level.
    for (auto& s : r_.sums_)
        for (size_t i = from; i < groups_.size(); ++i) s->groups_[static_cast<size_t>(groups_[i]->level())] = 0;
    for (size_t i = from; i < groups_.size(); ++i) {
        Group& g = *groups_[i];
        // exportValue, when set, replaces the group key as the value shown in the key column.
        keyValues_[i] = g.exportValue ? g.exportValue() : g.key();
        // Opening the record group starts the single row that its header, the details under it and
        // the footers fill until it closes.
        if (static_cast<int>(i) == record_) {
            startRow();
            inRecord_ = true;
        }
        // The header is prepared even outside the record so its before-print handler still runs,
        // but it gives cells only inside the record.
        bool printed = prepare(g.header());
        if (printed && inRecord_) bandCells(g.header());
    }
}

void DataCollector::closeGroups(size_t from) {
    // Innermost group first. Inside the record, footers add cells to the record row, and the row
    // is emitted when the record group itself closes. Outside it, each printed footer becomes
    // Total rows labelled with the group's name.
    for (size_t i = groups_.size(); i-- > from;) {
        Group& g = *groups_[i];
        bool printed = g.hasFooter() && prepare(g.footer());
        if (inRecord_) {
            if (printed) bandCells(g.footer());
            if (static_cast<int>(i) == record_) {
                emitRow();
                inRecord_ = false;
            }
        } else if (printed) {
            totals(g.footer(), g.name());
        }
    }
}

DataTable DataCollector::run() {
    src_ = r_.source_;
    // Calls finish() on the source when run() returns or throws, so the source is closed either
    // way.
    struct Finish {
        RowSource* s;
        ~Finish() {
            if (s) s->finish();
        }
    } finish{src_};
    t_ = DataTable{};
    t_.title = r_.name;
    t_.page = r_.page;
    // Computed texts that show page numbers read 1 of 1 in the export.
    r_.pageNumber_ = 1;
    r_.pageCount_ = 1;
    for (BandType bt : {BandType::Title, BandType::PageHeader, BandType::ColumnHeader, BandType::Detail, BandType::Summary,
                        BandType::PageFooter})
        resolve(r_.band(bt));
    for (auto& g : r_.groups_) {
        resolve(&g->header());
        if (g->hasFooter()) resolve(&g->footer());
    }
    for (auto& s : r_.sums_) {
        if (s->field_.empty()) continue;
        if (!src_) throw ReportError("Report " + r_.name + ": the sum of " + s->field_ + " has no data source");
        s->fieldIndex_ = src_->fieldIndex(s->field_);
        if (s->fieldIndex_ < 0) throw ReportError("Report " + r_.name + ": the data source has no field " + s->field_ + " to sum");
    }
    groups_.clear();
    // Disabled groups and groups without a key function take no part in the export.
    for (auto& g : r_.groups_)
        if (g->enabled && g->key) groups_.push_back(g.get());
    record_ = -1;
    for (size_t i = 0; i < groups_.size(); ++i)
        if (groups_[i] == r_.recordGroup) record_ = static_cast<int>(i);
    keyValues_.assign(groups_.size(), {});
    keyColumn_.assign(groups_.size(), false);
    // Only groups outside the record group give key columns; with no record group, all do. For
    // groups [company, department, employee] with the record at employee, the key columns are
    // company and department.
    for (size_t i = 0; i < groups_.size(); ++i) keyColumn_[i] = record_ < 0 || static_cast<int>(i) < record_;
    for (auto& s : r_.sums_) s->reset(r_.groups_.size());
    if (r_.onStart) r_.onStart();

    // The columns in the order they print: group keys, then the detail's elements left to right.
    for (size_t i = 0; i < groups_.size(); ++i)
        if (keyColumn_[i]) columnIndex(groups_[i]->exportHeading.empty() ? groups_[i]->name() : groups_[i]->exportHeading);
    // Columns are created up front in print order, so the column order does not depend on which
    // cell shows up first. A detail band with its own exportCells gets its columns as its cells
    // arrive.
    if (Band* d = r_.detail_.get(); d && !d->exportCells) {
        std::vector<Element*> els;
        for (auto& e : d->elements_)
            if ((e->kind == ElementKind::Field || e->kind == ElementKind::Computed || e->kind == ElementKind::Number) &&
                !(e->columnSet && e->column.empty()))
                els.push_back(e.get());
        // Positions are rounded to half-millimetre lines: y 12.1 and 12.2 both round to 24 and are
        // ordered by x.
        auto line = [](const Element* e) { return std::lround(e->y * 2); };  // half-millimetre lines
        std::stable_sort(els.begin(), els.end(), [&](const Element* a, const Element* c) {
            return line(a) < line(c) || (line(a) == line(c) && a->x < c->x);
        });
        for (Element* e : els) {
            size_t c = columnIndex(heading(*d, *e), e->x, e->w);
            // A column created earlier under the same heading gets the element's position only if
            // it has none yet.
            if (t_.columns[c].x < 0) t_.columns[c].x = e->x, t_.columns[c].w = e->w;
        }
    }

    // Without a data source the detail runs once.
    bool hasRow = src_ ? src_->first() : true;
    if (hasRow) {
        auto keysNow = [&] {
            std::vector<std::string> k;
            k.reserve(groups_.size());
            for (Group* g : groups_) k.push_back(g->key());
            return k;
        };
        std::vector<std::string> keys = keysNow();
        openGroups(0);
        for (;;) {
            Band* d = r_.detail_.get();
            if (d && d->enabled) {
                if (prepare(*d)) {
                    if (inRecord_) {
                        bandCells(*d);
                    } else {
                        startRow();
                        bandCells(*d);
                        emitRow();
                    }
                }
            } else {
                // With the detail band disabled or missing, sums are still added for every row.
                addSums();
            }
            if (!src_ || !src_->next()) break;
            std::vector<std::string> next = keysNow();
            size_t changed = 0;
            while (changed < keys.size() && keys[changed] == next[changed]) ++changed;
            if (changed < keys.size()) {
                // Steps back so the closing footers read the last row of their group, then moves
                // forward again before the new groups open.
                src_->prior();
                closeGroups(changed);
                src_->next();
                keys = std::move(next);
                openGroups(changed);
            }
        }
        closeGroups(0);
    }
    // The summary's lines become Total rows with no group name.
    if (Band* s = r_.summary_.get(); s && prepare(*s)) totals(*s, {});
    // Columns that never held a value in a list of totals keep the type of text.
    for (DataColumn& c : t_.columns)
        if (c.type == CellType::Empty) c.type = CellType::Text;
    return std::move(t_);
}

DataTable collectData(Report& report) { return DataCollector(report).run(); }

// ------------------------------------------------------------------ CSV

void csvField(std::ostream& out, const std::string& s) {
    // A field with a comma, quote, CR or LF is wrapped in quotes with its quotes doubled: He said
    // "hi" becomes "He said ""hi""".
    if (s.find_first_of(",\"\r\n") == std::string::npos) {
        out << s;
        return;
    }
    out << '"';
    for (char c : s) {
        if (c == '"') out << '"';
        out << c;
    }
    out << '"';
}

namespace {
std::string cellText(const DataCell& c) {
    switch (c.type) {
        case CellType::Number: return plainNumber(c.number);
        case CellType::Text:
        case CellType::Date: return c.text;
        case CellType::Empty: return {};
    }
    return {};
}
}  // namespace

// A heading line, then only Detail rows, each line ending in CRLF. Cells missing at a row's end
// are written as empty fields, so every line has the same number of commas.
void writeDataCsv(const DataTable& t, std::ostream& out) {
    for (size_t i = 0; i < t.columns.size(); ++i) {
        if (i) out << ',';
        csvField(out, t.columns[i].heading);
    }
    out << "\r\n";
    for (const DataLine& l : t.rows) {
        if (l.kind != DataRowKind::Detail) continue;
        for (size_t i = 0; i < t.columns.size(); ++i) {
            if (i) out << ',';
            if (i < l.cells.size()) csvField(out, cellText(l.cells[i]));
        }
        out << "\r\n";
    }
}

std::string renderDataCsv(const DataTable& t) {
    std::ostringstream s;
    writeDataCsv(t, s);
    return s.str();
}

// ------------------------------------------------------------------ XML

namespace {
const char* typeName(CellType t) {
    switch (t) {
        case CellType::Number: return "number";
        case CellType::Date: return "date";
        default: return "text";
    }
}
}  // namespace

// Writes a report element with the title, then a columns list giving each column's type and, for
// numbers, its mask. Each row is a row or total element, where totals carry their group and label
// and empty cells are left out. A writer error, such as a failing device, throws ReportError.
void writeDataXml(const DataTable& t, QIODevice* device) {
    QXmlStreamWriter w(device);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(1);
    w.writeStartDocument();
    w.writeStartElement("report");
    w.writeAttribute("title", QString::fromStdString(t.title));
    w.writeStartElement("columns");
    for (const DataColumn& c : t.columns) {
        w.writeEmptyElement("column");
        w.writeAttribute("name", QString::fromStdString(c.heading));
        w.writeAttribute("type", typeName(c.type));
        if (c.type == CellType::Number && !c.mask.empty()) w.writeAttribute("format", QString::fromStdString(c.mask));
    }
    w.writeEndElement();
    for (const DataLine& l : t.rows) {
        w.writeStartElement(l.kind == DataRowKind::Detail ? "row" : "total");
        if (l.kind == DataRowKind::Total) {
            if (!l.group.empty()) w.writeAttribute("group", QString::fromStdString(l.group));
            if (!l.label.empty()) w.writeAttribute("label", QString::fromStdString(l.label));
        }
        for (size_t i = 0; i < l.cells.size() && i < t.columns.size(); ++i) {
            if (l.cells[i].type == CellType::Empty) continue;
            w.writeStartElement("value");
            w.writeAttribute("column", QString::fromStdString(t.columns[i].heading));
            w.writeCharacters(QString::fromStdString(cellText(l.cells[i])));
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    if (w.hasError()) throw ReportError("Writing the XML file failed");
}

std::string renderDataXml(const DataTable& t) {
    // Writes into an in-memory buffer and returns its bytes as a string.
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    writeDataXml(t, &buf);
    return buf.data().toStdString();
}

// ------------------------------------------------------------------ XLSX

// Our masks read the same in a spreadsheet's number format, except that literal text is
// quoted with double quotes only.
std::string sheetFormat(const std::string& mask) {
    // Single-quoted literals are requoted with double quotes, so "#,##0 'days'" becomes "#,##0
    // "days"", and a quote left open at the end is closed.
    std::string out;
    char quote = 0;
    for (char c : mask) {
        if (quote) {
            if (c == quote) {
                out.push_back('"');
                quote = 0;
            } else {
                out.push_back(c);
            }
        } else if (c == '\'' || c == '"') {
            quote = c;
            out.push_back('"');
        } else {
            out.push_back(c);
        }
    }
    if (quote) out.push_back('"');
    return out;
}

// Drops the characters a sheet name may not hold and falls back to "Report". From the second sheet
// on it adds " (n)", and it keeps the result within 31 bytes. When the cut ends inside a
// multi-byte character, that whole character is removed.
std::string sheetName(const std::string& name, int number) {
    std::string s;
    for (char c : name)
        if (std::string("[]:*?/\\'").find(c) == std::string::npos) s.push_back(c);
    s = trim(s);
    if (s.empty()) s = "Report";
    std::string suffix = number > 1 ? " (" + std::to_string(number) + ")" : "";
    if (s.size() + suffix.size() > 31) {
        s.resize(31 - suffix.size());
        while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();  // no cut character
        if (!s.empty() && static_cast<unsigned char>(s.back()) >= 0xC0) s.pop_back();
    }
    return s + suffix;
}

namespace {
// Streams the table into a libxlsxwriter workbook. In constant-memory mode rows must be written in
// order and cannot be revisited, so each sheet's setup comes before its rows. The destructor
// closes a workbook that write() did not reach.
class Book {
public:
    Book(const DataTable& t, const std::string& path) : t_(t), path_(path), title_(t.title) {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;  // rows go to disk as they are written
        book_ = workbook_new_opt(path.c_str(), &options);
        if (!book_) throw ReportError("Cannot create the spreadsheet " + path);
        lxw_doc_properties props{};
        // title_ is a member copy, so the pointer given to the properties lives as long as the
        // book.
        props.title = title_.data();
        workbook_set_properties(book_, &props);
        header_ = workbook_add_format(book_);
        format_set_bold(header_);
        format_set_bottom(header_, LXW_BORDER_THIN);
        format_set_text_wrap(header_);
        format_set_align(header_, LXW_ALIGN_VERTICAL_TOP);
    }
    ~Book() {
        if (book_) workbook_close(book_);
    }

    void write() {
        newSheet();
        for (const DataLine& l : t_.rows) {
            // At the library's row limit a new sheet starts, with the headings written again as
            // its first row.
            if (row_ >= LXW_ROW_MAX) newSheet();
            const bool bold = l.kind == DataRowKind::Total;
            // labelAt moves right over the row's leading filled cells and stops at the first empty
            // one. Cells in columns 0 and 2 leave it at 1, so the total's label goes in column 1.
            // When every column is filled, the label is not written.
            size_t labelAt = 0;
            for (size_t c = 0; c < t_.columns.size(); ++c) {
                const DataCell* cell = c < l.cells.size() ? &l.cells[c] : nullptr;
                const auto col = static_cast<lxw_col_t>(c);
                if (!cell || cell->type == CellType::Empty) continue;
                switch (cell->type) {
                    case CellType::Number:
                        worksheet_write_number(sheet_, row_, col, cell->number, format(t_.columns[c].mask, bold, false));
                        break;
                    case CellType::Date: {
                        lxw_datetime dt{};
                        // Reads back the yyyy-mm-dd text that date() stored.
                        std::sscanf(cell->text.c_str(), "%d-%d-%d", &dt.year, &dt.month, &dt.day);
                        worksheet_write_datetime(sheet_, row_, col, &dt, format({}, bold, true));
                        break;
                    }
                    // Text takes the default format, except in totals, where it is bold.
                    default: worksheet_write_string(sheet_, row_, col, cell->text.c_str(), bold ? format({}, true, false) : nullptr);
                }
                if (labelAt == c) ++labelAt;
            }
            // The label of a total goes in the first column it leaves free.
            if (bold && !l.label.empty() && labelAt < std::max<size_t>(t_.columns.size(), 1))
                worksheet_write_string(sheet_, row_, static_cast<lxw_col_t>(labelAt), l.label.c_str(), format({}, true, false));
            ++row_;
        }
        finishSheet();
        // Closed here rather than in the destructor so a failure can be reported; book_ is cleared
        // so it is not closed twice.
        lxw_error err = workbook_close(book_);
        book_ = nullptr;
        if (err != LXW_NO_ERROR) throw ReportError("Cannot write the spreadsheet " + path_ + ": " + lxw_strerror(err));
    }

private:
    lxw_format* format(const std::string& mask, bool bold, bool date) {
        // Each combination of bold, date and mask is added to the workbook once; "bm#,##0.00" is a
        // bold number with that mask.
        std::string key = (bold ? "b" : "n") + std::string(date ? "d" : "m") + mask;
        auto f = formats_.find(key);
        if (f != formats_.end()) return f->second;
        lxw_format* fmt = workbook_add_format(book_);
        if (bold) format_set_bold(fmt);
        if (date) format_set_num_format(fmt, "dd/mm/yyyy");
        else if (!mask.empty()) format_set_num_format(fmt, sheetFormat(mask).c_str());
        formats_.emplace(key, fmt);
        return fmt;
    }

    void newSheet() {
        if (sheet_) finishSheet();
        sheet_ = workbook_add_worksheet(book_, sheetName(t_.title, ++sheets_).c_str());
        // Widths, the print setup and the frozen header go first: rows are streamed.
        for (size_t c = 0; c < t_.columns.size(); ++c) {
            const DataColumn& col = t_.columns[c];
            // The widest text seen plus 2, kept between 6 and 60 characters.
            double w = std::clamp<double>(static_cast<double>(col.width) + 2, 6, 60);
            worksheet_set_column(sheet_, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c), w, nullptr);
        }
        if (t_.page.orientation == Orientation::Landscape) worksheet_set_landscape(sheet_);
        else worksheet_set_portrait(sheet_);
        // Letter maps to paper code 1, and every other paper to 9.
        worksheet_set_paper(sheet_, t_.page.paper == Paper::Letter ? 1 : 9);
        // One page wide and as many pages tall as needed, with the heading row repeated on each
        // printed page.
        worksheet_fit_to_pages(sheet_, 1, 0);
        worksheet_repeat_rows(sheet_, 0, 0);
        // Page margins are kept in millimetres and the sheet wants inches.
        worksheet_set_margins(sheet_, t_.page.leftMargin / 25.4, t_.page.rightMargin / 25.4, t_.page.topMargin / 25.4,
                              t_.page.bottomMargin / 25.4);
        // The title is centred in bold; '&' is doubled because it starts a header code, and the
        // text is cut at 200 characters.
        std::string head = "&C&B" + escapeHeader(t_.title);
        worksheet_set_header(sheet_, head.c_str());
        worksheet_set_footer(sheet_, "&CPage &P of &N");
        worksheet_freeze_panes(sheet_, 1, 0);
        for (size_t c = 0; c < t_.columns.size(); ++c)
            worksheet_write_string(sheet_, 0, static_cast<lxw_col_t>(c), t_.columns[c].heading.c_str(), header_);
        row_ = 1;
    }
    void finishSheet() {
        // The filter spans the heading row and all data rows; a sheet with only headings still
        // gets a range down to row 1.
        if (!t_.columns.empty())
            worksheet_autofilter(sheet_, 0, 0, row_ > 1 ? row_ - 1 : 1, static_cast<lxw_col_t>(t_.columns.size() - 1));
    }
    static std::string escapeHeader(const std::string& s) {
        std::string out;
        for (char c : s) {
            if (c == '&') out += "&&";
            else out.push_back(c);
        }
        if (out.size() > 200) out.resize(200);
        return out;
    }

    const DataTable& t_;
    std::string path_, title_;
    lxw_workbook* book_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    lxw_format* header_ = nullptr;
    std::map<std::string, lxw_format*> formats_;
    // The next row to write; row 0 holds the headings.
    lxw_row_t row_ = 0;
    int sheets_ = 0;
};
}  // namespace

void writeDataXlsx(const DataTable& t, const std::string& path) { Book(t, path).write(); }

}  // namespace zuna::report

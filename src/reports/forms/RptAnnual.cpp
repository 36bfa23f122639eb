/*
 * Builds the annual contribution report, which gives each employee one line of twelve monthly
 * amounts and their total, with department totals and company totals. The constructor lays out a
 * landscape Letter page with bands whose cells read an in-memory row source, with one Sum per
 * month column and one for the total. prepare folds the history dataset into one in-memory row per
 * employee, gives that source to the report and switches the department group on or off. The
 * number heading reads s_ when printed, so prepare must run before the report prints.
 */
#include "reports/forms/RptAnnual.h"

#include <cstdlib>

#include "app/fmVarGlobal.h"

namespace zuna::report {

namespace {
// The month names serve both as column captions and as field names of the in-memory rows, so
// kMonths[m] is field 5+m.
const char* kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
// Field order: five employee columns (0-4), JAN..DEC (5-16), TOTAL (17). prepare writes by these
// indexes (line[4+m], line[17]), so the order must not change.
std::vector<std::string> fieldNames() {
    std::vector<std::string> f = {"EMPNO", "EMPNAME", "NUMBER", "EMPDEPT", "DEPARTMENT"};
    for (const char* m : kMonths) f.emplace_back(m);
    f.emplace_back("TOTAL");
    return f;
}
// JAN starts at x 80 and each month is 13.8 wide, so TOTAL starts at 80 + 12*13.8 = 245.6 and
// takes the rest of the width. kH is one line at nine lines per inch, in mm (about 2.82).
constexpr double kFirst = 80, kStep = 13.8, kSize = 7, kH = 25.4 / 9;
}  // namespace

TfmAnnual::TfmAnnual() {
    Report& r = report_;
    r.page.paper = Paper::Letter;
    r.page.orientation = Orientation::Landscape;
    r.textDensity = {17, 8};
    const double W = r.page.printableWidth();
    AddMonthlyFrame(r, frame_);
    rows_ = std::make_unique<MemorySource>(fieldNames());

    r.font.size = kSize;
    Band& ch = r.columnHeader();
    ch.height = kH + 1;
    ch.addLabel("Code", 0, 0, 12, kH).bold();
    ch.addLabel("Names", 13, 0, 42, kH).bold();
    // Read at print time from the settings prepare stored, e.g. "NHIF Number".
    ch.addText([this] { return s_.label + " Number"; }, 56, 0, 23, kH).bold().named("numberHead");
    for (int m = 0; m < 12; ++m) ch.addLabel(kMonths[m], kFirst + m * kStep, 0, kStep - 0.5, kH).bold().alignRight();
    ch.addLabel("TOTAL", kFirst + 12 * kStep, 0, W - kFirst - 12 * kStep, kH).bold().alignRight();
    ch.addHLine(0, kH + 0.5, W);

    // months_ ends up with 13 sums in column order, the twelve months and then TOTAL. cells
    // indexes it 0..12, so the order must match the columns.
    for (int m = 0; m < 12; ++m) months_.push_back(&r.addSum(kMonths[m]));
    months_.push_back(&r.addSum("TOTAL"));
    // Adds a bold figure under each of the 13 columns at height y. Each figure is taken from its
    // Sum through `of`, so one layout serves both the department footer (sum within the group) and
    // the summary (grand total).
    auto cells = [this, W](Band& b, std::function<double(Sum*)> of, double y) {
        for (int m = 0; m <= 12; ++m) {
            Sum* s = months_[static_cast<size_t>(m)];
            const double w = m < 12 ? kStep - 0.5 : W - kFirst - 12 * kStep;
            b.addNumber([s, of] { return of(s); }, kFirst + m * kStep, y, w, kH, kAmountMask).alignRight().bold()
                .named(m < 12 ? kMonths[m] : "TOTAL");
        }
    };

    MemorySource* src = rows_.get();
    // The group breaks on each change of EMPDEPT, so rows must arrive department by department.
    // prepare enables it only when sortByDepartment is set.
    dept_ = &r.addGroup("department", [src] { return src->text(src->fieldIndex("EMPDEPT")); });
    dept_->header().height = kH + 1;
    dept_->header().addText([src] { return "Department : " + src->text(src->fieldIndex("DEPARTMENT")); }, 0, 0.5, 120, kH).bold();
    Band& f = dept_->footer();
    f.height = kH + 1.5;
    f.addHLine(kFirst, 0.2, W - kFirst);
    Group* g = dept_;
    cells(f, [g](Sum* s) { return s->group(*g); }, 0.5);

    Band& d = r.detail();
    d.height = kH;
    d.addField("EMPNO", 0, 0, 12, kH).named("EMPNO");
    d.addField("EMPNAME", 13, 0, 42, kH).named("EMPNAME");
    d.addField("NUMBER", 56, 0, 23, kH).named("NUMBER");
    for (int m = 0; m < 12; ++m) d.addField(kMonths[m], kFirst + m * kStep, 0, kStep - 0.5, kH, kAmountMask).alignRight().named(kMonths[m]);
    d.addField("TOTAL", kFirst + 12 * kStep, 0, W - kFirst - 12 * kStep, kH, kAmountMask).alignRight().named("TOTAL");

    Band& s = r.summary();
    s.height = kH + 2;
    s.addHLine(kFirst, 0.5, W - kFirst);
    s.addLabel("Company Total", 13, 1, 60, kH).bold();
    cells(s, [](Sum* x) { return x->total(); }, 1);
    r.font.size = 10;
}

void TfmAnnual::prepare(Dataset& h, const CompanyInfo& c, const AnnualSettings& s, bool sortByDepartment) {
    c_ = c;
    s_ = s;
    const std::string year = std::to_string(c.edate.year);
    frame_ = FrameTexts{c.name, s.label + " ANNUAL REPORT - " + year, s.label + " ANNUAL REPORT", c.printedOn};
    report_.name = s.label + " ANNUAL REPORT";
    // One line per employee: the month of each history row holds its amount (0 when empty or
    // negative), the total adds them.
    rows_->clear();
    if (!h.active()) h.open();
    const int empno = h.field("EMPNO"), month = h.field("TMONTH"), amount = h.field(s.amountField);
    const int name = h.field("EMPNAME"), number = h.field(s.numberField), dept = h.field("EMPDEPT"),
              deptName = h.field("DEPARTMENT");
    std::vector<Value> line;
    std::string current;
    double total = 0;
    // Appends the finished line with its total. While current is empty nothing is written, so a
    // line whose employee number trims to empty never appears.
    auto flush = [&] {
        if (current.empty()) return;
        line[17] = Value(total);
        rows_->addRow(line);
    };
    for (h.first(); !h.eof(); h.next()) {
        const std::string e = Trim(h.asString(empno));
        // A new line starts on each change of employee number. The line.empty() test also starts
        // one on the very first row when that row's number is empty.
        if (e != current || line.empty()) {
            flush();
            current = e;
            total = 0;
            // 18 values: five text columns, twelve months and the total. Every amount starts at 0,
            // so a month with no history row prints 0.
            line.assign(18, Value(0.0));
            line[0] = Value(e), line[1] = Value(Trim(h.asString(name))), line[2] = Value(Trim(h.asString(number)));
            line[3] = Value(Trim(h.asString(dept))), line[4] = Value(Trim(h.asString(deptName)));
        }
        // TMONTH is parsed with atoi. A month outside 1..12, including unparsable text (which
        // gives 0), adds to no month and not to the total. For example, month "3" with 1500 adds
        // 1500 to line[7] (MAR).
        const int m = std::atoi(h.asString(month).c_str());
        double v = h.value(amount).toDouble();
        if (v < 0) v = 0;
        if (m >= 1 && m <= 12) {
            // The amount is added rather than assigned, so two history rows for the same month
            // sum.
            line[static_cast<size_t>(4 + m)] = Value(line[static_cast<size_t>(4 + m)].toDouble() + v);
            total += v;
        }
    }
    // Writes the last employee, which no later change of number would flush.
    flush();
    report_.setDataSource(rows_.get());
    dept_->enabled = sortByDepartment;
}

}  // namespace zuna::report

/*
 * Builds two pension reports on the report engine. TfmPensionAnal's bands read the current row of
 * the caller's dataset through a row reader, and four sums (own and company, for the month and
 * cumulative) are totalled per department and for the company. TRptPensannal instead folds
 * tax-history rows into an in-memory source: one line per employee, with twelve month columns in
 * tax-year order and a total, which its bands then read. Each constructor builds its layout once,
 * and prepare then sets the frame texts, binds the data and switches department grouping on or
 * off.
 */
#include "reports/forms/RptPension.h"

#include <cstdlib>

#include "app/fmVarGlobal.h"

namespace zuna::report {

namespace {
// Indexed by calendar month minus one; prepare picks each tax-year column's heading from here.
const char* kMonthHeads[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
}

// ------------------------------------------------------------------ pension analysis

TfmPensionAnal::TfmPensionAnal() {
    Report& r = report_;
    r.page.paper = Paper::A4;
    r.page.orientation = Orientation::Portrait;
    const double W = r.page.printableWidth(), h = kLine;
    AddMonthlyFrame(r, frame_);
    r.onStart = [this] { row_.bind(row_.dataset()); };
    // Names take the first 80 units and the rest is split into four equal figure columns; with a
    // printable width of 190, cw is 27.5.
    const double x = 80, cw = (W - 80) / 4;
    Band& ch = r.columnHeader();
    ch.height = 2 * h + 1;
    ch.addLabel("Employee", 0, 0, 20, h).bold();
    ch.addLabel("Number", 0, h, 20, h).bold();
    ch.addLabel("Name", 22, h, 56, h).bold();
    ch.addLabel("Current Contribution", x, 0, 2 * cw, h).bold().alignCentre();
    ch.addLabel("Cummulative Contribution", x + 2 * cw, 0, 2 * cw, h).bold().alignCentre();
    const char* heads[] = {"Self", "Company", "Self", "Company"};
    for (int i = 0; i < 4; ++i) ch.addLabel(heads[i], x + i * cw, h, cw, h).bold().alignRight();
    ch.addHLine(0, 2 * h + 0.5, W);

    // The same lambdas feed the sums and the detail cells, so totals always match the printed
    // lines; the cumulative figures are the year-to-date column plus this month's contribution.
    std::function<double()> figure[4] = {
        [this] { return row_.num("PENSIONS"); }, [this] { return row_.num("PENSIONC"); },
        [this] { return row_.num("YTD_PENS") + row_.num("PENSIONS"); }, [this] { return row_.num("YTD_PENC") + row_.num("PENSIONC"); }};
    const char* names[] = {"currentSelf", "currentCompany", "cumulativeSelf", "cumulativeCompany"};
    const char* columns[] = {"Current Self", "Current Company", "Cummulative Self", "Cummulative Company"};
    std::array<Sum*, 4> sums{};
    // One sum per figure column; the department footer reads its group subtotal and the summary
    // its grand total.
    for (int i = 0; i < 4; ++i) sums[static_cast<size_t>(i)] = &r.addSum(figure[i]);

    // Breaks on the department code, while the heading and the export show the department name.
    dept_ = &r.addGroup("department", [this] { return row_.str("EMPDEPT"); });
    dept_->exportHeading = "Department";
    dept_->exportValue = [this] { return row_.str("DEPARTMENT"); };
    dept_->header().height = h + 1;
    dept_->header().addText([this] { return "Department : " + row_.str("DEPARTMENT"); }, 0, 0.5, 120, h).bold();
    Band& f = dept_->footer();
    f.height = h + 1.5;
    f.addHLine(x, 0.2, 4 * cw);
    f.addLabel("Department Total", 22, 0.5, 60, h).bold();
    Group* g = dept_;
    for (int i = 0; i < 4; ++i) {
        Sum* s = sums[static_cast<size_t>(i)];
        // s and g are captured by value because the lambda is called at print time, long after
        // this loop ends.
        f.addNumber([s, g] { return s->group(*g); }, x + i * cw, 0.5, cw, h, kAmountMask).alignRight().bold().named(names[i]).exportAs(columns[i]);
    }

    Band& d = r.detail();
    d.height = h;
    d.addText([this] { return row_.str("EMPNO"); }, 0, 0, 20, h).named("empno").exportAs("Employee Number");
    d.addText([this] { return row_.str("EMPNAME"); }, 22, 0, 56, h).named("empname").exportAs("Name");
    for (int i = 0; i < 4; ++i)
        d.addNumber(figure[i], x + i * cw, 0, cw, h, kAmountMask).alignRight().named(names[i]).exportAs(columns[i]);

    Band& s = r.summary();
    s.height = h + 2;
    s.addHLine(x, 0.5, 4 * cw);
    s.addLabel("Company Total", 22, 1, 60, h).bold();
    for (int i = 0; i < 4; ++i) {
        Sum* sm = sums[static_cast<size_t>(i)];
        s.addNumber([sm] { return sm->total(); }, x + i * cw, 1, cw, h, kAmountMask).alignRight().bold().named(names[i]).exportAs(columns[i]);
    }
}

void TfmPensionAnal::prepare(Dataset& rows, const CompanyInfo& c, bool byDepartment) {
    frame_ = FrameTexts{c.name, "PENSION ANALYSYS - " + c.month, "Pension Analysis Report", c.printedOn};
    report_.name = "Pension Analysis Report";
    row_.bind(&rows);
    report_.setDataset(rows);
    if (!rows.active()) rows.open();
    // With grouping off, no department header or footer prints, only detail lines and the company
    // total.
    dept_->enabled = byDepartment;
}

// ------------------------------------------------------------------ pension annual report

namespace {
// kFirst is the x of the first month column and kStep each month's width; kH is one ninth of an
// inch in millimetres.
constexpr double kFirst = 22, kStep = 18.5, kH = 25.4 / 9;
}

TRptPensannal::TRptPensannal() {
    Report& r = report_;
    r.page.paper = Paper::A4;
    r.page.orientation = Orientation::Landscape;
    r.textDensity = {17, 8};
    const double W = r.page.printableWidth();
    AddMonthlyFrame(r, frame_);
    std::vector<std::string> fields = {"EMPNO", "EMPNAME", "EMPDEPT", "DEPARTMENT"};
    for (int m = 0; m < 12; ++m) fields.push_back("M" + std::to_string(m + 1));
    fields.emplace_back("TOTAL");
    // Field layout the detail cells rely on: 0 to 3 identity and department, 4 to 15 the twelve
    // months in tax-year column order, 16 the total.
    rows_ = std::make_unique<MemorySource>(fields);
    r.font.size = 7;
    // The TOTAL column gets whatever width the twelve month columns leave.
    const double totalW = W - kFirst - 12 * kStep;
    Band& ch = r.columnHeader();
    ch.height = 2 * kH + 1;
    ch.addLabel("Code", 0, 0, 12, kH).bold();
    ch.addLabel("Names", 13, 0, 60, kH).bold();
    for (int m = 0; m < 12; ++m)
        ch.addText([this, m] { return heads_[static_cast<size_t>(m)]; }, kFirst + m * kStep, kH, kStep - 0.5, kH).bold().alignRight();
    ch.addLabel("TOTAL", kFirst + 12 * kStep, kH, totalW, kH).bold().alignRight();
    ch.addHLine(0, 2 * kH + 0.5, W);

    // Thirteen sums, the twelve month fields then TOTAL, kept in column order.
    for (int m = 0; m <= 12; ++m) months_.push_back(&r.addSum(m < 12 ? "M" + std::to_string(m + 1) : std::string("TOTAL")));
    // Adds one row of thirteen cells to a band; `of` decides what each sum yields there: a
    // subtotal, the grand total or the current line's value.
    auto cells = [this, totalW](Band& b, std::function<double(Sum*)> of, double y, bool bold) {
        for (int m = 0; m <= 12; ++m) {
            Sum* s = months_[static_cast<size_t>(m)];
            b.addNumber([s, of] { return of(s); }, kFirst + m * kStep, y, m < 12 ? kStep - 0.5 : totalW, kH, kAmountMask)
                .alignRight().bold(bold).named(m < 12 ? "M" + std::to_string(m + 1) : "TOTAL")
                .exportAs(m < 12 ? "Month " + std::to_string(m + 1) : "TOTAL");
        }
    };
    MemorySource* src = rows_.get();
    dept_ = &r.addGroup("department", [src] { return src->text(src->fieldIndex("EMPDEPT")); });
    dept_->exportHeading = "Department";
    dept_->exportValue = [src] { return src->text(src->fieldIndex("DEPARTMENT")); };
    dept_->header().height = kH + 1;
    dept_->header().addText([src] { return "Department : " + src->text(src->fieldIndex("DEPARTMENT")); }, 0, 0.5, 120, kH).bold();
    Band& f = dept_->footer();
    f.height = kH + 1.5;
    f.addHLine(kFirst, 0.2, W - kFirst);
    Group* g = dept_;
    cells(f, [g](Sum* s) { return s->group(*g); }, 0.5, true);

    Band& d = r.detail();
    d.height = 2 * kH;
    d.addText([src] { return src->text(src->fieldIndex("EMPNO")); }, 0, 0, 12, kH).bold().named("EMPNO").exportAs("Code");
    d.addText([src] { return src->text(src->fieldIndex("EMPNAME")); }, 13, 0, 100, kH).bold().named("EMPNAME").exportAs("Names");
    // The cell finds its sum's position in months_ and reads field 4 plus that position, so
    // position 12 reads TOTAL at field 16.
    cells(d, [src, this](Sum* s) {
        for (size_t m = 0; m < months_.size(); ++m)
            if (months_[m] == s) return src->number(static_cast<int>(4 + m));
        return 0.0;
    }, kH, false);

    Band& s = r.summary();
    s.height = 2 * kH + 2;
    s.addHLine(kFirst, 0.5, W - kFirst);
    s.addLabel("Company Total", 0, 1, 60, kH).bold();
    cells(s, [](Sum* x) { return x->total(); }, 1 + kH, true);
    r.font.size = 10;
    r.setDataSource(src);
}

void TRptPensannal::prepare(Dataset& h, const CompanyInfo& c, const std::array<int, 12>& months, bool byDepartment) {
    frame_ = FrameTexts{c.name, "PENSION ANNUAL REPORT", "PENSION ANNUAL REPORT", c.printedOn};
    report_.name = "PENSION ANNUAL REPORT";
    // Maps calendar month to column; for a year starting in July, column[7] is 0 and column[6] is
    // 11. Index 0 stays unused.
    int column[13] = {};
    for (int i = 0; i < 12; ++i) {
        heads_[static_cast<size_t>(i)] = kMonthHeads[months[static_cast<size_t>(i)] - 1];
        column[months[static_cast<size_t>(i)]] = i;
    }
    // One line per employee: each history row's pension (own plus employer's, 0 when both
    // are negative) in the column of its month.
    rows_->clear();
    if (!h.active()) h.open();
    const int empno = h.field("EMPNO"), month = h.field("TMONTH"), pens = h.field("PENS"), penc = h.field("PENC");
    const int name = h.field("EMPNAME"), dept = h.field("EMPDEPT"), deptName = h.field("DEPARTMENT");
    std::vector<Value> line;
    std::string current;
    long double total = 0;
    // An employee without pension in any month of the year is no member: no line.
    auto flush = [&] {
        if (line.empty()) return;
        bool any = false;
        // Only the month cells count; the identity fields are ignored.
        for (size_t m = 4; m < 16; ++m) any = any || line[m].toDouble() != 0;
        if (!any) return;
        line[16] = Value(static_cast<double>(total));
        rows_->addRow(line);
    };
    for (h.first(); !h.eof(); h.next()) {
        const std::string e = Trim(h.asString(empno));
        // A new line starts whenever the employee number changes, so the history must keep each
        // employee's rows together or that employee gets more than one line.
        if (e != current || line.empty()) {
            flush();
            current = e;
            total = 0;
            line.assign(17, Value(0.0));
            line[0] = Value(e), line[1] = Value(Trim(h.asString(name)));
            line[2] = Value(Trim(h.asString(dept))), line[3] = Value(Trim(h.asString(deptName)));
        }
        // atoi gives 0 for a non-numeric month, which the range check below then skips.
        const int m = std::atoi(h.asString(month).c_str());
        const double s = h.value(pens).toDouble(), co = h.value(penc).toDouble();
        // Own -5 with employer -3 gives 0, but own -5 with employer 10 gives 5; only when both are
        // negative is the sum dropped.
        const double v = s < 0 && co < 0 ? 0 : s + co;
        // A row whose month is outside 1 to 12 adds to neither a cell nor the total.
        if (m >= 1 && m <= 12) {
            Value& cell = line[static_cast<size_t>(4 + column[m])];
            cell = Value(cell.toDouble() + v);
            total += v;
        }
    }
    // Emits the last employee, whom no change of number flushed.
    flush();
    // Rebinds the refilled source so the report reads the fresh lines.
    report_.setDataSource(rows_.get());
    dept_->enabled = byDepartment;
}

}  // namespace zuna::report

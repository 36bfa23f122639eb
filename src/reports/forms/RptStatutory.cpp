/*
 * Lays out the statutory deductions report: one line per employee with PAYE, NSSF, NHIF and LASC
 * in four fixed columns, a footer per SortGroups group, and company totals with the employee
 * count. The constructor builds every band once. Before each printing, prepare copies the company
 * details that the headings read, binds and opens the rows, and applies the sort.
 */
#include "reports/forms/RptStatutory.h"

namespace zuna::report {

namespace {
// Column of each deduction: field, x.
struct Col { const char* field; double x; };
// Columns start 27 apart and are kW = 26 wide, which leaves 1 between neighbours: PAYE spans 82 to
// 108 and LASC spans 163 to 189.
constexpr Col kCols[4] = {{"PAYE", 82}, {"NSSF", 109}, {"NHIF", 136}, {"LASC", 163}};
constexpr double kW = 26;
}  // namespace

TfmStatutory::TfmStatutory() {
    Report& r = report_;
    r.page.paper = Paper::A4;
    r.textDensity = {15, 6};  // room for the widest amounts in the plain-text export
    // Each run binds row_ again to the dataset that prepare handed it.
    r.onStart = [this] { row_.bind(row_.dataset()); };
    AddMonthlyFrame(r, frame_);

    Band& ch = r.columnHeader();
    ch.height = 2 * kLine + 1;
    ch.addLabel("Employee", 0, 0, 20, kLine).bold();
    ch.addLabel("Number", 0, kLine, 20, kLine).bold();
    ch.addLabel("Name", 20, kLine, 60, kLine).bold();
    ch.addLabel("P.A.Y.E", kCols[0].x, kLine, kW, kLine).bold().alignRight();
    // The NSSF and LASC headings are read from c_ only when the header prints, so prepare must
    // copy the company details first.
    ch.addText([this] { return c_.cnssf; }, kCols[1].x, kLine, kW, kLine).bold().alignRight();
    ch.addLabel("N.H.I.F", kCols[2].x, kLine, kW, kLine).bold().alignRight();
    ch.addText([this] { return c_.clasc; }, kCols[3].x, kLine, kW, kLine).bold().alignRight();
    ch.addHLine(0, 2 * kLine + 0.5, r.page.printableWidth());

    // The four sums must exist before groups_.add, because its footer callback copies these sums_
    // pointers into the group totals.
    for (int i = 0; i < 4; ++i) sums_[i] = &r.addSum(kCols[i].field);
    SortGroups::Names names;
    groups_.add(r, row_, names, [this](Group& g, const std::string& caption) {
        Band& f = g.footer();
        f.height = kLine + 2;
        f.addLabel(caption, 20, 0.5, 60, kLine).bold().alignRight();
        Group* gp = &g;
        for (int i = 0; i < 4; ++i) {
            Sum* s = sums_[i];
            f.addNumber([s, gp] { return s->group(*gp); }, kCols[i].x, 0.5, kW, kLine, kTotalMask).bold().alignRight().named(kCols[i].field);
        }
        // The rule above each group total runs from the left edge of PAYE to the right edge of
        // LASC: 163 + 26 - 82 = 107 long.
        f.addHLine(kCols[0].x, 0.2, kCols[3].x + kW - kCols[0].x);
    });

    Band& d = r.detail();
    d.height = kLine;
    d.addText([this] { return row_.str("EMPNO"); }, 0, 0, 19, kLine).named("EMPNO");
    d.addText([this] { return row_.str("EMPNAME"); }, 20, 0, 60, kLine).named("EMPNAME");
    for (const Col& c : kCols) d.addField(c.field, c.x, 0, kW, kLine, kAmountMask).alignRight().named(c.field);

    Band& s = r.summary();
    s.height = 2 * kLine + 2;
    s.alignToBottom = true;
    s.addHLine(kCols[0].x, 0.5, kCols[3].x + kW - kCols[0].x);
    s.addLabel("Company Total : ", 20, 1, 60, kLine).bold().alignRight();
    for (int i = 0; i < 4; ++i) {
        Sum* sum = sums_[i];
        s.addNumber([sum] { return sum->total(); }, kCols[i].x, 1, kW, kLine, kTotalMask).bold().alignRight().named(kCols[i].field);
    }
    // The employee count is the count held by the PAYE sum.
    s.addText([this] { return "No of Employees : " + std::to_string(sums_[0]->count()); }, 0, 1 + kLine, 90, kLine).named("count");
}

void TfmStatutory::prepare(Dataset& rows, const CompanyInfo& c, bool sortByDepartment) {
    c_ = c;
    row_.bind(&rows);
    report_.name = "STATUTORY DEDUCTIONS REPORT";
    frame_ = FrameTexts{c.name, "STATUTORY DEDUCTIONS REPORT - " + c.month, report_.name, c.printedOn};
    report_.setDataset(rows);
    // A dataset that is already open is left as it is; otherwise it is opened here, before the
    // grouping is applied.
    if (!rows.active()) rows.open();
    groups_.apply(SortChoice{sortByDepartment, false, true, false}, false);
}

}  // namespace zuna::report

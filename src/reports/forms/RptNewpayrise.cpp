/*
 * Lays out a landscape A4 overtime-arrears report once, then refills its rows on each prepare. The
 * constructor sets the page and calls build, whose bands read company_, printedOn_ and the page
 * number through lambdas when painted. prepare copies those strings, rebuilds rows_ from the due
 * arrears records and hands rows_ to the report, so it must run before printing.
 */
#include "reports/forms/RptNewpayrise.h"

#include "app/fmVarGlobal.h"
#include "reports/forms/FormKit.h"

namespace zuna::report {

namespace {
// Column order of rows_. The values in prepare's addRow follow it position by position, and the
// detail fields look these names up, so all three must change together.
const std::vector<std::string> kFields = {"EMPNO",  "OLDGROSS", "NEWGROSS", "RAISE",  "OLDOT1", "NEWOT1",
                                          "DIFF1",  "OLDOT2",   "NEWOT2",   "DIFF2",  "HRS20",  "HRS15"};
}  // namespace

TNewpayrise::TNewpayrise() : rows_(kFields) {
    PageSetup& p = report_.page;
    p.paper = Paper::A4, p.orientation = Orientation::Landscape;
    p.leftMargin = 10, p.rightMargin = 10, p.topMargin = 10, p.bottomMargin = 10;
    report_.name = kNewpayRiseTitle;
    build();
}

void TNewpayrise::build() {
    Report& r = report_;
    const double W = r.page.printableWidth();
    const double h = kLine;
    // Amount columns are 21 wide with a gap of 2, starting at x 22. So ax(0) is 22, and ax(10),
    // the last of the 11, is 252.
    const double x0 = 22, w = 21;
    auto ax = [&](int i) { return x0 + i * (w + 2); };

    Band& ph = r.pageHeader();
    ph.height = 7 + 3 * h;
    ph.addText([this] { return company_; }, 0, 0, W, 7).alignCentre().fontSize(14).bold();
    ph.addLabel(kNewpayRiseTitle, 0, 7, W - 40, h).bold().named("title");
    ph.addText([&r] { return "Page : " + std::to_string(r.pageNumber()); }, W - 40, 7, 40, h).alignRight();
    ph.addLabel("Emp No.", 0, 7 + h + 1, 20, h).bold();
    // titles[i] heads the column of fields[i]. Both arrays hold 11 entries, the bound of the two
    // loops below.
    const char* titles[] = {"Old Gross",    "New Gross",   "Raise",      "OLD O/T 1.5", "New O/T 1.5", "Diff 1.5",
                            "OLD O/T x 2",  "New O/T X 2", "Diff x 2",   "Hrs 2.0",     "Hrs 1.5"};
    const char* fields[] = {"OLDGROSS", "NEWGROSS", "RAISE", "OLDOT1", "NEWOT1", "DIFF1",
                            "OLDOT2",   "NEWOT2",   "DIFF2", "HRS20",  "HRS15"};
    for (int i = 0; i < 11; ++i) ph.addLabel(titles[i], ax(i), 7 + h + 1, w, h).bold().alignRight();
    ph.addHLine(0, 7 + 2 * h + 1.5, W);

    Band& d = r.detail();
    d.height = h;
    d.addField("EMPNO", 0, 0, 20, h).named("empno");
    for (int i = 0; i < 11; ++i) d.addField(fields[i], ax(i), 0, w, h, kAmountMask).alignRight().named(fields[i]);

    Band& pf = r.pageFooter();
    pf.height = h;
    pf.addText([this] { return PrintedOnText(printedOn_); }, 0, 0, 120, h).fontSize(8);
}

void TNewpayrise::prepare(const std::vector<arrears::OvertimeArrears>& rows, const std::string& company,
                          const std::string& printedOn) {
    company_ = company;
    printedOn_ = printedOn;
    rows_.clear();
    auto v = [](arrears::Money m) { return Value(static_cast<double>(m)); };
    for (const arrears::OvertimeArrears& g : rows) {
        // Records not due are skipped, so rowCount counts only the due ones.
        if (!g.due()) continue;
        // The raise never goes below zero: old 500 and new 450 give 0, not -50.
        const arrears::Money raise = g.newGross > g.oldGross ? g.newGross - g.oldGross : 0;
        rows_.addRow({Value(g.empno), v(g.oldGross), v(g.newGross), v(raise), v(g.oldOt1), v(g.newOt1), v(g.delta1()),
                      v(g.oldOt2), v(g.newOt2), v(g.delta2()), v(g.hours20), v(g.hours15)});
    }
    report_.setDataSource(&rows_);
}

}  // namespace zuna::report

/*
 * Lays out the monthly contribution schedule in the constructor and fills it from a dataset in
 * prepare. prepare copies the company details that the header lambdas read, and binds the dataset
 * to both the row reader and the report. onStart then restarts the line counter on every run. Each
 * detail line shows a running number, the member's number and names, the wages and the
 * contribution, and the summary prints the contribution total kept by sum_.
 */
#include "reports/forms/RptNssf.h"

#include <cstdio>

namespace zuna::report {

TfmNssf::TfmNssf() {
    Report& r = report_;
    r.page.paper = Paper::A4;
    r.textDensity = {15, 6};  // room for the widest amounts in the plain-text export
    const double W = r.page.printableWidth();
    r.name = "NSSF MONTHLY SCHEDULE";
    // Runs at the start of each run, so a reprint numbers its lines from 1 again and the reader is
    // bound once more to the dataset it holds.
    r.onStart = [this] {
        row_.bind(row_.dataset());
        line_ = 0;
    };

    Band& ph = r.pageHeader();
    ph.height = 6 * kLine + 2;
    ph.addLabel("NATIONAL SOCIAL SECURITY FUND", 0, 0, W, 6).alignCentre().fontSize(13).bold();
    ph.addLabel("MONTHLY SCHEDULE OF STANDARD CONTRIBUTIONS DUE", 0, 6, W, kLine).alignCentre().bold();
    const double y = 6 + kLine + 1;
    ph.addText([&r] { return "Total No. of Sheets " + std::to_string(r.pageCount()); }, 0, y, 60, kLine).named("sheets");
    ph.addText([this] { return "Year " + std::to_string(c_.edate.year); }, 62, y, 30, kLine).named("year");
    ph.addText([this] {
        // Three bytes hold two digits and the terminator; %02d pads month 3 to "03".
        char mm[3];
        std::snprintf(mm, sizeof mm, "%02d", c_.edate.month);
        return std::string("Month (in figures) ") + mm;
    }, 95, y, 45, kLine).named("month");
    ph.addText([this] { return "Employer's No. " + c_.compNssf; }, 0, y + kLine, 90, kLine).named("employerNo");
    ph.addText([&r] { return "Sheet No. " + std::to_string(r.pageNumber()); }, W - 40, y + kLine, 40, kLine).alignRight().named("page");
    ph.addText([this] { return "Employer's name " + c_.name; }, 0, y + 2 * kLine, W, kLine).named("employer");

    Band& ch = r.columnHeader();
    ch.height = 3 * kLine + 1;
    ch.addLabel("(1)", 0, 0, 50, kLine).bold();
    ch.addLabel("Social Security Number", 0, kLine, 50, kLine).bold();
    ch.addLabel("(2)", 52, 0, 70, kLine).bold();
    ch.addLabel("Member's Full Names (Surname first)", 52, kLine, 70, kLine).bold();
    ch.addLabel("(3)", 124, 0, 33, kLine).bold().alignRight();
    ch.addLabel("Wages paid during", 124, kLine, 33, kLine).bold().alignRight();
    ch.addLabel("the month (Shs.)", 124, 2 * kLine, 33, kLine).bold().alignRight();
    ch.addLabel("(4)", 158, 0, W - 158, kLine).bold().alignRight();
    ch.addLabel("Standard", 158, kLine, W - 158, kLine).bold().alignRight();
    ch.addLabel("Contributions (Shs.)", 150, 2 * kLine, W - 150, kLine).bold().alignRight();
    ch.addHLine(0, 3 * kLine + 0.5, W);

    // Totals the CoNSSF field over the detail lines; the summary reads it through sum_ when
    // painted.
    sum_ = &r.addSum("CoNSSF");
    Band& d = r.detail();
    d.height = kLine;
    d.addText([this] { return std::to_string(++line_); }, 0, 0, 10, kLine).alignRight().named("line");
    d.addText([this] { return row_.str("NSSFNO"); }, 12, 0, 38, kLine).named("NSSFNO");
    d.addText([this] { return row_.str("Names"); }, 52, 0, 70, kLine).named("Names");
    d.addField("TOTEARN", 124, 0, 33, kLine, "###,###,###,###,##0.00").alignRight().named("TOTEARN");
    d.addField("CoNSSF", 158, 0, W - 158, kLine, "###,###,###,###,##0.00").alignRight().named("CoNSSF");

    Band& s = r.summary();
    s.height = kLine + 2;
    s.addHLine(158, 0.5, W - 158);
    s.addLabel("TOTAL", 52, 1, 70, kLine).bold();
    s.addNumber([this] { return sum_->total(); }, 158, 1, W - 158, kLine, "###,###,###,###,##0.00").bold().alignRight().named("total");
}

void TfmNssf::prepare(Dataset& rows, const CompanyInfo& c) {
    c_ = c;
    row_.bind(&rows);
    report_.setDataset(rows);
    // An already open dataset is not opened again.
    if (!rows.active()) rows.open();
}

}  // namespace zuna::report

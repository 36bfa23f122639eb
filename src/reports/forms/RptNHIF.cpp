/*
 * Builds the NHIF return once: the monthly frame with three extra header lines for the employer
 * details, a detail line per row, and a summary with the company total and the number of
 * contributors. prepare copies the company details, sets the frame texts with the month in the
 * heading, binds the rows and opens them. The NHIF field supplies both the amount column and the
 * sum.
 */
#include "reports/forms/RptNHIF.h"

namespace zuna::report {

TfmNHIFrpt::TfmNHIFrpt() {
    Report& r = report_;
    r.page.paper = Paper::A4;
    r.textDensity = {15, 6};  // room for the widest amounts in the plain-text export
    const double W = r.page.printableWidth();
    r.onStart = [this] { row_.bind(row_.dataset()); };
    // The 3 extra lines hold the employer, address and telephone rows placed below.
    AddMonthlyFrame(r, frame_, 3 * kLine);
    Band& ph = r.pageHeader();
    // The employer details start one line plus 1 mm below the 7 mm title.
    const double y = 7 + kLine + 1;
    ph.addText([this] { return "Employer : " + c_.name; }, 0, y, 110, kLine).named("employer");
    ph.addText([this] { return "Employer PIN No. : " + c_.pinno; }, 112, y, W - 112, kLine).named("pin");
    ph.addText([this] { return "Address : " + c_.address1 + " " + c_.address2; }, 0, y + kLine, 110, kLine).named("address");
    ph.addText([this] { return "N.H.I.F. Code : " + c_.compNhif; }, 112, y + kLine, W - 112, kLine).named("code");
    ph.addText([this] { return "Tel No. :" + c_.telephone; }, 0, y + 2 * kLine, 110, kLine).named("tel");

    r.font.size = 8;
    // At 8 points the table uses eight lines per inch, 3.175 mm each.
    const double h = 25.4 / 8;
    Band& ch = r.columnHeader();
    ch.height = 2 * h + 1;
    struct Head { const char *a, *b; double x, w; bool right; };
    // Each head spans two lines; only the amount head is right-aligned, to match its figures.
    for (const Head& c : {Head{"Employee", "Name", 0, 62, false}, Head{"ID No.", "", 63, 22, false},
                          Head{"NHIF Card", "Number", 86, 28, false}, Head{"Date of", "Birth", 115, 22, false},
                          Head{"Date of", "Employent", 138, 22, false}, Head{"Amount", "Deducted", 160, W - 160, true}}) {
        Element& a = ch.addLabel(c.a, c.x, 0, c.w, h).bold();
        Element& b = ch.addLabel(c.b, c.x, h, c.w, h).bold();
        if (c.right) a.alignRight(), b.alignRight();
    }
    ch.addHLine(0, 2 * h + 0.5, W);

    sum_ = &r.addSum("NHIF");
    Band& d = r.detail();
    d.height = h;
    d.addText([this] { return row_.str("EMPNAME"); }, 0, 0, 62, h).named("EMPNAME");
    d.addText([this] { return row_.str("IDNO"); }, 63, 0, 22, h).named("IDNO");
    d.addText([this] { return row_.str("NHIFNO"); }, 86, 0, 28, h).named("NHIFNO");
    d.addText([this] { return row_.date("BIRTHDATE").dmy(); }, 115, 0, 22, h).named("BIRTHDATE");
    d.addText([this] { return row_.date("ENGDATE").dmy(); }, 138, 0, 22, h).named("ENGDATE");
    d.addField("NHIF", 160, 0, W - 160, h, kAmountMask).alignRight().named("NHIF");
    // Back to 10 points for the summary.
    r.font.size = 10;

    Band& s = r.summary();
    s.height = 2 * kLine + 2;
    s.addHLine(160, 0.5, W - 160);
    s.addLabel("Company Total : ", 60, 1, 98, kLine).bold().alignRight();
    s.addNumber([this] { return sum_->total(); }, 140, 1, W - 140, kLine, kTotalMask).bold().alignRight().named("total");
    // The count is the number of rows the NHIF sum took in.
    s.addText([this] { return "No of Employees Contributing : " + std::to_string(sum_->count()); }, 0, 1 + kLine, 100, kLine).named("count");
}

void TfmNHIFrpt::prepare(Dataset& rows, const CompanyInfo& c) {
    c_ = c;
    row_.bind(&rows);
    frame_ = FrameTexts{c.name, "MONTHLY PAYROLL RETURNS TO NHIF - " + c.month, "NHIF Return", c.printedOn};
    report_.name = "MONTHLY PAYROLL RETURNS TO NHIF";
    report_.setDataset(rows);
    if (!rows.active()) rows.open();
}

}  // namespace zuna::report

/*
 * Lays out the Local Service Tax return as a landscape A4 form: a fixed heading, a wrapped column
 * header, one numbered line per employee row, and a summary of the instalment and total columns.
 * The constructor builds every band once and reads the company through c_ at print time. prepare
 * copies the company and binds and opens the rows, so it must run before each print. The years in
 * the headings and footer and the cut-off for engagement dates all come from the year of c_.edate.
 */
#include "reports/forms/rptLocalServiceTax.h"

namespace zuna::report {

TRptLST::TRptLST() {
    Report& r = report_;
    r.page.paper = Paper::A4;
    r.page.orientation = Orientation::Landscape;
    r.textDensity = {17, 8};
    r.font.size = 7;
    const double W = r.page.printableWidth();
    // A line is one ninth of 25.4, about 2.82, so nine lines fill an inch.
    const double h = 25.4 / 9;
    r.name = "LOCAL SERVICE TAX INFORMATION";
    // Each run numbers the rows from 1 again and rebinds the reader to the rows last prepared.
    r.onStart = [this] {
        row_.bind(row_.dataset());
        line_ = 0;
    };
    // The tax year spans two calendar years, so year Y prints as "Y/Y+1".
    auto years = [this] { return std::to_string(c_.edate.year) + "/" + std::to_string(c_.edate.year + 1); };

    Band& ph = r.pageHeader();
    ph.height = 6 * h + 1;
    ph.addLabel("KAMPALA CITY COUNCIL", 0, 0, W, 5).alignCentre().bold().fontSize(12);
    // r is report_, which outlives the band that holds this lambda.
    ph.addText([&r] { return "Page # " + std::to_string(r.pageNumber()); }, W - 30, 0, 30, h).alignRight().named("page");
    ph.addText([years] { return "LOCAL SERVICE TAX INFORMATION " + years(); }, 0, 5, W, h).alignCentre().bold().fontSize(9).named("heading");
    ph.addLabel("CONFIDENTIAL", 0, 5 + h, W, h).alignCentre().bold();
    ph.addText([this] { return "Name of Employer " + c_.name; }, 0, 5 + 2 * h, 140, h).named("employer");
    ph.addLabel("PLOT : .....................................", 140, 5 + 2 * h, 60, h);
    ph.addText([this] { return "STREET :......................" + c_.address1; }, 0, 5 + 3 * h, 140, h).named("street");
    ph.addText([this] { return "TELEPHONE NO. :" + c_.telephone; }, 140, 5 + 3 * h, 80, h).named("telephone");

    // One entry per printed column: left edge, width, heading, and whether the heading is aligned
    // right.
    struct Col { double x, w; const char* head; bool right; };
    const Col cols[] = {{0, 8, "No.", true},
                        {9, 45, "FULL NAME OF EMPLOYEE", false},
                        {55, 30, "PLACE OF RESIDENCE/VILLAGE OR DIVISION", false},
                        {86, 20, "DATE OF EMPLOYMENT IF AFTER JULY 1ST", false},
                        {107, 22, "CURRENT MONTHLY SALARY OR DAILY WAGES", true},
                        {130, 17, "LST TAX DUE", true},
                        {148, 18, "", false},  // the assessment number: its head carries the year
                        {167, 14, "1ST", true},
                        {182, 14, "2ND", true},
                        {197, 14, "3RD", true},
                        {212, 14, "4TH", true},
                        {227, 16, "TOTAL", true},
                        {244, 16, "RECEIPT NO", false},
                        {261, W - 261, "REMARKS", false}};
    Band& ch = r.columnHeader();
    ch.height = 3 * h + 1;
    ch.addHLine(0, 0, W);
    for (const Col& c : cols) {
        // Headings wrap within three lines so the long captions fit their narrow columns.
        Element& e = ch.addLabel(c.head, c.x, 0.3, c.w, 3 * h).bold().wrap();
        if (c.right) e.alignRight();
    }
    // Drawn over the blank-headed column so that its heading carries the year.
    ch.addText([this] { return std::to_string(c_.edate.year) + " ASSESSMENT NO"; }, 148, 0.3, 18, 3 * h).bold().wrap().named("assessment");
    ch.addHLine(0, 3 * h + 0.5, W);

    inst_ = &r.addSum("L10");
    total_ = &r.addSum("LBAL");
    Band& d = r.detail();
    d.height = h;
    d.addText([this] { return std::to_string(++line_); }, 0, 0, 8, h).alignRight().named("line");
    d.addText([this] { return row_.str("NAMES"); }, 9, 0, 45, h).named("NAMES");
    d.addText([this] { return row_.str("ESTATE"); }, 55, 0, 30, h).named("ESTATE");
    d.addText([this] {
        // Shown only for employment from August of the tax year's first calendar year.
        const Date e = row_.date("ENGDATE");
        // With edate in year Y, an engagement in July of Y, or in any month of another year,
        // leaves the cell blank; an engagement in August of Y prints.
        return !e.isNull() && e.year == c_.edate.year && e.month >= 8 ? e.dmy() : std::string();
    }, 86, 0, 20, h).named("ENGDATE");
    d.addField("ROUND", 107, 0, 22, h, kAmountMask).alignRight().named("ROUND");
    // LBAL fills both the due column and the total column, and its sum feeds the summary total.
    d.addField("LBAL", 130, 0, 17, h, kAmountMask).alignRight().named("due");
    // Cells 14 wide at a step of 15 fall at 167, 182, 197 and 212, under the instalment headings.
    for (int i = 0; i < 4; ++i) d.addField("L10", 167 + 15 * i, 0, 14, h, kAmountMask).alignRight().named("inst" + std::to_string(i + 1));
    d.addField("LBAL", 227, 0, 16, h, kAmountMask).alignRight().named("LBAL");

    Band& s = r.summary();
    s.height = 4 * h;
    // The rule runs from 130 to 243, from the due column to the end of the total column.
    s.addHLine(130, 0.3, 113);
    for (int i = 0; i < 4; ++i)
        s.addNumber([this] { return inst_->total(); }, 167 + 15 * i, 0.8, 14, h, kAmountMask).bold().alignRight().named("inst" + std::to_string(i + 1));
    s.addNumber([this] { return total_->total(); }, 227, 0.8, 16, h, kAmountMask).bold().alignRight().named("LBAL");
    s.addLabel("Signature of Employer..............................................", 0, 2.5 * h, 120, h);

    Band& pf = r.pageFooter();
    pf.height = 3 * h;
    pf.addLabel("I HEREBY CERTIFY THAT THE ABOVE DETAILS ARE CORRECT TO THE BEST OF MY KNOWLEDGE AND BELIEF.", 0, 0, W, h).bold();
    pf.addText([this] {
        return "NB: PLEASE SUBMIT THIS RETURN BY 15TH JULY " + std::to_string(c_.edate.year) +
               " TO THE DIVISION OFFICES ALONG WILLIAM STREET OPPOSITE HOTEL EQUATORIA CAR PARK";
    }, 0, h, W, h).named("nb");
    r.font.size = 10;
}

void TRptLST::prepare(Dataset& rows, const CompanyInfo& c) {
    c_ = c;
    row_.bind(&rows);
    report_.setDataset(rows);
    if (!rows.active()) rows.open();
}

}  // namespace zuna::report

/*
 * Lays out a set of payroll list reports on the report engine: batches, benefits, a blank employee
 * entry form, unused relief, overdrawn salaries, off days, tax adjustments and a transfer-file
 * listing. Each constructor builds the bands once, with lambdas that read the current row only at
 * print time. The rows come through row_ bound to a Dataset, through a RowSource pointer, or from
 * an in-memory table. Each prepare() sets the frame texts and report name, then attaches the data;
 * Dataset-based reports also open the dataset if it is not already active. The entry form takes no
 * rows; it only gets the company name.
 */
#include "reports/forms/RptRegisters.h"

#include "app/fmVarGlobal.h"
#include "reports/forms/ListKit.h"

namespace zuna::report {

namespace {
// Shared portrait setup: A4 or Letter, 12 mm left and 10 mm right margins, and a narrower
// plain-text density than the landscape forms. Top and bottom margins are left unchanged.
void portrait(Report& r, Paper paper) {
    r.page.paper = paper, r.page.orientation = Orientation::Portrait;
    r.page.leftMargin = 12, r.page.rightMargin = 10;
    r.textDensity = {15, 6};
}
}  // namespace

// ------------------------------------------------------------------ batches

TfmRptBatches::TfmRptBatches() {
    Report& r = report_;
    portrait(r, Paper::A4);
    // Binds row_ again to its own dataset each time a run starts, after prepare() has bound it.
    r.onStart = [this] { row_.bind(row_.dataset()); };
    AddMonthlyFrame(r, frame_);
    const double W = r.page.printableWidth();
    // Rows group on BATCH. The group header starts each batch on a new page and is repeated when a
    // batch runs onto further pages.
    Group& g = r.addGroup("batch", [this] { return row_.str("BATCH"); });
    g.exportHeading = "Batch";
    Band& gh = g.header();
    gh.newPage = true;
    gh.reprintOnNewPage = true;
    // The header holds three lines: the batch heading, a blank line, and the column labels at 2 ×
    // kLine, followed by a rule at 3 × kLine + 1.
    gh.height = 3 * kLine + 2;
    gh.addText([this] { return "Batch Number : " + row_.str("BATCH") + "     Dated : " + DateText(row_.date("BATCHDATE")); }, 0, 0.5,
               W, kLine).bold().named("heading");
    struct H { const char* t; double x, w; bool right; };
    // The Amount column stretches from x 158 to the right edge, so its width follows the page
    // width.
    for (const H& h : {H{"Line", 0, 12, false}, H{"Emp No.", 14, 16, false}, H{"Employee Names", 32, 62, false},
                       H{"Transaction", 96, 40, false}, H{"Hours", 137, 20, true}, H{"Amount", 158, W - 158, true}}) {
        Element& e = gh.addLabel(h.t, h.x, 2 * kLine, h.w, kLine).bold();
        if (h.right) e.alignRight();
    }
    gh.addHLine(0, 3 * kLine + 1, W);
    Band& d = r.detail();
    d.height = kLine;
    // Detail fields use the same x positions and widths as the header labels above them.
    d.addNumber([this] { return row_.num("LN"); }, 0, 0, 10, kLine, "###0").named("ln").exportAs("Line");
    d.addText([this] { return row_.str("EMPNO"); }, 14, 0, 16, kLine).named("empno").exportAs("Emp No.");
    d.addText([this] { return row_.str("EMPNAME"); }, 32, 0, 62, kLine).named("empname").exportAs("Employee Names");
    d.addText([this] { return row_.str("TRANSDESC"); }, 96, 0, 40, kLine).named("transdesc").exportAs("Transaction");
    d.addNumber([this] { return row_.num("THOURS"); }, 137, 0, 20, kLine, "###0.00").alignRight().named("hours").exportAs("Hours");
    d.addNumber([this] { return row_.num("AMOUNT"); }, 158, 0, W - 158, kLine, kAmountMask).alignRight().named("amount").exportAs("Amount");
    // One sum per numeric column. group() gives the batch figure in the group footer and total()
    // gives the whole report in the summary.
    hours_ = &r.addSum([this] { return row_.num("THOURS"); });
    amount_ = &r.addSum([this] { return row_.num("AMOUNT"); });
    Band& f = g.footer();
    f.height = kLine + 2;
    // The rule covers only the Hours and Amount columns, from x 137 to the edge.
    f.addHLine(137, 0.2, W - 137);
    f.addLabel("Department Total", 32, 0.5, 100, kLine).bold().alignRight();
    Group* gp = &g;
    f.addNumber([this, gp] { return hours_->group(*gp); }, 137, 0.5, 20, kLine, "###,##0.00").bold().alignRight().named("hours");
    f.addNumber([this, gp] { return amount_->group(*gp); }, 158, 0.5, W - 158, kLine, kTotalMask).bold().alignRight().named("amount");
    Band& s = r.summary();
    s.height = kLine + 3;
    s.addHLine(137, 0.5, W - 137);
    s.addLabel("Company Total", 32, 1, 100, kLine).bold().alignRight();
    s.addNumber([this] { return hours_->total(); }, 137, 1, 20, kLine, "###,##0.00").bold().alignRight().named("hours");
    s.addNumber([this] { return amount_->total(); }, 158, 1, W - 158, kLine, kTotalMask).bold().alignRight().named("amount");
}

// row_ is bound to the dataset before the report gets it, and the dataset is opened only if it is
// not already active.
void TfmRptBatches::prepare(Dataset& rows, const CompanyInfo& c) {
    frame_ = FrameTexts{c.name, "PAYROLL BATCH REPORT - " + c.month, "PAYROLL BATCH REPORT", c.printedOn};
    report_.name = "PAYROLL BATCH REPORT";
    row_.bind(&rows);
    report_.setDataset(rows);
    if (!rows.active()) rows.open();
}

// ------------------------------------------------------------------ benefits

std::string TfmRptBenefits::str(const char* f) {
    // Returns an empty string when there is no row source yet or the field is absent; otherwise
    // the trimmed text.
    const int i = rows_ ? rows_->fieldIndex(f) : -1;
    return i < 0 ? std::string() : Trim(rows_->text(i));
}
// Returns 0.0 in the same cases where str() returns an empty string.
double TfmRptBenefits::num(const char* f) {
    const int i = rows_ ? rows_->fieldIndex(f) : -1;
    return i < 0 ? 0.0 : rows_->number(i);
}

TfmRptBenefits::TfmRptBenefits() {
    Report& r = report_;
    portrait(r, Paper::A4);
    AddMonthlyFrame(r, frame_);
    const double W = r.page.printableWidth();
    // The column headings go in a column-header band rather than the page header.
    Band& ch = r.columnHeader();
    ch.height = 2 * kLine + 1;
    struct H { const char* a; const char* b; double x, w; bool right; };
    // A second heading line is added only when the b text is non-empty; the first three columns
    // have one line.
    for (const H& h : {H{"Employee", "", 0, 20, false}, H{"Name", "", 22, 50, false}, H{"Benefit", "", 40, 50, false},
                       H{"Rate in", "Pounds", 92, 28, true}, H{"Actual Value", "(Kshs.)", 122, 32, true},
                       H{"Amount Taxed", "(Kshs.)", 156, W - 156, true}}) {
        Element& a = ch.addLabel(h.a, h.x, 0, h.w, kLine).bold();
        if (h.right) a.alignRight();
        if (*h.b) {
            Element& b = ch.addLabel(h.b, h.x, kLine, h.w, kLine).bold();
            if (h.right) b.alignRight();
        }
    }
    ch.addHLine(0, 2 * kLine + 0.5, W);
    rate_ = &r.addSum([this] { return num("RATE"); });
    value_ = &r.addSum([this] { return num("VAMOUNT"); });
    taxed_ = &r.addSum([this] { return num("VACTUAL"); });
    // Fills a totals band for the employee footer, the department footer or the summary. A null
    // group makes each figure the grand total instead of a group subtotal.
    auto totals = [this, W](Band& b, const std::string& caption, Group* g) {
        b.height = kLine + 2;
        b.addHLine(92, 0.2, W - 92);
        b.addLabel(caption, 40, 0.5, 50, kLine).bold().alignRight();
        // Builds one closure per sum, capturing the sum and group pointers by value.
        auto of = [g](Sum* s) { return [s, g] { return g ? s->group(*g) : s->total(); }; };
        b.addNumber(of(rate_), 92, 0.5, 28, kLine, kTotalMask).bold().alignRight().named("rate");
        b.addNumber(of(value_), 122, 0.5, 32, kLine, kTotalMask).bold().alignRight().named("value");
        b.addNumber(of(taxed_), 156, 0.5, W - 156, kLine, kTotalMask).bold().alignRight().named("taxed");
    };
    // The group breaks on the EMPDEPT code, while the header and export show the DEPARTMENT text.
    Group& dept = r.addGroup("department", [this] { return str("EMPDEPT"); });
    dept.exportHeading = "Department";
    dept.exportValue = [this] { return str("DEPARTMENT"); };
    dept.header().height = kLine + 1;
    dept.header().addText([this] { return "Department : " + str("DEPARTMENT"); }, 0, 0.5, 120, kLine).bold();
    Group& emp = r.addGroup("employee", [this] { return str("EMPNO"); });
    emp.exportHeading = "Employee";
    emp.exportValue = [this] { return str("EMPNO") + " " + str("EMPNAME"); };
    emp.header().height = kLine;
    emp.header().addText([this] { return str("EMPNO"); }, 0, 0, 20, kLine).named("empno");
    emp.header().addText([this] { return str("EMPNAME"); }, 22, 0, 80, kLine).named("empname");
    totals(emp.footer(), "Employee Total", &emp);
    totals(dept.footer(), "Department Total", &dept);
    totals(r.summary(), "Company Total", nullptr);
    Band& d = r.detail();
    d.height = kLine;
    d.addText([this] { return str("DESCRIPTION"); }, 40, 0, 50, kLine).named("benefit").exportAs("Benefit");
    d.addNumber([this] { return num("RATE"); }, 92, 0, 28, kLine, kAmountMask).alignRight().named("rate").exportAs("Rate in Pounds");
    d.addNumber([this] { return num("VAMOUNT"); }, 122, 0, 32, kLine, kAmountMask).alignRight().named("value").exportAs("Actual Value (Kshs.)");
    d.addNumber([this] { return num("VACTUAL"); }, 156, 0, W - 156, kLine, kAmountMask).alignRight().named("taxed").exportAs("Amount Taxed (Kshs.)");
}

void TfmRptBenefits::prepare(RowSource& rows, const CompanyInfo& c) {
    // Only the address is kept, so the row source must stay alive for as long as the report
    // prints.
    rows_ = &rows;
    frame_ = FrameTexts{c.name, "EMPLOYEE BENEFITS REPORT - " + c.month, "EMPLOYEE BENEFITS REPORT", c.printedOn};
    report_.name = "EMPLOYEE BENEFITS REPORT";
    report_.setDataSource(&rows);
}

// ------------------------------------------------------------------ employee entry form

TEmpentfm::TEmpentfm() {
    Report& r = report_;
    portrait(r, Paper::A4);
    // Tighter top and bottom margins than the other portrait reports, to leave room for the whole
    // form.
    r.page.topMargin = 8, r.page.bottomMargin = 8;
    const double W = r.page.printableWidth();
    Band& ph = r.pageHeader();
    ph.height = 8;
    ph.addText([this] { return company_; }, 0, 0, W, 7).alignCentre().fontSize(14).bold().named("company");
    Band& d = r.detail();
    // The base font is 12 while the form's labels are added here and is set to 10 at the end of
    // the constructor.
    r.font.size = 12;
    double y = 0;
    // h is each label's height and step is the line pitch; next(1.3) moves down 7.93 mm.
    const double h = 5.2, step = 6.1;
    // Adds a label at the current y. A width of 0 means the label runs from x to the right edge.
    auto line = [&](const std::string& t, double x = 0, double w = 0) -> Element& {
        return d.addLabel(t, x, y, w > 0 ? w : W - x, h);
    };
    auto next = [&](double k = 1) { y += step * k; };
    line("EMPLOYEE ENTRY FORM", 0, W).alignCentre().bold().fontSize(14).named("title");
    next(1.3);
    line("Please enter the information as precisely as possible without leaving any of the details.").bold().italic().fontSize(11);
    next(1.3);
    line("Employment Number : ____________");
    next(1.3);
    line("(i) To be filled by the employee:").bold();
    next();
    for (const char* t : {"Last Name : _________________", "First,Middle Names : _____________________________",
                          "Date of Birth : ________________", "Sex : Male _____ / Female _____", "I.D. Number : ________________",
                          "P.I.N. Number : ____________________",
                          "Marital Status : Single ____ / Married____ / Divorced ____ / Seperated ____"}) {
        line(t);
        next();
    }
    // The address lines are indented 3 mm and 6 mm narrower, inside a frame drawn from boxTop to
    // 0.5 mm past the last line.
    const double boxTop = y;
    y += 1;
    for (const char* t : {"P.O. Box : __________________", "Town : __________________________", "Estate/Village : _______________",
                          "House Number : ___________________", "Telephone No. : ______________"}) {
        line(t, 3, W - 6);
        next();
    }
    d.addFrame(0, boxTop, W, y - boxTop + 0.5);
    y += 1.5;
    // Two-column lines split the width at W / 2; the official-use codes below split it into
    // thirds.
    line("N.S.S.F. No. : ________________", 0, W / 2);
    line("N.H.I.F. No. : _____________________", W / 2, W / 2);
    next();
    line("L.A.S.C. No. : ________________", 0, W / 2);
    line("P.A.Y.E No. : _____________________", W / 2, W / 2);
    next(1.3);
    line("If paid through the bank, please indicate your :-").bold();
    next();
    line("Bank : _____________________", 0, W / 2);
    line("Branch : ________________________", W / 2, W / 2);
    next();
    line("Bank Account Number : ___________________________________");
    next();
    // A 0.4 pen rule separates the employee part from the official-use part.
    d.addHLine(0, y + 1, W).pen(0.4);
    y += 3;
    line("(ii) For official Use only :").bold();
    next();
    line("Please use the relevant codes as per the code lists.").bold().italic();
    next();
    line("Department : ____________", 0, W / 3);
    line("Section : _______________", W / 3, W / 3);
    line("Job Group : _______________", 2 * W / 3, W / 3);
    next();
    for (const char* t : {"Mode of Payment : Cash : ____ / Cheque : ____ / Bank : ____",
                          "Employment Terms : Permanent :____ / Probation : ____ / Casual : ____",
                          "Unionisable : Yes : ____ / No. : ____", "Pensionable : Yes : ____ / No. : ____",
                          "Housed : Yes ____ / No. : ____"}) {
        line(t);
        next();
    }
    for (auto [a, b] : {std::pair<const char*, const char*>{"Basic Pay :     _________________________",
                                                            "Overdrawn B/F :     _________________________"},
                        {"H/Allowance :  _________________________", "Unused Relief B/F :  _________________________"},
                        {"Net Pay :         ________________________", "Relief Exempt : Yes : ____ No. : ____"}}) {
        line(a, 0, W / 2);
        line(b, W / 2, W / 2);
        next();
    }
    d.addHLine(0, y + 1, W).pen(0.4);
    y += 3;
    for (const char* who : {"Authorised By : _____________________________________", "Posted By : _____________________________________"}) {
        line(who);
        next();
        line("Signature : _________________", 0, W / 2);
        line("Date : _________________", W / 2, W / 2);
        next(1.3);
    }
    // The detail band's height is the final y, so the whole form prints as a single detail band.
    d.height = y;
    r.font.size = 10;
}

// Only the company name and report name are set; no data source is attached.
void TEmpentfm::prepare(const CompanyInfo& c) {
    company_ = c.name;
    report_.name = "EMPLOYEE ENTRY FORM";
}

// ------------------------------------------------------------------ unused relief

TUnusedrlfRpt::TUnusedrlfRpt() {
    Report& r = report_;
    portrait(r, Paper::Letter);
    r.onStart = [this] { row_.bind(row_.dataset()); };
    const double W = r.page.printableWidth();
    Band& ph = r.pageHeader();
    // The header holds an 8 mm company line, then the heading and page number at 9 mm.
    ph.height = 9 + kLine + 1;
    ph.addText([this] { return frame_.company; }, 0, 0, W, 8).alignCentre().fontSize(18).bold().named("company");
    ph.addText([this] { return frame_.heading; }, 0, 9, W - 30, kLine).bold().named("heading");
    ph.addText([&r] { return "Page : " + std::to_string(r.pageNumber()); }, W - 30, 9, 30, kLine).alignRight();
    Band& pf = r.pageFooter();
    pf.height = kLine;
    pf.addText([this] { return PrintedOnText(frame_.printedOn, "Printed On : "); }, 0, 0, 90, kLine).fontSize(8);
    // Helpers from ListKit add the column headings and detail fields in one call.
    AddColumns(r, {TextCol("", "Number", 0, 20, [this] { return row_.str("EMPNO"); }, "empno"),
                   TextCol("", "Name", 22, 100, [this] { return row_.str("EMPNAME"); }, "empname"),
                   NumCol("", "Amount", 130, W - 130, [this] { return row_.num("CFWD"); }, "amount")});
    // The summary prints the sum of CFWD over all rows.
    sum_ = &r.addSum([this] { return row_.num("CFWD"); });
    Band& s = r.summary();
    s.height = kLine + 2;
    s.addHLine(130, 0.5, W - 130);
    s.addNumber([this] { return sum_->total(); }, 130, 1, W - 130, kLine, kTotalMask).bold().alignRight().named("total");
}

void TUnusedrlfRpt::prepare(Dataset& rows, const CompanyInfo& c) {
    frame_ = FrameTexts{c.name, "UNUSED RELIEF - " + c.month, "UNUSED RELIEF", c.printedOn};
    report_.name = "UNUSED RELIEF";
    row_.bind(&rows);
    report_.setDataset(rows);
    if (!rows.active()) rows.open();
}

// ------------------------------------------------------------------ overdrawn salaries

TOverdrawnrpt::TOverdrawnrpt() {
    Report& r = report_;
    portrait(r, Paper::Letter);
    r.onStart = [this] { row_.bind(row_.dataset()); };
    AddMonthlyFrame(r, frame_);
    const double W = r.page.printableWidth();
    AddColumns(r, {TextCol("", "Emp. No.", 0, 20, [this] { return row_.str("EMPNO"); }, "empno"),
                   TextCol("", "Name", 22, 100, [this] { return row_.str("EMPNAME"); }, "empname"),
                   NumCol("", "Amount", 130, W - 130, [this] { return row_.num("ODCR"); }, "amount", "###,###,###,##0.00")});
    sum_ = &r.addSum([this] { return row_.num("ODCR"); });
    // The running total up to the foot of each page.
    Band& pf = r.pageFooter();
    // Two lines tall: the rule at 0.2 mm and the running figure below it.
    pf.height = 2 * kLine + 1;
    pf.addHLine(130, 0.2, W - 130);
    pf.addNumber([this] { return sum_->total(); }, 130, 0.5, W - 130, kLine, "###,###,###,##0.00").bold().alignRight().named("running");
}

void TOverdrawnrpt::prepare(Dataset& rows, const CompanyInfo& c) {
    frame_ = FrameTexts{c.name, "Overdrawn Salaries Report - " + c.month, "Overdrawn Salaries Report", c.printedOn};
    report_.name = "Overdrawn Salaries Report";
    row_.bind(&rows);
    report_.setDataset(rows);
    if (!rows.active()) rows.open();
}

// ------------------------------------------------------------------ off days

TDaysOffRpt::TDaysOffRpt() {
    Report& r = report_;
    portrait(r, Paper::Letter);
    r.onStart = [this] { row_.bind(row_.dataset()); };
    AddMonthlyFrame(r, frame_);
    const double W = r.page.printableWidth();
    // Makes a closure that reads the named numeric field of the current row; f is a string
    // literal, so keeping its pointer is fine.
    auto n = [this](const char* f) { return [this, f] { return row_.num(f); }; };
    AddColumns(r, {TextCol("", "Emp. No.", 0, 18, [this] { return row_.str("EMPNO"); }, "empno"),
                   TextCol("", "Name", 19, 66, [this] { return row_.str("EMPNAME"); }, "empname"),
                   NumCol("Accrued", "Days", 86, 24, n("ACCRUEDDAYS"), "accrued", "###,##0"),
                   NumCol("", "Current", 111, 22, n("CURRDAYS"), "current", "###,##0"),
                   NumCol("Days", "Taken", 134, 22, n("DAYSTAKEN"), "taken", "###,##0"),
                   NumCol("Days", "Carried Fwd", 157, W - 157,
                          [this] { return row_.num("ACCRUEDDAYS") + row_.num("CURRDAYS") - row_.num("DAYSTAKEN"); }, "cfwd", "###,##0")});
}

void TDaysOffRpt::prepare(Dataset& rows, const CompanyInfo& c) {
    frame_ = FrameTexts{c.name, "Off Days Report - " + c.month, "Off Days Report", c.printedOn};
    report_.name = "Off Days Report";
    row_.bind(&rows);
    report_.setDataset(rows);
    if (!rows.active()) rows.open();
}

// ------------------------------------------------------------------ tax adjustments

TfmTaxAdjRpt::TfmTaxAdjRpt() {
    Report& r = report_;
    portrait(r, Paper::A4);
    r.onStart = [this] { row_.bind(row_.dataset()); };
    AddMonthlyFrame(r, frame_);
    const double W = r.page.printableWidth();
    AddColumns(r, {TextCol("Employee", "Number", 0, 20, [this] { return row_.str("EMPNO"); }, "empno"),
                   TextCol("", "Name", 22, 100, [this] { return row_.str("EMPNAME"); }, "empname"),
                   NumCol("", "Adjustment", 130, W - 130, [this] { return row_.num("TAXADJ"); }, "amount")});
    sum_ = &r.addSum([this] { return row_.num("TAXADJ"); });
    Band& s = r.summary();
    s.height = 2 * kLine + 3;
    s.addHLine(130, 0.5, W - 130);
    s.addLabel("Company Total : ", 22, 1, 100, kLine).bold().alignRight();
    s.addNumber([this] { return sum_->total(); }, 130, 1, W - 130, kLine, kTotalMask).bold().alignRight().named("total");
    s.addLabel("Total Employees Listed :", 0, 1 + kLine, 60, kLine).bold();
    // The employee count is the number of rows the TAXADJ sum has taken in.
    s.addNumber([this] { return static_cast<double>(sum_->count()); }, 60, 1 + kLine, 20, kLine, kCountMask).bold().alignRight().named("count");
}

void TfmTaxAdjRpt::prepare(Dataset& rows, const CompanyInfo& c) {
    frame_ = FrameTexts{c.name, "TAX ADJUSTMENT REPORT - " + c.month, "TAX ADJUSTMENT REPORT", c.printedOn};
    report_.name = "TAX ADJUSTMENT REPORT";
    row_.bind(&rows);
    report_.setDataset(rows);
    if (!rows.active()) rows.open();
}

// ------------------------------------------------------------------ standard transfer file

TfmEFITransfer::TfmEFITransfer() {
    Report& r = report_;
    r.page.paper = Paper::A4, r.page.orientation = Orientation::Landscape;
    r.page.leftMargin = 8, r.page.rightMargin = 8;
    r.textDensity = {17, 6};  // a whole record on one line of the plain-text export
    const double W = r.page.printableWidth();
    AddMonthlyFrame(r, frame_);
    Band& d = r.detail();
    d.height = 3.2;
    // A small fixed-width font keeps each record's columns aligned in the 3.2 mm detail rows.
    Font mono;
    mono.family = "Courier New";
    mono.size = 6;
    // The row table has a single column, holding the whole record line.
    d.addText([this] { return rows_.text(0); }, 0, 0, W, 3.2).setFont(mono).named("line").exportAs("Record");
    Band& s = r.summary();
    s.height = kLine + 2;
    s.addLabel("Records :", 0, 1, 25, kLine).bold();
    s.addNumber([this] { return static_cast<double>(records_); }, 25, 1, 20, kLine, kCountMask).bold().alignRight().named("records");
    s.addLabel("Total :", 60, 1, 20, kLine).bold();
    s.addNumber([this] { return total_; }, 80, 1, 40, kLine, kTotalMask).bold().alignRight().named("total");
}

// The lines are taken by value and moved into the table. The record count and total come from the
// caller, not from the lines.
void TfmEFITransfer::prepare(std::vector<std::string> lines, const CompanyInfo& c, long records, double total) {
    rows_.clear();
    for (std::string& l : lines) rows_.addRow({Value(std::move(l))});
    records_ = records, total_ = total;
    frame_ = FrameTexts{c.name, "EFI TRANSFER - " + c.month, "EFI TRANSFER", c.printedOn};
    report_.name = "EFI TRANSFER";
    report_.setDataSource(&rows_);
}

}  // namespace zuna::report

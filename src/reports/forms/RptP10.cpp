/*
 * Builds four tax returns on A4: the P10 certificate, Form IR/P10, the supporting list in its P10A
 * or IR (P.10A) layout, and the quarterly P10D. Each class sets the page with a4, creates its own
 * in-memory source and lays out its bands once in build. prepare then copies the company
 * particulars, refills the rows from the employees' monthly card lines and points the report at
 * them. The two certificates list tax by month through MonthTaxRows, the list sums each employee's
 * months, and P10D sums only the months of one quarter. Text lambdas read co_, count_, total_ and
 * quarter_ when painted, so prepare must run first.
 */
#include "reports/forms/RptP10.h"

#include <algorithm>
#include <cstdio>

#include "app/fmVarGlobal.h"
#include "reports/engine/Mask.h"

namespace zuna::report {

namespace {
// Amount mask of every amount field and of money(), so amounts written into text match the amount
// columns.
const char* kAmount = "###,###,##0.00";
// 25.4 / 6 is a sixth of an inch in millimetres, about 4.23, the height of one line.
constexpr double kH = 25.4 / 6;

// Shared page setup. The margins must be set before build, since build takes its widths from
// printableWidth.
void a4(Report& r, Orientation o = Orientation::Portrait) {
    r.page.paper = Paper::A4, r.page.orientation = o;
    r.textDensity = {15, 6};  // headings and amounts whole in the plain-text export
    r.page.leftMargin = 15, r.page.rightMargin = 12, r.page.topMargin = 12, r.page.bottomMargin = 12;
}
std::string money(double v) { return formatMask(v, kAmount); }

// The certificate's lines: one per month of the tax year in its order (only the months some
// card holds when onlyHeld), with the tax deducted in that month; gives the total.
double MonthTaxRows(MemorySource& rows, const std::vector<CardEmployee>& cards, const TaxYear& year, bool onlyHeld) {
    // The source is cleared first, so a second prepare does not add to the old lines.
    rows.clear();
    const auto byMonth = TaxByMonth(cards);
    // held[m - 1] is true when any card holds month m. It starts all false, and each month must be
    // 1 to 12 since it indexes month - 1.
    std::array<bool, 12> held{};
    for (const CardEmployee& c : cards)
        for (const CardMonth& m : c.months) held[static_cast<size_t>(m.month - 1)] = true;
    double total = 0;
    // Months come in the order of year.months(). With onlyHeld, a month that no card holds is left
    // out; otherwise it is listed with its tax from byMonth.
    for (int month : year.months()) {
        if (onlyHeld && !held[static_cast<size_t>(month - 1)]) continue;
        char mm[3];
        // TMONTH is the two-digit month, "07" for July. Values go in the column order TMONTH,
        // MONTH, TAXDED set by the constructors.
        std::snprintf(mm, sizeof mm, "%02d", month);
        const double tax = byMonth[static_cast<size_t>(month - 1)];
        rows.addRow({Value(std::string(mm)), Value(std::string(monthName(month))), Value(tax)});
        // total covers only the lines added. If the cards hold just July and August and onlyHeld
        // is set, there are two lines and total is the sum of their tax.
        total += tax;
    }
    return total;
}
}  // namespace

// ------------------------------------------------------------------ P10

TfmP10::TfmP10() {
    // a4 runs before build because build reads printableWidth, which depends on the margins a4
    // sets.
    a4(report_);
    rows_ = std::make_unique<MemorySource>(std::vector<std::string>{"TMONTH", "MONTH", "TAXDED"});
    build();
}

void TfmP10::build() {
    Report& r = report_;
    const double W = r.page.printableWidth(), h = kH;
    Band& t = r.title();
    // y runs down the band, each step adding one or more line heights; the band height is set from
    // it once all lines are placed.
    double y = 0;
    t.addText([this] { return co_.authority(); }, 0, y, W, h + 1).alignCentre().bold().fontSize(12).named("authority");
    y += h + 1;
    t.addLabel("INCOME TAX DEPARTMENT", 0, y, W, h).alignCentre().bold();
    y += h;
    t.addText([this] { return "P.A.Y.E - EMPLOYER'S CERTIFICATE YEAR " + co_.year.heading(); }, 0, y, W, h)
        .alignCentre().bold().named("year");
    y += 2 * h;
    t.addText([this] { return "Employer's P.I.N.  " + co_.pinno; }, 0, y, W, h);
    y += 2 * h;
    t.addLabel("To The Senior Assistant/Assistant Commissioner", 0, y, W, h);
    y += 3 * h;
    t.addLabel("We/I forward herewith ", 0, y, 40, h);
    // count_ here and total_ on the next line are set by prepare and read when the title is
    // painted.
    t.addText([this] { return std::to_string(count_); }, 40, y, 10, h).alignRight().named("count");
    t.addLabel("Tax Deduction Cards (P9A/P9B) showing the total tax deducted ", 52, y, W - 52, h);
    y += h;
    t.addText([this] { return "(as listed on P.10A) amounting to  " + co_.currency() + money(total_); }, 0, y, W, h)
        .named("amounting");
    y += 2 * h;
    t.addLabel("This total has been paid as follows :- ", 0, y, W, h);
    y += 1.5 * h;
    t.addLabel("Total deducted in", 0, y, 50, h).bold();
    t.addLabel("PAYE TAX", 55, y, 40, h).bold().alignRight();
    t.addLabel("DATE PAID PER", 110, y, 60, h).bold();
    y += h;
    t.addLabel("(RECEIVING BANK STAMP)", 110, y, 60, h).bold();
    y += h;
    t.height = y + 1;

    Band& d = r.detail();
    d.height = h + 1;
    // MONTH shows the month name; TMONTH is kept in the rows but not printed.
    d.addField("MONTH", 0, 0, 50, h).named("month");
    d.addField("TAXDED", 55, 0, 40, h, kAmount).alignRight().named("tax");
    d.addLabel("___________________________", 110, 0, 60, h);

    // Sums TAXDED over the printed detail lines, captured by pointer so the summary reads the
    // total when painted. It covers the same lines as total_, which prepare takes from
    // MonthTaxRows.
    Sum* sum = &r.addSum("TAXDED");
    Band& s = r.summary();
    y = 1;
    s.addHLine(55, 0.5, 40);
    s.addText([this] { return "TOTAL TAX " + co_.currency(); }, 0, y, 50, h).bold().named("totalLabel");
    s.addNumber([sum] { return sum->total(); }, 55, y, 40, h, kAmount).alignRight().bold().named("total");
    y += 2 * h;
    s.addLabel("NOTE :- ", 0, y, 20, h).bold();
    s.addLabel("(1).     Attach photostat copies of ALL the Pay-In Credit Slips (P11s) for the year.", 20, y, W - 20, h);
    y += h;
    s.addLabel("(2).     Complete this form in triplicate sending the top two copies with enclosures to your Income Tax office ",
               20, y, W - 20, h);
    y += h;
    s.addLabel(" not later than 28th FEBRUARY.", 20, y, W - 20, h);
    y += 2 * h;
    s.addLabel("We/I certify that the particulars entered above are correct.", 0, y, W, h);
    y += 2 * h;
    s.addText([this] { return "NAME OF EMPLOYER :  " + co_.name; }, 0, y, 110, h);
    y += h;
    s.addText([this] { return "ADDRESS :  " + co_.address1 + ", " + co_.address2; }, 0, y, 110, h);
    y += h;
    s.addLabel("SIGNATURE: __________________________________", 0, y, 110, h);
    y += h;
    s.addText([this] { return "DATE :  " + co_.edate.dmy(); }, 0, y, 110, h);
    // The official-use frame starts three lines above DATE, level with NAME OF EMPLOYER. Its 4 * h
    // + 2 height spans those four lines, to the right of their 110 width.
    const double bx = 120, by = y - 3 * h;
    s.addFrame(bx, by, W - bx, 4 * h + 2);
    s.addLabel("OFFICIAL USE", bx + 2, by + 0.5, W - bx - 4, h).bold().alignCentre();
    s.addLabel("BATCH NO.________________________", bx + 2, by + h + 1, W - bx - 4, h);
    s.addLabel("SIGNATURE_______________________", bx + 2, by + 2 * h + 1, W - bx - 4, h);
    s.addLabel("DATE_____________________________", bx + 2, by + 3 * h + 1, W - bx - 4, h);
    s.height = y + h + 2;
}

void TfmP10::prepare(const std::vector<CardEmployee>& cards, const CompanyParticulars& company) {
    co_ = company;
    // onlyHeld is true: only months some card holds are listed.
    total_ = MonthTaxRows(*rows_, cards, co_.year, true);
    // count_ counts every card passed, including cards with no months.
    count_ = static_cast<int>(cards.size());
    report_.name = "P10 Report " + co_.year.heading();
    report_.setDataSource(rows_.get());
}

// ------------------------------------------------------------------ IR/P10

TfmP10U::TfmP10U() {
    a4(report_);
    rows_ = std::make_unique<MemorySource>(std::vector<std::string>{"TMONTH", "MONTH", "TAXDED"});
    build();
}

void TfmP10U::build() {
    Report& r = report_;
    const double W = r.page.printableWidth(), h = kH;
    Band& t = r.title();
    double y = 0;
    t.addText([this] { return co_.authority(); }, 0, y, W, h + 1).alignCentre().bold().fontSize(12).named("authority");
    y += h + 1;
    t.addLabel("INTERNAL REVENUE DEPARTMENT", 0, y, W, h).alignCentre().bold();
    y += h;
    t.addLabel("P.A.Y.E - EMPLOYER'S CERTIFICATE", 0, y, W, h).alignCentre().bold();
    y += h;
    t.addText([this] { return "YEAR " + co_.year.heading(); }, 0, y, W, h).alignCentre().bold().named("year");
    y += 2 * h;
    t.addText([this] { return "Employer's T.I.N.  " + co_.pinno; }, 0, y, W / 2, h);
    t.addText([this] { return "Employer's IR No.  " + co_.payeFile; }, W / 2, y, W / 2, h);
    y += 2 * h;
    t.addLabel("To Senior /Principal / Revenue Officer", 0, y, W, h);
    y += 3 * h;
    t.addLabel("We/I forward herewith ", 0, y, 40, h);
    t.addText([this] { return std::to_string(count_); }, 40, y, 10, h).alignRight().named("count");
    t.addLabel("Tax Deduction Cards (P.9) the total tax on which (as listed) amounts to", 52, y, W - 52, h);
    y += h;
    // This form prints the amount after a fixed "Shs. " rather than co_.currency().
    t.addText([this] { return "Shs. " + money(total_); }, 0, y, W, h).named("amounting");
    y += 2 * h;
    t.addLabel("This total has been paid as follows :- ", 0, y, W, h);
    y += 1.5 * h;
    t.addLabel("Total deductions in", 0, y, 50, h).bold();
    y += h;
    t.height = y + 1;

    Band& d = r.detail();
    // Detail lines here are h + 0.5 high, half a unit less than the P10's h + 1.
    d.height = h + 0.5;
    d.addField("MONTH", 0, 0, 50, h).named("month");
    d.addField("TAXDED", 55, 0, 40, h, kAmount).alignRight().named("tax");

    Sum* sum = &r.addSum("TAXDED");
    Band& s = r.summary();
    y = 1;
    s.addHLine(55, 0.5, 40);
    s.addLabel("Shs.", 40, y, 15, h).bold();
    s.addNumber([sum] { return sum->total(); }, 55, y, 40, h, kAmount).alignRight().bold().named("total");
    y += 2 * h;
    s.addLabel("We/I certify that the particulars entered by us/me on these forms are correct.", 0, y, W, h);
    y += 2 * h;
    s.addText([this] { return co_.name; }, 0, y, 110, h);
    y += h;
    s.addLabel("Employer/Paying Officer", 0, y, 110, h);
    y += h;
    s.addLabel("_________________________________________________________Branch", 0, y, W, h);
    y += h;
    s.addText([this] { return "ADDRESS :  " + co_.address1 + ", " + co_.address2; }, 0, y, W, h);
    y += h;
    s.addLabel("SIGNATURE: ___________________________", 0, y, W, h);
    y += h;
    s.addText([this] { return "DATE :  " + co_.edate.dmy(); }, 0, y, W, h);
    y += 2 * h;
    s.addLabel("(To be sent to your Internal Revenue Office, with required enclosures as soon as possible after 30th June.)",
               0, y, W, h).fontSize(8);
    s.height = y + h;

    Band& pf = r.pageFooter();
    pf.height = h;
    pf.addLabel("Form IR/P10", 0, 0, 40, h).bold();
    pf.addLabel("GPRU-1507-10M-9-74. (LITHO).", W - 70, 0, 70, h).alignRight().fontSize(7);
}

void TfmP10U::prepare(const std::vector<CardEmployee>& cards, const CompanyParticulars& company) {
    co_ = company;
    // onlyHeld is false: every month of the tax year is listed, even one that no card holds.
    total_ = MonthTaxRows(*rows_, cards, co_.year, false);
    count_ = static_cast<int>(cards.size());
    report_.name = "P10 Report " + co_.year.heading();
    report_.setDataSource(rows_.get());
}

// ------------------------------------------------------------------ P10A and IR (P.10A)

TfmP10A::TfmP10A(bool uganda) : uganda_(uganda) {
    // uganda_ is set before build runs, and build chooses headings, columns and footer from it.
    // The layout is therefore fixed for the object's life, and a different country needs a new
    // object.
    a4(report_);
    rows_ = std::make_unique<MemorySource>(std::vector<std::string>{"EMPNO", "PINNO", "EMPNAME", "PAY", "TAXDED"});
    build();
}

void TfmP10A::build() {
    Report& r = report_;
    const double W = r.page.printableWidth(), h = kH;
    Band& ph = r.pageHeader();
    double y = 0;
    ph.addText([this] { return co_.authority(); }, 0, y, W, h + 1).alignCentre().bold().fontSize(12).named("authority");
    y += h + 1;
    ph.addText([this] { return std::string(uganda_ ? "INTERNAL REVENUE DEPARTMENT" : "INCOME TAX DEPARTMENT"); }, 0, y, W, h)
        .alignCentre().bold();
    if (uganda_) {
        // The form code at left and the page number at right share the line of the department
        // heading.
        ph.addLabel("IR (P.10A)", 0, y, 30, h).bold();
        ph.addText([&r] { return "Page : " + std::to_string(r.pageNumber()); }, W - 30, y, 30, h).alignRight();
    }
    y += h;
    ph.addText([this] { return "P.A.Y.E - SUPPORTING LIST FOR END OF YEAR CERTIFICATE : YEAR " + co_.year.heading(); },
               0, y, W, h).alignCentre().bold().named("year");
    y += 1.5 * h;
    ph.addText([this] { return "EMPLOYER'S NAME :  " + co_.name; }, 0, y, W, h);
    y += h;
    ph.addText([this] { return std::string(uganda_ ? "Employer's T.I.N.  " : "Employer's P.I.N.  ") + co_.pinno; }, 0, y, W, h);
    y += 1.5 * h;
    ph.addHLine(0, y - 0.5, W);
    // The Uganda layout prints TIN, payroll number, name and tax; the other prints PIN, name,
    // total emoluments and tax. PAY is filled in both cases but printed only by the second.
    if (uganda_) {
        ph.addLabel("EMPLOYEE'S T.I.N", 0, y, 35, h).bold();
        ph.addLabel("PAYROLL No.", 37, y, 25, h).bold();
        ph.addLabel("EMPLOYEE'S NAME", 64, y, 70, h).bold();
        ph.addLabel("TAX DEDUCTED ", W - 40, y, 40, h).bold().alignRight();
    } else {
        ph.addLabel("EMPLOYEE'S PIN", 0, y, 35, h).bold();
        ph.addLabel("EMPLOYEE'S NAME", 37, y, 70, h).bold();
        ph.addLabel("TOTAL EMOLUMENTS", W - 85, y, 40, h).bold().alignRight();
        ph.addLabel("TAX DEDUCTED ", W - 40, y, 40, h).bold().alignRight();
    }
    y += h;
    ph.addHLine(0, y, W);
    ph.height = y + 1;

    Band& d = r.detail();
    d.height = h;
    d.addField("PINNO", 0, 0, 35, h).named("pin");
    if (uganda_) {
        d.addField("EMPNO", 37, 0, 25, h).named("empno");
        d.addField("EMPNAME", 64, 0, 70, h).named("name");
    } else {
        d.addField("EMPNAME", 37, 0, 70, h).named("name");
        d.addField("PAY", W - 85, 0, 40, h, kAmount).alignRight().named("pay");
    }
    d.addField("TAXDED", W - 40, 0, 40, h, kAmount).alignRight().named("tax");

    Sum* tax = &r.addSum("TAXDED");
    Band& s = r.summary();
    s.height = h + 2;
    s.addHLine(W - 40, 0.5, 40);
    s.addLabel("TOTAL TAX DEDUCTED", W - 120, 1, 75, h).bold().alignRight();
    s.addNumber([tax] { return tax->total(); }, W - 40, 1, 40, h, kAmount).alignRight().bold().named("total");

    Band& pf = r.pageFooter();
    if (uganda_) {
        // The Uganda note takes two lines, so this footer is twice as tall.
        pf.height = 2 * h;
        pf.addLabel("NOTE TO EMPLOYER: ATTACH THIS LIST TO END OF YEAR CERTIFICATE, FORM IR (P.10) AND", 0, 0, W, h).fontSize(8);
        pf.addLabel("RELEVANT TAX DEDUCTION CARDS, FORM IR (P.9)", 0, h, W, h).fontSize(8);
    } else {
        pf.height = h;
        pf.addLabel("NOTE TO EMPLOYER: ATTACH TWO COPIES OF THIS LIST TO END OF YEAR CERTIFICATE, FORM P.10", 0, 0, W, h).fontSize(8);
    }
}

void TfmP10A::prepare(const std::vector<CardEmployee>& cards, const CompanyParticulars& company) {
    co_ = company;
    rows_->clear();
    // One line per card, even for a card with no months, which prints zero pay and tax. Pay and
    // tax add up every month on the card.
    for (const CardEmployee& c : cards) {
        double pay = 0, tax = 0;
        for (const CardMonth& m : c.months) pay += m.pay, tax += m.taxded;
        rows_->addRow({Value(c.empno), Value(c.pinno), Value(c.empname), Value(pay), Value(tax)});
    }
    report_.name = "P10A Report " + co_.year.heading();
    report_.setDataSource(rows_.get());
}

// ------------------------------------------------------------------ P10D

TfmP10D::TfmP10D() {
    a4(report_);
    rows_ = std::make_unique<MemorySource>(std::vector<std::string>{"EMPNO", "PINNO", "EMPNAME", "PAY", "TAXDED"});
    build();
}

void TfmP10D::build() {
    Report& r = report_;
    const double W = r.page.printableWidth(), h = kH;
    Band& ph = r.pageHeader();
    double y = 0;
    ph.addText([this] { return co_.authority(); }, 0, y, W - 40, h + 1).bold().fontSize(12).named("authority");
    ph.addText([&r] { return "Page No. : " + std::to_string(r.pageNumber()); }, W - 40, y, 40, h).alignRight();
    y += h + 1;
    ph.addLabel("P.10D", W - 40, y, 40, h).alignRight().bold();
    ph.addLabel("DOMESTIC TAXES DEPARTMENT", 0, y, W - 40, h).bold();
    y += h;
    ph.addLabel("EMPLOYER'S QUARTERLY RETURN", 0, y, W, h).alignCentre().bold();
    y += h;
    // The year printed is that of the quarter's last month, 3 * quarter_: quarter 2 asks
    // yearOfMonth(6).
    ph.addText([this] { return "P.A.Y.E  RETURN FOR THE QUARTER ENDING " + QuarterEnd(quarter_) + " YEAR " + std::to_string(co_.year.yearOfMonth(3 * quarter_)); },
               0, y, W, h).alignCentre().bold().named("quarter");
    y += 1.5 * h;
    ph.addText([this] { return "EMPLOYER'S P.I.N.  " + co_.pinno; }, 0, y, W, h);
    y += h;
    ph.addText([this] { return "EMPLOYER'S NAME :  " + co_.name; }, 0, y, W, h);
    y += 1.5 * h;
    ph.addHLine(0, y - 0.5, W);
    ph.addLabel("EMPLOYEE'S PIN", 0, y, 35, h).bold();
    ph.addLabel("EMPLOYEE'S NAME", 37, y, 60, h).bold();
    ph.addLabel("TOTAL EMOLUMENTS KSHS.", W - 102, y, 50, h).bold().alignRight();
    ph.addLabel("TOTAL PAYE DEDUCTED KSHS. ", W - 50, y, 50, h).bold().alignRight();
    y += h;
    ph.addHLine(0, y, W);
    ph.height = y + 1;

    Band& d = r.detail();
    d.height = h;
    d.addField("PINNO", 0, 0, 35, h).named("pin");
    d.addField("EMPNAME", 37, 0, 60, h).named("name");
    d.addField("PAY", W - 102, 0, 50, h, kAmount).alignRight().named("pay");
    d.addField("TAXDED", W - 50, 0, 50, h, kAmount).alignRight().named("tax");

    Sum* tax = &r.addSum("TAXDED");
    Band& s = r.summary();
    y = 1;
    s.addHLine(W - 50, 0.5, 50);
    // Four tax lines: only PAYE prints the TAXDED total, and the other three print a fixed 0.
    struct L { const char* text; bool paye; };
    for (L l : {L{"TOTAL PAYE TAX", true}, L{"TOTAL WCPS", false}, L{"FRINGE BENEFIT TAX", false},
                L{"TAX ON LUMPSUMS/AUDIT/PENALTY/INTEREST", false}}) {
        s.addLabel(l.text, 37, y, W - 90, h).bold();
        if (l.paye) s.addNumber([tax] { return tax->total(); }, W - 50, y, 50, h, kAmount).alignRight().bold().named("paye");
        else s.addNumber([] { return 0.0; }, W - 50, y, 50, h, kAmount).alignRight();
        y += h;
    }
    // The quarter total repeats the PAYE total, since the other lines are always zero.
    s.addHLine(W - 50, y, 50);
    s.addLabel("TOTAL TAX PAID FOR THE QUARTER", 37, y + 0.5, W - 90, h).bold();
    s.addNumber([tax] { return tax->total(); }, W - 50, y + 0.5, 50, h, kAmount).alignRight().bold().named("quarterTotal");
    s.height = y + h + 1;

    Band& pf = r.pageFooter();
    pf.height = h;
    // Uses the public printedOn when set, otherwise the date and time at painting.
    pf.addText([this] { return "Printed on : " + (printedOn.empty() ? Today().dmy() + " " + TimeOfDayText() : printedOn); },
               0, 0, W, h).fontSize(8);
}

void TfmP10D::prepare(const std::vector<CardEmployee>& cards, const CompanyParticulars& company, int quarter) {
    co_ = company;
    quarter_ = quarter;
    rows_->clear();
    // Months of the chosen quarter; each card line counts only when its month is among them.
    const auto months = QuarterMonths(quarter);
    total_ = 0;
    for (const CardEmployee& c : cards) {
        double pay = 0, tax = 0;
        bool any = false;
        for (const CardMonth& m : c.months) {
            // Lines with zero pay are skipped as well, so any tax on them is not counted.
            if (m.pay == 0 || std::find(months.begin(), months.end(), m.month) == months.end()) continue;
            pay += m.pay, tax += m.taxded, any = true;
        }
        // Employees with no paid month in the quarter get no line. Example: a card with pay 1000
        // and tax 100 in one quarter month, and nothing else in the quarter, gives one line of
        // 1000 and 100, and total_ grows by 100.
        if (!any) continue;
        rows_->addRow({Value(c.empno), Value(c.pinno), Value(c.empname), Value(pay), Value(tax)});
        total_ += tax;
    }
    report_.name = "P10D Quaterly Returns " + QuarterEnd(quarter);
    report_.setDataSource(rows_.get());
}

}  // namespace zuna::report

/*
 * Builds the landscape summarised payroll report, which prints each employee's 18 figures on two
 * lines: eight earnings columns above and ten columns of deductions, net pay and overdraft below.
 * figure maps a column index either to a row field or to one of the three figures that
 * SummaryFiguresOf derives. One Sum per column feeds the group footers and the company summary. A
 * shared helper lays the 18 numbers out the same way in the detail, footer and summary bands; only
 * the source of each value differs. prepare copies the company details, binds and opens the rows,
 * then applies the chosen sort.
 */
#include "reports/forms/RptSummary.h"

#include "app/fmVarGlobal.h"

namespace zuna::report {

namespace {
constexpr double kH = 25.4 / 8;  // 8-point lines
constexpr double kUpperX = 62, kUpperW = 26.8, kLowerX = 15, kLowerW = 26.2;
const char* kUpperHeads[] = {"Basic Pay", "House Allow.", "Lost Time", "Overtime * 1.5", "Overtime * 2", "Fixed O/Time",
                             "Other Earn.", "Total Earnings"};
const char* kOdcrMask = "###,##0.00";
// r0 turns the result of Round back into a double, so every derived figure below is built from
// rounded fields.
double r0(double v) { return static_cast<double>(Round(v)); }
}  // namespace

SummaryFigures SummaryFiguresOf(double e1, double e2, double e3, double e5, double e6, double e7, double totearn,
                                double totded, double paye, double nssf, double nhif, double lasc, double d1, double l1,
                                double lbal1, double ln1) {
    SummaryFigures f;
    // Loan 1 is capped at what is owed. With LBAL1 1000, LN1 0 and L1 1500, the test 1000 + 0 -
    // 1500 < 0 holds, so loan1 is 1000; otherwise loan1 is L1.
    f.loan1 = r0(lbal1) + r0(ln1) - r0(l1) < 0 ? r0(lbal1) + r0(ln1) : r0(l1);
    // Other earnings are TOTEARN less E1, E2, E3, E5, E6 and E7; no E4 field is taken off.
    f.otherEarnings = r0(totearn) - r0(e1) - r0(e2) - r0(e5) - r0(e6) - r0(e3) - r0(e7);
    // Other deductions are whatever TOTDED leaves after the four statutory deductions, D1 and the
    // capped loan1.
    f.otherDeductions = r0(totded) - (r0(paye) + r0(nssf) + r0(nhif) + r0(lasc) + r0(d1) + f.loan1);
    return f;
}

// The column order matches the headings: 0..7 form the upper line and 8..17 the lower; any other
// index gives 0. Only columns 6, 13 and 14 call SummaryFiguresOf, and each call fetches all
// sixteen fields again.
double TfmPaySummary::figure(int c) {
    auto n = [this](const char* f) { return row_.num(f); };
    auto figs = [&] {
        return SummaryFiguresOf(n("E1"), n("E2"), n("E3"), n("E5"), n("E6"), n("E7"), n("TOTEARN"), n("TOTDED"), n("PAYE"),
                                n("NSSF"), n("NHIF"), n("LASC"), n("D1"), n("L1"), n("LBAL1"), n("LN1"));
    };
    switch (c) {
        case 0: return n("E1");
        case 1: return n("E2");
        case 2: return n("E3");
        case 3: return n("E5");
        case 4: return n("E6");
        case 5: return n("E7");
        case 6: return figs().otherEarnings;
        case 7: return n("TOTEARN");
        case 8: return n("PAYE");
        case 9: return n("NSSF");
        case 10: return n("NHIF");
        case 11: return n("LASC");
        case 12: return n("D1");
        case 13: return figs().loan1;
        case 14: return figs().otherDeductions;
        case 15: return n("TOTDED");
        case 16: return n("NETT");
        case 17: return n("ODCR");
    }
    return 0;
}

TfmPaySummary::TfmPaySummary() {
    Report& r = report_;
    r.page.paper = Paper::A4;
    r.page.orientation = Orientation::Landscape;
    r.textDensity = {17, 8};
    const double W = r.page.printableWidth();
    AddMonthlyFrame(r, frame_);
    r.onStart = [this] { row_.bind(row_.dataset()); };
    r.font.size = 8;

    // Where column c prints: upper line (0..7) or lower line (8..17).
    auto place = [](int c) {
        // Upper columns start at 62 and step 26.8 along y = 0. Lower columns start at 15, step
        // 26.2 and sit one line down; for c = 10, x = 15 + 2 * 26.2 = 67.4.
        return c < 8 ? std::pair{kUpperX + c * kUpperW, 0.0} : std::pair{kLowerX + (c - 8) * kLowerW, kH};
    };
    // The blank entries at NSSF and LASC are never printed, because those two headings come from
    // the company names in c_.
    const char* lowerHeads[] = {"P.A.Y.E", "", "N.H.I.F", "", "Advance", "Loan 1", "Other Ded.", "Total Ded.", "NETT PAY", "O/DRAWN"};
    Band& ch = r.columnHeader();
    ch.height = 2 * kH + 1;
    ch.addLabel("Employee", 0, 0, 40, kH).bold();
    ch.addLabel("Code", 0, kH, 14, kH).bold();
    for (int c = 0; c < kColumns; ++c) {
        auto [x, y] = place(c);
        const double w = c < 8 ? kUpperW : kLowerW;
        if (c < 8) ch.addLabel(kUpperHeads[c], x, y, w, kH).bold().alignRight();
        else if (c == 9) ch.addText([this] { return c_.cnssf; }, x, y, w, kH).bold().alignRight().named("nssfHead");
        else if (c == 11) ch.addText([this] { return c_.clasc; }, x, y, w, kH).bold().alignRight().named("lascHead");
        else ch.addLabel(lowerHeads[c - 8], x, y, w, kH).bold().alignRight();
    }
    ch.addLabel("Name", 15, 0, 45, kH).bold();
    ch.addHLine(0, 2 * kH + 0.5, W);

    // There is one Sum per column, and each is fed by figure for the current row.
    for (int c = 0; c < kColumns; ++c) sums_[static_cast<size_t>(c)] = &r.addSum([this, c] { return figure(c); });
    // Two rows of the 18 figures: a detail line or a total.
    auto figures = [this, place](Band& b, double y0, const std::function<double(Sum*)>& of, bool bold) {
        // names gives each element its name and heads its export heading, both in column order.
        static const char* names[] = {"E1", "E2", "E3", "E5", "E6", "E7", "otherEarnings", "TOTEARN", "PAYE", "NSSF",
                                      "NHIF", "LASC", "D1", "loan1", "otherDeductions", "TOTDED", "NETT", "ODCR"};
        static const char* heads[] = {"Basic Pay", "House Allow.", "Lost Time", "Overtime * 1.5", "Overtime * 2",
                                      "Fixed O/Time", "Other Earn.", "Total Earnings", "P.A.Y.E", "NSSF", "N.H.I.F", "LASC",
                                      "Advance", "Loan 1", "Other Ded.", "Total Ded.", "NETT PAY", "O/DRAWN"};
        for (int c = 0; c < kColumns; ++c) {
            auto [x, y] = place(c);
            Sum* s = sums_[static_cast<size_t>(c)];
            // Only the overdraft column, 17, uses its own mask.
            const std::string mask = c == 17 ? kOdcrMask : kAmountMask;
            b.addNumber([s, of] { return of(s); }, x, y0 + y, c < 8 ? kUpperW : kLowerW, kH, mask)
                .alignRight().bold(bold).named(names[c]).exportAs(heads[c]);
        }
    };

    groups_.add(r, row_, {}, [&, figures](Group& g, const std::string& caption) {
        Band& f = g.footer();
        f.height = 3 * kH + 1;
        f.addHLine(kLowerX, 0.3, W - kLowerX);
        f.addLabel(caption, 0, 0.5, 60, kH).bold();
        Group* gp = &g;
        figures(f, 0.5, [gp](Sum* s) { return s->group(*gp); }, true);
    });

    Band& d = r.detail();
    d.height = 2 * kH + 0.8;
    d.addText([this] { return row_.str("EMPNO"); }, 0, 0, 14, kH).named("empno").exportAs("Employee");
    d.addText([this] { return row_.str("EMPNAME"); }, 15, 0, kUpperX - 16, kH).named("empname").exportAs("Name");
    // Detail lines print the current row itself: the lookup finds which column s belongs to and
    // calls figure for that column instead of reading the sum.
    figures(d, 0, [this](Sum* s) {
        for (int c = 0; c < kColumns; ++c)
            if (sums_[static_cast<size_t>(c)] == s) return figure(c);
        return 0.0;
    }, false);

    Band& s = r.summary();
    s.height = 4 * kH + 2;
    s.addHLine(kLowerX, 0.3, W - kLowerX);
    s.addLabel("Company Total : ", 0, 0.5, 60, kH).bold();
    figures(s, 0.5, [](Sum* x) { return x->total(); }, true);
    s.addLabel("Total Employees Listed :", 0, 2.5 * kH + 1, 50, kH).bold();
    // The number of employees listed is taken from the count of the basic pay sum, column 0.
    s.addNumber([this] { return static_cast<double>(sums_[0]->count()); }, 50, 2.5 * kH + 1, 20, kH, kCountMask)
        .bold().named("count").exportAs("Employees");
    r.font.size = 10;
}

void TfmPaySummary::prepare(Dataset& rows, const CompanyInfo& c, const SortChoice& sort) {
    // c_ is copied before printing because the NSSF and LASC headings read it.
    c_ = c;
    frame_ = FrameTexts{c.name, "SUMMARISED PAYROLL REPORT - " + c.month, "SUMMARISED PAYROLL REPORT", c.printedOn};
    report_.name = "SUMMARISED PAYROLL REPORT";
    row_.bind(&rows);
    report_.setDataset(rows);
    if (!rows.active()) rows.open();
    groups_.apply(sort, false);
}

}  // namespace zuna::report

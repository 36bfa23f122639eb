/*
 * Lays out the monthly PAYE return and tallies its tax-bracket table. TaxBrackets maps each band's
 * rate label to a table row, merging bands with the same label. Its add counts each employee's
 * chargeable pay and tax into the row of the last band whose lower bound the charge exceeds.
 * TfmPaye builds every band in its constructor. prepare binds the dataset, rebuilds the brackets
 * and hides the unused rows of the six-row table. The detail band's beforePrint feeds each printed
 * employee into the brackets, so the summary reads complete tallies.
 */
#include "reports/forms/RptPayeU.h"

#include <cmath>

#include "app/Mask.h"
#include "app/fmVarGlobal.h"

namespace zuna::report {

namespace {
// A rate of zero or below is labelled Nil, so a 0% band shares the Nil row. Whole rates print
// without decimals: 30 gives "30%" and 7.5 gives "7.5%".
std::string rateLabel(double rate) {
    if (rate <= 0) return "Nil";
    return formatMask(rate, rate == std::floor(rate) ? "0" : "0.##") + "%";
}
constexpr const char* kMask = "###,###,###,###,##0.00";
}  // namespace

// Row 0 is always Nil. For rates 0, 10, 20 and 10 the labels are Nil, 10%, 20% and 10%, which
// gives the rows Nil, 10% and 20% and rowOfBand_ {0, 1, 2, 1}.
TaxBrackets::TaxBrackets(std::vector<TaxBand> bands) : bands_(std::move(bands)) {
    rows_.push_back({"Nil"});
    for (const TaxBand& b : bands_) {
        const std::string label = rateLabel(b.rate);
        size_t row = rows_.size();
        for (size_t i = 0; i < rows_.size(); ++i)
            if (rows_[i].label == label) row = i;
        if (row == rows_.size()) rows_.push_back({label});
        rowOfBand_.push_back(row);
    }
}

// Bands are expected in ascending order of lower. With lower bounds 0, 10,000 and 20,000, a charge
// of 15,000 takes the second band's row, exactly 10,000 takes the first band's row, and 0 stays
// Nil. upper is never read.
size_t TaxBrackets::rowOf(double charge) const {
    size_t row = 0;  // up to the first band: Nil
    for (size_t k = 0; k < bands_.size(); ++k)
        if (charge > bands_[k].lower) row = rowOfBand_[k];
    return row;
}

// The charge must fall in a valid row, which rowOf guarantees because rows_ always has Nil.
void TaxBrackets::add(double charge, double tax) {
    TaxBracketRow& r = rows_[rowOf(charge)];
    ++r.count;
    r.tax += tax;
}

// Only the tallies are reset. The labels and the band mapping stay.
void TaxBrackets::clear() {
    for (TaxBracketRow& r : rows_) r.count = 0, r.tax = 0;
}

TfmPaye::TfmPaye() {
    Report& r = report_;
    r.page.paper = Paper::A4;
    r.page.orientation = Orientation::Landscape;
    r.textDensity = {17, 8};
    r.font.size = 8;
    const double W = r.page.printableWidth();
    const double h = 25.4 / 8;
    r.name = "I.R.10 (MONTHLY RETURN OF P.A.Y.E.)";
    // Runs at the start of each report run, so a rerun numbers the lines from 1 again and does not
    // add tax into the brackets twice.
    r.onStart = [this] {
        row_.bind(row_.dataset());
        line_ = 0;
        brackets_.clear();
    };

    Band& t = r.title();
    t.height = 9 * h;
    t.addLabel("TO: COMMISSIONER", 0, 0, 120, h).bold();
    t.addLabel("INTERNAL REVENUE DEPARTMENT", 0, h, 120, h).bold();
    t.addLabel("NAME OF INTERNAL REVENUE OFFICE..............................................", 0, 2 * h, 150, h);
    t.addText([this] { return "EMPLOYEES PAYE DEDUCTION RETURN FOR THE MONTH OF : " + MonthYearText(c_.sdate); }, 0, 3 * h, 160, h)
        .bold().fontSize(10).named("heading");
    t.addLabel("EMPLOYER'S NAME AND ADDRESS", 0, 4.5 * h, 100, h).bold();
    t.addText([this] { return c_.name; }, 0, 5.5 * h, 120, h).named("company");
    t.addText([this] { return c_.address1; }, 0, 6.5 * h, 120, h);
    t.addText([this] { return c_.address2; }, 0, 7.5 * h, 120, h);
    const double rx = 170, rw = W - 170;
    t.addText([this] { return "EMPLOYER'S FILE NO:" + c_.compPaye; }, rx, 0, rw, h).named("fileNo");
    t.addText([this] { return "EMPLOYER'S T.I.N:" + c_.pinno; }, rx, h, rw, h).named("tin");
    t.addText([this] { return "TOTAL NUMBER OF EMPLOYEES ON RETURN :" + std::to_string(employees_); }, rx, 2 * h, rw, h).named("employees");
    t.addLabel("PHYSICAL LOCATION__________________________", rx, 3 * h, rw, h);
    t.addText([this] { return "TELEPHONE:" + c_.telephone; }, rx, 4 * h, rw, h);

    Band& ph = r.pageHeader();
    ph.height = h;
    ph.addText([&r] { return "Page : " + std::to_string(r.pageNumber()); }, W - 30, 0, 30, h).alignRight().named("page");

    // Columns: x, width, head lines, letter.
    struct Col { double x, w; const char *a, *b, *letter; };
    // These are only the head positions. The detail fields below repeat the same x and widths, so
    // a change must be made in both places.
    const Col cols[] = {{0, 8, "", "", ""},
                        {8, 44, "NAME", "", ""},
                        {52, 22, "EMPLOYEE'S", "TIN", ""},
                        {74, 22, "BASIC", "SALARY", "(a)"},
                        {96, 20, "ALLOWANCES", "", "(a)"},
                        {116, 20, "HOUSE", "ALLOWANCE", "(b)"},
                        {136, 22, "SUB-TOTAL", "", "(c)"},
                        {158, 20, "HOUSING", "BENEFIT", "(d)"},
                        {178, 18, "OTHER", "BENEFITS", "(d)"},
                        {196, 22, "TOTAL", "", "(e)"},
                        {218, 18, "MONTHLY", "RELIEF", "(f)"},
                        {236, 21, "CHAGEABLE", "PAY", "(g)"},
                        {257, W - 257, "TAX", "DEDUCTED", "(h)"}};
    Band& ch = r.columnHeader();
    ch.height = 3 * h + 1;
    ch.addHLine(0, 0, W);
    for (size_t i = 0; i < std::size(cols); ++i) {
        const Col& c = cols[i];
        // Columns from index 3 on are figures and are aligned right to sit over the numbers.
        const bool right = i >= 3;
        // A point smaller than the lines, so that "ALLOWANCES" keeps clear of "BASIC".
        Element& a = ch.addLabel(c.a, c.x, 0.3, c.w, h).bold().fontSize(7);
        Element& b = ch.addLabel(c.b, c.x, 0.3 + h, c.w, h).bold().fontSize(7);
        Element& l = ch.addLabel(c.letter, c.x, 0.3 + 2 * h, c.w, h).bold().fontSize(7);
        if (right) a.alignRight(), b.alignRight(), l.alignRight();
    }
    ch.addHLine(0, 3 * h + 0.5, W);

    // Total and charge are summed from the computed values. The tax is summed from the TAXDED
    // field.
    total_ = &r.addSum([this] { return total(); });
    charge_ = &r.addSum([this] { return charge(); });
    tax_ = &r.addSum("TAXDED");

    Band& d = r.detail();
    d.height = h;
    d.beforePrint = [this](Band&) {
        // The brackets are fed from the detail band, so the summary table counts only employees
        // whose detail line has printed.
        brackets_.add(charge(), row_.num("TAXDED"));
        return true;
    };
    // The counter goes up each time this text is evaluated and is reset in onStart.
    d.addText([this] { return std::to_string(++line_); }, 0, 0, 7, h).alignRight().named("line");
    // A long name goes on to a second line instead of running into the TIN.
    d.addText([this] { return row_.str("EMPNAME"); }, 8, 0, 42, h).wrap().stretch().named("EMPNAME");
    d.addText([this] { return row_.str("PINNO"); }, 52, 0, 22, h).named("PINNO");
    d.addField("BASIC", 74, 0, 22, h, kMask).alignRight().named("BASIC");
    // The allowances are the rest of the sub-total. For example, PAY 50,000, BASIC 40,000 and
    // HALLOWANCE 6,000 give 4,000.
    d.addNumber([this] { return row_.num("PAY") - row_.num("BASIC") - row_.num("HALLOWANCE"); }, 96, 0, 20, h, kMask).alignRight().named("Allowances");
    d.addField("HALLOWANCE", 116, 0, 20, h, kMask).alignRight().named("HALLOWANCE");
    d.addField("PAY", 136, 0, 22, h, kMask).alignRight().named("PAY");
    d.addField("HOUSING", 158, 0, 20, h, kMask).alignRight().named("HOUSING");
    // With PAY 50,000, HOUSING 5,000, BENEFIT 100 and MPR 1,000, benefits come to 2,000, the total
    // to 57,000 and the charge to 56,000.
    d.addNumber([this] { return benefits(); }, 178, 0, 18, h, kMask).alignRight().named("Benefits");
    d.addNumber([this] { return total(); }, 196, 0, 22, h, kMask).alignRight().named("Total");
    d.addField("MPR", 218, 0, 18, h, kMask).alignRight().named("MPR");
    d.addNumber([this] { return charge(); }, 236, 0, 21, h, kMask).alignRight().named("Charge");
    d.addField("TAXDED", 257, 0, W - 257, h, kMask).alignRight().named("TAXDED");

    Band& s = r.summary();
    s.height = 20 * h;
    s.addHLine(0, 0.3, W);
    s.addLabel("TOTAL ", 8, 0.8, 44, h).bold();
    s.addNumber([this] { return total_->total(); }, 196, 0.8, 22, h, kMask).bold().alignRight().named("Total");
    s.addNumber([this] { return charge_->total(); }, 236, 0.8, 21, h, kMask).bold().alignRight().named("Charge");
    s.addNumber([this] { return tax_->total(); }, 257, 0.8, W - 257, h, kMask).bold().alignRight().named("TAXDED");
    double y = 2.5 * h;
    s.addLabel("DECLARATION", 0, y, 100, h).bold();
    s.addLabel("MAIN NAME (BLOCK LETTERS_____________________________________________", 0, y + 1.5 * h, 150, h);
    s.addLabel("OTHER NAMES (BLOCK LETTERS)__________________________________________", 0, y + 3 * h, 150, h);
    s.addLabel("We, the above named declare that this retirn is complete and true statement of employees emolument as detailed above",
               0, y + 4.5 * h, 160, 2 * h).wrap();
    s.addLabel("SIGNED____________________________RANK____________________________DATE_________________20____", 0, y + 7 * h, 160, h);
    // The bracket table, beside the declaration.
    const double bx = 175;
    s.addLabel("No. of Employees", bx, y, 30, h).bold().alignRight();
    s.addLabel("Tax Bracket", bx + 34, y, 25, h).bold();
    s.addLabel("Total Tax Deducted", bx + 60, y, W - bx - 60, h).bold().alignRight();
    // The table has a fixed six rows. Rows past the brackets that exist read 0 or empty, and
    // prepare hides them.
    for (size_t i = 0; i < 6; ++i) {
        const double yy = y + (1.2 + static_cast<double>(i)) * h;
        s.addNumber([this, i] { return i < brackets_.rows().size() ? brackets_.rows()[i].count : 0.0; }, bx, yy, 30, h, "0")
            .alignRight().named("count" + std::to_string(i));
        s.addText([this, i] { return i < brackets_.rows().size() ? brackets_.rows()[i].label : std::string(); }, bx + 34, yy, 25, h)
            .named("bracket" + std::to_string(i));
        s.addNumber([this, i] { return i < brackets_.rows().size() ? brackets_.rows()[i].tax : 0.0; }, bx + 60, yy, W - bx - 60, h, kAmountMask)
            .alignRight().named("tax" + std::to_string(i));
    }
    s.addLabel("Total Tax Deducted", bx + 34, y + 7.5 * h, 25, h).bold();
    s.addNumber([this] { return tax_->total(); }, bx + 60, y + 7.5 * h, W - bx - 60, h, kAmountMask).bold().alignRight().named("bracketTotal");

    Band& pf = r.pageFooter();
    pf.height = h;
    pf.addLabel("I.R.10 (MONTHLY RETURN OF P.A.Y.E.)", 0, 0, 120, h).bold();
    r.font.size = 10;
}

// Replaces the brackets entirely, so the rows follow the bands of this run.
void TfmPaye::prepare(Dataset& rows, const CompanyInfo& c, std::vector<TaxBand> bands) {
    c_ = c;
    row_.bind(&rows);
    brackets_ = TaxBrackets(std::move(bands));
    // Rows past the brackets the table has are hidden.
    Band& s = report_.summary();
    for (size_t i = 0; i < 6; ++i) {
        const bool on = i < brackets_.rows().size();
        // Finds the row elements by the names given in the constructor and shows only the rows the
        // brackets fill.
        for (const std::string n : {"count", "bracket", "tax"}) s.element(n + std::to_string(i)).show(on);
    }
    report_.setDataset(rows);
    // The dataset is opened if needed so that recordCount can supply the employee total in the
    // title.
    if (!rows.active()) rows.open();
    employees_ = rows.recordCount();
}

}  // namespace zuna::report

/*
 * Lays out the P9A and IR(P.9) tax deduction cards and supplies each with its printed lines.
 * CardLineSource reads a CardReader one card at a time and turns each card into report lines.
 * P9LineSource gives one P9A line per month held and computes columns A to M through P9LineOf.
 * P9GridSource gives every card twelve lines, so no card is skipped, and sums the history months
 * that match each line. TfmP9 and TfmP9UA build their layouts once in the constructor and bind the
 * printed texts to lambdas that read co_ and the source's current card, so prepare must copy the
 * company in and hand over the reader before the report runs. Both sources cache the figures of
 * the line they stand on and drop them whenever moved() reports a new position.
 */
#include "reports/forms/RptP9form.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "app/fmVarGlobal.h"

namespace zuna::report {

namespace {
// Display masks: kFixed gives two decimals, kWhole none, and kAmount and kGrid add thousands
// separators; each P9A column picks one mask for the detail and another for its total.
const char* kFixed = "#########0.00";
const char* kWhole = "#########0";
const char* kAmount = "###,###,##0.00";
const char* kGrid = "#,###,###,###,##0.00";
// Height of one printed P9A line; the bands are sized and placed in multiples of it.
constexpr double kLine = 3.6;  // mm

// Gives the date in day-month-year form only when it falls inside the tax year, so the commenced
// and left lines stay blank for a date outside it.
std::string yearOfDate(const TaxYear& y, const Date& d) { return y.contains(d) ? d.dmy() : std::string(); }
}  // namespace

// B is the benefit times 20, D = A + B + C, and G adds the interest F to the smallest of 30% of D,
// the pension deduction and penFixed. A month with no pension deduction and D at or below zero
// gets G = 0. Example: pay 10000, benefit 50, housing 0, penTax 2000, penFixed 20000 and interest
// 500 give B = 1000, D = 11000, E1 = 3300, E3 = 20000, G = 500 + 2000 = 2500 and H = 8500.
P9Line P9LineOf(const CardMonth& m, double penFixed) {
    P9Line l;
    l.A = m.pay, l.B = m.benefit * 20, l.C = m.housing;
    l.D = l.A + l.B + l.C;
    l.e1 = 0.3 * l.D;
    l.e2 = m.penTax;
    // E3 shows the fixed limit only for months with a pension deduction and prints zero otherwise.
    l.e3 = m.penTax != 0 ? penFixed : 0;
    l.F = m.interest;
    l.G = m.penTax == 0 && l.D <= 0 ? 0 : l.F + std::min({l.e1, m.penTax, penFixed});
    l.H = l.D - l.G;
    // J to M are copied from the month as stored and are not recomputed from H.
    l.J = m.round, l.K = m.taxch, l.L = m.mpr, l.M = m.taxded;
    return l;
}

// ------------------------------------------------------------------ P9A

TfmP9::TfmP9() {
    PageSetup& p = report_.page;
    p.paper = Paper::Letter, p.orientation = Orientation::Portrait;
    report_.textDensity = {20, 8};  // fifteen columns of amounts apart in the plain-text export
    p.topMargin = 5, p.bottomMargin = 10, p.leftMargin = 6, p.rightMargin = 10;
    // The source keeps a reference to co_.penFixed, not a copy, so every line uses the value that
    // prepare later assigns to co_. co_ is declared before rows_, so it outlives the source.
    rows_ = std::make_unique<P9LineSource>(co_.penFixed);
    // build() runs after the page setup because it sizes every column from printableWidth();
    // changing paper or margins afterwards leaves the positions computed for the old width.
    build();
}

namespace {
// Field names in index order. text() and number() switch on these indices and fieldIndex() scans
// exactly 18 entries, so adding a name means changing all three.
const char* const kP9Fields[] = {"CARD", "EMPNO", "TMONTH", "MONTH", "A", "B", "C", "D", "E1",
                                 "E2",   "E3",    "F",      "G",     "H", "J", "K", "L", "M"};
}  // namespace

// Takes ownership of the reader and puts the position before the first card. number_ starts at -1,
// so the first load() makes it 0, and moved() lets a subclass drop the figures it cached for the
// old position.
void CardLineSource::read(std::unique_ptr<CardReader> reader) {
    reader_ = std::move(reader);
    prev_ = cur_ = CardEmployee{};
    haveCur_ = havePrev_ = onPrev_ = false;
    line_ = 0;
    number_ = -1;
    moved();
}

// Reads on until it finds a card with at least one line, so a card that would print nothing is
// skipped. The buffers rotate: the old current card becomes prev_, the new card becomes cur_, and
// the old prev_ ends up in spare_ for the next read to overwrite. At the end of input prev_ and
// cur_ keep their cards.
bool CardLineSource::load() {
    if (!reader_) return false;
    for (;;) {
        if (!reader_->next(spare_)) return false;
        if (linesOf(spare_) > 0) break;
    }
    std::swap(prev_, cur_);
    std::swap(cur_, spare_);
    ++number_;
    return true;
}

bool CardLineSource::first() {
    if (reader_) reader_->restart();
    number_ = -1;
    havePrev_ = onPrev_ = false;
    line_ = 0;
    haveCur_ = load();
    moved();
    return haveCur_;
}

bool CardLineSource::next() {
    if (!haveCur_) return false;
    if (onPrev_) {
        if (line_ + 1 < linesOf(prev_)) {
            ++line_;
        } else {
            onPrev_ = false;
            line_ = 0;
        }
    } else if (line_ + 1 < linesOf(cur_)) {
        ++line_;
    } else {
        if (!load()) return false;  // stays on the last line
        // havePrev_ is set only after a successful load, because only then does prev_ hold a card
        // that has been walked.
        havePrev_ = true;
        line_ = 0;
    }
    moved();
    return true;
}

void CardLineSource::prior() {
    if (!haveCur_) return;
    if (line_ > 0) {
        --line_;
    } else if (!onPrev_ && havePrev_) {
        onPrev_ = true;
        line_ = linesOf(prev_) - 1;
    } else {
        return;
    }
    moved();
}

void CardLineSource::finish() {
    if (reader_) reader_->close();
}

// When no card is loaded it returns a static empty card, so the layout lambdas that read names,
// dates or rent get blank values.
const CardEmployee& CardLineSource::card() const {
    static const CardEmployee none;
    return !haveCur_ ? none : onPrev_ ? prev_ : cur_;
}

// Reads the whole input into memory, skipping cards with no lines as load() does. The reader is
// left at its end, so the source must be restarted with first() before it serves lines again.
std::vector<CardEmployee> CardLineSource::readAll() {
    std::vector<CardEmployee> all;
    if (!reader_) return all;
    reader_->restart();
    for (CardEmployee c; reader_->next(c);)
        if (linesOf(c) > 0) all.push_back(std::move(c));
    // The source stands before its first line again, as a new layout will start it.
    haveCur_ = havePrev_ = onPrev_ = false;
    line_ = 0;
    number_ = -1;
    moved();
    return all;
}

// Matches a name to its index in kP9Fields whatever the name's case, because only the name's
// characters are upper-cased and the table is all upper case; an unknown name gives -1. The size
// check comes first because std::equal reads as many characters of name as f has.
int P9LineSource::fieldIndex(const std::string& name) const {
    for (int i = 0; i < 18; ++i) {
        const std::string f = kP9Fields[i];
        if (f.size() == name.size() &&
            std::equal(f.begin(), f.end(), name.begin(), [](char a, char b) { return a == std::toupper(static_cast<unsigned char>(b)); }))
            return i;
    }
    return -1;
}

// Computes the P9A figures of the current line once and keeps them until moved() clears lineHeld_,
// so reading all fourteen amount fields of one line calls P9LineOf only once. Off any line it
// returns all zeros.
const P9Line& P9LineSource::line() {
    if (!lineHeld_) {
        line_ = onLine() ? P9LineOf(card().months[lineIndex()], penFixed_) : P9Line{};
        lineHeld_ = true;
    }
    return line_;
}

// Field 1 is the employee number the group breaks on, field 2 the month as two digits (month 3
// gives "03") and field 3 the month's name. Every other index is formatted from number(), so an
// index past 17 gives the text of 0.
std::string P9LineSource::text(int field) {
    if (!onLine()) return {};
    const CardMonth& m = card().months[lineIndex()];
    switch (field) {
        case 1: return card().empno;
        case 2: {
            char mm[3];
            std::snprintf(mm, sizeof mm, "%02d", m.month);
            return mm;
        }
        case 3: return monthName(m.month);
        default: return field == 0 ? Value(cardNumber()).toString() : Value(number(field)).toString();
    }
}

// Field 0 is the card's place among the cards printed, and fields 4 to 17 map onto the P9Line in
// table order (4 is A, 17 is M). The text fields 1 to 3 and unknown indices give 0.
double P9LineSource::number(int field) {
    if (!onLine()) return 0;
    if (field == 0) return cardNumber();
    const P9Line& l = line();
    const double values[] = {l.A, l.B, l.C, l.D, l.e1, l.e2, l.e3, l.F, l.G, l.H, l.J, l.K, l.L, l.M};
    return field >= 4 && field < 18 ? values[field - 4] : 0;
}

// The layout is a page header with the authority and year, then an employee group that starts a
// page for each card and repeats its header on overflow pages, one detail line per month, and a
// group footer with the totals, the year-end questions and the employer's certificate.
void TfmP9::build() {
    Report& r = report_;
    r.font.size = 7;
    const double W = r.page.printableWidth();
    const double h = kLine;

    Band& ph = r.pageHeader();
    ph.height = 3 * h + 2;
    ph.addText([this] { return co_.authority(); }, 0, 0, W, h + 1).alignCentre().bold().fontSize(10).named("authority");
    ph.addLabel("INCOME TAX DEPARTMENT", 0, h + 1, W, h).alignCentre().bold();
    ph.addText([this] { return "INCOME TAX DEDUCTION CARD YEAR " + co_.year.heading(); }, 0, 2 * h + 1, W, h)
        .alignCentre().bold().named("year");

    // Columns: month, then A to M.
    struct Col { const char* field; const char* letter; const char* head1; const char* head2; const char* mask; const char* totalMask; };
    // Columns are listed in P9Line order, and the sums are added in the same order, so sums[10]
    // and sums[13] below are J and M.
    static const Col cols[] = {
        {"A", "A", "BASIC", "SALARY", kFixed, "########0.00"},
        {"B", "B", "BENEFITS", "NON-CASH", kFixed, "######0.00"},
        {"C", "C", "VALUE OF", "QUATERS", kFixed, "######0.00"},
        {"D", "D", "TOTAL", "GROSS PAY", kFixed, kFixed},
        {"E1", "E1", "30%", "", kWhole, "######0"},
        {"E2", "E2", "Actual", "", kWhole, "######0"},
        {"E3", "E3", "Fixed", "", kFixed, kFixed},
        {"F", "F", "OWNER OCC.", "INTEREST", kFixed, kFixed},
        {"G", "G", "RET. CONTR. &", "O/OCC. INT.", kFixed, kFixed},
        {"H", "H", "COLUMN", "(D-G)", kFixed, kFixed},
        {"J", "J", "ROUND TO", "K# (H)", kWhole, "########0"},
        {"K", "K", "TAX ON", "(J)", kFixed, kFixed},
        {"L", "L", "MONTHLY", "RELIEF", kWhole, "########0"},
        {"M", "M", "P.A.Y.E TAX", "(K-L)", kFixed, kFixed},
    };
    const double monthW = 16;
    // The fourteen amount columns share equally the width left after the month column.
    const double cw = (W - monthW) / 14;

    // The group breaks on field 1, the employee number, so each card starts its own page.
    Group& g = r.addGroup("employee", [this] { return rows_->text(1); });
    Band& gh = g.header();
    gh.newPage = true;
    gh.reprintOnNewPage = true;
    gh.height = 3 * h + 4 * h + 3;
    gh.addText([this] { return "Employer's Name  " + co_.name; }, 0, 0, W / 2, h).named("employer");
    gh.addText([this] { return "Employer's P.I.N.  " + co_.pinno; }, W / 2, 0, W / 2, h);
    gh.addText([this] { return "Employee's Main Name  " + card().surname; }, 0, h, W / 2, h).named("surname");
    gh.addText([this] { return "Employee's Other Names  " + card().othernames; }, W / 2, h, W / 2, h);
    gh.addText([this] { return "Employee's P.I.N.  " + card().pinno; }, 0, 2 * h, W / 2, h).named("pin");
    const double top = 3 * h + 1;
    gh.addHLine(0, top, W);
    gh.addLabel("MONTH", 0, top + h, monthW, h).bold();
    // This caption spans from 3.25 to 7.75 column widths, across E1 to E3, which is why those
    // three headings are placed one line lower in the loop below.
    gh.addLabel("DEFINED CONTRIBUTION RETIREMENT SCHEME", monthW + 3.25 * cw, top, 4.5 * cw, h).alignCentre().fontSize(5);
    // These two captions sit on the letter row under F and G, so the letters of those two columns
    // are raised by h - 1 in the loop.
    gh.addLabel("Std. Int", monthW + 7 * cw, top + 3 * h - 0.5, cw, h).alignRight().fontSize(5);
    gh.addLabel("Low E+F", monthW + 8 * cw, top + 3 * h - 0.5, cw, h).alignRight().fontSize(5);
    for (int i = 0; i < 14; ++i) {
        const Col& c = cols[i];
        const double x = monthW + i * cw;
        // Columns E1 to E3 (indices 4 to 6) take a single heading line, placed below the scheme
        // caption.
        if (i < 4 || i > 6) {
            gh.addLabel(c.head1, x, top + h, cw, h).alignRight().fontSize(5);
            gh.addLabel(c.head2, x, top + 2 * h - 1, cw, h).alignRight().fontSize(5);
        } else {
            gh.addLabel(c.head1, x, top + 2 * h - 1, cw, h).alignRight().fontSize(5);
        }
        gh.addLabel(c.letter, x, top + 3 * h - 0.5 + (i == 7 || i == 8 ? -h + 1 : 0), cw, h).alignRight().bold().fontSize(6);
    }
    gh.addHLine(0, gh.height - 0.3, W);

    Band& d = r.detail();
    d.height = h;
    d.addField("MONTH", 0, 0, monthW, h).named("month");
    for (int i = 0; i < 14; ++i) d.addField(cols[i].field, monthW + i * cw, 0, cw, h, cols[i].mask).alignRight().named(cols[i].field);

    std::vector<Sum*> sums;
    // One running sum per column; the footer reads each sum's total for the current group through
    // the group pointer.
    for (const Col& c : cols) sums.push_back(&r.addSum(c.field));
    Sum* round = sums[10];
    Sum* tax = sums[13];
    Band& gf = g.footer();
    double y = 0;
    gf.addHLine(0, 0.2, W);
    gf.addLabel("TOTALS", 0, 0.5, monthW, h).bold();
    Group* gp = &g;
    for (int i = 0; i < 14; ++i) {
        Sum* s = sums[static_cast<size_t>(i)];
        gf.addNumber([s, gp] { return s->group(*gp); }, monthW + i * cw, 0.5, cw, h, cols[i].totalMask)
            .alignRight().bold().named(std::string("total") + cols[i].field);
    }
    y = h + 3;
    gf.addLabel("To be completed by Employer at end of year", 0, y, W, h).bold();
    y += h + 1;
    gf.addLabel("TOTAL CHARGEABLE PAY (COL. J) Kshs.", 0, y, 70, h);
    gf.addNumber([round, gp] { return round->group(*gp); }, 70, y, 30, h, kAmount).alignRight().named("chargeable");
    gf.addLabel("TOTAL TAX (COL. M) Kshs.", 110, y, 50, h);
    gf.addNumber([tax, gp] { return tax->group(*gp); }, 160, y, 30, h, kAmount).alignRight().named("totalTax");
    y += h + 2;
    gf.addLabel("INFORMATION REQUIRED FROM EMPLOYER AT END OF YEAR", 0, y, W, h).bold();
    y += h;
    gf.addText([this] { return "(1).   Date employee commenced if during year  " + yearOfDate(co_.year, card().engaged); },
               0, y, W / 2, h).named("commenced");
    gf.addLabel("Name and address of old employer: ____________________________________", W / 2, y, W / 2, h);
    y += h;
    gf.addText([this] { return "(2).   Date left if during year  " + yearOfDate(co_.year, card().left); }, 0, y, W / 2, h).named("left");
    gf.addLabel("Name and address of new employer: ____________________________________", W / 2, y, W / 2, h);
    y += h;
    gf.addLabel("(3).   Where housing is provided, state monthly rent charged Kshs.", 0, y, 95, h);
    gf.addNumber([this] { return card().rent; }, 95, y, 25, h, kAmount).alignRight().named("rent");
    y += h;
    gf.addLabel("(4).   Where any of the pay relates to other periods, give details:", 0, y, W, h);
    y += h;
    gf.addLabel("Year", 10, y, 20, h).bold();
    gf.addLabel("Amount #.", 40, y, 30, h).alignRight().bold();
    gf.addLabel("Tax Kshs.", 80, y, 30, h).alignRight().bold();
    // Prints three earlier years, oldest first: a firstYear of N gives rows for N-3, N-2 and N-1.
    for (int k = 3; k >= 1; --k) {
        y += h;
        gf.addText([this, k] { return std::to_string(co_.year.firstYear - k); }, 10, y, 20, h);
        gf.addLabel("____________", 40, y, 30, h).alignRight();
        gf.addLabel("____________", 80, y, 30, h).alignRight();
    }
    y += h + 2;
    static const char* notes[] = {
        "IMPORTANT",
        "1. Use P9A (a) For all liable employees and where director/employee receives benefits in addition to cash emoluments.",
        "   (b) Where an employee is eligible to deduction on owner occupier interest and the interest in the year is Kshs. 56,000/= and above.",
        "2. (a) Allowable interest in respect of any month must not exceed Kshs. 4,666/= except for December where the amount shall be 4,674/=.",
        "   (b) Attach (i) Photostat copy of interest certificate and statement of account from the financial institution.",
        "       (ii) The DECLARATION duly signed by the employee.",
        "NAME OF FINANCIAL INSTITUTION ADVANCING MORTGAGE LOAN ____________________________________________",
        "L.R.NO. OF OWNER OCCUPIED PROPERTY : ______________________",
        "DATE OF OCCUPATION IN THE HOUSE : ______________________",
    };
    for (const char* n : notes) {
        // Only the first note is bold. The test compares pointers, so it picks the first entry
        // even if another line had the same text.
        gf.addLabel(n, 0, y, W, h).fontSize(6).bold(n == notes[0]);
        y += h - 0.4;
    }
    y += 2;
    // The frame needs the box's height, so its top is recorded here and the frame is drawn once y
    // has passed the last certificate line.
    const double boxTop = y;
    gf.addLabel("EMPLOYERS CERTIFICATE OF PAY AND TAX", 2, y + 0.5, W - 4, h).bold().alignCentre();
    y += h + 1;
    gf.addText([this] { return "Name : " + co_.name; }, 2, y, W - 4, h);
    y += h;
    gf.addText([this] { return "Address : " + co_.address1 + ", " + co_.address2; }, 2, y, W - 4, h);
    y += h;
    gf.addLabel("Signature :____________________________", 2, y, 90, h);
    gf.addLabel("Date & Stamp :____________________________", 100, y, 90, h);
    y += h + 1;
    gf.addFrame(0, boxTop, W, y - boxTop);
    // The footer's height follows the last row placed, so a row added above grows the footer
    // without other changes.
    gf.height = y + 1;

    Band& pf = r.pageFooter();
    pf.height = h;
    pf.addLabel("P9A", W - 20, 0, 20, h).alignRight().bold();
}

// Copies the company first, so the header lambdas and the penFixed reference held by rows_ see its
// values, then hands the reader to the source, which resets to before its first card.
void TfmP9::prepare(std::unique_ptr<CardReader> cards, const CompanyParticulars& company) {
    co_ = company;
    rows_->read(std::move(cards));
    report_.name = "P9 Form " + co_.year.heading();
    report_.setDataSource(rows_.get());
}

// ------------------------------------------------------------------ IR(P.9)

TfmP9UA::TfmP9UA() {
    PageSetup& p = report_.page;
    p.paper = Paper::A4, p.orientation = Orientation::Landscape;
    report_.textDensity = {17, 8};  // the grid's eight amount columns apart in the plain-text export
    p.topMargin = 12.7, p.bottomMargin = 6.35, p.leftMargin = 5.715, p.rightMargin = 3.81;
    // The grid source keeps a reference to co_.year, so the month of each line follows the year
    // that prepare assigns.
    rows_ = std::make_unique<P9GridSource>(co_.year);
    build();
}

// There is no page header: the titles sit in the group header, which opens a new page for each
// employee. Each card then prints one detail row per tax-year month and a footer with the totals,
// the year-end questions and an official-use box.
void TfmP9UA::build() {
    Report& r = report_;
    r.font.size = 8;
    const double W = r.page.printableWidth();
    const double h = 4.2;

    Group& g = r.addGroup("employee", [this] { return rows_->text(1); });
    Band& gh = g.header();
    gh.newPage = true;
    gh.addText([this] { return co_.authority(); }, 0, 0, W, h + 1).alignCentre().bold().fontSize(11).named("authority");
    gh.addLabel("INTERNAL REVENUE DEPARTMENT", 0, h + 1, W, h).alignCentre().bold();
    gh.addText([this] { return "TAX DEDUCTION CARD YEAR " + co_.year.heading(); }, 0, 2 * h + 1, W, h)
        .alignCentre().bold().named("year");
    double y = 3 * h + 2;
    gh.addText([this] { return "Payroll No.  " + card().empno; }, 0, y, 90, h).named("payroll");
    gh.addLabel("Works/Check No.__________", 100, y, 90, h);
    y += h;
    gh.addText([this] { return "Employer's Name  " + co_.name; }, 0, y, 100, h);
    gh.addLabel("Employer's File No.______________________", 100, y, 90, h);
    gh.addText([this] { return "Employer's T.I.N.  " + co_.pinno; }, 195, y, W - 195, h);
    y += h;
    gh.addText([this] { return "Employee's Main Name  " + card().surname; }, 0, y, 100, h).named("surname");
    gh.addText([this] { return "Employee's Other Names  " + card().othernames; }, 100, y, 95, h);
    gh.addText([this] { return "Employee's T.I.N.  " + card().pinno; }, 195, y, W - 195, h);
    y += h + 1;
    struct Col { const char* field; const char* letter; const char* head1; const char* head2; };
    static const Col cols[] = {
        {"BASIC", "(a)", "Basic Pay", ""},
        {"ALLOWANCES", "(b)", "Total Allowances", ""},
        {"HOUSING", "(c)", "Value of Housing", ""},
        {"BENEFITS", "(d)", "Value of Other", "benefits (in kind)"},
        {"GROSS", "(e)", "Gross Emmoluments", "(a+b+c+d)"},
        {"RELIEF", "(f)", "Monthly Relief", ""},
        {"CHARGEABLE", "(g)", "Chargeable Pay", ""},
        {"TAX", "(h)", "Tax Deducted", ""},
    };
    const double monthW = 20;
    // The eight amount columns share equally the width left after the month column.
    const double cw = (W - monthW) / 8;
    gh.addHLine(0, y, W);
    gh.addLabel("Month", 0, y + h, monthW, h).bold();
    for (int i = 0; i < 8; ++i) {
        const double x = monthW + i * cw;
        gh.addLabel(cols[i].head1, x, y + 0.5, cw, h).alignRight().bold();
        gh.addLabel(cols[i].head2, x, y + h, cw, h).alignRight().bold();
        gh.addLabel(cols[i].letter, x, y + 2 * h, cw, h).alignRight();
    }
    y += 3 * h + 0.5;
    gh.addHLine(0, y, W);
    gh.height = y + 0.5;

    Band& d = r.detail();
    d.height = h;
    // Each column then adds a field followed by an SHS label, so the band's elements run LINE at
    // 0, the field at 1 + 2i and the label at 2 + 2i; beforePrint depends on that order.
    d.addField("LINE", 0, 0, monthW, h).named("line");
    for (int i = 0; i < 8; ++i) {
        // In a spreadsheet each figure is a column named by its field (the "SHS" of an empty month
        // stands in its place on paper and would otherwise give the next column its heading).
        d.addField(cols[i].field, monthW + i * cw, 0, cw, h, kGrid).alignRight().named(cols[i].field).exportAs(cols[i].field);
        d.addLabel("SHS", monthW + i * cw, 0, cw, h).alignRight().named(std::string("shs") + cols[i].field);
    }
    // For each line it shows the figures when field 3 (HELD) is nonzero and the SHS labels
    // otherwise, so a month missing from the history prints SHS in every column.
    d.beforePrint = [this](Band& b) {
        const bool held = rows_->number(3) != 0;
        for (int i = 0; i < 8; ++i) {
            b.elements()[static_cast<size_t>(1 + 2 * i)]->visible = held;
            b.elements()[static_cast<size_t>(2 + 2 * i)]->visible = !held;
        }
        return true;
    };

    Group* gp = &g;
    Band& gf = g.footer();
    gf.addHLine(0, 0.2, W);
    gf.addLabel("TOTAL", 0, 0.5, monthW, h).bold();
    for (int i = 0; i < 8; ++i) {
        // One sum per grid field, created in column order as each footer total is placed.
        Sum* s = &r.addSum(cols[i].field);
        gf.addNumber([s, gp] { return s->group(*gp); }, monthW + i * cw, 0.5, cw, h, kGrid)
            .alignRight().bold().named(std::string("total") + cols[i].field);
    }
    y = h + 3;
    gf.addText([this] { return "(1).  (a) Date commenced if during year  " + yearOfDate(co_.year, card().engaged); },
               0, y, 130, h).named("commenced");
    gf.addLabel("Name and address of old employer ______________________________", 135, y, W - 135, h);
    y += h;
    gf.addText([this] { return "         (b) Date left if during year  " + yearOfDate(co_.year, card().left); }, 0, y, 130, h)
        .named("left");
    gf.addLabel("Name and address of new employer ______________________________", 135, y, W - 135, h);
    y += h;
    gf.addLabel("(2).   Did Employee receive any benefits other than cash totaling more than Shs. ______ in the year?"
                " ______ If so, give details ______________________________", 0, y, W, h);
    y += h;
    gf.addLabel("(3).   Where any of the pay relates to a period other than this year, give details:", 0, y, 130, h);
    y += h;
    gf.addLabel("Year", 10, y, 20, h).bold();
    gf.addLabel("Amount", 35, y, 30, h).alignRight().bold();
    gf.addLabel("Tax", 70, y, 30, h).alignRight().bold();
    for (int k = 0; k < 2; ++k) {
        y += h;
        gf.addLabel("________", 10, y, 20, h);
        gf.addLabel("____________", 35, y, 30, h).alignRight();
        gf.addLabel("____________", 70, y, 30, h).alignRight();
    }
    y += h;
    gf.addLabel("(4).   Where housing is provided monthly rent charged:", 0, y, 80, h);
    gf.addNumber([this] { return card().rent; }, 80, y, 30, h, kAmount).alignRight().named("rent");
    // Official use.
    const double bx = 175, by = 4 * h + 3;
    // The official-use box fills the footer's right side from x = 175 and is five lines tall; its
    // six headings share its inner width equally.
    gf.addFrame(bx, by, W - bx, 5 * h);
    gf.addLabel("FOR OFFICIAL USE:", bx + 2, by + 0.5, 60, h).bold();
    static const char* heads[] = {"Year", "Chageable Pay", "Tax", "Tax due", "Ovepaid", "Underpaid"};
    const double hw = (W - bx - 4) / 6;
    for (int i = 0; i < 6; ++i) gf.addLabel(heads[i], bx + 2 + i * hw, by + h + 1, hw, h).fontSize(7);
    y += h + 1;
    gf.addLabel("IR(P.9)", 0, y, 40, h).bold();
    gf.height = y + h;
}

void TfmP9UA::prepare(std::unique_ptr<CardReader> cards, const CompanyParticulars& company) {
    co_ = company;
    rows_->read(std::move(cards));
    report_.name = "P9 Form " + co_.year.heading();
    report_.setDataSource(rows_.get());
}

namespace {
// Grid field names in index order: 3 is HELD and 4 to 11 are the amounts (a) to (h). text(),
// number() and isNull() depend on these indices.
const char* const kGridFields[] = {"CARD",     "EMPNO", "LINE",   "HELD",       "BASIC", "ALLOWANCES",
                                   "HOUSING", "BENEFITS", "GROSS", "RELIEF", "CHARGEABLE", "TAX"};
// Labels indexed by month number minus one, January first.
const char* const kGridLines[] = {"Jan.", "Feb.", "Mar.", "Apr.", "May", "Jun.", "Jul.", "Aug.", "Sep.", "Oct.", "Nov.", "Dec."};
}  // namespace

// The same case-insensitive lookup as the P9A source, over the twelve grid names.
int P9GridSource::fieldIndex(const std::string& name) const {
    for (int i = 0; i < 12; ++i) {
        const std::string f = kGridFields[i];
        if (f.size() == name.size() &&
            std::equal(f.begin(), f.end(), name.begin(), [](char a, char b) { return a == std::toupper(static_cast<unsigned char>(b)); }))
            return i;
    }
    return -1;
}

// The grid's line of a month: (a) basic, (b) the rest of the pay, (c) housing, (d) benefits,
// (e) their sum, (f) the relief, (g) chargeable pay, (h) the tax.
const P9GridSource::GridLine& P9GridSource::line() {
    // The line is rebuilt once per position, after moved() clears lineHeld_. The month comes from
    // the tax year's order, not from the card, so a month missing from the history still gets a
    // line, with held false and zero amounts.
    if (lineHeld_) return line_;
    line_ = GridLine{};
    lineHeld_ = true;
    if (!onLine()) return line_;
    const int month = year_.months()[lineIndex()];
    // Every history entry for that month is added in, so two entries for one month print as their
    // sum. Example: basic 8000, pay 10000, housing 0, benefit 25 and relief 1000 give (b) 2000,
    // (d) 500, (e) 10500 and (g) 9500.
    for (const CardMonth& m : card().months) {
        if (m.month != month) continue;
        line_.held = true;
        const double a = m.basic, b = m.pay - m.basic, c = m.housing, d = m.benefit * 20;
        const double e = a + b + c + d;
        const double add[8] = {a, b, c, d, e, m.mpr, e - m.mpr, m.taxded};
        for (int k = 0; k < 8; ++k) line_.v[k] += add[k];
    }
    return line_;
}

std::string P9GridSource::text(int field) {
    if (!onLine()) return {};
    switch (field) {
        case 0: return Value(cardNumber()).toString();
        case 1: return card().empno;
        // The label comes from the month number of the tax year's sequence, so the rows run in
        // that year's month order.
        case 2: return kGridLines[year_.months()[lineIndex()] - 1];
        case 3: return Value(line().held).toString();
        // The amounts of a month that is not held give empty text rather than 0.
        default: return isNull(field) ? std::string() : Value(number(field)).toString();
    }
}

double P9GridSource::number(int field) {
    if (!onLine()) return 0;
    if (field == 0) return cardNumber();
    if (field == 3) return line().held ? 1 : 0;
    // Amounts read 0 for a month that is not held; isNull() tells that case apart from a real
    // zero.
    return field >= 4 && field < 12 && line().held ? line().v[field - 4] : 0;
}

// Fields 0 to 3 are never null; the amounts are null off any line or for a month absent from the
// history.
bool P9GridSource::isNull(int field) { return field >= 4 && (!onLine() || !line().held); }

}  // namespace zuna::report

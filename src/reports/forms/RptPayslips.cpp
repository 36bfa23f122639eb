// Payslip lines and the two-across payslip form.
#include "reports/forms/RptPayslips.h"

#include <cmath>
#include <map>

#include <QString>

#include "app/fmVarGlobal.h"

namespace zuna::report {

namespace {
const char* kAmountMask = "###,###,##0.00";
const char* kUnitsMask = "###,##0.00";
const char* kDaysMask = "###,##0";

// Amounts print to two decimals with thousands separators.
std::string money(double v) { return FormatMask(v, kAmountMask); }
double whole(double v) { return static_cast<double>(Trunc(v)); }

// A figure as the payslip prints it ("28,500.00", "-1,200.50", "12") read back as a number.
bool printedFigure(const std::string& s, double& v, std::string& mask) {
    std::string digits;
    for (char c : s)
        if (c != ',' && c != ' ') digits.push_back(c);
    if (digits.empty()) return false;
    char* end = nullptr;
    v = std::strtod(digits.c_str(), &end);
    if (end != digits.c_str() + digits.size()) return false;
    mask = digits.find('.') == std::string::npos ? kDaysMask : kAmountMask;
    return true;
}

// The cells of one payslip line in an export: one column per caption, the figures as numbers.
void payslipCells(const PayslipLine& l, DataRow& row) {
    // Figures that parse become numbers. Anything else that is not empty is stored as text.
    auto figure = [&row](const std::string& column, const std::string& printed) {
        double v = 0;
        std::string mask;
        if (printedFigure(printed, v, mask)) row.number(column, v, mask);
        else if (!printed.empty()) row.text(column, printed);
    };
    // Trailing spaces, '=', '>' and ':' are stripped, so "NET PAY DUE ==========>" becomes the
    // column "NET PAY DUE".
    auto caption = [](std::string c) {
        while (!c.empty() && std::string(" =>:").find(c.back()) != std::string::npos) c.pop_back();
        return c;
    };
    switch (l.kind) {
        case SlipLine::Text:
        case SlipLine::TextBold: {
            // "Employee No. : 01/123" becomes the column "Employee No." holding "01/123". Text
            // lines without " : " are not exported.
            auto colon = l.caption.find(" : ");
            if (colon != std::string::npos) row.text(caption(l.caption.substr(0, colon)), Trim(l.caption.substr(colon + 3)));
            break;
        }
        case SlipLine::Amount:
        case SlipLine::AmountBold:
            figure(caption(l.caption), l.a1);
            // The units get their own column only when the line has them.
            if (!l.a2.empty()) figure(caption(l.caption) + " units", l.a2);
            break;
        case SlipLine::Summary:
            // The three summary figures are exported as three columns named after the caption.
            figure(caption(l.caption) + " B/F+NEW", l.a1);
            figure(caption(l.caption) + " CURR.", l.a2);
            figure(caption(l.caption) + " C/FWD", l.a3);
            break;
        default: break;  // headings, rules and the month's message are not data
    }
}
}  // namespace

// Looks up each field's index once so that the slip builder reads fields by index. Arrays such as
// e and rate are filled from 1, and slot 0 is unused.
PayslipRow::PayslipRow(Dataset& ds) : ds_(ds) {
    auto c = [&](const std::string& n) { return ds.fieldIndex(n); };
    empno = c("EMPNO"), empdept = c("EMPDEPT"), empbrch = c("EMPBRCH"), payment = c("PAYMENT");
    othernames = c("OTHERNAMES"), surname = c("SURNAME"), pinno = c("PINNO"), bankac = c("BANKAC"), bankref = c("BANKREF");
    nett = c("NETT"), pay = c("PAY"), penTax = c("PEN_TAX"), nssf = c("NSSF"), paye = c("PAYE"), lasc = c("LASC");
    nhif = c("NHIF"), mpr = c("MPR"), pensions = c("PENSIONS"), benefit = c("BENEFIT"), hallow = c("HALLOW");
    rent = c("RENT"), odbfwd = c("ODBFWD"), odlm = c("ODLM"), odcr = c("ODCR"), relcfwd = c("RELCFWD");
    misc9 = c("MISC9"), round = c("ROUND"), totearn = c("TOTEARN"), totded = c("TOTDED"), mortgage2 = c("MORTGAGE2");
    insrlf = c("INSRLF"), osource = c("OSOURCE"), otax = c("OTAX"), accruedDays = c("ACCRUEDDAYS");
    currDays = c("CURRDAYS"), daysTaken = c("DAYSTAKEN"), ytdPens = c("YTD_PENS"), ytdPenc = c("YTD_PENC");
    pensionc = c("PENSIONC");
    prevPay = c("PREVPAY");
    for (int n = 1; n <= 25; ++n) e[n] = c("E" + std::to_string(n)), rate[n] = c("RATE" + std::to_string(n));
    for (int n = 1; n <= 15; ++n) d[n] = c("D" + std::to_string(n)), drate[n] = c("DRATE" + std::to_string(n));
    for (int n = 1; n <= 10; ++n) {
        const std::string k = std::to_string(n);
        l[n] = c("L" + k), s[n] = c("S" + k), i[n] = c("I" + k), ln[n] = c("LN" + k), lbal[n] = c("LBAL" + k);
        sbal[n] = c("SBAL" + k);
    }
}

// An index below zero reads as 0 or as an empty string, so a field absent from the dataset prints
// as nothing instead of failing.
double PayslipRow::num(int idx) const { return idx < 0 ? 0.0 : ds_.value(idx).toDouble(); }
std::string PayslipRow::text(int idx) const { return idx < 0 ? std::string() : Trim(ds_.asString(idx)); }

// The names match those PayslipRow looks up. PREVPAY is not in this list, and without it the slip
// prints a single liable pay figure.
std::string payslipColumns() {
    std::string cols =
        "b.Empno, b.EmpCat, b.Empbrch, b.Payment, b.Empdept, b.empjobt, b.Othernames, b.Surname, b.Pinno, b.Nett, "
        "b.pay, b.pen_tax, b.nssf, b.paye, b.lasc, b.nhif, b.mpr, b.pensions, b.benefit, b.hallow, b.rent, b.odbfwd, "
        "b.odlm, b.odcr, b.relcfwd, b.misc9, b.round, b.totearn, b.totded, b.Estatus, b.mortgage2, b.Insrlf, "
        "b.osource, b.otax, b.AccruedDays, b.CurrDays, b.DaysTaken, b.ytd_pens, b.ytd_penc, b.pensionc, b.BankRef, "
        "b.BankAc";
    auto fam = [&](const char* p, int n) {
        for (int k = 1; k <= n; ++k) cols += std::string(", a.") + p + std::to_string(k);
    };
    fam("E", 25), fam("Rate", 25), fam("D", 15), fam("DRate", 15), fam("L", 10), fam("S", 10), fam("I", 10);
    fam("LN", 10), fam("LBAL", 10), fam("SBAL", 10);
    return cols;
}

// Lines run in this order: heading, earnings codes, the tax working and statutory deductions
// before the first code above 25, the remaining coded deductions, loans, savings and interest,
// then totals, payment, the balances summary and, for three-across slips, the message.
std::vector<PayslipLine> payslipLines(PayslipRow& r, const std::vector<PayCode>& codes, const PayslipSettings& s,
                                      bool three, const BankLookup& bank) {
    std::vector<PayslipLine> out;
    out.reserve(48);
    auto add = [&](SlipLine k, std::string cap, std::string a1 = {}, std::string a2 = {}, std::string a3 = {}) {
        out.push_back(PayslipLine{k, std::move(cap), std::move(a1), std::move(a2), std::move(a3)});
    };
    auto amount = [&](const std::string& cap, double v, bool bold = false) {
        add(bold ? SlipLine::AmountBold : SlipLine::Amount, cap, money(v));
    };
    const bool kenya = s.country == "K";

    // Heading.
    add(SlipLine::Company, s.company);
    add(SlipLine::Title, s.title);
    add(SlipLine::Rule, {});
    add(SlipLine::Text, "Employee No. : " + r.text(r.empdept) + "/" + r.text(r.empno));
    // The identifier label reads T.I.N. when the country is "U" and P.I.N. for every other
    // country.
    add(SlipLine::Text, (s.country == "U" ? "T.I.N. No. : " : "P.I.N. No. : ") + r.text(r.pinno));
    add(SlipLine::TextBold, (three ? "Name : " : "Employee Name : ") + r.text(r.othernames) + " " + r.text(r.surname));
    add(SlipLine::Rule, {});
    add(SlipLine::ColumnHeads, "E A R N I N G S", "Amount", "Units");

    const double paye = r.num(r.paye);
    // A lambda so that it can run either before the first deduction code or after the loop. The
    // deductions flag makes it run once.
    auto taxWorking = [&] {
        amount("TOTAL EARNINGS", r.num(r.totearn));
        add(SlipLine::SmallHead, "P.A.Y.E Calculations");
        // When the dataset has PREVPAY, last month's liable pay prints in the units column beside
        // this month's.
        if (r.prevPay >= 0) add(SlipLine::Amount, "LIABLE PAY", money(r.num(r.pay)), money(r.num(r.prevPay)));
        else amount("LIABLE PAY", r.num(r.pay));
        if (kenya && r.num(r.penTax) > 0) amount("LESS:- PENSION/NSSF", whole(r.num(r.penTax)));
        if (r.num(r.mortgage2) > 0) amount("INTEREST PAID", whole(r.num(r.mortgage2)));
        if (r.num(r.benefit) > 0) amount("ADD:- BENEFITS", r.num(r.benefit) * 20);
        // The line appears when there is any housing allowance or rent, but it shows only a
        // positive housing allowance and otherwise 0.
        if (r.num(r.hallow) + r.num(r.rent) > 0) amount("HOUSING - RENT PAID", r.num(r.hallow) > 0 ? r.num(r.hallow) : 0);
        if (r.num(r.osource) > 0) amount("ADD - OTHER INCOME ", r.num(r.osource));
        if (kenya) amount("CHARGEABLE AMT", r.num(r.round));
        double charged = 0;
        // With PAYE at 5,000, MPR at 1,408 and the other reliefs at 0, the tax charged is 6,408.
        // When PAYE is 0 it is MPR minus MISC9, and a negative PAYE leaves it at 0.
        if (paye > 0)
            charged = paye + r.num(r.mpr) + r.num(r.relcfwd) + r.num(r.otax) + r.num(r.insrlf);
        else if (paye == 0)
            charged = r.num(r.mpr) - r.num(r.misc9);
        amount("TAX CHARGED", charged);
        if (r.num(r.mpr) + r.num(r.insrlf) > 0) amount("PERSONAL RELIEF(s)", r.num(r.mpr) + r.num(r.insrlf));
        const double unused = r.num(r.relcfwd) + r.num(r.misc9);
        // Unused relief shows its amount only when no PAYE was deducted, and 0 otherwise.
        if (unused > 0) amount("UNUSED RELIEF", paye == 0 ? unused : 0);
        if (r.num(r.otax) > 0) amount("LESS:- OTHER TAX", r.num(r.otax));

        add(SlipLine::SectionHead, "D E D U C T I O N S");
        amount("P.A.Y.E.", paye);
        if (r.num(r.nssf) > 0) amount(s.cnssf, r.num(r.nssf));
        if (r.num(r.nhif) > 0) amount("N.H.I.F.", r.num(r.nhif));
        if (r.num(r.lasc) > 0) amount(s.clasc, r.num(r.lasc));
        if (r.num(r.pensions) > 0) amount("PENSION - SELF", r.num(r.pensions));
        const double odLast = r.num(r.odbfwd) + r.num(r.odlm);
        if (odLast > 0) amount("OVERDRAWN LAST MONTH", odLast);
    };

    // Loan and saving names are indexed 1..10 from codes 41..50 and 51..60. They are kept for the
    // balances summary later on.
    std::string loanName[11], savingName[11];
    bool deductions = false;
    for (const PayCode& c : codes) {
        const int f = c.fno;
        if (f > 25 && !deductions) {
            taxWorking();
            deductions = true;
        }
        // The names are recorded before the zero check, so a loan with no repayment this month
        // still gets its summary line.
        if (f >= 41 && f <= 50) loanName[f - 40] = c.name;
        if (f >= 51 && f <= 60) savingName[f - 50] = c.name;
        double v = 0, units = 0;
        if (f >= 1 && f <= 25) {
            v = r.num(r.e[f]), units = r.num(r.rate[f]);
        } else if (f >= 26 && f <= 40) {
            v = r.num(r.d[f - 25]), units = r.num(r.drate[f - 25]);
        } else if (f >= 41 && f <= 50) {
            const int n = f - 40;
            v = r.num(r.l[n]);
            // A repayment beyond what is owed shows what was owed.
            if (Round(r.num(r.lbal[n])) + Round(r.num(r.ln[n])) - Round(v) < 0) v = r.num(r.lbal[n]);
        } else if (f >= 51 && f <= 60) {
            v = r.num(r.s[f - 50]);
        } else if (f >= 61 && f <= 70) {
            v = r.num(r.i[f - 60]);
        } else {
            continue;
        }
        if (v == 0) continue;
        // Units print only for earnings and deductions (codes 1..40), and only when they are
        // positive.
        add(SlipLine::Amount, c.name, money(v), (f <= 40 && units > 0) ? FormatMask(units, kUnitsMask) : std::string());
    }
    if (!deductions) taxWorking();

    // Totals, payment and the overdraft.
    amount("TOTAL DEDUCTIONS", r.num(r.totded));
    amount("NET PAY DUE ==========>", r.num(r.nett), true);
    const double odcr = r.num(r.odcr);
    const int payment = static_cast<int>(r.num(r.payment));
    // Payment lines print only when nothing is overdrawn and bank details are enabled. Payment
    // types 1..3 map to words, and any other value prints blank.
    if (odcr == 0 && s.bankDetails) {
        static const char* two[] = {"", "Cash", "Cheque", "Bank Transfer"};
        static const char* threeCol[] = {"", "Cash", "By Cheque", "By Bank Transfer"};
        add(SlipLine::Text, std::string("Paid : ") + (payment >= 1 && payment <= 3 ? (three ? threeCol : two)[payment] : ""));
        if (payment == 3) {
            add(SlipLine::Text, "Account : " + r.text(r.bankac));
            add(SlipLine::Text, "Bank : " + bank.name);
            add(SlipLine::Text, "Branch : " + bank.branch);
        }
    }
    if (odcr > 0) amount("OVERDRAWN ==========>", odcr, true);

    // Balances.
    double grand = 0;
    for (int n = 1; n <= 10; ++n)
        grand += r.num(r.l[n]) + r.num(r.ln[n]) + r.num(r.lbal[n]) + r.num(r.sbal[n]) + r.num(r.s[n]);
    const double days = r.num(r.accruedDays) + r.num(r.currDays) - r.num(r.daysTaken);
    const double penc = r.num(r.pensionc) + r.num(r.ytdPenc);
    const double pens = r.num(r.pensions) + r.num(r.ytdPens);
    if (grand > 0 || days > 0 || penc > 0 || pens > 0) add(SlipLine::SummaryHeads, "SUMMARY", "B/F+NEW", "CURR.", "C/FWD");
    for (int n = 1; n <= 10; ++n) {
        const double L = r.num(r.l[n]), LN = r.num(r.ln[n]), LB = r.num(r.lbal[n]);
        // Owed is LN plus LBAL. For example, LBAL 5,000, LN 0 and a repayment of 1,000 give 5,000,
        // 1,000 and 4,000. A repayment of at least what is owed shows owed twice and 0 carried
        // forward.
        if (loanName[n].empty() || L + LN + LB <= 0) continue;
        const double owed = LN + LB;
        if (owed > L)
            add(SlipLine::Summary, loanName[n], money(owed), money(L), money(owed - L));
        else
            add(SlipLine::Summary, loanName[n], money(owed), money(owed), money(0));
    }
    for (int n = 1; n <= 10; ++n) {
        const double SB = r.num(r.sbal[n]), S = r.num(r.s[n]);
        // A saving shows its balance brought forward, this month's saving and their sum carried
        // forward.
        if (savingName[n].empty() || SB + S <= 0) continue;
        add(SlipLine::Summary, savingName[n], money(SB), money(S), money(SB + S));
    }
    // The off days shown are accrued plus current days, the days taken, and the balance left.
    if (days > 0)
        add(SlipLine::Summary, "Off Days", FormatMask(r.num(r.accruedDays) + r.num(r.currDays), kDaysMask),
            FormatMask(r.num(r.daysTaken), kDaysMask), FormatMask(days, kDaysMask));
    if (pens > 0)
        add(SlipLine::Summary, "P/F Self", money(r.num(r.ytdPens)), money(r.num(r.pensions)), money(pens));
    if (penc > 0)
        add(SlipLine::Summary, "P/F Company", money(r.num(r.ytdPenc)), money(r.num(r.pensionc)), money(penc));
    // Only three-across slips end with the month's message.
    if (three) add(SlipLine::Message, s.message);
    return out;
}

// ------------------------------------------------------------------ the row source

// One row per printed line: the employee dataset is read one employee at a time and each
// employee's lines are built when the layout reaches them, so memory does not grow with
// the number of payslips.
class PayslipForm::Source : public RowSource {
public:
    // three_ decides whether the branch is part of each employee's key.
    explicit Source(bool three) : three_(three) {}
    // Keeps a pointer to the dataset, which must outlive the report's runs. The PayslipRow
    // resolves field indexes against this dataset.
    void set(Dataset& ds, std::vector<PayCode> codes, PayslipSettings s, std::map<std::string, BankLookup> banks) {
        ds_ = &ds;
        row_ = std::make_unique<PayslipRow>(ds);
        codes_ = std::move(codes), s_ = std::move(s), banks_ = std::move(banks);
        cur_ = {}, prev_ = {};
    }

    // The order must match the names in fieldIndex.
    enum Field { Key, Branch, Payment, Kind, Caption, A1, A2, A3, Empno };

    // Opens the dataset if needed, positions on the first employee and builds that employee's
    // lines. It returns false for an empty dataset.
    bool first() override {
        if (!ds_) return false;
        if (!ds_->active()) ds_->open();
        ds_->first();
        prev_ = {};
        if (ds_->eof()) return false;
        load(cur_);
        pos_ = 0, inPrev_ = false;
        return true;
    }
    // Like YearLinesSource::next: return from the previous employee, then move within the slip,
    // then read the next record.
    bool next() override {
        if (inPrev_) {
            inPrev_ = false;
            pos_ = 0;
            return true;
        }
        if (pos_ + 1 < cur_.lines.size()) {
            ++pos_;
            return true;
        }
        // The finished employee moves to prev_ so that the group footer printed after the break
        // still sees its lines.
        ds_->next();
        if (ds_->eof()) return false;
        prev_ = std::move(cur_);
        load(cur_);
        pos_ = 0;
        return true;
    }
    // Steps back one line, or onto the previous employee's last line. A second call in that state
    // does nothing.
    void prior() override {
        if (inPrev_) return;
        if (pos_ > 0)
            --pos_;
        else if (!prev_.lines.empty())
            inPrev_ = true;
    }
    int fieldIndex(const std::string& name) const override {
        static const char* names[] = {"KEY", "BRANCH", "PAYMENT", "KIND", "CAPTION", "A1", "A2", "A3", "EMPNO"};
        for (int i = 0; i < 9; ++i)
            if (QString::fromStdString(name).compare(names[i], Qt::CaseInsensitive) == 0) return i;
        return -1;
    }
    std::string text(int f) override {
        const Employee& e = inPrev_ ? prev_ : cur_;
        const PayslipLine& l = line();
        switch (f) {
            case Key: return e.key;
            case Branch: return e.branch;
            case Payment: return e.payment;
            case Kind: return std::to_string(static_cast<int>(l.kind));
            case Caption: return l.caption;
            case A1: return l.a1;
            case A2: return l.a2;
            case A3: return l.a3;
            case Empno: return e.empno;
        }
        return {};
    }
    // All fields are text, so the numeric read is always 0.
    double number(int) override { return 0; }
    // Valid because payslipLines always adds the heading lines.
    const PayslipLine& line() const { return inPrev_ ? prev_.lines.back() : cur_.lines[pos_]; }

private:
    struct Employee {
        std::string key, branch, payment, empno;
        std::vector<PayslipLine> lines;
    };
    void load(Employee& e) {
        PayslipRow& r = *row_;
        e.empno = r.text(r.empno);
        e.branch = r.text(r.empbrch);
        e.payment = r.text(r.payment);
        // Each employee is its own group key. In three-across mode the branch comes first, so
        // employees of different branches never share a key.
        e.key = (three_ ? e.branch + "\x1f" : std::string()) + r.text(r.empdept) + "\x1f" + e.empno;
        // A BANKREF with no matching bank gives an empty BankLookup, so the bank and branch lines
        // print blank.
        auto b = banks_.find(r.text(r.bankref));
        e.lines = payslipLines(r, codes_, s_, three_, b == banks_.end() ? BankLookup{} : b->second);
    }
    Dataset* ds_ = nullptr;
    std::unique_ptr<PayslipRow> row_;
    std::vector<PayCode> codes_;
    PayslipSettings s_;
    bool three_;
    std::map<std::string, BankLookup> banks_;
    Employee cur_, prev_;
    size_t pos_ = 0;
    bool inPrev_ = false;
};

// ------------------------------------------------------------------ the forms

PayslipForm::PayslipForm(bool threeColumns) : three_(threeColumns) {}
PayslipForm::~PayslipForm() = default;

// The layout is built only on the first prepare because build captures the source pointer. Later
// calls just reset the source. settings_ is copied before the move because the page-break lambda
// reads byPayType from it.
void PayslipForm::prepare(Dataset& employees, std::vector<PayCode> codes, PayslipSettings settings,
                          std::vector<std::pair<std::string, BankLookup>> banks) {
    settings_ = settings;
    report_.name = settings.title;
    // With duplicate bank references the map keeps the first pair.
    std::map<std::string, BankLookup> m(banks.begin(), banks.end());
    if (!source_) {
        source_ = std::make_unique<Source>(three_);
        build();
    }
    source_->set(employees, std::move(codes), std::move(settings), std::move(m));
}

void PayslipForm::build() {
    Report& r = report_;
    r.setDataSource(source_.get());
    const double W = r.page.columnWidth();
    // One line is 1/8 inch for three-across slips and 1/6 inch otherwise, in millimetres.
    const double h = three_ ? 25.4 / 8 : 25.4 / 6;  // one line of the text export
    const double size = three_ ? 7 : 9;
    Source* src = source_.get();

    Group& g = r.addGroup("employee", [src] { return src->text(Source::Key); });
    g.header().height = 0;
    // The page break is installed only when the layout is built, so branchPages_ must already be
    // set by then, as the subclass constructors do. A page breaks on a new branch, or on a new
    // payment type as well when byPayType is set.
    if (three_ || branchPages_) {
        g.header().beforePrint = [this, src](Band& b) {
            const std::string branch = src->text(Source::Branch), payment = src->text(Source::Payment);
            if (settings_.byPayType ? (payment != lastPayment_ || branch != lastBranch_) : branch != lastBranch_)
                b.breakPageBefore();
            lastBranch_ = branch, lastPayment_ = payment;
            return true;
        };
    }
    // The next payslip starts in a new column.
    g.footer().height = 0;
    g.footer().alignToBottom = true;
    // Exported as data: one row per payslip, its figures as columns.
    r.recordGroup = &g;

    // All the elements sit on the same line and overlap. beforePrint shows the set that suits each
    // line kind: caption to 52%, amount from 52% to 80%, units from 80%.
    Band& d = r.detail();
    d.height = h;
    auto txt = [src](int f) { return [src, f] { return src->text(f); }; };
    Font normal{"Arial", size, false, false};
    Element& centre = d.addText(txt(Source::Caption), 0, 0, W, h).alignCentre().setFont(normal).named("centre");
    Element& cap = d.addText(txt(Source::Caption), 0, 0, W * 0.52, h).setFont(normal).named("caption");
    Element& capWide = d.addText(txt(Source::Caption), 0, 0, W * 0.70, h).setFont(normal).named("captionWide");
    Element& wide = d.addText(txt(Source::Caption), 0, 0, W, h).setFont(normal).named("text");
    Element& amt = d.addText(txt(Source::A1), W * 0.52, 0, W * 0.28, h).alignRight().setFont(normal).named("amount");
    Element& amtWide = d.addText(txt(Source::A1), W * 0.52, 0, W * 0.48, h).alignRight().setFont(normal).named("amountWide");
    Element& units = d.addText(txt(Source::A2), W * 0.80, 0, W * 0.20, h).alignRight().setFont(normal).named("units");
    Element& sCap = d.addText(txt(Source::Caption), 0, 0, W * 0.26, h).setFont(normal).named("sumName");
    Element& s1 = d.addText(txt(Source::A1), W * 0.26, 0, W * 0.24, h).alignRight().setFont(normal).named("sumBf");
    Element& s2 = d.addText(txt(Source::A2), W * 0.50, 0, W * 0.24, h).alignRight().setFont(normal).named("sumCurr");
    Element& s3 = d.addText(txt(Source::A3), W * 0.74, 0, W * 0.26, h).alignRight().setFont(normal).named("sumCfwd");
    Element& rule = d.addHLine(0, h * 0.3, W).named("rule");
    const double small = three_ ? 6 : 7.5;  // the balances block needs four figures across
    // Every element is hidden first and then only those for this line's kind are shown, in font f,
    // so no line inherits the settings of the line before it. A Rule line shows only the rule.
    d.beforePrint = [=, &centre, &cap, &capWide, &wide, &amt, &amtWide, &units, &sCap, &s1, &s2, &s3, &rule](Band&) {
        for (Element* e : {&centre, &cap, &capWide, &wide, &amt, &amtWide, &units, &sCap, &s1, &s2, &s3, &rule}) e->visible = false;
        Font f = normal;
        const SlipLine k = src->line().kind;
        auto show = [&](std::initializer_list<Element*> es) {
            for (Element* e : es) e->visible = true, e->font = f;
        };
        switch (k) {
            case SlipLine::Company: f.bold = true, f.size = size + 1; show({&centre}); break;
            case SlipLine::Title: f.bold = true; show({&centre}); break;
            case SlipLine::Rule: rule.visible = true; break;
            case SlipLine::Text: show({&wide}); break;
            case SlipLine::TextBold: f.bold = true; show({&wide}); break;
            case SlipLine::ColumnHeads: f.bold = true; show({&cap, &amt, &units}); break;
            case SlipLine::Amount: show({&cap, &amt, &units}); break;
            case SlipLine::AmountBold: f.bold = true; show({&capWide, &amtWide}); break;
            case SlipLine::SmallHead: f.bold = true, f.size = small; show({&wide}); break;
            case SlipLine::SectionHead: f.bold = true; show({&wide}); break;
            case SlipLine::SummaryHeads: f.bold = true, f.size = small; show({&sCap, &s1, &s2, &s3}); break;
            case SlipLine::Summary: f.size = small; show({&sCap, &s1, &s2, &s3}); break;
            case SlipLine::Message: f.bold = true, f.italic = true, f.size = three_ ? 8 : size; show({&centre}); break;
        }
        return true;
    };
    // The export gets one row per payslip through recordGroup, and each line adds its cells to
    // that row.
    d.exportCells = [src](DataRow& row) { payslipCells(src->line(), row); };
    // lastBranch_ and lastPayment_ are seeded from the first employee so that the first group
    // header does not force a page break.
    r.onStart = [this] {
        lastBranch_.clear(), lastPayment_.clear();
        if (source_ && source_->first()) {
            lastBranch_ = source_->text(Source::Branch);
            lastPayment_ = source_->text(Source::Payment);
        }
    };
}

// branchPages_ is set here, before any prepare, so build installs the branch page breaks.
TfmVariance2::TfmVariance2() : PayslipForm(false) {
    PageSetup& p = report_.page;
    p.paper = Paper::A4, p.orientation = Orientation::Portrait;
    p.columns = 2, p.columnGap = 3;
    p.topMargin = p.bottomMargin = 10, p.leftMargin = 10, p.rightMargin = 5;
    branchPages_ = true;
    report_.textDensity = {17, 6};  // the payslips' condensed print
    description = "This month's payslips with last month's liable pay beside this month's; a new page for each branch.";
}

// No branch page breaks are set, so the group header gets no beforePrint and payslips run on
// across branches.
TfmPayslips::TfmPayslips() : PayslipForm(false) {
    PageSetup& p = report_.page;
    p.paper = Paper::A4, p.orientation = Orientation::Portrait;
    p.columns = 2, p.columnGap = 3;
    p.topMargin = p.bottomMargin = 10, p.leftMargin = 10, p.rightMargin = 5;
    description = "Payslips, two to a page.";
}

}  // namespace zuna::report

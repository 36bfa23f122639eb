/*
 * Holds two kinds of per-paycode report. TfmRepTrans lists each employee's amount and hours for
 * one earning or deduction slot, with group totals from SortGroups. LoanForm prints a loan or
 * saving slot in one of three layouts, choosing its columns from a table of LoanFigures members,
 * and LoanLine works out a loan's repayment and balance. LoanForm's prepare adds every row into
 * department and company totals before printing, because those footers read the precomputed totals
 * rather than sums. prepare must run before printing, since both reports take their field names
 * from the paycode settings it stores.
 */
#include "reports/forms/RptTrans.h"

#include "reports/forms/ListKit.h"

namespace zuna::report {

namespace {
constexpr const char* kHoursMask = "###.##";
}  // namespace

// ------------------------------------------------------------------ transaction report

TfmRepTrans::TfmRepTrans() {
    Report& r = report_;
    r.page.paper = Paper::A4, r.page.orientation = Orientation::Portrait;
    r.page.leftMargin = 12, r.page.rightMargin = 10;
    r.onStart = [this] { row_.bind(row_.dataset()); };
    AddMonthlyFrame(r, frame_);
    // Both lambdas read fields whose names prepare chooses, so the same columns serve any slot.
    auto amount = [this] { return row_.num(amountField_); };
    auto hours = [this] { return row_.num(hoursField_); };
    AddColumns(r, {TextCol("Employee", "Number", 0, 20, [this] { return row_.str("EMPNO"); }, "empno"),
                   TextCol("", "Name", 22, 90, [this] { return row_.str("EMPNAME"); }, "empname"),
                   NumCol("", "Amount", 115, 35, amount, "amount"),
                   NumCol("", "Hours", 155, 25, hours, "hours", kHoursMask)});
    // The hours show only where there are some.
    r.detail().beforePrint = [this](Band& b) {
        // The line itself always prints; only the hours element is hidden when the hours are zero.
        b.element("hours").show(row_.num(hoursField_) != 0);
        return true;
    };
    amount_ = &r.addSum(amount);
    hours_ = &r.addSum(hours);
    // This sum adds 1 per row and is used only for its count of employees.
    count_ = &r.addSum([] { return 1.0; });
    groups_.add(r, row_, {}, [this](Group& g, const std::string& caption) {
        Band& f = g.footer();
        f.height = kLine + 2;
        f.addLabel(caption, 22, 0.5, 90, kLine).bold().alignRight();
        Group* gp = &g;
        f.addNumber([this, gp] { return amount_->group(*gp); }, 115, 0.5, 35, kLine, kTotalMask).bold().alignRight().named("amount");
        // Group and company hour totals use a wider mask than the detail's ###.##.
        f.addNumber([this, gp] { return hours_->group(*gp); }, 155, 0.5, 25, kLine, "###,##0.00").bold().alignRight().named("hours");
        f.addHLine(115, 0.2, 65);
    });
    Band& s = r.summary();
    s.height = 2 * kLine + 3;
    s.addHLine(115, 0.5, 65);
    s.addLabel("Company Total : ", 22, 1, 90, kLine).bold().alignRight();
    s.addNumber([this] { return amount_->total(); }, 115, 1, 35, kLine, kTotalMask).bold().alignRight().named("amount");
    s.addNumber([this] { return hours_->total(); }, 155, 1, 25, kLine, "###,##0.00").bold().alignRight().named("hours");
    s.addLabel("Total Employees Listed :", 0, 1 + kLine, 60, kLine).bold();
    s.addNumber([this] { return static_cast<double>(count_->count()); }, 60, 1 + kLine, 20, kLine, kCountMask)
        .bold().alignRight().named("count");
}

void TfmRepTrans::prepare(Dataset& rows, const CompanyInfo& c, const PaycodeSettings& s, bool earning) {
    const std::string n = std::to_string(s.slot);
    // For slot 3 as an earning the fields are E3 and RATE3; as a deduction they are D3 and DRATE3.
    amountField_ = (earning ? "E" : "D") + n;
    hoursField_ = (earning ? "RATE" : "DRATE") + n;
    frame_ = FrameTexts{c.name, s.name + " REPORT - " + c.month, s.name + " REPORT", c.printedOn};
    report_.name = s.name + " REPORT";
    row_.bind(&rows);
    report_.setDataset(rows);
    if (!rows.active()) rows.open();
    groups_.apply(s.sort, false);
    // Each branch ends its page.
    if (groups_.branch->hasFooter()) groups_.branch->footer().newPageAfter = s.sort.detailed;
}

// ------------------------------------------------------------------ loans and savings

LoanFigures& LoanFigures::operator+=(const LoanFigures& o) {
    bfwd += o.bfwd, fresh += o.fresh, interest += o.interest, repaid += o.repaid, cfwd += o.cfwd;
    shares += o.shares, total += o.total;
    return *this;
}

LoanFigures LoanLine(double bal, double fresh, double repayment, double interest, double shares) {
    LoanFigures f;
    f.bfwd = bal, f.fresh = fresh, f.interest = interest, f.shares = shares;
    const double owed = bal + fresh;
    // Repayment is capped at what is owed. Bal 1000, fresh 200 and repayment 300 give repaid 300
    // and cfwd 900, while bal 500, fresh 0 and repayment 800 give repaid 500 and cfwd 0.
    if (owed >= repayment) {
        f.repaid = repayment;
        f.cfwd = owed - repayment;
    } else {
        f.repaid = owed;
        f.cfwd = 0;
    }
    // total is what was deducted: interest, the repayment actually taken, and any linked shares.
    f.total = interest + f.repaid + shares;
    return f;
}

namespace {
struct Figure {
    const char* head1;
    const char* head2;
    double LoanFigures::*value;
};
// Each entry holds a column's two heading lines and the LoanFigures member it prints, in print
// order.
std::vector<Figure> figuresOf(LoanForm::Kind k) {
    switch (k) {
        case LoanForm::Kind::BalanceForward:
            return {{"Bfwd", "Amount", &LoanFigures::bfwd}, {"", "New", &LoanFigures::fresh},
                    {"", "Interest", &LoanFigures::interest}, {"", "Repaid", &LoanFigures::repaid},
                    {"", "C/Fwd", &LoanFigures::cfwd}};
        case LoanForm::Kind::Contributions:
            return {{"", "Shares", &LoanFigures::shares}, {"Loan", "Repaid", &LoanFigures::repaid},
                    {"Interest", "Paid", &LoanFigures::interest}, {"Total", "Deducted", &LoanFigures::total}};
        case LoanForm::Kind::Savings:
            return {{"Bfwd", "Amount", &LoanFigures::bfwd}, {"Monthly", "Contribution", &LoanFigures::fresh},
                    {"", "C/Fwd", &LoanFigures::cfwd}};
    }
    return {};
}
// Gives each member its element name; any member not listed above, which covers
// LoanFigures::total, maps to total.
const char* fieldName(double LoanFigures::*v) {
    if (v == &LoanFigures::bfwd) return "bfwd";
    if (v == &LoanFigures::fresh) return "new";
    if (v == &LoanFigures::interest) return "interest";
    if (v == &LoanFigures::repaid) return "repaid";
    if (v == &LoanFigures::cfwd) return "cfwd";
    if (v == &LoanFigures::shares) return "shares";
    return "total";
}
}  // namespace

LoanForm::LoanForm(Kind k) : kind_(k) {
    Report& r = report_;
    r.page.paper = Paper::A4, r.page.orientation = Orientation::Portrait;
    r.page.leftMargin = 12, r.page.rightMargin = 10;
    r.onStart = [this] { row_.bind(row_.dataset()); };
    AddMonthlyFrame(r, frame_);
    const double W = r.page.printableWidth();
    const bool savings = k == Kind::Savings;
    const double h = savings ? kLine : 3.6;  // loans print in 8 points
    if (!savings) {
        r.font.size = 8;
        r.textDensity = {17, 8};  // the 8-point lines in the plain-text export
    }
    const std::vector<Figure> figs = figuresOf(k);
    // The figure columns share the width to the right of x0 = 72 equally: if the printable width
    // were 188, five columns would each get 23.2 and print 22.2 wide.
    const double x0 = 72, cw = (W - x0) / static_cast<double>(figs.size());
    std::vector<Col> cols = {TextCol("Employee", savings ? "Number" : "No.", 0, 18, [this] { return row_.str("EMPNO"); }, "empno"),
                             TextCol("", "Name", 19, 52, [this] { return row_.str("EMPNAME"); }, "empname")};
    for (size_t i = 0; i < figs.size(); ++i) {
        auto v = figs[i].value;
        // Each column reads its member from a fresh call to figures() for the current row.
        cols.push_back(NumCol(figs[i].head1, figs[i].head2, x0 + cw * static_cast<double>(i), cw - 1,
                              [this, v] { return figures().*v; }, fieldName(v)));
    }
    AddColumns(r, cols, h);
    // The detail's beforePrint lets prints decide whether the row's line appears.
    r.detail().beforePrint = [this](Band&) { return prints(); };
    count_ = &r.addSum([] { return 1.0; });

    // Rows are grouped by the department code EMPDEPT, while the heading and the export show the
    // name held in DEPARTMENT.
    dept_ = &r.addGroup("department", [this] { return row_.str("EMPDEPT"); });
    dept_->exportHeading = "Department";
    dept_->exportValue = [this] { return row_.str("DEPARTMENT"); };
    dept_->header().height = kLine + 1;
    dept_->header().addText([this] { return "Department : " + row_.str("DEPARTMENT"); }, 0, 0.5, 120, kLine).bold();
    Band& f = dept_->footer();
    f.height = h + 2;
    f.addLabel("Departmental Total : ", 0, 0.5, x0 - 1, h).bold().alignRight();
    Band& s = r.summary();
    s.height = h + kLine + 3;
    s.addLabel("Company Total : ", 0, 1, x0 - 1, h).bold().alignRight();
    for (size_t i = 0; i < figs.size(); ++i) {
        auto v = figs[i].value;
        const double x = x0 + cw * static_cast<double>(i);
        // Department footers look up the precomputed totals by the current row's EMPDEPT;
        // operator[] yields zero figures for a code that prepare did not see.
        f.addNumber([this, v] { return byDept_[row_.str("EMPDEPT")].*v; }, x, 0.5, cw - 1, h, kTotalMask)
            .bold().alignRight().named(fieldName(v));
        // Company figures also come from the pass in prepare, not from a Sum.
        s.addNumber([this, v] { return company_.*v; }, x, 1, cw - 1, h, kTotalMask).bold().alignRight().named(fieldName(v));
    }
    f.addHLine(x0, 0.2, W - x0);
    s.addHLine(x0, 0.5, W - x0);
    s.addLabel("Total Employees Listed :", 0, 1 + h + 0.5, 60, kLine).bold();
    s.addNumber([this] { return static_cast<double>(count_->count()); }, 60, 1 + h + 0.5, 20, kLine, kCountMask)
        .bold().alignRight().named("count");
    switch (k) {
        case Kind::BalanceForward:
            description = "Each active employee's loan on the code: brought forward, new, interest, repaid and carried forward.";
            break;
        case Kind::Contributions:
            description = "Each active employee's deductions for the loan: shares, loan repaid, interest and the total deducted.";
            break;
        case Kind::Savings:
            description = "Each active employee's saving on the code: brought forward, the month's contribution, carried forward.";
            break;
    }
}

LoanFigures LoanForm::figures() {
    const std::string n = std::to_string(s_.slot);
    if (kind_ == Kind::Savings) {
        LoanFigures f;
        // A saving is carried forward as the balance plus this month's contribution: SBAL 400 and
        // S 100 give 500.
        f.bfwd = row_.num("SBAL" + n), f.fresh = row_.num("S" + n);
        f.cfwd = f.bfwd + f.fresh;
        return f;
    }
    // Shares appear only in the contributions layout, and only when the slot names a linked
    // saving; they are read from that saving's S field.
    const double shares = s_.linkedSaving > 0 && kind_ == Kind::Contributions ? row_.num("S" + std::to_string(s_.linkedSaving)) : 0;
    return LoanLine(row_.num("LBAL" + n), row_.num("LN" + n), row_.num("L" + n), row_.num("I" + n), shares);
}

bool LoanForm::prints() {
    // Contributions rows always print. The other layouts skip rows with nothing brought forward
    // and nothing new, such as SBAL 0 with S 0.
    if (kind_ == Kind::Contributions) return true;
    const LoanFigures f = figures();
    return f.bfwd + f.fresh > 0;
}

void LoanForm::prepare(Dataset& rows, const CompanyInfo& c, const PaycodeSettings& s) {
    // s_ is stored first because figures reads the slot from it during the totals pass below.
    s_ = s;
    frame_ = FrameTexts{c.name, s.name + " REPORT - " + c.month, s.name + " REPORT", c.printedOn};
    report_.name = s.name + " REPORT";
    row_.bind(&rows);
    if (!rows.active()) rows.open();
    // The department and company totals hold every selected row, printed or not.
    byDept_.clear();
    company_ = {};
    // This pass moves the dataset's cursor through every row.
    for (rows.first(); !rows.eof(); rows.next()) {
        const LoanFigures f = figures();
        byDept_[row_.str("EMPDEPT")] += f;
        company_ += f;
    }
    report_.setDataset(rows);
    // The department group, with its header and footer, is used only for detailed sorts.
    dept_->enabled = s.sort.detailed;
}

}  // namespace zuna::report

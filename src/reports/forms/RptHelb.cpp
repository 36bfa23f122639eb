/*
 * Builds the HELB schedule once, and each prepare points it at the loan fields of one slot. Each
 * row's repayment comes from deducted, which both the detail line and the total call, so the
 * listed amounts and the total use the same figure. Rows with nothing left of the loan are not
 * printed.
 */
#include "reports/forms/RptHelb.h"

namespace zuna::report {

// Returns the smaller of the month's deduction and LBAL plus LN. A deduction of 2,000 with 1,500
// left gives 1,500. A zero deduction gives 0 whatever is left.
double TfmHELBRpt::deducted() {
    const double l = row_.num(l_), left = row_.num(lbal_) + row_.num(ln_);
    if (l == 0) return 0;
    return left >= l ? l : left;
}

TfmHELBRpt::TfmHELBRpt() {
    Report& r = report_;
    r.page.paper = Paper::Letter;
    r.textDensity = {15, 6};  // room for the widest amounts in the plain-text export
    const double W = r.page.printableWidth();
    r.name = "HELB REPAYMENT SCHEDULE";
    // prepare binds row_ before it may open the dataset, so the bind is repeated when printing
    // starts.
    r.onStart = [this] { row_.bind(row_.dataset()); };

    Band& ph = r.pageHeader();
    ph.height = 7 + 4 * kLine + 1;
    ph.addLabel("HELB REPAYMENT SCHEDULE", 0, 0, W, 7).alignCentre().bold().fontSize(14);
    ph.addText([&r] { return "Page # : " + std::to_string(r.pageNumber()); }, W - 30, 7, 30, kLine).alignRight().named("page");
    ph.addText([this] { return "Employer : " + c_.name; }, 0, 7, 140, kLine).bold().named("employer");
    ph.addText([this] { return c_.address1; }, 0, 7 + kLine, 140, kLine);
    ph.addText([this] { return c_.address2; }, 0, 7 + 2 * kLine, 140, kLine);
    ph.addText([this] { return "Payroll Month - " + c_.month; }, 0, 7 + 3 * kLine, 140, kLine).bold().named("month");

    Band& ch = r.columnHeader();
    ch.height = kLine + 1;
    ch.addLabel("ID. No.", 0, 0, 22, kLine).bold();
    ch.addLabel("Name", 23, 0, 55, kLine).bold();
    ch.addLabel("Payroll Number", 79, 0, 24, kLine).bold();
    ch.addLabel("University Reg. No.", 104, 0, 32, kLine).bold();
    ch.addLabel("Amount Deducted", 137, 0, 28, kLine).bold().alignRight();
    ch.addLabel("University", 167, 0, W - 167, kLine).bold();
    ch.addHLine(0, kLine + 0.5, W);

    // The total adds up the result of deducted, not a stored field.
    sum_ = &r.addSum([this] { return deducted(); });
    Band& d = r.detail();
    d.height = kLine;
    d.beforePrint = [this](Band&) { return row_.num(lbal_) + row_.num(ln_) > 0; };  // nothing left: not listed
    d.addText([this] { return row_.str("IDNO"); }, 0, 0, 22, kLine).named("IDNO");
    d.addText([this] { return row_.str("EMPNAME"); }, 23, 0, 55, kLine).named("EMPNAME");
    d.addText([this] { return row_.str("EMPNO"); }, 79, 0, 24, kLine).named("EMPNO");
    d.addText([this] { return row_.str("UREGNO"); }, 104, 0, 32, kLine).named("UREGNO");
    d.addNumber([this] { return deducted(); }, 137, 0, 28, kLine, kAmountMask).alignRight().named("deducted");
    d.addText([this] { return row_.str("UNIVERSITY"); }, 167, 0, W - 167, kLine).named("UNIVERSITY");

    Band& s = r.summary();
    s.height = kLine + 2;
    s.addHLine(137, 0.5, 28);
    s.addLabel("Total", 79, 1, 50, kLine).bold();
    s.addNumber([this] { return sum_->total(); }, 137, 1, 28, kLine, kTotalMask).bold().alignRight().named("total");
}

void TfmHELBRpt::prepare(Dataset& rows, const CompanyInfo& c, int slot) {
    c_ = c;
    const std::string n = std::to_string(slot);
    // Slot 3, for example, reads the fields L3, LN3 and LBAL3.
    l_ = "L" + n, ln_ = "LN" + n, lbal_ = "LBAL" + n;
    row_.bind(&rows);
    report_.setDataset(rows);
    if (!rows.active()) rows.open();
}

}  // namespace zuna::report

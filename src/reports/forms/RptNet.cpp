/*
 * Builds the net pay signature list once; prepare then chooses the amount field, the grouping and
 * the texts. The amount column and the sum call the same amount lambda, which reads s_.amountField
 * at print time, so one layout serves any amount field. Group headers print only when sorting by
 * department, while each group footer shows its caption and its total.
 */
#include "reports/forms/RptNet.h"

#include "app/fmVarGlobal.h"

namespace zuna::report {

namespace {
const char* kAmount = "###,###,##0.00";
const char* kTotal = "###,###,###.00";
}  // namespace

TfmNetpay::TfmNetpay() {
    PageSetup& p = report_.page;
    p.paper = Paper::A4, p.orientation = Orientation::Portrait;
    p.leftMargin = 15, p.rightMargin = 10, p.topMargin = 10, p.bottomMargin = 10;
    build();
}

void TfmNetpay::build() {
    Report& r = report_;
    const double W = r.page.printableWidth();
    const double h = 25.4 / 6;
    auto str = [this](const char* f) { return [this, f] { return row_.str(f); }; };
    // Reads the field named in the current settings when printed, so it follows the latest
    // prepare.
    auto amount = [this] { return row_.num(s_.amountField); };
    r.onStart = [this] { row_.bind(row_.dataset()); };  // column positions of this preparation

    Band& ph = r.pageHeader();
    ph.height = 7 + 2 * h;
    ph.addText([this] { return s_.company; }, 0, 0, W, 7).alignCentre().fontSize(14).bold();
    ph.addText([this] { return s_.heading; }, 0, 7, W - 30, h).bold().named("heading");
    ph.addText([&r] { return "Page : " + std::to_string(r.pageNumber()); }, W - 30, 7, 30, h).alignRight();

    Band& ch = r.columnHeader();
    ch.height = 2 * h + 1;
    ch.addLabel("Employee", 0, 0, 20, h).bold();
    ch.addLabel("Number", 0, h, 20, h).bold();
    ch.addLabel("Name", 22, h, 70, h).bold();
    ch.addLabel("Net Pay", 95, h, 30, h).bold().alignRight();
    ch.addLabel("Signature", 130, h, 50, h).bold();
    ch.addHLine(0, 2 * h + 0.5, W);

    sum_ = &r.addSum(amount);
    // The callback lays out each group's bands from the group and its footer caption.
    groups_.add(r, row_, {}, [this, W](Group& grp, const std::string& caption) {
        // Group headers are hidden unless sorting by department.
        grp.header().beforePrint = [this](Band&) { return s_.sortByDepartment; };
        grp.footer().height = kLine + 2;
        grp.footer().addLabel(caption, 40, 0.5, 55, kLine).bold().alignRight();
        Group* gp = &grp;
        // The footer total is the amount sum for this group only.
        grp.footer().addNumber([this, gp] { return sum_->group(*gp); }, 95, 0.5, 30, kLine, kTotal).bold().alignRight().named("total");
        grp.footer().addHLine(95, 0.2, 30);
        (void)W;
    });

    Band& d = r.detail();
    d.height = h;
    d.addText(str("EMPNO"), 0, 0, 20, h).named("empno");
    d.addText(str("EMPNAME"), 22, 0, 70, h).named("empname");
    d.addNumber(amount, 95, 0, 30, h, kAmount).alignRight().named("net");
    // A fixed line of underscores gives each employee a place to sign.
    d.addLabel("______________________________", 130, 0, 60, h);

    Band& s = r.summary();
    s.height = 2 * h + 2;
    // The company total and the count are placed at the bottom of the page.
    s.alignToBottom = true;
    s.addHLine(95, 0.5, 30);
    s.addLabel("Company Total : ", 40, 1, 55, h).bold().alignRight();
    s.addNumber([this] { return sum_->total(); }, 95, 1, 30, h, kTotal).bold().alignRight().named("companyTotal");
    s.addText([this] { return "No of Employees : " + std::to_string(sum_->count()); }, 0, 1 + h, 90, h).named("count");

    Band& pf = r.pageFooter();
    pf.height = h;
    pf.addText([this] { return "Printed on : " + (s_.printedOn.empty() ? Today().dmy() + " " + TimeOfDayText() : s_.printedOn); },
               0, 0, 90, h).fontSize(8);
    pf.addText([this] { return s_.heading; }, 90, 0, W - 90, h).fontSize(8).alignRight();
}

void TfmNetpay::prepare(Dataset& rows, const NetpaySettings& s) {
    // The settings are copied first, so the amount lambda and the texts see this preparation's
    // values.
    s_ = s;
    row_.bind(&rows);
    report_.name = s.heading;
    report_.setDataset(rows);
    if (!rows.active()) rows.open();
    rows.field(s.amountField);  // EngineError now rather than a blank column later
    // Every branch, department or section total ends its page.
    groups_.apply(SortChoice{s.sortByDepartment, s.branch, s.department, s.section}, s.sortByDepartment);
}

}  // namespace zuna::report

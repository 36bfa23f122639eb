/*
 * Builds the pay rise adjustment report once in the constructor. At each prepare it is fed an
 * in-memory table made from the pay rise rows. prepare must add each row's values in kFields
 * order, because elements, groups and sums find values by those names. Seven sums, one per amount,
 * give the department totals and the grand totals. The settings copied into s_ supply the header,
 * the key and the print date when the bands print.
 */
#include "reports/forms/RptGlobal.h"

#include "app/fmVarGlobal.h"

namespace zuna::report {

namespace {
const char* kMask = "###,###,##0.00";
// Must match the order prepare adds values in: the old amounts E1, E2 and E7 come before the new
// ones.
const std::vector<std::string> kFields = {"EMPNO", "EMPNAME", "EMPDEPT", "DEPARTMENT", "E1",      "E2",
                                          "E7",    "NEWBASIC", "NEWHOUSING", "NEWOT",   "ARREARS"};
// Position i here is the position of the sum made for that field.
const char* kAmounts[] = {"E1", "E2", "E7", "NEWBASIC", "NEWHOUSING", "NEWOT", "ARREARS"};
}  // namespace

TfmGlobalRpt::TfmGlobalRpt() : rows_(kFields) {
    PageSetup& p = report_.page;
    p.paper = Paper::A4, p.orientation = Orientation::Landscape;
    p.leftMargin = 10, p.rightMargin = 10, p.topMargin = 10, p.bottomMargin = 10;
    build();
}

void TfmGlobalRpt::build() {
    Report& r = report_;
    const double W = r.page.printableWidth();
    // Six lines per inch: 25.4 / 6 ≈ 4.23 mm per line.
    const double h = 25.4 / 6;
    // Columns: number, name, then the seven amounts.
    const double xAmt = 85, wAmt = 25;
    // Each column starts 27 mm after the previous one: 85, 112, 139 and so on.
    auto ax = [&](int i) { return xAmt + i * (wAmt + 2); };  // the last column ends at 272 mm of 277
    auto text = [this](const char* f) {
        return [this, f] { return Trim(rows_.text(rows_.fieldIndex(f))); };
    };

    Band& ph = r.pageHeader();
    ph.height = 7 + h + 1;
    ph.addText([this] { return s_.company; }, 0, 0, W, 7).alignCentre().fontSize(14).bold();
    ph.addText([this] { return s_.title; }, 0, 7, W - 40, h).bold().named("title");
    ph.addText([&r] { return "Page : " + std::to_string(r.pageNumber()); }, W - 40, 7, 40, h).alignRight();

    std::vector<Sum*> sums;
    for (const char* f : kAmounts) sums.push_back(&r.addSum(std::string(f)));

    // Groups on the trimmed department code; the header shows the code and the department name.
    Group& dept = r.addGroup("department", text("EMPDEPT"));
    Band& gh = dept.header();
    gh.height = 4 * h;
    gh.addText([text] { return text("EMPDEPT")() + "  " + text("DEPARTMENT")(); }, 0, 0.5, 150, h).bold().named("dept");
    gh.addLabel("Employee", 0, h + 1, 20, h).bold();
    gh.addLabel("No.", 0, 2 * h + 1, 20, h).bold();
    gh.addLabel("Names", 22, 2 * h + 1, 70, h).bold();
    const char* titles[] = {"Old Basic", "New Basic", "Old Housing", "New Housing", "Old Fixed O.T", "New Fixed O.T", "Arrears"};
    for (int i = 0; i < 7; ++i) gh.addLabel(titles[i], ax(i), 2 * h + 1, wAmt, h).bold().alignRight();
    gh.addHLine(0, 3 * h + 0.5, W);

    // Column order on the page: old basic, new basic, old housing, new housing, old O.T, new O.T, arrears.
    const char* order[] = {"E1", "NEWBASIC", "E2", "NEWHOUSING", "E7", "NEWOT", "ARREARS"};
    // Finds a field's sum by its position in kAmounts: NEWBASIC is at position 3, so its column
    // uses sums[3].
    auto sumOf = [&](const char* f) {
        for (int i = 0; i < 7; ++i)
            if (std::string(kAmounts[i]) == f) return sums[static_cast<size_t>(i)];
        return sums[0];
    };

    Band& d = r.detail();
    d.height = h;
    d.addField("EMPNO", 0, 0, 20, h).named("empno");
    d.addField("EMPNAME", 22, 0, 62, h).named("name");
    for (int i = 0; i < 7; ++i) d.addField(order[i], ax(i), 0, wAmt, h, kMask).alignRight().named(order[i]);

    Band& gf = dept.footer();
    gf.height = 2 * h;
    gf.addHLine(xAmt, 0.2, W - xAmt);
    gf.addLabel("Departmental Total", 22, h, 70, h).bold();
    Group* gp = &dept;
    for (int i = 0; i < 7; ++i) {
        Sum* s = sumOf(order[i]);
        // Each footer figure is that sum's value for the current department group.
        gf.addNumber([s, gp] { return s->group(*gp); }, ax(i), h, wAmt, h, kMask).bold().alignRight();
    }

    Band& su = r.summary();
    su.height = 7 * h;
    su.addHLine(xAmt, 0.2, W - xAmt);
    su.addLabel("Grand Total", 22, h, 70, h).bold();
    for (int i = 0; i < 7; ++i) {
        Sum* s = sumOf(order[i]);
        su.addNumber([s] { return s->total(); }, ax(i), h, wAmt, h, kMask).bold().alignRight().named(std::string("total") + order[i]);
    }
    su.addLabel("Key:", 0, 3 * h, 20, h).bold();
    su.addText([this] { return "% Basic Increase = " + s_.percent + "%"; }, 0, 4 * h, 120, h);
    su.addText([this] { return " Minimum Housing = " + s_.minimumHousing; }, 0, 5 * h, 120, h);
    su.addText([this] { return "Arrears (Months) = " + s_.arrearsMonths; }, 0, 6 * h, 120, h);

    Band& pf = r.pageFooter();
    pf.height = h;
    // An empty printedOn prints today's date and the time instead.
    pf.addText([this] { return "Printed on : " + (s_.printedOn.empty() ? Today().dmy() + " " + TimeOfDayText() : s_.printedOn); },
               0, 0, 120, h).fontSize(8);
}

void TfmGlobalRpt::prepare(const std::vector<PayRiseRow>& rows, const GlobalRptSettings& s) {
    s_ = s;
    report_.name = s.title;
    // Clearing first means a repeated prepare replaces the rows rather than adding to them.
    rows_.clear();
    for (const PayRiseRow& x : rows)
        rows_.addRow({Value(x.empno), Value(x.name), Value(x.dept), Value(x.deptName), Value(x.oldBasic), Value(x.oldHousing),
                      Value(x.oldOvertime), Value(x.newBasic), Value(x.newHousing), Value(x.newOvertime), Value(x.arrears)});
    report_.setDataSource(&rows_);
}

}  // namespace zuna::report

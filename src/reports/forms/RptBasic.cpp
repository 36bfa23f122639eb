/*
 * Builds the basic pay analysis, with three figures per employee taken from E1 (now) and E1_1 (the
 * last closed month): new, old and their difference. The same three getters feed the detail cells
 * and three Sums. Group footers come from SortGroups, and a company summary adds the employee
 * count. prepare sets the frame texts, binds the dataset and applies the sort choice, which
 * decides which groups print.
 */
#include "reports/forms/RptBasic.h"

#include "app/fmVarGlobal.h"

namespace zuna::report {

TfmBasicPay::TfmBasicPay() {
    Report& r = report_;
    r.page.paper = Paper::Letter;
    r.page.orientation = Orientation::Portrait;
    const double W = r.page.printableWidth(), h = kLine;
    AddMonthlyFrame(r, frame_);
    r.onStart = [this] { row_.bind(row_.dataset()); };
    const double x = 100, cw = 30;
    const char* heads[] = {"New Value", "Old Value", "Variance"};
    const char* names[] = {"new", "old", "variance"};
    Band& ch = r.columnHeader();
    ch.height = 2 * h + 1;
    ch.addLabel("Employee", 0, 0, 20, h).bold();
    ch.addLabel("Number", 0, h, 20, h).bold();
    ch.addLabel("Name", 22, h, 70, h).bold();
    for (int i = 0; i < 3; ++i) ch.addLabel(heads[i], x + i * cw, h, cw, h).bold().alignRight();
    ch.addHLine(0, 2 * h + 0.5, W);

    // The variance is E1 minus E1_1. For example, 52,000 now and 50,000 before give 2,000. When
    // E1_1 is null, the figure depends on what row_.num gives for it.
    std::function<double()> figure[3] = {[this] { return row_.num("E1"); }, [this] { return row_.num("E1_1"); },
                                         [this] { return row_.num("E1") - row_.num("E1_1"); }};
    for (int i = 0; i < 3; ++i) sums_[static_cast<size_t>(i)] = &r.addSum(figure[i]);
    // Adds the three bold figures at height y, each read from its Sum through `of`, so one layout
    // serves group footers (in-group sums) and the summary (grand totals).
    auto totals = [&, x, cw](Band& b, double y, const std::function<double(Sum*)>& of) {
        for (int i = 0; i < 3; ++i) {
            Sum* s = sums_[static_cast<size_t>(i)];
            b.addNumber([s, of] { return of(s); }, x + i * cw, y, cw, h, kAmountMask).alignRight().bold().named(names[i]).exportAs(heads[i]);
        }
    };
    // Every group SortGroups adds gets a footer with its caption and the three in-group totals.
    groups_.add(r, row_, {}, [&](Group& g, const std::string& caption) {
        Band& f = g.footer();
        f.height = h + 1.5;
        f.addHLine(x, 0.2, 3 * cw);
        f.addLabel(caption, 22, 0.5, 70, h).bold();
        Group* gp = &g;
        totals(f, 0.5, [gp](Sum* s) { return s->group(*gp); });
    });

    Band& d = r.detail();
    d.height = h;
    d.addText([this] { return row_.str("EMPNO"); }, 0, 0, 20, h).named("empno").exportAs("Employee Number");
    d.addText([this] { return row_.str("EMPNAME"); }, 22, 0, 76, h).named("empname").exportAs("Name");
    for (int i = 0; i < 3; ++i) d.addNumber(figure[i], x + i * cw, 0, cw, h, kAmountMask).alignRight().named(names[i]).exportAs(heads[i]);

    Band& s = r.summary();
    s.height = 2 * h + 2;
    s.addHLine(x, 0.5, 3 * cw);
    s.addLabel("Company Total : ", 22, 1, 70, h).bold();
    totals(s, 1, [](Sum* v) { return v->total(); });
    s.addLabel("Total Employees Listed :", 22, 1 + h, 50, h).bold();
    // The employee count is the count of the first Sum, the one over the new value.
    s.addNumber([this] { return static_cast<double>(sums_[0]->count()); }, 72, 1 + h, 20, h, kCountMask).bold().named("count").exportAs("Employees");
}

void TfmBasicPay::prepare(Dataset& rows, const CompanyInfo& c, const SortChoice& sort) {
    frame_ = FrameTexts{c.name, "BASIC ANALYSIS REPORT - " + c.month, "BASIC ANALYSIS REPORT", c.printedOn};
    report_.name = "BASIC ANALYSIS REPORT";
    row_.bind(&rows);
    report_.setDataset(rows);
    if (!rows.active()) rows.open();
    groups_.apply(sort, false);
}

}  // namespace zuna::report

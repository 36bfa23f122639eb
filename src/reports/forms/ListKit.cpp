/*
 * Builds the columns of a listing and their counts. The Col factories only fill in values.
 * AddColumns turns a list of them into two bold header lines, a rule under the header, and one
 * detail element per column at the same x and width. AddCountGroups counts one per detail line in
 * a single Sum, reads each group's own count in its footer, and reads the whole count in the
 * summary.
 */
#include "reports/forms/ListKit.h"

#include "reports/engine/Mask.h"

namespace zuna::report {

Col TextCol(std::string h1, std::string h2, double x, double w, std::function<std::string()> f, std::string name) {
    Col c;
    c.kind = Col::Text, c.head1 = std::move(h1), c.head2 = std::move(h2), c.x = x, c.w = w, c.text = std::move(f);
    c.name = std::move(name);
    return c;
}

Col NumCol(std::string h1, std::string h2, double x, double w, std::function<double()> f, std::string name, std::string mask) {
    Col c;
    c.kind = Col::Number, c.head1 = std::move(h1), c.head2 = std::move(h2), c.x = x, c.w = w, c.number = std::move(f);
    // Numbers are right-aligned, and their heads follow because right is set.
    c.name = std::move(name), c.mask = std::move(mask), c.right = true;
    return c;
}

Col RuleCol(std::string h1, std::string h2, double x, double w) {
    Col c;
    c.kind = Col::Rule, c.head1 = std::move(h1), c.head2 = std::move(h2), c.x = x, c.w = w;
    return c;
}

void AddColumns(Report& r, const std::vector<Col>& cols, double h) {
    const double W = r.page.columnWidth();
    Band& ch = r.columnHeader();
    // The header holds two head lines, the rule at 2h + 0.5, and 0.5 mm below it.
    ch.height = 2 * h + 1;
    Band& d = r.detail();
    d.height = h;
    for (const Col& c : cols) {
        if (!c.head1.empty()) {
            Element& e = ch.addLabel(c.head1, c.x, 0, c.w, h).bold();
            if (c.right) e.alignRight();
        }
        if (!c.head2.empty()) {
            Element& e = ch.addLabel(c.head2, c.x, h, c.w, h).bold();
            if (c.right) e.alignRight();
        }
        switch (c.kind) {
            case Col::Text: d.addText(c.text, c.x, 0, c.w, h).named(c.name); break;
            case Col::Number: d.addNumber(c.number, c.x, 0, c.w, h, c.mask).alignRight().named(c.name); break;
            // A blank to write on by hand: a rule inset 1 mm on each side, 0.3 mm above the bottom
            // of the line.
            case Col::Rule: d.addHLine(c.x + 1, h - 0.3, c.w - 2); break;
        }
    }
    ch.addHLine(0, 2 * h + 0.5, W);
}

Sum& AddCountGroups(Report& r, RowReader& row, SortGroups& groups, const CountCaptions& c) {
    Sum& count = r.addSum([] { return 1.0; });
    Sum* cp = &count;
    groups.add(r, row, {}, [cp, c](Group& g, const std::string&) {
        // Any group not named branch or department gets the section caption. The caption that
        // SortGroups passes in is not used.
        const std::string caption = g.name() == "branch" ? c.branch : g.name() == "department" ? c.department : c.section;
        Band& f = g.footer();
        f.height = kLine + 2;
        f.addLabel(caption, 20, 0.5, 70, kLine).bold();
        Group* gp = &g;
        f.addNumber([cp, gp] { return cp->group(*gp); }, 90, 0.5, 20, kLine, kCountMask).bold().alignRight().named("count");
    });
    Band& s = r.summary();
    s.height = kLine + 3;
    s.addHLine(0, 0.5, r.page.columnWidth());
    s.addLabel(c.total, 20, 1.5, 70, kLine).bold();
    s.addNumber([cp] { return static_cast<double>(cp->count()); }, 90, 1.5, 20, kLine, kCountMask).bold().alignRight().named("total");
    return count;
}

std::string DateText(const Date& d) { return d.isNull() ? std::string() : d.dmy(); }

std::string CountText(double n) { return formatMask(n, kCountMask); }

}  // namespace zuna::report

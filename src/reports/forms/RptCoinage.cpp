/*
 * Builds the coinage analysis: each employee's net pay and the count of each denomination, with
 * group totals, company totals and a summary page of quantity and value per denomination. The
 * constructor adds every denomination element at x 0, records each one in columns_[i] and the
 * signature elements in signature_, and then calls placeColumns to spread them across the width.
 * prepare runs placeColumns again for the company's country. nett_ sums NETT, and counts_ holds
 * one Sum per denomination in the order of Denominations().
 */
#include "reports/forms/RptCoinage.h"

namespace zuna::report {

// Each entry gives the dataset field holding the count, the column head, the summary label and the
// face value. The order runs from largest to smallest, and placeColumns relies on it to drop the
// first three for Kenya.
const std::vector<Denomination>& Denominations() {
    static const std::vector<Denomination> d = {
        {"TWENTYTHAO", "20,000/=", "20,000/= Notes", 20000}, {"TENTHAO", "10,000/=", "10,000/= Notes", 10000},
        {"FIVETHAO", "5,000/=", "5,000/= Notes", 5000},      {"THAO", "1,000/=", "1,000/= Notes", 1000},
        {"HUND5", "500/=", "500/= Notes", 500},              {"HUND2", "200/=", "200/= Notes", 200},
        {"HUND", "100/=", "100/= Notes", 100},               {"FIFTY", "50/=", "50/= Notes", 50},
        {"TWENT", "20/=", "20/= Notes", 20},                 {"TEN", "10/=", "10/= Coins", 10},
        {"FIVE", "5/=", "5/= Coins", 5},                     {"ONE", "1/=", "1/= Coins", 1},
        {"SUMUNI", "0.50/=", ".50/= Coins", 0.5},            {"PENNY", "0.10/=", ".10/= Coins", 0.1},
        {"NDURU", "0.05/=", ".05/= Coins", 0.05},
    };
    return d;
}

namespace {
// The net pay column sits at kNettX, kNettW wide; the denomination columns start at kFirstX.
constexpr double kNettX = 64, kNettW = 26, kFirstX = 91;
constexpr double kSmall = 25.4 / 8;  // a line of 8-point print
}  // namespace

TfmCoinage::TfmCoinage() {
    Report& r = report_;
    r.page.paper = Paper::A4;
    r.page.orientation = Orientation::Landscape;
    r.textDensity = {17, 8};
    const double W = r.page.printableWidth();
    r.onStart = [this] { row_.bind(row_.dataset()); };
    AddMonthlyFrame(r, frame_);
    const auto& dn = Denominations();
    // One list of elements per denomination, filled as the header, footers and detail add their
    // cells, so placeColumns can move and hide a whole column at once.
    columns_.assign(dn.size(), {});

    Band& ch = r.columnHeader();
    ch.height = 2 * kLine + 1;
    ch.addLabel("Employee", 0, 0, 16, kLine).bold().fontSize(8);
    ch.addLabel("Number", 0, kLine, 16, kLine).bold().fontSize(8);
    ch.addLabel("Name", 16, kLine, 46, kLine).bold().fontSize(8);
    ch.addLabel("Nett Amount", kNettX, kLine, kNettW, kLine).bold().alignRight().fontSize(8);
    for (size_t i = 0; i < dn.size(); ++i)
        columns_[i].push_back(&ch.addLabel(dn[i].head, 0, kLine, 12, kLine).bold().alignRight().fontSize(8));
    signature_.push_back(&ch.addLabel("Signature", 0, kLine, 30, kLine).bold().fontSize(8));
    ch.addHLine(0, 2 * kLine + 0.5, W);

    nett_ = &r.addSum("NETT");
    for (const Denomination& d : dn) counts_.push_back(&r.addSum(d.field));

    // Totals of a group or of the company: the net pay and every count.
    auto totals = [this, &dn](Band& b, std::function<double(Sum*)> of, double y) {
        b.addNumber([this, of] { return of(nett_); }, kNettX, y, kNettW, kSmall, kAmountMask).bold().alignRight().fontSize(8).named("NETT");
        for (size_t i = 0; i < dn.size(); ++i) {
            Sum* s = counts_[i];
            // Placed at x 0 for now; being in columns_[i], the cell is moved with its column by
            // placeColumns.
            columns_[i].push_back(&b.addNumber([s, of] { return of(s); }, 0, y, 12, kSmall, kCountMask).alignRight().fontSize(8).named(dn[i].field));
        }
    };

    // The company's totals close the list at the bottom of its last page: a footer of an
    // outermost group that holds every row.
    Group& all = r.addGroup("company", [] { return std::string(); });
    Band& cf = all.footer();
    cf.height = 2 * kLine + 2;
    cf.alignToBottom = true;
    cf.addHLine(kNettX, 0.5, W - kNettX);
    cf.addLabel("Company Total : ", 0, 1, kNettX - 1, kSmall).bold().alignRight().fontSize(8);
    totals(cf, [](Sum* s) { return s->total(); }, 1);
    // The count of nett_ is the number of employee rows summed.
    cf.addText([this] { return "No of Employees : " + std::to_string(nett_->count()); }, 0, 1 + kLine, 90, kLine).named("count");

    // Each group SortGroups adds gets a one-line footer: its caption right-aligned before the net
    // column, then its in-group totals.
    groups_.add(r, row_, {"EMPBRCH", "EMPDEPT", "EMPSECT", "Branch", "department", "Section"},
                [&totals](Group& g, const std::string& caption) {
                    Band& f = g.footer();
                    f.height = kLine + 1;
                    f.addLabel(caption, 0, 0.5, kNettX - 1, kSmall).bold().alignRight().fontSize(8);
                    Group* gp = &g;
                    totals(f, [gp](Sum* s) { return s->group(*gp); }, 0.5);
                });

    Band& d = r.detail();
    d.height = kSmall + 0.6;
    d.addText([this] { return row_.str("EMPNO"); }, 0, 0, 15, kSmall).fontSize(8).named("EMPNO");
    d.addText([this] { return row_.str("EMPNAME"); }, 16, 0, 46, kSmall).fontSize(8).named("EMPNAME");
    d.addField("NETT", kNettX, 0, kNettW, kSmall, kAmountMask).alignRight().bold().fontSize(8).named("NETT");
    for (size_t i = 0; i < dn.size(); ++i)
        columns_[i].push_back(&d.addField(dn[i].field, 0, 0, 12, kSmall, kCountMask).alignRight().fontSize(8).named(dn[i].field));
    signature_.push_back(&d.addLabel("_______________________", 0, 0, 34, kSmall).fontSize(8));

    // The summary of coinage, on a page of its own.
    Band& s = r.summary();
    s.newPage = true;
    // One line each for the heading, the column heads, the 15 denominations and the total: (15 +
    // 4) lines.
    s.height = (dn.size() + 4) * kLine;
    s.addLabel("  Summary of Coinage  ", 0, 0, 120, kLine).bold();
    s.addLabel("Denomination", 0, kLine + 1, 40, kLine).bold();
    s.addLabel("Quantity", 40, kLine + 1, 30, kLine).bold().alignRight();
    s.addLabel("Total Value", 72, kLine + 1, 38, kLine).bold().alignRight();
    s.addHLine(0, 2 * kLine + 1.5, 110);
    for (size_t i = 0; i < dn.size(); ++i) {
        // Rows start two lines down, below the heading and column heads, so the first denomination
        // sits at 2*kLine + 2.
        const double y = (i + 2) * kLine + 2;
        Sum* sum = counts_[i];
        const double value = dn[i].value;
        s.addLabel(dn[i].label, 0, y, 40, kLine);
        s.addNumber([sum] { return sum->total(); }, 40, y, 30, kLine, kCountMask).alignRight().named(std::string("q_") + dn[i].field);
        // Value is quantity times face value; for example, 3 of the 500/= notes give 1,500.
        s.addNumber([sum, value] { return sum->total() * value; }, 72, y, 38, kLine, kAmountMask).alignRight().named(std::string("v_") + dn[i].field);
    }
    // The total row follows the last denomination. Its figure is the company's net pay total, not
    // the sum of the value column.
    const double y = (dn.size() + 2) * kLine + 3;
    s.addHLine(72, y - 0.5, 38);
    s.addLabel("Total", 0, y, 40, kLine).bold();
    s.addNumber([this] { return nett_->total(); }, 72, y, 38, kLine, kAmountMask).bold().alignRight().named("total");
    placeColumns(false);
}

// Kenya pays no 20,000, 10,000 or 5,000 notes: those columns give way to a signature column.
void TfmCoinage::placeColumns(bool kenya) {
    const double W = report_.page.printableWidth();
    const auto& dn = Denominations();
    const size_t first = kenya ? 3 : 0;
    // Fifteen columns share W - 91, or twelve columns share W - 127 when the country is Kenya,
    // leaving 36 on the right for the signature at W - 34. With W at 277, for example, that gives
    // 186/15 = 12.4 or 150/12 = 12.5 per column.
    const double step = (W - kFirstX - (kenya ? 36 : 0)) / static_cast<double>(dn.size() - first);
    for (size_t i = 0; i < dn.size(); ++i)
        for (Element* e : columns_[i]) {
            e->show(i >= first);
            // Hidden columns get x values left of kFirstX, but they are not shown.
            e->x = kFirstX + (static_cast<double>(i) - static_cast<double>(first)) * step;
            e->w = step - 0.5;
        }
    for (Element* e : signature_) {
        e->show(kenya);
        e->x = W - 34;
    }
}

void TfmCoinage::prepare(Dataset& rows, const CompanyInfo& c, const SortChoice& sort) {
    c_ = c;
    row_.bind(&rows);
    frame_ = FrameTexts{c.name, "COINAGE ANALYSIS REPORT - " + c.month, "COINAGE ANALYSIS REPORT", c.printedOn};
    report_.name = "COINAGE ANALYSIS REPORT";
    // Country "K" selects the Kenya layout; any other value keeps all fifteen columns.
    placeColumns(c.country == "K");
    report_.setDataset(rows);
    if (!rows.active()) rows.open();
    groups_.apply(sort, false);
    // A new page follows each branch total.
    if (groups_.branch->hasFooter()) groups_.branch->footer().newPageAfter = sort.detailed;
}

}  // namespace zuna::report

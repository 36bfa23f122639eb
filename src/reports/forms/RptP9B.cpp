/*
 * Reads each employee's benefits for a tax year from the database and prints them as a benefits
 * sheet, one employee to a page. ReadBenefitSheets turns the query rows into one BenefitSheet per
 * employee. prepare flattens the sheets into rows, taking the months and amount of each line from
 * BenefitYear, and a group on the employee number prints the heading and total of each sheet.
 */
#include "reports/forms/RptP9B.h"

#include <map>

#include "app/fmVarGlobal.h"
#include "data/ZunaData.h"
#include "engine/Database.h"
#include "engine/Dataset.h"

namespace zuna::report {

namespace {
const char* kAmount = "###,###,##0.00";
constexpr double kH = 25.4 / 6;
}  // namespace

// An inactive benefit keeps its stored months and year-to-date amount; an active one counts one
// more month and adds its monthly value. Example: counter 5, ytd 5000 and a monthly value of 1000
// give 6 months and 6000.
std::pair<int, double> BenefitYear(const BenefitLine& b, bool kenya) {
    if (!b.active) return {b.counter, b.ytd};
    return {b.counter + 1, b.ytd + static_cast<double>(BenefitMonthlyValue(kenya, b.factor, b.vamount, b.rate))};
}

std::vector<BenefitSheet> ReadBenefitSheets(TdmPayroll& dm, const TaxYear& year, const std::string& jobGroup) {
    Database& db = dm.db();
    // Each of the three tables read below is given the database key as its password before the
    // query opens.
    for (const char* t : {"payrf01", "payrf06", "payrf07"}) db.registerPassword(t, db.key());
    const std::string group = Trim(jobGroup);
    // An empty job group or "000" means no filter on the employee's job group.
    const bool byGroup = !group.empty() && group != "000";
    // Takes employees of status A, and those of status D whose termination date falls in the tax
    // year. Ordering by employee number keeps each employee's lines together, which the loop below
    // depends on.
    Query q(db, std::string("Select a.empno, a.code, a.Rate, a.Vamount, a.Counter, a.Bactive, a.YTDAmount, b.surname, "
                            "b.othernames, b.PINNo, c.Description, c.Factor From Payrf07 a, Payrf01 b, Payrf06 c "
                            "Where b.empno = a.empno And a.code = c.Code "
                            "And (rtrim(b.Estatus) = 'A' Or (rtrim(b.Estatus) = 'D' And b.Terdate >= :tyfirst And "
                            "b.Terdate <= :tylast))") +
                    (byGroup ? " And rtrim(b.Empjobt) = :mgroup" : "") + " Order by a.Empno, a.Code");
    q.setParam("tyfirst", Value(year.first()));
    q.setParam("tylast", Value(year.last()));
    if (byGroup) q.setParam("mgroup", Value(group));
    q.open();
    std::vector<BenefitSheet> out;
    for (q.first(); !q.eof(); q.next()) {
        const std::string empno = Trim(q.asString(0));
        // A new sheet starts when the employee number changes; columns 7 to 9 give the surname,
        // other names and PIN.
        if (out.empty() || out.back().empno != empno) {
            out.push_back({empno, Trim(q.asString(7)), Trim(q.asString(8)), Trim(q.asString(9)), {}});
        }
        BenefitLine b;
        // Column indexes follow the select list: 2 Rate, 3 Vamount, 4 Counter, 5 Bactive, 6
        // YTDAmount, 10 Description, 11 Factor.
        b.rate = q.asFloat(2), b.vamount = q.asFloat(3), b.counter = static_cast<int>(q.asInteger(4));
        b.active = q.asBoolean(5), b.ytd = q.asFloat(6), b.description = Trim(q.asString(10)), b.factor = q.asFloat(11);
        out.back().lines.push_back(b);
    }
    return out;
}

TfmP9B::TfmP9B() {
    report_.page.paper = Paper::A4, report_.page.orientation = Orientation::Portrait;
    report_.page.leftMargin = 15, report_.page.rightMargin = 12, report_.page.topMargin = 12, report_.page.bottomMargin = 12;
    rows_ = std::make_unique<MemorySource>(std::vector<std::string>{"EMPNO", "SURNAME", "OTHERNAMES", "PINNO", "ITEM", "MONTHS", "AMOUNT"});
    build();
}

void TfmP9B::build() {
    Report& r = report_;
    const double W = r.page.printableWidth(), h = kH;
    Band& ph = r.pageHeader();
    ph.addText([this] { return co_.authority(); }, 0, 0, W, h + 1).alignCentre().bold().fontSize(12).named("authority");
    ph.addLabel("INCOME TAX DEPARTMENT", 0, h + 1, W, h).alignCentre().bold();
    ph.addText([this] { return "INCOME TAX DEDUCTION CARD YEAR " + co_.year.heading(); }, 0, 2 * h + 1, W, h)
        .alignCentre().bold().named("year");
    ph.addLabel("CALCULATION OF BENEFITS", 0, 3 * h + 1, W, h).alignCentre().bold();
    ph.height = 4 * h + 3;

    // The group key is column 0, EMPNO, of the current row.
    Group& g = r.addGroup("employee", [this] { return rows_->text(0); });
    Band& gh = g.header();
    // Each employee starts a new page, and the header repeats when one employee's lines run onto
    // another page.
    gh.newPage = true;
    gh.reprintOnNewPage = true;
    gh.addText([this] { return "Employer's Name  " + co_.name; }, 0, 0, W / 2, h);
    gh.addText([this] { return "Employer's P.I.N.  " + co_.pinno; }, W / 2, 0, W / 2, h);
    gh.addText([this] { return "Employee's Main Name  " + rows_->text(1); }, 0, h, W / 2, h).named("surname");
    gh.addText([this] { return "Employee's Other Names  " + rows_->text(2); }, W / 2, h, W / 2, h);
    gh.addText([this] { return "Employee's P.I.N.  " + rows_->text(3); }, 0, 2 * h, W / 2, h);
    gh.addHLine(0, 3 * h + 1, W);
    gh.addLabel("ITEM", 0, 3 * h + 1.5, 90, h).bold();
    gh.addLabel("NO. OF MONTHS", 95, 3 * h + 1.5, 35, h).bold().alignRight();
    gh.addLabel("TOTAL AMOUNT (Kshs.)", W - 50, 3 * h + 1.5, 50, h).bold().alignRight();
    gh.addHLine(0, 4 * h + 2, W);
    gh.height = 4 * h + 3;

    Band& d = r.detail();
    d.height = h;
    d.addField("ITEM", 0, 0, 90, h).named("item");
    d.addField("MONTHS", 95, 0, 35, h, "0").alignRight().named("months");
    d.addField("AMOUNT", W - 50, 0, 50, h, kAmount).alignRight().named("amount");

    Sum* sum = &r.addSum("AMOUNT");
    Group* gp = &g;
    Band& gf = g.footer();
    gf.height = h + 2;
    gf.addHLine(W - 50, 0.5, 50);
    gf.addLabel("Total Benefits in Year", 60, 1, W - 115, h).bold().alignRight();
    // sum->group gives the AMOUNT total of the current employee only.
    gf.addNumber([sum, gp] { return sum->group(*gp); }, W - 50, 1, 50, h, kAmount).alignRight().bold().named("total");

    Band& pf = r.pageFooter();
    pf.height = h;
    pf.addLabel("P9A", W - 20, 0, 20, h).alignRight().bold();
}

void TfmP9B::prepare(const std::vector<BenefitSheet>& sheets, const CompanyParticulars& company) {
    co_ = company;
    rows_->clear();
    for (const BenefitSheet& s : sheets)
        for (const BenefitLine& b : s.lines) {
            // Country "K" selects the Kenya rule of BenefitMonthlyValue.
            const auto [months, amount] = BenefitYear(b, co_.country == "K");
            // Every row repeats the employee's details, so the group header can read them from the
            // current row.
            rows_->addRow({Value(s.empno), Value(s.surname), Value(s.othernames), Value(s.pinno), Value(b.description),
                           Value(months), Value(amount)});
        }
    report_.name = "P9 Benefits Form " + co_.year.heading();
    report_.setDataSource(rows_.get());
}

}  // namespace zuna::report

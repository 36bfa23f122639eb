// Tax deduction cards and employer returns: the tax year and benefit value rules, the P9A line,
// and companies taken through three months of computation and close whose cards and returns
// must agree with the tax history and with each other.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <map>

#include "ReportsFixture.h"
#include "calc/Zunacalc.h"
#include "data/TaxYear.h"
#include "period/CloseFixture.h"
#include "period/fmClose.h"
#include "reports/ReportItems.h"
#include "reports/YearEndReports.h"
#include "support/TempDir.h"
#include "reports/engine/DataExport.h"
#include "reports/engine/Layout.h"
#include "reports/engine/Mask.h"

namespace zuna::test {
namespace {

using report::CardEmployee;
using report::YearEndPreparer;

TEST(TaxYearRule, CalendarInKenyaJulyToJuneElsewhere) {
    struct Case {
        const char* country;
        Date edate;
        const char* heading;
        int firstMonth, lastMonth;
        Date inside, outside;
    };
    const Case cases[] = {
        {"K", Date(2009, 12, 31), "2009", 1, 12, Date(2009, 1, 1), Date(2010, 1, 1)},
        {"K", Date(2009, 1, 31), "2009", 1, 12, Date(2009, 12, 31), Date(2008, 12, 31)},
        {"U", Date(2010, 6, 30), "2009/2010", 7, 6, Date(2009, 7, 1), Date(2010, 7, 1)},
        {"U", Date(2009, 7, 31), "2009/2010", 7, 6, Date(2010, 6, 30), Date(2009, 6, 30)},
        {"R", Date(2010, 1, 31), "2009/2010", 7, 6, Date(2009, 12, 31), Date(2010, 12, 31)},
        {"T", Date(2009, 6, 30), "2008/2009", 7, 6, Date(2008, 7, 1), Date(2009, 7, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.country) + " " + c.edate.dmy());
        const TaxYear y = TaxYear::of(c.country, c.edate);
        EXPECT_EQ(y.heading(), c.heading);
        EXPECT_EQ(y.months().front(), c.firstMonth);
        EXPECT_EQ(y.months().back(), c.lastMonth);
        EXPECT_TRUE(y.contains(c.edate));
        EXPECT_TRUE(y.contains(c.inside));
        EXPECT_FALSE(y.contains(c.outside));
        EXPECT_FALSE(y.contains(Date()));
    }
    const auto ju = TaxYear::of("U", Date(2010, 6, 30)).months();
    EXPECT_EQ(std::vector<int>(ju.begin(), ju.end()), (std::vector<int>{7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(TaxYear::of("U", Date(2010, 6, 30)).yearOfMonth(3), 2010);
    EXPECT_EQ(TaxYear::of("U", Date(2010, 6, 30)).yearOfMonth(9), 2009);
}

TEST(BenefitValueRule, TheMonthsTaxableValueInCurrencyIsWhatTheComputationTaxes) {
    struct Case {
        bool kenya;
        double factor, vamount, rate;
        double shown, pounds, currency;
    };
    const Case cases[] = {
        {true, 0, 6000, 250, 6000, 300, 6000},        // the value, above the rate
        {true, 0, 6000, 400, 400, 400, 8000},         // the rate in pounds is the higher
        {true, 0, 1000.5, 0, 1000.5, 50, 1000},       // taxed in whole pounds
        {true, 10, 60000, 0, 6000, 300, 6000},        // a factor: 10 % of the value
        {false, 0, 10010, 10, 500.5, 500, 10000},     // 500.5 pounds rounds to the even 500
        {false, 0, 6000, 600, 600, 600, 12000},       // the rate is the higher
        {false, 12, 120000, 0, 60, 60, 1200},         // a factor spreads the yearly value over 12 months
        {false, 0, 3000, 150, 150, 150, 3000},        // value and rate agree: 150 pounds are 3,000
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kenya << " " << c.factor << " " << c.vamount << " " << c.rate);
        const long double shown = BenefitShownValue(c.kenya, c.factor, c.vamount, c.rate);
        EXPECT_DOUBLE_EQ(static_cast<double>(shown), c.shown);
        EXPECT_DOUBLE_EQ(static_cast<double>(BenefitMonthlyPounds(c.kenya, shown, c.rate)), c.pounds);
        EXPECT_DOUBLE_EQ(static_cast<double>(BenefitMonthlyValue(c.kenya, c.factor, c.vamount, c.rate)), c.currency);
    }
}

TEST(P9Card, LineColumnsAndTheAllowedPension) {
    struct Case {
        const char* what;
        double pay, benefit, housing, penTax, interest, penFixed;
        double D, e3, G, H;
    };
    const Case cases[] = {
        {"no pension: G is the interest", 30000, 10, 2000, 0, 500, 20000, 32200, 0, 500, 31700},
        {"pension above 30 % and the limit: the smaller of the two", 30000, 0, 0, 25000, 0, 20000, 30000, 20000, 9000, 21000},
        {"pension under both: the pension", 30000, 0, 0, 1000, 100, 20000, 30000, 20000, 1100, 28900},
        {"the fixed limit is the smallest", 100000, 0, 0, 50000, 0, 20000, 100000, 20000, 20000, 80000},
        {"no pay and no pension: nothing allowed", 0, 0, 0, 0, 700, 20000, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        report::CardMonth m;
        m.pay = c.pay, m.benefit = c.benefit, m.housing = c.housing, m.penTax = c.penTax, m.interest = c.interest;
        const report::P9Line l = report::P9LineOf(m, c.penFixed);
        EXPECT_DOUBLE_EQ(l.B, c.benefit * 20);
        EXPECT_DOUBLE_EQ(l.D, c.D);
        EXPECT_DOUBLE_EQ(l.e3, c.e3);
        EXPECT_DOUBLE_EQ(l.G, c.G);
        EXPECT_DOUBLE_EQ(l.H, c.H);
    }
}

TEST(QuarterAnswer, OnlyOneToFour) {
    const std::pair<const char*, int> cases[] = {{"1", 1}, {" 4 ", 4}, {"0", 0}, {"5", 0}, {"", 0}, {"2a", 0}, {"-1", 0}, {"12", 0}};
    for (auto [answer, q] : cases) EXPECT_EQ(report::ParseQuarter(answer), q) << "'" << answer << "'";
}

// ------------------------------------------------------------------ three months per country

double sql(CloseShop& s, const std::string& q) {
    s.db().flushPending();
    Stmt st = s.db().prepare(q);
    return st.step() ? st.column(0).toDouble() : 0;
}

// The demo company of a country from a given period through three computed and closed months;
// employee 0005 leaves on the 15th of the second month.
struct ThreeMonths {
    CloseShop s;
    std::map<int, double> payePerMonth;  // the month's PAYE on the payslips (payrf01.PAYE after each run)
    double leaverPaye = 0;               // PAYE on the leaver's last payslip

    ThreeMonths(const std::string& country, int year, int month) : s(country, year, month, true) {
        for (int i = 0; i < 3; ++i) {
            const Date edate = s.cell("paysys", "EDATE").toDate();
            if (i == 1) {
                s.db().exec("UPDATE payrf01 SET TERDATE = '" + Date(edate.year, edate.month, 15).iso() + "' WHERE EMPNO = '0005'");
                s.db().bump(s.db().tableState("payrf01"));
            }
            Zunacalc(*s.dm).Processpay();
            payePerMonth[edate.month] = sql(s, "SELECT sum(PAYE) FROM payrf01 WHERE ESTATUS = 'A'");
            if (i == 1) leaverPaye = sql(s, "SELECT PAYE FROM payrf01 WHERE EMPNO = '0005'");
            if (i < 2) {
                TfmCloseLogic(*s.dm).Closemonth();
                s.shut();
                s.open();
            }
        }
    }
};

double cardTax(const std::vector<CardEmployee>& cards) { return report::TotalTax(cards); }

class ReturnsTieOut : public ::testing::TestWithParam<std::tuple<const char*, int, int>> {};

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The report a command name stands for, prepared as the dialog and `zuna report` prepare it and
// written as text and as PDF: each figure, as the report prints it, is in both outputs.
void expectInOutputs(CloseShop& s, const std::string& command, const report::ReportOptions& o,
                     const std::vector<double>& figures) {
    SCOPED_TRACE(command);
    report::ReportPreparer p(*s.dm);
    report::PrepareCommand(p, command, o);
    TempDir d;
    report::ExportCurrent(p, d.sub("out.txt"), report::Format::Text);
    report::ExportCurrent(p, d.sub("out.pdf"), report::Format::Pdf);
    ASSERT_EQ(std::system(("pdftotext -layout '" + d.sub("out.pdf") + "' '" + d.sub("pdf.txt") + "'").c_str()), 0);
    const std::string text = slurp(d.sub("out.txt")), pdf = slurp(d.sub("pdf.txt"));
    for (double f : figures) {
        const std::string shown = report::formatMask(f, "###,###,##0.00");
        EXPECT_NE(text.find(shown), std::string::npos) << shown << " not in the text output\n" << text;
        EXPECT_NE(pdf.find(shown), std::string::npos) << shown << " not in the PDF\n" << pdf;
    }
}

TEST_P(ReturnsTieOut, CardsReturnsAndHistoryAgree) {
    const auto [country, year, month] = GetParam();
    ThreeMonths t(country, year, month);
    CloseShop& s = t.s;
    if (s.count("payrf01") == 0) GTEST_SKIP() << "no demo company";
    ASSERT_GT(t.leaverPaye, 0) << "the leaver must pay tax in his last month for the test to mean anything";

    YearEndPreparer p(*s.dm);
    const bool kenyan = std::string(country) == "K" || std::string(country) == "R";
    p.PrepareP9();
    const auto& cards = kenyan ? p.p9.cards() : p.p9ua.cards();
    const double history = sql(s, "SELECT sum(TAXDED) FROM payrf04");
    EXPECT_NEAR(cardTax(cards), history, 0.005);

    // The leaver's last month is on his card.
    auto leaver = std::find_if(cards.begin(), cards.end(), [](const CardEmployee& c) { return c.empno == "0005"; });
    ASSERT_NE(leaver, cards.end());
    ASSERT_EQ(leaver->months.size(), 2u);
    EXPECT_NEAR(leaver->months.back().taxded, t.leaverPaye, 0.005);

    // P10 and P10A totals.
    p.PrepareP10();
    const std::string text = renderText(report::layout(*p.current()), {});
    const double p10 = kenyan ? p.p10.total() : p.p10u.total();
    EXPECT_NEAR(p10, history, 0.005);
    // The certificate forwards one card per employee with a card, the leaver's included (not the
    // history rows divided by 12, which counts 3 cards for 40 rows of three months).
    {
        report::TextOptions wide;
        wide.charsPerInch = 15, wide.drawLines = false;
        const auto rows = rowsWith(renderText(report::layout(*p.current()), wide), "forward here");
        ASSERT_EQ(rows.size(), 1u);
        std::string packed;
        for (char c : rows.front())
            if (c != ' ') packed += c;
        EXPECT_NE(packed.find("herewith" + std::to_string(cards.size()) + "TaxDeductionCards"), std::string::npos) << rows.front();
    }
    // The month lines are the months' PAYE on the payslips, the leaver's last month included.
    for (const auto& [m, paye] : t.payePerMonth) {
        const std::string line = std::string(monthName(m)) + " " + report::formatMask(paye, "###,###,##0.00");
        EXPECT_EQ(rowsWith(text, line).size(), 1u) << line << "\n" << text;
    }
    p.PrepareP10A();
    const std::string listText = renderText(report::layout(*p.current()), {});
    const std::string total = report::formatMask(history, "###,###,##0.00");
    EXPECT_FALSE(rowsWith(listText, "TOTAL TAX DEDUCTED " + total).empty()) << listText;
    // The certificate states the authority and the currency of the country.
    const std::string authority = std::string(country) == "K" ? "KENYA REVENUE AUTHORITY"
                                  : std::string(country) == "R" ? "RWANDA REVENUE AUTHORITY"
                                  : std::string(country) == "T" ? "TANZANIA REVENUE AUTHORITY"
                                                                : "UGANDA REVENUE AUTHORITY";
    EXPECT_FALSE(rowsWith(text, authority).empty()) << text;
    if (kenyan) {
        const std::string currency = std::string(country) == "R" ? "FRW." : "Kshs.";
        EXPECT_FALSE(rowsWith(text, "amounting to " + currency + total).empty()) << text;
    } else {
        EXPECT_FALSE(rowsWith(text, "Shs. " + total).empty()) << text;
    }

    // One page per card.
    p.PrepareP9();
    const report::Document doc = report::layout(*p.current());
    EXPECT_EQ(doc.pages.size(), cards.size());

    // The text and PDF outputs carry the same totals: each card's tax, the certificate's and the
    // list's total.
    std::vector<double> cardTotals;
    for (const CardEmployee& c : cards) {
        double t = 0;
        for (const report::CardMonth& m : c.months) t += m.taxded;
        cardTotals.push_back(t);
    }
    expectInOutputs(s, "p9-form", {}, cardTotals);
    // In the data exports (spreadsheet, CSV, XML) the cards' tax column holds numbers that add up
    // to the history's tax, under its own heading.
    {
        const report::DataTable data = report::collectData(*p.current());
        const std::string taxColumn = kenyan ? "M" : "TAX";
        int at = -1;
        std::vector<std::string> headings;
        for (size_t i = 0; i < data.columns.size(); ++i) {
            headings.push_back(data.columns[i].heading);
            if (data.columns[i].heading == taxColumn) at = static_cast<int>(i);
        }
        ASSERT_GE(at, 0) << ::testing::PrintToString(headings);
        if (!kenyan) {
            EXPECT_EQ(std::vector<std::string>(headings.end() - 8, headings.end()),
                      (std::vector<std::string>{"BASIC", "ALLOWANCES", "HOUSING", "BENEFITS", "GROSS", "RELIEF", "CHARGEABLE", "TAX"}));
        }
        double tax = 0;
        for (const report::DataLine& l : data.rows) {
            if (l.kind != report::DataRowKind::Detail || l.cells.size() <= static_cast<size_t>(at)) continue;
            const report::DataCell& c = l.cells[static_cast<size_t>(at)];
            if (c.type == report::CellType::Empty) continue;
            EXPECT_EQ(c.type, report::CellType::Number);
            tax += c.number;
        }
        EXPECT_NEAR(tax, history, 0.005);
    }
    expectInOutputs(s, "p10-report", {}, {history});
    expectInOutputs(s, "p10a-report", {}, {history});

    if (std::string(country) == "K") {
        // Each quarter's return holds the tax of its months paid.
        for (int q = 1; q <= 4; ++q) {
            p.PrepareP10D(q);
            const int m1 = 3 * q - 2;
            EXPECT_NEAR(p.p10d.total(), sql(s, "SELECT coalesce(sum(TAXDED),0) FROM payrf04 WHERE PAY <> 0 AND TMONTH IN ('" +
                                                   std::string(m1 < 10 ? "0" : "") + std::to_string(m1) + "','" +
                                                   (m1 + 1 < 10 ? "0" : "") + std::to_string(m1 + 1) + "','" +
                                                   (m1 + 2 < 10 ? "0" : "") + std::to_string(m1 + 2) + "')"),
                        0.005) << "quarter " << q;
            report::ReportOptions o;
            o.quarter = q;
            if (p.p10d.total() != 0) expectInOutputs(s, "p10d-quaterly-returns", o, {p.p10d.total()});
        }
    }
    if (std::string(country) == "U") {
        // The grid runs July to June whatever months the history holds, and totals the card.
        const std::string first = report::renderTextPage(doc.pages[0], {});
        size_t at = 0;
        for (const char* line : {"Jul.", "Aug.", "Sep.", "Oct.", "Nov.", "Dec.", "Jan.", "Feb.", "Mar.", "Apr.", "May", "Jun."}) {
            const size_t next = first.find(line, at);
            ASSERT_NE(next, std::string::npos) << line << "\n" << first;
            at = next;
        }
        EXPECT_FALSE(rowsWith(first, "TAX DEDUCTION CARD YEAR 2009/2010").empty()) << first;
        EXPECT_FALSE(rowsWith(first, "Jun. SHS SHS SHS SHS SHS SHS SHS SHS").empty()) << first;
    }
    if (std::string(country) == "R") {
        p.PrepareRwandaDeclaration(true);
        report::TextOptions wide;
        wide.charsPerInch = 17, wide.drawLines = false;
        const std::string ret = renderText(report::layout(*p.current()), wide);
        EXPECT_FALSE(rowsWith(ret, "TOTAL: ").empty());
        EXPECT_NE(rowsWith(ret, "TOTAL: ").front().find(total), std::string::npos) << ret;
        EXPECT_FALSE(rowsWith(ret, "YEAR : 2009/2010").empty()) << ret;
        report::ReportOptions taxReturn;
        taxReturn.variant = "tax-return";
        expectInOutputs(s, "rra-pay-ad1-e06", taxReturn, {history});
        p.PrepareRwandaDeclaration(false);
        const std::string list = renderText(report::layout(*p.current()), {});
        EXPECT_FALSE(rowsWith(list, "RRA-PAY-AD1-E06").empty());
        // The leaver is on the declaration with his leaving date.
        EXPECT_EQ(rowsWith(list, "/08/09").size(), 1u) << list;
        // The CSR of the first quarter of the tax year: the name once per employee, on his first row.
        p.PrepareCsr(3);
        const std::string csr = renderText(report::layout(*p.current()), wide);
        EXPECT_FALSE(rowsWith(csr, "CSR QUATERLY DECLARATION ENDING 30/09 YEAR 2009").empty()) << csr;
        EXPECT_EQ(rowsWith(csr, cards.front().empname).size(), 1u) << csr;
        EXPECT_EQ(rowsWith(csr, cards.front().empname + " July").size(), 1u) << csr;
    }
}

INSTANTIATE_TEST_SUITE_P(Countries, ReturnsTieOut,
                         ::testing::Values(std::make_tuple("K", 2009, 9), std::make_tuple("U", 2009, 7),
                                           std::make_tuple("T", 2009, 7), std::make_tuple("R", 2009, 7)));

TEST(CsrShare, EmployerFiveThirdsOfTheEmployeesThreePercentInWholeUnits) {
    const std::pair<double, double> cases[] = {{300, 500}, {0, 0}, {0.9, 2}, {6, 10}, {1.5, 2} /* 2.5: even */, {4.5, 8} /* 7.5 */};
    for (auto [employee, employer] : cases) EXPECT_EQ(report::EmployerCsr(employee), employer) << employee;
}

TEST(YearEndRequests, ABadQuarterPreparesNothingAndAFromWithoutToHasNoUpperBound) {
    CloseShop s("K", 2009, 3, true);
    if (s.count("payrf01") == 0) GTEST_SKIP() << "no demo company";
    Zunacalc(*s.dm).Processpay();
    YearEndPreparer p(*s.dm);
    p.PrepareP10();
    report::Report* before = p.current();
    for (int q : {0, 5, -1}) {
        EXPECT_THROW(p.PrepareP10D(q), report::YearEndRefused) << q;
        EXPECT_THROW(p.PrepareCsr(q), report::YearEndRefused) << q;
        EXPECT_EQ(p.current(), before);
    }
    p.PrepareP9("0010", "");
    const auto& cards = p.p9.cards();
    ASSERT_FALSE(cards.empty());
    EXPECT_EQ(cards.front().empno, "0010");
    EXPECT_GT(cards.back().empno, "0020");
    p.PrepareP9("0010", "0012");
    EXPECT_EQ(p.p9.cards().size(), 3u);
}

TEST(YearEndRequests, TheNewYearsCardsHoldNothingOfLastYear) {
    CloseShop s("K", 2009, 12, true);
    if (s.count("payrf01") == 0) GTEST_SKIP() << "no demo company";
    Zunacalc(*s.dm).Processpay();
    TfmCloseLogic(*s.dm).Closemonth();
    s.shut();
    s.open();
    // A row that a year change of an earlier version left with last year's basic pay and pension.
    s.db().exec("UPDATE payrf04 SET BASIC = 19, PENC = 18 WHERE EMPNO = '0001' AND TMONTH = '12'");
    s.db().bump(s.db().tableState("payrf04"));
    Zunacalc(*s.dm).Processpay();
    YearEndPreparer p(*s.dm);
    p.PrepareP9();
    ASSERT_FALSE(p.p9.cards().empty());
    for (const CardEmployee& c : p.p9.cards()) {
        ASSERT_EQ(c.months.size(), 1u) << c.empno;
        EXPECT_EQ(c.months.front().month, 1) << c.empno;
    }
    EXPECT_EQ(sql(s, "SELECT count(*) FROM payrf04 WHERE TMONTH = '11' AND (BASIC <> 0 OR HALLOWANCE <> 0 OR PENC <> 0)"), 0);
    const std::string text = renderText(report::layout(*p.current()), {});
    EXPECT_TRUE(rowsWith(text, "December").empty());
    EXPECT_FALSE(rowsWith(text, "INCOME TAX DEDUCTION CARD YEAR 2010").empty());
}

}  // namespace
}  // namespace zuna::test

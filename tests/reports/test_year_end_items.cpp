// The Year End items of the report dialog, their command names and the main window's quarterly
// declaration, as a clerk reaches them: each item prepares the form of the company's country,
// the quarterly return and Rwanda's declaration wait for their menu choice, a return of another
// country prints nothing and says why, and a bad quarter prepares nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>

#include <sqlcipher/sqlite3.h>

#include "ReportsFixture.h"
#include "reports/gui/PreviewWindow.h"
#include "reports/gui/ZunaPrnDlg.h"
#include "ui/Messages.h"

namespace zuna::test {
namespace {

using report::ReportPreparer;
using report::TRepForm;

// Two employees with three months of tax history: 0001 pays 100, 200 and 300 of tax in
// January to March, 0002 pays 50 a month; a row of April holds nothing (a month not paid).
class YearEndItems {
public:
    explicit YearEndItems(const std::string& country) : f(country) {
        f.employee("0001", {{"ESTATUS", Value("A")}});
        f.employee("0002", {{"ESTATUS", Value("A")}});
        for (int m = 1; m <= 3; ++m) {
            history("0001", m, 10000.0 * m, 100.0 * m);
            history("0002", m, 5000, 50);
        }
        history("0002", 4, 0, 0);
        ui::setMessageHandler([this](const ui::MessageRequest& r) {
            messages.push_back(r.text.toStdString());
            return ui::MsgResult::Ok;
        });
    }
    ~YearEndItems() {
        ui::setMessageHandler({});
        ui::setInputHandler({});
    }
    void history(const std::string& empno, int month, double pay, double tax) {
        char mm[3];
        std::snprintf(mm, sizeof mm, "%02d", month);
        f.insert("payrf04", {{"EMPNO", Value(empno)}, {"TMONTH", Value(std::string(mm))}, {"PAY", Value(pay)},
                             {"ROUND", Value(pay)}, {"BASIC", Value(pay)}, {"TAXDED", Value(tax)}, {"NSSF", Value(pay * 0.03)}});
    }
    static QListWidget* list(TRepForm& form) { return qobject_cast<QListWidget*>(form.pages()->widget(4)); }
    static void select(TRepForm& form, const char* caption) {
        auto found = list(form)->findItems(caption, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << caption;
        list(form)->setCurrentItem(found.front());
    }
    ReportsFixture f;
    std::vector<std::string> messages;
};

TEST(YearEndDialog, EveryItemPreparesTheFormOfItsCountry) {
    struct Case {
        const char* country;
        const char* caption;
        const char* menuChoice;  // "" : prepared on selection
        report::Report* (*form)(ReportPreparer&);
        const char* hint;  // when nothing is prepared: the description says why
    };
    using P = ReportPreparer;
    const Case cases[] = {
        {"K", "P9 Form", "", [](P& p) { return &p.yearEnd.p9.report(); }, ""},
        {"K", "P10 Report", "", [](P& p) { return &p.yearEnd.p10.report(); }, ""},
        {"K", "P10A Report", "", [](P& p) { return &p.yearEnd.p10a.report(); }, ""},
        {"K", "P9 Benefits Form", "", [](P& p) { return &p.yearEnd.p9b.report(); }, ""},
        {"K", "P10D Quaterly Returns", "", nullptr, "choose the quarter"},
        {"K", "P10D Quaterly Returns", "1", [](P& p) { return &p.yearEnd.p10d.report(); }, ""},
        {"K", "RRA-PAY-AD1-E06", "", nullptr, "Rwanda's annual declaration"},
        {"R", "P9 Form", "", [](P& p) { return &p.yearEnd.p9.report(); }, ""},
        {"R", "P10 Report", "", [](P& p) { return &p.yearEnd.p10.report(); }, ""},
        {"R", "P10A Report", "", [](P& p) { return &p.yearEnd.p10a.report(); }, ""},
        {"R", "P10D Quaterly Returns", "", nullptr, "Kenya's quarterly return"},
        {"R", "RRA-PAY-AD1-E06", "", nullptr, "choose List or Tax Return"},
        {"R", "RRA-PAY-AD1-E06", "list", [](P& p) { return &p.yearEnd.rraList.report(); }, ""},
        {"R", "RRA-PAY-AD1-E06", "tax-return", [](P& p) { return &p.yearEnd.rraReturn.report(); }, ""},
        {"U", "P9 Form", "", [](P& p) { return &p.yearEnd.p9ua.report(); }, ""},
        {"U", "P10 Report", "", [](P& p) { return &p.yearEnd.p10u.report(); }, ""},
        {"U", "P10A Report", "", [](P& p) { return &p.yearEnd.p10au.report(); }, ""},
        {"T", "P9 Form", "", [](P& p) { return &p.yearEnd.p9ua.report(); }, ""},
        {"T", "P10D Quaterly Returns", "", nullptr, "Kenya's quarterly return"},
        {"T", "RRA-PAY-AD1-E06", "", nullptr, "Rwanda's annual declaration"},
    };
    std::unique_ptr<YearEndItems> shop;
    std::string country;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.country) + " " + c.caption + " " + c.menuChoice);
        if (country != c.country) shop.reset(), shop = std::make_unique<YearEndItems>(country = c.country);
        shop->messages.clear();
        TRepForm form(shop->f.dm());
        form.setAttribute(Qt::WA_DeleteOnClose, false);
        form.show();
        form.pages()->setCurrentIndex(4);
        auto found = YearEndItems::list(form)->findItems(c.caption, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty());
        EXPECT_TRUE(found.front()->flags() & Qt::ItemIsEnabled);
        YearEndItems::select(form, c.caption);
        if (*c.menuChoice) form.choose(c.menuChoice);
        const std::string description = form.findChild<QPlainTextEdit*>()->toPlainText().toStdString();
        if (!c.form) {
            EXPECT_EQ(form.preparer().current(), nullptr);
            EXPECT_NE(description.find(c.hint), std::string::npos) << description;
            // Preview says the same instead of showing another item's report.
            shop->messages.clear();
            form.PreviewClick();
            ASSERT_EQ(shop->messages.size(), 1u);
            EXPECT_NE(shop->messages.front().find(c.hint), std::string::npos) << shop->messages.front();
            continue;
        }
        EXPECT_EQ(form.preparer().current(), c.form(form.preparer()));
        EXPECT_FALSE(description.empty());
        EXPECT_EQ(shop->messages, std::vector<std::string>{});
    }
}

TEST(YearEndDialog, TheQuarterMenuPreparesThatQuartersReturn) {
    YearEndItems shop("K");
    TRepForm form(shop.f.dm());
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    form.show();
    form.pages()->setCurrentIndex(4);
    YearEndItems::select(form, "P10D Quaterly Returns");
    ASSERT_TRUE(form.choose("1"));
    EXPECT_DOUBLE_EQ(form.preparer().yearEnd.p10d.total(), 600 + 150);
    const std::string text = ReportsFixture::text(form.preparer());
    EXPECT_FALSE(rowsWith(text, "QUARTER ENDING 31/03 YEAR 2009").empty()) << text;
    // The second quarter holds only the April row, which is empty: nothing to print.
    ASSERT_TRUE(form.choose("2"));
    EXPECT_DOUBLE_EQ(form.preparer().yearEnd.p10d.total(), 0);
    EXPECT_FALSE(rowsWith(ReportsFixture::text(form.preparer()), "QUARTER ENDING 30/06 YEAR 2009").empty());
}

TEST(YearEndCommands, QuarterAndCountryAreCheckedBeforeAnythingIsPrepared) {
    struct Case {
        const char* country;
        const char* command;
        int quarter;
        std::string variant;
        bool prepared;
    };
    const Case cases[] = {
        {"K", "p10d-quaterly-returns", 1, "", true},  {"K", "p10d-quaterly-returns", 0, "", false},
        {"K", "p10d-quaterly-returns", 5, "", false}, {"K", "csr-quaterly-return", 4, "", true},
        {"K", "csr-quaterly-return", 0, "", false},   {"K", "rra-pay-ad1-e06", 0, "list", false},
        {"U", "p10d-quaterly-returns", 1, "", false}, {"R", "rra-pay-ad1-e06", 0, "tax-return", true},
        {"R", "csr-quaterly-return", 3, "", true},
    };
    std::unique_ptr<YearEndItems> shop;
    std::string country;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.country) + " " + c.command + " " + std::to_string(c.quarter));
        if (country != c.country) shop.reset(), shop = std::make_unique<YearEndItems>(country = c.country);
        ReportPreparer p(shop->f.dm());
        p.PrepareNhif({});
        report::Report* before = p.current();
        report::ReportOptions o;
        o.quarter = c.quarter, o.variant = c.variant;
        if (c.prepared) {
            report::PrepareCommand(p, c.command, o);
            EXPECT_NE(p.current(), nullptr);
            EXPECT_NE(p.current(), before);
        } else {
            EXPECT_THROW(report::PrepareCommand(p, c.command, o), report::ReportRefused);
            EXPECT_EQ(p.current(), nullptr);  // never the report of another item
        }
    }
}

TEST(CsrCommand, AsksTheQuarterAndRefusesABadAnswer) {
    YearEndItems shop("R");
    std::vector<ui::InputRequest> asked;
    std::optional<QString> answer;
    ui::setInputHandler([&](const ui::InputRequest& r) {
        asked.push_back(r);
        return answer;
    });
    QWidget parent;
    auto previews = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<report::TfmPreview*>(w) && w->isVisible()) ++n;
        return n;
    };
    struct Case {
        std::optional<QString> answer;
        bool shown;
        std::string message;
    };
    const Case cases[] = {
        {QString("5"), false, report::kBadQuarter}, {QString("x"), false, report::kBadQuarter},
        {QString(""), false, report::kBadQuarter},  {std::nullopt, false, "No quarter was chosen: nothing was prepared."},
        {QString(" 1 "), true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer ? c.answer->toStdString() : "Cancel");
        answer = c.answer, asked.clear(), shop.messages.clear();
        const int before = previews();
        EXPECT_EQ(report::AskQuarterAndPreviewCsr(&parent, shop.f.dm()), c.shown);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked.front().caption.toStdString(), "Output Quarter");
        EXPECT_EQ(asked.front().prompt.toStdString(), "Enter Quarter to Print 1/2/3/4");
        EXPECT_EQ(previews(), before + (c.shown ? 1 : 0));
        if (c.shown) EXPECT_TRUE(shop.messages.empty());
        else EXPECT_EQ(shop.messages, std::vector<std::string>{c.message});
    }
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<report::TfmPreview*>(w)) w->close();
}

// Every element of every band of the cards and returns lies within the printable width of its
// page, so nothing is cut off at the right margin when printed.
TEST(YearEndLayouts, EverythingFitsBetweenTheMargins) {
    YearEndItems shop("K");
    ReportPreparer p(shop.f.dm());
    report::YearEndPreparer& y = p.yearEnd;
    const std::pair<const char*, report::Report*> forms[] = {
        {"P9A", &y.p9.report()},         {"IR(P.9)", &y.p9ua.report()},   {"P10", &y.p10.report()},
        {"IR/P10", &y.p10u.report()},    {"P10A", &y.p10a.report()},      {"IR (P.10A)", &y.p10au.report()},
        {"P10D", &y.p10d.report()},      {"benefits", &y.p9b.report()},   {"RRA list", &y.rraList.report()},
        {"RRA return", &y.rraReturn.report()}, {"CSR", &y.csr.report()},
    };
    for (auto [name, r] : forms) {
        const double width = r->page.printableWidth();
        std::vector<report::Band*> bands;
        for (report::BandType t : {report::BandType::Title, report::BandType::PageHeader, report::BandType::ColumnHeader,
                                   report::BandType::Detail, report::BandType::Summary, report::BandType::PageFooter})
            if (report::Band* b = r->band(t)) bands.push_back(b);
        for (const auto& g : r->groups()) {
            bands.push_back(&g->header());
            bands.push_back(&g->footer());
        }
        for (report::Band* b : bands)
            for (const auto& e : b->elements()) {
                const std::string what = std::string(name) + ": " + (e->name.empty() ? e->text + e->field : e->name);
                EXPECT_GE(e->x, 0) << what;
                EXPECT_LE(e->x + e->w, width + 0.01) << what << " ends at " << e->x + e->w << " of " << width;
            }
    }
}

// Who has a card: the active employees, one on leave (his months worked are on it, or every
// return would leave his tax out), one who left during the year; not one who left before it.
TEST(YearEndCards, StaffOnLeaveAndLeaversOfTheYearKeepTheirCards) {
    YearEndItems shop("K");
    shop.f.employee("0003", {{"ESTATUS", Value("L")}});
    shop.history("0003", 1, 8000, 80);
    shop.f.employee("0004", {{"ESTATUS", Value("D")}, {"TERDATE", Value(Date(2009, 1, 20))}});
    shop.history("0004", 1, 4000, 40);
    shop.f.employee("0005", {{"ESTATUS", Value("D")}, {"TERDATE", Value(Date(2008, 12, 31))}});
    ReportPreparer p(shop.f.dm());
    report::PrepareCommand(p, "p9-form", {});
    std::vector<std::string> cards;
    for (const report::CardEmployee& c : p.yearEnd.p9.cards()) cards.push_back(c.empno);
    EXPECT_EQ(cards, (std::vector<std::string>{"0001", "0002", "0003", "0004"}));
    report::PrepareCommand(p, "p10-report", {});
    EXPECT_DOUBLE_EQ(p.yearEnd.p10.total(), 600 + 150 + 80 + 40);
    EXPECT_EQ(p.yearEnd.p10.cardCount(), 4);
}

// Statements of the connection still stepping through rows.
int busyStatements(Database& db) {
    int n = 0;
    for (sqlite3_stmt* s = sqlite3_next_stmt(db.handle(), nullptr); s; s = sqlite3_next_stmt(db.handle(), s))
        n += sqlite3_stmt_busy(s) ? 1 : 0;
    return n;
}

// The cards are read as they print, the employees and the history side by side: history rows of
// numbers with no card (before, between and after the employees, and of one who left before the
// year) are passed over, every card gets its own months, and no statement keeps reading once the
// report is done with the rows, whether it finished or gave up half-way.
TEST(YearEndCards, CardsReadAsTheyPrintGetTheirOwnMonthsAndLeaveNothingOpen) {
    for (const char* country : {"K", "U"}) {
        SCOPED_TRACE(country);
        YearEndItems shop(country);
        shop.f.employee("0003", {{"ESTATUS", Value("A")}});  // no history: a grid card only
        shop.f.employee("0004", {{"ESTATUS", Value("D")}, {"TERDATE", Value(Date(2000, 12, 31))}});
        shop.history("0004", 1, 7000, 70);
        shop.f.employee("0005", {{"ESTATUS", Value("A")}});
        shop.history("0005", 2, 9000, 90);
        Database& db = shop.f.dm().db();
        for (const char* nobody : {"0000", "00025", "9999"})
            db.exec(std::string("INSERT INTO payrf04 (EMPNO, TMONTH, PAY, TAXDED) VALUES ('") + nobody + "', '01', 1, 1)");
        db.bump(db.tableState("payrf04"));

        ReportPreparer p(shop.f.dm());
        report::PrepareCommand(p, "p9-form", {});
        const bool kenyan = std::string(country) == "K";
        const std::vector<report::CardEmployee> cards = kenyan ? p.yearEnd.p9.cards() : p.yearEnd.p9ua.cards();
        std::vector<std::string> numbers;
        std::vector<double> tax;
        for (const report::CardEmployee& c : cards) {
            numbers.push_back(c.empno);
            double t = 0;
            for (const report::CardMonth& m : c.months) t += m.taxded;
            tax.push_back(t);
        }
        if (kenyan) {
            EXPECT_EQ(numbers, (std::vector<std::string>{"0001", "0002", "0005"}));
            EXPECT_EQ(tax, (std::vector<double>{600, 150, 90}));
        } else {
            EXPECT_EQ(numbers, (std::vector<std::string>{"0001", "0002", "0003", "0005"}));
            EXPECT_EQ(tax, (std::vector<double>{600, 150, 0, 90}));
        }
        EXPECT_EQ(busyStatements(db), 0);

        report::Report& r = *p.current();
        const report::Document doc = report::layout(r);
        EXPECT_EQ(doc.pages.size(), cards.size());
        EXPECT_EQ(busyStatements(db), 0);

        // A report that fails part-way through the cards lets go of the rows all the same.
        int details = 0;
        auto before = r.detail().beforePrint;
        r.detail().beforePrint = [&](report::Band& b) {
            if (++details > 3) throw report::ReportError("the disk is full");
            return before ? before(b) : true;
        };
        EXPECT_THROW(report::layout(r), report::ReportError);
        EXPECT_EQ(busyStatements(db), 0);
        r.detail().beforePrint = before;
    }
}

}  // namespace
}  // namespace zuna::test

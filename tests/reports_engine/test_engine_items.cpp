// Page sums that belong to the page a row lands on, "new page after", numbers never cut in the
// text export, PDF text without ligatures, and where a line of text lands in the PDF.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "reports/engine/Layout.h"
#include "reports/engine/Paint.h"
#include "reports/engine/Render.h"
#include "reports/engine/RowSource.h"
#include "support/TempDir.h"

namespace zuna::report::test {
namespace {

// Rows of (dept, amount).
std::unique_ptr<MemorySource> rows(const std::vector<std::pair<std::string, double>>& r) {
    auto s = std::make_unique<MemorySource>(std::vector<std::string>{"DEPT", "AMOUNT"});
    for (const auto& [d, a] : r) s->addRow({Value(d), Value(a)});
    return s;
}

std::vector<std::string> texts(const Page& p, const std::string& name) {
    std::vector<std::string> out;
    for (const Item& it : p.items)
        if (it.name == name) out.push_back(it.text);
    return out;
}

TEST(EngineItems, PageFooterTotalsOnlyTheRowsPlacedOnItsPage) {
    // Three 10 mm rows fit a page; the fourth moves on and must not count on page 1.
    auto src = rows({{"A", 1}, {"A", 10}, {"A", 100}, {"A", 1000}, {"A", 10000}});
    Report r;
    r.page.paper = Paper::Custom;
    r.page.customWidth = 100, r.page.customHeight = 60;
    r.page.topMargin = r.page.bottomMargin = 10;
    r.setDataSource(src.get());
    Sum& s = r.addSum("AMOUNT");
    r.detail().height = 10;
    r.detail().addField("AMOUNT", 0, 0, 40, 5);
    r.pageFooter().height = 10;
    r.pageFooter().addNumber([&s] { return s.page(); }, 0, 0, 40, 5, "0").named("pageSum");
    r.pageFooter().addNumber([&s] { return s.total(); }, 40, 0, 40, 5, "0").named("runningTotal");
    Document doc = layout(r);
    ASSERT_EQ(doc.pages.size(), 2u);
    EXPECT_EQ(texts(doc.pages[0], "pageSum"), std::vector<std::string>{"111"});
    EXPECT_EQ(texts(doc.pages[0], "runningTotal"), std::vector<std::string>{"111"});
    EXPECT_EQ(texts(doc.pages[1], "pageSum"), std::vector<std::string>{"11000"});
    EXPECT_EQ(texts(doc.pages[1], "runningTotal"), std::vector<std::string>{"11111"});
}

TEST(EngineItems, NewPageAfterAFooterButNotBeforeEnclosingFootersOrTheSummary) {
    auto src = rows({{"A", 1}, {"A", 2}, {"B", 3}, {"C", 4}});
    Report r;
    r.setDataSource(src.get());
    Group& all = r.addGroup("all", [] { return std::string(); });
    Group& g = r.addGroup("dept", [&src] { return src->text(0); });
    all.footer().height = 5;
    all.footer().addLabel("ALL", 0, 0, 20, 5);
    g.header().height = 5;
    g.footer().height = 5;
    g.footer().newPageAfter = true;
    r.detail().height = 5;
    r.summary().height = 5;
    Document doc = layout(r);
    ASSERT_EQ(doc.pages.size(), 3u);  // A, B, C: no page for the outer footer or the summary alone
    auto seq = [](const Page& p) {
        std::string s;
        for (const auto& b : p.bands) s += b.name + " ";
        return s;
    };
    EXPECT_EQ(seq(doc.pages[2]), "deptHeader detail deptFooter allFooter summary ") << seq(doc.pages[2]);
}

TEST(EngineItems, TextExportNeverCutsANumberAndUsesTheFormsDensity) {
    auto src = rows({{"A", 123456789.25}});
    Report r;
    r.setDataSource(src.get());
    r.detail().height = 5;
    r.detail().addLabel("Total", 0, 0, 20, 5);
    r.detail().addField("AMOUNT", 60, 0, 10, 5, "###,###,##0.00").alignRight();  // room for 4 characters
    r.detail().addField("DEPT", 80, 0, 3, 5);
    const std::string text = renderText(layout(r));
    EXPECT_NE(text.find("123,456,789.25"), std::string::npos) << text;
    EXPECT_NE(text.find("Total"), std::string::npos);

    zuna::test::TempDir dir;
    r.textDensity = {17, 8};
    const std::string path = dir.sub("dense.txt");
    exportReport(r, path, Format::Text);
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    // The amount's box ends 80 mm from the sheet's edge (10 mm margin): column 54 at 17 to the inch.
    std::string line;
    for (std::string l; std::getline(s, l);)
        if (l.find("Total") != std::string::npos) line = l;
    EXPECT_EQ(line.find("123,456,789.25") + 14, 54u) << line;
}

TEST(EngineItems, PdfTextKeepsEveryLetterOfStaff) {
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext is not installed";
    Report r;
    r.detail().height = 10;
    for (const char* family : {"Arial", "DejaVu Serif", "Liberation Serif", "Times New Roman"}) {
        Element& e = r.detail().addLabel("Staff office affairs", 0, 0, 150, 8);
        e.font.family = family;
        e.font.size = 14;
        r.detail().height += 0;
        e.y = static_cast<double>(r.detail().elements().size() - 1) * 9;
    }
    r.detail().height = 40;
    zuna::test::TempDir dir;
    const std::string path = dir.sub("staff.pdf");
    exportReport(r, path, Format::Pdf);
    std::string out;
    if (FILE* p = popen(("pdftotext '" + path + "' -").c_str(), "r")) {
        char buf[1024];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        pclose(p);
    }
    size_t count = 0;
    for (size_t at = out.find("Staff office affairs"); at != std::string::npos; at = out.find("Staff office affairs", at + 1)) ++count;
    EXPECT_EQ(count, 4u) << out;
}

std::string readCommand(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
        pclose(p);
    }
    return out;
}

TEST(EngineItems, PdfPlacesEachLineWhereItsAlignmentSays) {
    // Plain ASCII is drawn from the font's glyph table and placed from the sum of its advances;
    // a line with any other character goes through Qt's text layout. Both must land at the
    // same place: the edge of the box for left and right, its middle for centred.
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext is not installed";
    struct Case {
        std::string text;
        Align align;
        bool bold;
        double size;
    };
    const std::vector<Case> cases = {
        {"1,234,567.89", Align::Right, false, 10},  {"Müller-Überweg", Align::Right, false, 10},
        {"TOTAL", Align::Right, true, 12},          {"Kshs.", Align::Left, false, 8},
        {"Ngöngà", Align::Left, false, 8},          {"P9A", Align::Centre, true, 14},
        {"Çentré", Align::Centre, true, 14},        {"-0.01", Align::Right, false, 7},
    };
    Report r;
    r.page.paper = Paper::Custom;
    r.page.customWidth = 150, r.page.customHeight = 120;
    r.page.leftMargin = r.page.topMargin = 10;
    r.detail().height = 100;
    for (size_t i = 0; i < cases.size(); ++i) {
        Element& e = r.detail().addLabel(cases[i].text, 20, static_cast<double>(i) * 10, 60, 8);
        e.align = cases[i].align;
        e.font.bold = cases[i].bold;
        e.font.size = cases[i].size;
    }
    zuna::test::TempDir dir;
    const std::string path = dir.sub("placed.pdf");
    exportReport(r, path, Format::Pdf);
    const std::string html = readCommand("pdftotext -bbox '" + path + "' -");
    std::map<std::string, std::pair<double, double>> boxes;  // word -> xMin, xMax in points
    const std::regex word(R"re(<word xMin="([0-9.]+)" yMin="[0-9.]+" xMax="([0-9.]+)" yMax="[0-9.]+">([^<]*)</word>)re");
    for (std::sregex_iterator m(html.begin(), html.end(), word), end; m != end; ++m)
        boxes[(*m)[3]] = {std::stod((*m)[1]), std::stod((*m)[2])};
    // The width each line should take: Qt's own measure at the PDF's 1,200 dots an inch.
    QImage device(1, 1, QImage::Format_Mono);
    device.setDotsPerMeterX(47244);
    device.setDotsPerMeterY(47244);
    const double pt = 72 / 25.4;
    const double left = 30 * pt, right = 90 * pt, middle = 60 * pt;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto at = boxes.find(c.text);
        ASSERT_NE(at, boxes.end()) << html;
        const auto [x0, x1] = at->second;
        Font f;
        f.bold = c.bold;
        f.size = c.size;
        const double width = QFontMetricsF(toQFont(f), &device).horizontalAdvance(QString::fromStdString(c.text)) * 72 / 1200;
        const double start = c.align == Align::Left ? left : c.align == Align::Right ? right - width : middle - width / 2;
        EXPECT_NEAR(x0, start, 0.15);
        EXPECT_NEAR(x1, start + width, 0.15);
    }
}

}  // namespace
}  // namespace zuna::report::test

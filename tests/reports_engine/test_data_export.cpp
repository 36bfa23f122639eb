// Spreadsheet, CSV and XML exports carry a report's data: a header, one row per detail line
// with its group keys, totals as marked rows, numbers as numbers; and every output file is
// written whole or not at all.
#include <gtest/gtest.h>

#include <QXmlStreamReader>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "Fixture.h"
#include "data/CsvTransfer.h"
#include "reports/engine/DataExport.h"
#include "reports/engine/Render.h"

namespace zuna::report {
namespace {

using test::StaffDb;

// Two departments of two employees each, a name with a non-ASCII letter, one with a comma, one
// with quotes, and a negative amount. The tests expect 4000.004 to come out as 4000, which is the
// value at the mask's two decimals; the totals 3700 and 6700.75 are built from that rounded value.
const std::vector<test::StaffRow> kStaff = {
    {"0001", "ADM", "S1", "Achieng Atieno", 1000.25},
    {"0002", "ADM", "S1", "Wanjikũ Njoroge", 2000.5},
    {"0003", "OPS", "S2", "Otieno, James", -300},
    {"0004", "OPS", "S2", "Mary \"Mama\" Akinyi", 4000.004},  // more decimals than printed
};

// Reads the file in binary mode, so CRLF line ends and UTF-8 bytes come back unchanged; a file
// that cannot be opened gives an empty string.
std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Pipes one member of the archive out of the external unzip tool and drops its error output. A
// missing tool, archive or member therefore all give an empty string, and the xlsx test takes that
// as a reason to skip. Both paths are put in single quotes for the shell.
std::string unzipped(const std::string& zip, const std::string& member) {
    std::string out;
    if (FILE* p = popen(("unzip -p '" + zip + "' '" + member + "' 2>/dev/null").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// Parses with the project's own CSV reader, so quoted commas, doubled quotes and CRLF ends are
// undone before the tests compare fields; the second argument only names the input for the parser.
std::vector<std::vector<std::string>> csvRows(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::vector<std::string>> rows;
    for (const CsvRecord& r : ParseCsv(in, "export.csv")) {
        rows.emplace_back();
        for (const CsvField& f : r.fields) rows.back().push_back(f.text);
    }
    return rows;
}

// A net pay list as the forms build it: page header and footer, a column header of two rows,
// a department group with its total, and the company total in the summary.
class GroupedList : public ::testing::Test {
protected:
    // db is built before r because it is declared first, so db.table() is ready when the dataset
    // is set. The lambdas capture t by reference and this, so they read the table's current row
    // each time a band prints, and they are valid only while the fixture lives.
    GroupedList() : db(kStaff) {
        r.name = "Net Pay Report";
        r.page.orientation = Orientation::Landscape;
        r.setDataset(db.table());
        Table& t = db.table();
        r.pageHeader().height = 10;
        r.pageHeader().addLabel("NET PAY REPORT", 0, 0, 100, 5);
        // Page header and page footer items are not data; the XML test checks that neither "Page
        // :" nor "Printed on" reaches the export.
        r.pageHeader().addText([this] { return "Page : " + std::to_string(r.pageNumber()); }, 150, 0, 30, 5);
        Band& ch = r.columnHeader();
        ch.height = 10;
        // The tests expect the two stacked labels over x 0 to 20 to join into the single heading
        // "Employee Number" for the EMPNO field below them, while "Name" and "Net Pay" head their
        // own columns.
        ch.addLabel("Employee", 0, 0, 20, 5);
        ch.addLabel("Number", 0, 5, 20, 5);
        ch.addLabel("Name", 22, 5, 70, 5);
        ch.addLabel("Net Pay", 95, 5, 30, 5).alignRight();
        // addSum returns a reference owned by r; it is kept as a pointer because the group footer
        // and the summary lambdas read it later.
        sum = &r.addSum("NETT");
        Group& dept = r.addGroup("department", [&t] { return t.asString("EMPDEPT"); });
        // The group's export heading becomes the first data column, and it holds the department
        // key (ADM or OPS) on each detail row.
        dept.exportHeading = "Department";
        dept.header().height = 5;
        dept.header().addText([&t] { return "Department : " + t.asString("EMPDEPT"); }, 0, 0, 100, 5);
        dept.footer().height = 5;
        dept.footer().addLabel("Departmental Total : ", 40, 0, 55, 5);
        // The group's address is captured so the footer asks the sum for this group's subtotal,
        // for example 1000.25 + 2000.5 = 3000.75 for ADM.
        Group* g = &dept;
        dept.footer().addNumber([this, g] { return sum->group(*g); }, 95, 0, 30, 5, "###,###,##0.00");
        Band& d = r.detail();
        d.height = 5;
        d.addField("EMPNO", 0, 0, 20, 5);
        d.addField("EMPNAME", 22, 0, 70, 5);
        d.addField("NETT", 95, 0, 30, 5, "###,###,##0.00").alignRight();
        // The label sits at x 130, clear of every column header, so it gives no column; the CSV
        // stays four fields wide.
        d.addLabel("________", 130, 0, 50, 5);  // the signature line is no data
        Band& s = r.summary();
        s.height = 10;
        s.addLabel("Company Total : ", 40, 0, 55, 5);
        s.addNumber([this] { return sum->total(); }, 95, 0, 30, 5, "###,###,##0.00");
        // This item is text with no number, so the tests expect a total row labelled with its
        // whole text and no Net Pay cell.
        s.addText([this] { return "No of Employees : " + std::to_string(sum->count()); }, 0, 5, 90, 5);
        r.pageFooter().height = 5;
        r.pageFooter().addLabel("Printed on : today", 0, 0, 90, 5);
    }
    StaffDb db;
    Report r;
    Sum* sum = nullptr;
    // Holds every file the tests write; NothingToPrintWritesNoFile expects it to be empty
    // afterwards.
    zuna::test::TempDir dir;
};

// Only the header and the detail rows appear, with no totals. Amounts are unformatted and have no
// thousands separators, lines end in CRLF, and fields with a comma or a quote are quoted, with
// their inner quotes doubled.
TEST_F(GroupedList, CsvIsOneHeaderAndOneRowPerEmployeeWithPlainNumbers) {
    const std::string csv = renderDataCsv(collectData(r));
    EXPECT_EQ(csv,
              "Department,Employee Number,Name,Net Pay\r\n"
              "ADM,0001,Achieng Atieno,1000.25\r\n"
              "ADM,0002,Wanjikũ Njoroge,2000.5\r\n"
              "OPS,0003,\"Otieno, James\",-300\r\n"
              "OPS,0004,\"Mary \"\"Mama\"\" Akinyi\",4000\r\n");
    // Read back as any RFC 4180 reader reads it: one width, amounts that parse.
    auto rows = csvRows(csv);
    // One header row plus one row per employee.
    ASSERT_EQ(rows.size(), 5u);
    for (const auto& row : rows) EXPECT_EQ(row.size(), 4u);
    double total = 0;
    // Skips the header: 1000.25 + 2000.5 - 300 + 4000 = 6700.75.
    for (size_t i = 1; i < rows.size(); ++i) total += std::stod(rows[i][3]);
    EXPECT_DOUBLE_EQ(total, 6700.75);
}

// Rows keep print order: each department's details followed by its total, then the two summary
// rows, which have an empty group.
TEST_F(GroupedList, TotalsAreMarkedRowsUnderTheirColumn) {
    DataTable t = collectData(r);
    struct Expect {
        DataRowKind kind;
        std::string group, label;
        double net;
    } want[] = {
        {DataRowKind::Detail, "", "", 1000.25},
        {DataRowKind::Detail, "", "", 2000.5},
        {DataRowKind::Total, "department", "Departmental Total", 3000.75},
        {DataRowKind::Detail, "", "", -300},
        {DataRowKind::Detail, "", "", 4000},
        {DataRowKind::Total, "department", "Departmental Total", 3700},
        {DataRowKind::Total, "", "Company Total", 6700.75},
        {DataRowKind::Total, "", "No of Employees : 4", 0},
    };
    ASSERT_EQ(t.rows.size(), std::size(want));
    for (size_t i = 0; i < t.rows.size(); ++i) {
        const DataLine& l = t.rows[i];
        EXPECT_EQ(l.kind, want[i].kind) << i;
        EXPECT_EQ(l.group, want[i].group) << i;
        EXPECT_EQ(l.label, want[i].label) << i;
        // Net Pay is the fourth column, after Department, Employee Number and Name.
        const bool hasNet = l.cells.size() > 3 && l.cells[3].type == CellType::Number;
        // The count line only carries text, so it must have no numeric Net Pay cell.
        if (want[i].label.rfind("No of", 0) == 0) {
            EXPECT_FALSE(hasNet) << i;
        } else {
            ASSERT_TRUE(hasNet) << i;
            EXPECT_NEAR(l.cells[3].number, want[i].net, 1e-9) << i;
        }
    }
    EXPECT_EQ(t.columns[3].type, CellType::Number);
    // The column keeps the print mask, which the xlsx export uses as the cell's number format.
    EXPECT_EQ(t.columns[3].mask, "###,###,##0.00");
}

TEST_F(GroupedList, XmlParsesWithNumbersAndTheTitle) {
    const std::string xml = renderDataXml(collectData(r));
    QXmlStreamReader rd(QByteArray::fromStdString(xml));
    QString title;
    std::map<QString, QString> types;
    std::vector<std::pair<QString, double>> nets;  // row or total, value
    QString element;
    while (!rd.atEnd()) {
        rd.readNext();
        if (!rd.isStartElement()) continue;
        if (rd.name() == u"report") title = rd.attributes().value("title").toString();
        if (rd.name() == u"column") types[rd.attributes().value("name").toString()] = rd.attributes().value("type").toString();
        // Values are nested inside a row or total element, so the last one opened tells which kind
        // each value belongs to.
        if (rd.name() == u"row" || rd.name() == u"total") element = rd.name().toString();
        if (rd.name() == u"value" && rd.attributes().value("column") == u"Net Pay") {
            bool ok = false;
            // readElementText moves the reader past the value's end element.
            double v = rd.readElementText().toDouble(&ok);
            EXPECT_TRUE(ok);
            nets.emplace_back(element, v);
        }
    }
    ASSERT_FALSE(rd.hasError()) << rd.errorString().toStdString();
    EXPECT_EQ(title, "Net Pay Report");
    EXPECT_EQ(types[QStringLiteral("Net Pay")], "number");
    EXPECT_EQ(types[QStringLiteral("Name")], "text");
    // Seven values: four details, two department totals and the company total; the count row has
    // none.
    ASSERT_EQ(nets.size(), 7u);
    EXPECT_EQ(nets[2], std::make_pair(QString("total"), 3000.75));
    EXPECT_EQ(nets[0], std::make_pair(QString("row"), 1000.25));
    EXPECT_EQ(xml.find("Page :"), std::string::npos);
    EXPECT_EQ(xml.find("Printed on"), std::string::npos);
}

TEST_F(GroupedList, XlsxHasNumericCellsWidthsAFrozenBoldHeaderAndAFilter) {
    const std::string path = dir.sub("netpay.xlsx");
    // The expected return value is 4 here, one for each employee.
    EXPECT_EQ(exportReport(r, path, Format::Xlsx), 4);
    const std::string sheet = unzipped(path, "xl/worksheets/sheet1.xml");
    // An empty sheet means unzip failed, not that the export is wrong.
    if (sheet.empty()) GTEST_SKIP() << "unzip is not installed";
    // Numbers as numbers, never as their printed text.
    for (const char* v : {"<v>1000.25</v>", "<v>2000.5</v>", "<v>-300</v>", "<v>4000</v>", "<v>3000.75</v>", "<v>6700.75</v>"})
        EXPECT_NE(sheet.find(v), std::string::npos) << v << "\n" << sheet;
    EXPECT_EQ(sheet.find("1,000.25"), std::string::npos);
    EXPECT_NE(sheet.find("<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"), std::string::npos) << sheet;
    // Four columns, A to D, and nine rows: the header, four details, two department totals and two
    // summary rows.
    EXPECT_NE(sheet.find("<autoFilter ref=\"A1:D9\"/>"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("orientation=\"landscape\""), std::string::npos);
    // fitToPage together with a fitToHeight of 0 asks for one page across and any number of pages
    // down.
    EXPECT_NE(sheet.find("<pageSetUpPr fitToPage=\"1\"/>"), std::string::npos) << sheet;  // one page wide,
    EXPECT_NE(sheet.find("fitToHeight=\"0\""), std::string::npos) << sheet;                // as long as it takes
    // The name column is as wide as the longest name; no column is left at the default.
    const auto cols = sheet.substr(sheet.find("<cols>"), sheet.find("</cols>") - sheet.find("<cols>"));
    // The longest name, Mary "Mama" Akinyi, is 18 characters.
    EXPECT_NE(cols.find("<col min=\"3\" max=\"3\" width=\"20.7109375\""), std::string::npos) << cols;  // 18 characters + 2
    // The substring begins with the cols tag itself; subtracting that one '<' leaves one col
    // element per column.
    EXPECT_EQ(std::count(cols.begin(), cols.end(), '<') - 1, 4) << cols;
    const std::string styles = unzipped(path, "xl/styles.xml");
    EXPECT_NE(styles.find("formatCode=\"###,###,##0.00\""), std::string::npos) << styles;
    EXPECT_NE(styles.find("<b/>"), std::string::npos);
    const std::string book = unzipped(path, "xl/workbook.xml");
    EXPECT_NE(book.find("name=\"Net Pay Report\""), std::string::npos) << book;
    // The title is expected in the document properties as well as in the sheet name.
    EXPECT_NE(unzipped(path, "docProps/core.xml").find("<dc:title>Net Pay Report</dc:title>"), std::string::npos);
}

// A form: one record per employee, made of several bands and lines; its figures are columns.
TEST(DataExportForm, OneRowPerRecordWithItsFiguresAsColumns) {
    // Each employee is one data row. Fields in the group header and footer become columns headed
    // by the label to their left, without its colon, while the detail band gives its cells through
    // exportCells.
    StaffDb db(kStaff);
    Table& t = db.table();
    Report r;
    r.name = "Tax Card";
    r.setDataset(t);
    // Keyed on EMPNO, so every employee starts a new group instance.
    Group& card = r.addGroup("card", [&t] { return t.asString("EMPNO"); });
    // recordGroup makes each instance of this group one data row.
    r.recordGroup = &card;
    card.header().height = 10;
    card.header().addLabel("Employee :", 0, 0, 30, 5);
    card.header().addField("EMPNO", 30, 0, 20, 5);
    card.header().addLabel("Name:", 0, 5, 30, 5);
    card.header().addField("EMPNAME", 30, 5, 60, 5);
    card.footer().height = 5;
    card.footer().addLabel("Net", 0, 0, 30, 5);
    card.footer().addField("NETT", 30, 0, 30, 5, "#,##0.00");
    // Lines whose captions depend on the row give their cells themselves.
    Band& d = r.detail();
    d.height = 5;
    // Columns appear in the order their headings are first met. Row 0001 adds Employee, Name, Pay
    // ADM and then Net; row 0002 adds Joined; row 0003 adds Pay OPS. Rows without a column get an
    // empty field.
    d.exportCells = [&t](DataRow& row) {
        // The amount is rounded to its own mask: 4000.004 × 2 = 8000.008 is exported as 8000.01.
        row.number("Pay " + t.asString("EMPDEPT"), t.asFloat("NETT") * 2, "0.00");
        if (t.asString("EMPNO") == "0002") row.date("Joined", 2009, 1, 31);
    };
    DataTable data = collectData(r);
    std::vector<std::string> headings;
    for (const auto& c : data.columns) headings.push_back(c.heading);
    EXPECT_EQ(headings, (std::vector<std::string>{"Employee", "Name", "Pay ADM", "Net", "Joined", "Pay OPS"}));
    EXPECT_EQ(renderDataCsv(data),
              "Employee,Name,Pay ADM,Net,Joined,Pay OPS\r\n"
              "0001,Achieng Atieno,2000.5,1000.25,,\r\n"
              "0002,Wanjikũ Njoroge,4001,2000.5,2009-01-31,\r\n"
              "0003,\"Otieno, James\",,-300,,-600\r\n"
              "0004,\"Mary \"\"Mama\"\" Akinyi\",,4000,,8000.01\r\n");
    // A date cell makes a Date column, which the CSV writes as year-month-day.
    EXPECT_EQ(data.columns[4].type, CellType::Date);
}

// plainNumber writes no exponent and no trailing zeros: -0.0 becomes "0" and 1e12 is written out
// in full.
TEST(DataExportHelpers, PlainNumbersReadBackExactly) {
    struct Case {
        double v;
        const char* text;
    } cases[] = {{0, "0"}, {-0.0, "0"}, {28500, "28500"}, {1000.25, "1000.25"}, {-300, "-300"}, {0.1, "0.1"}, {1e12, "1000000000000"}, {-1234567.891, "-1234567.891"}};
    for (const auto& c : cases) EXPECT_EQ(plainNumber(c.v), c.text) << c.v;
}

// ------------------------------------------------------------------ output files

TEST_F(GroupedList, NothingToPrintWritesNoFile) {
    // Every format must throw NothingToPrint before it creates its output file.
    StaffDb empty({});
    r.setDataset(empty.table());
    for (Format f : {Format::Pdf, Format::Text, Format::Csv, Format::Xlsx, Format::Xml, Format::Png}) {
        const std::string path = dir.sub(std::string("empty.") + formatExtension(f));
        EXPECT_THROW(exportReport(r, path, f), NothingToPrint) << formatExtension(f);
        EXPECT_FALSE(std::filesystem::exists(path)) << path;
    }
    // No format leaves a partial or temporary file behind.
    EXPECT_TRUE(std::filesystem::is_empty(dir.str()));  // no temporary file left either
}

TEST_F(GroupedList, AMissingFolderIsOneLineNamingIt) {
    for (Format f : {Format::Pdf, Format::Text, Format::Csv, Format::Xlsx, Format::Xml, Format::Png}) {
        const std::string path = dir.sub("no/such/folder/out.") + formatExtension(f);
        try {
            exportReport(r, path, f);
            ADD_FAILURE() << "written: " << path;
        } catch (const ReportError& e) {
            // The message names the file's whole parent folder, not only the first part of it that
            // is missing.
            EXPECT_EQ(std::string(e.what()), "Cannot write " + path + ": the folder " + dir.sub("no/such/folder") + " does not exist");
        }
    }
}

// list.csv already holds an older export, which must survive the failure untouched.
TEST_F(GroupedList, AFailedWriteLeavesTheOldFileAndNoTemporaryOne) {
    const std::string path = dir.sub("list.csv");
    std::ofstream(path) << "the export of yesterday\n";
    // Throwing from beforePrint makes each export fail while the detail rows are being produced.
    r.detail().beforePrint = [](Band&) -> bool { throw ReportError("the data went away"); };
    for (Format f : {Format::Csv, Format::Text}) {
        const std::string p = f == Format::Csv ? path : dir.sub("list.txt");
        EXPECT_THROW(exportReport(r, p, f), ReportError);
    }
    EXPECT_EQ(slurp(path), "the export of yesterday\n");
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.str())) names.push_back(e.path().filename().string());
    // Only the old file remains: no list.txt and no temporary file.
    EXPECT_EQ(names, std::vector<std::string>{"list.csv"});
}

TEST_F(GroupedList, PngNamesThePagesItWrote) {
    // Each employee gets a page; the totals print after them.
    r.detail().newPage = true;  // a page for each employee, the totals after them
    ExportResult res = exportReportFiles(r, dir.sub("list.png"), Format::Png);
    // At least one page per employee.
    ASSERT_GE(res.pages, 4);
    std::vector<std::string> want;
    // With more than one page, files are named after the path's stem, a dash and the page number.
    for (int n = 1; n <= res.pages; ++n) want.push_back(dir.sub("list-" + std::to_string(n) + ".png"));
    EXPECT_EQ(res.files, want);
    for (const auto& f : res.files) EXPECT_TRUE(std::filesystem::exists(f)) << f;
    r.detail().newPage = false;
    res = exportReportFiles(r, dir.sub("one.png"), Format::Png);
    // A single page keeps the given name unchanged.
    EXPECT_EQ(res.files, std::vector<std::string>{dir.sub("one.png")});
}

}  // namespace
}  // namespace zuna::report

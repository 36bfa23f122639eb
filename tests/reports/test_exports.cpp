// The payslips and the net pay list of each country, exported by `zuna report` and read back
// as another program reads them: the CSV by an RFC 4180 reader, the workbook through its XML
// parts, the XML by an XML parser. The figures must be the employees' computed ones.
#include <gtest/gtest.h>

#include <QXmlStreamReader>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "data/CsvTransfer.h"
#include "support/TempDir.h"

namespace {

// The whole file is read in binary mode; when the file cannot be opened nothing is streamed and
// the result is empty.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The command runs through the shell with ZUNA_DATA, ZUNA_USER and ZUNA_PASSWORD removed, so the
// binary sees only the options passed, and stderr is merged into the returned text. *code receives
// the exit status, or -1 when the process did not exit normally.
std::string run(const std::string& cmd, int* code = nullptr) {
    std::string out;
    FILE* p = popen(("env -u ZUNA_DATA -u ZUNA_USER -u ZUNA_PASSWORD " + cmd + " 2>&1").c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    int status = pclose(p);
    if (code) *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

using Table = std::vector<std::vector<std::string>>;

// Each parsed record becomes a row of field texts, and row 0 is the header that column() searches.
Table readCsv(const std::string& text) {
    std::istringstream in(text);
    Table t;
    for (const zuna::CsvRecord& r : zuna::ParseCsv(in, "export.csv")) {
        t.emplace_back();
        for (const auto& f : r.fields) t.back().push_back(f.text);
    }
    return t;
}

// Returns the index of the exact heading in row 0. A missing heading records a failure and returns
// 0, so the test goes on reading column 0; t.at(0) throws when the table is empty.
size_t column(const Table& t, const std::string& heading) {
    for (size_t i = 0; i < t.at(0).size(); ++i)
        if (t[0][i] == heading) return i;
    ADD_FAILURE() << "no column " << heading;
    return 0;
}

// The whole string must be consumed, so "1,000.00" fails: stod stops at the comma with used = 1. A
// string with no leading number makes stod throw.
double number(const std::string& s) {
    size_t used = 0;
    double v = std::stod(s, &used);
    EXPECT_EQ(used, s.size()) << s;
    return v;
}

// A sheet's cells by row: column letters -> (number or text, is numeric).
struct Cell {
    std::string text;
    bool numeric = false;
};
using Sheet = std::vector<std::map<std::string, Cell>>;

// Each <row> start appends a map, each <c> remembers its column letters and whether it is numeric,
// and the text of a following <v> or <t> is stored under that column. Cells with no <v> or <t> are
// never stored.
Sheet readSheet(const std::string& xml) {
    Sheet rows;
    QXmlStreamReader rd(QByteArray::fromStdString(xml));
    std::string col;
    Cell cell;
    while (!rd.atEnd()) {
        rd.readNext();
        if (rd.isStartElement()) {
            if (rd.name() == u"row") rows.emplace_back();
            if (rd.name() == u"c") {
                std::string ref = rd.attributes().value("r").toString().toStdString();
                // The digits of the reference are cut off, so "AB12" becomes column "AB".
                col = ref.substr(0, ref.find_first_of("0123456789"));
                cell = Cell{};
                // In SpreadsheetML a cell with no t attribute holds a number, so only cells
                // lacking t count as numeric.
                cell.numeric = rd.attributes().value("t").isEmpty();
            }
            if (rd.name() == u"v" || rd.name() == u"t") {
                cell.text = rd.readElementText().toStdString();
                // This assumes a <row> has already been opened, since rows.back() is used.
                rows.back()[col] = cell;
            }
        }
    }
    EXPECT_FALSE(rd.hasError()) << rd.errorString().toStdString();
    return rows;
}

// Each instance runs for one country code; SetUp builds a fresh demo database for it in a
// temporary directory.
class CountryExports : public ::testing::TestWithParam<const char*> {
protected:
    // Setup initialises the database, computes the period and exports payrf01 so the computed NETT
    // of each active employee is known. The demo set must give more than 20 active employees.
    void SetUp() override {
        data = dir.sub("db");
        int code = 0;
        std::string out = run(z() + "init --data '" + data + "' --country " + GetParam() +
                                  " --company 'Export Test Co' --period 2009-01 --password pw --demo",
                              &code);
        ASSERT_EQ(code, 0) << out;
        out = run(z() + "compute" + login(), &code);
        ASSERT_EQ(code, 0) << out;
        // The computed net pay of each active employee, as the table holds it.
        Table emp = readCsv(run(z() + "export payrf01" + login()));
        size_t e = column(emp, "EMPNO"), n = column(emp, "NETT"), s = column(emp, "ESTATUS");
        for (size_t i = 1; i < emp.size(); ++i)
            if (emp[i][s] == "A") nett[emp[i][e]] = emp[i][n].empty() ? 0.0 : number(emp[i][n]);
        ASSERT_GT(nett.size(), 20u);
    }
    // The binary path is single-quoted and followed by a space, so subcommands can be appended
    // directly.
    static std::string z() { return std::string("'") + ZUNA_BINARY + "' "; }
    std::string login() const { return " --data '" + data + "' --user admin --password pw"; }
    // The tests pass the same arguments and vary only the file extension to get CSV, XML or XLSX
    // output. The returned path is the file written.
    std::string report(const std::string& args, const std::string& file) {
        int code = 0;
        std::string out = run(z() + "report " + args + login() + " --out '" + dir.sub(file) + "'", &code);
        EXPECT_EQ(code, 0) << out;
        return dir.sub(file);
    }
    // Returns the text after the first '/', so "X/0042" gives "0042"; with no '/', npos + 1 wraps
    // to 0 and the whole string comes back.
    static std::string empnoOf(const std::string& slipNumber) { return slipNumber.substr(slipNumber.find('/') + 1); }

    zuna::test::TempDir dir;
    std::string data;
    std::map<std::string, double> nett;
};

TEST_P(CountryExports, PayslipsAreOneRowPerEmployeeWithTheirFiguresAsNumbers) {
    // CSV: one header, one width, each employee's net pay as computed.
    Table csv = readCsv(slurp(report("payslips", "slips.csv")));
    // One header plus exactly one row per active employee.
    ASSERT_EQ(csv.size(), nett.size() + 1);
    // Every row must have the header's width, so no field was split or lost.
    for (const auto& row : csv) ASSERT_EQ(row.size(), csv[0].size());
    const size_t no = column(csv, "Employee No."), net = column(csv, "NET PAY DUE");
    for (size_t i = 1; i < csv.size(); ++i) {
        const std::string e = empnoOf(csv[i][no]);
        ASSERT_TRUE(nett.count(e)) << csv[i][no];
        // Each net pay must match within half a cent of the computed figure for the employee
        // number taken from the slip number.
        EXPECT_NEAR(number(csv[i][net]), nett[e], 0.005) << e;
    }

    // XML: the same rows, numbers that parse.
    QXmlStreamReader rd(QByteArray::fromStdString(slurp(report("payslips", "slips.xml"))));
    int rows = 0, numbers = 0;
    // Maps each column name to whether it was declared with type "number"; a value naming an
    // undeclared column reads as false through operator[].
    std::map<QString, bool> numeric;
    QString name;
    while (!rd.atEnd()) {
        rd.readNext();
        if (!rd.isStartElement()) continue;
        if (rd.name() == u"column") numeric[rd.attributes().value("name").toString()] = rd.attributes().value("type") == u"number";
        if (rd.name() == u"row") ++rows;
        // Only values in number columns must parse as doubles; text columns are skipped.
        if (rd.name() == u"value" && numeric[rd.attributes().value("column").toString()]) {
            bool ok = false;
            rd.readElementText().toDouble(&ok);
            EXPECT_TRUE(ok);
            ++numbers;
        }
    }
    ASSERT_FALSE(rd.hasError()) << rd.errorString().toStdString();
    EXPECT_EQ(rows, static_cast<int>(nett.size()));
    // More than five numeric values per row on average, so the numeric columns really are typed as
    // numbers.
    EXPECT_GT(numbers, rows * 5);

    // The workbook: numeric cells, not texts of amounts.
    const std::string xlsx = report("payslips", "slips.xlsx");
    // unzip -p writes the first worksheet's XML to stdout; only that sheet is checked.
    Sheet sheet = readSheet(run("unzip -p '" + xlsx + "' xl/worksheets/sheet1.xml"));
    ASSERT_EQ(sheet.size(), nett.size() + 1);
    int numericCells = 0;
    for (size_t r = 1; r < sheet.size(); ++r)
        for (auto& [c, cell] : sheet[r]) {
            numericCells += cell.numeric;
            // A ".00" in a cell's text would mean an amount was stored as printed text rather than
            // as a raw number.
            EXPECT_EQ(cell.text.find(".00"), std::string::npos) << c << r << " " << cell.text;  // no printed amount as text
        }
    EXPECT_GT(numericCells, static_cast<int>(nett.size()) * 5);
}

TEST_P(CountryExports, NetPayListTotalsAreTheSumsOfItsRows) {
    // CSV: the detail rows only.
    Table csv = readCsv(slurp(report("net-pay-report --group department", "net.csv")));
    // The CSV holds only the four detail columns, with no total or heading rows.
    ASSERT_EQ(csv[0], (std::vector<std::string>{"Department", "Employee Number", "Name", "Net Pay"}));
    ASSERT_EQ(csv.size(), nett.size() + 1);
    for (size_t i = 1; i < csv.size(); ++i) {
        ASSERT_EQ(csv[i].size(), 4u);
        // Rows are keyed by the Employee Number column; nett[] yields 0 for an unknown number, so
        // a stray row fails the comparison.
        EXPECT_NEAR(number(csv[i][3]), nett[csv[i][1]], 0.005) << csv[i][1];
    }

    // The workbook: department totals and the company total equal the sums of their rows.
    const std::string xlsx = report("net-pay-report --group department", "net.xlsx");
    const std::string xml = run("unzip -p '" + xlsx + "' xl/worksheets/sheet1.xml");
    // The sheet must have a frozen pane, an autofilter starting at A1 and ending in column D, and
    // a width entry for column 3.
    EXPECT_NE(xml.find("state=\"frozen\""), std::string::npos);
    EXPECT_NE(xml.find("<autoFilter ref=\"A1:D"), std::string::npos);
    EXPECT_NE(xml.find("<col min=\"3\" max=\"3\""), std::string::npos);
    Sheet sheet = readSheet(xml);
    ASSERT_EQ(sheet[0]["D"].text, "Net Pay");
    double department = 0, company = 0;
    int totals = 0, details = 0;
    for (size_t r = 1; r < sheet.size(); ++r) {
        auto& row = sheet[r];
        // Column D is either a number or empty, as on heading rows.
        ASSERT_TRUE(row["D"].numeric || row["D"].text.empty()) << r;
        // Columns A and B are joined so a total caption is found in whichever one holds it.
        const std::string label = row["A"].text + row["B"].text;
        if (label.find("Departmental Total") != std::string::npos) {
            // A departmental total must equal the detail rows since the previous one, after which
            // the running sum restarts; rows of 100 and 200 must give a total of 300.
            EXPECT_NEAR(std::stod(row["D"].text), department, 0.005) << r;
            department = 0;
            ++totals;
        } else if (label.find("Company Total") != std::string::npos) {
            // The company sum is never reset, so the Company Total must equal every detail row
            // together.
            EXPECT_NEAR(std::stod(row["D"].text), company, 0.005) << r;
            ++totals;
        } else if (!row["B"].text.empty() && label.find("No of Employees") == std::string::npos) {
            department += std::stod(row["D"].text);
            company += std::stod(row["D"].text);
            ++details;
        }
    }
    EXPECT_EQ(details, static_cast<int>(nett.size()));
    // At least three total rows, departmental and company together, must appear.
    EXPECT_GE(totals, 3);
}

// The same checks run for each of the four country codes.
INSTANTIATE_TEST_SUITE_P(EveryCountry, CountryExports, ::testing::Values("K", "U", "T", "R"));

}  // namespace

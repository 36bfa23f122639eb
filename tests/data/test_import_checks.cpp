// Imports that either land as keyed or refuse: text that does not fit or is not UTF-8, employee
// numbers that went through a spreadsheet, implausible amounts and dates, rows without their
// employee, replaces that would orphan rows; a dry run; passwords kept out of exports; and the
// same plausibility rules for the entry windows' datasets.
#include <gtest/gtest.h>

#include <sstream>

#include "Fixture.h"
#include "data/CsvTransfer.h"

using namespace zuna;
using zuna::test::PreparedDb;

namespace {

// Returns one table's CSV export; with passwords false, the password test below expects the
// password fields to be left out of the header.
std::string exported(TdmPayroll& dm, const std::string& table, bool passwords = true) {
    std::ostringstream out;
    ExportCsv(dm.db(), table, out, passwords);
    return out.str();
}

// Snapshot of the whole database: each table's export, passwords included, under a '== name' line.
// Tests compare it before and after to prove that a refused or dry import changed nothing.
std::string everything(TdmPayroll& dm) {
    std::string all;
    for (const std::string& t : dm.db().tableNames()) all += "== " + t + "\n" + exported(dm, t);
    return all;
}

// Imports files given as texts, in one command; returns the error text or "(accepted)".
std::string importTexts(TdmPayroll& dm, const std::vector<std::pair<std::string, std::string>>& files, ImportOptions o = {}) {
    // Each stream sits in its own heap object, so the raw pointers kept in sources stay valid
    // while the vector grows and moves its unique_ptrs.
    std::vector<std::unique_ptr<std::istringstream>> streams;
    std::vector<ImportSource> sources;
    for (const auto& [table, text] : files) {
        streams.push_back(std::make_unique<std::istringstream>(text));
        sources.push_back(ImportSource{table, table + ".csv", streams.back().get()});
    }
    // Only an EngineError becomes the returned message; any other exception leaves the helper and
    // fails the test.
    try {
        ImportCsvFiles(dm, sources, o);
    } catch (const EngineError& e) {
        return e.what();
    }
    return "(accepted)";
}

// Reads column 0 of the first row after a single step, so the SQL must be a single-value query
// such as count(*).
long long count(TdmPayroll& dm, const std::string& sql) {
    Stmt s = dm.db().prepare(sql);
    s.step();
    return s.columnInt(0);
}

}  // namespace

TEST(ImportChecks, BadFilesAreRefusedNamingLineFieldAndValueAndChangeNothing) {
    PreparedDb db("K", true);
    db.login();
    TdmPayroll& dm = *db;
    const std::string before = everything(dm);
    // One character past the 20 that SURNAME holds, the smallest length that must be refused.
    const std::string longName(21, 'N');  // SURNAME holds 20
    struct Case {
        const char* table;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        // Text that does not fit its field is not cut silently.
        {"payrf01", "EMPNO,SURNAME\n0001,KAMAU\n0002," + longName + "\n",
         "payrf01.csv line 3, field SURNAME: '" + longName + "' is longer than the 20 characters of the field"},
        {"payrf01", "EMPNO,SURNAME\n0001,Wanjik\xC5\xA9 Wanjik\xC5\xA9 Wanjik\xC5\xA9 N\n",  // 21 characters, 24 bytes
         "is longer than the 20 characters"},
        // Text that is not UTF-8 (a file saved in a legacy code page).
        {"payrf01", "EMPNO,SURNAME\n0001,Caf\xE9\n", "payrf01.csv line 2, field SURNAME: 'Caf\\xE9' is not UTF-8 text"},
        {"payrf01", "EMPNO,SURNAME\n0001,\xC0\xAF\n", "'\\xC0\\xAF' is not UTF-8 text"},  // an overlong form
        {"payrf01", "EMPNO,SUR\xD1NAME\n", "payrf01.csv line 1, field 'SUR\\xD1NAME': table payrf01 has no such field"},
        // Employee numbers that lost their leading zeros in a spreadsheet.
        {"payrf01", "EMPNO,SURNAME\n1,KAMAU\n",
         "payrf01.csv line 2, field EMPNO: '1' differs from the employee 0001 only by leading zeros"},
        {"payrf00", "EMPNO,E1\n001,5000\n", "'001' differs from the employee 0001 only by leading zeros"},
        // Amounts no payroll holds.
        {"payrf01", "EMPNO,INSURANCE\n0001,1e308\n", "payrf01.csv line 2: Table payrf01, field INSURANCE: 1e+308 is not a plausible amount"},
        {"payrf01", "EMPNO,INSURANCE\n0001,1e23\n", "field INSURANCE: 1e+23 is not a plausible amount"},
        {"payrf00", "EMPNO,E1\n0001,-1000000000001\n", "field E1: -1000000000001 is not a plausible amount"},
        {"payrf01", "EMPNO,INSURANCE\n0001,nan\n", "field INSURANCE: 'nan' is not a number"},
        // Dates outside 1900 to 2100.
        {"payrf01", "EMPNO,BIRTHDATE\n0001,9999-12-31\n", "field BIRTHDATE: 9999-12-31 is not a plausible date (years 1900 to 2100)"},
        {"payrf01", "EMPNO,BIRTHDATE\n0001,31/12/1899\n", "field BIRTHDATE: 1899-12-31 is not a plausible date"},
        // Rows of an employee who does not exist.
        {"payrf00", "EMPNO,E1\n0001,5000\nZZ99,5000\n", "payrf00.csv line 3: Table payrf00, field EMPNO: there is no employee ZZ99"},
        {"payrf04", "EMPNO,TMONTH,PAY\nZZ99,01,100\n", "payrf04.csv line 2: Table payrf04, field EMPNO: there is no employee ZZ99"},
    };
    // Each case is imported on its own into the same database; none may leave a trace, since the
    // last check compares the full snapshot.
    for (const Case& c : cases) {
        const std::string msg = importTexts(dm, {{c.table, c.text}});
        EXPECT_NE(msg.find(c.message), std::string::npos) << c.text << "\n got: " << msg;
        // A refusal message is a single line of text.
        EXPECT_EQ(msg.find('\n'), std::string::npos) << msg;
    }
    EXPECT_EQ(everything(dm), before);
}

TEST(ImportChecks, MessagesQuoteAtMostSixtyCharactersWithBinaryEscaped) {
    PreparedDb db("K", true);
    db.login();
    TdmPayroll& dm = *db;
    const std::string before = everything(dm);
    // At most sixty characters go between the quotes, '...' included, so 57 letters and three dots
    // make 60. Bytes outside printable ASCII, CR and LF among them, show as \xNN at four
    // characters each, and the 200-byte case shows an escape is not split: 14 of them make 56,
    // plus '...' 59, where a fifteenth would reach 63.
    struct Case {
        std::string value;
        std::string shown;
    } cases[] = {
        {std::string(5000, 'A'), "'" + std::string(57, 'A') + "...'"},
        {std::string("\x01\x02zz\x7F", 5), "'\\x01\\x02zz\\x7F'"},
        {"ab\r\ncd", "'ab\\x0D\\x0Acd'"},
        {std::string(200, '\xFF'), "'" + [] { std::string s; for (int i = 0; i < 14; ++i) s += "\\xFF"; return s; }() + "...'"},
    };
    for (const auto& c : cases) {
        std::string quoted = "\"";
        // Wraps the value as a quoted CSV field, doubling any double quote; the closing quote
        // comes with the line end in the next statement, so CR, LF and binary bytes reach the
        // importer inside one field.
        for (char ch : c.value) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
        const std::string msg = importTexts(dm, {{"payrf01", "EMPNO,INSURANCE\n0001," + quoted + "\"\n"}});
        EXPECT_NE(msg.find("field INSURANCE: " + c.shown + " is not"), std::string::npos) << msg;
        // Even the 5000-character value yields a message under 160 bytes.
        EXPECT_LT(msg.size(), 160u) << msg;
    }
    // A line of 20 MB without a line end: refused at once, with a short message.
    std::string huge = "EMPNO,SURNAME\n0001,";
    // 20 << 20 is 20 MiB of 'x', more than the 16 MB field limit, with no line end at which the
    // reader could stop.
    huge.append(20u << 20, 'x');
    const std::string msg = importTexts(dm, {{"payrf01", huge}});
    EXPECT_NE(msg.find("payrf01.csv line 2: a field longer than 16 MB"), std::string::npos) << msg.substr(0, 200);
    EXPECT_LT(msg.size(), 160u);
    EXPECT_EQ(everything(dm), before);
}

TEST(ImportChecks, AByteOrderMarkAndSmallLettersAreAccepted) {
    PreparedDb db("K", true);
    db.login();
    TdmPayroll& dm = *db;
    // The byte order mark is dropped before the header is read; EMPNO arrives in small letters,
    // and the surname carries a two-byte UTF-8 letter.
    EXPECT_EQ(importTexts(dm, {{"payrf01", "\xEF\xBB\xBF" "EMPNO,SURNAME\nab12,Wanjik\xC5\xA9\n"}}), "(accepted)");
    EXPECT_EQ(count(dm, "SELECT count(*) FROM payrf01 WHERE EMPNO = 'AB12' AND SURNAME = 'Wanjik\xC5\xA9'"), 1);
    // Only the capitalised employee number is stored, while the surname keeps its letters as
    // given.
    EXPECT_EQ(count(dm, "SELECT count(*) FROM payrf01 WHERE EMPNO = 'ab12'"), 0);
    // The same employee in small letters is the one in capitals.
    EXPECT_EQ(importTexts(dm, {{"payrf01", "EMPNO,SURNAME\nAb12,KAMAU\n"}}), "(accepted)");
    // Ab12 matched the existing AB12, so there is still one row under any case, and the test
    // expects a single payrf00 row for AB12 as well.
    EXPECT_EQ(count(dm, "SELECT count(*) FROM payrf01 WHERE upper(EMPNO) = 'AB12'"), 1);
    EXPECT_EQ(count(dm, "SELECT count(*) FROM payrf00 WHERE EMPNO = 'AB12'"), 1);
}

TEST(ImportChecks, AReplaceThatWouldOrphanRowsIsRefusedUnlessTheyAreReplacedToo) {
    PreparedDb db("K", true);
    db.login();
    TdmPayroll& dm = *db;
    const std::string before = everything(dm);
    ImportOptions replace;
    replace.replace = true;
    // A header-only file would delete every employee and leave their rows behind.
    std::string msg = importTexts(dm, {{"payrf01", "EMPNO,SURNAME\n"}}, replace);
    // With replace set, a header-only payrf01 would empty the employee table; the message names
    // the payrf00 rows it would strand, and the snapshot shows nothing was written.
    EXPECT_NE(msg.find("The import would leave"), std::string::npos) << msg;
    EXPECT_NE(msg.find("rows of payrf00 without their employee"), std::string::npos) << msg;
    EXPECT_EQ(everything(dm), before);
    // Replaced together (in any order), the tables stay consistent.
    msg = importTexts(dm,
                      {{"payrf00", "EMPNO,E1\n0101,5000\n"},
                       {"payrf04", "EMPNO,TMONTH,PAY\n0101,01,5000\n"},
                       {"payrf01", "EMPNO,SURNAME\n0101,KAMAU\n"}},
                      replace);
    // The dependent files come before payrf01 in the command and still pass, so the orphan check
    // is made over the whole command, not file by file.
    EXPECT_EQ(msg, "(accepted)");
    EXPECT_EQ(count(dm, "SELECT count(*) FROM payrf01"), 1);
    EXPECT_EQ(count(dm, "SELECT count(*) FROM payrf00 WHERE EMPNO = '0101' AND E1 = 5000"), 1);
    EXPECT_EQ(count(dm, "SELECT count(*) FROM payrf04 WHERE EMPNO NOT IN (SELECT EMPNO FROM payrf01)"), 0);
}

TEST(ImportChecks, ADryRunSaysWhatWouldChangeAndWritesNothing) {
    PreparedDb db("K", true);
    db.login();
    TdmPayroll& dm = *db;
    const std::string before = everything(dm);
    std::istringstream a("EMPNO,SURNAME\n0001,KAMAU\n0201,NEW\n0202,NEWER\n");
    ImportOptions dry;
    dry.dryRun = true;
    // The source name differs from the table; the table field decides where the rows go.
    auto results = ImportCsvFiles(dm, {ImportSource{"payrf01", "people.csv", &a}}, dry);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].table, "payrf01");
    // 0001 already exists and counts as updated; 0201 and 0202 are new and count as inserted.
    EXPECT_EQ(results[0].inserted, 2);
    EXPECT_EQ(results[0].updated, 1);
    EXPECT_EQ(results[0].detailRows, 26);
    // A dry run returns its counts yet leaves the snapshot unchanged.
    EXPECT_EQ(everything(dm), before);
}

TEST(ImportChecks, PasswordsStayOutOfExportsAndStoredThroughImportsWithoutThem) {
    PreparedDb db("K", true);
    db.login();
    TdmPayroll& dm = *db;
    for (const char* table : {"payusrs", "paysys"}) {
        const std::string plain = exported(dm, table, false);
        // The header is the text up to the first CRLF, the line end that the export writes.
        const std::string header = plain.substr(0, plain.find("\r\n"));
        // Commas around both the header and the name let only whole field names match, so PASSWORD
        // is not found inside TPASSWORD.
        for (const char* f : {"TPASSWORD", "PASSWORD", "MPASSWORD"})
            EXPECT_EQ(("," + header + ",").find(std::string(",") + f + ","), std::string::npos) << table << ": " << header;
        EXPECT_NE(exported(dm, table, true).find("PASSWORD"), std::string::npos) << table;
    }
    // An export without passwords imported back, also as a replace, keeps every password.
    const std::string users = exported(dm, "payusrs", true), system = exported(dm, "paysys", true);
    // Exports without the password fields go back in once as a plain import and once as a replace;
    // the full exports must still match those taken before, so absent columns leave stored
    // passwords as they were.
    for (bool replace : {false, true}) {
        ImportOptions o;
        o.replace = replace;
        EXPECT_EQ(importTexts(dm, {{"payusrs", exported(dm, "payusrs", false)}, {"paysys", exported(dm, "paysys", false)}}, o),
                  "(accepted)");
        EXPECT_EQ(exported(dm, "payusrs", true), users) << replace;
        EXPECT_EQ(exported(dm, "paysys", true), system) << replace;
    }
}

// The entry windows post through the data module's datasets: the same rules hold there.
TEST(PlausibilityRules, DatasetsRefuseImplausibleValuesAndRowsWithoutEmployee) {
    PreparedDb db("K", true);
    db.login();
    TdmPayroll& dm = *db;
    const std::string before = everything(dm);
    dm.payroll.setFiltered(false);
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* message;
    };
    // -2e12 lies beyond the limit of a million million, which the import test also holds at
    // -1000000000001; 1e12 itself is accepted further down.
    const Case cases[] = {
        {"an amount of 1e308", [&] { dm.payroll.edit(); dm.payroll.setFloat("INSURANCE", 1e308); }, "is not a plausible amount"},
        {"a negative amount above a million million",
         [&] { dm.payroll.edit(); dm.payroll.setFloat("INSURANCE", -2e12); }, "is not a plausible amount"},
        {"a birth date in the year 9999", [&] { dm.payroll.edit(); dm.payroll.setDate("BIRTHDATE", Date(9999, 12, 31)); },
         "9999-12-31 is not a plausible date"},
        {"a date in 1899", [&] { dm.payroll.edit(); dm.payroll.setDate("BIRTHDATE", Date(1899, 12, 31)); }, "is not a plausible date"},
        {"a transaction row of nobody", [&] { dm.Transactions.clearMaster(); dm.Transactions.append(); dm.Transactions.setString("EMPNO", "ZZ99"); },
         "there is no employee ZZ99"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(dm.payroll.locate("EMPNO", Value("0001")));
        c.change();
        // Only the payroll cases put payroll into edit state, so when payroll is not editing, the
        // change went into Transactions, and that is the dataset to post.
        Dataset& d = dm.payroll.editing() ? static_cast<Dataset&>(dm.payroll) : static_cast<Dataset&>(dm.Transactions);
        try {
            d.post();
            ADD_FAILURE() << c.what << " was stored";
        } catch (const EngineError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
        }
        // Cancel drops the refused change, so the next case starts clean and the snapshot at the
        // end still matches.
        d.cancel();
    }
    EXPECT_EQ(everything(dm), before);
    // Values at the limits are kept; employee numbers are kept in capitals.
    ASSERT_TRUE(dm.payroll.locate("EMPNO", Value("0001")));
    dm.payroll.edit();
    // The upper amount limit and the first day of 1900 both lie inside the rules.
    dm.payroll.setFloat("INSURANCE", 1e12);
    dm.payroll.setDate("BIRTHDATE", Date(1900, 1, 1));
    dm.payroll.post();
    EXPECT_EQ(count(dm, "SELECT count(*) FROM payrf01 WHERE EMPNO = '0001' AND INSURANCE = 1e12 AND BIRTHDATE = '1900-01-01'"), 1);
    Table t(dm.db(), "payrf12");
    // Record rules are attached to a table opened outside the module; a payrf12 row for the
    // existing employee 0001 then posts without error.
    dm.AttachRecordRules(t);
    t.open();
    t.append();
    t.setString("EMPNO", "0001");
    t.setString("NAME", "child");
    t.post();
    Table e(dm.db(), "payrf01");
    dm.AttachRecordRules(e);
    e.open();
    e.append();
    // An employee row needs no existing employee; its number 'x7' is stored as X7.
    e.setString("EMPNO", "x7");
    e.post();
    EXPECT_EQ(count(dm, "SELECT count(*) FROM payrf01 WHERE EMPNO = 'X7'"), 1);
}

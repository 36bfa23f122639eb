// The table-engine layer: storage rules, filters, SQL dialect, locate, links, locks,
// transactions and encryption.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "engine/Dataset.h"
#include "support/TempDir.h"

using namespace zuna;

namespace {

// This defines payrf01. ESTATUS, NETT, EMPCAT and HOUSED have defaults ("A", "0", "0", "false") as
// their fourth element, and the other fields have none. The null tests later depend on that split.
// There is a unique primary index on EMPNO and a non-unique payrf01Dept index on department then
// number.
TableDef employees() {
    TableDef t;
    t.name = "payrf01";
    t.fields = {{"EMPNO", FieldType::Text, 4},        {"SURNAME", FieldType::Text, 20},
                {"OTHERNAMES", FieldType::Text, 20},  {"EMPNAME", FieldType::Text, 40},
                {"ESTATUS", FieldType::Text, 1, "A"}, {"EMPJOBT", FieldType::Text, 3},
                {"EMPDEPT", FieldType::Text, 3},      {"BIRTHDATE", FieldType::Date},
                {"TERDATE", FieldType::Date},         {"NETT", FieldType::Float, 0, "0"},
                {"PAYE", FieldType::Float},           {"EMPCAT", FieldType::SmallInt, 0, "0"},
                {"HOUSED", FieldType::Logical, 0, "false"}};
    // The department index lists EMPNO second, so rows within one department come in number order.
    t.indexes = {{"PRIMARY", {"EMPNO"}, true}, {"payrf01Dept", {"EMPDEPT", "EMPNO"}, false}};
    return t;
}

// This defines payrf00 with E1 and loan slot 3 only. It has no ESTATUS field, which the filter
// test relies on to get a refusal.
TableDef transactions() {
    TableDef t;
    t.name = "payrf00";
    t.fields = {{"EMPNO", FieldType::Text, 4}, {"E1", FieldType::Float}, {"LN3", FieldType::Float},
                {"LBAL3", FieldType::Float},   {"L3", FieldType::Float}};
    t.indexes = {{"PRIMARY", {"EMPNO"}, true}};
    return t;
}

TableDef departments() {
    TableDef t;
    t.name = "paydept";
    t.fields = {{"CODE", FieldType::Text, 3}, {"DEPARTMENT", FieldType::Text, 40}};
    t.indexes = {{"PRIMARY", {"CODE"}, true}};
    return t;
}

// RECUR has no default, so a code that never sets it keeps it null.
TableDef paycodes() {
    TableDef t;
    t.name = "payrf03";
    t.fields = {{"FNO", FieldType::SmallInt}, {"FNAME", FieldType::Text, 20}, {"RECUR", FieldType::Logical}};
    t.indexes = {{"PRIMARY", {"FNO"}, true}};
    return t;
}

// Each test gets a new database in its own temporary folder. It holds four employees: 0003 is
// departed with a 2009 termination, and 0004 has no birth date. There are transaction rows for
// 0001, 0002 and 0004, two departments and three pay codes.
struct Fixture : ::testing::Test {
    test::TempDir dir;
    std::unique_ptr<Database> db;

    void SetUp() override {
        db = Database::create(dir.str());
        db->createTable(employees());
        db->createTable(transactions());
        db->createTable(departments());
        db->createTable(paycodes());
        Table e(*db, "payrf01");
        e.open();
        struct Row {
            const char *no, *sur, *oth, *st, *job, *dept, *birth, *ter;
            double nett, paye;
        };
        const Row rows[] = {
            {"0001", "KAMAU", "JOHN", "A", "005", "001", "1970-03-14", nullptr, 25000, 3000},
            {"0002", "OTIENO", "MARY", "A", "003", "002", "1985-07-01", nullptr, 18000, 0},
            {"0003", "WANJIRU", "JOSEPH", "D", "005", "001", "1960-12-31", "2009-05-31", 0, 0},
            {"0004", "MUSA", "ALI", "A", "005", "002", nullptr, nullptr, 31000, 5200},
        };
        for (const auto& r : rows) {
            // Each row goes through append, setters and post. Null birth and termination dates are
            // simply not written, so those fields stay null.
            e.append();
            e.setString("EMPNO", r.no);
            e.setString("SURNAME", r.sur);
            e.setString("OTHERNAMES", r.oth);
            e.setString("EMPNAME", std::string(r.sur) + " " + r.oth);
            e.setString("ESTATUS", r.st);
            e.setString("EMPJOBT", r.job);
            e.setString("EMPDEPT", r.dept);
            if (r.birth) e.setString("BIRTHDATE", r.birth);
            if (r.ter) e.setString("TERDATE", r.ter);
            e.setFloat("NETT", r.nett);
            e.setFloat("PAYE", r.paye);
            e.post();
        }
        Table t(*db, "payrf00");
        t.open();
        const std::pair<const char*, double> tr[] = {{"0001", 20000}, {"0002", 15000}, {"0004", 30000}};
        for (auto [no, e1] : tr) {
            t.append();
            t.setString("EMPNO", no);
            t.setFloat("E1", e1);
            t.post();
        }
        // first() lands on 0001, the lowest key. Only 0001 gets a loan balance, and every other
        // loan field stays null.
        t.first();
        t.edit();
        t.setFloat("LBAL3", 500);  // 0001 has a loan balance in slot 3
        t.post();
        Table d(*db, "paydept");
        d.open();
        for (auto [c, n] : {std::pair{"001", "Finance"}, std::pair{"002", "Operations"}}) {
            d.append();
            d.setString("CODE", c);
            d.setString("DEPARTMENT", n);
            d.post();
        }
        Table p(*db, "payrf03");
        p.open();
        // A third value of -1 means RECUR is never written, so code 26 keeps a null logical. The
        // filter and SQL cases check how that reads.
        for (auto [f, n, r] : {std::tuple{1, "Basic Pay", 0}, std::tuple{5, "Overtime", 1}, std::tuple{26, "Advance", -1}}) {
            p.append();
            p.setInteger("FNO", f);
            p.setString("FNAME", n);
            if (r >= 0) p.setBoolean("RECUR", r == 1);
            p.post();
        }
    }

    // This returns the key column of every row that passes the filter, in the table's order. The
    // filter text and switch are set before open, so the first fetch is already filtered.
    std::vector<std::string> keysWhere(const std::string& table, const std::string& key, const std::string& filter) {
        Table t(*db, table);
        t.setFilter(filter);
        t.setFiltered(true);
        t.open();
        std::vector<std::string> out;
        for (t.first(); !t.eof(); t.next()) out.push_back(t.asString(key));
        return out;
    }
};

using Keys = std::vector<std::string>;

TEST_F(Fixture, FiltersSelectTheRowsTheSystemExpects) {
    struct Case {
        const char* table;
        const char* key;
        const char* filter;
        Keys expected;
    };
    // The null-date cases rest on 0004, which has no birth date. It is counted as before 1980 and
    // never as after.
    const Case cases[] = {
        {"payrf01", "EMPNO", "Estatus='A'", {"0001", "0002", "0004"}},
        {"payrf01", "EMPNO", "Estatus = 'A' and Empjobt = '005'", {"0001", "0004"}},
        {"payrf01", "EMPNO", "Contains(Empname,'JO')", {"0001", "0003"}},
        {"payrf01", "EMPNO", "Estatus = 'A' or Year(Terdate)= 2009", {"0001", "0002", "0003", "0004"}},
        {"payrf01", "EMPNO", "Year(Terdate) = 2009", {"0003"}},
        {"payrf01", "EMPNO", "not (nett > 20000)", {"0002", "0003"}},
        {"payrf01", "EMPNO", "PAYE <> 0 and NETT >= 25000", {"0001", "0004"}},
        {"payrf01", "EMPNO", "Month(BIRTHDATE) = 7", {"0002"}},
        // A null date is no date: it is before any date and equals none.
        {"payrf01", "EMPNO", "Birthdate < '01/01/1980'", {"0001", "0003", "0004"}},
        {"payrf01", "EMPNO", "Birthdate > '01/01/1980'", {"0002"}},
        {"payrf01", "EMPNO", "TERDATE is null", {"0001", "0002", "0004"}},
        // Logicals: never-written reads as false.
        {"payrf03", "FNO", "Recur <> false", {"5"}},
        {"payrf03", "FNO", "Recur = false", {"1", "26"}},
        {"payrf03", "FNO", "RECUR = TRUE", {"5"}},
        // Null amounts count as 0.
        {"payrf00", "EMPNO", "Estatus = 'A' and (LN3<> 0 or LBAL3<> 0 or L3<>0)", {}},
        {"payrf00", "EMPNO", "(LN3<> 0 or LBAL3<> 0 or L3<>0)", {"0001"}},
        {"payrf00", "EMPNO", "LN3 = 0", {"0001", "0002", "0004"}},
    };
    // Filters naming Estatus on payrf00 are checked for refusal instead, because that table has no
    // such field. The error is expected from open, where the filter is first applied.
    for (const auto& c : cases) {
        if (std::string(c.filter).find("Estatus") != std::string::npos && std::string(c.table) == "payrf00") {
            // payrf00 has no Estatus: the filter is refused, naming the field.
            Table t(*db, c.table);
            t.setFilter(c.filter);
            t.setFiltered(true);
            EXPECT_THROW(t.open(), EngineError) << c.filter;
            continue;
        }
        // Rows come in primary-key order, so each expected list is sorted by key.
        EXPECT_EQ(keysWhere(c.table, c.key, c.filter), c.expected) << c.filter;
    }
}

// The filter text and the filtered switch act independently. Text alone changes nothing, new text
// applies at once while the switch is on, and switching off brings back all four rows.
TEST_F(Fixture, FilterSwitchAndTextAreIndependent) {
    Table t(*db, "payrf01");
    t.setFilter("Estatus='A'");
    t.open();
    EXPECT_EQ(t.recordCount(), 4);  // text set, switch off
    t.setFiltered(true);
    EXPECT_EQ(t.recordCount(), 3);
    t.setFilter("Estatus = 'D'");
    EXPECT_EQ(t.recordCount(), 1);
    t.setFiltered(false);
    EXPECT_EQ(t.recordCount(), 4);
}

// Every bad filter must raise EngineError. The message must contain the whole filter text and the
// word "position".
TEST_F(Fixture, BadFilterIsAnErrorQuotingTheTextAndPosition) {
    const char* bad[] = {"Estatus = ", "Estatus = 'A' and", "Nosuchfield = 1", "Estatus = 'A", "(Estatus = 'A'",
                         "Frobnicate(Empno)", "Estatus == 'A'"};
    Table t(*db, "payrf01");
    t.open();
    for (const char* f : bad) {
        try {
            t.setFilter(f);
            t.setFiltered(true);
            // Either setFilter or setFiltered may throw. Reaching this line means neither refused
            // the text.
            ADD_FAILURE() << "accepted: " << f;
        } catch (const EngineError& e) {
            std::string m = e.what();
            EXPECT_NE(m.find(f), std::string::npos) << m;
            EXPECT_NE(m.find("position"), std::string::npos) << m;
        }
        // Switching off after each case means the next text starts on an unfiltered table.
        t.setFiltered(false);
    }
    // The table still works after a refused filter.
    t.setFilter("");
    EXPECT_EQ(t.recordCount(), 4);
}

// These SQL texts are written as the system writes them: trailing semicolons, newlines, comma
// joins, :name parameters, + for joining text, Contains, month and year, Recur = true and d/m/y
// date text. When a case fails, the rewritten text from adaptedSql() is printed with it.
TEST_F(Fixture, SqlTextsOfTheSystemRunAsTheyStand) {
    struct Case {
        std::string sql;
        std::vector<std::pair<std::string, Value>> params;
        std::string column;
        Keys expected;
    };
    // In the select * case, both tables have EMPNO, so the second one, from payrf01, is named
    // EMPNO_1. The Gross values are 25000 + 3000 = 28000, 18000 + 0 and 31000 + 5200 = 36200, read
    // back as text without decimals.
    const Case cases[] = {
        {"SELECT empno, empname, nett, paye, Estatus, code, department\nfrom payrf01 a, paydept b\nwhere a.empdept = "
         "b.code\nand paye > 0 \norder by a.empdept,a.empno;",
         {}, "department", {"Finance", "Operations"}},
        {"SELECT empno, birthdate from payrf01 a, paydept b where a.empdept = b.code and month(Birthdate) = :pmonth "
         "order by a.empdept,a.empno;",
         {{"pmonth", Value("07")}}, "empno", {"0002"}},
        {"select trim(Surname)+','+trim(Othernames) as Names from payrf01 order by empno", {}, "Names",
         {"KAMAU,JOHN", "OTIENO,MARY", "WANJIRU,JOSEPH", "MUSA,ALI"}},
        {"select empno, nett + paye as Gross, nett*2 as Twice from payrf01 where Estatus = 'A' order by empno", {},
         "Gross", {"28000", "18000", "36200"}},
        {"Select * from payrf00 a, payrf01 b where a.Empno = b.Empno And b.Estatus = 'A' Order by a.empno", {},
         "EMPNO_1", {"0001", "0002", "0004"}},
        {"select fno from payrf03 where fno between 1 and 25 order by fno", {}, "fno", {"1", "5"}},
        {"select fno from payrf03 where fno in (1, 26) order by fno", {}, "fno", {"1", "26"}},
        {"select fno from payrf03 where Recur = true", {}, "fno", {"5"}},
        {"select empno from payrf01 where terdate > '01/01/2009'", {}, "empno", {"0003"}},
        {"select empno from payrf01 where year(terdate) = :y and Contains(empname, 'jos')", {{"y", Value(2009)}},
         "empno", {"0003"}},
    };
    // Parameters are bound by name before open. The text "07" for :pmonth must still match birth
    // month 7.
    for (const auto& c : cases) {
        Query q(*db, c.sql);
        for (auto& [n, v] : c.params) q.setParam(n, v);
        q.open();
        Keys got;
        for (q.first(); !q.eof(); q.next()) got.push_back(q.asString(c.column));
        EXPECT_EQ(got, c.expected) << c.sql << "\nadapted: " << q.adaptedSql();
    }
}

// The query's result can be filtered like a table, giving three active rows, but it cannot be
// edited.
TEST_F(Fixture, QueryResultsAreReadOnlyFilterableAndErrorsQuoteTheText) {
    Query q(*db, "select empno, estatus from payrf01 order by empno");
    q.setFilter("Estatus = 'A'");
    q.setFiltered(true);
    q.open();
    EXPECT_EQ(q.recordCount(), 3);
    EXPECT_THROW(q.edit(), EngineError);
    // The misspelt keyword must produce an error that quotes the text around it.
    Query bad(*db, "select empno frm payrf01");
    try {
        bad.open();
        FAIL();
    } catch (const EngineError& e) {
        EXPECT_NE(std::string(e.what()).find("frm payrf01"), std::string::npos) << e.what();
    }
    // A parameter that was never set makes open fail rather than run with an empty value.
    Query missing(*db, "select empno from payrf01 where empno = :no");
    EXPECT_THROW(missing.open(), EngineError);
}

// The result rows are held packed: every kind of value reads back as it was stored, through a
// filter, backwards and after a reopen.
TEST_F(Fixture, QueryRowsReadBackExactlyWhateverTheirKind) {
    // Each column holds a different kind of value: null, integer, float, three raw bytes, empty
    // text, and text with an embedded zero byte. Rows come in descending number order, and only
    // the three active ones pass the filter.
    Query q(*db, "select empno, null as nothing, 7 as seven, 2745.65 as amount, x'00ff10' as bytes, "
                 "'' as empty, estatus, 'line ' || empno || char(0) || 'tail' as withnul from payrf01 order by empno desc");
    q.setFilter("Estatus = 'A'");
    q.setFiltered(true);
    // The second round reopens after close and must give the same results.
    for (int round = 0; round < 2; ++round) {
        q.open();
        ASSERT_EQ(q.recordCount(), 3);
        std::vector<std::string> seen;
        for (q.first(); !q.eof(); q.next()) {
            seen.push_back(q.asString("EMPNO"));
            EXPECT_TRUE(q.value(q.field("NOTHING")).isNull());
            EXPECT_EQ(q.value(q.field("SEVEN")).kind(), Value::Kind::Int);
            EXPECT_EQ(q.asInteger("SEVEN"), 7);
            EXPECT_EQ(q.asFloat("AMOUNT"), 2745.65);
            // All three bytes, including the zero byte, must come back through text() unchanged.
            EXPECT_EQ(q.value(q.field("BYTES")).text(), std::string("\x00\xff\x10", 3));
            EXPECT_EQ(q.value(q.field("EMPTY")).kind(), Value::Kind::Text);
            // 'line ' has 5 characters, the number 4, char(0) 1 and 'tail' 4, which makes 14. The
            // zero byte must not end the text.
            EXPECT_EQ(q.value(q.field("WITHNUL")).text().size(), 5 + 4 + 1 + 4u);
        }
        // Moving to last and then to prior must agree with the forward walk over the filtered
        // rows.
        q.last();
        EXPECT_EQ(q.asString("EMPNO"), seen.back());
        q.prior();
        EXPECT_EQ(q.asString("EMPNO"), seen[seen.size() - 2]);
        q.close();
    }
}

TEST_F(Fixture, StoredValuesFollowTheirFieldTypes) {
    Table t(*db, "payrf01");
    t.open();
    ASSERT_TRUE(t.locate("EMPNO", Value("0002")));
    t.edit();
    // The field width is 20, so the 26 letters are cut to their first 20. Cutting is not an error.
    t.setString("SURNAME", "ABCDEFGHIJKLMNOPQRSTUVWXYZ");  // cut to 20
    t.setString("EMPNO", "0002");
    // Refused values name table, field and value and leave the field as it was.
    struct Bad {
        const char* field;
        Value v;
    };
    // Each value is refused for its field: 40000 for the small integer, text that is no number, 31
    // February, a word as a date, and a word as a logical. The error must name the table, the
    // field and the value.
    const Bad bads[] = {{"EMPCAT", Value(40000)},         {"EMPCAT", Value("abc")}, {"NETT", Value("12x")},
                        {"BIRTHDATE", Value("31/02/2009")}, {"BIRTHDATE", Value("yesterday")}, {"HOUSED", Value("maybe")}};
    for (const auto& b : bads) {
        try {
            t.setValue(b.field, b.v);
            ADD_FAILURE() << b.field << " accepted " << b.v.toString();
        } catch (const EngineError& e) {
            std::string m = e.what();
            EXPECT_NE(m.find(b.field), std::string::npos) << m;
            EXPECT_NE(m.find("payrf01"), std::string::npos) << m;
            EXPECT_NE(m.find(b.v.toString()), std::string::npos) << m;
        }
    }
    // Date text is read day first, so "07/01/1985" is 7 January 1985.
    t.setString("BIRTHDATE", "07/01/1985");
    // A float without a fraction is accepted into the small integer as 2.
    t.setValue("EMPCAT", Value(2.0));
    t.post();
    // refresh rereads the posted row, so the checks below see what was stored.
    t.refresh();
    EXPECT_EQ(t.asString("SURNAME"), "ABCDEFGHIJKLMNOPQRST");
    EXPECT_EQ(t.asDate("BIRTHDATE"), Date(1985, 1, 7));
    EXPECT_EQ(t.asInteger("EMPCAT"), 2);
    // Never-written is null, not 0; but reads as 0 where amounts are read.
    EXPECT_TRUE(t.isNull("TERDATE"));
    t.append();
    t.setString("EMPNO", "0009");
    t.post();
    // PAYE has no default, so it stays null yet reads as 0.0. NETT, ESTATUS and HOUSED took their
    // defaults of 0, "A" and false.
    EXPECT_TRUE(t.isNull("PAYE"));
    EXPECT_FALSE(t.isNull("NETT"));  // new-record value 0
    EXPECT_EQ(t.asFloat("PAYE"), 0.0);
    EXPECT_EQ(t.asString("ESTATUS"), "A");
    EXPECT_FALSE(t.asBoolean("HOUSED"));
    // A field explicitly set to null on a new record stays null; it does not take the new-record value.
    t.append();
    t.setString("EMPNO", "0010");
    // An explicit null on a new record wins over the field's default, while unset fields such as
    // ESTATUS still take theirs.
    t.setNull("NETT");
    t.post();
    t.refresh();
    ASSERT_TRUE(t.locate("EMPNO", Value("0010")));
    EXPECT_TRUE(t.isNull("NETT"));
    EXPECT_EQ(t.asString("ESTATUS"), "A");
    // Width is counted in characters, not bytes.
    t.edit();
    // EMPNO is four characters wide. Five multi-byte characters are cut to the first four
    // characters, not four bytes.
    t.setString("EMPNO", "ÄÖÜßX");
    EXPECT_EQ(t.asString("EMPNO"), "ÄÖÜß");
    t.cancel();
}

// A new payusrs table is used to show that a plain locate compares every field with case, and that
// options relax this.
TEST_F(Fixture, LocateIsExactUnlessAskedOtherwise) {
    TableDef users;
    users.name = "payusrs";
    users.fields = {{"USER", FieldType::Text, 10}, {"TPassWord", FieldType::Text, 10}};
    users.indexes = {{"PRIMARY", {"USER"}, true}};
    db->createTable(users);
    Table u(*db, "payusrs");
    u.open();
    u.append();
    u.setString("USER", "admin");
    u.setString("TPassWord", "secret");
    u.post();
    u.append();
    u.setString("USER", "CLERK");
    u.setString("TPassWord", "PW");
    u.post();
    // A plain locate matches case exactly in every field. Upper-case "ADMIN" fails on the user
    // name, and "admin" with "SECRET" fails on the password.
    EXPECT_FALSE(u.locate("User;TPassWord", {Value("ADMIN"), Value("SECRET")}));
    EXPECT_FALSE(u.locate("User;TPassWord", {Value("admin"), Value("SECRET")}));
    EXPECT_TRUE(u.locate("User;TPassWord", {Value("CLERK"), Value("PW")}));
    EXPECT_EQ(u.recNo(), 2);
    // With caseInsensitive, "ADMIN" finds the stored "admin". With partialKey, "CL" matches as a
    // prefix of "CLERK".
    EXPECT_TRUE(u.locate("User", Value("ADMIN"), {.caseInsensitive = true}));
    EXPECT_EQ(u.asString("USER"), "admin");
    EXPECT_TRUE(u.locate("User", Value("CL"), {.caseInsensitive = false, .partialKey = true}));
    EXPECT_EQ(u.asString("USER"), "CLERK");

    // Several matches: the first in the current order; a filtered-out row is not found.
    Table e(*db, "payrf01");
    e.setFilter("Estatus='A'");
    e.setFiltered(true);
    e.open();
    // In department order with the active filter, the first row with department 002 is 0002, ahead
    // of 0004.
    e.setIndexName("payrf01Dept");
    ASSERT_TRUE(e.locate("EMPDEPT", Value("002")));
    EXPECT_EQ(e.asString("EMPNO"), "0002");
    // 0003 exists but is filtered out, so locate does not find it.
    EXPECT_FALSE(e.locate("EMPNO", Value("0003")));
    // findKey searches the current index, so "001" matches its leading field, EMPDEPT, and lands
    // on 0001.
    EXPECT_TRUE(e.findKey({Value("001")}));
    EXPECT_EQ(e.asString("EMPNO"), "0001");
    EXPECT_THROW(e.locate("FNO", Value(1)), EngineError);  // no such field
}

// The same rows are read in three orders: primary, the department index, and an ad hoc order by
// surname.
TEST_F(Fixture, IndexesOrderTheRows) {
    Table e(*db, "payrf01");
    e.open();
    Keys natural, dept, byName;
    for (e.first(); !e.eof(); e.next()) natural.push_back(e.asString("EMPNO"));
    e.setIndexName("payrf01Dept");
    for (e.first(); !e.eof(); e.next()) dept.push_back(e.asString("EMPNO"));
    e.setIndexFields("Surname");
    for (e.first(); !e.eof(); e.next()) byName.push_back(e.asString("EMPNO"));
    EXPECT_EQ(natural, (Keys{"0001", "0002", "0003", "0004"}));
    // Department 001 holds 0001 and 0003, and 002 holds 0002 and 0004. Alphabetical surnames give
    // 0001, 0004, 0002, 0003.
    EXPECT_EQ(dept, (Keys{"0001", "0003", "0002", "0004"}));
    EXPECT_EQ(byName, (Keys{"0001", "0004", "0002", "0003"}));
    EXPECT_THROW(e.setIndexName("NoSuchIndex"), EngineError);
    // Index names match in any letter case.
    e.setIndexName("Primary");  // any letter case
    // Right after last(), eof is already true while the last row, 0004 at record number 4, is
    // still readable.
    e.last();
    EXPECT_TRUE(e.eof());
    EXPECT_EQ(e.asString("EMPNO"), "0004");
    EXPECT_EQ(e.recNo(), 4);
}

// The detail payrf00 follows the master through EMPNO. As the master moves over the active rows,
// the detail shows only the matching transaction row.
TEST_F(Fixture, DetailFollowsItsMaster) {
    Table m(*db, "payrf01");
    m.setFilter("Estatus='A'");
    m.setFiltered(true);
    m.open();
    Table d(*db, "payrf00");
    // The first EMPNO is the master's field and the second the detail's; here both are named
    // EMPNO.
    d.setMaster(&m, "EMPNO", "EMPNO");
    d.open();
    Keys seen;
    for (m.first(); !m.eof(); m.next()) {
        ASSERT_EQ(d.recordCount(), 1);
        EXPECT_EQ(d.asString("EMPNO"), m.asString("EMPNO"));
        seen.push_back(d.asString("EMPNO") + "=" + d.asString("E1"));
    }
    EXPECT_EQ(seen, (Keys{"0001=20000", "0002=15000", "0004=30000"}));
    // A new detail row takes the master's key.
    ASSERT_TRUE(m.locate("EMPNO", Value("0002")));
    // A row appended to the detail takes the master's current key, 0002, before anything is set.
    d.append();
    EXPECT_EQ(d.asString("EMPNO"), "0002");
    d.cancel();
    // The master without a detail row shows none.
    m.setFiltered(false);
    // The filter is off so the departed 0003 can be reached. It has no transaction row, so the
    // detail is empty and at eof.
    ASSERT_TRUE(m.locate("EMPNO", Value("0003")));
    EXPECT_EQ(d.recordCount(), 0);
    EXPECT_TRUE(d.eof());
}

// DeptName is looked up in paydept through EMPDEPT. Names is filled by onCalcFields. Both are
// worked out again on every fetch and during an edit.
TEST_F(Fixture, CalculatedAndLookupFieldsAreComputedOnEachFetch) {
    Table e(*db, "payrf01");
    // The lookup maps this table's EMPDEPT to paydept.CODE and shows DEPARTMENT from the matching
    // row.
    e.addLookupField({"DeptName", FieldType::Text, 40}, "EMPDEPT", "paydept", "CODE", "DEPARTMENT");
    e.addCalculatedField({"Names", FieldType::Text, 100});
    e.onCalcFields = [](Dataset& ds) {
        ds.setString("Names", ds.asString("SURNAME") + "," + ds.asString("OTHERNAMES"));
    };
    e.open();
    EXPECT_EQ(e.asString("DeptName"), "Finance");
    EXPECT_EQ(e.asString("Names"), "KAMAU,JOHN");
    e.next();
    EXPECT_EQ(e.asString("DeptName"), "Operations");
    e.edit();
    e.setString("EMPDEPT", "001");
    e.setString("SURNAME", "ODHIAMBO");
    // While editing, changing EMPDEPT to 001 makes the lookup show Finance before any post.
    EXPECT_EQ(e.asString("DeptName"), "Finance");  // follows the edit
    EXPECT_EQ(e.asString("Names"), "ODHIAMBO,MARY");
    // A calculated field cannot be set from outside the calculation handler.
    EXPECT_THROW(e.setString("Names", "x"), EngineError);
    e.cancel();
    // cancel drops the edits, so Names is worked out again from the stored surname.
    EXPECT_EQ(e.asString("Names"), "OTIENO,MARY");
}

// Event hooks are recorded in order. onNewRecord fills a default job title, and beforePost refuses
// an empty employee number.
TEST_F(Fixture, EventsRunAroundPostCancelAndNewRecord) {
    Table e(*db, "payrf01");
    std::vector<std::string> log;
    e.onNewRecord = [&](Dataset& ds) {
        log.push_back("new");
        ds.setString("EMPJOBT", "000");
    };
    e.beforePost = [&](Dataset& ds) {
        log.push_back("beforePost");
        if (ds.asString("EMPNO").empty()) throw EngineError("Employee number required");
    };
    e.afterPost = [&](Dataset&) { log.push_back("afterPost"); };
    e.beforeCancel = [&](Dataset&) { log.push_back("beforeCancel"); };
    e.open();
    e.append();
    EXPECT_EQ(e.asString("EMPJOBT"), "000");
    // The throw from beforePost stops the post. The dataset stays in Insert with its changes until
    // it is cancelled.
    EXPECT_THROW(e.post(), EngineError);
    EXPECT_EQ(e.state(), DatasetState::Insert);  // the record keeps its changes until cancelled
    e.cancel();
    // afterPost never ran because the post failed. beforeCancel ran once, and the count is
    // unchanged.
    EXPECT_EQ(log, (Keys{"new", "beforePost", "beforeCancel"}));
    EXPECT_EQ(e.recordCount(), 4);
    // Moving off an edited record posts it.
    e.first();
    e.edit();
    e.setFloat("NETT", 1234.5);
    // Moving off a record that is being edited posts it implicitly, so the new NETT is stored.
    e.next();
    e.first();
    EXPECT_EQ(e.asFloat("NETT"), 1234.5);
    // A key violation is an error; nothing is written.
    e.append();
    e.setString("EMPNO", "0002");
    // 0002 already exists, so the unique primary index refuses the post.
    EXPECT_THROW(e.post(), EngineError);
    e.cancel();
    EXPECT_EQ(e.recordCount(), 4);
}

// This covers deleting a row, copying the current view to a new table, and emptying a table.
TEST_F(Fixture, DeleteEmptyAndCopy) {
    Table e(*db, "payrf01");
    e.open();
    ASSERT_TRUE(e.locate("EMPNO", Value("0002")));
    e.remove();
    EXPECT_EQ(e.recordCount(), 3);
    // After 0002 is removed, the next row in order, 0003, becomes current.
    EXPECT_EQ(e.asString("EMPNO"), "0003");  // the next row becomes current
    e.setFilter("Estatus='A'");
    e.setFiltered(true);
    // Only the filtered view is copied. After removing 0002, the active rows left are 0001 and
    // 0004, giving 2. The copy keeps a primary index, and copying to a name that already exists is
    // refused.
    e.copyTable("PayM012009");
    Table a(*db, "PayM012009");
    a.open();
    EXPECT_EQ(a.recordCount(), 2);  // the rows of the current view
    EXPECT_THROW(e.copyTable("PayM012009"), EngineError);
    EXPECT_TRUE(a.definition().primary() != nullptr);
    // Emptying needs exclusive use.
    EXPECT_THROW(a.emptyTable(), EngineError);
    a.close();
    a.setExclusive(true);
    a.open();
    a.emptyTable();
    EXPECT_EQ(a.recordCount(), 0);
}

// Two datasets on one table in one connection see each other's posts straight away.
TEST_F(Fixture, DatasetsOnOneTableSeeOneTruth) {
    Table a(*db, "payrf01");
    Table b(*db, "payrf01");
    a.open();
    b.open();
    ASSERT_TRUE(b.locate("EMPNO", Value("0004")));
    a.last();
    a.edit();
    a.setFloat("NETT", 99);
    a.post();
    // b is on 0004, the row a edited through last(), so it reads the new NETT without a refresh.
    EXPECT_EQ(b.asFloat("NETT"), 99);
    a.append();
    a.setString("EMPNO", "0005");
    a.post();
    EXPECT_EQ(b.recordCount(), 5);
    // The append changes b's count to 5 without moving b off its row.
    EXPECT_EQ(b.asString("EMPNO"), "0004");  // b stays on its record
    // A query sees what was posted.
    Query q(*db, "select count(*) as n from payrf01");
    q.open();
    EXPECT_EQ(q.asInteger("n"), 5);
}

// Exclusive open is refused while another dataset holds the table shared. It succeeds once that
// dataset closes.
TEST_F(Fixture, ExclusiveOpenIsRefusedWhileOthersHoldTheTable) {
    Table shared(*db, "payrf00");
    shared.open();
    Table ex(*db, "payrf00");
    ex.setExclusive(true);
    // The error message must name the table that is held.
    try {
        ex.open();
        FAIL() << "exclusive open while shared";
    } catch (const EngineError& e) {
        EXPECT_NE(std::string(e.what()).find("payrf00"), std::string::npos);
    }
    shared.close();
    ex.open();
    // Another process: both shared and exclusive opens fail at once while we hold it exclusively.
    std::string folder = dir.str();
    // The child opens the database with the same key. It exits with 1 if it could open the held
    // payrf00, with 2 if payrf01 is not readable with four rows, and with 3 on any other
    // exception.
    pid_t pid = fork();
    if (pid == 0) {
        int code = 0;
        try {
            auto other = Database::open(folder, db->key());
            Table t(*other, "payrf00");
            try {
                t.open();
                code = 1;
            } catch (const EngineError&) {
            }
            Table t2(*other, "payrf01");  // other tables are free
            t2.open();
            if (t2.recordCount() != 4) code = 2;
        } catch (...) {
            code = 3;
        }
        // _exit leaves the child without running exit handlers and destructors inherited from the
        // test process.
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ex.close();
    // And a second process holding it shared stops our exclusive open.
    int pipefd[2];
    // The pipe orders the steps. The parent blocks on read until the child has opened payrf00
    // shared and written one byte. The child then keeps it open for two seconds.
    ASSERT_EQ(pipe(pipefd), 0);
    pid = fork();
    if (pid == 0) {
        auto other = Database::open(folder, db->key());
        Table t(*other, "payrf00");
        t.open();
        char c = 'x';
        (void)!write(pipefd[1], &c, 1);
        // The child holds the table while sleeping, which keeps it open during the parent's
        // exclusive attempt.
        sleep(2);
        _exit(0);
    }
    char c;
    ASSERT_EQ(read(pipefd[0], &c, 1), 1);
    Table ex2(*db, "payrf00");
    ex2.setExclusive(true);
    EXPECT_THROW(ex2.open(), EngineError);
    // Killing the child and waiting for it releases its hold. The following exclusive open then
    // succeeds without an explicit close on the other side.
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    ex2.open();  // released when the other process ended
    close(pipefd[0]);
    close(pipefd[1]);
}

// A Transaction destroyed by an exception before commit undoes row edits, an append, a created
// table and a dropped table.
TEST_F(Fixture, TransactionLeftByAnExceptionRollsBackEverything) {
    Table e(*db, "payrf01");
    e.open();
    try {
        Transaction t(*db);
        for (e.first(); !e.eof(); e.next()) {
            e.edit();
            e.setFloat("NETT", 1);
            e.post();
        }
        e.append();
        e.setString("EMPNO", "0100");
        e.post();
        db->createTable(TableDef{"PayM022009", {{"EMPNO", FieldType::Text, 4}}, {}});
        db->dropTable("paydept");
        throw std::runtime_error("failure half-way");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(db->tableExists("PayM022009"));
    EXPECT_TRUE(db->tableExists("paydept"));
    EXPECT_EQ(e.recordCount(), 4);
    double total = 0;
    for (e.first(); !e.eof(); e.next()) total += e.asFloat("NETT");
    // These are the original NETT values: 25000 + 18000 + 0 + 31000 = 74000.
    EXPECT_EQ(total, 25000 + 18000 + 0 + 31000);
    // A committed one lands, also when read from another connection.
    {
        Transaction t(*db);
        e.first();
        e.edit();
        e.setFloat("NETT", 7);
        e.post();
        t.commit();
    }
    // A second connection reads 7 for 0001, so the committed write reached the database file.
    auto other = Database::open(dir.str(), db->key());
    Table o(*other, "payrf01");
    o.open();
    EXPECT_EQ(o.asFloat("NETT"), 7);
}

// Inside an open transaction, posts are already visible to another dataset on the same connection
// and to a query.
TEST_F(Fixture, RowsPostedInATransactionAreReadThroughByEveryone) {
    Table a(*db, "payrf01");
    Table b(*db, "payrf01");
    a.open();
    b.open();
    Transaction t(*db);
    a.edit();
    a.setFloat("NETT", 11);
    a.post();
    a.edit();
    a.setFloat("PAYE", 22);
    a.post();  // held back: one write for both posts
    // b was opened on the first row, 0001, which is the row a edited.
    EXPECT_EQ(b.asFloat("NETT"), 11);
    Query q(*db, "select sum(paye) as p from payrf01");
    q.open();
    // 0001's PAYE is now 22, and the others are 0, 0 and 5200, for a total of 5222.
    EXPECT_EQ(q.asFloat("p"), 22 + 0 + 0 + 5200);
    t.commit();
}

// This checks three things. Creating over an existing database is refused. registerPassword
// accepts only the database's own key. The file on disk must not start with the plain SQLite
// header, and opening with a wrong key fails.
TEST(Database, EncryptedAndRefusesWhatIsNotADatabase) {
    test::TempDir dir;
    std::string key;
    {
        auto db = Database::create(dir.str());
        key = db->key();
        db->createTable(employees());
        EXPECT_THROW(Database::create(dir.str()), EngineError);  // never over an existing one
        EXPECT_THROW(db->registerPassword("payrf01", "WRONG"), EngineError);
        db->registerPassword("PayBranch", db->key());
    }
    // The first 16 bytes of the database file are read to compare with the SQLite header text.
    std::ifstream in(dir.sub("zuna.db"), std::ios::binary);
    std::string head(16, '\0');
    in.read(head.data(), 16);
    EXPECT_NE(head.substr(0, 15), "SQLite format 3");
    EXPECT_THROW(Database::open(dir.str(), "WRONG"), EngineError);
    EXPECT_NO_THROW(Database::open(dir.str(), key));
    // Missing folder, folder without a database, a foreign file: errors, nothing created.
    EXPECT_THROW(Database::open(dir.sub("missing"), key), EngineError);
    EXPECT_FALSE(std::filesystem::exists(dir.sub("missing")));
    test::TempDir empty;
    EXPECT_THROW(Database::open(empty.str(), key), EngineError);
    EXPECT_FALSE(std::filesystem::exists(empty.sub("zuna.db")));
    // The foreign file is plain text, and the error must say it is not a database of this kind.
    std::ofstream(empty.sub("zuna.db")) << "this is not a database at all, just some text to fill a page";
    try {
        Database::open(empty.str(), key);
        FAIL();
    } catch (const EngineError& e) {
        EXPECT_NE(std::string(e.what()).find("not a Zuna database"), std::string::npos) << e.what();
    }
}

// The environment variable naming a data folder wins. Without it, the alias in the ini file found
// through the other variable is used.
TEST(Database, AliasIsFoundFromEnvironmentThenIniFiles) {
    test::TempDir dir;
    std::ofstream(dir.sub("zuna.ini")) << "[Aliases]\nZuna=data/here\n";
    unsetenv("ZUNA_DATA");
    setenv("ZUNA_INI", dir.str().c_str(), 1);
    // The alias path in the ini file is relative and resolves against the ini file's folder.
    EXPECT_EQ(Database::resolveAlias(), dir.sub("data/here"));
    setenv("ZUNA_DATA", "/tmp/zuna-explicit", 1);
    EXPECT_EQ(Database::resolveAlias(), "/tmp/zuna-explicit");
    unsetenv("ZUNA_DATA");
    unsetenv("ZUNA_INI");
}

// Serial numbers count days from 30 December 1899 as day 0, so 1 January 2009 is 39814, and
// fromSerial reverses this.
TEST(Dates, SerialsLeapYearsAndParsing) {
    // Day 0 is 30 December 1899, which fixes the origin of every serial below.
    EXPECT_EQ(Date(1899, 12, 30).serial(), 0);
    EXPECT_EQ(Date(2009, 1, 1).serial(), 39814);
    EXPECT_EQ(Date::fromSerial(39814), Date(2009, 1, 1));
    EXPECT_EQ(daysInMonth(2012, 2), 29);
    // 2100 is a century year not divisible by 400, so February has 28 days, while 2000 has 29.
    EXPECT_EQ(daysInMonth(2100, 2), 28);
    EXPECT_EQ(daysInMonth(2000, 2), 29);
    EXPECT_EQ(Date::parse("31/01/2009"), Date(2009, 1, 31));
    EXPECT_EQ(Date::parse("2009-01-31"), Date(2009, 1, 31));
    // Text is parsed only as d/m/y or y-m-d. An impossible day or the y/m/d form gives an empty
    // result.
    EXPECT_FALSE(Date::parse("29/02/2009").has_value());
    EXPECT_FALSE(Date::parse("2009/01/31").has_value());
    EXPECT_EQ(Date(2009, 2, 28).addDays(1), Date(2009, 3, 1));
}

}  // namespace

// Preparing a database: system parameters, the example tax tables of each country, the NHIF and
// LASC bands, the standard pay codes, the first user, refused options, and the demo company.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "Fixture.h"
#include "data/Catalogue.h"

using namespace zuna;
using zuna::test::PreparedDb;

TEST(Prepare, SystemParametersAndFirstUser) {
    struct Case {
        int year, month;
        Date sdate, edate;
    };
    const Case cases[] = {{2009, 1, Date(2009, 1, 1), Date(2009, 1, 31)},
                          {2012, 2, Date(2012, 2, 1), Date(2012, 2, 29)},
                          {2010, 6, Date(2010, 6, 1), Date(2010, 6, 30)}};
    for (const Case& c : cases) {
        PreparedDb db("T", false, c.year, c.month);
        TdmPayroll& dm = *db;
        // Each catalogue table is checked on its own, and its name is added to the failure
        // message, so a missing table is named instead of failing as an unnamed count.
        for (const TableDef& def : catalogue()) EXPECT_TRUE(dm.db().tableExists(def.name)) << def.name;
        // This is an assertion because the field reads below take the current row. They only mean
        // something if preparation wrote exactly one system row.
        ASSERT_EQ(dm.paysys.recordCount(), 1);
        // Month and dates come from the case, so each of the three periods checks its own PERIOD,
        // SDATE and EDATE. For example, February 2012 must end on the 29th and June 2010 on the
        // 30th. PERIOD is plain number text, so month 6 is "6", and dates compare in their dmy()
        // rendering.
        const std::pair<const char*, std::string> fields[] = {
            {"COUNTRY", "T"},       {"COMP_NAME", "Test Company Ltd"}, {"PERIOD", std::to_string(c.month)},
            {"SDATE", c.sdate.dmy()}, {"EDATE", c.edate.dmy()},          {"CNSSF", "N.S.S.F."},
            {"CPAYE", "P.A.Y.E."},  {"CLASC", "L.A.S.C."},               {"CNHIF", "N.H.I.F."},
            {"CPIN", "P.I.N."},     {"PAYTYPE", "1"},                    {"MPASSWORD", "SECRET"},
            {"PASSWORD", "SECRET"}, {"ALIAS", "Zuna"},
        };
        for (const auto& [f, want] : fields) EXPECT_EQ(dm.paysys.asString(f), want) << f;
        // The folder option may be relative. DATAPATH must hold it made absolute and lexically
        // normalised, and both sides are compared as filesystem paths.
        EXPECT_EQ(std::filesystem::path(dm.paysys.asString("DATAPATH")),
                  std::filesystem::absolute(db.options.folder).lexically_normal());
    }

    // Given manager and administrator passwords are stored in capitals, apart from the user's.
    test::TempDir dir;
    PrepareOptions o;
    o.folder = dir.sub("db");
    // The name has spaces on both sides, and the stored COMP_NAME is checked below without them.
    // This shows the company name is trimmed before it is written.
    o.company = "  Acme Ltd ";
    // This is given in mixed case, yet the login below and the stored TPASSWORD both use the
    // capitalised form.
    o.password = "Pw1";
    o.managerPassword = "boss";
    o.adminPassword = "root";
    PrepareDatabase(o);
    // A successful open as ADMIN with the upper-cased password shows that the first user is
    // created under that name with its password in capitals.
    TdmPayroll dm(Database::openAs(o.folder, "ADMIN", "PW1"));
    EXPECT_EQ(dm.paysys.asString("MPASSWORD"), "BOSS");
    EXPECT_EQ(dm.paysys.asString("PASSWORD"), "ROOT");
    EXPECT_EQ(dm.paysys.asString("COMP_NAME"), "Acme Ltd");
    // Exactly one user row must exist, so the reads below are of that row. It must have category
    // A, level 9, job group "000", and every MENU flag set.
    ASSERT_EQ(dm.PayUsers.recordCount(), 1);
    EXPECT_EQ(dm.PayUsers.asString("USER"), "ADMIN");
    EXPECT_EQ(dm.PayUsers.asString("TPASSWORD"), "PW1");
    EXPECT_EQ(dm.PayUsers.asString("CATEGORY"), "A");
    EXPECT_EQ(dm.PayUsers.asInteger("LEVEL"), 9);
    EXPECT_EQ(dm.PayUsers.asString("JOBGROUP"), "000");
    // The flag names are built from the number, MENU1 through MENU100. A failure reports which
    // number was unset.
    for (int i = 1; i <= 100; ++i) EXPECT_TRUE(dm.PayUsers.asBoolean("MENU" + std::to_string(i))) << i;
}

// The tax table payrf08 must hold one row per country. First the listed fields are compared with
// fixed values, then a consistency rule is checked that ties each band's constant to the bands
// below it.
TEST(Prepare, TaxParametersOfEachCountry) {
    PreparedDb db;
    Table t(db->db(), "payrf08");
    t.open();
    // There are four rows, one each for K, U, T and R. Each is found with a locate on COUNTRY, so
    // their order in the table does not matter.
    ASSERT_EQ(t.recordCount(), 4);
    struct Expect {
        const char* country;
        std::vector<std::pair<const char*, double>> values;
    };
    const Expect expected[] = {
        {"K",
         {{"NSSF", 5}, {"MAXNSSF", 200}, {"MAXNSSF2", 1000}, {"RELF1", 1162}, {"RELF2", 3000}, {"RELF3", 15},
          {"HOURS", 225}, {"HOURS2", 195}, {"PEN_SELF", 5}, {"PEN_COMP", 10}, {"PEN_FIXED", 20000},
          {"MAXMORT", 12500}, {"LOWINT1", 10}, {"TAWUACC", 30}, {"COTUACC", 31}, {"UCOTU", 20}, {"UTYPE", 0},
          {"BRACKET_1", 0}, {"BRACKET_11", 10164}, {"NRATE_1", 10}, {"CONST_1", 0},
          {"BRACKET_2", 10164}, {"BRACKET_21", 19740}, {"NRATE_2", 15}, {"CONST_2", 1016.4},
          {"BRACKET_3", 19740}, {"BRACKET_31", 29316}, {"NRATE_3", 20}, {"CONST_3", 2452.8},
          {"BRACKET_4", 29316}, {"BRACKET_41", 38892}, {"NRATE_4", 25}, {"CONST_4", 4368},
          {"BRACKET_5", 38892}, {"BRACKET_51", 99999999}, {"NRATE_5", 30}, {"CONST_5", 6762},
          {"URANGE1", 5000}, {"URANGE2", 10000}, {"URANGE3", 20000}, {"URANGE4", 40000}, {"URANGE5", 80000},
          {"URATE1", 100}, {"URATE2", 150}, {"URATE3", 200}, {"URATE4", 300}, {"URATE5", 400}, {"URATE6", 500}}},
        {"U",
         {{"NSSF", 5}, {"MAXNSSF", 0}, {"RELF1", 0}, {"HOURS", 208}, {"BRACKET_1", 130000}, {"BRACKET_11", 235000},
          {"NRATE_1", 10}, {"CONST_1", 0}, {"BRACKET_2", 235000}, {"CONST_2", 10500}, {"NRATE_2", 20},
          {"BRACKET_3", 335000}, {"BRACKET_31", 10000000}, {"CONST_3", 30500}, {"NRATE_3", 30},
          {"BRACKET_4", 10000000}, {"BRACKET_41", 99999999}, {"CONST_4", 2930000}, {"NRATE_4", 40},
          {"TAWUACC", 0}}},
        {"T",
         {{"NSSF", 10}, {"HOURS", 208}, {"BRACKET_1", 100000}, {"BRACKET_11", 360000}, {"NRATE_1", 14},
          {"CONST_2", 36400}, {"NRATE_2", 20}, {"CONST_3", 72400}, {"NRATE_3", 25}, {"BRACKET_4", 720000},
          {"BRACKET_41", 99999999}, {"CONST_4", 117400}, {"NRATE_4", 30}}},
        {"R",
         {{"NSSF", 3}, {"HOURS", 208}, {"BRACKET_1", 0}, {"BRACKET_11", 30000}, {"NRATE_1", 0},
          {"BRACKET_2", 30000}, {"BRACKET_21", 100000}, {"NRATE_2", 20}, {"CONST_2", 0}, {"BRACKET_3", 100000},
          {"BRACKET_31", 99999999}, {"NRATE_3", 30}, {"CONST_3", 14000}, {"BRACKET_4", 99999999},
          {"BRACKET_41", 99999999}, {"BRACKET_5", 99999999}, {"BRACKET_51", 99999999}}},
    };
    // Only the fields listed for a country are compared, and a field left out of a list is not
    // checked here. SCOPED_TRACE adds the country to every failure inside the loop.
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.country);
        ASSERT_TRUE(t.locate("COUNTRY", Value(e.country)));
        // The comparison is exact, so each stored amount must read back as the very double of its
        // literal, such as 1016.4.
        for (const auto& [f, v] : e.values) EXPECT_EQ(t.asFloat(f), v) << f;
    }
    // Each band's constant is the tax at its start, and the bands not given continue the
    // schedule above the top bound, so a value there is still taxed in order.
    for (const char* c : {"K", "U", "T", "R"}) {
        ASSERT_TRUE(t.locate("COUNTRY", Value(c)));
        // This joins a field prefix with a band number, so f("NRATE_", 3) reads NRATE_3 on the
        // located row.
        auto f = [&](const std::string& name, int k) { return t.asFloat(name + std::to_string(k)); };
        for (int k = 2; k <= 5; ++k) {
            // start is the lower edge of band k-1. For k 2 that is the first band's own BRACKET_1.
            // For later bands it is the upper bound of band k-2, read as BRACKET_{k-2}1. width is
            // then the span of band k-1.
            double start = k == 2 ? f("BRACKET_", 1) : t.asFloat("BRACKET_" + std::to_string(k - 2) + "1");
            double width = t.asFloat("BRACKET_" + std::to_string(k - 1) + "1") - start;
            // Worked for K, band 3: start 10164, width 19740 - 10164 = 9576, so 1016.4 + 15/100 ×
            // 9576 = 2452.8, which equals CONST_3. Where both bounds are 99999999, as in R's fifth
            // band, the width is 0 and the constant must equal the one before. The 0.01 tolerance
            // absorbs floating rounding.
            EXPECT_NEAR(f("CONST_", k), f("CONST_", k - 1) + f("NRATE_", k - 1) / 100 * width, 0.01) << c << " band " << k;
        }
    }
}

// One paynhif row holds sixteen bands. Each band has a lower bound Nhif<i>, an upper bound
// Nhif0<i> and an amount Nhif_<i>. Each lower bound is one more than the previous upper bound.
TEST(Prepare, NhifAndLascBands) {
    PreparedDb db;
    Table nhif(db->db(), "paynhif");
    nhif.open();
    ASSERT_EQ(nhif.recordCount(), 1);
    const double nhifBands[16][3] = {
        {1000, 1499, 30},    {1500, 1999, 40},    {2000, 2999, 60},    {3000, 3999, 80},
        {4000, 4999, 100},   {5000, 5999, 120},   {6000, 6999, 140},   {7000, 7999, 160},
        {8000, 8999, 180},   {9000, 9999, 200},   {10000, 10999, 220}, {11000, 11999, 240},
        {12000, 12999, 260}, {13000, 13999, 280}, {14000, 14999, 300}, {15000, 99999999, 320}};
    for (int i = 1; i <= 16; ++i) {
        const std::string n = std::to_string(i);
        // The extra 0 keeps the names apart. Band 1's upper bound is Nhif01 and band 10's is
        // Nhif010, so neither clashes with a lower-bound name such as Nhif10.
        EXPECT_EQ(nhif.asFloat("Nhif" + n), nhifBands[i - 1][0]) << i;
        EXPECT_EQ(nhif.asFloat("Nhif0" + n), nhifBands[i - 1][1]) << i;
        EXPECT_EQ(nhif.asFloat("Nhif_" + n), nhifBands[i - 1][2]) << i;
    }
    Table lasc(db->db(), "paylasc");
    lasc.open();
    ASSERT_EQ(lasc.recordCount(), 1);
    // One paylasc row holds ten bands. Each lower bound is the previous upper bound plus one,
    // starting at 0.
    const double lascBands[10][3] = {{0, 100000, 0},          {100001, 200000, 5000},  {200001, 300000, 10000},
                                     {300001, 400000, 20000}, {400001, 500000, 30000}, {500001, 600000, 40000},
                                     {600001, 700000, 60000}, {700001, 800000, 70000}, {800001, 900000, 80000},
                                     {900001, 99999999, 100000}};
    for (int i = 1; i <= 10; ++i) {
        EXPECT_EQ(lasc.asFloat("LASC" + std::to_string(i)), lascBands[i - 1][0]) << i;
        // Upper bounds sit ten names later than the lower bounds. For example, band 3 reads LASC3
        // = 200001, LASC13 = 300000 and LASC_3 = 10000.
        EXPECT_EQ(lasc.asFloat("LASC" + std::to_string(10 + i)), lascBands[i - 1][1]) << i;
        EXPECT_EQ(lasc.asFloat("LASC_" + std::to_string(i)), lascBands[i - 1][2]) << i;
    }
}

// The same ten common pay codes are checked for K and U. Then the parameters that point at pay
// codes are checked, and finally the loan and savings codes are counted.
TEST(Prepare, StandardPayCodes) {
    struct Code {
        int fno;
        const char* name;
        const char* recType;
        double factor;
        bool recur;
    };
    // Only codes 5 and 6 have record type H with factors 1.5 and 2. All the others have type K and
    // factor 0. Recurring codes are the overtime, arrears and advance codes, while basic pay,
    // house allowance and fixed overtime are not.
    const Code common[] = {
        {1, "Basic Pay", "K", 0, false},          {2, "House Allowance", "K", 0, false},
        {5, "Overtime 1.5", "H", 1.5, true},      {6, "Overtime 2.0", "H", 2, true},
        {7, "Fixed Overtime", "K", 0, false},     {10, "Arrears", "K", 0, true},
        {11, "Pay Arrears", "K", 0, true},        {19, "Overtime 1.5 Arrears", "K", 0, true},
        {20, "Overtime 2.0 Arrears", "K", 0, true}, {26, "Mid-Month Advance", "K", 0, true},
    };
    for (const char* country : {"K", "U"}) {
        SCOPED_TRACE(country);
        PreparedDb db(country);
        TdmPayroll& dm = *db;
        for (const Code& c : common) {
            // locate makes the found code the current row for the reads that follow. The assertion
            // stops the test from reading a different row when the code is missing.
            ASSERT_TRUE(dm.Paycodes.locate("FNO", Value(c.fno))) << c.fno;
            EXPECT_EQ(dm.Paycodes.asString("FNAME"), c.name);
            EXPECT_EQ(dm.Paycodes.asString("REC_TYPE"), c.recType) << c.fno;
            EXPECT_EQ(dm.Paycodes.asFloat("FACTOR"), c.factor) << c.fno;
            EXPECT_EQ(dm.Paycodes.asBoolean("RECUR"), c.recur) << c.fno;
        }
        // Every parameter that names a pay code names one that exists, in its range.
        ASSERT_TRUE(dm.payMain.locate("COUNTRY", Value(country)));
        // first() makes the single system row current before HELBACC and LASCACC are read from it.
        dm.paysys.first();
        struct Link {
            long long code;
            int from, to;
        };
        // TAWUACC and COTUACC come from the country's tax row and must lie in 26..40. HELBACC and
        // LASCACC come from the system row and must lie in 41..50. Every one of them must also
        // name an existing code.
        for (const Link& l : {Link{dm.payMain.asInteger("TAWUACC"), 26, 40}, Link{dm.payMain.asInteger("COTUACC"), 26, 40},
                              Link{dm.paysys.asInteger("HELBACC"), 41, 50}, Link{dm.paysys.asInteger("LASCACC"), 41, 50}}) {
            // 0 names no code and is skipped. U's TAWUACC, for instance, is checked to be 0 in the
            // tax test.
            if (l.code == 0) continue;
            EXPECT_GE(l.code, l.from);
            EXPECT_LE(l.code, l.to);
            EXPECT_TRUE(dm.Paycodes.locate("FNO", Value(l.code))) << l.code;
        }
        int loans = 0, savings = 0, lowInterest = 0;
        // This walks every pay code. Codes 41..50 are counted as loans and 51..60 as savings, and
        // the codes whose LOAN_TYPE is "2" are counted across the whole table.
        for (dm.Paycodes.first(); !dm.Paycodes.eof(); dm.Paycodes.next()) {
            long long f = dm.Paycodes.asInteger("FNO");
            // Adding the comparison adds 1 when it holds and 0 when it does not.
            loans += f >= 41 && f <= 50;
            savings += f >= 51 && f <= 60;
            lowInterest += dm.Paycodes.asString("LOAN_TYPE") == "2";
        }
        EXPECT_GE(loans, 3);
        EXPECT_GE(savings, 2);
        EXPECT_EQ(lowInterest, 1);
    }
    // The union and COTU codes exist where the country's parameters name them.
    PreparedDb kenya("K");
    EXPECT_TRUE(kenya->Paycodes.locate("FNO", Value(30)));
    EXPECT_TRUE(kenya->Paycodes.locate("FNO", Value(31)));
    kenya->paysys.first();
    EXPECT_EQ(kenya->paysys.asInteger("HELBACC"), 44);
    PreparedDb uganda("U");
    uganda->paysys.first();
    // U's LASCACC is 50, the top of the range 41..50.
    EXPECT_EQ(uganda->paysys.asInteger("LASCACC"), 50);
}

// Each case spoils one field of otherwise valid options. Preparation must throw EngineError, and
// the target folder must not exist afterwards, so a refused preparation leaves nothing on disk.
TEST(Prepare, RefusedOptionsLeaveNothingBehind) {
    struct Case {
        const char* what;
        void (*change)(PrepareOptions&);
    };
    // This covers an unknown country code, a company that is empty once trimmed, a 41-character
    // company, month 13, an empty password and a 21-character password.
    const Case cases[] = {
        {"country", [](PrepareOptions& o) { o.country = "X"; }},
        {"company", [](PrepareOptions& o) { o.company = "   "; }},
        {"long company", [](PrepareOptions& o) { o.company = std::string(41, 'A'); }},
        {"month", [](PrepareOptions& o) { o.month = 13; }},
        {"password", [](PrepareOptions& o) { o.password.clear(); }},
        {"long password", [](PrepareOptions& o) { o.password = std::string(21, 'P'); }},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        PrepareOptions o;
        o.folder = dir.sub("db");
        o.company = "Acme";
        o.password = "pw";
        // The change runs after the valid defaults are set, so each case differs from a valid
        // preparation in exactly one field.
        c.change(o);
        EXPECT_THROW(PrepareDatabase(o), EngineError) << c.what;
        EXPECT_FALSE(std::filesystem::exists(o.folder)) << c.what;
    }
    // A folder that holds a database already is not touched.
    PreparedDb db;
    // These options point at the folder of the database just prepared. Preparing again must throw,
    // and the reopened database still has its one system row.
    EXPECT_THROW(PrepareDatabase(db.options), EngineError);
    db.open();
    EXPECT_EQ(db->paysys.recordCount(), 1);
}

// The demo company gives each stage of the computation something to do.
TEST(Prepare, DemoCompany) {
    // This prepares the demo company for K in March 2009. sdate and edate bound that month and
    // decide who counts as joining or leaving.
    PreparedDb db("K", true, 2009, 3);
    db.login();
    TdmPayroll& dm = *db;
    Database& d = dm.db();
    const Date sdate(2009, 3, 1), edate(2009, 3, 31);

    // The filter is switched off so that recordCount and the loop see departed employees too.
    dm.payroll.setFiltered(false);
    const int staff = dm.payroll.recordCount();
    EXPECT_GE(staff, 25);
    EXPECT_LE(staff, 40);

    std::set<std::string> branches, depts, sects, jobs;
    std::set<long long> modes;
    int joiners = 0, leavers = 0, housed = 0, pensionable = 0, altScheme = 0, union_ = 0, insured = 0, owners = 0,
        departed = 0;
    Table trans(d, "payrf00");
    trans.open();
    Table hist(d, "payrf04");
    hist.open();
    // For every employee, each code it refers to must resolve in its table. EMPNAME must be the
    // trimmed other names, a space, and the trimmed surname.
    for (dm.payroll.first(); !dm.payroll.eof(); dm.payroll.next()) {
        const std::string no = dm.payroll.asString("EMPNO");
        SCOPED_TRACE(no);
        // Every code the employee refers to exists.
        EXPECT_TRUE(dm.Departments.locate("CODE", dm.payroll.value("EMPDEPT")));
        EXPECT_TRUE(dm.Sections.locate("CODE", dm.payroll.value("EMPSECT")));
        EXPECT_TRUE(dm.Jobtitles.locate("CODE", dm.payroll.value("EMPJOBT")));
        EXPECT_TRUE(dm.taBranch.locate("CODE", dm.payroll.value("EMPBRCH")));
        // Only payment mode 3 is checked against the bank table.
        if (dm.payroll.asInteger("PAYMENT") == 3) EXPECT_TRUE(dm.PayBanks.locate("BANKREF", dm.payroll.value("BANKREF")));
        EXPECT_EQ(dm.payroll.asString("EMPNAME"),
                  Trim(dm.payroll.asString("OTHERNAMES")) + " " + Trim(dm.payroll.asString("SURNAME")));
        // With its transaction record and its twelve tax-history rows.
        EXPECT_TRUE(trans.locate("EMPNO", Value(no)));
        for (int m = 1; m <= 12; ++m)
            EXPECT_TRUE(hist.locate("EMPNO;TMONTH", {Value(no), Value((m < 10 ? "0" : "") + std::to_string(m))})) << m;
        // trans is still on the employee's row from the locate above, because the history loop
        // moves a different table.
        EXPECT_GT(trans.asFloat("E1"), 0);

        branches.insert(dm.payroll.asString("EMPBRCH"));
        depts.insert(dm.payroll.asString("EMPDEPT"));
        sects.insert(dm.payroll.asString("EMPSECT"));
        jobs.insert(dm.payroll.asString("EMPJOBT"));
        modes.insert(dm.payroll.asInteger("PAYMENT"));
        Date eng = dm.payroll.asDate("ENGDATE"), ter = dm.payroll.asDate("TERDATE");
        // A joiner was engaged in March 2009. A leaver has a termination date in the month but is
        // still status A. Departed means status D with termination before the month began.
        joiners += eng >= sdate && eng <= edate;
        leavers += !ter.isNull() && ter >= sdate && ter <= edate && dm.payroll.asString("ESTATUS") == "A";
        departed += dm.payroll.asString("ESTATUS") == "D" && !ter.isNull() && ter < sdate;
        // An employee counts as housed only with HOUSED set and both RENT and DROUGHT positive.
        housed += dm.payroll.asBoolean("HOUSED") && dm.payroll.asFloat("RENT") > 0 && dm.payroll.asFloat("DROUGHT") > 0;
        pensionable += dm.payroll.asBoolean("PENFLAG");
        if (dm.payroll.asBoolean("PENFLAG") && dm.payroll.asInteger("ALTPENS") >= 51) {
            ++altScheme;
            EXPECT_TRUE(dm.Paycodes.locate("FNO", dm.payroll.value("ALTPENS")));
            // An alternative pension code n at 51 or above reads savings column S(n-50). For
            // example, 51 reads S1 and 55 reads S5, and that column must hold a positive amount.
            EXPECT_GT(trans.asFloat("S" + std::to_string(dm.payroll.asInteger("ALTPENS") - 50)), 0);
        }
        union_ += dm.payroll.asBoolean("UNFLAG");
        if (dm.payroll.asFloat("INSURANCE") > 0) {
            ++insured;
            EXPECT_GT(dm.payroll.asFloat("INSRLF"), 0);
        }
        owners += dm.payroll.asBoolean("MORTGAGE") && dm.payroll.asFloat("MORTINT") > 0;
    }
    EXPECT_EQ(branches.size(), 3u);
    EXPECT_EQ(depts.size(), 4u);
    EXPECT_GE(sects.size(), 4u);
    EXPECT_GE(jobs.size(), 3u);
    // All three payment modes 1, 2 and 3 must occur, and no others.
    EXPECT_EQ(modes, (std::set<long long>{1, 2, 3}));
    EXPECT_EQ(joiners, 1);
    EXPECT_EQ(leavers, 1);
    EXPECT_EQ(departed, 1);
    EXPECT_GE(housed, 1);
    EXPECT_GE(pensionable, 2);
    EXPECT_EQ(altScheme, 1);
    EXPECT_GE(union_, 2);
    EXPECT_GE(insured, 1);
    EXPECT_GE(owners, 1);

    // The month's input: overtime hours with their amounts, a mid-month advance, loans (one at
    // low interest), savings.
    int overtime = 0, advances = 0, loans = 0, lowInterestLoans = 0, savings = 0;
    for (trans.first(); !trans.eof(); trans.next()) {
        for (int code : {5, 6}) {
            double hours = trans.asFloat("RATE" + std::to_string(code));
            if (hours <= 0) continue;
            ++overtime;
            ASSERT_TRUE(dm.payroll.locate("EMPNO", trans.value("EMPNO")));
            // The monthly hours are 195 for section SCT and 225 otherwise. The expected amount is
            // Round(E1 / hours per month × hours × factor). For example, E1 22500 with 10 hours at
            // code 5 and 225 gives 22500 / 225 × 10 × 1.5 = 1500.
            double h = dm.payroll.asString("EMPSECT") == "SCT" ? 195 : 225;
            EXPECT_EQ(trans.asFloat("E" + std::to_string(code)),
                      static_cast<double>(Round(trans.asFloat("E1") / h * hours * (code == 5 ? 1.5 : 2))));
        }
        advances += trans.asFloat("D1") > 0;
        for (int n = 1; n <= 10; ++n) {
            // A loan slot counts when its balance plus its new loan is positive. Slot n belongs to
            // pay code 40 + n, so slot 3 is checked against code 43.
            if (trans.asFloat("LBAL" + std::to_string(n)) + trans.asFloat("LN" + std::to_string(n)) <= 0) continue;
            ++loans;
            ASSERT_TRUE(dm.Paycodes.locate("FNO", Value(40 + n))) << n;
            lowInterestLoans += dm.Paycodes.asString("LOAN_TYPE") == "2";
        }
        // Each positive savings column S1..S10 counts once per transaction row.
        for (int n = 1; n <= 10; ++n) savings += trans.asFloat("S" + std::to_string(n)) > 0;
    }
    EXPECT_GE(overtime, 3);
    EXPECT_GE(advances, 1);
    EXPECT_GE(loans, 3);
    EXPECT_GE(lowInterestLoans, 1);
    EXPECT_GE(savings, 2);

    // Benefits in kind, active ones included, each for an employee and a benefit code.
    int active = 0;
    // Every employee benefit row must have a non-empty name and a code present in Benefits. At
    // least two rows must be marked active.
    for (dm.EmpBenefits.first(); !dm.EmpBenefits.eof(); dm.EmpBenefits.next()) {
        active += dm.EmpBenefits.asBoolean("BActive");
        EXPECT_FALSE(dm.EmpBenefits.asString("Name").empty());
        EXPECT_TRUE(dm.Benefits.locate("CODE", dm.EmpBenefits.value("CODE")));
    }
    EXPECT_GE(active, 2);

    // The company's bank branch and the month's payslip message.
    dm.paysys.first();
    EXPECT_FALSE(dm.paysys.asString("BankName").empty());
    // The month's payslip message, read through fmVarGlobal(), must not be empty after the demo
    // login.
    EXPECT_FALSE(fmVarGlobal().MonthMessage.empty());
}

// The demo is made for every country, in its currency.
TEST(Prepare, DemoCompanyInEveryCountry) {
    // K comes first in the loop, so kenyaBasic is set before any other country compares with it.
    // Each other country's employee 0001 must have a larger basic pay than K's.
    double kenyaBasic = 0;
    for (const char* country : {"K", "U", "T", "R"}) {
        SCOPED_TRACE(country);
        PreparedDb db(country, true);
        Table trans(db->db(), "payrf00");
        trans.open();
        ASSERT_TRUE(trans.locate("EMPNO", Value("0001")));
        // Employee 0001 exists in every country's demo, which is why the locate above is an
        // assertion.
        if (std::string(country) == "K") kenyaBasic = trans.asFloat("E1");
        else EXPECT_GT(trans.asFloat("E1"), kenyaBasic);
    }
}

// Setup rules without a display: the pay-code form state, the tax-table layouts and union boxes,
// bank-branch references, title-casing of the code lists, users, and the refusals that must
// leave every table as it was.
#include <gtest/gtest.h>

#include <sstream>

#include "data/CsvTransfer.h"
#include "data/Fixture.h"
#include "setup/Users.h"
#include "setup/ZunaCodes.h"
#include "setup/Zunasetup.h"
#include "setup/Zunatables.h"
#include "setup/fmBankentry.h"
#include "setup/fmMainBank.h"

using namespace zuna;
using zuna::test::PreparedDb;

namespace {

// Exports each named table as CSV under a "== name" header line, giving one string to compare
// before and after a refusal.
std::string dump(TdmPayroll& dm, const std::vector<std::string>& tables) {
    std::ostringstream o;
    for (const auto& t : tables) {
        o << "== " << t << "\n";
        ExportCsv(dm.db(), t, o);
    }
    return o.str();
}

// Every table a setup command may write, so a before/after dump catches a stray write to any of
// them.
const std::vector<std::string> kSetupTables = {"payrf03", "payusrs", "paysys",  "payrf08", "paynhif",
                                               "paylasc", "payrf02m", "payrf02", "PayBranch", "paydept",
                                               "paysect", "payjobt", "payrf06", "payrf13", "payrf15"};

// Only the number and name are set; every other pay-code field keeps its default.
PayCodeFields codeFields(int fno, const std::string& name) {
    PayCodeFields s;
    s.fno = fno;
    s.name = name;
    return s;
}

CodeListEntry entry(const std::string& code, const std::string& name) {
    CodeListEntry e;
    e.code = code;
    e.name = name;
    return e;
}

}  // namespace

// The cases sit on the edges of each range: 1 and 25 are Earnings, 26 and 40 Deductions, 41 and 50
// Loans, 51 and 60 Savings. Only 41 to 50 enable interest, show the loan-type and link boxes, and
// relabel the taxable box "Interest ?". Code 61 shows as Loans, but with the factor box enabled
// and no loan boxes. factorInFront is checked against the same column as factorEnabled.
TEST(PayCodeForm, StateFollowsTheCodeNumber) {
    struct Case {
        int fno;
        const char* kind;
        bool taxable, changes, factor, interest, loanBoxes;
        const char* taxableCaption;
    };
    const Case cases[] = {
        {1, "Earnings", true, true, true, false, false, "Taxable"},
        {25, "Earnings", true, true, true, false, false, "Taxable"},
        {26, "Deductions", false, true, true, false, false, "Taxable"},
        {40, "Deductions", false, true, true, false, false, "Taxable"},
        {41, "Loans", false, false, false, true, true, "Interest ?"},
        {50, "Loans", false, false, false, true, true, "Interest ?"},
        {51, "Savings", false, false, true, false, false, "Taxable"},
        {60, "Savings", false, false, true, false, false, "Taxable"},
        {61, "Loans", false, false, true, false, false, "Taxable"},
    };
    for (const auto& c : cases) {
        PayCodeFormState s = PayCodeState(c.fno);
        SCOPED_TRACE(c.fno);
        EXPECT_STREQ(PayCodeKindCaption(s.kind), c.kind);
        EXPECT_EQ(s.taxableEnabled, c.taxable);
        EXPECT_EQ(s.changesEnabled, c.changes);
        EXPECT_EQ(s.factorEnabled, c.factor);
        EXPECT_EQ(s.factorInFront, c.factor);
        EXPECT_EQ(s.interestEnabled, c.interest);
        EXPECT_EQ(s.loanTypeVisible, c.loanBoxes);
        EXPECT_EQ(s.linkToVisible, c.loanBoxes);
        EXPECT_EQ(s.taxableCaption, c.taxableCaption);
    }
}

// Surrounding spaces are trimmed. Zero and negative numbers get the same refusal, and text that is
// not an integer is refused with the text quoted.
TEST(PayCodeForm, CodeBoxText) {
    EXPECT_EQ(ParsePayCodeNumber(" 12 "), 12);
    for (const char* low : {"0", "-3"}) {
        try {
            ParsePayCodeNumber(low);
            ADD_FAILURE() << low;
        } catch (const SetupRefused& e) {
            EXPECT_STREQ(e.what(), "Invalid Code Entered !!");
        }
    }
    try {
        ParsePayCodeNumber("1x");
        ADD_FAILURE();
    } catch (const SetupRefused& e) {
        EXPECT_STREQ(e.what(), "'1x' is not a valid integer value");
    }
}

// K and R use the Kenya page and U and T the other one. Only the Kenya page carries MAXNSSF and
// RELF3, while the fields in the inner list appear on both pages.
TEST(TaxTablesLayout, PayePageByCountry) {
    struct Case {
        const char* country;
        PayeLayout layout;
    };
    for (const Case& c : {Case{"K", PayeLayout::Kenya}, Case{"R", PayeLayout::Kenya}, Case{"U", PayeLayout::Other},
                          Case{"T", PayeLayout::Other}}) {
        SCOPED_TRACE(c.country);
        EXPECT_EQ(PayeLayoutFor(c.country), c.layout);
        auto f = PayeFields(c.layout);
        bool maxShown = std::find(f.begin(), f.end(), "MAXNSSF") != f.end();
        bool insShown = std::find(f.begin(), f.end(), "RELF3") != f.end();
        EXPECT_EQ(maxShown, c.layout == PayeLayout::Kenya);
        EXPECT_EQ(insShown, c.layout == PayeLayout::Kenya);
        for (const char* common : {"NSSF", "RELF1", "HOURS", "HOURS2", "BRACKET_51", "NRATE_5", "PEN_FIXED", "LOWINT2"})
            EXPECT_NE(std::find(f.begin(), f.end(), common), f.end()) << common;
    }
}

// Method 0 enables the range and rate boxes and method 1 the percent and maximum boxes; no box is
// enabled under both.
TEST(TaxTablesLayout, UnionMethodEnablesItsBoxes) {
    UnionControls range = UnionControlsFor(0), pct = UnionControlsFor(1);
    EXPECT_TRUE(range.rangesEnabled && range.ratesEnabled);
    EXPECT_FALSE(range.percentEnabled || range.maxEnabled);
    EXPECT_FALSE(pct.rangesEnabled || pct.ratesEnabled);
    EXPECT_TRUE(pct.percentEnabled && pct.maxEnabled);
}

// The window edits its own copy of the payMain row. The shared dm.payMain keeps the stored value
// until SavePaye, shows the new one after a refresh, and the window's row stays in edit mode after
// saving.
TEST(TaxTables, WindowEditsItsOwnRowAndSavesWholeGrids) {
    PreparedDb db("K");
    db.login();
    TdmPayroll& dm = *db;
    TaxTablesLogic t(dm);
    t.EditPaye();
    t.payMain().setFloat("RELF1", 9999);
    // A computation reading the shared row while the window edits sees the stored value.
    dm.payMain.first();
    EXPECT_NE(dm.payMain.asFloat("RELF1"), 9999);
    t.SavePaye();
    dm.payMain.refresh();
    EXPECT_EQ(dm.payMain.asFloat("RELF1"), 9999);
    EXPECT_TRUE(t.payMain().editing());

    // Union "Range" clears the percent on save.
    t.payMain().setInteger("UTYPE", 0);
    t.payMain().setFloat("URATE", 2.5);
    t.SaveUnion();
    EXPECT_EQ(t.payMain().asFloat("URATE"), 0);

    auto rows = t.NhifRows();
    ASSERT_EQ(rows.size(), 16u);
    // Sixteen bands of width 1000 with rates 150 + 50 * i; band 3 gets 150 + 150 = 300, which the
    // re-read checks.
    for (int i = 0; i < 16; ++i) rows[static_cast<size_t>(i)] = {std::to_string(i * 1000), std::to_string(i * 1000 + 999), std::to_string(150 + i * 50)};
    t.SaveNhif(rows);
    EXPECT_EQ(t.NhifRows()[3][2], "300");

    // One bad cell anywhere writes nothing at all.
    const std::string before = dump(dm, {"paynhif", "paylasc"});
    // An empty cell, a cell with letters and a decimal value are each refused, with the cell
    // quoted in the message; only the last band's To column is spoiled.
    for (const char* bad : {"", "12a", "150.5"}) {
        auto r = rows;
        r[15][1] = bad;
        try {
            t.SaveNhif(r);
            ADD_FAILURE() << bad;
        } catch (const SetupRefused& e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(bad) + "' is not a valid integer value");
        }
    }
    auto l = t.LascRows();
    l[0][0] = "x";
    EXPECT_THROW(t.SaveLasc(l), SetupRefused);
    // Neither refused save, NHIF or LASC, may have written a row.
    EXPECT_EQ(dump(dm, {"paynhif", "paylasc"}), before);
}

TEST(TaxTables, LascGridShowsWholeNumbers) {
    PreparedDb db("K");
    TdmPayroll& dm = *db;
    dm.paylasc.first();
    dm.paylasc.edit();
    dm.paylasc.setFloat("LASC_1", 120.6);
    dm.paylasc.post();
    TaxTablesLogic t(dm);
    // The stored 120.6 shows as 121, so the grid rounds rather than truncates.
    EXPECT_EQ(t.LascRows()[0][2], "121");
}

TEST(BankBranches, ReferencesAreNeverGivenTwice) {
    PreparedDb db("K");
    db.login();
    TdmPayroll& dm = *db;
    addBank(dm, {"77", "Lake Savings Bank", "LSB"});
    // Branch references start at 100, so the first new branch gets 100 plus the number of branches
    // already there.
    const int existing = static_cast<int>(ListBranches(dm).size());
    auto add = [&](const std::string& code) { return std::stoi(addBranch(dm, "77", code, "Branch " + code, "")); };
    const int first = add("7701");
    EXPECT_EQ(first, 100 + existing);
    EXPECT_EQ(add("7702"), first + 1);
    EXPECT_EQ(add("7703"), first + 2);
    // Deleting the newest branch does not hand its reference out again.
    deleteBranch(dm, std::to_string(first + 2));
    // Even after the newest branch is deleted the next reference moves on, so references are never
    // reused.
    EXPECT_EQ(add("7704"), first + 3);
    deleteBranch(dm, std::to_string(first));
    EXPECT_EQ(add("7705"), first + 4);
    // The same holds after the database is opened again.
    deleteBranch(dm, std::to_string(first + 4));
    // Reopening the database and logging in again must keep the counter; a reference derived from
    // the remaining rows would give first + 4 again.
    db.open();
    db.login();
    EXPECT_EQ(std::stoi(addBranch(*db, "77", "7706", "Branch 7706", "P.O. Box 1, Kisumu")), first + 5);
    auto branches = ListBranches(*db);
    // The address "P.O. Box 1, Kisumu" is split at the comma into two lines, and the space after
    // the comma is dropped.
    EXPECT_EQ(branches.back().address1, "P.O. Box 1");
    EXPECT_EQ(branches.back().address2, "Kisumu");
}

// Department, section and job-group names are title-cased, while branch and course names are
// stored exactly as typed.
TEST(CodeLists, NamesAreTitleCasedExceptBranches) {
    PreparedDb db("K");
    db.login();
    TdmPayroll& dm = *db;
    struct Case {
        const char* kind;
        const char* code;
        const char* typed;
        const char* stored;
    };
    const Case cases[] = {
        {"department", "D9", "HUMAN RESOURCES", "Human Resources"},
        {"section", "S9", "night shift", "Night Shift"},
        {"jobgroup", "J9", "SENIOR clerk", "Senior Clerk"},
        {"branch", "B9", "NAIROBI cbd", "NAIROBI cbd"},
        {"course", "C9", "FIRST AID", "FIRST AID"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        const CodeListKind* k = FindCodeListKind(c.kind);
        ASSERT_NE(k, nullptr);
        addCode(dm, *k, entry(c.code, c.typed));
        bool found = false;
        for (const auto& e : ListCodes(dm, *k))
            if (e.code == c.code) {
                found = true;
                EXPECT_EQ(e.name, c.stored);
            }
        EXPECT_TRUE(found);
    }
}

// User id, password and category are stored in capitals, and the menu rights are kept as given.
TEST(Users, AddedInCapitalsAndLogsInWithTheRightsGiven) {
    PreparedDb db("K");
    db.login();
    TdmPayroll& dm = *db;
    UserRecord u;
    u.user = "clerk1";
    u.password = "pass word";
    u.name = "Mary Wanjiru";
    u.category = "b";
    u.level = 3;
    u.menu[1] = u.menu[5] = true;
    addUser(dm, u);
    UserRecord r = FindUser(dm, "CLERK1");
    EXPECT_EQ(r.user, "CLERK1");
    EXPECT_EQ(r.password, "PASS WORD");
    EXPECT_EQ(r.category, "B");
    EXPECT_TRUE(r.menu[1] && r.menu[5]);
    EXPECT_FALSE(r.menu[2]);
    // The shared users row the main window reads stays on the logged-in user.
    EXPECT_EQ(Trim(dm.PayUsers.asString("USER")), "ADMIN");

    // Global login state is reset so that the category and level checked afterwards can only come
    // from the clerk's own login.
    fmVarGlobal() = VarGlobal{};
    LoginActivate(dm);
    EXPECT_TRUE(LoginUser(dm, "CLERK1", "PASS WORD"));
    EXPECT_EQ(fmVarGlobal().UserCategory, "B");
    EXPECT_EQ(fmVarGlobal().UserLevel, 3);

    r.name = "Mary W. Otieno";
    r.menu[6] = true;
    // The lower-case id still finds the user stored in capitals.
    setUser(dm, "clerk1", r);
    EXPECT_EQ(FindUser(dm, "CLERK1").name, "Mary W. Otieno");
    EXPECT_TRUE(FindUser(dm, "CLERK1").menu[6]);
}

TEST(Refusals, LeaveEveryTableAsItWas) {
    PreparedDb db("K", true);
    db.login();
    TdmPayroll& dm = *db;
    // A held pay code: basic pay (code 1) is in every demo employee's transactions.
    ASSERT_GT(PayCodeHolders(dm.db(), 1), 0);
    // A branch, a department and a bank in use by the demo employees.
    dm.payroll.setFiltered(false);
    dm.payroll.first();
    const std::string usedDept = Trim(dm.payroll.asString("EMPDEPT"));
    const std::string usedBranchCode = Trim(dm.payroll.asString("EMPBRCH"));
    std::string usedRef;
    // Stops at the first employee whose bank reference is not empty, giving a branch that is in
    // use.
    for (dm.payroll.first(); !dm.payroll.eof() && usedRef.empty(); dm.payroll.next())
        usedRef = Trim(dm.payroll.asString("BANKREF"));
    ASSERT_FALSE(usedRef.empty());
    auto branches = ListBranches(dm);
    // The bank of the first listed branch has at least that branch, so deleting it must be
    // refused.
    std::string bankWithBranches = branches.front().bank;
    const std::string firstDept = ListCodes(dm, *FindCodeListKind("department")).front().code;
    const std::string firstBranch = ListCodes(dm, *FindCodeListKind("branch")).front().code;
    // A second user at level 3 lets the last check act as someone other than ADMIN.
    addUser(dm, {"CLERK", "PW", "Clerk", 3, "B", "000", {}});

    const std::string before = dump(dm, kSetupTables);
    struct Case {
        const char* what;
        std::function<void()> run;
        std::string message;  // start of the message
    };
    TaxTablesLogic tax(dm);
    const std::vector<Case> cases = {
        {"delete held code", [&] { deletePayCode(dm, 1); }, "Pay code 1 is held by "},
        {"renumber held code",
         [&] {
             // With PayCodeRules attached, posting a new number for held code 1 is refused. The
             // cancel before rethrowing takes the dataset out of edit mode, so neither later cases
             // nor the dump see a half-edited row.
             dm.Paycodes.locate("FNO", Value(1));
             PayCodeRules rules(dm.Paycodes);
             dm.Paycodes.edit();
             dm.Paycodes.setInteger("FNO", 59);
             try {
                 dm.Paycodes.post();
             } catch (...) {
                 dm.Paycodes.cancel();
                 throw;
             }
         },
         "Pay code 1 is held by "},
        {"code below 1", [&] { addPayCode(dm, codeFields(0, "Nothing")); }, "Invalid Code Entered !!"},
        {"code above 60", [&] { addPayCode(dm, codeFields(61, "Nowhere")); }, "Pay codes run from 1 to 60"},
        {"existing code", [&] { addPayCode(dm, codeFields(2, "Twice")); }, "Pay code 2 already exists"},
        {"repeated department", [&] { addCode(dm, *FindCodeListKind("department"), entry(firstDept, "Again")); },
         "The department code " + firstDept + " already exists"},
        {"repeated branch in other case",
         [&] { addCode(dm, *FindCodeListKind("branch"), entry(toLower(firstBranch) + " ", "Again")); }, "The branch code "},
        {"department in use", [&] { deleteCode(dm, *FindCodeListKind("department"), usedDept); },
         "The department code " + usedDept + " is used by "},
        {"branch in use", [&] { deleteCode(dm, *FindCodeListKind("branch"), usedBranchCode); }, "The branch code "},
        {"empty code", [&] { addCode(dm, *FindCodeListKind("section"), entry(" ", "Nameless")); }, "Invalid Code Entered !!"},
        {"bank with branches", [&] { deleteBank(dm, bankWithBranches); }, "The bank " + bankWithBranches + " still has "},
        {"bank branch in use", [&] { deleteBranch(dm, usedRef); }, "The bank branch " + usedRef + " is used by "},
        {"branch of no bank", [&] { addBranch(dm, "ZZ", "1", "Nowhere", ""); }, "The bank ZZ is not in the list"},
        {"delete logged-in user", [&] { deleteUser(dm, "admin"); }, kDeleteLoggedInUser},
        {"demote last full-rights user",
         [&] {
             // Lowering ADMIN to level 5 is refused because ADMIN is the only user with full
             // rights.
             UserRecord a = FindUser(dm, "ADMIN");
             a.level = 5;
             setUser(dm, "ADMIN", a);
         },
         kLastFullRightsUser},
        {"repeated user", [&] { addUser(dm, {"clerk", "X", "", 1, "B", "000", {}}); }, "The user CLERK already exists"},
        {"unknown job group", [&] { addUser(dm, {"NEW", "X", "", 1, "B", "ZZZ", {}}); }, "The job group ZZZ"},
        {"period field", [&] { SetSystemParameters(dm, {{"ADDRESS1", "New"}, {"EDATE", "31/03/2009"}}); },
         "EDATE is part of the current pay period"},
        {"country", [&] { SetSystemParameters(dm, {{"COUNTRY", "U"}}); }, "COUNTRY is fixed"},
        {"bad number after a good one",
         [&] { SetSystemParameters(dm, {{"ADDRESS1", "New"}, {"MINHOUSING", "12,5"}}); },
         "'12,5' is not a valid floating point value for field 'MINHOUSING'"},
        {"empty manager password", [&] { SetSystemParameters(dm, {{"MPASSWORD", ""}}); }, "The manager password"},
        {"payslip type", [&] { SetSystemParameters(dm, {{"PAYTYPE", "3"}}); }, "The payslip type is 1"},
        {"tax field not on the pages", [&] { tax.SetFields({{"RELF2", "1"}}); }, "The tax tables of this country"},
        {"bad tax value", [&] { tax.SetFields({{"RELF1", "1162"}, {"NSSF", "five"}}); },
         "'five' is not a valid floating point value for field 'NSSF'"},
    };
    // Each case must throw SetupRefused with a message that starts with the expected text; rfind
    // at position 0 tests for a prefix. The dump after every case catches partial writes, such as
    // ADDRESS1 being stored before a later bad field is refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.run();
            ADD_FAILURE() << "accepted";
        } catch (const SetupRefused& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
        EXPECT_EQ(dump(dm, kSetupTables), before);
    }
    // The last full-rights user cannot be deleted even by another user.
    fmVarGlobal().CurrentUser = "CLERK";
    EXPECT_THROW(deleteUser(dm, "ADMIN"), SetupRefused);
    EXPECT_EQ(dump(dm, kSetupTables), before);
}

TEST(SystemParameters, PasswordsInCapitalsAndShownMasked) {
    PreparedDb db("R");
    db.login();
    TdmPayroll& dm = *db;
    // Country R with a lower-case backup password; PAYTYPE 2 and HRDATA are accepted alongside it.
    SetSystemParameters(dm, {{"PASSWORD", "backup1"}, {"ADDRESS1", "Kigali Road"}, {"PAYTYPE", "2"}, {"HRDATA", "yes"}});
    dm.paysys.first();
    EXPECT_EQ(dm.paysys.asString("PASSWORD"), "BACKUP1");
    // The gate accepts the password in the capitals in which it was stored.
    EXPECT_TRUE(PasswordGate(dm, GatePassword::Administrator, "BACKUP1"));
    auto shown = ShowSystemParameters(dm);
    auto value = [&](const std::string& f) {
        for (const auto& [k, v] : shown)
            if (k == f) return v;
        return std::string("<none>");
    };
    // "backup1" has seven characters, so it shows as seven asterisks.
    EXPECT_EQ(value("PASSWORD"), "*******");
    EXPECT_EQ(value("ADDRESS1"), "Kigali Road");
    EXPECT_EQ(value("PAYTYPE"), "2");
    EXPECT_EQ(CountryName("R"), "Rwanda");
    // An unknown country code gives an empty name rather than a refusal.
    EXPECT_EQ(CountryName("X"), "");
    EXPECT_EQ(MonthBoxText(Date(2009, 6, 30)), "June");
}

// The employee window's rules: creation, moving by number, save, date left, housing, deferred
// loan 1, the split of basic pay, the photograph, the rent dialog and the benefits window.
#include <fstream>
#include <filesystem>

#include "entry/EntryCommon.h"
#include "entry/EntryFixture.h"
#include "entry/Eentry.h"

namespace zuna::test {
namespace {

class EmployeeEntry : public EntryFixture {
protected:
    // The base SetUp runs first because the logic is built over *dm, and Open is called here so
    // every test starts with the window already open.
    void SetUp() override {
        EntryFixture::SetUp();
        logic = std::make_unique<EmployeeEntryLogic>(*dm);
        logic->Open();
    }
    // The logic is released before the base teardown, the reverse of SetUp, so nothing built over
    // *dm is left when the base fixture tears down.
    void TearDown() override {
        logic.reset();
        EntryFixture::TearDown();
    }
    // Counts one employee's rows in a table; the number is pasted straight into the SQL text, so
    // callers pass only the fixed numbers these tests use.
    long long rows(const std::string& table, const std::string& empno) {
        return count("SELECT count(*) FROM " + table + " WHERE EMPNO = '" + empno + "'");
    }
    std::unique_ptr<EmployeeEntryLogic> logic;
};

// The confirm callback records the question it was given and answers yes, so the test can check
// both the wording and the effect of agreeing.
TEST_F(EmployeeEntry, CreatingANewNumberWritesMasterTransactionAndTwelveHistoryRows) {
    std::string asked;
    auto r = logic->NumberBoxExit("0007", [&](const std::string& q) {
        asked = q;
        return true;
    });
    EXPECT_EQ(r, EmployeeEntryLogic::NumberResult::Created);
    EXPECT_EQ(asked, "You are about to create a New Employee !!!. Proceeed ?");
    EXPECT_EQ(logic->CurrentEmpno(), "0007");

    EXPECT_EQ(rows("payrf01", "0007"), 1);
    EXPECT_EQ(stored("payrf01", "0007", "ESTATUS").toString(), "A");

    // Every amount and quantity slot of the transaction record is a stored 0, not null.
    ASSERT_EQ(rows("payrf00", "0007"), 1);
    // Builds every slot name: 25 E/RATE pairs (50 names), 15 D/DRATE pairs (30) and seven prefixes
    // for slots 1 to 10 (70), 150 fields in all.
    std::vector<std::string> slots;
    for (int n = 1; n <= 25; ++n) slots.insert(slots.end(), {"E" + std::to_string(n), "RATE" + std::to_string(n)});
    for (int n = 1; n <= 15; ++n) slots.insert(slots.end(), {"D" + std::to_string(n), "DRATE" + std::to_string(n)});
    for (int n = 1; n <= 10; ++n)
        for (const char* p : {"L", "LN", "LBAL", "S", "SBAL", "I", "IBAL"}) slots.push_back(p + std::to_string(n));
    for (const auto& f : slots) {
        Value v = stored("payrf00", "0007", f);
        // Null is checked apart from the value, so a null slot fails on its own line, tagged with
        // the field name.
        EXPECT_FALSE(v.isNull()) << f;
        EXPECT_EQ(v.toDouble(), 0) << f;
    }

    // Twelve history rows, "01".."12", amounts at 0.
    Stmt s = dm->db().prepare("SELECT TMONTH, PAY, TAXDED FROM payrf04 WHERE EMPNO = '0007' ORDER BY TMONTH");
    std::vector<std::string> months;
    while (s.step()) {
        months.push_back(s.column(0).toString());
        EXPECT_FALSE(s.columnIsNull(1));
        EXPECT_EQ(s.columnDouble(2), 0);
    }
    EXPECT_EQ(months, (std::vector<std::string>{"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12"}));
    EXPECT_EQ(dm->payhist.recordCount(), 12);  // the detail follows the new employee
}

// An existing number moves the window there, whether its status is A or D; blank or all-space
// input does nothing; an unknown number asks first, and answering no cancels with nothing written.
TEST_F(EmployeeEntry, NumberBoxFindsOrLeavesAloneWithoutCreating) {
    addEmployee("0001", "ACTIVE");
    addEmployee("0002", "DEPARTED", "", "D");
    long long before = count("SELECT count(*) FROM payrf01");

    struct Case {
        const char* typed;
        EmployeeEntryLogic::NumberResult result;
        const char* current;
    };
    // The cases run in order and share the window's position: after 0001 is reached, the blank,
    // space and cancelled cases must all leave it on 0001.
    for (const Case& c : {Case{"0002", EmployeeEntryLogic::NumberResult::Moved, "0002"},
                          Case{"0001", EmployeeEntryLogic::NumberResult::Moved, "0001"},
                          Case{"", EmployeeEntryLogic::NumberResult::Nothing, "0001"},
                          Case{"   ", EmployeeEntryLogic::NumberResult::Nothing, "0001"},
                          Case{"0099", EmployeeEntryLogic::NumberResult::Cancelled, "0001"}}) {
        bool asked = false;
        auto r = logic->NumberBoxExit(c.typed, [&](const std::string&) {
            asked = true;
            return false;
        });
        EXPECT_EQ(r, c.result) << c.typed;
        // The question may be asked only for the unknown number; moves and blanks must never call
        // back.
        EXPECT_EQ(asked, c.result == EmployeeEntryLogic::NumberResult::Cancelled) << c.typed;
        EXPECT_EQ(logic->CurrentEmpno(), c.current) << c.typed;
    }
    EXPECT_EQ(count("SELECT count(*) FROM payrf01"), before);
    // The refused 0099 must leave neither transaction nor history rows behind.
    EXPECT_EQ(rows("payrf00", "0099") + rows("payrf04", "0099"), 0);
}

TEST_F(EmployeeEntry, CreationLandsWholeOrNotAtAll) {
    // A transaction record left behind for 0009 (by a database of an older version, say; the
    // record rules refuse such a row today) blocks the creation: no master record and no
    // history rows may be written without it.
    dm->db().exec("INSERT INTO payrf00 (EMPNO) VALUES ('0009')");
    dm->db().bump(dm->db().tableState("payrf00"));

    // The leftover payrf00 row makes creation throw EngineError, after which neither a master row
    // nor history rows for 0009 may exist, and neither table may be left in edit state.
    EXPECT_THROW(logic->NumberBoxExit("0009", [](const std::string&) { return true; }), EngineError);
    EXPECT_EQ(rows("payrf01", "0009"), 0);
    EXPECT_EQ(rows("payrf04", "0009"), 0);
    EXPECT_FALSE(dm->payroll.editing());
    EXPECT_FALSE(dm->Transactions.editing());

    // The next creation works as usual.
    EXPECT_EQ(logic->NumberBoxExit("0010", [](const std::string&) { return true; }),
              EmployeeEntryLogic::NumberResult::Created);
    // The failed attempt leaves nothing that blocks the next one: 0010 gets its full twelve
    // history rows.
    EXPECT_EQ(rows("payrf04", "0010"), 12);
}

TEST_F(EmployeeEntry, CreationUnderAFilterThatHidesTheNewEmployee) {
    // Another caller (an import) may create employees while the job-group filter is on.
    restrictUser("J01");
    ApplyUserFilters(*dm);
    CreateEmployee(*dm, "0050");
    EXPECT_EQ(rows("payrf01", "0050"), 1);
    EXPECT_EQ(rows("payrf00", "0050"), 1);
    // The range check requires the twelve rows to carry the month strings 01 to 12, not merely to
    // number twelve.
    EXPECT_EQ(count("SELECT count(*) FROM payrf04 WHERE EMPNO = '0050' AND TMONTH BETWEEN '01' AND '12'"), 12);
    // Creating under the filter must not store any transaction or history row without its employee
    // number.
    EXPECT_EQ(count("SELECT count(*) FROM payrf00 WHERE EMPNO IS NULL") + count("SELECT count(*) FROM payrf04 WHERE EMPNO IS NULL"), 0);
}

// Save sets ESTATUS from TERDATE against the period start, 01/01/2009: an empty date or one on or
// after the start gives A, and an earlier one gives D. EMPNAME is built from OTHERNAMES and
// SURNAME, each trimmed and joined by one space.
TEST_F(EmployeeEntry, SaveSetsStatusFromDateLeftAndComposesTheName) {
    // The period starts on 01/01/2009.
    struct Case {
        Date terdate;
        const char* status;
    };
    addEmployee("0001", "X");
    // Traced: 31/12/2008 falls before 01/01/2009, so D; 01/01/2009 is the start itself, so A. Each
    // case moves to 0001 again before editing.
    for (const Case& c : {Case{Date(), "A"}, Case{Date(2008, 12, 31), "D"}, Case{Date(2009, 1, 1), "A"},
                          Case{Date(2009, 1, 15), "A"}}) {
        ASSERT_TRUE(logic->GoTo("0001"));
        Table& p = dm->payroll;
        p.edit();
        p.setDate("TERDATE", c.terdate);
        p.setString("OTHERNAMES", "JOHN MWANGI   ");
        p.setString("SURNAME", "   KAMAU");
        logic->Save();
        EXPECT_EQ(stored("payrf01", "0001", "ESTATUS").toString(), c.status) << c.terdate.dmy();
        EXPECT_EQ(stored("payrf01", "0001", "EMPNAME").toString(), "JOHN MWANGI KAMAU");
    }
    // With no other names there is no leading space: "  OTIENO " gives "OTIENO".
    EXPECT_EQ(EmployeeEntryLogic::ComposedName("", "  OTIENO "), "OTIENO");
}

// Save also posts the Transactions table while it is being edited, so the unsaved E1 and E2 reach
// payrf00 and the table leaves edit state.
TEST_F(EmployeeEntry, SaveAlsoStoresBasicPayBeingEdited) {
    addEmployee("0001", "X");
    dm->Transactions.edit();
    dm->Transactions.setFloat("E1", 25000);
    dm->Transactions.setFloat("E2", 5000);
    logic->Save();
    EXPECT_FALSE(dm->Transactions.editing());
    EXPECT_EQ(stored("payrf00", "0001", "E1").toDouble(), 25000);
    EXPECT_EQ(stored("payrf00", "0001", "E2").toDouble(), 5000);
}

// DateLeftExit returns true when it refuses. A date after today, even by one day (21/01 against
// 20/01), is refused and TERDATE is cleared to an empty Date; today itself, an earlier date and an
// empty date are kept.
TEST_F(EmployeeEntry, DateLeftAfterTodayIsRefusedAndCleared) {
    addEmployee("0001", "X");
    Date today(2009, 1, 20);
    struct Case {
        Date d;
        bool refused;
    };
    for (const Case& c : {Case{Date(2009, 1, 21), true}, Case{Date(2010, 5, 1), true}, Case{Date(2009, 1, 20), false},
                          Case{Date(2009, 1, 2), false}, Case{Date(), false}}) {
        dm->payroll.edit();
        dm->payroll.setDate("TERDATE", c.d);
        EXPECT_EQ(logic->DateLeftExit(today), c.refused) << c.d.dmy();
        EXPECT_EQ(dm->payroll.asDate("TERDATE"), c.refused ? Date() : c.d) << c.d.dmy();
        // Each case is cancelled so the next one starts from the stored record.
        dm->payroll.cancel();
    }
}

// With HOUSED unticked, the exit clears RENT and DROUGHT; with MORTGAGE unticked, MORTINT is
// cleared. RentPaidClick reports whether the rent dialog may open, which happens only while HOUSED
// is ticked.
TEST_F(EmployeeEntry, HousingAndOwnerOccupierClearTheirAmountsWhenUnticked) {
    addEmployee("0001", "X");
    Table& p = dm->payroll;
    p.edit();
    p.setBoolean("HOUSED", true);
    p.setFloat("RENT", 3000);
    p.setFloat("DROUGHT", 2500);
    p.setBoolean("MORTGAGE", true);
    p.setFloat("MORTINT", 9000);
    p.post();

    // Ticked: nothing changes, and "Rent Paid" opens the dialog.
    logic->HousedExit();
    logic->MortgageExit();
    EXPECT_TRUE(logic->RentPaidClick());
    EXPECT_EQ(p.asFloat("RENT"), 3000);
    EXPECT_EQ(p.asFloat("MORTINT"), 9000);

    p.edit();
    p.setBoolean("HOUSED", false);
    p.setBoolean("MORTGAGE", false);
    logic->HousedExit();
    logic->MortgageExit();
    EXPECT_EQ(p.asFloat("RENT"), 0);
    EXPECT_EQ(p.asFloat("DROUGHT"), 0);
    EXPECT_EQ(p.asFloat("MORTINT"), 0);

    // A rent typed after unticking is refused on the click and cleared to 0 again.
    p.setFloat("RENT", 1200);
    EXPECT_FALSE(logic->RentPaidClick());
    EXPECT_EQ(p.asFloat("RENT"), 0);
}

// Deferring moves the L1 instalment of 500 into XL1 on the master record and sets LOAN1DEF to 1;
// undeferring moves the 500 back to L1 and zeroes XL1 and the flag.
TEST_F(EmployeeEntry, DeferringLoan1ParksTheInstalmentAndGivesItBack) {
    addEmployee("0001", "X");
    setTrans("0001", {{"L1", Value(500.0)}});

    logic->DeferLoan1(true);
    EXPECT_EQ(stored("payrf00", "0001", "L1").toDouble(), 0);
    EXPECT_EQ(stored("payrf01", "0001", "XL1").toDouble(), 500);
    EXPECT_EQ(stored("payrf01", "0001", "LOAN1DEF").toInt(), 1);

    logic->DeferLoan1(false);
    EXPECT_EQ(stored("payrf00", "0001", "L1").toDouble(), 500);
    EXPECT_EQ(stored("payrf01", "0001", "XL1").toDouble(), 0);
    EXPECT_EQ(stored("payrf01", "0001", "LOAN1DEF").toInt(), 0);

    // Nothing to park: no instalment moves.
    setTrans("0001", {{"L1", Value(0.0)}});
    logic->DeferLoan1(true);
    EXPECT_EQ(dm->payroll.asFloat("XL1"), 0);
    EXPECT_EQ(dm->Transactions.asFloat("L1"), 0);
    // The flag is set even when the instalment is 0 and nothing moves.
    EXPECT_TRUE(dm->payroll.asBoolean("LOAN1DEF"));
}

// The cases fit a new basic of basic / 1.15 rounded, with housing taking the rest: 11500 gives
// 10000 + 1500, and 1000 / 1.15 = 869.57 rounds to 870, leaving 130. An input of 0 gives 0 and 0.
TEST_F(EmployeeEntry, SplitOfBasicIntoHousing) {
    struct Case {
        double basic, newBasic, housing;
    };
    const Case cases[] = {{11500, 10000, 1500}, {1000, 870, 130}, {0, 0, 0}, {23000, 20000, 3000}};
    for (const Case& c : cases) {
        BasicSplit s = SplitBasicToHousing(c.basic);
        EXPECT_EQ(s.basic, c.newBasic) << c.basic;
        EXPECT_EQ(s.housing, c.housing) << c.basic;
    }

    // On the record: the split replaces the house allowance and is posted.
    addEmployee("0001", "X");
    setTrans("0001", {{"E1", Value(11500.0)}, {"E2", Value(700.0)}});
    // The split replaces the existing E2 of 700 instead of adding to it: E2 becomes 1500, not
    // 2200.
    logic->SplitBasic();
    EXPECT_EQ(stored("payrf00", "0001", "E1").toDouble(), 10000);
    EXPECT_EQ(stored("payrf00", "0001", "E2").toDouble(), 1500);
}

// Open lifts the user's filter, so all three employees can be reached, including the departed 0002
// and 0003 in another job group. Close puts the same filter text back, and under it none of the
// three shows.
TEST_F(EmployeeEntry, WindowWalksEveryEmployeeAndGivesTheFilterBack) {
    addEmployee("0001", "ACTIVE");
    addEmployee("0002", "GONE", "", "D");
    addEmployee("0003", "OTHER GROUP", "J02");
    restrictUser("J01");
    ApplyUserFilters(*dm);
    // Opened again because SetUp opened the window before the filter was applied.
    logic->Open();
    EXPECT_EQ(dm->payroll.recordCount(), 3);
    EXPECT_TRUE(logic->GoTo("0002"));
    logic->Close();
    EXPECT_TRUE(dm->payroll.filtered());
    EXPECT_EQ(dm->payroll.filter(), "Estatus = 'A' and Empjobt = 'J01'");
    EXPECT_EQ(dm->payroll.recordCount(), 0);
}

// Education rows follow the employee shown: after moving to 0002, none of 0001's rows are visible.
// The posted row stays in payrf11 after Close, and Close leaves Education with no master.
TEST_F(EmployeeEntry, EducationRowsBelongToTheEmployeeShown) {
    addEmployee("0001", "X");
    addEmployee("0002", "Y");
    ASSERT_TRUE(logic->GoTo("0001"));
    dm->Education.append();
    dm->Education.setDate("Date", Date(2005, 6, 1));
    dm->Education.setString("Grade", "A");
    dm->Education.post();
    ASSERT_TRUE(logic->GoTo("0002"));
    EXPECT_EQ(dm->Education.recordCount(), 0);
    logic->Close();
    EXPECT_EQ(count("SELECT count(*) FROM payrf11 WHERE Empno = '0001'"), 1);
    EXPECT_EQ(dm->Education.master(), nullptr);
}

// PhotoPath gives <number>.jpg in the pictures folder when that file exists, and an empty string
// when it does not. The comparison is made as paths, so separator spelling does not matter.
TEST_F(EmployeeEntry, PhotographIsThePictureOfTheCurrentNumber) {
    addEmployee("0001", "X");
    addEmployee("0002", "Y");
    std::filesystem::create_directories(dm->db().picturesFolder());
    std::string pic = dm->db().picturesFolder() + "/0001.jpg";
    std::ofstream(pic) << "jpeg";
    ASSERT_TRUE(logic->GoTo("0001"));
    EXPECT_EQ(std::filesystem::path(logic->PhotoPath()), std::filesystem::path(pic));
    ASSERT_TRUE(logic->GoTo("0002"));
    EXPECT_EQ(logic->PhotoPath(), "");
}

// The dialog keeps the values it found at Show: Cancel puts RENT back to 3000 and DROUGHT back to
// null, as it was then, discarding 4500 and 4000.
TEST_F(EmployeeEntry, RentDialogCancelPutsBackWhatItStartedWith) {
    addEmployee("0001", "X");
    Table& p = dm->payroll;
    p.edit();
    p.setFloat("RENT", 3000);
    p.post();
    HouseDlgLogic dlg(*dm);
    dlg.Show();
    p.edit();
    p.setFloat("RENT", 4500);
    p.setFloat("DROUGHT", 4000);
    dlg.Cancel();
    EXPECT_EQ(p.asFloat("RENT"), 3000);
    EXPECT_TRUE(p.isNull("DROUGHT"));
}

// Choosing benefit code 3 copies that code's RATE of 250 into the employee's benefit row; Ok posts
// it to payrf07 and ends editing.
TEST_F(EmployeeEntry, BenefitChosenTakesTheBenefitCodesRate) {
    addEmployee("0001", "X");
    Table& b = dm->Benefits;
    b.append();
    b.setInteger("CODE", 3);
    b.setString("DESCRIPTION", "Car");
    b.setFloat("RATE", 250);
    b.post();

    EmployeeBenefitsLogic w(*dm);
    w.Activate();
    w.Add();
    EXPECT_TRUE(w.Editing());
    w.SetEmployee("0001");
    dm->EmpBenefits.setInteger("CODE", 3);
    w.BenefitChosen();
    EXPECT_EQ(dm->EmpBenefits.asFloat("RATE"), 250);
    w.Ok();
    EXPECT_FALSE(w.Editing());
    EXPECT_EQ(stored("payrf07", "0001", "RATE").toDouble(), 250);
}

}  // namespace
}  // namespace zuna::test

// Batch entry: pricing of lines by input type and section, posting into every slot family,
// negative lines, the refusals (nothing written), cancelling, and transaction entry never
// undoing a posted batch.
#include "entry/BulkFixture.h"
#include "entry/EntryCommon.h"
#include "entry/Zunatrans.h"
#include "entry/fmBatchEnt.h"

namespace zuna::test {
namespace {

// Tests the batch entry logic and its transaction entry counterpart over the fixture's database,
// with three employees and a fixed set of pay codes. Each batch test drives BatchEntryLogic in the
// order the window needs: BatchDateExit, then BatchNumberExit returning Started, then Save or
// SaveAll, then Post or CancelBatch. Refusals are checked by comparing dumpAll of the batch and
// transaction tables before and after, so a thrown EntryError must leave every dumped row as it
// was. The last test shares the database between an open TransactionEntryLogic and posted batches
// to show that a stale edit never overwrites a posted amount.
class BatchEntry : public BulkFixture {
protected:
    void SetUp() override {
        BulkFixture::SetUp();
        // The codes cover each input type the pricing tests use: K by default, then H, D, C, M and
        // R with their factors. Codes 30, 31, 43 and 52 are priced as deductions, 61 is refused as
        // having no slot, and 4 has RECUR false and is refused to the restricted user below.
        setCodes({{1, "Basic Pay"},
                  {2, "House Allowance"},
                  {3, "Commission"},
                  {4, "Hidden Bonus", "K", 0, false},
                  {5, "Overtime", "H", 1.5},
                  {6, "Day Work", "D", 1},
                  {7, "Call Out", "C", 2},
                  {8, "Month Bonus", "M", 0.5},
                  {9, "Rate Units", "R", 100},
                  {30, "Canteen"},
                  {31, "Late Hours", "H", 1},
                  {43, "Car Loan"},
                  {52, "Sacco"},
                  {61, "Beyond Slots"}});
        addEmployee("0001", "Akinyi");
        // The section puts this employee on HOURS2 (200), where the others use HOURS (240).
        addEmployee("0002", "Barasa", "", "A", "SCT");  // the other section: HOURS2
        addEmployee("0003", "Chebet", "", "D");         // departed
        // The pay bases the pricing cases rest on: 0001 has 24000 + 6000 = 30000, 0002 has 20000 +
        // 0.
        setTransAny("0001", {{"E1", Value(24000.0)}, {"E2", Value(6000.0)}});
        setTransAny("0002", {{"E1", Value(20000.0)}, {"E2", Value(0.0)}});
        b = std::make_unique<BatchEntryLogic>(*dm);
        // The date must fall in January 2009, the period PrepareDatabase opened; HeaderRefusals
        // shows other dates thrown out.
        b->BatchDateExit("15/01/2009");
    }
    void TearDown() override {
        // The logic is reset first because the base TearDown destroys dm, which the logic was
        // built over.
        b.reset();
        BulkFixture::TearDown();
    }
    // Reads payrf00 directly through SQL, so it sees only what was written to the database, not
    // what a dataset holds.
    double trans(const std::string& empno, const std::string& f) { return stored("payrf00", empno, f).toDouble(); }
    std::unique_ptr<BatchEntryLogic> b;
};

// Each case is priced alone and nothing is saved; the first table row traces as 24000 / 240 = 100
// an hour, x 4 hours x 1.5 = 600.
TEST_F(BatchEntry, PricesLinesByInputTypeAndSection) {
    // 0001: basic 24000, house 6000, 240 hours; 0002: basic 20000, section SCT, 200 hours.
    struct Case {
        const char* empno;
        const char* code;
        const char* hours;
        const char* amount;
        double thours, stored;
    };
    // The " 0001 " and "052" row shows that padded employee numbers and zero-led codes resolve to
    // 0001 and code 52.
    const Case cases[] = {
        {"0001", "5", "4", "", 4, 600},          // H: 24000 / 240 x 4 x 1.5
        {"0002", "5", "4", "", 4, 600},          // H on HOURS2: 20000 / 200 x 4 x 1.5
        {"0002", "5", "3", "", 3, 450},
        {"0001", "6", "2", "", 2, 2000},         // D: 30000 / 240 x 8 x 2
        {"0001", "7", "3", "", 3, 750},          // C: 30000 / 240 x 3 x 2
        {"0001", "8", "2", "", 2, 30000},        // M: 30000 x 2 x 0.5
        {"0001", "9", "3", "", 3, 300},          // R: 3 x 100
        {"0001", "5", "", "1,250.50", 0, 1250.5},  // an amount keyed as it stands
        {"0001", "5", "4", "99999", 4, 600},     // the quantity wins over a stale preview
        {"0001", "30", "", "400", 0, -400},      // deductions are stored negative
        {"0001", "30", "", "-400", 0, 400},
        {"0001", "31", "2", "", 2, -200},        // 24000 / 240 x 2, a deduction
        {"0001", "43", "", "1000", 0, -1000},
        {" 0001 ", "052", "", "200", 0, -200},
        {"0001", "1", "", "0", 0, 0},
    };
    for (const Case& c : cases) {
        PricedLine l = b->Price({c.empno, c.code, c.hours, c.amount});
        EXPECT_EQ(l.thours, c.thours) << c.empno << " " << c.code;
        EXPECT_EQ(l.amount, c.stored) << c.empno << " " << c.code << " " << c.hours << " " << c.amount;
    }
}

// EmployeeEnter loads the employee's name and the hours of a month of its section, 200 for 0002.
TEST_F(BatchEntry, BoxesFollowTheChosenCode) {
    EXPECT_TRUE(b->EmployeeEnter("0002"));
    EXPECT_EQ(b->EmployeeName(), "Barasa");
    EXPECT_EQ(b->HoursPerMonth(), 200);
    // Hours are wanted for every type with a rate (H, D, C, M, R) and not for the plain deductions
    // 30 and 43.
    for (auto [code, hours] : std::vector<std::pair<const char*, bool>>{{"5", true}, {"6", true}, {"7", true}, {"8", true},
                                                                      {"9", true}, {"30", false}, {"43", false}}) {
        ASSERT_TRUE(b->CodeEnter(code)) << code;
        EXPECT_EQ(b->HoursWanted(), hours) << code;
    }
    ASSERT_TRUE(b->CodeEnter("5"));
    // The preview uses the code last entered: 20000 / 200 x 4 x 1.5 = 600.
    EXPECT_EQ(b->PreviewAmount("4"), 600);
    // Amounts show with thousands separators and two decimals.
    EXPECT_EQ(BatchEntryLogic::AmountText(1234567.5), "1,234,567.50");
}

TEST_F(BatchEntry, PostingAddsEveryLineToItsSlot) {
    // Starting values prove posting adds to what is there instead of replacing it.
    setTransAny("0001", {{"E5", Value(50.0)}, {"D5", Value(1000.0)}, {"RATE5", Value(1.0)}});
    ASSERT_EQ(b->BatchNumberExit("OT01"), BatchEntryLogic::NumberResult::Started);
    b->Save({"0001", "5", "", "100"});
    b->Save({"0001", "5", "", "250"});
    b->Save({"0001", "5", "4", ""});     // 600, 4 hours
    b->Save({"0001", "30", "", "400"});  // D5 + 400
    b->Save({"0001", "30", "", "-150"}); // a correction: D5 - 150
    b->Save({"0001", "31", "2", ""});    // D6 + 200, DRATE6 + 2 (both null before)
    b->Save({"0001", "43", "", "1000"});
    b->Save({"0001", "52", "", "200"});
    b->Save({"0002", "9", "3", ""});
    // Saved lines go to payrf09 at once; CancellingAskesBeforeDeletingSavedLines finds them there
    // before any post.
    EXPECT_EQ(b->LineCount(), 9);
    // Nothing reaches the transactions before the post.
    EXPECT_EQ(trans("0001", "E5"), 50);
    // Post returns the number of lines it posted.
    EXPECT_EQ(b->Post(), 9);

    struct Case {
        const char* empno;
        const char* field;
        double value;
    };
    // Worked sums: E5 = 50 + 100 + 250 + 600 = 1000, RATE5 gains only the 4 hours of the priced
    // line, D5 = 1000 + 400 - 150 = 1250. E1 stays 24000, showing other slots are untouched.
    const Case cases[] = {
        {"0001", "E5", 50 + 100 + 250 + 600}, {"0001", "RATE5", 1 + 4}, {"0001", "D5", 1000 + 400 - 150},
        {"0001", "D6", 200},                  {"0001", "DRATE6", 2},     {"0001", "L3", 1000},
        {"0001", "S2", 200},                  {"0002", "E9", 300},       {"0002", "RATE9", 3},
        {"0001", "E1", 24000},
    };
    for (const Case& c : cases) EXPECT_EQ(trans(c.empno, c.field), c.value) << c.empno << " " << c.field;
    // One header per batch number, with the date stored as year-month-day.
    EXPECT_EQ(count("SELECT count(*) FROM paybatch WHERE BATCH = 'OT01' AND BATCHDATE = '2009-01-15'"), 1);
    EXPECT_EQ(count("SELECT count(*) FROM payrf09 WHERE BATCH = 'OT01'"), 9);
    // The line keeps its negative stored amount while the D slot grows by 400.
    EXPECT_EQ(count("SELECT count(*) FROM payrf09 WHERE BATCH = 'OT01' AND TRANSCODE = 30 AND AMOUNT = -400"), 1);
    // The window is ready for the next batch; the number just posted is taken.
    EXPECT_FALSE(b->Started());
    // A posted number is not reopened; the caller gets Exists instead of Started.
    EXPECT_EQ(b->BatchNumberExit("OT01"), BatchEntryLogic::NumberResult::Exists);
}

TEST_F(BatchEntry, RefusedLinesStoreNothing) {
    ASSERT_EQ(b->BatchNumberExit("B1"), BatchEntryLogic::NumberResult::Started);
    b->Save({"0001", "5", "", "100"});
    struct Case {
        BatchLineInput in;
        const char* says;
    };
    const Case cases[] = {
        {{"9999", "5", "", "100"}, kEmployeeNotFound},
        {{"0003", "5", "", "100"}, kEmployeeNotFound},  // departed
        {{"", "5", "", "100"}, kEmployeeNotFound},
        {{"0001", "99", "", "100"}, kItemNotFound},     // no such code
        {{"0001", "61", "", "100"}, kItemNotFound},     // a code without a slot
        {{"0001", "five", "", "100"}, kItemNotFound},
        {{"0001", "5", "4x", ""}, "'4x' is not a valid floating point value"},
        {{"0001", "5", "", "1oo"}, "'1oo' is not a valid floating point value"},
        {{"0001", "5", "", ""}, "Enter the Hours or the Amount"},
    };
    // The snapshot is taken after one valid line is saved, so each refusal must add nothing beyond
    // it.
    const std::string before = dumpAll();
    for (const Case& c : cases) {
        try {
            b->Save(c.in);
            ADD_FAILURE() << "saved " << c.in.empno << " " << c.in.code;
        } catch (const EntryError& e) {
            // Messages are matched by substring, since some carry the offending text.
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(dumpAll(), before);
}

TEST_F(BatchEntry, HoursLineWithoutHoursOfAMonthIsRefused) {
    // With both hours of a month at zero, an hourly line cannot be priced, so a fresh logic reads
    // the new row.
    setHours(0, 0);
    BatchEntryLogic fresh(*dm);
    fresh.BatchDateExit("15/01/2009");
    fresh.BatchNumberExit("B2");
    const std::string before = dumpAll();
    EXPECT_THROW(fresh.Save({"0001", "5", "4", ""}), EntryError);
    EXPECT_EQ(dumpAll(), before);
    // R prices as units x factor, 2 x 100, so it still saves.
    fresh.Save({"0001", "9", "2", ""});  // "R" does not divide by the hours of a month
    EXPECT_EQ(fresh.LineCount(), 1);
}

TEST_F(BatchEntry, CodesTheUserMayNotSeeAreRefused) {
    // Sets category B, level 5 and job group 000 for this test; TearDown restores the defaults.
    restrictUser("000");
    BatchEntryLogic r(*dm);
    r.BatchDateExit("15/01/2009");
    r.BatchNumberExit("B3");
    // Code 4 is neither offered nor saved for this user, while code 5 is still offered.
    EXPECT_FALSE(r.CodeEnter("4"));
    EXPECT_THROW(r.Save({"0001", "4", "", "10"}), EntryError);
    EXPECT_TRUE(r.CodeEnter("5"));
}

TEST_F(BatchEntry, HeaderRefusals) {
    // A blank number returns Empty rather than throwing.
    EXPECT_EQ(b->BatchNumberExit("  "), BatchEntryLogic::NumberResult::Empty);
    // Dates before and after January 2009, day 32, dashes and empty text each throw, either the
    // period message or a not-a-valid-date message.
    for (const char* d : {"31/12/2008", "01/02/2009", "32/01/2009", "15-01-2009", ""}) {
        try {
            b->BatchDateExit(d);
            ADD_FAILURE() << d;
        } catch (const EntryError& e) {
            SCOPED_TRACE(d);
            EXPECT_TRUE(std::string(e.what()) == kDateOutsidePeriod || std::string(e.what()).find("not a valid date") != std::string::npos);
        }
    }
    // The last day of the period is accepted.
    b->BatchDateExit("31/01/2009");
    EXPECT_EQ(b->BatchDate(), Date(2009, 1, 31));
    EXPECT_THROW(b->BatchNumberExit("TOOLONG"), EntryError);
    ASSERT_EQ(b->BatchNumberExit("P1"), BatchEntryLogic::NumberResult::Started);
    b->Save({"0001", "5", "", "10"});
    b->Post();
    const std::string before = dumpAll();
    // Re-entering a posted number writes nothing.
    EXPECT_EQ(b->BatchNumberExit("P1"), BatchEntryLogic::NumberResult::Exists);
    EXPECT_EQ(dumpAll(), before);
}

TEST_F(BatchEntry, PostStopsWholeAtALineThatCannotBePosted) {
    ASSERT_EQ(b->BatchNumberExit("B4"), BatchEntryLogic::NumberResult::Started);
    b->Save({"0001", "5", "", "100"});
    b->Save({"0002", "5", "", "100"});
    b->Save({"0001", "30", "", "50"});
    // The line was valid when saved; the post must check the employee again.
    setEmployee("0002", {{"ESTATUS", Value("D")}});  // leaves before the post
    const std::string before = dumpAll();
    try {
        b->Post();
        ADD_FAILURE() << "posted";
    } catch (const EntryError& e) {
        std::string m = e.what();
        EXPECT_NE(m.find(kEmployeeNotFound), std::string::npos) << m;
        EXPECT_NE(m.find("line 2"), std::string::npos) << m;
        EXPECT_NE(m.find("0002"), std::string::npos) << m;
    }
    EXPECT_EQ(dumpAll(), before);
    // The date is checked again at the post.
    setEmployee("0002", {{"ESTATUS", Value("A")}});
    // Without BatchDateExit the window keeps its starting date.
    BatchEntryLogic later(*dm);  // a new window starts with today's date
    later.BatchNumberExit("B4");  // the saved lines belong to it again
    // Reopening the unposted number reloads its three saved lines from payrf09.
    EXPECT_EQ(later.LineCount(), 3);
    const std::string again = dumpAll();
    EXPECT_THROW(later.Post(), EntryError);  // today is not in January 2009
    EXPECT_EQ(dumpAll(), again);
}

TEST_F(BatchEntry, CancellingAskesBeforeDeletingSavedLines) {
    ASSERT_EQ(b->BatchNumberExit("C1"), BatchEntryLogic::NumberResult::Started);
    b->Save({"0001", "5", "", "100"});
    b->Save({"0002", "5", "", "100"});
    std::string asked;
    // The callback receives the question; answering false keeps both lines and returns false.
    EXPECT_FALSE(b->CancelBatch([&](const std::string& q) { asked = q; return false; }));
    EXPECT_EQ(asked, TdmPayroll::kCancelBatchQuestion);
    EXPECT_EQ(count("SELECT count(*) FROM payrf09 WHERE BATCH = 'C1'"), 2);
    // Answering true deletes the lines, leaves no paybatch row and returns the window to
    // unstarted.
    EXPECT_TRUE(b->CancelBatch([](const std::string&) { return true; }));
    EXPECT_EQ(count("SELECT count(*) FROM payrf09 WHERE BATCH = 'C1'"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM paybatch"), 0);
    EXPECT_FALSE(b->Started());
}

// A file of lines is checked as a whole with the same rules, then stored and posted.
TEST_F(BatchEntry, AFileOfLinesIsPricedLikeKeyedLines) {
    const std::vector<BatchLineInput> in = {{"0001", "5", "4", ""}, {"0002", "5", "3", ""}, {"0001", "30", "", "400"},
                                            {"0001", "9", "3", ""}};
    ASSERT_EQ(b->BatchNumberExit("F1"), BatchEntryLogic::NumberResult::Started);
    auto priced = b->PriceAll(in, 2);
    ASSERT_EQ(priced.size(), in.size());
    for (size_t i = 0; i < in.size(); ++i) EXPECT_EQ(priced[i].amount, b->Price(in[i]).amount) << i;
    const std::string before = dumpAll();
    for (auto bad : {BatchLineInput{"0003", "5", "", "1"}, BatchLineInput{"0001", "61", "", "1"}}) {
        auto withBad = in;
        withBad.insert(withBad.begin() + 1, bad);
        try {
            // PriceAll throws at the first bad line and stores nothing, whether the employee
            // departed or the code has no slot.
            b->PriceAll(withBad, 2);
            ADD_FAILURE() << bad.empno << " " << bad.code;
        } catch (const EntryError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("line 3: ", 0), 0u) << e.what();
        }
    }
    EXPECT_EQ(dumpAll(), before);
    // SaveAll stores lines already priced, without pricing them again.
    b->SaveAll(priced);
    EXPECT_EQ(b->LineCount(), 4);
    EXPECT_EQ(b->Post(), 4);
    EXPECT_EQ(trans("0001", "E5"), 600);
    // 20000 / 200 x 3 x 1.5 = 450.
    EXPECT_EQ(trans("0002", "E5"), 450);
    EXPECT_EQ(trans("0001", "D5"), 400);
}

TEST(BatchFile, ReadsTheFourColumns) {
    // Quoted fields keep their commas, CRLF ends lines and the empty last line is skipped.
    auto lines = ReadBatchCsv("EMPNO,CODE,HOURS,AMOUNT\r\n0001,5,4,\r\n\"0002\",30,,\"1,000\"\r\n\r\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].hours, "4");
    EXPECT_EQ(lines[1].empno, "0002");
    EXPECT_EQ(lines[1].amount, "1,000");
    // Refused: empty text, a three-column header, and a four-column header with a three-field row.
    for (const char* bad : {"", "EMPNO,CODE,AMOUNT\n0001,5,100\n", "EMPNO,CODE,HOURS,AMOUNT\n0001,5,100\n"})
        EXPECT_THROW(ReadBatchCsv(bad), EntryError) << bad;
}

// Transaction entry open on an employee while a batch is posted for that employee.
TEST_F(BatchEntry, TransactionEntryNeverUndoesAPostedBatch) {
    TransactionEntryLogic te(*dm);
    te.FormCreate();
    te.EmpnumExit("0001");
    int row = -1;
    for (size_t i = 0; i < te.Rows().size(); ++i)
        if (te.Rows()[i].fno == 3) row = static_cast<int>(i);
    ASSERT_GE(row, 0);
    // Row is the position of code 3 in the page; cell 2 is its amount.
    te.Click(row);  // the record goes into edit with nothing typed

    b->BatchNumberExit("T1");
    b->Save({"0001", "3", "", "100"});
    b->Post();
    // Nothing typed: the page is read again and saving keeps the posted amount.
    EXPECT_TRUE(te.ReloadIfChanged());
    EXPECT_EQ(te.Cell(row, 2), "100.00");
    te.Save();
    EXPECT_EQ(trans("0001", "E3"), 100);
    // Nothing changed since the save, so there is nothing to reload.
    EXPECT_FALSE(te.ReloadIfChanged());

    // Typed: saving over the changed record is refused and the batch stays.
    te.SetCell(row, 2, "75");
    b->BatchNumberExit("T2");
    b->Save({"0001", "3", "", "250"});
    b->Post();
    // A typed edit is not discarded by a reload; the save is refused instead.
    EXPECT_FALSE(te.ReloadIfChanged());
    try {
        te.Save();
        ADD_FAILURE() << "saved over the batch";
    } catch (const EntryError& e) {
        EXPECT_NE(std::string(e.what()).find("changed by other work"), std::string::npos) << e.what();
    }
    // 100 + 250 = 350 stays stored and the page shows it.
    EXPECT_EQ(trans("0001", "E3"), 350);
    EXPECT_EQ(te.Cell(row, 2), "350.00");  // shown as it stands now
    // Keyed again, it is stored.
    te.SetCell(row, 2, "75");
    // A value keyed after the refusal is stored over the batch amount.
    te.Save();
    EXPECT_EQ(trans("0001", "E3"), 75);

    // Moving to another employee does not post a stale edit either.
    te.Click(row);
    b->BatchNumberExit("T3");
    b->Save({"0001", "3", "", "5"});
    b->Post();
    te.Navigate(TransactionEntryLogic::Move::Next);
    // Click with nothing typed, then a batch of 5: 75 + 5 = 80, so moving on did not write back
    // the stale 75.
    EXPECT_EQ(trans("0001", "E3"), 80);
}

}  // namespace
}  // namespace zuna::test

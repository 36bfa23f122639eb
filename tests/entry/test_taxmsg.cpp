// Tax adjustments (the window's rules, the amount reaching PAYE on the next run) and payslip
// messages (the key rule, the message of the current month picked up for the payslips).
#include "app/Session.h"
#include "calc/Zunacalc.h"
#include "entry/BulkFixture.h"
#include "entry/EntryCommon.h"
#include "entry/fmMsg.h"
#include "entry/fmTaxEnt.h"

namespace zuna::test {
namespace {

// Three employees, the last one departed, with the payroll view moved to its first record so each
// test starts from a known current record.
class TaxAdjust : public BulkFixture {
protected:
    void SetUp() override {
        BulkFixture::SetUp();
        addEmployee("0012", "Wanjiru");
        addEmployee("0013", "Otieno");
        addEmployee("0099", "Left", "", "D");
        dm->payroll.first();
    }
    // Reads the TAXADJ column stored in payrf01 for employee e, as a number.
    double taxadj(const std::string& e) { return stored("payrf01", e, "TAXADJ").toDouble(); }
};

TEST_F(TaxAdjust, TheNumberBoxMovesOnlyOnACompleteNumber) {
    TaxAdjustLogic t(*dm);
    // Starts on 0013 so that a refused entry can be seen to leave the current record where it was.
    ASSERT_TRUE(t.EmpNoChange("0013"));
    struct Case {
        const char* typed;
        bool moves;
        const char* current;
    };
    // Each prefix of 0012 is refused without moving, and only the whole number moves; a departed
    // or empty number then leaves 0012 current.
    const Case cases[] = {{"0", false, "0013"}, {"00", false, "0013"}, {"001", false, "0013"},
                          {"0012", true, "0012"}, {"0099", false, "0012"},  // departed: not in the view
                          {"", false, "0012"}};
    for (const Case& c : cases) {
        EXPECT_EQ(t.EmpNoChange(c.typed), c.moves) << c.typed;
        EXPECT_EQ(t.CurrentEmpno(), c.current) << c.typed;
    }
    EXPECT_EQ(t.CurrentName(), "Wanjiru");
}

TEST_F(TaxAdjust, OkStoresCancelDrops) {
    TaxAdjustLogic t(*dm);
    t.EmpNoChange("0012");
    // The thousands separator is accepted: "1,500" is stored as 1500.
    t.SetAmount("1,500");
    t.OK();
    EXPECT_EQ(taxadj("0012"), 1500);
    t.OK();  // without a change it still posts
    EXPECT_EQ(taxadj("0012"), 1500);

    // Cancel drops the typed 250 and ends the record's edit, and the amount shown goes back to the
    // stored 1500.
    t.SetAmount("250");
    t.Cancel();
    EXPECT_EQ(taxadj("0012"), 1500);
    EXPECT_FALSE(dm->payroll.editing());
    EXPECT_EQ(t.CurrentAmount(), 1500);

    // A malformed amount throws EntryError at once; the Cancel after it shows that nothing reached
    // the store.
    EXPECT_THROW(t.SetAmount("12x"), EntryError);
    t.Cancel();
    EXPECT_EQ(taxadj("0012"), 1500);
}

TEST_F(TaxAdjust, CommandLineRulesAndList) {
    SetTaxAdjustment(*dm, "0013", "-200");
    EXPECT_EQ(taxadj("0013"), -200);
    // Snapshot of the whole database, compared after the refusals to show that none of them wrote
    // anything.
    const std::string before = dumpAll();
    // Refused in turn: the departed 0099, the unknown 7777, and a non-numeric or empty amount for
    // a valid employee.
    for (auto [e, a] : std::vector<std::pair<const char*, const char*>>{{"0099", "10"}, {"7777", "10"}, {"0012", "abc"}, {"0012", ""}})
        EXPECT_THROW(SetTaxAdjustment(*dm, e, a), EntryError) << e << " " << a;
    EXPECT_EQ(dumpAll(), before);
    // Only 0013 is listed; 0012 and 0099, never given an adjustment here, are left out.
    auto list = TaxAdjustments(*dm);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].empno, "0013");
    EXPECT_EQ(list[0].amount, -200);
}

TEST_F(TaxAdjust, ReachesPayeOnTheNextRun) {
    setCodes({{1, "Basic Pay"}, {2, "House Allowance"}});
    setTransAny("0012", {{"E1", Value(60000.0)}});
    // Runs a full payroll calculation and reads 0012's stored PAYE, so each call reflects the
    // adjustment set just before it.
    auto paye = [&] {
        Zunacalc(*dm).Processpay();
        return stored("payrf01", "0012", "PAYE").toDouble();
    };
    const double before = paye();
    ASSERT_GT(before, 0);
    SetTaxAdjustment(*dm, "0012", "1234");
    // The adjustment adds straight onto PAYE: 1234 raises it by exactly 1234, and 0 brings back
    // the plain figure.
    EXPECT_EQ(paye(), before + 1234);
    SetTaxAdjustment(*dm, "0012", "0");
    EXPECT_EQ(paye(), before);
}

TEST(PayslipMessageKey, MonthAndYear) {
    struct Case {
        const char* month;
        const char* out;  // null: refused
    };
    // Months are trimmed and padded to two digits within 1 to 12; three digits, letters, signs and
    // empty text are refused even when the value would be valid, as with "001".
    const Case months[] = {{"1", "01"}, {"01", "01"}, {" 9 ", "09"}, {"12", "12"}, {"0", nullptr}, {"13", nullptr},
                           {"001", nullptr}, {"", nullptr}, {"1a", nullptr}, {"-1", nullptr}};
    for (const Case& c : months) {
        if (c.out) EXPECT_EQ(MessageMonth(c.month), c.out) << c.month;
        else EXPECT_THROW(MessageMonth(c.month), EntryError) << c.month;
    }
    // Years must have exactly four digits, and "0209" is refused as well as the short and long
    // ones.
    const Case years[] = {{"2009", "2009"}, {"09", nullptr}, {"209", nullptr}, {"20090", nullptr}, {"0209", nullptr}, {"", nullptr}};
    for (const Case& c : years) {
        // In this table the Case field named month holds the year.
        if (c.out) EXPECT_EQ(MessageYear(c.month), c.out) << c.month;
        else EXPECT_THROW(MessageYear(c.month), EntryError) << c.month;
    }
}

class Messages : public BulkFixture {};

TEST_F(Messages, TheCurrentMonthsMessageIsPickedUp) {
    SetPayslipMessage(*dm, "1", "2009", "Happy New Year");
    SetPayslipMessage(*dm, "02", "2009", "February");
    // The same month and year again overwrites the January message rather than adding a row, so
    // two messages remain.
    SetPayslipMessage(*dm, "1", "2009", "Happy New Year 2009");  // replaces
    // ActivateMain loads the current period's message into fmVarGlobal, and here that is the
    // January 2009 one.
    ActivateMain(*dm);
    EXPECT_EQ(fmVarGlobal().MonthMessage, "Happy New Year 2009");
    EXPECT_EQ(PayslipMessages(*dm).size(), 2u);
    // "01" finds the message stored from "1", so both spellings share one key; the second delete
    // finds nothing and returns false.
    EXPECT_TRUE(DeletePayslipMessage(*dm, "01", "2009"));
    EXPECT_FALSE(DeletePayslipMessage(*dm, "01", "2009"));
    ActivateMain(*dm);
    EXPECT_EQ(fmVarGlobal().MonthMessage, "");
    const std::string before = dumpAll();
    // A bad month, a two-digit year and a 101-character message are each refused without writing.
    EXPECT_THROW(SetPayslipMessage(*dm, "13", "2009", "x"), EntryError);
    EXPECT_THROW(SetPayslipMessage(*dm, "1", "09", "x"), EntryError);
    EXPECT_THROW(SetPayslipMessage(*dm, "1", "2009", std::string(101, 'x')), EntryError);
    EXPECT_EQ(dumpAll(), before);
}

TEST_F(Messages, TheWindowListsEveryMonthAndStoresKeysAsTwoDigits) {
    SetPayslipMessage(*dm, "1", "2009", "January");
    SetPayslipMessage(*dm, "3", "2009", "March");
    ActivateMain(*dm);
    {
        PayslipMessagesLogic m(*dm);
        // FormShow lifts the period filter, so both stored months are listed.
        m.FormShow();
        EXPECT_EQ(dm->taMessages.recordCount(), 2);
        Table& t = dm->taMessages;
        t.append();
        // Month and year can be edited only while a row is being appended.
        EXPECT_TRUE(PayslipMessagesLogic::KeyEditable(t.state()));
        t.setString("TMonth", "2");
        t.setString("TYear", "2009");
        t.setString("TMessage", "February");
        t.post();
        EXPECT_FALSE(PayslipMessagesLogic::KeyEditable(t.state()));
        // The month typed as "2" is stored as "02".
        EXPECT_EQ(count("SELECT count(*) FROM payrf50 WHERE TMonth = '02' AND TYear = '2009'"), 1);
        t.append();
        t.setString("TMonth", "1");
        t.setString("TYear", "2009");
        t.setString("TMessage", "twice");
        // A second message for an existing month and year is rejected by the post.
        EXPECT_ANY_THROW(t.post());  // the month already has one
        t.cancel();
        t.append();
        t.setString("TMonth", "14");
        t.setString("TYear", "2009");
        // Month 14 fails validation with EntryError, and the cancel then discards the row.
        EXPECT_THROW(t.post(), EntryError);
        t.cancel();
        m.FormClose();
    }
    // FormClose puts the filter back, so only the current period's January message is visible and
    // MonthMessage still holds it.
    EXPECT_EQ(dm->taMessages.recordCount(), 1);  // the current period again
    EXPECT_EQ(dm->taMessages.asString("TMessage"), "January");
    EXPECT_EQ(fmVarGlobal().MonthMessage, "January");
}

}  // namespace
}  // namespace zuna::test

// Global changes: the pay rise of one employee by hand, over a small company (the date limits,
// a departed employee, a pro-rated one, a test run writing nothing), and the update of one code.
#include "entry/BulkFixture.h"
#include "entry/EntryCommon.h"
#include "entry/fmEdGlobal.h"
#include "entry/fmGupdate.h"
#include "reports/engine/Layout.h"
#include "reports/engine/Render.h"
#include "reports/forms/RptGlobal.h"

namespace zuna::test {
namespace {

// Overtime pairs fill oldOvertime and newOvertime from index 0 in order, so callers pass no more
// pairs than those arrays hold.
PayRiseSettings settings(double percent, long long minHousing, long long months,
                         std::vector<std::pair<double, double>> overtime = {}) {
    PayRiseSettings s;
    s.increasePercent = percent;
    s.minimumHousing = minHousing;
    s.arrearsMonths = months;
    for (size_t i = 0; i < overtime.size(); ++i) s.oldOvertime[i] = overtime[i].first, s.newOvertime[i] = overtime[i].second;
    return s;
}

// Traced on the first case: basic 20000 × 1.10 = 22000, housing 15% of 22000 = 3300, arrears 2
// months × (2000 + 300) = 4600. An employee with no allowance is raised only to the minimum (2500,
// not 3300), and an allowance above both figures stays. Halves round to even: 10001 × 1.5 =
// 15001.5 gives 15002, and 10003 × 1.5 = 15004.5 gives 15004. E7 is replaced by the new value of
// the first row whose old value equals it, and an old value of 0 matches an E7 of 0. Overtime
// changes add nothing to arrears, and when CPAY is set the rise is taken on CPAY: 30000 gives
// 33000 and 3000 of arrears.
TEST(PayRise, OneEmployeeByHand) {
    struct Case {
        const char* what;
        PayRiseSettings s;
        double e1, e2, e7, cpay;
        double basic, housing, overtime, arrears;
    };
    const Case cases[] = {
        {"housing at 15% of the new basic", settings(10, 0, 2), 20000, 3000, 0, 0, 22000, 3300, 0, 2000 * 2 + 300 * 2},
        {"no allowance gets the minimum", settings(10, 2500, 1), 20000, 0, 0, 0, 22000, 2500, 0, 2000 + 2500},
        {"an allowance above both stays", settings(10, 2500, 1), 20000, 5000, 0, 0, 22000, 5000, 0, 2000},
        {"the minimum lifts a small allowance", settings(0, 2500, 3), 10000, 1000, 0, 0, 10000, 2500, 0, 1500 * 3},
        {"basic rounded half to even, up", settings(50, 0, 1), 10001, 0, 0, 0, 15002, 0, 0, 5001},
        {"basic rounded half to even, down", settings(50, 0, 1), 10003, 0, 0, 0, 15004, 0, 0, 5001},
        {"first overtime row", settings(0, 0, 0, {{3000, 3500}}), 100, 0, 3000, 0, 100, 0, 3500, 0},
        {"overtime without a row stays", settings(0, 0, 0, {{3000, 3500}}), 100, 0, 2800, 0, 100, 0, 2800, 0},
        {"no overtime stays none", settings(0, 0, 0, {{3000, 3500}, {2800, 2900}}), 100, 0, 0, 0, 100, 0, 0, 0},
        {"the first equal row wins", settings(0, 0, 0, {{1000, 1100}, {1000, 1200}}), 100, 0, 1000, 0, 100, 0, 1100, 0},
        {"an old value of 0 gives overtime to none", settings(0, 0, 0, {{0, 500}}), 100, 0, 0, 0, 100, 0, 500, 0},
        {"overtime earns no arrears", settings(0, 0, 4, {{3000, 3500}}), 100, 0, 3000, 0, 100, 0, 3500, 0},
        {"pro-rated: the rise is on CPAY", settings(10, 0, 1), 15000, 0, 0, 30000, 33000, 0, 0, 3000},
    };
    for (const Case& c : cases) {
        PayRiseRow r = ComputePayRise(c.s, c.e1, c.e2, c.e7, c.cpay);
        EXPECT_EQ(r.newBasic, c.basic) << c.what;
        EXPECT_EQ(r.newHousing, c.housing) << c.what;
        EXPECT_EQ(r.newOvertime, c.overtime) << c.what;
        EXPECT_EQ(r.arrears, c.arrears) << c.what;
    }
}

// ReadPayRise turns the dialog texts into settings. The overtime text "3,000.00" is read as 3000,
// and a cut-off left empty gives no cut-off.
TEST(PayRise, ReadsTheDialogTexts) {
    PayRiseTexts t;
    t.percent = "7.5";
    t.minimumHousing = "2500";
    t.arrearsMonths = "3";
    t.engagedAfter = "01/01/2000";
    t.oldOvertime[1] = "3,000.00";
    t.newOvertime[1] = "3500";
    PayRiseSettings s = ReadPayRise(t);
    EXPECT_EQ(s.increasePercent, 7.5);
    EXPECT_EQ(s.minimumHousing, 2500);
    EXPECT_EQ(s.arrearsMonths, 3);
    ASSERT_TRUE(s.engagedAfter);
    EXPECT_EQ(*s.engagedAfter, Date(2000, 1, 1));
    EXPECT_FALSE(s.cutOff);
    EXPECT_EQ(s.oldOvertime[1], 3000);

    struct Bad {
        void (*set)(PayRiseTexts&);
        const char* says;
    };
    // Each bad text must throw EntryError quoting the text. Minimum housing and arrears months
    // take only whole numbers, so "2500.50" and an empty months text are refused, and 31/02/2009
    // is not accepted as a date.
    const Bad bad[] = {
        {[](PayRiseTexts& x) { x.percent = "ten"; }, "'ten' is not a valid floating point value"},
        {[](PayRiseTexts& x) { x.minimumHousing = "2500.50"; }, "'2500.50' is not a valid integer value"},
        {[](PayRiseTexts& x) { x.arrearsMonths = ""; }, "'' is not a valid integer value"},
        {[](PayRiseTexts& x) { x.cutOff = "31/02/2009"; }, "'31/02/2009' is not a valid date"},
        {[](PayRiseTexts& x) { x.engagedAfter = "yesterday"; }, "'yesterday' is not a valid date"},
        {[](PayRiseTexts& x) { x.newOvertime[4] = "1.2.3"; }, "'1.2.3' is not a valid floating point value"},
    };
    for (const Bad& b : bad) {
        PayRiseTexts x;
        b.set(x);
        // A call that does not throw fails the test; a thrown message must equal the expected one
        // exactly.
        try {
            ReadPayRise(x);
            ADD_FAILURE() << b.says;
        } catch (const EntryError& e) {
            EXPECT_EQ(std::string(e.what()), b.says);
        }
    }
}

// Six employees: 0003 has departed, 0004 joined on 16/01/2009 with a CPAY of 30000, and 0005 sits
// in department ZZZ, which is not in the department list. E10 starts at 77 for everyone, so
// replaced arrears and untouched rows can both be seen.
class GlobalChanges : public BulkFixture {
protected:
    void SetUp() override {
        BulkFixture::SetUp();
        setCodes({{1, "Basic Pay"}, {2, "House Allowance"}, {5, "Overtime", "H", 1.5}, {7, "Fixed Overtime"},
                  {10, "Arrears"}, {12, "Once Only", "K", 0, false}, {30, "Canteen"}, {43, "Car Loan"}});
        addDepartment("ADM", "Administration");
        addDepartment("WKS", "Works");
        struct E {
            const char* no;
            const char* dept;
            const char* status;
            Date engaged;
            double e1, e2, e7, cpay;
        };
        const E emps[] = {
            {"0001", "WKS", "A", Date(2001, 5, 1), 20000, 3000, 3000, 0},
            {"0002", "ADM", "A", Date(2005, 1, 1), 20000, 0, 2800, 0},
            {"0003", "ADM", "D", Date(2003, 1, 1), 20000, 3000, 3000, 0},  // departed
            {"0004", "WKS", "A", Date(2009, 1, 16), 15000, 0, 0, 30000},   // joined this month
            {"0005", "ZZZ", "A", Date(2001, 1, 1), 20000, 0, 0, 0},        // unknown department
            {"0006", "ADM", "A", Date(1995, 1, 1), 10000, 5000, 0, 0},
        };
        for (const E& e : emps) {
            addEmployee(e.no, std::string("Name ") + e.no, "", e.status);
            setEmployee(e.no, {{"EMPDEPT", Value(e.dept)}, {"ENGDATE", Value(e.engaged)}});
            setTransAny(e.no, {{"E1", Value(e.e1)}, {"E2", Value(e.e2)}, {"E7", Value(e.e7)}, {"CPAY", Value(e.cpay)},
                               {"E10", Value(77.0)}});
        }
    }
    double trans(const std::string& empno, const std::string& f) { return stored("payrf00", empno, f).toDouble(); }
    std::vector<std::string> numbers(const std::vector<PayRiseRow>& rows) {
        std::vector<std::string> v;
        for (const auto& r : rows) v.push_back(r.empno);
        return v;
    }
};

// A test run lists the active employees by department code (ADM, WKS, then ZZZ) and by number
// within each department, leaves out the departed 0003, and must leave dumpAll unchanged.
TEST_F(GlobalChanges, TestRunListsByDepartmentAndWritesNothing) {
    const std::string before = dumpAll();
    auto rows = PayRiseRows(*dm, settings(10, 2500, 2, {{3000, 3500}}));
    EXPECT_EQ(numbers(rows), (std::vector<std::string>{"0002", "0006", "0001", "0004", "0005"}));
    EXPECT_EQ(rows[0].deptName, "Administration");
    EXPECT_EQ(rows[4].dept, "ZZZ");  // not in the department list: listed under its code, unnamed
    EXPECT_EQ(rows[4].deptName, "");
    EXPECT_EQ(dumpAll(), before);
}

// Engaged-after is strict: 0001, engaged on 01/05/2001, is excluded by an after-date of 01/05/2001
// but included by the same cut-off. The third case keeps engagements from 2001 to 2005, dropping
// 0006 (1995) and 0004 (2009).
TEST_F(GlobalChanges, DateLimitsChooseTheEmployees) {
    struct Case {
        std::optional<Date> after, cutOff;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {Date(2001, 5, 1), std::nullopt, {"0002", "0004"}},  // engaged after, strictly
        {std::nullopt, Date(2001, 5, 1), {"0006", "0001", "0005"}},  // up to and including the cut-off
        {Date(2000, 1, 1), Date(2008, 12, 31), {"0002", "0001", "0005"}},
    };
    for (const Case& c : cases) {
        PayRiseSettings s = settings(10, 0, 0);
        s.engagedAfter = c.after;
        s.cutOff = c.cutOff;
        EXPECT_EQ(numbers(PayRiseRows(*dm, s)), c.rows);
    }
}

// ApplyPayRise writes what it reports. Traced for 0002: E1 20000 becomes 22000; E2 0 is lifted to
// the minimum of 2500; E7 2800 matches no old overtime value and stays; E10 becomes (2000 + 2500)
// × 2 = 9000, replacing the 77.
TEST_F(GlobalChanges, UpdateWritesTheRowsItReports) {
    auto rows = ApplyPayRise(*dm, settings(10, 2500, 2, {{3000, 3500}}));
    ASSERT_EQ(rows.size(), 5u);
    struct Case {
        const char* empno;
        double e1, e2, e7, e10, cpay;
    };
    const Case cases[] = {
        {"0001", 22000, 3300, 3500, 2000 * 2 + 300 * 2, 0},
        {"0002", 22000, 2500, 2800, 2000 * 2 + 2500 * 2, 0},
        {"0006", 11000, 5000, 0, 1000 * 2, 0},
        {"0004", 33000, 2500, 0, 3000 * 2 + 2500 * 2, 33000},  // pro-rated: CPAY carries the rise
        {"0003", 20000, 3000, 3000, 77, 0},                    // departed: untouched
        {"0005", 22000, 2500, 0, 2000 * 2 + 2500 * 2, 0},       // department not in the list: raised too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.empno);
        EXPECT_EQ(trans(c.empno, "E1"), c.e1);
        EXPECT_EQ(trans(c.empno, "E2"), c.e2);
        EXPECT_EQ(trans(c.empno, "E7"), c.e7);
        EXPECT_EQ(trans(c.empno, "E10"), c.e10);
        EXPECT_EQ(trans(c.empno, "CPAY"), c.cpay);
    }
    // Every reported new basic equals the E1 now stored for that employee.
    for (const auto& r : rows) EXPECT_EQ(trans(r.empno, "E1"), r.newBasic) << r.empno;
}

// GlobalUpdate writes the value to one code's field for the shown active employees and returns how
// many it changed; with onlyOld it skips those whose field is 0. The cases share state: case 1
// sets 0001's D5 from 120 to 900 (1 change), case 2 then sets D5 for all five active employees,
// and case 3 changes E7 only for 0001 and 0002, whose E7 was non-zero. The departed 0003 keeps its
// values throughout.
TEST_F(GlobalChanges, UpdateOfOneCode) {
    setTransAny("0001", {{"D5", Value(120.0)}});
    struct Case {
        int fno;
        const char* field;
        bool onlyOld;
        std::vector<std::pair<const char*, double>> after;
        int changed;
    };
    // The shared employee table shows the active employees: 0001, 0002, 0004, 0005, 0006.
    const Case cases[] = {
        {30, "D5", true, {{"0001", 900}, {"0002", 0}, {"0003", 0}}, 1},
        {30, "D5", false, {{"0001", 900}, {"0002", 900}, {"0003", 0}, {"0006", 900}}, 5},
        {7, "E7", true, {{"0001", 900}, {"0002", 900}, {"0004", 0}, {"0003", 3000}}, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GlobalUpdate(*dm, c.fno, "900", c.onlyOld), c.changed) << c.field;
        for (auto [e, v] : c.after) EXPECT_EQ(trans(e, c.field), v) << c.field << " " << e;
    }
    // Codes up to 25 map to E<code>, and 30 maps to D5.
    EXPECT_EQ(GlobalUpdateField(25), "E25");
    EXPECT_EQ(GlobalUpdateField(30), "D5");
    std::vector<int> offered;
    for (const auto& g : GlobalUpdateCodes(*dm)) offered.push_back(g.fno);
    // Only the monthly codes are offered: 12 and the loan code 43 are absent.
    EXPECT_EQ(offered, (std::vector<int>{1, 2, 5, 7, 10, 30}));
    // The description is trimmed of its trailing spaces in the question.
    EXPECT_EQ(GlobalUpdateQuestion({30, "Canteen   "}), "Are you sure you want to update - Canteen");
}

TEST_F(GlobalChanges, UpdateOfOneCodeRefusals) {
    const std::string before = dumpAll();
    struct Case {
        int fno;
        const char* value;
        const char* says;
    };
    // The value must be an integer text, so "0.00" is refused even though it means zero; code 12
    // and loan code 43 are refused whatever the value.
    const Case cases[] = {
        {30, "0.00", "'0.00' is not a valid integer value"},
        {30, "", "'' is not a valid integer value"},
        {30, "12a", "'12a' is not a valid integer value"},
        {12, "5", "cannot be updated globally"},  // not a monthly code
        {43, "5", "cannot be updated globally"},  // a loan
    };
    for (const Case& c : cases) {
        try {
            GlobalUpdate(*dm, c.fno, c.value, false);
            ADD_FAILURE() << c.fno << " " << c.value;
        } catch (const EntryError& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
    // None of the refusals may change any table.
    EXPECT_EQ(dumpAll(), before);
}

// The final report shows the rows written, by department, with the totals and the key.
TEST_F(GlobalChanges, ReportOfTheRowsWritten) {
    // The report is built from the rows ApplyPayRise returned, with the settings passed to it as
    // display text.
    auto rows = ApplyPayRise(*dm, settings(10, 2500, 2, {{3000, 3500}}));
    report::GlobalRptSettings rs;
    rs.company = "Test Company";
    rs.title = kPayRiseFinal;
    rs.percent = "10", rs.minimumHousing = "2500", rs.arrearsMonths = "2";
    rs.printedOn = "31/01/2009 10:00:00";
    report::TfmGlobalRpt rpt;
    rpt.prepare(rows, rs);
    // The layout is rendered as plain text at 12 characters per inch, then searched for the title,
    // the department headings, the totals, the parameter lines and the amounts.
    std::string text = report::renderText(report::layout(rpt.report()), report::TextOptions{.charsPerInch = 12});
    for (const char* s : {"PAY ADJUSTMENT - FINAL", "ADM  Administration", "WKS  Works", "Departmental Total", "Grand Total",
                          "% Basic Increase = 10%", " Minimum Housing = 2500", "Arrears (Months) = 2", "Old Fixed O.",
                          "22,000.00", "33,000.00"})
        EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
    // Grand total of new basic pay: 22000 + 22000 + 11000 + 33000 + 22000 (department ZZZ, not in
    // the list); of arrears 4600 + 9000 + 2000 + 11000 + 9000.
    EXPECT_NE(text.find("ZZZ"), std::string::npos) << text;
    EXPECT_NE(text.find("110,000.00"), std::string::npos) << text;
    EXPECT_NE(text.find("35,600.00"), std::string::npos) << text;
    // The departed 0003 was not raised, so its name must not appear in the report.
    EXPECT_EQ(text.find("Name 0003"), std::string::npos);  // departed: not in the report
}

}  // namespace
}  // namespace zuna::test

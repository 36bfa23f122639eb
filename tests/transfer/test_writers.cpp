// The transfer files of a small company, byte for byte, and the rules that keep the fixed-width
// bank files readable: cut names, refused long values, plain ASCII, 64-bit amounts, files that
// appear only when complete.
#include <gtest/gtest.h>

#include <filesystem>

#include "period/EdTransfer.h"
#include "transfer/TransferFixture.h"

using namespace zuna;
using namespace zuna::test;
namespace fs = std::filesystem;

namespace {

// Puts "\r\n" after every entry, the last one included, so an empty entry becomes a bare CRLF
// line; the NSSF header below is six lines because of its empty fifth entry.
std::string joinLines(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
}

// The expected NSSF header, with employer code NSSF001, Acme Ltd and month 012009, ends in a blank
// line and the column heads. The whole file starts with it, and it is the whole file when no
// employee contributes.
const std::string kNssfHeader = joinLines({
    sp("National Social Security Fund", 100),
    "Employer Code       ,NSSF001             ",
    sp("Employer's Name", 50) + "," + sp("Acme Ltd", 100),
    sp("Month of Contribution", 50) + ",012009              ",
    "",
    sp("Payroll No.", 20) + "," + sp("Employee Name", 50) + "," + sp("Employee NSSF No.", 20) + "," +
        sp("STD Amount", 20) + "," + sp("Voluntary Amount", 20) + "," + sp("Total Amount", 20) + "," + sp("ID No.", 20),
});

const std::string kTaxCardHeader =
    "Employee's PIN,Employee's NAME,Cash pay Kshs,Benefits Non cash Kshs,Housing 0-Not housed 1-Employer owned house "
    "2-Employer rented house or 3-Agricultural farm,Value of Quarters Kshs,Computed value of Quarters,Rent Recovered "
    "from Employee,Net Value Of Housing,Total Gross pay C+D+E Kshs,Defined Contribution Benefit Calculation Kshs 30%OF "
    "C,Defined Contribution Benefit Calculation Kshs Actual Cont,Defined Contribution Benefit Calculation Kshs Legal "
    "Limit,Owner Occupied Interest or HOSP Kshs,Defined Contribution & owner occupier Interest or HOSP Kshs,Chargeable "
    "pay (F-H) Kshs,Tax Charged Kshs,Monthly Relief + Insurance Relief Kshs,Insurance Relief,P.A.Y.E TAX Kshs,\r\n";

}  // namespace

// Writes all five files from the same shop data and compares each one whole, so any moved or
// padded byte fails. All paths come from shop.path, so they sit in the shop's own folder.
TEST(TransferFiles, WholeFilesOfTheSmallCompany) {
    TransferShop shop;
    const std::string nssf = shop.path("nssf01.csv"), nhif = shop.path("nhif01.csv"), da2 = shop.path("Salary01.Da2"),
                      standard = shop.path("standard.Da2"), p9 = shop.path("p9.csv");
    WriteNssfReturn(shop.data(), nssf);
    WriteNhifReturn(shop.data(), nhif);
    // The two flags choose salary rather than advance and every kind of account. The returned
    // summary gives the record count and the total in cents, which are checked after the file
    // text.
    TransferSummary bank = WriteBankRemittance(shop.data(), da2, false, BankAccounts::All);
    // The pay date 2009-02-05 is written as "05022009" in the header of the standard layout.
    TransferSummary std = WriteStandardBankFile(shop.data(), standard, false, Date(2009, 2, 5));
    // "01" is the month as a user would type it; the last test shows how other typed forms are
    // matched.
    WriteTaxCardMonth(shop.data(), p9, "01");

    // NSSF: STD is both shares (200 x 2), the voluntary 50 adds to the total; the name with a
    // comma is quoted; employee 12 is written as '12.
    EXPECT_EQ(readFile(nssf),
              kNssfHeader +
                  "'12       ,\"" + sp("ONYANGO, JAMES", 50) + "\",'112233             ,400.00         ,0.00           ,"
                  "400.00         ," + sp("7654321", 20) + "\r\n" +
                  "'E001     ," + sp("JOHN KAMAU", 50) + ",'998877             ,400.00         ,50.00          ,"
                  "450.00         ," + sp("12345678", 20) + "\r\n" +
                  "'E004     ," + sp("CASH WORKER", 50) + ",'                   ,400.00         ,0.00           ,"
                  "400.00         ," + sp("", 20) + "\r\n");

    // NHIF: employee 12 as '0012, the amount right-justified in 10.
    EXPECT_EQ(readFile(nhif),
              "Employer Code: ,'NHIF01\r\n"
              "Employer Name: ,Acme Ltd\r\n"
              "Month of Contribution: ,2009-01\r\n" +
                  sp("Payroll No.", 15) + "," + sp("Last Name", 20) + "," + sp("First Name", 30) + "," +
                  sp("ID No.", 15) + "," + sp("NHIF No.", 20) + "," + sp("Amount", 12) + "\r\n" +
                  "'0012          ,ONYANGO             ,JAMES                         ,'7654321       ,'66778              ,    500.00\r\n"
                  "'E001          ,KAMAU               ,JOHN                          ,'12345678      ,'55443              ,    320.00\r\n"
                  "'E003          ,OTIENO              ,PETER                         ,'333           ,'999                ,    150.00\r\n");

    // The dialog's bank file: net pay 12345.5 as six zeros and 12345.5; net pay 0 gets no line;
    // the total 32345.5 as a whole number, ties to even.
    EXPECT_EQ(readFile(da2),
              "Bank : 101\r\n"
              "Bank Account : 0123456789\r\n"
              "SALARY REMITTANCE - 0123456789 -012009\r\n"
              "091  4000111122223333ONYANGO, JAMES                0000000020000"
              "12        \r\n"
              "094  1100223344      JOHN KAMAU                    00000012345.5"
              "E001      \r\n"
              "00000" "0000000000000000" "000000000000000000000000000000" "0000000032346" "0002\r\n");
    // Only two detail lines are written: the net-pay-0 employee gets no line, so it is not
    // counted.
    EXPECT_EQ(bank.records, 2);
    // 2,000,000 cents for 20000 plus 1,234,550 cents for 12345.5 gives 3,234,550. The file trailer
    // instead shows the rounded whole number 32346, because 32345.5 ties to the even 32346.
    EXPECT_EQ(bank.totalCents, 3234550);

    // The standard layout: ordered by bank, branch and account; 12345.5 as 1234550 cents.
    const std::string company = "010094" "0000000123456789";
    // Each detail line is 163 characters: 2+2+13+1+22+3+3+16+6+15+35+35+10. The trailer holds the
    // count 00002 and the 14-digit total in cents.
    EXPECT_EQ(readFile(standard),
              "186" "05022009" "01" "000000" "00000000" + sp("Acme Ltd", 30) + std::string(101, '0') + "\r\n" +
                  "00" "58" "0000002000000" "0" + company + "010" "091" "4000111122223333" "010094" +
                  std::string(15, '0') + sp("ONYANGO, JAMES", 35) + sp("12", 35) + "0000000000\r\n" +
                  "00" "58" "0000001234550" "0" + company + "010" "094" "0000001100223344" "010094" +
                  std::string(15, '0') + sp("JOHN KAMAU", 35) + sp("E001", 35) + "0000000000\r\n" +
                  "19" "01" "000000" "00002" "00000003234550" + std::string(129, '0') + "\r\n");
    EXPECT_EQ(std.totalCents, 3234550);

    // Tax-card month: history rows of the month with pay, active employees and those who left
    // this year; benefit in pounds of 20; the PIN trimmed; a comma after every field.
    EXPECT_EQ(readFile(p9), kTaxCardHeader +
                                "A00999,\"ONYANGO, JAMES\",20000,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1162,250,0,\r\n"
                                "A001234567Z,JOHN KAMAU,12345.5,200,0,0,0,300,0,0,0,1000,0,0,0,0,0,1162,0,0,\r\n"
                                "P6,LEFT THIS YEAR,800,30,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\r\n");
}

// Each case writes the ".Da2" file again to the same path with a different account choice and
// advance flag, then checks the title, the detail lines and the trailer.
TEST(TransferFiles, BankFilesByAccountChoiceAndAdvance) {
    TransferShop shop;
    struct Case {
        const char* what;
        BankAccounts accounts;
        bool advance;
        std::vector<std::string> details;  // the employee lines of the ".Da2" file
        std::string trailer;
    };
    // 51 zeros (5+16+30) fill the trailer where a detail line has its branch, account and name.
    // The total as a 13-digit whole number and a 4-digit record count follow them.
    const std::string zeros = "00000" "0000000000000000" "000000000000000000000000000000";
    const std::vector<Case> cases = {
        {"payroll cards only", BankAccounts::PayrollCards, false,
         {"091  4000111122223333ONYANGO, JAMES                000000002000012        "}, zeros + "0000000020000" "0001"},
        {"every other account", BankAccounts::Other, false,
         {"094  1100223344      JOHN KAMAU                    00000012345.5E001      "}, zeros + "0000000012346" "0001"},
        // The advance is D1: 12 has none, E003 has 1500 although his net pay is 0.
        {"advances of all accounts", BankAccounts::All, true,
         {"094  1100223344      JOHN KAMAU                    0000000005000E001      ",
          "123  777             PETER OTIENO                  0000000001500E003      "},
         zeros + "0000000006500" "0002"},
        {"advances on payroll cards: nobody", BankAccounts::PayrollCards, true, {}, zeros + "0000000000000" "0000"},
    };
    // The same file name is reused by every case, so each write must replace the previous case's
    // file and not add to it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = shop.path("bank.Da2");
        WriteBankRemittance(shop.data(), file, c.advance, c.accounts);
        std::vector<std::string> lines = crlfLines(readFile(file));
        // Three header lines, the details and one trailer; when the count is wrong the slices
        // below would be meaningless, hence ASSERT.
        ASSERT_EQ(lines.size(), c.details.size() + 4);
        // Only the third header line depends on the advance flag; the bank and account lines stay
        // the same.
        EXPECT_EQ(lines[2], c.advance ? "MID-MONTH ADVANCES REMITTANCE - 0123456789 -012009"
                                      : "SALARY REMITTANCE - 0123456789 -012009");
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end() - 1), c.details);
        EXPECT_EQ(lines.back(), c.trailer);
    }

    // The standard layout's advance file carries D1 in cents.
    const std::string file = shop.path("advance-standard.Da2");
    // The advance run of the standard layout. The amounts are D1, 5000 and 1500, so the total is
    // 500000 + 150000 = 650000 cents.
    TransferSummary s = WriteStandardBankFile(shop.data(), file, true, Date(2009, 1, 15));
    std::vector<std::string> lines = crlfLines(readFile(file));
    // One header line, two detail lines and the trailer.
    ASSERT_EQ(lines.size(), 4u);
    // The amount field starts at offset 4 (after "00" and "58") and is 13 cents digits wide.
    EXPECT_EQ(lines[1].substr(4, 13), "0000000500000");
    EXPECT_EQ(lines[2].substr(4, 13), "0000000150000");
    // Offset 40 holds the bank and branch codes; E003's "020123" sorts after E001's "010094".
    EXPECT_EQ(lines[2].substr(40, 6), "020123");
    // The trailer's count (5 digits) and total (14 digits) start at offset 10.
    EXPECT_EQ(lines[3].substr(10, 19), "00002" "00000000650000");
    EXPECT_EQ(s.totalCents, 650000);
    // The bank file name depends on the advance flag: Advances or Salary, followed by the month
    // "01".
    EXPECT_EQ(TransferFileName(shop.data(), TransferReport::Bank, true), "Advances01.Da2");
    EXPECT_EQ(TransferFileName(shop.data(), TransferReport::Bank, false), "Salary01.Da2");
}

// Long names are cut to the field width, which is 30 in the ".Da2" file and 35 in the standard
// layout. Non-ASCII names are turned into ASCII before cutting, so every later field stays at its
// fixed offset.
TEST(TransferFiles, NamesAreCutAndWrittenInPlainAscii) {
    TransferShop shop;
    struct Case {
        std::string name, da2, standard;
    };
    const std::vector<Case> cases = {
        {"BARTHOLOMEW KIPCHOGE ARAP MWANGI SON", "BARTHOLOMEW KIPCHOGE ARAP MWAN", "BARTHOLOMEW KIPCHOGE ARAP MWANGI SO"},
        {"JOS\xC3\x89 M\xC3\x9CLLER-\xC5\x81UKASZ \xE6\x9D\x8E", "JOSE MULLER-LUKASZ ?", "JOSE MULLER-LUKASZ ?"},
        // A decomposed accent (e followed by a combining acute) loses the accent only.
        {"RENE\xCC\x81 \xC3\x86THEL", "RENE AETHEL", "RENE AETHEL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only E001's name changes. With BankAccounts::Other the ".Da2" file holds only E001, and
        // in the standard layout E001 is the second detail line, sorted after bank 091.
        shop.set("payrf01", "E001", {{"EMPNAME", c.name}});
        const std::string da2 = shop.path("n.Da2"), standard = shop.path("n-standard.Da2");
        WriteBankRemittance(shop.data(), da2, false, BankAccounts::Other);
        WriteStandardBankFile(shop.data(), standard, false, Date(2009, 2, 5));
        // Every byte of both files must be below 0x80, whatever the name held.
        for (const std::string& f : {da2, standard})
            for (unsigned char ch : readFile(f)) ASSERT_LT(ch, 0x80) << f;
        std::vector<std::string> a = crlfLines(readFile(da2)), b = crlfLines(readFile(standard));
        // Three header lines, E001's detail line and the trailer.
        ASSERT_EQ(a.size(), 5u);
        EXPECT_EQ(a[3].size(), 74u);  // 5 + 16 + 30 + 13 + 10: nothing after the name moves
        // The name starts at offset 21 (5 + 16) and the reference at 64 (21 + 30 + 13).
        EXPECT_EQ(a[3].substr(21, 30), sp(c.da2, 30));
        EXPECT_EQ(a[3].substr(64), "E001      ");
        ASSERT_EQ(b.size(), 4u);
        EXPECT_EQ(b[2].size(), 163u);
        // In the standard layout the name starts at offset 83 and the reference at 118, each 35
        // wide.
        EXPECT_EQ(b[2].substr(83, 35), sp(c.standard, 35));
        EXPECT_EQ(b[2].substr(118, 35), sp("E001", 35));
    }
}

// A fresh shop is used for each case, so one case's change cannot affect the next. The
// "four-character" case shows that the ".Da2" file and the standard layout check widths
// separately: only the standard layout refuses there. The company-account case names no employee.
TEST(TransferFiles, ValuesLongerThanTheirFieldStopTheRunAndLeaveNoFile) {
    struct Case {
        const char* what;
        std::function<void(TransferShop&)> change;
        bool da2Refused, standardRefused;
        std::string messagePart;  // what the message names
        bool employeeNamed = true;
    };
    const std::vector<Case> cases = {
        {"a 17-digit account", [](TransferShop& s) { s.set("payrf01", "E001", {{"BANKAC", "12345678901234567"}}); },
         true, true, "bank account number \"12345678901234567\""},
        {"a six-character branch code",
         [](TransferShop& s) {
             // Direct SQL is followed by bump on the table's state, as for every exec in these
             // tests, before shop.data() is read.
             s.db().exec("UPDATE payrf02 SET CODE = '091999' WHERE BANKREF = '141'");
             s.db().bump(s.db().tableState("payrf02"));
         },
         true, true, "code \"091999\""},
        {"a four-character branch code fits the sort code but not the branch field",
         [](TransferShop& s) {
             s.db().exec("UPDATE payrf02 SET CODE = '0949' WHERE BANKREF = '141'");
             s.db().bump(s.db().tableState("payrf02"));
         },
         false, true, "branch code \"0949\""},
        {"a 17-digit company account",
         [](TransferShop& s) {
             s.db().exec("UPDATE paysys SET ACCOUNT = '01234567890123456'");
             s.db().bump(s.db().tableState("paysys"));
         },
         false, true, "account number \"01234567890123456\"", false},
        {"an amount of 14 characters", [](TransferShop& s) { s.set("payrf01", "E001", {{"NETT", 123456789012.25}}); },
         true, true, "amount"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TransferShop shop;
        c.change(shop);
        const std::string da2 = shop.path("Salary01.Da2"), standard = shop.path("standard.Da2");
        // Both targets are given earlier content, so a refused write can be seen to leave them
        // untouched.
        writeFile(da2, "yesterday's file");
        writeFile(standard, "yesterday's file");
        // A write that is not meant to be refused must not throw. A refused one must throw
        // TransferError naming the value (and the employee when employeeNamed is set) and leave
        // the old file whole.
        auto attempt = [&](const std::function<void()>& write, bool refused, const std::string& file) {
            if (!refused) {
                EXPECT_NO_THROW(write());
                return;
            }
            try {
                write();
                ADD_FAILURE() << "written although a value does not fit: " << file;
            } catch (const TransferError& e) {
                std::string m = e.what();
                EXPECT_NE(m.find(c.messagePart), std::string::npos) << m;
                if (c.employeeNamed) EXPECT_NE(m.find("Employee "), std::string::npos) << m;
                EXPECT_EQ(readFile(file), "yesterday's file");
            }
        };
        attempt([&] { WriteBankRemittance(shop.data(), da2, false, BankAccounts::All); }, c.da2Refused, da2);
        attempt([&] { WriteStandardBankFile(shop.data(), standard, false, Date(2009, 2, 5)); }, c.standardRefused,
                standard);
        // No temporary file is left beside the target.
        for (const auto& e : fs::directory_iterator(shop.dir.str()))
            EXPECT_EQ(e.path().filename().string().rfind(".", 0), std::string::npos) << e.path();
    }
}

// An employee with pay whose branch cannot be resolved must stop the standard file and name them,
// not be silently left out. An empty message means the file is expected to be written.
TEST(TransferFiles, StandardLayoutNeverDropsAnEmployeeToBePaid) {
    struct Case {
        const char* what;
        const char* sql;
        std::string message;  // empty: written
    };
    const std::vector<Case> cases = {
        {"a reference no branch has", "UPDATE payrf01 SET BANKREF = '999' WHERE EMPNO = 'E001'",
         "Employee E001 (JOHN KAMAU): the bank branch reference \"999\" is not a branch of a known bank"},
        {"a branch of a bank not in the bank list", "UPDATE payrf02 SET BANK = '090' WHERE BANKREF = '141'",
         "Employee 12 (ONYANGO, JAMES): the bank branch reference \"141\""},
        {"a reference given to two branches",
         "INSERT INTO payrf02 (BANK, CODE, BANKREF) VALUES ('020', '124', '101')", "names 2 branches"},
        // Nobody is paid through the unknown reference: nothing is left out.
        {"net pay 0 on an unknown reference", "UPDATE payrf01 SET BANKREF = '999' WHERE EMPNO = 'E003'", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TransferShop shop;
        shop.db().exec(c.sql);
        // Both tables are bumped in every case, whichever one the SQL changed.
        for (const char* t : {"payrf01", "payrf02"}) shop.db().bump(shop.db().tableState(t));
        const std::string file = shop.path("standard.Da2");
        if (c.message.empty()) {
            // Still two records: E003 has net pay 0, so his unknown reference is never looked up.
            EXPECT_EQ(WriteStandardBankFile(shop.data(), file, false, Date(2009, 2, 5)).records, 2);
            continue;
        }
        try {
            WriteStandardBankFile(shop.data(), file, false, Date(2009, 2, 5));
            ADD_FAILURE() << "written";
        } catch (const TransferError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        // Each case starts from a fresh shop that has not written this file before, so any file
        // here would come from the refused run.
        EXPECT_FALSE(fs::exists(file));
    }
}

// 55,000,000.25 in total is 5,500,000,025 cents, beyond even an unsigned 32-bit range, so the sums
// must be 64-bit.
TEST(TransferFiles, AmountsBeyondThirtyTwoBitsOfCents) {
    TransferShop shop;
    // 30 million is 3,000,000,025 cents: more than a 32-bit number holds.
    shop.set("payrf01", "E001", {{"NETT", 30000000.25}});
    shop.set("payrf01", "12", {{"NETT", 25000000.0}});
    const std::string da2 = shop.path("big.Da2"), standard = shop.path("big-standard.Da2");
    WriteBankRemittance(shop.data(), da2, false, BankAccounts::All);
    TransferSummary s = WriteStandardBankFile(shop.data(), standard, false, Date(2009, 2, 5));
    std::vector<std::string> a = crlfLines(readFile(da2)), b = crlfLines(readFile(standard));
    // a[4] is E001's line, after the three header lines and employee 12's line; the amount at
    // offset 51 keeps its cents.
    EXPECT_EQ(a[4].substr(51, 13), "0030000000.25");
    // The ".Da2" trailer total 55000000.25 is written as the whole number 55000000.
    EXPECT_EQ(a[5], std::string(51, '0') + "0000055000000" "0002");
    // b[2] is E001 because bank 091 sorts before 094.
    EXPECT_EQ(b[2].substr(4, 13), "0003000000025");
    EXPECT_EQ(b[3].substr(10, 19), "00002" "00005500000025");
    EXPECT_EQ(s.totalCents, 5500000025LL);
}

TEST(TransferFiles, EmptyReturnsAndTheTaxCardMonthAsTyped) {
    TransferShop shop;
    // With every NSSF share set to 0, no employee has a line.
    shop.db().exec("UPDATE payrf01 SET NSSF = 0");
    shop.db().bump(shop.db().tableState("payrf01"));
    const std::string nssf = shop.path("nssf01.csv");
    EXPECT_EQ(WriteNssfReturn(shop.data(), nssf).records, 0);
    EXPECT_EQ(readFile(nssf), kNssfHeader);  // the six header lines, so the fund gets a return

    struct Case {
        const char* typed;
        size_t lines;
    };
    // The typed month is trimmed but not padded: "1" and "" match no rows and leave only the
    // header, while "02" finds one row.
    for (const Case& c : {Case{"1", 1u}, Case{"01", 4u}, Case{" 01 ", 4u}, Case{"02", 2u}, Case{"", 1u}}) {
        SCOPED_TRACE(c.typed);
        const std::string p9 = shop.path("p9.csv");
        WriteTaxCardMonth(shop.data(), p9, c.typed);
        std::vector<std::string> lines = crlfLines(readFile(p9));
        EXPECT_EQ(lines.size(), c.lines);
        EXPECT_EQ(lines[0] + "\r\n", kTaxCardHeader);
    }
}

TEST(TransferFiles, NumberAndAsciiTexts) {
    struct Num {
        double v;
        const char* text;
    };
    // 0.1 + 0.2 is not exactly 0.3 as a double, yet the expected text is "0.3". Whole values have
    // no decimal point, and 1e12 has no exponent.
    for (const Num& n : {Num{12345.5, "12345.5"}, Num{20000, "20000"}, Num{0.1 + 0.2, "0.3"}, Num{1e12, "1000000000000"},
                         Num{-3.25, "-3.25"}, Num{0, "0"}, Num{1234567.891, "1234567.891"}}) {
        EXPECT_EQ(ShortestNumberText(n.v), n.text) << n.v;
    }
    struct Txt {
        const char* in;
        const char* out;
    };
    // Accented letters lose their accents, and a character with no ASCII form becomes "?". The
    // lone byte 0xFF also becomes "?". One character can become two letters, as the last case
    // expects "strasse".
    for (const Txt& t : {Txt{"plain", "plain"}, Txt{"\xC3\xA0\xC3\xA9\xC3\xAE\xC3\xB5\xC3\xBC\xC3\xA7\xC3\xB1", "aeiouc" "n"},
                         Txt{"\xC5\xA0\xC5\xBD\xC4\x8D", "SZc"}, Txt{"\xE2\x82\xAC" "5", "?5"}, Txt{"\xFF", "?"},
                         Txt{"stra\xC3\x9F" "e", "strasse"}}) {
        EXPECT_EQ(AsciiText(t.in), t.out) << t.in;
    }
}

TEST(TransferFiles, CopiesLandWholeOrNotAtAll) {
    TransferShop shop;
    const std::string work = shop.path("nssf01.csv");
    WriteNssfReturn(shop.data(), work);
    // A folder as the target: the file goes into it under its working name.
    fs::create_directories(shop.path("out"));
    // The returned path is where the copy landed: the folder joined with the working file's name.
    EXPECT_EQ(CopyTransferFile(work, shop.path("out")), shop.path("out") + "/nssf01.csv");
    EXPECT_EQ(readFile(shop.path("out/nssf01.csv")), readFile(work));
    // A path ending in '/' makes the folder.
    EXPECT_EQ(CopyTransferFile(work, shop.path("new/") ), shop.path("new/nssf01.csv"));
    EXPECT_EQ(readFile(shop.path("new/nssf01.csv")), readFile(work));
    // A named file is replaced whole.
    writeFile(shop.path("named.csv"), "old");
    CopyTransferFile(work, shop.path("named.csv"));
    EXPECT_EQ(readFile(shop.path("named.csv")), readFile(work));
    // A copy onto itself leaves the file as it is.
    EXPECT_EQ(CopyTransferFile(work, shop.dir.str()), work);
    EXPECT_EQ(readFile(work).substr(0, 29), "National Social Security Fund");
    // A folder that does not exist (and is not asked for with '/') is reported, not ignored.
    EXPECT_THROW(CopyTransferFile(work, shop.path("missing/file.csv")), TransferError);
    EXPECT_THROW(WriteNhifReturn(shop.data(), shop.path("missing/nhif.csv")), TransferError);
    // The failed calls must not have created the folder.
    EXPECT_FALSE(fs::exists(shop.path("missing")));
}

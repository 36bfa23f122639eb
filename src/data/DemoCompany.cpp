// The demo company: code lists, banks, thirty employees and their month. Every figure is made
// up; the mix is chosen so that each stage of the computation has something to do: joiner and
// leaver pro-rating, housing with rent, pensions (one through an alternative scheme), union and
// COTU dues, insurance relief, an owner occupier, loans (one at low interest), savings, benefits
// in kind, overtime from hours, a mid-month advance, all three modes of payment.
#include "data/DemoCompany.h"

#include <algorithm>
#include <iterator>
#include <map>

#include "app/fmVarGlobal.h"
#include "data/EmployeeRecords.h"
#include "data/Prepare.h"
#include "data/ZunaData.h"

namespace zuna {

namespace {

// One employee of the demo as kStaff lists it; basic and house are Kenya-shilling figures that
// money() converts, and branch indexes the three places of the country, so it must stay between 0
// and 2.
struct Staff {
    const char* empno;
    const char* surname;
    const char* othernames;
    int sex;      // 0 male, 1 female
    int mstatus;  // 0 single, 1 married
    int branch;   // index into the branches of the country
    const char* dept;
    const char* sect;
    const char* job;
    int category;  // 0 other, 1 junior management, 2 senior management
    double basic;  // monthly, in Kenya shillings; scaled for other currencies
    double house;
    int payment;  // 1 cash, 2 cheque, 3 bank transfer
};

// Thirty employees in employee-number order; the last one's number becomes the company's EMPLNO in
// company(), and masterExtras and transactionExtras pick out single employees by these numbers, so
// renumbering a row means changing those lists too.
const Staff kStaff[] = {
    {"0001", "KAMAU", "PETER NJOROGE", 0, 1, 0, "ADM", "HRS", "M01", 2, 185000, 45000, 3},
    {"0002", "ODHIAMBO", "GRACE AKINYI", 1, 1, 0, "FIN", "ACC", "M01", 2, 150000, 35000, 3},
    {"0003", "WANJIKU", "MARY NYAMBURA", 1, 0, 0, "ADM", "HRS", "M01", 2, 120000, 28000, 3},
    {"0004", "MUTUA", "JOSEPH KIOKO", 0, 1, 0, "FIN", "ACC", "S01", 1, 68000, 15000, 3},
    {"0005", "CHEBET", "RUTH JEPKOECH", 1, 1, 0, "SAL", "CUS", "S01", 1, 72000, 16000, 3},
    {"0006", "OTIENO", "SAMUEL OUMA", 0, 0, 0, "OPS", "STO", "S01", 1, 55000, 12000, 3},
    {"0007", "NJERI", "ANN WAMBUI", 1, 0, 0, "FIN", "ACC", "C01", 0, 38000, 8000, 3},
    {"0008", "KIPROTICH", "DANIEL KIBET", 0, 1, 0, "OPS", "TRN", "T01", 0, 32000, 7000, 2},
    {"0009", "ACHIENG", "BEATRICE ADHIAMBO", 1, 0, 0, "SAL", "CUS", "C01", 0, 30000, 6500, 3},
    {"0010", "MWANGI", "JOHN KARIUKI", 0, 1, 0, "OPS", "SCT", "S01", 1, 28000, 0, 1},
    {"0011", "HASSAN", "ALI OMAR", 0, 1, 1, "OPS", "STO", "S01", 1, 52000, 11000, 3},
    {"0012", "MWAKA", "FATUMA ZAWADI", 1, 1, 1, "SAL", "CUS", "C01", 0, 29000, 6000, 3},
    {"0013", "BARASA", "MOSES WEKESA", 0, 0, 1, "OPS", "PRD", "T01", 0, 34000, 7000, 3},
    {"0014", "KAHINDI", "JOYCE MAPENZI", 1, 0, 1, "FIN", "ACC", "C01", 0, 27000, 6000, 2},
    {"0015", "NDUNGU", "PAUL GITAU", 0, 1, 1, "OPS", "SCT", "G01", 0, 18000, 0, 1},
    {"0016", "KARISA", "SAIDI CHARO", 0, 1, 1, "OPS", "PRD", "G01", 0, 16500, 3500, 1},
    {"0017", "WAFULA", "ESTHER NAFULA", 1, 1, 1, "ADM", "HRS", "C01", 0, 31000, 6500, 3},
    {"0018", "OMONDI", "GEORGE OKOTH", 0, 0, 2, "OPS", "TRN", "T01", 0, 26000, 5500, 3},
    {"0019", "AWINO", "LILIAN ATIENO", 1, 0, 2, "SAL", "CUS", "C01", 0, 24000, 5000, 3},
    {"0020", "KIMANI", "STEPHEN MACHARIA", 0, 1, 2, "OPS", "PRD", "S01", 1, 46000, 10000, 3},
    {"0021", "NAFULA", "AGNES NEKESA", 1, 1, 2, "FIN", "ACC", "C01", 0, 28500, 6000, 3},
    {"0022", "OCHIENG", "BRIAN OTIENO", 0, 0, 2, "OPS", "STO", "G01", 0, 17000, 3500, 1},
    {"0023", "MUTHONI", "CAROLINE WANJIRU", 1, 0, 2, "SAL", "CUS", "C01", 0, 23000, 5000, 3},
    {"0024", "ONYANGO", "FREDRICK OMOLO", 0, 1, 2, "OPS", "TRN", "T01", 0, 25000, 5000, 2},
    {"0025", "JUMA", "RASHID SALIM", 0, 1, 0, "OPS", "TRN", "T01", 0, 24500, 5000, 1},
    {"0026", "KORIR", "NANCY CHEPKEMOI", 1, 0, 0, "ADM", "HRS", "C01", 0, 26000, 5500, 3},
    {"0027", "MAINA", "DAVID KAMAU", 0, 0, 0, "FIN", "ACC", "C01", 0, 22000, 4500, 3},
    {"0028", "WERE", "SHARON AUMA", 1, 0, 1, "SAL", "CUS", "C01", 0, 27500, 6000, 3},
    {"0029", "LANGAT", "KEVIN KIPKORIR", 0, 0, 2, "OPS", "PRD", "T01", 0, 33000, 7000, 3},
    {"0030", "ATIENO", "PAMELA AKOTH", 1, 1, 1, "OPS", "STO", "G01", 0, 17500, 3500, 1},
};

// A code and its name, used both for the branch towns of a country and for the rows of the code
// lists in codeLists().
struct Place {
    const char* code;
    const char* name;
};

// Branch codes and towns of each country; the first is the head office.
const std::map<std::string, std::vector<Place>>& branchesByCountry() {
    // Built once on first call; every country has exactly three places, which is what
    // Staff::branch and the bank branches in banks() index into.
    static const std::map<std::string, std::vector<Place>> m = {
        {"K", {{"NBI", "Nairobi"}, {"MSA", "Mombasa"}, {"KSM", "Kisumu"}}},
        {"U", {{"KLA", "Kampala"}, {"JIN", "Jinja"}, {"MBR", "Mbarara"}}},
        {"T", {{"DAR", "Dar es Salaam"}, {"ARU", "Arusha"}, {"MWZ", "Mwanza"}}},
        {"R", {{"KGL", "Kigali"}, {"HUY", "Huye"}, {"MUS", "Musanze"}}},
    };
    return m;
}

// How many units of the country's currency make one Kenya shilling of the demo's figures.
double currencyScale(const std::string& country) {
    // Kenya and any country not named here keep a scale of 1, so money() passes their figures
    // through unchanged.
    if (country == "U") return 30;
    if (country == "T") return 20;
    if (country == "R") return 8;
    return 1;
}

// Fills a payroll company for the country set in paysys, one stage per method; the stages must run
// in the order run() gives because later ones read codes and bank references that earlier ones
// post.
class Demo {
public:
    explicit Demo(TdmPayroll& dm) : dm_(dm), db_(dm.db()) {
        // The single system record is positioned first so that the country and the period dates
        // below come from it.
        dm_.paysys.first();
        country_ = Trim(dm_.paysys.asString("COUNTRY"));
        sdate_ = dm_.paysys.asDate("SDATE");
        edate_ = dm_.paysys.asDate("EDATE");
        scale_ = currencyScale(country_);
        auto it = branchesByCountry().find(country_);
        // Only the four countries of branchesByCountry have demo data; any other country stops the
        // demo before anything is posted.
        if (it == branchesByCountry().end()) throw EngineError("No demo company for country " + country_);
        branches_ = it->second;
        Table tax(db_, "payrf08");
        tax.open();
        // The normal and second monthly hours of the country come from the tax table payrf08,
        // looked up by COUNTRY; transactionExtras divides basic pay by one of them for overtime.
        hours_ = tax.lookupValue("COUNTRY", {Value(country_)}, "HOURS").toDouble();
        hours2_ = tax.lookupValue("COUNTRY", {Value(country_)}, "HOURS2").toDouble();
    }

    void run() {
        // Branches, departments, sections and job titles go in first because employees() writes
        // their codes into each employee record.
        codeLists();
        // banks() fills bankRefs_, which company() reads at index 0 and employees() indexes by
        // modulo, so it must come before both.
        banks();
        company();
        employees();
        benefits();
        personnel();
        message();
    }

private:
    // An amount of the demo in the country's currency, in whole hundreds outside Kenya.
    double money(double kes) const {
        // Kenya figures pass through exactly, so odd amounts such as 16500 stay as they are.
        if (scale_ == 1) return kes;
        // Outside Kenya the scaled amount is rounded to whole hundreds: 150 in Uganda is 150 × 30
        // = 4500, 4500 / 100 = 45, back to 4500.
        return static_cast<double>(Round(kes * scale_ / 100) * 100);
    }
    // A date in the period month, the day clipped to the month's last: with a period ending on the
    // 28th, day 31 gives the 28th and day 20 gives the 20th.
    Date inPeriod(int day) const { return Date(edate_.year, edate_.month, std::min(day, edate_.day)); }
    // A date the given number of years before the period's year, on a fixed month and day; the
    // month and day are taken as they stand.
    Date yearsAgo(int years, int month, int day) const { return Date(edate_.year - years, month, day); }

    void codeLists() {
        // Every branch of the country becomes a code in taBranch, the head office first.
        for (const Place& b : branches_) {
            dm_.taBranch.append();
            dm_.taBranch.setString("CODE", b.code);
            dm_.taBranch.setString("DESCRIPTION", b.name);
            dm_.taBranch.post();
        }
        // Names are typed in capitals here on purpose: the tables store them title-cased.
        struct Code {
            // The table is held by reference, so the rows below go into the data module's own
            // tables, not into a copy.
            Table& t;
            const char* field;
            std::vector<Place> rows;
        };
        // Each list names the field that takes the name: DEPARTMENT, SECTION or JOBTITLE, beside
        // the shared CODE field.
        for (const Code& c : {Code{dm_.Departments, "DEPARTMENT",
                                   {{"ADM", "ADMINISTRATION"}, {"FIN", "FINANCE"}, {"OPS", "OPERATIONS"},
                                    {"SAL", "SALES AND MARKETING"}}},
                              Code{dm_.Sections, "SECTION",
                                   {{"ACC", "ACCOUNTS"}, {"HRS", "HUMAN RESOURCES"}, {"STO", "STORES"},
                                    {"TRN", "TRANSPORT"}, {"CUS", "CUSTOMER SERVICE"}, {"PRD", "PRODUCTION"},
                                    {"SCT", "SECURITY"}}},
                              Code{dm_.Jobtitles, "JOBTITLE",
                                   {{"M01", "MANAGEMENT"}, {"S01", "SUPERVISORY"}, {"C01", "CLERICAL"},
                                    {"T01", "TECHNICAL"}, {"G01", "GENERAL SUPPORT"}}}}) {
            for (const Place& r : c.rows) {
                c.t.append();
                c.t.setString("CODE", r.code);
                c.t.setString(c.field, r.name);
                c.t.post();
            }
        }
        struct Course {
            const char* table;
            const char* code;
            const char* description;
        };
        for (const Course& c : {Course{"payrf13", "CPA", "Certified Public Accountant"},
                                Course{"payrf13", "FAID", "First Aid"},
                                Course{"payrf13", "DRV", "Defensive Driving"},
                                Course{"payrf13", "SUP", "Supervisory Skills"},
                                Course{"payrf15", "DEG", "Bachelor's Degree"},
                                Course{"payrf15", "DIP", "Diploma"},
                                Course{"payrf15", "CERT", "Certificate"},
                                Course{"payrf15", "SEC", "Secondary School"}}) {
            // The table name only chooses between the courses and the academic qualifications of
            // the data module; any name other than payrf13 lands in Academics.
            Table& t = std::string(c.table) == "payrf13" ? dm_.Courses : dm_.Academics;
            t.append();
            t.setString("Code", c.code);
            t.setString("Description", c.description);
            t.post();
        }
        struct Benefit {
            int code;
            const char* description;
            double rate;  // prescribed value, pounds
            double factor;
        };
        // Car and furniture carry a factor and no rate; the other three carry a rate and no
        // factor.
        for (const Benefit& b : {Benefit{1, "Motor Car", 0, 2}, Benefit{2, "Furniture", 0, 1},
                                 Benefit{3, "Telephone", 150, 0}, Benefit{4, "House Servant", 150, 0},
                                 Benefit{5, "Water And Electricity", 100, 0}}) {
            dm_.Benefits.append();
            dm_.Benefits.setInteger("CODE", b.code);
            dm_.Benefits.setString("DESCRIPTION", b.description);
            // Only the rate is converted to the country's currency; the factor is kept as given.
            dm_.Benefits.setFloat("RATE", money(b.rate));
            dm_.Benefits.setFloat("FACTOR", b.factor);
            dm_.Benefits.post();
        }
    }

    void banks() {
        struct Bank {
            const char* code;
            const char* name;
            const char* abbr;
        };
        // Three made-up banks; their codes are the BANK values of the branches posted below.
        const Bank banks[] = {{"01", "Harambee Trust Bank", "HTB"},
                              {"02", "Savanna Commercial Bank", "SCB"},
                              {"03", "Lake Region Bank", "LRB"}};
        for (const Bank& b : banks) {
            dm_.taBanks.append();
            dm_.taBanks.setString("CODE", b.code);
            dm_.taBanks.setString("DESCRIPTION", b.name);
            dm_.taBanks.setString("BANKABBR", b.abbr);
            dm_.taBanks.post();
        }
        // Two branches of each bank, in the head-office town and in one other.
        int n = 0;
        for (const Bank& b : banks) {
            // The bank's position in the array, found from the pointer difference: 0, 1 or 2.
            const int bank = static_cast<int>(&b - banks);
            // n counts every branch across all banks, 0 to 5, and feeds the branch codes and box
            // numbers.
            for (int k = 0; k < 2; ++k, ++n) {
                // The first branch of a bank is in the head-office town; the second alternates
                // between the second and third town: bank 0 and bank 2 get town 1, bank 1 gets
                // town 2.
                const Place& town = branches_[static_cast<size_t>(k == 0 ? 0 : 1 + bank % 2)];
                dm_.PayBanks.append();
                dm_.PayBanks.setString("BANK", b.code);
                // Branch codes of three digits: the banks' standard layout takes the bank code and the
                // branch code in three characters each.
                dm_.PayBanks.setString("CODE", k == 0 ? std::string("100") : "2" + std::to_string(10 + n));
                // The head-office branch is named after the town with " Main"; the other keeps the
                // bare town name.
                dm_.PayBanks.setString("BRANCH", std::string(town.name) + (k == 0 ? " Main" : ""));
                // Box numbers step by 17 per branch, so the six branches get 30100, 30117 up to
                // 30185.
                dm_.PayBanks.setString("ADRS1", "P.O. Box " + std::to_string(30100 + 17 * n));
                dm_.PayBanks.setString("ADRS2", town.name);
                dm_.PayBanks.post();
                // The internal reference is read back after post(), so it is whatever posting gave
                // the row; the demo needs one to link employees and the company to a bank branch.
                std::string ref = Trim(dm_.PayBanks.asString("BANKREF"));
                // Without a reference the demo cannot link employees to the branch, so it stops
                // here.
                if (ref.empty()) throw EngineError("demo: a bank branch got no internal reference");
                bankRefs_.push_back(ref);
            }
        }
    }

    // Fills the company's address, registration numbers and own bank account into the single
    // system record.
    void company() {
        dm_.paysys.first();
        dm_.paysys.edit();
        dm_.paysys.setString("ADDRESS1", "P.O. Box 40512");
        dm_.paysys.setString("ADDRESS2", branches_[0].name);
        dm_.paysys.setString("TELEPHONE", "0700 555 100");
        dm_.paysys.setString("FAX", "0700 555 101");
        dm_.paysys.setString("EMAIL", "payroll@demo.example");
        dm_.paysys.setString("PINNO", "P051234567X");
        // The company banks with the first branch posted in banks(), the head-office branch of
        // bank 01.
        dm_.paysys.setString("BANK", bankRefs_[0]);
        dm_.paysys.setString("ACCOUNT", "0100123456789");
        dm_.paysys.setString("COMP_NSSF", "NSSF-0123456");
        dm_.paysys.setString("COMP_PAYE", "PAYE-01234");
        dm_.paysys.setString("COMP_LASC", "LASC-0123");
        dm_.paysys.setString("COMP_NHIF", "NHIF-01234");
        // The last employee number of kStaff, here "0030", so numbering of any later employee
        // carries on from it.
        dm_.paysys.setString("EMPLNO", kStaff[std::size(kStaff) - 1].empno);
        dm_.paysys.setFloat("MINHOUSING", money(3000));
        dm_.paysys.setInteger("LEAVEDAYS", 21);
        dm_.paysys.setBoolean("BankDetails", true);
        dm_.paysys.post();
    }

    void employees() {
        // maker.create makes the records that go with a new employee; the loop below expects its
        // transaction record in payrf00 to exist right after.
        EmployeeRecordMaker maker(db_);
        Table trans(db_, "payrf00");
        trans.open();
        int i = 0;
        for (const Staff& s : kStaff) {
            // i runs from 1 to 30 and seeds every derived number of the employee, so each one
            // differs from employee to employee.
            ++i;
            const std::string no = s.empno;
            Table& e = dm_.payroll;
            e.append();
            e.setString("EMPNO", no);
            e.setString("EMPCOMP", "001");
            e.setString("EMPBRCH", branches_[static_cast<size_t>(s.branch)].code);
            e.setString("EMPDEPT", s.dept);
            e.setString("EMPSECT", s.sect);
            e.setString("EMPJOBT", s.job);
            e.setInteger("EMPCAT", s.category);
            e.setString("STAFFNO", "S" + no);
            e.setString("SURNAME", s.surname);
            e.setString("OTHERNAMES", s.othernames);
            e.setString("EMPNAME", std::string(s.othernames) + " " + s.surname);
            // Derived registration numbers: employee 1 gets PINNO A004810137K, IDNO 21007919 and
            // PAYENO PY70001.
            e.setString("PINNO", "A00" + std::to_string(4810000 + 137 * i) + "K");
            e.setString("IDNO", std::to_string(21000000 + 7919 * i));
            e.setString("NSSFNO", std::to_string(300100000 + 4421 * i));
            e.setString("NHIFNO", std::to_string(5100000 + 311 * i));
            e.setString("PAYENO", "PY" + std::to_string(70000 + i));
            e.setInteger("SEX", s.sex);
            e.setInteger("MSTATUS", s.mstatus);
            // Two staff have their birthday in the period month.
            int birthMonth = (no == "0007" || no == "0019") ? edate_.month : 1 + (i * 5) % 12;
            // Employee 1 is 24 + 7 mod 32 = 31 years before the period's year and born on day 1 +
            // 3 = 4.
            e.setDate("BIRTHDATE", yearsAgo(24 + (i * 7) % 32, birthMonth, 1 + (i * 3) % 28));
            // Engagement 1 to 14 years back; employee 1 joined 4 years back on the 12th of August.
            e.setDate("ENGDATE", yearsAgo(1 + (i * 3) % 14, 1 + (i * 7) % 12, 1 + (i * 11) % 28));
            e.setString("ADDRESS1", std::to_string(10000 + 97 * i));
            e.setString("ADDRESS2", branches_[static_cast<size_t>(s.branch)].name);
            e.setString("TELEPHONE", "0722 " + std::to_string(100000 + 4217 * i));
            e.setString("NextofKin", s.mstatus == 1 ? "SPOUSE OF " + std::string(s.surname) : "PARENT OF " + std::string(s.surname));
            e.setString("Relationship", s.mstatus == 1 ? "Spouse" : "Parent");
            e.setInteger("PAYMENT", s.payment);
            // Only bank-transfer staff get a bank branch and account; cash and cheque staff are
            // left without.
            if (s.payment == 3) {
                // (i × 5) mod 6 spreads the staff over the six branches: employee 1 gets reference
                // 5, employee 2 reference 4, employee 6 reference 0.
                e.setString("BANKREF", bankRefs_[static_cast<size_t>((i * 5) % bankRefs_.size())]);
                e.setString("BANKAC", "01" + std::to_string(1000300 + 1531 * i));
            }
            if (country_ == "U") e.setBoolean("LAFLAG", true);  // local service tax, charged in July
            // masterExtras runs after the fields above, so its values win; employee 0029's
            // engagement date is replaced by one in the period.
            masterExtras(e, no);
            e.post();

            maker.create(no);
            // The transaction record of the new employee is found by EMPNO; when it is missing the
            // demo stops instead of leaving an employee with no pay.
            if (!trans.locate("EMPNO", Value(no))) throw EngineError("demo: no transaction record for " + no);
            trans.edit();
            trans.setFloat("E1", money(s.basic));
            trans.setFloat("E2", money(s.house));
            // Staff of the security section work the second hours figure of the country, everyone
            // else the normal one.
            const double hours = std::string(s.sect) == "SCT" ? hours2_ : hours_;
            // Basic pay is passed in the country's currency, so the overtime worked out from it is
            // in that currency too.
            transactionExtras(trans, no, money(s.basic), hours);
            trans.post();
        }
    }

    // Flags, reliefs and special cases of single employees.
    void masterExtras(Table& e, const std::string& no) {
        // True when the employee number is one of the list, compared as text, so "0001" must be
        // written with its leading zeros.
        auto is = [&](std::initializer_list<const char*> list) {
            for (const char* n : list)
                if (no == n) return true;
            return false;
        };
        // Eight employees contribute to the pension; 0002 and 0003 below refine how.
        if (is({"0001", "0002", "0003", "0004", "0005", "0006", "0011", "0020"})) e.setBoolean("PENFLAG", true);
        if (no == "0002") {
            e.setInteger("ALTPENS", 52);  // pays into the company pension scheme instead of the percentage
            e.setString("PENSACCNO", "PS-2002-0417");
        }
        if (no == "0003") {
            e.setFloat("PFSELF", 7.5);
            e.setFloat("PFCOMP", 15);
        }
        // These sixteen unionised staff are the same sixteen that pay D2 in transactionExtras, so
        // the two lists must change together.
        if (is({"0007", "0008", "0009", "0010", "0012", "0013", "0014", "0015", "0016", "0018", "0019", "0021",
                "0022", "0023", "0024", "0025"}))
            e.setBoolean("UNFLAG", true);
        struct Policy {
            const char* empno;
            double premium;  // a year
        };
        // Five employees hold a life policy; the premium is yearly and is converted to the
        // country's currency.
        for (const Policy& p : {Policy{"0001", 60000}, Policy{"0004", 36000}, Policy{"0011", 24000},
                                Policy{"0020", 18000}, Policy{"0026", 12000}}) {
            if (no != p.empno) continue;
            // The policy number ends in the year three years before the period, e.g.
            // LIFE-0001-2021 for a period in 2024.
            e.setString("INS_POLICY", "LIFE-" + no + "-" + std::to_string(edate_.year - 3));
            e.setFloat("INSURANCE", money(p.premium));
        }
        if (no == "0001") {
            e.setBoolean("MORTGAGE", true);  // owner occupier, interest above the relief's cap
            e.setFloat("MORTINT", money(15000));
        }
        if (no == "0010" || no == "0015") {
            e.setBoolean("HOUSED", true);
            e.setFloat("RENT", money(no == "0010" ? 1000 : 500));
            e.setFloat("DROUGHT", money(no == "0010" ? 6000 : 4000));  // the actual rent of the house
        }
        if (no == "0004" || no == "0017") {
            e.setBoolean("NSFLAG2", true);
            e.setFloat("VNSSF", money(no == "0004" ? 500 : 300));
        }
        if (no == "0005") {
            e.setFloat("OSOURCE", money(20000));  // emoluments from a second employment
            e.setFloat("OTAX", money(2500));
        }
        if (no == "0026") e.setBoolean("REXEMPT", true);
        if (no == "0024") e.setFloat("ODBFWD", money(1200));
        if (no == "0017") e.setFloat("TAXADJ", money(500));
        if (no == "0006") e.setInteger("CurrDays", 2);
        if (no == "0008") {
            e.setInteger("AccruedDays", 5);
            e.setInteger("CurrDays", 2);
            e.setInteger("DaysTaken", 3);
        }
        // Student loan details are set only where StudentLoanCode gives a nonzero code for the
        // country; transactionExtras checks the same code before posting the loan.
        if (no == "0027" && StudentLoanCode(country_)) {
            e.setString("UREGNO", "HL/2005/04417");
            e.setString("UNIVERSITY", "University Of The Highlands");
        }
        // Termination on the 20th of the period month, clipped by inPeriod to its last day.
        if (no == "0028") e.setDate("TERDATE", inPeriod(20));  // leaves during the period
        if (no == "0029") e.setDate("ENGDATE", inPeriod(11));  // joins during the period
        if (no == "0030") {
            // Left before this period: kept in the file, no longer active.
            e.setDate("TERDATE", sdate_.addDays(-12));
            e.setString("ESTATUS", "D");
        }
    }

    // The month's input beside basic pay and house allowance.
    void transactionExtras(Table& t, const std::string& no, double basic, double hours) {
        // Every amount goes through setFloat of the transaction record; the values here are
        // already in the country's currency.
        auto set = [&](const std::string& f, double v) { t.setFloat(f, v); };
        // Overtime from hours: basic / hours of the month x hours x factor.
        auto overtime = [&](int code, double factor, double qty) {
            set("RATE" + std::to_string(code), qty);
            set("E" + std::to_string(code), static_cast<double>(UnitRound(basic / hours * qty * factor, true)));
        };
        // Hours at time and a half and at double time; a zero leaves that slot untouched.
        struct Hours {
            const char* empno;
            double at15, at2;
        };
        // With HOURS of, say, 200, employee 0008 gets E5 = 32000 / 200 × 12 × 1.5 = 2880 before
        // UnitRound.
        for (const Hours& h : {Hours{"0008", 12, 0}, Hours{"0010", 16, 8}, Hours{"0013", 10, 0}, Hours{"0015", 0, 8},
                               Hours{"0016", 20, 4}, Hours{"0018", 6, 4}, Hours{"0022", 8, 0}}) {
            if (no != h.empno) continue;
            // Time and a half goes to slot 5 (RATE5 for the hours, E5 for the amount), double time
            // to slot 6.
            if (h.at15 > 0) overtime(5, 1.5, h.at15);
            if (h.at2 > 0) overtime(6, 2, h.at2);
        }
        // One fixed input of one employee: the transaction field and its figure in Kenya
        // shillings.
        struct Amount {
            const char* empno;
            const char* field;
            double kes;
        };
        static const Amount amounts[] = {
            // Earnings
            {"0004", "E3", 6000}, {"0005", "E3", 8000}, {"0006", "E3", 5000}, {"0011", "E3", 5000},
            {"0020", "E3", 6000}, {"0006", "E8", 4000}, {"0005", "E9", 12000}, {"0009", "E9", 4500},
            {"0012", "E9", 3800}, {"0005", "E12", 3500}, {"0008", "E7", 3000}, {"0024", "E7", 2500},
            {"0003", "E4", 15000},
            // Deductions: mid-month advance, canteen
            {"0009", "D1", 5000}, {"0016", "D1", 3000}, {"0022", "D1", 4000}, {"0013", "D3", 1200},
            {"0018", "D3", 800},
            // Loans: staff loan (slot 1), car loan at low interest (2), emergency (3), student (4), mortgage (5)
            {"0004", "LBAL1", 120000}, {"0004", "L1", 10000}, {"0013", "LBAL1", 30000}, {"0013", "L1", 3000},
            {"0021", "LN1", 20000}, {"0021", "L1", 2000}, {"0002", "LBAL2", 800000}, {"0002", "L2", 25000},
            {"0006", "LBAL2", 350000}, {"0006", "L2", 12000}, {"0016", "LBAL3", 6000}, {"0016", "L3", 2000},
            {"0025", "LBAL3", 1500}, {"0025", "L3", 2000}, {"0001", "LBAL5", 2500000}, {"0001", "L5", 45000},
            // Savings: provident fund (1), pension scheme (2), sacco (3)
            {"0004", "S1", 3000}, {"0004", "SBAL1", 36000}, {"0011", "S1", 2500}, {"0011", "SBAL1", 15000},
            {"0020", "S1", 2000}, {"0020", "SBAL1", 10000}, {"0002", "S2", 7500}, {"0002", "SBAL2", 90000},
            {"0007", "S3", 2000}, {"0007", "SBAL3", 24000}, {"0012", "S3", 1500}, {"0012", "SBAL3", 9000},
            {"0017", "S3", 2500}, {"0017", "SBAL3", 5000}, {"0023", "S3", 1000}, {"0023", "SBAL3", 4000},
        };
        // Each figure of the employee is converted with money() before it is set; several fields
        // may match one employee.
        for (const Amount& a : amounts)
            if (no == a.empno) set(a.field, money(a.kes));
        // Each savings contribution gets a period count beside its fields.
        static const std::pair<const char*, const char*> periods[] = {
            {"0004", "SPER1"}, {"0011", "SPER1"}, {"0020", "SPER1"}, {"0002", "SPER2"},
            {"0007", "SPER3"}, {"0012", "SPER3"}, {"0017", "SPER3"}, {"0023", "SPER3"},
        };
        for (const auto& [empno, field] : periods)
            if (no == empno) t.setInteger(field, 12 - (std::stoi(no) % 7));
        // Student loans are posted only when the country has a loan code; the slot of the loan
        // fields is the code minus 40.
        if (int helb = StudentLoanCode(country_); helb && (no == "0027" || no == "0019")) {
            const std::string slot = std::to_string(helb - 40);
            set("LBAL" + slot, money(no == "0027" ? 85000 : 40000));
            set("L" + slot, money(no == "0027" ? 3500 : 2000));
        }
        // A standing staff-welfare contribution of the unionised staff (the union and COTU dues
        // slots are filled by the computation from the union scale).
        static const char* const members[] = {"0007", "0008", "0009", "0010", "0012", "0013", "0014", "0015",
                                              "0016", "0018", "0019", "0021", "0022", "0023", "0024", "0025"};
        // Each unionised employee pays 200 shillings, scaled, into D2.
        for (const char* m : members)
            if (no == m) set("D2", money(200));
    }

    // Benefits in kind held by single employees, written to payrf07.
    void benefits() {
        struct Held {
            const char* empno;
            int code;
            double value;  // cost of a car or furniture, monthly value otherwise
            double rate;   // pounds
            bool active;
        };
        Table t(db_, "payrf07");
        t.open();
        // The car of 0006 is kept but not active, so its counter is 0; the other five are active.
        for (const Held& h : {Held{"0001", 1, 2400000, 0, true}, Held{"0001", 4, 2000, 150, true},
                              Held{"0002", 2, 500000, 0, true}, Held{"0003", 3, 4000, 150, true},
                              Held{"0006", 1, 1200000, 0, false}, Held{"0011", 5, 1500, 100, true}}) {
            t.append();
            t.setString("EMPNO", h.empno);
            t.setInteger("CODE", h.code);
            // A benefit starts on the 1st of month 1 + code a year back: code 1 in February, code
            // 5 in June.
            t.setDate("BENDATE", yearsAgo(1, 1 + h.code, 1));
            t.setFloat("VAMOUNT", money(h.value));
            t.setFloat("RATE", money(h.rate));
            // Active benefits count the months before the period's month: 5 for a June period.
            t.setInteger("COUNTER", h.active ? edate_.month - 1 : 0);
            t.setBoolean("BActive", h.active);
            t.setFloat("YTDAMOUNT", 0);
            t.setFloat("ACCRAMOUNT", 0);
            t.post();
        }
    }

    // Family members, courses attended and one academic record, written to payrf12, payrf10 and
    // payrf11.
    void personnel() {
        Table family(db_, "payrf12");
        family.open();
        struct Member {
            const char* empno;
            const char* relation;
            const char* name;
            const char* sex;
            int yearsOld;
        };
        for (const Member& m : {Member{"0001", "Spouse", "JANE WANGARI KAMAU", "Female", 48},
                                Member{"0001", "Child", "BRIAN NJOROGE KAMAU", "Male", 17},
                                Member{"0004", "Spouse", "MARTHA MWIKALI", "Female", 39},
                                Member{"0008", "Child", "FAITH CHEBET", "Female", 9}}) {
            family.append();
            family.setString("EmpNo", m.empno);
            family.setString("RelationShip", m.relation);
            family.setString("Name", m.name);
            family.setString("Sex", m.sex);
            // Each member is born on 14 March, the given number of years back.
            family.setDate("DateofBirth", yearsAgo(m.yearsOld, 3, 14));
            family.post();
        }
        Table courses(db_, "payrf10");
        courses.open();
        struct Attended {
            const char* empno;
            const char* code;
            const char* place;
            const char* grade;
        };
        for (const Attended& a : {Attended{"0008", "DRV", "Head Office", "A"}, Attended{"0010", "FAID", "Head Office", "B"},
                                  Attended{"0006", "SUP", "Training", "B+"}}) {
            courses.append();
            courses.setString("Empno", a.empno);
            // All three courses ran from 2 to 6 June a year before the period.
            courses.setDate("FromDate", yearsAgo(1, 6, 2));
            courses.setDate("Todate", yearsAgo(1, 6, 6));
            courses.setString("Code", a.code);
            courses.setString("Place", a.place);
            courses.setString("Grade", a.grade);
            courses.post();
        }
        Table education(db_, "payrf11");
        education.open();
        // One academic record for employee 0002, dated 30 November fifteen years back.
        education.append();
        education.setString("Empno", "0002");
        education.setDate("Date", yearsAgo(15, 11, 30));
        education.setString("Code", "CPA");
        education.setString("Grade", "Pass");
        education.setString("Comment", "Final level");
        education.post();
    }

    // A payslip message for the period, keyed by its month and year.
    void message() {
        dm_.taMessages.setFiltered(false);
        dm_.taMessages.append();
        // The month goes through MonthKey, the year as plain digits.
        dm_.taMessages.setString("TMonth", MonthKey(edate_.month));
        dm_.taMessages.setString("TYear", std::to_string(edate_.year));
        dm_.taMessages.setString("TMessage",
                                 "Salaries are paid on the last working day. Please check your bank details with HR.");
        dm_.taMessages.post();
    }

    TdmPayroll& dm_;
    Database& db_;
    std::string country_;
    // Start and end of the paid period, read from paysys in the constructor; most dates of the
    // demo are counted from the end date.
    Date sdate_, edate_;
    // Units of the country's currency per shilling, from currencyScale; 1 for Kenya.
    double scale_ = 1;
    double hours_ = 0, hours2_ = 0;
    // The three places of the country, the head office at index 0, copied from branchesByCountry.
    std::vector<Place> branches_;
    // Internal references of the six bank branches, in the order banks() posts them.
    std::vector<std::string> bankRefs_;
};

}  // namespace

// Builds the whole demo company for the country and period already set in paysys, inside one
// transaction.
void AddDemoCompany(TdmPayroll& dm) {
    Transaction t(dm.db());
    Demo(dm).run();
    // Commit is reached only when every stage of run() returns; a throw from any stage skips it.
    t.commit();
}

}  // namespace zuna

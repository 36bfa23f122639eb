// Preparation of the pay-code reports, the employee listings, code lists and registers.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "data/TaxYear.h"
#include "engine/Database.h"
#include "period/EdTransfer.h"
#include "reports/ReportItems.h"

namespace zuna::report {

// Maps a pay-code number onto its family letter and its slot within that family: 1–25 are E slots
// 1–25, 26–40 are D slots 1–15, 41–50 are L slots 1–10 and 51–60 are S slots 1–10. For example,
// fno 43 gives {'L', 3}, so the loan columns read are L3, LBAL3, LN3 and I3. Any other number
// returns a value-initialised family, whose zero letter PreparePaycode treats as "not a pay code".
PaycodeFamily FamilyOf(int fno) {
    if (fno >= 1 && fno <= 25) return {'E', fno};
    if (fno >= 26 && fno <= 40) return {'D', fno - 25};
    if (fno >= 41 && fno <= 50) return {'L', fno - 40};
    if (fno >= 51 && fno <= 60) return {'S', fno - 50};
    return {};
}

namespace {

// The employee master with the names of its department, section and branch; an unknown code
// prints under an empty heading.
constexpr const char* kMasterJoins =
    "from payrf01 a LEFT JOIN paydept c ON a.empdept = c.code LEFT JOIN paysect e ON a.empsect = e.code "
    "LEFT JOIN PayBranch f ON a.empbrch = f.code\n";
// The department, section and branch names that the grouped listings use as group headings; the
// aliases Section and Branch are the column names the forms read.
constexpr const char* kGroupNames = "c.department, e.section as Section, f.description as Branch";

std::string slotText(int n) { return std::to_string(n); }

}  // namespace

// ------------------------------------------------------------------ pay codes

void ReportPreparer::PreparePaycode(int fno, const std::string& loanMode, const Selection& sel) {
    // The letter picks one of three query shapes below, and the slot picks the numbered payrf00
    // columns. A zero letter means fno lies outside 1..60.
    const PaycodeFamily fam = FamilyOf(fno);
    if (!fam.letter) throw ReportError("Pay code " + std::to_string(fno) + " is not a code of the Earnings or Deductions tab (1 to 60)");
    // The code must exist in payrf03. Its name becomes the title, LINKTO may name a linked saving,
    // and RECUR drives the rights check below.
    Query code(dm_.db(), "Select FNO, FNAME, LINKTO, RECUR from payrf03 where FNO = :fno");
    code.setParam("fno", Value(fno));
    code.open();
    if (code.eof()) throw ReportError("There is no pay code " + std::to_string(fno));
    const VarGlobal& g = fmVarGlobal();
    // Users without full rights see the recurring codes only.
    if (!g.fullRights() && !code.value(3).isNull() && !code.value(3).toBool()) throw RightsRefused();
    PaycodeSettings s;
    // The name is trimmed and cut to at most 25 characters.
    s.name = Trim(code.asString(1)).substr(0, 25);
    s.slot = fam.slot;
    s.sort = sel.sort;
    // A null LINKTO counts as no link (0); any other value is truncated to a whole number.
    const long link = code.value(2).isNull() ? 0 : static_cast<long>(code.value(2).toDouble());
    // The contributions layout applies only to loan codes; for the E, D and S families loanMode is
    // ignored.
    const bool contributions = fam.letter == 'L' && loanMode == "contributions";
    // A loan linked to a saving code 51..60 records that saving's slot. For example, link 53 gives
    // linkedSaving 3, so the contributions listing adds b.S3.
    if (fam.letter == 'L' && link >= 51 && link <= 60) s.linkedSaving = static_cast<int>(link - 50);
    const std::string n = slotText(fam.slot);
    // Earnings and deductions share one layout: an amount column E<n> or D<n> and a rate column
    // RATE<n> or DRATE<n>. For example, fno 30 gives D5 and DRATE5. Only employees with a non-zero
    // amount are listed, and the status filter keeps active employees of the user's job group.
    if (fam.letter == 'E' || fam.letter == 'D') {
        const std::string amt = std::string(fam.letter == 'E' ? "E" : "D") + n;
        const std::string hrs = std::string(fam.letter == 'E' ? "RATE" : "DRATE") + n;
        sql_ = "Select a.empno, a.empbrch, a.empdept, a.empsect, a.empname, a.Estatus, a.empjobt, b." + amt + ", b." + hrs + ", " +
               kGroupNames + "\n" +
               "from payrf01 a JOIN payrf00 b ON a.empno = b.empno LEFT JOIN paydept c ON a.empdept = c.code "
               "LEFT JOIN paysect e ON a.empsect = e.code LEFT JOIN PayBranch f ON a.empbrch = f.code\n"
               "WHERE coalesce(b." + amt + ",0) <> 0\n" + OrderLine(sel.sort);
        openQuery(ownQuery(), StatusFilter(g));
        // The last argument tells the transaction form whether the code is an earning (true) or a
        // deduction (false).
        listings.repTrans.prepare(own_, company(), s, fam.letter == 'E');
        made(listings.repTrans.report(), listings.repTrans.description);
        return;
    }
    // Loans and savings group by department only under a detailed sort; otherwise they order by
    // employee number alone, unlike the OrderLine used for earnings and deductions.
    const std::string order = sel.sort.detailed ? "Order by a.empdept, a.empno" : "Order by a.empno";
    const std::string from = "from payrf01 a JOIN payrf00 b ON a.empno = b.empno LEFT JOIN paydept c ON a.empdept = c.code\n";
    if (fam.letter == 'L') {
        std::string cols = "b.L" + n + ", b.LBAL" + n + ", b.LN" + n + ", b.I" + n;
        std::string where = "coalesce(b.LN" + n + ",0) <> 0 or coalesce(b.LBAL" + n + ",0) <> 0 or coalesce(b.L" + n + ",0) <> 0";
        // Contributions add the linked saving column and also list employees whose only non-zero
        // figure is that saving. Without a linked saving, contributions still selects the loans2
        // form but reads no S column.
        if (contributions && s.linkedSaving > 0) {
            const std::string m = slotText(s.linkedSaving);
            cols += ", b.S" + m;
            where += " or coalesce(b.S" + m + ",0) <> 0";
        }
        // The where clauses are wrapped in parentheses so that the status filter applied later
        // combines with the whole OR group.
        sql_ = "Select a.empno, a.empdept, a.empname, a.Estatus, a.empjobt, " + cols + ", c.department\n" + from + "WHERE (" + where +
               ")\n" + order;
        openQuery(ownQuery(), StatusFilter(g));
        // Both forms are prepared through the LoanForm interface; only the chosen form's report
        // becomes current.
        LoanForm& form = contributions ? static_cast<LoanForm&>(listings.loans2) : listings.loans;
        form.prepare(own_, company(), s);
        made(form.report(), form.description);
        return;
    }
    // A saving is listed when its contribution S<n> or its balance SBAL<n> is non-zero.
    sql_ = "Select a.empno, a.empdept, a.empname, a.Estatus, a.empjobt, b.S" + n + ", b.SBAL" + n + ", c.department\n" + from +
           "WHERE (coalesce(b.S" + n + ",0) <> 0 or coalesce(b.SBAL" + n + ",0) <> 0)\n" + order;
    openQuery(ownQuery(), StatusFilter(g));
    listings.savings.prepare(own_, company(), s);
    made(listings.savings.report(), listings.savings.description);
}

// ------------------------------------------------------------------ employee listings

void ReportPreparer::PrepareEmployeeList(const std::string& status, const Selection& sel) {
    // Each entry links a --status word to its WHERE clause and to the suffix of the report title.
    struct S { const char* name; const char* where; const char* suffix; };
    static const S statuses[] = {{"all", "", "- ALL "},
                                 {"active", "WHERE a.EStatus = 'A'\n", "- Active"},
                                 {"terminated", "WHERE a.EStatus = 'D'\n", "- Terminated"},
                                 {"leave", "WHERE a.EStatus = 'L'\n", "- Inactive"}};
    // An empty status chooses "all". Names are distinct, so at most one entry matches; no match
    // leaves st null.
    const S* st = nullptr;
    for (const S& x : statuses)
        if (status == x.name || (status.empty() && std::string(x.name) == "all")) st = &x;
    if (!st) throw ReportError("--status takes all, active, terminated or leave");
    const CompanyInfo c = company();
    sql_ = std::string("Select a.empno, a.empdept, a.empbrch, a.empsect, a.empname, a.engdate, a.terdate, a.Nhifno, a.Nssfno, "
                       "a.Lascno, a.Pinno, a.Mstatus, a.Sex, a.Estatus, a.empjobt, ") +
           kGroupNames + "\n" + kMasterJoins + st->where + OrderLine(sel.sort);
    // Only the job-group filter applies here. Status selection comes from the table's WHERE
    // clause, so "all" also lists terminated employees and those on leave.
    openQuery(ownQuery(), JobGroupFilter(fmVarGlobal()));
    // For the active choice, the title reads "EMPLOYEE SUMMARY LIST <month> - Active".
    ListingSettings s{"EMPLOYEE SUMMARY LIST " + c.month + " " + st->suffix, "EMPLOYEE SUMMARY LIST", sel.sort};
    listings.emplist.prepare(own_, c, s);
    made(listings.emplist.report(), listings.emplist.description);
}

// Adds the bank branch and bank name through payrf02 (by bank reference) and payrf02m (by bank
// code). Left joins leave them null for an employee with no matching bank.
void ReportPreparer::PrepareEmployeeDetail(const Selection& sel) {
    const CompanyInfo c = company();
    sql_ = std::string("Select a.empno, a.empdept, a.empbrch, a.empsect, a.surname, a.Othernames, a.empname, a.engdate, a.terdate, "
                       "a.empjobt, a.Estatus, a.Nhifno, a.Nssfno, a.Lascno, a.Pinno, a.Mstatus, a.Sex, a.Address1, a.Address2, "
                       "a.houseno, a.estate, a.idno, a.Telephone, a.Birthdate, a.bankref, a.bankac, a.penflag, a.housed, "
                       "a.unflag, a.permcode, a.payment, k.BRANCH as BankBranch, m.DESCRIPTION as BankName, ") +
           kGroupNames + "\n" + kMasterJoins +
           "LEFT JOIN payrf02 k ON a.bankref = k.bankref LEFT JOIN payrf02m m ON k.bank = m.code\n" + OrderLine(sel.sort);
    // Only the job-group filter applies, so employees of every status are listed.
    openQuery(ownQuery(), JobGroupFilter(fmVarGlobal()));
    listings.empdetail.prepare(own_, c, ListingSettings{"EMPLOYEE DETAILED LIST - " + c.month, "EMPLOYEE DETAILED LIST", sel.sort});
    made(listings.empdetail.report(), listings.empdetail.description);
}

// Lists active employees of the user's job group (StatusFilter) with their group names, in the
// chosen sort order.
void ReportPreparer::PrepareInputForm(const Selection& sel) {
    const CompanyInfo c = company();
    sql_ = std::string("Select a.empno, a.empdept, a.empbrch, a.empsect, a.empname, a.Estatus, a.empjobt, ") + kGroupNames + "\n" +
           kMasterJoins + OrderLine(sel.sort);
    openQuery(ownQuery(), StatusFilter(fmVarGlobal()));
    listings.inputfm.prepare(own_, c, ListingSettings{"INPUT FORM - " + c.month, "INPUT FORM", sel.sort});
    made(listings.inputfm.report(), listings.inputfm.description);
}

// The inner join to payrf00 supplies E1 and E2, so an employee with no payrf00 row is left out of
// this form.
void ReportPreparer::PrepareBasicInputForm(const Selection& sel) {
    const CompanyInfo c = company();
    sql_ = std::string("Select a.empno, a.empdept, a.empbrch, a.empsect, a.empjobt, a.empname, a.Estatus, b.E1, b.E2, a.engdate, ") +
           kGroupNames + "\n" +
           "from payrf01 a JOIN payrf00 b ON a.empno = b.empno LEFT JOIN paydept c ON a.empdept = c.code "
           "LEFT JOIN paysect e ON a.empsect = e.code LEFT JOIN PayBranch f ON a.empbrch = f.code\n" +
           OrderLine(sel.sort);
    openQuery(ownQuery(), StatusFilter(fmVarGlobal()));
    listings.basicIn.prepare(own_, c, ListingSettings{"BASIC SALARY INPUT FORM", "BASIC SALARY INPUT FORM", sel.sort});
    made(listings.basicIn.report(), listings.basicIn.description);
}

// ------------------------------------------------------------------ codes

void ReportPreparer::PrepareParamsList() {
    sql_ = "Select FNO, FNAME, TAXABLE, RECUR, REC_TYPE, FACTOR, INTRATE from payrf03\nOrder by FNO";
    // ownQuery installs sql_ on own_; the next line opens it.
    ownQuery();
    // The codes as the user sees them: recurring ones only without full rights.
    openQuery(own_, fmVarGlobal().fullRights() ? std::string() : std::string("Recur <> false"));
    listings.paramsList.prepare(own_, company());
    made(listings.paramsList.report(), listings.paramsList.description);
}

void ReportPreparer::PrepareCodeList(const std::string& list) {
    // An empty --list defaults to branches. FindCodeList returns null for a word it does not know.
    const CodeListDef* def = FindCodeList(list.empty() ? "branches" : list);
    if (!def) throw ReportError("--list takes branches, departments, sections, job-groups, benefits, users or banks");
    // Each list is shaped into CODE and NAME columns, with THIRD added for benefits, users and
    // banks, so that one codes form prints them all. A command that matches none of the names
    // below falls through to the banks query.
    const std::string l = def->command;
    // Code, name and third column; the users' list never reads their passwords.
    if (l == "branches") sql_ = "Select CODE, DESCRIPTION as NAME from PayBranch Order by CODE";
    else if (l == "departments") sql_ = "Select CODE, DEPARTMENT as NAME from paydept Order by CODE";
    else if (l == "sections") sql_ = "Select CODE, SECTION as NAME from paysect Order by CODE";
    else if (l == "job-groups") sql_ = "Select CODE, JOBTITLE as NAME from payjobt Order by CODE";
    else if (l == "benefits") sql_ = "Select CODE, DESCRIPTION as NAME, RATE as THIRD from payrf06 Order by CODE";
    else if (l == "users") sql_ = "Select u.USER as CODE, u.NAME as NAME, u.LEVEL as THIRD from payusrs u Order by u.USER";
    else sql_ = "Select c.BANKREF as CODE, d.DESCRIPTION as NAME, c.BRANCH as THIRD from payrf02 c LEFT JOIN payrf02m d ON c.BANK = d.CODE Order by c.BANKREF";
    // Code lists are not per-employee, so no status or job-group filter applies.
    openQuery(ownQuery(), {});
    listings.codes.prepare(own_, company(), *def);
    made(listings.codes.report(), listings.codes.description);
}

// ------------------------------------------------------------------ registers

void ReportPreparer::PrepareBatches(const Selection& sel) {
    // Batch lines are joined to their batch date, employee and transaction name. Terminated
    // employees ('D') are excluded, and lines come in batch order, then line number.
    sql_ = "Select a.BATCH, b.BATCHDATE, a.LN, a.EMPNO, c.EMPNAME, c.Estatus, c.empjobt, a.TRANSCODE, d.FNAME as TRANSDESC, a.THOURS, "
           "a.AMOUNT\nfrom payrf09 a JOIN paybatch b ON a.batch = b.batch JOIN payrf01 c ON a.empno = c.empno "
           "LEFT JOIN payrf03 d ON a.TRANSCODE = d.FNO\nwhere c.Estatus <> 'D'\n";
    // Each bound is optional. A clause is added only when its bound is given, and the parameter is
    // bound below under the same condition, so the two checks must stay in step.
    if (!sel.from.empty()) sql_ += "And a.Batch >= :mfrom\n";
    if (!sel.to.empty()) sql_ += "And a.Batch <= :mto\n";
    sql_ += "order by b.batch, a.ln";
    // The text is installed on own_ before the parameters it declares are bound.
    ownQuery();
    if (!sel.from.empty()) own_.setParam("mfrom", Value(sel.from));
    if (!sel.to.empty()) own_.setParam("mto", Value(sel.to));
    openQuery(own_, JobGroupFilter(fmVarGlobal()));
    listings.batches.prepare(own_, company());
    made(listings.batches.report(), listings.batches.description);
}

// The rows are copied into the in-memory source rather than handing the query to the form. This
// lets each row carry a value computed by BenefitShownValue from the country, FACTOR, VAMOUNT and
// RATE.
void ReportPreparer::PrepareBenefits() {
    sql_ = "Select a.EMPNO, b.EMPNAME, a.BACTIVE, a.CODE, b.EMPDEPT, b.Estatus, b.EMPJOBT, a.RATE, d.DESCRIPTION, a.VAMOUNT, d.FACTOR, "
           "c.DEPARTMENT\nfrom payrf07 a JOIN payrf01 b ON a.empno = b.empno LEFT JOIN paydept c ON b.empdept = c.code "
           "LEFT JOIN payrf06 d ON a.CODE = d.CODE\nWhere coalesce(a.BACTIVE,0) <> 0\nOrder by b.empdept, a.empno, a.code";
    openQuery(ownQuery(), StatusFilter(fmVarGlobal()));
    const CompanyInfo c = company();
    MemorySource& rows = listings.benefitRows;
    // benefitRows is a member reused by each run, so the previous rows are dropped first.
    rows.clear();
    const bool kenya = c.country == "K";
    // These helpers read a field of own_'s current row by name, as a number or as trimmed text.
    auto num = [this](const char* f) { return own_.value(own_.fieldIndex(f)).toDouble(); };
    auto str = [this](const char* f) { return Trim(own_.asString(own_.fieldIndex(f))); };
    for (own_.first(); !own_.eof(); own_.next())
        rows.addRow({Value(str("EMPNO")), Value(str("EMPNAME")), Value(str("EMPDEPT")), Value(str("DEPARTMENT")),
                     Value(str("DESCRIPTION")), Value(num("RATE")), Value(num("VAMOUNT")),
                     Value(static_cast<double>(BenefitShownValue(kenya, num("FACTOR"), num("VAMOUNT"), num("RATE"))))});
    listings.benefits.prepare(rows, c);
    made(listings.benefits.report(), listings.benefits.description);
}

void ReportPreparer::PrepareEntryForm() {
    // The entry form has no query; clearing sql_ and filter_ keeps the last report's text from
    // being recorded against this one.
    sql_.clear(), filter_.clear();
    listings.empentfm.prepare(company());
    made(listings.empentfm.report(), listings.empentfm.description);
}

// Uses the payroll PERIOD as the month, written as two digits to match TMonth; for example, period
// 4 gives "04".
void ReportPreparer::PrepareUnusedRelief() {
    const CompanyInfo c = company();
    // Relief brought forward unused, or left unused this month and carried forward.
    sql_ = "Select a.empno, Tmonth, a.Unused, a.Cfwd, b.empname, b.empjobt\nfrom Payrf04 a JOIN Payrf01 b ON b.empno = a.empno\n"
           "Where TMonth = :mmonth\nand (coalesce(a.unused,0) <> 0 or coalesce(a.cfwd,0) <> 0)\nOrder by a.Empno,Tmonth";
    // Two digits plus the terminator; snprintf cuts off anything longer.
    char mm[3];
    std::snprintf(mm, sizeof mm, "%02d", static_cast<int>(dm_.paysys.asInteger("PERIOD")));
    ownQuery();
    own_.setParam("mmonth", Value(std::string(mm)));
    openQuery(own_, JobGroupFilter(fmVarGlobal()));
    listings.unusedRelief.prepare(own_, c);
    made(listings.unusedRelief.report(), listings.unusedRelief.description);
}

// Lists active employees with a non-zero ODCR. The inner join to payrf00 keeps only employees who
// have a pay record.
void ReportPreparer::PrepareOverdrawn() {
    sql_ = "Select a.EMPNO, a.EMPNAME, a.ODCR, a.Estatus, a.empjobt\nfrom Payrf01 a JOIN payrf00 b ON a.empno = b.empno\n"
           "where coalesce(a.odcr,0) <> 0\nand a.Estatus = 'A'\nOrder by a.Empno";
    openQuery(ownQuery(), JobGroupFilter(fmVarGlobal()));
    listings.overdrawn.prepare(own_, company());
    made(listings.overdrawn.report(), listings.overdrawn.description);
}

// An employee is listed when accrued and current days do not sum to zero, with nulls counted as
// zero.
void ReportPreparer::PrepareDaysOff() {
    sql_ = "Select a.EMPNO, a.EMPNAME, a.AccruedDays, a.CurrDays, a.DaysTaken, a.Estatus, a.empjobt\n"
           "from Payrf01 a JOIN payrf00 b ON a.empno = b.empno\n"
           "where coalesce(a.AccruedDays,0) + coalesce(a.CurrDays,0) <> 0\nand a.Estatus = 'A'\nOrder by a.Empno";
    openQuery(ownQuery(), JobGroupFilter(fmVarGlobal()));
    listings.daysOff.prepare(own_, company());
    made(listings.daysOff.report(), listings.daysOff.description);
}

// Lists active employees of the user's job group who have a non-zero tax adjustment.
void ReportPreparer::PrepareTaxAdjustments() {
    sql_ = "Select a.EMPNO, a.EMPNAME, a.TAXADJ, a.Estatus, a.empjobt\nfrom Payrf01 a\nwhere coalesce(a.TAXADJ,0) <> 0\nOrder by a.Empno";
    openQuery(ownQuery(), StatusFilter(fmVarGlobal()));
    listings.taxAdj.prepare(own_, company());
    made(listings.taxAdj.report(), listings.taxAdj.description);
}

// Writes the bank transfer file to a temporary path, reads its lines back for display, and then
// deletes it. advance selects the advance file instead of the salary file.
void ReportPreparer::PrepareEfiTransfer(bool advance) {
    // The same bytes as the "EFI Transfer" file: written by the transfer writer, then read back.
    namespace fs = std::filesystem;
    // The process id in the name keeps concurrent runs from sharing one file.
    const fs::path tmp = fs::temp_directory_path() / ("zuna-efi-" + std::to_string(::getpid()) + ".Da2");
    TransferSummary sum;
    try {
        sum = WriteStandardBankFile(dm_, tmp.string(), advance, Today());
    } catch (const TransferError& e) {
        std::error_code ec;
        fs::remove(tmp, ec);
        throw ReportRefused(e.what());
    }
    std::vector<std::string> lines;
    {
        // The inner scope closes the stream before the file is removed.
        std::ifstream in(tmp, std::ios::binary);
        // getline splits on '\n'; a trailing '\r' is stripped so that CRLF lines read the same as
        // LF lines.
        for (std::string l; std::getline(in, l);) {
            if (!l.empty() && l.back() == '\r') l.pop_back();
            lines.push_back(l);
        }
    }
    std::error_code ec;
    fs::remove(tmp, ec);
    sql_.clear(), filter_.clear();
    // The total is carried in cents; for example, 123456 cents is shown as 1234.56.
    listings.efiTransfer.prepare(std::move(lines), company(), static_cast<long>(sum.records),
                                 static_cast<double>(sum.totalCents) / 100.0);
    made(listings.efiTransfer.report(), listings.efiTransfer.description);
}

// ------------------------------------------------------------------ by caption

bool PrepareListingItem(ReportPreparer& p, const std::string& c, int variant, const ReportOptions& o) {
    // Dispatches one of this file's captions and returns false for any other caption, so that
    // PrepareCommand can go on to other groups.
    if (c == "Paycode") {
        // A code of 0 means --code was not given.
        if (o.code == 0) throw ReportError("paycode needs --code FNO");
        p.PreparePaycode(o.code, o.loanMode, o.sel);
    } else if (c == "Basic Salary Input Form") p.PrepareBasicInputForm(o.sel);
    else if (c == "Employee Benefits List") p.PrepareBenefits();
    else if (c == "Batches Report") p.PrepareBatches(o.sel);
    else if (c == "Payroll Forms") p.PrepareEntryForm();
    else if (c == "EFI Transfers") p.PrepareEfiTransfer(variant == 1);
    else if (c == "Employee Summary List") p.PrepareEmployeeList(o.status, o.sel);
    else if (c == "Employee Detail List") p.PrepareEmployeeDetail(o.sel);
    else if (c == "Payroll Parameters") p.PrepareParamsList();
    else if (c == "Tax Adjustment Report") p.PrepareTaxAdjustments();
    else if (c == "Code Lists") p.PrepareCodeList(o.list);
    else if (c == "Input Form") p.PrepareInputForm(o.sel);
    else if (c == "Unused Relief") p.PrepareUnusedRelief();
    else if (c == "Overdrawn Salaries") p.PrepareOverdrawn();
    else if (c == "Off Days Report") p.PrepareDaysOff();
    else return false;
    return true;
}

}  // namespace zuna::report

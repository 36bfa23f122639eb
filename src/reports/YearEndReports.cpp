/*
 * Prepares the Year End tab's tax cards and employer returns. Each Prepare method reads the
 * company particulars again, picks the form by country and fills it from the tax history of the
 * company's tax year, limited to the user's job group. It then records the prepared report and its
 * description, which current() and description() hand out. The P9 cards are streamed to the form
 * through a CardReader; every other return gets all its cards read at once by read(). Quarters
 * outside 1 to 4 and returns of the wrong country are refused with YearEndRefused before the form
 * is touched.
 */
#include "reports/YearEndReports.h"

#include "app/fmVarGlobal.h"
#include "data/ZunaData.h"

namespace zuna::report {

// The text is trimmed, then only a single digit from 1 to 4 counts: " 3 " gives 3, while "12", "0"
// and "" give 0.
int ParseQuarter(const std::string& answer) {
    const std::string t = Trim(answer);
    return t.size() == 1 && t[0] >= '1' && t[0] <= '4' ? t[0] - '0' : 0;
}

YearEndPreparer::YearEndPreparer(TdmPayroll& dm) : dm_(dm) {}

// Reads the company again so that co_.year is the current tax year, and replaces the query's job
// group with the user's, so a caller cannot widen the employees a return reads.
std::vector<CardEmployee> YearEndPreparer::read(CardQuery q) {
    co_ = ReadCompany(dm_);
    q.jobGroup = fmVarGlobal().UserJobGroup;
    return ReadTaxCards(dm_, co_.year, q);
}

// The pointer is to a report of one of this object's member forms, so it stays usable as long as
// the preparer does.
void YearEndPreparer::made(Report& r, const std::string& description) {
    current_ = &r;
    description_ = description;
}

void YearEndPreparer::PrepareP9(const std::string& from, const std::string& to) {
    CardQuery q;
    q.from = from, q.to = to;
    q.jobGroup = fmVarGlobal().UserJobGroup;
    co_ = ReadCompany(dm_);
    // The cards are read as they print, one employee at a time.
    if (kenyanForms()) {
        // The form owns the reader and pulls one card at a time while it prints, instead of
        // holding the whole year.
        p9.prepare(std::make_unique<CardReader>(dm_, co_.year, q), co_);
        made(p9.report(), p9.description);
    } else {
        q.withoutHistory = true;  // the grid card prints for every employee of the range
        p9ua.prepare(std::make_unique<CardReader>(dm_, co_.year, q), co_);
        made(p9ua.report(), p9ua.description);
    }
}

void YearEndPreparer::PrepareP10() {
    co_ = ReadCompany(dm_);
    if (kenyanForms()) {
        p10.prepare(read({}), co_);
        made(p10.report(), p10.description);
    } else {
        p10u.prepare(read({}), co_);
        made(p10u.report(), p10u.description);
    }
}

void YearEndPreparer::PrepareP10A() {
    co_ = ReadCompany(dm_);
    // Both branches share one form type; p10au is the instance built with true.
    TfmP10A& f = kenyanForms() ? p10a : p10au;
    f.prepare(read({}), co_);
    made(f.report(), f.description);
}

void YearEndPreparer::PrepareP10D(int quarter) {
    // Checked before anything is read, so a refused quarter leaves co_ and the current report as
    // they were.
    if (quarter < 1 || quarter > 4) throw YearEndRefused(kBadQuarter);
    co_ = ReadCompany(dm_);
    if (co_.country != "K") throw YearEndRefused("The quarterly return P10D is a return of Kenya: nothing was prepared.");
    CardQuery q;
    // Quarter 2, for example, gives the months April to June, and only rows of those months with
    // pay reach the return.
    const auto m = QuarterMonths(quarter);
    q.months.assign(m.begin(), m.end());
    q.payOnly = true;
    p10d.prepare(read(q), co_, quarter);
    made(p10d.report(), p10d.description);
}

}  // namespace zuna::report

namespace zuna::report {

void YearEndPreparer::PrepareP9B() {
    co_ = ReadCompany(dm_);
    // This return reads benefit sheets rather than tax cards, with the user's job group passed in
    // directly.
    p9b.prepare(ReadBenefitSheets(dm_, co_.year, fmVarGlobal().UserJobGroup), co_);
    made(p9b.report(), p9b.description);
}

void YearEndPreparer::PrepareRwandaDeclaration(bool taxReturn, const std::string& from, const std::string& to) {
    co_ = ReadCompany(dm_);
    // co_ has already been replaced when this refusal is thrown, so company() shows the company
    // that was read.
    if (co_.country != "R") throw YearEndRefused("The annual declaration RRA-PAY-AD1-E06 is a return of Rwanda: nothing was prepared.");
    CardQuery q;
    q.from = from, q.to = to;
    // The two members are the same form type; rraReturn is built with true and prints the tax
    // return, rraList the employee list.
    TPayAd1E06& f = taxReturn ? rraReturn : rraList;
    f.prepare(read(q), co_);
    made(f.report(), f.description);
}

void YearEndPreparer::PrepareCsr(int quarter) {
    if (quarter < 1 || quarter > 4) throw YearEndRefused(kBadQuarter);
    co_ = ReadCompany(dm_);
    CardQuery q;
    const auto m = QuarterMonths(quarter);
    q.months.assign(m.begin(), m.end());
    csr.prepare(read(q), co_, quarter);
    made(csr.report(), csr.description);
}

}  // namespace zuna::report

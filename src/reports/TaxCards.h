// The tax history of one tax year as the tax deduction cards and employer returns read it: the
// employees with their monthly rows, the company's particulars, and the month sums the returns
// print. Headless: the forms lay these figures out, the tests tie them to the history.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "data/TaxYear.h"
#include "engine/Date.h"

namespace zuna {
class Stmt;
class TdmPayroll;
}

namespace zuna::report {

struct CardMonth {
    int month = 0;  // 1..12 (TMONTH)
    double pay = 0, round = 0, benefit = 0, housing = 0, penTax = 0, interest = 0, rplush = 0, taxch = 0, mpr = 0,
           unused = 0, cfwd = 0, taxded = 0, nssf = 0, nhif = 0, lasc = 0, basic = 0, hallowance = 0;
};

struct CardEmployee {
    std::string empno, empname, surname, othernames, pinno, jobGroup, status;
    Date engaged, left, born;
    double rent = 0;
    int sex = 0, permcode = 0;
    std::vector<CardMonth> months;  // in month order of TMONTH
};

struct CompanyParticulars {
    std::string country, name, pinno, address1, address2, payeFile, telephone;
    Date edate;
    double penFixed = 0;
    TaxYear year;
    // "KENYA REVENUE AUTHORITY", "RWANDA REVENUE AUTHORITY", "UGANDA REVENUE AUTHORITY".
    std::string authority() const;
    // "Kshs." or "FRW." before the certificate's total.
    std::string currency() const;
};

// Who a card or return reads.
struct CardQuery {
    std::string from, to;          // employee numbers; empty: no bound on that side
    // Active employees, those on leave (their months worked this year are on their cards) and
    // those who left during the tax year.
    bool currentStaffOnly = true;
    bool withoutHistory = false;   // employees without a history row get a card too
    std::string jobGroup;          // the user's job group; empty or "000": all
    std::vector<int> months;       // only these months; empty: all
    bool payOnly = false;          // only rows with pay
};

CompanyParticulars ReadCompany(TdmPayroll& dm);

// The cards of a query one employee at a time, in employee number order: the employees and the
// year's history rows are read side by side, so a year of cards costs the memory of one card.
// A history row whose amounts are all 0 (a month not paid, or a row the year change cleared) is
// left out. The reader holds the table engine's statements only while it reads: at the end of
// the cards, and on close(), it lets them go.
class CardReader {
public:
    CardReader(TdmPayroll& dm, const TaxYear& year, CardQuery q);
    ~CardReader();
    CardReader(const CardReader&) = delete;
    CardReader& operator=(const CardReader&) = delete;
    // The next card into c (all of it replaced); false after the last one, until restart().
    bool next(CardEmployee& c);
    // From the first card again, reading the tables as they are now.
    void restart();
    // Lets go of the statements; no more cards until restart().
    void close();

private:
    void open();
    TdmPayroll& dm_;
    TaxYear year_;
    CardQuery q_;
    std::unique_ptr<Stmt> employees_, history_;
    bool historyOn_ = false;  // history_ stands on a row not yet given to a card
    bool ended_ = false;      // the last card was given, or the reader was closed
};

// The employees and their rows, in employee number order, all held.
std::vector<CardEmployee> ReadTaxCards(TdmPayroll& dm, const TaxYear& year, const CardQuery& q);

// Σ TAXDED of each month (index 0 = January).
std::array<double, 12> TaxByMonth(const std::vector<CardEmployee>& cards);
double TotalTax(const std::vector<CardEmployee>& cards);
size_t HistoryRows(const std::vector<CardEmployee>& cards);

// The months of a quarter of the calendar (1: January to March) and its end text ("31/03").
std::array<int, 3> QuarterMonths(int quarter);
std::string QuarterEnd(int quarter);

}  // namespace zuna::report

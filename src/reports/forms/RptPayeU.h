// The monthly return of PAYE (I.R.10) outside Kenya: each employee's pay, benefits, relief,
// chargeable pay and tax, with the count and tax of each tax bracket.
#pragma once

#include <vector>

#include "reports/forms/FormKit.h"

namespace zuna::report {

// A band of the PAYE table: above lower (and up to upper), taxed at rate percent.
struct TaxBand {
    double lower = 0, upper = 0, rate = 0;
};

// The rows of the bracket table: "Nil" for a charge up to the first taxed band, then one row per
// taxed band labelled by its rate. A charge between two bands counts in the band below; the
// last band is open. Bands taxed at 0% count as "Nil".
struct TaxBracketRow {
    std::string label;
    long count = 0;
    double tax = 0;
};
class TaxBrackets {
public:
    explicit TaxBrackets(std::vector<TaxBand> bands = {});
    size_t rowOf(double charge) const;
    void add(double charge, double tax);
    void clear();
    const std::vector<TaxBracketRow>& rows() const { return rows_; }

private:
    std::vector<TaxBand> bands_;
    std::vector<size_t> rowOfBand_;
    std::vector<TaxBracketRow> rows_;
};

class TfmPaye {
public:
    TfmPaye();
    void prepare(Dataset& rows, const CompanyInfo& c, std::vector<TaxBand> bands);
    Report& report() { return report_; }
    const TaxBrackets& brackets() const { return brackets_; }
    std::string description = "Monthly return of PAYE (I.R.10): pay, benefits, chargeable pay and tax of each employee, by tax bracket.";

private:
    double benefits() { return row_.num("BENEFIT") * 20; }
    double total() { return row_.num("PAY") + row_.num("HOUSING") + benefits(); }
    double charge() { return total() - row_.num("MPR"); }
    Report report_;
    RowReader row_;
    CompanyInfo c_;
    TaxBrackets brackets_;
    Sum *total_ = nullptr, *charge_ = nullptr, *tax_ = nullptr;
    int line_ = 0;
    long employees_ = 0;
};

}  // namespace zuna::report

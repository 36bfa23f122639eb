// Tax deduction cards: the P9A card (Kenya and Rwanda), one page per employee with a line per
// month held in the history, and the IR(P.9) card (the other countries), one landscape page per
// employee with a fixed grid of the tax year's twelve months.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "reports/TaxCards.h"
#include "reports/engine/Report.h"
#include "reports/engine/RowSource.h"

namespace zuna::report {

// The figures of one P9A line (columns A to M).
struct P9Line {
    double A = 0, B = 0, C = 0, D = 0, e1 = 0, e2 = 0, e3 = 0, F = 0, G = 0, H = 0, J = 0, K = 0, L = 0, M = 0;
};
P9Line P9LineOf(const CardMonth& m, double penFixed);

class TfmP9 {
public:
    TfmP9();
    void prepare(std::vector<CardEmployee> cards, const CompanyParticulars& company);
    Report& report() { return report_; }
    const std::vector<CardEmployee>& cards() const { return cards_; }
    std::string description = "Tax deduction cards (P9A) of the tax year, one page per employee.";

private:
    void build();
    const CardEmployee& card();
    Report report_;
    std::unique_ptr<MemorySource> rows_;
    std::vector<CardEmployee> cards_;
    CompanyParticulars co_;
};

class TfmP9UA {
public:
    TfmP9UA();
    void prepare(std::vector<CardEmployee> cards, const CompanyParticulars& company);
    Report& report() { return report_; }
    const std::vector<CardEmployee>& cards() const { return cards_; }
    std::string description = "Tax deduction cards IR(P.9) of the tax year, July to June, one page per employee.";

private:
    void build();
    const CardEmployee& card();
    Report report_;
    std::unique_ptr<MemorySource> rows_;
    std::vector<CardEmployee> cards_;
    CompanyParticulars co_;
};

}  // namespace zuna::report

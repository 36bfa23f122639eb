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

// The P9A lines read straight from the cards, one per month held: nothing is copied, so a
// year of cards costs no more than the cards themselves.
class P9LineSource : public RowSource {
public:
    P9LineSource(const std::vector<CardEmployee>& cards, const double& penFixed) : cards_(cards), penFixed_(penFixed) {}
    bool first() override;
    bool next() override;
    void prior() override;
    int fieldIndex(const std::string& name) const override;
    std::string text(int field) override;
    double number(int field) override;
    bool isNumeric(int field) const override { return field == 0 || field >= 4; }

private:
    const P9Line& line();
    const std::vector<CardEmployee>& cards_;
    const double& penFixed_;
    size_t card_ = 0, month_ = 0;
    P9Line line_;
    bool lineHeld_ = false;  // line_ is the line of (card_, month_)
};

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
    std::vector<CardEmployee> cards_;
    CompanyParticulars co_;
    std::unique_ptr<P9LineSource> rows_;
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

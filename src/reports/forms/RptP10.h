// The employer's returns of tax deducted: the year-end certificate (P10, Form IR/P10) with its
// supporting list (P10A, IR (P.10A)) and the quarterly return P10D. Each prints lines computed
// from the tax history of the tax year (TaxCards.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "reports/TaxCards.h"
#include "reports/engine/Report.h"
#include "reports/engine/RowSource.h"

namespace zuna::report {

// The P10 certificate (Kenya and Rwanda): one line per month present, the year's total.
class TfmP10 {
public:
    TfmP10();
    void prepare(const std::vector<CardEmployee>& cards, const CompanyParticulars& company);
    Report& report() { return report_; }
    double total() const { return total_; }
    int cardCount() const { return count_; }
    std::string description = "P.A.Y.E employer's certificate of the tax year (P10).";

private:
    void build();
    Report report_;
    std::unique_ptr<MemorySource> rows_;
    CompanyParticulars co_;
    double total_ = 0;
    int count_ = 0;
};

// Form IR/P10 (the other countries): twelve lines, July to June.
class TfmP10U {
public:
    TfmP10U();
    void prepare(const std::vector<CardEmployee>& cards, const CompanyParticulars& company);
    Report& report() { return report_; }
    double total() const { return total_; }
    std::string description = "P.A.Y.E employer's certificate of the tax year, Form IR/P10.";

private:
    void build();
    Report report_;
    std::unique_ptr<MemorySource> rows_;
    CompanyParticulars co_;
    double total_ = 0;
    int count_ = 0;
};

// The supporting list: one line per employee with the year's emoluments and tax (P10A), or the
// payroll number and tax (IR (P.10A), uganda = true).
class TfmP10A {
public:
    explicit TfmP10A(bool uganda = false);
    void prepare(const std::vector<CardEmployee>& cards, const CompanyParticulars& company);
    Report& report() { return report_; }
    std::string description = "Supporting list of the employer's certificate: each employee's pay and tax of the year.";

private:
    void build();
    bool uganda_;
    Report report_;
    std::unique_ptr<MemorySource> rows_;
    CompanyParticulars co_;
};

// The quarterly return P10D: one line per employee paid in the quarter.
class TfmP10D {
public:
    TfmP10D();
    void prepare(const std::vector<CardEmployee>& cards, const CompanyParticulars& company, int quarter);
    Report& report() { return report_; }
    double total() const { return total_; }
    std::string description = "Employer's quarterly P.A.Y.E return (P10D).";
    std::string printedOn;  // "dd/mm/yyyy HH:MM:SS"; now when empty

private:
    void build();
    Report report_;
    std::unique_ptr<MemorySource> rows_;
    CompanyParticulars co_;
    int quarter_ = 1;
    double total_ = 0;
};

}  // namespace zuna::report

// The month's payroll analysis of earnings and deductions (one block per department or branch
// and the company's final totals, from the analysis table of the computation) and the payroll
// variance report (last month, this month and the difference, from the comparison table).
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Dataset.h"
#include "reports/engine/RowSource.h"
#include "reports/forms/FormKit.h"

namespace zuna::report {

struct CodeName {
    int fno = 0;
    std::string name;
};

// One block of the analysis: an analysis-table row (department, branch or the grand total).
struct AnalysisBlock {
    std::string branch, dept;            // codes; "XXX" where the row is not of one
    std::string branchName, deptName;    // descriptions ("" when the code is unknown)
    // The row's amounts by upper-case column name (E1, RATE1, NSSF, ...): this month, and for
    // the variance report last month. An absent or null column is 0.
    std::unordered_map<std::string, double> now, last;
};

// The lines both reports print, built from blocks and the pay codes.
class AnalysisLines {
public:
    enum Kind { ColumnHeads = 0, SectionHead = 1, Amount = 2, AmountBold = 3 };
    AnalysisLines();
    MemorySource& source() { return *rows_; }
    // compare: three figures per line (variance report); otherwise amount and units.
    void build(const std::vector<AnalysisBlock>& blocks, const std::vector<CodeName>& codes, const CompanyInfo& c,
               bool compare);

private:
    std::unique_ptr<MemorySource> rows_;
};

class TfmAnalysisBase {
public:
    explicit TfmAnalysisBase(bool compare);
    virtual ~TfmAnalysisBase() = default;
    // blocks in printing order (the grand total last).
    void prepare(const std::vector<AnalysisBlock>& blocks, const std::vector<CodeName>& codes, const CompanyInfo& c);
    Report& report() { return report_; }
    std::string description;

protected:
    bool compare_;
    Report report_;
    FrameTexts frame_;
    std::string month_;
    AnalysisLines lines_;
};

class TfmAnalysis : public TfmAnalysisBase {
public:
    TfmAnalysis();
};

class TfmVariance : public TfmAnalysisBase {
public:
    TfmVariance();
};

}  // namespace zuna::report

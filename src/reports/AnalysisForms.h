// The forms of the payroll analyses, variances and summaries, held by the report preparer,
// with the queries and the month cross-tab they print from.
#pragma once

#include <memory>

#include "engine/Dataset.h"
#include "reports/MonthCrossTab.h"
#include "reports/forms/RptAnalysisNew.h"
#include "reports/forms/RptBasic.h"
#include "reports/forms/RptPayAnalyser.h"
#include "reports/forms/RptPension.h"
#include "reports/forms/RptPayslips.h"
#include "reports/forms/RptSummary.h"

namespace zuna::report {

struct AnalysisForms {
    TfmPaySummary paySummary;
    TfmAnalysis analysis;
    TfmVariance variance;
    TfmPensionAnal pensionAnal;
    TfmBasicPay basicPay;
    TfmVariance2 variance2;
    TrptPayanalyse payAnalyse;
    TrptDeptPayanalyse deptPayAnalyse;
    TRptPensannal pensAnnual;
    std::unique_ptr<Query> query;        // of the form prepared last
    std::unique_ptr<MonthCrossTab> tab;  // of the annual analyses
};

// The pay codes in code order (name as the code table holds it, trimmed).
std::vector<CodeName> PayCodeNames(Database& db);

// The blocks of the analysis table (compare false) or of the comparison table (compare true):
// department or branch rows in code order, the grand total last, each with the names of its
// codes (an unknown code prints with an empty name, never dropped).
std::vector<AnalysisBlock> AnalysisBlocks(Database& db, bool compare);

class ReportPreparer;
struct Selection;
// Prepares the item of that caption when it is one of these reports; false for any other.
bool PrepareAnalysisItem(ReportPreparer& p, const std::string& caption, const Selection& sel);

}  // namespace zuna::report

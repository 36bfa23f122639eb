// The Year End tab's tax deduction cards and employer returns: chooses the form by country,
// reads the tax history of the tax year for the user's employees and prepares the form. The
// report dialog, the main window and `zuna report` use it.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "reports/TaxCards.h"
#include "reports/engine/Report.h"
#include "reports/forms/RptP10.h"
#include "reports/forms/RptP9B.h"
#include "reports/forms/RptP9form.h"
#include "reports/forms/RptRRA.h"

namespace zuna {
class TdmPayroll;
}

namespace zuna::report {

// A request the form cannot be made for (a quarter outside 1 to 4, a return of another
// country): nothing was prepared.
struct YearEndRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

constexpr const char* kQuarterPrompt = "Enter Quarter to Print 1/2/3/4";
constexpr const char* kQuarterCaption = "Output Quarter";
constexpr const char* kBadQuarter = "The quarter must be 1, 2, 3 or 4: nothing was prepared.";

// The quarter typed in answer to kQuarterPrompt: 1 to 4, or 0 when it is anything else.
int ParseQuarter(const std::string& answer);

class YearEndPreparer {
public:
    explicit YearEndPreparer(TdmPayroll& dm);

    // Employee range: empty From or To leaves that side open.
    void PrepareP9(const std::string& from = {}, const std::string& to = {});
    void PrepareP10();
    void PrepareP10A();
    void PrepareP10D(int quarter);
    void PrepareP9B();
    // Rwanda's annual declaration: the employee list, or the tax return.
    void PrepareRwandaDeclaration(bool taxReturn, const std::string& from = {}, const std::string& to = {});
    // The quarterly social-security declaration (the main window's "CSR Quaterly Return").
    void PrepareCsr(int quarter);

    Report* current() const { return current_; }
    const std::string& description() const { return description_; }
    const CompanyParticulars& company() const { return co_; }

    TfmP9 p9;
    TfmP9UA p9ua;
    TfmP10 p10;
    TfmP10U p10u;
    TfmP10A p10a{false};
    TfmP10A p10au{true};
    TfmP10D p10d;
    TfmP9B p9b;
    TPayAd1E06 rraList{false};
    TPayAd1E06 rraReturn{true};
    TQtlyCSRrpt csr;

private:
    std::vector<CardEmployee> read(CardQuery q);
    void made(Report& r, const std::string& description);
    bool kenyanForms() const { return co_.country == "K" || co_.country == "R"; }
    TdmPayroll& dm_;
    CompanyParticulars co_;
    Report* current_ = nullptr;
    std::string description_;
};

}  // namespace zuna::report

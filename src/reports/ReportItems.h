// The report selection logic without widgets: the items of the six tabs, the order lines of
// the grouping choices, the rights rules, and the preparation of each report for the
// logged-in user. The dialog, the main window's "Test Pay" command and `zuna report` use it.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/fmVarGlobal.h"
#include "reports/AnalysisForms.h"
#include "data/ZunaData.h"
#include "reports/engine/Render.h"
#include "reports/engine/Report.h"
#include "reports/YearEndReports.h"
#include "reports/ListingForms.h"
#include "reports/forms/RptAnnual.h"
#include "reports/forms/RptBanktrans.h"
#include "reports/forms/RptCoinage.h"
#include "reports/forms/RptHelb.h"
#include "reports/forms/RptNHIF.h"
#include "reports/forms/RptNet.h"
#include "reports/forms/RptNewpayrise.h"
#include "reports/forms/RptNssf.h"
#include "reports/forms/RptPayeU.h"
#include "reports/forms/RptPayslips.h"
#include "reports/forms/RptStatutory.h"
#include "reports/forms/RptTaxes.h"
#include "reports/forms/RptTransBank.h"
#include "reports/forms/rptLocalServiceTax.h"

namespace zuna::report {

enum class Tab { Summary, Earnings, Deductions, Management, YearEnd, Permanent, MainWindow };

// What a report lets the user choose besides the output (the dialog's controls, the command
// line's options).
enum ReportOption : unsigned {
    OptRange = 1,        // From / To employee numbers
    OptSort = 2,         // Detailed / List (Employee No.)
    OptGroup = 4,        // Branch, Department, Section
    OptPeriod = 8,       // the prior pay period (month and year)
    OptSignatories = 16,  // the letter's signatories and margins
    OptQuarter = 32,      // a quarter of the year, 1 to 4
    OptCode = 64,         // --code FNO: the pay code of the Earnings and Deductions tabs
    OptLoanMode = 128,    // --loan-mode normal|contributions
    OptStatus = 256,      // --status all|active|terminated|leave: the employee list's status choice
    OptCodeList = 512     // --list NAME: which code list
};

// One item of a tab's list (or a report of the main window's menu). An item whose form is not
// built yet has available false: it is listed and disabled. variants lists the choices of its
// pop-up menu as the command line names them ("all|cash|cheque|bank"), empty when it has none.
struct ReportItem {
    Tab tab;
    const char* caption;
    bool available;
    unsigned options = 0;
    const char* variants = "";
};
const std::vector<ReportItem>& ReportItemTable();
const char* TabCaption(Tab t);
// The name `zuna report` knows an item by: its caption lower-cased, every run of other
// characters one hyphen ("NSSF Summary" -> "nssf-summary").
std::string CommandName(const std::string& caption);
const ReportItem* FindReportItem(const std::string& command);  // null when unknown

constexpr const char* kNoRights = "Sorry, you dont have enough rights for this option !!!";
constexpr const char* kNotAvailable = "Report not available ..... Try againd later";

// A refusal by the rights rules: nothing was prepared, the current report is unchanged.
struct RightsRefused : std::runtime_error {
    RightsRefused() : std::runtime_error(kNoRights) {}
};
// A report that cannot be prepared as the company is set up (the message says why); nothing
// was prepared.
struct ReportRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// "Estatus = 'A'", with the user's job group when there is one.
std::string StatusFilter(const VarGlobal& g);
// Reports on history tables: the user's job group alone; empty without one.
std::string JobGroupFilter(const VarGlobal& g);
// Net pay, payslips, payroll analysis and summary, previous payslips.
bool HasPayslipRights(const VarGlobal& g);
// The month before the current one: (month, year).
std::pair<int, int> PriorPayPeriod(int month, int year);

enum class NetpayVariant { All, Cash, Cheque, Bank };
enum class PayslipVariant { All, PayType, Category };

struct Selection {
    std::string from, to;  // employee numbers; empty: no range
    SortChoice sort;
};

enum class TaxSummary { Nssf, Paye, Lasc };
enum class BankLetter { OurBank, EmployeeBank, BankCheques };
enum class AnnualKind { Nssf, Nhif, Paye };

// Everything a report can be prepared with, for PrepareCommand.
struct ReportOptions {
    Selection sel;
    std::string variant;  // one of the item's variants; empty: the first
    int month = 0, year = 0;  // the prior pay period; 0: the month before the current one
    Signatories sign;
    int quarter = 0;  // 1 to 4 for the quarterly returns; 0: not chosen
    int code = 0;          // the pay code (FNO) of a pay-code report
    std::string loanMode;  // "normal" (balance forward, the default) or "contributions"
    std::string status;    // the employee list's status: all (the default), active, terminated, leave
    std::string list;      // the code list: branches (the default), departments, ...
};

class ReportPreparer {
public:
    explicit ReportPreparer(TdmPayroll& dm);
    ~ReportPreparer();

    // Each throws RightsRefused when the user may not have the report.
    void PrepareNetpay(NetpayVariant v, const Selection& sel);
    void PreparePayslips(PayslipVariant v, const Selection& sel);
    void PreparePreviousPayslips(int month, int year, const Selection& sel);
    // The main window's "Test Pay": the net pay list of the amounts paid without tax.
    void PrepareTestPay();

    void PrepareStatutory(const Selection& sel);
    // NSSF, PAYE or LASC summary: the one-deduction form in Kenya (always for LASC), else the
    // NSSF schedule or the monthly PAYE return.
    void PrepareTaxSummary(TaxSummary t, const Selection& sel);
    void PrepareNhif(const Selection& sel);
    void PrepareCoinage(const Selection& sel);
    void PrepareBankLetter(BankLetter v, const Signatories& s, const Selection& sel);
    void PrepareAnnual(AnnualKind k, const Selection& sel);
    void PrepareLst();
    void PrepareHelb();  // ReportRefused unless the HELB loan code is one of 41 to 50
    // The tax deduction cards and employer returns of the tax year, and the quarterly
    // social-security declaration; ReportRefused for a quarter outside 1 to 4 or a return of
    // another country.
    void PrepareYearEnd(const std::string& caption, int variant, const ReportOptions& o);
    // The new pay's overtime arrears; writes nothing (the new-pay window's print writes them after).
    void PrepareNewpayRise();

    // Payroll analyses, variances and summaries (PrepareAnalyses.cpp).
    void PreparePayrollAnalysis();
    void PreparePayrollSummary(const Selection& sel);
    void PreparePensionAnalysis(const Selection& sel);
    void PrepareBasicPay(const Selection& sel);
    void PrepareVariance();
    void PrepareVarianceEmp(const Selection& sel);
    void PrepareAnnualPayAnalysis(const Selection& sel);
    void PrepareDeptPayAnalysis();
    void PreparePensionAnnual(const Selection& sel);

    // The Earnings and Deductions tabs: the report of one pay code. loanMode "contributions"
    // prints a loan's contributions form. ReportError for a code that does not exist,
    // RightsRefused for one the user may not see.
    void PreparePaycode(int fno, const std::string& loanMode, const Selection& sel);
    // Employee Summary List with its own status choice (all, active, terminated, leave).
    void PrepareEmployeeList(const std::string& status, const Selection& sel);
    void PrepareEmployeeDetail(const Selection& sel);
    void PrepareInputForm(const Selection& sel);
    void PrepareBasicInputForm(const Selection& sel);
    void PrepareParamsList();
    void PrepareCodeList(const std::string& list);  // ReportError for an unknown list
    // The batch range is From / To of the selection (batch numbers).
    void PrepareBatches(const Selection& sel);
    void PrepareBenefits();
    void PrepareEntryForm();
    void PrepareUnusedRelief();
    void PrepareOverdrawn();
    void PrepareDaysOff();
    void PrepareTaxAdjustments();
    void PrepareEfiTransfer(bool advance);

    CompanyInfo company() const;

    Report* current() const { return current_; }
    // Nothing prepared (an item whose report waits for a menu choice, or is not built).
    void clear() {
        current_ = nullptr;
        description_.clear();
    }
    const std::string& currentDescription() const { return description_; }
    const std::string& caption() const { return caption_; }  // of the Summary list's item 0
    // The query text and filter of the last preparation, as the report runs them.
    const std::string& sql() const { return sql_; }
    const std::string& filter() const { return filter_; }
    // Plain-text export settings of the current report (payslips print condensed).
    TextOptions textOptions() const;

    TfmNetpay netpay;
    TfmPayslips payslips;
    TfmPayslips3 payslips3;
    TfmStatutory statutory;
    TfmTaxes taxes;
    TfmNssf nssf;
    TfmNHIFrpt nhif;
    TfmPaye paye;
    TfmCoinage coinage;
    TfmBankTransfer bankTransfer;
    TfmBankTrans2 bankTrans2;
    TfmAnnual annual;
    TRptLST lst;
    TfmHELBRpt helb;
    YearEndPreparer yearEnd;
    AnalysisForms analyses;
    ListingForms listings;
    TNewpayrise newpayrise;

private:
    Query& analysisQuery(const std::string& sql);
    Query& openPayrollQuery();
    Query& openQuery(Query& q, const std::string& filter);
    Query& ownQuery();  // own_, closed and given sql_ (parameters are bound next, then openQuery)
    void made(Report& r, const std::string& description, bool condensed = false);
    void preparePayslipQuery(PayslipForm& form, const std::string& from, const std::string& sql,
                             const std::string& title, bool byPayType, const Selection& sel,
                             const std::vector<std::pair<std::string, std::string>>& params,
                             const std::string& extraColumns = {});
    TdmPayroll& dm_;
    Query slips_;
    Query own_;  // the reports that do not read the shared payroll query
    Report* current_ = nullptr;
    std::string description_, caption_, sql_, filter_;
    PayslipVariant payslipOrder_ = PayslipVariant::All;
    bool condensed_ = false;
    bool threeCols_ = false;
};

// Prepares the report a command name stands for (CommandName of its caption) with the options;
// ReportError for an unknown name or variant, RightsRefused, ReportRefused.
void PrepareCommand(ReportPreparer& p, const std::string& command, const ReportOptions& o);
// The pay-code, listing and register items: false when the caption is not one of them.
bool PrepareListingItem(ReportPreparer& p, const std::string& caption, int variant, const ReportOptions& o);

// Exports the current report to a file in the given format (NothingToPrint when it has no row).
ExportResult ExportCurrent(ReportPreparer& p, const std::string& path, Format f);

}  // namespace zuna::report

// Small registers and forms: the payroll batch report, the employee benefits report, the blank
// employee entry form, unused relief, overdrawn salaries, off days, the month's tax
// adjustments and the banks' standard transfer file as a report.
#pragma once

#include <memory>
#include <string>

#include "reports/engine/RowSource.h"
#include "reports/forms/FormKit.h"

namespace zuna::report {

// "Batches Report": each batch on its own page with its lines and totals.
class TfmRptBatches {
public:
    TfmRptBatches();
    void prepare(Dataset& rows, const CompanyInfo& c);
    Report& report() { return report_; }
    std::string description = "The lines of each transaction batch with hours and amounts, per batch and in all.";

private:
    Report report_;
    RowReader row_;
    FrameTexts frame_;
    Sum *hours_ = nullptr, *amount_ = nullptr;
};

// "Employee Benefits List": each employee's active benefits by department.
class TfmRptBenefits {
public:
    TfmRptBenefits();
    // rows carry VACTUAL, the taxable value of each benefit.
    void prepare(RowSource& rows, const CompanyInfo& c);
    Report& report() { return report_; }
    std::string description = "Active benefits of each employee: rate, actual value and the amount taxed, by department.";

private:
    Report report_;
    RowSource* rows_ = nullptr;
    FrameTexts frame_;
    std::string str(const char* f);
    double num(const char* f);
    Sum *rate_ = nullptr, *value_ = nullptr, *taxed_ = nullptr;
};

// "Payroll Forms": the blank employee entry form.
class TEmpentfm {
public:
    TEmpentfm();
    void prepare(const CompanyInfo& c);
    Report& report() { return report_; }
    std::string description = "A blank employee entry form to be filled in by hand.";

private:
    Report report_;
    std::string company_;
};

// "Unused Relief": relief left unused and carried forward in the month's tax history.
class TUnusedrlfRpt {
public:
    TUnusedrlfRpt();
    void prepare(Dataset& rows, const CompanyInfo& c);
    Report& report() { return report_; }
    std::string description = "Employees with relief carried forward in the month's tax history, and its total.";

private:
    Report report_;
    RowReader row_;
    FrameTexts frame_;
    Sum* sum_ = nullptr;
};

// "Overdrawn Salaries": active employees whose pay is overdrawn; each page ends with the
// running total.
class TOverdrawnrpt {
public:
    TOverdrawnrpt();
    void prepare(Dataset& rows, const CompanyInfo& c);
    Report& report() { return report_; }
    std::string description = "Active employees with an overdrawn salary; each page shows the total so far.";

private:
    Report report_;
    RowReader row_;
    FrameTexts frame_;
    Sum* sum_ = nullptr;
};

// "Off Days Report": accrued, current, taken and carried-forward days.
class TDaysOffRpt {
public:
    TDaysOffRpt();
    void prepare(Dataset& rows, const CompanyInfo& c);
    Report& report() { return report_; }
    std::string description = "Active employees' off days: accrued, this month, taken and carried forward.";

private:
    Report report_;
    RowReader row_;
    FrameTexts frame_;
};

// "Tax Adjustment Report": the month's tax adjustments and their total.
class TfmTaxAdjRpt {
public:
    TfmTaxAdjRpt();
    void prepare(Dataset& rows, const CompanyInfo& c);
    Report& report() { return report_; }
    std::string description = "The month's tax adjustments of the active employees, and their total.";

private:
    Report report_;
    RowReader row_;
    FrameTexts frame_;
    Sum* sum_ = nullptr;
};

// "EFI Transfers": the lines of the banks' standard transfer file (header, one line per
// employee paid by transfer, trailer), as the file holds them.
class TfmEFITransfer {
public:
    TfmEFITransfer();
    // lines: the file's lines; records and total of the trailer.
    void prepare(std::vector<std::string> lines, const CompanyInfo& c, long records, double total);
    Report& report() { return report_; }
    std::string description = "The bank transfer file in the banks' standard layout: header, one line per employee, trailer.";

private:
    Report report_;
    MemorySource rows_{{"LINE"}};
    FrameTexts frame_;
    long records_ = 0;
    double total_ = 0;
};

}  // namespace zuna::report

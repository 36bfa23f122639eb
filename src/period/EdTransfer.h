// Electronic transfer files: the NSSF and NHIF returns, the bank remittance of net pay or of the
// mid-month advance (the ".Da2" file and the banks' standard fixed-width layout) and the monthly
// tax-card file. No widgets: the transfer dialog, the "EFI Transfer" command and `zuna transfer`
// all call these writers, so every route writes the same bytes.
//
// Every writer streams its rows from the database, builds each line in full (CR LF at the end
// of every line, the last one included) and writes to a temporary file beside the target that
// takes the target's name only once it is complete. A refusal (a value that does not fit its
// fixed-width field, a folder that cannot be written) throws TransferError and leaves no file.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "engine/Date.h"

namespace zuna {

class TdmPayroll;

struct TransferError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class TransferReport { Nssf, Bank, Nhif, P9Csv, BankStandard };
// The "Bank Transfer for" choice.
enum class BankAccounts { All, PayrollCards, Other };

// The bank-branch reference of the payroll-card accounts.
constexpr const char* kPayrollCardBankRef = "141";

// Message texts of the transfer windows.
constexpr const char* kAdvanceQuestion = "Output Mid-Month Advance Code 26 ??";
constexpr const char* kFinished = "Finished !!!";
constexpr const char* kEmailSent = "Email Sent";

// What a writer wrote.
struct TransferSummary {
    std::string file;             // the path written
    std::int64_t records = 0;     // employee lines
    std::int64_t totalCents = 0;  // bank files: the sum of the amounts, in cents
};

// The period and company texts every file uses (mm and yyyy of the period end date).
struct TransferPeriod {
    std::string mm, yyyy;
    Date periodEnd;
};
TransferPeriod CurrentTransferPeriod(TdmPayroll& dm);

// --- the writers; path names the file to write (an existing file is replaced whole)
TransferSummary WriteNssfReturn(TdmPayroll& dm, const std::string& path);
TransferSummary WriteNhifReturn(TdmPayroll& dm, const std::string& path);
// The dialog's ".Da2" remittance: net pay, or the advance in D1 when advance is set.
TransferSummary WriteBankRemittance(TdmPayroll& dm, const std::string& path, bool advance, BankAccounts accounts);
// The banks' standard layout: header dated today, one detail per employee, trailer.
TransferSummary WriteStandardBankFile(TdmPayroll& dm, const std::string& path, bool advance, const Date& today);
// The tax-card month file for the history month typed (compared as typed, after trimming).
TransferSummary WriteTaxCardMonth(TdmPayroll& dm, const std::string& path, const std::string& month);

// --- names and texts
// The working file's name: "nssf01.csv", "nhif01.csv", "Salary01.Da2", "Advances01.Da2",
// "Csvfile012009.csv" for the tax-card file, "Salary01.Da2"/"Advances01.Da2" for the standard layout.
std::string TransferFileName(TdmPayroll& dm, TransferReport report, bool advance);
// Mail subject and body of a report (the bank files share theirs).
std::string TransferSubject(TdmPayroll& dm, TransferReport report, bool advance);
std::string TransferBody(TdmPayroll& dm, TransferReport report);

// A target that names a folder (an existing one, or a path ending in '/') stands for the file of
// the given name in it; the folder is made when the path ends in '/'.
std::string ResolveTransferTarget(const std::string& path, const std::string& fileName);
// Copies a finished file to a target (a folder: under the file's own name), complete or not at
// all. Returns the path written; TransferError when it cannot be written.
std::string CopyTransferFile(const std::string& from, const std::string& target);

// --- one run of the transfer dialog without the window
struct TransferJob {
    TransferReport report = TransferReport::Nssf;
    bool toEmail = true;        // "Output To": Email or Disk
    std::string pathOrAddress;  // the "Path && File" text
    bool advance = false;
    BankAccounts accounts = BankAccounts::All;
    std::string p9Month;        // the tax-card month as typed
    std::string workFolder;     // where the working files are made
    Date today;
};
struct TransferOutcome {
    TransferSummary written;   // the working file (the tax-card file: the file at the path)
    std::string delivered;     // the copy on disk, or the address mailed
    std::string message;       // kFinished or kEmailSent
};
// Sends one message with one attachment; throws on any failure.
using TransferMailer = std::function<void(const std::string& to, const std::string& subject, const std::string& body,
                                          const std::string& attachment)>;
// Writes the working file, then copies or mails it. Mail goes through mailer (SendMailViaOutlook
// when empty). Throws TransferError (or the mailer's error); the message is set only on success.
TransferOutcome RunTransfer(TdmPayroll& dm, const TransferJob& job, const TransferMailer& mailer = {});

// --- texts of the fixed-width files, exposed for the tests of their rules
// An amount as the ".Da2" file writes it: the number's shortest text, at most 15 significant digits.
std::string ShortestNumberText(double v);
// Plain ASCII: an accented letter without its accent, any other character outside ASCII as "?".
std::string AsciiText(const std::string& utf8);

}  // namespace zuna

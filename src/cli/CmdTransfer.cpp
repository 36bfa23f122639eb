// zuna transfer: the electronic transfer files of the month (fund returns, bank remittances,
// the tax-card file), written exactly as the transfer dialog copies them to disk, and mailed
// on request.
#include <filesystem>

#include "app/Mail.h"
#include "app/fmVarGlobal.h"
#include "cli/Cli.h"
#include "period/EdTransfer.h"

namespace zuna::cli {

namespace {

// The transfer commands sit in the Tools menu, which the MENU2 right shows.
void requireToolsRight(TdmPayroll& dm) {
    // Uses dm's PayUsers table instead of opening a new one. The current user must have a row
    // there, and that row's MENU2 flag must be set, or the command ends with exit code 1.
    const std::string user = fmVarGlobal().CurrentUser;
    if (!dm.PayUsers.locate("USER", Value(user))) throw CliError("The user " + user + " is not in the users table", 1);
    if (!dm.PayUsers.asBoolean("MENU2")) throw CliError("The user " + user + " has no right to the Tools menu", 1);
}

int transfer(Context& c) {
    const auto& pos = c.args.positional;
    // Exactly one positional, the report word, is accepted, and it is matched case-sensitively.
    if (pos.size() != 1) throw CliError("transfer needs one report: nssf, nhif, bank, bank-standard or p9csv", 2);
    const std::string what = pos[0];
    TransferReport report;
    if (what == "nssf") report = TransferReport::Nssf;
    else if (what == "nhif") report = TransferReport::Nhif;
    else if (what == "bank") report = TransferReport::Bank;
    else if (what == "bank-standard") report = TransferReport::BankStandard;
    else if (what == "p9csv") report = TransferReport::P9Csv;
    else throw CliError("Unknown transfer report '" + what + "': use nssf, nhif, bank, bank-standard or p9csv", 2);
    // bankFile covers both bank formats; the option checks below tie each option to the reports it
    // serves.
    const bool bankFile = report == TransferReport::Bank || report == TransferReport::BankStandard;

    // Every option check runs before the session opens, so a usage mistake fails with exit code 2
    // without logging in. --out is required and must not be empty, --advance goes only with bank
    // files, --accounts only with bank, --month only with p9csv, and --mail with any report except
    // p9csv.
    if (!c.args.has("out") || c.args.get("out").empty()) throw CliError("transfer needs --out FILE", 2);
    if (c.args.has("advance") && !bankFile) throw CliError("--advance applies to the bank files only", 2);
    if (c.args.has("accounts") && report != TransferReport::Bank)
        throw CliError("--accounts applies to the bank file (bank) only", 2);
    if (c.args.has("month") && report != TransferReport::P9Csv) throw CliError("--month applies to p9csv only", 2);
    if (c.args.has("mail") && report == TransferReport::P9Csv)
        throw CliError("The tax-card file is written to disk only; --mail does not apply to p9csv", 2);
    // Without --accounts, the bank file covers all accounts.
    BankAccounts accounts = BankAccounts::All;
    if (c.args.has("accounts")) {
        const std::string a = c.args.get("accounts");
        if (a == "all") accounts = BankAccounts::All;
        else if (a == "cards") accounts = BankAccounts::PayrollCards;
        else if (a == "other") accounts = BankAccounts::Other;
        else throw CliError("--accounts must be all, cards or other", 2);
    }
    // MailAddressFault checks the address before any file is written, so a bad address leaves no
    // file behind.
    const std::string mailTo = c.args.get("mail");
    if (c.args.has("mail")) {
        if (std::string why = MailAddressFault(mailTo); !why.empty()) throw CliError(why, 2);
    }

    TdmPayroll& dm = c.session();
    requireToolsRight(dm);
    const bool advance = c.args.has("advance");
    // The history month as typed: "1" is not "01", and gives a file with the header only.
    const std::string month = c.args.has("month") ? c.args.get("month") : fmVarGlobal().PeriodMonth;
    // The file to write comes from --out together with the report's default file name, which
    // depends on whether --advance is given.
    const std::string target = ResolveTransferTarget(c.args.get("out"), TransferFileName(dm, report, advance));

    TransferSummary s;
    try {
        switch (report) {
            case TransferReport::Nssf: s = WriteNssfReturn(dm, target); break;
            case TransferReport::Nhif: s = WriteNhifReturn(dm, target); break;
            case TransferReport::Bank: s = WriteBankRemittance(dm, target, advance, accounts); break;
            // The standard bank file is also given today's date.
            case TransferReport::BankStandard: s = WriteStandardBankFile(dm, target, advance, Today()); break;
            case TransferReport::P9Csv: s = WriteTaxCardMonth(dm, target, month); break;
        }
    } catch (const TransferError& e) {
        throw CliError(e.what(), 1);
    }
    // s.records counts the employees written: 1 prints 'employee', and any other number prints
    // 'employees'.
    c.out << "Wrote " << s.file << " (" << s.records << (s.records == 1 ? " employee" : " employees") << ")\n";
    if (c.args.has("mail")) {
        try {
            // The mail is sent only after the file is written, so a MailError, which gives exit
            // code 1, still leaves the file on disk.
            SendMailViaOutlook(mailTo, TransferSubject(dm, report, advance), TransferBody(dm, report), s.file);
        } catch (const MailError& e) {
            throw CliError(e.what(), 1);
        }
        c.out << kEmailSent << " to " << mailTo << "\n";
    }
    return 0;
}

}  // namespace

// Registers advance as a switch during static initialisation, before any command line is read. The
// bool exists only so the call can run in an initializer.
static const bool kTransferSwitches = (registerSwitches({"advance"}), true);

ZUNA_COMMAND({"transfer", "writes a transfer file: NSSF or NHIF return, bank remittance, tax-card month file",
              "nssf|nhif|bank|bank-standard|p9csv --out FILE [--advance] [--month MM] [--accounts all|cards|other] "
              "[--mail ADDRESS]",
              transfer});

}  // namespace zuna::cli

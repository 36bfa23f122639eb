// The transfer windows: the dialog "Electronic File Transfer Formats (EFT)" (NSSF and NHIF
// returns, the bank remittance, the tax-card month file; to disk or by mail) and the "EFI
// Transfer" command, which writes the bank file in the banks' standard layout through a save
// dialog. Both only collect the choices and call the writers of period/EdTransfer.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>

#include "period/EdTransfer.h"

class QButtonGroup;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace zuna {

class TdmPayroll;

class TfmTransfer : public QDialog {
    Q_OBJECT
public:
    explicit TfmTransfer(TdmPayroll& dm, QWidget* parent = nullptr);

    QGroupBox* rgReport;  // "NSSF", "Bank Transfer", "NHIF", "P9 Monthly csv"
    QGroupBox* rgOutput;  // "Email", "Disk"
    QGroupBox* rgType;    // "All Accounts", "Payroll Cards", "Other Accounts"
    QLineEdit* edPath;    // "Path && File"
    QPushButton* bbRun;   // "&Run"
    QButtonGroup* reportGroup;
    QButtonGroup* outputGroup;
    QButtonGroup* typeGroup;

    // Where the working files are made and where the default paths point: the user's documents
    // folder (a relative path in the edit is taken from there too).
    QString workFolder;

    void FormActivate();
    void rgReportClick();
    void rgOutputClick();
    void rgTypeClick();
    void bbRunClick();

    TransferReport report() const;
    bool toEmail() const;
    BankAccounts accounts() const;
    // What the last "&Run" did (empty file when it failed or did not run).
    const TransferOutcome& lastOutcome() const { return last_; }

    static QString documentsFolder();

protected:
    void showEvent(QShowEvent* e) override;

private:
    QString defaultPath() const;
    TdmPayroll& dm_;
    TransferOutcome last_;
};

// The "EFI Transfer" command: the advance question, the save dialog, the standard-layout file.
class TfmEFITransfer {
public:
    // The save dialog (default extension "Da2", filter "KCB Format (*.Da2)|*.Da2"); an empty text
    // is Cancel. Tests answer it through this hook.
    static std::function<QString(QWidget* parent)> saveDialog;
    // Runs the command; returns the file written (empty when cancelled or refused).
    static QString Execute(TdmPayroll& dm, QWidget* parent);
};

// Plugs both commands into the main window.
void registerTransferCommands();

}  // namespace zuna

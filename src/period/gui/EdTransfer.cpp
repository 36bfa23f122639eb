/*
 * Builds the EFT dialog from three radio groups and a path edit, and turns their state into a
 * TransferJob for RunTransfer. report, toEmail and accounts map the checked button ids to enums,
 * with a fallback for any other id. defaultPath and the click handlers refill the path edit when
 * the report or output changes. TfmEFITransfer::Execute is a one-step route that asks for a file
 * and writes the standard bank file, and registerTransferCommands exposes both routes under
 * command names.
 */
#include "period/gui/EdTransfer.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "app/Mail.h"
#include "app/fmVarGlobal.h"
#include "app/gui/Commands.h"
#include "app/gui/main.h"
#include "data/ZunaData.h"
#include "ui/Messages.h"

namespace zuna {

namespace {

// Button ids are the item indexes, which report, toEmail and accounts switch on; the first item is
// checked so each group starts with a selection.
QGroupBox* radioGroup(QWidget* parent, const QString& caption, const QString& name, const QStringList& items,
                      QButtonGroup*& group, bool vertical) {
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(name);
    group = new QButtonGroup(box);
    // vertical picks the box direction; every call in this file passes true.
    QBoxLayout* l = vertical ? static_cast<QBoxLayout*>(new QVBoxLayout(box)) : new QHBoxLayout(box);
    l->setContentsMargins(6, 2, 6, 2);
    l->setSpacing(1);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], box);
        group->addButton(b, i);
        l->addWidget(b);
    }
    // Needs a non-empty item list, since button(0) is read here.
    group->button(0)->setChecked(true);
    return box;
}

QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

QString TfmTransfer::documentsFolder() {
    QString d = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder when the platform reports no documents location.
    return d.isEmpty() ? QDir::homePath() : d;
}

TfmTransfer::TfmTransfer(TdmPayroll& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName(QStringLiteral("TfmTransfer"));
    setWindowTitle(QStringLiteral("Electronic File Transfer Formats (EFT)"));
    setModal(true);
    workFolder = documentsFolder();

    rgReport = radioGroup(this, QStringLiteral("Report"), QStringLiteral("rgReport"),
                          {QStringLiteral("NSSF"), QStringLiteral("Bank Transfer"), QStringLiteral("NHIF"),
                           QStringLiteral("P9 Monthly csv")},
                          reportGroup, true);
    rgOutput = radioGroup(this, QStringLiteral("Output To"), QStringLiteral("rgOutput"),
                          {QStringLiteral("Email"), QStringLiteral("Disk")}, outputGroup, true);
    rgType = radioGroup(this, QStringLiteral("Bank Transfer for"), QStringLiteral("rgType"),
                        {QStringLiteral("All Accounts"), QStringLiteral("Payroll Cards"), QStringLiteral("Other Accounts")},
                        typeGroup, true);
    // Hidden until Bank is chosen; rgReportClick shows or hides it.
    rgType->setVisible(false);
    edPath = new QLineEdit(this);
    edPath->setObjectName(QStringLiteral("edPath"));
    // The doubled ampersand shows one literal ampersand instead of making a mnemonic.
    auto* pathLabel = new QLabel(QStringLiteral("Path && File"), this);
    pathLabel->setBuddy(edPath);
    bbRun = new QPushButton(QStringLiteral("&Run"), this);
    bbRun->setObjectName(QStringLiteral("bbRun"));
    bbRun->setDefault(true);

    auto* grid = new QGridLayout(this);
    grid->addWidget(rgReport, 0, 0, 2, 1);
    grid->addWidget(rgOutput, 0, 1);
    grid->addWidget(rgType, 0, 2, 2, 1);
    grid->addWidget(pathLabel, 2, 0);
    grid->addWidget(edPath, 2, 1, 1, 2);
    grid->addWidget(bbRun, 3, 2, Qt::AlignRight);
    grid->setRowStretch(1, 1);
    resize(464, 190);

    connect(reportGroup, &QButtonGroup::idClicked, this, [this] { rgReportClick(); });
    connect(outputGroup, &QButtonGroup::idClicked, this, [this] { rgOutputClick(); });
    connect(typeGroup, &QButtonGroup::idClicked, this, [this] { rgTypeClick(); });
    connect(bbRun, &QPushButton::clicked, this, [this] { bbRunClick(); });
}

TransferReport TfmTransfer::report() const {
    switch (reportGroup->checkedId()) {
        case 1: return TransferReport::Bank;
        case 2: return TransferReport::Nhif;
        case 3: return TransferReport::P9Csv;
        default: return TransferReport::Nssf;
    }
}

// Any id other than 1, the Disk button, counts as email.
bool TfmTransfer::toEmail() const { return outputGroup->checkedId() != 1; }

BankAccounts TfmTransfer::accounts() const {
    switch (typeGroup->checkedId()) {
        case 1: return BankAccounts::PayrollCards;
        case 2: return BankAccounts::Other;
        default: return BankAccounts::All;
    }
}

void TfmTransfer::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormActivate();
}

// The text "Path && File" starts with for the chosen report.
QString TfmTransfer::defaultPath() const {
    MailSettings mail;
    // An exception from loading leaves mail default-constructed.
    try {
        mail = LoadMailSettings();
    } catch (const std::exception&) {
        // A bad [Mail] section shows when mail is sent; the edit stays empty meanwhile.
    }
    switch (report()) {
        case TransferReport::Nssf: return q(mail.nssfMailbox);
        case TransferReport::Nhif: return q(mail.nhifMailbox);
        // Gives the work folder joined with "KCB" and a trailing slash, so a file name can be
        // typed straight after it.
        case TransferReport::Bank: return QDir(workFolder).filePath(QStringLiteral("KCB")) + "/";
        case TransferReport::P9Csv:
            // For P9 the edit gets a caption with the current transfer month rather than a path;
            // rgOutputClick replaces it with a file path when Disk is chosen.
            return QStringLiteral("P9 csv Month : ") + q(MonthYearText(CurrentTransferPeriod(dm_).periodEnd));
        default: return {};
    }
}

void TfmTransfer::FormActivate() {
    // Only NSSF, the group's first choice, gets its default on show; with another report chosen
    // the edit keeps what the handlers set.
    if (report() == TransferReport::Nssf) ui::guarded(this, [&] { edPath->setText(defaultPath()); });
}

void TfmTransfer::rgReportClick() {
    rgType->setVisible(report() == TransferReport::Bank);
    ui::guarded(this, [&] { edPath->setText(defaultPath()); });
}

void TfmTransfer::rgOutputClick() {
    ui::guarded(this, [&] {
        TransferReport r = report();
        if (toEmail()) {
            // For Email only NSSF and NHIF have a mailbox default; Bank and P9 clear the edit.
            edPath->setText(r == TransferReport::Nssf || r == TransferReport::Nhif ? defaultPath() : QString());
        } else if (r == TransferReport::P9Csv) {
            TransferPeriod p = CurrentTransferPeriod(dm_);
            // The file name joins mm and yyyy with no separator, inside the "KRA Returns" folder
            // under the work folder.
            edPath->setText(QDir(workFolder).filePath(QStringLiteral("KRA Returns/Csvfile") + q(p.mm) + q(p.yyyy) +
                                                      QStringLiteral(".csv")));
        } else if (r != TransferReport::Bank) {
            edPath->setText(workFolder + "/");
        }
    });
}

void TfmTransfer::rgTypeClick() {
    // The answer is kept in the global setting; bbRunClick asks again for Bank before each run
    // regardless.
    fmVarGlobal().MidMonthAdvanceOutput = ui::ConfirmYes(this, QString::fromUtf8(kAdvanceQuestion));
}

void TfmTransfer::bbRunClick() {
    // Cleared first, so a failed run leaves last_ empty.
    last_ = {};
    TransferJob job;
    job.report = report();
    job.toEmail = toEmail();
    job.accounts = accounts();
    job.workFolder = workFolder.toStdString();
    job.today = Today();
    QString path = edPath->text().trimmed();
    if (job.report == TransferReport::Bank) {
        // Asked on every run, so an earlier Yes cannot turn a salary file into an advances file.
        fmVarGlobal().MidMonthAdvanceOutput = ui::ConfirmYes(this, QString::fromUtf8(kAdvanceQuestion));
    }
    job.advance = fmVarGlobal().MidMonthAdvanceOutput;
    // Whatever is entered is trimmed and passed on, even when empty.
    if (job.report == TransferReport::P9Csv)
        job.p9Month = ui::InputBox(this, QStringLiteral("Month "), QStringLiteral("Enter Month : ")).trimmed().toStdString();
    // A path typed without its folder is taken from the documents folder.
    bool isPath = job.report == TransferReport::P9Csv || !job.toEmail;
    // A relative "out.csv" for Disk becomes the work folder joined with "out.csv"; email addresses
    // are never joined to a folder.
    if (isPath && !path.isEmpty() && QDir::isRelativePath(path)) path = QDir(workFolder).filePath(path);
    job.pathOrAddress = path.toStdString();
    TransferOutcome out;
    bool ok = ui::guarded(this, [&] {
        // The catch restores the cursor before rethrowing, so the wait cursor is not left on and
        // guarded still sees the error.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            out = RunTransfer(dm_, job);
        } catch (...) {
            QApplication::restoreOverrideCursor();
            throw;
        }
        QApplication::restoreOverrideCursor();
    });
    if (!ok) return;
    last_ = out;
    ui::ShowMessage(this, q(out.message));
}

// ---------------------------------------------------------------------------------------------

std::function<QString(QWidget*)> TfmEFITransfer::saveDialog;

QString TfmEFITransfer::Execute(TdmPayroll& dm, QWidget* parent) {
    // Asked before the file dialog, so the stored answer stands even when the save is cancelled.
    fmVarGlobal().MidMonthAdvanceOutput = ui::ConfirmYes(parent, QString::fromUtf8(kAdvanceQuestion));
    QString file;
    // saveDialog, when set, takes the place of the file dialog.
    if (saveDialog) {
        file = saveDialog(parent);
    } else {
        QFileDialog d(parent);
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setDefaultSuffix(QStringLiteral("Da2"));
        d.setNameFilter(QStringLiteral("KCB Format (*.Da2)"));
        d.setDirectory(TfmTransfer::documentsFolder());
        if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty()) file = d.selectedFiles().first();
    }
    // An empty file name, as from a cancelled dialog, returns empty without writing.
    if (file.isEmpty()) return {};
    bool ok = ui::guarded(parent, [&] {
        WriteStandardBankFile(dm, file.toStdString(), fmVarGlobal().MidMonthAdvanceOutput, Today());
    });
    if (!ok) return {};
    ui::ShowMessage(parent, QString::fromUtf8(kFinished));
    // Returns the file written; an empty result means nothing was written.
    return file;
}

void registerTransferCommands() {
    // The first command works through Execute's own prompts; the second runs TfmTransfer modally
    // as a local that is destroyed when exec returns.
    registerCommandWindow("EFITransfer", [](TMainForm& m) { TfmEFITransfer::Execute(m.dm(), &m); });
    registerCommandWindow("NewEFITransfer", [](TMainForm& m) {
        TfmTransfer dlg(m.dm(), &m);
        dlg.exec();
    });
}

}  // namespace zuna

/*
 * Builds the modal login dialog and carries its two modes. Over an already open data module, OK
 * only checks name and password. Over a database folder, OK opens the database and keeps the new
 * data module for the caller to take. Every show refreshes the proposed name and clears the
 * password, and any refusal or cancel leaves LoginAccepted false.
 */
#include "app/gui/EdLogin.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Session.h"
#include "app/fmVarGlobal.h"
#include "ui/DbControls.h"
#include "ui/Messages.h"

namespace zuna {

TLogform::TLogform(TdmPayroll& dm, QWidget* parent) : QDialog(parent), dm_(&dm) { build(); }

TLogform::TLogform(const std::string& folder, QWidget* parent) : QDialog(parent), folder_(folder) { build(); }

TLogform::~TLogform() = default;

void TLogform::build() {
    setObjectName(QStringLiteral("TLogform"));
    setWindowTitle(QStringLiteral("Login Dialog"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setModal(true);

    edUser = new QLineEdit(this);
    edUser->setObjectName(QStringLiteral("edUser"));
    // Both boxes upper-case what is typed, so the password handed on for checking is the
    // upper-cased one.
    ui::makeUpperCase(edUser);
    edPassword = new QLineEdit(this);
    edPassword->setObjectName(QStringLiteral("edPassword"));
    edPassword->setEchoMode(QLineEdit::Password);
    ui::makeUpperCase(edPassword);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    OKBtn->setAutoDefault(true);
    // OK stays off until a password is typed, and the textChanged handler below keeps it that way,
    // so an empty password never reaches the login check.
    OKBtn->setEnabled(false);
    CancelBtn = new QPushButton(QStringLiteral("Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setAutoDefault(false);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&User Name:"), edUser);
    form->addRow(QStringLiteral("&Password:"), edPassword);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* l = new QVBoxLayout(this);
    l->addLayout(form);
    l->addSpacing(6);
    l->addLayout(buttons);
    setMinimumWidth(320);

    connect(edPassword, &QLineEdit::textChanged, this, [this](const QString& t) { OKBtn->setEnabled(!t.isEmpty()); });
    connect(OKBtn, &QPushButton::clicked, this, &TLogform::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TLogform::CancelBtnClick);
}

void TLogform::showEvent(QShowEvent* e) {
    // FormActivate runs on every show, not once, so a reopened dialog starts again from the
    // proposed name and an empty password.
    QDialog::showEvent(e);
    FormActivate();
}

void TLogform::FormActivate() {
    // If the guarded step stops before its end, the box still offers ADMIN.
    QString proposed = QStringLiteral("ADMIN");
    ui::guarded(this, [&] {
        if (dm_) {
            LoginActivate(*dm_);
            proposed = QString::fromStdString(ProposedLoginName(*dm_));
        } else {
            // Nothing of the database can be read before the login: the plain values beside it.
            fmVarGlobal().CountryCode = KeyFileCountry(folder_);
            proposed = QString::fromStdString(ProposedLoginName(folder_));
        }
    });
    edUser->setText(proposed);
    edPassword->clear();
    OKBtn->setEnabled(false);
    edUser->setFocus();
    edUser->selectAll();
}

void TLogform::OKBtnClick() {
    // Guards calls that bypass the disabled button.
    if (edPassword->text().isEmpty()) return;
    bool accepted = false;
    // ran tells a refusal apart from a failure inside the block: the refusal message is shown only
    // when the block completed.
    bool ran = ui::guarded(this, [&] {
        const std::string user = edUser->text().toStdString(), password = edPassword->text().toStdString();
        if (dm_) {
            accepted = LoginUser(*dm_, user, password);
        } else {
            // Null when refused. On success the dialog owns the module until takeDataModule moves
            // it out.
            opened_ = OpenAndLogin(folder_, user, password);
            accepted = opened_ != nullptr;
        }
    });
    if (accepted) {
        QDialog::accept();
        return;
    }
    fmVarGlobal().LoginAccepted = false;
    if (ran) ui::MessageDlg(this, QString::fromUtf8(kLoginRefused), ui::MsgType::Information, ui::MsgButtons::Ok);
    edUser->setFocus();
    edUser->selectAll();
}

void TLogform::CancelBtnClick() { reject(); }

// Escape and the window's close button also end here, so every way out other than an accepted
// login clears LoginAccepted.
void TLogform::reject() {
    fmVarGlobal().LoginAccepted = false;
    QDialog::reject();
}

}  // namespace zuna

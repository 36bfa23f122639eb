// Mail: one message with a text body and one attachment to one recipient, sent over SMTP.
// The settings live in the [Mail] section of zuna.ini:
//     [Mail]
//     Server=smtp.example.co.ke
//     Port=587
//     Security=starttls        ; starttls, tls (implicit TLS) or none
//     User=payroll@example.co.ke
//     Password=...             ; or the environment variable ZUNA_SMTP_PASSWORD
//     From=payroll@example.co.ke
//     NssfMailbox=returns@nssf.example
//     NhifMailbox=returns@nhif.example
// Certificates are always checked. No Qt.
#pragma once

#include <stdexcept>
#include <string>

namespace zuna {

struct MailError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct MailSettings {
    std::string server;
    int port = 0;                     // 0: 587 for starttls, 465 for tls, 25 for none
    std::string security = "starttls";
    std::string user, password, from;
    std::string nssfMailbox, nhifMailbox;  // default recipients of the fund returns
    std::string iniFile;              // where they were read; empty when no file has a [Mail] section
    int timeoutSeconds = 120;         // the whole exchange
};

// The [Mail] section of the first zuna.ini (in the order the alias is looked up) that has one.
// $ZUNA_SMTP_PASSWORD, when set, is the password.
MailSettings LoadMailSettings();
// Reads the [Mail] section of one file (the environment's password applies as above).
MailSettings ReadMailSettings(const std::string& iniFile);

// Why an address cannot be used ("" when it can): one address of the form name@domain, without
// blanks, line breaks or more than one '@'.
std::string MailAddressFault(const std::string& address);

// Sends the message and returns once the server has accepted it; MailError with the transport's
// error otherwise (nothing is sent when the recipient or subject is refused before connecting).
void SendMailViaOutlook(const MailSettings& settings, const std::string& recipient, const std::string& subject,
                        const std::string& body, const std::string& attachmentPath);
// The same with the settings of zuna.ini.
void SendMailViaOutlook(const std::string& recipient, const std::string& subject, const std::string& body,
                        const std::string& attachmentPath);

}  // namespace zuna

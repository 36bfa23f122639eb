// SMTP through libcurl: a multipart message (text body, base64 attachment) to one recipient.
#include "app/Mail.h"

#include <curl/curl.h>

#include <cctype>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

#include "engine/Database.h"

namespace fs = std::filesystem;

namespace zuna {

namespace {

// Strips spaces, tabs, CR and LF from both ends; a line of only those gives an empty string.
std::string trimmed(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// True when any line of file, trimmed, is "[Mail]" in any letter case; a file that cannot be
// opened gives false.
bool hasMailSection(const std::string& file) {
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (iequals(trimmed(line), "[Mail]")) return true;
    return false;
}

// A CR or LF in a header value would end that header line and start another, so addresses and
// subjects with one are refused.
bool hasLineBreak(const std::string& s) { return s.find_first_of("\r\n") != std::string::npos; }

bool isAscii(const std::string& s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// Standard base64: each 3 bytes become 4 characters, and a last 1 or 2 bytes are padded with '='.
// E.g. "Ma" (2 bytes) skips the loop, v holds both bytes, and the output is "TWE=". Attachments
// are encoded by libcurl, not here.
std::string base64(const std::string& in) {
    static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < in.size(); i += 3) {
        unsigned v = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8) |
                     static_cast<unsigned char>(in[i + 2]);
        out += t[v >> 18];
        out += t[(v >> 12) & 63];
        out += t[(v >> 6) & 63];
        out += t[v & 63];
    }
    if (i < in.size()) {
        unsigned v = static_cast<unsigned char>(in[i]) << 16;
        if (i + 1 < in.size()) v |= static_cast<unsigned char>(in[i + 1]) << 8;
        out += t[v >> 18];
        out += t[(v >> 12) & 63];
        out += i + 1 < in.size() ? t[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// A header text outside ASCII as an encoded word.
std::string headerText(const std::string& s) { return isAscii(s) ? s : "=?UTF-8?B?" + base64(s) + "?="; }

// "Sat, 12 Dec 2026 16:38:03 +0000"
std::string mailDate() {
    // Names come from these tables, so day and month are English whatever the locale; the time is
    // UTC, hence +0000.
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::time_t now = std::time(nullptr);
    std::tm t{};
    gmtime_r(&now, &t);
    char b[64];
    std::snprintf(b, sizeof b, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[t.tm_wday], t.tm_mday, months[t.tm_mon],
                  t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    return b;
}

// libcurl's global setup runs once per process, even when several threads send at the same time,
// and always before curl_easy_init.
void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Deleters that let unique_ptr free the handle, the MIME tree and the lists on every exit,
// including the MailErrors thrown after they are made.
struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct MimeDeleter {
    void operator()(curl_mime* m) const { curl_mime_free(m); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

}  // namespace

// Only key=value lines inside a [Mail] section are read; lines beginning with ';' or '#', other
// sections and unknown keys are skipped. Keys match in any case, and a later duplicate overrides
// an earlier one. A missing file gives the defaults. Security is lowercased to compare with the
// lowercase names in the send.
MailSettings ReadMailSettings(const std::string& iniFile) {
    MailSettings s;
    s.iniFile = iniFile;
    std::ifstream in(iniFile);
    std::string line;
    bool inMail = false;
    while (std::getline(in, line)) {
        line = trimmed(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[') {
            inMail = iequals(line, "[Mail]");
            continue;
        }
        auto eq = line.find('=');
        if (!inMail || eq == std::string::npos) continue;
        std::string key = trimmed(line.substr(0, eq)), value = trimmed(line.substr(eq + 1));
        if (iequals(key, "Server")) s.server = value;
        else if (iequals(key, "Port")) {
            try {
                // std::stoi throws both for text that is no number and for one too large for int;
                // both become a MailError naming the file.
                s.port = std::stoi(value);
            } catch (...) {
                throw MailError("The Port of the [Mail] section of " + iniFile + " is not a number: " + value);
            }
        } else if (iequals(key, "Security")) s.security = toLower(value);
        else if (iequals(key, "User")) s.user = value;
        else if (iequals(key, "Password")) s.password = value;
        else if (iequals(key, "From")) s.from = value;
        else if (iequals(key, "NssfMailbox")) s.nssfMailbox = value;
        else if (iequals(key, "NhifMailbox")) s.nhifMailbox = value;
    }
    // A non-empty ZUNA_SMTP_PASSWORD overrides any Password in the file.
    if (const char* pw = std::getenv("ZUNA_SMTP_PASSWORD"); pw && *pw) s.password = pw;
    return s;
}

// Files are tried in Database::iniFileCandidates order, and the first with a [Mail] section is
// read; the error_code keeps a path that cannot be checked from throwing. With none, the server
// stays empty, so a send fails with "No mail server is set".
MailSettings LoadMailSettings() {
    std::error_code ec;
    for (const std::string& f : Database::iniFileCandidates())
        if (fs::is_regular_file(f, ec) && hasMailSection(f)) return ReadMailSettings(f);
    MailSettings s;
    if (const char* pw = std::getenv("ZUNA_SMTP_PASSWORD"); pw && *pw) s.password = pw;
    return s;
}

std::string MailAddressFault(const std::string& a) {
    const std::string bad = "The address \"" + a + "\" is not one mail address of the form name@domain";
    if (a.empty()) return "No mail address was given";
    if (hasLineBreak(a)) return "The mail address must not contain a line break";
    size_t at = a.find('@');
    if (at == std::string::npos || at == 0 || at + 1 >= a.size() || a.find('@', at + 1) != std::string::npos) return bad;
    static const std::string localExtra = "!#$%&'*+-/=?^_`{|}~.";
    for (size_t i = 0; i < at; ++i) {
        unsigned char c = static_cast<unsigned char>(a[i]);
        if (!(std::isalnum(c) || localExtra.find(static_cast<char>(c)) != std::string::npos)) return bad;
    }
    std::string domain = a.substr(at + 1);
    // domain is never empty here, since the '@' is not the last character.
    if (domain.front() == '.' || domain.back() == '.' || domain.find("..") != std::string::npos) return bad;
    for (unsigned char c : domain)
        if (!(std::isalnum(c) || c == '-' || c == '.')) return bad;
    return {};
}

void SendMailViaOutlook(const MailSettings& st, const std::string& to, const std::string& subject,
                        const std::string& body, const std::string& attachment) {
    // Every check up to the attachment runs before any connection is made.
    if (std::string why = MailAddressFault(to); !why.empty()) throw MailError(why);
    if (hasLineBreak(subject)) throw MailError("The mail subject must not contain a line break");
    if (st.server.empty())
        throw MailError("No mail server is set: give Server (and From) in the [Mail] section of zuna.ini");
    // The sender falls back to User when From is empty, and must pass the same address check as
    // the recipient.
    std::string from = st.from.empty() ? st.user : st.from;
    if (std::string why = MailAddressFault(from); !why.empty())
        throw MailError("The sender address (From in the [Mail] section of zuna.ini) is not usable: " + why);
    int port = st.port;
    std::string scheme = "smtp";
    long useSsl = CURLUSESSL_ALL;
    if (st.security == "starttls") {
        if (!port) port = 587;
    } else if (st.security == "tls") {
        scheme = "smtps";
        if (!port) port = 465;
    } else if (st.security == "none") {
        useSsl = CURLUSESSL_NONE;
        if (!port) port = 25;
    } else {
        throw MailError("Security in the [Mail] section of zuna.ini must be starttls, tls or none, not \"" + st.security +
                        "\"");
    }
    std::error_code ec;
    if (!fs::is_regular_file(attachment, ec)) throw MailError("The attachment " + attachment + " does not exist");

    globalInit();
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) throw MailError("The mail transport could not be started");
    CURL* c = curl.get();
    // libcurl writes its message here during curl_easy_perform, so the buffer must outlive that
    // call; it is read only when the send fails.
    char err[CURL_ERROR_SIZE] = {0};
    std::string url = scheme + "://" + st.server + ":" + std::to_string(port);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, err);
    // Keeps libcurl from using signals for its timeouts, which matters when sending outside the
    // main thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_USE_SSL, useSsl);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
    // timeoutSeconds bounds the whole exchange; the connection alone has 30 s.
    curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(st.timeoutSeconds));
    // Logs in only when a User is set; the password may then be empty.
    if (!st.user.empty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, st.user.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, st.password.c_str());
    }
    std::string mailFrom = "<" + from + ">";
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, mailFrom.c_str());
    // The envelope recipient; the To header below is written separately.
    std::unique_ptr<curl_slist, ListDeleter> rcpt(curl_slist_append(nullptr, ("<" + to + ">").c_str()));
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());

    curl_slist* h = nullptr;
    // With a MIME post, libcurl sends these entries as the message headers; the subject goes as an
    // encoded word when it has non-ASCII text.
    h = curl_slist_append(h, ("Date: " + mailDate()).c_str());
    h = curl_slist_append(h, ("From: " + from).c_str());
    h = curl_slist_append(h, ("To: " + to).c_str());
    h = curl_slist_append(h, ("Subject: " + headerText(subject)).c_str());
    std::unique_ptr<curl_slist, ListDeleter> headers(h);
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    // Two parts: the body as quoted-printable UTF-8 text, then the attachment read from disk and
    // sent as base64, typed text/csv only for a .csv extension in any case.
    std::unique_ptr<curl_mime, MimeDeleter> mime(curl_mime_init(c));
    curl_mimepart* text = curl_mime_addpart(mime.get());
    curl_mime_data(text, body.data(), body.size());
    curl_mime_type(text, "text/plain; charset=utf-8");
    curl_mime_encoder(text, "quoted-printable");
    curl_mimepart* file = curl_mime_addpart(mime.get());
    if (curl_mime_filedata(file, attachment.c_str()) != CURLE_OK)
        throw MailError("The attachment " + attachment + " cannot be read");
    std::string ext = toLower(fs::path(attachment).extension().string());
    curl_mime_type(file, ext == ".csv" ? "text/csv" : "application/octet-stream");
    curl_mime_encoder(file, "base64");
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());

    // Blocks until the server has accepted the message or the exchange fails; the unique_ptrs
    // release everything either way.
    CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) {
        // libcurl's detailed message is preferred, with its trailing line breaks removed; the
        // generic text for rc is the fallback.
        std::string detail = err[0] ? std::string(err) : std::string(curl_easy_strerror(rc));
        while (!detail.empty() && (detail.back() == '\n' || detail.back() == '\r')) detail.pop_back();
        throw MailError("The mail to " + to + " was not sent: " + detail);
    }
}

// Reads the settings anew on each call, so edits to zuna.ini apply to the next message.
void SendMailViaOutlook(const std::string& to, const std::string& subject, const std::string& body,
                        const std::string& attachment) {
    SendMailViaOutlook(LoadMailSettings(), to, subject, body, attachment);
}

}  // namespace zuna

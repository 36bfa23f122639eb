// Mail through a small SMTP server started by the test on 127.0.0.1: the attachment arrives as
// the file, a refused recipient and a missing server are errors, bad addresses never connect,
// and the transfer run says "Email Sent" only when the server took the message.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/Mail.h"
#include "period/EdTransfer.h"
#include "transfer/SmtpSink.h"
#include "transfer/TransferFixture.h"

using namespace zuna;
using namespace zuna::test;

namespace {

MailSettings sinkSettings(int port) {
    MailSettings s;
    s.server = "127.0.0.1";
    s.port = port;
    s.security = "none";
    s.from = "payroll@acme.example";
    // The 20-second timeout is shorter than the sink's own lifetime.
    s.timeoutSeconds = 20;
    return s;
}

// bits starts at -8, so a byte comes out once 8 bits are gathered. For "QQ==": Q is 16, giving val
// 16 and bits -2; the next Q gives val 1040 and bits 4, and (1040>>4)&0xFF is 65, "A". The '='
// signs, CR and LF are skipped.
std::string base64Decode(const std::string& in) {
    std::string out;
    int val = 0, bits = -8;
    for (unsigned char c : in) {
        int d;
        if (c >= 'A' && c <= 'Z') d = c - 'A';
        else if (c >= 'a' && c <= 'z') d = c - 'a' + 26;
        else if (c >= '0' && c <= '9') d = c - '0' + 52;
        else if (c == '+') d = 62;
        else if (c == '/') d = 63;
        else continue;
        val = (val << 6) | d;
        bits += 6;
        if (bits >= 0) {
            out += static_cast<char>((val >> bits) & 0xFF);
            bits -= 8;
        }
    }
    return out;
}

// The decoded body of the one base64 part of a message.
std::string attachmentOf(const std::string& data) {
    // Only the first base64 part is used. "<no attachment>" gives a readable value when EXPECT_EQ
    // does not match.
    size_t h = data.find("Content-Transfer-Encoding: base64");
    if (h == std::string::npos) return "<no attachment>";
    // The body starts after the blank line that ends the part's headers and stops before the next
    // CR LF "--" boundary line.
    size_t b = data.find("\r\n\r\n", h);
    size_t e = data.find("\r\n--", b);
    return base64Decode(data.substr(b + 4, e - b - 4));
}

int freePort() {
    // The probe's destructor closes its listening socket, so nothing in this process listens on
    // that port afterwards.
    SmtpSink probe;
    return probe.port();  // closed again when the probe goes
}

// Points zuna.ini at a file of the test while it lives.
struct IniFile {
    std::string path;
    // setenv affects this process, so in-process calls such as LoadMailSettings and RunTransfer
    // read this file.
    explicit IniFile(const std::string& p, const std::string& text) : path(p) {
        writeFile(path, text);
        ::setenv("ZUNA_INI", path.c_str(), 1);
    }
    // The variable is unset rather than restored; a second IniFile in the same test overrides the
    // first because setenv overwrites.
    ~IniFile() { ::unsetenv("ZUNA_INI"); }
};

}  // namespace

TEST(Mail, OneMessageWithTheFileAttached) {
    TransferShop shop;
    const std::string file = shop.path("nssf01.csv");
    // The return is written first so the decoded attachment can be compared with it byte for byte.
    WriteNssfReturn(shop.data(), file);
    SmtpSink sink;
    SendMailViaOutlook(sinkSettings(sink.port()), "returns@fund.example", "NSSF Monthly Contribution - NSSF001 -012009",
                       "Please find attached our return for the month of 01 2009\r\n\r\n\r\nRegards,\r\nAcme Ltd\r\n\r\n\r\n",
                       file);
    std::vector<SmtpSink::Message> got = sink.messages();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].from, "payroll@acme.example");
    EXPECT_EQ(got[0].to, "returns@fund.example");
    EXPECT_NE(got[0].data.find("Subject: NSSF Monthly Contribution - NSSF001 -012009\r\n"), std::string::npos);
    EXPECT_NE(got[0].data.find("To: returns@fund.example\r\n"), std::string::npos);
    EXPECT_NE(got[0].data.find("Please find attached our return for the month of 01 2009"), std::string::npos);
    EXPECT_NE(got[0].data.find("filename=\"nssf01.csv\""), std::string::npos);
    EXPECT_EQ(attachmentOf(got[0].data), readFile(file));
}

TEST(Mail, FailuresAreReportedAsTheTransportsError) {
    TransferShop shop;
    const std::string file = shop.path("nhif01.csv");
    WriteNhifReturn(shop.data(), file);
    {
        // Scoped so that this sink is stopped before the no-server case below.
        SmtpSink sink({"nobody@fund.example"});
        try {
            SendMailViaOutlook(sinkSettings(sink.port()), "nobody@fund.example", "Return", "Body", file);
            ADD_FAILURE() << "a refused recipient was taken for sent";
        } catch (const MailError& e) {
            // The server's 550 reply text has to appear in the exception message.
            EXPECT_NE(std::string(e.what()).find("550"), std::string::npos) << e.what();
        }
        // Empty means no DATA transaction was completed after the refusal.
        EXPECT_TRUE(sink.messages().empty());
    }
    // The probe's port is closed by now, so the connect finds nothing listening.
    int port = freePort();
    try {
        SendMailViaOutlook(sinkSettings(port), "returns@fund.example", "Return", "Body", file);
        ADD_FAILURE() << "sent with no server running";
    } catch (const MailError& e) {
        EXPECT_NE(std::string(e.what()).find("was not sent"), std::string::npos) << e.what();
    }
}

TEST(Mail, BadAddressesAndSubjectsNeverConnect) {
    TransferShop shop;
    const std::string file = shop.path("nhif01.csv");
    WriteNhifReturn(shop.data(), file);
    SmtpSink sink;
    struct Case {
        const char* to;
        const char* subject;
    };
    // CR LF in the address or the subject would add a header line. The other cases cover an empty
    // address, a path, two addresses, a missing domain, a double @ and a blank inside.
    for (const Case& c : {Case{"returns@fund.example\r\nBcc: all@x.example", "Return"},
                          Case{"returns@fund.example", "Return\r\nBcc: all@x.example"}, Case{"", "Return"},
                          Case{"C:\\KCB\\", "Return"}, Case{"two@a.example,three@b.example", "Return"},
                          Case{"no-domain@", "Return"}, Case{"a@@b.example", "Return"}, Case{"a b@c.example", "Return"}}) {
        SCOPED_TRACE(c.to);
        EXPECT_THROW(SendMailViaOutlook(sinkSettings(sink.port()), c.to, c.subject, "Body", file), MailError);
    }
    // Zero connections shows that each case was rejected before any socket was opened.
    EXPECT_EQ(sink.connections(), 0);
    // An empty result means the address is accepted.
    EXPECT_EQ(MailAddressFault("returns@nssf.example"), "");
    EXPECT_EQ(MailAddressFault("first.last+tag@mail.fund-example.co.ke"), "");
}

TEST(Mail, SettingsComeFromTheMailSectionOfZunaIni) {
    TempDir dir;
    // The [Aliases] section before [Mail] and the blanks around "Server =" must not disturb the
    // reading.
    IniFile ini(dir.sub("zuna.ini"), "[Aliases]\nZuna=data\n\n[Mail]\nServer = smtp.acme.example\nPort=2525\n"
                                     "Security=TLS\nUser=payroll\nPassword=in-file\nFrom=payroll@acme.example\n"
                                     "NssfMailbox=returns@nssf.example\nNhifMailbox=returns@nhif.example\n");
    ::unsetenv("ZUNA_SMTP_PASSWORD");
    // ZUNA_SMTP_PASSWORD was cleared just before, so Password comes from the file.
    MailSettings s = LoadMailSettings();
    EXPECT_EQ(s.server, "smtp.acme.example");
    EXPECT_EQ(s.port, 2525);
    // "TLS" comes back lower-cased.
    EXPECT_EQ(s.security, "tls");
    EXPECT_EQ(s.user, "payroll");
    EXPECT_EQ(s.password, "in-file");
    EXPECT_EQ(s.nssfMailbox, "returns@nssf.example");
    EXPECT_EQ(s.nhifMailbox, "returns@nhif.example");
    ::setenv("ZUNA_SMTP_PASSWORD", "from-env", 1);
    // When set, the environment variable wins over the file's Password.
    EXPECT_EQ(LoadMailSettings().password, "from-env");
    ::unsetenv("ZUNA_SMTP_PASSWORD");

    MailSettings odd = s;
    // "plain" is not a security value SendMailViaOutlook takes, so it throws MailError.
    odd.security = "plain";
    writeFile(dir.sub("a.csv"), "x\r\n");
    EXPECT_THROW(SendMailViaOutlook(odd, "returns@nssf.example", "Subject", "Body", dir.sub("a.csv")), MailError);
}

TEST(Mail, TransferRunSaysEmailSentOnlyWhenTheServerTookIt) {
    TransferShop shop;
    SmtpSink sink;
    IniFile ini(shop.path("zuna.ini"), "[Mail]\nServer=127.0.0.1\nPort=" + std::to_string(sink.port()) +
                                           "\nSecurity=none\nFrom=payroll@acme.example\n");
    // With toEmail set, pathOrAddress holds the recipient, and the file is first written under
    // workFolder.
    TransferJob job;
    job.report = TransferReport::Nssf;
    job.toEmail = true;
    job.pathOrAddress = "returns@nssf.example";
    job.workFolder = shop.path("work");
    TransferOutcome out = RunTransfer(shop.data(), job);
    EXPECT_EQ(out.message, "Email Sent");
    // The working file name follows from the report and the month, here nssf01.csv.
    EXPECT_EQ(out.written.file, shop.path("work") + "/nssf01.csv");
    std::vector<SmtpSink::Message> got = sink.messages();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NE(got[0].data.find("Subject: NSSF Monthly Contribution - NSSF001 -012009"), std::string::npos);
    EXPECT_EQ(attachmentOf(got[0].data), readFile(out.written.file));

    // The bank file goes with its own subject and body.
    job.report = TransferReport::Bank;
    job.pathOrAddress = "remit@bank.example";
    // The job keeps toEmail and workFolder from the run above; advance selects the Advances file
    // name and the advance subject.
    job.advance = true;
    out = RunTransfer(shop.data(), job);
    got = sink.messages();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NE(got[1].data.find("Subject: MID-MONTH ADVANCES REMITTANCE - 0123456789 -012009"), std::string::npos);
    EXPECT_NE(got[1].data.find("Please Remit the amounts as per the individual accounts 01 2009"), std::string::npos);
    EXPECT_EQ(attachmentOf(got[1].data), readFile(shop.path("work") + "/Advances01.Da2"));

    // No server: the transport's error, and no "Email Sent".
    IniFile down(shop.path("down.ini"), "[Mail]\nServer=127.0.0.1\nPort=" + std::to_string(freePort()) +
                                            "\nSecurity=none\nFrom=payroll@acme.example\n");
    // The IniFile named down has pointed ZUNA_INI at a port nobody listens on.
    job.report = TransferReport::Nhif;
    job.pathOrAddress = "returns@nhif.example";
    // out is reset so the check after the throw shows the assignment never happened.
    out = {};
    EXPECT_THROW(out = RunTransfer(shop.data(), job), MailError);
    EXPECT_EQ(out.message, "");

    // Disk: the working file copied to the folder named.
    job.toEmail = false;
    // The trailing slash makes the destination a folder.
    job.pathOrAddress = shop.path("disk") + "/";
    out = RunTransfer(shop.data(), job);
    EXPECT_EQ(out.message, "Finished !!!");
    EXPECT_EQ(out.delivered, shop.path("disk") + "/nhif01.csv");
    // The delivered copy must equal the working file byte for byte.
    EXPECT_EQ(readFile(out.delivered), readFile(shop.path("work") + "/nhif01.csv"));
}

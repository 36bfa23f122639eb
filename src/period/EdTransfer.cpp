// Electronic transfer files.
//
// Memory stays flat whatever the size of the company: each writer walks one SQL statement row
// by row and hands every finished line to a buffered file; nothing holds the rows.
#include "period/EdTransfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/Mail.h"
#include "app/fmVarGlobal.h"
#include "data/ZunaData.h"
#include "engine/Database.h"

namespace fs = std::filesystem;

namespace zuna {

namespace {

// ---------------------------------------------------------------------------------------------
// Texts

size_t charCount(const std::string& s) {
    // Counts UTF-8 characters by skipping continuation bytes (10xxxxxx); a two-byte accented
    // letter counts once.
    size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Left-justified and padded with blanks to at least w characters; longer values stay whole.
std::string padRight(std::string s, size_t w) {
    // The padding is measured in characters, so accented names line up with plain ones.
    size_t n = charCount(s);
    if (n < w) s.append(w - n, ' ');
    return s;
}

// Never truncates: a value already at or above w comes back unchanged.
std::string padLeft(const std::string& s, size_t w, char fill) {
    size_t n = charCount(s);
    return n < w ? std::string(w - n, fill) + s : s;
}

std::string fixed2(double v) {
    char b[64];
    // Always prints two decimals with no exponent.
    auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, 2);
    std::string s(b, r.ptr);
    // A small negative that rounds to zero, such as -0.004, prints as "-0.00", which is normalized
    // here.
    if (s == "-0.00") s = "0.00";
    return s;
}

// A field of a comma-separated return: quoted when it holds a comma, a double quote or a line
// break, so that a name such as "ONYANGO, JAMES" stays one column.
std::string csvField(const std::string& s) {
    // A value with no special character is returned as it is, without quotes.
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string q = "\"";
    for (char c : s) {
        // Inner quotes are doubled: a"b becomes "a""b".
        if (c == '"') q += '"';
        q += c;
    }
    return q + "\"";
}

// NULL reads as an empty text here and as 0 in number().
std::string text(const Stmt& s, int i) { return s.columnIsNull(i) ? std::string() : s.column(i).toString(); }
double number(const Stmt& s, int i) { return s.columnIsNull(i) ? 0.0 : s.column(i).toDouble(); }

// ---------------------------------------------------------------------------------------------
// A file that appears under its name only once it is complete.

class AtomicFile {
public:
    // Lines go into a hidden temporary file in the target's folder and are renamed onto the target
    // only on commit; if the object is destroyed without commit, the temporary is removed and any
    // earlier file under the target name stays as it was.
    explicit AtomicFile(std::string target) : target_(std::move(target)) {
        if (target_.empty()) throw TransferError("No file name was given for the transfer file");
        std::error_code ec;
        if (fs::is_directory(target_, ec)) throw TransferError("Cannot write " + target_ + ": it is a folder");
        fs::path dir = fs::path(target_).parent_path();
        // A bare file name puts the temporary in the current folder, so the rename stays within
        // one folder.
        if (dir.empty()) dir = ".";
        // The hidden name ends in XXXXXX, which mkstemp replaces with a unique suffix.
        std::string tmpl = (dir / ("." + fs::path(target_).filename().string() + ".XXXXXX")).string();
        temp_ = tmpl;
        // mkstemp edits the template in place, which is why temp_ holds a writable copy.
        int fd = ::mkstemp(temp_.data());
        if (fd < 0) throw TransferError("Cannot write " + target_ + ": " + std::strerror(errno));
        // The file gets the permissions of any new file of this user.
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
        f_ = ::fdopen(fd, "wb");
        // If the stream cannot be opened, the descriptor is closed and the empty temporary removed
        // before the throw.
        if (!f_) {
            ::close(fd);
            ::unlink(temp_.c_str());
            throw TransferError("Cannot write " + target_ + ": " + std::strerror(errno));
        }
        buf_.reserve(kChunk * 2);
    }
    ~AtomicFile() {
        if (f_) std::fclose(f_);
        if (!committed_) ::unlink(temp_.c_str());
    }
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // One line; the line end is added.
    void line(const std::string& s) {
        buf_ += s;
        buf_ += "\r\n";
        // Output is buffered and written in blocks of at least kChunk (64 KiB).
        if (buf_.size() >= kChunk) flush();
    }
    // Bytes are appended as they are, with no line end; the copy uses this.
    void raw(const char* p, size_t n) {
        buf_.append(p, n);
        if (buf_.size() >= kChunk) flush();
    }
    void commit() {
        flush();
        // The data is synced to disk before the rename, so the target name never points at a
        // half-written file.
        if (std::fflush(f_) != 0 || ::fsync(::fileno(f_)) != 0) fail();
        int rc = std::fclose(f_);
        // Cleared so the destructor does not close the stream a second time.
        f_ = nullptr;
        if (rc != 0) fail();
        if (std::rename(temp_.c_str(), target_.c_str()) != 0) fail();
        // Set only after the rename succeeds; each fail() above throws first, so the destructor
        // then removes the temporary.
        committed_ = true;
    }

private:
    static constexpr size_t kChunk = 1 << 16;
    void flush() {
        // A short write counts as a failure.
        if (!buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), f_) != buf_.size()) fail();
        buf_.clear();
    }
    // The message uses errno as left by the call that failed.
    [[noreturn]] void fail() { throw TransferError("Cannot write " + target_ + ": " + std::strerror(errno)); }

    std::string target_, temp_;
    std::FILE* f_ = nullptr;
    std::string buf_;
    bool committed_ = false;
};

// ---------------------------------------------------------------------------------------------
// The company and the period

struct Company {
    std::string name, bankRef, account, nssfCode, nhifCode;
    std::string bankCode, branchCode;  // of the company's bank branch
    Date periodEnd;
};

Company readCompany(Database& db) {
    Company c;
    // Only the first system-parameters row is used.
    Stmt s = db.prepare("SELECT COMP_NAME, BANK, ACCOUNT, COMP_NSSF, COMP_NHIF, EDATE FROM paysys ORDER BY rowid LIMIT 1");
    if (!s.step()) throw TransferError("The system parameters record is missing");
    c.name = text(s, 0);
    c.bankRef = text(s, 1);
    c.account = text(s, 2);
    c.nssfCode = text(s, 3);
    c.nhifCode = text(s, 4);
    c.periodEnd = s.column(5).toDate();
    s.reset();
    // The company's branch is looked up by its bank reference; with no match, bankCode and
    // branchCode stay empty.
    Stmt b = db.prepare("SELECT BANK, CODE FROM payrf02 WHERE BANKREF = ?1 ORDER BY rowid LIMIT 1");
    b.bind(1, Value(c.bankRef));
    if (b.step()) {
        c.bankCode = text(b, 0);
        c.branchCode = text(b, 1);
    }
    return c;
}

TransferPeriod periodOf(const Company& c) {
    TransferPeriod p;
    char b[16];
    // The month is zero-padded to two digits and the year to four, so month 3 becomes "03".
    std::snprintf(b, sizeof b, "%02d", c.periodEnd.month);
    p.mm = b;
    std::snprintf(b, sizeof b, "%04d", c.periodEnd.year);
    p.yyyy = b;
    p.periodEnd = c.periodEnd;
    return p;
}

// ---------------------------------------------------------------------------------------------
// Fixed-width fields: a value longer than its field stops the run.

std::string who(const std::string& empno, const std::string& name) {
    // Gives "Employee 12" alone when the name is blank.
    std::string n = Trim(name);
    return "Employee " + Trim(empno) + (n.empty() ? std::string() : " (" + n + ")");
}

// Never truncates: an over-long value throws instead. A throw inside a writer destroys its
// AtomicFile before commit, so no file appears. Length is counted in bytes, and callers pass
// AsciiText output, where bytes and characters agree.
std::string fitted(const std::string& value, size_t width, const std::string& owner, const std::string& field) {
    if (value.size() > width)
        throw TransferError(owner + ": the " + field + " \"" + value + "\" is longer than the " + std::to_string(width) +
                            " characters of its field in the bank file; no file was written");
    return value;
}

// The 64-bit whole number of cents of an amount.
std::int64_t toCents(double amount) {
    // 1500.25 becomes 150025 cents; the product is taken in long double before rounding.
    long double c = Round(static_cast<long double>(amount) * 100.0L);
    // The negated test also rejects NaN and infinity, besides values beyond the 64-bit range.
    if (!(std::fabs(c) < 9.2e18L)) throw TransferError("The amount " + ShortestNumberText(amount) + " is too large for the bank file");
    return static_cast<std::int64_t>(c);
}

// A whole number left-padded with zeros to its field; owner names whose value it is.
std::string digits(std::int64_t v, size_t width, const std::string& owner, const std::string& field) {
    // padLeft never cuts, so a value wider than the field is caught by the size check: 1234 at
    // width 6 gives "001234", and 1234567 at width 5 throws.
    std::string s = padLeft(std::to_string(v), width, '0');
    if (s.size() > width)
        throw TransferError(owner + ": the " + field + " " + std::to_string(v) + " is longer than the " +
                            std::to_string(width) + " digits of its field in the bank file; no file was written");
    return s;
}

// The result is appended to a WHERE clause; any other choice adds no condition.
std::string accountFilter(BankAccounts a) {
    switch (a) {
        case BankAccounts::PayrollCards: return " AND rtrim(ifnull(b.BANKREF, '')) = '141'";
        case BankAccounts::Other: return " AND rtrim(ifnull(b.BANKREF, '')) <> '141'";
        default: return {};
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------

std::string ShortestNumberText(double v) {
    // Zero, NaN and infinity all print as "0".
    if (v == 0 || !std::isfinite(v)) return "0";
    // magnitude is the number of digits before the point, so decimals keeps about 15 significant
    // digits: 1234.5 gives log10 about 3.09, magnitude 4 and 11 decimals, and after trimming
    // trailing zeros the text is "1234.5".
    int magnitude = static_cast<int>(std::floor(std::log10(std::fabs(v)))) + 1;
    int decimals = std::max(0, 15 - magnitude);
    // Large enough for the widest fixed rendering of a double, which has about 309 integer digits
    // and 0 decimals.
    char b[400];
    auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, decimals);
    std::string s(b, r.ptr);
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    // A tiny negative can trim down to "-0".
    if (s == "-0") s = "0";
    return s;
}

std::string AsciiText(const std::string& in) {
    // Latin-1 letters U+00C0..U+00FF and Latin Extended-A U+0100..U+017F without their accents;
    // '#' marks the letters written with two characters, '?' the signs that are not letters.
    static const char latin1[] = "AAAAAA#CEEEEIIIIDNOOOOO?OUUUUY?#aaaaaa#ceeeeiiiidnooooo?ouuuuy?y";
    static const char extendedA[] =
        "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi##JjKkkLlLlLlLlLlNnNnNnnNnOoOoOo##RrRrRrSsSsSsSsTtTtTtUuUuUuUuUuUu"
        "WwYyYZzZzZzs";
    std::string out;
    out.reserve(in.size());
    size_t i = 0;
    while (i < in.size()) {
        unsigned char c = static_cast<unsigned char>(in[i]);
        // ASCII bytes pass through unchanged.
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // The lead byte gives the sequence length: 110xxxxx is 2, 1110xxxx is 3 and 11110xxx is 4;
        // anything else, including a stray continuation byte, is 0 and invalid.
        int len = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        // These are the payload bits of the lead byte, which the loop below extends by six bits
        // for each continuation byte.
        char32_t cp = len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        // A sequence cut off by the end of the text is invalid.
        bool ok = len > 0 && i + len <= in.size();
        for (int k = 1; ok && k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(in[i + k]);
            if ((cc & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) {  // not UTF-8: one unknown character per byte
            out += '?';
            ++i;
            continue;
        }
        i += len;
        // A combining accent is dropped, so "e" followed by U+0301 becomes "e".
        if (cp >= 0x300 && cp <= 0x36F) continue;  // a combining accent: the letter before it stays
        char m = '?';
        // Each table is indexed by the code point's offset from the start of its block; code
        // points outside both blocks become '?'.
        if (cp >= 0xC0 && cp <= 0xFF) m = latin1[cp - 0xC0];
        else if (cp >= 0x100 && cp <= 0x17F) m = extendedA[cp - 0x100];
        // A '#' entry sends the letter to the switch below, which writes it as two letters.
        if (m != '#') {
            out += m;
            continue;
        }
        switch (cp) {
            case 0xC6: out += "AE"; break;
            case 0xE6: out += "ae"; break;
            case 0xDF: out += "ss"; break;
            case 0x132: out += "IJ"; break;
            case 0x133: out += "ij"; break;
            case 0x152: out += "OE"; break;
            case 0x153: out += "oe"; break;
            // Any other '#' entry becomes '?'.
            default: out += '?';
        }
    }
    return out;
}

TransferPeriod CurrentTransferPeriod(TdmPayroll& dm) {
    // Flushed first so that an unsaved change of the period end is seen.
    dm.db().flushPending();
    return periodOf(readCompany(dm.db()));
}

// ---------------------------------------------------------------------------------------------
// NSSF return

TransferSummary WriteNssfReturn(TdmPayroll& dm, const std::string& path) {
    Database& db = dm.db();
    // Flushed so that the return reflects the latest edits.
    db.flushPending();
    Company co = readCompany(db);
    TransferPeriod p = periodOf(co);
    TransferSummary sum;
    sum.file = path;
    // The file is opened before any line is written; if the run throws later, the temporary is
    // removed.
    AtomicFile f(path);
    // The six header lines are written even when nobody qualifies, so the fund always gets a return.
    f.line(padRight("National Social Security Fund", 100));
    // Each cell is padded first and then quoted when needed, so the padding ends up inside the
    // quotes.
    f.line(csvField(padRight("Employer Code ", 20)) + "," + csvField(padRight(co.nssfCode, 20)));
    f.line(csvField(padRight("Employer's Name", 50)) + "," + csvField(padRight(co.name, 100)));
    f.line(csvField(padRight("Month of Contribution", 50)) + "," + csvField(padRight(p.mm + p.yyyy, 20)));
    f.line("");
    f.line(padRight("Payroll No.", 20) + "," + padRight("Employee Name", 50) + "," + padRight("Employee NSSF No.", 20) +
           "," + padRight("STD Amount", 20) + "," + padRight("Voluntary Amount", 20) + "," +
           padRight("Total Amount", 20) + "," + padRight("ID No.", 20));
    // The inner join on paydept drops employees whose department code has no row; only active
    // ('A') employees with an NSSF amount above 0 are listed.
    Stmt s = db.prepare(
        "SELECT a.EMPNO, a.EMPNAME, a.NSSFNO, a.NSSF, a.VNSSF, a.IDNO FROM payrf01 a, paydept b "
        "WHERE a.EMPDEPT = b.CODE AND a.NSSF > 0 AND rtrim(a.ESTATUS) = 'A' ORDER BY a.EMPNO");
    std::string l;
    while (s.step()) {
        // The standard column is the stored NSSF amount doubled: 200 gives 400, and with 50
        // voluntary the total is 450.
        double std = number(s, 3) * 2, voluntary = number(s, 4);
        // Each amount takes a left-justified column of at least 15 characters.
        auto amount = [](double v) { return padRight(padRight(fixed2(v), 13), 15); };
        l.clear();
        // The apostrophe is part of the written text, in front of the payroll number; the NSSF
        // number below gets the same.
        l += csvField(padRight("'" + text(s, 0), 10)) + ",";
        l += csvField(padRight(text(s, 1), 50)) + ",";
        l += csvField(padRight("'" + text(s, 2), 20)) + ",";
        l += amount(std) + "," + amount(voluntary) + "," + amount(std + voluntary) + ",";
        l += csvField(padRight(text(s, 5), 20));
        f.line(l);
        ++sum.records;
    }
    // An empty return, with only its headers, is still committed.
    f.commit();
    return sum;
}

// ---------------------------------------------------------------------------------------------
// NHIF return

TransferSummary WriteNhifReturn(TdmPayroll& dm, const std::string& path) {
    Database& db = dm.db();
    db.flushPending();
    Company co = readCompany(db);
    TransferPeriod p = periodOf(co);
    TransferSummary sum;
    sum.file = path;
    AtomicFile f(path);
    f.line("Employer Code: ," + csvField("'" + co.nhifCode));
    f.line("Employer Name: ," + csvField(co.name));
    // This header gives the period as year-month, whereas the NSSF return uses month then year.
    f.line("Month of Contribution: ," + p.yyyy + "-" + p.mm);
    f.line(padRight("Payroll No.", 15) + "," + padRight("Last Name", 20) + "," + padRight("First Name", 30) + "," +
           padRight("ID No.", 15) + "," + padRight("NHIF No.", 20) + "," + padRight("Amount", 12));
    Stmt s = db.prepare(
        "SELECT a.EMPNO, a.SURNAME, a.OTHERNAMES, a.IDNO, a.NHIFNO, a.NHIF FROM payrf01 a, paydept b "
        "WHERE a.EMPDEPT = b.CODE AND a.NHIF > 0 AND rtrim(a.ESTATUS) = 'A' ORDER BY a.EMPNO");
    std::string l;
    while (s.step()) {
        l.clear();
        // The payroll number is zero-padded to four characters first, so "7" becomes "'0007".
        l += csvField(padRight("'" + padLeft(text(s, 0), 4, '0'), 15)) + ",";
        l += csvField(padRight(text(s, 1), 20)) + ",";
        l += csvField(padRight(text(s, 2), 30)) + ",";
        l += csvField(padRight("'" + text(s, 3), 15)) + ",";
        l += csvField(padRight("'" + text(s, 4), 20)) + ",";
        // The amount is right-aligned in 10 characters and never quoted.
        l += padLeft(fixed2(number(s, 5)), 10, ' ');
        f.line(l);
        ++sum.records;
    }
    f.commit();
    return sum;
}

// ---------------------------------------------------------------------------------------------
// Bank remittance of the transfer dialog (".Da2")

TransferSummary WriteBankRemittance(TdmPayroll& dm, const std::string& path, bool advance, BankAccounts accounts) {
    Database& db = dm.db();
    db.flushPending();
    Company co = readCompany(db);
    TransferSummary sum;
    sum.file = path;
    AtomicFile f(path);
    f.line(AsciiText("Bank : " + co.bankRef));
    f.line(AsciiText("Bank Account : " + co.account));
    f.line(AsciiText(TransferSubject(dm, TransferReport::Bank, advance)));
    // The sort code is the CODE of the employee's bank-branch row (the first one of its reference).
    Stmt s = db.prepare(
        "SELECT b.EMPNO, b.EMPNAME, b.BANKAC, b.NETT, a.D1, c.CODE FROM payrf00 a, payrf01 b "
        "LEFT JOIN (SELECT BANKREF, CODE, min(rowid) FROM payrf02 GROUP BY BANKREF) c ON c.BANKREF = b.BANKREF "
        "WHERE a.EMPNO = b.EMPNO AND b.PAYMENT = 3 AND rtrim(b.ESTATUS) = 'A'" +
        accountFilter(accounts) + " ORDER BY a.EMPNO");
    // The total is kept in long double while the amounts are added.
    long double total = 0;
    std::string l;
    while (s.step()) {
        // An advance run pays D1 of the transaction record; a salary run pays the net pay NETT.
        double amount = advance ? number(s, 4) : number(s, 3);
        // A zero, negative or NULL amount (NULL reads as 0) is left out of the file, the total and
        // the count.
        if (!(amount > 0)) continue;
        std::string empno = AsciiText(Trim(text(s, 0)));
        std::string name = AsciiText(text(s, 1));
        std::string owner = who(empno, name);
        l.clear();
        // A detail line is 74 characters: sort code 5, account 16, name 30, amount 13, employee
        // number 10.
        l += padRight(fitted(AsciiText(Trim(text(s, 5))), 5, owner, "sort code"), 5);
        l += padRight(fitted(AsciiText(Trim(text(s, 2))), 16, owner, "bank account number"), 16);
        // A long name is cut to 30 characters rather than refused.
        l += padRight(cutToChars(name, 30), 30);
        // The amount keeps its decimals and is zero-padded to 13: 1500.5 becomes "00000001500.5".
        l += fitted(padLeft(ShortestNumberText(amount), 13, '0'), 13, owner, "amount");
        l += padRight(fitted(empno, 10, owner, "employee number"), 10);
        f.line(l);
        total += amount;
        ++sum.records;
    }
    // The trailer shows the total rounded to whole units, with no cents.
    std::int64_t whole = static_cast<std::int64_t>(Round(total));
    sum.totalCents = toCents(static_cast<double>(total));
    // The count is the last field of the file: a larger count lengthens only that field.
    f.line("00000" + std::string(16, '0') + std::string(30, '0') + digits(whole, 13, "The bank file", "total") +
           padLeft(std::to_string(sum.records), 4, '0'));
    f.commit();
    return sum;
}

// ---------------------------------------------------------------------------------------------
// The banks' standard fixed-width layout

TransferSummary WriteStandardBankFile(TdmPayroll& dm, const std::string& path, bool advance, const Date& today) {
    Database& db = dm.db();
    db.flushPending();
    Company co = readCompany(db);
    TransferSummary sum;
    sum.file = path;
    const std::string company = "The company";
    // The company's bank and branch codes together must fit in 6 characters; this is checked
    // before any file exists.
    std::string companySort = fitted(AsciiText(Trim(co.bankCode) + Trim(co.branchCode)), 6, company, "sort code (bank and branch code)");
    companySort = padRight(companySort, 6);
    // The account number is zero-padded on the left to 16 characters.
    std::string companyAccount = padLeft(fitted(AsciiText(Trim(co.account)), 16, company, "account number"), 16, '0');

    // An employee to be paid whose branch reference names no branch of a known bank (or several)
    // would drop out of the joined rows (or be paid twice): the run stops instead.
    {
        // Counts, for each bank reference, the branches that belong to a bank known in payrf02m; a
        // paid employee whose count is not exactly 1 is caught here, before the detail query
        // below.
        Stmt k = db.prepare(
            "SELECT b.EMPNO, b.EMPNAME, b.BANKREF, b.NETT, a.D1, ifnull(k.n, 0) FROM payrf00 a "
            "JOIN payrf01 b ON a.EMPNO = b.EMPNO "
            "LEFT JOIN (SELECT c.BANKREF AS ref, count(*) AS n FROM payrf02 c JOIN payrf02m d ON c.BANK = d.CODE "
            "GROUP BY c.BANKREF) k ON k.ref = b.BANKREF "
            "WHERE b.PAYMENT = 3 AND rtrim(b.ESTATUS) = 'A' AND ifnull(k.n, 0) <> 1 ORDER BY a.EMPNO");
        while (k.step()) {
            double amount = advance ? number(k, 4) : number(k, 3);
            if (!(amount > 0)) continue;
            std::string owner = who(text(k, 0), text(k, 1));
            const std::string ref = Trim(text(k, 2));
            // A count of 0 means no known branch; any other count reaching here is more than one.
            if (k.columnInt(5) == 0)
                throw TransferError(owner + ": the bank branch reference \"" + ref +
                                    "\" is not a branch of a known bank; no file was written");
            throw TransferError(owner + ": the bank branch reference \"" + ref + "\" names " +
                                std::to_string(k.columnInt(5)) + " branches; no file was written");
        }
    }
    // The file is opened only after every check above has passed.
    AtomicFile f(path);
    char date[16];
    // The date is written as DDMMYYYY from the date passed in.
    std::snprintf(date, sizeof date, "%02d%02d%04d", today.day, today.month, today.year);
    // The header line holds fixed codes, the date, the company name cut to 30 characters and zero
    // filler.
    f.line(std::string("18") + "6" + date + "01" + "000000" + "00000000" +
           padRight(cutToChars(AsciiText(Trim(co.name)), 30), 30) + std::string(101, '0'));
    // Thanks to the check above, each paid employee joins to exactly one branch; lines come
    // grouped by bank, branch and account.
    Stmt s = db.prepare(
        "SELECT b.EMPNO, b.EMPNAME, b.BANKAC, b.NETT, a.D1, c.BANK, c.CODE "
        "FROM payrf00 a, payrf01 b, payrf02 c, payrf02m d "
        "WHERE a.EMPNO = b.EMPNO AND b.PAYMENT = 3 AND rtrim(b.ESTATUS) = 'A' AND b.BANKREF = c.BANKREF "
        "AND c.BANK = d.CODE ORDER BY c.BANK, c.CODE, b.BANKAC, b.EMPNO");
    std::string l;
    while (s.step()) {
        double amount = advance ? number(s, 4) : number(s, 3);
        if (!(amount > 0)) continue;
        std::string empno = AsciiText(Trim(text(s, 0)));
        std::string name = AsciiText(text(s, 1));
        std::string owner = who(empno, name);
        // Amounts go into the file as whole cents.
        std::int64_t cents = toCents(amount);
        l.clear();
        l += "00";
        l += "58";
        l += digits(cents, 13, owner, "amount in cents");
        l += "0";
        l += companySort;
        l += companyAccount;
        l += padRight(fitted(AsciiText(Trim(text(s, 5))), 3, owner, "bank code"), 3);
        l += padRight(fitted(AsciiText(Trim(text(s, 6))), 3, owner, "branch code"), 3);
        // The employee's account is zero-padded on the left to 16 characters, as the company's is.
        l += padLeft(fitted(AsciiText(Trim(text(s, 2))), 16, owner, "bank account number"), 16, '0');
        l += companySort;
        l += std::string(15, '0');
        // The name is cut to 35 characters, while the employee number is refused if longer than
        // 35.
        l += padRight(cutToChars(name, 35), 35);
        l += padRight(fitted(empno, 35, owner, "employee number"), 35);
        l += std::string(10, '0');
        f.line(l);
        sum.totalCents += cents;
        ++sum.records;
    }
    // The trailer carries the count in 5 digits and the cents total in 14; a value that does not
    // fit throws, and the file is discarded.
    f.line("19" + std::string("01") + "000000" + digits(sum.records, 5, "The bank file", "number of detail records") +
           digits(sum.totalCents, 14, "The bank file", "total in cents") + std::string(129, '0'));
    f.commit();
    return sum;
}

// ---------------------------------------------------------------------------------------------
// Tax-card month file

TransferSummary WriteTaxCardMonth(TdmPayroll& dm, const std::string& path, const std::string& month) {
    Database& db = dm.db();
    db.flushPending();
    Company co = readCompany(db);
    TransferSummary sum;
    sum.file = path;
    // There are twenty titles, and each data row writes twenty fields in the same order.
    static const char* titles[] = {
        "Employee's PIN",
        "Employee's NAME",
        "Cash pay Kshs",
        "Benefits Non cash Kshs",
        "Housing 0-Not housed 1-Employer owned house 2-Employer rented house or 3-Agricultural farm",
        "Value of Quarters Kshs",
        "Computed value of Quarters",
        "Rent Recovered from Employee",
        "Net Value Of Housing",
        "Total Gross pay C+D+E Kshs",
        "Defined Contribution Benefit Calculation Kshs 30%OF C",
        "Defined Contribution Benefit Calculation Kshs Actual Cont",
        "Defined Contribution Benefit Calculation Kshs Legal Limit",
        "Owner Occupied Interest or HOSP Kshs",
        "Defined Contribution & owner occupier Interest or HOSP Kshs",
        "Chargeable pay (F-H) Kshs",
        "Tax Charged Kshs",
        "Monthly Relief + Insurance Relief Kshs",
        "Insurance Relief",
        "P.A.Y.E TAX Kshs",
    };
    AtomicFile f(path);
    std::string l;
    // Each title is followed by a comma, so the line ends in one, as every data row does.
    for (const char* t : titles) l += std::string(t) + ",";
    f.line(l);
    // Active employees, and those who left during the period's year.
    Stmt s = db.prepare(
        "SELECT b.PINNO, b.EMPNAME, a.PAY, a.BENEFIT, a.HOUSING, b.RENT, a.PEN_TAX, a.MPR, a.INSRLF "
        "FROM payrf04 a, payrf01 b WHERE a.EMPNO = b.EMPNO AND a.TMONTH = ?1 AND a.PAY <> 0 "
        "AND (rtrim(b.ESTATUS) = 'A' OR CAST(substr(b.TERDATE, 1, 4) AS INTEGER) = ?2) ORDER BY a.EMPNO, a.TMONTH");
    s.bind(1, Value(Trim(month)));
    s.bind(2, Value(static_cast<long long>(co.periodEnd.year)));
    // Numbers print in their shortest form, each followed by its comma.
    auto n = [](double v) { return ShortestNumberText(v) + ","; };
    while (s.step()) {
        l.clear();
        l += csvField(Trim(text(s, 0))) + ",";
        l += csvField(Trim(text(s, 1))) + ",";
        l += n(number(s, 2));
        // The stored BENEFIT goes into the non-cash benefits column multiplied by 20.
        l += n(number(s, 3) * 20);
        l += "0,";
        // HOUSING goes into the "Value of Quarters" column, and the housing-type column before it
        // is written as 0.
        l += n(number(s, 4));
        l += "0,";
        l += n(number(s, 5));
        l += "0,0,0,";
        // PEN_TAX fills the "Actual Cont" column; MPR and INSRLF fill the two relief columns, and
        // the columns left as 0 are written as literal zeros.
        l += n(number(s, 6));
        l += "0,0,0,0,0,";
        l += n(number(s, 7));
        l += n(number(s, 8));
        l += "0,";
        f.line(l);
        ++sum.records;
    }
    f.commit();
    return sum;
}

// ---------------------------------------------------------------------------------------------
// Names, subjects and bodies

std::string TransferFileName(TdmPayroll& dm, TransferReport report, bool advance) {
    // Names carry the period's month, for example "nssf03.csv"; the P9 file adds the four-digit
    // year.
    TransferPeriod p = CurrentTransferPeriod(dm);
    switch (report) {
        case TransferReport::Nssf: return "nssf" + p.mm + ".csv";
        case TransferReport::Nhif: return "nhif" + p.mm + ".csv";
        case TransferReport::P9Csv: return "Csvfile" + p.mm + p.yyyy + ".csv";
        case TransferReport::Bank:
        // Both bank layouts share the same name, starting "Advances" or "Salary".
        case TransferReport::BankStandard: return std::string(advance ? "Advances" : "Salary") + p.mm + ".Da2";
    }
    // Reached only for a value outside the listed reports.
    return {};
}

std::string TransferSubject(TdmPayroll& dm, TransferReport report, bool advance) {
    // The subject reads the company record afresh, so the codes and account number are current.
    dm.db().flushPending();
    Company co = readCompany(dm.db());
    TransferPeriod p = periodOf(co);
    switch (report) {
        case TransferReport::Nssf: return "NSSF Monthly Contribution - " + co.nssfCode + " -" + p.mm + p.yyyy;
        case TransferReport::Nhif: return "NHIF Monthly Contribution - " + co.nhifCode + " -" + p.mm + p.yyyy;
        case TransferReport::Bank:
        case TransferReport::BankStandard:
            return std::string(advance ? "MID-MONTH ADVANCES REMITTANCE - " : "SALARY REMITTANCE - ") + co.account + " -" +
                   p.mm + p.yyyy;
        case TransferReport::P9Csv: return "P9 csv Month : " + MonthYearText(p.periodEnd);
    }
    return {};
}

std::string TransferBody(TdmPayroll& dm, TransferReport report) {
    dm.db().flushPending();
    Company co = readCompany(dm.db());
    TransferPeriod p = periodOf(co);
    const std::string breaks = "\r\n\r\n\r\n";
    // Both bank layouts share the remittance text; every other report gets the return text.
    if (report == TransferReport::Bank || report == TransferReport::BankStandard)
        return "Please Remit the amounts as per the individual accounts " + p.mm + " " + p.yyyy + breaks + "Regards,\r\n" +
               co.name + breaks;
    return "Please find attached our return for the month of " + p.mm + " " + p.yyyy + breaks + "Regards,\r\n" + co.name +
           breaks;
}

// ---------------------------------------------------------------------------------------------
// Copies

std::string ResolveTransferTarget(const std::string& path, const std::string& fileName) {
    // A path ending in '/' names a folder, which is made if needed, and the file name is added:
    // "out/" gives "out/nssf03.csv".
    if (path.empty()) throw TransferError("No path was given for the transfer file");
    std::error_code ec;
    if (path.back() == '/') {
        fs::create_directories(path, ec);
        if (ec) throw TransferError("Cannot make the folder " + path + ": " + ec.message());
        return (fs::path(path) / fileName).string();
    }
    // An existing folder also gets the file name added; any other path is used as the file itself.
    if (fs::is_directory(path, ec)) return (fs::path(path) / fileName).string();
    return path;
}

std::string CopyTransferFile(const std::string& from, const std::string& target) {
    std::string to = ResolveTransferTarget(target, fs::path(from).filename().string());
    std::error_code ec;
    // When the target is the very file being copied, it is returned as it is instead of being
    // copied onto itself.
    if (fs::exists(to, ec) && fs::equivalent(from, to, ec)) return to;  // already there
    std::FILE* in = std::fopen(from.c_str(), "rb");
    if (!in) throw TransferError("Cannot read " + from + ": " + std::strerror(errno));
    // The input is closed on every path out; if the copy fails, the AtomicFile destructor removes
    // the partial temporary.
    try {
        AtomicFile out(to);
        char buf[1 << 15];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, in)) > 0) out.raw(buf, n);
        if (std::ferror(in)) throw TransferError("Cannot read " + from);
        out.commit();
    } catch (...) {
        std::fclose(in);
        throw;
    }
    std::fclose(in);
    return to;
}

// ---------------------------------------------------------------------------------------------
// One run of the dialog

namespace {
// The dialog's default paths name folders of their own ("KRA Returns"): a missing folder of a
// path given in the dialog is made.
void makeParentFolder(const std::string& path) {
    // A path naming a folder (trailing '/') is handled by ResolveTransferTarget instead.
    if (path.empty() || path.back() == '/') return;
    fs::path parent = fs::path(path).parent_path();
    std::error_code ec;
    if (parent.empty() || fs::exists(parent, ec)) return;
    fs::create_directories(parent, ec);
    if (ec) throw TransferError("Cannot make the folder " + parent.string() + ": " + ec.message());
}
}  // namespace

TransferOutcome RunTransfer(TdmPayroll& dm, const TransferJob& job, const TransferMailer& mailer) {
    TransferOutcome out;
    // The P9 file is written straight to the dialog's path, not through the work folder.
    if (job.report == TransferReport::P9Csv) {
        // Written straight at the path in the edit, never mailed.
        makeParentFolder(job.pathOrAddress);
        // The file name here ignores the advance flag, which only bank files use.
        out.written = WriteTaxCardMonth(dm, ResolveTransferTarget(job.pathOrAddress, TransferFileName(dm, job.report, false)),
                                        job.p9Month);
        out.delivered = out.written.file;
        out.message = kFinished;
        return out;
    }
    // A bad address is refused before any work file is written.
    if (job.toEmail) {  // refuse a bad address before any file is made
        std::string why = MailAddressFault(job.pathOrAddress);
        if (!why.empty()) throw TransferError(why);
    }
    std::string folder = job.workFolder.empty() ? std::string(".") : job.workFolder;
    std::error_code ec;
    // A failure to make the folder is ignored here; it surfaces when AtomicFile cannot create its
    // temporary.
    fs::create_directories(folder, ec);
    // Every other report is first written into the work folder under its standard name.
    std::string work = (fs::path(folder) / TransferFileName(dm, job.report, job.advance)).string();
    switch (job.report) {
        case TransferReport::Nssf: out.written = WriteNssfReturn(dm, work); break;
        case TransferReport::Nhif: out.written = WriteNhifReturn(dm, work); break;
        case TransferReport::Bank: out.written = WriteBankRemittance(dm, work, job.advance, job.accounts); break;
        case TransferReport::BankStandard: out.written = WriteStandardBankFile(dm, work, job.advance, job.today); break;
        // Unreachable, since the P9 file returned above.
        case TransferReport::P9Csv: break;
    }
    if (job.toEmail) {
        std::string subject = TransferSubject(dm, job.report, job.advance);
        std::string body = TransferBody(dm, job.report);
        // A mailer passed in by the caller takes the place of the default mail sending.
        if (mailer) mailer(job.pathOrAddress, subject, body, work);
        else SendMailViaOutlook(job.pathOrAddress, subject, body, work);
        out.delivered = job.pathOrAddress;
        out.message = kEmailSent;
    } else {
        makeParentFolder(job.pathOrAddress);
        // The finished work file is copied to the dialog's path, and the path actually written is
        // reported.
        out.delivered = CopyTransferFile(work, job.pathOrAddress);
        out.message = kFinished;
    }
    return out;
}

}  // namespace zuna

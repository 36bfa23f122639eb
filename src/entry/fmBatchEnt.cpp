/*
 * Keeps the batch being keyed and the employee and code chosen in the boxes, and turns typed lines
 * into stored payrf09 rows. A batch is started by its number, which points the lines view at that
 * batch. Price and Save handle one line at a time. PriceAll and SaveAll handle a whole file using
 * in-memory caches, which are live only while cached_ is set. Post reads the stored lines in LN
 * order, adds each to its employee's transaction record and then writes the paybatch header, all
 * under one Transaction. ReadBatchCsv and ListBatches are free helpers for batch files and the
 * listing.
 */
#include "entry/fmBatchEnt.h"

#include <cctype>
#include <cmath>
#include <unordered_set>

#include "app/fmVarGlobal.h"
#include "entry/EntryCommon.h"
#include "entry/Zunatrans.h"

namespace zuna {

namespace {

// A typed number as the boxes show it: thousands separators are allowed.
bool readNumber(const std::string& text, double& out) {
    // Every comma is dropped before parsing, so "1,234.50" reads as 1234.50.
    std::string t;
    for (char c : text)
        if (c != ',') t += c;
    return parseNumber(t, out);
}

// The EntryError names the box and quotes the trimmed text, so the clerk sees which entry was
// refused.
double typedNumber(const std::string& text, const std::string& box) {
    double d = 0;
    if (!readNumber(text, d)) throw EntryError("'" + Trim(text) + "' is not a valid floating point value (" + box + ")");
    return d;
}

// The check ignores case, so 'h' counts as 'H'. A blank input type (' ') is never a quantity type.
bool quantityType(char t) {
    t = static_cast<char>(std::toupper(static_cast<unsigned char>(t)));
    return t == 'H' || t == 'D' || t == 'C' || t == 'M' || t == 'R';
}

}  // namespace

// Code 30 maps to D5 and DRATE5, code 45 to L5 and code 55 to S5. Loans and savings leave
// quantityField empty because it is cleared first. Codes 0 or 61 return false, and amountField is
// then left as it was.
bool BatchSlots(int code, std::string& amountField, std::string& quantityField) {
    quantityField.clear();
    if (code >= 1 && code <= 25) {
        amountField = "E" + std::to_string(code);
        quantityField = "RATE" + std::to_string(code);
    } else if (code >= 26 && code <= 40) {
        amountField = "D" + std::to_string(code - 25);
        quantityField = "DRATE" + std::to_string(code - 25);
    } else if (code >= 41 && code <= 50) {
        amountField = "L" + std::to_string(code - 40);
    } else if (code >= 51 && code <= 60) {
        amountField = "S" + std::to_string(code - 50);
    } else {
        return false;
    }
    return true;
}

void AddLineToTransactions(Table& trans, const std::string& empno, int code, double thours, double amount) {
    std::string af, qf;
    if (!BatchSlots(code, af, qf)) throw EntryError(std::string(kItemNotFound) + " (code " + std::to_string(code) + ")");
    // findKey both checks that the employee has a record and positions trans on it before the
    // edit.
    if (!trans.findKey({Value(empno)}))
        throw EntryError("The transaction record of employee " + empno + " is missing.");
    // Stored amounts of codes above 25 are negative: the slot takes the amount as keyed.
    double add = code <= 25 ? amount : -amount;
    // A null slot is set to the value, and any other slot is increased. For example, E3 holding
    // 1000 plus a code 3 line of 250 gives 1250.
    trans.edit();
    int a = trans.field(af);
    trans.setValue(a, Value(trans.isNull(a) ? add : trans.asFloat(a) + add));
    if (!qf.empty()) {
        int q = trans.field(qf);
        // The quantity is added without a sign change, even for deduction codes.
        trans.setValue(q, Value(trans.isNull(q) ? thours : trans.asFloat(q) + thours));
    }
    trans.post();
}

BatchEntryLogic::BatchEntryLogic(TdmPayroll& dm)
    : dm_(dm),
      emps_(dm.db(), "payrf01"),
      trans_(dm.db(), "payrf00"),
      codes_(dm.db(), "payrf03"),
      hdr_(dm.db(), "paybatch"),
      lines_(dm.db(), "payrf09") {
    // emps_ is limited by the global employee filter. Users without full rights see only codes
    // whose Recur is not false, so look-ups refuse the other codes.
    auto& g = fmVarGlobal();
    emps_.setIndexName("PRIMARY");
    emps_.setFilter(g.employeeFilter());
    emps_.setFiltered(true);
    trans_.setIndexName("PRIMARY");
    codes_.setIndexName("PRIMARY");
    if (!g.fullRights()) {
        codes_.setFilter("Recur <> false");
        codes_.setFiltered(true);
    }
    hdr_.setIndexName("PRIMARY");
    lines_.setName("PayBatch");
    lines_.setIndexName("PRIMARY");
    // The lookup fields give the grid the employee's name and the code's description beside each
    // line.
    lines_.addLookupField({"Empname", FieldType::Text, 40}, "EMPNO", "payrf01", "EMPNO", "EMPNAME");
    lines_.addLookupField({"Transdesc", FieldType::Text, 20}, "TRANSCODE", "payrf03", "FNO", "FNAME");
    // Until a batch number is entered, the lines view shows no rows.
    lines_.setFilter("BATCH = ''");
    lines_.setFiltered(true);
    for (Table* t : {&emps_, &trans_, &codes_, &hdr_, &lines_}) t->open();
    if (!dm_.paysys.active()) dm_.paysys.open();
    // The first paysys record holds the current period. date_ starts as today, which may lie
    // outside that period, and BatchDateExit and Post check it.
    dm_.paysys.first();
    sdate_ = dm_.paysys.asDate("SDATE");
    edate_ = dm_.paysys.asDate("EDATE");
    date_ = Today();
}

BatchEntryLogic::~BatchEntryLogic() = default;

// ------------------------------------------------------------------ header

BatchEntryLogic::NumberResult BatchEntryLogic::BatchNumberExit(const std::string& text) {
    std::string no = Trim(text);
    if (no.empty()) return NumberResult::Empty;
    // Leaving the box with the current batch number again changes nothing.
    if (no == batch_) return NumberResult::Started;
    // If cutting the number to 6 characters changes it, the number is longer than 6.
    if (cutToChars(no, 6) != no) throw EntryError("A batch number has at most 6 characters: '" + no + "'.");
    // The number is spliced into the filter text in showLines, so a quote would break that filter.
    if (no.find('\'') != std::string::npos) throw EntryError("A batch number cannot hold a quote: '" + no + "'.");
    // A stored header means the batch was already posted. batch_ is left unchanged.
    if (hdr_.findKey({Value(no)})) return NumberResult::Exists;
    batch_ = no;
    showLines();
    return NumberResult::Started;
}

void BatchEntryLogic::BatchDateExit(const std::string& text) {
    auto d = Date::parse(text);
    if (!d || !d->valid()) throw EntryError("'" + Trim(text) + "' is not a valid date");
    // Both period bounds are inclusive.
    if (*d < sdate_ || *d > edate_) throw EntryError(kDateOutsidePeriod);
    date_ = *d;
}

void BatchEntryLogic::showLines() {
    lines_.setFilter("BATCH = '" + batch_ + "'");
    lines_.setFiltered(true);
    lines_.first();
}

// With no batch started the view shows nothing, so the count is 0 without asking the table.
int BatchEntryLogic::LineCount() { return batch_.empty() ? 0 : lines_.recordCount(); }

int BatchEntryLogic::nextLine() {
    Stmt s = dm_.db().prepare("SELECT max(LN) FROM " + quoteIdent(dm_.db().storedName("payrf09")) + " WHERE BATCH = ?1");
    s.bind(1, Value(batch_));
    return s.step() && !s.columnIsNull(0) ? static_cast<int>(s.columnInt(0)) + 1 : 1;
}

// ------------------------------------------------------------------ boxes

bool BatchEntryLogic::lookUpEmployee(const std::string& empno) {
    // Everything is cleared first, so a failed look-up leaves no employee, name or pay chosen.
    empno_.clear(), empName_.clear();
    hours_ = e1_ = e2_ = 0;
    bool other = false;
    if (cached_) {
        auto it = empCache_.find(empno);
        // During PriceAll, only the employees of the filtered view are in the cache.
        if (it == empCache_.end()) return false;
        empName_ = it->second.name;
        other = it->second.otherSection;
        e1_ = it->second.e1;
        e2_ = it->second.e2;
    } else {
        if (empno.empty() || !emps_.locate("EMPNO", Value(empno))) return false;
        empName_ = Trim(emps_.asString("EMPNAME"));
        other = Trim(emps_.asString("EMPSECT")) == "SCT";
        // An employee without a transaction record keeps E1 and E2 at 0.
        if (trans_.findKey({Value(empno)})) {
            e1_ = trans_.asFloat("E1");
            e2_ = trans_.asFloat("E2");
        }
    }
    empno_ = empno;
    if (cached_) {
        // Section "SCT" uses the second hours figure, HOURS2. Every other section uses HOURS.
        hours_ = other ? cachedHours2_ : cachedHours_;
    } else if (dm_.payMain.active()) {
        dm_.payMain.first();
        // recNo() above 0 means payMain has a record. Otherwise the hours stay 0, and H, D and C
        // codes cannot be priced.
        if (dm_.payMain.recNo() > 0) hours_ = dm_.payMain.asFloat(other ? "HOURS2" : "HOURS");
    }
    return true;
}

// Employee numbers are compared in upper case, so " a12 " looks up "A12".
bool BatchEntryLogic::EmployeeEnter(const std::string& typed) { return lookUpEmployee(toUpper(Trim(typed))); }

bool BatchEntryLogic::lookUpCode(int code) {
    code_ = 0, codeName_.clear(), factor_ = 0, recType_ = ' ';
    std::string af, qf;
    if (cached_) {
        auto it = codeCache_.find(code);
        // The cache holds every visible code, so a code without a slot is refused here as well.
        if (it == codeCache_.end() || !BatchSlots(code, af, qf)) return false;
        code_ = code;
        codeName_ = it->second.name;
        factor_ = it->second.factor;
        recType_ = it->second.recType;
        return true;
    }
    if (!BatchSlots(code, af, qf) || !codes_.findKey({Value(static_cast<long long>(code))})) return false;
    // findKey seeks the index; a code the user may not see is not in the filtered view.
    if (codes_.asInteger("FNO") != code) return false;
    code_ = code;
    codeName_ = Trim(codes_.asString("FNAME"));
    factor_ = codes_.asFloat("FACTOR");
    std::string t = codes_.asString("REC_TYPE");
    // An empty REC_TYPE becomes ' ', which is not a quantity type.
    recType_ = t.empty() ? ' ' : t[0];
    return true;
}

bool BatchEntryLogic::CodeEnter(const std::string& typed) {
    double d = 0;
    std::string t = Trim(typed);
    // Only whole numbers up to 32767 in size pass, so "12.5" and "40000" are refused. Negative
    // numbers pass this check, but BatchSlots then refuses them.
    if (!parseNumber(t, d) || d != std::trunc(d) || std::fabs(d) > 32767) {
        code_ = 0, codeName_.clear();
        return false;
    }
    return lookUpCode(static_cast<int>(d));
}

bool BatchEntryLogic::HoursWanted() const { return code_ != 0 && quantityType(recType_); }

double BatchEntryLogic::PreviewAmount(const std::string& hours) {
    // The quantity is converted first, so a bad number is reported before missing hours.
    double q = typedNumber(hours, "Hours");
    if (UsesHours(recType_) && hours_ == 0)
        throw EntryError("The working hours of a month are not set in the tax tables (\"Normal Hrs\", \"Other Hours\"), "
                         "so \"" + codeName_ + "\" cannot be priced from its hours.");
    // For type H, factor 1.5, E1 20000, 200 hours and quantity 10, the amount is 20000/200*10*1.5
    // = 1500.
    return ComputedAmount(recType_, factor_, q, e1_, e2_, hours_, fmVarGlobal().RoundToWholeUnits);
}

std::string BatchEntryLogic::AmountText(double v) { return FormatMask(v, "#,##0.00"); }

// ------------------------------------------------------------------ lines

PricedLine BatchEntryLogic::Price(const BatchLineInput& in) {
    // Both look-ups are redone from the line's own texts, which replaces whatever the boxes had
    // chosen.
    std::string empno = toUpper(Trim(in.empno));
    if (!lookUpEmployee(empno))
        throw EntryError(std::string(kEmployeeNotFound) + " (Empno '" + Trim(in.empno) + "')");
    if (!CodeEnter(in.code)) throw EntryError(std::string(kItemNotFound) + " (Code '" + Trim(in.code) + "')");
    PricedLine l;
    l.empno = empno_;
    l.name = empName_;
    l.code = code_;
    l.codeName = codeName_;
    // A non-empty Hours box wins, and the Amount box is then ignored. Amount lines keep thours at
    // 0.
    if (!Trim(in.hours).empty()) {
        l.byHours = true;
        l.thours = typedNumber(in.hours, "Hours");
        l.amount = PreviewAmount(in.hours);
    } else {
        if (Trim(in.amount).empty()) throw EntryError("Enter the Hours or the Amount of the line.");
        l.amount = typedNumber(in.amount, "Amount");
    }
    // A keyed 400 on code 30 is stored as -400. Posting negates it again, so the D5 slot receives
    // 400.
    if (l.code > 25) l.amount = -l.amount;
    return l;
}

PricedLine BatchEntryLogic::Save(const BatchLineInput& in) {
    if (batch_.empty()) throw EntryError(kEnterBatchNumber);
    PricedLine l = Price(in);
    Transaction t(dm_.db());
    lines_.append();
    lines_.setString("BATCH", batch_);
    lines_.setDate("BATCHDATE", date_);
    // nextLine reads the table before this append is posted, so the new row is not counted yet.
    lines_.setInteger("LN", nextLine());
    lines_.setString("EMPNO", l.empno);
    lines_.setInteger("TRANSCODE", l.code);
    lines_.setFloat("THOURS", l.thours);
    lines_.setFloat("AMOUNT", l.amount);
    lines_.post();
    t.commit();
    return l;
}

std::vector<PricedLine> BatchEntryLogic::PriceAll(const std::vector<BatchLineInput>& in, int firstLine) {
    // The employees the user may see with their pay, and the codes, once.
    empCache_.clear(), codeCache_.clear();
    // EMPNAME and EMPSECT are read once per visible employee. E1 and E2 come from payrf00 below.
    int fNo = emps_.field("EMPNO"), fName = emps_.field("EMPNAME"), fSect = emps_.field("EMPSECT");
    for (emps_.first(); !emps_.eof(); emps_.next())
        empCache_[emps_.asString(fNo)] = {Trim(emps_.asString(fName)), Trim(emps_.asString(fSect)) == "SCT", 0, 0};
    Database& db = dm_.db();
    db.flushPending();
    Stmt s = db.prepare("SELECT EMPNO, E1, E2 FROM " + quoteIdent(db.storedName("payrf00")));
    while (s.step()) {
        // Transaction records of employees outside the filtered view are skipped. A visible
        // employee with no record keeps E1 and E2 at 0.
        auto it = empCache_.find(s.column(0).toString());
        if (it != empCache_.end()) it->second.e1 = s.columnDouble(1), it->second.e2 = s.columnDouble(2);
    }
    s.reset();
    for (codes_.first(); !codes_.eof(); codes_.next()) {
        // A code row with a null FNO has no number to be keyed by, so it is left out.
        if (codes_.isNull("FNO")) continue;
        std::string t = codes_.asString("REC_TYPE");
        codeCache_[static_cast<int>(codes_.asInteger("FNO"))] = {Trim(codes_.asString("FNAME")), codes_.asFloat("FACTOR"),
                                                               t.empty() ? ' ' : t[0]};
    }
    cachedHours_ = cachedHours2_ = 0;
    if (dm_.payMain.active()) {
        dm_.payMain.first();
        if (dm_.payMain.recNo() > 0) cachedHours_ = dm_.payMain.asFloat("HOURS"), cachedHours2_ = dm_.payMain.asFloat("HOURS2");
    }
    cached_ = true;
    std::vector<PricedLine> out;
    out.reserve(in.size());
    try {
        for (size_t i = 0; i < in.size(); ++i) {
            try {
                out.push_back(Price(in[i]));
            } catch (const EntryError& e) {
                throw EntryError("line " + std::to_string(firstLine + static_cast<int>(i)) + ": " + e.what());
            }
        }
    } catch (...) {
        cached_ = false;
        throw;
    }
    cached_ = false;
    empCache_.clear(), codeCache_.clear();
    return out;
}

void BatchEntryLogic::SaveAll(const std::vector<PricedLine>& lines) {
    if (batch_.empty()) throw EntryError(kEnterBatchNumber);
    Database& db = dm_.db();
    Transaction t(db);
    // Numbering continues after the stored lines: with a maximum LN of 3, two new lines get 4 and
    // 5.
    int ln = nextLine();
    Stmt s = db.prepare("INSERT INTO " + quoteIdent(db.storedName("payrf09")) +
                        " (BATCH, BATCHDATE, LN, EMPNO, TRANSCODE, THOURS, AMOUNT) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    // The one INSERT statement is reused, rebound for each line and reset after each step.
    for (const PricedLine& l : lines) {
        s.bind(1, Value(batch_));
        s.bind(2, Value(date_));
        s.bind(3, Value(ln++));
        s.bind(4, Value(l.empno));
        s.bind(5, Value(l.code));
        s.bind(6, Value(l.thours));
        s.bind(7, Value(l.amount));
        s.step();
        s.reset();
    }
    db.bump(db.tableState("payrf09"));
    t.commit();
}

void BatchEntryLogic::DeleteLine(int ln) {
    if (batch_.empty()) return;
    // Only lines in the batch's filtered view can be found, so an LN of another batch or no batch
    // does nothing.
    if (!lines_.locate("LN", Value(static_cast<long long>(ln)))) return;
    lines_.remove();
}

int BatchEntryLogic::Post() {
    // The checks run in a fixed order: a batch number, a date inside the period, then no header
    // under that number yet.
    if (batch_.empty()) throw EntryError(kEnterBatchNumber);
    if (date_ < sdate_ || date_ > edate_) throw EntryError(kDateOutsidePeriod);
    if (hdr_.findKey({Value(batch_)})) throw EntryError(kBatchExists);
    // The employees the user may see, once.
    std::unordered_set<std::string> visible;
    int fEmp = emps_.field("EMPNO");
    // The visible set is built before the transaction. An employee who has left the filtered view
    // since the line was saved is refused below.
    for (emps_.first(); !emps_.eof(); emps_.next()) visible.insert(emps_.asString(fEmp));

    // Every EntryError thrown in the loop leaves tx uncommitted.
    Transaction tx(dm_.db());
    Stmt s = dm_.db().prepare("SELECT LN, EMPNO, TRANSCODE, THOURS, AMOUNT FROM " +
                              quoteIdent(dm_.db().storedName("payrf09")) + " WHERE BATCH = ?1 ORDER BY LN");
    s.bind(1, Value(batch_));
    int n = 0;
    while (s.step()) {
        std::string line = "line " + std::to_string(s.columnInt(0));
        std::string empno = s.column(1).toString();
        int code = static_cast<int>(s.columnInt(2));
        if (!visible.count(empno)) throw EntryError(std::string(kEmployeeNotFound) + " (" + line + ", Empno '" + empno + "')");
        std::string af, qf;
        if (!BatchSlots(code, af, qf))
            throw EntryError(std::string(kItemNotFound) + " (" + line + ", Code " + std::to_string(code) + ")");
        AddLineToTransactions(trans_, empno, code, s.columnDouble(3), s.columnDouble(4));
        ++n;
    }
    s.reset();
    hdr_.append();
    hdr_.setString("BATCH", batch_);
    hdr_.setDate("BATCHDATE", date_);
    hdr_.post();
    // The lines carry the date the batch was posted with.
    Stmt u = dm_.db().prepare("UPDATE " + quoteIdent(dm_.db().storedName("payrf09")) + " SET BATCHDATE = ?1 WHERE BATCH = ?2");
    u.bind(1, Value(date_));
    u.bind(2, Value(batch_));
    u.step();
    dm_.db().bump(dm_.db().tableState("payrf09"));
    tx.commit();
    batch_.clear();
    // The filter stays switched on, so the view now shows no lines.
    lines_.setFilter("BATCH = ''");
    return n;
}

bool BatchEntryLogic::CancelBatch(const std::function<bool(const std::string&)>& confirm) {
    // A batch without saved lines is dropped without asking.
    if (!batch_.empty() && LineCount() > 0) {
        // A missing confirm callback counts as "no".
        if (!confirm || !confirm(TdmPayroll::kCancelBatchQuestion)) return false;
        Transaction t(dm_.db());
        // Lines are removed from the first one until the filtered view is empty.
        lines_.first();
        while (!lines_.isEmpty()) lines_.remove();
        t.commit();
    }
    batch_.clear();
    lines_.setFilter("BATCH = ''");
    empno_.clear(), empName_.clear(), code_ = 0, codeName_.clear();
    return true;
}

// ------------------------------------------------------------------ files and listing

std::vector<BatchLineInput> ReadBatchCsv(const std::string& text) {
    std::vector<BatchLineInput> out;
    size_t pos = 0;
    int lineNo = 0;
    bool header = true;
    // Blank lines are skipped but still counted, so error line numbers match the file.
    while (pos < text.size()) {
        size_t e = text.find('\n', pos);
        std::string line = text.substr(pos, e == std::string::npos ? std::string::npos : e - pos);
        pos = e == std::string::npos ? text.size() : e + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (Trim(line).empty()) continue;
        std::vector<std::string> f;
        std::string cur;
        bool quoted = false;
        for (size_t i = 0; i < line.size(); ++i) {
            char c = line[i];
            if (quoted) {
                // Inside quotes, a doubled quote gives one quote and commas are kept. So "a,b",3
                // gives the fields a,b and 3.
                if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') cur += '"', ++i;
                else if (c == '"') quoted = false;
                else cur += c;
            } else if (c == '"') {
                quoted = true;
            } else if (c == ',') {
                f.push_back(cur), cur.clear();
            } else {
                cur += c;
            }
        }
        f.push_back(cur);
        if (header) {
            header = false;
            std::string h;
            // Header names are trimmed and upper-cased, so " empno, Code ,hours,amount" is
            // accepted.
            for (size_t i = 0; i < f.size(); ++i) h += (i ? "," : "") + toUpper(Trim(f[i]));
            if (h != "EMPNO,CODE,HOURS,AMOUNT")
                throw EntryError("line 1: the header must be EMPNO,CODE,HOURS,AMOUNT, not '" + line + "'");
            continue;
        }
        if (f.size() != 4)
            throw EntryError("line " + std::to_string(lineNo) + ": 4 fields are needed (EMPNO,CODE,HOURS,AMOUNT), found " +
                             std::to_string(f.size()));
        // Fields are kept as typed, and Price trims them later.
        out.push_back({f[0], f[1], f[2], f[3]});
    }
    // Empty text, or text with only blank lines, never reaches a header.
    if (header) throw EntryError("line 1: the header EMPNO,CODE,HOURS,AMOUNT is missing");
    return out;
}

std::vector<StoredBatch> ListBatches(TdmPayroll& dm, const std::string& only) {
    std::vector<StoredBatch> out;
    Database& db = dm.db();
    db.flushPending();
    std::string lines = quoteIdent(db.storedName("payrf09")), hdrs = quoteIdent(db.storedName("paybatch"));
    std::string where = only.empty() ? "" : " WHERE BATCH = ?1";
    // Headers give posted 1 with their date, and each batch with stored lines gives posted 0 with
    // no date. Grouping by batch with max marks a batch posted when it has a header and takes the
    // header's date. A batch with lines only is unposted and keeps a default date.
    Stmt b = db.prepare("SELECT BATCH, max(BATCHDATE), max(posted) FROM (SELECT BATCH, BATCHDATE, 1 AS posted FROM " +
                        hdrs + " UNION ALL SELECT DISTINCT BATCH, NULL, 0 FROM " + lines + ")" + where +
                        " GROUP BY BATCH ORDER BY BATCH");
    if (!only.empty()) b.bind(1, Value(only));
    while (b.step()) {
        StoredBatch sb;
        sb.batch = b.column(0).toString();
        if (!b.columnIsNull(1)) sb.date = b.column(1).toDate();
        sb.posted = b.columnInt(2) != 0;
        out.push_back(std::move(sb));
    }
    b.reset();
    // The left joins keep a line whose employee or code is no longer stored, with an empty name.
    Stmt l = db.prepare("SELECT l.EMPNO, e.EMPNAME, l.TRANSCODE, c.FNAME, l.THOURS, l.AMOUNT FROM " + lines +
                        " l LEFT JOIN " + quoteIdent(db.storedName("payrf01")) + " e ON e.EMPNO = l.EMPNO LEFT JOIN " +
                        quoteIdent(db.storedName("payrf03")) + " c ON c.FNO = l.TRANSCODE WHERE l.BATCH = ?1 ORDER BY l.LN");
    for (auto& sb : out) {
        l.bind(1, Value(sb.batch));
        while (l.step()) {
            PricedLine p;
            p.empno = l.column(0).toString();
            p.name = Trim(l.column(1).toString());
            p.code = static_cast<int>(l.columnInt(2));
            p.codeName = Trim(l.column(3).toString());
            p.thours = l.columnDouble(4);
            // An amount line has thours 0, so byHours is taken from a non-zero quantity.
            p.byHours = p.thours != 0;
            p.amount = l.columnDouble(5);
            sb.lines.push_back(std::move(p));
        }
        l.reset();
    }
    return out;
}

}  // namespace zuna

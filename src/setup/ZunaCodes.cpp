/*
 * Sets up pay codes and code lists. A pay-code number from 1 to 60 selects a kind and the state of
 * the form's controls. Transaction rows with amounts in a code's slot are counted, and rules
 * objects hooked onto the table's beforePost and beforeDelete events guard every save and delete.
 * Each add, change or delete runs through a work helper: it opens the table, cancels any pending
 * edit, installs the rules for that call only and runs the change inside one Transaction,
 * cancelling the edit and rethrowing on failure. Code lists follow the same pattern, driven by a
 * static table of list kinds that gives each list's table, code and name fields, numeric flag and
 * the "table.FIELD" references checked before a code is changed or deleted.
 */
#include "setup/ZunaCodes.h"

#include <algorithm>
#include <cctype>

#include "app/fmVarGlobal.h"

namespace zuna {

// ------------------------------------------------------------------ form state

const char* PayCodeKindCaption(PayCodeKind k) {
    switch (k) {
        case PayCodeKind::Earnings: return "Earnings";
        case PayCodeKind::Deductions: return "Deductions";
        case PayCodeKind::Loans: return "Loans";
        case PayCodeKind::Savings: return "Savings";
    }
    // Reached only for a value outside the four enumerators.
    return "";
}

// The ranges are checked from the top, so zero and negative numbers count as Earnings and anything
// above 60 counts as Loans: 45 gives Loans, 61 also gives Loans.
PayCodeKind PayCodeKindOf(int fno) {
    if (fno <= 25) return PayCodeKind::Earnings;
    if (fno <= 40) return PayCodeKind::Deductions;
    if (fno <= 50) return PayCodeKind::Loans;
    if (fno <= 60) return PayCodeKind::Savings;
    return PayCodeKind::Loans;
}

PayCodeFormState PayCodeState(int fno) {
    PayCodeFormState s;  // the reset state: "Taxable", "Changes" and "Rate" enabled, interest off
    s.kind = PayCodeKindOf(fno);
    if (fno <= 25) {
        s.taxableEnabled = true;
    } else if (fno <= 40) {
        s.taxableEnabled = false;
    } else if (fno <= 50) {
        // Loan codes 41 to 50 show the loan type and link, relabel the taxable box, and put the
        // interest-rate box in front of "Rate".
        s.loanTypeVisible = s.linkToVisible = true;
        s.taxableEnabled = false;
        s.taxableCaption = "Interest ?";
        s.factorEnabled = s.factorInFront = false;
        s.interestEnabled = true;
        s.changesEnabled = false;
    } else {
        s.taxableEnabled = s.changesEnabled = false;
    }
    return s;
}

// ------------------------------------------------------------------ pay codes

long long PayCodeHolders(Database& db, int fno) {
    // Maps the code number to its columns in payrf00: 30 gives D5, 45 gives L5, LN5, LBAL5, I5 and
    // IBAL5, and 55 gives S5 and SBAL5.
    std::vector<std::string> fields;
    if (fno >= 1 && fno <= 25) {
        fields = {"E" + std::to_string(fno)};
    } else if (fno >= 26 && fno <= 40) {
        fields = {"D" + std::to_string(fno - 25)};
    } else if (fno >= 41 && fno <= 50) {
        const std::string n = std::to_string(fno - 40);
        fields = {"L" + n, "LN" + n, "LBAL" + n, "I" + n, "IBAL" + n};
    } else if (fno >= 51 && fno <= 60) {
        const std::string n = std::to_string(fno - 50);
        fields = {"S" + n, "SBAL" + n};
    } else {
        // A number outside 1 to 60 has no slot, so no query is run.
        return 0;
    }
    std::string where;
    // The conditions are joined with OR and COALESCE turns nulls into zero, so a row counts once
    // however many of its fields are non-zero.
    for (const auto& f : fields) where += (where.empty() ? "" : " OR ") + ("COALESCE(" + quoteIdent(f) + ",0) <> 0");
    return CountRows(db, "payrf00", where, Value());
}

namespace {

std::string heldMessage(int fno, long long holders, const char* what) {
    return "Pay code " + std::to_string(fno) + " is held by " + CountOf(holders, "employee") +
           " in this month's transactions: it cannot be " + what;
}

// FNO of the stored row behind the current record (the value before this edit).
std::optional<int> storedFno(Table& t) {
    // StoredValue gives the field as stored, so FNO before the current edit; a missing or null
    // value means no stored number.
    const std::optional<Value> v = StoredValue(t, "FNO");
    if (!v || v->isNull()) return std::nullopt;
    return static_cast<int>(v->toInt());
}

}  // namespace

PayCodeRules::PayCodeRules(Table& t) {
    // The lambda holds the table by reference, so this rules object must not outlive the table.
    post_ = std::make_unique<ChainedEvent>(t.beforePost, [&t](Dataset&) {
        if (t.isNull("FNO") || t.asInteger("FNO") < 1) throw SetupRefused(kInvalidCode);
        const int fno = static_cast<int>(t.asInteger("FNO"));
        if (fno > 60) throw SetupRefused("Pay codes run from 1 to 60: code " + std::to_string(fno) + " has no slot");
        // A stored number is read only in Edit state; on insert there is none, so the duplicate
        // check always runs.
        std::optional<int> old = t.state() == DatasetState::Edit ? storedFno(t) : std::nullopt;
        // An unchanged number skips every later check, so saving other fields does not find the
        // row itself as a duplicate.
        if (old && *old == fno) return;
        if (CountRows(t.database(), "payrf03", "FNO = :v", Value(fno)) > 0)
            throw SetupRefused("Pay code " + std::to_string(fno) + " already exists");
        // Renumbering is checked after the duplicate test: renumbering 12 to 14 is refused if 14
        // exists, and otherwise refused while any employee holds a non-zero E12.
        if (old) {
            long long held = PayCodeHolders(t.database(), *old);
            if (held > 0) throw SetupRefused(heldMessage(*old, held, "renumbered"));
        }
    });
    del_ = std::make_unique<ChainedEvent>(t.beforeDelete, [&t](Dataset&) {
        std::optional<int> fno = storedFno(t);
        // A row with no stored number may be deleted without a check.
        if (!fno) return;
        long long held = PayCodeHolders(t.database(), *fno);
        if (held > 0) throw SetupRefused(heldMessage(*fno, held, "deleted"));
    });
}

int ParsePayCodeNumber(const std::string& text) {
    double v = 0;
    std::string t = Trim(text);
    // The text must be a whole number within 16-bit signed range: "3.5" and "70000" get the
    // conversion message and "0" gets kInvalidCode. A number above 60 passes here and is refused
    // later by the post rule.
    if (!parseNumber(t, v) || v != static_cast<double>(static_cast<long long>(v)) || v > 32767 || v < -32768)
        throw SetupRefused("'" + t + "' is not a valid integer value");
    if (v < 1) throw SetupRefused(kInvalidCode);
    return static_cast<int>(v);
}

namespace {

// Writes only the fields that are set; unset optionals leave the row's current or default value.
void applySpec(Table& t, const PayCodeFields& s) {
    if (s.name) t.setString("FNAME", *s.name);
    if (s.taxable) t.setBoolean("TAXABLE", *s.taxable);
    if (s.changes) t.setBoolean("RECUR", *s.changes);
    if (s.input) {
        // The input is trimmed and capitalised, then must be exactly one of the letters: "k"
        // becomes "K" and "KH" is refused.
        std::string in = toUpper(Trim(*s.input));
        if (in.size() != 1 || std::string("KHDMCR").find(in) == std::string::npos)
            throw SetupRefused("The input type must be one of K, H, D, M, C, R, not '" + *s.input + "'");
        t.setString("REC_TYPE", in);
    }
    if (s.factor) t.setFloat("FACTOR", *s.factor);
    if (s.interest) t.setFloat("INTRATE", *s.interest);
    if (s.loanType) {
        std::string lt = Trim(*s.loanType);
        if (lt != "0" && lt != "1" && lt != "2") throw SetupRefused("The loan type must be 0, 1 or 2, not '" + lt + "'");
        t.setString("LOAN_TYPE", lt);
    }
    if (s.link) {
        // A link of 0 clears LINKTO to null; any other value must lie from 50 to 60.
        if (*s.link != 0 && (*s.link < 50 || *s.link > 60))
            throw SetupRefused("A loan is linked to a savings or pension code 50 to 60, not " + std::to_string(*s.link));
        if (*s.link == 0) t.setNull("LINKTO");
        else t.setInteger("LINKTO", *s.link);
    }
}

bool locateCode(Table& t, int fno) { return t.locate("FNO", Value(fno)); }

// Runs one change of the shared pay codes under the rules, in one transaction; a refusal
// leaves the table as it was and the dataset browsing.
template <class F>
void payCodeWork(TdmPayroll& dm, F&& work) {
    Table& t = dm.Paycodes;
    if (!t.active()) t.open();
    // Cancels an edit left pending so that append, edit or remove starts from browse state.
    if (t.editing()) t.cancel();
    // The rules are hooked only while this function runs and are removed when it returns or
    // rethrows.
    PayCodeRules rules(t);
    Transaction tr(dm.db());
    try {
        work(t);
        tr.commit();
    } catch (...) {
        // A failed post leaves the row in edit state; cancelling puts the dataset back to browsing
        // before the error is passed on.
        if (t.editing()) t.cancel();
        throw;
    }
}

}  // namespace

void addPayCode(TdmPayroll& dm, const PayCodeFields& s) {
    // Checked before the table is touched; numbers above 60 are left to the post rule.
    if (s.fno < 1) throw SetupRefused(kInvalidCode);
    payCodeWork(dm, [&](Table& t) {
        t.append();
        t.setInteger("FNO", s.fno);
        applySpec(t, s);
        t.post();
    });
}

void setPayCode(TdmPayroll& dm, const PayCodeFields& s) {
    payCodeWork(dm, [&](Table& t) {
        // locate moves the cursor to the code's row, which edit then changes.
        if (!locateCode(t, s.fno)) throw SetupRefused("There is no pay code " + std::to_string(s.fno));
        t.edit();
        applySpec(t, s);
        t.post();
    });
}

void deletePayCode(TdmPayroll& dm, int fno) {
    payCodeWork(dm, [&](Table& t) {
        if (!locateCode(t, fno)) throw SetupRefused("There is no pay code " + std::to_string(fno));
        // remove fires beforeDelete, so codes still held by employees are refused there.
        t.remove();
    });
}

// ------------------------------------------------------------------ code lists

const std::vector<CodeListKind>& CodeListKinds() {
    // Entries give kind, page, table, code field, name field, numeric flag, the two captions and
    // the references. Only benefits use numeric codes.
    static const std::vector<CodeListKind> k = {
        {"branch", "Branches", "PayBranch", "CODE", "DESCRIPTION", false, "Code", "Description", {"payrf01.EMPBRCH"}},
        {"department", "Departments", "paydept", "CODE", "DEPARTMENT", false, "Department Code", "Department",
         {"payrf01.EMPDEPT"}},
        {"section", "Sections", "paysect", "CODE", "SECTION", false, "Section Code", "Section", {"payrf01.EMPSECT"}},
        {"jobgroup", "JobGroup", "payjobt", "CODE", "JOBTITLE", false, "Job Group", "Description",
         {"payrf01.EMPJOBT", "payusrs.JOBGROUP"}},
        {"benefit", "Benefits", "payrf06", "CODE", "DESCRIPTION", true, "Benefit Code", "Benefit", {"payrf07.CODE"}},
        {"course", "Courses", "payrf13", "Code", "Description", false, "Code", "Description", {"payrf10.Code"}},
        {"academic", "Academics", "payrf15", "Code", "Description", false, "Code", "Description", {"payrf11.Code"}},
    };
    return k;
}

const CodeListKind* FindCodeListKind(const std::string& kind) {
    for (const auto& k : CodeListKinds())
        if (iequals(k.kind, kind) || iequals(k.page, kind)) return &k;
    return nullptr;
}

Table& CodeListTable(TdmPayroll& dm, const CodeListKind& k) {
    Table* t = dm.tableByName(k.table);
    if (!t) throw EngineError("No table " + k.table);
    return *t;
}

// Adds up the matching rows across every reference. Text codes are compared trimmed and in
// capitals on both sides, so " abc" matches "ABC".
long long CodeListUsers(Database& db, const CodeListKind& k, const Value& code) {
    long long n = 0;
    for (const auto& ref : k.references) {
        auto dot = ref.find('.');
        const std::string table = ref.substr(0, dot), field = quoteIdent(ref.substr(dot + 1));
        if (k.numericCode) n += CountRows(db, table, field + " = :v", code);
        else n += CountRows(db, table, "UPPER(TRIM(" + field + ")) = UPPER(TRIM(:v))", code);
    }
    return n;
}

namespace {

std::optional<Value> storedCode(Table& t, const CodeListKind& k) { return StoredValue(t, k.codeField); }

std::string codeText(const Value& v) { return Trim(v.toString()); }

std::string usedMessage(const CodeListKind& k, const std::string& code, long long users, const char* what) {
    return "The " + k.kind + " code " + code + " is used by " + CountOf(users, "record") + ": it cannot be " + what;
}

}  // namespace

CodeListRules::CodeListRules(Table& t, const CodeListKind& k) {
    // k is copied into the lambda and the table is held by reference.
    post_ = std::make_unique<ChainedEvent>(t.beforePost, [&t, k](Dataset&) {
        Value code = t.value(k.codeField);
        if (k.numericCode) {
            if (code.isNull() || code.toInt() < 1) throw SetupRefused(kInvalidCode);
        } else {
            std::string c = codeText(code);
            if (c.empty()) throw SetupRefused(kInvalidCode);
            // The code is stored trimmed, and that trimmed value is used for the checks below.
            if (c != code.toString()) t.setString(k.codeField, c);  // kept without blanks around
            code = Value(c);
        }
        std::optional<Value> old = t.state() == DatasetState::Edit ? storedCode(t, k) : std::nullopt;
        // Text codes count as unchanged when they match after trimming, ignoring case, so renaming
        // "abc" to "ABC" skips the duplicate query.
        const bool same = old && (k.numericCode ? old->toInt() == code.toInt()
                                                : iequals(codeText(*old), codeText(code)));
        if (!same) {
            const std::string cond = k.numericCode ? quoteIdent(k.codeField) + " = :v"
                                                   : "UPPER(TRIM(" + quoteIdent(k.codeField) + ")) = UPPER(:v)";
            long long dup = CountRows(t.database(), k.table, cond, code);
            if (dup > 0) throw SetupRefused("The " + k.kind + " code " + codeText(code) + " already exists");
        }
        // This comparison is case-sensitive: "abc" to "ABC" still counts as a change, so the
        // references are counted and the save is refused if any exist.
        if (old && !(old->isNull()) && codeText(*old) != codeText(code)) {
            long long users = CodeListUsers(t.database(), k, *old);
            if (users > 0) throw SetupRefused(usedMessage(k, codeText(*old), users, "changed"));
        }
    });
    del_ = std::make_unique<ChainedEvent>(t.beforeDelete, [&t, k](Dataset&) {
        // Checks the stored code, not the edited one; a row with a null code may be deleted.
        std::optional<Value> code = storedCode(t, k);
        if (!code || code->isNull()) return;
        long long users = CodeListUsers(t.database(), k, *code);
        if (users > 0) throw SetupRefused(usedMessage(k, codeText(*code), users, "deleted"));
    });
}

std::vector<CodeListEntry> ListCodes(TdmPayroll& dm, const CodeListKind& k) {
    // Uses a dataset of its own, so the shared table's cursor does not move.
    Table t(dm.db(), k.table);
    t.open();
    std::vector<CodeListEntry> out;
    for (t.first(); !t.eof(); t.next()) {
        CodeListEntry e;
        e.code = codeText(t.value(k.codeField));
        e.name = t.asString(k.nameField);
        if (k.numericCode) {
            // RATE and FACTOR are read only for numeric lists, that is benefits.
            e.rate = t.asFloat("RATE");
            e.factor = t.asFloat("FACTOR");
        }
        out.push_back(e);
    }
    std::sort(out.begin(), out.end(), [&k](const CodeListEntry& a, const CodeListEntry& b) {
        // Numeric codes sort by value, so "10" comes after "9"; text codes sort byte by byte, so
        // "B" comes before "a".
        if (k.numericCode) return std::atoll(a.code.c_str()) < std::atoll(b.code.c_str());
        return a.code < b.code;
    });
    return out;
}

namespace {

Value codeValue(const CodeListKind& k, const std::string& code) {
    if (!k.numericCode) return Value(Trim(code));
    double v = 0;
    // Accepts any whole number with no 16-bit limit: "2.0" gives 2. Text codes are only trimmed
    // here, and an empty one is refused by the post rule.
    if (!parseNumber(code, v) || v != static_cast<double>(static_cast<long long>(v)))
        throw SetupRefused("'" + Trim(code) + "' is not a valid integer value");
    if (v < 1) throw SetupRefused(kInvalidCode);
    return Value(static_cast<long long>(v));
}

template <class F>
void codeWork(TdmPayroll& dm, const CodeListKind& k, F&& work) {
    Table& t = CodeListTable(dm, k);
    if (!t.active()) t.open();
    if (t.editing()) t.cancel();
    CodeListRules rules(t, k);
    Transaction tr(dm.db());
    try {
        work(t);
        tr.commit();
    } catch (...) {
        if (t.editing()) t.cancel();
        throw;
    }
}

}  // namespace

void addCode(TdmPayroll& dm, const CodeListKind& k, const CodeListEntry& e) {
    // The code is converted before codeWork, so bad text is refused before the table is opened.
    Value code = codeValue(k, e.code);
    codeWork(dm, k, [&](Table& t) {
        t.append();
        t.setValue(k.codeField, code);
        t.setString(k.nameField, e.name);
        if (k.numericCode) {
            if (e.rate) t.setFloat("RATE", *e.rate);
            if (e.factor) t.setFloat("FACTOR", *e.factor);
        }
        t.post();
    });
}

void deleteCode(TdmPayroll& dm, const CodeListKind& k, const std::string& codeText_) {
    Value code = codeValue(k, codeText_);
    codeWork(dm, k, [&](Table& t) {
        bool found = false;
        // Finds the row by scanning from the first: numerically for numeric lists, otherwise
        // trimmed and ignoring case, so " abc " finds "ABC".
        for (t.first(); !t.eof(); t.next()) {
            Value v = t.value(k.codeField);
            if (k.numericCode ? v.toInt() == code.toInt() : iequals(codeText(v), code.toString())) {
                found = true;
                break;
            }
        }
        if (!found) throw SetupRefused("There is no " + k.kind + " code " + code.toString());
        // Removes the row the scan stopped on, which fires the delete rule's reference check.
        t.remove();
    });
}

}  // namespace zuna

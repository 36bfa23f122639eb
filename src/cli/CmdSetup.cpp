// zuna setup, users, paycode, taxtable, bank, branch, codes: company setup from the command line,
// through the same logic as the setup windows and behind the same rights and gates.
#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "app/Session.h"
#include "app/fmVarGlobal.h"
#include "cli/Cli.h"
#include "setup/ZunaCodes.h"
#include "setup/Zunasetup.h"
#include "setup/Zunatables.h"
#include "setup/fmBankentry.h"
#include "setup/fmMainBank.h"

namespace zuna::cli {

namespace {

// The window of a command is reached through the Tools menu (MENU2) and, where it has one, its
// own item's right.
void requireRights(TdmPayroll& dm, std::initializer_list<int> flags, const std::string& what) {
    // Every flag in the list must be set in the current user's row of payusrs, read through a
    // fresh Table: {2, 10} needs both MENU2 and MENU10. A user missing from the table, or any
    // cleared flag, stops the command with exit code 1 before any setup logic runs. The message
    // names the command, not the flag.
    const std::string user = fmVarGlobal().CurrentUser;
    Table users(dm.db(), "payusrs");
    users.open();
    if (!users.locate("USER", Value(user))) throw CliError("The user " + user + " is not in the users table", 1);
    for (int f : flags)
        if (!users.asBoolean("MENU" + std::to_string(f)))
            throw CliError("The user " + user + " has no right to the " + what + " command", 1);
}

// A missing --manager-password is a usage error with exit code 2, and a wrong one is a refusal
// with exit code 1. The gate needs the open session dm, so callers open the session first. The
// text is upper-cased before the check, so 'secret' and 'SECRET' are the same password here.
void managerGate(Context& c, TdmPayroll& dm, const std::string& cmd) {
    if (!c.args.has("manager-password"))
        throw CliError(cmd + " needs the manager password: --manager-password PW", 2);
    // The password box turns every letter into a capital.
    if (!PasswordGate(dm, GatePassword::Manager, toUpper(c.args.get("manager-password"))))
        throw CliError(kNoAccessRights, 1);
}

// The first positional argument is the action. It must equal one of the allowed words exactly,
// case included, so 'List' is refused. The returned copy stays valid even if c.args is replaced
// later, as usersCmd does.
std::string sub(Context& c, const std::string& cmd, std::initializer_list<const char*> allowed) {
    if (c.args.positional.empty()) throw CliError(cmd + ": say what to do (zuna " + cmd + " --help)", 2);
    const std::string s = c.args.positional.front();
    for (const char* a : allowed)
        if (s == a) return s;
    throw CliError(cmd + ": unknown action '" + s + "' (zuna " + cmd + " --help)", 2);
}

// Positional 0 is always the action picked by sub, so operands start at index 1. The returned
// reference points into c.args.positional and is only good while that vector is left alone.
const std::string& positional(Context& c, size_t i, const std::string& what) {
    if (c.args.positional.size() <= i) throw CliError("missing " + what, 2);
    return c.args.positional[i];
}

// n counts the action too: noMorePositionals(c, 2) allows the action and one operand, and a third
// word is reported by its text with exit code 2.
void noMorePositionals(Context& c, size_t n) {
    if (c.args.positional.size() > n)
        throw CliError("unexpected argument '" + c.args.positional[n] + "'", 2);
}

// Runs the setup logic; its refusals are one line and a non-zero exit.
template <class F>
void refusalsToErrors(F&& work) {
    // Only SetupRefused turns into exit code 1. A CliError thrown inside work, such as a usage
    // check made there, passes through with its own exit code.
    try {
        work();
    } catch (const SetupRefused& e) {
        throw CliError(e.what(), 1);
    }
}

// Each positional from index from on is split at its first '=', so 'NOTE=a=b' sets NOTE to 'a=b'
// and 'NOTE=' gives an empty value. A word with no '=', a word starting with '=', or no words at
// all is a usage error.
std::vector<std::pair<std::string, std::string>> assignments(Context& c, size_t from) {
    std::vector<std::pair<std::string, std::string>> a;
    for (size_t i = from; i < c.args.positional.size(); ++i) {
        const std::string& s = c.args.positional[i];
        auto eq = s.find('=');
        if (eq == std::string::npos || eq == 0) throw CliError("expected FIELD=VALUE, found '" + s + "'", 2);
        a.emplace_back(s.substr(0, eq), s.substr(eq + 1));
    }
    if (a.empty()) throw CliError("nothing to set: give FIELD=VALUE", 2);
    return a;
}

int parseInt(const std::string& text, const std::string& what, int lo, int hi) {
    double v = 0;
    if (!parseNumber(text, v) || v != static_cast<double>(static_cast<long long>(v)) || v < lo || v > hi)
        throw CliError(what + " must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi) +
                           ", not '" + text + "'",
                       2);
    return static_cast<int>(v);
}

// Any text parseNumber accepts is taken as it is; no range is checked here.
double parseDouble(const std::string& text, const std::string& what) {
    double v = 0;
    if (!parseNumber(text, v)) throw CliError("'" + text + "' is not a valid floating point value for " + what, 2);
    return v;
}

// Case and surrounding blanks are ignored, so ' YES ' is true. Only yes, true, no and false are
// accepted, and what names the option without its leading dashes.
bool parseYesNo(const std::string& text, const std::string& what) {
    const std::string t = toLower(Trim(text));
    if (t == "yes" || t == "true") return true;
    if (t == "no" || t == "false") return false;
    throw CliError("--" + what + " takes yes or no, not '" + text + "'", 2);
}

// Prints one key=value line per pair, in the order the setup logic returned them.
void printPairs(Context& c, const std::vector<std::pair<std::string, std::string>>& p) {
    for (const auto& [k, v] : p) c.out << k << "=" << v << "\n";
}

// ------------------------------------------------------------------ setup

int setupCmd(Context& c) {
    // The session opens only after the action word is accepted, so a wrong action fails without
    // logging in.
    const std::string what = sub(c, "setup", {"show", "set"});
    TdmPayroll& dm = c.session();
    if (what == "show") {
        noMorePositionals(c, 1);
        printPairs(c, ShowSystemParameters(dm));
        return 0;
    }
    // For set, every field name passes SetupFieldRefusal before the manager password is asked for,
    // so a wrong field name is a usage error even without the password. Only then does
    // SetSystemParameters run, with its refusals turned into exit code 1.
    auto a = assignments(c, 1);
    for (const auto& [k, v] : a)
        if (std::string why = SetupFieldRefusal(k); !why.empty()) throw CliError(why, 2);
    managerGate(c, dm, "setup set");
    refusalsToErrors([&] { SetSystemParameters(dm, a); });
    // The count is of FIELD=VALUE words given: 1 prints 'field', 3 prints 'fields'.
    c.out << "System parameters saved (" << a.size() << (a.size() == 1 ? " field" : " fields") << ")\n";
    return 0;
}

// ------------------------------------------------------------------ users

std::vector<int> flagList(const std::string& list, const std::string& opt) {
    // The list is split at commas and blank items are skipped, so 'MENU3,,MENU7' gives {3, 7} and
    // an empty list gives nothing. ParseMenuFlag returns 0 for anything that is not a right flag,
    // and that is refused with exit code 2.
    std::vector<int> out;
    std::stringstream ss(list);
    std::string item;
    while (std::getline(ss, item, ',')) {
        if (Trim(item).empty()) continue;
        int n = ParseMenuFlag(item);
        if (!n) throw CliError("--" + opt + ": '" + item + "' is not a right flag MENU1 to MENU100", 2);
        out.push_back(n);
    }
    return out;
}

// Only options present on the command line overwrite fields, so set keeps whatever it does not
// name. --allow is applied before --deny, so a flag named in both ends up denied. The menu array
// is indexed directly by the flag number.
void applyUserOptions(Context& c, UserRecord& u) {
    if (c.args.has("password")) u.password = c.args.get("password");
    if (c.args.has("name")) u.name = c.args.get("name");
    if (c.args.has("category")) u.category = c.args.get("category");
    if (c.args.has("level")) u.level = parseInt(c.args.get("level"), "--level", 0, 9);
    if (c.args.has("jobgroup")) u.jobGroup = c.args.get("jobgroup");
    for (int n : flagList(c.args.get("allow"), "allow")) u.menu[static_cast<size_t>(n)] = true;
    for (int n : flagList(c.args.get("deny"), "deny")) u.menu[static_cast<size_t>(n)] = false;
}

int usersCmd(Context& c) {
    const std::string what = sub(c, "users", {"list", "add", "set", "delete"});
    // Here --password is the password of the user being added or changed; the command itself logs
    // in with $ZUNA_USER and $ZUNA_PASSWORD.
    Args loginArgs = c.args;
    // For add and set, --password belongs to the record being written. It is accepted only when
    // $ZUNA_PASSWORD is set for the login, and it is removed from c.args while the session opens.
    if (what == "add" || what == "set") {
        if (c.args.has("password") && !std::getenv("ZUNA_PASSWORD"))
            throw CliError("users " + what + ": --password is the user's new password; log in with $ZUNA_USER and "
                           "$ZUNA_PASSWORD",
                           2);
        c.args.options.erase("password");
    }
    TdmPayroll& dm = c.session();
    // The saved arguments come back right after the session is open, so applyUserOptions still
    // sees the new password.
    c.args = loginArgs;
    // All four actions, list included, need the manager password, and it is checked only after the
    // session is open.
    managerGate(c, dm, "users");
    if (what == "list") {
        noMorePositionals(c, 1);
        for (const auto& u : ListUsers(dm)) {
            std::string rights;
            // Rights are listed as the set flags in ascending order, e.g. 'MENU2,MENU10'. A user
            // with none prints an empty rights field.
            for (int n = 1; n <= 100; ++n)
                if (u.menu[static_cast<size_t>(n)]) rights += (rights.empty() ? "MENU" : ",MENU") + std::to_string(n);
            c.out << u.user << "\tname=" << u.name << "\tcategory=" << u.category << "\tlevel=" << u.level
                  << "\tjobgroup=" << u.jobGroup << "\trights=" << rights << "\n";
        }
        return 0;
    }
    // The user's name is the only operand of add, set and delete. The messages below show it
    // trimmed and in capitals.
    const std::string name = positional(c, 1, "the user's name");
    noMorePositionals(c, 2);
    refusalsToErrors([&] {
        if (what == "add") {
            // A new record starts with the name as both login and full name, and with category A;
            // the options then overwrite any of these. This usage error is thrown inside
            // refusalsToErrors and keeps exit code 2.
            if (!c.args.has("password")) throw CliError("users add needs --password PW", 2);
            UserRecord u;
            u.user = name;
            u.name = name;
            u.category = "A";
            applyUserOptions(c, u);
            addUser(dm, u);
            c.out << "Added user " << toUpper(Trim(name)) << "\n";
        } else if (what == "set") {
            // set reads the stored record, overlays the given options and writes the record back
            // under the name given, so fields not named keep their stored values.
            UserRecord u = FindUser(dm, name);
            applyUserOptions(c, u);
            setUser(dm, name, u);
            c.out << "Changed user " << toUpper(Trim(name)) << "\n";
        } else {
            deleteUser(dm, name);
            c.out << "Deleted user " << toUpper(Trim(name)) << "\n";
        }
    });
    return 0;
}

// ------------------------------------------------------------------ pay codes

int paycodeCmd(Context& c) {
    const std::string what = sub(c, "paycode", {"list", "add", "set", "delete"});
    TdmPayroll& dm = c.session();
    // Pay codes need MENU2 and MENU10, the same rights as the codes command.
    requireRights(dm, {2, 10}, "Codes");
    if (what == "list") {
        noMorePositionals(c, 1);
        Table& t = dm.Paycodes;  // the user's view: codes that change monthly unless full rights
        // The list walks dm.Paycodes from its first row and prints one tab-separated line per
        // code. The kind caption is derived from the code number alone through PayCodeKindOf.
        for (t.first(); !t.eof(); t.next()) {
            int fno = static_cast<int>(t.asInteger("FNO"));
            c.out << fno << "\t" << t.asString("FNAME") << "\t" << PayCodeKindCaption(PayCodeKindOf(fno))
                  << "\ttaxable=" << (t.asBoolean("TAXABLE") ? "yes" : "no")
                  << "\tchanges=" << (t.asBoolean("RECUR") ? "yes" : "no") << "\tinput=" << t.asString("REC_TYPE")
                  << "\tfactor=" << t.value("FACTOR").toString() << "\tinterest=" << t.value("INTRATE").toString()
                  << "\tloan-type=" << t.asString("LOAN_TYPE") << "\tlink=" << t.value("LINKTO").toString() << "\n";
        }
        return 0;
    }
    const std::string fnoText = positional(c, 1, "the pay code number FNO");
    noMorePositionals(c, 2);
    int fno = 0;
    // A pay code number the setup logic refuses is a usage error here, exit code 2, not a refusal.
    try {
        fno = ParsePayCodeNumber(fnoText);
    } catch (const SetupRefused& e) {
        throw CliError(e.what(), 2);
    }
    // Numbers above 60 are refused here: 61 has no slot.
    if (fno > 60) throw CliError("Pay codes run from 1 to 60: code " + std::to_string(fno) + " has no slot", 2);
    // Only options given on the command line are set in s, and the rest stay unset for addPayCode
    // or setPayCode. Every option is checked before the action branches, so a bad --input fails
    // even on delete, which uses only the number.
    PayCodeFields s;
    s.fno = fno;
    if (c.args.has("name")) s.name = c.args.get("name");
    if (c.args.has("taxable")) s.taxable = parseYesNo(c.args.get("taxable"), "taxable");
    if (c.args.has("changes")) s.changes = parseYesNo(c.args.get("changes"), "changes");
    if (c.args.has("input")) {
        std::string in = toUpper(Trim(c.args.get("input")));
        // The input type is trimmed and upper-cased before the check, so ' k ' is stored as 'K'.
        // Exactly one of the six letters is accepted.
        if (in.size() != 1 || std::string("KHDMCR").find(in) == std::string::npos)
            throw CliError("--input takes K, H, D, M, C or R, not '" + c.args.get("input") + "'", 2);
        s.input = in;
    }
    if (c.args.has("factor")) s.factor = parseDouble(c.args.get("factor"), "--factor");
    if (c.args.has("interest")) s.interest = parseDouble(c.args.get("interest"), "--interest");
    if (c.args.has("loan-type")) {
        std::string lt = Trim(c.args.get("loan-type"));
        // Only the exact texts 0, 1 and 2 after trimming are accepted; '01' is refused.
        if (lt != "0" && lt != "1" && lt != "2") throw CliError("--loan-type takes 0, 1 or 2, not '" + lt + "'", 2);
        s.loanType = lt;
    }
    if (c.args.has("link")) {
        // --link takes 0 or a code from 50 to 60. For example, 55 passes, 45 passes the 0..60
        // range check but is refused here, and 61 fails the range check.
        int l = parseInt(c.args.get("link"), "--link", 0, 60);
        if (l != 0 && l < 50) throw CliError("--link names a savings or pension code 50 to 60, not " + std::to_string(l), 2);
        s.link = l;
    }
    refusalsToErrors([&] {
        if (what == "add") {
            // add needs a name. This check sits inside refusalsToErrors but stays a usage error
            // with exit code 2.
            if (!s.name) throw CliError("paycode add needs --name NAME", 2);
            addPayCode(dm, s);
            c.out << "Added pay code " << fno << "\n";
        } else if (what == "set") {
            setPayCode(dm, s);
            c.out << "Changed pay code " << fno << "\n";
        } else {
            deletePayCode(dm, fno);
            c.out << "Deleted pay code " << fno << "\n";
        }
    });
    return 0;
}

// ------------------------------------------------------------------ tax tables

int taxtableCmd(Context& c) {
    const std::string what = sub(c, "taxtable", {"show", "set", "nhif", "lasc"});
    TdmPayroll& dm = c.session();
    // Tax tables need MENU2 and MENU9.
    requireRights(dm, {2, 9}, "Tables");
    // TaxTablesLogic is built inside refusalsToErrors, so refusals from its constructor as well as
    // from its methods become exit code 1.
    refusalsToErrors([&] {
        TaxTablesLogic t(dm);
        if (what == "show") {
            noMorePositionals(c, 1);
            printPairs(c, t.ShowFields());
        } else if (what == "set") {
            // Every positional after the action must be a FIELD=VALUE word.
            auto a = assignments(c, 1);
            t.SetFields(a);
            c.out << "Tax tables of " << t.country() << " saved\n";
        } else {
            const std::string file = positional(c, 1, "the CSV file of From,To,Rate rows");
            noMorePositionals(c, 2);
            if (what == "nhif") {
                // ReadBandCsv is given the number of bands the table holds, and the message
                // reports that count.
                t.SaveNhif(ReadBandCsv(file, kNhifBands));
                c.out << "NHIF bands saved (" << kNhifBands << ")\n";
            } else {
                t.SaveLasc(ReadBandCsv(file, kLascBands));
                c.out << "LASC bands saved (" << kLascBands << ")\n";
            }
        }
    });
    return 0;
}

// ------------------------------------------------------------------ banks and branches

int bankCmd(Context& c) {
    const std::string what = sub(c, "bank", {"add", "list", "delete"});
    TdmPayroll& dm = c.session();
    // Banks need MENU2 and MENU11.
    requireRights(dm, {2, 11}, "Bank Entry");
    refusalsToErrors([&] {
        if (what == "list") {
            noMorePositionals(c, 1);
            for (const auto& b : ListBanks(dm)) c.out << b.code << "\t" << b.name << "\t" << b.abbr << "\n";
        } else if (what == "add") {
            // The three operands are read as CODE, NAME, ABBR. A braced initializer evaluates left
            // to right, so the first missing operand is the one reported.
            BankEntry b{positional(c, 1, "the bank CODE"), positional(c, 2, "the bank NAME"),
                        positional(c, 3, "the bank ABBR")};
            noMorePositionals(c, 4);
            addBank(dm, b);
            c.out << "Added bank " << Trim(b.code) << "\n";
        } else {
            const std::string code = positional(c, 1, "the bank CODE");
            noMorePositionals(c, 2);
            deleteBank(dm, code);
            c.out << "Deleted bank " << Trim(code) << "\n";
        }
    });
    return 0;
}

int branchCmd(Context& c) {
    const std::string what = sub(c, "branch", {"add", "list", "delete"});
    TdmPayroll& dm = c.session();
    // Bank branches need only MENU2.
    requireRights(dm, {2}, "Bank Branches");
    refusalsToErrors([&] {
        if (what == "list") {
            noMorePositionals(c, 1);
            for (const auto& b : ListBranches(dm))
                c.out << b.ref << "\t" << b.bank << "\t" << b.code << "\t" << b.branch << "\t" << b.address1
                      << (b.address2.empty() ? "" : ", " + b.address2) << "\n";
        } else if (what == "add") {
            // add takes no operands. bank, code and branch come as options and must all be
            // present, while --address may be left out.
            noMorePositionals(c, 1);
            for (const char* o : {"bank", "code", "branch"})
                if (!c.args.has(o)) throw CliError(std::string("branch add needs --") + o, 2);
            std::string ref = addBranch(dm, c.args.get("bank"), c.args.get("code"), c.args.get("branch"),
                                        c.args.get("address"));
            // addBranch returns the internal reference it gave the branch, printed alone on its
            // line; delete takes that reference.
            c.out << ref << "\n";
        } else {
            const std::string ref = positional(c, 1, "the internal reference REF");
            noMorePositionals(c, 2);
            deleteBranch(dm, ref);
            c.out << "Deleted bank branch " << Trim(ref) << "\n";
        }
    });
    return 0;
}

// ------------------------------------------------------------------ code lists

int codesCmd(Context& c) {
    const std::string what = sub(c, "codes", {"list", "add", "delete"});
    // KIND is checked before the session opens. FindCodeListKind resolves the word, but a word
    // that matches only the page name of a kind, not its kind name, is refused. Because && binds
    // tighter than ||, the condition reads: no kind, or a match by page only.
    const std::string kindText = positional(c, 1, "KIND (department, section, jobgroup, branch, benefit, course, academic)");
    const CodeListKind* k = FindCodeListKind(kindText);
    if (!k || iequals(kindText, k->page) && !iequals(kindText, k->kind))
        throw CliError("unknown KIND '" + kindText + "': department, section, jobgroup, branch, benefit, course or academic", 2);
    // --factor is accepted only for kinds with numeric codes, which the message calls benefit
    // codes, and it is checked before the session opens.
    if (c.args.has("factor") && !k->numericCode) throw CliError("--factor belongs to benefit codes only", 2);
    TdmPayroll& dm = c.session();
    // Code lists need MENU2 and MENU10.
    requireRights(dm, {2, 10}, "Codes");
    refusalsToErrors([&] {
        if (what == "list") {
            noMorePositionals(c, 2);
            // list takes only the action and KIND. Rate and factor are printed only for entries
            // that carry a rate, and the factor is then read as well.
            for (const auto& e : ListCodes(dm, *k)) {
                c.out << e.code << "\t" << e.name;
                if (e.rate) c.out << "\trate=" << formatShortest(*e.rate) << "\tfactor=" << formatShortest(*e.factor);
                c.out << "\n";
            }
        } else if (what == "add") {
            CodeListEntry e;
            // CODE is positional 2 and the optional NAME is positional 3; a missing name becomes
            // the empty string.
            e.code = positional(c, 2, "the CODE");
            e.name = c.args.positional.size() > 3 ? c.args.positional[3] : std::string();
            noMorePositionals(c, 4);
            if (c.args.has("factor")) e.factor = parseDouble(c.args.get("factor"), "--factor");
            addCode(dm, *k, e);
            c.out << "Added " << k->kind << " " << Trim(e.code) << "\n";
        } else {
            const std::string code = positional(c, 2, "the CODE");
            noMorePositionals(c, 3);
            deleteCode(dm, *k, code);
            c.out << "Deleted " << k->kind << " " << Trim(code) << "\n";
        }
    });
    return 0;
}

}  // namespace

// Each registration gives the command word, its one-line summary, its usage text and the handler
// above.
ZUNA_COMMAND({"setup", "company setup: show the system parameters or set those the setup pages edit",
              "show|set FIELD=VALUE... --manager-password PW", setupCmd});
ZUNA_COMMAND({"users", "users and their rights, behind the manager password",
              "list|add USER --password PW [--name NAME] [--category C] [--level N] [--jobgroup G] "
              "[--allow MENUn,...] [--deny MENUn,...]|set USER ...|delete USER --manager-password PW",
              usersCmd});
ZUNA_COMMAND({"paycode", "pay codes: list, add, change or delete",
              "list|add FNO --name NAME [--taxable yes|no] [--changes yes|no] [--input K|H|D|M|C|R] [--factor X] "
              "[--interest X] [--loan-type 0|1|2] [--link FNO]|set FNO ...|delete FNO",
              paycodeCmd});
ZUNA_COMMAND({"taxtable", "tax tables of the company's country; NHIF and LASC bands from a CSV of From,To,Rate rows",
              "show|set FIELD=VALUE...|nhif FILE|lasc FILE", taxtableCmd});
ZUNA_COMMAND({"bank", "banks: add, list or delete", "add CODE NAME ABBR|list|delete CODE", bankCmd});
ZUNA_COMMAND({"branch", "bank branches: add (prints the internal reference it gave), list or delete",
              "add --bank CODE --code SORTCODE --branch NAME [--address TEXT]|list|delete REF", branchCmd});
ZUNA_COMMAND({"codes", "code lists: department, section, jobgroup, branch, benefit, course, academic",
              "list|add|delete KIND CODE [NAME] [--factor X]", codesCmd});

}  // namespace zuna::cli

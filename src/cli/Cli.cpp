#include "cli/Cli.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <set>
#include <sstream>

#include "app/Session.h"
#include "app/fmVarGlobal.h"

namespace zuna::cli {

static std::vector<Command>& registry() {
    static std::vector<Command> r;
    return r;
}
static std::set<std::string>& switches() {
    static std::set<std::string> s{"help", "version"};
    return s;
}

void registerSwitches(std::initializer_list<const char*> names) {
    for (auto n : names) switches().insert(n);
}

bool registerCommand(Command c) {
    registry().push_back(std::move(c));
    return true;
}

const std::vector<Command>& commands() { return registry(); }

std::string Context::dataFolder() const {
    if (args.has("data")) return args.get("data");
    return Database::resolveAlias("Zuna");
}

TdmPayroll& Context::dataModule() { return session(); }

TdmPayroll& Context::session() {
    if (loggedIn_) return *dm_;
    std::string user = args.get("user");
    std::string pw = args.get("password");
    if (user.empty())
        if (const char* u = std::getenv("ZUNA_USER")) user = u;
    if (pw.empty())
        if (const char* p = std::getenv("ZUNA_PASSWORD")) pw = p;
    if (user.empty()) user = "ADMIN";
    // The login boxes turn every letter into a capital.
    dm_ = OpenAndLogin(dataFolder(), toUpper(user), toUpper(pw));
    if (!dm_) throw CliError(kLoginRefused, 1);
    ActivateMain(*dm_);
    // A command holds no table it does not read: the month's working tables, which the period end
    // and the computation need to themselves, are opened by the work that uses them.
    for (Table* t : {&dm_->paycoin, &dm_->PayCBatch, &dm_->PayBatch, &dm_->Paytemp00, &dm_->paytemp01})
        if (t->active()) t->close();
    loggedIn_ = true;
    return *dm_;
}

void Context::progress(int percent, const std::string& what) {
    if (percent == lastPercent_) return;
    lastPercent_ = percent;
    err << "\r" << (what.empty() ? "Working" : what) << " " << percent << "%" << (percent >= 100 ? "\n" : "") << std::flush;
}

static void printHelp(std::ostream& out) {
    out << "Usage: zuna [--data DIR] [--user NAME --password PW|-] COMMAND [options]\n"
           "       zuna                    open the program's windows\n\n"
           "The database folder is --data, else $ZUNA_DATA, else the alias \"Zuna\" of zuna.ini.\n"
           "The user is --user/--password, else $ZUNA_USER/$ZUNA_PASSWORD; --password - reads the\n"
           "password from standard input. A command refuses any option or argument it does not list.\n\n"
           "Commands:\n";
    auto cmds = registry();
    std::sort(cmds.begin(), cmds.end(), [](const Command& a, const Command& b) { return a.name < b.name; });
    out << "  --version               the program's version\n";
    for (const auto& c : cmds) {
        std::string n = c.name;
        n.resize(std::max<size_t>(n.size(), 22), ' ');
        out << "  " << n << "  " << c.summary << "\n";
    }
    out << "\n'zuna COMMAND --help' shows a command's options.\n";
}

// ---------------------------------------------------------------- what a command accepts
//
// A command's usage string is the contract for its arguments: a valued option is written
// "--name VALUE", a switch "[--name]" (or registered with registerSwitches), a positional argument
// as an upper-case word (FILE, TABLE), a literal word (list) or a list of literal words (a|b|c);
// "..." after a positional lets it repeat; a lone "|" separates alternative forms. Values written
// as a list of literal words (pdf|txt, K|U|T|R) are the only values taken; the placeholders MM,
// YYYY and YYYY-MM are checked for range.

namespace {

struct OptionRule {
    bool isSwitch = false;
    bool repeatable = false;  // "--name VALUE ...": may be given more than once
    std::string placeholder;           // as written: FILE, pdf|txt
    std::vector<std::string> choices;  // literal values, empty when free
};

struct Positional {
    std::string placeholder;
    std::vector<std::string> choices;  // literal words, empty for a placeholder
};

struct Form {
    std::vector<Positional> positional;
    bool repeats = false;  // the last positional may repeat
};

struct UsageRules {
    std::map<std::string, OptionRule> options;
    std::vector<Form> forms;
};

bool isPlaceholderWord(const std::string& w) {
    // FILE, EMPNO, YYYY-MM: upper-case letters, digits, '-', '_' with at least two letters.
    int letters = 0;
    for (char c : w) {
        if (c >= 'A' && c <= 'Z') ++letters;
        else if (!(c >= '0' && c <= '9') && c != '-' && c != '_' && c != '/') return false;
    }
    return letters >= 2;
}

std::vector<std::string> splitBar(const std::string& s) {
    std::vector<std::string> r;
    size_t b = 0;
    for (size_t i = 0; i <= s.size(); ++i)
        if (i == s.size() || s[i] == '|') {
            r.push_back(s.substr(b, i - b));
            b = i + 1;
        }
    return r;
}

// The literal words of "a|b|c" or of a lone lower-case word; empty when it is a placeholder.
std::vector<std::string> literalChoices(const std::string& w, bool loneWordIsLiteral) {
    std::vector<std::string> alts = splitBar(w);
    if (alts.size() == 1) {
        if (!loneWordIsLiteral || isPlaceholderWord(w)) return {};
        for (char c : w)
            if (c >= 'A' && c <= 'Z') return {};
        return alts;
    }
    for (const auto& a : alts)
        if (a.empty() || isPlaceholderWord(a)) return {};
    return alts;
}

// A piece of a|b|c that is a literal word: no placeholder, no bracket, no "...".
bool literalPiece(const std::string& p) {
    if (p.empty() || p.find("...") != std::string::npos || p.find_first_of("[]()") != std::string::npos) return false;
    return !isPlaceholderWord(p);
}

UsageRules parseUsage(const std::string& usage) {
    // Words; a "|" written against a placeholder, a bracket or "..." ("ABBR|list", "X]|set")
    // separates alternative forms, while one between literal words ("pdf|txt") lists the values.
    std::vector<std::string> raw;
    std::istringstream in(usage);
    for (std::string t; in >> t;) {
        std::vector<std::string> pieces = splitBar(t);
        size_t b = 0, e = t.size();
        while (b < e && (t[b] == '[' || t[b] == '(')) ++b;
        while (e > b && (t[e - 1] == ']' || t[e - 1] == ')')) --e;
        const std::vector<std::string> inner = splitBar(t.substr(b, e - b));
        if (pieces.size() == 1 || std::all_of(inner.begin(), inner.end(), literalPiece)) {
            raw.push_back(t);
            continue;
        }
        for (size_t i = 0; i < pieces.size(); ++i) {
            if (i > 0) raw.push_back("|");
            if (!pieces[i].empty()) raw.push_back(pieces[i]);
        }
    }
    auto strip = [](const std::string& t, bool* closed) {
        size_t b = 0, e = t.size();
        while (b < e && (t[b] == '[' || t[b] == '(')) ++b;
        bool c = false;
        while (e > b && (t[e - 1] == ']' || t[e - 1] == ')')) --e, c = true;
        if (closed) *closed = c;
        return t.substr(b, e - b);
    };
    UsageRules accepted;
    accepted.forms.emplace_back();
    int depth = 0;
    std::string lastOption;  // the valued option just read, for a "..." after its value
    for (size_t i = 0; i < raw.size(); ++i) {
        const std::string& t = raw[i];
        bool closed = false;
        std::string core = strip(t, &closed);
        int opens = 0, closes = 0;
        for (char c : t) opens += c == '[' || c == '(', closes += c == ']' || c == ')';
        if (core == "|") {
            if (depth == 0) accepted.forms.emplace_back();
        } else if (core == "...") {
            if (!lastOption.empty()) {
                // "--name VALUE ...": the option may come again; without other arguments, more
                // values may also follow as arguments.
                accepted.options[lastOption].repeatable = true;
                if (accepted.forms.back().positional.empty()) {
                    accepted.forms.back().positional.push_back(Positional{"...", {}});
                    accepted.forms.back().repeats = true;
                }
            } else {
                accepted.forms.back().repeats = true;
            }
        } else if (core.rfind("--", 0) == 0 && core.size() > 2) {
            OptionRule o;
            const std::string name = core.substr(2);
            const bool next = i + 1 < raw.size();
            std::string nextCore = next ? strip(raw[i + 1], nullptr) : std::string();
            o.isSwitch = switches().count(name) > 0 || closed || !next || nextCore == "|" || nextCore.rfind("--", 0) == 0 ||
                         nextCore == "...";
            if (!o.isSwitch) {
                o.placeholder = nextCore;
                o.choices = literalChoices(nextCore, false);
                const std::string& n = raw[++i];
                for (char c : n) opens += c == '[' || c == '(', closes += c == ']' || c == ')';
            }
            accepted.options[name] = o;
            lastOption = o.isSwitch ? std::string() : name;
            depth += opens - closes;
            if (depth < 0) depth = 0;
            continue;
        } else if (!core.empty()) {
            lastOption.clear();
            Positional p;
            if (core.size() > 3 && core.compare(core.size() - 3, 3, "...") == 0) {
                core.resize(core.size() - 3);
                accepted.forms.back().repeats = true;
            }
            p.placeholder = core;
            p.choices = literalChoices(core, true);
            accepted.forms.back().positional.push_back(p);
        }
        depth += opens - closes;
        if (depth < 0) depth = 0;
    }
    return accepted;
}

bool sameWord(const std::string& a, const std::string& b) { return iequals(a, b); }

bool allDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Range of the placeholders whose meaning is fixed; empty when the value is fine.
std::string checkValue(const std::string& option, const OptionRule& o, const std::string& v) {
    if (!o.choices.empty()) {
        for (const auto& c : o.choices)
            if (sameWord(c, v)) return {};
        return "--" + option + " takes " + o.placeholder + ", not '" + v + "'";
    }
    const std::string& ph = o.placeholder;
    // MM is a month only for a month option (--top-margin MM is millimetres), YYYY a year only
    // for a year option.
    if (ph == "MM" && option.find("month") != std::string::npos) {
        if (!allDigits(v) || v.size() > 2 || std::stoi(v) < 1 || std::stoi(v) > 12)
            return "--" + option + " takes a month 01 to 12, not '" + v + "'";
    } else if (ph == "YYYY" && option.find("year") != std::string::npos) {
        if (!allDigits(v) || v.size() != 4 || std::stoi(v) < 1900 || std::stoi(v) > 2100)
            return "--" + option + " takes a year 1900 to 2100, not '" + v + "'";
    } else if (ph == "YYYY-MM") {
        bool ok = v.size() == 7 && v[4] == '-' && allDigits(v.substr(0, 4)) && allDigits(v.substr(5));
        if (ok) {
            int y = std::stoi(v.substr(0, 4)), m = std::stoi(v.substr(5));
            ok = y >= 1900 && y <= 2100 && m >= 1 && m <= 12;
        }
        if (!ok) return "--" + option + " takes a month YYYY-MM from 1900-01 to 2100-12, not '" + v + "'";
    }
    return {};
}

const std::map<std::string, OptionRule>& globalOptions() {
    static const std::map<std::string, OptionRule> g = [] {
        std::map<std::string, OptionRule> m;
        m["data"].placeholder = "DIR";
        m["user"].placeholder = "NAME";
        m["password"].placeholder = "PW";
        m["help"].isSwitch = true;
        return m;
    }();
    return g;
}

std::string usageLine(const Command& c) { return "zuna " + c.name + (c.usage.empty() ? "" : " " + c.usage); }

// Everything after the program's name, read against one command's usage. The command's own name
// is the first positional and is taken out.
Args parseFor(const std::vector<std::string>& v, const Command* cmd) {
    UsageRules accepted = cmd ? parseUsage(cmd->usage) : UsageRules{};
    for (const auto& [n, o] : globalOptions()) accepted.options.emplace(n, o);
    if (!cmd) accepted.options["version"].isSwitch = true;
    const std::string hint = cmd ? " (zuna " + cmd->name + " --help shows its usage)" : " (zuna --help lists the commands)";
    Args a;
    bool optionsEnded = false;
    for (size_t i = 0; i < v.size(); ++i) {
        const std::string& s = v[i];
        if (!optionsEnded && s == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && s.size() > 2 && s.rfind("--", 0) == 0) {
            std::string name = s.substr(2), val;
            const auto eq = name.find('=');
            const bool inlineValue = eq != std::string::npos;
            if (inlineValue) val = name.substr(eq + 1), name = name.substr(0, eq);
            auto it = accepted.options.find(name);
            if (it == accepted.options.end())
                throw CliError((cmd ? cmd->name + " has no option --" : "unknown option --") + name + hint, 2);
            const OptionRule& o = it->second;
            if (a.has(name) && !o.repeatable) throw CliError("option --" + name + " is given twice", 2);
            if (o.isSwitch) {
                if (inlineValue) throw CliError("option --" + name + " takes no value", 2);
                val = "true";
            } else {
                if (!inlineValue) {
                    if (i + 1 >= v.size()) throw CliError("option --" + name + " needs a value (" + o.placeholder + ")", 2);
                    val = v[++i];
                }
                std::string bad = checkValue(name, o, val);
                if (!bad.empty()) throw CliError(bad, 2);
            }
            a.options[name] = val;
            a.given.emplace_back(name, val);
        } else if (!optionsEnded && s.size() > 1 && s[0] == '-' && !(s[1] >= '0' && s[1] <= '9') && s[1] != '.') {
            throw CliError("unknown option " + s + hint, 2);
        } else {
            a.positional.push_back(s);
        }
    }
    if (!cmd) return a;
    // The command's name comes first among the positional arguments.
    if (!a.positional.empty()) a.positional.erase(a.positional.begin());
    if (a.has("help")) return a;
    // The positional arguments must fit one of the usage's forms; when none fits, the form that
    // matches the most of them says what is wrong.
    const auto& p = a.positional;
    std::string best;
    int bestMatched = -1;
    for (const Form& f : accepted.forms) {
        std::string bad;
        int matched = 0;
        for (size_t i = 0; i < p.size(); ++i) {
            if (i >= f.positional.size() && !(f.repeats && !f.positional.empty())) {
                bad = "unexpected argument '" + p[i] + "'" + hint;
                break;
            }
            const Positional& want = f.positional[std::min(i, f.positional.size() - 1)];
            if (!want.choices.empty() &&
                std::none_of(want.choices.begin(), want.choices.end(), [&](const std::string& c) { return c == p[i]; })) {
                bad = "unknown argument '" + p[i] + "'" + hint;
                break;
            }
            ++matched;
        }
        if (bad.empty()) return a;
        if (matched > bestMatched) best = bad, bestMatched = matched;
    }
    throw CliError(best, 2);
}

// The command named on the line: the first argument that is neither an option nor the value of a
// global option. Null when that word names no command (firstWord tells it) or there is none.
const Command* findCommand(const std::vector<std::string>& v, std::string& firstWord) {
    for (size_t i = 0; i < v.size(); ++i) {
        const std::string& s = v[i];
        if (s == "--") break;
        if (s.size() > 2 && s.rfind("--", 0) == 0) {
            const std::string name = s.substr(2);
            auto g = globalOptions().find(name);
            if (g != globalOptions().end() && !g->second.isSwitch) ++i;
            continue;
        }
        firstWord = s;
        for (const Command& c : registry())
            if (c.name == s) return &c;
        return nullptr;
    }
    return nullptr;
}

std::string readPasswordFromInput() {
    std::string line;
    std::getline(std::cin, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) throw CliError("--password -: no password on standard input", 2);
    return line;
}

}  // namespace

int runCommandLine(int argc, char** argv, std::ostream& out, std::ostream& err) {
    std::vector<std::string> v(argv + 1, argv + argc);
    try {
        std::string firstWord;
        const Command* cmd = findCommand(v, firstWord);
        if (!cmd) {
            if (firstWord == "help") {
                printHelp(out);
                return 0;
            }
            if (!firstWord.empty()) throw CliError("unknown command '" + firstWord + "' (zuna --help lists them)", 2);
            Args a = parseFor(v, nullptr);
            if (a.has("version")) {
                out << "Zuna " << ZUNA_VERSION << " - Payroll System for East Africa\n";
                return 0;
            }
            printHelp(out);
            return a.has("help") ? 0 : 2;
        }
        Args a = parseFor(v, cmd);
        if (a.has("help") && cmd->help && !a.positional.empty()) {
            out << cmd->help(a);
            return 0;
        }
        if (a.has("help")) {
            out << "Usage: zuna [--data DIR] [--user NAME --password PW|-] " << cmd->name << " " << cmd->usage << "\n"
                << cmd->summary << "\n";
            return 0;
        }
        if (a.get("password") == "-") a.options["password"] = readPasswordFromInput();
        Context ctx(std::move(a), out, err);
        return cmd->run(ctx);
    } catch (const CliError& e) {
        err << "zuna: " << e.what() << "\n";
        return e.code;
    } catch (const std::exception& e) {
        err << "zuna: " << e.what() << "\n";
        return 1;
    }
}

}  // namespace zuna::cli

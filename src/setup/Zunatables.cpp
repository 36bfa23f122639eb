#include "setup/Zunatables.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "app/fmVarGlobal.h"

namespace zuna {

PayeLayout PayeLayoutFor(const std::string& country) {
    return country == "K" || country == "R" ? PayeLayout::Kenya : PayeLayout::Other;
}

static void addBands(std::vector<std::string>& f) {
    for (int k = 1; k <= 5; ++k) {
        const std::string n = std::to_string(k);
        f.insert(f.end(), {"BRACKET_" + n, "BRACKET_" + n + "1", "CONST_" + n, "NRATE_" + n});
    }
}

std::vector<std::string> PayeFields(PayeLayout l) {
    std::vector<std::string> f;
    if (l == PayeLayout::Kenya) {
        f = {"MAXNSSF", "MAXNSSF2", "NSSF", "HOURS", "HOURS2", "RELF1", "RELF3"};
        addBands(f);
        f.insert(f.end(), {"PEN_FIXED", "PEN_SELF", "PEN_COMP", "ALT_PENS", "LOWINT1", "LOWINT2"});
    } else {
        f = {"NSSF", "RELF1", "HOURS", "HOURS2"};
        addBands(f);
        f.insert(f.end(), {"PEN_FIXED", "PEN_SELF", "PEN_COMP", "LOWINT1", "LOWINT2"});
    }
    return f;
}

std::vector<std::string> UnionFields() {
    std::vector<std::string> f = {"UTYPE", "URATE", "UNIONMAX"};
    for (int k = 1; k <= 5; ++k) f.push_back("URANGE" + std::to_string(k));
    for (int k = 1; k <= 6; ++k) f.push_back("URATE" + std::to_string(k));
    f.insert(f.end(), {"UCOTU", "COTUACC", "TAWUACC"});
    return f;
}

std::vector<std::string> NhifPageFields() { return {"NHIF_BRACKET"}; }

UnionControls UnionControlsFor(int utype) {
    UnionControls c;
    const bool range = utype == 0;
    c.rangesEnabled = c.ratesEnabled = range;
    c.percentEnabled = c.maxEnabled = !range;
    return c;
}

// ------------------------------------------------------------------ the window's datasets

TaxTablesLogic::TaxTablesLogic(TdmPayroll& dm)
    : dm_(dm), payMain_(dm.db(), "payrf08"), paynhif_(dm.db(), "paynhif"), paylasc_(dm.db(), "paylasc") {
    payMain_.setName("payMain");
    paynhif_.setName("paynhif");
    paylasc_.setName("paylasc");
    Table sys(dm.db(), "paysys");
    sys.open();
    country_ = sys.isEmpty() ? std::string() : cutToChars(Trim(sys.asString("COUNTRY")), 1);
    payMain_.open();
    payMain_.setFilter("Country = '" + country_ + "'");
    payMain_.setFiltered(true);
    paynhif_.open();
    paylasc_.open();
}

void TaxTablesLogic::EditPaye() {
    payMain_.first();
    if (payMain_.isEmpty()) throw SetupRefused("There are no tax tables for the country '" + country_ + "'");
    if (!payMain_.editing()) payMain_.edit();
}

static std::string wholeText(double v) {
    // Shown as a whole number, as the grid shows LASC bands.
    long double r = Round(v);
    return formatShortest(static_cast<double>(r));
}

// The fields of band i (from 1): From, To and Rate.
static std::array<std::string, 3> lascFields(int i) {
    return {"LASC" + std::to_string(i), "LASC" + std::to_string(10 + i), "LASC_" + std::to_string(i)};
}
static std::array<std::string, 3> nhifFields(int i) {
    const std::string s = std::to_string(i);
    return {"Nhif" + s, "Nhif0" + s, "Nhif_" + s};
}

std::vector<BandRow> TaxTablesLogic::LascRows() {
    paylasc_.first();
    std::vector<BandRow> rows;
    for (int i = 1; i <= kLascBands; ++i) {
        auto f = [&](const std::string& n) {
            return paylasc_.isEmpty() || paylasc_.isNull(n) ? std::string("0") : wholeText(paylasc_.asFloat(n));
        };
        const auto n = lascFields(i);
        rows.push_back({f(n[0]), f(n[1]), f(n[2])});
    }
    return rows;
}

std::vector<BandRow> TaxTablesLogic::NhifRows() {
    paynhif_.first();
    std::vector<BandRow> rows;
    for (int i = 1; i <= kNhifBands; ++i) {
        auto f = [&](const std::string& n) {
            return paynhif_.isEmpty() || paynhif_.isNull(n) ? std::string("0") : formatShortest(paynhif_.asFloat(n));
        };
        const auto n = nhifFields(i);
        rows.push_back({f(n[0]), f(n[1]), f(n[2])});
    }
    return rows;
}

void TaxTablesLogic::SavePaye() {
    if (!payMain_.editing()) EditPaye();
    payMain_.post();
    payMain_.edit();
}

void TaxTablesLogic::SaveUnion() {
    payMain_.first();
    if (payMain_.isEmpty()) throw SetupRefused("There are no tax tables for the country '" + country_ + "'");
    if (!payMain_.editing()) payMain_.edit();
    if (payMain_.asInteger("UTYPE") == 0) payMain_.setFloat("URATE", 0.0);
    payMain_.post();
}

// Every cell as a whole number, all of them before anything is written.
static std::vector<std::array<long long, 3>> convertGrid(const std::vector<BandRow>& rows, int expected) {
    if (static_cast<int>(rows.size()) != expected)
        throw SetupRefused("The table needs " + std::to_string(expected) + " rows of From, To, Rate, not " +
                           std::to_string(rows.size()));
    std::vector<std::array<long long, 3>> out;
    for (const auto& r : rows) {
        std::array<long long, 3> v{};
        for (size_t c = 0; c < 3; ++c) {
            const std::string t = Trim(r[c]);
            double d = 0;
            if (!parseNumber(t, d) || d != std::floor(d) || std::fabs(d) > 2147483647.0)
                throw SetupRefused(NotIntegerMessage(t));
            v[c] = static_cast<long long>(d);
        }
        out.push_back(v);
    }
    return out;
}

// The bands into the table's one record, in one transaction: all of them or none.
static void saveBands(Database& db, Table& t, const std::vector<std::array<long long, 3>>& bands,
                      std::array<std::string, 3> (*fields)(int)) {
    Transaction tr(db);
    t.first();
    if (t.isEmpty()) t.append();
    else t.edit();
    try {
        for (size_t i = 0; i < bands.size(); ++i) {
            const auto n = fields(static_cast<int>(i) + 1);
            for (size_t c = 0; c < 3; ++c) t.setInteger(n[c], bands[i][c]);
        }
        t.post();
    } catch (...) {
        if (t.editing()) t.cancel();
        throw;
    }
    tr.commit();
}

void TaxTablesLogic::SaveLasc(const std::vector<BandRow>& rows) {
    saveBands(dm_.db(), paylasc_, convertGrid(rows, kLascBands), lascFields);
}

void TaxTablesLogic::SaveNhif(const std::vector<BandRow>& rows) {
    saveBands(dm_.db(), paynhif_, convertGrid(rows, kNhifBands), nhifFields);
}

static std::vector<std::string> editableFields(PayeLayout l) {
    std::vector<std::string> f = PayeFields(l);
    for (const auto& u : UnionFields()) f.push_back(u);
    for (const auto& n : NhifPageFields()) f.push_back(n);
    return f;
}

void TaxTablesLogic::SetFields(const std::vector<std::pair<std::string, std::string>>& assignments) {
    const auto allowed = editableFields(layout());
    payMain_.first();
    if (payMain_.isEmpty()) throw SetupRefused("There are no tax tables for the country '" + country_ + "'");
    std::vector<std::pair<int, Value>> values;
    for (const auto& [name, text] : assignments) {
        auto it = std::find_if(allowed.begin(), allowed.end(), [&](const std::string& a) { return iequals(a, name); });
        if (it == allowed.end())
            throw SetupRefused("The tax tables of this country do not edit the field '" + name + "'");
        int i = payMain_.field(*it);
        Value v = ConvertFieldText(payMain_.fieldDef(i), text);
        if (iequals(*it, "UTYPE") && !v.isNull() && v.toInt() != 0 && v.toInt() != 1)
            throw SetupRefused("The union dues method UTYPE is 0 (Range) or 1 (% of Basic), not " + text);
        if ((iequals(*it, "COTUACC") || iequals(*it, "TAWUACC")) && !v.isNull() && v.toInt() != 0 &&
            (v.toInt() < 26 || v.toInt() > 40))
            throw SetupRefused(*it + " is a deduction pay code, 26 to 40, not " + text);
        values.emplace_back(i, v);
    }
    Transaction tr(dm_.db());
    if (payMain_.editing()) payMain_.cancel();
    payMain_.edit();
    try {
        for (const auto& [i, v] : values) payMain_.setValue(i, v);
        if (payMain_.asInteger("UTYPE") == 0) payMain_.setFloat("URATE", 0.0);
        payMain_.post();
    } catch (...) {
        if (payMain_.editing()) payMain_.cancel();
        throw;
    }
    tr.commit();
}

std::vector<std::pair<std::string, std::string>> TaxTablesLogic::ShowFields() {
    payMain_.first();
    std::vector<std::pair<std::string, std::string>> out;
    if (payMain_.isEmpty()) return out;
    out.emplace_back("COUNTRY", country_);
    for (const auto& f : editableFields(layout())) out.emplace_back(f, payMain_.value(f).toString());
    return out;
}

// ------------------------------------------------------------------ band files

static std::vector<std::string> splitCsvLine(const std::string& line) {
    std::vector<std::string> cells;
    std::string cur;
    bool quoted = false;
    for (char c : line) {
        if (c == '"') quoted = !quoted;
        else if (c == ',' && !quoted) {
            cells.push_back(cur);
            cur.clear();
        } else if (c != '\r') cur += c;
    }
    cells.push_back(cur);
    return cells;
}

std::vector<BandRow> ReadBandCsv(const std::string& path, int rows) {
    std::ifstream in(path);
    if (!in) throw SetupRefused("Cannot read " + path);
    std::vector<BandRow> out;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (Trim(line).empty()) continue;
        auto cells = splitCsvLine(line);
        if (cells.size() != 3)
            throw SetupRefused(path + " line " + std::to_string(lineNo) + ": expected From,To,Rate, found " +
                               std::to_string(cells.size()) + " fields");
        if (out.empty() && lineNo == 1 && iequals(Trim(cells[0]), "From")) continue;  // header
        out.push_back({cells[0], cells[1], cells[2]});
    }
    if (static_cast<int>(out.size()) != rows)
        throw SetupRefused(path + " has " + std::to_string(out.size()) + " bands; the table needs " +
                           std::to_string(rows));
    return out;
}

}  // namespace zuna

// Tax and statutory tables: the logic of the tax tables window and of `zuna taxtable`.
// The window edits datasets of its own, not the shared ones the computation reads, and a grid is
// converted whole before anything is written: a computation never sees half-typed rates and a
// bad cell writes nothing.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "data/ZunaData.h"
#include "setup/SetupCommon.h"

namespace zuna {

// The PAYE page shows one of two layouts: the Kenya layout for "K" and "R", the other for the rest.
enum class PayeLayout { Kenya, Other };
PayeLayout PayeLayoutFor(const std::string& country);
// Fields of payrf08 the PAYE page edits in a layout, in the order of the page.
std::vector<std::string> PayeFields(PayeLayout l);
// Fields the "Union" page edits.
std::vector<std::string> UnionFields();
// Fields of the NHIF page box ("NHIF Bracket").
std::vector<std::string> NhifPageFields();

// Union page: which boxes the dues method enables. 0 "Range": the ten range boxes and six rate
// boxes; 1 "% of Basic": the percent box and "Max. Deducted".
struct UnionControls {
    bool rangesEnabled = true, ratesEnabled = true, percentEnabled = false, maxEnabled = false;
};
UnionControls UnionControlsFor(int utype);

// Grids: rows of "From", "To", "Rate" texts. LASC has 10 rows, NHIF 16.
using BandRow = std::array<std::string, 3>;
constexpr int kLascBands = 10;
constexpr int kNhifBands = 16;

class TaxTablesLogic {
public:
    explicit TaxTablesLogic(TdmPayroll& dm);

    // Datasets of the window's own: the company's country row of payrf08, paynhif, paylasc.
    Table& payMain() { return payMain_; }
    Table& paynhif() { return paynhif_; }
    Table& paylasc() { return paylasc_; }
    const std::string& country() const { return country_; }
    PayeLayout layout() const { return PayeLayoutFor(country_); }

    // Opening and the "PAYE" page: the row into edit state.
    void EditPaye();
    // The grids as they are shown: LASC as whole numbers, NHIF in general number format.
    std::vector<BandRow> LascRows();
    std::vector<BandRow> NhifRows();

    // "&Save" of each page. PAYE: post, then edit again. Union: "Range" clears URATE, post.
    void SavePaye();
    void SaveUnion();
    // Every cell is converted as a whole number first; a cell that is empty or not a whole
    // number gives "'x' is not a valid integer value" (SetupRefused) and nothing is written.
    void SaveLasc(const std::vector<BandRow>& rows);
    void SaveNhif(const std::vector<BandRow>& rows);

    // Sets fields of the country row from texts, all converted before any is written; only the
    // fields the pages edit. One transaction.
    void SetFields(const std::vector<std::pair<std::string, std::string>>& assignments);
    // FIELD=value of every field the pages show for this country.
    std::vector<std::pair<std::string, std::string>> ShowFields();

private:
    TdmPayroll& dm_;
    std::string country_;
    Table payMain_, paynhif_, paylasc_;
};

// Reads a CSV of From,To,Rate rows (a header row of these words is allowed); exactly `rows` rows.
std::vector<BandRow> ReadBandCsv(const std::string& path, int rows);

}  // namespace zuna

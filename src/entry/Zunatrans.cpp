/*
 * Logic of the transaction entry window for the current employee of dm.payroll. Each grid page
 * (payments, deductions, loans, savings) lists the pay codes of its number range, taken from a
 * private copy of the pay-code table filtered like the shared one, beside that employee's slot
 * values in dm.Transactions. loadPage fills the cells and keeps a snapshot of the stored payrf00
 * row. SetCell marks edits, while Click and Save parse every cell first, refuse when the stored
 * row changed since the snapshot, and then write the slots, recomputing amounts of codes that have
 * a factor. Moves to another employee go through SaveBeforeLeaving and then EmpnumSearch, so edits
 * land or are refused before the next employee is shown.
 */
#include "entry/Zunatrans.h"

#include <cctype>
#include <cmath>

#include "app/fmVarGlobal.h"
#include "entry/EntryCommon.h"

namespace zuna {

namespace {

// Codes lo..hi of a page map to slot n = fno - base: deduction code 27 is slot 2, fields D2 and
// DRATE2. rows is the grid size, and codes past it are not shown.
struct Range {
    int lo, hi, rows, base;
    const char* amount;    // payments and deductions: amount and quantity families
    const char* quantity;
};

Range rangeOf(TransPage p) {
    switch (p) {
        case TransPage::Payments: return {1, 25, 25, 0, "E", "RATE"};
        case TransPage::Deductions: return {26, 40, 15, 25, "D", "DRATE"};
        case TransPage::Loans: return {41, 50, 10, 40, nullptr, nullptr};
        case TransPage::Savings: return {51, 60, 10, 50, nullptr, nullptr};
        case TransPage::LeaveOffs: break;
    }
    // Leave and offs have no grid: zero rows and an empty code range.
    return {0, -1, 0, 0, nullptr, nullptr};
}

std::string slotField(const char* prefix, int n) { return prefix + std::to_string(n); }

const std::string kEmpty;

}  // namespace

bool UsesHours(char recType) {
    // Case does not matter, so 'h' counts as 'H'. These three types divide by the monthly hours,
    // so they cannot be computed when the hours are 0.
    char t = static_cast<char>(std::toupper(static_cast<unsigned char>(recType)));
    return t == 'H' || t == 'D' || t == 'C';
}

double ComputedAmount(char recType, double factor, double qty, double e1, double e2, double hours, bool wholeUnits) {
    long double f = factor, q = qty, b = e1, h2 = static_cast<long double>(e1) + e2, hrs = hours;
    long double x;
    // With e1 16000, e2 4000, 160 hours and quantity 10 at factor 1.5, 'H' gives 16000/160*10*1.5
    // = 1500. 'D' at quantity 2 and factor 1 gives 20000/160*8*2 = 2000. Any other type is
    // quantity times factor.
    switch (std::toupper(static_cast<unsigned char>(recType))) {
        case 'H': x = b / hrs * q * f; break;
        case 'D': x = h2 / hrs * 8 * q * f; break;
        case 'C': x = h2 / hrs * q * f; break;
        case 'M': x = h2 * q * f; break;
        default: x = q * f; break;
    }
    double rounded = static_cast<double>(UnitRound(x, wholeUnits));
    // The amount is what its two-decimal text shows.
    double shown = 0;
    parseNumber(FixedText(rounded), shown);
    return shown;
}

struct TransactionEntryLogic::Parsed {
    bool skip = false;
    double v[3] = {0, 0, 0};  // payments/deductions: quantity, amount; loans and savings: the three columns
};

// codes_ is a table object of its own over payrf03, so walking it to build a grid does not move
// the shared dm.Paycodes. Each page's cells are sized rows by columns here, so Cell and SetCell
// never grow them.
TransactionEntryLogic::TransactionEntryLogic(TdmPayroll& dm) : dm_(dm), codes_(dm.db(), "payrf03") {
    codes_.setName("Paycodes");
    codes_.setIndexName("PRIMARY");
    for (int p = 0; p < 4; ++p) {
        auto page = static_cast<TransPage>(p);
        cells_[p].assign(static_cast<size_t>(GridRows(page)), std::vector<std::string>(ColumnTitles(page).size()));
    }
}

TransactionEntryLogic::~TransactionEntryLogic() = default;

int TransactionEntryLogic::GridRows(TransPage p) { return rangeOf(p).rows; }

std::vector<std::string> TransactionEntryLogic::ColumnTitles(TransPage p) {
    switch (p) {
        case TransPage::Payments:
        case TransPage::Deductions: return {"Item", "Hours", "Amount"};
        case TransPage::Loans: return {"Item", "B/Foward", "New", "Repayment"};
        case TransPage::Savings: return {"Item", "B/Foward", "Period", "Savings"};
        case TransPage::LeaveOffs: break;
    }
    return {};
}

std::string TransactionEntryLogic::PageCaption(TransPage p) {
    switch (p) {
        case TransPage::Payments: return "Payments";
        case TransPage::Deductions: return "Deductions";
        case TransPage::Loans: return "Loans";
        case TransPage::Savings: return "Savings";
        case TransPage::LeaveOffs: return "Leave && Offs";
    }
    return {};
}

bool TransactionEntryLogic::TestPayVisible() { return fmVarGlobal().TestPayEnabled; }

const std::string& TransactionEntryLogic::Cell(TransPage p, int row, int col) const {
    int pi = static_cast<int>(p);
    // Any page, row or column out of range yields the shared empty string rather than failing.
    if (pi < 0 || pi > 3) return kEmpty;
    const auto& g = cells_[pi];
    if (row < 0 || row >= static_cast<int>(g.size())) return kEmpty;
    if (col < 0 || col >= static_cast<int>(g[static_cast<size_t>(row)].size())) return kEmpty;
    return g[static_cast<size_t>(row)][static_cast<size_t>(col)];
}

std::vector<std::string>& TransactionEntryLogic::cellsRow(int row) {
    // There is no bounds check here: callers check the row first.
    return cells_[static_cast<int>(page_)][static_cast<size_t>(row)];
}

void TransactionEntryLogic::SetCell(int row, int col, const std::string& text) {
    if (page_ == TransPage::LeaveOffs) return;
    // Column 0, the code's name, cannot be typed. Setting the same text again marks nothing.
    if (row < 0 || row >= GridRows(page_) || col < 1 || col >= static_cast<int>(ColumnTitles(page_).size())) return;
    auto& c = cellsRow(row)[static_cast<size_t>(col)];
    if (c == text) return;
    c = text;
    dirty_ = true;
    // dirty_ makes a move away save the grid. typed_ turns a change made underneath into an error
    // instead of a silent reload.
    typed_ = true;
}

// ------------------------------------------------------------------ creation and closing

void TransactionEntryLogic::FormCreate() {
    auto& g = fmVarGlobal();
    // Users without full rights see recurring codes only. loadCodes copies this filter into its
    // own table.
    if (g.fullRights()) {
        dm_.Paycodes.setFiltered(false);
    } else {
        dm_.Paycodes.setFilter("Recur <> false");
        dm_.Paycodes.setFiltered(true);
    }
    // The window walks the employees the user may see, starting at the first, and EmpnumSearch
    // loads its payments page.
    dm_.payroll.setFilter(g.employeeFilter());
    dm_.payroll.setFiltered(true);
    dm_.payroll.first();
    page_ = TransPage::Payments;
    EmpnumSearch();
}

void TransactionEntryLogic::FormClose() {
    // Pending edits are stored first. An EntryError from that stops the close before the filter is
    // set again.
    SaveBeforeLeaving();
    if (dm_.payroll.editing()) dm_.payroll.post();
    // The rest of the program walks the employees the user may see: the standing filter stays on.
    dm_.payroll.setFilter(fmVarGlobal().employeeFilter());
    dm_.payroll.setFiltered(true);
}

void TransactionEntryLogic::SetPage(TransPage p) {
    // Choosing the shown page again keeps its typed cells. Another page is rebuilt from stored
    // values through EmpnumSearch.
    if (p == page_) return;
    page_ = p;
    EmpnumSearch();
}

// ------------------------------------------------------------------ employees

bool TransactionEntryLogic::haveEmployee() { return dm_.payroll.active() && dm_.payroll.recNo() > 0; }

// The monthly hours come from the first payMain row: HOURS2 for employees of section "SCT", HOURS
// otherwise. They are 0 when payMain is closed or empty, which blocks hour-based codes.
void TransactionEntryLogic::setHours() {
    hours_ = 0;
    if (!dm_.payMain.active()) return;
    dm_.payMain.first();
    if (dm_.payMain.recNo() == 0) return;
    bool other = haveEmployee() && Trim(dm_.payroll.asString("EMPSECT")) == "SCT";
    hours_ = dm_.payMain.asFloat(other ? "HOURS2" : "HOURS");
}

std::string TransactionEntryLogic::EmpnumEnter() {
    box_ = haveEmployee() ? dm_.payroll.asString("EMPNO") : std::string();
    setHours();
    return box_;
}

TransactionEntryLogic::ExitResult TransactionEntryLogic::EmpnumExit(const std::string& typed) {
    // " e12 " looks for "E12". An empty box saves nothing and moves nowhere (Restored: the box
    // shows the current number again). An unknown number goes to the first employee (NotFound).
    std::string empno = toUpper(Trim(typed));
    ExitResult r = ExitResult::Restored;
    if (!empno.empty()) {
        // The grid belongs to the employee being left, so it is saved before locate changes the
        // current record. A refused save leaves the window on that employee.
        SaveBeforeLeaving();
        if (dm_.payroll.locate("EMPNO", Value(empno))) {
            r = ExitResult::Found;
        } else {
            dm_.payroll.first();
            r = ExitResult::NotFound;
        }
    }
    EmpnumSearch();
    return r;
}

void TransactionEntryLogic::EmployeeChosen(const std::string& empno) {
    if (!empno.empty()) {
        SaveBeforeLeaving();
        dm_.payroll.locate("EMPNO", Value(empno));
    }
    EmpnumSearch();
}

void TransactionEntryLogic::Navigate(Move m) {
    // A refused save stops the move.
    SaveBeforeLeaving();
    switch (m) {
        case Move::First: dm_.payroll.first(); break;
        case Move::Prior: dm_.payroll.prior(); break;
        case Move::Next: dm_.payroll.next(); break;
        case Move::Last: dm_.payroll.last(); break;
    }
    EmpnumSearch();
}

double TransactionEntryLogic::transValue(const std::string& field) {
    Table& t = dm_.Transactions;
    // Without a current transactions record (and not inserting one), every value reads as 0, so
    // such an employee shows zeros.
    if (t.state() != DatasetState::Insert && t.recNo() == 0) return 0;
    return t.asFloat(field);
}

void TransactionEntryLogic::EmpnumSearch() {
    // An edit left on the record of another employee lands before this one is read, unless the
    // record was changed underneath it: the edit would write old values over the change.
    if (dm_.Transactions.editing()) {
        // An empty snapshot means none was taken, so the edit is posted.
        if (!seen_.empty() && storedRow() != seen_) dm_.Transactions.cancel();
        else dm_.Transactions.post();
    }
    box_ = haveEmployee() ? dm_.payroll.asString("EMPNO") : std::string();
    setHours();
    loadPage();
}

// ------------------------------------------------------------------ loading

void TransactionEntryLogic::loadCodes(int lo, int hi, int maxRows) {
    // codes_ is reopened with the shared filter so the grid lists the codes the user may use. Rows
    // are taken in the table's order up to maxRows. Grid row i is the i-th code in range, not fno
    // - lo: with code 3 absent, code 4 sits in row 2.
    rows_.clear();
    if (codes_.active()) codes_.close();
    codes_.setFilter(dm_.Paycodes.filter());
    codes_.setFiltered(dm_.Paycodes.filtered());
    codes_.open();
    int fFno = codes_.field("FNO"), fName = codes_.field("FNAME"), fFactor = codes_.field("FACTOR"),
        fType = codes_.field("REC_TYPE"), fRate = codes_.field("INTRATE");
    for (codes_.first(); !codes_.eof() && static_cast<int>(rows_.size()) < maxRows; codes_.next()) {
        if (codes_.isNull(fFno)) continue;
        int fno = static_cast<int>(codes_.asInteger(fFno));
        if (fno < lo || fno > hi) continue;
        TransRow r;
        r.fno = fno;
        r.name = cutToChars(codes_.asString(fName), 25);
        r.factor = codes_.asFloat(fFactor);
        std::string t = codes_.asString(fType);
        // An empty REC_TYPE becomes a blank, which computes as quantity times factor.
        r.recType = t.empty() ? ' ' : t[0];
        double ir = codes_.asFloat(fRate);
        // A null or non-positive rate counts as no interest.
        r.intRate = !codes_.isNull(fRate) && ir > 0 ? ir : 0;
        rows_.push_back(std::move(r));
    }
    codes_.close();
}

std::vector<Value> TransactionEntryLogic::storedRow() {
    std::vector<Value> row;
    if (!haveEmployee()) return row;
    Database& db = dm_.db();
    // Pending writes of the table are flushed first so the direct SQL read sees them. The read
    // goes past dm.Transactions, so it shows what is stored, not the edit buffer.
    db.flushPending(db.tableState("payrf00"));
    Stmt s = db.prepare("SELECT * FROM " + quoteIdent(db.storedName("payrf00")) + " WHERE EMPNO = ?1");
    s.bind(1, Value(dm_.payroll.asString("EMPNO")));
    // No stored row gives an empty vector, the same as no employee.
    if (s.step()) {
        row.resize(static_cast<size_t>(s.columnCount()));
        for (int i = 0; i < s.columnCount(); ++i) s.columnInto(i, row[static_cast<size_t>(i)]);
    }
    s.reset();
    return row;
}

bool TransactionEntryLogic::ChangedUnderneath() { return haveEmployee() && storedRow() != seen_; }

bool TransactionEntryLogic::ReloadIfChanged() {
    // Only a grid with nothing typed is reloaded. A typed grid is left for checkUnderneath to
    // refuse when it is written.
    if (typed_ || !ChangedUnderneath()) return false;
    if (dm_.Transactions.editing()) dm_.Transactions.cancel();
    dm_.Transactions.refresh();
    loadPage();
    return true;
}

void TransactionEntryLogic::checkUnderneath() {
    if (!ChangedUnderneath()) return;
    // The flag is taken before loadPage clears it. Without that, the reload would hide that typed
    // values were dropped.
    bool typed = typed_;
    std::string empno = dm_.payroll.asString("EMPNO");
    if (dm_.Transactions.editing()) dm_.Transactions.cancel();
    dm_.Transactions.refresh();
    loadPage();
    if (typed)
        throw EntryError("The transactions of employee " + empno +
                         " were changed by other work (a batch post, a pay rise, a global update or the computation) "
                         "after they were shown here, so what you typed was not stored over them. They are shown "
                         "again as they stand now: key your change again.");
}

void TransactionEntryLogic::loadPage() {
    // Flags and snapshot are reset before the cells are filled, so this snapshot is what later
    // writes are compared with.
    dirty_ = false;
    typed_ = false;
    seen_ = storedRow();
    if (page_ == TransPage::LeaveOffs) return;
    Range rg = rangeOf(page_);
    loadCodes(rg.lo, rg.hi, rg.rows);
    auto& grid = cells_[static_cast<int>(page_)];
    // Rows without a code are blank: nothing of an earlier employee shows beside this one.
    for (auto& row : grid)
        for (auto& c : row) c.clear();
    bool whole = fmVarGlobal().RoundToWholeUnits;
    double e1 = transValue("E1"), e2 = transValue("E2");
    for (size_t i = 0; i < rows_.size(); ++i) {
        TransRow& r = rows_[i];
        auto& cells = grid[i];
        cells[0] = r.name;
        // For example, payment code 7 is slot 7 (E7, RATE7), and deduction code 30 is slot 5 (D5,
        // DRATE5).
        int n = r.fno - rg.base;
        switch (page_) {
            case TransPage::Payments:
            case TransPage::Deductions: {
                r.amount = transValue(slotField(rg.amount, n));
                r.qty = transValue(slotField(rg.quantity, n));
                // Factor codes show a quantity and an amount recomputed from it. An hour-based
                // code with 0 hours keeps its stored amount. Codes without a factor leave Hours
                // blank.
                if (r.factor != 0) {
                    if (!UsesHours(r.recType) || hours_ != 0)
                        r.amount = ComputedAmount(r.recType, r.factor, r.qty, e1, e2, hours_, whole);
                    cells[1] = FixedText(r.qty);
                }
                cells[2] = FixedText(r.amount);
                break;
            }
            case TransPage::Loans:
                cells[1] = FixedText(transValue(slotField("LBAL", n)));
                cells[2] = FixedText(transValue(slotField("LN", n)));
                cells[3] = FixedText(transValue(slotField("L", n)));
                break;
            case TransPage::Savings:
                // Period and savings are remembered so parseRows can tell whether a row without a
                // balance was changed.
                r.qty = transValue(slotField("SPER", n));
                r.amount = transValue(slotField("S", n));
                cells[1] = FixedText(transValue(slotField("SBAL", n)));
                cells[2] = FixedText(r.qty);
                cells[3] = FixedText(r.amount);
                break;
            case TransPage::LeaveOffs: break;
        }
    }
}

// ------------------------------------------------------------------ clicking and saving

std::vector<TransactionEntryLogic::Parsed> TransactionEntryLogic::parseRows(bool saving) const {
    // Every row is converted before writeRows changes anything. A bad cell raises an EntryError
    // naming the row and column title.
    std::vector<Parsed> out(rows_.size());
    const auto& grid = cells_[static_cast<int>(page_)];
    auto titles = ColumnTitles(page_);
    auto what = [&](const TransRow& r, size_t col) { return "\"" + Trim(r.name) + "\" (" + titles[col] + ")"; };
    for (size_t i = 0; i < rows_.size(); ++i) {
        const TransRow& r = rows_[i];
        const auto& cells = grid[i];
        Parsed& p = out[i];
        switch (page_) {
            case TransPage::Payments:
            case TransPage::Deductions:
                p.v[0] = ParseTypedNumber(cells[1], what(r, 1), true);
                p.v[1] = ParseTypedNumber(cells[2], what(r, 2), true);
                // An hour-based factor code is refused while the monthly hours are 0, whatever was
                // typed.
                if (r.factor != 0 && UsesHours(r.recType) && hours_ == 0)
                    throw EntryError("The working hours of a month are not set in the tax tables (\"Normal Hrs\", "
                                     "\"Other Hours\"), so \"" +
                                     Trim(r.name) + "\" cannot be computed from its hours.");
                break;
            case TransPage::Loans:
                for (int c = 0; c < 3; ++c)
                    p.v[c] = ParseTypedNumber(cells[static_cast<size_t>(c + 1)], what(r, static_cast<size_t>(c + 1)), false);
                break;
            case TransPage::Savings: {
                if (Trim(cells[1]).empty()) {
                    // A row without a balance is left as it is stored. A period or contribution
                    // changed beside it is refused rather than dropped.
                    auto same = [](const std::string& s, double was) {
                        std::string t = Trim(s);
                        double d = 0;
                        // A blank cell matches a stored 0. With stored period 3, the text "3" lets
                        // the row be skipped, and "4" is refused.
                        return t.empty() ? was == 0 : parseNumber(t, d) && d == was;
                    };
                    if (!same(cells[2], r.qty) || !same(cells[3], r.amount))
                        throw EntryError("Enter the balance brought forward (B/Foward) of \"" + Trim(r.name) +
                                         "\" to store its period and savings, or put them back.");
                    p.skip = true;
                    break;
                }
                for (int c = 0; c < 3; ++c)
                    p.v[c] = ParseTypedNumber(cells[static_cast<size_t>(c + 1)], what(r, static_cast<size_t>(c + 1)), false);
                double per = p.v[1];
                // SPER is stored as a whole number, so 2.5, -1 and 40000 are refused.
                if (per != std::trunc(per) || per < 0 || per > 32767)
                    throw EntryError("'" + Trim(cells[2]) + "' is not a valid number of contributions for " + what(r, 2) +
                                     ": a whole number from 0 to 32767 is needed.");
                break;
            }
            case TransPage::LeaveOffs: break;
        }
    }
    (void)saving;
    return out;
}

void TransactionEntryLogic::writeRows(bool saving) {
    // A change made underneath with typed cells throws here before anything is written. Without
    // typed cells, the grid is reloaded and the fresh values are written back.
    checkUnderneath();
    std::vector<Parsed> parsed = parseRows(saving);  // nothing is written unless every cell converts
    Table& t = dm_.Transactions;
    if (!t.editing()) t.edit();
    Range rg = rangeOf(page_);
    bool whole = fmVarGlobal().RoundToWholeUnits;
    auto& grid = cells_[static_cast<int>(page_)];
    for (size_t i = 0; i < rows_.size(); ++i) {
        TransRow& r = rows_[i];
        auto& cells = grid[i];
        const Parsed& p = parsed[i];
        int n = r.fno - rg.base;
        switch (page_) {
            case TransPage::Payments:
            case TransPage::Deductions: {
                std::string af = slotField(rg.amount, n), qf = slotField(rg.quantity, n);
                double qty = p.v[0];
                // Saving rounds a typed amount. A click keeps it as typed. Factor codes replace it
                // below in both cases.
                double amount = saving ? static_cast<double>(Round(p.v[1])) : p.v[1];
                t.setFloat(af, amount);
                t.setFloat(qf, qty);
                if (r.factor != 0) {
                    cells[1] = FixedText(qty);
                    // E1 and E2 are read from the record being edited, so values set in this edit
                    // count.
                    amount = ComputedAmount(r.recType, r.factor, qty, t.asFloat("E1"), t.asFloat("E2"), hours_, whole);
                    t.setFloat(af, amount);
                } else if (saving) {
                    // Saving blanks the Hours cell of rows without a factor.
                    cells[1].clear();
                }
                cells[2] = FixedText(amount);
                r.qty = qty;
                r.amount = amount;
                break;
            }
            case TransPage::Loans: {
                t.setFloat(slotField("LBAL", n), p.v[0]);
                t.setFloat(slotField("LN", n), p.v[1]);
                t.setFloat(slotField("L", n), p.v[2]);
                if (r.intRate > 0) {
                    t.setFloat(slotField("IRATE", n), r.intRate);
                    // Interest is (balance + new) times rate over 100, rounded like an amount:
                    // 10000 + 2000 at 1.5 gives 180.00. IRATE is written only when there is a
                    // rate.
                    long double interest = (static_cast<long double>(p.v[0]) + p.v[1]) * r.intRate / 100;
                    double shown = 0;
                    parseNumber(FixedText(static_cast<double>(UnitRound(interest, whole))), shown);
                    t.setFloat(slotField("I", n), shown);
                } else {
                    t.setFloat(slotField("I", n), 0);
                }
                for (int c = 0; c < 3; ++c) cells[static_cast<size_t>(c + 1)] = FixedText(p.v[c]);
                break;
            }
            case TransPage::Savings: {
                // A skipped row keeps its stored balance, period and savings.
                if (p.skip) break;
                t.setFloat(slotField("SBAL", n), p.v[0]);
                t.setValue(slotField("SPER", n), Value(static_cast<long long>(p.v[1])));
                t.setFloat(slotField("S", n), p.v[2]);
                for (int c = 0; c < 3; ++c) cells[static_cast<size_t>(c + 1)] = FixedText(p.v[c]);
                r.qty = p.v[1];
                r.amount = p.v[2];
                break;
            }
            case TransPage::LeaveOffs: break;
        }
    }
}

int TransactionEntryLogic::Click(int row) {
    // Other pages write nothing and return column 1. On payments and deductions the return value
    // is the column to focus: Hours for factor codes, Amount otherwise.
    if (page_ != TransPage::Payments && page_ != TransPage::Deductions) return 1;
    int col = row >= 0 && row < static_cast<int>(rows_.size()) && rows_[static_cast<size_t>(row)].factor != 0 ? 1 : 2;
    if (!haveEmployee() || rows_.empty()) return col;
    // The grid is written into the record without posting, so computed amounts show at once. The
    // record stays in edit, and SaveBeforeLeaving then saves it. typed_ is kept, so a later change
    // underneath is still refused.
    writeRows(false);
    dirty_ = false;
    return col;
}

void TransactionEntryLogic::Save() {
    if (!haveEmployee()) {
        // Typed values with no employee cannot be stored, so they are refused rather than dropped.
        if (dirty_) throw EntryError("There is no employee to store these amounts for.");
        return;
    }
    if (page_ == TransPage::LeaveOffs) {
        // Leave and offs have no grid: edits made through the bound controls are posted as they
        // stand.
        if (dm_.payroll.editing()) dm_.payroll.post();
        if (dm_.Transactions.editing()) dm_.Transactions.post();
        dirty_ = false;
        return;
    }
    writeRows(true);
    dm_.Transactions.post();
    dirty_ = false;
    typed_ = false;
    // A new snapshot is taken, so later checks compare against what this save stored.
    seen_ = storedRow();
}

void TransactionEntryLogic::SaveBeforeLeaving() {
    // A save is needed when the grid changed, when Click left the transactions record in edit, or
    // when the employee record was edited on the leave page.
    if (dirty_ || (haveEmployee() && dm_.Transactions.editing()) ||
        (page_ == TransPage::LeaveOffs && dm_.payroll.editing()))
        Save();
}

}  // namespace zuna

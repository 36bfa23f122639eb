/*
 * Lists the variable pay codes that can be updated globally and applies one of them.
 * GlobalUpdateCodes reads the offered codes from payrf03, and GlobalUpdateField maps a code number
 * to its column in payrf00. GlobalUpdate checks the code, reads the amount, then sets that column
 * for every employee in the shared table's current view inside one transaction.
 */
#include "entry/fmGupdate.h"

#include "app/fmVarGlobal.h"
#include "entry/EntryCommon.h"
#include "entry/fmEdGlobal.h"

namespace zuna {

std::vector<GlobalCode> GlobalUpdateCodes(TdmPayroll& dm) {
    Database& db = dm.db();
    db.flushPending();
    // The codes offered change monthly (RECUR <> 0) and are numbered 1 to 40, which GlobalUpdate
    // checks again before writing.
    Stmt s = db.prepare("SELECT FNO, FNAME FROM " + quoteIdent(db.storedName("payrf03")) +
                        " WHERE RECUR <> 0 AND FNO >= 1 AND FNO <= 40 ORDER BY FNO");
    std::vector<GlobalCode> out;
    while (s.step()) out.push_back({static_cast<int>(s.columnInt(0)), s.column(1).toString()});
    s.reset();
    return out;
}

std::string GlobalUpdateField(int fno) {
    // Example: 7 gives "E7" and 30 gives "D5"; any other number gives an empty name.
    if (fno >= 1 && fno <= 25) return "E" + std::to_string(fno);
    if (fno >= 26 && fno <= 40) return "D" + std::to_string(fno - 25);
    return {};
}

std::string GlobalUpdateQuestion(const GlobalCode& c) { return "Are you sure you want to update - " + Trim(c.name); }

int GlobalUpdate(TdmPayroll& dm, int fno, const std::string& valueText, bool onlyWithOldValues) {
    bool offered = false;
    // The list is queried again here, so a code the list no longer offers is refused even if a
    // caller still holds it.
    for (const auto& c : GlobalUpdateCodes(dm)) offered = offered || c.fno == fno;
    if (!offered)
        throw EntryError("Pay code " + std::to_string(fno) +
                         " cannot be updated globally: only codes up to 40 that change monthly are offered.");
    // ReadInteger runs before the transaction opens, so "12.50" or blank text fails with nothing
    // changed; the whole number is then stored as a double.
    const double amount = static_cast<double>(ReadInteger(valueText));
    const std::string field = GlobalUpdateField(fno);

    Transaction tx(dm.db());
    // The employees of the shared employee table as it is filtered now.
    Table emps(dm.db(), "payrf01");
    emps.setIndexName("PRIMARY");
    // The employees get the same filter and filter switch as dm.payroll, so only the employees the
    // shared table shows are updated.
    emps.setFilter(dm.payroll.filter());
    emps.setFiltered(dm.payroll.filtered());
    emps.open();
    Table t(dm.db(), "payrf00");
    t.setIndexName("PRIMARY");
    t.open();
    int fEmp = emps.field("EMPNO"), f = t.field(field);
    int changed = 0;
    for (emps.first(); !emps.eof(); emps.next()) {
        // An employee without a transaction record is skipped and not counted.
        if (!t.findKey({Value(emps.asString(fEmp))})) continue;
        // With onlyWithOldValues, a field holding exactly 0 is left alone and not counted.
        if (onlyWithOldValues && t.asFloat(f) == 0) continue;
        t.edit();
        t.setFloat(f, amount);
        t.post();
        ++changed;
    }
    t.close();
    emps.close();
    tx.commit();
    return changed;
}

}  // namespace zuna

// Every row of every table of a database as text, for "nothing changed" comparisons.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/Database.h"

namespace zuna::test {

inline std::string DumpTable(Database& db, const std::string& table) {
    std::string out;
    Stmt s = db.prepare("SELECT * FROM " + quoteIdent(table) + " ORDER BY rowid");
    while (s.step()) {
        for (int i = 0; i < s.columnCount(); ++i) {
            Value v = s.column(i);
            out += v.isNull() ? std::string("<null>") : v.toString();
            out += '|';
        }
        out += '\n';
    }
    return out;
}

// Table name -> its rows.
inline std::map<std::string, std::string> DumpTables(Database& db) {
    std::map<std::string, std::string> r;
    for (const std::string& t : db.tableNames()) r[t] = DumpTable(db, t);
    return r;
}

}  // namespace zuna::test

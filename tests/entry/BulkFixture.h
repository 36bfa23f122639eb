// The entry fixture with a dump of the tables that batch posting and the global changes write,
// to show that a refusal leaves them exactly as they were.
#pragma once

#include "entry/EntryFixture.h"

namespace zuna::test {

class BulkFixture : public EntryFixture {
protected:
    // Every row of a table, every field, in stored order, as text.
    std::string dump(const std::string& table) {
        dm->db().flushPending();
        Stmt s = dm->db().prepare("SELECT * FROM " + quoteIdent(dm->db().storedName(table)) + " ORDER BY rowid");
        std::string out;
        while (s.step()) {
            for (int i = 0; i < s.columnCount(); ++i) out += (s.columnIsNull(i) ? "~" : s.column(i).toString()) + "|";
            out += "\n";
        }
        return out;
    }
    std::string dumpAll() {
        std::string out;
        for (const char* t : {"payrf00", "paybatch", "payrf09", "payrf01", "payrf50"}) out += std::string(t) + ":\n" + dump(t);
        return out;
    }
    void addDepartment(const std::string& code, const std::string& name) {
        Stmt s = dm->db().prepare("INSERT INTO " + quoteIdent(dm->db().storedName("paydept")) +
                                  " (CODE, DEPARTMENT) VALUES (?1, ?2)");
        s.bind(1, Value(code));
        s.bind(2, Value(name));
        s.step();
        dm->db().bumpAll();
    }
    // Sets fields of an employee record past every filter.
    void setEmployee(const std::string& empno, const std::vector<std::pair<std::string, Value>>& values) {
        bool was = dm->payroll.filtered();
        dm->payroll.setFiltered(false);
        ASSERT_TRUE(dm->payroll.locate("EMPNO", Value(empno)));
        dm->payroll.edit();
        for (auto& [f, v] : values) dm->payroll.setValue(f, v);
        dm->payroll.post();
        dm->payroll.setFiltered(was);
    }
    // Sets transaction fields past every filter.
    void setTransAny(const std::string& empno, const std::vector<std::pair<std::string, Value>>& values) {
        Table t(dm->db(), "payrf00");
        t.setIndexName("PRIMARY");
        t.open();
        ASSERT_TRUE(t.findKey({Value(empno)}));
        t.edit();
        for (auto& [f, v] : values) t.setValue(f, v);
        t.post();
    }
};

}  // namespace zuna::test

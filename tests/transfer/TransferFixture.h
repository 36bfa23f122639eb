// A small company for the transfer files: banks and branches, one department, five employees
// (two paid to bank accounts, one to a payroll card, one in cash, one who has left) with this
// month's results and tax history, ADMIN logged in as the main window would.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "app/Session.h"
#include "app/fmVarGlobal.h"
#include "data/Prepare.h"
#include "data/ZunaData.h"
#include "engine/Dataset.h"
#include "support/TempDir.h"

namespace zuna::test {

using Row = std::map<std::string, Value>;

// Binary mode keeps CR LF bytes as they are for exact comparison. A file that cannot be opened
// yields an empty string.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Binary mode writes the bytes unchanged; an existing file is truncated.
inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Blanks after a text up to a width (the test's own padding, to write the expected lines).
inline std::string sp(const std::string& s, size_t w) { return s.size() < w ? s + std::string(w - s.size(), ' ') : s; }

struct TransferShop {
    // Members are destroyed in reverse order, so dm and its database go before dir.
    TempDir dir;
    std::string folder;
    std::unique_ptr<TdmPayroll> dm;

    // Each test builds its own shop, so every test starts from a freshly prepared database in its
    // own temporary folder. Login and activation come before any rows are written, so all the
    // inserts run in an ADMIN session.
    TransferShop() {
        folder = dir.sub("db");
        PrepareOptions o;
        o.folder = folder;
        o.country = "K";
        o.company = "Acme Ltd";
        o.year = 2009;
        o.month = 1;
        o.password = "SECRET";
        PrepareDatabase(o);
        dm = std::make_unique<TdmPayroll>(Database::openAs(folder, "ADMIN", "SECRET"));
        LoginActivate(*dm);
        if (!LoginUser(*dm, "ADMIN", "SECRET")) throw std::runtime_error("fixture login refused");
        ActivateMain(*dm);
        Database& db = dm->db();
        // The rows PrepareDatabase put in these tables are removed, so the transfer files see only
        // the banks, branches and department added below.
        db.exec("DELETE FROM payrf02");
        db.exec("DELETE FROM payrf02m");
        db.exec("DELETE FROM paydept");
        db.exec("UPDATE paysys SET COMP_NAME = 'Acme Ltd', BANK = '101', ACCOUNT = '0123456789', "
                "COMP_NSSF = 'NSSF001', COMP_NHIF = 'NHIF01'");
        // This runs once for each table the raw statements above changed, before the Table-based
        // inserts below.
        for (const char* t : {"payrf02", "payrf02m", "paydept", "paysys"}) db.bump(db.tableState(t));
        add("payrf02m", {{"CODE", "010"}, {"DESCRIPTION", "First Bank"}});
        add("payrf02m", {{"CODE", "020"}, {"DESCRIPTION", "Second Bank"}});
        // Employees point at BANKREF, not CODE. So "101" and "141" are branches of bank 010, and
        // "102" is a branch of bank 020.
        add("payrf02", {{"BANK", "010"}, {"CODE", "094"}, {"BANKREF", "101"}});
        add("payrf02", {{"BANK", "010"}, {"CODE", "091"}, {"BANKREF", "141"}});
        add("payrf02", {{"BANK", "020"}, {"CODE", "123"}, {"BANKREF", "102"}});
        add("paydept", {{"CODE", "ADM"}, {"DEPARTMENT", "Administration"}});

        // PINNO has blanks on both sides. D1 goes into the payrf00 record, not the master.
        employee("E001", {{"EMPNAME", "JOHN KAMAU"}, {"SURNAME", "KAMAU"}, {"OTHERNAMES", "JOHN"}, {"PAYMENT", 3},
                          {"BANKREF", "101"}, {"BANKAC", "1100223344"}, {"NETT", 12345.5}, {"NSSF", 200.0},
                          {"VNSSF", 50.0}, {"NHIF", 320.0}, {"IDNO", "12345678"}, {"NSSFNO", "998877"},
                          {"NHIFNO", "55443"}, {"PINNO", " A001234567Z "}, {"RENT", 300.0}},
                 {{"D1", 5000.0}});
        // This employee number is two characters and the name holds a comma; the account has 16
        // digits.
        employee("12", {{"EMPNAME", "ONYANGO, JAMES"}, {"SURNAME", "ONYANGO"}, {"OTHERNAMES", "JAMES"}, {"PAYMENT", 3},
                        {"BANKREF", "141"}, {"BANKAC", "4000111122223333"}, {"NETT", 20000.0}, {"NSSF", 200.0},
                        {"VNSSF", 0.0}, {"NHIF", 500.0}, {"IDNO", "7654321"}, {"NSSFNO", "112233"}, {"NHIFNO", "66778"},
                        {"PINNO", "A00999"}});
        // Zero net pay and zero NSSF, with no PIN and no NSSF number.
        employee("E003", {{"EMPNAME", "PETER OTIENO"}, {"SURNAME", "OTIENO"}, {"OTHERNAMES", "PETER"}, {"PAYMENT", 3},
                          {"BANKREF", "102"}, {"BANKAC", "777"}, {"NETT", 0.0}, {"NSSF", 0.0}, {"NHIF", 150.0},
                          {"IDNO", "333"}, {"NHIFNO", "999"}},
                 {{"D1", 1500.0}});
        // PAYMENT 1 comes with no BANKREF or BANKAC; the PAYMENT 3 rows carry both.
        employee("E004", {{"EMPNAME", "CASH WORKER"}, {"PAYMENT", 1}, {"NETT", 9000.0}, {"NSSF", 200.0}});
        // Both leavers have ESTATUS "T". E005's TERDATE falls before 2009, and E006's falls inside
        // January 2009.
        employee("E005", {{"EMPNAME", "LEFT LAST YEAR"}, {"ESTATUS", "T"}, {"PAYMENT", 3}, {"BANKREF", "101"},
                          {"BANKAC", "555"}, {"NETT", 5000.0}, {"NSSF", 200.0}, {"NHIF", 100.0},
                          {"TERDATE", Date(2008, 12, 31)}});
        employee("E006", {{"EMPNAME", "LEFT THIS YEAR"}, {"ESTATUS", "T"}, {"PAYMENT", 1}, {"PINNO", "P6"},
                          {"TERDATE", Date(2009, 1, 15)}, {"NSSF", 200.0}});
        // E001 has history for months "01" and "02", although the prepared period is month 1.
        history("E001", "01", {{"PAY", 12345.5}, {"BENEFIT", 10.0}, {"HOUSING", 0.0}, {"PEN_TAX", 1000.0},
                               {"MPR", 1162.0}, {"INSRLF", 0.0}});
        history("E001", "02", {{"PAY", 5.0}});
        history("12", "01", {{"PAY", 20000.0}, {"MPR", 1162.0}, {"INSRLF", 250.0}});
        history("E003", "01", {{"PAY", 0.0}});
        history("E005", "01", {{"PAY", 700.0}});
        history("E006", "01", {{"PAY", 800.0}, {"BENEFIT", 1.5}});
    }

    Database& db() { return dm->db(); }
    TdmPayroll& data() { return *dm; }

    // Rows go in through Table append and post rather than SQL. The fields are set in the map's
    // key order, not the order written, and any field not given keeps whatever append set.
    void add(const std::string& table, const Row& fields) {
        Table t(db(), table);
        t.open();
        t.append();
        for (const auto& [name, value] : fields) t.setValue(name, value);
        t.post();
    }
    // An employee of the department ADM and his transaction record.
    void employee(const std::string& empno, Row master, Row transactions = {}) {
        // emplace never overwrites, so an EMPNO or EMPDEPT already in the row wins over these.
        master.emplace("EMPNO", empno);
        master.emplace("EMPDEPT", "ADM");
        transactions.emplace("EMPNO", empno);
        // Every employee gets a payrf00 row, holding only EMPNO when no transactions are given.
        add("payrf01", master);
        add("payrf00", transactions);
    }
    // The month is stored as the text given, e.g. "01"; EMPNO and TMONTH already in fields are
    // kept.
    void history(const std::string& empno, const std::string& month, Row fields) {
        fields.emplace("EMPNO", empno);
        fields.emplace("TMONTH", month);
        add("payrf04", fields);
    }
    void set(const std::string& table, const std::string& empno, const Row& fields) {
        Table t(db(), table);
        t.open();
        // This throws when no row has that EMPNO; only the row that locate lands on is edited.
        if (!t.locate("EMPNO", Value(empno))) throw std::runtime_error("fixture: no " + empno + " in " + table);
        t.edit();
        for (const auto& [name, value] : fields) t.setValue(name, value);
        t.post();
    }
    std::string path(const std::string& name) const { return dir.sub(name); }
};

// The lines of a file, each without its CR LF; a line without CR LF at its end fails the test.
inline std::vector<std::string> crlfLines(const std::string& bytes) {
    std::vector<std::string> out;
    size_t p = 0;
    // For example, "a\r\nb\r\n" gives {"a","b"} with no empty last line, while "a\r\nb" gives
    // {"a"} and adds a failure. A lone LF stays inside its line.
    while (p < bytes.size()) {
        size_t e = bytes.find("\r\n", p);
        if (e == std::string::npos) {
            ADD_FAILURE() << "a line without CR LF: " << bytes.substr(p);
            break;
        }
        out.push_back(bytes.substr(p, e - p));
        p = e + 2;
    }
    return out;
}

}  // namespace zuna::test

// Tables to and from CSV files (RFC 4180): a header of field names as the catalogue spells them,
// numbers in shortest round-trip form, dates YYYY-MM-DD (dd/mm/yyyy also read), times HH:MM:SS,
// logicals true/false, null as an empty field, binary fields in base64.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace zuna {

class Database;
class TdmPayroll;

// Writes every stored row of a table, whatever filters the program's datasets have, in key
// order (natural order for tables without a key). Returns the number of rows written.
// EngineError when the table does not exist.
// The password fields are left out unless withPasswords.
int ExportCsv(Database& db, const std::string& table, std::ostream& out, bool withPasswords = false);

struct ImportResult {
    std::string table;  // as stored
    int rows = 0;
    int inserted = 0;
    int updated = 0;
    int detailRows = 0;  // transaction and tax-history rows made for new employees
};

// Reads a CSV file into a table, all of it in one transaction. The file may hold any subset of
// the table's fields in any order, names in any letter case, but it must hold the fields that
// identify a row (ImportKey). A row whose key is stored already is updated in the fields the
// file holds; any other row is inserted with the table's new-record values and posting rules.
// A single-record table (paysys, paynhif, paylasc) has its one record updated. replace empties
// the table first. A new employee of payrf01 also gets its transaction record and its twelve
// tax-history rows. Bad input throws EngineError with one line naming the file, the line, the
// field and the value; nothing is written then.
ImportResult ImportCsv(TdmPayroll& dm, const std::string& table, const std::string& path, bool replace);
ImportResult ImportCsv(TdmPayroll& dm, const std::string& table, std::istream& in, const std::string& fileName,
                       bool replace);

// Several files into their tables in one transaction: all of them land or none. The file is
// read as it is imported (memory does not grow with its size). Besides what ImportCsv refuses:
// text that is not UTF-8 (a byte-order mark is fine), a text longer than its field, an employee
// number that differs from a stored one only by leading zeros, and a replace of the employees
// that would leave transaction or tax-history rows without their employee (unless those tables
// are replaced with them). Passwords a file does not carry stay as stored. dryRun does all of
// it and then rolls it back, so the results say what would be added and updated.
struct ImportSource {
    std::string table;
    std::string path;               // the file, or the name used in messages when stream is set
    std::istream* stream = nullptr;  // read instead of the file when set
};
struct ImportOptions {
    bool replace = false;
    bool dryRun = false;
};
std::vector<ImportResult> ImportCsvFiles(TdmPayroll& dm, std::vector<ImportSource> files, const ImportOptions& o);

// Whether a text is well-formed UTF-8 (no overlong forms, no surrogates).
bool Utf8Valid(const std::string& s);

// The password fields (TPASSWORD, PASSWORD, MPASSWORD), which exports leave out unless asked.
bool IsPasswordField(const std::string& name);

// The fields that identify a row of a table for the import: the unique key where the table has
// one, otherwise the fields that tell its rows apart (an employee's benefit by its code, a bank
// branch by its internal reference). Empty for the audit log (rows are appended) and for the
// single-record tables.
std::vector<std::string> ImportKey(Database& db, const std::string& table);
bool IsSingleRecordTable(const std::string& table);

// RFC 4180 reading and writing, exposed for the tests and other exports.
struct CsvField {
    std::string text;
    bool quoted = false;
};
struct CsvRecord {
    int line = 0;  // line of the file where the record starts
    std::vector<CsvField> fields;
};
// Reads records one at a time from a stream, so that a file of any size is read in bounded
// memory. A byte-order mark at the start is skipped. EngineError for a quoted field that is
// not closed, a field above kMaxCsvFieldBytes or a line of more than kMaxCsvFields fields.
constexpr size_t kMaxCsvFieldBytes = size_t{16} << 20;
constexpr size_t kMaxCsvFields = 10000;
class CsvReader {
public:
    CsvReader(std::istream& in, std::string fileName);
    bool next(CsvRecord& rec);  // false at the end of the text

private:
    int get();
    int peek();
    std::istream& in_;
    std::string file_;
    std::vector<char> buf_;
    size_t pos_ = 0, len_ = 0;
    int line_ = 1;
    bool started_ = false;
    std::string pending_;
};
// Every record of a text.
std::vector<CsvRecord> ParseCsv(std::istream& in, const std::string& fileName);
std::string CsvQuote(const std::string& text);  // quoted when it needs to be

std::string Base64Encode(const std::string& bytes);
bool Base64Decode(const std::string& text, std::string& bytes);

}  // namespace zuna

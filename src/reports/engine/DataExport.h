// A report's data for spreadsheets, CSV and XML: one header row, one row per detail line (or per
// record of a form) with the group keys as columns, group and report totals as marked rows;
// numbers stay numbers and dates dates. Page headers, footers and titles never enter the data.
// How a report's bands become rows and columns is told in Report.h ("Data exports").
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "reports/engine/Report.h"

class QIODevice;

namespace zuna::report {

enum class CellType : unsigned char { Empty, Text, Number, Date };

struct DataCell {
    CellType type = CellType::Empty;
    double number = 0;  // Number: the value as printed (rounded to the mask's decimals)
    std::string text;   // Text; Date as YYYY-MM-DD
};

struct DataColumn {
    std::string heading;
    CellType type = CellType::Empty;  // Number when any cell is a number, else Date, else Text
    std::string mask;                 // display mask of its numbers
    size_t width = 0;                 // widest printed value or heading, in characters
    double x = -1, w = 0;             // where it prints in the detail band (mm), for totals
};

enum class DataRowKind : unsigned char { Detail, Total };

struct DataLine {
    DataRowKind kind = DataRowKind::Detail;
    std::string group;  // Total: the group's name; empty for the report's own totals
    std::string label;  // Total: the footer's texts ("Branch Total")
    std::vector<DataCell> cells;  // by column; may be shorter than the column list
};

struct DataTable {
    std::string title;
    PageSetup page;
    std::vector<DataColumn> columns;
    std::vector<DataLine> rows;
    size_t detailRows() const;
};

// Runs the report over its data source as a layout would (events, groups, sums) and collects
// its data instead of pages.
DataTable collectData(Report& report);

// Writers. CSV: RFC 4180, the header and the detail rows only. XLSX: one sheet named after
// the title, numeric cells with the report's number formats, fitted widths, a bold frozen
// header with an autofilter, totals in bold, the page setup of the report. XML:
// <report title=".."><columns><column name=".." type="number|text|date" format=".."/>...
// </columns><row><value column="..">..</value>...</row><total group=".." label="..">...</total>
// </report>, numbers in plain decimal form.
void writeDataCsv(const DataTable& t, std::ostream& out);
void writeDataXlsx(const DataTable& t, const std::string& path);
void writeDataXml(const DataTable& t, QIODevice* device);
std::string renderDataCsv(const DataTable& t);
std::string renderDataXml(const DataTable& t);

// Shared with the page-by-page CSV and XLSX writers: one CSV field (quoted when it must be), a
// display mask as a spreadsheet number format, and a valid sheet name (no []:*?/\' characters,
// at most 31 bytes, never a cut character, " (n)" after the first).
void csvField(std::ostream& out, const std::string& s);
std::string sheetFormat(const std::string& mask);
std::string sheetName(const std::string& name, int number);

// The shortest decimal text that reads back as the same double ("28500", "1000.25").
std::string plainNumber(double v);

}  // namespace zuna::report

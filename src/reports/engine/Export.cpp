/*
 * Exports a report or an already laid-out document to a file, choosing the format from the path's
 * extension. Every format except PNG is written to a hidden temporary file in the target folder,
 * which OutputFile renames over the target only after writing succeeded. CSV, XLSX and XML take
 * the table from collectData and go through the data writers. PDF, text and the page-by-page
 * formats run layout (or replay for a Document) into a PageSink. PNG writes straight to the path,
 * because its sink produces its own files.
 */
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <QFile>

#include "reports/engine/DataExport.h"
#include "reports/engine/Layout.h"
#include "reports/engine/Render.h"

namespace zuna::report {

namespace {
// Shared by formatFromPath and formatExtension; each format appears once, so either lookup has at
// most one match.
struct FormatName {
    Format format;
    const char* extension;
};
constexpr FormatName kFormats[] = {{Format::Pdf, "pdf"},   {Format::Text, "txt"}, {Format::Csv, "csv"},
                                   {Format::Xlsx, "xlsx"}, {Format::Xml, "xml"},  {Format::Png, "png"}};
}  // namespace

// Takes the text after the last dot and lowercases it, so "Sales.CSV" gives Format::Csv. A path
// without a dot, or with an unknown extension, returns false and leaves out unchanged.
bool formatFromPath(const std::string& path, Format& out) {
    auto dot = path.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& f : kFormats)
        if (ext == f.extension) {
            out = f.format;
            return true;
        }
    return false;
}

// Gives "" for a format that is not in the table.
const char* formatExtension(Format f) {
    for (const auto& e : kFormats)
        if (e.format == f) return e.extension;
    return "";
}

bool isDataFormat(Format f) { return f == Format::Csv || f == Format::Xlsx || f == Format::Xml; }

std::unique_ptr<PageSink> makeSink(Format f, const std::string& path) {
    switch (f) {
        case Format::Pdf: return std::make_unique<PdfSink>(path);
        case Format::Text: return std::make_unique<TextSink>(path);
        case Format::Csv: return std::make_unique<CsvSink>(path);
        case Format::Xlsx: return std::make_unique<XlsxSink>(path);
        case Format::Xml: return std::make_unique<XmlSink>(path);
        case Format::Png: return std::make_unique<PngSink>(path);
    }
    // Reached only when f holds a value outside the enumeration.
    throw ReportError("Unknown export format");
}

// ------------------------------------------------------------------ output files

void checkOutputFolder(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path p(path);
    fs::path folder = p.parent_path();
    // With an error_code, is_directory returns false instead of throwing, so a folder that cannot
    // be examined is reported as not existing. A bare file name has an empty parent and is
    // accepted.
    std::error_code ec;
    if (!folder.empty() && !fs::is_directory(folder, ec))
        throw ReportError("Cannot write " + path + ": the folder " + folder.string() + " does not exist");
    if (fs::is_directory(p, ec)) throw ReportError("Cannot write " + path + ": it is a folder");
}

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
    checkOutputFolder(path_);
    std::filesystem::path p(path_);
    // The temporary file sits in the same folder, so the rename stays on one filesystem, and the
    // process id keeps parallel exports apart. For example, "/out/sales.pdf" in process 4321
    // becomes "/out/.sales.pdf.4321.part".
    temp_ = (p.parent_path() / ("." + p.filename().string() + "." + std::to_string(::getpid()) + ".part")).string();
}

OutputFile::~OutputFile() {
    // Without a successful commit, any partial output is removed and an existing target is left
    // untouched.
    if (!done_) std::remove(temp_.c_str());
}

void OutputFile::commit() {
    std::error_code ec;
    // Fails when the sink never created the temporary file. Otherwise the rename replaces any
    // existing target.
    if (!std::filesystem::exists(temp_, ec)) throw ReportError("Cannot write " + path_ + ": nothing was written");
    if (std::rename(temp_.c_str(), path_.c_str()) != 0)
        throw ReportError("Cannot write " + path_ + ": " + std::strerror(errno));
    done_ = true;
}

// ------------------------------------------------------------------ exports

void exportDocument(const Document& doc, const std::string& path, Format f) {
    if (f == Format::Png) {
        checkOutputFolder(path);
        PngSink sink(path);
        replay(doc, sink);
        return;
    }
    OutputFile out(path);
    {
        auto sink = makeSink(f, out.temp());
        replay(doc, *sink);
    }
    out.commit();
}

bool hasRows(Report& report) {
    RowSource* src = report.dataSource();
    // A report without a data source prints from its bands alone, so it always counts as having
    // rows. Otherwise the source is opened and finished here and opened again by the layout.
    if (!src) return true;
    const bool any = src->first();
    src->finish();
    return any;
}

ExportResult exportReportFiles(Report& report, const std::string& path, Format f, const TextOptions& text) {
    ExportResult res;
    if (!hasRows(report)) throw NothingToPrint();
    if (f == Format::Png) {
        checkOutputFolder(path);
        PngSink sink(path);
        res.pages = layout(report, sink);
        res.files = sink.files();
        return res;
    }
    OutputFile out(path);
    // Data formats report detail rows, not pages; res.pages keeps its default.
    if (isDataFormat(f)) {
        DataTable t = collectData(report);
        res.rows = t.detailRows();
        if (f == Format::Xlsx) {
            writeDataXlsx(t, out.temp());
        } else if (f == Format::Csv) {
            // Binary mode keeps the CSV line endings as the writer produced them.
            std::ofstream file(out.temp(), std::ios::binary);
            if (!file) throw ReportError("Cannot write " + path + ": " + std::strerror(errno));
            writeDataCsv(t, file);
            // The stream is checked after closing, so a failed final flush is caught.
            file.close();
            if (!file) throw ReportError("Cannot write " + path + ": the write failed");
        } else {
            QFile file(QString::fromStdString(out.temp()));
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw ReportError("Cannot write " + path + ": " + file.errorString().toStdString());
            writeDataXml(t, &file);
            file.close();
            if (file.error() != QFileDevice::NoError) throw ReportError("Cannot write " + path + ": the write failed");
        }
    } else {
        std::unique_ptr<PageSink> sink =
            f == Format::Text ? std::make_unique<TextSink>(out.temp(), text) : makeSink(f, out.temp());
        res.pages = layout(report, *sink);
        sink.reset();  // closes the file
    }
    out.commit();
    // Only the target path is listed, unlike PNG, whose sink reports every file it wrote.
    res.files.push_back(path);
    return res;
}

// Text output uses the report's own character and line density; the result is rows for data
// formats and pages for the rest.
int exportReport(Report& report, const std::string& path, Format f) {
    TextOptions text;
    text.charsPerInch = report.textDensity.charsPerInch;
    text.linesPerInch = report.textDensity.linesPerInch;
    ExportResult r = exportReportFiles(report, path, f, text);
    return isDataFormat(f) ? static_cast<int>(r.rows) : r.pages;
}

}  // namespace zuna::report

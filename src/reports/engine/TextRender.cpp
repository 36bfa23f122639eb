// Plain text: the page as a grid of characters.
#include <cmath>
#include <fstream>
#include <sstream>

#include "reports/engine/Render.h"

namespace zuna::report {

namespace {

// Decodes UTF-8 into code points. The lead byte's high bits give n, the number of continuation
// bytes (0 to 3). A lead byte of no known form, or a sequence that would run past the end, becomes
// one '?', and only that byte is skipped.
std::u32string decodeUtf8(const std::string& s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (n < 0 || i + static_cast<size_t>(n) >= s.size()) {
            out.push_back(U'?');
            ++i;
            continue;
        }
        // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four. For "é" (C3 A9), cp starts at 0x03, then (0x03 << 6) | 0x29 gives 0xE9.
        char32_t cp = n == 0 ? c : (c & (0x3F >> n));
        bool bad = false;
        for (int k = 1; k <= n; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            // A byte without the 10xxxxxx form marks the character bad. It prints as '?', and all
            // n + 1 bytes are still consumed.
            if ((d & 0xC0) != 0x80) bad = true;
            cp = (cp << 6) | (d & 0x3F);
        }
        out.push_back(bad ? U'?' : cp);
        i += static_cast<size_t>(n) + 1;
    }
    return out;
}

// Reverses decodeUtf8, writing 1 to 4 bytes chosen by range: 0xE9 becomes 0xC3 0xA9.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Lines of a text: its own line breaks, then words wrapped to width when asked.
std::vector<std::u32string> textLines(const std::u32string& text, int width, bool wrap) {
    // Each '\n' starts a new line, so "a\n\nb" gives three lines with an empty one in the middle.
    // A trailing '\r' is dropped so that CRLF text splits the same way.
    std::vector<std::u32string> lines;
    size_t from = 0;
    for (;;) {
        size_t nl = text.find(U'\n', from);
        std::u32string line = text.substr(from, nl == std::u32string::npos ? std::u32string::npos : nl - from);
        if (!line.empty() && line.back() == U'\r') line.pop_back();
        // Long lines are filled greedily: runs of spaces collapse to one, and a word longer than
        // width is cut into width-sized pieces, with the last piece starting the next line. With
        // width 5, "ab cd efghijkl" gives "ab cd", "efghi", "jkl".
        if (!wrap || static_cast<int>(line.size()) <= width) {
            lines.push_back(std::move(line));
        } else {
            std::u32string cur;
            size_t i = 0;
            while (i < line.size()) {
                while (i < line.size() && line[i] == U' ') ++i;
                size_t j = line.find(U' ', i);
                std::u32string word = line.substr(i, j == std::u32string::npos ? std::u32string::npos : j - i);
                i = j == std::u32string::npos ? line.size() : j;
                // Only spaces were left after the last word.
                if (word.empty()) break;
                if (!cur.empty() && cur.size() + 1 + word.size() <= static_cast<size_t>(width)) {
                    cur += U' ';
                    cur += word;
                    continue;
                }
                if (!cur.empty()) lines.push_back(std::move(cur));
                cur.clear();
                while (word.size() > static_cast<size_t>(width)) {
                    lines.push_back(word.substr(0, static_cast<size_t>(width)));
                    word.erase(0, static_cast<size_t>(width));
                }
                cur = std::move(word);
            }
            if (!cur.empty()) lines.push_back(std::move(cur));
        }
        if (nl == std::u32string::npos) break;
        from = nl + 1;
    }
    return lines;
}

// Rows of code points that grow on demand. Reading outside them gives a space, and writing at a
// negative position does nothing, so items partly off the grid are clipped only at the top and
// left.
class Grid {
public:
    char32_t get(int r, int c) const {
        if (r < 0 || c < 0 || static_cast<size_t>(r) >= rows_.size()) return U' ';
        const auto& row = rows_[static_cast<size_t>(r)];
        return static_cast<size_t>(c) < row.size() ? row[static_cast<size_t>(c)] : U' ';
    }
    void put(int r, int c, char32_t ch) {
        if (r < 0 || c < 0) return;
        if (static_cast<size_t>(r) >= rows_.size()) rows_.resize(static_cast<size_t>(r) + 1);
        auto& row = rows_[static_cast<size_t>(r)];
        if (static_cast<size_t>(c) >= row.size()) row.resize(static_cast<size_t>(c) + 1, U' ');
        row[static_cast<size_t>(c)] = ch;
    }
    // A line character meeting one of the other direction makes a crossing.
    void rule(int r, int c, char32_t ch) {
        char32_t old = get(r, c);
        // A cell that holds '+' stays '+', and '-' over '-' stays '-'.
        if (old == U'+' || (old == U'-' && ch == U'|') || (old == U'|' && ch == U'-')) ch = U'+';
        put(r, c, ch);
    }
    // Trailing spaces of each row are cut. Empty rows are dropped unless opt.blankRows is set, and
    // empty rows at the end are always dropped. Each kept line, the last one included, ends with
    // opt.lineEnd.
    std::string render(const TextOptions& opt) const {
        std::vector<std::string> lines;
        for (const auto& row : rows_) {
            std::string s;
            size_t end = row.size();
            while (end > 0 && row[end - 1] == U' ') --end;
            for (size_t i = 0; i < end; ++i) appendUtf8(s, row[i]);
            if (s.empty() && !opt.blankRows) continue;
            lines.push_back(std::move(s));
        }
        while (!lines.empty() && lines.back().empty()) lines.pop_back();
        std::string out;
        for (const auto& l : lines) {
            out += l;
            out += opt.lineEnd;
        }
        return out;
    }

private:
    std::vector<std::u32string> rows_;
};

}  // namespace

std::string renderTextPage(const Page& page, const TextOptions& opt) {
    // Turns millimetres into a cell index, rounded half up: at 10 characters per inch, 25.4 mm is
    // column 10, and kLine at 6 lines per inch is row 1. The 1e-9 keeps a value that should be
    // exactly .5 from falling just under it.
    auto cell = [](double mm, double perInch) { return static_cast<int>(std::floor(mm / 25.4 * perInch + 0.5 + 1e-9)); };
    auto col = [&](double mm) { return cell(mm, opt.charsPerInch); };
    auto row = [&](double mm) { return cell(mm, opt.linesPerInch); };
    Grid g;
    // Rules go in first, so text written afterwards with put replaces any rule character it
    // covers.
    if (opt.drawLines) {
        for (const Item& it : page.items) {
            if (it.kind == ItemKind::Line) {
                // An item with zero height is horizontal. Any other height is drawn as a vertical
                // at x, and w is ignored. Each line spans at least one cell.
                if (it.h == 0) {
                    int r = row(it.y), c0 = col(it.x), c1 = std::max(col(it.x + it.w), c0 + 1);
                    for (int c = c0; c < c1; ++c) g.rule(r, c, U'-');
                } else {
                    int c = col(it.x), r0 = row(it.y), r1 = std::max(row(it.y + it.h), r0 + 1);
                    for (int r = r0; r < r1; ++r) g.rule(r, c, U'|');
                }
            } else if (it.kind == ItemKind::Frame) {
                // Corners sit on the first and last cells inside the box: x 0 and w 25.4 at 10 cpi
                // give corners at columns 0 and 9, with dashes in 1 to 8. Corners are put last, so
                // they always show '+'.
                int c0 = col(it.x), c1 = std::max(col(it.x + it.w) - 1, c0 + 1);
                int r0 = row(it.y), r1 = std::max(row(it.y + it.h) - 1, r0 + 1);
                for (int c = c0 + 1; c < c1; ++c) g.rule(r0, c, U'-'), g.rule(r1, c, U'-');
                for (int r = r0 + 1; r < r1; ++r) g.rule(r, c0, U'|'), g.rule(r, c1, U'|');
                g.put(r0, c0, U'+'), g.put(r0, c1, U'+'), g.put(r1, c0, U'+'), g.put(r1, c1, U'+');
            }
        }
    }
    for (const Item& it : page.items) {
        if (it.kind != ItemKind::Text || it.text.empty()) continue;
        int r = row(it.y), c0 = col(it.x), c1 = col(it.x + it.w);
        std::u32string text = decodeUtf8(it.text);
        // A box with no width takes the text's own length in code points, and its end column is
        // set to match, so right and centre alignment still work.
        int width = it.w > 0 ? std::max(c1 - c0, 1) : static_cast<int>(text.size());
        if (it.w <= 0) c1 = c0 + width;
        // A number is never cut or wrapped: one too wide for its box widens it away from its
        // alignment (a right-aligned amount grows to the left).
        for (std::u32string& line : textLines(text, width, it.wrap && !it.numeric)) {
            if (static_cast<int>(line.size()) > width && !it.numeric) line.resize(static_cast<size_t>(width));
            int len = static_cast<int>(line.size());
            // Centring uses integer division, so 3 characters in a width of 8 start 2 cells in. A
            // numeric line wider than its box gets a negative offset and widens to both sides.
            int start = it.align == Align::Right ? c1 - len : it.align == Align::Centre ? c0 + (width - len) / 2 : c0;
            // Text pushed left of the page is clamped to start at column 0 instead of being lost.
            if (start < 0) start = 0;
            for (int k = 0; k < len; ++k) g.put(r, start + k, line[static_cast<size_t>(k)]);
            ++r;
        }
    }
    return g.render(opt);
}

TextSink::TextSink(std::ostream& out, TextOptions opt) : out_(out), opt_(std::move(opt)) {}

// Binary mode writes the lineEnd and pageBreak bytes exactly as given, with no newline
// translation.
TextSink::TextSink(const std::string& path, TextOptions opt) : file_(path, std::ios::binary), out_(file_), opt_(std::move(opt)) {
    if (!file_) throw ReportError("Cannot write the file " + path);
}

void TextSink::page(Page&& page) {
    // The page break goes between pages only, never before the first page or after the last.
    if (!first_) out_ << opt_.pageBreak;
    first_ = false;
    out_ << renderTextPage(page, opt_);
}

void TextSink::end() {
    // The stream's error state is sticky, so a failed write on any earlier page surfaces here.
    out_.flush();
    if (!out_) throw ReportError("Writing the text file failed");
}

// Produces the same rendering as writeText, collected in memory.
std::string renderText(const Document& doc, const TextOptions& opt) {
    std::ostringstream s;
    TextSink sink(s, opt);
    replay(doc, sink);
    return s.str();
}

void writeText(const Document& doc, const std::string& path, const TextOptions& opt) {
    TextSink sink(path, opt);
    replay(doc, sink);
}

}  // namespace zuna::report

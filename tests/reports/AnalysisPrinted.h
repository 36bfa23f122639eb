// The lines an analysis report printed, read back from its laid-out pages: each detail line
// with the group headings it printed under, its caption and its figures by element name.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "reports/engine/Document.h"
#include "reports/engine/Layout.h"

namespace zuna::test {

struct PrintedLine {
    std::map<std::string, std::string> under;  // group heading element name -> its text
    std::string caption;
    std::map<std::string, double> figures;  // numeric items by element name
    std::map<std::string, std::string> texts;
};

inline std::vector<PrintedLine> printedLines(const report::Document& doc, report::BandType type = report::BandType::Detail) {
    using namespace zuna::report;
    std::vector<PrintedLine> out;
    std::map<std::string, std::string> under;
    for (const Page& p : doc.pages) {
        int band = -2;
        PrintedLine* cur = nullptr;
        for (const Item& it : p.items) {
            if (it.band < 0) continue;
            const PrintedBand& b = p.bands[static_cast<size_t>(it.band)];
            if (it.band != band) {
                band = it.band;
                cur = nullptr;
                if (b.type == type) {
                    out.push_back(PrintedLine{under, {}, {}, {}});
                    cur = &out.back();
                }
            }
            if (b.type == BandType::GroupHeader && !it.name.empty() && it.kind == ItemKind::Text) under[it.name] = it.text;
            if (!cur || it.kind != ItemKind::Text) continue;
            if (it.numeric) cur->figures[it.name] = it.number;
            else if (it.name == "caption" || it.name == "section") cur->caption = it.text;
            else cur->texts[it.name] = it.text;
        }
    }
    return out;
}

}  // namespace zuna::test

/*
 * Prints the payroll analysis and variance reports from figures already summed per block.
 * AnalysisLines flattens the blocks into rows of an in-memory source, one row per printed line,
 * with a KIND column that tells a section heading from plain and bold figure lines.
 * TfmAnalysisBase builds, in its constructor, a Letter portrait report over that source: a branch
 * group, a block group that ends each page, and a detail band whose beforePrint shows either the
 * heading or the caption and figures, depending on KIND. prepare must run before printing, because
 * it sets the month and frame texts the bands read at print time and rebuilds the rows. The
 * compare flag, fixed at construction, picks both the columns and the values that fill V1 to V3.
 */
#include "reports/forms/RptAnalysisNew.h"

#include "app/fmVarGlobal.h"

namespace zuna::report {

namespace {
// These are the column positions of the rows. Their order must match the column names given to
// MemorySource in the constructor.
enum Field { fBranch, fBranchHead, fBlock, fBlockHead, fKind, fCaption, fV1, fV2, fV3, fUnits };
const char* kUnitsMask = "###,##0.00";

double at(const std::unordered_map<std::string, double>& m, const std::string& k) {
    auto it = m.find(k);
    return it == m.end() ? 0.0 : it->second;
}
// The slot column and units column of a pay code ("" when it has none).
std::pair<std::string, std::string> slotOf(int fno) {
    // Pay code numbers map to slot columns by range: 27 gives D2 with units DRATE2, 45 gives L5
    // with no units, and a number outside 1 to 70 gives nothing, so build skips that code.
    if (fno >= 1 && fno <= 25) return {"E" + std::to_string(fno), "RATE" + std::to_string(fno)};
    if (fno >= 26 && fno <= 40) return {"D" + std::to_string(fno - 25), "DRATE" + std::to_string(fno - 25)};
    if (fno >= 41 && fno <= 50) return {"L" + std::to_string(fno - 40), ""};
    if (fno >= 51 && fno <= 60) return {"S" + std::to_string(fno - 50), ""};
    if (fno >= 61 && fno <= 70) return {"I" + std::to_string(fno - 60), ""};
    return {"", ""};
}
}  // namespace

AnalysisLines::AnalysisLines()
    : rows_(std::make_unique<MemorySource>(std::vector<std::string>{"BRANCH", "BRANCHHEAD", "BLOCK", "BLOCKHEAD", "KIND",
                                                                     "CAPTION", "V1", "V2", "V3", "UNITS"})) {}

void AnalysisLines::build(const std::vector<AnalysisBlock>& blocks, const std::vector<CodeName>& codes, const CompanyInfo& c,
                          bool compare) {
    rows_->clear();
    int n = 0;
    for (const AnalysisBlock& b : blocks) {
        // A block with both codes "XXX" is the company total. Branch "XXX" alone prints no branch
        // heading, and department "XXX" alone prints no department heading.
        const bool total = b.branch == "XXX" && b.dept == "XXX";
        const std::string branchHead = total || b.branch == "XXX" ? std::string() : "BRANCH : " + b.branchName;
        const std::string blockHead = total ? "COMPANY FINAL TOTALS" : b.dept == "XXX" ? std::string() : "DEPARTMENT : " + b.deptName;
        // Blocks are numbered so that two rows of one code never run together.
        const std::string block = std::to_string(++n);
        // The totals use their own branch key, so they start a branch group whose blank heading is
        // hidden.
        const std::string branchKey = total ? "~total" : b.branch;
        auto row = [&](Kind k, const std::string& caption, double v1, double v2, double v3, const std::string& units) {
            // Units are null when there is no units text.
            rows_->addRow({Value(branchKey), Value(branchHead), Value(block), Value(blockHead), Value(static_cast<int>(k)),
                           Value(caption), Value(v1), Value(v2), Value(v3), units.empty() ? Value() : Value(units)});
        };
        // A line of figures: always, when the values add up to more than 0, or when one is not 0.
        enum When { Always, Positive, NonZero };
        auto line = [&](const std::string& caption, const std::string& key, When when, Kind k = Amount,
                        const std::string& unitsKey = {}) {
            const double now = at(b.now, key), last = at(b.last, key);
            if (compare) {
                if (when == Positive && !(now + last > 0)) return;
                if (when == NonZero && now == 0 && last == 0) return;
                // When comparing, V1 is last month, V2 this month and V3 the difference: last 1000
                // and now 1200 give 1000, 1200, 200. A Positive line is tested on the sum of both
                // months.
                row(k, caption, last, now, now - last, {});
            } else {
                if (when == Positive && !(now > 0)) return;
                if (when == NonZero && now == 0) return;
                const double units = unitsKey.empty() ? 0 : at(b.now, unitsKey);
                // Units show only when they are non-zero, formatted with kUnitsMask.
                row(k, caption, now, 0, 0, units != 0 ? FormatMask(units, kUnitsMask) : std::string());
            }
        };
        // Total earnings and the deductions heading go out once, just before the first code
        // numbered above 25, so codes listed before it print as earnings.
        auto deductionsHead = [&] {
            line("TOTAL EARNINGS", "TOTEARN", Always);
            row(SectionHead, "D E D U C T I O N S", 0, 0, 0, {});
            line("P.A.Y.E.", "PAYE", Always);
            line(c.cnssf, "NSSF", Always);
            line("N.H.I.F.", "NHIF", Positive);
            line(c.clasc, "LASC", Positive);
            line("PENSION - SELF", "PENSIONS", Positive);
            line("OVERDRAWN LAST MONTH", "ODLM", Positive);
        };
        bool deductions = false;
        for (const CodeName& code : codes) {
            auto [slot, units] = slotOf(code.fno);
            if (slot.empty()) continue;
            if (code.fno > 25 && !deductions) {
                deductionsHead();
                deductions = true;
            }
            line(code.name, slot, NonZero, Amount, units);
        }
        // When no code is above 25, these lines still go out, after all the codes.
        if (!deductions) deductionsHead();
        line("TOTAL DEDUCTIONS", "TOTDED", Always);
        line("NET PAY DUE ==========>", "NETT", Always, AmountBold);
        line("OVERDRAWN ==========>", "ODCR", Positive);
    }
}

TfmAnalysisBase::TfmAnalysisBase(bool compare) : compare_(compare) {
    Report& r = report_;
    r.page.paper = Paper::Letter;
    r.page.orientation = Orientation::Portrait;
    const double W = r.page.printableWidth();
    const double h = kLine;
    // The extra header height of one line holds the month text placed under the heading.
    AddMonthlyFrame(r, frame_, h);
    r.pageHeader().addText([this] { return month_; }, 0, 7 + h, W, h).bold().named("month");
    MemorySource* src = &lines_.source();
    // These getters read the source's current row each time an element prints, not when the report
    // is built.
    auto txt = [src](int f) { return [src, f] { return src->text(f); }; };
    auto num = [src](int f) { return [src, f] { return src->number(f); }; };

    Group& branch = r.addGroup("branch", txt(fBranch));
    branch.exportHeading = "Branch";
    branch.exportValue = txt(fBranchHead);
    branch.header().height = h + 1;
    branch.header().addText(txt(fBranchHead), 0, 0.5, W, h).bold().named("branch");
    // The branch header is hidden when the branch heading is blank, as for the totals or a branch
    // of "XXX".
    branch.header().beforePrint = [src](Band&) { return !src->text(fBranchHead).empty(); };

    Group& block = r.addGroup("block", txt(fBlock));
    block.exportHeading = "Department";
    block.exportValue = txt(fBlockHead);
    Band& bh = block.header();
    bh.height = 2 * h + 2;
    bh.addText(txt(fBlockHead), 0, 0.5, W, h).bold().named("block");
    bh.addLabel("E A R N I N G S", 0, h + 1, 80, h).bold();
    // The figures share the space right of 88 mm in three equal columns. A printable width of 190
    // mm would give 34 mm each.
    const double x1 = 88, cw = (W - 88) / 3;
    if (compare) {
        bh.addLabel("PREVIOUS Month", x1, h + 1, cw, h).bold().alignRight();
        bh.addLabel("THIS Month", x1 + cw, h + 1, cw, h).bold().alignRight();
        bh.addLabel("+/- Variance", x1 + 2 * cw, h + 1, cw, h).bold().alignRight();
    } else {
        bh.addLabel("Amount", x1, h + 1, cw, h).bold().alignRight();
        bh.addLabel("Units", x1 + cw, h + 1, cw, h).bold().alignRight();
    }
    bh.addHLine(0, 2 * h + 1.5, W);
    // Each department ends its page.
    block.footer().height = 0;
    // This zero-height footer prints nothing; it only carries the page break after each block.
    block.footer().newPageAfter = true;

    Band& d = r.detail();
    d.height = h;
    Element& cap = d.addText(txt(fCaption), 0, 0, x1 - 2, h).named("caption").exportAs("Item");
    // Both elements print the caption. cap stops short of the figure columns, while head spans the
    // page for section headings and has an empty export name.
    Element& head = d.addText(txt(fCaption), 0, 0, W, h).bold().named("section").exportAs("");
    std::vector<Element*> figures;
    if (compare) {
        figures.push_back(&d.addNumber(num(fV1), x1, 0, cw, h, kAmountMask).alignRight().named("previous").exportAs("PREVIOUS Month"));
        figures.push_back(&d.addNumber(num(fV2), x1 + cw, 0, cw, h, kAmountMask).alignRight().named("this").exportAs("THIS Month"));
        figures.push_back(&d.addNumber(num(fV3), x1 + 2 * cw, 0, cw, h, kAmountMask).alignRight().named("variance").exportAs("+/- Variance"));
    } else {
        figures.push_back(&d.addNumber(num(fV1), x1, 0, cw, h, kAmountMask).alignRight().named("amount").exportAs("Amount"));
        figures.push_back(&d.addText(txt(fUnits), x1 + cw, 0, cw, h).alignRight().named("units").exportAs("Units"));
    }
    // Visibility and boldness are reset for every row, because all rows share these elements. A
    // section row shows only head, and an AmountBold row bolds both the caption and the figures.
    d.beforePrint = [src, &cap, &head, figures](Band&) {
        const int k = static_cast<int>(src->number(fKind));
        const bool section = k == AnalysisLines::SectionHead;
        head.visible = section;
        cap.visible = !section;
        cap.font.bold = k == AnalysisLines::AmountBold;
        for (Element* e : figures) e->visible = !section, e->font.bold = k == AnalysisLines::AmountBold;
        return true;
    };
    r.setDataSource(src);
}

void TfmAnalysisBase::prepare(const std::vector<AnalysisBlock>& blocks, const std::vector<CodeName>& codes,
                              const CompanyInfo& c) {
    month_ = c.month;
    const std::string heading = compare_ ? "PAYROLL VARIANCE REPORT" : "PAYROLL ANALYSIS OF EARNINGS & DEDUCTIONS";
    // frame_ is assigned in place, so the frame bands registered in the constructor, which point
    // at it, print these texts.
    frame_ = FrameTexts{c.name, heading, heading, c.printedOn};
    report_.name = heading;
    lines_.build(blocks, codes, c, compare_);
}

TfmAnalysis::TfmAnalysis() : TfmAnalysisBase(false) {
    description = "Earnings and deductions of the month by department (or branch) with the company's final totals.";
}

TfmVariance::TfmVariance() : TfmAnalysisBase(true) {
    description = "Each pay code, deduction and total of last month beside this month, with the difference, by department "
                  "(or branch) and for the company.";
}

}  // namespace zuna::report

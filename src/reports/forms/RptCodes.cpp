/*
 * Holds two list reports and the table of code lists. TfmParamsList prints each pay code as a row
 * of columns, with the code-number ranges across the page header and a count at the end. TfmCodes
 * prints any CodeListDef in two page columns; its captions, and whether the third column is a
 * number or text, come from the definition prepare stores. CodeLists holds the definitions in menu
 * order, and FindCodeList looks one up by its command.
 */
#include "reports/forms/RptCodes.h"

#include "reports/forms/ListKit.h"

namespace zuna::report {

// Maps a one-letter input kind to its caption. Any other value, including an empty one, is
// returned unchanged.
std::string InputKindText(const std::string& k) {
    if (k == "K") return "Shillings";
    if (k == "H") return "Hours";
    if (k == "R") return "Rate";
    if (k == "D") return "Days";
    if (k == "M") return "Months";
    if (k == "C") return "Pay - B+H";
    return k;
}

TfmParamsList::TfmParamsList() {
    Report& r = report_;
    r.page.paper = Paper::A4, r.page.orientation = Orientation::Portrait;
    r.page.leftMargin = 12, r.page.rightMargin = 10;
    r.textDensity = {15, 6};
    r.onStart = [this] { row_.bind(row_.dataset()); };
    const double W = r.page.printableWidth();
    AddMonthlyFrame(r, frame_, kLine + 1);
    // The ranges of the code numbers.
    const char* ranges[] = {"EARNINGS 1 - 25", "DEDUCTIONS 26 - 40", "LOANS 41 - 50", "SAVINGS 51 - 60", "INTEREST 61 - 70"};
    // Five equal labels across the printable width, placed just below the frame's heading (7 +
    // kLine + 1).
    for (int i = 0; i < 5; ++i)
        r.pageHeader().addLabel(ranges[i], W / 5 * i, 7 + kLine + 1, W / 5, kLine).fontSize(8).bold();
    // yes(f) makes a text getter that prints "True" for any non-zero value of field f and "False"
    // for 0.
    auto yes = [this](const char* f) { return [this, f] { return row_.num(f) != 0 ? std::string("True") : std::string("False"); }; };
    AddColumns(r, {NumCol("", "CODE", 0, 12, [this] { return row_.num("FNO"); }, "fno", "##0"),
                   TextCol("", "DESCRIPTION", 15, 58, [this] { return row_.str("FNAME"); }, "fname"),
                   TextCol("", "TAXABLE ?", 75, 20, yes("TAXABLE"), "taxable"),
                   TextCol("", "CHANGES ?", 97, 20, yes("RECUR"), "recur"),
                   TextCol("", "INPUT IN", 119, 22, [this] { return InputKindText(row_.str("REC_TYPE")); }, "input"),
                   NumCol("", "RATE", 142, 22, [this] { return row_.num("FACTOR"); }, "factor", "###,##0.00##"),
                   NumCol("", "INT. RATE", 166, W - 166, [this] { return row_.num("INTRATE"); }, "intrate", "##0.00")});
    // Adds 1 per row; only its count is used, for the summary.
    count_ = &r.addSum([] { return 1.0; });
    Band& s = r.summary();
    s.height = kLine + 2;
    s.addHLine(0, 0.5, W);
    s.addLabel("Total Codes Listed :", 15, 1, 50, kLine).bold();
    s.addNumber([this] { return static_cast<double>(count_->count()); }, 65, 1, 15, kLine, kCountMask).bold().alignRight().named("count");
}

void TfmParamsList::prepare(Dataset& rows, const CompanyInfo& c) {
    frame_ = FrameTexts{c.name, "PAYROLL CODES REPORT - " + c.month, "PAYROLL CODES REPORT", c.printedOn};
    report_.name = "PAYROLL CODES REPORT";
    row_.bind(&rows);
    report_.setDataset(rows);
    if (!rows.active()) rows.open();
}

const std::vector<CodeListDef>& CodeLists() {
    // Fields follow CodeListDef: command, menu caption, item caption, title, name head, code head,
    // third head, thirdIsNumber. Only benefits shows its third column as a number.
    static const std::vector<CodeListDef> lists = {
        {"branches", "Branches", "Branch List", "BRANCH REPORT", "BRANCH", "CODE", "", false},
        {"departments", "&Departments", "Department", "DEPARTMENT REPORT", "DEPARTMENT", "CODE", "", false},
        {"sections", "&Sections", "Sections", "SECTIONS REPORT", "SECTION", "CODE", "", false},
        {"job-groups", "Job &Groups", "Job Groups", "JOB GROUPS REPORT", "JOB GROUP", "CODE", "", false},
        {"benefits", "&Benefits", "Benefits", "BENEFITS CODE REPORT", "BENEFIT", "CODE", "RATE", true},
        {"users", "&Users", "Users", "USERS CODE REPORT", "NAME", "USER", "LEVEL", false},
        {"banks", "Ban&ks", "Bank Code List", "BANK CODE REPORT", "BANK NAME", "CODE", "BRANCH", false},
    };
    return lists;
}

// A linear search by command. It returns nullptr for an unknown command; a found pointer refers to
// the static table, so it stays valid.
const CodeListDef* FindCodeList(const std::string& command) {
    for (const CodeListDef& s : CodeLists())
        if (command == s.command) return &s;
    return nullptr;
}

TfmCodes::TfmCodes() {
    Report& r = report_;
    r.page.paper = Paper::Letter, r.page.orientation = Orientation::Portrait;
    r.page.leftMargin = 12, r.page.rightMargin = 10;
    r.textDensity = {15, 6};
    r.page.columns = 2, r.page.columnGap = 6;
    r.onStart = [this] { row_.bind(row_.dataset()); };
    AddMonthlyFrame(r, frame_);
    // C is the width of one of the two page columns, and every element below is placed within it.
    const double C = r.page.columnWidth();
    Band& ch = r.columnHeader();
    ch.height = kLine + 1;
    // The headings read list_ at print time. Until prepare sets it, the code head falls back to
    // "CODE" and the others to empty.
    ch.addText([this] { return std::string(list_ ? list_->codeHead : "CODE"); }, 0, 0, 16, kLine).bold().named("codeHead");
    ch.addText([this] { return std::string(list_ ? list_->nameHead : ""); }, 17, 0, C - 42, kLine).bold().named("nameHead");
    ch.addText([this] { return std::string(list_ ? list_->thirdHead : ""); }, C - 24, 0, 24, kLine).bold().alignRight().named("thirdHead");
    ch.addHLine(0, kLine + 0.5, C);
    Band& d = r.detail();
    d.height = kLine;
    d.addText([this] { return row_.str("CODE"); }, 0, 0, 16, kLine).named("code");
    d.addText([this] { return row_.str("NAME"); }, 17, 0, C - 42, kLine).named("name");
    d.addText([this] { return row_.str("THIRD"); }, C - 24, 0, 24, kLine).alignRight().named("third");
    // "rate" and "third" share the same place, and beforePrint shows at most one of them.
    d.addNumber([this] { return row_.num("THIRD"); }, C - 24, 0, 24, kLine, "###,##0.00").alignRight().named("rate");
    // The number shows for a thirdIsNumber list. The text shows only for other lists with a
    // non-empty third heading; with neither, the column stays blank. For example, banks print
    // BRANCH as text, and departments print no third column.
    d.beforePrint = [this](Band& b) {
        const bool number = list_ && list_->thirdIsNumber;
        b.element("rate").show(number);
        b.element("third").show(!number && list_ && *list_->thirdHead);
        return true;
    };
}

void TfmCodes::prepare(Dataset& rows, const CompanyInfo& c, const CodeListDef& def) {
    // Only a pointer is kept, so def must outlive the report; the entries of CodeLists() are
    // static.
    list_ = &def;
    frame_ = FrameTexts{c.name, std::string(def.title) + " - " + c.month, def.title, c.printedOn};
    report_.name = def.title;
    row_.bind(&rows);
    report_.setDataset(rows);
    if (!rows.active()) rows.open();
}

}  // namespace zuna::report

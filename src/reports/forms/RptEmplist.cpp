/*
 * Builds four employee listings on a shared base. Each constructor lays out its columns or blocks
 * and adds the per-group employee counts. prepareListing later supplies the dataset, the frame
 * texts and the sort. Rows are read through row_, which prepareListing binds before it may open
 * the dataset, and which is bound again when printing starts. The input form also decides in its
 * own prepare whether each branch starts a new page.
 */
#include "reports/forms/RptEmplist.h"

#include "app/fmVarGlobal.h"
#include "reports/forms/ListKit.h"

namespace zuna::report {

// Only an exact 0 gives SINGLE, and likewise MALE; any other code gives the second text.
std::string MaritalText(double m) { return m == 0 ? "SINGLE" : "MARRIED"; }
std::string SexText(double s) { return s == 0 ? "MALE" : "FEMALE"; }
// Only the codes 1, 2 and 3 have texts; any other value, 0 included, prints as an empty string.
std::string TermsText(double p) {
    if (p == 1) return "Permanent";
    if (p == 2) return "Probation";
    if (p == 3) return "Casual";
    return {};
}
// Same rule as TermsText. The detail list's bank line tests the code 3, Transfer, directly.
std::string PaymentText(double p) {
    if (p == 1) return "Cash";
    if (p == 2) return "Cheque";
    if (p == 3) return "Transfer";
    return {};
}
std::string FlagText(bool on) { return on ? "True" : "False"; }

// Page set-up and the monthly frame shared by every listing; subclasses then change the density
// and add their own bands.
EmployeeListing::EmployeeListing(Paper paper) {
    Report& r = report_;
    r.page.paper = paper, r.page.orientation = Orientation::Portrait;
    r.page.leftMargin = 12, r.page.rightMargin = 10;
    r.textDensity = {15, 6};  // room for the columns in the plain-text export
    // prepareListing binds row_ before it opens a closed dataset, so the bind is repeated at print
    // time against the dataset as it then stands.
    r.onStart = [this] { row_.bind(row_.dataset()); };
    AddMonthlyFrame(r, frame_);
}

// Runs before each printing. It fills the frame texts, binds the reader and the report to the
// rows, opens them if closed, and applies the chosen grouping.
void EmployeeListing::prepareListing(Dataset& rows, const CompanyInfo& c, const ListingSettings& s) {
    frame_ = FrameTexts{c.name, s.heading, s.title, c.printedOn};
    report_.name = s.title;
    row_.bind(&rows);
    report_.setDataset(rows);
    if (!rows.active()) rows.open();
    groups_.apply(s.sort, false);
}

// ------------------------------------------------------------------ summary list

TfmEmplist::TfmEmplist() : EmployeeListing(Paper::A4) {
    Report& r = report_;
    r.textDensity = {20, 8};
    // The columns are built at 8 points, and the size returns to 10 before the count groups are
    // added.
    r.font.size = 8;
    // s turns a field name into a reader of that field for the current row; the value is fetched
    // when the column prints, not when it is built.
    auto s = [this](const char* f) { return [this, f] { return row_.str(f); }; };
    const double h = 3.6;
    // Columns are 1 mm apart: Number spans 0 to 14, Name runs from 15 to 61, the employment date
    // starts at 62, and so on to SEX at 176 to 188.
    AddColumns(r, {TextCol("Employee", "Number", 0, 14, s("EMPNO"), "empno"),
                   TextCol("", "Name", 15, 46, s("EMPNAME"), "empname"),
                   TextCol("Empl.", "Date", 62, 16, [this] { return DateText(row_.date("ENGDATE")); }, "engdate"),
                   TextCol("Termination", "Date", 79, 17, [this] { return DateText(row_.date("TERDATE")); }, "terdate"),
                   TextCol("", "NSSF", 97, 17, s("NSSFNO"), "nssfno"),
                   TextCol("", "NHIF", 115, 14, s("NHIFNO"), "nhifno"),
                   TextCol("", "LASC", 130, 13, s("LASCNO"), "lascno"),
                   TextCol("", "PIN", 144, 17, s("PINNO"), "pinno"),
                   TextCol("", "STATUS", 162, 13, [this] { return MaritalText(row_.num("MSTATUS")); }, "status"),
                   TextCol("", "SEX", 176, 12, [this] { return SexText(row_.num("SEX")); }, "sex")},
               h);
    r.font.size = 10;
    CountCaptions c;
    c.section = "Employees Listed in Section:";
    count_ = &AddCountGroups(r, row_, groups_, c);
    description = "Employees with their dates and registration numbers, counted by group.";
}

// ------------------------------------------------------------------ detail list

TfrmEmpdetail::TfrmEmpdetail() : EmployeeListing(Paper::A4) {
    Report& r = report_;
    r.textDensity = {20, 8};
    const double W = r.page.printableWidth();
    // Two boxes of this width with a 2 mm gap fill the page exactly: the second starts at half + 2
    // and ends at 2 × (W/2 − 1) + 2 = W.
    const double h = 3.8, half = W / 2 - 1;
    Band& d = r.detail();
    r.font.size = 8;
    struct Pair { const char* caption; std::function<std::string()> value; };
    auto s = [this](const char* f) { return std::function<std::string()>([this, f] { return row_.str(f); }); };
    auto dt = [this](const char* f) { return std::function<std::string()>([this, f] { return DateText(row_.date(f)); }); };
    auto flag = [this](const char* f) { return std::function<std::string()>([this, f] { return FlagText(row_.num(f) != 0); }); };
    const std::vector<std::pair<Pair, Pair>> personal = {
        {{"Employment No. :", s("EMPNO")}, {"Date of Birth :", dt("BIRTHDATE")}},
        {{"Last Name :", s("SURNAME")}, {"Sex :", [this] { return SexText(row_.num("SEX")); }}},
        {{"First,Middle Names :", s("OTHERNAMES")}, {"Marital Status :", [this] { return MaritalText(row_.num("MSTATUS")); }}},
        {{"P.O.Box : ", s("ADDRESS1")}, {"PIN Number :", s("PINNO")}},
        {{"Town : ", s("ADDRESS2")}, {"I.D Number :", s("IDNO")}},
        {{"House No. :", s("HOUSENO")}, {"Telephone :", s("TELEPHONE")}},
        {{"Estate :", s("ESTATE")}, {"", {}}},
    };
    const std::vector<std::pair<Pair, Pair>> employment = {
        {{"Terms :", [this] { return TermsText(row_.num("PERMCODE")); }}, {"Date of Employed :", dt("ENGDATE")}},
        {{"Mode of Pay :", [this] { return PaymentText(row_.num("PAYMENT")); }}, {"Date Terminated :", dt("TERDATE")}},
        {{"Pensionable ?:", flag("PENFLAG")}, {"N.S.S.F No.:", s("NSSFNO")}},
        {{"Unionisable ? :", flag("UNFLAG")}, {"N.H.I.F. No. :", s("NHIFNO")}},
        {{"Housed ? :", flag("HOUSED")}, {"L.A.S.C. No. :", s("LASCNO")}},
    };
    // Draws a titled frame with two caption–value pairs per row. The frame is rows + extra + 1.4
    // lines high. Personal has 7 rows, and employment has 5 rows plus 2 extra, so both come to 8.4
    // lines (31.92 mm) and line up. The 2 extra lines hold the bank and account lines added below.
    auto box = [&](const char* title, double x, const std::vector<std::pair<Pair, Pair>>& rows, int extra) {
        d.addFrame(x, 0.5, half, (static_cast<double>(rows.size() + extra) + 1.4) * h);
        d.addLabel(title, x + 2, 1, half - 4, h).bold();
        const double cw = (half - 4) / 2;
        for (size_t i = 0; i < rows.size(); ++i) {
            // Row 0 sits 1.2 lines below the title, at 1 + 1.2 × 3.8 = 5.56 mm.
            const double y = 1 + (static_cast<double>(i) + 1.2) * h;
            const Pair* ps[] = {&rows[i].first, &rows[i].second};
            for (int k = 0; k < 2; ++k) {
                const Pair& p = *ps[k];
                // An empty caption leaves its half of the row blank, as beside Estate.
                if (!*p.caption) continue;
                const double px = x + 2 + cw * k;
                d.addLabel(p.caption, px, y, 25, h);
                // Each value element is named by its caption text.
                d.addText(p.value, px + 25, y, cw - 26, h).named(p.caption);
            }
        }
    };
    box("Personal Data", 0, personal, 0);
    box("Employment Data", half + 2, employment, 2);
    // The bank of a bank-transfer employee, and the account.
    const double y = 1 + (static_cast<double>(employment.size()) + 1.2) * h;
    // The bank line takes the slot just after the last employment row, and the account line the
    // slot after that. Both fall within the frame's 2 extra lines.
    d.addLabel("Bank : ", half + 4, y, 25, h);
    d.addText([this] {
        // The bank shows only for payment code 3 with a bank reference set; the account number
        // below has no such test.
        if (row_.num("PAYMENT") != 3 || row_.str("BANKREF").empty()) return std::string();
        return Trim(row_.str("BANKNAME") + " " + row_.str("BANKBRANCH"));
    },
              half + 29, y, half - 30, h).named("bank");
    d.addLabel("Account No. :", half + 4, y + h, 25, h);
    d.addText(s("BANKAC"), half + 29, y + h, half - 30, h).named("bankac");
    // The band is the 8.4-line frame height plus 3 mm, leaving a gap before the next employee's
    // block.
    d.height = (static_cast<double>(personal.size()) + 1.4) * h + 3;
    r.font.size = 10;
    // A 1 mm column header holding only a rule across the page.
    Band& ch = r.columnHeader();
    ch.height = 1;
    ch.addHLine(0, 0.5, W);
    count_ = &AddCountGroups(r, row_, groups_, CountCaptions{"Employees Listed in Section :"});
    // The branch count footer goes to the bottom of its page, not directly after the last block.
    groups_.branch->footer().alignToBottom = true;
    description = "Each employee's personal and employment data, counted by group.";
}

// ------------------------------------------------------------------ input forms

TfmInputfm::TfmInputfm() : EmployeeListing(Paper::A4) {
    Report& r = report_;
    const double W = r.page.printableWidth();
    // Only number and name come from the data. The three rule columns are blanks to write on, and
    // the last runs from 154 mm to the right margin.
    AddColumns(r, {TextCol("Employee", "Number", 0, 20, [this] { return row_.str("EMPNO"); }, "empno"),
                   TextCol("", "Name", 22, 66, [this] { return row_.str("EMPNAME"); }, "empname"), RuleCol("", "", 90, 30),
                   RuleCol("", "", 122, 30), RuleCol("", "Remarks", 154, W - 154)});
    // Two millimetres more than a line leaves room to write by hand.
    r.detail().height = kLine + 2;
    CountCaptions c;
    // Unlike the other listings, all three count captions are set here.
    c.section = "Employees in Section :", c.department = "Employees in Department :", c.branch = "Employees in Branch : ";
    count_ = &AddCountGroups(r, row_, groups_, c);
    description = "Active employees with ruled columns to write the month's inputs on; each branch on a page of its own.";
}

// Each branch starts a new page only when the sort choice is detailed. This is set after
// prepareListing has applied the sort.
void TfmInputfm::prepare(Dataset& rows, const CompanyInfo& c, const ListingSettings& s) {
    prepareListing(rows, c, s);
    groups_.branch->header().newPage = s.sort.detailed;
}

// Letter paper, unlike the other listings. The current basic and house allowance come from E1 and
// E2, and each is followed by a ruled blank for the new figure.
TfmBasicIn::TfmBasicIn() : EmployeeListing(Paper::Letter) {
    Report& r = report_;
    const double W = r.page.printableWidth();
    AddColumns(r, {TextCol("Employee", "Number", 0, 18, [this] { return row_.str("EMPNO"); }, "empno"),
                   TextCol("", "Name", 19, 54, [this] { return row_.str("EMPNAME"); }, "empname"),
                   TextCol("", "Emp. Date", 74, 19, [this] { return DateText(row_.date("ENGDATE")); }, "engdate"),
                   NumCol("Current", "Basic", 94, 24, [this] { return row_.num("E1"); }, "basic"), RuleCol("New", "Basic", 119, 24),
                   NumCol("Current", "H/All.", 144, 22, [this] { return row_.num("E2"); }, "housing"),
                   RuleCol("New", "H/All.", 167, W - 167)});
    r.detail().height = kLine + 2;
    // Default captions for every group count.
    count_ = &AddCountGroups(r, row_, groups_, CountCaptions{});
    description = "Active employees with their basic pay and house allowance, and blanks for the new amounts.";
}

}  // namespace zuna::report

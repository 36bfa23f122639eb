/*
 * Lays out the bank transfer report. It is either a letter to the company's bank (addressee title,
 * the employee list, a signed closing) or, when Signatories::noLetter is set, a plain register
 * with a page heading. The constructor builds every band once; the title and page header choose
 * themselves in beforePrint from s_.noLetter. prepare copies the company, bank and signatories
 * into members that the text lambdas read at print time, shows or hides the closing, and sizes the
 * summary to fit. prepare must therefore run before printing. With grouping on, rows group by
 * BANKCODE and then BANKREF, each with a NETT total, and a grand total closes the list.
 */
#include "reports/forms/RptBanktrans.h"

#include "app/fmVarGlobal.h"

namespace zuna::report {

// Every element name takes the prefix p, so the caller can find them later; TfmBankTransfer passes
// "" and looks them up as "thanks" to "rule2". The lambdas read *s at print time, so s must
// outlive the band. The signatures sit six lines below y, the first at the left and the second
// right-aligned at W-80, each with a 40-wide rule two lines lower.
double AddLetterClosing(Band& b, const Signatories* s, double y, double W, const std::string& p) {
    b.addLabel("Many thanks for your co-operation.", 0, y, 120, kLine).named(p + "thanks");
    b.addLabel("Yours Faithfully,", 0, y + 2 * kLine, 120, kLine).named(p + "yours");
    const double sy = y + 6 * kLine;
    b.addText([s] { return s->name1; }, 0, sy, 80, kLine).named(p + "sign1");
    b.addText([s] { return s->designation1; }, 0, sy + kLine, 80, kLine).bold().named(p + "desg1");
    b.addText([s] { return s->name2; }, W - 80, sy, 80, kLine).alignRight().named(p + "sign2");
    b.addText([s] { return s->designation2; }, W - 80, sy + kLine, 80, kLine).bold().alignRight().named(p + "desg2");
    b.addHLine(0, sy + 2 * kLine, 40).named(p + "rule1");
    b.addHLine(W - 40, sy + 2 * kLine, 40).named(p + "rule2");
    // The rules lie 8 lines below y, plus 1 of space: this is the height used from y, whatever y
    // is.
    return 8 * kLine + 1;
}

TfmBankTransfer::TfmBankTransfer() {
    Report& r = report_;
    r.page.paper = Paper::Letter;
    r.textDensity = {15, 6};  // room for the widest amounts in the plain-text export
    const double W = r.page.printableWidth();
    // Each run rebinds the reader to the dataset it already holds and restarts the line numbers at
    // 1.
    r.onStart = [this] {
        row_.bind(row_.dataset());
        line_ = 0;
    };

    // The register's heading, on every page when there is no letter.
    Band& ph = r.pageHeader();
    ph.height = 7 + kLine + 1;
    ph.addText([this] { return c_.name; }, 0, 0, W, 7).alignCentre().bold().fontSize(14).named("company");
    ph.addText([this] { return "BANK REGISTER FOR - " + c_.month; }, 0, 7, W, kLine).bold().named("register");
    // The page heading prints only for a register; the title below does the reverse.
    ph.beforePrint = [this](Band&) { return s_.noLetter; };

    Band& t = r.title();
    t.height = 17 * kLine;
    t.beforePrint = [this](Band&) { return !s_.noLetter; };
    t.addText([] { return "Date : " + Today().dmy(); }, 0, 0, 80, kLine).named("date");
    t.addLabel("The Manager", 0, 2 * kLine, 100, kLine);
    t.addText([this] { return bank_.name; }, 0, 3 * kLine, 100, kLine).bold().named("bankName");
    t.addText([this] { return bank_.branch; }, 0, 4 * kLine, 100, kLine).bold().named("bankBranch");
    t.addText([this] { return bank_.address1; }, 0, 5 * kLine, 100, kLine).bold();
    t.addText([this] { return bank_.address2; }, 0, 6 * kLine, 100, kLine).bold();
    t.addHLine(0, 7 * kLine, 60);
    t.addLabel("Dear Sir/Madam,", 0, 8.5 * kLine, 100, kLine);
    t.addText([this] { return "RE: SALARY TRANSFERS - ACCOUNT NO. " + bank_.account; }, 0, 10 * kLine, W, kLine).bold().named("re");
    t.addLabel("By debiting the above named Account in our name,  please credit the underlisted", 0, 11.5 * kLine, W, kLine);
    t.addLabel("employees' personal accounts in their respective banks, the amounts shown", 0, 12.5 * kLine, W, kLine);
    t.addLabel("against their names.", 0, 13.5 * kLine, W, kLine);

    Band& ch = r.columnHeader();
    ch.height = kLine + 1;
    ch.addLabel("EMPLOYEE NAME", 8, 0, 60, kLine).bold();
    ch.addLabel("BANK", 70, 0, 22, kLine).bold();
    ch.addLabel("BRANCH", 93, 0, 35, kLine).bold();
    ch.addLabel("A/C NO.", 129, 0, 30, kLine).bold();
    ch.addLabel("AMOUNT", 160, 0, W - 160, kLine).bold().alignRight();
    ch.addHLine(0, kLine + 0.5, W);

    sum_ = &r.addSum("NETT");
    // Bank, then its branches: one bank never shows two partial totals.
    bankGroup_ = &r.addGroup("bank", [this] { return row_.str("BANKCODE"); });
    bankGroup_->header().height = kLine + 1;
    bankGroup_->header().addText([this] { return row_.str("DESCRIPTION"); }, 0, 0.5, 120, kLine).bold().named("heading");
    branchGroup_ = &r.addGroup("branch", [this] { return row_.str("BANKREF"); });
    branchGroup_->header().height = kLine + 1;
    branchGroup_->header().addText([this] { return row_.str("BANKABBR") + " " + row_.str("BRANCH"); }, 4, 0.5, 120, kLine).bold().named("heading");
    // Both groups get the same footer: a caption and the NETT sum within that group.
    for (auto [g, cap] : {std::pair{bankGroup_, "Bank Total "}, std::pair{branchGroup_, "Branch Total "}}) {
        Band& f = g->footer();
        f.height = kLine + 2;
        f.addLabel(cap, 93, 0.5, 60, kLine).bold();
        Group* gp = g;
        f.addNumber([this, gp] { return sum_->group(*gp); }, 160, 0.5, W - 160, kLine, kAmountMask).bold().alignRight().named("total");
        f.addHLine(160, 0.2, W - 160);
    }

    Band& d = r.detail();
    d.height = kLine;
    // A row with an empty BANKCODE shows the kNoBankBranch warning on a second line, and the band
    // grows to two lines to hold it.
    d.beforePrint = [this](Band& b) {
        const bool known = !row_.str("BANKCODE").empty();
        b.element("warning").show(!known);
        b.height = known ? kLine : 2 * kLine;
        return true;
    };
    // line_ is incremented as the number prints, so it counts the detail rows printed since
    // onStart.
    d.addText([this] { return std::to_string(++line_); }, 0, 0, 7, kLine).alignRight().named("line");
    d.addText([this] { return row_.str("EMPNAME"); }, 8, 0, 60, kLine).named("EMPNAME");
    d.addText([this] { return row_.str("BANKABBR"); }, 70, 0, 22, kLine).named("BANKABBR");
    d.addText([this] { return row_.str("BRANCH"); }, 93, 0, 35, kLine).named("BRANCH");
    d.addText([this] { return row_.str("BANKAC"); }, 129, 0, 30, kLine).named("BANKAC");
    d.addField("NETT", 160, 0, W - 160, kLine, kAmountMask).alignRight().named("NETT");
    d.addLabel(kNoBankBranch, 8, kLine, 150, kLine).italic().named("warning");

    Band& s = r.summary();
    s.height = kLine + 2;
    s.addHLine(160, 0.5, W - 160);
    s.addLabel("Total ", 93, 1, 60, kLine).bold();
    s.addNumber([this] { return sum_->total(); }, 160, 1, W - 160, kLine, kAmountMask).bold().alignRight().named("total");
    // The closing starts three lines below the total; prepare hides it for a register.
    AddLetterClosing(s, &s_, 3 * kLine, W, "");

    Band& pf = r.pageFooter();
    pf.height = kLine;
    pf.printOnFirstPage = false;
    pf.addText([&r] { return "Page : " + std::to_string(r.pageNumber()); }, W - 30, 0, 30, kLine).alignRight();
}

void TfmBankTransfer::prepare(Dataset& rows, const CompanyInfo& c, const CompanyBank& bank, const Signatories& s, bool sortByDepartment) {
    c_ = c;
    bank_ = bank;
    s_ = s;
    row_.bind(&rows);
    report_.name = s.noLetter ? "BANK REGISTER" : "BANK TRANSFER LETTER";
    report_.page.topMargin = s.topMargin;
    Band& sum = report_.summary();
    for (const char* n : {"thanks", "yours", "sign1", "desg1", "sign2", "desg2", "rule1", "rule2"})
        if (Element* e = sum.find(n)) e->show(!s.noLetter);
    // For a letter, the height is the closing's offset (3 lines) plus the 8*kLine+1 that
    // AddLetterClosing returns. For a register, only the rule and the total remain.
    sum.height = s.noLetter ? kLine + 2 : 3 * kLine + 8 * kLine + 1;
    // Both bank groupings follow the sort choice together, so a bank never shows partial totals
    // split by another order.
    bankGroup_->enabled = branchGroup_->enabled = sortByDepartment;
    report_.setDataset(rows);
    if (!rows.active()) rows.open();
}

}  // namespace zuna::report

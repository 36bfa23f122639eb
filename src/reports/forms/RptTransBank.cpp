/*
 * Builds one bank letter per employee bank branch from rows grouped by bank code and then branch
 * reference, or a plain bank register when the signatories set noLetter. The constructor lays out
 * every band once. prepare copies the company and signatories, names the report and binds the
 * rows, and must run before each print. At print time the branch header and footer choose which
 * elements show and how tall they are, from noLetter and from whether the row has a bank code.
 */
#include "reports/forms/RptTransBank.h"

#include "app/Mask.h"
#include "app/fmVarGlobal.h"

namespace zuna::report {

TfmBankTrans2::TfmBankTrans2() {
    Report& r = report_;
    r.page.paper = Paper::Letter;
    r.textDensity = {15, 6};  // room for the widest amounts in the plain-text export
    const double W = r.page.printableWidth();
    // Each run rebinds the reader to its own dataset, which is the rows prepare last gave it.
    r.onStart = [this] { row_.bind(row_.dataset()); };

    Band& ph = r.pageHeader();
    ph.height = 7 + kLine + 1;
    ph.addText([this] { return c_.name; }, 0, 0, W, 7).alignCentre().bold().fontSize(14).named("company");
    ph.addText([this] { return "BANK REGISTER FOR - " + c_.month; }, 0, 7, W, kLine).bold().named("register");
    // The company heading prints only in register mode; in letter mode each branch header carries
    // the letter instead.
    ph.beforePrint = [this](Band&) { return s_.noLetter; };

    sum_ = &r.addSum("NETT");
    // Banks, then branches: each branch gets its own letter, and a bank's branches stay together.
    bankGroup_ = &r.addGroup("bank", [this] { return row_.str("BANKCODE"); });
    bankGroup_->header().beforePrint = [](Band&) { return false; };  // it only keeps a bank's branches together
    branchGroup_ = &r.addGroup("branch", [this] { return row_.str("BANKREF"); });
    Band& h = branchGroup_->header();
    h.newPage = true;
    h.height = 17 * kLine;
    // Runs once per branch. It resets the row numbering, then shows the letter elements only in
    // letter mode; names starting with "head" are skipped by the loop, so the column heads always
    // print.
    h.beforePrint = [this](Band& b) {
        line_ = 0;
        const bool letter = !s_.noLetter;
        for (auto& e : b.elements())
            if (e->name != "heads" && e->name.rfind("head", 0) != 0 && e->name != "headRule") e->show(letter);
        const bool known = !row_.str("BANKCODE").empty();
        b.element("warning").show(!known);
        // Letter mode keeps all 17 lines. Without a letter the band shrinks to the heads, with one
        // extra line for the warning when the bank code is blank.
        b.height = letter ? 17 * kLine : (known ? 2 * kLine + 1 : 3 * kLine + 1);
        // The heads move to the band's last line: with a letter y is 17·kLine − kLine − 1 =
        // 16·kLine − 1, and with a known bank and no letter it is kLine.
        const double y = b.height - kLine - 1;
        for (const char* n : {"headAc", "headName", "headAmount"}) b.element(n).y = y;
        b.element("headRule").y = b.height - 0.5;
        b.element("warning").y = letter ? 8 * kLine : 0;
        return true;
    };
    h.addText([] { return "Date : " + Today().dmy(); }, 0, 0, 80, kLine).named("date");
    h.addLabel("The Manager", 0, 2 * kLine, 100, kLine).named("manager");
    h.addText([this] { return row_.str("DESCRIPTION"); }, 0, 3 * kLine, 100, kLine).bold().named("bankName");
    h.addText([this] { return row_.str("BRANCH"); }, 0, 4 * kLine, 100, kLine).bold().named("branch");
    h.addText([this] { return row_.str("ADRS1"); }, 0, 5 * kLine, 100, kLine).named("adrs1");
    h.addText([this] { return row_.str("ADRS2"); }, 0, 6 * kLine, 100, kLine).named("adrs2");
    h.addLabel("Dear Sir/Madam,", 0, 9 * kLine, 100, kLine).named("dear");
    h.addLabel("RE: SALARY TRANSFERS - CHEQUE NO.__________________", 0, 10.5 * kLine, W, kLine).bold().named("re");
    h.addLabel("By the above cheque, please credit the underlisted employees' personal", 0, 12 * kLine, W, kLine).named("p1");
    h.addLabel("accounts in your branch, the amounts shown against their names.", 0, 13 * kLine, W, kLine).named("p2");
    h.addLabel(kNoBankBranch, 0, 8 * kLine, W, kLine).italic().named("warning");
    h.addLabel("A/C NO.", 12, 15 * kLine, 40, kLine).bold().named("headAc");
    h.addLabel("EMPLOYEE NAME", 55, 15 * kLine, 80, kLine).bold().named("headName");
    h.addLabel("AMOUNT", 140, 15 * kLine, W - 140, kLine).bold().alignRight().named("headAmount");
    h.addHLine(0, 17 * kLine - 0.5, W).named("headRule");

    Band& f = branchGroup_->footer();
    f.height = kLine + 2 + 10 * kLine;
    f.beforePrint = [this](Band& b) {
        for (auto& e : b.elements())
            if (e->name != "total" && e->name != "label" && e->name != "rule") e->show(!s_.noLetter);
        // Without a letter only the rule, label and branch total show, in a band of kLine + 2.
        b.height = s_.noLetter ? kLine + 2 : kLine + 2 + 10 * kLine;
        return true;
    };
    f.addHLine(140, 0.2, W - 140).named("rule");
    f.addLabel("Branch Total", 55, 0.5, 60, kLine).bold().named("label");
    Group* bg = branchGroup_;
    // bg is copied into the lambda so the total reads this branch group's running sum.
    f.addNumber([this, bg] { return sum_->group(*bg); }, 140, 0.5, W - 140, kLine, kAmountMask).bold().alignRight().named("total");
    AddLetterClosing(f, &s_, 2.5 * kLine, W, "");

    Band& d = r.detail();
    d.height = kLine;
    // Numbering starts again at 1 after each branch header sets line_ to 0.
    d.addText([this] { return formatMask(++line_, "###,##0"); }, 0, 0, 10, kLine).alignRight().named("line");
    d.addText([this] { return row_.str("BANKAC"); }, 12, 0, 40, kLine).named("BANKAC");
    d.addText([this] { return row_.str("EMPNAME"); }, 55, 0, 80, kLine).named("EMPNAME");
    d.addField("NETT", 140, 0, W - 140, kLine, kAmountMask).alignRight().named("NETT");

    Band& s = r.summary();
    s.newPage = true;
    s.height = kLine + 2;
    s.addLabel("Grand Total", 55, 1, 60, kLine).bold();
    s.addNumber([this] { return sum_->total(); }, 140, 1, W - 140, kLine, kAmountMask).bold().alignRight().named("total");
}

void TfmBankTrans2::prepare(Dataset& rows, const CompanyInfo& c, const Signatories& s) {
    c_ = c;
    s_ = s;
    row_.bind(&rows);
    // The name and the top margin come from the signatories, so prepare must run again whenever
    // they change.
    report_.name = s.noLetter ? "BANK REGISTER" : "BANK TRANSFER LETTERS";
    report_.page.topMargin = s.topMargin;
    report_.setDataset(rows);
    if (!rows.active()) rows.open();
}

}  // namespace zuna::report

/*
 * Builds the return for one monthly deduction, chosen by TaxMode: NSSF, PAYE or LASC. The
 * constructor lays out every element that any mode needs, including the NSSF ID and date columns
 * and the certification block. prepare then sets the titles, registration column and employer line
 * for the chosen mode, and shows or hides the NSSF-only elements. amount supplies both the detail
 * figure and the Sum behind the group and company totals, so the lines and the totals agree.
 */
#include "reports/forms/RptTaxes.h"

#include <cmath>

#include "app/fmVarGlobal.h"

namespace zuna::report {

double TfmTaxes::amount() {
    switch (mode_) {
        case TaxMode::Nssf: {
            // Both fields are rounded with std::nearbyint before use: NSSF 200 with VNSSF 50 gives
            // (200 - 50) * 2 + 50 = 350.
            const double nssf = std::nearbyint(row_.num("NSSF")), vol = std::nearbyint(row_.num("VNSSF"));
            return (nssf - vol) * 2 + vol;
        }
        // PAYE and LASC are printed as stored, with no rounding.
        case TaxMode::Paye: return row_.num("PAYE");
        case TaxMode::Lasc: return row_.num("LASC");
    }
    return 0;
}

TfmTaxes::TfmTaxes() {
    Report& r = report_;
    r.page.paper = Paper::A4;
    r.textDensity = {15, 6};  // room for the widest amounts in the plain-text export
    const double W = r.page.printableWidth();
    r.onStart = [this] { row_.bind(row_.dataset()); };
    AddMonthlyFrame(r, frame_, kLine);
    // The employer's registration line is filled in by prepare, and this element reads
    // employerLine_ only when it prints.
    r.pageHeader().addText([this] { return employerLine_; }, 0, 7 + kLine + 0.5, W, kLine).bold().named("employer");

    Band& ch = r.columnHeader();
    ch.height = 2 * kLine + 1;
    ch.addLabel("Employee", 0, 0, 20, kLine).bold();
    ch.addLabel("Number", 0, kLine, 20, kLine).bold();
    ch.addLabel("Name", 20, kLine, 62, kLine).bold();
    // The heading and field of the registration column depend on the mode and are set by prepare.
    ch.addText([this] { return regHead_; }, 83, kLine, 30, kLine).bold().named("regHead");
    ch.addLabel("ID. No.", 114, kLine, 22, kLine).bold().named("idHead");
    ch.addLabel("Date Employed", 137, kLine, 25, kLine).bold().named("dateHead");
    ch.addLabel("Amount", 162, kLine, W - 162, kLine).bold().alignRight();
    ch.addHLine(0, 2 * kLine + 0.5, W);

    sum_ = &r.addSum([this] { return amount(); });
    groups_.add(r, row_, {}, [this, W](Group& g, const std::string& caption) {
        Band& f = g.footer();
        f.height = kLine + 2;
        f.addLabel(caption, 20, 0.5, 140, kLine).bold().alignRight();
        Group* gp = &g;
        // Each group footer totals amount over the group's rows through sum_.
        f.addNumber([this, gp] { return sum_->group(*gp); }, 162, 0.5, W - 162, kLine, kTotalMask).bold().alignRight().named("total");
        f.addHLine(162, 0.2, W - 162);
    });

    Band& d = r.detail();
    d.height = kLine;
    d.addText([this] { return row_.str("EMPNO"); }, 0, 0, 19, kLine).named("EMPNO");
    d.addText([this] { return row_.str("EMPNAME"); }, 20, 0, 62, kLine).named("EMPNAME");
    d.addText([this] { return row_.str(regField_); }, 83, 0, 30, kLine).named("registration");
    d.addText([this] { return row_.str("IDNO"); }, 114, 0, 22, kLine).named("IDNO");
    d.addText([this] { return row_.date("ENGDATE").dmy(); }, 137, 0, 24, kLine).named("ENGDATE");
    d.addNumber([this] { return amount(); }, 162, 0, W - 162, kLine, kAmountMask).alignRight().named("amount");

    Band& s = r.summary();
    s.height = 2 * kLine + 2;
    s.addHLine(162, 0.5, W - 162);
    s.addLabel("Company Total : ", 20, 1, 140, kLine).bold().alignRight();
    s.addNumber([this] { return sum_->total(); }, 162, 1, W - 162, kLine, kTotalMask).bold().alignRight().named("total");
    s.addText([this] { return "No of Employees Contributing : " + std::to_string(sum_->count()); }, 0, 1 + kLine, 100, kLine).named("count");
    // The certification block of the NSSF return, beside the cash office's box.
    const double y = 2 * kLine + 4;
    // n numbers the certification labels cert0, cert1 and onward, which is the prefix prepare uses
    // to hide them outside NSSF.
    int n = 0;
    auto cert = [&](const std::string& t, double x, double yy, double w, bool b = false) {
        s.addLabel(t, x, yy, w, kLine).bold(b).named("cert" + std::to_string(n++));
    };
    cert("CERTIFIED CORRECT BY COMPANY AUTHORISED OFFICER. ", 0, y, 127, true);
    cert("NAME ........................................................", 0, y + 2 * kLine, 110);
    cert("SIGNATURE ................................................", 0, y + 3.5 * kLine, 110);
    cert("DESIGNATION ............................................", 0, y + 5 * kLine, 110);
    cert("DATE ..........................................................", 0, y + 6.5 * kLine, 110);
    cert("NB: THIS FORM IS INVALID WITHOUT THE OFFICIAL RUBBER STAMP OF THE EMPLOYER.", 0, y + 8.5 * kLine, W, true);
    // The frame is named certFrame, so the same cert prefix test in prepare hides it as well.
    s.addFrame(130, y, W - 130, 8 * kLine).named("certFrame");
    cert("  FOR OFFICIAL USE ONLY.", 131, y + 0.5, W - 132, true);
    cert("  CASH OFFICE.", 131, y + kLine + 0.5, W - 132, true);
    const char* who[] = {"RECEIVED BY", "CHECKED BY", "PUNCHED BY", "PEELED BY"};
    // The four sign-off lines step 1.4 lines apart, running from 2.5 to 6.7 lines below the top of
    // the block.
    for (int i = 0; i < 4; ++i) cert(std::string(who[i]) + " .... DATE ....", 132, y + (2.5 + 1.4 * i) * kLine, W - 133);
}

// Every mode-dependent text is rewritten here, so one TfmTaxes can be prepared again for another
// mode.
void TfmTaxes::prepare(Dataset& rows, TaxMode mode, const CompanyInfo& c, bool sortByDepartment) {
    c_ = c;
    mode_ = mode;
    row_.bind(&rows);
    std::string title, heading;
    switch (mode) {
        case TaxMode::Nssf:
            title = c.cnssf + " Deduction Report";
            heading = c.cnssf + " DEDUCTION REPORT - " + c.month;
            // regField_ names the row field printed under the registration heading: NSSFNO, PINNO
            // or LASCNO.
            regHead_ = c.cnssf + " Number", regField_ = "NSSFNO";
            employerLine_ = "Employer " + c.cnssf + " No. :" + c.compNssf;
            break;
        case TaxMode::Paye:
            title = "P.A.Y.E. Deduction Report";
            heading = "P.A.Y.E. DEDUCTION REPORT - " + c.month;
            regHead_ = "P.I.N. Number", regField_ = "PINNO";
            employerLine_ = "Employer P.I.N. No. :" + c.pinno;
            break;
        case TaxMode::Lasc:
            title = c.clasc + " Deduction Report";
            heading = c.clasc + " DEDUCTION REPORT - " + c.month;
            regHead_ = c.clasc + " Number", regField_ = "LASCNO";
            employerLine_ = "Employer " + c.clasc + " No. :" + c.compLasc;
            break;
    }
    frame_ = FrameTexts{c.name, heading, title, c.printedOn};
    report_.name = title;
    // description is rebuilt on each prepare from the title of the chosen mode.
    description = title + ": each contributing employee with the registration number, department and company totals.";
    // The ID and date columns belong to the NSSF return, on every printing of it.
    const bool nssf = mode == TaxMode::Nssf;
    for (const char* e : {"idHead", "dateHead"}) report_.columnHeader().element(e).show(nssf);
    for (const char* e : {"IDNO", "ENGDATE"}) report_.detail().element(e).show(nssf);
    Band& s = report_.summary();
    for (auto& e : s.elements())
        if (e->name.rfind("cert", 0) == 0) e->show(nssf);
    // For NSSF the summary grows by 4 plus ten lines to hold the certification block. The block
    // starts at 2 * kLine + 4, and its last note sits 8.5 lines below that.
    s.height = nssf ? 2 * kLine + 6 + 10 * kLine : 2 * kLine + 2;
    report_.setDataset(rows);
    if (!rows.active()) rows.open();
    // The LASC return starts each department on a page of its own.
    groups_.apply(SortChoice{sortByDepartment, false, true, false}, mode == TaxMode::Lasc);
}

}  // namespace zuna::report

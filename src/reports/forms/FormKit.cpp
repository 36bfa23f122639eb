/*
 * Holds helpers the report forms share. RowReader reads the current row of a bound dataset by
 * field name and caches each field's column position until the next bind; its readers fall back to
 * an empty string, 0 or a null date when the field is missing. AddMonthlyFrame installs page
 * header and footer texts that are computed from a FrameTexts at print time. SortGroups adds three
 * groups whose heading and export values are read through the same RowReader; apply switches them
 * on from a SortChoice, and OrderLine gives the matching order clause.
 */
#include "reports/forms/FormKit.h"

#include "app/fmVarGlobal.h"

namespace zuna::report {

int RowReader::index(const std::string& field) {
    // With no dataset bound, every reader returns its default.
    if (!ds_) return -1;
    auto it = index_.find(field);
    if (it != index_.end()) return it->second;
    int i = ds_->fieldIndex(field);
    // A missing field (-1) is cached too, so it is not looked up again for each row.
    index_.emplace(field, i);
    return i;
}

std::string RowReader::str(const std::string& field) {
    int i = index(field);
    return i < 0 ? std::string() : Trim(ds_->asString(i));
}

double RowReader::num(const std::string& field) {
    int i = index(field);
    return i < 0 ? 0.0 : ds_->value(i).toDouble();
}

Date RowReader::date(const std::string& field) {
    int i = index(field);
    if (i < 0) return Date{};
    Value v = ds_->value(i);
    return v.isNull() ? Date{} : v.toDate();
}

std::string PrintedOnText(const std::string& fixed, const char* caption) {
    // The fixed text replaces the whole date and time, not just the date.
    return caption + (fixed.empty() ? Today().dmy() + " " + TimeOfDayText() : fixed);
}

void AddMonthlyFrame(Report& r, const FrameTexts& t, double extra) {
    const double W = r.page.printableWidth();
    const FrameTexts* tp = &t;
    Band& ph = r.pageHeader();
    // The height covers 7 mm for the company line, one line for the heading and page number, 1 mm
    // of space, and any extra room the caller asks for below.
    ph.height = 7 + kLine + 1 + extra;
    // The lambdas hold a pointer to t and read it each time the band prints. So t can be filled in
    // after this call, but it must outlive the report.
    ph.addText([tp] { return tp->company; }, 0, 0, W, 7).alignCentre().fontSize(14).bold().named("company");
    ph.addText([tp] { return tp->heading; }, 0, 7, W - 30, kLine).bold().named("heading");
    ph.addText([&r] { return "Page : " + std::to_string(r.pageNumber()); }, W - 30, 7, 30, kLine).alignRight().named("page");
    Band& pf = r.pageFooter();
    pf.height = kLine;
    pf.addText([tp] { return PrintedOnText(tp->printedOn, tp->printedCaption); }, 0, 0, 90, kLine).fontSize(8);
    pf.addText([tp] { return tp->title; }, 90, 0, W - 90, kLine).fontSize(8).alignRight().named("title");
}

std::string OrderLine(const SortChoice& s, const std::string& beforeEmpno, const std::string& branchColumn) {
    if (!s.detailed) return "Order by a.empno";
    std::string cols;
    if (s.branch) cols += branchColumn + ", ";
    if (s.department) cols += "a.empdept, ";
    if (s.section) cols += "a.empsect, ";
    // beforeEmpno is pasted in as given, so it must carry its own trailing ", ". With branch and
    // section ticked and "empcat, " this gives "Order by a.empbrch, a.empsect, empcat, a.empno".
    return "Order by " + cols + beforeEmpno + "a.empno";
}

void SortGroups::add(Report& r, RowReader& row, const Names& n,
                     const std::function<void(Group&, const std::string&)>& footer) {
    struct G { Group** g; const char* name; std::string key, field; const char* caption, *footer; };
    for (const G& g : {G{&branch, "branch", n.branchKey, n.branchName, "Branch : ", "Branch Total : "},
                       G{&department, "department", n.deptKey, n.deptName, "Department : ", "Departmental Total : "},
                       G{&section, "section", n.sectKey, n.sectName, "Section : ", "Section Total : "}}) {
        // These are copies because the lambdas below outlive this loop. row is captured by
        // reference and must outlive the report.
        std::string key = g.key, field = g.field, cap = g.caption;
        Group& grp = r.addGroup(g.name, [&row, key] { return row.str(key); });
        *g.g = &grp;
        // Exports: the group's column is "Branch", "Department", ... with the name it prints.
        grp.exportHeading = cap.substr(0, cap.find(" :"));
        grp.exportValue = [&row, field] { return row.str(field); };
        grp.header().height = kLine + 1;
        grp.header().addText([&row, cap, field] { return cap + row.str(field); }, 0, 0.5, 120, kLine).bold().named("heading");
        footer(grp, g.footer);
    }
}

void SortGroups::apply(const SortChoice& s, bool pageAfter) {
    branch->enabled = s.detailed && s.branch;
    department->enabled = s.detailed && s.department;
    section->enabled = s.detailed && s.section;
    for (Group* g : {branch, department, section}) {
        // Header page breaks are always cleared. pageAfter is set on the footer of every group
        // that has one, whether the group is switched on or not.
        g->header().newPage = false;
        if (g->hasFooter()) g->footer().newPageAfter = pageAfter;
    }
}

}  // namespace zuna::report

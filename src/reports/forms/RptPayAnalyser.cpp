/*
 * Builds the annual pay analyses, per employee or per department, from a month cross-tab.
 * EmployeeYearLines and DepartmentYearLines turn one employee's twelve months, or a department's
 * summed months, into YearLine rows. YearLinesSource hands those rows to the report engine one
 * unit at a time and reads the next employee only when the layout steps past the last line.
 * YearAnalysisForm builds the bands, groups and sums around that source in its constructor.
 * prepare must run before the report: it sets the frame texts, the month headings, the count of
 * closed months and the cross-tab, which the source keeps only as a pointer.
 */
#include "reports/forms/RptPayAnalyser.h"

#include <QString>

#include "app/fmVarGlobal.h"

namespace zuna::report {

namespace {
// Indexed by a month number minus one in prepare, so the cross-tab's month numbers must lie in
// 1..12.
const char* kMonthNames[] = {"January", "February", "March", "April", "May", "June", "July", "August", "September",
                             "October", "November", "December"};
// Serves both the printed figures and text() of the numeric fields: whole amounts with thousands
// separators.
const char* kWholeMask = "###,###,###,##0";
// The order must match kFieldNames. fDept..fCaption are 0..7, the months are 8..19, fTotal is 20
// and fCount is 21, the number of names.
enum Field { fDept, fDeptName, fSect, fSectName, fEmpno, fEmpname, fKind, fCaption, fM1, fTotal = fM1 + 12, fCount };
const char* kFieldNames[] = {"DEPT", "DEPTNAME", "SECT", "SECTNAME", "EMPNO", "EMPNAME", "KIND", "CAPTION", "M1", "M2",
                             "M3", "M4", "M5", "M6", "M7", "M8", "M9", "M10", "M11", "M12", "TOTAL"};
}  // namespace

// The twelve months are added in long double so that rounding does not build up, and the sum is
// narrowed once at the end.
double YearLine::total() const {
    long double t = 0;
    for (double m : months) t += m;
    return static_cast<double>(t);
}

// Codes are taken in the order given. The block from Total Earnings down to the statutory
// deductions goes in just before the first code numbered above 25, so with codes 1, 3 and 27 the
// lines run 1, 3, the block, 27, then the closing totals. An earning code listed after a deduction
// would print among the deductions.
std::vector<YearLine> EmployeeYearLines(const EmployeeYear& e, const std::vector<CodeName>& codes, const CompanyInfo& c) {
    std::vector<YearLine> out;
    // Copies one cross-tab column across the twelve months. The column comes either from
    // CrossTabColumnOfCode or from a ct constant.
    auto monthly = [&e](int column) {
        std::array<double, 12> m{};
        for (size_t i = 0; i < 12; ++i) m[i] = e.month[i][static_cast<size_t>(column)];
        return m;
    };
    // A line whose year adds up to 0 is left out unless it always prints.
    auto line = [&out](YearLine::Kind k, const std::string& caption, const std::array<double, 12>& m, bool always) {
        YearLine l{k, caption, m};
        if (always || l.total() != 0) out.push_back(std::move(l));
    };
    // Makes sure the deductions block is emitted only once, whether a deduction code triggers it
    // or the code after the loop does.
    bool deductions = false;
    auto deductionsHead = [&] {
        line(YearLine::Figure, "Total Earnings", monthly(ctTOTEARN), true);
        // The heading is pushed directly because its months are all zero, and line() would drop
        // it.
        out.push_back(YearLine{YearLine::Heading, "Deductions", {}});
        line(YearLine::Figure, "P.A.Y.E", monthly(ctPAYE), false);
        line(YearLine::Figure, c.cnssf, monthly(ctNSSF), false);
        line(YearLine::Figure, "N.H.I.F", monthly(ctNHIF), false);
        line(YearLine::Figure, c.clasc, monthly(ctLASC), false);
        line(YearLine::Figure, "Pension-Self", monthly(ctPENSIONS), false);
        line(YearLine::Figure, "O/Drawn Previous Month", monthly(ctODLM), false);
    };
    for (const CodeName& code : codes) {
        const int col = CrossTabColumnOfCode(code.fno);
        // A code with no cross-tab column is skipped before the deduction test, so it never
        // triggers the deductions block.
        if (col < 0) continue;
        if (code.fno > 25 && !deductions) {
            deductionsHead();
            deductions = true;
        }
        line(YearLine::Code, code.name, monthly(col), false);
    }
    // Without any deduction code the block still follows the earnings, so Total Earnings and the
    // statutory lines always appear.
    if (!deductions) deductionsHead();
    line(YearLine::Figure, "Total Deductions", monthly(ctTOTDED), true);
    line(YearLine::Net, "NETT PAY", monthly(ctNETT), true);
    line(YearLine::Figure, "Overdrawn this Month", monthly(ctODCR), false);
    return out;
}

// Earnings codes (1..25) are added into the total line and all other codes are subtracted, month
// by month. For example, code 1 at 1,000 and code 30 at 300 in month 1 give a total of 700. A code
// whose months cancel to a zero year is not printed but still counts in the total. The total line
// is always appended, so the result is never empty.
std::vector<YearLine> DepartmentYearLines(const std::array<std::array<double, kCrossTabColumns>, 12>& sums,
                                          const std::vector<CodeName>& codes) {
    std::vector<YearLine> out;
    YearLine total{YearLine::Total, "Total", {}};
    for (const CodeName& code : codes) {
        const int col = CrossTabColumnOfCode(code.fno);
        if (col < 0) continue;
        YearLine l{YearLine::Code, code.name, {}};
        for (size_t i = 0; i < 12; ++i) {
            l.months[i] = sums[i][static_cast<size_t>(col)];
            // The running total is widened to long double for each step and narrowed back, as in
            // total().
            total.months[i] = static_cast<double>(static_cast<long double>(total.months[i]) +
                                                  (code.fno <= 25 ? 1.0L : -1.0L) * l.months[i]);
        }
        if (l.total() != 0) out.push_back(std::move(l));
    }
    out.push_back(std::move(total));
    return out;
}

// The lines of one employee (or department) at a time, read from the cross-tab as the layout
// reaches them; the last line of the one before is kept for the group footers.
class YearLinesSource : public RowSource {
public:
    // byDept_ picks at load time between one unit per employee and one unit per department.
    YearLinesSource(bool byDept) : byDept_(byDept) {}
    // Keeps only a pointer to the cross-tab, so the tab must outlive every run of the report. Both
    // units are cleared so that nothing from an earlier run is shown.
    void set(MonthCrossTab& tab, std::vector<CodeName> codes, CompanyInfo c) {
        tab_ = &tab, codes_ = std::move(codes), c_ = std::move(c);
        cur_ = {}, prev_ = {};
    }
    // Rewinds the tab and drops any employee held back from an earlier run. It returns false when
    // the tab has no employee, so the report then has no rows.
    bool first() override {
        if (!tab_) return false;
        tab_->rewind();
        pending_ = false;
        prev_ = {};
        inPrev_ = false;
        pos_ = 0;
        return load(cur_);
    }
    // The steps are taken in order: first return from the previous unit to the current one (pos_
    // is still 0), then move within the unit, and only then read a new unit.
    bool next() override {
        if (inPrev_) {
            inPrev_ = false;
            return true;
        }
        if (pos_ + 1 < cur_.lines.size()) {
            ++pos_;
            return true;
        }
        // The next unit is loaded into a temporary so that cur_ stays intact when the tab is
        // exhausted. The finished unit moves to prev_ so footers printed after the break can still
        // read its last line.
        Unit u;
        if (!load(u)) return false;
        prev_ = std::move(cur_);
        cur_ = std::move(u);
        pos_ = 0;
        return true;
    }
    // Steps back one line. From the first line of a unit it goes to the last line of the previous
    // unit. Only one step across units is possible, and a second call while in prev_ does nothing.
    void prior() override {
        if (inPrev_) return;
        if (pos_ > 0) --pos_;
        else if (!prev_.lines.empty()) inPrev_ = true;
    }
    // Matches the name case-insensitively against the 21 names and returns -1 for an unknown name.
    int fieldIndex(const std::string& name) const override {
        for (int i = 0; i < fCount; ++i)
            if (QString::fromStdString(name).compare(kFieldNames[i], Qt::CaseInsensitive) == 0) return i;
        return -1;
    }
    bool isNumeric(int f) const override { return f >= fM1 && f <= fTotal; }
    // The unit fields come from whichever unit holds the current line. After prior() they
    // therefore name the finished employee or department, which is what the group footers print.
    std::string text(int f) override {
        const Unit& u = unit();
        switch (f) {
            case fDept: return u.dept;
            case fDeptName: return u.deptName;
            case fSect: return u.sect;
            case fSectName: return u.sectName;
            case fEmpno: return u.empno;
            case fEmpname: return u.empname;
            case fKind: return std::to_string(static_cast<int>(line().kind));
            case fCaption: return line().caption;
        }
        // Numeric fields are formatted with the whole-number mask. Any other index gives an empty
        // string.
        return isNumeric(f) ? FormatMask(number(f), kWholeMask) : std::string();
    }
    double number(int f) override {
        // The kind is also readable as a number. Fields other than the kind, the months and the
        // total read as 0.
        if (f == fKind) return static_cast<double>(line().kind);
        if (f == fTotal) return line().total();
        if (f >= fM1 && f < fTotal) return line().months[static_cast<size_t>(f - fM1)];
        return 0;
    }
    // Indexing is always valid because both line builders always return at least one line, and
    // pos_ stays below the unit's size.
    const YearLine& line() const { return inPrev_ ? prev_.lines.back() : cur_.lines[pos_]; }

private:
    struct Unit {
        std::string dept, deptName, sect, sectName, empno, empname;
        std::vector<YearLine> lines;
    };
    const Unit& unit() const { return inPrev_ ? prev_ : cur_; }
    // The employee held back by load when the department changed is returned first, before
    // anything more is read from the tab.
    bool take(EmployeeYear& e) {
        if (pending_) {
            e = std::move(pendingEmp_);
            pending_ = false;
            return true;
        }
        return tab_->next(e);
    }
    // In employee mode one tab row makes a unit. In department mode consecutive rows are summed
    // until the company and department key changes.
    bool load(Unit& u) {
        EmployeeYear e;
        if (!take(e)) return false;
        u = {};
        if (!byDept_) {
            u.dept = e.dept, u.deptName = e.deptName;
            // The section key includes the department, so sections with the same code in different
            // departments form separate groups.
            u.sect = e.dept + "\x1f" + e.sect, u.sectName = e.sectName;
            u.empno = e.empno, u.empname = e.name;
            u.lines = EmployeeYearLines(e, codes_, c_);
            return true;
        }
        // A department: every employee with the same company and department code.
        const std::string key = e.comp + "\x1f" + e.dept;
        // The department key joins the company and department codes with a control-character
        // separator so that the two parts cannot run together. The name comes from the
        // department's first employee.
        u.dept = key, u.deptName = e.deptName;
        std::array<std::array<double, kCrossTabColumns>, 12> sums{};
        // The first employee has already been taken. The first employee with another key is stored
        // in pendingEmp_ for the next load, so the tab must deliver each department's employees
        // consecutively.
        do {
            const std::string k = e.comp + "\x1f" + e.dept;
            if (k != key) {
                pendingEmp_ = std::move(e);
                pending_ = true;
                break;
            }
            for (size_t m = 0; m < 12; ++m)
                for (size_t c = 0; c < kCrossTabColumns; ++c)
                    sums[m][c] = static_cast<double>(static_cast<long double>(sums[m][c]) + e.month[m][c]);
        } while (tab_->next(e));
        // A summed department yields only code lines and its Total line, with no statutory lines.
        u.lines = DepartmentYearLines(sums, codes_);
        return true;
    }
    bool byDept_;
    MonthCrossTab* tab_ = nullptr;
    std::vector<CodeName> codes_;
    CompanyInfo c_;
    // prev_ holds the unit just left, which prior() can return to for the footers.
    Unit cur_, prev_;
    size_t pos_ = 0;
    bool inPrev_ = false;
    EmployeeYear pendingEmp_;
    bool pending_ = false;
};

// Builds the whole layout once. Values that change per run (frame texts, month heads, closed_) are
// read through captured this at print time, so prepare can set them later.
YearAnalysisForm::YearAnalysisForm(bool byDepartment) : byDept_(byDepartment), src_(std::make_unique<YearLinesSource>(byDepartment)) {
    Report& r = report_;
    r.page.paper = Paper::A4;
    r.page.orientation = Orientation::Landscape;
    r.textDensity = {17, 8};
    const double W = r.page.printableWidth();
    // h is one line at eight lines per inch, in millimetres (about 3.18). Months start at x=52 and
    // are 16.8 apart, so the total column starts at 52+12×16.8 = 253.6 and takes the rest of the
    // printable width.
    const double h = 25.4 / 8, first = 52, step = 16.8, totalX = first + 12 * step, totalW = W - totalX;
    AddMonthlyFrame(r, frame_);
    // The font size is 7 while the bands are built and is set back to 10 at the end of the
    // constructor.
    r.font.size = 7;
    YearLinesSource* src = src_.get();
    r.setDataSource(src);
    // Wraps a field in a getter that reads the source's current line each time it is printed.
    auto txt = [src](int f) { return [src, f] { return src->text(f); }; };

    Band& ch = r.columnHeader();
    ch.height = h + 1;
    ch.addLabel("Emp. No.", 0, 0, 12, h).bold();
    ch.addLabel("Name", 14, 0, 37, h).bold();
    for (int m = 0; m < 12; ++m)
        ch.addText([this, m] { return heads_[static_cast<size_t>(m)]; }, first + m * step, 0, step - 0.5, h).bold().alignRight();
    ch.addLabel("Total", totalX, 0, totalW, h).bold().alignRight();
    ch.addHLine(0, h + 0.5, W);

    // A row of twelve months and the total: from the line, or from sums.
    auto months = [&, txt](Band& b, double y, const std::function<double(int)>& of, bool bold) {
        for (int m = 0; m <= 12; ++m) {
            const double x = m < 12 ? first + m * step : totalX, w = m < 12 ? step - 0.5 : totalW;
            b.addNumber([of, m] { return of(m); }, x, y, w, h, kWholeMask)
                .alignRight().bold(bold).named(m < 12 ? "M" + std::to_string(m + 1) : std::string("TOTAL"))
                .exportAs(m < 12 ? "Month " + std::to_string(m + 1) : std::string("Total"));
        }
    };
    // Months not closed yet print blank.
    auto hideOpen = [this](Band& b) {
        for (int m = 0; m < 12; ++m)
            if (Element* e = b.find("M" + std::to_string(m + 1))) e->visible = m < closed_;
    };
    // Sums of the lines of one kind (net pay of employees, totals of departments).
    const YearLine::Kind summed = byDepartment ? YearLine::Total : YearLine::Net;
    std::vector<Sum*> sums;
    // Thirteen sums are made, one per month and one for the year's total, in the order the months
    // lambda asks for them.
    for (int m = 0; m <= 12; ++m)
        sums.push_back(&r.addSum([src, m, summed] {
            if (src->line().kind != summed) return 0.0;
            return m < 12 ? src->line().months[static_cast<size_t>(m)] : src->line().total();
        }));

    Group& dept = r.addGroup("department", txt(fDept));
    dept.exportHeading = "Department";
    dept.exportValue = txt(fDeptName);
    dept.header().height = h + 1.5;
    // Each department starts a new page.
    dept.header().newPage = true;
    Element& dh = dept.header().addText(txt(fDeptName), 0, 0.5, 120, h).bold().named("department");
    // In department mode the heading is larger and underlined, and there are no footers because
    // each department already ends with its own Total line.
    if (byDepartment) dh.fontSize(9), dept.header().addHLine(0, h + 0.8, 60);
    if (!byDepartment) {
        Band& df = dept.footer();
        df.height = h + 1.5;
        df.addHLine(first, 0.2, W - first);
        // The caption is read through the source. When a footer prints after the engine has
        // stepped back, the caption names the finished department.
        df.addText([src] { return src->text(fDeptName) + " Total"; }, 0, 0.5, 50, h).bold().named("departmentTotal");
        df.beforePrint = [hideOpen](Band& b) { hideOpen(b); return true; };
        Group* g = &dept;
        months(df, 0.5, [sums, g](int m) { return sums[static_cast<size_t>(m)]->group(*g); }, true);

        Group& sect = r.addGroup("section", txt(fSect));
        sect.exportHeading = "Section";
        sect.exportValue = txt(fSectName);
        sect.header().height = h + 1;
        // A section starts a new page, unless it is the first of its department (whose heading
        // has just started one).
        sect.header().beforePrint = [this, src](Band& b) {
            // A section breaks the page only when its department matches the previous section's.
            // The first section of a department follows the page break already made by the
            // department heading.
            if (src->text(fDept) == lastDept_) b.breakPageBefore();
            lastDept_ = src->text(fDept);
            return true;
        };
        // lastDept_ is cleared at the start of each run so that the first section of a rerun does
        // not match a department left over from the previous run.
        r.onStart = [this] { lastDept_.clear(); };
        sect.header().addText(txt(fSectName), 0, 0.5, 120, h).bold().named("section");
        Band& sf = sect.footer();
        sf.height = h + 1.5;
        sf.addHLine(first, 0.2, W - first);
        sf.addText([src] { return src->text(fSectName) + " Total"; }, 0, 0.5, 50, h).bold().named("sectionTotal");
        sf.beforePrint = [hideOpen](Band& b) { hideOpen(b); return true; };
        Group* sg = &sect;
        months(sf, 0.5, [sums, sg](int m) { return sums[static_cast<size_t>(m)]->group(*sg); }, true);

        // Employee groups exist only in employee mode. The header carries the number and name, and
        // the footer is only a 1.5 gap.
        Group& emp = r.addGroup("employee", txt(fEmpno));
        emp.exportHeading = "Emp. No.";
        emp.header().height = h + 0.5;
        emp.header().addText(txt(fEmpno), 0, 0, 12, h).bold().named("empno");
        emp.header().addText(txt(fEmpname), 14, 0, 60, h).bold().named("empname");
        emp.header().addLabel("Earnings", 75, 0, 30, h).bold();
        emp.footer().height = 1.5;
    }

    Band& d = r.detail();
    d.height = h;
    Element& cap = d.addText(txt(fCaption), 14, 0, first - 15, h).named("caption").exportAs("Name");
    std::vector<Element*> figures;
    months(d, 0, [src](int m) { return m < 12 ? src->line().months[static_cast<size_t>(m)] : src->line().total(); }, false);
    // Collects every detail element except the caption: the twelve months and the total.
    for (auto& e : d.elements())
        if (e.get() != &cap) figures.push_back(e.get());
    // Heading lines hide all figures. Net and Total lines print bold. Captions are bold for every
    // kind except Code.
    d.beforePrint = [src, &cap, figures, hideOpen](Band& b) {
        const YearLine::Kind k = src->line().kind;
        cap.font.bold = k != YearLine::Code;
        for (Element* e : figures) e->visible = k != YearLine::Heading, e->font.bold = k == YearLine::Net || k == YearLine::Total;
        // hideOpen is skipped for headings because it would make M1..M(closed_) visible again on a
        // line meant to show no figures.
        if (k != YearLine::Heading) hideOpen(b);
        return true;
    };

    Band& s = r.summary();
    s.height = h + 2;
    s.addHLine(first, 0.5, W - first);
    s.addLabel(byDepartment ? "Total" : "Company Total", 13, 1, 38, h).bold();
    // The summary reads each sum's total over the whole run.
    months(s, 1, [sums](int m) { return sums[static_cast<size_t>(m)]->total(); }, true);
    s.beforePrint = [hideOpen](Band& b) {
        hideOpen(b);
        return true;
    };
    r.font.size = 10;
}

YearAnalysisForm::~YearAnalysisForm() = default;

// Must be called before each run. The form keeps the settings and the source keeps the tab as a
// pointer.
void YearAnalysisForm::prepare(MonthCrossTab& tab, std::vector<CodeName> codes, const CompanyInfo& c) {
    const std::string heading = byDept_ ? "SUMMARISED PAYROLL REPORT" : "EMPLOYEE SUMMARISED PAYROLL REPORT";
    frame_ = FrameTexts{c.name, heading + " - " + tab.months().year.heading(), heading, c.printedOn, "Printed On : "};
    report_.name = heading;
    // For example, if months[0] is 7, the first column is headed July. Each month number must lie
    // in 1..12.
    for (size_t i = 0; i < 12; ++i) heads_[i] = kMonthNames[tab.months().months[i] - 1];
    closed_ = tab.months().closed;
    src_->set(tab, std::move(codes), c);
}

// false selects employee mode: department, section and employee groups with net-pay totals.
TrptPayanalyse::TrptPayanalyse() : YearAnalysisForm(false) {
    description = "Each employee's pay of the tax year's closed months, code by code and month by month, with department "
                  "and section totals of net pay.";
}

// true selects department mode: each department is one summed unit.
TrptDeptPayanalyse::TrptDeptPayanalyse() : YearAnalysisForm(true) {
    description = "Each department's pay of the tax year's closed months, code by code and month by month, with its total "
                  "and the company's.";
}

}  // namespace zuna::report

// The Year End tab's cards and returns and the quarterly social-security declaration, prepared
// through the report selection logic so that the dialog, the main window and `zuna report`
// share them.
#include "reports/ReportItems.h"

namespace zuna::report {

void ReportPreparer::PrepareYearEnd(const std::string& caption, int variant, const ReportOptions& o) {
    try {
        if (caption == "P9 Form") yearEnd.PrepareP9(o.sel.from, o.sel.to);
        else if (caption == "P10 Report") yearEnd.PrepareP10();
        else if (caption == "P10A Report") yearEnd.PrepareP10A();
        else if (caption == "P9 Benefits Form") yearEnd.PrepareP9B();
        else if (caption == "P10D Quaterly Returns") yearEnd.PrepareP10D(o.quarter);
        else if (caption == "RRA-PAY-AD1-E06") yearEnd.PrepareRwandaDeclaration(variant == 1, o.sel.from, o.sel.to);
        else if (caption == "CSR Quaterly Return") yearEnd.PrepareCsr(o.quarter);
        else throw ReportError("Unknown report " + caption);
    } catch (const YearEndRefused& e) {
        clear();
        throw ReportRefused(e.what());
    }
    sql_.clear(), filter_.clear();
    made(*yearEnd.current(), yearEnd.description());
}

}  // namespace zuna::report

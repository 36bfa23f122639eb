/*
 * Builds the tax-tables window over one record, `logic_.payMain()`, bound through `src`, across
 * four pages: PAYE, LASC, NHIF and Union. The PAYE page stacks two layouts over the same fields,
 * and `PageChange` shows one of them according to `logic_.layout()`. The LASC and NHIF band grids
 * are not bound: `PageChange` fills them from rows supplied by `logic_`, and `SaveClick` reads
 * them back, saves them and refills them. The union controls are enabled according to `UTYPE`
 * through `UnionControlsFor`, rechecked whenever the contribution type is picked or the record's
 * data changes. Saving always applies to the current page only, and focusing Close saves first.
 */
#include "setup/gui/Zunatables.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "setup/gui/SetupWidgets.h"
#include "ui/DbControls.h"
#include "ui/Messages.h"

namespace zuna {

using setupgui::addEdit;

// `deductionCodes_` covers pay codes 26 to 40. `pensionCodes_` covers 50 to 60 inclusive, since
// BETWEEN includes both ends.
TfmTaxTables::TfmTaxTables(TdmPayroll& dm, QWidget* parent)
    : QWidget(parent),
      dm_(dm),
      logic_(dm),
      deductionCodes_(dm.db(), "Select * from payrf03 Where fno > 25 And fno <41 Order By Fno"),
      pensionCodes_(dm.db(), "Select * from Payrf03 where fno between 50 and 60 Order by Fno") {
    setWindowTitle(QStringLiteral("Tax Tables Maintenance"));
    // The source must exist before the build functions, which bind every edit to it.
    src = new ui::DataSource(&logic_.payMain(), this);
    // Only the pension codes open here. The deduction codes are re-queried each time the Union
    // page is shown.
    ui::guarded(this, [&] { pensionCodes_.open(); });

    Pages = new QTabWidget;
    PayeLayouts = new QStackedWidget;
    KenyaLayout = buildKenya();
    OtherLayout = buildOther();
    // Stack index 0 is the Kenya layout and index 1 the other layout, matching the choice made in
    // `PageChange`.
    PayeLayouts->addWidget(KenyaLayout);
    PayeLayouts->addWidget(OtherLayout);
    Pages->addTab(PayeLayouts, QStringLiteral("PAYE"));
    LascGrid = buildGrid(kLascBands);
    Pages->addTab(LascGrid, QStringLiteral("LASC"));
    auto* nhifPage = new QWidget;
    auto* nv = new QVBoxLayout(nhifPage);
    auto* ng = new QGridLayout;
    // `NHIF_BRACKET` is a field of the PAYE record, shown above the unbound NHIF band grid.
    addEdit(ng, 0, 0, QStringLiteral("NHIF Bracket"), src, QStringLiteral("NHIF_BRACKET"));
    nv->addLayout(ng);
    NhifGrid = buildGrid(kNhifBands);
    nv->addWidget(NhifGrid);
    Pages->addTab(nhifPage, QStringLiteral("NHIF"));
    Pages->addTab(buildUnion(), QStringLiteral("Union"));

    Save = new QPushButton(QStringLiteral("&Save"));
    CloseBtn = new QPushButton(QStringLiteral("&Close"));
    // The filter lets focus arriving on Close trigger a save.
    CloseBtn->installEventFilter(this);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(Save);
    row->addWidget(CloseBtn);
    auto* v = new QVBoxLayout(this);
    v->addWidget(Pages);
    v->addLayout(row);

    connect(Pages, &QTabWidget::currentChanged, this, &TfmTaxTables::PageChange);
    connect(Save, &QPushButton::clicked, this, &TfmTaxTables::SaveClick);
    connect(CloseBtn, &QPushButton::clicked, this, &QWidget::close);
    // This is connected after `buildUnion`, which creates `ContributionType`.
    connect(ContributionType, &ui::DbRadioGroup::itemChosen, this, [this] { SetUnionState(); });
    connect(src, &ui::DataSource::dataChanged, this, [this] { SetUnionState(); });
    // PAYE is already the current tab, so `setCurrentIndex` emits nothing, and `PageChange` is
    // called directly to pick the layout and start editing.
    Pages->setCurrentIndex(PayePage);
    PageChange(PayePage);
}

TfmTaxTables::~TfmTaxTables() {
    // What was typed but not saved is dropped with the window's own datasets.
    if (logic_.payMain().editing()) logic_.payMain().cancel();
    // The source is detached from the dataset only after the pending edit has been cancelled.
    src->setDataset(nullptr);
}

// Each grid has `rows` rows of From, To and Rate, with no items until `fillGrid` runs.
QTableWidget* TfmTaxTables::buildGrid(int rows) {
    auto* g = new QTableWidget(rows, 3);
    g->setHorizontalHeaderLabels({QStringLiteral("From"), QStringLiteral("To"), QStringLiteral("Rate")});
    g->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    return g;
}

QWidget* TfmTaxTables::buildKenya() {
    auto* w = new QWidget;
    auto* grid = new QGridLayout(w);
    auto* nssf = new QGroupBox(QStringLiteral("N.S.S.F Contributions"));
    auto* ng = new QGridLayout(nssf);
    ng->addWidget(new QLabel(QStringLiteral("Maximum")), 0, 1);
    addEdit(ng, 1, 0, QStringLiteral("Statutory"), src, QStringLiteral("MAXNSSF"));
    addEdit(ng, 2, 0, QStringLiteral("Voluntary"), src, QStringLiteral("MAXNSSF2"));
    addEdit(ng, 3, 0, QStringLiteral("Rate %"), src, QStringLiteral("NSSF"));
    grid->addWidget(nssf, 0, 0);
    auto* other = new QGridLayout;
    addEdit(other, 0, 0, QStringLiteral("Normal Hrs"), src, QStringLiteral("HOURS"));
    addEdit(other, 1, 0, QStringLiteral("Other Hours"), src, QStringLiteral("HOURS2"));
    addEdit(other, 2, 0, QStringLiteral("Pers. Relief"), src, QStringLiteral("RELF1"));
    addEdit(other, 3, 0, QStringLiteral("Ins. Relief %"), src, QStringLiteral("RELF3"));
    grid->addLayout(other, 0, 1);
    auto* rates = new QGroupBox(QStringLiteral("Tax Rates"));
    auto* rg = new QGridLayout(rates);
    const char* heads[] = {"From", "To", "Constant", "Rate"};
    for (int c = 0; c < 4; ++c) rg->addWidget(new QLabel(QString::fromLatin1(heads[c])), 0, c);
    // Row k holds four fields: lower bound, upper bound, constant and rate. For example, k = 2
    // binds BRACKET_2, BRACKET_21, CONST_2 and NRATE_2.
    for (int k = 1; k <= 5; ++k) {
        const QString n = QString::number(k);
        const QString f[] = {"BRACKET_" + n, "BRACKET_" + n + "1", "CONST_" + n, "NRATE_" + n};
        for (int c = 0; c < 4; ++c) {
            auto* e = new ui::DbEdit;
            e->setObjectName(f[c]);
            e->bind(src, f[c]);
            rg->addWidget(e, k, c);
        }
    }
    grid->addWidget(rates, 1, 0, 1, 2);
    auto* pension = new QGroupBox(QStringLiteral("Pension"));
    auto* pg = new QGridLayout(pension);
    addEdit(pg, 0, 0, QStringLiteral("Max"), src, QStringLiteral("PEN_FIXED"));
    addEdit(pg, 1, 0, QStringLiteral("Self"), src, QStringLiteral("PEN_SELF"));
    addEdit(pg, 2, 0, QStringLiteral("Comp"), src, QStringLiteral("PEN_COMP"));
    auto* alt = new ui::DbLookupCombo;
    alt->bind(src, QStringLiteral("ALT_PENS"));
    // The alternative pension combo lists pay codes 50 to 60.
    alt->setList(&pensionCodes_, QStringLiteral("FNO"), QStringLiteral("FNAME"));
    pg->addWidget(alt, 3, 0, 1, 2);
    grid->addWidget(pension, 2, 0);
    auto* low = new QGridLayout;
    addEdit(low, 0, 0, QStringLiteral("Statutory Int. Rate"), src, QStringLiteral("LOWINT1"));
    addEdit(low, 1, 0, QStringLiteral("Minimum Loan Amount"), src, QStringLiteral("LOWINT2"));
    grid->addLayout(low, 2, 1);
    return w;
}

// Binds the same record fields as the Kenya layout, so switching layouts shows the same values. It
// leaves out the NSSF maximums, insurance relief and alternative pension, and names none of its
// bracket edits.
QWidget* TfmTaxTables::buildOther() {
    auto* w = new QWidget;
    auto* grid = new QGridLayout(w);
    auto* top = new QGridLayout;
    addEdit(top, 0, 0, QStringLiteral("NSSF Rate"), src, QStringLiteral("NSSF"));
    addEdit(top, 1, 0, QStringLiteral("Personal Relief"), src, QStringLiteral("RELF1"));
    addEdit(top, 0, 2, QStringLiteral("Normal Hrs"), src, QStringLiteral("HOURS"));
    addEdit(top, 1, 2, QStringLiteral("Other Hours"), src, QStringLiteral("HOURS2"));
    grid->addLayout(top, 0, 0, 1, 2);
    auto* rates = new QGroupBox(QStringLiteral("Tax Rates"));
    auto* rg = new QGridLayout(rates);
    const char* heads[] = {"From", "To", "Constant", "Rate"};
    for (int c = 0; c < 4; ++c) rg->addWidget(new QLabel(QString::fromLatin1(heads[c])), 0, c);
    for (int k = 1; k <= 5; ++k) {
        const QString n = QString::number(k);
        const QString f[] = {"BRACKET_" + n, "BRACKET_" + n + "1", "CONST_" + n, "NRATE_" + n};
        for (int c = 0; c < 4; ++c) {
            auto* e = new ui::DbEdit;
            e->bind(src, f[c]);
            rg->addWidget(e, k, c);
        }
    }
    grid->addWidget(rates, 1, 0, 1, 2);
    auto* pension = new QGroupBox(QStringLiteral("Pension"));
    auto* pg = new QGridLayout(pension);
    addEdit(pg, 0, 0, QStringLiteral("Max"), src, QStringLiteral("PEN_FIXED"));
    addEdit(pg, 1, 0, QStringLiteral("Self"), src, QStringLiteral("PEN_SELF"));
    addEdit(pg, 2, 0, QStringLiteral("Comp"), src, QStringLiteral("PEN_COMP"));
    grid->addWidget(pension, 2, 0);
    auto* low = new QGridLayout;
    addEdit(low, 0, 0, QStringLiteral("Statutory Int. Rate"), src, QStringLiteral("LOWINT1"));
    addEdit(low, 1, 0, QStringLiteral("Minimum Loan Amount"), src, QStringLiteral("LOWINT2"));
    grid->addLayout(low, 2, 1);
    return w;
}

QWidget* TfmTaxTables::buildUnion() {
    auto* w = new QWidget;
    auto* v = new QVBoxLayout(w);
    ContributionType = new ui::DbRadioGroup(QStringLiteral("Contribution Type"));
    // `UTYPE` holds the chosen item; `SetUnionState` turns that value into which controls are
    // enabled.
    ContributionType->setItems({QStringLiteral("Range"), QStringLiteral("% of Basic")});
    ContributionType->bind(src, QStringLiteral("UTYPE"));
    v->addWidget(ContributionType);
    auto* pg = new QGridLayout;
    PercentOfBasic = addEdit(pg, 0, 0, QStringLiteral("% of Basic"), src, QStringLiteral("URATE"));
    MaxDeducted = addEdit(pg, 0, 2, QStringLiteral("Max. Deducted"), src, QStringLiteral("UNIONMAX"));
    v->addLayout(pg);
    auto* scale = new QGroupBox(QStringLiteral("Basic"));
    auto* sg = new QGridLayout(scale);
    sg->addWidget(new QLabel(QStringLiteral("From")), 0, 0);
    sg->addWidget(new QLabel(QStringLiteral("To")), 0, 1);
    sg->addWidget(new QLabel(QStringLiteral("Rate")), 0, 2);
    // Six bands. Row k shows the previous upper bound `URANGE(k-1)` as a read-only From, an
    // editable upper bound `URANGEk` for k below 6, and a rate `URATEk`. Row 1 has no From, and
    // row 6 is open-ended, which yields 5 range boxes and 6 rate boxes.
    for (int k = 1; k <= 6; ++k) {
        if (k > 1) {
            auto* lower = new ui::DbEdit;  // the previous band's upper bound, shown again
            lower->bind(src, "URANGE" + QString::number(k - 1));
            lower->setDataReadOnly(true);
            lower->setFocusPolicy(Qt::NoFocus);
            sg->addWidget(lower, k, 0);
        }
        if (k < 6) {
            auto* upper = new ui::DbEdit;
            upper->setObjectName("URANGE" + QString::number(k));
            upper->bind(src, "URANGE" + QString::number(k));
            sg->addWidget(upper, k, 1);
            RangeBoxes.push_back(upper);
        }
        auto* rate = new ui::DbEdit;
        rate->setObjectName("URATE" + QString::number(k));
        rate->bind(src, "URATE" + QString::number(k));
        sg->addWidget(rate, k, 2);
        RateBoxes.push_back(rate);
    }
    v->addWidget(scale);
    auto* cg = new QGridLayout;
    addEdit(cg, 0, 0, QStringLiteral("Cotu Dues"), src, QStringLiteral("UCOTU"));
    cg->addWidget(new QLabel(QStringLiteral("Cotu Code")), 1, 0);
    // The Cotu and union combos get their code list only when the Union page is shown.
    cotuCode_ = new ui::DbLookupCombo;
    cotuCode_->bind(src, QStringLiteral("COTUACC"));
    cg->addWidget(cotuCode_, 1, 1);
    cg->addWidget(new QLabel(QStringLiteral("Union Code")), 2, 0);
    unionCode_ = new ui::DbLookupCombo;
    unionCode_->bind(src, QStringLiteral("TAWUACC"));
    cg->addWidget(unionCode_, 2, 1);
    v->addLayout(cg);
    v->addStretch();
    return w;
}

void TfmTaxTables::SetUnionState() {
    // With no active dataset, or no current record (`recNo` at or below 0), the type falls back to
    // 0 and the controls follow `UnionControlsFor(0)`.
    int utype = 0;
    if (logic_.payMain().active() && logic_.payMain().recNo() > 0)
        utype = static_cast<int>(logic_.payMain().asInteger("UTYPE"));
    UnionControls c = UnionControlsFor(utype);
    PercentOfBasic->setEnabled(c.percentEnabled);
    MaxDeducted->setEnabled(c.maxEnabled);
    for (auto* b : RangeBoxes) b->setEnabled(c.rangesEnabled);
    for (auto* b : RateBoxes) b->setEnabled(c.ratesEnabled);
}

// Only the first `rows.size()` grid rows are rewritten; any rows below them keep their earlier
// items.
void TfmTaxTables::fillGrid(QTableWidget* g, const std::vector<BandRow>& rows) {
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        for (int c = 0; c < 3; ++c)
            g->setItem(r, c, new QTableWidgetItem(QString::fromStdString(rows[static_cast<size_t>(r)][static_cast<size_t>(c)])));
}

std::vector<BandRow> TfmTaxTables::readGrid(QTableWidget* g) {
    std::vector<BandRow> rows;
    for (int r = 0; r < g->rowCount(); ++r) {
        BandRow b;
        // A cell that was never filled reads as an empty string, so every row always has three
        // entries.
        for (int c = 0; c < 3; ++c) b[static_cast<size_t>(c)] = g->item(r, c) ? g->item(r, c)->text().toStdString() : "";
        rows.push_back(b);
    }
    return rows;
}

void TfmTaxTables::PageChange(int page) {
    ui::guarded(this, [&] {
        switch (page) {
            case PayePage:
                // Shows the layout for the configured country and puts the PAYE record into edit
                // through the page logic.
                PayeLayouts->setCurrentIndex(logic_.layout() == PayeLayout::Kenya ? 0 : 1);
                logic_.EditPaye();
                break;
            case LascPage: fillGrid(LascGrid, logic_.LascRows()); break;
            case NhifPage: fillGrid(NhifGrid, logic_.NhifRows()); break;
            case UnionPage:
                // Closing and reopening re-runs the query, so deduction codes added since the last
                // visit appear. The combo lists are set after it reopens.
                deductionCodes_.close();
                deductionCodes_.open();
                cotuCode_->setList(&deductionCodes_, QStringLiteral("FNO"), QStringLiteral("FNAME"));
                unionCode_->setList(&deductionCodes_, QStringLiteral("FNO"), QStringLiteral("FNAME"));
                SetUnionState();
                break;
        }
    });
}

void TfmTaxTables::SaveClick() {
    ui::guarded(this, [&] {
        // Control values are copied into the record first, so whichever page saves sees what was
        // typed.
        src->updateRecord();
        switch (Pages->currentIndex()) {
            case PayePage: logic_.SavePaye(); break;
            case LascPage:
                logic_.SaveLasc(readGrid(LascGrid));
                // The grid is refilled from the saved rows, so it shows what was actually stored.
                fillGrid(LascGrid, logic_.LascRows());
                break;
            case NhifPage:
                // The PAYE record is saved first when it is in edit, because this page also edits
                // its `NHIF_BRACKET` field.
                if (logic_.payMain().editing()) logic_.SavePaye();
                logic_.SaveNhif(readGrid(NhifGrid));
                fillGrid(NhifGrid, logic_.NhifRows());
                break;
            case UnionPage: logic_.SaveUnion(); break;
        }
    });
}

bool TfmTaxTables::eventFilter(QObject* o, QEvent* e) {
    // Moving the focus onto the close button saves the current page first.
    if (o == CloseBtn && e->type() == QEvent::FocusIn) SaveClick();
    // The focus event is passed on, so focus still reaches Close; a mouse click on Close therefore
    // saves and then closes.
    return QWidget::eventFilter(o, e);
}

}  // namespace zuna

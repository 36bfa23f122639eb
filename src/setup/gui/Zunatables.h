// "Tax Tables Maintenance" (TfmTaxTables): PAYE, LASC, NHIF and Union pages over datasets of
// the window's own (TaxTablesLogic), so the computation keeps reading the stored rates.
#pragma once

#include <QWidget>
#include <array>
#include <vector>

#include "setup/Zunatables.h"
#include "ui/DataSource.h"

class QPushButton;
class QTabWidget;
class QTableWidget;
class QStackedWidget;

namespace zuna {

namespace ui {
class DbEdit;
class DbLookupCombo;
class DbRadioGroup;
}  // namespace ui

class TfmTaxTables : public QWidget {
    Q_OBJECT
public:
    explicit TfmTaxTables(TdmPayroll& dm, QWidget* parent = nullptr);
    ~TfmTaxTables() override;
    QSize sizeHint() const override { return {760, 560}; }

    TaxTablesLogic& logic() { return logic_; }
    enum Page { PayePage, LascPage, NhifPage, UnionPage };
    void PageChange(int page);
    void SaveClick();
    void SetUnionState();

    QTabWidget* Pages;
    QStackedWidget* PayeLayouts;  // 0 Kenya layout, 1 the other layout
    QWidget* KenyaLayout;
    QWidget* OtherLayout;
    QTableWidget* LascGrid;
    QTableWidget* NhifGrid;
    ui::DbRadioGroup* ContributionType;
    ui::DbEdit* PercentOfBasic;
    ui::DbEdit* MaxDeducted;
    std::vector<ui::DbEdit*> RangeBoxes;  // upper bounds URANGE1..5 (the lower bounds are read-only copies)
    std::vector<ui::DbEdit*> RateBoxes;   // URATE1..6
    QPushButton* Save;
    QPushButton* CloseBtn;
    ui::DataSource* src;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QWidget* buildKenya();
    QWidget* buildOther();
    QWidget* buildUnion();
    QTableWidget* buildGrid(int rows);
    void fillGrid(QTableWidget* g, const std::vector<BandRow>& rows);
    std::vector<BandRow> readGrid(QTableWidget* g);

    TdmPayroll& dm_;
    TaxTablesLogic logic_;
    Query deductionCodes_, pensionCodes_;
    ui::DbLookupCombo *cotuCode_ = nullptr, *unionCode_ = nullptr;
};

}  // namespace zuna

/*
 * Shows a laid-out report document one page at a time as a rendered image, with toolbar actions to
 * move between pages, zoom, print and export. Every change of page, zoom or document goes through
 * showPage, which renders the current page at the screen DPI times the zoom and updates the
 * actions and the status text. When the document came from showReport, the report is kept as well,
 * so data formats are exported from its rows instead of from the pages.
 */
#include "reports/gui/PreviewWindow.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>

#include "reports/engine/Layout.h"
#include "reports/engine/Render.h"

namespace zuna::report {

namespace {
// Each step multiplies or divides by 1.25, so two steps up from 1.0 give 1.5625; the result is
// clamped to the range 0.1 to 4.0.
constexpr double kZoomStep = 1.25;
constexpr double kZoomMin = 0.1;
constexpr double kZoomMax = 4.0;  // an A4 page at 400 % is already some 50 MB of image
// Each filter ends with its extension in "(*.ext)" form, which exportFile reads back when the user
// types no extension.
const char* kFilters = "PDF (*.pdf);;Text (*.txt);;CSV (*.csv);;Excel workbook (*.xlsx);;XML (*.xml);;PNG images (*.png)";
}  // namespace

TfmPreview::TfmPreview(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(tr("Preview"));
    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    image_ = new QLabel;
    image_->setAlignment(Qt::AlignCenter);
    scroll_->setWidget(image_);
    // Not resizable, so the label keeps the size of the page image and the area scrolls over it.
    scroll_->setWidgetResizable(false);
    setCentralWidget(scroll_);

    QToolBar* bar = addToolBar(tr("Preview"));
    bar->setMovable(false);
    first_ = bar->addAction(tr("First"), this, &TfmPreview::firstPage);
    prior_ = bar->addAction(tr("Prior"), this, &TfmPreview::priorPage);
    next_ = bar->addAction(tr("Next"), this, &TfmPreview::nextPage);
    last_ = bar->addAction(tr("Last"), this, &TfmPreview::lastPage);
    first_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Home));
    prior_->setShortcut(QKeySequence(Qt::Key_PageUp));
    next_->setShortcut(QKeySequence(Qt::Key_PageDown));
    last_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_End));
    bar->addSeparator();
    bar->addAction(tr("Zoom in"), this, &TfmPreview::zoomIn)->setShortcut(QKeySequence::ZoomIn);
    bar->addAction(tr("Zoom out"), this, &TfmPreview::zoomOut)->setShortcut(QKeySequence::ZoomOut);
    bar->addAction(tr("Page width"), this, &TfmPreview::fitWidth);
    bar->addAction(tr("Whole page"), this, &TfmPreview::fitPage);
    bar->addSeparator();
    bar->addAction(tr("Print"), this, &TfmPreview::print)->setShortcut(QKeySequence::Print);
    bar->addAction(tr("Export"), this, &TfmPreview::exportFile);
    bar->addAction(tr("Close"), this, &QWidget::close)->setShortcut(Qt::Key_Escape);  // Escape leaves the preview

    status_ = new QLabel;
    statusBar()->addWidget(status_);
    showPage();
}

void TfmPreview::setDocument(Document doc) {
    // Cleared first because a new document no longer matches any report kept before; showReport
    // sets it again afterwards.
    report_ = nullptr;
    doc_ = std::move(doc);
    if (!doc_.name.empty()) setWindowTitle(QString::fromStdString(doc_.name));
    page_ = doc_.pages.empty() ? -1 : 0;
    showPage();
}

void TfmPreview::showReport(Report& report) {
    setDocument(zuna::report::layout(report));
    // Must follow setDocument, which clears it.
    report_ = &report;  // spreadsheets, CSV and XML are written from its data
}

double TfmPreview::screenDpi() const {
    const QScreen* s = screen();
    // Falls back to 96 while the window is on no screen.
    return s ? s->logicalDotsPerInch() : 96.0;
}

void TfmPreview::goTo(int index) {
    if (doc_.pages.empty()) return;
    index = std::clamp(index, 0, static_cast<int>(doc_.pages.size()) - 1);
    // Moves out of range clamp to the first or last page, so Prior on the first page ends here
    // without rendering again.
    if (index == page_) return;
    page_ = index;
    showPage();
}

void TfmPreview::firstPage() { goTo(0); }
void TfmPreview::priorPage() { goTo(page_ - 1); }
void TfmPreview::nextPage() { goTo(page_ + 1); }
void TfmPreview::lastPage() { goTo(static_cast<int>(doc_.pages.size()) - 1); }

void TfmPreview::setZoom(double z) {
    z = std::clamp(z, kZoomMin, kZoomMax);
    if (z == zoom_) return;
    zoom_ = z;
    showPage();
}

void TfmPreview::zoomIn() { setZoom(zoom_ * kZoomStep); }
void TfmPreview::zoomOut() { setZoom(zoom_ / kZoomStep); }

void TfmPreview::fitWidth() {
    if (doc_.pageWidth <= 0) return;
    // The room is the viewport less the frame on both sides and a vertical scroll bar, so the
    // fitted page needs no horizontal scrolling.
    double avail = scroll_->viewport()->width() - 2 * scroll_->frameWidth() - scroll_->verticalScrollBar()->sizeHint().width();
    // Page width divided by 25.4 and multiplied by the DPI gives pixels at zoom 1: 210 at 96 DPI
    // is about 794, so 700 pixels of room gives a zoom of about 0.88.
    setZoom(avail / (doc_.pageWidth / 25.4 * screenDpi()));
}

void TfmPreview::fitPage() {
    if (doc_.pageWidth <= 0 || doc_.pageHeight <= 0) return;
    QSize v = scroll_->viewport()->size();
    double k = screenDpi() / 25.4;
    // The smaller ratio fits the page both ways, keeping 4 pixels free on each axis.
    setZoom(std::min((v.width() - 4) / (doc_.pageWidth * k), (v.height() - 4) / (doc_.pageHeight * k)));
}

void TfmPreview::showPage() {
    int n = static_cast<int>(doc_.pages.size());
    // With no valid page every page action is disabled and the status reads "No pages"; this is
    // the state the constructor starts in.
    bool any = page_ >= 0 && page_ < n;
    first_->setEnabled(any && page_ > 0);
    prior_->setEnabled(any && page_ > 0);
    next_->setEnabled(any && page_ + 1 < n);
    last_->setEnabled(any && page_ + 1 < n);
    if (!any) {
        image_->clear();
        image_->resize(0, 0);
        status_->setText(tr("No pages"));
        return;
    }
    // Rendered anew on each call at DPI times zoom, so zoom 2 at 96 DPI renders at 192.
    QImage img = renderPage(doc_.pages[static_cast<size_t>(page_)], screenDpi() * zoom_);
    image_->setPixmap(QPixmap::fromImage(img));
    image_->resize(img.size());
    status_->setText(tr("Page %1 of %2    %3%").arg(page_ + 1).arg(n).arg(qRound(zoom_ * 100)));
}

void TfmPreview::print() {
    if (doc_.pages.empty()) return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QString::fromStdString(doc_.name));
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, static_cast<int>(doc_.pages.size()));
    if (dialog.exec() != QDialog::Accepted) return;
    try {
        printDocument(doc_, printer);
    } catch (const std::exception& e) {
        QMessageBox::critical(this, windowTitle(), QString::fromStdString(e.what()));
    }
}

bool TfmPreview::exportTo(const QString& path) {
    Format f;
    if (!formatFromPath(path.toStdString(), f)) {
        QMessageBox::critical(this, windowTitle(), tr("Unknown export format: %1").arg(path));
        return false;
    }
    try {
        // Formats that isDataFormat accepts come from the report's data when a report is kept; all
        // other cases write the laid-out document.
        if (report_ && isDataFormat(f))
            exportReport(*report_, path.toStdString(), f);
        else
            exportDocument(doc_, path.toStdString(), f);
    } catch (const std::exception& e) {
        QMessageBox::critical(this, windowTitle(), QString::fromStdString(e.what()));
        return false;
    }
    return true;
}

void TfmPreview::exportFile() {
    QString selected;
    QString path = QFileDialog::getSaveFileName(this, tr("Export"), QString::fromStdString(doc_.name), tr(kFilters), &selected);
    if (path.isEmpty()) return;
    Format f;
    if (!formatFromPath(path.toStdString(), f)) {
        // No extension typed: take the one of the chosen filter, "PDF (*.pdf)" -> ".pdf".
        int star = selected.indexOf("*.");
        // For example, "PDF (*.pdf)" has "*." at 5 and ")" at 10, so mid(6, 4) gives ".pdf". If
        // the name still names no known format, exportTo reports the error.
        if (star >= 0) path += selected.mid(star + 1, selected.indexOf(')', star) - star - 1);
    }
    exportTo(path);
}

}  // namespace zuna::report

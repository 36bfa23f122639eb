/*
 * Runs the period-end window as a state machine held in stage_: three warning pages, then Running
 * while the close works, then Done. showPage sets the caption, text and buttons for pages 1 to 3.
 * Next advances, and on page 3 it calls finish, which hides the text, shows the gauge and runs
 * Closemonth inside ui::guarded. Closemonth hands the work to TfmCloseLogic, turns its progress
 * callback into gauge updates and keeps the logic's summary for summaryText. reject and closeEvent
 * refuse to close while Running, and a reject once Done emits programEndRequested.
 */
#include "period/gui/Closefm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/Session.h"
#include "data/ZunaData.h"
#include "period/fmClose.h"
#include "ui/Messages.h"

namespace zuna {

QString TClosefm::pageCaption(int page) { return QStringLiteral("Period End - Page %1 of 3").arg(page); }

QString TClosefm::pageText(int page) {
    switch (page) {
        case 1:
            return QStringLiteral(
                "This period end procedure  clears all variable entries and resets them to zero. Press Next > to "
                "continue with the period end, otherwise press Cancel to abandon.");
        case 2:
            return QStringLiteral(
                "You have selected to continue with the period end. If you have printed all the necessary reports "
                "and confirmed them to be correct, press Next > to continue with the procedure, or press cancel to "
                "abandon Now!!.");
        default:
            return QStringLiteral(
                "If you are sure you still want to proceed with the period end, press FINISH, otherwise press "
                "CANCEL to Abandon. Remember, this procedure is irreversable and should only be run once in a "
                "month.");
    }
}

// A null end date gives an empty string, so the summary still builds, with the month left blank.
static QString monthText(const Date& end) {
    return end.isNull() ? QString() : QString::fromLatin1(monthName(end.month)) + QStringLiteral(" %1").arg(end.year);
}

QString TClosefm::summaryText(const CloseSummary& s) {
    QString t = QStringLiteral("%1 is closed: %2 active employees and %3 transaction records were carried forward.")
                    .arg(monthText(s.closedEnd))
                    .arg(s.employees)
                    .arg(s.transactionRecords);
    // The archive line is added only when the close reported archive names; they are joined with
    // commas in the order the summary holds them.
    if (!s.archives.empty()) {
        QStringList names;
        for (const auto& a : s.archives) names << QString::fromStdString(a);
        t += QStringLiteral("\nArchived as %1.").arg(names.join(QStringLiteral(", ")));
    }
    if (s.yearChange) t += QStringLiteral("\nThe tax year ended with this month; the new tax year has started.");
    // Both %1 markers take the one argument, so the new month's name appears twice in this
    // sentence.
    t += QStringLiteral("\nThe new month is %1. Press Close to end the program, then start it again to work in %1.")
             .arg(monthText(s.newEnd));
    return t;
}

TClosefm::TClosefm(TdmPayroll& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
    setObjectName(QStringLiteral("TClosefm"));
    // Not modal, always on top, no system close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    setModal(false);
    MonthLabel = new QLabel(this);
    MonthLabel->setObjectName(QStringLiteral("MonthLabel"));
    QFont bold = MonthLabel->font();
    bold.setBold(true);
    MonthLabel->setFont(bold);
    // PeriodPanelText reads from the data module; a failure there is caught by ui::guarded and
    // leaves the label without text instead of stopping construction.
    ui::guarded(this, [&] { MonthLabel->setText(QString::fromStdString(PeriodPanelText(dm_))); });
    PageText = new QLabel(this);
    PageText->setObjectName(QStringLiteral("PageText"));
    PageText->setWordWrap(true);
    PageText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Gauge = new QProgressBar(this);
    Gauge->setObjectName(QStringLiteral("Gauge"));
    Gauge->setRange(0, 100);
    Gauge->setVisible(false);
    Backbtn = new QPushButton(QStringLiteral("< &Back"), this);
    Backbtn->setObjectName(QStringLiteral("Backbtn"));
    CancelBtn = new QPushButton(QStringLiteral("&Cancel"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    NextBtn = new QPushButton(QStringLiteral("&Next >"), this);
    NextBtn->setObjectName(QStringLiteral("NextBtn"));
    // Next is the default button, so Enter moves through the pages; Back and Cancel lose
    // autoDefault so that focus on them does not take Enter away.
    NextBtn->setDefault(true);
    for (auto* b : {Backbtn, CancelBtn}) b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Backbtn);
    buttons->addWidget(CancelBtn);
    buttons->addWidget(NextBtn);
    auto* l = new QVBoxLayout(this);
    l->addWidget(MonthLabel);
    l->addWidget(PageText, 1);
    l->addWidget(Gauge);
    l->addLayout(buttons);
    setMinimumSize(296, 170);
    resize(400, 220);
    connect(NextBtn, &QPushButton::clicked, this, &TClosefm::NextBtnClick);
    connect(Backbtn, &QPushButton::clicked, this, &TClosefm::BackbtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TClosefm::CancelBtnClick);
    showPage(1);
}

void TClosefm::showPage(int page) {
    // Any page other than 1 or 2 maps to Page3. finish also calls this to restore page 3 after a
    // failed close, which re-enables every button finish disabled.
    stage_ = page == 1 ? Stage::Page1 : page == 2 ? Stage::Page2 : Stage::Page3;
    setWindowTitle(pageCaption(page));
    PageText->setText(pageText(page));
    PageText->setVisible(true);
    Gauge->setVisible(false);
    Backbtn->setEnabled(page > 1);
    CancelBtn->setEnabled(true);
    CancelBtn->setText(QStringLiteral("&Cancel"));
    NextBtn->setEnabled(true);
    NextBtn->setText(page == 3 ? QStringLiteral("&Finish") : QStringLiteral("&Next >"));
}

void TClosefm::NextBtnClick() {
    switch (stage_) {
        case Stage::Page1: showPage(2); break;
        case Stage::Page2: showPage(3); break;
        case Stage::Page3: finish(); break;
        // Running and Done land here and do nothing; Next is disabled in both stages anyway.
        default: break;
    }
}

void TClosefm::BackbtnClick() {
    if (stage_ == Stage::Page2) showPage(1);
    else if (stage_ == Stage::Page3) showPage(2);
}

void TClosefm::CancelBtnClick() { reject(); }

void TClosefm::Closemonth() {
    TfmCloseLogic logic(dm_);
    // Cleared first so a failed close leaves no summary from an earlier attempt.
    summary_ = CloseSummary{};
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    // The close runs on the GUI thread, so the callback pumps events itself to repaint: when the
    // clamped value changes, or after 40 ms without a change. Positions are clamped to 0..100, so
    // 130 shows as 100 and -5 as 0.
    logic.Closemonth([&](int position) {
        int v = std::min(100, std::max(0, position));
        bool moved = v != Gauge->value();
        Gauge->setValue(v);
        if (moved || sinceEvents.elapsed() >= 40) {
            // User input handled here can reach reject and closeEvent, which is why both ignore
            // requests while stage_ is Running.
            QCoreApplication::processEvents();
            sinceEvents.restart();
        }
    });
    summary_ = logic.summary();
}

void TClosefm::finish() {
    // Set before anything else so that events processed during the close already see Running.
    stage_ = Stage::Running;
    PageText->setVisible(false);
    Backbtn->setEnabled(false);
    CancelBtn->setEnabled(false);
    NextBtn->setEnabled(false);
    Gauge->setValue(0);
    Gauge->setVisible(true);
    emit busyChanged(true);
    // ok is false when Closemonth threw; stage_ stays Running until showPage(3) below resets it.
    bool ok = ui::guarded(this, [&] { Closemonth(); });
    if (!ok) {
        // The close is one unit of work: after a failure the month is as it was, so the user may
        // put the cause right and finish again, or cancel.
        emit busyChanged(false);
        showPage(3);
        return;
    }
    // Set to 100 even if the last reported position was lower, so a finished close shows a full
    // gauge.
    Gauge->setValue(100);
    // busyChanged(false) is not emitted on success, so whatever listens keeps treating the tables
    // as busy after the close.
    stage_ = Stage::Done;
    setWindowTitle(QStringLiteral("Period End - Complete"));
    PageText->setText(summaryText(summary_));
    PageText->setVisible(true);
    CancelBtn->setText(QStringLiteral("Close"));
    CancelBtn->setEnabled(true);
    // Cancel, now labelled Close, becomes the default, so Enter leads to reject and on to
    // programEndRequested.
    CancelBtn->setDefault(true);
    CancelBtn->setFocus();
}

void TClosefm::reject() {
    if (stage_ == Stage::Running) return;  // the close cannot be interrupted
    QDialog::reject();
    // QDialog::reject runs first and hides the dialog; only then does the program-end signal go
    // out.
    if (stage_ == Stage::Done) emit programEndRequested();
}

void TClosefm::closeEvent(QCloseEvent* e) {
    // A close from the title bar or the system is refused while Running, just as reject refuses
    // it.
    if (stage_ == Stage::Running) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

}  // namespace zuna

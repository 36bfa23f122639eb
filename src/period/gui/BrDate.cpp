/*
 * Builds a date-picking dialog whose own header row (two month buttons and a centred title label)
 * stands in for the calendar's hidden navigation bar. The buttons, the calendar's page and
 * selection signals, and FormActivate all end in follow(), which rewrites the title from the
 * calendar's shown year and month, so the label keeps pace with the grid. FormActivate runs once
 * at construction and again on each show, so every opening starts at today's date.
 */
#include "period/gui/BrDate.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "engine/Date.h"

namespace zuna {

TBrDateForm::TBrDateForm(QWidget* parent) : QDialog(parent) {
    setObjectName("BrDateForm");
    setWindowTitle("Select a Date");
    resize(362, 220);
    auto* lay = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    PrevMonthBtn = new QPushButton("<");
    PrevMonthBtn->setObjectName("PrevMonthBtn");
    NextMonthBtn = new QPushButton(">");
    NextMonthBtn->setObjectName("NextMonthBtn");
    TitleLabel = new QLabel;
    TitleLabel->setObjectName("TitleLabel");
    TitleLabel->setAlignment(Qt::AlignCenter);
    head->addWidget(PrevMonthBtn);
    head->addWidget(TitleLabel, 1);
    head->addWidget(NextMonthBtn);
    lay->addLayout(head);
    Calendar1 = new QCalendarWidget;
    // The built-in bar is hidden because PrevMonthBtn, NextMonthBtn and TitleLabel take its place;
    // leaving it on would show a second set of arrows and a second title.
    Calendar1->setNavigationBarVisible(false);
    Calendar1->setFirstDayOfWeek(Qt::Sunday);
    Calendar1->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    lay->addWidget(Calendar1, 1);
    auto* foot = new QHBoxLayout;
    foot->addStretch();
    OKBtn = new QPushButton("&OK");
    CancelBtn = new QPushButton("&Cancel");
    foot->addWidget(OKBtn);
    foot->addWidget(CancelBtn);
    lay->addLayout(foot);

    connect(PrevMonthBtn, &QPushButton::clicked, this, &TBrDateForm::PrevMonthBtnClick);
    connect(NextMonthBtn, &QPushButton::clicked, this, &TBrDateForm::NextMonthBtnClick);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // currentPageChanged catches month changes made inside the calendar itself, such as by
    // keyboard or wheel, not only those made through the two buttons.
    connect(Calendar1, &QCalendarWidget::currentPageChanged, this, [this] { follow(); });
    connect(Calendar1, &QCalendarWidget::selectionChanged, this, [this] { follow(); });
    FormActivate();
}

QString TBrDateForm::titleFor(const QDate& d) {
    // English month names whatever the desktop's language.
    return QString::fromUtf8(monthName(d.month())) + ", " + QString::number(d.year());
}

void TBrDateForm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Runs after the base show so that a dialog opened again later goes back to today instead of
    // keeping the month it was left on.
    FormActivate();
}

void TBrDateForm::FormActivate() {
    Calendar1->setSelectedDate(QDate::currentDate());
    Calendar1->showSelectedDate();
    follow();
}

// Always day 1 of the page shown, whatever day is selected: viewing a month with day 15 selected
// still gives day 1 of that month.
QDate TBrDateForm::shownMonth() const { return QDate(Calendar1->yearShown(), Calendar1->monthShown(), 1); }

QString TBrDateForm::titleText() const { return TitleLabel->text(); }

void TBrDateForm::follow() { TitleLabel->setText(titleFor(shownMonth())); }

void TBrDateForm::PrevMonthBtnClick() {
    Calendar1->showPreviousMonth();
    follow();
}

void TBrDateForm::NextMonthBtnClick() {
    Calendar1->showNextMonth();
    follow();
}

}  // namespace zuna

// "Select a Date": a month calendar with previous and next month buttons and the month as its
// title; the week starts on Sunday. The chosen date is not used further.
#pragma once

#include <QDate>
#include <QDialog>

class QCalendarWidget;
class QLabel;
class QPushButton;

namespace zuna {

class TBrDateForm : public QDialog {
    Q_OBJECT
public:
    explicit TBrDateForm(QWidget* parent = nullptr);

    QCalendarWidget* Calendar1;
    QLabel* TitleLabel;
    QPushButton* PrevMonthBtn;
    QPushButton* NextMonthBtn;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    void FormActivate();           // today, and the title
    void PrevMonthBtnClick();
    void NextMonthBtnClick();
    QDate shownMonth() const;      // first day of the month shown
    QString titleText() const;     // "MMMM, YYYY" of the month shown
    static QString titleFor(const QDate& d);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void follow();
};

}  // namespace zuna

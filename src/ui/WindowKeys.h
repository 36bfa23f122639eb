// Keyboard rules every window of the program shares, installed once for the whole program:
// - Alt+letter inside a window that sits in the main window's work area goes to that window's
//   own access keys (its buttons, labelled boxes and page tabs) before the main menu's, so
//   "&Close" of a child window wins over the "&Compute" menu.
// - Ctrl+Tab and Ctrl+PgDn turn to the next page of the window's page control, Ctrl+Shift+Tab
//   and Ctrl+PgUp to the previous one, wherever the focus is in that window.
#pragma once

#include <QKeySequence>
#include <QObject>

class QTabWidget;
class QWidget;

namespace zuna::ui {

class WindowKeys : public QObject {
    Q_OBJECT
public:
    // Installs the rules on the application; calling it again puts them ahead of any filter
    // installed since (call it after adding a window to the work area).
    static void install();

    // The window a widget belongs to: the content of its work-area frame, or its top-level window.
    static QWidget* formOf(QWidget* w);
    // The widget an access key reaches inside form (a button, a label's buddy, a tab), or null.
    static QWidget* accessTarget(QWidget* form, const QKeySequence& key, int* tabIndex = nullptr);
    // The page control that Ctrl+Tab turns for the focus widget w, or null.
    static QTabWidget* pageControlOf(QWidget* w);
    // Turns tabs to the next (or previous) visible, enabled page; focus goes into the page when
    // it was inside the page control.
    static void turnPage(QTabWidget* tabs, bool forward);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    using QObject::QObject;
};

}  // namespace zuna::ui

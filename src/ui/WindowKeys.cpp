/*
 * Adds one application-wide event filter that handles window keys before widgets do. Ctrl+Tab,
 * Ctrl+PageDown and their back forms turn the pages of the nearest tab widget. Alt plus a letter
 * or digit in a work-area sub-window triggers the button, labelled box or tab whose access key
 * matches. Both ShortcutOverride and KeyPress are claimed, so no shortcut fires, but the action
 * runs only on KeyPress. formOf finds the form a widget belongs to, which accessTarget and
 * pageControlOf then search.
 */
#include "ui/WindowKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QTabWidget>

namespace zuna::ui {

namespace {

// True when w is outer or one of its descendants by QObject parentage; a null w gives false.
bool within(const QObject* outer, const QObject* w) {
    for (const QObject* p = w; p; p = p->parent())
        if (p == outer) return true;
    return false;
}

bool usable(const QWidget* w) { return w && w->isVisible() && w->isEnabled(); }

// Alt plus one key, nothing else.
bool isAltKey(const QKeyEvent* k) {
    // The keypad flag is ignored so keypad digits count too; the range Key_0..Key_Z holds the
    // digits and letters.
    Qt::KeyboardModifiers m = k->modifiers() & ~Qt::KeypadModifier;
    return m == Qt::AltModifier && k->key() >= Qt::Key_0 && k->key() <= Qt::Key_Z;
}

enum class Turn { None, Forward, Back };

Turn pageTurn(const QKeyEvent* k) {
    Qt::KeyboardModifiers m = k->modifiers() & ~Qt::KeypadModifier;
    if (m == Qt::ControlModifier && (k->key() == Qt::Key_Tab || k->key() == Qt::Key_PageDown)) return Turn::Forward;
    if (m == Qt::ControlModifier && k->key() == Qt::Key_PageUp) return Turn::Back;
    if (m == (Qt::ControlModifier | Qt::ShiftModifier) && (k->key() == Qt::Key_Backtab || k->key() == Qt::Key_Tab))
        return Turn::Back;
    return Turn::None;
}

}  // namespace

void WindowKeys::install() {
    // One filter object, parented to the application, serves every call.
    static WindowKeys* keys = nullptr;
    if (!qApp) return;
    if (!keys) keys = new WindowKeys(qApp);
    // The filter installed last runs first: installing again puts these rules ahead of filters
    // that toolkit widgets add for themselves (the work area's own Ctrl+Tab window switching).
    qApp->removeEventFilter(keys);
    qApp->installEventFilter(keys);
}

// Walking up, a widget directly inside a QMdiSubWindow is the form when it is the sub-window's
// content; otherwise the sub-window itself is. Outside the work area the form is the top-level
// window.
QWidget* WindowKeys::formOf(QWidget* w) {
    for (QWidget* p = w; p; p = p->parentWidget()) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(p->parentWidget())) return sub->widget() == p ? p : sub;
        if (p->isWindow()) return p;
    }
    return nullptr;
}

// Searches buttons, then visible labels (giving their buddy), then tabs, and the first match wins,
// so a button hides a label with the same access key. For a tab, tabIndex receives its index.
QWidget* WindowKeys::accessTarget(QWidget* form, const QKeySequence& key, int* tabIndex) {
    if (!form) return nullptr;
    for (QAbstractButton* b : form->findChildren<QAbstractButton*>())
        if (usable(b) && QKeySequence::mnemonic(b->text()) == key) return b;
    for (QLabel* l : form->findChildren<QLabel*>())
        if (l->isVisible() && usable(l->buddy()) && QKeySequence::mnemonic(l->text()) == key) return l->buddy();
    for (QTabBar* t : form->findChildren<QTabBar*>()) {
        if (!usable(t)) continue;
        for (int i = 0; i < t->count(); ++i) {
            if (t->isTabVisible(i) && t->isTabEnabled(i) && QKeySequence::mnemonic(t->tabText(i)) == key) {
                if (tabIndex) *tabIndex = i;
                return t;
            }
        }
    }
    return nullptr;
}

// First looks for a usable tab widget among the ancestors up to the form's edge, then for the
// first usable one in the form that has more than one page.
QTabWidget* WindowKeys::pageControlOf(QWidget* w) {
    for (QWidget* p = w; p; p = p->parentWidget()) {
        if (auto* t = qobject_cast<QTabWidget*>(p); t && usable(t)) return t;
        if (p->isWindow() || qobject_cast<QMdiSubWindow*>(p->parentWidget())) break;
    }
    QWidget* form = formOf(w);
    if (!form) return nullptr;
    for (QTabWidget* t : form->findChildren<QTabWidget*>())
        if (usable(t) && t->count() > 1) return t;
    return nullptr;
}

void WindowKeys::turnPage(QTabWidget* tabs, bool forward) {
    int n = tabs->count();
    if (n < 2) return;
    int i = tabs->currentIndex();
    for (int step = 0; step < n; ++step) {
        // Adding n-1 modulo n steps back: with 4 tabs, going back from index 0 gives (0+3)%4 = 3.
        // Hidden and disabled tabs are skipped; when all others are unusable the loop comes back
        // to the start and nothing changes.
        i = (i + (forward ? 1 : n - 1)) % n;
        if (tabs->isTabVisible(i) && tabs->isTabEnabled(i)) break;
    }
    if (i == tabs->currentIndex()) return;
    // Checked before the switch, since hiding the old page takes focus away from it; focus outside
    // the tabs is left alone.
    bool focusInside = within(tabs, QApplication::focusWidget());
    tabs->setCurrentIndex(i);
    if (!focusInside) return;
    // Into the first box of the new page that takes the Tab key.
    QWidget* page = tabs->currentWidget();
    // Walks the focus chain from the page and skips widgets outside it; when none takes Tab, the
    // tab widget itself gets focus.
    for (QWidget* w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
        if (!within(page, w)) continue;
        if ((w->focusPolicy() & Qt::TabFocus) && usable(w)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    tabs->setFocus(Qt::TabFocusReason);
}

bool WindowKeys::eventFilter(QObject* o, QEvent* e) {
    if (e->type() != QEvent::ShortcutOverride && e->type() != QEvent::KeyPress) return false;
    auto* w = qobject_cast<QWidget*>(o);
    if (!w) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    bool press = e->type() == QEvent::KeyPress;

    if (Turn t = pageTurn(k); t != Turn::None) {
        // A grid or editor that uses Ctrl+Tab itself keeps it only when no page control is there.
        QTabWidget* tabs = pageControlOf(w);
        if (!tabs) return false;
        // Accepting the ShortcutOverride tells Qt the key is used here, so no shortcut fires.
        e->accept();
        if (press) turnPage(tabs, t == Turn::Forward);
        return true;
    }

    if (isAltKey(k)) {
        QWidget* form = formOf(w);
        // Only windows inside the work area compete with the main menu; dialogs have their own.
        if (!form || !qobject_cast<QMdiSubWindow*>(form->parentWidget())) return false;
        int tab = -1;
        QWidget* target = accessTarget(form, QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(k->key()))), &tab);
        if (!target) return false;
        e->accept();
        // The override only claims the key; the action runs on the press.
        if (!press) return true;
        if (auto* b = qobject_cast<QAbstractButton*>(target)) {
            // A button is focused first when it takes Tab focus, then clicked; a label's buddy
            // only receives focus.
            if (b->focusPolicy() & Qt::TabFocus) b->setFocus(Qt::ShortcutFocusReason);
            b->click();
        } else if (auto* bar = qobject_cast<QTabBar*>(target)) {
            bar->setCurrentIndex(tab);
        } else {
            target->setFocus(Qt::ShortcutFocusReason);
        }
        return true;
    }
    return false;
}

}  // namespace zuna::ui

/*
 * Handles Ctrl+D for one box. An event filter on the box catches the key, and run asks for OK. The
 * deletion then goes through the given action or the source's remove, with errors shown by
 * guarded.
 */
#include "ui/DeleteKey.h"

#include <QKeyEvent>
#include <QWidget>

#include "ui/Messages.h"

namespace zuna::ui {

DeleteKey::DeleteKey(QWidget* box, DataSource* src, std::function<void()> remove)
    : QObject(box), box_(box), src_(src), remove_(std::move(remove)) {
    box->installEventFilter(this);
}

bool DeleteKey::run() {
    if (!src_ || !src_->active() || src_->dataset()->isEmpty()) return false;
    if (!ConfirmOk(box_, QString::fromLatin1(kDeleteRecordQuestion))) return false;
    return guarded(box_, [&] {
        // An edit in progress is cancelled before deleting.
        if (src_->editing()) src_->cancel();
        if (remove_) remove_();
        else src_->remove();
    });
}

bool DeleteKey::eventFilter(QObject* o, QEvent* e) {
    if (o == box_ && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_D && (k->modifiers() & Qt::ControlModifier)) {
            run();
            // Returning true swallows the key so the box never receives Ctrl+D.
            return true;
        }
    }
    return QObject::eventFilter(o, e);
}

}  // namespace zuna::ui

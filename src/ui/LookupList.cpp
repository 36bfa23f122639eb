/*
 * Fills a combo box by walking a dataset's rows, with keys_ kept parallel to the items so item i
 * shows the row whose key is keys_[i]. A user's activation emits keyChosen with that key. Changes
 * made by code run with signals blocked so they emit nothing.
 */
#include "ui/LookupList.h"

#include "ui/Messages.h"

namespace zuna::ui {

LookupList::LookupList(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    connect(this, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        if (i >= 0 && i < keys_.size()) emit keyChosen(keys_[i]);
    });
}

void LookupList::setList(Dataset* list, const QString& keyField, const QString& listField) {
    list_ = list;
    keyField_ = keyField;
    listField_ = listField;
    reload();
}

void LookupList::reload() {
    // The key selected before reloading is selected again if still listed, otherwise index -1
    // shows none. Keys are trimmed so setCurrentKey matches regardless of padding.
    const QString keep = currentKey();
    blockSignals(true);
    clear();
    keys_.clear();
    if (list_ && list_->active()) {
        guarded(this, [&] {
            int at = list_->recNo();
            const int key = list_->field(keyField_.toStdString());
            const int shown = listField_.isEmpty() ? key : list_->field(listField_.toStdString());
            for (list_->first(); !list_->eof(); list_->next()) {
                keys_ << QString::fromStdString(list_->asString(key)).trimmed();
                addItem(QString::fromStdString(list_->asString(shown)));
            }
            // The walk leaves the dataset at its end, so it is put back on the record it held.
            if (at > 0) list_->setRecNo(at);
        });
    }
    setCurrentIndex(keys_.indexOf(keep));
    blockSignals(false);
}

QString LookupList::currentKey() const {
    int i = currentIndex();
    return i >= 0 && i < keys_.size() ? keys_[i] : QString();
}

void LookupList::setCurrentKey(const QString& key) {
    blockSignals(true);
    setCurrentIndex(keys_.indexOf(key.trimmed()));
    blockSignals(false);
}

void LookupList::hidePopup() {
    QComboBox::hidePopup();
    emit listClosed();
}

}  // namespace zuna::ui

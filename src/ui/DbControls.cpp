/*
 * Four data-aware widgets (a line edit, a check box, a radio group and a lookup combo) each mirror
 * one field of a DataSource's current record. Each bind() connects the source's dataChanged,
 * stateChanged and fieldChanged signals to load(), which re-reads the field while a loading_ flag
 * is set. User input calls beginEdit and then setValue on the dataset; if either fails, or the
 * dataset does not end up in edit state, load() puts the stored value back. DbEdit alone keeps
 * typed text pending (dirty_) and writes it in commit(). Enter triggers commit, as do leaving the
 * box and the source's updatingRecord signal.
 */
#include "ui/DbControls.h"

#include <QApplication>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/fmVarGlobal.h"
#include "ui/FieldInput.h"
#include "ui/Messages.h"

namespace zuna::ui {

// Writes are refused when there is no source, the source is inactive, the field was not found, or
// the dataset is any Query. Fields whose kind is not Data, such as calculated and lookup fields,
// are also refused.
static bool writableField(DataSource* src, int index) {
    if (!src || !src->active() || index < 0) return false;
    Dataset* ds = src->dataset();
    if (dynamic_cast<Query*>(ds)) return false;
    return ds->fieldKind(index) == FieldKind::Data;
}

void makeUpperCase(QLineEdit* edit) {
    // textEdited comes only from typing, so the setText below does not call this lambda again. The
    // cursor is put back because setText moves it to the end.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& t) {
        QString u = t.toUpper();
        if (u == t) return;
        int pos = edit->cursorPosition();
        edit->setText(u);
        edit->setCursorPosition(pos);
    });
}

// ------------------------------------------------------------------ DbEdit

DbEdit::DbEdit(QWidget* parent) : QLineEdit(parent) {
    connect(this, &QLineEdit::textEdited, this, &DbEdit::userEdited);
}

void DbEdit::bind(DataSource* src, const QString& field) {
    // All connections to the previous source are dropped first, so binding again does not load
    // twice per signal.
    if (src_) disconnect(src_, nullptr, this, nullptr);
    src_ = src;
    field_ = field;
    index_ = -1;
    if (src_) {
        // A record move or reload throws away pending typing and shows the stored value.
        connect(src_, &DataSource::dataChanged, this, [this] {
            dirty_ = false;
            load();
        });
        connect(src_, &DataSource::stateChanged, this, [this](DatasetState s) {
            // Leaving Edit or Insert, by post or cancel, clears the pending flag. While editing, a
            // box with pending text is not reloaded, so the user's text stays.
            if (s != DatasetState::Edit && s != DatasetState::Insert) dirty_ = false;
            if (!dirty_) load();
        });
        connect(src_, &DataSource::fieldChanged, this, [this](int f) {
            if (f == index_ && !dirty_) load();
        });
        // Lets DataSource::updateRecord collect pending text from every bound box before a post.
        connect(src_, &DataSource::updatingRecord, this, [this] { commit(); });
    }
    load();
}

void DbEdit::setUpperCase(bool on) { upper_ = on; }

void DbEdit::setDataReadOnly(bool on) {
    dataReadOnly_ = on;
    load();
}

void DbEdit::setDisplayMask(const QString& mask) {
    mask_ = mask;
    load();
}

void DbEdit::resolve() {
    // The field index is looked up again on every load rather than kept from bind time.
    index_ = src_ ? src_->fieldIndex(field_) : -1;
}

bool DbEdit::fieldWritable() const { return !dataReadOnly_ && writableField(src_, index_); }

void DbEdit::load() {
    loading_ = true;
    resolve();
    // Unbound, inactive or unknown field: the box is blank and read-only.
    if (!src_ || !src_->active() || index_ < 0) {
        setText({});
        setReadOnly(true);
        loading_ = false;
        return;
    }
    Dataset* ds = src_->dataset();
    const FieldDef& def = ds->fieldDef(index_);
    bool writable = fieldWritable();
    setReadOnly(!writable);
    // A writable date box takes dd/mm/yyyy through its mask; number boxes refuse other keys.
    if (def.type == FieldType::Date && writable) MakeDateBox(this);
    else if (IsDateBox(this)) setInputMask({});
    if (def.type == FieldType::Float) MakeNumberBox(this, true);
    else if (def.type == FieldType::SmallInt || def.type == FieldType::Integer) MakeNumberBox(this, false);
    // Text data fields are limited to their stored width. Other fields get 32767, except date
    // boxes, whose length comes from their mask.
    if (def.type == FieldType::Text && ds->fieldKind(index_) == FieldKind::Data) setMaxLength(def.textWidth());
    else if (!IsDateBox(this)) setMaxLength(32767);
    QString shown;
    try {
        // The display mask is used only for number fields and only while the box has no focus.
        // Focus shows the raw value for editing, and a null number shows blank rather than a
        // formatted zero.
        if (!mask_.isEmpty() && !hasFocus() && (def.type == FieldType::Float || def.type == FieldType::SmallInt ||
                                                 def.type == FieldType::Integer)) {
            shown = ds->isNull(index_) ? QString()
                                       : QString::fromStdString(FormatMask(ds->asFloat(index_), mask_.toStdString()));
        } else {
            shown = QString::fromStdString(ds->asString(index_));
        }
    } catch (const std::exception&) {
        shown.clear();
    }
    // The text is set only when it differs, so the cursor is not moved needlessly. A date box is
    // compared through DateBoxText.
    if (IsDateBox(this) ? shown != DateBoxText(this) : shown != text()) setText(shown);
    loading_ = false;
}

QString DbEdit::caption() const {
    if (!caption_.isEmpty()) return caption_;
    // The caption is the explicit one first, then the buddy label's text, then the field name.
    QString c = CaptionOf(this);
    return c.isEmpty() ? field_ : c;
}

void DbEdit::userEdited(const QString& typed) {
    if (loading_) return;
    QString t = upper_ ? typed.toUpper() : typed;
    int pos = cursorPosition();
    // Typing into a field that cannot be written is undone at once.
    if (!fieldWritable()) {
        load();
        return;
    }
    if (!src_->editing()) {
        // The first keystroke puts the record into edit. If that throws, or edit is not entered,
        // the keystroke is discarded.
        bool ok = guarded(this, [&] { src_->beginEdit(); });
        if (!ok || !src_->editing()) {
            dirty_ = false;
            load();
            return;
        }
    }
    dirty_ = true;
    if (t != text()) {
        loading_ = true;
        setText(t);
        loading_ = false;
    }
    setCursorPosition(pos);
}

bool DbEdit::commit() {
    // Every attempt is counted, even when nothing is pending. A deferred attempt scheduled at
    // count 5 sees 6 and knows another commit came first.
    ++commits_;
    if (!dirty_) return true;
    // The record is no longer being edited, for example because it was cancelled meanwhile, so the
    // pending text is dropped and reported as success.
    if (!src_ || !src_->editing() || index_ < 0) {
        dirty_ = false;
        return true;
    }
    Dataset* ds = src_->dataset();
    QString typed = IsDateBox(this) ? DateBoxText(this) : text();
    QString stored;
    QString error = CheckFieldText(ds->fieldDef(index_).type, typed, caption(), stored);
    // On a bad value dirty_ stays true, so the typed text remains for correction.
    if (!error.isEmpty()) {
        ShowError(this, error);
        return false;
    }
    try {
        ds->setValue(index_, Value(stored.toStdString()));
    } catch (const std::exception& e) {
        ShowError(this, e);
        return false;
    }
    dirty_ = false;
    // The box is reloaded after a successful write so it shows the value as it was stored.
    load();
    return true;
}

void DbEdit::focusInEvent(QFocusEvent* e) {
    QLineEdit::focusInEvent(e);
    // Focusing a masked box replaces the formatted text with the raw value.
    if (!mask_.isEmpty() && !dirty_) load();
}

void DbEdit::focusOutEvent(QFocusEvent* e) {
    QLineEdit::focusOutEvent(e);
    if (dirty_ && QApplication::mouseButtons() != Qt::NoButton) {
        // The focus left by a click: the click is carried out first (a button that stores the
        // record commits the box itself), and a message about the box comes after it.
        commitAfterClick(commits_);
        return;
    }
    // Focus left by keyboard: commit now, then show the masked form.
    commit();
    if (!mask_.isEmpty() && !dirty_) load();
}

void DbEdit::commitAfterClick(unsigned attempt) {
    // While a button is held, the check repeats every 20 ms; after release it runs on the next
    // event-loop pass. For example, after typing, a click on OK schedules attempt n. Its release
    // runs updateRecord, which commits and makes the count n+1, so this timer does nothing.
    QTimer::singleShot(QApplication::mouseButtons() != Qt::NoButton ? 20 : 0, this, [this, attempt] {
        if (attempt != commits_) return;  // something committed the box meanwhile
        if (QApplication::mouseButtons() != Qt::NoButton) {
            commitAfterClick(attempt);
            return;
        }
        if (hasFocus()) return;  // back in the box: it commits when it is left again
        commit();
        if (!mask_.isEmpty() && !dirty_) load();
    });
}

void DbEdit::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        commit();
        // After committing, the key still goes through QLineEdit's own handling.
        QLineEdit::keyPressEvent(e);
        return;
    }
    // Escape with pending text only reverts the box and is consumed. The next Escape reaches the
    // dialog, whose reject cancels the whole record.
    if (e->key() == Qt::Key_Escape && dirty_) {
        dirty_ = false;
        load();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

// ------------------------------------------------------------------ DbCheckBox

DbCheckBox::DbCheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent) {
    // clicked comes only from the user, not from setChecked in load.
    connect(this, &QCheckBox::clicked, this, &DbCheckBox::userClicked);
}

void DbCheckBox::bind(DataSource* src, const QString& field) {
    if (src_) disconnect(src_, nullptr, this, nullptr);
    src_ = src;
    field_ = field;
    if (src_) {
        connect(src_, &DataSource::dataChanged, this, &DbCheckBox::load);
        connect(src_, &DataSource::stateChanged, this, &DbCheckBox::load);
        connect(src_, &DataSource::fieldChanged, this, [this](int f) {
            if (f == src_->fieldIndex(field_)) load();
        });
    }
    load();
}

void DbCheckBox::setValues(const QString& checked, const QString& unchecked) {
    checkedValue_ = checked;
    uncheckedValue_ = unchecked;
    textValues_ = true;
    load();
}

void DbCheckBox::load() {
    loading_ = true;
    int i = src_ ? src_->fieldIndex(field_) : -1;
    bool on = false;
    if (i >= 0) {
        try {
            Dataset* ds = src_->dataset();
            // In text mode the match ignores case. With checked "T", a stored "t" shows checked,
            // and any other text shows unchecked.
            if (textValues_ && ds->fieldDef(i).type == FieldType::Text)
                on = QString::fromStdString(ds->asString(i)).compare(checkedValue_, Qt::CaseInsensitive) == 0;
            else
                on = ds->asBoolean(i);
        } catch (const std::exception&) {
            on = false;
        }
    }
    setChecked(on);
    // The box is disabled when the field is not found.
    setEnabled(i >= 0);
    loading_ = false;
}

void DbCheckBox::userClicked(bool on) {
    if (loading_) return;
    int i = src_ ? src_->fieldIndex(field_) : -1;
    // The box is reloaded to undo the visual toggle.
    if (readOnly_ || !writableField(src_, i)) {
        load();
        return;
    }
    bool ok = guarded(this, [&] {
        if (!src_->beginEdit()) return;
        Dataset* ds = src_->dataset();
        if (textValues_ && ds->fieldDef(i).type == FieldType::Text)
            ds->setValue(i, Value((on ? checkedValue_ : uncheckedValue_).toStdString()));
        else
            ds->setValue(i, Value(on));
    });
    if (!ok || !src_->editing()) load();
}

// ------------------------------------------------------------------ DbRadioGroup

DbRadioGroup::DbRadioGroup(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {
    group_ = new QButtonGroup(this);
    layout_ = new QVBoxLayout(this);
    connect(group_, &QButtonGroup::idClicked, this, &DbRadioGroup::userChose);
}

void DbRadioGroup::setItems(const QStringList& captions, const QStringList& values) {
    // Existing buttons are deleted, so items can be set again.
    for (auto* b : group_->buttons()) {
        group_->removeButton(b);
        delete b;
    }
    values_.clear();
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QRadioButton(captions[i], this);
        group_->addButton(b, i);
        layout_->addWidget(b);
        // Missing values default to the position. Captions A, B, C with values {"X"} store "X",
        // "1", "2".
        values_ << (i < values.size() ? values[i] : QString::number(i));
    }
    load();
}

void DbRadioGroup::bind(DataSource* src, const QString& field) {
    if (src_) disconnect(src_, nullptr, this, nullptr);
    src_ = src;
    field_ = field;
    if (src_) {
        connect(src_, &DataSource::dataChanged, this, &DbRadioGroup::load);
        connect(src_, &DataSource::stateChanged, this, &DbRadioGroup::load);
        connect(src_, &DataSource::fieldChanged, this, [this](int f) {
            if (f == src_->fieldIndex(field_)) load();
        });
    }
    load();
}

int DbRadioGroup::itemIndex() const {
    int i = src_ ? src_->fieldIndex(field_) : -1;
    if (i < 0) return -1;
    QString v;
    try {
        // The stored text is trimmed and matched case-insensitively against the values.
        v = QString::fromStdString(src_->dataset()->asString(i)).trimmed();
    } catch (const std::exception&) {
        return -1;
    }
    for (int k = 0; k < values_.size(); ++k)
        if (values_[k].compare(v, Qt::CaseInsensitive) == 0) return k;
    return -1;
}

void DbRadioGroup::load() {
    loading_ = true;
    int k = itemIndex();
    // Exclusivity is off while checking so every button can be unchecked when the value matches no
    // item (k = -1). An exclusive group would keep one button checked.
    group_->setExclusive(false);
    for (auto* b : group_->buttons()) b->setChecked(group_->id(b) == k);
    group_->setExclusive(true);
    loading_ = false;
}

void DbRadioGroup::userChose(int index) {
    if (loading_) return;
    int i = src_ ? src_->fieldIndex(field_) : -1;
    if (readOnly_ || !writableField(src_, i) || index < 0 || index >= values_.size()) {
        load();
        return;
    }
    bool ok = guarded(this, [&] {
        if (!src_->beginEdit()) return;
        src_->dataset()->setValue(i, Value(values_[index].toStdString()));
    });
    // itemChosen is emitted only after the value is in a record under edit.
    if (!ok || !src_->editing()) load();
    else emit itemChosen(index);
}

// ------------------------------------------------------------------ DbLookupCombo

DbLookupCombo::DbLookupCombo(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    connect(this, qOverload<int>(&QComboBox::activated), this, &DbLookupCombo::userChose);
}

void DbLookupCombo::bind(DataSource* src, const QString& field) {
    if (src_) disconnect(src_, nullptr, this, nullptr);
    src_ = src;
    field_ = field;
    if (src_) {
        connect(src_, &DataSource::dataChanged, this, &DbLookupCombo::load);
        connect(src_, &DataSource::stateChanged, this, &DbLookupCombo::load);
        connect(src_, &DataSource::fieldChanged, this, [this](int f) {
            if (f == src_->fieldIndex(field_)) load();
        });
    }
    load();
}

void DbLookupCombo::setList(Dataset* list, const QString& keyField, const QString& listField) {
    list_ = list;
    keyField_ = keyField;
    listField_ = listField;
    reloadList();
}

void DbLookupCombo::reloadList() {
    loading_ = true;
    clear();
    keys_.clear();
    // Nothing is read from a list that is being edited, so the combo is left empty. Rows are
    // walked from the first, and the earlier position is restored only when it was above 0.
    if (list_ && list_->active() && !list_->editing()) {
        try {
            int k = list_->field(keyField_.toStdString());
            int l = list_->field(listField_.toStdString());
            int here = list_->recNo();
            for (list_->first(); !list_->eof(); list_->next()) {
                keys_ << QString::fromStdString(list_->asString(k));
                addItem(QString::fromStdString(list_->asString(l)));
            }
            if (here > 0) list_->setRecNo(here);
        } catch (const std::exception& e) {
            ShowError(this, e);
        }
    }
    loading_ = false;
    load();
}

void DbLookupCombo::load() {
    loading_ = true;
    int i = src_ ? src_->fieldIndex(field_) : -1;
    int pick = -1;
    if (i >= 0) {
        try {
            QString v = QString::fromStdString(src_->dataset()->asString(i));
            // Keys are compared exactly. A stored key not in the list gives -1, so the combo shows
            // no item.
            pick = static_cast<int>(keys_.indexOf(v));
        } catch (const std::exception&) {
        }
    }
    setCurrentIndex(pick);
    // The combo is disabled when the field is not found.
    setEnabled(i >= 0);
    loading_ = false;
}

void DbLookupCombo::userChose(int index) {
    if (loading_) return;
    int i = src_ ? src_->fieldIndex(field_) : -1;
    if (readOnly_ || !writableField(src_, i) || index < 0 || index >= keys_.size()) {
        load();
        return;
    }
    bool ok = guarded(this, [&] {
        if (!src_->beginEdit()) return;
        src_->dataset()->setValue(i, Value(keys_[index].toStdString()));
    });
    // On failure, the current key is shown again.
    if (!ok || !src_->editing()) load();
}

}  // namespace zuna::ui

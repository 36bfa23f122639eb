// A drop-down list of the rows of a dataset that is not bound to a field: it shows one field of
// each row and hands back the key of the row chosen (the pay-code finder, "Payroll Item").
#pragma once

#include <QComboBox>
#include <QStringList>

#include "engine/Dataset.h"

namespace zuna::ui {

class LookupList : public QComboBox {
    Q_OBJECT
public:
    explicit LookupList(QWidget* parent = nullptr);
    // The rows of list, shown by listField ("" shows the key), keyed by keyField.
    void setList(Dataset* list, const QString& keyField, const QString& listField = {});
    // Re-reads the rows; the list dataset's position is kept.
    void reload();
    QStringList keys() const { return keys_; }
    QString currentKey() const;
    // Shows the row of a key (none when it is not in the list).
    void setCurrentKey(const QString& key);

signals:
    // The user chose a row (by mouse or keyboard).
    void keyChosen(const QString& key);
    // The drop-down list closed.
    void listClosed();

protected:
    void hidePopup() override;

private:
    Dataset* list_ = nullptr;
    QString keyField_, listField_;
    QStringList keys_;
};

}  // namespace zuna::ui

// Ctrl+D in a code box deletes the current record after the question "Delete record?"; only OK
// deletes. The deletion runs the given action (the dataset's own delete when none) and a refusal
// or engine error is shown by the default error message, leaving the record where it was.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

#include "ui/DataSource.h"

class QWidget;

namespace zuna::ui {

constexpr const char* kDeleteRecordQuestion = "Delete record?";

class DeleteKey : public QObject {
    Q_OBJECT
public:
    // Watches box for Ctrl+D; remove deletes (src's current record when empty).
    DeleteKey(QWidget* box, DataSource* src, std::function<void()> remove = {});
    // What Ctrl+D does: ask, then delete. True when a record was deleted.
    bool run();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QPointer<QWidget> box_;
    QPointer<DataSource> src_;
    std::function<void()> remove_;
};

}  // namespace zuna::ui

// Small builders shared by the setup windows: a labelled data-aware box, the button row whose
// states follow a table, and the message for a refused save.
#pragma once

#include <QPushButton>
#include <QString>
#include <functional>

#include "ui/DataSource.h"
#include "ui/DbControls.h"
#include "ui/DbNavigator.h"

class QGridLayout;
class QWidget;

namespace zuna::setupgui {

// A box bound to field, with its caption in column col of row (caption, then box).
ui::DbEdit* addEdit(QGridLayout* g, int row, int col, const QString& caption, ui::DataSource* src,
                    const QString& field, int width = 0);

// The buttons of a maintenance window over one table at a time: "&Add" (visible while browsing),
// "&Save"/"OK" and "Ca&ncel" (enabled while editing), the close button and the navigator
// (enabled while browsing).
struct EditButtons {
    QPushButton* Add = nullptr;
    QPushButton* Save = nullptr;
    QPushButton* Cancel = nullptr;
    QPushButton* Close = nullptr;
    ui::DbNavigator* Navigator = nullptr;
    // Follows src's state (and switches to it when it changes).
    void follow(ui::DataSource* src);
    void update();
    ui::DataSource* source = nullptr;
    QMetaObject::Connection connection;
};

}  // namespace zuna::setupgui

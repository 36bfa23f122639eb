/*
 * Builds labelled data-aware boxes in grid layouts, and keeps a window's buttons in step with
 * whichever data source is current: follow rebinds, update recomputes.
 */
#include "setup/gui/SetupWidgets.h"

#include <QGridLayout>
#include <QLabel>

namespace zuna::setupgui {

ui::DbEdit* addEdit(QGridLayout* g, int row, int col, const QString& caption, ui::DataSource* src,
                    const QString& field, int width) {
    auto* label = new QLabel(caption);
    auto* e = new ui::DbEdit;
    e->setObjectName(field);
    e->bind(src, field);
    if (width > 0) e->setMinimumWidth(width);
    // The buddy lets the caption's mnemonic move focus to the box.
    label->setBuddy(e);
    g->addWidget(label, row, col);
    g->addWidget(e, row, col + 1);
    return e;
}

void EditButtons::follow(ui::DataSource* src) {
    // The old source's connection is dropped first, so only the current source's state changes
    // reach update.
    if (connection) QObject::disconnect(connection);
    source = src;
    if (Navigator) Navigator->bind(src);
    // The connection uses src as its context, so Qt drops it when the source is destroyed. With a
    // null source nothing is connected.
    if (src) connection = QObject::connect(src, &ui::DataSource::stateChanged, src, [this] { update(); });
    update();
}

void EditButtons::update() {
    // With no source, editing is false: Save and Cancel are disabled, while Close, the navigator
    // and Add are available.
    const bool editing = source && source->editing();
    if (Save) Save->setEnabled(editing);
    if (Cancel) Cancel->setEnabled(editing);
    if (Close) Close->setEnabled(!editing);
    if (Navigator) Navigator->setEnabled(!editing);
    if (Add) Add->setVisible(!editing);
}

}  // namespace zuna::setupgui

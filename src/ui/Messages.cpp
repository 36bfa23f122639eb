/*
 * Every message box and text prompt passes through show or InputQuery. Each hands the request to
 * an installed handler when one is set, and otherwise builds a QMessageBox or QInputDialog and
 * runs it modally. MessageDlg titles the box by the kind of message, while ShowMessage and
 * ShowError use the title from setProgramTitle. Handlers and title live in function-local statics,
 * created on first use and shared by every caller.
 */
#include "ui/Messages.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

namespace zuna::ui {

// A function-local static is constructed on its first call, so a setter works whenever it runs.
static MessageHandler& messageHandler() {
    static MessageHandler h;
    return h;
}
static InputHandler& inputHandler() {
    static InputHandler h;
    return h;
}

void setMessageHandler(MessageHandler h) { messageHandler() = std::move(h); }
void setInputHandler(InputHandler h) { inputHandler() = std::move(h); }

static QString& titleStore() {
    static QString t = QStringLiteral("Zuna");
    return t;
}
void setProgramTitle(const QString& title) { titleStore() = title; }
static QString programTitle() { return titleStore(); }

// The ok, yes and no pointers map the clicked button back to a result; Cancel needs none because
// every other ending falls through below.
static MsgResult show(QWidget* parent, const MessageRequest& r) {
    if (messageHandler()) return messageHandler()(r);
    QMessageBox box(parent);
    box.setWindowTitle(r.caption);
    box.setText(r.text);
    switch (r.type) {
        case MsgType::Information: box.setIcon(QMessageBox::Information); break;
        case MsgType::Warning: box.setIcon(QMessageBox::Warning); break;
        case MsgType::Confirmation: box.setIcon(QMessageBox::Question); break;
        case MsgType::Error: box.setIcon(QMessageBox::Critical); break;
    }
    QAbstractButton *ok = nullptr, *yes = nullptr, *no = nullptr;
    switch (r.buttons) {
        case MsgButtons::Ok: ok = box.addButton(QMessageBox::Ok); break;
        case MsgButtons::OkCancel:
            ok = box.addButton(QMessageBox::Ok);
            box.setEscapeButton(box.addButton(QMessageBox::Cancel));
            break;
        case MsgButtons::YesNo:
            yes = box.addButton(QMessageBox::Yes);
            no = box.addButton(QMessageBox::No);
            box.setEscapeButton(no);
            break;
        case MsgButtons::YesNoCancel:
            yes = box.addButton(QMessageBox::Yes);
            no = box.addButton(QMessageBox::No);
            box.setEscapeButton(box.addButton(QMessageBox::Cancel));
            break;
    }
    box.exec();
    QAbstractButton* c = box.clickedButton();
    if (c && c == ok) return MsgResult::Ok;
    if (c && c == yes) return MsgResult::Yes;
    if (c && c == no) return MsgResult::No;
    if (r.buttons == MsgButtons::Ok) return MsgResult::Ok;  // closing an OK box is its only answer
    // Closing without a click gives No for a Yes/No box, whose escape button is No, and Cancel for
    // the boxes that have a Cancel button.
    return r.buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Cancel;
}

static QString kindCaption(MsgType t) {
    switch (t) {
        case MsgType::Information: return QStringLiteral("Information");
        case MsgType::Warning: return QStringLiteral("Warning");
        case MsgType::Confirmation: return QStringLiteral("Confirmation");
        case MsgType::Error: return QStringLiteral("Error");
    }
    return {};
}

MsgResult MessageDlg(QWidget* parent, const QString& text, MsgType type, MsgButtons buttons) {
    return show(parent, MessageRequest{kindCaption(type), text, type, buttons});
}

void ShowMessage(QWidget* parent, const QString& text) {
    show(parent, MessageRequest{programTitle(), text, MsgType::Information, MsgButtons::Ok});
}

bool ConfirmYes(QWidget* parent, const QString& text) {
    return MessageDlg(parent, text, MsgType::Confirmation, MsgButtons::YesNo) == MsgResult::Yes;
}

// True only when OK is clicked; Esc or closing gives Cancel.
bool ConfirmOk(QWidget* parent, const QString& text) {
    return MessageDlg(parent, text, MsgType::Confirmation, MsgButtons::OkCancel) == MsgResult::Ok;
}

std::optional<QString> InputQuery(QWidget* parent, const QString& caption, const QString& prompt,
                                  const QString& value) {
    // The handler's answer is returned as is; nullopt counts as cancelled.
    if (inputHandler()) return inputHandler()(InputRequest{caption, prompt, value});
    QInputDialog d(parent);
    d.setInputMode(QInputDialog::TextInput);
    d.setWindowTitle(caption);
    d.setLabelText(prompt);
    d.setTextValue(value);
    // Wide enough for its title beside the frame's buttons ("Output Quarter" was cut short).
    // (The dialog sizes itself from its contents, so the text box is made wide enough.)
    if (auto* edit = d.findChild<QLineEdit*>())
        edit->setMinimumWidth(std::max(280, d.fontMetrics().horizontalAdvance(caption) * 2 + 100));
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    return d.textValue();
}

// Cancelling returns the starting value, so the caller cannot tell a cancel from accepting the
// text unchanged.
QString InputBox(QWidget* parent, const QString& caption, const QString& prompt, const QString& value) {
    auto r = InputQuery(parent, caption, prompt, value);
    return r ? *r : value;
}

void ShowError(QWidget* parent, const QString& text) {
    show(parent, MessageRequest{programTitle(), text, MsgType::Error, MsgButtons::Ok});
}

// The exception's what() text is shown as the error.
void ShowError(QWidget* parent, const std::exception& e) { ShowError(parent, QString::fromStdString(e.what())); }

}  // namespace zuna::ui

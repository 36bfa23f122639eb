/*
 * Checks typed text against field types and builds the messages shown when it does not convert.
 * CheckFieldText is the central check: numbers go through ParseNumberText plus range tests, and
 * dates through Date::parse. It also hands back the normalized text to store. MakeNumberBox and
 * MakeDateBox adapt QLineEdits with a key filter or an input mask. DateBoxText and CaptionOf read
 * back what such a box holds and the label that names it in messages.
 */
#include "ui/FieldInput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <cmath>

#include "engine/Date.h"

namespace zuna::ui {

QString InvalidFloatText(const QString& typed, const QString& caption) {
    return QStringLiteral("'%1' is not a valid floating point value for field '%2'").arg(typed, caption);
}

QString InvalidIntegerText(const QString& typed, const QString& caption) {
    QString t = QStringLiteral("'%1' is not a valid integer value").arg(typed);
    if (!caption.isEmpty()) t += QStringLiteral(" for field '%1'").arg(caption);
    return t;
}

QString InvalidDateText(const QString& typed, const QString& caption) {
    QString t = QStringLiteral("'%1' is not a valid date").arg(typed);
    if (!caption.isEmpty()) t += QStringLiteral(" for field '%1'").arg(caption);
    return t;
}

// Example: "1,250.5" passes, but ",5", "5," and "1,,2" fail because each comma needs a digit on
// both sides. After commas go, only digits, point, signs and exponent letters may remain.
// QLocale::c then reads the text, so the decimal point is '.' whatever the user's locale, and
// infinite results are refused.
bool ParseNumberText(const QString& typed, double& value) {
    QString t = typed.trimmed();
    if (t.isEmpty()) return false;
    // Thousands commas as the display mask shows them; only between digits.
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i] != u',') continue;
        if (i == 0 || i + 1 >= t.size() || !t[i - 1].isDigit() || !t[i + 1].isDigit()) return false;
    }
    t.remove(u',');
    for (QChar c : t)
        if (!c.isDigit() && c != u'.' && c != u'-' && c != u'+' && c != u'e' && c != u'E') return false;
    bool ok = false;
    double d = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(d)) return false;
    value = d;
    return true;
}

QString CheckFieldText(FieldType type, const QString& typed, const QString& caption, QString& normalized) {
    QString t = typed.trimmed();
    // Types other than numbers and dates store the text as typed, untrimmed.
    normalized = typed;
    switch (type) {
        case FieldType::Float:
        case FieldType::SmallInt:
        case FieldType::Integer: {
            if (t.isEmpty()) {
                normalized.clear();
                return {};
            }
            double d = 0;
            bool whole = type != FieldType::Float;
            if (!ParseNumberText(t, d))
                return whole ? InvalidIntegerText(t, caption) : InvalidFloatText(t, caption);
            // Whole-number types refuse fractions and magnitudes above 2147483647: "12.5" fails
            // trunc and "3000000000" exceeds the bound. SmallInt also keeps to -32768..32767, so
            // "40000" fails. Messages quote the trimmed text.
            if (whole && (d != std::trunc(d) || std::fabs(d) > 2147483647.0)) return InvalidIntegerText(t, caption);
            if (type == FieldType::SmallInt && (d < -32768 || d > 32767)) return InvalidIntegerText(t, caption);
            // Example: " 1,250 " is stored as "1250".
            normalized = QString(t).remove(u',');
            return {};
        }
        case FieldType::Date: {
            bool anyDigit = false;
            for (QChar c : t) anyDigit = anyDigit || c.isDigit();
            // A digitless date such as an untouched masked box is no value, while any other
            // character, such as "x", gives the date message.
            if (!anyDigit) {
                // Separators of an empty mask, or nothing at all: no date.
                for (QChar c : t)
                    if (c != u'/' && c != u' ' && c != u'_') return InvalidDateText(t, caption);
                normalized.clear();
                return {};
            }
            auto d = Date::parse(t.toStdString());
            if (!d || !d->valid()) return InvalidDateText(t, caption);
            // A parsed date is stored in the form Date::dmy gives, whatever separators were typed.
            normalized = QString::fromStdString(d->dmy());
            return {};
        }
        default: return {};
    }
}

namespace {

// Refuses typed characters that no number has.
class NumberKeys : public QObject {
public:
    NumberKeys(QLineEdit* edit, bool decimals) : QObject(edit), decimals_(decimals) {}
    // Chords with Ctrl, Alt or Meta and non-printing keys such as arrows and Backspace pass
    // through. A printable character outside digits, signs, comma and (with decimals) the point is
    // swallowed with a beep.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return QObject::eventFilter(o, e);
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
        QString t = k->text();
        if (t.isEmpty() || !t[0].isPrint()) return false;
        for (QChar c : t) {
            bool fits = c.isDigit() || c == u'-' || c == u'+' || c == u',' || (decimals_ && c == u'.');
            if (!fits) {
                QApplication::beep();
                return true;
            }
        }
        return false;
    }

private:
    bool decimals_;
};

constexpr const char* kDateMask = "99/99/9999;_";

}  // namespace

void MakeNumberBox(QLineEdit* edit, bool decimals) {
    // The property marks an edit already set up, so a second call does not add a second filter.
    if (edit->property("zunaNumberBox").toBool()) return;
    edit->setProperty("zunaNumberBox", true);
    edit->installEventFilter(new NumberKeys(edit, decimals));
}

void MakeDateBox(QLineEdit* edit) {
    if (IsDateBox(edit)) return;
    // Setting a mask reformats the text, so the old text is put back through the mask; the
    // placeholder is cleared.
    QString was = edit->text();
    edit->setInputMask(QString::fromLatin1(kDateMask));
    edit->setText(was);
    edit->setPlaceholderText({});
}

bool IsDateBox(const QLineEdit* edit) { return edit->inputMask() == QString::fromLatin1(kDateMask); }

// Text holding no digit gives "". Otherwise spaces and '_' blanks are removed, so "1_/02/2009"
// becomes "1/02/2009".
QString DateBoxText(const QLineEdit* edit) {
    QString t = edit->text();
    bool anyDigit = false;
    for (QChar c : t) anyDigit = anyDigit || c.isDigit();
    if (!anyDigit) return {};
    t.remove(u' ');
    t.remove(u'_');
    return t;
}

// Searches every label in the box's top window for one whose buddy is the box; the first with
// nonempty text wins. Example: "&Basic Pay:" gives "Basic Pay" and "R&&D" gives "R&D".
QString CaptionOf(const QWidget* box) {
    if (!box) return {};
    if (const QWidget* top = box->window()) {
        for (const QLabel* l : top->findChildren<QLabel*>()) {
            if (l->buddy() != box) continue;
            QString t = l->text();
            // "&&" is a literal ampersand; a single "&" marks the access key.
            t.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
            t.remove(u'&');
            t.replace(QChar(1), u'&');
            t = t.trimmed();
            while (t.endsWith(u':')) t.chop(1);
            t = t.trimmed();
            if (!t.isEmpty()) return t;
        }
    }
    return {};
}

}  // namespace zuna::ui

// Typed text into fields: the conversion messages the clerk sees when a box holds text its field
// cannot take (named by the box's caption, never by the table's field name), number boxes that
// refuse keys no number has, and date boxes that take dd/mm/yyyy through an input mask.
// Every bound edit uses these; plain boxes of dialogs call them too.
#pragma once

#include <QString>

#include "engine/Schema.h"

class QLineEdit;
class QWidget;

namespace zuna::ui {

// "'abc' is not a valid floating point value for field 'Basic Pay'"
QString InvalidFloatText(const QString& typed, const QString& caption);
// "'12.5' is not a valid integer value" (with " for field '...'" when a caption is given)
QString InvalidIntegerText(const QString& typed, const QString& caption = {});
// "'31/02/2009' is not a valid date" (with " for field '...'" when a caption is given)
QString InvalidDateText(const QString& typed, const QString& caption = {});

// Reads a number as typed: blanks around, thousands commas and a leading sign allowed.
// False when the text is no number. Empty text is no number either.
bool ParseNumberText(const QString& typed, double& value);

// Checks typed text against a field type. Returns the conversion message, or an empty string
// when the text converts; normalized is then the text to store (numbers without commas, dates
// as dd/mm/yyyy, "" for an empty box: no value).
QString CheckFieldText(FieldType type, const QString& typed, const QString& caption, QString& normalized);

// Numbers only: typed characters that cannot be part of a number are refused with a beep.
// Whole numbers refuse the decimal point too.
void MakeNumberBox(QLineEdit* edit, bool decimals = true);

// dd/mm/yyyy through an input mask ("__/__/____" while empty).
void MakeDateBox(QLineEdit* edit);
bool IsDateBox(const QLineEdit* edit);
// What a date box holds: "" when no digit was typed, else the text with its separators.
QString DateBoxText(const QLineEdit* edit);

// The caption of a box: the text of the label whose buddy it is, without the access-key "&" and
// a trailing colon; "" when no label names it.
QString CaptionOf(const QWidget* box);

}  // namespace zuna::ui

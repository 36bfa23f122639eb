// Typing into the employee window's boxes: dates through the dd/mm/yyyy mask, number boxes that
// refuse other keys, conversion messages that name the box as the clerk knows it, and a message
// that never swallows the click that raised it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "app/Session.h"
#include "entry/gui/Eentry.h"
#include "ui/DbControls.h"
#include "ui/FieldInput.h"
#include "ShellFixture.h"

using namespace zuna;
using zuna::test::ShellFixture;

namespace {

void login(ShellFixture& f) {
    LoginActivate(*f.dm);
    ASSERT_TRUE(LoginUser(*f.dm, "ADMIN", "SECRET"));
    ActivateMain(*f.dm);
}

ui::DbEdit* box(QWidget& w, const char* name) {
    auto* b = w.findChild<ui::DbEdit*>(name);
    EXPECT_NE(b, nullptr) << name;
    return b;
}

// Types into a box as the clerk does: focus, select all, keys.
void typeInto(QLineEdit* b, const QString& keys) {
    b->setFocus();
    b->selectAll();
    QTest::keyClick(b, Qt::Key_Home);
    QTest::keyClick(b, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(b, Qt::Key_Delete);
    QTest::keyClicks(b, keys);
}

}  // namespace

TEST(FieldInput, CheckingTypedTextForEachKindOfField) {
    struct Case {
        FieldType type;
        const char* typed;
        const char* message;  // "" when it converts
        const char* stored;
    } cases[] = {
        {FieldType::Float, "1,234.50", "", "1234.50"},
        {FieldType::Float, " -12 ", "", "-12"},
        {FieldType::Float, "", "", ""},
        {FieldType::Float, "12x", "'12x' is not a valid floating point value for field 'Basic Pay'", ""},
        {FieldType::Float, "1,,2", "'1,,2' is not a valid floating point value for field 'Basic Pay'", ""},
        {FieldType::Integer, "12.5", "'12.5' is not a valid integer value for field 'Basic Pay'", ""},
        {FieldType::SmallInt, "40000", "'40000' is not a valid integer value for field 'Basic Pay'", ""},
        {FieldType::SmallInt, "-7", "", "-7"},
        {FieldType::Date, "15/08/1985", "", "15/08/1985"},
        {FieldType::Date, "1/8/1985", "", "01/08/1985"},
        {FieldType::Date, "//", "", ""},
        {FieldType::Date, "31/02/2009", "'31/02/2009' is not a valid date for field 'Basic Pay'", ""},
        {FieldType::Date, "15081985", "'15081985' is not a valid date for field 'Basic Pay'", ""},
    };
    for (const auto& c : cases) {
        QString stored;
        QString m = ui::CheckFieldText(c.type, QString::fromLatin1(c.typed), QStringLiteral("Basic Pay"), stored);
        EXPECT_EQ(m.toStdString(), c.message) << c.typed;
        if (m.isEmpty()) EXPECT_EQ(stored.toStdString(), c.stored) << c.typed;
    }
    EXPECT_EQ(ui::InvalidIntegerText("0.00"), "'0.00' is not a valid integer value");
    EXPECT_EQ(ui::InvalidDateText("abc"), "'abc' is not a valid date");
}

TEST(FieldInput, EmployeeBoxesTakeDatesThroughTheMaskAndNameTheirCaptionInMessages) {
    ShellFixture f("K", true);
    login(f);
    TfmEentry w(*f.dm);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    ui::DbEdit* birth = box(w, "BIRTHDATE");
    ASSERT_TRUE(ui::IsDateBox(birth));

    // Eight digits fill the mask: the date the clerk meant.
    typeInto(birth, "15081985");
    EXPECT_EQ(birth->text(), "15/08/1985");
    w.SaveClick();
    EXPECT_TRUE(f.messages.empty()) << f.messages.front().text.toStdString();
    EXPECT_EQ(f.dm->payroll.asDate("BIRTHDATE"), Date(1985, 8, 15));

    // A date that does not exist is named by the box's caption, and nothing is stored.
    typeInto(birth, "31022009");
    w.SaveClick();
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_EQ(f.messages[0].text, "'31/02/2009' is not a valid date for field 'Date of birth'");
    f.dm->payroll.cancel();
    EXPECT_EQ(f.dm->payroll.asDate("BIRTHDATE"), Date(1985, 8, 15));
    f.messages.clear();

    // Amount boxes refuse letters as they are typed.
    w.Empent->setCurrentIndex(TfmEentry::AccountingData);
    QApplication::processEvents();
    typeInto(w.BasicPay, "12a5o0");
    EXPECT_EQ(w.BasicPay->text(), "1250");
    w.BasicPay->insert("x");  // pasted
    w.SaveClick();
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_EQ(f.messages[0].text, "'1250x' is not a valid floating point value for field 'Basic Pay'");
}

TEST(FieldInput, AMessageAboutABoxComesAfterTheClickThatLeftIt) {
    ShellFixture f("K", true);
    login(f);
    TfmEentry w(*f.dm);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // A button beside the boxes that counts its clicks.
    auto* other = new QPushButton(QStringLiteral("Other"), &w);
    other->setFocusPolicy(Qt::StrongFocus);
    other->show();
    int clicks = 0;
    QObject::connect(other, &QPushButton::clicked, [&] { ++clicks; });

    ui::DbEdit* birth = box(w, "BIRTHDATE");
    typeInto(birth, "31022009");
    QTest::mouseClick(other, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);  // the click went through
    QTest::qWait(60);      // then the box says what is wrong with it, once
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_EQ(f.messages[0].text, "'31/02/2009' is not a valid date for field 'Date of birth'");

    // Save commits the box itself: one message, from the Save.
    f.messages.clear();
    birth->setFocus();
    QTest::mouseClick(w.Save, Qt::LeftButton);
    QTest::qWait(60);
    EXPECT_EQ(f.messages.size(), 1u);
    f.dm->payroll.cancel();
}

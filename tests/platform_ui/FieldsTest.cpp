#include "platform/ui/DateEdit.h"
#include "platform/ui/FieldWidth.h"
#include "platform/ui/MaskedEdit.h"
#include "platform/ui/NumberEdit.h"

#include <QCalendarWidget>
#include <QGridLayout>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {
QString q(const char *s)
{
    return QString::fromUtf8(s);
}

// Types into a field of a shown window and leaves it with Tab.
class FieldWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        layout = new QVBoxLayout(&w);
        next = new QLineEdit;
    }
    void show(QWidget *field)
    {
        layout->addWidget(field);
        layout->addWidget(next);
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    void typeAndLeave(QLineEdit *field, const QString &keys)
    {
        field->setFocus(Qt::TabFocusReason);
        field->setCursorPosition(0);
        QTest::keyClicks(field, keys);
        QTest::keyClick(field, Qt::Key_Tab);
    }

    QWidget w;
    QVBoxLayout *layout;
    QLineEdit *next;
};
} // namespace

TEST(MaskedField, TextIsStoredWithLiteralsAndPrompts)
{
    const struct
    {
        const char *mask;
        const char *empty;
        const char *typed;
        const char *masked;
        const char *clip;
    } cases[] = {
        {"#####-###", "_____-___", "12345678", "12345-678", "12345678"},
        {"#####-###", "_____-___", "123", "123__-___", "123"},
        {"##.###.###/####-##", "__.___.___/____-__", "11222333000181", "11.222.333/0001-81",
         "11222333000181"},
        {"###.###.###-##", "___.___.___-__", "5299822", "529.982.2__-__", "5299822"},
        {"##/##/####", "__/__/____", "0102", "01/02/____", "0102"},
        {">??"
         "?-####",
         "___-____", "abc1234", "ABC-1234", "ABC1234"},
        {"####", "____", "12x3", "123_", "123"},
        {"##h##", "__h__", "1234", "12h34",
         "1234"}, // a letter Qt reads as a directive, here a literal
        {"\\##-##", "#_-__", "123", "#1-23", "123"}, // an escaped mask character
    };
    for (const auto &k : cases) {
        ui::MaskedEdit e(q(k.mask));
        EXPECT_EQ(e.maskedText(), q(k.empty)) << k.mask;
        EXPECT_EQ(e.emptyText(), q(k.empty)) << k.mask;
        EXPECT_TRUE(e.isEmpty()) << k.mask;
        e.setCursorPosition(0);
        QTest::keyClicks(&e, q(k.typed));
        EXPECT_EQ(e.maskedText(), q(k.masked)) << k.mask;
        EXPECT_EQ(e.clipText(), q(k.clip)) << k.mask;
        EXPECT_FALSE(e.isEmpty()) << k.mask;
        e.clearToPrompts();
        EXPECT_EQ(e.maskedText(), q(k.empty)) << k.mask;
    }
}

TEST(MaskedField, StoredTextComesBackAsItWas)
{
    ui::MaskedEdit e(q("#####-###"));
    for (const char *stored : {"12345-678", "_____-___", "12_45-6_8", "12345-6__"}) {
        e.setMaskedText(q(stored));
        EXPECT_EQ(e.maskedText(), q(stored));
    }
    e.setMaskedText(q("12345678")); // digits alone fill the positions
    EXPECT_EQ(e.maskedText(), q("12345-678"));
    e.setEditMask(q("##")); // a new mask empties the field
    EXPECT_EQ(e.maskedText(), q("__"));
    e.setEditMask(QString());
    e.setMaskedText(q("livre"));
    EXPECT_EQ(e.maskedText(), q("livre"));
}

TEST_F(FieldWindow, DateFieldHoldsOnlyEmptyOrAValidDateWithinItsLimits)
{
    auto *d = new ui::DateEdit;
    d->setLimits(QDate(2000, 1, 1), QDate(2030, 12, 31));
    show(d);
    EXPECT_EQ(d->maskedText(), q("__/__/____"));
    EXPECT_FALSE(d->date().isValid());

    const struct
    {
        const char *typed;
        const char *shown; // after leaving the field
    } cases[] = {
        {"15032024", "15/03/2024"},
        {"31022024", "15/03/2024"}, // impossible: the last accepted date comes back
        {"1503", "15/03/2024"},     // incomplete
        {"01011999", "15/03/2024"}, // before the earliest date
        {"01012031", "15/03/2024"}, // after the latest
        {"29022028", "29/02/2028"},
    };
    for (const auto &k : cases) {
        typeAndLeave(d, q(k.typed));
        EXPECT_EQ(d->maskedText(), q(k.shown)) << k.typed;
    }
    EXPECT_EQ(d->date(), QDate(2028, 2, 29));

    d->setFocus(Qt::TabFocusReason);
    d->selectAll();
    QTest::keyClick(d, Qt::Key_Delete);
    QTest::keyClick(d, Qt::Key_Tab);
    EXPECT_EQ(d->maskedText(), q("__/__/____")); // emptied on purpose: stays empty
    EXPECT_FALSE(d->date().isValid());

    d->setDate(QDate(1990, 1, 1)); // outside the limits: empty
    EXPECT_EQ(d->maskedText(), q("__/__/____"));

    d->showCalendar(); // the drop-down calendar, bounded by the same limits
    auto *calendar = d->findChild<QCalendarWidget *>();
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->maximumDate(), QDate(2030, 12, 31));
    emit calendar->clicked(QDate(2024, 5, 10));
    EXPECT_EQ(d->maskedText(), q("10/05/2024"));
    EXPECT_FALSE(calendar->isVisible());
}

TEST(DateField, MonthAndYearFormats)
{
    ui::DateEdit mes(ui::DateEdit::Format::MesAno);
    ui::DateEdit ano(ui::DateEdit::Format::Ano);
    EXPECT_EQ(mes.maskedText(), q("__/____"));
    EXPECT_EQ(ano.maskedText(), q("____"));
    mes.setDate(QDate(2024, 3, 15));
    ano.setDate(QDate(2024, 3, 15));
    EXPECT_EQ(mes.maskedText(), q("03/2024"));
    EXPECT_EQ(mes.date(), QDate(2024, 3, 1));
    EXPECT_EQ(ano.maskedText(), q("2024"));
    EXPECT_EQ(ano.date(), QDate(2024, 1, 1));
    ano.setLimits(QDate(2000, 1, 1), QDate(2008, 12, 31));
    EXPECT_EQ(ano.maskedText(), q("____")); // 2024 is now past the latest year
    ano.setDate(QDate(2008, 7, 1));
    EXPECT_EQ(ano.maskedText(), q("2008"));
}

TEST_F(FieldWindow, NumberFieldIsBrazilianWhateverTheMachine)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    auto *n = new ui::NumberEdit(2);
    show(n);
    n->setValue(1234.5);
    EXPECT_EQ(n->text(), q("1.234,50"));
    EXPECT_DOUBLE_EQ(n->value(), 1234.5);

    n->clear();
    typeAndLeave(n, q("12a34,567"));
    EXPECT_EQ(n->text(), q("1.234,56")); // no letters, no third decimal
    EXPECT_EQ(n->money(), *Money::parse(q("1234,56")));

    n->setMoney(*Money::parse(q("0,1")));
    EXPECT_EQ(n->text(), q("0,10"));
    n->clear();
    typeAndLeave(n, q("-5"));
    EXPECT_EQ(n->text(), q("5,00")); // no minus unless allowed

    auto *c = new ui::NumberEdit(6); // a coefficient
    c->setValue(1.5);
    EXPECT_EQ(c->text(), q("1,500000"));
    delete c;
    QLocale::setDefault(before);
}

TEST(FieldWidth, EachFieldAsWideAsWhatItHolds)
{
    // Two equal columns, as the register windows lay out their pairs.
    QWidget w;
    auto *grade = new QGridLayout(&w);
    auto *uf = new QLineEdit;
    uf->setMaxLength(2);
    auto *nome = new QLineEdit;
    nome->setMaxLength(40);
    auto *cnpj = new ui::MaskedEdit(QStringLiteral("##.###.###/####-##"));
    auto *obs = new QLineEdit; // no limit: left as the window made it
    grade->addWidget(uf, 0, 0);
    grade->addWidget(nome, 0, 1);
    grade->addWidget(cnpj, 1, 0);
    grade->addWidget(obs, 1, 1);
    ui::fitFieldWidths(&w);
    w.resize(200, 80); // less room than the fields want
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    const QFontMetrics fm(cnpj->font());
    EXPECT_GT(cnpj->width(), fm.horizontalAdvance(QStringLiteral("00.000.000/0000-00")));
    EXPECT_GT(uf->width(), fm.horizontalAdvance(QStringLiteral("WW")));
    EXPECT_LT(uf->width(), cnpj->width());
    EXPECT_GT(nome->width(), fm.averageCharWidth() * 40);
    EXPECT_EQ(ui::fieldWidthFor(obs), 0);
    EXPECT_EQ(obs->maximumWidth(), QWIDGETSIZE_MAX);
}

#include "platform/ui/ChildShortcuts.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/FieldWidth.h"
#include "platform/ui/MaskedEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/NumberEdit.h"
#include "platform/ui/PrintFile.h"
#include "platform/ui/RefusedKey.h"
#include "platform/ui/WindowKit.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTranslator>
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

TEST_F(FieldWindow, DateFieldKeepsWhatWasTypedAndTellsWhetherItCanHoldIt)
{
    auto *d = new ui::DateEdit;
    d->setLimits(QDate(2000, 1, 1), QDate(2030, 12, 31));
    show(d);
    EXPECT_EQ(d->maskedText(), q("__/__/____"));
    EXPECT_FALSE(d->date().isValid());
    EXPECT_TRUE(d->isAcceptable());

    // Never replaced by another date: what cannot be held stays as typed,
    // with no date behind it, for the window to refuse by name.
    const struct
    {
        const char *typed;
        const char *shown; // after leaving the field
        QDate date;
    } cases[] = {
        {"15032024", "15/03/2024", QDate(2024, 3, 15)},
        {"31022024", "31/02/2024", QDate()},             // impossible
        {"1503", "15/03/____", QDate()},                 // incomplete
        {"31121999", "31/12/1999", QDate()},             // the day before the earliest
        {"01012031", "01/01/2031", QDate()},             // the day after the latest
        {"01012000", "01/01/2000", QDate(2000, 1, 1)},   // the earliest itself
        {"31122030", "31/12/2030", QDate(2030, 12, 31)}, // the latest itself
        {"29022028", "29/02/2028", QDate(2028, 2, 29)},
    };
    for (const auto &k : cases) {
        d->clearToPrompts();
        typeAndLeave(d, q(k.typed));
        EXPECT_EQ(d->maskedText(), q(k.shown)) << k.typed;
        EXPECT_EQ(d->date(), k.date) << k.typed;
        EXPECT_EQ(d->isAcceptable(), k.date.isValid()) << k.typed;
        EXPECT_EQ(d->refusal(q("Vencimento")).isEmpty(), k.date.isValid()) << k.typed;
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

    // The refusal names the field and the range in the field's own form.
    ano.setMaskedText(q("2009"));
    EXPECT_EQ(ano.refusal(q("Ano")),
              q("O campo \"Ano\" não aceita 2009: informe um ano válido de 2000 a 2008 !"));
    mes.setLimits(QDate(2000, 1, 1), QDate(2009, 12, 31));
    mes.setMaskedText(q("13/2005"));
    EXPECT_EQ(mes.refusal(q("Mês")), q("O campo \"Mês\" não aceita 13/2005: informe um mês/ano "
                                       "válido de 01/2000 a 12/2009 !"));
    ui::DateEdit dia;
    dia.setLimits(QDate(2008, 1, 1), QDate());
    dia.setMaskedText(q("15062007"));
    EXPECT_EQ(dia.refusal(q("Data")), q("O campo \"Data\" não aceita 15/06/2007: informe uma data "
                                        "válida a partir de 01/01/2008 !"));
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

// A number field's maximum length holds for the form it shows: a keystroke
// that would make that form longer is refused, so no typed digit is cut off
// when the field groups it; an amount the program sets shows whole. Every
// refused keystroke is signalled (a beep and a hint with the field's largest
// value), with no box to answer: the keys typed after it go on into the field.
TEST_F(FieldWindow, NumberFieldLengthHoldsForItsShownForm)
{
    const QString hint15 =
        q("Tecla recusada: este campo aceita de -999.999.999,99 a 999.999.999,99");
    const struct
    {
        int maxLength, decimals;
        bool negative;
        const char *typed, *shown;
        int refused;
        QString hint;
    } cases[] = {
        {15, 2, true, "999999999999999", "999.999.999,00", 6, hint15},
        {15, 2, true, "999999999,999", "999.999.999,99", 1, hint15},
        {15, 2, true, "-99999999,99", "-99.999.999,99", 0, {}},
        {10, 2, true, "-9999999", "-99.999,00", 2,
         q("Tecla recusada: este campo aceita de -99.999,99 a 999.999,99")},
        {14, 4, false, "1234567,12345", "1.234.567,1234", 1,
         q("Tecla recusada: o maior valor deste campo é 9.999.999,9999")},
        // Typed fast: the tenth whole digit does not fit and is refused aloud.
        {14, 2, false, "1234567890,12", "123.456.789,12", 1,
         q("Tecla recusada: o maior valor deste campo é 999.999.999,99")},
    };
    QList<ui::NumberEdit *> fields;
    for (const auto &c : cases) {
        auto *n = new ui::NumberEdit(c.decimals);
        n->setAllowNegative(c.negative);
        n->setMaxLength(c.maxLength);
        layout->addWidget(n);
        fields << n;
    }
    show(new QLineEdit);
    for (int i = 0; i < fields.size(); ++i) {
        SCOPED_TRACE(cases[i].typed);
        ui::ScriptedResponder boxes;
        ui::RefusalRecorder refusals;
        fields[i]->clear();
        fields[i]->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(fields[i], q(cases[i].typed));
        EXPECT_TRUE(fields[i]->hasFocus());
        EXPECT_EQ(refusals.count(), cases[i].refused);
        for (const QString &h : refusals.hints())
            EXPECT_EQ(h, cases[i].hint);
        EXPECT_EQ(ui::shownRefusalHint(), cases[i].hint);
        QTest::keyClick(fields[i], Qt::Key_Tab);
        EXPECT_TRUE(boxes.shown().isEmpty());
        EXPECT_EQ(ui::shownRefusalHint(), QString()); // gone with the focus
        EXPECT_EQ(fields[i]->text(), q(cases[i].shown));
        EXPECT_EQ(fields[i]->money(), *Money::parse(q(cases[i].shown)));
    }
    auto *n = new ui::NumberEdit(2);
    n->setMaxLength(15);
    n->setMoney(*Money::parse(q("1000000000")));
    EXPECT_EQ(n->text(), q("1.000.000.000,00"));
    EXPECT_EQ(n->money(), *Money::parse(q("1000000000")));
    delete n;
}

// A field whose format gives its whole digits takes that many, however wide
// it is drawn, and a refused key names the largest value they make.
TEST_F(FieldWindow, NumberFieldWholeDigitsFollowItsFormat)
{
    const struct
    {
        int digits, decimals;
        bool negative;
        const char *typed, *shown, *hint;
    } cases[] = {
        {9, 2, true, "-1234567890,12", "-123.456.789,12",
         "Tecla recusada: este campo aceita de -999.999.999,99 a 999.999.999,99"},
        {5, 2, true, "123456", "12.345,00",
         "Tecla recusada: este campo aceita de -99.999,99 a 99.999,99"},
        {2, 0, false, "123", "12", "Tecla recusada: o maior valor deste campo é 99"},
    };
    QList<ui::NumberEdit *> fields;
    for (const auto &c : cases) {
        auto *n = new ui::NumberEdit(c.decimals);
        n->setAllowNegative(c.negative);
        n->setIntegerDigits(c.digits);
        n->setMinimumWidth(300);
        layout->addWidget(n);
        fields << n;
    }
    show(new QLineEdit);
    for (int i = 0; i < fields.size(); ++i) {
        SCOPED_TRACE(cases[i].typed);
        ui::RefusalRecorder refusals;
        fields[i]->clear();
        fields[i]->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(fields[i], q(cases[i].typed));
        EXPECT_EQ(refusals.count(), 1);
        EXPECT_EQ(fields[i]->keyRefusalHint(), q(cases[i].hint));
        QTest::keyClick(fields[i], Qt::Key_Tab);
        EXPECT_EQ(fields[i]->text(), q(cases[i].shown));
    }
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

namespace {
// A window with the kit: a captioned date, an amount with a range, a field
// after them and a save button.
class CheckedFields : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto *l = new QVBoxLayout(&w);
        lblData = new QLabel(q("Data de Entrada:"));
        tdbData = new ui::DateEdit;
        tdbData->setLimits(QDate(2008, 1, 1), QDate(2008, 12, 31));
        lblData->setBuddy(tdbData);
        tdbValor = new ui::NumberEdit(2);
        tdbValor->setAllowNegative(true);
        tdbValor->setAccessibleName(q("Valor"));
        tdbValor->setRange(-Money::fromCents(9999999), Money::fromCents(9999999));
        txtHist = new QLineEdit;
        cmdGravaR = new QPushButton(q("&Gravar"));
        for (QWidget *x :
             std::initializer_list<QWidget *>{lblData, tdbData, tdbValor, txtHist, cmdGravaR})
            l->addWidget(x);
        kit = new ui::WindowKit(&w);
        QObject::connect(cmdGravaR, &QPushButton::clicked, [this] {
            if (!kit->checkFields())
                ++saves;
        });
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    // Types into the field and tabs out; the refused field's focus comes back
    // through a queued call.
    void typeAndTab(QLineEdit *field, const QString &keys)
    {
        field->setFocus(Qt::TabFocusReason);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        field->setCursorPosition(0);
        QTest::keyClicks(field, keys);
        QTest::keyClick(field, Qt::Key_Tab);
        QApplication::processEvents();
    }

    QWidget w;
    QLabel *lblData;
    ui::DateEdit *tdbData;
    ui::NumberEdit *tdbValor;
    QLineEdit *txtHist;
    QPushButton *cmdGravaR;
    ui::WindowKit *kit;
    int saves = 0;
};
} // namespace

// Each typed value is kept as typed or refused with a message that names the
// field and the range; a refused field keeps the focus and its text.
TEST_F(CheckedFields, TypedValuesAreKeptOrRefusedByName)
{
    const QString rangeData = q("informe uma data válida de 01/01/2008 a 31/12/2008 !");
    const QString rangeValor = q("informe um valor de -99.999,99 a 99.999,99 !");
    const struct
    {
        QLineEdit *field;
        const char *typed;
        QString message; // empty: accepted
        const char *kept;
    } cases[] = {
        {tdbData, "31022008", q("O campo \"Data de Entrada\" não aceita 31/02/2008: ") + rangeData,
         "31/02/2008"},
        {tdbData, "15062007", q("O campo \"Data de Entrada\" não aceita 15/06/2007: ") + rangeData,
         "15/06/2007"},
        {tdbData, "010120", q("O campo \"Data de Entrada\" não aceita 01/01/20__: ") + rangeData,
         "01/01/20__"},
        {tdbData, "01012009", q("O campo \"Data de Entrada\" não aceita 01/01/2009: ") + rangeData,
         "01/01/2009"},
        {tdbData, "31122008", {}, "31/12/2008"},
        {tdbData, "01012008", {}, "01/01/2008"},
        {tdbValor, "123456", q("O campo \"Valor\" não aceita 123.456,00: ") + rangeValor,
         "123.456,00"},
        {tdbValor, "-100000", q("O campo \"Valor\" não aceita -100.000,00: ") + rangeValor,
         "-100.000,00"},
        {tdbValor, "99999,99", {}, "99.999,99"},
        {tdbValor, "-99999,99", {}, "-99.999,99"},
    };
    for (const auto &k : cases) {
        ui::ScriptedResponder boxes;
        typeAndTab(k.field, q(k.typed));
        const QStringList expected = k.message.isEmpty() ? QStringList() : QStringList{k.message};
        EXPECT_EQ(boxes.texts(), expected) << k.typed;
        EXPECT_EQ(k.field->hasFocus(), !k.message.isEmpty()) << k.typed;
        auto *masked = qobject_cast<ui::MaskedEdit *>(k.field);
        EXPECT_EQ(masked ? masked->maskedText() : k.field->text(), q(k.kept)) << k.typed;
        if (!boxes.shown().isEmpty()) {
            EXPECT_EQ(boxes.shown()[0].icon, ui::Icon::Exclamation);
            EXPECT_EQ(boxes.shown()[0].title, q("Atenção..."));
        }
    }
    EXPECT_EQ(tdbData->date(), QDate(2008, 1, 1));
    EXPECT_EQ(tdbValor->money(), -Money::fromCents(9999999));
}

// Opening the calendar of a date (F4, Alt+Down, a click on its drop-down
// button) is no leaving of the field: whatever was typed, a whole date or
// half of one, is neither committed nor refused nor checked by the window;
// the calendar takes the keyboard. Closed by Esc, it gives the field back as
// it was; a day chosen there comes into the field, which is still not left.
TEST_F(CheckedFields, OpeningTheCalendarIsNoLeavingOfTheDate)
{
    int left = 0, committed = 0;
    kit->onLeave(tdbData, [&] {
        ++left;
        return true;
    });
    QObject::connect(tdbData, &ui::DateEdit::dateChanged, &w, [&] { ++committed; });
    tdbData->setDate(QDate(2008, 1, 1));
    committed = 0;
    QToolButton *drop = tdbData->findChild<QToolButton *>();
    ASSERT_TRUE(drop);
    enum Way { F4, AltDown, Button };
    for (const Way way : {F4, AltDown, Button})
        for (const char *typed : {"10032008", "150620"}) {
            SCOPED_TRACE(testing::Message() << way << " " << typed);
            ui::ScriptedResponder boxes;
            tdbData->setFocus(Qt::TabFocusReason);
            tdbData->clearToPrompts();
            tdbData->setCursorPosition(0);
            QTest::keyClicks(tdbData, q(typed));
            const QString shown = tdbData->maskedText();
            switch (way) {
            case F4: QTest::keyClick(tdbData, Qt::Key_F4); break;
            case AltDown: QTest::keyClick(tdbData, Qt::Key_Down, Qt::AltModifier); break;
            case Button: QTest::mouseClick(drop, Qt::LeftButton); break;
            }
            auto *calendar = tdbData->findChild<QCalendarWidget *>();
            ASSERT_TRUE(calendar);
            ASSERT_TRUE(QTest::qWaitFor([&] {
                return calendar->isVisible() && calendar->isAncestorOf(QApplication::focusWidget());
            }));
            EXPECT_EQ(boxes.texts(), QStringList());
            EXPECT_EQ(left, 0);
            EXPECT_EQ(committed, 0);
            EXPECT_EQ(tdbData->maskedText(), shown);

            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return !calendar->isVisible() && tdbData->hasFocus(); }));
            EXPECT_EQ(boxes.texts(), QStringList());
            EXPECT_EQ(left, 0);
            EXPECT_EQ(committed, 0);
            EXPECT_EQ(tdbData->maskedText(), shown);
        }

    // A day chosen: in the field, which the operator has not left yet.
    ui::ScriptedResponder boxes;
    QTest::keyClick(tdbData, Qt::Key_F4);
    auto *calendar = tdbData->findChild<QCalendarWidget *>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return calendar->isVisible(); }));
    emit calendar->clicked(QDate(2008, 3, 10));
    EXPECT_EQ(tdbData->maskedText(), q("10/03/2008"));
    EXPECT_EQ(committed, 1);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(boxes.texts(), QStringList());
}

// A save never takes a value its field would refuse: neither a click (which
// leaves the field for the button) nor an Alt shortcut nor a save that leaves
// no field at all.
TEST_F(CheckedFields, SaveRefusesWhatLeavingWouldRefuse)
{
    ui::ScriptedResponder boxes;
    tdbData->setFocus(Qt::TabFocusReason);
    tdbData->setCursorPosition(0);
    QTest::keyClicks(tdbData, q("15062007"));
    // Alt+G: the focus goes to the button, the date refuses, the save does not run.
    EXPECT_TRUE(ui::ChildShortcuts::runMnemonic(&w, Qt::Key_G));
    QApplication::processEvents();
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(tdbData->hasFocus());

    // The save itself, with the focus still in the field.
    boxes.clear();
    cmdGravaR->click();
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().value(0).contains(q("Data de Entrada")));
    EXPECT_EQ(tdbData->maskedText(), q("15/06/2007"));

    // An amount out of range set behind a disabled field is not the operator's.
    tdbData->setMaskedText(q("15062008"));
    tdbValor->setText(q("123.456,00"));
    boxes.clear();
    cmdGravaR->click();
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(tdbValor->hasFocus());
    tdbValor->setEnabled(false);
    cmdGravaR->click();
    EXPECT_EQ(saves, 1);
}

// An access key whose only control is disabled is refused aloud (a beep), and
// nothing runs; enabled, the same key runs the control; a key no control
// carries is left to the menu bar, unrefused.
TEST(ChildShortcut, DisabledControlRefusesItsKeyAloud)
{
    QWidget w;
    auto *layout = new QVBoxLayout(&w);
    auto *campo = new QLineEdit;
    auto *apagar = new QPushButton(q("&Apagar"));
    layout->addWidget(campo);
    layout->addWidget(apagar);
    int cliques = 0;
    QObject::connect(apagar, &QPushButton::clicked, [&cliques] { ++cliques; });
    apagar->setEnabled(false);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    campo->setFocus();

    ui::RefusalRecorder recusas;
    EXPECT_TRUE(ui::ChildShortcuts::runMnemonic(&w, Qt::Key_A));
    EXPECT_EQ(recusas.count(), 1);
    EXPECT_EQ(cliques, 0);
    EXPECT_TRUE(campo->hasFocus());

    apagar->setEnabled(true);
    EXPECT_TRUE(ui::ChildShortcuts::runMnemonic(&w, Qt::Key_A));
    EXPECT_EQ(cliques, 1);
    EXPECT_FALSE(ui::ChildShortcuts::runMnemonic(&w, Qt::Key_Z));
    EXPECT_EQ(recusas.count(), 1);
}

// The printer dialog of a document proposes, for printing to a file, the
// file it is given (the program's PDF folder, the title as the name), and
// shows its printers' names whole; chosen, the file is the one written.
TEST(PrintFile, DialogProposesTheDocumentsPdf)
{
    // In Portuguese, as the program shows it: "Imprimir para arquivo (PDF)".
    QTranslator qtbase;
    ASSERT_TRUE(qtbase.load(q("qtbase_pt_BR"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    QCoreApplication::installTranslator(&qtbase);
    QTemporaryDir pasta;
    const QString pdf = QDir(pasta.path()).filePath(q("Relação de Blocos.pdf"));
    QPrinter printer;
    QPrintDialog dlg(&printer);
    dlg.sizeHint(); // measured first, as the report window widens its dialog
    ui::proposePrintFile(dlg, pdf);
    auto *arquivo = dlg.findChild<QLineEdit *>(q("filename"));
    ASSERT_TRUE(arquivo);
    EXPECT_EQ(arquivo->text(), pdf);

    // Placed and sized as every modal dialog is, then shown: the file entry
    // joins the printers only then, and every name shows whole.
    ui::placeDialog(&dlg);
    dlg.show();
    QApplication::processEvents();
    EXPECT_EQ(arquivo->text(), pdf);
    auto *impressoras = dlg.findChild<QComboBox *>(q("printers"));
    ASSERT_TRUE(impressoras);
    QStyleOptionComboBox opcao;
    opcao.initFrom(impressoras);
    const int campo =
        impressoras->style()
            ->subControlRect(QStyle::CC_ComboBox, &opcao, QStyle::SC_ComboBoxEditField, impressoras)
            .width();
    ASSERT_GT(impressoras->count(), 0);
    for (int i = 0; i < impressoras->count(); ++i)
        EXPECT_GE(campo, impressoras->fontMetrics().horizontalAdvance(impressoras->itemText(i)))
            << impressoras->itemText(i).toStdString();
    impressoras->setCurrentIndex(impressoras->count() - 1); // the file
    dlg.accept();
    EXPECT_EQ(printer.outputFileName(), pdf);
}

// Its options, opened below the printer once the dialog is shown, show their
// Portuguese captions whole: "Conjunto de páginas" and "Todas as páginas"
// are never cut, however narrow the dialog was before.
TEST(PrintFile, OptionsShowTheirCaptionsWhole)
{
    QTranslator qtbase;
    ASSERT_TRUE(qtbase.load(q("qtbase_pt_BR"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
    QCoreApplication::installTranslator(&qtbase);
    QPrinter printer;
    QPrintDialog dlg(&printer);
    dlg.setMinMax(1, 20);
    ui::fitPrintOptions(dlg);
    ui::placeDialog(&dlg);
    dlg.show();
    QApplication::processEvents();
    QPushButton *opcoes = nullptr;
    for (QPushButton *b : dlg.findChildren<QPushButton *>())
        if (b->text().contains(q("Opções")))
            opcoes = b;
    ASSERT_TRUE(opcoes);
    opcoes->click();
    QApplication::processEvents();
    auto *rotulo = dlg.findChild<QLabel *>(q("pageSetLabel"));
    auto *conjunto = dlg.findChild<QComboBox *>(q("pageSetCombo"));
    ASSERT_TRUE(rotulo && conjunto);
    ASSERT_TRUE(conjunto->isVisible());
    EXPECT_EQ(rotulo->text(), q("Conjunto de páginas:"));
    EXPECT_GE(rotulo->width(), rotulo->sizeHint().width());
    EXPECT_EQ(conjunto->currentText(), q("Todas as páginas"));
    EXPECT_GE(conjunto->width(), conjunto->sizeHint().width());
    dlg.reject();
    QCoreApplication::removeTranslator(&qtbase);
}

#include "platform/ui/WindowKit.h"

#include "platform/ui/DateEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/NumberEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {
QString q(const char *s)
{
    return QString::fromUtf8(s);
}

// A small register-like window: code, name, notes and a button.
class KitWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto *l = new QVBoxLayout(&w);
        lblCodigo = new QLabel(q("Código:"));
        txtCodigo = new QLineEdit;
        lblNome = new QLabel(q("Nome:"));
        txtNome = new QLineEdit;
        lblObs = new QLabel(q("Observação:"));
        txtObs = new QPlainTextEdit;
        cmdGravaR = new QPushButton(q("&Gravar"));
        for (QWidget *x : std::initializer_list<QWidget *>{lblCodigo, txtCodigo, lblNome, txtNome,
                                                           lblObs, txtObs, cmdGravaR})
            l->addWidget(x);
        lblObs->setBuddy(txtObs); // caption found through the buddy
        kit = new ui::WindowKit(&w);
        kit->setCaption(txtCodigo, lblCodigo);
        kit->setCaption(txtNome, lblNome);
        kit->setDigitsOnly(txtCodigo);
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        txtCodigo->setFocus();
        ASSERT_TRUE(txtCodigo->hasFocus());
    }

    static QColor colorOf(QLabel *l) { return l->palette().color(QPalette::WindowText); }

    QWidget w;
    QLabel *lblCodigo, *lblNome, *lblObs;
    QLineEdit *txtCodigo, *txtNome;
    QPlainTextEdit *txtObs;
    QPushButton *cmdGravaR;
    ui::WindowKit *kit;
};
} // namespace

TEST_F(KitWindow, EnterMovesOnAsTab)
{
    QTest::keyClick(txtCodigo, Qt::Key_Return);
    EXPECT_TRUE(txtNome->hasFocus());
    QTest::keyClick(txtNome, Qt::Key_Enter);
    EXPECT_TRUE(txtObs->hasFocus());
    QTest::keyClicks(txtObs, q("a"));
    QTest::keyClick(txtObs, Qt::Key_Return); // not a new line: the next field
    EXPECT_EQ(txtObs->toPlainText(), q("a"));
    EXPECT_TRUE(cmdGravaR->hasFocus());

    int clicks = 0;
    QObject::connect(cmdGravaR, &QPushButton::clicked, [&] { ++clicks; });
    QTest::keyClick(cmdGravaR, Qt::Key_Return); // on a button, Enter presses it
    EXPECT_EQ(clicks, 1);

    kit->setEnterMovesOn(false);
    txtCodigo->setFocus();
    QTest::keyClick(txtCodigo, Qt::Key_Return);
    EXPECT_TRUE(txtCodigo->hasFocus());
}

TEST_F(KitWindow, TheQuoteNeverReachesAField)
{
    txtNome->setFocus();
    QTest::keyClicks(txtNome, q("Rua \"A\""));
    EXPECT_EQ(txtNome->text(), q("Rua A"));
    txtObs->setFocus();
    QTest::keyClicks(txtObs, q("x\"y"));
    EXPECT_EQ(txtObs->toPlainText(), q("xy"));

    kit->setSwallowQuote(false); // the windows that let it through
    txtNome->clear();
    txtNome->setFocus();
    QTest::keyClicks(txtNome, q("a\"b"));
    EXPECT_EQ(txtNome->text(), q("a\"b"));
}

TEST_F(KitWindow, DigitOnlyFieldTakesDigitsAndBackspace)
{
    QTest::keyClicks(txtCodigo, q("1a2 .3-"));
    EXPECT_EQ(txtCodigo->text(), q("123"));
    QTest::keyClick(txtCodigo, Qt::Key_Backspace);
    EXPECT_EQ(txtCodigo->text(), q("12"));
    txtNome->setFocus();
    QTest::keyClicks(txtNome, q("a1"));
    EXPECT_EQ(txtNome->text(), q("a1"));
}

TEST_F(KitWindow, FocusedFieldCaptionTurnsBlueThePreviousBlack)
{
    const QColor blue(0, 0, 255), black(0, 0, 0);
    EXPECT_EQ(colorOf(lblCodigo), blue);
    txtNome->setFocus();
    EXPECT_EQ(colorOf(lblCodigo), black);
    EXPECT_EQ(colorOf(lblNome), blue);
    txtObs->setFocus();
    EXPECT_EQ(colorOf(lblNome), black);
    EXPECT_EQ(colorOf(lblObs), blue);
    cmdGravaR->setFocus(); // a control without a caption
    EXPECT_EQ(colorOf(lblObs), black);
    EXPECT_EQ(kit->highlightedCaption(), nullptr);
}

// A caption (registered or found through its buddy) is enabled and disabled
// with its field, and a caption painted black or blue still looks disabled
// while its field is off.
TEST_F(KitWindow, CaptionsFollowTheirFieldsState)
{
    const QColor black(0, 0, 0);
    txtNome->setFocus();
    txtObs->setFocus(); // lblNome painted black again, lblObs blue
    for (QWidget *field : std::initializer_list<QWidget *>{txtNome, txtObs})
        field->setEnabled(false);
    for (QLabel *l : {lblNome, lblObs}) {
        SCOPED_TRACE(l->text().toStdString());
        EXPECT_FALSE(l->isEnabled());
        EXPECT_EQ(l->palette().color(QPalette::Disabled, QPalette::WindowText),
                  QApplication::palette().color(QPalette::Disabled, QPalette::WindowText));
        EXPECT_NE(l->palette().color(QPalette::Disabled, QPalette::WindowText), black);
    }
    EXPECT_TRUE(lblCodigo->isEnabled());
    for (QWidget *field : std::initializer_list<QWidget *>{txtNome, txtObs})
        field->setEnabled(true);
    EXPECT_TRUE(lblNome->isEnabled());
    EXPECT_TRUE(lblObs->isEnabled());
    EXPECT_EQ(colorOf(lblNome), black);

    // A field disabled before the window shows: its caption starts disabled.
    QWidget outra;
    auto *l = new QVBoxLayout(&outra);
    auto *legenda = new QLabel(q("Valor:"));
    auto *campo = new QLineEdit;
    legenda->setBuddy(campo);
    l->addWidget(legenda);
    l->addWidget(campo);
    campo->setEnabled(false);
    new ui::WindowKit(&outra);
    outra.show();
    EXPECT_FALSE(legenda->isEnabled());
}

TEST_F(KitWindow, LeaveHookRunsOnlyForMovesInsideTheWindow)
{
    int leaves = 0;
    kit->onLeave(txtCodigo, [&] {
        ++leaves;
        return true;
    });

    // A message box takes the focus and gives it back: the field was not left.
    int duringBox = -1;
    bool boxHadFocus = false;
    QTimer::singleShot(0, [&] {
        QWidget *box = QApplication::activeModalWidget();
        ASSERT_NE(box, nullptr);
        boxHadFocus =
            QTest::qWaitFor([box] { return box->isAncestorOf(QApplication::focusWidget()); });
        duringBox = leaves;
        box->findChild<QPushButton *>()->click();
    });
    ui::setUnattended(false); // a real box, answered by the timer above
    ui::msgBox(q("Mensagem"));
    ui::setUnattended(true);
    EXPECT_TRUE(boxHadFocus);
    EXPECT_EQ(duringBox, 0);
    w.activateWindow(); // what the window system does when the box goes away
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_TRUE(txtCodigo->hasFocus());
    EXPECT_EQ(leaves, 0);

    // Another window taking the focus is not leaving it either.
    QDialog other;
    auto *otherEdit = new QLineEdit(&other);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    otherEdit->setFocus();
    EXPECT_EQ(leaves, 0);
    other.close();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_TRUE(txtCodigo->hasFocus());
    EXPECT_EQ(leaves, 0);

    QTest::keyClick(txtCodigo, Qt::Key_Tab);
    EXPECT_TRUE(txtNome->hasFocus());
    EXPECT_EQ(leaves, 1);
    txtObs->setFocus(); // leaving another field runs no hook of the code
    EXPECT_EQ(leaves, 1);
}

TEST_F(KitWindow, RefusedFieldGetsTheFocusBackAfterTheChange)
{
    int nameLeaves = 0;
    bool focusMovedWhenHookRan = false;
    kit->onLeave(txtCodigo, [&] {
        focusMovedWhenHookRan = txtNome->hasFocus();
        return txtCodigo->text() == q("1");
    });
    kit->onLeave(txtNome, [&] {
        ++nameLeaves;
        return true;
    });
    QTest::keyClicks(txtCodigo, q("2"));
    QTest::keyClick(txtCodigo, Qt::Key_Return);
    EXPECT_TRUE(focusMovedWhenHookRan);
    EXPECT_TRUE(QTest::qWaitFor([&] { return txtCodigo->hasFocus(); }));
    EXPECT_EQ(nameLeaves, 0); // the way back is not leaving the name
    EXPECT_EQ(colorOf(lblCodigo), QColor(0, 0, 255));

    txtCodigo->setText(q("1"));
    QTest::keyClick(txtCodigo, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(txtNome->hasFocus());
}

TEST_F(KitWindow, SelectOnEntry)
{
    txtNome->setText(q("Maria"));
    kit->setSelectOnEntry(txtNome);
    txtNome->deselect();
    QTest::mouseClick(txtNome, Qt::LeftButton, {}, QPoint(2, txtNome->height() / 2));
    EXPECT_TRUE(QTest::qWaitFor([&] { return txtNome->selectedText() == q("Maria"); }));
}

// checkFields runs the checking hooks of the enabled fields in tab order as if
// each were left, stops at the first refusal and focuses that field; hooks
// that only move on, and disabled fields, are not run.
TEST_F(KitWindow, CheckFieldsRunsTheChecksInTabOrder)
{
    cmdGravaR->setFocus(); // on the save button before any hook is set
    QStringList ran;
    bool codigoOk = true, nomeOk = true;
    kit->onLeave(txtCodigo, [&] {
        ran << (kit->checkingFields() ? q("codigo") : q("codigo left"));
        return codigoOk;
    });
    kit->onLeave(txtNome, [&] {
        ran << q("nome");
        return nomeOk;
    });
    kit->onLeave(
        txtObs,
        [&] {
            ran << q("obs (moves on)");
            return true;
        },
        false);

    EXPECT_EQ(kit->checkFields(), nullptr);
    EXPECT_EQ(ran, QStringList({q("codigo"), q("nome")}));
    EXPECT_FALSE(kit->checkingFields());

    ran.clear();
    codigoOk = false;
    nomeOk = false;
    EXPECT_EQ(kit->checkFields(), txtCodigo);
    EXPECT_EQ(ran, QStringList{q("codigo")});
    EXPECT_TRUE(txtCodigo->hasFocus());

    txtCodigo->setEnabled(false); // the focus it had moves on, its hook with it
    QApplication::processEvents();
    ran.clear();
    EXPECT_EQ(kit->checkFields(), txtNome);
    EXPECT_EQ(ran, QStringList{q("nome")});
    EXPECT_TRUE(txtNome->hasFocus());
}

// A refusal names a field by the caption the screen shows for it, whichever
// way the window put it there; "Data" and "Valor" only for a field with none.
TEST(KitFieldName, RefusalsNameTheCaptionTheScreenShows)
{
    QWidget w;
    auto *l = new QVBoxLayout(&w);
    const auto date = [] {
        auto *d = new ui::DateEdit(ui::DateEdit::Format::MesAno);
        d->setLimits(QDate(2000, 1, 1), QDate(2099, 12, 31));
        return d;
    };
    // Registered, a buddy, a name set, an accessible name.
    auto *lblReg = new QLabel(q("&Vencimento Inicial:"));
    auto *registered = date();
    auto *lblBuddy = new QLabel(q("Mês Final:"));
    auto *buddy = date();
    lblBuddy->setBuddy(buddy);
    auto *named = date();
    auto *accessible = date();
    accessible->setAccessibleName(q("Competência"));
    // Beside a label in a form, in a grid, in a row.
    auto *form = new QFormLayout;
    auto *inForm = date();
    form->addRow(q("Mês de Referência:"), inForm);
    auto *grid = new QGridLayout;
    auto *inGrid = date();
    grid->addWidget(new QLabel(q("Mês Base Para Emissão")), 0, 0);
    grid->addWidget(inGrid, 0, 1);
    auto *row = new QHBoxLayout;
    auto *inRow = date();
    row->addWidget(new QLabel(q("Início:")));
    row->addWidget(inRow);
    // The only field of a titled frame (a check box beside it is no field);
    // in a frame of two fields the title names neither.
    auto *frame = new QGroupBox(q(" Mês/Ano Ativar "));
    auto *inFrame = date();
    auto *frameRow = new QHBoxLayout(frame);
    frameRow->addWidget(inFrame);
    frameRow->addWidget(new QCheckBox(q("Saldo Inicial em 01/Jan")));
    auto *shared = new QGroupBox(q(" Período "));
    auto *first = date();
    auto *sharedRow = new QHBoxLayout(shared);
    sharedRow->addWidget(first);
    sharedRow->addWidget(date());
    auto *amount = new ui::NumberEdit(2);
    amount->setRange(Money(), Money::fromCents(100));

    for (QWidget *x : std::initializer_list<QWidget *>{lblReg, registered, lblBuddy, buddy, named,
                                                       accessible, frame, shared, amount})
        l->addWidget(x);
    l->addLayout(form);
    l->addLayout(grid);
    l->addLayout(row);
    auto *kit = new ui::WindowKit(&w);
    kit->setCaption(registered, lblReg);
    kit->setFieldName(named, q(" Mês/Ano Ativo "));

    const struct
    {
        QWidget *field;
        const char *name;
    } cases[] = {
        {registered, "Vencimento Inicial"},
        {buddy, "Mês Final"},
        {named, "Mês/Ano Ativo"},
        {accessible, "Competência"},
        {inForm, "Mês de Referência"},
        {inGrid, "Mês Base Para Emissão"},
        {inRow, "Início"},
        {inFrame, "Mês/Ano Ativar"},
        {first, "Data"},
        {amount, "Valor"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(kit->fieldName(c.field), q(c.name));

    // The refusal itself, on leaving the field.
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    ui::ScriptedResponder boxes;
    inFrame->setFocus();
    inFrame->setMaskedText(q("132026"));
    named->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(boxes.texts(), QStringList{q("O campo \"Mês/Ano Ativar\" não aceita 13/2026: informe "
                                           "um mês/ano válido de 01/2000 a 12/2099 !")});
    EXPECT_TRUE(inFrame->hasFocus());
}

// A window's first check runs before the field's own (its message for an
// empty or zero month wins over the range message), on leaving and on save;
// the window's hook only once both accept.
TEST(KitFieldName, FirstCheckComesBeforeTheFieldsOwn)
{
    QWidget w;
    auto *l = new QVBoxLayout(&w);
    auto *mes = new ui::DateEdit(ui::DateEdit::Format::MesAno);
    mes->setLimits(QDate(2000, 1, 1), QDate(2099, 12, 31));
    auto *outro = new QLineEdit;
    l->addWidget(mes);
    l->addWidget(outro);
    auto *kit = new ui::WindowKit(&w);
    kit->setFieldName(mes, q("Mês"));
    QStringList ran;
    kit->onLeaveFirst(mes, [&] {
        ran << q("first");
        if (!mes->maskedText().startsWith(q("00")))
            return true;
        ui::msgBox(q("Mês zero"));
        return false;
    });
    kit->onLeave(mes, [&] {
        ran << q("hook");
        return true;
    });
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

    const struct
    {
        const char *typed;
        QStringList ran;
        QString box;
    } cases[] = {
        {"002026", {q("first")}, q("Mês zero")},
        {"132026",
         {q("first")},
         q("O campo \"Mês\" não aceita 13/2026: informe um mês/ano válido de 01/2000 a 12/2099 !")},
        {"052026", {q("first"), q("hook")}, {}},
    };
    for (const auto &c : cases) {
        ui::ScriptedResponder boxes;
        ran.clear();
        mes->setFocus();
        mes->setMaskedText(q(c.typed));
        outro->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(ran, c.ran) << c.typed;
        EXPECT_EQ(boxes.texts(), c.box.isEmpty() ? QStringList() : QStringList{c.box}) << c.typed;

        // A save checks the same, in the same order.
        ran.clear();
        boxes.clear();
        EXPECT_EQ(kit->checkFields(), c.box.isEmpty() ? nullptr : mes) << c.typed;
        EXPECT_EQ(ran, c.ran) << c.typed;
    }
}

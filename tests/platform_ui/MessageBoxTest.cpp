#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <gtest/gtest.h>

using namespace ui;

TEST(MessageBoxes, ScriptedAnswersAreRecordedInOrder)
{
    ScriptedResponder r({Answer::No});
    EXPECT_EQ(msgBox(QStringLiteral("Pergunta ?"), Buttons::YesNo, Icon::Question, Answer::No,
                     QStringLiteral("Atenção...")),
              Answer::No);
    msgInfo(QStringLiteral("Sem título"));
    EXPECT_EQ(msgBox(QStringLiteral("De novo ?"), Buttons::YesNo, Icon::Question, Answer::No),
              Answer::No);
    ASSERT_EQ(r.shown().size(), 3);
    EXPECT_EQ(r.shown()[0].title, QStringLiteral("Atenção..."));
    EXPECT_EQ(r.shown()[0].defaultButton, Answer::No);
    EXPECT_EQ(r.shown()[1].title, QStringLiteral("Quintavela"));
    EXPECT_EQ(r.shown()[1].buttons, Buttons::Ok);
    EXPECT_EQ(r.unexpected(), 1); // the third box had no scripted answer left
}

TEST(MessageBoxes, DefaultButtonOutsideTheSetFallsBackToTheFirst)
{
    ScriptedResponder r;
    EXPECT_EQ(msgBox(QStringLiteral("x"), Buttons::YesNo, Icon::None, Answer::Cancel), Answer::Yes);
}

TEST(ModalRunner, ScriptDrivesTheDialog)
{
    QDialog d;
    d.setWindowTitle(QStringLiteral("Filtro"));
    auto *edit = new QLineEdit(&d);
    ModalScript script({[](QDialog *dlg) {
        dlg->findChild<QLineEdit *>()->setText(QStringLiteral("abc"));
        dlg->accept();
    }});
    EXPECT_EQ(execModal(&d), QDialog::Accepted);
    EXPECT_EQ(edit->text(), QStringLiteral("abc"));
    EXPECT_EQ(execModal(&d), QDialog::Rejected); // no step left: cancelled
    EXPECT_EQ(script.shownCount(), 2);
    EXPECT_EQ(script.titles().first(), QStringLiteral("Filtro"));
}

TEST(Hourglass, IsOneSettingNotAStack)
{
    setBusy(true);
    setBusy(true);
    setBusy(false);
    EXPECT_FALSE(isBusy());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(ModalRunner, DialogsOpenCentredOnTheMainWindowAndShowTheirTitle)
{
    QMainWindow main;
    main.setGeometry(100, 80, 900, 600);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    QDialog login; // no parent, a tiny layout and a long title
    login.setWindowTitle(QStringLiteral("Quintavela - Controle de Acesso"));
    new QLineEdit(&login);
    QRect shown;
    ui::ModalScript script({[&](QDialog *d) {
        shown = d->frameGeometry();
        d->reject();
    }});
    ui::execModal(&login);
    const QFontMetrics fm(QApplication::font("QMdiSubWindowTitleBar"));
    EXPECT_GT(shown.width(), fm.horizontalAdvance(login.windowTitle()) + 100);
    EXPECT_LE((shown.center() - main.frameGeometry().center()).manhattanLength(), 4);
}

#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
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

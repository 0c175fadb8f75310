#include "platform/ui/MessageBox.h"

#include "support/CaixaReal.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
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

// A message with a long list (every row a run refused, in many tables) keeps
// its buttons on the screen: the list goes to a scrolled area; a short text is
// shown whole.
TEST(MessageBoxes, ALongListFitsTheScreenWithItsWholeTextReachable)
{
    QString lista = QStringLiteral("O ajuste não foi feito: a nova versão não aceita os dados "
                                   "abaixo.\nCorrija-os e execute o ajuste novamente.\n");
    for (int i = 0; i < 22; ++i)
        lista += QStringLiteral("\nCon001.mdb, tabela T%1:\n    codigo %1: nome com 41 caracteres")
                     .arg(i);
    // The real box, answered by a click once it is up.
    setUnattended(false);
    struct Restaura
    {
        ~Restaura() { setUnattended(true); }
    } restaura;
    for (const QString &texto : {lista, QStringLiteral("Curta.\n\nEm duas partes.")}) {
        QString mostrado, detalhes;
        int altura = 0;
        bool okVisivel = false;
        QTimer::singleShot(0, [&] {
            auto *mb = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_TRUE(mb);
            mostrado = mb->text();
            detalhes = mb->detailedText();
            altura = mb->frameGeometry().height();
            const QRect tela = mb->screen()->availableGeometry();
            QAbstractButton *ok = mb->button(QMessageBox::Ok);
            okVisivel = ok && ok->isVisible()
                        && tela.contains(QRect(ok->mapToGlobal(QPoint()), ok->size()));
            ok->click();
        });
        EXPECT_EQ(msgBox(texto), Answer::Ok);
        EXPECT_TRUE(okVisivel);
        EXPECT_LE(altura, QGuiApplication::primaryScreen()->availableGeometry().height());
        if (texto == lista) {
            EXPECT_EQ(mostrado.count(u'\n'), 1) << mostrado.toStdString();
            EXPECT_TRUE(detalhes.startsWith(QStringLiteral("Con001.mdb, tabela T0:")));
            EXPECT_TRUE(detalhes.endsWith(QStringLiteral("codigo 21: nome com 41 caracteres")));
        } else {
            EXPECT_EQ(mostrado, texto);
            EXPECT_TRUE(detalhes.isEmpty());
        }
    }
}

// A folder's name with no place to break it (225 characters with neither a
// blank nor a hyphen) wraps inside the box instead of being cut at its edge,
// and the box stays on the screen; the box shows the whole text, and a
// script records exactly the text given.
TEST(MessageBoxes, ALongNameWithNoPlaceToBreakWrapsInsideTheBox)
{
    const QString pasta = QStringLiteral("/srv/escritorio/") + QString(225, u'd');
    const QString texto = QStringLiteral("A pasta de dados %1 não existe. Confira se o "
                                         "compartilhamento do escritório está disponível nesta "
                                         "estação. Sistema Encerrado !")
                              .arg(pasta);
    {
        ScriptedResponder r;
        msgCritical(texto, QStringLiteral("Erro Fatal"));
        EXPECT_EQ(r.texts(), QStringList{texto});
    }
    setUnattended(false);
    struct Restaura
    {
        ~Restaura() { setUnattended(true); }
    } restaura;
    int precisa = -1, cabe = -1;
    bool naTela = false;
    QString visto;
    QTimer::singleShot(0, [&] {
        auto *mb = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_TRUE(mb);
        const auto *rotulo = mb->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        ASSERT_TRUE(rotulo);
        // Its widest piece that cannot break, against the room it has.
        precisa = rotulo->minimumSizeHint().width();
        cabe = rotulo->contentsRect().width();
        naTela = mb->screen()->availableGeometry().contains(mb->frameGeometry());
        visto = rotulo->text().remove(QChar(0x200B));
        mb->button(QMessageBox::Ok)->click();
    });
    msgCritical(texto, QStringLiteral("Erro Fatal"));
    EXPECT_GT(precisa, 0);
    EXPECT_LE(precisa, cabe);
    EXPECT_TRUE(naTela);
    EXPECT_EQ(visto, texto);
}

TEST(MessageBoxes, RealBoxesAreAnsweredWithTheKeyOfEachAnswer)
{
    // The default button by Enter, another one by Space on it, and a box past
    // the answers by Enter, counted.
    qvtest::CaixasReais caixas({Answer::No, Answer::Yes});
    EXPECT_EQ(msgBox(QStringLiteral("Primeira ?"), Buttons::YesNo, Icon::Question, Answer::Yes),
              Answer::No);
    EXPECT_EQ(msgBox(QStringLiteral("Segunda ?"), Buttons::YesNo, Icon::Question, Answer::No),
              Answer::Yes);
    EXPECT_EQ(msgBox(QStringLiteral("Terceira ?"), Buttons::YesNo, Icon::Question, Answer::No),
              Answer::No);
    EXPECT_EQ(caixas.textos(),
              QStringList({QStringLiteral("Primeira ?"), QStringLiteral("Segunda ?"),
                           QStringLiteral("Terceira ?")}));
    EXPECT_EQ(caixas.inesperadas(), 1);
}

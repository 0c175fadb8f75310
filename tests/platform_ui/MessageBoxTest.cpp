#include "platform/ui/MessageBox.h"

#include "support/CaixaReal.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextEdit>
#include <QTextLayout>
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

namespace {

// What a real box showed, read while it was up.
struct Seen
{
    bool ownText = false; // shown by the box's own text, not its label
    QString shown;        // the text it holds
    QString copied;       // all of it selected and copied, as the operator does
    QStringList lines;    // each line it wrapped into (its own text only)
    bool linesFit = true; // every line within the width it has
    bool onScreen = false;
};

// The box's text widget (its own text, else its label) selected whole and
// copied with Ctrl+C.
QString copiedFrom(QWidget *text)
{
    if (auto *edit = qobject_cast<QTextEdit *>(text))
        edit->selectAll();
    else if (auto *label = qobject_cast<QLabel *>(text))
        label->setSelection(0, int(label->text().size()));
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
    return QGuiApplication::clipboard()->text();
}

Seen shownBox(const QString &text)
{
    setUnattended(false);
    struct Restaura
    {
        ~Restaura() { setUnattended(true); }
    } restaura;
    Seen seen;
    QTimer::singleShot(0, [&] {
        auto *mb = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_TRUE(mb);
        seen.onScreen = mb->screen()->availableGeometry().contains(mb->frameGeometry());
        auto *own = mb->findChild<QTextEdit *>(QStringLiteral("msgBoxText"));
        auto *label = mb->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        seen.ownText = own && own->isVisible();
        QWidget *shown = seen.ownText ? static_cast<QWidget *>(own) : label;
        ASSERT_TRUE(shown && shown->isVisible());
        if (seen.ownText) {
            QStringList blocks;
            for (QTextBlock b = own->document()->begin(); b.isValid(); b = b.next()) {
                blocks << b.text();
                for (int i = 0; i < b.layout()->lineCount(); ++i) {
                    const QTextLine line = b.layout()->lineAt(i);
                    seen.lines << b.text().mid(line.textStart(), line.textLength());
                    seen.linesFit =
                        seen.linesFit && line.naturalTextWidth() <= own->viewport()->width();
                }
            }
            seen.shown = blocks.join(u'\n');
        } else {
            seen.shown = label->text();
            seen.linesFit = label->minimumSizeHint().width() <= label->contentsRect().width();
        }
        seen.copied = copiedFrom(shown);
        mb->button(QMessageBox::Ok)->click();
    });
    msgCritical(text, QStringLiteral("Erro Fatal"));
    return seen;
}

// Where a character (a letter with its accent, a picture beyond 16 bits)
// begins, in the text.
QList<qsizetype> characterStarts(const QString &text)
{
    QList<qsizetype> starts;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype at = 0; at >= 0 && at < text.size(); at = finder.toNextBoundary())
        starts << at;
    return starts;
}

} // namespace

// A box shows its text as it is, as plain text: a name that looks like markup
// stays as typed, and what the operator selects and copies from the box is
// the text itself. A folder's name with no place to break it (hundreds of
// characters with neither a blank nor a hyphen, pictures beyond 16 bits and
// letters with a combining accent among them) wraps inside the box, each
// line between two whole characters, and the box stays on the screen; a
// script records exactly the text given. The program's own texts keep the
// box's label.
TEST(MessageBoxes, ABoxShowsItsTextAsItIsWrappedBetweenWholeCharacters)
{
    const QString casa = QStringLiteral("\U0001F3E0");
    const QString longa = QStringLiteral("/srv/escritorio/") + QString(97, u'd') + casa
                          + QString(39, u'e') + casa + QString(40, u'e') + QStringLiteral("e\u0301")
                          + QString(88, u'f') + casa;
    const auto missing = [](const QString &folder) {
        return QStringLiteral("A pasta de dados %1 não existe. Confira se o compartilhamento do "
                              "escritório está disponível nesta estação. Sistema Encerrado !")
            .arg(folder);
    };
    const struct
    {
        const char *name;
        QString text;
        bool ownText;
        int lines; // at least, where the box's own text shows it
    } cases[] = {
        {"the program's own words", QStringLiteral("Você Quer Realmente Sair ?"), false, 0},
        {"a name like markup", missing(QStringLiteral("/srv/<b>negrito</b>&amp;")), false, 0},
        {"a long name", missing(longa), true, 4},
        {"a no-break space", missing(QStringLiteral("/srv/escritório\u00a0novo")), true, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        {
            ScriptedResponder r;
            msgCritical(c.text, QStringLiteral("Erro Fatal"));
            EXPECT_EQ(r.texts(), QStringList{c.text});
        }
        const Seen seen = shownBox(c.text);
        EXPECT_EQ(seen.ownText, c.ownText);
        EXPECT_EQ(seen.shown, c.text);
        EXPECT_EQ(seen.copied, c.text);
        EXPECT_TRUE(seen.linesFit) << seen.lines.join(u'|').toStdString();
        EXPECT_TRUE(seen.onScreen);
        if (!c.ownText)
            continue;
        // Each line starts where a character does, and the lines are the
        // text, the blanks at their ends aside.
        EXPECT_GE(seen.lines.size(), c.lines);
        const QList<qsizetype> starts = characterStarts(c.text);
        qsizetype at = 0;
        for (const QString &line : seen.lines) {
            at = c.text.indexOf(line, at);
            EXPECT_TRUE(starts.contains(at)) << line.toStdString();
            EXPECT_TRUE(line.isValidUtf16()) << line.toStdString();
            at += line.size();
        }
        EXPECT_EQ(seen.lines.join(QString()), c.text);
    }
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

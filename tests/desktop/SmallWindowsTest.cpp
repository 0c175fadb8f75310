// Small windows inside the real main window on a desktop, where the window
// manager gives the focus back after each real box: where the focus starts,
// and where it stands after a refusal, several times in a row.

#include "VirtualDesktop.h"
#include "app/DayKit.h"
#include "lists/frmRelatArq.h"
#include "platform/db/Database.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SortableList.h"
#include "settlement/frmRecBaixa.h"
#include "shell/Erros.h"
#include "shell/Instalacao.h"
#include "shell/ModGeral.h"
#include "shell/mdiQuintavela.h"
#include "support/CaixaReal.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using ui::Answer;

namespace {

QString q(const char *s)
{
    return QString::fromUtf8(s);
}

void settle()
{
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QTest::qWait(10);
    }
}

// Waits, then the test asserts: QtTest's own retrying macros only return from
// the test on failure, and gtest never hears of it.
template <class F> bool waitFor(F condition)
{
    return QTest::qWaitFor(condition, 5000);
}

bool focusIn(const QWidget *w)
{
    const QWidget *f = QApplication::focusWidget();
    return f && (f == w || w->isAncestorOf(f));
}

QString focusName()
{
    const QWidget *f = QApplication::focusWidget();
    return f ? f->objectName() : q("(nenhum)");
}

struct SmallWindows : ::testing::Test
{
    qvtest::ProgramFolder folder;

    void SetUp() override
    {
        // No scripted answers here (daykit::Day keeps one): the boxes are real.
        daykit::installDay();
        gPath = folder.path();
        folder.makeCondominium(7);
        db::Connection sys(folder.systemConnection());
        sys.exec(q("INSERT INTO Clientes (codigo, nome) VALUES (7, 'Residencial Solar')"));
        sys.exec(q("INSERT INTO Usuarios (codigo, nome, senha, impressora, empat, bdcon, bdadi, "
                   "bdexc, bdalt, cfcon, cfadi, cfexc, cfalt, cfbai) VALUES (2, 'RITA', ?, 'L', "
                   "7, 1, 1, 1, 1, 1, 1, 1, 1, 1)"),
                 {Transforma_Senha(q("baixa1"))});
        db::Connection base(Conexao_Condominio(7));
        base.execRaw(q("INSERT INTO Aptos (codigo, nome) VALUES ('010101', 'Jose da Silva');"
                       "INSERT INTO Eventos (codigo, nome, tipo) VALUES ('001', 'Taxa', 'H');"
                       "INSERT INTO Recibos (codigo, codap, nemis, demis, dvencto, Tipcob, "
                       "situacao, item0, valor0, vtoth, vtotal) VALUES ('000012', '010101', '1', "
                       "'2024-02-01', '2024-02-10', '1', 'A', '001', 2500000, 2500000, 2500000);"));
    }

    void TearDown() override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gErros.limpa();
        ui::setBusy(false);
    }

    // Started and logged in as the clerk, the main window active on the desktop.
    bool start(mdiQuintavela &w)
    {
        ui::ModalScript script({[](QDialog *d) {
            d->findChild<QLineEdit *>(q("txtlogin"))->setText(q("rita"));
            d->findChild<QLineEdit *>(q("txtsenha"))->setText(q("baixa1"));
            d->findChild<QPushButton *>(q("cmdOk"))->click();
        }});
        if (!w.startup(folder.path()))
            return false;
        w.show();
        w.activateWindow();
        return QTest::qWaitForWindowActive(&w, 5000);
    }

    // The window a menu entry opens, with the desktop's activation settled.
    template <class T> T *open(mdiQuintavela &w, const char *entry, const char *name)
    {
        QAction *a = w.action(q(entry));
        EXPECT_TRUE(a && a->isEnabled()) << entry;
        if (!a)
            return nullptr;
        a->trigger();
        settle();
        return qobject_cast<T *>(w.openChild(q(name)));
    }

    // After a real box: the window manager has given the main window back.
    static void backTo(mdiQuintavela &w)
    {
        EXPECT_TRUE(waitFor([&w] { return QApplication::activeWindow() == &w; }));
        settle();
    }
};

} // namespace

// The listing window opens at its title, not on "&Sair"; "&Imprimir" (Alt+I)
// without a model sends the focus to the model list the message asks for, so
// Enter there never closes the window.
TEST_F(SmallWindows, ListingStartsAtTheTitleAndAMissingModelSendsToTheModels)
{
    QV_REQUIRE_DESKTOP();
    mdiQuintavela w;
    ASSERT_TRUE(start(w));
    QPointer<frmRelatArq> janela = open<frmRelatArq>(w, "mnuRelArq", "frmRelatArq");
    ASSERT_TRUE(janela);
    EXPECT_TRUE(waitFor([&] { return focusIn(janela->txtTitu); })) << focusName().toStdString();
    for (int vez = 0; vez < 3; ++vez) {
        SCOPED_TRACE(vez);
        qvtest::CaixasReais caixas({Answer::Ok});
        ASSERT_TRUE(qvtest::typeKeys({q("alt+i")}));
        ASSERT_TRUE(waitFor([&] { return caixas.textos().size() == 1; }));
        backTo(w);
        EXPECT_EQ(caixas.textos(), QStringList{q("Você Tem de Escolher um Modelo de Listagem !")});
        EXPECT_TRUE(focusIn(janela->tdlModelo)) << focusName().toStdString();
    }
    // Enter in the list chooses its first model, as a double click does.
    ASSERT_TRUE(qvtest::typeKeys({q("Return")}));
    settle();
    ASSERT_TRUE(janela);
    EXPECT_EQ(w.openChild(q("frmRelatArq")), janela.data());
    EXPECT_TRUE(waitFor([&] { return focusIn(janela->txtTitu); })) << focusName().toStdString();
    EXPECT_EQ(janela->txtTitu->text(), q("Apartamentos: Código, Código Interno e Proprietário"));
}

// An emptied due date is refused in words, each time and by every way out of
// the field, and the field keeps the focus and its empty text.
TEST_F(SmallWindows, AnEmptiedDueDateIsRefusedByNameAndKeepsTheFocus)
{
    QV_REQUIRE_DESKTOP();
    mdiQuintavela w;
    ASSERT_TRUE(start(w));
    frmRecBaixa *janela = open<frmRecBaixa>(w, "mnuBaixa", "frmRecBaixa");
    ASSERT_TRUE(janela);
    ASSERT_TRUE(waitFor([&] { return focusIn(janela->txtCodRec); })) << focusName().toStdString();
    ASSERT_TRUE(qvtest::typeKeys({q("1"), q("2"), q("Return")}));
    ASSERT_TRUE(waitFor([&] { return janela->modo() == 2; }));
    settle();
    const QString esperada = QStringLiteral("O campo \"Vencimento\" não pode ficar vazio: informe "
                                            "uma data válida de %1 a %2 !")
                                 .arg(instalacaoAtual().dataMinima.toString(q("dd/MM/yyyy")),
                                      instalacaoAtual().dataMaxima.toString(q("dd/MM/yyyy")));
    janela->tdbVencto->setFocus(Qt::TabFocusReason);
    janela->tdbVencto->clearToPrompts();
    for (const char *tecla : {"Tab", "Return", "shift+Tab", "Tab"}) {
        SCOPED_TRACE(tecla);
        qvtest::CaixasReais caixas({Answer::Ok});
        ASSERT_TRUE(qvtest::typeKeys({q(tecla)}));
        ASSERT_TRUE(waitFor([&] { return caixas.textos().size() == 1; }));
        backTo(w);
        EXPECT_EQ(caixas.textos(), QStringList{esperada});
        EXPECT_EQ(QApplication::focusWidget(), janela->tdbVencto) << focusName().toStdString();
        EXPECT_EQ(janela->tdbVencto->maskedText(), q("__/__/____"));
        EXPECT_FALSE(janela->tdbVencto->date().isValid());
    }
    janela->cmdcancelar->click();
}

// Small windows inside the real main window on a desktop, where the window
// manager gives the focus back after each real box: where the focus starts,
// and where it stands after a refusal, several times in a row.

#include "DesktopDay.h"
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

using daykit::q;
using ui::Answer;

namespace {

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

struct SmallWindows : qvtest::DesktopDay
{
    // Started and logged in as the clerk over the open receipt, the main
    // window active on the desktop.
    bool start(mdiQuintavela &w) { return startAsClerk(w, daykit::OpenReceiptRows); }

    // The window a menu entry opens, with the desktop's activation settled.
    template <class T> T *open(mdiQuintavela &w, const char *entry, const char *name)
    {
        return qobject_cast<T *>(DesktopDay::open(w, entry, name));
    }

    // After a real box: the window manager has given the main window back.
    static void backTo(mdiQuintavela &w)
    {
        QV_EXPECT_EVENTUALLY(QApplication::activeWindow() == &w);
        // Its last focus messages run before the next keys.
        EXPECT_TRUE(qvtest::roundTrip());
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
    QV_EXPECT_EVENTUALLY(focusIn(janela->txtTitu)) << focusName().toStdString();
    for (int vez = 0; vez < 3; ++vez) {
        SCOPED_TRACE(vez);
        qvtest::CaixasReais caixas({Answer::Ok});
        ASSERT_TRUE(qvtest::typeKeys({q("alt+i")}));
        QV_ASSERT_EVENTUALLY(caixas.textos().size() == 1);
        backTo(w);
        EXPECT_EQ(caixas.textos(), QStringList{q("Você Tem de Escolher um Modelo de Listagem !")});
        EXPECT_TRUE(focusIn(janela->tdlModelo)) << focusName().toStdString();
    }
    // Enter in the list chooses its first model, as a double click does.
    ASSERT_TRUE(qvtest::typeKeys({q("Return")}));
    // The key has arrived; then a fixed wait, to show an absence: the window
    // is not closed late.
    ASSERT_TRUE(qvtest::roundTrip());
    qvtest::settleOnDesktop();
    ASSERT_TRUE(janela);
    EXPECT_EQ(w.openChild(q("frmRelatArq")), janela.data());
    QV_EXPECT_EVENTUALLY(focusIn(janela->txtTitu)) << focusName().toStdString();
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
    QV_ASSERT_EVENTUALLY(focusIn(janela->txtCodRec)) << focusName().toStdString();
    ASSERT_TRUE(qvtest::typeKeys({q("1"), q("2"), q("Return")}));
    QV_ASSERT_EVENTUALLY(janela->modo() == 2);
    // The Enter's release and the focus move run before the field is set.
    ASSERT_TRUE(qvtest::roundTrip());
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
        QV_ASSERT_EVENTUALLY(caixas.textos().size() == 1);
        backTo(w);
        EXPECT_EQ(caixas.textos(), QStringList{esperada});
        EXPECT_EQ(QApplication::focusWidget(), janela->tdbVencto) << focusName().toStdString();
        EXPECT_EQ(janela->tdbVencto->maskedText(), q("__/__/____"));
        EXPECT_FALSE(janela->tdbVencto->date().isValid());
    }
    janela->cmdcancelar->click();
}

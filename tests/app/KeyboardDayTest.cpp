// The keyboard user's day through the main window, with every window
// registered as the program registers them: each child window opens with the
// focus in its first field, its own Alt letters come before the menu bar's,
// Esc closes it as "Sair" would, and the multi-document keys (Ctrl+F4,
// Ctrl+Tab) work on the children.

#include "app/DayKit.h"
#include "platform/db/Database.h"
#include "platform/ui/ItemGrid.h"
#include "platform/ui/RefusedKey.h"
#include "shell/ModGeral.h"
#include "shell/frmPesquisa.h"

#include <QAbstractButton>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using ui::Answer;

namespace {

using daykit::control;
using daykit::q;
using daykit::settle;

// Alt+key as the key would arrive: does the active window claim it before the
// menu bar's shortcuts see it?
bool claimed(Qt::Key key)
{
    QWidget *target = QApplication::focusWidget();
    if (!target)
        target = QApplication::activeWindow();
    QKeyEvent e(QEvent::ShortcutOverride, key, Qt::AltModifier);
    e.ignore();
    QApplication::sendEvent(target, &e);
    return e.isAccepted();
}

Qt::Key mnemonicKey(const QString &caption)
{
    const QKeySequence k = QKeySequence::mnemonic(caption);
    return k.isEmpty() ? Qt::Key_unknown : k[0].key();
}

struct KeyboardDay : daykit::Day
{
    void SetUp() override
    {
        Day::SetUp();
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
                       "'2024-02-01', '2024-02-10', '1', 'A', '001', 2500000, 2500000, 2500000);"
                       "INSERT INTO Plano (codigo, nome, tipo, classe, sintetico) VALUES "
                       "('100', 'Receitas', 'R', 'C', 1), ('100001', 'Taxas', 'R', 'C', 0);"));
    }

    // Started and logged in as the clerk, who may use every window.
    bool start(mdiQuintavela &w)
    {
        ui::ModalScript script({[](QDialog *d) {
            QApplication::setActiveWindow(d);
            daykit::type(d, "txtlogin", q("rita"));
            daykit::type(d, "txtsenha", q("baixa1"));
        }});
        if (!w.startup(folder.path()))
            return false;
        w.show();
        QApplication::setActiveWindow(&w);
        return QTest::qWaitForWindowActive(&w);
    }

    // The menu entries that open a child window (the others ask, end the
    // session or start another program).
    static QList<QAction *> windowEntries(mdiQuintavela &w)
    {
        static const QStringList skipped = {q("mnuSair"),  q("mnuMusu"),    q("mnuAtemp"),
                                            q("mnuSobre"), q("mnuCascata"), q("mnuEmis")};
        QList<QAction *> entries;
        for (QAction *top : w.menuBar()->actions())
            if (top->menu())
                for (QAction *a : top->menu()->actions())
                    if (!a->isSeparator() && !a->menu() && a->isEnabled()
                        && !skipped.contains(a->objectName()))
                        entries << a;
        return entries;
    }

    // The letters of the menu bar's titles.
    static QList<Qt::Key> menuLetters(mdiQuintavela &w)
    {
        QList<Qt::Key> keys;
        for (QAction *top : w.menuBar()->actions())
            if (top->isVisible() && mnemonicKey(top->text()) != Qt::Key_unknown)
                keys << mnemonicKey(top->text());
        return keys;
    }

    static void closeAll(mdiQuintavela &w)
    {
        for (QMdiSubWindow *s : w.mdiArea()->subWindowList())
            s->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
    }
};

} // namespace

// Every child window: the focus starts in its first field (never on the bare
// form, where keys are lost), every Alt letter of its buttons and captions is
// its own, and a menu letter it does not use still opens the menu.
TEST_F(KeyboardDay, EveryChildWindowStartsInAFieldAndOwnsItsAltLetters)
{
    mdiQuintavela w;
    ASSERT_TRUE(start(w));
    const QList<Qt::Key> menu = menuLetters(w);
    ASSERT_FALSE(menu.isEmpty());
    int windows = 0;
    for (QAction *entry : windowEntries(w)) {
        SCOPED_TRACE(entry->objectName().toStdString());
        ui::ModalScript dialogs; // any dialog a window opens is closed at once
        entry->trigger();
        settle();
        said();
        QMdiSubWindow *sub = w.mdiArea()->activeSubWindow();
        if (!sub || !sub->widget()) {
            closeAll(w);
            continue; // refused to open (told the operator)
        }
        ++windows;
        QWidget *child = sub->widget();
        QWidget *focus = QApplication::focusWidget();
        EXPECT_TRUE(focus && focus != child && child->isAncestorOf(focus))
            << (focus ? focus->objectName().toStdString() : "no focus");
        if (focus) {
            EXPECT_NE(focus->focusPolicy() & Qt::TabFocus, 0) << focus->objectName().toStdString();
        }

        QList<Qt::Key> own;
        for (QAbstractButton *b : child->findChildren<QAbstractButton *>())
            if (b->isVisibleTo(child) && mnemonicKey(b->text()) != Qt::Key_unknown)
                own << mnemonicKey(b->text());
        for (QLabel *l : child->findChildren<QLabel *>())
            if (l->isVisibleTo(child) && l->buddy() && mnemonicKey(l->text()) != Qt::Key_unknown)
                own << mnemonicKey(l->text());
        for (QTabBar *t : child->findChildren<QTabBar *>())
            if (t->isVisibleTo(child))
                for (int i = 0; i < t->count(); ++i)
                    if (mnemonicKey(t->tabText(i)) != Qt::Key_unknown)
                        own << mnemonicKey(t->tabText(i));
        for (Qt::Key k : own)
            EXPECT_TRUE(claimed(k)) << "Alt+" << QKeySequence(k).toString().toStdString();
        for (Qt::Key k : menu) {
            if (!own.contains(k)) {
                EXPECT_FALSE(claimed(k)) << "Alt+" << QKeySequence(k).toString().toStdString();
            }
        }
        closeAll(w);
    }
    EXPECT_GE(windows, 30);
}

// Ctrl+Tab moves between the open children, Ctrl+F4 closes the active one,
// and Esc closes a child as its "Sair" does: the ledger, the journal listing
// and the opening balances too.
TEST_F(KeyboardDay, ChildWindowsAnswerTheMultiDocumentKeysAndEsc)
{
    mdiQuintavela w;
    ASSERT_TRUE(start(w));
    ui::ModalScript dialogs;
    QWidget *tipos = open(w, "mnuTipAp", "frmTTipAp");
    QWidget *blocos = open(w, "mnuBlocos", "frmBlocos");
    ASSERT_TRUE(tipos && blocos);
    EXPECT_EQ(w.mdiArea()->activeSubWindow()->widget(), blocos);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    settle();
    EXPECT_EQ(w.mdiArea()->activeSubWindow()->widget(), tipos);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    EXPECT_EQ(w.openChild(q("frmTTipAp")), nullptr);
    ASSERT_EQ(w.mdiArea()->subWindowList().size(), 1);
    closeAll(w);

    const struct
    {
        const char *entry, *window;
    } windows[] = {{"mnuRazao", "frmRRazao"},
                   {"mnuLancamentos", "frmRLanctos"},
                   {"mnuSaldini", "frmMovSaldini"},
                   {"mnuTipAp", "frmTTipAp"}};
    for (const auto &c : windows) {
        SCOPED_TRACE(c.window);
        QAction *a = w.action(q(c.entry));
        ASSERT_TRUE(a) << c.entry;
        if (QWidget *child = open(w, c.entry, c.window)) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            settle();
            EXPECT_EQ(w.openChild(q(c.window)), nullptr);
            (void)child;
        }
    }
    EXPECT_EQ(boxes.unexpected(), 0);
}

// The settlement window as the keyboard user meets it: the number typed at
// once lands in "Número do Recibo" and Enter looks it up (as Tab does); the
// search list opened after it carries its own title. At rest "&Apagar" is
// off: Alt+A is refused aloud, no menu opens, and no digit typed after it is
// lost.
TEST_F(KeyboardDay, SettlementNumberTypedAtOnceAndLookedUpByEnter)
{
    mdiQuintavela w;
    ASSERT_TRUE(start(w));
    QWidget *baixa = open(w, "mnuBaixa", "frmRecBaixa");
    ASSERT_TRUE(baixa);
    auto *numero = control<QLineEdit>(baixa, "txtCodRec");
    ASSERT_TRUE(numero);
    EXPECT_EQ(QApplication::focusWidget(), numero);
    ASSERT_FALSE(control<QAbstractButton>(baixa, "cmdApagar")->isEnabled());
    {
        ui::RefusalRecorder recusas;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::AltModifier);
        settle();
        EXPECT_EQ(recusas.count(), 1);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), numero);
    }
    QTest::keyClicks(QApplication::focusWidget(), q("12"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    EXPECT_EQ(said(), QStringList());
    EXPECT_EQ(control<QLabel>(baixa, "lblNumrec")->text(), q("000012"));
    EXPECT_EQ(control<QLabel>(baixa, "lblCliente")->text(), q("Jose da Silva"));
    EXPECT_EQ(numero->text(), q("000012"));
    EXPECT_EQ(QApplication::focusWidget(), control<QWidget>(baixa, "cmdcancelar"));

    // Back to idle, then the search after a unit search left its title.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::AltModifier);
    settle();
    gTituloPesquisa = q("Pesquisa de Apartamentos");
    gTabelaPesquisa = q("Aptos");
    {
        ui::ModalScript unidades({[](QDialog *d) { d->reject(); }});
        frmPesquisa pesquisa;
        pesquisa.executa();
    }
    QString legenda;
    {
        ui::ModalScript lista({[&legenda](QDialog *d) {
            if (auto *l = d->findChild<QLabel *>(q("tdbPesqCaption")))
                legenda = l->text();
            d->reject();
        }});
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::AltModifier);
        settle();
    }
    EXPECT_EQ(legenda, q("Selecione o Recibo"));
    EXPECT_EQ(boxes.unexpected(), 0);
}

// The keyboard user's day through the main window, with every window
// registered as the program registers them: each child window opens with the
// focus in its first field, its own Alt letters come before the menu bar's,
// Esc closes it as "Sair" would, and the multi-document keys (Ctrl+F4,
// Ctrl+Tab) work on the children.

#include "app/DayKit.h"
#include "platform/db/Database.h"
#include "platform/ui/ItemGrid.h"
#include "platform/ui/RefusedKey.h"
#include "shell/Cadastro.h"
#include "shell/ModGeral.h"
#include "shell/frmPesquisa.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QMap>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <functional>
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
        daykit::addClerk(folder);
        db::Connection base(Conexao_Condominio(7));
        base.execRaw(q(daykit::OpenReceiptRows));
        base.execRaw(q("INSERT INTO Plano (codigo, nome, tipo, classe, sintetico) VALUES "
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

    // What lets every window open with something to show: a unit type, the
    // companies "(Nenhum)", a vehicle make, and an issue in order with a unit
    // to propose (the manual issue window opens on it, its unit fields
    // disabled but "F.Reserva" and "Cabina:").
    void addWindowData()
    {
        db::Connection base(Conexao_Condominio(7));
        base.execRaw(
            q("INSERT INTO Aptos (codigo, nome, situ, honor, honfr, honcb, diavcto, tipcob) "
              "VALUES ('020202', 'Marta Reis', 'A', 3500000, 200000, 100000, '10', '1');"
              "INSERT INTO TpAp (codigo, descri, rateio) VALUES ('1', 'Apartamento', 1);"
              "INSERT INTO PJuridica (codigo, nome, tipo) VALUES (0, '(Nenhum)', '0'), "
              "(0, '(Nenhum)', '1');"
              "INSERT INTO Tpveiculos (codgrupo, Grupo, Descri) VALUES ('01', 1, 'Fiat'), "
              "('0101', 0, 'Uno');"
              "UPDATE Parametros SET fnemis = '2', fdemis = '2024-03-01', fmvcto = '03/2024', "
              "fnreci = '000020', fordem = 'N', fsempr = 'T', fhonor = 1, fEvTc = '1', "
              "fspool = 1, fretit = 0;"));
    }

    // Every window the main window registers, opened as the program opens it
    // (a dialog modally), with the check run on it while it is up.
    void eachRegisteredWindow(mdiQuintavela &w, const std::function<void(QWidget *)> &check)
    {
        for (const QString &name : mdiQuintavela::registeredWindows()) {
            SCOPED_TRACE(name.toStdString());
            bool checked = false;
            ui::ModalScript dialogs;
            // A dialog the window opens while it loads (a picker) is closed.
            for (int i = 0; i < 4; ++i)
                dialogs.push([&](QDialog *d) {
                    if (d->objectName() == name && !checked) {
                        checked = true;
                        QApplication::setActiveWindow(d);
                        settle();
                        check(d);
                    }
                    d->reject();
                });
            QWidget *child = w.showChild(name);
            settle();
            if (child && !checked) {
                checked = true;
                QApplication::setActiveWindow(&w);
                settle();
                check(child);
            }
            EXPECT_TRUE(checked) << "did not open: " << said().join(u'|').toStdString();
            said();
            closeAll(w);
        }
    }

    // The report window as a print shows it (the unit list's), with the check
    // run on it.
    void reportWindow(mdiQuintavela &w, const std::function<void(QWidget *)> &check)
    {
        SCOPED_TRACE("frmRelatorio");
        ASSERT_TRUE(folder.copyFromApp(q("RAptos.rpt")));
        QWidget *lista = w.showChild(q("frmRAptos"));
        ASSERT_TRUE(lista);
        control<QAbstractButton>(lista, "cmdImprimir")->click();
        settle();
        frmRelatorio *r = frmRelatorio::current();
        ASSERT_TRUE(r) << said().join(u'|').toStdString();
        QApplication::setActiveWindow(r);
        ASSERT_TRUE(QTest::qWaitForWindowActive(r));
        settle();
        check(r);
        r->close();
        said();
        closeAll(w);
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
            // A menu letter the window does not use is taken by the window
            // kit, which opens the first enabled title with it (tried on a
            // real desktop).
            if (!own.contains(k)) {
                EXPECT_TRUE(claimed(k)) << "Alt+" << QKeySequence(k).toString().toStdString();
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
// off: Alt+A opens "&Arquivos" instead, and once it is closed no digit typed
// after it is lost.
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
        EXPECT_EQ(recusas.count(), 0);
        QMenu *arquivos = w.menuBar()->findChild<QMenu *>(q("mnuArquivo"));
        ASSERT_TRUE(arquivos);
        EXPECT_EQ(QApplication::activePopupWidget(), arquivos);
        arquivos->close();
        settle();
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

namespace {

// Shown in the window, or shown but for the page it stands on (a page of a
// tab control or a stack that is not in front).
bool shownButForItsPage(const QWidget *c, const QWidget *window)
{
    for (const QWidget *p = c; p && p != window; p = p->parentWidget())
        if (p->isHidden() && !qobject_cast<const QStackedWidget *>(p->parentWidget()))
            return false;
    return true;
}

// The controls of a window the keyboard can reach now: enabled, shown and
// taking Tab (a composite counts by the part that takes the focus); with
// `pagesToo`, those on a page not in front as well.
QList<QWidget *> reachable(QWidget *window, bool pagesToo = false)
{
    QList<QWidget *> out;
    for (QWidget *c : window->findChildren<QWidget *>())
        if (c->isEnabled() && (pagesToo ? shownButForItsPage(c, window) : c->isVisibleTo(window))
            && (c->focusPolicy() & Qt::TabFocus) && !c->focusProxy()
            && c->window() == window->window())
            out << c;
    return out;
}

// A control by its name, or by the name of the control it is part of (a
// list's rows).
QString nameOf(const QWidget *w)
{
    if (!w)
        return q("(nothing)");
    for (const QWidget *p = w; p; p = p->parentWidget())
        if (!p->objectName().isEmpty())
            return p->objectName();
    return q(w->metaObject()->className());
}

// Where a window's Tab goes elsewhere on purpose, as its own rules say;
// Shift+Tab from there comes back to the control Tab left. What Tab passes
// over is in neither lap.
struct Jump
{
    const char *window, *from, *to;
};
const Jump jumps[] = {
    // Leaving the empty code cell of the item grid ends the typing of items:
    // the focus goes to "&Gravar" (to "&Baixar" in the settlement window).
    {"frmRecibos", "tdgItensView", "cmdGravaR"},
    {"frmRecBaixa", "tdgItensView", "cmdBaixar"},
    // Leaving the year field confirms the year and puts the focus in the
    // entry number.
    {"frmMov", "tdbAno", "mskCodigo"},
    // Leaving the second field chooser blank goes straight to "Imprimir".
    {"frmRelatArq", "cmbCampo1", "cmdImprimir"},
    // A month taken by the trial balance on screen disables the month field
    // and gives the list the focus, as the budget window does.
    {"frmMov_BalctP", "tdbAnomes", "tdbPlano"},
};

bool isJump(const QWidget *window, const QWidget *from, const QWidget *to, bool forward)
{
    return std::any_of(std::begin(jumps), std::end(jumps), [&](const Jump &j) {
        return window->objectName() == q(j.window) && nameOf(forward ? from : to) == q(j.from)
               && nameOf(forward ? to : from) == q(j.to);
    });
}

// The control Tab (or Shift+Tab) reaches from `from` by the window's tab
// order: the next one in its focus chain among `controls`.
QWidget *nextStop(const QList<QWidget *> &controls, QWidget *from, bool forward)
{
    QWidget *n = from;
    do
        n = forward ? n->nextInFocusChain() : n->previousInFocusChain();
    while (n != from && (!controls.contains(n) || from->isAncestorOf(n)));
    return n;
}

// The reachable controls the focus chain passes on its way from `from` to
// `to`.
QList<QWidget *> passedOver(const QList<QWidget *> &controls, QWidget *from, QWidget *to,
                            bool forward)
{
    QList<QWidget *> over;
    for (QWidget *n = nextStop(controls, from, forward); n != to && n != from;
         n = nextStop(controls, n, forward))
        over << n;
    return over;
}

// The reachable control that holds the focus (a grid's cell editor is the grid).
QWidget *focusedControl(QWidget *window)
{
    const QList<QWidget *> controls = reachable(window);
    QWidget *f = QApplication::focusWidget();
    for (QWidget *p = f; p; p = p->parentWidget())
        if (controls.contains(p))
            return p;
    return f;
}

// Where a lap stands: the control with the focus, and in a grid that Tab
// moves through cell by cell, the cell.
QString stopOf(QWidget *control)
{
    QString stop = nameOf(control);
    if (auto *view = qobject_cast<QAbstractItemView *>(control);
        view && view->tabKeyNavigation() && view->currentIndex().isValid())
        stop += q("(%1,%2)").arg(view->currentIndex().row()).arg(view->currentIndex().column());
    return stop;
}

// Options that exclude one another are one stop: Tab reaches the chosen one,
// the arrow keys the others.
QObject *optionGroup(QWidget *c)
{
    auto *option = qobject_cast<QRadioButton *>(c);
    if (!option)
        return nullptr;
    if (option->group())
        return option->group()->exclusive() ? option->group() : nullptr;
    return option->autoExclusive() ? option->parent() : nullptr;
}

struct Lap
{
    QStringList faults;
    QStringList stops; // in the order the keys reached them, from where the lap started
    int round = 0;     // where the stops start going round
};

// Tab (or Shift+Tab) pressed from the control that has the focus until the
// lap comes back to a stop already met; each key must take the focus to the
// next control in tab order (a page of a tab control brought forward for it
// where the window turns pages), or where the window sends it on purpose.
// Faults: a key that skips controls, controls never met, the focus leaving
// the window, a control the keys cannot leave.
Lap tabLap(QWidget *window, bool forward)
{
    const QList<QWidget *> controls = reachable(window);
    Lap lap;
    if (controls.size() < 2)
        return lap;
    const QString way = forward ? q("Tab") : q("Shift+Tab");
    QList<QWidget *> met, over;
    QWidget *current = focusedControl(window);
    QString stop = stopOf(current);
    met << current;
    lap.stops << stop;
    for (int guard = 0, still = 0; guard < 500; ++guard) {
        QTest::keyClick(QApplication::focusWidget(), forward ? Qt::Key_Tab : Qt::Key_Backtab,
                        forward ? Qt::NoModifier : Qt::ShiftModifier);
        settle();
        QWidget *focus = QApplication::focusWidget();
        if (!focus || (focus != window && !window->isAncestorOf(focus))) {
            lap.faults << way + q(" from ") + stop + q(" left the window for ") + nameOf(focus);
            return lap;
        }
        QWidget *now = focusedControl(window);
        const QString next = stopOf(now);
        if (next == stop) {
            if (++still > 60) {
                lap.faults << way + q(" never leaves ") + stop;
                break;
            }
            continue;
        }
        still = 0;
        if (now != current) {
            const QList<QWidget *> shown = reachable(window);
            const bool turned = now == nextStop(reachable(window, true), current, forward);
            if (isJump(window, current, now, forward))
                over << passedOver(shown, current, now, forward);
            else if (now != nextStop(shown, current, forward) && !turned)
                lap.faults << way + q(" from ") + stop + q(" lands on ") + next + q(", not on ")
                                  + nameOf(nextStop(shown, current, forward));
        }
        if (lap.stops.contains(next)) {
            lap.round = int(lap.stops.indexOf(next));
            break;
        }
        current = now;
        stop = next;
        met << current;
        lap.stops << stop;
    }
    for (QWidget *c : controls) {
        const bool reached =
            met.contains(c) || over.contains(c)
            || (optionGroup(c) && std::any_of(met.begin(), met.end(), [&](QWidget *m) {
                    return optionGroup(m) == optionGroup(c);
                }));
        if (!reached)
            lap.faults << way + q(" never reaches ") + nameOf(c);
    }
    return lap;
}

// The stops a lap goes round, from the first of them in the other lap's
// round, so that two rounds compare stop by stop.
QStringList round(const Lap &lap, const QStringList &startingAt = {})
{
    QStringList r = lap.stops.mid(lap.round);
    for (const QString &s : startingAt)
        if (const auto i = r.indexOf(s); i > 0) {
            r = r.mid(i) + r.mid(0, i);
            break;
        } else if (i == 0) {
            break;
        }
    return r;
}

// Tab's and Shift+Tab's laps from the field the window holds the focus in:
// each free of faults, and Shift+Tab going round exactly the stops Tab goes
// round, in reverse order.
QStringList tabLaps(QWidget *window)
{
    const QPointer<QWidget> first = QApplication::focusWidget();
    const Lap there = tabLap(window, true);
    EXPECT_EQ(there.faults, QStringList()) << "from " << nameOf(first).toStdString();
    if (first && QApplication::focusWidget() != first) {
        first->setFocus(Qt::OtherFocusReason);
        settle();
    }
    const Lap back = tabLap(window, false);
    EXPECT_EQ(back.faults, QStringList()) << "from " << nameOf(first).toStdString();
    const QStringList forward = round(there);
    QStringList backward = round(back);
    std::reverse(backward.begin(), backward.end());
    EXPECT_EQ(round({{}, backward, 0}, forward), forward) << "from " << nameOf(first).toStdString();
    return forward;
}

} // namespace

// Every window the main window registers: from the field that has the focus
// when it opens, Tab and Shift+Tab each reach every enabled control of the
// window and wrap around into the window's own fields (never into a control
// that hands the focus on past them), without leaving the window; Shift+Tab
// goes round exactly the controls (and a grid's cells) that Tab goes round,
// in reverse order.
TEST_F(KeyboardDay, TabAndShiftTabReachEveryControlOfEveryWindow)
{
    addWindowData();
    mdiQuintavela w;
    ASSERT_TRUE(start(w));
    int windows = 0;
    const auto lap = [&](QWidget *window) {
        ++windows;
        tabLaps(window);
        said();
    };
    eachRegisteredWindow(w, lap);
    EXPECT_EQ(windows, mdiQuintavela::registeredWindows().size());
    reportWindow(w, lap);
}

namespace {

// Windows whose fields open only once they show something: the laps again
// with a record on screen.
struct Shown
{
    const char *entry, *window, *field, *typed;
    QStringList reached; // stops Tab must go round
};
const Shown shownRecords[] = {
    // A receipt to settle: its dates, its grid of items, its buttons.
    {"mnuBaixa",
     "frmRecBaixa",
     "txtCodRec",
     "12",
     {q("txtTcob"), q("tdbDemis"), q("tdgItensView(1,0)"), q("cmdBaixar")}},
    // A unit: the four pages of owner, tenant, phones and observations.
    {"mnuApart",
     "frmAptos",
     "txtCodigo",
     "020202",
     {q("txtConjugepro"), q("txtNomeinq"), q("txtDddapto"), q("txtObserv")}},
};

} // namespace

// The same laps in windows that show a record: Shift+Tab goes back through
// the grid's cells and the pages Tab went through.
TEST_F(KeyboardDay, ShiftTabRetracesTabWithARecordOnScreen)
{
    addWindowData();
    mdiQuintavela w;
    ASSERT_TRUE(start(w));
    for (const Shown &s : shownRecords) {
        SCOPED_TRACE(s.window);
        QWidget *window = open(w, s.entry, s.window);
        ASSERT_TRUE(window);
        daykit::type(window, s.field, q(s.typed));
        settle();
        ASSERT_FALSE(control<QWidget>(window, s.field)->isEnabled()) << "not shown";
        const QStringList round = tabLaps(window);
        for (const QString &stop : s.reached)
            EXPECT_TRUE(round.contains(stop)) << stop.toStdString();
        EXPECT_EQ(said(), QStringList());
        control<QAbstractButton>(window, "cmdcancelar")->click();
        settle();
        closeAll(w);
    }
}

namespace {

// Access keys that two captions of a window share by the window's own texts:
// the key then moves the focus between them.
struct SharedKey
{
    const char *window;
    Qt::Key key;
    QStringList texts; // sorted
};
const QList<SharedKey> sharedKeys = {
    // The bank window's selection tab beside its "&Sair".
    {"frmBcoDiversos", Qt::Key_S, {q("&Sair"), q("&Selecionar")}},
    {"frmBoleto", Qt::Key_S, {q("&Sair"), q("&Selecionar Recibos")}},
    // The year button beside the entry's delete button.
    {"frmMov", Qt::Key_A, {q("&Altera Ano"), q("&Apagar")}},
    {"frmMovSaldini", Qt::Key_S, {q("&Sair"), q("&Somar Sintéticas")}},
    {"frmMovpo", Qt::Key_S, {q("&Sair"), q("&Somar Sintéticas")}},
    // The user search and the condominium search.
    {"frmUsuarios", Qt::Key_P, {q("&Pesquisar"), q("&Pesquisar")}},
};

// The captions that give an access key in the window as it is shown now,
// by key: buttons, check boxes and options, captions of fields, titled frames
// and tab pages.
QMap<int, QStringList> accessKeys(QWidget *window)
{
    QMap<int, QStringList> keys;
    const auto add = [&](const QString &text) {
        const Qt::Key k = mnemonicKey(text);
        if (k != Qt::Key_unknown)
            keys[k] << text;
    };
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
        if (b->isVisibleTo(window))
            add(b->text());
    for (QLabel *l : window->findChildren<QLabel *>())
        if (l->isVisibleTo(window) && l->buddy())
            add(l->text());
    for (QGroupBox *g : window->findChildren<QGroupBox *>())
        if (g->isVisibleTo(window))
            add(g->title());
    for (QTabBar *t : window->findChildren<QTabBar *>())
        if (t->isVisibleTo(window))
            for (int i = 0; i < t->count(); ++i)
                add(t->tabText(i));
    for (QStringList &texts : keys)
        texts.sort();
    return keys;
}

} // namespace

// Every window the main window registers, each of its tab pages in front in
// turn: no access key is given to two captions, but where the window's own
// texts give it to both.
TEST_F(KeyboardDay, NoInventedAccessKeyTakesALetterOfAnother)
{
    addWindowData();
    mdiQuintavela w;
    ASSERT_TRUE(start(w));
    const auto check = [&](QWidget *window) {
        QList<std::function<void()>> views{[] {}};
        for (QTabWidget *tabs : window->findChildren<QTabWidget *>())
            for (int i = 0; i < tabs->count(); ++i)
                views << [tabs, i] { tabs->setCurrentIndex(i); };
        QStringList shared;
        for (const auto &show : views) {
            show();
            const QMap<int, QStringList> keys = accessKeys(window);
            for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
                if (it.value().size() < 2)
                    continue;
                const bool own =
                    std::any_of(sharedKeys.begin(), sharedKeys.end(), [&](const SharedKey &s) {
                        return window->objectName() == q(s.window) && s.key == it.key()
                               && s.texts == it.value();
                    });
                const QString line =
                    QKeySequence(it.key()).toString() + q(": ") + it.value().join(q(", "));
                if (!own && !shared.contains(line))
                    shared << line;
            }
        }
        EXPECT_EQ(shared, QStringList());
    };
    eachRegisteredWindow(w, check);
    reportWindow(w, check);
}

namespace {

// A register brought to a new record: its key field and a key it lacks (none
// where a button starts the record), and its first data field, into which
// the operator has typed when Esc comes (a date field is left as it is).
struct NewRecord
{
    const char *window;
    const char *key;
    const char *typed;
    const char *first;
    const char *button = nullptr;
};
const NewRecord newRecords[] = {
    {"frmTTipAp", "txtCodigo", "4", "txtDescri"},
    {"frmBlocos", "mskCodigo", "05", "txtDescri"},
    {"frmAptos", "txtCodigo", "303030", "txtnome"},
    {"frmMoradores", nullptr, nullptr, "txtnome", "cmdNovo"},
    {"frmCpj", "txtCodigo", "5", "txtnome"},
    {"frmMobra", "txtCodigo", "100", "txtnome"},
    {"frmTpveiculos", "mskCodigo", "02", "txtDescri"},
    {"frmVeiculos", "mskChapa", "abc1234", "txtApto"},
    {"frmTEventos", "mskCodigo", "2", "txtnome"},
    {"frmTContas", "txtCodigo", "3", "txtNbco"},
    {"frmTPlanoCtas", "mskCodigo", "20", "txtnome"},
};

} // namespace

// Esc in the middle of a new record, in every register of the cycle, is met
// as closing the window is met then: the operator reads that an operation
// under way must be saved or cancelled, and the window stays with the record,
// what was typed and the field that had the keyboard.
TEST_F(KeyboardDay, EscDuringANewRecordIsRefusedAndKeepsTheRecordAndTheField)
{
    addWindowData();
    mdiQuintavela w;
    ASSERT_TRUE(start(w));
    const QString abandono =
        q("Você não pode abandonar uma operação em andamento, grave ou cancele");
    for (const NewRecord &r : newRecords) {
        SCOPED_TRACE(r.window);
        QWidget *window = w.showChild(q(r.window));
        settle();
        ASSERT_TRUE(window) << said().join(u'|').toStdString();
        auto *cadastro = qobject_cast<Cadastro *>(window);
        ASSERT_TRUE(cadastro);
        said();
        if (r.button) {
            control<QAbstractButton>(window, r.button)->click();
        } else {
            boxes.push(Answer::Yes);
            daykit::type(window, r.key, q(r.typed));
        }
        settle();
        // A new record (the resident register numbers its own modes).
        const int modo = cadastro->modo();
        ASSERT_NE(modo, int(Cadastro::Ocioso)) << said().join(u'|').toStdString();
        ASSERT_NE(modo, int(Cadastro::Registro));
        said();
        QWidget *first = control<QWidget>(window, r.first);
        ASSERT_TRUE(first);
        QApplication::setActiveWindow(&w);
        first->setFocus();
        auto *line = qobject_cast<QLineEdit *>(first);
        if (line)
            QTest::keyClicks(line, q("1"));
        QWidget *focus = QApplication::focusWidget();
        ASSERT_TRUE(focus && window->isAncestorOf(focus));

        QTest::keyClick(focus, Qt::Key_Escape);
        settle();
        const QStringList told = said();
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].startsWith(abandono)) << told[0].toStdString();
        EXPECT_EQ(w.openChild(q(r.window)), window);
        EXPECT_EQ(cadastro->modo(), modo);
        EXPECT_EQ(QApplication::focusWidget(), focus);
        if (line) {
            EXPECT_TRUE(line->text().contains(u'1')) << line->text().toStdString();
        }

        control<QAbstractButton>(window, "cmdcancelar")->click();
        settle();
        said();
        closeAll(w);
    }
}

// A document offered on the screen for want of a printer, "Deseja ver o
// documento na tela?" answered Sim on the real box: the report window comes
// in front of the main window; a question the window asks next over the main
// window (as the manual issue asks for the next receipt to rectify) comes in
// front of it, and once it is answered the report window is still reached
// from "Janelas", which brings it forward. The boxes and dialogs that follow
// the offer at once (the next receipt to rectify chosen in a dialog of the
// issue window) go over the document, which stays in front of the main
// window while they are up.

#include "DesktopDay.h"
#include "platform/report/Report.h"
#include "platform/report/frmRelatorio.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QMenu>
#include <QMenuBar>
#include <QPrinterInfo>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdlib>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

using daykit::q;

namespace {

struct PreviewAfterBox : qvtest::DesktopDay
{
    // The visible report window with this caption, or null.
    static frmRelatorio *janela(const QString &titulo)
    {
        for (QWidget *t : QApplication::topLevelWidgets())
            if (auto *r = qobject_cast<frmRelatorio *>(t);
                r && r->isVisible() && r->windowTitle() == titulo)
                return r;
        return nullptr;
    }

    // The entry of "Janelas" that ends with the caption, chosen with clicks.
    static void escolheEmJanelas(mdiQuintavela &w, const QString &titulo)
    {
        QMenu *janelas = w.menu(q("mnuJanelas"));
        ASSERT_TRUE(janelas);
        const QRect menu = w.menuBar()->actionGeometry(janelas->menuAction());
        ASSERT_TRUE(qvtest::clickAt(w.menuBar()->mapToGlobal(menu.center())));
        QV_ASSERT_EVENTUALLY(janelas->isVisible());
        QAction *entrada = nullptr;
        for (QAction *a : janelas->actions())
            if (a->objectName() == q("mnuJanelaAberta") && a->text().endsWith(titulo))
                entrada = a;
        ASSERT_TRUE(entrada);
        ASSERT_TRUE(
            qvtest::clickAt(janelas->mapToGlobal(janelas->actionGeometry(entrada).center())));
        QV_ASSERT_EVENTUALLY(!janelas->isVisible());
    }
};

// The program's top-level windows shown, from the bottom up, as the window
// manager stacks them; empty when the display cannot be read.
QList<QWidget *> stacked()
{
    QList<QWidget *> order;
    xcb_connection_t *c = xcb_connect(qgetenv("DISPLAY").constData(), nullptr);
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return order;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const QByteArray name("_NET_CLIENT_LIST_STACKING");
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr);
    if (atom) {
        xcb_get_property_reply_t *list = xcb_get_property_reply(
            c, xcb_get_property(c, 0, screen->root, atom->atom, XCB_ATOM_WINDOW, 0, 4096), nullptr);
        if (list) {
            const auto *w = static_cast<const xcb_window_t *>(xcb_get_property_value(list));
            const int n = xcb_get_property_value_length(list) / 4;
            for (int i = 0; i < n; ++i)
                for (QWidget *t : QApplication::topLevelWidgets())
                    if (t->isVisible() && t->internalWinId() == WId(w[i]))
                        order << t;
            std::free(list);
        }
        std::free(atom);
    }
    xcb_disconnect(c);
    return order;
}

// Whether each window is stacked above the one before it.
::testing::AssertionResult inOrderUpwards(const QList<QWidget *> &windows)
{
    const QList<QWidget *> order = stacked();
    QStringList names;
    for (QWidget *w : order)
        names << (w->windowTitle().isEmpty() ? w->metaObject()->className() : w->windowTitle());
    for (int i = 1; i < windows.size(); ++i)
        if (order.indexOf(windows[i - 1]) < 0 || order.indexOf(windows[i]) < 0
            || order.indexOf(windows[i - 1]) > order.indexOf(windows[i]))
            return ::testing::AssertionFailure()
                   << "stacked from the bottom: " << names.join(QStringLiteral(", ")).toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace

// The document offered, the issue window at once asks its next question and
// opens its dialog for the next receipt (made over the main window, where
// the issue window lives): each goes over the document, which stays in front
// of the main window while it is up and is the window in front once it is
// answered.
TEST_F(PreviewAfterBox, WhatFollowsTheOfferGoesOverTheDocument)
{
    QV_REQUIRE_DESKTOP();
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "this machine has a printer: the document is not offered on the screen";
    ASSERT_TRUE(folder.copyFromApp(q("RTpAp.rpt")));
    mdiQuintavela main;
    ASSERT_TRUE(
        startAsClerk(main, "INSERT INTO TpAp (codigo, descri, rateio) VALUES ('1', 'Tipo', 1)"));
    ASSERT_TRUE(open(main, "mnuBlocos", "frmBlocos"));
    report::setDirectPrintFolder(QString());
    report::Report r(gPath + q("RTpAp.rpt"));
    r.table().setFields({{q("codigo"), report::FieldKind::Text},
                         {q("descri"), report::FieldKind::Text},
                         {q("rateio"), report::FieldKind::Double}});
    r.table().addRow(QVariantList{q("1"), q("Tipo"), 1.0});
    const QString titulo = q("Recibo 000013");

    // Each box or dialog, once the window manager has made it the active
    // window: the stacking then, and Return on it.
    ui::setUnattended(false);
    const auto atendido = qScopeGuard([] { ui::setUnattended(true); });
    QList<::testing::AssertionResult> ordens;
    int respondidas = 0;
    QPointer<QWidget> ultima;
    QTimer vigia;
    vigia.setInterval(10);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == ultima || !modal->isVisible()
            || QApplication::activeWindow() != modal)
            return;
        ultima = modal;
        if (respondidas > 0) {
            qvtest::roundTrip();
            ordens << inOrderUpwards({&main, janela(titulo), modal});
        }
        ++respondidas;
        qvtest::typeKeys({q("Return")});
    });
    vigia.start();
    bool feito = false;
    QTimer::singleShot(0, &main, [&] {
        if (r.printDirect(titulo) != report::Outcome::Done)
            return;
        // At once, as the issue window goes on to the next receipt.
        ui::msgBox(q("Selecione o Recibo"), ui::Buttons::Ok, ui::Icon::Information);
        QDialog escolha(&main);
        escolha.setWindowTitle(q("Pesquisa de Recibos"));
        auto *botoes = new QDialogButtonBox(QDialogButtonBox::Ok, &escolha);
        QObject::connect(botoes, &QDialogButtonBox::accepted, &escolha, &QDialog::accept);
        (new QVBoxLayout(&escolha))->addWidget(botoes);
        botoes->button(QDialogButtonBox::Ok)->setDefault(true);
        ui::execModal(&escolha);
        feito = true;
    });
    QV_ASSERT_EVENTUALLY(feito);
    vigia.stop();
    ASSERT_EQ(respondidas, 3);
    ASSERT_EQ(ordens.size(), 2);
    EXPECT_TRUE(ordens[0]) << "the question";
    EXPECT_TRUE(ordens[1]) << "the dialog";
    QPointer<frmRelatorio> relatorio = janela(titulo);
    ASSERT_TRUE(relatorio);
    QV_ASSERT_EVENTUALLY(QApplication::activeWindow() == relatorio);
    ASSERT_TRUE(qvtest::roundTrip());
    EXPECT_TRUE(inOrderUpwards({&main, relatorio.data()}));
    relatorio->close();
}

TEST_F(PreviewAfterBox, TheDocumentComesInFrontAndStaysInJanelas)
{
    QV_REQUIRE_DESKTOP();
    if (!QPrinterInfo::defaultPrinter().isNull())
        GTEST_SKIP() << "this machine has a printer: the document is not offered on the screen";
    ASSERT_TRUE(folder.copyFromApp(q("RTpAp.rpt")));
    mdiQuintavela main;
    ASSERT_TRUE(
        startAsClerk(main, "INSERT INTO TpAp (codigo, descri, rateio) VALUES ('1', 'Tipo', 1)"));
    ASSERT_TRUE(open(main, "mnuBlocos", "frmBlocos"));
    report::setDirectPrintFolder(QString());
    report::Report r(gPath + q("RTpAp.rpt"));
    r.table().setFields({{q("codigo"), report::FieldKind::Text},
                         {q("descri"), report::FieldKind::Text},
                         {q("rateio"), report::FieldKind::Double}});
    r.table().addRow(QVariantList{q("1"), q("Tipo"), 1.0});
    const QString titulo = q("Recibo 000012");

    qvtest::KeysOnBoxes caixas;
    // Sim, the box's default: the document on the screen.
    caixas.push({q("Return")});
    bool impresso = false;
    QTimer::singleShot(0, &main,
                       [&] { impresso = r.printDirect(titulo) == report::Outcome::Done; });
    QV_ASSERT_EVENTUALLY(impresso);
    QPointer<frmRelatorio> relatorio = janela(titulo);
    ASSERT_TRUE(relatorio);
    QV_ASSERT_EVENTUALLY(QApplication::activeWindow() == relatorio);
    ASSERT_TRUE(qvtest::roundTrip());
    EXPECT_TRUE(inOrderUpwards({&main, relatorio.data()}));

    // The window's next question, over the main window, answered.
    caixas.push({q("Return")});
    QTimer::singleShot(0, &main, [] {
        ui::msgBox(q("Selecione o Recibo"), ui::Buttons::Ok, ui::Icon::Information);
    });
    QV_ASSERT_EVENTUALLY(caixas.answered() == 2);
    QV_ASSERT_EVENTUALLY(!QApplication::activeModalWidget() && QApplication::activeWindow());
    ASSERT_TRUE(relatorio && relatorio->isVisible());
    ASSERT_TRUE(qvtest::activate(&main));
    QV_ASSERT_EVENTUALLY(QApplication::activeWindow() == &main);
    ASSERT_NO_FATAL_FAILURE(escolheEmJanelas(main, titulo));
    QV_ASSERT_EVENTUALLY(relatorio && QApplication::activeWindow() == relatorio);
    EXPECT_EQ(caixas.unexpected(), 0);
    relatorio->close();
}

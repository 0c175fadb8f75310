// A document offered on the screen for want of a printer, "Deseja ver o
// documento na tela?" answered Sim on the real box: the report window comes
// in front of the main window; a question the window asks next over the main
// window (as the manual issue asks for the next receipt to rectify) comes in
// front of it, and once it is answered the report window is still reached
// from "Janelas", which brings it forward.

#include "DesktopDay.h"
#include "platform/report/Report.h"
#include "platform/report/frmRelatorio.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPrinterInfo>
#include <QTimer>
#include <gtest/gtest.h>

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
        ASSERT_TRUE(qvtest::clickAt(janelas->mapToGlobal(janelas->actionGeometry(entrada).center())));
        QV_ASSERT_EVENTUALLY(!janelas->isVisible());
    }
};

} // namespace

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
    QTimer::singleShot(0, &main, [&] { impresso = r.printDirect(titulo) == report::Outcome::Done; });
    QV_ASSERT_EVENTUALLY(impresso);
    QPointer<frmRelatorio> relatorio = janela(titulo);
    ASSERT_TRUE(relatorio);
    QV_ASSERT_EVENTUALLY(QApplication::activeWindow() == relatorio);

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

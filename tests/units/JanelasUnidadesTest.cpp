// The two registers as the main window opens them: enabled entries, child
// windows inside the working area, the sub-window refusing to close mid-edit.

#include "units/JanelasUnidades.h"

#include "RegisterWindowFixture.h"
#include "platform/ui/MaskedEdit.h"
#include "shell/mdiQuintavela.h"
#include "units/frmBlocos.h"
#include "units/frmTTipAp.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>

using qvtest::q;

namespace {
using MainWindow = qvtest::RegisterWindowTest;
} // namespace

TEST_F(MainWindow, MenuAndToolbarOpenTheRegistersAsChildWindows)
{
    // The register windows are registered before the main window is built and its actions are
    // triggered.
    registraJanelasUnidades();
    // Group "03" exists so that typing "03" in the block register finds it and enters mode 2.
    base->exec(q("INSERT INTO Grupos (codgrupo, Grupo, Descri) VALUES ('03', 1, 'Torre Sul')"));
    mdiQuintavela main;
    main.Habilita_Menus();
    EXPECT_TRUE(main.action(q("mnuTipAp"))->isEnabled());
    EXPECT_TRUE(main.action(q("mnuBlocos"))->isEnabled());
    EXPECT_TRUE(main.button(3)->isEnabled());
    open(main);

    // The menu entry opens the unit-type register, and toolbar button 3 opens the block register.
    main.action(q("mnuTipAp"))->trigger();
    main.button(3)->trigger();
    auto *tipos = qobject_cast<frmTTipAp *>(main.openChild(q("frmTTipAp")));
    auto *blocos = qobject_cast<frmBlocos *>(main.openChild(q("frmBlocos")));
    ASSERT_TRUE(tipos && blocos);
    ASSERT_EQ(main.mdiArea()->subWindowList().size(), 2);
    EXPECT_EQ(blocos->windowTitle(), q("Tabela de Blocos"));

    ui::ScriptedResponder boxes;
    QMdiSubWindow *sub = main.mdiArea()->currentSubWindow();
    // The last window opened is the current sub-window.
    ASSERT_EQ(sub->widget(), blocos);
    blocos->mskCodigo->setFocus();
    QTest::keyClicks(blocos->mskCodigo, q("03"));
    QTest::keyClick(blocos->mskCodigo, Qt::Key_Return);
    ASSERT_EQ(blocos->modo(), Cadastro::Registro);
    // Closing the sub-window is refused mid-edit, and the same abandon message is shown.
    EXPECT_FALSE(sub->close());
    EXPECT_EQ(boxes.texts(), QStringList{msgCadastro::Abandono});

    blocos->cmdcancelar->click();
    blocos->cmdSair->click();
    // Deferred deletions are run first, so the closed child is really destroyed before openChild
    // is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(main.openChild(q("frmBlocos")), nullptr);
    // Only the unit-type register is left open.
    EXPECT_EQ(main.mdiArea()->subWindowList().size(), 1);
}

// A child window minimised by its frame's button, clicked on a real desktop,
// gives the keyboard back: to the field of the window still shown, or to the
// main window when none is.

#include "DesktopDay.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

using daykit::q;

// The unit register opens only over a unit type.
constexpr const char *UnitType =
    "INSERT INTO TpAp (codigo, descri, rateio) VALUES ('1', 'Tipo', 1)";

struct MinimisedWindow : qvtest::DesktopDay
{
    mdiQuintavela main;

    // "Tabela de Blocos" opened, holding the keyboard, then minimised by a
    // click on its frame's button.
    void minimiseBlocos()
    {
        QMdiSubWindow *sub = qvtest::frameOf(open(main, "mnuBlocos", "frmBlocos"));
        ASSERT_TRUE(sub);
        QV_ASSERT_EVENTUALLY(sub->widget()->isAncestorOf(QApplication::focusWidget()));
        ASSERT_TRUE(qvtest::clickTitleButton(sub, QStyle::SC_TitleBarMinButton));
        QV_ASSERT_EVENTUALLY(sub->isMinimized());
    }
};

} // namespace

// "Tabela de Blocos" over "Cadastro de Apartamentos": minimised, the unit
// window is active again and the digits typed next land in its field.
TEST_F(MinimisedWindow, KeysGoToTheWindowStillShown)
{
    QV_REQUIRE_DESKTOP();
    ASSERT_TRUE(startAsClerk(main, UnitType));
    QWidget *aptos = open(main, "mnuApart", "frmAptos");
    ASSERT_TRUE(aptos);
    auto *campo = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_TRUE(campo && aptos->isAncestorOf(campo));
    ASSERT_NO_FATAL_FAILURE(minimiseBlocos());
    QV_ASSERT_EVENTUALLY(campo->hasFocus());
    EXPECT_EQ(qvtest::frameOf(aptos), main.findChild<QMdiArea *>()->activeSubWindow());
    const QString antes = campo->text();
    ASSERT_TRUE(qvtest::typeText(q("01")));
    QV_EXPECT_EVENTUALLY(campo->text() != antes && campo->text().contains(q("01")));
    EXPECT_TRUE(campo->hasFocus());
}

// The only window minimised: the main window holds the keyboard, no child
// window is active.
TEST_F(MinimisedWindow, TheOnlyWindowGivesTheKeyboardToTheMainWindow)
{
    QV_REQUIRE_DESKTOP();
    ASSERT_TRUE(startAsClerk(main, UnitType));
    ASSERT_NO_FATAL_FAILURE(minimiseBlocos());
    QV_ASSERT_EVENTUALLY(QApplication::focusWidget() == &main);
    EXPECT_EQ(main.findChild<QMdiArea *>()->activeSubWindow(), nullptr);
}

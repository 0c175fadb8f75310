// A child window minimised by its frame's button, clicked on a real desktop,
// gives the keyboard back: to the field of the window still shown, or to the
// main window when none is.

#include "DesktopDay.h"

#include <QCursor>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QStyleOptionTitleBar>

namespace {

using daykit::q;

// The unit register opens only over a unit type.
constexpr const char *UnitType =
    "INSERT INTO TpAp (codigo, descri, rateio) VALUES ('1', 'Tipo', 1)";

QMdiSubWindow *frameOf(QWidget *window)
{
    return window ? qobject_cast<QMdiSubWindow *>(window->parentWidget()) : nullptr;
}

// A click on the frame's minimise button, where the style draws it.
bool clickMinimise(QMdiSubWindow *sub)
{
    QStyleOptionTitleBar opt;
    opt.initFrom(sub);
    opt.subControls = QStyle::SC_All;
    opt.titleBarFlags = sub->windowFlags();
    opt.titleBarState = sub->windowState() | Qt::WindowActive;
    opt.state |= QStyle::State_Active;
    opt.rect =
        QRect(0, 0, sub->width(), sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, sub));
    const QRect button =
        sub->style()->subControlRect(QStyle::CC_TitleBar, &opt, QStyle::SC_TitleBarMinButton, sub);
    if (button.isEmpty())
        return false;
    // The frame finds its button by the pointer's moves: one beside it first,
    // should the pointer already stand there.
    const QPoint at = sub->mapToGlobal(button.center());
    QCursor::setPos(at + QPoint(0, button.height()));
    qvtest::settleOnDesktop();
    return qvtest::clickAt(at);
}

struct MinimisedWindow : qvtest::DesktopDay
{
    mdiQuintavela main;

    // "Tabela de Blocos" opened, holding the keyboard, then minimised by a
    // click on its frame's button.
    void minimiseBlocos()
    {
        QMdiSubWindow *sub = frameOf(open(main, "mnuBlocos", "frmBlocos"));
        ASSERT_TRUE(sub);
        QV_ASSERT_EVENTUALLY(sub->widget()->isAncestorOf(QApplication::focusWidget()));
        ASSERT_TRUE(clickMinimise(sub));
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
    EXPECT_EQ(frameOf(aptos), main.findChild<QMdiArea *>()->activeSubWindow());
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

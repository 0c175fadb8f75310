// A child window minimised by its frame's button, clicked on a real desktop,
// gives the keyboard back: to the field of the window still shown, or to the
// main window when none is.

#include "DesktopDay.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>
#include <QStyleOptionTitleBar>

namespace {

using daykit::q;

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
    return !button.isEmpty() && qvtest::clickAt(sub->mapToGlobal(button.center()));
}

struct MinimisedWindow : qvtest::DesktopDay
{
    mdiQuintavela main;

    // "Tabela de Blocos" opened, holding the keyboard, then minimised by a
    // click on its frame's button: its frame, or null.
    QMdiSubWindow *minimiseBlocos()
    {
        QMdiSubWindow *sub = frameOf(open(main, "mnuBlocos", "frmBlocos"));
        if (!sub || !QTest::qWaitFor([sub] {
                return sub->widget()->isAncestorOf(QApplication::focusWidget());
            })
            || !clickMinimise(sub) || !QTest::qWaitFor([sub] { return sub->isMinimized(); }))
            return nullptr;
        return sub;
    }
};

} // namespace

// "Tabela de Blocos" over "Cadastro de Apartamentos": minimised, the unit
// window is active again and the digits typed next land in its field.
TEST_F(MinimisedWindow, KeysGoToTheWindowStillShown)
{
    QV_REQUIRE_DESKTOP();
    ASSERT_TRUE(startAsClerk(main, daykit::OpenReceiptRows));
    QWidget *aptos = open(main, "mnuApart", "frmAptos");
    ASSERT_TRUE(aptos);
    auto *campo = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_TRUE(campo && aptos->isAncestorOf(campo));
    ASSERT_TRUE(minimiseBlocos());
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
    ASSERT_TRUE(startAsClerk(main, daykit::OpenReceiptRows));
    ASSERT_TRUE(minimiseBlocos());
    QV_ASSERT_EVENTUALLY(QApplication::focusWidget() == &main);
    EXPECT_EQ(main.findChild<QMdiArea *>()->activeSubWindow(), nullptr);
}

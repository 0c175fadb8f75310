// The menu bar's Alt keys on a real desktop, right after a login: the first
// press opens its menu.

#include "DesktopDay.h"

#include <QMenu>
#include <QMenuBar>

namespace {

using daykit::q;

struct MenuKeys : qvtest::DesktopDay
{
    mdiQuintavela main;

    QMenu *menu(const char *name) { return main.menuBar()->findChild<QMenu *>(q(name)); }

    // The menu its title's Alt key opens on the first press; Esc closes it.
    void abrePrimeiraVez(const char *nome, const QString &tecla)
    {
        SCOPED_TRACE(nome);
        QMenu *m = menu(nome);
        ASSERT_TRUE(m);
        ASSERT_TRUE(qvtest::typeKeys({tecla}));
        QV_ASSERT_EVENTUALLY(QApplication::activePopupWidget());
        EXPECT_EQ(QApplication::activePopupWidget(), m)
            << "aberto: " << QApplication::activePopupWidget()->objectName().toStdString();
        while (QWidget *aberto = QApplication::activePopupWidget()) {
            ASSERT_TRUE(qvtest::typeKeys({QStringLiteral("Escape")}));
            QV_ASSERT_EVENTUALLY(QApplication::activePopupWidget() != aberto);
        }
    }
};

} // namespace

// "&Janelas" and "A&juda" share the letter J: the first Alt+J opens the
// first of them on the menu bar, for the clerk and for the administrator.
TEST_F(MenuKeys, AltJRightAfterLoginOpensJanelas)
{
    QV_REQUIRE_DESKTOP();
    ASSERT_TRUE(start(main, q("rita"), q("baixa1")));
    abrePrimeiraVez("mnuJanelas", QStringLiteral("alt+j"));
}

TEST_F(MenuKeys, AltJRightAfterTheAdministratorsLoginOpensJanelas)
{
    QV_REQUIRE_DESKTOP();
    ASSERT_TRUE(start(main, q("Chefe"), q("mestre9")));
    abrePrimeiraVez("mnuJanelas", QStringLiteral("alt+j"));
}

// After "&Mudar Usuário" and the new login, typed into the real login window.
TEST_F(MenuKeys, AltJRightAfterAChangeOfUserOpensJanelas)
{
    QV_REQUIRE_DESKTOP();
    ASSERT_TRUE(start(main, q("rita"), q("baixa1")));
    {
        qvtest::LoginTypist typist(q("rita"), q("baixa1"));
        QAction *mudar = main.action(q("mnuMusu"));
        ASSERT_TRUE(mudar && mudar->isEnabled());
        mudar->trigger();
        ASSERT_TRUE(typist.typed());
    }
    QV_ASSERT_EVENTUALLY(QApplication::activeWindow() == &main);
    abrePrimeiraVez("mnuJanelas", QStringLiteral("alt+j"));
}

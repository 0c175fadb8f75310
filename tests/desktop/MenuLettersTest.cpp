// Alt+letter against the menu bar on a real desktop: a letter two titles share
// opens the first enabled one and, pressed again while it is open, the next
// enabled one round the bar; a disabled title never takes it; a greyed button
// of the active window gives its letter up to the menu that has it.

#include "DesktopDay.h"
#include "platform/ui/ChildWindow.h"
#include "platform/ui/RefusedKey.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <ostream>
#include <string>
#include <vector>

namespace {

using daykit::q;

// The unit register opens only over a unit type.
constexpr const char *UnitType =
    "INSERT INTO TpAp (codigo, descri, rateio) VALUES ('1', 'Tipo', 1)";

// One login of the day and the menus Alt+C and Alt+R open at the first,
// second and third press ("" when none opens).
struct Sessao
{
    const char *login, *senha;
    const char *altC[3], *altR[3];
};

void PrintTo(const Sessao &s, std::ostream *os)
{
    *os << s.login;
}

const Sessao clerk = {"rita",
                      "baixa1",
                      {"mnuCartas", "mnuConfig", "mnuCartas"},
                      {"mnuRecibos", "mnuRel", "mnuRecibos"}};
const Sessao administrator = {
    "Chefe", "mestre9", {"mnuConfig", "mnuConfig", "mnuConfig"}, {"", "", ""}};

struct MenuBarDay : qvtest::DesktopDay
{
    mdiQuintavela main;

    QMenu *menu(const char *name) { return main.menuBar()->findChild<QMenu *>(q(name)); }

    static QString openMenu()
    {
        QWidget *p = QApplication::activePopupWidget();
        return p ? p->objectName() : QString();
    }

    // Esc closes the menu; the bar, left with the keyboard, takes one more.
    void closeMenus()
    {
        while (QApplication::activePopupWidget()) {
            ASSERT_TRUE(qvtest::typeKeys({q("Escape")}));
            // The key's release and the menu's closing run before the next look.
            ASSERT_TRUE(qvtest::roundTrip());
        }
        if (main.menuBar()->hasFocus()) {
            ASSERT_TRUE(qvtest::typeKeys({q("Escape")}));
            // The key's release and the menu bar's leaving run before the
            // next look.
            ASSERT_TRUE(qvtest::roundTrip());
        }
    }

    // The key pressed three times in a row, the menus left open between
    // presses: which menu is open after each.
    void pressThrice(const QString &key, const char *const (&expected)[3])
    {
        SCOPED_TRACE(key.toStdString());
        ui::RefusalRecorder refusals;
        int refused = 0;
        for (int press = 0; press < 3; ++press) {
            SCOPED_TRACE(press + 1);
            ASSERT_TRUE(qvtest::typeKeys({key}));
            if (*expected[press]) {
                QMenu *m = menu(expected[press]);
                ASSERT_TRUE(m);
                QV_ASSERT_EVENTUALLY(QApplication::activePopupWidget() == m);
                EXPECT_EQ(main.menuBar()->activeAction(), m->menuAction());
            } else {
                // Refused aloud; no title, greyed or not, is taken.
                ++refused;
                QV_ASSERT_EVENTUALLY(refusals.count() == refused);
                // A fixed wait, to show an absence: no menu opens late.
                qvtest::settleOnDesktop();
                EXPECT_EQ(openMenu(), QString());
                EXPECT_EQ(main.menuBar()->activeAction(), nullptr);
            }
        }
        closeMenus();
    }
};

struct MenuLetters : MenuBarDay, ::testing::WithParamInterface<std::vector<Sessao>>
{
};

} // namespace

// The day's logins in turn, through "&Mudar Usuário": before a condominium is
// active (the administrator's session) and after.
TEST_P(MenuLetters, SharedLetterGoesRoundTheEnabledTitles)
{
    QV_REQUIRE_DESKTOP();
    const std::vector<Sessao> &sessoes = GetParam();
    ASSERT_TRUE(start(main, q(sessoes.front().login), q(sessoes.front().senha)));
    for (std::size_t i = 0; i < sessoes.size(); ++i) {
        const Sessao &s = sessoes[i];
        SCOPED_TRACE(s.login);
        if (i > 0) {
            qvtest::LoginTypist typist(q(s.login), q(s.senha));
            QAction *mudar = main.action(q("mnuMusu"));
            ASSERT_TRUE(mudar && mudar->isEnabled());
            mudar->trigger();
            ASSERT_TRUE(typist.typed());
            QV_ASSERT_EVENTUALLY(QApplication::activeWindow() == &main);
            // The window manager's last focus messages run before the keys.
            ASSERT_TRUE(qvtest::roundTrip());
        }
        pressThrice(q("alt+c"), s.altC);
        pressThrice(q("alt+r"), s.altR);
    }
}

INSTANTIATE_TEST_SUITE_P(Logins, MenuLetters,
                         ::testing::Values(std::vector<Sessao>{clerk, administrator},
                                           std::vector<Sessao>{administrator, clerk}),
                         [](const auto &info) {
                             std::string name;
                             for (const Sessao &s : info.param)
                                 name += std::string(name.empty() ? "" : "Then") + s.login;
                             return name;
                         });

namespace {

// A window at rest with a greyed button, and the menu its letter belongs to.
struct BotaoCinza
{
    const char *entrada, *janela, *botao, *tecla, *menu;
};

const BotaoCinza botoesCinza[] = {
    {"mnuEventos", "frmTEventos", "cmdApagar", "alt+a", "mnuArquivo"},
    {"mnuApart", "frmAptos", "cmdMoradores", "alt+m", "mnuMovimento"},
};

struct GreyedButtons : MenuBarDay
{
};

} // namespace

// The menu opens at the first press; Esc gives the focus back to the field,
// which took no letter.
TEST_F(GreyedButtons, GreyedButtonGivesItsLetterToTheMenu)
{
    QV_REQUIRE_DESKTOP();
    ASSERT_TRUE(startAsClerk(main, UnitType));
    for (const BotaoCinza &b : botoesCinza) {
        SCOPED_TRACE(b.janela);
        QWidget *janela = open(main, b.entrada, b.janela);
        ASSERT_TRUE(janela);
        auto *botao = janela->findChild<QAbstractButton *>(q(b.botao));
        ASSERT_TRUE(botao);
        ASSERT_FALSE(botao->isEnabled());
        auto *campo = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_TRUE(campo && janela->isAncestorOf(campo));
        const QString texto = campo->text();

        ASSERT_TRUE(qvtest::typeKeys({q(b.tecla)}));
        QV_ASSERT_EVENTUALLY(QApplication::activePopupWidget() == menu(b.menu));
        closeMenus();
        QV_EXPECT_EVENTUALLY(campo->hasFocus());
        EXPECT_EQ(campo->text(), texto);
        ui::closeWindow(janela);
        // The closed window's last events run before the next one opens.
        ASSERT_TRUE(qvtest::roundTrip());
    }
}

// The keyboard taken out of a register's key without the operator leaving
// it, on a real desktop, comes back to the key as it was: "12" half-typed,
// the "3" typed next makes "123", whatever took it away (the main window
// iconified and brought back, the window reached again by Ctrl+Tab,
// Ctrl+Shift+Tab or "Janelas" and shown maximised by the area, the only
// window shown minimised and reached by Ctrl+Tab). After a box the key is
// entered again, its text selected for the correction. A Tab never rests on
// a window's frame, so a maximise after a round of Tabs gives the keyboard
// back to the field that had it, not to the control after it.

#include "DesktopDay.h"
#include "shell/Cadastro.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <string>

namespace {

using daykit::q;

// The unit register opens only over a unit type.
constexpr const char *UnitType =
    "INSERT INTO TpAp (codigo, descri, rateio) VALUES ('1', 'Tipo', 1)";

// What takes the keyboard out of the unit register's key, and gives it back.
enum class Via {
    MainIconified,               // the window manager's Iconify, then activate
    MainIconifiedChildMaximised, // the same with the register maximised
    ShowDesktopTwice,            // the window manager's "show desktop", twice
    CtrlTab,                     // to "Tabela de Blocos" and back
    CtrlTabFromMaximised,        // back from "Tabela de Blocos" maximised
    CtrlShiftTabFromMaximised,
    JanelasFromMaximised,
};

struct GivenBackField : qvtest::DesktopDay
{
    mdiQuintavela main;
    QWidget *blocos = nullptr;
    QMdiSubWindow *subBlocos = nullptr;
    QMdiSubWindow *sub = nullptr;
    QPointer<QLineEdit> chave;

    QMdiSubWindow *ativa() const { return main.findChild<QMdiArea *>()->activeSubWindow(); }

    // "Tabela de Blocos" when asked, then the unit register over it, "12"
    // typed into its key.
    void abre(bool comBlocos)
    {
        ASSERT_TRUE(startAsClerk(main, UnitType));
        if (comBlocos) {
            blocos = open(main, "mnuBlocos", "frmBlocos");
            ASSERT_TRUE(blocos);
            subBlocos = qvtest::frameOf(blocos);
        }
        auto *aptos = qobject_cast<Cadastro *>(open(main, "mnuApart", "frmAptos"));
        ASSERT_TRUE(aptos);
        sub = qvtest::frameOf(aptos);
        ASSERT_TRUE(sub);
        chave = aptos->campoChave();
        QV_ASSERT_EVENTUALLY(chave->hasFocus());
        ASSERT_TRUE(qvtest::typeText(q("12")));
        QV_ASSERT_EVENTUALLY(chave->text() == q("12"));
    }

    void maximiza(QMdiSubWindow *frame)
    {
        ASSERT_TRUE(qvtest::clickFrameButton(frame, QStyle::SC_TitleBarMaxButton));
        QV_ASSERT_EVENTUALLY(frame->isMaximized()
                             && frame->widget()->isAncestorOf(QApplication::focusWidget()));
    }

    // The key has the keyboard back, in the active window: "3" then lands
    // after what was typed (the keys ends in it either way).
    void continua(const char *esperado)
    {
        QV_ASSERT_EVENTUALLY(main.isActiveWindow() && ativa() == sub && chave && chave->hasFocus());
        ASSERT_TRUE(qvtest::typeText(q("3")));
        QV_ASSERT_EVENTUALLY(!chave || chave->text().endsWith(u'3'));
        ASSERT_TRUE(chave);
        EXPECT_EQ(chave->text(), q(esperado));
        EXPECT_TRUE(chave->hasFocus());
    }

    // From the register to "Tabela de Blocos", maximised when asked.
    void paraBlocos(bool maximizada)
    {
        ASSERT_TRUE(qvtest::typeKeys({q("ctrl+Tab")}));
        QV_ASSERT_EVENTUALLY(ativa() == subBlocos
                             && blocos->isAncestorOf(QApplication::focusWidget()));
        if (maximizada) {
            ASSERT_NO_FATAL_FAILURE(maximiza(subBlocos));
        }
    }

    void leva(Via via)
    {
        switch (via) {
        case Via::MainIconifiedChildMaximised:
            ASSERT_NO_FATAL_FAILURE(maximiza(sub));
            [[fallthrough]];
        case Via::MainIconified:
            ASSERT_NO_FATAL_FAILURE(qvtest::iconifyAndBringBack(&main));
            return;
        case Via::ShowDesktopTwice:
            ASSERT_NO_FATAL_FAILURE(qvtest::showDesktopTwice(&main));
            return;
        case Via::CtrlTab:
            ASSERT_NO_FATAL_FAILURE(paraBlocos(false));
            ASSERT_TRUE(qvtest::typeKeys({q("ctrl+Tab")}));
            return;
        case Via::CtrlTabFromMaximised:
            ASSERT_NO_FATAL_FAILURE(paraBlocos(true));
            ASSERT_TRUE(qvtest::typeKeys({q("ctrl+Tab")}));
            return;
        case Via::CtrlShiftTabFromMaximised:
            ASSERT_NO_FATAL_FAILURE(paraBlocos(true));
            ASSERT_TRUE(qvtest::typeKeys({q("ctrl+shift+Tab")}));
            return;
        case Via::JanelasFromMaximised:
            ASSERT_NO_FATAL_FAILURE(paraBlocos(true));
            ASSERT_NO_FATAL_FAILURE(chooseInJanelas(main, sub));
            return;
        }
    }
};

struct GivenBackBy : GivenBackField, ::testing::WithParamInterface<Via>
{
};

} // namespace

// "12" half-typed in the key, the keyboard taken away and given back: no
// box, the key holds "12" unselected, and the "3" typed next makes "123".
TEST_P(GivenBackBy, TheNextDigitGoesOnAfterTheHalfTypedKey)
{
    QV_REQUIRE_DESKTOP();
    const Via via = GetParam();
    const bool comBlocos = via != Via::MainIconified && via != Via::MainIconifiedChildMaximised
                           && via != Via::ShowDesktopTwice;
    ASSERT_NO_FATAL_FAILURE(abre(comBlocos));
    qvtest::KeysOnBoxes caixas;
    ASSERT_NO_FATAL_FAILURE(leva(via));
    ASSERT_NO_FATAL_FAILURE(continua("123"));
    if (via != Via::CtrlTab && via != Via::MainIconified && via != Via::ShowDesktopTwice) {
        EXPECT_TRUE(sub->isMaximized());
    }
    EXPECT_EQ(caixas.answered(), 0) << caixas.texts().join(u'|').toStdString();
}

namespace {
std::string nomeDe(const ::testing::TestParamInfo<Via> &info)
{
    static const char *const nomes[] = {
        "MainIconified",        "MainIconifiedChildMaximised", "ShowDesktopTwice",    "CtrlTab",
        "CtrlTabFromMaximised", "CtrlShiftTabFromMaximised",   "JanelasFromMaximised"};
    return nomes[int(info.param)];
}
} // namespace

INSTANTIATE_TEST_SUITE_P(Ways, GivenBackBy,
                         ::testing::Values(Via::MainIconified, Via::MainIconifiedChildMaximised,
                                           Via::ShowDesktopTwice, Via::CtrlTab,
                                           Via::CtrlTabFromMaximised,
                                           Via::CtrlShiftTabFromMaximised,
                                           Via::JanelasFromMaximised),
                         nomeDe);

// The only window shown minimised: the main window holds the keyboard and no
// child is active. Ctrl+Tab brings the register back, the keyboard in its
// key as it was.
TEST_F(GivenBackField, CtrlTabBringsBackTheOnlyWindowMinimised)
{
    QV_REQUIRE_DESKTOP();
    ASSERT_NO_FATAL_FAILURE(abre(false));
    ASSERT_TRUE(qvtest::clickTitleButton(sub, QStyle::SC_TitleBarMinButton));
    QV_ASSERT_EVENTUALLY(sub->isMinimized() && QApplication::focusWidget() == &main);
    ASSERT_EQ(ativa(), nullptr);
    ASSERT_TRUE(qvtest::typeKeys({q("ctrl+Tab")}));
    QV_ASSERT_EVENTUALLY(!sub->isMinimized());
    ASSERT_NO_FATAL_FAILURE(continua("123"));
}

// A box shown over the register maximised while its key holds "12": once
// it is answered, the key is entered again, its text selected, and the "3"
// typed next replaces it.
TEST_F(GivenBackField, ABoxAfterAMaximiseSelectsTheKeyAgain)
{
    QV_REQUIRE_DESKTOP();
    ASSERT_NO_FATAL_FAILURE(abre(false));
    ASSERT_NO_FATAL_FAILURE(maximiza(sub));
    QV_ASSERT_EVENTUALLY(chave->hasFocus());
    qvtest::KeysOnBoxes caixas;
    caixas.push({q("Return")});
    QTimer::singleShot(0, &main,
                       [] { ui::msgBox(q("Aviso"), ui::Buttons::Ok, ui::Icon::Information); });
    QV_ASSERT_EVENTUALLY(caixas.answered() == 1);
    ASSERT_NO_FATAL_FAILURE(continua("3"));
    EXPECT_EQ(caixas.unexpected(), 0);
}

// "Tabela de Blocos" with "1" in its code: the operator tabs once round the
// window, back to the code, the keyboard never resting on the window's frame,
// and maximises it. The keyboard comes back to the code, not to the control
// after it, and the "2" typed next lands there.
TEST_F(GivenBackField, AMaximiseAfterTabbingRoundGivesTheFieldBack)
{
    QV_REQUIRE_DESKTOP();
    ASSERT_TRUE(startAsClerk(main, UnitType));
    blocos = open(main, "mnuBlocos", "frmBlocos");
    ASSERT_TRUE(blocos);
    subBlocos = qvtest::frameOf(blocos);
    auto *codigo = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_TRUE(codigo && blocos->isAncestorOf(codigo));
    ASSERT_TRUE(qvtest::typeText(q("1")));
    QV_ASSERT_EVENTUALLY(codigo->text().startsWith(u'1'));
    bool noQuadro = false;
    {
        // Watched while the Tabs go round, and no longer.
        QObject vigia;
        QObject::connect(qApp, &QApplication::focusChanged, &vigia,
                         [&noQuadro, this](QWidget *, QWidget *agora) {
                             noQuadro = noQuadro || agora == subBlocos;
                         });
        ASSERT_NO_FATAL_FAILURE(tabRound(codigo));
    }
    EXPECT_FALSE(noQuadro);
    ASSERT_TRUE(qvtest::clickFrameButton(subBlocos, QStyle::SC_TitleBarMaxButton));
    QV_ASSERT_EVENTUALLY(subBlocos->isMaximized() && codigo->hasFocus());
    ASSERT_TRUE(qvtest::typeText(q("2")));
    QV_ASSERT_EVENTUALLY(codigo->text().contains(u'2'));
    EXPECT_TRUE(codigo->hasFocus());
}

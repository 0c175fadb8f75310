// A child window shown again after it was minimised, on a real desktop: by
// its frame's button or by the "Janelas" menu it takes the keyboard back on
// the field it had, a grid cell's open editor included. A minimise that would
// hide a refused amount is refused first, the window staying as it was. And
// the first click after refused keystrokes moves the grid's cell.

#include "DesktopDay.h"
#include "platform/ui/RefusedKey.h"
#include "platform/ui/SortableList.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>

namespace {

using daykit::q;

// The budget's accounts, its third one an amount of 100,00; the unit types
// of the adjustment.
constexpr const char *Rows =
    "INSERT INTO Plano (codigo, nome, tipo, classe, sintetico, po2603) VALUES "
    "('01.', 'Receitas', 'R', 'O', 1, 0), ('01.001', 'Taxa de condomínio', 'R', 'O', 0, 0), "
    "('01.002', 'Multas', 'R', 'E', 0, 1000000);"
    "UPDATE Parametros SET mes_movpo = '03/2026';"
    "INSERT INTO TpAp (codigo, descri, rateio) VALUES ('1', 'Tipo Um', 0.5), ('2', 'Cobertura', "
    "1.25), "
    "('3', 'Loja', 2);";

const char *const ValorInvalido = "Digite um valor válido, como 1.234,56 !";

// How the operator brings the minimised budget back.
enum class Route { FrameButton, JanelasMenu };

struct RestoredWindow : qvtest::DesktopDay
{
    mdiQuintavela main;
    QWidget *blocos = nullptr;
    QWidget *orcamento = nullptr;
    QMdiSubWindow *sub = nullptr;
    QTableView *grade = nullptr;
    QModelIndex celula;

    // "Tabela de Blocos", then the budget over it, its amount of "Multas"
    // being edited: the text typed with its keys.
    void openBudget(const QString &typed)
    {
        ASSERT_TRUE(startAsClerk(main, Rows));
        blocos = open(main, "mnuBlocos", "frmBlocos");
        ASSERT_TRUE(blocos);
        orcamento = open(main, "mnuDigitpo", "frmMovpo");
        ASSERT_TRUE(orcamento);
        sub = qvtest::frameOf(orcamento);
        ASSERT_TRUE(sub);
        grade = orcamento->findChild<ui::SortableList *>(q("tdgPlano"))->view();
        celula = grade->model()->index(2, 5);
        ASSERT_EQ(celula.data().toString(), q("100,00"));
        grade->setFocus();
        grade->setCurrentIndex(celula);
        QV_ASSERT_EVENTUALLY(grade->hasFocus());
        ASSERT_TRUE(qvtest::typeText(typed));
        QV_ASSERT_EVENTUALLY(editor() && editor()->hasFocus() && editor()->text() == typed);
    }

    QLineEdit *editor() const { return qobject_cast<QLineEdit *>(grade->indexWidget(celula)); }
};

struct RestoredBy : RestoredWindow, ::testing::WithParamInterface<Route>
{
};

} // namespace

// The budget minimised while a valid amount is being typed: the keyboard
// goes to "Tabela de Blocos". Shown again, the budget is the active window,
// no longer minimised, and the keys typed next go on into the amount's
// editor; a Tab from the amount they make refused shows the refusal, the
// editor keeping its text and the focus.
TEST_P(RestoredBy, TheKeysGoOnIntoTheFieldItHad)
{
    QV_REQUIRE_DESKTOP();
    ASSERT_NO_FATAL_FAILURE(openBudget(q("12")));
    const QPointer<QLineEdit> campo = editor();
    ASSERT_TRUE(qvtest::clickTitleButton(sub, QStyle::SC_TitleBarMinButton));
    QV_ASSERT_EVENTUALLY(sub->isMinimized() && blocos->isAncestorOf(QApplication::focusWidget()));

    if (GetParam() == Route::FrameButton)
        ASSERT_TRUE(qvtest::clickTitleButton(sub, QStyle::SC_TitleBarNormalButton));
    else
        ASSERT_NO_FATAL_FAILURE(chooseInJanelas(main, sub));
    QV_ASSERT_EVENTUALLY(!sub->isMinimized()
                         && main.findChild<QMdiArea *>()->activeSubWindow() == sub);
    ASSERT_TRUE(campo);
    ASSERT_EQ(editor(), campo);
    ASSERT_TRUE(qvtest::typeText(q(",3,4")));
    QV_ASSERT_EVENTUALLY(campo->text() == q("12,3,4"));
    EXPECT_TRUE(campo->hasFocus());

    qvtest::KeysOnBoxes caixas;
    caixas.push({q("Return")});
    ASSERT_TRUE(qvtest::typeKeys({q("Tab")}));
    QV_ASSERT_EVENTUALLY(caixas.answered() == 1);
    QV_ASSERT_EVENTUALLY(QApplication::activeWindow() == &main && campo && campo->hasFocus());
    EXPECT_EQ(caixas.texts(), QStringList{q(ValorInvalido)});
    EXPECT_EQ(caixas.unexpected(), 0);
    EXPECT_EQ(editor(), campo);
    EXPECT_EQ(campo->text(), q("12,3,4"));
    EXPECT_EQ(grade->currentIndex(), celula);
}

INSTANTIATE_TEST_SUITE_P(Routes, RestoredBy,
                         ::testing::Values(Route::FrameButton, Route::JanelasMenu),
                         [](const ::testing::TestParamInfo<Route> &info) {
                             return std::string(info.param == Route::FrameButton ? "FrameButton"
                                                                                 : "JanelasMenu");
                         });

// A refused amount in the budget's editor: the minimise asks first, the box
// shown over the budget, which never shrinks; the editor keeps its text and
// the focus. The edit dropped with Esc, the budget minimises.
TEST_F(RestoredWindow, AMinimiseIsRefusedWhileTheAmountIs)
{
    QV_REQUIRE_DESKTOP();
    ASSERT_NO_FATAL_FAILURE(openBudget(q("12,3,4")));
    const QPointer<QLineEdit> campo = editor();
    bool encolheu = false;
    QObject::connect(sub, &QMdiSubWindow::windowStateChanged, sub,
                     [&encolheu](Qt::WindowStates, Qt::WindowStates now) {
                         encolheu = encolheu || (now & Qt::WindowMinimized);
                     });
    {
        qvtest::KeysOnBoxes caixas;
        caixas.push({q("Return")});
        ASSERT_TRUE(qvtest::clickTitleButton(sub, QStyle::SC_TitleBarMinButton));
        QV_ASSERT_EVENTUALLY(caixas.answered() == 1);
        QV_ASSERT_EVENTUALLY(QApplication::activeWindow() == &main && campo && campo->hasFocus());
        // A fixed wait, to show an absence: no second box comes.
        qvtest::settleOnDesktop();
        EXPECT_EQ(caixas.texts(), QStringList{q(ValorInvalido)});
        EXPECT_EQ(caixas.unexpected(), 0);
    }
    EXPECT_FALSE(encolheu);
    EXPECT_FALSE(sub->isMinimized());
    EXPECT_EQ(main.findChild<QMdiArea *>()->activeSubWindow(), sub);
    ASSERT_EQ(editor(), campo);
    EXPECT_EQ(campo->text(), q("12,3,4"));
    EXPECT_TRUE(campo->hasFocus());
    EXPECT_EQ(grade->currentIndex(), celula);

    ASSERT_TRUE(qvtest::typeKeys({q("Escape")}));
    QV_ASSERT_EVENTUALLY(!editor());
    ASSERT_TRUE(qvtest::clickTitleButton(sub, QStyle::SC_TitleBarMinButton));
    QV_EXPECT_EVENTUALLY(sub->isMinimized());
}

namespace {

// A cell clicked after refused keystrokes in the adjustment by unit type.
struct Clique
{
    int linha, coluna;
};

struct ClickAfterRefusedKeys : qvtest::DesktopDay, ::testing::WithParamInterface<Clique>
{
};

} // namespace

// "123" typed into a due day of the adjustment by unit type: the "3" is
// refused aloud, with its hint under the cell, and "12" stays in the editor.
// The first click on another cell moves there at once, the day going into
// its cell.
TEST_P(ClickAfterRefusedKeys, TheFirstClickMoves)
{
    QV_REQUIRE_DESKTOP();
    mdiQuintavela w;
    ASSERT_TRUE(startAsClerk(w, Rows));
    QWidget *janela = open(w, "mnuAjhon", "frmAjTxVcto");
    ASSERT_TRUE(janela);
    janela->findChild<QTabWidget *>(q("SSTab1"))->setCurrentIndex(1);
    auto *v = janela->findChild<QTableWidget *>(q("tdgAjuste"));
    ASSERT_TRUE(v);
    const QModelIndex celula = v->model()->index(0, 6);
    const QModelIndex outra = v->model()->index(GetParam().linha, GetParam().coluna);
    ASSERT_TRUE(outra.isValid());
    v->setFocus();
    v->setCurrentIndex(celula);
    QV_ASSERT_EVENTUALLY(v->hasFocus());
    ASSERT_TRUE(qvtest::typeKeys({q("1"), q("2"), q("3")}));
    QPointer<QLineEdit> editor;
    QV_ASSERT_EVENTUALLY((editor = qobject_cast<QLineEdit *>(v->indexWidget(celula)))
                         && editor->text() == q("12") && !ui::shownRefusalHint().isEmpty());
    // The keys have all arrived: the "3" was refused, not still on its way
    // (a fixed wait, to show an absence).
    qvtest::settleOnDesktop();
    ASSERT_EQ(editor->text(), q("12"));

    qvtest::KeysOnBoxes caixas;
    ASSERT_TRUE(qvtest::clickAt(v->viewport()->mapToGlobal(v->visualRect(outra).center())));
    QV_ASSERT_EVENTUALLY(v->currentIndex() == outra);
    EXPECT_FALSE(editor);
    EXPECT_EQ(celula.data().toString(), q("12"));
    EXPECT_EQ(caixas.answered(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cells, ClickAfterRefusedKeys,
                         ::testing::Values(Clique{1, 6}, Clique{0, 3}, Clique{2, 7}),
                         [](const ::testing::TestParamInfo<Clique> &info) {
                             return "Row" + std::to_string(info.param.linha) + "Column"
                                    + std::to_string(info.param.coluna);
                         });

// Every key that moves a grid's current cell, pressed on a real desktop after
// a refused value: one box, answered with a key, and the editor stays with its
// text and the focus on the same cell; the row keeps what it stored. The
// opening balances, the budget and the adjustment by unit type.

#include "DesktopDay.h"
#include "platform/ui/ChildWindow.h"
#include "platform/ui/SortableList.h"

#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>

namespace {

using daykit::q;

// A chart of accounts with the middle row typed into, three unit types.
constexpr const char *Rows =
    "INSERT INTO Plano (codigo, nome, tipo, classe, sintetico, sf03, po2603) VALUES "
    "('01.', 'Receitas', 'R', 'O', 1, 0, 0), ('01.001', 'Taxa de condomínio', 'R', 'O', 0, 0, 0), "
    "('01.002', 'Multas', 'R', 'E', 0, 1000000, 1000000), ('02.', 'Despesas', 'D', 'O', 1, 0, 0), "
    "('02.001', 'Água', 'D', 'O', 0, 0, 0);"
    "UPDATE Parametros SET mes_movsaldini = '03/2026', ano_cheioSaldini = 0, mes_movpo = '03/2026';"
    "INSERT INTO TpAp (codigo, descri, rateio) VALUES ('1', 'Tipo Um', 0.5), "
    "('2', 'Cobertura', 1.25), ('3', 'Loja', 2);"
    "INSERT INTO Aptos (codigo, tapto, situ, honor, diavcto) VALUES "
    "('010101', '1', 'A', 1000000, '10'), ('020101', '2', 'A', 2000000, '15');";

QTableView *plano(QWidget *w)
{
    return w->findChild<ui::SortableList *>(q("tdgPlano"))->view();
}

QTableView *ajuste(QWidget *w)
{
    w->findChild<QTabWidget *>(q("SSTab1"))->setCurrentIndex(1);
    return w->findChild<QTableWidget *>(q("tdgAjuste"));
}

// One grid: how it is reached, the middle cell typed into (each key below
// would move off it) and what refuses the text typed there.
struct Grade
{
    const char *menu, *janela;
    QTableView *(*vista)(QWidget *);
    int linha, coluna;
    const char *digitado, *mostrado, *recusa;
    const char *guardado; // what the database holds of the cell's row
};

const Grade grades[] = {
    {"mnuSaldini", "frmMovSaldini", plano, 2, 5, "12,3,4", "100,00",
     "Digite um valor válido, como 1.234,56 !", "SELECT sf03 FROM Plano WHERE codigo = '01.002'"},
    {"mnuDigitpo", "frmMovpo", plano, 2, 5, "45,6,7", "100,00",
     "Digite um valor válido, como 1.234,56 !", "SELECT po2603 FROM Plano WHERE codigo = '01.002'"},
    {"mnuAjhon", "frmAjTxVcto", ajuste, 1, 6, "45", "",
     "O campo \"Vc.\" não aceita 45: informe um valor de 1 a 31 !",
     "SELECT group_concat(diavcto) FROM Aptos"},
};

// The keys that move the current cell, as xdotool names them.
const char *const teclas[] = {"Down", "Up", "Next", "Prior", "ctrl+Home", "ctrl+End"};

QStringList keysOf(const QString &text)
{
    QStringList keys;
    for (const QChar c : text)
        keys << (c == u',' ? q("comma") : QString(c));
    return keys;
}

struct GridKeys : qvtest::DesktopDay
{
};

} // namespace

TEST_F(GridKeys, NoKeyThatMovesTheCellDropsARefusedValue)
{
    QV_REQUIRE_DESKTOP();
    mdiQuintavela w;
    ASSERT_TRUE(startAsClerk(w, Rows));
    db::Connection base(Conexao_Condominio(7));

    for (const Grade &g : grades) {
        SCOPED_TRACE(g.janela);
        QWidget *janela = open(w, g.menu, g.janela);
        ASSERT_TRUE(janela);
        QTableView *v = g.vista(janela);
        // The window's activation and focus have come before its grid is used.
        ASSERT_TRUE(qvtest::roundTrip());
        const QVariant antes = base.scalar(q(g.guardado));
        const QModelIndex celula = v->model()->index(g.linha, g.coluna);
        ASSERT_EQ(celula.data().toString(), q(g.mostrado));

        for (const char *tecla : teclas) {
            SCOPED_TRACE(tecla);
            v->setFocus();
            v->setCurrentIndex(celula);
            // The focus set here, and the last Escape's release, have run
            // before keys come.
            ASSERT_TRUE(qvtest::roundTrip());
            ASSERT_TRUE(qvtest::typeKeys(keysOf(q(g.digitado))));
            QPointer<QLineEdit> editor;
            QV_ASSERT_EVENTUALLY((editor = qobject_cast<QLineEdit *>(v->indexWidget(celula)))
                                 && editor->text() == q(g.digitado));

            qvtest::KeysOnBoxes caixas;
            caixas.push({q("Return")});
            ASSERT_TRUE(qvtest::typeKeys({q(tecla)}));
            QV_ASSERT_EVENTUALLY(caixas.answered() == 1);
            QV_ASSERT_EVENTUALLY(QApplication::activeWindow() == &w && editor
                                 && editor->hasFocus());
            // A fixed wait, to show an absence: no second box comes.
            qvtest::settleOnDesktop();
            EXPECT_EQ(caixas.texts(), QStringList{q(g.recusa)});
            EXPECT_EQ(caixas.unexpected(), 0);
            ASSERT_EQ(v->indexWidget(celula), editor);
            EXPECT_EQ(editor->text(), q(g.digitado));
            EXPECT_EQ(v->currentIndex(), celula);
            EXPECT_TRUE(editor->hasFocus());
            EXPECT_EQ(base.scalar(q(g.guardado)), antes);

            // Esc drops the edit: the cell shows what it held.
            ASSERT_TRUE(qvtest::typeKeys({q("Escape")}));
            QV_ASSERT_EVENTUALLY(!v->indexWidget(celula));
            EXPECT_EQ(celula.data().toString(), q(g.mostrado));
            EXPECT_EQ(base.scalar(q(g.guardado)), antes);
        }
        ui::closeWindow(janela);
        // The closed window's last events run before the next one opens.
        ASSERT_TRUE(qvtest::roundTrip());
    }
}

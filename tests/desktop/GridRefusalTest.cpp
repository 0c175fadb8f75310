// A refused value typed into a grid keeps its editor and its text on a real
// desktop, however often the operator clicks another cell: the opening
// balances, the budget and the adjustment by unit type, each opened inside the
// main window, the boxes shown for real and answered with a key.

#include "VirtualDesktop.h"
#include "app/DayKit.h"
#include "platform/db/Database.h"
#include "platform/ui/ChildWindow.h"
#include "platform/ui/SortableList.h"
#include "support/CaixaReal.h"

#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <functional>

using daykit::q;

namespace {

struct GridRefusal : ::testing::Test
{
    qvtest::ProgramFolder folder;
    QString con7;

    void SetUp() override
    {
        QV_REQUIRE_DESKTOP();
        daykit::installDay();
        con7 = folder.makeCondominium(7);
        db::Connection sys(folder.systemConnection());
        sys.exec(q("INSERT INTO Clientes (codigo, nome) VALUES (7, 'Residencial Solar')"));
        sys.exec(q("INSERT INTO Usuarios (codigo, nome, senha, impressora, empat, cfadi) "
                   "VALUES (1, 'MARIA', ?, 'L', 7, 1)"),
                 {Transforma_Senha(q("sol123"))});
        db::Connection base(con7);
        base.execRaw(
            q("INSERT INTO Plano (codigo, nome, tipo, classe, sintetico, sf03, po2603) VALUES "
              "('01.', 'Receitas', 'R', 'O', 1, 0, 0), "
              "('01.001', 'Taxa de condomínio', 'R', 'O', 0, 0, 0), "
              "('01.002', 'Multas', 'R', 'E', 0, 1000000, 1000000), "
              "('02.', 'Despesas', 'D', 'O', 1, 0, 0), ('02.001', 'Água', 'D', 'O', 0, 0, 0);"
              "UPDATE Parametros SET mes_movsaldini = '03/2026', ano_cheioSaldini = 0, "
              "mes_movpo = '03/2026';"
              "INSERT INTO TpAp (codigo, descri, rateio) VALUES ('1', 'Tipo Um', 0.5), "
              "('2', 'Cobertura', 1.25);"
              "INSERT INTO Aptos (codigo, tapto, situ, honor, diavcto) VALUES "
              "('010101', '1', 'A', 1000000, '10'), ('020101', '2', 'A', 2000000, '15');"));
    }

    void TearDown() override
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        gErros.limpa();
    }

    void login(mdiQuintavela &w)
    {
        ui::ModalScript script({[](QDialog *d) {
            QApplication::setActiveWindow(d);
            daykit::type(d, "txtlogin", q("maria"));
            daykit::type(d, "txtsenha", q("sol123"));
        }});
        ASSERT_TRUE(w.startup(folder.path()));
    }
};

// One grid: how it is reached, its cell and what refuses the text typed there.
struct Grade
{
    const char *menu, *janela;
    // The grid's view, its tab page brought forward.
    std::function<QTableView *(QWidget *)> vista;
    int linha, coluna;     // the cell typed into
    int outraLinha, outra; // the cell clicked
    QStringList teclas;    // the refused text, as keys
    const char *digitado, *mostrado;
    QString recusa;
    const char *gravar;   // the Alt key of the window's save
    const char *guardado; // what the database holds of the cell's row
};

QTableView *plano(QWidget *w)
{
    return w->findChild<ui::SortableList *>(q("tdgPlano"))->view();
}

QTableView *ajuste(QWidget *w)
{
    w->findChild<QTabWidget *>(q("SSTab1"))->setCurrentIndex(1);
    return w->findChild<QTableWidget *>(q("tdgAjuste"));
}

} // namespace

// Clicked away twice, by a click on another cell, then asked to save with its
// Alt key: each time the box says why, and the editor stays with the text
// typed and the focus; the row keeps its stored value. Esc then drops it.
TEST_F(GridRefusal, RefusedValueKeepsItsEditorThroughClicksOnAnotherCell)
{
    QV_REQUIRE_DESKTOP();
    const QString valorInvalido = q("Digite um valor válido, como 1.234,56 !");
    const QStringList dozeTresQuatro = {q("1"), q("2"), q("comma"), q("3"), q("comma"), q("4")};
    const Grade grades[] = {
        {"mnuSaldini", "frmMovSaldini", plano, 2, 5, 4, 5, dozeTresQuatro, "12,3,4", "100,00",
         valorInvalido, "alt+g", "SELECT sf03 FROM Plano WHERE codigo = '01.002'"},
        {"mnuDigitpo", "frmMovpo", plano, 2, 5, 4, 5, dozeTresQuatro, "12,3,4", "100,00",
         valorInvalido, "alt+g", "SELECT po2603 FROM Plano WHERE codigo = '01.002'"},
        {"mnuAjhon",
         "frmAjTxVcto",
         ajuste,
         0,
         6,
         1,
         3,
         {q("4"), q("5")},
         "45",
         "",
         q("O campo \"Vc.\" não aceita 45: informe um valor de 1 a 31 !"),
         "alt+a",
         "SELECT group_concat(diavcto) FROM Aptos"},
    };
    mdiQuintavela w;
    login(w);
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(qvtest::waitForActive(&w));
    db::Connection base(con7);

    for (const Grade &g : grades) {
        SCOPED_TRACE(g.janela);
        QAction *menu = w.action(q(g.menu));
        ASSERT_TRUE(menu && menu->isEnabled());
        menu->trigger();
        qvtest::assenta();
        QWidget *janela = w.openChild(q(g.janela));
        ASSERT_TRUE(janela);
        QTableView *v = g.vista(janela);
        qvtest::assenta();
        const QVariant antes = base.scalar(q(g.guardado));
        const QModelIndex celula = v->model()->index(g.linha, g.coluna);
        const QModelIndex outra = v->model()->index(g.outraLinha, g.outra);
        ASSERT_EQ(celula.data().toString(), q(g.mostrado));
        v->setFocus();
        v->setCurrentIndex(celula);
        qvtest::assenta();
        ASSERT_TRUE(qvtest::typeKeys(g.teclas));
        QLineEdit *editor = nullptr;
        QV_ASSERT_EVENTUALLY((editor = qobject_cast<QLineEdit *>(v->indexWidget(celula)))
                             && editor->text() == q(g.digitado));

        qvtest::CaixasReais caixas({ui::Answer::Ok, ui::Answer::Ok, ui::Answer::Ok});
        const auto confere = [&](int caixa, const char *como) {
            SCOPED_TRACE(como);
            QV_ASSERT_EVENTUALLY(caixas.textos().size() == caixa);
            qvtest::voltaAJanela(&w);
            EXPECT_EQ(caixas.textos().value(caixa - 1), g.recusa);
            ASSERT_EQ(v->indexWidget(celula), editor);
            EXPECT_TRUE(editor->isVisible());
            EXPECT_EQ(editor->text(), q(g.digitado));
            EXPECT_EQ(v->currentIndex(), celula);
            QV_EXPECT_EVENTUALLY(editor->hasFocus());
            EXPECT_EQ(base.scalar(q(g.guardado)), antes);
        };
        for (int vez = 1; vez <= 2; ++vez) {
            ASSERT_TRUE(qvtest::clickAt(v->viewport()->mapToGlobal(v->visualRect(outra).center())));
            confere(vez, vez == 1 ? "first click" : "second click");
        }
        ASSERT_TRUE(qvtest::typeKeys({q(g.gravar)}));
        confere(3, g.gravar);
        EXPECT_EQ(caixas.inesperadas(), 0);

        // Esc drops the edit: the cell shows what it held.
        ASSERT_TRUE(qvtest::typeKeys({q("Escape")}));
        QV_ASSERT_EVENTUALLY(!v->indexWidget(celula));
        EXPECT_EQ(celula.data().toString(), q(g.mostrado));
        EXPECT_EQ(base.scalar(q(g.guardado)), antes);
        EXPECT_EQ(caixas.textos().size(), 3);
        ui::closeWindow(janela);
        qvtest::assenta();
    }
}

// A child window whose size or state changes on a real desktop while a field
// holds what the operator is typing: maximised, restored from maximised,
// reached by Ctrl+Tab while minimised, or maximised, minimised and brought
// back through "Janelas". No leave check of the field runs and no box
// appears; the text and the keyboard stay in the field, and the keys typed
// next land there.

#include "DesktopDay.h"
#include "platform/ui/SortableList.h"
#include "shell/Cadastro.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTableView>
#include <string>
#include <vector>

namespace {

using daykit::q;

// The unit register opens over a unit type; the opening balances show the
// chart of accounts, the third row an amount of 100,00.
constexpr const char *Rows =
    "INSERT INTO TpAp (codigo, descri, rateio) VALUES ('1', 'Tipo', 1);"
    "INSERT INTO Aptos (codigo, nome) VALUES ('010101', 'Jose da Silva');"
    "INSERT INTO Plano (codigo, nome, tipo, classe, sintetico, sf03) VALUES "
    "('01.', 'Receitas', 'R', 'O', 1, 0), ('01.001', 'Taxa de condomínio', 'R', 'O', 0, 0), "
    "('01.002', 'Multas', 'R', 'E', 0, 1000000);"
    "UPDATE Parametros SET mes_movsaldini = '03/2026', ano_cheioSaldini = 0;";

// What the operator has half done in a window when its size or state changes.
struct Campo
{
    const char *nome;
    const char *menu, *janela;
    bool grade;           // an amount in the grid's editor, else the register's key
    const char *digitado; // typed before the change
    const char *depois;   // the keys typed after it, by their names
    const char *final;    // what the field then holds
    bool viaMinimised;    // minimised, then switched to or brought back
    bool viaMaximised;    // maximised, and restored from maximised
};

const Campo campos[] = {
    // Left, a half-typed key would be emptied without a word.
    {"ChaveIncompleta", "mnuApart", "frmAptos", false, "12", "3", "123", true, true},
    // Left, a new code would ask "Código Não Cadastrado, Incluir Novo ?".
    {"CodigoNovo", "mnuApart", "frmAptos", false, "010109", "BackSpace 8", "010108", true, true},
    // Left, a refused amount would be refused with a box (and its window is
    // never minimised: the minimise is refused first).
    {"ValorRecusado", "mnuSaldini", "frmMovSaldini", true, "12,3,4", "5", "12,3,45", false, true},
    // Left, an amount being typed would go into its cell, the edit ended.
    {"ValorEmEdicao", "mnuSaldini", "frmMovSaldini", true, "12", "5", "125", true, false},
};

// How the window changes.
enum class Mudanca {
    Maximiza,             // its frame's button
    RestauraDoMaximizado, // maximised, then its restore button
    TrocaMinimizada,      // minimised, then Ctrl+Tab onto it
    JanelasMaximizada,    // maximised, minimised, then its "Janelas" entry
};

struct Caso
{
    Campo campo;
    Mudanca mudanca;
};

struct MaximisedWindow : qvtest::DesktopDay, ::testing::WithParamInterface<Caso>
{
    mdiQuintavela main;
    QWidget *blocos = nullptr;
    QWidget *janela = nullptr;
    QMdiSubWindow *sub = nullptr;
    QTableView *grade = nullptr;
    QModelIndex celula;
    QPointer<QLineEdit> campo;

    // "Tabela de Blocos", then the window over it, the text typed into its
    // field.
    void abre(const Campo &c)
    {
        ASSERT_TRUE(startAsClerk(main, Rows));
        blocos = open(main, "mnuBlocos", "frmBlocos");
        ASSERT_TRUE(blocos);
        janela = open(main, c.menu, c.janela);
        ASSERT_TRUE(janela);
        sub = qvtest::frameOf(janela);
        ASSERT_TRUE(sub);
        if (c.grade) {
            grade = janela->findChild<ui::SortableList *>(q("tdgPlano"))->view();
            celula = grade->model()->index(2, 5);
            ASSERT_EQ(celula.data().toString(), q("100,00"));
            grade->setFocus();
            grade->setCurrentIndex(celula);
            QV_ASSERT_EVENTUALLY(grade->hasFocus());
            ASSERT_TRUE(qvtest::typeText(q(c.digitado)));
            QV_ASSERT_EVENTUALLY(editor() && editor()->text() == q(c.digitado));
            campo = editor();
        } else {
            auto *cadastro = qobject_cast<Cadastro *>(janela);
            ASSERT_TRUE(cadastro);
            campo = cadastro->campoChave();
            QV_ASSERT_EVENTUALLY(campo->hasFocus());
            ASSERT_TRUE(qvtest::typeText(q(c.digitado)));
            QV_ASSERT_EVENTUALLY(campo->text() == q(c.digitado));
        }
        ASSERT_TRUE(campo->hasFocus());
    }

    QLineEdit *editor() const { return qobject_cast<QLineEdit *>(grade->indexWidget(celula)); }

    // The field the keyboard is in now: the grid's open editor, or the key.
    QLineEdit *emUso() const { return grade ? editor() : campo.data(); }

    QMdiSubWindow *ativa() const { return main.findChild<QMdiArea *>()->activeSubWindow(); }

    void maximiza()
    {
        ASSERT_TRUE(qvtest::clickFrameButton(sub, QStyle::SC_TitleBarMaxButton));
        QV_ASSERT_EVENTUALLY(sub->isMaximized() && emUso() && emUso()->hasFocus());
    }

    void minimiza()
    {
        ASSERT_TRUE(qvtest::clickFrameButton(sub, QStyle::SC_TitleBarMinButton));
        QV_ASSERT_EVENTUALLY(sub->isMinimized()
                             && blocos->isAncestorOf(QApplication::focusWidget()));
    }

    void muda(Mudanca m)
    {
        switch (m) {
        case Mudanca::Maximiza: maximiza(); return;
        case Mudanca::RestauraDoMaximizado:
            ASSERT_NO_FATAL_FAILURE(maximiza());
            ASSERT_TRUE(qvtest::clickFrameButton(sub, QStyle::SC_TitleBarNormalButton));
            QV_ASSERT_EVENTUALLY(!sub->isMaximized() && !sub->isMinimized());
            return;
        case Mudanca::TrocaMinimizada:
            ASSERT_NO_FATAL_FAILURE(minimiza());
            ASSERT_TRUE(qvtest::typeKeys({q("ctrl+Tab")}));
            QV_ASSERT_EVENTUALLY(!sub->isMinimized() && ativa() == sub);
            return;
        case Mudanca::JanelasMaximizada:
            ASSERT_NO_FATAL_FAILURE(maximiza());
            ASSERT_NO_FATAL_FAILURE(minimiza());
            ASSERT_NO_FATAL_FAILURE(chooseInJanelas(main, sub));
            QV_ASSERT_EVENTUALLY(!sub->isMinimized() && ativa() == sub);
            EXPECT_TRUE(sub->isMaximized());
            return;
        }
    }
};

} // namespace

// The window changed while its field holds the half-done text: no box, the
// text and the keyboard stay in the field, the window active; the keys typed
// next land there.
TEST_P(MaximisedWindow, RunsNoCheckAndKeepsTheField)
{
    QV_REQUIRE_DESKTOP();
    const Campo &c = GetParam().campo;
    ASSERT_NO_FATAL_FAILURE(abre(c));
    qvtest::KeysOnBoxes caixas;
    ASSERT_NO_FATAL_FAILURE(muda(GetParam().mudanca));
    QV_ASSERT_EVENTUALLY(emUso() == campo && campo->hasFocus());
    // Every event the change caused has reached the window, and no box shows.
    ASSERT_TRUE(qvtest::roundTrip());
    EXPECT_EQ(caixas.answered(), 0) << caixas.texts().join(u'|').toStdString();
    ASSERT_EQ(emUso(), campo);
    EXPECT_EQ(campo->text(), q(c.digitado));
    EXPECT_TRUE(campo->hasFocus());
    EXPECT_EQ(ativa(), sub);

    ASSERT_TRUE(qvtest::typeKeys(q(c.depois).split(u' ')));
    // Once the last key has arrived (each final text ends in it).
    QV_ASSERT_EVENTUALLY(!campo || campo->text().endsWith(q(c.final).right(1)));
    ASSERT_TRUE(campo);
    EXPECT_EQ(campo->text(), q(c.final));
    EXPECT_TRUE(campo->hasFocus());
    EXPECT_EQ(caixas.answered(), 0);
}

namespace {

std::vector<Caso> casos()
{
    std::vector<Caso> todos;
    for (const Campo &c : campos) {
        if (c.viaMaximised)
            for (Mudanca m : {Mudanca::Maximiza, Mudanca::RestauraDoMaximizado})
                todos.push_back({c, m});
        if (c.viaMinimised)
            for (Mudanca m : {Mudanca::TrocaMinimizada, Mudanca::JanelasMaximizada})
                todos.push_back({c, m});
    }
    return todos;
}

std::string nomeDe(const ::testing::TestParamInfo<Caso> &info)
{
    static const char *const mudancas[] = {"Maximised", "RestoredFromMaximised",
                                           "CtrlTabWhileMinimised", "JanelasAfterMaximised"};
    return std::string(info.param.campo.nome) + "_" + mudancas[int(info.param.mudanca)];
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Changes, MaximisedWindow, ::testing::ValuesIn(casos()), nomeDe);

// An amount half-typed in a grid's cell, on a real desktop, comes back as it
// was after every change of the desktop: "12" typed in the cell, the
// keyboard taken away and given back (the main window iconified, another
// window, show-desktop, Ctrl+Tab, Ctrl+Shift+Tab, "Janelas", the child
// window maximised, or minimised and restored), the same cell's editor is
// open again with "12", unselected, and the "3" typed next makes "123". No
// box comes, nothing reaches the cell's row, and no other field changes.

#include "DesktopDay.h"
#include "billing/frmRecibos.h"
#include "platform/ui/ItemGrid.h"
#include "platform/ui/SortableList.h"
#include "settlement/frmRecBaixa.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMap>
#include <QMdiArea>
#include <QPointer>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <string>
#include <string_view>

namespace {

using daykit::q;

// An open receipt to settle, a manual issue run in order over the unit, a
// chart of accounts with an amount, unit types.
constexpr const char *Rows =
    "INSERT INTO TpAp (codigo, descri, rateio) VALUES ('1', 'Tipo Um', 0.5);"
    "INSERT INTO Aptos (codigo, nome, tapto, situ, honor, honfr, refer, diavcto, tipcob, "
    "tipbolbco, nemis, demis, nrecibo) VALUES ('010101', 'Jose da Silva', '1', 'A', 1000000, 0, "
    "0, '10', '1', '', '0', '2003-01-01', '000000');"
    "INSERT INTO Eventos (codigo, nome, tipo, ir, refer, valor) VALUES "
    "('001', 'Taxa', 'H', 0, 0, 0);"
    "INSERT INTO Recibos (codigo, codap, nemis, demis, dvencto, Tipcob, situacao, item0, valor0, "
    "vtoth, vtotal) VALUES ('000012', '010101', '1', '2024-02-01', '2024-02-10', '1', 'A', '001', "
    "2500000, 2500000, 2500000);"
    "UPDATE Parametros SET fnemis = '1', fdemis = '2024-02-01', fmvcto = '02/2024', "
    "fnreci = '000120', fordem = 'N', fsempr = 'T', fhonor = 1, fEvTc = '1', fCpTc = 'Fev/2024', "
    "fEvFr = '', fCpFr = '', fspool = 1, fretit = 0, mes_movsaldini = '03/2026', "
    "ano_cheioSaldini = 0, mes_movpo = '03/2026';"
    "INSERT INTO Plano (codigo, nome, tipo, classe, sintetico, sf03, po2603) VALUES "
    "('01.', 'Receitas', 'R', 'O', 1, 0, 0), ('01.001', 'Multas', 'R', 'E', 0, 1000000, 1000000);";

struct GridDay;

// A grid that takes typing: how its window opens, and the amount cell typed into.
struct Grade
{
    const char *nome;
    QWidget *(*abre)(GridDay &);
    QTableView *(*vista)(QWidget *);
    int linha, coluna;
};

// What takes the keyboard out of the cell's editor, and gives it back.
enum class Via {
    MainIconified,
    AnotherWindow,
    ShowDesktopTwice,
    CtrlTab,
    CtrlShiftTab,
    Janelas,
    Maximised,
    MinimisedAndRestored,
};

struct Caso
{
    const Grade *grade;
    Via via;
};

struct GridDay : qvtest::DesktopDay, ::testing::WithParamInterface<Caso>
{
    mdiQuintavela main;
    QMdiSubWindow *subBlocos = nullptr;
    QMdiSubWindow *sub = nullptr;
    QWidget outra; // another window of the desktop

    QMdiSubWindow *ativa() const { return main.mdiArea()->activeSubWindow(); }

    void leva(Via via)
    {
        switch (via) {
        case Via::MainIconified:
            ASSERT_NO_FATAL_FAILURE(qvtest::iconifyAndBringBack(&main));
            return;
        case Via::AnotherWindow:
            outra.resize(200, 100);
            outra.show();
            ASSERT_TRUE(qvtest::activate(&outra));
            QV_ASSERT_EVENTUALLY(outra.isActiveWindow() && !main.isActiveWindow());
            ASSERT_TRUE(qvtest::activate(&main));
            return;
        case Via::ShowDesktopTwice:
            ASSERT_NO_FATAL_FAILURE(qvtest::showDesktopTwice(&main));
            return;
        case Via::CtrlTab:
        case Via::CtrlShiftTab:
        case Via::Janelas: {
            const QString tecla = via == Via::CtrlShiftTab ? q("ctrl+shift+Tab") : q("ctrl+Tab");
            ASSERT_TRUE(qvtest::typeKeys({tecla}));
            QV_ASSERT_EVENTUALLY(ativa() == subBlocos
                                 && subBlocos->isAncestorOf(QApplication::focusWidget()));
            if (via == Via::Janelas) {
                ASSERT_NO_FATAL_FAILURE(chooseInJanelas(main, sub));
            } else {
                ASSERT_TRUE(qvtest::typeKeys({tecla}));
            }
            return;
        }
        case Via::Maximised:
            ASSERT_TRUE(qvtest::clickFrameButton(sub, QStyle::SC_TitleBarMaxButton));
            QV_ASSERT_EVENTUALLY(sub->isMaximized());
            return;
        case Via::MinimisedAndRestored:
            ASSERT_TRUE(qvtest::clickTitleButton(sub, QStyle::SC_TitleBarMinButton));
            QV_ASSERT_EVENTUALLY(sub->isMinimized() && ativa() == subBlocos
                                 && subBlocos->isAncestorOf(QApplication::focusWidget()));
            ASSERT_TRUE(qvtest::clickTitleButton(sub, QStyle::SC_TitleBarNormalButton));
            QV_ASSERT_EVENTUALLY(!sub->isMinimized());
            return;
        }
    }
};

// What the window's fields hold, the cell's editor aside.
QMap<QString, QString> campos(QWidget *janela, const QWidget *editor)
{
    QMap<QString, QString> textos;
    int n = 0;
    for (QWidget *c : janela->findChildren<QWidget *>()) {
        if (c == editor || (editor && editor->isAncestorOf(c)))
            continue;
        const QString nome = c->objectName() + u'#' + QString::number(n++);
        if (auto *e = qobject_cast<QLineEdit *>(c))
            textos.insert(nome, e->text());
        else if (auto *s = qobject_cast<QAbstractSpinBox *>(c))
            textos.insert(nome, s->text());
        else if (auto *b = qobject_cast<QComboBox *>(c))
            textos.insert(nome, b->currentText());
    }
    return textos;
}

QWidget *baixa(GridDay &d)
{
    auto *w = qobject_cast<frmRecBaixa *>(d.open(d.main, "mnuBaixa", "frmRecBaixa"));
    if (!w)
        return nullptr;
    w->txtCodRec->setFocus(Qt::TabFocusReason);
    if (!qvtest::roundTrip() || !qvtest::typeText(q("12"), {q("Return")}))
        return nullptr;
    // The receipt shown, the window puts the focus on its cancel button.
    return QTest::qWaitFor([w] { return w->modo() == 2 && w->cmdcancelar->hasFocus(); },
                           qvtest::kEventWaitMs)
               ? w
               : nullptr;
}

QWidget *emissao(GridDay &d)
{
    QWidget *w = d.main.showChild(q("frmRecibos"));
    auto *recibos = qobject_cast<frmRecibos *>(w);
    // The first receipt is proposed once the window has taken the focus.
    if (!recibos || !qvtest::roundTrip()
        || !QTest::qWaitFor([recibos] { return recibos->tdgItens->linhas() > 0; },
                            qvtest::kEventWaitMs))
        return nullptr;
    return w;
}

QWidget *saldos(GridDay &d)
{
    return d.open(d.main, "mnuSaldini", "frmMovSaldini");
}

QWidget *orcamento(GridDay &d)
{
    return d.open(d.main, "mnuDigitpo", "frmMovpo");
}

QWidget *ajuste(GridDay &d)
{
    QWidget *w = d.open(d.main, "mnuAjhon", "frmAjTxVcto");
    if (w)
        w->findChild<QTabWidget *>(q("SSTab1"))->setCurrentIndex(1);
    return w;
}

QTableView *itens(QWidget *w)
{
    return w->findChild<ui::ItemGrid *>(q("tdgItens"))->view();
}

QTableView *plano(QWidget *w)
{
    return w->findChild<ui::SortableList *>(q("tdgPlano"))->view();
}

QTableView *tabelaAjuste(QWidget *w)
{
    return w->findChild<QTableWidget *>(q("tdgAjuste"));
}

const Grade grades[] = {
    {"Settlement", baixa, itens, 0, ui::ItemGrid::Valor},
    {"ManualIssue", emissao, itens, 0, ui::ItemGrid::Valor},
    {"OpeningBalances", saldos, plano, 1, 5},
    {"Budget", orcamento, plano, 1, 5},
    {"FeeAdjustment", ajuste, tabelaAjuste, 0, 3},
};

} // namespace

TEST_P(GridDay, TheHalfTypedAmountGoesOnInItsCell)
{
    QV_REQUIRE_DESKTOP();
    const Grade &g = *GetParam().grade;
    ASSERT_TRUE(startAsClerk(main, Rows));
    QWidget *blocos = open(main, "mnuBlocos", "frmBlocos");
    ASSERT_TRUE(blocos);
    subBlocos = qvtest::frameOf(blocos);
    QWidget *janela = g.abre(*this);
    ASSERT_TRUE(janela);
    sub = qvtest::frameOf(janela);
    ASSERT_TRUE(sub);
    QTableView *v = g.vista(janela);
    const QModelIndex celula = v->model()->index(g.linha, g.coluna);
    ASSERT_TRUE(celula.flags() & Qt::ItemIsEditable);
    const QVariant guardado = celula.data(Qt::EditRole);
    v->setFocus(Qt::OtherFocusReason);
    v->setCurrentIndex(celula);
    // The focus set here has run before the keys come.
    ASSERT_TRUE(qvtest::roundTrip());
    ASSERT_TRUE(qvtest::typeText(q("12")));
    QPointer<QLineEdit> editor;
    QV_ASSERT_EVENTUALLY((editor = qobject_cast<QLineEdit *>(v->indexWidget(celula)))
                         && editor->text() == q("12"));
    const QMap<QString, QString> antes = campos(janela, editor);

    qvtest::KeysOnBoxes caixas;
    ASSERT_NO_FATAL_FAILURE(leva(GetParam().via));
    QV_ASSERT_EVENTUALLY(main.isActiveWindow() && ativa() == sub && editor && editor->hasFocus());
    ASSERT_TRUE(qvtest::typeText(q("3")));
    QV_ASSERT_EVENTUALLY(!editor || v->indexWidget(celula) != editor
                         || editor->text().contains(u'3'));
    ASSERT_TRUE(editor);
    EXPECT_EQ(v->indexWidget(celula), editor.data());
    EXPECT_EQ(editor->text(), q("123"));
    EXPECT_TRUE(editor->hasFocus());
    EXPECT_EQ(celula.data(Qt::EditRole), guardado);
    EXPECT_EQ(campos(janela, editor), antes);
    EXPECT_EQ(caixas.answered(), 0) << caixas.texts().join(u'|').toStdString();
}

namespace {
std::vector<Caso> casos()
{
    std::vector<Caso> todos;
    for (const Grade &g : grades)
        for (Via via : {Via::MainIconified, Via::AnotherWindow, Via::ShowDesktopTwice, Via::CtrlTab,
                        Via::CtrlShiftTab, Via::Janelas, Via::Maximised, Via::MinimisedAndRestored})
            todos.push_back({&g, via});
    return todos;
}

std::string nomeDe(const ::testing::TestParamInfo<Caso> &info)
{
    static const char *const vias[] = {"MainIconified", "AnotherWindow",       "ShowDesktopTwice",
                                       "CtrlTab",       "CtrlShiftTab",        "Janelas",
                                       "Maximised",     "MinimisedAndRestored"};
    return std::string(info.param.grade->nome) + vias[int(info.param.via)];
}
} // namespace

INSTANTIATE_TEST_SUITE_P(Changes, GridDay, ::testing::ValuesIn(casos()), nomeDe);

namespace {

// A grid whose check refuses what was typed in its cell.
struct Recusa
{
    int coluna;
    const char *digitado;
    const char *aviso;
};

struct RefusalDay : GridDay
{
};

std::vector<Caso> recusaveis()
{
    return {{&grades[2], Via::MainIconified},
            {&grades[3], Via::MainIconified},
            {&grades[4], Via::MainIconified}};
}

std::string nomeDaGrade(const ::testing::TestParamInfo<Caso> &info)
{
    return info.param.grade->nome;
}

} // namespace

// The box refusing the amount typed takes the keyboard and gives the cell
// back entered again, as any field after a box: the same editor holding the
// text typed, selected, so that the next key replaces it.
TEST_P(RefusalDay, TheRefusedAmountComesBackSelected)
{
    QV_REQUIRE_DESKTOP();
    const Grade &g = *GetParam().grade;
    const bool ajuste = std::string_view(g.nome) == "FeeAdjustment";
    const Recusa r =
        ajuste ? Recusa{6, "45", "O campo \"Vc.\" não aceita 45: informe um valor de 1 a 31 !"}
               : Recusa{g.coluna, "12,3,4", "Digite um valor válido, como 1.234,56 !"};
    ASSERT_TRUE(startAsClerk(main, Rows));
    QWidget *janela = g.abre(*this);
    ASSERT_TRUE(janela);
    sub = qvtest::frameOf(janela);
    QTableView *v = g.vista(janela);
    const QModelIndex celula = v->model()->index(g.linha, r.coluna);
    ASSERT_TRUE(celula.flags() & Qt::ItemIsEditable);
    const QVariant guardado = celula.data(Qt::EditRole);
    v->setFocus(Qt::OtherFocusReason);
    v->setCurrentIndex(celula);
    ASSERT_TRUE(qvtest::roundTrip());
    qvtest::KeysOnBoxes caixas;
    ASSERT_TRUE(qvtest::typeText(q(r.digitado), {q("Tab")}));
    QV_ASSERT_EVENTUALLY(caixas.answered() == 1);
    EXPECT_EQ(caixas.texts().value(0), q(r.aviso));
    QPointer<QLineEdit> editor;
    QV_ASSERT_EVENTUALLY(main.isActiveWindow() && ativa() == sub
                         && (editor = qobject_cast<QLineEdit *>(v->indexWidget(celula)))
                         && editor->hasFocus() && editor->selectedText() == q(r.digitado));
    EXPECT_EQ(editor->text(), q(r.digitado));
    ASSERT_TRUE(qvtest::typeText(q("5")));
    QV_ASSERT_EVENTUALLY(!editor || editor->text() != q(r.digitado));
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->text(), q("5"));
    EXPECT_EQ(celula.data(Qt::EditRole), guardado);
    EXPECT_EQ(caixas.answered(), 1) << caixas.texts().join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Refusals, RefusalDay, ::testing::ValuesIn(recusaveis()), nomeDaGrade);

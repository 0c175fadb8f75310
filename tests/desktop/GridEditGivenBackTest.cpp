// What is half-typed in a field of a real window, on a real desktop, comes
// back as it was after every change of the desktop: "12" typed, the keyboard
// taken away and given back (the main window iconified, another window,
// show-desktop, Ctrl+Tab, Ctrl+Shift+Tab, "Janelas", the child window
// maximised, restored, minimised and restored, a double-click on its title),
// the same field (or the same cell's editor) has the keyboard again with "12",
// unselected, and the keys typed next go on after it. No box comes, nothing is
// committed, formatted or stored meanwhile, and what is saved afterwards is
// what was typed. Every kind of field the windows use: text, code, masked,
// date, amount, drop-down list, check box, multi-line text, each grid's editor.

#include "DesktopDay.h"
#include "billing/frmRecibos.h"
#include "platform/ui/ItemGrid.h"
#include "platform/ui/MaskedEdit.h"
#include "platform/ui/SortableList.h"
#include "settlement/frmRecBaixa.h"
#include "shell/Cadastro.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMap>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStackedWidget>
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

struct DesktopChanges;

// A grid that takes typing: how its window opens, and the amount cell typed into.
struct Grade
{
    const char *nome;
    QWidget *(*abre)(DesktopChanges &);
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
    TitleDoubleClick, // a double-click on the child's title: maximised
    Restored,         // the maximised child restored by its frame's button
};

struct Caso
{
    const Grade *grade;
    Via via;
    bool clique = false; // a box answered by a click on its button, not a key
};

// The main window with "Tabela de Blocos" and the window under test, and the
// changes of the desktop that take the keyboard out of it and give it back.
struct DesktopChanges : qvtest::DesktopDay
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
        case Via::TitleDoubleClick: {
            ASSERT_FALSE(sub->isMaximized());
            QStyleOptionTitleBar opt;
            opt.initFrom(sub);
            const int altura = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, sub);
            ASSERT_TRUE(qvtest::clickAt(sub->mapToGlobal(QPoint(sub->width() / 3, altura / 2)), 2));
            QV_ASSERT_EVENTUALLY(sub->isMaximized());
            return;
        }
        case Via::Restored:
            ASSERT_TRUE(sub->isMaximized());
            ASSERT_TRUE(qvtest::clickFrameButton(sub, QStyle::SC_TitleBarNormalButton));
            QV_ASSERT_EVENTUALLY(!sub->isMaximized());
            return;
        }
    }
};

struct GridDay : DesktopChanges, ::testing::WithParamInterface<Caso>
{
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

QWidget *baixa(DesktopChanges &d)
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

QWidget *emissao(DesktopChanges &d)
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

QWidget *saldos(DesktopChanges &d)
{
    return d.open(d.main, "mnuSaldini", "frmMovSaldini");
}

QWidget *orcamento(DesktopChanges &d)
{
    return d.open(d.main, "mnuDigitpo", "frmMovpo");
}

// The fee adjustment on its page of amounts (0) or of units (1).
QWidget *ajusteNaAba(DesktopChanges &d, int aba)
{
    QWidget *w = d.open(d.main, "mnuAjhon", "frmAjTxVcto");
    if (w)
        w->findChild<QTabWidget *>(q("SSTab1"))->setCurrentIndex(aba);
    return w;
}

QWidget *ajuste(DesktopChanges &d)
{
    return ajusteNaAba(d, 1);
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
                        Via::CtrlShiftTab, Via::Janelas, Via::Maximised, Via::MinimisedAndRestored,
                        Via::TitleDoubleClick})
            todos.push_back({&g, via});
    return todos;
}

const char *nomeDaVia(Via via)
{
    switch (via) {
    case Via::MainIconified: return "MainIconified";
    case Via::AnotherWindow: return "AnotherWindow";
    case Via::ShowDesktopTwice: return "ShowDesktopTwice";
    case Via::CtrlTab: return "CtrlTab";
    case Via::CtrlShiftTab: return "CtrlShiftTab";
    case Via::Janelas: return "Janelas";
    case Via::Maximised: return "Maximised";
    case Via::MinimisedAndRestored: return "MinimisedAndRestored";
    case Via::TitleDoubleClick: return "TitleDoubleClick";
    case Via::Restored: return "Restored";
    }
    return "";
}

std::string nomeDe(const ::testing::TestParamInfo<Caso> &info)
{
    return std::string(info.param.grade->nome) + nomeDaVia(info.param.via);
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
    std::vector<Caso> todos;
    for (bool clique : {false, true})
        for (int g : {2, 3, 4})
            todos.push_back({&grades[g], Via::MainIconified, clique});
    return todos;
}

std::string nomeDaGrade(const ::testing::TestParamInfo<Caso> &info)
{
    return std::string(info.param.grade->nome) + (info.param.clique ? "ByClick" : "ByKey");
}

} // namespace

// The box refusing the amount typed takes the keyboard and gives the cell
// back entered again, as any field after a box, whether its button was
// pressed by a key or clicked: the same editor holding the text typed,
// selected, so that the next key replaces it.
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
    if (GetParam().clique)
        caixas.push({q(qvtest::KeysOnBoxes::ClickDefault)});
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

namespace {

// What a field shows: its text (a masked one with its literals and prompts),
// its choice, or whether it is ticked.
QString mostra(QWidget *c)
{
    if (auto *m = qobject_cast<ui::MaskedEdit *>(c))
        return m->maskedText();
    if (auto *e = qobject_cast<QLineEdit *>(c))
        return e->text();
    if (auto *b = qobject_cast<QComboBox *>(c))
        return b->currentText();
    if (auto *p = qobject_cast<QPlainTextEdit *>(c))
        return p->toPlainText();
    if (auto *k = qobject_cast<QCheckBox *>(c))
        return k->isChecked() ? q("marcada") : q("desmarcada");
    return {};
}

// The field put back where each round starts, the cursor at its start.
void volta(QWidget *c, const QString &inicio)
{
    if (auto *m = qobject_cast<ui::MaskedEdit *>(c)) {
        m->setMaskedText(inicio);
        m->setCursorPosition(0);
    } else if (auto *e = qobject_cast<QLineEdit *>(c)) {
        e->setText(inicio);
    } else if (auto *b = qobject_cast<QComboBox *>(c)) {
        b->setCurrentIndex(b->findText(inicio));
    } else if (auto *p = qobject_cast<QPlainTextEdit *>(c)) {
        p->setPlainText(inicio);
        p->moveCursor(QTextCursor::End);
    } else if (auto *k = qobject_cast<QCheckBox *>(c)) {
        k->setChecked(inicio == q("marcada"));
    }
}

// A field of a real window: what it holds when each round starts, the keys
// typed before the change and after it ("|" between keys), what it shows
// then, and where a save stores it (none: the round alone).
struct Campo
{
    const char *nome;
    QWidget *(*abre)(DesktopChanges &);
    const char *campo; // its object name
    const char *inicio;
    const char *antes;
    const char *depois;
    const char *esperado;
    const char *consulta; // reads back what the save stored
    const char *gravado;
};

// The unit register showing unit 010101, its fields open for a change.
QWidget *unidade(DesktopChanges &d)
{
    auto *w = qobject_cast<Cadastro *>(d.open(d.main, "mnuApart", "frmAptos"));
    if (!w || !qvtest::typeText(q("010101"), {q("Return")}))
        return nullptr;
    return QTest::qWaitFor([w] { return w->modo() == Cadastro::Registro; }, qvtest::kEventWaitMs)
               ? w
               : nullptr;
}

// The unit register with its key empty.
QWidget *chaveDaUnidade(DesktopChanges &d)
{
    return d.open(d.main, "mnuApart", "frmAptos");
}

QWidget *ajusteGeral(DesktopChanges &d)
{
    return ajusteNaAba(d, 0);
}

// The unit register is saved once, through its use (a typed value the
// register checks against the whole record would stop the save at its list
// of errors); its other fields are followed through every change alone.
const Campo camposDasJanelas[] = {
    {"Code", chaveDaUnidade, "txtCodigo", "", "1|2", "3", "123", nullptr, nullptr},
    {"Text", unidade, "txtnome", "", "1|2", "3", "123", nullptr, nullptr},
    {"Masked", unidade, "mskCtrPref", "", "1|2", "3", "123.___.____-_", nullptr, nullptr},
    {"Amount", unidade, "tdbCrateio", "", "1|2", "comma|5", "12,5", nullptr, nullptr},
    {"Combo", unidade, "cmbUso", " ", "Down", "Down", "Aluguel",
     "SELECT tuso FROM Aptos WHERE codigo = '010101'", "2"},
    {"CheckBox", unidade, "chkSegpro", "marcada", "space", "space", "marcada", nullptr, nullptr},
    {"MultiLine", unidade, "txtObserv", "", "1|2", "3", "123", nullptr, nullptr},
    // "12" typed over the day of 10/02/2024: the month typed next goes on
    // after it, never into a date the change committed.
    {"DueDate", baixa, "tdbVencto", "10/02/2024", "1|2", "0|3", "12/03/2024",
     "SELECT dvencto FROM Recibos WHERE codigo = '000012'", "2024-03-12"},
    {"IssueDate", baixa, "tdbDemis", "01/02/2024", "1|2", "0|1", "12/01/2024", nullptr, nullptr},
    {"FeeAmount", ajusteGeral, "tdbHonor", "", "1|2", "comma|5", "12,5", nullptr, nullptr},
};

struct FieldDay : DesktopChanges, ::testing::WithParamInterface<const Campo *>
{
};

std::vector<const Campo *> todosOsCampos()
{
    std::vector<const Campo *> todos;
    for (const Campo &c : camposDasJanelas)
        todos.push_back(&c);
    return todos;
}

std::string nomeDoCampo(const ::testing::TestParamInfo<const Campo *> &info)
{
    return info.param->nome;
}

} // namespace

// One window, one field, every change of the desktop in turn: each round puts
// the field back, types its first keys, makes the change and types the next
// keys, which go on in the same field. Once every change is through, the
// window saves and the database holds what the last round typed.
TEST_P(FieldDay, TheHalfTypedValueGoesOnThroughEveryChange)
{
    QV_REQUIRE_DESKTOP();
    const Campo &c = *GetParam();
    ASSERT_TRUE(startAsClerk(main, Rows));
    QWidget *blocos = open(main, "mnuBlocos", "frmBlocos");
    ASSERT_TRUE(blocos);
    subBlocos = qvtest::frameOf(blocos);
    QWidget *janela = c.abre(*this);
    ASSERT_TRUE(janela);
    sub = qvtest::frameOf(janela);
    ASSERT_TRUE(sub);
    QPointer<QWidget> campo = janela->findChild<QWidget *>(q(c.campo));
    ASSERT_TRUE(campo);
    // Its tab page brought forward.
    for (QWidget *p = campo; p && p != janela; p = p->parentWidget())
        if (auto *pilha = qobject_cast<QStackedWidget *>(p->parentWidget()))
            if (auto *abas = qobject_cast<QTabWidget *>(pilha->parentWidget()))
                abas->setCurrentWidget(p);
    campo->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(qvtest::roundTrip());
    ASSERT_TRUE(campo->hasFocus());
    const QString consulta = c.consulta ? q(c.consulta) : QString();
    db::Connection base(Conexao_Condominio(7));
    const QVariant guardado = consulta.isEmpty() ? QVariant() : base.scalar(consulta);

    qvtest::KeysOnBoxes caixas;
    for (Via via : {Via::MainIconified, Via::AnotherWindow, Via::ShowDesktopTwice, Via::CtrlTab,
                    Via::CtrlShiftTab, Via::Janelas, Via::Maximised, Via::Restored,
                    Via::MinimisedAndRestored, Via::TitleDoubleClick, Via::Restored}) {
        SCOPED_TRACE(nomeDaVia(via));
        volta(campo, q(c.inicio));
        const QString inicial = mostra(campo);
        ASSERT_TRUE(qvtest::typeKeys(q(c.antes).split(u'|')));
        QV_ASSERT_EVENTUALLY(!campo || mostra(campo) != inicial);
        const QString meio = mostra(campo);
        ASSERT_NO_FATAL_FAILURE(leva(via));
        QV_ASSERT_EVENTUALLY(main.isActiveWindow() && ativa() == sub && campo && campo->hasFocus());
        EXPECT_EQ(mostra(campo), meio);
        ASSERT_TRUE(qvtest::typeKeys(q(c.depois).split(u'|')));
        QV_ASSERT_EVENTUALLY(!campo || mostra(campo) != meio);
        ASSERT_TRUE(campo);
        EXPECT_EQ(mostra(campo), q(c.esperado));
        EXPECT_TRUE(campo->hasFocus());
        EXPECT_EQ(caixas.answered(), 0) << caixas.texts().join(u'|').toStdString();
        if (!consulta.isEmpty()) {
            EXPECT_EQ(base.scalar(consulta), guardado);
        }
    }
    if (consulta.isEmpty())
        return;
    // Saved with its Alt key; the settlement asks first.
    caixas.push({q("Return")});
    ASSERT_TRUE(qvtest::typeKeys({q("alt+g")}));
    QV_ASSERT_EVENTUALLY(base.scalar(consulta) != guardado);
    EXPECT_EQ(base.scalar(consulta).toString(), q(c.gravado));
}

INSTANTIATE_TEST_SUITE_P(Fields, FieldDay, ::testing::ValuesIn(todosOsCampos()), nomeDoCampo);

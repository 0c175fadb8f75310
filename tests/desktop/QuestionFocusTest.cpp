// The register cycle's questions on a real desktop, inside the real main
// window: each question answered on the real box with each key the operator
// uses, five times in a row, and the focus where the cycle puts it after
// each answer, once the window manager has given the main window back.

#include "DesktopDay.h"
#include "settlement/frmRecBaixa.h"
#include "shell/Cadastro.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

namespace {

using daykit::q;

struct Registro
{
    const char *entrada;   // menu entry
    const char *janela;    // window
    const char *primeiro;  // first data field
    const char *novo;      // a code the table lacks, as typed
    const char *existente; // a code the table holds, as typed
    const char *chave;     // its key as stored
    const char *tabela;
    const char *coluna;
    bool sistema;       // the table is in the system database
    bool simNaExclusao; // the deletion question's default is Yes
};

// An answer typed on the box, and whether it says Yes.
struct Tecla
{
    QString nome;
    bool sim;
};

const QList<Tecla> teclasSimPadrao = {{QStringLiteral("Return"), true},
                                      {QStringLiteral("alt+s"), true},
                                      {QStringLiteral("space"), true},
                                      {QStringLiteral("alt+n"), false}};
// A box whose default is No: Enter and Space say No.
const QList<Tecla> teclasNaoPadrao = {{QStringLiteral("Return"), false},
                                      {QStringLiteral("alt+s"), true},
                                      {QStringLiteral("space"), false},
                                      {QStringLiteral("alt+n"), false}};
constexpr int Vezes = 5;
const QString abandono =
    QStringLiteral("Você não pode abandonar uma operação em andamento, grave ou cancele");

QString descreve(QWidget *w)
{
    if (!w)
        return QStringLiteral("(nenhum)");
    return QStringLiteral("%1 (%2)").arg(w->objectName(),
                                         QString::fromLatin1(w->metaObject()->className()));
}

struct QuestionFocus : qvtest::DesktopDay
{
    mdiQuintavela main;

    // Whether the focus is in the control; a failure naming where it is when not.
    static bool focoEm(QWidget *esperado)
    {
        if (QApplication::focusWidget() == esperado)
            return true;
        ADD_FAILURE() << "foco em " << descreve(QApplication::focusWidget()).toStdString()
                      << ", esperado " << descreve(esperado).toStdString();
        return false;
    }

    // The box answered, and the main window active again with nothing modal
    // over it: what the window manager does after a box has been done.
    void esperaResposta(const qvtest::KeysOnBoxes &caixas, int respondidas)
    {
        QV_ASSERT_EVENTUALLY(caixas.answered() == respondidas);
        QV_ASSERT_EVENTUALLY(!QApplication::activeModalWidget()
                             && QApplication::activeWindow() == &main);
        // The window manager's last focus messages after the box run before
        // the focus is looked at.
        ASSERT_TRUE(qvtest::roundTrip());
    }

    // The register opened from its menu entry, idle, with the focus in the key.
    Cadastro *abre(const Registro &r)
    {
        auto *w = qobject_cast<Cadastro *>(open(main, r.entrada, r.janela));
        EXPECT_TRUE(w) << r.janela;
        if (!w)
            return nullptr;
        EXPECT_TRUE(
            QTest::qWaitFor([w] { return w->campoChave()->hasFocus(); }, qvtest::kEventWaitMs))
            << r.janela;
        // The operator tabs once round the idle window first.
        tabRound(w->campoChave());
        return w;
    }

    // Each answer key to "Código Não Cadastrado, Incluir Novo ?", five times
    // in a row: Yes puts the focus in the first data field, where Esc is
    // refused and leaves it, No leaves it in the emptied key; cancel brings
    // the focus back to the key.
    void perguntaIncluir(Cadastro *w, const Registro &r)
    {
        QWidget *primeiro = w->findChild<QWidget *>(q(r.primeiro));
        ASSERT_TRUE(primeiro) << r.primeiro;
        const QString cancelar = qvtest::altKeyOf(w->botao(Cadastro::Botao::Cancelar)->text());
        qvtest::KeysOnBoxes caixas;
        int errados = 0;
        for (int vez = 0; vez < Vezes; ++vez) {
            for (const Tecla &t : teclasSimPadrao) {
                SCOPED_TRACE(QStringLiteral("%1, vez %2, tecla %3")
                                 .arg(q(r.janela))
                                 .arg(vez + 1)
                                 .arg(t.nome)
                                 .toStdString());
                ASSERT_TRUE(w->campoChave()->hasFocus());
                caixas.push({t.nome});
                ASSERT_TRUE(qvtest::typeText(q(r.novo), {QStringLiteral("Return")}));
                esperaResposta(caixas, caixas.answered() + 1);
                if (HasFatalFailure())
                    return;
                ASSERT_EQ(caixas.texts().last(), q("Código Não Cadastrado, Incluir Novo ?"));
                QWidget *esperado = t.sim ? primeiro : static_cast<QWidget *>(w->campoChave());
                EXPECT_EQ(w->modo(), t.sim ? Cadastro::Novo : Cadastro::Ocioso);
                errados += !focoEm(esperado);
                if (t.sim) {
                    // Esc in the new record is refused on the real box, and
                    // the focus comes back to the field it was in.
                    caixas.push({QStringLiteral("Return")});
                    ASSERT_TRUE(qvtest::typeKeys({QStringLiteral("Escape")}));
                    esperaResposta(caixas, caixas.answered() + 1);
                    if (HasFatalFailure())
                        return;
                    EXPECT_TRUE(caixas.texts().last().startsWith(abandono))
                        << caixas.texts().last().toStdString();
                    EXPECT_EQ(w->modo(), Cadastro::Novo);
                    EXPECT_TRUE(main.openChild(q(r.janela)));
                    errados += !focoEm(primeiro);
                    ASSERT_TRUE(qvtest::typeKeys({cancelar}));
                    QV_ASSERT_EVENTUALLY(w->modo() == Cadastro::Ocioso
                                         && w->campoChave()->hasFocus());
                } else {
                    QV_ASSERT_EVENTUALLY(w->campoChave()->hasFocus());
                }
            }
        }
        EXPECT_EQ(errados, 0) << r.janela;
        EXPECT_EQ(caixas.unexpected(), 0);
    }

    // Each answer key to the deletion question, five times in a row: No keeps
    // the record with the focus on "&Apagar", Yes deletes it and leaves the
    // window idle with the focus in the key (the row is put back for the next
    // round).
    void perguntaExcluir(Cadastro *w, const Registro &r)
    {
        QWidget *primeiro = w->findChild<QWidget *>(q(r.primeiro));
        ASSERT_TRUE(primeiro) << r.primeiro;
        QPushButton *apagar = w->botao(Cadastro::Botao::Apagar);
        const QString teclaApagar = qvtest::altKeyOf(apagar->text());
        const QString cancelar = qvtest::altKeyOf(w->botao(Cadastro::Botao::Cancelar)->text());
        db::Connection base(r.sistema ? folder.systemConnection() : Conexao_Condominio(7));
        const QString le =
            QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(q(r.tabela), q(r.coluna));
        const auto linha = base.first(le, {q(r.chave)});
        ASSERT_TRUE(linha) << r.janela;
        qvtest::KeysOnBoxes caixas;
        int errados = 0;
        for (int vez = 0; vez < Vezes; ++vez) {
            for (const Tecla &t : r.simNaExclusao ? teclasSimPadrao : teclasNaoPadrao) {
                SCOPED_TRACE(QStringLiteral("%1, exclusão, vez %2, tecla %3")
                                 .arg(q(r.janela))
                                 .arg(vez + 1)
                                 .arg(t.nome)
                                 .toStdString());
                ASSERT_TRUE(w->campoChave()->hasFocus());
                ASSERT_TRUE(qvtest::typeText(q(r.existente), {QStringLiteral("Return")}));
                QV_ASSERT_EVENTUALLY(w->modo() == Cadastro::Registro && primeiro->hasFocus());
                caixas.push({t.nome});
                ASSERT_TRUE(qvtest::typeKeys({teclaApagar}));
                esperaResposta(caixas, caixas.answered() + 1);
                if (HasFatalFailure())
                    return;
                QWidget *esperado = t.sim ? static_cast<QWidget *>(w->campoChave()) : apagar;
                EXPECT_EQ(w->modo(), t.sim ? Cadastro::Ocioso : Cadastro::Registro);
                errados += !focoEm(esperado);
                if (t.sim) {
                    ASSERT_FALSE(base.first(le, {q(r.chave)}).has_value());
                    QStringList colunas, marcas;
                    QVariantList valores;
                    for (int i = 0; i < linha->size(); ++i) {
                        colunas << linha->name(i);
                        marcas << QStringLiteral("?");
                        valores << linha->value(i);
                    }
                    base.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(q(r.tabela), colunas.join(u','), marcas.join(u',')),
                              valores);
                    QV_ASSERT_EVENTUALLY(w->campoChave()->hasFocus());
                } else {
                    ASSERT_TRUE(qvtest::typeKeys({cancelar}));
                    QV_ASSERT_EVENTUALLY(w->modo() == Cadastro::Ocioso
                                         && w->campoChave()->hasFocus());
                }
            }
        }
        EXPECT_EQ(errados, 0) << r.janela;
        EXPECT_EQ(caixas.unexpected(), 0);
    }

    void ciclo(const Registro &r, bool exclusao = true)
    {
        Cadastro *w = abre(r);
        ASSERT_TRUE(w);
        perguntaIncluir(w, r);
        if (HasFatalFailure())
            return;
        if (exclusao)
            perguntaExcluir(w, r);
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(qvtest::typeKeys({QStringLiteral("Escape")}));
        QV_ASSERT_EVENTUALLY(!main.openChild(q(r.janela)));
    }
};

} // namespace

// The administrator's registers: users and condominiums.
TEST_F(QuestionFocus, AdministratorRegisters)
{
    QV_REQUIRE_DESKTOP();
    ASSERT_TRUE(start(main, q("Chefe"), q("mestre9")));
    ciclo(
        {"mnuUsuarios", "frmUsuarios", "txtnome", "9", "2", "2", "Usuarios", "codigo", true, true});
    // The condominium's deletion asks about its database file.
    ciclo({"mnuCondominios", "frmUsucli", "txtnome", "9", "7", "7", "Clientes", "codigo", true,
           false},
          false);
}

// The registers of units: unit types, blocks, units.
TEST_F(QuestionFocus, UnitRegisters)
{
    QV_REQUIRE_DESKTOP();
    ASSERT_TRUE(startAsClerk(
        main, "INSERT INTO TpAp (codigo, descri, rateio) VALUES ('1', 'Apartamento', 1);"
              "INSERT INTO Grupos (codgrupo, Grupo, Descri) VALUES ('03', 1, 'Bloco C');"
              "INSERT INTO Aptos (codigo, nome) VALUES ('010101', 'Jose da Silva');"));
    ciclo({"mnuTipAp", "frmTTipAp", "txtDescri", "4", "1", "1", "TpAp", "codigo", false, true});
    ciclo({"mnuBlocos", "frmBlocos", "txtDescri", "05", "03", "03", "Grupos", "codgrupo", false,
           true});
    ciclo({"mnuApart", "frmAptos", "txtnome", "202020", "010101", "010101", "Aptos", "codigo",
           false, false});
}

// Other registers on the cycle: companies, staff, billing events.
TEST_F(QuestionFocus, OtherRegisters)
{
    QV_REQUIRE_DESKTOP();
    ASSERT_TRUE(startAsClerk(
        main, "INSERT INTO PJuridica (codigo, nome, tipo) VALUES (5, 'Limpa Tudo', '2');"
              "INSERT INTO Mobra (codigo, nome) VALUES (100, 'Pedro Alves');"
              "INSERT INTO Eventos (codigo, nome, tipo) VALUES ('001', 'Taxa', 'H');"));
    ciclo({"mnuPj", "frmCpj", "txtnome", "6", "5", "5", "PJuridica", "codigo", false, true});
    ciclo({"mnuMao", "frmMobra", "txtnome", "101", "100", "100", "Mobra", "codigo", false, true});
    ciclo({"mnuEventos", "frmTEventos", "txtnome", "2", "001", "001", "Eventos", "codigo", false,
           true});
}

// The settlement window with a receipt shown: Esc meets the window's closing
// refusal on the real box, five times in a row, and the focus comes back to
// the field it was in, what was typed there kept; the receipt cancelled, Esc
// closes the window.
TEST_F(QuestionFocus, SettlementWindowRefusesEscWhileAReceiptIsShown)
{
    QV_REQUIRE_DESKTOP();
    ASSERT_TRUE(startAsClerk(
        main, "INSERT INTO Aptos (codigo, nome) VALUES ('010101', 'Jose da Silva');"
              "INSERT INTO Eventos (codigo, nome, tipo) VALUES ('001', 'Taxa', 'H');"
              "INSERT INTO Recibos (codigo, codap, nemis, demis, dvencto, Tipcob, situacao, "
              "item0, valor0, vtoth, vtotal) VALUES ('000012', '010101', '1', '2024-02-01', "
              "'2024-02-10', '1', 'A', '001', 2500000, 2500000, 2500000);"));
    auto *w = qobject_cast<frmRecBaixa *>(open(main, "mnuBaixa", "frmRecBaixa"));
    ASSERT_TRUE(w);
    w->txtCodRec->setFocus(Qt::TabFocusReason);
    QV_ASSERT_EVENTUALLY(w->txtCodRec->hasFocus());
    ASSERT_TRUE(qvtest::typeText(q("12"), {QStringLiteral("Return")}));
    QV_ASSERT_EVENTUALLY(w->modo() == 2 && w->cmdcancelar->hasFocus());
    w->txtObs1->setFocus(Qt::TabFocusReason);
    QV_ASSERT_EVENTUALLY(w->txtObs1->hasFocus());
    ASSERT_TRUE(qvtest::typeText(q("pago")));
    QV_ASSERT_EVENTUALLY(w->txtObs1->text() == q("pago"));
    qvtest::KeysOnBoxes caixas;
    int errados = 0;
    for (int vez = 0; vez < Vezes; ++vez) {
        SCOPED_TRACE(vez + 1);
        caixas.push({QStringLiteral("Return")});
        ASSERT_TRUE(qvtest::typeKeys({QStringLiteral("Escape")}));
        esperaResposta(caixas, vez + 1);
        if (HasFatalFailure())
            return;
        EXPECT_EQ(caixas.texts().last(), settlement::msg::OperacaoEmAndamento);
        EXPECT_EQ(main.openChild(q("frmRecBaixa")), w);
        EXPECT_EQ(w->modo(), 2);
        EXPECT_EQ(w->txtObs1->text(), q("pago"));
        errados += !focoEm(w->txtObs1);
    }
    EXPECT_EQ(errados, 0);
    ASSERT_TRUE(qvtest::typeKeys({qvtest::altKeyOf(w->cmdcancelar->text())}));
    QV_ASSERT_EVENTUALLY(w->modo() == 1 && w->txtCodRec->hasFocus());
    ASSERT_TRUE(qvtest::typeKeys({QStringLiteral("Escape")}));
    QV_ASSERT_EVENTUALLY(!main.openChild(q("frmRecBaixa")));
    EXPECT_EQ(caixas.unexpected(), 0);
}

// Settling, altering (with the reopen) and deleting a stored receipt.

#include "settlement/Baixa.h"

#include "platform/db/Database.h"
#include "platform/db/RowChanges.h"
#include "shell/Erros.h"
#include "shell/Instalacao.h"
#include "shell/ModGeral.h"
#include "support/TestSupport.h"

#include <barrier>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

using namespace settlement;

// Lets googletest print QString values as quoted text in failure messages instead of raw bytes.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Decodes as UTF-8 so accented literals such as "Água" reach the database unchanged.
QString q(const char *s)
{
    return QString::fromUtf8(s);
}

// The text must be a valid amount in the comma-decimal form, because the parse result is
// dereferenced without a check.
Money m(const char *s)
{
    return *Money::parse(q(s));
}

struct Baixa : ::testing::Test
{
    qvtest::ProgramFolder folder;
    // Each second connection in the concurrency tests opens this same string and so sees the same
    // file.
    QString condominio; // the connection string of the file both stations open
    std::unique_ptr<db::Connection> c;

    void SetUp() override
    {
        Reinicia_Variaveis();
        gErros.limpa();
        // Resets the globals and the error grid first, so messages from an earlier test cannot
        // satisfy this test's checks.
        condominio = folder.makeCondominium(1);
        c = std::make_unique<db::Connection>(condominio);
        // Seeds events of types H, R, T and D plus one unknown type X. Receipt 000007 is open,
        // with a NULL nosso número and items in slots 0 and 5. Receipt 000008 is settled, carries
        // stamp 77 and has a NULL bank code. Stored amounts use 10000 units per currency unit: the
        // 50000 in valor5 reads back as 5.
        c->execRaw(q(
            "INSERT INTO Eventos (codigo, nome, tipo) VALUES ('001', 'Taxa', 'H'), ('002', 'Água', "
            "'R'), ('003', 'Seguro', 'T'), ('004', 'Desconto', 'D'), ('006', 'Outro', 'X');"
            "INSERT INTO Recibos (codigo, codap, nemis, demis, dvencto, drecbto, Tipcob, "
            "Tipbolbco, "
            "situacao, nrbco, item0, comp0, refer0, valor0, item5, comp5, refer5, valor5, vtotal, "
            "Usubx, valido, codbco) VALUES "
            "('000007', '010101', '1', '2024-02-01', '2024-02-10', NULL, '1', '1', 'A', NULL, "
            "'001', 'Fev', 0, 1000000, '002', 'x', 1, 50000, 1050000, NULL, NULL, '001'),"
            "('000008', '010102', '1', '2024-02-01', '2024-02-10', '2024-02-12', '1', '1', 'B', "
            "'', '001', '', 0, 1000000, NULL, NULL, NULL, NULL, 1000000, 'ANA', 77, NULL);"));
    }

    void TearDown() override { gErros.limpa(); }

    db::Row row(const char *codigo) const
    {
        return *c->first(q("SELECT * FROM Recibos WHERE codigo = ?"), {q(codigo)});
    }

    // Six items with one item per event type, an item code "1" that gets padded to three digits,
    // and code "009" with no event, so every subtotal rule is exercised.
    static ReciboEditado editado()
    {
        ReciboEditado r;
        r.codap = q("010101");
        r.nemis = q("2");
        r.demis = QDate(2024, 2, 1);
        r.dvencto = QDate(2024, 2, 15);
        r.tipcob = q("3");
        r.tipbolbco = q("2");
        r.obs1 = q("Obs \"com aspas\" e d'água");
        r.itens = {{q("1"), q("Fev"), 0, m("100")}, {q("002"), q("m3"), 2.5, m("20,50")},
                   {q("003"), {}, 0, m("3")},       {q("004"), q("Pontual"), 0, m("-10")},
                   {q("006"), {}, 0, m("1")},       {q("009"), q("sem evento"), 0, m("7")}};
        return r;
    }
};

} // namespace

TEST_F(Baixa, SettleWritesOnlyTheSettlementColumns)
{
    // A missing date and a blank place both fail. Each is written on its own row of the error grid
    // in column 2, and column 1 of the first row holds the fatal-error title.
    EXPECT_FALSE(confereBaixa(QDate(), q(" ")));
    EXPECT_EQ(gErros.celula(1, 2).toString(), msg::BaixaSemData);
    EXPECT_EQ(gErros.celula(2, 2).toString(), msg::BaixaSemLocal);
    EXPECT_EQ(gErros.celula(1, 1).toString(), ErroFatal);
    EXPECT_TRUE(confereBaixa(QDate(2024, 2, 9), q("1")));

    // Settlement changes only the state, date, user and stamp; the item checked below keeps its
    // seeded value.
    EXPECT_TRUE(baixaRecibo(*c, row("000007"), QDate(2024, 2, 9), q("BRUNA")).ok());
    const db::Row r = row("000007");
    EXPECT_EQ(r.text(q("situacao")), q("B"));
    EXPECT_EQ(r.date(q("drecbto")), QDate(2024, 2, 9));
    EXPECT_EQ(r.text(q("Usubx")), q("BRUNA"));
    // The stamp is computed from the code, date, total and user. The stored total 1050000 is the
    // amount 105 passed here.
    EXPECT_EQ(r.integer(q("valido")),
              carimboBaixa(q("000007"), QDate(2024, 2, 9), m("105"), q("BRUNA")));
    EXPECT_NE(r.integer(q("valido")), 0);
    // The stamp changes with each of its inputs.
    const qint32 s = carimboBaixa(q("000007"), QDate(2024, 2, 9), m("105"), q("BRUNA"));
    EXPECT_NE(s, carimboBaixa(q("000008"), QDate(2024, 2, 9), m("105"), q("BRUNA")));
    EXPECT_NE(s, carimboBaixa(q("000007"), QDate(2024, 2, 10), m("105"), q("BRUNA")));
    EXPECT_NE(s, carimboBaixa(q("000007"), QDate(2024, 2, 9), m("105,01"), q("BRUNA")));
    EXPECT_NE(s, carimboBaixa(q("000007"), QDate(2024, 2, 9), m("105"), q("BRUNO")));
    // Items untouched.
    EXPECT_EQ(r.money(q("valor5")), m("5"));
}

TEST_F(Baixa, AlterationRewritesSlotsAndSubtotals)
{
    // Clearing the items, due date and charge type yields three messages, one per grid row in that
    // order.
    ReciboEditado vazio = editado();
    vazio.itens.clear();
    vazio.dvencto = QDate();
    vazio.tipcob.clear();
    EXPECT_FALSE(confereAlteracao(*c, vazio));
    EXPECT_EQ(gErros.celula(1, 2).toString(), msg::SemValor);
    EXPECT_EQ(gErros.celula(2, 2).toString(), msg::SemVencimento);
    EXPECT_EQ(gErros.celula(3, 2).toString(), msg::SemLocal);

    const ReciboEditado e = editado();
    EXPECT_TRUE(confereAlteracao(*c, e));
    // The settled receipt keeps its settlement when not reopened.
    EXPECT_TRUE(gravaRecibo(*c, row("000008"), e, false).ok());
    const db::Row r = row("000008");
    // Item code "1" is stored as "001".
    EXPECT_EQ(r.text(q("item0")), q("001"));
    EXPECT_EQ(r.text(q("comp1")), q("m3"));
    EXPECT_DOUBLE_EQ(r.real(q("refer1")), 2.5);
    // The fourth item lands in slot 3, so the slot index follows the item order.
    EXPECT_EQ(r.money(q("valor3")), -m("10"));
    // The six items fill slots 0 to 5, and every slot after them is reset to a single space with a
    // zero amount.
    for (int slot = 6; slot < 10; ++slot) {
        EXPECT_EQ(r.text(QStringLiteral("item%1").arg(slot)), q(" "));
        EXPECT_EQ(r.text(QStringLiteral("comp%1").arg(slot)), q(" "));
        EXPECT_EQ(r.money(QStringLiteral("valor%1").arg(slot)), Money());
    }
    EXPECT_EQ(r.money(q("vtoth")), m("100"));
    EXPECT_EQ(r.money(q("vtotr")), m("20,50"));
    EXPECT_EQ(r.money(q("vtott")), m("3"));
    // Subtotals follow the event type. Example: type D gives -10 and the unknown type X gives 1,
    // so vtotd is -9.
    EXPECT_EQ(r.money(q("vtotd")), m("-9"));      // "D" and any other type
    // Example: 100 + 20,50 + 3 - 10 + 1 + 7 = 121,50. The item with no event adds its 7 only to
    // this total.
    EXPECT_EQ(r.money(q("vtotal")), m("121,50")); // the item without event counts here only
    EXPECT_EQ(r.text(q("obs1")), q("Obs \"com aspas\" e d'água"));
    EXPECT_EQ(r.text(q("Tipcob")), q("3"));
    EXPECT_EQ(r.text(q("situacao")), q("B"));
    EXPECT_EQ(r.text(q("Usubx")), q("ANA"));
    EXPECT_EQ(r.integer(q("valido")), 77);

    // A Null nosso número is stored as the empty text.
    gravaRecibo(*c, row("000007"), e, false);
    // A receipt seeded with NULL in nrbco comes back as text after the rewrite, and its bank code
    // is kept.
    EXPECT_FALSE(row("000007").isNull(q("nrbco")));
    EXPECT_EQ(row("000007").text(q("codbco")), q("001"));
}

TEST_F(Baixa, ReopenByTheConfiguredUserOnly)
{
    // With the default settings user 517 may reopen and user 4 may not, and a filled date makes
    // the call refuse.
    EXPECT_TRUE(reabreRecibo(517, QDate()));
    EXPECT_FALSE(reabreRecibo(517, QDate(2024, 2, 12)));
    EXPECT_FALSE(reabreRecibo(4, QDate()));
    Instalacao i = instalacaoAtual();
    const Instalacao antes = i;
    // Changing usuarioReabertura moves the right to the new user and takes it from 517; the old
    // settings are restored afterwards.
    i.usuarioReabertura = 4;
    defineInstalacao(i);
    EXPECT_TRUE(reabreRecibo(4, QDate()));
    EXPECT_FALSE(reabreRecibo(517, QDate()));
    defineInstalacao(antes);

    ReciboEditado e = editado();
    e.drecbto = QDate();
    // Passing true for reopen clears the settlement: state A, a NULL date, an empty but non-NULL
    // user and a stamp of 0.
    gravaRecibo(*c, row("000008"), e, true);
    const db::Row r = row("000008");
    EXPECT_EQ(r.text(q("situacao")), q("A"));
    EXPECT_TRUE(r.isNull(q("drecbto")));
    EXPECT_EQ(r.text(q("Usubx")), QString());
    EXPECT_FALSE(r.isNull(q("Usubx")));
    EXPECT_EQ(r.integer(q("valido")), 0);
    EXPECT_EQ(r.money(q("vtotal")), m("121,50"));
}

TEST_F(Baixa, Delete)
{
    const db::Row lido = row("000008");
    EXPECT_TRUE(excluiRecibo(*c, lido).ok());
    EXPECT_FALSE(c->first(q("SELECT 1 FROM Recibos WHERE codigo = '000008'")));
    // Deleting it again changes no row and is not reported as done.
    const Gravacao outra = excluiRecibo(*c, lido);
    EXPECT_EQ(outra.resultado, Gravacao::Resultado::NaoCadastrado);
    EXPECT_EQ(outra.mensagem, msg::ReciboNaoMaisCadastrado);
}

// Two stations on one file: this station loaded the receipt, the other one
// committed a change before this one saves. Every action then writes nothing,
// says what the other station did and hands back the stored receipt.
struct OutraEstacao
{
    const char *nome;
    const char *recibo;
    // Every change below is committed before any attempt, so this station's loaded row is stale
    // for all four actions.
    const char *mudanca; // what the second station commits (SQL)
    const char *dito;    // what the message says happened
};

class BaixaDuasEstacoes : public Baixa, public ::testing::WithParamInterface<OutraEstacao>
{
};

TEST_P(BaixaDuasEstacoes, NothingIsWrittenOverTheOtherStationsChange)
{
    const OutraEstacao &k = GetParam();
    const db::Row lido = row(k.recibo);
    db::Connection outra(condominio);
    // Committed through a separate connection, standing in for the other station.
    outra.exec(q(k.mudanca));
    const auto gravadoPelaOutra = [&] {
        return c->query(q("SELECT * FROM Recibos WHERE codigo = ?"), {q(k.recibo)});
    };
    const auto antes = gravadoPelaOutra();
    ASSERT_EQ(antes.size(), 1);

    ReciboEditado e = editado();
    const std::vector<Gravacao> tentativas = {
        baixaRecibo(*c, lido, QDate(2024, 3, 1), q("CAIO")), gravaRecibo(*c, lido, e, false),
        gravaRecibo(*c, lido, e, true), excluiRecibo(*c, lido)};
    for (const Gravacao &g : tentativas) {
        EXPECT_EQ(g.resultado, Gravacao::Resultado::AlteradoEmOutraEstacao);
        EXPECT_TRUE(g.mensagem.startsWith(q("Este recibo foi alterado em outra estação")))
            << g.mensagem.toStdString();
        EXPECT_TRUE(g.mensagem.contains(q(k.dito))) << g.mensagem.toStdString();
        // A refused action still hands back the row as it is now stored, with no columns changed
        // from what the other station wrote.
        ASSERT_TRUE(g.gravado);
        EXPECT_TRUE(db::changedColumns(antes[0], *g.gravado).isEmpty());
    }
    // The other station's row is exactly as it committed it.
    const auto depois = gravadoPelaOutra();
    ASSERT_EQ(depois.size(), 1);
    EXPECT_EQ(db::changedColumns(antes[0], depois[0]), QStringList());

    // Loaded again, the receipt is written.
    EXPECT_TRUE(baixaRecibo(*c, depois[0], QDate(2024, 3, 1), q("CAIO")).ok());
    EXPECT_EQ(row(k.recibo).text(q("Usubx")), q("CAIO"));
}

// Covers a settlement, a second settlement, a reopen, a data change and a lone nosso número
// change; the last two give the same wording.
INSTANTIATE_TEST_SUITE_P(
    Acoes, BaixaDuasEstacoes,
    ::testing::Values(
        OutraEstacao{"Baixado", "000007",
                     "UPDATE Recibos SET situacao = 'B', drecbto = '2024-02-20', Usubx = 'ANA', "
                     "valido = 5 WHERE codigo = '000007'",
                     "baixado em 20/02/2024 por ANA"},
        OutraEstacao{"BaixadoNovamente", "000008",
                     "UPDATE Recibos SET drecbto = '2024-02-21', Usubx = 'BIA' WHERE codigo = "
                     "'000008'",
                     "baixado novamente em 21/02/2024 por BIA"},
        OutraEstacao{"Reaberto", "000008",
                     "UPDATE Recibos SET situacao = 'A', drecbto = NULL, Usubx = '', valido = 0 "
                     "WHERE codigo = '000008'",
                     "reaberto"},
        OutraEstacao{"Alterado", "000007",
                     "UPDATE Recibos SET valor5 = 60000, vtotal = 1060000 WHERE codigo = '000007'",
                     "dados ou itens mudaram"},
        OutraEstacao{"NossoNumero", "000007",
                     "UPDATE Recibos SET nrbco = '123' WHERE codigo = '000007'",
                     "dados ou itens mudaram"}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST_F(Baixa, DeletedByTheOtherStationIsNeverReportedAsWritten)
{
    const db::Row lido = row("000007");
    db::Connection outra(condominio);
    outra.exec(q("DELETE FROM Recibos WHERE codigo = '000007'"));
    // With the row gone, settling, saving with reopen and deleting all report that it is missing
    // and return no row.
    for (const Gravacao &g : {baixaRecibo(*c, lido, QDate(2024, 3, 1), q("CAIO")),
                              gravaRecibo(*c, lido, editado(), true), excluiRecibo(*c, lido)}) {
        EXPECT_EQ(g.resultado, Gravacao::Resultado::NaoCadastrado);
        EXPECT_EQ(g.mensagem, q("Este recibo não está mais cadastrado, nada foi gravado !"));
        EXPECT_FALSE(g.gravado);
    }
    EXPECT_FALSE(c->first(q("SELECT 1 FROM Recibos WHERE codigo = '000007'")));
}

// Two stations settle the same receipts at the same moment, each from the row
// it loaded before either wrote: for every receipt one settlement lands and
// the other station is told, never both told "changed", never one overwritten.
TEST_F(Baixa, TwoStationsSettlingAtOnceOneWinsTheOtherIsTold)
{
    constexpr int Recibos = 40;
    for (int i = 0; i < Recibos; ++i)
        c->exec(q("INSERT INTO Recibos (codigo, codap, dvencto, Tipcob, situacao, vtotal) "
                  "VALUES (?, '010101', '2024-02-10', '1', 'A', 1000000)"),
                {Zeros_Esquerda(100 + i, 6)});
    // Both threads meet here twice for each receipt: once after both have loaded it, so neither
    // reads the other's write, and once after both have tried, so the next receipt starts
    // together.
    std::barrier passo(2);
    const auto estacao = [&](const QString &usuario, std::vector<Gravacao::Resultado> *res) {
        // Each thread opens its own connection, as a separate station would.
        db::Connection e(condominio);
        for (int i = 0; i < Recibos; ++i) {
            const db::Row lido =
                *e.first(q("SELECT * FROM Recibos WHERE codigo = ?"), {Zeros_Esquerda(100 + i, 6)});
            passo.arrive_and_wait(); // both loaded it
            res->push_back(baixaRecibo(e, lido, QDate(2024, 2, 9), usuario).resultado);
            passo.arrive_and_wait(); // both tried
        }
    };
    std::vector<Gravacao::Resultado> a, b;
    std::thread ta(estacao, q("ANA"), &a);
    std::thread tb(estacao, q("BIA"), &b);
    ta.join();
    tb.join();

    ASSERT_EQ(a.size(), size_t(Recibos));
    ASSERT_EQ(b.size(), size_t(Recibos));
    for (int i = 0; i < Recibos; ++i) {
        const bool ganhouA = a[i] == Gravacao::Resultado::Gravado;
        const bool ganhouB = b[i] == Gravacao::Resultado::Gravado;
        // Exactly one station succeeds on each receipt, and the other gets the changed-elsewhere
        // result, not a silent overwrite.
        EXPECT_NE(ganhouA, ganhouB) << i;
        EXPECT_EQ(ganhouA ? b[i] : a[i], Gravacao::Resultado::AlteradoEmOutraEstacao) << i;
        const db::Row r = row(Zeros_Esquerda(100 + i, 6).toUtf8().constData());
        EXPECT_EQ(r.text(q("Usubx")), ganhouA ? q("ANA") : q("BIA")) << i;
        // The stored stamp must match the winner's own inputs, which shows the loser wrote nothing
        // over the row.
        EXPECT_EQ(r.integer(q("valido")), carimboBaixa(r.text(q("codigo")), QDate(2024, 2, 9),
                                                       m("100"), r.text(q("Usubx"))));
    }
}

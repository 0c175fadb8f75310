// What the settlement area prints loses no text: the financial reports, the
// receipts sent to a bank, the receivables and the annual list, with every
// field at its longest and amounts at the largest the windows take.

#include "platform/db/Database.h"
#include "settlement/PesquisaFinanceira.h"
#include "settlement/Recebiveis.h"
#include "shell/ModGeral.h"
#include "support/CondominioTest.h"
#include "support/Maximos.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <memory>

using billing::ReceiptState;
using qvtest::maximo;
using namespace settlement;

namespace {

QString q(const char *s)
{
    return QString::fromUtf8(s);
}

// Two units with two receipts each, every text at its longest, dated at the
// end of 2099, each receipt of 9.999.999,99 made of one item of each event
// type; the four events' names at their longest.
struct RecebimentosImpressos : qvtest::CondominioTest
{
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(abreCondominio({"RFinanc.rpt", "RFinanc2.rpt", "ConBanco.rpt",
                                                "Conarec.rpt", "ConCob.rpt", "RAnual.rpt"}));
        qvtest::cabecalhoMaximo();

        const char *const tipos[] = {"H", "R", "T", "D"};
        for (int e = 0; e < 4; ++e)
            qvtest::insereMaximo(
                *c, q("Eventos"),
                {{q("codigo"), QString::number(885 + e)}, {q("tipo"), q(tipos[e])}});
        const qint64 maior = 99999999900; // 9.999.999,99 in ten-thousandths
        int recibo = 0;
        for (const char *apto : {"888881", "888882"}) {
            qvtest::insereMaximo(*c, q("Aptos"), {{q("codigo"), q(apto)}});
            for (int i = 0; i < 2; ++i) {
                QHash<QString, QVariant> r{
                    {q("codigo"), QString::number(888880 + ++recibo)},
                    {q("codap"), q(apto)},
                    {q("demis"), q("2099-12-28")},
                    {q("dvencto"), q("2099-12-28")},
                    {q("drecbto"), q("2099-12-28")},
                    {q("demisbco"), q("2099-12-28")},
                    {q("Tipcob"), q("88")},
                    {q("Tipbolbco"), q("88")},
                    {q("situacao"), q("B")},
                    {q("nrbco"), maximo(18, true)},
                    {q("codbco"), q("888")},
                    {q("vtoth"), maior},
                    {q("vtotr"), maior},
                    {q("vtott"), maior},
                    {q("vtotd"), -maior},
                    {q("vtotal"), maior},
                };
                for (int item = 0; item < 10; ++item) {
                    const bool usado = item < 4;
                    r.insert(q("item%1").arg(item),
                             usado ? QVariant(QString::number(885 + item)) : QVariant());
                    r.insert(q("valor%1").arg(item),
                             usado ? QVariant(item == 3 ? -maior : maior) : QVariant());
                }
                qvtest::insereMaximo(*c, q("Recibos"), r);
            }
        }
    }
};

} // namespace

// Each print of the settlement area, at every field's maximum: every text
// fits its box (shrunk or over more lines, as the template says), no two
// texts print over each other, and the 40-character names print whole.
TEST_F(RecebimentosImpressos, EveryPrintAtItsFieldsMaximumsCutsNoText)
{
    billing::ReceiptFilter todos;
    todos.state = ReceiptState::Todos;
    // The titles the windows take: 35 characters where the field is limited,
    // a long one where it is not.
    const QString titulo = maximo(60);
    const auto financeiro = [&](const char *ordem) {
        return qvtest::laidOut(relatorioFinanceiro(*c, todos, {q(ordem), true, false, titulo}));
    };
    const TiposValor quatro{true, true, true, true};
    const qvtest::Impresso impressos[] = {
        {"RFinanc", [&] { return financeiro("Nr.Recibo"); }},
        {"RFinanc2", [&] { return financeiro("Apartamento"); }},
        {"ConBanco",
         [&] {
             return qvtest::laidOut(
                 relatorioBanco(*c, {q("888"), {}, {}, ReceiptState::Todos}, titulo));
         }},
        {"ConCob",
         [&] {
             return qvtest::laidOut(relatorioCobranca(somasPorCobranca(*c, 88, ReceiptState::Todos),
                                                      quatro, q("88"), maximo(35)));
         }},
        {"Conarec",
         [&] {
             SelecaoConarec s;
             s.estado = ReceiptState::Todos;
             gravaConarec(*c, somasPorEntrada(*c, s), quatro);
             return qvtest::laidOut(
                 relatorioConarec(*c, q("Período de 28/12/2099 à 28/12/2099"), maximo(35)));
         }},
        {"RAnual",
         [&] {
             return qvtest::laidOut(
                 relacaoAnual(*c, 2099, ReceiptState::Todos, OrdemAnual::Apartamento, titulo));
         }},
    };
    for (const auto &i : impressos) {
        SCOPED_TRACE(i.modelo);
        qvtest::expectPrintedWhole(i.imprime(), maximo(40));
    }
}

// What the units area prints loses no text: the unit card, the residents
// list and the block and unit-type lists, with every field at its longest.

#include "RegisterWindowFixture.h"
#include "support/Maximos.h"
#include "units/RelatoriosUnidades.h"
#include "units/frmBlocos.h"
#include "units/frmTTipAp.h"

using qvtest::maximo;
using qvtest::q;

namespace {

class UnidadesImpressos : public qvtest::RegisterWindowTest
{
protected:
    void SetUp() override
    {
        RegisterWindowTest::SetUp();
        for (const char *f : {"CadAp.rpt", "RMorad.rpt"})
            ASSERT_TRUE(folder.copyFromApp(q(f))) << f;
    }

    void insereMaximo(const char *tabela, const QHash<QString, QVariant> &fixos)
    {
        qvtest::insereMaximo(*base, q(tabela), fixos);
    }

    // Two units, each with two residents and two vehicles, every text at its
    // longest; a unit type and blocks likewise, the coefficient at the
    // largest the type register takes.
    void maximos()
    {
        qvtest::cabecalhoMaximo();
        insereMaximo("TpAp", {{q("codigo"), q("8")}, {q("rateio"), 999999999.999999}});
        for (const char *codigo : {"888881", "888882"}) {
            qvtest::insereUnidadeMaxima(*base, q(codigo));
            for (int i = 0; i < 2; ++i)
                insereMaximo("Moradores", {{q("codap"), q(codigo)},
                                           {q("vinculo"), q("8")},
                                           {q("nascto"), q("2099-12-28")}});
            for (int i = 1; i <= 2; ++i)
                insereMaximo("Veiculos", {{q("chapa"), q("WWW-88%1%2").arg(codigo[5]).arg(i)},
                                          {q("apto"), q(codigo)}});
        }
        insereMaximo("Grupos", {{q("codgrupo"), q("88")}, {q("Grupo"), 1}});
        insereMaximo("Grupos", {{q("codgrupo"), q("8888")}, {q("Grupo"), 0}});
    }
};

} // namespace

// Each print of the units area, at every field's maximum: every text fits its
// box (shrunk or over more lines, as the template says), no two texts print
// over each other, and the 40-character names are printed whole.
TEST_F(UnidadesImpressos, EveryPrintAtItsFieldsMaximumsCutsNoText)
{
    maximos();
    const qvtest::Impresso impressos[] = {
        {"CadAp",
         [&] {
             return qvtest::laidOut(
                 units::Ficha_Apartamento(*base, q("888881"), maximo(40), maximo(40)));
         }},
        {"RMorad",
         [&] {
             return qvtest::laidOut(
                 units::Relacao_Moradores(*base, units::OrdemMoradores::Apartamento));
         }},
        {"RBloc", [] { return printedBy<frmBlocos>(); }},
        {"RTpAp", [] { return printedBy<frmTTipAp>(); }},
    };
    qvtest::expectEachPrintedWhole(impressos, maximo(40));
}

// What the registers of companies, staff and vehicle makes print loses no
// text: their records and list with every field at its longest.

#include "CadastrosFixture.h"
#include "registers/RelatoriosCadastros.h"
#include "registers/frmTpveiculos.h"
#include "support/Maximos.h"

using qvtest::maximo;
using qvtest::q;

namespace {

class CadastrosImpressos : public qvtest::CadastrosTest
{
protected:
    // A company (every text, its three phones and contacts too, at the
    // register's widths), a staff member it employs, and a make with a
    // model, all at their longest.
    void maximos()
    {
        qvtest::cabecalhoMaximo();
        QHash<QString, QVariant> empresa{{q("codigo"), 999999}, {q("codauto"), 888}};
        for (int i = 0; i < 3; ++i) {
            empresa.insert(q("contato%1").arg(i), maximo(20));
            empresa.insert(q("setor%1").arg(i), maximo(20));
            empresa.insert(q("nascto%1").arg(i), q("2099-12-28"));
            empresa.insert(q("fone%1").arg(i), maximo(11, true));
        }
        qvtest::insereMaximo(*base, q("PJuridica"), empresa);
        qvtest::insereMaximo(*base, q("Mobra"),
                             {{q("codigo"), 999999},
                              {q("tipo"), q("2")},
                              {q("CodEmAp"), 888},
                              {q("nascto"), q("2099-12-28")}});
        qvtest::insereMaximo(*base, q("Tpveiculos"), {{q("codgrupo"), q("88")}, {q("Grupo"), 1}});
        qvtest::insereMaximo(*base, q("Tpveiculos"), {{q("codgrupo"), q("8888")}, {q("Grupo"), 0}});
    }
};

} // namespace

// The company and staff records and the list of makes and models, at every
// field's maximum: every text fits its box, none prints over another, and the
// 40-character names are printed whole.
TEST_F(CadastrosImpressos, EveryPrintAtItsFieldsMaximumsCutsNoText)
{
    maximos();
    const qvtest::Impresso impressos[] = {
        {"CadJud", [&] { return qvtest::laidOut(cadastros::Ficha_PJuridica(*base, 999999)); }},
        {"CadMobra", [&] { return qvtest::laidOut(cadastros::Ficha_Mobra(*base, 999999)); }},
        {"RTVec", [] { return printedBy<frmTpveiculos>(); }},
    };
    qvtest::expectEachPrintedWhole(impressos, maximo(40));
}

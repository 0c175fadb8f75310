// What the accounting windows print, at every field's maximum length: the
// chart, the bank accounts, the budget, the opening balances, the ledger in
// both printer kinds and the journal listing lose no text.

#include "AccountingFixture.h"
#include "accounting/frmMovSaldini.h"
#include "accounting/frmMovpo.h"
#include "accounting/frmRLanctos.h"
#include "accounting/frmRRazao.h"
#include "accounting/frmTContas.h"
#include "accounting/frmTPlanoCtas.h"
#include "platform/ui/DateEdit.h"
#include "support/Maximos.h"

#include <QCheckBox>
#include <QRadioButton>
#include <functional>

using qvtest::maximo;
using qvtest::q;

namespace {

class ImpressosContabeis : public qvtest::AccountingTest
{
protected:
    void SetUp() override
    {
        AccountingTest::SetUp();
        // Two groups with two accounts each; a revenue account and a bank
        // account carry the journal's entries.
        maximos({{"11.", "R", "O"},
                 {"11.887", "R", "X"},
                 {"11.888", "R", "O"},
                 {"33.", "C", "C"},
                 {"33.887", "C", "C"},
                 {"33.888", "C", "C"}});
        const Money Maior = maiorValor();
        // December 2099: each account at the largest amount, revenue as a
        // credit balance; the ledger opens with November's balances.
        for (const char *coluna : {"sf11", "sf12"})
            base->exec(q("UPDATE Plano SET %1 = CASE WHEN tipo = 'R' THEN ? ELSE ? END "
                         "WHERE length(codigo) = 6")
                           .arg(q(coluna)),
                       {QVariant::fromValue(Money() - Maior), QVariant::fromValue(Maior)});
        base->exec(q("UPDATE Plano SET po9912 = ? WHERE length(codigo) = 6"),
                   {QVariant::fromValue(Maior)});
        base->exec(q("UPDATE Parametros SET mes_movpo = '12/2099', mes_movsaldini = '12/2099', "
                     "ano_cheioSaldini = 0, mes_movSaldfin = '2099-12-01'"));
        // Three entries of the largest amount, every text at its longest.
        for (int codauto : {999997, 999998, 999999})
            qvtest::insereMaximo(*base, q("Mov99"),
                                 {{q("codauto"), codauto},
                                  {q("datalan"), q("2099-12-28")},
                                  {q("ctadeb"), q("33.888")},
                                  {q("ctacre"), q("11.888")},
                                  {q("nrdoc"), q("888888")},
                                  {q("vlrlan"), QVariant::fromValue(Maior)}});
        // Two bank accounts, their digit fields full.
        for (int codigo : {98, 99})
            qvtest::insereMaximo(*base, q("Contas"),
                                 {{q("codigo"), codigo},
                                  {q("codbco"), q("888")},
                                  {q("codagc"), q("8888")},
                                  {q("nrconta"), q("88888888")}});
    }
};

} // namespace

// Every accounting print, through its window, with every field at its
// longest and the largest amounts: each text fits its box (shrunk or over
// more lines, as the template says) and no two texts print over each other.
TEST_F(ImpressosContabeis, EveryAccountingPrintAtItsFieldsMaximumsCutsNoText)
{
    const struct
    {
        const char *nome;
        std::function<void()> imprime;
    } impressos[] = {
        {"Plano",
         [] {
             frmTPlanoCtas w;
             ASSERT_TRUE(w.carrega());
             w.cmdImprimir->click();
         }},
        {"Contas",
         [] {
             frmTContas w;
             ASSERT_TRUE(w.carrega());
             w.cmdImprimir->click();
         }},
        {"MovPo",
         [] {
             frmMovpo w;
             ASSERT_TRUE(w.carrega());
             ASSERT_TRUE(w.Imprimir());
         }},
        {"MovSi",
         [] {
             frmMovSaldini w;
             ASSERT_TRUE(w.carrega());
             ASSERT_TRUE(w.Imprimir());
         }},
        {"Rlanca",
         [] {
             frmRLanctos w;
             ASSERT_TRUE(w.carrega());
             w.tdbInicio->setDate(QDate(2099, 12, 1));
             w.tdbFim->setDate(QDate(2099, 12, 31));
             w.txtTitu->setText(maximo(35));
             ASSERT_TRUE(w.Imprime());
         }},
    };
    const auto confere = [](const char *nome) {
        SCOPED_TRACE(nome);
        ASSERT_NE(frmRelatorio::current(), nullptr);
        qvtest::expectPrintedWhole(frmRelatorio::current()->document());
        // The longest name is printed whole.
        EXPECT_TRUE(reportTexts().contains(maximo(40)));
        frmRelatorio::current()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    for (const auto &i : impressos) {
        SCOPED_TRACE(i.nome);
        ui::ScriptedResponder boxes;
        i.imprime();
        EXPECT_TRUE(boxes.shown().isEmpty());
        confere(i.nome);
    }

    // The ledger in both printer kinds, with short and whole histories.
    for (const char *impressora : {"J", "M"})
        for (const bool historico : {false, true}) {
            SCOPED_TRACE(testing::Message() << impressora << (historico ? " completo" : ""));
            gImpressora = q(impressora);
            ui::ScriptedResponder boxes;
            frmRRazao w;
            ASSERT_TRUE(w.carrega());
            w.txtMesini->setText(q("12"));
            w.tdbAno->setDate(QDate(2099, 1, 1));
            w.chkContinuo->setChecked(true);
            w.chkHistlongo->setChecked(historico);
            ASSERT_TRUE(w.Imprime());
            EXPECT_TRUE(boxes.shown().isEmpty());
            EXPECT_TRUE(reportTexts().contains(maximo(120)));
            confere(impressora);
        }
}

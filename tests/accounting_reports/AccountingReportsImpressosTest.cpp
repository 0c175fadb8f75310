// What the trial balances and statements of accounts print, at every field's
// maximum length and the largest amounts: no text cut, none over another.

#include "accounting/AccountingFixture.h"
#include "accounting_reports/frmMov_BalctP.h"
#include "accounting_reports/frmRBalancetes.h"
#include "platform/ui/DateEdit.h"

#include <QCheckBox>
#include <QRadioButton>
#include <functional>

using qvtest::maximo;
using qvtest::q;

namespace {

class ImpressosBalancetes : public qvtest::AccountingTest
{
protected:
    void SetUp() override
    {
        AccountingTest::SetUp();
        for (const char *rpt : {"Balancete.rpt", "Pct.rpt", "PctPr.rpt", "PctEspecial.rpt"})
            ASSERT_TRUE(folder.copyFromApp(q(rpt)));
        // Revenue, expense, cash and bank groups of two accounts each, and a
        // balance account of another class.
        maximos({{"11.", "R", "O"},
                 {"11.887", "R", "X"},
                 {"11.888", "R", "O"},
                 {"22.", "D", "O"},
                 {"22.887", "D", "B"},
                 {"22.888", "D", "E"},
                 {"33.", "C", "C"},
                 {"33.887", "C", "C"},
                 {"33.888", "C", "C"},
                 {"44.888", "C", "O"}});
        const Money Maior = maiorValor();
        // December 2099: each account moves the largest amount once on one
        // side and three times on the other (revenue on the credit side);
        // a group carries the sums of its two accounts.
        const struct
        {
            const char *coluna;
            int receita, outras;
        } figuras[] = {
            {"sf11", -1, 1}, {"vd12", 1, 3}, {"vc12", 3, 1}, {"sf12", -3, 3}, {"po9912", 1, 1}};
        for (const auto &f : figuras)
            base->exec(
                q("UPDATE Plano SET %1 = CASE WHEN tipo = 'R' THEN ? ELSE ? END * "
                  "(CASE WHEN length(codigo) = 3 THEN 2 ELSE 1 END)")
                    .arg(q(f.coluna)),
                {QVariant::fromValue(Maior * f.receita), QVariant::fromValue(Maior * f.outras)});
        base->exec(q("UPDATE Parametros SET mes_movSaldfin = '2099-12-01'"));
    }
};

} // namespace

// Every trial balance and statement of accounts, through its window, with
// every name at its longest and the largest amounts and totals: each text
// fits its box (shrunk or over more lines, as the template says) and no two
// texts print over each other.
TEST_F(ImpressosBalancetes, EveryTrialBalanceAtItsFieldsMaximumsCutsNoText)
{
    const auto balancetes = [](int modelo, bool periodo) {
        return [modelo, periodo] {
            frmRBalancetes w;
            ASSERT_EQ(w.tdbAno->date().year(), 2099);
            (periodo ? w.optP : w.optM)->click();
            w.txtMesini->setText(periodo ? q("1") : q("12"));
            w.txtMesfin->setText(q("12"));
            w.chkIncluiSaldo->setChecked(true);
            QList<QRadioButton *>{w.OptListA, w.OptListB, w.OptListC, w.optListD}[modelo]->click();
            w.cmdImprime->click();
        };
    };
    const struct
    {
        const char *nome;
        std::function<void()> imprime;
    } impressos[] = {
        {"Balancete", balancetes(0, true)},
        {"Pct", balancetes(1, true)},
        {"PctPr", balancetes(2, true)},
        {"PctEspecial", balancetes(3, false)},
        {"Balancete do mês",
         [] {
             std::unique_ptr<frmMov_BalctP> w(frmMov_BalctP::abre());
             ASSERT_TRUE(w);
             ASSERT_EQ(w->mesBase(), 12);
             w->cmdImprimir->click();
         }},
    };
    for (const auto &i : impressos) {
        SCOPED_TRACE(i.nome);
        ui::ScriptedResponder boxes;
        i.imprime();
        EXPECT_TRUE(boxes.shown().isEmpty());
        ASSERT_NE(frmRelatorio::current(), nullptr);
        qvtest::expectPrintedWhole(frmRelatorio::current()->document());
        // The longest names are printed whole.
        const QStringList texts = reportTexts();
        EXPECT_TRUE(texts.contains(maximo(40)));
        EXPECT_TRUE(texts.contains(maximo(25)));
        frmRelatorio::current()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// The balance update: the figures its four steps define, the order of months,
// and an update that cannot complete changing nothing.

#include "accounting/AtualizaSaldos.h"

#include "AccountingFixture.h"
#include "accounting/frmMov_Atualiza.h"
#include "platform/ui/DateEdit.h"

#include <QLabel>
#include <QPushButton>

using qvtest::q;

namespace {
class Atualiza : public qvtest::AccountingTest
{
protected:
    void SetUp() override
    {
        AccountingTest::SetUp();
        smallChart();
        // Closing balances of February to carry from.
        base->exec(q("UPDATE Plano SET sf02 = 5000000 WHERE codigo IN ('03.', '03.001')"));
        base->exec(q("UPDATE Plano SET sf02 = 1234 WHERE codigo = '02.002'")); // 0,1234
        // Stale figures of later months, to be reset.
        base->exec(q("UPDATE Plano SET vd07 = 990000, vc07 = 10000, sf07 = 1, sf12 = 2"));
        entry("2026-02-28", "02.001", "03.001", "999,00");
        entry("2026-03-01", "03.001", "01.001", "1.000,00");
        entry("2026-03-15", "03.001", "01.002", "123.456,78");
        entry("2026-03-20", "02.001", "03.001", "150,255"); // a third decimal: rounded up
        entry("2026-03-31", "02.002", "02.002", "50,00");   // same account on both sides
        entry("2026-03-31", "02.001", "09.999", "7,00");    // credit account not in the chart
        entry("2026-04-01", "02.001", "03.001", "80,00");
    }

    void entry(const char *date, const char *deb, const char *cre, const char *value)
    {
        base->exec(q("INSERT INTO Mov26 (datalan, ctadeb, ctacre, vlrlan) VALUES (?, ?, ?, ?)"),
                   {q(date), q(deb), q(cre), QVariant::fromValue(*Money::parse(q(value)))});
    }

    QString fig(const char *codigo, const char *coluna) const
    {
        return Money::fromUnits(
                   base->scalar(q("SELECT %1 FROM Plano WHERE codigo = ?").arg(q(coluna)),
                                {q(codigo)})
                       .toLongLong())
            .toString(4);
    }

    // Every figure of every row, to compare before and after.
    QStringList snapshot() const
    {
        QStringList out;
        for (const db::Row &r : base->query(q("SELECT * FROM Plano ORDER BY codigo")))
            for (int i = 0; i < r.size(); ++i)
                out << r.value(i).toString();
        return out;
    }
};
} // namespace

TEST_F(Atualiza, MonthFiguresGroupsAndBalancesCarriedToDecember)
{
    contab::atualizaSaldos(*base, 2026, 3);
    const struct
    {
        const char *codigo, *vd, *vc, *sf;
    } expected[] = {
        {"01.", "0,0000", "124.456,7800", "-124.456,7800"},
        {"01.001", "0,0000", "1.000,0000", "-1.000,0000"},
        {"01.002", "0,0000", "123.456,7800", "-123.456,7800"},
        {"02.", "207,2600", "50,0000", "157,2600"},
        {"02.001", "157,2600", "0,0000", "157,2600"},
        {"02.002", "50,0000", "50,0000", "0,1200"}, // 0,1234 rounded to cents
        {"03.", "124.456,7800", "150,2600", "124.806,5200"},
        {"03.001", "124.456,7800", "150,2600", "124.806,5200"},
    };
    for (const auto &e : expected) {
        EXPECT_EQ(fig(e.codigo, "vd03"), q(e.vd)) << e.codigo;
        EXPECT_EQ(fig(e.codigo, "vc03"), q(e.vc)) << e.codigo;
        EXPECT_EQ(fig(e.codigo, "sf03"), q(e.sf)) << e.codigo;
        for (const char *later : {"sf04", "sf07", "sf12"})
            EXPECT_EQ(fig(e.codigo, later), q(e.sf)) << e.codigo << later;
        for (const char *zero : {"vd04", "vc04", "vd07", "vc07", "vd12"})
            EXPECT_EQ(fig(e.codigo, zero), q("0,0000")) << e.codigo << zero;
    }
    // The months before the base month are not touched.
    EXPECT_EQ(fig("03.001", "sf02"), q("500,0000"));
    // The same update again gives the same figures.
    const QStringList once = snapshot();
    contab::atualizaSaldos(*base, 2026, 3);
    EXPECT_EQ(snapshot(), once);
}

TEST_F(Atualiza, MonthByMonthAndThenAnEarlierMonth)
{
    contab::atualizaSaldos(*base, 2026, 3);
    contab::atualizaSaldos(*base, 2026, 4);
    EXPECT_EQ(fig("03.001", "vc04"), q("80,0000"));
    EXPECT_EQ(fig("03.001", "sf04"), q("124.726,5200"));
    EXPECT_EQ(fig("03.001", "sf12"), q("124.726,5200"));
    EXPECT_EQ(fig("02.", "vd04"), q("80,0000"));

    // Month 3 again: April loses its debits and credits, every balance
    // from March on follows from February's.
    contab::atualizaSaldos(*base, 2026, 3);
    EXPECT_EQ(fig("03.001", "vc04"), q("0,0000"));
    EXPECT_EQ(fig("02.", "vd04"), q("0,0000"));
    EXPECT_EQ(fig("03.001", "sf04"), q("124.806,5200"));

    // Negative amounts round half up as well: -0,125 to -0,12, -0,1251 to -0,13.
    entry("2026-05-02", "02.002", "01.001", "-0,125");
    entry("2026-05-03", "01.001", "02.002", "-0,1251");
    contab::atualizaSaldos(*base, 2026, 5);
    EXPECT_EQ(fig("02.002", "vd05"), q("-0,1200"));
    EXPECT_EQ(fig("02.002", "vc05"), q("-0,1300"));

    // January starts from the opening balance of the year.
    base->exec(q("UPDATE Plano SET sf00 = 10000 WHERE codigo = '02.001'"));
    contab::atualizaSaldos(*base, 2026, 1);
    EXPECT_EQ(fig("02.001", "sf01"), q("1,0000"));
    EXPECT_EQ(fig("02.001", "sf12"), q("1,0000"));
    EXPECT_EQ(fig("02.001", "vd03"), q("0,0000"));
}

TEST_F(Atualiza, RefusedOrFailedUpdateChangesNothing)
{
    const QStringList before = snapshot();
    // A write that fails halfway through the rows.
    base->execRaw(q("CREATE TRIGGER falha BEFORE UPDATE ON Plano WHEN NEW.codigo = '03.' "
                    "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END"));
    EXPECT_THROW(contab::atualizaSaldos(*base, 2026, 3), db::DbError);
    EXPECT_EQ(snapshot(), before);
    base->execRaw(q("DROP TRIGGER falha"));

    const struct
    {
        int ano, mes;
        const char *why;
    } refused[] = {
        {2026, 0, "Informe um mês válido (01 a 12) para a atualização !"},
        {2026, 13, "Informe um mês válido (01 a 12) para a atualização !"},
        {1999, 3, "Ano fora do período permitido (2000 a 2099) !"},
        {2025, 3, "Não há tabela de movimento para o ano 2025, nada foi atualizado !"},
    };
    base->execRaw(q("DROP TABLE Mov25")); // a database made without that year
    for (const auto &r : refused) {
        try {
            contab::atualizaSaldos(*base, r.ano, r.mes);
            ADD_FAILURE() << r.ano << '/' << r.mes;
        } catch (const db::DbError &e) {
            EXPECT_EQ(e.text(), q(r.why));
        }
    }
    EXPECT_EQ(snapshot(), before);
}

TEST_F(Atualiza, WindowRunsTheUpdateAndKeepsTheMonthItWasLeftWith)
{
    base->exec(q("UPDATE Parametros SET mes_movSaldfin = '2026-02-01'"));
    {
        frmMov_Atualiza w;
        ASSERT_TRUE(w.carrega());
        EXPECT_EQ(w.tdbAnomesfim->maskedText(), q("02/2026"));
        w.close(); // not changed: nothing stored
    }
    base->exec(q("UPDATE Parametros SET mes_movSaldfin = '2026-01-01'"));
    {
        frmMov_Atualiza w;
        ASSERT_TRUE(w.carrega());
        open(w);
        ui::ScriptedResponder boxes;
        w.tdbAnomesfim->setDate(QDate(2026, 3, 1));
        w.cmdAtualiza->click();
        EXPECT_TRUE(boxes.shown().isEmpty());
        EXPECT_EQ(w.lblProgresso->text(), q("Atualização de Saldos Finalizada !!!"));
        EXPECT_EQ(fig("01.002", "vc03"), q("123.456,7800"));
        w.close();
    }
    EXPECT_EQ(base->scalar(q("SELECT mes_movSaldfin FROM Parametros")).toString(), q("2026-03-01"));

    // A failing update says so and changes nothing.
    base->execRaw(q("DROP TABLE Mov26"));
    const QStringList before = snapshot();
    frmMov_Atualiza w;
    ASSERT_TRUE(w.carrega());
    ui::ScriptedResponder boxes;
    w.cmdAtualiza->click();
    EXPECT_EQ(boxes.texts(), QStringList{q("Não há tabela de movimento para o ano 2026, nada foi "
                                           "atualizado !\nNenhum saldo foi alterado.")});
    EXPECT_NE(w.lblProgresso->text(), q("Atualização de Saldos Finalizada !!!"));
    EXPECT_EQ(snapshot(), before);
}

// A group takes the sums of its "NN.___" rows only: an entry posted to the
// group itself does not reach it. December as the base month touches
// December alone.
TEST_F(Atualiza, GroupsSumTheirAccountsOnlyAndDecemberStandsAlone)
{
    entry("2026-12-10", "02.", "01.001", "40,00");
    entry("2026-12-12", "02.001", "01.001", "2,00");
    base->exec(q("UPDATE Plano SET sf11 = 30000 WHERE codigo = '02.'"));
    contab::atualizaSaldos(*base, 2026, 12);
    EXPECT_EQ(fig("02.", "vd12"), q("2,0000"));
    EXPECT_EQ(fig("02.", "sf12"), q("5,0000"));
    EXPECT_EQ(fig("01.", "vc12"), q("42,0000"));
    // November keeps its stale figures.
    EXPECT_EQ(fig("02.001", "vd07"), q("99,0000"));
    EXPECT_EQ(fig("02.", "sf07"), q("0,0001"));
}

// An empty month field is refused before anything runs, and closing with it
// empty keeps the month stored before.
TEST_F(Atualiza, WindowRefusesAnEmptyMonth)
{
    base->exec(q("UPDATE Parametros SET mes_movSaldfin = '2026-02-01'"));
    frmMov_Atualiza w;
    ASSERT_TRUE(w.carrega());
    open(w);
    const QStringList before = snapshot();
    ui::ScriptedResponder boxes;
    w.tdbAnomesfim->setDate(QDate());
    w.cmdAtualiza->click();
    EXPECT_EQ(boxes.texts(), QStringList{q("Informe o mês e o ano base da atualização !")});
    EXPECT_NE(w.lblProgresso->text(), q("Atualização de Saldos Finalizada !!!"));
    EXPECT_EQ(snapshot(), before);
    w.close();
    EXPECT_EQ(base->scalar(q("SELECT mes_movSaldfin FROM Parametros")).toString(), q("2026-02-01"));
}

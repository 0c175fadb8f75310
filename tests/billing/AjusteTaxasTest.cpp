// The fee and due-day adjustment through its window, and the recomputation of
// the stored receipts' subtotals, on a small condominium.

#include "billing/AjusteTaxas.h"

#include "billing/frmAjTxVcto.h"
#include "platform/db/Database.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/NumberEdit.h"
#include "shell/ModGeral.h"
#include "support/TestSupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

using ui::Answer;

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

QString q(const char *s)
{
    return QString::fromUtf8(s);
}

// Five units of two types: cabin and retired owners mixed, one inactive.
struct AjusteTaxas : ::testing::Test
{
    qvtest::ProgramFolder folder;
    std::unique_ptr<db::Connection> c;

    void SetUp() override
    {
        Reinicia_Variaveis();
        gConexao = folder.makeCondominium(1);
        c = std::make_unique<db::Connection>(gConexao);
        c->execRaw(q("INSERT INTO TpAp (codigo, descri, rateio) VALUES ('1', 'Tipo Um', 0.5), "
                     "('2', 'Cobertura', 1.25);"
                     "INSERT INTO Aptos (codigo, tapto, situ, cabina, aposentado, honor, honcb, "
                     "honfr, diavcto) VALUES "
                     "('010101', '1', 'A', 1, 0, 1000000, 100000, 50000, '10'),"
                     "('010102', '1', 'A', 0, 1, 1000000, 100000, 50000, '15'),"
                     "('020101', '2', 'A', 1, 1, 2000000, 200000, 60000, '10'),"
                     "('020102', '2', 'I', 0, 0, 2000000, 200000, 60000, '10'),"
                     "('020103', '2', 'A', NULL, NULL, 2000000, 200000, 60000, '10');"));
    }

    // "unit:honor|honcb|honfr|day" in unit order, amounts in cents.
    QStringList units() const
    {
        QStringList out;
        for (const db::Row &r : c->query(q("SELECT * FROM Aptos ORDER BY codigo")))
            out << QStringLiteral("%1:%2|%3|%4|%5")
                       .arg(r.text(q("codigo")))
                       .arg(r.money(q("honor")).cents())
                       .arg(r.money(q("honcb")).cents())
                       .arg(r.money(q("honfr")).cents())
                       .arg(r.text(q("diavcto")));
        return out;
    }
};

} // namespace

TEST_F(AjusteTaxas, GlobalAdjustment)
{
    const QStringList before = units();
    {
        // Nothing typed: refused; No to the question: nothing written.
        frmAjTxVcto w;
        ui::ScriptedResponder boxes({Answer::No});
        w.cmdAjustar->click();
        w.tdbHonfr->setText(q("0,00"));
        w.tdbNormal->setText(q("0"));
        w.cmdAjustar->click();
        w.tdbHonor->setText(q("150,5"));
        w.cmdAjustar->click();
        EXPECT_EQ(boxes.texts(), (QStringList{q("Não há valores para ajuste !!!"),
                                              q("Não há valores para ajuste !!!"),
                                              q("Tem certeza que deseja fazer os ajustes ?")}));
        EXPECT_EQ(boxes.shown()[0].title, q("Atenção..."));
        EXPECT_EQ(units(), before);
    }
    {
        // Only the condominium fee: every unit gets it, the cabin units' cabin
        // fee becomes zero, the rest stays.
        frmAjTxVcto w;
        w.show();
        ui::ScriptedResponder boxes({Answer::Yes});
        w.tdbHonor->setText(q("1.150,5"));
        w.cmdAjustar->click();
        EXPECT_EQ(boxes.texts(), (QStringList{q("Tem certeza que deseja fazer os ajustes ?"),
                                              q("Ajuste Finalizado !!!")}));
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(units(), (QStringList{q("010101:115050|0|500|10"), q("010102:115050|1000|500|15"),
                                        q("020101:115050|0|600|10"), q("020102:115050|2000|600|10"),
                                        q("020103:115050|2000|600|10")}));
    }
    {
        // Cabin fee and both due days: cabin units get the fee, the others
        // zero; the day is written with two digits by the owner's retirement.
        frmAjTxVcto w;
        ui::ScriptedResponder boxes({Answer::Yes});
        w.tdbHoncb->setText(q("30,00"));
        w.tdbNormal->setText(q("5"));
        w.tdbApos->setText(q("20"));
        w.cmdAjustar->click();
        EXPECT_EQ(units(), (QStringList{q("010101:115050|3000|500|05"), q("010102:115050|0|500|20"),
                                        q("020101:115050|3000|600|20"), q("020102:115050|0|600|05"),
                                        q("020103:115050|0|600|05")}));
    }
}

TEST_F(AjusteTaxas, AdjustmentByType)
{
    frmAjTxVcto w;
    QTableWidget *g = w.tdgAjuste;
    ASSERT_EQ(g->rowCount(), 2);
    EXPECT_EQ(g->item(1, frmAjTxVcto::Codigo)->text(), q("2"));
    EXPECT_EQ(g->item(1, frmAjTxVcto::Descricao)->text(), q("Cobertura"));
    EXPECT_EQ(g->item(1, frmAjTxVcto::Rateio)->text(), q("1,250000"));
    // Type 2: only the cabin fee, typed the Brazilian way; type 1: a zero and
    // a negative fee, which write nothing, and a day.
    g->item(1, frmAjTxVcto::Cabina)->setText(q("12,5"));
    g->item(0, frmAjTxVcto::Honor)->setText(q("0"));
    g->item(0, frmAjTxVcto::Reserva)->setText(q("-3,00"));
    g->item(0, frmAjTxVcto::DiaAposentado)->setText(q("7"));
    ui::ScriptedResponder boxes({Answer::Yes});
    w.cmdAjTipAp->click();
    EXPECT_EQ(boxes.texts(), (QStringList{q("Tem certeza que deseja fazer os ajustes ?"),
                                          q("Ajuste Finalizado !!!")}));
    EXPECT_EQ(units(), (QStringList{q("010101:10000|1000|500|10"), q("010102:10000|1000|500|07"),
                                    q("020101:20000|1250|600|10"), q("020102:20000|0|600|10"),
                                    q("020103:20000|0|600|10")}));
    // The amount went in as a number, not as the typed text.
    EXPECT_EQ(c->scalar(q("SELECT typeof(honcb) FROM Aptos WHERE codigo = '020101'")).toString(),
              q("integer"));
}

TEST_F(AjusteTaxas, RecomputedSubtotals)
{
    c->execRaw(
        q("INSERT INTO Eventos (codigo, nome, tipo) VALUES ('001', 'Taxa', 'H'), ('002', 'Água', "
          "'R'), ('003', 'Seguro', 'T'), ('004', 'Desconto', 'D');"
          "INSERT INTO Recibos (codigo, demis, situacao, item0, valor0, item1, valor1, item2, "
          "valor2, "
          "item3, valor3, item4, valor4, item5, valor5, vtoth, vtotr, vtott, vtotd, vtotal) VALUES "
          // An item of a deleted event ('009') still counts in the total.
          "('000001', '2002-08-02', 'B', '001', 1000000, '002', 200000, '003', 30000, '004', "
          "-50000, '009', 70000, ' ', 0, 0, 0, 0, 0, 0),"
          "('000002', '2002-08-01', 'A', '001', 1000000, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
          "NULL, NULL, NULL, 1, 1, 1, 1, 1);"));
    EXPECT_EQ(billing::recalculaSubtotais(*c), 1);
    const auto r = c->first(q("SELECT * FROM Recibos WHERE codigo = '000001'"));
    EXPECT_EQ(r->money(q("vtoth")), Money::fromReais(100));
    EXPECT_EQ(r->money(q("vtotr")), Money::fromReais(20));
    EXPECT_EQ(r->money(q("vtott")), Money::fromReais(3));
    EXPECT_EQ(r->money(q("vtotd")), -Money::fromReais(5));
    EXPECT_EQ(r->money(q("vtotal")), Money::fromReais(125));
    // Issued on 1 August 2002: not recomputed.
    EXPECT_EQ(c->scalar(q("SELECT vtotal FROM Recibos WHERE codigo = '000002'")).toInt(), 1);
}

// The fields the other cases leave blank: the reserve fund alone, a due day
// alone (its day counts in the sum that allows the run), and by type the
// condominium fee, the reserve fund and the day of owners not retired.
TEST_F(AjusteTaxas, EachFieldWritesItsOwnColumn)
{
    {
        frmAjTxVcto w;
        ui::ScriptedResponder boxes({Answer::Yes});
        w.tdbHonfr->setText(q("7,25"));
        w.cmdAjustar->click();
        EXPECT_EQ(units(), (QStringList{q("010101:10000|0|725|10"), q("010102:10000|1000|725|15"),
                                        q("020101:20000|0|725|10"), q("020102:20000|2000|725|10"),
                                        q("020103:20000|2000|725|10")}));
    }
    {
        frmAjTxVcto w;
        ui::ScriptedResponder boxes({Answer::Yes});
        w.tdbApos->setText(q("3"));
        w.cmdAjustar->click();
        EXPECT_EQ(boxes.texts(), (QStringList{q("Tem certeza que deseja fazer os ajustes ?"),
                                              q("Ajuste Finalizado !!!")}));
        EXPECT_EQ(units(), (QStringList{q("010101:10000|0|725|10"), q("010102:10000|1000|725|03"),
                                        q("020101:20000|0|725|03"), q("020102:20000|2000|725|10"),
                                        q("020103:20000|2000|725|10")}));
    }
    {
        frmAjTxVcto w;
        QTableWidget *g = w.tdgAjuste;
        g->item(0, frmAjTxVcto::Honor)->setText(q("111,11"));
        g->item(0, frmAjTxVcto::Reserva)->setText(q("2,2"));
        g->item(0, frmAjTxVcto::DiaNormal)->setText(q("8"));
        ui::ScriptedResponder boxes({Answer::Yes});
        w.cmdAjTipAp->click();
        EXPECT_EQ(units(), (QStringList{q("010101:11111|0|220|08"), q("010102:11111|1000|220|03"),
                                        q("020101:20000|0|725|03"), q("020102:20000|2000|725|10"),
                                        q("020103:20000|2000|725|10")}));
    }
}

// Cells the operator could not type through the editor but a paste can
// bring: nothing that is not a positive amount or a day from 1 to 31 is
// written, and nothing crashes.
TEST_F(AjusteTaxas, CellsThatAreNotAmountsOrDaysWriteNothing)
{
    const QStringList before = units();
    frmAjTxVcto w;
    QTableWidget *g = w.tdgAjuste;
    g->item(0, frmAjTxVcto::Honor)->setText(q("99999999999999999999999,99"));
    g->item(0, frmAjTxVcto::Cabina)->setText(q("1'; DELETE FROM Aptos; --"));
    g->item(0, frmAjTxVcto::Reserva)->setText(q(","));
    g->item(0, frmAjTxVcto::DiaNormal)->setText(q("00"));
    g->item(0, frmAjTxVcto::DiaAposentado)->setText(q("32"));
    g->item(1, frmAjTxVcto::Honor)->setText(q("-0,01"));
    g->item(1, frmAjTxVcto::DiaNormal)->setText(q("-5"));
    ui::ScriptedResponder boxes({Answer::Yes});
    w.cmdAjTipAp->click();
    EXPECT_EQ(units(), before);
}

// Another station writing: the adjustment waits, gives up with the reason in
// Portuguese and changes nothing; the window stays open to try again.
TEST_F(AjusteTaxas, DatabaseInUseElsewhereChangesNothing)
{
    const QStringList before = units();
    frmAjTxVcto w;
    w.show();
    db::Connection outra(gConexao);
    outra.execRaw(q("BEGIN IMMEDIATE"));
    ui::ScriptedResponder boxes({Answer::Yes});
    w.tdbHonor->setText(q("10,00"));
    w.cmdAjustar->click();
    outra.execRaw(q("ROLLBACK"));
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_TRUE(boxes.shown()[1].text.contains(q("em uso por outra estação")))
        << boxes.shown()[1].text.toStdString();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(units(), before);
}

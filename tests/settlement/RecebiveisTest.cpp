// The receivables reports: receivables by building entrance (Conarec), by
// payment place and the annual receipt list, checked on their laid-out pages.

#include "settlement/Recebiveis.h"

#include "platform/db/Database.h"
#include "platform/report/frmRelatorio.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PickCombo.h"
#include "settlement/frmRCondCobr.h"
#include "settlement/frmRCondRec.h"
#include "settlement/frmRRecAnual.h"
#include "shell/ModGeral.h"
#include "support/CondominioTest.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

using billing::ReceiptState;
using namespace settlement;

// Lets gtest print QString values in its failure messages as quoted UTF-8 text.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Builds QStrings from UTF-8 literals so accented texts such as "Condomínios" compare as they are
// typed.
QString q(const char *s)
{
    return QString::fromUtf8(s);
}

// Lays the report out and returns the texts of all its pages in page order; a failed layout is
// recorded as a non-fatal failure with its error and yields an empty list.
QStringList pageTexts(const report::Report &r)
{
    QString error;
    const auto doc = r.layout(&error);
    EXPECT_TRUE(doc) << error.toStdString();
    QStringList out;
    if (doc)
        for (const report::Page &p : doc->pages)
            out << p.texts();
    return out;
}

// Condominium 1: four units (one owner's name with an apostrophe) and their
// receipts, open and settled, over two years; one receipt of a unit that is
// no longer registered.
struct Recebiveis : qvtest::CondominioTest
{
    void SetUp() override
    {
        // ASSERT_NO_FATAL_FAILURE ends SetUp when the condominium or its three templates fail to
        // open, so no test runs on a half-built file.
        ASSERT_NO_FATAL_FAILURE(abreCondominio({"Conarec.rpt", "ConCob.rpt", "RAnual.rpt"}));
        gEmpat = 1;
        gNomeEmpat = q("Residencial Aurora");
        gNomeCliente = q("Boa Vista Administradora").leftJustified(40);
        // Amounts are in ten-thousandths: 1000000 is 100,00, and 1183333 (receipt 000001's total)
        // is 118,3333. Receipt 000005 has an empty payment date rather than NULL, and 000006
        // belongs to unit 999999, which is not in Aptos.
        c->execRaw(q(
            "INSERT INTO Aptos (codigo, nome) VALUES ('010101', 'Ana Souza'), "
            "('010201', 'João D''Ávila'), ('020101', 'Carla Lima'), ('020202', 'Davi Reis');"
            "INSERT INTO Recibos (codigo, codap, demis, dvencto, drecbto, Tipcob, situacao, vtoth, "
            "vtotr, vtott, vtotd, vtotal) VALUES "
            // subtotals in ten-thousandths: 100,00 fee, 20,00 revenue, 3,33 third parties
            "('000001', '010101', '2007-01-05', '2007-01-10', NULL, '1', 'A', 1000000, 200000, "
            "33333, -50000, 1183333),"
            "('000002', '010101', '2007-02-05', '2007-02-10', '2007-02-12', '1', 'B', 1000000, 0, "
            "33333, 0, 1033333),"
            "('000003', '010201', '2007-02-05', '2007-02-10', '2007-03-01', '5', 'B', 1500000, 0, "
            "0, 0, 1500000),"
            "('000004', '020101', '2007-12-31', '2008-01-10', NULL, '5', 'A', 900000, 0, 0, 0, "
            "900000),"
            "('000005', '020202', '2008-01-01', '2008-01-10', '', '1', 'A', 800000, 0, 0, 0, "
            "800000),"
            "('000006', '999999', '2007-03-05', '2007-03-10', NULL, '1', 'A', 700000, 0, 0, 0, "
            "700000);"));
    }

    void TearDown() override
    {
        // Closes the report previews that print clicks open, then delivers the deferred deletes so
        // no window carries over into the next test.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<frmRelatorio *>(w))
                w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Renders each unit's sums as "codap|nome|amount" for the chosen types, so a whole selection
    // compares against one list.
    static QStringList units(const QVector<SomasUnidade> &s, const TiposValor &t)
    {
        QStringList out;
        for (const SomasUnidade &u : s)
            out << u.codap + u'|' + u.nome + u'|' + u.valor(t).toString();
        return out;
    }
};

} // namespace

TEST_F(Recebiveis, SelectionByEntrance)
{
    // The default TiposValor yields the fee column alone: in the first case Ana's open receipt
    // gives vtoth 1000000, shown as 100,00.
    const TiposValor fee;
    const TiposValor all{true, true, true, true};
    const TiposValor discount{false, false, false, true};
    struct Case
    {
        const char *name;
        SelecaoConarec s;
        TiposValor tipos;
        QStringList rows;
    };
    // In "settled paid after a date", 000002, paid on 12/02/2007, is left out and 000003, paid on
    // 01/03/2007, stays, so the date excludes itself. Unit 999999's open receipt appears in no
    // case.
    const Case cases[] = {
        {"open, no period",
         {{}, {}, ReceiptState::Abertos, {}},
         fee,
         {q("010101|Ana Souza|100,00"), q("020101|Carla Lima|90,00"), q("020202|Davi Reis|80,00")}},
        {"all four types take the rounded total",
         {{}, {}, ReceiptState::Abertos, {}},
         all,
         {q("010101|Ana Souza|118,33"), q("020101|Carla Lima|90,00"), q("020202|Davi Reis|80,00")}},
        {"discount alone, cents kept",
         {{}, {}, ReceiptState::Abertos, {}},
         discount,
         {q("010101|Ana Souza|-5,00"), q("020101|Carla Lima|0,00"), q("020202|Davi Reis|0,00")}},
        {"settled paid after a date",
         {{}, {}, ReceiptState::Baixados, QDate(2007, 2, 12)},
         fee,
         {q("010201|João D'Ávila|150,00")}},
        {"all with a date keeps the unpaid",
         {QDate(2007, 1, 1), QDate(2007, 12, 31), ReceiptState::Todos, QDate(2007, 2, 12)},
         fee,
         {q("010101|Ana Souza|100,00"), q("010201|João D'Ávila|150,00"),
          q("020101|Carla Lima|90,00")}},
        {"only one period date: no period",
         {QDate(2007, 6, 1), {}, ReceiptState::Todos, {}},
         fee,
         {q("010101|Ana Souza|200,00"), q("010201|João D'Ávila|150,00"),
          q("020101|Carla Lima|90,00"), q("020202|Davi Reis|80,00")}},
    };
    // The case name is streamed so a failing row says which selection broke.
    for (const Case &k : cases)
        EXPECT_EQ(units(somasPorEntrada(*c, k.s), k.tipos), k.rows) << k.name;
    // "123456" gives "34": the entrance is taken from the third and fourth characters of the unit
    // code.
    EXPECT_EQ(entradaDe(q("123456")), q("34"));
}

TEST_F(Recebiveis, ConarecWindowRefillsTheTableAndPrints)
{
    // This stray row shows that a successful print rebuilds Conarec: the list checked below has no
    // trace of it.
    c->exec(
        q("INSERT INTO Conarec (Entrada, CodAp, Nome, VTotal) VALUES ('99', '999999', 'x', 1)"));
    frmRCondRec w;
    EXPECT_FALSE(w.tdbRecAt->isEnabled());
    EXPECT_EQ(w.txtTitu->text(), q("Conta Condomínios a Receber"));
    {
        ui::ScriptedResponder boxes;
        w.chkH->setChecked(false);
        // With no type checked the print is refused. The 2009 period then finds no receipts, which
        // gives the second message, titled "Erro".
        w.cmdImprimir->click();
        w.chkH->setChecked(true);
        w.optB->setChecked(true);
        EXPECT_TRUE(w.tdbRecAt->isEnabled());
        w.tdbInicio->setDate(QDate(2009, 1, 1));
        w.tdbFim->setDate(QDate(2009, 12, 31));
        w.cmdImprimir->click();
        EXPECT_EQ(boxes.texts(), (QStringList{q("Deve ser escolhido no mínimo um tipo !"),
                                              q("Não há valores na condição especificada !")}));
        EXPECT_EQ(boxes.shown()[1].title, q("Erro"));
    }
    // Nothing selected: Conarec keeps its rows.
    EXPECT_EQ(c->scalar(q("SELECT count(*) FROM Conarec")).toInt(), 1);

    w.optT->setChecked(true);
    w.tdbInicio->setDate(QDate(2007, 1, 1));
    w.tdbFim->setDate(QDate(2008, 12, 31));
    w.chkR->setChecked(true);
    // For 2007–2008 with types H and R, Ana gets 100,00 + 20,00 from 000001 plus 100,00 from
    // 000002, which is 220,00. The rows follow unit code order while carrying entrances 01, 02,
    // 01, 02.
    w.cmdImprimir->click();
    QStringList rows;
    for (const db::Row &r : c->query(q("SELECT * FROM Conarec ORDER BY rowid")))
        rows << r.text(q("Entrada")) + u'|' + r.text(q("CodAp")) + u'|' + r.text(q("Nome")) + u'|'
                    + r.money(q("VTotal")).toString();
    EXPECT_EQ(rows,
              (QStringList{q("01|010101|Ana Souza|220,00"), q("02|010201|João D'Ávila|150,00"),
                           q("01|020101|Carla Lima|90,00"), q("02|020202|Davi Reis|80,00")}));

    // The report reads the Conarec rows that the click wrote. Entrance 01 totals Ana's 220,00 plus
    // Carla's 90,00, which is 310,00, and all four units total 540,00.
    const report::Report r = relatorioConarec(*c, q("Período de 01/01/2007 à 31/12/2008"),
                                              q("Conta Condomínios a Receber"));
    const QStringList t = pageTexts(r);
    const auto at = [&](const char *s) { return t.indexOf(q(s)); };
    EXPECT_GE(at("Período de 01/01/2007 à 31/12/2008"), 0);
    // Entrance 01 first with its two units, then entrance 02.
    EXPECT_LT(at("Entrada 01"), at("010101"));
    EXPECT_LT(at("010101"), at("020101"));
    EXPECT_LT(at("020101"), at("Entrada 02"));
    EXPECT_LT(at("Entrada 02"), at("010201"));
    EXPECT_EQ(t.at(at("Total da Entrada 01") + 1), q("310,00"));
    EXPECT_EQ(t.at(at("Total Geral") + 1), q("540,00"));
    EXPECT_GE(at("João D'Ávila"), 0);
}

TEST_F(Recebiveis, ConarecOnlyForCondominiumOne)
{
    // The connection is switched to condominium 2 before the window is built.
    gConexao = folder.makeCondominium(2);
    db::Connection dois(gConexao);
    dois.exec(q("INSERT INTO Aptos (codigo, nome) VALUES ('010101', 'Ana')"));
    dois.exec(q("INSERT INTO Recibos (codigo, codap, situacao, vtoth, vtotal) VALUES "
                "('000001', '010101', 'A', 10000, 10000)"));
    frmRCondRec w;
    w.show();
    ui::ScriptedResponder boxes;
    // In condominium 2 the click shows no message, closes the window and writes nothing to
    // Conarec, although a receipt is there.
    w.cmdImprimir->click();
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(dois.scalar(q("SELECT count(*) FROM Conarec")).toInt(), 0);
}

TEST_F(Recebiveis, ByPaymentPlace)
{
    // "05" selects the receipts of place 5, and the formula keeps the zero.
    const QVector<SomasUnidade> s = somasPorCobranca(*c, 5, ReceiptState::Todos);
    EXPECT_EQ(units(s, {}),
              (QStringList{q("010201|João D'Ávila|150,00"), q("020101|Carla Lima|90,00")}));
    EXPECT_EQ(units(somasPorCobranca(*c, 5, ReceiptState::Abertos), {}),
              QStringList{q("020101|Carla Lima|90,00")});
    const QStringList t = pageTexts(relatorioCobranca(s, {}, q("05"), q("Por Cobradora")));
    EXPECT_TRUE(t.contains(q("Local de Cobrança 05")));
    EXPECT_TRUE(t.contains(q("Por Cobradora")));
    EXPECT_TRUE(t.contains(q("240,00")));

    frmRCondCobr w;
    w.show();
    ui::ScriptedResponder boxes;
    // Place "00" is passed without any message.
    w.txtLCob->setText(q("00"));
    w.cmdImprimir->click();
    EXPECT_TRUE(boxes.shown().isEmpty());
    // No receipt has place 7.
    w.txtLCob->setText(q("07"));
    // An unknown place is refused with a message and the field is emptied.
    w.cmdImprimir->click();
    EXPECT_EQ(boxes.texts(), QStringList{q("Local de Cobrança Inexistente")});
    EXPECT_EQ(w.txtLCob->text(), QString());
    w.txtLCob->setText(q("05"));
    w.optB->setChecked(true);
    w.cmdImprimir->click();
    ASSERT_NE(frmRelatorio::current(), nullptr);
    EXPECT_EQ(frmRelatorio::current()->windowTitle(), q("Conta Condomínios por Cobradora"));
}

TEST_F(Recebiveis, AnnualList)
{
    // Collects the six-character texts starting with "0000" as receipt numbers in print order; a
    // missing report yields an empty list.
    const auto rows = [&](int ano, ReceiptState e, OrdemAnual o) {
        const auto r = relacaoAnual(*c, ano, e, o, q("Relação de Recibos Anual"));
        QStringList codes;
        if (r)
            for (const QString &s : pageTexts(*r))
                if (s.size() == 6 && s.startsWith(q("0000")))
                    codes << s;
        return codes;
    };
    // The whole year, 31 December included; the unit that is gone is not listed.
    EXPECT_EQ(rows(2007, ReceiptState::Todos, OrdemAnual::Recibo),
              (QStringList{q("000001"), q("000002"), q("000003"), q("000004")}));
    // Settled in 2007 are 000002 and 000003. The open ones in order of issue are 000001 (05/01)
    // and 000004 (31/12). 000005, with an empty payment date, counts as open in 2008.
    EXPECT_EQ(rows(2007, ReceiptState::Baixados, OrdemAnual::Apartamento),
              (QStringList{q("000002"), q("000003")}));
    EXPECT_EQ(rows(2007, ReceiptState::Abertos, OrdemAnual::Emissao),
              (QStringList{q("000001"), q("000004")}));
    EXPECT_EQ(rows(2008, ReceiptState::Abertos, OrdemAnual::Recibo), QStringList{q("000005")});
    // 2006 has no receipts, so no report is built.
    EXPECT_FALSE(relacaoAnual(*c, 2006, ReceiptState::Todos, OrdemAnual::Recibo, {}));

    // A settled receipt shows its payment date; an open one none.
    const QStringList t =
        pageTexts(*relacaoAnual(*c, 2007, ReceiptState::Todos, OrdemAnual::Recibo, q("Título")));
    // After the receipt number come the issue, due and payment dates; 000002 was paid on
    // 12/02/2007.
    const int second = t.indexOf(q("000002"));
    EXPECT_EQ(t.mid(second, 4),
              (QStringList{q("000002"), q("05/02/2007"), q("10/02/2007"), q("12/02/2007")}));

    frmRRecAnual w;
    ui::ScriptedResponder boxes;
    // The empty year 2006 is refused with a message. 2007 opens a preview titled after the
    // window's own title.
    w.cmbAno->setCurrentText(q("2006"));
    w.cmdImprimir->click();
    EXPECT_EQ(boxes.texts(), QStringList{q("Não há valores na condição especificada !")});
    w.cmbAno->setCurrentText(q("2007"));
    w.cmdImprimir->click();
    ASSERT_NE(frmRelatorio::current(), nullptr);
    EXPECT_EQ(frmRelatorio::current()->windowTitle(), q("Relação de Recibos Anual"));
}

// The year list opens on this year, or on the last year with receipts when
// this one has none; never on the first year of the range.
TEST_F(Recebiveis, AnnualListOpensOnTheYearOfTheReceipts)
{
    // Taken from the clock, so the receipts added below fall in the year the test runs.
    const int atual = QDate::currentDate().year();
    {
        frmRRecAnual w;
        // The fixture's latest issue is 000005 on 01/01/2008.
        EXPECT_EQ(w.cmbAno->currentText(), q("2008")) << "the last year with receipts";
    }
    // One receipt this year and one on 2 January of next year. The window still opens on this
    // year, so a receipt issued ahead does not make the later year the last.
    c->exec(q("INSERT INTO Recibos (codigo, codap, demis, situacao, vtotal) VALUES "
              "('000031', '010101', ?, 'A', 100), ('000032', '010101', ?, 'A', 100)"),
            {QDate(atual, 3, 1), QDate(atual + 1, 1, 2)});
    frmRRecAnual w;
    EXPECT_EQ(w.cmbAno->currentText(), QString::number(atual)) << "issued ahead is not last";
}

// With every type checked the amount is the unit's total rounded once, not
// the four sums rounded one by one (which would carry each half centavo up).
TEST_F(Recebiveis, AllTypesTakeTheTotalRoundedOnce)
{
    c->exec(q("INSERT INTO Aptos (codigo, nome) VALUES ('030101', 'Eva Prado')"));
    // vtotr and vtott of 50 are 0,005 each, and vtotal of 100 is 0,01.
    c->exec(q("INSERT INTO Recibos (codigo, codap, demis, situacao, vtoth, vtotr, vtott, vtotd, "
              "vtotal) VALUES ('000007', '030101', '2007-05-05', 'A', 0, 50, 50, 0, 100)"));
    const QVector<SomasUnidade> s = somasPorEntrada(*c, {{}, {}, ReceiptState::Abertos, {}});
    // The four units with open receipts are Ana, Carla, Davi and Eva; João has none and unit
    // 999999 is not listed. Eva's code sorts last.
    ASSERT_EQ(s.size(), 4);
    EXPECT_EQ(s[3].codap, q("030101"));
    // All four types take vtotal once, giving 1 centavo. R and T alone round each 0,005 up to
    // 0,01, giving 2 centavos.
    EXPECT_EQ(s[3].valor({true, true, true, true}), Money::fromCents(1));
    EXPECT_EQ(s[3].valor({false, true, true, false}), Money::fromCents(2));
}

// The three orders of the annual list apart: a later number issued earlier.
TEST_F(Recebiveis, AnnualListOrders)
{
    // 000009 is issued on 02/01/2007, before 000001 (05/01), and belongs to unit 010101.
    c->exec(q("INSERT INTO Recibos (codigo, codap, demis, situacao, vtotal) VALUES ('000009', "
              "'010101', '2007-01-02', 'A', 10000)"));
    const auto rows = [&](OrdemAnual o) {
        QStringList codes;
        if (const auto r = relacaoAnual(*c, 2007, ReceiptState::Abertos, o, q("Anual")))
            for (const QString &s : pageTexts(*r))
                if (s.size() == 6 && s.startsWith(q("0000")))
                    codes << s;
        return codes;
    };
    EXPECT_EQ(rows(OrdemAnual::Recibo), (QStringList{q("000001"), q("000004"), q("000009")}));
    // By issue: 000009 (02/01), 000001 (05/01), 000004 (31/12). By unit: 010101's two receipts,
    // then 020101's 000004.
    EXPECT_EQ(rows(OrdemAnual::Emissao), (QStringList{q("000009"), q("000001"), q("000004")}));
    EXPECT_EQ(rows(OrdemAnual::Apartamento), (QStringList{q("000001"), q("000009"), q("000004")}));
}

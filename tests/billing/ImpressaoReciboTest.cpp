// The printed receipt: every field of its page in place, a number range in
// number order, the template by printer kind, the direct print of a saved
// receipt and the reprint window.

#include "billing/ImpressaoRecibo.h"

#include "billing/Navegacao.h"
#include "billing/ReciboManual.h"
#include "billing/frmRecibos.h"
#include "billing/frmSpool.h"
#include "billing/frmTEventos.h"
#include "platform/report/Report.h"
#include "platform/ui/MaskedEdit.h"
#include "shell/Instalacao.h"
#include "support/Maximos.h"
#include "units/RegisterWindowFixture.h"

#include <QDir>
#include <QTemporaryDir>

using qvtest::q;
using ui::Answer;

// Same gtest printer as in the events tests: a failing QStringList shows as its items joined by
// '|'.
inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << l.join(u'|').toStdString();
}

namespace {
// Fixture with both receipt templates, the L printer kind, two units and three receipts; receipts
// are inserted as 12, 10, 11 so the range test can check that pages follow number order, not
// insertion.
class Impressao : public qvtest::RegisterWindowTest
{
protected:
    void SetUp() override
    {
        RegisterWindowTest::SetUp();
        ASSERT_TRUE(folder.copyFromApp(q("ReciboL.rpt")));
        ASSERT_TRUE(folder.copyFromApp(q("ReciboM.rpt")));
        // L selects ReciboL.rpt and M selects ReciboM.rpt, as PrinterKindPicksTheTemplate checks.
        gImpressora = q("L");
        // Amounts are in ten-thousandths: receipt 000012 holds 3500000, 75000 and 100000, printed
        // as 350,00, 7,50 and 10,00, and vtotal 3675000 as 367,50. Receipt 000011 points to unit
        // 999999, which does not exist, and unit 010102 keeps the bare mask '_____-___' as postal
        // code.
        base->execRaw(q(
            "INSERT INTO Eventos (codigo, nome, tipo, ir, refer, valor) VALUES "
            "('001', 'Taxa Condominial', 'H', 0, 0, 0), ('010', 'Consumo de Água', 'R', 0, 1, "
            "25000);"
            "INSERT INTO Aptos (codigo, nome, codinterno, situ, enderecopro, numeropro, "
            "complementopro, bairropro, cidadepro, ufpro, ceppro, nemis, demis, nrecibo, diavcto, "
            "tipcob, honor) VALUES "
            "('010101', 'Carla Souza', 'A-101', 'A', 'Rua das Flores', '120', 'ap 101', 'Centro', "
            "'Campinas', 'SP', '13010-000', '0', '2003-01-01', '000000', '10', '1', 3500000), "
            "('010102', 'Alberto Lima', '', 'A', 'Av. Brasil', '9', '', 'Jardim', 'Santos', 'SP', "
            "'_____-___', '0', '2003-01-01', '000000', '10', '1', 1000000);"
            "UPDATE Parametros SET fmsg = 'Pague até o vencimento', ftitu1 = '1a. Via Condômino', "
            "ftitu2 = '2a. Via Condomínio';"
            "INSERT INTO Recibos (codigo, codap, nemis, demis, dvencto, situacao, item0, comp0, "
            "refer0, valor0, item1, comp1, refer1, valor1, item2, comp2, refer2, valor2, vtotal, "
            "obs1, obs2) VALUES "
            "('000012', '010101', '1', '2024-02-01', '2024-02-10', 'A', '001', 'Fev/2024', 0, "
            "3500000, '010', '', 3, 75000, '099', 'Multa', 0, 100000, 3675000, 'Obs um', 'Obs "
            "dois'),"
            "('000010', '010102', '1', '2024-02-01', '2024-02-10', 'A', '001', 'Fev/2024', 0, "
            "1000000, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 1000000, NULL, NULL),"
            "('000011', '999999', '1', '2024-02-01', NULL, 'A', '001', '', 0, 500000, NULL, NULL, "
            "NULL, NULL, NULL, NULL, NULL, NULL, 500000, NULL, NULL);"));
    }
    // Builds the receipt report for the rows and lays it out; a layout error is reported with its
    // text and an empty Document returned, so the caller's page-count ASSERT fails instead of
    // dereferencing nothing.
    report::Document pages(const db::Rows &rows)
    {
        QString error;
        const auto doc = billing::relatorioRecibos(*base, rows).layout(&error);
        EXPECT_TRUE(doc) << error.toStdString();
        return doc ? *doc : report::Document{};
    }
};
} // namespace

TEST_F(Impressao, PageOfOneReceiptHasEveryFieldInPlace)
{
    // The condominium name prints as "Condomínio: Residencial Solar" on each copy.
    gNomeEmpat = q("Residencial Solar");
    const db::Rows rows = base->query(q("SELECT * FROM Recibos WHERE codigo = '000012'"));
    const report::Document doc = pages(rows);
    ASSERT_EQ(doc.pages.size(), 1);
    // Item texts follow from the seed as event name, a space, then complement: "Taxa Condominial
    // Fev/2024", "Consumo de Água " with no complement, and " Multa" for event 099, which is not
    // registered; refer 3 of item 1 prints as 3,0000.
    const QStringList t = doc.pages[0].texts();
    // The expected amount in words comes from Extenso on the total 3675000, split by
    // Quebra_Extenso into gExtenso1 and gExtenso2 of at most 37 and 77 characters, as the two
    // checks below confirm.
    Extenso(Money::fromUnits(3675000));
    Quebra_Extenso(37, 77);
    const QString linha1 = gExtenso1, linha2 = gExtenso2;
    EXPECT_LE(linha1.size(), 37);
    EXPECT_LE(linha2.size(), 77);
    // Both copies, each with its own title.
    for (const QString &expected : {q("1a. Via Condômino"),
                                    q("2a. Via Condomínio"),
                                    q("000012"),
                                    q("01/02/2024"),
                                    q("10/02/2024"),
                                    q("010101"),
                                    q("A-101"),
                                    q("Carla Souza"),
                                    q("Rua das Flores"),
                                    q("120"),
                                    q("ap 101"),
                                    q("Centro"),
                                    q("Campinas"),
                                    q("SP"),
                                    q("13010-000"),
                                    q("Taxa Condominial Fev/2024"),
                                    q("Consumo de Água "),
                                    q(" Multa"),
                                    q("3,0000"),
                                    q("350,00"),
                                    q("7,50"),
                                    q("10,00"),
                                    q("367,50"),
                                    linha1,
                                    linha2,
                                    q("Obs um"),
                                    q("Obs dois"),
                                    q("Pague até o vencimento"),
                                    q("Condomínio: Residencial Solar"),
                                    gNomeCliente}) {
        // Every field appears once on each of the two copies, so twice; the copy titles appear
        // once each.
        EXPECT_EQ(t.count(expected),
                  expected.startsWith(q("1a")) || expected.startsWith(q("2a")) ? 1 : 2)
            << expected.toStdString();
    }
    // The seven empty slots print nothing: no code, no amounts.
    EXPECT_EQ(t.count(q("0,00")), 0);
    EXPECT_EQ(t.count(q("0,0000")), 0);
    // The first-copy title comes before the second-copy title in the page's text order.
    EXPECT_EQ(t.indexOf(q("1a. Via Condômino")) < t.indexOf(q("2a. Via Condomínio")), true);
}

// An item saved without complement is stored with "0" and prints with the
// event's name alone; a complement that only holds a zero among others
// prints as typed.
TEST_F(Impressao, ComplementZeroOfTheSavePrintsNothing)
{
    // fnreci 000029 makes 000030 the next number, which gravaNovoRecibo is expected to return as
    // the number saved.
    base->exec(q("UPDATE Parametros SET fnreci = '000029'"));
    billing::ReciboDigitado r;
    r.numero = q("000030");
    r.codap = q("010101");
    r.nemis = q("1");
    r.demis = QDate(2024, 2, 1);
    r.dvencto = QDate(2024, 2, 10);
    r.tipcob = q("1");
    // Item 0 has an empty complement, item 1 has "05", a zero among other digits.
    r.itens = {{q("001"), q("Taxa Condominial"), QString(), QString(), q("100,00")},
               {q("010"), q("Consumo de Água"), q("05"), QString(), q("7,50")}};
    ASSERT_EQ(billing::gravaNovoRecibo(*base, r), q("000030"));
    const db::Rows rows = base->query(q("SELECT * FROM Recibos WHERE codigo = '000030'"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].text(q("comp0")), q("0")); // stored as the save has always stored it
    const report::Document doc = pages(rows);
    ASSERT_EQ(doc.pages.size(), 1);
    const QStringList t = doc.pages[0].texts();
    // Name plus a space, twice (one per copy), and never the stored "0" after it.
    EXPECT_EQ(t.count(q("Taxa Condominial ")), 2) << t.join(u'|').toStdString();
    EXPECT_EQ(t.count(q("Taxa Condominial 0")), 0);
    EXPECT_EQ(t.count(q("Consumo de Água 05")), 2);
}

TEST_F(Impressao, RangeInNumberOrderWithEachReceiptsOwnUnit)
{
    // Receipts 10 to 12, one page each, in number order; 000011's unit 999999 is missing, so its
    // page carries no owner data from another unit.
    const report::Document doc = pages(billing::recibosDaFaixa(*base, 10, 12));
    ASSERT_EQ(doc.pages.size(), 3);
    const QStringList first = doc.pages[0].texts(), second = doc.pages[1].texts(),
                      third = doc.pages[2].texts();
    EXPECT_TRUE(first.contains(q("000010")));
    EXPECT_TRUE(first.contains(q("Alberto Lima")));
    EXPECT_FALSE(first.contains(q("_____-___"))); // a postal code never typed prints blank
    EXPECT_TRUE(second.contains(q("000011")));
    EXPECT_FALSE(second.contains(q("Carla Souza"))); // its unit is gone
    EXPECT_TRUE(third.contains(q("000012")));
    EXPECT_TRUE(third.contains(q("Carla Souza")));
    // A range whose first number is above its last gives no rows.
    EXPECT_TRUE(billing::recibosDaFaixa(*base, 13, 12).isEmpty());
}

TEST_F(Impressao, PrinterKindPicksTheTemplate)
{
    // M picks ReciboM.rpt, while L, J, S and an empty kind each pick ReciboL.rpt, and each must
    // lay out without error.
    const struct
    {
        const char *kind, *file;
    } cases[] = {{"M", "ReciboM.rpt"},
                 {"L", "ReciboL.rpt"},
                 {"J", "ReciboL.rpt"},
                 {"S", "ReciboL.rpt"},
                 {"", "ReciboL.rpt"}};
    const db::Rows rows = base->query(q("SELECT * FROM Recibos WHERE codigo = '000012'"));
    for (const auto &c : cases) {
        gImpressora = q(c.kind);
        const report::Report r = billing::relatorioRecibos(*base, rows);
        EXPECT_EQ(r.fileName(), q(c.file)) << c.kind;
        QString error;
        EXPECT_TRUE(r.layout(&error)) << error.toStdString();
    }
}

TEST_F(Impressao, SavedReceiptIsPrintedStraightIntoTheDirectPrintFolder)
{
    // Direct print writes into a temporary folder set in the installation settings; the previous
    // settings are kept in before and restored at the end.
    QTemporaryDir pdfs;
    const Instalacao before = instalacaoAtual();
    Instalacao settings = before;
    settings.pastaImpressao = pdfs.path();
    defineInstalacao(settings);
    EXPECT_EQ(billing::Imprime_Recibo(*base, q("000012")), report::Outcome::Done);
    EXPECT_EQ(QDir(pdfs.path()).entryList({q("*.pdf")}).size(), 1);

    // The manual issue prints each receipt it saves, unless spooled.
    base->exec(q("UPDATE Parametros SET fnemis = '1', fdemis = '2024-02-01', fmvcto = '02/2024', "
                 "fnreci = '000020', fordem = 'N', fsempr = 'T', fhonor = 1, fEvTc = '1', "
                 "fspool = 0, fretit = 0"));
    {
        // With fspool 0 the save in frmRecibos prints what it saves: one more PDF for a total of
        // two, and no box.
        frmRecibos w;
        ASSERT_TRUE(w.carrega());
        open(w);
        QApplication::processEvents();
        ui::ScriptedResponder boxes;
        w.cmdGravaR->click();
        EXPECT_TRUE(boxes.shown().isEmpty());
        EXPECT_EQ(QDir(pdfs.path()).entryList({q("*.pdf")}).size(), 2);
        // Spooling is turned on for the next window, which must save without printing: the PDF
        // count stays at two while Recibos grows to five, three seeded plus two saved.
        base->exec(q("UPDATE Parametros SET fspool = 1"));
    }
    {
        frmRecibos w;
        ASSERT_TRUE(w.carrega());
        open(w);
        QApplication::processEvents();
        w.cmdGravaR->click();
        EXPECT_EQ(QDir(pdfs.path()).entryList({q("*.pdf")}).size(), 2);
        EXPECT_EQ(base->scalar(q("SELECT count(*) FROM Recibos")).toInt(), 5);
    }
    defineInstalacao(before);
    // The report layer's direct print folder is reset too, besides the installation settings.
    report::setDirectPrintFolder(before.pastaImpressao);
}

TEST_F(Impressao, ReprintWindow)
{
    frmSpool w;
    open(w);
    // Digits left without the rest read as a six-digit number.
    w.mskPRecibo->setFocus();
    // "12" with Return reads as 000012: digits left short are padded on the left to six.
    QTest::keyClicks(w.mskPRecibo, q("12"));
    QTest::keyClick(w.mskPRecibo, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(w.mskPRecibo->maskedText(), q("000012"));
    // An empty last number empties both and does nothing.
    w.cmdImprimir->click();
    EXPECT_TRUE(w.mskPRecibo->isEmpty());
    EXPECT_TRUE(w.mskPRecibo->hasFocus());
    EXPECT_EQ(frmRelatorio::current(), nullptr);
    // A range without receipts leaves the window as it is.
    w.mskPRecibo->setMaskedText(q("000013"));
    w.mskURecibo->setMaskedText(q("000020"));
    // 000013 to 000020 holds no receipt: no report opens and the window stays open.
    w.cmdImprimir->click();
    EXPECT_EQ(frmRelatorio::current(), nullptr);
    EXPECT_TRUE(w.isVisible());
    // The titles typed here play no part.
    w.txtTit[0]->setText(q("Outro título"));
    w.mskPRecibo->setMaskedText(q("000010"));
    w.mskURecibo->setMaskedText(q("000012"));
    // 000010 to 000012 opens the report window titled Balancete with three pages, without the
    // typed title, and hides the reprint window.
    w.cmdImprimir->click();
    ASSERT_NE(frmRelatorio::current(), nullptr);
    EXPECT_EQ(frmRelatorio::current()->windowTitle(), q("Balancete"));
    EXPECT_EQ(frmRelatorio::current()->document().pages.size(), 3);
    EXPECT_FALSE(reportTexts().contains(q("Outro título")));
    EXPECT_FALSE(w.isVisible());

    frmSpool outra;
    open(outra);
    // Escape on a fresh window closes it.
    QTest::keyClick(outra.mskURecibo, Qt::Key_Escape);
    EXPECT_FALSE(outra.isVisible());
}

// The receipt of both printer kinds and the events list, printed with every
// field at its longest and the largest amounts the item grid takes: each text
// fits its box (shrunk or over more lines, as the template says) and no two
// texts print over each other.
TEST_F(Impressao, ReceiptsAndEventListAtTheirFieldsMaximumsCutNoText)
{
    using qvtest::maximo;
    // The events list template is needed for the third case.
    ASSERT_TRUE(folder.copyFromApp(q("Eventos.rpt")));
    qvtest::cabecalhoMaximo();
    qvtest::insereUnidadeMaxima(*base, q("888888"));
    qvtest::insereReciboMaximo(*base, q("888888"), q("888888"), qvtest::maiorItem);
    // Message and copy titles are filled with maximo(65), maximo(17) and maximo(17).
    base->exec(q("UPDATE Parametros SET fmsg = ?, ftitu1 = ?, ftitu2 = ?"),
               {maximo(65), maximo(17), maximo(17)});
    const db::Rows rows = base->query(q("SELECT * FROM Recibos WHERE codigo = '888888'"));
    ASSERT_EQ(rows.size(), 1);

    const struct
    {
        const char *impresso, *impressora;
    } casos[] = {{"ReciboL", "L"}, {"ReciboM", "M"}, {"Eventos", nullptr}};
    // Two receipt layouts chosen by gImpressora, then the events list printed from its window;
    // eventos is built on every pass but loaded only in the events case.
    for (const auto &c : casos) {
        SCOPED_TRACE(c.impresso);
        std::optional<report::Document> doc;
        frmTEventos eventos;
        if (c.impressora) {
            gImpressora = q(c.impressora);
            const report::Report r = billing::relatorioRecibos(*base, rows);
            EXPECT_EQ(r.fileName(), q(c.impresso) + q(".rpt"));
            QString error;
            doc = r.layout(&error);
            ASSERT_TRUE(doc) << error.toStdString();
        } else {
            ASSERT_TRUE(eventos.carrega());
            open(eventos);
            eventos.cmdImprimir->click();
            ASSERT_NE(frmRelatorio::current(), nullptr);
            doc = frmRelatorio::current()->document();
        }
        qvtest::expectPrintedWhole(*doc);
        QStringList texts;
        for (const report::Page &p : doc->pages)
            texts << p.texts();
        // The longest names print whole: the company's, the owner's, the events'.
        EXPECT_TRUE(texts.contains(maximo(40)));
        if (c.impressora) {
            // On a receipt the longest item prints as maximo(25), a space and maximo(14), and the
            // largest amounts as 999.999.999,90, 99.999.999,99 and 9.999,9999.
            EXPECT_TRUE(texts.contains(maximo(25) + u' ' + maximo(14)));
            EXPECT_TRUE(texts.contains(q("999.999.999,90")));
            EXPECT_TRUE(texts.contains(q("99.999.999,99")));
            EXPECT_TRUE(texts.contains(q("9.999,9999")));
        } else {
            // The events list prints maximo(25) on its own.
            EXPECT_TRUE(texts.contains(maximo(25)));
        }
    }
}

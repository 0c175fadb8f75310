// Collection letters and voting cards.

#include "lists/Cartas.h"

#include "billing/frmPesqRec.h"
#include "lists/frmCartas.h"
#include "platform/ui/DateEdit.h"
#include "support/Maximos.h"
#include "units/RegisterWindowFixture.h"

#include <QCheckBox>
#include <QListWidget>
#include <QRadioButton>

using qvtest::q;

namespace {

// Fixture for the letter and voting-card tests: on top of the register-window setup it copies both
// report templates and inserts three units and six receipts that every test below reads.
class Cartas : public qvtest::RegisterWindowTest
{
protected:
    void SetUp() override
    {
        RegisterWindowTest::SetUp();
        // A fatal failure while copying a template ends SetUp, and the test body is then skipped
        // rather than run without the file.
        ASSERT_TRUE(folder.copyFromApp(q("CartaCobranca.rpt")));
        ASSERT_TRUE(folder.copyFromApp(q("TEleitor.rpt")));
        // The doubled quote stores the name as Álvaro d'Ávila. Unit 010101 has a NULL spouse,
        // which the voting card later prints as an empty "Cônjuge: ".
        base->exec(q("INSERT INTO Aptos (codigo, nome, conjugepro) VALUES "
                     "('020202', 'Álvaro d''Ávila', 'Eva'), ('010101', 'Bia', NULL), "
                     "('030303', 'Caio', 'Lia')"));
        // Amounts in ten-thousandths of a real.
        base->exec(q("INSERT INTO Recibos (codigo, codap, situacao, demis, dvencto, vtotal) VALUES "
                     "('000001', '010101', 'A', '2026-01-01', '2026-01-10', 1500000), "
                     "('000002', '020202', 'A', '2026-01-01', '2026-01-31', 2000000), "
                     "('000003', '020202', 'A', '2026-02-01', '2026-01-01', 1234500), "
                     "('000004', '020202', 'B', '2026-02-01', '2026-01-15', 9990000), "
                     "('000005', '030303', 'A', '2026-03-01', '2026-03-10', 1000000), "
                     "('000006', '999999', 'A', '2026-01-01', '2026-01-12', 5000000)"));
    }
    // Reads one column by name and formats each value by the field's kind, so dates come out as
    // dd/mm/yyyy and amounts with a decimal comma, exactly as the report prints them.
    static QStringList column(report::Report &r, const char *field)
    {
        QStringList out;
        const int c = r.table().indexOf(q(field));
        for (int i = 0; i < r.table().rowCount(); ++i)
            out << report::formatValue(r.table().value(i, c), r.table().fields()[c].kind);
        return out;
    }
};

} // namespace

TEST_F(Cartas, LettersListTheOpenReceiptsOfThePeriodByUnit)
{
    // The empty unit argument lets every unit in; "Aviso" is the title and "Recife" the place.
    auto r = cartas::Cartas_Cobranca(*base, q("CartaCobranca.rpt"), QDate(2026, 1, 1),
                                     QDate(2026, 1, 31), {}, q("Aviso"), q("Recife"));
    ASSERT_TRUE(r);
    // Both ends of the period count; settled receipts and units that are gone do not.
    EXPECT_EQ(column(*r, "codigo"), (QStringList{q("000001"), q("000003"), q("000002")}));
    EXPECT_EQ(column(*r, "dvencto"),
              (QStringList{q("10/01/2026"), q("01/01/2026"), q("31/01/2026")}));
    // Stored ten-thousandths divided by 10000: 1500000 gives 150,00 and 1234500 gives 123,45.
    EXPECT_EQ(column(*r, "vtotal"), (QStringList{q("150,00"), q("123,45"), q("200,00")}));
    const auto doc = r->layout();
    ASSERT_TRUE(doc);
    // One letter per unit, each with its own total.
    ASSERT_EQ(doc->pages.size(), 2);
    const QStringList segunda = doc->pages[1].texts();
    EXPECT_TRUE(segunda.contains(q("Álvaro d'Ávila")));
    // The second unit's total is 200,00 + 123,45 = 323,45.
    EXPECT_TRUE(segunda.contains(q("R$ 323,45")));
    EXPECT_TRUE(doc->pages[0].texts().contains(q("R$ 150,00")));

    // 020202 has open receipts due on the 1st and the 31st. 030303's only receipt is due on 10
    // March, outside the period.
    EXPECT_TRUE(cartas::temDividas(*base, q("020202"), QDate(2026, 1, 1), QDate(2026, 1, 31)));
    EXPECT_FALSE(cartas::temDividas(*base, q("030303"), QDate(2026, 1, 1), QDate(2026, 1, 31)));
    EXPECT_EQ(cartas::localData(q("Recife"), QDate(2008, 3, 5)), q("Recife, 5 de Março de 2008"));
}

TEST_F(Cartas, LetterWindowChecksInTheirOrderAndKeepsItsSettings)
{
    // carrega loads the window's settings and template list before it is shown.
    frmCarta_Cob w;
    ASSERT_TRUE(w.carrega());
    open(w);
    EXPECT_EQ(w.tdbData->date(), QDate::currentDate());
    // Both templates were copied, yet the list holds only the letter template.
    ASSERT_EQ(w.File1->count(), 1);
    EXPECT_EQ(w.File1->item(0)->text(), q("CartaCobranca.rpt"));

    // Records every message box shown from here on, with its text and title.
    ui::ScriptedResponder boxes;
    // The clicks move past one check at a time. With no period the first box is SemPeriodo. The
    // six-character unit code is needed, so "0303" is refused. 030303 owes nothing in January.
    // 020202 passes, but no file is selected yet.
    w.cmdImprimir->click();
    w.tdbVenctoini->setDate(QDate(2026, 1, 1));
    w.tdbVenctofim->setDate(QDate(2026, 1, 31));
    w.txtCodAp->setText(q("0303"));
    w.cmdImprimir->click();
    w.txtCodAp->setText(q("030303"));
    w.cmdImprimir->click();
    w.txtCodAp->setText(q("020202"));
    w.cmdImprimir->click();
    EXPECT_EQ(boxes.texts(), (QStringList{cartas::msg::SemPeriodo, cartas::msg::SemApartamento,
                                          cartas::msg::SemDividas, cartas::msg::SemArquivo}));
    for (const ui::ShownBox &b : boxes.shown())
        EXPECT_EQ(b.title, q("Atenção"));

    boxes.clear();
    // With a file selected the same unit and period print without any message.
    w.File1->setCurrentRow(0);
    w.txtTitu->setText(q("Aviso de Débito"));
    w.txtLocal->setText(q("Santos"));
    w.tdbData->setDate(QDate(2026, 2, 9));
    w.cmdImprimir->click();
    EXPECT_TRUE(boxes.shown().isEmpty());
    ASSERT_NE(frmRelatorio::current(), nullptr);
    EXPECT_EQ(frmRelatorio::current()->windowTitle(), q("Carta de Cobrança"));
    const QStringList t = reportTexts();
    EXPECT_TRUE(t.contains(q("Santos, 9 de Fevereiro de 2026")));
    // Only the chosen unit's receipts print: 000003 belongs to 020202 and 000001 to 010101.
    EXPECT_TRUE(t.contains(q("000003")));
    EXPECT_FALSE(t.contains(q("000001"))); // another unit

    // Ticking "Emissão Geral" empties and locks the unit; the settings are kept.
    w.chkGeral->click();
    EXPECT_TRUE(w.txtCodAp->text().isEmpty());
    EXPECT_FALSE(w.txtCodAp->isEnabled());
    // An invalid QDate stands for a cleared end date, which must be stored as SQL NULL and read
    // back as invalid.
    w.tdbVenctofim->setDate(QDate());
    w.cmdGravaR->click();
    const auto p = cartas::leParametrosCarta(*base);
    EXPECT_EQ(p.titulo, q("Aviso de Débito"));
    EXPECT_EQ(p.local, q("Santos"));
    EXPECT_EQ(p.vencimentoInicial, QDate(2026, 1, 1));
    EXPECT_FALSE(p.vencimentoFinal.isValid());
    EXPECT_TRUE(base->first(q("SELECT cartcvfim FROM Parametros WHERE codigo = 1"))
                    ->isNull(q("cartcvfim")));
}

TEST_F(Cartas, VotingCardsForTheUnitsTheModeSelects)
{
    frmTEleitor w;
    ASSERT_TRUE(w.carrega());
    open(w);
    ui::ScriptedResponder boxes;
    QStringList rows;
    // Each modal dialog is handled in queue order. errorList copies the rows of the error-list
    // dialog into rows as number|kind|message.
    ui::ModalScript dialogs({errorList(rows)});
    // With every field empty, all four missing fields are reported together in one list, in the
    // order the fields stand.
    w.cmdImprimir->click();
    EXPECT_EQ(rows, (QStringList{q("1|Erro Fatal|O Campo Título é Obrigatório !"),
                                 q("2|Erro Fatal|O Campo Título 1 é Obrigatório !"),
                                 q("3|Erro Fatal|O Campo Vencimento é Obrigatório !"),
                                 q("4|Erro Fatal|O Campo Código Apartamento é Obrigatório !")}));

    // A unit with an open receipt due by the base date is refused and its receipts listed.
    rows.clear();
    // The leading spaces are kept: the stored title below still has them.
    w.txtTitu->setText(q("  Assembleia Geral"));
    w.txtTitu1->setText(q("Março de 2026"));
    // By 31 January 020202 has two open receipts due: 000003 (1st) and 000002 (31st). 000004 is in
    // situation B, so it does not block.
    w.tdbVencto->setDate(QDate(2026, 1, 31));
    w.txtCodigo->setText(q("020202"));
    QStringList listed;
    // The refusal shows two dialogs in turn: first the error list, then the receipt search window,
    // which this handler reads and rejects.
    dialogs.push(errorList(rows));
    dialogs.push([&listed](QDialog *d) {
        auto *p = static_cast<frmPesqRec *>(d);
        for (int i = 0; i < p->tdbPesq->rowCount(); ++i)
            listed << p->tdbPesq->cell(i, frmPesqRec::Recibo);
        d->reject();
    });
    w.cmdImprimir->click();
    EXPECT_EQ(rows, QStringList{q("1|Erro Fatal|O Apto Selecionado Possui Recibos em Aberto !")});
    EXPECT_EQ(listed, (QStringList{q("000002"), q("000003")}));
    // A refused print stores no settings.
    EXPECT_TRUE(cartas::leParametrosEleitor(*base).titulo.isEmpty()); // nothing stored
    EXPECT_FALSE(gCancela);

    // Its receipts due after the base date do not block it.
    w.tdbVencto->setDate(QDate(2025, 12, 31));
    w.cmdImprimir->click();
    ASSERT_NE(frmRelatorio::current(), nullptr);
    EXPECT_EQ(frmRelatorio::current()->windowTitle(), q("Título de Eleitor"));
    QStringList t = reportTexts();
    EXPECT_TRUE(t.contains(q("Apartamento: 020202")));
    EXPECT_FALSE(t.contains(q("Apartamento: 010101")));
    EXPECT_EQ(cartas::leParametrosEleitor(*base).titulo, q("  Assembleia Geral"));

    // "Geral": every unit, open receipts or not, in unit order.
    w.optGeral->setChecked(true);
    EXPECT_FALSE(w.txtCodigo->isEnabled());
    EXPECT_EQ(w.txtCodigo->text(), q("020202"));
    // By the end of 2026 every unit has an open receipt due, yet Geral prints them all.
    w.tdbVencto->setDate(QDate(2026, 12, 31));
    w.cmdImprimir->click();
    t = reportTexts();
    EXPECT_LT(t.indexOf(q("Apartamento: 010101")), t.indexOf(q("Apartamento: 020202")));
    EXPECT_LT(t.indexOf(q("Apartamento: 020202")), t.indexOf(q("Apartamento: 030303")));
    EXPECT_TRUE(t.contains(q("Cônjuge: ")));
}

// The unit check of a letter counts a receipt due on either end of the period.
TEST_F(Cartas, UnitCheckCountsBothEndsOfThePeriod)
{
    // 020202's receipts fall due on 1 and 31 January. The first two periods include the 31st and
    // the third includes neither date. 000004, due on the 15th, is in situation B and never
    // counts.
    EXPECT_TRUE(cartas::temDividas(*base, q("020202"), QDate(2026, 1, 2), QDate(2026, 1, 31)));
    EXPECT_TRUE(cartas::temDividas(*base, q("020202"), QDate(2026, 1, 31), QDate(2026, 2, 28)));
    EXPECT_FALSE(cartas::temDividas(*base, q("020202"), QDate(2026, 1, 2), QDate(2026, 1, 30)));
}

TEST_F(Cartas, VotingCardFieldsAreTabbedAsTheyStandDownTheWindow)
{
    frmTEleitor w;
    ASSERT_TRUE(w.carrega());
    open(w);
    const QList<QWidget *> expected{w.txtTitu,   w.txtTitu1,  w.optGeral,   w.optSel,
                                    w.txtCodigo, w.tdbVencto, w.cmdImprimir};
    QList<QWidget *> chain;
    QWidget *f = w.txtTitu;
    // Walks the focus chain from the title, keeping the expected widgets in the order they are
    // met. The 200-step bound stops a chain that loops without reaching them all.
    for (int i = 0; i < 200 && chain.size() < expected.size(); ++i, f = f->nextInFocusChain())
        if (expected.contains(f))
            chain << f;
    EXPECT_EQ(chain, expected);
}

// The collection letter and the voting card printed with every field at its
// longest: the unit's register row, three open receipts of the largest total
// (and their sum), the longest title, place and company names. Each text fits
// its box and no two print over each other.
TEST_F(Cartas, LetterAndVotingCardAtTheirFieldsMaximumsCutNoText)
{
    using qvtest::maximo;
    qvtest::cabecalhoMaximo();
    qvtest::insereUnidadeMaxima(*base, q("888888"));
    // Three receipts of the largest total for the one maximal unit.
    for (const char *codigo : {"888886", "888887", "888888"})
        qvtest::insereReciboMaximo(*base, q(codigo), q("888888"), qvtest::maiorItem);
    const struct
    {
        const char *impresso;
        std::optional<report::Report> r;
        QStringList inteiros;
    } casos[] = {
        {"CartaCobranca",
         cartas::Cartas_Cobranca(*base, q("CartaCobranca.rpt"), QDate(2099, 12, 1),
                                 QDate(2099, 12, 31), q("888888"), maximo(60),
                                 cartas::localData(maximo(40), QDate(2099, 12, 28))),
         {maximo(40), maximo(60), q("R$ 999.999.999,90"), q("R$ 2.999.999.999,70")}},
        {"TEleitor",
         cartas::Titulos_Eleitor(*base, q("888888"), maximo(35), maximo(35)),
         {maximo(35), q("Proprietário: ") + maximo(40), q("Cônjuge: ") + maximo(40)}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.impresso);
        ASSERT_TRUE(c.r);
        QString error;
        // A layout failure reports its error text in the assertion message.
        const auto doc = c.r->layout(&error);
        ASSERT_TRUE(doc) << error.toStdString();
        // Checks that each text fits its box and that no two overlap.
        qvtest::expectPrintedWhole(*doc);
        QStringList texts;
        for (const report::Page &p : doc->pages)
            texts << p.texts();
        for (const QString &inteiro : c.inteiros)
            EXPECT_TRUE(texts.contains(inteiro)) << inteiro.toStdString();
    }
}

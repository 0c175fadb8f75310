// The ledger (MovRazao and its print) and the journal listing.

#include "accounting/Razao.h"

#include "AccountingFixture.h"
#include "accounting/frmRLanctos.h"
#include "accounting/frmRRazao.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MaskedEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>

using qvtest::q;

namespace {
// Fixture with six numbered 2026 entries and two opening figures on the small chart. Every ledger
// expectation below is traced from these rows.
class Razao : public qvtest::AccountingTest
{
protected:
    void SetUp() override
    {
        AccountingTest::SetUp();
        smallChart();
        base->exec(q("UPDATE Plano SET sf01 = 5000000 WHERE codigo = '03.001'")); // 500,00
        // -200000 is -20,00 in ten-thousandths, held in the year's first balance column.
        base->exec(q("UPDATE Plano SET sf00 = -200000 WHERE codigo = '01.001'"));
        entry(1, "2026-01-20", "03.001", "01.001", 200000, "Taxa de janeiro");
        entry(2, "2026-02-10", "03.001", "01.001", 1500000, "Taxa d'Ouro");
        entry(3, "2026-02-03", "02.001", "03.001", 1800000, "Conta de água");
        // Entry 4 debits and credits the same account, and entry 5 has no credit side.
        entry(4, "2026-02-03", "02.002", "02.002", 50000, "Estorno");
        entry(5, "2026-02-28", "02.002", "", 10000, "Sem contrapartida");
        entry(6, "2026-03-01", "02.001", "03.001", 99000000, "Março");
    }

    void entry(int id, const char *date, const char *deb, const char *cre, qint64 units,
               const char *hist)
    {
        // The document number is 100 plus the entry number, so entry 3 prints as 103.
        base->exec(q("INSERT INTO Mov26 (codauto, datalan, ctadeb, ctacre, nrdoc, histlan, "
                     "vlrlan) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                   {id, q(date), q(deb), q(cre), QString::number(100 + id), q(hist), units});
    }

    // codigo|datalan|nrlan|cta|cpartida|histlan|vlrlan|tipolan|saldo|tiposal
    QStringList movRazao() const
    {
        QStringList out;
        // Ordered by the row number MovRazao assigns, which follows account and then date.
        for (const db::Row &r : base->query(q("SELECT * FROM MovRazao ORDER BY codigo")))
            out << QStringList{r.text(q("codigo")),
                               r.text(q("datalan")),
                               r.text(q("nrlan")),
                               r.text(q("cta")),
                               r.text(q("cpartida")),
                               r.text(q("histlan")),
                               r.money(q("vlrlan")).toString(),
                               r.text(q("tipolan")),
                               r.money(q("saldo")).toString(),
                               r.text(q("tiposal"))}
                       .join(u'|');
        return out;
    }
};
} // namespace

TEST_F(Razao, FebruaryRowsInLedgerOrderWithRunningBalances)
{
    bool semMovimento = true;
    // Returns the number of rows written, 11 for February. Month 2 opens from sf01, so 03.001
    // starts at 500,00 while 01.001 starts at 0,00, since only its sf00 is set.
    EXPECT_EQ(contab::montaRazao(*base, {.ano = 2026, .mesInicial = 2}, &semMovimento), 11);
    EXPECT_FALSE(semMovimento);
    // Running balance of 03.001: 500 D, minus a 180 credit is 320 D, plus a 150 debit is 470 D.
    // Entry 4 gives 02.002 two rows, 5 D and then 0,00 with no letter. January and March entries
    // are left out.
    EXPECT_EQ(movRazao(), (QStringList{
                              q("1|2026-02-01|0|01.001||Saldo Anterior|0,00||0,00|"),
                              q("2|2026-02-10|2|01.001|03.001|Taxa d'Ouro|150,00|C|-150,00|C"),
                              q("3|2026-02-01|0|02.001||Saldo Anterior|0,00||0,00|"),
                              q("4|2026-02-03|3|02.001|03.001|Conta de água|180,00|D|180,00|D"),
                              q("5|2026-02-01|0|02.002||Saldo Anterior|0,00||0,00|"),
                              q("6|2026-02-03|4|02.002|02.002|Estorno|5,00|D|5,00|D"),
                              q("7|2026-02-03|4|02.002|02.002|Estorno|5,00|C|0,00|"),
                              q("8|2026-02-28|5|02.002||Sem contrapartida|1,00|D|1,00|D"),
                              q("9|2026-02-01|0|03.001||Saldo Anterior|0,00||500,00|D"),
                              q("10|2026-02-03|3|03.001|02.001|Conta de água|180,00|C|320,00|D"),
                              q("11|2026-02-10|2|03.001|01.001|Taxa d'Ouro|150,00|D|470,00|D"),
                          }));

    // January opens with the balance of the year; a range keeps its accounts only.
    contab::montaRazao(*base, {.ano = 2026,
                               .mesInicial = 1,
                               .mesFinal = 2,
                               .contaInicial = q("01.001"),
                               .contaFinal = q("01.999")});
    EXPECT_EQ(movRazao(),
              (QStringList{q("1|2026-01-01|0|01.001||Saldo Anterior|0,00||-20,00|C"),
                           q("2|2026-01-20|1|01.001|03.001|Taxa de janeiro|20,00|C|-40,00|C"),
                           q("3|2026-02-10|2|01.001|03.001|Taxa d'Ouro|150,00|C|-190,00|C")}));

    // No entry in the period: the table is left empty and the caller is told.
    contab::montaRazao(*base, {.ano = 2026, .mesInicial = 5}, &semMovimento);
    EXPECT_TRUE(semMovimento);
    EXPECT_TRUE(movRazao().isEmpty());
}

// The range includes its last account; a side posted to a group code is not a
// ledger row; one account field alone applies no range.
TEST_F(Razao, RangeEndsAndGroupSides)
{
    // Entry 7 debits the group "02.". Only its 02.002 side becomes a row, with "02." shown as the
    // contra account.
    entry(7, "2026-04-02", "02.", "02.002", 30000, "Grupo");
    entry(8, "2026-04-03", "01.001", "03.001", 40000, "Fora");
    contab::montaRazao(
        *base,
        {.ano = 2026, .mesInicial = 4, .contaInicial = q("02.001"), .contaFinal = q("02.002")});
    EXPECT_EQ(movRazao(), (QStringList{q("1|2026-04-01|0|02.002||Saldo Anterior|0,00||0,00|"),
                                       q("2|2026-04-02|7|02.002|02.|Grupo|3,00|C|-3,00|C")}));
    // With only contaInicial, all April accounts count: 01.001, 02.002 and 03.001 each get an
    // opening row plus one movement row, 6 in all.
    EXPECT_EQ(
        contab::montaRazao(*base, {.ano = 2026, .mesInicial = 4, .contaInicial = q("02.002")}), 6);
}

TEST_F(Razao, RefusedChoices)
{
    const struct
    {
        contab::PedidoRazao p;
        const char *why;
    } cases[] = {
        {{.ano = 2026, .mesInicial = 13}, "Informe meses entre 01 e 12 !"},
        {{.ano = 2026, .mesInicial = 2, .mesFinal = 13}, "Informe meses entre 01 e 12 !"},
        {{.ano = 2026, .mesInicial = 11, .mesFinal = 2},
         "O mês final não pode ser anterior ao mês inicial !"},
        {{.ano = 0, .mesInicial = 2}, "Informe o ano base do razão !"},
        {{.ano = 1999, .mesInicial = 2}, "Ano fora do período permitido (2000 a 2099) !"},
    };
    // Each request that confereRazao refuses with a message also makes montaRazao throw
    // db::DbError.
    for (const auto &c : cases) {
        EXPECT_EQ(contab::confereRazao(*base, c.p), q(c.why)) << c.why;
        EXPECT_THROW(contab::montaRazao(*base, c.p), db::DbError);
    }
}

// A balance prints its size with its letter ("160,00 C"), never a sign as well.
TEST_F(Razao, GoldenPagesForAPeriodAndForOneMonth)
{
    // The month and year proposed by the window come from mes_movSaldfin.
    base->exec(q("UPDATE Parametros SET mes_movSaldfin = '2026-02-01'"));
    frmRRazao w;
    ASSERT_TRUE(w.carrega());
    open(w);
    EXPECT_EQ(w.txtMesini->text(), q("02"));
    EXPECT_EQ(w.tdbAno->maskedText(), q("2026"));
    ui::ScriptedResponder boxes;

    // Período, accounts 03.001 to 03.999, whole histories, continuous.
    w.optP->click();
    w.txtMesini->setText(q("01"));
    w.txtMesfin->setText(q("02"));
    w.mskCIni->setMaskedText(q("03.001"));
    w.mskCFim->setMaskedText(q("03.999"));
    w.chkContinuo->setChecked(true);
    // January opens 03.001 at 0,00 because its sf00 is unset. The balance then goes +20 (20 D),
    // -180 (-160, printed 160,00 C) and +150 (-10, printed 10,00 C).
    ASSERT_TRUE(w.Imprime());
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(frmRelatorio::current()->windowTitle(), q("Razão"));
    const QString date = QDate::currentDate().toString(q("dd/MM/yyyy"));
    const QStringList header{q("Boa Vista Administradora").leftJustified(40),
                             q("Emitido em ") + date,
                             q("Condomínio: 7 - Residencial Solar"),
                             q("Razão Analítico"),
                             q("Data"),
                             q("Lanç."),
                             q("Doc."),
                             q("C.Partida"),
                             q("Histórico"),
                             q("Valor"),
                             q("Saldo")};
    EXPECT_EQ(reportTexts(), (header
                              + QStringList{q("Conta: 03.001 - Banco do Brasil"),
                                            q("01/01/2026"),
                                            q("0"),
                                            q(""),
                                            q(""),
                                            q("Saldo Anterior"),
                                            q("0,00"),
                                            q(""),
                                            q("0,00"),
                                            q(""),
                                            q("20/01/2026"),
                                            q("1"),
                                            q("101"),
                                            q("01.001"),
                                            q("Taxa de janeiro"),
                                            q("20,00"),
                                            q("D"),
                                            q("20,00"),
                                            q("D"),
                                            q("03/02/2026"),
                                            q("3"),
                                            q("103"),
                                            q("02.001"),
                                            q("Conta de água"),
                                            q("180,00"),
                                            q("C"),
                                            q("160,00"),
                                            q("C"),
                                            q("10/02/2026"),
                                            q("2"),
                                            q("102"),
                                            q("01.001"),
                                            q("Taxa d'Ouro"),
                                            q("150,00"),
                                            q("D"),
                                            q("10,00"),
                                            q("C"),
                                            q("Página 1 de 1")}));
    frmRelatorio::current()->close();
    // Flushes the deferred deletion, so the closed report is gone before the next print.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Mensal: one month, whatever the end-month field still holds.
    w.optM->click();
    // With the start account cleared no range applies, so both sides of entry 6 print. The "3"
    // typed without a leading zero is accepted.
    w.mskCIni->clearToPrompts();
    w.txtMesini->setText(q("3"));
    ASSERT_TRUE(w.Imprime());
    EXPECT_EQ(reportTexts(), (header
                              + QStringList{q("Conta: 02.001 - Água"),
                                            q("01/03/2026"),
                                            q("0"),
                                            q(""),
                                            q(""),
                                            q("Saldo Anterior"),
                                            q("0,00"),
                                            q(""),
                                            q("0,00"),
                                            q(""),
                                            q("01/03/2026"),
                                            q("6"),
                                            q("106"),
                                            q("03.001"),
                                            q("Março"),
                                            q("9.900,00"),
                                            q("D"),
                                            q("9.900,00"),
                                            q("D"),
                                            q("Conta: 03.001 - Banco do Brasil"),
                                            q("01/03/2026"),
                                            q("0"),
                                            q(""),
                                            q(""),
                                            q("Saldo Anterior"),
                                            q("0,00"),
                                            q(""),
                                            q("0,00"),
                                            q(""),
                                            q("01/03/2026"),
                                            q("6"),
                                            q("106"),
                                            q("02.001"),
                                            q("Março"),
                                            q("9.900,00"),
                                            q("C"),
                                            q("9.900,00"),
                                            q("C"),
                                            q("Página 1 de 1")}));
    frmRelatorio::current()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // A month without entries says so and prints nothing.
    w.txtMesini->setText(q("04"));
    // April has no entries, so Imprime returns false and no report opens.
    EXPECT_FALSE(w.Imprime());
    EXPECT_EQ(boxes.texts(), QStringList{contab::SemMovimentoRazao});
    EXPECT_EQ(frmRelatorio::current(), nullptr);
}

TEST_F(Razao, JournalListingInTheChosenOrder)
{
    frmRLanctos w;
    ASSERT_TRUE(w.carrega());
    open(w);
    ui::ScriptedResponder boxes;

    // Periods refused: missing dates, two years.
    w.tdbFim->setDate(QDate(2026, 2, 28));
    EXPECT_FALSE(w.Imprime());
    w.tdbInicio->setDate(QDate(2025, 12, 15));
    EXPECT_FALSE(w.Imprime());
    EXPECT_EQ(boxes.texts(), QStringList(2, q("Determine o Período dos Lançamentos")));
    boxes.clear();
    // A start date after the end date passes the check but finds no entries.
    w.tdbInicio->setDate(QDate(2026, 2, 20)); // after the end: nothing found
    w.tdbFim->setDate(QDate(2026, 2, 10));
    EXPECT_FALSE(w.Imprime());
    EXPECT_EQ(boxes.texts(), QStringList{q("Não há valores na condição especificada !")});

    w.tdbInicio->setDate(QDate(2026, 2, 1));
    w.tdbFim->setDate(QDate(2026, 2, 28));
    w.cmbOrdem->setCurrentIndex(2); // "Data e Débito"
    w.txtTitu->setText(q("Lançamentos de fevereiro"));
    ASSERT_TRUE(w.Imprime());
    EXPECT_EQ(frmRelatorio::current()->windowTitle(), q("Lançamentos de fevereiro"));
    const QStringList texts = reportTexts();
    // Each listed entry is seven texts after the "Valor" header: number, date, debit, credit,
    // document, history and amount.
    const int first = int(texts.indexOf(q("Valor"))) + 1;
    // Date first, then debit: on 03/02, entry 3 (02.001) comes before entry 4 (02.002). Entries 2
    // and 5 follow by date.
    EXPECT_EQ(texts.mid(first),
              (QStringList{q("000003"),     q("03/02/2026"),   q("02.001"),
                           q("03.001"),     q("103"),          q("Conta de água"),
                           q("180,00"),     q("000004"),       q("03/02/2026"),
                           q("02.002"),     q("02.002"),       q("104"),
                           q("Estorno"),    q("5,00"),         q("000002"),
                           q("10/02/2026"), q("03.001"),       q("01.001"),
                           q("102"),        q("Taxa d'Ouro"),  q("150,00"),
                           q("000005"),     q("28/02/2026"),   q("02.002"),
                           q(""),           q("105"),          q("Sem contrapartida"),
                           q("1,00"),       q("Página 1 de 1")}));
    EXPECT_TRUE(texts.contains(q("Lançamentos de fevereiro")));
}

// Each order's second key, on entries of one date whose numbers run otherwise.
TEST_F(Razao, JournalListingSecondKeys)
{
    // Entry 9 shares 03/02 with entries 3 and 4 but has the highest number. Its debit 01.001 and
    // credit 01.002 sort before theirs.
    entry(9, "2026-02-03", "01.001", "01.002", 5000, "Ajuste");
    frmRLanctos w;
    ASSERT_TRUE(w.carrega());
    open(w);
    ui::ScriptedResponder boxes;
    w.tdbInicio->setDate(QDate(2026, 2, 3));
    w.tdbFim->setDate(QDate(2026, 2, 3));
    const struct
    {
        int ordem;
        QStringList numeros;
    } casos[] = {
        {1, {q("000003"), q("000004"), q("000009")}},
        {2, {q("000009"), q("000003"), q("000004")}},
        {3, {q("000009"), q("000004"), q("000003")}},
        {4, {q("000009"), q("000004"), q("000003")}},
    };
    for (const auto &c : casos) {
        w.cmbOrdem->setCurrentIndex(c.ordem);
        ASSERT_TRUE(w.Imprime());
        const QStringList texts = reportTexts();
        QStringList numeros;
        // Steps seven texts at a time. The i + 6 bound requires a full row, which also leaves out
        // the trailing page text.
        for (qsizetype i = texts.indexOf(q("Valor")) + 1; i + 6 < texts.size(); i += 7)
            numeros << texts.at(i);
        EXPECT_EQ(numeros, c.numeros) << c.ordem;
    }
}

// The journal entry window and the entry picker.

#include "AccountingFixture.h"
#include "accounting/frmMov.h"
#include "accounting/frmMovPesq.h"
#include "accounting/frmPesqPlano.h"
#include "platform/ui/ChildShortcuts.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MaskedEdit.h"
#include "platform/ui/NumberEdit.h"

#include <QComboBox>
#include <QGroupBox>

using qvtest::q;
using ui::Answer;

namespace {
// Fixture that loads the small chart and stores 2026 as the movement year, so windows propose 2026
// and work on table Mov26.
class Mov : public qvtest::AccountingTest
{
protected:
    void SetUp() override
    {
        AccountingTest::SetUp();
        smallChart();
        base->exec(q("UPDATE Parametros SET ano_mov = '2026-01-01'"));
    }

    // Opens the window and leaves the year field as the operator does.
    void openAndConfirm(frmMov &w, const char *year = nullptr)
    {
        ASSERT_TRUE(w.carrega());
        open(w);
        // The window opens in EscolhaAno with focus on the year. Return confirms it, and
        // processEvents lets what Return set off finish before the caller checks the mode.
        ASSERT_EQ(w.modo(), frmMov::EscolhaAno);
        ASSERT_TRUE(w.tdbAno->hasFocus());
        // With no year given, Return confirms the proposed year read from Parametros, which is
        // 2026 here.
        if (year) {
            // Selecting all first makes the typed digits replace the proposed year instead of
            // being added to it.
            w.tdbAno->selectAll();
            QTest::keyClicks(w.tdbAno, q(year));
        }
        QTest::keyClick(w.tdbAno, Qt::Key_Return);
        QApplication::processEvents();
    }

    void type(QLineEdit *field, const QString &text)
    {
        // Activates the field's own top-level window, which may not be the journal window.
        QApplication::setActiveWindow(field->window());
        typeAndLeave(field, text);
    }

    // A new entry typed whole and saved.
    void newEntry(frmMov &w, const char *date, const char *deb, const char *cre, const char *value,
                  const char *hist)
    {
        w.cmdNovo->click();
        ASSERT_EQ(w.modo(), Cadastro::Novo);
        // The date is parsed as dd/MM/yyyy. A string that does not parse gives a null QDate.
        w.tdbData->setDate(QDate::fromString(q(date), q("dd/MM/yyyy")));
        // Account codes are typed as bare digits, e.g. "03001"; the stored form checked by the
        // tests is "03.001".
        type(w.mskDeb, q(deb));
        type(w.mskCre, q(cre));
        w.txtNrDoc->setText(q("123"));
        // The parse result is dereferenced without a check, so every value passed in must parse,
        // e.g. "1.500,25".
        w.tdbVlrcont->setMoney(*Money::parse(q(value)));
        w.txtHist->setText(q(hist));
        w.cmdGravaR->click();
    }

    QVariant entryCol(qint64 id, const char *col) const
    {
        // The column name is spliced into the text and codauto is bound. The result is invalid
        // when no entry has that number.
        return base->scalar(q("SELECT %1 FROM Mov26 WHERE codauto = ?").arg(q(col)), {id});
    }
};
} // namespace

TEST_F(Mov, YearChosenStoredAndRefusedOutsideTheTables)
{
    frmMov w;
    ASSERT_TRUE(w.carrega());
    open(w);
    // The proposed year comes from Parametros.ano_mov, set to '2026-01-01' by the fixture.
    EXPECT_EQ(w.tdbAno->maskedText(), q("2026"));
    EXPECT_FALSE(w.mskCodigo->isEnabled());
    EXPECT_FALSE(w.cmdNovo->isEnabled());

    ui::ScriptedResponder boxes;
    // 1999 and 2100 lie just outside 2000..2099. Each keeps the window in EscolhaAno with focus on
    // the year and shows the same box, which gives two identical texts.
    for (const char *bad : {"1999", "2100"}) {
        w.tdbAno->setFocus();
        w.tdbAno->selectAll();
        QTest::keyClicks(w.tdbAno, q(bad));
        QTest::keyClick(w.tdbAno, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(w.modo(), frmMov::EscolhaAno) << bad;
        EXPECT_TRUE(w.tdbAno->hasFocus()) << bad;
    }
    EXPECT_EQ(boxes.texts(), QStringList(2, q("Ano fora do período permitido (2000 a 2099) !")));
    // Refused years are never written back to Parametros.
    EXPECT_EQ(base->scalar(q("SELECT ano_mov FROM Parametros")).toString(), q("2026-01-01"));

    w.tdbAno->setFocus();
    w.tdbAno->selectAll();
    QTest::keyClicks(w.tdbAno, q("2008"));
    QTest::keyClick(w.tdbAno, Qt::Key_Return);
    QApplication::processEvents();
    // 2008 is accepted: the table becomes Mov08 (the year's last two digits), the next number is 1
    // in the empty table, the year is stored, and the date edit is limited to 2008.
    EXPECT_EQ(w.modo(), Cadastro::Ocioso);
    EXPECT_EQ(w.tabelaAtual(), q("Mov08"));
    EXPECT_EQ(w.proximoNumero(), 1);
    EXPECT_TRUE(w.mskCodigo->hasFocus());
    EXPECT_EQ(base->scalar(q("SELECT ano_mov FROM Parametros")).toString(), q("2008-01-01"));
    EXPECT_EQ(w.tdbData->minimum(), QDate(2008, 1, 1));
    EXPECT_EQ(w.tdbData->maximum(), QDate(2008, 12, 31));
}

TEST_F(Mov, NewEntriesTakeTheStoredNumberAndTheLastDate)
{
    frmMov w;
    openAndConfirm(w);
    ASSERT_EQ(w.tabelaAtual(), q("Mov26"));
    ui::ScriptedResponder boxes;

    w.cmdNovo->click();
    // The first number is shown as six zero-padded digits. The proposed date is the first day of
    // the year, since nothing has been saved yet.
    EXPECT_EQ(w.mskCodigo->maskedText(), q("000001"));
    EXPECT_EQ(w.tdbData->maskedText(), q("01/01/2026"));
    // The year cannot be changed while an entry is open.
    EXPECT_FALSE(w.tdbAno->isEnabled());
    w.cmdcancelar->click();

    newEntry(w, "10/03/2026", "03001", "01001", "1.500,25", "Taxa d'água");
    // A valid save shows no box; on failure the message lists whatever texts appeared.
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join(u'|').toStdString();
    EXPECT_EQ(w.modo(), Cadastro::Ocioso);
    EXPECT_EQ(w.mskCodigo->maskedText(), q("000001"));
    EXPECT_TRUE(w.cmdNovo->hasFocus());
    EXPECT_EQ(entryCol(1, "datalan").toString(), q("2026-03-10"));
    EXPECT_EQ(entryCol(1, "ctadeb").toString(), q("03.001"));
    EXPECT_EQ(entryCol(1, "ctacre").toString(), q("01.001"));
    // Money is stored in ten-thousandths: 1.500,25 becomes 1500.25 × 10000 = 15002500.
    EXPECT_EQ(entryCol(1, "vlrlan").toLongLong(), 15002500);
    EXPECT_EQ(entryCol(1, "histlan").toString(), q("Taxa d'água"));
    EXPECT_EQ(entryCol(1, "nrdoc").toString(), q("123"));

    // The next new entry proposes the date just saved.
    w.cmdNovo->click();
    EXPECT_EQ(w.tdbData->maskedText(), q("10/03/2026"));
    w.cmdcancelar->click();

    // Numbers of deleted entries are not given again, nor limited to 16 bits.
    base->exec(q("INSERT INTO Mov26 (codauto, datalan, ctadeb, ctacre, vlrlan) "
                 "VALUES (40000, '2026-03-11', '02.001', '03.001', 10000)"));
    // After the insert and delete, 40000 is the highest number ever used but no row holds it. The
    // expected 40001 shows the next number is not taken from the rows still present, and 40001 is
    // above 32767, the signed 16-bit limit.
    base->exec(q("DELETE FROM Mov26 WHERE codauto = 40000"));
    frmMov again;
    openAndConfirm(again);
    EXPECT_EQ(again.proximoNumero(), 40001);
    newEntry(again, "11/03/2026", "02001", "03001", "10,00", "");
    // The six-digit mask shows 40001 as 040001.
    EXPECT_EQ(again.mskCodigo->maskedText(), q("040001"));
    EXPECT_TRUE(entryCol(40001, "codauto").isValid());
}

TEST_F(Mov, EntryShownChangedAndDeleted)
{
    // By insertion order these become entries 1 and 2. The second credits 05.555, which is not in
    // the small chart, and has null document and history.
    base->exec(q("INSERT INTO Mov26 (datalan, ctadeb, ctacre, nrdoc, histlan, vlrlan) VALUES "
                 "('2026-02-05', '02.001', '03.001', '77', 'Conta de água', 2000000), "
                 "('2026-02-06', '02.001', '05.555', NULL, NULL, 10000)"));
    frmMov w;
    openAndConfirm(w);
    ui::ScriptedResponder boxes({Answer::Yes});

    type(w.mskCodigo, q("1"));
    ASSERT_EQ(w.modo(), Cadastro::Registro);
    EXPECT_EQ(w.mskCodigo->maskedText(), q("000001"));
    EXPECT_EQ(w.tdbData->maskedText(), q("05/02/2026"));
    EXPECT_EQ(w.lblDebito->text(), q("Água"));
    EXPECT_EQ(w.lblCredito->text(), q("Banco do Brasil"));
    // 2000000 stored units are 200 reais, and after the edit 250 reais are stored as 2500000.
    EXPECT_EQ(w.tdbVlrcont->money(), Money::fromReais(200));
    EXPECT_TRUE(w.tdbData->hasFocus());
    w.tdbVlrcont->setMoney(Money::fromReais(250));
    w.cmdGravaR->click();
    EXPECT_EQ(entryCol(1, "vlrlan").toLongLong(), 2500000);
    EXPECT_TRUE(w.mskCodigo->hasFocus());

    // An entry naming an account no longer in the chart says so.
    type(w.mskCodigo, q("2"));
    EXPECT_EQ(w.lblCredito->text(), q("*** Conta Não Cadastrada ou Irregular ***"));
    w.cmdApagar->click();
    // The only box is the delete confirmation, taken by the scripted Yes.
    EXPECT_EQ(boxes.texts(), QStringList{q("Deseja Realmente Excluir Este Registro ?")});
    EXPECT_FALSE(entryCol(2, "codauto").isValid());

    boxes.clear();
    type(w.mskCodigo, q("2"));
    // The deleted number 2 is now reported as not found, and the window stays Ocioso.
    EXPECT_EQ(boxes.texts(), QStringList{msgMov::NaoCadastrado});
    EXPECT_EQ(w.modo(), Cadastro::Ocioso);

    // Closing while an entry is on screen is refused.
    boxes.clear();
    type(w.mskCodigo, q("1"));
    // close() returns false: the window refuses to close while an entry is loaded.
    EXPECT_FALSE(w.close());
    EXPECT_EQ(
        boxes.texts(),
        QStringList{q("Você não pode abandonar uma operação em andamento, grave ou cancele !")});
    w.cmdcancelar->click();
}

TEST_F(Mov, SaveChecksTheAccounts)
{
    frmMov w;
    openAndConfirm(w);
    ui::ScriptedResponder boxes;
    QStringList rows;
    // Save errors come as one dialog of numbered rows, "n|severity|text", which errorList copies
    // into rows.
    ui::ModalScript script({errorList(rows)});
    w.cmdNovo->click();
    // A null date, no debit and an unknown credit: the single save attempt reports all three
    // problems together, in date, debit, credit order.
    w.tdbData->setDate(QDate());
    type(w.mskCre, q("011"));
    EXPECT_EQ(w.lblCredito->text(), q("Conta Não Cadastrada, pesquise !"));
    w.cmdGravaR->click();
    EXPECT_EQ(rows, (QStringList{q("1|Erro Fatal|Todo lançamento deve ter uma data válida!"),
                                 q("2|Erro Fatal|A conta de Débito é Obrigatória !"),
                                 q("3|Erro Fatal|Conta a Crédito Não Cadastrada ou Irregular, "
                                   "verifique o Plano de Contas !")}));
    // A refused save keeps the window in Novo and writes nothing to Mov26.
    EXPECT_EQ(w.modo(), Cadastro::Novo);
    EXPECT_EQ(count(q("Mov26")), 0);

    // The other side: a debit not in the chart and no credit.
    rows.clear();
    // Queues a capture for the next error dialog, because the first one has already been used.
    script.push(errorList(rows));
    w.tdbData->setDate(QDate(2026, 3, 2));
    type(w.mskDeb, q("011"));
    // Returns the credit field to its empty mask.
    w.mskCre->clearToPrompts();
    w.cmdGravaR->click();
    EXPECT_EQ(rows, (QStringList{q("1|Erro Fatal|Conta a Débito Não Cadastrada ou Irregular, "
                                   "verifique o Plano de Contas !"),
                                 q("2|Erro Fatal|A conta de Crédito é Obrigatória !")}));
    EXPECT_EQ(count(q("Mov26")), 0);
}

// A date the year cannot hold is never turned into another date: it is
// refused by name with the year's range, stays as typed, and no entry is saved
// with a date the operator did not type (neither by a click nor by Alt+G).
TEST_F(Mov, DateOutsideTheYearIsRefusedAndNothingIsSaved)
{
    frmMov w;
    openAndConfirm(w);
    ui::ScriptedResponder boxes;
    w.cmdNovo->click();
    type(w.mskDeb, q("03001"));
    type(w.mskCre, q("01001"));
    w.tdbVlrcont->setMoney(*Money::parse(q("10,00")));
    const QString range = q("informe uma data válida de 01/01/2026 a 31/12/2026 !");
    // "15062025" falls in 2025, "31022026" is not a calendar date, and "0103" is incomplete. All
    // three must be refused.
    for (const char *typed : {"15062025", "31022026", "0103"}) {
        boxes.clear();
        w.tdbData->setFocus();
        w.tdbData->selectAll();
        // Delete clears the selection, so typing starts from an empty mask.
        QTest::keyClick(w.tdbData, Qt::Key_Delete);
        type(w.tdbData, q(typed));
        // The box quotes the date as the field shows it after typing, so the expected text is
        // built from that shown value.
        const QString shown = w.tdbData->maskedText();
        EXPECT_EQ(boxes.texts(), QStringList{q("O campo \"Data de Entrada\" não aceita ") + shown
                                             + q(": ") + range})
            << typed;
        EXPECT_TRUE(w.tdbData->hasFocus()) << typed;

        boxes.clear();
        // The Alt+G mnemonic must be found (true), then a click makes a second attempt. Each
        // attempt produces its own box, two in all.
        EXPECT_TRUE(ui::ChildShortcuts::runMnemonic(&w, Qt::Key_G)) << typed;
        QApplication::processEvents();
        w.cmdGravaR->click();
        QApplication::processEvents();
        EXPECT_EQ(boxes.texts().size(), 2) << typed; // each save attempt is told why
        EXPECT_EQ(w.tdbData->maskedText(), shown) << typed;
        EXPECT_EQ(w.modo(), Cadastro::Novo) << typed;
        EXPECT_EQ(count(q("Mov26")), 0) << typed;
    }
    // Typed within the year, it is saved as typed.
    w.tdbData->setFocus();
    w.tdbData->selectAll();
    QTest::keyClick(w.tdbData, Qt::Key_Delete);
    // 31/12 is the year's last day, so the upper bound is inclusive.
    type(w.tdbData, q("31122026"));
    w.cmdGravaR->click();
    EXPECT_EQ(count(q("Mov26")), 1);
    EXPECT_EQ(entryCol(1, "datalan").toString(), q("2026-12-31"));
}

TEST_F(Mov, AccountPickerFillsDebitThenCredit)
{
    frmMov w;
    openAndConfirm(w);
    w.cmdNovo->click();
    // pick(row) builds a handler that selects that row in the account picker and confirms it.
    const auto pick = [](int row) {
        return [row](QDialog *d) {
            auto *p = static_cast<frmPesqPlano *>(d);
            p->tdbPesq->setCurrentRow(row);
            p->cmdOk->click();
        };
    };
    // One handler per picker opening, in order. In the picker's list 01.001, 01.002, 02.001,
    // 02.002, 03.001, rows 2, 4 and 0 are 02.001, 03.001 and 01.001.
    ui::ModalScript script({pick(2), pick(4), pick(0)});
    w.cmdPesqPCta->click();
    EXPECT_EQ(w.mskDeb->maskedText(), q("02.001"));
    EXPECT_EQ(w.lblDebito->text(), q("Água"));
    w.cmdPesqPCta->click();
    EXPECT_EQ(w.mskCre->maskedText(), q("03.001"));
    w.cmdPesqPCta->click(); // both filled: the credit is replaced
    EXPECT_EQ(w.mskDeb->maskedText(), q("02.001"));
    EXPECT_EQ(w.mskCre->maskedText(), q("01.001"));
    EXPECT_EQ(w.lblCredito->text(), q("Taxa de condomínio"));
    w.cmdcancelar->click();
}

TEST_F(Mov, EntryPickerSearchesSortsAndReturnsTheNumber)
{
    // These become entries 1 to 3, with amounts 100,00, 9,00 and 5.500,00.
    base->exec(q("INSERT INTO Mov26 (datalan, ctadeb, ctacre, vlrlan, histlan) VALUES "
                 "('2026-01-05', '02.001', '03.001', 1000000, 'Água'), "
                 "('2026-01-07', '02.002', '03.001', 90000, 'Luz'), "
                 "('2026-02-01', '03.001', '01.001', 55000000, 'Taxas')"));
    // The picker's title and table are set in these globals before it is built.
    gTituloPesquisa = q("Pesquisa de Lançamentos");
    gTabelaPesquisa = q("Mov26");
    frmMovPesq p;
    ASSERT_TRUE(p.carrega());
    EXPECT_EQ(column(p.tdbPesq, 0), (QStringList{q("000001"), q("000002"), q("000003")}));
    EXPECT_EQ(column(p.tdbPesq, 5), (QStringList{q("100,00"), q("9,00"), q("5.500,00")}));
    // Sorting by text would give 100,00, 5.500,00, 9,00. By amount the order is 9,00 (000002),
    // 100,00 (000001), 5.500,00 (000003).
    p.tdbPesq->sortBy(5, Qt::AscendingOrder); // by amount, not by text
    EXPECT_EQ(column(p.tdbPesq, 0), (QStringList{q("000002"), q("000001"), q("000003")}));

    // Each search gives the combo column, the key and the expected entry number, or nullptr when
    // no row may be selected. "3" finds nothing against the padded numbers, "00000*" stops at the
    // first row, and column 2 with "03.001" finds only entry 3, the one debiting it.
    const struct
    {
        int column;
        const char *key;
        const char *found;
    } searches[] = {{0, "000003", "000003"},    {0, "3", nullptr},
                    {0, "00000*", "000001"},    {1, "07/01/2026", "000002"},
                    {1, "08/01/2026", nullptr}, {2, "03.001", "000003"}};
    for (const auto &s : searches) {
        // Clearing the selection makes a failed search show -1 instead of the previous hit.
        p.tdbPesq->setCurrentRow(-1);
        p.cmbColuna->setCurrentIndex(s.column);
        p.txtPesq->setText(q(s.key));
        p.Pesquisa();
        const int row = p.tdbPesq->currentRow();
        if (s.found)
            EXPECT_EQ(row < 0 ? QString() : p.tdbPesq->cell(row, 0), q(s.found)) << s.key;
        else
            EXPECT_EQ(row, -1) << s.key;
    }

    // Through the journal window's "&Pesquisar".
    frmMov w;
    openAndConfirm(w);
    // In the unsorted picker, row 1 is entry 000002.
    ui::ModalScript script({[](QDialog *d) {
        auto *m = static_cast<frmMovPesq *>(d);
        m->tdbPesq->setCurrentRow(1);
        m->cmdOk->click();
    }});
    w.cmdPesquisar->click();
    QApplication::processEvents();
    EXPECT_EQ(w.modo(), Cadastro::Registro);
    EXPECT_EQ(w.mskCodigo->maskedText(), q("000002"));

    // An empty journal: the picker says so and the search is cancelled.
    base->exec(q("DELETE FROM Mov26"));
    // Cancelling first means Pesquisar starts from Ocioso.
    w.cmdcancelar->click();
    ui::ScriptedResponder boxes;
    w.cmdPesquisar->click();
    QApplication::processEvents();
    EXPECT_EQ(boxes.texts(), QStringList{q("Atenção, não há nenhum registro cadastrado !")});
    EXPECT_EQ(w.modo(), Cadastro::Ocioso);
    EXPECT_FALSE(gCancela);
}

// Esc in the middle of a new entry, from the date or from any other field,
// is met as closing the window is met then: the operator is told to save or
// cancel, and the entry, what was typed and the field stay.
TEST_F(Mov, EscDuringANewEntryIsRefusedAndKeepsTheEntry)
{
    frmMov w;
    openAndConfirm(w);
    ui::ScriptedResponder boxes;
    w.cmdNovo->click();
    ASSERT_EQ(w.modo(), Cadastro::Novo);
    // Covers both the date edit and the history field. For each one, the text and the focus from
    // before Esc must survive it.
    for (QLineEdit *field : {static_cast<QLineEdit *>(w.tdbData), w.txtHist}) {
        SCOPED_TRACE(field->objectName().toStdString());
        QApplication::setActiveWindow(field->window());
        field->setFocus();
        const QString before = field->text();
        QTest::keyClick(field, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_EQ(boxes.texts().size(), 1) << boxes.texts().join(u'|').toStdString();
        EXPECT_TRUE(boxes.texts().value(0).startsWith(
            q("Você não pode abandonar uma operação em andamento, grave ou cancele")));
        boxes.clear();
        EXPECT_EQ(w.modo(), Cadastro::Novo);
        EXPECT_EQ(field->text(), before);
        EXPECT_TRUE(field->hasFocus());
    }
}

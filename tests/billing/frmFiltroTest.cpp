/*
 * Tests for the receipt filter dialog frmFiltro, run after a condominium has been opened. Each
 * test fills the dialog's three field/bound rows, picks a receipt state and a sort order, and then
 * saves with cmdGravaR or Gravar. It then checks two things: how the rows look on screen after
 * saving, and the stored filter read back through readStoredFilter or storedReceiptFilter. The
 * first test also builds a second dialog to check which saved values come back on the next
 * opening.
 */
#include "billing/frmFiltro.h"

#include "billing/ReceiptFilter.h"
#include "billing/ReceiptFilterRows.h"
#include "platform/db/Database.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/NumberEdit.h"
#include "platform/ui/PickCombo.h"
#include "shell/ModGeral.h"
#include "support/CondominioTest.h"
#include "support/TestSupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace billing;

namespace {

QString q(const char *s)
{
    // Decodes the literal as UTF-8, so accented captions such as "Valor Líquido" compare equal to
    // the dialog's QString text.
    return QString::fromUtf8(s);
}

struct FiltroWindow : qvtest::CondominioTest
{
    // Runs abreCondominio before every test body, so each dialog and stored-filter read here
    // follows it.
    void SetUp() override { abreCondominio(); }

    // Asks whether the widget would be visible once its top-level window is shown, which works
    // even though no test ever shows the dialog.
    static bool visible(QWidget *w) { return w->isVisibleTo(w->window()); }
};

} // namespace

TEST_F(FiltroWindow, SavesCheckedRowsAndRestoresThem)
{
    {
        // Built in an inner scope so this dialog is gone before the stored filter is read and a
        // fresh one is opened.
        frmFiltro w;
        EXPECT_EQ(w.windowTitle(), q("Filtros Para Pesquisa "));
        auto &l = *w.linhas;
        EXPECT_TRUE(w.optA->isChecked());
        EXPECT_EQ(w.cmbOrdem->currentText(), q("Nr.Recibo"));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(l.cmbCampo[i]->currentText(), QString());
            // While a row's field is empty, none of its bound editors (text, number or date) is
            // shown.
            EXPECT_FALSE(visible(l.txtDe[i]) || visible(l.tdnDe[i]) || visible(l.tdbDe[i]));
        }
        // Row 0: payment dates; row 1: amounts; row 2: a date row with one bound.
        l.cmbCampo[0]->setCurrentText(q("Data Recebimento"));
        EXPECT_TRUE(visible(l.tdbDe[0]));
        EXPECT_FALSE(visible(l.txtDe[0]));
        EXPECT_EQ(l.coluna(0), q("drecbto"));
        l.tdbDe[0]->setDate(QDate(2007, 12, 1));
        l.tdbAt[0]->setDate(QDate(2007, 12, 15));
        l.cmbCampo[1]->setCurrentText(q("Valor Líquido"));
        // Amounts are typed with a dot for thousands and a comma for decimals. They are stored as
        // "1000.00" and "1500.50".
        l.tdnDe[1]->setText(q("1.000,00"));
        l.tdnAt[1]->setText(q("1.500,50"));
        l.cmbCampo[2]->setCurrentText(q("Data Emissão"));
        // Only the lower bound is set, so this row is incomplete and saving must clear it.
        l.tdbDe[2]->setDate(QDate(2007, 1, 1));
        w.optB->setChecked(true);
        w.cmbOrdem->setCurrentText(q("Apartamento"));
        QTest::mouseClick(w.cmdGravaR, Qt::LeftButton);

        // The incomplete row was reset on screen.
        EXPECT_EQ(l.cmbCampo[2]->currentText(), QString());
        EXPECT_FALSE(visible(l.tdbDe[2]));
        EXPECT_EQ(l.tdbDe[2]->date(), QDate());
    }
    const StoredFilter s = readStoredFilter(*c);
    EXPECT_EQ(s.rows[0].caption, q("Data Recebimento"));
    // Dates are stored as dd/MM/yyyy text.
    EXPECT_EQ(s.rows[0].from, q("01/12/2007"));
    EXPECT_EQ(s.rows[1].type, q("N"));
    EXPECT_EQ(s.rows[1].from, q("1000.00"));
    EXPECT_EQ(s.rows[1].to, q("1500.50"));
    EXPECT_EQ(s.rows[2].caption, QString());
    // A cleared date row stores the empty input mask rather than an empty string.
    EXPECT_EQ(s.rows[2].from, q("__/__/____"));
    // optB is stored as "B", and the sort order as its caption.
    EXPECT_EQ(s.tiprec, q("B"));
    EXPECT_EQ(s.ordem, q("Apartamento"));
    EXPECT_FALSE(s.description.isEmpty());

    // The next opening shows the rows, but "Abertos" and "Nr.Recibo" again.
    frmFiltro w;
    auto &l = *w.linhas;
    // On reopening, the rows come back but the state and sort order revert to their defaults.
    EXPECT_TRUE(w.optA->isChecked());
    EXPECT_EQ(w.cmbOrdem->currentText(), q("Nr.Recibo"));
    EXPECT_EQ(l.cmbCampo[0]->currentText(), q("Data Recebimento"));
    EXPECT_EQ(l.tdbDe[0]->text(), q("01/12/2007"));
    EXPECT_EQ(l.tdbAt[0]->text(), q("15/12/2007"));
    EXPECT_EQ(l.cmbCampo[1]->currentText(), q("Valor Líquido"));
    EXPECT_EQ(l.tdnAt[1]->money(), *Money::parse(q("1500,50")));
    EXPECT_TRUE(visible(l.tdnAt[1]));

    // "Sair" keeps the stored state although the dialog showed "Abertos".
    QTest::mouseClick(w.cmdSair, Qt::LeftButton);
    // State stays Baixados from the earlier optB save, because Sair does not store what the dialog
    // shows.
    EXPECT_EQ(storedReceiptFilter(*c)->state, ReceiptState::Baixados);
}

TEST_F(FiltroWindow, RowsAfterAnEmptyRowAreDiscarded)
{
    frmFiltro w;
    auto &l = *w.linhas;
    // Row 0 is left empty, so row 1 follows an empty row and is dropped on save.
    l.cmbCampo[1]->setCurrentText(q("Apartamento"));
    l.txtDe[1]->setText(q("010101"));
    l.txtAt[1]->setText(q("010199"));
    w.optT->setChecked(true);
    ASSERT_TRUE(w.Gravar());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(l.cmbCampo[i]->currentText(), QString());
    const auto f = storedReceiptFilter(*c);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->state, ReceiptState::Todos);
    // With row 1 dropped, no range is stored, while the state from optT still is.
    EXPECT_TRUE(f->ranges.isEmpty());

    // Rows 0 and 2 filled, row 1 empty: only row 0 stays.
    l.cmbCampo[0]->setCurrentText(q("Nr.Recibo"));
    l.txtDe[0]->setText(q("000010"));
    l.txtAt[0]->setText(q("000020"));
    l.cmbCampo[2]->setCurrentText(q("Tipo Cobrança"));
    l.txtDe[2]->setText(q("1"));
    l.txtAt[2]->setText(q("1"));
    w.optA->setChecked(true);
    ASSERT_TRUE(w.Gravar());
    EXPECT_EQ(l.cmbCampo[2]->currentText(), QString());
    const auto g = storedReceiptFilter(*c);
    // Row 2 follows the empty row 1, so only row 0's range is kept.
    ASSERT_EQ(g->ranges.size(), 1);
    EXPECT_EQ(g->ranges[0].fromText, q("000010"));
    EXPECT_EQ(g->state, ReceiptState::Abertos);
}

TEST_F(FiltroWindow, ChangingTheFieldKeepsTheBoundsOfItsType)
{
    frmFiltro w;
    auto &l = *w.linhas;
    l.cmbCampo[0]->setCurrentText(q("Data Vencimento"));
    l.tdbDe[0]->setDate(QDate(2007, 12, 5));
    l.tdbAt[0]->setDate(QDate(2007, 12, 6));
    // The new field is also a date field, so the date bounds are kept.
    l.cmbCampo[0]->setCurrentText(q("Data Emissão"));
    EXPECT_EQ(l.tdbDe[0]->date(), QDate(2007, 12, 5));
    l.cmbCampo[0]->setCurrentText(q("Tipo Cobrança"));
    l.txtDe[0]->setText(q("12"));
    // Tipo Cobrança limits the bound to 2 characters, while Nr.Recibo below allows 6.
    EXPECT_EQ(l.txtDe[0]->maxLength(), 2);
    l.cmbCampo[0]->setCurrentText(q("Data Recebimento"));
    l.cmbCampo[0]->setCurrentText(q("Nr.Recibo"));
    EXPECT_FALSE(visible(l.tdbDe[0]));
    EXPECT_TRUE(visible(l.txtDe[0]));
    // After passing through a date field, the text bound "12" survives while its length limit
    // follows the new field.
    EXPECT_EQ(l.txtDe[0]->text(), q("12"));
    EXPECT_EQ(l.txtDe[0]->maxLength(), 6);
    EXPECT_EQ(w.Atribui(q("Valor Líquido")), q("vtotal"));
    // A caption with no mapped column yields an empty string.
    EXPECT_EQ(w.Atribui(q("Outra")), QString());
    // The empty item clears the row.
    l.cmbCampo[0]->setCurrentIndex(0);
    EXPECT_EQ(l.txtDe[0]->text(), QString());
    EXPECT_EQ(l.tdbDe[0]->maskedText(), q("__/__/____"));
    EXPECT_EQ(l.tipo(0), QString());
}

// The bank window's offer to make again the codes of a receipt altered after
// them, answered Sim on the real box inside the real main window: once the
// window manager has given the window back, the focus stands on the run that
// makes the codes, several times in a row.

#include "DesktopDay.h"
#include "bank/BankRuns.h"
#include "bank/frmBcoDiversos.h"
#include "platform/db/Database.h"
#include "platform/ui/SortableList.h"
#include "settlement/Baixa.h"
#include "support/CaixaReal.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>
#include <variant>

using daykit::q;

namespace {

QString focusName()
{
    const QWidget *f = QApplication::focusWidget();
    return f ? f->objectName() : q("(nenhum)");
}

struct OfferFocus : qvtest::DesktopDay
{
    // The boxes answered, and the main window given back by the window
    // manager with nothing modal over it.
    static void depoisDasCaixas(const qvtest::CaixasReais &caixas, int quantas, QWidget *w)
    {
        QV_ASSERT_EVENTUALLY(caixas.textos().size() == quantas);
        QV_ASSERT_EVENTUALLY(!QApplication::activeModalWidget()
                             && QApplication::activeWindow() == w);
        // A fixed wait, to show an absence: a late activation from the
        // window manager moves the focus no more.
        qvtest::settleOnDesktop();
    }
};

} // namespace

TEST_F(OfferFocus, SimLeavesTheFocusOnTheRunThatMakesTheCodesAgain)
{
    QV_REQUIRE_DESKTOP();
    mdiQuintavela w;
    ASSERT_TRUE(startAsClerk(w, daykit::OpenReceiptRows));
    // Receipt 000012 coded by the barcode run, then its due date altered.
    db::Connection c(Conexao_Condominio(7));
    const auto run =
        bank::runBarcodes(c, SlipBankParams{q("237"), q("1234"), q("1234567"), {}, q("09")}, false,
                          bank::singleReceipt(q("12")).recibos, QDate(2024, 1, 15));
    ASSERT_TRUE(std::holds_alternative<bank::BarcodeRun>(run));
    c.exec(q("UPDATE Recibos SET dvencto = '2024-02-20' WHERE codigo = '000012'"));

    QPointer<frmBcoDiversos> janela =
        qobject_cast<frmBcoDiversos *>(open(w, "mnuBcosDiversos", "frmBcoDiversos"));
    ASSERT_TRUE(janela);
    // A barcode bank and a remittance bank: the codes made for the bank shown.
    const struct
    {
        const char *bank;
        QPushButton *frmBcoDiversos::*run;
    } cases[] = {{"237", &frmBcoDiversos::cmdCalcBarraG}, {"341", &frmBcoDiversos::cmdGerarR}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.bank);
        c.exec(q("UPDATE Recibos SET codbco = ? WHERE codigo = '000012'"), {q(k.bank)});
        // As leaving the field takes it: the bank's buttons enabled.
        janela->txtRBanco->setText(q(k.bank));
        ASSERT_TRUE(janela->confereBanco());
        for (int vez = 0; vez < 3; ++vez) {
            SCOPED_TRACE(vez);
            janela->sstBco->setCurrentIndex(1);
            janela->txtNrRecibo->setText(q("12"));
            janela->txtNrRecibo->setFocus();
            QV_ASSERT_EVENTUALLY(janela->txtNrRecibo->hasFocus());
            qvtest::CaixasReais caixas({ui::Answer::Yes});
            janela->cmdImprimir->click();
            ASSERT_NO_FATAL_FAILURE(depoisDasCaixas(caixas, 1, &w));
            EXPECT_EQ(caixas.inesperadas(), 0);
            EXPECT_EQ(janela->tdbPesq->rowCount(), 1);
            EXPECT_EQ(janela->sstBco->currentIndex(), 2);
            EXPECT_EQ(QApplication::focusWidget(), (*janela).*k.run) << focusName().toStdString();
        }
    }
}

// While the offer is up another station settles the receipt it names: after
// Sim the clerk is told, the selection is emptied, and once the window
// manager has given the window back the focus stands on [Selecionar], with
// nothing selected for the run the box named.
TEST_F(OfferFocus, SimAfterTheReceiptWasSettledLeavesTheFocusOnSelecionar)
{
    QV_REQUIRE_DESKTOP();
    mdiQuintavela w;
    ASSERT_TRUE(startAsClerk(w, daykit::OpenReceiptRows));
    db::Connection c(Conexao_Condominio(7));
    QPointer<frmBcoDiversos> janela =
        qobject_cast<frmBcoDiversos *>(open(w, "mnuBcosDiversos", "frmBcoDiversos"));
    ASSERT_TRUE(janela);
    janela->txtRBanco->setText(q("237"));
    ASSERT_TRUE(janela->confereBanco());
    for (int vez = 0; vez < 3; ++vez) {
        SCOPED_TRACE(vez);
        // Receipt 000012 open, coded, then its due date altered.
        c.exec(q("UPDATE Recibos SET situacao = 'A', drecbto = NULL, dvencto = '2024-02-10' "
                 "WHERE codigo = '000012'"));
        const auto run =
            bank::runBarcodes(c, SlipBankParams{q("237"), q("1234"), q("1234567"), {}, q("09")},
                              false, bank::singleReceipt(q("12")).recibos, QDate(2024, 1, 15));
        ASSERT_TRUE(std::holds_alternative<bank::BarcodeRun>(run));
        c.exec(q("UPDATE Recibos SET dvencto = '2024-02-20' WHERE codigo = '000012'"));
        // An earlier selection, which Sim must not leave behind.
        janela->sstBco->setCurrentIndex(2);
        janela->chkReemite->setChecked(true);
        janela->cmdSelRec->click();
        ASSERT_EQ(janela->tdbPesq->rowCount(), 1);
        janela->sstBco->setCurrentIndex(1);
        janela->txtNrRecibo->setText(q("12"));
        janela->txtNrRecibo->setFocus();
        QV_ASSERT_EVENTUALLY(janela->txtNrRecibo->hasFocus());
        qvtest::CaixasReais caixas({ui::Answer::Yes, ui::Answer::Ok});
        caixas.enquantoMostra([](const QString &texto) {
            if (!texto.endsWith(q("Selecionar somente este recibo?")))
                return;
            db::Connection outra(Conexao_Condominio(7));
            const db::Row r = *outra.first(q("SELECT * FROM Recibos WHERE codigo = '000012'"));
            ASSERT_TRUE(settlement::baixaRecibo(outra, r, QDate(2024, 2, 12), q("OUTRA")).ok());
        });
        janela->cmdImprimir->click();
        ASSERT_NO_FATAL_FAILURE(depoisDasCaixas(caixas, 2, &w));
        EXPECT_EQ(caixas.inesperadas(), 0);
        EXPECT_TRUE(caixas.textos()[1].contains(q("o Recibo 000012 foi baixado")))
            << caixas.textos()[1].toStdString();
        EXPECT_EQ(janela->tdbPesq->rowCount(), 0);
        EXPECT_TRUE(janela->selecao().isEmpty());
        EXPECT_EQ(janela->sstBco->currentIndex(), 2);
        EXPECT_EQ(QApplication::focusWidget(), janela->cmdSelRec) << focusName().toStdString();
    }
}

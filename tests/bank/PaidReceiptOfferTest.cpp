// An office's month with a remittance bank and a barcode bank: receipts coded,
// some settled, then altered after their codes (amount, due date), one of them
// reopened. Every box that names receipts for new codes is followed as it
// says, from the bank window, the statement window and the settlement window;
// a settled receipt is never put into a remittance file or a barcode run by
// any of them, while the clerk's own selection of settled receipts still is.

#include "QStringPrinter.h"
#include "SlipTestKit.h"
#include "accounting_reports/BoletoDemonstrativo.h"
#include "accounting_reports/frmBoleto.h"
#include "bank/BankRuns.h"
#include "bank/Boletos.h"
#include "bank/ModBancos.h"
#include "bank/Remittance.h"
#include "bank/frmBcoDiversos.h"
#include "billing/ReceiptFilter.h"
#include "billing/ReceiptFilterRows.h"
#include "platform/db/Database.h"
#include "platform/report/frmRelatorio.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MaskedEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PickCombo.h"
#include "platform/ui/SortableList.h"
#include "settlement/Baixa.h"
#include "settlement/frmRecBaixa.h"
#include "shell/ModGeral.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace bank;

namespace {

QString q(const char *s)
{
    return QString::fromUtf8(s);
}

using slipkit::closeReportWindow;

struct Bank
{
    const char *code;
    const char *agencia, *conta, *carteira;
};
const Bank Itau{"341", "0057", "12345-6", "109"};    // a remittance
const Bank Bradesco{"237", "1234", "1234567", "09"}; // the barcode run

void PrintTo(const Bank &b, std::ostream *os)
{
    *os << b.code;
}

// The month. 000001 open and untouched; 000002 settled, then its due date
// altered; 000003 settled, then its amount altered; 000004 open, its amount
// altered; 000005 settled, altered and reopened; 000006 settled, untouched.
struct PaidReceiptOffer : ::testing::TestWithParam<Bank>
{
    qvtest::ProgramFolder folder;
    std::unique_ptr<db::Connection> c;
    std::unique_ptr<ui::ScriptedResponder> boxes = std::make_unique<ui::ScriptedResponder>();
    std::unique_ptr<frmBcoDiversos> w;
    const Bank &bank = GetParam();
    bool remittance() const { return isRemittanceBank(q(bank.code)); }

    void SetUp() override
    {
        Reinicia_Variaveis();
        gPath = qvtest::appDir(); // the shipped templates
        gConexao = folder.makeCondominium(7);
        gConexaoSistema = folder.systemConnection();
        gEmpat = 7;
        gCodUsuario = 4;
        gUsuario = q("BRUNA");
        db::Connection(gConexaoSistema)
            .exec(q("INSERT INTO Usuarios (codigo, nome, cfcon, cfbai, cfalt, cfexc) VALUES "
                    "(4, 'BRUNA', 1, 1, 1, 1)"));
        c = std::make_unique<db::Connection>(gConexao);
        c->execRaw(q("INSERT INTO Eventos (codigo, nome, tipo, ir, refer, valor) VALUES "
                     "('001', 'Taxa Condominial', 'H', 0, 0, 0);"
                     "INSERT INTO Aptos (codigo, nome, enderecopro, numeropro, bairropro, ceppro, "
                     "cidadepro, ufpro) VALUES "
                     "('010101', 'José da Silva', 'Rua Dom Pedro II', '120', 'Centro', "
                     "'12345-678', 'São Paulo', 'SP'),"
                     "('010102', 'Maria Antônia', 'Avenida Paulista', '1500', 'Bela Vista', "
                     "'01310-100', 'São Paulo', 'SP');"));
        for (int n = 1; n <= 6; ++n)
            insertOpen(q("00000%1").arg(n), n % 2 ? q("010101") : q("010102"));
        codeAll();
        settle("000002");
        settle("000003");
        settle("000005");
        settle("000006");
        alter("000002", std::nullopt, QDate(2027, 1, 5), false);
        alter("000003", Money::fromCents(55000), std::nullopt, false);
        alter("000004", Money::fromCents(52000), std::nullopt, false);
        alter("000005", std::nullopt, QDate(2027, 1, 8), true);
        ASSERT_EQ(state("000005"), q("A"));
        coded = bankColumns();
        // The next run is told from the first by its generation date.
        w->tdbDatagR->setDate(QDate(2026, 12, 20));
    }

    void TearDown() override
    {
        closeReportWindow();
        w.reset();
        ui::setBusy(false);
    }

    // The bank window with the bank's parameters saved, and every receipt of
    // the month coded by the bank's run over the opening selection.
    void codeAll()
    {
        w = std::make_unique<frmBcoDiversos>();
        frmBcoDiversos &f = *w;
        f.mudaPastaR(folder.path());
        f.txtNomeR->setText(q("REM") + q(bank.code));
        f.txtRBanco->setText(q(bank.code));
        f.confereBanco();
        f.txtCodAgR->setText(q(bank.agencia));
        f.txtCodCedente->setText(q(bank.conta));
        f.mskCarteiraR->setMaskedText(q(bank.carteira));
        f.txtCedenteR->setText(q("Condomínio São João"));
        f.mskCgcR->setMaskedText(q("11222333000181"));
        f.tdbDatagR->setDate(QDate(2026, 12, 10));
        ASSERT_TRUE(f.Grava()) << boxes->texts().join(u'|').toStdString();
        f.cmdSelRec->click();
        ASSERT_EQ(f.tdbPesq->rowCount(), 6);
        (remittance() ? f.cmdGerarR : f.cmdCalcBarraG)->click();
        ASSERT_EQ(c->scalar(q("SELECT Count(*) FROM Recibos WHERE nrbco IS NOT NULL")).toInt(), 6);
        f.show();
        QApplication::setActiveWindow(&f);
        boxes->clear();
    }

    // An open receipt of 500,00 due on 28/12/2026, without codes.
    void insertOpen(const QString &codigo, const QString &codap = QStringLiteral("010101"))
    {
        c->exec(q("INSERT INTO Recibos (codigo, codap, nemis, demis, dvencto, Tipcob, Tipbolbco, "
                  "situacao, item0, comp0, refer0, valor0, vtoth, vtotal) VALUES (?, ?, '1', "
                  "'2026-12-01', '2026-12-28', '1', '1', 'A', '001', 'Dez/2026', 0, 5000000, "
                  "5000000, 5000000)"),
                {codigo, codap});
    }

    db::Row row(const char *codigo) const
    {
        return *c->first(q("SELECT * FROM Recibos WHERE codigo = ?"), {q(codigo)});
    }
    QString state(const char *codigo) const { return row(codigo).text(q("situacao")); }

    // Settled from another station's connection.
    void settleElsewhere(const QStringList &codigos)
    {
        db::Connection outra(gConexao);
        for (const QString &n : codigos) {
            const db::Row r = *outra.first(q("SELECT * FROM Recibos WHERE codigo = ?"), {n});
            const settlement::Gravacao g =
                settlement::baixaRecibo(outra, r, QDate(2026, 12, 29), q("OUTRA"));
            ASSERT_TRUE(g.ok()) << g.mensagem.toStdString();
        }
    }

    // The clerk's own selection of every receipt, sent ones included,
    // narrowed by rows that still hold them all.
    void selectAllWithRows(bool onlyOpen)
    {
        frmBcoDiversos &f = *w;
        f.cmdLimpaPesq->click();
        (onlyOpen ? f.optA : f.optT)->setChecked(true);
        f.chkReemite->setChecked(true);
        f.fraParSel->escolhe(0, q("Nr.Recibo"));
        f.fraParSel->txtDe[0]->setText(q("000001"));
        f.fraParSel->txtAt[0]->setText(q("000009"));
        f.fraParSel->escolhe(1, q("Apartamento"));
        f.fraParSel->txtDe[1]->setText(q("010101"));
        f.fraParSel->txtAt[1]->setText(q("010102"));
        f.fraParSel->escolhe(2, q("Tipo Cobrança"));
        f.fraParSel->txtDe[2]->setText(q("1"));
        f.fraParSel->txtAt[2]->setText(q("1"));
        f.cmdSelRec->click();
        ASSERT_EQ(f.fraParSel->cmbCampo[2]->currentText(), q("Tipo Cobrança"));
    }

    QByteArray fileBytes() const
    {
        QFile file(w->arquivoRemessa());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void settle(const char *codigo)
    {
        const settlement::Gravacao g =
            settlement::baixaRecibo(*c, row(codigo), QDate(2026, 12, 28), gUsuario);
        ASSERT_TRUE(g.ok()) << g.mensagem.toStdString();
    }

    // The settlement's alteration as stored, reopening when asked.
    void alter(const char *codigo, std::optional<Money> total, std::optional<QDate> dueDate,
               bool reopen)
    {
        const db::Row lido = row(codigo);
        settlement::ReciboEditado r;
        r.codap = lido.text(q("codap"));
        r.demis = lido.date(q("demis"));
        r.dvencto = dueDate.value_or(lido.date(q("dvencto")));
        if (!reopen)
            r.drecbto = lido.date(q("drecbto"));
        r.tipcob = q("1");
        r.tipbolbco = q("1");
        r.nrbco = lido.text(q("nrbco"));
        r.itens << settlement::ItemRecibo{q("001"), lido.text(q("comp0")), 0,
                                          total.value_or(lido.money(q("vtotal")))};
        const settlement::Gravacao g = settlement::gravaRecibo(*c, lido, r, reopen);
        ASSERT_TRUE(g.ok()) << g.mensagem.toStdString();
    }

    // Every receipt's bank columns, by number.
    QStringList bankColumns() const
    {
        QStringList r;
        for (const db::Row &row : c->query(q("SELECT codigo, demisbco, barrabco, lindigbco, nrbco, "
                                             "codbco FROM Recibos ORDER BY codigo")))
            r << QStringList{row.text(q("codigo")),   row.text(q("demisbco")),
                             row.text(q("barrabco")), row.text(q("lindigbco")),
                             row.text(q("nrbco")),    row.text(q("codbco"))}
                     .join(u'|');
        return r;
    }
    QStringList coded; // as the month left them

    QStringList receiptsInFile() const
    {
        return slipkit::receiptsInRemittance(w->arquivoRemessa());
    }

    // The receipts the last run wrote: those stamped with its date.
    QStringList recoded() const
    {
        QStringList r;
        for (const db::Row &row :
             c->query(q("SELECT codigo FROM Recibos WHERE demisbco = ? ORDER BY codigo"),
                      {db::toStorage(w->tdbDatagR->date()).toString()}))
            r << row.text(q("codigo"));
        return r;
    }

    QStringList listed() const
    {
        QStringList r;
        for (int i = 0; i < w->tdbPesq->rowCount(); ++i)
            r << w->tdbPesq->cell(i, 0);
        return r;
    }

    // The run the bank window's box names, as its words say: [Gerar Remessa]
    // (the earlier file replaced) or [Gerrar Barras]. The receipts it sent
    // (file) or coded, which must be the ones expected and no other; every
    // other receipt's bank columns as the month left them.
    QStringList runAndExpect(const QStringList &expected)
    {
        boxes->clear();
        if (remittance()) {
            boxes->push(ui::Answer::Yes); // "sobregrava ?"
            w->cmdGerarR->click();
            EXPECT_EQ(receiptsInFile(), expected) << boxes->texts().join(u'|').toStdString();
        } else {
            w->cmdCalcBarraG->click();
        }
        EXPECT_EQ(recoded(), expected) << boxes->texts().join(u'|').toStdString();
        const QStringList agora = bankColumns();
        for (int i = 0; i < coded.size(); ++i)
            if (!expected.contains(agora[i].left(6))) {
                EXPECT_EQ(agora[i], coded[i]);
            }
        const QStringList ditos = boxes->texts();
        boxes->clear();
        return ditos;
    }

    // Sim on the offer leaves the selection tab showing the named receipts,
    // the rows holding their range, and the focus on the run that makes the
    // codes again.
    void expectOfferedSelection(const QStringList &named)
    {
        EXPECT_EQ(listed(), named);
        EXPECT_EQ(w->sstBco->currentIndex(), 2);
        EXPECT_EQ(w->focusWidget(), remittance() ? w->cmdGerarR : w->cmdCalcBarraG);
        EXPECT_EQ(w->fraParSel->cmbCampo[0]->currentText(), q("Nr.Recibo"));
        EXPECT_EQ(w->fraParSel->txtDe[0]->text(), named.first());
        EXPECT_EQ(w->fraParSel->txtAt[0]->text(), named.last());
        // Nothing of an earlier selection narrows or widens it.
        EXPECT_TRUE(w->fraParSel->cmbCampo[1]->currentText().isEmpty());
        EXPECT_TRUE(w->fraParSel->cmbCampo[2]->currentText().isEmpty());
        EXPECT_TRUE(w->optA->isChecked());
        EXPECT_TRUE(w->chkReemite->isChecked());
        EXPECT_FALSE(w->lblSelecao->isHidden());
        EXPECT_TRUE(w->lblSelecao->text().contains(named.join(q(", "))))
            << w->lblSelecao->text().toStdString();
    }

    static const ui::ShownBox *offer(const ui::ScriptedResponder &b)
    {
        for (const ui::ShownBox &box : b.shown())
            if (box.buttons == ui::Buttons::YesNo)
                return &box;
        return nullptr;
    }
};

// The single print of a settled receipt is refused with its own message
// whatever its codes (altered after them, or not), and offers nothing; an
// open receipt altered after its codes is offered, and the run after Sim
// sends or codes it alone.
TEST_P(PaidReceiptOffer, SinglePrintOfASettledReceiptOffersNothing)
{
    frmBcoDiversos &f = *w;
    f.optT->setChecked(true);
    f.chkReemite->setChecked(true);
    f.cmdSelRec->click();
    ASSERT_EQ(f.tdbPesq->rowCount(), 6);
    for (const char *n : {"2", "3", "6"}) {
        SCOPED_TRACE(n);
        f.txtNrRecibo->setText(q(n));
        // Were anything offered, its default (Sim) would be taken.
        f.cmdImprimir->click();
        EXPECT_EQ(boxes->texts(), QStringList{msg::ReciboBaixado});
        EXPECT_EQ(f.ultimoRelatorio(), nullptr);
        EXPECT_EQ(f.tdbPesq->rowCount(), 6);
        boxes->clear();
    }

    // The reopened receipt is open again: offered, and after Sim alone.
    f.txtNrRecibo->setText(q("5"));
    boxes->push(ui::Answer::Yes);
    f.cmdImprimir->click();
    ASSERT_EQ(boxes->shown().size(), 1);
    EXPECT_EQ(boxes->shown()[0].buttons, ui::Buttons::YesNo);
    EXPECT_EQ(boxes->shown()[0].text,
              outdatedCodesMessage(QStringList{q("000005")}, q(bank.code), RemedyAt::BankWindow));
    expectOfferedSelection({q("000005")});
    runAndExpect({q("000005")});
}

// The selection print leaves out every receipt whose codes no longer match;
// its box names the settled ones apart, as paid, and offers the open ones
// alone. With only settled ones left out it offers nothing.
TEST_P(PaidReceiptOffer, SelectionPrintOffersOnlyTheOpenReceiptsItLeavesOut)
{
    frmBcoDiversos &f = *w;
    // "Baixados", sent ones included: the three settled receipts.
    f.optB->setChecked(true);
    f.chkReemite->setChecked(true);
    f.cmdSelRec->click();
    ASSERT_EQ(listed(), (QStringList{q("000002"), q("000003"), q("000006")}));
    // Were anything offered, its default (Sim) would be taken.
    f.cmdImprTot->click();
    ASSERT_EQ(boxes->shown().size(), 1) << boxes->texts().join(u'|').toStdString();
    const ui::ShownBox pagos = boxes->shown()[0];
    EXPECT_EQ(pagos.buttons, ui::Buttons::Ok);
    EXPECT_TRUE(pagos.text.contains(q("Recibos 000002, 000003"))) << pagos.text.toStdString();
    EXPECT_TRUE(pagos.text.contains(q("já foram baixados"))) << pagos.text.toStdString();
    EXPECT_FALSE(pagos.text.contains(q("[Gerar Remessa]")) || pagos.text.contains(q("[Gerrar")));
    EXPECT_EQ(listed(), (QStringList{q("000002"), q("000003"), q("000006")}));
    EXPECT_TRUE(f.lblSelecao->isHidden());
    closeReportWindow();
    boxes->clear();

    // "Todos": four left out, two of them open; Sim selects those two.
    f.optT->setChecked(true);
    f.cmdSelRec->click();
    ASSERT_EQ(f.tdbPesq->rowCount(), 6);
    boxes->push(ui::Answer::Yes);
    f.cmdImprTot->click();
    const ui::ShownBox *box = offer(*boxes);
    ASSERT_TRUE(box) << boxes->texts().join(u'|').toStdString();
    EXPECT_EQ(box->text, outdatedCodesMessage(
                             OutdatedCodes{{q("000004"), q("000005")}, {q("000002"), q("000003")}},
                             q(bank.code), RemedyAt::BankWindow));
    EXPECT_TRUE(box->text.startsWith(q("O valor ou o vencimento dos Recibos 000002, 000003 mudou "
                                       "depois que seus códigos de barras foram calculados, mas "
                                       "eles já foram baixados")))
        << box->text.toStdString();
    EXPECT_TRUE(box->text.contains(q("dos Recibos 000004, 000005 mudou")));
    EXPECT_TRUE(box->text.endsWith(q("Selecionar somente esses recibos?")));
    closeReportWindow();
    expectOfferedSelection({q("000004"), q("000005")});

    // Settled at another station after Sim: the run reads the selection
    // afresh, and the receipt paid meanwhile is not sent; the run's closing
    // message names it, and the line above the list follows what was sent.
    settle("000005");
    coded = bankColumns();
    const QStringList ditos = runAndExpect({q("000004")});
    const QString fim = remittance()
                            ? q("Arquivo Finalizado, foram gerados 0001 recibos neste arquivo !")
                            : msg::BarrasCalculadas;
    ASSERT_FALSE(ditos.isEmpty());
    EXPECT_TRUE(ditos.last().startsWith(fim + u'\n')) << ditos.join(u'|').toStdString();
    EXPECT_TRUE(ditos.last().contains(q("o Recibo 000005 foi baixado depois da seleção")))
        << ditos.last().toStdString();
    EXPECT_EQ(listed(), QStringList{q("000004")});
    EXPECT_TRUE(f.lblSelecao->text().startsWith(q("Seleção: somente o Recibo 000004,")))
        << f.lblSelecao->text().toStdString();

    // The next [Selecionar] with the rows as they stand selects the same
    // receipt, and the line still says so.
    f.cmdSelRec->click();
    EXPECT_EQ(listed(), QStringList{q("000004")});
    EXPECT_FALSE(f.lblSelecao->isHidden());
    EXPECT_TRUE(f.lblSelecao->text().startsWith(q("Seleção: somente o Recibo 000004,")));
    // [Limpa Seleção] ends it: nothing selected, and no line.
    f.cmdLimpaPesq->click();
    EXPECT_TRUE(f.lblSelecao->isHidden());
    EXPECT_TRUE(f.selecao().isEmpty());
}

// Sim is answered while another station settles what the box names: the
// selection is the offered receipts still open and nothing else, whatever
// the clerk selected before (rows included). With none left the list is
// emptied and the clerk told which were settled; the run the box named then
// sends and restamps nothing.
TEST_P(PaidReceiptOffer, SimAfterTheOfferedReceiptsWereSettledSelectsNothingElse)
{
    frmBcoDiversos &f = *w;
    const QByteArray arquivo = fileBytes();
    const struct
    {
        bool onlyOpen; // the earlier selection: "Abertos", or "Todos"
        QStringList settled, left;
    } cases[] = {
        {true, {q("000004"), q("000005")}, {}},
        {false, {q("000004"), q("000005")}, {}},
        {false, {q("000005")}, {q("000004")}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string(k.onlyOpen ? "Abertos" : "Todos") + " "
                     + k.settled.join(u',').toStdString());
        ASSERT_NO_FATAL_FAILURE(selectAllWithRows(k.onlyOpen));
        ASSERT_EQ(f.tdbPesq->rowCount(), k.onlyOpen ? 3 : 6);
        boxes->clear();
        boxes->whileShown([&](const ui::ShownBox &box) {
            if (box.buttons == ui::Buttons::YesNo)
                settleElsewhere(k.settled);
        });
        boxes->push(ui::Answer::Yes);
        f.cmdImprTot->click();
        boxes->whileShown({});
        closeReportWindow();
        const QStringList ditos = boxes->texts();
        ASSERT_TRUE(offer(*boxes)) << ditos.join(u'|').toStdString();
        EXPECT_TRUE(offer(*boxes)->text.contains(q("dos Recibos 000004, 000005 mudou")));
        if (k.left.isEmpty()) {
            EXPECT_EQ(listed(), QStringList());
            EXPECT_TRUE(f.selecao().isEmpty());
            for (int i = 0; i < billing::ReceiptFilterRows::Rows; ++i)
                EXPECT_TRUE(f.fraParSel->cmbCampo[i]->currentText().isEmpty()) << i;
            EXPECT_TRUE(f.lblSelecao->isHidden());
            EXPECT_EQ(f.lblTotal->text(), Money().toCurrency());
            EXPECT_EQ(f.sstBco->currentIndex(), 2);
            EXPECT_EQ(f.focusWidget(), f.cmdSelRec);
            ASSERT_EQ(boxes->shown().size(), 2) << ditos.join(u'|').toStdString();
            const QString said = boxes->shown().last().text;
            EXPECT_TRUE(said.contains(q("os Recibos 000004, 000005 foram baixados")))
                << said.toStdString();
            EXPECT_TRUE(said.contains(q("não precisa de novo boleto nem de novos códigos")));
            EXPECT_TRUE(said.contains(q("a seleção foi esvaziada")));
            // The run the box named: nothing to send, nothing restamped.
            boxes->clear();
            (remittance() ? f.cmdGerarR : f.cmdCalcBarraG)->click();
            EXPECT_EQ(boxes->texts(), QStringList{msg::FaltaSelecao});
            EXPECT_EQ(recoded(), QStringList());
            EXPECT_EQ(bankColumns(), coded);
            EXPECT_EQ(fileBytes(), arquivo);
            // Open again for the next case, their codes still behind.
            for (const char *n : {"000004", "000005"})
                alter(n, std::nullopt, std::nullopt, true);
            continue;
        }
        // Some left: those alone, the settled one named on the line above.
        expectOfferedSelection(k.left);
        EXPECT_TRUE(f.lblSelecao->text().contains(q("o Recibo 000005 foi baixado")))
            << f.lblSelecao->text().toStdString();
        runAndExpect(k.left);
    }
}

// The offered receipts are not consecutive: the rows show their range, which
// holds an unaltered receipt, sent already, between them. A later
// [Selecionar] with the rows as they stand selects the offered receipts
// again, never the range; the run after it sends them alone.
TEST_P(PaidReceiptOffer, ALaterSelecionarKeepsTheOfferedReceiptsOnly)
{
    frmBcoDiversos &f = *w;
    // 000007 and 000008 open and sent; then 000008's amount altered.
    for (const char *n : {"000007", "000008"})
        insertOpen(q(n));
    f.optA->setChecked(true);
    f.chkReemite->setChecked(false);
    f.cmdSelRec->click();
    ASSERT_EQ(listed(), (QStringList{q("000007"), q("000008")}));
    if (remittance())
        boxes->push(ui::Answer::Yes); // "sobregrava ?"
    f.tdbDatagR->setDate(QDate(2026, 12, 15));
    (remittance() ? f.cmdGerarR : f.cmdCalcBarraG)->click();
    f.tdbDatagR->setDate(QDate(2026, 12, 20));
    alter("000008", Money::fromCents(51000), std::nullopt, false);
    coded = bankColumns();
    const QStringList ofertados{q("000004"), q("000005"), q("000008")};

    ASSERT_NO_FATAL_FAILURE(selectAllWithRows(false));
    boxes->clear();
    boxes->push(ui::Answer::Yes);
    f.cmdImprTot->click();
    closeReportWindow();
    ASSERT_TRUE(offer(*boxes)) << boxes->texts().join(u'|').toStdString();
    expectOfferedSelection(ofertados);
    // The range 000004-000008 under "Abertos" holds 000007 too.
    f.cmdSelRec->click();
    EXPECT_EQ(listed(), ofertados);
    EXPECT_FALSE(f.lblSelecao->isHidden());
    EXPECT_TRUE(f.lblSelecao->text().contains(q("000004, 000005, 000008")));
    runAndExpect(ofertados);
    EXPECT_EQ(listed(), ofertados);

    // "Calcula Barra" makes the selection its one receipt: the line goes.
    if (!remittance()) {
        ASSERT_FALSE(f.lblSelecao->isHidden());
        f.txtNrRecibo->setText(q("7"));
        f.cmdCalcBarra->click();
        EXPECT_TRUE(f.lblSelecao->isHidden());
        f.cmdSelRec->click();
        EXPECT_EQ(listed(), (QStringList{q("000004"), q("000005"), q("000007"), q("000008")}));
    }
    // Rows the clerk changes are the clerk's own selection: the line goes.
    f.fraParSel->txtAt[0]->setText(q("000007"));
    f.cmdSelRec->click();
    EXPECT_EQ(listed(), (QStringList{q("000004"), q("000005"), q("000007")}));
    EXPECT_TRUE(f.lblSelecao->isHidden());
}

// The statement window's words, followed in the bank window: its box names
// the settled receipts apart and sends the clerk to a selection of the open
// ones, which then are the only ones sent or coded.
TEST_P(PaidReceiptOffer, StatementSlipsBoxSendsOnlyTheOpenReceipts)
{
    // The filter dialog stored with "Todos": the month's six receipts.
    billing::writeStoredFilter(
        *c, billing::storedFilterOf(billing::ReceiptState::Todos, {}, q("Nr.Recibo")));
    frmBoleto janela;
    janela.optBoleto->setChecked(true);
    {
        ui::ModalScript script({[](QDialog *d) { d->reject(); }});
        janela.Selecionar_Recibos();
    }
    ASSERT_EQ(janela.lblNrRecSel->text(), q("6"));
    ASSERT_TRUE(janela.Imprimir());
    closeReportWindow();
    ASSERT_EQ(boxes->shown().size(), 1) << boxes->texts().join(u'|').toStdString();
    const QString said = boxes->shown()[0].text;
    EXPECT_EQ(said, outdatedCodesMessage(
                        OutdatedCodes{{q("000004"), q("000005")}, {q("000002"), q("000003")}},
                        q(bank.code), RemedyAt::Elsewhere));
    // "clique [Limpa Seleção], escolha "Nr.Recibo" na primeira linha com De:
    // 000004 e Até 000005, marque "Incluir Recibos Já Emitidos Anteriormente",
    // clique [Selecionar] e depois [Impressão Seleção] e responda Sim"
    ASSERT_TRUE(said.contains(q("escolha \"Nr.Recibo\" na primeira linha com De: 000004 e Até "
                                "000005, marque \"Incluir Recibos Já Emitidos Anteriormente\"")))
        << said.toStdString();
    boxes->clear();
    frmBcoDiversos &f = *w;
    f.cmdLimpaPesq->click();
    f.fraParSel->escolhe(0, q("Nr.Recibo"));
    f.fraParSel->txtDe[0]->setText(q("000004"));
    f.fraParSel->txtAt[0]->setText(q("000005"));
    f.chkReemite->setChecked(true);
    f.cmdSelRec->click();
    boxes->push(ui::Answer::Yes);
    f.cmdImprTot->click();
    ASSERT_TRUE(offer(*boxes)) << boxes->texts().join(u'|').toStdString();
    closeReportWindow();
    expectOfferedSelection({q("000004"), q("000005")});
    runAndExpect({q("000004"), q("000005")});
}

// The settlement's warning for a receipt altered after its codes: a settled
// one is told it needs no new slip, and is sent to no selection; an open one
// is sent to the selection that finds it.
TEST_P(PaidReceiptOffer, SettlementTellsAPaidReceiptNeedsNoNewSlip)
{
    for (const char *n : {"6", "1"}) {
        SCOPED_TRACE(n);
        const bool pago = n == std::string("6");
        frmRecBaixa janela;
        janela.txtCodRec->setText(q(n));
        ASSERT_TRUE(janela.Procura_Recibo());
        QApplication::processEvents();
        janela.tdbVencto->setDate(QDate(2027, 1, 12));
        boxes->push(ui::Answer::Yes);
        janela.cmdGravaR->click();
        ASSERT_EQ(boxes->shown().size(), 2) << boxes->texts().join(u'|').toStdString();
        const QString said = boxes->shown()[1].text;
        const QString codigo = q("00000") + q(n);
        EXPECT_EQ(state(codigo.toUtf8().constData()), pago ? q("B") : q("A"));
        EXPECT_EQ(said.contains(q("já foi baixado")), pago) << said.toStdString();
        EXPECT_EQ(said.contains(q("não precisa de novo boleto")), pago) << said.toStdString();
        EXPECT_EQ(said.contains(q("Seleção de Recibos")), !pago) << said.toStdString();
        EXPECT_EQ(said.contains(q("[Selecionar]")), !pago) << said.toStdString();
        EXPECT_TRUE(said.contains(q("Recibo ") + codigo)) << said.toStdString();
        boxes->clear();
    }
}

// The settlement's warning is judged on the receipt as the save left it, and
// its remedy, followed word for word in the bank window as an earlier run
// left it ("Baixados" ticked), selects that receipt alone: an open one
// altered, and a settled one reopened and altered in one save.
TEST_P(PaidReceiptOffer, SettlementRemedyFollowedWordForWordFindsTheReceipt)
{
    db::Connection(gConexaoSistema)
        .exec(q("INSERT INTO Usuarios (codigo, nome, cfcon, cfbai, cfalt, cfexc) VALUES "
                "(517, 'CHEFE', 1, 1, 1, 1)"));
    frmBcoDiversos &f = *w;
    for (const char *n : {"1", "6"}) {
        SCOPED_TRACE(n);
        const QString codigo = q("00000") + q(n);
        const bool reabre = n == std::string("6");
        // Each run told from the one before by its generation date.
        w->tdbDatagR->setDate(QDate(2026, 12, reabre ? 21 : 20));
        // Only this user reopens a receipt, by clearing its payment date.
        gCodUsuario = reabre ? 517 : 4;
        gUsuario = reabre ? q("CHEFE") : q("BRUNA");
        {
            frmRecBaixa janela;
            janela.txtCodRec->setText(q(n));
            ASSERT_TRUE(janela.Procura_Recibo());
            QApplication::processEvents();
            if (reabre)
                janela.tdbRecto->setDate(QDate());
            janela.tdbVencto->setDate(QDate(2027, 1, 12));
            boxes->push(ui::Answer::Yes);
            janela.cmdGravaR->click();
        }
        ASSERT_EQ(state(codigo.toUtf8().constData()), q("A"));
        ASSERT_EQ(boxes->shown().size(), 2) << boxes->texts().join(u'|').toStdString();
        const QString said = boxes->shown()[1].text;
        EXPECT_FALSE(said.contains(q("já foi baixado"))) << said.toStdString();
        boxes->clear();

        f.optB->setChecked(true);
        f.chkReemite->setChecked(false);
        ASSERT_NO_FATAL_FAILURE(slipkit::followSelectionWords(f, said));
        EXPECT_EQ(listed(), QStringList{codigo}) << boxes->texts().join(u'|').toStdString();
        coded = bankColumns();
        ASSERT_TRUE(said.contains(remittance()
                                      ? q("depois gere uma nova remessa com [Gerar Remessa]")
                                      : q("depois calcule os códigos com [Gerrar Barras]")))
            << said.toStdString();
        runAndExpect({codigo});
    }
}

// The clerk's own choice keeps what the bank runs give: "Baixados" selected
// and run, the settled receipts are sent or coded like open ones.
TEST_P(PaidReceiptOffer, TheClerksOwnSelectionOfSettledReceiptsStillRuns)
{
    w->optB->setChecked(true);
    w->chkReemite->setChecked(true);
    w->cmdSelRec->click();
    ASSERT_EQ(listed(), (QStringList{q("000002"), q("000003"), q("000006")}));
    runAndExpect({q("000002"), q("000003"), q("000006")});
}

// Where a print starts, and under which of its boxes another station acts.
enum class PrintFrom { BankOpen, BankAll, StatementSelection, StatementNumber };
enum class BoxUp {
    OutdatedCodes, // the box naming slips whose codes no longer match (the bank's offer)
    NoCodes,       // the bank's count of slips left out without codes; the statement's
                   // count of slips printed without them
};
enum class Station { AllThree, Settles, MovesDueDate, Deletes };

// A batch of its own for each print, from `first`: K untouched, S, D and X
// for the other station, T whose amount changed after its codes, all coded
// by the bank's run; and U, added later, without codes. The selection holds
// the batch alone.
struct Batch
{
    QString k, s, d, x, t, u;
    QStringList all() const { return {k, s, d, x, t, u}; }
};

struct PrintAfterBox : PaidReceiptOffer
{
    // The clerk's selection of the receipts from `from` to `to`, sent ones included.
    void selectRange(const QString &from, const QString &to, bool onlyOpen)
    {
        frmBcoDiversos &f = *w;
        f.cmdLimpaPesq->click();
        (onlyOpen ? f.optA : f.optT)->setChecked(true);
        f.chkReemite->setChecked(true);
        f.fraParSel->escolhe(0, q("Nr.Recibo"));
        f.fraParSel->txtDe[0]->setText(from);
        f.fraParSel->txtAt[0]->setText(to);
        f.cmdSelRec->click();
    }

    // New open receipts from `first` on, coded by the bank's run over them
    // alone, stamped with `day`.
    QStringList newCoded(int first, int count, const QDate &day)
    {
        QStringList n;
        for (int i = 0; i < count; ++i) {
            n << q("%1").arg(first + i, 6, 10, QChar(u'0'));
            insertOpen(n.last());
        }
        selectRange(n.first(), n.last(), true);
        w->tdbDatagR->setDate(day);
        if (remittance())
            boxes->push(ui::Answer::Yes); // "sobregrava ?"
        (remittance() ? w->cmdGerarR : w->cmdCalcBarraG)->click();
        boxes->clear();
        for (const QString &c : n)
            EXPECT_FALSE(row(c.toUtf8().constData()).text(q("nrbco")).isEmpty()) << c.toStdString();
        return n;
    }

    Batch batch(int first, const QDate &day)
    {
        const QStringList n = newCoded(first, 5, day);
        Batch b{n[0], n[1], n[2], n[3], n[4], q("%1").arg(first + 5, 6, 10, QChar(u'0'))};
        alter(b.t.toUtf8().constData(), Money::fromCents(60000), std::nullopt, false);
        insertOpen(b.u);
        return b;
    }

    // Another station: settles, moves a due date, deletes.
    void settleOther(const QString &n) { settleElsewhere({n}); }
    static void moveDueDate(const QString &n)
    {
        db::Connection(gConexao).exec(
            q("UPDATE Recibos SET dvencto = '2027-01-15' WHERE codigo = ?"), {n});
    }
    static void deleteOther(const QString &n)
    {
        db::Connection(gConexao).exec(q("DELETE FROM Recibos WHERE codigo = ?"), {n});
    }

    // The receipts a print shows, each page checked against its receipt as
    // stored now: there, open when the print asked for open ones, with its
    // due date, amount and, when it has them, the codes stored, which charge
    // what the page states.
    QStringList pagesAgree(const QList<report::Page> &pages, const QStringList &numbers,
                           bool onlyOpen) const
    {
        QStringList printed;
        for (const report::Page &p : pages) {
            const QStringList texts = p.texts();
            QString n;
            for (const QString &c : numbers)
                if (texts.contains(c))
                    n = c;
            EXPECT_FALSE(n.isEmpty()) << texts.join(u'|').toStdString();
            if (n.isEmpty())
                continue;
            printed << n;
            const std::optional<db::Row> r =
                c->first(q("SELECT * FROM Recibos WHERE codigo = ?"), {n});
            EXPECT_TRUE(r) << n.toStdString() << " printed, but it was deleted";
            if (!r)
                continue;
            if (onlyOpen) {
                EXPECT_EQ(r->text(q("situacao")), q("A")) << n.toStdString();
            }
            const QString vence = r->date(q("dvencto")).toString(q("dd/MM/yyyy"));
            const QString valor = r->money(q("vtotal")).toString();
            EXPECT_TRUE(texts.contains(vence))
                << n.toStdString() << " " << vence.toStdString() << "\n"
                << texts.join(u'|').toStdString();
            EXPECT_TRUE(texts.contains(valor) || texts.contains(q("R$ ") + valor))
                << n.toStdString() << " " << valor.toStdString();
            QString barras;
            for (const report::PageItem &i : p.items)
                if (i.kind == report::PageItem::Kind::Barcode)
                    barras = i.text;
            EXPECT_EQ(barras, r->text(q("barrabco")).trimmed()) << n.toStdString();
            if (!barras.isEmpty()) {
                EXPECT_EQ(slipkit::chargedBy(barras).amount, valor) << n.toStdString();
                EXPECT_EQ(slipkit::chargedBy(barras).dueDate, vence) << n.toStdString();
            }
        }
        return printed;
    }
};

struct AfterBoxCase
{
    PrintFrom from;
    BoxUp box;
    Station station;
};

// Every slip printed after a box is made from its receipt as it stands when
// it prints: while the box is up another station settles one receipt, moves
// another's due date and deletes a third. The deleted one, and the settled
// one when the print asked for open receipts, are left out and named; the
// one whose due date moved is left out as its codes no longer match, and
// named so; every page printed agrees with the database.
TEST_P(PrintAfterBox, EveryPageIsTheReceiptAsItStandsAfterTheBox)
{
    const AfterBoxCase cases[] = {
        {PrintFrom::BankOpen, BoxUp::OutdatedCodes, Station::AllThree},
        {PrintFrom::BankOpen, BoxUp::NoCodes, Station::AllThree},
        {PrintFrom::BankAll, BoxUp::OutdatedCodes, Station::AllThree},
        {PrintFrom::BankAll, BoxUp::NoCodes, Station::AllThree},
        {PrintFrom::StatementSelection, BoxUp::OutdatedCodes, Station::AllThree},
        {PrintFrom::StatementSelection, BoxUp::NoCodes, Station::AllThree},
        {PrintFrom::StatementNumber, BoxUp::NoCodes, Station::Settles},
        {PrintFrom::StatementNumber, BoxUp::NoCodes, Station::MovesDueDate},
        {PrintFrom::StatementNumber, BoxUp::NoCodes, Station::Deletes},
    };
    int first = 100;
    for (const AfterBoxCase &k : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (first - 100) / 10);
        const Batch b = batch(first, QDate(2026, 12, 11 + (first - 100) / 10));
        first += 10;
        const bool statement =
            k.from == PrintFrom::StatementSelection || k.from == PrintFrom::StatementNumber;
        const bool onlyOpen = k.from != PrintFrom::BankAll;
        // The box the other station acts under, once.
        const auto isTheBox = [&](const ui::ShownBox &box) {
            if (k.box == BoxUp::OutdatedCodes)
                return box.text.contains(q("Recibo ") + b.t + q(" mudou"));
            return statement ? box.text == boleto::mensagemSemCodigos(1)
                             : box.text.startsWith(q("1 recibo(s) da seleção ficaram fora da "
                                                     "impressão: 1 sem código"));
        };
        bool acted = false;
        int boxesBefore = 0;
        boxes->whileShown([&](const ui::ShownBox &box) {
            if (acted || !isTheBox(box))
                return;
            acted = true;
            boxesBefore = int(boxes->shown().size());
            const QString alvo = k.from == PrintFrom::StatementNumber ? b.u : QString();
            if (k.station == Station::AllThree || k.station == Station::Settles)
                settleOther(alvo.isEmpty() ? b.s : alvo);
            if (k.station == Station::AllThree || k.station == Station::MovesDueDate)
                moveDueDate(alvo.isEmpty() ? b.d : alvo);
            if (k.station == Station::AllThree || k.station == Station::Deletes)
                deleteOther(alvo.isEmpty() ? b.x : alvo);
        });
        // The offer is declined: the selection stays.
        for (int i = 0; i < 3; ++i)
            boxes->push(ui::Answer::No);

        QList<report::Page> pages;
        if (statement) {
            frmBoleto janela;
            janela.optBoleto->setChecked(true);
            if (k.from == PrintFrom::StatementNumber) {
                janela.txtNrRecibo->setText(b.u);
            } else {
                billing::writeStoredFilter(
                    *c, billing::storedFilterOf(
                            billing::ReceiptState::Abertos,
                            {billing::FilterRange::text(billing::FilterField::NrRecibo, b.k, b.u),
                             {},
                             {}},
                            q("Nr.Recibo")));
                ui::ModalScript script({[](QDialog *d) { d->reject(); }});
                janela.Selecionar_Recibos();
            }
            janela.Imprimir();
        } else {
            selectRange(b.k, b.u, onlyOpen);
            ASSERT_EQ(listed(), b.all());
            w->cmdImprTot->click();
        }
        if (frmRelatorio *r = frmRelatorio::current())
            pages = r->document().pages;
        closeReportWindow();
        boxes->whileShown({});
        const QStringList ditos = boxes->texts();
        ASSERT_TRUE(acted) << ditos.join(u'|').toStdString();
        const QStringList depois = ditos.mid(boxesBefore);

        QStringList expected;
        QList<LeftOut> named;
        switch (k.from) {
        case PrintFrom::BankOpen: expected = {b.k}; break;
        case PrintFrom::BankAll: expected = {b.k, b.s}; break;
        case PrintFrom::StatementSelection: expected = {b.k, b.u}; break;
        case PrintFrom::StatementNumber:
            if (k.station == Station::MovesDueDate)
                expected = {b.u};
            break;
        }
        if (k.station == Station::AllThree) {
            if (onlyOpen)
                named << LeftOut{b.s, q("baixado")};
            named << LeftOut{b.x, q("excluído")};
        } else if (k.station == Station::Settles) {
            named << LeftOut{b.u, q("baixado")};
        } else if (k.station == Station::Deletes) {
            named << LeftOut{b.u, q("excluído")};
        }
        EXPECT_EQ(pagesAgree(pages, b.all(), onlyOpen), expected) << ditos.join(u'|').toStdString();
        // The clerk is told which were left out, after the box.
        if (!named.isEmpty()) {
            EXPECT_TRUE(depois.contains(leftOutOfPrintMessage(named)))
                << leftOutOfPrintMessage(named).toStdString() << "\n"
                << ditos.join(u'|').toStdString();
        }
        // The receipt whose due date moved is named with the codes that no
        // longer match; the bank window offers it with the one offered
        // before, so a Sim keeps both.
        if (k.station == Station::AllThree) {
            EXPECT_TRUE(std::any_of(depois.begin(), depois.end(), [&](const QString &t) {
                return t.contains(b.d) && t.contains(q("mudou depois que seus códigos"))
                       && (statement || t.contains(b.t));
            })) << ditos.join(u'|').toStdString();
        }
        boxes.reset();
        boxes = std::make_unique<ui::ScriptedResponder>();
    }
}

// A receipt of an offered selection deleted after Sim, before the run reads
// it, is named by the run's closing message as one settled meanwhile, and
// the list and the line above it follow what was sent.
TEST_P(PrintAfterBox, AReceiptDeletedAfterSimIsNamedByTheRun)
{
    const struct
    {
        int deleted, settled; // of the two offered receipts, -1 for none
    } cases[] = {{1, -1}, {0, 1}};
    int first = 200;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.deleted);
        const QStringList n = newCoded(first, 2, QDate(2026, 12, 21 + (first - 200) / 10));
        first += 10;
        for (const QString &r : n)
            alter(r.toUtf8().constData(), Money::fromCents(61000), std::nullopt, false);
        selectRange(n.first(), n.last(), false);
        boxes->push(ui::Answer::Yes);
        w->cmdImprTot->click();
        closeReportWindow();
        ASSERT_TRUE(offer(*boxes)) << boxes->texts().join(u'|').toStdString();
        expectOfferedSelection(n);

        // After Sim, before the run.
        deleteOther(n[k.deleted]);
        if (k.settled >= 0)
            settleOther(n[k.settled]);
        QList<LeftOut> gone{{n[k.deleted], q("excluído")}};
        if (k.settled >= 0)
            gone.prepend({n[k.settled], q("baixado")});
        QStringList sent = n;
        for (const LeftOut &l : gone)
            sent.removeAll(l.codigo);

        w->tdbDatagR->setDate(QDate(2026, 12, 25 + (first - 200) / 10));
        boxes->clear();
        if (remittance())
            boxes->push(ui::Answer::Yes); // "sobregrava ?"
        (remittance() ? w->cmdGerarR : w->cmdCalcBarraG)->click();
        EXPECT_EQ(recoded(), sent) << boxes->texts().join(u'|').toStdString();
        const QStringList ditos = boxes->texts();
        ASSERT_FALSE(ditos.isEmpty());
        EXPECT_TRUE(ditos.last().contains(q("Em outra estação ") + fatePhrase(gone)
                                          + q(" depois da seleção")))
            << ditos.join(u'|').toStdString();
        EXPECT_EQ(listed(), sent);
        if (sent.isEmpty()) {
            EXPECT_TRUE(w->lblSelecao->isHidden());
            EXPECT_TRUE(w->selecao().isEmpty());
        } else {
            EXPECT_FALSE(w->lblSelecao->isHidden());
            EXPECT_TRUE(w->lblSelecao->text().startsWith(q("Seleção: somente o Recibo ")
                                                         + sent.join(q(", ")) + u','))
                << w->lblSelecao->text().toStdString();
            EXPECT_TRUE(w->lblSelecao->text().contains(fatePhrase(gone)))
                << w->lblSelecao->text().toStdString();
        }
        boxes.reset();
        boxes = std::make_unique<ui::ScriptedResponder>();
    }
}

INSTANTIATE_TEST_SUITE_P(Banks, PrintAfterBox, ::testing::Values(Itau, Bradesco),
                         [](const ::testing::TestParamInfo<Bank> &i) {
                             return std::string("Banco") + i.param.code;
                         });

INSTANTIATE_TEST_SUITE_P(Banks, PaidReceiptOffer, ::testing::Values(Itau, Bradesco),
                         [](const ::testing::TestParamInfo<Bank> &i) {
                             return std::string("Banco") + i.param.code;
                         });

} // namespace

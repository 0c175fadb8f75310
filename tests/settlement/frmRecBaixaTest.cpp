// The settlement window over a real condominium database: finding a receipt,
// settling, altering (and reopening), deleting, each right granted and
// refused with its message, and the search through the stored filter.

#include "settlement/frmRecBaixa.h"

#include "bank/BankRuns.h"
#include "bank/Boletos.h"
#include "billing/ReceiptFilter.h"
#include "billing/frmPesqRec.h"
#include "platform/db/Database.h"
#include "platform/report/frmRelatorio.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/ItemGrid.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SortableList.h"
#include "settlement/JanelasBaixa.h"
#include "shell/Erros.h"
#include "shell/Instalacao.h"
#include "shell/ModGeral.h"
#include "shell/frmPesquisa.h"
#include "shell/mdiQuintavela.h"
#include "support/CamposB.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <variant>

using namespace settlement;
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

Money m(const char *s)
{
    return *Money::parse(q(s));
}

struct RecBaixa : ::testing::Test
{
    qvtest::ProgramFolder folder;
    std::unique_ptr<db::Connection> c, sys;

    void SetUp() override
    {
        Reinicia_Variaveis();
        gErros.limpa();
        gPath = folder.path();
        gConexao = folder.makeCondominium(1);
        gConexaoSistema = folder.systemConnection();
        gEmpat = 1;
        gCodUsuario = 4;
        gUsuario = q("BRUNA");
        sys = std::make_unique<db::Connection>(gConexaoSistema);
        sys->exec(q("INSERT INTO Usuarios (codigo, nome, cfcon, cfbai, cfalt, cfexc) VALUES "
                    "(4, 'BRUNA', 1, 1, 1, 1), (517, 'CHEFE', 1, 1, 1, 1)"));
        c = std::make_unique<db::Connection>(gConexao);
        c->execRaw(
            q("INSERT INTO Eventos (codigo, nome, tipo, valor) VALUES ('001', 'Taxa Condominial', "
              "'H', 0), ('002', 'Consumo de Água', 'R', 125000);"
              "INSERT INTO Aptos (codigo, nome) VALUES ('010101', 'Ana Souza');"
              "INSERT INTO Recibos (codigo, codap, nemis, demis, dvencto, drecbto, Tipcob, "
              "Tipbolbco, "
              "situacao, nrbco, item0, comp0, refer0, valor0, item1, comp1, refer1, valor1, item2, "
              "comp2, refer2, valor2, item3, comp3, refer3, valor3, vtoth, vtotr, vtotal, Usubx, "
              "valido) VALUES "
              // Slot 1 holds 0 while slot 2 still holds an item.
              "('000007', '010101', '1', '2024-02-01', '2024-02-10', NULL, '1', '1', 'A', NULL, "
              "'001', 'Fev/2024', 0, 1000000, '002', '', 0, 0, '002', 'm3', 2, 250000, NULL, NULL, "
              "NULL, NULL, 1000000, 250000, 1250000, NULL, NULL),"
              "('000008', '999999', '1', '2024-02-01', '2024-02-10', '2024-02-12', '1', '1', 'B', "
              "'', '001', '', 0, 1000000, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
              "NULL, NULL, NULL, 1000000, 0, 1000000, 'ANA', 77);"));
    }

    void TearDown() override
    {
        ui::setBusy(false);
        gErros.limpa();
    }

    void rights(bool bai, bool alt, bool exc)
    {
        sys->exec(q("UPDATE Usuarios SET cfbai = ?, cfalt = ?, cfexc = ? WHERE codigo = ?"),
                  {bai, alt, exc, gCodUsuario});
    }

    db::Row row(const char *codigo) const
    {
        return *c->first(q("SELECT * FROM Recibos WHERE codigo = ?"), {q(codigo)});
    }

    static void open(frmRecBaixa &w)
    {
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }

    static void load(frmRecBaixa &w, const char *numero)
    {
        w.txtCodRec->setText(q(numero));
        ASSERT_TRUE(w.Procura_Recibo());
        QApplication::processEvents();
        ASSERT_EQ(w.modo(), 2);
    }
};

} // namespace

TEST_F(RecBaixa, LooksAReceiptUpByNumber)
{
    frmRecBaixa w;
    open(w);
    EXPECT_EQ(w.windowTitle(), q("Baixa/Alteração e Exclusão de Recibos"));
    EXPECT_FALSE(w.cmdGravaR->isEnabled());
    EXPECT_TRUE(w.cmdPesquisar->isEnabled());
    {
        ui::ScriptedResponder boxes;
        // Typed and left with Enter, as the operator does.
        w.txtCodRec->setFocus();
        QTest::keyClicks(w.txtCodRec, q("99"));
        QTest::keyClick(w.txtCodRec, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(boxes.texts(), QStringList{msg::ReciboNaoEncontrado});
        EXPECT_EQ(boxes.shown()[0].title, q("Atenção..."));
        EXPECT_EQ(w.modo(), 1);
        EXPECT_TRUE(w.txtCodRec->hasFocus());
        EXPECT_EQ(w.txtCodRec->text(), QString());
        QTest::keyClicks(w.txtCodRec, q("abc"));
        QTest::keyClick(w.txtCodRec, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(boxes.shown().size(), 1);
        w.txtCodRec->setFocus();
        QTest::keyClicks(w.txtCodRec, q("7"));
        QTest::keyClick(w.txtCodRec, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(boxes.shown().size(), 1);
    }
    EXPECT_EQ(w.modo(), 2);
    EXPECT_EQ(w.txtCodRec->text(), q("000007"));
    EXPECT_FALSE(w.txtCodRec->isEnabled());
    EXPECT_TRUE(w.cmdcancelar->hasFocus());
    EXPECT_EQ(w.lblNumrec->text(), q("000007"));
    EXPECT_EQ(w.lblCliente->text(), q("Ana Souza"));
    EXPECT_EQ(w.tdbVencto->date(), QDate(2024, 2, 10));
    EXPECT_EQ(w.tdbRecto->date(), QDate());
    // Every item is shown, the one after a zero-valued slot too.
    ASSERT_EQ(w.tdgItens->linhas(), 3);
    EXPECT_EQ(w.tdgItens->celula(0, ui::ItemGrid::Descricao), q("Taxa Condominial"));
    EXPECT_EQ(w.tdgItens->celula(2, ui::ItemGrid::Valor), q("25,00"));
    EXPECT_EQ(w.lblTotal->text(), q("R$ 125,00"));
    EXPECT_FALSE(w.cmdSair->isEnabled());

    // While a receipt is shown the window cannot be closed.
    {
        ui::ScriptedResponder boxes;
        EXPECT_FALSE(w.close());
        EXPECT_EQ(boxes.texts(), QStringList{msg::OperacaoEmAndamento});
        EXPECT_EQ(boxes.shown()[0].title, q("Atenção"));
    }
    // Esc while "&Sair" is off meets the same refusal: the receipt, the
    // field and what was typed stay. It closes the idle window.
    w.txtObs1->setFocus();
    QTest::keyClicks(w.txtObs1, q("pago no caixa"));
    {
        ui::ScriptedResponder boxes;
        QTest::keyClick(w.txtObs1, Qt::Key_Escape);
        EXPECT_EQ(boxes.texts(), QStringList{msg::OperacaoEmAndamento});
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].title, q("Atenção"));
        EXPECT_EQ(boxes.shown()[0].icon, ui::Icon::Critical);
    }
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.modo(), 2);
    EXPECT_EQ(w.lblNumrec->text(), q("000007"));
    EXPECT_EQ(w.txtObs1->text(), q("pago no caixa"));
    EXPECT_TRUE(w.txtObs1->hasFocus());
    w.cmdcancelar->click();
    EXPECT_EQ(w.modo(), 1);
    EXPECT_EQ(w.lblNumrec->text(), QString());
    EXPECT_EQ(w.tdgItens->linhas(), 0);
    QTest::keyClick(w.txtCodRec, Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
}

// Shown for real and closed with Enter, the box gives the focus back to the
// window, not a fresh entry into the number box: the box must still come back
// empty, or the idle window asks again on Tab and refuses Esc.
TEST_F(RecBaixa, AFailedLookupLeavesTheNumberBoxEmptyAndTheWindowClosable)
{
    frmRecBaixa w;
    open(w);
    qvtest::CaixasReais caixas;
    w.txtCodRec->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(w.txtCodRec, q("99"));
    QTest::keyClick(w.txtCodRec, Qt::Key_Tab);
    qvtest::voltaAJanela(&w);
    EXPECT_EQ(caixas.textos(), QStringList{msg::ReciboNaoEncontrado});
    EXPECT_TRUE(w.txtCodRec->hasFocus());
    EXPECT_EQ(w.txtCodRec->text(), QString());
    QTest::keyClick(w.txtCodRec, Qt::Key_Tab);
    qvtest::assenta();
    ASSERT_TRUE(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QV_EXPECT_EVENTUALLY(!w.isVisible());
    EXPECT_EQ(caixas.textos(), QStringList{msg::ReciboNaoEncontrado});
}

// The settlement question after the payment date is left with Tab, its
// boxes shown for real and answered with a key: declined or refused, the date
// goes and the focus is in the item grid; granted, the window is idle with
// the focus in the number box.
TEST_F(RecBaixa, FocusAfterEachAnswerToTheSettlementQuestion)
{
    const struct
    {
        const char *nome;
        bool direito;
        QList<Answer> respostas;
        QStringList caixas;
        bool baixado;
    } casos[] = {
        {"declined", true, {Answer::No}, {msg::PerguntaBaixa}, false},
        {"refused",
         false,
         {Answer::Yes, Answer::Ok},
         {msg::PerguntaBaixa, msg::SemDireitoBaixar},
         false},
        {"granted", true, {Answer::Yes}, {msg::PerguntaBaixa}, true},
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(k.nome);
        rights(k.direito, true, true);
        frmRecBaixa w;
        open(w);
        load(w, "7");
        w.tdbRecto->setFocus(Qt::TabFocusReason);
        w.tdbRecto->setDate(QDate(2024, 2, 9));
        {
            qvtest::CaixasReais caixas(k.respostas);
            QTest::keyClick(w.tdbRecto, Qt::Key_Tab);
            qvtest::voltaAJanela(&w);
            EXPECT_EQ(caixas.textos(), k.caixas);
        }
        if (k.baixado) {
            EXPECT_EQ(w.modo(), 1);
            EXPECT_TRUE(w.txtCodRec->hasFocus());
            EXPECT_EQ(row("000007").text(q("situacao")), q("B"));
        } else {
            EXPECT_EQ(w.modo(), 2);
            EXPECT_EQ(w.tdbRecto->date(), QDate());
            ASSERT_TRUE(QApplication::focusWidget());
            EXPECT_TRUE(w.tdgItens->isAncestorOf(QApplication::focusWidget())
                        || QApplication::focusWidget() == w.tdgItens);
            EXPECT_EQ(row("000007").text(q("situacao")), q("A"));
            w.cmdcancelar->click();
        }
        w.close();
    }
}

TEST_F(RecBaixa, SettleGrantedRefusedDeclined)
{
    frmRecBaixa w;
    load(w, "7");
    {
        // Declined: the date goes, the receipt stays.
        ui::ScriptedResponder boxes({Answer::No});
        w.tdbRecto->setDate(QDate(2024, 2, 9));
        w.Confirma_Baixa();
        EXPECT_EQ(boxes.texts(), QStringList{msg::PerguntaBaixa});
        EXPECT_EQ(boxes.shown()[0].icon, ui::Icon::Critical);
        EXPECT_EQ(boxes.shown()[0].title, q("Atenção..."));
        EXPECT_EQ(w.tdbRecto->date(), QDate());
        EXPECT_EQ(w.modo(), 2);
    }
    rights(false, true, true);
    {
        ui::ScriptedResponder boxes({Answer::Yes});
        w.tdbRecto->setDate(QDate(2024, 2, 9));
        w.Confirma_Baixa();
        EXPECT_EQ(boxes.texts(), (QStringList{msg::PerguntaBaixa, msg::SemDireitoBaixar}));
        EXPECT_EQ(w.tdbRecto->date(), QDate());
        EXPECT_EQ(w.modo(), 2);
        EXPECT_EQ(row("000007").text(q("situacao")), q("A"));
    }
    rights(true, false, false);
    {
        ui::ScriptedResponder boxes({Answer::Yes});
        w.tdbRecto->setDate(QDate(2024, 2, 9));
        w.Confirma_Baixa();
        EXPECT_EQ(boxes.texts(), QStringList{msg::PerguntaBaixa});
        EXPECT_EQ(w.modo(), 1);
    }
    const db::Row r = row("000007");
    EXPECT_EQ(r.text(q("situacao")), q("B"));
    EXPECT_EQ(r.date(q("drecbto")), QDate(2024, 2, 9));
    EXPECT_EQ(r.text(q("Usubx")), q("BRUNA"));
    EXPECT_NE(r.integer(q("valido")), 0);
    EXPECT_EQ(r.money(q("valor2")), m("25")); // items untouched by a settlement
}

TEST_F(RecBaixa, SettleWithoutPaymentPlaceShowsTheErrorList)
{
    frmRecBaixa w;
    load(w, "7");
    w.txtTcob->clear();
    w.tdbRecto->setDate(QDate(2024, 2, 9));
    ui::ScriptedResponder boxes({Answer::Yes});
    QStringList listed;
    ui::ModalScript modal({[&listed](QDialog *d) {
        auto *t = d->findChild<QTableWidget *>(QStringLiteral("tdbErros"));
        for (int r = 0; r < t->rowCount(); ++r)
            if (t->item(r, 2) && !t->item(r, 2)->text().isEmpty())
                listed << t->item(r, 2)->text();
        d->reject();
    }});
    w.Confirma_Baixa();
    EXPECT_EQ(listed, QStringList{msg::BaixaSemLocal});
    EXPECT_EQ(row("000007").text(q("situacao")), q("A"));
    EXPECT_EQ(w.modo(), 2);
}

TEST_F(RecBaixa, AlterGrantedRefusedDeclined)
{
    frmRecBaixa w;
    load(w, "7");
    w.txtObs1->setText(q("Pago em dinheiro d'água"));
    w.tdgItens->defineCelula(0, ui::ItemGrid::Valor, q("110,00"));
    rights(true, false, true);
    {
        // Refused: message, and the receipt and its edits stay on screen.
        ui::ScriptedResponder boxes({Answer::Yes});
        w.cmdGravaR->click();
        EXPECT_EQ(boxes.texts(), (QStringList{msg::PerguntaAltera, msg::SemDireitoAlterar}));
        EXPECT_EQ(w.modo(), 2);
        EXPECT_EQ(w.txtObs1->text(), q("Pago em dinheiro d'água"));
        EXPECT_EQ(row("000007").money(q("valor0")), m("100"));
    }
    rights(true, true, true);
    {
        ui::ScriptedResponder boxes({Answer::Yes});
        w.cmdGravaR->click();
        EXPECT_EQ(boxes.texts(), QStringList{msg::PerguntaAltera});
        EXPECT_EQ(w.modo(), 1);
    }
    const db::Row r = row("000007");
    EXPECT_EQ(r.text(q("obs1")), q("Pago em dinheiro d'água"));
    // The zero-valued item went; the others moved up, the rest are blank.
    EXPECT_EQ(r.money(q("valor0")), m("110"));
    EXPECT_EQ(r.text(q("item1")), q("002"));
    EXPECT_EQ(r.money(q("valor1")), m("25"));
    EXPECT_EQ(r.text(q("item2")), q(" "));
    EXPECT_EQ(r.money(q("vtoth")), m("110"));
    EXPECT_EQ(r.money(q("vtotr")), m("25"));
    EXPECT_EQ(r.money(q("vtotal")), m("135"));
    EXPECT_FALSE(r.isNull(q("nrbco")));

    // Declined: back to idle, nothing written.
    load(w, "7");
    w.txtObs1->setText(q("outra"));
    ui::ScriptedResponder boxes({Answer::No});
    w.cmdGravaR->click();
    EXPECT_EQ(w.modo(), 1);
    EXPECT_EQ(row("000007").text(q("obs1")), q("Pago em dinheiro d'água"));
}

// An alteration that changes the amount or the due date of a receipt whose
// slip codes were made (by the barcode run of the bank window) is written, and
// an information box says what those codes still carry and how to make them
// again; the codes stay as the bank holds them. An alteration that changes
// neither, or of a receipt without codes, says nothing.
TEST_F(RecBaixa, AlteringACodedReceiptsAmountOrDueDateSaysItsCodesStayBehind)
{
    const struct
    {
        const char *codigo;
        const char *bank;  // the barcode run's bank, or none
        const char *valor; // the item's new value, or none
        QDate vencto;      // the new due date, or none
        bool tells;
    } cases[] = {
        {"000021", "237", "110,00", {}, true},
        {"000022", "237", nullptr, QDate(2024, 2, 20), true},
        {"000023", "001", nullptr, {}, false}, // an 18-character nosso número
        {"000024", nullptr, "110,00", {}, false},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.codigo);
        c->exec(q("INSERT INTO Recibos (codigo, codap, nemis, demis, dvencto, Tipcob, "
                  "Tipbolbco, situacao, item0, comp0, refer0, valor0, vtoth, vtotal) VALUES "
                  "(?, '010101', '1', '2024-02-01', '2024-02-10', '1', '1', 'A', '001', "
                  "'Fev/2024', 0, 1000000, 1000000, 1000000)"),
                {q(k.codigo)});
        if (k.bank) {
            const SlipBankParams params =
                k.bank == std::string("001")
                    ? SlipBankParams{q("001"), q("1234"), q("123456"), q("1234567"), q("18")}
                    : SlipBankParams{q("237"), q("1234"), q("1234567"), QString(), q("09")};
            const auto run = bank::runBarcodes(
                *c, params, false, bank::singleReceipt(q(k.codigo)).recibos, QDate(2024, 1, 15));
            ASSERT_TRUE(std::holds_alternative<bank::BarcodeRun>(run));
        }
        const QString barra = row(k.codigo).text(q("barrabco"));
        const QString nossoNumero = row(k.codigo).text(q("nrbco"));
        frmRecBaixa w;
        load(w, k.codigo);
        w.txtObs1->setText(q("Alterado"));
        if (k.valor)
            w.tdgItens->defineCelula(0, ui::ItemGrid::Valor, q(k.valor));
        if (k.vencto.isValid())
            w.tdbVencto->setDate(k.vencto);
        ui::ScriptedResponder boxes({Answer::Yes});
        w.cmdGravaR->click();
        const db::Row r = row(k.codigo);
        // Written, not refused; the bank's codes as they were.
        EXPECT_EQ(r.text(q("obs1")), q("Alterado"));
        EXPECT_EQ(r.money(q("vtotal")), m(k.valor ? k.valor : "100"));
        EXPECT_EQ(r.date(q("dvencto")), k.vencto.isValid() ? k.vencto : QDate(2024, 2, 10));
        EXPECT_EQ(r.text(q("barrabco")), barra);
        EXPECT_EQ(r.text(q("nrbco")), nossoNumero); // written back whole
        EXPECT_EQ(w.modo(), 1);
        if (!k.tells) {
            EXPECT_EQ(boxes.texts(), QStringList{msg::PerguntaAltera});
            continue;
        }
        ASSERT_EQ(boxes.shown().size(), 2) << boxes.texts().join(u'|').toStdString();
        const ui::ShownBox &box = boxes.shown()[1];
        EXPECT_EQ(box.icon, ui::Icon::Information);
        EXPECT_EQ(box.title, q("Atenção..."));
        EXPECT_EQ(box.text,
                  q("O Recibo ") + q(k.codigo)
                      + q(" já teve o código de barras e a linha digitável do boleto calculados "
                          "para o Banco 237, e eles ainda trazem o valor de R$ 100,00 e o "
                          "vencimento em 10/02/2024. O boleto deste recibo não será impresso "
                          "enquanto os códigos não forem calculados de novo. ")
                      + bank::remakeCodesHint(q("237"), {q(k.codigo)}, bank::RemedyAt::Elsewhere));
        EXPECT_TRUE(box.text.contains(q("[Gerrar Barras]")));
        // The selection the words lead to holds this receipt alone.
        EXPECT_TRUE(box.text.contains(q("escolha \"Nr.Recibo\" na primeira linha com De: ")
                                      + q(k.codigo) + q(" e Até ") + q(k.codigo)))
            << box.text.toStdString();
    }
}

TEST_F(RecBaixa, ReopenOnlyForTheConfiguredUser)
{
    for (const int usuario : {4, 517}) {
        gCodUsuario = usuario;
        frmRecBaixa w;
        load(w, "8");
        EXPECT_EQ(w.tdbRecto->date(), QDate(2024, 2, 12));
        EXPECT_EQ(w.lblCliente->text(), QString()); // its unit is gone
        w.tdbRecto->setDate(QDate());
        ui::ScriptedResponder boxes({Answer::Yes});
        w.cmdGravaR->click();
        const db::Row r = row("000008");
        if (usuario == 517) {
            EXPECT_EQ(r.text(q("situacao")), q("A"));
            EXPECT_TRUE(r.isNull(q("drecbto")));
            EXPECT_EQ(r.integer(q("valido")), 0);
        } else {
            EXPECT_EQ(r.text(q("situacao")), q("B"));
            EXPECT_EQ(r.date(q("drecbto")), QDate(2024, 2, 12));
            EXPECT_EQ(r.text(q("Usubx")), q("ANA"));
        }
    }
}

TEST_F(RecBaixa, DeleteGrantedRefused)
{
    frmRecBaixa w;
    load(w, "8");
    rights(true, true, false);
    {
        ui::ScriptedResponder boxes({Answer::Yes});
        w.cmdApagar->click();
        EXPECT_EQ(boxes.texts(), (QStringList{msg::PerguntaExclui, msg::SemDireitoExcluir}));
        EXPECT_EQ(w.modo(), 2);
    }
    {
        ui::ScriptedResponder boxes({Answer::No});
        w.cmdApagar->click();
        EXPECT_EQ(w.modo(), 2);
    }
    rights(true, true, true);
    ui::ScriptedResponder boxes({Answer::Yes});
    w.cmdApagar->click();
    EXPECT_EQ(w.modo(), 1);
    EXPECT_FALSE(c->first(q("SELECT 1 FROM Recibos WHERE codigo = '000008'")));
}

TEST_F(RecBaixa, SearchFollowsTheStoredFilter)
{
    frmRecBaixa w;
    QStringList listed;
    const auto escolhe = [&listed](const char *numero) {
        return [&listed, numero](QDialog *d) {
            auto *p = static_cast<frmPesqRec *>(d);
            for (int r = 0; r < p->tdbPesq->rowCount(); ++r) {
                listed << p->tdbPesq->cell(r, frmPesqRec::Recibo);
                if (p->tdbPesq->cell(r, frmPesqRec::Recibo) == QString::fromLatin1(numero))
                    p->tdbPesq->setCurrentRow(r);
            }
            p->escolhe();
        };
    };
    // No filter stored: the open receipts.
    {
        ui::ModalScript modal({escolhe("000007")});
        w.cmdPesquisar->click();
    }
    EXPECT_EQ(listed, QStringList{q("000007")});
    EXPECT_EQ(w.lblNumrec->text(), q("000007"));
    w.cmdcancelar->click();

    // The stored filter: settled receipts only.
    billing::writeStoredFilter(
        *c, billing::storedFilterOf(billing::ReceiptState::Baixados, {}, q("Nr.Recibo")));
    listed.clear();
    {
        ui::ModalScript modal({escolhe("000008")});
        w.cmdPesquisar->click();
    }
    EXPECT_EQ(listed, QStringList{q("000008")});
    EXPECT_EQ(w.lblNumrec->text(), q("000008"));
    w.cmdcancelar->click();

    // A filter that finds nothing.
    billing::writeStoredFilter(
        *c, billing::storedFilterOf(
                billing::ReceiptState::Todos,
                {billing::FilterRange::text(billing::FilterField::Apartamento, q("5"), q("5"))},
                q("Nr.Recibo")));
    ui::ScriptedResponder boxes;
    w.cmdPesquisar->click();
    EXPECT_EQ(boxes.texts(), QStringList{msg::SemRecibosFiltro});
    EXPECT_EQ(boxes.shown()[0].icon, ui::Icon::Information);
}

// Leaving a filled payment date by clicking "&Gravar" asks the settlement
// question before the click acts, as leaving the field by Tab does.
TEST_F(RecBaixa, PaymentDateLeftByAClickAsksFirst)
{
    frmRecBaixa w;
    open(w);
    load(w, "7");
    w.tdbRecto->setFocus();
    w.tdbRecto->setDate(QDate(2024, 2, 9));
    ui::ScriptedResponder boxes({Answer::No, Answer::No});
    QTest::mouseClick(w.cmdGravaR, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(boxes.texts(), (QStringList{msg::PerguntaBaixa, msg::PerguntaAltera}));
    EXPECT_EQ(row("000007").text(q("situacao")), q("A"));
}

// "&Imprimir" saves what is on screen for an operator who may alter receipts
// (without the question), leaves the stored receipt for one who may not, and
// previews the stored receipt; the receipt stays on screen.
TEST_F(RecBaixa, PrintSavesOnlyWithTheAlterationRight)
{
    ASSERT_TRUE(folder.copyFromApp(q("ReciboL.rpt")));
    ASSERT_TRUE(folder.copyFromApp(q("ReciboM.rpt")));
    gImpressora = q("L");
    for (const bool alt : {false, true}) {
        rights(true, alt, true);
        frmRecBaixa w;
        load(w, "7");
        w.txtObs1->setText(alt ? q("impresso com direito") : q("sem direito"));
        ui::ScriptedResponder boxes;
        w.cmdImprimir->click();
        EXPECT_TRUE(boxes.shown().isEmpty());
        EXPECT_EQ(w.modo(), 2);
        EXPECT_EQ(row("000007").text(q("obs1")), alt ? q("impresso com direito") : QString());
        frmRelatorio *preview = frmRelatorio::current();
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->windowTitle(), q("Balancete"));
        QStringList texts;
        for (const report::Page &p : preview->document().pages)
            texts << p.texts();
        EXPECT_EQ(texts.join(u'|').contains(q("impresso com direito")), alt);
        preview->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        w.cmdcancelar->click();
    }
}

// A receipt deleted at another station since it was shown prints nothing and
// is told in the print's words, whether the operator may alter receipts (what
// is on screen is saved first) or not (the stored receipt is read again).
TEST_F(RecBaixa, PrintOfAReceiptDeletedMeanwhileSaysSo)
{
    ASSERT_TRUE(folder.copyFromApp(q("ReciboL.rpt")));
    gImpressora = q("L");
    c->exec(q("CREATE TEMP TABLE guardado AS SELECT * FROM Recibos WHERE codigo = '000007'"));
    for (const bool alt : {false, true}) {
        SCOPED_TRACE(alt ? "may alter" : "may not alter");
        c->exec(q("INSERT OR IGNORE INTO Recibos SELECT * FROM guardado"));
        rights(true, alt, true);
        frmRecBaixa w;
        load(w, "7");
        c->exec(q("DELETE FROM Recibos WHERE codigo = '000007'"));
        ui::ScriptedResponder boxes;
        w.cmdImprimir->click();
        EXPECT_EQ(boxes.texts(), QStringList{msg::ReciboExcluidoNadaImpresso});
        EXPECT_EQ(frmRelatorio::current(), nullptr);
    }
}

// Another station changes the receipt on screen before the operator saves:
// nothing is written, the operator reads what happened and the stored receipt
// is shown again; an action on what is now shown goes through.
TEST_F(RecBaixa, AnotherStationsChangeIsShownAndNothingIsWritten)
{
    frmRecBaixa w;
    load(w, "7");
    w.txtObs1->setText(q("alteração desta estação"));
    c->exec(q("UPDATE Recibos SET situacao = 'B', drecbto = '2024-02-20', Usubx = 'ANA', "
              "valido = 5 WHERE codigo = '000007'"));
    {
        ui::ScriptedResponder boxes({Answer::Yes});
        w.cmdGravaR->click();
        EXPECT_EQ(boxes.texts(),
                  (QStringList{msg::PerguntaAltera,
                               msg::reciboAlteradoEmOutra(q("baixado em 20/02/2024 por ANA"))}));
        EXPECT_EQ(boxes.shown()[1].icon, ui::Icon::Exclamation);
        EXPECT_EQ(w.modo(), 2);
        EXPECT_EQ(w.tdbRecto->date(), QDate(2024, 2, 20));
        EXPECT_EQ(w.txtObs1->text(), QString());
        const db::Row r = row("000007");
        EXPECT_EQ(r.text(q("obs1")), QString());
        EXPECT_EQ(r.text(q("Usubx")), q("ANA"));
    }
    {
        // Settled again on the receipt as now shown: written.
        ui::ScriptedResponder boxes({Answer::Yes});
        w.tdbRecto->setDate(QDate(2024, 2, 25));
        w.Confirma_Baixa();
        EXPECT_EQ(boxes.texts(), QStringList{msg::PerguntaBaixa});
        EXPECT_EQ(w.modo(), 1);
        EXPECT_EQ(row("000007").text(q("Usubx")), q("BRUNA"));
        EXPECT_EQ(row("000007").date(q("drecbto")), QDate(2024, 2, 25));
    }
    {
        // Settled by the other station between load and settlement.
        load(w, "7");
        c->exec(q("UPDATE Recibos SET drecbto = '2024-02-26', Usubx = 'ANA' WHERE codigo = "
                  "'000007'"));
        ui::ScriptedResponder boxes({Answer::Yes});
        w.tdbRecto->setDate(QDate(2024, 2, 27));
        w.Confirma_Baixa();
        EXPECT_EQ(boxes.texts(), (QStringList{msg::PerguntaBaixa,
                                              msg::reciboAlteradoEmOutra(
                                                  q("baixado novamente em 26/02/2024 por ANA"))}));
        EXPECT_EQ(w.modo(), 2);
        EXPECT_EQ(row("000007").date(q("drecbto")), QDate(2024, 2, 26));
    }
    {
        // Deleted by the other station: told, and the window goes idle.
        c->exec(q("DELETE FROM Recibos WHERE codigo = '000007'"));
        ui::ScriptedResponder boxes({Answer::Yes});
        w.cmdApagar->click();
        EXPECT_EQ(boxes.texts(), (QStringList{msg::PerguntaExclui, msg::ReciboNaoMaisCadastrado}));
        EXPECT_EQ(w.modo(), 1);
    }
}

// A print saves what is on screen first; a later alteration compares with
// what this station stored then, not with the receipt as first loaded.
TEST_F(RecBaixa, PrintThenAlterIsNotTakenForAnotherStation)
{
    ASSERT_TRUE(folder.copyFromApp(q("ReciboL.rpt")));
    gImpressora = q("L");
    frmRecBaixa w;
    load(w, "7");
    w.txtObs1->setText(q("primeira"));
    w.cmdImprimir->click();
    frmRelatorio *preview = frmRelatorio::current();
    ASSERT_NE(preview, nullptr);
    preview->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(w.modo(), 2);
    EXPECT_EQ(row("000007").text(q("obs1")), q("primeira"));
    w.txtObs1->setText(q("segunda"));
    ui::ScriptedResponder boxes({Answer::Yes});
    w.cmdGravaR->click();
    EXPECT_EQ(boxes.texts(), QStringList{msg::PerguntaAltera});
    EXPECT_EQ(row("000007").text(q("obs1")), q("segunda"));
}

// The receipt search carries its own caption: a title an earlier search of
// another window handed to its dialog ("Pesquisa de Apartamentos") is gone,
// whether that search was chosen from or closed.
TEST_F(RecBaixa, TheSearchListIsTitledByWhatItLists)
{
    frmRecBaixa w;
    open(w);
    for (bool escolhida : {false, true}) {
        SCOPED_TRACE(escolhida);
        gTituloPesquisa = q("Pesquisa de Apartamentos");
        gTabelaPesquisa = q("Aptos");
        {
            ui::ModalScript unidades({[](QDialog *d) { d->reject(); }});
            frmPesquisa pesquisa;
            pesquisa.executa();
        }
        QString legenda;
        ui::ModalScript recibos({[&legenda, escolhida](QDialog *d) {
            auto *p = static_cast<frmPesqRec *>(d);
            legenda = p->lblLista->text();
            if (escolhida) {
                p->tdbPesq->setCurrentRow(0);
                p->escolhe();
            } else {
                d->reject();
            }
        }});
        w.cmdPesquisar->click();
        EXPECT_EQ(legenda, q("Selecione o Recibo"));
        if (w.modo() == 2)
            w.cmdcancelar->click();
    }
    EXPECT_TRUE(gTituloPesquisa.isEmpty());
}

// A number typed and not yet looked up is an operation under way: the close
// box of the window's frame is refused as "&Sair" would be, the number stays,
// and the window stays open inside the main window.
TEST_F(RecBaixa, TheCloseBoxIsRefusedWithANumberTyped)
{
    registraJanelasBaixa();
    mdiQuintavela main;
    main.resize(1024, 768);
    main.show();
    QApplication::setActiveWindow(&main);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    auto *w = qobject_cast<frmRecBaixa *>(main.showChild(q("frmRecBaixa")));
    ASSERT_TRUE(w);
    auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget());
    ASSERT_TRUE(sub);
    QApplication::processEvents();
    w->txtCodRec->setFocus();
    QTest::keyClicks(w->txtCodRec, q("12"));

    // Where the frame draws its close box: the title bar inside the frame's
    // border, as the active window's.
    QStyleOptionTitleBar o;
    o.initFrom(sub);
    o.text = sub->windowTitle();
    o.titleBarFlags = sub->windowFlags();
    o.titleBarState = int(sub->windowState()) | QStyle::State_Active;
    o.state |= QStyle::State_Active;
    o.subControls = QStyle::SC_All;
    const int borda = 4;
    const int altura = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &o, sub);
    o.rect = QRect(borda, borda, sub->width() - 2 * borda, altura - borda);
    const QRect fechar =
        sub->style()->subControlRect(QStyle::CC_TitleBar, &o, QStyle::SC_TitleBarCloseButton, sub);
    ASSERT_TRUE(fechar.isValid());
    {
        ui::ScriptedResponder boxes;
        // The frame presses the box the pointer is over.
        QTest::mouseMove(sub, fechar.center());
        QTest::mouseClick(sub, Qt::LeftButton, {}, fechar.center());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        EXPECT_EQ(boxes.texts(), QStringList{msg::OperacaoEmAndamento});
    }
    ASSERT_EQ(main.openChild(q("frmRecBaixa")), w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->txtCodRec->text(), q("12"));
    EXPECT_EQ(w->modo(), 1);
}

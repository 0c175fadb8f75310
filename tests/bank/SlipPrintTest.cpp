#include "QStringPrinter.h"
#include "SlipTestKit.h"
#include "accounting_reports/BoletoDemonstrativo.h"
#include "accounting_reports/frmBoleto.h"
#include "bank/BankParameters.h"
#include "bank/Boletos.h"
#include "bank/ModBancos.h"
#include "bank/Remittance.h"
#include "bank/frmBcoDiversos.h"
#include "billing/ReceiptFilterRows.h"
#include "platform/db/Database.h"
#include "platform/report/Report.h"
#include "platform/report/frmRelatorio.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MaskedEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SortableList.h"
#include "settlement/Baixa.h"
#include "shell/ModGeral.h"
#include "support/Maximos.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

using namespace bank;

namespace {

QString q(const char *s)
{
    return QString::fromUtf8(s);
}

using slipkit::closeReportWindow;

struct BankSetup
{
    const char *bank;
    const char *agencia, *conta, *convenio, *carteira;
    const char *agConta; // the "AgConta" formula the slip shows
};

const BankSetup setups[] = {
    {"001", "1234", "123456", "1234567", "18", "1234/123456"},
    {"104", "1234", "12345678", "123", "00", nullptr},
    {"151", "0123", "1234567", "7", "5", "0123/1234567"},
    {"237", "1234", "1234567", "", "09", "1234/1234567"},
    {"341", "0057", "12345-6", "", "109", "0057/12345-6"},
    {"409", "1234", "1234567", "1234567", "", "1234/123456-7"},
    {"422", "1234", "4567890", "", "", "01234/00456789-0"},
};

// Condominium 7 with three open receipts of two units, the bank of each test
// set and saved, and the three receipts coded by that bank's run.
struct SlipPrint : ::testing::Test
{
    qvtest::ProgramFolder folder;
    std::unique_ptr<db::Connection> c;
    std::unique_ptr<ui::ScriptedResponder> boxes = std::make_unique<ui::ScriptedResponder>();
    std::unique_ptr<frmBcoDiversos> w;
    bool inquilino = false; // " Sacado do Boleto ": "Inquilino" chosen
    bool maximos = false;   // the window's texts at their longest

    void SetUp() override
    {
        Reinicia_Variaveis();
        gPath = qvtest::appDir(); // the shipped templates
        gConexao = folder.makeCondominium(7);
        gConexaoSistema = folder.systemConnection();
        gEmpat = 7;
        c = std::make_unique<db::Connection>(gConexao);
        c->execRaw(
            q("INSERT INTO Eventos (codigo, nome, tipo, ir, refer, valor) VALUES "
              "('001', 'Taxa Condominial', 'H', 0, 0, 0), ('010', 'Água', 'R', 0, 0, 0);"
              "INSERT INTO Aptos (codigo, nome, codinterno, enderecopro, numeropro, bairropro, "
              "ceppro, cidadepro, ufpro, cpfpro) VALUES "
              "('010101', 'José D''Ávila', 'A-101', 'Rua Dom Pedro II', '120', 'Centro', "
              "'12345-678', 'São Paulo', 'SP', '123.456.789-01'),"
              "('010102', 'Maria Antônia', '', 'Avenida Paulista', '1500', 'Bela Vista', "
              "'_____-___', 'São Paulo', 'SP', '___.___.___-__');"
              "INSERT INTO Recibos (codigo, codap, demis, dvencto, situacao, vtotal, item0, comp0, "
              "refer0, valor0, item1, comp1, refer1, valor1) VALUES "
              "('000101', '010101', '2025-07-01', '2025-08-10', 'A', 4500000, '001', 'Ago/2025', "
              "0, 4000000, '010', '12 m3', 12.5, 500000),"
              "('000102', '010102', '2025-07-01', '2025-08-10', 'A', 3500000, '001', 'Ago/2025', "
              "0, 3500000, ' ', '', NULL, NULL),"
              "('000103', '010101', '2025-07-01', '2025-09-10', 'A', 4600000, '001', 'Set/2025', "
              "0, 4600000, NULL, NULL, NULL, NULL);"));
    }

    void TearDown() override
    {
        closeReportWindow();
        w.reset();
        ui::setBusy(false);
    }

    // Sets the bank's parameters, saves them, selects the three receipts and
    // runs the bank's barcode or remittance run over them.
    frmBcoDiversos &coded(const BankSetup &s)
    {
        w = std::make_unique<frmBcoDiversos>();
        frmBcoDiversos &f = *w;
        f.mudaPastaR(folder.path()); // the remittance file goes to the test's folder
        f.txtNomeR->setText(q("REM") + q(s.bank));
        f.txtRBanco->setText(q(s.bank));
        f.confereBanco();
        f.txtCodAgR->setText(q(s.agencia));
        f.txtCodCedente->setText(q(s.conta));
        f.txtConvenioR->setText(q(s.convenio));
        f.mskCarteiraR->setMaskedText(q(s.carteira));
        f.txtCedenteR->setText(maximos ? qvtest::maximo(30) : q("Condomínio São João"));
        f.mskCgcR->setMaskedText(q("11222333000181"));
        f.txtNnR->setText(QString());
        f.optInqRe->setChecked(inquilino);
        f.optProRe->setChecked(!inquilino);
        f.tdbDatagR->setDate(QDate(2025, 7, 15));
        f.txtTitulo->setText(maximos ? qvtest::maximo(80) : q("Boleto de Agosto"));
        f.txtInstru[0]->setText(maximos ? qvtest::maximo(90) : q("Não receber após 30 dias"));
        gLinhas[0] = q("Assembleia dia 20");
        gLinhas[121] = q("Última linha");
        if (maximos) {
            for (QLineEdit *instrucao : f.txtInstru)
                instrucao->setText(qvtest::maximo(90));
            for (QString &linha : gLinhas)
                linha = qvtest::maximo(70); // a loaded text keeps 70 characters a line
        }
        EXPECT_TRUE(f.Grava()) << boxes->texts().join(u'|').toStdString();
        f.chkReemite->setChecked(true); // the receipts coded by an earlier bank too
        f.cmdSelRec->click();
        if (isRemittanceBank(q(s.bank)))
            f.Gerar_Remessa();
        else
            f.Gerar_Barras();
        EXPECT_EQ(boxes->shown().size(), 1) << boxes->texts().join(u'|').toStdString();
        boxes->clear();
        return f;
    }

    // The single print of one receipt, laid out: one page.
    report::Document printOne(frmBcoDiversos &f, const char *codigo = "101")
    {
        f.txtNrRecibo->setText(q(codigo));
        f.cmdImprimir->click();
        EXPECT_TRUE(f.ultimoRelatorio()) << boxes->texts().join(u'|').toStdString();
        if (!f.ultimoRelatorio())
            return {};
        QString error;
        const auto doc = f.ultimoRelatorio()->layout(&error);
        EXPECT_TRUE(doc) << error.toStdString();
        return doc ? *doc : report::Document();
    }

    QString stored(const char *codigo, const char *column) const
    {
        return c
            ->scalar(q("SELECT ") + q(column) + q(" FROM Recibos WHERE codigo = ?"), {q(codigo)})
            .toString();
    }

    static const report::PageItem *barcodeOf(const report::Page &p)
    {
        for (const report::PageItem &i : p.items)
            if (i.kind == report::PageItem::Kind::Barcode)
                return &i;
        return nullptr;
    }
};

TEST_F(SlipPrint, OneSlipPerBankWithItsFieldsAndBarcode)
{
    for (const BankSetup &s : setups) {
        SCOPED_TRACE(s.bank);
        frmBcoDiversos &f = coded(s);
        // Banco do Brasil's nosso número is kept whole: 17 digits and its check digit.
        if (s.bank == std::string("001")) {
            EXPECT_EQ(stored("000101", "nrbco").size(), 18);
        }
        f.txtNrRecibo->setText(q("101"));
        f.cmdImprimir->click();
        ASSERT_TRUE(boxes->shown().isEmpty()) << boxes->texts().join(u'|').toStdString();
        ASSERT_TRUE(f.ultimoRelatorio());
        EXPECT_EQ(f.ultimoRelatorio()->fileName(), slipTemplate(q(s.bank)));
        QString error;
        const auto doc = f.ultimoRelatorio()->layout(&error);
        ASSERT_TRUE(doc) << error.toStdString();
        ASSERT_EQ(doc->pages.size(), 1);
        const QStringList texts = doc->pages[0].texts();
        const QString joined = texts.join(u'|');
        EXPECT_TRUE(texts.contains(stored("000101", "lindigbco"))) << joined.toStdString();
        EXPECT_TRUE(joined.contains(slipNossoNumero(stored("000101", "nrbco"))));
        EXPECT_TRUE(texts.contains(q("000101")));
        EXPECT_TRUE(texts.contains(q("10/08/2025")));
        EXPECT_TRUE(texts.contains(q("Condomínio São João")));
        EXPECT_TRUE(texts.contains(q("José D'Ávila")));
        EXPECT_TRUE(texts.contains(q("CPF: 123.456.789-01")));
        EXPECT_TRUE(texts.contains(q("Taxa Condominial Ago/2025")));
        EXPECT_TRUE(texts.contains(q("12,50")));
        EXPECT_TRUE(texts.contains(q("Assembleia dia 20")));
        EXPECT_TRUE(texts.contains(q("Última linha")));
        EXPECT_TRUE(texts.contains(q("Não receber após 30 dias")));
        EXPECT_TRUE(texts.contains(q("15/07/2025")));
        if (s.agConta) {
            EXPECT_TRUE(texts.contains(q(s.agConta))) << joined.toStdString();
        }
        const report::PageItem *bars = barcodeOf(doc->pages[0]);
        ASSERT_TRUE(bars);
        EXPECT_EQ(bars->text, stored("000101", "barrabco"));
        EXPECT_EQ(bars->text.size(), 44);
        // The bank standard: narrow bar 0,254 mm, 103 mm by 13 mm, starting a
        // whole number of modules from the paper's edge.
        EXPECT_NEAR(bars->module, 0.254, 1e-9);
        EXPECT_NEAR(bars->rect.width(), 102.87, 1e-6);
        EXPECT_NEAR(bars->rect.height(), 13.0, 0.01);
        const double modules = bars->rect.x() / bars->module;
        EXPECT_NEAR(modules, std::round(modules), 1e-6);
        closeReportWindow();
    }
}

// Every bank's slip printed with every field at its longest: the payer's
// register row, the receipt's ten items with the largest amounts a slip's
// barcode carries, the window's texts and the 122 lines of a loaded text. Each
// text fits its box and no two print over each other; the barcode stays at
// the bank's size and place.
TEST_F(SlipPrint, EverySlipAtItsFieldsMaximumsCutsNoText)
{
    c->exec(q("DELETE FROM Recibos"));
    qvtest::insereUnidadeMaxima(*c, q("888888"));
    // Ten items of 9.999.999,99: a total of 99.999.999,90, under the
    // barcode's ten digits.
    qvtest::insereReciboMaximo(*c, q("888888"), q("888888"), Money::fromCents(999999999));
    maximos = true;
    for (const BankSetup &s : setups) {
        SCOPED_TRACE(s.bank);
        frmBcoDiversos &f = coded(s);
        f.txtNrRecibo->setText(q("888888"));
        f.cmdImprimir->click();
        ASSERT_TRUE(boxes->shown().isEmpty()) << boxes->texts().join(u'|').toStdString();
        ASSERT_TRUE(f.ultimoRelatorio());
        QString error;
        const auto doc = f.ultimoRelatorio()->layout(&error);
        ASSERT_TRUE(doc) << error.toStdString();
        ASSERT_EQ(doc->pages.size(), 1);
        qvtest::expectPrintedWhole(*doc);
        const QStringList texts = doc->pages[0].texts();
        EXPECT_TRUE(texts.contains(qvtest::maximo(40))); // the payer
        EXPECT_TRUE(texts.contains(qvtest::maximo(80))); // the title
        EXPECT_TRUE(texts.contains(qvtest::maximo(70))); // a line of the text
        EXPECT_TRUE(texts.contains(q("99.999.999,90")));
        const report::PageItem *bars = barcodeOf(doc->pages[0]);
        ASSERT_TRUE(bars);
        EXPECT_EQ(bars->text, stored("888888", "barrabco"));
        EXPECT_NEAR(bars->rect.width(), 102.87, 1e-6);
        EXPECT_NEAR(bars->rect.height(), 13.0, 0.01);
        closeReportWindow();
    }
}

TEST_F(SlipPrint, SelectionGivesEachSlipItsOwnNossoNumero)
{
    frmBcoDiversos &f = coded(setups[3]); // 237
    f.cmdImprTot->click();
    ASSERT_TRUE(boxes->shown().isEmpty()) << boxes->texts().join(u'|').toStdString();
    const auto doc = f.ultimoRelatorio()->layout();
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->pages.size(), 3);
    QStringList nossos;
    for (int i = 0; i < 3; ++i) {
        const char *codigo = i == 0 ? "000101" : i == 1 ? "000102" : "000103";
        const QString nn = stored(codigo, "nrbco");
        EXPECT_TRUE(doc->pages[i].texts().contains(nn)) << codigo;
        EXPECT_EQ(barcodeOf(doc->pages[i])->text, stored(codigo, "barrabco"));
        nossos << nn;
    }
    nossos.removeDuplicates();
    EXPECT_EQ(nossos.size(), 3);
    // The empty postcode and CPF masks print blank.
    EXPECT_TRUE(doc->pages[1].texts().contains(q("São Paulo - SP     Apto. 010102")));
}

TEST_F(SlipPrint, ReceiptsWithoutCodesOrOfAnotherBankAreLeftOut)
{
    frmBcoDiversos &f = coded(setups[3]); // 237
    c->exec(q("UPDATE Recibos SET barrabco = NULL, nrbco = NULL WHERE codigo = '000102'"));
    c->exec(q("UPDATE Recibos SET codbco = '001' WHERE codigo = '000103'"));
    f.chkReemite->setChecked(true);
    f.cmdSelRec->click();
    ASSERT_EQ(f.tdbPesq->rowCount(), 3);
    f.cmdImprTot->click();
    EXPECT_EQ(boxes->texts(), QStringList{q("2 recibo(s) da seleção ficaram fora da impressão: 1 "
                                            "sem código de barra calculado e 1 calculado(s) para "
                                            "outro banco.")});
    EXPECT_EQ(f.ultimoRelatorio()->layout()->pages.size(), 1);

    // The single print refuses both as well.
    boxes->clear();
    f.txtNrRecibo->setText(q("102"));
    f.cmdImprimir->click();
    EXPECT_EQ(boxes->texts(), QStringList{msg::SemCodigos});
    boxes->clear();
    f.txtNrRecibo->setText(q("103"));
    f.cmdImprimir->click();
    ASSERT_EQ(boxes->shown().size(), 1);
    EXPECT_TRUE(boxes->shown()[0].text.contains(q("Banco 001")));
    boxes->clear();
    f.txtNrRecibo->setText(q("abc"));
    f.cmdImprimir->click();
    EXPECT_EQ(boxes->texts(), QStringList{msg::SemNumeroRecibo});
    // A settled receipt with its codes.
    boxes->clear();
    c->exec(q("UPDATE Recibos SET situacao = 'B' WHERE codigo = '000101'"));
    f.txtNrRecibo->setText(q("101"));
    f.cmdImprimir->click();
    EXPECT_EQ(boxes->texts(), QStringList{msg::ReciboBaixado});
}

using slipkit::Charged;
using slipkit::chargedBy;

// The receipts whose slips a document prints, each page checked: the amount
// and due date its barcode and typeable line charge are the ones it states.
QStringList slipsThatAgree(const QList<report::Page> &pages)
{
    static const QRegularExpression typeable(
        q("^\\d{5}\\.\\d{5} \\d{5}\\.\\d{6} \\d{5}\\.\\d{6} \\d (\\d{14})$"));
    QStringList receipts;
    for (const report::Page &p : pages) {
        const QStringList texts = p.texts();
        QString bars;
        for (const report::PageItem &i : p.items)
            if (i.kind == report::PageItem::Kind::Barcode)
                bars = i.text;
        EXPECT_EQ(bars.size(), 44);
        const Charged charged = chargedBy(bars);
        for (const QString &t : texts) {
            if (const auto m = typeable.match(t); m.hasMatch()) {
                EXPECT_EQ(m.captured(1), bars.mid(5, 14)) << t.toStdString();
            }
        }
        // The slip states the amount and the due date its codes charge.
        EXPECT_TRUE(texts.contains(charged.amount) || texts.contains(q("R$ ") + charged.amount))
            << charged.amount.toStdString() << "\n"
            << texts.join(u'|').toStdString();
        EXPECT_TRUE(texts.contains(charged.dueDate)) << charged.dueDate.toStdString() << "\n"
                                                     << texts.join(u'|').toStdString();
        for (const char *n : {"000101", "000102", "000103"})
            if (texts.contains(q(n)))
                receipts << q(n);
    }
    return receipts;
}

// A receipt altered through the settlement window's alteration: as stored,
// with its total (one item) or its due date changed.
void alterReceipt(db::Connection &c, const char *codigo, std::optional<Money> total,
                  std::optional<QDate> dueDate)
{
    const db::Row lido = *c.first(q("SELECT * FROM Recibos WHERE codigo = ?"), {q(codigo)});
    settlement::ReciboEditado r;
    r.codap = lido.text(q("codap"));
    r.demis = lido.date(q("demis"));
    r.dvencto = dueDate.value_or(lido.date(q("dvencto")));
    r.tipcob = q("1");
    r.nrbco = lido.text(q("nrbco"));
    r.itens << settlement::ItemRecibo{q("001"), lido.text(q("comp0")), 0,
                                      total.value_or(lido.money(q("vtotal")))};
    const settlement::Gravacao g = settlement::gravaRecibo(c, lido, r, false);
    ASSERT_TRUE(g.ok()) << g.mensagem.toStdString();
}

// A receipt whose amount or due date changed after its codes were made is
// left out of every print of the bank window, one box listing them with how to
// make their codes again; the others print, each slip charging what it states.
// Made again, the codes carry the new figures and every slip prints.
TEST_F(SlipPrint, SlipsWhoseCodesNoLongerMatchTheReceiptAreNotPrinted)
{
    const struct
    {
        const BankSetup &setup;
        const char *remake; // how the box says to make the codes again
        qint64 cents;       // 000101's new total
        QDate dueDate;      // 000103's new due date
    } cases[] = {
        {setups[3], "[Gerrar Barras]", 43000, QDate(2025, 9, 20)}, // 237, the barcode run
        {setups[4], "[Gerar Remessa]", 42000, QDate(2025, 9, 25)}, // 341, a remittance
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.setup.bank);
        frmBcoDiversos &f = coded(k.setup);
        alterReceipt(*c, "000101", Money::fromCents(k.cents), std::nullopt);
        alterReceipt(*c, "000103", std::nullopt, k.dueDate);

        // The selection: two left out, named in one box; 000102 prints. The
        // box offers them alone as the selection (declined here).
        f.cmdSelRec->click();
        ASSERT_EQ(f.tdbPesq->rowCount(), 3);
        boxes->push(ui::Answer::No);
        f.cmdImprTot->click();
        ASSERT_EQ(boxes->shown().size(), 1);
        const QString said = boxes->shown()[0].text;
        EXPECT_EQ(boxes->shown()[0].buttons, ui::Buttons::YesNo);
        EXPECT_EQ(said, outdatedCodesMessage({q("000101"), q("000103")}, q(k.setup.bank),
                                             RemedyAt::BankWindow));
        EXPECT_EQ(f.tdbPesq->rowCount(), 3);
        EXPECT_TRUE(said.contains(q("Recibos 000101, 000103"))) << said.toStdString();
        EXPECT_TRUE(said.contains(q(k.remake))) << said.toStdString();
        ASSERT_TRUE(f.ultimoRelatorio());
        EXPECT_EQ(slipsThatAgree(f.ultimoRelatorio()->layout()->pages), QStringList{q("000102")});
        boxes->clear();
        closeReportWindow();

        // One by one: refused with the same box; the untouched one prints.
        for (const char *n : {"101", "103"}) {
            report::Report *before = f.ultimoRelatorio();
            f.txtNrRecibo->setText(q(n));
            boxes->push(ui::Answer::No);
            f.cmdImprimir->click();
            EXPECT_EQ(boxes->texts(),
                      QStringList{outdatedCodesMessage({q("000") + q(n)}, q(k.setup.bank),
                                                       RemedyAt::BankWindow)});
            EXPECT_EQ(f.ultimoRelatorio(), before) << n;
            boxes->clear();
        }
        EXPECT_EQ(slipsThatAgree(printOne(f, "102").pages), QStringList{q("000102")});
        closeReportWindow();

        // Only altered receipts selected: nothing prints.
        c->exec(q("UPDATE Recibos SET situacao = 'B' WHERE codigo = '000102'"));
        f.optA->setChecked(true);
        f.cmdSelRec->click();
        ASSERT_EQ(f.tdbPesq->rowCount(), 2);
        report::Report *before = f.ultimoRelatorio();
        boxes->push(ui::Answer::No);
        f.cmdImprTot->click();
        EXPECT_EQ(boxes->shown().size(), 1);
        EXPECT_EQ(f.ultimoRelatorio(), before);
        boxes->clear();
        c->exec(q("UPDATE Recibos SET situacao = 'A' WHERE codigo = '000102'"));

        // The codes made again carry the new figures: every slip prints.
        f.cmdSelRec->click();
        if (isRemittanceBank(q(k.setup.bank)))
            f.Gerar_Remessa();
        else
            f.Gerar_Barras();
        EXPECT_EQ(chargedBy(stored("000101", "barrabco")).amount,
                  Money::fromCents(k.cents).toString());
        EXPECT_EQ(chargedBy(stored("000103", "barrabco")).dueDate,
                  k.dueDate.toString(q("dd/MM/yyyy")));
        boxes->clear();
        f.cmdImprTot->click();
        EXPECT_TRUE(boxes->shown().isEmpty()) << boxes->texts().join(u'|').toStdString();
        EXPECT_EQ(slipsThatAgree(f.ultimoRelatorio()->layout()->pages),
                  (QStringList{q("000101"), q("000102"), q("000103")}));
        closeReportWindow();
        boxes->clear();
    }
}

// The statement's slips follow the same rule: a receipt whose figures changed
// after its codes were made is left out, named in one box; alone, it prints
// nothing.
TEST_F(SlipPrint, StatementSlipsWhoseCodesNoLongerMatchTheReceiptAreNotPrinted)
{
    coded(setups[0]); // 001, saved as the condominium's bank
    alterReceipt(*c, "000101", Money::fromCents(43000), std::nullopt);
    alterReceipt(*c, "000103", std::nullopt, QDate(2025, 9, 20));
    frmBoleto janela;
    janela.optBoleto->setChecked(true);
    {
        // The filter dialog closed without saving: the open receipts.
        ui::ModalScript script({[](QDialog *d) { d->reject(); }});
        janela.Selecionar_Recibos();
    }
    ASSERT_EQ(janela.lblNrRecSel->text(), q("3"));
    ASSERT_TRUE(janela.Imprimir());
    EXPECT_EQ(boxes->texts(), QStringList{outdatedCodesMessage({q("000101"), q("000103")}, q("001"),
                                                               RemedyAt::Elsewhere)});
    ASSERT_TRUE(frmRelatorio::current());
    EXPECT_EQ(slipsThatAgree(frmRelatorio::current()->document().pages), QStringList{q("000102")});
    closeReportWindow();
    boxes->clear();

    janela.txtNrRecibo->setText(q("101"));
    EXPECT_FALSE(janela.Imprimir());
    EXPECT_EQ(boxes->texts(),
              QStringList{outdatedCodesMessage({q("000101")}, q("001"), RemedyAt::Elsewhere)});
    EXPECT_EQ(frmRelatorio::current(), nullptr);
}

// Where the clerk read the box that names the receipts whose codes no longer
// match, and so which words are followed.
enum class BoxAt {
    BankWindowPrint, // the bank window's selection print: the box asks, answered Sim
    Statement,       // the statement window's slips: words to select them in the bank window
    Settlement,      // the settlement window's alteration of one receipt: words likewise
};

struct FollowCase
{
    int setup; // index in setups
    BoxAt at;
};

void PrintTo(const FollowCase &k, std::ostream *os)
{
    *os << setups[k.setup].bank
        << (k.at == BoxAt::BankWindowPrint ? " bank window"
            : k.at == BoxAt::Statement     ? " statement"
                                           : " settlement");
}

// Seven receipts coded by the bank's run, three of them (not side by side)
// altered afterwards through the settlement's save. The clerk's selection
// still holds all seven, receipts already sent included.
struct FollowingTheBox : SlipPrint, ::testing::WithParamInterface<FollowCase>
{
    const BankSetup &setup = setups[GetParam().setup];
    QStringList altered;

    frmBcoDiversos &codedAndAltered()
    {
        c->execRaw(
            q("INSERT INTO Recibos (codigo, codap, demis, dvencto, situacao, vtotal, item0, "
              "comp0, refer0, valor0) VALUES "
              "('000104', '010102', '2025-07-01', '2025-08-10', 'A', 3600000, '001', 'Ago/2025', "
              "0, 3600000),"
              "('000105', '010101', '2025-07-01', '2025-09-10', 'A', 3700000, '001', 'Set/2025', "
              "0, 3700000),"
              "('000106', '010102', '2025-07-01', '2025-09-10', 'A', 3800000, '001', 'Set/2025', "
              "0, 3800000),"
              "('000107', '010101', '2025-07-01', '2025-10-10', 'A', 3900000, '001', 'Out/2025', "
              "0, 3900000);"));
        frmBcoDiversos &f = coded(setup);
        EXPECT_EQ(c->scalar(q("SELECT Count(*) FROM Recibos WHERE nrbco IS NOT NULL")).toInt(), 7);
        altered = GetParam().at == BoxAt::Settlement
                      ? QStringList{q("000104")}
                      : QStringList{q("000102"), q("000104"), q("000106")};
        for (const QString &n : altered)
            alterReceipt(*c, n.toUtf8().constData(), std::nullopt, QDate(2025, 11, 20));
        f.cmdSelRec->click();
        EXPECT_EQ(f.tdbPesq->rowCount(), 7);
        // The new run is told from the first by its generation date.
        f.tdbDatagR->setDate(QDate(2025, 7, 20));
        return f;
    }

    // The receipts of the remittance file's detail records (columns 111-116,
    // the receipt's number), in the file's order.
    QStringList receiptsInFile(const frmBcoDiversos &f) const
    {
        return slipkit::receiptsInRemittance(f.arquivoRemessa());
    }

    // The receipts whose codes the run made again: those stamped with its date.
    QStringList receiptsRecoded() const
    {
        QStringList r;
        for (const db::Row &row :
             c->query(q("SELECT codigo FROM Recibos WHERE demisbco = ? ORDER BY codigo"),
                      {db::toStorage(QDate(2025, 7, 20)).toString()}))
            r << row.text(q("codigo"));
        return r;
    }
};

// Whatever window names the receipts left out, doing exactly what its box
// says makes the codes again of those receipts alone: a remittance bank is sent
// a file with only them, and a barcode bank's run leaves every other receipt's
// codes, payer and bank date as they were.
TEST_P(FollowingTheBox, MakesTheCodesOfOnlyTheReceiptsItNames)
{
    const FollowCase k = GetParam();
    const QString banco = q(setup.bank);
    const bool remessa = isRemittanceBank(banco);
    frmBcoDiversos &f = codedAndAltered();

    // The box, read where the clerk met it.
    QString said;
    if (k.at == BoxAt::Statement) {
        frmBoleto janela;
        janela.optBoleto->setChecked(true);
        {
            ui::ModalScript script({[](QDialog *d) { d->reject(); }});
            janela.Selecionar_Recibos();
        }
        ASSERT_TRUE(janela.Imprimir());
        closeReportWindow();
        ASSERT_EQ(boxes->shown().size(), 1);
        said = boxes->shown()[0].text;
        EXPECT_EQ(said, outdatedCodesMessage(altered, banco, RemedyAt::Elsewhere));
    } else if (k.at == BoxAt::Settlement) {
        const db::Row r = *c->first(q("SELECT * FROM Recibos WHERE codigo = '000104'"));
        const std::optional<CodedFigures> coded = codedFigures(r, QDate(2025, 8, 10));
        ASSERT_TRUE(coded);
        said = alteredAfterCodingMessage(r, *coded);
    }
    boxes->clear();

    // What the words say, done in the bank window as they say it.
    if (k.at == BoxAt::BankWindowPrint) {
        // The box asks; Sim.
        boxes->push(ui::Answer::Yes);
        f.cmdImprTot->click();
        ASSERT_FALSE(boxes->shown().isEmpty());
        const ui::ShownBox &box = boxes->shown()[0];
        EXPECT_EQ(box.buttons, ui::Buttons::YesNo);
        EXPECT_EQ(box.text, outdatedCodesMessage(altered, banco, RemedyAt::BankWindow));
        said = box.text;
        EXPECT_TRUE(said.endsWith(q("responda Sim: a guia \"Seleção de Recibos\" fica só com "
                                    "eles; depois ")
                                  + (remessa ? q("gere uma nova remessa com [Gerar Remessa]")
                                             : q("calcule os códigos com [Gerrar Barras]"))
                                  + q(". Selecionar somente esses recibos?")))
            << said.toStdString();
        closeReportWindow();
    } else {
        // "clique [Limpa Seleção], escolha "Nr.Recibo" na primeira linha com
        // De: <first> e Até <last>, marque "Incluir Recibos Já Emitidos
        // Anteriormente", clique [Selecionar]"
        const QString de = altered.first(), ate = altered.last();
        ASSERT_TRUE(said.contains(
            q("na guia \"Seleção de Recibos\" da janela do banco clique [Limpa Seleção], escolha "
              "\"Nr.Recibo\" na primeira linha com De: ")
            + de + q(" e Até ") + ate
            + q(", marque \"Incluir Recibos Já Emitidos Anteriormente\"")))
            << said.toStdString();
        // Followed word for word from the window as an earlier run of
        // settled receipts left it.
        f.optB->setChecked(true);
        f.chkReemite->setChecked(false);
        ASSERT_NO_FATAL_FAILURE(slipkit::followSelectionWords(f, said));
        if (altered.size() > 1) {
            // "clique [Selecionar] e depois [Impressão Seleção] e responda Sim
            // quando a janela oferecer selecionar somente os recibos cujos
            // códigos mudaram"
            ASSERT_TRUE(said.contains(q("clique [Selecionar] e depois [Impressão Seleção] e "
                                        "responda Sim quando a janela oferecer selecionar "
                                        "somente os recibos cujos códigos mudaram")))
                << said.toStdString();
            boxes->push(ui::Answer::Yes);
            f.cmdImprTot->click();
            ASSERT_FALSE(boxes->shown().isEmpty());
            EXPECT_EQ(boxes->shown()[0].buttons, ui::Buttons::YesNo);
            closeReportWindow();
        } else {
            ASSERT_TRUE(said.contains(q("e clique [Selecionar]; depois "))) << said.toStdString();
        }
    }
    EXPECT_EQ(f.tdbPesq->rowCount(), altered.size());
    boxes->clear();

    // "depois gere uma nova remessa com [Gerar Remessa]" / "calcule os
    // códigos com [Gerrar Barras]"; the earlier file went to the bank, and is
    // replaced.
    if (remessa) {
        ASSERT_TRUE(said.contains(q("gere uma nova remessa com [Gerar Remessa]")))
            << said.toStdString();
        boxes->push(ui::Answer::Yes);
        f.cmdGerarR->click();
        EXPECT_EQ(receiptsInFile(f), altered) << boxes->texts().join(u'|').toStdString();
    } else {
        ASSERT_TRUE(said.contains(q("calcule os códigos com [Gerrar Barras]")))
            << said.toStdString();
        f.cmdCalcBarraG->click();
    }
    EXPECT_EQ(receiptsRecoded(), altered) << boxes->texts().join(u'|').toStdString();
    // Their codes now carry the new due date: every slip prints.
    for (const QString &n : altered)
        EXPECT_FALSE(slipCodesOutdated(*c->first(q("SELECT * FROM Recibos WHERE codigo = ?"), {n})))
            << n.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Banks, FollowingTheBox,
    ::testing::Values(FollowCase{4, BoxAt::BankWindowPrint}, FollowCase{2, BoxAt::BankWindowPrint},
                      FollowCase{6, BoxAt::BankWindowPrint}, FollowCase{3, BoxAt::BankWindowPrint},
                      FollowCase{4, BoxAt::Statement}, FollowCase{6, BoxAt::Statement},
                      FollowCase{3, BoxAt::Statement}, FollowCase{4, BoxAt::Settlement},
                      FollowCase{2, BoxAt::Settlement}, FollowCase{3, BoxAt::Settlement}));

// A page as text: one line per item with its place (mm) and what it prints;
// empty texts are left out.
QString pageDump(const report::Page &page)
{
    QString out;
    const auto n = [](double v) { return QString::number(v, 'f', 2); };
    for (const report::PageItem &i : page.items) {
        const QString place = n(i.rect.x()) + u' ' + n(i.rect.y()) + u' ' + n(i.rect.width()) + u' '
                              + n(i.rect.height());
        switch (i.kind) {
        case report::PageItem::Kind::Text:
            if (!i.text.isEmpty())
                out += q("text ") + place + q(" \"") + i.text + q("\"\n");
            break;
        case report::PageItem::Kind::Line: out += q("line ") + place + u'\n'; break;
        case report::PageItem::Kind::Box: out += q("box ") + place + u'\n'; break;
        case report::PageItem::Kind::Image: out += q("image ") + place + u'\n'; break;
        case report::PageItem::Kind::Barcode:
            out += q("barcode ") + place + q(" module ") + QString::number(i.module, 'f', 3)
                   + q(" \"") + i.text + q("\"\n");
            break;
        }
    }
    return out;
}

// One slip per bank against its golden page (tests/data/slips): every text
// with its place, the lines, the barcode with its size. A differing page is
// kept for a look, where the failure says.
TEST_F(SlipPrint, GoldenPageOfOneSlipPerBank)
{
    for (const BankSetup &s : setups) {
        SCOPED_TRACE(s.bank);
        const report::Document doc = printOne(coded(s));
        ASSERT_EQ(doc.pages.size(), 1);
        const QString got = pageDump(doc.pages[0]);
        const QString name = QFileInfo(slipTemplate(q(s.bank))).completeBaseName() + q(".txt");
        QFile golden(qvtest::dataDir() + q("/slips/") + name);
        QString expected;
        if (golden.open(QIODevice::ReadOnly))
            expected = QString::fromUtf8(golden.readAll());
        EXPECT_EQ(got.toStdString(), expected.toStdString())
            << name.toStdString() << ", obtido em "
            << qvtest::keptForALook(name, got.toUtf8()).toStdString();
        closeReportWindow();
    }
}

// Safra and Nossa Caixa number their slips themselves: the nosso número
// prints as their run gives it, with no carteira before it.
TEST_F(SlipPrint, SafraAndNossaCaixaPrintTheirNossoNumeroAlone)
{
    for (const BankSetup &s : {setups[2], setups[6]}) { // 151, 422
        SCOPED_TRACE(s.bank);
        frmBcoDiversos &f = coded(s);
        f.txtNrRecibo->setText(q("101"));
        f.cmdImprimir->click();
        ASSERT_TRUE(f.ultimoRelatorio());
        const QStringList texts = f.ultimoRelatorio()->layout()->pages[0].texts();
        const QString nn = slipNossoNumero(stored("000101", "nrbco"));
        EXPECT_EQ(texts.count(nn), 2) << texts.join(u'|').toStdString();
        for (const QString &t : texts)
            EXPECT_FALSE(t.endsWith(u'/' + nn)) << t.toStdString();
        closeReportWindow();
    }
    EXPECT_EQ(printedNossoNumero(q("422"), q("00"), q("000001263")), q("00000126-3"));
    EXPECT_EQ(printedNossoNumero(q("151"), q("05"), q("9900001014")), q("9900001014"));
    EXPECT_EQ(printedNossoNumero(q("341"), q("109"), q("000001014")), q("109/00000101-4"));
    EXPECT_EQ(printedNossoNumero(q("341"), q("109"), QString()), QString());
}

// The slip names the payer the remittance registered: the tenant of a
// rented unit when "Inquilino" is chosen, the owner otherwise.
TEST_F(SlipPrint, SlipNamesThePayerTheBankHolds)
{
    c->exec(q("UPDATE Aptos SET inquilino = 'Paulo Tenorio', cpfinq = '987.654.321-00', "
              "enderecoinq = 'Rua Augusta', numeroinq = '77', complementoinq = 'fundos', "
              "bairroinq = 'Consolacao', cepinq = '01305-000', cidadeinq = 'Sao Paulo', "
              "ufinq = 'SP' WHERE codigo = '010101'"));
    const struct
    {
        const BankSetup *setup;
        bool inquilino;
        const char *tuso;
        bool tenant;
    } rows[] = {
        {&setups[4], true, "2", true},   // Itaú remittance, rented unit
        {&setups[6], true, "2", true},   // Safra
        {&setups[4], false, "2", false}, // owner chosen
        {&setups[4], true, "1", false},  // the owner lives there
        {&setups[3], true, "2", true},   // Bradesco, codes of the barcode run
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.setup->bank) + (row.inquilino ? " inquilino " : " dono ")
                     + row.tuso);
        c->exec(q("UPDATE Aptos SET tuso = ? WHERE codigo = '010101'"), {q(row.tuso)});
        inquilino = row.inquilino;
        QFile::remove(folder.file(q("REM") + q(row.setup->bank) + q(".TXT")));
        frmBcoDiversos &f = coded(*row.setup);
        if (isRemittanceBank(q(row.setup->bank))) {
            QFile file(folder.file(q("REM") + q(row.setup->bank) + q(".TXT")));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray records = file.readAll();
            EXPECT_EQ(records.contains("Paulo Tenorio"), row.tenant);
            EXPECT_EQ(records.contains("Jose D Avila"), !row.tenant);
        }
        f.txtNrRecibo->setText(q("101"));
        f.cmdImprimir->click();
        ASSERT_TRUE(f.ultimoRelatorio());
        const QStringList texts = f.ultimoRelatorio()->layout()->pages[0].texts();
        const QString joined = texts.join(u'|');
        EXPECT_EQ(texts.contains(q("Paulo Tenorio")), row.tenant) << joined.toStdString();
        EXPECT_EQ(texts.contains(q("José D'Ávila")), !row.tenant) << joined.toStdString();
        EXPECT_EQ(texts.contains(q("CPF: 987.654.321-00")), row.tenant);
        EXPECT_EQ(joined.contains(q("Rua Augusta, 77 fundos - Consolacao")), row.tenant);
        closeReportWindow();
    }
}

// The unit 010101 rented out, with its tenant's register.
void rentOut(db::Connection &c)
{
    c.exec(q("UPDATE Aptos SET tuso = '2', inquilino = 'Paulo Tenorio', cpfinq = "
             "'987.654.321-00', enderecoinq = 'Rua Augusta', numeroinq = '77', complementoinq = "
             "'fundos', bairroinq = 'Consolacao', cepinq = '01305-000', cidadeinq = 'Sao Paulo', "
             "ufinq = 'SP' WHERE codigo = '010101'"));
}

// Receipts coded before the payer's name, document and address were kept
// with their codes.
void forgetKeptPayer(db::Connection &c)
{
    for (const char *column : KeptPayerColumns)
        c.exec(q("UPDATE Recibos SET %1 = NULL").arg(QLatin1String(column)));
}

// A reprint names the payer the bank registered for the receipt, whoever
// prints it and whenever: from a window opened again (which shows
// "Proprietário") or with the other choice made, the tenant a remittance or a
// barcode run registered stays the payer, and so does the owner. A receipt
// coded before the payer was kept follows the window's choice.
TEST_F(SlipPrint, ReprintAfterReopeningNamesThePayerTheBankRegistered)
{
    rentOut(*c);
    const struct
    {
        const BankSetup *setup;
        bool tenant; // "Inquilino" chosen when the codes were made
    } rows[] = {
        {&setups[4], true},  {&setups[6], true},  {&setups[2], true}, // 341, 422, 151
        {&setups[3], true},                                           // 237, barcode run
        {&setups[4], false}, {&setups[3], false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.setup->bank) + (row.tenant ? " inquilino" : " dono"));
        inquilino = row.tenant;
        QFile::remove(folder.file(q("REM") + q(row.setup->bank) + q(".TXT")));
        coded(*row.setup);
        EXPECT_EQ(stored("000101", "sacadobco"), row.tenant ? q("I") : q("P"));
        EXPECT_EQ(stored("000102", "sacadobco"), q("P")); // not rented
        if (isRemittanceBank(q(row.setup->bank))) {
            QFile file(folder.file(q("REM") + q(row.setup->bank) + q(".TXT")));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll().contains("Paulo Tenorio"), row.tenant);
        }
        // The window opened again, its choice the other one.
        w = std::make_unique<frmBcoDiversos>();
        frmBcoDiversos &f = *w;
        EXPECT_TRUE(f.optProRe->isChecked());
        f.optInqRe->setChecked(!row.tenant);
        f.chkReemite->setChecked(true);
        f.cmdSelRec->click();
        const auto names = [&](const QStringList &texts, bool tenant) {
            EXPECT_EQ(texts.contains(q("Paulo Tenorio")), tenant) << texts.join(u'|').toStdString();
            EXPECT_EQ(texts.contains(q("José D'Ávila")), !tenant);
            EXPECT_EQ(texts.contains(q("CPF: 987.654.321-00")), tenant);
        };
        f.txtNrRecibo->setText(q("101"));
        f.cmdImprimir->click();
        ASSERT_TRUE(f.ultimoRelatorio());
        names(f.ultimoRelatorio()->layout()->pages[0].texts(), row.tenant);
        closeReportWindow();
        f.cmdImprTot->click();
        ASSERT_TRUE(boxes->shown().isEmpty()) << boxes->texts().join(u'|').toStdString();
        const auto doc = f.ultimoRelatorio()->layout();
        ASSERT_EQ(doc->pages.size(), 3);
        names(doc->pages[0].texts(), row.tenant);
        names(doc->pages[2].texts(), row.tenant); // 000103, the same unit
        EXPECT_TRUE(doc->pages[1].texts().contains(q("Maria Antônia")));
        closeReportWindow();
    }

    // Codes stored before the payer was kept: the window's choice, as before.
    forgetKeptPayer(*c);
    c->exec(q("UPDATE Recibos SET sacadobco = NULL"));
    for (const bool tenant : {true, false}) {
        w->optInqRe->setChecked(tenant);
        w->optProRe->setChecked(!tenant);
        w->txtNrRecibo->setText(q("101"));
        w->cmdImprimir->click();
        ASSERT_TRUE(w->ultimoRelatorio());
        const QStringList texts = w->ultimoRelatorio()->layout()->pages[0].texts();
        EXPECT_EQ(texts.contains(q("Paulo Tenorio")), tenant);
        EXPECT_EQ(texts.contains(q("José D'Ávila")), !tenant);
        closeReportWindow();
    }
}

// The bank slip's and the statement slip's pages of one receipt, reprinted
// from windows opened afresh: the bank window with either payer choice, alone
// and with the selection, and the statement window.
struct Reprints
{
    QList<QStringList> bankSlips;
    QStringList statementSlip;
};

// A payer as the remittance file registers it and as both slips print it.
struct PrintedPayer
{
    const char *receipt;
    QStringList inFile;        // what the remittance record of the receipt holds
    QString district;          // and its district, but in Nossa Caixa's
    QStringList bankSlip;      // the lines of the bank slip's "Sacado"
    QStringList statementSlip; // those of the statement slip's
};

const PrintedPayer paulo{"101",
                         {q("Paulo Tenorio"), q("98765432100"), q("Rua Augusta,77"), q("01305"),
                          q("Sao Paulo"), q("SP")},
                         q("Consolacao"),
                         {q("Paulo Tenorio"), q("CPF: 987.654.321-00"),
                          q("Rua Augusta, 77 fundos - Consolacao"),
                          q("01305-000 Sao Paulo - SP     Apto. 010101 A-101")},
                         {q("Paulo Tenorio  CPF: 987.654.321-00"), q("Rua Augusta, 77 fundos"),
                          q("Consolacao  CEP 01305-000  Sao Paulo - SP")}};
const PrintedPayer maria{
    "102",
    {q("Maria Antonia"), q("Avenida Paulista,1500"), q("Sao Paulo")},
    q("Bela Vista"),
    {q("Maria Antônia"), q("CPF: "), q("Avenida Paulista, 1500 - Bela Vista"),
     q("São Paulo - SP     Apto. 010102")},
    {q("Maria Antônia"), q("Avenida Paulista, 1500"), q("Bela Vista  São Paulo - SP")}};

// The unit's data changed after the remittance: the tenant leaves (the unit
// back to its owner's use, the tenant's columns cleared), a new tenant comes,
// the other owner's name and address are corrected. What no slip may print
// after them.
const struct
{
    const char *sql;
    const char *stranger;
} unitChanges[] = {
    {"UPDATE Aptos SET tuso = '1', inquilino = '', cpfinq = '___.___.___-__', enderecoinq = '', "
     "numeroinq = '', complementoinq = '', bairroinq = '', cepinq = '_____-___', cidadeinq = '', "
     "ufinq = '' WHERE codigo = '010101'",
     ""},
    {"UPDATE Aptos SET tuso = '2', inquilino = 'Ana Beatriz Lopes', cpfinq = '111.444.777-35', "
     "enderecoinq = 'Rua Frei Caneca', numeroinq = '9', bairroinq = 'Bela Vista', cepinq = "
     "'01307-001' WHERE codigo = '010101'",
     "Ana Beatriz Lopes"},
    {"UPDATE Aptos SET nome = 'Maria Antônia Prado', enderecopro = '', numeropro = '7-A', "
     "bairropro = 'Centro' WHERE codigo = '010102'",
     "Maria Antônia Prado"},
};

TEST_F(SlipPrint, ReprintAfterTheUnitChangesNamesThePayerOfTheRemittanceFile)
{
    rentOut(*c);
    inquilino = true;
    const auto reprint = [this](const char *receipt) {
        Reprints r;
        for (const bool tenant : {false, true}) {
            w = std::make_unique<frmBcoDiversos>();
            w->optInqRe->setChecked(tenant);
            w->optProRe->setChecked(!tenant);
            w->chkReemite->setChecked(true);
            w->cmdSelRec->click();
            r.bankSlips << printOne(*w, receipt).pages.value(0).texts();
            closeReportWindow();
            w->cmdImprTot->click();
            if (w->ultimoRelatorio()) {
                const auto doc = w->ultimoRelatorio()->layout();
                for (const report::Page &p : doc->pages)
                    if (p.texts().contains(q("000") + q(receipt)))
                        r.bankSlips << p.texts();
            }
            closeReportWindow();
        }
        w.reset();
        frmBoleto statement;
        statement.optBoleto->setChecked(true);
        statement.txtNrRecibo->setText(q(receipt));
        EXPECT_TRUE(statement.Imprimir()) << boxes->texts().join(u'|').toStdString();
        if (frmRelatorio *preview = frmRelatorio::current())
            r.statementSlip = preview->document().pages.value(0).texts();
        closeReportWindow();
        return r;
    };
    for (const BankSetup *s : {&setups[4], &setups[6], &setups[2], &setups[3]}) {
        SCOPED_TRACE(s->bank);
        c->exec(q("DELETE FROM Aptos"));
        c->execRaw(q("INSERT INTO Aptos (codigo, nome, codinterno, enderecopro, numeropro, "
                     "bairropro, ceppro, cidadepro, ufpro, cpfpro) VALUES "
                     "('010101', 'José D''Ávila', 'A-101', 'Rua Dom Pedro II', '120', 'Centro', "
                     "'12345-678', 'São Paulo', 'SP', '123.456.789-01'),"
                     "('010102', 'Maria Antônia', '', 'Avenida Paulista', '1500', 'Bela Vista', "
                     "'_____-___', 'São Paulo', 'SP', '___.___.___-__');"));
        rentOut(*c);
        QFile::remove(folder.file(q("REM") + q(s->bank) + q(".TXT")));
        coded(*s);
        QByteArray file;
        if (isRemittanceBank(q(s->bank))) {
            QFile f(folder.file(q("REM") + q(s->bank) + q(".TXT")));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            file = f.readAll();
        }
        for (const auto &change : unitChanges) {
            SCOPED_TRACE(change.sql);
            c->exec(q(change.sql));
            for (const PrintedPayer *payer : {&paulo, &maria}) {
                SCOPED_TRACE(payer->receipt);
                if (!file.isEmpty()) {
                    for (const QString &t : payer->inFile)
                        EXPECT_TRUE(file.contains(t.toLatin1())) << t.toStdString();
                    EXPECT_EQ(file.contains(payer->district.toLatin1()),
                              s->bank != std::string("151"));
                }
                const Reprints r = reprint(payer->receipt);
                ASSERT_EQ(r.bankSlips.size(), 4);
                for (const QStringList &page : r.bankSlips) {
                    for (const QString &t : payer->bankSlip)
                        EXPECT_TRUE(page.contains(t)) << t.toStdString() << "\n"
                                                      << page.join(u'|').toStdString();
                    if (*change.stranger) {
                        EXPECT_FALSE(page.join(u'|').contains(q(change.stranger)));
                    }
                    EXPECT_EQ(page, r.bankSlips[0]);
                }
                for (const QString &t : payer->statementSlip)
                    EXPECT_TRUE(r.statementSlip.contains(t))
                        << t.toStdString() << "\n"
                        << r.statementSlip.join(u'|').toStdString();
                if (*change.stranger) {
                    EXPECT_FALSE(r.statementSlip.join(u'|').contains(q(change.stranger)));
                }
            }
        }
    }

    // Receipts coded before the payer was kept follow the unit's columns as
    // they stand, by the letter kept with their codes: the new tenant, on
    // both slips.
    forgetKeptPayer(*c);
    const Reprints r = reprint("101");
    ASSERT_EQ(r.bankSlips.size(), 4);
    for (const QStringList &page : r.bankSlips) {
        EXPECT_TRUE(page.contains(q("Ana Beatriz Lopes"))) << page.join(u'|').toStdString();
        EXPECT_TRUE(page.contains(q("Rua Frei Caneca, 9 - Bela Vista")));
    }
    EXPECT_TRUE(r.statementSlip.contains(q("Ana Beatriz Lopes  CPF: 111.444.777-35")));
    EXPECT_TRUE(r.statementSlip.contains(q("Rua Frei Caneca, 9")));
}

// The payer kept with the codes is the payer's text as the unit held it,
// never Null, so an empty column stays told from a receipt coded before.
TEST_F(SlipPrint, BothRunsKeepThePayerWithTheCodes)
{
    rentOut(*c);
    inquilino = true;
    for (const BankSetup *s : {&setups[4], &setups[0]}) { // remittance, barcode run
        SCOPED_TRACE(s->bank);
        forgetKeptPayer(*c);
        coded(*s);
        const auto row = c->first(q("SELECT * FROM Recibos WHERE codigo = '000102'"));
        ASSERT_TRUE(row);
        const QStringList kept{
            q("Maria Antônia"), q("___.___.___-__"), q("Avenida Paulista"), q("1500"),
            QString(),          q("Bela Vista"),     q("São Paulo"),        q("SP"),
            q("_____-___")};
        for (int i = 0; i < kept.size(); ++i) {
            EXPECT_FALSE(row->isNull(q(KeptPayerColumns[i]))) << KeptPayerColumns[i];
            EXPECT_EQ(row->text(q(KeptPayerColumns[i])), kept[i]) << KeptPayerColumns[i];
        }
        EXPECT_EQ(stored("000101", "sacadonomebco"), q("Paulo Tenorio"));
        EXPECT_EQ(stored("000103", "sacadocompbco"), q("fundos"));
    }
}

// The payer's address drops the separator of every part left empty, on every
// bank's slip and on the statement's: never ", 7-A - Centro".
TEST(SlipRules, AddressLeavesOutTheSeparatorsOfEmptyParts)
{
    const struct
    {
        const char *street, *number, *complement, *district;
        const char *withDistrict, *without;
    } cases[] = {
        {"Rua Augusta", "77", "fundos", "Consolacao", "Rua Augusta, 77 fundos - Consolacao",
         "Rua Augusta, 77 fundos"},
        {"", "7-A", "", "Centro", "7-A - Centro", "7-A"},
        {"  ", "7-A", "bl 2", "Centro", "7-A bl 2 - Centro", "7-A bl 2"},
        {"Rua Sete", "", "", "Centro", "Rua Sete - Centro", "Rua Sete"},
        {"Rua Sete", "", "loja 2", "", "Rua Sete loja 2", "Rua Sete loja 2"},
        {"", "", "", "Centro", "Centro", ""},
        {"", "", "", "", "", ""},
        {" Rua Sete ", " 9 ", "", " Vila ", "Rua Sete, 9 - Vila", "Rua Sete, 9"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(std::string(k.street) + "|" + k.number + "|" + k.complement + "|"
                     + k.district);
        Payer p;
        p.street = q(k.street);
        p.number = q(k.number);
        p.complement = q(k.complement);
        p.district = q(k.district);
        EXPECT_EQ(slipAddress(p, true), q(k.withDistrict));
        EXPECT_EQ(slipAddress(p, false), q(k.without));
    }
}

// The city line's parts (CEP, city and state, with the district on the
// statement slip), each empty or filled: no separator beside an empty part,
// the parts in their order, none cut. A CEP of prompts only is empty.
struct CityLineCase
{
    const char *district, *cep, *city, *state;
    const char *bankSlip, *statementSlip;
};
const CityLineCase cityLines[] = {
    {"Centro", "04567-000", "São Paulo", "SP", "04567-000 São Paulo - SP",
     "Centro  CEP 04567-000  São Paulo - SP"},
    {"Centro", "04567-000", "São Paulo", "", "04567-000 São Paulo",
     "Centro  CEP 04567-000  São Paulo"},
    {"Centro", "04567-000", "", "RS", "04567-000 - RS", "Centro  CEP 04567-000 - RS"},
    {"", "04567-000", "", "RS", "04567-000 - RS", "CEP 04567-000 - RS"},
    {"Centro", "04567-000", "", "", "04567-000", "Centro  CEP 04567-000"},
    {"Centro", "_____-___", "São Paulo", "SP", "São Paulo - SP", "Centro  São Paulo - SP"},
    {"", "_____-___", "São Paulo", "", "São Paulo", "São Paulo"},
    {"", "_____-___", "", "RS", "RS", "RS"},
    {"Centro", "", "", "RS", "RS", "Centro - RS"},
    {"", "     -   ", "", "", "", ""},
    {" ", " 04567-000 ", " Porto Alegre ", " RS ", "04567-000 Porto Alegre - RS",
     "CEP 04567-000  Porto Alegre - RS"},
};

// The table printed: the city line of every bank's slip (with the unit after
// it) and of the statement slip, from the payer kept with the receipt's codes.
TEST_F(SlipPrint, CityLineOfEverySlipPrintsNoSeparatorOfAnEmptyPart)
{
    // The page's texts between the payer's street and what follows the city
    // line; empty texts are no line.
    const auto between = [](const QStringList &texts, const QString &after, const QString &before) {
        QStringList lines;
        bool in = false;
        for (const QString &t : texts) {
            if (t.startsWith(before))
                break;
            if (in && !t.isEmpty())
                lines << t;
            in = in || t == after;
        }
        return lines;
    };
    for (const BankSetup &s : setups) {
        SCOPED_TRACE(s.bank);
        frmBcoDiversos &f = coded(s);
        for (const CityLineCase &k : cityLines) {
            SCOPED_TRACE(std::string(k.district) + "|" + k.cep + "|" + k.city + "|" + k.state);
            c->exec(q("UPDATE Recibos SET sacadobairrobco = ?, sacadocepbco = ?, "
                      "sacadocidadebco = ?, sacadoufbco = ? WHERE codigo = '000101'"),
                    {q(k.district), q(k.cep), q(k.city), q(k.state)});
            const QString cidade = q(k.bankSlip);
            const QStringList slip = printOne(f).pages.value(0).texts();
            closeReportWindow();
            const QString unidade = q("Apto. 010101 A-101");
            EXPECT_TRUE(slip.contains(cidade.isEmpty() ? unidade : cidade + q("     ") + unidade))
                << slip.join(u'|').toStdString();

            const report::Report r = boleto::relatorioDemonstrativo(
                *c, boleto::Rodape::Boleto, demonstrativo::Linhas{},
                c->query(q("SELECT * FROM Recibos WHERE codigo = '000101'")), q("Boleto"),
                QString(), QDate(2025, 7, 20));
            const auto statement = r.layout();
            ASSERT_TRUE(statement);
            const QStringList wanted =
                k.statementSlip[0] ? QStringList{q(k.statementSlip)} : QStringList{};
            EXPECT_EQ(between(statement->pages.value(0).texts(), q("Rua Dom Pedro II, 120"),
                              q("Unidade: ")),
                      wanted);
        }
        closeReportWindow();
    }
}

// A statement slip of a receipt whose unit was deleted after its codes were
// stored still names the payer kept with them.
TEST_F(SlipPrint, StatementSlipOfADeletedUnitNamesTheKeptPayer)
{
    coded(setups[4]);
    c->exec(q("DELETE FROM Aptos WHERE codigo = '010101'"));
    const report::Report r =
        boleto::relatorioDemonstrativo(*c, boleto::Rodape::Boleto, demonstrativo::Linhas{},
                                       c->query(q("SELECT * FROM Recibos WHERE codigo = '000101'")),
                                       q("Boleto"), QString(), QDate(2025, 7, 20));
    const auto statement = r.layout();
    ASSERT_TRUE(statement);
    const QStringList texts = statement->pages.value(0).texts();
    for (const char *t : {"José D'Ávila  CPF: 123.456.789-01", "Rua Dom Pedro II, 120",
                          "Centro  CEP 12345-678  São Paulo - SP"})
        EXPECT_TRUE(texts.contains(q(t))) << t << "\n" << texts.join(u'|').toStdString();
}

// An empty street on the bank slip: the number and district alone.
TEST_F(SlipPrint, EmptyStreetPrintsNoSeparator)
{
    c->exec(q("UPDATE Aptos SET enderecopro = '', numeropro = '7-A', bairropro = 'Centro' "
              "WHERE codigo = '010101'"));
    for (const BankSetup *s : {&setups[4], &setups[0]}) {
        SCOPED_TRACE(s->bank);
        const QStringList texts = printOne(coded(*s)).pages.value(0).texts();
        EXPECT_TRUE(texts.contains(q("7-A - Centro"))) << texts.join(u'|').toStdString();
        for (const QString &t : texts)
            EXPECT_FALSE(t.startsWith(q(", "))) << t.toStdString();
        closeReportWindow();
    }
}

// A condominium file made before receipts kept their payer gets the column
// when the bank window opens it, once, whichever station opens it first. The
// other station's statements go on reading their columns as they were, and
// its next statements see the new one.
TEST_F(SlipPrint, AnOlderFileGetsThePayerColumnWhenTheBankWindowOpens)
{
    // The letter, and the payer's name, document and address.
    const auto hasColumn = [](db::Connection &k) {
        int n = k.scalar(q("SELECT count(*) FROM pragma_table_info('Recibos') "
                           "WHERE name = 'sacadobco'"))
                    .toInt();
        for (const char *column : KeptPayerColumns)
            n += k.scalar(q("SELECT count(*) FROM pragma_table_info('Recibos') WHERE name = ?"),
                          {q(column)})
                     .toInt();
        return n == 1 + int(std::size(KeptPayerColumns));
    };
    const auto remittanceColumns = [](db::Connection &k) {
        return k
            .scalar(q("SELECT count(*) FROM pragma_table_info('Parametros') WHERE name IN "
                      "('RemessaId', 'RemessaArquivo', 'RemessaTamanho', 'RemessaHash')"))
            .toInt();
    };
    c->exec(q("ALTER TABLE Recibos DROP COLUMN sacadobco"));
    for (const char *column : KeptPayerColumns)
        c->exec(q("ALTER TABLE Recibos DROP COLUMN %1").arg(QLatin1String(column)));
    for (const char *column : {"RemessaId", "RemessaArquivo", "RemessaTamanho", "RemessaHash"})
        c->exec(q("ALTER TABLE Parametros DROP COLUMN %1").arg(QLatin1String(column)));
    ASSERT_FALSE(hasColumn(*c));
    ASSERT_EQ(remittanceColumns(*c), 0);
    db::Connection otherStation(gConexao);
    db::Statement lista(otherStation, q("SELECT * FROM Recibos ORDER BY codigo"));
    EXPECT_FALSE(lista.first({})->has(q("sacadobco")));

    w = std::make_unique<frmBcoDiversos>();
    EXPECT_TRUE(boxes->shown().isEmpty()) << boxes->texts().join(u'|').toStdString();
    EXPECT_TRUE(hasColumn(*c));
    // The remittance run's record in Parametros comes with it.
    EXPECT_EQ(remittanceColumns(*c), 4);
    const auto row = lista.first({});
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text(q("codigo")), q("000101"));
    EXPECT_EQ(row->money(q("vtotal")), Money::fromCents(45000));
    const auto again = otherStation.first(q("SELECT * FROM Recibos ORDER BY codigo"));
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->has(q("sacadobco")));
    EXPECT_TRUE(again->isNull(q("sacadobco")));
    // The other station opening it too finds it there; nothing is added twice.
    ensureBankColumns(otherStation);
    w = std::make_unique<frmBcoDiversos>();
    EXPECT_TRUE(boxes->shown().isEmpty()) << boxes->texts().join(u'|').toStdString();
    EXPECT_EQ(c->scalar(q("SELECT count(*) FROM Recibos WHERE sacadobco IS NULL")).toInt(), 3);

    // The runs of the reopened window write it.
    inquilino = true;
    rentOut(*c);
    coded(setups[4]);
    EXPECT_EQ(stored("000101", "sacadobco"), q("I"));
    EXPECT_EQ(stored("000101", "sacadonomebco"), q("Paulo Tenorio"));
}

// The slip printed with the monthly statement shows the bank's part and the
// payer exactly as the bank window's slip of the same receipt (printed alone
// or with the selection), for every bank: "Carteira" as the slip prints it
// (never the masked text), the
// agency/cedente code in the bank's form, the nosso número, and the tenant the
// bank registered.
TEST_F(SlipPrint, StatementSlipShowsTheBankSlipsBankPartAndPayer)
{
    rentOut(*c);
    inquilino = true;
    const struct
    {
        const char *bank, *carteira;
    } carteiras[] = {{"001", "18"},  {"104", "SR"},       {"151", "05"}, {"237", "09"},
                     {"341", "109"}, {"409", "Especial"}, {"422", "00"}};
    for (std::size_t i = 0; i < std::size(setups); ++i) {
        const BankSetup &s = setups[i];
        SCOPED_TRACE(s.bank);
        ASSERT_EQ(std::string(carteiras[i].bank), s.bank);
        frmBcoDiversos &f = coded(s);
        const QString agConta = s.agConta
                                    ? q(s.agConta)
                                    : q("1234.123.12345678-") + DV_Modulo11_9(q("123412312345678"));
        const QString nn = (s.bank == std::string("341") ? q("109/") : QString())
                           + slipNossoNumero(stored("000101", "nrbco"));
        const QStringList wanted{agConta, q(carteiras[i].carteira), nn};

        // The slip printed alone and with the selection.
        const report::Document one = printOne(f);
        ASSERT_EQ(one.pages.size(), 1);
        closeReportWindow();
        f.cmdImprTot->click();
        ASSERT_TRUE(f.ultimoRelatorio());
        const QStringList slip = f.ultimoRelatorio()->layout()->pages[0].texts();
        closeReportWindow();
        EXPECT_EQ(one.pages[0].texts(), slip);
        const report::Report r = boleto::relatorioDemonstrativo(
            *c, boleto::Rodape::Boleto, demonstrativo::Linhas{},
            c->query(q("SELECT * FROM Recibos WHERE codigo = '000101'")), q("Boleto"), QString(),
            QDate(2025, 7, 20));
        const auto statement = r.layout();
        ASSERT_TRUE(statement);
        const QStringList withStatement = statement->pages[0].texts();
        for (const QString &t : wanted) {
            EXPECT_TRUE(slip.contains(t)) << t.toStdString() << "\n"
                                          << slip.join(u'|').toStdString();
            EXPECT_TRUE(withStatement.contains(t)) << t.toStdString() << "\n"
                                                   << withStatement.join(u'|').toStdString();
        }
        // The payer the bank registered, with its CPF.
        EXPECT_TRUE(slip.contains(q("Paulo Tenorio")));
        EXPECT_TRUE(slip.contains(q("CPF: 987.654.321-00")));
        EXPECT_TRUE(withStatement.contains(q("Paulo Tenorio  CPF: 987.654.321-00")));
        EXPECT_TRUE(withStatement.contains(q("Rua Augusta, 77 fundos")));
        EXPECT_FALSE(withStatement.join(u'|').contains(q("José D'Ávila")));
        for (const QString &t : withStatement)
            EXPECT_FALSE(t.contains(u'_')) << t.toStdString();
    }
}

// The slip's text block takes the largest size at which its lines fit, up to
// 9 pt: a five-line notice and a thirty-line statement print large in one
// column, the 122 lines of a full text in two; every line whole inside the
// block, above the cut line, and the bank's part stays where the bank layout
// puts it.
// With QV_PDF_DIR set the slips are also written there as PDFs for a look.
TEST_F(SlipPrint, TextBlockIsSizedByItsLines)
{
    const struct
    {
        int lines, columns;
        double smallest, largest;
    } cases[] = {{5, 1, 9, 9}, {30, 1, 8, 9}, {122, 2, 4, 4.5}};
    for (const BankSetup &s : setups) {
        SCOPED_TRACE(s.bank);
        frmBcoDiversos &f = coded(s);
        QList<QRectF> fixed; // the barcode and the typeable line
        for (const auto &k : cases) {
            SCOPED_TRACE(k.lines);
            for (int i = 0; i < 122; ++i)
                gLinhas[std::size_t(i)] = i >= k.lines                 ? QString()
                                          : i == 1 || i == k.lines - 1 ? QString(70, u'=')
                                          : i % 9 == 4
                                              ? QString()
                                              : QStringLiteral("Linha %1 do aviso aos condôminos")
                                                    .arg(i)
                                                    .leftJustified(20 + i % 50, u'.');
            const report::Document doc = printOne(f);
            ASSERT_EQ(doc.pages.size(), 1);
            qvtest::expectPrintedWhole(doc);
            QList<report::PageItem> block;
            QList<QRectF> bank;
            for (const report::PageItem &i : doc.pages[0].items) {
                if (i.kind == report::PageItem::Kind::Text && i.rect.top() >= 8 + 75 - 1e-9
                    && i.rect.top() < 8 + 182)
                    block << i;
                if (i.kind == report::PageItem::Kind::Barcode
                    || i.text == stored("000101", "lindigbco"))
                    bank << i.rect;
            }
            ASSERT_EQ(bank.size(), 2);
            if (fixed.isEmpty())
                fixed = bank;
            EXPECT_EQ(bank, fixed);
            ASSERT_EQ(block.size(), k.lines);
            for (const report::PageItem &it : block)
                EXPECT_EQ(it.font.family, q("DejaVu Sans Mono"));
            // Whole inside the block, above the cut line.
            EXPECT_EQ(qvtest::expectLinesBlock(
                          block, QStringList(gLinhas.begin(), gLinhas.begin() + k.lines),
                          k.smallest, k.largest, QRectF(10, 83, 190, 107)),
                      k.columns);
            if (const QString pasta = qEnvironmentVariable("QV_PDF_DIR"); !pasta.isEmpty())
                f.ultimoRelatorio()->writePdf(QDir(pasta).filePath(
                    QStringLiteral("boleto%1_%2.pdf").arg(q(s.bank)).arg(k.lines)));
            closeReportWindow();
        }
    }
}

// What a row of a rendered page shows across a barcode: where the first and
// the last dark dot are, and the widths of the bars and spaces between.
struct PrintedRow
{
    int first = -1, last = -1;
    QList<int> bars, spaces;
};

PrintedRow scanRow(const QImage &img, int y, int from, int to)
{
    PrintedRow r;
    int run = 0;
    bool dark = false;
    for (int x = std::max(0, from); x <= std::min(img.width() - 1, to); ++x) {
        const bool d = qGray(img.pixel(x, y)) < 128;
        if (d) {
            if (r.first < 0)
                r.first = x;
            r.last = x;
        }
        if (r.first < 0)
            continue;
        if (x > r.first && d != dark) {
            (dark ? r.bars : r.spaces) << run;
            run = 0;
        }
        dark = d;
        ++run;
    }
    if (r.first >= 0 && dark)
        r.bars << run;
    return r;
}

// The slip written to PDF and rendered at 300 and 600 dpi: the barcode reads
// back as the stored 44 digits, measures 102,87 mm (405 modules of 3 or 6
// dots), every narrow element is one module and every wide one three, and
// the paper beside it is blank.
TEST_F(SlipPrint, PrintedBarcodeHasTheBankSizeAndDecodesAt300And600Dpi)
{
    const QString zbarimg = qvtest::systemTool(q("zbarimg"));
    const QString gs = qvtest::systemTool(q("gs"));
    if (zbarimg.isEmpty() || gs.isEmpty())
        GTEST_SKIP() << "zbarimg (zbar-tools) or gs (ghostscript) is not installed: run "
                        "scripts/install-deps";
    frmBcoDiversos &f = coded(setups[0]); // 001
    f.txtNrRecibo->setText(q("101"));
    f.cmdImprimir->click();
    ASSERT_TRUE(f.ultimoRelatorio());
    const auto doc = f.ultimoRelatorio()->layout();
    ASSERT_TRUE(doc);
    const report::PageItem *bars = barcodeOf(doc->pages[0]);
    ASSERT_TRUE(bars);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(q("boleto.pdf"));
    QString error;
    ASSERT_TRUE(f.ultimoRelatorio()->writePdf(pdf, &error)) << error.toStdString();
    for (const int dpi : {300, 600}) {
        SCOPED_TRACE(dpi);
        const QString png = dir.filePath(QStringLiteral("boleto%1.png").arg(dpi));
        QProcess render;
        render.start(gs,
                     {q("-q"), q("-dSAFER"), q("-dBATCH"), q("-dNOPAUSE"), q("-sDEVICE=pnggray"),
                      QStringLiteral("-r%1").arg(dpi), q("-sOutputFile=") + png, pdf});
        ASSERT_TRUE(render.waitForFinished(60000));
        ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();

        QProcess decode;
        decode.start(zbarimg, {q("--raw"), q("-q"), q("-Sdisable"), q("-Si25.enable"), png});
        ASSERT_TRUE(decode.waitForFinished(60000));
        const QString read = QString::fromLatin1(decode.readAllStandardOutput()).trimmed();
        EXPECT_EQ(read, stored("000101", "barrabco"));

        // A gray A4 page at 600 dpi is more than Qt reads by default.
        const int limit = QImageReader::allocationLimit();
        QImageReader::setAllocationLimit(512);
        const QImage img = QImageReader(png).read();
        QImageReader::setAllocationLimit(limit);
        ASSERT_FALSE(img.isNull());
        const double dots = dpi / 25.4; // per mm
        const int module = dpi / 100;   // 0,254 mm is 1/100 inch
        const int left = int(std::lround(bars->rect.left() * dots));
        // A row near the top, the middle and the bottom of the bars; each
        // scanned from 5 mm before the symbol to 5 mm after it.
        for (const double at : {0.1, 0.5, 0.9}) {
            const int y = int((bars->rect.top() + at * bars->rect.height()) * dots);
            const PrintedRow r =
                scanRow(img, y, left - int(5 * dots),
                        int(std::lround(bars->rect.right() * dots)) + int(5 * dots));
            EXPECT_EQ(r.first, left) << "blank paper before the symbol";
            EXPECT_EQ(r.last - r.first + 1, 405 * module) << "printed width";
            // 44 digits: start (4 narrow), 22 pairs of 5 bars and 5 spaces, stop.
            EXPECT_EQ(r.bars.size(), 2 + 22 * 5 + 2);
            for (const int w : r.bars)
                EXPECT_TRUE(w == module || w == 3 * module) << "bar of " << w << " dots";
            for (const int w : r.spaces)
                EXPECT_TRUE(w == module || w == 3 * module) << "space of " << w << " dots";
        }
    }
}

TEST(SlipRules, FormulasByBank)
{
    SlipFormulaInput in;
    in.agencia = q("1234");
    in.conta = q("1234567");
    in.convenio = q("123");
    in.especie = q("05");
    in.firstNossoNumero = q("123456789");
    const auto value = [&](const char *bank, const char *carteira, const char *name) {
        in.bank = q(bank);
        in.carteira = q(carteira);
        for (const auto &[n, v] : slipFormulas(in))
            if (n == q(name))
                return v;
        return q("<none>");
    };
    EXPECT_EQ(value("409", "___", "AgConta"), q("1234/123456-7"));
    EXPECT_EQ(value("422", "00", "AgConta"), q("01234/00123456-7"));
    EXPECT_EQ(value("237", "09", "AgConta"), q("1234/1234567"));
    EXPECT_EQ(value("104", "00", "Carteira"), q("SR"));
    EXPECT_EQ(value("104", "01", "Carteira"), q("  "));
    EXPECT_EQ(value("409", "12", "Carteira"), q("Especial"));
    EXPECT_EQ(value("151", "05", "EspecieDoc"), q("RC"));
    EXPECT_EQ(value("001", "18", "EspecieDoc"), q("RC"));
    EXPECT_EQ(value("237", "09", "EspecieDoc"), q("05"));
    EXPECT_EQ(value("001", "18", "Rconvenio"), q("1234/123"));
    EXPECT_EQ(value("237", "09", "Rconvenio"), q("<none>"));
    EXPECT_EQ(value("341", "109", "NossoNr"), q("109/123456789"));
    EXPECT_EQ(slipNossoNumero(q("123456789")), q("12345678-9"));
    EXPECT_EQ(slipNossoNumero(q("1234567890")), q("1234567890"));
    EXPECT_EQ(slipFormulas(in).size(), 4 + 1 + 1 + 6 + 122 + 1);
}

} // namespace

#include "QStringPrinter.h"
#include "bank/Boletos.h"
#include "bank/Remittance.h"
#include "bank/frmBcoDiversos.h"
#include "platform/db/Database.h"
#include "platform/report/Report.h"
#include "platform/report/frmRelatorio.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MaskedEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SortableList.h"
#include "shell/ModGeral.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace bank;

namespace {

QString q(const char *s)
{
    return QString::fromUtf8(s);
}

void closeReportWindow()
{
    if (frmRelatorio *w = frmRelatorio::current())
        w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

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
        f.txtCedenteR->setText(q("Condomínio São João"));
        f.mskCgcR->setMaskedText(q("11222333000181"));
        f.txtNnR->setText(QString());
        f.tdbDatagR->setDate(QDate(2025, 7, 15));
        f.txtTitulo->setText(q("Boleto de Agosto"));
        f.txtInstru[0]->setText(q("Não receber após 30 dias"));
        gLinhas[0] = q("Assembleia dia 20");
        gLinhas[121] = q("Última linha");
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
        EXPECT_NEAR(bars->module, 0.33867, 1e-9); // 4 dots at 300 dpi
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
    EXPECT_TRUE(doc->pages[1].texts().contains(q("São Paulo - SP     Apto. 010102 ")));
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

// The barcode of a slip written to PDF, rendered at 300 dpi, reads back as
// the stored 44 digits.
TEST_F(SlipPrint, PdfBarcodeDecodesToTheStoredDigits)
{
    const QString zbarimg = QStandardPaths::findExecutable(q("zbarimg"));
    const QString gs = QStandardPaths::findExecutable(q("gs"));
    if (zbarimg.isEmpty() || gs.isEmpty())
        GTEST_SKIP() << "zbarimg (zbar-tools) or gs (ghostscript) is not installed";
    frmBcoDiversos &f = coded(setups[0]); // 001
    f.txtNrRecibo->setText(q("101"));
    f.cmdImprimir->click();
    ASSERT_TRUE(f.ultimoRelatorio());
    QTemporaryDir dir;
    const QString pdf = dir.filePath(q("boleto.pdf"));
    const QString png = dir.filePath(q("boleto.png"));
    QString error;
    ASSERT_TRUE(f.ultimoRelatorio()->writePdf(pdf, &error)) << error.toStdString();
    QProcess render;
    render.start(gs, {q("-q"), q("-dSAFER"), q("-dBATCH"), q("-dNOPAUSE"), q("-sDEVICE=pnggray"),
                      q("-r300"), q("-sOutputFile=") + png, pdf});
    ASSERT_TRUE(render.waitForFinished(60000));
    ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
    QProcess decode;
    decode.start(zbarimg, {q("--raw"), q("-q"), q("-Sdisable"), q("-Si25.enable"), png});
    ASSERT_TRUE(decode.waitForFinished(60000));
    const QString read = QString::fromLatin1(decode.readAllStandardOutput()).trimmed();
    EXPECT_EQ(read, stored("000101", "barrabco"));
    EXPECT_EQ(read.size(), 44);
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

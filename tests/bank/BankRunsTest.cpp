#include "bank/BankRuns.h"

#include "QStringPrinter.h"
#include "bank/frmBcoDiversos.h"
#include "billing/ReceiptFilterRows.h"
#include "billing/frmPesqRec.h"
#include "platform/db/Database.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MaskedEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PickCombo.h"
#include "platform/ui/SortableList.h"
#include "shell/ModGeral.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <memory>

using namespace bank;

namespace {

QString q(const char *s)
{
    return QString::fromUtf8(s);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Condominium 7: three units (the second rented, with a tenant) and five
// receipts: three open and never sent (one of them from a manual issue, with
// an empty nosso número), one settled, one open already sent.
struct BankRuns : ::testing::Test
{
    qvtest::ProgramFolder folder;
    std::unique_ptr<db::Connection> c;
    std::unique_ptr<ui::ScriptedResponder> boxes = std::make_unique<ui::ScriptedResponder>();
    std::unique_ptr<frmBcoDiversos> w;

    void SetUp() override
    {
        Reinicia_Variaveis();
        gPath = folder.path();
        gConexao = folder.makeCondominium(7);
        gConexaoSistema = folder.systemConnection();
        gEmpat = 7;
        c = std::make_unique<db::Connection>(gConexao);
        c->execRaw(q(
            "INSERT INTO Aptos (codigo, nome, tuso, cpfpro, enderecopro, numeropro, bairropro, "
            "ceppro, cidadepro, ufpro, inquilino, cpfinq, enderecoinq, numeroinq, bairroinq, "
            "cepinq, cidadeinq, ufinq) VALUES "
            "('010101', 'José D''Ávila Conceição', '1', '123.456.789-01', 'Rua Dom Pedro II', "
            "'120', 'Jardim Botânico', '12345-678', 'São Paulo', 'SP', '', '', '', '', '', '', "
            "'', ''),"
            "('010102', 'Maria Antônia Müller', '2', '___.___.___-__', 'Avenida Paulista', "
            "'1500', 'Consolação', '_____-___', 'São Paulo', 'SP', 'Ana Lúcia Öztürk', "
            "'012.345.678-01', 'Travessa Ê', '7-A', 'Centro', '01001-000', 'Ribeirão Preto', "
            "'SP'),"
            "('020201', 'Carlos Émerson', '3', '111.222.333-96', 'Rua das Flores', '9', "
            "'Vila Nova', '04567-000', 'Campinas', 'SP', 'Não usado', '', '', '', '', '', '', '');"
            "INSERT INTO Recibos (codigo, codap, demis, dvencto, drecbto, Tipcob, Tipbolbco, "
            "situacao, vtotal, nrbco, codbco) VALUES "
            "('000101', '010101', '2025-07-01', '2025-08-10', NULL, '1', '1', 'A', 12345000, "
            "NULL, NULL),"
            "('000102', '010102', '2025-07-01', '2025-02-22', NULL, '1', '1', 'A', 8500000, '', "
            "NULL),"
            "('000103', '020201', '2025-07-01', '2025-02-21', NULL, '2', '2', 'A', 999000, NULL, "
            "NULL),"
            "('000104', '010101', '2025-06-01', '2025-06-10', '2025-06-09', '1', '1', 'B', "
            "12345000, NULL, NULL),"
            "('000105', '020201', '2025-06-01', '2025-06-10', NULL, '1', '1', 'A', 5000000, "
            "'123', '341');"));
    }

    void TearDown() override
    {
        w.reset();
        ui::setBusy(false);
    }

    frmBcoDiversos &window()
    {
        w = std::make_unique<frmBcoDiversos>();
        return *w;
    }

    // The window's fields of each remittance bank, as the record-level golden
    // files use them.
    void remittanceFields(frmBcoDiversos &f, const QString &bank)
    {
        f.txtRBanco->setText(bank);
        f.confereBanco();
        f.txtCedenteR->setText(q("Condomínio Edifício São João"));
        f.mskCpfR->setMaskedText(QString());
        f.mskCgcR->setMaskedText(q("11222333000181"));
        f.txtI1R->setText(q("1"));
        f.tdbDatagR->setDate(QDate(2025, 7, 15));
        if (bank == u"341") {
            f.txtCodAgR->setText(q("0057"));
            f.txtCodCedente->setText(q("12345-6"));
            f.mskCarteiraR->setMaskedText(q("109"));
        } else if (bank == u"422") {
            f.txtCodAgR->setText(q("1234"));
            f.txtCodCedente->setText(q("4567890"));
            f.txtNnR->setText(q("00000125"));
        } else {
            f.txtCodAgR->setText(q("0123"));
            f.txtCodCedente->setText(q("1234567"));
            f.txtConvenioR->setText(q("7"));
            f.mskCarteiraR->setMaskedText(q("5"));
        }
    }

    QStringList listed() const
    {
        QStringList codes;
        for (const QStringList &row : w->tdbPesq->rows())
            codes << row.at(0);
        return codes;
    }

    QString sent() const
    {
        QString s;
        for (const db::Row &r :
             c->query(q("SELECT codigo, codbco, nrbco, demisbco, barrabco FROM Recibos "
                        "ORDER BY codigo")))
            s += r.text(q("codigo")) + u':' + r.text(q("codbco")) + u':' + r.text(q("nrbco")) + u':'
                 + r.text(q("demisbco")) + u':' + r.text(q("barrabco")).left(4) + u' ';
        return s;
    }
};

TEST_F(BankRuns, SelectionStatesAndTheNotYetSentSwitch)
{
    frmBcoDiversos &f = window();
    EXPECT_TRUE(f.selecao().isEmpty());
    // Open and never sent: Null and the empty nosso número alike.
    f.cmdSelRec->click();
    EXPECT_EQ(listed(), (QStringList{q("000101"), q("000102"), q("000103")}));
    EXPECT_EQ(f.lblTotal->text(), q("R$ 2.184,40"));
    EXPECT_EQ(f.tdbPesq->rows().at(1).at(6), q("Maria Antônia Müller"));
    EXPECT_EQ(f.tdbPesq->rows().at(0).at(2), q("10/08/2025"));

    f.chkReemite->setChecked(true);
    f.cmdSelRec->click();
    EXPECT_EQ(listed(), (QStringList{q("000101"), q("000102"), q("000103"), q("000105")}));
    EXPECT_EQ(f.tdbPesq->rows().at(3).at(8), q("341"));

    f.optT->setChecked(true);
    f.cmdSelRec->click();
    EXPECT_EQ(listed().size(), 5);

    f.fraParSel->escolhe(0, q("Nr.Recibo"));
    f.fraParSel->txtDe[0]->setText(q("000102"));
    f.fraParSel->txtAt[0]->setText(q("000104"));
    f.fraParSel->escolhe(1, q("Tipo de Recibo"));
    f.fraParSel->txtDe[1]->setText(q("1"));
    f.fraParSel->txtAt[1]->setText(q("1"));
    f.cmdSelRec->click();
    EXPECT_EQ(listed(), (QStringList{q("000102"), q("000104")}));

    // Nothing found: the message; the list empties, the total and the kept
    // selection stay.
    const Selecao kept = f.selecao();
    f.optB->setChecked(true);
    f.chkReemite->setChecked(false);
    f.fraParSel->txtDe[0]->setText(q("000101"));
    f.fraParSel->txtAt[0]->setText(q("000101"));
    f.cmdSelRec->click();
    EXPECT_EQ(boxes->texts(), QStringList{msg::SemPrestacoes});
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_EQ(f.lblTotal->text(), q("R$ 2.084,50"));
    EXPECT_EQ(f.selecao().lista.params, kept.lista.params);

    f.cmdLimpaPesq->click();
    EXPECT_TRUE(f.selecao().isEmpty());
    EXPECT_TRUE(f.fraParSel->cmbCampo[0]->currentText().isEmpty());
}

TEST_F(BankRuns, SearchFollowsTheStoredFilterIntoTheReceiptField)
{
    frmBcoDiversos &f = window();
    ui::ModalScript modal;
    // No filter stored yet: the open receipts; the operator picks the third.
    modal.push([](QDialog *d) {
        auto *p = static_cast<frmPesqRec *>(d);
        p->tdbPesq->setCurrentRow(2);
        p->escolhe();
    });
    f.cmdPesquisar->click();
    EXPECT_EQ(modal.shownCount(), 1);
    EXPECT_EQ(f.txtNrRecibo->text(), q("000103"));

    // A stored filter that finds nothing: the message, the field unchanged.
    c->exec(q("UPDATE Parametros SET ppltiprec = 'B', pplitem0 = 'Nr.Recibo', ppltipcam0 = 'S', "
              "pplde0 = '000101', pplate0 = '000101', ppfrase = 'Recibos baixados'"));
    f.cmdPesquisar->click();
    EXPECT_EQ(boxes->texts(), QStringList{msg::SemRecibosFiltro});
    EXPECT_EQ(modal.shownCount(), 1);
    EXPECT_EQ(f.txtNrRecibo->text(), q("000103"));
}

struct RemittanceCase
{
    const char *bank;
    const char *golden;
};

class RemittanceRunGolden : public BankRuns, public ::testing::WithParamInterface<RemittanceCase>
{
};

TEST_P(RemittanceRunGolden, WritesTheFileAndMarksTheReceiptsSent)
{
    const RemittanceCase &k = GetParam();
    frmBcoDiversos &f = window();
    remittanceFields(f, q(k.bank));
    f.optInqRe->setChecked(true);
    f.cmdSelRec->click();
    ASSERT_EQ(listed().size(), 3);
    EXPECT_TRUE(f.cmdGerarR->isEnabled());
    f.cmdGerarR->click();
    ASSERT_EQ(boxes->shown().size(), 1) << boxes->texts().join(u'|').toStdString();
    EXPECT_EQ(boxes->shown()[0].text,
              q("Arquivo Finalizado, foram gerados 0003 recibos neste arquivo !"));
    EXPECT_EQ(boxes->shown()[0].title, q("Finalização..."));

    const QString path = folder.file(q("SANTR007.TXT"));
    EXPECT_EQ(f.arquivoRemessa(), path);
    const QByteArray bytes = readFile(path);
    EXPECT_EQ(bytes, readFile(QStringLiteral(QV_BANK_DATA_DIR) + QString::fromLatin1(k.golden)));
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_EQ(lines.size(), 6);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(lines.at(i).size(), 401);
        EXPECT_EQ(lines.at(i).mid(394, 6), QByteArray::number(i + 1).rightJustified(6, '0'));
    }
    // The rented unit's tenant pays; the others' owners.
    EXPECT_TRUE(bytes.contains("Ana Lucia Ozturk"));
    EXPECT_TRUE(bytes.contains("Jose D Avila Conceicao"));

    // Every receipt of the file carries the codes; the others are untouched.
    for (const char *codigo : {"000101", "000102", "000103"}) {
        const auto r = c->first(q("SELECT * FROM Recibos WHERE codigo = ?"), {q(codigo)});
        EXPECT_EQ(r->text(q("codbco")), q(k.bank)) << codigo;
        EXPECT_EQ(r->date(q("demisbco")), QDate(2025, 7, 15)) << codigo;
        EXPECT_EQ(r->text(q("barrabco")).size(), 44) << codigo;
        EXPECT_EQ(r->text(q("lindigbco")).size(), 54) << codigo;
        EXPECT_FALSE(r->text(q("nrbco")).isEmpty()) << codigo;
    }
    EXPECT_TRUE(c->scalar(q("SELECT codbco FROM Recibos WHERE codigo = '000104'")).isNull());
    // The run ends with the save of the parameters; Safra's counter moved on.
    EXPECT_EQ(c->scalar(q("SELECT RBanco FROM Parametros")).toString(), q(k.bank));
    if (k.bank == std::string("422")) {
        EXPECT_EQ(c->scalar(q("SELECT RitauNn FROM Parametros")).toString(), q("00000128"));
    }

    // Sent receipts leave the next "not yet sent" selection.
    boxes->clear();
    f.cmdSelRec->click();
    EXPECT_EQ(boxes->texts(), QStringList{msg::SemPrestacoes});
}

INSTANTIATE_TEST_SUITE_P(Banks, RemittanceRunGolden,
                         ::testing::Values(RemittanceCase{"341", "run_itau.txt"},
                                           RemittanceCase{"422", "run_safra.txt"},
                                           RemittanceCase{"151", "run_nossacaixa.txt"}),
                         [](const auto &info) { return std::string(info.param.bank); });

TEST_F(BankRuns, MissingUnitOrRefusalLeavesDatabaseAndOldFileUnchanged)
{
    const QString path = folder.file(q("SANTR007.TXT"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("arquivo anterior\r\n");
    }
    frmBcoDiversos &f = window();
    remittanceFields(f, q("341"));
    f.cmdSelRec->click();
    const QString before = sent();
    const QString parametros = c->scalar(q("SELECT RBanco FROM Parametros")).toString();
    c->exec(q("DELETE FROM Aptos WHERE codigo = '020201'"));

    boxes->push(ui::Answer::Yes); // overwrite the old file
    f.cmdGerarR->click();
    ASSERT_EQ(boxes->shown().size(), 2);
    EXPECT_EQ(boxes->shown()[0].text, msg::Sobregrava);
    EXPECT_EQ(boxes->shown()[1].text,
              q("O Apto 020201  não foi localizado, geração abortada, verifique !"));
    EXPECT_EQ(boxes->shown()[1].title, q("Atenção !"));
    EXPECT_EQ(readFile(path), QByteArray("arquivo anterior\r\n"));
    EXPECT_EQ(sent(), before);
    EXPECT_EQ(c->scalar(q("SELECT RBanco FROM Parametros")).toString(), parametros);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).filter(q("SANTR")),
              QStringList{q("SANTR007.TXT")});

    // A receipt the bank cannot take (no due date) refuses the run the same way.
    boxes->clear();
    c->exec(q("UPDATE Recibos SET codap = '010101' WHERE codigo = '000103'"));
    c->exec(q("UPDATE Recibos SET dvencto = NULL WHERE codigo = '000102'"));
    boxes->push(ui::Answer::Yes);
    f.cmdGerarR->click();
    ASSERT_EQ(boxes->shown().size(), 2);
    EXPECT_TRUE(boxes->shown()[1].text.contains(q("000102")))
        << boxes->shown()[1].text.toStdString();
    EXPECT_EQ(readFile(path), QByteArray("arquivo anterior\r\n"));
    EXPECT_EQ(sent(), before);

    // No to the overwrite question: nothing happens at all.
    boxes->clear();
    boxes->push(ui::Answer::No);
    f.cmdGerarR->click();
    EXPECT_EQ(boxes->shown().size(), 1);

    // A name with a folder in it is refused.
    boxes->clear();
    f.txtNomeR->setText(q("../SANTR007"));
    f.cmdGerarR->click();
    EXPECT_EQ(boxes->texts(), QStringList{msg::NomeArquivoInvalido});
}

// A remittance refused for a payer's text names the receipt, the unit and the
// field, and shows no icon, as the bank checks do; nothing is written.
TEST_F(BankRuns, RefusedRemittanceNamesReceiptUnitAndField)
{
    c->exec(q("UPDATE Aptos SET bairropro = ? WHERE codigo = '020201'"), {q("Vila \u2713")});
    frmBcoDiversos &f = window();
    remittanceFields(f, q("341"));
    f.cmdSelRec->click();
    const QString before = sent();
    boxes->clear();
    f.cmdGerarR->click();
    ASSERT_EQ(boxes->shown().size(), 1);
    EXPECT_EQ(boxes->shown()[0].text,
              q("Recibo 000103: o campo Bairro do sacado do Apto 020201 tem um caractere que o "
                "banco não aceita (\"\u2713\", U+2713), corrija o cadastro da unidade !"));
    EXPECT_EQ(boxes->shown()[0].icon, ui::Icon::None);
    EXPECT_EQ(boxes->shown()[0].title, q("Atenção..."));
    EXPECT_EQ(sent(), before);
    EXPECT_FALSE(QFile::exists(folder.file(q("SANTR007.TXT"))));
}

TEST_F(BankRuns, BarcodeRunStoresEachReceiptsCodes)
{
    frmBcoDiversos &f = window();
    f.txtRBanco->setText(q("237"));
    f.confereBanco();
    f.txtCodAgR->setText(q("1234"));
    f.txtCodCedente->setText(q("1234567"));
    f.mskCarteiraR->setMaskedText(q("09"));
    f.tdbDatagR->setDate(QDate(2025, 7, 15));
    EXPECT_TRUE(f.cmdCalcBarraG->isEnabled());
    EXPECT_FALSE(f.cmdGerarR->isEnabled());

    f.cmdCalcBarraG->click();
    EXPECT_EQ(boxes->texts(), QStringList{msg::FaltaSelecao});

    boxes->clear();
    f.cmdSelRec->click();
    f.cmdCalcBarraG->click();
    EXPECT_EQ(boxes->texts(), QStringList{msg::BarrasCalculadas});
    const SlipBankParams p{q("237"), q("1234"), q("1234567"), QString(), q("09_")};
    for (const db::Row &r : c->query(q("SELECT * FROM Recibos WHERE codigo <= '000103'"))) {
        const auto expected =
            slipCodes(p, {r.text(q("codigo")), r.date(q("dvencto")), r.money(q("vtotal"))});
        ASSERT_TRUE(expected.ok());
        EXPECT_EQ(r.text(q("nrbco")), expected->nossoNumero);
        EXPECT_EQ(r.text(q("barrabco")), expected->barcode);
        EXPECT_EQ(r.text(q("lindigbco")), expected->typeableLine);
        EXPECT_EQ(r.text(q("codbco")), q("237"));
        EXPECT_EQ(r.date(q("demisbco")), QDate(2025, 7, 15));
    }
    EXPECT_EQ(c->scalar(q("SELECT nrbco FROM Recibos WHERE codigo = '000101'")).toString(),
              q("09/00000000101-")
                  + c->scalar(q("SELECT substr(nrbco, 16) FROM Recibos WHERE "
                                "codigo = '000101'"))
                        .toString());

    // "Calcula Barra": that receipt alone, and the kept selection still
    // carries the unit's columns for a print after it.
    boxes->clear();
    f.txtNrRecibo->setText(q("104"));
    f.cmdCalcBarra->click();
    EXPECT_EQ(boxes->texts(), QStringList{msg::BarrasCalculadas});
    EXPECT_EQ(c->scalar(q("SELECT codbco FROM Recibos WHERE codigo = '000104'")).toString(),
              q("237"));
    const db::Rows one = f.selecao().lista.run(*c);
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0].text(q("Nome")), q("José D'Ávila Conceição"));

    // 001 without a 7-character convênio: refused before anything is written.
    boxes->clear();
    f.txtRBanco->setText(q("001"));
    f.confereBanco();
    f.mskCarteiraR->setMaskedText(q("18"));
    f.txtConvenioR->setText(q("12345"));
    const QString before = sent();
    f.cmdCalcBarra->click();
    EXPECT_EQ(boxes->texts(), QStringList{msg::Convenio001});
    EXPECT_EQ(sent(), before);

    // A remittance bank has no barcode run.
    boxes->clear();
    f.txtRBanco->setText(q("341"));
    f.Gerar_Barras();
    EXPECT_EQ(boxes->texts(), QStringList{msg::UtilizaRemessa});
}

} // namespace

// Another station reading the receipts while the run commits: the commit
// waits and gives up, the receipts stay unmarked and the file the run had put
// in place gives way to the old one again.
TEST_F(BankRuns, RemittanceWhoseReceiptsCannotCommitKeepsTheOldFile)
{
    const QString path = folder.file(q("SANTR007.TXT"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("arquivo anterior\r\n");
    }
    frmBcoDiversos &f = window();
    remittanceFields(f, q("341"));
    f.cmdSelRec->click();
    const QString before = sent();

    db::Connection outra(gConexao);
    outra.execRaw(q("BEGIN"));
    ASSERT_EQ(outra.query(q("SELECT codigo FROM Recibos")).size(), 5);
    boxes->push(ui::Answer::Yes); // overwrite the old file
    f.cmdGerarR->click();
    outra.execRaw(q("ROLLBACK"));

    ASSERT_EQ(boxes->shown().size(), 2);
    EXPECT_EQ(boxes->shown()[1].title, q("Erro"));
    EXPECT_EQ(readFile(path), QByteArray("arquivo anterior\r\n"));
    EXPECT_EQ(sent(), before);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).filter(q("SANTR")),
              QStringList{q("SANTR007.TXT")});
}

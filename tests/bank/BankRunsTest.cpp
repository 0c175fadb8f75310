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
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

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
    // Worked out by hand from the bank's rules (agency 1234, carteira 09,
    // account 1234567): the nosso número 09/<receipt in 11 digits>-<modulo 11
    // digit>; the free field 1234 09 00, the receipt's last 9 of those 11
    // digits, 1234567 and 0; the factor from 7 October 1997 (22/02/2025
    // starts again at 1000); the amount in centavos in 10 digits; the general
    // digit by the FEBRABAN modulo 11 rule; the line's three modulo 10 digits.
    const struct
    {
        const char *codigo, *nrbco, *barrabco, *lindigbco;
    } esperados[] = {
        {"000101", "09/00000000101-8", "23791116900001234501234090000000010112345670",
         "23791.23405 90000.000019 01123.456707 1 11690000123450"},
        {"000102", "09/00000000102-6", "23792100000000850001234090000000010212345670",
         "23791.23405 90000.000019 02123.456705 2 10000000085000"},
        {"000103", "09/00000000103-4", "23791999900000099901234090000000010312345670",
         "23791.23405 90000.000019 03123.456703 1 99990000009990"},
    };
    for (const auto &e : esperados) {
        const auto r = c->first(q("SELECT * FROM Recibos WHERE codigo = ?"), {q(e.codigo)});
        ASSERT_TRUE(r) << e.codigo;
        EXPECT_EQ(r->text(q("nrbco")), q(e.nrbco)) << e.codigo;
        EXPECT_EQ(r->text(q("barrabco")), q(e.barrabco)) << e.codigo;
        EXPECT_EQ(r->text(q("lindigbco")), q(e.lindigbco)) << e.codigo;
        EXPECT_EQ(r->text(q("codbco")), q("237")) << e.codigo;
        EXPECT_EQ(r->date(q("demisbco")), QDate(2025, 7, 15)) << e.codigo;
    }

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

namespace {

RemittanceParams itau()
{
    RemittanceParams p;
    p.bank = q("341");
    p.agency = q("0057");
    p.account = q("12345-6");
    p.companyName = q("Condomínio Edifício São João");
    p.cpf = q("___.___.___-__");
    p.cnpj = q("11.222.333/0001-81");
    p.carteira = q("109");
    p.species = q("05 Recibo");
    p.instruction1 = q("1");
    p.generationDate = QDate(2025, 7, 15);
    return p;
}

Selecao abertosNaoEnviados()
{
    billing::ReceiptFilter f;
    f.onlyNotSentToBank = true;
    return selectionOf(f);
}

// The receipt numbers of an Itaú file's detail records (positions 38-43).
QStringList recibosDoArquivo(const QByteArray &bytes)
{
    QStringList codes;
    for (const QByteArray &line : bytes.split('\n'))
        if (line.startsWith('1') && line.size() >= 43)
            codes << QString::fromLatin1(line.mid(37, 6));
    return codes;
}

// Files of the run beside the remittance file and the database (temporary,
// backup, marker): none may stay once a run is settled.
QStringList sobras(const QString &folder)
{
    QStringList s;
    for (const QString &f : QDir(folder).entryList(QDir::Files))
        if (f.startsWith(u"SANTR007.TXT.") || f.endsWith(u"-remessa"))
            s << f;
    return s;
}

struct Parada
{
};

} // namespace

// Another station settles, deletes, sends and alters receipts of the
// selection while the run computes: read again inside the write transaction,
// they are left out of the file (which is built again without them) and
// named in one message; the one receipt still as it was is sent.
TEST_F(BankRuns, ReceiptsChangedByAnotherStationDuringTheRunAreLeftOut)
{
    c->execRaw(q("INSERT INTO Recibos (codigo, codap, demis, dvencto, Tipcob, Tipbolbco, "
                 "situacao, vtotal) VALUES ('000106', '010101', '2025-07-01', '2025-08-10', '1', "
                 "'1', 'A', 1000000), ('000107', '010101', '2025-07-01', '2025-08-10', '1', '1', "
                 "'A', 2000000)"));
    const QString path = folder.file(q("SANTR007.TXT"));
    const auto outraEstacao = [this](RunStep s) {
        if (s != RunStep::Read)
            return;
        db::Connection outra(gConexao);
        outra.exec(q("UPDATE Recibos SET situacao = 'B', drecbto = '2025-07-14' WHERE codigo = "
                     "'000101'"));
        outra.exec(q("DELETE FROM Recibos WHERE codigo = '000102'"));
        outra.exec(q("UPDATE Recibos SET nrbco = '00000103', codbco = '341', demisbco = "
                     "'2025-07-14' WHERE codigo = '000103'"));
        outra.exec(q("UPDATE Recibos SET vtotal = 1100000 WHERE codigo = '000106'"));
    };
    const auto r =
        runRemittance(*c, itau(), false, abertosNaoEnviados().recibos, path, false, outraEstacao);
    ASSERT_TRUE(std::holds_alternative<RemittanceRun>(r));
    const RemittanceRun &feito = std::get<RemittanceRun>(r);
    EXPECT_EQ(feito.receipts, 1);
    EXPECT_EQ(leftOutMessage(feito.leftOut, true),
              q("4 recibo(s) mudaram em outra estação durante a geração e ficaram fora do "
                "arquivo remessa: 000101 baixado, 000102 excluído, 000103 enviado, 000106 "
                "alterado."));
    const QByteArray bytes = readFile(path);
    EXPECT_EQ(recibosDoArquivo(bytes), QStringList{q("000107")});
    EXPECT_EQ(bytes.split('\n').size(), 4); // header, one detail, trailer
    // Only the receipt in the file carries this run's marks.
    EXPECT_EQ(c->scalar(q("SELECT group_concat(codigo) FROM Recibos WHERE demisbco = "
                          "'2025-07-15'"))
                  .toString(),
              q("000107"));
    EXPECT_EQ(c->scalar(q("SELECT nrbco FROM Recibos WHERE codigo = '000103'")).toString(),
              q("00000103"));
    EXPECT_EQ(sobras(folder.path()), QStringList());

    // Everything changed: no file, nothing marked.
    c->exec(q("UPDATE Recibos SET nrbco = NULL, codbco = NULL, demisbco = NULL WHERE codigo = "
              "'000107'"));
    QFile::remove(path);
    const auto nada = runRemittance(
        *c, itau(), false, abertosNaoEnviados().recibos, path, false, [this](RunStep s) {
            if (s == RunStep::Read)
                db::Connection(gConexao).exec(q("DELETE FROM Recibos WHERE codigo IN "
                                                "('000106', '000107')"));
        });
    ASSERT_TRUE(std::holds_alternative<RemittanceRun>(nada));
    EXPECT_EQ(std::get<RemittanceRun>(nada).receipts, 0);
    EXPECT_EQ(std::get<RemittanceRun>(nada).leftOut.size(), 2);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(sobras(folder.path()), QStringList());
}

// The barcode run the same way: a receipt settled or sent meanwhile keeps
// what the other station stored.
TEST_F(BankRuns, BarcodeRunLeavesOutWhatAnotherStationChanged)
{
    const SlipBankParams p{q("237"), q("1234"), q("1234567"), QString(), q("09_")};
    const auto r = runBarcodes(
        *c, p, false, abertosNaoEnviados().recibos, QDate(2025, 7, 15), [this](RunStep s) {
            if (s != RunStep::Read)
                return;
            db::Connection outra(gConexao);
            outra.exec(q("UPDATE Recibos SET situacao = 'B' WHERE codigo "
                         "= '000101'"));
            outra.exec(q("UPDATE Recibos SET nrbco = '9', codbco = '341' "
                         "WHERE codigo = '000103'"));
        });
    ASSERT_TRUE(std::holds_alternative<BarcodeRun>(r));
    const BarcodeRun &feito = std::get<BarcodeRun>(r);
    EXPECT_EQ(feito.receipts, 1);
    EXPECT_EQ(leftOutMessage(feito.leftOut, false),
              q("2 recibo(s) mudaram em outra estação durante a geração e ficaram sem código de "
                "barras: 000101 baixado, 000103 enviado."));
    EXPECT_EQ(
        c->scalar(q("SELECT group_concat(codigo) FROM Recibos WHERE codbco = '237'")).toString(),
        q("000102"));
    EXPECT_EQ(c->scalar(q("SELECT nrbco FROM Recibos WHERE codigo = '000103'")).toString(), q("9"));
}

// The remittance run stopped after each of its disk steps, as a killed
// program would stop: the marks roll back with the transaction (or have
// landed), and the next opening of the bank window finishes or undoes the
// run. File and marks then agree, and the previous file is never lost.
struct Interrupcao
{
    RunStep step;
    bool previousFile;
    const char *name;
};

class RemittanceStopped : public BankRuns, public ::testing::WithParamInterface<Interrupcao>
{
protected:
    const QByteArray anterior{"arquivo anterior\r\n"};

    // The previous remittance under the file's name, where the case has one.
    void escreveAnterior(const QString &path)
    {
        if (!GetParam().previousFile)
            return;
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(anterior);
    }

    // The next opening of the bank window settles the stopped run and says
    // so: file and marks agree, nothing is left beside them, and a run that
    // had not landed leaves the previous file and marks as they were.
    void confereProximaAbertura(const QString &path, const QString &before)
    {
        const Interrupcao &k = GetParam();
        frmBcoDiversos &f = window();
        ASSERT_TRUE(f.carregado());
        const bool landed = k.step == RunStep::Committed;
        const PendingRemittance esperado{landed ? PendingRemittance::Outcome::Finished
                                                : PendingRemittance::Outcome::Undone,
                                         QFileInfo(path).absoluteFilePath()};
        EXPECT_EQ(boxes->texts(), QStringList{pendingRemittanceMessage(esperado)});
        EXPECT_EQ(sobras(folder.path()), QStringList());

        const QStringList marcados =
            c->scalar(q("SELECT group_concat(codigo) FROM (SELECT codigo FROM Recibos WHERE "
                        "demisbco = '2025-07-15' ORDER BY codigo)"))
                .toString()
                .split(u',', Qt::SkipEmptyParts);
        if (landed) {
            const QByteArray bytes = readFile(path);
            EXPECT_EQ(recibosDoArquivo(bytes),
                      (QStringList{q("000101"), q("000102"), q("000103")}));
            EXPECT_EQ(marcados, recibosDoArquivo(bytes));
        } else {
            EXPECT_EQ(sent(), before);
            EXPECT_TRUE(marcados.isEmpty());
            if (k.previousFile)
                EXPECT_EQ(readFile(path), anterior);
            else
                EXPECT_FALSE(QFileInfo::exists(path));
        }
    }
};

TEST_P(RemittanceStopped, FileAndMarksAgreeAfterTheNextOpening)
{
    const Interrupcao &k = GetParam();
    const QString path = folder.file(q("SANTR007.TXT"));
    ASSERT_NO_FATAL_FAILURE(escreveAnterior(path));
    const QString before = sent();

    EXPECT_THROW(runRemittance(*c, itau(), false, abertosNaoEnviados().recibos, path, true,
                               [&k](RunStep s) {
                                   if (s == k.step)
                                       throw Parada{};
                               }),
                 Parada);
    // The marker beside the database names the run until it is settled.
    EXPECT_TRUE(QFileInfo::exists(pendingRemittanceMarker(c->path())));

    ASSERT_NO_FATAL_FAILURE(confereProximaAbertura(path, before));
    // Settled once: a second opening finds nothing to do.
    boxes->clear();
    window();
    EXPECT_TRUE(boxes->texts().isEmpty());
}

// The same stops as a real kill -9: a child process runs the remittance on
// its own connection and is killed at the step, leaving a hot journal, the
// marker and the files exactly as they were at that instant.
TEST_P(RemittanceStopped, KilledProcessIsSettledAtTheNextOpening)
{
    const Interrupcao &k = GetParam();
    const QString path = folder.file(q("SANTR007.TXT"));
    ASSERT_NO_FATAL_FAILURE(escreveAnterior(path));
    const QString before = sent();
    const RunStep parada = k.step;
    const QString conexao = gConexao;
    const Selecao selecao = abertosNaoEnviados();
    const pid_t filho = ::fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        db::Connection propria(conexao);
        runRemittance(propria, itau(), false, selecao.recibos, path, true, [parada](RunStep s) {
            if (s == parada)
                ::raise(SIGKILL);
        });
        ::_exit(3); // the step never came
    }
    int estado = 0;
    ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
    ASSERT_TRUE(WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL) << estado;

    ASSERT_NO_FATAL_FAILURE(confereProximaAbertura(path, before));
}

INSTANTIATE_TEST_SUITE_P(
    Steps, RemittanceStopped,
    ::testing::Values(Interrupcao{RunStep::TempWritten, true, "TempWritten"},
                      Interrupcao{RunStep::TempWritten, false, "TempWrittenNoPrevious"},
                      Interrupcao{RunStep::OldSetAside, true, "OldSetAside"},
                      Interrupcao{RunStep::NewInPlace, true, "NewInPlace"},
                      Interrupcao{RunStep::NewInPlace, false, "NewInPlaceNoPrevious"},
                      Interrupcao{RunStep::BeforeCommit, true, "BeforeCommit"},
                      Interrupcao{RunStep::Committed, true, "Committed"},
                      Interrupcao{RunStep::Committed, false, "CommittedNoPrevious"}),
    [](const auto &info) { return std::string(info.param.name); });

// A file another station wrote under the same name during the run (after this
// operator was asked nothing, as there was none) is never replaced unasked.
TEST_F(BankRuns, FileWrittenByAnotherStationDuringTheRunIsKept)
{
    const QString path = folder.file(q("SANTR007.TXT"));
    const QString before = sent();
    const auto r = runRemittance(*c, itau(), false, abertosNaoEnviados().recibos, path, false,
                                 [&path](RunStep s) {
                                     if (s != RunStep::Read)
                                         return;
                                     QFile outro(path);
                                     ASSERT_TRUE(outro.open(QIODevice::WriteOnly));
                                     outro.write("da outra estação\r\n");
                                 });
    ASSERT_TRUE(std::holds_alternative<RunError>(r));
    EXPECT_TRUE(std::get<RunError>(r).message.contains(q("foi criado em outra estação")));
    EXPECT_EQ(readFile(path), QByteArray("da outra estação\r\n"));
    EXPECT_EQ(sent(), before);
    EXPECT_EQ(sobras(folder.path()), QStringList());
}

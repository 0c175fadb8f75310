#include "bank/BankRuns.h"

#include "QStringPrinter.h"
#include "bank/frmBcoDiversos.h"
#include "billing/ReceiptFilterRows.h"
#include "billing/frmPesqRec.h"
#include "platform/db/Database.h"
#include "platform/db/WholeFile.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MaskedEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PickCombo.h"
#include "platform/ui/SortableList.h"
#include "shell/ModGeral.h"
#include "support/FileInstants.h"
#include "support/Remessa.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <memory>
#include <mutex>
#include <sched.h>
#include <string_view>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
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

    // The window's fields of a Bradesco barcode run.
    void barcodeFields(frmBcoDiversos &f)
    {
        f.txtRBanco->setText(q("237"));
        f.confereBanco();
        f.txtCodAgR->setText(q("1234"));
        f.txtCodCedente->setText(q("1234567"));
        f.mskCarteiraR->setMaskedText(q("09"));
        f.tdbDatagR->setDate(QDate(2025, 7, 15));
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

// What may not be replaced under the chosen name is refused before the
// overwrite question, in the run's own words, and nothing is sent.
TEST_F(BankRuns, TheWindowRefusesANameItMayNotReplaceBeforeAskingToReplaceIt)
{
    const QString path = folder.file(q("SANTR007.TXT"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0666), 0);
    frmBcoDiversos &f = window();
    remittanceFields(f, q("341"));
    f.cmdSelRec->click();
    const QString before = sent();
    boxes->clear();
    f.cmdGerarR->click();
    ASSERT_EQ(boxes->shown().size(), 1);
    EXPECT_EQ(boxes->shown()[0].text,
              q("Não foi possível gravar o arquivo \"%1\": o nome não é um arquivo comum, e sim "
                "um canal de comunicação (pipe).")
                  .arg(QDir::toNativeSeparators(path)));
    EXPECT_EQ(boxes->shown()[0].icon, ui::Icon::None);
    EXPECT_EQ(sent(), before);
    struct stat st;
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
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
    barcodeFields(f);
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
        if (f.startsWith(u"SANTR007.TXT.") || f.contains(u"-remessa"))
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
    const auto r = runRemittance(*c, qvtest::itauParams(), false, abertosNaoEnviados().recibos,
                                 path, false, outraEstacao);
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
    const auto nada =
        runRemittance(*c, qvtest::itauParams(), false, abertosNaoEnviados().recibos, path, false,
                      [this](RunStep s) {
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

// Each receipt the file sends keeps the payer its own record registers (the
// letter, name, document and address), also when a receipt before it was
// left out and the file was built again without it.
TEST_F(BankRuns, EachReceiptKeepsThePayerOfItsOwnRecord)
{
    const QString path = folder.file(q("SANTR007.TXT"));
    const auto r = runRemittance(
        *c, qvtest::itauParams(), true, abertosNaoEnviados().recibos, path, false, [](RunStep s) {
            if (s == RunStep::Read)
                db::Connection(gConexao).exec(q("DELETE FROM Recibos WHERE codigo = '000101'"));
        });
    ASSERT_TRUE(std::holds_alternative<RemittanceRun>(r));
    EXPECT_EQ(std::get<RemittanceRun>(r).leftOut.size(), 1);
    QMap<QString, QByteArray> registros;
    for (const QByteArray &line : readFile(path).split('\n'))
        if (line.startsWith('1'))
            registros.insert(QString::fromLatin1(line.mid(37, 6)), line);
    const struct
    {
        const char *codigo, *letra, *nome, *cpf, *endereco, *noArquivo[3];
    } esperados[] = {
        {"000102",
         "I",
         "Ana Lúcia Öztürk",
         "012.345.678-01",
         "Travessa Ê",
         {"Ana Lucia Ozturk", "01234567801", "Travessa E,7-A"}},
        {"000103",
         "P",
         "Carlos Émerson",
         "111.222.333-96",
         "Rua das Flores",
         {"Carlos Emerson", "11122233396", "Rua das Flores,9"}},
    };
    ASSERT_EQ(registros.keys(), (QStringList{q("000102"), q("000103")}));
    for (const auto &e : esperados) {
        SCOPED_TRACE(e.codigo);
        const auto row = c->first(q("SELECT * FROM Recibos WHERE codigo = ?"), {q(e.codigo)});
        ASSERT_TRUE(row);
        EXPECT_EQ(row->text(q("sacadobco")), q(e.letra));
        EXPECT_EQ(row->text(q("sacadonomebco")), q(e.nome));
        EXPECT_EQ(row->text(q("sacadodocbco")), q(e.cpf));
        EXPECT_EQ(row->text(q("sacadoendbco")), q(e.endereco));
        for (const char *t : e.noArquivo)
            EXPECT_TRUE(registros.value(q(e.codigo)).contains(t)) << t;
    }
}

// The barcode run the same way: a receipt settled or sent meanwhile keeps
// what the other station stored.
TEST_F(BankRuns, BarcodeRunLeavesOutWhatAnotherStationChanged)
{
    const SlipBankParams p{q("237"), q("1234"), q("1234567"), QString(), q("09_")};
    const auto r = runBarcodes(*c, p, false, abertosNaoEnviados().recibos, QDate(2025, 7, 15),
                               [this](RunStep s) {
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

namespace {

// A station as a machine of its own: its host name, and its own drives
// mounted where it sees them (each drive a folder of the test's tree), so
// that two stations see different folders under one path, as two machines do.
struct Maquina
{
    QString host;
    QList<std::pair<QString, QString>> discos; // the drive's folder, and where this station sees it
};

// Makes this process that station: a mount and host namespace of its own.
// False when the system allows no namespaces here.
bool tornaSe(const Maquina &m)
{
    if (::unshare(CLONE_NEWNS | CLONE_NEWUTS) != 0
        || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    for (const auto &[disco, onde] : m.discos)
        if (::mount(QFile::encodeName(disco).constData(), QFile::encodeName(onde).constData(),
                    nullptr, MS_BIND, nullptr)
            != 0)
            return false;
    const QByteArray host = m.host.toUtf8();
    return ::sethostname(host.constData(), size_t(host.size())) == 0;
}

// Why the system gives this test no stations here (the words of its skip),
// told by the error of the step it refused; empty when it gives them. An
// error that is no refusal is a fault of the test.
QString semMaquinas()
{
    int canal[2];
    if (::pipe2(canal, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe2: " << ::strerrorname_np(errno);
        return {};
    }
    const pid_t filho = ::fork();
    if (filho == 0) {
        int recusa[2] = {0, 0};
        if (::unshare(CLONE_NEWNS | CLONE_NEWUTS) != 0)
            recusa[0] = 1, recusa[1] = errno;
        else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            recusa[0] = 2, recusa[1] = errno;
        ::_exit(::write(canal[1], recusa, sizeof recusa) == ssize_t(sizeof recusa) ? 0 : 1);
    }
    ::close(canal[1]);
    int recusa[2] = {-1, 0};
    const bool lida =
        filho > 0 && ::read(canal[0], recusa, sizeof recusa) == ssize_t(sizeof recusa);
    ::close(canal[0]);
    if (filho > 0)
        ::waitpid(filho, nullptr, 0);
    const int erro = recusa[1];
    QString porque;
    if (lida && recusa[0] == 1
        && (erro == EPERM || erro == EINVAL || erro == ENOSPC || erro == EUSERS))
        porque = q("o sistema não dá a este teste espaços de montagem e de nome de máquina "
                   "próprios para fazer as estações (unshare: %1)")
                     .arg(QString::fromLatin1(::strerrorname_np(erro)));
    else if (lida && recusa[0] == 2)
        porque = qvtest::privateMountsRefused(erro);
    if (!lida || (recusa[0] != 0 && porque.isEmpty()))
        ADD_FAILURE() << "the stations could not be made: step " << recusa[0] << ", "
                      << (erro ? ::strerrorname_np(erro) : "?");
    return porque;
}

// The remittance of the open receipts not yet sent run by a process of its
// own on its own connection, as another station runs it (on that machine,
// when given); afterStep runs in that process. It ends with 0 when the run
// wrote its file. The child's id.
pid_t remessaEmOutroProcesso(const QString &path, const std::function<void(RunStep)> &afterStep,
                             const Maquina *maquina = nullptr)
{
    const QString conexao = gConexao;
    const Selecao selecao = abertosNaoEnviados();
    const pid_t filho = ::fork();
    if (filho == 0) {
        if (maquina && !tornaSe(*maquina))
            ::_exit(6);
        db::Connection propria(conexao);
        const auto r = runRemittance(propria, qvtest::itauParams(), false, selecao.recibos, path,
                                     true, afterStep);
        ::_exit(std::holds_alternative<RemittanceRun>(r) ? 0 : 5);
    }
    return filho;
}

// That run held at a step until released; depois runs in that process
// after each step.
class RemessaRetida
{
public:
    RemessaRetida(const QString &path, RunStep parada,
                  const std::function<void(RunStep)> &depois = {})
    {
        if (::pipe(m_chegou) != 0 || ::pipe(m_segue) != 0)
            return;
        const int chegou = m_chegou[1], segue = m_segue[0];
        m_filho = remessaEmOutroProcesso(path, [=](RunStep s) {
            char b = 0;
            if (s == parada && (::write(chegou, &b, 1) != 1 || ::read(segue, &b, 1) != 1))
                ::_exit(4);
            if (depois)
                depois(s);
        });
    }
    ~RemessaRetida()
    {
        for (const int fd : {m_chegou[0], m_chegou[1], m_segue[0], m_segue[1]})
            if (fd >= 0)
                ::close(fd);
    }
    RemessaRetida(const RemessaRetida &) = delete;
    RemessaRetida &operator=(const RemessaRetida &) = delete;

    // Waits until the run is at its step.
    bool chegou()
    {
        char b = 0;
        return m_filho > 0 && ::read(m_chegou[0], &b, 1) == 1;
    }
    bool solta()
    {
        const char b = 0;
        return ::write(m_segue[1], &b, 1) == 1;
    }
    // Whether the run ended having written its file.
    bool terminouBem()
    {
        int estado = 0;
        return ::waitpid(m_filho, &estado, 0) == m_filho && WIFEXITED(estado)
               && WEXITSTATUS(estado) == 0;
    }

private:
    int m_chegou[2] = {-1, -1}, m_segue[2] = {-1, -1};
    pid_t m_filho = -1;
};

} // namespace

namespace {

// The remittance run killed (kill -9) at a step in a process of its own (on
// that machine, when given).
void mataNoPasso(const QString &path, RunStep parada, const Maquina *maquina = nullptr)
{
    const pid_t filho = remessaEmOutroProcesso(
        path,
        [parada](RunStep s) {
            if (s == parada)
                ::raise(SIGKILL);
        },
        maquina);
    ASSERT_GE(filho, 0);
    int estado = 0;
    ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
    ASSERT_TRUE(WIFSIGNALED(estado) && WTERMSIG(estado) == SIGKILL) << estado;
}

} // namespace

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

    // The run killed (kill -9) at the case's step in a process of its own,
    // on its own connection: a hot journal, the marker and the files stay
    // exactly as they were at that instant.
    void mortaNoPasso(const QString &path) { mataNoPasso(path, GetParam().step); }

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
        const bool landed = k.step >= RunStep::Committed;
        PendingRemittance esperado;
        esperado.outcome =
            landed ? PendingRemittance::Outcome::Finished : PendingRemittance::Outcome::Undone;
        esperado.path = QFileInfo(path).absoluteFilePath();
        esperado.hadPrevious = k.previousFile;
        EXPECT_EQ(boxes->texts(), QStringList{pendingRemittanceMessage(esperado)});
        EXPECT_EQ(sobras(QFileInfo(path).absolutePath()), QStringList());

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

    EXPECT_THROW(runRemittance(*c, qvtest::itauParams(), false, abertosNaoEnviados().recibos, path,
                               true,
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
    const QString path = folder.file(q("SANTR007.TXT"));
    ASSERT_NO_FATAL_FAILURE(escreveAnterior(path));
    const QString before = sent();
    ASSERT_NO_FATAL_FAILURE(mortaNoPasso(path));

    ASSERT_NO_FATAL_FAILURE(confereProximaAbertura(path, before));
}

namespace {

// Every step after which a run can be stopped while its marker stands.
const Interrupcao Paradas[] = {
    {RunStep::MarkerWritten, true, "MarkerWritten"},
    {RunStep::MarkerWritten, false, "MarkerWrittenNoPrevious"},
    {RunStep::TempWritten, true, "TempWritten"},
    {RunStep::TempWritten, false, "TempWrittenNoPrevious"},
    {RunStep::OldSetAside, true, "OldSetAside"},
    {RunStep::NewInPlace, true, "NewInPlace"},
    {RunStep::NewInPlace, false, "NewInPlaceNoPrevious"},
    {RunStep::BeforeCommit, true, "BeforeCommit"},
    {RunStep::Committed, true, "Committed"},
    {RunStep::Committed, false, "CommittedNoPrevious"},
    {RunStep::OldRemoved, true, "OldRemoved"},
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Steps, RemittanceStopped, ::testing::ValuesIn(Paradas),
                         [](const auto &info) { return std::string(info.param.name); });

// A print's receipts read again by number: those deleted, or no longer in
// the state the selection asked for, are left out and named; the others come
// as they stand now, with the list's columns or the receipt's alone.
TEST_F(BankRuns, ReadAgainLeavesOutWhatLeftTheSelection)
{
    const db::Rows lidos =
        c->query(q("SELECT * FROM Recibos WHERE codigo IN ('000101', '000103', '000104') "
                   "ORDER BY codigo"));
    ASSERT_EQ(lidos.size(), 3);
    {
        db::Connection outra(gConexao);
        outra.exec(q("UPDATE Recibos SET situacao = 'B', vtotal = 12346000 WHERE codigo = "
                     "'000101'"));
        outra.exec(q("UPDATE Recibos SET situacao = 'A' WHERE codigo = '000104'"));
        outra.exec(q("DELETE FROM Recibos WHERE codigo = '000103'"));
    }
    using S = billing::ReceiptState;
    const struct
    {
        S state;
        QStringList kept, out;
    } cases[] = {
        {S::Abertos, {q("000104")}, {q("000101 baixado"), q("000103 excluído")}},
        {S::Baixados, {q("000101")}, {q("000103 excluído"), q("000104 reaberto")}},
        {S::Todos, {q("000101"), q("000104")}, {q("000103 excluído")}},
    };
    for (const auto &k : cases) {
        for (const bool withUnits : {false, true}) {
            SCOPED_TRACE(testing::Message() << int(k.state) << withUnits);
            const ReadAgain r = readAgain(*c, lidos, k.state, withUnits);
            QStringList kept, out;
            for (const db::Row &row : r.rows) {
                kept << row.text(q("codigo"));
                // As it stands now.
                if (kept.last() == u"000101") {
                    EXPECT_EQ(row.money(q("vtotal")), Money::fromCents(123460));
                }
            }
            for (const LeftOut &l : r.leftOut)
                out << l.codigo + u' ' + l.what;
            EXPECT_EQ(kept, k.kept);
            EXPECT_EQ(out, k.out);
            EXPECT_EQ(r.rows.columns.contains(q("CodUnidade"), Qt::CaseInsensitive), withUnits);
        }
    }
}

// The overwrite question is about the file found when it was asked: one that
// another station writes under the name while the question is up is never
// replaced on that Sim; the file asked about is.
TEST_F(BankRuns, SimReplacesOnlyTheFileTheQuestionWasAbout)
{
    const QString path = folder.file(q("SANTR007.TXT"));
    for (const bool outra : {true, false}) {
        SCOPED_TRACE(outra);
        {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
            old.write("arquivo anterior\r\n");
        }
        frmBcoDiversos &f = window();
        remittanceFields(f, q("341"));
        f.cmdSelRec->click();
        const QString before = sent();
        boxes->clear();
        boxes->whileShown([&](const ui::ShownBox &box) {
            if (!outra || box.text != msg::Sobregrava)
                return;
            QFile nova(path);
            ASSERT_TRUE(nova.open(QIODevice::WriteOnly | QIODevice::Truncate));
            nova.write("da outra estação\r\n");
        });
        boxes->push(ui::Answer::Yes);
        f.cmdGerarR->click();
        boxes->whileShown({});
        ASSERT_EQ(boxes->shown().size(), 2) << boxes->texts().join(u'|').toStdString();
        EXPECT_EQ(boxes->shown()[0].text, msg::Sobregrava);
        if (outra) {
            EXPECT_EQ(boxes->shown()[1].text,
                      q("O arquivo remessa %1 foi gravado de novo em outra estação enquanto a "
                        "pergunta estava na tela; nada foi gravado. Gere novamente !")
                          .arg(path));
            EXPECT_EQ(readFile(path), QByteArray("da outra estação\r\n"));
            EXPECT_EQ(sent(), before);
            EXPECT_EQ(sobras(folder.path()), QStringList());
        } else {
            EXPECT_TRUE(readFile(path).startsWith("01REMESSA")) << readFile(path).left(40).data();
            EXPECT_NE(sent(), before);
        }
    }
}

// The previous file is kept by what stands under its name when it is read:
// a name another program swaps for another file between the look and the
// open, and back again between the next look and open, is looked at again
// each time (never taken for a file in use), and the file standing there at
// last is the one kept; the run then goes on.
TEST_F(BankRuns, APreviousFileSwappedAndSwappedBackIsLookedAtAgain)
{
    const QString path = folder.file(q("SANTR007.TXT"));
    const QString aside = folder.file(q("afastado"));
    const auto put = [](const QString &name, const QByteArray &bytes) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::NewOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    };
    ASSERT_NO_FATAL_FAILURE(put(path, "arquivo anterior\r\n"));
    const QString before = sent();
    int looks = 0;
    const qvtest::FileInstants instants([&](db::WholeFileStep step, const QString &name) {
        if (step != db::WholeFileStep::Opening
            || QFileInfo(name).absoluteFilePath() != QFileInfo(path).absoluteFilePath())
            return;
        const QByteArray n = QFile::encodeName(path), a = QFile::encodeName(aside);
        if (++looks == 1) {
            ASSERT_EQ(std::rename(n.constData(), a.constData()), 0);
            ASSERT_NO_FATAL_FAILURE(put(path, "outro\r\n"));
        } else if (looks == 2) {
            ASSERT_EQ(std::rename(a.constData(), n.constData()), 0);
        }
    });
    const auto r =
        runRemittance(*c, qvtest::itauParams(), false, abertosNaoEnviados().recibos, path);
    ASSERT_TRUE(std::holds_alternative<RemittanceRun>(r))
        << std::get<RunError>(r).message.toStdString();
    EXPECT_EQ(looks, 3);
    EXPECT_TRUE(readFile(path).startsWith("01REMESSA01COBRANCA"));
    EXPECT_NE(sent(), before);
    EXPECT_FALSE(QFileInfo::exists(aside));
    EXPECT_EQ(sobras(folder.path()), QStringList());
}

// A pipe another program puts under the previous file's name between the look
// and the open is opened without waiting for a writer: seen for what it is, the
// run is refused in words, marks nothing and leaves the pipe. A run held in
// that open is let go by a writer after the suite's bound, and fails.
TEST_F(BankRuns, APipePutForThePreviousFileNeverHoldsTheRun)
{
    const QString path = folder.file(q("SANTR007.TXT"));
    ASSERT_TRUE(qvtest::writeBytes(path, "remessa anterior\r\n"));
    const QByteArray name = QFile::encodeName(path);
    const QByteArray pipe = QFile::encodeName(folder.file(q("canal")));
    ASSERT_EQ(::mkfifo(pipe.constData(), 0666), 0);
    const QString before = sent();
    std::mutex mutex;
    std::condition_variable ended;
    bool runEnded = false, letGo = false;
    std::thread writer;
    const qvtest::FileInstants instants([&](db::WholeFileStep step, const QString &file) {
        if (step != db::WholeFileStep::Opening || writer.joinable()
            || QFileInfo(file).absoluteFilePath() != QFileInfo(path).absoluteFilePath())
            return;
        ASSERT_EQ(std::rename(pipe.constData(), name.constData()), 0);
        writer = std::thread([&] {
            std::unique_lock<std::mutex> lock(mutex);
            if (ended.wait_for(lock, std::chrono::milliseconds(qvtest::kEventWaitMs),
                               [&] { return runEnded; }))
                return;
            letGo = true;
            const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        });
    });
    const auto r =
        runRemittance(*c, qvtest::itauParams(), false, abertosNaoEnviados().recibos, path);
    {
        const std::lock_guard<std::mutex> lock(mutex);
        runEnded = true;
    }
    ended.notify_all();
    ASSERT_TRUE(writer.joinable());
    writer.join();
    EXPECT_FALSE(letGo) << "the run waited for a writer of the pipe";
    ASSERT_TRUE(std::holds_alternative<RunError>(r));
    EXPECT_EQ(std::get<RunError>(r).message,
              q("Não foi possível gravar o arquivo \"%1\": o nome não é um arquivo comum, e sim "
                "um canal de comunicação (pipe).")
                  .arg(QDir::toNativeSeparators(path)));
    EXPECT_EQ(sent(), before);
    struct stat st;
    ASSERT_EQ(::lstat(name.constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(sobras(folder.path()), QStringList());
}

// The new file's bytes changed by another program of this account between the
// run's last look and its taking the name (the very file, other bytes): what
// landed is read back, the run is refused in words and marks nothing.
TEST_F(BankRuns, ANewFileWhoseBytesChangedAsItTookTheNameIsNeverToldWritten)
{
    const QString path = folder.file(q("SANTR007.TXT"));
    const QString before = sent();
    bool changed = false;
    const qvtest::FileInstants instants([&](db::WholeFileStep step, const QString &file) {
        if (step != db::WholeFileStep::Taking || !file.endsWith(q(".novo")))
            return;
        const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::pwrite(fd, "X", 1, 0), 1);
        ::close(fd);
        changed = true;
    });
    const auto r =
        runRemittance(*c, qvtest::itauParams(), false, abertosNaoEnviados().recibos, path);
    ASSERT_TRUE(changed);
    ASSERT_TRUE(std::holds_alternative<RunError>(r));
    EXPECT_EQ(std::get<RunError>(r).message,
              q("Não foi possível gravar o arquivo remessa %1: %2 !")
                  .arg(QDir::toNativeSeparators(path), db::swappedMeanwhile()));
    EXPECT_EQ(sent(), before);
}

// A file another station wrote under the same name during the run (after this
// operator was asked nothing, as there was none) is never replaced unasked.
TEST_F(BankRuns, FileWrittenByAnotherStationDuringTheRunIsKept)
{
    const QString path = folder.file(q("SANTR007.TXT"));
    const QString before = sent();
    const auto r = runRemittance(*c, qvtest::itauParams(), false, abertosNaoEnviados().recibos,
                                 path, false, [&path](RunStep s) {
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

// Another account of the folder's group swapping the run's new file, once
// written, for a file of its own (a link to a file elsewhere, a pipe, a plain
// file): before the run looks at it again, the run is refused in words, no
// receipt is marked, nothing behind the link is touched, and the name never
// leads to the other's file (a previous file is back under it). Swapped after
// that look, just before it takes the name, the run looks at what landed and
// is refused all the same: what the other put there is left to it, and a
// previous file is kept under the run's name for it.
TEST_F(BankRuns, ANewFileSwappedBeforeItTakesTheNameIsNeverToldWritten)
{
    enum Kind { Link, Fifo, Plain };
    const struct
    {
        Kind kind;
        bool previous;
        bool taking; // swapped after the last look, before the rename
    } cases[] = {{Link, false, false}, {Fifo, false, false}, {Plain, false, false},
                 {Link, true, false},  {Plain, true, false}, {Link, false, true},
                 {Plain, true, true}};
    const QString path = folder.file(q("SANTR007.TXT"));
    QTemporaryDir outra;
    const QString elsewhere = outra.filePath(q("ARQUIVO.TXT"));
    ASSERT_TRUE(qvtest::writeBytes(elsewhere, "o de antes"));
    const QString before = sent();
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(int(c.kind)) + (c.previous ? " previous" : "")
                     + (c.taking ? " taking" : ""));
        if (c.previous) {
            ASSERT_TRUE(qvtest::writeBytes(path, "remessa anterior\r\n"));
        }
        QString novo;
        const auto troca = [&] {
            const QStringList novos = QDir(folder.path()).entryList({q("SANTR007.TXT.*.novo")});
            ASSERT_EQ(novos.size(), 1);
            novo = folder.file(novos[0]);
            const QString troca = folder.file(q("troca"));
            const QByteArray nome = QFile::encodeName(troca);
            switch (c.kind) {
            case Link:
                ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), nome.constData()), 0);
                break;
            case Fifo: ASSERT_EQ(::mkfifo(nome.constData(), 0666), 0); break;
            case Plain: ASSERT_TRUE(qvtest::writeBytes(troca, "do outro")); break;
            }
            ASSERT_EQ(::rename(nome.constData(), QFile::encodeName(novo).constData()), 0);
        };
        qvtest::FileInstants instants([&](db::WholeFileStep step, const QString &file) {
            if (c.taking && step == db::WholeFileStep::Taking && file.endsWith(q(".novo")))
                troca();
        });
        const auto r = runRemittance(
            *this->c, qvtest::itauParams(), false, abertosNaoEnviados().recibos, path, true,
            [&](RunStep s) {
                if (!c.taking && s == (c.previous ? RunStep::OldSetAside : RunStep::TempWritten))
                    troca();
            });
        ASSERT_FALSE(novo.isEmpty());
        ASSERT_TRUE(std::holds_alternative<RunError>(r));
        EXPECT_EQ(std::get<RunError>(r).message.toStdString(),
                  q("Não foi possível gravar o arquivo remessa %1: %2 !")
                      .arg(QDir::toNativeSeparators(path), db::swappedMeanwhile())
                      .toStdString());
        EXPECT_EQ(sent(), before);
        EXPECT_EQ(qvtest::readBytes(elsewhere), QByteArray("o de antes"));
        const QByteArray nome = QFile::encodeName(path);
        struct stat st;
        if (c.taking) {
            // What the other put there stands under the name, left to it.
            ASSERT_EQ(::lstat(nome.constData(), &st), 0);
            EXPECT_EQ(c.kind == Link ? S_ISLNK(st.st_mode) : S_ISREG(st.st_mode), true);
            if (c.kind == Plain) {
                EXPECT_EQ(qvtest::readBytes(path), QByteArray("do outro"));
            }
        } else if (c.previous) {
            ASSERT_EQ(::lstat(nome.constData(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(qvtest::readBytes(path), QByteArray("remessa anterior\r\n"));
        } else {
            EXPECT_NE(::lstat(nome.constData(), &st), 0);
        }
        QStringList kept;
        for (const QString &f : sobras(folder.path()))
            if (f.endsWith(q(".anterior")))
                kept << QString::fromUtf8(qvtest::readBytes(folder.file(f)));
        EXPECT_EQ(kept,
                  c.previous && c.taking ? QStringList{q("remessa anterior\r\n")} : QStringList());
        for (const QString &f : sobras(folder.path()))
            QFile::remove(folder.file(f));
        ::unlink(QFile::encodeName(novo).constData());
        ::unlink(nome.constData());
    }
}

// A remittance replaces only a plain file: what else stands under the name
// (a pipe, a link to a file elsewhere, a dangling link, a device), there from
// the start or put there while the run wrote its file (in place of the
// previous file, before it is set aside), is refused in words, stays as it
// was and is never opened, and no receipt is marked.
TEST_F(BankRuns, ARemittanceNameThatIsNoPlainFileIsRefusedAndMarksNothing)
{
    enum Kind { Fifo, Link, Dangling, Device };
    const struct
    {
        Kind kind;
        bool meanwhile; // put there while the run wrote its file
        const char *cause;
        bool previous = false; // in place of a previous file, checked at the start
    } cases[] = {
        {Fifo, false, "o nome não é um arquivo comum, e sim um canal de comunicação (pipe)"},
        {Link, false, "o nome é um atalho, não um arquivo"},
        {Dangling, false, "o nome é um atalho, não um arquivo"},
        {Device, false, "o nome não é um arquivo comum, e sim um dispositivo"},
        {Fifo, true, "o nome não é um arquivo comum, e sim um canal de comunicação (pipe)"},
        {Link, true, "o nome é um atalho, não um arquivo"},
        {Fifo, true, "o nome não é um arquivo comum, e sim um canal de comunicação (pipe)", true},
    };
    const QString path = folder.file(q("SANTR007.TXT"));
    const QByteArray name = QFile::encodeName(path);
    QTemporaryDir outra;
    const QString elsewhere = outra.filePath(q("ARQUIVO.TXT"));
    const QString nowhere = outra.filePath(q("NOVO.TXT"));
    ASSERT_TRUE(qvtest::writeBytes(elsewhere, "o de antes"));
    const QString before = sent();
    bool noDevice = false;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(int(c.kind)) + (c.meanwhile ? " meanwhile" : "")
                     + (c.previous ? " previous" : ""));
        const auto put = [&] {
            switch (c.kind) {
            case Fifo: return ::mkfifo(name.constData(), 0666) == 0;
            case Link:
                return ::symlink(QFile::encodeName(elsewhere).constData(), name.constData()) == 0;
            case Dangling:
                return ::symlink(QFile::encodeName(nowhere).constData(), name.constData()) == 0;
            case Device: return ::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) == 0;
            }
            return false;
        };
        if (!c.meanwhile && !put()) {
            ASSERT_TRUE(c.kind == Device && errno == EPERM);
            noDevice = true;
            continue;
        }
        if (c.previous) {
            ASSERT_TRUE(qvtest::writeBytes(path, "remessa anterior\r\n"));
        }
        const auto r = runRemittance(*this->c, qvtest::itauParams(), false,
                                     abertosNaoEnviados().recibos, path, true, [&](RunStep s) {
                                         if (c.meanwhile && s == RunStep::TempWritten) {
                                             if (c.previous) {
                                                 ASSERT_EQ(::unlink(name.constData()), 0);
                                             }
                                             ASSERT_TRUE(put());
                                         }
                                     });
        ASSERT_TRUE(std::holds_alternative<RunError>(r));
        const QString cause = q(c.cause);
        EXPECT_EQ(std::get<RunError>(r).message.toStdString(),
                  (c.previous ? q("Não foi possível guardar o arquivo remessa anterior %1: %2 !")
                                    .arg(QDir::toNativeSeparators(path), cause)
                   : c.meanwhile ? q("Não foi possível gravar o arquivo remessa %1: %2 !")
                                       .arg(QDir::toNativeSeparators(path), cause)
                                 : db::cannotWrite(path, cause))
                      .toStdString());
        struct stat st;
        ASSERT_EQ(::lstat(name.constData(), &st), 0);
        EXPECT_EQ(c.kind == Fifo     ? S_ISFIFO(st.st_mode)
                  : c.kind == Device ? S_ISCHR(st.st_mode)
                                     : S_ISLNK(st.st_mode),
                  true);
        EXPECT_EQ(qvtest::readBytes(elsewhere), QByteArray("o de antes"));
        EXPECT_FALSE(QFileInfo::exists(nowhere));
        EXPECT_EQ(sent(), before);
        EXPECT_EQ(sobras(folder.path()), QStringList());
        ASSERT_EQ(::unlink(name.constData()), 0);
    }
    if (noDevice)
        GTEST_SKIP() << "um dispositivo sob o nome não foi tentado: só o administrador do sistema "
                        "pode criar um";
}

namespace {

// A remittance run of condominium 7 stopped after a step, as a kill leaves it
// (the transaction rolled back unless the step is past the commit).
void paraEm(db::Connection &c, RunStep parada, const QString &path)
{
    EXPECT_THROW(runRemittance(c, qvtest::itauParams(), false, abertosNaoEnviados().recibos, path,
                               true,
                               [parada](RunStep s) {
                                   if (s == parada)
                                       throw Parada{};
                               }),
                 Parada);
}

void grava(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Everything in the folder but the database and its journal, with contents:
// what the recovery may not touch when it keeps a marker.
QMap<QString, QByteArray> retrato(const QString &folder, const QString &database)
{
    QMap<QString, QByteArray> r;
    const QString banco = QFileInfo(database).fileName();
    for (const QFileInfo &fi :
         QDir(folder).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System))
        if (fi.fileName() != banco && fi.fileName() != banco + q("-journal"))
            r.insert(fi.fileName(), fi.isSymLink() ? "link:" + fi.symLinkTarget().toUtf8()
                                    : fi.isDir()   ? QByteArray("<pasta>")
                                    : !fi.isFile() ? QByteArray("<especial>") // never opened
                                                   : readFile(fi.filePath()));
    return r;
}

// The marker as a hand or a fault leaves it.
struct Dano
{
    const char *name;
    // Rewrites the marker; folder and database of the condominium.
    void (*apply)(const QString &marker, const QString &folder, const QString &database);
    bool kept; // the marker must be kept (otherwise the run may be settled)
    // Its names no longer lead to the run's token: told as a folder without
    // the run's proof.
    bool semProva = false;
};

RemittanceMarker marcador(const QString &marker)
{
    const auto m = RemittanceMarker::fromJson(readFile(marker));
    EXPECT_TRUE(m.has_value());
    return m.value_or(RemittanceMarker{});
}

// A marker whose remittance file name was replaced, with its check sum made
// again, as a careful hand would: the names themselves must be refused.
void reassinadoCom(const QString &marker, const QString &target)
{
    RemittanceMarker m = marcador(marker);
    m.target = target;
    grava(marker, m.toJson());
}

// The same name replaced in the text only: the check sum no longer holds.
void editadoCom(const QString &marker, const QString &target)
{
    RemittanceMarker m = marcador(marker);
    QByteArray bytes = readFile(marker);
    bytes.replace(m.target.toUtf8(), target.toUtf8());
    grava(marker, bytes);
}

const Dano Danos[] = {
    {"Truncado",
     [](const QString &m, const QString &, const QString &) {
         grava(m, readFile(m).left(readFile(m).size() / 2));
     },
     true},
    {"Vazio", [](const QString &m, const QString &, const QString &) { grava(m, {}); }, true},
    {"Zerado",
     [](const QString &m, const QString &, const QString &) {
         grava(m, QByteArray(readFile(m).size(), '\0'));
     },
     true},
    {"NaoJson",
     [](const QString &m, const QString &, const QString &) {
         grava(m, "isto não é um controle de remessa");
     },
     true},
    {"Pasta",
     [](const QString &m, const QString &, const QString &) {
         QFile::remove(m);
         QDir().mkdir(m);
     },
     true},
    {"ListaDeRecibosEsvaziada",
     [](const QString &m, const QString &, const QString &) {
         QByteArray b = readFile(m);
         b.insert(1, "\"recibos\":[],");
         grava(m, b);
     },
     true},
    {"AlvoNoBanco",
     [](const QString &m, const QString &, const QString &db) {
         editadoCom(m, QFileInfo(db).fileName());
     },
     true},
    {"AlvoNoBancoReassinado",
     [](const QString &m, const QString &, const QString &db) {
         reassinadoCom(m, QFileInfo(db).fileName());
     },
     true},
    {"AlvoNoDiarioReassinado",
     [](const QString &m, const QString &, const QString &db) {
         reassinadoCom(m, QFileInfo(db).fileName() + q("-journal"));
     },
     true},
    {"AlvoLigadoAoBancoReassinado",
     [](const QString &m, const QString &folder, const QString &db) {
         ASSERT_TRUE(QFile::link(db, folder + q("LIGADO.TXT")));
         reassinadoCom(m, q("LIGADO.TXT"));
     },
     true},
    {"AlvoOutroArquivo",
     [](const QString &m, const QString &folder, const QString &) {
         grava(folder + q("OUTRO.TXT"), "de outro sistema\r\n");
         editadoCom(m, q("OUTRO.TXT"));
     },
     true},
    {"AlvoOutroArquivoReassinado",
     [](const QString &m, const QString &folder, const QString &) {
         grava(folder + q("OUTRO.TXT"), "de outro sistema\r\n");
         reassinadoCom(m, q("OUTRO.TXT"));
     },
     true, true},
    {"AlvoForaDaPasta",
     [](const QString &m, const QString &, const QString &) {
         editadoCom(m, u"/tmp/outra-pasta/SANTR007.TXT"_qs);
     },
     true},
    {"AlvoSubindoDePastaReassinado",
     [](const QString &m, const QString &, const QString &) {
         reassinadoCom(m, q("sub/../SANTR007.TXT"));
     },
     true},
    // The format before names relative to the database's folder was kept:
    // an absolute name is not a name of this format.
    {"AlvoAbsolutoReassinado",
     [](const QString &m, const QString &folder, const QString &) {
         reassinadoCom(m, folder + q("SANTR007.TXT"));
     },
     true},
    {"TamanhoAlterado",
     [](const QString &m, const QString &, const QString &) {
         QByteArray b = readFile(m);
         const int at = b.indexOf("\"tamanho\":");
         b.insert(at + 10, "1");
         grava(m, b);
     },
     true},
    // Another run's identifier with a valid check sum: whatever the
    // recovery then does, file and marks agree or the marker is kept.
    {"OutroIdReassinado",
     [](const QString &m, const QString &, const QString &) {
         RemittanceMarker k = marcador(m);
         k.id = QString(32, u'a');
         grava(m, k.toJson());
     },
     false, true},
};

struct CasoDano
{
    Interrupcao parada;
    Dano dano;
};

class DamagedMarker : public BankRuns, public ::testing::WithParamInterface<CasoDano>
{
};

// A marker damaged or edited after a stop at each step. The database stays
// sound and its marks as the stop left them; a marker that cannot be trusted
// is kept with one message naming it, nothing beside it renamed or removed,
// and the bank window still opens; otherwise file and marks agree. The
// previous file is never lost.
TEST_P(DamagedMarker, IsKeptAndReportedOrFileAndMarksAgree)
{
    const CasoDano &k = GetParam();
    const QString path = folder.file(q("SANTR007.TXT"));
    const QByteArray anterior("arquivo anterior\r\n");
    if (k.parada.previousFile) {
        ASSERT_NO_FATAL_FAILURE(grava(path, anterior));
    }
    paraEm(*c, k.parada.step, path);
    const QString marker = pendingRemittanceMarker(c->path());
    ASSERT_TRUE(QFileInfo(marker).isFile());
    k.dano.apply(marker, folder.path(), c->path());
    const QString marcas = sent();
    const auto antes = retrato(folder.path(), c->path());

    frmBcoDiversos &f = window();
    EXPECT_TRUE(f.carregado());
    EXPECT_EQ(f.txtNomeR->text(), q("SANTR007"));
    EXPECT_EQ(qvtest::integrityCheck(c->path()), q("ok"));
    EXPECT_EQ(sent(), marcas);

    if (k.dano.kept || QFileInfo::exists(marker)) {
        EXPECT_EQ(retrato(folder.path(), c->path()), antes);
        ASSERT_EQ(boxes->shown().size(), 1) << boxes->texts().join(u'|').toStdString();
        if (k.dano.semProva) {
            EXPECT_TRUE(boxes->shown()[0].text.contains(q("o arquivo de prova")));
            EXPECT_TRUE(
                boxes->shown()[0].text.contains(q("o controle %1 fica guardado").arg(marker)));
        } else {
            EXPECT_TRUE(boxes->shown()[0].text.startsWith(
                q("Uma geração de remessa foi interrompida e o seu controle %1 não pôde ser lido "
                  "ou não confere; nada foi concluído nem desfeito.")
                    .arg(marker)))
                << boxes->shown()[0].text.toStdString();
            EXPECT_TRUE(boxes->shown()[0].text.contains(q("pode não corresponder às marcas dos "
                                                          "recibos enviados")));
        }
        EXPECT_EQ(boxes->shown()[0].icon, ui::Icon::Exclamation);
        // Opened again, the same word; nothing moves until someone checks.
        boxes->clear();
        window();
        EXPECT_EQ(boxes->shown().size(), 1);
        EXPECT_EQ(retrato(folder.path(), c->path()), antes);
        return;
    }
    // Settled: the receipts marked are those of the file in place.
    const QStringList marcados =
        c->scalar(q("SELECT group_concat(codigo) FROM (SELECT codigo FROM Recibos WHERE demisbco "
                    "= '2025-07-15' ORDER BY codigo)"))
            .toString()
            .split(u',', Qt::SkipEmptyParts);
    if (marcados.isEmpty()) {
        if (k.parada.previousFile)
            EXPECT_EQ(readFile(path), anterior);
        else
            EXPECT_FALSE(QFileInfo::exists(path));
    } else {
        EXPECT_EQ(recibosDoArquivo(readFile(path)), marcados);
    }
}

std::vector<CasoDano> casosDano()
{
    const Interrupcao paradas[] = {
        {RunStep::MarkerWritten, true, "MarkerWritten"},
        {RunStep::TempWritten, true, "TempWritten"},
        {RunStep::TempWritten, false, "TempWrittenNoPrevious"},
        {RunStep::OldSetAside, true, "OldSetAside"},
        {RunStep::NewInPlace, true, "NewInPlace"},
        {RunStep::NewInPlace, false, "NewInPlaceNoPrevious"},
        {RunStep::Committed, true, "Committed"},
        {RunStep::Committed, false, "CommittedNoPrevious"},
    };
    std::vector<CasoDano> casos;
    for (const Interrupcao &p : paradas)
        for (const Dano &d : Danos)
            casos.push_back({p, d});
    return casos;
}

INSTANTIATE_TEST_SUITE_P(Markers, DamagedMarker, ::testing::ValuesIn(casosDano()),
                         [](const auto &info) {
                             return std::string(info.param.parada.name) + "_"
                                    + info.param.dano.name;
                         });

} // namespace

// A marker that does not check out refuses the next remittance run with the
// same message and leaves everything as it is; the barcode run tells it and
// goes on. Removed after a check, the runs work again.
TEST_F(BankRuns, UncheckedMarkerRefusesTheNextRemittanceUntilRemoved)
{
    const QString path = folder.file(q("SANTR007.TXT"));
    paraEm(*c, RunStep::NewInPlace, path);
    const QString marker = pendingRemittanceMarker(c->path());
    grava(marker, QByteArray(40, '\0'));
    frmBcoDiversos &f = window();
    const QString aviso = boxes->texts().value(0);
    EXPECT_EQ(aviso,
              q("Uma geração de remessa foi interrompida e o seu controle %1 não pôde ser lido "
                "ou não confere; nada foi concluído nem desfeito. O arquivo remessa que ela "
                "gravava pode não corresponder às marcas dos recibos enviados: confira na pasta "
                "das remessas esse arquivo e os arquivos terminados em \".novo\" e "
                "\".anterior\", e os recibos marcados como enviados, antes de mandá-lo ao banco; "
                "só então clique em \"Gerar Remessa\" e confirme, para guardar o controle à "
                "parte (não é apagado) e voltar a gerar remessas.")
                  .arg(marker));
    remittanceFields(f, q("341"));
    f.cmdSelRec->click();
    const auto antes = retrato(folder.path(), c->path());
    const QString marcas = sent();
    boxes->clear();
    boxes->push(ui::Answer::No); // not set aside
    f.cmdGerarR->click();
    EXPECT_EQ(boxes->texts(), (QStringList{aviso, setAsideQuestion(finishPendingRemittance(*c))}));
    EXPECT_EQ(retrato(folder.path(), c->path()), antes);
    EXPECT_EQ(sent(), marcas);
    // The run itself refuses the same way when called without the window.
    const auto r =
        runRemittance(*c, qvtest::itauParams(), false, abertosNaoEnviados().recibos, path);
    ASSERT_TRUE(std::holds_alternative<RunError>(r));
    EXPECT_EQ(std::get<RunError>(r).message, aviso);
    EXPECT_EQ(retrato(folder.path(), c->path()), antes);

    // The barcode run tells it and goes on: it touches no remittance file.
    const SlipBankParams p{q("237"), q("1234"), q("1234567"), QString(), q("09_")};
    const auto barras = runBarcodes(*c, p, false, abertosNaoEnviados().recibos, QDate(2025, 7, 15));
    ASSERT_TRUE(std::holds_alternative<BarcodeRun>(barras));
    EXPECT_EQ(std::get<BarcodeRun>(barras).pendente.outcome, PendingRemittance::Outcome::Unchecked);
    EXPECT_EQ(std::get<BarcodeRun>(barras).receipts, 3);
    EXPECT_EQ(retrato(folder.path(), c->path()), antes);

    // Checked and removed by hand: the next run replaces the file the
    // operator agreed to replace.
    QFile::remove(marker);
    c->exec(q("UPDATE Recibos SET nrbco = NULL, codbco = NULL, demisbco = NULL, barrabco = "
              "NULL, lindigbco = NULL WHERE codbco = '237'"));
    f.cmdSelRec->click();
    boxes->clear();
    boxes->push(ui::Answer::Yes);
    f.cmdGerarR->click();
    EXPECT_EQ(boxes->texts().value(1),
              q("Arquivo Finalizado, foram gerados 0003 recibos neste arquivo !"));
}

// Two condominiums whose remittances share a folder and a name: the stopped
// run of condominium 7 finds condominium 8's finished file under the name.
// It is left as it stands and the operator is told; 7's previous file is kept
// beside it when the run is undone.
struct Vizinho
{
    RunStep step;
    const char *name;
};
class SharedRemittanceName : public BankRuns, public ::testing::WithParamInterface<Vizinho>
{
};

TEST_P(SharedRemittanceName, AnotherCondominiumsFileIsLeftAlone)
{
    const QString path = folder.file(q("SANTR.TXT"));
    ASSERT_NO_FATAL_FAILURE(grava(path, "remessa anterior do 7\r\n"));
    paraEm(*c, GetParam().step, path);
    const bool landed = GetParam().step >= RunStep::Committed;

    // Condominium 8 sends its own receipts under the same name.
    db::Connection oito(folder.makeCondominium(8));
    oito.execRaw(q("INSERT INTO Aptos (codigo, nome, tuso, cpfpro, enderecopro, numeropro, "
                   "bairropro, ceppro, cidadepro, ufpro) VALUES ('080101', 'Oito', '1', "
                   "'123.456.789-01', 'Rua Dom Pedro II', '120', 'Jardim Botânico', "
                   "'12345-678', 'São Paulo', 'SP');"
                   "INSERT INTO Recibos (codigo, codap, demis, dvencto, situacao, vtotal) VALUES "
                   "('000801', '080101', '2025-07-01', '2025-08-10', 'A', 1000000), "
                   "('000802', '080101', '2025-07-01', '2025-08-10', 'A', 2000000)"));
    const auto r8 =
        runRemittance(oito, qvtest::itauParams(), false, abertosNaoEnviados().recibos, path);
    ASSERT_TRUE(std::holds_alternative<RemittanceRun>(r8));
    EXPECT_EQ(std::get<RemittanceRun>(r8).receipts, 2);
    const QByteArray arquivo8 = readFile(path);
    EXPECT_EQ(recibosDoArquivo(arquivo8), (QStringList{q("000801"), q("000802")}));
    const QString marcas = sent();

    window();
    ASSERT_EQ(boxes->shown().size(), 1);
    const QString texto = boxes->texts().value(0);
    EXPECT_EQ(boxes->shown()[0].icon, ui::Icon::Exclamation);
    EXPECT_EQ(readFile(path), arquivo8);
    EXPECT_EQ(sent(), marcas);
    EXPECT_FALSE(QFileInfo::exists(pendingRemittanceMarker(c->path())));
    if (landed) {
        EXPECT_EQ(texto, q("Uma geração de remessa interrompida foi concluída: os recibos foram "
                           "marcados como enviados, mas o arquivo %1 não é mais o que ela gravou "
                           "(foi substituído ou removido depois) e foi deixado como está. "
                           "Confira-o antes de mandá-lo ao banco: os recibos que não estiverem "
                           "nele precisam de nova remessa.")
                             .arg(path));
        EXPECT_EQ(QDir(folder.path()).entryList({q("SANTR.TXT.*")}, QDir::Files), QStringList());
    } else {
        const QStringList guardado =
            QDir(folder.path()).entryList({q("SANTR.TXT.*.anterior")}, QDir::Files);
        ASSERT_EQ(guardado.size(), 1);
        EXPECT_EQ(readFile(folder.file(guardado[0])), QByteArray("remessa anterior do 7\r\n"));
        EXPECT_EQ(texto, q("Uma geração de remessa interrompida foi desfeita: nenhum recibo foi "
                           "marcado. O arquivo %1 foi gravado depois por outra geração e foi "
                           "deixado como está; o arquivo anterior ficou guardado como %2.")
                             .arg(path, folder.file(guardado[0])));
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, SharedRemittanceName,
                         ::testing::Values(Vizinho{RunStep::NewInPlace, "NewInPlace"},
                                           Vizinho{RunStep::Committed, "Committed"}),
                         [](const auto &info) { return std::string(info.param.name); });

// Every run settles a stopped remittance first, whatever it then finds to do,
// and says what became of it: a remittance that selects nothing, a barcode
// run, a barcode run refused for a receipt.
TEST_F(BankRuns, EveryRunSettlesAStoppedRemittanceFirst)
{
    const QString path = folder.file(q("SANTR007.TXT"));
    frmBcoDiversos &f = window(); // opened before the stop: it found nothing
    ASSERT_TRUE(boxes->texts().isEmpty());
    PendingRemittance desfeita;
    desfeita.outcome = PendingRemittance::Outcome::Undone;
    desfeita.path = path;
    const QString semAnterior =
        q("Uma geração de remessa interrompida foi desfeita: nenhum recibo foi marcado e o "
          "arquivo %1, que não existia antes dela, não foi criado.")
            .arg(path);
    EXPECT_EQ(pendingRemittanceMessage(desfeita), semAnterior);

    // A remittance whose selection finds nothing.
    paraEm(*c, RunStep::NewInPlace, path);
    const Selecao vazia = singleReceipt(q("999999"));
    const auto r = runRemittance(*c, qvtest::itauParams(), false, vazia.recibos, path);
    ASSERT_TRUE(std::holds_alternative<RunError>(r));
    EXPECT_EQ(std::get<RunError>(r).kind, RunError::Kind::NoRows);
    EXPECT_EQ(pendingRemittanceMessage(std::get<RunError>(r).pendente), semAnterior);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(sobras(folder.path()), QStringList());

    // The barcode run, through the window: the stopped run's word, then its own.
    paraEm(*c, RunStep::NewInPlace, path);
    barcodeFields(f);
    f.cmdSelRec->click();
    boxes->clear();
    f.cmdCalcBarraG->click();
    EXPECT_EQ(boxes->texts(), (QStringList{semAnterior, msg::BarrasCalculadas}));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(sobras(folder.path()), QStringList());

    // A barcode run refused for a receipt (no due date) settles first too.
    c->exec(q("UPDATE Recibos SET nrbco = NULL, codbco = NULL, demisbco = NULL, barrabco = "
              "NULL, lindigbco = NULL WHERE codbco = '237'"));
    paraEm(*c, RunStep::NewInPlace, path);
    c->exec(q("UPDATE Recibos SET dvencto = NULL WHERE codigo = '000102'"));
    const SlipBankParams p{q("237"), q("1234"), q("1234567"), QString(), q("09_")};
    const auto recusada =
        runBarcodes(*c, p, false, abertosNaoEnviados().recibos, QDate(2025, 7, 15));
    ASSERT_TRUE(std::holds_alternative<RunError>(recusada));
    EXPECT_TRUE(std::get<RunError>(recusada).message.contains(q("000102")));
    EXPECT_EQ(pendingRemittanceMessage(std::get<RunError>(recusada).pendente), semAnterior);
    EXPECT_EQ(sobras(folder.path()), QStringList());
}

// A recovery stopped part-way (killed itself) is taken up again: each step
// finds its work done, and the run is settled once.
struct RecuperacaoParcial
{
    RunStep step;
    bool previousFile;
    const char *name;
    // What the stopped recovery had done before it stopped, to the run's
    // files beside that database.
    void (*feito)(const RemittanceMarker &m, const QString &database);
};
class RecoveryStopped : public BankRuns, public ::testing::WithParamInterface<RecuperacaoParcial>
{
};

TEST_P(RecoveryStopped, IsTakenUpAgain)
{
    const RecuperacaoParcial &k = GetParam();
    const QString path = folder.file(q("SANTR007.TXT"));
    if (k.previousFile) {
        ASSERT_NO_FATAL_FAILURE(grava(path, "arquivo anterior\r\n"));
    }
    const QString before = sent();
    paraEm(*c, k.step, path);
    k.feito(marcador(pendingRemittanceMarker(c->path())), c->path());

    window();
    EXPECT_EQ(boxes->shown().size(), 1);
    EXPECT_EQ(boxes->shown()[0].icon, ui::Icon::Information)
        << boxes->texts().join(u'|').toStdString();
    EXPECT_EQ(sobras(folder.path()), QStringList());
    if (k.step >= RunStep::Committed) {
        EXPECT_EQ(recibosDoArquivo(readFile(path)),
                  (QStringList{q("000101"), q("000102"), q("000103")}));
    } else {
        EXPECT_EQ(sent(), before);
        if (k.previousFile)
            EXPECT_EQ(readFile(path), QByteArray("arquivo anterior\r\n"));
        else
            EXPECT_FALSE(QFileInfo::exists(path));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, RecoveryStopped,
    ::testing::Values(RecuperacaoParcial{RunStep::NewInPlace, true, "PreviousFileRestored",
                                         [](const RemittanceMarker &m, const QString &db) {
                                             QFile::remove(remittanceFileOf(db, m.target));
                                             QFile::rename(remittanceFileOf(db, m.backupName()),
                                                           remittanceFileOf(db, m.target));
                                         }},
                      RecuperacaoParcial{RunStep::NewInPlace, false, "NewFileRemoved",
                                         [](const RemittanceMarker &m, const QString &db) {
                                             QFile::remove(remittanceFileOf(db, m.target));
                                         }},
                      RecuperacaoParcial{RunStep::OldSetAside, true, "TemporaryRemoved",
                                         [](const RemittanceMarker &m, const QString &db) {
                                             QFile::remove(remittanceFileOf(db, m.tempName()));
                                         }},
                      RecuperacaoParcial{RunStep::Committed, true, "BackupRemoved",
                                         [](const RemittanceMarker &m, const QString &db) {
                                             QFile::remove(remittanceFileOf(db, m.backupName()));
                                         }}),
    [](const auto &info) { return std::string(info.param.name); });

// A marker being written when the run stopped never took effect: it goes
// without a word, and nothing else is touched.
TEST_F(BankRuns, MarkerStoppedWhileWrittenIsDroppedQuietly)
{
    const QString path = folder.file(q("SANTR007.TXT"));
    grava(path, "arquivo anterior\r\n");
    const QString gravando = pendingRemittanceMarker(c->path()) + q(".gravando");
    grava(gravando, "{\"versao\":1,\"id\":");
    window();
    EXPECT_TRUE(boxes->texts().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(gravando));
    EXPECT_EQ(readFile(path), QByteArray("arquivo anterior\r\n"));
}

// A condominium file of an earlier version, without the run's record in
// Parametros nor the payer of the codes: each run gives it the columns first
// and goes on.
TEST_F(BankRuns, DatabaseOfAnEarlierVersionGetsTheColumnsAtTheRun)
{
    for (const char *coluna : {"RemessaId", "RemessaArquivo", "RemessaTamanho", "RemessaHash"})
        c->execRaw(q("ALTER TABLE Parametros DROP COLUMN %1").arg(QString::fromLatin1(coluna)));
    c->execRaw(q("ALTER TABLE Recibos DROP COLUMN sacadobco"));
    const QString path = folder.file(q("SANTR007.TXT"));
    const auto r =
        runRemittance(*c, qvtest::itauParams(), false, abertosNaoEnviados().recibos, path);
    ASSERT_TRUE(std::holds_alternative<RemittanceRun>(r));
    EXPECT_EQ(std::get<RemittanceRun>(r).receipts, 3);
    EXPECT_EQ(recibosDoArquivo(readFile(path)),
              (QStringList{q("000101"), q("000102"), q("000103")}));
    EXPECT_EQ(c->scalar(q("SELECT RemessaArquivo FROM Parametros")).toString(), q("SANTR007.TXT"));
    EXPECT_EQ(sobras(folder.path()), QStringList());

    c->execRaw(q("ALTER TABLE Recibos DROP COLUMN sacadobco"));
    const SlipBankParams p{q("237"), q("1234"), q("1234567"), QString(), q("09_")};
    const auto barras =
        runBarcodes(*c, p, false, singleReceipt(q("000104")).recibos, QDate(2025, 7, 15));
    ASSERT_TRUE(std::holds_alternative<BarcodeRun>(barras));
    EXPECT_EQ(c->scalar(q("SELECT sacadobco FROM Recibos WHERE codigo = '000104'")).toString(),
              q("P"));
}

// Another station reading the file for longer than the engine waits while
// the columns would be added: the window and both runs say so in words,
// naming the file, and never with the engine's text; nothing is written.
TEST_F(BankRuns, ColumnsThatCannotBeAddedAreToldInWords)
{
    c->execRaw(q("ALTER TABLE Recibos DROP COLUMN sacadobco"));
    c->execRaw(q("ALTER TABLE Parametros DROP COLUMN RemessaId"));
    const QString path = folder.file(q("SANTR007.TXT"));
    const QString before = sent();
    const QString emUso =
        q("Não foi possível preparar o arquivo Con007.mdb para o banco: ele está em uso por "
          "outra estação. Tente novamente quando as outras estações liberarem o arquivo.");

    db::Connection outra(gConexao);
    outra.execRaw(q("BEGIN"));
    ASSERT_EQ(outra.query(q("SELECT codigo FROM Recibos")).size(), 5);

    frmBcoDiversos &f = window();
    EXPECT_EQ(boxes->texts(), QStringList{emUso});
    const auto r =
        runRemittance(*c, qvtest::itauParams(), false, abertosNaoEnviados().recibos, path);
    ASSERT_TRUE(std::holds_alternative<RunError>(r));
    EXPECT_EQ(std::get<RunError>(r).kind, RunError::Kind::Refused);
    EXPECT_EQ(std::get<RunError>(r).message, emUso);

    // The barcode run through the window, with its selection made first.
    barcodeFields(f);
    f.cmdSelRec->click();
    boxes->clear();
    f.cmdCalcBarraG->click();
    EXPECT_EQ(boxes->texts(), QStringList{emUso});
    outra.execRaw(q("ROLLBACK"));

    EXPECT_EQ(sent(), before);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(sobras(folder.path()), QStringList());
}

namespace {

// The message of a run undone, as the operator reads it.
QString desfeita(const QString &path, bool hadPrevious, const QStringList &leftAlone = {})
{
    PendingRemittance p;
    p.outcome = PendingRemittance::Outcome::Undone;
    p.path = path;
    p.hadPrevious = hadPrevious;
    p.leftAlone = leftAlone;
    return pendingRemittanceMessage(p);
}

QString concluida(const QString &path)
{
    PendingRemittance p;
    p.outcome = PendingRemittance::Outcome::Finished;
    p.path = path;
    return pendingRemittanceMessage(p);
}

// A run outside the database's folder that this station cannot prove its own.
PendingRemittance naoProvada(const QString &path, const QString &marker, const QString &station,
                             const QString &runFolder)
{
    PendingRemittance p;
    p.outcome = PendingRemittance::Outcome::Unchecked;
    p.why = PendingRemittance::Why::FolderNotProven;
    p.path = path;
    p.marker = marker;
    p.station = station;
    p.runFolder = runFolder;
    return p;
}

// The same run, of the format with the token, at a station that does not
// find the token holding its value: what it found there, the token's name
// there, and the database as the run opened it.
PendingRemittance semProva(PendingRemittance p, PendingRemittance::Proof proof,
                           const QString &token, const QString &runDatabase)
{
    p.proof = proof;
    p.token = token;
    p.runDatabase = runDatabase;
    p.sameStationName = p.station == stationName();
    return p;
}

QStringList marcadosEm(db::Connection &c, const QString &data)
{
    return c
        .scalar(q("SELECT group_concat(codigo) FROM (SELECT codigo FROM Recibos WHERE demisbco "
                  "= ? ORDER BY codigo)"),
                {data})
        .toString()
        .split(u',', Qt::SkipEmptyParts);
}

// A run of the three open receipts that ended: the file and the receipts'
// marks agree, and nothing of the run is left beside them.
void terminouInteira(db::Connection &c, const QString &path)
{
    const QStringList noArquivo = recibosDoArquivo(readFile(path));
    EXPECT_EQ(noArquivo, marcadosEm(c, q("2025-07-15")));
    EXPECT_EQ(noArquivo.size(), 3);
    EXPECT_EQ(sobras(QFileInfo(path).absolutePath()), QStringList());
}

} // namespace

// A completed run to the file, then another run to the same name stopped
// before its commit: the database's record names the same file, but not this
// run. It is undone, and the first run's file is back with its marks.
TEST_F(BankRuns, LandedIsToldByTheRunNotByTheFileName)
{
    const QString path = folder.file(q("SANTR007.TXT"));
    const auto primeira =
        runRemittance(*c, qvtest::itauParams(), false, abertosNaoEnviados().recibos, path);
    ASSERT_TRUE(std::holds_alternative<RemittanceRun>(primeira));
    const QByteArray arquivo = readFile(path);
    const QString marcas = sent();

    for (const RunStep parada : {RunStep::NewInPlace, RunStep::BeforeCommit}) {
        RemittanceParams p = qvtest::itauParams();
        p.generationDate = QDate(2025, 7, 16);
        EXPECT_THROW(runRemittance(*c, p, false, selectionOf({}).recibos, path, true,
                                   [parada](RunStep s) {
                                       if (s == parada)
                                           throw Parada{};
                                   }),
                     Parada);
        boxes->clear();
        window();
        EXPECT_EQ(boxes->texts(), QStringList{desfeita(path, true)});
        EXPECT_EQ(readFile(path), arquivo);
        EXPECT_EQ(sent(), marcas);
        EXPECT_EQ(sobras(folder.path()), QStringList());
    }
}

// The new file of the run, cut short by the stop while it was written, is
// the run's by its name, whatever its size: the undo removes it. A new file
// of another run beside it is never removed, and is named to the operator.
TEST_F(BankRuns, UndoRemovesOnlyTheRunsOwnNewFile)
{
    const QString path = folder.file(q("SANTR007.TXT"));
    const QString outro = path + u'.' + QString(32, u'a') + q(".novo");
    for (const bool anterior : {false, true}) {
        SCOPED_TRACE(anterior);
        QFile::remove(path);
        if (anterior) {
            ASSERT_NO_FATAL_FAILURE(grava(path, "arquivo anterior\r\n"));
        }
        const QString marcas = sent();
        paraEm(*c, RunStep::TempWritten, path);
        const QString novo =
            remittanceFileOf(c->path(), marcador(pendingRemittanceMarker(c->path())).tempName());
        {
            QFile f(novo);
            ASSERT_TRUE(f.resize(f.size() / 3));
        }
        boxes->clear();
        window();
        EXPECT_EQ(boxes->texts(), QStringList{desfeita(path, anterior)});
        EXPECT_FALSE(QFileInfo::exists(novo));
        EXPECT_EQ(sobras(folder.path()), QStringList());
        EXPECT_EQ(sent(), marcas);

        // Another run's new file beside it stays.
        ASSERT_NO_FATAL_FAILURE(grava(outro, "de outra geração\r\n"));
        paraEm(*c, RunStep::NewInPlace, path);
        boxes->clear();
        window();
        EXPECT_EQ(boxes->texts(), QStringList{desfeita(path, anterior, {outro})});
        EXPECT_EQ(readFile(outro), QByteArray("de outra geração\r\n"));
        EXPECT_EQ(sobras(folder.path()), QStringList{QFileInfo(outro).fileName()});
        QFile::remove(outro);
        EXPECT_EQ(sent(), marcas);
        if (anterior)
            EXPECT_EQ(readFile(path), QByteArray("arquivo anterior\r\n"));
        else
            EXPECT_FALSE(QFileInfo::exists(path));
    }
}

// Without the settings row the run's record lands nowhere: the run is
// refused before any file is touched, and nothing is marked.
TEST_F(BankRuns, RunRecordWrittenToNoRowRefusesTheRun)
{
    const QString path = folder.file(q("SANTR007.TXT"));
    ASSERT_NO_FATAL_FAILURE(grava(path, "arquivo anterior\r\n"));
    c->exec(q("DELETE FROM Parametros"));
    const QString marcas = sent();
    const auto r =
        runRemittance(*c, qvtest::itauParams(), false, abertosNaoEnviados().recibos, path);
    ASSERT_TRUE(std::holds_alternative<RunError>(r));
    EXPECT_EQ(std::get<RunError>(r).message,
              q("A linha de parâmetros do condomínio não foi encontrada; nada foi gerado !"));
    EXPECT_EQ(readFile(path), QByteArray("arquivo anterior\r\n"));
    EXPECT_EQ(sent(), marcas);
    EXPECT_EQ(sobras(folder.path()), QStringList());
}

// Another station's run stopped while this one read its receipts: settled
// under this run's write lock before this run writes its marker, and told
// with this run's result; its marker is never written over.
TEST_F(BankRuns, RunStoppedDuringTheReadIsSettledUnderTheRunsLock)
{
    const QString path = folder.file(q("SANTR007.TXT"));
    const QString outroPath = folder.file(q("SANTR007B.TXT"));
    ASSERT_NO_FATAL_FAILURE(grava(outroPath, "remessa anterior da outra estação\r\n"));
    const auto r = runRemittance(*c, qvtest::itauParams(), false, abertosNaoEnviados().recibos,
                                 path, false, [&outroPath](RunStep s) {
                                     if (s != RunStep::Read)
                                         return;
                                     db::Connection outra(gConexao);
                                     paraEm(outra, RunStep::NewInPlace, outroPath);
                                 });
    ASSERT_TRUE(std::holds_alternative<RemittanceRun>(r));
    const RemittanceRun &feito = std::get<RemittanceRun>(r);
    EXPECT_EQ(feito.receipts, 3);
    EXPECT_EQ(pendingRemittanceMessage(feito.pendente), desfeita(outroPath, true));
    EXPECT_EQ(readFile(outroPath), QByteArray("remessa anterior da outra estação\r\n"));
    EXPECT_EQ(QDir(folder.path()).entryList({q("SANTR007B.TXT.*")}, QDir::Files), QStringList());
    terminouInteira(*c, path);
}

// A receipt left out part-way (settled by another station): the payer letter
// each kept receipt stores is the payer its record in the file registers.
TEST_F(BankRuns, PayerLettersFollowTheReceiptsKept)
{
    const QString path = folder.file(q("SANTR007.TXT"));
    const auto r = runRemittance(
        *c, qvtest::itauParams(), true, abertosNaoEnviados().recibos, path, false, [](RunStep s) {
            if (s == RunStep::Read)
                db::Connection(gConexao).exec(q("UPDATE Recibos SET situacao = 'B' WHERE codigo "
                                                "= '000101'"));
        });
    ASSERT_TRUE(std::holds_alternative<RemittanceRun>(r));
    EXPECT_EQ(std::get<RemittanceRun>(r).receipts, 2);
    QMap<QString, QByteArray> linhas;
    for (const QByteArray &line : readFile(path).split('\n'))
        if (line.startsWith('1'))
            linhas.insert(QString::fromLatin1(line.mid(37, 6)), line.toUpper());
    ASSERT_EQ(linhas.keys(), (QStringList{q("000102"), q("000103")}));
    // Owner and tenant of each unit, as the file writes them.
    const QMap<QString, std::pair<QByteArray, QByteArray>> nomes{
        {q("000102"), {"MARIA ANTONIA", "ANA LUCIA"}},
        {q("000103"), {"CARLOS EMERSON", "NAO USADO"}}};
    for (auto i = nomes.cbegin(); i != nomes.cend(); ++i) {
        const QString letra =
            c->scalar(q("SELECT sacadobco FROM Recibos WHERE codigo = ?"), {i.key()}).toString();
        ASSERT_TRUE(letra == u"P" || letra == u"I") << i.key().toStdString();
        const QByteArray &registrado = letra == u"I" ? i->second : i->first;
        const QByteArray &outro = letra == u"I" ? i->first : i->second;
        EXPECT_TRUE(linhas[i.key()].contains(registrado)) << i.key().toStdString();
        EXPECT_FALSE(linhas[i.key()].contains(outro)) << i.key().toStdString();
    }
    EXPECT_EQ(c->scalar(q("SELECT sacadobco FROM Recibos WHERE codigo = '000102'")).toString(),
              q("I"));
}

// The moment of each step of a live run, seen from another station: the
// marker is the live run's (it holds its lock up to the marker's removal,
// after its commit), so the other station leaves everything alone and says
// nothing; the run then ends as if nobody had looked.
class LiveRunSeenFromAnotherStation : public BankRuns, public ::testing::WithParamInterface<Vizinho>
{
};

TEST_P(LiveRunSeenFromAnotherStation, IsLeftAloneUnasked)
{
    const QString path = folder.file(q("SANTR007.TXT"));
    ASSERT_NO_FATAL_FAILURE(grava(path, "arquivo anterior\r\n"));
    bool olhou = false;
    const auto r = runRemittance(
        *c, qvtest::itauParams(), false, abertosNaoEnviados().recibos, path, true, [&](RunStep s) {
            if (s != GetParam().step)
                return;
            olhou = true;
            EXPECT_TRUE(QFileInfo::exists(pendingRemittanceMarker(c->path())));
            const auto antes = retrato(folder.path(), c->path());
            db::Connection outra(gConexao);
            EXPECT_EQ(finishPendingRemittance(outra).outcome, PendingRemittance::Outcome::None);
            window(); // the bank window opened at the other station
            EXPECT_TRUE(boxes->texts().isEmpty()) << boxes->texts().join(u'|').toStdString();
            EXPECT_EQ(retrato(folder.path(), c->path()), antes);
        });
    ASSERT_TRUE(olhou);
    ASSERT_TRUE(std::holds_alternative<RemittanceRun>(r));
    EXPECT_EQ(std::get<RemittanceRun>(r).receipts, 3);
    EXPECT_EQ(std::get<RemittanceRun>(r).pendente.outcome, PendingRemittance::Outcome::None);
    terminouInteira(*c, path);
}

// The same with the run in a process of its own, held at the step until the
// other station has looked.
TEST_P(LiveRunSeenFromAnotherStation, InAnotherProcessIsLeftAloneUnasked)
{
    const QString path = folder.file(q("SANTR007.TXT"));
    ASSERT_NO_FATAL_FAILURE(grava(path, "arquivo anterior\r\n"));
    RemessaRetida run(path, GetParam().step);
    ASSERT_TRUE(run.chegou());
    const auto antes = retrato(folder.path(), c->path());
    window();
    EXPECT_TRUE(boxes->texts().isEmpty()) << boxes->texts().join(u'|').toStdString();
    EXPECT_EQ(retrato(folder.path(), c->path()), antes);
    w.reset();
    ASSERT_TRUE(run.solta());
    EXPECT_TRUE(run.terminouBem());
    terminouInteira(*c, path);
}

INSTANTIATE_TEST_SUITE_P(Steps, LiveRunSeenFromAnotherStation,
                         ::testing::Values(Vizinho{RunStep::MarkerWritten, "MarkerWritten"},
                                           Vizinho{RunStep::NewInPlace, "NewInPlace"},
                                           Vizinho{RunStep::Committed, "Committed"},
                                           Vizinho{RunStep::OldRemoved, "OldRemoved"}),
                         [](const auto &info) { return std::string(info.param.name); });

namespace {

// Every file of one folder copied into another, as a station that sees the
// shared folder under another path finds it.
void copiaPasta(const QString &de, const QString &para)
{
    ASSERT_TRUE(QDir().mkpath(para));
    for (const QString &f : QDir(de).entryList(QDir::Files | QDir::Hidden))
        ASSERT_TRUE(QFile::copy(QDir(de).filePath(f), QDir(para).filePath(f))) << f.toStdString();
}

} // namespace

// The folder of the database and the remittance seen under another path (a
// copy of the folder stands in for the other station's mount): the recovery
// finds the run's files there, and touches nothing under the path of the
// station that ran.
TEST_P(RemittanceStopped, IsSettledWithTheFolderUnderAnotherPath)
{
    const Interrupcao &k = GetParam();
    const QString path = folder.file(q("SANTR007.TXT"));
    ASSERT_NO_FATAL_FAILURE(escreveAnterior(path));
    const QString before = sent();
    paraEm(*c, k.step, path);
    c.reset();
    const auto original = retrato(folder.path(), folder.file(q("Con007.mdb")));

    QTemporaryDir outraMontagem;
    const QString outraPasta = outraMontagem.path() + q("/compartilhada/");
    ASSERT_NO_FATAL_FAILURE(copiaPasta(folder.path(), outraPasta));
    gPath = outraPasta;
    gConexao = db::connectionString(outraPasta, q("Con007.mdb"), QString());
    c = std::make_unique<db::Connection>(gConexao);
    ASSERT_NO_FATAL_FAILURE(confereProximaAbertura(outraPasta + q("SANTR007.TXT"), before));
    EXPECT_EQ(sobras(outraPasta), QStringList());
    EXPECT_EQ(retrato(folder.path(), folder.file(q("Con007.mdb"))), original);
}

// A remittance folder outside the database's folder, and a station that
// sees the database under another path: it cannot prove the folder it would
// look in is the run's, so the marker is kept and the operator told which
// station and folder can settle it; nothing is touched. At the run's station
// and path, the run is settled.
TEST_F(BankRuns, FolderThisStationDoesNotSeeKeepsTheMarker)
{
    QTemporaryDir remessas;
    const QString path = remessas.path() + q("/SANTR007.TXT");
    ASSERT_NO_FATAL_FAILURE(grava(path, "arquivo anterior\r\n"));
    const QString before = sent();
    paraEm(*c, RunStep::NewInPlace, path);
    EXPECT_EQ(marcador(pendingRemittanceMarker(c->path())).target,
              QDir(folder.path()).relativeFilePath(path));
    const auto pastaRemessas = retrato(remessas.path(), {});

    QTemporaryDir outraMontagem;
    const QString outraPasta = outraMontagem.path() + q("/mais/funda/");
    ASSERT_NO_FATAL_FAILURE(copiaPasta(folder.path(), outraPasta));
    const auto outra = retrato(outraPasta, outraPasta + q("Con007.mdb"));
    const QString conexaoOriginal = gConexao;
    gPath = outraPasta;
    gConexao = db::connectionString(outraPasta, q("Con007.mdb"), QString());
    window();
    const QString esperado =
        remittanceFileOf(outraPasta + q("Con007.mdb"), QDir(folder.path()).relativeFilePath(path));
    const RemittanceMarker m = marcador(outraPasta + q("Con007.mdb-remessa"));
    const PendingRemittance p = semProva(
        naoProvada(esperado, outraPasta + q("Con007.mdb-remessa"), stationName(),
                   QDir::cleanPath(remessas.path())),
        QFileInfo(QFileInfo(esperado).absolutePath()).isDir() ? PendingRemittance::Proof::Missing
                                                              : PendingRemittance::Proof::NoFolder,
        remittanceFileOf(outraPasta + q("Con007.mdb"), m.tokenName()),
        folder.file(q("Con007.mdb")));
    EXPECT_EQ(boxes->texts(), QStringList{pendingRemittanceMessage(p)});
    EXPECT_TRUE(boxes->texts().value(0).contains(QFileInfo(esperado).absolutePath()));
    EXPECT_EQ(retrato(outraPasta, outraPasta + q("Con007.mdb")), outra);
    EXPECT_EQ(retrato(remessas.path(), {}), pastaRemessas);

    // At the station that sees the folder it is undone.
    w.reset();
    gPath = folder.path();
    gConexao = conexaoOriginal;
    boxes->clear();
    window();
    EXPECT_EQ(boxes->texts(), QStringList{desfeita(path, true)});
    EXPECT_EQ(readFile(path), QByteArray("arquivo anterior\r\n"));
    EXPECT_EQ(sent(), before);
    EXPECT_EQ(QDir(remessas.path()).entryList(QDir::Files), QStringList{q("SANTR007.TXT")});
}

// A marker of the format before relative names, left by a run stopped
// before the upgrade: its absolute name in this station's folder of the
// database is settled as before; elsewhere it cannot be told where the files
// are, and the marker is kept with nothing touched.
TEST_F(BankRuns, MarkerOfTheEarlierFormat)
{
    const QString path = folder.file(q("SANTR007.TXT"));
    const QString marker = pendingRemittanceMarker(c->path());
    // A run of that format left no token.
    const auto semProvaDoRun = [&](const RemittanceMarker &m) {
        QFile::remove(remittanceFileOf(c->path(), m.tokenName()));
    };
    const auto formatoAnterior = [&](const QString &alvo) {
        RemittanceMarker m = marcador(marker);
        semProvaDoRun(m);
        m.version = 1;
        m.target = alvo;
        grava(marker, m.toJson());
        // The record of a run that landed names the file as that format did.
        c->exec(q("UPDATE Parametros SET RemessaArquivo = ? WHERE RemessaArquivo = ?"),
                {alvo, q("SANTR007.TXT")});
    };
    const auto semMarcas = [this] {
        c->exec(q("UPDATE Recibos SET nrbco = NULL, codbco = NULL, demisbco = NULL WHERE "
                  "demisbco = '2025-07-15'"));
    };
    for (const RunStep parada : {RunStep::NewInPlace, RunStep::Committed}) {
        SCOPED_TRACE(int(parada));
        ASSERT_NO_FATAL_FAILURE(grava(path, "arquivo anterior\r\n"));
        semMarcas();
        const QString before = sent();
        paraEm(*c, parada, path);
        formatoAnterior(path);
        boxes->clear();
        window();
        if (parada == RunStep::Committed) {
            EXPECT_EQ(boxes->texts(), QStringList{concluida(path)});
            EXPECT_EQ(recibosDoArquivo(readFile(path)), marcadosEm(*c, q("2025-07-15")));
        } else {
            EXPECT_EQ(boxes->texts(), QStringList{desfeita(path, true)});
            EXPECT_EQ(readFile(path), QByteArray("arquivo anterior\r\n"));
            EXPECT_EQ(sent(), before);
        }
        EXPECT_EQ(sobras(folder.path()), QStringList());
    }

    // A subfolder of this station's folder of the database, in the first
    // format (an absolute name) and in the one after it (relative): settled.
    QFile::remove(marker);
    const QString sub = folder.file(q("sub/SANTR007.TXT"));
    ASSERT_TRUE(QDir().mkpath(folder.file(q("sub"))));
    for (const int versao : {1, 2}) {
        SCOPED_TRACE(versao);
        ASSERT_NO_FATAL_FAILURE(grava(sub, "arquivo anterior\r\n"));
        semMarcas();
        const QString before = sent();
        paraEm(*c, RunStep::NewInPlace, sub);
        RemittanceMarker m = marcador(marker);
        EXPECT_EQ(m.target, q("sub/SANTR007.TXT"));
        semProvaDoRun(m);
        m.version = versao;
        m.target = versao == 1 ? sub : m.target;
        m.station.clear();
        m.folder.clear();
        grava(marker, m.toJson());
        boxes->clear();
        window();
        EXPECT_EQ(boxes->texts(), QStringList{desfeita(sub, true)});
        EXPECT_EQ(readFile(sub), QByteArray("arquivo anterior\r\n"));
        EXPECT_EQ(sent(), before);
        EXPECT_EQ(sobras(folder.file(q("sub"))), QStringList());
    }

    // The same marker naming another station's folder, or a folder beside
    // the database's whose name begins with it ("/x/db2" beside "/x/db"):
    // neither is inside it. The run's files in the database's folder and
    // those in the other folder are left alone.
    const QString vizinha = QDir::cleanPath(folder.path()) + q("2");
    ASSERT_TRUE(QDir().mkdir(vizinha));
    const struct ApagaVizinha
    {
        QString pasta;
        ~ApagaVizinha() { QDir(pasta).removeRecursively(); }
    } apagaVizinha{vizinha};
    for (const QString &outraPasta : {q("/mnt/outra-estacao"), vizinha}) {
        SCOPED_TRACE(outraPasta.toStdString());
        const QString alvo = outraPasta + q("/SANTR007.TXT");
        QFile::remove(marker);
        semMarcas();
        paraEm(*c, RunStep::NewInPlace, path);
        ASSERT_NO_FATAL_FAILURE(grava(vizinha + q("/SANTR007.TXT"), readFile(path)));
        formatoAnterior(alvo);
        const auto antes = retrato(folder.path(), c->path());
        const auto antesVizinha = retrato(vizinha, c->path());
        boxes->clear();
        window();
        EXPECT_EQ(boxes->texts(),
                  QStringList{pendingRemittanceMessage(naoProvada(alvo, marker, {}, outraPasta))});
        EXPECT_EQ(retrato(folder.path(), c->path()), antes);
        EXPECT_EQ(retrato(vizinha, c->path()), antesVizinha);
    }
}

namespace {

// Two stations' folder trees. The run's station sees the database in A/prog
// and writes its remittance to A/P beside it; the other station reaches the
// same database folder through a link B/prog, and has a folder of its own
// B/P under the same relative name "../P".
struct DuasEstacoes
{
    QTemporaryDir raiz;
    QString prog() const { return raiz.path() + q("/A/prog/"); }
    QString pastaA() const { return raiz.path() + q("/A/P/"); }
    QString progB() const { return raiz.path() + q("/B/prog/"); }
    QString pastaB() const { return raiz.path() + q("/B/P/"); }
    QString conexaoA() const { return db::connectionString(prog(), q("Con007.mdb"), QString()); }
    QString conexaoB() const { return db::connectionString(progB(), q("Con007.mdb"), QString()); }
    // Every file of both trees but the database and its journal.
    QMap<QString, QByteArray> retratos() const
    {
        QMap<QString, QByteArray> r;
        for (const QString &p : {prog(), pastaA(), pastaB()}) {
            const auto um = retrato(p, prog() + q("Con007.mdb"));
            for (auto i = um.cbegin(); i != um.cend(); ++i)
                r.insert(p + i.key(), i.value());
        }
        return r;
    }
};

// Replaces the call that takes the markers' locks with one that fails with
// an error of the system, for as long as it lives.
int erroDaTrava = ENOLCK;
struct TravaQueFalha
{
    MarkerLockCall antes;
    explicit TravaQueFalha(int erro)
        : antes(replaceMarkerLockCall(+[](int, int, struct ::flock *) {
              errno = erroDaTrava;
              return -1;
          }))
    {
        erroDaTrava = erro;
    }
    ~TravaQueFalha() { replaceMarkerLockCall(antes); }
};

// The superuser passes over every folder's rights: for as long as this
// lives, the test's thread gives up the capabilities that let it, so a
// read-only folder holds for it as for an operator.
class SemPassarPorCimaDosDireitos
{
public:
    SemPassarPorCimaDosDireitos()
    {
        m_ok = ::syscall(SYS_capget, &m_cabecalho, m_antes) == 0;
        if (!m_ok)
            return;
        __user_cap_data_struct sem[2] = {m_antes[0], m_antes[1]};
        for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            sem[0].effective &= ~(1u << cap);
        m_ok = ::syscall(SYS_capset, &m_cabecalho, sem) == 0;
    }
    ~SemPassarPorCimaDosDireitos()
    {
        if (m_ok)
            ::syscall(SYS_capset, &m_cabecalho, m_antes);
    }
    bool ok() const { return m_ok; }

private:
    __user_cap_header_struct m_cabecalho{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct m_antes[2] = {};
    bool m_ok = false;
};

// The database moved into the run's station tree of DuasEstacoes, opened
// there by the test's connection.
void montaDuasEstacoes(DuasEstacoes &d, const qvtest::ProgramFolder &folder,
                       std::unique_ptr<db::Connection> &c)
{
    for (const QString &p : {d.prog(), d.pastaA(), d.pastaB()})
        ASSERT_TRUE(QDir().mkpath(p));
    ASSERT_TRUE(QFile::link(QDir::cleanPath(d.prog()), QDir::cleanPath(d.progB())));
    c.reset();
    ASSERT_TRUE(QFile::rename(folder.file(q("Con007.mdb")), d.prog() + q("Con007.mdb")));
    gConexao = d.conexaoA();
    c = std::make_unique<db::Connection>(gConexao);
}

} // namespace

// A run whose file is outside the database's folder, killed at each step.
// The other station sees its own folder under the same relative name, with
// no trace of the run: that proves nothing, so it keeps the marker, touches
// nothing in either tree, and names the run's station and folder. The run's
// station, under the path it saw, then settles it.
TEST_P(RemittanceStopped, OutsideTheDatabasesFolderOnlyTheRunsStationAndFolderSettleIt)
{
    DuasEstacoes d;
    ASSERT_NO_FATAL_FAILURE(montaDuasEstacoes(d, folder, c));
    const QString path = d.pastaA() + q("SANTR007.TXT");
    ASSERT_NO_FATAL_FAILURE(escreveAnterior(path));
    const QString before = sent();
    ASSERT_NO_FATAL_FAILURE(mortaNoPasso(path));
    const QString marker = pendingRemittanceMarker(c->path());
    EXPECT_EQ(marcador(marker).target, q("../P/SANTR007.TXT"));
    const QString marcas = sent();
    const auto antes = d.retratos();

    gConexao = d.conexaoB();
    window();
    // The same station under another path: told the path the run used.
    const PendingRemittance esperado =
        semProva(naoProvada(d.pastaB() + q("SANTR007.TXT"), d.progB() + q("Con007.mdb-remessa"),
                            stationName(), QDir::cleanPath(d.pastaA())),
                 PendingRemittance::Proof::Missing,
                 d.pastaB() + marcador(marker).tokenName().mid(5), d.prog() + q("Con007.mdb"));
    EXPECT_TRUE(boxes->texts().value(0).contains(
        q("abra o banco de dados pelo caminho que ela usou (%1)").arg(d.prog() + q("Con007.mdb"))))
        << boxes->texts().value(0).toStdString();
    EXPECT_EQ(boxes->texts(), QStringList{pendingRemittanceMessage(esperado)});
    EXPECT_EQ(boxes->shown().value(0).icon, ui::Icon::Exclamation);
    EXPECT_EQ(d.retratos(), antes);
    EXPECT_EQ(sent(), marcas);
    // Its remittance run is refused the same way.
    db::Connection b(d.conexaoB());
    const auto r = runRemittance(b, qvtest::itauParams(), false, abertosNaoEnviados().recibos,
                                 d.pastaB() + q("SANTR007.TXT"));
    ASSERT_TRUE(std::holds_alternative<RunError>(r));
    EXPECT_EQ(std::get<RunError>(r).message, pendingRemittanceMessage(esperado));
    EXPECT_EQ(d.retratos(), antes);

    w.reset();
    boxes->clear();
    gConexao = d.conexaoA();
    ASSERT_NO_FATAL_FAILURE(confereProximaAbertura(path, before));
    EXPECT_FALSE(QFileInfo::exists(marker));
    EXPECT_TRUE(QDir(d.pastaB()).isEmpty());
}

// The proof outside the database's folder is the run's station under the
// path it saw. Another station seeing that same path (a drive of its own
// mounted there) is no proof, nor is a marker of an earlier format, which
// does not say which station ran: each keeps the marker and touches nothing.
TEST_F(BankRuns, OutsideTheDatabasesFolderTheSamePathAtAnotherStationProvesNothing)
{
    DuasEstacoes d;
    ASSERT_NO_FATAL_FAILURE(montaDuasEstacoes(d, folder, c));
    const QString path = d.pastaA() + q("SANTR007.TXT");
    const QString before = sent();
    paraEm(*c, RunStep::NewInPlace, path);
    const QString marker = pendingRemittanceMarker(c->path());
    const RemittanceMarker doRun = marcador(marker);
    EXPECT_EQ(doRun.station, stationName());
    EXPECT_EQ(doRun.folder, QDir::cleanPath(d.pastaA()));
    const QString marcas = sent();

    // Markers of the format before the token keep the rule of their format.
    RemittanceMarker outraEstacao = doRun;
    outraEstacao.version = 3;
    outraEstacao.token.clear();
    outraEstacao.database.clear();
    outraEstacao.station = q("ESTACAO-2");
    RemittanceMarker semEstacao = doRun;
    semEstacao.version = 2;
    semEstacao.station.clear();
    semEstacao.folder.clear();
    semEstacao.token.clear();
    semEstacao.database.clear();
    const struct
    {
        const char *name;
        RemittanceMarker marker;
        PendingRemittance esperado;
    } casos[] = {
        {"outra estação", outraEstacao,
         naoProvada(path, marker, q("ESTACAO-2"), QDir::cleanPath(d.pastaA()))},
        {"formato anterior", semEstacao, naoProvada(path, marker, {}, {})},
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(k.name);
        ASSERT_NO_FATAL_FAILURE(grava(marker, k.marker.toJson()));
        const auto antes = d.retratos();
        boxes->clear();
        window();
        EXPECT_EQ(boxes->texts(), QStringList{pendingRemittanceMessage(k.esperado)});
        EXPECT_EQ(d.retratos(), antes);
        EXPECT_EQ(sent(), marcas);
    }
    EXPECT_TRUE(boxes->texts().value(0).contains(q("não diz qual estação")));

    // Back to the run's own word: its station settles it.
    ASSERT_NO_FATAL_FAILURE(grava(marker, doRun.toJson()));
    boxes->clear();
    window();
    EXPECT_EQ(boxes->texts(), QStringList{desfeita(path, false)});
    EXPECT_EQ(sent(), before);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(QFileInfo::exists(marker));
}

// The run's folder gone for good (deleted, a drive that will not come back):
// every opening tells what to check and the way out; the operator follows it
// in the window, confirms that the file is lost, and the marker is kept under
// another name while remittances are generated again. Before the commit no
// receipt was marked; after it the receipts are sent again as the message
// says, with the already-issued receipts included in the selection.
TEST_F(BankRuns, FolderGoneForGoodIsLeftThroughTheWindow)
{
    for (const RunStep parada : {RunStep::NewInPlace, RunStep::Committed}) {
        SCOPED_TRACE(int(parada));
        DuasEstacoes d;
        ASSERT_NO_FATAL_FAILURE(montaDuasEstacoes(d, folder, c));
        const QString path = d.pastaA() + q("SANTR007.TXT");
        paraEm(*c, parada, path);
        const QString marker = pendingRemittanceMarker(c->path());
        const QByteArray controle = readFile(marker);
        ASSERT_TRUE(QDir(d.pastaA()).removeRecursively());
        const QString marcas = sent();

        boxes->clear();
        frmBcoDiversos &f = window();
        ASSERT_EQ(boxes->texts().size(), 1);
        const QString aviso = boxes->texts()[0];
        EXPECT_TRUE(aviso.contains(QDir::cleanPath(d.pastaA()))) << aviso.toStdString();
        EXPECT_TRUE(aviso.contains(q("clique em \"Gerar Remessa\" e confirme a perda")))
            << aviso.toStdString();
        remittanceFields(f, q("341"));
        // Its receipts marked as sent are selected again, as the message
        // after the confirmation says.
        f.chkReemite->setChecked(parada == RunStep::Committed);
        f.cmdSelRec->click();

        // Not confirmed: nothing moves.
        boxes->clear();
        boxes->push(ui::Answer::No);
        f.cmdGerarR->click();
        ASSERT_EQ(boxes->shown().size(), 2) << boxes->texts().join(u'|').toStdString();
        EXPECT_EQ(boxes->texts()[0], aviso);
        EXPECT_EQ(boxes->shown()[1].buttons, ui::Buttons::YesNo);
        EXPECT_EQ(boxes->shown()[1].defaultButton, ui::Answer::No);
        EXPECT_EQ(readFile(marker), controle);
        EXPECT_EQ(sent(), marcas);

        // Confirmed: the marker is kept aside, whole, and nothing else moves.
        boxes->clear();
        boxes->push(ui::Answer::Yes);
        f.cmdGerarR->click();
        ASSERT_EQ(boxes->shown().size(), 3) << boxes->texts().join(u'|').toStdString();
        EXPECT_FALSE(QFileInfo::exists(marker));
        const QStringList guardados =
            QDir(d.prog()).entryList({q("Con007.mdb-remessa.posto-de-lado-*")}, QDir::Files);
        ASSERT_EQ(guardados.size(), 1);
        EXPECT_EQ(readFile(d.prog() + guardados[0]), controle);
        EXPECT_TRUE(boxes->texts()[2].contains(d.prog() + guardados[0]));
        EXPECT_TRUE(boxes->texts()[2].contains(parada == RunStep::Committed
                                                   ? q("marcou os seus recibos como enviados")
                                                   : q("não marcou nenhum recibo")))
            << boxes->texts()[2].toStdString();
        EXPECT_EQ(sent(), marcas);

        // A new remittance, to the window's folder.
        f.cmdSelRec->click();
        boxes->clear();
        f.cmdGerarR->click();
        ASSERT_EQ(boxes->texts().size(), 1) << boxes->texts().join(u'|').toStdString();
        EXPECT_TRUE(boxes->texts()[0].startsWith(q("Arquivo Finalizado, foram gerados ")))
            << boxes->texts()[0].toStdString();
        EXPECT_EQ(recibosDoArquivo(readFile(folder.file(q("SANTR007.TXT")))),
                  marcadosEm(*c, q("2025-07-15")));
        EXPECT_EQ(sobras(d.prog()), guardados);
        w.reset();
        c.reset();
        QFile::remove(folder.file(q("SANTR007.TXT")));
        ASSERT_TRUE(QFile::rename(d.prog() + q("Con007.mdb"), folder.file(q("Con007.mdb"))));
        gConexao = db::connectionString(folder.path(), q("Con007.mdb"), QString());
        c = std::make_unique<db::Connection>(gConexao);
        c->exec(q("UPDATE Recibos SET nrbco = NULL, codbco = NULL, demisbco = NULL, barrabco = "
                  "NULL, lindigbco = NULL WHERE demisbco = '2025-07-15'"));
    }
}

// A second run meeting a live run's marker after that run's commit (a
// process of its own, held before it removes its marker): the second run
// waits a moment and, when the marker stays, is refused in words with
// nothing written; released while the second run waits, the first ends and
// the second then runs.
TEST_F(BankRuns, SecondRunWaitsForALiveRunsCleanUpOrIsRefused)
{
    const QString path = folder.file(q("SANTR007.TXT"));
    const QString outro = folder.file(q("SANTR007B.TXT"));
    for (const bool solta : {false, true}) {
        SCOPED_TRACE(solta);
        QFile::remove(path);
        QFile::remove(outro);
        c->exec(q("UPDATE Recibos SET nrbco = NULL, codbco = NULL, demisbco = NULL WHERE "
                  "demisbco = '2025-07-15'"));
        RemessaRetida primeira(path, RunStep::Committed, [](RunStep s) {
            // Released: its clean-up comes while the second run waits.
            if (s == RunStep::OldRemoved)
                ::usleep(300 * 1000);
        });
        ASSERT_TRUE(primeira.chegou());
        const QString marcas = sent();
        RemittanceParams p = qvtest::itauParams();
        const auto r =
            runRemittance(*c, p, false, selectionOf({}).recibos, outro, false, [&](RunStep s) {
                if (solta && s == RunStep::Read) {
                    ASSERT_TRUE(primeira.solta());
                }
            });
        if (!solta) {
            ASSERT_TRUE(std::holds_alternative<RunError>(r));
            EXPECT_EQ(std::get<RunError>(r).message,
                      q("Outra estação está terminando uma geração de remessa deste "
                        "condomínio; nada foi gravado. Gere novamente em instantes !"));
            EXPECT_FALSE(QFileInfo::exists(outro));
            EXPECT_EQ(sent(), marcas);
            EXPECT_TRUE(QFileInfo::exists(pendingRemittanceMarker(c->path())));
            ASSERT_TRUE(primeira.solta());
        }
        EXPECT_TRUE(primeira.terminouBem());
        EXPECT_EQ(recibosDoArquivo(readFile(path)),
                  (QStringList{q("000101"), q("000102"), q("000103")}));
        if (solta) {
            ASSERT_TRUE(std::holds_alternative<RemittanceRun>(r));
            EXPECT_EQ(std::get<RemittanceRun>(r).pendente.outcome,
                      PendingRemittance::Outcome::None);
            EXPECT_EQ(recibosDoArquivo(readFile(outro)), marcadosEm(*c, q("2025-07-15")));
        }
        EXPECT_FALSE(QFileInfo::exists(pendingRemittanceMarker(c->path())));
        EXPECT_EQ(sobras(folder.path()), QStringList());
    }
}

// The call that takes the marker's lock fails (a share without locks): the
// run is refused naming the lock, before any file is touched; a stopped
// run's marker is kept, told as a lock that could not be taken (not as a
// marker that does not check out), and not offered to be set aside, as a
// live run cannot be told from a stopped one; the barcode run goes on.
TEST_F(BankRuns, LockCallThatFailsIsToldAsTheLock)
{
    const QString path = folder.file(q("SANTR007.TXT"));
    ASSERT_NO_FATAL_FAILURE(grava(path, "arquivo anterior\r\n"));
    const QString marker = pendingRemittanceMarker(c->path());
    const struct
    {
        int erro;
        const char *causa;
    } casos[] = {{ENOLCK, "a pasta não permite travar arquivos"},
                 {EIO, "o sistema recusou a trava: houve um erro de leitura ou gravação no disco"},
                 {EINVAL, "o sistema recusou a trava: o sistema não aceitou o pedido para essa "
                          "pasta ou esse arquivo (o disco ou o compartilhamento não oferece essa "
                          "operação)"}};
    for (const auto &k : casos) {
        SCOPED_TRACE(k.erro);
        const QString marcas = sent();
        {
            TravaQueFalha falha(k.erro);
            const auto r =
                runRemittance(*c, qvtest::itauParams(), false, abertosNaoEnviados().recibos, path);
            ASSERT_TRUE(std::holds_alternative<RunError>(r));
            EXPECT_EQ(std::get<RunError>(r).message,
                      q("Não foi possível travar o arquivo de controle %1 ao lado do banco de "
                        "dados (%2): sem a trava, outra estação poderia tomar esta geração por "
                        "interrompida. Nada foi gerado; confira se a pasta do banco de dados "
                        "aceita travas de arquivo nesta estação !")
                          .arg(marker, q(k.causa)));
            EXPECT_EQ(readFile(path), QByteArray("arquivo anterior\r\n"));
            EXPECT_EQ(sent(), marcas);
            EXPECT_EQ(sobras(folder.path()), QStringList());
        }

        paraEm(*c, RunStep::NewInPlace, path);
        const auto antes = retrato(folder.path(), c->path());
        {
            TravaQueFalha falha(k.erro);
            boxes->clear();
            frmBcoDiversos &f = window();
            PendingRemittance esperado;
            esperado.outcome = PendingRemittance::Outcome::Unchecked;
            esperado.why = PendingRemittance::Why::LockFailed;
            esperado.marker = marker;
            esperado.cause = q(k.causa);
            const QString aviso = pendingRemittanceMessage(esperado);
            EXPECT_EQ(boxes->texts(), QStringList{aviso});
            EXPECT_TRUE(aviso.contains(q("não conseguiu travar o seu controle")));
            EXPECT_EQ(retrato(folder.path(), c->path()), antes);
            EXPECT_EQ(sent(), marcas);
            // No way around the lock is offered.
            remittanceFields(f, q("341"));
            f.cmdSelRec->click();
            boxes->clear();
            f.cmdGerarR->click();
            EXPECT_EQ(boxes->texts(), QStringList{aviso});
            EXPECT_EQ(boxes->unexpected(), 0);
            EXPECT_EQ(retrato(folder.path(), c->path()), antes);
            const SlipBankParams p{q("237"), q("1234"), q("1234567"), QString(), q("09_")};
            const auto barras =
                runBarcodes(*c, p, false, singleReceipt(q("000104")).recibos, QDate(2025, 7, 15));
            ASSERT_TRUE(std::holds_alternative<BarcodeRun>(barras));
            EXPECT_EQ(std::get<BarcodeRun>(barras).receipts, 1);
            EXPECT_EQ(retrato(folder.path(), c->path()), antes);
        }
        // With the lock back, the run is undone.
        boxes->clear();
        window();
        EXPECT_EQ(boxes->texts(), QStringList{desfeita(path, true)});
        EXPECT_EQ(readFile(path), QByteArray("arquivo anterior\r\n"));
        EXPECT_EQ(sobras(folder.path()), QStringList());
    }
}

namespace {

// What may stand under the run's temporary name before the run makes it.
struct Intruso
{
    const char *name;
    void (*planta)(const QString &nome, const QString &fora);
    // Unchanged since planted: what it is and holds.
    QByteArray (*como)(const QString &nome);
};

QByteArray comoEsta(const QString &nome)
{
    const QFileInfo fi(nome);
    if (fi.isSymLink())
        return "link:" + fi.symLinkTarget().toUtf8();
    if (fi.isDir())
        return "pasta:"
               + QDir(nome).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).join(u',').toUtf8();
    return fi.exists() ? "arquivo:" + readFile(nome) : QByteArray("ausente");
}

const Intruso Intrusos[] = {
    {"Arquivo", [](const QString &nome, const QString &) { grava(nome, "de outra coisa\r\n"); },
     comoEsta},
    {"Link",
     [](const QString &nome, const QString &fora) {
         grava(fora, "arquivo de fora\r\n");
         ASSERT_TRUE(QFile::link(fora, nome));
     },
     comoEsta},
    {"Pasta",
     [](const QString &nome, const QString &) {
         ASSERT_TRUE(QDir().mkpath(nome));
         grava(nome + q("/dentro.txt"), "dentro\r\n");
     },
     comoEsta},
};

class WhatStandsUnderTheTemporaryName : public BankRuns,
                                        public ::testing::WithParamInterface<Intruso>
{
};

} // namespace

// A file, link or folder already under the run's temporary name when the run
// comes to make it: the run creates the name exclusively, so it never writes
// into it nor takes it for its own; it is refused naming the name, and its
// undo leaves it as it stands.
TEST_P(WhatStandsUnderTheTemporaryName, IsNeverWrittenOverNorTakenByTheRun)
{
    const Intruso &k = GetParam();
    const QString path = folder.file(q("SANTR007.TXT"));
    ASSERT_NO_FATAL_FAILURE(grava(path, "arquivo anterior\r\n"));
    QTemporaryDir fora;
    const QString marcas = sent();
    QString novo;
    QByteArray plantado;
    const auto r = runRemittance(
        *c, qvtest::itauParams(), false, abertosNaoEnviados().recibos, path, true, [&](RunStep s) {
            if (s != RunStep::MarkerWritten)
                return;
            novo = remittanceFileOf(c->path(),
                                    marcador(pendingRemittanceMarker(c->path())).tempName());
            k.planta(novo, fora.path() + q("/alvo.txt"));
            plantado = k.como(novo);
        });
    ASSERT_TRUE(std::holds_alternative<RunError>(r));
    EXPECT_EQ(std::get<RunError>(r).message,
              q("Já existe na pasta do arquivo remessa %1 um arquivo com o nome %2, que esta "
                "geração usaria; ele foi deixado como está e nada foi gerado !")
                  .arg(path, novo));
    EXPECT_EQ(k.como(novo), plantado);
    if (QFileInfo(novo).isSymLink()) {
        EXPECT_EQ(readFile(fora.path() + q("/alvo.txt")), QByteArray("arquivo de fora\r\n"));
    }
    EXPECT_EQ(readFile(path), QByteArray("arquivo anterior\r\n"));
    EXPECT_EQ(sent(), marcas);
    EXPECT_FALSE(QFileInfo::exists(pendingRemittanceMarker(c->path())));
}

INSTANTIATE_TEST_SUITE_P(Names, WhatStandsUnderTheTemporaryName, ::testing::ValuesIn(Intrusos),
                         [](const auto &info) { return std::string(info.param.name); });

// The same names met by the recovery of a run stopped before it made its new
// file: a link or a folder there is not a file the run writes, so the undo
// leaves it and names it; the run is undone. (A plain file under the run's
// own name is the run's, whatever its size.)
TEST_F(BankRuns, LinkOrFolderUnderTheTemporaryNameIsLeftByTheUndoAndNamed)
{
    const QString path = folder.file(q("SANTR007.TXT"));
    for (const Intruso &k : {Intrusos[1], Intrusos[2]}) {
        SCOPED_TRACE(k.name);
        QTemporaryDir fora;
        const QString marcas = sent();
        paraEm(*c, RunStep::MarkerWritten, path);
        const QString novo =
            remittanceFileOf(c->path(), marcador(pendingRemittanceMarker(c->path())).tempName());
        k.planta(novo, fora.path() + q("/alvo.txt"));
        const QByteArray plantado = k.como(novo);
        boxes->clear();
        window();
        EXPECT_EQ(boxes->texts(), QStringList{desfeita(path, false, {novo})});
        EXPECT_EQ(k.como(novo), plantado);
        EXPECT_EQ(sent(), marcas);
        EXPECT_FALSE(QFileInfo::exists(path));
        EXPECT_FALSE(QFileInfo::exists(pendingRemittanceMarker(c->path())));
        if (QFileInfo(novo).isSymLink())
            QFile::remove(novo);
        else
            QDir(novo).removeRecursively();
    }
}

// A remittance folder this station may read but not write: the stopped run
// cannot be settled here, and the message names the folder and its rights
// rather than the system's text; the barcode run, which needs no remittance
// folder, goes on; the remittance run is refused in the same words. With
// the rights back, it is settled.
TEST_F(BankRuns, FolderWithoutWriteRightsHoldsBackOnlyTheRemittance)
{
    const QString pasta = folder.file(q("remessas"));
    ASSERT_TRUE(QDir().mkpath(pasta));
    const QString path = pasta + q("/SANTR007.TXT");
    ASSERT_NO_FATAL_FAILURE(grava(path, "arquivo anterior\r\n"));
    const QString before = sent();
    paraEm(*c, RunStep::NewInPlace, path);
    const QString marcas = sent();
    ASSERT_TRUE(QFile::setPermissions(pasta, QFile::ReadOwner | QFile::ExeOwner));
    const auto antes = retrato(pasta, {});
    {
        SemPassarPorCimaDosDireitos direitos;
        ASSERT_TRUE(direitos.ok());
        PendingRemittance esperado;
        esperado.outcome = PendingRemittance::Outcome::Unchecked;
        esperado.why = PendingRemittance::Why::FolderNotWritable;
        esperado.path = path;
        esperado.marker = pendingRemittanceMarker(c->path());
        esperado.missingFolder = pasta;
        esperado.cause = q("a pasta ou o arquivo não permite gravação");
        const QString aviso = pendingRemittanceMessage(esperado);

        const SlipBankParams p{q("237"), q("1234"), q("1234567"), QString(), q("09_")};
        const auto barras =
            runBarcodes(*c, p, false, singleReceipt(q("000104")).recibos, QDate(2025, 7, 15));
        ASSERT_TRUE(std::holds_alternative<BarcodeRun>(barras));
        EXPECT_EQ(std::get<BarcodeRun>(barras).receipts, 1);
        EXPECT_EQ(pendingRemittanceMessage(std::get<BarcodeRun>(barras).pendente), aviso);
        EXPECT_EQ(retrato(pasta, {}), antes);

        const auto r =
            runRemittance(*c, qvtest::itauParams(), false, abertosNaoEnviados().recibos, path);
        ASSERT_TRUE(std::holds_alternative<RunError>(r));
        EXPECT_EQ(std::get<RunError>(r).message, aviso);
        EXPECT_EQ(retrato(pasta, {}), antes);
        EXPECT_TRUE(QFileInfo::exists(pendingRemittanceMarker(c->path())));
    }
    ASSERT_TRUE(
        QFile::setPermissions(pasta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    c->exec(q("UPDATE Recibos SET nrbco = NULL, codbco = NULL, demisbco = NULL, barrabco = "
              "NULL, lindigbco = NULL WHERE codbco = '237'"));
    window();
    EXPECT_EQ(boxes->texts(), QStringList{desfeita(path, true)});
    EXPECT_EQ(readFile(path), QByteArray("arquivo anterior\r\n"));
    EXPECT_EQ(sent(), before);
    Q_UNUSED(marcas);
}

namespace {

// What a station says and does at the bank window's opening, found in a
// process of its own on that machine: the outcome, why, and the message.
struct AcertoNaMaquina
{
    int outcome = -1;
    int why = -1;
    QString message;
};
AcertoNaMaquina acertaNa(const Maquina &maquina, const QString &conexao)
{
    int canal[2];
    if (::pipe(canal) != 0)
        return {};
    const pid_t filho = ::fork();
    if (filho == 0) {
        ::close(canal[0]);
        if (!tornaSe(maquina))
            ::_exit(6);
        try {
            db::Connection propria(conexao);
            const PendingRemittance p = finishPendingRemittance(propria);
            const QByteArray dito = QByteArray::number(int(p.outcome)) + ' '
                                    + QByteArray::number(int(p.why)) + ' '
                                    + pendingRemittanceMessage(p).toUtf8();
            for (qsizetype feito = 0; feito < dito.size();) {
                const ssize_t n =
                    ::write(canal[1], dito.constData() + feito, size_t(dito.size() - feito));
                if (n <= 0)
                    ::_exit(7);
                feito += n;
            }
        } catch (...) {
            ::_exit(8);
        }
        ::_exit(0);
    }
    ::close(canal[1]);
    QByteArray lido;
    char buffer[4096];
    for (ssize_t n; (n = ::read(canal[0], buffer, sizeof buffer)) > 0;)
        lido.append(buffer, n);
    ::close(canal[0]);
    int estado = 0;
    if (filho < 0 || ::waitpid(filho, &estado, 0) != filho || !WIFEXITED(estado)
        || WEXITSTATUS(estado) != 0)
        return {};
    const QList<QByteArray> partes = lido.split(' ');
    AcertoNaMaquina r;
    r.outcome = partes.value(0).toInt();
    r.why = partes.value(1).toInt();
    r.message = QString::fromUtf8(lido.mid(partes.value(0).size() + partes.value(1).size() + 2));
    return r;
}

// The layouts in which a folder is another folder at each station.
enum class Arranjo {
    // A link inside the database's folder (REM -> /P) to each station's own drive at /P.
    AtalhoParaDiscoProprio,
    // A folder inside the database's folder on which each station mounts its own drive.
    PastaPropriaDentro,
    // Two stations with one host name, each with its own drive at the same path.
    MesmoNomeMesmoCaminho,
    // The run's own station with its drive unmounted: its empty folder at the path.
    DiscoDesmontado,
};
struct CasoArranjo
{
    Arranjo arranjo;
    const char *name;
};
const CasoArranjo Arranjos[] = {
    {Arranjo::AtalhoParaDiscoProprio, "LinkInsideToOwnDrive"},
    {Arranjo::PastaPropriaDentro, "OwnFolderInside"},
    {Arranjo::MesmoNomeMesmoCaminho, "SameHostSamePath"},
    {Arranjo::DiscoDesmontado, "RunsDriveUnmounted"},
};

std::vector<Interrupcao> paradasComAProva()
{
    std::vector<Interrupcao> p(std::begin(Paradas), std::end(Paradas));
    // Only the run's token is left: no marker names it.
    p.push_back({RunStep::MarkerRemoved, true, "MarkerRemoved"});
    return p;
}

class StationsOwnFolders
    : public BankRuns,
      public ::testing::WithParamInterface<std::tuple<CasoArranjo, Interrupcao>>
{
};

} // namespace

// Two stations as two machines (each its own host name and drives), the run
// killed (kill -9) at each step at one of them. The other station (or the
// run's own, over its empty folder) finds no token of the run in the folder
// it sees under the run's name: it keeps the marker, touches nothing in any
// tree, and names the station and folder that can settle it. The run's
// station with its folder then settles it: file and marks agree.
TEST_P(StationsOwnFolders, OnlyTheFolderTheRunProvedIsSettled)
{
    const auto &[caso, k] = GetParam();
    if (const QString porque = semMaquinas(); !porque.isEmpty())
        GTEST_SKIP() << porque.toStdString();
    ASSERT_FALSE(HasFailure());
    QTemporaryDir raiz;
    const QString r = raiz.path();
    const QString prog = r + q("/prog/"), discoA = r + q("/discoA"), discoB = r + q("/discoB");
    for (const QString &p : {prog, discoA, discoB})
        ASSERT_TRUE(QDir().mkpath(p));
    c.reset();
    ASSERT_TRUE(QFile::rename(folder.file(q("Con007.mdb")), prog + q("Con007.mdb")));
    gConexao = db::connectionString(prog, q("Con007.mdb"), QString());
    c = std::make_unique<db::Connection>(gConexao);

    Maquina a{q("estacao-a"), {}}, b{q("estacao-b"), {}};
    QString pasta; // the run's folder, by the name both stations use
    switch (caso.arranjo) {
    case Arranjo::AtalhoParaDiscoProprio:
        ASSERT_TRUE(QDir().mkpath(r + q("/P")));
        ASSERT_TRUE(QFile::link(r + q("/P"), prog + q("REM")));
        pasta = prog + q("REM");
        a.discos = {{discoA, r + q("/P")}};
        b.discos = {{discoB, r + q("/P")}};
        break;
    case Arranjo::PastaPropriaDentro:
        pasta = prog + q("REM");
        ASSERT_TRUE(QDir().mkpath(pasta));
        a.discos = {{discoA, pasta}};
        b.discos = {{discoB, pasta}};
        break;
    case Arranjo::MesmoNomeMesmoCaminho:
        pasta = r + q("/P");
        ASSERT_TRUE(QDir().mkpath(pasta));
        a = {q("vm"), {{discoA, pasta}}};
        b = {q("vm"), {{discoB, pasta}}};
        break;
    case Arranjo::DiscoDesmontado:
        pasta = r + q("/P");
        ASSERT_TRUE(QDir().mkpath(pasta));
        a.discos = {{discoA, pasta}};
        b = {a.host, {}};
        break;
    }
    const QString path = pasta + q("/SANTR007.TXT");
    const QByteArray anterior("arquivo anterior\r\n");
    if (k.previousFile) {
        ASSERT_NO_FATAL_FAILURE(grava(discoA + q("/SANTR007.TXT"), anterior));
    }
    const QString before = sent();
    ASSERT_NO_FATAL_FAILURE(mataNoPasso(path, k.step, &a));
    const QString marker = pendingRemittanceMarker(c->path());
    const bool comMarcador = k.step != RunStep::MarkerRemoved;
    ASSERT_EQ(QFileInfo::exists(marker), comMarcador);
    const RemittanceMarker m = comMarcador ? marcador(marker) : RemittanceMarker{};
    const QString marcas = sent();
    const auto retratos = [&] {
        QMap<QString, QByteArray> todos;
        for (const QString &p : {prog, discoA + u'/', discoB + u'/', r + q("/P/")}) {
            const auto um = retrato(p, prog + q("Con007.mdb"));
            for (auto i = um.cbegin(); i != um.cend(); ++i)
                todos.insert(p + i.key(), i.value());
        }
        return todos;
    };
    const auto antes = retratos();

    const AcertoNaMaquina outra = acertaNa(b, gConexao);
    if (comMarcador) {
        PendingRemittance esperado =
            semProva(naoProvada(path, marker, a.host, QDir::cleanPath(pasta)),
                     PendingRemittance::Proof::Missing, remittanceFileOf(c->path(), m.tokenName()),
                     prog + q("Con007.mdb"));
        esperado.sameStationName = a.host == b.host;
        EXPECT_EQ(outra.outcome, int(PendingRemittance::Outcome::Unchecked));
        EXPECT_EQ(outra.message, pendingRemittanceMessage(esperado));
    } else {
        EXPECT_EQ(outra.outcome, int(PendingRemittance::Outcome::None));
    }
    EXPECT_EQ(retratos(), antes);
    EXPECT_EQ(sent(), marcas);

    const AcertoNaMaquina daRun = acertaNa(a, gConexao);
    const bool landed = k.step >= RunStep::Committed;
    if (comMarcador) {
        PendingRemittance esperado;
        esperado.outcome =
            landed ? PendingRemittance::Outcome::Finished : PendingRemittance::Outcome::Undone;
        esperado.path = path;
        esperado.hadPrevious = k.previousFile;
        EXPECT_EQ(daRun.message, pendingRemittanceMessage(esperado));
    } else {
        EXPECT_EQ(daRun.outcome, int(PendingRemittance::Outcome::None));
    }
    EXPECT_FALSE(QFileInfo::exists(marker));
    EXPECT_TRUE(QDir(discoB).isEmpty());
    const QString arquivo = discoA + q("/SANTR007.TXT");
    if (landed) {
        EXPECT_EQ(recibosDoArquivo(readFile(arquivo)), marcadosEm(*c, q("2025-07-15")));
        EXPECT_EQ(marcadosEm(*c, q("2025-07-15")).size(), 3);
    } else {
        EXPECT_EQ(sent(), before);
        if (k.previousFile)
            EXPECT_EQ(readFile(arquivo), anterior);
        else
            EXPECT_FALSE(QFileInfo::exists(arquivo));
    }
    if (comMarcador) {
        EXPECT_EQ(sobras(discoA), QStringList());
        return;
    }
    // The token a kill left after its marker went proves nothing to
    // anyone; the next run of this condominium there takes it away.
    const QStringList deixada = sobras(discoA);
    ASSERT_EQ(deixada.size(), 1);
    EXPECT_TRUE(deixada[0].endsWith(u".prova")) << deixada[0].toStdString();
    c->exec(q("UPDATE Recibos SET nrbco = NULL, codbco = NULL, demisbco = NULL WHERE demisbco = "
              "'2025-07-15'"));
    const pid_t filho = remessaEmOutroProcesso(path, {}, &a);
    int estado = 0;
    ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
    EXPECT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0) << estado;
    EXPECT_EQ(sobras(discoA), QStringList());
    EXPECT_EQ(recibosDoArquivo(readFile(arquivo)), marcadosEm(*c, q("2025-07-15")));
}

INSTANTIATE_TEST_SUITE_P(Layouts, StationsOwnFolders,
                         ::testing::Combine(::testing::ValuesIn(Arranjos),
                                            ::testing::ValuesIn(paradasComAProva())),
                         [](const auto &info) {
                             return std::string(std::get<0>(info.param).name) + "_"
                                    + std::get<1>(info.param).name;
                         });

namespace {

// What may stand under the name of the run's token at the station that looks
// for it: each proves nothing.
struct ProvaTrocada
{
    const char *name;
    void (*troca)(const QString &prova, const QString &fora);
    PendingRemittance::Proof proof;
};
const ProvaTrocada ProvasTrocadas[] = {
    {"Missing", [](const QString &prova, const QString &) { QFile::remove(prova); },
     PendingRemittance::Proof::Missing},
    {"OtherValue", [](const QString &prova, const QString &) { grava(prova, QByteArray(64, 'a')); },
     PendingRemittance::Proof::OtherValue},
    // A link to a file that holds the very value: a link is not the token.
    {"Link",
     [](const QString &prova, const QString &fora) {
         ASSERT_TRUE(QFile::rename(prova, fora));
         ASSERT_TRUE(QFile::link(fora, prova));
     },
     PendingRemittance::Proof::Link},
    {"Folder",
     [](const QString &prova, const QString &) {
         QFile::remove(prova);
         ASSERT_TRUE(QDir().mkpath(prova));
     },
     PendingRemittance::Proof::Folder},
};

} // namespace

// The run's token missing, holding another value, or replaced by a link or a
// folder, in a folder inside the database's folder: the marker is kept,
// nothing is touched, and the station is told what it found and who can
// settle the run. With the token back, the run is settled.
TEST_F(BankRuns, TokenThatDoesNotHoldTheRunsValueProvesNothing)
{
    const QString pasta = folder.file(q("REM"));
    ASSERT_TRUE(QDir().mkpath(pasta));
    const QString path = pasta + q("/SANTR007.TXT");
    const QString marker = pendingRemittanceMarker(c->path());
    for (const RunStep parada : {RunStep::TempWritten, RunStep::Committed}) {
        for (const ProvaTrocada &k : ProvasTrocadas) {
            SCOPED_TRACE(std::string(k.name) + " " + std::to_string(int(parada)));
            c->exec(q("UPDATE Recibos SET nrbco = NULL, codbco = NULL, demisbco = NULL WHERE "
                      "demisbco = '2025-07-15'"));
            ASSERT_NO_FATAL_FAILURE(grava(path, "arquivo anterior\r\n"));
            const QString before = sent();
            paraEm(*c, parada, path);
            const QString prova = remittanceFileOf(c->path(), marcador(marker).tokenName());
            const QByteArray valor = readFile(prova);
            QTemporaryDir fora;
            k.troca(prova, fora.path() + q("/prova"));
            const auto antes = retrato(pasta + u'/', {});
            const auto aoLado = retrato(folder.path(), c->path());
            const QString marcas = sent();

            boxes->clear();
            window();
            const PendingRemittance esperado =
                semProva(naoProvada(path, marker, stationName(), QDir::cleanPath(pasta)), k.proof,
                         prova, QDir::cleanPath(c->path()));
            EXPECT_EQ(boxes->texts(), QStringList{pendingRemittanceMessage(esperado)});
            EXPECT_EQ(retrato(pasta + u'/', {}), antes);
            EXPECT_EQ(retrato(folder.path(), c->path()), aoLado);
            EXPECT_EQ(sent(), marcas);

            // The token back as the run left it: settled.
            if (QFileInfo(prova).isDir())
                QDir(prova).removeRecursively();
            else
                QFile::remove(prova);
            ASSERT_NO_FATAL_FAILURE(grava(prova, valor));
            boxes->clear();
            window();
            if (parada == RunStep::Committed) {
                EXPECT_EQ(boxes->texts(), QStringList{concluida(path)});
                terminouInteira(*c, path);
            } else {
                EXPECT_EQ(boxes->texts(), QStringList{desfeita(path, true)});
                EXPECT_EQ(readFile(path), QByteArray("arquivo anterior\r\n"));
                EXPECT_EQ(sent(), before);
            }
            EXPECT_EQ(sobras(pasta), QStringList());
            EXPECT_FALSE(QFileInfo::exists(marker));
        }
    }
}

// A recovery that cannot remove the marker (the database's folder not
// writable here) keeps the token with it: the next recovery, with the
// rights back, still finds the run's folder proven and settles it.
TEST_F(BankRuns, MarkerThatCannotBeRemovedKeepsItsToken)
{
    const QString pasta = folder.file(q("REM"));
    ASSERT_TRUE(QDir().mkpath(pasta));
    const QString path = pasta + q("/SANTR007.TXT");
    ASSERT_NO_FATAL_FAILURE(grava(path, "arquivo anterior\r\n"));
    const QString before = sent();
    paraEm(*c, RunStep::NewInPlace, path);
    const QString marker = pendingRemittanceMarker(c->path());
    const QString prova = remittanceFileOf(c->path(), marcador(marker).tokenName());
    ASSERT_TRUE(QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::ExeOwner));
    {
        SemPassarPorCimaDosDireitos direitos;
        ASSERT_TRUE(direitos.ok());
        const PendingRemittance p = finishPendingRemittance(*c);
        EXPECT_EQ(p.outcome, PendingRemittance::Outcome::Undone);
    }
    ASSERT_TRUE(QFile::setPermissions(folder.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    EXPECT_TRUE(QFileInfo::exists(marker));
    EXPECT_TRUE(QFileInfo(prova).isFile());
    window();
    EXPECT_EQ(boxes->texts(), QStringList{desfeita(path, true)});
    EXPECT_EQ(readFile(path), QByteArray("arquivo anterior\r\n"));
    EXPECT_EQ(sent(), before);
    EXPECT_EQ(sobras(pasta), QStringList());
    EXPECT_FALSE(QFileInfo::exists(marker));
}

// A run stopped after it made its token but before its marker took its name
// left the marker under its writing name: it never took effect, and it goes
// without a word with the token it names (proven the run's by its value).
TEST_F(BankRuns, MarkerStoppedBeforeItsNameGoesWithItsToken)
{
    const QString path = folder.file(q("SANTR007.TXT"));
    ASSERT_NO_FATAL_FAILURE(grava(path, "arquivo anterior\r\n"));
    const QString marcas = sent();
    paraEm(*c, RunStep::MarkerWritten, path);
    const QString marker = pendingRemittanceMarker(c->path());
    ASSERT_TRUE(QFile::rename(marker, marker + q(".gravando")));
    EXPECT_EQ(sobras(folder.path()).size(), 2); // the marker being written and the token
    window();
    EXPECT_TRUE(boxes->texts().isEmpty()) << boxes->texts().join(u'|').toStdString();
    EXPECT_EQ(sobras(folder.path()), QStringList());
    EXPECT_EQ(readFile(path), QByteArray("arquivo anterior\r\n"));
    EXPECT_EQ(sent(), marcas);
}

namespace {

// Watches a FIFO from a process of its own: a reader that opens it is found
// (an open for writing that does not wait succeeds only then), and is let go
// with a byte and the end, so that a program that waits on the FIFO fails
// the test instead of hanging it.
class VigiaDoFifo
{
public:
    explicit VigiaDoFifo(const QString &fifo)
    {
        if (::pipe(m_canal) != 0)
            return;
        const QByteArray nome = QFile::encodeName(fifo);
        m_filho = ::fork();
        if (m_filho == 0) {
            for (int i = 0; i < qvtest::kEventWaitMs / 20; ++i) {
                const int fd = ::open(nome.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    const char b = 'x';
                    const bool escrito = ::write(fd, &b, 1) == 1;
                    ::close(fd);
                    ::_exit(escrito && ::write(m_canal[1], &b, 1) == 1 ? 0 : 1);
                }
                ::usleep(20 * 1000);
            }
            ::_exit(0);
        }
    }
    ~VigiaDoFifo() { alguemAbriu(); }
    VigiaDoFifo(const VigiaDoFifo &) = delete;
    VigiaDoFifo &operator=(const VigiaDoFifo &) = delete;

    // Stops the watch: whether anyone opened the FIFO to read it meanwhile.
    bool alguemAbriu()
    {
        if (m_filho > 0) {
            ::kill(m_filho, SIGKILL);
            ::waitpid(m_filho, nullptr, 0);
            m_filho = -1;
            ::close(m_canal[1]);
            char b = 0;
            m_abriu = ::read(m_canal[0], &b, 1) == 1;
            ::close(m_canal[0]);
        }
        return m_abriu;
    }

private:
    int m_canal[2] = {-1, -1};
    pid_t m_filho = -1;
    bool m_abriu = false;
};

struct NoLugarDoControle
{
    const char *name;
    void (*poe)(const QString &marker, const QString &fora);
    const char *oQue;
};
const NoLugarDoControle NosLugaresDoControle[] = {
    {"Fifo",
     [](const QString &m, const QString &) {
         ASSERT_EQ(::mkfifo(QFile::encodeName(m).constData(), 0666), 0);
     },
     "um FIFO (um canal)"},
    {"Folder", [](const QString &m, const QString &) { ASSERT_TRUE(QDir().mkpath(m)); },
     "uma pasta"},
    // A link to a whole marker of a stopped run: a link is never followed.
    {"Link", [](const QString &m, const QString &fora) { ASSERT_TRUE(QFile::link(fora, m)); },
     "um atalho"},
};

} // namespace

// A FIFO, a folder or a link under the marker's name: the bank window opens
// at once (nothing opens, reads or waits on it while the condominium's write
// lock is held), names it with the way out, and the runs go on or are refused
// in words; confirmed, it is set aside whole, and remittances run again.
TEST_F(BankRuns, SomethingElseUnderTheMarkersNameIsNamedNeverOpened)
{
    const QString marker = pendingRemittanceMarker(c->path());
    const QString path = folder.file(q("SANTR007.TXT"));
    for (const NoLugarDoControle &k : NosLugaresDoControle) {
        SCOPED_TRACE(k.name);
        QTemporaryDir fora;
        // A stopped run's whole marker, moved out of the way for the link.
        paraEm(*c, RunStep::NewInPlace, path);
        ASSERT_TRUE(QFile::rename(marker, fora.path() + q("/controle")));
        k.poe(marker, fora.path() + q("/controle"));
        const auto tipo = [](const QString &nome) {
            struct stat st;
            return ::lstat(QFile::encodeName(nome).constData(), &st) == 0 ? int(st.st_mode & S_IFMT)
                                                                          : -1;
        };
        const int comoEra = tipo(marker);
        const auto antes = retrato(folder.path(), c->path());
        const QString marcas = sent();

        PendingRemittance esperado;
        esperado.outcome = PendingRemittance::Outcome::Unchecked;
        esperado.why = PendingRemittance::Why::NotAFile;
        esperado.marker = marker;
        esperado.cause = q(k.oQue);
        const QString aviso = pendingRemittanceMessage(esperado);
        boxes->clear();
        std::optional<VigiaDoFifo> vigia;
        if (std::string_view(k.name) == "Fifo")
            vigia.emplace(marker);
        frmBcoDiversos &f = window();
        EXPECT_FALSE(vigia && vigia->alguemAbriu());
        EXPECT_EQ(boxes->texts(), QStringList{aviso});
        EXPECT_TRUE(
            aviso.contains(q("No lugar do controle há %1, não um arquivo comum").arg(q(k.oQue))));
        EXPECT_EQ(tipo(marker), comoEra);
        EXPECT_EQ(retrato(folder.path(), c->path()), antes);
        EXPECT_EQ(sent(), marcas);

        // The runs meet it the same way, and nothing waits on it.
        if (vigia)
            vigia.emplace(marker);
        const auto r = runRemittance(*c, qvtest::itauParams(), false, abertosNaoEnviados().recibos,
                                     folder.file(q("OUTRA.TXT")));
        ASSERT_TRUE(std::holds_alternative<RunError>(r));
        EXPECT_EQ(std::get<RunError>(r).message, aviso);
        const SlipBankParams p{q("237"), q("1234"), q("1234567"), QString(), q("09_")};
        const auto barras =
            runBarcodes(*c, p, false, singleReceipt(q("000104")).recibos, QDate(2025, 7, 15));
        ASSERT_TRUE(std::holds_alternative<BarcodeRun>(barras));
        EXPECT_EQ(std::get<BarcodeRun>(barras).receipts, 1);
        EXPECT_FALSE(vigia && vigia->alguemAbriu());
        c->exec(q("UPDATE Recibos SET nrbco = NULL, codbco = NULL, demisbco = NULL, barrabco = "
                  "NULL, lindigbco = NULL WHERE codbco = '237'"));

        // The way out: confirmed, it is kept aside as it is.
        remittanceFields(f, q("341"));
        f.cmdSelRec->click();
        boxes->clear();
        boxes->push(ui::Answer::Yes);
        f.cmdGerarR->click();
        ASSERT_EQ(boxes->texts().size(), 3) << boxes->texts().join(u'|').toStdString();
        EXPECT_EQ(boxes->texts()[0], aviso);
        const QStringList guardados = QDir(folder.path())
                                          .entryList({q("Con007.mdb-remessa.posto-de-lado-*")},
                                                     QDir::AllEntries | QDir::System);
        ASSERT_EQ(guardados.size(), 1);
        EXPECT_EQ(tipo(folder.file(guardados[0])), comoEra);
        EXPECT_TRUE(boxes->texts()[2].contains(folder.file(guardados[0])));
        EXPECT_EQ(tipo(marker), -1);
        EXPECT_EQ(sent(), marcas);

        // Remittances run again.
        const auto de_novo =
            runRemittance(*c, qvtest::itauParams(), false, abertosNaoEnviados().recibos,
                          folder.file(q("OUTRA.TXT")));
        ASSERT_TRUE(std::holds_alternative<RemittanceRun>(de_novo));
        EXPECT_EQ(std::get<RemittanceRun>(de_novo).receipts, 3);
        w.reset();
        c->exec(q("UPDATE Recibos SET nrbco = NULL, codbco = NULL, demisbco = NULL, barrabco = "
                  "NULL, lindigbco = NULL WHERE demisbco = '2025-07-15'"));
        QFile::remove(folder.file(q("OUTRA.TXT")));
        const QString guardado = folder.file(guardados[0]);
        if (tipo(guardado) == int(S_IFDIR))
            QDir(guardado).removeRecursively();
        else
            QFile::remove(guardado);
        // The stopped run's token stays with no marker naming it.
        for (const QString &s : sobras(folder.path()))
            QFile::remove(folder.file(s));
    }
}

// Two stations answer "Sim" to set the same marker aside: the one answered
// last is told it was already set aside, and by which name.
TEST_F(BankRuns, LateYesIsToldTheMarkerWasAlreadySetAside)
{
    const QString path = folder.file(q("SANTR007.TXT"));
    paraEm(*c, RunStep::NewInPlace, path);
    const QString marker = pendingRemittanceMarker(c->path());
    QFile::remove(remittanceFileOf(c->path(), marcador(marker).tokenName()));
    const QByteArray controle = readFile(marker);
    frmBcoDiversos &f = window();
    remittanceFields(f, q("341"));
    f.cmdSelRec->click();
    QString guardado;
    boxes->whileShown([&](const ui::ShownBox &box) {
        if (box.buttons != ui::Buttons::YesNo)
            return;
        // The other station confirms first.
        db::Connection outra(gConexao);
        const SetAside primeiro = setPendingRemittanceAside(outra, finishPendingRemittance(outra));
        ASSERT_TRUE(primeiro.done);
        guardado = primeiro.keptAs;
    });
    boxes->clear();
    boxes->push(ui::Answer::Yes);
    f.cmdGerarR->click();
    ASSERT_EQ(boxes->texts().size(), 3) << boxes->texts().join(u'|').toStdString();
    EXPECT_EQ(boxes->texts()[2],
              q("O controle %1 já foi guardado à parte como %2, em outra estação que confirmou a "
                "perda antes desta; nada mais foi mexido, e as remessas deste condomínio voltam "
                "a ser geradas.")
                  .arg(marker, guardado));
    EXPECT_EQ(readFile(guardado), controle);
    EXPECT_EQ(QDir(folder.path()).entryList({q("Con007.mdb-remessa*")}, QDir::Files),
              QStringList{QFileInfo(guardado).fileName()});
}

// Between the warning and "Sim", the marker reported is gone and another
// stopped run's marker stands under its name: the set-aside checks the
// marker again under the write lock, refuses, and leaves it untouched; that
// run is then settled as any other.
TEST_F(BankRuns, SetAsideRefusesAnotherRunsMarkerPutInPlaceMeanwhile)
{
    const QString path = folder.file(q("SANTR007.TXT"));
    const QString outro = folder.file(q("SANTR007B.TXT"));
    ASSERT_NO_FATAL_FAILURE(grava(outro, "remessa anterior\r\n"));
    paraEm(*c, RunStep::NewInPlace, path);
    const QString marker = pendingRemittanceMarker(c->path());
    QFile::remove(remittanceFileOf(c->path(), marcador(marker).tokenName()));
    frmBcoDiversos &f = window();
    remittanceFields(f, q("341"));
    f.cmdSelRec->click();
    QTemporaryDir fora;
    QByteArray controle;
    QMap<QString, QByteArray> antes;
    boxes->whileShown([&](const ui::ShownBox &box) {
        if (box.buttons != ui::Buttons::YesNo)
            return;
        ASSERT_TRUE(QFile::rename(marker, fora.path() + q("/primeiro")));
        db::Connection outra(gConexao);
        paraEm(outra, RunStep::NewInPlace, outro);
        controle = readFile(marker);
        antes = retrato(folder.path(), c->path());
    });
    const QString marcas = sent();
    boxes->clear();
    boxes->push(ui::Answer::Yes);
    f.cmdGerarR->click();
    ASSERT_EQ(boxes->texts().size(), 3) << boxes->texts().join(u'|').toStdString();
    EXPECT_EQ(boxes->texts()[2],
              q("O controle %1 mudou desde o aviso (outra geração ou outra estação o alterou) e "
                "não foi mexido. Abra a janela do banco de novo para ver o que ele diz agora.")
                  .arg(marker));
    ASSERT_FALSE(controle.isEmpty());
    EXPECT_EQ(readFile(marker), controle);
    EXPECT_EQ(retrato(folder.path(), c->path()), antes);

    boxes->whileShown({});
    boxes->clear();
    window();
    EXPECT_EQ(boxes->texts(), QStringList{desfeita(outro, true)});
    EXPECT_EQ(readFile(outro), QByteArray("remessa anterior\r\n"));
    EXPECT_EQ(sent(), marcas);
}

// A file of other bytes under one of the run's names, of the very size of the
// run's new file or of the previous one (remittance records are fixed-width,
// so two runs of as many receipts give files of one size): only the content
// proves a file the run's, so the undo leaves it as it stands.
TEST_F(BankRuns, AFileOfTheRunsSizeButOtherBytesIsNeverTakenAsTheRuns)
{
    const QString path = folder.file(q("SANTR007.TXT"));
    const QString marker = pendingRemittanceMarker(c->path());
    const struct
    {
        const char *nome;
        bool anterior;   // a previous file stood under the name
        RunStep parada;  // where the run stopped
        bool doAnterior; // the foreign file has the previous file's size (else the new one's)
        PendingRemittance::Outcome esperado;
    } casos[] = {
        {"sem anterior, do tamanho do novo", false, RunStep::NewInPlace, false,
         PendingRemittance::Outcome::Unchecked},
        {"com anterior, do tamanho do novo", true, RunStep::NewInPlace, false,
         PendingRemittance::Outcome::Undone},
        {"com anterior afastado, do tamanho do anterior", true, RunStep::OldSetAside, true,
         PendingRemittance::Outcome::Undone},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        QFile::remove(path);
        if (caso.anterior) {
            ASSERT_NO_FATAL_FAILURE(grava(path, "arquivo anterior\r\n"));
        }
        const QString marcas = sent();
        paraEm(*c, caso.parada, path);
        const RemittanceMarker m = marcador(marker);
        const qint64 tamanho = caso.doAnterior ? m.previous->size : m.fresh.size;
        const QByteArray alheio(int(tamanho), 'X');
        ASSERT_NO_FATAL_FAILURE(grava(path, alheio));
        const PendingRemittance r = finishPendingRemittance(*c);
        EXPECT_EQ(r.outcome, caso.esperado);
        EXPECT_EQ(readFile(path), alheio);
        EXPECT_EQ(sent(), marcas);
        if (caso.esperado == PendingRemittance::Outcome::Undone) {
            // The previous file stays beside it, under its backup name.
            EXPECT_TRUE(r.targetNotOurs);
            EXPECT_EQ(r.keptPrevious, remittanceFileOf(c->path(), m.backupName()));
            EXPECT_EQ(readFile(r.keptPrevious), QByteArray("arquivo anterior\r\n"));
            QFile::remove(r.keptPrevious);
        } else {
            EXPECT_TRUE(QFileInfo::exists(marker));
            QFile::remove(marker);
            QFile::remove(remittanceFileOf(c->path(), m.tempName()));
            QFile::remove(remittanceFileOf(c->path(), m.tokenName()));
        }
        EXPECT_EQ(sobras(folder.path()), QStringList());
    }
}

// The run's token proves its folder only holding the run's whole value: a
// prefix of it, or a value that shares only its first digits, proves
// nothing; the marker is kept and nothing is touched.
TEST_F(BankRuns, ATokenThatOnlyBeginsLikeTheRunsProvesNothing)
{
    const QString path = folder.file(q("SANTR007.TXT"));
    const QString marker = pendingRemittanceMarker(c->path());
    paraEm(*c, RunStep::NewInPlace, path);
    const RemittanceMarker m = marcador(marker);
    const QString prova = remittanceFileOf(c->path(), m.tokenName());
    const QByteArray valor = m.token.toLatin1();
    ASSERT_EQ(valor.size(), 64);
    QByteArray mesmoInicio = valor.left(8);
    for (const char ch : valor.mid(8))
        mesmoInicio += ch == '0' ? '1' : '0';
    const struct
    {
        const char *nome;
        QByteArray conteudo;
    } casos[] = {
        {"vazio", QByteArray()},
        {"os 8 primeiros dígitos", valor.left(8)},
        {"metade", valor.left(32)},
        {"sem o último dígito", valor.chopped(1)},
        {"os 8 primeiros dígitos iguais", mesmoInicio},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        ASSERT_NO_FATAL_FAILURE(grava(prova, caso.conteudo));
        const auto antes = retrato(folder.path(), c->path());
        const QString marcas = sent();
        const PendingRemittance r = finishPendingRemittance(*c);
        EXPECT_EQ(r.outcome, PendingRemittance::Outcome::Unchecked);
        EXPECT_EQ(r.why, PendingRemittance::Why::FolderNotProven);
        EXPECT_EQ(r.proof, PendingRemittance::Proof::OtherValue);
        EXPECT_EQ(retrato(folder.path(), c->path()), antes);
        EXPECT_EQ(sent(), marcas);
    }
    // With the run's value, the run is undone.
    ASSERT_NO_FATAL_FAILURE(grava(prova, valor));
    EXPECT_EQ(finishPendingRemittance(*c).outcome, PendingRemittance::Outcome::Undone);
    EXPECT_EQ(sobras(folder.path()), QStringList());
}

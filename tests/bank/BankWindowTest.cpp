/*
 * Checks the bank rules (species lists, carteira and save checks, remittance group) and the
 * reading of slip text into numbered lines, then drives the bank window against condominium 7 in a
 * temporary program folder. Window tests type into fields, leave them with a Tab so the window's
 * field checks run, and save with Grava. They then read the results back from the Parametros and
 * RBalRec tables, or from a freshly built window. Message boxes and chooser dialogs are answered
 * by the fixture's scripted responders, so each test reads the boxes that appeared from those
 * responders and queues its dialog answers before the click that opens the dialog.
 */
#include "QStringPrinter.h"
#include "bank/BankParameters.h"
#include "bank/TextoBoleto.h"
#include "bank/frmBcoDiversos.h"
#include "platform/db/Database.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MaskedEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PickCombo.h"
#include "platform/ui/SortableList.h"
#include "shell/ModGeral.h"
#include "shell/frmGAbre_Arq.h"
#include "support/TestSupport.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace bank;

namespace {

// The sources are UTF-8, so this keeps accented literals such as "Serviço" equal to the QStrings
// the code under test returns.
QString q(const char *s)
{
    return QString::fromUtf8(s);
}

// Each row goes through speciesListFor, then speciesIndex with the stored value, then the combo
// text at that index and what keptSpecies would store back. An unknown code falls back to the
// list's default, as "99" for bank 151 does, giving "05 Recibo" and keeping "05".
TEST(BankRules, SpeciesListsKeepTheCodeOrFallBackToTheDefault)
{
    struct Case
    {
        // bank is the bank code, kept is the value already stored, shown is the combo item
        // expected and keeps is what keptSpecies returns for that item.
        const char *bank;
        const char *kept;
        const char *shown;
        const char *keeps;
    };
    const Case cases[] = {
        {"151", "12", "12 Duplicatas de Serviço", "12"},
        {"237", "12", "12 Duplicata de Serviços", "12"},
        {"151", "99", "05 Recibo", "05"},
        {"341", "DM", "05 Recibo", "05"},
        {"341", "04", "04 Mensalidade Escolar", "04"},
        {"237", "04", "04 Cobrança Seriada", "04"},
        {"409", "DM", "17 RC Recibo", "RC"},
        {"409", "02", "02 DM Duplicata Mercantil", "DM"},
        // The kept abbreviation matches no code: a rebuild shows the default.
        {"409", "DM", "17 RC Recibo", "RC"},
        {"", "DM", "05 Recibo", "05"},
        {"353", "11", "11 Nota de Débito", "11"},
        {"422", "01", "01 Duplicata", "01"},
    };
    for (const Case &c : cases) {
        const SpeciesList &l = speciesListFor(q(c.bank));
        const int i = speciesIndex(l, q(c.kept));
        // QList::value gives an empty QString for an out-of-range index, so a bad index fails this
        // comparison instead of reading past the list.
        EXPECT_EQ(l.items.value(i), q(c.shown)) << c.bank << " " << c.kept;
        EXPECT_EQ(keptSpecies(l, i), q(c.keeps)) << c.bank << " " << c.kept;
    }
    // These sizes pin each list's length, so adding or removing an item in a list must change the
    // matching count here.
    EXPECT_EQ(speciesListFor(q("151")).items.size(), 10);
    EXPECT_EQ(speciesListFor(q("341")).items.size(), 11);
    EXPECT_EQ(speciesListFor(q("409")).items.size(), 7);
    EXPECT_EQ(speciesListFor(q("001")).items.size(), 9);
}

TEST(BankRules, CarteiraAndSaveChecks)
{
    // Carteira values are given as the mask keeps them, with underscores for untyped places, so
    // "18_" is two typed digits.
    struct Carteira
    {
        const char *bank;
        const char *carteira;
        // Points at the same msg constant the code returns, so the test compares the exact text
        // rather than a copy of it.
        const QString *message; // nullptr: passes
    };
    const Carteira carteiras[] = {
        {"001", "18_", nullptr},           {"001", "17_", nullptr},
        {"001", "11_", &msg::Carteira001}, {"001", "___", &msg::Carteira001},
        {"237", "09_", nullptr},           {"237", "6__", &msg::Carteira237},
        {"104", "00_", nullptr},           {"104", "01_", &msg::Carteira104},
        {"409", "123", nullptr},           {"341", "___", nullptr},
    };
    for (const Carteira &c : carteiras) {
        const auto r = carteiraRule(q(c.bank), q(c.carteira));
        if (c.message)
            EXPECT_EQ(r.value_or(QString()), *c.message) << c.bank << " " << c.carteira;
        else
            EXPECT_FALSE(r) << c.bank << " " << c.carteira;
    }

    // Builds parameters with only these five fields set; every other field keeps its default.
    const auto params = [](const char *bank, const char *carteira, const char *convenio,
                           const char *agencia, const char *conta) {
        BankParameters p;
        p.banco = q(bank);
        p.carteira = q(carteira);
        p.convenio = q(convenio);
        p.agencia = q(agencia);
        p.conta = q(conta);
        return p;
    };
    struct Save
    {
        BankParameters p;
        const QString *message;
        // The field the check should send the focus to; it is not read when no message is
        // expected.
        Field field;
    };
    // For 104 the rows show that a convenio of "123" passes while "12" and "12a" fail, and that a
    // conta of "12345678" passes while "1234567" fails. For 409, a convenio of six digits or an
    // agency of three digits fails, and so does a carteira of "1__".
    const Save saves[] = {
        {params("104", "00_", "123", "0123", "12345678"), nullptr, Field::Banco},
        {params("104", "01_", "123", "0123", "12345678"), &msg::Carteira104, Field::Carteira},
        {params("104", "00_", "12", "0123", "12345678"), &msg::Convenio104, Field::Convenio},
        {params("104", "00_", "12a", "0123", "12345678"), &msg::Convenio104, Field::Convenio},
        {params("104", "00_", "123", "0123", "1234567"), &msg::Cedente104, Field::Conta},
        {params("409", "1__", "1234567", "0123", "1234567"), &msg::Carteira409, Field::Carteira},
        {params("409", "___", "123456", "0123", "1234567"), &msg::Convenio409, Field::Convenio},
        {params("409", "___", "1234567", "123", "1234567"), &msg::Agencia409, Field::Agencia},
        {params("409", "___", "1234567", "0123", "1234567"), nullptr, Field::Banco},
        {params("001", "___", "", "", ""), nullptr, Field::Banco},
        {params("", "___", "", "", ""), nullptr, Field::Banco},
    };
    for (const Save &s : saves) {
        const auto r = saveCheck(s.p);
        if (!s.message) {
            EXPECT_FALSE(r) << s.p.banco.toStdString() << " "
                            << (r ? r->message.toStdString() : "");
            continue;
        }
        // ASSERT ends the test before r is dereferenced when an expected refusal comes back empty.
        ASSERT_TRUE(r) << s.p.banco.toStdString() << " " << s.message->toStdString();
        EXPECT_EQ(r->message, *s.message);
        EXPECT_EQ(r->field, s.field);
    }

    // Only these three codes are pinned: an empty code and 422 count as the remittance group, 409
    // does not.
    EXPECT_TRUE(isRemittanceGroup(q("")));
    EXPECT_TRUE(isRemittanceGroup(q("422")));
    EXPECT_FALSE(isRemittanceGroup(q("409")));
}

TEST(SlipText, LinesOfMixedEndsAndCodePages)
{
    // Windows-1252 accents, CR LF, a lone CR, a lone LF and a last line
    // without an end; a 100-character line is cut to 70.
    const QByteArray cp1252 = QByteArray("Assembl\xe9ia em mar\xe7o\r\n") + "Linha dois\r"
                              + "Linha tr\xeas\n" + QByteArray(100, 'x') + "\r\n" + "\x80 final";
    // The four extras give slots 6 and 7 as "A" and "B": the empty extras take no slot, and one
    // empty slot separates the text from the extras.
    const Linhas a = linhasDoTexto(decodeTextFile(cp1252), {q("A"), QString(), q("B"), QString()});
    EXPECT_EQ(a[0], q("Assembléia em março"));
    EXPECT_EQ(a[1], q("Linha dois"));
    EXPECT_EQ(a[2], q("Linha três"));
    EXPECT_EQ(a[3], QString(70, u'x'));
    EXPECT_EQ(a[4], q("€ final"));
    EXPECT_EQ(a[5], QString());
    EXPECT_EQ(a[6], q("A"));
    EXPECT_EQ(a[7], q("B"));
    EXPECT_EQ(a[8], QString());

    // UTF-8 (with its mark) reads as UTF-8; a final line end adds no line.
    const QByteArray utf8 = QByteArray("\xef\xbb\xbf") + q("Água e luz\r\nAção\r\n").toUtf8();
    // With no extras given, every slot after the text stays empty, and the Linhas holds at least
    // 122 slots.
    const Linhas b = linhasDoTexto(decodeTextFile(utf8));
    EXPECT_EQ(b[0], q("Água e luz"));
    EXPECT_EQ(b[1], q("Ação"));
    for (int i = 2; i < 122; ++i)
        EXPECT_TRUE(b[i].isEmpty()) << i;

    // 200 lines: the first 118; the extras go after the empty slot 118, as
    // far as slots remain.
    QString longo;
    for (int i = 0; i < 200; ++i)
        longo += QString::number(i) + u'\n';
    // Slots 0 to 117 take lines "0" to "117"; the lines past that are dropped and the extras
    // follow slot 118.
    const Linhas c = linhasDoTexto(longo, {q("E1"), q("E2"), q("E3"), q("E4")});
    EXPECT_EQ(c[117], q("117"));
    EXPECT_EQ(c[118], QString());
    EXPECT_EQ(c[119], q("E1"));
    EXPECT_EQ(c[121], q("E3"));

    // Empty text still gives a Linhas whose first slot exists and is empty.
    EXPECT_TRUE(linhasDoTexto(QString())[0].isEmpty());
}

// Condominium 7 with its bank window.
struct BankWindow : ::testing::Test
{
    // Declared before c, so c is destroyed first and the connection closes before the folder goes
    // away.
    qvtest::ProgramFolder folder;
    std::unique_ptr<db::Connection> c;
    // Tests read the boxes that appeared from this, through texts() and shown() with their text,
    // title and icon, and call clear() so that each step counts from zero.
    std::unique_ptr<ui::ScriptedResponder> boxes = std::make_unique<ui::ScriptedResponder>();
    // Each handler pushed here receives the next dialog that opens, so a handler must be pushed
    // before the click that opens the chooser.
    std::unique_ptr<ui::ModalScript> modal = std::make_unique<ui::ModalScript>();

    // The globals are reset first and then pointed at the folder; c is opened last because it
    // needs gConexao already set.
    void SetUp() override
    {
        Reinicia_Variaveis();
        gPath = folder.path();
        gConexao = folder.makeCondominium(7);
        gConexaoSistema = folder.systemConnection();
        gEmpat = 7;
        c = std::make_unique<db::Connection>(gConexao);
    }

    // Clears the busy state so a test that stops early does not pass it on to the next test.
    void TearDown() override { ui::setBusy(false); }

    // The column name is spliced into the SQL text, so only the fixed column names written in
    // these tests are passed in.
    QVariant parametro(const QString &column) const
    {
        return c->scalar(QStringLiteral("SELECT %1 FROM Parametros WHERE codigo = 1").arg(column));
    }

    // Focus checks and Tab-driven leaving need an active window. An ASSERT in a void helper only
    // returns from the helper, so the calling test goes on.
    static void open(frmBcoDiversos &w)
    {
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }

    // Leaves a field as a Tab would.
    static void leave(QWidget *field)
    {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Tab);
        // Lets the queued focus change and the field's leave handling run before the test looks at
        // the result.
        QApplication::processEvents();
    }
};

// With nothing saved for a bank, the label is empty and the species list is the same default that
// an empty bank code gives in the rules table.
TEST_F(BankWindow, OpensOnTheCondominiumsDefaults)
{
    frmBcoDiversos w;
    ASSERT_TRUE(w.carregado());
    EXPECT_EQ(w.sstBco->currentIndex(), 0);
    EXPECT_EQ(w.txtNomeR->text(), q("SANTR007"));
    EXPECT_EQ(w.lblTexto->text(), q("Texto Não Incluído !!!"));
    EXPECT_TRUE(w.optProRe->isChecked());
    EXPECT_EQ(w.tdbDatagR->date(), QDate::currentDate());
    EXPECT_EQ(QDir(w.pastaRemessa()), QDir(gPath));
    EXPECT_EQ(w.lblBco->text(), QString());
    EXPECT_EQ(w.cmbEspecieR->currentText(), q("05 Recibo"));
    EXPECT_EQ(w.especieBoleto(), q("05"));
    EXPECT_EQ(w.mskCgcR->maskedText(), q("__.___.___/____-__"));
}

// Where the office keeps its data apart, the remittance file is offered in
// the data folder, not beside the program.
TEST_F(BankWindow, OffersTheRemittanceInTheDataFolderWhereOneIsSet)
{
    // gPathDados is set before the window is built, since the window reads it while loading.
    qvtest::ProgramFolder data{qvtest::ProgramFolder::Empty};
    gPathDados = data.path();
    struct Back
    {
        // The destructor clears the global even when the ASSERT below returns early, so later
        // tests run with no data folder.
        ~Back() { gPathDados.clear(); }
    } back;
    frmBcoDiversos w;
    ASSERT_TRUE(w.carregado());
    EXPECT_EQ(QDir(w.pastaRemessa()), QDir(data.path()));
}

TEST_F(BankWindow, EachBanksParametersAreSavedAndReadBack)
{
    struct Case
    {
        const char *bank, *agencia, *conta, *convenio, *cnpj, *cpf, *carteira, *especie;
        // The stored* fields are the column values expected after the save. Masks keep their
        // placeholders, so an empty CNPJ stays "__.___.___/____-__" and carteira "5" is stored as
        // "5__"; the species is stored as its code only.
        const char *storedCnpj, *storedCpf, *storedCarteira, *storedEsp;
    };
    const Case cases[] = {
        {"1", "123", "123456", "1234567", "11222333000181", "", "18", "12 Duplicata de Serviços",
         "11.222.333/0001-81", "___.___.___-__", "18_", "12"},
        {"104", "0123", "12345678", "123", "", "12345678909", "00", "05 Recibo",
         "__.___.___/____-__", "123.456.789-09", "00_", "05"},
        {"151", "0123", "1234567", "7", "", "", "5", "17 Dívida Ativa", "__.___.___/____-__",
         "___.___.___-__", "5__", "17"},
        {"237", "0057", "1234567", "", "", "", "09", "99 Outros", "__.___.___/____-__",
         "___.___.___-__", "09_", "99"},
        {"341", "0057", "12345-6", "", "11222333000181", "", "109", "99 Diversos",
         "11.222.333/0001-81", "___.___.___-__", "109", "99"},
        {"409", "0123", "1234567", "1234567", "", "", "", "02 DM Duplicata Mercantil",
         "__.___.___/____-__", "___.___.___-__", "___", "02"},
        {"422", "1234", "4567890", "", "", "", "", "05 Recibo", "__.___.___/____-__",
         "___.___.___-__", "___", "05"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.bank);
        {
            // The window lives only in this block, so the checks below read what reached the
            // database rather than what the window still holds.
            frmBcoDiversos w;
            open(w);
            w.txtRBanco->setText(q(k.bank));
            // The bank code is left before the species is chosen because leaving the code rebuilds
            // the species list, as BankCodeCheck shows, and that would undo an earlier choice.
            leave(w.txtRBanco);
            w.txtCodAgR->setText(q(k.agencia));
            leave(w.txtCodAgR);
            w.txtCodCedente->setText(q(k.conta));
            w.txtConvenioR->setText(q(k.convenio));
            w.txtCedenteR->setText(q("Condomínio D'Ávila"));
            w.mskCgcR->setMaskedText(q(k.cnpj));
            w.mskCpfR->setMaskedText(q(k.cpf));
            w.mskCarteiraR->setMaskedText(q(k.carteira));
            w.txtNnR->setText(q("123456789012345"));
            w.cmbEspecieR->setCurrentText(q(k.especie));
            w.txtI1R->setText(q("06"));
            w.txtI2R->setText(q("1"));
            w.txtInstru[5]->setText(q("Não receber após 30 dias"));
            w.txtTitulo->setText(q("Boleto \"de\" março"));
            ASSERT_TRUE(w.Grava()) << boxes->texts().join(u'|').toStdString();
        }
        EXPECT_TRUE(boxes->shown().isEmpty()) << boxes->texts().join(u'|').toStdString();
        // Zeros_Esquerda pads on the left to the width given: bank "1" is stored as "001" and
        // agency "123" as "0123".
        EXPECT_EQ(parametro(q("RBanco")).toString(), Zeros_Esquerda(q(k.bank), 3));
        EXPECT_EQ(parametro(q("RitauAg")).toString(), Zeros_Esquerda(q(k.agencia), 4));
        EXPECT_EQ(parametro(q("RitauCc")).toString(), q(k.conta));
        EXPECT_EQ(parametro(q("RitauCd")).toString(), q("Condomínio D'Ávila"));
        EXPECT_EQ(parametro(q("RitauCgc")).toString(), q(k.storedCnpj));
        EXPECT_EQ(parametro(q("RitauCpf")).toString(), q(k.storedCpf));
        EXPECT_EQ(parametro(q("RitauCart")).toString(), q(k.storedCarteira));
        EXPECT_EQ(parametro(q("RitauEsp")).toString(), q(k.storedEsp));
        EXPECT_EQ(parametro(q("RitauNn")).toString(), q("123456789012345"));
        EXPECT_EQ(parametro(q("Ritaui2")).toString(), q("1"));
        EXPECT_EQ(parametro(q("Instrubco6")).toString(), q("Não receber após 30 dias"));
        EXPECT_EQ(c->scalar(q("SELECT titulo FROM RBalRec")).toString(), q("Boleto \"de\" março"));

        // A new window loads from the database, which checks the read-back path.
        frmBcoDiversos w;
        EXPECT_EQ(w.txtRBanco->text(), Zeros_Esquerda(q(k.bank), 3));
        EXPECT_FALSE(w.lblBco->text().isEmpty());
        EXPECT_EQ(w.mskCgcR->maskedText(), q(k.storedCnpj));
        EXPECT_EQ(w.mskCarteiraR->maskedText(), q(k.storedCarteira));
        EXPECT_EQ(w.cmbEspecieR->currentText(), q(k.especie));
        // The field shows 14 of the 15 stored characters.
        EXPECT_EQ(w.txtNnR->text(), q("12345678901234"));
        EXPECT_EQ(w.txtInstru[5]->text(), q("Não receber após 30 dias"));
    }
}

TEST_F(BankWindow, BankCodeCheck)
{
    // A code the banks' table holds but this system does not work with.
    db::Connection(gConexaoSistema)
        .exec(q("INSERT INTO bancos (codigo, nome) VALUES (33, 'Banespa')"));
    frmBcoDiversos w;
    open(w);

    // The short code is padded to "001" and named from the banks' table, and the focus moves on.
    w.txtRBanco->setText(q("1"));
    leave(w.txtRBanco);
    EXPECT_EQ(w.txtRBanco->text(), q("001"));
    EXPECT_EQ(w.lblBco->text(), q("Banco do Brasil"));
    EXPECT_NE(w.focusWidget(), w.txtRBanco);

    w.txtRBanco->setText(q("33"));
    leave(w.txtRBanco);
    // Refused: one box appears, the code and the name are emptied and the focus stays in the
    // field.
    ASSERT_EQ(boxes->shown().size(), 1);
    EXPECT_EQ(boxes->shown()[0].text, msg::BancoNaoProgramado);
    EXPECT_EQ(boxes->shown()[0].title, q("Atenção..."));
    EXPECT_EQ(w.txtRBanco->text(), QString());
    EXPECT_EQ(w.lblBco->text(), QString());
    EXPECT_EQ(w.focusWidget(), w.txtRBanco);

    // Unknown to the table: emptied without a message.
    boxes->clear();
    w.txtRBanco->setText(q("999"));
    leave(w.txtRBanco);
    EXPECT_TRUE(boxes->shown().isEmpty());
    EXPECT_EQ(w.txtRBanco->text(), QString());
    EXPECT_EQ(w.focusWidget(), w.txtRBanco);

    // 353 has no run anywhere: refused when chosen.
    w.txtRBanco->setText(q("353"));
    leave(w.txtRBanco);
    ASSERT_EQ(boxes->shown().size(), 1);
    EXPECT_EQ(boxes->shown()[0].text, msg::BancoSemRotina);
    EXPECT_EQ(w.txtRBanco->text(), QString());

    // The 409 list keeps the abbreviation; leaving the code again shows the default.
    boxes->clear();
    w.txtRBanco->setText(q("409"));
    leave(w.txtRBanco);
    w.cmbEspecieR->setCurrentText(q("02 DM Duplicata Mercantil"));
    leave(w.txtRBanco);
    EXPECT_EQ(w.cmbEspecieR->currentText(), q("17 RC Recibo"));
    EXPECT_EQ(w.especieBoleto(), q("RC"));

    // Carteira rule on leaving the field: the focus comes back.
    w.txtRBanco->setText(q("237"));
    leave(w.txtRBanco);
    // "6" becomes "6__", which the 237 rule refuses, as in the rules table.
    w.mskCarteiraR->setMaskedText(q("6"));
    leave(w.mskCarteiraR);
    ASSERT_EQ(boxes->shown().size(), 1);
    EXPECT_EQ(boxes->shown()[0].text, msg::Carteira237);
    EXPECT_EQ(boxes->shown()[0].icon, ui::Icon::Critical);
    EXPECT_EQ(w.focusWidget(), w.mskCarteiraR);
}

TEST_F(BankWindow, RefusedSaveWritesNothingAndClosingKeepsOnlyTheInstructions)
{
    // Starts from a saved 104 setup with agency "0001", so the test can see whether a refused save
    // overwrote it.
    c->exec(q("UPDATE Parametros SET RBanco = '104', RitauAg = '0001', RitauCart = '00_'"));
    {
        frmBcoDiversos w;
        open(w);
        w.txtConvenioR->setText(q("12"));
        w.txtCodAgR->setText(q("0999"));
        w.txtInstru[0]->setText(q("Após o vencimento, multa de 2%"));
        // Convenio "12" fails the 104 check; the agency typed as "0999" never reaches the table.
        EXPECT_FALSE(w.Grava());
        ASSERT_EQ(boxes->shown().size(), 1);
        EXPECT_EQ(boxes->shown()[0].text, msg::Convenio104);
        EXPECT_EQ(w.focusWidget(), w.txtConvenioR);
        EXPECT_EQ(parametro(q("RitauAg")).toString(), q("0001"));
        // A wrong CNPJ stops the save too.
        boxes->clear();
        // The convenio and conta are made valid so that the CNPJ, which differs from the valid one
        // used earlier only in its last digit, is the only fault left.
        w.txtConvenioR->setText(q("123"));
        w.txtCodCedente->setText(q("12345678"));
        w.mskCgcR->setMaskedText(q("11222333000182"));
        EXPECT_FALSE(w.Grava());
        EXPECT_EQ(boxes->texts(), QStringList{q("CGC Inválido !")});
        // Closing stores the instructions while the refused fields stay as they were saved.
        w.close();
    }
    EXPECT_EQ(parametro(q("RitauAg")).toString(), q("0001"));
    EXPECT_EQ(parametro(q("Instrubco1")).toString(), q("Após o vencimento, multa de 2%"));
}

TEST_F(BankWindow, ChoosingAndIncludingTheText)
{
    frmBcoDiversos w;
    open(w);
    w.sstBco->setCurrentIndex(1);

    // With no text file chosen yet, loading gives only the missing-text box.
    w.cmdCarregatxt->click();
    EXPECT_EQ(boxes->texts(), QStringList{msg::SemTexto});
    EXPECT_EQ(boxes->shown()[0].title, q("Quintavela"));

    // Leaving the chooser without a choice changes nothing.
    boxes->clear();
    modal->push([](QDialog *d) { static_cast<frmGAbre_Arq *>(d)->Sair(); });
    w.cmdTrocatxt->click();
    EXPECT_EQ(boxes->texts(), QStringList{msg::NenhumArquivo});
    EXPECT_EQ(w.lblTextoSelecionado->text(), QString());

    const QString arquivo = folder.file(q("Aviso.txt"));
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The last line has no line end; it is still read as a second line.
        f.write("Reuni\xe3o dia 10\r\nTraga o boleto");
    }
    boxes->clear();
    modal->push([&](QDialog *d) {
        auto *escolha = static_cast<frmGAbre_Arq *>(d);
        escolha->txtArquivo->setText(arquivo);
        escolha->Selecionar();
    });
    w.cmdTrocatxt->click();
    EXPECT_TRUE(boxes->shown().isEmpty());
    EXPECT_EQ(w.lblTextoSelecionado->text(), arquivo);
    // Stored at once, before any save.
    EXPECT_EQ(c->scalar(q("SELECT arqway FROM RBalRec")).toString(), arquivo);
    EXPECT_EQ(w.lblTexto->text(), msg::TextoNaoIncluido);

    w.cmdCarregatxt->click();
    EXPECT_TRUE(boxes->shown().isEmpty());
    EXPECT_EQ(w.lblTexto->text(), msg::TextoIncluido);
    EXPECT_EQ(gLinhas[0], q("Reunião dia 10"));
    EXPECT_EQ(gLinhas[1], q("Traga o boleto"));

    // A path whose file went away.
    QFile::remove(arquivo);
    w.cmdCarregatxt->click();
    EXPECT_EQ(boxes->texts(), QStringList{msg::TextoInacessivel});
    // A failed load leaves the lines read earlier in place.
    EXPECT_EQ(gLinhas[0], q("Reunião dia 10"));
}

// The selected receipts' dates show as dd/mm/yy and sort by the whole date:
// 31/12/1999 before 01/01/2000.
TEST_F(BankWindow, ListedDatesShowTwoDigitYearsAndSortByTheWholeDate)
{
    c->execRaw(q("INSERT INTO Aptos (codigo, nome) VALUES ('010101', 'Ana');"
                 "INSERT INTO Recibos (codigo, codap, demis, dvencto, drecbto, demisbco, "
                 "situacao, vtotal, nrbco, codbco) VALUES "
                 "('000001', '010101', '2000-01-01', '2000-01-10', '2000-01-05', '1999-12-31', "
                 "'B', 10000, '1', '237'),"
                 "('000002', '010101', '1999-12-31', '1999-12-31', '1999-12-31', '2000-01-01', "
                 "'B', 10000, '2', '237'),"
                 "('000003', '010101', '2001-06-15', '2000-02-01', '1999-12-30', '2001-06-15', "
                 "'B', 10000, '3', '237');"));
    frmBcoDiversos w;
    // With these two set, the selection lists all three inserted receipts.
    w.optT->setChecked(true);
    w.chkReemite->setChecked(true);
    w.cmdSelRec->click();
    ASSERT_EQ(w.tdbPesq->rowCount(), 3);
    const QAbstractItemModel *m = w.tdbPesq->view()->model();
    // Columns 1, 2, 3 and 9 show demis, dvencto, drecbto and demisbco, as the inserted rows bear
    // out; column 0 holds the receipt code.
    const struct
    {
        int column;
        QStringList shown; // receipts 1 to 3, as listed
        QStringList ascending;
    } cases[] = {
        {1, {"01/01/00", "31/12/99", "15/06/01"}, {"000002", "000001", "000003"}},
        {2, {"10/01/00", "31/12/99", "01/02/00"}, {"000002", "000001", "000003"}},
        {3, {"05/01/00", "31/12/99", "30/12/99"}, {"000003", "000002", "000001"}},
        {9, {"31/12/99", "01/01/00", "15/06/01"}, {"000001", "000002", "000003"}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.column);
        // Sorting by code first puts the rows back in receipt order before their displayed text is
        // read.
        w.tdbPesq->sortBy(0, Qt::AscendingOrder);
        QStringList shown;
        for (int r = 0; r < 3; ++r)
            shown << m->data(m->index(r, k.column)).toString();
        EXPECT_EQ(shown, k.shown);
        // A text sort would fail here: for column 3 it would give "05/01/00" < "30/12/99" <
        // "31/12/99", that is receipts 1, 3, 2, where the date order is 3, 2, 1.
        w.tdbPesq->sortBy(k.column, Qt::AscendingOrder);
        QStringList order;
        for (int r = 0; r < 3; ++r)
            order << w.tdbPesq->cell(r, 0);
        EXPECT_EQ(order, k.ascending);
    }
}

} // namespace

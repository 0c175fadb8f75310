#include "accounting_reports/Demonstrativo.h"

#include "accounting_reports/Balancete.h"
#include "accounting_reports/BoletoDemonstrativo.h"
#include "accounting_reports/frmBoleto.h"
#include "accounting_reports/frmCriaTxt.h"
#include "bank/SlipCodes.h"
#include "platform/db/Database.h"
#include "platform/db/WholeFile.h"
#include "platform/report/frmRelatorio.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MessageBox.h"
#include "shell/ModGeral.h"
#include "support/Maximos.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Money m(const char *texto)
{
    return *Money::parse(QString::fromUtf8(texto));
}

QByteArray leia(const QString &caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Compares with a golden file of tests/data/statements; what differs from a
// missing or different one is kept for a look, where the failure says.
void confereGolden(const QByteArray &obtido, const char *nome)
{
    const QString golden =
        qvtest::dataDir() + QStringLiteral("/statements/") + QString::fromLatin1(nome);
    const QByteArray esperado = leia(golden);
    EXPECT_EQ(obtido.toStdString(), esperado.toStdString())
        << nome << ", obtido em "
        << qvtest::keptForALook(QString::fromLatin1(nome), obtido).toStdString();
}

QByteArray texto(const demonstrativo::Resultado &r)
{
    QByteArray out;
    for (int i = 0; i < r.nlinhas; ++i)
        out += r.linhas[std::size_t(i)].toUtf8() + '\n';
    return out;
}

// A small chart with April 2008 figures: two revenue accounts, expenses in
// two groups (one opened by an analytic account with no group before it),
// reversals, two bank accounts (one with a 25-character name, one without
// movement), and a revenue and an expense account that moved earlier in the
// year but not in April.
struct Demonstrativo : ::testing::Test
{
    qvtest::ProgramFolder folder;
    std::unique_ptr<db::Connection> c;

    void SetUp() override
    {
        Reinicia_Variaveis();
        gPath = folder.path();
        gConexaoSistema = folder.systemConnection();
        gConexao = folder.makeCondominium(7);
        gEmpat = 7;
        c = std::make_unique<db::Connection>(gConexao);
        conta("00.001", "Fundo de reserva", "R", false);
        conta("01.", "Receitas", "R", true);
        conta("01.001", "Taxa de condomínio", "R", false);
        conta("01.002", "Multas d'atraso", "R", false);
        conta("01.003", "Aluguel do salão", "R", false);
        conta("02.", "Despesas ordinárias", "D", true);
        conta("02.001", "Água", "D", false);
        conta("02.002", "Energia elétrica", "D", false);
        conta("03.", "Manutenção", "D", true);
        conta("03.001", "Elevadores", "D", false);
        conta("03.002", "Pintura", "D", false);
        conta("04.001", "Banco Itaú conta corrente", "C", false, "C");
        conta("04.002", "Caixa", "C", false, "C");
        conta("04.003", "Poupança", "C", false, "C");
        // The balance update carries each group's sums into its synthetic row.
        figura("00.001", "vd04", "200"); // a receipt reversed
        figura("00.001", "vc04", "150");
        figura("00.001", "sf04", "-450");
        figura("01.001", "vc04", "12500");
        figura("01.001", "sf04", "-50000");
        figura("01.002", "vc04", "320,50");
        figura("01.002", "sf04", "-980,25");
        figura("01.003", "sf04", "-300"); // no movement in April
        figura("01.", "vc04", "12820,50");
        figura("01.", "sf04", "-51280,25");
        figura("02.", "vd04", "2150,40");
        figura("02.", "vc04", "80");
        figura("02.", "sf04", "11400,10");
        figura("03.", "vd04", "4750");
        figura("03.", "sf04", "20234,56");
        figura("02.001", "vd04", "2100,40");
        figura("02.001", "sf04", "8300,10");
        figura("02.002", "vd04", "50");
        figura("02.002", "vc04", "80"); // a reversal
        figura("02.002", "sf04", "3100");
        figura("03.001", "vd04", "4750");
        figura("03.001", "sf04", "19000");
        figura("03.002", "sf04", "1234,56"); // paid in March, nothing in April
        figura("04.001", "sf03", "15000");
        figura("04.001", "vd04", "12970,50");
        figura("04.001", "vc04", "6820,40");
        figura("04.001", "sf04", "21150,10");
        figura("04.002", "sf03", "-25,30");
        figura("04.002", "sf04", "-25,30");
    }

    void conta(const char *codigo, const char *nome, const char *tipo, bool sintetico,
               const char *classe = "O")
    {
        c->exec(QStringLiteral("INSERT INTO Plano (codigo, nome, tipo, classe, sintetico) "
                               "VALUES (?, ?, ?, ?, ?)"),
                {QString::fromUtf8(codigo), QString::fromUtf8(nome), QString::fromLatin1(tipo),
                 QString::fromLatin1(classe), sintetico});
    }
    void figura(const char *codigo, const char *coluna, const char *valor)
    {
        c->exec(QStringLiteral("UPDATE Plano SET %1 = ? WHERE codigo = ?")
                    .arg(QString::fromLatin1(coluna)),
                {QVariant::fromValue(m(valor)), QString::fromLatin1(codigo)});
    }
    demonstrativo::Resultado compoe(int modelo, demonstrativo::Saida saida,
                                    const demonstrativo::Adicionais &a = {})
    {
        balancete::Gera_Balancete(QStringLiteral("4"), QStringLiteral("2008"));
        return demonstrativo::Compoe(*c, modelo, 4, QStringLiteral("2008"), a, saida);
    }
};

TEST(DemonstrativoValor, AmountsAreRightAlignedAndNeverCut)
{
    struct Caso
    {
        const char *valor;
        int largura;
        const char *texto;
    } casos[] = {
        {"0", 11, "       0,00"},
        {"-500", 13, "      -500,00"},
        {"1234,5", 11, "   1.234,50"},
        {"999999,99", 11, " 999.999,99"},
        // Wider than the field: the whole amount, the field grows.
        {"1234567,89", 11, "1.234.567,89"},
        {"-10000000", 12, "-10.000.000,00"},
    };
    for (const Caso &k : casos)
        EXPECT_EQ(demonstrativo::Valor(m(k.valor), k.largura), QString::fromLatin1(k.texto))
            << k.valor;
}

// The two models in both outlets, line by line against the expected text.
TEST_F(Demonstrativo, ModelsMatchTheirGoldenText)
{
    using demonstrativo::Saida;
    const demonstrativo::Adicionais a{QStringLiteral("Assembleia dia 10/05 às 20h."),
                                      {},
                                      QStringLiteral("  Síndico: Sr. Alves"),
                                      {}};
    confereGolden(texto(compoe(0, Saida::Arquivo, a)), "modelo1.txt");
    confereGolden(texto(compoe(1, Saida::Arquivo, a)), "modelo2.txt");
    confereGolden(texto(compoe(1, Saida::Impresso, a)), "modelo2_impresso.txt");
    // Model 1 prints as it is written to the file.
    EXPECT_EQ(texto(compoe(0, Saida::Impresso, a)), texto(compoe(0, Saida::Arquivo, a)));
}

// Model 1's year-to-date column holds every account with a balance in the
// year, those that did not move in the base month with 0,00 for the month, so
// that its totals and the year's result are those of the chart; model 2 shows
// the month alone and leaves them out.
TEST_F(Demonstrativo, YearToDateTotalsAreThoseOfTheChart)
{
    using demonstrativo::Saida;
    const auto soma = [&](const char *tipo) {
        return Money::fromUnits(c->scalar(QStringLiteral("SELECT SUM(sf04) FROM Plano "
                                                         "WHERE tipo = ? AND sintetico = 0"),
                                          {QString::fromLatin1(tipo)})
                                    .toLongLong());
    };
    const Money receitas = soma("R");
    const Money despesas = soma("D");
    ASSERT_EQ(receitas, m("-51730,25"));
    ASSERT_EQ(despesas, m("31634,66"));
    const demonstrativo::Resultado r = compoe(0, Saida::Arquivo);
    const QStringList linhas(r.linhas.begin(), r.linhas.begin() + r.nlinhas);
    const auto comeca = [&](const QString &inicio) {
        for (const QString &l : linhas)
            if (l.startsWith(inicio))
                return l;
        return QString();
    };
    using demonstrativo::Valor;
    EXPECT_EQ(comeca(QStringLiteral("Aluguel do salão")),
              QStringLiteral("Aluguel do salão").leftJustified(40) + Valor(Money(), 11)
                  + Valor(m("300"), 19));
    EXPECT_EQ(comeca(QStringLiteral("Pintura")), QStringLiteral("Pintura").leftJustified(40)
                                                     + Valor(Money(), 11)
                                                     + Valor(m("1234,56"), 19));
    EXPECT_TRUE(
        comeca(QStringLiteral("               Total das Receitas")).endsWith(Valor(-receitas, 19)));
    EXPECT_TRUE(
        comeca(QStringLiteral("               Total das Despesas")).endsWith(Valor(despesas, 19)));
    EXPECT_EQ(comeca(QStringLiteral("SUPERÁVIT ACUMULADO NO ANO")),
              QStringLiteral("SUPERÁVIT ACUMULADO NO ANO (Receitas - Despesas)..")
                  + Valor(-(receitas + despesas), 13));
    // The month's result is untouched by the accounts that did not move.
    EXPECT_EQ(comeca(QStringLiteral("SUPERÁVIT TOTAL DO MÊS")),
              QStringLiteral("SUPERÁVIT TOTAL DO MÊS (Receitas - Despesas)......")
                  + Valor(m("5950,10"), 13));

    // Only year-to-date movement: model 1 still lists the account, model 2 does not.
    for (const Saida saida : {Saida::Arquivo, Saida::Impresso}) {
        const demonstrativo::Resultado r2 = compoe(1, saida);
        const QStringList l2(r2.linhas.begin(), r2.linhas.begin() + r2.nlinhas);
        EXPECT_FALSE(l2.join(u'\n').contains(QStringLiteral("Aluguel do salão")));
        EXPECT_FALSE(l2.join(u'\n').contains(QStringLiteral("Pintura")));
    }
}

TEST_F(Demonstrativo, EdgesOfTheComposition)
{
    using demonstrativo::Saida;
    // Expenses of 1.500,00 against receipts of 1.000,00: a deficit of -500,00 in
    // columns 51-63. Without expenses model 1 ends after the receipts.
    c->exec(QStringLiteral("UPDATE Plano SET vd04 = 0, vc04 = 0"));
    figura("01.001", "vc04", "1000");
    figura("02.001", "vd04", "1500");
    demonstrativo::Resultado r = compoe(0, Saida::Arquivo);
    const QString deficit =
        QStringLiteral("DÉFICIT TOTAL DO MÊS (Receitas - Despesas)........      -500,00");
    EXPECT_TRUE(std::find(r.linhas.begin(), r.linhas.end(), deficit) != r.linhas.end());
    figura("02.001", "vd04", "0");
    c->exec(QStringLiteral("UPDATE Plano SET sf04 = 0 WHERE tipo = 'D'"));
    r = compoe(0, Saida::Arquivo, {QStringLiteral("Linha adicional")});
    EXPECT_EQ(r.linhas[std::size_t(r.nlinhas - 1)], QString());
    EXPECT_TRUE(std::find(r.linhas.begin(), r.linhas.end(), QStringLiteral("Linha adicional"))
                == r.linhas.end());

    // An empty work table: the title block and one empty line, but for the
    // printed model 2 which ends after the absent receipts.
    c->exec(QStringLiteral("DELETE FROM Plano"));
    EXPECT_EQ(compoe(0, Saida::Arquivo).nlinhas, 5);
    EXPECT_EQ(compoe(1, Saida::Arquivo).nlinhas, 5);
    r = compoe(1, Saida::Impresso);
    EXPECT_EQ(r.nlinhas, 4);
    EXPECT_EQ(r.linhas[1], QStringLiteral("PRESTAÇÃO DE CONTAS DE Abril/2008"));
    EXPECT_EQ(compoe(2, Saida::Arquivo).nlinhas, 0);

    // More accounts than the store holds: it stops at its last line and says so.
    for (int i = 1; i <= 130; ++i) {
        const QByteArray codigo =
            (QStringLiteral("05.") + QString::number(i).rightJustified(3, u'0')).toLatin1();
        conta(codigo.constData(), "Despesa", "D", false);
        figura(codigo.constData(), "vd04", "1000000");
        figura(codigo.constData(), "sf04", "1000000");
    }
    r = compoe(0, Saida::Arquivo);
    EXPECT_TRUE(r.cortado);
    EXPECT_EQ(r.nlinhas, demonstrativo::MaxLinhas);
    // A million-real amount is written whole, past its field.
    EXPECT_EQ(r.linhas[7], QStringLiteral("Despesa").leftJustified(40) + "1.000.000,00"
                               + QString(7, u' ') + "1.000.000,00");
}

TEST_F(Demonstrativo, SettingsRowKeepsTheSlipTextPath)
{
    c->exec(QStringLiteral("UPDATE RBalRec SET arqway = '/dados/texto.txt', titulo = 'x'"));
    demonstrativo::Grava_RBalRec(*c, QDate(2008, 4, 17), QStringLiteral("2 - Demonstrativo"), 37,
                                 QStringLiteral("Prestação de contas 'abril'"),
                                 {QStringLiteral("a"), {}, QStringLiteral("c"), {}});
    const db::Rows rows = c->query(QStringLiteral("SELECT * FROM RBalRec"));
    ASSERT_EQ(rows.size(), 1);
    const db::Row &r = rows[0];
    EXPECT_EQ(r.date(QStringLiteral("mesbase")), QDate(2008, 4, 1));
    EXPECT_EQ(r.text(QStringLiteral("modelo")), QStringLiteral("2"));
    EXPECT_EQ(r.integer(QStringLiteral("nlinhas")), 37);
    EXPECT_EQ(r.text(QStringLiteral("titulo")), QStringLiteral("Prestação de contas 'abril'"));
    EXPECT_EQ(r.text(QStringLiteral("LinAdic3")), QStringLiteral("c"));
    EXPECT_EQ(r.text(QStringLiteral("arqway")), QStringLiteral("/dados/texto.txt"));
}

struct JanelaTexto : Demonstrativo
{
    std::unique_ptr<frmCriaTxt> w;
    void abre() { w = std::make_unique<frmCriaTxt>(); }
    QString arquivo() const { return w->pasta() + u'/' + w->txtNometxt->text() + ".TXT"; }
};

TEST_F(JanelaTexto, WritesTheStatementAndTheAddedLines)
{
    c->exec(QStringLiteral("DELETE FROM RBalRec"));
    abre();
    // No settings row: April 2004 is not asked for, January 2004 and model 1.
    EXPECT_EQ(w->tdbMesano->text(), QStringLiteral("01/2004"));
    EXPECT_EQ(w->cmbModelo->currentIndex(), 0);
    EXPECT_EQ(w->pasta() + u'/', gPath);
    EXPECT_EQ(w->txtNometxt->text(),
              QStringLiteral("Texto007_") + QDate::currentDate().toString(QStringLiteral("ddMM")));

    w->tdbMesano->setDate(QDate(2008, 4, 1));
    w->cmbModelo->setCurrentIndex(1);
    w->txtNometxt->setText(QStringLiteral("Abril"));
    w->txtLinAdic[1]->setText(QStringLiteral("Assembleia dia 10/05 às 20h."));
    w->txtLinAdic[2]->setText(QStringLiteral("   "));
    w->txtLinAdic[4]->setText(QStringLiteral("  Síndico: Sr. Alves"));
    ui::ScriptedResponder boxes;
    ASSERT_TRUE(w->Gerar_Texto());
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(gArquivoTexto, folder.file(QStringLiteral("Abril.TXT")));
    confereGolden(leia(gArquivoTexto), "Abril.TXT");

    // Closing (here by Esc) keeps the base month shown.
    w->tdbMesano->setDate(QDate(2008, 3, 1));
    w->show();
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(db::dateFromStorage(c->scalar(QStringLiteral("SELECT mesbase FROM RBalRec"))),
              QDate());
    c->exec(QStringLiteral("INSERT INTO RBalRec (modelo) VALUES ('0')"));
    abre();
    w->tdbMesano->setDate(QDate(2008, 3, 1));
    w->close();
    EXPECT_EQ(db::dateFromStorage(c->scalar(QStringLiteral("SELECT mesbase FROM RBalRec"))),
              QDate(2008, 3, 1));
}

TEST_F(JanelaTexto, RefusesWhatCannotBeWrittenAndKeepsTheFormerFile)
{
    c->exec(QStringLiteral("UPDATE RBalRec SET mesbase = '2008-04-01', modelo = '0'"));
    abre();
    // A model of 0 selects none.
    EXPECT_EQ(w->tdbMesano->text(), QStringLiteral("04/2008"));
    EXPECT_EQ(w->cmbModelo->currentIndex(), -1);
    const QString semMes =
        QStringLiteral("Você não determinou o mês/ano base e/ou o modelo do relatório");
    struct Caso
    {
        const char *nome;
        QDate mes;
        int modelo;
        QString mensagem;
    } casos[] = {
        {"", QDate(2008, 4, 1), 0,
         QStringLiteral("Você não selecionou nenhum arquivo texto, tente novamente !")},
        {"../fora", QDate(2008, 4, 1), 0, {}},
        {"a*", QDate(2008, 4, 1), 0, {}},
        {"Abril", QDate(2008, 4, 1), -1, semMes},
        {"Abril", QDate(), 0, semMes},
    };
    for (const Caso &k : casos) {
        w->txtNometxt->setText(QString::fromLatin1(k.nome));
        w->tdbMesano->setDate(k.mes);
        w->cmbModelo->setCurrentIndex(k.modelo);
        ui::ScriptedResponder boxes;
        EXPECT_FALSE(w->Gerar_Texto()) << k.nome;
        ASSERT_EQ(boxes.shown().size(), 1) << k.nome;
        if (!k.mensagem.isEmpty())
            EXPECT_EQ(boxes.texts().first(), k.mensagem) << k.nome;
        else
            EXPECT_TRUE(boxes.texts().first().startsWith(QStringLiteral("Nome de arquivo")));
    }
    EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("*.TXT")}), QStringList());

    // What is no plain file under the name (here a pipe) is refused by what
    // it is before any question, and never opened.
    {
        const QString canal = folder.file(QStringLiteral("Canal.TXT"));
        ASSERT_EQ(::mkfifo(QFile::encodeName(canal).constData(), 0666), 0);
        w->txtNometxt->setText(QStringLiteral("Canal"));
        w->tdbMesano->setDate(QDate(2008, 4, 1));
        w->cmbModelo->setCurrentIndex(0);
        ui::ScriptedResponder boxes({ui::Answer::Yes});
        EXPECT_FALSE(w->Gerar_Texto());
        EXPECT_EQ(boxes.texts(),
                  QStringList{db::cannotWrite(canal, QStringLiteral("o nome não é um arquivo "
                                                                    "comum, e sim um canal de "
                                                                    "comunicação (pipe)"))});
        struct stat st;
        ASSERT_EQ(::lstat(QFile::encodeName(canal).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        ASSERT_EQ(::unlink(QFile::encodeName(canal).constData()), 0);
        w->txtNometxt->setText(QStringLiteral("Abril"));
    }

    // An existing file: No keeps it untouched; Yes with a failing composition
    // keeps it too; Yes replaces it whole.
    QFile antigo(folder.file(QStringLiteral("Abril.TXT")));
    ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
    antigo.write("antigo\r\n");
    antigo.close();
    w->tdbMesano->setDate(QDate(2008, 4, 1));
    w->cmbModelo->setCurrentIndex(0);
    {
        ui::ScriptedResponder boxes({ui::Answer::No});
        EXPECT_FALSE(w->Gerar_Texto());
        EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral("Já existe um arquivo com este nome "
                                                            "no local indicado, sobregrava ?")});
        EXPECT_EQ(leia(antigo.fileName()), QByteArray("antigo\r\n"));
    }
    {
        c->exec(QStringLiteral("ALTER TABLE RBalancete RENAME TO Outra"));
        ui::ScriptedResponder boxes({ui::Answer::Yes});
        EXPECT_FALSE(w->Gerar_Texto());
        EXPECT_EQ(boxes.shown().size(), 2);
        EXPECT_EQ(leia(antigo.fileName()), QByteArray("antigo\r\n"));
        c->exec(QStringLiteral("ALTER TABLE Outra RENAME TO RBalancete"));
    }
    {
        ui::ScriptedResponder boxes({ui::Answer::Yes});
        EXPECT_TRUE(w->Gerar_Texto());
        const QByteArray novo = leia(antigo.fileName());
        EXPECT_FALSE(novo.contains("antigo"));
        EXPECT_TRUE(novo.startsWith(QByteArray(70, '=')
                                    + "\r\nDEMONSTRATIVO MENSAL REFERENTE "
                                      "Abril/2008\r\n"));
    }
}

// Three open receipts of three units and a settled one; the chart of the
// statement fixture gives the statement.
struct JanelaBoleto : Demonstrativo
{
    std::unique_ptr<frmBoleto> w;
    void SetUp() override
    {
        Demonstrativo::SetUp();
        for (const char *rpt : {"BalRec.rpt", "BalRec1.rpt"})
            ASSERT_TRUE(folder.copyFromApp(QString::fromLatin1(rpt)));
        gNomeEmpat = QStringLiteral("Residencial Solar");
        c->execRaw(QStringLiteral(
            "INSERT INTO Eventos (codigo, nome, tipo, ir, refer, valor) VALUES "
            "('001', 'Taxa Condominial', 'H', 0, 0, 0), ('010', 'Consumo de Água', 'R', 0, 1, 0);"
            "INSERT INTO Aptos (codigo, nome, codinterno, situ, enderecopro, numeropro, "
            "complementopro, bairropro, cidadepro, ufpro, ceppro, cpfpro, nemis, demis, nrecibo, "
            "diavcto, tipcob, honor) VALUES "
            "('010101', 'Carla Souza', '', 'A', 'Rua das Flores', '120', 'ap 101', 'Centro', "
            "'Campinas', 'SP', '13010-000', '11122233344', '0', '2008-01-01', '000000', '10', '1', "
            "0),"
            "('010102', 'Alberto Lima', '', 'A', 'Av. Brasil', '9', '', 'Jardim', 'Santos', 'SP', "
            "'_____-___', '', '0', '2008-01-01', '000000', '10', '1', 0),"
            "('020201', 'Beatriz Nunes', '', 'A', 'Rua Sete', '77', 'bl B', 'Vila Nova', "
            "'Sorocaba', 'SP', '18000-000', '', '0', '2008-01-01', '000000', '10', '1', 0),"
            "('030301', 'Dora Reis', '', 'A', '', '', 'loja 2', '', '', '', '_____-___', '', '0', "
            "'2008-01-01', '000000', '10', '1', 0);"
            "INSERT INTO Recibos (codigo, codap, nemis, demis, dvencto, situacao, item0, comp0, "
            "refer0, valor0, item1, comp1, refer1, valor1, vtotal) VALUES "
            "('000011', '010101', '1', '2008-05-01', '2008-05-10', 'A', '001', '05/2008', 0, "
            "3500000, '010', '0', 3, 75000, 3575000),"
            "('000012', '010102', '1', '2008-05-01', '2008-05-10', 'A', '001', '0', 0, "
            "1000000, ' ', NULL, 0, 0, 1000000),"
            "('000013', '020201', '1', '2008-05-01', NULL, 'A', '010', 'Maio', 2, 50000, NULL, "
            "NULL, NULL, NULL, 50000),"
            "('000020', '010101', '1', '2008-04-01', '2008-04-10', 'B', '001', '', 0, 100000, "
            "NULL, NULL, NULL, NULL, 100000);"
            "UPDATE Parametros SET fmsg = 'Pague até o vencimento', RitauCd = 'Cond. Solar', "
            "RitauAg = '0123', RitauCc = '45678', RitauCart = '109', RitauNn = '123456789';"));
        frmBoleto::limpaLinhas();
        w = std::make_unique<frmBoleto>();
    }
    void TearDown() override
    {
        if (frmRelatorio *r = frmRelatorio::current())
            r->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    void seleciona()
    {
        // The filter dialog closed without saving: the open receipts.
        ui::ModalScript roteiro({[](QDialog *d) { d->reject(); }});
        w->Selecionar_Recibos();
    }
    // What the statement slip of receipt 000011 prints in the box of a
    // caption: the texts that start where it starts, just under it.
    QStringList sobLegenda(const QString &legenda)
    {
        const db::Rows recibos =
            c->query(QStringLiteral("SELECT * FROM Recibos WHERE codigo = '000011'"));
        const auto doc = boleto::relatorioDemonstrativo(
                             *c, boleto::Rodape::Boleto, demonstrativo::Linhas{}, recibos,
                             QStringLiteral("Boleto"), QString(), QDate(2008, 5, 2))
                             .layout();
        if (!doc)
            return {QStringLiteral("(sem páginas)")};
        QRectF onde;
        for (const report::PageItem &i : doc->pages[0].items)
            if (i.text == legenda)
                onde = i.rect;
        QStringList abaixo;
        for (const report::PageItem &i : doc->pages[0].items)
            if (!onde.isNull() && i.kind == report::PageItem::Kind::Text
                && qAbs(i.rect.left() - onde.left()) < 0.01 && i.rect.top() > onde.top()
                && i.rect.top() < onde.top() + 5)
                abaixo << i.text;
        return abaixo;
    }
    static QList<QStringList> paginas()
    {
        QList<QStringList> out;
        if (frmRelatorio *r = frmRelatorio::current())
            for (const report::Page &p : r->document().pages)
                out << p.texts();
        return out;
    }
};

TEST_F(JanelaBoleto, EachReceiptOrSlipShowsItsOwnUnitBesideTheSameStatement)
{
    // The template's settings row: the month and title it holds, the second model.
    EXPECT_EQ(w->cmbModelo->currentIndex(), 1);
    EXPECT_EQ(w->txtMsg->text(), QStringLiteral("Pague até o vencimento"));
    w->tdbMesano->setDate(QDate(2008, 4, 1));
    w->cmbModelo->setCurrentIndex(0);
    w->txtTitulo->setText(QStringLiteral("Prestação de contas de abril"));
    ASSERT_TRUE(w->Gerar_Relatorio());
    EXPECT_EQ(frmBoleto::linhas()[1], QStringLiteral("DEMONSTRATIVO MENSAL REFERENTE Abril/2008"));
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT modelo FROM RBalRec")).toString(),
              QStringLiteral("1"));
    seleciona();
    EXPECT_EQ(w->lblNrRecSel->text(), QStringLiteral("3"));

    ui::ScriptedResponder boxes;
    ASSERT_TRUE(w->Imprimir());
    QList<QStringList> p = paginas();
    ASSERT_EQ(p.size(), 3);
    struct Esperado
    {
        const char *numero, *dono, *endereco, *item;
        Money total;
    } esperados[] = {
        {"000011", "Carla Souza", "Rua das Flores, 120 ap 101", "Taxa Condominial 05/2008",
         m("357,50")},
        {"000012", "Alberto Lima", "Av. Brasil, 9", "Taxa Condominial", m("100")},
        {"000013", "Beatriz Nunes", "Rua Sete, 77 bl B", "Consumo de Água Maio", m("5")},
    };
    const QStringList donos{"Carla Souza", "Alberto Lima", "Beatriz Nunes"};
    for (int i = 0; i < 3; ++i) {
        const Esperado &e = esperados[i];
        const QStringList &t = p[i];
        SCOPED_TRACE(e.numero);
        Extenso(e.total);
        Quebra_Extenso(37, 77);
        for (const QString &s :
             {QString::fromLatin1(e.numero), QString::fromUtf8(e.dono),
              QString::fromUtf8(e.endereco), QString::fromUtf8(e.item), gExtenso1, gExtenso2})
            EXPECT_TRUE(t.contains(s)) << s.toStdString();
        for (const QString &outro : donos) {
            if (outro != QString::fromUtf8(e.dono)) {
                EXPECT_FALSE(t.contains(outro)) << outro.toStdString();
            }
        }
        // The same statement on every page.
        for (const QString &l : frmBoleto::linhas()) {
            if (!l.isEmpty()) {
                EXPECT_TRUE(t.contains(l)) << l.toStdString();
            }
        }
    }
    EXPECT_TRUE(p[0].contains(QStringLiteral("Consumo de Água"))); // complement "0"
    EXPECT_EQ(frmRelatorio::current()->windowTitle(),
              QStringLiteral("Prestação de contas de abril"));

    // The slips, each with its own payer.
    w->optBoleto->setChecked(true);
    ASSERT_TRUE(w->Imprimir());
    p = paginas();
    ASSERT_EQ(p.size(), 3);
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            EXPECT_TRUE(p[i].contains(donos[i]));
        }
        EXPECT_TRUE(p[i].contains(QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))));
    }
    EXPECT_TRUE(p[0].contains(QStringLiteral("Carla Souza  CPF: 11122233344")));
    EXPECT_EQ(boxes.texts(), QStringList{boleto::mensagemSemCodigos(3)});
}

// A slip printed with the statement carries its own receipt's bank codes, as
// the bank window prints them: the bank, the nosso número, the typeable line
// and the barcode at the bank's size. A receipt without codes prints none of
// them (no stray nosso número), and one message counts those receipts. A
// receipt coded for another bank than the parameters' is not printed, as the
// bank window does not print it: left out of a selection with a message that
// counts it, refused when its number is typed.
TEST_F(JanelaBoleto, SlipsCarryTheirReceiptsBankCodes)
{
    // Receipt 11 coded by the Bradesco barcode run, receipt 12 by an Itaú
    // remittance before the condominium went over to Bradesco; receipt 13
    // has no codes.
    c->exec(QStringLiteral("UPDATE Parametros SET RBanco = '237', RitauCart = '09_', "
                           "RitauCc = '1234567'"));
    const auto bradesco =
        slipCodes(SlipBankParams{QStringLiteral("237"), QStringLiteral("0123"),
                                 QStringLiteral("1234567"), QString(), QStringLiteral("09")},
                  SlipReceipt{QStringLiteral("000011"), QDate(2008, 5, 10), m("357,50")});
    ASSERT_TRUE(bradesco.ok()) << bradesco.error().toStdString();
    const auto itau =
        slipFromFreeField(QStringLiteral("341"), QStringLiteral("1090000001200123456780000"),
                          m("100"), QDate(2008, 5, 10));
    ASSERT_TRUE(itau.ok()) << itau.error().toStdString();
    const QString gravar = QStringLiteral("UPDATE Recibos SET nrbco = ?, barrabco = ?, "
                                          "lindigbco = ?, codbco = ? WHERE codigo = ?");
    c->exec(gravar, {bradesco->nossoNumero, bradesco->barcode, bradesco->typeableLine,
                     QStringLiteral("237"), QStringLiteral("000011")});
    c->exec(gravar, {QStringLiteral("000000127"), itau->barcode, itau->typeableLine,
                     QStringLiteral("341"), QStringLiteral("000012")});

    w->optBoleto->setChecked(true);
    ui::ScriptedResponder boxes;
    // The refusal names the bank the receipt was coded for, and the saved
    // bank, or says that none is saved (never "do Banco  !").
    const struct
    {
        const char *salvo, *recusa;
    } recusas[] = {
        {"", "O Recibo 000012 teve seus códigos calculados para o Banco 341, não pode ser "
             "impresso no boleto: nenhum banco está gravado nos parâmetros do banco !"},
        {"237", "O Recibo 000012 teve seus códigos calculados para o Banco 341, não pode ser "
                "impresso no boleto do Banco 237 !"},
    };
    for (const auto &k : recusas) {
        SCOPED_TRACE(k.salvo);
        c->exec(QStringLiteral("UPDATE Parametros SET RBanco = ?"), {QString::fromUtf8(k.salvo)});
        w->txtNrRecibo->setText(QStringLiteral("12"));
        EXPECT_FALSE(w->Imprimir());
        EXPECT_EQ(boxes.texts(), QStringList{QString::fromUtf8(k.recusa)});
        EXPECT_EQ(frmRelatorio::current(), nullptr);
        boxes.clear();
    }
    w->txtNrRecibo->clear();

    // With no bank saved, a selection says so as the single receipt's refusal does.
    c->exec(QStringLiteral("UPDATE Parametros SET RBanco = ''"));
    seleciona();
    ASSERT_TRUE(w->Imprimir());
    EXPECT_EQ(boxes.texts(),
              (QStringList{QStringLiteral("2 recibo(s) da seleção ficaram fora da impressão: seus "
                                          "códigos foram calculados para um banco, mas nenhum "
                                          "banco está gravado nos parâmetros do banco."),
                           boleto::mensagemSemCodigos(1)}));
    boxes.clear();

    c->exec(QStringLiteral("UPDATE Parametros SET RBanco = '237'"));
    seleciona();
    ASSERT_TRUE(w->Imprimir());
    EXPECT_EQ(boxes.texts(),
              (QStringList{QStringLiteral("1 recibo(s) da seleção ficaram fora da impressão: seus "
                                          "códigos foram calculados para outro banco que não o "
                                          "dos parâmetros do banco."),
                           boleto::mensagemSemCodigos(1)}));
    ASSERT_NE(frmRelatorio::current(), nullptr);
    const QList<report::Page> &pages = frmRelatorio::current()->document().pages;
    ASSERT_EQ(pages.size(), 2);
    const auto barras = [](const report::Page &p) -> const report::PageItem * {
        for (const report::PageItem &i : p.items)
            if (i.kind == report::PageItem::Kind::Barcode)
                return &i;
        return nullptr;
    };
    const struct
    {
        const char *banco, *nomeBanco;
        QString nossoNumero, linha, barra;
    } esperados[] = {
        {"237-2", "Bradesco", bradesco->nossoNumero, bradesco->typeableLine, bradesco->barcode},
        {"", "", QString(), QString(), QString()},
    };
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const auto &e = esperados[i];
        const QStringList t = pages[i].texts();
        const report::PageItem *b = barras(pages[i]);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->text, e.barra);
        // No carried-over nosso número: the parameters' one is no slip's.
        EXPECT_FALSE(t.contains(QStringLiteral("12345678-9")));
        EXPECT_FALSE(t.contains(QStringLiteral("0-0")));
        if (e.barra.isEmpty()) {
            EXPECT_TRUE(b->bars.isEmpty());
            EXPECT_FALSE(t.contains(esperados[0].nossoNumero) || t.contains(esperados[0].linha));
            continue;
        }
        // The bank's part in the bank's own form, as its slip prints it.
        EXPECT_TRUE(t.contains(QStringLiteral("09"))) << t.join(u'|').toStdString();
        EXPECT_TRUE(t.contains(QStringLiteral("0123/1234567")));
        EXPECT_FALSE(t.contains(QStringLiteral("09_")));
        EXPECT_TRUE(t.contains(QString::fromUtf8(e.banco)));
        EXPECT_TRUE(t.contains(QString::fromUtf8(e.nomeBanco)));
        EXPECT_TRUE(t.contains(e.linha));
        EXPECT_TRUE(t.contains(e.nossoNumero)) << t.join(u'|').toStdString();
        EXPECT_NEAR(b->module, 0.254, 1e-9);
        EXPECT_NEAR(b->rect.width(), 102.87, 1e-6);
        EXPECT_NEAR(b->rect.height(), 13, 1e-6);
    }
    EXPECT_EQ(boleto::semCodigosBancarios(
                  c->query(QStringLiteral("SELECT * FROM Recibos ORDER BY codigo"))),
              2); // 13 and the settled 20
}

// The statement block prints the lines the statement has, as large as the
// block holds them: 30 lines at 10 pt in one column across the page, 122 lines
// in two columns, all whole and above the receipt or slip, which stays where
// it was. With QV_PDF_DIR set the four pages are also written there as PDFs
// for a look.
TEST_F(JanelaBoleto, StatementBlockIsSizedByItsLines)
{
    const db::Rows recibos =
        c->query(QStringLiteral("SELECT * FROM Recibos WHERE situacao = 'A' ORDER BY codigo"));
    ASSERT_EQ(recibos.size(), 3);
    struct Caso
    {
        int linhas;
        int colunas;
        double menor, maior;
    } casos[] = {{30, 1, 10, 10}, {122, 2, 5, 5.5}};
    using boleto::Rodape;
    for (const Rodape rodape : {Rodape::Recibo, Rodape::Boleto}) {
        for (const Caso &k : casos) {
            SCOPED_TRACE(testing::Message() << int(rodape) << " " << k.linhas);
            demonstrativo::Linhas linhas;
            linhas[0] = QString(70, u'=');
            for (int i = 1; i < k.linhas; ++i)
                linhas[std::size_t(i)] = i % 10 == 4
                                             ? QString()
                                             : QStringLiteral("Conta %1").arg(i).leftJustified(40)
                                                   + demonstrativo::Valor(m("12345,67"), 11)
                                                   + demonstrativo::Valor(m("-1234567,89"), 19);
            const report::Report r = boleto::relatorioDemonstrativo(*c, rodape, linhas, recibos,
                                                                    QStringLiteral("Título"),
                                                                    QString(), QDate(2008, 5, 2));
            QString erro;
            const auto doc = r.layout(&erro);
            ASSERT_TRUE(doc) << erro.toStdString();
            ASSERT_EQ(doc->pages.size(), 3);
            if (const QString pasta = qEnvironmentVariable("QV_PDF_DIR"); !pasta.isEmpty())
                r.writePdf(QDir(pasta).filePath(
                    QStringLiteral("BalRec%1_%2.pdf").arg(int(rodape)).arg(k.linhas)));
            const QList<report::PageItem> &itens = doc->pages[0].items;
            QList<report::PageItem> bloco;
            for (const report::PageItem &i : itens)
                if (i.font.family == QStringLiteral("DejaVu Sans Mono") && i.rect.top() < 158)
                    bloco << i;
            ASSERT_EQ(bloco.size(), k.linhas);
            QStringList esperadas;
            for (int i = 0; i < k.linhas; ++i)
                esperadas << linhas[std::size_t(i)];
            // Whole, above the receipt or the slip.
            EXPECT_EQ(qvtest::expectLinesBlock(bloco, esperadas, k.menor, k.maior,
                                               QRectF(10, 20, 190, 138)),
                      k.colunas);
            // The receipt or the slip where it always was.
            const QString ancora = rodape == Rodape::Recibo
                                       ? QStringLiteral("RECIBO Nº")
                                       : QStringLiteral("Local de pagamento: pagável em "
                                                        "qualquer banco até o vencimento");
            const auto a = std::find_if(itens.begin(), itens.end(), [&](const report::PageItem &i) {
                return i.text == ancora;
            });
            ASSERT_NE(a, itens.end());
            EXPECT_EQ(a->rect.topLeft(),
                      rodape == Rodape::Recibo ? QPointF(135, 160) : QPointF(13, 168));
        }
    }
}

// Both footers printed with every field at their longest: the unit's register
// row, a receipt with ten items at the largest amount the item grid takes
// (its slip with the bank codes of its total), the longest title and message,
// and 122 statement lines of 70 characters. Each text fits its box and no two
// print over each other.
TEST_F(JanelaBoleto, StatementWithReceiptOrSlipAtItsFieldsMaximumsCutsNoText)
{
    using qvtest::maximo;
    qvtest::cabecalhoMaximo();
    qvtest::insereUnidadeMaxima(*c, QStringLiteral("888888"));
    // The codes of the largest total a barcode carries, as the bank run stores them.
    const auto codigos =
        slipCodes(SlipBankParams{QStringLiteral("237"), QStringLiteral("0123"),
                                 QStringLiteral("1234567"), QString(), QStringLiteral("09")},
                  SlipReceipt{QStringLiteral("888888"), QDate(2024, 12, 28), m("99999999,99")});
    ASSERT_TRUE(codigos.ok()) << codigos.error().toStdString();
    qvtest::insereReciboMaximo(*c, QStringLiteral("888888"), QStringLiteral("888888"),
                               qvtest::maiorItem,
                               {{QStringLiteral("nrbco"), codigos->nossoNumero},
                                {QStringLiteral("barrabco"), codigos->barcode},
                                {QStringLiteral("lindigbco"), codigos->typeableLine},
                                {QStringLiteral("codbco"), QStringLiteral("237")}});
    c->exec(QStringLiteral("UPDATE Parametros SET RitauCd = ?, RitauAg = '8888', "
                           "RitauCc = '88888888', RitauCart = '109'"),
            {maximo(30)});
    const db::Rows recibos =
        c->query(QStringLiteral("SELECT * FROM Recibos WHERE codigo = '888888'"));
    ASSERT_EQ(recibos.size(), 1);
    demonstrativo::Linhas linhas;
    for (QString &l : linhas)
        l = maximo(70);
    using boleto::Rodape;
    for (const Rodape rodape : {Rodape::Recibo, Rodape::Boleto}) {
        SCOPED_TRACE(int(rodape));
        const report::Report r = boleto::relatorioDemonstrativo(
            *c, rodape, linhas, recibos, maximo(70), maximo(65), QDate(2099, 12, 28));
        QString erro;
        const auto doc = r.layout(&erro);
        ASSERT_TRUE(doc) << erro.toStdString();
        ASSERT_EQ(doc->pages.size(), 1);
        qvtest::expectPrintedWhole(*doc);
        const QStringList t = doc->pages[0].texts();
        // The owner (beside the CPF on the slip), each text whole in one item.
        EXPECT_TRUE(t.join(u'\n').contains(maximo(40)));
        EXPECT_TRUE(t.contains(maximo(70))); // the title, a statement line
        EXPECT_TRUE(t.contains(QStringLiteral("R$ 999.999.999,90"))) << t.join(u'|').toStdString();
        if (const QString pasta = qEnvironmentVariable("QV_PDF_DIR"); !pasta.isEmpty())
            r.writePdf(QDir(pasta).filePath(QStringLiteral("BalRecMax%1.pdf").arg(int(rodape))));
    }
}

// A payer with only a complement (no street or number) prints that alone on
// the slip, not a stray ", " before it; full addresses keep their separators.
TEST_F(JanelaBoleto, SlipAddressLeavesOutTheSeparatorsOfEmptyParts)
{
    c->exec(QStringLiteral("UPDATE Recibos SET codap = '030301' WHERE codigo = '000013'"));
    w->tdbMesano->setDate(QDate(2008, 4, 1));
    ASSERT_TRUE(w->Gerar_Relatorio());
    seleciona();
    w->optBoleto->setChecked(true);
    ui::ScriptedResponder boxes({ui::Answer::Ok});
    ASSERT_TRUE(w->Imprimir());
    const QList<QStringList> p = paginas();
    ASSERT_EQ(p.size(), 3);
    EXPECT_TRUE(p[0].contains(QStringLiteral("Rua das Flores, 120 ap 101")));
    EXPECT_TRUE(p[1].contains(QStringLiteral("Av. Brasil, 9")));
    EXPECT_TRUE(p[2].contains(QStringLiteral("Dora Reis")));
    EXPECT_TRUE(p[2].contains(QStringLiteral("loja 2")));
    for (const QStringList &pagina : p)
        for (const QString &t : pagina)
            EXPECT_FALSE(t.startsWith(u',') || t.endsWith(QStringLiteral(", "))) << t.toStdString();
}

// The statement slip's "Carteira" as the bank window's slip of the saved bank
// prints it; with no bank saved, the carteira as saved (its mask's prompts
// left out), never cut to two digits.
TEST_F(JanelaBoleto, SlipCarteiraIsTheSavedOneWithoutABank)
{
    const struct
    {
        const char *banco, *salva, *impressa;
    } casos[] = {
        {"", "109", "109"},    {"", "1__", "1"},     {"", "___", ""},
        {"341", "109", "109"}, {"237", "09_", "09"}, {"001", "18_", "18"},
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(std::string(k.banco) + " " + k.salva);
        c->exec(QStringLiteral("UPDATE Parametros SET RBanco = ?, RitauCart = ?"),
                {QString::fromLatin1(k.banco), QString::fromLatin1(k.salva)});
        EXPECT_EQ(sobLegenda(QStringLiteral("Carteira")),
                  QStringList{QString::fromLatin1(k.impressa)});
    }
}

// The statement slip's "Agência/Código do cedente" joins the saved agency
// and account: a part not saved takes its "/" with it, so no bank saved
// prints an empty box, never a lone "/".
TEST_F(JanelaBoleto, SlipBankLineLeavesOutTheSeparatorOfAnEmptyPart)
{
    const struct
    {
        const char *banco, *agencia, *conta, *impressa;
    } casos[] = {
        {"", "", "", ""},
        {"", "0123", "", "0123"},
        {"", "", "1234567", "1234567"},
        {"237", "0123", "1234567", "0123/1234567"},
        {"237", "", "", ""},
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(std::string(k.banco) + " " + k.agencia + "/" + k.conta);
        c->exec(QStringLiteral("UPDATE Parametros SET RBanco = ?, RitauAg = ?, RitauCc = ?"),
                {QString::fromLatin1(k.banco), QString::fromLatin1(k.agencia),
                 QString::fromLatin1(k.conta)});
        EXPECT_EQ(sobLegenda(QStringLiteral("Agência/Código do cedente")),
                  QStringList{QString::fromLatin1(k.impressa)});
    }
}

TEST_F(JanelaBoleto, RefusesAnEmptyMonthAndAnEmptySelection)
{
    ui::ScriptedResponder boxes;
    w->tdbMesano->setDate(QDate());
    EXPECT_FALSE(w->Gerar_Relatorio());
    EXPECT_EQ(boxes.texts(), QStringList{QStringLiteral(
                                 "Você não determinou o mês/ano base e/ou o modelo do relatório")});
    EXPECT_TRUE(c->scalar(QStringLiteral("SELECT nlinhas FROM RBalRec")).isNull());

    // Nothing selected yet; then a settled receipt typed: counted, not printed.
    const QString nada = QStringLiteral("Não há recibos selecionados !");
    boxes.clear();
    EXPECT_FALSE(w->Imprimir());
    w->txtNrRecibo->setText(QStringLiteral("20"));
    EXPECT_FALSE(w->Imprimir());
    EXPECT_EQ(w->lblNrRecSel->text(), QStringLiteral("1"));
    EXPECT_EQ(boxes.texts(), (QStringList{nada, nada}));
    EXPECT_EQ(frmRelatorio::current(), nullptr);

    // A typed number overrides the selection; before any statement was
    // composed the statement is empty.
    seleciona();
    w->txtNrRecibo->setText(QStringLiteral("12"));
    ASSERT_TRUE(w->Imprimir());
    const QList<QStringList> p = paginas();
    ASSERT_EQ(p.size(), 1);
    EXPECT_TRUE(p[0].contains(QStringLiteral("000012")));
    EXPECT_FALSE(p[0].contains(QStringLiteral("Carla Souza")));
}

} // namespace

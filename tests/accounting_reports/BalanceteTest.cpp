#include "accounting_reports/Balancete.h"

#include "accounting_reports/frmMov_BalctP.h"
#include "accounting_reports/frmRBalancetes.h"
#include "platform/db/Database.h"
#include "platform/report/frmRelatorio.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SortableList.h"
#include "shell/ModGeral.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>
#include <initializer_list>
#include <ostream>
#include <tuple>

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

Money m(const char *texto)
{
    return *Money::parse(QString::fromUtf8(texto));
}

// A condominium with a small chart: a revenue group and two revenue
// accounts, an expense group and account, a bank account. Figures of 2008.
struct BalanceteFixture : ::testing::Test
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
        gNomeEmpat = QStringLiteral("Residencial Solar");
        gNomeCliente = QStringLiteral("Alfa Administradora");
        for (const char *rpt : {"Balancete.rpt", "Pct.rpt", "PctPr.rpt", "PctEspecial.rpt"})
            ASSERT_TRUE(folder.copyFromApp(QString::fromLatin1(rpt)));
        c = std::make_unique<db::Connection>(gConexao);
        conta("01.", "Receitas", "R", true);
        conta("01.001", "Taxa de condomínio", "R", false);
        conta("01.002", "Multas d'atraso", "R", false);
        conta("02.", "Despesas", "D", true);
        conta("02.001", "Água", "D", false);
        conta("03.001", "Banco Itaú", "C", false, "C");
    }
    void TearDown() override
    {
        if (frmRelatorio *w = frmRelatorio::current())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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
    db::Row linha(const char *tabela, const char *codigo) const
    {
        return *c->first(
            QStringLiteral("SELECT * FROM %1 WHERE codigo = ?").arg(QString::fromLatin1(tabela)),
            {QString::fromLatin1(codigo)});
    }
    static QStringList textos()
    {
        QStringList out;
        if (frmRelatorio *w = frmRelatorio::current())
            for (const report::Page &p : w->document().pages)
                out << p.texts();
        return out;
    }
};

// The three fills: balances before and after, the month's figures or the
// period's sums, and what each rounds.
TEST_F(BalanceteFixture, FillsOfTheTrialBalanceTable)
{
    figura("01.001", "sf00", "-10,00");
    figura("01.001", "sf02", "-100,0049");
    figura("01.001", "sf05", "-400,00");
    figura("01.001", "vd03", "1,0050");
    figura("01.001", "vc03", "50,00");
    figura("01.001", "vc04", "100,0050");
    figura("01.001", "vc05", "150,00");
    figura("01.001", "po0803", "60,00");
    figura("01.001", "po0804", "60,0050");
    figura("01.001", "po0903", "99,00");
    using balancete::Arredondamento;
    struct Caso
    {
        int de, ate;
        Arredondamento a;
        const char *sini, *vdeb, *vcre, *sfin, *spo;
    } casos[] = {
        // January: the balance before it is the year's opening balance.
        {1, 1, Arredondamento::Balancete, "-10,00", "0,00", "0,00", "0,00", "0,00"},
        {3, 3, Arredondamento::Balancete, "-100,00", "1,01", "50,00", "0,00", "60,00"},
        {3, 3, Arredondamento::Demonstrativo, "-100,0049", "1,01", "50,00", "0,00", "60,00"},
        {3, 3, Arredondamento::Boleto, "-100,0049", "1,005", "50,00", "0,00", "60,00"},
        // A period: plain sums of the stored months, the last month's balance.
        {3, 5, Arredondamento::Balancete, "-100,00", "1,005", "300,005", "-400,00", "120,005"},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(testing::Message() << k.de << "-" << k.ate << " " << int(k.a));
        ASSERT_EQ(balancete::Preenche_RBalancete(*c, k.de, k.ate, 2008, k.a), 6);
        const db::Row r = linha("RBalancete", "01.001");
        EXPECT_EQ(r.money(QStringLiteral("sini")), m(k.sini));
        EXPECT_EQ(r.money(QStringLiteral("vdeb")), m(k.vdeb));
        EXPECT_EQ(r.money(QStringLiteral("vcre")), m(k.vcre));
        EXPECT_EQ(r.money(QStringLiteral("sfin")), m(k.sfin));
        EXPECT_EQ(r.money(QStringLiteral("spct")), m(k.vdeb) - m(k.vcre));
        EXPECT_EQ(r.money(QStringLiteral("spo")), m(k.spo));
    }
    // A period whose start and end month are equal: the month's balances,
    // rounded, but its debits, credits and budget as stored.
    ASSERT_EQ(balancete::Preenche_RBalancete(*c, 3, 3, 2008, Arredondamento::Balancete, true), 6);
    {
        const db::Row r = linha("RBalancete", "01.001");
        EXPECT_EQ(r.money(QStringLiteral("sini")), m("-100,00"));
        EXPECT_EQ(r.money(QStringLiteral("vdeb")), m("1,005"));
        EXPECT_EQ(r.money(QStringLiteral("spct")), m("-48,995"));
        EXPECT_EQ(r.money(QStringLiteral("spo")), m("60,00"));
    }
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT group_concat(codigo, ' ') FROM RBalancete")),
              QStringLiteral("01. 01.001 01.002 02. 02.001 03.001"));
    EXPECT_EQ(linha("RBalancete", "01.002").text(QStringLiteral("nome")),
              QStringLiteral("Multas d'atraso"));
    // A start month of 0 leaves the last fill; an empty chart leaves the table empty.
    EXPECT_EQ(balancete::Preenche_RBalancete(*c, 0, 0, 2008, Arredondamento::Balancete), -1);
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT count(*) FROM RBalancete")).toInt(), 6);
    c->exec(QStringLiteral("DELETE FROM Plano"));
    EXPECT_EQ(balancete::Preenche_RBalancete(*c, 2, 2, 2008, Arredondamento::Boleto), 0);
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT count(*) FROM RBalancete")).toInt(), 0);
}

// The worked example of the special statement: revenue with debits 100 and
// credits 350 and a closing balance of -1200, expense with debits 80.
TEST_F(BalanceteFixture, SpecialStatementOfOneMonth)
{
    figura("01.001", "vd02", "100");
    figura("01.001", "vc02", "350");
    figura("01.001", "sf02", "-1200");
    figura("02.001", "vd02", "80");
    figura("02.001", "sf02", "80");
    figura("01.", "vc02", "250");
    figura("03.001", "sf01", "5000");
    figura("03.001", "sf02", "4920");
    figura("03.001", "vc02", "80");
    ASSERT_EQ(balancete::Preenche_RPcontas(*c, 2, 2008, false), 5);
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT group_concat(codigo, ' ') FROM RPcontas")),
              QStringLiteral("01. 01.001 01.002 02. 02.001"));
    EXPECT_EQ(linha("RPcontas", "01.001").money(QStringLiteral("spct")), m("250"));
    EXPECT_EQ(linha("RPcontas", "01.001").money(QStringLiteral("sfin")), m("1200"));
    EXPECT_EQ(linha("RPcontas", "01.").money(QStringLiteral("spct")), Money());
    EXPECT_EQ(linha("RPcontas", "02.001").money(QStringLiteral("spct")), m("80"));
    EXPECT_EQ(balancete::Resultado_RPcontas(*c), m("170"));

    ASSERT_EQ(balancete::Preenche_RPcontas(*c, 2, 2008, true), 6);
    EXPECT_EQ(linha("RPcontas", "03.001").money(QStringLiteral("sini")), m("5000"));
    EXPECT_EQ(linha("RPcontas", "03.001").money(QStringLiteral("sfin")), m("4920"));

    // A chart without revenue accounts still gets its expense rows; an empty
    // revenue total counts as zero.
    c->exec(QStringLiteral("DELETE FROM Plano WHERE tipo = 'R'"));
    ASSERT_EQ(balancete::Preenche_RPcontas(*c, 2, 2008, false), 2);
    EXPECT_EQ(balancete::Resultado_RPcontas(*c), m("-80"));
}

// Which rows the special statement takes and what each carries: a positive
// revenue balance keeps its sign, only cash and bank rows carry the balance
// before the month, a "C" account of another class is left out, and each
// total is rounded after it is summed.
TEST_F(BalanceteFixture, SpecialStatementRowsAndTotals)
{
    conta("03.002", "Fundo de obras", "C", false, "O");
    figura("01.001", "sf01", "-900");
    figura("01.001", "vc02", "10,0049");
    figura("01.002", "vc02", "0,0049");
    figura("01.002", "sf02", "30");
    figura("02.001", "sf01", "70");
    figura("02.001", "vd02", "0,0051");
    figura("03.001", "sf01", "5000");
    figura("03.002", "sf01", "800");
    ASSERT_EQ(balancete::Preenche_RPcontas(*c, 2, 2008, true), 6);
    EXPECT_EQ(c->scalar(QStringLiteral("SELECT group_concat(codigo, ' ') FROM RPcontas")),
              QStringLiteral("01. 01.001 01.002 02. 02.001 03.001"));
    EXPECT_EQ(linha("RPcontas", "01.002").money(QStringLiteral("sfin")), m("30"));
    EXPECT_EQ(linha("RPcontas", "01.001").money(QStringLiteral("sini")), Money());
    EXPECT_EQ(linha("RPcontas", "02.001").money(QStringLiteral("sini")), Money());
    EXPECT_EQ(linha("RPcontas", "03.001").money(QStringLiteral("sini")), m("5000"));
    // Revenue 10,0049 + 0,0049 = 10,0098, rounded 10,01; expense 0,0051, 0,01.
    EXPECT_EQ(balancete::Resultado_RPcontas(*c), m("10,00"));
}

struct Janela : BalanceteFixture
{
    std::unique_ptr<frmRBalancetes> w;
    void SetUp() override
    {
        BalanceteFixture::SetUp();
        c->exec(QStringLiteral("UPDATE Parametros SET mes_movSaldfin = '2008-04-01'"));
        w = std::make_unique<frmRBalancetes>();
    }
    void imprime(const char *de, const char *ate = "")
    {
        w->txtMesini->setText(QString::fromLatin1(de));
        w->txtMesfin->setText(QString::fromLatin1(ate));
        w->cmdImprime->click();
    }
};

TEST_F(Janela, MonthsAreCheckedBeforeAnythingIsFilled)
{
    EXPECT_EQ(w->tdbAno->date().year(), 2008);
    EXPECT_FALSE(w->txtMesfin->isEnabled());
    const QString indique = QStringLiteral("Indique o mês base do relatório !");
    struct Caso
    {
        bool periodo;
        const char *de, *ate;
        QString mensagem;
    } casos[] = {
        {false, "13", "", indique},
        {false, "", "", indique},
        {false, "00", "", indique},
        {false, "-1", "", indique},
        {false, "99999999999999999999", "", indique},
        {true, "2", "99999999999999999999", indique},
        {true, "5", "13", indique},
        {true, "5", "4",
         QStringLiteral("Mês final não pode ser superior ao mês inicial, corrija o período !")},
    };
    for (const Caso &k : casos) {
        (k.periodo ? w->optP : w->optM)->click();
        ui::ScriptedResponder boxes;
        imprime(k.de, k.ate);
        EXPECT_EQ(boxes.texts(), QStringList{k.mensagem}) << k.de << "-" << k.ate;
        EXPECT_EQ(frmRelatorio::current(), nullptr);
    }
    EXPECT_TRUE(w->txtMesfin->isEnabled());
    // "Mensal" ignores whatever the end month holds.
    w->optM->click();
    ui::ScriptedResponder boxes;
    imprime("4", "99");
    EXPECT_TRUE(boxes.shown().isEmpty());
    ASSERT_NE(frmRelatorio::current(), nullptr);
    EXPECT_EQ(frmRelatorio::current()->windowTitle(), QStringLiteral("Balancetes Diversos"));
}

TEST_F(Janela, TrialBalancePageWithTotalsThatBalance)
{
    figura("01.001", "vd04", "20");
    figura("01.001", "vc04", "1500");
    figura("01.", "vd04", "20");
    figura("01.", "vc04", "1500");
    figura("02.001", "vd04", "300");
    figura("02.", "vd04", "300");
    figura("03.001", "sf03", "2000");
    figura("03.001", "vd04", "1500");
    figura("03.001", "vc04", "320");
    figura("03.001", "sf04", "3180");
    w->chkIncluiSaldo->setChecked(true);
    imprime("4");
    const QStringList t = textos();
    ASSERT_FALSE(t.isEmpty());
    EXPECT_TRUE(t.contains(QStringLiteral("Balancete de Abril/2008")));
    EXPECT_TRUE(t.contains(QStringLiteral("Condomínio: 7 - Residencial Solar")));
    // Rows in code order, the bank account with its balances.
    const int banco = t.indexOf(QStringLiteral("Banco Itaú"));
    ASSERT_GT(banco, t.indexOf(QStringLiteral("Água")));
    EXPECT_EQ(t.mid(banco - 1, 6),
              (QStringList{"03.001", "Banco Itaú", "2.000,00", "1.500,00", "320,00", "3.180,00"}));
    // Debits equal credits over the accounts (the groups are not counted twice).
    const int totais = t.indexOf(QStringLiteral("Totais das contas analíticas"));
    ASSERT_GE(totais, 0);
    EXPECT_EQ(t.mid(totais + 1, 2), (QStringList{"1.820,00", "1.820,00"}));
}

// What a printed trial balance adds up to: the analytic rows' debits and
// credits as the pages print them (the plain items under "Débito" and
// "Crédito"; groups and totals are bold), the totals printed on the line
// "Totais das contas analíticas", and the line under it.
struct SomaImpressa
{
    Money debitos, creditos;
    QStringList totais; // debit, credit
    QString nota;
};
SomaImpressa somaImpressa(const QList<report::Page> &paginas)
{
    SomaImpressa s;
    for (const report::Page &p : paginas) {
        double xDebito = -1, xCredito = -1, yTotais = -1;
        for (const report::PageItem &i : p.items) {
            if (i.text == QStringLiteral("Débito"))
                xDebito = i.rect.x();
            else if (i.text == QStringLiteral("Crédito"))
                xCredito = i.rect.x();
            else if (i.text == QStringLiteral("Totais das contas analíticas"))
                yTotais = i.rect.y();
        }
        for (const report::PageItem &i : p.items) {
            if (i.kind != report::PageItem::Kind::Text || i.text.isEmpty())
                continue;
            if (yTotais >= 0 && i.rect.y() > yTotais + 1 && i.rect.y() < yTotais + 10)
                s.nota = i.text;
            const bool debito = qAbs(i.rect.x() - xDebito) < 0.01;
            if (!debito && qAbs(i.rect.x() - xCredito) >= 0.01)
                continue;
            if (i.font.bold) {
                if (qAbs(i.rect.y() - yTotais) < 0.01)
                    s.totais << i.text;
                continue;
            }
            (debito ? s.debitos : s.creditos) += *Money::parse(i.text);
        }
    }
    return s;
}

// Every total of a trial balance adds up to the rows printed above it: the
// monthly window's, which never lists the cash and bank accounts, and the
// trial balances window's without and with them. The line under the totals
// says which. (With them, debits equal credits.)
TEST_F(Janela, PrintedTotalsAddUpToThePrintedRows)
{
    conta("03.", "Disponível", "C", true, "C");
    conta("04.001", "Fundo de obras", "C", false, "O");
    for (const auto &[codigo, coluna, valor] :
         std::initializer_list<std::tuple<const char *, const char *, const char *>>{
             {"01.", "vd04", "20"},
             {"01.", "vc04", "1560,50"},
             {"01.001", "vd04", "20"},
             {"01.001", "vc04", "1500"},
             {"01.002", "vc04", "60,50"},
             {"02.", "vd04", "300"},
             {"02.001", "vd04", "300"},
             {"03.", "vd04", "1560,50"},
             {"03.", "vc04", "360,50"},
             {"03.001", "vd04", "1560,50"},
             {"03.001", "vc04", "360,50"},
             {"04.001", "vd04", "40,50"}})
        figura(codigo, coluna, valor);
    const QString sem =
        QStringLiteral("As contas de caixa e bancos não constam deste balancete nem dos totais.");
    const struct
    {
        const char *janela;
        bool caixa;
        QStringList totais;
        QString nota;
    } casos[] = {
        {"Balancete de Verificação Mensal", false, {"360,50", "1.560,50"}, sem},
        {"Emissão de Balancetes Diversos", false, {"360,50", "1.560,50"}, sem},
        {"Emissão de Balancetes Diversos",
         true,
         {"1.921,00", "1.921,00"},
         QStringLiteral("Incluídas as contas de caixa e bancos.")},
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(std::string(k.janela) + (k.caixa ? " com caixa" : ""));
        std::unique_ptr<frmMov_BalctP> mensal;
        if (QString::fromUtf8(k.janela) == QStringLiteral("Balancete de Verificação Mensal")) {
            mensal.reset(frmMov_BalctP::abre());
            ASSERT_TRUE(mensal);
            EXPECT_EQ(mensal->windowTitle(), QString::fromUtf8(k.janela));
            mensal->cmdImprimir->click();
        } else {
            w->chkIncluiSaldo->setChecked(k.caixa);
            imprime("4");
        }
        ASSERT_NE(frmRelatorio::current(), nullptr);
        const QList<report::Page> paginas = frmRelatorio::current()->document().pages;
        const SomaImpressa s = somaImpressa(paginas);
        ASSERT_EQ(s.totais.size(), 2);
        EXPECT_EQ(s.totais, k.totais);
        EXPECT_EQ(s.debitos.toString(), s.totais[0]);
        EXPECT_EQ(s.creditos.toString(), s.totais[1]);
        EXPECT_EQ(s.nota, k.nota);
        EXPECT_EQ(textos().contains(QStringLiteral("Banco Itaú")), k.caixa);
        frmRelatorio::current()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(Janela, StatementModelsAndTheirTitles)
{
    figura("01.001", "vd02", "100");
    figura("01.001", "vc02", "350");
    figura("01.001", "sf02", "-1200");
    figura("02.001", "vd02", "80");
    figura("02.001", "vc03", "5");
    figura("01.001", "po0802", "300");
    w->optP->click();

    w->OptListB->click();
    imprime("2", "4");
    QStringList t = textos();
    EXPECT_TRUE(t.contains(QStringLiteral("Prestação de Contas de Fevereiro Até Abril/2008")));
    // Revenue shows its size, the expense of the period 80 - 5.
    EXPECT_TRUE(t.contains(QStringLiteral("250,00")));
    EXPECT_TRUE(t.contains(QStringLiteral("75,00")));

    w->OptListC->click();
    imprime("2", "2");
    t = textos();
    EXPECT_TRUE(t.contains(QStringLiteral("Prestação de Contas de Fevereiro Até Fevereiro/2008")));
    const int taxa = t.indexOf(QStringLiteral("Taxa de condomínio"));
    EXPECT_EQ(t.mid(taxa + 1, 2), (QStringList{"300,00", "250,00"}));

    // The special model covers the start month alone.
    w->optListD->click();
    imprime("2", "4");
    t = textos();
    EXPECT_TRUE(t.contains(QStringLiteral("Prestação de Contas de Fevereiro/2008")));
    const int resultado = t.indexOf(QStringLiteral("Resultado do mês"));
    ASSERT_GE(resultado, 0);
    EXPECT_EQ(t.value(resultado + 1), QStringLiteral("170,00"));
    EXPECT_FALSE(t.contains(QStringLiteral("Banco Itaú")));
    w->chkIncluiSaldo->setChecked(true);
    imprime("2", "4");
    EXPECT_TRUE(textos().contains(QStringLiteral("Banco Itaú")));
}

// The statement models show the cash and bank accounts only when asked.
TEST_F(Janela, CashAndBankRowsFollowTheCheckBox)
{
    figura("03.001", "sf02", "4920");
    w->OptListB->click();
    imprime("2");
    EXPECT_FALSE(textos().contains(QStringLiteral("Banco Itaú")));
    w->chkIncluiSaldo->setChecked(true);
    imprime("2");
    EXPECT_TRUE(textos().contains(QStringLiteral("Banco Itaú")));
}

// "Período" from a month to itself keeps the stored debits, under the title of
// a period; "Mensal" rounds them.
TEST_F(Janela, OneMonthPeriodKeepsTheStoredFigures)
{
    figura("01.001", "vd03", "1,005");
    w->optP->click();
    imprime("3", "3");
    EXPECT_TRUE(textos().contains(QStringLiteral("Balancete de Março Até Março/2008")));
    EXPECT_EQ(linha("RBalancete", "01.001").money(QStringLiteral("vdeb")), m("1,005"));
    w->optM->click();
    imprime("3");
    EXPECT_EQ(linha("RBalancete", "01.001").money(QStringLiteral("vdeb")), m("1,01"));
    EXPECT_TRUE(textos().contains(QStringLiteral("Balancete de Março/2008")));
}

// The trial balance shows the cash and bank accounts, their group included,
// only when asked; the other accounts of type "C" always.
TEST_F(Janela, TrialBalanceCashRowsFollowTheCheckBox)
{
    conta("03.", "Disponível", "C", true, "C");
    conta("04.001", "Fundo de obras", "C", false, "O");
    figura("03.001", "sf04", "4920");
    for (const bool caixa : {false, true}) {
        w->chkIncluiSaldo->setChecked(caixa);
        imprime("4");
        const QStringList t = textos();
        EXPECT_EQ(t.contains(QStringLiteral("Disponível")), caixa);
        EXPECT_EQ(t.contains(QStringLiteral("Banco Itaú")), caixa);
        EXPECT_EQ(t.contains(QStringLiteral("4.920,00")), caixa);
        EXPECT_TRUE(t.contains(QStringLiteral("Fundo de obras")));
        EXPECT_TRUE(t.contains(QStringLiteral("Água")));
        EXPECT_TRUE(t.contains(
            caixa ? QStringLiteral("Incluídas as contas de caixa e bancos.")
                  : QStringLiteral("As contas de caixa e bancos não constam deste balancete nem "
                                   "dos totais.")));
    }
}

// A text dump of a laid-out page: position, width, size and weight of every
// text item, the day of printing masked.
QByteArray paginaComPosicoes(const report::Page &p)
{
    const QString hoje = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    QByteArray out;
    for (const report::PageItem &i : p.items) {
        if (i.kind != report::PageItem::Kind::Text)
            continue;
        QString texto = i.text;
        texto.replace(hoje, QStringLiteral("dd/mm/aaaa"));
        out += QStringLiteral("%1 %2 %3 %4%5 %6\n")
                   .arg(i.rect.x(), 6, 'f', 1)
                   .arg(i.rect.y(), 6, 'f', 1)
                   .arg(i.rect.width(), 6, 'f', 1)
                   .arg(i.font.size, 4, 'f', 1)
                   .arg(i.font.bold ? QStringLiteral("b") : QStringLiteral(" "), texto)
                   .toUtf8();
    }
    return out;
}

// The statement of accounts (revenue and expense) of a period, cash and bank
// balances included, against its golden page: revenue with its sign (net
// debits print negative), the cash group as a group, and the totals of
// revenue, expense and the result. A missing or different golden file is
// written beside the build for a look.
TEST_F(Janela, StatementOfAccountsGoldenPage)
{
    gNomeCliente = gNomeCliente.leftJustified(40);
    conta("03.", "Disponível", "C", true, "C");
    conta("04.001", "Fundo de obras", "C", false, "O");
    figura("01.001", "vc02", "9000");
    figura("01.001", "vc03", "9500,50");
    figura("01.002", "vd03", "180");
    figura("01.002", "vc03", "80"); // a refund larger than the fines: net debits
    figura("01.", "vd03", "180");
    figura("01.", "vc03", "18580,50");
    figura("02.001", "vd02", "3990");
    figura("02.001", "vd03", "5210,25");
    figura("02.001", "vc03", "10");
    figura("02.", "vd02", "3990");
    figura("02.", "vd03", "5210,25");
    figura("02.", "vc03", "10");
    figura("03.001", "sf03", "23190,25");
    figura("03.", "sf03", "23190,25");
    w->chkIncluiSaldo->setChecked(true);
    w->optP->click();
    w->OptListB->click();
    imprime("2", "3");
    ASSERT_NE(frmRelatorio::current(), nullptr);
    const QList<report::Page> &pages = frmRelatorio::current()->document().pages;
    ASSERT_EQ(pages.size(), 1);
    const QByteArray obtido = paginaComPosicoes(pages[0]);
    const QString golden = qvtest::dataDir() + QStringLiteral("/statements/Pct.pagina.txt");
    QFile f(golden);
    const QByteArray esperado = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    EXPECT_EQ(obtido.toStdString(), esperado.toStdString())
        << "obtido em "
        << qvtest::keptForALook(QStringLiteral("Pct.pagina.txt"), obtido).toStdString();
}

TEST_F(BalanceteFixture, MonthlyWindowListsTheStoredFiguresOfTheBaseMonth)
{
    figura("01.001", "sf02", "-10");
    figura("01.001", "vd03", "1");
    figura("01.001", "vc03", "51");
    figura("01.001", "sf03", "-60");
    c->exec(QStringLiteral("UPDATE Parametros SET mes_movSaldfin = '2008-03-01'"));
    std::unique_ptr<frmMov_BalctP> w(frmMov_BalctP::abre());
    ASSERT_TRUE(w);
    EXPECT_EQ(w->mesBase(), 3);
    ASSERT_EQ(w->tdbPlano->rowCount(), 6);
    EXPECT_EQ(w->tdbPlano->rows()[1], (QStringList{"01.001", "Taxa de condomínio", "R", "O",
                                                   "-10,00", "1,00", "51,00", "-60,00"}));

    // Another month: the list follows and stays in use; an empty month is refused.
    w->show();
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    {
        ui::ScriptedResponder boxes;
        w->tdbAnomes->setDate(QDate());
        w->tdbAnomes->setFocus();
        w->tdbPlano->view()->setFocus();
        QCoreApplication::processEvents();
        EXPECT_EQ(boxes.texts(),
                  QStringList{QStringLiteral("É obrigatório fixar um ano/mês válido, este "
                                             "campo não pode ficar vazio !")});
        EXPECT_EQ(w->mesBase(), 3);
    }
    w->tdbAnomes->setDate(QDate(2008, 1, 1));
    w->tdbPlano->view()->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(w->mesBase(), 1);
    EXPECT_FALSE(w->tdbAnomes->isEnabled());
    EXPECT_TRUE(w->tdbPlano->isEnabled());
    EXPECT_EQ(w->tdbPlano->rows()[1][4], QStringLiteral("0,00"));

    w->cmdImprimir->click();
    EXPECT_TRUE(textos().contains(QStringLiteral("Balancete de Janeiro/2008")));
    EXPECT_TRUE(textos().contains(
        QStringLiteral("As contas de caixa e bancos não constam deste balancete nem dos totais.")));
    ASSERT_NE(frmRelatorio::current(), nullptr);
    EXPECT_EQ(frmRelatorio::current()->windowTitle(), QStringLiteral("Balancete"));
}

TEST_F(BalanceteFixture, MonthlyWindowDoesNotOpenOnAnEmptyChart)
{
    c->exec(QStringLiteral("DELETE FROM Plano"));
    ui::ScriptedResponder boxes;
    EXPECT_EQ(frmMov_BalctP::abre(), nullptr);
    EXPECT_EQ(boxes.texts(),
              QStringList{QStringLiteral("Atenção ! Não há nenhuma conta "
                                         "cadastrada, verifique o Plano de Contas !")});
    EXPECT_TRUE(gCancela);
}

} // namespace

// Opening balances and budget entry: the grid of the chart, the group sums,
// the saves, the snapshot and the prints.

#include "AccountingFixture.h"
#include "accounting/GradeContas.h"
#include "accounting/frmMovSaldini.h"
#include "accounting/frmMovpo.h"
#include "platform/ui/DateEdit.h"

#include <QCheckBox>
#include <QLineEdit>

using contab::GValor;
using qvtest::q;

namespace {
QVector<QStringList> grade(std::initializer_list<std::pair<const char *, const char *>> contas)
{
    QVector<QStringList> out;
    for (auto [codigo, valor] : contas)
        out.append({q(codigo), q("x"), q(""), q(""),
                    QString(q(codigo)).size() == 3 ? q("Sim") : q("Não"), q(valor)});
    return out;
}

QStringList valores(const QVector<QStringList> &linhas)
{
    QStringList out;
    for (const QStringList &l : linhas)
        out << l[0] + u'=' + l[GValor];
    return out;
}
} // namespace

TEST(GradeContas, GroupSumsFollowCodeOrderWhateverTheGridOrder)
{
    const QStringList esperado{q("01.=150,50"), q("01.001=100,00"), q("01.002=50,50"),
                               q("02.=10,00"),  q("02.001=10,00"),  q("03.=0,00"),
                               q("04.=7,00")};
    QVector<QStringList> emOrdem = grade({{"01.", "9,99"},
                                          {"01.001", "100,00"},
                                          {"01.002", "50,50"},
                                          {"02.", ""},
                                          {"02.001", "10,00"},
                                          {"03.", "1,00"},
                                          {"04.", "7,00"}}); // last group keeps its amount
    contab::somaSinteticas(emOrdem);
    EXPECT_EQ(valores(emOrdem), esperado);

    // The same rows as a sorted grid shows them: the same sums, each on its row.
    QVector<QStringList> fora = grade({{"02.001", "10,00"},
                                       {"04.", "7,00"},
                                       {"01.002", "50,50"},
                                       {"03.", "1,00"},
                                       {"01.", "9,99"},
                                       {"02.", ""},
                                       {"01.001", "100,00"}});
    contab::somaSinteticas(fora);
    std::sort(fora.begin(), fora.end(),
              [](const QStringList &a, const QStringList &b) { return a[0] < b[0]; });
    EXPECT_EQ(valores(fora), esperado);
}

namespace {
class Saldini : public qvtest::AccountingTest
{
protected:
    void SetUp() override
    {
        AccountingTest::SetUp();
        smallChart();
    }

    static int rowOf(const ui::SortableList *list, const char *codigo)
    {
        return int(column(list, 0).indexOf(q(codigo)));
    }

    // Types an amount into a row's value cell, as the operator does.
    static void typeCell(ui::SortableList *list, const char *codigo, const char *text)
    {
        QTableView *v = list->view();
        const QModelIndex i = v->model()->index(rowOf(list, codigo), GValor);
        v->setCurrentIndex(i);
        v->edit(i);
        auto *editor = qobject_cast<QLineEdit *>(v->indexWidget(i));
        ASSERT_NE(editor, nullptr) << codigo;
        editor->selectAll();
        QTest::keyClicks(editor, q(text));
        QTest::keyClick(editor, Qt::Key_Return); // the edit ends and is kept
        QApplication::processEvents();
    }

    QString fig(const char *codigo, const QString &coluna) const
    {
        return Money::fromUnits(
                   base->scalar(q("SELECT %1 FROM Plano WHERE codigo = ?").arg(coluna), {q(codigo)})
                       .toLongLong())
            .toString(4);
    }

    QStringList snapshot(const char *mesano) const
    {
        QStringList out;
        for (const db::Row &r :
             base->query(q("SELECT codcta, saldo FROM Saldini WHERE mesano = ? ORDER BY codcta"),
                         {q(mesano)}))
            out << r.text(q("codcta")) + u'=' + r.money(q("saldo")).toString(4);
        return out;
    }
};
} // namespace

TEST_F(Saldini, OpeningOfTheYearTypedSummedSavedAndLoadedBack)
{
    base->exec(q("UPDATE Parametros SET mes_movsaldini = '01/2026', ano_cheioSaldini = 1"));
    frmMovSaldini w;
    ASSERT_TRUE(w.carrega());
    open(w);
    EXPECT_TRUE(w.chkAnoCheio->isChecked());
    EXPECT_EQ(w.colunaAtual(), q("sf00"));
    EXPECT_EQ(w.dataFoto(), QDate(2026, 1, 11));
    ui::ScriptedResponder boxes;

    // A group's amount cannot be typed; an account's can.
    const QModelIndex grupo = w.tdgPlano->view()->model()->index(rowOf(w.tdgPlano, "01."), GValor);
    EXPECT_FALSE(w.tdgPlano->view()->model()->flags(grupo) & Qt::ItemIsEditable);
    w.cmdGravaR->setEnabled(false);
    typeCell(w.tdgPlano, "01.001", "1.000,005");
    typeCell(w.tdgPlano, "01.002", "abc"); // refused, the cell keeps 0,00
    {
        // The editor keeps the refused text for the operator; Esc drops it.
        QTableView *v = w.tdgPlano->view();
        auto *aberto = qobject_cast<QLineEdit *>(
            v->indexWidget(v->model()->index(rowOf(w.tdgPlano, "01.002"), GValor)));
        ASSERT_NE(aberto, nullptr);
        EXPECT_EQ(aberto->text(), q("abc"));
        QTest::keyClick(aberto, Qt::Key_Escape);
        QApplication::processEvents();
    }
    typeCell(w.tdgPlano, "03.001", "-250,5");
    EXPECT_EQ(boxes.texts(), QStringList{q("Digite um valor válido, como 1.234,56 !")});
    EXPECT_TRUE(w.cmdGravaR->isEnabled());
    EXPECT_EQ(w.tdgPlano->cell(rowOf(w.tdgPlano, "01.001"), GValor), q("1.000,01"));
    EXPECT_EQ(w.tdgPlano->cell(rowOf(w.tdgPlano, "01.002"), GValor), q("0,00"));

    w.cmdGravaR->click();
    EXPECT_FALSE(w.cmdGravaR->isEnabled());
    EXPECT_EQ(fig("01.001", q("sf00")), q("1.000,0100"));
    EXPECT_EQ(fig("01.", q("sf00")), q("1.000,0100"));
    EXPECT_EQ(fig("03.", q("sf00")), q("-250,5000"));
    EXPECT_EQ(fig("01.001", q("sf01")), q("0,0000"));
    // The snapshot holds the same amounts, the non-zero ones only.
    EXPECT_EQ(snapshot("2026-01-11"), (QStringList{q("01.=1.000,0100"), q("01.001=1.000,0100"),
                                                   q("03.=-250,5000"), q("03.001=-250,5000")}));
    // Saved again: still one snapshot for the date.
    typeCell(w.tdgPlano, "03.001", "0");
    w.cmdGravaR->click();
    EXPECT_EQ(snapshot("2026-01-11"), (QStringList{q("01.=1.000,0100"), q("01.001=1.000,0100")}));

    // Changed behind the window, then loaded back from the snapshot.
    base->exec(q("UPDATE Plano SET sf00 = 0"));
    w.cmdCarregaS->click();
    EXPECT_EQ(fig("01.001", q("sf00")), q("1.000,0100"));
    EXPECT_EQ(w.tdgPlano->cell(rowOf(w.tdgPlano, "01.001"), GValor), q("1.000,01"));

    // Printed, in code order, with the title of the year's opening.
    w.cmdImprimir->click();
    ASSERT_NE(frmRelatorio::current(), nullptr);
    EXPECT_EQ(frmRelatorio::current()->windowTitle(), q("Saldos Iniciais"));
    const QStringList texts = reportTexts();
    EXPECT_TRUE(texts.contains(q("Saldos Iniciais 01/01/2026")));
    EXPECT_LT(texts.indexOf(q("01.001")), texts.indexOf(q("02.")));
}

TEST_F(Saldini, SortedGridAndTheMonthLock)
{
    base->exec(q("UPDATE Parametros SET mes_movsaldini = '03/2026', ano_cheioSaldini = 1"));
    frmMovSaldini w;
    ASSERT_TRUE(w.carrega());
    open(w);
    EXPECT_FALSE(w.chkAnoCheio->isChecked()); // the year's opening is January's only
    EXPECT_EQ(w.colunaAtual(), q("sf03"));
    ui::ScriptedResponder boxes;

    clickSection(w.tdgPlano->header(), 1); // by description
    typeCell(w.tdgPlano, "02.001", "10,00");
    typeCell(w.tdgPlano, "02.002", "5,25");
    w.cmdSomar->click();
    EXPECT_EQ(w.tdgPlano->cell(rowOf(w.tdgPlano, "02."), GValor), q("15,25"));
    EXPECT_EQ(w.tdgPlano->cell(rowOf(w.tdgPlano, "01."), GValor), q("0,00"));

    // While the month is unlocked nothing is saved, loaded or printed.
    w.cmdTrocames->click();
    EXPECT_FALSE(w.cmdGravaR->isEnabled());
    EXPECT_FALSE(w.cmdCarregaS->isEnabled());
    EXPECT_FALSE(w.cmdImprimir->isEnabled());
    EXPECT_FALSE(w.Gravar());
    EXPECT_EQ(fig("02.", q("sf03")), q("0,0000"));

    // No snapshot on the date of May's balances.
    w.tdbAnomes->setDate(QDate(2026, 5, 1));
    w.chkAnoCheio->setFocus();
    w.tdgPlano->setFocus(); // leaving the box applies the month
    QApplication::processEvents();
    EXPECT_EQ(w.colunaAtual(), q("sf05"));
    EXPECT_FALSE(w.tdbAnomes->isEnabled());
    EXPECT_EQ(base->scalar(q("SELECT mes_movsaldini FROM Parametros")).toString(), q("05/2026"));
    w.cmdCarregaS->click();
    EXPECT_EQ(boxes.texts(),
              QStringList{q("Não existem saldos cadastrados nesta data... verifique !")});
}

TEST_F(Saldini, BudgetOfAMonthSavedAndPrinted)
{
    base->exec(q("UPDATE Parametros SET mes_movpo = '05/2026'"));
    frmMovpo w;
    ASSERT_TRUE(w.carrega());
    open(w);
    EXPECT_EQ(w.colunaAtual(), q("po2605"));
    ui::ScriptedResponder boxes;
    typeCell(w.tdgPlano, "02.001", "1.200,00");
    typeCell(w.tdgPlano, "02.002", "300,50");
    w.cmdImprimir->click(); // saves first
    EXPECT_EQ(fig("02.", q("po2605")), q("1.500,5000"));
    EXPECT_EQ(fig("02.002", q("po2605")), q("300,5000"));
    EXPECT_EQ(fig("02.002", q("po2606")), q("0,0000"));
    ASSERT_NE(frmRelatorio::current(), nullptr);
    EXPECT_EQ(frmRelatorio::current()->windowTitle(), q("Previsão Orçamentária"));
    const QStringList texts = reportTexts();
    EXPECT_TRUE(texts.contains(q("Previsão Orçamentária Maio/2026")));
    EXPECT_TRUE(texts.contains(q("1.500,50")));

    // A new month: stored and its own column shown.
    frmMovpo w2;
    ASSERT_TRUE(w2.carrega());
    open(w2);
    w2.cmdTrocames->click();
    EXPECT_FALSE(w2.cmdGravaR->isEnabled());
    w2.tdbAnomes->setDate(QDate());
    w2.tdgPlano->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(boxes.texts(), QStringList{contab::MesObrigatorio});
    EXPECT_TRUE(w2.tdbAnomes->hasFocus());
    w2.tdbAnomes->setDate(QDate(2026, 6, 1));
    w2.tdgPlano->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(w2.colunaAtual(), q("po2606"));
    EXPECT_TRUE(w2.cmdGravaR->isEnabled());
    EXPECT_EQ(base->scalar(q("SELECT mes_movpo FROM Parametros")).toString(), q("06/2026"));
    EXPECT_EQ(w2.tdgPlano->cell(rowOf(w2.tdgPlano, "02."), GValor), q("0,00"));
}

// A save with no edit keeps every stored amount to its fourth decimal, and a
// group is the sum of the stored amounts of its accounts, not of the rounded
// cells; an amount typed over one row changes that row only. Both grids.
TEST_F(Saldini, RowsLeftAsLoadedKeepTheirStoredAmounts)
{
    struct Grid
    {
        const char *coluna;
        std::function<std::unique_ptr<contab::JanelaGrade>()> abre;
        const char *typedStored; // the typed 7,005 as each window stores it
    };
    base->exec(q("UPDATE Parametros SET mes_movsaldini = '01/2026', ano_cheioSaldini = 1, "
                 "mes_movpo = '05/2026'"));
    const Grid grids[] = {
        {"sf00", [] { return std::make_unique<frmMovSaldini>(); }, "7,0100"}, // rounded to cents
        {"po2605", [] { return std::make_unique<frmMovpo>(); }, "7,0100"},
    };
    for (const Grid &g : grids) {
        const QString coluna = q(g.coluna);
        // Amounts with four decimals, as the balance update leaves them.
        base->exec(q("UPDATE Plano SET %1 = 0").arg(coluna));
        base->exec(q("UPDATE Plano SET %1 = 101234 WHERE codigo = '01.001'").arg(coluna));
        base->exec(q("UPDATE Plano SET %1 = 50050 WHERE codigo = '01.002'").arg(coluna));
        base->exec(q("UPDATE Plano SET %1 = 12345 WHERE codigo = '02.001'").arg(coluna));
        auto w = g.abre();
        ASSERT_TRUE(w->carrega()) << g.coluna;
        open(*w);
        ui::ScriptedResponder boxes;
        EXPECT_EQ(w->tdgPlano->cell(rowOf(w->tdgPlano, "01.001"), GValor), q("10,12"));

        w->cmdGravaR->setEnabled(true);
        w->cmdGravaR->click();
        EXPECT_EQ(fig("01.001", coluna), q("10,1234")) << g.coluna;
        EXPECT_EQ(fig("01.002", coluna), q("5,0050")) << g.coluna;
        EXPECT_EQ(fig("02.001", coluna), q("1,2345")) << g.coluna;
        // 10,1234 + 5,0050, not 10,12 + 5,01.
        EXPECT_EQ(fig("01.", coluna), q("15,1284")) << g.coluna;
        EXPECT_EQ(fig("02.", coluna), q("1,2345")) << g.coluna;
        EXPECT_EQ(w->tdgPlano->cell(rowOf(w->tdgPlano, "01."), GValor), q("15,13"));

        typeCell(w->tdgPlano, "01.002", "7,005");
        w->cmdGravaR->click();
        EXPECT_EQ(fig("01.001", coluna), q("10,1234")) << g.coluna;
        EXPECT_EQ(fig("01.002", coluna), q(g.typedStored)) << g.coluna;
        EXPECT_EQ(fig("01.", coluna), q("17,1334")) << g.coluna;
        EXPECT_TRUE(boxes.shown().isEmpty()) << g.coluna;
    }
    // The snapshot of the opening balances holds the same stored amounts.
    EXPECT_EQ(snapshot("2026-01-11"),
              (QStringList{q("01.=17,1334"), q("01.001=10,1234"), q("01.002=7,0100"),
                           q("02.=1,2345"), q("02.001=1,2345")}));
}

// After a change of month the grid stands as at opening: "&Gravar" is on, so
// the new month's group sums can be saved, and a print saves them first.
TEST_F(Saldini, ANewMonthCanBeSavedAndPrintedWithoutAnEdit)
{
    base->exec(q("UPDATE Parametros SET mes_movsaldini = '03/2026', ano_cheioSaldini = 0"));
    base->exec(q("UPDATE Plano SET sf05 = 100000 WHERE codigo = '02.001'"));
    frmMovSaldini w;
    ASSERT_TRUE(w.carrega());
    open(w);
    ui::ScriptedResponder boxes;
    w.cmdGravaR->click();
    EXPECT_FALSE(w.cmdGravaR->isEnabled());

    w.cmdTrocames->click();
    w.tdbAnomes->setDate(QDate(2026, 5, 1));
    w.chkAnoCheio->setFocus();
    w.tdgPlano->setFocus(); // leaving the box applies the month
    QApplication::processEvents();
    ASSERT_EQ(w.colunaAtual(), q("sf05"));
    EXPECT_TRUE(w.cmdGravaR->isEnabled());
    w.cmdImprimir->click();
    EXPECT_EQ(fig("02.", q("sf05")), q("10,0000"));
    EXPECT_FALSE(w.cmdGravaR->isEnabled());
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join(u'|').toStdString();
}

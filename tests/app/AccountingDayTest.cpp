// A month of a condominium's books through the main window, with every window
// registered as the program registers them: the chart of accounts, the
// opening balance of the year, an entry of the journal, the balance update of
// the months up to it and the ledger of the month.

#include "app/DayKit.h"
#include "app/Janelas.h"
#include "platform/db/Database.h"
#include "platform/report/frmRelatorio.h"
#include "platform/ui/MaskedEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/SortableList.h"
#include "shell/Erros.h"
#include "shell/Instalacao.h"
#include "shell/ModGeral.h"
#include "shell/mdiQuintavela.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using ui::Answer;

namespace {

using daykit::control;
using daykit::q;
using daykit::settle;

// The operator types into the field (emptied first) and leaves it with Enter.
void type(QWidget *window, const char *name, const QString &text)
{
    auto *field = control<QLineEdit>(window, name);
    if (!field)
        return;
    QApplication::setActiveWindow(field->window());
    field->setFocus();
    if (auto *m = qobject_cast<ui::MaskedEdit *>(field))
        m->clearToPrompts();
    else
        field->clear();
    field->setCursorPosition(0);
    // Key events carry ASCII only; a text with accents is typed in one go.
    bool ascii = true;
    for (QChar c : text)
        ascii = ascii && c.unicode() < 128;
    if (ascii)
        QTest::keyClicks(field, text);
    else
        field->insert(text);
    QTest::keyClick(field, Qt::Key_Return);
    settle();
}

void click(QWidget *window, const char *name)
{
    if (auto *b = control<QAbstractButton>(window, name)) {
        ASSERT_TRUE(b->isEnabled()) << name;
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
        settle();
    }
}

struct AccountingDay : daykit::Day
{
    AccountingDay() : Day({"Plano.rpt", "RRazao01_L.rpt"}) {}
};

} // namespace

TEST_F(AccountingDay, ChartOpeningBalanceEntryUpdateAndLedger)
{
    // MARIA, with the right to change the chart, works on condominium 7.
    const QString con7 = folder.makeCondominium(7);
    {
        db::Connection sys(folder.systemConnection());
        sys.exec(q("INSERT INTO Clientes (codigo, nome) VALUES (7, 'Residencial Solar')"));
        sys.exec(q("INSERT INTO Usuarios (codigo, nome, senha, impressora, empat, cfcon, cfalt) "
                   "VALUES (1, 'MARIA', ?, 'L', 7, 1, 1)"),
                 {Transforma_Senha(q("sol123"))});
        db::Connection base(con7);
        base.exec(q("UPDATE Parametros SET ano_mov = '2026-01-01', "
                    "mes_movsaldini = '01/2026', ano_cheioSaldini = 1"));
    }
    mdiQuintavela w;
    {
        ui::ModalScript script({[](QDialog *d) {
            QApplication::setActiveWindow(d);
            type(d, "txtlogin", q("maria"));
            type(d, "txtsenha", q("sol123"));
        }});
        ASSERT_TRUE(w.startup(folder.path()));
    }
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    db::Connection base(con7);

    // ---- the chart: two groups and their accounts
    QWidget *plano = open(w, "mnuPlano", "frmTPlanoCtas");
    ASSERT_TRUE(plano);
    for (auto [code, name] : {std::pair{"01", "Receitas"},
                              {"01001", "Taxa de condomínio"},
                              {"03", "Bancos"},
                              {"03001", "Banco do Brasil"}}) {
        boxes.push(Answer::Yes);
        type(plano, "mskCodigo", q(code));
        type(plano, "txtnome", q(name));
        click(plano, "cmdGravaR");
    }
    EXPECT_EQ(said(), QStringList(4, q("Código Não Cadastrado, Incluir Novo ?")));
    EXPECT_EQ(base.scalar(q("SELECT count(*) FROM Plano WHERE sintetico = 1")).toInt(), 2);
    EXPECT_EQ(base.scalar(q("SELECT nome FROM Plano WHERE codigo = '03.001'")).toString(),
              q("Banco do Brasil"));

    // ---- the opening balance of the year: 1.000,00 in the bank
    QWidget *saldos = open(w, "mnuSaldini", "frmMovSaldini");
    ASSERT_TRUE(saldos);
    auto *grade = control<ui::SortableList>(saldos, "tdgPlano");
    QTableView *v = grade->view();
    const QModelIndex banco = v->model()->index(3, 5);
    ASSERT_EQ(grade->cell(3, 0), q("03.001"));
    v->setCurrentIndex(banco);
    v->edit(banco);
    auto *editor = v->findChild<QLineEdit *>();
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, q("1000"));
    QTest::keyClick(editor, Qt::Key_Return);
    settle();
    click(saldos, "cmdGravaR");
    EXPECT_EQ(base.scalar(q("SELECT sf00 FROM Plano WHERE codigo = '03.'")).toLongLong(), 10000000);

    // ---- an entry of March: the fee received in the bank
    QWidget *mov = open(w, "mnuDigitmov", "frmMov");
    ASSERT_TRUE(mov);
    type(mov, "tdbAno", q("2026"));
    click(mov, "cmdNovo");
    type(mov, "tdbData", q("10032026"));
    type(mov, "mskDeb", q("03001"));
    EXPECT_EQ(control<QLabel>(mov, "lblDebito")->text(), q("Banco do Brasil"));
    type(mov, "mskCre", q("01001"));
    type(mov, "txtNrDoc", q("15"));
    type(mov, "tdbVlrcont", q("250,00"));
    type(mov, "txtHist", q("Taxa de março"));
    click(mov, "cmdGravaR");
    EXPECT_EQ(said(), QStringList());
    EXPECT_EQ(control<ui::MaskedEdit>(mov, "mskCodigo")->maskedText(), q("000001"));
    EXPECT_EQ(base.scalar(q("SELECT vlrlan FROM Mov26 WHERE codauto = 1")).toLongLong(), 2500000);

    // ---- the balances updated month by month up to March
    QWidget *atualiza = open(w, "mnuAtualizaS", "frmMov_Atualiza");
    ASSERT_TRUE(atualiza);
    for (const char *month : {"012026", "022026", "032026"}) {
        type(atualiza, "tdbAnomesfim", q(month));
        click(atualiza, "cmdAtualiza");
        EXPECT_EQ(control<QLabel>(atualiza, "lblProgresso")->text(),
                  q("Atualização de Saldos Finalizada !!!"));
    }
    EXPECT_EQ(said(), QStringList());
    EXPECT_EQ(base.scalar(q("SELECT sf03 FROM Plano WHERE codigo = '03.'")).toLongLong(), 12500000);
    EXPECT_EQ(base.scalar(q("SELECT sf12 FROM Plano WHERE codigo = '01.001'")).toLongLong(),
              -2500000);

    // The month chosen is kept when the window closes.
    click(atualiza, "cmdSair");
    EXPECT_EQ(base.scalar(q("SELECT mes_movSaldfin FROM Parametros")).toString(), q("2026-03-01"));

    // ---- the ledger of March, from the month the update left
    QWidget *razao = open(w, "mnuRazao", "frmRRazao");
    ASSERT_TRUE(razao);
    EXPECT_EQ(control<QLineEdit>(razao, "txtMesini")->text(), q("03"));
    click(razao, "cmdImprimir");
    EXPECT_EQ(said(), QStringList());
    ASSERT_NE(frmRelatorio::current(), nullptr);
    QStringList texts;
    for (const report::Page &p : frmRelatorio::current()->document().pages)
        texts << p.texts();
    EXPECT_TRUE(texts.contains(q("Conta: 03.001 - Banco do Brasil")));
    EXPECT_TRUE(texts.contains(q("1.250,00")));
    EXPECT_EQ(boxes.unexpected(), 0);
}

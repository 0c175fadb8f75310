// A month of accounting through the main window, to its trial balances: the
// user registers a small chart of accounts, types the month's journal entries
// (one refused for debiting a group), runs the balance update for the month
// and prints the monthly trial balance and the statement of accounts.

#include "app/DayKit.h"
#include "app/Janelas.h"
#include "platform/db/Database.h"
#include "platform/report/frmRelatorio.h"
#include "platform/ui/MaskedEdit.h"
#include "platform/ui/MessageBox.h"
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
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <ostream>

using ui::Answer;

namespace {

using daykit::alt;
using daykit::control;
using daykit::pageTexts;
using daykit::q;
using daykit::settle;
using daykit::type;

// Picks the first entry whose text begins with prefix. If no such combo exists it does nothing. A
// failed ASSERT here returns only from choose, so the test goes on with the previous selection.
void choose(QWidget *window, const char *name, const char *prefix)
{
    if (auto *c = control<QComboBox>(window, name)) {
        const int i = c->findText(q(prefix), Qt::MatchStartsWith);
        ASSERT_GE(i, 0) << name << ": " << prefix;
        c->setCurrentIndex(i);
    }
}

// The fixture only hands Day the five report file names; the prints below use them through Day.
struct TrialBalanceDay : daykit::Day
{
    TrialBalanceDay()
        : Day({"Plano.rpt", "Balancete.rpt", "Pct.rpt", "PctPr.rpt", "PctEspecial.rpt"})
    {}
};

} // namespace

TEST_F(TrialBalanceDay, UserKeepsTheBooksOfAMonthAndPrintsItsBalances)
{
    gPath = folder.path();
    folder.makeCondominium(7);
    {
        db::Connection sys(folder.systemConnection());
        sys.exec(q("INSERT INTO Clientes (codigo, nome) VALUES (7, 'Residencial Solar')"));
        // The password is stored through Transforma_Senha, so the login dialog below must be typed
        // "livro1" for startup to accept it. empat 7 ties the user to the condominium made above.
        sys.exec(q("INSERT INTO Usuarios (codigo, nome, senha, impressora, empat, cfcon, cfalt) "
                   "VALUES (3, 'LUCIA', ?, 'J', 7, 1, 1)"),
                 {Transforma_Senha(q("livro1"))});
        db::Connection(Conexao_Condominio(7))
            .exec(q("UPDATE Parametros SET ano_mov = '2026-01-01', "
                    "mes_movSaldfin = '2026-02-01'"));
    }
    mdiQuintavela w;
    {
        // The script must exist before startup, which opens the login dialog modally. The login is
        // typed in lower case against the stored "LUCIA".
        ui::ModalScript script({[](QDialog *d) {
            QApplication::setActiveWindow(d);
            type(d, "txtlogin", q("lucia"));
            type(d, "txtsenha", q("livro1"));
        }});
        ASSERT_TRUE(w.startup(folder.path()));
    }
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    db::Connection base(Conexao_Condominio(7));

    // ---- the chart: three groups, each with an account
    QWidget *plano = open(w, "mnuPlano", "frmTPlanoCtas");
    ASSERT_TRUE(plano);
    const struct
    {
        const char *codigo, *nome, *tipo, *classe;
    } contas[] = {
        {"01", "Receitas", "R", "O"}, {"01001", "Taxa de condomínio", "R", "O"},
        {"02", "Despesas", "D", "O"}, {"02001", "Água", "D", "O"},
        {"03", "Bancos", "C", "C"},   {"03001", "Banco Itaú", "C", "C"},
    };
    // Each code is new, so typing it raises the "not registered, include?" question. Yes is pushed
    // before typing it. Alt+G then saves with no further message.
    for (const auto &c : contas) {
        boxes.push(Answer::Yes);
        type(plano, "mskCodigo", q(c.codigo));
        EXPECT_EQ(said(), QStringList{q("Código Não Cadastrado, Incluir Novo ?")}) << c.codigo;
        type(plano, "txtnome", q(c.nome));
        choose(plano, "cmbTipo", c.tipo);
        choose(plano, "cmbClasse", c.classe);
        alt(plano, Qt::Key_G);
        EXPECT_EQ(said(), QStringList()) << c.codigo;
    }
    // Worked example: the typed "01001" is stored masked as "01.001". Its sintetico 0 is appended,
    // giving "01.0010". Groups carry 1, as in "01.1".
    EXPECT_EQ(base.scalar(q("SELECT group_concat(codigo || sintetico, ' ') FROM "
                            "(SELECT codigo, sintetico FROM Plano ORDER BY codigo)"))
                  .toString(),
              q("01.1 01.0010 02.1 02.0010 03.1 03.0010"));
    escape(w, plano, "frmTPlanoCtas");

    // ---- the month's entries
    QWidget *mov = open(w, "mnuDigitmov", "frmMov");
    ASSERT_TRUE(mov);
    type(mov, "tdbAno", q("2026"));
    const struct
    {
        const char *data, *deb, *cre, *valor, *hist;
    } lancamentos[] = {
        {"05032026", "03001", "01001", "1500,00", "Taxas de março"},
        {"10032026", "02001", "03001", "320,00", "Conta de água"},
        {"12032026", "02", "03001", "99,00", "Débito num grupo"},
    };
    QStringList erros;
    // Each entry starts with Alt+N. The script is armed before Alt+G and lives for one iteration.
    // It gathers column 2 of every error row and closes the error dialog with OK.
    for (const auto &l : lancamentos) {
        alt(mov, Qt::Key_N);
        type(mov, "tdbData", q(l.data));
        type(mov, "mskDeb", q(l.deb));
        type(mov, "mskCre", q(l.cre));
        type(mov, "txtNrDoc", q("1"));
        type(mov, "tdbVlrcont", q(l.valor));
        type(mov, "txtHist", q(l.hist));
        ui::ModalScript script({[&erros](QDialog *d) {
            auto *t = d->findChild<QTableWidget *>(q("tdbErros"));
            for (int r = 0; t && r < t->rowCount(); ++r)
                erros << t->item(r, 2)->text();
            d->findChild<QPushButton *>(q("cmdOk"))->click();
        }});
        alt(mov, Qt::Key_G);
    }
    // The group refused: the entry stays on screen until cancelled.
    EXPECT_EQ(erros, QStringList{q("Conta a Débito Não Cadastrada ou Irregular, verifique o "
                                   "Plano de Contas !")});
    // Only the fee and the water entries reach Mov26; the group debit was refused.
    EXPECT_EQ(base.scalar(q("SELECT count(*) FROM Mov26")).toInt(), 2);
    // Alt+C cancels the refused entry still on screen, so the window can be escaped with no
    // pending edit.
    alt(mov, Qt::Key_C);
    EXPECT_EQ(said(), QStringList());
    escape(w, mov, "frmMov");

    // ---- the balance update for March
    QWidget *atualiza = open(w, "mnuAtualizaS", "frmMov_Atualiza");
    ASSERT_TRUE(atualiza);
    type(atualiza, "tdbAnomesfim", q("032026"));
    alt(atualiza, Qt::Key_A);
    EXPECT_EQ(said(), QStringList());
    EXPECT_EQ(control<QLabel>(atualiza, "lblProgresso")->text(),
              q("Atualização de Saldos Finalizada !!!"));
    // The 1500,00 fee entry debited 03001, so that row's vd03 reads 1.500,00 after the update.
    const auto banco = base.first(q("SELECT vd03, vc03, sf03 FROM Plano WHERE codigo = '03.001'"));
    ASSERT_TRUE(banco);
    EXPECT_EQ(banco->money(q("vd03")).toString(), q("1.500,00"));
    escape(w, atualiza, "frmMov_Atualiza");

    // ---- the monthly trial balance of the chart
    QWidget *balct = open(w, "mnuBalanceteP", "frmMov_BalctP");
    ASSERT_TRUE(balct);
    alt(balct, Qt::Key_I);
    // pageTexts returns the printed page's texts. They are joined with '|' only to show them when
    // an expectation fails.
    QStringList t = pageTexts();
    EXPECT_TRUE(t.contains(q("Balancete de Março/2026"))) << t.join(u'|').toStdString();
    // This print never asks for the cash and bank balances.
    EXPECT_FALSE(t.contains(q("Banco Itaú"))) << t.join(u'|').toStdString();
    EXPECT_TRUE(
        t.contains(q("As contas de caixa e bancos não constam deste balancete nem dos totais.")));
    // The preview is closed and events settled before the window is escaped, so escape finds
    // frmMov_BalctP on top.
    frmRelatorio::current()->close();
    settle();
    escape(w, balct, "frmMov_BalctP");

    // ---- the statement of accounts of March: without the bank account its
    // totals are those of the rows it prints (the water bill, the fees)
    QWidget *rbal = open(w, "mnuBalancetes", "frmRBalancetes");
    ASSERT_TRUE(rbal);
    type(rbal, "txtMesini", q("3"));
    alt(rbal, Qt::Key_I);
    EXPECT_EQ(said(), QStringList());
    t = pageTexts();
    EXPECT_TRUE(t.contains(q("Balancete de Março/2026"))) << t.join(u'|').toStdString();
    // The two texts after the label are the analytic totals. 320,00 is the water debit and
    // 1.500,00 the fee credit. The bank account's rows are not counted, so its 1.500,00 debit and
    // 320,00 credit are left out.
    int i = t.indexOf(q("Totais das contas analíticas"));
    ASSERT_GE(i, 0) << t.join(u'|').toStdString();
    EXPECT_EQ(t.mid(i + 1, 2), (QStringList{q("320,00"), q("1.500,00")}));
    frmRelatorio::current()->close();
    settle();
    escape(w, rbal, "frmRBalancetes");
    // No message box of the whole day arrived unexpected.
    EXPECT_EQ(boxes.unexpected(), 0);
}

// A receipt from issue to settlement through the main window: the user runs
// the automatic issue of a month from the toolbar, then settles the receipt
// in "Baixa/Alteração", first saying No to the question, then Yes.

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
#include <QTest>
#include <gtest/gtest.h>
#include <ostream>

using ui::Answer;

namespace {

using daykit::alt;
using daykit::control;
using daykit::q;
using daykit::settle;
using daykit::type;

// No members: Day's default setup is enough for this test.
struct SettlementDay : daykit::Day
{
};

// The same click as in the operator test: it fails on a disabled button and clicks 6 pixels in,
// halfway down.
void click(QWidget *window, const char *name)
{
    if (auto *b = control<QAbstractButton>(window, name)) {
        ASSERT_TRUE(b->isEnabled()) << name;
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
        settle();
    }
}

} // namespace

TEST_F(SettlementDay, UserIssuesAReceiptAndSettlesIt)
{
    // The base gets one unit type, one active unit due on day 10 and event 020 before the main
    // window starts.
    gPath = folder.path();
    folder.makeCondominium(7);
    {
        db::Connection sys(folder.systemConnection());
        sys.exec(q("INSERT INTO Clientes (codigo, nome) VALUES (7, 'Residencial Solar')"));
        sys.exec(q("INSERT INTO Usuarios (codigo, nome, senha, impressora, empat, cfcon, cfadi, "
                   "cfbai, cfalt) VALUES (3, 'LUCIA', ?, 'J', 7, 1, 1, 1, 1)"),
                 {Transforma_Senha(q("livro1"))});
        db::Connection(Conexao_Condominio(7))
            .execRaw(q("INSERT INTO TpAp (codigo, descri, rateio) VALUES ('1', 'Apartamento', 1);"
                       "INSERT INTO Aptos (codigo, nome, tapto, tuso, situ, tipcob, diavcto) "
                       "VALUES ('010101', 'Jose da Silva', '1', '1', 'A', '1', '10');"
                       "INSERT INTO Eventos (codigo, nome, tipo, ir, refer, valor) "
                       "VALUES ('020', 'Fundo de Reserva', 'H', 0, 0, 0);"));
    }
    mdiQuintavela w;
    {
        // The script answers the login that startup shows.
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
    // The connection stays open for the rest of the test so each step can be checked in the base.
    db::Connection base(Conexao_Condominio(7));

    // ---- the automatic issue of February 2024, from the toolbar
    ASSERT_TRUE(w.button(9)->isEnabled());
    {
        // Same issue as in the operator test: number 1, February 2024, event 020 at 250,00.
        ui::ModalScript script({[&](QDialog *d) {
            EXPECT_EQ(d->objectName(), q("frmParametro"));
            QApplication::setActiveWindow(d);
            type(d, "mskNemissao", q("1"));
            type(d, "tdbEmissao", q("01022024"));
            type(d, "tdbVencto", q("022024"));
            // combo[3] is 'O' in "cmbOrdem" and 'T' in "cmbTsel", so the first gets index 1 and
            // the second index 0.
            for (const char *combo : {"cmbOrdem", "cmbTsel"})
                if (auto *c = control<QComboBox>(d, combo))
                    c->setCurrentIndex(combo[3] == 'O' ? 1 : 0);
            click(d, "chkEAuto");
            type(d, "mskEvnt0", q("020"));
            type(d, "tdbVefx0", q("250,00"));
            type(d, "txtComp0", q("Fev/2024"));
            // This Yes answers the "1 recibos" question before the issue starts.
            boxes.push(Answer::Yes);
            click(d, "cmdInicia");
            EXPECT_EQ(said(), QStringList{q("Foram selecionados 1 recibos para esta condição, "
                                            "inicia a emissão ?")});
            click(d, "cmdSair");
        }});
        w.button(9)->trigger();
        settle();
        EXPECT_EQ(script.shownCount(), 1);
    }
    EXPECT_EQ(said(), QStringList());
    // The receipt comes out open ('A'). Its number is read back here, not assumed.
    const auto emitido = base.first(q("SELECT codigo, situacao, vtotal FROM Recibos"));
    ASSERT_TRUE(emitido);
    EXPECT_EQ(emitido->text(q("situacao")), q("A"));
    const QString numero = emitido->text(q("codigo"));

    // ---- the settlement: No keeps it open, Yes settles it
    QWidget *baixa = open(w, "mnuBaixa", "frmRecBaixa");
    ASSERT_TRUE(baixa);
    type(baixa, "txtCodRec", numero);
    EXPECT_EQ(said(), QStringList());
    EXPECT_EQ(control<QLabel>(baixa, "lblTotal")->text(), q("R$ 250,00"));
    // Alt+B starts the settlement. The No is queued before the date is left, because leaving it
    // with Enter asks.
    alt(baixa, Qt::Key_B);
    boxes.push(Answer::No);
    type(baixa, "tdbRecto", q("09022024"));
    EXPECT_EQ(said(), QStringList{q("Deseja Realmente Baixar Este Recibo  ?")});
    // After No, the receipt is still open.
    EXPECT_EQ(base.scalar(q("SELECT situacao FROM Recibos")).toString(), q("A"));

    // Second attempt: with Yes, the receipt is settled on 9 Feb 2024 by LUCIA.
    alt(baixa, Qt::Key_B);
    boxes.push(Answer::Yes);
    type(baixa, "tdbRecto", q("09022024"));
    EXPECT_EQ(said(), QStringList{q("Deseja Realmente Baixar Este Recibo  ?")});
    const auto r = base.first(q("SELECT situacao, drecbto, Usubx FROM Recibos"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text(q("situacao")), q("B"));
    EXPECT_EQ(r->date(q("drecbto")), QDate(2024, 2, 9));
    EXPECT_EQ(r->text(q("Usubx")), q("LUCIA"));
    // No message box comes up while the settlement window closes.
    escape(w, baixa, "frmRecBaixa");
    EXPECT_EQ(said(), QStringList());
    EXPECT_EQ(boxes.unexpected(), 0);
}

// One working day of an administrator's office through the main window, with
// every window registered as the program registers them: the administrator
// registers a condominium and a user; the user logs in, registers a unit type,
// a unit and a resident, issues the receipts and leaves.

#include "app/DayKit.h"
#include "app/Janelas.h"
#include "platform/db/Database.h"
#include "platform/db/Money.h"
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
#include <QDate>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

using ui::Answer;

namespace {

using daykit::control;
using daykit::q;
using daykit::settle;

// This question comes up when an unregistered code is typed; each test queues a Yes for it before
// typing the code.
const QString naoCadastrado = q("Código Não Cadastrado, Incluir Novo ?");

// The operator types into the field (emptied first) and leaves it with Enter.
void type(QWidget *window, const char *name, const QString &text)
{
    // A field that control does not find is skipped without a failure.
    auto *field = control<QLineEdit>(window, name);
    if (!field)
        return;
    // The field's own window is made active first, so the typed keys reach dialogs as well as MDI
    // children.
    QApplication::setActiveWindow(field->window());
    field->setFocus();
    // A masked field is reset with clearToPrompts and any other field is emptied. Typing then
    // starts at position 0 in either case.
    if (auto *m = qobject_cast<ui::MaskedEdit *>(field))
        m->clearToPrompts();
    else
        field->clear();
    field->setCursorPosition(0);
    // The text is typed key by key and then left with Enter, so any handler that reacts to Enter
    // runs before settle.
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
    settle();
}

// A disabled button fails the test with its name. The click lands 6 pixels from the left edge,
// halfway down the button.
void click(QWidget *window, const char *name)
{
    if (auto *b = control<QAbstractButton>(window, name)) {
        ASSERT_TRUE(b->isEnabled()) << name;
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
        settle();
    }
}

// Same as choose in the lists test, except that the entry is already a QString.
void choose(QWidget *window, const char *name, const QString &entry)
{
    if (auto *c = control<QComboBox>(window, name)) {
        const int i = c->findText(entry);
        ASSERT_GE(i, 0) << name << ": " << entry.toStdString();
        c->setFocus();
        c->setCurrentIndex(i);
    }
}

// Day's default construction, with only the login step added.
struct OperatorDay : daykit::Day
{
    // A login typed into frmSenha, left with Enter as the operator does.
    static ui::ModalScript::Step login(const QString &user, const QString &password)
    {
        // The dialog must be frmSenha. Once the password field has been left with Enter, the
        // dialog must already report Accepted, so that Enter is what closes the login.
        return [=](QDialog *d) {
            EXPECT_EQ(d->objectName(), q("frmSenha"));
            QApplication::setActiveWindow(d);
            type(d, "txtlogin", user);
            type(d, "txtsenha", password);
            EXPECT_EQ(d->result(), QDialog::Accepted) << user.toStdString();
        };
    }
};

} // namespace

TEST_F(OperatorDay, AdministratorSetsUpAUserWhoRegistersAUnitAndIssuesItsReceipt)
{
    // This test stores nothing beforehand: the administrator login "Chefe" is expected to work on
    // a fresh folder.
    mdiQuintavela w;
    {
        ui::ModalScript script({login(q("Chefe"), q("mestre9"))});
        ASSERT_TRUE(w.startup(folder.path()));
        // Startup shows exactly one modal dialog, the login.
        EXPECT_EQ(script.shownCount(), 1);
    }
    EXPECT_TRUE(gAdministrador);
    EXPECT_EQ(w.windowTitle(),
              q("Quintavela - Versão 1.9.0 - {Boa Vista Administradora}  -  Usuário: "
                "Administrador"));
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // The unit menu stays disabled while no condominium is active.
    EXPECT_FALSE(w.action(q("mnuApart"))->isEnabled());

    // ---- the administrator: condominium 7 with its database, user MARIA
    QWidget *cond = open(w, "mnuCondominios", "frmUsucli");
    ASSERT_TRUE(cond);
    // This Yes answers the "not registered, include new?" question that the code 7 brings up.
    boxes.push(Answer::Yes);
    type(cond, "txtCodigo", q("7"));
    EXPECT_EQ(said(), QStringList{naoCadastrado});
    type(cond, "txtnome", q("Residencial Solar"));
    type(cond, "txtCidade", q("Campinas"));
    // The state is typed in lowercase "sp" and is stored as "SP".
    type(cond, "txtUf", q("sp"));
    // The second Yes answers the question about creating the client's database. It comes up when
    // saving.
    boxes.push(Answer::Yes);
    click(cond, "cmdGravaR");
    EXPECT_EQ(said(), QStringList{q("Não existe banco de dados para este cliente, criar ? ")});
    db::Connection sys(folder.systemConnection());
    const auto cliente = sys.first(q("SELECT nome, cidade, uf FROM Clientes WHERE codigo = 7"));
    ASSERT_TRUE(cliente);
    EXPECT_EQ(cliente->text(q("nome")), q("Residencial Solar"));
    EXPECT_EQ(cliente->text(q("uf")), q("SP"));
    // Client 7 gets the file Con007.mdb, its code padded to three digits.
    ASSERT_TRUE(folder.exists(q("Con007.mdb")));
    const QString con7 = Conexao_Condominio(7);
    // The new condominium database already holds 2 PJuridica rows.
    EXPECT_EQ(db::Connection(con7).scalar(q("SELECT count(*) FROM PJuridica")).toInt(), 2);

    QWidget *users = open(w, "mnuUsuarios", "frmUsuarios");
    ASSERT_TRUE(users);
    boxes.push(Answer::Yes);
    type(users, "mskCodigo", q("1"));
    EXPECT_EQ(said(), QStringList{naoCadastrado});
    type(users, "txtnome", q("MARIA"));
    type(users, "txtsenha", q("sol123"));
    // Typing client code 7 fills lblNome with that client's name.
    type(users, "mskCodcli", q("7"));
    EXPECT_EQ(control<QLabel>(users, "lblNome")->text(), q("Residencial Solar"));
    // Only cfcon and cfadi are clicked, so cfexc stays false. optIl sets the printer column to
    // "L".
    click(users, "chkCfcon");
    click(users, "chkCfadi"); // issuing receipts
    click(users, "optIl");
    click(users, "cmdGravaR");
    EXPECT_EQ(said(), QStringList());
    const auto maria = sys.first(q("SELECT * FROM Usuarios WHERE codigo = 1"));
    ASSERT_TRUE(maria);
    EXPECT_EQ(maria->text(q("nome")), q("MARIA"));
    // The password is stored as an argon2id hash, and Confere_Senha checks "sol123" against it.
    EXPECT_TRUE(maria->text(q("senha")).startsWith(q("$argon2id$")));
    EXPECT_TRUE(Confere_Senha(q("sol123"), maria->text(q("senha"))));
    EXPECT_TRUE(maria->yesNo(q("cfcon")));
    EXPECT_TRUE(maria->yesNo(q("cfadi")));
    EXPECT_FALSE(maria->yesNo(q("cfexc")));
    EXPECT_EQ(maria->text(q("impressora")), q("L"));
    EXPECT_EQ(maria->integer(q("empat")), 7);

    // ---- MARIA logs in: her condominium in the title, the working menus
    {
        // Changing user through mnuMusu shows one login. Lowercase "maria" gets in as the stored
        // "MARIA".
        ui::ModalScript script({login(q("maria"), q("sol123"))});
        w.action(q("mnuMusu"))->trigger();
        settle();
        EXPECT_EQ(script.shownCount(), 1);
    }
    EXPECT_EQ(said(), QStringList());
    // The switch closes every child window the administrator had open.
    EXPECT_TRUE(w.mdiArea()->subWindowList().isEmpty());
    EXPECT_FALSE(gAdministrador);
    // The active company and connection now come from MARIA's empat column, which is 7.
    EXPECT_EQ(gEmpat, 7);
    EXPECT_EQ(gConexao, con7);
    EXPECT_EQ(w.windowTitle(),
              q("Quintavela - Versão 1.9.0 - {Boa Vista Administradora}  -  Usuário: MARIA  -  "
                "Empresa Ativa: 7 - Residencial Solar"));
    // Administration menus turn off and the working menus turn on.
    EXPECT_FALSE(w.action(q("mnuCondominios"))->isEnabled());
    EXPECT_TRUE(w.menu(q("mnuArquivo"))->isEnabled());
    QApplication::setActiveWindow(&w);

    // ---- a unit type, a unit of that type with its owner, a resident
    db::Connection base(con7);
    QWidget *tipos = open(w, "mnuTipAp", "frmTTipAp");
    ASSERT_TRUE(tipos);
    boxes.push(Answer::Yes);
    type(tipos, "txtCodigo", q("1"));
    EXPECT_EQ(said(), QStringList{naoCadastrado});
    type(tipos, "txtDescri", q("Apartamento"));
    // A rateio typed as "1" is read back as 1.0.
    type(tipos, "tdbRateio", q("1"));
    click(tipos, "cmdGravaR");
    EXPECT_EQ(said(), QStringList());
    const auto tipo = base.first(q("SELECT descri, rateio FROM TpAp WHERE codigo = '1'"));
    ASSERT_TRUE(tipo);
    EXPECT_EQ(tipo->text(q("descri")), q("Apartamento"));
    EXPECT_EQ(tipo->real(q("rateio")), 1.0);

    QWidget *aptos = open(w, "mnuApart", "frmAptos");
    ASSERT_TRUE(aptos);
    boxes.push(Answer::Yes);
    type(aptos, "txtCodigo", q("010101"));
    EXPECT_EQ(said(), QStringList{naoCadastrado});
    type(aptos, "txtnome", q("Jose da Silva"));
    // Combo choices are stored as codes: "Apartamento" becomes tapto "1", the type code registered
    // above; "Uso Próprio" becomes tuso "1"; "Ativo" becomes situ "A".
    choose(aptos, "cmbTipoapt", q("Apartamento"));
    choose(aptos, "cmbUso", q("Uso Próprio"));
    choose(aptos, "cmbSituacao", q("Ativo"));
    click(aptos, "cmdGravaR");
    EXPECT_EQ(said(), QStringList());
    const auto unidade = base.first(q("SELECT nome, tapto, tuso, situ FROM Aptos "
                                      "WHERE codigo = '010101'"));
    ASSERT_TRUE(unidade);
    EXPECT_EQ(unidade->text(q("nome")), q("Jose da Silva"));
    EXPECT_EQ(unidade->text(q("tapto")), q("1"));
    EXPECT_EQ(unidade->text(q("tuso")), q("1"));
    EXPECT_EQ(unidade->text(q("situ")), q("A"));

    QWidget *moradores = open(w, "mnuMoradores", "frmMoradores");
    ASSERT_TRUE(moradores);
    // The resident window starts a record with cmdNovo instead of a typed code, so no question is
    // queued.
    click(moradores, "cmdNovo");
    type(moradores, "txtAp", q("010101"));
    type(moradores, "txtnome", q("Ana da Silva"));
    choose(moradores, "cmbVinculo", q("Proprietário(a)"));
    click(moradores, "cmdGravaR");
    EXPECT_EQ(said(), QStringList());
    const auto morador =
        base.first(q("SELECT nome, vinculo FROM Moradores WHERE codap = '010101'"));
    ASSERT_TRUE(morador);
    EXPECT_EQ(morador->text(q("nome")), q("Ana da Silva"));
    EXPECT_EQ(morador->text(q("vinculo")), q("1"));

    // ---- the automatic issue of February 2024, from the toolbar. The fixed
    // event must be a registered event; no window of this build registers
    // events, so the condominium's one event is stored here.
    base.exec(q("INSERT INTO Eventos (codigo, nome, tipo, ir, refer, valor) "
                "VALUES ('020', 'Fundo de Reserva', 'H', 0, 0, 0)"));
    // Toolbar button 9 must be enabled for this user, who has cfadi.
    ASSERT_TRUE(w.button(9)->isEnabled());
    {
        ui::ModalScript script({[&](QDialog *d) {
            EXPECT_EQ(d->objectName(), q("frmParametro"));
            QApplication::setActiveWindow(d);
            type(d, "mskNemissao", q("1"));
            // The issue date is typed as DDMMYYYY, so "01022024" is 1 Feb 2024. The due field
            // takes MMYYYY, so "022024" is February 2024.
            type(d, "tdbEmissao", q("01022024"));
            type(d, "tdbVencto", q("022024"));
            // Both combos are chosen by index, not by text: cmbOrdem takes item 1 and cmbTsel
            // takes item 0.
            choose(d, "cmbOrdem", control<QComboBox>(d, "cmbOrdem")->itemText(1));
            choose(d, "cmbTsel", control<QComboBox>(d, "cmbTsel")->itemText(0));
            click(d, "chkEAuto");
            // Fixed event 020 is given the value 250,00 and the competence "Fev/2024".
            type(d, "mskEvnt0", q("020"));
            type(d, "tdbVefx0", q("250,00"));
            type(d, "txtComp0", q("Fev/2024"));
            // This Yes answers the count question that cmdInicia asks before issuing.
            boxes.push(Answer::Yes);
            click(d, "cmdInicia");
            EXPECT_EQ(said(), QStringList{q("Foram selecionados 1 recibos para esta condição, "
                                            "inicia a emissão ?")});
            // After the run, the receipt number field shows the number just used, 000001.
            EXPECT_EQ(control<ui::MaskedEdit>(d, "mskNrRecibo")->maskedText(), q("000001"));
            click(d, "cmdSair");
        }});
        w.button(9)->trigger();
        settle();
        EXPECT_EQ(script.shownCount(), 1);
    }
    EXPECT_EQ(said(), QStringList());
    const db::Rows recibos =
        base.query(q("SELECT codigo, codap, nemis, demis, dvencto, item0, comp0, valor0, vtotal "
                     "FROM Recibos"));
    // Exactly one receipt is issued, for the one unit.
    ASSERT_EQ(recibos.size(), 1);
    const db::Row &r = recibos[0];
    EXPECT_EQ(r.text(q("codigo")), q("000001"));
    EXPECT_EQ(r.text(q("codap")), q("010101"));
    EXPECT_EQ(r.text(q("nemis")), q("1"));
    EXPECT_EQ(r.date(q("demis")), QDate(2024, 2, 1));
    // Only month and year were typed for the due date; the stored due date is 1 Feb 2024.
    EXPECT_EQ(r.date(q("dvencto")), QDate(2024, 2, 1));
    EXPECT_EQ(r.text(q("item0")), q("020"));
    EXPECT_EQ(r.text(q("comp0")), q("Fev/2024"));
    // The total is checked against the parsed "250,00", not against a raw number.
    EXPECT_EQ(r.money(q("vtotal")), *Money::parse(q("250,00")));
    const auto emitida =
        base.first(q("SELECT nemis, demis, nrecibo FROM Aptos WHERE codigo = '010101'"));
    // The unit records its last issue, date and receipt number.
    EXPECT_EQ(emitida->text(q("nemis")), q("1"));
    EXPECT_EQ(emitida->date(q("demis")), QDate(2024, 2, 1));
    EXPECT_EQ(emitida->text(q("nrecibo")), q("000001"));
    // Parametros.fnreci keeps the last receipt number issued, which the next run continues from.
    EXPECT_EQ(base.scalar(q("SELECT fnreci FROM Parametros WHERE codigo = 1")).toString(),
              q("000001"));

    // ---- a second issue of the month by hand, spooled: the parameters window
    // hands the run over to "Recibos"; "&Emissão" meanwhile brings that window
    // forward instead of starting another run.
    {
        // No Yes is queued and no question is expected: with chkSpool clicked, the run goes to the
        // Recibos window instead.
        ui::ModalScript script({[&](QDialog *d) {
            QApplication::setActiveWindow(d);
            type(d, "mskNemissao", q("2"));
            click(d, "chkEAuto");
            click(d, "chkSpool");
            click(d, "cmdInicia");
        }});
        w.button(9)->trigger();
        settle();
        EXPECT_EQ(script.shownCount(), 1);
    }
    // The receipts window opens on the unit and on the next number, 000002.
    QWidget *janelaRecibos = w.openChild(q("frmRecibos"));
    ASSERT_TRUE(janelaRecibos);
    EXPECT_EQ(control<QLabel>(janelaRecibos, "lblCodEmpr")->text(), q("010101"));
    EXPECT_EQ(control<QLabel>(janelaRecibos, "lblNumrec")->text(), q("000002"));
    {
        // While that window is open, the toolbar button shows no dialog and only brings it
        // forward.
        ui::ModalScript none;
        w.button(9)->trigger();
        settle();
        EXPECT_EQ(none.shownCount(), 0);
        EXPECT_EQ(w.mdiArea()->activeSubWindow()->widget(), janelaRecibos);
    }
    // Saving the unit writes receipt 000002. Money is stored scaled by 10000, so 250,00 is
    // 2500000.
    click(janelaRecibos, "cmdGravaR");
    EXPECT_EQ(said(), QStringList());
    EXPECT_EQ(base.scalar(q("SELECT vtotal FROM Recibos WHERE codigo = '000002'")).toLongLong(),
              2500000);
    EXPECT_EQ(base.scalar(q("SELECT fnreci FROM Parametros WHERE codigo = 1")).toString(),
              q("000002"));
    // The run's last unit saved: the window closes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    EXPECT_FALSE(w.openChild(q("frmRecibos")));

    // ---- "&Sair": Yes ends the program, the open windows with it
    EXPECT_EQ(w.mdiArea()->subWindowList().size(), 3);
    // This Yes answers "Você Quer Realmente Sair ?".
    boxes.push(Answer::Yes);
    w.action(q("mnuSair"))->trigger();
    // Deferred deletes are flushed so that the closed child windows are really gone before the
    // list is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    EXPECT_TRUE(w.mdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(said(), QStringList{q("Você Quer Realmente Sair ?")});
    // After Yes, the program is marked as ending and the main window is hidden.
    EXPECT_TRUE(mdiQuintavela::ending());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(boxes.unexpected(), 0);
}

// A settlement clerk finds a receipt by its number through the main window,
// settles it on the payment date and closes the window.
TEST_F(OperatorDay, ClerkSettlesAReceipt)
{
    gPath = folder.path();
    folder.makeCondominium(7);
    {
        db::Connection sys(folder.systemConnection());
        sys.exec(q("INSERT INTO Clientes (codigo, nome) VALUES (7, 'Residencial Solar')"));
        // RITA has cfbai, the permission used by the settlement window.
        sys.exec(q("INSERT INTO Usuarios (codigo, nome, senha, impressora, empat, cfcon, cfbai, "
                   "cfalt) VALUES (2, 'RITA', ?, 'L', 7, 1, 1, 1)"),
                 {Transforma_Senha(q("baixa1"))});
        db::Connection base(Conexao_Condominio(7));
        // execRaw runs the three statements at once. Receipt 000012 is stored open ('A') with
        // 2500000, which shows as R$ 250,00.
        base.execRaw(q("INSERT INTO Aptos (codigo, nome) VALUES ('010101', 'Jose da Silva');"
                       "INSERT INTO Eventos (codigo, nome, tipo) VALUES ('001', 'Taxa', 'H');"
                       "INSERT INTO Recibos (codigo, codap, nemis, demis, dvencto, Tipcob, "
                       "situacao, item0, valor0, vtoth, vtotal) VALUES ('000012', '010101', '1', "
                       "'2024-02-01', '2024-02-10', '1', 'A', '001', 2500000, 2500000, 2500000)"));
    }
    mdiQuintavela w;
    {
        ui::ModalScript script({login(q("rita"), q("baixa1"))});
        ASSERT_TRUE(w.startup(folder.path()));
    }
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));

    QWidget *baixa = open(w, "mnuBaixa", "frmRecBaixa");
    ASSERT_TRUE(baixa);
    // Typing "12" finds receipt "000012", the number padded to six digits.
    type(baixa, "txtCodRec", q("12"));
    EXPECT_EQ(said(), QStringList());
    EXPECT_EQ(control<QLabel>(baixa, "lblCliente")->text(), q("Jose da Silva"));
    EXPECT_EQ(control<QLabel>(baixa, "lblTotal")->text(), q("R$ 250,00"));
    // The Yes is queued after cmdBaixar but before the date, because leaving the date field with
    // Enter is what asks the question.
    click(baixa, "cmdBaixar");
    boxes.push(Answer::Yes);
    // "09022024" is read as 9 Feb 2024, the date expected in drecbto.
    type(baixa, "tdbRecto", q("09022024"));
    EXPECT_EQ(said(), QStringList{q("Deseja Realmente Baixar Este Recibo  ?")});
    const auto r = db::Connection(Conexao_Condominio(7))
                       .first(q("SELECT situacao, drecbto, Usubx FROM Recibos"));
    EXPECT_EQ(r->text(q("situacao")), q("B"));
    EXPECT_EQ(r->date(q("drecbto")), QDate(2024, 2, 9));
    // The settling user's name goes into Usubx.
    EXPECT_EQ(r->text(q("Usubx")), q("RITA"));
    // Back to idle: the window can be closed.
    EXPECT_EQ(control<QLineEdit>(baixa, "txtCodRec")->text(), QString());
    click(baixa, "cmdSair");
    // Deferred deletes are flushed so the closed window leaves the MDI list.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.mdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(said(), QStringList());
    EXPECT_EQ(boxes.unexpected(), 0);
}

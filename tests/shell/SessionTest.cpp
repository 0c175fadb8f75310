/*
 * Starts the MDI main window on a throwaway program folder and scripts the login dialog to check
 * what a session sets up: the user globals, the active condominium database, the window title, and
 * which menus and toolbar buttons are enabled. SetUp registers the shell's windows and swaps each
 * name in windowNames for a plain widget. It then defines the installation and adds two users and
 * two clients, but creates only condominium 7's database, so user 2 with condominium 5 meets the
 * missing-database path. ModalScript answers each modal dialog in order and ScriptedResponder
 * records and answers message boxes. The tests then check rights per action, single-instance
 * children, child sizing, and that changing user or condominium closes every window first.
 */
#include "platform/db/Database.h"
#include "platform/report/frmRelatorio.h"
#include "platform/ui/MaskedEdit.h"
#include "platform/ui/MessageBox.h"
#include "shell/Instalacao.h"
#include "shell/JanelasShell.h"
#include "shell/ModGeral.h"
#include "shell/Sessao.h"
#include "shell/frmAtempr.h"
#include "shell/frmSenha.h"
#include "shell/frmSobre.h"
#include "shell/mdiQuintavela.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using ui::Answer;

namespace {

// Every window the main window can open, as a plain stand-in, so the menus
// can be checked whole. The choice window is the exception: a test installs
// its own where it needs one.
const char *const windowNames[] = {
    "frmAptos",      "frmBlocos",        "frmMobra",        "frmMoradores",   "frmCpj",
    "frmVeiculos",   "frmMovpo",         "frmMov_Atualiza", "frmMov",         "frmMovSaldini",
    "frmMov_BalctP", "frmPesqfin",       "frmAjTxVcto",     "frmRecBaixa",    "frmSpool",
    "frmCarta_Cob",  "frmRCondRec",      "frmRCondCobr",    "frmConBanco",    "frmRRecAnual",
    "frmRelEnd",     "frmRBalancetes",   "frmRRazao",       "frmRLanctos",    "frmRAptos",
    "frmTEleitor",   "frmRTelefonica",   "frmRelatArq",     "frmTContas",     "frmTEventos",
    "frmTpveiculos", "frmTPlanoCtas",    "frmTTipAp",       "frmBcoDiversos", "frmBoleto",
    "frmCriaTxt",    "frmNormal",        "frmPadrao",       "frmUsucli",      "frmUsuarios",
    "frmAjuste",     "frmAjUtilitarios", "frmSobre",        "frmAtImpr"};

// Counts how often the frmParametro factory runs, so a test can see that the modal window opened
// exactly once.
int modalShown = 0;

void registerStandIns()
{
    // Each factory returns a fresh plain widget, so any menu item can open without the real
    // window; registering a name again is how tests swap in their own factory.
    for (const char *n : windowNames)
        mdiQuintavela::registerWindow(QString::fromLatin1(n), [] { return new QWidget; });
    // frmParametro returns a QDialog, so button 9 runs it modally and the script sees it as the
    // dialog after the login.
    mdiQuintavela::registerWindow(QStringLiteral("frmParametro"), [] {
        ++modalShown;
        return new QDialog;
    });
}

ui::ModalScript::Step typeLogin(const QString &user, const QString &password)
{
    // Fails the test unless the modal is a frmSenha, then fills both boxes and presses OK once.
    return [=](QDialog *d) {
        auto *f = qobject_cast<frmSenha *>(d);
        ASSERT_TRUE(f);
        f->txtlogin->setText(user);
        f->txtsenha->setText(password);
        f->cmdOk->click();
    };
}

// Several attempts in one showing of the login window.
ui::ModalScript::Step typeLogins(QList<QPair<QString, QString>> attempts)
{
    // The login dialog stays open after a failed try. The loop stops as soon as the dialog is no
    // longer rejected or no longer visible, so any attempts left are never typed.
    return [=](QDialog *d) {
        auto *f = qobject_cast<frmSenha *>(d);
        for (const auto &[u, p] : attempts) {
            if (f->result() != QDialog::Rejected || !f->isVisible())
                break;
            f->txtlogin->setText(u);
            f->txtsenha->setText(p);
            f->cmdOk->click();
        }
    };
}

struct Session : ::testing::Test
{
    qvtest::ProgramFolder folder;
    std::unique_ptr<db::Connection> sys;

    void SetUp() override
    {
        Reinicia_Variaveis();
        // Cleared so no session hook left by an earlier test runs during startup.
        mdiQuintavela::configuraSessao = nullptr;
        registraJanelasShell();
        registerStandIns();
        Instalacao i;
        // The company name is padded to 40 characters; the title later shows it trimmed as "{Alfa
        // Adm}".
        i.empresa = QStringLiteral("Alfa Adm").leftJustified(40, u' ');
        i.adminLogin = QStringLiteral("Chefe");
        // The master password is stored through Transforma_Mestre, while user passwords go through
        // Transforma_Senha in addUser.
        i.adminSenha = Transforma_Mestre(QStringLiteral("mestre"));
        i.dataMinima = Instalacao::dataMinimaPadrao();
        i.dataMaxima = Instalacao::dataMaximaPadrao();
        defineInstalacao(i);
        gNomeCliente = i.empresa;
        sys = std::make_unique<db::Connection>(folder.systemConnection());
        addUser(1, QStringLiteral("MARIA"), QStringLiteral("s1"), 7, false);
        addUser(2, QStringLiteral("João"), QStringLiteral("s2"), 5, true);
        sys->exec(QStringLiteral(
            "INSERT INTO Clientes (codigo, nome) VALUES (7, 'Ed. Sol'), (5, 'Ed. Lua')"));
        // Only condominium 7 gets a database file; condominium 5 is left missing on purpose.
        folder.makeCondominium(7);
    }

    // Every user gets printer 'M' and cfadi 0. empat picks the database opened at login (7 opens
    // Con007.mdb), and cfcon is the right that mnuEventos needs.
    void addUser(int code, const QString &name, const QString &password, int empat, bool cfcon)
    {
        sys->exec(QStringLiteral(
                      "INSERT INTO Usuarios (codigo, nome, senha, impressora, empat, cfcon, cfadi) "
                      "VALUES (?, ?, ?, 'M', ?, ?, 0)"),
                  {code, name, Transforma_Senha(password), empat, cfcon});
    }
};
} // namespace

TEST_F(Session, OrdinaryUserGetsTheWorkingMenusAndItsCondominium)
{
    ui::ScriptedResponder boxes;
    // The login is typed in lower case, yet gUsuario takes the upper-case name as stored, so the
    // lookup ignores case.
    ui::ModalScript script({typeLogin(QStringLiteral("maria"), QStringLiteral("s1"))});
    mdiQuintavela w;
    ASSERT_TRUE(w.startup(folder.path()));
    EXPECT_TRUE(boxes.shown().isEmpty());
    EXPECT_EQ(gUsuario, QStringLiteral("MARIA")); // as stored, not as typed
    EXPECT_FALSE(gAdministrador);
    EXPECT_EQ(gCodUsuario, 1);
    EXPECT_EQ(gImpressora, QStringLiteral("M"));
    EXPECT_EQ(gEmpat, 7);
    EXPECT_FALSE(gSaidaDireta);
    EXPECT_EQ(db::dataSourceOf(gConexao), folder.file(QStringLiteral("Con007.mdb")));
    EXPECT_EQ(
        w.windowTitle(),
        QStringLiteral("Quintavela - Versão 1.9.0 - {Alfa Adm}  -  Usuário: MARIA  -  Empresa "
                       "Ativa: 7 - Ed. Sol"));

    for (const char *on :
         {"mnuApart", "mnuMoradores", "mnuAtemp", "mnuBaixa", "mnuSair", "mnuUsuarios", "mnuSobre"})
        EXPECT_TRUE(w.action(QString::fromLatin1(on))->isEnabled()) << on;
    for (const char *off : {"mnuCondominios", "mnuAjuste", "mnuAreas", "mnuAjUtil"})
        EXPECT_FALSE(w.action(QString::fromLatin1(off))->isEnabled()) << off;
    for (const char *menu : {"mnuMovimento", "mnuRecibos", "mnuEtiq"})
        EXPECT_TRUE(w.menu(QString::fromLatin1(menu))->isEnabled()) << menu;
    // Toolbar buttons by index; button 12 changes user and button 9 opens the parameter dialog, as
    // later tests show.
    for (int b : {2, 3, 4, 5, 6, 7, 9, 10, 12, 13, 14})
        EXPECT_TRUE(w.button(b)->isEnabled()) << b;
    EXPECT_EQ(w.button(2)->toolTip(), QStringLiteral("Apartamentos"));
    EXPECT_EQ(w.button(14)->toolTip(), QStringLiteral("Mudar Impressora"));
}

// The administrator gets no condominium (gEmpat 0, empty name) and gSaidaDireta is set. Only the
// condominium and adjustment actions are enabled, and of the toolbar buttons only 12 stays on.
TEST_F(Session, AdministratorMaintainsOnlyUsersAndCondominiums)
{
    ui::ModalScript script({typeLogin(QStringLiteral("Chefe"), QStringLiteral("mestre"))});
    mdiQuintavela w;
    ASSERT_TRUE(w.startup(folder.path()));
    EXPECT_TRUE(gAdministrador);
    EXPECT_EQ(gUsuario, QStringLiteral("Administrador"));
    EXPECT_EQ(gEmpat, 0);
    EXPECT_TRUE(gNomeEmpat.isEmpty());
    EXPECT_TRUE(gSaidaDireta);
    EXPECT_EQ(w.windowTitle(),
              QStringLiteral("Quintavela - Versão 1.9.0 - {Alfa Adm}  -  Usuário: Administrador"));
    EXPECT_TRUE(w.action(QStringLiteral("mnuCondominios"))->isEnabled());
    EXPECT_TRUE(w.action(QStringLiteral("mnuAjuste"))->isEnabled());
    EXPECT_FALSE(w.action(QStringLiteral("mnuApart"))->isEnabled());
    EXPECT_FALSE(w.action(QStringLiteral("mnuAtemp"))->isEnabled());
    EXPECT_FALSE(w.menu(QStringLiteral("mnuRecibos"))->isEnabled());
    for (int b : {2, 3, 4, 5, 6, 7, 9, 10, 12, 13, 14})
        EXPECT_EQ(w.button(b)->isEnabled(), b == 12) << b;
}

// The administrator match is case-sensitive. "chefe" with the master password fails against the
// configured "Chefe", so the table user of that name logs in with its own password as an ordinary
// user. One box reports the failed first attempt.
TEST_F(Session, AdministratorLoginIsExactAndTheFlagComesOnlyFromIt)
{
    // The configured login in another case is just a name looked up in the table.
    addUser(3, QStringLiteral("chefe"), QStringLiteral("x"), 7, true);
    ui::ScriptedResponder boxes;
    ui::ModalScript script({typeLogins({{QStringLiteral("chefe"), QStringLiteral("mestre")},
                                        {QStringLiteral("chefe"), QStringLiteral("x")}})});
    mdiQuintavela w;
    ASSERT_TRUE(w.startup(folder.path()));
    EXPECT_EQ(boxes.texts(),
              QStringList{QStringLiteral("Usuário não cadastrado ou senha não confere !")});
    EXPECT_FALSE(gAdministrador);
    EXPECT_EQ(gUsuario, QStringLiteral("chefe"));
    EXPECT_EQ(gEmpat, 7);
    EXPECT_TRUE(w.action(QStringLiteral("mnuApart"))->isEnabled());
}

// An attempt with a blank login or blank password raises no box and is not counted. Two real
// failures give two boxes, and the fifth attempt still logs in.
TEST_F(Session, ThirdFailureEndsTheProgramButEmptyAttemptsDoNotCount)
{
    {
        ui::ScriptedResponder boxes;
        ui::ModalScript script({typeLogins({{QStringLiteral("MARIA"), QStringLiteral("errada")},
                                            {QStringLiteral("ninguem"), QStringLiteral("s1")},
                                            {QString(), QStringLiteral("s1")},
                                            {QStringLiteral("MARIA"), QString()},
                                            {QStringLiteral("MARIA"), QStringLiteral("s1")}})});
        mdiQuintavela w;
        EXPECT_TRUE(w.startup(folder.path()));
        EXPECT_EQ(boxes.shown().size(), 2);
    }
    Reinicia_Variaveis();
    ui::ScriptedResponder boxes;
    ui::ModalScript script({typeLogins({{QStringLiteral("MARIA"), QStringLiteral("a")},
                                        {QStringLiteral("MARIA"), QStringLiteral("b")},
                                        {QStringLiteral("MARIA"), QStringLiteral("c")},
                                        {QStringLiteral("MARIA"), QStringLiteral("s1")}})});
    mdiQuintavela w;
    // Three counted failures in a row end startup with false. The third box is critical and titled
    // "Controle de Acesso", and no user is set.
    EXPECT_FALSE(w.startup(folder.path()));
    ASSERT_EQ(boxes.shown().size(), 3);
    EXPECT_EQ(boxes.shown()[2].title, QStringLiteral("Controle de Acesso"));
    EXPECT_EQ(boxes.shown()[2].icon, ui::Icon::Critical);
    EXPECT_TRUE(gUsuario.isEmpty());
}

TEST_F(Session, EnterInThePasswordBoxChecksAtOnce)
{
    // Return in the login box moves on to the password box, and Return there checks the login at
    // once. The password echoes as stars, and a login typed with a double quote still ends as the
    // stored user.
    ui::ModalScript script({[](QDialog *d) {
        auto *f = qobject_cast<frmSenha *>(d);
        QApplication::setActiveWindow(f);
        f->txtlogin->setFocus();
        QTest::keyClicks(f->txtlogin, QStringLiteral("ma\"ria"));
        QTest::keyClick(f->txtlogin, Qt::Key_Return);
        QTest::keyClicks(f->txtsenha, QStringLiteral("s1"));
        EXPECT_EQ(f->txtsenha->displayText(), QStringLiteral("**"));
        QTest::keyClick(f->txtsenha, Qt::Key_Return);
        QCoreApplication::processEvents();
    }});
    mdiQuintavela w;
    ASSERT_TRUE(w.startup(folder.path()));
    EXPECT_EQ(gUsuario, QStringLiteral("MARIA"));
}

TEST_F(Session, CancelEndsTheProgram)
{
    ui::ModalScript script({[](QDialog *d) { qobject_cast<frmSenha *>(d)->cmdcancelar->click(); }});
    mdiQuintavela w;
    EXPECT_FALSE(w.startup(folder.path()));
}

// User 2's condominium 5 has no database. Answering Yes creates Con005.mdb with no ".novo" file
// left behind, and seeds PJuridica with two "(Nenhum)" rows of code 0 and tipo "0" and "1". The
// accented login typed in lower case also matches the stored name.
TEST_F(Session, MissingCondominiumDatabaseIsCreatedOnYes)
{
    ui::ScriptedResponder boxes({Answer::Yes});
    ui::ModalScript script({typeLogin(QStringLiteral("joão"), QStringLiteral("s2"))});
    mdiQuintavela w;
    ASSERT_TRUE(w.startup(folder.path()));
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text,
              QStringLiteral("Não Existe o Banco de Dados do Condomínio 5, Cria um Novo Vazio ? "));
    EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("Criar Arquivo..."));
    EXPECT_EQ(boxes.shown()[0].defaultButton, Answer::Yes);
    ASSERT_TRUE(folder.exists(QStringLiteral("Con005.mdb")));
    EXPECT_FALSE(folder.exists(QStringLiteral("Con005.mdb.novo")));
    db::Connection c(gConexao);
    const db::Rows r =
        c.query(QStringLiteral("SELECT codigo, nome, tipo FROM PJuridica ORDER BY codauto"));
    ASSERT_EQ(r.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(r[i].integer(QStringLiteral("codigo")), 0);
        EXPECT_EQ(r[i].text(QStringLiteral("nome")), QStringLiteral("(Nenhum)"));
        EXPECT_EQ(r[i].text(QStringLiteral("tipo")), QString::number(i));
    }
}

TEST_F(Session, DecliningBothQuestionsEndsWithoutCreatingAnything)
{
    // No to creating the database, then No to choosing another condominium, ends startup with
    // false and creates no file.
    ui::ScriptedResponder boxes({Answer::No, Answer::No});
    ui::ModalScript script({typeLogin(QStringLiteral("João"), QStringLiteral("s2"))});
    mdiQuintavela w;
    EXPECT_FALSE(w.startup(folder.path()));
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(
        boxes.shown()[1].text,
        QStringLiteral("Deseja Escolher Outro Condomínio ? Se não o sistema será encerrado..."));
    EXPECT_EQ(boxes.shown()[1].title, QStringLiteral("Atenção..."));
    EXPECT_FALSE(folder.exists(QStringLiteral("Con005.mdb")));
}

// With empat 0 the user has no condominium, so the choice window opens. It is left twice without a
// choice: Yes asks for another try, No ends startup. gConexao never points at a Con000.mdb.
TEST_F(Session, LeavingTheChoiceWithoutACondominiumNeverUsesTheSystemDatabase)
{
    sys->exec(QStringLiteral("UPDATE Usuarios SET empat = 0 WHERE codigo = 1"));
    int choices = 0;
    mdiQuintavela::registerWindow(QStringLiteral("frmAtempr"), [&] {
        ++choices;
        return new QDialog; // left without choosing
    });
    ui::ScriptedResponder boxes({Answer::Yes, Answer::No});
    ui::ModalScript script({typeLogin(QStringLiteral("MARIA"), QStringLiteral("s1"))});
    mdiQuintavela w;
    EXPECT_FALSE(w.startup(folder.path()));
    EXPECT_EQ(choices, 2);
    EXPECT_EQ(boxes.texts(),
              QStringList(
                  2, QStringLiteral(
                         "Deseja Escolher Outro Condomínio ? Se não o sistema será encerrado...")));
    EXPECT_FALSE(gConexao.contains(QStringLiteral("Con000.mdb")));
}

TEST_F(Session, RightsAreReadAfreshAtEachAction)
{
    ui::ModalScript script({typeLogin(QStringLiteral("MARIA"), QStringLiteral("s1"))});
    mdiQuintavela w;
    ASSERT_TRUE(w.startup(folder.path()));
    {
        ui::ScriptedResponder boxes;
        // Rights are read from Usuarios when an action fires, not at login. A refusal shows a
        // critical box titled "Atenção..." and opens nothing; openChild returning nullptr shows no
        // frmRecBaixa was opened.
        w.action(QStringLiteral("mnuBaixa"))->trigger();
        EXPECT_EQ(w.openChild(QStringLiteral("frmRecBaixa")), nullptr);
        ASSERT_EQ(boxes.shown().size(), 1);
        EXPECT_EQ(boxes.shown()[0].text,
                  QStringLiteral("Usuário não autorizado a efetuar pesquisas !"));
        EXPECT_EQ(boxes.shown()[0].title, QStringLiteral("Atenção..."));
        EXPECT_EQ(boxes.shown()[0].icon, ui::Icon::Critical);
        w.action(QStringLiteral("mnuPesqfin"))->trigger();
        w.action(QStringLiteral("mnuAjhon"))->trigger();
        EXPECT_EQ(
            boxes.texts().mid(1),
            (QStringList{QStringLiteral("Usuário não autorizado a efetuar pesquisas financeiras !"),
                         QStringLiteral("Usuário não autorizado a ajustar taxas !")}));
        // mnuConBanco checks no right, so it opens even for this user.
        w.action(QStringLiteral("mnuConBanco"))->trigger(); // no right checked
        EXPECT_NE(w.openChild(QStringLiteral("frmConBanco")), nullptr);
    }
    // Changing cfcon in the database after login is enough: mnuEventos now opens with no box and
    // no new login.
    sys->exec(QStringLiteral("UPDATE Usuarios SET cfcon = 1 WHERE codigo = 1"));
    ui::ScriptedResponder boxes;
    w.action(QStringLiteral("mnuEventos"))->trigger();
    EXPECT_NE(w.openChild(QStringLiteral("frmTEventos")), nullptr);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(Session, WindowsAreSingleInstanceAndButtonNineIsModal)
{
    ui::ModalScript script({typeLogin(QStringLiteral("MARIA"), QStringLiteral("s1"))});
    mdiQuintavela w;
    ASSERT_TRUE(w.startup(folder.path()));
    w.action(QStringLiteral("mnuApart"))->trigger();
    // The menu item and button 2 open the same child, and the second trigger reuses it, leaving
    // one subwindow.
    w.button(2)->trigger();
    EXPECT_EQ(w.mdiArea()->subWindowList().size(), 1);
    // Reset here because the counter is a namespace global that earlier tests may have bumped.
    modalShown = 0;
    w.button(9)->trigger();
    EXPECT_EQ(modalShown, 1);
    EXPECT_EQ(script.titles().size(), 2);             // the login, then the issue parameters
    // mnuGerarC has no action, so the subwindow count stays at one.
    w.action(QStringLiteral("mnuGerarC"))->trigger(); // no action
    EXPECT_EQ(w.mdiArea()->subWindowList().size(), 1);
}

TEST_F(Session, AWindowThatAsksForASizeGetsItInsideTheMainWindow)
{
    ui::ModalScript script({typeLogin(QStringLiteral("MARIA"), QStringLiteral("s1"))});
    mdiQuintavela w;
    ASSERT_TRUE(w.startup(folder.path()));
    // Large enough for the 700x450 child, so the limit checked below is the viewport and not the
    // request.
    w.resize(1366, 768);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // A window with a small layout that asks for room for its list.
    mdiQuintavela::registerWindow(QStringLiteral("frmTContas"), [] {
        auto *janela = new QWidget;
        auto *l = new QVBoxLayout(janela);
        l->addWidget(new QPushButton(QStringLiteral("&Sair")));
        janela->resize(700, 450);
        return janela;
    });
    QWidget *pedida = w.showChild(QStringLiteral("frmTContas"));
    ASSERT_TRUE(pedida);
    EXPECT_GE(pedida->width(), 700);
    EXPECT_GE(pedida->height(), 450);
    // One that asks for nothing keeps its layout's size; none outgrows the area.
    QWidget *livre = w.showChild(QStringLiteral("frmTEventos"));
    ASSERT_TRUE(livre);
    EXPECT_LT(livre->width(), 700);
    // No subwindow, requested size or not, grows beyond the MDI viewport.
    for (QMdiSubWindow *sub : w.mdiArea()->subWindowList()) {
        EXPECT_LE(sub->width(), w.mdiArea()->viewport()->width());
        EXPECT_LE(sub->height(), w.mdiArea()->viewport()->height());
    }
    registerStandIns();
}

namespace {
// Ignores every close request until the main window reports it is ending, so a user or condominium
// change meets a child that will not close.
class Refusing : public QWidget
{
protected:
    void closeEvent(QCloseEvent *e) override
    {
        if (mdiQuintavela::ending())
            e->accept();
        else
            e->ignore();
    }
};
} // namespace

TEST_F(Session, ChangingUserClosesTheChildrenFirstAndKeepsTheExitRule)
{
    ui::ModalScript script({typeLogin(QStringLiteral("MARIA"), QStringLiteral("s1"))});
    mdiQuintavela w;
    ASSERT_TRUE(w.startup(folder.path()));
    w.mdiArea()->addSubWindow(new Refusing)->show();
    // A child refused to close, so changing user is abandoned: no second login dialog and the same
    // user stays.
    w.action(QStringLiteral("mnuMusu"))->trigger();
    EXPECT_EQ(script.shownCount(), 1); // a child refused: no new login
    EXPECT_EQ(gUsuario, QStringLiteral("MARIA"));

    // Deleting the subwindows directly gets past the refusal.
    for (QMdiSubWindow *s : w.mdiArea()->subWindowList())
        delete s;
    w.action(QStringLiteral("mnuApart"))->trigger();
    script.push(typeLogin(QStringLiteral("Chefe"), QStringLiteral("mestre")));
    // Button 12 also changes user: it closes the apartment window before the login is shown.
    // gSaidaDireta stays false because an ordinary user logged in earlier in this run.
    w.button(12)->trigger();
    EXPECT_EQ(script.shownCount(), 2);
    EXPECT_TRUE(w.mdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(gAdministrador);
    EXPECT_EQ(gEmpat, 0);
    EXPECT_FALSE(gSaidaDireta); // an ordinary user logged in earlier in this run
}

TEST_F(Session, ChangingCondominiumOrUserClosesEveryWindowOfTheOldOne)
{
    folder.makeCondominium(5);
    ui::ScriptedResponder boxes;
    ui::ModalScript script({typeLogin(QStringLiteral("MARIA"), QStringLiteral("s1"))});
    mdiQuintavela w;
    ASSERT_TRUE(w.startup(folder.path()));
    ASSERT_EQ(gEmpat, 7);

    // A child that refuses to close cancels the change: no choice window.
    w.mdiArea()->addSubWindow(new Refusing)->show();
    w.action(QStringLiteral("mnuAtemp"))->trigger();
    EXPECT_EQ(script.shownCount(), 1);
    EXPECT_EQ(gEmpat, 7);
    for (QMdiSubWindow *s : w.mdiArea()->subWindowList())
        delete s;

    // Otherwise the children, the report previews and the about box go first.
    const auto openWindows = [&w] {
        w.action(QStringLiteral("mnuApart"))->trigger();
        frmRelatorio::instance()->show();
        frmRelatorio::novaJanela();
        w.action(QStringLiteral("mnuSobre"))->trigger();
    };
    const auto leftOpen = [] {
        // Flushes pending deleteLater calls so closed windows are gone before the visible ones are
        // counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QStringList open;
        for (QWidget *t : QApplication::topLevelWidgets())
            if ((qobject_cast<frmRelatorio *>(t) || qobject_cast<frmSobre *>(t)) && t->isVisible())
                open << t->objectName();
        return open;
    };
    openWindows();
    ASSERT_EQ(w.mdiArea()->subWindowList().size(), 1);
    ASSERT_EQ(leftOpen().size(), 3);
    script.push([](QDialog *d) {
        auto *choice = qobject_cast<frmAtempr *>(d);
        ASSERT_TRUE(choice);
        // Types code 005 in the choice window and saves, switching to condominium 5, whose
        // database this test created at its start.
        choice->mskCodcli->setMaskedText(QStringLiteral("005"));
        choice->cmdGravaR->click();
    });
    w.action(QStringLiteral("mnuAtemp"))->trigger();
    EXPECT_EQ(script.shownCount(), 2);
    EXPECT_TRUE(w.mdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(leftOpen().isEmpty());
    // After the switch no report window is current, besides no preview being visible.
    EXPECT_EQ(frmRelatorio::current(), nullptr);
    EXPECT_EQ(gEmpat, 5);
    EXPECT_EQ(db::dataSourceOf(gConexao), folder.file(QStringLiteral("Con005.mdb")));

    openWindows();
    script.push(typeLogin(QStringLiteral("MARIA"), QStringLiteral("s1")));
    // Changing user through mnuMusu closes the same set of windows before the new login.
    w.action(QStringLiteral("mnuMusu"))->trigger();
    EXPECT_EQ(script.shownCount(), 3);
    EXPECT_TRUE(w.mdiArea()->subWindowList().isEmpty());
    EXPECT_TRUE(leftOpen().isEmpty());
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// Every name and password the user register takes can be typed at the login.
TEST_F(Session, TheLongestRegisteredNameAndPasswordLogIn)
{
    // The 20 and 15 character limits come from the user register. Typing one extra character and
    // checking the box text shows the login and password boxes cut input at those same lengths.
    const QString nome = QStringLiteral("Maria Aparecida Lima"); // 20 characters
    const QString senha = QStringLiteral("quinze-letras15");     // 15
    addUser(3, nome, senha, 7, false);
    ui::ScriptedResponder boxes;
    ui::ModalScript script({[&](QDialog *d) {
        auto *f = qobject_cast<frmSenha *>(d);
        QApplication::setActiveWindow(f);
        f->txtlogin->setFocus();
        QTest::keyClicks(f->txtlogin, nome + QStringLiteral("X"));
        EXPECT_EQ(f->txtlogin->text(), nome);
        QTest::keyClick(f->txtlogin, Qt::Key_Return);
        QTest::keyClicks(f->txtsenha, senha + QStringLiteral("Y"));
        EXPECT_EQ(f->txtsenha->text(), senha);
        QTest::keyClick(f->txtsenha, Qt::Key_Return);
        QCoreApplication::processEvents();
    }});
    mdiQuintavela w;
    ASSERT_TRUE(w.startup(folder.path()));
    EXPECT_EQ(gUsuario, nome);
    EXPECT_EQ(gCodUsuario, 3);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

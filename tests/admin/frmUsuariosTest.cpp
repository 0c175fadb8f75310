// The user register window: the administrator's full register, and an
// ordinary user's own row only.

#include "admin/frmUsuarios.h"

#include "RegisterWindows.h"
#include "admin/frmAtImpr.h"
#include "admin/frmTrocasen.h"
#include "platform/ui/MaskedEdit.h"
#include "platform/ui/SortableList.h"
#include "shell/Sessao.h"

#include <QCheckBox>
#include <QDate>
#include <QLabel>
#include <QRadioButton>
#include <array>

using ui::Answer;

namespace {

struct UserRegister : RegisterWindowTest
{
    // The tests call this before window(), so the window is loaded already as the administrator's.
    static void asAdministrator()
    {
        gAdministrador = true;
        gUsuario = QStringLiteral("Administrador");
    }

    // The window is loaded and shown. EXPECT rather than ASSERT reports a failed load but still
    // returns the window.
    std::unique_ptr<frmUsuarios> window()
    {
        auto w = std::make_unique<frmUsuarios>();
        EXPECT_TRUE(w->carrega());
        open(*w);
        return w;
    }

    // Gives the enabled state of eight buttons in this fixed order: search, print, save, delete,
    // cancel, exit, password change and condominium search. The tests compare whole lists in this
    // order.
    static QList<bool> buttons(const frmUsuarios &w)
    {
        return {w.cmdPesquisar->isEnabled(), w.cmdImprimir->isEnabled(), w.cmdGravaR->isEnabled(),
                w.cmdApagar->isEnabled(),    w.cmdcancelar->isEnabled(), w.cmdSair->isEnabled(),
                w.cmdTrocasen->isEnabled(),  w.cmdPesqCli->isEnabled()};
    }

    // Clicks near the left edge at mid height, then processes events so that any handlers a toggle
    // triggers have run before the next check.
    static void click(QWidget *w)
    {
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(6, w->height() / 2));
        QApplication::processEvents();
    }
};

} // namespace

TEST_F(UserRegister, AdministratorAddsAUserWhoLogsInWithThoseRights)
{
    asAdministrator();
    ui::ScriptedResponder boxes({Answer::Yes});
    auto w = window();
    // Idle, only search and exit are enabled.
    EXPECT_EQ(buttons(*w), (QList<bool>{true, false, false, false, false, true, false, false}));

    // Code 12 has no row, so the question is shown; the scripted Yes puts the window into Novo
    // with the focus on the name.
    typeAndLeave(w->mskCodigo, QStringLiteral("12"));
    ASSERT_EQ(boxes.texts(), QStringList{QStringLiteral("Código Não Cadastrado, Incluir Novo ?")});
    ASSERT_EQ(w->modo(), Cadastro::Novo);
    EXPECT_TRUE(w->txtnome->hasFocus());
    EXPECT_TRUE(w->txtsenha->isEnabled());
    // In Novo only save and cancel are enabled.
    EXPECT_EQ(buttons(*w), (QList<bool>{false, false, true, false, true, false, false, false}));

    const QString nome = QStringLiteral("Zé D'Ávila");
    w->txtnome->setText(nome); // QTest types ASCII only
    // Empty text is typed so that leaving the field runs on the name already set.
    typeAndLeave(w->txtnome, QString());
    typeAndLeave(w->txtsenha, QStringLiteral("segredo 1"));
    // Leaving the condominium code fills lblNome with that condominium's name.
    typeAndLeave(w->mskCodcli, QStringLiteral("7"));
    EXPECT_EQ(w->lblNome->text(), QStringLiteral("Ed. Sol"));

    // Without its group's consult right a right cannot be ticked.
    click(w->chkCfalt);
    for (QCheckBox *c : {w->chkCfadi, w->chkCfexc, w->chkCfalt, w->chkCfbai})
        EXPECT_TRUE(!c->isChecked() && !c->isEnabled()) << c->objectName().toStdString();
    // cfcon comes first in this order, because only then can cfadi and cfbai be ticked.
    for (QCheckBox *c : {w->chkCfcon, w->chkCfadi, w->chkCfbai, w->chkBdcon})
        click(c);
    EXPECT_TRUE(w->chkCfadi->isChecked());
    EXPECT_TRUE(w->chkCfbai->isChecked());
    // optIl is the option stored as printer "L".
    w->optIl->setChecked(true);
    w->cmdGravaR->click();

    // The only box is still the new-code question, so the save itself showed none.
    EXPECT_EQ(boxes.shown().size(), 1);
    // After the save the window goes back to idle with the focus on the code.
    EXPECT_EQ(w->modo(), Cadastro::Ocioso);
    EXPECT_TRUE(w->mskCodigo->hasFocus());
    const auto row = sys->first(QStringLiteral("SELECT * FROM Usuarios WHERE codigo = 12"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text(QStringLiteral("nome")), nome);
    EXPECT_TRUE(row->text(QStringLiteral("senha")).startsWith(QStringLiteral("$argon2id$")));
    EXPECT_EQ(row->text(QStringLiteral("impressora")), QStringLiteral("L"));
    EXPECT_EQ(row->integer(QStringLiteral("empat")), 7);
    EXPECT_EQ(row->date(QStringLiteral("dsenha")), QDate::currentDate());

    // The system connection is set again after Reinicia_Variaveis, so that the login can read the
    // Usuarios table.
    Reinicia_Variaveis();
    gConexaoSistema = folder.systemConnection();
    ASSERT_EQ(Confere_Login(nome, QStringLiteral("segredo 1")), ResultadoLogin::Usuario);
    EXPECT_EQ(gCodUsuario, 12);
    EXPECT_EQ(gEmpat, 7);
    EXPECT_EQ(gImpressora, QStringLiteral("L"));
    // cfexc was never clicked and cfalt's click came before cfcon, so both are refused.
    const std::pair<const char *, bool> rights[] = {
        {"cfcon", true}, {"cfadi", true}, {"cfexc", false}, {"cfalt", false}, {"cfbai", true}};
    for (const auto &[right, held] : rights)
        EXPECT_EQ(Tem_Direito(QString::fromLatin1(right)), held) << right;
    // The database rights are read from the saved row. bdcon was clicked and bdadi was not.
    EXPECT_EQ(row->yesNo(QStringLiteral("bdcon")), true);
    EXPECT_EQ(row->yesNo(QStringLiteral("bdadi")), false);
    EXPECT_EQ(boxes.unexpected(), 0);
}

TEST_F(UserRegister, ReservedAndRepeatedNamesAreRefusedThroughTheErrorList)
{
    // User 1's name in capitals is the one "Maria" must collide with.
    addUser(1, QStringLiteral("MARIA"));
    asAdministrator();
    // The single Yes answers the question for new code 2.
    ui::ScriptedResponder boxes({Answer::Yes});
    auto w = window();
    typeAndLeave(w->mskCodigo, QStringLiteral("2"));
    ASSERT_EQ(w->modo(), Cadastro::Novo);

    // Each refused save shows one line in the error list, prefixed by "Erro Fatal|". The window
    // stays in Novo, and no row is written for code 2.
    const struct
    {
        const char *name;
        const char *message;
    } cases[] = {
        {"administrador", "O nome Administrador é reservado ao sistema, Troque o Nome !"},
        {"Maria", "Nome Já Cadastrado para outro usuário, Troque o Nome !"},
        {"", "O nome do usuário é obrigatório !"},
    };
    for (const auto &c : cases) {
        w->txtnome->setText(QString::fromUtf8(c.name));
        QStringList errors;
        // The error list dialog is handled by the script, which collects its lines into errors.
        ui::ModalScript script({errorList(errors)});
        w->cmdGravaR->click();
        EXPECT_EQ(errors,
                  QStringList{QStringLiteral("Erro Fatal|") + QString::fromUtf8(c.message)});
        EXPECT_EQ(w->modo(), Cadastro::Novo);
        EXPECT_FALSE(column(2, "codigo").isValid());
    }
    // A name that is neither reserved nor already used saves.
    w->txtnome->setText(QStringLiteral("Mariana"));
    w->cmdGravaR->click();
    EXPECT_EQ(column(2, "nome").toString(), QStringLiteral("Mariana"));
    // The successful save added no box to the new-code question.
    EXPECT_EQ(boxes.shown().size(), 1);
}

TEST_F(UserRegister, OrdinaryUserSeesAndChangesOnlyHisOwnRow)
{
    addUser(1, QStringLiteral("ANA"));
    addUser(2, QStringLiteral("BETO"));
    // Both users get cfcon and cfadi, so his check boxes open ticked.
    sys->exec(QStringLiteral("UPDATE Usuarios SET cfcon = 1, cfadi = 1 WHERE codigo IN (1, 2)"));
    // Logged in as user 2 and not as the administrator, the window opens straight on his own row.
    gUsuario = QStringLiteral("BETO");
    gCodUsuario = 2;
    ui::ScriptedResponder boxes;
    auto w = window();

    ASSERT_EQ(w->modo(), Cadastro::Registro);
    // The code mask has three slots, so code 2 shows with two prompts after it.
    EXPECT_EQ(w->mskCodigo->maskedText(), QStringLiteral("2__"));
    EXPECT_EQ(w->txtnome->text(), QStringLiteral("BETO"));
    EXPECT_EQ(w->lblNome->text(), QStringLiteral("Ed. Sol"));
    EXPECT_TRUE(w->chkCfcon->isChecked() && w->chkCfadi->isChecked());
    // The key, name, password and rights are locked for him; he may change only his condominium
    // and printer.
    for (QWidget *c : QList<QWidget *>{w->mskCodigo, w->txtnome, w->txtsenha, w->chkCfcon,
                                       w->chkCfadi, w->chkBdcon})
        EXPECT_FALSE(c->isEnabled()) << c->objectName().toStdString();
    EXPECT_TRUE(w->mskCodcli->isEnabled() && w->optIm->isEnabled());
    // Print, save, password change and condominium search are enabled, while search, delete,
    // cancel and exit are not.
    EXPECT_EQ(buttons(*w), (QList<bool>{false, true, true, false, false, false, true, true}));

    w->optIm->setChecked(true);
    // The field is reset to its prompts so that "5" replaces the stored code instead of joining
    // it.
    w->mskCodcli->clearToPrompts();
    typeAndLeave(w->mskCodcli, QStringLiteral("5"));
    EXPECT_EQ(w->lblNome->text(), QStringLiteral("Ed. Lua"));
    // A right withdrawn while the window is open is not given back by his save.
    sys->exec(QStringLiteral("UPDATE Usuarios SET cfadi = 0 WHERE codigo = 2"));
    w->cmdGravaR->click();

    EXPECT_FALSE(w->isVisible()); // saving closes his window
    EXPECT_EQ(column(2, "impressora").toString(), QStringLiteral("M"));
    EXPECT_EQ(column(2, "empat").toInt(), 5);
    // After the save cfcon is 1 and cfadi is 0, although his cfadi box is still ticked. So the
    // save leaves these rights as they are in the table.
    EXPECT_EQ(column(2, "cfcon").toInt(), 1);
    EXPECT_EQ(column(2, "cfadi").toInt(), 0);
    // User 1 keeps printer J and condominium 7 as added, so only row 2 was written.
    EXPECT_EQ(column(1, "impressora").toString(), QStringLiteral("J"));
    EXPECT_EQ(column(1, "empat").toInt(), 7);
    EXPECT_TRUE(boxes.shown().isEmpty());

    // Without a row of his own: idle, only cmdSair, and typed codes show nothing.
    gCodUsuario = 9;
    auto semLinha = window();
    EXPECT_EQ(semLinha->modo(), Cadastro::Ocioso);
    EXPECT_EQ(buttons(*semLinha),
              (QList<bool>{false, false, false, false, false, true, false, false}));
    // Typing a code here loads nothing and asks no question.
    typeAndLeave(semLinha->mskCodigo, QStringLiteral("1"));
    EXPECT_EQ(semLinha->modo(), Cadastro::Ocioso);
    EXPECT_TRUE(boxes.shown().isEmpty());
}

// Tab into the " Impressora Ativa " options lands on the option that is on,
// in the printer window and in the user's own register, whatever kind he has
// on record: Space there never switches his printer by accident.
TEST_F(UserRegister, TabIntoThePrinterOptionsLandsOnTheOneThatIsOn)
{
    addUser(2, QStringLiteral("BETO"));
    gUsuario = QStringLiteral("BETO");
    gCodUsuario = 2;
    ui::ScriptedResponder boxes;
    // Each printer kind is stored in turn, and both windows are opened again for it.
    for (const char *kind : {"J", "L", "S"}) {
        SCOPED_TRACE(kind);
        sys->exec(QStringLiteral("UPDATE Usuarios SET impressora = ? WHERE codigo = 2"),
                  {QString::fromLatin1(kind)});
        frmAtImpr impressora;
        open(impressora);
        // Returns the last option that is checked, or null when none is.
        const auto ligada = [](const std::array<QRadioButton *, 4> &opcoes) {
            QRadioButton *on = nullptr;
            for (QRadioButton *o : opcoes)
                if (o->isChecked())
                    on = o;
            return on;
        };
        QRadioButton *esperada =
            ligada({impressora.optIm, impressora.OptIj, impressora.optIl, impressora.optIn});
        ASSERT_TRUE(esperada);
        // The focus is placed on cmdSair as if by Tab, so one more Tab wraps round to the printer
        // options.
        impressora.cmdSair->setFocus(Qt::TabFocusReason);
        QTest::keyClick(impressora.cmdSair, Qt::Key_Tab); // round to the options
        EXPECT_EQ(QApplication::focusWidget(), esperada) << "frmAtImpr";

        // User 2 is not the administrator, so the register opens on his row.
        auto registro = window();
        ASSERT_EQ(registro->modo(), Cadastro::Registro);
        esperada = ligada({registro->optIm, registro->OptIj, registro->optIl, registro->optIn});
        ASSERT_TRUE(esperada);
        // In the register the printer options follow mskCodcli in the tab order.
        registro->mskCodcli->setFocus(Qt::TabFocusReason);
        QTest::keyClick(registro->mskCodcli, Qt::Key_Tab);
        // Events are processed so the move of focus has finished before focusWidget is read.
        QApplication::processEvents();
        EXPECT_EQ(QApplication::focusWidget(), esperada) << "frmUsuarios";
    }
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(UserRegister, AdministratorDeletesByCodeAndCannotLeaveWhileARowIsShown)
{
    addUser(1, QStringLiteral("ANA"));
    // Two users share one name in different letters, so the lookup must go by the chosen code.
    addUser(2, QStringLiteral("ana")); // an older file's twin
    asAdministrator();
    ui::ScriptedResponder boxes({Answer::No, Answer::Yes});
    auto w = window();
    // Picked in the user search: the lookup runs on the chosen code.
    ui::ModalScript search({[](QDialog *d) {
        EXPECT_EQ(d->findChild<QLabel *>(QStringLiteral("tdbPesqCaption"))->text(),
                  QStringLiteral("Pesquisa de Usuários"));
        auto *list = d->findChild<ui::SortableList *>(QStringLiteral("tdbPesq"));
        for (int r = 0; r < list->rowCount(); ++r)
            if (list->cell(r, 0) == u"2")
                list->setCurrentRow(r);
        d->findChild<QPushButton *>(QStringLiteral("cmdOk"))->click();
    }});
    w->cmdPesquisar->click();
    QApplication::processEvents();
    ASSERT_EQ(search.shownCount(), 1);
    ASSERT_EQ(w->modo(), Cadastro::Registro);
    EXPECT_EQ(w->txtnome->text(), QStringLiteral("ana"));
    // On a loaded row the password box is disabled.
    EXPECT_FALSE(w->txtsenha->isEnabled());
    // The password date shows as day/month/year, taken from the date addUser stores.
    EXPECT_EQ(w->lblDsenha->text(), QStringLiteral("31/01/2020"));

    // While a row is shown, closing is refused: the window stays visible and a notice explains
    // why.
    w->close();
    EXPECT_TRUE(w->isVisible());
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text,
              QStringLiteral(
                  "Você não pode abandonar uma operação em andamento, grave ou cancele antes..."));

    w->cmdApagar->click();
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(boxes.shown()[1].text, QStringLiteral("Deseja Realmente Excluir Este Usuário ?"));
    EXPECT_EQ(boxes.shown()[1].icon, ui::Icon::Critical);
    // The first delete question was declined, so row 2 is still there.
    EXPECT_TRUE(column(2, "codigo").isValid());
    // The second click is answered Yes and removes row 2 only, leaving user 1.
    w->cmdApagar->click();
    EXPECT_FALSE(column(2, "codigo").isValid());
    EXPECT_TRUE(column(1, "codigo").isValid());
    // Back to idle, the exit button now closes the window.
    EXPECT_EQ(w->modo(), Cadastro::Ocioso);
    w->cmdSair->click();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(boxes.unexpected(), 0);
}

// Every password box of the users' windows shows one "*" for each character
// typed, never the style's own mark nor the text in clear; the password
// typed is kept whole.
TEST_F(UserRegister, PasswordBoxesShowAnAsteriskForEachCharacter)
{
    asAdministrator();
    ui::ScriptedResponder boxes({Answer::Yes});
    auto w = window();
    // In Novo the register's password box is enabled, so it can take typed keys.
    typeAndLeave(w->mskCodigo, QStringLiteral("12"));
    ASSERT_EQ(w->modo(), Cadastro::Novo);
    // The password change window is shown beside the register, so its three password boxes are
    // checked too.
    frmTrocasen troca;
    troca.show();
    QApplication::processEvents();
    const std::pair<const char *, QLineEdit *> fields[] = {{"register", w->txtsenha},
                                                           {"current", troca.txtsenha},
                                                           {"new", troca.txtNova},
                                                           {"confirmation", troca.txtConfirma}};
    for (const auto &[name, field] : fields) {
        SCOPED_TRACE(name);
        field->setFocus();
        // The typed text has a blank in it, to show that blanks are kept in the text.
        QTest::keyClicks(field, QStringLiteral("ab 1"));
        EXPECT_EQ(field->text(), QStringLiteral("ab 1"));
        // The four typed characters show as four asterisks.
        EXPECT_EQ(field->displayText(), QStringLiteral("****"));
    }
}

// The condominium register window: registration with the creation of the
// database, removal of the file, the field checks, and gConexao around it.

#include "admin/frmUsucli.h"

#include "RegisterWindows.h"
#include "admin/Condominios.h"
#include "admin/JanelasAdmin.h"
#include "platform/ui/MaskedEdit.h"
#include "platform/ui/SortableList.h"
#include "shell/mdiQuintavela.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>

using ui::Answer;

namespace {

// The administrator login lets the window open its full register. gConexao is set to a known text
// so the tests can see the window replace it while open and hand it back when gone.
struct Usucli : RegisterWindowTest
{
    void SetUp() override
    {
        RegisterWindowTest::SetUp();
        gAdministrador = true;
        gUsuario = QStringLiteral("Administrador");
        gConexao = QStringLiteral("antes");
    }

    std::unique_ptr<frmUsucli> window()
    {
        auto w = std::make_unique<frmUsucli>();
        // EXPECT rather than ASSERT reports a failed load but still returns the window.
        EXPECT_TRUE(w->carrega());
        open(*w);
        return w;
    }

    // Returns condominium code's whole Clientes row, or nothing when none exists.
    std::optional<db::Row> cliente(int code) const
    {
        return sys->first(QStringLiteral("SELECT * FROM Clientes WHERE codigo = ?"), {code});
    }

    // Tells whether the database file named by Arquivo_Condominio for code exists in the test
    // folder.
    bool hasFile(int code) const { return folder.exists(Arquivo_Condominio(code)); }
};

// Makes the rename of the removal fail, as a file in use does.
struct FileInUse : ArquivosCondominio
{
    // Puts the error text the window is expected to show into erro, and returns false to report
    // the failed rename.
    bool renomeia(const QString &, const QString &, QString *erro) override
    {
        *erro = QStringLiteral("arquivo em uso");
        return false;
    }
};

} // namespace

TEST_F(Usucli, NewCodeIsRegisteredAndItsDatabaseCreatedOnYes)
{
    // The first Yes answers the new-code question and the second answers the question about
    // creating the database.
    ui::ScriptedResponder boxes({Answer::Yes, Answer::Yes});
    {
        auto w = window();
        EXPECT_EQ(gConexao, gConexaoSistema); // the search over Clientes reads it

        // In Novo the code keeps its typed zeros, while a loaded row shows "007" as "7".
        typeAndLeave(w->txtCodigo, QStringLiteral("009"));
        ASSERT_EQ(boxes.texts(),
                  QStringList{QStringLiteral("Código Não Cadastrado, Incluir Novo ?")});
        EXPECT_EQ(w->modo(), Cadastro::Novo);
        EXPECT_EQ(w->txtCodigo->text(), QStringLiteral("009"));
        EXPECT_TRUE(w->txtnome->hasFocus());
        EXPECT_FALSE(w->cmdImprimir->isEnabled()); // no report of condominiums

        const QString nome = QStringLiteral("Ed. D'Ouro");
        typeAndLeave(w->txtnome, nome);
        w->txtCidade->setText(QStringLiteral("Campinas"));
        // The state abbreviation is put into capitals when the field is left.
        typeAndLeave(w->txtUf, QStringLiteral("sp"));
        EXPECT_EQ(w->txtUf->text(), QStringLiteral("SP"));
        // Eight digits fill the CEP mask, and the value is stored with its hyphen as 13010-111.
        typeAndLeave(w->mskCep, QStringLiteral("13010111"));
        w->txtemail->setText(QStringLiteral("a'b@c.br"));
        w->cmdGravaR->click();

        // Two boxes were shown: the new-code question, then the question about creating the
        // database.
        ASSERT_EQ(boxes.shown().size(), 2);
        const ui::ShownBox &criar = boxes.shown()[1];
        EXPECT_EQ(criar.text,
                  QStringLiteral("Não existe banco de dados para este cliente, criar ? "));
        EXPECT_EQ(criar.title, QStringLiteral("Criar Arquivo..."));
        EXPECT_EQ(criar.buttons, ui::Buttons::YesNo);
        EXPECT_EQ(criar.icon, ui::Icon::None);
        // After the save the window is idle with the focus back on the code, and print stays
        // disabled.
        EXPECT_EQ(w->modo(), Cadastro::Ocioso);
        EXPECT_FALSE(w->cmdImprimir->isEnabled());
        EXPECT_TRUE(w->txtCodigo->hasFocus());

        const auto row = cliente(9);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->text(QStringLiteral("nome")), nome);
        EXPECT_EQ(row->text(QStringLiteral("email")), QStringLiteral("a'b@c.br"));
        EXPECT_EQ(row->text(QStringLiteral("uf")), QStringLiteral("SP"));
        EXPECT_EQ(row->text(QStringLiteral("cep")), QStringLiteral("13010-111"));
        // Empty masked fields keep their prompts, empty text boxes one blank.
        EXPECT_EQ(row->text(QStringLiteral("cgc")), QStringLiteral("__.___.___/____-__"));
        EXPECT_EQ(row->text(QStringLiteral("cpf")), QStringLiteral("___.___.___-__"));
        EXPECT_EQ(row->text(QStringLiteral("endereco")), QStringLiteral(" "));
        EXPECT_EQ(row->text(QStringLiteral("obs")), QStringLiteral(" "));
    }
    // Closed, the window hands back the text it found.
    EXPECT_EQ(gConexao, QStringLiteral("antes"));

    ASSERT_TRUE(hasFile(9));
    // The new database is opened through the connection text that Conexao_Condominio builds for
    // code 9.
    db::Connection novo(Conexao_Condominio(9));
    // A newly created database holds two PJuridica rows, both named "(Nenhum)", with tipo 0 and 1.
    const db::Rows empresas =
        novo.query(QStringLiteral("SELECT nome, tipo FROM PJuridica ORDER BY tipo"));
    ASSERT_EQ(empresas.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(empresas[i].text(QStringLiteral("nome")), QStringLiteral("(Nenhum)"));
        EXPECT_EQ(empresas[i].text(QStringLiteral("tipo")), QString::number(i));
    }
    EXPECT_EQ(boxes.unexpected(), 0);
}

// No still registers the row, without a file; a file already there is used
// as it is, without the question.
TEST_F(Usucli, DeclinedOrPresentDatabaseStillRegistersTheRow)
{
    folder.makeCondominium(11);
    // Yes registers code 10 and No declines its database. Yes then registers code 11, for which no
    // create question comes because its file exists.
    ui::ScriptedResponder boxes({Answer::Yes, Answer::No, Answer::Yes});
    auto w = window();
    for (int code : {10, 11}) {
        typeAndLeave(w->txtCodigo, QString::number(code));
        typeAndLeave(w->txtnome, QStringLiteral("Cond %1").arg(code));
        w->cmdGravaR->click();
        EXPECT_TRUE(cliente(code)) << code;
    }
    EXPECT_EQ(boxes.texts(),
              (QStringList{QStringLiteral("Código Não Cadastrado, Incluir Novo ?"),
                           QStringLiteral("Não existe banco de dados para este cliente, criar ? "),
                           QStringLiteral("Código Não Cadastrado, Incluir Novo ?")}));
    EXPECT_FALSE(hasFile(10));
    EXPECT_TRUE(hasFile(11));
    db::Connection onze(Conexao_Condominio(11));
    // The existing file of condominium 11 is used as it is, and no PJuridica rows are added to it.
    EXPECT_EQ(onze.scalar(QStringLiteral("SELECT count(*) FROM PJuridica")).toInt(), 0);
}

// The question comes before the write and the file after it: an insert the
// database refuses leaves no database file behind.
TEST_F(Usucli, RefusedInsertCreatesNoDatabaseFile)
{
    const QString criar = QStringLiteral("Não existe banco de dados para este cliente, criar ? ");
    ui::ScriptedResponder boxes({Answer::Yes, Answer::Yes, Answer::Yes});
    auto w = window();
    typeAndLeave(w->txtCodigo, QStringLiteral("21"));
    typeAndLeave(w->txtnome, QStringLiteral("Ed. Norte"));
    // The trigger makes every insert into Clientes fail with its own message, which the error box
    // must carry.
    sys->execRaw(QStringLiteral("CREATE TRIGGER recusa BEFORE INSERT ON Clientes BEGIN "
                                "SELECT RAISE(ABORT, 'inclusão recusada'); END"));
    w->cmdGravaR->click();
    // With the insert refused, the create question came and then the error box. The window stays
    // in Novo, and neither the row nor the file exists.
    ASSERT_EQ(boxes.shown().size(), 3);
    EXPECT_EQ(boxes.shown()[1].text, criar);
    EXPECT_EQ(boxes.shown()[2].title, QStringLiteral("Erro"));
    EXPECT_TRUE(boxes.shown()[2].text.contains(QStringLiteral("inclusão recusada")));
    EXPECT_EQ(w->modo(), Cadastro::Novo);
    EXPECT_FALSE(cliente(21));
    EXPECT_FALSE(hasFile(21));

    // With the trigger dropped, the same save is tried again.
    sys->execRaw(QStringLiteral("DROP TRIGGER recusa"));
    w->cmdGravaR->click();
    // The retry adds only the create question, and then writes the row and the file.
    EXPECT_EQ(boxes.texts().mid(3), QStringList{criar});
    EXPECT_EQ(w->modo(), Cadastro::Ocioso);
    EXPECT_TRUE(cliente(21));
    EXPECT_TRUE(hasFile(21));
    EXPECT_EQ(boxes.unexpected(), 0);
}

TEST_F(Usucli, RemovalAsksWithNoAsDefaultAndLosesNothingOnFailure)
{
    // Condominium 7 is given a database file, so the removal has a file to delete.
    folder.makeCondominium(7);
    ui::ScriptedResponder boxes({Answer::No, Answer::Yes, Answer::Yes});
    auto w = window();
    // "007" loads the row of code 7, and the code then shows as "7".
    typeAndLeave(w->txtCodigo, QStringLiteral("007"));
    ASSERT_EQ(w->modo(), Cadastro::Registro);
    EXPECT_EQ(w->txtCodigo->text(), QStringLiteral("7"));
    EXPECT_EQ(w->txtnome->text(), QStringLiteral("Ed. Sol"));

    w->cmdApagar->click();
    ASSERT_EQ(boxes.shown().size(), 1);
    const ui::ShownBox &pergunta = boxes.shown()[0];
    // The file name in the message carries the code padded to three digits.
    EXPECT_EQ(pergunta.text,
              QStringLiteral("Recomendamos que seja feita uma cópia de segurança do arquivo "
                             "Con007.mdb pois ele será apagado e um novo arquivo totalmente vazio "
                             "será criado, deseja realmente fazer a exclusão deste condomínio ?"));
    EXPECT_EQ(pergunta.title, QStringLiteral("Atenção..."));
    EXPECT_EQ(pergunta.icon, ui::Icon::Critical);
    // No is the default button, so Enter alone declines the removal.
    EXPECT_EQ(pergunta.defaultButton, Answer::No);
    EXPECT_EQ(w->modo(), Cadastro::Registro);
    EXPECT_TRUE(cliente(7));
    EXPECT_TRUE(hasFile(7));

    // Yes with the file in use: told why, the row and the file stay.
    FileInUse emUso;
    // The failing file operations are installed for this one click only and are cleared right
    // after it.
    ArquivosCondominio::substitui(&emUso);
    w->cmdApagar->click();
    ArquivosCondominio::substitui(nullptr);
    // The failed rename is reported in an error box. Because the removal goes no further, the row
    // and the file both stay.
    ASSERT_EQ(boxes.shown().size(), 3);
    EXPECT_EQ(boxes.shown()[2].title, QStringLiteral("Erro"));
    EXPECT_TRUE(boxes.shown()[2].text.contains(QStringLiteral("arquivo em uso")));
    EXPECT_EQ(w->modo(), Cadastro::Registro);
    EXPECT_TRUE(cliente(7));
    EXPECT_TRUE(hasFile(7));

    // A further Yes is queued for the removal that is meant to succeed.
    boxes.push(Answer::Yes);
    w->cmdApagar->click();
    EXPECT_EQ(boxes.shown().size(), 4);
    EXPECT_EQ(w->modo(), Cadastro::Ocioso);
    EXPECT_TRUE(w->txtCodigo->hasFocus());
    EXPECT_FALSE(cliente(7));
    EXPECT_FALSE(hasFile(7));
    // Condominium 5 is untouched by the removal of 7.
    EXPECT_TRUE(cliente(5));
    EXPECT_EQ(boxes.unexpected(), 0);
}

// Field checks send the focus back; a save without a name is refused with
// the fields kept (now with one blank in each empty text box).
TEST_F(Usucli, FieldChecksAndARefusedSave)
{
    ui::ScriptedResponder boxes({Answer::Yes});
    auto w = window();
    // Code 0 is no code: no question is asked and the window stays idle.
    typeAndLeave(w->txtCodigo, QStringLiteral("0"));
    EXPECT_EQ(w->modo(), Cadastro::Ocioso);
    EXPECT_TRUE(boxes.shown().isEmpty());
    // The field is cleared so that "12" does not join the "0" already typed.
    w->txtCodigo->clear();
    typeAndLeave(w->txtCodigo, QStringLiteral("12"));
    ASSERT_EQ(w->modo(), Cadastro::Novo);

    // A wrong state abbreviation brings an information box, sends the focus back and selects the
    // text, so the next keys replace it.
    typeAndLeave(w->txtUf, QStringLiteral("XX"));
    ASSERT_EQ(boxes.shown().size(), 2);
    EXPECT_EQ(
        boxes.shown()[1].text,
        QStringLiteral("Sigla do estado inválida, digite corretamente ou deixe o campo vazio"));
    EXPECT_EQ(boxes.shown()[1].icon, ui::Icon::Information);
    EXPECT_TRUE(w->txtUf->hasFocus());
    EXPECT_EQ(w->txtUf->selectedText(), QStringLiteral("XX"));
    // The abbreviation is cleared so the save below fails only on the missing name.
    w->txtUf->clear();

    struct Cep
    {
        const char *typed;
        bool accepted;
    } ceps[] = {{"", true}, {"1301011", true}, {"130101", false}, {"00000000", false}};
    for (const Cep &c : ceps) {
        w->mskCep->clearToPrompts();
        typeAndLeave(w->mskCep, QString::fromLatin1(c.typed));
        EXPECT_EQ(w->mskCep->hasFocus(), !c.accepted) << c.typed;
    }
    // The CEP is left empty before the save.
    w->mskCep->clearToPrompts();
    typeAndLeave(w->mskCep, QString());

    QStringList erros;
    ui::ModalScript script({errorList(erros)});
    w->cmdGravaR->click();
    // With no name the save stops with a single error line about the Empresa field.
    EXPECT_EQ(erros, QStringList{QStringLiteral("Erro Fatal|O campo Empresa é obrigatório !")});
    EXPECT_EQ(w->modo(), Cadastro::Novo);
    EXPECT_EQ(w->txtCodigo->text(), QStringLiteral("12"));
    EXPECT_EQ(w->txtBairro->text(), QStringLiteral(" "));
    EXPECT_FALSE(cliente(12));
    // The refusal shows only the error list and adds no message box.
    EXPECT_EQ(boxes.shown().size(), 2);
}

// A code of 0 is no code: the search opens and its choice is looked up,
// zero-padded. A condominium removed meanwhile is not rewritten by a save
// that would report nothing.
TEST_F(Usucli, SearchOverAZeroCodeAndSavingARemovedCondominium)
{
    ui::ScriptedResponder boxes;
    auto w = window();
    // The script selects the row whose first column is 7 and confirms with OK.
    ui::ModalScript search({[](QDialog *d) {
        auto *list = d->findChild<ui::SortableList *>(QStringLiteral("tdbPesq"));
        list->setCurrentRow(list->findRow(0, QStringLiteral("7")));
        d->findChild<QPushButton *>(QStringLiteral("cmdOk"))->click();
    }});
    // "000" is 0, so leaving the field looks nothing up, and the search is opened instead.
    typeAndLeave(w->txtCodigo, QStringLiteral("000"));
    w->cmdPesquisar->click();
    EXPECT_EQ(search.shownCount(), 1);
    // The chosen code is written back padded to three digits.
    EXPECT_EQ(w->txtCodigo->text(), QStringLiteral("007"));
    // The lookup of the chosen code happens after the dialog has closed, so the test waits for
    // Registro mode.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->modo() == Cadastro::Registro; }));
    EXPECT_EQ(w->txtnome->text(), QStringLiteral("Ed. Sol"));

    // The row is removed while the window still shows it.
    sys->exec(QStringLiteral("DELETE FROM Clientes WHERE codigo = 7"));
    w->txtnome->setText(QStringLiteral("Ed. Sol Nascente"));
    w->cmdGravaR->click();
    // A single notice says nothing was written. The row stays absent, and the window keeps
    // Registro and the edited name.
    ASSERT_EQ(boxes.shown().size(), 1);
    EXPECT_EQ(boxes.shown()[0].text,
              QStringLiteral("Este registro não está mais cadastrado, nada foi gravado !"));
    EXPECT_FALSE(cliente(7));
    EXPECT_EQ(w->modo(), Cadastro::Registro);
    EXPECT_EQ(w->txtnome->text(), QStringLiteral("Ed. Sol Nascente"));
}

// Opened from its menu entry; once it is gone no window finds the system
// database in gConexao.
TEST_F(Usucli, MenuOpensItAndClosingHandsBackGConexao)
{
    ui::ScriptedResponder boxes;
    // The admin windows are registered so that the menu entry can open frmUsucli by its class
    // name.
    registraJanelasAdmin();
    mdiQuintavela main;
    // The menus are enabled for the administrator login set in SetUp, which enables
    // mnuCondominios.
    main.Habilita_Menus();
    QAction *entry = main.action(QStringLiteral("mnuCondominios"));
    ASSERT_TRUE(entry && entry->isEnabled());
    entry->trigger();
    // openChild finds the window by its class name and returns it.
    ASSERT_TRUE(qobject_cast<frmUsucli *>(main.openChild(QStringLiteral("frmUsucli"))));
    EXPECT_EQ(gConexao, gConexaoSistema);

    // Closing only schedules the subwindows for deletion. The deferred deletes are sent so the
    // window is really gone before gConexao is checked.
    main.mdiArea()->closeAllSubWindows();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // No frmUsucli is left open after the deletes.
    EXPECT_FALSE(main.openChild(QStringLiteral("frmUsucli")));
    EXPECT_EQ(gConexao, QStringLiteral("antes"));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

/*
 * Tests the user data functions behind the user register. Confere_Usuario's save checks are tested
 * as lists of messages. A user written by Inclui_Usuario is read back with Le_Usuario and then
 * logged in with Confere_Login. Altera_Usuario and Exclui_Usuario must reach only the row with the
 * given code, and Cartao_Usuario's card is laid out into pages whose texts are compared. Each test
 * runs on the system connection sys after the fixture has added users 1 and 2. Login results are
 * read from globals such as gCodUsuario and gImpressora, and from Tem_Direito.
 */
#include "admin/Usuarios.h"

#include "AdminFixture.h"
#include "shell/Sessao.h"
#include "support/Maximos.h"

#include <QDate>

namespace {

// Users 1 and 2 give the name checks two names to collide with, one in capitals and one with an
// accented letter.
struct Usuarios : AdminFixture
{
    void SetUp() override
    {
        AdminFixture::SetUp();
        addUser(1, QStringLiteral("MARIA"));
        addUser(2, QStringLiteral("João"));
    }
};

// Sets only code and name; the printer, condominium and every right keep the defaults of a fresh
// Usuario.
Usuario usuario(int code, const QString &name)
{
    Usuario u;
    u.codigo = code;
    u.nome = name;
    return u;
}

} // namespace

// The findings of a save, in the order the error list shows them.
TEST_F(Usuarios, SaveRefusesReservedAndRepeatedNames)
{
    const QString reserved =
        QStringLiteral("O nome Administrador é reservado ao sistema, Troque o Nome !");
    const QString repeated =
        QStringLiteral("Nome Já Cadastrado para outro usuário, Troque o Nome !");
    const QString usedCode = QStringLiteral("Código Já Cadastrado, Troque o Número !");
    const QString noName = QStringLiteral("O nome do usuário é obrigatório !");
    // The cases show how names are compared. Case and surrounding blanks are ignored, so "
    // aDMINISTRADOR " is reserved and "maria" repeats user 1's capitalised name. Accented letters
    // fold too, as "JOÃO" shows, but "Joao" without the accent counts as a different name. With
    // novo false, the user's own code may keep his name in other letters. A new record with a used
    // code reports the code before the name, and blanks alone count as no name.
    struct Case
    {
        int code;
        QString name;
        bool novo;
        QStringList expected;
    } cases[] = {
        {3, QStringLiteral("Administrador"), true, {reserved}},
        {3, QStringLiteral(" aDMINISTRADOR "), true, {reserved}},
        {1, QStringLiteral("administrador"), false, {reserved}},
        {3, QStringLiteral("maria"), true, {repeated}},
        {3, QStringLiteral("JOÃO"), true, {repeated}},
        {2, QStringLiteral("Maria"), false, {repeated}},
        {1, QStringLiteral("Maria"), false, {}}, // his own name in other letters
        {3, QStringLiteral("Joao"), true, {}},   // another name for the login too
        {1, QStringLiteral("maria"), true, {usedCode, repeated}},
        {3, QStringLiteral("   "), true, {noName}},
        {3, QStringLiteral("O'Hara \"Zé\""), true, {}},
    };
    // The code and name are streamed so a failing case can be told apart from the others.
    for (const Case &c : cases)
        EXPECT_EQ(Confere_Usuario(*sys, usuario(c.code, c.name), c.novo), c.expected)
            << c.code << ' ' << c.name.toStdString();
}

TEST_F(Usuarios, NewUserLogsInWithTheRightsAsSet)
{
    // The name holds both kinds of quote, to show they reach the table as data and come back as
    // typed.
    Usuario u = usuario(3, QStringLiteral("O'Hara \"Zé\""));
    u.impressora = QStringLiteral("L");
    u.empat = 5;
    // Four rights are set and the rest stay false, which is why cfadi must be refused after login.
    u.bdcon = u.bdalt = u.cfcon = u.cfbai = true;
    // The password holds a blank and both quotes, so the hash and the login must take it whole.
    const QString password = QStringLiteral("s3 'x\"");
    Inclui_Usuario(*sys, u, password);

    // Salt and hash are random: only the whole password is certain not to appear.
    const QString stored = column(3, "senha").toString();
    // The stored value is an argon2id-encoded string, not the password itself.
    EXPECT_TRUE(stored.startsWith(QStringLiteral("$argon2id$")));
    EXPECT_FALSE(stored.contains(password));
    const auto back = Le_Usuario(*sys, 3);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->nome, u.nome); // quotes stored as typed
    // Inclusion stamps the password date with today's date.
    EXPECT_EQ(back->dsenha, QDate::currentDate());
    EXPECT_EQ(back->impressora, QStringLiteral("L"));
    EXPECT_EQ(back->empat, 5);

    // The name is typed in lower case here, so the login must match names ignoring case; Usuario
    // is the result for an ordinary user.
    ASSERT_EQ(Confere_Login(QStringLiteral("o'hara \"zé\""), password), ResultadoLogin::Usuario);
    // A successful login leaves the user's code and printer in globals, and Tem_Direito then
    // answers from his stored rights.
    EXPECT_EQ(gCodUsuario, 3);
    EXPECT_EQ(gImpressora, QStringLiteral("L"));
    EXPECT_TRUE(Tem_Direito(QStringLiteral("cfcon")));
    EXPECT_TRUE(Tem_Direito(QStringLiteral("cfbai")));
    EXPECT_FALSE(Tem_Direito(QStringLiteral("cfadi")));
}

TEST_F(Usuarios, UpdateAndDeleteReachOnlyTheRowWithTheCode)
{
    // User 3 starts with a known value in senha, so the test can check that the update leaves it
    // alone; the date expected further down is the one addUser stores.
    addUser(3, QStringLiteral("Pedro"), QStringLiteral("$argon2id$stand-in"));
    Usuario u = usuario(3, QStringLiteral("Pedro Paulo"));
    u.impressora = QStringLiteral("M");
    u.empat = 5;
    u.cfcon = u.cfadi = true;
    // The update returns the number of rows it changed, and 1 here means only user 3.
    ASSERT_EQ(Altera_Usuario(*sys, u), 1);

    const auto back = Le_Usuario(*sys, 3);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->nome, QStringLiteral("Pedro Paulo"));
    EXPECT_EQ(back->impressora, QStringLiteral("M"));
    EXPECT_EQ(back->empat, 5);
    EXPECT_TRUE(back->cfadi);
    // bdcon is not set in u, so it reads false after the update.
    EXPECT_FALSE(back->bdcon);
    // The password and its date change only through the password change.
    EXPECT_EQ(column(3, "senha").toString(), QStringLiteral("$argon2id$stand-in"));
    EXPECT_EQ(back->dsenha, QDate(2020, 1, 31));
    // User 1 is read again to show its name was left as the fixture added it.
    EXPECT_EQ(Le_Usuario(*sys, 1)->nome, QStringLiteral("MARIA"));

    // One row is deleted, and two of the three users remain.
    EXPECT_EQ(Exclui_Usuario(*sys, 3), 1);
    EXPECT_FALSE(Le_Usuario(*sys, 3));
    EXPECT_EQ(sys->scalar(QStringLiteral("SELECT count(*) FROM Usuarios")).toInt(), 2);
}

// Where an older file holds two users of one name, the card is the one of the
// code shown; a user whose active condominium is not registered has none.
TEST_F(Usuarios, CardOfTheUserWithTheCode)
{
    // Cartao_Usuario lays the card out from this report file, so the file is copied into the test
    // folder first.
    ASSERT_TRUE(folder.copyFromApp(QStringLiteral("Usuario.rpt")));
    // User 3 repeats user 1's name in other letters, with printer S and condominium 5, so the card
    // must be found by code and not by name.
    addUser(3, QStringLiteral("maria"), {}, QStringLiteral("S"), 5);
    sys->exec(QStringLiteral("UPDATE Usuarios SET bdcon = 1, bdexc = 1, cfcon = 1, cfbai = 1 "
                             "WHERE codigo = 3"));
    addUser(4, QStringLiteral("Sem Condomínio"), {}, QStringLiteral("J"), 0);

    // User 4's condominium 0 is not registered, and code 99 has no row; neither one yields a card.
    EXPECT_FALSE(Cartao_Usuario(*sys, 4));
    EXPECT_FALSE(Cartao_Usuario(*sys, 99));

    const auto card = Cartao_Usuario(*sys, 3);
    ASSERT_TRUE(card);
    QString error;
    // layout returns nothing on failure and puts the reason into error, which the assertion
    // prints.
    const auto doc = card->layout(&error);
    ASSERT_TRUE(doc) << error.toStdString();
    ASSERT_EQ(doc->pages.size(), 1);
    const QString today = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    // The texts appear in printed order. The first one is the header name padded to 40 characters.
    // The "Sim" and "Não" answers follow the rights set to 1 just above.
    EXPECT_EQ(doc->pages[0].texts(),
              QStringList({
                  QStringLiteral("Alfa Adm").leftJustified(40, u' '),
                  "Emitido em " + today,
                  "", // the administrator has no active condominium: no such line
                  "Cadastro de Usuário",
                  "Dados do Usuário",
                  "Código:",
                  "3",
                  "Nome:",
                  "maria",
                  "Última alteração da senha:",
                  "31/01/2020",
                  "Cliente Ativo",
                  "Código:",
                  "5",
                  "Nome:",
                  "Ed. Lua",
                  "Impressora Ativa",
                  "S",
                  "(M Matricial, J Jato de Tinta, L Laser, S Sem Impressora)",
                  "Tarefas do Banco de Dados",
                  "Consulta de Registros",
                  "Sim",
                  "Inclusão de Registros",
                  "Não",
                  "Exclusão de Registros",
                  "Sim",
                  "Alteração de Registros",
                  "Não",
                  "Tarefas do Controle Financeiro",
                  "Consultas Financeiras",
                  "Sim",
                  "Emissão de Recibos",
                  "Não",
                  "Exclusão de Recibos",
                  "Não",
                  "Alteração de Recibos",
                  "Não",
                  "Baixa de Recibos",
                  "Sim",
                  "Página 1 de 1",
              }));
}

// The user card at every field's maximum (the user's and his condominium's
// names, the managing company's, every right granted): every text fits its
// box, none prints over another, and the 40-character names print whole.
TEST_F(Usuarios, CardAtItsFieldsMaximumsCutsNoText)
{
    ASSERT_TRUE(folder.copyFromApp(QStringLiteral("Usuario.rpt")));
    // The report header is set to its longest values, and condominium 999 is added with its fields
    // at their maximum.
    qvtest::cabecalhoMaximo();
    qvtest::insereMaximo(*sys, QStringLiteral("Clientes"), {{QStringLiteral("codigo"), 999}});
    QHash<QString, QVariant> usuario{{QStringLiteral("codigo"), 999},
                                     {QStringLiteral("empat"), 999},
                                     {QStringLiteral("impressora"), QStringLiteral("L")},
                                     {QStringLiteral("dsenha"), QStringLiteral("2099-12-28")}};
    // All nine rights are set to 1, so every right line prints "Sim".
    for (const char *direito :
         {"bdcon", "bdadi", "bdexc", "bdalt", "cfcon", "cfadi", "cfexc", "cfalt", "cfbai"})
        usuario.insert(QString::fromLatin1(direito), 1);
    qvtest::insereMaximo(*sys, QStringLiteral("Usuarios"), usuario);

    const auto doc = qvtest::laidOut(Cartao_Usuario(*sys, 999));
    ASSERT_TRUE(doc);
    qvtest::expectPrintedWhole(*doc);
    const QStringList texts = qvtest::pageTexts(*doc);
    // Both the 40-character text and the 20-character text must appear whole among the page texts.
    EXPECT_TRUE(texts.contains(qvtest::maximo(40)));
    EXPECT_TRUE(texts.contains(qvtest::maximo(20)));
    // The condominium line joins the code and the 40-character name after "Condomínio: 999 - ".
    EXPECT_TRUE(texts.contains(QStringLiteral("Condomínio: 999 - ") + qvtest::maximo(40)));
}

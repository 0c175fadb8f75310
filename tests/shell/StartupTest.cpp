/*
 * Exercises the mdiQuintavela start-up and shutdown: which database files startup checks and in
 * what order, when the shipped Razozoz.mdb becomes the system database Con000.mdb, which boxes the
 * operator sees, and when closing asks before ending. A ui::ScriptedResponder gives the prepared
 * answers to the message boxes and records each box shown. The static
 * mdiQuintavela::configuraSessao hook stands in for the login and is set back to nullptr
 * afterwards. The globals are cleared by Reinicia_Variaveis before a scenario runs startup. Two
 * tests fork steps under other accounts to check the owner, group and mode of the databases made.
 */
#include "shell/Startup.h"

#include "platform/db/Database.h"
#include "platform/ui/MessageBox.h"
#include "shell/ModGeral.h"
#include "shell/Sessao.h"
#include "shell/mdiQuintavela.h"
#include "support/TestSupport.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using ui::Answer;

namespace {
// These tests are about the file checks and the exit rules: the login is replaced.
struct NoLogin
{
    // Installs a login hook that reports success at once, so startup goes past the file checks
    // with no login; the destructor clears it so a later test does not inherit it.
    NoLogin()
    {
        mdiQuintavela::configuraSessao = [](mdiQuintavela &) { return true; };
    }
    ~NoLogin() { mdiQuintavela::configuraSessao = nullptr; }
};

// One row of the start-up table: the folder contents before, the scripted answers, and what
// startup must return, show and leave behind.
struct StartupCase
{
    // Becomes the suffix of the generated test name, so it may hold only letters, digits and
    // underscores.
    const char *name;
    QStringList files;     // present in the folder before start-up
    QList<Answer> answers; // the operator's answers
    // Expected return of startup, and also whether the login hook must have run.
    bool goesOn;
    QStringList messages;   // boxes shown, in order
    QStringList filesAfter; // present afterwards
    // Files that must be gone afterwards, e.g. Razozoz.mdb once it has become Con000.mdb.
    QStringList absentAfter;
};

// Box texts compared character for character, accents included.
const QString matrixMissing =
    QStringLiteral("Matrix.mdb não está presente no diretório, Sistema Encerrado !");
const QString systemMissing =
    QStringLiteral("Con000.mdb não está presente no diretório, Sistema Encerrado !");
const QString firstInstall = QStringLiteral("Trata-se da primeira instalação ?");

class StartupConditions : public ::testing::TestWithParam<StartupCase>
{
};
} // namespace

TEST_P(StartupConditions, ChecksFilesInOrder)
{
    const StartupCase &k = GetParam();
    Reinicia_Variaveis();
    // Starts from an empty folder, so the row alone decides which databases are present.
    qvtest::ProgramFolder folder(qvtest::ProgramFolder::Empty);
    // A Con000.mdb in a row is a copy of the shipped Razozoz.mdb under that name, so the system
    // database present has the shipped content.
    for (const QString &f : k.files)
        ASSERT_TRUE(folder.copyFromApp(
            f == QStringLiteral("Con000.mdb") ? QStringLiteral("Razozoz.mdb") : f, f));

    bool sessionRan = false;
    // Records the call, so the test can tell that a failed check stops startup before the login.
    mdiQuintavela::configuraSessao = [&](mdiQuintavela &) {
        sessionRan = true;
        return true;
    };
    ui::ScriptedResponder responder(k.answers);
    mdiQuintavela w;
    EXPECT_EQ(w.startup(folder.path()), k.goesOn);
    EXPECT_EQ(sessionRan, k.goesOn);
    EXPECT_EQ(responder.texts(), k.messages);
    for (const QString &f : k.filesAfter)
        EXPECT_TRUE(folder.exists(f)) << f.toStdString();
    for (const QString &f : k.absentAfter)
        EXPECT_FALSE(folder.exists(f)) << f.toStdString();
    // Only the first box's look is checked: the first-install question is a Yes/No warning whose
    // default is No, so Enter answers No; any other first box is a fatal error with Ok alone.
    if (!responder.shown().isEmpty()) {
        const ui::ShownBox &b = responder.shown().first();
        EXPECT_EQ(b.icon, ui::Icon::Critical);
        if (b.text == firstInstall) {
            EXPECT_EQ(b.title, QStringLiteral("Atenção"));
            EXPECT_EQ(b.buttons, ui::Buttons::YesNo);
            EXPECT_EQ(b.defaultButton, Answer::No);
        } else {
            EXPECT_EQ(b.title, QStringLiteral("Erro Fatal"));
            EXPECT_EQ(b.buttons, ui::Buttons::Ok);
        }
    }
    EXPECT_EQ(responder.unexpected(), 0);
    // Clears the hook, which captured sessionRan by reference and would outlive it.
    mdiQuintavela::configuraSessao = nullptr;
}

INSTANTIATE_TEST_SUITE_P(
    Files, StartupConditions,
    ::testing::Values(
        StartupCase{"both_present", {"Matrix.mdb", "Con000.mdb"}, {}, true, {}, {"Con000.mdb"}, {}},
        StartupCase{"matrix_checked_first", {}, {}, false, {matrixMissing}, {}, {"Con000.mdb"}},
        StartupCase{
            "matrix_missing", {"Con000.mdb"}, {}, false, {matrixMissing}, {"Con000.mdb"}, {}},
        StartupCase{"system_and_shipped_missing",
                    {"Matrix.mdb"},
                    {},
                    false,
                    {systemMissing},
                    {},
                    {"Con000.mdb"}},
        StartupCase{"first_install_no",
                    {"Matrix.mdb", "Razozoz.mdb"},
                    {Answer::No},
                    false,
                    {firstInstall},
                    {"Razozoz.mdb"},
                    {"Con000.mdb"}},
        StartupCase{"first_install_yes",
                    {"Matrix.mdb", "Razozoz.mdb"},
                    {Answer::Yes},
                    true,
                    {firstInstall},
                    {"Con000.mdb"},
                    {"Razozoz.mdb"}},
        StartupCase{"shipped_ignored_when_system_present",
                    {"Matrix.mdb", "Con000.mdb", "Razozoz.mdb"},
                    {},
                    true,
                    {},
                    {"Con000.mdb", "Razozoz.mdb"},
                    {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Startup, FailedRenameEndsTheProgramAndChangesNothing)
{
    NoLogin noLogin;
    Reinicia_Variaveis();
    qvtest::ProgramFolder folder(qvtest::ProgramFolder::Empty);
    folder.copyFromApp(QStringLiteral("Matrix.mdb"));
    folder.copyFromApp(QStringLiteral("Razozoz.mdb"));
    // A folder in the way under the system database's name: not a database,
    // and the rename cannot replace it.
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("Con000.mdb/ocupado")));
    // Yes takes startup to the rename, which a non-empty folder blocks; a second, fatal box must
    // name both files, and the shipped file and the folder must stay as they were.
    ui::ScriptedResponder responder({Answer::Yes});
    mdiQuintavela w;
    EXPECT_FALSE(w.startup(folder.path()));
    ASSERT_EQ(responder.shown().size(), 2);
    EXPECT_EQ(responder.shown()[0].text, firstInstall);
    EXPECT_TRUE(responder.shown()[1].text.startsWith(
        QStringLiteral("Não foi possível renomear Razozoz.mdb para Con000.mdb")));
    EXPECT_EQ(responder.shown()[1].title, QStringLiteral("Erro Fatal"));
    EXPECT_TRUE(QFileInfo(folder.file(QStringLiteral("Razozoz.mdb"))).isFile());
    EXPECT_TRUE(QFileInfo(folder.file(QStringLiteral("Con000.mdb"))).isDir());
}

// An office's shared folder (its group's, with the set-group bit): the first
// start by one account makes the system database for the group whatever that
// account's umask, so a second account of the group writes it and makes a
// new condominium, itself the group's. The shipped file is gone, as a rename
// would leave it.
TEST(Startup, TheFirstStartMakesTheSystemDatabaseForTheOfficesGroup)
{
    QV_REQUIRE_ANOTHER_USER();
    // The office group uses the number qvtest::ForkedStep::AnotherUser, also the first account's
    // uid.
    const gid_t office = qvtest::ForkedStep::AnotherUser;
    const qvtest::ForkedStep::User first{qvtest::ForkedStep::AnotherUser, office};
    // A second account of the same group.
    const qvtest::ForkedStep::User second{65534, office};
    // 65534 must differ from the first account, or the second step would prove nothing about
    // another account.
    ASSERT_NE(first.uid, second.uid);
    qvtest::HandedFolder shared;
    ASSERT_TRUE(shared.isValid());
    for (const char *name : {"Matrix.mdb", "Razozoz.mdb"}) {
        const QString file = shared.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(QFile::copy(qvtest::appDir() + QString::fromLatin1(name), file));
        // 0644 on the copies: the group cannot write them, so a group-writable result must come
        // from startup itself.
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    }
    // The shared folder is the office group's, with the set-group-ID bit so new files take that
    // group, and group-writable so both accounts can create and remove files there.
    ASSERT_TRUE(shared.hand(::geteuid(), office, 02775));
    const QString folder = shared.path() + u'/';

    qvtest::ForkedStep install(
        [&](QString *text) {
            ::umask(077);
            ui::ScriptedResponder responder({Answer::Yes});
            // Calls the file check directly, without a window; Yes answers the first-install
            // question.
            const bool ok = checkDatabaseFiles(folder);
            *text = responder.texts().join(u'\n');
            return ok ? 0 : 1;
        },
        first);
    install.release();
    const qvtest::ForkedStep::Answer installed = install.answer();
    ASSERT_EQ(installed.code, 0) << installed.text.toStdString();
    // The only box shown must be the first-install question.
    EXPECT_EQ(installed.text, firstInstall);

    qvtest::ForkedStep work(
        [&](QString *text) {
            ::umask(022);
            Reinicia_Variaveis();
            // gPath is set by hand because this step does not run startup.
            gPath = folder;
            try {
                // Writing a row proves the second account can write the database the first one
                // made; a failure returns 1 with the driver's cause as text.
                db::Connection c(db::connectionString(folder, QStringLiteral("Con000.mdb"), {}));
                c.exec(QStringLiteral("INSERT INTO Clientes(codigo, nome) VALUES(1, ?)"),
                       {QStringLiteral("Edifício Aurora")});
            } catch (const db::DbError &e) {
                *text = e.causeText();
                return 1;
            }
            return Cria_Banco_Condominio(1, text) ? 0 : 1;
        },
        second);
    work.release();
    const qvtest::ForkedStep::Answer worked = work.answer();
    EXPECT_EQ(worked.code, 0) << worked.text.toStdString();

    // Con000.mdb must belong to the first account, not to the process that copied Razozoz.mdb, so
    // it was made anew and not renamed; Con001.mdb belongs to the second account.
    const struct
    {
        const char *name;
        uid_t owner;
    } made[] = {{"Con000.mdb", first.uid}, {"Con001.mdb", second.uid}};
    for (const auto &m : made) {
        SCOPED_TRACE(m.name);
        struct stat st;
        // lstat, not stat, so a symbolic link in place of a database fails S_ISREG instead of
        // being followed.
        ASSERT_EQ(::lstat(QFile::encodeName(folder + QString::fromLatin1(m.name)).constData(), &st),
                  0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        // Read and write for owner and group, nothing for others, no special bits, whatever either
        // umask was.
        EXPECT_EQ(st.st_mode & 07777, 0660u) << std::oct << (st.st_mode & 07777);
        EXPECT_EQ(st.st_gid, office);
        EXPECT_EQ(st.st_uid, m.owner);
    }
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("Razozoz.mdb")));
    db::Connection c(db::connectionString(folder, QStringLiteral("Con000.mdb"), {}));
    // Reads back, in the test process, the row the second account wrote.
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT nome FROM Clientes WHERE codigo = 1")).toString(),
              QStringLiteral("Edifício Aurora"));
}

TEST(Startup, TitleAndConnectionStrings)
{
    NoLogin noLogin;
    Reinicia_Variaveis();
    // The name is padded to 40 columns after two leading spaces; the title shows it between braces
    // with the spaces on both sides trimmed.
    EXPECT_EQ(startupTitle(QStringLiteral("  Adm Predial Ltda").leftJustified(40, u' ')),
              QStringLiteral("Quintavela - Versão 1.9.0 - {Adm Predial Ltda}"));

    // "/opt/cond" gains a trailing separator while "/" stays as it is.
    EXPECT_EQ(Pasta_Programa(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(Pasta_Programa(QStringLiteral("/opt/cond")), QStringLiteral("/opt/cond/"));

    // A default ProgramFolder, unlike the Empty ones, so startup finds its databases and goes on.
    qvtest::ProgramFolder folder;
    gNomeCliente = QStringLiteral("Adm").leftJustified(40, u' ');
    mdiQuintavela w;
    ASSERT_TRUE(w.startup(folder.path()));
    // Right after startup gSaidaDireta is true; the hook used here does not change it.
    EXPECT_TRUE(gSaidaDireta);
    // The folder path already ends in a separator, and the password is empty.
    EXPECT_EQ(
        gConexaoSistema,
        QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Persist Security Info=false; Data Source=")
            + folder.path() + QStringLiteral("Con000.mdb;Jet OLEDB:Database Password=;"));
    // Numbers are zero-padded to three digits: 7 gives Con007.mdb, 123 stays Con123.mdb.
    EXPECT_EQ(Arquivo_Condominio(7), QStringLiteral("Con007.mdb"));
    EXPECT_EQ(Arquivo_Condominio(123), QStringLiteral("Con123.mdb"));
    EXPECT_TRUE(Conexao_Condominio(7).contains(folder.path() + QStringLiteral("Con007.mdb;")));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Quintavela - Versão 1.9.0 - {Adm}"));
}

namespace {
// A child that refuses to close, as a register window in the middle of an edit.
class StubbornChild : public QWidget
{
public:
    // Counts close requests, so the test can see the child was asked once.
    int asked = 0;

protected:
    // Refuses every close until the main window reports that it is ending.
    void closeEvent(QCloseEvent *e) override
    {
        ++asked;
        if (mdiQuintavela::ending())
            e->accept();
        else
            e->ignore();
    }
};
} // namespace

TEST(Shutdown, ClosingAsksOnlyOnceAnOrdinaryUserLoggedIn)
{
    NoLogin noLogin;
    Reinicia_Variaveis();
    qvtest::ProgramFolder folder;
    {
        mdiQuintavela w;
        ASSERT_TRUE(w.startup(folder.path()));
        ui::ScriptedResponder responder;
        // gSaidaDireta is still true after startup, so close ends at once.
        EXPECT_TRUE(w.close()); // nobody logged in: no question
        EXPECT_TRUE(responder.shown().isEmpty());
    }
    {
        mdiQuintavela w;
        ASSERT_TRUE(w.startup(folder.path()));
        gSaidaDireta = false; // an ordinary user has logged in
        // No to the first question keeps the window; Yes to the second closes it.
        ui::ScriptedResponder responder({Answer::No, Answer::Yes});
        w.show();
        EXPECT_FALSE(w.close());
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(w.close());
        ASSERT_EQ(responder.shown().size(), 2);
        // The exit question defaults to No, so Enter keeps the program running.
        const ui::ShownBox &b = responder.shown()[0];
        EXPECT_EQ(b.text, QStringLiteral("Você Quer Realmente Sair ?"));
        EXPECT_EQ(b.title, QStringLiteral("Mensagem de Saída"));
        EXPECT_EQ(b.icon, ui::Icon::Question);
        EXPECT_EQ(b.defaultButton, Answer::No);
    }
}

TEST(Shutdown, ChildThatRefusesKeepsTheProgramButSairEndsIt)
{
    NoLogin noLogin;
    Reinicia_Variaveis();
    qvtest::ProgramFolder folder;
    mdiQuintavela w;
    ASSERT_TRUE(w.startup(folder.path()));
    gSaidaDireta = false;
    auto *child = new StubbornChild;
    w.mdiArea()->addSubWindow(child)->show();
    w.show();

    ui::ScriptedResponder responder({Answer::Yes});
    // The child is asked before the exit question, and its refusal stops the close, so no box
    // appears and the Yes is still unused.
    EXPECT_FALSE(w.close()); // the child refuses: no exit question
    EXPECT_TRUE(responder.shown().isEmpty());
    EXPECT_EQ(child->asked, 1);

    // Once ending() is true the child accepts, so the window closes and hides.
    w.Sair(); // asks, then ends without the child's refusal
    EXPECT_EQ(responder.texts(), QStringList{QStringLiteral("Você Quer Realmente Sair ?")});
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(mdiQuintavela::ending());
}

// A data folder set apart from the program folder: the first start makes the
// system database there from the shipped one, which stays in the program
// folder as installed; the connection strings and a new condominium's
// database lead there; the program folder gains and loses nothing.
TEST(Startup, TheDataFolderHoldsEveryDatabaseAndTheProgramFolderStaysAsInstalled)
{
    NoLogin noLogin;
    Reinicia_Variaveis();
    qvtest::ProgramFolder program(qvtest::ProgramFolder::Empty);
    ASSERT_TRUE(program.copyFromApp(QStringLiteral("Matrix.mdb")));
    ASSERT_TRUE(program.copyFromApp(QStringLiteral("Razozoz.mdb")));
    qvtest::ProgramFolder data(qvtest::ProgramFolder::Empty);
    // Lists the program folder, hidden and system entries included, so the comparison below
    // catches anything added, removed or renamed there.
    const QStringList installed =
        QDir(program.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    gPathDados = data.path();
    // The data folder is the office's group's, the program folder not: what
    // is made takes the data folder's group, where the system lets it be given.
    gid_t office = ::getegid();
    // As root the data folder goes to another group with the set-group-ID bit; otherwise the
    // process's own group is expected.
    if (::geteuid() == 0) {
        office = qvtest::ForkedStep::AnotherUser;
        ASSERT_EQ(::chown(QFile::encodeName(data.path()).constData(), uid_t(-1), office), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(data.path()).constData(), 02770), 0);
    }

    ui::ScriptedResponder responder({Answer::Yes});
    mdiQuintavela w;
    // startup gets only the program folder; the data folder comes from gPathDados.
    ASSERT_TRUE(w.startup(program.path()));
    EXPECT_EQ(responder.texts(), QStringList{firstInstall});
    // gPath stays the program folder even though the databases are made elsewhere.
    EXPECT_EQ(gPath, program.path());
    EXPECT_TRUE(QFileInfo(data.file(QStringLiteral("Con000.mdb"))).isFile());
    EXPECT_TRUE(gConexaoSistema.contains(data.file(QStringLiteral("Con000.mdb;"))))
        << gConexaoSistema.toStdString();
    QString erro;
    ASSERT_TRUE(Cria_Banco_Condominio(4, &erro)) << erro.toStdString();
    EXPECT_TRUE(QFileInfo(data.file(QStringLiteral("Con004.mdb"))).isFile());
    EXPECT_TRUE(Conexao_Condominio(4).contains(data.file(QStringLiteral("Con004.mdb;"))));
    for (const char *made : {"Con000.mdb", "Con004.mdb"}) {
        struct stat st;
        ASSERT_EQ(::lstat(QFile::encodeName(data.file(QString::fromLatin1(made))).constData(), &st),
                  0);
        EXPECT_EQ(st.st_gid, office) << made;
        EXPECT_EQ(st.st_mode & 07777, 0660u) << made << " " << std::oct << st.st_mode;
    }
    // The shipped Razozoz.mdb was copied, not renamed: the program folder's listing is unchanged.
    EXPECT_EQ(QDir(program.path())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              installed);

    // Started again: the system database found in the data folder, nothing asked.
    ui::ScriptedResponder again(QList<Answer>{});
    mdiQuintavela w2;
    // The second start finds Con000.mdb in the data folder, so no box is shown.
    EXPECT_TRUE(w2.startup(program.path()));
    EXPECT_EQ(again.texts(), QStringList());
    // Clearing the globals leaves Pasta_Dados empty, so later tests do not inherit the data
    // folder.
    Reinicia_Variaveis();
    EXPECT_EQ(Pasta_Dados(), QString());
}

// A data folder that cannot be used is told by name in a fatal box, and the
// program ends before anything is asked or made: neither the first
// installation's question nor a system database anywhere. The office's empty
// folder is where the question is asked.
TEST(Startup, ADataFolderThatCannotBeUsedIsToldByNameAndNeverTakenForAFirstInstallation)
{
    NoLogin noLogin;
    qvtest::ProgramFolder program(qvtest::ProgramFolder::Empty);
    ASSERT_TRUE(program.copyFromApp(QStringLiteral("Matrix.mdb")));
    ASSERT_TRUE(program.copyFromApp(QStringLiteral("Razozoz.mdb")));
    qvtest::ProgramFolder room(qvtest::ProgramFolder::Empty);
    // The data path lies inside a scratch folder, so each case can put something different under
    // the same name.
    const QString data = room.file(QStringLiteral("dados"));
    const QByteArray name = QFile::encodeName(data);
    // Each case makes the path unusable in one way and names the phrase the fatal box must
    // contain.
    const struct
    {
        const char *name;
        std::function<bool()> make;
        const char *said;
    } cases[] = {
        {"missing", [] { return true; }, "não existe"},
        {"a file",
         [&] {
             const int fd = qvtest::createNewFile(data);
             return fd >= 0 && ::close(fd) == 0;
         },
         "não é uma pasta"},
        {"a link leading nowhere", [&] { return ::symlink("sumiu", name.constData()) == 0; },
         "não leva a lugar nenhum"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Reinicia_Variaveis();
        ::unlink(name.constData());
        ASSERT_TRUE(c.make());
        // gPathDados carries a trailing separator, while the box names the path without it.
        gPathDados = data + u'/';
        ui::ScriptedResponder responder({Answer::Yes});
        mdiQuintavela w;
        EXPECT_FALSE(w.startup(program.path()));
        // Exactly one box, the fatal one: the first-install question is never asked for an
        // unusable folder.
        ASSERT_EQ(responder.shown().size(), 1) << responder.texts().join(u'|').toStdString();
        const ui::ShownBox &b = responder.shown().first();
        EXPECT_TRUE(b.text.startsWith(QStringLiteral("A pasta de dados %1 ").arg(data)))
            << b.text.toStdString();
        EXPECT_TRUE(b.text.contains(QString::fromUtf8(c.said))) << b.text.toStdString();
        EXPECT_TRUE(b.text.endsWith(QStringLiteral("Sistema Encerrado !"))) << b.text.toStdString();
        EXPECT_EQ(b.title, QStringLiteral("Erro Fatal"));
        EXPECT_EQ(b.icon, ui::Icon::Critical);
        EXPECT_EQ(b.buttons, ui::Buttons::Ok);
        // Nothing made anywhere, and the shipped file stays in the program folder.
        EXPECT_FALSE(program.exists(QStringLiteral("Con000.mdb")));
        EXPECT_TRUE(program.exists(QStringLiteral("Razozoz.mdb")));
        EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("/Con000.mdb")));
    }

    // The office's empty folder: the question, and on "Não" nothing is made.
    ::unlink(name.constData());
    ASSERT_EQ(::mkdir(name.constData(), 0700), 0);
    Reinicia_Variaveis();
    gPathDados = data + u'/';
    ui::ScriptedResponder responder({Answer::No});
    mdiQuintavela w;
    // An empty, usable folder is taken for a first installation: the question is asked, and No
    // ends startup with no Con000.mdb made.
    EXPECT_FALSE(w.startup(program.path()));
    EXPECT_EQ(responder.texts(), QStringList{firstInstall});
    EXPECT_FALSE(QFileInfo::exists(data + QStringLiteral("/Con000.mdb")));
    // Clears the globals so gPathDados does not reach a later test.
    Reinicia_Variaveis();
}

#include "admin/Condominios.h"

#include "AdminFixture.h"
#include "shell/Sessao.h"
#include "support/FileInstants.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Condominios : AdminFixture
{
    // The condominium's own data, so a test can tell whether it survived.
    void makeWithData(int code)
    {
        db::Connection c(folder.makeCondominium(code));
        c.exec(QStringLiteral("INSERT INTO PJuridica (codigo, nome, tipo) VALUES (1, ?, '0')"),
               {QStringLiteral("Imobiliária Guarda")});
    }
    bool hasData(const QString &file) const
    {
        if (!QFileInfo(folder.file(file)).isFile())
            return false;
        db::Connection c(db::connectionString(folder.path(), file, QString()));
        return c.scalar(QStringLiteral("SELECT nome FROM PJuridica WHERE codigo = 1")).toString()
               == QStringLiteral("Imobiliária Guarda");
    }
    bool hasRow(int code) const
    {
        return sys->first(QStringLiteral("SELECT codigo FROM Clientes WHERE codigo = ?"), {code})
            .has_value();
    }
};

} // namespace

TEST_F(Condominios, SaveChecks)
{
    const QString badCode = QStringLiteral("Todo registro deve ter um código numérico válido !");
    const QString usedCode = QStringLiteral("Código Já Cadastrado, Troque o Número !");
    const QString noName = QStringLiteral("O campo Empresa é obrigatório !");
    struct Case
    {
        QString code;
        QString name;
        bool novo;
        QStringList expected;
    } cases[] = {
        {"7", "Ed. Sol", false, {}},        {"007", "Ed. Sol", true, {usedCode}},
        {"8", " ", true, {noName}},         {"abc", "X", true, {badCode}},
        {"0", "", true, {badCode, noName}}, {"1000", "X", true, {badCode}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Confere_Condominio(*sys, c.code, c.name, c.novo), c.expected)
            << c.code.toStdString();
}

TEST_F(Condominios, TextsAreStoredAsTypedAndTheCodeNeverChanges)
{
    Condominio k;
    k.codigo = 30;
    k.nome = QStringLiteral("Ed. \"Sol\" d'Ouro");
    k.cidade = QStringLiteral("cidade"); // a column's name is only a text here
    k.email = QStringLiteral("a'b@x");
    k.cep = QStringLiteral("_____-___");
    k.obs = QStringLiteral("'); DROP TABLE Clientes; --");
    Inclui_Condominio(*sys, k);
    auto back = Le_Condominio(*sys, 30);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->nome, k.nome);
    EXPECT_EQ(back->cidade, k.cidade);
    EXPECT_EQ(back->email, k.email);
    EXPECT_EQ(back->cep, k.cep);
    EXPECT_EQ(back->obs, k.obs);

    k.nome = QStringLiteral("Ed. Lua Nova");
    k.uf = QStringLiteral("SP");
    ASSERT_EQ(Altera_Condominio(*sys, k), 1);
    back = Le_Condominio(*sys, 30);
    EXPECT_EQ(back->nome, QStringLiteral("Ed. Lua Nova"));
    EXPECT_EQ(back->uf, QStringLiteral("SP"));
    EXPECT_EQ(Le_Condominio(*sys, 5)->nome, QStringLiteral("Ed. Lua"));
}

TEST_F(Condominios, CreationMakesTheDatabaseWithTheTwoCompanies)
{
    EXPECT_FALSE(Existe_Banco_Condominio(30));
    QString error;
    ASSERT_TRUE(Cria_Banco_Condominio(30, &error)) << error.toStdString();
    EXPECT_TRUE(Existe_Banco_Condominio(30));
    db::Connection c(Conexao_Condominio(30));
    const auto rows = c.query(QStringLiteral("SELECT nome, tipo FROM PJuridica ORDER BY tipo"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].text(QStringLiteral("nome")), QStringLiteral("(Nenhum)"));
    EXPECT_EQ(rows[0].text(QStringLiteral("tipo")), QStringLiteral("0"));
    EXPECT_EQ(rows[1].text(QStringLiteral("nome")), QStringLiteral("(Nenhum)"));
    EXPECT_EQ(rows[1].text(QStringLiteral("tipo")), QStringLiteral("1"));
    // A file already there is never made again.
    EXPECT_FALSE(Cria_Banco_Condominio(30, &error));
}

TEST_F(Condominios, RemovalTakesRowAndFile)
{
    makeWithData(7);
    QString error;
    ASSERT_TRUE(Exclui_Condominio(*sys, 7, &error)) << error.toStdString();
    EXPECT_FALSE(hasRow(7));
    EXPECT_FALSE(folder.exists(QStringLiteral("Con007.mdb")));
    EXPECT_FALSE(folder.exists(QStringLiteral("Con007.mdb.excluir")));
    // Without a file only the row goes.
    ASSERT_TRUE(Exclui_Condominio(*sys, 5, &error)) << error.toStdString();
    EXPECT_FALSE(hasRow(5));
}

// A run killed during its commit leaves Con007.mdb-journal beside the file.
// Removing the condominium takes the journal too, and neither a condominium
// made again under the same code nor one made after the file alone was lost
// is ever opened with that old journal beside it.
TEST_F(Condominios, LeftoverJournalNeverReachesANewDatabase)
{
    const QString journal = QStringLiteral("Con007.mdb-journal");
    for (const bool removedByTheRegister : {true, false}) {
        SCOPED_TRACE(removedByTheRegister ? "removed by the register" : "file lost alone");
        makeWithData(7);
        qvtest::leaveInterruptedCommit(folder.file(QStringLiteral("Con007.mdb")));
        ASSERT_TRUE(folder.exists(journal));
        QString error;
        if (removedByTheRegister) {
            ASSERT_TRUE(Exclui_Condominio(*sys, 7, &error)) << error.toStdString();
            EXPECT_FALSE(folder.exists(journal));
            EXPECT_FALSE(folder.exists(QStringLiteral("Con007.mdb.excluir-journal")));
            Condominio k;
            k.codigo = 7;
            k.nome = QStringLiteral("Ed. Sol");
            Inclui_Condominio(*sys, k);
        } else {
            ASSERT_TRUE(QFile::remove(folder.file(QStringLiteral("Con007.mdb"))));
        }
        const bool orphan = !removedByTheRegister;
        ASSERT_TRUE(Cria_Banco_Condominio(7, &error)) << error.toStdString();
        EXPECT_FALSE(folder.exists(journal));
        EXPECT_EQ(qvtest::integrityCheck(folder.file(QStringLiteral("Con007.mdb"))).toStdString(),
                  "ok");
        EXPECT_FALSE(hasData(QStringLiteral("Con007.mdb")));
        // A journal whose database is gone is moved aside, never deleted.
        EXPECT_EQ(folder.exists(QStringLiteral("Con007.mdb-journal.orfao")), orphan);
        QFile::remove(folder.file(QStringLiteral("Con007.mdb")));
    }
}

namespace {

// The file system as it fails: a file in use cannot be renamed, a protected
// one cannot be removed.
struct FailingFiles : ArquivosCondominio
{
    int failRename = -1; // the n-th rename (from 0) fails
    bool failRemove = false;
    int renames = 0;

    bool renomeia(const QString &de, const QString &para, QString *erro) override
    {
        if (renames++ == failRename) {
            *erro = QStringLiteral("arquivo em uso");
            return false;
        }
        return ArquivosCondominio::renomeia(de, para, erro);
    }
    bool remove(const QString &arquivo, QString *erro) override
    {
        if (failRemove) {
            *erro = QStringLiteral("acesso negado");
            return false;
        }
        return ArquivosCondominio::remove(arquivo, erro);
    }
};

struct Fault
{
    const char *name;
    int failRename;
    bool failRemove;
    bool refuseDelete;  // the database refuses to delete the row
    bool asideIsFolder; // the aside name is taken by a folder
    QString message;
    const char *fileLeft; // where the data is afterwards
};

const Fault faults[] = {
    {"FileInUse", 0, false, false, false,
     "Não foi possível excluir o condomínio 7: o arquivo Con007.mdb está em uso ou não pôde ser "
     "renomeado (arquivo em uso). Nada foi alterado.",
     "Con007.mdb"},
    {"AsideNameTaken", -1, false, false, true,
     "Não foi possível excluir o condomínio 7: já existe o arquivo Con007.mdb.excluir, deixado "
     "por uma exclusão anterior; verifique-o e remova-o antes. Nada foi alterado.",
     "Con007.mdb"},
    {"RowRefused", -1, false, true, false,
     "Não foi possível excluir o condomínio 7: Não foi possível gravar no banco de dados "
     "Con000.mdb: exclusão recusada. Nada foi alterado.",
     "Con007.mdb"},
    {"FileNotRemoved", -1, true, false, false,
     "Não foi possível excluir o condomínio 7: o arquivo Con007.mdb não pôde ser apagado "
     "(acesso negado). Nada foi alterado.",
     "Con007.mdb"},
    {"FileNotRemovedNorRenamedBack", 1, true, false, false,
     "Não foi possível excluir o condomínio 7: o arquivo Con007.mdb não pôde ser apagado "
     "(acesso negado). O arquivo foi mantido com o nome Con007.mdb.excluir (arquivo em uso): "
     "renomeie-o para Con007.mdb.",
     "Con007.mdb.excluir"},
};

struct RemovalFault : Condominios, ::testing::WithParamInterface<Fault>
{
    FailingFiles files;
    void SetUp() override
    {
        Condominios::SetUp();
        ArquivosCondominio::substitui(&files);
    }
    void TearDown() override { ArquivosCondominio::substitui(nullptr); }
};

} // namespace

// Whatever step fails, the operator is told and the condominium keeps its row
// and its data.
TEST_P(RemovalFault, NothingIsLost)
{
    const Fault &f = GetParam();
    makeWithData(7);
    const auto rowBefore = Le_Condominio(*sys, 7);
    files.failRename = f.failRename;
    files.failRemove = f.failRemove;
    if (f.refuseDelete)
        sys->exec(QStringLiteral("CREATE TRIGGER recusa BEFORE DELETE ON Clientes "
                                 "BEGIN SELECT RAISE(ABORT, 'exclusão recusada'); END"));
    if (f.asideIsFolder) {
        ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Con007.mdb.excluir")));
    }

    QString error;
    EXPECT_FALSE(Exclui_Condominio(*sys, 7, &error));
    EXPECT_EQ(error, f.message);
    EXPECT_TRUE(hasData(QString::fromLatin1(f.fileLeft)));
    const auto rowAfter = Le_Condominio(*sys, 7);
    ASSERT_TRUE(rowAfter);
    EXPECT_EQ(rowAfter->nome, rowBefore->nome);
}

INSTANTIATE_TEST_SUITE_P(Admin, RemovalFault, ::testing::ValuesIn(faults),
                         [](const auto &info) { return std::string(info.param.name); });

namespace {

// A file of the operator's that nobody else may read, beside the program
// folder's files: what a link put under a name the program uses would lead
// to.
struct OperatorsSecret
{
    explicit OperatorsSecret(const QString &path) : path(path)
    {
        const int fd = qvtest::createNewFile(path);
        ok = fd >= 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
        if (fd >= 0)
            ::close(fd);
    }
    // Still as it was: content and mode.
    bool untouched() const
    {
        struct stat st;
        return ::lstat(QFile::encodeName(path).constData(), &st) == 0
               && (st.st_mode & 07777) == 0600 && qvtest::readBytes(path) == bytes;
    }
    QString path;
    QByteArray bytes = "só do operador\n";
    bool ok = false;
};

struct Umask
{
    explicit Umask(mode_t mask) : before(::umask(mask)) {}
    ~Umask() { ::umask(before); }
    mode_t before;
};

bool isLink(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Puts a link to `target` under `name` in one step, as another program would.
bool swapForLink(const QString &target, const QString &name)
{
    const QString beside = name + QStringLiteral(".troca");
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(beside).constData())
               == 0
           && ::rename(QFile::encodeName(beside).constData(), QFile::encodeName(name).constData())
                  == 0;
}

} // namespace

// A new condominium's database is nobody else's from the instant it exists,
// and has the access of the folder's databases (read and write for the owner
// and the folder's group) before its first byte, whatever the umask: an
// account that opens it in between gets nothing, now or later.
TEST_F(Condominios, ANewDatabaseIsPrivateWhenMadeAndHasTheFoldersAccessBeforeItsFirstByte)
{
    // The folder's group, where the system lets this user give it.
    gid_t group = ::getegid();
    if (::geteuid() == 0) {
        group = qvtest::ForkedStep::AnotherUser;
        ASSERT_EQ(::chown(QFile::encodeName(folder.path()).constData(), uid_t(-1), group), 0);
    }
    int code = 30;
    for (const mode_t mask : {mode_t(022), mode_t(0), mode_t(077)}) {
        SCOPED_TRACE("umask " + std::to_string(mask));
        const Umask umask(mask);
        const QString file = folder.file(Arquivo_Condominio(code));
        const QString work = file + QStringLiteral(".novo");
        std::optional<qvtest::FileInstant> seen;
        {
            const qvtest::FileInstants watch;
            QString error;
            ASSERT_TRUE(Cria_Banco_Condominio(code, &error)) << error.toStdString();
            seen = watch.only([&](const QString &p) { return p == work; });
        }
        ASSERT_TRUE(seen && seen->made && seen->firstWrite);
        EXPECT_EQ(seen->made->st_mode & 077, 0u)
            << "made with mode " << std::oct << seen->made->st_mode;
        EXPECT_EQ(seen->firstWrite->st_mode & 07777, 0660u);
        EXPECT_EQ(seen->firstWrite->st_gid, group);
        EXPECT_EQ(seen->firstWrite->st_size, 0);
        struct stat st;
        ASSERT_EQ(::lstat(QFile::encodeName(file).constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0660u);
        EXPECT_EQ(st.st_gid, group);
        EXPECT_EQ(st.st_ino, seen->made->st_ino) << "not the file made";
        EXPECT_EQ(st.st_nlink, 1u);
        EXPECT_FALSE(QFileInfo::exists(work));
        db::Connection c(Conexao_Condominio(code));
        EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM PJuridica WHERE nome = "
                                          "'(Nenhum)'"))
                      .toInt(),
                  2);
        ++code;
    }
}

// What stands under the work name and is not a plain file left by an attempt
// that stopped halfway (a link to the operator's file, a dangling link, a
// folder, a pipe) is told in words and left as it is: nothing is written
// through it and no database is made. A plain file left there goes, with its
// journal, as the leftover it is.
TEST_F(Condominios, ANameTakenAtTheWorkNameIsToldAndNeverWrittenThrough)
{
    const OperatorsSecret secret(folder.file(QStringLiteral("segredo")));
    ASSERT_TRUE(secret.ok);
    const QString file = folder.file(QStringLiteral("Con030.mdb"));
    const QString work = file + QStringLiteral(".novo");
    const QByteArray workName = QFile::encodeName(work);
    const struct
    {
        const char *name;
        std::function<bool()> plant;
        const char *cause;
    } taken[] = {
        {"link to the operator's file",
         [&] {
             return ::symlink(QFile::encodeName(secret.path).constData(), workName.constData())
                    == 0;
         },
         "o nome é um atalho, não um arquivo"},
        {"dangling link", [&] { return ::symlink("nada", workName.constData()) == 0; },
         "o nome é um atalho, não um arquivo"},
        {"folder", [&] { return ::mkdir(workName.constData(), 0700) == 0; },
         "existe uma pasta com esse nome"},
        {"pipe", [&] { return ::mkfifo(workName.constData(), 0600) == 0; },
         "o nome não é um arquivo comum, e sim um canal de comunicação (pipe)"},
    };
    for (const auto &t : taken) {
        SCOPED_TRACE(t.name);
        ASSERT_TRUE(t.plant());
        struct stat before;
        ASSERT_EQ(::lstat(workName.constData(), &before), 0);
        QString error;
        EXPECT_FALSE(Cria_Banco_Condominio(30, &error));
        EXPECT_EQ(error.toStdString(),
                  QStringLiteral("Não foi possível criar o banco de dados do condomínio 30 "
                                 "(Con030.mdb): o nome de trabalho Con030.mdb.novo já está tomado "
                                 "(%1), e foi deixado como está.")
                      .arg(QString::fromUtf8(t.cause))
                      .toStdString());
        struct stat after;
        ASSERT_EQ(::lstat(workName.constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_TRUE(secret.untouched());
        EXPECT_FALSE(QFileInfo::exists(file) || isLink(file));
        ASSERT_EQ(::remove(workName.constData()), 0);
    }
    // The leftover of an attempt that stopped: a plain file and its journal.
    ASSERT_TRUE(qvtest::writeBytes(work, "metade"));
    ASSERT_TRUE(qvtest::writeBytes(work + QStringLiteral("-journal"), "diário"));
    QString error;
    ASSERT_TRUE(Cria_Banco_Condominio(30, &error)) << error.toStdString();
    EXPECT_EQ(qvtest::integrityCheck(file).toStdString(), "ok");
    EXPECT_FALSE(QFileInfo::exists(work));
    EXPECT_FALSE(QFileInfo::exists(work + QStringLiteral("-journal")));
}

// Another program that puts a link to the operator's file under the work
// name while the database is being made (once it is made, at its first
// write, before its sync) gets nothing written through it, and the
// condominium's name never becomes that link: the work name taken is told in
// words and left as it is. One that takes the condominium's name first is
// refused in words, and keeps it.
TEST_F(Condominios, ALinkPutUnderEitherNameMeanwhileIsNeverWrittenThroughNorTakesTheName)
{
    const OperatorsSecret secret(folder.file(QStringLiteral("segredo")));
    ASSERT_TRUE(secret.ok);
    int code = 30;
    for (const db::WholeFileStep at :
         {db::WholeFileStep::Created, db::WholeFileStep::Write, db::WholeFileStep::Sync})
        for (const bool finalName : {false, true}) {
            SCOPED_TRACE("step " + std::to_string(int(at))
                         + (finalName ? ", the condominium's name" : ", the work name"));
            const QString file = folder.file(Arquivo_Condominio(code));
            const QString work = file + QStringLiteral(".novo");
            bool swapped = false;
            bool made = false;
            QString error;
            {
                const qvtest::FileInstants watch([&](db::WholeFileStep step, const QString &p) {
                    if (step == at && p == work && !swapped)
                        swapped = swapForLink(secret.path, finalName ? file : work);
                });
                made = Cria_Banco_Condominio(code, &error);
            }
            ASSERT_TRUE(swapped);
            EXPECT_TRUE(secret.untouched());
            EXPECT_FALSE(made);
            const QString start =
                QStringLiteral("Não foi possível criar o banco de dados do condomínio %1 (%2): ")
                    .arg(code)
                    .arg(Arquivo_Condominio(code));
            if (finalName) {
                EXPECT_EQ(error.toStdString(),
                          (start + QStringLiteral("o arquivo %1 já existe.")
                                       .arg(Arquivo_Condominio(code)))
                              .toStdString());
                EXPECT_TRUE(isLink(file));
                EXPECT_FALSE(QFileInfo::exists(work) || isLink(work));
            } else {
                EXPECT_EQ(error.toStdString(),
                          (start + QStringLiteral("o nome de trabalho %1.novo foi tomado por outro "
                                                  "arquivo durante a criação.")
                                       .arg(Arquivo_Condominio(code)))
                              .toStdString());
                EXPECT_FALSE(QFileInfo::exists(file) || isLink(file));
                // The link is not the program's: it stays where it was put.
                EXPECT_TRUE(isLink(work));
            }
            ::unlink(QFile::encodeName(work).constData());
            ++code;
        }
}

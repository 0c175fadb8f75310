#include "admin/Condominios.h"

#include "AdminFixture.h"
#include "shell/Sessao.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

#include "lists/Migracao.h"

#include "lists/frmAjuste.h"
#include "platform/db/Database.h"
#include "platform/db/DatabaseFile.h"
#include "platform/db/WholeFile.h"
#include "platform/ui/MessageBox.h"
#include "shell/ModGeral.h"
#include "support/TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using migracao::Migracao;

namespace {

QString textoDe(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Makes a database of the previous version from its hand-written script.
bool criaAnterior(const QString &arquivo, const QString &script, int condominio = 0)
{
    QString sql = textoDe(qvtest::dataDir() + QStringLiteral("migracao/") + script);
    if (sql.isEmpty())
        return false;
    sql.replace(QStringLiteral("{COD}"), QStringLiteral("%1").arg(condominio, 3, 10, QChar(u'0')));
    sqlite3 *h = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(arquivo).constData(), &h,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
              == SQLITE_OK;
    char *erro = nullptr;
    ok = ok && sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, &erro) == SQLITE_OK;
    if (erro)
        ADD_FAILURE() << script.toStdString() << ": " << erro;
    sqlite3_free(erro);
    sqlite3_close(h);
    return ok;
}

// An installation of the previous version, as its own scripts describe it:
// its system database with users and three condominiums (9 has no database
// file), the databases of condominiums 1 and 7, and the new version's empty
// files "Razozoz.mdb" and "Matrix.mdb" beside them.
bool montaInstalacaoAnterior(const qvtest::ProgramFolder &folder)
{
    return folder.copyFromApp(QStringLiteral("Razozoz.mdb"))
           && folder.copyFromApp(QStringLiteral("Matrix.mdb"))
           && criaAnterior(folder.file(QStringLiteral("Con000.mdb")),
                           QStringLiteral("sistema-anterior.sql"))
           && criaAnterior(folder.file(QStringLiteral("Con001.mdb")),
                           QStringLiteral("condominio-anterior.sql"), 1)
           && criaAnterior(folder.file(QStringLiteral("Con007.mdb")),
                           QStringLiteral("condominio-anterior.sql"), 7);
}

// Every failed file step is recorded and stops the run.
void paraNaFalha(Migracao &m, QStringList *falhas)
{
    m.falhaArquivo = [falhas](const QString &msg) {
        *falhas << msg;
        return migracao::Resposta::Interromper;
    };
}

QByteArray bytesDe(const QString &arquivo)
{
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList tabelasDe(db::Connection &c)
{
    QStringList nomes;
    for (const db::Row &r : c.query(
             QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                            "'sqlite\\_%' ESCAPE '\\' ORDER BY name")))
        nomes << r.text(QStringLiteral("name"));
    return nomes;
}

// The rows of one table as typed values over the given columns, each with
// how many times it occurs.
QMap<QString, int> linhasDe(db::Connection &c, const QString &tabela, const QStringList &colunas)
{
    QStringList partes;
    for (const QString &col : colunas)
        partes << QStringLiteral("quote(\"%1\")").arg(col);
    QMap<QString, int> linhas;
    for (const db::Row &r : c.query(QStringLiteral("SELECT %1 FROM \"%2\"")
                                        .arg(partes.join(QStringLiteral(" || '|' || ")), tabela)))
        ++linhas[r.value(0).toString()];
    return linhas;
}

// Every row of the named tables of the old file is in the new file exactly
// as often as in the old one (the template's own rows may stand beside
// them); the settings tables hold the old rows alone.
void confereChegada(const QString &velho, const QString &novo, QStringList tabelas = {})
{
    db::Connection v(db::connectionString(QString(), velho, QString()));
    db::Connection n(db::connectionString(QString(), novo, QString()));
    if (tabelas.isEmpty())
        tabelas = tabelasDe(v);
    for (const QString &tabela : tabelas) {
        QStringList colunas;
        for (const db::Row &r : v.query(QStringLiteral("PRAGMA table_info(\"%1\")").arg(tabela)))
            colunas << r.text(QStringLiteral("name"));
        const QMap<QString, int> antes = linhasDe(v, tabela, colunas);
        ASSERT_FALSE(antes.isEmpty()) << tabela.toStdString() << " has no rows in the fixture";
        const QMap<QString, int> depois = linhasDe(n, tabela, colunas);
        for (auto it = antes.cbegin(); it != antes.cend(); ++it)
            EXPECT_EQ(depois.value(it.key()), it.value())
                << QFileInfo(novo).fileName().toStdString() << " " << tabela.toStdString() << ": "
                << it.key().toStdString();
        if (QStringList{"Parametros", "PJuridica", "RBalRec"}.contains(tabela)) {
            EXPECT_EQ(depois.size(), antes.size()) << tabela.toStdString();
        }
    }
}

// No work file of the run, whatever its name, is left in the folder.
void confereSemTrabalho(const QString &pasta)
{
    // The lock file's temporary files too; the guard of its replacement stays.
    static const QRegularExpression temporarioDaTrava(QStringLiteral("^Ajuste\\.trava\\..{6}$"));
    for (const QString &f : QDir(pasta).entryList(QDir::Files | QDir::Hidden | QDir::System))
        EXPECT_FALSE(
            f.startsWith(QStringLiteral("AjMatrix")) || f.startsWith(QStringLiteral("AjRazozoz"))
            || f.endsWith(QStringLiteral(".tmp")) || f.contains(QStringLiteral("-mj"))
            || f.endsWith(QStringLiteral(".anterior")) || temporarioDaTrava.match(f).hasMatch())
            << f.toStdString();
}

// What a finished migration leaves in the folder: every old row in the new
// files once, each backup holding its old file, no work file.
void confereMigrada(const QString &pasta, const QMap<QString, QByteArray> &velhos)
{
    for (const char *f : {"Razozoz.mdb", "Con000.mdb-journal", "Con001.mdb-journal",
                          "Con007.mdb-journal", "Con009.mdb", "Seg11009.bak"})
        EXPECT_FALSE(QFileInfo::exists(pasta + QString::fromLatin1(f))) << f;
    confereSemTrabalho(pasta);
    const QStringList backups = {QStringLiteral("Seg1207.bak"), QStringLiteral("Seg11001.bak"),
                                 QStringLiteral("Seg11007.bak")};
    const QStringList novos = {QStringLiteral("Con000.mdb"), QStringLiteral("Con001.mdb"),
                               QStringLiteral("Con007.mdb")};
    QStringList sistema;
    for (const migracao::TabelaSistema &t : migracao::TabelasSistema)
        sistema << QString::fromLatin1(t.nome);
    for (int i = 0; i < novos.size(); ++i) {
        if (!velhos.contains(novos[i])) {
            EXPECT_FALSE(QFileInfo::exists(pasta + backups[i])) << backups[i].toStdString();
            continue;
        }
        EXPECT_EQ(bytesDe(pasta + backups[i]), velhos.value(novos[i])) << backups[i].toStdString();
        // The system carries its four tables; a condominium every table.
        confereChegada(pasta + backups[i], pasta + novos[i], i == 0 ? sistema : QStringList());
        EXPECT_EQ(qvtest::integrityCheck(pasta + novos[i]), QStringLiteral("ok"));
    }
}

struct MigracaoFixture : ::testing::Test
{
    qvtest::ProgramFolder folder{qvtest::ProgramFolder::Empty};
    QMap<QString, QByteArray> velhos; // the old files as they were

    void SetUp() override
    {
        Reinicia_Variaveis();
        gPath = folder.path();
        gConexaoSistema = folder.systemConnection();
        ASSERT_TRUE(montaInstalacaoAnterior(folder));
        for (const char *f : {"Con000.mdb", "Con001.mdb", "Con007.mdb"})
            velhos[QString::fromLatin1(f)] = bytes(QString::fromLatin1(f));
    }

    qint64 count(const QString &arquivo, const QString &sql) const
    {
        db::Connection c(db::connectionString(folder.path(), arquivo, QString()));
        return c.scalar(sql).toLongLong();
    }
    QString text(const QString &arquivo, const QString &sql) const
    {
        db::Connection c(db::connectionString(folder.path(), arquivo, QString()));
        return c.scalar(sql).toString();
    }
    QByteArray bytes(const QString &arquivo) const { return bytesDe(folder.file(arquivo)); }

    void confereMigracaoCompleta() const { confereMigrada(folder.path(), velhos); }
};

// Every table the migration copies is in the new version's empty files, or
// its old rows could not be carried.
TEST(MigracaoModelos, TheNewFilesCarryEveryTableTheMigrationCopies)
{
    const auto temTabela = [](const QString &arquivo, const QString &tabela) {
        db::Connection c(db::connectionString(qvtest::appDir(), arquivo, QString()));
        return c.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' "
                                       "AND name = ? COLLATE NOCASE"),
                        {tabela})
                   .toInt()
               == 1;
    };
    for (const migracao::TabelaSistema &t : migracao::TabelasSistema)
        EXPECT_TRUE(temTabela(QStringLiteral("Razozoz.mdb"), QString::fromLatin1(t.nome)))
            << t.nome;
    for (const char *t : migracao::TabelasCondominio)
        EXPECT_TRUE(temTabela(QStringLiteral("Matrix.mdb"), QString::fromLatin1(t))) << t;
}

TEST_F(MigracaoFixture, CarriesEveryDatabaseAndKeepsBackups)
{
    Migracao m(folder.path());
    ASSERT_TRUE(m.pendente());
    QList<int> progresso;
    m.progresso = [&](int v) { progresso << v; };
    ASSERT_TRUE(m.executa()) << m.erro().toStdString();

    EXPECT_EQ(m.migrados(), (QList<int>{1, 7}));
    EXPECT_FALSE(m.pendente());
    confereMigracaoCompleta();

    // The system: users and condominiums once, the new file's own states.
    EXPECT_EQ(count("Con000.mdb", "SELECT count(*) FROM Usuarios"), 2);
    EXPECT_EQ(count("Con000.mdb", "SELECT count(*) FROM Clientes"), 3);
    EXPECT_EQ(count("Con000.mdb", "SELECT count(*) FROM Eventos"), 3);
    EXPECT_EQ(text("Con000.mdb", "SELECT nome FROM Clientes WHERE codigo = 7"),
              QStringLiteral("Ed. D'Ávila"));
    EXPECT_EQ(count("Con000.mdb", "SELECT count(*) FROM Estados"), 27);

    // A condominium: its rows, its receipt keys, its own settings rows.
    EXPECT_EQ(text("Con007.mdb", "SELECT nome FROM Aptos WHERE codigo = '000101'"),
              QStringLiteral("Condômino 007 A"));
    EXPECT_EQ(count("Con007.mdb", "SELECT codauto FROM Recibos WHERE codigo = '000042'"), 42);
    // A receipt column the previous version lacked stays empty.
    EXPECT_EQ(text("Con007.mdb", "SELECT quote(Tipbolbco) FROM Recibos WHERE codauto = 42"),
              QStringLiteral("NULL"));
    EXPECT_EQ(count("Con007.mdb", "SELECT count(*) FROM Parametros"), 1);
    EXPECT_EQ(text("Con007.mdb", "SELECT fnreci FROM Parametros"), QStringLiteral("000042"));
    EXPECT_EQ(count("Con007.mdb", "SELECT count(*) FROM Padrao"), 1);
    EXPECT_EQ(text("Con007.mdb", "SELECT L0 FROM Padrao"), QStringLiteral("Assembleia 007"));
    EXPECT_EQ(count("Con007.mdb", "SELECT count(*) FROM RBalRec"), 1);
    EXPECT_EQ(text("Con007.mdb", "SELECT histlan FROM MovEnt"), QStringLiteral("Entrada 007"));
    EXPECT_EQ(text("Con007.mdb", "SELECT histlan FROM MovSai"), QStringLiteral("Saída 007"));
    // Columns the previous version lacked take their defaults.
    EXPECT_EQ(text("Con007.mdb", "SELECT quote(spo) FROM RBalancete"), QStringLiteral("0"));
    // Tables the previous version did not have stay as the new version brings them.
    EXPECT_EQ(count("Con007.mdb", "SELECT count(*) FROM Mov09"), 0);
    // A receipt written after the migration takes the next key.
    {
        db::Connection c(db::connectionString(folder.path(), "Con007.mdb", QString()));
        c.exec(QStringLiteral("INSERT INTO Recibos (codigo) VALUES ('000043')"));
        EXPECT_EQ(c.lastInsertId(), 43);
    }
    ASSERT_FALSE(progresso.isEmpty());
    EXPECT_EQ(progresso.last(), 100);
}

// The new version's databases in the program folder, apart from the data
// folder: the run upgrades and backs up in the data folder, reads the models
// where they are installed and leaves them there; once done, it is not
// offered again although the models stay.
TEST_F(MigracaoFixture, ModelsInTheProgramFolderUpgradeTheDataFolderAndStayAsInstalled)
{
    qvtest::ProgramFolder programa(qvtest::ProgramFolder::Empty);
    QMap<QString, QByteArray> modelos;
    for (const QString &f : {QStringLiteral("Razozoz.mdb"), QStringLiteral("Matrix.mdb")}) {
        modelos[f] = bytes(f);
        ASSERT_TRUE(QFile::rename(folder.file(f), programa.file(f)));
    }
    Migracao m(folder.path(), programa.path());
    ASSERT_TRUE(m.pendente());
    ASSERT_TRUE(m.executa()) << m.erro().toStdString();
    EXPECT_EQ(m.migrados(), (QList<int>{1, 7}));
    confereMigracaoCompleta();
    EXPECT_EQ(text("Con007.mdb", "SELECT nome FROM Aptos WHERE codigo = '000101'"),
              QStringLiteral("Condômino 007 A"));
    for (auto it = modelos.cbegin(); it != modelos.cend(); ++it)
        EXPECT_EQ(bytesDe(programa.file(it.key())), it.value()) << it.key().toStdString();
    EXPECT_EQ(QDir(programa.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{QStringLiteral("Matrix.mdb"), QStringLiteral("Razozoz.mdb")}));
    EXPECT_FALSE(Migracao(folder.path(), programa.path()).pendente());
}

TEST_F(MigracaoFixture, OldTablesWithFewerColumnsOrMissingAreCarriedAsTheyCan)
{
    {
        // No vehicle makes at all in this older file.
        db::Connection c(db::connectionString(folder.path(), "Con001.mdb", QString()));
        c.execRaw(QStringLiteral("DROP TABLE Tpveiculos"));
        // An entry without its amount: the new column requires one, 0 by default.
        c.execRaw(QStringLiteral("INSERT INTO Mov08 (codauto, datalan, histlan) VALUES (3, "
                                 "'2008-02-01', 'Sem valor')"));
    }
    Migracao m(folder.path());
    ASSERT_TRUE(m.executa()) << m.erro().toStdString();
    // The blocks of the previous version had no description.
    EXPECT_EQ(count("Con001.mdb", "SELECT Grupo FROM Grupos WHERE codgrupo = '01'"), 1);
    EXPECT_EQ(text("Con001.mdb", "SELECT Descri IS NULL FROM Grupos WHERE codgrupo = '01'"),
              QStringLiteral("1"));
    EXPECT_EQ(count("Con001.mdb", "SELECT count(*) FROM Tpveiculos"), 0);
    EXPECT_EQ(text("Con001.mdb", "SELECT quote(vlrlan) FROM Mov08 WHERE codauto = 3"),
              QStringLiteral("0"));
    EXPECT_EQ(count("Con007.mdb", "SELECT count(*) FROM Tpveiculos"), 2);
}

TEST_F(MigracaoFixture, AColumnTheNewVersionLacksStopsWithItsNameAndLosesNothing)
{
    {
        db::Connection c(db::connectionString(folder.path(), "Con007.mdb", QString()));
        c.execRaw(QStringLiteral("ALTER TABLE Aptos ADD COLUMN apelido TEXT"));
    }
    const QByteArray velho7 = bytes(QStringLiteral("Con007.mdb"));
    Migracao m(folder.path());
    EXPECT_FALSE(m.executa());
    EXPECT_TRUE(m.erro().contains(QStringLiteral("apelido"))) << m.erro().toStdString();
    EXPECT_TRUE(m.erro().contains(QStringLiteral("Aptos")));
    EXPECT_TRUE(m.erro().contains(QStringLiteral("Con007.mdb")));
    EXPECT_EQ(bytes(QStringLiteral("Con007.mdb")), velho7);
    EXPECT_EQ(bytes(QStringLiteral("Con000.mdb")), velhos[QStringLiteral("Con000.mdb")]);
    EXPECT_EQ(bytes(QStringLiteral("Con001.mdb")), velhos[QStringLiteral("Con001.mdb")]);
    EXPECT_TRUE(m.pendente());
    confereSemTrabalho(folder.path());

    // Put right, the run goes on with what is left and duplicates nothing.
    {
        db::Connection c(db::connectionString(folder.path(), "Con007.mdb", QString()));
        c.execRaw(QStringLiteral("ALTER TABLE Aptos DROP COLUMN apelido"));
    }
    velhos[QStringLiteral("Con007.mdb")] = bytes(QStringLiteral("Con007.mdb"));
    Migracao de_novo(folder.path());
    ASSERT_TRUE(de_novo.executa()) << de_novo.erro().toStdString();
    EXPECT_EQ(de_novo.migrados(), (QList<int>{1, 7}));
    confereMigracaoCompleta();
    EXPECT_EQ(count("Con000.mdb", "SELECT count(*) FROM Usuarios"), 2);
    EXPECT_EQ(count("Con001.mdb", "SELECT count(*) FROM Padrao"), 1);
    EXPECT_EQ(count("Con001.mdb", "SELECT count(*) FROM Aptos"), 2);
    EXPECT_EQ(count("Con007.mdb", "SELECT count(*) FROM Aptos"), 2);
}

TEST_F(MigracaoFixture, AFailedFileStepIsRetriedOrStopsTheRunWithEveryFileWhole)
{
    // A folder in the way of the second condominium's backup.
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("Seg11007.bak/x")));
    Migracao m(folder.path());
    QStringList falhas;
    paraNaFalha(m, &falhas);
    EXPECT_FALSE(m.executa());
    ASSERT_EQ(falhas.size(), 1);
    EXPECT_FALSE(falhas[0].contains(QStringLiteral("Erro número"))) << falhas[0].toStdString();
    // Said in words, not in the system's own.
    EXPECT_TRUE(falhas[0].contains(QStringLiteral("Seg11007.bak: existe uma pasta com esse nome")))
        << falhas[0].toStdString();
    EXPECT_TRUE(m.erroMostrado());
    // Condominium 1 was already swapped in: it is put back, byte for byte.
    for (auto it = velhos.cbegin(); it != velhos.cend(); ++it)
        EXPECT_EQ(bytes(it.key()), it.value()) << it.key().toStdString();
    EXPECT_TRUE(folder.exists(QStringLiteral("Razozoz.mdb")));
    EXPECT_FALSE(folder.exists(QStringLiteral("Seg11001.bak")));
    confereSemTrabalho(folder.path());

    // Retry after the folder is gone: the same run goes on.
    Migracao retoma(folder.path());
    int tentativas = 0;
    retoma.falhaArquivo = [&](const QString &) {
        ++tentativas;
        QDir(folder.file(QStringLiteral("Seg11007.bak"))).removeRecursively();
        return migracao::Resposta::TentarDeNovo;
    };
    ASSERT_TRUE(retoma.executa()) << retoma.erro().toStdString();
    EXPECT_EQ(tentativas, 1);
    EXPECT_EQ(retoma.migrados(), (QList<int>{1, 7}));
    confereMigracaoCompleta();
}

// A folder at a work name is told as what it is, by its name: the name is
// taken by a folder, not by a file. The run stops with every file whole and
// leaves the folder as it found it.
TEST_F(MigracaoFixture, AFolderAtAWorkNameIsToldAsAFolder)
{
    for (const char *nome : {"AjRazozoz.mdb.tmp", "Seg1207.bak.tmp"}) {
        SCOPED_TRACE(nome);
        const QString trabalho = QString::fromLatin1(nome);
        ASSERT_TRUE(QDir(folder.path()).mkpath(trabalho + QStringLiteral("/x")));
        Migracao m(folder.path());
        QStringList falhas;
        paraNaFalha(m, &falhas);
        EXPECT_FALSE(m.executa());
        ASSERT_EQ(falhas.size(), 1);
        EXPECT_TRUE(falhas[0].contains(trabalho
                                       + QStringLiteral(": já existe uma pasta com esse "
                                                        "nome")))
            << falhas[0].toStdString();
        EXPECT_FALSE(falhas[0].contains(QStringLiteral("arquivo com esse nome")))
            << falhas[0].toStdString();
        EXPECT_TRUE(folder.exists(trabalho + QStringLiteral("/x")));
        for (auto it = velhos.cbegin(); it != velhos.cend(); ++it)
            EXPECT_EQ(bytes(it.key()), it.value()) << it.key().toStdString();
        ASSERT_TRUE(QDir(folder.file(trabalho)).removeRecursively());
        confereSemTrabalho(folder.path());
    }
}

// What a crash leaves: the folder's files as they are on disk at that
// instant (a work copy in the middle of its copy keeps its journal).
struct Parada
{
};
using Retrato = QMap<QString, QByteArray>;

Retrato retrato(const QString &pasta)
{
    Retrato r;
    for (const QFileInfo &f : QDir(pasta).entryInfoList(QDir::Files | QDir::Hidden))
        r[f.fileName()] = bytesDe(f.absoluteFilePath());
    return r;
}

void restaura(const QString &pasta, const Retrato &r)
{
    for (const QFileInfo &f : QDir(pasta).entryInfoList(QDir::Files | QDir::Hidden))
        QFile::remove(f.absoluteFilePath());
    for (auto it = r.cbegin(); it != r.cend(); ++it) {
        QFile f(pasta + it.key());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(it.value());
    }
}

// The next run, as the window starts it, finishes what a stopped run left:
// once "Razozoz.mdb" is gone the window offers no second run (and clears the
// lock file a run stopped at its very end left).
void terminaComoAJanela(const QString &pasta, const QMap<QString, QByteArray> &velhos)
{
    Migracao retoma(pasta);
    if (retoma.pendente()) {
        ASSERT_TRUE(retoma.executa()) << retoma.erro().toStdString();
    } else {
        retoma.limpaTrava();
    }
    confereMigrada(pasta, velhos);
}

// The run stopped dead (as by a crash or a kill) after each step that
// changes a file, then started again: every old row arrives once and every
// backup holds the old file, wherever it stopped. The steps are shared out
// among a few tests, each stopping at every eighth.
struct MigracaoParada : MigracaoFixture, ::testing::WithParamInterface<int>
{
};
constexpr int PartesDasParadas = 8;

TEST_P(MigracaoParada, ARunStoppedAfterAnyFileStepIsFinishedByTheNextLosingNothing)
{
    // Two condominiums: a stop between their swaps leaves one new and one old.
    // Backups of an earlier upgrade stand where the new ones go.
    for (const char *b : {"Seg1207.bak", "Seg11001.bak", "Seg11007.bak"}) {
        QFile f(folder.file(QString::fromLatin1(b)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("ajuste anterior");
    }
    const Retrato inicial = retrato(folder.path());
    QStringList passos;
    {
        qvtest::ProgramFolder ensaio{qvtest::ProgramFolder::Empty};
        restaura(ensaio.path(), inicial);
        Migracao m(ensaio.path());
        m.aposPasso = [&](const QString &p) { passos << p; };
        ASSERT_TRUE(m.executa()) << m.erro().toStdString();
    }
    // Backups, final renames and the folder's names made durable are among them.
    for (const char *p :
         {"renomeado Seg11001.bak", "renomeado Con001.mdb", "renomeado Con007.mdb",
          "renomeado Seg11001.bak.anterior", "removido Seg11007.bak.anterior",
          "renomeado Seg1207.bak", "renomeado Con000.mdb", "gravado AjMatrix001.mdb.tmp",
          "pasta gravada Con001.mdb", "em cópia AjMatrix007.mdb", "preenchido AjRazozoz.mdb",
          "removido Razozoz.mdb"})
        EXPECT_TRUE(passos.contains(QString::fromUtf8(p))) << p;
    // Every copy is ready before the first old file is touched.
    EXPECT_LT(passos.indexOf(QStringLiteral("preenchido AjMatrix007.mdb")),
              passos.indexOf(QStringLiteral("renomeado Seg11001.bak")));

    for (int parada = GetParam(); parada < passos.size(); parada += PartesDasParadas) {
        SCOPED_TRACE(QStringLiteral("stopped after step %1: %2")
                         .arg(parada)
                         .arg(passos[parada])
                         .toStdString());
        qvtest::ProgramFolder pasta{qvtest::ProgramFolder::Empty};
        restaura(pasta.path(), inicial);
        Retrato naParada;
        try {
            Migracao m(pasta.path());
            int n = 0;
            m.aposPasso = [&](const QString &) {
                if (n++ == parada) {
                    naParada = retrato(pasta.path());
                    throw Parada{};
                }
            };
            m.executa();
            FAIL() << "the run did not come to the step";
        } catch (const Parada &) {
        }
        restaura(pasta.path(), naParada);

        terminaComoAJanela(pasta.path(), inicial);
        if (HasFailure())
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Paradas, MigracaoParada, ::testing::Range(0, PartesDasParadas));

// A system or condominium file that is empty, not a database or damaged is
// refused by name before any file is changed; the work files of an earlier
// run go.
TEST_F(MigracaoFixture, AnEmptyForeignOrDamagedFileIsRefusedByNameBeforeAnythingChanges)
{
    enum Estrago { Vazio, Texto, Danificado };
    const struct
    {
        const char *arquivo;
        Estrago estrago;
    } casos[] = {
        {"Con000.mdb", Vazio},       {"Con000.mdb", Texto}, {"Con000.mdb", Danificado},
        {"Con007.mdb", Vazio},       {"Con007.mdb", Texto}, {"Con007.mdb", Danificado},
        {"Razozoz.mdb", Danificado}, {"Matrix.mdb", Vazio},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(std::string(caso.arquivo) + " " + std::to_string(int(caso.estrago)));
        qvtest::ProgramFolder pasta{qvtest::ProgramFolder::Empty};
        ASSERT_TRUE(montaInstalacaoAnterior(pasta));
        const QString alvo = pasta.file(QString::fromLatin1(caso.arquivo));
        {
            QFile f(alvo);
            if (caso.estrago == Danificado) {
                // The last page of the file overwritten: it opens, its tables do not read.
                ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                ASSERT_TRUE(f.seek(f.size() - 4096));
                f.write(QByteArray(4096, '\xa5'));
            } else {
                ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                if (caso.estrago == Texto)
                    f.write("Relação de condôminos\n");
            }
        }
        // What a crashed run left behind.
        for (const char *f : {"AjRazozoz.mdb", "AjMatrix.mdb", "AjMatrix007.mdb"})
            ASSERT_TRUE(QFile::copy(pasta.file(QStringLiteral("Razozoz.mdb")),
                                    pasta.file(QString::fromLatin1(f))));
        for (const char *f : {"AjRazozoz.mdb-journal", "AjMatrix.mdb-mj1A2B3C9D4"})
            QFile(pasta.file(QString::fromLatin1(f))).open(QIODevice::WriteOnly);

        QMap<QString, QByteArray> antes;
        for (const char *f :
             {"Con000.mdb", "Con001.mdb", "Con007.mdb", "Razozoz.mdb", "Matrix.mdb"})
            antes[QString::fromLatin1(f)] = bytesDe(pasta.file(QString::fromLatin1(f)));

        Migracao m(pasta.path());
        QStringList falhas;
        paraNaFalha(m, &falhas);
        EXPECT_FALSE(m.executa());
        EXPECT_TRUE(m.erro().contains(QString::fromLatin1(caso.arquivo))) << m.erro().toStdString();
        EXPECT_FALSE(m.erro().contains(QStringLiteral("AjMatrix"))) << m.erro().toStdString();
        EXPECT_EQ(falhas, QStringList{m.erro()});
        for (auto it = antes.cbegin(); it != antes.cend(); ++it)
            EXPECT_EQ(bytesDe(pasta.file(it.key())), it.value()) << it.key().toStdString();
        for (const char *f : {"Seg1207.bak", "Seg11001.bak", "Seg11007.bak"})
            EXPECT_FALSE(QFileInfo::exists(pasta.file(QString::fromLatin1(f)))) << f;
        confereSemTrabalho(pasta.path());
        EXPECT_TRUE(m.pendente());
    }
}

// A condominium file another station holds is named in the message (not the
// work copy), and the run goes on once it is free.
TEST_F(MigracaoFixture, AFileInUseIsNamedAndTheRunGoesOnWhenItIsFree)
{
    auto outra = std::make_unique<db::Connection>(
        db::connectionString(folder.path(), QStringLiteral("Con007.mdb"), QString()));
    outra->execRaw(QStringLiteral("BEGIN EXCLUSIVE"));
    Migracao m(folder.path());
    QStringList falhas;
    m.falhaArquivo = [&](const QString &msg) {
        falhas << msg;
        outra.reset();
        return migracao::Resposta::TentarDeNovo;
    };
    ASSERT_TRUE(m.executa()) << m.erro().toStdString();
    ASSERT_EQ(falhas.size(), 1);
    EXPECT_TRUE(falhas[0].contains(QStringLiteral("Con007.mdb"))) << falhas[0].toStdString();
    EXPECT_TRUE(falhas[0].contains(QStringLiteral("em uso"))) << falhas[0].toStdString();
    EXPECT_FALSE(falhas[0].contains(QStringLiteral("AjMatrix"))) << falhas[0].toStdString();
    confereMigracaoCompleta();
}

// Taken by another station while its rows are being copied (after the check
// at the start), the old file is the one named; the run stops and a later
// one finishes it.
TEST_F(MigracaoFixture, AFileTakenDuringItsCopyIsNamedNotTheWorkCopy)
{
    std::unique_ptr<db::Connection> outra;
    Migracao m(folder.path());
    m.aposPasso = [&](const QString &passo) {
        if (passo == QStringLiteral("pasta gravada AjMatrix007.mdb") && !outra) {
            outra = std::make_unique<db::Connection>(
                db::connectionString(folder.path(), QStringLiteral("Con007.mdb"), QString()));
            outra->execRaw(QStringLiteral("BEGIN EXCLUSIVE"));
        }
    };
    EXPECT_FALSE(m.executa());
    ASSERT_TRUE(outra);
    EXPECT_TRUE(m.erro().contains(QStringLiteral("Con007.mdb está em uso")))
        << m.erro().toStdString();
    EXPECT_FALSE(m.erro().contains(QStringLiteral("AjMatrix"))) << m.erro().toStdString();
    outra.reset();
    confereSemTrabalho(folder.path());
    for (auto it = velhos.cbegin(); it != velhos.cend(); ++it)
        EXPECT_EQ(bytes(it.key()), it.value()) << it.key().toStdString();

    Migracao de_novo(folder.path());
    ASSERT_TRUE(de_novo.executa()) << de_novo.erro().toStdString();
    EXPECT_EQ(de_novo.migrados(), (QList<int>{1, 7}));
    confereMigracaoCompleta();
}

TEST_F(MigracaoFixture, HiddenRepairMovesTheEmailIntoTheInternalCodeInOneStep)
{
    Migracao m(folder.path());
    ASSERT_TRUE(m.executa()) << m.erro().toStdString();
    EXPECT_TRUE(migracao::VinculaEmailCodigoInterno(folder.path(), gConexaoSistema, 1));
    EXPECT_EQ(text("Con001.mdb", "SELECT codinterno || '|' || emailpro FROM Aptos WHERE "
                                 "codigo = '000101'"),
              QStringLiteral("a@b.c|"));
    EXPECT_EQ(text("Con001.mdb", "SELECT codinterno FROM Aptos WHERE codigo = '000102'"),
              QString());

    // An e-mail longer than the code holds: nothing changes in any unit.
    {
        db::Connection c(db::connectionString(folder.path(), "Con007.mdb", QString()));
        c.exec(QStringLiteral("INSERT INTO Aptos (codigo, nome, codinterno, emailpro) VALUES "
                              "('000103', 'C', 'X8', 'sindico@condominio.com')"));
    }
    EXPECT_FALSE(migracao::VinculaEmailCodigoInterno(folder.path(), gConexaoSistema, 7));
    EXPECT_EQ(text("Con007.mdb", "SELECT group_concat(codinterno, ',') FROM (SELECT codinterno "
                                 "FROM Aptos ORDER BY codigo)"),
              QStringLiteral(",X9,X8"));
    // Not registered, or registered without a file: refused, no file made.
    EXPECT_FALSE(migracao::VinculaEmailCodigoInterno(folder.path(), gConexaoSistema, 3));
    EXPECT_FALSE(migracao::VinculaEmailCodigoInterno(folder.path(), gConexaoSistema, 9));
    EXPECT_FALSE(folder.exists(QStringLiteral("Con009.mdb")));
}

TEST_F(MigracaoFixture, WindowRunsOnceAndIsDoneAfterwards)
{
    ui::ScriptedResponder respostas;
    {
        frmAjuste janela;
        ASSERT_TRUE(janela.cmdAjuste->isEnabled());
        EXPECT_EQ(janela.cmdAjuste->text(), QStringLiteral("Ajuste Versão 1.9.0 Janeiro/2008"));
        janela.cmdAjuste->click();
        EXPECT_EQ(respostas.texts(), QStringList{QStringLiteral("Ajuste Finalizado !")});
        EXPECT_EQ(respostas.shown().last().title, QStringLiteral("Atenção"));
    }
    respostas.clear();
    frmAjuste outra;
    EXPECT_EQ(respostas.texts(), QStringList{QStringLiteral("Este ajuste já foi feito !")});
    EXPECT_FALSE(outra.cmdAjuste->isEnabled());
    EXPECT_EQ(outra.lbl1->text(), QStringLiteral("Ajuste já Efetuado !"));
}

// The window of an office whose data lies apart from the program: it
// upgrades the data folder with the models where they are installed, and the
// program folder keeps only them.
TEST_F(MigracaoFixture, WindowUpgradesTheDataFolderApartFromTheProgram)
{
    qvtest::ProgramFolder programa(qvtest::ProgramFolder::Empty);
    for (const QString &f : {QStringLiteral("Razozoz.mdb"), QStringLiteral("Matrix.mdb")})
        ASSERT_TRUE(QFile::rename(folder.file(f), programa.file(f)));
    gPath = programa.path();
    gPathDados = folder.path();
    // A step that fails is offered again; this run gives up at the first.
    ui::ScriptedResponder respostas({ui::Answer::Cancel});
    {
        frmAjuste janela;
        ASSERT_TRUE(janela.cmdAjuste->isEnabled()) << respostas.texts().join(u'|').toStdString();
        janela.cmdAjuste->click();
        EXPECT_EQ(respostas.texts(), QStringList{QStringLiteral("Ajuste Finalizado !")});
    }
    confereMigracaoCompleta();
    EXPECT_EQ(QDir(programa.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{QStringLiteral("Matrix.mdb"), QStringLiteral("Razozoz.mdb")}));
    Reinicia_Variaveis();
}

// Rows the new rules refuse, and tables whose old columns they lack, in the
// hand-written old installation: each defect alone, then all at once.
struct Defeito
{
    const char *arquivo;
    const char *sql;
    // How the message names what was refused, after the file and table line.
    const char *tabela;
    const char *linha;
};

const Defeito Defeitos[] = {
    // Two stations saved unit 000101 at once.
    {"Con001.mdb", "INSERT INTO Aptos (codigo, nome, codauto) VALUES ('000101', 'Repetida', 16)",
     "Con001.mdb, tabela Aptos:",
     "codigo 000101, codauto 16: codigo repetido (já é o da linha de codauto 12)"},
    // Two companies with code 15; a staff member works for the second.
    {"Con001.mdb",
     "INSERT INTO PJuridica VALUES (20, 15, 'Alfa', '1', ''), (21, 15, 'Beta', '2', ''); "
     "INSERT INTO Mobra VALUES (2, 'Porteiro', '', '2', 21)",
     "Con001.mdb, tabela PJuridica:",
     "codigo 15, codauto 21: codigo repetido (já é o da linha de codauto 20)"},
    // A unit name of 43 characters, accented.
    {"Con001.mdb",
     "INSERT INTO Aptos (codigo, nome, codauto) VALUES ('000103', "
     "'Condomínio Residencial Jardim das Águas Cla', 17)",
     "Con001.mdb, tabela Aptos:",
     "codigo 000103, codauto 17: nome com 43 caracteres (no máximo 40)"},
    {"Con001.mdb", "INSERT INTO Aptos (codigo, nome, codauto) VALUES (NULL, 'Sem código', 18)",
     "Con001.mdb, tabela Aptos:",
     "codigo (em branco), codauto 18: codigo em branco (é obrigatório)"},
    {"Con001.mdb", "INSERT INTO Contas VALUES (100, 'Banco', 'Centro', '1')",
     "Con001.mdb, tabela Contas:", "codigo 100: codigo igual a 100 (deve estar entre 1 e 99)"},
    // A NUL inside a name that the width rule would take for a short one.
    {"Con001.mdb",
     "INSERT INTO Aptos (codigo, nome, codauto) VALUES ('000106', 'Ana' || char(0) || "
     "'Maria da Silva Pereira Souza Lima Costa Neto', 20)",
     "Con001.mdb, tabela Aptos:",
     "codigo 000106, codauto 20: nome com um caractere nulo no meio do texto"},
    // The second condominium: an unexpected column, and a row of the same
    // table the new rules refuse (listed beside it, not on the next run), an
    // old MovEnt of its own.
    {"Con007.mdb", "ALTER TABLE Aptos ADD COLUMN apelido TEXT",
     "Con007.mdb, tabela Aptos: a coluna apelido não existe na nova versão", nullptr},
    {"Con007.mdb",
     "INSERT INTO Aptos (codigo, nome, codauto) VALUES ('000109', "
     "'Condomínio Residencial Jardim das Águas Clar', 19)",
     "Con007.mdb, tabela Aptos:",
     "codigo 000109, codauto 19: nome com 44 caracteres (no máximo 40)"},
    {"Con007.mdb",
     "DROP TABLE MovEnt; CREATE TABLE MovEnt (codigo INTEGER PRIMARY KEY, data TEXT, "
     "valor INTEGER, historico TEXT); INSERT INTO MovEnt VALUES (1, '2007-12-01', 5, 'Entrada')",
     "Con007.mdb, tabela MovEnt: as colunas codigo, data, valor, historico não existem na nova "
     "versão",
     nullptr},
    // The system database: a user name longer than the new column.
    {"Con000.mdb", "INSERT INTO Usuarios (codigo, nome) VALUES (3, 'Maria Aparecida Souza')",
     "Con000.mdb, tabela Usuarios:", "codigo 3: nome com 21 caracteres (no máximo 20)"},
};

void aplica(const qvtest::ProgramFolder &pasta, const Defeito &d)
{
    db::Connection c(db::connectionString(pasta.path(), QString::fromLatin1(d.arquivo), QString()));
    for (const QString &sql : QString::fromUtf8(d.sql).split(QStringLiteral("; ")))
        c.execRaw(sql);
}

// Refused before anything changed: every file as it was, no work file, the
// run still to be done, and the message naming each defect.
void confereRecusa(const qvtest::ProgramFolder &pasta, const Migracao &m,
                   const QMap<QString, QByteArray> &antes, const QList<const Defeito *> &defeitos)
{
    for (auto it = antes.cbegin(); it != antes.cend(); ++it)
        EXPECT_EQ(bytesDe(pasta.file(it.key())), it.value()) << it.key().toStdString();
    for (const char *f : {"Seg1207.bak", "Seg11001.bak", "Seg11007.bak"})
        EXPECT_FALSE(pasta.exists(QString::fromLatin1(f))) << f;
    confereSemTrabalho(pasta.path());
    EXPECT_TRUE(m.pendente());
    EXPECT_EQ(m.recusas().size(), defeitos.size());
    const QString erro = m.erro();
    EXPECT_TRUE(erro.contains(QStringLiteral("Nenhum arquivo foi alterado"))) << erro.toStdString();
    for (const Defeito *d : defeitos) {
        const QString linha =
            d->linha ? QStringLiteral("\n    ") + QString::fromUtf8(d->linha) : QString();
        EXPECT_TRUE(erro.contains(QString::fromUtf8(d->tabela))) << erro.toStdString();
        EXPECT_TRUE(erro.contains(linha)) << d->linha << "\n" << erro.toStdString();
    }
}

QMap<QString, QByteArray> bytesDaPasta(const qvtest::ProgramFolder &pasta)
{
    QMap<QString, QByteArray> b;
    for (const char *f : {"Con000.mdb", "Con001.mdb", "Con007.mdb", "Razozoz.mdb", "Matrix.mdb"})
        b[QString::fromLatin1(f)] = bytesDe(pasta.file(QString::fromLatin1(f)));
    return b;
}

TEST(MigracaoRecusas, EachRowOrTableTheNewVersionRefusesStopsTheRunBeforeAnyFileChanges)
{
    for (const Defeito &d : Defeitos) {
        SCOPED_TRACE(d.sql);
        qvtest::ProgramFolder pasta{qvtest::ProgramFolder::Empty};
        ASSERT_TRUE(montaInstalacaoAnterior(pasta));
        aplica(pasta, d);
        const auto antes = bytesDaPasta(pasta);
        Migracao m(pasta.path());
        EXPECT_FALSE(m.executa());
        confereRecusa(pasta, m, antes, {&d});
    }
}

TEST(MigracaoRecusas, EveryRefusalOfEveryFileIsListedInOneMessageAndTheMendedRunCarriesAll)
{
    qvtest::ProgramFolder pasta{qvtest::ProgramFolder::Empty};
    ASSERT_TRUE(montaInstalacaoAnterior(pasta));
    QList<const Defeito *> todos;
    for (const Defeito &d : Defeitos) {
        aplica(pasta, d);
        todos << &d;
    }
    const auto antes = bytesDaPasta(pasta);
    Migracao m(pasta.path());
    QStringList falhas;
    paraNaFalha(m, &falhas);
    EXPECT_FALSE(m.executa());
    EXPECT_TRUE(falhas.isEmpty());
    EXPECT_FALSE(m.erroMostrado());
    confereRecusa(pasta, m, antes, todos);
    // By file and table: the two refused units under one heading.
    EXPECT_EQ(m.erro().count(QStringLiteral("Con001.mdb, tabela Aptos:")), 1);

    // The office mends the rows in the previous version; the next run carries
    // every row, none dropped.
    {
        db::Connection c(db::connectionString(pasta.path(), "Con001.mdb", QString()));
        c.execRaw(QStringLiteral("UPDATE Aptos SET codigo = '000104' WHERE codauto = 16"));
        c.execRaw(QStringLiteral("UPDATE Aptos SET nome = substr(nome, 1, 40) WHERE codauto = 17"));
        c.execRaw(QStringLiteral("UPDATE Aptos SET codigo = '000105' WHERE codauto = 18"));
        c.execRaw(QStringLiteral("UPDATE PJuridica SET codigo = 16 WHERE codauto = 21"));
        c.execRaw(QStringLiteral("UPDATE Contas SET codigo = 10 WHERE codigo = 100"));
        c.execRaw(QStringLiteral("UPDATE Aptos SET nome = 'Ana Maria' WHERE codauto = 20"));
    }
    {
        db::Connection c(db::connectionString(pasta.path(), "Con007.mdb", QString()));
        c.execRaw(QStringLiteral("ALTER TABLE Aptos DROP COLUMN apelido"));
        c.execRaw(QStringLiteral("UPDATE Aptos SET nome = 'Jardim das Águas' WHERE codauto = 19"));
        c.execRaw(QStringLiteral("DROP TABLE MovEnt"));
    }
    {
        db::Connection c(db::connectionString(pasta.path(), "Con000.mdb", QString()));
        c.execRaw(QStringLiteral("UPDATE Usuarios SET nome = 'Maria A. Souza' WHERE codigo = 3"));
    }
    const QMap<QString, QByteArray> emendados = bytesDaPasta(pasta);
    Migracao de_novo(pasta.path());
    ASSERT_TRUE(de_novo.executa()) << de_novo.erro().toStdString();
    confereMigrada(pasta.path(), emendados);
    db::Connection c(db::connectionString(pasta.path(), "Con001.mdb", QString()));
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM Aptos")).toInt(), 6);
    // The staff member still finds the company it works for.
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT p.nome FROM Mobra m JOIN PJuridica p ON "
                                      "p.codauto = m.CodEmAp WHERE m.codigo = 2"))
                  .toString(),
              QStringLiteral("Beta"));
}

TEST(MigracaoRecusas, ALongListShowsItsFirstRowsAndHowManyMore)
{
    qvtest::ProgramFolder pasta{qvtest::ProgramFolder::Empty};
    ASSERT_TRUE(montaInstalacaoAnterior(pasta));
    {
        db::Connection c(db::connectionString(pasta.path(), "Con007.mdb", QString()));
        for (int i = 0; i < 35; ++i)
            c.exec(QStringLiteral("INSERT INTO Moradores (nome, codap) VALUES (?, '000101')"),
                   {QStringLiteral("Morador de nome muito comprido número %1").arg(i, 3)});
    }
    Migracao m(pasta.path());
    EXPECT_FALSE(m.executa());
    EXPECT_EQ(m.recusas().size(), 35);
    EXPECT_EQ(m.erro().count(QStringLiteral("caracteres (no máximo 40)")), 20);
    EXPECT_TRUE(m.erro().contains(QStringLiteral("... e mais 15,"))) << m.erro().toStdString();
}

// A wrapper over the engine's file layer that records the name of every file
// it opens, to see what a run writes beside its databases.
struct RegistroArquivos
{
    static inline sqlite3_vfs *original = nullptr;
    static inline QStringList abertos;
    sqlite3_vfs vfs{};

    static int abre(sqlite3_vfs *, const char *nome, sqlite3_file *f, int flags, int *saida)
    {
        if (nome)
            abertos << QFileInfo(QString::fromUtf8(nome)).fileName();
        return original->xOpen(original, nome, f, flags, saida);
    }
    RegistroArquivos()
    {
        original = sqlite3_vfs_find(nullptr);
        vfs = *original;
        vfs.zName = "registro";
        vfs.pAppData = original->pAppData;
        vfs.xOpen = &abre;
        abertos.clear();
        sqlite3_vfs_register(&vfs, 1);
    }
    ~RegistroArquivos()
    {
        sqlite3_vfs_unregister(&vfs);
        sqlite3_vfs_register(original, 1);
    }
};

// The old files are read only: the copy's transaction holds the work copy
// alone, so the engine never writes a super-journal a kill could leave behind.
// Nor a journal under a work copy's fixed name, which another run's copy of
// that name would take for its own: the copy's journal stays in memory.
TEST_F(MigracaoFixture, TheOldFilesAreReadWithoutASuperJournal)
{
    RegistroArquivos registro;
    Migracao m(folder.path());
    ASSERT_TRUE(m.executa()) << m.erro().toStdString();
    ASSERT_TRUE(RegistroArquivos::abertos.contains(QStringLiteral("AjMatrix007.mdb")));
    for (const QString &nome : RegistroArquivos::abertos)
        EXPECT_FALSE(nome.contains(QStringLiteral("-mj"))) << nome.toStdString();
    for (const char *f :
         {"Con000.mdb-journal", "Con001.mdb-journal", "Con007.mdb-journal", "AjRazozoz.mdb-journal",
          "AjMatrix001.mdb-journal", "AjMatrix007.mdb-journal"})
        EXPECT_FALSE(RegistroArquivos::abertos.contains(QString::fromLatin1(f))) << f;
}

// A pipe another account of the folder's group puts under an old file's
// journal name just before the run reads that file would keep the engine (its
// check for a journal left) waiting for good: the run is refused in words at
// once, and the old files stay as they were. The run goes in a step of its
// own, whose answer is waited for up to the suite's bound.
TEST_F(MigracaoFixture, APipeUnderAnOldFilesJournalNameIsRefusedInWords)
{
    static QByteArray diario;
    diario = QFile::encodeName(folder.file(QStringLiteral("Con001.mdb-journal")));
    qvtest::ForkedStep run([this](QString *texto) {
        db::setWholeFileHook([](db::WholeFileStep step, const QString &arquivo) {
            if (step == db::WholeFileStep::Opening && arquivo.endsWith(QLatin1String("Con001.mdb")))
                ::mkfifo(diario.constData(), 0666);
            return 0;
        });
        Migracao m(folder.path());
        *texto = m.executa() ? QStringLiteral("executado") : m.erro();
        return 0;
    });
    run.release();
    const qvtest::ForkedStep::Answer a = run.answer();
    EXPECT_FALSE(a.timedOut) << "the run waited on the journal's name";
    EXPECT_TRUE(a.text.contains(QStringLiteral(
        "Não foi possível abrir Con001.mdb: o diário Con001.mdb-journal está no caminho do banco "
        "de dados (o nome não é um arquivo comum, e sim um canal de comunicação (pipe)); "
        "remova-o ou peça a quem o pôs ali que o remova.")))
        << a.text.toStdString();
    struct stat st;
    ASSERT_EQ(::lstat(diario.constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(::unlink(diario.constData()), 0);
    for (auto it = velhos.cbegin(); it != velhos.cend(); ++it)
        EXPECT_EQ(bytes(it.key()), it.value()) << it.key().toStdString();
}

// What a stopped run may have left, and what only looks like it.
TEST(MigracaoTrabalho, OnlyTheNamesARunWritesAreWorkFiles)
{
    for (const char *f : {"AjRazozoz.mdb", "AjMatrix.mdb", "AjMatrix007.mdb",
                          "AjMatrix007.mdb-journal", "AjMatrix.mdb-mj1A2B3C9D4",
                          "AjRazozoz.mdb-mj00FF009AB", "AjMatrix001.mdb.tmp", "Seg11007.bak.tmp",
                          "Seg1207.bak.tmp", "AjMatrix007.mdb.0badc0de", "AjRazozoz.mdb.12345678"})
        EXPECT_TRUE(migracao::ArquivoDeTrabalho(QString::fromLatin1(f))) << f;
    for (const char *f :
         {"Con000.mdb", "Con007.mdb", "Con007.mdb-journal", "Con007.mdb-mj1A2B3C9D4", "Razozoz.mdb",
          "Matrix.mdb", "Seg11007.bak", "Seg1207.bak", "AjMatrix7.mdb", "AjMatrix007.mdb.bak",
          "xAjMatrix.mdb", "AjMatrix.mdb-mj1A2B3C9D", "AjMatrix.mdb-mj1A2B3C8D4", "ajmatrix.mdb",
          "AjMatrix.mdb-journal.orfao", "AjMatrix007.mdb.0badc0d", "Con007.mdb.0badc0de"})
        EXPECT_FALSE(migracao::ArquivoDeTrabalho(QString::fromLatin1(f))) << f;
}

TEST_F(MigracaoFixture, WindowShowsARefusalOnceAndAStoppedStepOnce)
{
    {
        db::Connection c(db::connectionString(folder.path(), "Con007.mdb", QString()));
        c.execRaw(QStringLiteral("ALTER TABLE Aptos ADD COLUMN apelido TEXT"));
    }
    {
        ui::ScriptedResponder respostas;
        frmAjuste janela;
        janela.cmdAjuste->click();
        ASSERT_EQ(respostas.shown().size(), 1);
        EXPECT_TRUE(respostas.texts()[0].contains(
            QStringLiteral("Con007.mdb, tabela Aptos: a coluna apelido não existe")))
            << respostas.texts()[0].toStdString();
        EXPECT_TRUE(janela.cmdAjuste->isEnabled());
    }
    {
        db::Connection c(db::connectionString(folder.path(), "Con007.mdb", QString()));
        c.execRaw(QStringLiteral("ALTER TABLE Aptos DROP COLUMN apelido"));
    }
    // A step that fails, answered "Cancelar": its message is the only one.
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("Seg11007.bak/x")));
    ui::ScriptedResponder respostas({ui::Answer::Cancel});
    frmAjuste janela;
    janela.cmdAjuste->click();
    ASSERT_EQ(respostas.shown().size(), 1) << respostas.texts().join(u'\n').toStdString();
    EXPECT_TRUE(respostas.texts()[0].contains(QStringLiteral("Seg11007.bak")));
    EXPECT_EQ(respostas.shown()[0].buttons, ui::Buttons::RetryCancel);
    EXPECT_EQ(respostas.unexpected(), 0);
}

} // namespace

// A table the new version lacks: empty, it is passed over; with rows, the run
// stops naming it and the old file keeps them.
TEST_F(MigracaoFixture, AnOldTableWithRowsTheNewVersionLacksStopsTheRun)
{
    {
        db::Connection c(db::connectionString(folder.path(), "Con001.mdb", QString()));
        c.execRaw(QStringLiteral("CREATE TABLE Vazia (x TEXT)"));
    }
    {
        db::Connection c(db::connectionString(folder.path(), "Con007.mdb", QString()));
        c.execRaw(QStringLiteral("CREATE TABLE Antiga (x TEXT)"));
        c.exec(QStringLiteral("INSERT INTO Antiga VALUES ('guardar')"));
    }
    const QByteArray velho7 = bytes(QStringLiteral("Con007.mdb"));
    Migracao m(folder.path());
    EXPECT_FALSE(m.executa());
    EXPECT_TRUE(m.erro().contains(QStringLiteral("Antiga"))) << m.erro().toStdString();
    EXPECT_FALSE(m.erro().contains(QStringLiteral("Vazia")));
    EXPECT_EQ(bytes(QStringLiteral("Con007.mdb")), velho7);
    EXPECT_TRUE(m.pendente());
    EXPECT_FALSE(folder.exists(QStringLiteral("AjRazozoz.mdb")));
}

namespace {

// Backups of an earlier upgrade, each with a content of its own.
const QStringList BackupsAnteriores = {
    QStringLiteral("Seg1207.bak"), QStringLiteral("Seg11001.bak"), QStringLiteral("Seg11007.bak")};

void criaBackupsAnteriores(const qvtest::ProgramFolder &pasta)
{
    for (const QString &b : BackupsAnteriores) {
        QFile f(pasta.file(b));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("cópia de segurança do ajuste anterior: " + b.toUtf8());
    }
}

// Every file in the folder, by name, with its bytes.
QMap<QString, QByteArray> tudoDe(const QString &pasta)
{
    QMap<QString, QByteArray> r;
    for (const QFileInfo &f :
         QDir(pasta).entryInfoList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        r[f.fileName()] = f.isDir() ? QByteArray("(pasta)") : bytesDe(f.absoluteFilePath());
    return r;
}

QMap<QString, QByteArray> hashesDe(const QMap<QString, QByteArray> &arquivos)
{
    QMap<QString, QByteArray> r;
    for (auto it = arquivos.cbegin(); it != arquivos.cend(); ++it)
        r[it.key()] = QCryptographicHash::hash(it.value(), QCryptographicHash::Sha256).toHex();
    return r;
}

// Every file in the folder, by name, with a hash of its bytes, read by
// another process: a descriptor of a file the run's engine holds, closed in
// the run's own process, would drop the run's locks on it.
QMap<QString, QByteArray> hashesDeFora(const QString &pasta)
{
    qvtest::ForkedStep leitor([&pasta](QString *texto) {
        const QMap<QString, QByteArray> hashes = hashesDe(tudoDe(pasta));
        for (auto it = hashes.cbegin(); it != hashes.cend(); ++it)
            *texto += it.key() + u'\t' + QString::fromLatin1(it.value()) + u'\n';
        return 0;
    });
    leitor.release();
    const qvtest::ForkedStep::Answer resposta = leitor.answer();
    QMap<QString, QByteArray> r;
    if (resposta.code != 0) {
        ADD_FAILURE() << "the folder could not be read from another process";
        return r;
    }
    for (const QString &linha : resposta.text.split(u'\n', Qt::SkipEmptyParts))
        r[linha.section(u'\t', 0, 0)] = linha.section(u'\t', 1).toLatin1();
    return r;
}

// Another station, a process of its own, holding a database (a write
// transaction open) until it is finished.
std::unique_ptr<qvtest::ForkedStep> estacaoSegurando(const QString &arquivo)
{
    auto estacao = std::make_unique<qvtest::ForkedStep>([arquivo](QString *texto) {
        sqlite3 *h = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(arquivo).constData(), &h, SQLITE_OPEN_READWRITE,
                            nullptr)
                == SQLITE_OK
            && sqlite3_exec(h, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_OK)
            return 0; // kept open until the process ends
        *texto = QString::fromUtf8(sqlite3_errmsg(h));
        return 1;
    });
    estacao->release();
    const qvtest::ForkedStep::Answer resposta = estacao->answer();
    EXPECT_EQ(resposta.code, 0) << resposta.text.toStdString();
    return estacao;
}

} // namespace

// A database the engine cannot open or hold because another station holds
// it (when the run checks it at its start, or holds it for its swap): the
// operator reads which file and why in Portuguese, never the engine's number
// or English, and every file stays as it was. The window shows just that.
TEST_F(MigracaoFixture, AFileAnotherStationHoldsIsToldInWordsByName)
{
    const struct
    {
        const char *nome;
        const char *arquivo;
        const char *passo; // where the station takes it (none: before the run)
    } casos[] = {
        {"ao ser verificado", "Con007.mdb", nullptr},
        {"ao ser preso para a troca", "Con001.mdb", "preenchido AjMatrix007.mdb"},
    };
    const auto emUso = [](const QString &arquivo) {
        return QStringLiteral("O banco de dados %1 está em uso por outra estação; tente "
                              "novamente.")
            .arg(arquivo);
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        qvtest::ProgramFolder pasta{qvtest::ProgramFolder::Empty};
        ASSERT_TRUE(montaInstalacaoAnterior(pasta));
        const QMap<QString, QByteArray> antes = tudoDe(pasta.path());
        const QString arquivo = QString::fromLatin1(caso.arquivo);
        std::unique_ptr<qvtest::ForkedStep> estacao;
        if (!caso.passo)
            estacao = estacaoSegurando(pasta.file(arquivo));
        Migracao m(pasta.path());
        QStringList falhas;
        paraNaFalha(m, &falhas);
        m.aposPasso = [&](const QString &passo) {
            if (caso.passo && passo == QString::fromLatin1(caso.passo) && !estacao)
                estacao = estacaoSegurando(pasta.file(arquivo));
        };
        EXPECT_FALSE(m.executa());
        ASSERT_TRUE(estacao) << "the run never came to the point";
        EXPECT_EQ(falhas, QStringList{emUso(arquivo)});
        EXPECT_EQ(m.erro(), emUso(arquivo));
        for (const QString &texto : falhas + QStringList{m.erro()})
            for (const char *motor : {"Erro número", "erro número", "database", "locked", "busy"})
                EXPECT_FALSE(texto.contains(QString::fromLatin1(motor))) << texto.toStdString();
        estacao.reset();
        EXPECT_EQ(tudoDe(pasta.path()), antes);
    }

    const auto estacao = estacaoSegurando(folder.file(QStringLiteral("Con007.mdb")));
    ui::ScriptedResponder respostas({ui::Answer::Cancel});
    frmAjuste janela;
    janela.cmdAjuste->click();
    EXPECT_EQ(respostas.texts(),
              QStringList{emUso(QStringLiteral("Con007.mdb"))
                          + QStringLiteral("\n\nRepetir tenta este passo de novo. Cancelar "
                                           "interrompe o ajuste: o programa tentará pôr os "
                                           "arquivos de volta como estavam antes dele e dirá "
                                           "se não conseguir.")});
    EXPECT_EQ(respostas.unexpected(), 0);
}

// Another program swapping a backup's copy, under its temporary name, for a
// link to a file elsewhere, a pipe or a file of its own (one of the very
// same bytes among them: the same size and header), once it is written or
// just before it takes the backup's name: the backup is told made only when
// its name leads to the very copy made, judged through the descriptor that
// wrote it. Each swap stops the run in words
// at once (nothing waits on the pipe, nothing is written through the link),
// nothing of the other's stays under the backup's name, and the undo puts
// every file back.
TEST_F(MigracaoFixture, ABackupSwappedForAnothersFileIsNeverToldMade)
{
    enum Kind { Link, Fifo, Plain, Same };
    const char *const Kinds[] = {"atalho", "canal", "arquivo de outro", "cópia igual de outro"};
    QTemporaryDir fora;
    ASSERT_TRUE(fora.isValid());
    const QString segredo = fora.filePath(QStringLiteral("segredo"));
    {
        QFile f(segredo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("de fora");
    }
    const QMap<QString, QByteArray> antes = tudoDe(folder.path());
    for (const char *backup : {"Seg1207.bak", "Seg11001.bak"})
        for (const char *quando : {"gravado %1.tmp", "renomeando %1"})
            for (const Kind kind : {Link, Fifo, Plain, Same}) {
                const QString nome = QString::fromLatin1(backup);
                const QString passo = QString::fromLatin1(quando).arg(nome);
                SCOPED_TRACE((passo + u' ' + QString::fromUtf8(Kinds[kind])).toStdString());
                const QByteArray temporario =
                    QFile::encodeName(folder.file(nome + QStringLiteral(".tmp")));
                Migracao m(folder.path());
                QStringList falhas;
                paraNaFalha(m, &falhas);
                bool trocado = false;
                m.aposPasso = [&](const QString &p) {
                    if (p != passo || trocado)
                        return;
                    trocado = true;
                    const QByteArray troca =
                        QFile::encodeName(folder.file(QStringLiteral("troca")));
                    switch (kind) {
                    case Link:
                        ASSERT_EQ(
                            ::symlink(QFile::encodeName(segredo).constData(), troca.constData()),
                            0);
                        break;
                    case Fifo: ASSERT_EQ(::mkfifo(troca.constData(), 0666), 0); break;
                    case Plain: {
                        QFile f(folder.file(QStringLiteral("troca")));
                        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                        f.write("de outro programa");
                    } break;
                    case Same:
                        ASSERT_TRUE(qvtest::writeBytes(folder.file(QStringLiteral("troca")),
                                                       bytesDe(QFile::decodeName(temporario))));
                        break;
                    }
                    ASSERT_EQ(std::rename(troca.constData(), temporario.constData()), 0);
                };
                EXPECT_FALSE(m.executa());
                EXPECT_TRUE(trocado);
                EXPECT_EQ(falhas,
                          QStringList{QStringLiteral("A cópia %1 não foi feita: outro programa "
                                                     "trocou o arquivo enquanto ele era gravado, e "
                                                     "o nome não leva à cópia que este ajuste "
                                                     "fez.")
                                          .arg(nome)});
                // Looked at before anything reads it: no pipe is left to hold a reader.
                for (const QFileInfo &f :
                     QDir(folder.path())
                         .entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden
                                        | QDir::NoDotAndDotDot)) {
                    struct stat st;
                    ASSERT_EQ(::lstat(QFile::encodeName(f.absoluteFilePath()).constData(), &st), 0);
                    ASSERT_TRUE(S_ISREG(st.st_mode)) << f.fileName().toStdString();
                }
                EXPECT_EQ(tudoDe(folder.path()), antes);
                EXPECT_EQ(bytesDe(segredo), QByteArray("de fora"));
            }
}

// Another member of the office writes into a copy the run has just written,
// under its temporary name, in place (the same file, the same size, the same
// header): a work copy made from the new version's empty file or a backup of
// an old file, at each instant between its copy and its rename, or as the
// rename is about to happen. The copy is never told made: the run stops,
// naming it (before the rename, the copy never takes its name), and every
// file is as it was before the run.
TEST_F(MigracaoFixture, ACopyWrittenIntoBeforeItTakesItsNameIsNeverToldMade)
{
    const QMap<QString, QByteArray> antes = tudoDe(folder.path());
    for (const char *copia : {"AjMatrix001.mdb", "AjRazozoz.mdb", "Seg11001.bak", "Seg1207.bak"})
        for (const char *quando : {"copiado %1.tmp", "gravado %1.tmp", "renomeando %1"}) {
            const QString nome = QString::fromLatin1(copia);
            const QString passo = QString::fromLatin1(quando).arg(nome);
            SCOPED_TRACE(passo.toStdString());
            const QString temporario = folder.file(nome + QStringLiteral(".tmp"));
            Migracao m(folder.path());
            QStringList falhas;
            paraNaFalha(m, &falhas);
            QStringList passos;
            QByteArray copiado, escrito;
            m.aposPasso = [&](const QString &p) {
                passos << p;
                if (p != passo || !escrito.isEmpty())
                    return;
                copiado = bytesDe(temporario);
                ASSERT_GT(copiado.size(), 4096);
                QFile f(temporario);
                ASSERT_TRUE(f.open(QIODevice::ReadWrite)); // neither truncated nor replaced
                ASSERT_TRUE(f.seek(copiado.size() - 16));
                ASSERT_EQ(f.write(QByteArray(16, 'X')), 16);
                f.close();
                escrito = bytesDe(temporario);
                ASSERT_EQ(escrito.size(), copiado.size());
                ASSERT_NE(escrito, copiado);
            };
            EXPECT_FALSE(m.executa());
            ASSERT_FALSE(escrito.isEmpty());
            EXPECT_EQ(falhas,
                      QStringList{QStringLiteral("A cópia %1 não foi feita: outro programa "
                                                 "escreveu no arquivo depois que este ajuste o "
                                                 "gravou, e ele não guarda mais o que foi "
                                                 "copiado.")
                                      .arg(nome)});
            if (!passo.startsWith(QStringLiteral("renomeando"))) {
                EXPECT_FALSE(passos.contains(QStringLiteral("renomeando ") + nome))
                    << passos.join(u'\n').toStdString();
            }
            EXPECT_EQ(m.situacao(), migracao::Situacao::Intacta);
            EXPECT_EQ(tudoDe(folder.path()), antes);
            EXPECT_TRUE(m.pendente());
        }
}

// Another account of the program folder's group swapping each copy the
// upgrade makes, the instant its temporary name appears, for a link to a
// file of its own or for a pipe, run after run (some hundred copies): a run
// told done leaves every backup and database a plain file of the operator's,
// each backup the very old file; a run that stops says so in words and puts
// every file back. No run waits on a pipe (the runs are in a step of their
// own, whose answer is waited for up to the suite's bound).
TEST(MigracaoOutraConta, SwappingTheCopiesForLinksOrPipesNeverEndsInABackupOfTheirs)
{
    QV_REQUIRE_ANOTHER_USER();
    qvtest::ProgramFolder modelo{qvtest::ProgramFolder::Empty};
    ASSERT_TRUE(montaInstalacaoAnterior(modelo));
    const QMap<QString, QByteArray> inicial = tudoDe(modelo.path());
    qvtest::HandedFolder pasta;
    ASSERT_TRUE(pasta.isValid());
    const auto restaura = [&] {
        for (const QString &f :
             QDir(pasta.path()).entryList(QDir::Files | QDir::System | QDir::Hidden))
            QFile::remove(pasta.filePath(f));
        for (auto it = inicial.cbegin(); it != inicial.cend(); ++it)
            ASSERT_TRUE(qvtest::writeBytes(pasta.filePath(it.key()), it.value()));
    };
    const auto abre = [&] {
        ASSERT_TRUE(pasta.hand(::geteuid(), qvtest::ForkedStep::AnotherUser, 02775));
    };
    ASSERT_NO_FATAL_FAILURE(restaura());
    ASSERT_NO_FATAL_FAILURE(abre());
    qvtest::ForkedStep troca(qvtest::swapsNewNames(pasta.path(), ".tmp"), true);
    troca.release();

    // Each run makes five copies: two condominiums' and the system's work
    // copies and backups, less the system's work copy.
    constexpr int Execucoes = 20;
    int feitas = 0;
    for (int execucao = 0; execucao < Execucoes; ++execucao) {
        SCOPED_TRACE(execucao);
        qvtest::ForkedStep ajuste([&](QString *texto) {
            Migracao m(pasta.path() + u'/');
            const bool ok = m.executa();
            *texto = m.erro();
            return ok ? 1 : 0;
        });
        ajuste.release();
        const qvtest::ForkedStep::Answer resposta = ajuste.answer();
        ajuste.finish();
        ASSERT_FALSE(resposta.timedOut || resposta.failed) << resposta.text.toStdString();
        ASSERT_TRUE(pasta.takeBack());
        // Looked at before anything reads it: no pipe holds a reader.
        QStringList naoComuns;
        for (const QString &f : QDir(pasta.path())
                                    .entryList(QDir::AllEntries | QDir::System | QDir::Hidden
                                               | QDir::NoDotAndDotDot)) {
            struct stat st;
            if (::lstat(QFile::encodeName(pasta.filePath(f)).constData(), &st) != 0
                || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
                naoComuns << f;
        }
        const auto fica = [&](const QString &nome) {
            return !naoComuns.contains(nome) && QFileInfo::exists(pasta.filePath(nome));
        };
        if (resposta.code == 1) {
            ++feitas;
            for (const char *b : {"Seg1207.bak", "Seg11001.bak", "Seg11007.bak", "Con000.mdb",
                                  "Con001.mdb", "Con007.mdb"})
                EXPECT_TRUE(fica(QString::fromLatin1(b))) << b;
            EXPECT_EQ(bytesDe(pasta.filePath(QStringLiteral("Seg1207.bak"))),
                      inicial.value(QStringLiteral("Con000.mdb")));
            EXPECT_EQ(bytesDe(pasta.filePath(QStringLiteral("Seg11001.bak"))),
                      inicial.value(QStringLiteral("Con001.mdb")));
        } else {
            EXPECT_FALSE(resposta.text.isEmpty());
            for (const char *palavra : {"database", "No such", "Erro número"})
                EXPECT_FALSE(resposta.text.contains(QString::fromLatin1(palavra)))
                    << resposta.text.toStdString();
            for (auto it = inicial.cbegin(); it != inicial.cend(); ++it)
                if (fica(it.key()))
                    EXPECT_EQ(bytesDe(pasta.filePath(it.key())), it.value())
                        << it.key().toStdString();
                else
                    ADD_FAILURE() << it.key().toStdString() << " não foi posto de volta";
        }
        for (const char *b : {"Seg1207.bak", "Seg11001.bak", "Seg11007.bak"})
            EXPECT_FALSE(naoComuns.contains(QString::fromLatin1(b))) << b;
        ASSERT_NO_FATAL_FAILURE(restaura());
        ASSERT_NO_FATAL_FAILURE(abre());
    }
    // The other account did swap: the runs above met its links and pipes.
    EXPECT_GT(qvtest::swapsMade(troca, pasta.path()), 0);
    ASSERT_TRUE(pasta.takeBack());
    std::printf("ajustes feitos sob a troca: %d de %d\n", feitas, Execucoes);
}

// Two stations start the upgrade together: the second is refused at once, in
// words, and changes nothing; the first carries everything. The lock a killed
// run leaves behind blocks nobody.
TEST_F(MigracaoFixture, ASecondRunAtTheSameTimeIsRefusedAndChangesNothing)
{
    int refusals = 0;
    Migracao primeira(folder.path());
    primeira.aposPasso = [&](const QString &passo) {
        if (!passo.startsWith(QStringLiteral("em cópia AjMatrix"))
            && passo != QStringLiteral("renomeado Seg11001.bak")
            && passo != QStringLiteral("renomeado Con007.mdb"))
            return;
        const QMap<QString, QByteArray> antes = tudoDe(folder.path());
        Migracao segunda(folder.path());
        EXPECT_FALSE(segunda.executa()) << passo.toStdString();
        EXPECT_TRUE(segunda.emOutraEstacao());
        EXPECT_EQ(segunda.erro(),
                  QStringLiteral("O ajuste dos arquivos já está sendo executado em outra estação. "
                                 "Aguarde o fim dele; nenhum arquivo foi alterado por esta "
                                 "estação."));
        EXPECT_EQ(tudoDe(folder.path()), antes) << passo.toStdString();
        ++refusals;
    };
    ASSERT_TRUE(primeira.executa()) << primeira.erro().toStdString();
    EXPECT_EQ(refusals, 4);
    confereMigracaoCompleta();
    EXPECT_FALSE(folder.exists(QString::fromLatin1(migracao::ArquivoTrava)));

    // Afterwards a run started from a window opened before the end is told
    // it is done, and leaves nothing behind.
    Migracao tarde(folder.path());
    EXPECT_FALSE(tarde.executa());
    EXPECT_EQ(tarde.erro(), QStringLiteral("Este ajuste já foi feito !"));
    EXPECT_FALSE(folder.exists(QString::fromLatin1(migracao::ArquivoTrava)));
}

TEST_F(MigracaoFixture, TheLockFileOfAKilledRunBlocksNobody)
{
    QFile(folder.file(QString::fromLatin1(migracao::ArquivoTrava))).open(QIODevice::WriteOnly);
    Migracao m(folder.path());
    ASSERT_TRUE(m.executa()) << m.erro().toStdString();
    confereMigracaoCompleta();
    EXPECT_FALSE(folder.exists(QString::fromLatin1(migracao::ArquivoTrava)));
}

// The window of the second station says so, and offers the run again.
TEST_F(MigracaoFixture, WindowOfTheSecondStationSaysTheUpgradeRunsElsewhere)
{
    db::ExclusiveFileLock outraEstacao;
    QString motivo;
    ASSERT_EQ(outraEstacao.lock(folder.file(QString::fromLatin1(migracao::ArquivoTrava)), &motivo),
              db::ExclusiveFileLock::Result::Locked);
    ui::ScriptedResponder respostas;
    frmAjuste janela;
    janela.cmdAjuste->click();
    ASSERT_EQ(respostas.shown().size(), 1);
    EXPECT_TRUE(respostas.texts()[0].startsWith(
        QStringLiteral("O ajuste dos arquivos já está sendo executado em outra estação.")));
    EXPECT_EQ(respostas.shown()[0].title, QStringLiteral("Atenção..."));
    EXPECT_TRUE(janela.cmdAjuste->isEnabled());
    for (auto it = velhos.cbegin(); it != velhos.cend(); ++it)
        EXPECT_EQ(bytes(it.key()), it.value()) << it.key().toStdString();
}

// Another station writes an old file after its copy was made: the copy is made
// again and the new file has the write. While the files are swapped, a write
// is refused (the file is in use), and a station that kept the old file open
// across the swap cannot write into it: nothing lands where nobody will read it.
TEST_F(MigracaoFixture, AWriteOfAnotherStationBetweenCopyAndSwapIsNeverLost)
{
    auto aberta = std::make_unique<db::Connection>(
        db::connectionString(folder.path(), QStringLiteral("Con007.mdb"), QString()));
    ASSERT_EQ(aberta->scalar(QStringLiteral("SELECT count(*) FROM Aptos")).toInt(), 2);

    QStringList passos;
    int recusadas = 0;
    Migracao m(folder.path());
    m.aposPasso = [&](const QString &passo) {
        passos << passo;
        if (passo == QStringLiteral("preenchido AjMatrix001.mdb")
            && !passos.contains(QStringLiteral("alterado por outra estação Con001.mdb"))) {
            db::Connection outra(
                db::connectionString(folder.path(), QStringLiteral("Con001.mdb"), QString()));
            outra.exec(QStringLiteral("INSERT INTO Recibos (codigo) VALUES ('000901')"));
        }
        if (passo == QStringLiteral("renomeado Seg11001.bak")) {
            for (const char *arquivo : {"Con001.mdb", "Con000.mdb"}) {
                try {
                    db::Connection outra(db::connectionString(
                        folder.path(), QString::fromLatin1(arquivo), QString()));
                    outra.execRaw(QStringLiteral("PRAGMA busy_timeout = 0"));
                    outra.exec(QStringLiteral("INSERT INTO Eventos (codigo) VALUES ('998')"));
                    ADD_FAILURE() << arquivo << " was written while the run held it";
                } catch (const db::DbError &e) {
                    EXPECT_TRUE(e.inUse()) << e.text().toStdString();
                    ++recusadas;
                }
            }
        }
    };
    ASSERT_TRUE(m.executa()) << m.erro().toStdString();
    EXPECT_EQ(recusadas, 2);
    EXPECT_EQ(passos.count(QStringLiteral("alterado por outra estação Con001.mdb")), 1);
    EXPECT_EQ(count("Con001.mdb", "SELECT count(*) FROM Recibos WHERE codigo = '000901'"), 1);
    EXPECT_EQ(count("Seg11001.bak", "SELECT count(*) FROM Recibos WHERE codigo = '000901'"), 1);
    EXPECT_EQ(count("Con001.mdb", "SELECT count(*) FROM Eventos WHERE codigo = '998'"), 0);

    // The station that kept the old file open is refused, not written into
    // a file that is gone.
    EXPECT_THROW(aberta->exec(QStringLiteral("INSERT INTO Recibos (codigo) VALUES ('000902')")),
                 db::DbError);
    aberta.reset();
    EXPECT_EQ(count("Con007.mdb", "SELECT count(*) FROM Recibos WHERE codigo = '000902'"), 0);
}

// A station that keeps writing an old file while it is copied: after three
// copies the run stops and nothing is replaced.
TEST_F(MigracaoFixture, AFileWrittenOverAndOverStopsTheRunWithNothingReplaced)
{
    int n = 0;
    Migracao m(folder.path());
    m.aposPasso = [&](const QString &passo) {
        if (passo == QStringLiteral("preenchido AjMatrix007.mdb")) {
            db::Connection outra(
                db::connectionString(folder.path(), QStringLiteral("Con007.mdb"), QString()));
            outra.exec(QStringLiteral("INSERT INTO Recibos (codigo) VALUES (?)"),
                       {QStringLiteral("0009%1").arg(++n, 2, 10, QChar(u'0'))});
        }
    };
    EXPECT_FALSE(m.executa());
    EXPECT_EQ(n, 3);
    EXPECT_TRUE(m.erro().contains(QStringLiteral("Outra estação continua gravando em Con007.mdb")))
        << m.erro().toStdString();
    EXPECT_EQ(m.situacao(), migracao::Situacao::Intacta);
    EXPECT_EQ(bytes(QStringLiteral("Con001.mdb")), velhos[QStringLiteral("Con001.mdb")]);
    EXPECT_EQ(bytes(QStringLiteral("Con000.mdb")), velhos[QStringLiteral("Con000.mdb")]);
    EXPECT_EQ(count("Con007.mdb", "SELECT count(*) FROM Recibos WHERE codigo LIKE '0009%'"), 3);
    EXPECT_TRUE(m.pendente());
    confereSemTrabalho(folder.path());
}

// An old file that another run made the new version's after its copy was
// made is found so under the hold and left as it is: never rebuilt from the
// earlier reading, nor its backup rewritten from the new file.
TEST_F(MigracaoFixture, AFileThatBecameTheNewVersionsUnderTheHoldIsLeftAsItIs)
{
    QByteArray plantado;
    Migracao m(folder.path());
    m.aposPasso = [&](const QString &passo) {
        if (passo != QStringLiteral("preenchido AjMatrix001.mdb") || !plantado.isEmpty())
            return;
        const QString novo = folder.file(QStringLiteral("novo.tmp"));
        ASSERT_TRUE(QFile::copy(qvtest::appDir() + QStringLiteral("Matrix.mdb"), novo));
        {
            db::Connection c(db::connectionString(QString(), novo, QString()));
            c.exec(QStringLiteral("INSERT INTO Eventos (codigo, nome) VALUES ('123', 'Novo')"));
        }
        plantado = qvtest::readBytes(novo);
        ASSERT_EQ(
            std::rename(QFile::encodeName(novo).constData(),
                        QFile::encodeName(folder.file(QStringLiteral("Con001.mdb"))).constData()),
            0);
    };
    ASSERT_TRUE(m.executa()) << m.erro().toStdString();
    ASSERT_FALSE(plantado.isEmpty());
    EXPECT_EQ(bytes(QStringLiteral("Con001.mdb")), plantado);
    EXPECT_EQ(bytes(QStringLiteral("Seg11001.bak")), velhos.value(QStringLiteral("Seg11001.bak")));
    EXPECT_FALSE(m.migrados().contains(1));
}

// A swap that fails puts back every file as it was before the run: the old
// databases, the backups of an earlier upgrade, and no file of the run's.
TEST(MigracaoDesfaz, AFailedSwapRestoresEveryFileAndEveryEarlierBackup)
{
    struct Caso
    {
        const char *naoTroca; // the file whose swap fails
        bool pastaNoCaminho;  // a folder named like its backup, else its rename fails
    };
    const Caso casos[] = {
        {"Con001.mdb", false}, {"Con007.mdb", false}, {"Con000.mdb", false},
        {"Con007.mdb", true},  {"Con000.mdb", true},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(std::string(caso.naoTroca) + (caso.pastaNoCaminho ? " pasta" : ""));
        qvtest::ProgramFolder pasta{qvtest::ProgramFolder::Empty};
        ASSERT_TRUE(montaInstalacaoAnterior(pasta));
        criaBackupsAnteriores(pasta);
        const QString alvo = QString::fromLatin1(caso.naoTroca);
        const QString backup = alvo == QLatin1String("Con000.mdb")
                                   ? QStringLiteral("Seg1207.bak")
                                   : QStringLiteral("Seg11%1.bak").arg(alvo.mid(3, 3));
        if (caso.pastaNoCaminho) {
            QFile::remove(pasta.file(backup));
            ASSERT_TRUE(QDir(pasta.path()).mkpath(backup + QStringLiteral("/x")));
        }
        const QMap<QString, QByteArray> antes = tudoDe(pasta.path());
        Migracao m(pasta.path());
        QStringList falhas;
        paraNaFalha(m, &falhas);
        // A journal under the old file's name: its rename refuses to go on.
        m.aposPasso = [&](const QString &passo) {
            if (!caso.pastaNoCaminho && passo == QStringLiteral("renomeado ") + backup)
                QFile(pasta.file(alvo + QStringLiteral("-journal"))).open(QIODevice::WriteOnly);
        };
        EXPECT_FALSE(m.executa());
        ASSERT_EQ(falhas.size(), 1);
        EXPECT_EQ(m.situacao(), migracao::Situacao::Intacta) << m.erro().toStdString();
        QFile::remove(pasta.file(alvo + QStringLiteral("-journal")));
        EXPECT_EQ(tudoDe(pasta.path()), antes);
        EXPECT_TRUE(m.pendente());
    }
}

namespace {
// The engine's writes to the work copy of condominium 7 find the disk full.
struct DiscoCheio
{
    static inline sqlite3_vfs *original = nullptr;
    static inline sqlite3_io_methods metodos{};
    sqlite3_vfs vfs{};

    static int grava(sqlite3_file *f, const void *dados, int n, sqlite3_int64 onde)
    {
        (void)f, (void)dados, (void)n, (void)onde;
        return SQLITE_FULL;
    }
    static int abre(sqlite3_vfs *, const char *nome, sqlite3_file *f, int flags, int *saida)
    {
        const int rc = original->xOpen(original, nome, f, flags, saida);
        if (rc == SQLITE_OK && nome && f->pMethods
            && QString::fromUtf8(nome).endsWith(QStringLiteral("AjMatrix007.mdb"))) {
            metodos = *f->pMethods;
            metodos.xWrite = &grava;
            f->pMethods = &metodos;
        }
        return rc;
    }
    DiscoCheio()
    {
        original = sqlite3_vfs_find(nullptr);
        vfs = *original;
        vfs.zName = "disco-cheio";
        vfs.xOpen = &abre;
        sqlite3_vfs_register(&vfs, 1);
    }
    ~DiscoCheio()
    {
        sqlite3_vfs_unregister(&vfs);
        sqlite3_vfs_register(original, 1);
    }
};
} // namespace

// The failures the operator reads name the file and say the cause in words,
// never the system's or the engine's own text.
TEST_F(MigracaoFixture, AFullDiskIsNamedInWordsOnTheWorkCopy)
{
    QString erro;
    {
        DiscoCheio cheio;
        Migracao m(folder.path());
        EXPECT_FALSE(m.executa());
        erro = m.erro();
    }
    EXPECT_TRUE(erro.contains(QStringLiteral("Con007.mdb"))) << erro.toStdString();
    EXPECT_TRUE(erro.contains(QStringLiteral("AjMatrix007.mdb: o disco está cheio")))
        << erro.toStdString();
    EXPECT_FALSE(erro.contains(QStringLiteral("full"))) << erro.toStdString();
    for (auto it = velhos.cbegin(); it != velhos.cend(); ++it)
        EXPECT_EQ(bytes(it.key()), it.value()) << it.key().toStdString();
}

// The legacy tables no window uses are passed over when empty, whatever their
// columns, as when they are missing.
TEST_F(MigracaoFixture, EmptyLegacyTablesWithOtherColumnsAreAccepted)
{
    {
        db::Connection c(db::connectionString(folder.path(), "Con007.mdb", QString()));
        c.execRaw(QStringLiteral("DROP TABLE MovEnt"));
        c.execRaw(QStringLiteral("CREATE TABLE MovEnt (numero INTEGER, quando TEXT)"));
        c.execRaw(QStringLiteral("DROP TABLE MovSai"));
        c.execRaw(QStringLiteral("CREATE TABLE MovSai (outra TEXT)"));
    }
    velhos[QStringLiteral("Con007.mdb")] = bytes(QStringLiteral("Con007.mdb"));
    Migracao m(folder.path());
    ASSERT_TRUE(m.executa()) << m.erro().toStdString();
    EXPECT_EQ(m.migrados(), (QList<int>{1, 7}));
    EXPECT_EQ(count("Con007.mdb", "SELECT count(*) FROM MovEnt"), 0);
    EXPECT_EQ(count("Con007.mdb", "SELECT count(*) FROM MovSai"), 0);
    EXPECT_EQ(text("Con001.mdb", "SELECT histlan FROM MovEnt"), QStringLiteral("Entrada 001"));
}

// A condominium code of four digits: its work copy is a work file too, and a
// refused run leaves none.
TEST_F(MigracaoFixture, AFourDigitCodeLeavesNoWorkFile)
{
    {
        db::Connection c(db::connectionString(folder.path(), "Con000.mdb", QString()));
        c.execRaw(QStringLiteral("INSERT INTO Clientes (codigo, nome) VALUES (1000, 'Ed. Mil')"));
    }
    ASSERT_TRUE(criaAnterior(folder.file(QStringLiteral("Con1000.mdb")),
                             QStringLiteral("condominio-anterior.sql"), 1000));
    Migracao m(folder.path());
    m.executa();
    confereSemTrabalho(folder.path());
    EXPECT_TRUE(migracao::ArquivoDeTrabalho(QStringLiteral("AjMatrix1000.mdb")));
    EXPECT_TRUE(migracao::ArquivoDeTrabalho(QStringLiteral("Seg111000.bak.tmp")));
}

// A step that fails once every file was swapped is told as such: the run
// stands as done, not as stopped with the files as they were.
TEST_F(MigracaoFixture, AFailureAfterEveryFileLandedIsToldAsWhatItIs)
{
    Migracao m(folder.path());
    QList<migracao::Situacao> naFalha;
    m.falhaArquivo = [&](const QString &) {
        naFalha << m.situacao();
        return migracao::Resposta::Interromper;
    };
    m.aposPasso = [&](const QString &passo) {
        // Something in the way of the removal of "Razozoz.mdb".
        if (passo == QStringLiteral("renomeado Con000.mdb")) {
            QFile::remove(folder.file(QStringLiteral("Razozoz.mdb")));
            QDir(folder.path()).mkpath(QStringLiteral("Razozoz.mdb/x"));
        }
    };
    EXPECT_FALSE(m.executa());
    EXPECT_EQ(naFalha, QList<migracao::Situacao>{migracao::Situacao::Concluida});
    EXPECT_EQ(m.situacao(), migracao::Situacao::Concluida);
    EXPECT_EQ(m.migrados(), (QList<int>{1, 7}));
    QDir(folder.file(QStringLiteral("Razozoz.mdb"))).removeRecursively();
    confereMigracaoCompleta();
}

// What only another process shows: the engine's in-process table refuses a
// second connection of the run's own process even where the file's lock is
// gone, so the holds of the swap are proven from a station of its own.
namespace {

const QStringList Vivos = {QStringLiteral("Con001.mdb"), QStringLiteral("Con007.mdb"),
                           QStringLiteral("Con000.mdb")};

// A row another station tries to write into a live file, in a table both
// versions have.
QString linhaDaEstacao(const QString &arquivo, int n)
{
    return arquivo == QLatin1String("Con000.mdb")
               ? QStringLiteral("INSERT INTO Eventos (codigo) VALUES ('%1')").arg(900 + n)
               : QStringLiteral("INSERT INTO Recibos (codigo) VALUES ('%1')")
                     .arg(800000 + n, 6, 10, QChar(u'0'));
}

QString chaveDaEstacao(const QString &arquivo, int n)
{
    return arquivo == QLatin1String("Con000.mdb")
               ? QStringLiteral("SELECT count(*) FROM Eventos WHERE codigo = '%1'").arg(900 + n)
               : QStringLiteral("SELECT count(*) FROM Recibos WHERE codigo = '%1'")
                     .arg(800000 + n, 6, 10, QChar(u'0'));
}

} // namespace

// From the moment every old file is held until the last swap, another process
// can neither take a write lock on any live file nor write into one: neither
// into an old file while its backup is copied and its copy takes its name,
// nor into a new file before the last file is swapped. A write it makes at
// any step is refused or is in the finished file; none is lost.
TEST_F(MigracaoFixture, AnotherProcessFindsEveryLiveFileHeldFromTheHoldToTheLastSwap)
{
    criaBackupsAnteriores(folder);
    qvtest::Station estacao;
    struct Escrita
    {
        QString arquivo;
        int n;
        QString resposta;
    };
    QList<Escrita> escritas;
    QStringList naTroca;
    bool trocando = false;
    int n = 0;
    Migracao m(folder.path());
    m.aposPasso = [&](const QString &passo) {
        // The swap phase starts with the first earlier backup moved aside.
        if (passo == QStringLiteral("renomeado Seg11001.bak.anterior"))
            trocando = true;
        if (!trocando)
            return;
        naTroca << passo;
        for (const QString &arquivo : Vivos) {
            EXPECT_EQ(estacao.lockState(folder.file(arquivo)), QStringLiteral("preso"))
                << arquivo.toStdString() << " at " << passo.toStdString();
            ++n;
            escritas << Escrita{arquivo, n,
                                estacao.write(folder.file(arquivo), linhaDaEstacao(arquivo, n))};
        }
        if (passo == QStringLiteral("pasta gravada Con000.mdb"))
            trocando = false;
    };
    ASSERT_TRUE(m.executa()) << m.erro().toStdString();
    // Every step of every swap was tried: backups read through the hold,
    // the copies put in place (the old file still held just before its own
    // rename), the folder made durable.
    for (const char *p :
         {"copiado Seg11001.bak.tmp", "renomeado Seg11001.bak", "renomeando Con001.mdb",
          "renomeado Con001.mdb", "copiado Seg11007.bak.tmp", "renomeado Con007.mdb",
          "copiado Seg1207.bak.tmp", "renomeado Con000.mdb", "pasta gravada Con000.mdb"})
        EXPECT_TRUE(naTroca.contains(QString::fromUtf8(p))) << p;
    for (const Escrita &e : escritas) {
        if (e.resposta == QLatin1String("ocupado"))
            continue;
        EXPECT_EQ(e.resposta, QStringLiteral("ok")) << e.arquivo.toStdString();
        EXPECT_EQ(count(e.arquivo, chaveDaEstacao(e.arquivo, e.n)), 1)
            << e.arquivo.toStdString() << " lost a write the station was told landed";
    }
    // Free again once the run is over.
    for (const QString &arquivo : Vivos)
        EXPECT_EQ(estacao.lockState(folder.file(arquivo)), QStringLiteral("livre"));
    EXPECT_EQ(
        estacao.write(folder.file(QStringLiteral("Con001.mdb")), linhaDaEstacao("Con001.mdb", 0)),
        QStringLiteral("ok"));
}

// The mark of an old file is read while its copy still reads it: a write
// another station makes the moment the copy's read is over is seen, and the
// file is copied again with it.
TEST_F(MigracaoFixture, AWriteRightAfterTheCopysReadIsCopiedAgain)
{
    qvtest::Station estacao;
    QStringList respostas;
    QStringList passos;
    Migracao m(folder.path());
    m.aposPasso = [&](const QString &passo) {
        passos << passo;
        if (passo == QStringLiteral("lido Con007.mdb") && respostas.isEmpty())
            respostas << estacao.write(folder.file(QStringLiteral("Con007.mdb")),
                                       linhaDaEstacao("Con007.mdb", 1));
    };
    ASSERT_TRUE(m.executa()) << m.erro().toStdString();
    ASSERT_EQ(respostas, QStringList{QStringLiteral("ok")});
    EXPECT_EQ(passos.count(QStringLiteral("alterado por outra estação Con007.mdb")), 1);
    EXPECT_EQ(count("Con007.mdb", chaveDaEstacao("Con007.mdb", 1)), 1);
    EXPECT_EQ(count("Seg11007.bak", chaveDaEstacao("Con007.mdb", 1)), 1);
}

// Stations writing every 100 ms through a whole run: the run ends well with
// every write that landed in the new files, or stops with every old file as
// the stations left it. Never a success with a write missing.
TEST_F(MigracaoFixture, StationsWritingThroughAWholeRunLoseNothing)
{
    QMap<QString, QStringList> linhas;
    bool ok = false;
    QString erro;
    migracao::Situacao situacao;
    {
        qvtest::StationWriter um(folder.file(QStringLiteral("Con001.mdb")), 100, 700000);
        qvtest::StationWriter sete(folder.file(QStringLiteral("Con007.mdb")), 100, 710000);
        // The stations have written before the run starts, and write on
        // after it.
        ASSERT_TRUE(um.waitForWrites(3));
        ASSERT_TRUE(sete.waitForWrites(3));
        Migracao m(folder.path());
        ok = m.executa();
        erro = m.erro();
        situacao = m.situacao();
        ASSERT_TRUE(um.waitForWrites(2));
        ASSERT_TRUE(sete.waitForWrites(2));
        linhas[QStringLiteral("Con001.mdb")] = um.stop();
        linhas[QStringLiteral("Con007.mdb")] = sete.stop();
    }
    if (!ok) {
        EXPECT_EQ(situacao, migracao::Situacao::Intacta) << erro.toStdString();
        EXPECT_TRUE(erro.contains(QStringLiteral("Outra estação continua gravando")))
            << erro.toStdString();
    }
    for (auto it = linhas.cbegin(); it != linhas.cend(); ++it) {
        int gravadas = 0;
        for (const QString &l : it.value()) {
            const QStringList partes = l.split(u' ');
            ASSERT_GE(partes.size(), 2) << l.toStdString();
            if (partes[0] != QLatin1String("ok"))
                continue;
            ++gravadas;
            EXPECT_EQ(count(it.key(), QStringLiteral("SELECT count(*) FROM Recibos WHERE codigo "
                                                     "= '%1'")
                                          .arg(partes[1])),
                      1)
                << it.key().toStdString() << ": " << partes[1].toStdString()
                << (ok ? " missing after a run that ended well" : " missing");
        }
        EXPECT_GT(gravadas, 0) << it.key().toStdString();
    }
}

// The lock file that keeps a second run out works whoever made it.
TEST(MigracaoTrava, TheLockFileIsMadeForEveryUserWhateverTheUmask)
{
    qvtest::ProgramFolder pasta{qvtest::ProgramFolder::Empty};
    const QString arquivo = pasta.file(QString::fromLatin1(migracao::ArquivoTrava));
    const mode_t antes = ::umask(022);
    db::ExclusiveFileLock trava;
    QString motivo;
    ASSERT_EQ(trava.lock(arquivo, &motivo), db::ExclusiveFileLock::Result::Locked);
    ::umask(antes);
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(arquivo).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u);
    // As a killed run leaves it: the file stays, the lock goes.
    trava.unlock();
    db::ExclusiveFileLock outra;
    EXPECT_EQ(outra.lock(arquivo, &motivo), db::ExclusiveFileLock::Result::Locked);
}

namespace {
// A step run at once by another user of the computer, its answer awaited.
qvtest::ForkedStep::Answer comoOutroUsuario(const std::function<int(QString *)> &passo)
{
    qvtest::ForkedStep outro(passo, true);
    outro.release();
    const auto resposta = outro.answer();
    outro.finish();
    return resposta;
}

// Another user's run taking the lock file.
qvtest::ForkedStep::Answer travaDeOutroUsuario(const QString &arquivo)
{
    return comoOutroUsuario([&arquivo](QString *erro) {
        db::ExclusiveFileLock trava;
        return int(trava.lock(arquivo, erro));
    });
}
} // namespace

// A lock file a killed run of another user left, with the rights of that
// time (only its owner may write it, or even read it): another user's run
// replaces it when it can tell nobody holds it, is kept out while somebody
// does, and is told what stands in the way when it may not replace it or
// cannot tell; a file it cannot read is never taken as free.
TEST(MigracaoTrava, ALockFileLeftByAnotherUserBlocksNobody)
{
    QV_REQUIRE_ANOTHER_USER();
    const char *const Ilegivel =
        "foi deixado por outro usuário do computador, e este usuário não pode lê-lo para saber se "
        "um ajuste o usa: se nenhum ajuste estiver em andamento, remova-o da pasta do sistema (ou "
        "peça a quem o deixou que o remova) e execute o ajuste novamente";
    struct Caso
    {
        const char *nome;
        mode_t modo;        // the rights the file was left with
        bool presoPeloDono; // the owner's run still holds it
        mode_t modoDaPasta; // the other user may or may not make names there
        int esperado;       // the other user's result
        const char *motivo; // what it is told when it fails
    };
    const Caso casos[] = {
        {"deixado", 0644, false, 0777, int(db::ExclusiveFileLock::Result::Locked), nullptr},
        {"em uso", 0644, true, 0777, int(db::ExclusiveFileLock::Result::HeldElsewhere), nullptr},
        {"pasta fechada", 0644, false, 0755, int(db::ExclusiveFileLock::Result::Failed),
         "foi deixado por outro usuário sem permitir gravação a este, e não pôde ser substituído: "
         "a pasta não permite gravação a este usuário"},
        {"ilegível", 0600, false, 0777, int(db::ExclusiveFileLock::Result::Failed), Ilegivel},
        {"ilegível e em uso", 0000, true, 0777, int(db::ExclusiveFileLock::Result::Failed),
         Ilegivel},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Opened to the other user once the owner's file is in place.
        qvtest::HandedFolder base;
        ASSERT_TRUE(base.isValid());
        const QString arquivo = base.filePath(QString::fromLatin1(migracao::ArquivoTrava));
        {
            QFile f(arquivo);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        db::ExclusiveFileLock dono;
        QString motivo;
        if (caso.presoPeloDono) {
            ASSERT_EQ(dono.lock(arquivo, &motivo), db::ExclusiveFileLock::Result::Locked);
        }
        // The rights its owner's run left it with (a run of an earlier
        // version did not open them up).
        ASSERT_EQ(::chmod(QFile::encodeName(arquivo).constData(), caso.modo), 0);
        ASSERT_TRUE(base.hand(::geteuid(), ::getegid(), caso.modoDaPasta));
        const auto resposta = travaDeOutroUsuario(arquivo);
        ASSERT_TRUE(base.takeBack());
        EXPECT_EQ(resposta.code, caso.esperado) << resposta.text.toStdString();
        if (caso.motivo) {
            EXPECT_EQ(resposta.text, QString::fromUtf8(caso.motivo));
        }
        QStringList ficaram{QString::fromLatin1(migracao::ArquivoTrava)};
        if (caso.esperado == int(db::ExclusiveFileLock::Result::Locked)) {
            // The replacement is one every user can lock, the owner again
            // too; the guard of the replacement stays for the next one.
            struct stat st;
            ASSERT_EQ(::stat(QFile::encodeName(arquivo).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0666u);
            EXPECT_EQ(dono.lock(arquivo, &motivo), db::ExclusiveFileLock::Result::Locked);
            ficaram << QString::fromLatin1(migracao::ArquivoTrava) + QStringLiteral(".troca");
        } else {
            // Never replaced, and its rights as they were.
            struct stat st;
            ASSERT_EQ(::stat(QFile::encodeName(arquivo).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, caso.modo);
            EXPECT_EQ(st.st_uid, 0u);
        }
        EXPECT_EQ(QDir(base.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), ficaram);
    }
}

// A lock file of this user left with rights that keep others out is opened
// up by the next run that opens it.
TEST(MigracaoTrava, AnExistingLockFileIsOpenedToEveryUser)
{
    qvtest::ProgramFolder pasta{qvtest::ProgramFolder::Empty};
    const QString arquivo = pasta.file(QString::fromLatin1(migracao::ArquivoTrava));
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(arquivo).constData(), 0644), 0);
    db::ExclusiveFileLock trava;
    QString motivo;
    ASSERT_EQ(trava.lock(arquivo, &motivo), db::ExclusiveFileLock::Result::Locked);
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(arquivo).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u);
}

// A lock file that is a hard link to another file (a file of the system
// administrator's kept private, or of the user who runs): that file's mode
// stays as it is, whoever runs, and the run still holds the lock.
namespace {

void travaLigadaAOutroArquivo(bool outroUsuario)
{
    // Opened to every user only while the other user's run needs it.
    qvtest::HandedFolder base;
    ASSERT_TRUE(base.isValid());
    const QByteArray segredo = QFile::encodeName(base.filePath(QStringLiteral("segredo")));
    const QString arquivo = base.filePath(QString::fromLatin1(migracao::ArquivoTrava));
    // Made and linked by the user who then runs, so that this user may
    // change its mode.
    const auto passo = [segredo, arquivo](QString *texto) {
        const int fd = ::open(segredo.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0 || ::fchmod(fd, 0600) != 0)
            return -1;
        ::close(fd);
        if (::link(segredo.constData(), QFile::encodeName(arquivo).constData()) != 0)
            return -2;
        db::ExclusiveFileLock trava;
        return int(trava.lock(arquivo, texto));
    };
    int resultado = -3;
    QString texto;
    if (outroUsuario) {
        ASSERT_TRUE(base.hand(::geteuid(), ::getegid(), 0777));
        const auto resposta = comoOutroUsuario(passo);
        ASSERT_TRUE(base.takeBack());
        resultado = resposta.code;
        texto = resposta.text;
    } else {
        resultado = passo(&texto);
    }
    EXPECT_EQ(resultado, int(db::ExclusiveFileLock::Result::Locked)) << texto.toStdString();
    struct stat st;
    ASSERT_EQ(::stat(segredo.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_nlink, 2u);
    EXPECT_EQ(st.st_uid, outroUsuario ? qvtest::ForkedStep::AnotherUser : ::geteuid());
}

} // namespace

TEST(MigracaoTrava, ALockFileHardLinkedToAnotherFileLeavesItsModeAsItIs)
{
    travaLigadaAOutroArquivo(false);
}

TEST(MigracaoTrava, ALockFileHardLinkedByAnotherUserLeavesItsModeAsItIs)
{
    QV_REQUIRE_ANOTHER_USER();
    travaLigadaAOutroArquivo(true);
}

// A lock file (or the guard of its replacement) this user may not use: the
// operator is told it was left by another user only when its owner is
// another user; when it is this user's own, it is said so.
TEST(MigracaoTrava, ALockFileOnlyBlamesAnotherUserWhenItIsAnotherUsers)
{
    QV_REQUIRE_ANOTHER_USER();
    const QString Remova = QStringLiteral(": se nenhum ajuste estiver em andamento, remova-o da "
                                          "pasta do sistema e execute o ajuste novamente");
    const QString RemovaOuPeca =
        QStringLiteral(": se nenhum ajuste estiver em andamento, remova-o da pasta do sistema (ou "
                       "peça a quem o deixou que o remova) e execute o ajuste novamente");
    const struct
    {
        const char *nome;
        bool doOutro;   // the files are the system administrator's (else of the user who runs)
        mode_t trava;   // the lock file's mode
        int guarda;     // the guard's mode (-1: none)
        QString motivo; // what the run of the other user is told
    } casos[] = {
        {"trava ilegível do próprio usuário", false, 0000, -1,
         QStringLiteral("é deste mesmo usuário, mas as permissões dele não deixam este usuário "
                        "lê-lo para saber se um ajuste o usa")
             + Remova},
        {"trava ilegível de outro usuário", true, 0600, -1,
         QStringLiteral("foi deixado por outro usuário do computador, e este usuário não pode "
                        "lê-lo para saber se um ajuste o usa")
             + RemovaOuPeca},
        {"guarda inutilizável do próprio usuário", false, 0444, 0444,
         QStringLiteral("é deste mesmo usuário, mas as permissões dele não permitem gravação, e "
                        "ele não pôde ser substituído: o arquivo Ajuste.trava.troca, que protege "
                        "essa substituição, é deste mesmo usuário, mas as permissões dele não "
                        "deixam este usuário usá-lo")
             + Remova},
        {"guarda inutilizável de outro usuário", true, 0644, 0600,
         QStringLiteral("foi deixado por outro usuário sem permitir gravação a este, e não pôde "
                        "ser substituído: o arquivo Ajuste.trava.troca, que protege essa "
                        "substituição, foi deixado por outro usuário do computador, e este "
                        "usuário não pode usá-lo")
             + RemovaOuPeca},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Opened to every user once the administrator's files are in place.
        qvtest::HandedFolder base;
        ASSERT_TRUE(base.isValid());
        const QString arquivo = base.filePath(QString::fromLatin1(migracao::ArquivoTrava));
        const QString guarda = arquivo + QStringLiteral(".troca");
        // Left by a run of their owner, with the rights of that time.
        const auto deixa = [&caso, arquivo, guarda](QString *) {
            for (const auto &[nome, modo] :
                 {std::pair{arquivo, int(caso.trava)}, std::pair{guarda, caso.guarda}}) {
                if (modo < 0)
                    continue;
                const int fd =
                    ::open(QFile::encodeName(nome).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
                if (fd < 0 || ::fchmod(fd, mode_t(modo)) != 0)
                    return -1;
                ::close(fd);
            }
            return 0;
        };
        QString nada;
        if (caso.doOutro) {
            ASSERT_EQ(deixa(&nada), 0);
            ASSERT_TRUE(base.hand(::geteuid(), ::getegid(), 0777));
        } else {
            ASSERT_TRUE(base.hand(::geteuid(), ::getegid(), 0777));
            ASSERT_EQ(comoOutroUsuario(deixa).code, 0);
        }
        const auto resposta = travaDeOutroUsuario(arquivo);
        EXPECT_EQ(resposta.code, int(db::ExclusiveFileLock::Result::Failed));
        EXPECT_EQ(resposta.text, caso.motivo);
    }
}

// What stands under the lock file's name and no run can lock (a link, a
// folder, a pipe) is said as what it is, with what to do: never as a run in
// another station, and nothing is touched.
TEST(MigracaoTrava, ALockFileNoRunCanUseIsNamedWithWhatToDo)
{
    const QString Remova =
        QStringLiteral(": remova-o da pasta do sistema e execute o ajuste novamente");
    const struct
    {
        const char *nome;
        std::function<bool(const QString &arquivo, const QString &pasta)> faz;
        QString motivo;
    } casos[] = {
        {"link sem destino",
         [](const QString &arquivo, const QString &pasta) {
             return QFile::link(pasta + QStringLiteral("nada"), arquivo);
         },
         QStringLiteral("é um atalho (link simbólico) para um arquivo que não existe, e não um "
                        "arquivo comum")
             + Remova},
        {"link",
         [](const QString &arquivo, const QString &pasta) {
             return QFile::link(pasta + QStringLiteral("Con001.mdb"), arquivo);
         },
         QStringLiteral("é um atalho (link simbólico) para outro arquivo, e não um arquivo comum")
             + Remova},
        {"pasta",
         [](const QString &arquivo, const QString &) { return QDir().mkpath(arquivo + "/x"); },
         QStringLiteral("é uma pasta, e não um arquivo: remova a pasta (ou dê outro nome a ela) e "
                        "execute o ajuste novamente")},
        {"fifo",
         [](const QString &arquivo, const QString &) {
             return ::mkfifo(QFile::encodeName(arquivo).constData(), 0666) == 0;
         },
         QStringLiteral("não é um arquivo comum") + Remova},
    };
    qvtest::ProgramFolder pasta{qvtest::ProgramFolder::Empty};
    ASSERT_TRUE(montaInstalacaoAnterior(pasta));
    const QString arquivo = pasta.file(QString::fromLatin1(migracao::ArquivoTrava));
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        QDir(arquivo).removeRecursively();
        QFile::remove(arquivo);
        ASSERT_TRUE(caso.faz(arquivo, pasta.path()));
        const QMap<QString, QByteArray> antes = tudoDe(pasta.path());
        Migracao m(pasta.path());
        EXPECT_FALSE(m.executa());
        EXPECT_FALSE(m.emOutraEstacao());
        EXPECT_EQ(m.erro(), QStringLiteral("O arquivo Ajuste.trava, que impede dois ajustes ao "
                                           "mesmo tempo, %1. Nenhum arquivo foi alterado.")
                                .arg(caso.motivo));
        EXPECT_EQ(tudoDe(pasta.path()), antes);
        EXPECT_TRUE(m.pendente());
    }
}

// Two runs of another user start at one instant over the lock file a run of
// the system administrator left: one carries the installation, the other is
// refused; every condominium keeps every row, and no run ends well with a
// file emptied.
TEST(MigracaoTrava, TwoRunsStartedAtOneInstantOverAnotherUsersLockFileCarryEveryRowOnce)
{
    QV_REQUIRE_ANOTHER_USER();
    for (int rodada = 0; rodada < 4; ++rodada) {
        SCOPED_TRACE(rodada);
        qvtest::ProgramFolder pasta{qvtest::ProgramFolder::Empty};
        ASSERT_TRUE(montaInstalacaoAnterior(pasta));
        QMap<QString, QByteArray> velhos;
        for (const char *f : {"Con000.mdb", "Con001.mdb", "Con007.mdb"})
            velhos[QString::fromLatin1(f)] = bytesDe(pasta.file(QString::fromLatin1(f)));
        {
            QFile f(pasta.file(QString::fromLatin1(migracao::ArquivoTrava)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                             | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        }
        // The installation is the other user's; the lock file is not. Its
        // files are given while the folder is still private.
        for (const QString &f : QDir(pasta.path()).entryList(QDir::Files)) {
            if (f != QLatin1String(migracao::ArquivoTrava)) {
                ASSERT_EQ(::chown(QFile::encodeName(pasta.file(f)).constData(),
                                  qvtest::ForkedStep::AnotherUser, qvtest::ForkedStep::AnotherUser),
                          0);
            }
        }
        // Opened to the other user alone, by its group: no account of the
        // computer may make a name in it.
        ASSERT_EQ(::chown(QFile::encodeName(pasta.path()).constData(), uid_t(-1),
                          qvtest::ForkedStep::AnotherUser),
                  0);
        ASSERT_EQ(::chmod(QFile::encodeName(pasta.path()).constData(), 0770), 0);
        const auto ajuste = [&pasta] {
            return std::make_unique<qvtest::ForkedStep>(
                [&pasta](QString *erro) {
                    Migracao m(pasta.path());
                    const bool ok = m.executa();
                    *erro = m.erro();
                    return ok ? 1 : 0;
                },
                true);
        };
        auto primeiro = ajuste();
        auto segundo = ajuste();
        primeiro->release();
        segundo->release();
        const auto a = primeiro->answer();
        const auto b = segundo->answer();
        primeiro->finish();
        segundo->finish();
        // Closed again before anything in it is opened, and opened only
        // where no link of the other user's stands.
        ASSERT_EQ(::chmod(QFile::encodeName(pasta.path()).constData(), 0700), 0);
        for (const QFileInfo &f : QDir(pasta.path())
                                      .entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden
                                                     | QDir::NoDotAndDotDot))
            ASSERT_FALSE(f.isSymLink()) << f.fileName().toStdString();
        ASSERT_EQ(a.code + b.code, 1) << a.text.toStdString() << '\n' << b.text.toStdString();
        const QString recusa = a.code ? b.text : a.text;
        EXPECT_TRUE(recusa.startsWith(QStringLiteral("O ajuste dos arquivos já está sendo "
                                                     "executado em outra estação."))
                    || recusa == QStringLiteral("Este ajuste já foi feito !"))
            << recusa.toStdString();
        confereMigrada(pasta.path(), velhos);
        if (HasFailure())
            break;
    }
}

// The lock file removed or replaced while a run holds it: a second run may
// then start, so the first stops before any swap with nothing replaced, and
// leaves the new lock and the work files to the run that holds it now.
TEST_F(MigracaoFixture, ALockFileRemovedOrReplacedDuringARunStopsItBeforeAnySwap)
{
    for (const bool substituido : {false, true}) {
        SCOPED_TRACE(substituido ? "substituído" : "removido");
        qvtest::ProgramFolder pasta{qvtest::ProgramFolder::Empty};
        ASSERT_TRUE(montaInstalacaoAnterior(pasta));
        const QMap<QString, QByteArray> antes = tudoDe(pasta.path());
        const QString arquivo = pasta.file(QString::fromLatin1(migracao::ArquivoTrava));
        db::ExclusiveFileLock outra;
        QMap<QString, QByteArray> daOutra;
        Migracao m(pasta.path());
        m.aposPasso = [&](const QString &passo) {
            if (passo != QStringLiteral("preenchido AjMatrix001.mdb"))
                return;
            if (substituido) {
                QFile f(arquivo + QStringLiteral(".outro"));
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.close();
                ASSERT_EQ(std::rename(QFile::encodeName(f.fileName()).constData(),
                                      QFile::encodeName(arquivo).constData()),
                          0);
            } else {
                ASSERT_TRUE(QFile::remove(arquivo));
            }
            QString motivo;
            ASSERT_EQ(outra.lock(arquivo, &motivo), db::ExclusiveFileLock::Result::Locked);
            // The other run cleared what it found and makes its own work
            // files: from here this run touches none of them.
            for (const char *f : {"AjRazozoz.mdb", "AjMatrix001.mdb", "AjMatrix007.mdb",
                                  "AjMatrix007.mdb.tmp", "AjMatrix001.mdb.0badc0de"}) {
                QFile::remove(pasta.file(QString::fromLatin1(f)));
                QFile w(pasta.file(QString::fromLatin1(f)));
                ASSERT_TRUE(w.open(QIODevice::WriteOnly));
                w.write(QByteArray("da outra execução: ") + f);
            }
            daOutra = tudoDe(pasta.path());
        };
        EXPECT_FALSE(m.executa());
        EXPECT_EQ(tudoDe(pasta.path()), daOutra);
        EXPECT_EQ(m.situacao(), migracao::Situacao::Intacta);
        EXPECT_TRUE(m.erro().contains(QStringLiteral("foi removido ou substituído enquanto este "
                                                     "ajuste era executado")))
            << m.erro().toStdString();
        QMap<QString, QByteArray> depois = tudoDe(pasta.path());
        for (auto it = antes.cbegin(); it != antes.cend(); ++it)
            EXPECT_EQ(depois.value(it.key()), it.value()) << it.key().toStdString();
        for (const char *b : {"Seg1207.bak", "Seg11001.bak", "Seg11007.bak"})
            EXPECT_FALSE(pasta.exists(QString::fromLatin1(b))) << b;
        // The other run's lock stands.
        EXPECT_TRUE(outra.stillHeld());
        EXPECT_TRUE(m.pendente());
    }
}

// The folder's write to disk fails right after an earlier backup was moved
// aside: the rename happened, so a stop puts it back and a retry goes on
// from there.
TEST(MigracaoDesfaz, AFailedSyncAfterMovingAnEarlierBackupAsideIsFollowedByTheDisk)
{
    for (const auto resposta :
         {migracao::Resposta::Interromper, migracao::Resposta::TentarDeNovo}) {
        const bool interrompe = resposta == migracao::Resposta::Interromper;
        SCOPED_TRACE(interrompe ? "interrompido" : "tentado de novo");
        auto pasta = std::make_unique<qvtest::ProgramFolder>(qvtest::ProgramFolder::Empty);
        ASSERT_TRUE(montaInstalacaoAnterior(*pasta));
        criaBackupsAnteriores(*pasta);
        const QString caminho = QDir::cleanPath(pasta->path());
        const QString afastado = caminho + QStringLiteral(".fora");
        const QMap<QString, QByteArray> antes = tudoDe(pasta->path());
        Migracao m(pasta->path());
        QStringList falhas;
        m.falhaArquivo = [&](const QString &msg) {
            falhas << msg;
            // The folder back where it was before the answer.
            EXPECT_EQ(std::rename(QFile::encodeName(afastado).constData(),
                                  QFile::encodeName(caminho).constData()),
                      0);
            return resposta;
        };
        m.aposPasso = [&](const QString &passo) {
            // The folder cannot be opened for its write to disk.
            if (passo == QStringLiteral("renomeado Seg11007.bak.anterior") && falhas.isEmpty()) {
                ASSERT_EQ(std::rename(QFile::encodeName(caminho).constData(),
                                      QFile::encodeName(afastado).constData()),
                          0);
            }
        };
        const bool ok = m.executa();
        ASSERT_EQ(falhas.size(), 1);
        EXPECT_TRUE(falhas[0].contains(QStringLiteral("o arquivo ou a pasta não existe")))
            << falhas[0].toStdString();
        if (interrompe) {
            EXPECT_FALSE(ok);
            EXPECT_EQ(m.situacao(), migracao::Situacao::Intacta) << m.erro().toStdString();
            EXPECT_EQ(tudoDe(pasta->path()), antes);
        } else {
            ASSERT_TRUE(ok) << m.erro().toStdString();
            EXPECT_FALSE(pasta->exists(QStringLiteral("Seg11007.bak.anterior")));
            EXPECT_EQ(bytesDe(pasta->file(QStringLiteral("Seg11007.bak"))),
                      antes.value(QStringLiteral("Con007.mdb")));
        }
    }
}

// A NUL far inside a long text is found by the copy's own pass and named.
TEST_F(MigracaoFixture, ANulInTheMiddleOfALongTextIsRefusedByName)
{
    {
        db::Connection c(db::connectionString(folder.path(), "Con001.mdb", QString()));
        c.execRaw(QStringLiteral("UPDATE Recibos SET demis = printf('%.*c', 300000, 'x') || "
                                 "char(0) || printf('%.*c', 300000, 'y') WHERE codauto = 42"));
    }
    Migracao m(folder.path());
    EXPECT_FALSE(m.executa());
    ASSERT_EQ(m.recusas().size(), 1) << m.erro().toStdString();
    EXPECT_EQ(m.recusas()[0].tabela, QStringLiteral("Recibos"));
    EXPECT_TRUE(m.recusas()[0].linha.contains(QStringLiteral("codauto 42")))
        << m.recusas()[0].linha.toStdString();
    EXPECT_EQ(m.recusas()[0].motivo,
              QStringLiteral("demis com um caractere nulo no meio do texto"));
    EXPECT_TRUE(m.pendente());
}

namespace {
// What the operator is told of a copy of the run's that another program
// removed or replaced: the old file it was made from, never a work name.
QString copiaDeOutroPrograma(const char *vivo, const char *comoFicou)
{
    return QStringLiteral("A cópia de %1 que este ajuste %2 foi removida ou substituída por outro "
                          "programa, talvez um ajuste executado em outra estação, enquanto este "
                          "ajuste era executado. Este ajuste parou sem substituir mais nenhum "
                          "arquivo. Confira se o ajuste está sendo executado em outra estação, "
                          "aguarde o fim dele e, se for preciso, execute o ajuste novamente.")
        .arg(QString::fromUtf8(vivo), QString::fromUtf8(comoFicou));
}
} // namespace

// Another program (or a run that went on without its lock file) puts the
// new version's empty file in the place of a work copy, or removes it, just
// before its swap: the run tells its own copy from it, stops with nothing
// more replaced, puts back what it had replaced, and says why in words.
TEST(MigracaoCopia, AWorkCopyReplacedOrRemovedJustBeforeItsSwapIsNeverSwappedIn)
{
    for (const bool removida : {false, true}) {
        SCOPED_TRACE(removida ? "removida" : "substituída");
        qvtest::ProgramFolder pasta{qvtest::ProgramFolder::Empty};
        ASSERT_TRUE(montaInstalacaoAnterior(pasta));
        const QMap<QString, QByteArray> antes = tudoDe(pasta.path());
        const QString copia = pasta.file(QStringLiteral("AjMatrix007.mdb"));
        qvtest::Station outra;
        QString resposta;
        Migracao m(pasta.path());
        m.aposPasso = [&](const QString &passo) {
            if (passo == QStringLiteral("renomeado Seg11007.bak") && resposta.isEmpty())
                resposta = removida
                               ? outra.remove(copia)
                               : outra.replace(pasta.file(QStringLiteral("Matrix.mdb")), copia);
        };
        EXPECT_FALSE(m.executa());
        EXPECT_EQ(resposta, QStringLiteral("ok"));
        EXPECT_EQ(m.situacao(), migracao::Situacao::Intacta);
        EXPECT_FALSE(m.emOutraEstacao());
        EXPECT_EQ(m.erro(), copiaDeOutroPrograma("Con007.mdb", "fez e conferiu"));
        // Condominium 1, already swapped, is put back: every file as before.
        EXPECT_EQ(tudoDe(pasta.path()), antes);
        EXPECT_TRUE(m.pendente());
    }
}

// A stopped run's work files and the temporary file of a lock file's
// replacement go as soon as a run or a window finds the upgrade done.
TEST_F(MigracaoFixture, WorkFilesOfAStoppedRunGoWhenTheUpgradeIsFoundDone)
{
    ASSERT_TRUE(Migracao(folder.path()).executa());
    for (const bool janela : {false, true}) {
        SCOPED_TRACE(janela ? "janela" : "ajuste");
        for (const char *f :
             {"AjMatrix001.mdb", "AjMatrix007.mdb", "AjMatrix250.mdb", "AjMatrix007.mdb.0badc0de",
              "AjRazozoz.mdb-journal", "Ajuste.trava.Xy12Z9"})
            ASSERT_TRUE(QFile(folder.file(QString::fromLatin1(f))).open(QIODevice::WriteOnly));
        if (janela) {
            ui::ScriptedResponder respostas;
            frmAjuste outra;
            EXPECT_EQ(respostas.texts(), QStringList{QStringLiteral("Este ajuste já foi feito !")});
        } else {
            Migracao m(folder.path());
            EXPECT_FALSE(m.executa());
            EXPECT_EQ(m.erro(), QStringLiteral("Este ajuste já foi feito !"));
        }
        confereSemTrabalho(folder.path());
        EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("Ajuste.trava*")}), QStringList());
    }
    confereMigracaoCompleta();
}

// A page of a work copy damaged right after its rows were read in: the
// copy's check finds it, and the run stops with nothing replaced.
TEST_F(MigracaoFixture, AWorkCopyDamagedRightAfterItsCopyStopsTheRunWithNothingReplaced)
{
    Migracao m(folder.path());
    m.aposPasso = [&](const QString &passo) {
        if (passo != QStringLiteral("lido Con007.mdb"))
            return;
        const QString copia = folder.file(QStringLiteral("AjMatrix007.mdb"));
        int pagina = 0, tamanho = 0;
        {
            db::Connection c(db::connectionString(QString(), copia, QString()));
            pagina = c.scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = "
                                             "'Recibos'"))
                         .toInt();
            tamanho = c.scalar(QStringLiteral("PRAGMA page_size")).toInt();
        }
        ASSERT_GT(pagina, 1);
        QFile f(copia);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(qint64(pagina - 1) * tamanho);
        f.write(QByteArray(tamanho, '\xA5'));
        // The commit counter moves, as a write by another connection moves
        // it, so that the engine reads the page again.
        f.seek(24);
        QByteArray contador = f.read(4);
        contador[3] = char(contador[3] + 1);
        f.seek(24);
        f.write(contador);
    };
    EXPECT_FALSE(m.executa());
    EXPECT_TRUE(m.erro().contains(QStringLiteral("A cópia de Con007.mdb (AjMatrix007.mdb) não "
                                                 "passou na verificação do banco de dados")))
        << m.erro().toStdString();
    EXPECT_EQ(m.situacao(), migracao::Situacao::Intacta);
    for (auto it = velhos.cbegin(); it != velhos.cend(); ++it)
        EXPECT_EQ(bytes(it.key()), it.value()) << it.key().toStdString();
    for (const char *b : {"Seg1207.bak", "Seg11001.bak", "Seg11007.bak"})
        EXPECT_FALSE(folder.exists(QString::fromLatin1(b))) << b;
    EXPECT_TRUE(m.pendente());
}

// The folder's write to disk, failing on demand (the engine's writes to its
// files go on as usual): every call the program makes goes through here.
namespace {
bool pastaNaoSincroniza = false;
// The copy under the run's own name of this file, removed by another program
// the moment it is written to disk, whose write then fails (as a network
// share answers for a file removed).
const char *copiaQueSome = nullptr;

bool someComASincronizacao(int fd)
{
    if (!copiaQueSome)
        return false;
    char nome[4096];
    const ssize_t n = ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(),
                                 nome, sizeof nome - 1);
    if (n <= 0)
        return false;
    const QString caminho = QString::fromLocal8Bit(nome, int(n));
    static const QRegularExpression propria(QStringLiteral("/([^/]+)\\.[0-9a-f]{8}$"));
    const QRegularExpressionMatch m = propria.match(caminho);
    if (!m.hasMatch() || m.captured(1) != QLatin1String(copiaQueSome))
        return false;
    ::unlink(QFile::encodeName(caminho).constData());
    errno = ESTALE;
    return true;
}
} // namespace

extern "C" int fsync(int fd)
{
    using Sincroniza = int (*)(int);
    static const auto original = reinterpret_cast<Sincroniza>(::dlsym(RTLD_NEXT, "fsync"));
    struct stat st;
    if (pastaNaoSincroniza && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EIO;
        return -1;
    }
    if (someComASincronizacao(fd))
        return -1;
    return original(fd);
}

extern "C" int fdatasync(int fd)
{
    using Sincroniza = int (*)(int);
    static const auto original = reinterpret_cast<Sincroniza>(::dlsym(RTLD_NEXT, "fdatasync"));
    if (someComASincronizacao(fd))
        return -1;
    return original(fd);
}

// The folder's write to disk fails right after a rename: the rename counts
// as done, so the stop puts back what it moved. Right after an earlier backup
// was moved aside, the stop puts that backup back; during the rollback of a
// failed swap, every file counts as put back and the operator is told to
// check the disk.
TEST(MigracaoDesfaz, ARenameWhoseFolderSyncFailsCountsAsDone)
{
    for (const bool naVolta : {false, true}) {
        SCOPED_TRACE(naVolta ? "na volta" : "cópia anterior afastada");
        qvtest::ProgramFolder pasta{qvtest::ProgramFolder::Empty};
        ASSERT_TRUE(montaInstalacaoAnterior(pasta));
        QMap<QString, QByteArray> antes;
        if (naVolta) {
            // A folder in the way of the second condominium's backup.
            antes = tudoDe(pasta.path());
            ASSERT_TRUE(QDir(pasta.path()).mkpath(QStringLiteral("Seg11007.bak/x")));
        } else {
            criaBackupsAnteriores(pasta);
            antes = tudoDe(pasta.path());
        }
        Migracao m(pasta.path());
        QStringList falhas;
        m.aposPasso = [&](const QString &passo) {
            if (!naVolta && passo == QStringLiteral("renomeado Seg11001.bak.anterior"))
                pastaNaoSincroniza = true;
        };
        m.falhaArquivo = [&](const QString &mensagem) {
            falhas << mensagem;
            pastaNaoSincroniza = naVolta;
            return migracao::Resposta::Interromper;
        };
        const bool ok = m.executa();
        pastaNaoSincroniza = false;
        EXPECT_FALSE(ok);
        ASSERT_EQ(falhas.size(), 1);
        EXPECT_EQ(m.situacao(), migracao::Situacao::Intacta) << m.erro().toStdString();
        EXPECT_FALSE(m.erro().contains(QStringLiteral("Não foi possível pôr de volta")))
            << m.erro().toStdString();
        if (naVolta) {
            EXPECT_TRUE(m.erro().contains(QStringLiteral("Os arquivos foram postos de volta, mas "
                                                         "a pasta do sistema não pôde ser "
                                                         "gravada no disco")))
                << m.erro().toStdString();
            QDir(pasta.file(QStringLiteral("Seg11007.bak"))).removeRecursively();
        } else {
            EXPECT_TRUE(falhas[0].contains(QStringLiteral(
                "Não foi possível gravar a pasta do sistema no disco: houve um erro de leitura ou "
                "gravação no disco")))
                << falhas[0].toStdString();
        }
        EXPECT_EQ(tudoDe(pasta.path()), antes);
        EXPECT_TRUE(m.pendente());
    }
}

// Another run took the installation over a lock file removed meanwhile and
// clears this run's work files: whatever this run then fails on is told as
// another run, without asking to try again, never as a disk fault or with a
// path.
TEST(MigracaoTrava, AFailureAnotherRunCausedIsToldAsAnotherRun)
{
    const struct
    {
        const char *passo;   // where the other run comes in
        const char *arquivo; // the work file it removes
    } casos[] = {
        {"renomeando AjMatrix007.mdb", "AjMatrix007.mdb.tmp"},
        {"renomeado AjMatrix007.mdb", "AjMatrix007.mdb"},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.passo);
        qvtest::ProgramFolder pasta{qvtest::ProgramFolder::Empty};
        ASSERT_TRUE(montaInstalacaoAnterior(pasta));
        const QMap<QString, QByteArray> antes = tudoDe(pasta.path());
        const QString trava = pasta.file(QString::fromLatin1(migracao::ArquivoTrava));
        db::ExclusiveFileLock outra;
        QStringList falhas;
        Migracao m(pasta.path());
        paraNaFalha(m, &falhas);
        m.aposPasso = [&](const QString &passo) {
            if (passo != QString::fromUtf8(caso.passo))
                return;
            ASSERT_TRUE(QFile::remove(trava));
            QString motivo;
            ASSERT_EQ(outra.lock(trava, &motivo), db::ExclusiveFileLock::Result::Locked);
            ASSERT_TRUE(QFile::remove(pasta.file(QString::fromLatin1(caso.arquivo))));
        };
        EXPECT_FALSE(m.executa());
        EXPECT_EQ(falhas, QStringList());
        EXPECT_EQ(m.situacao(), migracao::Situacao::Intacta);
        EXPECT_TRUE(m.erro().contains(QStringLiteral("foi removido ou substituído enquanto este "
                                                     "ajuste era executado, e outro ajuste pode "
                                                     "ter começado")))
            << m.erro().toStdString();
        EXPECT_FALSE(m.erro().contains(pasta.path())) << m.erro().toStdString();
        QMap<QString, QByteArray> depois = tudoDe(pasta.path());
        for (auto it = antes.cbegin(); it != antes.cend(); ++it)
            EXPECT_EQ(depois.value(it.key()), it.value()) << it.key().toStdString();
    }
}

// A copy of the run's that another program removes (while it is made, after
// it was proven the run's, or as it is written to disk): the run says so in
// words, names only the old file the copy was made from, does not ask to try
// again (the copy cannot come back), and puts every file back.
TEST(MigracaoCopia, ACopyRemovedByAnotherProgramIsToldAsSuchWithoutRetry)
{
    const struct
    {
        const char *nome;
        const char *passo;      // where the copy is removed (none: as it is written to disk)
        const char *copia;      // the work copy, or the start of the run's own name for it
        const char *sincroniza; // the copy whose write to disk fails as it goes
        const char *vivo;       // the old file named
        const char *comoFicou;
    } casos[] = {
        {"enquanto era feita", "pasta gravada AjMatrix001.mdb", "AjMatrix001.mdb", nullptr,
         "Con001.mdb", "fazia"},
        {"depois de conferida", "renomeando Con001.mdb", "AjMatrix001.mdb.????????", nullptr,
         "Con001.mdb", "fez e conferiu"},
        {"ao ser gravada no disco", nullptr, nullptr, "AjRazozoz.mdb", "Con000.mdb",
         "fez e conferiu"},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        qvtest::ProgramFolder pasta{qvtest::ProgramFolder::Empty};
        ASSERT_TRUE(montaInstalacaoAnterior(pasta));
        const QMap<QString, QByteArray> antes = tudoDe(pasta.path());
        QStringList falhas, removidas;
        Migracao m(pasta.path());
        paraNaFalha(m, &falhas);
        m.aposPasso = [&](const QString &passo) {
            if (!caso.passo || passo != QString::fromLatin1(caso.passo) || !removidas.isEmpty())
                return;
            removidas = QDir(pasta.path()).entryList({QString::fromLatin1(caso.copia)});
            ASSERT_EQ(removidas.size(), 1);
            ASSERT_TRUE(QFile::remove(pasta.file(removidas[0])));
        };
        copiaQueSome = caso.sincroniza;
        const bool ok = m.executa();
        copiaQueSome = nullptr;
        EXPECT_FALSE(ok);
        EXPECT_EQ(falhas, QStringList());
        EXPECT_EQ(m.situacao(), migracao::Situacao::Intacta);
        EXPECT_EQ(m.erro(), copiaDeOutroPrograma(caso.vivo, caso.comoFicou));
        if (caso.passo) {
            EXPECT_EQ(removidas.size(), 1);
        }
        EXPECT_EQ(tudoDe(pasta.path()), antes);
        EXPECT_TRUE(m.pendente());
    }
}

// The upgrade past the file-size limit, wherever the limit cuts it (the first
// copy, a file just under or just above the largest one in the folder): the
// cause in words, without an error number, and no retry offered (trying
// again cannot lift the limit); every file stays as it was.
TEST(MigracaoLimite, AFileSizeLimitIsToldInWordsWithoutRetryAndLosesNothing)
{
    qvtest::ProgramFolder pasta{qvtest::ProgramFolder::Empty};
    ASSERT_TRUE(montaInstalacaoAnterior(pasta));
    {
        // Condominium 7 is the largest file, and its copy larger still.
        db::Connection c(db::connectionString(pasta.path(), QStringLiteral("Con007.mdb"), {}));
        c.execRaw(QStringLiteral(
            "INSERT INTO Aptos (codigo, nome) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
            "i + 1 FROM n WHERE i < 30000) SELECT printf('%06d', 200000 + i), printf('%.40c', "
            "'x') FROM n"));
    }
    const QMap<QString, QByteArray> antes = tudoDe(pasta.path());
    qint64 maior = 0;
    for (const QByteArray &bytes : antes)
        maior = std::max(maior, qint64(bytes.size()));
    const struct
    {
        const char *nome;
        qint64 limite;
    } casos[] = {
        {"pequeno", 64 * 1024},
        {"logo abaixo do maior arquivo", maior - 1},
        {"logo acima do maior arquivo", maior + 1},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        const auto resposta = qvtest::underFileSizeLimit(caso.limite, [&](QString *texto) {
            Migracao m(pasta.path());
            QStringList falhas;
            paraNaFalha(m, &falhas);
            const bool ok = m.executa();
            *texto = QString::number(falhas.size()) + u'|' + m.erro();
            return ok ? 1 : 0;
        });
        ASSERT_FALSE(resposta.killed) << "ended by the file-size limit";
        EXPECT_EQ(resposta.code, 0);
        const QString erro = resposta.text.section(u'|', 1);
        EXPECT_EQ(resposta.text.section(u'|', 0, 0), QStringLiteral("0")) << "a retry was offered";
        EXPECT_TRUE(erro.contains(QStringLiteral(": o arquivo é grande demais")))
            << erro.toStdString();
        EXPECT_FALSE(erro.contains(QStringLiteral("Erro número"))) << erro.toStdString();
        EXPECT_EQ(tudoDe(pasta.path()), antes);
    }
}

// The lock file replaced at every step of a run: each work copy's copy,
// rename and fill (after each table, before its commit), each backup, swap
// and the last clean-up. The run stops there and writes nothing more. The
// other run may not have touched a file yet (every work file then stays as
// it was at the replacement, byte for byte, so a row written into a copy
// still open shows) or may have made its own under the same names (they stay
// as it made them). Every other file is as before the run (a file this run
// had swapped is put back), or, once every file was swapped, as the swaps
// left it, with "Razozoz.mdb" kept for the next run to finish. The steps are
// shared out among a few tests.
struct MigracaoTravaTrocada : ::testing::TestWithParam<int>
{
};
constexpr int PartesDaTravaTrocada = 24;

TEST_P(MigracaoTravaTrocada, ALockFileReplacedAtAnyStepStopsTheRunWritingNothingMore)
{
    QStringList pontos;
    {
        qvtest::ProgramFolder pasta{qvtest::ProgramFolder::Empty};
        ASSERT_TRUE(montaInstalacaoAnterior(pasta));
        Migracao m(pasta.path());
        m.aposPasso = [&](const QString &passo) { pontos << passo; };
        ASSERT_TRUE(m.executa()) << m.erro().toStdString();
    }
    // The work copies (their fill, table by table, and its commit), the
    // backups, the swaps and the last clean-up are among them.
    for (const char *p : {"copiado AjMatrix007.mdb.tmp", "renomeado AjMatrix001.mdb",
                          "pasta gravada AjMatrix001.mdb", "em cópia AjMatrix001.mdb",
                          "copiada a tabela Eventos para AjRazozoz.mdb",
                          "copiada a tabela Usuarios para AjRazozoz.mdb",
                          "copiada a tabela Aptos para AjMatrix007.mdb",
                          "copiada a tabela Veiculos para AjMatrix007.mdb", "lido Con001.mdb",
                          "gravado Seg11001.bak.tmp", "renomeando Con001.mdb",
                          "renomeado Con000.mdb", "removido Razozoz.mdb"})
        ASSERT_TRUE(pontos.contains(QString::fromUtf8(p))) << p;
    // From the last swap's rename on, every file is the new version's.
    const qsizetype ultimaTroca = pontos.indexOf(QStringLiteral("renomeado Con000.mdb"));
    const qsizetype removido = pontos.indexOf(QStringLiteral("removido Razozoz.mdb"));
    const QString mensagem = QStringLiteral(
        "O arquivo Ajuste.trava, que impede dois ajustes ao mesmo tempo, foi removido ou "
        "substituído enquanto este ajuste era executado, e outro ajuste pode ter começado. Este "
        "ajuste parou ");
    for (int ponto = GetParam(); ponto < pontos.size(); ponto += PartesDaTravaTrocada) {
        // The other run's own work files under the same names matter between
        // a copy and its rename; elsewhere (inside a fill, the copy the run
        // has open is no longer under its name) the untouched folder shows
        // any write.
        bool entreCopiaERenomeacao = false;
        for (const char *p : {"copiado ", "gravado ", "renomeando "})
            entreCopiaERenomeacao |= pontos[ponto].startsWith(QString::fromLatin1(p));
        for (const bool refeitos :
             entreCopiaERenomeacao ? QList<bool>{false, true} : QList<bool>{false}) {
            SCOPED_TRACE(QStringLiteral("step %1: %2, %3")
                             .arg(ponto)
                             .arg(pontos[ponto],
                                  refeitos
                                      ? QStringLiteral("work files made again by the other run")
                                      : QStringLiteral("no file touched by the other run"))
                             .toStdString());
            qvtest::ProgramFolder pasta{qvtest::ProgramFolder::Empty};
            ASSERT_TRUE(montaInstalacaoAnterior(pasta));
            const QMap<QString, QByteArray> velhos = tudoDe(pasta.path());
            const QMap<QString, QByteArray> antes = hashesDe(velhos);
            const QString trava = pasta.file(QString::fromLatin1(migracao::ArquivoTrava));
            db::ExclusiveFileLock outra;
            QMap<QString, QByteArray> naTroca;
            QStringList falhas;
            Migracao m(pasta.path());
            paraNaFalha(m, &falhas);
            int n = 0;
            QStringList depoisDaTroca;
            m.aposPasso = [&](const QString &passo) {
                if (outra.isLocked())
                    depoisDaTroca << passo;
                if (n++ != ponto)
                    return;
                ASSERT_TRUE(QFile::remove(trava));
                QString motivo;
                ASSERT_EQ(outra.lock(trava, &motivo), db::ExclusiveFileLock::Result::Locked);
                // The other run makes its own work files under the same names.
                for (const QString &f : QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden)) {
                    if (!refeitos || !migracao::ArquivoDeTrabalho(f)
                        || f.endsWith(QStringLiteral("-journal")))
                        continue;
                    ASSERT_TRUE(QFile::remove(pasta.file(f)));
                    ASSERT_TRUE(
                        qvtest::writeBytes(pasta.file(f), "da outra execução: " + f.toUtf8()));
                }
                naTroca = hashesDeFora(pasta.path());
            };
            const bool ok = m.executa();
            ASSERT_TRUE(outra.isLocked()) << "the run never came to the point";
            const QMap<QString, QByteArray> depois = hashesDe(tudoDe(pasta.path()));
            const bool todosTrocados = m.situacao() == migracao::Situacao::Concluida;
            EXPECT_EQ(todosTrocados, ponto >= ultimaTroca);
            EXPECT_EQ(m.situacao() == migracao::Situacao::Intacta, ponto < ultimaTroca);
            EXPECT_FALSE(ok);
            EXPECT_EQ(falhas, QStringList());
            EXPECT_TRUE(m.erro().startsWith(mensagem)) << m.erro().toStdString();
            // What the window says: what holds and what to do, once.
            const QString dito = m.paraOOperador();
            if (!todosTrocados) {
                EXPECT_EQ(dito, mensagem
                                    + QStringLiteral("sem substituir nenhum arquivo. Aguarde o "
                                                     "fim do outro ajuste, se houver, e execute "
                                                     "o ajuste novamente."));
            } else if (m.pendente()) {
                EXPECT_EQ(dito, m.erro()
                                    + QStringLiteral("\n\nTodos os arquivos já foram ajustados; "
                                                     "execute o ajuste novamente para "
                                                     "concluí-lo."));
            }
            EXPECT_LE(dito.count(QStringLiteral("execute o ajuste novamente")), 1)
                << dito.toStdString();
            // Not a table more copied into a work copy, nor a copy committed:
            // rows the run wrote and rolled back never reach the disk.
            for (const QString &passo : depoisDaTroca)
                EXPECT_FALSE(passo.startsWith(QStringLiteral("copiada a tabela "))
                             || passo.startsWith(QStringLiteral("lido ")))
                    << passo.toStdString() << " after the replacement";
            QStringList nomes = antes.keys() + naTroca.keys() + depois.keys();
            nomes.removeDuplicates();
            for (const QString &f : nomes) {
                if (migracao::ArquivoDeTrabalho(f) || f.startsWith(QStringLiteral("Ajuste.trava"))
                    || todosTrocados)
                    EXPECT_EQ(depois.value(f).toStdString(), naTroca.value(f).toStdString())
                        << f.toStdString() << " changed after the replacement";
                else
                    EXPECT_EQ(depois.value(f).toStdString(), antes.value(f).toStdString())
                        << f.toStdString() << " is not as before the run";
            }
            EXPECT_TRUE(outra.stillHeld());
            EXPECT_EQ(m.pendente(), ponto < removido);
            if (!todosTrocados || HasFailure())
                continue;
            // What is left undone is finished by the next run.
            outra.unlock();
            terminaComoAJanela(pasta.path(), velhos);
        }
        if (HasFailure())
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Pontos, MigracaoTravaTrocada, ::testing::Range(0, PartesDaTravaTrocada));

namespace {

// A rename onto this name, on a slow or shared disk, is not done before
// another process has the file under the name open (only in the process that
// asks for it).
QByteArray renomeacaoLentaPara;

// Whether a process other than this one has the file under `caminho` open.
bool abertoPorOutro(const QByteArray &caminho)
{
    const QString proprio = QString::number(::getpid());
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (pid == proprio || !pid.front().isDigit())
            continue;
        const QString fds = QStringLiteral("/proc/%1/fd/").arg(pid);
        for (const QString &fd :
             QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            char alvo[4096];
            const ssize_t n =
                ::readlink(QFile::encodeName(fds + fd).constData(), alvo, sizeof alvo);
            if (n == caminho.size() && QByteArray(alvo, int(n)) == caminho)
                return true;
        }
    }
    return false;
}

// Every database of the folder has exactly the tables and columns of the
// new version's empty file.
void confereNovaVersao(const QString &pasta)
{
    const auto esquemaDe = [](const QString &arquivo) {
        db::Connection c(db::connectionString(QString(), arquivo, QString()));
        QStringList linhas;
        for (const db::Row &r : c.query(QStringLiteral(
                 "SELECT name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                 "ORDER BY name")))
            linhas << r.text(QStringLiteral("name")) + u'|' + r.text(QStringLiteral("sql"));
        return linhas;
    };
    const QStringList sistema = esquemaDe(qvtest::appDir() + QStringLiteral("Razozoz.mdb"));
    const QStringList condominio = esquemaDe(pasta + QStringLiteral("Matrix.mdb"));
    EXPECT_EQ(esquemaDe(pasta + QStringLiteral("Con000.mdb")), sistema);
    for (const char *f : {"Con001.mdb", "Con007.mdb"})
        EXPECT_EQ(esquemaDe(pasta + QString::fromLatin1(f)), condominio)
            << f << " is not the new version's";
}

} // namespace

extern "C" int rename(const char *de, const char *para)
{
    using Renomeia = int (*)(const char *, const char *);
    static const auto original = reinterpret_cast<Renomeia>(::dlsym(RTLD_NEXT, "rename"));
    if (!renomeacaoLentaPara.isEmpty() && renomeacaoLentaPara == para
        && !QTest::qWaitFor([] { return abertoPorOutro(renomeacaoLentaPara); },
                            qvtest::kEventWaitMs))
        ADD_FAILURE() << "nobody else opened " << para;
    return original(de, para);
}

// A run loses its lock after each of its swaps (a person removes the lock
// file) and puts its swaps back on a slow disk while a second run, a process
// of its own, starts right then: the second run opens a file that is about
// to be put back, and waits for it. It says the upgrade is done only
// with every file the new version's and every backup holding its old file;
// or it says it did not finish, and a further run finishes it.
TEST(MigracaoDuasExecucoes, ARunBesideOneThatLostItsLockNeverSaysDoneWithAFileLeftOld)
{
    for (const char *troca : {"Con001.mdb", "Con007.mdb", "Con000.mdb"}) {
        SCOPED_TRACE(troca);
        qvtest::ProgramFolder pasta{qvtest::ProgramFolder::Empty};
        ASSERT_TRUE(montaInstalacaoAnterior(pasta));
        QMap<QString, QByteArray> velhos;
        for (const char *f : {"Con000.mdb", "Con001.mdb", "Con007.mdb"})
            velhos[QString::fromLatin1(f)] = bytesDe(pasta.file(QString::fromLatin1(f)));
        const QString trava = pasta.file(QString::fromLatin1(migracao::ArquivoTrava));
        const QString sinal = pasta.file(QStringLiteral("primeira-sem-trava"));
        const QString passo = QStringLiteral("pasta gravada ") + QString::fromLatin1(troca);
        qvtest::ForkedStep primeira([&](QString *texto) {
            Migracao m(pasta.path());
            m.aposPasso = [&](const QString &p) {
                if (p != passo)
                    return;
                QFile::remove(trava);
                // Its first condominium is put back only once the second
                // run has opened it (and waits for it).
                renomeacaoLentaPara = QFile::encodeName(pasta.file(QStringLiteral("Con001.mdb")));
                qvtest::writeBytes(sinal, "sem trava");
                // The second run holds its own lock before this one goes on.
                if (!QTest::qWaitFor([&] { return QFileInfo::exists(trava); },
                                     qvtest::kEventWaitMs))
                    ADD_FAILURE() << "the second run never took its lock";
            };
            const bool ok = m.executa();
            *texto = m.erro();
            return ok ? 0 : 1;
        });
        qvtest::ForkedStep segunda([&](QString *texto) {
            Migracao m(pasta.path());
            // A file the first run still holds is waited for, as the
            // operator would try it again.
            int vezes = 0;
            m.falhaArquivo = [&vezes](const QString &) {
                return ++vezes < 100 ? migracao::Resposta::TentarDeNovo
                                     : migracao::Resposta::Interromper;
            };
            const bool ok = m.executa();
            *texto = m.erro();
            return ok ? 0 : 1;
        });
        primeira.release();
        QV_ASSERT_EVENTUALLY(QFileInfo::exists(sinal));
        segunda.release();
        const qvtest::ForkedStep::Answer a = primeira.answer();
        const qvtest::ForkedStep::Answer b = segunda.answer();
        primeira.finish();
        segunda.finish();
        EXPECT_EQ(a.code, 1) << "the run that lost its lock said it was done";
        EXPECT_TRUE(a.text.contains(QStringLiteral("foi removido ou substituído enquanto este "
                                                   "ajuste era executado")))
            << a.text.toStdString();
        ASSERT_FALSE(b.killed);
        QFile::remove(sinal);
        if (b.code == 0) {
            confereNovaVersao(pasta.path());
            confereMigrada(pasta.path(), velhos);
        } else {
            SCOPED_TRACE("the second run stopped: " + b.text.toStdString());
            terminaComoAJanela(pasta.path(), velhos);
            confereNovaVersao(pasta.path());
        }
    }
}

// The office's files are shared by a group (every clerk's account may write
// them): the upgrade, whatever the umask of who runs it, leaves every
// database and backup with the mode and group (and, run by the
// administrator, the owner) of the file it replaces.
TEST(MigracaoAcesso, EveryFileAndBackupKeepsWhoMayUseTheFileItReplaces)
{
    gid_t grupo = gid_t(-1);
    if (::geteuid() == 0) {
        grupo = 4242;
    } else {
        gid_t grupos[64];
        const int n = ::getgroups(64, grupos);
        for (int i = 0; i < n; ++i)
            if (grupos[i] != ::getegid())
                grupo = grupos[i];
    }
    if (grupo == gid_t(-1))
        GTEST_SKIP() << "this user is in no second group to give the files";
    const uid_t dono = ::geteuid() == 0 ? qvtest::ForkedStep::AnotherUser : ::geteuid();
    for (const mode_t mascara : {mode_t(022), mode_t(077)}) {
        SCOPED_TRACE(mascara);
        qvtest::ProgramFolder pasta{qvtest::ProgramFolder::Empty};
        ASSERT_TRUE(montaInstalacaoAnterior(pasta));
        criaBackupsAnteriores(pasta);
        // One condominium's backup is made by this run alone.
        ASSERT_TRUE(QFile::remove(pasta.file(QStringLiteral("Seg11007.bak"))));
        for (const char *f :
             {"Con000.mdb", "Con001.mdb", "Con007.mdb", "Seg1207.bak", "Seg11001.bak"}) {
            const QByteArray nome = QFile::encodeName(pasta.file(QString::fromLatin1(f)));
            ASSERT_EQ(::chown(nome.constData(), dono, grupo), 0) << f;
            ASSERT_EQ(::chmod(nome.constData(), 0660), 0) << f;
        }
        const mode_t anterior = ::umask(mascara);
        Migracao m(pasta.path());
        const bool ok = m.executa();
        ::umask(anterior);
        ASSERT_TRUE(ok) << m.erro().toStdString();
        for (const char *f : {"Con000.mdb", "Con001.mdb", "Con007.mdb", "Seg1207.bak",
                              "Seg11001.bak", "Seg11007.bak"}) {
            struct stat st;
            ASSERT_EQ(
                ::stat(QFile::encodeName(pasta.file(QString::fromLatin1(f))).constData(), &st), 0)
                << f;
            EXPECT_EQ(st.st_mode & 07777, mode_t(0660)) << f;
            EXPECT_EQ(st.st_gid, grupo) << f;
            EXPECT_EQ(st.st_uid, dono) << f;
        }
    }
}

namespace {

// A disk that keeps modes but refuses every change of one (a share mounted
// with fixed modes for its owner).
int refusesChangesOfMode(db::WholeFileStep step, const QString &)
{
    return step == db::WholeFileStep::Mode ? EPERM : 0;
}

} // namespace

// There a copy is made as a new file there, through the umask: the upgrade
// never puts one in place of a database more people may use (0660 under
// umask 022 would end 0640, closed to the office's group) without a word; it
// stops before changing anything, saying which mode the copy could not take.
TEST(MigracaoAcesso, ADiskThatRefusesAChangeOfModeNeverLeavesADatabaseNarrowerUntold)
{
    qvtest::ProgramFolder pasta{qvtest::ProgramFolder::Empty};
    ASSERT_TRUE(montaInstalacaoAnterior(pasta));
    criaBackupsAnteriores(pasta);
    for (const char *f : {"Con000.mdb", "Con001.mdb", "Con007.mdb"})
        ASSERT_EQ(::chmod(QFile::encodeName(pasta.file(QString::fromLatin1(f))).constData(), 0660),
                  0)
            << f;
    const QMap<QString, QByteArray> antes = tudoDe(pasta.path());
    const mode_t anterior = ::umask(022);
    db::setWholeFileHook(&refusesChangesOfMode);
    Migracao m(pasta.path());
    const bool ok = m.executa();
    db::setWholeFileHook(nullptr);
    ::umask(anterior);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(m.erro().contains(QStringLiteral(
        "não pôde receber o modo 0660 do arquivo que vai substituir: o disco não permite mudar o "
        "modo de um arquivo, e ela ficaria com 0640, fechada a quem hoje usa o arquivo.")))
        << m.erro().toStdString();
    EXPECT_EQ(tudoDe(pasta.path()), antes);
    for (const char *f : {"Con000.mdb", "Con001.mdb", "Con007.mdb"}) {
        struct stat st;
        ASSERT_EQ(::stat(QFile::encodeName(pasta.file(QString::fromLatin1(f))).constData(), &st),
                  0);
        EXPECT_EQ(st.st_mode & 07777, mode_t(0660)) << f;
    }
}

namespace {

// Whether `uid`, in group `gid` alone, may open `file` for writing: in a
// process of its own that takes that user's identity first.
bool abrePorEscrita(uid_t uid, gid_t gid, const QString &file)
{
    const QByteArray nome = QFile::encodeName(file);
    qvtest::ForkedStep passo([&](QString *) {
        if (::setgroups(1, &gid) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            return 99;
        const int fd = ::open(nome.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return 0;
        ::close(fd);
        return 1;
    });
    passo.release();
    const auto resposta = passo.answer();
    passo.finish();
    EXPECT_NE(resposta.code, 99) << "the step could not take the user's identity";
    return resposta.code == 1;
}

} // namespace

// The office's databases carry an access list (one more user may write
// them), or stand in a folder whose default list names a user: the upgrade
// leaves every database and backup with exactly the access of the file it
// replaces, list and all, so a clerk of the office's group and the user the
// list names write a condominium as before, and a user the folder's default
// names gains nothing.
TEST(MigracaoAcesso, EveryFileAndBackupKeepsItsAccessListWhole)
{
    QV_REQUIRE_ANOTHER_USER();
    const gid_t escritorio = 4242;
    const uid_t escrevente = 4243;
    const uid_t nomeado = 4244;
    const auto lista = [](quint16 nomeadoPode) {
        return qvtest::accessList(
            {{0x01, 6}, {0x02, nomeadoPode, nomeado}, {0x04, 6}, {0x10, 6}, {0x20, 0}});
    };
    const struct
    {
        const char *nome;
        bool comLista, padraoNaPasta;
    } casos[] = {{"arquivos com lista", true, false},
                 {"arquivos com lista, pasta com lista padrão", true, true},
                 {"arquivos sem lista, pasta com lista padrão", false, true}};
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        qvtest::ProgramFolder pasta{qvtest::ProgramFolder::Empty};
        ASSERT_TRUE(montaInstalacaoAnterior(pasta));
        criaBackupsAnteriores(pasta);
        ASSERT_TRUE(QFile::remove(pasta.file(QStringLiteral("Seg11007.bak"))));
        const QByteArray nomePasta = QFile::encodeName(pasta.path());
        // The folder's default names the user the files' lists name, with
        // less than they give (or anything, where they give nothing).
        const QByteArray padrao = lista(caso.comLista ? 4 : 6);
        if (caso.padraoNaPasta)
            QV_SET_ACCESS_LIST(pasta.path(), "system.posix_acl_default", padrao);
        const QByteArray propria = lista(6);
        QMap<std::string, QByteArray> antes;
        for (const char *f :
             {"Con000.mdb", "Con001.mdb", "Con007.mdb", "Seg1207.bak", "Seg11001.bak"}) {
            const QByteArray nome = QFile::encodeName(pasta.file(QString::fromLatin1(f)));
            ASSERT_EQ(::chown(nome.constData(), 0, escritorio), 0) << f;
            ASSERT_EQ(::chmod(nome.constData(), 0660), 0) << f;
            ::removexattr(nome.constData(), "system.posix_acl_access");
            if (caso.comLista) {
                ASSERT_EQ(::setxattr(nome.constData(), "system.posix_acl_access",
                                     propria.constData(), size_t(propria.size()), 0),
                          0)
                    << f;
            }
            antes[f] = qvtest::accessListOf(pasta.file(QString::fromLatin1(f)));
        }
        antes["Seg11007.bak"] = antes["Con007.mdb"];
        const mode_t anterior = ::umask(022);
        Migracao m(pasta.path());
        const bool ok = m.executa();
        ::umask(anterior);
        ASSERT_TRUE(ok) << m.erro().toStdString();
        for (auto it = antes.cbegin(); it != antes.cend(); ++it) {
            const QString f = pasta.file(QString::fromStdString(it.key()));
            struct stat st;
            ASSERT_EQ(::stat(QFile::encodeName(f).constData(), &st), 0) << it.key();
            EXPECT_EQ(st.st_mode & 07777, mode_t(0660)) << it.key();
            EXPECT_EQ(st.st_gid, escritorio) << it.key();
            EXPECT_EQ(qvtest::accessListOf(f).toHex().toStdString(),
                      it.value().toHex().toStdString())
                << it.key();
        }
        // Others may pass through the folder, never list or name in it.
        ASSERT_EQ(::chmod(nomePasta.constData(), 0711), 0);
        const QString con001 = pasta.file(QStringLiteral("Con001.mdb"));
        EXPECT_TRUE(abrePorEscrita(escrevente, escritorio, con001));
        EXPECT_EQ(abrePorEscrita(nomeado, nomeado, con001), caso.comLista);
        ASSERT_EQ(::chmod(nomePasta.constData(), 0700), 0);
    }
}

// A run whose lock file goes says what it did: after removing "Razozoz.mdb"
// (its last step) it says so; before it changed anything, its window says
// once what the operator is to do.
TEST_F(MigracaoFixture, ALockLostAtTheLastStepOrBeforeAnyChangeIsToldAsWhatTheRunDid)
{
    const QString inicio = QStringLiteral(
        "O arquivo Ajuste.trava, que impede dois ajustes ao mesmo tempo, foi removido ou "
        "substituído enquanto este ajuste era executado, e outro ajuste pode ter começado. ");
    const QString trava = folder.file(QString::fromLatin1(migracao::ArquivoTrava));
    db::ExclusiveFileLock outra;
    const auto outraComeca = [&] {
        ASSERT_TRUE(QFile::remove(trava));
        QString motivo;
        ASSERT_EQ(outra.lock(trava, &motivo), db::ExclusiveFileLock::Result::Locked);
    };
    {
        // Before any change: a step fails, and while its box is up another
        // run starts; the operator tries again.
        ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("AjMatrix001.mdb/x")));
        ui::ScriptedResponder respostas({ui::Answer::Retry});
        respostas.whileShown([&](const ui::ShownBox &) {
            if (!outra.isLocked())
                outraComeca();
        });
        frmAjuste janela;
        janela.cmdAjuste->click();
        ASSERT_EQ(respostas.shown().size(), 2) << respostas.texts().join(u'\n').toStdString();
        EXPECT_EQ(respostas.texts()[1],
                  inicio
                      + QStringLiteral("Este ajuste parou sem substituir nenhum arquivo. Aguarde "
                                       "o fim do outro ajuste, se houver, e execute o ajuste "
                                       "novamente."));
        for (auto it = velhos.cbegin(); it != velhos.cend(); ++it)
            EXPECT_EQ(bytes(it.key()), it.value()) << it.key().toStdString();
        outra.unlock();
        ASSERT_TRUE(QDir(folder.file(QStringLiteral("AjMatrix001.mdb"))).removeRecursively());
    }
    Migracao m(folder.path());
    m.aposPasso = [&](const QString &passo) {
        if (passo == QStringLiteral("removido Razozoz.mdb"))
            outraComeca();
    };
    EXPECT_FALSE(m.executa());
    EXPECT_EQ(m.erro(), inicio
                            + QStringLiteral("Este ajuste parou durante a limpeza final, depois "
                                             "de remover Razozoz.mdb."));
    EXPECT_FALSE(m.pendente());
    confereMigracaoCompleta();
}

// A run that loses its lock after a swap, and whose undo cannot put a file
// back, says that once, without "nothing replaced", and what to do.
TEST_F(MigracaoFixture, ALockLostDuringTheSwapsWithAFileNotPutBackIsToldWithoutContradiction)
{
    const QString trava = folder.file(QString::fromLatin1(migracao::ArquivoTrava));
    db::ExclusiveFileLock outra;
    Migracao m(folder.path());
    m.aposPasso = [&](const QString &passo) {
        if (passo != QStringLiteral("renomeado Con001.mdb") || outra.isLocked())
            return;
        ASSERT_TRUE(QFile::remove(trava));
        QString motivo;
        ASSERT_EQ(outra.lock(trava, &motivo), db::ExclusiveFileLock::Result::Locked);
        // A journal under the name keeps the old file from coming back.
        ASSERT_TRUE(qvtest::writeBytes(folder.file(QStringLiteral("Con001.mdb-journal")), ""));
    };
    EXPECT_FALSE(m.executa());
    ASSERT_TRUE(outra.isLocked()) << "the run never came to the point";
    EXPECT_EQ(m.situacao(), migracao::Situacao::Incompleta);
    EXPECT_EQ(m.paraOOperador(),
              QStringLiteral("O arquivo Ajuste.trava, que impede dois ajustes ao mesmo tempo, foi "
                             "removido ou substituído enquanto este ajuste era executado, e outro "
                             "ajuste pode ter começado. Este ajuste parou no meio da substituição "
                             "dos arquivos e não conseguiu desfazê-la por inteiro.\n\nNão foi "
                             "possível pôr de volta: Con001.mdb (o arquivo antigo está em "
                             "Seg11001.bak). Os demais arquivos voltaram a ser como eram antes do "
                             "ajuste.\n\nO ajuste foi interrompido: ponha de volta os arquivos "
                             "indicados antes de usar o sistema."));
    for (const char *f : {"Con000.mdb", "Con007.mdb"})
        EXPECT_EQ(bytes(QString::fromLatin1(f)), velhos[QString::fromLatin1(f)]) << f;
}

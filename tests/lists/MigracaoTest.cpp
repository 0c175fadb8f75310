#include "lists/Migracao.h"

#include "lists/frmAjuste.h"
#include "platform/db/Database.h"
#include "platform/ui/MessageBox.h"
#include "shell/ModGeral.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <gtest/gtest.h>
#include <sqlite3.h>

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

// What a finished migration leaves in the folder: every old row in the new
// files once, each backup holding its old file, no work file.
void confereMigrada(const QString &pasta, const QMap<QString, QByteArray> &velhos)
{
    for (const char *f :
         {"Razozoz.mdb", "AjMatrix.mdb", "AjRazozoz.mdb", "AjMatrix.mdb-journal",
          "AjRazozoz.mdb-journal", "AjMatrix.mdb.tmp", "AjRazozoz.mdb.tmp", "Con000.mdb-journal",
          "Con001.mdb-journal", "Con007.mdb-journal", "Con009.mdb", "Seg11009.bak"})
        EXPECT_FALSE(QFileInfo::exists(pasta + QString::fromLatin1(f))) << f;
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
    EXPECT_EQ(count("Con007.mdb", "SELECT count(*) FROM Parametros"), 1);
    EXPECT_EQ(text("Con007.mdb", "SELECT fnreci FROM Parametros"), QStringLiteral("000042"));
    EXPECT_EQ(count("Con007.mdb", "SELECT count(*) FROM Padrao"), 1);
    EXPECT_EQ(text("Con007.mdb", "SELECT L0 FROM Padrao"), QStringLiteral("Assembleia 007"));
    EXPECT_EQ(count("Con007.mdb", "SELECT count(*) FROM RBalRec"), 1);
    EXPECT_EQ(text("Con007.mdb", "SELECT histlan FROM MovEnt"), QStringLiteral("Entrada 007"));
    EXPECT_EQ(text("Con007.mdb", "SELECT histlan FROM MovSai"), QStringLiteral("Saída 007"));
    // Columns the previous version lacked take their defaults.
    EXPECT_EQ(text("Con007.mdb", "SELECT quote(spo) FROM RBalancete"), QStringLiteral("0"));
    // A receipt written after the migration takes the next key.
    {
        db::Connection c(db::connectionString(folder.path(), "Con007.mdb", QString()));
        c.exec(QStringLiteral("INSERT INTO Recibos (codigo) VALUES ('000043')"));
        EXPECT_EQ(c.lastInsertId(), 43);
    }
    ASSERT_FALSE(progresso.isEmpty());
    EXPECT_EQ(progresso.last(), 100);
}

TEST_F(MigracaoFixture, OldTablesWithFewerColumnsOrMissingAreCarriedAsTheyCan)
{
    {
        // No vehicle makes at all in this older file.
        db::Connection c(db::connectionString(folder.path(), "Con001.mdb", QString()));
        c.execRaw(QStringLiteral("DROP TABLE Tpveiculos"));
    }
    Migracao m(folder.path());
    ASSERT_TRUE(m.executa()) << m.erro().toStdString();
    // The blocks of the previous version had no description.
    EXPECT_EQ(count("Con001.mdb", "SELECT Grupo FROM Grupos WHERE codgrupo = '01'"), 1);
    EXPECT_EQ(text("Con001.mdb", "SELECT Descri IS NULL FROM Grupos WHERE codgrupo = '01'"),
              QStringLiteral("1"));
    EXPECT_EQ(count("Con001.mdb", "SELECT count(*) FROM Tpveiculos"), 0);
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
    EXPECT_TRUE(m.pendente());
    EXPECT_FALSE(folder.exists(QStringLiteral("AjMatrix.mdb")));
    EXPECT_FALSE(folder.exists(QStringLiteral("AjRazozoz.mdb")));

    // Put right, the run goes on with what is left and duplicates nothing.
    {
        db::Connection c(db::connectionString(folder.path(), "Con007.mdb", QString()));
        c.execRaw(QStringLiteral("ALTER TABLE Aptos DROP COLUMN apelido"));
    }
    velhos[QStringLiteral("Con007.mdb")] = bytes(QStringLiteral("Con007.mdb"));
    Migracao de_novo(folder.path());
    ASSERT_TRUE(de_novo.executa()) << de_novo.erro().toStdString();
    EXPECT_EQ(de_novo.migrados(), QList<int>{7});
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
    m.falhaArquivo = [&](const QString &msg) {
        falhas << msg;
        return migracao::Resposta::Interromper;
    };
    EXPECT_FALSE(m.executa());
    ASSERT_EQ(falhas.size(), 1);
    EXPECT_TRUE(falhas[0].startsWith(QStringLiteral("Erro número "))) << falhas[0].toStdString();
    EXPECT_TRUE(falhas[0].contains(QStringLiteral("Seg11007.bak"))) << falhas[0].toStdString();
    EXPECT_EQ(bytes(QStringLiteral("Con007.mdb")), velhos[QStringLiteral("Con007.mdb")]);
    EXPECT_TRUE(folder.exists(QStringLiteral("Razozoz.mdb")));
    EXPECT_EQ(bytes(QStringLiteral("Con000.mdb")), velhos[QStringLiteral("Con000.mdb")]);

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
    EXPECT_EQ(retoma.migrados(), QList<int>{7});
    confereMigracaoCompleta();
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

// The run stopped dead (as by a crash or a kill) after each step that
// changes a file, then started again: every old row arrives once and every
// backup holds the old file, wherever it stopped.
TEST_F(MigracaoFixture, ARunStoppedAfterAnyFileStepIsFinishedByTheNextLosingNothing)
{
    // One condominium file is enough: the steps of a second are the same.
    Retrato inicial = retrato(folder.path());
    inicial.remove(QStringLiteral("Con007.mdb"));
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
         {"renomeado Seg11001.bak", "renomeado Con001.mdb", "renomeado Seg1207.bak",
          "renomeado Con000.mdb", "gravado AjMatrix.mdb.tmp", "pasta gravada Con001.mdb",
          "em cópia AjMatrix.mdb", "removido Razozoz.mdb"})
        EXPECT_TRUE(passos.contains(QString::fromUtf8(p))) << p;

    for (int parada = 0; parada < passos.size(); ++parada) {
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

        // Once "Razozoz.mdb" is gone the window offers no second run.
        Migracao retoma(pasta.path());
        if (retoma.pendente()) {
            ASSERT_TRUE(retoma.executa()) << retoma.erro().toStdString();
        }
        confereMigrada(pasta.path(), inicial);
        if (HasFailure())
            break;
    }
}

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
        for (const char *f : {"AjRazozoz.mdb", "AjMatrix.mdb"})
            ASSERT_TRUE(QFile::copy(pasta.file(QStringLiteral("Razozoz.mdb")),
                                    pasta.file(QString::fromLatin1(f))));
        QFile(pasta.file(QStringLiteral("AjRazozoz.mdb-journal"))).open(QIODevice::WriteOnly);

        QMap<QString, QByteArray> antes;
        for (const char *f :
             {"Con000.mdb", "Con001.mdb", "Con007.mdb", "Razozoz.mdb", "Matrix.mdb"})
            antes[QString::fromLatin1(f)] = bytesDe(pasta.file(QString::fromLatin1(f)));

        Migracao m(pasta.path());
        QStringList falhas;
        m.falhaArquivo = [&](const QString &msg) {
            falhas << msg;
            return migracao::Resposta::Interromper;
        };
        EXPECT_FALSE(m.executa());
        EXPECT_TRUE(m.erro().contains(QString::fromLatin1(caso.arquivo))) << m.erro().toStdString();
        EXPECT_FALSE(m.erro().contains(QStringLiteral("AjMatrix"))) << m.erro().toStdString();
        EXPECT_EQ(falhas, QStringList{m.erro()});
        for (auto it = antes.cbegin(); it != antes.cend(); ++it)
            EXPECT_EQ(bytesDe(pasta.file(it.key())), it.value()) << it.key().toStdString();
        for (const char *f : {"Seg1207.bak", "Seg11001.bak", "Seg11007.bak", "AjRazozoz.mdb",
                              "AjRazozoz.mdb-journal", "AjMatrix.mdb"})
            EXPECT_FALSE(QFileInfo::exists(pasta.file(QString::fromLatin1(f)))) << f;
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
        if (passo == QStringLiteral("pasta gravada AjMatrix.mdb") && folder.exists("Seg11001.bak")
            && !outra) {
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
    EXPECT_FALSE(folder.exists(QStringLiteral("AjMatrix.mdb")));
    outra.reset();
    EXPECT_EQ(bytes(QStringLiteral("Con007.mdb")), velhos[QStringLiteral("Con007.mdb")]);

    Migracao de_novo(folder.path());
    ASSERT_TRUE(de_novo.executa()) << de_novo.erro().toStdString();
    EXPECT_EQ(de_novo.migrados(), QList<int>{7});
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

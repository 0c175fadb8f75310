#include "lists/Migracao.h"

#include "lists/frmAjuste.h"
#include "platform/db/Database.h"
#include "platform/ui/MessageBox.h"
#include "shell/ModGeral.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

using migracao::Migracao;

namespace {

// An installation of the previous version: its system database with users
// and three condominiums (9 has no database file), the new version's empty
// system database "Razozoz.mdb" beside it.
struct MigracaoFixture : ::testing::Test
{
    qvtest::ProgramFolder folder;

    void SetUp() override
    {
        Reinicia_Variaveis();
        gPath = folder.path();
        gConexaoSistema = folder.systemConnection();
        ASSERT_TRUE(folder.copyFromApp(QStringLiteral("Razozoz.mdb")));
        db::Connection sys(gConexaoSistema);
        sys.exec(QStringLiteral("INSERT INTO Clientes (codigo, nome) VALUES (1, 'Ed. Lua'), "
                                "(7, 'Ed. D''Ávila'), (9, 'Ed. Sem Arquivo')"));
        sys.exec(QStringLiteral("INSERT INTO Usuarios (codigo, nome, senha, empat) VALUES "
                                "(1, 'Maria', 'x', 7), (2, 'João', 'y', 1)"));
        for (int codigo : {1, 7}) {
            db::Connection c(folder.makeCondominium(codigo));
            c.exec(QStringLiteral("INSERT INTO Aptos (codigo, nome, codinterno, emailpro) "
                                  "VALUES ('000101', ?, '', 'a@b.c')"),
                   {QStringLiteral("Condômino %1").arg(codigo)});
            c.exec(QStringLiteral("INSERT INTO Recibos (codauto, codigo, codap, demis) "
                                  "VALUES (41, '000007', '000101', '2026-11-05')"));
            c.exec(QStringLiteral("UPDATE Padrao SET L0 = 'Assembleia' WHERE Codigo = 1"));
            c.exec(QStringLiteral("UPDATE Parametros SET fnreci = '000007'"));
        }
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
    QByteArray bytes(const QString &arquivo) const
    {
        QFile f(folder.file(arquivo));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

TEST_F(MigracaoFixture, CarriesEveryDatabaseAndKeepsBackups)
{
    const QByteArray velho7 = bytes(QStringLiteral("Con007.mdb"));
    Migracao m(folder.path());
    ASSERT_TRUE(m.pendente());
    QList<int> progresso;
    m.progresso = [&](int v) { progresso << v; };
    ASSERT_TRUE(m.executa()) << m.erro().toStdString();

    EXPECT_EQ(m.migrados(), (QList<int>{1, 7}));
    EXPECT_FALSE(m.pendente());
    EXPECT_FALSE(folder.exists(QStringLiteral("Razozoz.mdb")));
    for (const char *f : {"Seg1207.bak", "Seg11001.bak", "Seg11007.bak"})
        EXPECT_TRUE(folder.exists(QString::fromLatin1(f))) << f;
    for (const char *f : {"AjMatrix.mdb", "AjRazozoz.mdb", "Ajuste.andamento", "Con009.mdb",
                          "Seg11009.bak", "Con007.mdb-journal"})
        EXPECT_FALSE(folder.exists(QString::fromLatin1(f))) << f;
    EXPECT_EQ(bytes(QStringLiteral("Seg11007.bak")), velho7);

    // The system: users and condominiums once, the new file's own states.
    EXPECT_EQ(count("Con000.mdb", "SELECT count(*) FROM Usuarios"), 2);
    EXPECT_EQ(count("Con000.mdb", "SELECT count(*) FROM Clientes"), 3);
    EXPECT_EQ(text("Con000.mdb", "SELECT nome FROM Clientes WHERE codigo = 7"),
              QStringLiteral("Ed. D'Ávila"));
    EXPECT_EQ(count("Con000.mdb", "SELECT count(*) FROM Estados"), 27);

    // A condominium: its rows, its receipt keys, its own settings rows.
    EXPECT_EQ(text("Con007.mdb", "SELECT nome FROM Aptos"), QStringLiteral("Condômino 7"));
    EXPECT_EQ(count("Con007.mdb", "SELECT codauto FROM Recibos WHERE codigo = '000007'"), 41);
    EXPECT_EQ(count("Con007.mdb", "SELECT count(*) FROM Parametros"), 1);
    EXPECT_EQ(text("Con007.mdb", "SELECT fnreci FROM Parametros"), QStringLiteral("000007"));
    EXPECT_EQ(count("Con007.mdb", "SELECT count(*) FROM Padrao"), 1);
    EXPECT_EQ(text("Con007.mdb", "SELECT L0 FROM Padrao"), QStringLiteral("Assembleia"));
    EXPECT_EQ(count("Con007.mdb", "SELECT count(*) FROM RBalRec"), 1);
    // A receipt written after the migration takes the next key.
    {
        db::Connection c(db::connectionString(folder.path(), "Con007.mdb", QString()));
        c.exec(QStringLiteral("INSERT INTO Recibos (codigo) VALUES ('000008')"));
        EXPECT_EQ(c.lastInsertId(), 42);
    }
    ASSERT_FALSE(progresso.isEmpty());
    EXPECT_EQ(progresso.last(), 100);
}

TEST_F(MigracaoFixture, OldTablesWithFewerColumnsOrMissingAreCarriedAsTheyCan)
{
    {
        db::Connection c(db::connectionString(folder.path(), "Con001.mdb", QString()));
        // An older file: blocks without the description, no vehicle makes at all.
        c.execRaw(QStringLiteral("DROP TABLE Grupos"));
        c.execRaw(QStringLiteral("CREATE TABLE Grupos (codgrupo TEXT, Grupo INTEGER)"));
        c.exec(QStringLiteral("INSERT INTO Grupos VALUES ('01', 1)"));
        c.execRaw(QStringLiteral("DROP TABLE IF EXISTS Tpveiculos"));
    }
    Migracao m(folder.path());
    ASSERT_TRUE(m.executa()) << m.erro().toStdString();
    EXPECT_EQ(count("Con001.mdb", "SELECT Grupo FROM Grupos WHERE codgrupo = '01'"), 1);
    EXPECT_TRUE(text("Con001.mdb", "SELECT Descri IS NULL FROM Grupos") == QStringLiteral("1"));
}

TEST_F(MigracaoFixture, AColumnTheNewVersionLacksStopsWithItsNameAndLosesNothing)
{
    {
        db::Connection c(db::connectionString(folder.path(), "Con007.mdb", QString()));
        c.execRaw(QStringLiteral("ALTER TABLE Aptos ADD COLUMN apelido TEXT"));
    }
    const QByteArray sistema = bytes(QStringLiteral("Con000.mdb"));
    const QByteArray velho7 = bytes(QStringLiteral("Con007.mdb"));
    Migracao m(folder.path());
    EXPECT_FALSE(m.executa());
    EXPECT_TRUE(m.erro().contains(QStringLiteral("apelido"))) << m.erro().toStdString();
    EXPECT_TRUE(m.erro().contains(QStringLiteral("Aptos")));
    EXPECT_TRUE(m.erro().contains(QStringLiteral("Con007.mdb")));
    EXPECT_EQ(bytes(QStringLiteral("Con007.mdb")), velho7);
    EXPECT_EQ(bytes(QStringLiteral("Con000.mdb")), sistema);
    EXPECT_TRUE(m.pendente());
    EXPECT_FALSE(folder.exists(QStringLiteral("AjMatrix.mdb")));

    // Put right, the run goes on with what is left and duplicates nothing.
    {
        db::Connection c(db::connectionString(folder.path(), "Con007.mdb", QString()));
        c.execRaw(QStringLiteral("ALTER TABLE Aptos DROP COLUMN apelido"));
    }
    Migracao de_novo(folder.path());
    ASSERT_TRUE(de_novo.executa()) << de_novo.erro().toStdString();
    EXPECT_EQ(de_novo.migrados(), QList<int>{7});
    EXPECT_EQ(count("Con000.mdb", "SELECT count(*) FROM Usuarios"), 2);
    EXPECT_EQ(count("Con001.mdb", "SELECT count(*) FROM Padrao"), 1);
    EXPECT_EQ(count("Con001.mdb", "SELECT count(*) FROM Aptos"), 1);
    EXPECT_EQ(count("Con007.mdb", "SELECT count(*) FROM Aptos"), 1);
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
    EXPECT_TRUE(folder.exists(QStringLiteral("Con007.mdb")));
    EXPECT_TRUE(folder.exists(QStringLiteral("Razozoz.mdb")));
    EXPECT_EQ(count("Con000.mdb", "SELECT count(*) FROM Usuarios"), 2);

    // Retry after the folder is gone: the same run goes on.
    Migracao retoma(folder.path());
    int tentativas = 0;
    retoma.falhaArquivo = [&](const QString &) {
        ++tentativas;
        QDir(folder.file(QStringLiteral("Seg11007.bak"))).removeRecursively();
        return migracao::Resposta::TentarDeNovo;
    };
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("Seg11007.bak/x")));
    ASSERT_TRUE(retoma.executa()) << retoma.erro().toStdString();
    EXPECT_EQ(tentativas, 1);
    EXPECT_EQ(retoma.migrados(), QList<int>{7});
    EXPECT_EQ(count("Con000.mdb", "SELECT count(*) FROM Clientes"), 3);
    EXPECT_EQ(count("Con001.mdb", "SELECT count(*) FROM Recibos"), 1);
}

TEST_F(MigracaoFixture, HiddenRepairMovesTheEmailIntoTheInternalCodeInOneStep)
{
    {
        db::Connection c(db::connectionString(folder.path(), "Con001.mdb", QString()));
        c.exec(QStringLiteral("INSERT INTO Aptos (codigo, nome, codinterno, emailpro) VALUES "
                              "('000102', 'B', 'X9', '')"));
    }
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
                              "('000102', 'B', 'X9', 'sindico@condominio.com')"));
    }
    EXPECT_FALSE(migracao::VinculaEmailCodigoInterno(folder.path(), gConexaoSistema, 7));
    EXPECT_EQ(text("Con007.mdb", "SELECT group_concat(codinterno, ',') FROM (SELECT codinterno "
                                 "FROM Aptos ORDER BY codigo)"),
              QStringLiteral(",X9"));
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
}

#include "shell/Instalacao.h"
#include "shell/ModGeral.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

TEST(Passwords, OneWayAndSalted)
{
    const QString h1 = Transforma_Senha(QStringLiteral("segredo"));
    const QString h2 = Transforma_Senha(QStringLiteral("segredo"));
    EXPECT_TRUE(h1.startsWith(QStringLiteral("$argon2id$")));
    EXPECT_NE(h1, h2);
    EXPECT_FALSE(h1.contains(QStringLiteral("segredo")));
    EXPECT_TRUE(Confere_Senha(QStringLiteral("segredo"), h1));
    EXPECT_TRUE(Confere_Senha(QStringLiteral("segredo"), h2));
    EXPECT_FALSE(Confere_Senha(QStringLiteral("Segredo"), h1));
    EXPECT_FALSE(Confere_Senha(QStringLiteral("segredo"), QString()));
    EXPECT_FALSE(Confere_Senha(QStringLiteral("segredo"), QStringLiteral("segredo")));
    // An empty password is an ordinary input.
    EXPECT_TRUE(Confere_Mestre(QString(), Transforma_Mestre(QString())));
    EXPECT_TRUE(Confere_Senha(QStringLiteral("çãoé"), Transforma_Senha(QStringLiteral("çãoé"))));
}

TEST(InstallSettings, WrittenThenReadBack)
{
    qvtest::ProgramFolder folder(qvtest::ProgramFolder::Empty);
    Instalacao i;
    i.empresa = QStringLiteral("Adm = Predial");
    i.adminLogin = QStringLiteral("chefe");
    i.adminSenha = Transforma_Mestre(QStringLiteral("x"));
    i.dataMinima = Instalacao::dataMinimaPadrao();
    i.dataMaxima = Instalacao::dataMaximaPadrao();
    i.pastaDados = QStringLiteral("/srv/quintavela dados");
    QString erro;
    ASSERT_TRUE(i.grava(folder.file(QStringLiteral("Quintavela.cfg")), &erro))
        << erro.toStdString();
    const auto back = Instalacao::carrega(folder.file(QStringLiteral("Quintavela.cfg")), &erro);
    ASSERT_TRUE(back) << erro.toStdString();
    EXPECT_EQ(back->empresa, QStringLiteral("Adm = Predial").leftJustified(40, u' '));
    EXPECT_EQ(back->adminLogin, QStringLiteral("chefe"));
    EXPECT_TRUE(Confere_Mestre(QStringLiteral("x"), back->adminSenha));
    EXPECT_LE(back->dataMinima, QDate(1990, 1, 1));
    EXPECT_GE(back->dataMaxima, QDate::currentDate().addYears(30));
    EXPECT_EQ(back->usuarioReabertura, 517);
    EXPECT_EQ(back->pastaDados, QStringLiteral("/srv/quintavela dados"));

    QFile f(folder.file(QStringLiteral("Quintavela.cfg")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("admin_senha=x\n"));
}

TEST(InstallSettings, MissingOrDamagedFileIsRefusedWithAReason)
{
    qvtest::ProgramFolder folder(qvtest::ProgramFolder::Empty);
    const QString path = folder.file(QStringLiteral("Quintavela.cfg"));
    QString erro;
    EXPECT_FALSE(Instalacao::carrega(path, &erro));
    EXPECT_TRUE(erro.contains(QStringLiteral("não foi encontrado")));

    const QByteArray damaged[] = {
        "lixo sem igual\n",
        "empresa=X\nadmin_login=a\nadmin_senha=texto-claro\n",
        "empresa=\nadmin_login=a\nadmin_senha=$argon2id$v=19$x\n",
        "empresa=X\nadmin_login=a\nadmin_senha=$argon2id$v=19$x\ndata_minima=32/13/2000\n",
        "empresa=X\nadmin_login=a\nadmin_senha=$argon2id$v=19$x\nusuario_reabertura=abc\n",
        "empresa=X\nadmin_login=a\nadmin_senha=$argon2id$v=19$x\npasta_dados=dados/escritorio\n",
    };
    for (const QByteArray &content : damaged) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();
        erro.clear();
        EXPECT_FALSE(Instalacao::carrega(path, &erro)) << content.constData();
        EXPECT_TRUE(erro.contains(QStringLiteral("danificado"))) << erro.toStdString();
    }
}

// The installation step run unattended in a program folder of its own.
TEST(InstallStep, KeepsTheAdministratorsPasswordExactlyAsTyped)
{
    qvtest::ProgramFolder folder(qvtest::ProgramFolder::Empty);
    const QString step = folder.file(QStringLiteral("quintavela-instalar"));
    ASSERT_TRUE(QFile::copy(qvtest::appDir() + QStringLiteral("quintavela-instalar"), step));
    ASSERT_TRUE(QFile::setPermissions(step, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                | QFileDevice::ExeOwner));
    const auto run = [&](const QString &login, const QString &senha) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QV_EMPRESA"), QStringLiteral("Alfa Adm"));
        env.insert(QStringLiteral("QV_ADMIN_LOGIN"), login);
        env.insert(QStringLiteral("QV_ADMIN_SENHA"), senha);
        p.setProcessEnvironment(env);
        p.start(step, {QStringLiteral("--substituir")});
        p.closeWriteChannel(); // an empty password falls back to the prompt: nothing comes
        EXPECT_TRUE(p.waitForFinished(60000));
        return p.exitCode();
    };
    const QString cfg = folder.file(QStringLiteral("Quintavela.cfg"));

    ASSERT_EQ(run(QStringLiteral("Maria Aparecida Lima"), QStringLiteral("  abc  ")), 0);
    QString erro;
    const auto i = Instalacao::carrega(cfg, &erro);
    ASSERT_TRUE(i) << erro.toStdString();
    EXPECT_EQ(i->adminLogin, QStringLiteral("Maria Aparecida Lima"));
    EXPECT_TRUE(Confere_Mestre(QStringLiteral("  abc  "), i->adminSenha));
    EXPECT_FALSE(Confere_Mestre(QStringLiteral("abc"), i->adminSenha));

    // Refused, the settings as they were: an empty password, or one too long to type.
    QFile::remove(cfg);
    EXPECT_NE(run(QStringLiteral("chefe"), QString()), 0);
    EXPECT_NE(run(QStringLiteral("chefe"), QStringLiteral("dezesseis-letras")), 0);
    EXPECT_FALSE(QFile::exists(cfg));
}

// The unattended installation takes the data folder like its other settings;
// one that is no absolute path is refused and nothing is written.
TEST(InstallStep, TakesTheDataFolderAsAnAbsolutePath)
{
    qvtest::ProgramFolder folder(qvtest::ProgramFolder::Empty);
    const QString step = folder.file(QStringLiteral("quintavela-instalar"));
    ASSERT_TRUE(QFile::copy(qvtest::appDir() + QStringLiteral("quintavela-instalar"), step));
    const QString cfg = folder.file(QStringLiteral("Quintavela.cfg"));
    const struct
    {
        const char *given;
        int code;
        const char *stored; // nullptr: no settings written
    } cases[] = {
        {"/srv/quintavela", 0, "/srv/quintavela"},
        {"", 0, ""},
        {"srv/quintavela", 1, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given);
        QFile::remove(cfg);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QV_EMPRESA"), QStringLiteral("Alfa Adm"));
        env.insert(QStringLiteral("QV_ADMIN_LOGIN"), QStringLiteral("chefe"));
        env.insert(QStringLiteral("QV_ADMIN_SENHA"), QStringLiteral("segredo"));
        env.insert(QStringLiteral("QV_PASTA_DADOS"), QString::fromUtf8(c.given));
        p.setProcessEnvironment(env);
        p.start(step, {});
        p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), c.code) << p.readAllStandardError().toStdString();
        if (!c.stored) {
            EXPECT_FALSE(QFile::exists(cfg));
            continue;
        }
        QString erro;
        const auto i = Instalacao::carrega(cfg, &erro);
        ASSERT_TRUE(i) << erro.toStdString();
        EXPECT_EQ(i->pastaDados, QString::fromUtf8(c.stored));
    }
}

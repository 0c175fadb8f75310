#include "shell/Instalacao.h"
#include "shell/ModGeral.h"
#include "support/TestSupport.h"

#include <QFile>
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

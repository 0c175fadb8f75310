#include "shell/Instalacao.h"
#include "shell/ModGeral.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The installation step copied into a folder of its own that runs programs
// (a temporary folder may not), where it writes its settings.
struct InstallerCopy
{
    InstallerCopy()
        : step(folder.filePath(QStringLiteral("quintavela-instalar"))),
          cfg(folder.filePath(QStringLiteral("Quintavela.cfg")))
    {
        ok = folder.isValid()
             && QFile::copy(qvtest::appDir() + QStringLiteral("quintavela-instalar"), step);
    }
    const qvtest::RunnableFolder folder;
    const QString step;
    const QString cfg;
    bool ok = false;
};

// The environment of an unattended installation.
QProcessEnvironment unattended(const QString &login = QStringLiteral("chefe"),
                               const QString &senha = QStringLiteral("segredo"))
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QV_EMPRESA"), QStringLiteral("Alfa Adm"));
    env.insert(QStringLiteral("QV_ADMIN_LOGIN"), login);
    env.insert(QStringLiteral("QV_ADMIN_SENHA"), senha);
    return env;
}

} // namespace

TEST(Passwords, OneWayAndSalted)
{
    // Each hash costs a deliberate second or so: two of one password (not
    // ASCII) show the salt, one of the empty password shows it is ordinary.
    const QString senha = QStringLiteral("segredoçãoé");
    const QString h1 = Transforma_Senha(senha);
    const QString h2 = Transforma_Senha(senha);
    EXPECT_TRUE(h1.startsWith(QStringLiteral("$argon2id$")));
    EXPECT_NE(h1, h2);
    EXPECT_FALSE(h1.contains(QStringLiteral("segredo")));
    EXPECT_TRUE(Confere_Senha(senha, h2));
    EXPECT_FALSE(Confere_Senha(QStringLiteral("Segredoçãoé"), h1));
    EXPECT_FALSE(Confere_Senha(senha, QString()));
    EXPECT_FALSE(Confere_Senha(senha, senha));
    // An empty password is an ordinary input.
    EXPECT_TRUE(Confere_Mestre(QString(), Transforma_Mestre(QString())));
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

// Settings another account may not read are told in Portuguese with the
// file and its group, never in the system's own words: left root's, as the
// installer writes them, they are not yet the office's, and a chgrp gives
// them the data folder's group, as the README's does.
TEST(InstallSettings, SettingsLeftRootsAreToldAsNotYetGivenToTheOffice)
{
    if (!qvtest::ForkedStep::canRunAsAnotherUser())
        GTEST_SKIP() << qvtest::ForkedStep::whyNotAsAnotherUser().toStdString();
    qvtest::HandedFolder handed;
    ASSERT_TRUE(handed.isValid());
    const QString cfg = handed.filePath(QStringLiteral("Quintavela.cfg"));
    Instalacao i;
    i.empresa = QStringLiteral("Alfa Adm");
    i.adminLogin = QStringLiteral("chefe");
    i.adminSenha = Transforma_Mestre(QStringLiteral("segredo"));
    i.dataMinima = Instalacao::dataMinimaPadrao();
    i.dataMaxima = Instalacao::dataMaximaPadrao();
    QString erro;
    ASSERT_TRUE(i.grava(cfg, &erro)) << erro.toStdString();
    ASSERT_EQ(::chown(QFile::encodeName(cfg).constData(), 0, 0), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(cfg).constData(), 0640), 0);
    ASSERT_TRUE(handed.hand(::geteuid(), ::getegid(), 0711));
    qvtest::ForkedStep step(
        [&](QString *text) {
            QString why;
            if (Instalacao::carrega(cfg, &why))
                return 1;
            *text = why;
            return 0;
        },
        true);
    step.release();
    const qvtest::ForkedStep::Answer a = step.answer();
    step.finish();
    EXPECT_TRUE(handed.takeBack());
    ASSERT_EQ(a.code, 0) << a.text.toStdString();
    EXPECT_EQ(a.text.toStdString(),
              QStringLiteral("O arquivo de configuração %1 não pode ser lido por esta conta: só o "
                             "lê quem é do grupo root, que não é o grupo do escritório. O "
                             "administrador do sistema dá o arquivo ao grupo do escritório, o da "
                             "pasta de dados, como diz o README (chgrp --reference=\"$(sed -n "
                             "'s/^pasta_dados=//p' %1 | grep . || dirname %1)\" %1).")
                  .arg(cfg)
                  .toStdString());
}

// Settings missing or damaged are told with the installation's line that
// makes them again, which runs as written and cures them (the data folder
// they named kept); a data folder given as no absolute path is told with
// what the installation needs to make them again: --substituir, without
// which it leaves settings that are there as they are, and the whole path.
TEST(InstallSettings, MissingOrDamagedSettingsAreToldWithWhatMakesThemAgain)
{
    const InstallerCopy installer;
    ASSERT_TRUE(installer.ok);
    const QString &step = installer.step, &cfg = installer.cfg;
    qvtest::ProgramFolder room(qvtest::ProgramFolder::Empty);
    const QString dados = room.file(QStringLiteral("dados do escritório"));
    ASSERT_TRUE(QDir().mkdir(dados));
    const auto run = [](const QString &line, const QStringList &arguments = {}) {
        QProcess p;
        p.setProcessEnvironment(unattended());
        p.start(QStringLiteral("/bin/sh"), QStringList{QStringLiteral("-c"), line} + arguments);
        p.closeWriteChannel();
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit ? p.exitCode()
                                                                                  : -1;
    };
    // The line between the told words' last parentheses.
    const auto lineIn = [](const QString &words) {
        const qsizetype open = words.lastIndexOf(QStringLiteral(" ("));
        return words.mid(open + 2, words.lastIndexOf(u')') - open - 2);
    };
    const auto write = [&](const QByteArray &content) {
        QFile f(cfg);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) > 0;
    };
    QString erro;
    EXPECT_FALSE(Instalacao::carrega(cfg, &erro));
    EXPECT_EQ(lineIn(erro), step);
    EXPECT_EQ(run(lineIn(erro)), 0);
    const auto made = Instalacao::carrega(cfg, &erro);
    ASSERT_TRUE(made) << erro.toStdString();

    // A damaged date in settings of a data folder: they are made again,
    // with it.
    ASSERT_TRUE(write("empresa=X\nadmin_login=a\nadmin_senha=$argon2id$v=19$x\ndata_minima=32/"
                      "13/2000\npasta_dados="
                      + QFile::encodeName(dados) + "\n"));
    EXPECT_FALSE(Instalacao::carrega(cfg, &erro));
    EXPECT_EQ(lineIn(erro), QStringLiteral("QV_PASTA_DADOS='%1' %2 --substituir").arg(dados, step))
        << erro.toStdString();
    EXPECT_EQ(run(lineIn(erro)), 0) << erro.toStdString();
    const auto again = Instalacao::carrega(cfg, &erro);
    ASSERT_TRUE(again) << erro.toStdString();
    EXPECT_EQ(again->pastaDados, dados);

    // A data folder that is no absolute path: the installation without
    // --substituir leaves the settings damaged; as the words say, it makes
    // them again.
    ASSERT_TRUE(write("empresa=X\nadmin_login=a\nadmin_senha=$argon2id$v=19$x\n"
                      "pasta_dados=dados/escritorio\n"));
    EXPECT_FALSE(Instalacao::carrega(cfg, &erro));
    EXPECT_EQ(erro.toStdString(),
              QStringLiteral("O arquivo de configuração \"Quintavela.cfg\" está danificado: a "
                             "pasta de dados dada nele, \"dados/escritorio\", não é um caminho "
                             "absoluto (começando por /). Execute novamente a instalação com "
                             "--substituir, que refaz a configuração, dando em QV_PASTA_DADOS a "
                             "pasta de dados por inteiro, como diz o README.")
                  .toStdString());
    EXPECT_EQ(run(QStringLiteral("QV_PASTA_DADOS=\"$0\" \"$1\""), {dados, step}), 0);
    EXPECT_FALSE(Instalacao::carrega(cfg, &erro));
    EXPECT_EQ(run(QStringLiteral("QV_PASTA_DADOS=\"$0\" \"$1\" --substituir"), {dados, step}), 0);
    const auto cured = Instalacao::carrega(cfg, &erro);
    ASSERT_TRUE(cured) << erro.toStdString();
    EXPECT_EQ(cured->pastaDados, dados);
}

// The installation step run unattended in a program folder of its own.
TEST(InstallStep, KeepsTheAdministratorsPasswordExactlyAsTyped)
{
    const InstallerCopy installer;
    ASSERT_TRUE(installer.ok);
    const QString &step = installer.step, &cfg = installer.cfg;
    ASSERT_TRUE(QFile::setPermissions(step, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                | QFileDevice::ExeOwner));
    const auto run = [&](const QString &login, const QString &senha) {
        QProcess p;
        p.setProcessEnvironment(unattended(login, senha));
        p.start(step, {QStringLiteral("--substituir")});
        p.closeWriteChannel(); // an empty password falls back to the prompt: nothing comes
        EXPECT_TRUE(p.waitForFinished(60000));
        return p.exitCode();
    };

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

// The installation takes the data folder like its other settings; one that
// is no absolute path, or names no folder (missing, a file, a link leading
// nowhere or in a loop), is refused by name before anything is asked, and
// nothing is written.
TEST(InstallStep, TakesTheDataFolderAsAnAbsolutePathOfAFolderThatIsThere)
{
    const InstallerCopy installer;
    ASSERT_TRUE(installer.ok);
    const QString &step = installer.step, &cfg = installer.cfg;
    qvtest::ProgramFolder room(qvtest::ProgramFolder::Empty);
    const QString dados = room.file(QStringLiteral("dados"));
    const QString arquivo = room.file(QStringLiteral("arquivo"));
    const QString atalho = room.file(QStringLiteral("atalho"));
    ASSERT_TRUE(QDir().mkdir(dados));
    {
        const int fd = qvtest::createNewFile(arquivo);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    ASSERT_EQ(::symlink("sumiu", QFile::encodeName(atalho).constData()), 0);
    const QString laco = room.file(QStringLiteral("laco"));
    ASSERT_EQ(::symlink("laco", QFile::encodeName(laco).constData()), 0);
    const struct
    {
        QString given;
        int code;
        QString stored; // null: no settings written
        QString said;   // in the refusal
    } cases[] = {
        {dados, 0, dados, {}},
        {QString(), 0, QStringLiteral(""), {}},
        {QStringLiteral("srv/quintavela"), 1, QString(), QStringLiteral("caminho absoluto")},
        {room.file(QStringLiteral("naoexiste")), 1, QString(),
         QStringLiteral("A pasta de dados %1 não existe")
             .arg(room.file(QStringLiteral("naoexiste")))},
        {arquivo, 1, QString(), QStringLiteral("A pasta de dados %1 não é uma pasta").arg(arquivo)},
        {atalho, 1, QString(),
         QStringLiteral("A pasta de dados %1 é um atalho (link) que não leva a lugar nenhum")
             .arg(atalho)},
        {laco, 1, QString(),
         QStringLiteral("A pasta de dados %1 é um atalho (link) em laço").arg(laco)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given.toStdString());
        QFile::remove(cfg);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *given : {"QV_EMPRESA", "QV_ADMIN_LOGIN", "QV_ADMIN_SENHA"})
            env.remove(QString::fromLatin1(given));
        env.insert(QStringLiteral("QV_PASTA_DADOS"), c.given);
        p.setProcessEnvironment(env);
        p.start(step, {});
        // The answers typed, as an administrator at the terminal gives them.
        p.write("Alfa Adm\nchefe\nsegredo\nsegredo\n");
        p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString said = QString::fromUtf8(p.readAllStandardError());
        const QString asked = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_EQ(p.exitCode(), c.code) << said.toStdString();
        if (c.stored.isNull()) {
            EXPECT_TRUE(said.contains(c.said)) << said.toStdString();
            EXPECT_EQ(asked.toStdString(), "");
            EXPECT_FALSE(QFile::exists(cfg));
            continue;
        }
        EXPECT_TRUE(asked.contains(QStringLiteral("Nome da administradora")))
            << asked.toStdString();
        QString erro;
        const auto i = Instalacao::carrega(cfg, &erro);
        ASSERT_TRUE(i) << erro.toStdString();
        EXPECT_EQ(i->pastaDados, c.stored);
    }
}

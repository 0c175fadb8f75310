// An earlier installation's data copied into the data folder through
// descriptors: every plain file with its bytes and the group's access, nothing
// of the earlier folder changed or followed, what is not a plain file or a
// folder left out and named; its settings kept where the environment gives
// none.

#include "shell/MudancaInstalacao.h"

#include "shell/Instalacao.h"
#include "shell/ModGeral.h"
#include "support/TestSupport.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString q(const char *s)
{
    return QString::fromUtf8(s);
}

QByteArray enc(const QString &path)
{
    return QFile::encodeName(path);
}

bool put(const QString &path, const QByteArray &bytes, mode_t mode = 0644)
{
    const int fd = qvtest::createNewFile(path);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size()
                    && ::fchmod(fd, mode) == 0;
    ::close(fd);
    return ok;
}

// What a file holds, read without following a link (empty: none there).
QByteArray held(const QString &path)
{
    const int fd = ::open(enc(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray bytes;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, n);
    ::close(fd);
    return bytes;
}

// Every entry under the folder, one a line, with what the system keeps of
// it and its content: any change shows.
QStringList snapshot(const QString &folder, const QString &prefix = {})
{
    QStringList lines;
    QStringList names = qvtest::otherEntries(folder, {});
    names.sort();
    for (const QString &name : names) {
        const QString path = folder + u'/' + name;
        struct stat st;
        if (::lstat(enc(path).constData(), &st) != 0)
            continue;
        lines << QStringLiteral("%1 %2 %3 %4:%5 %6 %7.%8 %9")
                     .arg(prefix + name)
                     .arg(st.st_ino)
                     .arg(QString::number(st.st_mode, 8))
                     .arg(st.st_uid)
                     .arg(st.st_gid)
                     .arg(st.st_nlink)
                     .arg(st.st_mtim.tv_sec)
                     .arg(st.st_mtim.tv_nsec)
                     .arg(S_ISREG(st.st_mode) ? QString::fromLatin1(
                              QCryptographicHash::hash(held(path), QCryptographicHash::Sha256)
                                  .toHex())
                                              : QString());
        if (S_ISDIR(st.st_mode))
            lines << snapshot(path, prefix + name + u'/');
    }
    return lines;
}

constexpr gid_t Grupo = 4321;
constexpr uid_t Membro = 4322;

// An earlier installation, made root's 0700 as the administrator leaves it,
// with a month's files, a clerk's folder of remittances, what a member
// planted and the earlier program's files; a data folder of the office's
// group; and a file and a folder of root's outside.
class MudancaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "só o administrador do sistema muda uma instalação anterior";
        ASSERT_TRUE(base.isValid());
        anterior = base.filePath(q("antiga"));
        dados = base.filePath(q("dados"));
        fora = base.filePath(q("fora"));
        ASSERT_EQ(::mkdir(enc(anterior).constData(), 0700), 0);
        ASSERT_EQ(::mkdir(enc(dados).constData(), 0700), 0);
        ASSERT_EQ(::chown(enc(dados).constData(), 0, Grupo), 0);
        ASSERT_EQ(::chmod(enc(dados).constData(), 02770), 0);
        ASSERT_TRUE(put(fora, "segredo de root", 0600));
        ASSERT_EQ(::mkdir(enc(fora + q("-pasta")).constData(), 0700), 0);

        for (const char *name : {"Con001.mdb", "Con001.mdb-journal", "Con002.mdb", "Seg11001.bak",
                                 "boletos.pdf", "DEMONST.TXT", "Matrix.mdb.antigo"})
            ASSERT_TRUE(put(at(name), QByteArray("conteúdo de ") + name));
        // A file big enough to take several writes.
        ASSERT_TRUE(put(at("Con003.mdb"), QByteArray(300 * 1024, 'x') + "fim"));
        ASSERT_EQ(::mkdir(enc(at("remessas")).constData(), 0755), 0);
        ASSERT_EQ(::chown(enc(at("remessas")).constData(), Membro, Membro), 0);
        for (const char *name :
             {"remessas/SANTR001.TXT", "remessas/SANTR002.TXT", "remessas/Matrix.mdb"})
            ASSERT_TRUE(put(at(name), QByteArray("remessa ") + name));
        // What a member planted: links to root's file and folder, a pipe, a
        // second name of a database.
        ASSERT_EQ(::symlink(enc(fora).constData(), enc(at("Con005.mdb")).constData()), 0);
        ASSERT_EQ(
            ::symlink(enc(fora + q("-pasta")).constData(), enc(at("remessas/antigas")).constData()),
            0);
        ASSERT_EQ(::mkfifo(enc(at("Con004.mdb")).constData(), 0666), 0);
        ASSERT_EQ(::link(enc(at("Con002.mdb")).constData(), enc(at("Con006.mdb")).constData()), 0);
        // A second name of root's private file, as a member could give it
        // where the system does not restrict hard links.
        ASSERT_EQ(::link(enc(fora).constData(), enc(at("Con007.mdb")).constData()), 0);
        // The earlier program's files.
        for (const char *name : {"quintavela", "quintavela-instalar", "Matrix.mdb", "Razozoz.mdb",
                                 "qt.conf", "qt6.conf", "Recibo.rpt"})
            ASSERT_TRUE(put(at(name), "do programa anterior"));
        ASSERT_TRUE(put(at("Quintavela.cfg"), configuracao()));
    }

    void TearDown() override
    {
        defineGanchoMudanca(nullptr);
        qunsetenv("QV_USUARIO_REABERTURA");
        qunsetenv("QV_PASTA_IMPRESSAO");
    }

    static QByteArray configuracao()
    {
        Instalacao i;
        i.empresa = q("Administradora Antiga");
        i.adminLogin = q("velho");
        i.adminSenha = q("$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA");
        i.dataMinima = QDate(2000, 1, 1);
        i.dataMaxima = QDate(2030, 12, 31);
        i.pastaImpressao = q("/srv/impressao");
        i.usuarioReabertura = 42;
        QTemporaryDir dir;
        QString erro;
        const QString file = dir.filePath(q("Quintavela.cfg"));
        return i.grava(file, &erro) ? held(file) : QByteArray();
    }

    QString at(const char *name) const { return anterior + u'/' + q(name); }
    QString inData(const char *name) const { return dados + u'/' + q(name); }

    CopiaAnterior copia()
    {
        MudancaInstalacao m(anterior, dados);
        EXPECT_EQ(m.recusa().toStdString(), "");
        return m.copia();
    }

    QTemporaryDir base;
    QString anterior, dados, fora;
};

bool names(const QStringList &list, const QString &name, const char *why)
{
    for (const QString &entry : list)
        if (entry.startsWith(name + q(" (")) && entry.contains(q(why)))
            return true;
    return false;
}

TEST_F(MudancaTest, EveryFileArrivesTheGroupsAndNothingOfTheEarlierFolderChanges)
{
    const QStringList before = snapshot(anterior);
    const QStringList outside = snapshot(base.path()).filter(q("fora"));
    const CopiaAnterior c = copia();
    EXPECT_EQ(c.erro.toStdString(), "");

    for (const char *name :
         {"Con001.mdb", "Con001.mdb-journal", "Con002.mdb", "Con003.mdb", "Con006.mdb",
          "Seg11001.bak", "boletos.pdf", "DEMONST.TXT", "Matrix.mdb.antigo",
          "remessas/SANTR001.TXT", "remessas/SANTR002.TXT", "remessas/Matrix.mdb"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(c.copiados.contains(q(name)));
        struct stat st;
        ASSERT_EQ(::lstat(enc(inData(name)).constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0660u);
        EXPECT_EQ(st.st_gid, Grupo);
        EXPECT_EQ(st.st_nlink, 1u);
        EXPECT_EQ(held(inData(name)), held(at(name)));
    }
    struct stat st;
    ASSERT_EQ(::lstat(enc(inData("remessas")).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 02770u);
    EXPECT_EQ(st.st_gid, Grupo);

    // Links, the pipe and the earlier program's files stay behind, named.
    EXPECT_TRUE(names(c.deixados, q("Con005.mdb"), "atalho"))
        << c.deixados.join(u'\n').toStdString();
    EXPECT_TRUE(names(c.deixados, q("remessas/antigas"), "atalho"));
    EXPECT_TRUE(names(c.deixados, q("Con004.mdb"), "pipe"));
    EXPECT_TRUE(names(c.deixados, q("Con007.mdb"), "outro nome"));
    for (const char *name : {"quintavela", "quintavela-instalar", "Matrix.mdb", "Razozoz.mdb",
                             "Quintavela.cfg", "qt.conf", "qt6.conf", "Recibo.rpt"}) {
        EXPECT_TRUE(names(c.deixados, q(name), "programa anterior")) << name;
        EXPECT_FALSE(QFileInfo::exists(inData(name))) << name;
    }
    QStringList arrived = qvtest::otherEntries(dados, {});
    arrived.sort();
    EXPECT_EQ(arrived.join(u' ').toStdString(),
              "Con001.mdb Con001.mdb-journal Con002.mdb Con003.mdb Con006.mdb DEMONST.TXT "
              "Matrix.mdb.antigo Seg11001.bak boletos.pdf remessas");
    EXPECT_EQ(qvtest::otherEntries(inData("remessas"), {}).size(), 3);

    EXPECT_EQ(snapshot(anterior).join(u'\n').toStdString(), before.join(u'\n').toStdString());
    EXPECT_EQ(snapshot(base.path()).filter(q("fora")).join(u'\n').toStdString(),
              outside.join(u'\n').toStdString());
}

// A member swaps entries between the listing and the opening, or changes a
// file while it is read: each is left out and named, nothing followed.
TEST_F(MudancaTest, WhatChangesUnderTheCopyIsLeftOutAndNamed)
{
    static QByteArray target;
    target = enc(fora);
    defineGanchoMudanca([](PassoMudanca passo, int pasta, const char *nome) {
        if (passo == PassoMudanca::Listado && std::strcmp(nome, "DEMONST.TXT") == 0) {
            ::renameat(pasta, nome, pasta, "DEMONST.TXT.velho");
            ::symlinkat(target.constData(), pasta, nome);
        }
        if (passo == PassoMudanca::Listado && std::strcmp(nome, "remessas") == 0) {
            ::renameat(pasta, nome, pasta, "remessas.velha");
            ::symlinkat((target + "-pasta").constData(), pasta, nome);
        }
        return 0;
    });
    const CopiaAnterior c = copia();
    EXPECT_EQ(c.erro.toStdString(), "");
    EXPECT_TRUE(names(c.deixados, q("DEMONST.TXT"), "atalho"))
        << c.deixados.join(u'\n').toStdString();
    EXPECT_TRUE(names(c.deixados, q("remessas"), "atalho"));
    EXPECT_FALSE(QFileInfo::exists(inData("DEMONST.TXT")));
    EXPECT_FALSE(QFileInfo::exists(inData("remessas")));
    EXPECT_EQ(held(fora), "segredo de root");
}

TEST_F(MudancaTest, AFileChangedWhileItIsReadIsLeftOutAndItsCopyRemoved)
{
    static QByteArray file;
    file = enc(at("Con003.mdb"));
    defineGanchoMudanca([](PassoMudanca passo, int, const char *nome) {
        if (passo == PassoMudanca::Lido && std::strcmp(nome, "Con003.mdb") == 0) {
            const int fd = ::open(file.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
            if (fd >= 0 && ::write(fd, "mais", 4) == 4)
                ::close(fd);
        }
        return 0;
    });
    const CopiaAnterior c = copia();
    EXPECT_EQ(c.erro.toStdString(), "");
    EXPECT_TRUE(names(c.deixados, q("Con003.mdb"), "mudou durante a cópia"))
        << c.deixados.join(u'\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(inData("Con003.mdb")));
    EXPECT_TRUE(c.copiados.contains(q("Con001.mdb")));
}

// A name already in the data folder (a member's, a file, a folder or a link)
// is never written through nor replaced.
TEST_F(MudancaTest, ANameAlreadyInTheDataFolderIsNotOverwritten)
{
    ASSERT_TRUE(put(inData("boletos.pdf"), "do membro"));
    ASSERT_EQ(::symlink(enc(fora).constData(), enc(inData("Con001.mdb")).constData()), 0);
    ASSERT_EQ(::mkdir(enc(inData("remessas")).constData(), 0777), 0);
    const CopiaAnterior c = copia();
    EXPECT_EQ(c.erro.toStdString(), "");
    for (const char *name : {"boletos.pdf", "Con001.mdb", "remessas"})
        EXPECT_TRUE(names(c.deixados, q(name), "já existe na pasta de dados")) << name;
    EXPECT_EQ(held(inData("boletos.pdf")), "do membro");
    EXPECT_EQ(held(fora), "segredo de root");
    EXPECT_TRUE(qvtest::otherEntries(inData("remessas"), {}).isEmpty());
    EXPECT_TRUE(c.copiados.contains(q("Con002.mdb")));
}

// A data folder given inside the earlier folder is left out of the copy,
// never copied into itself, and the rest arrives in it.
TEST_F(MudancaTest, ADataFolderInsideTheEarlierOneIsNotCopiedIntoItself)
{
    const QString dentro = at("dados");
    ASSERT_EQ(::mkdir(enc(dentro).constData(), 0700), 0);
    ASSERT_EQ(::chown(enc(dentro).constData(), 0, Grupo), 0);
    ASSERT_EQ(::chmod(enc(dentro).constData(), 02770), 0);
    MudancaInstalacao m(anterior, dentro);
    ASSERT_EQ(m.recusa().toStdString(), "");
    const CopiaAnterior c = m.copia();
    EXPECT_EQ(c.erro.toStdString(), "");
    EXPECT_TRUE(names(c.deixados, q("dados"), "própria pasta de dados"))
        << c.deixados.join(u'\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(dentro + q("/dados")));
    EXPECT_EQ(held(dentro + q("/Con002.mdb")), held(at("Con002.mdb")));
}

// A write refused stops the move and removes the copy it made: only that
// copy, proven by what it is, never a file a member put under its name.
TEST_F(MudancaTest, ARefusedWriteRemovesOnlyTheCopyItMadeAndStops)
{
    defineGanchoMudanca([](PassoMudanca passo, int pasta, const char *nome) {
        static int writes = 0;
        if (passo != PassoMudanca::Escrita || std::strcmp(nome, "Con003.mdb") != 0)
            return 0;
        if (++writes < 3)
            return 0;
        // The member takes the copy's name for a file of its own.
        ::renameat(pasta, nome, pasta, "Con003.mdb.levado");
        const int fd = ::openat(pasta, nome, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 && ::write(fd, "do membro", 9) == 9)
            ::close(fd);
        return ENOSPC;
    });
    const CopiaAnterior c = copia();
    EXPECT_TRUE(c.erro.contains(q("Con003.mdb"))) << c.erro.toStdString();
    EXPECT_TRUE(c.erro.contains(q("o disco está cheio"))) << c.erro.toStdString();
    EXPECT_EQ(held(inData("Con003.mdb")), "do membro");
    EXPECT_FALSE(c.copiados.contains(q("Con003.mdb")));
    // Nothing after it was copied.
    EXPECT_FALSE(QFileInfo::exists(inData("DEMONST.TXT")));

    // Without the member: the copy goes.
    ASSERT_EQ(::unlink(enc(inData("Con003.mdb")).constData()), 0);
    defineGanchoMudanca([](PassoMudanca passo, int, const char *nome) {
        return passo == PassoMudanca::Escrita && std::strcmp(nome, "Con003.mdb") == 0 ? EIO : 0;
    });
    const CopiaAnterior again = copia();
    EXPECT_TRUE(again.erro.contains(q("Con003.mdb"))) << again.erro.toStdString();
    EXPECT_FALSE(QFileInfo::exists(inData("Con003.mdb")));
}

TEST_F(MudancaTest, TheEarlierSettingsAreKeptAndTheEnvironmentWins)
{
    Instalacao i;
    {
        MudancaInstalacao m(anterior, dados);
        ASSERT_EQ(m.recusa().toStdString(), "");
        const QStringList told = m.mantem(i);
        EXPECT_EQ(i.usuarioReabertura, 42);
        EXPECT_EQ(i.pastaImpressao, q("/srv/impressao"));
        EXPECT_EQ(i.dataMinima, QDate(2000, 1, 1));
        EXPECT_EQ(i.dataMaxima, QDate(2030, 12, 31));
        EXPECT_TRUE(told.contains(q("Mantido da instalação anterior: usuario_reabertura=42")))
            << told.join(u'\n').toStdString();
        EXPECT_TRUE(told.contains(q("Mantido da instalação anterior: data_minima=01/01/2000")));
        // The company and the administrator are asked again.
        EXPECT_TRUE(i.adminLogin.isEmpty());
        EXPECT_TRUE(i.empresa.isEmpty());
    }
    qputenv("QV_USUARIO_REABERTURA", "99");
    qputenv("QV_PASTA_IMPRESSAO", "/srv/nova");
    Instalacao dadas;
    dadas.usuarioReabertura = 99;
    dadas.pastaImpressao = q("/srv/nova");
    MudancaInstalacao m(anterior, dados);
    const QStringList told = m.mantem(dadas);
    EXPECT_EQ(dadas.usuarioReabertura, 99);
    EXPECT_EQ(dadas.pastaImpressao, q("/srv/nova"));
    EXPECT_EQ(dadas.dataMinima, QDate(2000, 1, 1));
    EXPECT_TRUE(told.contains(q("Dado em QV_USUARIO_REABERTURA: usuario_reabertura=99 (a "
                                "instalação anterior tinha 42)")))
        << told.join(u'\n').toStdString();
}

// Earlier settings that are damaged, or not a plain file, stop the move;
// none at all leaves the defaults, said so.
TEST_F(MudancaTest, DamagedEarlierSettingsStopTheMove)
{
    const QString cfg = at("Quintavela.cfg");
    const struct
    {
        const char *caso;
        std::function<bool()> prepare;
        const char *why;
    } cases[] = {
        {"sem =", [&] { return put(cfg, "empresa Antiga\n"); }, "linha sem"},
        {"datas", [&] { return put(cfg, configuracao().replace("01/01/2000", "40/01/2000")); },
         "limites de datas"},
        {"grande", [&] { return put(cfg, QByteArray(70 * 1024, '#')); }, "tamanho inválido"},
        {"atalho", [&] { return ::symlink(enc(fora).constData(), enc(cfg).constData()) == 0; },
         "atalho"},
        {"pipe", [&] { return ::mkfifo(enc(cfg).constData(), 0600) == 0; }, "pipe"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caso);
        ::unlink(enc(cfg).constData());
        ASSERT_TRUE(c.prepare());
        MudancaInstalacao m(anterior, dados);
        EXPECT_TRUE(m.recusa().contains(q("está danificada"))) << m.recusa().toStdString();
        EXPECT_TRUE(m.recusa().contains(cfg)) << m.recusa().toStdString();
        EXPECT_TRUE(m.recusa().contains(q(c.why))) << m.recusa().toStdString();
        EXPECT_FALSE(m.anterior());
    }
    ::unlink(enc(cfg).constData());
    MudancaInstalacao m(anterior, dados);
    EXPECT_EQ(m.recusa().toStdString(), "");
    EXPECT_FALSE(m.anterior());
    Instalacao i;
    EXPECT_TRUE(m.mantem(i).isEmpty());
    EXPECT_EQ(i.usuarioReabertura, 517);
}

// An earlier folder another account may still enter or change, or a data
// folder that is no folder, is refused, named.
TEST_F(MudancaTest, AFolderOthersMayUseOrADataFolderThatIsNoFolderIsRefused)
{
    const QByteArray folder = enc(anterior);
    const struct
    {
        const char *caso;
        uid_t owner;
        mode_t mode;
        QString data;
        const char *why;
    } cases[] = {
        {"o grupo entra", 0, 0750, dados, "não é só do administrador"},
        {"outros escrevem", 0, 0703, dados, "não é só do administrador"},
        {"de um membro", Membro, 0700, dados, "não é só do administrador"},
        {"dados num arquivo", 0, 0700, fora, "não é uma pasta"},
        {"dados num atalho", 0, 0700, base.filePath(q("atalho")), "não é uma pasta"},
        {"sem dados", 0, 0700, QString(), "QV_PASTA_DADOS"},
    };
    ASSERT_EQ(::symlink(enc(dados).constData(), enc(base.filePath(q("atalho"))).constData()), 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caso);
        ASSERT_EQ(::chown(folder.constData(), c.owner, 0), 0);
        ASSERT_EQ(::chmod(folder.constData(), c.mode), 0);
        MudancaInstalacao m(anterior, c.data);
        EXPECT_TRUE(m.recusa().contains(q(c.why))) << m.recusa().toStdString();
        const bool aboutData = std::strcmp(c.why, "não é uma pasta") == 0;
        if (!c.data.isEmpty()) {
            EXPECT_TRUE(m.recusa().contains(aboutData ? c.data : anterior))
                << m.recusa().toStdString();
        }
    }
    ASSERT_EQ(::chown(folder.constData(), 0, 0), 0);
    ASSERT_EQ(::chmod(folder.constData(), 0700), 0);
    EXPECT_EQ(MudancaInstalacao(anterior, dados).recusa().toStdString(), "");
    EXPECT_EQ(MudancaInstalacao(anterior, anterior).recusa().contains(q("própria pasta")), true);
    EXPECT_FALSE(MudancaInstalacao::pedida({q("quintavela-instalar")}, dados));
    EXPECT_TRUE(MudancaInstalacao::pedida({q("x"), q("--instalacao-anterior")}, dados)
                    ->recusa()
                    .contains(q("--instalacao-anterior")));
}

} // namespace

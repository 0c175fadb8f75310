// An earlier installation's data copied into the data folder through
// descriptors: every plain file with its bytes, its dates and the group's
// access, under its real name only whole, whatever stopped a run before;
// nothing of the earlier folder changed or followed; what is not a plain
// file or a folder left out and named; a file that could not be copied told
// as missing; its settings kept where the environment gives none.

#include "shell/MudancaInstalacao.h"

#include "shell/Instalacao.h"
#include "shell/ModGeral.h"
#include "support/TestSupport.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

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
    char buffer[65536];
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
constexpr gid_t OutroGrupo = 4323;
constexpr uid_t Membro = 4322;

// The plain files of the earlier folder that belong in the data folder, and
// its folders.
const char *const Arquivos[] = {
    "Con001.mdb",
    "Con001.mdb-journal",
    "Con002.mdb",
    "Con003.mdb",
    "Con006.mdb",
    "Seg11001.bak",
    "boletos.pdf",
    "DEMONST.TXT",
    "Matrix.mdb.antigo",
    "esparso.bak",
    "remessas/SANTR001.TXT",
    "remessas/SANTR002.TXT",
    "remessas/Matrix.mdb",
    "remessas/2026/SANTR003.TXT",
};
const char *const Pastas[] = {"remessas", "remessas/2026"};
const char *const DoPrograma[] = {"quintavela",  "quintavela-instalar", "Matrix.mdb",
                                  "Razozoz.mdb", "Quintavela.cfg",      "qt.conf",
                                  "qt6.conf",    "Recibo.rpt"};

// The calls of the hook so far, and the one that ends the process.
int passos = 0;
int passoFatal = 0;

// An earlier installation, made root's 0700 as the administrator leaves it,
// with a month's files (a database of several writes, a sparse backup), a
// clerk's folder of remittances, what a member planted and the earlier
// program's files, every date in the past; a data folder of the office's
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
        programa = base.filePath(q("programa"));
        ASSERT_EQ(::mkdir(enc(anterior).constData(), 0700), 0);
        ASSERT_EQ(::mkdir(enc(programa).constData(), 0700), 0);
        trava = std::make_unique<TravaInstalacao>(programa);
        ASSERT_EQ(trava->recusa().toStdString(), "");
        ASSERT_TRUE(novaPastaDeDados());
        ASSERT_TRUE(put(fora, "segredo de root", 0600));
        ASSERT_EQ(::mkdir(enc(fora + q("-pasta")).constData(), 0700), 0);

        for (const char *name : {"Con001.mdb", "Con001.mdb-journal", "Con002.mdb", "Seg11001.bak",
                                 "boletos.pdf", "DEMONST.TXT", "Matrix.mdb.antigo"})
            ASSERT_TRUE(put(at(name), QByteArray("conteúdo de ") + name));
        // A database that takes several writes.
        QByteArray grande(3 * 1024 * 1024 + 777, 'x');
        for (qsizetype i = 0; i < grande.size(); i += 4096)
            grande[i] = char('a' + (i / 4096) % 26);
        ASSERT_TRUE(put(at("Con003.mdb"), grande));
        // A backup mostly made of a hole.
        {
            const int fd = qvtest::createNewFile(at("esparso.bak"));
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::pwrite(fd, "início", 7, 0), 7);
            ASSERT_EQ(::pwrite(fd, "meio", 4, 4 * 1024 * 1024), 4);
            ASSERT_EQ(::ftruncate(fd, 8 * 1024 * 1024), 0);
            ::close(fd);
        }
        ASSERT_EQ(::mkdir(enc(at("remessas")).constData(), 0755), 0);
        ASSERT_EQ(::mkdir(enc(at("remessas/2026")).constData(), 0755), 0);
        for (const char *name : {"remessas/SANTR001.TXT", "remessas/SANTR002.TXT",
                                 "remessas/Matrix.mdb", "remessas/2026/SANTR003.TXT"})
            ASSERT_TRUE(put(at(name), QByteArray("remessa ") + name));
        ASSERT_EQ(::chown(enc(at("remessas")).constData(), Membro, Membro), 0);
        // What a member planted: links to root's file and folder, a pipe, a
        // second name of a database the group could read.
        ASSERT_EQ(::symlink(enc(fora).constData(), enc(at("Con005.mdb")).constData()), 0);
        ASSERT_EQ(
            ::symlink(enc(fora + q("-pasta")).constData(), enc(at("remessas/antigas")).constData()),
            0);
        ASSERT_EQ(::mkfifo(enc(at("Con004.mdb")).constData(), 0666), 0);
        ASSERT_EQ(::link(enc(at("Con002.mdb")).constData(), enc(at("Con006.mdb")).constData()), 0);
        // The earlier program's files.
        for (const char *name : DoPrograma) {
            if (std::strcmp(name, "Quintavela.cfg") != 0) {
                ASSERT_TRUE(put(at(name), "do programa anterior"));
            }
        }
        ASSERT_TRUE(put(at("Quintavela.cfg"), configuracao()));
        // Dates of the past, to the nanosecond, folders last.
        int dia = 1;
        for (const char *name : Arquivos)
            ASSERT_TRUE(data(at(name), dia++));
        ASSERT_TRUE(data(at("remessas/2026"), 20));
        ASSERT_TRUE(data(at("remessas"), 21));
    }

    void TearDown() override
    {
        defineGanchoMudanca(nullptr);
        qunsetenv("QV_USUARIO_REABERTURA");
        qunsetenv("QV_PASTA_IMPRESSAO");
    }

    static bool data(const QString &path, int dia)
    {
        const timespec t[2] = {{1600000000 + dia * 86400, 111111111},
                               {1500000000 + dia * 86400, 123456789}};
        return ::utimensat(AT_FDCWD, enc(path).constData(), t, AT_SYMLINK_NOFOLLOW) == 0;
    }

    // The data folder made anew, the group's as the README makes it.
    bool novaPastaDeDados()
    {
        if (QFileInfo::exists(dados) && !QDir(dados).removeRecursively())
            return false;
        return ::mkdir(enc(dados).constData(), 0700) == 0
               && ::chown(enc(dados).constData(), 0, Grupo) == 0
               && ::chmod(enc(dados).constData(), 02770) == 0;
    }

    static QByteArray configuracao(const std::function<void(Instalacao &)> &muda = {})
    {
        Instalacao i;
        i.empresa = q("Administradora Antiga");
        i.adminLogin = q("velho");
        i.adminSenha = q("$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA");
        i.dataMinima = QDate(2000, 1, 1);
        i.dataMaxima = QDate(2030, 12, 31);
        i.pastaImpressao = q("/srv/impressao");
        i.usuarioReabertura = 42;
        if (muda)
            muda(i);
        QTemporaryDir dir;
        QString erro;
        const QString file = dir.filePath(q("Quintavela.cfg"));
        return i.grava(file, &erro) ? held(file) : QByteArray();
    }

    QString at(const char *name) const { return anterior + u'/' + q(name); }
    QString inData(const char *name) const { return dados + u'/' + q(name); }

    // A run killed at the hook's `fatal`-th call, in a process of its own.
    bool morreNoPasso(int fatal)
    {
        passoFatal = fatal;
        qvtest::ForkedStep run([&](QString *) {
            passos = 0;
            defineGanchoMudanca([](PassoMudanca, int, const char *) {
                if (++passos == passoFatal)
                    ::raise(SIGKILL);
                return 0;
            });
            MudancaInstalacao m(anterior, dados, *trava);
            m.copia();
            return 0;
        });
        run.release();
        const qvtest::ForkedStep::Answer a = run.answer();
        run.finish();
        return a.killed;
    }

    CopiaAnterior copia()
    {
        MudancaInstalacao m(anterior, dados, *trava);
        EXPECT_EQ(m.recusa().toStdString(), "");
        return m.copia();
    }

    // What differs between the data folder and the earlier folder's files
    // and folders: each file with its bytes, dates and the group's access,
    // each folder the group's with its dates, and nothing else there.
    QStringList diferencas() const
    {
        QStringList problemas;
        std::map<QString, bool> esperados;
        for (const char *name : Arquivos)
            esperados[q(name)] = false;
        for (const char *name : Pastas)
            esperados[q(name)] = true;
        const std::function<void(const QString &)> percorre = [&](const QString &rel) {
            for (const QString &name : qvtest::otherEntries(dados + u'/' + rel, {})) {
                const QString r = rel.isEmpty() ? name : rel + u'/' + name;
                struct stat st;
                if (::lstat(enc(dados + u'/' + r).constData(), &st) != 0)
                    continue;
                if (!esperados.count(r)) {
                    problemas << q("a mais: ") + r;
                    continue;
                }
                if (S_ISDIR(st.st_mode))
                    percorre(r);
            }
        };
        percorre({});
        for (const auto &[rel, pasta] : esperados) {
            const QString copia = dados + u'/' + rel;
            struct stat st, origem;
            if (::lstat(enc(copia).constData(), &st) != 0) {
                problemas << q("falta: ") + rel;
                continue;
            }
            ::lstat(enc(anterior + u'/' + rel).constData(), &origem);
            if (pasta ? !S_ISDIR(st.st_mode) || (st.st_mode & 07777) != 02770
                      : !S_ISREG(st.st_mode) || (st.st_mode & 07777) != 0660 || st.st_nlink != 1)
                problemas << q("tipo ou modo: %1 %2").arg(rel, QString::number(st.st_mode, 8));
            if (st.st_gid != Grupo)
                problemas << q("grupo: ") + rel;
            if (st.st_mtim.tv_sec != origem.st_mtim.tv_sec
                || st.st_mtim.tv_nsec != origem.st_mtim.tv_nsec)
                problemas << q("data: ") + rel;
            if (!pasta && held(copia) != held(anterior + u'/' + rel))
                problemas << q("conteúdo: ") + rel;
        }
        return problemas;
    }

    // Every file under a real name in the data folder is whole: the bytes
    // of the earlier file of that name.
    QStringList incompletos() const
    {
        QStringList problemas;
        const std::function<void(const QString &)> percorre = [&](const QString &rel) {
            for (const QString &name : qvtest::otherEntries(dados + u'/' + rel, {})) {
                if (rel.isEmpty() && name.startsWith(q(".quintavela-mudanca-")))
                    continue;
                const QString r = rel.isEmpty() ? name : rel + u'/' + name;
                struct stat st;
                if (::lstat(enc(dados + u'/' + r).constData(), &st) != 0)
                    continue;
                if (S_ISDIR(st.st_mode))
                    percorre(r);
                else if (held(dados + u'/' + r) != held(anterior + u'/' + r))
                    problemas << r;
            }
        };
        percorre({});
        return problemas;
    }

    QTemporaryDir base;
    QString anterior, dados, fora, programa;
    std::unique_ptr<TravaInstalacao> trava;
};

bool names(const QStringList &list, const QString &name, const char *why)
{
    for (const QString &entry : list)
        if (entry.startsWith(name + q(" (")) && entry.contains(q(why)))
            return true;
    return false;
}

std::string all(const CopiaAnterior &c)
{
    return (QStringList{q("erro: ") + c.erro} + c.faltam + c.deixados + c.restos)
        .join(u'\n')
        .toStdString();
}

TEST_F(MudancaTest,
       EveryFileArrivesWholeWithItsDatesAndTheGroupsAndNothingOfTheEarlierFolderChanges)
{
    const QStringList before = snapshot(anterior);
    const QStringList outside = snapshot(base.path()).filter(q("fora"));
    const CopiaAnterior c = copia();
    EXPECT_TRUE(c.completa()) << all(c);
    EXPECT_EQ(diferencas().join(u'\n').toStdString(), "");
    EXPECT_EQ(c.copiados.size(), std::size(Arquivos));

    // Links, the pipe and the earlier program's files stay behind, named;
    // they leave nothing missing.
    EXPECT_TRUE(names(c.deixados, q("Con005.mdb"), "atalho")) << all(c);
    EXPECT_TRUE(names(c.deixados, q("remessas/antigas"), "atalho"));
    EXPECT_TRUE(names(c.deixados, q("Con004.mdb"), "pipe"));
    QStringList programa;
    for (const char *name : DoPrograma)
        programa << q(name);
    programa.sort();
    QStringList told = c.programa;
    told.sort();
    EXPECT_EQ(told, programa);

    // A hole stays a hole.
    struct stat origem, copiado;
    ASSERT_EQ(::stat(enc(at("esparso.bak")).constData(), &origem), 0);
    ASSERT_EQ(::stat(enc(inData("esparso.bak")).constData(), &copiado), 0);
    if (origem.st_blocks * 512 < origem.st_size / 2) {
        EXPECT_LE(copiado.st_blocks, origem.st_blocks + 64);
    }

    EXPECT_EQ(snapshot(anterior).join(u'\n').toStdString(), before.join(u'\n').toStdString());
    EXPECT_EQ(snapshot(base.path()).filter(q("fora")).join(u'\n').toStdString(),
              outside.join(u'\n').toStdString());

    // Run again: everything counted as there, nothing written.
    const QStringList copied = snapshot(dados);
    const CopiaAnterior again = copia();
    EXPECT_TRUE(again.completa()) << all(again);
    EXPECT_TRUE(again.copiados.isEmpty());
    EXPECT_EQ(again.jaEstavam.size(), std::size(Arquivos));
    EXPECT_EQ(snapshot(dados).join(u'\n').toStdString(), copied.join(u'\n').toStdString());
}

// The run ended at many instants (inside a database, inside a folder, as a
// copy takes its name): right after, nothing under a real name but whole
// copies; the next run clears what was left and finishes the move.
TEST_F(MudancaTest, ARunKilledAtAnyInstantIsFinishedByTheNext)
{
    // Each instant of a whole run, by its kind and name.
    static std::vector<std::pair<PassoMudanca, QByteArray>> instantes;
    instantes.clear();
    defineGanchoMudanca([](PassoMudanca passo, int, const char *nome) {
        instantes.emplace_back(passo, QByteArray(nome));
        return 0;
    });
    ASSERT_TRUE(copia().completa());
    // Inside the database of several writes, as each folder is made, at each
    // sync, as the first and the last copies take their names, and a spread
    // of the rest.
    std::vector<int> fatais;
    int nomeando = 0;
    for (int i = 0; i < int(instantes.size()); ++i) {
        const auto &[passo, nome] = instantes[size_t(i)];
        if ((passo == PassoMudanca::Escrita && nome == "Con003.mdb")
            || passo == PassoMudanca::PastaFeita || passo == PassoMudanca::Sincronizando
            || (passo == PassoMudanca::Nomeando && nomeando++ % 6 == 0) || i % 9 == 0)
            fatais.push_back(i + 1);
    }
    ASSERT_GT(fatais.size(), 10u);
    for (const int fatal : fatais) {
        SCOPED_TRACE(fatal);
        ASSERT_TRUE(novaPastaDeDados());
        EXPECT_TRUE(morreNoPasso(fatal));
        EXPECT_EQ(incompletos().join(u' ').toStdString(), "");
        // Closed to the group from before the first name is read to after
        // the last copy took its own.
        struct stat st;
        ASSERT_EQ(::stat(enc(dados).constData(), &st), 0);
        if (fatal > 1 && fatal < int(instantes.size())) {
            EXPECT_EQ(st.st_mode & 077, 0u);
        }

        defineGanchoMudanca(nullptr);
        const CopiaAnterior c = copia();
        EXPECT_TRUE(c.completa()) << all(c);
        EXPECT_EQ(diferencas().join(u'\n').toStdString(), "");
        ASSERT_EQ(::stat(enc(dados).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 02770u);
    }
}

// A full disk in the middle of a folder stops the move, keeping the whole
// copies made; once there is room, the next run copies what is missing.
TEST_F(MudancaTest, AFullDiskStopsTheMoveAndTheNextRunFinishesIt)
{
    defineGanchoMudanca([](PassoMudanca passo, int, const char *nome) {
        return passo == PassoMudanca::Escrita && std::strcmp(nome, "SANTR003.TXT") == 0 ? ENOSPC
                                                                                        : 0;
    });
    const CopiaAnterior c = copia();
    EXPECT_FALSE(c.completa());
    EXPECT_TRUE(c.erro.contains(q("remessas/2026/SANTR003.TXT"))) << c.erro.toStdString();
    EXPECT_TRUE(c.erro.contains(q("o disco está cheio"))) << c.erro.toStdString();
    EXPECT_EQ(incompletos().join(u' ').toStdString(), "");
    EXPECT_FALSE(c.copiados.isEmpty());
    // The work folder went with the run.
    EXPECT_TRUE(qvtest::otherEntries(dados, {}).filter(q(".quintavela-mudanca-")).isEmpty());
    // The folder being filled stays closed to the group until it is whole.
    struct stat st;
    ASSERT_EQ(::stat(enc(inData("remessas/2026")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    defineGanchoMudanca(nullptr);
    const CopiaAnterior again = copia();
    EXPECT_TRUE(again.completa()) << all(again);
    EXPECT_EQ(again.jaEstavam.size(), c.copiados.size());
    EXPECT_EQ(diferencas().join(u'\n').toStdString(), "");
}

// A sync of the disk refused: no copy of its batch takes a name, the move
// stops, and the next run finishes it.
TEST_F(MudancaTest, NoCopyTakesItsNameBeforeItsBytesAreOnTheDisk)
{
    defineGanchoMudanca([](PassoMudanca passo, int, const char *) {
        return passo == PassoMudanca::Sincronizando ? EIO : 0;
    });
    const CopiaAnterior c = copia();
    EXPECT_FALSE(c.completa());
    EXPECT_TRUE(c.erro.contains(q("erro de leitura ou gravação no disco"))) << c.erro.toStdString();
    EXPECT_TRUE(c.copiados.isEmpty()) << all(c);
    for (const char *name : Arquivos)
        EXPECT_FALSE(QFileInfo::exists(inData(name))) << name;
    EXPECT_TRUE(qvtest::otherEntries(dados, {}).filter(q(".quintavela-mudanca-")).isEmpty());

    defineGanchoMudanca(nullptr);
    const CopiaAnterior again = copia();
    EXPECT_TRUE(again.completa()) << all(again);
    EXPECT_EQ(diferencas().join(u'\n').toStdString(), "");
}

// A name in the data folder holding other bytes is never overwritten where
// another account could have put it: named as missing, the move incomplete.
// In a folder an earlier run made and left closed, it is replaced.
TEST_F(MudancaTest, ANameTakenByOtherBytesIsKeptAndTheMoveIsIncomplete)
{
    ASSERT_TRUE(put(inData("Con001.mdb"), "do membro", 0660));
    ASSERT_EQ(::chown(enc(inData("Con001.mdb")).constData(), Membro, Grupo), 0);
    ASSERT_EQ(::symlink(enc(fora).constData(), enc(inData("boletos.pdf")).constData()), 0);
    ASSERT_EQ(::mkfifo(enc(inData("DEMONST.TXT")).constData(), 0660), 0);
    // What a stopped run of the earlier version left: a folder of root's,
    // closed, with a copy cut short.
    ASSERT_EQ(::mkdir(enc(inData("remessas")).constData(), 0700), 0);
    ASSERT_TRUE(put(inData("remessas/SANTR001.TXT"), "rem", 0660));
    const QByteArray link = held(inData("Con001.mdb"));

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const CopiaAnterior c = copia();
        EXPECT_FALSE(c.completa());
        EXPECT_TRUE(names(c.faltam, q("Con001.mdb"), "já está ocupado")) << all(c);
        EXPECT_TRUE(names(c.faltam, q("boletos.pdf"), "atalho")) << all(c);
        // Said once what stands there.
        EXPECT_EQ(c.faltam.filter(q("DEMONST.TXT")).join(u' ').count(q("arquivo comum")), 1)
            << all(c);
        EXPECT_TRUE(names(c.faltam, q("DEMONST.TXT"), "pipe")) << all(c);
        EXPECT_EQ(c.faltam.size(), 3) << all(c);
        EXPECT_EQ(held(inData("Con001.mdb")), "do membro");
        EXPECT_EQ(held(fora), "segredo de root");
        EXPECT_EQ(held(inData("remessas/SANTR001.TXT")), held(at("remessas/SANTR001.TXT")));
    }
    // Everything else arrived.
    QStringList rest;
    for (const QString &d : diferencas())
        if (!d.endsWith(q("Con001.mdb")) && !d.contains(q("boletos.pdf"))
            && !d.contains(q("DEMONST.TXT")))
            rest << d;
    EXPECT_EQ(rest.join(u'\n').toStdString(), "");
}

// A member swaps entries between the listing and the opening, or changes a
// file while it is read: each is left out and the move told incomplete,
// nothing followed, nothing of another file copied in its place.
TEST_F(MudancaTest, WhatChangesUnderTheCopyIsMissingAndNamed)
{
    static QByteArray target;
    target = enc(fora);
    ASSERT_TRUE(put(base.filePath(q("outro")), "outro conteúdo"));
    static QByteArray outro;
    outro = enc(base.filePath(q("outro")));
    defineGanchoMudanca([](PassoMudanca passo, int pasta, const char *nome) {
        if (passo != PassoMudanca::Listado)
            return 0;
        const QByteArray n(nome);
        if (n == "DEMONST.TXT") {
            ::renameat(pasta, nome, pasta, "DEMONST.TXT.velho");
            ::symlinkat(target.constData(), pasta, nome);
        } else if (n == "remessas") {
            ::renameat(pasta, nome, pasta, "remessas.velha");
            ::symlinkat((target + "-pasta").constData(), pasta, nome);
        } else if (n == "boletos.pdf") {
            // Another plain file in its place: the entry opened is not the
            // one looked at.
            ::renameat(pasta, nome, pasta, "boletos.pdf.velho");
            ::linkat(AT_FDCWD, outro.constData(), pasta, nome, 0);
        }
        return 0;
    });
    const CopiaAnterior c = copia();
    EXPECT_FALSE(c.completa());
    EXPECT_TRUE(names(c.faltam, q("DEMONST.TXT"), "atalho")) << all(c);
    EXPECT_TRUE(names(c.faltam, q("remessas"), "mudou durante a cópia")) << all(c);
    EXPECT_TRUE(names(c.faltam, q("boletos.pdf"), "mudou durante a cópia")) << all(c);
    EXPECT_FALSE(QFileInfo::exists(inData("DEMONST.TXT")));
    EXPECT_FALSE(QFileInfo::exists(inData("remessas")));
    EXPECT_FALSE(QFileInfo::exists(inData("boletos.pdf")));
    EXPECT_EQ(held(fora), "segredo de root");
}

// A file written while it is read, longer, at the same length, or with its
// modification time put back after, is missing and its copy removed.
TEST_F(MudancaTest, AFileChangedWhileItIsReadIsMissingAndItsCopyRemoved)
{
    static QByteArray file;
    file = enc(at("Con003.mdb"));
    enum Escrita { Maior, MesmoTamanho, DataDeVolta };
    for (const Escrita escrita : {Maior, MesmoTamanho, DataDeVolta}) {
        SCOPED_TRACE(escrita);
        ASSERT_TRUE(novaPastaDeDados());
        ASSERT_TRUE(data(at("Con003.mdb"), 4));
        static Escrita como;
        como = escrita;
        defineGanchoMudanca([](PassoMudanca passo, int, const char *nome) {
            if (passo == PassoMudanca::Lido && std::strcmp(nome, "Con003.mdb") == 0) {
                struct stat antes;
                const int fd = ::open(file.constData(), O_WRONLY | O_CLOEXEC);
                if (fd >= 0 && ::fstat(fd, &antes) == 0) {
                    if (como == Maior)
                        (void)::pwrite(fd, "mais", 4, 4 * 1024 * 1024);
                    else
                        (void)::pwrite(fd, "ZZZZ", 4, 100);
                    if (como == DataDeVolta) {
                        const timespec t[2] = {antes.st_atim, antes.st_mtim};
                        (void)::futimens(fd, t);
                    }
                    ::close(fd);
                }
            }
            return 0;
        });
        const CopiaAnterior c = copia();
        EXPECT_TRUE(names(c.faltam, q("Con003.mdb"), "mudou durante a cópia")) << all(c);
        EXPECT_FALSE(QFileInfo::exists(inData("Con003.mdb")));
        EXPECT_TRUE(c.copiados.contains(q("Con001.mdb")));
        EXPECT_FALSE(c.completa());
    }
}

// A second name of a file: copied where the office's group could read it
// already (its group and group bit, or everyone's read bit), else missing;
// a group's read bit of another group gives nothing.
TEST_F(MudancaTest, ASecondNameIsCopiedOnlyWhereTheOfficesGroupCouldReadIt)
{
    const struct
    {
        const char *nome;
        gid_t grupo;
        mode_t modo;
        bool copiado;
    } cases[] = {
        {"sombra", OutroGrupo, 0640, false},
        {"privado", 0, 0600, false},
        {"do-grupo", Grupo, 0640, true},
        {"de-todos", OutroGrupo, 0604, true},
    };
    for (const auto &c : cases) {
        const QString outside = base.filePath(q(c.nome));
        ASSERT_TRUE(put(outside, "de root", c.modo));
        ASSERT_EQ(::chown(enc(outside).constData(), 0, c.grupo), 0);
        ASSERT_EQ(::link(enc(outside).constData(), enc(anterior + u'/' + q(c.nome)).constData()),
                  0);
    }
    const CopiaAnterior r = copia();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(r.copiados.contains(q(c.nome)), c.copiado) << all(r);
        EXPECT_EQ(names(r.faltam, q(c.nome), "outro nome"), !c.copiado) << all(r);
        EXPECT_EQ(QFileInfo::exists(dados + u'/' + q(c.nome)), c.copiado);
    }
    EXPECT_FALSE(r.completa());
}

// The folder made for a copy, swapped for a link to a folder of root's
// before it is opened, is never followed: root's folder stays as it was.
TEST_F(MudancaTest, AFolderMadeForTheCopyIsNeverReopenedThroughALink)
{
    static QByteArray target;
    target = enc(fora + q("-pasta"));
    defineGanchoMudanca([](PassoMudanca passo, int pasta, const char *nome) {
        if (passo == PassoMudanca::PastaFeita && std::strcmp(nome, "remessas") == 0) {
            ::unlinkat(pasta, nome, AT_REMOVEDIR);
            ::symlinkat(target.constData(), pasta, nome);
        }
        return 0;
    });
    const QStringList before = snapshot(base.path()).filter(q("fora-pasta"));
    const CopiaAnterior c = copia();
    EXPECT_FALSE(c.completa());
    EXPECT_TRUE(names(c.faltam, q("remessas"), "já está ocupado")) << all(c);
    EXPECT_EQ(snapshot(base.path()).filter(q("fora-pasta")).join(u'\n').toStdString(),
              before.join(u'\n').toStdString());
    struct stat st;
    ASSERT_EQ(::stat(enc(fora + q("-pasta")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(st.st_gid, 0u);
    EXPECT_TRUE(QDir(fora + q("-pasta")).isEmpty());
}

// A data folder anywhere inside the earlier folder, or an earlier folder
// inside the data folder, is refused before anything is written: nothing is
// ever written inside the earlier folder.
TEST_F(MudancaTest, FoldersOneInsideTheOtherAreRefused)
{
    const QString dentro = at("remessas/2026/dados");
    ASSERT_EQ(::mkdir(enc(dentro).constData(), 0700), 0);
    ASSERT_EQ(::chown(enc(dentro).constData(), 0, Grupo), 0);
    ASSERT_EQ(::chmod(enc(dentro).constData(), 02770), 0);
    const QString velha = inData("velha");
    ASSERT_EQ(::mkdir(enc(velha).constData(), 0700), 0);
    const QStringList before = snapshot(anterior);
    const QStringList data = snapshot(dados);
    for (const auto &[de, para] : {std::pair{anterior, dentro}, std::pair{velha, dados}}) {
        SCOPED_TRACE(para.toStdString());
        MudancaInstalacao m(de, para, *trava);
        EXPECT_TRUE(m.recusa().contains(q("uma dentro da outra"))) << m.recusa().toStdString();
    }
    EXPECT_EQ(snapshot(anterior).join(u'\n').toStdString(), before.join(u'\n').toStdString());
    EXPECT_EQ(snapshot(dados).join(u'\n').toStdString(), data.join(u'\n').toStdString());
}

// The work folders a stopped run left are cleared only when proven this
// move's (root's, closed, marked, holding nothing but its mark and copies,
// or nothing at all: a stop while it was removed); a look-alike is left
// whole and said.
TEST_F(MudancaTest, OnlyAWorkFolderOfTheMoveIsCleared)
{
    const struct
    {
        const char *nome;
        uid_t dono;
        mode_t modo;
        std::vector<const char *> arquivos;
        bool removida;
    } cases[] = {
        {"Ab12Cd", 0, 0700, {"MUDANCA", "0000000001", "0000000002"}, true},
        {"Vazia0", 0, 0700, {}, true},
        {"Zz99Yy", Membro, 0700, {"MUDANCA", "0000000001"}, false},
        {"Qq11Ww", 0, 0700, {"0000000001"}, false},
        {"Rr22Tt", 0, 0750, {"MUDANCA", "0000000001"}, false},
        {"Ss33Uu", 0, 0700, {"MUDANCA", "0000000001", "outro"}, false},
        {"Ab12Cd0", 0, 0700, {"MUDANCA"}, false},
    };
    for (const auto &c : cases) {
        const QString pasta = inData(".quintavela-mudanca-") + q(c.nome);
        ASSERT_EQ(::mkdir(enc(pasta).constData(), 0700), 0);
        for (const char *arquivo : c.arquivos)
            ASSERT_TRUE(put(pasta + u'/' + q(arquivo), "parte de uma cópia", 0600));
        ASSERT_EQ(::chown(enc(pasta).constData(), c.dono, Grupo), 0);
        ASSERT_EQ(::chmod(enc(pasta).constData(), c.modo), 0);
    }

    const CopiaAnterior r = copia();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nome);
        const QString pasta = inData(".quintavela-mudanca-") + q(c.nome);
        EXPECT_EQ(QFileInfo::exists(pasta), !c.removida);
        for (const char *arquivo : c.arquivos)
            EXPECT_EQ(held(pasta + u'/' + q(arquivo)),
                      c.removida ? QByteArray() : QByteArray("parte de uma cópia"));
    }
    EXPECT_EQ(r.restos.filter(q("Removidas")).size(), 2) << all(r);
    // A name of another shape is not the move's to speak of.
    EXPECT_EQ(r.restos.filter(q("ficou como estava")).size(), 4) << all(r);
}

TEST_F(MudancaTest, TheEarlierSettingsAreKeptAndTheEnvironmentWins)
{
    Instalacao i;
    {
        MudancaInstalacao m(anterior, dados, *trava);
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
    MudancaInstalacao m(anterior, dados, *trava);
    const QStringList told = m.mantem(dadas);
    EXPECT_EQ(dadas.usuarioReabertura, 99);
    EXPECT_EQ(dadas.pastaImpressao, q("/srv/nova"));
    EXPECT_EQ(dadas.dataMinima, QDate(2000, 1, 1));
    EXPECT_TRUE(told.contains(q("Dado em QV_USUARIO_REABERTURA: usuario_reabertura=99 (a "
                                "instalação anterior tinha 42)")))
        << told.join(u'\n').toStdString();
}

// The earlier data folder and administrator are never carried over, and a
// value the earlier settings lack is told as absent, the default kept.
TEST_F(MudancaTest, NeitherTheEarlierDataFolderNorItsAdministratorIsKeptAndAnAbsentValueIsTold)
{
    const QByteArray cfg = configuracao([](Instalacao &i) { i.pastaDados = q("/srv/antiga"); })
                               .replace("usuario_reabertura=42\n", "")
                               .replace("data_maxima=31/12/2030\n", "");
    ASSERT_TRUE(cfg.contains("pasta_dados=/srv/antiga"));
    ::unlink(enc(at("Quintavela.cfg")).constData());
    ASSERT_TRUE(put(at("Quintavela.cfg"), cfg));
    Instalacao i;
    i.empresa = q("Nova");
    i.adminLogin = q("chefe");
    i.adminSenha = q("$argon2id$novo");
    i.pastaDados = dados;
    i.dataMinima = Instalacao::dataMinimaPadrao();
    i.dataMaxima = Instalacao::dataMaximaPadrao();
    MudancaInstalacao m(anterior, dados, *trava);
    ASSERT_EQ(m.recusa().toStdString(), "");
    const QStringList told = m.mantem(i);
    EXPECT_EQ(i.pastaDados, dados);
    EXPECT_EQ(i.adminLogin, q("chefe"));
    EXPECT_EQ(i.adminSenha, q("$argon2id$novo"));
    EXPECT_EQ(i.empresa, q("Nova"));
    EXPECT_EQ(i.usuarioReabertura, 517);
    EXPECT_EQ(i.dataMaxima, Instalacao::dataMaximaPadrao());
    EXPECT_EQ(i.dataMinima, QDate(2000, 1, 1));
    EXPECT_EQ(told.join(u'\n').toStdString(),
              "Ausente da configuração anterior: usuario_reabertura (vale o padrão: 517)\n"
              "Mantido da instalação anterior: pasta_impressao=/srv/impressao (atenção: essa "
              "pasta não existe, e a impressão direta é recusada até que ela seja feita)\n"
              "Mantido da instalação anterior: data_minima=01/01/2000\n"
              "Ausente da configuração anterior: data_maxima (vale o padrão: 31/12/2099)");
}

// Earlier settings that are damaged, that the earlier program would have
// read wrongly, or that are not a plain file stop the move; none at all
// leaves the defaults, said so.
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
        {"cortada", [&] { return put(cfg, configuracao().chopped(2)); }, "no meio de uma linha"},
        {"latin1",
         [&] {
             return put(cfg, configuracao().replace("Administradora Antiga",
                                                    "Administra\xe7\xe3o Antiga"));
         },
         "UTF-8"},
        {"atalho", [&] { return ::symlink(enc(fora).constData(), enc(cfg).constData()) == 0; },
         "atalho"},
        {"pipe", [&] { return ::mkfifo(enc(cfg).constData(), 0600) == 0; }, "pipe"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caso);
        ::unlink(enc(cfg).constData());
        ASSERT_TRUE(c.prepare());
        MudancaInstalacao m(anterior, dados, *trava);
        EXPECT_TRUE(m.recusa().contains(q("está danificada"))) << m.recusa().toStdString();
        EXPECT_TRUE(m.recusa().contains(cfg)) << m.recusa().toStdString();
        EXPECT_TRUE(m.recusa().contains(q(c.why))) << m.recusa().toStdString();
        EXPECT_FALSE(m.anterior());
    }
    ::unlink(enc(cfg).constData());
    MudancaInstalacao m(anterior, dados, *trava);
    EXPECT_EQ(m.recusa().toStdString(), "");
    EXPECT_FALSE(m.anterior());
    Instalacao i;
    EXPECT_TRUE(m.mantem(i).isEmpty());
    EXPECT_EQ(i.usuarioReabertura, 517);
}

// An earlier folder another account may still enter or change, a data
// folder that is no folder or whose access list cannot be read, or a move
// of the same folder already running, is refused, named.
TEST_F(MudancaTest, WhatTheMoveCannotTrustIsRefused)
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
        MudancaInstalacao m(anterior, c.data, *trava);
        EXPECT_TRUE(m.recusa().contains(q(c.why))) << m.recusa().toStdString();
        const bool aboutData = std::strcmp(c.why, "não é uma pasta") == 0;
        if (!c.data.isEmpty()) {
            EXPECT_TRUE(m.recusa().contains(aboutData ? c.data : anterior))
                << m.recusa().toStdString();
        }
    }
    ASSERT_EQ(::chown(folder.constData(), 0, 0), 0);
    ASSERT_EQ(::chmod(folder.constData(), 0700), 0);
    EXPECT_EQ(MudancaInstalacao(anterior, dados, *trava).recusa().toStdString(), "");
    // A data folder its owner could open again while the move has it closed.
    ASSERT_EQ(::chown(enc(dados).constData(), Membro, Grupo), 0);
    EXPECT_TRUE(MudancaInstalacao(anterior, dados, *trava)
                    .recusa()
                    .contains(q("não é do administrador do sistema (dono: ")))
        << MudancaInstalacao(anterior, dados, *trava).recusa().toStdString();
    ASSERT_EQ(::chown(enc(dados).constData(), 0, Grupo), 0);
    ASSERT_EQ(::chmod(enc(dados).constData(), 02770), 0);
    EXPECT_EQ(MudancaInstalacao(anterior, anterior, *trava).recusa().contains(q("própria pasta")),
              true);
    EXPECT_FALSE(MudancaInstalacao::pedida({q("quintavela-instalar")}, dados, *trava));
    EXPECT_TRUE(MudancaInstalacao::pedida({q("x"), q("--instalacao-anterior")}, dados, *trava)
                    ->recusa()
                    .contains(q("--instalacao-anterior")));

    // The default access list unread is never taken for none: not by the
    // reading itself (a descriptor the system reads no list through) ...
    const int path = ::open(enc(dados).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(path, 0);
    errno = 0;
    EXPECT_FALSE(db::accessOfNewIn(path, 0660));
    EXPECT_EQ(errno, EBADF);
    ::close(path);
    // ... nor by the move.
    defineGanchoMudanca([](PassoMudanca passo, int, const char *) {
        return passo == PassoMudanca::ListaAcesso ? EIO : 0;
    });
    {
        MudancaInstalacao m(anterior, dados, *trava);
        EXPECT_TRUE(m.recusa().contains(q("lista de acesso padrão da pasta de dados %1 não pôde "
                                          "ser lida")
                                            .arg(dados)))
            << m.recusa().toStdString();
    }
    defineGanchoMudanca(nullptr);

    // A process that holds the earlier folder (a member's that opened it
    // before it was closed) holds nothing of the move's.
    const int held = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    qvtest::ForkedStep member([&](QString *) { return ::flock(held, LOCK_EX) == 0 ? 0 : 1; });
    member.release();
    ASSERT_EQ(member.answer().code, 0);
    ::close(held);
    EXPECT_EQ(MudancaInstalacao(anterior, dados, *trava).recusa().toStdString(), "");
    member.finish();

    // Another run of the installer holds the lock beside the program.
    trava.reset();
    qvtest::ForkedStep other([&](QString *text) {
        // Held until the step's process ends.
        const auto *outra = new TravaInstalacao(programa);
        *text = outra->recusa();
        return outra->recusa().isEmpty() ? 0 : 1;
    });
    other.release();
    const qvtest::ForkedStep::Answer a = other.answer();
    ASSERT_EQ(a.code, 0) << a.text.toStdString();
    trava = std::make_unique<TravaInstalacao>(programa);
    EXPECT_TRUE(trava->recusa().contains(q("Outra execução do instalador")))
        << trava->recusa().toStdString();
    EXPECT_TRUE(MudancaInstalacao(anterior, dados, *trava).recusa().contains(q("Outra execução")));
    other.finish();

    // Two runs started at the same instant, many times: one runs, the
    // other is told so.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        const auto toma = [&](QString *text) {
            const auto *t = new TravaInstalacao(programa);
            *text = t->recusa();
            return t->recusa().isEmpty() ? 0 : 1;
        };
        qvtest::ForkedStep a(toma), b(toma);
        a.release();
        b.release();
        const int tomadas = (a.answer().code == 0) + (b.answer().code == 0);
        EXPECT_EQ(tomadas, 1);
        a.finish();
        b.finish();
    }
    trava = std::make_unique<TravaInstalacao>(programa);
    EXPECT_EQ(MudancaInstalacao(anterior, dados, *trava).recusa().toStdString(), "");
}

// The copies made take the data folder's default access list, and each
// folder made gets it as its own default, as the data folder's.
TEST_F(MudancaTest, CopiesAndFoldersTakeTheDataFoldersAccessList)
{
    // user::rwx, user 4322 rwx, group::rwx, mask::rwx, other::---
    const unsigned char lista[] = {
        2, 0,    0,    0,    1,    0,    7,    0, 0xff, 0xff, 0xff, 0xff, 2,    0,    7,
        0, 0xe2, 0x10, 0,    0,    4,    0,    7, 0,    0xff, 0xff, 0xff, 0xff, 0x10, 0,
        7, 0,    0xff, 0xff, 0xff, 0xff, 0x20, 0, 0,    0,    0xff, 0xff, 0xff, 0xff};
    if (::setxattr(enc(dados).constData(), "system.posix_acl_default", lista, sizeof lista, 0) != 0)
        GTEST_SKIP() << "o disco de TMPDIR não aceita listas de acesso (" << errno << ")";
    // A finished folder without the list, and a file of the earlier bytes
    // without the list a copy would get: neither is the move's.
    ASSERT_EQ(::mkdir(enc(inData("remessas")).constData(), 0700), 0);
    ASSERT_EQ(::removexattr(enc(inData("remessas")).constData(), "system.posix_acl_default"), 0);
    ASSERT_EQ(::chown(enc(inData("remessas")).constData(), 0, Grupo), 0);
    ASSERT_EQ(::chmod(enc(inData("remessas")).constData(), 02770), 0);
    ASSERT_TRUE(put(inData("Con001.mdb"), held(at("Con001.mdb")), 0660));
    ASSERT_EQ(::removexattr(enc(inData("Con001.mdb")).constData(), "system.posix_acl_access"), 0);
    ASSERT_EQ(::chown(enc(inData("Con001.mdb")).constData(), Membro, Grupo), 0);
    ASSERT_EQ(::chmod(enc(inData("Con001.mdb")).constData(), 0660), 0);
    {
        const CopiaAnterior c = copia();
        EXPECT_TRUE(names(c.faltam, q("remessas"), "lista de acesso padrão outra")) << all(c);
        EXPECT_TRUE(names(c.faltam, q("Con001.mdb"), "não com o acesso")) << all(c);
        EXPECT_EQ(c.faltam.size(), 2) << all(c);
        EXPECT_TRUE(QDir(inData("remessas")).isEmpty());
    }
    // Put right (the folder given the list, the file taken away), the
    // next run completes the move.
    ASSERT_EQ(::setxattr(enc(inData("remessas")).constData(), "system.posix_acl_default", lista,
                         sizeof lista, 0),
              0);
    ASSERT_EQ(::unlink(enc(inData("Con001.mdb")).constData()), 0);
    const CopiaAnterior c = copia();
    ASSERT_TRUE(c.completa()) << all(c);
    char lida[256];
    for (const char *name : {"Con001.mdb", "remessas/2026/SANTR003.TXT"}) {
        SCOPED_TRACE(name);
        const ssize_t n =
            ::getxattr(enc(inData(name)).constData(), "system.posix_acl_access", lida, sizeof lida);
        ASSERT_GT(n, 0) << errno;
        EXPECT_NE(QByteArray(lida, n).indexOf(QByteArray("\x02\x00\x07\x00\xe2\x10", 6)), -1);
    }
    for (const char *name : {"remessas", "remessas/2026"}) {
        SCOPED_TRACE(name);
        const ssize_t n = ::getxattr(enc(inData(name)).constData(), "system.posix_acl_default",
                                     lida, sizeof lida);
        ASSERT_EQ(n, qsizetype(sizeof lista));
        EXPECT_EQ(QByteArray(lida, n),
                  QByteArray(reinterpret_cast<const char *>(lista), sizeof lista));
        struct stat st;
        ASSERT_EQ(::stat(enc(inData(name)).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 02770u);
        EXPECT_EQ(st.st_gid, Grupo);
    }
}

// What a member of the office tries while the move runs, by a process of
// another account in the office's group that opened, before the move began,
// the data folder, a folder of it a stopped run had filled and a folder of
// the earlier installation it owned: the answer names each try that worked.
std::function<int(QString *)> membroTenta(int dadosFd, int remessasFd, int anteriorFd,
                                          const char *trabalho)
{
    return [=](QString *text) {
        const QByteArray work(trabalho);
        const struct
        {
            const char *tentativa;
            std::function<bool()> feita;
        } tentativas[] = {
            {"renomeou a pasta de trabalho",
             [&] { return ::renameat(dadosFd, work.constData(), dadosFd, "remessas2") == 0; }},
            {"entrou na pasta de trabalho",
             [&] {
                 const int fd = ::openat(dadosFd, work.constData(), O_RDONLY | O_DIRECTORY);
                 return fd >= 0 && ::close(fd) == 0;
             }},
            {"fez um nome na pasta de dados",
             [&] { return ::mkdirat(dadosFd, "Con007.mdb", 0770) == 0; }},
            {"levou uma pasta da pasta de dados para a instalação anterior",
             [&] { return ::renameat(dadosFd, "remessas", anteriorFd, "dentro") == 0; }},
            {"renomeou uma pasta que a cópia enche",
             [&] { return ::renameat(remessasFd, "2026", remessasFd, "2027") == 0; }},
            {"fez um arquivo numa pasta que a cópia enche",
             [&] {
                 const int fd =
                     ::openat(remessasFd, "SANTR001.TXT", O_WRONLY | O_CREAT | O_EXCL, 0660);
                 return fd >= 0 && ::close(fd) == 0;
             }},
        };
        for (const auto &t : tentativas)
            if (t.feita())
                *text += QString::fromUtf8(t.tentativa) + u'\n';
        return 0;
    };
}

qvtest::ForkedStep *membro = nullptr;
char *nomeTrabalho = nullptr;
QString respostaMembro;

TEST_F(MudancaTest, WhileItRunsNoMemberTouchesWhatTheMoveMakesWhateverItHeldOpen)
{
    QV_REQUIRE_ANOTHER_USER();
    const uid_t conta = qvtest::ForkedStep::AnotherUser;
    // A folder a stopped run filled, the group's, and the member's own
    // folder in the earlier installation.
    ASSERT_EQ(::mkdir(enc(inData("remessas")).constData(), 0700), 0);
    ASSERT_EQ(::chown(enc(inData("remessas")).constData(), 0, Grupo), 0);
    ASSERT_EQ(::chmod(enc(inData("remessas")).constData(), 02770), 0);
    ASSERT_EQ(::chown(enc(at("remessas")).constData(), conta, conta), 0);
    const int dadosFd = ::open(enc(dados).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int remessasFd =
        ::open(enc(inData("remessas")).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int anteriorFd =
        ::open(enc(at("remessas")).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dadosFd, 0);
    ASSERT_GE(remessasFd, 0);
    ASSERT_GE(anteriorFd, 0);
    void *shared = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(shared, MAP_FAILED);
    nomeTrabalho = static_cast<char *>(shared);
    std::memset(nomeTrabalho, 0, 4096);

    // Before the moment, the member could do each of these.
    qvtest::ForkedStep antes(membroTenta(dadosFd, remessasFd, anteriorFd, "nenhuma"),
                             qvtest::ForkedStep::User{conta, conta, {Grupo}});
    antes.release();
    const qvtest::ForkedStep::Answer podia = antes.answer();
    antes.finish();
    EXPECT_TRUE(podia.text.contains(q("fez um nome na pasta de dados")))
        << podia.text.toStdString();
    EXPECT_TRUE(podia.text.contains(q("fez um arquivo numa pasta"))) << podia.text.toStdString();
    EXPECT_TRUE(podia.text.contains(q("levou uma pasta"))) << podia.text.toStdString();
    ASSERT_EQ(::unlinkat(dadosFd, "Con007.mdb", AT_REMOVEDIR), 0);
    ASSERT_EQ(::unlinkat(remessasFd, "SANTR001.TXT", 0), 0);
    ASSERT_EQ(::renameat(anteriorFd, "dentro", dadosFd, "remessas"), 0);

    // While a copy fills the folder a stopped run filled and the one inside
    // it, and the work folder waits with its copies.
    qvtest::ForkedStep tenta(membroTenta(dadosFd, remessasFd, anteriorFd, nomeTrabalho),
                             qvtest::ForkedStep::User{conta, conta, {Grupo}});
    membro = &tenta;
    respostaMembro = q("não tentou");
    static QByteArray pastaDados;
    pastaDados = enc(dados);
    defineGanchoMudanca([](PassoMudanca passo, int, const char *nome) {
        if (passo != PassoMudanca::Listado || std::strcmp(nome, "SANTR003.TXT") != 0 || !membro)
            return 0;
        for (const QString &n : qvtest::otherEntries(QFile::decodeName(pastaDados), {}))
            if (n.startsWith(q(".quintavela-mudanca-")))
                std::snprintf(nomeTrabalho, 4096, "%s", enc(n).constData());
        membro->release();
        const qvtest::ForkedStep::Answer a = membro->answer();
        respostaMembro = a.code == 0 ? a.text : q("falhou: ") + a.text;
        membro = nullptr;
        return 0;
    });
    const CopiaAnterior c = copia();
    tenta.finish();
    defineGanchoMudanca(nullptr);
    EXPECT_NE(nomeTrabalho[0], '\0');
    EXPECT_EQ(respostaMembro.toStdString(), "");
    ::munmap(shared, 4096);
    for (const int fd : {dadosFd, remessasFd, anteriorFd})
        ::close(fd);
    EXPECT_TRUE(c.completa()) << all(c);
    ASSERT_EQ(::chown(enc(at("remessas")).constData(), Membro, Membro), 0);
    EXPECT_EQ(diferencas().join(u'\n').toStdString(), "");
    // Given back as the office had it, and nothing of the run left.
    struct stat st;
    ASSERT_EQ(::stat(enc(dados).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 02770u);
    EXPECT_FALSE(QFileInfo::exists(programa + q("/Quintavela.mudanca")));
}

// The earlier folder's shape changed under the walk as only a process
// already inside could change it: a folder moved where the walk goes next
// is not read twice, and a folder of the data folder moved into the earlier
// one is never read as its own: neither is entered, both named.
TEST_F(MudancaTest, AFolderReachedTwiceOrOneOfTheDataFolderIsNeverEntered)
{
    for (const char *pasta : {"a", "b", "c"}) {
        ASSERT_EQ(::mkdir(enc(at(pasta)).constData(), 0755), 0);
        ASSERT_TRUE(put(at(pasta) + q("/x.txt"), QByteArray("de ") + pasta));
    }
    static QByteArray earlier, data;
    earlier = enc(anterior);
    data = enc(dados);
    defineGanchoMudanca([](PassoMudanca passo, int, const char *nome) {
        if (passo == PassoMudanca::Listado && std::strcmp(nome, "b") == 0) {
            // "a" read already, put inside "b"; and "a" of the data folder,
            // filled by now, put inside "c".
            ::rename((earlier + "/a").constData(), (earlier + "/b/a").constData());
            ::rename((data + "/a").constData(), (earlier + "/c/a").constData());
        }
        return 0;
    });
    const CopiaAnterior c = copia();
    EXPECT_TRUE(names(c.faltam, q("b/a"), "já lida por outro caminho")) << all(c);
    EXPECT_TRUE(names(c.faltam, q("c/a"), "da própria pasta de dados")) << all(c);
    EXPECT_FALSE(QFileInfo::exists(inData("b/a")));
    EXPECT_FALSE(QFileInfo::exists(inData("c/a")));
    EXPECT_EQ(held(inData("b/x.txt")), "de b");
    EXPECT_EQ(held(inData("c/x.txt")), "de c");
}

// A folder the move already uses put under the name of one it has yet to
// make (its work folder, as a member could once rename it) is never filled
// for it: named, and nothing copied into it under that name.
TEST_F(MudancaTest, AFolderTheMoveUsesIsNeverTakenForAnother)
{
    static QByteArray data;
    data = enc(dados);
    defineGanchoMudanca([](PassoMudanca passo, int, const char *nome) {
        if (passo == PassoMudanca::Listado && std::strcmp(nome, "remessas") == 0)
            for (const QString &n : qvtest::otherEntries(QFile::decodeName(data), {}))
                if (n.startsWith(q(".quintavela-mudanca-")))
                    ::rename((data + '/' + enc(n)).constData(), (data + "/remessas").constData());
        return 0;
    });
    const CopiaAnterior c = copia();
    EXPECT_TRUE(names(c.faltam, q("remessas"), "que esta mudança já usa")) << all(c);
    EXPECT_FALSE(QFileInfo::exists(inData("remessas/SANTR001.TXT")));
    EXPECT_FALSE(QFileInfo::exists(inData("remessas/2026")));
    EXPECT_TRUE(c.copiados.contains(q("Con001.mdb"))) << all(c);
}

// A chain of folders deeper than any installation makes ends in words: the
// folder past the bound named, nothing under it copied, the rest copied, no
// crash; the chain goes by descriptors, too deep for any path.
TEST_F(MudancaTest, AFolderChainOfAnyDepthEndsInWords)
{
    constexpr int Niveis = 6000;
    // Made and removed one level at a time, a descriptor at a time.
    const auto desce = [](const QString &onde, bool faz) {
        int fd = ::open(enc(onde).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int niveis = 0;
        while (fd >= 0 && niveis < Niveis) {
            if (faz)
                ::mkdirat(fd, "d", 0755);
            const int abaixo = ::openat(fd, "d", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (abaixo < 0)
                break;
            ::close(fd);
            fd = abaixo;
            ++niveis;
        }
        return std::pair{fd, niveis};
    };
    const auto remove = [&](const QString &onde) {
        auto [fd, niveis] = desce(onde, false);
        for (; fd >= 0 && niveis > 0; --niveis) {
            const int acima = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ::close(fd);
            fd = acima;
            ::unlinkat(fd, "d", AT_REMOVEDIR);
        }
        if (fd >= 0)
            ::close(fd);
    };
    ASSERT_EQ(::mkdir(enc(at("fundo")).constData(), 0755), 0);
    {
        const auto [fd, niveis] = desce(at("fundo"), true);
        ::close(fd);
        ASSERT_EQ(niveis, Niveis);
    }
    const CopiaAnterior c = copia();
    QByteArray passou("fundo");
    for (int i = 0; i < 256; ++i)
        passou += "/d";
    EXPECT_TRUE(names(c.faltam, nomeLegivel(passou), "mais de 256 pastas"))
        << all(c).substr(0, 900);
    EXPECT_EQ(c.faltam.size(), 1);
    EXPECT_TRUE(c.erro.isEmpty()) << c.erro.toStdString();
    EXPECT_EQ(c.copiados.size(), std::size(Arquivos));
    remove(at("fundo"));
    remove(inData("fundo"));
}

// A print folder kept from the earlier settings inside the folder where the
// earlier installation stood goes to the same place in the data folder; one
// elsewhere is kept, and said so where it is no folder.
TEST_F(MudancaTest, APrintFolderInsideTheEarlierInstallationGoesWithTheData)
{
    ASSERT_EQ(::mkdir(enc(base.filePath(q("impressao"))).constData(), 0755), 0);
    const struct
    {
        QString era, fica;
        const char *dito;
        bool atencao;
    } cases[] = {
        {programa + q("/impressao"), dados + q("/impressao"), "Levado para a pasta de dados",
         false},
        {programa + q("/pdf/./lote/"), dados + q("/pdf/lote"), "Levado para a pasta de dados",
         false},
        {programa, dados, "Levado para a pasta de dados", false},
        {anterior + q("/saida"), dados + q("/saida"), "Levado para a pasta de dados", false},
        {base.filePath(q("impressao")), base.filePath(q("impressao")),
         "Mantido da instalação anterior", false},
        {programa + q("-outra/x"), programa + q("-outra/x"), "essa pasta não existe", true},
        {fora, fora, "não é uma pasta", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.era.toStdString());
        ::unlink(enc(at("Quintavela.cfg")).constData());
        const QString era = c.era;
        ASSERT_TRUE(put(at("Quintavela.cfg"),
                        configuracao([&](Instalacao &i) { i.pastaImpressao = era; })));
        MudancaInstalacao m(anterior, dados, *trava);
        ASSERT_EQ(m.recusa().toStdString(), "");
        Instalacao i;
        const QString told = m.mantem(i).join(u'\n');
        EXPECT_EQ(i.pastaImpressao, c.fica);
        EXPECT_TRUE(told.contains(q("pasta_impressao=") + c.fica)) << told.toStdString();
        EXPECT_TRUE(told.contains(q(c.dito))) << told.toStdString();
        EXPECT_EQ(told.contains(q("atenção")), c.atencao) << told.toStdString();
    }
}

// What stands in the data folder already under a name of the earlier
// installation counts as moved only when it is what the move itself would
// make: the earlier bytes, exactly, with the access of its copies (root's
// file of the earlier bytes is given that access); a folder, the group's as
// the move makes its own. Everything else is named, and left as it is.
TEST_F(MudancaTest, WhatIsAlreadyThereCountsOnlyAsTheMoveWouldMakeIt)
{
    const auto poe = [&](const char *name, const QByteArray &bytes, uid_t dono, gid_t grupo,
                         mode_t modo) {
        return put(inData(name), bytes, modo)
               && ::chown(enc(inData(name)).constData(), dono, grupo) == 0
               && ::chmod(enc(inData(name)).constData(), modo) == 0;
    };
    const QByteArray con3 = held(at("Con003.mdb"));
    QByteArray outro = held(at("Con006.mdb"));
    outro[3] = 'X';
    ASSERT_TRUE(poe("Con001.mdb", held(at("Con001.mdb")), Membro, Grupo, 0600));
    ASSERT_TRUE(poe("Con002.mdb", held(at("Con002.mdb")), Membro, Grupo, 0660));
    ASSERT_TRUE(poe("Con003.mdb", con3, 0, 0, 0644));
    ASSERT_TRUE(poe("Con006.mdb", outro, Membro, Grupo, 0660));
    ASSERT_TRUE(poe("Seg11001.bak", held(at("Seg11001.bak")) + "mais", Membro, Grupo, 0660));
    ASSERT_EQ(::mkdir(enc(inData("remessas")).constData(), 02770), 0);
    ASSERT_EQ(::chown(enc(inData("remessas")).constData(), Membro, Grupo), 0);
    ASSERT_EQ(::chmod(enc(inData("remessas")).constData(), 02770), 0);

    const CopiaAnterior c = copia();
    EXPECT_TRUE(names(c.faltam, q("Con001.mdb"), "não com o acesso")) << all(c);
    EXPECT_TRUE(names(c.faltam, q("Con006.mdb"), "por outro conteúdo")) << all(c);
    EXPECT_TRUE(names(c.faltam, q("Seg11001.bak"), "por outro conteúdo")) << all(c);
    EXPECT_TRUE(names(c.faltam, q("remessas"), "não do administrador")) << all(c);
    EXPECT_EQ(c.faltam.size(), 4) << all(c);
    EXPECT_TRUE(c.jaEstavam.contains(q("Con002.mdb")));
    EXPECT_TRUE(c.jaEstavam.contains(q("Con003.mdb")));
    struct stat st;
    ASSERT_EQ(::stat(enc(inData("Con001.mdb")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    ASSERT_EQ(::stat(enc(inData("Con003.mdb")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
    EXPECT_EQ(st.st_gid, Grupo);
    EXPECT_EQ(held(inData("Con003.mdb")), con3);
    EXPECT_EQ(held(inData("Con006.mdb")), outro);
    ASSERT_EQ(::stat(enc(inData("remessas")).constData(), &st), 0);
    EXPECT_EQ(st.st_uid, Membro);
    EXPECT_TRUE(QDir(inData("remessas")).isEmpty());
}

// In a folder a run before filled, the group's, a clerk's file of other
// bytes is never replaced, nor in one a stopped run closed on entry; in one
// a stopped run made and kept closed, other bytes can only be that run's.
// Each folder is given back to the group once filled.
TEST_F(MudancaTest, OnlyAFolderNoOtherAccountEverEnteredHasItsFilesReplaced)
{
    const struct
    {
        const char *caso;
        mode_t modo;
        bool substitui;
    } cases[] = {
        {"cheia", 02770, false},
        {"fechada ao entrar", 03700, false},
        {"feita fechada", 02700, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caso);
        ASSERT_TRUE(novaPastaDeDados());
        ASSERT_EQ(::mkdir(enc(inData("remessas")).constData(), 0700), 0);
        ASSERT_TRUE(put(inData("remessas/SANTR001.TXT"), "do escriturário", 0660));
        ASSERT_EQ(::chown(enc(inData("remessas/SANTR001.TXT")).constData(), Membro, Grupo), 0);
        ASSERT_EQ(::chown(enc(inData("remessas")).constData(), 0, Grupo), 0);
        ASSERT_EQ(::chmod(enc(inData("remessas")).constData(), c.modo), 0);
        const CopiaAnterior r = copia();
        EXPECT_EQ(names(r.faltam, q("remessas/SANTR001.TXT"), "por outro conteúdo"), !c.substitui)
            << all(r);
        EXPECT_EQ(r.faltam.size(), c.substitui ? 0 : 1) << all(r);
        EXPECT_EQ(held(inData("remessas/SANTR001.TXT")),
                  c.substitui ? held(at("remessas/SANTR001.TXT")) : QByteArray("do escriturário"));
        struct stat st;
        ASSERT_EQ(::stat(enc(inData("remessas")).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 02770u);
    }
}

// A name taken at the very instant a copy takes its own is kept, with its
// bytes, and named: the copy never replaces it, nor counts as copied.
TEST_F(MudancaTest, ANameTakenAtTheLastInstantIsKept)
{
    defineGanchoMudanca([](PassoMudanca passo, int pasta, const char *nome) {
        if (passo == PassoMudanca::Nomeando && std::strcmp(nome, "Con002.mdb") == 0) {
            const int fd = ::openat(pasta, nome, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0660);
            (void)::write(fd, "do membro", 9);
            (void)::fchown(fd, Membro, Grupo);
            ::close(fd);
        }
        return 0;
    });
    const CopiaAnterior c = copia();
    EXPECT_TRUE(names(c.faltam, q("Con002.mdb"), "enquanto a cópia era feita")) << all(c);
    EXPECT_FALSE(c.copiados.contains(q("Con002.mdb")));
    EXPECT_EQ(held(inData("Con002.mdb")), "do membro");
}

// Every name given reaches the disk before the run ends: a sync comes after
// the last copy took its name, and after the data folder was given back.
TEST_F(MudancaTest, TheNamesReachTheDiskBeforeTheRunEnds)
{
    static std::vector<PassoMudanca> vistos;
    vistos.clear();
    defineGanchoMudanca([](PassoMudanca passo, int, const char *) {
        vistos.push_back(passo);
        return 0;
    });
    ASSERT_TRUE(copia().completa());
    const auto ultimo = [](PassoMudanca p) {
        return std::find(vistos.rbegin(), vistos.rend(), p) - vistos.rbegin();
    };
    EXPECT_LT(ultimo(PassoMudanca::Sincronizando), ultimo(PassoMudanca::Nomeando));
    EXPECT_EQ(vistos.back(), PassoMudanca::Sincronizando);
}

// A folder that cannot be listed, a file already there that cannot be
// compared or that is put in place of the one looked at, and a file that
// changes while it is compared: each is named missing, never counted.
TEST_F(MudancaTest, WhatCannotBeReadOrComparedIsMissing)
{
    for (const char *name : {"Con001.mdb", "Con002.mdb", "Con003.mdb"}) {
        ASSERT_TRUE(put(inData(name), held(at(name)), 0660));
        ASSERT_EQ(::chown(enc(inData(name)).constData(), Membro, Grupo), 0);
    }
    // What replaces Con002.mdb: the earlier bytes, the access of a copy.
    ASSERT_TRUE(put(base.filePath(q("troca")), held(at("Con002.mdb")), 0660));
    ASSERT_EQ(::chown(enc(base.filePath(q("troca"))).constData(), 0, Grupo), 0);
    ASSERT_EQ(::chmod(enc(inData("Con002.mdb")).constData(), 0600), 0);
    static QByteArray troca, con3;
    troca = enc(base.filePath(q("troca")));
    con3 = enc(at("Con003.mdb"));
    defineGanchoMudanca([](PassoMudanca passo, int pasta, const char *nome) {
        const QByteArray n(nome);
        if (passo == PassoMudanca::Listando && n == "remessas/2026")
            return EIO;
        if (passo == PassoMudanca::Comparando && n == "Con001.mdb")
            return EIO;
        if (passo == PassoMudanca::Comparando && n == "Con002.mdb")
            ::renameat(AT_FDCWD, troca.constData(), pasta, nome);
        if (passo == PassoMudanca::Comparando && n == "Con003.mdb") {
            // The same bytes written again: only its times move.
            const int fd = ::open(con3.constData(), O_RDWR | O_CLOEXEC);
            char b[4];
            if (::pread(fd, b, 4, 100) == 4)
                (void)::pwrite(fd, b, 4, 100);
            ::close(fd);
        }
        return 0;
    });
    const CopiaAnterior c = copia();
    EXPECT_TRUE(names(c.faltam, q("remessas/2026"), "não pôde ser lida")) << all(c);
    EXPECT_TRUE(names(c.faltam, q("Con001.mdb"), "não pôde ser comparado")) << all(c);
    EXPECT_TRUE(names(c.faltam, q("Con002.mdb"), "enquanto a cópia era feita")) << all(c);
    EXPECT_TRUE(names(c.faltam, q("Con003.mdb"), "mudou durante a cópia")) << all(c);
    EXPECT_EQ(c.faltam.size(), 4) << all(c);
    EXPECT_TRUE(c.jaEstavam.isEmpty()) << c.jaEstavam.join(u' ').toStdString();
}

// A run stopped while the data folder is closed to the group: the next run
// gives it back its mode as the office had it, whichever data folder it is
// given, and fills the folders with that mode, never the closed one.
TEST_F(MudancaTest, AStoppedRunsDataFolderIsGivenBackByTheNext)
{
    const QString registro = programa + q("/Quintavela.mudanca");
    // Killed as it lists the earlier folder, the data folder closed.
    const auto para = [&] { return morreNoPasso(2); };
    const auto modo = [](const QString &pasta) {
        struct stat st;
        return ::stat(enc(pasta).constData(), &st) == 0 ? st.st_mode & 07777 : 0u;
    };
    ASSERT_TRUE(para());
    EXPECT_EQ(modo(dados), 02700u);
    EXPECT_TRUE(QFileInfo::exists(registro));
    // Another data folder: the stopped run's is given back first.
    const QString outra = base.filePath(q("outra"));
    ASSERT_EQ(::mkdir(enc(outra).constData(), 02770), 0);
    ASSERT_EQ(::chown(enc(outra).constData(), 0, Grupo), 0);
    ASSERT_EQ(::chmod(enc(outra).constData(), 02770), 0);
    {
        MudancaInstalacao m(anterior, outra, *trava);
        const CopiaAnterior c = m.copia();
        EXPECT_TRUE(c.completa()) << all(c);
        EXPECT_EQ(c.restos.filter(q("voltou ao modo 2770")).size(), 1) << all(c);
    }
    EXPECT_EQ(modo(dados), 02770u);
    EXPECT_EQ(modo(outra), 02770u);
    EXPECT_FALSE(QFileInfo::exists(registro));
    // The same one: finished, with the office's mode.
    ASSERT_TRUE(para());
    EXPECT_EQ(modo(dados), 02700u);
    const CopiaAnterior c = copia();
    EXPECT_TRUE(c.completa()) << all(c);
    EXPECT_EQ(diferencas().join(u'\n').toStdString(), "");
    EXPECT_EQ(modo(dados), 02770u);
    EXPECT_FALSE(QFileInfo::exists(registro));
    // Opened again by hand after a stop: it keeps the mode it was given.
    ASSERT_TRUE(para());
    ASSERT_EQ(::chmod(enc(dados).constData(), 02750), 0);
    copia();
    EXPECT_EQ(modo(dados), 02750u);
}

TEST(MudancaNomes, EveryNameIsPrintedOnOneLine)
{
    const struct
    {
        QByteArray nome;
        const char *legivel;
    } cases[] = {
        {"Con001.mdb", "Con001.mdb"},
        {"remessas/Março.TXT", "remessas/Março.TXT"},
        {"linha\nnova", "linha\\nnova"},
        {"tab\tcr\r", "tab\\tcr\\r"},
        {"latin1-\xe7\xe3o", "latin1-\\xe7\\xe3o"},
        {"barra\\x41", "barra\\\\x41"},
        {"controle\x01\x7f", "controle\\x01\\x7f"},
        {"curto-\xc3", "curto-\\xc3"},
        {"longo-\xc0\xaf", "longo-\\xc0\\xaf"},
        {"substituto-\xed\xa0\x80", "substituto-\\xed\\xa0\\x80"},
        {"emoji-\xf0\x9f\x8f\xa2", "emoji-\xf0\x9f\x8f\xa2"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(nomeLegivel(c.nome).toStdString(), std::string(c.legivel))
            << c.nome.toStdString();
}

// The installer run as the README runs it: a complete move ends 0 with the
// new settings; one with a file missing, or asked again with the settings
// already there, ends otherwise, writes no settings and says why.
TEST_F(MudancaTest, TheInstallersStatusSaysWhetherTheMoveIsComplete)
{
    // Run from a folder that runs programs (a temporary folder may not).
    const qvtest::RunnableFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString step = folder.filePath(q("quintavela-instalar"));
    ASSERT_TRUE(QFile::copy(qvtest::appDir() + q("quintavela-instalar"), step));
    ASSERT_EQ(::chmod(enc(step).constData(), 0700), 0);
    const QString cfg = folder.filePath(q("Quintavela.cfg"));
    ::unlink(enc(at("Quintavela.cfg")).constData());
    ASSERT_TRUE(put(at("Quintavela.cfg"),
                    configuracao([](Instalacao &i) { i.pastaDados = q("/srv/antiga"); })));
    ASSERT_TRUE(put(anterior + q("/nome\ncom quebra.txt"), "quebra"));
    const auto run = [&](QString *out, QString *err) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(q("QV_EMPRESA"), q("Administradora Nova"));
        env.insert(q("QV_ADMIN_LOGIN"), q("chefe"));
        env.insert(q("QV_ADMIN_SENHA"), q("segredo-novo"));
        env.insert(q("QV_PASTA_DADOS"), dados);
        env.remove(q("QV_USUARIO_REABERTURA"));
        env.remove(q("QV_PASTA_IMPRESSAO"));
        p.setProcessEnvironment(env);
        p.start(step, {q("--instalacao-anterior"), anterior});
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(qvtest::kEventWaitMs));
        *out = QString::fromUtf8(p.readAllStandardOutput());
        *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    };

    // A member's file at a database's name: incomplete, no settings.
    ASSERT_TRUE(put(inData("Con002.mdb"), "do membro", 0660));
    QString out, err;
    EXPECT_EQ(run(&out, &err), 1) << out.toStdString() << err.toStdString();
    EXPECT_TRUE(err.contains(q("A mudança NÃO está completa"))) << err.toStdString();
    EXPECT_TRUE(err.contains(q("  Falta: Con002.mdb (o nome já está ocupado")))
        << err.toStdString();
    EXPECT_TRUE(err.contains(q("Não remova a pasta %1").arg(anterior))) << err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(cfg));
    EXPECT_FALSE(out.contains(q("completa:")));

    // Taken away: the rerun completes the move.
    ASSERT_EQ(::unlink(enc(inData("Con002.mdb")).constData()), 0);
    EXPECT_EQ(run(&out, &err), 0) << out.toStdString() << err.toStdString();
    EXPECT_TRUE(out.contains(q("Copiado: Con002.mdb\n"))) << out.toStdString();
    EXPECT_TRUE(out.contains(q("Já estava na pasta de dados: Con001.mdb\n"))) << out.toStdString();
    EXPECT_TRUE(out.contains(q("Já estava na pasta de dados: nome\\ncom quebra.txt\n")))
        << out.toStdString();
    EXPECT_EQ(out.count(q("Arquivos do programa anterior")), 1);
    EXPECT_TRUE(out.contains(q("A mudança está completa"))) << out.toStdString();
    for (const char *name : DoPrograma)
        EXPECT_FALSE(out.contains(q("Deixado de fora: %1").arg(q(name)))) << name;
    EXPECT_EQ(diferencas().join(u'|').toStdString(), "a mais: nome\ncom quebra.txt");
    QString erro;
    const auto i = Instalacao::carrega(cfg, &erro);
    ASSERT_TRUE(i) << erro.toStdString();
    EXPECT_EQ(i->pastaDados, dados);
    EXPECT_EQ(i->adminLogin, q("chefe"));
    EXPECT_TRUE(Confere_Mestre(q("segredo-novo"), i->adminSenha));
    EXPECT_EQ(i->usuarioReabertura, 42);

    // Asked again with the settings there: the move is told complete, and
    // nothing is written.
    const QStringList data = snapshot(dados);
    EXPECT_EQ(run(&out, &err), 0) << err.toStdString();
    EXPECT_TRUE(out.contains(q("já está completa"))) << out.toStdString();
    EXPECT_EQ(snapshot(dados).join(u'\n').toStdString(), data.join(u'\n').toStdString());
    // Settings there that no complete move wrote: nothing done is no
    // success, and the way to redo them is said.
    ASSERT_EQ(::unlink(enc(folder.filePath(q("Quintavela.mudanca"))).constData()), 0);
    EXPECT_EQ(run(&out, &err), 1);
    EXPECT_TRUE(err.contains(q("A configuração já existe"))) << err.toStdString();
    EXPECT_TRUE(err.contains(q("--substituir"))) << err.toStdString();

    // What a run stopped while it wrote the settings left goes with the
    // next; a look-alike stays.
    for (const char *name : {"Quintavela.parcial-0123456789ab", "Quintavela.parcial-xyz"})
        ASSERT_TRUE(put(folder.filePath(q(name)), "admin_senha=$argon2id$", 0640));
    ASSERT_EQ(::unlink(enc(cfg).constData()), 0);
    EXPECT_EQ(run(&out, &err), 0) << err.toStdString();
    EXPECT_TRUE(out.contains(q("Removida a gravação incompleta"))) << out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(q("Quintavela.parcial-0123456789ab"))));
    EXPECT_TRUE(QFileInfo::exists(folder.filePath(q("Quintavela.parcial-xyz"))));
}

} // namespace

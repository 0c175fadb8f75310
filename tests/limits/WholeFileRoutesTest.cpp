// Every file the operator names is written whole or told failed, by every
// route that writes one: a full disk and the file-size limit leave the file
// already under the name as it was, byte for byte, and what is no plain
// file under the name (a pipe, a link to a file elsewhere, a dangling link,
// a device) or a file this user may not write is refused in words and never
// opened. A file written over another keeps who may read it. The program
// itself is never ended by the file-size limit's signal.

#include "accounting_reports/frmCriaTxt.h"
#include "bank/BankRuns.h"
#include "bank/Remittance.h"
#include "billing/ReceiptFilter.h"
#include "platform/db/Database.h"
#include "platform/db/DatabaseFile.h"
#include "platform/db/WholeFile.h"
#include "platform/report/Painter.h"
#include "shell/Instalacao.h"
#include "shell/ModGeral.h"
#include "shell/Sessao.h"
#include "support/FileInstants.h"
#include "support/Paginas.h"
#include "support/Remessa.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <memory>
#include <optional>
#include <ostream>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <variant>
#include <vector>

using qvtest::readBytes;
using qvtest::writeBytes;

namespace {

QString q(const char *s)
{
    return QString::fromUtf8(s);
}

// The installation's settings as the installer writes them.
Instalacao sampleSettings()
{
    Instalacao i;
    i.empresa = q("Administradora Exemplo");
    i.adminLogin = q("admin");
    i.adminSenha = Transforma_Mestre(q("segredo"));
    i.dataMinima = Instalacao::dataMinimaPadrao();
    i.dataMaxima = Instalacao::dataMaximaPadrao();
    return i;
}

// The bank window's remittance run, from a condominium of its own (one unit
// and its receipt, never sent): the answer is its refusal, or empty once the
// receipt was sent in the file.
QString runRemittanceTo(const QString &path)
{
    const qvtest::ProgramFolder folder;
    db::Connection c(folder.makeCondominium(7));
    c.execRaw(q("INSERT INTO Aptos (codigo, nome, tuso, cpfpro, enderecopro, numeropro, "
                "bairropro, ceppro, cidadepro, ufpro, inquilino) VALUES ('010101', 'José "
                "Conceição', '1', '123.456.789-01', 'Rua Dom Pedro II', '120', 'Jardim "
                "Botânico', '12345-678', 'São Paulo', 'SP', '');"
                "INSERT INTO Recibos (codigo, codap, demis, dvencto, Tipcob, Tipbolbco, situacao, "
                "vtotal) VALUES ('000101', '010101', '2025-07-01', '2025-08-10', '1', '1', 'A', "
                "12345000);"));
    billing::ReceiptFilter filter;
    filter.onlyNotSentToBank = true;
    const auto r = bank::runRemittance(c, qvtest::itauParams(), false,
                                       bank::selectionOf(filter).recibos, path);
    if (const auto *e = std::get_if<bank::RunError>(&r))
        return e->message;
    return std::get<bank::RemittanceRun>(r).receipts == 1 ? QString() : q("nenhum recibo enviado");
}

// Each route writes its own content (far more than 64 bytes) under the
// name; the answer is its failure in words, or empty.
struct Route
{
    const char *name;
    std::function<QString(const QString &path)> write;
    // Writes rows and a marker besides the file: a full disk or the size
    // limit meets those too (tried with them in FileSizeLimit).
    bool writesRows = false;
};

// The PDF route, of `pages` pages of `lines` numbered lines.
std::function<QString(const QString &path)> writesPdf(int pages, int lines)
{
    return [pages, lines](const QString &path) {
        QString error;
        report::writePdf(qvtest::numberedPages(pages, lines), path, &error);
        return error;
    };
}

const Route routes[] = {
    {"PDF", writesPdf(20, 40)},
    {"demonstrativo em texto",
     [](const QString &path) {
         demonstrativo::Resultado r;
         r.nlinhas = demonstrativo::MaxLinhas;
         for (QString &l : r.linhas)
             l = QString(70, u'ç');
         return Grava_Texto(path, r, {q("linha acrescentada")});
     }},
    {"remessa",
     [](const QString &path) {
         const auto written = writeRemittanceFile(path, QStringList(50, QString(400, u'0')));
         return written ? QString() : written.error();
     }},
    {"configuração",
     [](const QString &path) {
         QString error;
         sampleSettings().grava(path, &error);
         return error;
     }},
    {"geração de remessa", runRemittanceTo, true},
};

// The routes whose only write is the named file.
std::vector<const Route *> fileOnlyRoutes()
{
    std::vector<const Route *> only;
    for (const Route &route : routes)
        if (!route.writesRows)
            only.push_back(&route);
    return only;
}

using qvtest::otherEntries;

// The umask the program meets most, while a case runs.
struct Umask
{
    explicit Umask(mode_t mask) : before(::umask(mask)) {}
    ~Umask() { ::umask(before); }
    mode_t before;
};

// A group of the system other than this user's own, or none.
std::optional<gid_t> anotherGroup()
{
    std::optional<gid_t> found;
    ::setgrent();
    while (const group *g = ::getgrent())
        if (g->gr_gid != ::getegid()) {
            found = g->gr_gid;
            break;
        }
    ::endgrent();
    return found;
}

} // namespace

// Each route writes a new file whole (what the cases below refuse or keep
// is otherwise written).
TEST(WholeFileRoutes, EachRouteWritesANewFile)
{
    for (const Route &route : routes) {
        SCOPED_TRACE(route.name);
        QTemporaryDir dir;
        const QString target = dir.filePath(q("ALVO.TXT"));
        EXPECT_EQ(route.write(target).toStdString(), "");
        EXPECT_GT(QFileInfo(target).size(), 64);
        EXPECT_EQ(otherEntries(dir.path(), {q("ALVO.TXT")}), QStringList());
    }
}

// A full disk: told in words, the file already under the name whole, byte
// for byte, nothing else left behind.
TEST(WholeFileRoutes, AFullDiskKeepsTheFileThere)
{
    const QByteArray before("o de antes\r\n");
    for (const Route *route : fileOnlyRoutes()) {
        SCOPED_TRACE(route->name);
        qvtest::SmallDisk disk("64k");
        if (!disk.mounted())
            GTEST_SKIP() << "o disco cheio não foi tentado: " << disk.why().toStdString();
        const QString target = disk.file(q("ALVO.TXT"));
        ASSERT_TRUE(writeBytes(target, before));
        ASSERT_NO_FATAL_FAILURE(disk.fill(q("enchimento"), 0));
        EXPECT_EQ(route->write(target).toStdString(),
                  db::cannotWrite(target, q("o disco está cheio")).toStdString());
        EXPECT_EQ(readBytes(target), before);
        EXPECT_EQ(otherEntries(disk.folder(), {q("ALVO.TXT"), q("enchimento")}), QStringList());
    }
}

// The file-size limit: the same, by any user.
TEST(WholeFileRoutes, TheSizeLimitKeepsTheFileThere)
{
    const QByteArray before("o de antes\r\n");
    for (const Route *route : fileOnlyRoutes()) {
        SCOPED_TRACE(route->name);
        QTemporaryDir dir;
        const QString target = dir.filePath(q("ALVO.TXT"));
        ASSERT_TRUE(writeBytes(target, before));
        const auto answer = qvtest::underFileSizeLimit(64, [&](QString *text) {
            *text = route->write(target);
            return text->isEmpty() ? 1 : 0;
        });
        ASSERT_FALSE(answer.killed) << "ended by the file-size limit";
        EXPECT_EQ(answer.code, 0);
        EXPECT_EQ(answer.text.toStdString(),
                  db::cannotWrite(target, q("o arquivo é grande demais")).toStdString());
        EXPECT_EQ(readBytes(target), before);
        EXPECT_EQ(otherEntries(dir.path(), {q("ALVO.TXT")}), QStringList());
    }
}

// A file written over another keeps who may read it, by every route: its
// mode, whatever the umask, and its group (one other than the user's own,
// where the system lets this user give it).
struct Access
{
    mode_t mode;
    bool otherGroup;
};

class WholeFileRoutesAccess : public ::testing::TestWithParam<Access>
{
};

TEST_P(WholeFileRoutesAccess, AFileWrittenOverAnotherKeepsWhoMayReadIt)
{
    const Access a = GetParam();
    gid_t group = ::getegid();
    if (a.otherGroup) {
        const std::optional<gid_t> other = anotherGroup();
        if (!other)
            GTEST_SKIP() << "o grupo do arquivo não foi tentado: o sistema não tem outro grupo";
        // Whether this process may give a file that group, asked of the
        // system on a file of the test's own.
        QTemporaryDir probe;
        const QString file = probe.filePath(q("sonda"));
        ASSERT_TRUE(writeBytes(file, "sonda"));
        const int given =
            ::chown(QFile::encodeName(file).constData(), uid_t(-1), *other) == 0 ? 0 : errno;
        if (!qvtest::idsRefused(given).isEmpty())
            GTEST_SKIP() << "o grupo do arquivo não foi tentado: "
                         << qvtest::idsRefused(given).toStdString();
        ASSERT_EQ(given, 0) << ::strerrorname_np(given);
        group = *other;
    }
    const Umask umask(022);
    for (const Route &route : routes) {
        SCOPED_TRACE(route.name);
        QTemporaryDir dir;
        const QString target = dir.filePath(q("ALVO.TXT"));
        const QByteArray name = QFile::encodeName(target);
        ASSERT_TRUE(writeBytes(target, "o de antes\r\n"));
        ASSERT_EQ(::chmod(name.constData(), a.mode), 0);
        ASSERT_EQ(::chown(name.constData(), uid_t(-1), group), 0);
        struct stat before;
        ASSERT_EQ(::lstat(name.constData(), &before), 0);

        EXPECT_EQ(route.write(target).toStdString(), "");

        struct stat after;
        ASSERT_EQ(::lstat(name.constData(), &after), 0);
        EXPECT_NE(after.st_ino, before.st_ino) << "written in place";
        EXPECT_GT(after.st_size, 64);
        EXPECT_EQ(after.st_mode & 07777, a.mode);
        EXPECT_EQ(after.st_gid, group);
        EXPECT_EQ(otherEntries(dir.path(), {q("ALVO.TXT")}), QStringList());
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, WholeFileRoutesAccess,
                         ::testing::Values(Access{0600, false}, Access{0640, false},
                                           Access{0640, true}),
                         [](const ::testing::TestParamInfo<Access> &info) {
                             return "Mode0" + std::to_string((info.param.mode >> 6) & 7)
                                    + std::to_string((info.param.mode >> 3) & 7)
                                    + std::to_string(info.param.mode & 7)
                                    + (info.param.otherGroup ? "AnotherGroup" : "");
                         });

// A read-only file of another owner, in a folder this user may write (so a
// rename would replace it): every route refuses it in the same words, by
// its name first and naming its owner (the folder is not what refuses), and
// it stays as it was.
TEST(WholeFileRoutes, AReadOnlyFileOfAnotherOwnerIsRefusedByEveryRoute)
{
    QV_REQUIRE_ANOTHER_USER();
    const QByteArray content("de outro usuário\r\n");
    for (const Route &route : routes) {
        SCOPED_TRACE(route.name);
        // The folder becomes the other user's once the file is in place.
        qvtest::HandedFolder dir;
        ASSERT_TRUE(dir.isValid());
        const QString target = dir.filePath(q("ALVO.TXT"));
        const QByteArray name = QFile::encodeName(target);
        ASSERT_TRUE(writeBytes(target, content));
        ASSERT_EQ(::chmod(name.constData(), 0444), 0);
        struct stat before;
        ASSERT_EQ(::lstat(name.constData(), &before), 0);
        ASSERT_TRUE(
            dir.hand(qvtest::ForkedStep::AnotherUser, qvtest::ForkedStep::AnotherUser, 0700));

        qvtest::ForkedStep user(
            [&](QString *text) {
                *text = route.write(target);
                return 0;
            },
            true);
        user.release();
        const auto answer = user.answer();
        user.finish();
        ASSERT_FALSE(answer.killed);
        ASSERT_FALSE(answer.failed) << answer.text.toStdString();
        EXPECT_EQ(answer.code, 0);
        EXPECT_EQ(answer.text.toStdString(),
                  db::cannotWrite(target, q("o arquivo é da conta root, e esta conta não tem "
                                            "permissão para substituí-lo"))
                      .toStdString());

        struct stat after;
        ASSERT_EQ(::lstat(name.constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(readBytes(target), content);
        EXPECT_EQ(otherEntries(dir.path(), {q("ALVO.TXT")}), QStringList());
    }
}

// What is no plain file under the name is refused by what it is, stays as
// it was and is never opened; a link's file elsewhere is neither opened nor
// written, and a dangling link makes no file where it points.
TEST(WholeFileRoutes, ANameThatIsNoPlainFileIsRefusedAndNeverOpened)
{
    enum Kind { Fifo, Link, Dangling, Device };
    const struct
    {
        Kind kind;
        const char *cause;
    } cases[] = {
        {Fifo, "o nome não é um arquivo comum, e sim um canal de comunicação (pipe)"},
        {Link, "o nome é um atalho, não um arquivo"},
        {Dangling, "o nome é um atalho, não um arquivo"},
        {Device, "o nome não é um arquivo comum, e sim um dispositivo"},
    };
    bool noDevice = false;
    for (const Route &route : routes) {
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(route.name) + " / " + std::to_string(int(c.kind)));
            QTemporaryDir dir;
            ASSERT_TRUE(QDir(dir.path()).mkdir(q("outra")));
            const QString elsewhere = dir.filePath(q("outra/ARQUIVO.TXT"));
            const QString nowhere = dir.filePath(q("outra/NOVO.TXT"));
            ASSERT_TRUE(writeBytes(elsewhere, "o de antes"));
            const QString target = dir.filePath(q("ALVO.TXT"));
            const QByteArray name = QFile::encodeName(target);
            switch (c.kind) {
            case Fifo: ASSERT_EQ(::mkfifo(name.constData(), 0666), 0); break;
            case Link:
                ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), name.constData()), 0);
                break;
            case Dangling:
                ASSERT_EQ(::symlink(QFile::encodeName(nowhere).constData(), name.constData()), 0);
                break;
            case Device:
                // A device like the one that discards what it is given.
                if (::mknod(name.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
                    ASSERT_EQ(errno, EPERM);
                    noDevice = true;
                    continue;
                }
                break;
            }
            struct stat before;
            ASSERT_EQ(::lstat(name.constData(), &before), 0);
            // Whoever opens the name, or the file a link leads to, is seen.
            std::optional<qvtest::NameWatch> watch;
            if (c.kind != Dangling)
                watch.emplace(target);

            EXPECT_EQ(route.write(target).toStdString(),
                      db::cannotWrite(target, q(c.cause)).toStdString());

            EXPECT_FALSE(watch && watch->touched()) << "the name was opened";
            struct stat after;
            ASSERT_EQ(::lstat(name.constData(), &after), 0);
            EXPECT_EQ(after.st_ino, before.st_ino);
            EXPECT_EQ(after.st_mode, before.st_mode);
            EXPECT_EQ(readBytes(elsewhere), QByteArray("o de antes"));
            EXPECT_FALSE(QFileInfo::exists(nowhere));
            EXPECT_EQ(otherEntries(dir.path(), {q("ALVO.TXT"), q("outra")}), QStringList());
            EXPECT_EQ(otherEntries(dir.filePath(q("outra")), {q("ARQUIVO.TXT")}), QStringList());
        }
    }
    if (noDevice)
        GTEST_SKIP() << "um dispositivo sob o nome não foi tentado: só o administrador do sistema "
                        "pode criar um";
}

// The program as the operator starts it, under a file-size limit with the
// limit's signal at the system's default: from its first step on it ignores
// that signal (a write past the limit is then refused and told, instead of
// ending the program with every window), and the signal does not end it
// while its login window waits.
TEST(WholeFileRoutes, TheProgramIsNeverEndedByTheSizeLimitsSignal)
{
    // Where programs run whatever the temporary folder allows.
    const qvtest::RunnableFolder folder;
    ASSERT_TRUE(folder.isValid());
    for (const auto &[from, to] : {std::pair{q("Matrix.mdb"), q("Matrix.mdb")},
                                   std::pair{q("Razozoz.mdb"), q("Con000.mdb")}})
        ASSERT_TRUE(QFile::copy(qvtest::appDir() + from, folder.filePath(to))
                    && QFile::setPermissions(folder.filePath(to),
                                             QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QString program = folder.filePath(q("quintavela"));
    ASSERT_TRUE(QFile::copy(q(QV_PROGRAM), program));
    const Instalacao i = sampleSettings();
    QString error;
    ASSERT_TRUE(i.grava(folder.filePath(q(Instalacao::NomeArquivo)), &error))
        << error.toStdString();
    QTemporaryDir home;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(q("QT_QPA_PLATFORM"), q("offscreen"));
    env.insert(q("HOME"), home.path());
    env.insert(q("XDG_CONFIG_HOME"), home.filePath(q(".config")));
    p.setProcessEnvironment(env);
    p.setChildProcessModifier([] { qvtest::limitFileSize(64); });
    p.start(program, {});
    ASSERT_TRUE(p.waitForStarted(60000));
    const qint64 pid = p.processId();

    // The signals the process ignores, as the system keeps them (bit n - 1
    // for signal n).
    const auto ignores = [pid] {
        QFile status(q("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("SigIgn:"))
                return ((line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGXFSZ - 1)) & 1) != 0;
        return false;
    };
    // Started offscreen, it waits at its login window for good; its start,
    // on a loaded machine with the sanitizers, may take long.
    bool ignored = false;
    const bool settled =
        QTest::qWaitFor([&] { return (ignored = ignores()) || p.state() != QProcess::Running; },
                        qvtest::kEventWaitMs);
    EXPECT_TRUE(settled && ignored) << "the program does not ignore the file-size limit's signal";
    EXPECT_EQ(p.state(), QProcess::Running) << p.readAllStandardError().toStdString();
    if (ignored) {
        ::kill(pid_t(pid), SIGXFSZ);
        // It goes on: a wait for nothing to happen.
        EXPECT_FALSE(p.waitForFinished(3000)) << "ended by the file-size limit's signal";
    }
    p.kill();
    p.waitForFinished(60000);
}

namespace {

// Another account of the computer that may list a folder, watching it: each
// file made there is opened the moment it appears (and again when it takes
// another name or its access changes), and every handle it gets
// is kept and read through once the writes are over, as someone prying
// would; a file whose access changes is opened again at that instant. The
// remittance run's token files are left alone (made to be read).
class Snooper
{
public:
    explicit Snooper(const QString &folder)
    {
        if (::pipe2(m_ready, O_CLOEXEC) != 0 || ::pipe2(m_stop, O_CLOEXEC) != 0)
            return;
        m_step = std::make_unique<qvtest::ForkedStep>(
            [this, folder](QString *text) { return watch(folder, text); }, true);
        ::close(m_ready[1]);
        ::close(m_stop[0]);
        m_step->release();
        char c = 0;
        m_watching = ::read(m_ready[0], &c, 1) == 1 && c == 'w';
        ::close(m_ready[0]);
    }
    ~Snooper()
    {
        if (m_step)
            stop();
    }
    bool watching() const { return m_watching; }

    struct Seen
    {
        int made = 0; // files made in the folder while it watched
        QString read; // those read through a handle, one a line, with the bytes
    };
    Seen stop()
    {
        ::close(m_stop[1]);
        const qvtest::ForkedStep::Answer a = m_step->answer();
        m_step->finish();
        m_step.reset();
        return {a.code, a.text};
    }

private:
    // In the other account's process.
    int watch(const QString &folder, QString *text)
    {
        ::close(m_ready[0]);
        ::close(m_stop[1]);
        const QByteArray name = QFile::encodeName(folder);
        const int events = ::inotify_init1(IN_CLOEXEC);
        const int dir = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool ok =
            events >= 0 && dir >= 0
            && ::inotify_add_watch(events, name.constData(), IN_CREATE | IN_MOVED_TO | IN_ATTRIB)
                   >= 0;
        const ssize_t told = ::write(m_ready[1], ok ? "w" : "x", 1);
        ::close(m_ready[1]);
        if (!ok || told != 1)
            return -1;
        std::vector<std::pair<QByteArray, int>> opened;
        int made = 0;
        alignas(inotify_event) char buffer[64 * 1024];
        for (;;) {
            pollfd p[2] = {{events, POLLIN, 0}, {m_stop[0], POLLIN, 0}};
            if (::poll(p, 2, -1) < 0)
                continue; // interrupted
            // Every file made before the stop is already queued: read first.
            if (p[0].revents & POLLIN) {
                const ssize_t n = ::read(events, buffer, sizeof buffer);
                for (ssize_t at = 0; at < n;) {
                    const auto *e = reinterpret_cast<const inotify_event *>(buffer + at);
                    at += ssize_t(sizeof(inotify_event) + e->len);
                    const QByteArray made_name(e->name);
                    if (e->len == 0 || made_name.endsWith(".prova"))
                        continue;
                    // Opened again as it changes hands or access.
                    if (e->mask & IN_CREATE)
                        ++made;
                    const int fd =
                        ::openat(dir, e->name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
                    if (fd >= 0)
                        opened.emplace_back(made_name, fd);
                }
                continue;
            }
            if (p[1].revents)
                break;
        }
        for (const auto &[file, fd] : opened) {
            qint64 total = 0;
            char bytes[4096];
            for (ssize_t n; (n = ::pread(fd, bytes, sizeof bytes, total)) > 0;)
                total += n;
            if (total > 0)
                *text += QString::fromUtf8(file) + QStringLiteral(": %1 bytes\n").arg(total);
            ::close(fd);
        }
        return made;
    }

    int m_ready[2] = {-1, -1};
    int m_stop[2] = {-1, -1};
    bool m_watching = false;
    std::unique_ptr<qvtest::ForkedStep> m_step;
};

// A file put under `path` as `owner` and `group` would have it, with `mode`
// (given last, so that a change of owner clears none of its bits), all
// through its own descriptor.
void putFile(const QString &path, const QByteArray &bytes, mode_t mode, uid_t owner = uid_t(-1),
             gid_t group = gid_t(-1))
{
    const int fd = qvtest::createNewFile(path);
    ASSERT_GE(fd, 0);
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size()
                    && ::fchown(fd, owner, group) == 0 && ::fchmod(fd, mode) == 0;
    ::close(fd);
    ASSERT_TRUE(ok);
}

// The most a route's file may give: the settings' own mode, else all.
mode_t ceilingOf(const Route &route)
{
    return std::string(route.name) == "configuração" ? 0640 : 0777;
}

} // namespace

// While every route rewrites a file that ends private, again and again,
// another account watching its folder and opening each new file as it
// appears reads nothing of it: the file being written is private from the
// instant it exists, and takes who may read it before its first byte.
TEST(WholeFileRoutes, AnotherAccountWatchingTheFolderReadsNothingOfAFileBeingWritten)
{
    QV_REQUIRE_ANOTHER_USER();
    const Umask umask(022);
    for (const Route &route : routes) {
        SCOPED_TRACE(route.name);
        // This user's own folder, which the other account may list and read
        // in but never name anything in.
        const QString folder = qvtest::makePrivateFolder(QDir::tempPath(), q("qv-espiado-"));
        ASSERT_FALSE(folder.isEmpty());
        const int dir = ::open(QFile::encodeName(folder).constData(),
                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ASSERT_GE(dir, 0);
        ASSERT_EQ(::fchmod(dir, 0755), 0);
        ::close(dir);
        const QString target = folder + q("/ALVO.TXT");
        ASSERT_NO_FATAL_FAILURE(putFile(target, "o de antes\r\n", 0600));
        // Enough for the other account to meet several new files of each
        // route; a file made open shows at its first, and the modes at
        // each step are checked one by one below.
        const int rewrites = route.writesRows ? 4 : 12;

        Snooper snooper(folder);
        ASSERT_TRUE(snooper.watching());
        for (int i = 0; i < rewrites; ++i)
            ASSERT_EQ(route.write(target).toStdString(), "");
        const Snooper::Seen seen = snooper.stop();

        EXPECT_GE(seen.made, rewrites) << "the other account did not see the files made";
        EXPECT_EQ(seen.read.toStdString(), "");
        struct stat st;
        ASSERT_EQ(::lstat(QFile::encodeName(target).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_TRUE(qvtest::removeOwnFolder(folder));
    }
}

// The modes a partial file had when it was made and at its first write.
struct PartialModes
{
    std::optional<mode_t> made, firstWrite;
};

// Looks at every partial file the routes make while it lives.
class WatchPartials
{
public:
    WatchPartials()
    {
        s_seen = {};
        db::setWholeFileHook([](db::WholeFileStep step, const QString &partial) {
            // The remittance run's marker and token are files of their own.
            if (partial.endsWith(QStringLiteral(".gravando"))
                || partial.endsWith(QStringLiteral(".prova")))
                return 0;
            std::optional<mode_t> &slot = step == db::WholeFileStep::Created ? s_seen.made
                                          : step == db::WholeFileStep::Write ? s_seen.firstWrite
                                                                             : s_none;
            struct stat st;
            if (!slot && ::lstat(QFile::encodeName(partial).constData(), &st) == 0)
                slot = st.st_mode & 07777;
            return 0;
        });
    }
    ~WatchPartials() { db::setWholeFileHook(nullptr); }
    PartialModes seen() const { return s_seen; }

private:
    static inline PartialModes s_seen;
    static inline std::optional<mode_t> s_none;
};

// Every route's partial file is nobody else's from the instant it exists,
// and has the mode it ends with before its first byte, new or written over
// a private or a readable file: an account that opens it in between gets
// nothing, and the bytes are never behind a wider mode than they end with.
TEST(WholeFileRoutes, APartialFileIsPrivateWhenMadeAndHasItsModeBeforeItsFirstByte)
{
    const Umask umask(022);
    const std::optional<mode_t> before[] = {std::nullopt, 0600, 0644};
    for (const Route &route : routes)
        for (const std::optional<mode_t> &former : before) {
            SCOPED_TRACE(std::string(route.name) + " over "
                         + (former ? std::to_string(*former) : "nothing"));
            const QString folder = qvtest::makePrivateFolder(QDir::tempPath(), q("qv-parcial-"));
            ASSERT_FALSE(folder.isEmpty());
            const QString target = folder + q("/ALVO.TXT");
            if (former) {
                ASSERT_NO_FATAL_FAILURE(putFile(target, "o de antes\r\n", *former));
            }
            PartialModes seen;
            {
                const WatchPartials watch;
                ASSERT_EQ(route.write(target).toStdString(), "");
                seen = watch.seen();
            }
            struct stat st;
            ASSERT_EQ(::lstat(QFile::encodeName(target).constData(), &st), 0);
            ASSERT_TRUE(seen.made && seen.firstWrite);
            EXPECT_EQ(*seen.made & 077, 0u) << "made with mode " << std::oct << *seen.made;
            EXPECT_EQ(*seen.firstWrite, st.st_mode & 07777);
            EXPECT_TRUE(qvtest::removeOwnFolder(folder));
        }
}

// The settings hold the administrator's password hash and are made readable
// by their owner and group only: a rewrite over a file more readable than
// that narrows it, and never widens a narrower one.
TEST(WholeFileRoutes, TheSettingsAreNeverLeftMoreReadableThanTheProgramMakesThem)
{
    const struct
    {
        mode_t before, after;
    } cases[] = {{0644, 0640}, {0664, 0640}, {0666, 0640}, {0640, 0640}, {0600, 0600}};
    const Umask umask(022);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.before));
        QTemporaryDir dir;
        const QString target = dir.filePath(q(Instalacao::NomeArquivo));
        ASSERT_NO_FATAL_FAILURE(putFile(target, "empresa=antes\n", c.before));
        QString error;
        ASSERT_TRUE(sampleSettings().grava(target, &error)) << error.toStdString();
        struct stat st;
        ASSERT_EQ(::lstat(QFile::encodeName(target).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.after);
    }
}

// Written over by the system's administrator, another user's file stays
// that user's, by every route: its owner can read it as before.
TEST(WholeFileRoutes, TheAdministratorRewritingAnotherUsersFileKeepsItsOwner)
{
    QV_REQUIRE_ANOTHER_USER();
    const uid_t other = qvtest::ForkedStep::AnotherUser;
    for (const Route &route : routes) {
        SCOPED_TRACE(route.name);
        QTemporaryDir dir;
        const QString target = dir.filePath(q("ALVO.TXT"));
        ASSERT_NO_FATAL_FAILURE(putFile(target, "de outro usuário\r\n", 0600, other, other));

        EXPECT_EQ(route.write(target).toStdString(), "");

        struct stat st;
        ASSERT_EQ(::lstat(QFile::encodeName(target).constData(), &st), 0);
        EXPECT_GT(st.st_size, 64);
        EXPECT_EQ(st.st_uid, other);
        EXPECT_EQ(st.st_gid, other);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(otherEntries(dir.path(), {q("ALVO.TXT")}), QStringList());
    }
}

// The set-user-id, set-group-id and sticky bits of the file replaced are
// never carried to the new one, by any route: a file the operator writes
// is never made a program that runs as someone else.
TEST(WholeFileRoutes, NoSetIdOrStickyBitIsCarriedToTheNewFile)
{
    const mode_t modes[] = {04700, 02740, 01600, 06750, 07640};
    for (const Route &route : routes) {
        for (const mode_t mode : modes) {
            SCOPED_TRACE(std::string(route.name) + " " + std::to_string(mode));
            QTemporaryDir dir;
            const QString target = dir.filePath(q("ALVO.TXT"));
            ASSERT_NO_FATAL_FAILURE(putFile(target, "o de antes\r\n", mode));
            struct stat st;
            ASSERT_EQ(::lstat(QFile::encodeName(target).constData(), &st), 0);
            ASSERT_EQ(st.st_mode & 07777, mode);

            EXPECT_EQ(route.write(target).toStdString(), "");

            ASSERT_EQ(::lstat(QFile::encodeName(target).constData(), &st), 0);
            EXPECT_GT(st.st_size, 64);
            EXPECT_EQ(st.st_mode & 07777, mode & 0777 & ceilingOf(route));
        }
    }
}

namespace {

const char *const AccessList = "system.posix_acl_access";
const char *const DefaultList = "system.posix_acl_default";

// Who may use a file: its mode and its access list, as the system keeps them.
std::string accessOf(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return "(nenhum arquivo)";
    return std::to_string(st.st_mode & 07777) + " "
           + qvtest::accessListOf(path).toHex().toStdString();
}

// A folder's default list: a user named in it reads and writes, the group
// too, everyone else reads.
QByteArray folderDefault()
{
    return qvtest::accessList(
        {{0x01, 7}, {0x02, 6, qvtest::ForkedStep::AnotherUser}, {0x04, 6}, {0x10, 6}, {0x20, 4}});
}

} // namespace

// A file replaced keeps exactly who may use it, by every route: its access
// list carried whole (the user named in it keeps reading it; the mask, which
// the mode shows as group bits, never becomes the group's own access), and a
// folder's default list, which the partial file takes from its folder, never
// widens it; a file without a list ends without one.
TEST(WholeFileRoutes, AFileReplacedKeepsItsAccessListWholeAndNoFolderDefaultWidensIt)
{
    // A user named in it may read it, its own group may not.
    const QByteArray list = qvtest::accessList(
        {{0x01, 6}, {0x02, 4, qvtest::ForkedStep::AnotherUser}, {0x04, 0}, {0x10, 4}, {0x20, 0}});
    const struct
    {
        const char *name;
        bool list, folderDefault;
    } cases[] = {{"com lista", true, false},
                 {"com lista, pasta com lista padrão", true, true},
                 {"sem lista, pasta com lista padrão", false, true}};
    const Umask umask(022);
    for (const auto &c : cases)
        for (const Route &route : routes) {
            SCOPED_TRACE(std::string(c.name) + ", " + route.name);
            QTemporaryDir dir;
            if (c.folderDefault)
                QV_SET_ACCESS_LIST(dir.path(), DefaultList, folderDefault());
            const QString target = dir.filePath(q("ALVO.TXT"));
            ASSERT_NO_FATAL_FAILURE(putFile(target, "o de antes\r\n", 0640));
            // Without the list the folder gave it.
            ::removexattr(QFile::encodeName(target).constData(), AccessList);
            ASSERT_EQ(qvtest::accessListOf(target), QByteArray());
            if (c.list)
                QV_SET_ACCESS_LIST(target, AccessList, list);
            const std::string before = accessOf(target);

            EXPECT_EQ(route.write(target).toStdString(), "");

            EXPECT_GT(QFileInfo(target).size(), 64);
            EXPECT_EQ(accessOf(target), before);
        }
}

// A new file in a folder with a default list ends as the system makes a new
// file there, by every route (the settings, whose mode the program chose,
// end with that mode alone).
TEST(WholeFileRoutes, ANewFileInAFolderWithADefaultListTakesWhatTheSystemGivesThere)
{
    const Umask umask(077); // which the default list overrides
    for (const Route &route : routes) {
        SCOPED_TRACE(route.name);
        QTemporaryDir dir;
        QV_SET_ACCESS_LIST(dir.path(), DefaultList, folderDefault());
        const QString made = dir.filePath(q("FEITO.TXT"));
        const int fd = ::open(QFile::encodeName(made).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        ASSERT_GE(fd, 0);
        ::close(fd);
        const QString target = dir.filePath(q("ALVO.TXT"));

        EXPECT_EQ(route.write(target).toStdString(), "");

        EXPECT_EQ(accessOf(target),
                  ceilingOf(route) == 0777 ? accessOf(made) : std::to_string(0640) + " ");
    }
}

// A disk that keeps no modes (a FAT stick, whose driver answers that a change
// of mode or group is not implemented) takes a new file and a rewrite on
// every route, as a disk that keeps them.
TEST(WholeFileRoutes, ADiskThatKeepsNoModesTakesNewFilesAndRewritesOnEveryRoute)
{
    const qvtest::FatDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << "o disco FAT não foi tentado: " << disk.why().toStdString();
    const Umask umask(022);
    for (const Route &route : routes) {
        SCOPED_TRACE(route.name);
        const QString target = disk.file(q("ALVO.TXT"));
        QFile::remove(target);
        EXPECT_EQ(route.write(target).toStdString(), "") << "new";
        EXPECT_GT(QFileInfo(target).size(), 64);
        EXPECT_EQ(route.write(target).toStdString(), "") << "over";
        EXPECT_GT(QFileInfo(target).size(), 64);
        EXPECT_EQ(otherEntries(disk.folder(), {q("ALVO.TXT")}), QStringList());
    }
}

namespace {

// Where the disk keeps no links (FAT), the file takes its name by a rename:
// a name another program took just before is never replaced, and what
// landed under the name is still checked to be the very file written (the
// partial file's name swapped for another's file). Each refused in words on
// every route, the other's file left as it was. Run in `folder`, a folder of
// such a disk.
void neverReplacesATakenNameAndChecksWhatLanded(const QString &folder)
{
    const QString taken = q("outro arquivo tomou o nome enquanto este era gravado, e foi deixado "
                            "como está");
    const QString swapped = q("outro programa trocou o arquivo enquanto ele era gravado: o nome "
                              "não leva ao arquivo que este programa gravou");
    const struct
    {
        const char *name;
        bool over;         // a file stood under the name
        bool takeTheName;  // else the partial file's name is swapped
        const char *after; // under the name at the end
    } cases[] = {
        {"nome tomado", false, true, "do outro"},
        // The file written lost its only name: nothing is renamed.
        {"parcial trocado, arquivo novo", false, false, ""},
        // Renamed over the file there, the other's file is found in its place.
        {"parcial trocado, sobre outro", true, false, "do outro"},
    };
    for (const auto &c : cases)
        for (const Route *route : fileOnlyRoutes()) {
            SCOPED_TRACE(std::string(c.name) + " " + route->name);
            const QString target = folder + q("/ALVO.TXT");
            const QString spare = folder + q("/TROCA.TXT");
            QFile::remove(target);
            if (c.over) {
                ASSERT_TRUE(writeBytes(target, "o de antes"));
            }
            qvtest::FileInstants instants([&](db::WholeFileStep step, const QString &partial) {
                if (step != db::WholeFileStep::Taking)
                    return;
                if (c.takeTheName) {
                    writeBytes(target, "do outro");
                    return;
                }
                writeBytes(spare, "do outro");
                std::rename(QFile::encodeName(spare).constData(),
                            QFile::encodeName(partial).constData());
            });
            EXPECT_EQ(route->write(target).toStdString(),
                      db::cannotWrite(target, c.takeTheName ? taken : swapped).toStdString());
            EXPECT_EQ(readBytes(target), QByteArray(c.after));
            QFile::remove(target);
            for (const QString &left : otherEntries(folder, {}))
                QFile::remove(folder + u'/' + left);
        }
    // A new database, its work file moved aside and another's put under
    // that name just before it takes its own: what the rename brought is
    // taken off the name, never told the new database.
    {
        SCOPED_TRACE("banco de dados novo");
        const QString target = folder + q("/Con001.mdb");
        const QString work = target + q(".novo");
        const QString aside = folder + q("/AFASTADO");
        qvtest::FileInstants instants([&](db::WholeFileStep step, const QString &file) {
            if (step != db::WholeFileStep::Sync || file != work)
                return;
            std::rename(QFile::encodeName(work).constData(), QFile::encodeName(aside).constData());
            writeBytes(work, "do outro");
        });
        QString error;
        EXPECT_FALSE(db::createDatabaseFile(qvtest::appDir() + q("Matrix.mdb"), target,
                                            db::accessOfNew(target), {}, &error));
        EXPECT_EQ(error.toStdString(), "o nome de trabalho Con001.mdb.novo foi tomado por outro "
                                       "arquivo durante a criação");
        EXPECT_FALSE(QFileInfo::exists(target));
        for (const QString &left : otherEntries(folder, {}))
            QFile::remove(folder + u'/' + left);
    }
}

// In this process from now on (a step of its own), the system answers as a
// disk that keeps no links: a link is not permitted (EPERM), whether the
// name is free or not. With `renameRefusesNothing`, a rename that must
// replace nothing is not supported either (EINVAL), as on a disk whose
// driver has no such rename; a plain rename, another call, goes as ever.
// Empty once it does; else why the system cannot be made to.
QString actAsADiskWithoutLinks(bool renameRefusesNothing)
{
#if defined(__x86_64__)
    constexpr quint32 Arch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr quint32 Arch = AUDIT_ARCH_AARCH64;
#else
    constexpr quint32 Arch = 0; // no call of this process is told apart: none is changed
#endif
    if (Arch == 0)
        return q("o filtro de chamadas do sistema não conhece esta arquitetura");
    const quint32 renamed = renameRefusesNothing ? __NR_renameat2 : quint32(-1);
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, Arch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_linkat, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EPERM),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, renamed, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EINVAL),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{sizeof filter / sizeof filter[0], filter};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0
        || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
        return q("o sistema não aceitou um filtro de chamadas (seccomp): ")
               + QString::fromLocal8Bit(std::strerror(errno));
    return {};
}

// The step's code when the system cannot be made a disk without links.
constexpr int CannotRefuseLinks = 77;

struct WithoutLinks
{
    const char *name;
    bool renameRefusesNothing;
};

class WholeFileRoutesWithoutLinks : public ::testing::TestWithParam<WithoutLinks>
{
};

void PrintTo(const WithoutLinks &disk, std::ostream *out)
{
    *out << disk.name;
}

} // namespace

// A FAT disk: its driver keeps no links. A name taken is refused by the link
// itself (the system sees the name there); a free one is taken by a rename.
TEST(WholeFileRoutes, ADiskWithoutLinksNeverReplacesATakenNameAndChecksWhatLanded)
{
    const qvtest::FatDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << "o disco FAT não foi tentado: " << disk.why().toStdString();
    neverReplacesATakenNameAndChecksWhatLanded(disk.folder());
}

// A disk without links whatever the name (a link refused the same whether it
// is free or taken, as some drivers do): the name is then taken by a rename
// that refuses a taken name, or, where the disk has no such rename, by a
// plain one only after a look finds the name free.
TEST_P(WholeFileRoutesWithoutLinks, NeverReplaceATakenNameAndCheckWhatLanded)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qvtest::ForkedStep step([&](QString *why) {
        *why = actAsADiskWithoutLinks(GetParam().renameRefusesNothing);
        if (!why->isEmpty())
            return CannotRefuseLinks;
        neverReplacesATakenNameAndChecksWhatLanded(dir.path());
        return 0;
    });
    step.release();
    const qvtest::ForkedStep::Answer answer = step.answer();
    step.finish();
    ASSERT_FALSE(answer.failed) << answer.text.toStdString();
    if (answer.code == CannotRefuseLinks)
        GTEST_SKIP() << "o disco sem atalhos não foi tentado: " << answer.text.toStdString();
    EXPECT_EQ(answer.code, 0) << answer.text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Rename, WholeFileRoutesWithoutLinks,
                         ::testing::Values(WithoutLinks{"RefusesATakenName", false},
                                           WithoutLinks{"CannotRefuseATakenName", true}),
                         [](const auto &info) { return std::string(info.param.name); });

namespace {

// The routes that race another account below, named for the test's name:
// the PDF of a single page, drawn in a moment where twenty take long (its
// size, far above 64 bytes, is all the race needs of it), and the settings
// as the route writes them.
struct RacingRoute
{
    const char *name;
    std::function<QString(const QString &path)> write;
};

std::function<QString(const QString &path)> writeOf(std::string_view name)
{
    for (const Route &route : routes)
        if (route.name == name)
            return route.write;
    return {};
}

const RacingRoute racingRoutes[] = {
    {"PDF", writesPdf(1, 3)},
    {"Texto", writeOf("demonstrativo em texto")},
    {"Remessa", writeOf("remessa")},
    // The settings' password hashed once in each step: a hash takes long,
    // and the race needs no new one.
    {"Configuracao",
     [](const QString &path) {
         static const Instalacao settings = sampleSettings();
         QString error;
         settings.grava(path, &error);
         return error;
     }},
};

class WholeFileRoutesSwapped : public ::testing::TestWithParam<RacingRoute>
{
};

void PrintTo(const RacingRoute &route, std::ostream *out)
{
    *out << route.name;
}

} // namespace

// Another account of the folder's group (a shared program folder) swapping
// each partial file, the instant it appears, for a link to a file of its own
// or for a pipe, while the operator writes a file there a hundred times on
// each route: a file is told written only when its name then leads to a
// plain file of the operator's, never to the link; every refusal is in words;
// no write waits on the pipe (the writes run in steps of their own, whose
// answer is waited for up to the suite's bound).
TEST_P(WholeFileRoutesSwapped, AnotherAccountSwappingThePartialFileNeverGetsItsFileToldWritten)
{
    QV_REQUIRE_ANOTHER_USER();
    const RacingRoute &route = GetParam();
    ASSERT_TRUE(route.write);
    qvtest::HandedFolder shared;
    ASSERT_TRUE(shared.isValid());
    ASSERT_TRUE(shared.hand(::geteuid(), qvtest::ForkedStep::AnotherUser, 02775));
    qvtest::ForkedStep swapper(qvtest::swapsNewNames(shared.path(), ".parcial-"), true);
    swapper.release();

    const QString target = shared.filePath(q("ALVO.TXT"));
    // A hundred writes, in steps of their own, so that a write that waits
    // is ended at the bound.
    constexpr int Steps = 10;
    constexpr int WritesPerStep = 10;
    for (int step = 0; step < Steps; ++step) {
        SCOPED_TRACE(step);
        qvtest::ForkedStep writer([&](QString *told) {
            int written = 0;
            for (int n = 0; n < WritesPerStep; ++n) {
                const QString refusal = route.write(target);
                struct stat st;
                const bool ours = ::lstat(QFile::encodeName(target).constData(), &st) == 0
                                  && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()
                                  && !readBytes(target).startsWith("do outro");
                if (refusal.isEmpty()) {
                    ++written;
                    EXPECT_TRUE(ours) << "told written, but the name leads elsewhere";
                } else {
                    EXPECT_TRUE(refusal.startsWith(q("Não foi possível gravar o arquivo")))
                        << refusal.toStdString();
                }
                QFile::remove(target);
            }
            *told = QString::number(written);
            return 0;
        });
        writer.release();
        const qvtest::ForkedStep::Answer answer = writer.answer();
        EXPECT_EQ(answer.code, 0) << answer.text.toStdString();
        EXPECT_FALSE(answer.timedOut);
    }
    // The other account did swap: the writes above met its files.
    EXPECT_GT(qvtest::swapsMade(swapper, shared.path()), 0);
    EXPECT_TRUE(shared.takeBack());
}

INSTANTIATE_TEST_SUITE_P(Route, WholeFileRoutesSwapped, ::testing::ValuesIn(racingRoutes),
                         [](const auto &info) { return std::string(info.param.name); });

// A new file, where none stood, takes the mode the umask gives, whatever it
// is; the settings take their own mode, whatever the umask.
TEST(WholeFileRoutes, ANewFileTakesTheModeTheUmaskGives)
{
    for (const mode_t mask : {mode_t(022), mode_t(002), mode_t(077)}) {
        const Umask umask(mask);
        for (const Route &route : routes) {
            SCOPED_TRACE(std::string(route.name) + " " + std::to_string(mask));
            QTemporaryDir dir;
            const QString target = dir.filePath(q("ALVO.TXT"));

            EXPECT_EQ(route.write(target).toStdString(), "");

            struct stat st;
            ASSERT_EQ(::lstat(QFile::encodeName(target).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777,
                      ceilingOf(route) == 0777 ? 0666 & ~mask : ceilingOf(route));
        }
    }
}

// While condominiums are made through the real call, another account that
// may list the program folder, opening each new file the instant it appears
// or changes access, reads nothing of any: not while it is made, and not
// through a handle kept, the rows written into it once it is live.
TEST(WholeFileRoutes, AnotherAccountWatchingTheProgramFolderReadsNothingOfANewCondominium)
{
    QV_REQUIRE_ANOTHER_USER();
    const Umask umask(022);
    const qvtest::ProgramFolder folder;
    {
        const int dir = ::open(QFile::encodeName(folder.path()).constData(),
                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        ASSERT_GE(dir, 0);
        ASSERT_EQ(::fchmod(dir, 0755), 0);
        ::close(dir);
    }
    Reinicia_Variaveis();
    gPath = folder.path();
    constexpr int Condominiums = 40;
    Snooper snooper(QDir::cleanPath(folder.path()));
    ASSERT_TRUE(snooper.watching());
    for (int code = 1; code <= Condominiums; ++code) {
        QString error;
        ASSERT_TRUE(Cria_Banco_Condominio(code, &error)) << error.toStdString();
    }
    for (int code = 1; code <= Condominiums; ++code) {
        db::Connection c(Conexao_Condominio(code));
        c.exec(q("INSERT INTO Aptos (codigo, nome) VALUES ('010101', 'Morador Sigiloso')"));
    }
    const Snooper::Seen seen = snooper.stop();
    EXPECT_GE(seen.made, Condominiums) << "the other account did not see the files made";
    EXPECT_EQ(seen.read.toStdString(), "");
}

// Another member of the folder's group (a shared program folder, its group
// may write and its new files take its group) putting a link to a file of
// the operator's under the work name and taking it away, again and again,
// while the operator makes the condominium over and over: no byte is written
// through the link, and each run either makes the condominium, a plain file
// of the folder's access holding its companies, or says in words that the
// work name was taken. The condominium's name is never a link.
TEST(WholeFileRoutes, AGroupMemberPuttingLinksUnderTheWorkNameGetsNothingWrittenThroughThem)
{
    QV_REQUIRE_ANOTHER_USER();
    const uid_t other = qvtest::ForkedStep::AnotherUser;
    // The operator's file, in a folder nobody else may enter.
    qvtest::HandedFolder mine;
    ASSERT_TRUE(mine.isValid());
    const QString secret = mine.filePath(q("segredo"));
    const QByteArray content("só do operador\n");
    ASSERT_NO_FATAL_FAILURE(putFile(secret, content, 0600));
    qvtest::HandedFolder shared;
    ASSERT_TRUE(shared.isValid());
    ASSERT_TRUE(QFile::copy(qvtest::appDir() + q("Matrix.mdb"), shared.filePath(q("Matrix.mdb"))));
    ASSERT_TRUE(shared.hand(::geteuid(), other, 02775));

    const QByteArray sharedName = QFile::encodeName(shared.path());
    const QByteArray target = QFile::encodeName(secret);
    const pid_t test = ::getpid();
    qvtest::ForkedStep planter(
        [&](QString *) {
            const int dir = ::open(sharedName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            while (dir >= 0 && ::getppid() == test) {
                ::unlinkat(dir, ".plantado", 0);
                if (::symlinkat(target.constData(), dir, ".plantado") == 0)
                    ::renameat(dir, ".plantado", dir, "Con001.mdb.novo");
                ::unlinkat(dir, "Con001.mdb.novo", 0);
            }
            return 0;
        },
        true);
    planter.release();

    Reinicia_Variaveis();
    gPath = shared.path() + u'/';
    const QString file = gPath + Arquivo_Condominio(1);
    const QByteArray fileName = QFile::encodeName(file);
    constexpr int Runs = 100;
    int made = 0;
    for (int run = 0; run < Runs; ++run) {
        SCOPED_TRACE(run);
        QString error;
        if (Cria_Banco_Condominio(1, &error)) {
            ++made;
            struct stat st;
            ASSERT_EQ(::lstat(fileName.constData(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            EXPECT_EQ(st.st_mode & 07777, 0660u);
            EXPECT_EQ(st.st_gid, other);
            {
                db::Connection c(Conexao_Condominio(1));
                EXPECT_EQ(c.scalar(q("SELECT count(*) FROM PJuridica")).toInt(), 2);
            }
            ASSERT_EQ(::unlink(fileName.constData()), 0);
        } else {
            EXPECT_TRUE(error.contains(q("o nome de trabalho Con001.mdb.novo")))
                << error.toStdString();
            EXPECT_FALSE(QFileInfo::exists(file) || QFileInfo(file).isSymLink());
        }
    }
    planter.kill();
    EXPECT_TRUE(shared.takeBack());
    struct stat st;
    ASSERT_EQ(::lstat(target.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(readBytes(secret), content);
    RecordProperty("made", made);
}

// The remittance run's marker and its token are nobody else's from the
// instant they exist, and have what a new file gets before their first byte.
TEST(WholeFileRoutes, TheRemittanceRunsMarkerAndTokenArePrivateWhenMade)
{
    const Umask umask(022);
    const QString folder = qvtest::makePrivateFolder(QDir::tempPath(), q("qv-marcador-"));
    ASSERT_FALSE(folder.isEmpty());
    qvtest::FileInstants watch;
    ASSERT_EQ(runRemittanceTo(folder + q("/ALVO.TXT")).toStdString(), "");
    for (const char *kind : {".gravando", ".prova"}) {
        SCOPED_TRACE(kind);
        const std::optional<qvtest::FileInstant> seen =
            watch.only([&](const QString &p) { return p.endsWith(q(kind)); });
        ASSERT_TRUE(seen && seen->made && seen->firstWrite);
        EXPECT_EQ(seen->made->st_mode & 077, 0u)
            << "made with mode " << std::oct << seen->made->st_mode;
        EXPECT_EQ(seen->firstWrite->st_mode & 07777, 0644u);
        EXPECT_EQ(seen->firstWrite->st_size, 0);
    }
    EXPECT_TRUE(qvtest::removeOwnFolder(folder));
}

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
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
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

const Route routes[] = {
    {"PDF",
     [](const QString &path) {
         QString error;
         report::writePdf(qvtest::numberedPages(20, 40), path, &error);
         return error;
     }},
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
            GTEST_SKIP() << "o disco cheio não foi tentado: este usuário não pode montar um "
                            "disco pequeno (tmpfs)";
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
        if (::geteuid() != 0 || !other)
            GTEST_SKIP() << "o grupo do arquivo não foi tentado: só o administrador do sistema "
                            "pode dar a um arquivo um grupo qualquer";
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
// its name first, and it stays as it was.
TEST(WholeFileRoutes, AReadOnlyFileOfAnotherOwnerIsRefusedByEveryRoute)
{
    if (!qvtest::ForkedStep::canRunAsAnotherUser())
        GTEST_SKIP() << "só o administrador do sistema pode rodar o teste como outro usuário";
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
        EXPECT_EQ(
            answer.text.toStdString(),
            db::cannotWrite(target, q("a pasta ou o arquivo não permite gravação")).toStdString());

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
    qvtest::ProgramFolder folder;
    const QString program = folder.file(q("quintavela"));
    ASSERT_TRUE(QFile::copy(q(QV_PROGRAM), program));
    const Instalacao i = sampleSettings();
    QString error;
    ASSERT_TRUE(i.grava(folder.file(q(Instalacao::NomeArquivo)), &error)) << error.toStdString();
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

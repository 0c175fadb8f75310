// The README's recipe for an office's shared folder, run as written (only the
// folder, the group and the account names put in) on a folder of the test's
// own, with accounts made for the test: every file a station writes there
// through the program's own writers, whatever the account's umask, is read
// and written by the other station of the office, and read by nobody else;
// so are the files an earlier version left there.

#include "accounting_reports/frmCriaTxt.h"
#include "bank/Remittance.h"
#include "platform/db/Database.h"
#include "platform/db/DatabaseFile.h"
#include "platform/db/WholeFile.h"
#include "platform/report/Painter.h"
#include "support/Paginas.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

QString q(const char *s)
{
    return QString::fromUtf8(s);
}

// The command lines of the README's section, in their order.
QStringList officeCommands()
{
    QFile readme(QStringLiteral(QV_README));
    if (!readme.open(QIODevice::ReadOnly))
        return {};
    QStringList commands;
    bool inSection = false;
    for (const QString &line : QString::fromUtf8(readme.readAll()).split(u'\n')) {
        if (line.startsWith(QLatin1String("## ")))
            inSection = line == QLatin1String("## An office's shared folder");
        else if (inSection && line.startsWith(QLatin1String("    ")) && !line.trimmed().isEmpty())
            commands << line.trimmed();
    }
    return commands;
}

// Runs a line through the shell: its output, and whether it ended well.
bool runLine(const QString &line, QString *output)
{
    QProcess shell;
    shell.setProcessChannelMode(QProcess::MergedChannels);
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), line});
    const bool ended = shell.waitForFinished(qvtest::kEventWaitMs);
    *output = QString::fromLocal8Bit(shell.readAll()).trimmed();
    return ended && shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0;
}

struct Account
{
    QString name;
    uid_t uid = 0;
    gid_t gid = 0;
};

// Accounts and the office's group made for one test, with names nobody
// else uses, removed at its end.
class Accounts
{
public:
    Accounts()
    {
        for (int i = 0; i < 6; ++i)
            m_tag += QChar(u'a' + int(QRandomGenerator::system()->bounded(26)));
    }
    ~Accounts()
    {
        QString output;
        for (const Account &a : m_made)
            runLine(QStringLiteral("userdel %1; groupdel %1").arg(a.name), &output);
        runLine(QStringLiteral("groupdel %1").arg(group()), &output);
    }
    Accounts(const Accounts &) = delete;
    Accounts &operator=(const Accounts &) = delete;

    QString group() const { return QStringLiteral("qvesc") + m_tag; }
    // An account with a group of its own, as a new account usually is.
    std::optional<Account> add(const QString &role, QString *output)
    {
        const QString name = QStringLiteral("qv%1%2").arg(role, m_tag);
        if (!runLine(QStringLiteral("useradd -M -U -s /usr/sbin/nologin %1").arg(name), output))
            return std::nullopt;
        const passwd *p = ::getpwnam(QFile::encodeName(name).constData());
        if (!p)
            return std::nullopt;
        m_made.push_back(Account{name, p->pw_uid, p->pw_gid});
        return m_made.back();
    }

private:
    QString m_tag;
    std::vector<Account> m_made;
};

// The account as it logs in: the groups the system gives it now, and the
// group of the test's program copy (its model database).
qvtest::ForkedStep::User loggedIn(const Account &a)
{
    int count = 64;
    std::vector<gid_t> groups(static_cast<size_t>(count), gid_t(0));
    ::getgrouplist(QFile::encodeName(a.name).constData(), a.gid, groups.data(), &count);
    groups.resize(size_t(std::max(count, 0)));
    groups.push_back(qvtest::ForkedStep::AnotherUser);
    return {a.uid, a.gid, groups};
}

// `work` run as the account with the umask given: its answer (empty: done).
QString asAccount(const Account &a, mode_t mask, const std::function<QString()> &work)
{
    qvtest::ForkedStep step(
        [&](QString *text) {
            ::umask(mask);
            *text = work();
            return 0;
        },
        loggedIn(a));
    step.release();
    const qvtest::ForkedStep::Answer answer = step.answer();
    step.finish();
    if (answer.failed || answer.killed || answer.timedOut || answer.code != 0)
        return QStringLiteral("o passo de %1 não terminou: %2").arg(a.name, answer.text);
    return answer.text;
}

// A row written into the database, as a station writes one; its journal is
// left beside it, as a station stopped mid-write leaves one.
QString writeRow(const QString &file)
{
    try {
        db::Connection c(db::connectionString(QString(), file, QString()));
        c.execRaw(q("PRAGMA journal_mode = PERSIST"));
        c.execRaw(q("CREATE TABLE IF NOT EXISTS Estacao (n INTEGER)"));
        c.execRaw(q("INSERT INTO Estacao VALUES (1)"));
        return {};
    } catch (const db::DbError &e) {
        return e.text();
    }
}

QString writeStatement(const QString &path)
{
    demonstrativo::Resultado r;
    r.nlinhas = 2;
    r.linhas[0] = q("Demonstrativo");
    r.linhas[1] = q("Saldo");
    return Grava_Texto(path, r, {});
}

QString writeRemittance(const QString &path)
{
    const auto written = writeRemittanceFile(path, QStringList(3, QString(400, u'0')));
    return written ? QString() : written.error();
}

QString writeSlipsPdf(const QString &path)
{
    QString error;
    report::writePdf(qvtest::numberedPages(1, 3), path, &error);
    return error;
}

// What a station writes in the office's folder, each through the program's
// own writer, and how the other station writes over it or into it.
struct Kind
{
    const char *file;
    std::function<QString(const QString &path)> make;
    std::function<QString(const QString &path)> change;
};

const Kind kinds[] = {
    {"SANTR001.TXT", writeRemittance, writeRemittance},
    {"boletos.pdf", writeSlipsPdf, writeSlipsPdf},
    {"DEMONST.TXT", writeStatement, writeStatement},
    {"Con001.mdb",
     [](const QString &path) {
         QString error;
         db::createDatabaseFile(qvtest::appDir() + q("Matrix.mdb"), path,
                                db::databaseAccess(QFileInfo(path).absolutePath()), {}, &error);
         return error;
     },
     writeRow},
    // The upgrade's backup of the database just made, with its access.
    {"Seg11001.bak",
     [](const QString &path) {
         const QString from = QFileInfo(path).absolutePath() + q("/Con001.mdb");
         QString error;
         db::copyDatabaseFile(from, path, &error, nullptr, nullptr, db::accessOf(from));
         return error;
     },
     writeRow},
};

// Every file in the folder that is not the office's alone, in words: a file
// of another group, one the group may not read and write, or one anybody
// else may use.
QStringList notTheOffices(const QString &folder, gid_t office)
{
    QStringList wrong;
    for (const QString &name : qvtest::otherEntries(folder, {})) {
        struct stat st;
        if (::lstat(QFile::encodeName(folder + u'/' + name).constData(), &st) != 0)
            continue;
        if (!S_ISREG(st.st_mode) || st.st_gid != office || (st.st_mode & 060) != 060
            || (st.st_mode & 07) != 0)
            wrong << QStringLiteral("%1 (%2, grupo %3)")
                         .arg(name, QString::number(st.st_mode & 07777, 8))
                         .arg(st.st_gid);
    }
    return wrong;
}

// What the account outside the office reads: the folder's names, the files.
QString readByOutsider(const Account &outsider, const QString &folder)
{
    const QStringList names = qvtest::otherEntries(folder, {});
    return asAccount(outsider, 022, [&] {
        QStringList read;
        if (DIR *d = ::opendir(QFile::encodeName(folder).constData())) {
            ::closedir(d);
            read << q("a lista da pasta");
        }
        for (const QString &name : names) {
            const int fd = ::open(QFile::encodeName(folder + u'/' + name).constData(),
                                  O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
                read << name;
            }
        }
        return read.join(q(", "));
    });
}

void clearFolder(const QString &folder)
{
    for (const QString &name : qvtest::otherEntries(folder, {}))
        ::unlink(QFile::encodeName(folder + u'/' + name).constData());
}

} // namespace

TEST(OfficeFolder, TheReadmesCommandsShareEveryFileWithTheOfficeAloneWhateverTheUmask)
{
    if (!qvtest::ForkedStep::canRunAsAnotherUser())
        GTEST_SKIP() << "só o administrador do sistema cria contas e roda como elas: "
                     << qvtest::ForkedStep::whyNotAsAnotherUser().toStdString();
    for (const char *tool : {"setfacl", "useradd", "usermod", "groupadd"})
        if (QStandardPaths::findExecutable(q(tool)).isEmpty()
            && QStandardPaths::findExecutable(q(tool), {q("/usr/sbin"), q("/sbin")}).isEmpty())
            GTEST_SKIP() << tool << " não está instalado (scripts/install-deps o instala)";
    const QStringList commands = officeCommands();
    ASSERT_FALSE(commands.isEmpty()) << "the README's section has no commands";

    Accounts accounts;
    QString output;
    const auto ana = accounts.add(q("a"), &output);
    ASSERT_TRUE(ana) << output.toStdString();
    const auto bia = accounts.add(q("b"), &output);
    ASSERT_TRUE(bia) << output.toStdString();
    const auto fora = accounts.add(q("c"), &output);
    ASSERT_TRUE(fora) << output.toStdString();

    qvtest::HandedFolder folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.path();
    // An earlier version's files: made by the clerk with the usual umask,
    // in the clerk's own group.
    const QStringList earlier = {q("Con001.mdb"), q("Seg11001.bak"), q("SANTR001.TXT"),
                                 q("boletos.pdf")};
    for (const QString &name : earlier) {
        const QString file = folder.filePath(name);
        ASSERT_TRUE(QFile::copy(qvtest::appDir() + q("Matrix.mdb"), file));
        ASSERT_EQ(::chown(QFile::encodeName(file).constData(), ana->uid, ana->gid), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    }

    // The README's lines as written, the names put in; the account's line
    // for each account of the office.
    const QRegularExpression account(QStringLiteral("\\bana\\b"));
    for (QString line : commands) {
        line.replace(q("/opt/quintavela"), path).replace(q("escritorio"), accounts.group());
        const QStringList forEach = line.contains(account)
                                        ? QStringList{QString(line).replace(account, ana->name),
                                                      QString(line).replace(account, bia->name)}
                                        : QStringList{line};
        for (const QString &run : forEach) {
            const bool ran = runLine(run, &output);
            if (!ran && output.contains(q("not supported")))
                GTEST_SKIP() << "o disco do diretório temporário não aceita listas de acesso: "
                             << output.toStdString();
            ASSERT_TRUE(ran) << run.toStdString() << "\n" << output.toStdString();
        }
    }
    const group *office = ::getgrnam(QFile::encodeName(accounts.group()).constData());
    ASSERT_NE(office, nullptr) << "the README's commands made no group";
    const gid_t officeGid = office->gr_gid;

    // The earlier version's files: the other clerk writes each.
    EXPECT_EQ(notTheOffices(path, officeGid).join(q(", ")).toStdString(), "");
    for (const Kind &kind : kinds)
        if (earlier.contains(q(kind.file))) {
            SCOPED_TRACE(kind.file);
            const QString file = folder.filePath(q(kind.file));
            EXPECT_EQ(asAccount(*bia, 022, [&] { return kind.change(file); }).toStdString(), "");
        }
    EXPECT_EQ(readByOutsider(*fora, path).toStdString(), "");
    clearFolder(path);

    const struct
    {
        const Account &writer;
        mode_t writerMask;
        const Account &other;
        mode_t otherMask;
    } rounds[] = {{*ana, 022, *bia, 022}, {*bia, 077, *ana, 077}, {*ana, 077, *bia, 022}};
    for (const auto &round : rounds) {
        SCOPED_TRACE(round.writer.name.toStdString() + " umask " + std::to_string(round.writerMask)
                     + ", then " + round.other.name.toStdString() + " umask "
                     + std::to_string(round.otherMask));
        for (const Kind &kind : kinds) {
            SCOPED_TRACE(kind.file);
            const QString file = folder.filePath(q(kind.file));
            EXPECT_EQ(asAccount(round.writer, round.writerMask, [&] { return kind.make(file); })
                          .toStdString(),
                      "");
            EXPECT_EQ(asAccount(round.other, round.otherMask, [&] { return kind.change(file); })
                          .toStdString(),
                      "");
        }
        EXPECT_EQ(notTheOffices(path, officeGid).join(q(", ")).toStdString(), "");
        EXPECT_EQ(readByOutsider(*fora, path).toStdString(), "");
        clearFolder(path);
    }
    EXPECT_TRUE(folder.takeBack());
}

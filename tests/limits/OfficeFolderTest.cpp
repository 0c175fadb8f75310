// The README's recipe for an office, run as written (only the folders, the
// build, the group and the account names put in) on folders of the test's
// own, with accounts made for the test: the program folder stays root's, and
// no member of the office changes, replaces or adds anything in it; every
// file a station writes in the data folder through the program's own
// writers, whatever the account's umask, is read and written by the other
// station of the office, and read by nobody else; an earlier installation's
// folder, with what a member planted in it, becomes such a data folder. The
// program refuses, in words, to start from a folder another account may
// write, and loads no plugin from beside itself; the toolkit's settings file
// beside it is refused when another account may write it, and never read.

#include "accounting_reports/frmCriaTxt.h"
#include "bank/Remittance.h"
#include "platform/db/Closed.h"
#include "platform/db/Database.h"
#include "platform/db/DatabaseFile.h"
#include "platform/db/WholeFile.h"
#include "platform/report/Painter.h"
#include "preload/OneLine.h"
#include "shell/DataFolder.h"
#include "shell/Instalacao.h"
#include "shell/ModGeral.h"
#include "shell/PastaPrograma.h"
#include "support/Aftercare.h"
#include "support/Paginas.h"
#include "support/StoppedMount.h"
#include "support/TestSupport.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <optional>
#include <poll.h>
#include <pwd.h>
#include <string>
#include <sys/inotify.h>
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

// The command lines of the README's section, in their order: those of the
// section itself, or those of its subsection of the given title.
QStringList officeCommands(const QString &subsection = {})
{
    QFile readme(QStringLiteral(QV_README));
    if (!readme.open(QIODevice::ReadOnly))
        return {};
    QStringList commands;
    bool inSection = false;
    QString current;
    for (const QString &line : QString::fromUtf8(readme.readAll()).split(u'\n')) {
        if (line.startsWith(QLatin1String("## "))) {
            inSection = line == QLatin1String("## An office's shared folder");
            current.clear();
        } else if (inSection && line.startsWith(QLatin1String("### "))) {
            current = line.mid(4).trimmed();
        } else if (inSection && current == subsection && line.startsWith(QLatin1String("    "))
                   && !line.trimmed().isEmpty()) {
            commands << line.trimmed();
        }
    }
    return commands;
}

const QString migration = QStringLiteral("Moving an earlier installation's data");

// The folders where the system's tools lie, the administrator's among them
// (a plain `su` keeps a PATH without them): where the tools are looked for
// and the PATH they run with.
QStringList toolFolders()
{
    QStringList folders = QString::fromLocal8Bit(qgetenv("PATH")).split(u':', Qt::SkipEmptyParts);
    for (const char *f :
         {"/usr/local/sbin", "/usr/local/bin", "/usr/sbin", "/usr/bin", "/sbin", "/bin"})
        if (!folders.contains(q(f)))
            folders << q(f);
    return folders;
}

// Runs a script through the shell, with the tools' folders on its PATH and
// the unattended installation's answers, from `folder` (the test's own when
// empty), stopping at its first failing command with `stopOnError`: its
// output, and whether it ended well.
bool runShell(const QString &script, QString *output, const QString &folder = {},
              bool stopOnError = false)
{
    QProcess shell;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(q("PATH"), toolFolders().join(u':'));
    env.insert(q("QV_EMPRESA"), q("Administradora Escritório"));
    env.insert(q("QV_ADMIN_LOGIN"), q("chefe"));
    env.insert(q("QV_ADMIN_SENHA"), q("segredo-teste1"));
    shell.setProcessEnvironment(env);
    shell.setProcessChannelMode(QProcess::MergedChannels);
    if (!folder.isEmpty())
        shell.setWorkingDirectory(folder);
    QStringList arguments;
    if (stopOnError)
        arguments << q("-e");
    shell.start(QStringLiteral("/bin/sh"), arguments << QStringLiteral("-c") << script);
    const bool ended = shell.waitForFinished(qvtest::kEventWaitMs);
    *output = QString::fromLocal8Bit(shell.readAll()).trimmed();
    return ended && shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0;
}

// One line through the shell.
bool runLine(const QString &line, QString *output)
{
    return runShell(line, output);
}

QString tool(const char *name)
{
    return QStandardPaths::findExecutable(q(name), toolFolders());
}

struct Account
{
    QString name;
    uid_t uid = 0;
    gid_t gid = 0;
};

// Accounts and the office's group made for one test, with names that carry
// the test's mark and a tag nobody else uses. Each is removed at the test's
// end, or by the watcher once the test is gone however it ended: the undoing
// is registered before the account exists.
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
        for (auto it = m_undo.rbegin(); it != m_undo.rend(); ++it) {
            runLine(it->second, &output);
            qvtest::Aftercare::done(it->first);
        }
    }
    Accounts(const Accounts &) = delete;
    Accounts &operator=(const Accounts &) = delete;

    QString group() const { return QStringLiteral("qvtesc") + m_tag; }
    // The office's group goes with the test, whoever makes it.
    bool undoGroup() { return undo(tool("groupdel"), group()); }
    // An account with a group of its own, as a new account usually is.
    std::optional<Account> add(const QString &role, QString *output)
    {
        const QString name = QStringLiteral("qvt%1%2").arg(role, m_tag);
        // The toolkit's runtime folder of the account, made in the temporary
        // folder when the program runs as it, goes after the account.
        const QString runtime = QDir::tempPath() + q("/runtime-") + name;
        const int runtimeStep =
            qvtest::Aftercare::command({tool("rm"), q("-rf"), q("--one-file-system"), runtime});
        if (runtimeStep > 0)
            m_undo.emplace_back(runtimeStep, QStringLiteral("rm -rf '%1'").arg(runtime));
        if (runtimeStep <= 0 || !undo(tool("groupdel"), name) || !undo(tool("userdel"), name)) {
            *output = qvtest::Aftercare::whyNot();
            return std::nullopt;
        }
        if (!runLine(QStringLiteral("useradd -M -U -s /usr/sbin/nologin %1").arg(name), output))
            return std::nullopt;
        const passwd *p = ::getpwnam(QFile::encodeName(name).constData());
        if (!p)
            return std::nullopt;
        return Account{name, p->pw_uid, p->pw_gid};
    }

private:
    bool undo(const QString &program, const QString &name)
    {
        const int id = qvtest::Aftercare::command({program, name});
        if (id <= 0)
            return false;
        m_undo.emplace_back(id, program + u' ' + name);
        return true;
    }
    QString m_tag;
    std::vector<std::pair<int, QString>> m_undo;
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
        const QString path = folder + u'/' + name;
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        // A folder inside is the group's as the data folder is, and so is
        // everything in it.
        const bool folderOk = S_ISDIR(st.st_mode) && (st.st_mode & 07777) == 02770;
        const bool fileOk =
            S_ISREG(st.st_mode) && (st.st_mode & 060) == 060 && (st.st_mode & 07) == 0;
        if ((!folderOk && !fileOk) || st.st_gid != office)
            wrong << QStringLiteral("%1 (%2, grupo %3)")
                         .arg(name, QString::number(st.st_mode & 07777, 8))
                         .arg(st.st_gid);
        if (S_ISDIR(st.st_mode))
            for (const QString &inner : notTheOffices(path, office))
                wrong << name + u'/' + inner;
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

// What the folder and each entry in it are, one a line: a change of any
// name, content, owner or mode shows.
QString snapshot(const QString &folder)
{
    QStringList lines;
    QStringList names = qvtest::otherEntries(folder, {});
    names.sort();
    names.prepend(QString());
    for (const QString &name : names) {
        const QString path = name.isEmpty() ? folder : folder + u'/' + name;
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
            lines << name + q(" ausente");
            continue;
        }
        lines << QStringLiteral("%1 %2 %3 %4:%5 %6 %7.%8")
                     .arg(name.isEmpty() ? q(".") : name)
                     .arg(st.st_ino)
                     .arg(QString::number(st.st_mode & 0177777, 8))
                     .arg(st.st_uid)
                     .arg(st.st_gid)
                     .arg(st.st_size)
                     .arg(st.st_mtim.tv_sec)
                     .arg(st.st_mtim.tv_nsec);
    }
    return lines.join(u'\n');
}

// A member's every try at the program folder, run as that member: write into
// each file, take its name for a file of the member's own (made in the data
// folder, on the same disk), change its mode, remove it; add a file, the
// toolkit's settings or a plugin folder; replace the program folder itself.
// What worked, in words (empty: nothing).
QString tamperWith(const QString &program, const QString &data)
{
    QStringList worked;
    const QString own = data + q("/trocado");
    const int fd = ::open(QFile::encodeName(own).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0755);
    if (fd < 0)
        return q("o membro não cria um arquivo na pasta de dados: %1").arg(errno);
    const QByteArray script = "#!/bin/sh\necho trocado\n";
    if (::write(fd, script.constData(), size_t(script.size())) != script.size())
        worked << q("(a troca não foi escrita)");
    ::close(fd);
    QStringList names = qvtest::otherEntries(program, {});
    names.sort();
    for (const QString &name : names) {
        const QByteArray path = QFile::encodeName(program + u'/' + name);
        const int w = ::open(path.constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (w >= 0) {
            ::close(w);
            worked << name + q(": aberto para escrita");
        }
        if (::rename(QFile::encodeName(own).constData(), path.constData()) == 0)
            worked << name + q(": substituído");
        if (::chmod(path.constData(), 0777) == 0)
            worked << name + q(": modo alterado");
        if (::unlink(path.constData()) == 0)
            worked << name + q(": removido");
    }
    for (const char *added : {"novo", "qt.conf", "quintavela.novo"}) {
        const QByteArray path = QFile::encodeName(program + u'/' + q(added));
        const int a = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
        if (a >= 0) {
            ::close(a);
            worked << q(added) + q(": criado");
        }
    }
    for (const char *plugins : {"platforms", "sqldrivers", "imageformats"})
        if (::mkdir(QFile::encodeName(program + u'/' + q(plugins)).constData(), 0755) == 0)
            worked << q(plugins) + q(": pasta criada");
    if (::rename(QFile::encodeName(program).constData(),
                 QFile::encodeName(data + q("/programa")).constData())
        == 0)
        worked << q("a pasta do programa: levada para outro lugar");
    ::unlink(QFile::encodeName(own).constData());
    return worked.join(q(", "));
}

// The folder's owner gives itself by name every right on the folder in its
// access list, which outlives a change of owner.
bool giveMyself(const QString &folder)
{
    QByteArray list("\x02\0\0\0", 4);
    const auto entry = [&](quint16 tag, quint16 perm, quint32 id) {
        const char bytes[8] = {char(tag & 0xff),        char(tag >> 8),  char(perm & 0xff),
                               char(perm >> 8),         char(id & 0xff), char((id >> 8) & 0xff),
                               char((id >> 16) & 0xff), char(id >> 24)};
        list.append(bytes, 8);
    };
    entry(0x01, 7, quint32(-1));
    entry(0x02, 7, quint32(::geteuid()));
    entry(0x04, 7, quint32(-1));
    entry(0x10, 7, quint32(-1));
    entry(0x20, 0, quint32(-1));
    return ::setxattr(QFile::encodeName(folder).constData(), "system.posix_acl_access",
                      list.constData(), size_t(list.size()), 0)
           == 0;
}

// The folders of one run of the recipe: a new folder of the test's own,
// which every account may enter and none but root may change, holding the
// program folder and the data folder (neither made yet). Removed by the
// watcher however the test ends.
class Scratch
{
public:
    Scratch()
    {
        m_base = qvtest::makePrivateFolder(QDir::tempPath(), q("qvtesc-"));
        if (m_base.isEmpty())
            return;
        m_undo = qvtest::Aftercare::command({tool("rm"), q("-rf"), m_base});
        if (m_undo <= 0 || ::chmod(QFile::encodeName(m_base).constData(), 0755) != 0)
            m_base.clear();
    }
    ~Scratch()
    {
        if (m_undo > 0) {
            QString output;
            runLine(QStringLiteral("rm -rf '%1'").arg(m_base), &output);
            qvtest::Aftercare::done(m_undo);
        }
    }
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;
    bool isValid() const { return !m_base.isEmpty(); }
    QString base() const { return m_base; }
    QString program() const { return m_base + q("/programa"); }
    QString data() const { return m_base + q("/dados"); }

private:
    QString m_base;
    int m_undo = 0;
};

// A README line as written, the test's folders, build and group put in.
QString inScratch(QString line, const Scratch &scratch, const QString &group)
{
    return line.replace(q("/opt/quintavela"), scratch.program())
        .replace(q("/srv/quintavela"), scratch.data())
        .replace(q("build-app"), q(QV_BUILD_DIR))
        .replace(q("escritorio"), group);
}

// The README's lines as written, the names put in; the account's line for
// each account of the office. Empty when every line ran, else the line and
// what it said.
QString runRecipe(const QStringList &commands, const Scratch &scratch, const QString &group,
                  const QStringList &office)
{
    const QRegularExpression account(QStringLiteral("\\bana\\b"));
    for (const QString &command : commands) {
        const QString line = inScratch(command, scratch, group);
        QStringList forEach{line};
        if (line.contains(account)) {
            forEach.clear();
            for (const QString &name : office)
                forEach << QString(line).replace(account, name);
        }
        for (const QString &run : forEach) {
            QString output;
            if (!runLine(run, &output))
                return run + u'\n' + output;
        }
    }
    return {};
}

// The README's lines as one script run by one root shell from the checkout,
// top to bottom, stopping at the first that fails: what it said, and whether
// it ran to its end and left the shell in the checkout.
bool runScript(const QStringList &commands, const Scratch &scratch, const QString &group,
               QString *output)
{
    const QString checkout = QFileInfo(QStringLiteral(QV_README)).canonicalPath();
    QStringList lines;
    for (const QString &command : commands)
        lines << inScratch(command, scratch, group);
    lines << q("echo \"shell em: $(pwd -P)\"");
    const bool ran = runShell(lines.join(u'\n'), output, checkout, true);
    return ran && output->endsWith(q("shell em: ") + checkout);
}

// Why this run cannot try the recipe (empty: it can).
QString whyNoRecipe()
{
    if (!qvtest::ForkedStep::canRunAsAnotherUser())
        return q("só o administrador do sistema cria contas e roda como elas: ")
               + qvtest::ForkedStep::whyNotAsAnotherUser();
    for (const char *name :
         {"setfacl", "useradd", "usermod", "groupadd", "userdel", "groupdel", "cmake", "rm"})
        if (tool(name).isEmpty())
            return q(name) + q(" não está instalado (scripts/install-deps o instala)");
    if (!qvtest::Aftercare::whyNot().isEmpty())
        return q("nada desfaria as contas do teste se ele fosse interrompido: ")
               + qvtest::Aftercare::whyNot();
    // The recipe's folders lie in the temporary folder, where every account
    // can reach them, and the stations run the program installed there.
    if (const QString why = qvtest::whyNoProgramsRunIn(QDir::tempPath()); !why.isEmpty())
        return why;
    return qvtest::accessListsRefused(qvtest::accessListsUnder(QDir::tempPath()));
}

// An office of the test's own: its group, two clerks in it, an account
// outside it, and the folders its recipes run on; all of it undone however
// the test ends.
struct Office
{
    Accounts accounts;
    std::optional<Account> ana, bia, fora;
    Scratch scratch;
};

void makeOffice(Office &office)
{
    ASSERT_TRUE(office.accounts.undoGroup()) << qvtest::Aftercare::whyNot().toStdString();
    QString output;
    for (auto [role, account] :
         {std::pair{"a", &office.ana}, std::pair{"b", &office.bia}, std::pair{"c", &office.fora}}) {
        *account = office.accounts.add(q(role), &output);
        ASSERT_TRUE(*account) << output.toStdString();
    }
    ASSERT_TRUE(office.scratch.isValid());
}

} // namespace

TEST(OfficeFolder, TheProgramStaysRootsAndTheDataIsTheOfficesAloneWhateverTheUmask)
{
    if (const QString why = whyNoRecipe(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QStringList commands = officeCommands();
    ASSERT_FALSE(commands.isEmpty()) << "the README's section has no commands";

    Office made;
    ASSERT_NO_FATAL_FAILURE(makeOffice(made));
    auto &[accounts, ana, bia, fora, scratch] = made;

    const QString failed = runRecipe(commands, scratch, accounts.group(), {ana->name, bia->name});
    ASSERT_EQ(failed.toStdString(), "");
    const group *office = ::getgrnam(QFile::encodeName(accounts.group()).constData());
    ASSERT_NE(office, nullptr) << "the README's commands made no group";
    const gid_t officeGid = office->gr_gid;
    const QString program = scratch.program();
    const QString data = scratch.data();

    // The program's files are there, and the settings name the data folder.
    const QStringList files = Arquivos_Programa(program);
    for (const char *name :
         {"quintavela", "quintavela-instalar", "Matrix.mdb", "Razozoz.mdb", "Quintavela.cfg"})
        EXPECT_TRUE(files.contains(program + u'/' + q(name))) << name;
    EXPECT_GT(files.size(), 10) << "the report templates were not installed";

    // Each member starts: the program folder passes the check the program
    // makes first, and the member reads the settings, which lead to the
    // data folder.
    for (const Account *member : {&*ana, &*bia}) {
        SCOPED_TRACE(member->name.toStdString());
        EXPECT_EQ(asAccount(*member, 022,
                            [&] {
                                QString erro;
                                if (!Confere_Pasta_Programa(program, &erro))
                                    return erro;
                                const auto i =
                                    Instalacao::carrega(program + q("/Quintavela.cfg"), &erro);
                                if (!i)
                                    return erro;
                                return i->pastaDados == data
                                           ? QString()
                                           : q("pasta de dados: ") + i->pastaDados;
                            })
                      .toStdString(),
                  "");
    }

    // A member tries to change every file and the folder of the program, and
    // to add to it: nothing changes.
    const QString before = snapshot(program);
    EXPECT_EQ(asAccount(*ana, 002, [&] { return tamperWith(program, data); }).toStdString(), "");
    EXPECT_EQ(snapshot(program).toStdString(), before.toStdString());
    QString erro;
    EXPECT_TRUE(Confere_Pasta_Programa(program, &erro)) << erro.toStdString();
    // Nor can the outsider read the settings.
    EXPECT_EQ(asAccount(*fora, 022,
                        [&] {
                            const int fd = ::open(
                                QFile::encodeName(program + q("/Quintavela.cfg")).constData(),
                                O_RDONLY | O_CLOEXEC);
                            if (fd < 0)
                                return QString();
                            ::close(fd);
                            return q("a configuração foi lida");
                        })
                  .toStdString(),
              "");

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
            const QString file = data + u'/' + q(kind.file);
            EXPECT_EQ(asAccount(round.writer, round.writerMask, [&] { return kind.make(file); })
                          .toStdString(),
                      "");
            EXPECT_EQ(asAccount(round.other, round.otherMask, [&] { return kind.change(file); })
                          .toStdString(),
                      "");
        }
        EXPECT_EQ(notTheOffices(data, officeGid).join(q(", ")).toStdString(), "");
        EXPECT_EQ(readByOutsider(*fora, data).toStdString(), "");
        clearFolder(data);
    }
}

namespace {

// A member's process that stood in a folder of the earlier installation
// before the move (its working folder there), swapping, for the whole run,
// names it owns for links to root's file and folder outside and back: a
// plain file under each of a few names and a folder, each in turn a link.
// It stops once the test closes its end of `stop` (or at its own bounds of
// turns and time), answering how many links it put in place.
std::function<int(QString *text)> swapsWhereItStands(const QString &folder,
                                                     const QByteArray &rootFile,
                                                     const QByteArray &rootFolder,
                                                     const int stop[2])
{
    const QByteArray name = QFile::encodeName(folder);
    const int readEnd = stop[0];
    const int writeEnd = stop[1];
    return [=](QString *text) {
        ::close(writeEnd);
        if (::chdir(name.constData()) != 0 || ::mkdir("trocapasta", 0755) != 0)
            return 1;
        const QDeadlineTimer bound(std::chrono::minutes(10));
        int links = 0;
        for (unsigned turn = 0; turn < 5000000 && !bound.hasExpired(); ++turn) {
            pollfd end{readEnd, POLLIN, 0};
            if (::poll(&end, 1, 0) != 0)
                break;
            char file[32];
            std::snprintf(file, sizeof file, "troca%u.TXT", turn % 8);
            if (turn / 8 % 2) {
                const int fd = ::open(".f", O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0644);
                if (fd >= 0 && ::write(fd, "do membro\n", 10) == 10)
                    ::rename(".f", file);
                if (fd >= 0)
                    ::close(fd);
            } else if (::symlink(rootFile.constData(), ".l") == 0 && ::rename(".l", file) == 0) {
                ++links;
            }
            if (turn % 2) {
                if (::symlink(rootFolder.constData(), ".p") == 0 && ::rmdir("trocapasta") == 0
                    && ::rename(".p", "trocapasta") == 0)
                    ++links;
                ::unlink(".p");
            } else if (::mkdir(".d", 0755) == 0) {
                ::unlink("trocapasta");
                ::rename(".d", "trocapasta");
                ::rmdir(".d");
            }
        }
        *text = QString::number(links);
        return 0;
    };
}

// Who may use a file or folder and what it holds: owner, group, mode, both
// access lists, its bytes or its names.
QString stateOf(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0)
        return q("ausente");
    QStringList state{QStringLiteral("%1 %2:%3")
                          .arg(QString::number(st.st_mode, 8))
                          .arg(st.st_uid)
                          .arg(st.st_gid)};
    for (const char *list : {"system.posix_acl_access", "system.posix_acl_default"}) {
        char bytes[1024];
        const ssize_t n = ::lgetxattr(name.constData(), list, bytes, sizeof bytes);
        state << (n < 0 ? QString::number(errno)
                        : QString::fromLatin1(QByteArray(bytes, int(n)).toHex()));
    }
    if (S_ISDIR(st.st_mode)) {
        QStringList names = qvtest::otherEntries(path, {});
        names.sort();
        state << names;
        for (const QString &inner : names)
            state << stateOf(path + u'/' + inner);
    } else {
        QFile f(path);
        state << (f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().toHex()) : q("?"));
    }
    return state.join(u' ');
}

} // namespace

// An installation that followed the earlier recipe, set up by a clerk's own
// account: program and data in one folder of the group, with settings of its
// own, where a member planted links, a pipe and a second name of a file
// outside and gave itself the folder in its access list; and, from before the
// move to the end of the run, the member's processes standing in the clerk's
// folder of remittances and in a folder of the member's own, swapping names
// for links to a file and a folder of root's outside. The README's commands
// for it, run as one root shell script from the checkout, leave a program
// folder of root's with the earlier settings kept and a data folder of the
// office's alone holding every file of the month with its bytes, which each
// clerk starts the program with and writes; nothing planted is followed, and
// root's file and folder outside are as they were.
TEST(OfficeFolder, AnEarlierInstallationsDataMovesToTheDataFolderFollowingNoLink)
{
    if (const QString why = whyNoRecipe(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QStringList moving = officeCommands(migration);
    ASSERT_FALSE(moving.isEmpty()) << "the README has no commands for an earlier installation";

    Office made;
    ASSERT_NO_FATAL_FAILURE(makeOffice(made));
    auto &[accounts, ana, bia, fora, scratch] = made;
    QString output;
    // What the links lead to, outside the folder: a file of root's that
    // everyone may write, so a member may give it a second name; a file and a
    // folder of root's alone.
    const QString target = scratch.base() + q("/alvo");
    const QString secret = scratch.base() + q("/segredo");
    const QString secretFolder = scratch.base() + q("/pasta-de-root");
    const auto rootFile = [](const QString &path, const QByteArray &bytes, mode_t mode) {
        const int fd = qvtest::createNewFile(path);
        const bool ok = fd >= 0
                        && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size()
                        && ::fchmod(fd, mode) == 0;
        if (fd >= 0)
            ::close(fd);
        return ok;
    };
    ASSERT_TRUE(rootFile(target, "alvo", 0666));
    ASSERT_TRUE(rootFile(secret, "segredo de root", 0600));
    ASSERT_EQ(::mkdir(QFile::encodeName(secretFolder).constData(), 0700), 0);
    ASSERT_TRUE(rootFile(secretFolder + q("/dentro"), "de root", 0600));
    const QString targetBefore = stateOf(target);
    const QString secretBefore = stateOf(secret);
    const QString secretFolderBefore = stateOf(secretFolder);

    // The earlier folder, the group's as the earlier recipe left it, with the
    // earlier program's files, its settings and the month's files.
    ASSERT_TRUE(runLine(QStringLiteral("groupadd -f %1 && usermod -aG %1 %2 && usermod -aG %1 %3")
                            .arg(accounts.group(), ana->name, bia->name),
                        &output))
        << output.toStdString();
    const QString old = scratch.program();
    ASSERT_EQ(::mkdir(QFile::encodeName(old).constData(), 0700), 0);
    QFile model(qvtest::appDir() + q("Matrix.mdb"));
    ASSERT_TRUE(model.open(QIODevice::ReadOnly));
    const QByteArray database = model.readAll();
    const std::vector<std::pair<QString, QByteArray>> month = {
        {q("Con000.mdb"), database},
        {q("Con001.mdb"), database},
        {q("Con001.mdb-journal"), "diário de Con001"},
        {q("Seg11001.bak"), database},
        {q("boletos.pdf"), "%PDF-1.4 boletos do mês"},
        {q("DEMONST.TXT"), "Demonstrativo do mês\n"},
        {q("remessas/SANTR003.TXT"), QByteArray(400, '0') + "\r\n"},
        {q("pessoal/carta.txt"), "carta do membro\n"},
    };
    for (const char *folder : {"remessas", "pessoal"}) {
        const QByteArray path = QFile::encodeName(old + u'/' + q(folder));
        ASSERT_EQ(::mkdir(path.constData(), folder[0] == 'p' ? 0700 : 0755), 0);
        ASSERT_EQ(::chown(path.constData(), ana->uid, ana->gid), 0);
    }
    Instalacao earlier;
    earlier.empresa = q("Administradora Antiga");
    earlier.adminLogin = q("antigo");
    earlier.adminSenha = Transforma_Mestre(q("senha-antiga"));
    earlier.dataMinima = QDate(2000, 1, 1);
    earlier.dataMaxima = QDate(2030, 12, 31);
    earlier.pastaImpressao = scratch.base() + q("/impressao");
    earlier.usuarioReabertura = 42;
    QString erro;
    ASSERT_TRUE(earlier.grava(old + q("/Quintavela.cfg"), &erro)) << erro.toStdString();
    for (const auto &[name, bytes] : month)
        ASSERT_TRUE(rootFile(old + u'/' + name, bytes, 0644)) << name.toStdString();
    for (const char *name : {"Matrix.mdb", "quintavela", "Recibo.rpt"})
        ASSERT_TRUE(rootFile(old + u'/' + q(name), "do programa anterior", 0755));
    const QStringList clerks = qvtest::otherEntries(old, {})
                               << q("remessas/SANTR003.TXT") << q("pessoal/carta.txt");
    for (const QString &name : clerks)
        ASSERT_EQ(::lchown(QFile::encodeName(old + u'/' + name).constData(), ana->uid, ana->gid),
                  0);
    const group *office = ::getgrnam(QFile::encodeName(accounts.group()).constData());
    ASSERT_NE(office, nullptr);
    const gid_t officeGid = office->gr_gid;
    ASSERT_EQ(::chown(QFile::encodeName(old).constData(), bia->uid, officeGid), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(old).constData(), 02770), 0);
    // What a member plants there.
    EXPECT_EQ(asAccount(*bia, 022,
                        [&] {
                            QStringList failed;
                            const auto at = [&](const char *name) {
                                return QFile::encodeName(old + u'/' + q(name));
                            };
                            if (::symlink(QFile::encodeName(secret).constData(),
                                          at("Con002.mdb").constData())
                                    != 0
                                || ::symlink(QFile::encodeName(secretFolder).constData(),
                                             at("SANTR002.TXT").constData())
                                       != 0
                                || ::mkdir(at("platforms").constData(), 0777) != 0
                                || ::symlink(QFile::encodeName(secret).constData(),
                                             at("platforms/Con003.mdb").constData())
                                       != 0
                                || ::mkfifo(at("Con004.mdb").constData(), 0666) != 0
                                || ::link(QFile::encodeName(target).constData(),
                                          at("Con006.mdb").constData())
                                       != 0
                                || !giveMyself(old))
                                failed << q("plantar: %1").arg(errno);
                            return failed.join(q(", "));
                        })
                  .toStdString(),
              "");

    // The member's processes, standing in the clerk's folder and in its own
    // from before the move, swap names for links the whole run.
    int stop[2];
    ASSERT_EQ(::pipe2(stop, O_CLOEXEC), 0);
    std::vector<std::unique_ptr<qvtest::ForkedStep>> swappers;
    for (const char *folder : {"remessas", "pessoal"}) {
        swappers.push_back(std::make_unique<qvtest::ForkedStep>(
            swapsWhereItStands(old + u'/' + q(folder), QFile::encodeName(secret),
                               QFile::encodeName(secretFolder), stop),
            loggedIn(*ana)));
        swappers.back()->release();
        const QByteArray made = QFile::encodeName(old + u'/' + q(folder) + q("/trocapasta"));
        struct stat st;
        ASSERT_TRUE(QTest::qWaitFor([&] { return ::lstat(made.constData(), &st) == 0; },
                                    qvtest::kEventWaitMs))
            << folder;
    }
    bool ran = runScript(moving, scratch, accounts.group(), &output);
    ::close(stop[1]);
    for (auto &swapper : swappers) {
        const qvtest::ForkedStep::Answer answer = swapper->answer();
        swapper->finish();
        EXPECT_EQ(answer.code, 0) << answer.text.toStdString();
        EXPECT_GT(answer.text.toInt(), 0) << "the member put no link in place";
    }
    ::close(stop[0]);
    // What the member changed while it was copied leaves the move incomplete,
    // said so, with no settings written; once the member stopped, the
    // installer's line run again (and the lines after it) finishes it.
    if (!ran) {
        EXPECT_TRUE(output.contains(q("A mudança NÃO está completa"))) << output.toStdString();
        EXPECT_TRUE(output.contains(q("Falta: remessas/")) || output.contains(q("Falta: pessoal/")))
            << output.toStdString();
        EXPECT_FALSE(QFileInfo::exists(scratch.program() + q("/Quintavela.cfg")));
        const qsizetype installer =
            moving.indexOf(*std::find_if(moving.cbegin(), moving.cend(), [](const QString &line) {
                return line.contains(q("quintavela-instalar"));
            }));
        QString again;
        ran = runScript(moving.mid(installer), scratch, accounts.group(), &again);
        output += u'\n' + again;
    }
    // Root's file and folder outside are as they were, however the script ended.
    EXPECT_EQ(stateOf(secret).toStdString(), secretBefore.toStdString());
    EXPECT_EQ(stateOf(secretFolder).toStdString(), secretFolderBefore.toStdString());
    EXPECT_EQ(stateOf(target).toStdString(), targetBefore.toStdString());
    ASSERT_TRUE(ran) << output.toStdString();
    const QString program = scratch.program();
    const QString data = scratch.data();

    // Every file of the month arrives with its bytes, the office's alone;
    // what was planted is left out, and said so.
    for (const auto &[name, bytes] : month) {
        SCOPED_TRACE(name.toStdString());
        QFile copy(data + u'/' + name);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_TRUE(copy.readAll() == bytes);
    }
    for (const char *planted : {"Con002.mdb", "SANTR002.TXT", "Con004.mdb", "platforms/Con003.mdb",
                                "Matrix.mdb", "quintavela", "Recibo.rpt", "Quintavela.cfg"}) {
        struct stat st;
        EXPECT_NE(::lstat(QFile::encodeName(data + u'/' + q(planted)).constData(), &st), 0)
            << planted;
    }
    EXPECT_TRUE(output.contains(q("Deixado de fora: Con002.mdb (o nome é um atalho")))
        << output.toStdString();
    EXPECT_TRUE(output.contains(q("Copiado: remessas/SANTR003.TXT"))) << output.toStdString();
    // Nothing of root's reached the office through a link.
    const std::function<QStringList(const QString &)> leaked = [&](const QString &folder) {
        QStringList found;
        for (const QString &name : qvtest::otherEntries(folder, {})) {
            const QString path = folder + u'/' + name;
            QFile f(path);
            if (QFileInfo(path).isDir())
                found << (name == q("dentro") ? QStringList{path} : leaked(path));
            else if (name == q("dentro")
                     || (f.open(QIODevice::ReadOnly) && f.readAll().contains("segredo de root")))
                found << path;
        }
        return found;
    };
    EXPECT_EQ(leaked(data).join(q(", ")).toStdString(), "");
    EXPECT_EQ(notTheOffices(data, officeGid).join(q(", ")).toStdString(), "");
    EXPECT_EQ(readByOutsider(*fora, data).toStdString(), "");
    // The earlier folder is left aside as it stood.
    EXPECT_TRUE(QFileInfo::exists(old + q(".antiga/Con001.mdb")));

    // Each member starts with the earlier settings kept, the data folder's
    // name and the company given now; and writes in the data folder.
    for (const Account *member : {&*ana, &*bia}) {
        SCOPED_TRACE(member->name.toStdString());
        EXPECT_EQ(asAccount(*member, 022,
                            [&] {
                                QString why;
                                if (!Confere_Pasta_Programa(program, &why))
                                    return why;
                                const auto i =
                                    Instalacao::carrega(program + q("/Quintavela.cfg"), &why);
                                if (!i)
                                    return why;
                                QStringList wrong;
                                if (i->pastaDados != data)
                                    wrong << q("pasta de dados: ") + i->pastaDados;
                                if (i->usuarioReabertura != 42)
                                    wrong << q("usuário: %1").arg(i->usuarioReabertura);
                                if (i->pastaImpressao != scratch.base() + q("/impressao"))
                                    wrong << q("impressão: ") + i->pastaImpressao;
                                if (i->dataMinima != QDate(2000, 1, 1)
                                    || i->dataMaxima != QDate(2030, 12, 31))
                                    wrong << q("datas");
                                if (i->adminLogin != q("chefe")
                                    || i->empresa.trimmed() != q("Administradora Escritório"))
                                    wrong << q("administrador: ") + i->adminLogin;
                                return wrong.join(q(", "));
                            })
                      .toStdString(),
                  "");
        EXPECT_EQ(asAccount(*member, 022,
                            [&] {
                                const QString novo =
                                    data + q("/remessas/SANTR004") + member->name + q(".TXT");
                                const int fd =
                                    ::open(QFile::encodeName(novo).constData(),
                                           O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                                if (fd < 0)
                                    return q("criar em remessas: %1").arg(errno);
                                ::close(fd);
                                return writeRow(data + q("/Con001.mdb"));
                            })
                      .toStdString(),
                  "");
    }
    EXPECT_TRUE(Confere_Pasta_Programa(program, &erro)) << erro.toStdString();
    EXPECT_FALSE(QFileInfo::exists(program + q("/Con001.mdb")));
}

namespace {

// The real program and installer copied into a folder of the test's own, of
// the mode given (the folder above is the test's private one, where programs
// run whatever the temporary folder allows).
struct CopiedProgram
{
    explicit CopiedProgram(mode_t mode)
    {
        folder = dir.filePath(q("programa"));
        ok = dir.isValid() && ::mkdir(QFile::encodeName(folder).constData(), 0700) == 0
             && QFile::copy(q(QV_PROGRAM), folder + q("/quintavela"))
             && QFile::copy(q(QV_INSTALLER), folder + q("/quintavela-instalar"))
             && ::chmod(QFile::encodeName(folder).constData(), mode) == 0;
    }
    ~CopiedProgram() { ::chmod(QFile::encodeName(folder).constData(), 0700); }
    qvtest::RunnableFolder dir;
    QString folder;
    bool ok = false;
};

// Settings written in the program folder as the unattended installation
// writes them, naming the data folder (none: the program folder); the
// failure, in words.
QString settingsIn(const QString &program, const QString &dados)
{
    Instalacao i;
    i.empresa = q("Administradora Exemplo");
    i.adminLogin = q("chefe");
    i.adminSenha = Transforma_Mestre(q("segredo-teste1"));
    i.dataMinima = Instalacao::dataMinimaPadrao();
    i.dataMaxima = Instalacao::dataMaximaPadrao();
    i.pastaDados = dados;
    QString erro;
    i.grava(program + q("/Quintavela.cfg"), &erro);
    return erro;
}

QProcessEnvironment programEnvironment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(q("QT_QPA_PLATFORM"), q("offscreen"));
    env.insert(q("HOME"), home);
    env.insert(q("XDG_CONFIG_HOME"), home + q("/.config"));
    env.insert(q("QV_EMPRESA"), q("Administradora Exemplo"));
    env.insert(q("QV_ADMIN_LOGIN"), q("chefe"));
    env.insert(q("QV_ADMIN_SENHA"), q("segredo-teste1"));
    return env;
}

// The program started from the folder (by the account a child modifier makes
// it, if any): what it says on its error output once that holds one of
// `awaited`, or all it said before it ended; it is then ended (its box of a
// fatal error waits for an answer offscreen).
QString programSays(const QString &folder, const QStringList &awaited, QProcessEnvironment env,
                    const std::function<void()> &asAccount = {})
{
    QProcess p;
    p.setProcessEnvironment(env);
    if (asAccount)
        p.setChildProcessModifier(asAccount);
    p.start(folder + q("/quintavela"), {});
    if (!p.waitForStarted(60000))
        return q("não iniciou");
    QString said;
    // Its end without the words is told by what it said.
    (void)QTest::qWaitFor(
        [&] {
            said += QString::fromLocal8Bit(p.readAllStandardError());
            return std::any_of(awaited.cbegin(), awaited.cend(),
                               [&](const QString &w) { return said.contains(w); })
                   || p.state() != QProcess::Running;
        },
        qvtest::kEventWaitMs);
    p.kill();
    p.waitForFinished(60000);
    return said + QString::fromLocal8Bit(p.readAllStandardError());
}

} // namespace

// Started from a folder every account may write, the program and the
// installer refuse in words, naming the folder; the installer writes no
// settings. From the same folder made the owner's alone, the installer runs.
TEST(OfficeFolder, TheProgramRefusesToStartFromAFolderAnotherAccountMayWrite)
{
    CopiedProgram copy(0777);
    ASSERT_TRUE(copy.ok);
    QTemporaryDir home;
    const QString refusal =
        QStringLiteral("A pasta %1 pode ser alterada por qualquer conta do computador.")
            .arg(copy.folder);
    const QString said = programSays(copy.folder, {q("O programa não será iniciado.")},
                                     programEnvironment(home.path()));
    EXPECT_TRUE(said.contains(refusal)) << said.toStdString();

    const auto install = [&] {
        QProcess p;
        p.setProcessEnvironment(programEnvironment(home.path()));
        p.start(copy.folder + q("/quintavela-instalar"), {});
        p.closeWriteChannel();
        EXPECT_TRUE(p.waitForFinished(60000));
        return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardError()));
    };
    const auto [code, told] = install();
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(told.contains(refusal)) << told.toStdString();
    EXPECT_FALSE(QFileInfo::exists(copy.folder + q("/Quintavela.cfg")));

    ASSERT_EQ(::chmod(QFile::encodeName(copy.folder).constData(), 0755), 0);
    const auto [again, toldAgain] = install();
    EXPECT_EQ(again, 0) << toldAgain.toStdString();
    EXPECT_TRUE(QFileInfo::exists(copy.folder + q("/Quintavela.cfg")));
}

// Plugin folders beside the program are never searched: the toolkit, asked
// to tell where it looks for plugins, names the system's folder and not the
// program's.
TEST(OfficeFolder, TheProgramLoadsNoPluginFromBesideItself)
{
    CopiedProgram copy(0755);
    ASSERT_TRUE(copy.ok);
    for (const char *plugins : {"platforms", "sqldrivers", "imageformats"})
        ASSERT_TRUE(QDir(copy.folder).mkpath(q(plugins)));
    QTemporaryDir home;
    QProcessEnvironment env = programEnvironment(home.path());
    env.insert(q("QT_DEBUG_PLUGINS"), q("1"));
    // No settings: the program stops at its first message, after the toolkit started.
    const QString said = programSays(copy.folder, {q("Quintavela.cfg")}, env);
    ASSERT_TRUE(said.contains(q("Quintavela.cfg"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QLibraryInfo::path(QLibraryInfo::PluginsPath) + q("/platforms")))
        << said.toStdString();
    EXPECT_FALSE(said.contains(copy.folder + q("/platforms"))) << said.toStdString();
    EXPECT_FALSE(said.contains(copy.folder + q("/sqldrivers"))) << said.toStdString();
}

namespace {

// The environment with the probe put ahead of the executable: it tells, on
// the error output, where the toolkit looks for plugins once it started and
// the plugin variable the processes it starts would inherit.
QProcessEnvironment withProbe(QProcessEnvironment env)
{
    env.insert(q("LD_PRELOAD"), q(QV_SONDA));
    // The sanitizers' runtime need not come first: the probe goes ahead of it.
    const QString asan = env.value(q("ASAN_OPTIONS"));
    env.insert(q("ASAN_OPTIONS"),
               (asan.isEmpty() ? QString() : asan + u':') + q("verify_asan_link_order=0"));
    return env;
}

const QString probe = QStringLiteral("qvtest-sonda: ");

// What the probe told: the toolkit's plugin folders and its variable.
std::pair<QString, QString> probeTold(const QString &said)
{
    const QRegularExpressionMatch m =
        QRegularExpression(probe + q("plugins=(\\S*) QT_PLUGIN_PATH=(\\S*)\\n")).match(said);
    if (!m.hasMatch())
        return {q("(a sonda nada disse)"), QString()};
    return {m.captured(1), m.captured(2)};
}

// The installer run to its end: its exit code and what it said on its error
// output.
std::pair<int, QString> installerSays(const QString &folder, const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(folder + q("/quintavela-instalar"), {});
    p.closeWriteChannel();
    if (!p.waitForFinished(qvtest::kEventWaitMs)) {
        p.kill();
        p.waitForFinished(60000);
        return {-1, q("não terminou")};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardError())};
}

struct ToolkitStart
{
    const char *name;
    bool installer;
    const char *pluginVariable; // null: not set
};

const ToolkitStart toolkitStarts[] = {
    {"program", false, nullptr},
    {"program_with_plugin_variable", false, "/usr/lib/qvtest-plugins-do-operador"},
    {"installer", true, nullptr},
    {"installer_with_plugin_variable", true, "/usr/lib/qvtest-plugins-do-operador"},
};

class ToolkitOfTheProgram : public ::testing::TestWithParam<ToolkitStart>
{
};

} // namespace

// Once the toolkit started, in the program (at its first box) and in the
// installer (at its end), plugins are looked for in the system's folder
// alone, and the plugin variable the processes they start inherit is the
// one they were given.
TEST_P(ToolkitOfTheProgram, LooksForPluginsInTheSystemsFolderAloneAndKeepsItsVariable)
{
    const ToolkitStart &c = GetParam();
    CopiedProgram copy(0755);
    ASSERT_TRUE(copy.ok);
    QTemporaryDir home;
    QProcessEnvironment env = withProbe(programEnvironment(home.path()));
    env.remove(q("QT_PLUGIN_PATH"));
    if (c.pluginVariable)
        env.insert(q("QT_PLUGIN_PATH"), q(c.pluginVariable));
    QString said;
    if (c.installer) {
        const auto [code, told] = installerSays(copy.folder, env);
        EXPECT_EQ(code, 0) << told.toStdString();
        said = told;
    } else {
        // No settings: the program stops at its first box, its start over.
        said = programSays(copy.folder, {probe}, env);
        EXPECT_TRUE(said.contains(q("Quintavela.cfg"))) << said.toStdString();
    }
    const auto [plugins, variable] = probeTold(said);
    EXPECT_EQ(plugins.toStdString(), QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString())
        << said.toStdString();
    EXPECT_EQ(variable.toStdString(), c.pluginVariable ? c.pluginVariable : "(nenhuma)")
        << said.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Executables, ToolkitOfTheProgram, ::testing::ValuesIn(toolkitStarts),
                         [](const auto &info) { return std::string(info.param.name); });

namespace {

class ToolkitSettingsBesideTheProgram : public ::testing::TestWithParam<const char *>
{
};

} // namespace

// The toolkit's settings file beside the program, which the office's group
// may write (a clerk joined it as the README says) and which points the
// plugins at a folder of the clerk's: the program and the installer refuse,
// naming the file and the clerk, and the file is never opened, neither
// before the refusal nor by the toolkit started to show it.
TEST_P(ToolkitSettingsBesideTheProgram, TheGroupMayWriteIsRefusedAndNeverRead)
{
    const QString name = q(GetParam());
    if (const QString why = whyNoRecipe(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    Accounts accounts;
    ASSERT_TRUE(accounts.undoGroup()) << qvtest::Aftercare::whyNot().toStdString();
    QString output;
    const std::optional<Account> clerk = accounts.add(q("a"), &output);
    ASSERT_TRUE(clerk) << output.toStdString();
    ASSERT_TRUE(runLine(
        QStringLiteral("groupadd %1 && usermod -aG %1 %2").arg(accounts.group(), clerk->name),
        &output))
        << output.toStdString();
    const group *office = ::getgrnam(QFile::encodeName(accounts.group()).constData());
    ASSERT_NE(office, nullptr);
    const gid_t officeGid = office->gr_gid;

    CopiedProgram copy(0755);
    ASSERT_TRUE(copy.ok);
    const QString clerksPlugins = copy.dir.filePath(q("plugins-da-conta"));
    ASSERT_TRUE(QDir().mkpath(clerksPlugins + q("/platforms")));
    const QString settings = copy.folder + u'/' + name;
    const int fd = qvtest::createNewFile(settings);
    ASSERT_GE(fd, 0) << errno;
    const QByteArray text = "[Paths]\nPlugins=" + QFile::encodeName(clerksPlugins) + "\n";
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size()
                         && ::fchown(fd, uid_t(-1), officeGid) == 0 && ::fchmod(fd, 0664) == 0;
    ::close(fd);
    ASSERT_TRUE(written) << errno;

    const int events = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(events, 0) << errno;
    ASSERT_GE(::inotify_add_watch(events, QFile::encodeName(copy.folder).constData(),
                                  IN_OPEN | IN_ACCESS),
              0)
        << errno;

    const QString refusal = QStringLiteral("O arquivo %1 pode ser alterado pelo grupo %2 "
                                           "(membros: %3).")
                                .arg(settings, accounts.group(), clerk->name);
    QTemporaryDir home;
    const QProcessEnvironment env = withProbe(programEnvironment(home.path()));
    // The box shown (the probe told from its loop): the toolkit's start is over.
    const QString said = programSays(copy.folder, {probe}, env);
    EXPECT_TRUE(said.contains(refusal)) << said.toStdString();
    // Told before the toolkit started.
    const qsizetype started = said.indexOf(q("qvtest-sonda-toolkit-iniciado\n"));
    EXPECT_GE(started, 0) << said.toStdString();
    EXPECT_LT(said.indexOf(refusal), started) << said.toStdString();
    EXPECT_TRUE(said.contains(probe))
        << "the toolkit never showed the refusal: " << said.toStdString();
    const auto [code, told] = installerSays(copy.folder, env);
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(told.contains(refusal)) << told.toStdString();
    // The installer refuses before its toolkit object is made.
    EXPECT_FALSE(told.contains(q("qvtest-sonda-toolkit-iniciado"))) << told.toStdString();
    EXPECT_FALSE(QFileInfo::exists(copy.folder + q("/Quintavela.cfg")));

    QStringList opened;
    alignas(inotify_event) char buffer[64 * 1024];
    for (ssize_t n; (n = ::read(events, buffer, sizeof buffer)) > 0;)
        for (ssize_t at = 0; at < n;) {
            const auto *e = reinterpret_cast<const inotify_event *>(buffer + at);
            at += ssize_t(sizeof(inotify_event) + e->len);
            if (e->len > 0)
                opened << QString::fromLocal8Bit(e->name);
        }
    ::close(events);
    EXPECT_TRUE(opened.contains(q("quintavela"))) << "no open was seen in the folder";
    EXPECT_FALSE(opened.contains(q("qt.conf")) || opened.contains(q("qt6.conf")))
        << opened.join(u' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Files, ToolkitSettingsBesideTheProgram,
                         ::testing::Values("qt.conf", "qt6.conf"), [](const auto &info) {
                             return std::string(info.param) == "qt.conf" ? std::string("qt_conf")
                                                                         : std::string("qt6_conf");
                         });

namespace {

// How the program ended, its boxes answered as Enter answers them: its exit
// status (-1: it did not end by itself within the suite's bound), all it
// said on its error output, and how long after the toolkit started it said
// the words awaited (-1: never).
struct Ending
{
    int status = -1;
    QString said;
    qint64 toldAfterMs = -1;
};

// The program started from the folder (by the account a child modifier makes
// it, if any) with the box answerer put ahead of it (`answerer`, a copy the
// account may read), run to its end.
Ending programEnds(const QString &folder, const QString &awaited, QProcessEnvironment env,
                   const QString &answerer, const std::function<void()> &asAccount = {})
{
    env.insert(q("LD_PRELOAD"), answerer);
    // The sanitizers' runtime need not come first: the answerer goes ahead of it.
    const QString asan = env.value(q("ASAN_OPTIONS"));
    env.insert(q("ASAN_OPTIONS"),
               (asan.isEmpty() ? QString() : asan + u':') + q("verify_asan_link_order=0"));
    QProcess p;
    p.setProcessEnvironment(env);
    if (asAccount)
        p.setChildProcessModifier(asAccount);
    p.start(folder + q("/quintavela"), {});
    Ending e;
    if (!p.waitForStarted(60000)) {
        e.said = q("não iniciou");
        return e;
    }
    const QString started = q("qvtest-caixas-iniciado");
    QElapsedTimer clock;
    bool toolkit = false;
    const bool ended = QTest::qWaitFor(
        [&] {
            e.said += QString::fromLocal8Bit(p.readAllStandardError());
            if (!toolkit && e.said.contains(started)) {
                toolkit = true;
                clock.start();
            }
            if (toolkit && e.toldAfterMs < 0 && e.said.contains(awaited))
                e.toldAfterMs = clock.elapsed();
            return p.state() == QProcess::NotRunning;
        },
        qvtest::kEventWaitMs);
    if (!ended) {
        p.kill();
        p.waitForFinished(60000);
    } else if (p.exitStatus() == QProcess::NormalExit) {
        e.status = p.exitCode();
    }
    e.said += QString::fromLocal8Bit(p.readAllStandardError());
    if (toolkit && e.toldAfterMs < 0 && e.said.contains(awaited))
        e.toldAfterMs = clock.elapsed();
    return e;
}

// The box answerer copied where every account may read it: the build may lie
// in a folder only root enters.
QString answererIn(const QString &folder)
{
    const QString copy = folder + q("/responde-caixas.so");
    if (!QFile::copy(q(QV_BOX_ANSWERER), copy)
        || ::chmod(QFile::encodeName(copy).constData(), 0644) != 0)
        return {};
    return copy;
}

// The real program started from the office's program folder by an account
// as it is logged in now (its groups given), run to its end.
Ending stationEnds(const Account &a, const std::vector<gid_t> &groups, const QString &program,
                   const QString &home, const QString &answerer, const QString &awaited)
{
    const uid_t uid = a.uid;
    const gid_t gid = a.gid;
    return programEnds(program, awaited, programEnvironment(home), answerer, [uid, gid, &groups] {
        if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(gid) != 0
            || ::setuid(uid) != 0)
            ::_exit(126);
    });
}

// An office made by the README's recipe for its stations to start: its
// accounts and folders, the settings and the system database's names, a
// home for the accounts, the box answerer where they may read it, and the
// office's group.
struct StationsOffice
{
    Office made;
    QString program, data, cfg, system, home, answerer;
    gid_t officeGid = 0;
};

void makeStationsOffice(StationsOffice &o)
{
    const QStringList commands = officeCommands();
    ASSERT_FALSE(commands.isEmpty()) << "the README's section has no commands";
    ASSERT_NO_FATAL_FAILURE(makeOffice(o.made));
    auto &[accounts, ana, bia, fora, scratch] = o.made;
    ASSERT_EQ(runRecipe(commands, scratch, accounts.group(), {ana->name, bia->name}).toStdString(),
              "");
    o.program = scratch.program();
    o.data = scratch.data();
    o.cfg = o.program + q("/Quintavela.cfg");
    o.system = o.data + q("/Con000.mdb");
    o.home = scratch.base() + q("/casa");
    ASSERT_EQ(::mkdir(QFile::encodeName(o.home).constData(), 0700), 0);
    ASSERT_EQ(::chown(QFile::encodeName(o.home).constData(), ana->uid, ana->gid), 0);
    o.answerer = answererIn(scratch.base());
    ASSERT_FALSE(o.answerer.isEmpty());
    const group *office = ::getgrnam(QFile::encodeName(accounts.group()).constData());
    ASSERT_NE(office, nullptr);
    o.officeGid = office->gr_gid;
}

} // namespace

// A station of the office whose data folder or settings it cannot use says
// why in words that fit its case, asks nothing (never whether this is a first
// installation) and ends with a failing status: a folder missing, a file, a
// link leading nowhere or in a loop; a folder of another account's private
// group, or of the office's group with a mode that shuts the group out; the
// settings still root's, or of the office's group for an account outside it
// or added to it since it logged in; a system database it may not open. Its
// group is called the office's only where it is, and the advice is the cure
// for this account. With the office's empty data folder the question is
// asked, and "Não" ends the program plainly.
TEST(OfficeFolder, AStationWhoseDataFolderCannotBeUsedSaysSoByNameAndAsksNothing)
{
    if (const QString why = whyNoRecipe(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    StationsOffice o;
    ASSERT_NO_FATAL_FAILURE(makeStationsOffice(o));
    auto &[accounts, ana, bia, fora, scratch] = o.made;
    const QString &program = o.program, &data = o.data, &cfg = o.cfg, &system = o.system;
    const QString &home = o.home, &answerer = o.answerer;
    const gid_t officeGid = o.officeGid;
    const QByteArray dataName = QFile::encodeName(data);
    const QString aside = scratch.base() + q("/dados-guardados");
    ASSERT_EQ(::rename(dataName.constData(), QFile::encodeName(aside).constData()), 0);
    const QByteArray cfgName = QFile::encodeName(cfg);

    const QString question = q("Trata-se da primeira instalação ?");
    const QString ended = q("Sistema Encerrado !");
    const std::vector<gid_t> groups = loggedIn(*ana).groups;
    // Added to the group but not logged in since: its groups are those of before.
    std::vector<gid_t> before;
    std::copy_if(groups.cbegin(), groups.cend(), std::back_inserter(before),
                 [&](gid_t g) { return g != officeGid; });
    const std::vector<gid_t> outside = loggedIn(*fora).groups;
    const auto putBack = [&] {
        return ::rename(QFile::encodeName(aside).constData(), dataName.constData()) == 0;
    };
    const QString settingsClosed =
        QStringLiteral("O arquivo de configuração %1 não pode ser lido por esta conta: só o lê "
                       "quem é do grupo ")
            .arg(cfg);
    const struct
    {
        const char *name;
        std::function<bool()> make;
        const Account &account;
        const std::vector<gid_t> &groups;
        QString said;
        // Undone after the run, so the next case meets the recipe's office.
        std::function<bool()> undo;
    } cases[] = {
        {"missing", [] { return true; }, *ana, groups,
         QStringLiteral("A pasta de dados %1 não existe.").arg(data), [] { return true; }},
        {"a file",
         [&] {
             const int fd = qvtest::createNewFile(data);
             return fd >= 0 && ::close(fd) == 0;
         },
         *ana, groups, QStringLiteral("A pasta de dados %1 não é uma pasta.").arg(data),
         [&] { return ::unlink(dataName.constData()) == 0; }},
        {"a link leading nowhere", [&] { return ::symlink("sumiu", dataName.constData()) == 0; },
         *ana, groups,
         QStringLiteral("A pasta de dados %1 é um atalho (link) que não leva a lugar nenhum: "
                        "sumiu não existe.")
             .arg(data),
         [&] { return ::unlink(dataName.constData()) == 0; }},
        {"a link in a loop", [&] { return ::symlink("dados", dataName.constData()) == 0; }, *ana,
         groups,
         QStringLiteral("A pasta de dados %1 é um atalho (link) em laço: seguido, ele volta "
                        "sempre a um atalho e nunca chega a uma pasta.")
             .arg(data),
         [&] { return ::unlink(dataName.constData()) == 0; }},
        {"another account's private folder",
         [&] {
             return putBack() && ::chown(dataName.constData(), bia->uid, bia->gid) == 0
                    && ::chmod(dataName.constData(), 0700) == 0;
         },
         *ana, groups,
         QStringLiteral("A pasta de dados %1 está fechada para esta conta: ela precisa ler, "
                        "gravar e entrar na pasta, que é do grupo %2, o grupo pessoal da conta "
                        "%2, que não é o grupo do escritório. Já o arquivo de configuração %4 é "
                        "do grupo %3; os dois devem ser do grupo do escritório. O administrador "
                        "do sistema dá a pasta ao grupo do arquivo de configuração, como diz o "
                        "README (install -d -o root -g %3 -m 02770 %1).")
             .arg(data, bia->name, accounts.group(), cfg),
         [&] {
             return ::chown(dataName.constData(), 0, officeGid) == 0
                    && ::chmod(dataName.constData(), 02770) == 0;
         }},
        {"the office's folder shut to its group",
         [&] { return ::chmod(dataName.constData(), 0750) == 0; }, *ana, groups,
         QStringLiteral("A pasta de dados %1 está fechada para esta conta: ela precisa ler, "
                        "gravar e entrar na pasta, que é do grupo %2 (o grupo do escritório). "
                        "Esta conta é do grupo, mas o modo da pasta, 0750, não deixa o grupo "
                        "ler, gravar e entrar nela: o administrador do sistema lhe dá o modo "
                        "02770, como diz o README (chmod 02770 %1).")
             .arg(data, accounts.group()),
         [&] { return ::chmod(dataName.constData(), 02770) == 0; }},
        {"the settings left root's", [&] { return ::chown(cfgName.constData(), 0, 0) == 0; }, *ana,
         groups,
         settingsClosed
             + QStringLiteral("root, que não é o grupo do escritório. O administrador do sistema "
                              "dá o arquivo ao grupo do escritório, o da pasta de dados, como diz "
                              "o README (chgrp --reference=\"$(sed -n 's/^pasta_dados=//p' %1 | "
                              "grep . || dirname %1)\" %1).")
                   .arg(cfg),
         [&] { return ::chown(cfgName.constData(), 0, officeGid) == 0; }},
        {"an account outside the office", [] { return true; }, *fora, outside,
         settingsClosed
             + QStringLiteral("%1. Esta conta não é do grupo: se esse for o grupo do escritório, "
                              "o da pasta de dados, o administrador do sistema a inclui nele, como "
                              "diz o README (usermod -aG %1 %2), e ela entra no sistema de novo; "
                              "se não for, ele dá o arquivo ao grupo da pasta de dados (chgrp "
                              "--reference=\"$(sed -n 's/^pasta_dados=//p' %3 | grep . || dirname "
                              "%3)\" %3).")
                   .arg(accounts.group(), fora->name, cfg),
         [] { return true; }},
        {"an account added since it logged in", [] { return true; }, *ana, before,
         settingsClosed
             + QStringLiteral("%1. Esta conta já consta do grupo, mas não nesta sessão. ")
                   .arg(accounts.group())
             + db::newMemberAdvice(),
         [] { return true; }},
        {"a system database shut to the group",
         [&] {
             const int fd = qvtest::createNewFile(system);
             return fd >= 0 && ::fchown(fd, 0, officeGid) == 0 && ::fchmod(fd, 0600) == 0
                    && ::close(fd) == 0;
         },
         *ana, groups,
         QStringLiteral("Não foi possível abrir o banco de dados %1: esta conta precisa lê-lo e "
                        "gravá-lo, e ele é do grupo %2 (o grupo do escritório). Esta conta é do "
                        "grupo, mas o modo do arquivo, 0600, não deixa o grupo lê-lo e "
                        "gravá-lo: o administrador do sistema lhe dá o modo 0660, como diz o "
                        "README (chmod 0660 %1).")
             .arg(system, accounts.group()),
         [&] { return ::unlink(QFile::encodeName(system).constData()) == 0; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.make());
        const Ending e = stationEnds(c.account, c.groups, program, home, answerer, ended);
        EXPECT_TRUE(e.said.contains(c.said)) << e.said.toStdString();
        EXPECT_FALSE(e.said.contains(question)) << e.said.toStdString();
        EXPECT_EQ(e.status, 1) << e.said.toStdString();
        ASSERT_TRUE(c.undo());
    }
    EXPECT_FALSE(QFileInfo::exists(program + q("/Con000.mdb")));
    EXPECT_EQ(qvtest::otherEntries(data, {}).join(u' ').toStdString(), "");

    // The office's own empty data folder: the question, and "Não" (its
    // default button) a plain end.
    const Ending asked = stationEnds(*ana, groups, program, home, answerer, question);
    EXPECT_TRUE(asked.said.contains(question)) << asked.said.toStdString();
    EXPECT_FALSE(asked.said.contains(ended)) << asked.said.toStdString();
    EXPECT_EQ(asked.status, 0) << asked.said.toStdString();
    EXPECT_EQ(qvtest::otherEntries(data, {}).join(u' ').toStdString(), "");
}

namespace {

// What the box answerer told of a box the program showed (each text as
// onOneLine gives it).
struct ToldBox
{
    QString text;
    QString copied;
    QStringList lines;
    QString fits;
};

QList<ToldBox> boxesTold(const QString &said)
{
    QList<ToldBox> boxes;
    const QString lead = q("qvtest-caixa-");
    for (const QString &line : said.split(u'\n')) {
        if (!line.startsWith(lead))
            continue;
        const qsizetype colon = line.indexOf(u':');
        const QString what = line.mid(lead.size(), colon - lead.size());
        const QString value = line.mid(colon + 1);
        if (what == q("texto"))
            boxes << ToldBox{value, {}, {}, {}};
        else if (boxes.isEmpty())
            continue;
        else if (what == q("copiado"))
            boxes.last().copied = value;
        else if (what == q("linha"))
            boxes.last().lines << value;
        else if (what == q("cabe"))
            boxes.last().fits = value;
    }
    return boxes;
}

// The command lines the words give, each as written between the parentheses
// that hold it.
QStringList commandLinesIn(const QString &words)
{
    static const QRegularExpression start(
        q("\\((?=(?:install|chgrp|chmod|usermod|groupadd|getfacl|setfacl) )"));
    QStringList lines;
    for (auto it = start.globalMatch(words); it.hasNext();) {
        const qsizetype from = it.next().capturedEnd();
        int depth = 1;
        bool quoted = false;
        for (qsizetype at = from; at < words.size(); ++at) {
            const QChar c = words.at(at);
            if (c == u'\'')
                quoted = !quoted;
            else if (!quoted && c == u'(')
                ++depth;
            else if (!quoted && c == u')' && --depth == 0) {
                lines << words.mid(from, at - from);
                break;
            }
        }
    }
    return lines;
}

// The group the settings and the data folder both have, where an office may
// work in it: the only one the words may call the office's.
QString officeNow(const QString &cfg, const QString &data)
{
    struct stat settings, folder;
    if (::stat(QFile::encodeName(cfg).constData(), &settings) != 0
        || ::stat(QFile::encodeName(data).constData(), &folder) != 0
        || settings.st_gid != folder.st_gid || !db::mayBeTheOffices(settings.st_gid))
        return {};
    return db::groupName(settings.st_gid);
}

// What no start may say, in words: a box shown otherwise than its text or
// copied otherwise, a line split inside a character or past the box's edge,
// a group called the office's that is not, an account told to join a group
// that is an account's own, a command line the shell cannot read.
QStringList wrongWords(const Ending &e, const QString &office)
{
    QStringList wrong;
    static const QRegularExpression half(q("\\\\ud[89a-f][0-9a-f]{2}"));
    static const QRegularExpression called(q("(\\S+) \\(o grupo do escritório\\)|grupo do "
                                             "escritório \\(([^)]+)\\)"));
    static const QRegularExpression joins(q("usermod -aG (\\S+) "));
    for (const ToldBox &box : boxesTold(e.said)) {
        if (box.copied != box.text)
            wrong << q("copiado: ") + box.copied;
        if (box.fits != q("sim"))
            wrong << q("linhas fora da caixa: ") + box.lines.join(u'|');
        for (const QString &line : box.lines)
            if (line.contains(half))
                wrong << q("caractere partido: ") + line;
        for (auto it = called.globalMatch(box.text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString name = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
            if (name != office)
                wrong << q("chamado do escritório: ") + name;
        }
        for (auto it = joins.globalMatch(box.text); it.hasNext();) {
            const QString name = it.next().captured(1);
            const group *g = ::getgrnam(QFile::encodeName(name).constData());
            if (g && !db::privateGroupOf(g->gr_gid).isEmpty())
                wrong << q("usermod num grupo pessoal: ") + name;
        }
        for (const QString &line : commandLinesIn(box.text)) {
            QString output;
            if (!runShell(q("sh -n -c ") + db::shellWord(line), &output))
                wrong << q("linha que o shell não lê: ") + line + u' ' + output;
        }
    }
    return wrong;
}

// A group number no group has, to stand for a group without a name.
gid_t namelessGroup()
{
    gid_t g = 39000;
    while (::getgrgid(g))
        ++g;
    return g;
}

} // namespace

// Where a station cannot start, every box tells it in words that fit the
// case, shown and copied as they are, and every command line it gives runs
// as written and cures it: the settings given to a clerk's own group by a
// slip, or the data folder's group differing from the settings' (never
// called the office's, nor anybody told to join such a group); the office's
// group without a name; a data folder not made yet, named with markup signs
// or with a long name of characters beyond 16 bits and combining accents;
// the system database root's and shut; a folder above the data folder
// closed. The lines given are run as root, as the administrator runs them,
// and the account starts again.
TEST(OfficeFolder, EveryLineAStationGivesRunsAsWrittenAndCuresItsCase)
{
    if (const QString why = whyNoRecipe(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    StationsOffice o;
    ASSERT_NO_FATAL_FAILURE(makeStationsOffice(o));
    auto &[accounts, ana, bia, fora, scratch] = o.made;
    const QString &program = o.program, &data = o.data, &cfg = o.cfg, &system = o.system;
    const QString &home = o.home, &answerer = o.answerer;
    const gid_t office = o.officeGid;
    const QByteArray cfgName = QFile::encodeName(cfg);
    const QString above = scratch.base() + q("/acima");
    const QString markup = scratch.base() + q("/<b>negrito</b>&amp;");
    const QString longName = scratch.base() + q("/Condomínio ") + QString(140, u'd') + q("e\u0301")
                             + QString(12, u'f') + q("\U0001F3E0") + QString(20, u'g')
                             + q("\U0001F3E0");
    const gid_t nameless = namelessGroup();
    // The groups the lines make, with the watcher's steps that remove them.
    std::vector<std::pair<QString, int>> groupsMade;
    // The data folder the settings name now.
    const auto dataNow = [&] {
        QString erro;
        const std::optional<Instalacao> i = Instalacao::carrega(cfg, &erro);
        return i ? i->pastaDados : QString();
    };
    // The settings naming another data folder, root's and the office's.
    const auto settingsNaming = [&](const QString &folder) {
        QString erro;
        std::optional<Instalacao> i = Instalacao::carrega(cfg, &erro);
        if (!i)
            return false;
        i->pastaDados = folder;
        return i->grava(cfg, &erro) && ::chown(cfgName.constData(), 0, office) == 0;
    };
    const auto chownTo = [](const QString &path, gid_t g) {
        return ::chown(QFile::encodeName(path).constData(), 0, g) == 0;
    };
    const QString ended = q("Sistema Encerrado !");
    const QString question = q("Trata-se da primeira instalação ?");
    const struct
    {
        const char *name;
        std::function<bool()> make;
        const Account &account;
        QStringList said;  // parts of the words
        QList<int> run;    // the lines run, by their order in the words (all where empty)
        int status;        // of the start again, after them
        QString saidAfter; // a part of its words
        std::function<bool()> undo;
    } cases[] = {
        {"the settings given to a clerk's own group",
         [&] { return chownTo(cfg, ana->gid); },
         *bia,
         {QStringLiteral("só o lê quem é do grupo %1, o grupo pessoal da conta %1, que não é o "
                         "grupo do escritório. O administrador do sistema dá o arquivo ao grupo do "
                         "escritório, o da pasta de dados, como diz o README (chgrp --reference=")
              .arg(ana->name)},
         {},
         0,
         question,
         [&] { return chownTo(cfg, office); }},
        {"the settings given to an outsider's own group",
         [&] { return chownTo(cfg, fora->gid); },
         *fora,
         {QStringLiteral("A pasta de dados %1 está fechada para esta conta: ela precisa ler, "
                         "gravar e entrar na pasta, que é do grupo %2. Já o arquivo de "
                         "configuração %3 é do grupo %4, o grupo pessoal da conta %4, que não é o "
                         "grupo do escritório; os dois devem ser do grupo do escritório. O "
                         "administrador do sistema dá o arquivo de configuração ao grupo da "
                         "pasta, como diz o README (chgrp %2 %3).")
              .arg(data, accounts.group(), cfg, fora->name)},
         {},
         1,
         QStringLiteral("Esta conta não é do grupo: se esse for o grupo do escritório, o da pasta "
                        "de dados, o administrador do sistema a inclui nele, como diz o README "
                        "(usermod -aG %1 %2), e ela entra no sistema de novo; se não for, ele dá "
                        "o arquivo ao grupo da pasta de dados (chgrp --reference=")
             .arg(accounts.group(), fora->name),
         [&] { return chownTo(cfg, office); }},
        {"the office's group without a name",
         [&] { return chownTo(cfg, nameless) && chownTo(data, nameless); },
         *ana,
         {QStringLiteral("só o lê quem é do grupo de número %1. Esta conta não é do grupo: se esse "
                         "for o grupo do escritório, o da pasta de dados, o administrador do "
                         "sistema a inclui nele, como diz o README (groupadd -g %1 ")
              .arg(nameless)},
         {0},
         0,
         question,
         [&] { return chownTo(cfg, office) && chownTo(data, office); }},
        {"a data folder named with markup, not made yet",
         [&] { return settingsNaming(markup); },
         *ana,
         {QStringLiteral("A pasta de dados %1 não existe. Se ela ainda não foi criada, o "
                         "administrador do sistema a cria como diz o README (install -d -o root "
                         "-g %2 -m 02770 '%1' && setfacl -d -m u::rwX,g::rwX,o::- '%1'); se ela "
                         "fica num compartilhamento, confira se ele está disponível nesta "
                         "estação.")
              .arg(markup, accounts.group())},
         {},
         0,
         question,
         [&] { return QDir(markup).removeRecursively() && settingsNaming(data); }},
        {"a long name of characters beyond 16 bits, not made yet",
         [&] { return settingsNaming(longName); },
         *ana,
         {QStringLiteral("A pasta de dados %1 não existe.").arg(longName)},
         {},
         0,
         question,
         [&] { return QDir(longName).removeRecursively() && settingsNaming(data); }},
        {"the system database root's and shut",
         [&] {
             QFile shipped(qvtest::appDir() + q("Razozoz.mdb"));
             const QByteArray bytes = shipped.open(QIODevice::ReadOnly) ? shipped.readAll() : "";
             const int fd = qvtest::createNewFile(system);
             const bool made =
                 fd >= 0 && ::fchown(fd, 0, 0) == 0 && ::fchmod(fd, 0600) == 0
                 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
             return ::close(fd) == 0 && made && !bytes.isEmpty();
         },
         *ana,
         {QStringLiteral("Não foi possível abrir o banco de dados %1: esta conta precisa lê-lo e "
                         "gravá-lo, e ele é do grupo root, e não do grupo do escritório (%2). O "
                         "administrador do sistema dá o arquivo ao grupo do escritório, com o "
                         "modo 0660, como diz o README (chgrp %2 %1 && chmod 0660 %1).")
              .arg(system, accounts.group())},
         {},
         0,
         q("qvtest-janela:"),
         [&] { return QFile::remove(system); }},
        {"a folder above the data folder closed",
         [&] {
             return ::mkdir(QFile::encodeName(above).constData(), 0700) == 0
                    && ::rename(QFile::encodeName(data).constData(),
                                QFile::encodeName(above + q("/dados")).constData())
                           == 0
                    && settingsNaming(above + q("/dados"));
         },
         *ana,
         {QStringLiteral("A pasta de dados %1/dados não pode ser alcançada por esta conta: a "
                         "pasta %1, acima dela, está fechada para esta conta, que precisa entrar "
                         "nela; ela é da conta root e do grupo root, com o modo 0700. Toda conta "
                         "deve poder entrar em cada pasta acima da pasta de dados: o "
                         "administrador do sistema lhe dá a entrada, como diz o README (chmod "
                         "a+x %1).")
              .arg(above)},
         {},
         0,
         question,
         [&] {
             return ::rename(QFile::encodeName(above + q("/dados")).constData(),
                             QFile::encodeName(data).constData())
                        == 0
                    && ::rmdir(QFile::encodeName(above).constData()) == 0 && settingsNaming(data);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.make());
        const Ending e =
            stationEnds(c.account, loggedIn(c.account).groups, program, home, answerer, ended);
        for (const QString &part : c.said)
            EXPECT_TRUE(e.said.contains(part)) << e.said.toStdString();
        EXPECT_EQ(e.status, 1) << e.said.toStdString();
        EXPECT_EQ(wrongWords(e, officeNow(cfg, dataNow())).join(u'\n').toStdString(), "");
        const QList<ToldBox> boxes = boxesTold(e.said);
        ASSERT_EQ(boxes.size(), 1) << e.said.toStdString();
        const QStringList lines = commandLinesIn(boxes.first().text);
        EXPECT_FALSE(lines.isEmpty()) << e.said.toStdString();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (!c.run.isEmpty() && !c.run.contains(int(i)))
                continue;
            // A group the line makes goes with the test, however it ends;
            // one of that name already there is never the test's to remove.
            static const QRegularExpression makes(q("groupadd -g \\d+ (\\S+)"));
            if (const auto m = makes.match(lines.at(i)); m.hasMatch()) {
                ASSERT_EQ(::getgrnam(QFile::encodeName(m.captured(1)).constData()), nullptr)
                    << m.captured(1).toStdString();
                const int step = qvtest::Aftercare::command({tool("groupdel"), m.captured(1)});
                ASSERT_GT(step, 0) << qvtest::Aftercare::whyNot().toStdString();
                groupsMade.emplace_back(m.captured(1), step);
            }
            QString output;
            // In a folder of the test's own: a line that is not read as
            // written makes nothing elsewhere.
            EXPECT_TRUE(runShell(lines.at(i), &output, scratch.base()))
                << lines.at(i).toStdString() << '\n'
                << output.toStdString();
        }
        // Cured, the account starts again, as it logs in now.
        const Ending again =
            stationEnds(c.account, loggedIn(c.account).groups, program, home, answerer, ended);
        EXPECT_TRUE(again.said.contains(c.saidAfter)) << again.said.toStdString();
        EXPECT_EQ(again.status, c.status) << again.said.toStdString();
        EXPECT_EQ(wrongWords(again, officeNow(cfg, dataNow())).join(u'\n').toStdString(), "");
        ASSERT_TRUE(c.undo());
    }
    // The groups the lines made go, and their members with them.
    for (const auto &[name, step] : groupsMade) {
        QString output;
        EXPECT_TRUE(runLine(q("groupdel ") + name, &output)) << output.toStdString();
        qvtest::Aftercare::done(step);
    }
}

// The real program whose data folder lies on a share that stopped answering
// says so by name within its bound, asks nothing, and ends with a failing
// status: the station never hangs with nothing on its screen. The words come
// within ten seconds of the toolkit's start, the few the program promises
// and a loaded machine's margin.
TEST(OfficeFolder, AStationWhoseDataShareStoppedAnsweringSaysSoByName)
{
    CopiedProgram copy(0755);
    ASSERT_TRUE(copy.ok);
    for (const char *name : {"Matrix.mdb", "Razozoz.mdb"})
        ASSERT_TRUE(QFile::copy(qvtest::appDir() + q(name), copy.folder + u'/' + q(name)));
    const int folderStep = qvtest::Aftercare::command(
        {qvtest::rm(), q("-rf"), q("--one-file-system"), copy.dir.path()});
    ASSERT_GT(folderStep, 0) << qvtest::Aftercare::whyNot().toStdString();
    {
        qvtest::StoppedMount mount(copy.dir.filePath(q("unidade")));
        if (!mount.whyNot().isEmpty())
            GTEST_SKIP() << "sem montagem FUSE parada: " << mount.whyNot().toStdString();
        const QString dados = mount.mountPoint() + q("/dados");
        ASSERT_EQ(settingsIn(copy.folder, dados).toStdString(), "");
        QTemporaryDir home;
        const QString told =
            QStringLiteral("A pasta de dados %1 não respondeu em 5 segundos: o compartilhamento "
                           "onde ela está parou de responder. Confira a rede ou o servidor do "
                           "escritório. Sistema Encerrado !")
                .arg(dados);
        const Ending e =
            programEnds(copy.folder, told, programEnvironment(home.path()), q(QV_BOX_ANSWERER));
        EXPECT_TRUE(e.said.contains(told)) << e.said.toStdString();
        EXPECT_GE(e.toldAfterMs, 0) << e.said.toStdString();
        EXPECT_LE(e.toldAfterMs, 10000) << e.said.toStdString();
        EXPECT_FALSE(e.said.contains(q("Trata-se da primeira instalação ?")))
            << e.said.toStdString();
        EXPECT_EQ(e.status, 1) << e.said.toStdString();
    }
    qvtest::Aftercare::done(folderStep);
}

// The first start makes the system database from the shipped one, which
// then goes where the program folder holds the data too and stays whole in
// the program folder of an office: never a file cut short. A shipped file
// emptied is told before the question, and nothing changes; once the system
// database is there, it is not looked at.
TEST(OfficeFolder, TheFirstStartLeavesTheShippedSystemDatabaseGoneOrWhole)
{
    QFile model(qvtest::appDir() + q("Razozoz.mdb"));
    ASSERT_TRUE(model.open(QIODevice::ReadOnly));
    const QByteArray shippedBytes = model.readAll();
    const struct
    {
        const char *name;
        bool apart;       // the data folder apart from the program's
        bool emptied;     // the shipped file of 0 bytes
        bool systemThere; // Con000.mdb made before
        int status;
        const char *said;    // a part of its words
        const char *shipped; // what the shipped file is then: "whole", "gone", "empty"
    } cases[] = {
        {"a single station", false, false, false, 0, "qvtest-janela:", "gone"},
        {"an office", true, false, false, 0, "qvtest-janela:", "whole"},
        {"a shipped file emptied", false, true, false, 1,
         "Con000.mdb não está presente no diretório, e Razozoz.mdb, que o substitui numa "
         "primeira instalação, não pode ser usado: o arquivo está vazio (0 bytes). Copie-o de "
         "novo da instalação do programa. Sistema Encerrado !",
         "empty"},
        {"a shipped file emptied after the first start", false, true, true, 0,
         "qvtest-janela:", "empty"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CopiedProgram copy(0700);
        ASSERT_TRUE(copy.ok);
        const QString shipped = copy.folder + q("/Razozoz.mdb");
        ASSERT_TRUE(
            QFile::copy(qvtest::appDir() + q("Matrix.mdb"), copy.folder + q("/Matrix.mdb")));
        ASSERT_TRUE(c.emptied ? qvtest::createNewFile(shipped) >= 0
                              : QFile::copy(model.fileName(), shipped));
        const QString data = c.apart ? copy.dir.filePath(q("dados")) : copy.folder;
        ASSERT_TRUE(!c.apart || ::mkdir(QFile::encodeName(data).constData(), 02770) == 0);
        ASSERT_TRUE(!c.systemThere || QFile::copy(model.fileName(), data + q("/Con000.mdb")));
        ASSERT_EQ(settingsIn(copy.folder, c.apart ? data : QString()).toStdString(), "");
        QTemporaryDir home;
        QProcessEnvironment env = programEnvironment(home.path());
        env.insert(q("QVTEST_CAIXAS_SIM"), q("1"));
        const Ending e = programEnds(copy.folder, q(c.said), env, q(QV_BOX_ANSWERER));
        EXPECT_TRUE(e.said.contains(q(c.said))) << e.said.toStdString();
        EXPECT_EQ(e.status, c.status) << e.said.toStdString();
        EXPECT_EQ(e.said.contains(q("Trata-se da primeira instalação ?")),
                  !c.emptied && !c.systemThere)
            << e.said.toStdString();
        QFile left(shipped);
        const QString now = !left.exists()                    ? q("gone")
                            : !left.open(QIODevice::ReadOnly) ? q("unreadable")
                            : left.size() == 0                ? q("empty")
                            : left.readAll() == shippedBytes  ? q("whole")
                                                              : q("changed");
        EXPECT_EQ(now.toStdString(), c.shipped);
        // The system database, whole where it was made.
        QFile system(data + q("/Con000.mdb"));
        EXPECT_EQ(system.open(QIODevice::ReadOnly) && system.readAll() == shippedBytes,
                  c.status == 0)
            << e.said.toStdString();
    }
}

// The toolkit's runtime folder that a program run as a test account makes in
// the temporary folder goes with the account, however the test ends.
TEST(OfficeFolder, ATestAccountsRuntimeFolderGoesWithTheAccount)
{
    if (const QString why = whyNoRecipe(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QString temp = QDir::tempPath();
    QString runtime;
    {
        Accounts accounts;
        QString output;
        const std::optional<Account> clerk = accounts.add(q("a"), &output);
        ASSERT_TRUE(clerk) << output.toStdString();
        runtime = temp + q("/runtime-") + clerk->name;
        // Made as the toolkit makes it, by the account itself.
        ASSERT_EQ(asAccount(*clerk, 077,
                            [&] {
                                return ::mkdir(QFile::encodeName(runtime).constData(), 0700) == 0
                                           ? QString()
                                           : q("mkdir: %1").arg(errno);
                            })
                      .toStdString(),
                  "");
        ASSERT_TRUE(QFileInfo(runtime).isDir());
    }
    EXPECT_FALSE(QFileInfo::exists(runtime)) << runtime.toStdString();
}

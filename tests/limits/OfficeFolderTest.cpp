// The README's recipe for an office, run as written (only the folders, the
// build, the group and the account names put in) on folders of the test's
// own, with accounts made for the test: the program folder stays root's, and
// no member of the office changes, replaces or adds anything in it; every
// file a station writes in the data folder through the program's own
// writers, whatever the account's umask, is read and written by the other
// station of the office, and read by nobody else; an earlier installation's
// folder, with what a member planted in it, becomes such a data folder. The
// program refuses, in words, to start from a folder another account may
// write, and loads no plugin from beside itself.

#include "accounting_reports/frmCriaTxt.h"
#include "bank/Remittance.h"
#include "platform/db/Database.h"
#include "platform/db/DatabaseFile.h"
#include "platform/db/WholeFile.h"
#include "platform/report/Painter.h"
#include "shell/DataFolder.h"
#include "shell/Instalacao.h"
#include "shell/ModGeral.h"
#include "shell/PastaPrograma.h"
#include "support/Aftercare.h"
#include "support/Paginas.h"
#include "support/StoppedMount.h"
#include "support/TestSupport.h"

#include <QDir>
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
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <pwd.h>
#include <string>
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

// Runs a line through the shell, with the tools' folders on its PATH and the
// unattended installation's answers: its output, and whether it ended well.
bool runLine(const QString &line, QString *output)
{
    QProcess shell;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(q("PATH"), toolFolders().join(u':'));
    env.insert(q("QV_EMPRESA"), q("Administradora Escritório"));
    env.insert(q("QV_ADMIN_LOGIN"), q("chefe"));
    env.insert(q("QV_ADMIN_SENHA"), q("segredo-teste1"));
    shell.setProcessEnvironment(env);
    shell.setProcessChannelMode(QProcess::MergedChannels);
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), line});
    const bool ended = shell.waitForFinished(qvtest::kEventWaitMs);
    *output = QString::fromLocal8Bit(shell.readAll()).trimmed();
    return ended && shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0;
}

QString tool(const char *name)
{
    return QStandardPaths::findExecutable(q(name), toolFolders());
}

// Whether the disk under the folder keeps access lists, from the system's
// answer to setting one on a new file there (0: it does).
int accessListsRefused(const QString &folder)
{
    const QString probe = folder + q("/lista-de-acesso");
    const int fd = qvtest::createNewFile(probe);
    if (fd < 0)
        return errno;
    ::close(fd);
    // The owner, the group and the others: the list a mode makes.
    const unsigned char list[] = {2,    0,    0, 0, 1,    0,    6,    0,    0xff, 0xff,
                                  0xff, 0xff, 4, 0, 4,    0,    0xff, 0xff, 0xff, 0xff,
                                  0x20, 0,    4, 0, 0xff, 0xff, 0xff, 0xff};
    const int answer = ::setxattr(QFile::encodeName(probe).constData(), "system.posix_acl_access",
                                  list, sizeof list, 0)
                               == 0
                           ? 0
                           : errno;
    ::unlink(QFile::encodeName(probe).constData());
    return answer;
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
        if (!undo(tool("groupdel"), name) || !undo(tool("userdel"), name)) {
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

// The README's lines as written, the names put in; the account's line for
// each account of the office. Empty when every line ran, else the line and
// what it said.
QString runRecipe(const QStringList &commands, const Scratch &scratch, const QString &group,
                  const QStringList &office, const std::function<void()> &afterEachLine = {})
{
    const QRegularExpression account(QStringLiteral("\\bana\\b"));
    for (QString line : commands) {
        line.replace(q("/opt/quintavela"), scratch.program())
            .replace(q("/srv/quintavela"), scratch.data())
            .replace(q("build-app"), q(QV_BUILD_DIR))
            .replace(q("escritorio"), group);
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
            if (afterEachLine)
                afterEachLine();
        }
    }
    return {};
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
    const int refused = accessListsRefused(QDir::tempPath());
    if (refused == EOPNOTSUPP || refused == ENOTSUP)
        return q("o disco do diretório temporário não aceita listas de acesso");
    return {};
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

// An installation that followed the earlier recipe, set up by a clerk's own
// account: program and data in one folder of the group, where a member
// planted links, a folder, a pipe and a second name of a file outside, gave
// itself the folder in its access list, and made files with the clerk's usual
// umask; the member goes on planting after each command. The README's commands for it, then its
// recipe, leave a program folder of root's and a data folder of the office's alone holding the
// databases, backups and files, and the clerk's folder of remittances with what it held, each of
// which the other clerk writes; what was planted is gone, and nothing it led to changed.
TEST(OfficeFolder, AnEarlierInstallationsDataMovesToTheDataFolderFollowingNoLink)
{
    if (const QString why = whyNoRecipe(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QStringList moving = officeCommands(migration);
    const QStringList commands = officeCommands();
    ASSERT_FALSE(moving.isEmpty()) << "the README has no commands for an earlier installation";

    Office made;
    ASSERT_NO_FATAL_FAILURE(makeOffice(made));
    auto &[accounts, ana, bia, fora, scratch] = made;
    QString output;
    // What the links lead to, outside the folder: a file of root's that
    // everyone may write, so a member may give it a second name.
    const QString target = scratch.base() + q("/alvo");
    {
        const int fd = qvtest::createNewFile(target);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "alvo", 4), 4);
        ASSERT_EQ(::fchmod(fd, 0666), 0);
        ::close(fd);
    }
    const auto targetState = [&] {
        struct stat st;
        if (::lstat(QFile::encodeName(target).constData(), &st) != 0)
            return q("ausente");
        return QStringLiteral("%1 %2:%3")
            .arg(QString::number(st.st_mode & 07777, 8))
            .arg(st.st_uid)
            .arg(st.st_gid);
    };
    const QString targetBefore = targetState();

    // The earlier folder, the group's as the earlier recipe left it, with the
    // earlier program's files and the clerk's.
    ASSERT_TRUE(runLine(QStringLiteral("groupadd -f %1 && usermod -aG %1 %2 && usermod -aG %1 %3")
                            .arg(accounts.group(), ana->name, bia->name),
                        &output))
        << output.toStdString();
    const QString old = scratch.program();
    ASSERT_EQ(::mkdir(QFile::encodeName(old).constData(), 0700), 0);
    const QStringList earlier = {q("Con000.mdb"), q("Con001.mdb"), q("Seg11001.bak"),
                                 q("SANTR001.TXT"), q("boletos.pdf")};
    for (const QString &name : earlier + QStringList{q("Matrix.mdb"), q("quintavela")}) {
        const QString file = old + u'/' + name;
        ASSERT_TRUE(QFile::copy(qvtest::appDir() + q("Matrix.mdb"), file));
        ASSERT_EQ(::chown(QFile::encodeName(file).constData(), ana->uid, ana->gid), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    }
    // The clerk kept the remittances in a folder of their own.
    const QString remessas = old + q("/remessas");
    ASSERT_EQ(::mkdir(QFile::encodeName(remessas).constData(), 0755), 0);
    ASSERT_TRUE(QFile::copy(qvtest::appDir() + q("Matrix.mdb"), remessas + q("/SANTR003.TXT")));
    for (const QString &path : {remessas, remessas + q("/SANTR003.TXT")})
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), ana->uid, ana->gid), 0);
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
                            if (::symlink(QFile::encodeName(target).constData(),
                                          at("Con002.mdb").constData())
                                    != 0
                                || ::symlink(QFile::encodeName(target).constData(),
                                             at("SANTR002.TXT").constData())
                                       != 0
                                || ::mkdir(at("platforms").constData(), 0777) != 0
                                || ::symlink(QFile::encodeName(target).constData(),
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
    // After each command the member plants once more where the old folder
    // now lies, while it can.
    const QString aside = old + q(".antiga");
    const auto plantAgain = [&] {
        asAccount(*bia, 022, [&] {
            ::symlink(QFile::encodeName(target).constData(),
                      QFile::encodeName(aside + q("/Con005.mdb")).constData());
            return QString();
        });
    };

    ASSERT_EQ(
        runRecipe(moving + commands, scratch, accounts.group(), {ana->name, bia->name}, plantAgain)
            .toStdString(),
        "");
    const QString program = scratch.program();
    const QString data = scratch.data();

    // The data folder holds the clerk's files and folders, each the office's;
    // a folder keeps what the clerk put in it and loses what was planted.
    QStringList held = qvtest::otherEntries(data, {});
    held.sort();
    QStringList expected = earlier + QStringList{q("platforms"), q("remessas")};
    expected.sort();
    EXPECT_EQ(held.join(u' ').toStdString(), expected.join(u' ').toStdString());
    EXPECT_EQ(qvtest::otherEntries(data + q("/remessas"), {}).join(u' ').toStdString(),
              "SANTR003.TXT");
    EXPECT_EQ(qvtest::otherEntries(data + q("/platforms"), {}).join(u' ').toStdString(), "");
    EXPECT_EQ(asAccount(*bia, 022,
                        [&] {
                            const QString novo = data + q("/remessas/SANTR004.TXT");
                            const int fd = ::open(QFile::encodeName(novo).constData(),
                                                  O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                            if (fd < 0)
                                return q("criar em remessas: %1").arg(errno);
                            ::close(fd);
                            return QString();
                        })
                  .toStdString(),
              "");
    EXPECT_EQ(notTheOffices(data, officeGid).join(q(", ")).toStdString(), "");
    for (const QString &name : earlier)
        if (name.endsWith(q(".mdb")) || name.endsWith(q(".bak"))) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_EQ(
                asAccount(*bia, 022, [&] { return writeRow(data + u'/' + name); }).toStdString(),
                "");
        }
    EXPECT_EQ(readByOutsider(*fora, data).toStdString(), "");
    // What the links led to is as it was, with no other name; the program
    // folder is the new one.
    EXPECT_EQ(targetState().toStdString(), targetBefore.toStdString());
    struct stat st;
    ASSERT_EQ(::lstat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_nlink, 1u);
    QString erro;
    EXPECT_TRUE(Confere_Pasta_Programa(program, &erro)) << erro.toStdString();
    EXPECT_FALSE(QFileInfo::exists(program + q("/Con001.mdb")));
}

namespace {

// The real program and installer copied into a folder of the test's own, of
// the mode given (the folder above is the test's private one).
struct CopiedProgram
{
    explicit CopiedProgram(mode_t mode)
    {
        folder = dir.filePath(q("programa"));
        ok = ::mkdir(QFile::encodeName(folder).constData(), 0700) == 0
             && QFile::copy(q(QV_PROGRAM), folder + q("/quintavela"))
             && QFile::copy(q(QV_INSTALLER), folder + q("/quintavela-instalar"))
             && ::chmod(QFile::encodeName(folder).constData(), mode) == 0;
    }
    ~CopiedProgram() { ::chmod(QFile::encodeName(folder).constData(), 0700); }
    QTemporaryDir dir;
    QString folder;
    bool ok = false;
};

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

// The real program started from the office's program folder by an account
// as it is logged in now (its groups given).
QString stationSays(const Account &a, const std::vector<gid_t> &groups, const QString &program,
                    const QString &home, const QStringList &awaited)
{
    const uid_t uid = a.uid;
    const gid_t gid = a.gid;
    return programSays(program, awaited, programEnvironment(home), [uid, gid, &groups] {
        if (::setgroups(groups.size(), groups.data()) != 0 || ::setgid(gid) != 0
            || ::setuid(uid) != 0)
            ::_exit(126);
    });
}

} // namespace

// A station of the office whose data folder is missing, a file, a link
// leading nowhere or closed to its account says so by name and asks nothing:
// never whether this is a first installation. A member added to the group
// who has not logged in again reads why the settings are closed to it. With
// the office's empty data folder the question is asked.
TEST(OfficeFolder, AStationWhoseDataFolderCannotBeUsedSaysSoByNameAndAsksNothing)
{
    if (const QString why = whyNoRecipe(); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const QStringList commands = officeCommands();
    ASSERT_FALSE(commands.isEmpty()) << "the README's section has no commands";
    Office made;
    ASSERT_NO_FATAL_FAILURE(makeOffice(made));
    auto &[accounts, ana, bia, fora, scratch] = made;
    ASSERT_EQ(runRecipe(commands, scratch, accounts.group(), {ana->name, bia->name}).toStdString(),
              "");
    const QString program = scratch.program();
    const QString data = scratch.data();
    const QByteArray dataName = QFile::encodeName(data);
    const QString home = scratch.base() + q("/casa");
    ASSERT_EQ(::mkdir(QFile::encodeName(home).constData(), 0700), 0);
    ASSERT_EQ(::chown(QFile::encodeName(home).constData(), ana->uid, ana->gid), 0);
    const QString aside = scratch.base() + q("/dados-guardados");
    ASSERT_EQ(::rename(dataName.constData(), QFile::encodeName(aside).constData()), 0);

    const QString question = q("Trata-se da primeira instalação ?");
    const QString ended = q("Sistema Encerrado !");
    const std::vector<gid_t> groups = loggedIn(*ana).groups;
    const struct
    {
        const char *name;
        std::function<bool()> make;
        QString said;
    } cases[] = {
        {"missing", [] { return true; },
         QStringLiteral("A pasta de dados %1 não existe.").arg(data)},
        {"a file",
         [&] {
             const int fd = qvtest::createNewFile(data);
             return fd >= 0 && ::close(fd) == 0;
         },
         QStringLiteral("A pasta de dados %1 não é uma pasta.").arg(data)},
        {"a link leading nowhere", [&] { return ::symlink("sumiu", dataName.constData()) == 0; },
         QStringLiteral("A pasta de dados %1 é um atalho (link) que não leva a lugar nenhum")
             .arg(data)},
        {"closed to the account",
         [&] {
             return ::rename(QFile::encodeName(aside).constData(), dataName.constData()) == 0
                    && ::chown(dataName.constData(), 0, bia->gid) == 0
                    && ::chmod(dataName.constData(), 02770) == 0;
         },
         QStringLiteral("A pasta de dados %1 está fechada para esta conta: ela precisa ler, "
                        "gravar e entrar na pasta, que é do grupo %2 (o grupo do escritório). ")
                 .arg(data, bia->name)
             + newMemberAdvice()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.make());
        const QString said = stationSays(*ana, groups, program, home, {ended, question});
        EXPECT_TRUE(said.contains(c.said)) << said.toStdString();
        EXPECT_TRUE(said.contains(ended)) << said.toStdString();
        EXPECT_FALSE(said.contains(question)) << said.toStdString();
        ::unlink(dataName.constData());
    }
    EXPECT_FALSE(QFileInfo::exists(program + q("/Con000.mdb")));
    EXPECT_EQ(qvtest::otherEntries(data, {}).join(u' ').toStdString(), "");

    // Added to the group but not logged in since: its groups are those of
    // before, and the settings are closed to it.
    std::vector<gid_t> before;
    const group *office = ::getgrnam(QFile::encodeName(accounts.group()).constData());
    ASSERT_NE(office, nullptr);
    std::copy_if(groups.cbegin(), groups.cend(), std::back_inserter(before),
                 [&](gid_t g) { return g != office->gr_gid; });
    const QString cfg = program + q("/Quintavela.cfg");
    const QString closed =
        QStringLiteral("O arquivo de configuração %1 não pode ser lido por esta conta: só o lê "
                       "quem é do grupo %2 (o grupo do escritório). ")
            .arg(cfg, accounts.group())
        + newMemberAdvice();
    const QString said = stationSays(*ana, before, program, home, {closed, question});
    EXPECT_TRUE(said.contains(closed)) << said.toStdString();

    // The office's own empty data folder: the question.
    ASSERT_EQ(::chown(dataName.constData(), 0, office->gr_gid), 0);
    const QString asked = stationSays(*ana, groups, program, home, {ended, question});
    EXPECT_TRUE(asked.contains(question)) << asked.toStdString();
    EXPECT_FALSE(asked.contains(ended)) << asked.toStdString();
}

// The real program whose data folder lies on a share that stopped answering
// says so by name within its bound, and asks nothing: the station never hangs
// with nothing on its screen.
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
        Instalacao i;
        i.empresa = q("Administradora Exemplo");
        i.adminLogin = q("chefe");
        i.adminSenha = Transforma_Mestre(q("segredo-teste1"));
        i.dataMinima = Instalacao::dataMinimaPadrao();
        i.dataMaxima = Instalacao::dataMaximaPadrao();
        i.pastaDados = dados;
        QString erro;
        ASSERT_TRUE(i.grava(copy.folder + q("/Quintavela.cfg"), &erro)) << erro.toStdString();
        QTemporaryDir home;
        const QString said =
            programSays(copy.folder, {q("Sistema Encerrado !")}, programEnvironment(home.path()));
        EXPECT_TRUE(said.contains(
            QStringLiteral("A pasta de dados %1 não respondeu em 5 segundos: o compartilhamento "
                           "onde ela está parou de responder.")
                .arg(dados)))
            << said.toStdString();
        EXPECT_FALSE(said.contains(q("Trata-se da primeira instalação ?"))) << said.toStdString();
    }
    qvtest::Aftercare::done(folderStep);
}

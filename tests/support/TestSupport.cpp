#include "support/TestSupport.h"

#include "platform/db/Database.h"
#include "platform/db/DatabaseFile.h"
#include "support/Aftercare.h"

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QKeySequence>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStorageInfo>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <pwd.h>
#include <string>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace qvtest {

QString appDir()
{
    QString d = qEnvironmentVariable("QV_APP_DIR");
    if (d.isEmpty())
        d = QStringLiteral(QV_APP_DIR_DEFAULT);
    return d.endsWith(u'/') ? d : d + u'/';
}

QString dataDir()
{
    QString d = qEnvironmentVariable("QV_TEST_DATA");
    if (d.isEmpty())
        d = QStringLiteral(QV_TEST_DATA_DEFAULT);
    return d.endsWith(u'/') ? d : d + u'/';
}

ProgramFolder::ProgramFolder(Content content)
{
    if (content == Standard) {
        copyFromApp(QStringLiteral("Matrix.mdb"));
        copyFromApp(QStringLiteral("Razozoz.mdb"), QStringLiteral("Con000.mdb"));
    }
}

ProgramFolder::~ProgramFolder()
{
    removeOwnFolder(m_dir.path());
}

QString ProgramFolder::path() const
{
    return m_dir.path() + u'/';
}

bool ProgramFolder::copyFromApp(const QString &appFile, const QString &as) const
{
    const QString target = file(as.isEmpty() ? appFile : as);
    QFile::remove(target);
    if (!QFile::copy(appDir() + appFile, target))
        return false;
    return QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

bool ProgramFolder::exists(const QString &name) const
{
    return QFileInfo::exists(file(name));
}

QString ProgramFolder::systemConnection() const
{
    return db::connectionString(path(), QStringLiteral("Con000.mdb"), QString());
}

QString ProgramFolder::makeCondominium(int code) const
{
    const QString name = QStringLiteral("Con%1.mdb").arg(code, 3, 10, QChar(u'0'));
    copyFromApp(QStringLiteral("Matrix.mdb"), name);
    return db::connectionString(path(), name, QString());
}

void leaveInterruptedCommit(const QString &file)
{
    // The database first grows with committed rows, most of which the
    // interrupted commit leaves alone: its journal then holds the first page
    // (the list of tables) of this file and not the pages it points to. A
    // scratch copy runs the commit with a cache too small to hold it, so the
    // engine writes pages into the file (after syncing the journal) before the
    // commit ends; the two files are taken at that moment.
    const QString journal = QStringLiteral("-journal");
    {
        db::Connection c(db::connectionString(QString(), file, QString()));
        db::Transaction t(c);
        c.execRaw(QStringLiteral("CREATE TABLE dados (x TEXT)"));
        c.execRaw(QStringLiteral("CREATE TABLE alterada (x TEXT)"));
        for (int i = 0; i < 200; ++i)
            c.exec(QStringLiteral("INSERT INTO dados VALUES (?)"), {QString(1000, u'd')});
        for (int i = 0; i < 20; ++i)
            c.exec(QStringLiteral("INSERT INTO alterada VALUES (?)"), {QString(1000, u'a')});
        t.commit();
    }
    const QString scratch = file + QStringLiteral(".interrompido");
    QFile::remove(scratch);
    QFile::copy(file, scratch);
    {
        db::Connection c(db::connectionString(QString(), scratch, QString()));
        c.execRaw(QStringLiteral("PRAGMA cache_size = 10"));
        db::Transaction t(c);
        c.exec(QStringLiteral("UPDATE alterada SET x = ?"), {QString(900, u'u')});
        c.execRaw(QStringLiteral("CREATE TABLE interrompida (x TEXT)"));
        for (int i = 0; i < 200; ++i)
            c.exec(QStringLiteral("INSERT INTO interrompida VALUES (?)"), {QString(1000, u'i')});
        QFile::remove(file);
        QFile::remove(file + journal);
        QFile::copy(scratch, file);
        QFile::copy(scratch + journal, file + journal);
    }
    QFile::remove(scratch);
    QFile::remove(scratch + journal);
}

namespace {
// A name opened without waiting (a pipe there would hold the test until
// someone wrote to it) and used only when it is a plain file.
int openPlainFile(const QString &path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    struct stat st;
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}
} // namespace

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    // Emptied only once it is known to be a plain file.
    const int fd = openPlainFile(path, O_WRONLY | O_CREAT);
    if (fd < 0)
        return false;
    const bool ok = ::ftruncate(fd, 0) == 0 && writeAll(fd, bytes);
    ::close(fd);
    return ok;
}

QByteArray readBytes(const QString &path)
{
    const int fd = openPlainFile(path, O_RDONLY);
    if (fd < 0)
        return {};
    QByteArray bytes;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            bytes.clear();
            break;
        }
        bytes.append(buffer, n);
    }
    ::close(fd);
    return bytes;
}

QString integrityCheck(const QString &file)
{
    try {
        db::Connection c(db::connectionString(QString(), file, QString()));
        QStringList findings;
        for (const db::Row &r : c.query(QStringLiteral("PRAGMA integrity_check")))
            findings << r.value(0).toString();
        return findings.join(u'\n');
    } catch (const db::DbError &e) {
        return e.text();
    }
}

Station::Station() : m_process(std::make_unique<QProcess>())
{
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(QStringLiteral(QV_STATION_PROGRAM), {});
    m_process->waitForStarted();
}

Station::~Station()
{
    m_process->write("sai\n");
    m_process->closeWriteChannel();
    if (!m_process->waitForFinished(10000))
        m_process->kill();
}

QString Station::ask(const QString &line)
{
    m_process->write(line.toUtf8() + '\n');
    m_process->waitForBytesWritten();
    while (!m_process->canReadLine())
        if (!m_process->waitForReadyRead(30000))
            return QStringLiteral("sem resposta");
    return QString::fromUtf8(m_process->readLine()).trimmed();
}

QString Station::write(const QString &file, const QString &sql)
{
    return ask(QStringLiteral("grava ") + file + u'\t' + sql);
}

QString Station::lockState(const QString &file)
{
    return ask(QStringLiteral("travado ") + file);
}

QString Station::replace(const QString &from, const QString &to)
{
    return ask(QStringLiteral("substitui ") + from + u'\t' + to);
}

QString Station::remove(const QString &file)
{
    return ask(QStringLiteral("remove ") + file);
}

StationWriter::StationWriter(const QString &file, int milliseconds, int first)
    : m_process(std::make_unique<QProcess>())
{
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(
        QStringLiteral(QV_STATION_PROGRAM),
        {QStringLiteral("escreve"), file, QString::number(milliseconds), QString::number(first)});
    m_process->waitForStarted();
}

StationWriter::~StationWriter()
{
    stop();
}

void StationWriter::readLines()
{
    while (m_process->canReadLine()) {
        const QByteArray l = m_process->readLine().trimmed();
        if (!l.isEmpty())
            m_lines << QString::fromUtf8(l);
    }
}

bool StationWriter::waitForWrites(int count)
{
    // What it wrote meanwhile counts as seen.
    m_process->waitForReadyRead(0);
    readLines();
    const qsizetype wanted = m_lines.size() + count;
    return QTest::qWaitFor(
               [&] {
                   readLines();
                   return m_lines.size() >= wanted || m_process->state() == QProcess::NotRunning;
               },
               kEventWaitMs)
           && m_lines.size() >= wanted;
}

QStringList StationWriter::stop()
{
    if (m_process->state() != QProcess::NotRunning) {
        m_process->closeWriteChannel();
        if (!m_process->waitForFinished(30000))
            m_process->kill();
    }
    readLines();
    // A last line cut short by the end.
    const QByteArray rest = m_process->readAllStandardOutput().trimmed();
    if (!rest.isEmpty())
        m_lines << QString::fromUtf8(rest);
    return std::exchange(m_lines, {});
}

void runQueued()
{
    // Each turn runs what the turn before it queued.
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

::testing::AssertionResult altClick(QWidget *window, Qt::Key key, QAbstractButton *button)
{
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    QTest::keyClick(window, key, Qt::AltModifier);
    // Connected after the window's own slots: they have run when it counts.
    if (QTest::qWaitFor([&] { return !clicked.isEmpty(); }, kEventWaitMs))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "Alt+" << QKeySequence(key).toString().toStdString()
                                         << " never clicked " << button->objectName().toStdString();
}

namespace {
// The ends of the pipes this process holds for its steps still running, and
// in a step's process its own ends: a step forked later closes them, so that
// each pipe ends when its own process does (a step forked by a step, which
// outlives it, would otherwise hold its answer open).
std::vector<int> &parentEnds()
{
    static std::vector<int> ends;
    return ends;
}

void closeEnd(int *fd)
{
    if (*fd < 0)
        return;
    auto &ends = parentEnds();
    ends.erase(std::remove(ends.begin(), ends.end(), *fd), ends.end());
    ::close(*fd);
    *fd = -1;
}

// The first word of a step's answer: what it returned, or how it failed.
// Nothing else on the pipe is an answer, so that a process that ends on its
// own (exit, a signal) is never read as a step that returned.
constexpr char AnsweredMark[] = "respondeu";
constexpr char FailedMark[] = "falhou";

// Runs a forked step and returns its answer as sent to the test: the code
// and text, or what went wrong in it. Nothing it throws leaves here.
QByteArray runToItsAnswer(const std::function<int(QString *text)> &step)
{
    // The checks it fails are those recorded from here on, whatever the
    // test had failed before.
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    const ::testing::TestResult *result = test ? test->result() : nullptr;
    const int partsBefore = result ? result->total_part_count() : 0;
    const bool failedBefore = ::testing::Test::HasFailure();
    QString text;
    QString failure;
    int code = -1;
    try {
        code = step(&text);
    } catch (const std::exception &e) {
        failure = QStringLiteral("o passo lançou uma exceção: ") + QString::fromLocal8Bit(e.what());
    } catch (...) {
        failure = QStringLiteral("o passo lançou uma exceção desconhecida");
    }
    QStringList checks;
    for (int i = partsBefore; result && i < result->total_part_count(); ++i) {
        const ::testing::TestPartResult &part = result->GetTestPartResult(i);
        if (part.failed())
            checks << QStringLiteral("%1:%2: %3")
                          .arg(QString::fromUtf8(part.file_name() ? part.file_name() : "?"))
                          .arg(part.line_number())
                          .arg(QString::fromUtf8(part.summary()).trimmed());
    }
    if (failure.isEmpty() && !checks.isEmpty())
        failure = QStringLiteral("uma verificação do teste falhou no passo: ") + checks.join(u'\n');
    else if (failure.isEmpty() && !result && !failedBefore && ::testing::Test::HasFailure())
        failure = QStringLiteral("uma verificação do teste falhou no passo");
    if (!failure.isEmpty())
        return QByteArray(FailedMark) + '\n' + failure.toUtf8();
    return QByteArray(AnsweredMark) + ' ' + QByteArray::number(code) + '\n' + text.toUtf8();
}

// Whether the process ends within the bound (it is not waited for: its end
// is still to be collected). A process another holds the end of its pipe
// for (a process forked from the test meanwhile) would never end on its own.
bool endsWithin(pid_t pid, int milliseconds)
{
    const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return false;
    const QDeadlineTimer bound(milliseconds);
    int ready = 0;
    do {
        pollfd p{fd, POLLIN, 0};
        ready = ::poll(&p, 1, int(bound.remainingTime()));
    } while (ready < 0 && errno == EINTR);
    ::close(fd);
    return ready > 0;
}

// Collects a step's process that ends within the bound, else kills it and
// collects it once it ends. A process the kernel holds (a request in the
// hands of a share's stopped daemon) ends only once that request is
// answered, which the test's own clean-up may be the one to do: it is then
// collected by a thread of its own whenever it ends, and the test goes on.
// True when it was collected here (its status then in `status`).
bool reap(pid_t pid, int milliseconds, int *status = nullptr)
{
    int ended = 0;
    if (!endsWithin(pid, milliseconds))
        ::kill(pid, SIGKILL);
    if ((endsWithin(pid, std::min(milliseconds, 10000)) && ::waitpid(pid, &ended, 0) == pid)) {
        if (status)
            *status = ended;
        return true;
    }
    ::kill(pid, SIGKILL);
    std::thread([pid] {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return false;
}

// How a step's process ended without answering.
void tellTheEnd(int status, ForkedStep::Answer *answer)
{
    answer->code = -1;
    if (WIFSIGNALED(status)) {
        answer->killed = true;
        answer->text = QStringLiteral("o passo terminou pelo sinal %1 (%2) sem responder")
                           .arg(WTERMSIG(status))
                           .arg(QString::fromLocal8Bit(::strsignal(WTERMSIG(status))));
        return;
    }
    answer->failed = true;
    const int exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (exit == 90)
        answer->text = QStringLiteral("o processo do passo não pôde tornar-se o outro usuário");
    else if (exit == 91)
        answer->text = QStringLiteral("o passo não foi liberado pelo teste");
    else if (exit == 92)
        answer->text = QStringLiteral("o teste terminou antes do passo começar");
    else
        answer->text =
            QStringLiteral("o passo terminou o processo (saída %1) sem responder").arg(exit);
}

// The ids of a line of /proc/<pid>/status ("Uid:", "Gid:").
bool statusNames(const QByteArray &status, const char *field, uid_t id)
{
    for (const QByteArray &line : status.split('\n'))
        if (line.startsWith(field))
            for (const QByteArray &word : line.mid(qstrlen(field)).simplified().split(' '))
                if (word == QByteArray::number(id))
                    return true;
    return false;
}

// Whether an account, a group or a running process has this id.
bool idInUse(uid_t id)
{
    if (::getpwuid(id) || ::getgrgid(gid_t(id)))
        return true;
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return true;
    bool used = false;
    while (const dirent *e = ::readdir(proc)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9')
            continue;
        QFile f(QStringLiteral("/proc/%1/status").arg(QString::fromLatin1(e->d_name)));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray status = f.readAll();
        if (statusNames(status, "Uid:", id) || statusNames(status, "Gid:", id)) {
            used = true;
            break;
        }
    }
    ::closedir(proc);
    return used;
}

// The other user of this run's steps: an id no account, group or process of
// the computer has, picked at random far above those systems hand out, so
// that no local account can act as it and two test programs running side by
// side hardly ever meet. QV_TEST_OTHER_ID names one instead (a guard test
// that plays a given account against the steps).
uid_t chooseAnotherUser()
{
    bool given = false;
    const uint named = qEnvironmentVariableIntValue("QV_TEST_OTHER_ID", &given);
    if (given && named > 0)
        return uid_t(named);
    if (::geteuid() != 0)
        return 65534; // no step runs as another user: only a value to compare
    for (int tries = 0; tries < 100; ++tries) {
        quint32 r = 0;
        if (::getrandom(&r, sizeof r, 0) != sizeof r)
            break;
        const uid_t id = uid_t(1000000000u + r % 1000000000u);
        if (!idInUse(id))
            return id;
    }
    return 65534;
}

// A copy of the program folder's files (templates, databases) for the steps
// run as another user, made once: the build's own may lie in a folder only
// this user may enter. It holds only files every user may already read
// there, and only the steps' user (by its group) may read the copy: never
// wider than what it copies. The programs themselves stay out: no step runs
// them, and they are nearly all of the folder's size. Removed when the test
// program ends (never by a forked step, which ends without destructors).
class ProgramCopy
{
public:
    ProgramCopy()
    {
        const QString folder = makeRunFolder(QStringLiteral("programa-"));
        if (folder.isEmpty())
            return;
        m_owner = ::getpid();
        m_folder = folder;
        const int dir = ::open(QFile::encodeName(folder).constData(),
                               O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int source =
            ::open(QFile::encodeName(appDir()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        bool ok = dir >= 0 && source >= 0;
        const QStringList names = ok ? QDir(appDir()).entryList(QDir::Files) : QStringList();
        for (const QString &name : names)
            ok = copyFile(source, dir, QFile::encodeName(name)) && ok;
        const gid_t group = ForkedStep::AnotherUser;
        ok = ok && ::fchown(dir, uid_t(-1), group) == 0 && ::fchmod(dir, 0550) == 0;
        for (int fd : {dir, source})
            if (fd >= 0)
                ::close(fd);
        m_ready = ok;
    }
    ~ProgramCopy()
    {
        if (!m_folder.isEmpty() && ::getpid() == m_owner)
            removeOwnFolder(m_folder);
    }
    QString folder() const { return m_ready ? m_folder : QString(); }

private:
    // A plain file, no program, that every user may read: copied, readable
    // by the steps' user alone. Anything else is left out.
    static bool copyFile(int source, int dir, const QByteArray &name)
    {
        const int in =
            ::openat(source, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat st;
        if (in < 0 || ::fstat(in, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0111)
            || !(st.st_mode & S_IROTH)) {
            if (in >= 0)
                ::close(in);
            return true;
        }
        const int out = ::openat(dir, name.constData(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        bool ok = out >= 0 && ::fchown(out, uid_t(-1), ForkedStep::AnotherUser) == 0
                  && ::fchmod(out, 0440) == 0;
        char buffer[65536];
        for (ssize_t n; ok && (n = ::read(in, buffer, sizeof buffer)) != 0;)
            ok = n > 0 && writeAll(out, QByteArray::fromRawData(buffer, n));
        ::close(in);
        if (out >= 0)
            ::close(out);
        return ok;
    }

    QString m_folder;
    pid_t m_owner = -1;
    bool m_ready = false;
};

QString programFolderForEveryUser()
{
    static const ProgramCopy copy;
    return copy.folder();
}
} // namespace

const uid_t ForkedStep::AnotherUser = chooseAnotherUser();

namespace {
// Whether a line of /proc/self/uid_map (or gid_map) covers the id: the ids
// this process can take at all, whatever its rights.
bool idMapped(const char *map, quint32 id)
{
    QFile f(QString::fromLatin1(map));
    if (!f.open(QIODevice::ReadOnly))
        return true; // no map to read: the system's own ids
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() != 3)
            continue;
        const quint64 inside = words[0].toULongLong(), count = words[2].toULongLong();
        if (id >= inside && id - inside < count)
            return true;
    }
    return false;
}

// The error's own name ("EACCES"): the same words in every language.
QString errorName(int error)
{
    const char *name = ::strerrorname_np(error);
    return name ? QString::fromLatin1(name) : QString::number(error);
}

// What a probe of the other user answers: the step that failed and its
// error (0, 0 when it reached the temporary folder).
struct Probe
{
    int step = 0;
    int error = 0;
};
enum ProbeStep { ProbeNone, ProbeGroups, ProbeGroup, ProbeUser, ProbeTemp, ProbeLost };

Probe probeAnotherUser(const QByteArray &temp)
{
    int answer[2];
    if (::pipe2(answer, O_CLOEXEC) != 0)
        return {ProbeLost, errno};
    const pid_t probe = ::fork();
    if (probe == 0) {
        ::close(answer[0]);
        Probe p;
        const uid_t other = ForkedStep::AnotherUser;
        if (::setgroups(0, nullptr) != 0)
            p = {ProbeGroups, errno};
        else if (::setgid(other) != 0)
            p = {ProbeGroup, errno};
        else if (::setuid(other) != 0)
            p = {ProbeUser, errno};
        else if (::access(temp.constData(), X_OK) != 0)
            p = {ProbeTemp, errno};
        const bool sent = ::write(answer[1], &p, sizeof p) == ssize_t(sizeof p);
        ::_exit(sent ? 0 : 1);
    }
    ::close(answer[1]);
    Probe p{ProbeLost, 0};
    if (probe > 0) {
        ssize_t n;
        do
            n = ::read(answer[0], &p, sizeof p);
        while (n < 0 && errno == EINTR);
        if (n != ssize_t(sizeof p))
            p = {ProbeLost, 0};
        ::waitpid(probe, nullptr, 0);
    } else {
        p = {ProbeLost, errno};
    }
    ::close(answer[0]);
    return p;
}

// The user namespace this process runs in: the answers differ from one to
// another (a forked test step may enter a new one).
QByteArray userNamespace()
{
    char link[64] = {};
    const ssize_t n = ::readlink("/proc/self/ns/user", link, sizeof link - 1);
    return n > 0 ? QByteArray(link, n) : QByteArray();
}
} // namespace

namespace {
// Whether the probe of each user namespace and temporary folder was refused
// the other user's ids by the system itself.
QHash<QString, bool> &systemRefusals()
{
    static QHash<QString, bool> refusals;
    return refusals;
}
} // namespace

QString ForkedStep::whyNotAsAnotherUser()
{
    if (::geteuid() != 0)
        return QStringLiteral("só o administrador do sistema pode iniciar um processo de outro "
                              "usuário");
    // Asked of that user itself: whether this process can become it, then
    // whether it reaches the temporary folder, where the folders the test
    // hands over lie. The cause is told by the error the system gave.
    const QString temp = QDir::tempPath();
    static QHash<QString, QString> answers;
    const QString key = QString::fromLatin1(userNamespace()) + u' ' + temp;
    if (answers.contains(key))
        return answers.value(key);
    const Probe p = probeAnotherUser(QFile::encodeName(temp));
    const bool becoming = p.step == ProbeGroups || p.step == ProbeGroup || p.step == ProbeUser;
    systemRefusals().insert(key, becoming);
    QString why;
    if (becoming && (p.error == EINVAL || p.error == EPERM)
        && (!idMapped("/proc/self/uid_map", AnotherUser)
            || !idMapped("/proc/self/gid_map", AnotherUser)))
        why = QStringLiteral("nenhum outro id de usuário pode ser tomado aqui: este processo roda "
                             "num espaço de usuários (user namespace) cujo mapa de ids "
                             "(/proc/self/uid_map, gid_map) não inclui o id %1 (%2)")
                  .arg(AnotherUser)
                  .arg(errorName(p.error));
    else if (becoming)
        why = QStringLiteral("o sistema não deixa este processo tomar outro id de usuário "
                             "(%1 recusado: %2)")
                  .arg(p.step == ProbeGroups  ? QStringLiteral("setgroups")
                       : p.step == ProbeGroup ? QStringLiteral("setgid")
                                              : QStringLiteral("setuid"))
                  .arg(errorName(p.error));
    else if (p.step == ProbeTemp && (p.error == EACCES || p.error == EPERM))
        why = QStringLiteral("o outro usuário dos testes (id %1) não pode entrar na pasta "
                             "temporária \"%2\" (TMPDIR)")
                  .arg(AnotherUser)
                  .arg(temp);
    else if (p.step == ProbeTemp)
        why = QStringLiteral("a pasta temporária \"%1\" (TMPDIR) não serve ao outro usuário "
                             "dos testes (%2)")
                  .arg(temp, errorName(p.error));
    else if (p.step == ProbeLost)
        why = QStringLiteral("o processo de prova do outro usuário não respondeu (%1)")
                  .arg(errorName(p.error));
    answers.insert(key, why);
    return why;
}

bool ForkedStep::canRunAsAnotherUser()
{
    return whyNotAsAnotherUser().isEmpty();
}

bool ForkedStep::systemRefusesAnotherUser()
{
    if (::geteuid() != 0)
        return true;
    whyNotAsAnotherUser();
    return systemRefusals().value(QString::fromLatin1(userNamespace()) + u' ' + QDir::tempPath());
}

ForkedStep::ForkedStep(std::function<int(QString *text)> step, bool asAnotherUser)
    : ForkedStep(std::move(step),
                 asAnotherUser ? std::optional<User>(User{AnotherUser, AnotherUser}) : std::nullopt)
{}

ForkedStep::ForkedStep(std::function<int(QString *text)> step, std::optional<User> user)
{
    QByteArray programs, temp;
    if (user) {
        programs = QFile::encodeName(programFolderForEveryUser());
        // A temporary folder of the step's own: the test's may be one only
        // this user may write in.
        m_temp = std::make_unique<HandedFolder>();
        if (m_temp->isValid() && m_temp->hand(user->uid, user->gid, 0700))
            temp = QFile::encodeName(m_temp->path());
    }
    const pid_t test = ::getpid();
    int go[2], answer[2], end[2];
    // Closed on exec: a program the step starts holds none of them, so the
    // answer ends with the step's process, not with what it started.
    if (::pipe2(go, O_CLOEXEC) != 0 || ::pipe2(answer, O_CLOEXEC) != 0
        || ::pipe2(end, O_CLOEXEC) != 0)
        return;
    m_pid = ::fork();
    if (m_pid == 0) {
        for (int fd : parentEnds())
            ::close(fd);
        ::close(go[1]);
        ::close(answer[0]);
        ::close(end[1]);
        parentEnds() = {go[0], answer[1], end[0]};
        if (user
            && (programs.isEmpty() || temp.isEmpty()
                || ::setgroups(user->groups.size(), user->groups.data()) != 0
                || ::setgid(user->gid) != 0 || ::setuid(user->uid) != 0
                || ::setenv("QV_APP_DIR", programs.constData(), 1) != 0
                || ::setenv("TMPDIR", temp.constData(), 1) != 0))
            ::_exit(90);
        // Ends with the test's process, set after the change of user (which
        // clears it); a test already gone by then is seen as a new parent.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != test)
            ::_exit(92);
        char c;
        if (::read(go[0], &c, 1) != 1)
            ::_exit(91);
        writeAll(answer[1], runToItsAnswer(step));
        closeEnd(&answer[1]);
        while (::read(end[0], &c, 1) > 0) {
        }
        ::_exit(0);
    }
    ::close(go[0]);
    ::close(answer[1]);
    ::close(end[0]);
    m_go = go[1];
    m_answer = answer[0];
    m_end = end[1];
    parentEnds().insert(parentEnds().end(), {m_go, m_answer, m_end});
}

ForkedStep::~ForkedStep()
{
    finish();
}

void ForkedStep::release()
{
    if (m_go >= 0)
        writeAll(m_go, "x");
    closeEnd(&m_go);
}

ForkedStep::Answer ForkedStep::answer()
{
    if (m_answered || m_answer < 0)
        return m_result;
    QByteArray bytes;
    bool ended = false;
    const QDeadlineTimer bound(m_bound);
    while (!ended) {
        pollfd p{m_answer, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(bound.remainingTime()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buffer[4096];
        const ssize_t n = ::read(m_answer, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n > 0)
            bytes.append(buffer, n);
        else
            ended = true;
    }
    closeEnd(&m_answer);
    m_answered = true;
    if (!ended) {
        // Never answered within the bound: ended here, so that it neither
        // holds the test nor outlives it.
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            reap(m_pid, m_bound);
            m_pid = -1;
        }
        m_result.failed = m_result.timedOut = true;
        m_result.text =
            QStringLiteral("o passo não respondeu em %1 s e foi encerrado").arg(m_bound / 1000.0);
        return m_result;
    }
    const qsizetype line = bytes.indexOf('\n');
    const QByteArray head = bytes.left(line);
    if (line >= 0 && head == FailedMark) {
        m_result.failed = true;
        m_result.text = QString::fromUtf8(bytes.mid(line + 1));
        return m_result;
    }
    const QByteArray answered = QByteArray(AnsweredMark) + ' ';
    bool number = false;
    const int code = head.mid(answered.size()).toInt(&number);
    if (line >= 0 && head.startsWith(answered) && number) {
        m_result.code = code;
        m_result.text = QString::fromUtf8(bytes.mid(line + 1));
        return m_result;
    }
    // Ended without an answer: how.
    closeEnd(&m_go);
    closeEnd(&m_end);
    int status = 0;
    const bool collected = m_pid > 0 && reap(m_pid, m_bound, &status);
    m_pid = -1;
    if (collected) {
        tellTheEnd(status, &m_result);
    } else {
        m_result.failed = true;
        m_result.text = QStringLiteral("o passo terminou sem responder");
    }
    return m_result;
}

void ForkedStep::finish()
{
    closeEnd(&m_go);
    closeEnd(&m_end);
    if (m_pid > 0) {
        answer();
        if (m_pid > 0)
            reap(m_pid, m_bound);
        m_pid = -1;
    }
    closeEnd(&m_answer);
    // Its temporary folder, once nothing of it runs.
    m_temp.reset();
}

void ForkedStep::kill()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        reap(m_pid, m_bound);
        m_pid = -1;
    }
    finish();
}

std::function<int(QString *text)> swapsNewNames(const QString &folder, const QByteArray &part)
{
    const QByteArray name = QFile::encodeName(folder);
    return [name, part](QString *text) {
        // A file of its own, where the operator's program cannot make one.
        const QByteArray own = qgetenv("TMPDIR") + "/do-outro";
        const int mine = ::open(own.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (mine < 0 || !writeAll(mine, "do outro usuário\n"))
            return 1;
        ::close(mine);
        const int dir = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int events = ::inotify_init1(IN_CLOEXEC);
        if (dir < 0 || events < 0 || ::inotify_add_watch(events, name.constData(), IN_CREATE) < 0)
            return 2;
        alignas(inotify_event) char buffer[64 * 1024];
        int swaps = 0;
        for (unsigned turn = 0;;) {
            const ssize_t n = ::read(events, buffer, sizeof buffer);
            if (n < 0 && errno != EINTR)
                return 3;
            for (ssize_t at = 0; at < n;) {
                const auto *e = reinterpret_cast<const inotify_event *>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + e->len);
                const QByteArray made(e->len ? e->name : "");
                if (made == EndOfSwaps) {
                    *text = QString::number(swaps);
                    return 0;
                }
                if (!made.contains(part))
                    continue;
                ::unlinkat(dir, ".troca", 0);
                const bool swapped = turn++ % 2 ? ::mkfifoat(dir, ".troca", 0666) == 0
                                                : ::symlinkat(own.constData(), dir, ".troca") == 0;
                if (swapped && ::renameat(dir, ".troca", dir, made.constData()) == 0)
                    ++swaps;
            }
        }
    };
}

int swapsMade(ForkedStep &swapper, const QString &folder)
{
    const QString end = folder + u'/' + QString::fromLatin1(EndOfSwaps);
    const int fd = createNewFile(end);
    if (fd >= 0)
        ::close(fd);
    const ForkedStep::Answer answer = swapper.answer();
    swapper.finish();
    if (fd >= 0)
        ::unlink(QFile::encodeName(end).constData());
    bool number = false;
    const int swaps = answer.text.toInt(&number);
    return fd >= 0 && answer.code == 0 && !answer.failed && number ? swaps : -1;
}

void holdWhenAsked(const char *variable, const QByteArray &text)
{
    const QString hold = qEnvironmentVariable(variable);
    if (hold.isEmpty())
        return;
    const QString work = hold + QStringLiteral(".escrevendo");
    const int fd = createNewFile(work);
    const bool written = fd >= 0 && writeAll(fd, text);
    if (fd >= 0)
        ::close(fd);
    if (written
        && ::rename(QFile::encodeName(work).constData(), QFile::encodeName(hold).constData()) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(kEventWaitMs));
}

bool limitFileSize(unsigned long limit)
{
    std::signal(SIGXFSZ, SIG_DFL);
    rlimit r{};
    ::getrlimit(RLIMIT_FSIZE, &r);
    r.rlim_cur = rlim_t(limit);
    return ::setrlimit(RLIMIT_FSIZE, &r) == 0;
}

std::string quotedOutput(const QString &output)
{
    return QString(output)
        .replace(QStringLiteral("[  SKIPPED ]"), QStringLiteral("[ pulado ]"))
        .toStdString();
}

QStringList otherEntries(const QString &folder, const QStringList &kept)
{
    QStringList left;
    for (const QString &f : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                   | QDir::NoDotAndDotDot))
        if (!kept.contains(f))
            left << f;
    return left;
}

QString makePrivateFolder(const QString &parent, const QString &prefix)
{
    QByteArray name = QFile::encodeName(parent + u'/' + prefix) + "XXXXXX";
    return ::mkdtemp(name.data()) ? QFile::decodeName(name) : QString();
}

int createNewFile(const QString &path)
{
    return ::open(QFile::encodeName(path).constData(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

namespace {
// The name in the folder open as `dir` leads to the folder seen as `seen`.
bool namesFolder(int dir, const char *name, const struct stat &seen)
{
    struct stat named;
    return ::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(named.st_mode)
           && named.st_dev == seen.st_dev && named.st_ino == seen.st_ino;
}

// Removes the (emptied) folder seen as `seen` under its name, only while the
// name leads to it: true once the name is gone, by this removal or by
// another run clearing the same folder at the same time.
bool removeFolderName(int dir, const char *name, const struct stat &seen)
{
    struct stat named;
    if (::fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(named.st_mode) || named.st_dev != seen.st_dev || named.st_ino != seen.st_ino)
        return false;
    return ::unlinkat(dir, name, AT_REMOVEDIR) == 0 || errno == ENOENT;
}

// Empties the folder open as `dir` (and closes it), never following a link:
// only what is a folder in itself is opened and emptied in turn.
bool emptyFolder(int dir)
{
    DIR *listing = ::fdopendir(dir);
    if (!listing) {
        ::close(dir);
        return false;
    }
    std::vector<std::string> names;
    while (const dirent *e = ::readdir(listing))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    // Another run may be clearing the same folder at the same time: a name
    // it removed first is gone, as wanted, and no failure.
    bool ok = true;
    for (const std::string &name : names) {
        struct stat st;
        if (::fstatat(::dirfd(listing), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = ok && errno == ENOENT;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            const int sub = ::openat(::dirfd(listing), name.c_str(),
                                     O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0) {
                ok = ok && errno == ENOENT;
                continue;
            }
            struct stat opened;
            const bool same = ::fstat(sub, &opened) == 0 && opened.st_dev == st.st_dev
                              && opened.st_ino == st.st_ino;
            ok = same && emptyFolder(sub) && ok;
            if (!same)
                ::close(sub);
            // Only the folder emptied leaves: a name that now names another
            // folder stays.
            ok = same && removeFolderName(::dirfd(listing), name.c_str(), st) && ok;
        } else {
            ok = (::unlinkat(::dirfd(listing), name.c_str(), 0) == 0 || errno == ENOENT) && ok;
        }
    }
    ::closedir(listing);
    return ok;
}
} // namespace

quint64 pidNamespace()
{
    struct stat st;
    return ::stat("/proc/self/ns/pid", &st) == 0 ? quint64(st.st_ino) : 0;
}

namespace {
QString stemOf(const QString &prefix, qint64 pid, quint64 ns)
{
    return QString::fromLatin1(RunMark) + prefix + QStringLiteral("%1-%2-").arg(pid).arg(ns);
}
} // namespace

QString runFolderStem(const QString &prefix, qint64 pid)
{
    return stemOf(prefix, pid, pidNamespace());
}

namespace {
// The run a folder's name gives: the pid of the process that made it and its
// pid namespace.
struct Run
{
    qint64 pid = 0;
    quint64 ns = 0;
};

// The run, when the name is exactly as makeRunFolder makes it for `prefix`
// (the mark, the prefix, a pid and a pid namespace written without leading
// zeros, mkdtemp's six characters and nothing after them); nothing for any
// other name.
std::optional<Run> runOf(const QString &entry, const QString &prefix)
{
    const QString start = QLatin1String(RunMark) + prefix;
    if (!entry.startsWith(start))
        return std::nullopt;
    const qsizetype dash = entry.indexOf(u'-', start.size());
    const qsizetype nsDash = dash < 0 ? -1 : entry.indexOf(u'-', dash + 1);
    if (nsDash < 0 || dash - start.size() > 10 || nsDash - dash > 21)
        return std::nullopt;
    bool number = false, nsNumber = false;
    const Run run{entry.mid(start.size(), dash - start.size()).toLongLong(&number),
                  entry.mid(dash + 1, nsDash - dash - 1).toULongLong(&nsNumber)};
    if (!number || !nsNumber || run.pid < 1)
        return std::nullopt;
    // The whole stem is compared as a run writes it: a leading zero, a sign
    // or a blank makes another name.
    const QString stem = stemOf(prefix, run.pid, run.ns);
    if (!entry.startsWith(stem) || entry.size() != stem.size() + 6)
        return std::nullopt;
    for (qsizetype i = stem.size(); i < entry.size(); ++i) {
        const char16_t c = entry.at(i).unicode();
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return std::nullopt;
    }
    return run;
}

// Whether the process runs in this process's own pid namespace, as its
// status tells (the numbers it has in each namespace from this one down: one
// alone here), for a process whose namespace may not be read (the system's
// first process, for one).
bool inThisPidNamespace(const char *pid)
{
    const QByteArray status =
        readBytes(QStringLiteral("/proc/%1/status").arg(QString::fromLatin1(pid)));
    for (const QByteArray &line : status.split('\n'))
        if (line.startsWith("NSpid:"))
            return line.mid(6).simplified().split(' ').size() == 1;
    return false;
}

// The pid namespaces some process of the machine runs in, read when this
// process sees them all: it runs in the first pid namespace (the kernel's
// own, of a fixed inode), which holds every other, and may tell every
// process's. Nothing otherwise: no namespace is then taken for gone.
std::optional<QSet<quint64>> livePidNamespaces()
{
    constexpr quint64 FirstPidNamespace = 0xEFFFFFFCu;
    if (pidNamespace() != FirstPidNamespace)
        return std::nullopt;
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return std::nullopt;
    QSet<quint64> live;
    bool all = true;
    while (const dirent *e = ::readdir(proc)) {
        if (e->d_name[0] < '1' || e->d_name[0] > '9')
            continue;
        struct stat st;
        if (::fstatat(::dirfd(proc), (std::string(e->d_name) + "/ns/pid").c_str(), &st, 0) == 0)
            live.insert(quint64(st.st_ino));
        else if (errno != ENOENT && errno != ESRCH && !inThisPidNamespace(e->d_name))
            all = false; // a process of another namespace, which this one may not read
    }
    ::closedir(proc);
    return all ? std::optional<QSet<quint64>>(live) : std::nullopt;
}

// The mount points of this process's mount table, as paths (its octal
// escapes undone): read from the table, which asks no mount anything.
QStringList mountPoints()
{
    QStringList points;
    for (const QByteArray &line : readBytes(QStringLiteral("/proc/self/mountinfo")).split('\n')) {
        const QByteArray escaped = line.split(' ').value(4);
        QByteArray path;
        for (qsizetype i = 0; i < escaped.size(); ++i) {
            if (escaped.at(i) == '\\' && i + 3 < escaped.size()) {
                path += char(escaped.mid(i + 1, 3).toInt(nullptr, 8));
                i += 3;
            } else {
                path += escaped.at(i);
            }
        }
        if (!path.isEmpty())
            points << QFile::decodeName(path);
    }
    return points;
}
} // namespace

namespace {
// Whether a mount lies at the folder or under it (given without links).
bool holdsAMount(const QString &folder, const QStringList &mountPoints)
{
    return std::any_of(mountPoints.cbegin(), mountPoints.cend(), [&](const QString &m) {
        return m == folder || m.startsWith(folder + u'/');
    });
}
} // namespace

void clearRunFolders(const QString &parent, const QString &prefix)
{
    // Exactly as makeRunFolder names them: the mark, the prefix, the pid, the
    // pid namespace and mkdtemp's six characters. In this namespace the
    // folder goes once its process is gone; a folder of another namespace
    // only once no process runs in that namespace any more (its number names
    // another process here), which only a process that sees every namespace
    // can tell. A folder that holds a mount stays (a share that stopped
    // answering would hold its removal for good): the watcher of the run
    // that made it undoes the mount, and a later run removes the folder.
    const QDir folder(parent);
    const QString where = QFileInfo(parent).canonicalFilePath();
    bool judged = false;
    std::optional<QSet<quint64>> live;
    std::optional<QStringList> mounted;
    for (const QString &entry :
         folder.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const std::optional<Run> run = runOf(entry, prefix);
        if (!run)
            continue;
        if (run->ns == pidNamespace()) {
            if (run->pid == ::getpid() || ::kill(pid_t(run->pid), 0) == 0 || errno != ESRCH)
                continue;
        } else {
            if (!judged)
                live = livePidNamespaces(), judged = true;
            if (!live || live->contains(run->ns))
                continue;
        }
        if (!mounted)
            mounted = mountPoints();
        if (holdsAMount(where + u'/' + entry, *mounted))
            continue;
        // Only a folder in itself, of this user, goes: removeOwnFolder
        // judges it as it opens it.
        removeOwnFolder(folder.absoluteFilePath(entry));
    }
}

QString makeRunFolder(const QString &prefix, const QString &parent)
{
    const QString where = parent.isEmpty() ? QDir::tempPath() : parent;
    clearRunFolders(where, prefix);
    return makePrivateFolder(where, runFolderStem(prefix, ::getpid()));
}

namespace {
QString &givenTemp()
{
    static QString given;
    return given;
}
} // namespace

QString givenTempFolder()
{
    return givenTemp().isEmpty() ? QDir::tempPath() : givenTemp();
}

void setGivenTempFolder(const QString &folder)
{
    givenTemp() = folder;
}

RunTempFolder::RunTempFolder()
    : m_given(qgetenv("TMPDIR")), m_wasSet(qEnvironmentVariableIsSet("TMPDIR"))
{
    setGivenTempFolder(QDir::tempPath());
    m_path = makeRunFolder(QStringLiteral("tmp-"));
    // As the system's temporary folder: every account may make names in it
    // (the accounts a test makes run the toolkit, which makes its runtime
    // folder there), none may remove or rename another's.
    if (m_path.isEmpty() || ::chmod(QFile::encodeName(m_path).constData(), 01777) != 0)
        return;
    qputenv("TMPDIR", QFile::encodeName(m_path));
    // A harness may end the program here, to see what the next run clears.
    holdWhenAsked("QV_RUN_TEMP_HOLD", QFile::encodeName(m_path));
}

RunTempFolder::~RunTempFolder()
{
    if (m_wasSet)
        qputenv("TMPDIR", m_given);
    else
        qunsetenv("TMPDIR");
    // A mount left in it (one the watcher undoes once this program is gone)
    // keeps it for a later run.
    if (!m_path.isEmpty() && !holdsAMount(QFileInfo(m_path).canonicalFilePath(), mountPoints()))
        removeOwnFolder(m_path);
}

bool ownPrivateFolder(const QByteArray &path)
{
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()
           && (st.st_mode & 022) == 0;
}

RunnableFolder::RunnableFolder()
{
    const QByteArray parent = QV_RUNNABLE_FOLDERS;
    if (ownPrivateFolder(parent))
        m_path = makeRunFolder(QStringLiteral("programas-"), QFile::decodeName(parent));
}

RunnableFolder::~RunnableFolder()
{
    if (!m_path.isEmpty())
        removeOwnFolder(m_path);
}

QString whyNoProgramsRunIn(const QString &folder)
{
    struct statvfs fs;
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0 || !(fs.f_flag & ST_NOEXEC))
        return QString();
    return QStringLiteral("a pasta %1 não roda programas: o disco dela está montado sem execução "
                          "(noexec), e o teste precisa rodar o programa dali")
        .arg(folder);
}

bool removeOwnFolder(const QString &path)
{
    const QFileInfo info(path);
    const QByteArray name = QFile::encodeName(info.fileName());
    const int parent = ::open(QFile::encodeName(info.absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0)
        return false;
    // The folder itself is judged as opened, so that what is emptied is what
    // was judged. Another run that removed it first has done the work.
    const int dir =
        ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    bool ok = dir < 0 && errno == ENOENT;
    if (dir >= 0 && ::fstat(dir, &st) == 0 && st.st_uid == ::geteuid()) {
        // What stays in it (a name it could not remove) keeps it.
        emptyFolder(dir);
        ok = removeFolderName(parent, name.constData(), st);
    } else if (dir >= 0) {
        ::close(dir);
    }
    ::close(parent);
    return ok;
}

HandedFolder::HandedFolder() : HandedFolder(QDir::tempPath()) {}

HandedFolder::HandedFolder(const QString &parent)
    : m_path(makeRunFolder(QStringLiteral("entregue-"), parent))
{
    if (m_path.isEmpty())
        return;
    const QFileInfo info(m_path);
    m_name = QFile::encodeName(info.fileName());
    m_parent = ::open(QFile::encodeName(info.absolutePath()).constData(),
                      O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_parent >= 0)
        m_fd =
            ::openat(m_parent, m_name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (m_fd >= 0 && (::fstat(m_fd, &st) != 0 || st.st_uid != ::geteuid())) {
        ::close(m_fd);
        m_fd = -1;
    }
}

HandedFolder::~HandedFolder()
{
    if (m_fd >= 0) {
        // Taken back and emptied through its descriptor wherever it is now;
        // its name removed only while it still names this folder. A folder
        // moved away is left empty and this user's.
        takeBack();
        const int dir = ::dup(m_fd);
        if (dir >= 0 && emptyFolder(dir) && atItsName()
            && ::unlinkat(m_parent, m_name.constData(), AT_REMOVEDIR) == 0)
            Aftercare::done(m_removal);
        ::close(m_fd);
    }
    if (m_parent >= 0)
        ::close(m_parent);
}

bool HandedFolder::atItsName() const
{
    struct stat mine;
    return m_fd >= 0 && m_parent >= 0 && ::fstat(m_fd, &mine) == 0
           && namesFolder(m_parent, m_name.constData(), mine);
}

bool HandedFolder::hand(uid_t owner, gid_t group, mode_t mode)
{
    if (mode & S_IRWXO) {
        group = ForkedStep::AnotherUser;
        mode = (mode & ~mode_t(S_IRWXO)) | ((mode & S_IRWXO) << 3);
    }
    // Once it is another user's, a later run cannot take it for its own:
    // the watcher removes it however this run ends, unless it was taken
    // back and removed here. Removed by name without following a link: its
    // user may have put one there.
    if (owner != ::geteuid() && m_removal <= 0)
        m_removal = Aftercare::command({systemTool(QStringLiteral("rm")), QStringLiteral("-rf"),
                                        QStringLiteral("--one-file-system"), m_path});
    return m_fd >= 0 && ::fchown(m_fd, owner, group) == 0 && ::fchmod(m_fd, mode) == 0;
}

bool HandedFolder::takeBack()
{
    return hand(::geteuid(), ::getegid(), 0700) && atItsName();
}

QString keptForALook(const QString &name, const QByteArray &bytes)
{
    const QString folder = makePrivateFolder(givenTempFolder(), QStringLiteral("qvteste-obtido-"));
    const QString path = folder + u'/' + name;
    const int fd = folder.isEmpty() ? -1 : createNewFile(path);
    const bool written = fd >= 0 && writeAll(fd, bytes);
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    return written ? path
                   : QStringLiteral("(não guardado: %1)")
                         .arg(QString::fromLocal8Bit(std::strerror(error)));
}

NameWatch::NameWatch(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::lstat(name.constData(), &st) == 0 && S_ISFIFO(st.st_mode))
        m_reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    m_watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(::inotify_add_watch(m_watch, name.constData(), IN_OPEN | IN_MODIFY), 0);
}

NameWatch::~NameWatch()
{
    ::close(m_watch);
    if (m_reader >= 0)
        ::close(m_reader);
}

bool NameWatch::touched() const
{
    char events[4096];
    if (::read(m_watch, events, sizeof events) >= 0 || errno != EAGAIN)
        return true;
    char b;
    return m_reader >= 0 && ::read(m_reader, &b, 1) > 0;
}

ForkedStep::Answer underFileSizeLimit(unsigned long limit,
                                      const std::function<int(QString *text)> &step)
{
    ForkedStep child([&](QString *text) {
        if (!limitFileSize(limit))
            return 99;
        db::refuseWritesPastFileSizeLimit();
        return step(text);
    });
    child.release();
    const auto answer = child.answer();
    child.finish();
    return answer;
}

static QStringList systemToolFolders()
{
    QStringList folders = qEnvironmentVariable("PATH").split(u':', Qt::SkipEmptyParts);
    for (const char *f :
         {"/usr/local/sbin", "/usr/local/bin", "/usr/sbin", "/usr/bin", "/sbin", "/bin"})
        if (!folders.contains(QString::fromLatin1(f)))
            folders << QString::fromLatin1(f);
    return folders;
}

QString systemTool(const QString &name)
{
    return QStandardPaths::findExecutable(name, systemToolFolders());
}

QString privateMountsRefused(int error)
{
    if (error == EINVAL)
        return QStringLiteral("a raiz deste sistema não é um ponto de montagem (uma raiz mudada, "
                              "como num chroot): as montagens do teste não podem ser tornadas "
                              "privadas e alcançariam o resto do sistema (mount: EINVAL)");
    if (error == EPERM || error == EACCES)
        return QStringLiteral("o sistema não deixa este processo tornar privadas as suas montagens "
                              "(mount: %1)")
            .arg(errorName(error));
    return QString();
}

QString idsRefused(int error)
{
    if (error == EPERM)
        return QStringLiteral("só o administrador do sistema pode dar um arquivo a outro usuário "
                              "ou grupo (EPERM)");
    if (error == EINVAL)
        return QStringLiteral("nenhum outro id de usuário ou grupo pode ser dado aqui: este "
                              "processo roda num espaço de usuários (user namespace) cujo mapa "
                              "de ids não o inclui (EINVAL)");
    return QString();
}

int setAccessList(const QString &path, const char *which, const QByteArray &list)
{
    return ::setxattr(QFile::encodeName(path).constData(), which, list.constData(),
                      size_t(list.size()), 0)
                   == 0
               ? 0
               : errno;
}

int accessListsUnder(const QString &folder)
{
    const QString probe = makePrivateFolder(folder, QStringLiteral("qvteste-listas-"));
    if (probe.isEmpty())
        return errno;
    const QString file = probe + QStringLiteral("/lista");
    const int fd = createNewFile(file);
    int answer = fd < 0 ? errno : 0;
    if (fd >= 0) {
        ::close(fd);
        // The owner, the group and the others: the list a mode makes.
        answer = setAccessList(file, "system.posix_acl_access",
                               accessList({{0x01, 6}, {0x04, 4}, {0x20, 0}}));
    }
    removeOwnFolder(probe);
    return answer;
}

QString accessListsRefused(int error)
{
    if (error == EOPNOTSUPP)
        return QStringLiteral("as listas de acesso não foram tentadas: o disco do diretório "
                              "temporário não as aceita (EOPNOTSUPP)");
    return QString();
}

TmpfsFolder::TmpfsFolder(const QByteArray &options, const QString &parent)
    : m_dir((parent.isEmpty() ? QDir::tempPath() : parent) + QStringLiteral("/disco-XXXXXX"))
{
    const QString rm = systemTool(QStringLiteral("rm"));
    const QString umount = systemTool(QStringLiteral("umount"));
    // Undone last registered first: unmounted, then removed.
    if (m_dir.isValid() && !rm.isEmpty() && !umount.isEmpty()) {
        m_removal = Aftercare::command(
            {rm, QStringLiteral("-rf"), QStringLiteral("--one-file-system"), m_dir.path()});
        m_unmount =
            m_removal > 0 ? Aftercare::command({umount, QStringLiteral("-l"), m_dir.path()}) : 0;
    }
    if (m_unmount <= 0) {
        m_error = -1;
        return;
    }
    m_mounted = ::mount("qvtest", QFile::encodeName(m_dir.path()).constData(), "tmpfs",
                        MS_NOSUID | MS_NODEV, options.constData())
                == 0;
    m_error = m_mounted ? 0 : errno;
    // The instant a kill leaves the most: mounted, nothing undone yet.
    if (m_mounted)
        holdWhenAsked("QV_TMPFS_HOLD", QFile::encodeName(m_dir.path()));
}

TmpfsFolder::~TmpfsFolder()
{
    if (m_mounted && ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH) == 0)
        m_mounted = false;
    if (!m_mounted)
        Aftercare::done(m_unmount);
    if (!m_mounted && m_dir.remove())
        Aftercare::done(m_removal);
}

SmallDisk::SmallDisk(const char *size, const QString &parent)
    // Private as the folder it covers: mounted in the shared temporary
    // folder, a disk anyone may write to would take another user's links.
    : m_disk(QByteArray("size=") + size + ",mode=0700", parent)
{
    m_mounted = m_disk.mounted();
    const int error = m_disk.error();
    if (m_mounted)
        return;
    if (error == -1)
        m_why = QStringLiteral("sem vigia que desfaça a montagem do disco pequeno (tmpfs): ")
                + Aftercare::whyNot();
    else if (error == EPERM && ::geteuid() != 0)
        m_why =
            QStringLiteral("só o administrador do sistema pode montar um disco pequeno (tmpfs)");
    else if (error == EPERM)
        m_why = QStringLiteral("o sistema não deixa este processo montar um disco pequeno (tmpfs): "
                               "falta-lhe o direito de montar no seu espaço de montagens (EPERM)");
    else if (error == ENODEV)
        m_why = QStringLiteral("o sistema não tem o disco em memória (tmpfs) para montar (ENODEV)");
    else
        m_why = QStringLiteral("o disco pequeno (tmpfs) não pôde ser montado (%1)")
                    .arg(errorName(error));
}

SmallDisk::~SmallDisk() = default;

FatDisk::FatDisk()
{
    const QString mkfs = systemTool(QStringLiteral("mkfs.fat"));
    const QString fuse = systemTool(QStringLiteral("fusefat"));
    if (mkfs.isEmpty() || fuse.isEmpty()) {
        m_why = QStringLiteral("mkfs.fat ou fusefat não está instalado (dosfstools, fusefat)");
        return;
    }
    const QString image = m_dir.filePath(QStringLiteral("fat.img"));
    const auto run = [](const QString &program, const QStringList &arguments) {
        QProcess p;
        p.start(program, arguments);
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit
               && p.exitCode() == 0;
    };
    if (!m_dir.isValid() || !QDir().mkdir(folder())
        || !run(mkfs, {QStringLiteral("-C"), image, QStringLiteral("8192")})) {
        m_why = QStringLiteral("a imagem FAT não pôde ser feita");
        return;
    }
    // The driver needs the system's FUSE device: without it the cause is
    // the device's, told by its error.
    const int device = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (device < 0) {
        const int error = errno;
        m_why = error == ENOENT ? QStringLiteral("o sistema não tem o dispositivo do FUSE "
                                                 "(/dev/fuse não existe)")
                : error == EACCES || error == EPERM
                    ? QStringLiteral("este usuário não pode abrir o dispositivo do FUSE "
                                     "(/dev/fuse: %1)")
                          .arg(errorName(error))
                    : QStringLiteral("o dispositivo do FUSE não abre (/dev/fuse: %1)")
                          .arg(errorName(error));
        return;
    }
    ::close(device);
    // Undone however the test ends, last registered first: unmounted (its
    // daemon ends with the mount), then removed. Nothing is mounted that
    // nobody would undo.
    m_unmount = systemTool(QStringLiteral("fusermount"));
    const QString rm = systemTool(QStringLiteral("rm"));
    if (!m_unmount.isEmpty() && !rm.isEmpty()) {
        m_removal = Aftercare::command(
            {rm, QStringLiteral("-rf"), QStringLiteral("--one-file-system"), m_dir.path()});
        m_unmountStep = m_removal > 0 ? Aftercare::command(
                            {m_unmount, QStringLiteral("-u"), QStringLiteral("-z"), folder()})
                                      : 0;
    }
    if (m_unmountStep <= 0) {
        m_why = QStringLiteral("sem vigia que desfaça a montagem FAT: ") + Aftercare::whyNot();
        return;
    }
    struct statfs fs;
    m_mounted = run(fuse, {QStringLiteral("-o"), QStringLiteral("rw+"), image, folder()})
                && ::statfs(QFile::encodeName(folder()).constData(), &fs) == 0
                && fs.f_type == 0x65735546; // FUSE's
    if (!m_mounted)
        m_why = QStringLiteral("a imagem FAT não pôde ser montada por FUSE (fusefat falhou)");
}

FatDisk::~FatDisk()
{
    if (m_mounted && ::umount2(QFile::encodeName(folder()).constData(), MNT_DETACH) != 0
        && !m_unmount.isEmpty())
        QProcess::execute(m_unmount, {QStringLiteral("-u"), QStringLiteral("-z"), folder()});
    struct statfs fs;
    if (::statfs(QFile::encodeName(folder()).constData(), &fs) == 0 && fs.f_type == 0x65735546)
        return; // still mounted: the watcher undoes it once the test is gone
    Aftercare::done(m_unmountStep);
    if (m_dir.remove())
        Aftercare::done(m_removal);
}

QByteArray accessList(std::initializer_list<AclEntry> entries)
{
    const quint32 version = 2;
    QByteArray list(reinterpret_cast<const char *>(&version), 4);
    for (const AclEntry &e : entries) {
        list.append(reinterpret_cast<const char *>(&e.tag), 2);
        list.append(reinterpret_cast<const char *>(&e.perm), 2);
        list.append(reinterpret_cast<const char *>(&e.id), 4);
    }
    return list;
}

QByteArray accessListOf(const QString &path, const char *which)
{
    const QByteArray name = QFile::encodeName(path);
    char bytes[1024];
    const ssize_t n = ::lgetxattr(name.constData(), which, bytes, sizeof bytes);
    return n > 0 ? QByteArray(bytes, n) : QByteArray();
}

qint64 SmallDisk::free() const
{
    return QStorageInfo(m_disk.path()).bytesAvailable();
}

namespace {
const char *const Filler = ".enchimento";
}

void SmallDisk::fill(qint64 left)
{
    fill(QString::fromLatin1(Filler), left);
}

void SmallDisk::empty()
{
    QFile::remove(file(QString::fromLatin1(Filler)));
}

void SmallDisk::fill(const QString &filler, qint64 left)
{
    QFile f(file(filler));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
    const QByteArray block(4096, 'x');
    while (free() - block.size() >= left) {
        ASSERT_EQ(f.write(block), block.size());
        ASSERT_TRUE(f.flush());
    }
}

} // namespace qvtest

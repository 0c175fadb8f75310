#include "support/Aftercare.h"

#include "support/TestSupport.h"

#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qvtest {
namespace {

struct Watcher
{
    pid_t owner = -1; // the process that started it: a forked child starts its own
    int socket = -1;
    int next = 1;
    QString whyNot;
};

std::mutex g_lock;

Watcher &watcher()
{
    static Watcher w;
    return w;
}

QString reason(const char *what)
{
    return QStringLiteral("%1: %2").arg(QString::fromUtf8(what),
                                        QString::fromLocal8Bit(strerror(errno)));
}

// The journals' folder: this user's alone, never a link.
bool journalFolder(QString *why)
{
    const QByteArray path = QV_AFTERCARE_JOURNALS;
    if (!ownPrivateFolder(path)) {
        *why = errno == EEXIST || errno == 0
                   ? QStringLiteral("a pasta dos diários do vigia (%1) não é uma pasta privada "
                                    "desta conta")
                         .arg(QFile::decodeName(path))
                   : reason("a pasta dos diários do vigia não pôde ser feita");
        return false;
    }
    return true;
}

// A watcher on `folder`, its end of a socket its standard input: the other
// end, or -1.
int startOn(const QByteArray &folder, QString *why)
{
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        *why = reason("socketpair");
        return -1;
    }
    const QByteArray program = QV_AFTERCARE_PROGRAM;
    char *argv[] = {const_cast<char *>(program.constData()), const_cast<char *>(folder.constData()),
                    nullptr};
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t child = ::fork();
    if (child == 0) {
        // Only what a child may call between fork and exec. Its output goes
        // nowhere: ctest waits for every holder of the test's output to end.
        ::dup2(ends[1], 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execv(argv[0], argv);
        ::_exit(127);
    }
    ::close(ends[1]);
    if (null >= 0)
        ::close(null);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)
        || WEXITSTATUS(status) != 0) {
        *why = child < 0
                   ? reason("fork")
                   : QStringLiteral("o vigia (%1) não começou").arg(QFile::decodeName(program));
        ::close(ends[0]);
        return -1;
    }
    return ends[0];
}

// In every child forked from here on, right after the fork: the watcher's
// socket closed. A child that outlives the test (a thread of it stuck in a
// request a stopped daemon took) would otherwise hold the socket open, and
// the watcher, waiting for its end, would never let the daemon go.
void forgetInChild()
{
    Watcher &w = watcher();
    if (w.socket >= 0)
        ::close(w.socket);
    w.socket = -1;
    w.owner = -1;
}

bool start(Watcher &w)
{
    if (w.owner == ::getpid())
        return w.socket >= 0;
    static const bool forgotten = ::pthread_atfork(nullptr, nullptr, forgetInChild) == 0;
    if (!forgotten) {
        w.whyNot = QStringLiteral("pthread_atfork falhou");
        return false;
    }
    // A forked child: the parent's watcher stays the parent's.
    if (w.socket >= 0)
        ::close(w.socket);
    w = Watcher{};
    w.owner = ::getpid();
    if (!journalFolder(&w.whyNot))
        return false;
    w.socket = startOn(QV_AFTERCARE_JOURNALS, &w.whyNot);
    return w.socket >= 0;
}

bool say(Watcher &w, const QByteArray &line)
{
    qsizetype sent = 0;
    while (sent < line.size()) {
        const ssize_t n =
            ::send(w.socket, line.constData() + sent, size_t(line.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            w.whyNot = reason("o vigia não responde");
            return false;
        }
        sent += n;
    }
    return true;
}

int add(const QByteArray &kind, const QByteArray &rest)
{
    std::lock_guard<std::mutex> hold(g_lock);
    Watcher &w = watcher();
    if (!start(w))
        return 0;
    const int id = w.next++;
    return say(w, kind + ' ' + QByteArray::number(id) + rest + '\n') ? id : 0;
}

// A process's start time, which tells it from a later one with its pid.
QByteArray startTime(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    // Fields from the third (state): the start time is the 22nd.
    return fields.size() > 19 ? fields.at(19) : QByteArray();
}

} // namespace

int Aftercare::command(const QStringList &argv)
{
    if (argv.isEmpty() || !argv.front().startsWith(u'/'))
        return 0;
    QByteArray rest;
    for (const QString &a : argv)
        rest += ' ' + QFile::encodeName(a).toHex();
    return add("c", rest);
}

int Aftercare::process(qint64 pid)
{
    const QByteArray started = startTime(pid);
    if (pid <= 1 || started.isEmpty())
        return 0;
    return add("p", ' ' + QByteArray::number(pid) + ' ' + started);
}

void Aftercare::done(int id)
{
    if (id <= 0)
        return;
    std::lock_guard<std::mutex> hold(g_lock);
    Watcher &w = watcher();
    if (w.owner == ::getpid() && w.socket >= 0)
        say(w, "d " + QByteArray::number(id) + '\n');
}

QString Aftercare::journalFolder()
{
    // Made here too, so that journals may be looked at or planted before any
    // watcher of this build has run.
    QString why;
    qvtest::journalFolder(&why);
    return QFile::decodeName(QV_AFTERCARE_JOURNALS);
}

int Aftercare::startWatcher(const QString &folder, QString *whyNot)
{
    return startOn(QFile::encodeName(folder), whyNot);
}

QString Aftercare::whyNot()
{
    std::lock_guard<std::mutex> hold(g_lock);
    Watcher &w = watcher();
    start(w);
    return w.whyNot;
}

} // namespace qvtest

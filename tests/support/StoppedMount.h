#pragma once

// A share that stopped answering, for the tests of what waits on one.

#include "shell/frmGAbre_Arq.h"
#include "support/Aftercare.h"
#include "support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace qvtest {

inline QString rm()
{
    return QStandardPaths::findExecutable(QStringLiteral("rm"),
                                          {QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
}

// Whether the system's mount table lists a mount at `mountPoint` (a path
// without links): read as the drive list reads it, which asks no mount
// anything.
inline bool mountedAt(const QString &mountPoint)
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QList<MountEntry> mounts = parseMountTable(table.readAll());
    return std::any_of(mounts.cbegin(), mounts.cend(),
                       [&](const MountEntry &m) { return m.mountPoint == mountPoint; });
}

// The threads of a process, as /proc lists them.
inline QList<pid_t> threadsOf(qint64 pid)
{
    QList<pid_t> threads;
    for (const QString &t : QDir(QStringLiteral("/proc/%1/task").arg(pid))
                                .entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        threads << pid_t(t.toInt());
    return threads;
}

// Whether every thread of the process is stopped: a stop takes hold on each
// thread a moment after it is sent, and a thread still running answers the
// share's requests meanwhile.
inline bool whollyStopped(qint64 pid)
{
    const QList<pid_t> threads = threadsOf(pid);
    return !threads.isEmpty() && std::all_of(threads.cbegin(), threads.cend(), [pid](pid_t t) {
        const QByteArray line = readBytes(QStringLiteral("/proc/%1/task/%2/stat").arg(pid).arg(t));
        const qsizetype close = line.lastIndexOf(')');
        return close >= 0 && line.mid(close + 2, 1) == "T";
    });
}

// Stops the process and waits, within the suite's bound, until the stop
// holds on every thread of it.
inline bool stopWholly(qint64 pid)
{
    return ::kill(pid_t(pid), SIGSTOP) == 0
           && QTest::qWaitFor([pid] { return whollyStopped(pid); }, kEventWaitMs);
}

// A small FAT image mounted through FUSE (fusefat, as Debian ships it), whose
// daemon is then stopped: every request to the mount waits until the daemon
// goes on, as with a network share that stopped answering. However the test
// ends (a failure, Ctrl+C, SIGKILL, ctest's time limit) the daemon is never
// left stopped nor the mount live: a watcher outside the test's process tree
// kills the daemon, unmounts lazily and removes the image, unless the test
// did it itself.
class StoppedMount
{
public:
    explicit StoppedMount(const QString &mountPoint)
    {
        const QString fusefat = QStandardPaths::findExecutable(QStringLiteral("fusefat"));
        QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.fat"));
        if (mkfs.isEmpty())
            mkfs = QStandardPaths::findExecutable(
                QStringLiteral("mkfs.fat"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        m_fusermount = QStandardPaths::findExecutable(QStringLiteral("fusermount"));
        if (m_fusermount.isEmpty())
            m_fusermount = QStandardPaths::findExecutable(QStringLiteral("fusermount3"));
        if (fusefat.isEmpty() || mkfs.isEmpty() || m_fusermount.isEmpty() || rm().isEmpty()) {
            m_whyNot = QStringLiteral("fusefat, mkfs.fat, fusermount ou rm não estão instalados");
            return;
        }
        // Nobody would undo a stop the test could not undo itself.
        if (const QString why = Aftercare::whyNot(); !why.isEmpty()) {
            m_whyNot = QStringLiteral("sem vigia que desfaça a montagem: ") + why;
            return;
        }
        // Another user may still mount through fusermount, which opens the
        // device as root: only its absence or a refusal to root tells.
        const int fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (fuse >= 0)
            ::close(fuse);
        else if (errno != EACCES || ::geteuid() == 0) {
            m_whyNot = QStringLiteral("o sistema não oferece /dev/fuse: ")
                       + QString::fromLocal8Bit(strerror(errno));
            return;
        }
        m_imageFolder = makePrivateFolder(QDir::tempPath(), QStringLiteral("fat-"));
        if (m_imageFolder.isEmpty()) {
            m_whyNot = QStringLiteral("a pasta da imagem FAT não pôde ser feita");
            return;
        }
        m_imageStep = Aftercare::command(
            {rm(), QStringLiteral("-rf"), QStringLiteral("--one-file-system"), m_imageFolder});
        const QString image = m_imageFolder + QStringLiteral("/disco.img");
        QProcess format;
        format.setStandardOutputFile(QProcess::nullDevice());
        format.start(mkfs, {QStringLiteral("-C"), image, QStringLiteral("1024")});
        if (!format.waitForFinished(kEventWaitMs) || format.exitStatus() != QProcess::NormalExit
            || format.exitCode() != 0 || !QDir().mkdir(mountPoint)) {
            m_whyNot = QStringLiteral("a imagem FAT ou a pasta de montagem não puderam ser feitas");
            return;
        }
        // The mount table names the folder without links.
        m_mountPoint = QFileInfo(mountPoint).canonicalFilePath();
        // Registered before there is anything to undo: no instant is left
        // with a mount or a stopped daemon that nobody would undo.
        m_unmountStep = Aftercare::command(
            {m_fusermount, QStringLiteral("-u"), QStringLiteral("-z"), m_mountPoint});
        m_daemon.setStandardOutputFile(QProcess::nullDevice());
        m_daemon.setStandardErrorFile(QProcess::nullDevice());
        // A session of its own: in the test's process group, a stopped daemon
        // would be woken and hung up (SIGCONT, then SIGHUP, on which fusefat
        // ends) as soon as that group is left with no parent in its session,
        // as a run started in the background is once its shell has gone.
        m_daemon.setChildProcessModifier([] { ::setsid(); });
        m_daemon.start(fusefat, {QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("ro"),
                                 image, m_mountPoint});
        if (!m_daemon.waitForStarted()) {
            m_whyNot = QStringLiteral("fusefat não começou");
            return;
        }
        m_daemonStep = Aftercare::process(m_daemon.processId());
        const bool mounted = QTest::qWaitFor(
            [this] { return mountedAt(m_mountPoint) || m_daemon.state() == QProcess::NotRunning; },
            kEventWaitMs);
        if (!mounted || !mountedAt(m_mountPoint)) {
            m_whyNot =
                m_daemon.state() == QProcess::NotRunning
                    ? QString::fromUtf8("o FUSE não pôde montar aqui (fusefat terminou sem montar, "
                                        "código %1)")
                          .arg(m_daemon.exitCode())
                    : QStringLiteral("fusefat não montou a imagem");
            // A daemon that runs while its mount is never seen is this
            // test's fault (the mount table misread), not the machine's.
            if (m_daemon.state() != QProcess::NotRunning)
                ADD_FAILURE() << "fusefat runs but the mount table never lists "
                              << m_mountPoint.toStdString();
            return;
        }
        m_mounted = true;
        if (m_imageStep <= 0 || m_unmountStep <= 0 || m_daemonStep <= 0) {
            m_whyNot = QStringLiteral("o vigia não guardou como desfazer a montagem: ")
                       + Aftercare::whyNot();
            return;
        }
        // Stopped on every thread before anything looks at the share: a
        // thread still running would answer, and a stopped share be taken
        // for a folder that is missing.
        m_stopped = ::kill(pid_t(m_daemon.processId()), SIGSTOP) == 0;
        if (!m_stopped)
            m_whyNot = QStringLiteral("o processo do fusefat não pôde ser parado: ")
                       + QString::fromLocal8Bit(strerror(errno));
        else if (!QTest::qWaitFor([this] { return whollyStopped(m_daemon.processId()); },
                                  kEventWaitMs)) {
            m_whyNot = QStringLiteral("o processo do fusefat não parou");
            ADD_FAILURE() << "fusefat never stopped on every thread";
        }
    }

    ~StoppedMount()
    {
        if (m_stopped)
            ::kill(pid_t(m_daemon.processId()), SIGCONT);
        if (m_mounted) {
            QProcess unmount;
            unmount.start(m_fusermount, {QStringLiteral("-u"), QStringLiteral("-z"), m_mountPoint});
            unmount.waitForFinished(kEventWaitMs);
        }
        if (m_daemon.state() != QProcess::NotRunning && !m_daemon.waitForFinished(kEventWaitMs)) {
            m_daemon.kill();
            m_daemon.waitForFinished();
        }
        if (m_daemon.state() == QProcess::NotRunning)
            Aftercare::done(m_daemonStep);
        if (!m_mountPoint.isEmpty() && !mountedAt(m_mountPoint)) {
            QDir().rmdir(m_mountPoint);
            Aftercare::done(m_unmountStep);
        }
        if (!m_imageFolder.isEmpty() && removeOwnFolder(m_imageFolder))
            Aftercare::done(m_imageStep);
    }

    StoppedMount(const StoppedMount &) = delete;
    StoppedMount &operator=(const StoppedMount &) = delete;

    // Why the mount could not be made and stopped here (empty when it was).
    QString whyNot() const { return m_whyNot; }

    // Lets the stopped daemon take the request `ask` has a process of its own
    // make on the share, and stops it again before it answers: the request
    // stays in the daemon's hands, as when a share stops answering in the
    // middle of one, and the process that made it cannot end (not even
    // killed) until the daemon goes. The daemon is followed (ptrace) from its
    // stop, each of its threads stopping at each system call, until one has
    // read a request from the FUSE device. Empty when held; else why not: the
    // words of a skip where the system refuses to let the daemon be
    // followed, or a fault of the test (a check failed here).
    QString holdARequest(const std::function<void()> &ask)
    {
        const pid_t daemon = pid_t(m_daemon.processId());
        struct Traced
        {
            pid_t thread;
            long call = -1;              // the system call it entered
            unsigned long long from = 0; // its first argument: the descriptor
            bool running = false;        // let go on, its next stop not yet seen
        };
        std::vector<Traced> traced;
        const QDeadlineTimer bound(kEventWaitMs);
        // A traced thread's next stop, waited for within the bound: its status,
        // or -1 when it ended or never stopped.
        const auto stopOf = [&bound](pid_t thread, bool wait) {
            for (;;) {
                int status = 0;
                const pid_t seen = ::waitpid(thread, &status, __WALL | WNOHANG);
                if (seen == thread)
                    return WIFSTOPPED(status) ? status : -1;
                if ((seen < 0 && errno != EINTR) || !wait || bound.hasExpired())
                    return seen == 0 ? 0 : -1;
                QTest::qWait(5);
            }
        };
        // Every thread let go in a stop of the tracer's, the daemon's own
        // stop sent first: each stops for good once it is no longer followed.
        const auto letGo = [&] {
            for (const Traced &t : traced)
                if (t.running && ::ptrace(PTRACE_INTERRUPT, t.thread, 0, 0) == 0)
                    stopOf(t.thread, true);
            ::kill(daemon, SIGSTOP);
            for (const Traced &t : traced)
                ::ptrace(PTRACE_DETACH, t.thread, 0, 0);
            return QTest::qWaitFor([daemon] { return whollyStopped(daemon); }, kEventWaitMs);
        };
        for (const pid_t thread : threadsOf(daemon)) {
            if (::ptrace(PTRACE_SEIZE, thread, 0, PTRACE_O_TRACESYSGOOD) != 0) {
                const int error = errno;
                letGo();
                if (error == EPERM || error == EACCES)
                    return QStringLiteral("o sistema não deixa seguir o daemon do FUSE (ptrace: "
                                          "%1)")
                        .arg(QString::fromLatin1(::strerrorname_np(error)));
                ADD_FAILURE() << "ptrace(PTRACE_SEIZE): " << ::strerrorname_np(error);
                return QStringLiteral("o daemon do FUSE não pôde ser seguido");
            }
            traced.push_back({thread});
            // Stopped already, it stops now for the tracer too; then it goes
            // on, to stop at each system call.
            traced.back().running =
                stopOf(thread, true) > 0 && ::ptrace(PTRACE_SYSCALL, thread, 0, 0) == 0;
            if (!traced.back().running) {
                letGo();
                ADD_FAILURE() << "the daemon's thread " << thread << " never stopped when followed";
                return QStringLiteral("o daemon do FUSE não pôde ser seguido");
            }
        }
        ask();
        pid_t holder = 0;
        while (!holder && !bound.hasExpired()) {
            bool stopped = false;
            for (Traced &t : traced) {
                const int status = t.running ? stopOf(t.thread, false) : 0;
                if (status <= 0)
                    continue;
                stopped = true;
                t.running = false;
                int signal = 0;
                __ptrace_syscall_info call{};
                if (WSTOPSIG(status) == (SIGTRAP | 0x80)
                    && ::ptrace(PTRACE_GET_SYSCALL_INFO, t.thread, sizeof call, &call) > 0) {
                    if (call.op == PTRACE_SYSCALL_INFO_ENTRY) {
                        t.call = long(call.entry.nr);
                        t.from = call.entry.args[0];
                    } else if (call.op == PTRACE_SYSCALL_INFO_EXIT && call.exit.rval > 0
                               && (t.call == SYS_read || t.call == SYS_readv
                                   || t.call == SYS_splice)
                               && QFile::symLinkTarget(
                                      QStringLiteral("/proc/%1/fd/%2").arg(daemon).arg(t.from))
                                      == u"/dev/fuse") {
                        holder = t.thread;
                        break;
                    }
                } else if (WSTOPSIG(status) != SIGTRAP && (status >> 16) == 0) {
                    signal = WSTOPSIG(status); // a signal of its own, delivered
                }
                t.running = ::ptrace(PTRACE_SYSCALL, t.thread, 0, signal) == 0;
            }
            if (!stopped)
                QTest::qWait(5);
        }
        if (!letGo() || !holder) {
            ADD_FAILURE() << (holder ? "the daemon never stopped again"
                                     : "the daemon never took the request");
            return QStringLiteral("o daemon do FUSE não tomou o pedido");
        }
        return {};
    }

    qint64 daemon() const { return m_daemon.processId(); }
    // Without links, as the mount table names it.
    QString mountPoint() const { return m_mountPoint; }
    QString imageFolder() const { return m_imageFolder; }

private:
    QString m_mountPoint, m_imageFolder, m_fusermount, m_whyNot;
    QProcess m_daemon;
    int m_imageStep = 0, m_unmountStep = 0, m_daemonStep = 0;
    bool m_mounted = false, m_stopped = false;
};

} // namespace qvtest

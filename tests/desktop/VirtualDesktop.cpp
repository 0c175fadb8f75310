#include "VirtualDesktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace qvtest {

namespace {

QString g_unavailable = QStringLiteral("o ambiente gráfico de teste não foi iniciado");

// Starts `program` with `args`; `keepFd` stays open in the child.
pid_t spawn(const QByteArray &program, const QList<QByteArray> &args, int keepFd,
            const QList<QPair<QByteArray, QByteArray>> &env)
{
    QList<QByteArray> argv{program};
    argv << args;
    std::vector<char *> raw;
    for (QByteArray &a : argv)
        raw.push_back(a.data());
    raw.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    // A test killed on its time limit takes its display and window manager
    // with it.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    for (const auto &[name, value] : env)
        ::setenv(name.constData(), value.constData(), 1);
    const int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devnull >= 0) {
        ::dup2(devnull, STDIN_FILENO);
        ::dup2(devnull, STDOUT_FILENO);
        ::dup2(devnull, STDERR_FILENO);
    }
    if (keepFd >= 0)
        ::fcntl(keepFd, F_SETFD, 0);
    ::execvp(raw[0], raw.data());
    ::_exit(127);
}

bool exited(pid_t pid)
{
    int status = 0;
    return ::waitpid(pid, &status, WNOHANG) == pid;
}

void terminate(pid_t &pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (exited(pid)) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

} // namespace

VirtualDesktop::VirtualDesktop()
{
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty()) {
        m_failure = QStringLiteral("Xvfb, openbox ou xprop não estão instalados "
                                   "(scripts/install-deps os instala)");
        return;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        m_failure = QStringLiteral("pipe: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    // -displayfd: the server picks a free display number and writes it to
    // the pipe once it accepts connections.
    m_server = spawn("Xvfb",
                     {"-displayfd", QByteArray::number(fds[1]), "-screen", "0", "1024x768x24",
                      "-nolisten", "tcp", "-noreset"},
                     fds[1], {});
    ::close(fds[1]);
    QByteArray number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline && !number.endsWith('\n')) {
        pollfd p{fds[0], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        char buf[16];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n <= 0)
            break;
        number.append(buf, n);
    }
    ::close(fds[0]);
    number = number.trimmed();
    if (number.isEmpty()) {
        m_failure = QStringLiteral("o Xvfb não iniciou");
        stop();
        return;
    }
    m_display = ':' + number;

    m_home = QDir::tempPath().toLocal8Bit() + "/qv-desktop-" + QByteArray::number(::getpid());
    QDir().mkpath(QString::fromLocal8Bit(m_home));
    m_windowManager = spawn("openbox", {"--sm-disable"}, -1,
                            {{"DISPLAY", m_display},
                             {"HOME", m_home},
                             {"XDG_CONFIG_HOME", m_home + "/config"},
                             {"XDG_CACHE_HOME", m_home + "/cache"}});
    // The window manager runs once it has announced itself on the root window.
    while (std::chrono::steady_clock::now() < deadline) {
        QProcess xprop;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
        xprop.setProcessEnvironment(env);
        xprop.start(QStringLiteral("xprop"),
                    {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        xprop.waitForFinished(5000);
        if (xprop.readAllStandardOutput().contains("window id"))
            return;
        if (exited(m_windowManager)) {
            m_windowManager = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    m_failure = QStringLiteral("o openbox não iniciou no Xvfb");
    stop();
}

VirtualDesktop::~VirtualDesktop()
{
    stop();
}

void VirtualDesktop::stop()
{
    terminate(m_windowManager);
    terminate(m_server);
    if (!m_home.isEmpty())
        QDir(QString::fromLocal8Bit(m_home)).removeRecursively();
}

QString desktopUnavailable()
{
    return g_unavailable;
}

void setDesktopUnavailable(const QString &why)
{
    g_unavailable = why;
}

bool typeKeys(const QStringList &keys)
{
    QProcess xdotool;
    QStringList args{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")};
    args << keys;
    xdotool.start(QStringLiteral("xdotool"), args);
    return xdotool.waitForFinished(10000) && xdotool.exitStatus() == QProcess::NormalExit
           && xdotool.exitCode() == 0;
}

bool clickAt(const QPoint &screenPoint)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QString::number(screenPoint.x()),
                   QString::number(screenPoint.y()), QStringLiteral("sleep"), QStringLiteral("0.1"),
                   QStringLiteral("click"), QStringLiteral("1")});
    // The click may open a box at once: the program answers it meanwhile.
    const bool ended =
        QTest::qWaitFor([&] { return xdotool.state() == QProcess::NotRunning; }, 10000);
    return ended && xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
}

} // namespace qvtest

#include "VirtualDesktop.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <xcb/xcb.h>

namespace qvtest {

namespace {

QString g_unavailable = QStringLiteral("o ambiente gráfico de teste não foi iniciado");
pid_t g_windowManager = -1;

// Starts `program` with `args`; `keepFd` stays open in the child, whose
// error output goes to `log`, kept to say why it failed.
pid_t spawn(const QByteArray &program, const QList<QByteArray> &args, int keepFd,
            const QList<QPair<QByteArray, QByteArray>> &env, int log)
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
    }
    ::dup2(log, STDERR_FILENO);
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

// What a program wrote on its error output, in one line, for the failure:
// its last words, since the cause comes after any warnings, each line whole
// and once, in the order it last came (a server that tried every display
// number says the same lines for each, megabytes of them).
QString said(const QString &log)
{
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    constexpr qint64 kTail = 64 * 1024;
    constexpr qsizetype kLength = 1500;
    const qint64 from = std::max<qint64>(0, f.size() - kTail);
    f.seek(from);
    QList<QByteArray> lines = f.readAll().split('\n');
    if (from > 0 && !lines.isEmpty())
        lines.removeFirst(); // begun mid-line
    QStringList words;
    qsizetype length = 0;
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const QString text = QString::fromLocal8Bit(*line).simplified();
        if (text.isEmpty() || words.contains(text))
            continue;
        if (!words.isEmpty() && length + text.size() > kLength)
            break;
        words.prepend(text);
        length += text.size() + 1;
    }
    return words.isEmpty() ? QString() : QStringLiteral(" (") + words.join(u' ') + u')';
}

// A descriptor closed when it goes.
struct Descriptor
{
    explicit Descriptor(int d) : fd(d) {}
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    const int fd;
};

// The window manager announces itself on the root window before it takes
// requests: a window activated in between would never become active. It
// takes them once a window of its own screen, mapped and asked to be made
// active, is the active window. The window goes before any test's comes.
bool takesRequests(const QByteArray &display, std::chrono::steady_clock::time_point deadline)
{
    xcb_connection_t *c = xcb_connect(display.constData(), nullptr);
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return false;
    }
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const auto atomNamed = [c](const QByteArray &name) {
        xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            c, xcb_intern_atom(c, 0, uint16_t(name.size()), name.constData()), nullptr);
        const xcb_atom_t a = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(atom);
        return a;
    };
    const xcb_atom_t active = atomNamed("_NET_ACTIVE_WINDOW");
    const xcb_atom_t clients = atomNamed("_NET_CLIENT_LIST");
    // The windows the manager names on the root window: the active one, or
    // those it manages.
    const auto named = [c, screen](xcb_atom_t list) {
        xcb_get_property_reply_t *now = xcb_get_property_reply(
            c, xcb_get_property(c, 0, screen->root, list, XCB_ATOM_WINDOW, 0, 4096), nullptr);
        QList<xcb_window_t> windows;
        if (now) {
            const auto *w = static_cast<const xcb_window_t *>(xcb_get_property_value(now));
            windows = QList<xcb_window_t>(w, w + xcb_get_property_value_length(now) / 4);
        }
        std::free(now);
        while (xcb_generic_event_t *e = xcb_poll_for_event(c))
            std::free(e);
        return windows;
    };
    const auto wait = [c, deadline](const std::function<bool()> &done) {
        while (std::chrono::steady_clock::now() < deadline && !xcb_connection_has_error(c)) {
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    };
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(c, window);
    // Asked again each turn: a request that came before the window was
    // managed is dropped.
    const auto activated = [&] {
        xcb_client_message_event_t ask{};
        ask.response_type = XCB_CLIENT_MESSAGE;
        ask.format = 32;
        ask.window = window;
        ask.type = active;
        ask.data.data32[0] = 2; // as the operator asks it, from a task bar
        xcb_send_event(c, 0, screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&ask));
        return named(active) == QList<xcb_window_t>{window};
    };
    const bool ready = active != XCB_ATOM_NONE && clients != XCB_ATOM_NONE && wait(activated);
    xcb_destroy_window(c, window);
    xcb_flush(c);
    // The manager has let the window go before the tests' windows come (the
    // active window it names may stay the gone one).
    const bool gone = !ready || wait([&] { return !named(clients).contains(window); });
    xcb_disconnect(c);
    return ready && gone;
}
} // namespace

namespace {
const QString DesktopPrefix = QStringLiteral("desktop-");
}

void removeStaleDesktopFolders(const QString &temp)
{
    clearRunFolders(temp, DesktopPrefix);
}

VirtualDesktop::VirtualDesktop(const QString &temp)
{
    m_folder = makeRunFolder(DesktopPrefix, temp);
    if (m_folder.isEmpty()) {
        m_failure = QStringLiteral("a pasta do ambiente gráfico não pôde ser criada em %1: %2")
                        .arg(temp, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    const QString serverLog = m_folder + QStringLiteral("/Xvfb.log");
    const QString managerLog = m_folder + QStringLiteral("/openbox.log");
    const Descriptor serverErr(createNewFile(serverLog));
    const Descriptor managerErr(createNewFile(managerLog));
    if (serverErr.fd < 0 || managerErr.fd < 0) {
        m_failure = QStringLiteral("os registros do ambiente gráfico não puderam ser criados "
                                   "em %1: %2")
                        .arg(m_folder, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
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
                     fds[1], {}, serverErr.fd);
    ::close(fds[1]);
    QByteArray number;
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kEventWaitMs);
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
        stop();
        m_failure = QStringLiteral("o Xvfb não iniciou") + said(serverLog);
        return;
    }
    m_display = ':' + number;

    const QByteArray home = QFile::encodeName(m_folder + QStringLiteral("/home"));
    ::mkdir(home.constData(), 0700);
    m_windowManager = spawn("openbox", {"--sm-disable"}, -1,
                            {{"DISPLAY", m_display},
                             {"HOME", home},
                             {"XDG_CONFIG_HOME", home + "/config"},
                             {"XDG_CACHE_HOME", home + "/cache"}},
                            managerErr.fd);
    // The window manager runs once it has announced itself on the root window.
    while (std::chrono::steady_clock::now() < deadline) {
        QProcess xprop;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
        xprop.setProcessEnvironment(env);
        xprop.start(QStringLiteral("xprop"),
                    {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
        xprop.waitForFinished(kEventWaitMs);
        if (xprop.readAllStandardOutput().contains("window id")) {
            if (!takesRequests(m_display, deadline))
                break;
            g_windowManager = m_windowManager;
            return;
        }
        if (exited(m_windowManager)) {
            m_windowManager = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    stop();
    m_failure = QStringLiteral("o openbox não iniciou no Xvfb") + said(managerLog);
}

VirtualDesktop::~VirtualDesktop()
{
    stop();
    if (!m_folder.isEmpty())
        removeOwnFolder(m_folder);
}

void VirtualDesktop::stop()
{
    if (g_windowManager == m_windowManager)
        g_windowManager = -1;
    terminate(m_windowManager);
    terminate(m_server);
}

QString desktopUnavailable()
{
    return g_unavailable;
}

void setDesktopUnavailable(const QString &why)
{
    g_unavailable = why;
}

pid_t windowManagerProcess()
{
    return g_windowManager;
}

bool desktopOptional()
{
    return qEnvironmentVariable("QV_SEM_DESKTOP") == QStringLiteral("1");
}

bool waitForActive(QWidget *window)
{
    return QTest::qWaitFor([window] { return window->isActiveWindow(); }, kEventWaitMs);
}

namespace {
// A window of the program's own, never shown, moved through the window
// manager. The window manager takes the moves of every window on the screen
// to itself, and does that of a window it does not manage in its turn, after
// all it saw before; the display then tells the window of its move on the
// program's connection, after every event it sent the program before.
class WindowManagerEcho : public QAbstractNativeEventFilter
{
public:
    WindowManagerEcho() { QCoreApplication::instance()->installNativeEventFilter(this); }
    ~WindowManagerEcho() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    WindowManagerEcho(const WindowManagerEcho &) = delete;
    WindowManagerEcho &operator=(const WindowManagerEcho &) = delete;

    bool heard(int x) const { return m_heard == x; }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *e = static_cast<const xcb_generic_event_t *>(message);
        if ((e->response_type & 0x7f) != XCB_CONFIGURE_NOTIFY)
            return false;
        const auto *moved = static_cast<const xcb_configure_notify_event_t *>(message);
        if (moved->window != s_window)
            return false;
        m_heard = moved->x;
        return true;
    }

    // The window, made once on the connection.
    static xcb_window_t window(xcb_connection_t *c)
    {
        if (s_connection != c) {
            s_connection = c;
            s_window = xcb_generate_id(c);
            const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
            const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
            xcb_create_window(c, XCB_COPY_FROM_PARENT, s_window, screen->root, 0, 0, 1, 1, 0,
                              XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK,
                              &events);
        }
        return s_window;
    }

private:
    int m_heard = -1;
    static inline xcb_connection_t *s_connection = nullptr;
    static inline xcb_window_t s_window = 0;
};

// One xdotool command on the display, run to its end.
bool xdotool(const QStringList &args)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), args);
    return xdotool.waitForFinished(kEventWaitMs) && xdotool.exitStatus() == QProcess::NormalExit
           && xdotool.exitCode() == 0;
}

QString windowId(QWidget *window)
{
    return QString::number(window->window()->winId());
}
} // namespace

bool roundTrip()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *c = x11 ? x11->connection() : nullptr;
    if (!c)
        return false;
    // Each trip moves the window to a place of its own, told apart from the
    // last one's.
    static int place = 0;
    place = place % 1000 + 1;
    WindowManagerEcho echo;
    const uint32_t x = uint32_t(place);
    xcb_configure_window(c, WindowManagerEcho::window(c), XCB_CONFIG_WINDOW_X, &x);
    xcb_flush(c);
    if (!QTest::qWaitFor([&] { return echo.heard(place); }, kEventWaitMs))
        return false;
    // What the events before it queued (the window activated, a focus moved)
    // runs now.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return true;
}

bool typeKeys(const QStringList &keys)
{
    QStringList args{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")};
    args << keys;
    return xdotool(args);
}

bool iconify(QWidget *window)
{
    return xdotool({QStringLiteral("windowminimize"), windowId(window)});
}

bool activate(QWidget *window)
{
    return xdotool({QStringLiteral("windowactivate"), windowId(window)});
}

namespace {
// One xdotool command on the display, the program answering what it does
// meanwhile (a click may open a box at once).
bool xdotoolAnswered(const QStringList &args)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), args);
    const bool ended =
        QTest::qWaitFor([&] { return xdotool.state() == QProcess::NotRunning; }, kEventWaitMs);
    return ended && xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
}
} // namespace

bool clickAt(const QPoint &screenPoint, int clicks)
{
    return xdotoolAnswered({QStringLiteral("mousemove"), QString::number(screenPoint.x()),
                            QString::number(screenPoint.y()), QStringLiteral("sleep"),
                            QStringLiteral("0.1"), QStringLiteral("click"),
                            QStringLiteral("--repeat"), QString::number(clicks),
                            QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1")});
}

bool dragAt(const QPoint &from, const QPoint &to)
{
    return xdotoolAnswered({QStringLiteral("mousemove"), QString::number(from.x()),
                            QString::number(from.y()), QStringLiteral("sleep"),
                            QStringLiteral("0.1"), QStringLiteral("mousedown"), QStringLiteral("1"),
                            QStringLiteral("sleep"), QStringLiteral("0.1"),
                            QStringLiteral("mousemove"), QString::number(to.x()),
                            QString::number(to.y()), QStringLiteral("sleep"), QStringLiteral("0.1"),
                            QStringLiteral("mouseup"), QStringLiteral("1")});
}

} // namespace qvtest

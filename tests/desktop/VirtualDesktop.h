#pragma once

// A virtual X display with a window manager, for what only a desktop shows:
// the focus after a message box closes, the window manager's reactivation of
// the main window, Alt keys against the menu bar.

#include "support/TestSupport.h"

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QTest>
#include <sys/types.h>

namespace qvtest {

class VirtualDesktop
{
public:
    // Starts Xvfb (1024x768) on a display number of its choosing and openbox
    // on it, and waits until the window manager runs.
    VirtualDesktop();
    ~VirtualDesktop();
    VirtualDesktop(const VirtualDesktop &) = delete;
    VirtualDesktop &operator=(const VirtualDesktop &) = delete;

    bool running() const { return m_failure.isEmpty(); }
    // Why the desktop could not start; empty when it runs.
    QString failure() const { return m_failure; }
    // ":N"
    QByteArray display() const { return m_display; }

private:
    void stop();

    QString m_failure;
    QByteArray m_display;
    pid_t m_server = -1;
    pid_t m_windowManager = -1;
    QByteArray m_home;
};

// Why the tests of this executable cannot use the desktop; empty when they can.
QString desktopUnavailable();
void setDesktopUnavailable(const QString &why);

// Keys typed on the real display, as the operator types them, through
// xdotool: "Return", "alt+s", "Tab", "shift+Tab", "Escape"... Returns false
// when xdotool fails.
bool typeKeys(const QStringList &keys);
// A left click on the real display at a point of the screen, as the operator
// clicks: the pointer moves there first. Returns false when xdotool fails.
bool clickAt(const QPoint &screenPoint);

} // namespace qvtest

// First line of every test that needs the desktop.
#define QV_REQUIRE_DESKTOP()                                                                       \
    do {                                                                                           \
        if (!qvtest::desktopUnavailable().isEmpty())                                               \
            GTEST_SKIP() << qvtest::desktopUnavailable().toStdString();                            \
    } while (0)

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
#include <QWidget>
#include <sys/types.h>

namespace qvtest {

class VirtualDesktop
{
public:
    // Starts Xvfb (1024x768) on a display number of its choosing and openbox
    // on it, and waits until the window manager runs. Its files live in a
    // folder of its own, made new and private under `temp` after the folders
    // runs killed on their time limit left there are cleared; it goes with
    // the desktop.
    explicit VirtualDesktop(const QString &temp);
    ~VirtualDesktop();
    VirtualDesktop(const VirtualDesktop &) = delete;
    VirtualDesktop &operator=(const VirtualDesktop &) = delete;

    bool running() const { return m_failure.isEmpty(); }
    // Why the desktop could not start; empty when it runs.
    QString failure() const { return m_failure; }
    // ":N"
    QByteArray display() const { return m_display; }
    // A run folder of "desktop-" (makeRunFolder) under `temp`; empty when it
    // could not be made.
    QString folder() const { return m_folder; }

private:
    void stop();

    QString m_failure;
    QByteArray m_display;
    pid_t m_server = -1;
    pid_t m_windowManager = -1;
    QString m_folder;
};

// The folders under `temp` that runs killed on their time limit left: each
// a folder in itself (not a link) of this user, named as a desktop's run
// folder (clearRunFolders), whose process is gone. Removed without following
// any link inside.
void removeStaleDesktopFolders(const QString &temp);

// Why the tests of this executable cannot use the desktop; empty when they can.
QString desktopUnavailable();
void setDesktopUnavailable(const QString &why);
// Whoever runs the tests may go without a desktop (QV_SEM_DESKTOP=1): the
// tests that need one then skip, saying why, instead of failing.
bool desktopOptional();
// The process of the window manager of the running desktop; -1 without one.
pid_t windowManagerProcess();

// Waits (for at most kEventWaitMs) until the window manager has made the
// window the active one.
bool waitForActive(QWidget *window);

// Waits until the display has done all that was asked of it so far — by this
// program, by the xdotool runs that have ended, and by the window manager in
// answer to what it saw of them — and until every event it sent back has
// reached the widgets: the releases of keys typed, a moved pointer, the
// window manager's focus after a box. Returns false when the window manager
// does not answer within kEventWaitMs.
bool roundTrip();

// Keys typed on the real display, as the operator types them, through
// xdotool: "Return", "alt+s", "Tab", "shift+Tab", "Escape"... Returns false
// when xdotool fails.
bool typeKeys(const QStringList &keys);
// The window manager's own commands on a top-level window, as the operator
// gives them from the task bar: iconify it; activate it (an iconified one
// comes back). They ask; the window manager answers later. Return false when
// xdotool fails.
bool iconify(QWidget *window);
bool activate(QWidget *window);
// A left click (or a double click) on the real display at a point of the
// screen, as the operator clicks: the pointer moves there first. Returns false
// when xdotool fails.
bool clickAt(const QPoint &screenPoint, int clicks = 1);
// The left button held down at one point of the screen and let go at
// another, as the operator selects text with the mouse. Returns false when
// xdotool fails.
bool dragAt(const QPoint &from, const QPoint &to);

} // namespace qvtest

// First line of every test that needs the desktop: a desktop that did not
// start fails the test with its cause, unless whoever runs the tests chose
// to go without one.
#define QV_REQUIRE_DESKTOP()                                                                       \
    do {                                                                                           \
        if (!qvtest::desktopUnavailable().isEmpty()) {                                             \
            if (qvtest::desktopOptional())                                                         \
                GTEST_SKIP() << qvtest::desktopUnavailable().toStdString();                        \
            FAIL() << qvtest::desktopUnavailable().toStdString()                                   \
                   << " (QV_SEM_DESKTOP=1 dispensa os testes que precisam dele)";                  \
        }                                                                                          \
    } while (0)

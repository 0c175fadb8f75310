#include "VirtualDesktop.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <csignal>
#include <gtest/gtest.h>

// The desktop the other tests rely on: a window shown is activated by the
// window manager, and keys typed on the display reach its focused field.
TEST(VirtualDesktop, WindowManagerActivatesAndKeysReachTheFocusedField)
{
    QV_REQUIRE_DESKTOP();
    QWidget w;
    auto *layout = new QVBoxLayout(&w);
    auto *first = new QLineEdit(&w);
    auto *second = new QLineEdit(&w);
    layout->addWidget(first);
    layout->addWidget(second);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(qvtest::waitForActive(&w));
    first->setFocus();
    QV_ASSERT_EVENTUALLY(first->hasFocus());
    ASSERT_TRUE(qvtest::typeKeys(
        {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("Tab"), QStringLiteral("c")}));
    QV_ASSERT_EVENTUALLY(second->text() == QStringLiteral("c"));
    EXPECT_EQ(first->text(), QStringLiteral("ab"));
    EXPECT_EQ(QApplication::focusWidget(), second);
}

namespace {
// Counts the key releases a widget receives.
struct Releases : QObject
{
    int count = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::KeyRelease)
            ++count;
        return false;
    }
};

// The window manager stopped, at the latest until this goes.
struct WindowManagerHeld
{
    pid_t pid = qvtest::windowManagerProcess();
    WindowManagerHeld()
    {
        EXPECT_GT(pid, 0);
        if (pid > 0) {
            EXPECT_EQ(::kill(pid, SIGSTOP), 0);
        }
    }
    ~WindowManagerHeld()
    {
        if (pid > 0)
            ::kill(pid, SIGCONT);
    }
};
} // namespace

// A round trip through the display leaves nothing on its way: the releases of
// the keys typed have reached the field, and the window manager's answer to an
// activation asked of it has made the window active, each as the round trip
// returns, with no wait after it.
TEST(RoundTrip, WaitsForTheKeysAndTheWindowManager)
{
    QV_REQUIRE_DESKTOP();
    QWidget first, second;
    auto *field = new QLineEdit(&first);
    (new QVBoxLayout(&first))->addWidget(field);
    Releases releases;
    field->installEventFilter(&releases);
    first.show();
    second.show();
    first.activateWindow();
    ASSERT_TRUE(qvtest::waitForActive(&first));
    field->setFocus();
    QV_ASSERT_EVENTUALLY(field->hasFocus());

    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        const int before = releases.count;
        ASSERT_TRUE(qvtest::typeKeys({QStringLiteral("a"), QStringLiteral("b")}));
        ASSERT_TRUE(qvtest::roundTrip());
        EXPECT_EQ(releases.count, before + 2);

        // The operator's requests, which the window manager answers late: it
        // is held still while the request is made, and let go a moment into
        // the round trip.
        for (QWidget *next : {&second, &first}) {
            WindowManagerHeld held;
            ASSERT_TRUE(qvtest::activate(next));
            QTimer::singleShot(200, [pid = held.pid] {
                if (pid > 0)
                    ::kill(pid, SIGCONT);
            });
            ASSERT_TRUE(qvtest::roundTrip());
            EXPECT_TRUE(next->isActiveWindow());
        }
        EXPECT_TRUE(first.isActiveWindow());
        EXPECT_TRUE(field->hasFocus());
    }
    EXPECT_EQ(field->text(), QStringLiteral("ababababab"));
}

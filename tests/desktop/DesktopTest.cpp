#include "VirtualDesktop.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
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

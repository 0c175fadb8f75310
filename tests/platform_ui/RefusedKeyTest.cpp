#include "platform/ui/RefusedKey.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {
QLabel *shownHint()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("refusalHint") && w->isVisible())
            return static_cast<QLabel *>(w);
    return nullptr;
}
} // namespace

// A refused key's hint is read whole: wherever its control stands on the
// screen, the hint lies inside the screen, wrapped when wider than it.
TEST(RefusedKey, HintStaysWholeOnTheScreen)
{
    ui::RefusalRecorder refusals;
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    const QString hint =
        QStringLiteral("Tecla recusada: o maior valor deste campo é 99.999.999.999,9999");
    const QString longHint = hint.repeated(12);

    struct Case
    {
        const char *where;
        QPoint at; // the field's window, by its top-left corner
        QString hint;
    } cases[] = {
        {"left", room.topLeft() + QPoint(10, 10), hint},
        {"right edge", QPoint(room.right() - 60, room.top() + 10), hint},
        {"bottom right corner", room.bottomRight() - QPoint(60, 30), hint},
        {"wider than the screen", QPoint(room.right() - 60, room.top() + 10), longHint},
    };
    for (const Case &c : cases) {
        QWidget window;
        window.setWindowFlag(Qt::FramelessWindowHint);
        auto *field = new QLineEdit(&window);
        field->setGeometry(0, 0, 50, 20);
        window.resize(50, 20);
        window.move(c.at);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        field->setFocus();

        ui::refuseKey(field, c.hint);
        QLabel *label = shownHint();
        ASSERT_TRUE(label) << c.where;
        EXPECT_EQ(label->text(), c.hint) << c.where;
        EXPECT_TRUE(room.contains(label->frameGeometry())) << c.where;
        // Not over the field it is about.
        EXPECT_FALSE(label->frameGeometry().intersects(
            QRect(field->mapToGlobal(QPoint(0, 0)), field->size())))
            << c.where;
        label->hide();
    }
}

#include "VirtualDesktop.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QLocale>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

    // The desktop outlives the application, whose windows live on it.
    qvtest::VirtualDesktop desktop;
    if (desktop.running()) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        qputenv("DISPLAY", desktop.display());
        qvtest::setDesktopUnavailable({});
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qvtest::setDesktopUnavailable(QStringLiteral("sem ambiente gráfico de teste: ")
                                      + desktop.failure());
    }
    QApplication app(argc, argv);
    ui::setUnattended(true);
    return RUN_ALL_TESTS();
}

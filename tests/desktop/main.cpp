#include "VirtualDesktop.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

    // A run killed on its time limit left its folder behind: cleared here.
    qvtest::removeStaleDesktopFolders();
    const QString folder = qvtest::desktopFolder();
    int rc = 1;
    {
        // The desktop outlives the application, whose windows live on it.
        qvtest::VirtualDesktop desktop(folder);
        if (desktop.running()) {
            qputenv("QT_QPA_PLATFORM", "xcb");
            qputenv("DISPLAY", desktop.display());
            qvtest::setDesktopUnavailable({});
        } else {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            qvtest::setDesktopUnavailable(QStringLiteral("sem ambiente gráfico de teste: ")
                                          + desktop.failure());
        }
        // The tests' temporary folders live in the desktop's folder, which
        // goes with it, or with the next run when this one is killed.
        const QString temp = folder + QStringLiteral("/tmp");
        QDir().mkpath(temp);
        qputenv("TMPDIR", QFile::encodeName(temp));
        QApplication app(argc, argv);
        ui::setUnattended(true);
        rc = RUN_ALL_TESTS();
    }
    QDir(folder).removeRecursively();
    return rc;
}

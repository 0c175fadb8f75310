#include "VirtualDesktop.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <gtest/gtest.h>
#include <sys/stat.h>

int main(int argc, char **argv)
{
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

    int rc = 1;
    {
        // The desktop outlives the application, whose windows live on it. It
        // clears what runs killed on their time limit left in the temporary
        // folder before it makes its own folder there.
        qvtest::setGivenTempFolder(QDir::tempPath());
        qvtest::VirtualDesktop desktop(QDir::tempPath());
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
        const QByteArray temp = QFile::encodeName(desktop.folder() + QStringLiteral("/tmp"));
        if (!desktop.folder().isEmpty() && ::mkdir(temp.constData(), 0700) == 0)
            qputenv("TMPDIR", temp);
        QApplication app(argc, argv);
        ui::setUnattended(true);
        rc = RUN_ALL_TESTS();
    }
    return rc;
}

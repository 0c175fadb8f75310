#include "platform/ui/MessageBox.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QLocale>
#include <QSettings>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // What the tests make in the temporary folder lies in a run folder of
    // this program's own, which goes with it or with the next run.
    const qvtest::RunTempFolder temp;
    QApplication app(argc, argv);
    ui::setUnattended(true);
    ::testing::InitGoogleTest(&argc, argv);
    // What the toolkit keeps of its dialogs goes into a private folder of
    // this run, removed at its end (or by a later run, when this one is
    // killed): never the user's own settings, nor a folder a test made and
    // removed (the toolkit fixes the place once).
    const QString settings = qvtest::makeRunFolder(QStringLiteral("ajustes-qt-"));
    if (!settings.isEmpty())
        for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat})
            QSettings::setPath(format, QSettings::UserScope, settings);
    const int result = RUN_ALL_TESTS();
    if (!settings.isEmpty())
        qvtest::removeOwnFolder(settings);
    return result;
}

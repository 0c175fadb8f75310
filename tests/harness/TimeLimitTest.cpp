// Every test of the build has a time limit of its own: without one, ctest
// waits ten million seconds on a test that hangs (a script test, a tool), and
// the run never ends.

#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

TEST(TimeLimits, EveryTestOfTheBuildHasOneOfItsOwn)
{
    QProcess ctest;
    ctest.setWorkingDirectory(QStringLiteral(QV_BUILD_DIR));
    ctest.start(QStringLiteral(QV_CTEST), {QStringLiteral("--show-only=json-v1")});
    ASSERT_TRUE(ctest.waitForFinished(qvtest::kEventWaitMs));
    ASSERT_EQ(ctest.exitCode(), 0) << ctest.readAllStandardError().toStdString();
    QJsonParseError error;
    const QJsonDocument listing = QJsonDocument::fromJson(ctest.readAllStandardOutput(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const QJsonArray tests = listing.object().value(QStringLiteral("tests")).toArray();
    QStringList names, without;
    for (const QJsonValue &test : tests) {
        const QString name = test.toObject().value(QStringLiteral("name")).toString();
        names << name;
        double limit = 0;
        for (const QJsonValue &p : test.toObject().value(QStringLiteral("properties")).toArray())
            if (p.toObject().value(QStringLiteral("name")).toString() == u"TIMEOUT")
                limit = p.toObject().value(QStringLiteral("value")).toDouble();
        if (limit <= 0)
            without << name;
    }
    // The listing holds the tests that run a script or a tool, and this one.
    for (const char *listed :
         {"IncludesOfSystemCalls", "InstallDepsAgainstAFakePackageTool",
          "DesktopThatCannotStartFailsItsTests", "TimeLimits.EveryTestOfTheBuildHasOneOfItsOwn"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(listed))) << listed;
    EXPECT_EQ(without, QStringList())
        << "sem limite de tempo: " << without.join(QStringLiteral(", ")).toStdString();
}

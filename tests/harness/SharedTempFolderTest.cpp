#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString q(const char *text)
{
    return QString::fromUtf8(text);
}

// The temporary folder, shared with every user of the computer, for the
// test's time.
class SharedTemp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(shared.isValid() && mine.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 01777), 0);
        qputenv("TMPDIR", QFile::encodeName(shared.path()));
    }
    void TearDown() override { qputenv("TMPDIR", previous); }

    const QByteArray previous = qgetenv("TMPDIR");
    QTemporaryDir shared;
    QTemporaryDir mine;
};

// A page that differs from its golden one is kept in a new folder of its
// own, private, each time: a link another user left at the page's name in
// the temporary folder leads nowhere.
TEST_F(SharedTemp, OutputKeptForALookGoesIntoANewPrivateFolder)
{
    const QString target = mine.filePath(q("de-root.txt"));
    ASSERT_TRUE(qvtest::writeBytes(target, "não se toca\n"));
    const QString name = q("Pct.pagina.txt");
    ASSERT_TRUE(QFile::link(target, shared.filePath(name)));

    const QString first = qvtest::keptForALook(name, "obtido 1\n");
    const QString second = qvtest::keptForALook(name, "obtido 2\n");

    EXPECT_EQ(qvtest::readBytes(target), QByteArray("não se toca\n"));
    EXPECT_EQ(qvtest::readBytes(first), QByteArray("obtido 1\n"));
    EXPECT_EQ(qvtest::readBytes(second), QByteArray("obtido 2\n"));
    EXPECT_NE(QFileInfo(first).absolutePath(), QFileInfo(second).absolutePath());
    for (const QString &kept : {first, second}) {
        SCOPED_TRACE(kept.toStdString());
        const QFileInfo file(kept);
        EXPECT_EQ(file.fileName(), name);
        EXPECT_FALSE(file.isSymLink());
        EXPECT_EQ(QFileInfo(file.absolutePath()).absolutePath(),
                  QFileInfo(shared.path()).absoluteFilePath());
        struct stat st;
        ASSERT_EQ(::lstat(QFile::encodeName(file.absolutePath()).constData(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        EXPECT_EQ(st.st_uid, ::geteuid());
    }
}

// A small disk is mounted over a private folder of the temporary folder and
// stays as private: another user may not leave a link where a test fills it.
TEST(SmallDisk, IsPrivate)
{
    qvtest::SmallDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << "este usuário não pode montar um disco pequeno (tmpfs)";
    struct stat st;
    ASSERT_EQ(::lstat(QFile::encodeName(disk.folder()).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());
}

} // namespace

// A test that cannot run part of itself says why in its skip line: the true
// cause, decided by the error the system gave, never by a tool's words in one
// language nor by a guess (the temporary folder blamed where no other id can
// be taken at all). And the tools a test needs are found where the system
// keeps them, whatever PATH the run was given.

#include "support/TestSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <libintl.h>
#include <sched.h>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

QString q(const char *s)
{
    return QString::fromUtf8(s);
}

bool writeFile(const char *path, const QByteArray &bytes)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ::close(fd);
    return ok;
}

// Enters a user namespace of its own where this process is root but no other
// id is mapped: what a container started with only the caller's id gives.
// 0 when entered, else unshare's error.
int enterNamespaceOfOneId()
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER) != 0)
        return errno;
    if (!writeFile("/proc/self/setgroups", "deny")
        || !writeFile("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1")
        || !writeFile("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1"))
        return errno ? errno : EIO;
    return 0;
}

// Codes a step answers with, apart from 0 (entered, text holds the answer).
enum { NoNamespaces = 1, NotRoot = 2 };

} // namespace

// In a user namespace that maps only this process's own id, being root there
// takes no other user: the skip says that no other id can be taken, and
// neither blames the temporary folder nor the want of rights. The answer is
// asked inside the namespace, after an answer outside it was kept.
TEST(SkipCauses, InAUserNamespaceOfOneIdNoOtherIdCanBeTaken)
{
    const QString outside = qvtest::ForkedStep::whyNotAsAnotherUser();
    qvtest::ForkedStep step([](QString *text) {
        const int error = enterNamespaceOfOneId();
        if (error != 0) {
            *text = QString::fromLatin1(::strerrorname_np(error));
            return int(NoNamespaces);
        }
        if (::geteuid() != 0)
            return int(NotRoot);
        *text = qvtest::ForkedStep::whyNotAsAnotherUser();
        if (qvtest::ForkedStep::canRunAsAnotherUser())
            *text += q(" (mas diz que pode)");
        return 0;
    });
    step.release();
    const qvtest::ForkedStep::Answer answer = step.answer();
    ASSERT_FALSE(answer.failed) << answer.text.toStdString();
    if (answer.code == NoNamespaces)
        GTEST_SKIP() << "o sistema não dá a este processo um espaço de usuários próprio (unshare: "
                     << answer.text.toStdString() << ")";
    ASSERT_EQ(answer.code, 0);
    const std::string why = answer.text.toStdString();
    EXPECT_NE(why.find("nenhum outro id de usuário pode ser tomado"), std::string::npos) << why;
    EXPECT_NE(why.find("uid_map"), std::string::npos) << why;
    EXPECT_EQ(why.find("TMPDIR"), std::string::npos) << why;
    EXPECT_EQ(why.find("administrador"), std::string::npos) << why;
    EXPECT_EQ(why.find("mas diz que pode"), std::string::npos) << why;
    // Outside it, the answer is this process's own, whatever the step found.
    EXPECT_EQ(qvtest::ForkedStep::whyNotAsAnotherUser(), outside);
}

// A disk mount refused to root in a namespace that does not own the mounts
// names that refusal, not a want of the administrator's rights.
TEST(SkipCauses, AMountRefusedToRootInANamespaceSaysSo)
{
    qvtest::ForkedStep step([](QString *text) {
        const int error = enterNamespaceOfOneId();
        if (error != 0) {
            *text = QString::fromLatin1(::strerrorname_np(error));
            return int(NoNamespaces);
        }
        const qvtest::SmallDisk disk;
        *text = disk.mounted() ? q("montado") : disk.why();
        return 0;
    });
    step.release();
    const qvtest::ForkedStep::Answer answer = step.answer();
    ASSERT_FALSE(answer.failed) << answer.text.toStdString();
    if (answer.code == NoNamespaces)
        GTEST_SKIP() << "o sistema não dá a este processo um espaço de usuários próprio (unshare: "
                     << answer.text.toStdString() << ")";
    ASSERT_EQ(answer.code, 0);
    const std::string why = answer.text.toStdString();
    EXPECT_NE(why.find("EPERM"), std::string::npos) << why;
    EXPECT_NE(why.find("espaço de montagens"), std::string::npos) << why;
    EXPECT_EQ(why.find("administrador"), std::string::npos) << why;
}

// Which errors mean the thing cannot be tried here (a skip, in words) and
// which are a fault of the test itself (no words: the test fails).
TEST(SkipCauses, OnlyTheErrorsOfAMissingAbilitySkip)
{
    const struct
    {
        const char *name;
        QString (*words)(int);
        int error;
        const char *says; // nullptr: a fault, never a skip
    } cases[] = {
        {"lists on a disk without them", qvtest::accessListsRefused, EOPNOTSUPP, "não as aceita"},
        {"a malformed list", qvtest::accessListsRefused, EINVAL, nullptr},
        {"a list refused to its non-owner", qvtest::accessListsRefused, EPERM, nullptr},
        {"a missing file", qvtest::accessListsRefused, ENOENT, nullptr},
        {"ids without the right", qvtest::idsRefused, EPERM, "administrador"},
        {"ids outside the namespace's map", qvtest::idsRefused, EINVAL, "nenhum outro id"},
        {"ids on a missing file", qvtest::idsRefused, ENOENT, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString words = c.words(c.error);
        if (!c.says)
            EXPECT_TRUE(words.isEmpty()) << words.toStdString();
        else
            EXPECT_TRUE(words.contains(q(c.says))) << words.toStdString();
    }
}

// A disk without access lists is told by its error: a file system that keeps
// none (a FAT disk) answers EOPNOTSUPP, whatever the language of the system.
TEST(SkipCauses, ADiskWithoutAccessListsIsToldByItsError)
{
    const qvtest::FatDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << "o disco FAT não foi tentado: " << disk.why().toStdString();
    const int error = qvtest::accessListsUnder(disk.folder());
    EXPECT_FALSE(qvtest::accessListsRefused(error).isEmpty()) << ::strerrorname_np(error);
    // The temporary folder's disk here keeps them, or says it does not.
    const int here = qvtest::accessListsUnder(QDir::tempPath());
    EXPECT_TRUE(here == 0 || !qvtest::accessListsRefused(here).isEmpty())
        << ::strerrorname_np(here);
}

namespace {

// A message catalogue of the system's library (libc) as msgfmt writes one:
// each of its texts said in other words.
QByteArray catalogue(QList<std::pair<QByteArray, QByteArray>> texts)
{
    texts.prepend({QByteArray(), "Content-Type: text/plain; charset=UTF-8\n"});
    std::sort(texts.begin(), texts.end());
    const quint32 count = quint32(texts.size());
    const quint32 originals = 28, translations = originals + 8 * count;
    quint32 at = translations + 8 * count;
    QByteArray head, tables[2], strings;
    for (const quint32 word : {0x950412deu, 0u, count, originals, translations, 0u, at})
        head.append(reinterpret_cast<const char *>(&word), 4);
    for (int side = 0; side < 2; ++side)
        for (const auto &text : texts) {
            const QByteArray &words = side ? text.second : text.first;
            for (const quint32 word : {quint32(words.size()), at + quint32(strings.size())})
                tables[side].append(reinterpret_cast<const char *>(&word), 4);
            strings += words + '\0';
        }
    return head + tables[0] + tables[1] + strings;
}

} // namespace

// The skip for a disk without access lists is decided by the error alone:
// where the system says its errors in other words (another language), a
// refusal of lists is still told, and another error that says the English
// words of that refusal is still a fault of the test.
TEST(SkipCauses, ADiskWithoutAccessListsIsToldInAnyLanguage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(q("qv/LC_MESSAGES"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(qvtest::writeBytes(
        folder + q("/libc.mo"),
        catalogue({{"Operation not supported", "Operação sem suporte neste disco"},
                   {"Invalid argument", "Operation not supported"}})));
    qvtest::ForkedStep step([&dir](QString *text) {
        ::setenv("LANGUAGE", "qv", 1);
        if (!::setlocale(LC_ALL, "C.UTF-8")
            || !::bindtextdomain("libc", QFile::encodeName(dir.path()).constData()))
            return 2;
        const QByteArray said = ::strerror(EOPNOTSUPP);
        if (said != "Operação sem suporte neste disco") {
            *text = QString::fromUtf8(said);
            return 3;
        }
        *text = qvtest::accessListsRefused(EOPNOTSUPP) + u'\n' + qvtest::accessListsRefused(EINVAL)
                + u'\n' + QString::fromUtf8(::strerror(EINVAL));
        return 0;
    });
    step.release();
    const qvtest::ForkedStep::Answer answer = step.answer();
    if (answer.code == 2 || answer.code == 3)
        GTEST_SKIP() << "o sistema não diz aqui seus erros noutras palavras (sem a localidade "
                        "C.UTF-8 ou sem catálogos de mensagens): "
                     << answer.text.toStdString();
    ASSERT_EQ(answer.code, 0) << answer.text.toStdString();
    const QStringList said = answer.text.split(u'\n');
    ASSERT_EQ(said.size(), 3);
    EXPECT_EQ(said.at(2), q("Operation not supported"));
    EXPECT_TRUE(said.at(0).contains(q("não as aceita"))) << said.at(0).toStdString();
    EXPECT_EQ(said.at(1), QString());
}

// A plain `su` keeps the caller's PATH, without /usr/sbin and /sbin: a tool
// kept there is found all the same, by its full path (what the test then
// runs), and a tool that is nowhere is not.
TEST(SkipCauses, ASystemToolIsFoundWithoutSbinInThePath)
{
    const QString sbinTool = q("ldconfig");
    if (!QFile::exists(q("/usr/sbin/ldconfig")) && !QFile::exists(q("/sbin/ldconfig")))
        GTEST_SKIP() << "este sistema não tem ldconfig em /usr/sbin nem em /sbin";
    const QByteArray saved = qgetenv("PATH");
    qputenv("PATH", "/usr/local/bin:/usr/bin:/bin");
    const QString found = qvtest::systemTool(sbinTool);
    const QString nowhere = qvtest::systemTool(q("qv-ferramenta-que-nao-existe"));
    qputenv("PATH", saved);
    EXPECT_TRUE(found == q("/usr/sbin/ldconfig") || found == q("/sbin/ldconfig"))
        << found.toStdString();
    EXPECT_TRUE(nowhere.isEmpty()) << nowhere.toStdString();
}

// How a station judges an office's data folder before it uses it: what is
// under the name, and whether this process (by its effective ids and groups)
// may read, write and enter it; each refusal names the folder in words.

#include "shell/DataFolder.h"

#include "platform/db/Closed.h"
#include "platform/db/WholeFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString q(const char *s)
{
    return QString::fromUtf8(s);
}

using Kind = DataFolderState::Kind;

struct Case
{
    const char *name;
    const char *folder; // under the test's private folder
    // Makes what lies there, in the test's private folder `base`.
    std::function<bool(const QString &base)> make;
    Kind kind;
    bool holdsSystem;
    const char *said; // a part of the refusal (nothing for a usable folder)
};

bool mkdirAt(const QString &at)
{
    return ::mkdir(QFile::encodeName(at).constData(), 0700) == 0;
}
bool fileAt(const QString &at)
{
    const int fd = qvtest::createNewFile(at);
    return fd >= 0 && ::close(fd) == 0;
}
bool linkAt(const QString &at, const QString &to)
{
    return ::symlink(QFile::encodeName(to).constData(), QFile::encodeName(at).constData()) == 0;
}

const Case Cases[] = {
    {"missing", "dados", [](const QString &) { return true; }, Kind::Missing, false, "não existe"},
    {"under_a_file", "arquivo/dados", [](const QString &b) { return fileAt(b + q("/arquivo")); },
     Kind::Missing, false, "não existe"},
    {"a_file", "dados", [](const QString &b) { return fileAt(b + q("/dados")); }, Kind::NotAFolder,
     false, "não é uma pasta"},
    {"a_link_leading_nowhere", "dados",
     [](const QString &b) { return linkAt(b + q("/dados"), b + q("/sumiu")); }, Kind::DanglingLink,
     false, "não leva a lugar nenhum"},
    {"a_link_in_a_loop", "dados",
     [](const QString &b) {
         return linkAt(b + q("/dados"), q("volta")) && linkAt(b + q("/volta"), q("dados"));
     },
     Kind::LinkLoop, false, "é um atalho (link) em laço"},
    {"a_link_to_a_file", "dados",
     [](const QString &b) {
         return fileAt(b + q("/arquivo")) && linkAt(b + q("/dados"), q("arquivo"));
     },
     Kind::NotAFolder, false, "não é uma pasta"},
    {"an_empty_folder", "dados", [](const QString &b) { return mkdirAt(b + q("/dados")); },
     Kind::Usable, false, ""},
    {"a_link_to_a_folder", "dados",
     [](const QString &b) { return mkdirAt(b + q("/real")) && linkAt(b + q("/dados"), q("real")); },
     Kind::Usable, false, ""},
    {"holding_the_system_database", "dados",
     [](const QString &b) {
         return mkdirAt(b + q("/dados")) && fileAt(b + q("/dados/Con000.mdb"));
     },
     Kind::Usable, true, ""},
    {"holding_a_folder_named_as_the_system_database", "dados",
     [](const QString &b) {
         return mkdirAt(b + q("/dados")) && mkdirAt(b + q("/dados/Con000.mdb"));
     },
     Kind::Usable, false, ""},
};

class DataFolderJudged : public ::testing::TestWithParam<Case>
{
};

} // namespace

TEST_P(DataFolderJudged, WhatIsUnderTheNameIsToldByName)
{
    const Case &c = GetParam();
    const QString base = qvtest::makeRunFolder(q("qv-dados-"));
    ASSERT_FALSE(base.isEmpty());
    const QString folder = base + u'/' + q(c.folder);
    ASSERT_TRUE(c.make(base));
    // As the settings give it, with a trailing separator: a link under the
    // name is judged as the link it is.
    for (const QString &given : {folder, folder + u'/'}) {
        SCOPED_TRACE(given.toStdString());
        const DataFolderState s = judgeDataFolder(given);
        EXPECT_EQ(s.kind, c.kind);
        EXPECT_EQ(s.holdsSystem, c.holdsSystem);
        const QString said = dataFolderProblem(given, s);
        if (c.kind == Kind::Usable) {
            EXPECT_EQ(said.toStdString(), "");
            continue;
        }
        EXPECT_TRUE(said.startsWith(q("A pasta de dados ") + folder + u' ')) << said.toStdString();
        EXPECT_TRUE(said.contains(q(c.said))) << said.toStdString();
    }
    qvtest::removeOwnFolder(base);
}

INSTANTIATE_TEST_SUITE_P(DataFolder, DataFolderJudged, ::testing::ValuesIn(Cases),
                         [](const auto &info) { return std::string(info.param.name); });

// Another account meets the folder with its own rights: it must read, write
// and enter it; a folder it may only read and enter, or not even enter, is
// closed to it, told with the folder's group, called the office's only where
// the settings show it as such, and the cure that fits: the mode for a
// member of the group, the group for a folder of root's. The group's own
// folder is usable.
TEST(DataFolder, AFolderClosedToTheAccountNamesItsGroupAndTheCureThatFits)
{
    if (!qvtest::ForkedStep::canRunAsAnotherUser())
        GTEST_SKIP() << qvtest::ForkedStep::whyNotAsAnotherUser().toStdString();
    qvtest::HandedFolder handed;
    ASSERT_TRUE(handed.isValid());
    const gid_t theirs = qvtest::ForkedStep::AnotherUser;
    const QString group = db::groupName(theirs);
    const QString settings = q("/opt/quintavela/Quintavela.cfg");
    const struct
    {
        const char *name;
        gid_t group;
        mode_t mode;
        std::optional<gid_t> office;
        Kind kind;
        QString said; // after "está fechada para esta conta: "
    } cases[] = {
        {"somente-leitura", theirs, 02750, theirs, Kind::Closed,
         QStringLiteral("ela precisa ler, gravar e entrar na pasta, que é do grupo %1 (o grupo "
                        "do escritório). Esta conta é do grupo, mas o modo da pasta, 2750, não "
                        "deixa o grupo ler, gravar e entrar nela: o administrador do sistema lhe "
                        "dá o modo 02770, como diz o README (chmod 02770 %2).")
             .arg(group, handed.filePath(q("somente-leitura")))},
        {"sem-escritorio", theirs, 0750, std::nullopt, Kind::Closed,
         QStringLiteral("ela precisa ler, gravar e entrar na pasta, que é do grupo %1. Esta conta "
                        "é do grupo, mas o modo da pasta, 0750, não deixa o grupo ler, gravar e "
                        "entrar nela")
             .arg(group)},
        {"fechada", 0, 0700, theirs, Kind::Closed,
         QStringLiteral("ela precisa ler, gravar e entrar na pasta, que é do grupo root, que não "
                        "é o grupo do escritório. Já o arquivo de configuração %3 é do grupo %1; "
                        "os dois devem ser do grupo do escritório. O administrador do sistema dá "
                        "a pasta ao grupo do arquivo de configuração, como diz o README (install "
                        "-d -o root -g %4 -m 02770 %2).")
             .arg(group, handed.filePath(q("fechada")), settings, db::groupInCommand(theirs))},
        {"do-grupo", theirs, 02770, theirs, Kind::Usable, {}},
    };
    for (const auto &c : cases) {
        const QByteArray path = QFile::encodeName(handed.filePath(q(c.name)));
        ASSERT_EQ(::mkdir(path.constData(), 0700), 0);
        ASSERT_EQ(::chown(path.constData(), 0, c.group), 0);
        ASSERT_EQ(::chmod(path.constData(), c.mode), 0);
    }
    ASSERT_TRUE(handed.hand(::geteuid(), ::getegid(), 0711));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = handed.filePath(q(c.name));
        qvtest::ForkedStep step(
            [&](QString *text) {
                db::setOfficeGroups({settings, c.office, c.office});
                const DataFolderState s = judgeDataFolder(folder);
                *text = dataFolderProblem(folder, s);
                return int(s.kind);
            },
            true);
        step.release();
        const qvtest::ForkedStep::Answer a = step.answer();
        step.finish();
        ASSERT_FALSE(a.failed || a.killed || a.timedOut) << a.text.toStdString();
        EXPECT_EQ(a.code, int(c.kind)) << a.text.toStdString();
        if (c.kind == Kind::Usable) {
            EXPECT_EQ(a.text.toStdString(), "");
            continue;
        }
        EXPECT_TRUE(a.text.startsWith(q("A pasta de dados ") + folder
                                      + q(" está fechada para esta conta: ") + c.said))
            << a.text.toStdString();
        EXPECT_FALSE(a.text.contains(db::newMemberAdvice())) << a.text.toStdString();
    }
    EXPECT_TRUE(handed.takeBack());
}

// Which program folders a station refuses to start from: those where an
// account other than the owner and the system administrator could change the
// folder, a folder above it or one of the program's files.

#include "shell/PastaPrograma.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdint>
#include <grp.h>
#include <gtest/gtest.h>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

QString q(const char *s)
{
    return QString::fromUtf8(s);
}

QByteArray e(const QString &path)
{
    return QFile::encodeName(path);
}

// An account with a group of its own that holds it alone (no other account
// listed in it or having it as its own group), and a group with a member
// other than the runner: found among the system's accounts.
struct Contas
{
    // The all-ones value means "none found"; the test skips any case that needs an account or
    // group still at this value.
    uid_t privada = uid_t(-1);
    gid_t grupoPrivado = gid_t(-1);
    gid_t compartilhado = gid_t(-1);
    // Group refusals are expected to name this account, so it must be a member of compartilhado.
    QString membro; // a member of the shared group
};

// Returns true only when every account listed in group gid resolves to uid; an unknown gid gives
// false, and a group that lists no members gives true.
bool soEla(gid_t gid, uid_t uid)
{
    const group *g = ::getgrgid(gid);
    if (!g)
        return false;
    // gr_mem ends with a null pointer. A listed name that getpwnam cannot resolve counts as
    // another account and rejects the group.
    for (char **m = g->gr_mem; *m; ++m) {
        const passwd *p = ::getpwnam(*m);
        if (!p || p->pw_uid != uid)
            return false;
    }
    return true;
}

Contas contas()
{
    struct Conta
    {
        uid_t uid;
        gid_t gid;
        QString nome;
    };
    // All accounts are copied out before any lookup, so the getpwnam and getgrgid calls made by
    // soEla never run inside the getpwent walk.
    std::vector<Conta> todas;
    ::setpwent();
    while (const passwd *p = ::getpwent())
        todas.push_back({p->pw_uid, p->pw_gid, QString::fromLocal8Bit(p->pw_name)});
    ::endpwent();
    Contas c;
    for (const Conta &a : todas) {
        // Skips the system administrator, the account running the test and any account whose own
        // group is group 0, so that neither owner nor group is one the check may already accept.
        if (a.uid == 0 || a.uid == ::geteuid() || a.gid == 0)
            continue;
        // outras counts other accounts whose own group is a's group; a private group needs zero.
        int outras = 0;
        for (const Conta &b : todas)
            outras += b.gid == a.gid && b.uid != a.uid;
        // The shared group is the first eligible account's own group. That account is a member and
        // is not the runner, so its name is kept as membro whether or not outras is zero.
        if (c.compartilhado == gid_t(-1)) {
            c.compartilhado = a.gid;
            c.membro = a.nome;
        }
        // Only the first account that passes both tests is kept: no other account has its group as
        // their own group, and no other account is listed in that group.
        if (c.privada == uid_t(-1) && outras == 0 && soEla(a.gid, a.uid)) {
            c.privada = a.uid;
            c.grupoPrivado = a.gid;
        }
    }
    return c;
}

// An access list that lets the account or the group write the file, as
// setfacl leaves one; `longa` puts that entry after so many entries of
// accounts that may only read it that the list outgrows 4,096 bytes.
int daEscritaA(const QString &path, std::uint16_t tipo, std::uint32_t id, bool longa = false)
{
    const auto entrada = [](QByteArray *b, std::uint16_t t, std::uint16_t perm, std::uint32_t i) {
        for (int k = 0; k < 2; ++k)
            b->append(char((t >> (8 * k)) & 0xff));
        for (int k = 0; k < 2; ++k)
            b->append(char((perm >> (8 * k)) & 0xff));
        for (int k = 0; k < 4; ++k)
            b->append(char((i >> (8 * k)) & 0xff));
    };
    // Each entry that entrada appends is 8 bytes: a 2-byte tag and a 2-byte permission, then a
    // 4-byte id, each written least significant byte first; this 4-byte header holds the version.
    QByteArray acl("\x02\0\0\0", 4); // the list's version, 2
    // Id written into entries that name no account or group.
    const std::uint32_t nenhum = std::uint32_t(-1);
    entrada(&acl, 0x01, 6, nenhum);
    // With longa set, 600 read-only entries come first. The list then holds 605 entries: 4 + 8 ×
    // 605 = 4,844 bytes, which is past 4,096.
    for (std::uint32_t k = 0; longa && k < 600; ++k)
        entrada(&acl, 0x02, 4, 200000 + k);
    // The writable entry for the named account or group goes in its tag's place among the fixed
    // entries, so the list keeps the same order as the rest.
    if (tipo == 0x02)
        entrada(&acl, 0x02, 6, id);
    entrada(&acl, 0x04, 4, nenhum);
    if (tipo == 0x08)
        entrada(&acl, 0x08, 6, id);
    entrada(&acl, 0x10, 6, nenhum);
    entrada(&acl, 0x20, 4, nenhum);
    // Returns errno rather than failing here, so the caller can skip when the file system has no
    // access lists. Success returns 0.
    if (::setxattr(e(path).constData(), "system.posix_acl_access", acl.constData(),
                   size_t(acl.size()), 0)
        != 0)
        return errno;
    return 0;
}

enum class Dono { Executor, ContaPrivada };
// Compartilhado changes only the group of the folder and files, to contas().compartilhado.
enum class Grupo { Proprio, Compartilhado };
enum class Extra {
    Nada,
    LinkParaFora,
    ListaDeAcesso,      // lets another account write the executable
    ListaDeAcessoGrupo, // lets a group with another member write it
    ListaLonga,         // lets another account write it, past 4,096 bytes of entries
    AcimaDeOutraConta,  // the folder above is another account's
};

struct Caso
{
    const char *nome;
    mode_t acima;   // the folder holding the program folder
    mode_t pasta;   // the program folder
    mode_t arquivo; // its files
    Dono dono;
    Grupo grupo;
    Extra extra;
    // Format "where|who". where is "pasta", "acima" or a file name inside the program folder; who
    // is a fragment the message must contain.
    const char *recusa; // empty: starts; else what the message names, after the path
};

// The sticky cases show the rule: a 01777 folder above is accepted when it is the runner's, but
// refused when another account owns it.
const Caso casos[] = {
    {"0755", 0700, 0755, 0755, Dono::Executor, Grupo::Proprio, Extra::Nada, ""},
    {"0775_own_private_group", 0700, 0775, 0775, Dono::ContaPrivada, Grupo::Proprio, Extra::Nada,
     ""},
    {"0775_shared_group_folder", 0700, 0775, 0755, Dono::Executor, Grupo::Compartilhado,
     Extra::Nada, "pasta|pelo grupo"},
    {"0664_shared_group_file", 0700, 0755, 0664, Dono::Executor, Grupo::Compartilhado, Extra::Nada,
     "Matrix.mdb|pelo grupo"},
    {"0777_folder", 0700, 0777, 0755, Dono::Executor, Grupo::Proprio, Extra::Nada,
     "pasta|por qualquer conta do computador"},
    {"0666_file", 0700, 0755, 0666, Dono::Executor, Grupo::Proprio, Extra::Nada,
     "Matrix.mdb|por qualquer conta do computador"},
    {"parent_writable", 0777, 0755, 0755, Dono::Executor, Grupo::Proprio, Extra::Nada,
     "acima|por qualquer conta do computador"},
    {"sticky_parent", 01777, 0755, 0755, Dono::Executor, Grupo::Proprio, Extra::Nada, ""},
    {"symlink_entry", 0700, 0755, 0755, Dono::Executor, Grupo::Proprio, Extra::LinkParaFora,
     "Matrix.mdb|é um link"},
    {"access_list_named_user", 0700, 0755, 0755, Dono::Executor, Grupo::Proprio,
     Extra::ListaDeAcesso, "quintavela|pela conta"},
    {"access_list_named_group", 0700, 0755, 0755, Dono::Executor, Grupo::Proprio,
     Extra::ListaDeAcessoGrupo, "quintavela|pelo grupo"},
    {"access_list_past_4096_bytes", 0700, 0755, 0755, Dono::Executor, Grupo::Proprio,
     Extra::ListaLonga, "quintavela|pela conta"},
    {"sticky_parent_of_another_account", 01777, 0755, 0755, Dono::Executor, Grupo::Proprio,
     Extra::AcimaDeOutraConta, "acima|, sua dona"},
};

class ProgramFolderCheck : public ::testing::TestWithParam<Caso>
{
};

} // namespace

TEST_P(ProgramFolderCheck, RefusesWhatAnotherAccountCouldChange)
{
    const Caso &c = GetParam();
    const Contas outras = contas();
    // Giving files to another account or group needs chown, so these cases run only as the system
    // administrator and only when contas() found a suitable account.
    const bool daAOutra = c.dono == Dono::ContaPrivada || c.extra == Extra::AcimaDeOutraConta;
    const bool aoGrupo = c.grupo == Grupo::Compartilhado || c.extra == Extra::ListaDeAcessoGrupo;
    if ((daAOutra || aoGrupo) && ::geteuid() != 0)
        GTEST_SKIP() << "só o administrador do sistema dá um arquivo a outra conta ou grupo";
    if (daAOutra && outras.privada == uid_t(-1))
        GTEST_SKIP() << "nenhuma conta do computador tem um grupo só seu";
    if (aoGrupo && outras.compartilhado == gid_t(-1))
        GTEST_SKIP() << "nenhum grupo do computador tem outro membro";

    // A list past 4,096 bytes fits in no block of a disk's file: the
    // system's memory disk keeps it.
    const bool naMemoria = c.extra == Extra::ListaLonga;
    if (naMemoria && !QFileInfo(q("/dev/shm")).isDir())
        GTEST_SKIP() << "o computador não tem o disco de memória /dev/shm";
    // optional lets the two QTemporaryDir constructors be chosen at run time. The empty one uses
    // the system's temporary folder.
    std::optional<QTemporaryDir> pastaDoTeste;
    if (naMemoria)
        pastaDoTeste.emplace(q("/dev/shm/qvtest-pasta-programa-XXXXXX"));
    else
        pastaDoTeste.emplace();
    QTemporaryDir &base = *pastaDoTeste;
    ASSERT_TRUE(base.isValid());
    // acima sits between base and pasta, so its mode and owner can change while base stays the
    // runner's and removable.
    const QString acima = base.filePath(q("acima"));
    const QString pasta = acima + q("/pasta");
    ASSERT_TRUE(QDir().mkpath(pasta));
    // The link target lies outside the program folder and anyone may write it, so the refusal must
    // come from the link itself.
    const QString fora = base.filePath(q("fora.mdb"));
    const QStringList arquivos = {q("quintavela"), q("quintavela-instalar"), q("Matrix.mdb"),
                                  q("RTpAp.rpt"), q("Quintavela.cfg")};
    for (const QString &nome : arquivos) {
        const QString arquivo = pasta + u'/' + nome;
        if (c.extra == Extra::LinkParaFora && nome == q("Matrix.mdb")) {
            QFile f(fora);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.close();
            ASSERT_EQ(::chmod(e(fora).constData(), 0666), 0);
            ASSERT_EQ(::symlink(e(fora).constData(), e(arquivo).constData()), 0);
            continue;
        }
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("programa");
        f.close();
        ASSERT_EQ(::chmod(e(arquivo).constData(), c.arquivo), 0);
        if (c.dono == Dono::ContaPrivada) {
            ASSERT_EQ(::chown(e(arquivo).constData(), outras.privada, outras.grupoPrivado), 0);
        }
        if (c.grupo == Grupo::Compartilhado) {
            ASSERT_EQ(::chown(e(arquivo).constData(), uid_t(-1), outras.compartilhado), 0);
        }
    }
    if (c.extra == Extra::ListaDeAcesso || c.extra == Extra::ListaDeAcessoGrupo
        || c.extra == Extra::ListaLonga) {
        // When no private account was found, id 65534 is named. The runner owns the file, so
        // writing its list needs no chown.
        const uid_t alguem = outras.privada != uid_t(-1) ? outras.privada : 65534;
        const int erro =
            c.extra == Extra::ListaDeAcessoGrupo
                ? daEscritaA(pasta + q("/quintavela"), 0x08, outras.compartilhado)
                : daEscritaA(pasta + q("/quintavela"), 0x02, alguem, c.extra == Extra::ListaLonga);
        if (erro != 0) {
            if (erro == EOPNOTSUPP || erro == ENOTSUP)
                GTEST_SKIP() << "o disco do diretório temporário não aceita listas de acesso";
            FAIL() << "setxattr: " << erro;
        }
        // Checks that the file system really stored the long list, so the case does not pass on a
        // shorter one.
        if (c.extra == Extra::ListaLonga) {
            ASSERT_GT(::getxattr(e(pasta + q("/quintavela")).constData(), "system.posix_acl_access",
                                 nullptr, 0),
                      4096);
        }
    }
    // Folder modes and owners are set only after every file exists, so the folder is still the
    // runner's and writable while the files are created.
    ASSERT_EQ(::chmod(e(pasta).constData(), c.pasta), 0);
    if (c.dono == Dono::ContaPrivada) {
        ASSERT_EQ(::chown(e(pasta).constData(), outras.privada, outras.grupoPrivado), 0);
    }
    if (c.grupo == Grupo::Compartilhado) {
        ASSERT_EQ(::chown(e(pasta).constData(), uid_t(-1), outras.compartilhado), 0);
    }
    ASSERT_EQ(::chmod(e(acima).constData(), c.acima), 0);
    if (c.extra == Extra::AcimaDeOutraConta) {
        ASSERT_EQ(::chown(e(acima).constData(), outras.privada, outras.grupoPrivado), 0);
    }

    // On success the check must leave erro empty, not just return true.
    QString erro;
    const bool starts = Confere_Pasta_Programa(pasta, &erro);
    const QString recusa = q(c.recusa);
    if (recusa.isEmpty()) {
        EXPECT_TRUE(starts) << erro.toStdString();
        EXPECT_EQ(erro, QString());
    } else {
        EXPECT_FALSE(starts);
        const QString onde = recusa.section(u'|', 0, 0);
        const QString quem = recusa.section(u'|', 1);
        // For example, "Matrix.mdb|pelo grupo" makes caminho pasta + "/Matrix.mdb".
        const QString caminho = onde == q("pasta")   ? pasta
                                : onde == q("acima") ? acima
                                                     : pasta + u'/' + onde;
        // The path must be followed by a space. This keeps pasta from matching inside pasta +
        // "/Matrix.mdb" when the message names only the file.
        EXPECT_TRUE(erro.contains(caminho + q(" ")) && erro.contains(quem)) << erro.toStdString();
        // Any group-based refusal must also name an account in that group.
        if (aoGrupo) {
            EXPECT_TRUE(erro.contains(outras.membro)) << erro.toStdString();
        }
        EXPECT_TRUE(erro.endsWith(q("O programa não será iniciado."))) << erro.toStdString();
    }
    // Taken back, so the folder can be removed.
    ::chmod(e(acima).constData(), 0700);
    ::chmod(e(pasta).constData(), 0700);
}

// Each case's nome becomes its test name, for example Modes/ProgramFolderCheck.0777_folder/….
INSTANTIATE_TEST_SUITE_P(Modes, ProgramFolderCheck, ::testing::ValuesIn(casos),
                         [](const auto &info) { return std::string(info.param.nome); });

TEST(ProgramFolderCheck, NamesEveryProgramFileAndNoDatabaseOfTheOffice)
{
    QTemporaryDir pasta;
    // Besides the program's files, the folder holds Con*.mdb databases, a journal and a text file,
    // which must not appear in the list.
    for (const char *nome : {"quintavela", "quintavela-instalar", "Matrix.mdb", "Razozoz.mdb",
                             "Quintavela.cfg", "qt.conf", "qt6.conf", "RTpAp.rpt", "Con000.mdb",
                             "Con001.mdb", "Con001.mdb-journal", "SANTR001.TXT"}) {
        QFile f(pasta.filePath(q(nome)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QStringList nomes;
    for (const QString &a : Arquivos_Programa(pasta.path()))
        nomes << a.section(u'/', -1);
    nomes.sort();
    // The sort is case-sensitive, so capitals come first and "RTpAp.rpt" sorts before
    // "Razozoz.mdb".
    EXPECT_EQ(nomes.join(u' '), q("Matrix.mdb Quintavela.cfg RTpAp.rpt Razozoz.mdb qt.conf "
                                  "qt6.conf quintavela quintavela-instalar"));
}

// The toolkit looks for plugins in the system's folder alone: a folder beside
// the executable is no longer among its library paths.
TEST(ProgramFolderCheck, PluginsComeFromTheSystemsFolderAlone)
{
    const QStringList antes = QCoreApplication::libraryPaths();
    EXPECT_TRUE(antes.contains(QCoreApplication::applicationDirPath()))
        << "the toolkit's default no longer holds the executable's folder";
    Plugins_Do_Sistema();
    const QStringList depois = QCoreApplication::libraryPaths();
    // The default paths are put back before the checks below, so a failed expectation cannot leave
    // later tests with the narrowed list.
    QCoreApplication::setLibraryPaths(antes);
    EXPECT_EQ(depois, QStringList{QLibraryInfo::path(QLibraryInfo::PluginsPath)});
    EXPECT_FALSE(depois.contains(QCoreApplication::applicationDirPath()));
}

TEST(ProgramFolderCheck, TheRunningExecutableIsTheTestProgram)
{
    // Executavel_Atual must give the same absolute path as the toolkit's own value for the running
    // test binary.
    EXPECT_EQ(Executavel_Atual(), QCoreApplication::applicationFilePath());
}

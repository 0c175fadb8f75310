#include "platform/db/DatabaseFile.h"

#include "platform/db/Closed.h"
#include "platform/db/Database.h"
#include "support/FileInstants.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <poll.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace db;

namespace {

struct DatabaseFile : ::testing::Test
{
    qvtest::ProgramFolder folder;
    const QString con1 = folder.file(QStringLiteral("Con001.mdb"));
    const QString con2 = folder.file(QStringLiteral("Con002.mdb"));

    void SetUp() override
    {
        folder.makeCondominium(1);
        folder.makeCondominium(2);
    }

    bool exists(const QString &name) const { return folder.exists(name); }
    std::string integrity(const QString &file) const
    {
        return qvtest::integrityCheck(file).toStdString();
    }
    bool hasTable(const QString &file, const QString &table) const
    {
        Connection c(connectionString(QString(), file, QString()));
        return c.first(QStringLiteral("SELECT name FROM sqlite_master WHERE name = ?"), {table})
            .has_value();
    }
};

} // namespace

// The interrupted commit is rolled back into its own file before the rename;
// nothing is left under the old name.
TEST_F(DatabaseFile, RenameTakesTheInterruptedCommitAlong)
{
    qvtest::leaveInterruptedCommit(con1);
    QString error;
    ASSERT_TRUE(renameDatabaseFile(con1, folder.file(QStringLiteral("Con009.mdb")), &error))
        << error.toStdString();
    EXPECT_FALSE(exists(QStringLiteral("Con001.mdb")));
    EXPECT_FALSE(exists(QStringLiteral("Con001.mdb-journal")));
    EXPECT_EQ(integrity(folder.file(QStringLiteral("Con009.mdb"))), "ok");
    EXPECT_TRUE(hasTable(folder.file(QStringLiteral("Con009.mdb")), QStringLiteral("dados")));
    EXPECT_FALSE(
        hasTable(folder.file(QStringLiteral("Con009.mdb")), QStringLiteral("interrompida")));
}

// A journal whose database is gone never meets the file that takes the name:
// the rename moves it aside (numbered when an older one is aside already).
TEST_F(DatabaseFile, JournalWithoutItsDatabaseIsMovedAsideNeverApplied)
{
    qvtest::leaveInterruptedCommit(con1);
    ASSERT_TRUE(
        QFile::copy(con1 + QStringLiteral("-journal"), con1 + QStringLiteral("-journal.orfao")));
    ASSERT_TRUE(QFile::remove(con1));
    QString error;
    ASSERT_TRUE(renameDatabaseFile(con2, con1, &error)) << error.toStdString();
    EXPECT_FALSE(exists(QStringLiteral("Con001.mdb-journal")));
    EXPECT_TRUE(exists(QStringLiteral("Con001.mdb-journal.orfao2")));
    EXPECT_EQ(integrity(con1), "ok");
    EXPECT_FALSE(hasTable(con1, QStringLiteral("dados")));

    // A name still taken is refused; its journal stays, as it is the file's own.
    qvtest::leaveInterruptedCommit(con1);
    folder.makeCondominium(2);
    EXPECT_FALSE(renameDatabaseFile(con2, con1, &error));
    EXPECT_EQ(error, QStringLiteral("já existe o arquivo Con001.mdb"));
    EXPECT_TRUE(exists(QStringLiteral("Con001.mdb-journal")));
    EXPECT_TRUE(clearStaleJournal(con1, &error));
    EXPECT_TRUE(exists(QStringLiteral("Con001.mdb-journal")));
}

TEST_F(DatabaseFile, RemovalTakesTheJournalToo)
{
    qvtest::leaveInterruptedCommit(con1);
    QString error;
    ASSERT_TRUE(removeDatabaseFile(con1, &error)) << error.toStdString();
    EXPECT_FALSE(exists(QStringLiteral("Con001.mdb")));
    EXPECT_FALSE(exists(QStringLiteral("Con001.mdb-journal")));
    // Once the file is gone, a journal left alone goes at the next removal.
    ASSERT_TRUE(QFile::copy(con2, con1 + QStringLiteral("-journal")));
    ASSERT_TRUE(removeDatabaseFile(con1, &error));
    EXPECT_FALSE(exists(QStringLiteral("Con001.mdb-journal")));
}

// A name read back from a file of our own is checked against the database
// and its journal by name and by the file it reaches on disk.
TEST_F(DatabaseFile, NamesOfTheDatabaseOrItsJournalAreRecognised)
{
    const QString pasta = folder.path();
    ASSERT_TRUE(QFile::link(con1, pasta + QStringLiteral("LIGADO.TXT")));
    ASSERT_EQ(::link(QFile::encodeName(con1).constData(),
                     QFile::encodeName(pasta + QStringLiteral("DURO.TXT")).constData()),
              0);
    const struct
    {
        QString name;
        bool database;
    } casos[] = {
        {con1, true},
        {journalOf(con1), true},
        {pasta + QStringLiteral("sub/../Con001.mdb"), true},
        {pasta + QStringLiteral("./Con001.mdb-journal"), true},
        {pasta + QStringLiteral("LIGADO.TXT"), true},
        {pasta + QStringLiteral("DURO.TXT"), true},
        {con2, false},
        {journalOf(con2), false},
        {pasta + QStringLiteral("SANTR001.TXT"), false},
        {con1 + QStringLiteral("-remessa"), false},
    };
    for (const auto &k : casos)
        EXPECT_EQ(isDatabaseFileOrJournal(k.name, con1), k.database) << k.name.toStdString();
}

// One holder at a time, even two within one process (as two stations are two
// holders on the shared folder); a lock file left by a holder that is gone
// blocks nobody; removing it while held leaves the next holder a fresh one.
TEST(ExclusiveFileLock, OneHolderAtATime)
{
    qvtest::ProgramFolder folder(qvtest::ProgramFolder::Empty);
    const QString file = folder.file(QStringLiteral("Ajuste.trava"));
    QString error;
    {
        QFile left(file);
        ASSERT_TRUE(left.open(QIODevice::WriteOnly)); // a killed holder's file
    }
    ExclusiveFileLock first, second;
    ASSERT_EQ(first.lock(file, &error), ExclusiveFileLock::Result::Locked) << error.toStdString();
    EXPECT_EQ(second.lock(file, &error), ExclusiveFileLock::Result::HeldElsewhere);
    EXPECT_FALSE(second.isLocked());
    first.unlock();
    ASSERT_EQ(second.lock(file, &error), ExclusiveFileLock::Result::Locked);
    second.removeAndUnlock();
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(first.lock(file, &error), ExclusiveFileLock::Result::Locked);

    // A folder that is not there: said in words.
    ExclusiveFileLock nowhere;
    EXPECT_EQ(nowhere.lock(folder.file(QStringLiteral("nada/Ajuste.trava")), &error),
              ExclusiveFileLock::Result::Failed);
    EXPECT_EQ(error, QStringLiteral("não pôde ser criado: o arquivo ou a pasta não existe"));
}

namespace {
ExclusiveFileLock *finishing = nullptr;
void finishingHolderLetsGo()
{
    if (finishing)
        finishing->removeAndUnlock();
}
} // namespace

// The holder finishes between another's opening of the file and its lock:
// the lock then lands on a file no name leads to, and counts for nothing. The
// other takes the file that stands under the name now, and a third is kept
// out of it.
TEST(ExclusiveFileLock, ALockOnAFileRemovedMeanwhileIsNotHeld)
{
    qvtest::ProgramFolder folder(qvtest::ProgramFolder::Empty);
    const QString file = folder.file(QStringLiteral("Ajuste.trava"));
    QString error;
    ExclusiveFileLock holder, next, third;
    ASSERT_EQ(holder.lock(file, &error), ExclusiveFileLock::Result::Locked);
    finishing = &holder;
    ExclusiveFileLock::setBeforeLockHook(&finishingHolderLetsGo);
    const auto result = next.lock(file, &error);
    ExclusiveFileLock::setBeforeLockHook(nullptr);
    finishing = nullptr;
    ASSERT_EQ(result, ExclusiveFileLock::Result::Locked);
    EXPECT_TRUE(next.stillHeld());
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(third.lock(file, &error), ExclusiveFileLock::Result::HeldElsewhere);

    // Removed under its holder: no longer held, and its holder's clean-up
    // leaves alone the file another made since.
    ASSERT_TRUE(QFile::remove(file));
    EXPECT_FALSE(next.stillHeld());
    ASSERT_EQ(third.lock(file, &error), ExclusiveFileLock::Result::Locked);
    next.removeAndUnlock();
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_TRUE(third.stillHeld());
}

namespace {

// A folder every user may write in (the test's other user alone, in fact:
// see HandedFolder::hand), holding "Ajuste.trava" as a run of the system
// administrator left it (0644: no other user may write it). The file is in
// place before the folder is opened.
struct AnotherUsersLockFile
{
    qvtest::HandedFolder dir;
    QString file = dir.filePath(QStringLiteral("Ajuste.trava"));

    AnotherUsersLockFile(mode_t mode = 0644)
    {
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.close();
        ::chmod(QFile::encodeName(file).constData(), mode);
        dir.hand(::geteuid(), ::getegid(), 0777);
    }

    QStringList entries() const
    {
        return QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    }
    uid_t owner() const
    {
        struct stat st;
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? st.st_uid : uid_t(-1);
    }
};

int stalledFd = -1;

// A station of another user taking the lock: it answers how it went and
// keeps the lock until the test lets it end.
std::unique_ptr<qvtest::ForkedStep> stationLocking(const QString &file, void (*hook)() = nullptr)
{
    return std::make_unique<qvtest::ForkedStep>(
        [file, hook](QString *text) {
            ExclusiveFileLock::setBeforeReplaceHook(hook);
            static ExclusiveFileLock lock; // held until the process ends
            const int result = int(lock.lock(file, text));
            // A station that never stalled tells so by closing the stall pipe.
            if (stalledFd >= 0)
                ::close(stalledFd);
            return result;
        },
        true);
}

// Tells the test it holds the fresh file, not yet under the name, and stalls.
void stallInTheReplacement()
{
    (void)!::write(stalledFd, "r", 1);
    ::usleep(500000);
}

void dieInTheReplacement()
{
    ::raise(SIGKILL);
}

constexpr int Locked = int(ExclusiveFileLock::Result::Locked);
constexpr int HeldElsewhere = int(ExclusiveFileLock::Result::HeldElsewhere);

} // namespace

// Two stations of another user find the lock file a run of the system
// administrator left (0644) and replace it at the same instant: one of them
// holds the installation, never both, and the new file is one every user
// can lock.
TEST(ExclusiveFileLock, TwoStationsReplacingAnotherUsersFileAtOneInstantNeverBothHoldIt)
{
    QV_REQUIRE_ANOTHER_USER();
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        AnotherUsersLockFile left;
        auto first = stationLocking(left.file);
        auto second = stationLocking(left.file);
        first->release();
        second->release();
        const auto a = first->answer();
        const auto b = second->answer();
        EXPECT_EQ(int(a.code == Locked) + int(b.code == Locked), 1)
            << a.code << " " << a.text.toStdString() << " / " << b.code << " "
            << b.text.toStdString();
        EXPECT_TRUE(a.code == HeldElsewhere || b.code == HeldElsewhere);
        EXPECT_EQ(left.owner(), qvtest::ForkedStep::AnotherUser);
        first->finish();
        second->finish();
        EXPECT_EQ(left.entries(), (QStringList{QStringLiteral("Ajuste.trava"),
                                               QStringLiteral("Ajuste.trava.troca")}));
        if (HasFailure())
            break;
    }
}

// The first station stalls with its fresh file ready, about to put it in
// place: the second, which found the same old file free, waits for it and is
// then kept out by the file the first put there.
TEST(ExclusiveFileLock, AStationReplacingTheFileKeepsASecondOutUntilItHoldsIt)
{
    QV_REQUIRE_ANOTHER_USER();
    AnotherUsersLockFile left;
    int stalled[2];
    ASSERT_EQ(::pipe(stalled), 0);
    stalledFd = stalled[1];
    auto first = stationLocking(left.file, &stallInTheReplacement);
    ::close(stalled[1]);
    stalledFd = -1;
    auto second = stationLocking(left.file);
    first->release();
    char c = 0;
    pollfd stall{stalled[0], POLLIN, 0};
    const bool stalledThere =
        ::poll(&stall, 1, qvtest::kEventWaitMs) == 1 && ::read(stalled[0], &c, 1) == 1;
    ::close(stalled[0]);
    ASSERT_TRUE(stalledThere) << first->answer().text.toStdString();
    second->release();
    const auto b = second->answer();
    const auto a = first->answer();
    EXPECT_EQ(a.code, Locked) << a.text.toStdString();
    EXPECT_EQ(b.code, HeldElsewhere) << b.text.toStdString();
}

// A station killed in the middle of the replacement leaves its temporary
// file; the next station that takes the lock removes it.
TEST(ExclusiveFileLock, ATemporaryFileOfAStationKilledInTheReplacementIsRemoved)
{
    QV_REQUIRE_ANOTHER_USER();
    AnotherUsersLockFile left;
    {
        auto killed = stationLocking(left.file, &dieInTheReplacement);
        killed->release();
        ASSERT_TRUE(killed->answer().killed);
    }
    ASSERT_EQ(left.entries().size(), 3) << left.entries().join(u' ').toStdString();
    auto next = stationLocking(left.file);
    next->release();
    EXPECT_EQ(next->answer().code, Locked);
    EXPECT_EQ(left.entries(),
              (QStringList{QStringLiteral("Ajuste.trava"), QStringLiteral("Ajuste.trava.troca")}));
    next->finish();

    // The system administrator's own run clears one too, in the folder
    // closed again.
    ASSERT_TRUE(left.dir.takeBack());
    const int leftOver = qvtest::createNewFile(left.file + QStringLiteral(".AbC123"));
    ASSERT_GE(leftOver, 0);
    ::close(leftOver);
    ExclusiveFileLock lock;
    QString error;
    ASSERT_EQ(lock.lock(left.file, &error), ExclusiveFileLock::Result::Locked);
    EXPECT_FALSE(QFile::exists(left.file + QStringLiteral(".AbC123")));
}

namespace {
// Just before the engine's first lock on a file, another program puts another
// file under its name (another run's rename lands while the hold is taken).
struct RenomeiaAntesDaTrava
{
    static inline sqlite3_vfs *original = nullptr;
    static inline const sqlite3_io_methods *originais = nullptr;
    static inline sqlite3_io_methods metodos{};
    static inline QByteArray alvo, substituto;
    static inline bool renomeado = false;
    sqlite3_vfs vfs{};

    static int trava(sqlite3_file *f, int nivel)
    {
        if (!renomeado)
            renomeado = std::rename(substituto.constData(), alvo.constData()) == 0;
        return originais->xLock(f, nivel);
    }
    static int abre(sqlite3_vfs *, const char *nome, sqlite3_file *f, int flags, int *saida)
    {
        const int rc = original->xOpen(original, nome, f, flags, saida);
        if (rc == SQLITE_OK && nome && f->pMethods && !renomeado && alvo == nome) {
            originais = f->pMethods;
            metodos = *originais;
            metodos.xLock = &trava;
            f->pMethods = &metodos;
        }
        return rc;
    }
    RenomeiaAntesDaTrava(const QString &de, const QString &para)
    {
        substituto = QFile::encodeName(de);
        alvo = QFile::encodeName(para);
        renomeado = false;
        original = sqlite3_vfs_find(nullptr);
        vfs = *original;
        vfs.zName = "renomeia-antes-da-trava";
        vfs.xOpen = &abre;
        sqlite3_vfs_register(&vfs, 1);
    }
    ~RenomeiaAntesDaTrava()
    {
        sqlite3_vfs_unregister(&vfs);
        sqlite3_vfs_register(original, 1);
    }
};
} // namespace

// A hold is on the file under the name when it is taken: a file put under the
// name between the hold's opening of it and its lock is the one held, never
// the one the name left.
TEST_F(DatabaseFile, AHoldIsOnTheFileUnderTheNameWhenItLocks)
{
    const QString outro = folder.file(QStringLiteral("Con001.outro"));
    ASSERT_TRUE(QFile::copy(con1, outro));
    {
        Connection c(connectionString(QString(), outro, QString()));
        c.exec(QStringLiteral("INSERT INTO Eventos (codigo, nome) VALUES ('123', 'O novo')"));
    }
    HeldDatabaseFile held;
    {
        RenomeiaAntesDaTrava troca(outro, con1);
        held.hold(con1);
        ASSERT_TRUE(troca.renomeado);
    }
    const auto row =
        held.connection().first(QStringLiteral("SELECT nome FROM Eventos WHERE codigo = '123'"));
    ASSERT_TRUE(row.has_value()) << "the file the name left is held";
    EXPECT_EQ(row->value(0).toString(), QStringLiteral("O novo"));
    qvtest::Station station;
    EXPECT_EQ(station.lockState(con1), QStringLiteral("preso"));
}

// A held database file is read only through the connection that holds it:
// its copy and its mark are the file's, and another process still finds it
// held afterwards (a descriptor of its own, closed, would have dropped the
// engine's lock).
TEST_F(DatabaseFile, AHeldFileIsCopiedAndMarkedThroughItsHold)
{
    {
        Connection c(connectionString(QString(), con1, QString()));
        c.exec(QStringLiteral("INSERT INTO Eventos (codigo, nome) VALUES ('123', 'Taxa')"));
    }
    QFile f(con1);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();

    qvtest::Station station;
    HeldDatabaseFile held;
    held.hold(con1);
    EXPECT_EQ(station.lockState(con1), QStringLiteral("preso"));
    EXPECT_EQ(held.mark(), bytes.left(100) + QByteArray::number(bytes.size()));
    QString error;
    ASSERT_TRUE(held.copyTo(folder.file(QStringLiteral("copia.mdb")), &error))
        << error.toStdString();
    QFile copy(folder.file(QStringLiteral("copia.mdb")));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), bytes);
    EXPECT_EQ(station.lockState(con1), QStringLiteral("preso"));
    EXPECT_EQ(station.write(con1, QStringLiteral("DELETE FROM Eventos")),
              QStringLiteral("ocupado"));
    // A second hold of the same file is refused as in use.
    HeldDatabaseFile again;
    try {
        again.hold(con1);
        ADD_FAILURE() << "held twice";
    } catch (const DbError &e) {
        EXPECT_TRUE(e.inUse()) << e.text().toStdString();
    }
    held.release();
    EXPECT_EQ(station.lockState(con1), QStringLiteral("livre"));
    EXPECT_EQ(station.write(con1, QStringLiteral("DELETE FROM Eventos WHERE codigo = '123'")),
              QStringLiteral("ok"));

    // A copy that cannot be written names the file and says why.
    error.clear();
    EXPECT_FALSE(copyDatabaseFile(con1, folder.file(QStringLiteral("nada/copia.mdb")), &error));
    EXPECT_EQ(error, QStringLiteral("Não foi possível criar copia.mdb: o arquivo ou a pasta não "
                                    "existe."));
}

namespace {

// The two ways a database is copied: from a file nobody holds, and through
// the hold of a held one. The answer is the copy's failure, or empty.
struct CopyRoute
{
    const char *name;
    std::function<QString(const QString &from, const QString &to,
                          const std::optional<FileAccess> &access)>
        copy;
};

const CopyRoute copyRoutes[] = {
    {"copyDatabaseFile",
     [](const QString &from, const QString &to, const std::optional<FileAccess> &access) {
         QString error;
         copyDatabaseFile(from, to, &error, nullptr, nullptr, access);
         return error;
     }},
    {"HeldDatabaseFile::copyTo",
     [](const QString &from, const QString &to, const std::optional<FileAccess> &access) {
         HeldDatabaseFile held;
         held.hold(from);
         QString error;
         held.copyTo(to, &error, nullptr, access);
         return error;
     }},
};

struct Umask
{
    explicit Umask(mode_t mask) : before(::umask(mask)) {}
    ~Umask() { ::umask(before); }
    mode_t before;
};

} // namespace

// Every copy is nobody else's from the instant it exists and has the access
// it ends with (the one it is given, or what a new file gets) before its
// first byte: an account that opens it in between gets nothing.
TEST_F(DatabaseFile, ACopyIsPrivateWhenMadeAndHasItsAccessBeforeItsFirstByte)
{
    const Umask umask(022);
    const std::optional<FileAccess> accesses[] = {std::nullopt, FileAccess{0640, ::getegid()},
                                                  FileAccess{0660, gid_t(-1)}};
    const QString to = folder.file(QStringLiteral("copia.mdb"));
    for (const CopyRoute &route : copyRoutes)
        for (const std::optional<FileAccess> &access : accesses) {
            SCOPED_TRACE(std::string(route.name) + " with mode "
                         + (access ? std::to_string(access->mode) : "none"));
            std::optional<qvtest::FileInstant> seen;
            {
                const qvtest::FileInstants watch;
                ASSERT_EQ(route.copy(con1, to, access).toStdString(), "");
                seen = watch.only([&](const QString &p) { return p == to; });
            }
            struct stat st;
            ASSERT_EQ(::lstat(QFile::encodeName(to).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, access ? access->mode : 0644u);
            ASSERT_TRUE(seen && seen->made && seen->firstWrite);
            EXPECT_EQ(seen->made->st_mode & 077, 0u)
                << "made with mode " << std::oct << seen->made->st_mode;
            EXPECT_EQ(seen->firstWrite->st_mode & 07777, st.st_mode & 07777);
            EXPECT_EQ(seen->firstWrite->st_gid, st.st_gid);
            EXPECT_EQ(seen->firstWrite->st_size, 0);
            EXPECT_EQ(qvtest::readBytes(to), qvtest::readBytes(con1));
            ASSERT_TRUE(QFile::remove(to));
        }
}

// A copy is made under a new name only: whatever already stands there (a
// link to another file, a dangling link, a plain file) is refused in words
// and left as it was, and nothing is written through it.
TEST_F(DatabaseFile, ACopyNeverWritesThroughANameAlreadyTaken)
{
    const QString secret = folder.file(QStringLiteral("segredo"));
    ASSERT_TRUE(qvtest::writeBytes(secret, "só do dono\n"));
    ASSERT_TRUE(QFile::setPermissions(secret, QFile::ReadOwner | QFile::WriteOwner));
    const QString to = folder.file(QStringLiteral("copia.mdb"));
    const QByteArray toName = QFile::encodeName(to);
    const struct
    {
        const char *name;
        std::function<bool()> plant;
        std::function<bool()> unchanged;
    } taken[] = {
        {"link to a file",
         [&] { return ::symlink(QFile::encodeName(secret).constData(), toName.constData()) == 0; },
         [&] { return QFileInfo(to).symLinkTarget() == secret; }},
        {"dangling link", [&] { return ::symlink("ninguem", toName.constData()) == 0; },
         [&] {
             return QFileInfo(to).isSymLink()
                    && !QFileInfo::exists(folder.file(QStringLiteral("ninguem")));
         }},
        {"plain file", [&] { return qvtest::writeBytes(to, "antes"); },
         [&] { return qvtest::readBytes(to) == "antes"; }},
    };
    for (const CopyRoute &route : copyRoutes)
        for (const std::optional<FileAccess> &access :
             {std::optional<FileAccess>(), std::optional<FileAccess>(FileAccess{0640, gid_t(-1)})})
            for (const auto &t : taken) {
                SCOPED_TRACE(std::string(route.name) + ", " + t.name
                             + (access ? ", with access" : ""));
                ASSERT_TRUE(t.plant());
                EXPECT_EQ(route.copy(con1, to, access),
                          QStringLiteral("Não foi possível criar copia.mdb: já existe um arquivo "
                                         "com esse nome."));
                EXPECT_TRUE(t.unchanged());
                EXPECT_EQ(qvtest::readBytes(secret), QByteArray("só do dono\n"));
                struct stat st;
                ASSERT_EQ(::lstat(QFile::encodeName(secret).constData(), &st), 0);
                EXPECT_EQ(st.st_mode & 07777, 0600u);
                ASSERT_EQ(::unlink(toName.constData()), 0);
            }
}

TEST(SystemCause, TheCommonFailuresAreSaidInWords)
{
    const struct
    {
        int error;
        const char *text;
    } cases[] = {
        {ENOSPC, "o disco está cheio"},
        {EIO, "houve um erro de leitura ou gravação no disco"},
        {EISDIR, "existe uma pasta com esse nome"},
        {EACCES, "a pasta ou o arquivo não permite gravação"},
        {EROFS, "o disco só permite leitura"},
        {EINVAL, "o sistema não aceitou o pedido para essa pasta ou esse arquivo (o disco ou o "
                 "compartilhamento não oferece essa operação)"},
        {ELOOP, "o nome é um atalho, não um arquivo"},
        {ESTALE, "a pasta da rede não responde ou foi desconectada"},
        {9999, "o sistema respondeu com o erro número 9999"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(systemCause(c.error), QString::fromUtf8(c.text)) << c.error;
}

namespace {

// Answers the change of a file's mode, as a disk would, while it lives.
class ModeChange
{
public:
    explicit ModeChange(int answer)
    {
        s_answer = answer;
        setWholeFileHook([](WholeFileStep step, const QString &) {
            return step == WholeFileStep::Mode ? s_answer : 0;
        });
    }
    ~ModeChange() { setWholeFileHook(nullptr); }

private:
    static inline int s_answer = 0;
};

// Each way a new file is made: its answer (empty when made), the mode it
// asks for, and whether a failed one is left for its caller to remove.
struct NewFileRoute
{
    const char *name;
    mode_t mode;
    std::function<QString(const QString &folder, const QString &to)> make;
    bool callerRemoves = false;
};

const NewFileRoute newFileRoutes[] = {
    {"writeWholeFile", 0666,
     [](const QString &, const QString &to) {
         QString error;
         writeWholeFile(to, "linha\n", &error);
         return error;
     }},
    {"copyDatabaseFile", 0666,
     [](const QString &folder, const QString &to) {
         QString error;
         copyDatabaseFile(folder + QStringLiteral("Con001.mdb"), to, &error);
         return error;
     },
     true},
    {"createDatabaseFile", 0660,
     [](const QString &folder, const QString &to) {
         QString error;
         createDatabaseFile(folder + QStringLiteral("Matrix.mdb"), to, FileAccess{0660, gid_t(-1)},
                            {}, &error);
         return error;
     }},
};

} // namespace

// A disk that keeps modes but refuses to change them leaves every new file as
// the system makes a new file there (the umask's), never the private mode it
// was made with; one that keeps none takes it as it is. A refusal for any
// other cause (a folder or a disk closed to writing) is told in words and
// leaves nothing under the name.
TEST_F(DatabaseFile, ARefusedChangeOfModeIsTakenOnlyWhereTheDiskCannotDoOtherwise)
{
    const Umask umask(022);
    const QString to = folder.file(QStringLiteral("novo.txt"));
    const QStringList kept =
        QDir(folder.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    const struct
    {
        int answer;
        bool made;
    } disks[] = {{EPERM, true}, {ENOSYS, true}, {EACCES, false}, {EROFS, false}};
    for (const NewFileRoute &route : newFileRoutes)
        for (const auto &disk : disks) {
            SCOPED_TRACE(std::string(route.name) + ", " + std::strerror(disk.answer));
            QString error;
            {
                const ModeChange refuse(disk.answer);
                error = route.make(folder.path(), to);
            }
            struct stat st;
            const bool there = ::lstat(QFile::encodeName(to).constData(), &st) == 0;
            // Each case starts from an empty name, whatever the last one left.
            const auto clear = qScopeGuard([&] { QFile::remove(to); });
            if (!disk.made) {
                EXPECT_TRUE(error.contains(systemCause(disk.answer))) << error.toStdString();
                EXPECT_EQ(there, route.callerRemoves);
                EXPECT_EQ(
                    qvtest::otherEntries(folder.path(), kept + QStringList{to.section(u'/', -1)}),
                    QStringList());
                continue;
            }
            EXPECT_EQ(error.toStdString(), "");
            ASSERT_TRUE(there);
            EXPECT_TRUE(S_ISREG(st.st_mode));
            // Where the disk keeps no modes, the file is what it gave.
            EXPECT_EQ(st.st_mode & 07777, disk.answer == EPERM ? route.mode & ~mode_t(022) : 0600u)
                << std::oct << (st.st_mode & 07777);
            EXPECT_GT(st.st_size, 0);
            EXPECT_EQ(qvtest::otherEntries(folder.path(), kept + QStringList{to.section(u'/', -1)}),
                      QStringList());
        }
}

// Whatever another account puts under a database's journal name (a pipe, a
// link, a folder) is refused in words, naming it, before the engine looks at
// it for a commit left halfway: a pipe there would keep the station waiting
// for good. A plain journal is the database's own and is rolled back.
TEST_F(DatabaseFile, ANameInTheWayOfTheJournalIsToldAtOnceAndNeverWaitedOn)
{
    const QByteArray journal = QFile::encodeName(journalOf(con1));
    const QString other = folder.file(QStringLiteral("outro"));
    ASSERT_TRUE(qvtest::writeBytes(other, "de outro\n"));
    const struct
    {
        const char *name;
        std::function<bool()> plant;
        const char *cause;
    } planted[] = {
        {"pipe", [&] { return ::mkfifo(journal.constData(), 0666) == 0; },
         "o nome não é um arquivo comum, e sim um canal de comunicação (pipe)"},
        {"link to a file",
         [&] { return ::symlink(QFile::encodeName(other).constData(), journal.constData()) == 0; },
         "o nome é um atalho, não um arquivo"},
        {"dangling link", [&] { return ::symlink("ninguem", journal.constData()) == 0; },
         "o nome é um atalho, não um arquivo"},
        {"folder", [&] { return ::mkdir(journal.constData(), 0700) == 0; },
         "existe uma pasta com esse nome"},
    };
    const QString cs = connectionString(QString(), con1, QString());
    for (const auto &p : planted) {
        SCOPED_TRACE(p.name);
        ASSERT_TRUE(p.plant());
        // In a process of its own: a wait on the pipe ends at the suite's bound.
        qvtest::ForkedStep open([&](QString *text) {
            try {
                Connection c(cs);
                *text = QStringLiteral("aberto");
            } catch (const DbError &e) {
                *text = e.text();
            }
            return 0;
        });
        open.release();
        const qvtest::ForkedStep::Answer a = open.answer();
        EXPECT_FALSE(a.timedOut) << "the opening waited on the journal's name";
        EXPECT_EQ(a.text.toStdString(),
                  QStringLiteral("Não foi possível abrir o banco de dados Con001.mdb: o diário "
                                 "Con001.mdb-journal está no caminho do banco de dados (%1); "
                                 "remova-o ou peça a quem o pôs ali que o remova.")
                      .arg(QString::fromUtf8(p.cause))
                      .toStdString());
        EXPECT_EQ(qvtest::readBytes(other), QByteArray("de outro\n"));
        ASSERT_EQ(::remove(journal.constData()), 0);
    }
    // The database's own journal, left by a commit stopped halfway.
    qvtest::leaveInterruptedCommit(con1);
    Connection c(cs);
    EXPECT_EQ(integrity(con1), "ok");
    EXPECT_FALSE(exists(QStringLiteral("Con001.mdb-journal")));
}

// The model's faults are told by their cause: a model left in write-ahead-log
// mode is read whole (its copy keeps a rollback journal as every database
// here), or refused while its changes may still lie beside it; an empty
// model is empty, a folder under its name is a folder.
TEST_F(DatabaseFile, TheModelsFaultsAreToldByTheirCause)
{
    const QString model = folder.file(QStringLiteral("Modelo.mdb"));
    const QByteArray modelName = QFile::encodeName(model);
    const auto walMode = [&] {
        if (!QFile::copy(folder.file(QStringLiteral("Matrix.mdb")), model))
            return false;
        sqlite3 *h = nullptr;
        const bool ok =
            sqlite3_open(modelName.constData(), &h) == SQLITE_OK
            && sqlite3_exec(h, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close(h);
        return ok && qvtest::readBytes(model).at(18) == 2 && !QFileInfo::exists(model + "-wal");
    };
    const struct
    {
        const char *name;
        std::function<bool()> make;
        const char *cause; // empty: the database is made
    } models[] = {
        {"write-ahead log, whole", walMode, ""},
        {"write-ahead log, changes beside it",
         [&] { return walMode() && qvtest::writeBytes(model + "-wal", "alterações"); },
         "está no modo WAL e o arquivo Modelo.mdb-wal ao lado dele pode ter alterações que ainda "
         "não entraram nele; copie-o de novo da instalação"},
        {"empty", [&] { return qvtest::writeBytes(model, ""); }, "o arquivo está vazio (0 bytes)"},
        {"folder", [&] { return ::mkdir(modelName.constData(), 0700) == 0; },
         "existe uma pasta com esse nome"},
    };
    const QString file = folder.file(QStringLiteral("Con030.mdb"));
    for (const auto &m : models) {
        SCOPED_TRACE(m.name);
        ASSERT_TRUE(m.make());
        QString error;
        const bool made = createDatabaseFile(model, file, FileAccess{0660, gid_t(-1)},
                                             {{QStringLiteral("INSERT INTO Pjuridica(codigo,nome,"
                                                              "tipo) VALUES(0,?,?)"),
                                               {QStringLiteral("(Nenhum)"), QStringLiteral("0")}}},
                                             &error);
        if (*m.cause) {
            EXPECT_FALSE(made);
            EXPECT_EQ(error.toStdString(),
                      QStringLiteral("o modelo Modelo.mdb não pôde ser lido (%1)")
                          .arg(QString::fromUtf8(m.cause))
                          .toStdString());
            EXPECT_FALSE(QFileInfo::exists(file));
        } else {
            ASSERT_TRUE(made) << error.toStdString();
            EXPECT_EQ(qvtest::readBytes(file).at(18), 1);
            EXPECT_EQ(integrity(file), "ok");
            Connection c(connectionString(QString(), file, QString()));
            EXPECT_EQ(c.scalar(QStringLiteral("PRAGMA journal_mode")).toString(),
                      QStringLiteral("delete"));
            EXPECT_EQ(c.scalar(QStringLiteral("SELECT count(*) FROM Pjuridica")).toInt(), 1);
            ASSERT_TRUE(removeDatabaseFile(file, &error));
        }
        ASSERT_EQ(::remove(modelName.constData()), 0);
        ::remove(QFile::encodeName(model + "-wal").constData());
        ::remove(QFile::encodeName(model + "-shm").constData());
    }
}

// A new database in a folder of a group its maker is not in (one every user
// may write, with or without the sticky bit) is the maker's and its own
// group's, read and write, whatever the umask: the group a new file made 0660
// there by the same user gets, never the folder's (which the system would
// not let it give, leaving the file to its maker alone).
TEST(DatabaseAccess, AFolderOfAGroupTheMakerIsNotInGivesTheMakersGroup)
{
    QV_REQUIRE_ANOTHER_USER();
    const uid_t other = qvtest::ForkedStep::AnotherUser;
    for (const mode_t mode : {mode_t(0777), mode_t(01777)}) {
        SCOPED_TRACE("folder mode " + std::to_string(mode));
        // Reached only through a folder of the step's user alone.
        qvtest::HandedFolder outer;
        ASSERT_TRUE(outer.isValid());
        const QString inner = outer.filePath(QStringLiteral("pasta"));
        const QByteArray innerName = QFile::encodeName(inner);
        ASSERT_EQ(::mkdir(innerName.constData(), 0700), 0);
        ASSERT_EQ(::chown(innerName.constData(), 0, 0), 0);
        ASSERT_EQ(::chmod(innerName.constData(), mode), 0);
        ASSERT_TRUE(outer.hand(other, other, 0700));
        const mode_t masks[] = {022, 077, 0};
        qvtest::ForkedStep step(
            [&](QString *text) {
                int code = 0;
                for (const mode_t mask : masks) {
                    ::umask(mask);
                    QString error;
                    if (!createDatabaseFile(qvtest::appDir() + QStringLiteral("Matrix.mdb"),
                                            inner + QStringLiteral("/Con%1.mdb").arg(mask),
                                            databaseAccess(inner), {}, &error)) {
                        *text += error + u'\n';
                        code = 1;
                    }
                    ::umask(0);
                    const int probe = ::open(
                        QFile::encodeName(inner + QStringLiteral("/prova%1").arg(mask)).constData(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0660);
                    if (probe < 0)
                        code = 1;
                    else
                        ::close(probe);
                }
                return code;
            },
            true);
        step.release();
        const qvtest::ForkedStep::Answer a = step.answer();
        ASSERT_EQ(a.code, 0) << a.text.toStdString();
        for (const mode_t mask : masks) {
            SCOPED_TRACE("umask " + std::to_string(mask));
            struct stat made, probe;
            ASSERT_EQ(
                ::lstat(
                    QFile::encodeName(inner + QStringLiteral("/Con%1.mdb").arg(mask)).constData(),
                    &made),
                0);
            ASSERT_EQ(
                ::lstat(QFile::encodeName(inner + QStringLiteral("/prova%1").arg(mask)).constData(),
                        &probe),
                0);
            EXPECT_TRUE(S_ISREG(made.st_mode));
            EXPECT_EQ(made.st_mode & 07777, 0660u) << std::oct << (made.st_mode & 07777);
            EXPECT_EQ(made.st_uid, other);
            EXPECT_EQ(made.st_gid, probe.st_gid);
            EXPECT_EQ(probe.st_gid, other);
        }
    }
}

namespace {
// A database of the office's group with the mode given, in a folder of the
// office's, handed to it; empty when it could not be made.
QString officeDatabase(qvtest::HandedFolder &folder, gid_t office, mode_t mode)
{
    const QString file = folder.filePath(QStringLiteral("Con001.mdb"));
    const QByteArray name = QFile::encodeName(file);
    if (!folder.isValid() || !QFile::copy(qvtest::appDir() + QStringLiteral("Matrix.mdb"), file)
        || ::chown(name.constData(), ::geteuid(), office) != 0
        || ::chmod(name.constData(), mode) != 0 || !folder.hand(::geteuid(), office, 0770))
        return {};
    return file;
}

// The database opened by the account, in a process of its own (the office's
// group as the settings would show it): the refusal's words, or nothing.
QString openedBy(const QString &file, const qvtest::ForkedStep::User &account,
                 std::optional<gid_t> office = std::nullopt)
{
    qvtest::ForkedStep step(
        [&](QString *text) {
            db::setOfficeGroups({{}, office, office});
            try {
                db::Connection c(db::connectionString(QString(), file, QString()));
            } catch (const db::DbError &e) {
                *text = e.text();
            }
            return 0;
        },
        account);
    step.release();
    const qvtest::ForkedStep::Answer answer = step.answer();
    step.finish();
    EXPECT_FALSE(answer.failed || answer.killed) << answer.text.toStdString();
    return answer.text;
}
} // namespace

// In a folder of the office's group without the set-group bit, a station of
// one clerk killed mid-write leaves its journal in that clerk's own group:
// the other clerk cannot open it, so the engine cannot roll it back and the
// database does not open. The other clerk is told so, the journal named with
// its owner and who may open it, never that the file does not exist; the
// clerk who left it opens the database, which rolls the write back.
TEST(DatabaseFileJournal, AJournalAnotherAccountLeftIsToldWithItsOwnerAndWhoMayOpenIt)
{
    QV_REQUIRE_ANOTHER_USER();
    const gid_t office = qvtest::ForkedStep::AnotherUser;
    const qvtest::ForkedStep::User writer{office + 1, office + 1, {office}};
    const qvtest::ForkedStep::User reader{office + 2, office + 2, {office}};
    qvtest::HandedFolder folder;
    const QString file = officeDatabase(folder, office, 0660);
    ASSERT_FALSE(file.isEmpty());

    const auto open = [&](const qvtest::ForkedStep::User &account) {
        return openedBy(file, account);
    };
    // Mid-write: rows past the engine's cache reach the file, then the
    // station is gone.
    qvtest::ForkedStep station(
        [&](QString *) {
            db::Connection c(db::connectionString(QString(), file, QString()));
            c.execRaw(QStringLiteral("PRAGMA cache_size = 2"));
            c.execRaw(QStringLiteral("BEGIN"));
            c.execRaw(QStringLiteral("CREATE TABLE Meio (b BLOB)"));
            for (int i = 0; i < 64; ++i)
                c.execRaw(QStringLiteral("INSERT INTO Meio VALUES (zeroblob(8192))"));
            ::kill(::getpid(), SIGKILL);
            return 0;
        },
        writer);
    station.release();
    const qvtest::ForkedStep::Answer written = station.answer();
    station.finish();
    ASSERT_TRUE(written.killed) << written.text.toStdString();
    struct stat journal;
    ASSERT_EQ(::stat(QFile::encodeName(db::journalOf(file)).constData(), &journal), 0);
    ASSERT_EQ(journal.st_gid, writer.gid);

    const QString account = QStringLiteral("de número %1").arg(writer.uid);
    EXPECT_EQ(open(reader).toStdString(),
              QStringLiteral("Não foi possível abrir o banco de dados Con001.mdb: uma estação "
                             "parou no meio de uma gravação e deixou o diário Con001.mdb-journal, "
                             "da conta %1, que só pode ser aberto pela conta %1 e pelo grupo de "
                             "número %2; o banco de dados abre de novo quando uma estação de "
                             "quem pode abrir o diário o abrir e concluir a gravação")
                  .arg(account)
                  .arg(writer.gid)
                  .toStdString());
    EXPECT_EQ(open(writer).toStdString(), "");
    EXPECT_EQ(open(reader).toStdString(), "");
    EXPECT_TRUE(folder.takeBack());
}

// A database the account may not open, in a folder it works in, is told as
// such, named with its group and the cure for this account (a member of the
// group shut out by the file's mode), never as a file that does not exist.
TEST(DatabaseFileAccess, ADatabaseClosedToTheAccountIsToldWithItsGroupAndMode)
{
    QV_REQUIRE_ANOTHER_USER();
    const gid_t office = qvtest::ForkedStep::AnotherUser;
    const qvtest::ForkedStep::User clerk{office + 1, office + 1, {office}};
    qvtest::HandedFolder folder;
    const QString file = officeDatabase(folder, office, 0600);
    ASSERT_FALSE(file.isEmpty());
    EXPECT_EQ(openedBy(file, clerk, office).toStdString(),
              QStringLiteral("Não foi possível abrir o banco de dados Con001.mdb: esta conta "
                             "precisa lê-lo e gravá-lo, e ele é do grupo de número %1 (o grupo do "
                             "escritório). Esta conta é do grupo, mas o modo do arquivo, 0600, não "
                             "deixa o grupo lê-lo e gravá-lo: o administrador do sistema lhe dá o "
                             "modo 0660, como diz o README (chmod 0660 %2).")
                  .arg(office)
                  .arg(file)
                  .toStdString());
    EXPECT_TRUE(folder.takeBack());
}

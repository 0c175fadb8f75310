#include "shell/DataFolder.h"

#include "platform/db/Closed.h"
#include "platform/db/DatabaseFile.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The folder as the operator wrote it, without a trailing separator: a
// trailing one would make the system follow a link the folder's name is.
QString withoutTrailingSeparator(const QString &folder)
{
    QString f = folder;
    while (f.size() > 1 && f.endsWith(u'/'))
        f.chop(1);
    return f;
}

// Asked here and now (it may wait on the folder's mount).
DataFolderState judgeNow(const QString &folder)
{
    DataFolderState s;
    const QByteArray name = QFile::encodeName(folder);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0) {
        const int e = errno;
        if (e == ENOENT || e == ENOTDIR)
            s.kind = DataFolderState::Kind::Missing;
        else if (e == EACCES)
            s.kind = DataFolderState::Kind::Closed;
        else {
            s.kind = DataFolderState::Kind::Failed;
            s.error = e;
        }
        return s;
    }
    if (S_ISLNK(st.st_mode) && ::stat(name.constData(), &st) != 0) {
        const int e = errno;
        if (e == ELOOP) {
            s.kind = DataFolderState::Kind::LinkLoop;
        } else if (e == ENOENT || e == ENOTDIR) {
            s.kind = DataFolderState::Kind::DanglingLink;
            std::vector<char> buffer(4096, '\0');
            const ssize_t n = ::readlink(name.constData(), buffer.data(), buffer.size() - 1);
            if (n > 0)
                s.target = QFile::decodeName(QByteArray(buffer.data(), n));
        } else if (e == EACCES) {
            s.kind = DataFolderState::Kind::Closed;
        } else {
            s.kind = DataFolderState::Kind::Failed;
            s.error = e;
        }
        return s;
    }
    if (!S_ISDIR(st.st_mode)) {
        s.kind = DataFolderState::Kind::NotAFolder;
        return s;
    }
    // The rights this process has, not those of the account it was started
    // from: the system decides by the effective ids and groups.
    if (::faccessat(AT_FDCWD, name.constData(), R_OK | W_OK | X_OK, AT_EACCESS) != 0) {
        const int e = errno;
        if (e == EACCES || e == EPERM) {
            s.kind = DataFolderState::Kind::Closed;
            s.closed = db::ClosedTo{st.st_uid, st.st_gid, st.st_mode};
        } else {
            s.kind = DataFolderState::Kind::Failed;
            s.error = e;
        }
        return s;
    }
    s.kind = DataFolderState::Kind::Usable;
    const QString system = folder + QStringLiteral("/Con000.mdb");
    struct stat seen;
    s.holdsSystem =
        ::stat(QFile::encodeName(system).constData(), &seen) == 0 && S_ISREG(seen.st_mode);
    if (s.holdsSystem)
        s.systemClosed = db::closedToThisAccount(system, R_OK | W_OK);
    return s;
}

} // namespace

DataFolderState judgeDataFolder(const QString &folder, std::chrono::milliseconds bound)
{
    // Owned by the asking too: one given up on writes where nobody reads.
    const auto state = std::make_shared<DataFolderState>();
    const QString name = withoutTrailingSeparator(folder);
    if (!runWithin([state, name] { *state = judgeNow(name); }, bound))
        return {};
    return *state;
}

QString dataFolderProblem(const QString &folder, const DataFolderState &state)
{
    const QString name = withoutTrailingSeparator(folder);
    switch (state.kind) {
    case DataFolderState::Kind::Usable: return {};
    case DataFolderState::Kind::Missing:
        return QStringLiteral("A pasta de dados %1 não existe. Confira se o compartilhamento do "
                              "escritório está disponível nesta estação.")
            .arg(name);
    case DataFolderState::Kind::NotAFolder:
        return QStringLiteral("A pasta de dados %1 não é uma pasta.").arg(name);
    case DataFolderState::Kind::DanglingLink:
        return QStringLiteral("A pasta de dados %1 é um atalho (link) que não leva a lugar "
                              "nenhum%2.")
            .arg(name, state.target.isEmpty()
                           ? QString()
                           : QStringLiteral(": %1 não existe").arg(state.target));
    case DataFolderState::Kind::LinkLoop:
        return QStringLiteral("A pasta de dados %1 é um atalho (link) em laço: seguido, ele "
                              "volta sempre a um atalho e nunca chega a uma pasta.")
            .arg(name);
    case DataFolderState::Kind::Closed: {
        const QString lead = QStringLiteral("A pasta de dados %1 está fechada para esta conta: ela "
                                            "precisa ler, gravar e entrar na pasta")
                                 .arg(name);
        if (!state.closed)
            return lead + u'.';
        const db::ClosedWords w =
            db::closedWords(name, *state.closed, db::ClosedKind::DataFolder, db::officeGroup());
        return lead + QStringLiteral(", que é do grupo %1. %2").arg(w.group, w.advice);
    }
    case DataFolderState::Kind::NoAnswer:
        return QStringLiteral("A pasta de dados %1 ").arg(name) + folderGaveNoAnswer();
    case DataFolderState::Kind::Failed:
        return QStringLiteral("A pasta de dados %1 não pode ser usada: %2.")
            .arg(name, db::systemCause(state.error));
    }
    return {};
}

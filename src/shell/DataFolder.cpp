#include "shell/DataFolder.h"

#include "platform/db/DatabaseFile.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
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
        if (e == ENOENT || e == ENOTDIR || e == ELOOP) {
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
            s.group = groupName(st.st_gid);
        } else {
            s.kind = DataFolderState::Kind::Failed;
            s.error = e;
        }
        return s;
    }
    s.kind = DataFolderState::Kind::Usable;
    struct stat system;
    s.holdsSystem =
        ::stat(QFile::encodeName(folder + QStringLiteral("/Con000.mdb")).constData(), &system) == 0
        && S_ISREG(system.st_mode);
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

QString groupName(unsigned int gid)
{
    // Read through a buffer of this call's own: another thread may be asking too.
    group entry;
    group *found = nullptr;
    std::vector<char> buffer(16384, '\0');
    if (::getgrgid_r(gid_t(gid), &entry, buffer.data(), buffer.size(), &found) == 0 && found
        && found->gr_name)
        return QString::fromLocal8Bit(found->gr_name);
    return QString::number(gid);
}

QString newMemberAdvice()
{
    return QStringLiteral("Uma conta recém-incluída no grupo só passa a valer como membro depois "
                          "de sair do sistema (encerrar a sessão) e entrar de novo.");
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
    case DataFolderState::Kind::Closed:
        return QStringLiteral("A pasta de dados %1 está fechada para esta conta: ela precisa ler, "
                              "gravar e entrar na pasta%2. %3")
            .arg(name,
                 state.group.isEmpty()
                     ? QString()
                     : QStringLiteral(", que é do grupo %1 (o grupo do escritório)")
                           .arg(state.group),
                 newMemberAdvice());
    case DataFolderState::Kind::NoAnswer:
        return QStringLiteral("A pasta de dados %1 não respondeu em %2 segundos: o "
                              "compartilhamento onde ela está parou de responder. Confira a rede "
                              "ou o servidor do escritório.")
            .arg(name)
            .arg(std::chrono::duration_cast<std::chrono::seconds>(FolderReadBound).count());
    case DataFolderState::Kind::Failed:
        return QStringLiteral("A pasta de dados %1 não pode ser usada: %2.")
            .arg(name, db::systemCause(state.error));
    }
    return {};
}

#include "shell/DataFolder.h"

#include "platform/db/Closed.h"
#include "platform/db/DatabaseFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The first folder on the way to `path` (the path itself left out) that this
// process may not enter, with who may; or the first name on its way that is
// no folder. Asked from the root down: each is looked at through the one
// above, which this process entered.
struct OnTheWay
{
    QString path;
    std::optional<db::ClosedTo> closed; // nothing: it is no folder
};
std::optional<OnTheWay> onTheWayTo(const QString &path)
{
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    QString at;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        at += u'/' + parts.at(i);
        const QByteArray name = QFile::encodeName(at);
        struct stat st;
        if (::stat(name.constData(), &st) != 0)
            return std::nullopt;
        if (!S_ISDIR(st.st_mode))
            return OnTheWay{at, std::nullopt};
        if (::faccessat(AT_FDCWD, name.constData(), X_OK, AT_EACCESS) != 0)
            return OnTheWay{at, db::ClosedTo{st.st_uid, st.st_gid, st.st_mode}};
    }
    return std::nullopt;
}

// What a link holds, as it holds it; empty where it cannot be read.
QString linkText(const QByteArray &link)
{
    std::vector<char> buffer(4096, '\0');
    const ssize_t n = ::readlink(link.constData(), buffer.data(), buffer.size() - 1);
    return n > 0 ? QFile::decodeName(QByteArray(buffer.data(), n)) : QString();
}

// Where a link leads, as a path from the root.
QString linkTarget(const QByteArray &link)
{
    const QString target = linkText(link);
    if (target.isEmpty() || target.startsWith(u'/'))
        return target;
    return QFileInfo(QFile::decodeName(link)).absolutePath() + u'/' + target;
}

// The README's lines that make the data folder for the group.
QString madeForTheOffice(const QString &folder, gid_t group)
{
    const QString path = db::shellWord(folder);
    return QStringLiteral("install -d -o root -g %1 -m 02770 %2 && setfacl -d -m "
                          "u::rwX,g::rwX,o::- %2")
        .arg(db::groupInCommand(group), path);
}

// A folder above the data folder that this account may not enter: which,
// whose, and its cure. Every account enters each folder above it.
QString aboveClosed(const QString &above, const db::ClosedTo &closed)
{
    const QString lead =
        QStringLiteral("não pode ser alcançada por esta conta: a pasta %1, acima dela, está "
                       "fechada para esta conta, que precisa entrar nela; ela é da conta %2 e do "
                       "grupo %3, com o modo %4. ")
            .arg(above, db::accountName(closed.owner), db::groupName(closed.group),
                 QString::asprintf("%04o", unsigned(closed.mode & 07777)));
    if ((closed.mode & 0111) == 0111)
        return lead
               + QStringLiteral("O modo deixa toda conta entrar nela, mas a lista de acesso "
                                "dela não: o administrador do sistema a confere (getfacl "
                                "%1).")
                     .arg(db::shellWord(above));
    return lead
           + QStringLiteral("Toda conta deve poder entrar em cada pasta acima da pasta de "
                            "dados: o administrador do sistema lhe dá a entrada, como diz o "
                            "README (chmod a+x %1).")
                 .arg(db::shellWord(above));
}

// A folder closed to this account on the way to `path`, told as the folder
// it is.
void closedOnTheWay(DataFolderState &s, const QString &path)
{
    s.kind = DataFolderState::Kind::Closed;
    if (const std::optional<OnTheWay> way = onTheWayTo(path); way && way->closed) {
        s.onTheWay = way->path;
        s.closed = way->closed;
    }
}

// Asked here and now (it may wait on the folder's mount).
DataFolderState judgeNow(const QString &folder)
{
    DataFolderState s;
    const QByteArray name = QFile::encodeName(folder);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0) {
        const int e = errno;
        if (e == ENOENT || e == ENOTDIR) {
            s.kind = DataFolderState::Kind::Missing;
            if (const std::optional<OnTheWay> way = onTheWayTo(folder); way && !way->closed)
                s.onTheWay = way->path;
        } else if (e == EACCES) {
            closedOnTheWay(s, folder);
        } else {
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
            s.target = linkText(name);
        } else if (e == EACCES) {
            closedOnTheWay(s, QDir::cleanPath(linkTarget(name)));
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
    s.group = st.st_gid;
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
    const QString name = folderName(folder);
    if (!runWithin([state, name] { *state = judgeNow(name); }, bound))
        return {};
    return *state;
}

QString dataFolderProblem(const QString &folder, const DataFolderState &state)
{
    const QString name = folderName(folder);
    const QString lead = QStringLiteral("A pasta de dados %1 ").arg(name);
    switch (state.kind) {
    case DataFolderState::Kind::Usable: return {};
    case DataFolderState::Kind::Missing: {
        if (!state.onTheWay.isEmpty())
            return lead
                   + QStringLiteral("não existe: %1, no caminho dela, não é uma pasta.")
                         .arg(state.onTheWay);
        // Not made yet, or on a share this station does not reach.
        const db::OfficeGroups &groups = db::officeGroups();
        QString made = QStringLiteral("como diz o README, com o grupo do escritório");
        if (groups.settings && db::mayBeTheOffices(*groups.settings))
            made = QStringLiteral("como diz o README (%1)")
                       .arg(madeForTheOffice(name, *groups.settings));
        return lead
               + QStringLiteral("não existe. Se ela ainda não foi criada, o administrador do "
                                "sistema a cria %1; se ela fica num compartilhamento, "
                                "confira se ele está disponível nesta estação.")
                     .arg(made);
    }
    case DataFolderState::Kind::NotAFolder: return lead + QStringLiteral("não é uma pasta.");
    case DataFolderState::Kind::DanglingLink:
        return lead
               + QStringLiteral("é um atalho (link) que não leva a lugar nenhum%1.")
                     .arg(state.target.isEmpty()
                              ? QString()
                              : QStringLiteral(": %1 não existe").arg(state.target));
    case DataFolderState::Kind::LinkLoop:
        return lead
               + QStringLiteral("é um atalho (link) em laço: seguido, ele volta sempre a um "
                                "atalho e nunca chega a uma pasta.");
    case DataFolderState::Kind::Closed: {
        if (!state.onTheWay.isEmpty() && state.closed)
            return lead + aboveClosed(state.onTheWay, *state.closed);
        const QString closed = lead
                               + QStringLiteral("está fechada para esta conta: ela precisa "
                                                "ler, gravar e entrar na pasta");
        if (!state.closed)
            return closed + u'.';
        db::OfficeGroups groups = db::officeGroups();
        groups.dataFolderGroup = state.closed->group;
        const db::ClosedWords w =
            db::closedWords(name, *state.closed, db::ClosedKind::DataFolder, groups);
        return closed + QStringLiteral(", que é do grupo %1. %2").arg(w.group, w.advice);
    }
    case DataFolderState::Kind::NoAnswer: return lead + folderGaveNoAnswer();
    case DataFolderState::Kind::Failed:
        return lead + QStringLiteral("não pode ser usada: %1.").arg(db::systemCause(state.error));
    }
    return {};
}

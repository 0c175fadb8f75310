#include "platform/db/Closed.h"

#include "platform/db/WholeFile.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace db {

namespace {

std::optional<gid_t> g_office;

// This account's entry: its name and the group it logs in with.
std::optional<std::pair<QByteArray, gid_t>> thisAccount()
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd *found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found
        || !found->pw_name)
        return std::nullopt;
    return std::make_pair(QByteArray(found->pw_name), found->pw_gid);
}

} // namespace

bool inThisSession(gid_t group)
{
    if (::getegid() == group)
        return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    const int got = ::getgroups(count, groups.data());
    return got > 0
           && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

namespace {

// The groups the system lists the account in now, as a new session would get.
bool listedIn(gid_t group)
{
    const auto account = thisAccount();
    if (!account)
        return false;
    int count = 64;
    std::vector<gid_t> groups;
    for (int tries = 0; tries < 4; ++tries) {
        groups.assign(static_cast<size_t>(count), gid_t(0));
        const int want = count;
        if (::getgrouplist(account->first.constData(), account->second, groups.data(), &count)
            >= 0) {
            groups.resize(static_cast<size_t>(count));
            return std::find(groups.begin(), groups.end(), group) != groups.end();
        }
        if (count <= want)
            count = want * 2;
    }
    return false;
}

QString octal(mode_t mode)
{
    return QString::asprintf("%04o", unsigned(mode & 07777));
}

struct KindWords
{
    const char *thing;   // "a pasta"
    const char *ofThing; // "da pasta"
    const char *doIt;    // what the account must do, after "a deixa"
    mode_t needs;        // of rwx
    const char *mode;    // the README's
};

KindWords wordsOf(ClosedKind kind)
{
    switch (kind) {
    case ClosedKind::DataFolder:
        return {"a pasta", "da pasta", "ler, gravar e entrar nela", 07, "02770"};
    case ClosedKind::Settings: return {"o arquivo", "do arquivo", "lê-lo", 04, "0640"};
    case ClosedKind::Database: return {"o arquivo", "do arquivo", "lê-lo e gravá-lo", 06, "0660"};
    }
    return {"o arquivo", "do arquivo", "usá-lo", 07, "0660"};
}

// The README's line that gives it to the office's group.
QString givenToTheOffice(const QString &path, ClosedKind kind, const QString &office)
{
    if (kind == ClosedKind::DataFolder)
        return QStringLiteral("install -d -o root -g %1 -m 02770 %2").arg(office, path);
    return QStringLiteral("chgrp %1 %2").arg(office, path);
}

} // namespace

std::optional<ClosedTo> closedToThisAccount(const QString &path, int need)
{
    const QByteArray name = QFile::encodeName(path);
    if (::faccessat(AT_FDCWD, name.constData(), need, AT_EACCESS) == 0
        || (errno != EACCES && errno != EPERM))
        return std::nullopt;
    struct stat st;
    if (::stat(name.constData(), &st) != 0)
        return std::nullopt;
    return ClosedTo{st.st_uid, st.st_gid, st.st_mode};
}

Membership membershipOf(gid_t group)
{
    if (inThisSession(group))
        return Membership::InSession;
    return listedIn(group) ? Membership::ListedOnly : Membership::NotListed;
}

void setOfficeGroup(std::optional<gid_t> group)
{
    g_office = group;
}

std::optional<gid_t> officeGroup()
{
    return g_office;
}

std::optional<gid_t> officeGroupOf(gid_t settingsGroup)
{
    if (settingsGroup == 0)
        return std::nullopt;
    return settingsGroup;
}

ClosedWords closedWords(const QString &path, const ClosedTo &closed, ClosedKind kind,
                        std::optional<gid_t> office)
{
    const KindWords k = wordsOf(kind);
    const QString group = groupName(closed.group);
    const QString thing = QString::fromUtf8(k.thing);
    const QString doIt = QString::fromUtf8(k.doIt);
    ClosedWords w;

    // Root's group is never the office's; another is only where the
    // settings show it as such.
    const bool offices = closed.group != 0 && office && *office == closed.group;
    const bool notOffices = closed.group == 0 || (office && *office != closed.group);
    if (offices) {
        w.group = QStringLiteral("%1 (o grupo do escritório)").arg(group);
    } else if (notOffices && office) {
        w.group =
            QStringLiteral("%1, e não do grupo do escritório (%2)").arg(group, groupName(*office));
    } else if (notOffices) {
        w.group = QStringLiteral("%1, que não é o grupo do escritório").arg(group);
    } else {
        w.group = group;
    }
    if (notOffices) {
        w.advice =
            QStringLiteral("O administrador do sistema dá %1 ao grupo do escritório, como "
                           "diz o README (%2).")
                .arg(thing, givenToTheOffice(path, kind,
                                             office ? groupName(*office)
                                                    : QStringLiteral("<grupo do escritório>")));
        return w;
    }

    // The account may hold the group and still be refused: then it is the
    // mode (or, where the mode would let it, the access list).
    const bool owner = closed.owner == ::geteuid();
    const Membership member = owner ? Membership::InSession : membershipOf(closed.group);
    if (member == Membership::InSession) {
        const mode_t bits = owner ? (closed.mode >> 6) & 07 : (closed.mode >> 3) & 07;
        const QString who =
            owner ? QStringLiteral("Esta conta é a dona %1").arg(QString::fromUtf8(k.ofThing))
                  : QStringLiteral("Esta conta é do grupo");
        const QString whom = owner ? QStringLiteral("a conta") : QStringLiteral("o grupo");
        if ((bits & k.needs) != k.needs)
            w.advice = QStringLiteral("%1, mas o modo %2, %3, não deixa %4 %5: o administrador do "
                                      "sistema lhe dá o modo %6, como diz o README (chmod %6 %7).")
                           .arg(who, QString::fromUtf8(k.ofThing), octal(closed.mode), whom, doIt,
                                QString::fromUtf8(k.mode), path);
        else
            w.advice = QStringLiteral("%1, mas a lista de acesso %2 não a deixa %3: o "
                                      "administrador do sistema a confere (getfacl %4).")
                           .arg(who, QString::fromUtf8(k.ofThing), doIt, path);
        return w;
    }
    if (member == Membership::ListedOnly) {
        w.advice = QStringLiteral("Esta conta já consta do grupo, mas não nesta sessão. ")
                   + newMemberAdvice();
        return w;
    }
    const auto account = thisAccount();
    const QString name =
        account ? QString::fromLocal8Bit(account->first) : accountName(::geteuid());
    w.advice = QStringLiteral("Esta conta não é do grupo: %1o administrador do sistema a inclui "
                              "nele, como diz o README (usermod -aG %2 %3), e ela entra no "
                              "sistema de novo.")
                   .arg(offices ? QString() : QStringLiteral("se esse for o grupo do escritório, "),
                        group, name);
    return w;
}

QString closedDatabase(const QString &file, const ClosedTo &closed)
{
    const ClosedWords w = closedWords(file, closed, ClosedKind::Database, officeGroup());
    return QStringLiteral("esta conta precisa lê-lo e gravá-lo, e ele é do grupo %1. %2")
        .arg(w.group, w.advice);
}

QString newMemberAdvice()
{
    return QStringLiteral("Uma conta recém-incluída no grupo só passa a valer como membro depois "
                          "de sair do sistema (encerrar a sessão) e entrar de novo.");
}

} // namespace db

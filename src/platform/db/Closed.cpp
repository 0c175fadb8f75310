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

OfficeGroups g_groups;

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

// The group's name in the system's list; empty for a group without one.
QByteArray listedName(gid_t group)
{
    std::vector<char> buffer(65536);
    struct group entry
    {
    };
    struct group *found = nullptr;
    if (::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found) != 0 || !found
        || !found->gr_name)
        return {};
    return QByteArray(found->gr_name);
}

// The group in words, called the office's only where it is.
QString describedGroup(gid_t group, std::optional<gid_t> office)
{
    const QString name = groupName(group);
    if (office && *office == group)
        return QStringLiteral("%1 (o grupo do escritório)").arg(name);
    if (office)
        return QStringLiteral("%1, e não do grupo do escritório (%2)")
            .arg(name, groupName(*office));
    if (group == 0)
        return QStringLiteral("%1, que não é o grupo do escritório").arg(name);
    if (const QString account = privateGroupOf(group); !account.isEmpty())
        return QStringLiteral("%1, o grupo pessoal da conta %2, que não é o grupo do escritório")
            .arg(name, account);
    return name;
}

// The line that gives the folder or the file to the group, with the mode
// the README gives it where its own keeps the group out.
QString givenTo(const QString &path, const ClosedTo &closed, ClosedKind kind, gid_t group)
{
    const KindWords k = wordsOf(kind);
    if (kind == ClosedKind::DataFolder)
        return QStringLiteral("install -d -o root -g %1 -m %2 %3")
            .arg(groupInCommand(group), QString::fromLatin1(k.mode), shellWord(path));
    QString line = QStringLiteral("chgrp %1 %2").arg(groupInCommand(group), shellWord(path));
    if (((closed.mode >> 3) & k.needs) != k.needs)
        line += QStringLiteral(" && chmod %1 %2").arg(QString::fromLatin1(k.mode), shellWord(path));
    return line;
}

// "O administrador do sistema dá o arquivo ao grupo ..., como diz o README
// (line)."; `to` names the group after "ao grupo".
QString giveIt(const ClosedTo &closed, ClosedKind kind, const QString &to, const QString &line)
{
    const KindWords k = wordsOf(kind);
    const bool withMode =
        kind != ClosedKind::DataFolder && ((closed.mode >> 3) & k.needs) != k.needs;
    return QStringLiteral("O administrador do sistema dá %1 ao grupo %2%3, como diz o README%4.")
        .arg(QString::fromUtf8(k.thing), to,
             withMode ? QStringLiteral(", com o modo %1").arg(QString::fromLatin1(k.mode))
                      : QString(),
             line.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(line));
}

// The settings given to the data folder's group, by root, who may read in
// them which folder that is (their own folder where they name none).
QString settingsToDataFolderGroup(const QString &settings, const ClosedTo &closed)
{
    QString line = QStringLiteral("chgrp --reference=\"$(sed -n 's/^pasta_dados=//p' %1 | grep . "
                                  "|| dirname %1)\" %1")
                       .arg(shellWord(settings));
    if (((closed.mode >> 3) & 04) == 0)
        line += QStringLiteral(" && chmod 0640 %1").arg(shellWord(settings));
    return line;
}

// The line that puts this account in the group; empty where none runs (an
// account without a name). A group without a name is given one first.
QString joinLine(gid_t group)
{
    const auto account = thisAccount();
    if (!account)
        return {};
    const QString name = shellWord(QString::fromLocal8Bit(account->first));
    if (!listedName(group).isEmpty())
        return QStringLiteral("usermod -aG %1 %2").arg(groupInCommand(group), name);
    QString made = QStringLiteral("escritorio");
    std::vector<char> buffer(65536);
    struct group entry
    {
    };
    struct group *taken = nullptr;
    if (::getgrnam_r("escritorio", &entry, buffer.data(), buffer.size(), &taken) == 0 && taken)
        made += QString::number(group);
    return QStringLiteral("groupadd -g %1 %2 && usermod -aG %2 %3").arg(group).arg(made, name);
}

// How this account stands with the group, and its cure. Where the group is
// not known to be the office's, adding the account is said to be the cure
// only on the condition `ifOffice` ("se esse for o grupo do escritório, "),
// and `otherwise` follows it; where it is known not to be, it is not said.
struct Joining
{
    bool offered = true;
    QString ifOffice;
    QString otherwise;
};
QString membershipAdvice(const QString &path, const ClosedTo &closed, ClosedKind kind,
                         const Joining &joining)
{
    const KindWords k = wordsOf(kind);
    const QString doIt = QString::fromUtf8(k.doIt);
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
            return QStringLiteral("%1, mas o modo %2, %3, não deixa %4 %5: o administrador do "
                                  "sistema lhe dá o modo %6, como diz o README (chmod %6 %7).")
                .arg(who, QString::fromUtf8(k.ofThing), octal(closed.mode), whom, doIt,
                     QString::fromLatin1(k.mode), shellWord(path));
        return QStringLiteral("%1, mas a lista de acesso %2 não a deixa %3: o administrador do "
                              "sistema a confere (getfacl %4).")
            .arg(who, QString::fromUtf8(k.ofThing), doIt, shellWord(path));
    }
    if (member == Membership::ListedOnly)
        return QStringLiteral("Esta conta já consta do grupo, mas não nesta sessão. ")
               + newMemberAdvice();
    if (!joining.offered)
        return QStringLiteral("Esta conta não é do grupo. %1").arg(joining.otherwise);
    const QString line = joinLine(closed.group);
    return QStringLiteral("Esta conta não é do grupo: %1o administrador do sistema a inclui nele, "
                          "como diz o README%2, e ela entra no sistema de novo%3.")
        .arg(joining.ifOffice, line.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(line),
             joining.otherwise);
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

QString privateGroupOf(gid_t group)
{
    const QByteArray name = listedName(group);
    if (name.isEmpty())
        return {};
    std::vector<char> buffer(16384);
    passwd account{};
    passwd *same = nullptr;
    if (::getpwnam_r(name.constData(), &account, buffer.data(), buffer.size(), &same) != 0 || !same
        || same->pw_gid != group)
        return {};
    return QString::fromLocal8Bit(name);
}

bool mayBeTheOffices(gid_t group)
{
    return group != 0 && privateGroupOf(group).isEmpty();
}

QString groupInCommand(gid_t group)
{
    const QByteArray name = listedName(group);
    return name.isEmpty() ? QString::number(group) : shellWord(QString::fromLocal8Bit(name));
}

std::optional<gid_t> OfficeGroups::office() const
{
    if (!settings || !dataFolderGroup || *settings != *dataFolderGroup
        || !mayBeTheOffices(*settings))
        return std::nullopt;
    return settings;
}

void setOfficeGroups(const OfficeGroups &groups)
{
    g_groups = groups;
}

const OfficeGroups &officeGroups()
{
    return g_groups;
}

QString shellWord(const QString &word)
{
    static const QString plain = QStringLiteral("_@%+=:,./-");
    const bool asItIs = !word.isEmpty() && word.front() != u'-'
                        && std::all_of(word.begin(), word.end(), [](QChar c) {
                               return c.isLetterOrNumber() || plain.contains(c);
                           });
    if (asItIs)
        return word;
    return u'\'' + QString(word).replace(u'\'', QLatin1String("'\\''")) + u'\'';
}

ClosedWords closedWords(const QString &path, const ClosedTo &closed, ClosedKind kind,
                        const OfficeGroups &groups)
{
    const gid_t group = closed.group;
    const std::optional<gid_t> office = groups.office();
    ClosedWords w{describedGroup(group, office), {}};

    // Another group than the office's known one: it goes to the office.
    if (office && *office != group) {
        w.advice = giveIt(closed, kind, QStringLiteral("do escritório"),
                          givenTo(path, closed, kind, *office));
        return w;
    }
    if (office) {
        w.advice = membershipAdvice(path, closed, kind, {});
        return w;
    }

    switch (kind) {
    case ClosedKind::DataFolder:
        // The settings show another group: one of the two is mended.
        if (groups.settings && *groups.settings != group) {
            const gid_t settings = *groups.settings;
            w.advice = QStringLiteral(
                           "Já o arquivo de configuração %1 é do grupo %2; os dois devem ser do "
                           "grupo do escritório. ")
                           .arg(groups.settingsFile, describedGroup(settings, std::nullopt));
            const ClosedTo settingsFile{0, settings, 0640};
            const QString settingsMended =
                givenTo(groups.settingsFile, settingsFile, ClosedKind::Settings, group);
            const QString folderMended = givenTo(path, closed, kind, settings);
            if (mayBeTheOffices(group) && mayBeTheOffices(settings))
                w.advice +=
                    QStringLiteral("Se o grupo do escritório for %1, o administrador do "
                                   "sistema lhe dá o arquivo de configuração, como diz o "
                                   "README (%2); se for %3, lhe dá a pasta (%4).")
                        .arg(groupName(group), settingsMended, groupName(settings), folderMended);
            else if (mayBeTheOffices(group))
                w.advice += QStringLiteral("O administrador do sistema dá o arquivo de "
                                           "configuração ao grupo da pasta, como diz o README "
                                           "(%1).")
                                .arg(settingsMended);
            else if (mayBeTheOffices(settings))
                w.advice += QStringLiteral("O administrador do sistema dá a pasta ao grupo do "
                                           "arquivo de configuração, como diz o README (%1).")
                                .arg(folderMended);
            else
                w.advice += QStringLiteral("O administrador do sistema dá os dois ao grupo do "
                                           "escritório, como diz o README.");
            return w;
        }
        if (!mayBeTheOffices(group)) {
            w.advice = QStringLiteral("O administrador do sistema dá a pasta%1 ao grupo do "
                                      "escritório, como diz o README.")
                           .arg(groups.settings ? QStringLiteral(" e o arquivo de configuração")
                                                : QString());
            return w;
        }
        break;
    case ClosedKind::Settings:
        // Which folder is the data folder is written in the settings
        // themselves: root, who may read them, learns its group there.
        if (!mayBeTheOffices(group)) {
            w.advice =
                giveIt(closed, kind, QStringLiteral("do escritório, o da pasta de dados"),
                       closed.owner == 0 ? settingsToDataFolderGroup(path, closed) : QString());
            return w;
        }
        w.advice = membershipAdvice(
            path, closed, kind,
            {true, QStringLiteral("se esse for o grupo do escritório, o da pasta de dados, "),
             closed.owner == 0 ? QStringLiteral("; se não for, ele dá o arquivo ao grupo da pasta "
                                                "de dados (%1)")
                                     .arg(settingsToDataFolderGroup(path, closed))
                               : QString()});
        return w;
    case ClosedKind::Database:
        // A database takes the data folder's group.
        if (!mayBeTheOffices(group)
            || (groups.dataFolderGroup && *groups.dataFolderGroup != group)) {
            const std::optional<gid_t> folder = groups.dataFolderGroup;
            if (folder && mayBeTheOffices(*folder) && *folder != group)
                w.advice = giveIt(closed, kind,
                                  QStringLiteral("da pasta de dados, %1").arg(groupName(*folder)),
                                  givenTo(path, closed, kind, *folder));
            else
                w.advice = giveIt(closed, kind, QStringLiteral("do escritório"), {});
            return w;
        }
        break;
    }
    // Known to differ from the settings', the group is no office's to join.
    if (groups.settings && *groups.settings != group)
        w.advice = membershipAdvice(
            path, closed, kind,
            {false,
             {},
             QStringLiteral("O arquivo de configuração %1 é de outro grupo, %2: o grupo do "
                            "escritório é o dos dois, e o administrador do sistema lhes dá o "
                            "mesmo, como diz o README.")
                 .arg(groups.settingsFile, groupName(*groups.settings))});
    else
        w.advice = membershipAdvice(
            path, closed, kind, {true, QStringLiteral("se esse for o grupo do escritório, "), {}});
    return w;
}

QString closedDatabase(const QString &file, const ClosedTo &closed)
{
    const ClosedWords w = closedWords(file, closed, ClosedKind::Database, officeGroups());
    return QStringLiteral("esta conta precisa lê-lo e gravá-lo, e ele é do grupo %1. %2")
        .arg(w.group, w.advice);
}

QString newMemberAdvice()
{
    return QStringLiteral("Uma conta recém-incluída no grupo só passa a valer como membro depois "
                          "de sair do sistema (encerrar a sessão) e entrar de novo.");
}

} // namespace db

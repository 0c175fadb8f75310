#pragma once

#include <QString>
#include <optional>
#include <sys/types.h>

// Why a folder or a file is closed to this account, in words that fit the
// case: its group is named, and called the office's only where it is; the
// cure given is the one for how this account stands with that group.

namespace db {

// What the words are about: what the account needs of it, and what the
// README gives it.
enum class ClosedKind {
    DataFolder, // read, write and enter it; the group's, mode 02770
    Settings,   // read it; the group's, mode 0640
    Database,   // read and write it; the group's, mode 0660
};

// Who may use what is closed, as the system answered for it.
struct ClosedTo
{
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
};

// Who may use the folder or file at `path` (a link followed), when the
// system refuses this process (by its effective ids and groups) the access
// `need` asks (R_OK, W_OK, X_OK together); nothing when it is open to it or
// cannot be looked at.
std::optional<ClosedTo> closedToThisAccount(const QString &path, int need);

// Whether this process holds the group now (its own group or one of its
// session's).
bool inThisSession(gid_t group);

// How this account stands with a group: in it in this session, listed in it
// by the system only (added since the session began), or not in it at all.
enum class Membership { InSession, ListedOnly, NotListed };
Membership membershipOf(gid_t group);

// The office's group, as the settings file shows it (its group, unless that
// is root's: the installer leaves it so until the README's chgrp gives it
// to the office). Set at start once the settings were read; while unset, no
// group but the settings file's own is called the office's.
void setOfficeGroup(std::optional<gid_t> group);
std::optional<gid_t> officeGroup();

// The group the settings file at this path shows as the office's: its group,
// unless that is root's.
std::optional<gid_t> officeGroupOf(gid_t settingsGroup);

// The group, named and told whether it is the office's ("escritorio (o grupo
// do escritório)", "qvdan, e não do grupo do escritório, escritorio"), and
// the sentences that say why the account is refused and who cures it how.
// `office` is the office's group when known.
struct ClosedWords
{
    QString group;
    QString advice;
};
ClosedWords closedWords(const QString &path, const ClosedTo &closed, ClosedKind kind,
                        std::optional<gid_t> office);

// A database closed to this account, as the cause after its name: what the
// account needs of it, its group and the cure.
QString closedDatabase(const QString &file, const ClosedTo &closed);

// Why an account just added to the office's group is still refused.
QString newMemberAdvice();

} // namespace db

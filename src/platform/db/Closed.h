#pragma once

#include <QString>
#include <optional>
#include <sys/types.h>

// Why a folder or a file is closed to this account, in words that fit the
// case: its group is named, and called the office's only where it is; the
// cure given is the one for how this account stands with that group, and
// every command line given runs as written.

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

// The account whose own group this is (a group of the account's name, which
// it logs in with); empty for any other group. No office works in one.
QString privateGroupOf(gid_t group);

// Whether an office may work in the group: neither root's nor an account's
// own.
bool mayBeTheOffices(gid_t group);

// A group as a command line takes it: its name, or its number where it has
// none.
QString groupInCommand(gid_t group);

// What the start knows of the two groups the README gives the office: the
// settings file's, and the data folder's once it was looked at. The
// office's group is the one both have, never root's nor an account's own:
// only it is called the office's, and only into it is an account told to be
// added. Where they differ, the words say so and give the line that mends
// one of them.
struct OfficeGroups
{
    QString settingsFile;
    std::optional<gid_t> settings;
    std::optional<gid_t> dataFolderGroup;

    std::optional<gid_t> office() const;
};
// Set at start as each becomes known; until then nothing is called the
// office's.
void setOfficeGroups(const OfficeGroups &groups);
const OfficeGroups &officeGroups();

// A word of a command line as the shell must be given it to take it as one
// word, as it is (a path with a blank, a quote or a markup sign in it).
QString shellWord(const QString &word);

// The group, named and told whether it is the office's ("escritorio (o grupo
// do escritório)", "qvdan, e não do grupo do escritório (escritorio)"), and
// the sentences that say why the account is refused and who cures it how.
struct ClosedWords
{
    QString group;
    QString advice;
};
ClosedWords closedWords(const QString &path, const ClosedTo &closed, ClosedKind kind,
                        const OfficeGroups &groups);

// A database closed to this account, as the cause after its name: what the
// account needs of it, its group and the cure.
QString closedDatabase(const QString &file, const ClosedTo &closed);

// Why an account just added to the office's group is still refused.
QString newMemberAdvice();

} // namespace db

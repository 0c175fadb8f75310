#pragma once

#include "platform/db/Closed.h"
#include "platform/ui/Bounded.h"

#include <QString>
#include <chrono>
#include <optional>

// What stands between this account and an office's data folder, as the
// station and the installer judge it before anything else is done there.
// The folder is asked within a bound: a share that stopped answering is told
// as such after a few seconds instead of holding the station.
struct DataFolderState
{
    enum class Kind {
        Usable,       // a folder this account may read, write and enter
        Missing,      // nothing under the name
        NotAFolder,   // a file (or something else) under the name
        DanglingLink, // a link leading nowhere
        LinkLoop,     // a link leading back to itself, through links
        Closed,       // a folder closed to this account, or a folder above it
        NoAnswer,     // no answer within the bound
        Failed,       // another answer of the system (error says which)
    };
    Kind kind = Kind::NoAnswer;
    int error = 0;                      // Failed: the system's answer
    std::optional<db::ClosedTo> closed; // Closed: who may use it (nothing when unknown)
    // Closed: the folder above it this account may not enter, where that is
    // what closes it (`closed` is then that folder's); Missing: what is no
    // folder on its way.
    QString onTheWay;
    QString target;             // DanglingLink: where it leads
    std::optional<gid_t> group; // the folder's group, where it was seen
    bool holdsSystem = false;   // Usable: "Con000.mdb" is there, a plain file
    // Usable: "Con000.mdb" is there but closed to this account.
    std::optional<db::ClosedTo> systemClosed;
    bool usable() const { return kind == Kind::Usable; }
};

DataFolderState judgeDataFolder(const QString &folder,
                                std::chrono::milliseconds bound = FolderReadBound);

// What keeps the folder from being used, in the operator's words, naming it;
// empty when it is usable. Its group is called the office's only where the
// settings show the same (db::officeGroups()).
QString dataFolderProblem(const QString &folder, const DataFolderState &state);

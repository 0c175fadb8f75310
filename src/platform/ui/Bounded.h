#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// How long the program waits on a folder or a file that may lie on a share:
// one that stopped answering is given up after a few seconds instead of
// holding the window or the start.
inline constexpr std::chrono::milliseconds FolderReadBound{5000};

// A folder's name as the program tells it: without a trailing separator,
// which would also make the system follow a link the name is.
QString folderName(const QString &folder);

// What is told of a folder that gave no answer within the bound, after its
// name: "não respondeu em 5 segundos: ...", the share and what to check.
QString folderGaveNoAnswer();

// Runs `work` on a thread of its own that nobody waits for: one stuck on a
// mount that stopped answering holds neither the caller nor the program's
// end. True when it ended within the bound (what it wrote may then be read;
// anything it shares with the caller is owned by it too, since one given up
// on may write after the caller has gone).
bool runWithin(std::function<void()> work, std::chrono::milliseconds bound = FolderReadBound);

// A look at a name the operator chose (`look` answers what it saw), taken as
// readFolder reads: nothing when its mount gave no answer within the bound.
template <typename T>
std::optional<T> lookWithin(std::function<T()> look,
                            std::chrono::milliseconds bound = FolderReadBound)
{
    // Owned by the look too: one given up on writes where nobody reads.
    const auto seen = std::make_shared<std::optional<T>>();
    if (!runWithin([seen, look = std::move(look)] { *seen = look(); }, bound))
        return std::nullopt;
    return *seen;
}

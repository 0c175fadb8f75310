/*
 * Trims folder names, words the no-answer message, and runs work on a detached thread that the
 * caller waits on only up to a bound.
 */
#include "platform/ui/Bounded.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

QString folderName(const QString &folder)
{
    QString name = folder;
    // Keeps a lone "/" so the root still has a name: "/srv//" becomes "/srv", and "/" stays as it
    // is.
    while (name.size() > 1 && name.endsWith(u'/'))
        name.chop(1);
    return name;
}

QString folderGaveNoAnswer()
{
    return QStringLiteral("não respondeu em %1 segundos: o compartilhamento onde ela está parou "
                          "de responder. Confira a rede ou o servidor do escritório.")
        .arg(std::chrono::duration_cast<std::chrono::seconds>(FolderReadBound).count());
}

bool runWithin(std::function<void()> work, std::chrono::milliseconds bound)
{
    struct Shared
    {
        std::mutex mutex;
        std::condition_variable done;
        bool ended = false;
    };
    // Held by both sides, so a thread given up on still signals into live state after the caller
    // has returned.
    const auto shared = std::make_shared<Shared>();
    try {
        std::thread([shared, work = std::move(work)] {
            work();
            const std::lock_guard<std::mutex> lock(shared->mutex);
            shared->ended = true;
            shared->done.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        return false; // no thread to run it on: no answer
    }
    std::unique_lock<std::mutex> lock(shared->mutex);
    // The predicate rides out spurious wakeups; the result is false once the bound passes with the
    // work unfinished.
    return shared->done.wait_for(lock, bound, [&shared] { return shared->ended; });
}

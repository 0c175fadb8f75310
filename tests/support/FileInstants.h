#pragma once

// What each file the program makes was at its first instants, as its writers
// report their steps (db::setWholeFileHook): its state when it was made, and
// at its first write (mode, owner, group, size). Looked at while this lives;
// `also` runs at every step after the look (another program acting there).

#include "platform/db/WholeFile.h"

#include <QFile>
#include <QMap>
#include <QString>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <utility>

namespace qvtest {

struct FileInstant
{
    std::optional<struct stat> made, firstWrite;
};

class FileInstants
{
public:
    using Also = std::function<void(db::WholeFileStep, const QString &)>;
    explicit FileInstants(Also also = {})
    {
        s_seen.clear();
        s_also = std::move(also);
        db::setWholeFileHook(&look);
    }
    ~FileInstants()
    {
        db::setWholeFileHook(nullptr);
        s_also = {};
    }
    FileInstants(const FileInstants &) = delete;
    FileInstants &operator=(const FileInstants &) = delete;

    // Every file made, by the name it was made under.
    const QMap<QString, FileInstant> &seen() const { return s_seen; }
    // The one file made whose name satisfies `which`, or nothing.
    std::optional<FileInstant> only(const std::function<bool(const QString &)> &which) const
    {
        std::optional<FileInstant> found;
        int n = 0;
        for (auto i = s_seen.cbegin(); i != s_seen.cend(); ++i)
            if (which(i.key()) && ++n == 1)
                found = i.value();
        return n == 1 ? found : std::nullopt;
    }

private:
    static int look(db::WholeFileStep step, const QString &path)
    {
        if (step == db::WholeFileStep::Created || step == db::WholeFileStep::Write) {
            FileInstant &f = s_seen[path];
            std::optional<struct stat> &slot =
                step == db::WholeFileStep::Created ? f.made : f.firstWrite;
            struct stat st;
            if (!slot && ::lstat(QFile::encodeName(path).constData(), &st) == 0)
                slot = st;
        }
        if (s_also)
            s_also(step, path);
        return 0;
    }
    static inline QMap<QString, FileInstant> s_seen;
    static inline Also s_also;
};

} // namespace qvtest

#pragma once

#include <QString>
#include <QStringList>

namespace qvtest {

// What a test makes outside its own folders (accounts, groups, mounts, a
// daemon it stopped) is undone however the test ends: Ctrl+C, SIGTERM,
// SIGKILL or ctest's time limit. A watcher process outside the test's process
// tree keeps the steps registered here and, once this process is gone, runs
// those not marked done, last registered first. A child forked from the test
// holds no end of the socket the watcher waits on (it is closed in the child
// right after the fork): one that outlives the test never holds the watcher
// back. Its journals lie in a private folder of the build tree, so that a
// later run clears what a watcher killed along with its test left.
class Aftercare
{
public:
    // A program run as given; argv[0] is an absolute path. Returns the step's
    // id, or 0 when no watcher runs (whyNot() says why).
    static int command(const QStringList &argv);
    // A process the test started (a daemon it may leave stopped): let go on
    // (SIGCONT) and killed, only while the pid is still that very process.
    static int process(qint64 pid);
    // The test undid the step itself: the watcher forgets it.
    static void done(int id);
    // Why no watcher could be started (empty when it runs).
    static QString whyNot();
    // Where the watchers keep their journals: "qvteste-NS-PID-START-RANDOM.steps",
    // named after the watcher's pid namespace (the inode of /proc/self/ns/pid),
    // its pid and start time there, and twelve random hexadecimal digits.
    static QString journalFolder();
    // A watcher of the caller's own on a journal folder of its own (a test of
    // the watcher plants journals only there): the socket to it, or -1 with
    // the cause in whyNot. Once it has settled what gone watchers left there
    // it sends "ready"; it ends once the socket is closed.
    static int startWatcher(const QString &folder, QString *whyNot);
};

} // namespace qvtest

#pragma once

#include <QString>
#include <QStringList>

namespace qvtest {

// What a test makes outside its own folders (accounts, groups, mounts, a
// daemon it stopped) is undone however the test ends: Ctrl+C, SIGTERM,
// SIGKILL or ctest's time limit. A watcher process outside the test's process
// tree keeps the steps registered here and, once this process is gone, runs
// those not marked done, last registered first. Its journals lie in a private
// folder of the build tree, so that a later run clears what a watcher killed
// along with its test left.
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
    // Where the watchers keep their journals ("PID-START.steps").
    static QString journalFolder();
};

} // namespace qvtest

#pragma once

// A share that stopped answering, for the tests of what waits on one.

#include "shell/frmGAbre_Arq.h"
#include "support/Aftercare.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

namespace qvtest {

inline QString rm()
{
    return QStandardPaths::findExecutable(QStringLiteral("rm"),
                                          {QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
}

// Whether the system's mount table lists a mount at `mountPoint` (a path
// without links): read as the drive list reads it, which asks no mount
// anything.
inline bool mountedAt(const QString &mountPoint)
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QList<MountEntry> mounts = parseMountTable(table.readAll());
    return std::any_of(mounts.cbegin(), mounts.cend(),
                       [&](const MountEntry &m) { return m.mountPoint == mountPoint; });
}

// A small FAT image mounted through FUSE (fusefat, as Debian ships it), whose
// daemon is then stopped: every request to the mount waits until the daemon
// goes on, as with a network share that stopped answering. However the test
// ends (a failure, Ctrl+C, SIGKILL, ctest's time limit) the daemon is never
// left stopped nor the mount live: a watcher outside the test's process tree
// kills the daemon, unmounts lazily and removes the image, unless the test
// did it itself.
class StoppedMount
{
public:
    explicit StoppedMount(const QString &mountPoint)
    {
        const QString fusefat = QStandardPaths::findExecutable(QStringLiteral("fusefat"));
        QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.fat"));
        if (mkfs.isEmpty())
            mkfs = QStandardPaths::findExecutable(
                QStringLiteral("mkfs.fat"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        m_fusermount = QStandardPaths::findExecutable(QStringLiteral("fusermount"));
        if (m_fusermount.isEmpty())
            m_fusermount = QStandardPaths::findExecutable(QStringLiteral("fusermount3"));
        if (fusefat.isEmpty() || mkfs.isEmpty() || m_fusermount.isEmpty() || rm().isEmpty()) {
            m_whyNot = QStringLiteral("fusefat, mkfs.fat, fusermount ou rm não estão instalados");
            return;
        }
        // Nobody would undo a stop the test could not undo itself.
        if (const QString why = Aftercare::whyNot(); !why.isEmpty()) {
            m_whyNot = QStringLiteral("sem vigia que desfaça a montagem: ") + why;
            return;
        }
        // Another user may still mount through fusermount, which opens the
        // device as root: only its absence or a refusal to root tells.
        const int fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
        if (fuse >= 0)
            ::close(fuse);
        else if (errno != EACCES || ::geteuid() == 0) {
            m_whyNot = QStringLiteral("o sistema não oferece /dev/fuse: ")
                       + QString::fromLocal8Bit(strerror(errno));
            return;
        }
        m_imageFolder = makePrivateFolder(QDir::tempPath(), QStringLiteral("fat-"));
        if (m_imageFolder.isEmpty()) {
            m_whyNot = QStringLiteral("a pasta da imagem FAT não pôde ser feita");
            return;
        }
        m_imageStep = Aftercare::command(
            {rm(), QStringLiteral("-rf"), QStringLiteral("--one-file-system"), m_imageFolder});
        const QString image = m_imageFolder + QStringLiteral("/disco.img");
        QProcess format;
        format.setStandardOutputFile(QProcess::nullDevice());
        format.start(mkfs, {QStringLiteral("-C"), image, QStringLiteral("1024")});
        if (!format.waitForFinished(kEventWaitMs) || format.exitStatus() != QProcess::NormalExit
            || format.exitCode() != 0 || !QDir().mkdir(mountPoint)) {
            m_whyNot = QStringLiteral("a imagem FAT ou a pasta de montagem não puderam ser feitas");
            return;
        }
        // The mount table names the folder without links.
        m_mountPoint = QFileInfo(mountPoint).canonicalFilePath();
        // Registered before there is anything to undo: no instant is left
        // with a mount or a stopped daemon that nobody would undo.
        m_unmountStep = Aftercare::command(
            {m_fusermount, QStringLiteral("-u"), QStringLiteral("-z"), m_mountPoint});
        m_daemon.setStandardOutputFile(QProcess::nullDevice());
        m_daemon.setStandardErrorFile(QProcess::nullDevice());
        m_daemon.start(fusefat, {QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("ro"),
                                 image, m_mountPoint});
        if (!m_daemon.waitForStarted()) {
            m_whyNot = QStringLiteral("fusefat não começou");
            return;
        }
        m_daemonStep = Aftercare::process(m_daemon.processId());
        const bool mounted = QTest::qWaitFor(
            [this] { return mountedAt(m_mountPoint) || m_daemon.state() == QProcess::NotRunning; },
            kEventWaitMs);
        if (!mounted || !mountedAt(m_mountPoint)) {
            m_whyNot =
                m_daemon.state() == QProcess::NotRunning
                    ? QString::fromUtf8("o FUSE não pôde montar aqui (fusefat terminou sem montar, "
                                        "código %1)")
                          .arg(m_daemon.exitCode())
                    : QStringLiteral("fusefat não montou a imagem");
            // A daemon that runs while its mount is never seen is this
            // test's fault (the mount table misread), not the machine's.
            if (m_daemon.state() != QProcess::NotRunning)
                ADD_FAILURE() << "fusefat runs but the mount table never lists "
                              << m_mountPoint.toStdString();
            return;
        }
        m_mounted = true;
        if (m_imageStep <= 0 || m_unmountStep <= 0 || m_daemonStep <= 0) {
            m_whyNot = QStringLiteral("o vigia não guardou como desfazer a montagem: ")
                       + Aftercare::whyNot();
            return;
        }
        m_stopped = ::kill(pid_t(m_daemon.processId()), SIGSTOP) == 0;
        if (!m_stopped)
            m_whyNot = QStringLiteral("o processo do fusefat não pôde ser parado: ")
                       + QString::fromLocal8Bit(strerror(errno));
    }

    ~StoppedMount()
    {
        if (m_stopped)
            ::kill(pid_t(m_daemon.processId()), SIGCONT);
        if (m_mounted) {
            QProcess unmount;
            unmount.start(m_fusermount, {QStringLiteral("-u"), QStringLiteral("-z"), m_mountPoint});
            unmount.waitForFinished(kEventWaitMs);
        }
        if (m_daemon.state() != QProcess::NotRunning && !m_daemon.waitForFinished(kEventWaitMs)) {
            m_daemon.kill();
            m_daemon.waitForFinished();
        }
        if (m_daemon.state() == QProcess::NotRunning)
            Aftercare::done(m_daemonStep);
        if (!m_mountPoint.isEmpty() && !mountedAt(m_mountPoint)) {
            QDir().rmdir(m_mountPoint);
            Aftercare::done(m_unmountStep);
        }
        if (!m_imageFolder.isEmpty() && removeOwnFolder(m_imageFolder))
            Aftercare::done(m_imageStep);
    }

    StoppedMount(const StoppedMount &) = delete;
    StoppedMount &operator=(const StoppedMount &) = delete;

    // Why the mount could not be made and stopped here (empty when it was).
    QString whyNot() const { return m_whyNot; }
    qint64 daemon() const { return m_daemon.processId(); }
    // Without links, as the mount table names it.
    QString mountPoint() const { return m_mountPoint; }
    QString imageFolder() const { return m_imageFolder; }

private:
    QString m_mountPoint, m_imageFolder, m_fusermount, m_whyNot;
    QProcess m_daemon;
    int m_imageStep = 0, m_unmountStep = 0, m_daemonStep = 0;
    bool m_mounted = false, m_stopped = false;
};

} // namespace qvtest

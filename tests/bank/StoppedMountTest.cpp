#include "accounting_reports/frmCriaTxt.h"
#include "bank/frmBcoDiversos.h"
#include "platform/ui/MessageBox.h"
#include "shell/ModGeral.h"
#include "shell/frmGAbre_Arq.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <signal.h>

namespace {

QString q(const char *s)
{
    return QString::fromUtf8(s);
}

// A small FAT image mounted through FUSE (fusefat, as Debian ships it), whose
// daemon is then stopped: every request to the mount waits until the daemon
// goes on, as with a network share that stopped answering. Let go on and
// unmounted at the end, whatever happened.
class StoppedMount
{
public:
    explicit StoppedMount(const QString &mountPoint) : m_mountPoint(mountPoint)
    {
        const QString fusefat = QStandardPaths::findExecutable(q("fusefat"));
        QString mkfs = QStandardPaths::findExecutable(q("mkfs.fat"));
        if (mkfs.isEmpty())
            mkfs = QStandardPaths::findExecutable(q("mkfs.fat"), {q("/usr/sbin"), q("/sbin")});
        m_fusermount = QStandardPaths::findExecutable(q("fusermount"));
        if (m_fusermount.isEmpty())
            m_fusermount = QStandardPaths::findExecutable(q("fusermount3"));
        if (fusefat.isEmpty() || mkfs.isEmpty() || m_fusermount.isEmpty()) {
            m_whyNot = q("fusefat, mkfs.fat ou fusermount não estão instalados");
            return;
        }
        if (!QFileInfo::exists(q("/dev/fuse"))) {
            m_whyNot = q("o sistema não oferece /dev/fuse");
            return;
        }
        m_imageFolder = qvtest::makePrivateFolder(QDir::tempPath(), q("fat-"));
        const QString image = m_imageFolder + q("/disco.img");
        QProcess format;
        format.setStandardOutputFile(QProcess::nullDevice());
        format.start(mkfs, {q("-C"), image, q("1024")});
        if (m_imageFolder.isEmpty() || !format.waitForFinished(qvtest::kEventWaitMs)
            || format.exitStatus() != QProcess::NormalExit || format.exitCode() != 0
            || !QDir().mkdir(m_mountPoint)) {
            m_whyNot = q("a imagem FAT ou a pasta de montagem não puderam ser feitas");
            return;
        }
        m_daemon.setStandardOutputFile(QProcess::nullDevice());
        m_daemon.setStandardErrorFile(QProcess::nullDevice());
        m_daemon.start(fusefat, {q("-f"), q("-o"), q("ro"), image, m_mountPoint});
        if (!m_daemon.waitForStarted()) {
            m_whyNot = q("fusefat não começou");
            return;
        }
        const bool mounted = QTest::qWaitFor(
            [this] { return isMounted() || m_daemon.state() == QProcess::NotRunning; },
            qvtest::kEventWaitMs);
        if (!mounted || !isMounted()) {
            m_whyNot = q("o FUSE não pôde montar aqui (fusefat terminou sem montar)");
            return;
        }
        m_mounted = true;
        m_stopped = ::kill(pid_t(m_daemon.processId()), SIGSTOP) == 0;
        if (!m_stopped)
            m_whyNot = q("o processo do fusefat não pôde ser parado");
    }

    ~StoppedMount()
    {
        if (m_stopped)
            ::kill(pid_t(m_daemon.processId()), SIGCONT);
        if (m_mounted) {
            QProcess unmount;
            unmount.start(m_fusermount, {q("-u"), q("-z"), m_mountPoint});
            unmount.waitForFinished(qvtest::kEventWaitMs);
        }
        if (m_daemon.state() != QProcess::NotRunning
            && !m_daemon.waitForFinished(qvtest::kEventWaitMs)) {
            m_daemon.kill();
            m_daemon.waitForFinished();
        }
        if (!isMounted())
            QDir().rmdir(m_mountPoint);
        if (!m_imageFolder.isEmpty())
            qvtest::removeOwnFolder(m_imageFolder);
    }

    StoppedMount(const StoppedMount &) = delete;
    StoppedMount &operator=(const StoppedMount &) = delete;

    // Why the mount could not be made and stopped here (empty when it was).
    QString whyNot() const { return m_whyNot; }

private:
    // Read from the system's mount table, which asks the mount nothing.
    bool isMounted() const
    {
        QFile table(q("/proc/self/mountinfo"));
        return table.open(QIODevice::ReadOnly)
               && table.readAll().contains(' ' + QFile::encodeName(m_mountPoint) + ' ');
    }

    QString m_mountPoint, m_imageFolder, m_fusermount, m_whyNot;
    QProcess m_daemon;
    bool m_mounted = false, m_stopped = false;
};

// Condominium 7, its program folder holding the mount point of a share that
// stopped answering.
struct StoppedShare : ::testing::Test
{
    qvtest::ProgramFolder folder;

    void SetUp() override
    {
        Reinicia_Variaveis();
        gPath = folder.path();
        gConexao = folder.makeCondominium(7);
        gConexaoSistema = folder.systemConnection();
        gEmpat = 7;
    }
};

// A window that picks a folder for a file, with its drive and folder lists.
struct Janela
{
    const char *name;
    std::function<QWidget *()> open;
    const char *drives;
    const char *folders;
    std::function<QString(QWidget *)> folder; // the folder it shows
};

const Janela Janelas[] = {
    {"frmGAbre_Arq", [] { return new frmGAbre_Arq; }, "driDrive", "dirPasta",
     [](QWidget *w) { return static_cast<frmGAbre_Arq *>(w)->pasta(); }},
    {"frmBcoDiversos", [] { return new frmBcoDiversos; }, "driDriveR", "dirPastaR",
     [](QWidget *w) { return static_cast<frmBcoDiversos *>(w)->pastaRemessa(); }},
    {"frmCriaTxt", [] { return new frmCriaTxt; }, "driDrivetxt", "dirPastatxt",
     [](QWidget *w) { return static_cast<frmCriaTxt *>(w)->pasta(); }},
};

// With a share that stopped answering mounted inside the program folder, each
// window opens and fills its drive list (the share among the drives) and its
// folder list (the share among the folders) without waiting on the share; the
// share chosen as a drive or opened as a folder is told unreadable within
// seconds, and the window stays on its folder. Each window runs in a process
// of its own, ended at the suite's bound: a window that waits on the share
// fails the test instead of holding the suite.
TEST_F(StoppedShare, WindowsListDrivesAndFoldersWithoutWaitingOnIt)
{
    const QString share = folder.path() + q("unidade");
    StoppedMount mount(share);
    if (!mount.whyNot().isEmpty())
        GTEST_SKIP() << "sem montagem FUSE parada: " << mount.whyNot().toStdString();
    const QString programFolder = QDir::cleanPath(gPath);
    for (const Janela &j : Janelas) {
        SCOPED_TRACE(j.name);
        qvtest::ForkedStep step([&](QString *) {
            frmGAbre_Arq::unidades = mountedDrives;
            ui::ScriptedResponder boxes;
            std::unique_ptr<QWidget> w(j.open());
            auto *drives = w->findChild<QComboBox *>(q(j.drives));
            auto *folders = w->findChild<QListWidget *>(q(j.folders));
            if (!drives || !folders) {
                ADD_FAILURE() << "lists not found";
                return 1;
            }
            const int dead = drives->findText(share);
            EXPECT_GE(dead, 0) << "the share is not among the drives";
            QListWidgetItem *shareItem = nullptr;
            for (int i = 0; i < folders->count(); ++i)
                if (folders->item(i)->text().trimmed() == u"unidade")
                    shareItem = folders->item(i);
            EXPECT_NE(shareItem, nullptr) << "the share is not among the folders";
            EXPECT_EQ(boxes.texts(), QStringList());
            EXPECT_EQ(QDir::cleanPath(j.folder(w.get())), programFolder);
            const QString drive = drives->currentText();
            if (dead >= 0) {
                drives->setCurrentIndex(dead);
                emit drives->activated(dead);
                EXPECT_EQ(boxes.texts(), QStringList{UnidadeSemDisquete});
                EXPECT_EQ(drives->currentText(), drive);
                EXPECT_EQ(QDir::cleanPath(j.folder(w.get())), programFolder);
            }
            if (shareItem) {
                boxes.clear();
                emit folders->itemActivated(shareItem);
                EXPECT_EQ(boxes.texts(), QStringList{UnidadeSemDisquete});
                EXPECT_EQ(QDir::cleanPath(j.folder(w.get())), programFolder);
            }
            return 0;
        });
        step.setBound(60000);
        step.release();
        const qvtest::ForkedStep::Answer a = step.answer();
        EXPECT_FALSE(a.timedOut) << a.text.toStdString();
        EXPECT_EQ(a.code, 0) << a.text.toStdString();
    }
}

} // namespace

#include "support/StoppedMount.h"

#include "accounting_reports/frmCriaTxt.h"
#include "bank/BankParameters.h"
#include "bank/frmBcoDiversos.h"
#include "platform/db/Database.h"
#include "platform/report/Report.h"
#include "platform/report/frmRelatorio.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MaskedEdit.h"
#include "platform/ui/MessageBox.h"
#include "shell/DataFolder.h"
#include "shell/ModGeral.h"
#include "shell/Startup.h"
#include "shell/frmGAbre_Arq.h"
#include "support/Aftercare.h"
#include "support/TestSupport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QVariantList>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace {

QString q(const char *s)
{
    return QString::fromUtf8(s);
}

using qvtest::mountedAt;
using qvtest::rm;
using qvtest::StoppedMount;

// The program's variables as a start leaves them.
struct StoppedShare : ::testing::Test
{
    void SetUp() override { Reinicia_Variaveis(); }
};

// A program folder of its own holding condominium 7 and, as "unidade", the
// mount point of a share that stopped answering: each case judges its own
// share, so that one that lets its share answer for a moment never lets
// another's requests through, and cases run side by side. The folder is
// removed by the watcher too when the test cannot remove it itself.
class PastaComUnidade
{
public:
    explicit PastaComUnidade(const QStringList &fromApp = {})
    {
        for (const QString &name : fromApp)
            m_folder->copyFromApp(name);
        m_conexao = m_folder->makeCondominium(7);
        m_mount = std::make_unique<StoppedMount>(m_folder->path() + q("unidade"));
    }
    ~PastaComUnidade()
    {
        m_mount.reset();
        m_folder.reset();
        qvtest::Aftercare::done(m_removal);
    }
    PastaComUnidade(const PastaComUnidade &) = delete;
    PastaComUnidade &operator=(const PastaComUnidade &) = delete;

    const StoppedMount &mount() const { return *m_mount; }
    StoppedMount &mount() { return *m_mount; }
    // The program's folder and condominium become these (in the test, or in
    // a step's process).
    void enter() const
    {
        gPath = m_folder->path();
        gConexao = m_conexao;
        gConexaoSistema = m_folder->systemConnection();
        gEmpat = 7;
    }

private:
    std::unique_ptr<qvtest::ProgramFolder> m_folder = std::make_unique<qvtest::ProgramFolder>();
    int m_removal = qvtest::Aftercare::command(
        {rm(), q("-rf"), q("--one-file-system"), QDir::cleanPath(m_folder->path())});
    QString m_conexao;
    std::unique_ptr<StoppedMount> m_mount;
};

// Skips the test, saying why, where no share can be stopped here.
#define QV_REQUIRE_STOPPED(pasta)                                                                  \
    do {                                                                                           \
        if (!(pasta).mount().whyNot().isEmpty())                                                   \
            GTEST_SKIP() << "sem montagem FUSE parada: "                                           \
                         << (pasta).mount().whyNot().toStdString();                                \
    } while (false)

// This test's worst instant, the daemon stopped and the mount live: asked
// through QV_STOPPED_MOUNT_HOLD, the test writes there the daemon's pid, the
// mount point and the image's folder, one a line, and waits to be killed.
// Asked through QV_STOPPED_MOUNT_REQUEST too, a lookup of a name on the share,
// made by a step of its own, is first left in the stopped daemon's hands. Why
// it could not be (the words of a skip); empty otherwise.
QString holdHereWhenAsked(StoppedMount &mount)
{
    if (qEnvironmentVariableIsEmpty("QV_STOPPED_MOUNT_HOLD"))
        return {};
    if (!qEnvironmentVariableIsEmpty("QV_STOPPED_MOUNT_REQUEST")) {
        const QByteArray name = QFile::encodeName(mount.mountPoint() + q("/dados"));
        // Kept until the process is killed, as the window's own readings are.
        auto *lookup = new qvtest::ForkedStep([name](QString *) {
            struct stat st;
            return ::stat(name.constData(), &st);
        });
        if (const QString why = mount.holdARequest([lookup] { lookup->release(); }); !why.isEmpty())
            return why;
    }
    qvtest::holdWhenAsked("QV_STOPPED_MOUNT_HOLD",
                          QByteArray::number(mount.daemon()) + '\n'
                              + QFile::encodeName(mount.mountPoint()) + '\n'
                              + QFile::encodeName(mount.imageFolder()) + '\n');
    return {};
}

// What a loaded machine may add to the program's own bound on a reading (the
// window's own work, a box answered) before the window is free again.
constexpr std::chrono::milliseconds Folga{10000};
// How long a window may keep the operator waiting on a share that does not
// answer: the program's bound on a reading, and that margin.
constexpr std::chrono::milliseconds Promessa = FolderReadBound + Folga;

// A step of a case, named for the failure.
struct Passo
{
    const char *name;
    std::unique_ptr<qvtest::ForkedStep> step;
};

// The steps released together, each answering 0 within `steps` times the
// promise: they wait on their shares side by side, not one after the other.
void answerWithin(std::vector<Passo> &passos, int steps)
{
    for (Passo &p : passos) {
        p.step->setBound(int((steps * Promessa).count()));
        p.step->release();
    }
    for (Passo &p : passos) {
        SCOPED_TRACE(p.name);
        const qvtest::ForkedStep::Answer a = p.step->answer();
        EXPECT_FALSE(a.timedOut) << a.text.toStdString();
        EXPECT_EQ(a.code, 0) << a.text.toStdString();
    }
}

void answerWithin(const char *name, std::unique_ptr<qvtest::ForkedStep> step, int steps)
{
    std::vector<Passo> passos;
    passos.push_back({name, std::move(step)});
    answerWithin(passos, steps);
}

// The time an action of the operator holds the window.
std::chrono::milliseconds holds(const std::function<void()> &action)
{
    QElapsedTimer t;
    t.start();
    action();
    return std::chrono::milliseconds(t.elapsed());
}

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
// share chosen as a drive or opened as a folder is told unreadable within the
// few seconds the program promises, and the window stays on its folder. Each
// window runs in a process of its own, all at once, ended once it has kept
// the operator waiting longer than promised at every step: a window that
// waits on the share fails the test instead of holding the suite.
TEST_F(StoppedShare, WindowsListDrivesAndFoldersWithoutWaitingOnIt)
{
    PastaComUnidade pasta;
    QV_REQUIRE_STOPPED(pasta);
    pasta.enter();
    const StoppedMount &mount = pasta.mount();
    if (const QString why = holdHereWhenAsked(pasta.mount()); !why.isEmpty())
        GTEST_SKIP() << "sem montagem FUSE parada: " << why.toStdString();
    const QString programFolder = QDir::cleanPath(gPath);
    std::vector<Passo> passos;
    for (const Janela &j : Janelas) {
        // The window's entry of the table, not the loop's name: the step runs
        // after the loop.
        passos.push_back(
            {j.name, std::make_unique<qvtest::ForkedStep>([&, &j = j](QString *) {
                 frmGAbre_Arq::unidades = mountedDrives;
                 ui::ScriptedResponder boxes;
                 std::unique_ptr<QWidget> w;
                 EXPECT_LE(holds([&] { w.reset(j.open()); }), Promessa) << "opening";
                 auto *drives = w->findChild<QComboBox *>(q(j.drives));
                 auto *folders = w->findChild<QListWidget *>(q(j.folders));
                 if (!drives || !folders) {
                     ADD_FAILURE() << "lists not found";
                     return 1;
                 }
                 const int dead = drives->findText(mount.mountPoint());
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
                     EXPECT_LE(holds([&] {
                                   drives->setCurrentIndex(dead);
                                   emit drives->activated(dead);
                               }),
                               Promessa)
                         << "choosing the share as a drive";
                     EXPECT_EQ(boxes.texts(), QStringList{UnidadeSemDisquete});
                     EXPECT_EQ(drives->currentText(), drive);
                     EXPECT_EQ(QDir::cleanPath(j.folder(w.get())), programFolder);
                 }
                 if (shareItem) {
                     boxes.clear();
                     EXPECT_LE(holds([&] { emit folders->itemActivated(shareItem); }), Promessa)
                         << "opening the share as a folder";
                     EXPECT_EQ(boxes.texts(), QStringList{UnidadeSemDisquete});
                     EXPECT_EQ(QDir::cleanPath(j.folder(w.get())), programFolder);
                 }
                 return 0;
             })});
    }
    // Opening, the drive, the folder: each within the promise.
    answerWithin(passos, 3);
}

// A process's state and start time from its stat line; empty when there is no
// such process.
QByteArrayList statOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2).split(' ');
}

// The share's folder chosen in a window while the share still answers (the
// daemon let go on for the choice), then stopped again before the window
// looks at a name there: a share that stopped answering after its folder was
// chosen. False when the daemon could not be stopped again.
bool escolhidaAntesDeParar(qint64 daemon, const std::function<void()> &escolhe)
{
    ::kill(pid_t(daemon), SIGCONT);
    escolhe();
    return qvtest::stopWholly(daemon);
}

// A name on the share that stopped answering, typed in the chooser, saved as
// the bank window's text, or the file a window writes into a folder of the
// share chosen before it stopped, is told within the few seconds the program
// promises, in Portuguese, and the window stays open on it: each case, the
// name under the share, and what is told.
struct NomeNaUnidade
{
    const char *name;
    const char *file; // under the share
    std::function<QStringList(const QString &file, qint64 daemon, ui::ScriptedResponder &boxes)>
        run;
};

const QString NaoSelecionou = QStringLiteral("Você não selecionou um arquivo válido, verifique !");

QStringList selecionaNoSeletor(const QString &file, qint64, ui::ScriptedResponder &boxes)
{
    gArquivoTexto.clear();
    std::unique_ptr<frmGAbre_Arq> w;
    EXPECT_LE(holds([&] { w = std::make_unique<frmGAbre_Arq>(); }), Promessa) << "opening";
    w->txtArquivo->setText(file);
    EXPECT_LE(holds([&] { w->cmdOk->click(); }), Promessa) << "Selecionar";
    // Refused: the window stays, the name kept to be mended.
    EXPECT_EQ(gArquivoTexto, q("X"));
    EXPECT_NE(w->result(), int(QDialog::Accepted));
    EXPECT_EQ(w->txtArquivo->text(), file);
    return boxes.texts();
}

const NomeNaUnidade NomesNaUnidade[] = {
    {"o nome digitado no seletor", "aviso.txt", selecionaNoSeletor},
    {"um filtro digitado no seletor", "*.txt", selecionaNoSeletor},
    {"o texto gravado da janela do banco", "aviso.txt",
     [](const QString &file, qint64, ui::ScriptedResponder &boxes) {
         {
             db::Connection c(gConexao);
             bank::saveSlipTextPath(c, file);
         }
         std::unique_ptr<frmBcoDiversos> w;
         EXPECT_LE(holds([&] { w = std::make_unique<frmBcoDiversos>(); }), Promessa) << "opening";
         EXPECT_EQ(w->lblTextoSelecionado->text(), file);
         EXPECT_LE(holds([&] { w->cmdCarregatxt->click(); }), Promessa) << "Incluir Texto";
         EXPECT_EQ(w->lblTexto->text(), bank::msg::TextoNaoIncluido);
         return boxes.texts();
     }},
    {"o arquivo texto do demonstrativo", "Texto007.TXT",
     [](const QString &file, qint64 daemon, ui::ScriptedResponder &boxes) {
         std::unique_ptr<frmCriaTxt> w;
         EXPECT_LE(holds([&] { w = std::make_unique<frmCriaTxt>(); }), Promessa) << "opening";
         const QFileInfo nome(file);
         if (!escolhidaAntesDeParar(daemon, [&] { w->mudaPasta(nome.path()); })) {
             ADD_FAILURE() << "the daemon could not be stopped again";
             return boxes.texts();
         }
         EXPECT_EQ(QDir::cleanPath(w->pasta()), nome.path());
         w->txtNometxt->setText(nome.completeBaseName());
         w->tdbMesano->setDate(QDate(2008, 4, 1));
         w->cmbModelo->setCurrentIndex(0);
         EXPECT_LE(holds([&] { w->cmdGerarTexto->click(); }), Promessa) << "Gerar";
         // The window stays on the folder and the name, to be mended.
         EXPECT_EQ(QDir::cleanPath(w->pasta()), nome.path());
         EXPECT_EQ(w->txtNometxt->text(), nome.completeBaseName());
         return boxes.texts();
     }},
    {"o arquivo remessa da janela do banco", "SANTR007.TXT",
     [](const QString &file, qint64 daemon, ui::ScriptedResponder &boxes) {
         {
             // One open receipt for the run to select.
             db::Connection c(gConexao);
             c.execRaw(q("INSERT INTO Aptos (codigo, nome, tuso) VALUES ('010101', 'José', '1');"
                         "INSERT INTO Recibos (codigo, codap, demis, dvencto, Tipcob, Tipbolbco, "
                         "situacao, vtotal) VALUES ('000101', '010101', '2025-07-01', "
                         "'2025-08-10', '1', '1', 'A', 12345000);"));
         }
         std::unique_ptr<frmBcoDiversos> w;
         EXPECT_LE(holds([&] { w = std::make_unique<frmBcoDiversos>(); }), Promessa) << "opening";
         w->txtRBanco->setText(q("341"));
         w->confereBanco();
         w->txtCedenteR->setText(q("Condomínio Edifício São João"));
         w->mskCgcR->setMaskedText(q("11222333000181"));
         w->txtI1R->setText(q("1"));
         w->tdbDatagR->setDate(QDate(2025, 7, 15));
         w->txtCodAgR->setText(q("0057"));
         w->txtCodCedente->setText(q("12345-6"));
         w->mskCarteiraR->setMaskedText(q("109"));
         w->cmdSelRec->click();
         EXPECT_FALSE(w->selecao().isEmpty()) << boxes.texts().join(u'|').toStdString();
         boxes.clear();
         const QFileInfo nome(file);
         if (!escolhidaAntesDeParar(daemon, [&] { w->mudaPastaR(nome.path()); })) {
             ADD_FAILURE() << "the daemon could not be stopped again";
             return boxes.texts();
         }
         EXPECT_EQ(w->pastaRemessa(), nome.path());
         w->txtNomeR->setText(nome.completeBaseName());
         EXPECT_LE(holds([&] { w->cmdGerarR->click(); }), Promessa) << "Gerar";
         EXPECT_EQ(w->pastaRemessa(), nome.path());
         EXPECT_EQ(w->txtNomeR->text(), nome.completeBaseName());
         return boxes.texts();
     }},
};

TEST_F(StoppedShare, ANameOnItIsToldWithinSecondsWithoutHoldingTheWindow)
{
    const QStringList expected[] = {{NaoSelecionou},
                                    {NaoSelecionou},
                                    {bank::msg::TextoInacessivel},
                                    {UnidadeSemDisquete},
                                    {UnidadeSemDisquete}};
    std::vector<std::unique_ptr<PastaComUnidade>> pastas;
    std::vector<Passo> passos;
    for (size_t i = 0; i < std::size(NomesNaUnidade); ++i) {
        pastas.push_back(std::make_unique<PastaComUnidade>());
        QV_REQUIRE_STOPPED(*pastas.back());
        passos.push_back(
            {NomesNaUnidade[i].name,
             std::make_unique<qvtest::ForkedStep>(
                 [&pasta = *pastas.back(), &n = NomesNaUnidade[i], &expected, i](QString *) {
                     pasta.enter();
                     frmGAbre_Arq::unidades = mountedDrives;
                     ui::ScriptedResponder boxes;
                     const StoppedMount &mount = pasta.mount();
                     EXPECT_EQ(n.run(mount.mountPoint() + u'/' + q(n.file), mount.daemon(), boxes),
                               expected[i]);
                     return 0;
                 })});
    }
    // Opening, then the name: each within the promise.
    answerWithin(passos, 2);
}

// An office's data folder on the share that stopped answering: the station
// says so within the few seconds the program promises, naming the folder,
// and ends; it never asks whether this is a first installation. The
// installation's judging of the folder answers as soon.
TEST_F(StoppedShare, ADataFolderOnItIsToldByNameWithinSecondsAndTheStationEnds)
{
    PastaComUnidade pasta;
    QV_REQUIRE_STOPPED(pasta);
    pasta.enter();
    const QString dados = pasta.mount().mountPoint() + q("/dados");
    auto step = std::make_unique<qvtest::ForkedStep>([&](QString *) {
        DataFolderState judged;
        EXPECT_LE(holds([&] { judged = judgeDataFolder(dados); }), Promessa) << "judging";
        EXPECT_EQ(judged.kind, DataFolderState::Kind::NoAnswer);
        ui::ScriptedResponder boxes({ui::Answer::Yes});
        bool goesOn = true;
        EXPECT_LE(holds([&] { goesOn = checkDatabaseFiles(gPath, dados + u'/'); }), Promessa)
            << "starting";
        EXPECT_FALSE(goesOn);
        EXPECT_EQ(boxes.texts(),
                  QStringList{QStringLiteral("A pasta de dados %1 não respondeu em 5 segundos: o "
                                             "compartilhamento onde ela está parou de responder. "
                                             "Confira a rede ou o servidor do escritório. "
                                             "Sistema Encerrado !")
                                  .arg(dados)});
        return 0;
    });
    answerWithin("a pasta de dados", std::move(step), 3);
}

// "Salvar como PDF" offers the office's data folder: with the share it lies
// on stopped, the report window says so within the few seconds the program
// promises, in Portuguese, and writes nothing.
TEST_F(StoppedShare, SavingAPdfInTheDataFolderOnItIsToldWithinSeconds)
{
    PastaComUnidade pasta({q("RTpAp.rpt")});
    QV_REQUIRE_STOPPED(pasta);
    pasta.enter();
    ASSERT_TRUE(QFileInfo::exists(gPath + q("RTpAp.rpt")));
    const QString dados = pasta.mount().mountPoint() + q("/dados");
    auto step = std::make_unique<qvtest::ForkedStep>([&](QString *) {
        // As the program gives it (the data folder, with its separator), and
        // named as the start names folders.
        report::setPdfFolder(dados + u'/');
        ui::ScriptedResponder boxes;
        report::Report r(gPath + q("RTpAp.rpt"));
        r.table().setFields({{q("codigo"), report::FieldKind::Text},
                             {q("descri"), report::FieldKind::Text},
                             {q("rateio"), report::FieldKind::Double}});
        r.table().addRow(QVariantList{q("1"), q("Tipo"), 1.0});
        if (r.preview(q("Tipos de Apartamento")) != report::Outcome::Done
            || !frmRelatorio::current()) {
            ADD_FAILURE() << "no preview: " << boxes.texts().join(u'|').toStdString();
            return 1;
        }
        bool saved = true;
        EXPECT_LE(holds([&] { saved = frmRelatorio::current()->salvarPdf(); }), Promessa)
            << "Salvar como PDF";
        EXPECT_FALSE(saved);
        EXPECT_EQ(boxes.texts(),
                  QStringList{QStringLiteral("A pasta %1, onde os PDFs são gravados, não "
                                             "respondeu em 5 segundos: o compartilhamento onde "
                                             "ela está parou de responder. Confira a rede ou o "
                                             "servidor do escritório.")
                                  .arg(dados)});
        return 0;
    });
    // The preview, then the PDF: each within the promise.
    answerWithin("Salvar como PDF", std::move(step), 2);
}

// The process that had this start time is gone (or a zombie nobody waits for
// yet): a later one with its pid is another.
bool gone(qint64 pid, const QByteArray &started)
{
    const QByteArrayList fields = statOf(pid);
    return fields.size() < 20 || fields.at(19) != started || fields.at(0) == "Z";
}

// Every process under `pid`, as ctest's time limit finds them to kill them.
QList<qint64> descendants(qint64 pid)
{
    QList<qint64> found;
    const QStringList all = QDir(q("/proc")).entryList(QDir::Dirs);
    for (qsizetype i = -1; i < found.size(); ++i) {
        const qint64 parent = i < 0 ? pid : found.at(i);
        for (const QString &entry : all)
            if (statOf(entry.toLongLong()).value(1).toLongLong() == parent)
                found << entry.toLongLong();
    }
    return found;
}

// The processes whose temporary folder is `temp` (as they were started):
// each thread is looked at, since a process whose first thread has ended
// while another still sits in a request of the share shows no environment of
// its own.
QList<qint64> processesIn(const QString &temp)
{
    const QByteArray wanted = "TMPDIR=" + QFile::encodeName(temp) + '\0';
    QList<qint64> found;
    for (const QString &pid : QDir(q("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString tasks = q("/proc/") + pid + q("/task");
        for (const QString &task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (('\0' + qvtest::readBytes(tasks + u'/' + task + q("/environ")))
                    .contains('\0' + wanted)) {
                found << pid.toLongLong();
                break;
            }
    }
    return found;
}

// Why a run of the test above ended before its share was stopped, where it
// skipped for want of a share that can be stopped here: the words of its
// skip; empty otherwise (a failure).
QString skippedForWantOfAShare(const QString &out)
{
    const qsizetype why = out.indexOf(q("sem montagem FUSE parada: "));
    if (why < 0 || !out.contains(q("[  SKIPPED ]")) || out.contains(q("[  FAILED  ]")))
        return {};
    return out.mid(why, out.indexOf(u'\n', why) - why);
}

// How the test is ended.
struct Ending
{
    const char *name;
    int signal;
    bool group;       // sent to its process group, as a terminal's Ctrl+C
    bool itsTree;     // sent to each of its processes, as ctest's time limit
    bool requestHeld; // a lookup left in the stopped daemon's hands first
};

class StoppedShareEnded : public ::testing::TestWithParam<Ending>
{
};

// The test above ended at its worst instant, its FUSE daemon stopped and its
// mount live, as Ctrl+C, a SIGKILL or ctest's time limit ends it, and ended so
// with a lookup in the stopped daemon's hands (its step then cannot end until
// the daemon goes): once it is gone, no stopped daemon, no mount, none of its
// processes and none of its folders are left. It runs with a blank in its
// temporary folder's name.
TEST_P(StoppedShareEnded, LeavesNoStoppedDaemonNorMountNorFolder)
{
    const Ending ending = GetParam();
    const QString own = qvtest::makeRunFolder(q("montagem-parada-"));
    ASSERT_FALSE(own.isEmpty());
    const QString temp = own + q("/temp com espaço");
    ASSERT_TRUE(QDir().mkdir(temp));
    const QString hold = own + q("/pronta");
    qint64 daemon = 0;
    QByteArray started;
    QString mountPoint;
    // Whatever this test finds, it leaves nothing stopped or mounted either.
    const auto cleanUp = qScopeGuard([&] {
        if (daemon > 0 && !gone(daemon, started)) {
            ::kill(pid_t(daemon), SIGCONT);
            ::kill(pid_t(daemon), SIGKILL);
        }
        for (const qint64 pid : processesIn(temp))
            ::kill(pid_t(pid), SIGKILL);
        if (!mountPoint.isEmpty() && mountedAt(mountPoint)) {
            QProcess::execute(QStandardPaths::findExecutable(q("fusermount")),
                              {q("-u"), q("-z"), mountPoint});
        }
        qvtest::removeOwnFolder(own);
    });

    // The test's process group holds a process that outlives it, as ctest or
    // a shell does, and takes no Ctrl+C: the system would otherwise wake the
    // stopped daemon of a group left without one (an orphaned group) and
    // hide what the test leaves.
    const QString sleep = QStandardPaths::findExecutable(q("sleep"), {q("/usr/bin"), q("/bin")});
    ASSERT_FALSE(sleep.isEmpty());
    QProcess leader;
    // Neither it nor the test it holds outlives this test, however this one
    // ends.
    leader.setChildProcessModifier([] {
        ::setpgid(0, 0);
        ::signal(SIGINT, SIG_IGN);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    leader.start(sleep, {q("600")});
    ASSERT_TRUE(leader.waitForStarted());
    const auto endLeader = qScopeGuard([&] {
        leader.kill();
        leader.waitForFinished();
    });
    const pid_t group = pid_t(leader.processId());

    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(q("TMPDIR"), temp);
    env.insert(q("QV_STOPPED_MOUNT_HOLD"), hold);
    if (ending.requestHeld)
        env.insert(q("QV_STOPPED_MOUNT_REQUEST"), q("1"));
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    // Ctrl+C ends it even where this run was started with it ignored (an
    // ignored signal stays ignored across a program's start).
    run.setChildProcessModifier([group] {
        ::setpgid(0, group);
        ::signal(SIGINT, SIG_DFL);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    run.start(QCoreApplication::applicationFilePath(),
              {q("--gtest_filter=StoppedShare.WindowsListDrivesAndFoldersWithoutWaitingOnIt")});
    ASSERT_TRUE(run.waitForStarted());
    QV_ASSERT_EVENTUALLY(QFileInfo::exists(hold) || run.state() == QProcess::NotRunning);
    if (!QFileInfo::exists(hold)) {
        const QString out = QString::fromLocal8Bit(run.readAll());
        if (const QString why = skippedForWantOfAShare(out); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        FAIL() << "the test ended before its mount was stopped:\n" << qvtest::quotedOutput(out);
    }
    const QStringList held = QString::fromLocal8Bit(qvtest::readBytes(hold)).split(u'\n');
    ASSERT_GE(held.size(), 3);
    daemon = held.at(0).toLongLong();
    mountPoint = held.at(1);
    const QString imageFolder = held.at(2);
    const QString programFolder = QFileInfo(mountPoint).path();
    started = statOf(daemon).value(19);
    // The worst instant: the daemon stopped, its mount live, in the folder
    // whose name holds a blank. A stop takes hold a moment after it is sent.
    QV_ASSERT_EVENTUALLY(statOf(daemon).value(0) == "T");
    ASSERT_TRUE(mountedAt(mountPoint)) << mountPoint.toStdString();
    ASSERT_TRUE(mountPoint.contains(q("temp com espaço")));
    // This test ended here too, its test held, by a harness asking through
    // QV_STOPPED_MOUNT_ENDED_HOLD.
    qvtest::holdWhenAsked("QV_STOPPED_MOUNT_ENDED_HOLD", QFile::encodeName(mountPoint) + '\n');

    const pid_t test = pid_t(run.processId());
    if (ending.itsTree)
        for (const qint64 pid : descendants(test))
            ::kill(pid_t(pid), ending.signal);
    if (ending.group)
        ::kill(-group, ending.signal);
    else
        ::kill(test, ending.signal);
    ASSERT_TRUE(run.waitForFinished(qvtest::kEventWaitMs));

    QV_EXPECT_EVENTUALLY(gone(daemon, started) && !mountedAt(mountPoint)
                         && !QFileInfo::exists(programFolder) && !QFileInfo::exists(imageFolder)
                         && processesIn(temp).isEmpty());
    EXPECT_TRUE(gone(daemon, started));
    EXPECT_FALSE(mountedAt(mountPoint));
    EXPECT_FALSE(QFileInfo::exists(programFolder));
    EXPECT_FALSE(QFileInfo::exists(imageFolder));
    for (const qint64 pid : processesIn(temp))
        ADD_FAILURE() << "left: " << pid << " " << statOf(pid).join(' ').left(40).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    StoppedShare, StoppedShareEnded,
    ::testing::Values(Ending{"CtrlC", SIGINT, true, false, false},
                      Ending{"Sigkill", SIGKILL, false, false, false},
                      Ending{"TimeLimit", SIGKILL, false, true, false},
                      Ending{"CtrlCWithARequestHeld", SIGINT, true, false, true},
                      Ending{"SigkillWithARequestHeld", SIGKILL, false, false, true},
                      Ending{"TimeLimitWithARequestHeld", SIGKILL, false, true, true}),
    [](const auto &info) { return std::string(info.param.name); });

// A stopped share stays stopped when its test's process group is left with
// no parent in its session, as a run started in the background is once its
// shell has gone: the system wakes the stopped members of such a group and
// hangs them up (SIGCONT, then SIGHUP, on which a FUSE daemon ends), and the
// share would answer, or be gone, under the test. The test runs here under a
// shell of its own group, with hang-ups ignored as nohup leaves them; the
// shell is killed once the share is stopped.
TEST(StoppedShareOrphaned, ItsDaemonStaysStoppedWhenItsTestsGroupLosesItsParent)
{
    const QString own = qvtest::makeRunFolder(q("grupo-orfao-"));
    ASSERT_FALSE(own.isEmpty());
    const QString temp = own + q("/temp");
    ASSERT_TRUE(QDir().mkdir(temp));
    const QString hold = own + q("/pronta");
    const QString shell = QStandardPaths::findExecutable(q("sh"), {q("/usr/bin"), q("/bin")});
    ASSERT_FALSE(shell.isEmpty());
    qint64 daemon = 0;
    QByteArray started;
    const auto cleanUp = qScopeGuard([&] {
        for (const qint64 pid : processesIn(temp))
            ::kill(pid_t(pid), SIGKILL);
        if (QTest::qWaitFor([&] { return daemon <= 0 || gone(daemon, started); },
                            qvtest::kEventWaitMs))
            qvtest::removeOwnFolder(own);
    });

    QProcess group;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(q("TMPDIR"), temp);
    env.insert(q("QV_STOPPED_MOUNT_HOLD"), hold);
    group.setProcessEnvironment(env);
    group.setProcessChannelMode(QProcess::MergedChannels);
    group.setChildProcessModifier([] {
        ::setpgid(0, 0);
        ::signal(SIGHUP, SIG_IGN);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    group.start(shell,
                {q("-c"), q("\"$0\" \"$1\" & wait"), QCoreApplication::applicationFilePath(),
                 q("--gtest_filter=StoppedShare.WindowsListDrivesAndFoldersWithoutWaitingOnIt")});
    ASSERT_TRUE(group.waitForStarted());
    QV_ASSERT_EVENTUALLY(QFileInfo::exists(hold) || group.state() == QProcess::NotRunning);
    if (!QFileInfo::exists(hold)) {
        const QString out = QString::fromLocal8Bit(group.readAll());
        if (const QString why = skippedForWantOfAShare(out); !why.isEmpty())
            GTEST_SKIP() << why.toStdString();
        FAIL() << "the test ended before its mount was stopped:\n" << qvtest::quotedOutput(out);
    }
    const QStringList held = QString::fromLocal8Bit(qvtest::readBytes(hold)).split(u'\n');
    ASSERT_GE(held.size(), 3);
    daemon = held.at(0).toLongLong();
    started = statOf(daemon).value(19);
    QV_ASSERT_EVENTUALLY(qvtest::whollyStopped(daemon));

    // The group's last tie to the session goes with its shell: the system
    // signals the group as the shell ends, before it is seen gone.
    group.kill();
    ASSERT_TRUE(group.waitForFinished(qvtest::kEventWaitMs));

    EXPECT_TRUE(qvtest::whollyStopped(daemon));
    EXPECT_TRUE(mountedAt(held.at(1)));
}

} // namespace

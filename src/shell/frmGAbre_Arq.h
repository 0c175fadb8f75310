#pragma once

#include "platform/ui/Bounded.h"

#include <QByteArray>
#include <QDialog>
#include <QHash>
#include <QList>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// What a folder holds, read away from the window's thread: a folder on a mount
// that stopped answering is given up after a few seconds instead of freezing
// the window (the reading left behind ends with the program).
struct FolderContents
{
    enum class State { Read, NotAFolder, Unreadable, NoAnswer };
    State state = State::NoAnswer;
    QStringList folders; // names, as the lists sort them
    QStringList files;
    bool read() const { return state == State::Read; }
};
FolderContents readFolder(const QString &folder, std::chrono::milliseconds bound = FolderReadBound);
// Whether a path names a file (a folder is none), asked as readFolder reads:
// nothing when its mount gave no answer within the bound.
std::optional<bool> isFileWithin(const QString &path,
                                 std::chrono::milliseconds bound = FolderReadBound);

// The text-file chooser. It talks to its caller only through gArquivoTexto:
// the caller puts the current path in it and runs the dialog modally; on
// return it holds the chosen path, an empty text (Sair), "X" (the last
// Selecionar was refused and the window was then closed otherwise), or what
// the caller put in (closed otherwise before any Selecionar or Sair).
// The mount points of the file systems stand for the drives.
class frmGAbre_Arq : public QDialog
{
    Q_OBJECT
public:
    explicit frmGAbre_Arq(QWidget *parent = nullptr);

    // The drives offered, as the root folders of the mounted file systems.
    static std::function<QStringList()> unidades;

    QLineEdit *txtArquivo = nullptr;
    QComboBox *cmbTipoArq = nullptr;
    QComboBox *driDrive = nullptr;
    QListWidget *dirPasta = nullptr;
    QListWidget *filArquivo = nullptr;
    QPushButton *cmdOk = nullptr;
    QPushButton *cmdSair = nullptr;

    QString pasta() const { return m_pasta; }
    QStringList arquivos() const;

    void mudaPasta(const QString &folder);
    void Selecionar();
    void Sair();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QString m_pasta;
    QString m_padrao = QStringLiteral("*.txt");
    int m_unidade = -1;
    QHash<QString, QString> m_ultimaPasta; // the last folder seen on each drive

    void mudaUnidade(int index);
    void mudaTipo(const QString &text);
    void clicaArquivo(QListWidgetItem *item);
    // The lists of the current folder, from one reading of it.
    void carregaListas(const FolderContents &conteudo);
    void carregaArquivos();
    QStringList m_arquivos; // every file of the current folder, as last read
};

// One mount of the system's mount table: where it is mounted and the type of
// its file system.
struct MountEntry
{
    QString mountPoint;
    QString type;
};
// The mounts a mount table lists, in the layout of /proc/self/mountinfo, with
// the escapes of the names (\040 for a blank) decoded. A line that does not
// follow the layout is skipped.
QList<MountEntry> parseMountTable(const QByteArray &table);
// The drives among those mounts: the mount points of the file systems that
// can hold the operator's files (no kernel or memory file system), "/"
// always among them, sorted, each once.
QStringList driveRoots(const QList<MountEntry> &mounts);
// The drives of this system, from its mount table alone: no mount is asked
// anything, so one that stopped answering never holds the list.
QStringList mountedDrives();

// A drive that cannot be read, told as the chooser tells it.
inline const QString UnidadeSemDisquete = QStringLiteral("Unidade Selecionada Não Possui Disquete");
void avisaUnidadeIlegivel();
// The drive chosen at `index` of a drive list, read; when it cannot be read
// (or does not answer), told so, and the list is put back on the drive of
// `folder`, where the window stays.
std::optional<FolderContents> leUnidadeEscolhida(QComboBox *drives, int index,
                                                 const QString &folder);

// The drive (mount point) that holds a path, among the given roots.
QString unidadeDe(const QString &path, const QStringList &roots);
// Fills a folder list: the way down from the drive's root to the folder, then
// the folders inside it (`subpastas`, their names); each item holds its path
// under PastaRole and the folder itself is the current item.
inline constexpr int PastaRole = Qt::UserRole;
void listaPastas(QListWidget *lista, const QString &root, const QString &pasta,
                 const QStringList &subpastas);
// A folder as the chooser shows it: without a trailing separator but for "/".
QString caminhoPasta(const QString &folder);

#pragma once

#include <QDialog>
#include <QHash>
#include <functional>

class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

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
    void carregaPastas();
    void carregaArquivos();
};

// The drive (mount point) that holds a path, among the given roots.
QString unidadeDe(const QString &path, const QStringList &roots);
// Fills a folder list: the way down from the drive's root to the folder, then
// the folders inside it; each item holds its path under PastaRole and the
// folder itself is the current item.
inline constexpr int PastaRole = Qt::UserRole;
void listaPastas(QListWidget *lista, const QString &root, const QString &pasta);
// A folder as the chooser shows it: without a trailing separator but for "/".
QString caminhoPasta(const QString &folder);

#pragma once

// An earlier installation kept the program and the data in one folder the
// office's group could write: any member may have planted links, pipes or
// second names there, and a member's process that stood in a folder inside
// before root took the folder may still be changing it. Its data is copied
// into the data folder without following or changing anything of it: each
// folder opened relative to its parent's descriptor and never through a link,
// each file proven a plain file through its own descriptor and read through
// it, each copy made new in the data folder (never over a name there) and
// given the group's access before its first byte. What is not a plain file or
// a folder, what changed while it was read and the earlier program's own
// files stay behind, named. The earlier settings the office chose are kept.

#include "platform/db/WholeFile.h"
#include "shell/Instalacao.h"

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <memory>
#include <optional>
#include <sys/stat.h>

// The instants where tests act on the earlier folder or stand in for a disk
// that refuses a write.
enum class PassoMudanca {
    Listado, // a name looked at in the earlier folder (not followed), about to be opened
    Lido,    // a file read whole, about to be looked at again
    Escrita, // before each write of a copy (the answer: the errno taken for the system's)
};
using GanchoMudanca = int (*)(PassoMudanca passo, int pasta, const char *nome);
void defineGanchoMudanca(GanchoMudanca gancho);

// What the copy did: the names (relative to the earlier folder) copied and
// those left out with why; a failure that stopped it, in words (empty: none).
struct CopiaAnterior
{
    QStringList copiados;
    QStringList deixados; // "name (why)"
    QString erro;
};

class MudancaInstalacao
{
public:
    static constexpr const char *Opcao = "--instalacao-anterior";

    // The earlier installation's folder from the installer's arguments and
    // the data folder, both opened and checked, and the earlier settings
    // read. Nothing when no move is asked; else the move, whose recusa()
    // says why it cannot be done (empty: it can).
    static std::unique_ptr<MudancaInstalacao> pedida(const QStringList &argumentos,
                                                     const QString &pastaDados);
    MudancaInstalacao(const QString &anterior, const QString &dados);
    ~MudancaInstalacao();
    MudancaInstalacao(const MudancaInstalacao &) = delete;
    MudancaInstalacao &operator=(const MudancaInstalacao &) = delete;

    const QString &recusa() const { return m_recusa; }
    // The earlier settings (nothing when the earlier folder had none).
    const std::optional<Instalacao> &anterior() const { return m_anterior; }
    // Gives `i` the earlier settings the office chose, where the environment
    // gives none of its own; one line for each, in words.
    QStringList mantem(Instalacao &i) const;
    // Copies the earlier folder's data into the data folder.
    CopiaAnterior copia() const;
    // The settings kept and the data copied, told on `out`; false, with the
    // failure told on `err`, when the copy stopped.
    bool executa(Instalacao &i, QTextStream &out, QTextStream &err) const;

private:
    QString m_pastaAnterior;
    QString m_pastaDados;
    int m_fdAnterior = -1;
    int m_fdDados = -1;
    struct stat m_dadosStat = {};
    db::FileAccess m_acesso = {0660, gid_t(-1)};
    std::optional<Instalacao> m_anterior;
    QString m_semConfiguracao; // why no earlier settings were read, when none were
    QString m_recusa;
};

#pragma once

// An earlier installation kept the program and the data in one folder the
// office's group could write: any member may have planted links, pipes or
// second names there, and a member's process that stood in a folder inside
// before root took the folder may still be changing it. Its data is copied
// into the data folder without following or changing anything of it: each
// folder opened relative to its parent's descriptor and never through a link,
// each file proven a plain file through its own descriptor and read through
// it, each copy made in a work folder of root's that no other account may
// enter, given the group's access and the earlier file's dates before it
// takes its real name, and taking it only whole and never over a name another
// account could have put there. While the copy runs, the data folder and
// every folder of it the copy enters are closed to the group, through their
// descriptors, so that no member's process, whatever it held open, renames,
// replaces or removes what the copy makes; each is given back once filled,
// and the data folder's mode, kept in a record of root's beside the program,
// by the run's end or by the next run. A run stopped at any instant leaves
// nothing under a real name but whole copies; the next run clears its work
// folder, enters the folders already made, counts the files already there
// with the earlier bytes and the group's access, and copies what is missing.
// What is not a plain file or a folder, and the earlier program's own files,
// stay behind, named; a plain file that could not be copied leaves the move
// incomplete, said so. The earlier settings the office chose are kept.

#include "platform/db/WholeFile.h"
#include "shell/Instalacao.h"

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <memory>
#include <optional>
#include <sys/stat.h>

// The instants where tests act on the earlier folder or the data folder, or
// stand in for a disk that refuses what it was given.
enum class PassoMudanca {
    Listando,      // a folder about to be listed (the answer: errno)
    Listado,       // a name looked at in the earlier folder (not followed), about to be opened
    Lido,          // a file read whole, about to be looked at again
    Escrita,       // before each write of a copy (the answer: the errno taken for the system's)
    PastaFeita,    // a folder made (or found) in the data folder, about to be opened
    Comparando,    // a file already in the data folder about to be compared (the answer: errno)
    Nomeando,      // a whole copy about to take its real name
    ListaAcesso,   // the data folder's default access list about to be read (the answer: errno)
    Sincronizando, // before each sync of the data folder's disk (the answer: errno)
};
using GanchoMudanca = int (*)(PassoMudanca passo, int pasta, const char *nome);
void defineGanchoMudanca(GanchoMudanca gancho);

// What the copy did, each name relative to the earlier folder and printable
// on one line (a newline or a byte that is not UTF-8 shown escaped).
struct CopiaAnterior
{
    QStringList copiados;  // copied by this run
    QStringList jaEstavam; // already in the data folder with the earlier bytes
    QStringList deixados;  // "name (why)": neither a plain file nor a folder, left behind
    QStringList programa;  // the earlier program's own files, left behind
    QStringList faltam;    // "name (why)": plain files that are not in the data folder
    QStringList restos;    // what an interrupted run left, cleared or kept, in words
    QString erro;          // a failure that stopped the copy (empty: none)

    // Every plain file of the earlier folder is in the data folder.
    bool completa() const { return erro.isEmpty() && faltam.isEmpty(); }
};

// A name from the disk, printable on one line.
QString nomeLegivel(const QByteArray &nome);

// One run of the installer at a time beside a program: a lock on a file of
// root's in the program folder, which no other account may open (so none can
// hold it), there while a run holds it; and the record, beside it, of a
// move's data folder closed to the group and of a move completed.
class TravaInstalacao
{
public:
    static constexpr const char *NomeTrava = "Quintavela.trava";
    static constexpr const char *NomeRegistro = "Quintavela.mudanca";

    explicit TravaInstalacao(const QString &programa);
    ~TravaInstalacao();
    TravaInstalacao(const TravaInstalacao &) = delete;
    TravaInstalacao &operator=(const TravaInstalacao &) = delete;

    // Why the lock is not held (empty: it is).
    const QString &recusa() const { return m_recusa; }
    const QString &programa() const { return m_programa; }
    int pasta() const { return m_pasta; }
    // The settings' partial copies a stopped run left in the program folder
    // (files of root's under the settings' partial name), removed; one line
    // for each, in words.
    QStringList limpaParciais() const;

private:
    QString m_programa;
    int m_pasta = -1;
    int m_trava = -1;
    QString m_recusa;
};

class MudancaInstalacao
{
public:
    static constexpr const char *Opcao = "--instalacao-anterior";

    // The earlier installation's folder from the installer's arguments and
    // the data folder, both opened and checked, and the earlier settings
    // read, under the installer's lock. Nothing when no move is asked; else
    // the move, whose recusa() says why it cannot be done (empty: it can).
    static std::unique_ptr<MudancaInstalacao>
    pedida(const QStringList &argumentos, const QString &pastaDados, const TravaInstalacao &trava);
    MudancaInstalacao(const QString &anterior, const QString &dados, const TravaInstalacao &trava);
    ~MudancaInstalacao();
    MudancaInstalacao(const MudancaInstalacao &) = delete;
    MudancaInstalacao &operator=(const MudancaInstalacao &) = delete;

    const QString &recusa() const { return m_recusa; }
    // The earlier settings (nothing when the earlier folder had none).
    const std::optional<Instalacao> &anterior() const { return m_anterior; }
    // Gives `i` the earlier settings the office chose, where the environment
    // gives none of its own; one line for each, in words, a value the
    // earlier settings lack told as absent with the default kept. A print
    // folder inside the folder where the earlier installation stood (the
    // program folder's path, or the earlier folder's) goes to the same place
    // in the data folder, said so.
    QStringList mantem(Instalacao &i) const;
    // Copies the earlier folder's data into the data folder, the data on
    // its disk when it returns, and the data folder given back to the group.
    CopiaAnterior copia() const;
    // The settings kept and the data copied, told on `out`; true only when
    // the move is complete. Otherwise what is missing and why, or the failure
    // that stopped it, is told on `err`.
    bool executa(Instalacao &i, QTextStream &out, QTextStream &err) const;
    // Kept beside the program once the settings are written: the move of
    // this earlier folder into this data folder is complete. Empty, or why
    // it could not be kept.
    QString registraConclusao() const;
    // Whether the record beside the program says that the move of the
    // earlier folder `anterior` into the data folder `dados` was completed
    // (both still the folders the move knew).
    static bool concluida(const QString &programa, const QString &anterior, const QString &dados);

private:
    const TravaInstalacao &m_trava;
    QString m_pastaAnterior;
    QString m_pastaDados;
    int m_fdAnterior = -1;
    int m_fdDados = -1;
    struct stat m_anteriorStat = {};
    // The data folder as the office has it: its mode the one it had before
    // a stopped run closed it.
    struct stat m_dadosStat = {};
    db::FileAccess m_acesso = {0660, gid_t(-1)};
    QByteArray m_listaPadrao; // the data folder's default access list (empty: none)
    std::optional<Instalacao> m_anterior;
    QStringList m_chavesAnteriores; // the values the earlier settings give
    QString m_semConfiguracao;      // why no earlier settings were read, when none were
    QString m_recusa;
};

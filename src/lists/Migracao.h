#pragma once

// The version-upgrade migration: carries an installation's rows into the
// empty databases a new version brings ("Razozoz.mdb" for the system,
// "Matrix.mdb" for each condominium).
//
// Nothing is lost at any point, and a run carries the whole installation or
// changes nothing:
// - every file the run will read is checked first (an empty, foreign or
//   damaged database is refused, by name, before any file is touched);
// - then every new file is built in a work copy beside the program: the
//   system database in "AjRazozoz.mdb", each condominium in "AjMatrix" + code
//   + ".mdb". The old files are read only, never written. Each copy is checked
//   whole (as many rows as the old tables, the engine's check of every page);
// - a row the new rules refuse (a repeated key, a text longer than its
//   column, a code missing), a column or table the new version lacks: every
//   one of them, in every file, is gathered before anything is replaced and
//   reported in one message, by file, table, key and codauto. The office
//   mends them in the previous version and runs the upgrade again;
// - one run at a time: a run holds "Ajuste.trava" beside the system database
//   locked from its first step to its last, and a run started meanwhile at
//   another station is refused before it touches anything. The system lets
//   the lock go when the run's process ends, however it ends; the file is
//   one every user can lock. A run whose lock file was removed or replaced
//   meanwhile (another run may have started) takes no step more, and writes
//   no row into a work copy, renames or removes no file more (checked right
//   before each table, each commit, each rename and removal), so it touches
//   none of that run's work files and swaps nothing, puts back what it
//   swapped (once every file is swapped, leaves the last clean-up to that
//   run or the next), and says so whatever failure that other run caused it;
// - a run swaps in only the copies it made and checked: each carries the
//   run's identity, and just before its swap, held under a name of the
//   run's own, it must still carry it; otherwise nothing more is replaced.
//   A copy removed or closed to the run meanwhile is told as another
//   program's doing, without asking to try again;
// - every copy a run writes (a work copy, a backup) is told made only when,
//   right before and right after its rename into place, it holds every byte
//   as the run wrote it (a hash taken while writing, compared with what the
//   file holds, read through the descriptor that wrote it): one another
//   program wrote into meanwhile is refused in words and taken away;
// - only when every copy is ready are they swapped in. Every old file is first
//   held (no other station can read or write it) and found unchanged since
//   its copy was made; one another station wrote meanwhile is copied again.
//   Held, each old file is copied to its backup ("Seg11" + code + ".bak",
//   "Seg1207.bak"; an earlier backup under that name is kept aside until the
//   run is over) and then replaced, in one rename, by its copy, so a file
//   never goes missing. The new files stay held until the last swap. A held
//   file is read only through the connection that holds it (its mark, its
//   backup): closing any other descriptor of it would drop the hold. A
//   failed step puts every file back as it was before the run, earlier
//   backups included, following what was done on disk;
// - the system database is replaced last and "Razozoz.mdb" removed only after
//   that: a run stopped in the middle (a crash) is finished by the next one;
// - a file already done is known by its own tables: it has exactly the tables
//   and columns of the new version's empty file, as read under the run's hold
//   on it right before the swaps (never from an earlier reading: a run that
//   lost its lock may have put the old file back meanwhile). It is passed
//   over, held until the last swap, so its backup, which holds the old file,
//   is never written again;
// - every file put in place of another (a new database, a backup) is made
//   new, private, and given, before its first byte and whatever the umask,
//   the mode, group and (for the administrator) owner of the old database it
//   replaces or holds: the office's clerks keep their access;
// - the work files of a stopped run go at the start and end of every run,
//   and when a window finds the upgrade done.
// Tables missing in the old file are passed over (the new file keeps its own),
// as are the legacy tables no window uses ("MovEnt", "MovSai") when empty,
// whatever their columns; tables of the old file that the list does
// not name (later journal years) are carried too when the new template has
// them. A column only the new version has takes its default.

#include "platform/db/DatabaseFile.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace migracao {

// The system tables carried over, in order, with the progress after each.
struct TabelaSistema
{
    const char *nome;
    int progresso;
};
extern const TabelaSistema TabelasSistema[4];
// The condominium tables carried over, in order.
extern const char *const TabelasCondominio[33];

QString ArquivoBackupCondominio(int codigo); // "Seg11" + code + ".bak"

// A row the new version refuses, or a table of an old file it cannot take
// (linha empty).
struct Recusa
{
    QString arquivo; // the old file
    QString tabela;
    QString linha;  // its key and codauto, as the office finds it
    QString motivo; // the rule it breaks
};

// The work files a run writes beside the program (and those of a stopped
// run): never a live database or a backup.
bool ArquivoDeTrabalho(const QString &nome);

// How a failed file step is answered: try it again, or stop the run (the
// files stay as they were before the run, or, once every file was swapped,
// the run ends with what is left undone).
enum class Resposta { TentarDeNovo, Interromper };

// Where a run stands, for what the operator is told when it stops.
enum class Situacao {
    Intacta,    // every file as it was before the run
    Incompleta, // a file could not be put back: the message says which
    Concluida,  // every file was swapped; only a last clean-up step failed
};

// The lock file that keeps a second run out while one is under way.
extern const char *const ArquivoTrava;

class Migracao
{
public:
    // pasta: the folder of the databases, ending in the separator; modelos:
    // the program folder that holds the new version's databases
    // ("Razozoz.mdb", "Matrix.mdb"), the same folder where none is given.
    explicit Migracao(QString pasta, QString modelos = {});

    // Whether there is a migration to do ("Razozoz.mdb" is present; kept
    // apart from the databases, it stays as installed, and the system
    // database not yet of its version tells the run is to do).
    bool pendente() const;
    // Removes the lock file and the work files a stopped run left, unless a
    // run holds the lock.
    void limpaTrava() const;

    std::function<void(int)> progresso;
    // Asked when a file step fails; without it the run stops.
    std::function<Resposta(const QString &mensagem)> falhaArquivo;
    // Told after every step that changes a file on disk, by a short name of
    // the step (where a crash could stop the run).
    std::function<void(const QString &passo)> aposPasso;

    // Runs the whole migration. False when it stopped: erro() says why, and
    // every file is whole (old or migrated).
    bool executa();
    QString erro() const { return m_erro; }
    // The failure in erro() was already shown (the operator stopped the run
    // at its message).
    bool erroMostrado() const { return m_erroMostrado; }
    // The rows and tables the new version refused, when that stopped the run.
    const QList<Recusa> &recusas() const { return m_recusas; }
    // Codes of the condominiums migrated by this run.
    QList<int> migrados() const { return m_migrados; }
    Situacao situacao() const { return m_situacao; }
    // Refused because another station is running the upgrade.
    bool emOutraEstacao() const { return m_emOutraEstacao; }
    // Stopped because its lock file was removed or replaced meanwhile: erro()
    // says what the run did and what the operator is to do.
    bool perdeuATrava() const { return m_travaPerdida; }
    // A run stopped at a failure, as its window tells it: erro() and, once,
    // what the operator is to do (a refusal and a run that lost its lock
    // before any swap say it themselves).
    QString paraOOperador() const;

private:
    bool executaPassos();
    bool verificaArquivos(QList<int> *codigos);
    bool jaAjustado(const QString &arquivo, const QString &novo, bool *sim);
    bool constroi(const QString &modelo, const QString &trabalho, const QString &velho,
                  bool condominio);
    struct Troca;
    bool travaTodos(std::vector<Troca> &trocas);
    bool troca(Troca &t);
    bool prendeCopia(Troca &t);
    static bool copiaSumiu(const QString &copia);
    bool copiaAlheia(const QString &vivo, bool conferida);
    bool semTrava() const;
    QString semPasta(QString texto) const;
    void desfazTrocas(std::vector<Troca> &trocas);
    bool finaliza(const QList<int> &codigos);
    bool passo(const std::function<bool(QString *)> &acao);
    bool travaPerdida();
    QString textoTravaPerdida() const;
    bool copiaArquivo(
        const std::function<bool(const QString &, QString *, int *, int *, QByteArray *)> &copia,
        const QString &para, QString *erro, const QByteArray &conteudo = {});
    bool copiaArquivo(const QString &de, const QString &para,
                      const std::optional<db::FileAccess> &acesso, QString *erro);
    bool renomeiaArquivo(const QString &de, const QString &para, bool *renomeado, QString *erro);
    bool removeArquivo(const QString &arquivo, QString *erro);
    void removeTrabalho() const;
    void marca(const QString &etapa, const QString &arquivo);

    QString m_pasta;
    QString m_modelos;
    db::ExclusiveFileLock m_trava; // held from the run's first step to its last
    QString m_erro;
    bool m_erroMostrado = false;
    bool m_copiaAlheia = false; // a copy of the run's went meanwhile: told, never tried again
    bool m_emOutraEstacao = false;
    bool m_travaPerdida = false;
    QStringList m_removidosNaLimpeza; // removed by the last clean-up, by name
    // The system's error number behind the last failed step (0 when none or
    // unknown): whether trying it again can help.
    int m_erroSistema = 0;
    Situacao m_situacao = Situacao::Intacta;
    QList<Recusa> m_recusas;
    QList<int> m_migrados;
    QHash<QString, QStringList> m_esquemas; // tables of each file, as read at the start
    // Each old file's commit counter and size when its copy was made.
    QHash<QString, QByteArray> m_marcas;
    // This run's identity, written into every copy it makes and checked
    // before the copy is swapped in; and the stamp each copy's empty file
    // had, which the copy takes back before its swap.
    qint32 m_identidade = 0;
    QHash<QString, qint32> m_versoesModelo;
};

// The hidden repair of one condominium: every unit's internal code takes the
// owner's e-mail text, then the e-mail is emptied where a code now stands.
// One transaction; false (with nothing changed) when the code is not a
// registered condominium with a database file, or a statement fails.
bool VinculaEmailCodigoInterno(const QString &pasta, const QString &conexaoSistema, int codigo);

} // namespace migracao

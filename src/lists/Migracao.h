#pragma once

// The version-upgrade migration: carries an installation's rows into the
// empty databases a new version brings ("Razozoz.mdb" for the system,
// "Matrix.mdb" for each condominium).
//
// Nothing is lost at any point:
// - every file the run will read is checked first (an empty, foreign or
//   damaged database is refused, by name, before any file is touched);
// - the new system database is filled in a work copy ("AjRazozoz.mdb"), so an
//   interrupted run that starts again never copies users or condominiums twice;
// - each condominium is filled in "AjMatrix.mdb"; its old file is copied to its
//   backup ("Seg11" + code + ".bak") and only then replaced, in one rename, by
//   the finished copy, so the condominium always has its file;
// - the system database is replaced last (backup "Seg1207.bak"), and
//   "Razozoz.mdb" is removed only after that: until then the run can be
//   started again and goes on with the files not yet done;
// - a file already done is known by its own tables: it has exactly the tables
//   and columns of the new version's empty file. It is passed over, so its
//   backup, which holds the old file, is never written again;
// - a table or column that cannot be carried over stops the run with a
//   message naming it; the condominium being copied keeps its old file.
// Tables missing in the old file are passed over (the new file keeps its own);
// tables of the old file that the list does not name (later journal years)
// are carried too when the new template has them.

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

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

// How a failed file step is answered: try it again, or stop the run (the
// files stay as they were before that step).
enum class Resposta { TentarDeNovo, Interromper };

class Migracao
{
public:
    // pasta: the program folder, ending in the separator.
    explicit Migracao(QString pasta);

    // Whether there is a migration to do ("Razozoz.mdb" is present).
    bool pendente() const;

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
    // Codes of the condominiums migrated by this run.
    QList<int> migrados() const { return m_migrados; }

private:
    bool executaPassos();
    bool verificaArquivos(QList<int> *codigos);
    bool jaAjustado(const QString &arquivo, const QString &novo, bool *sim);
    bool preparaSistema(const QString &trabalho);
    bool migraCondominio(int codigo);
    bool passo(const std::function<bool(QString *)> &acao);
    bool copiaArquivo(const QString &de, const QString &para, QString *erro);
    bool renomeiaArquivo(const QString &de, const QString &para, QString *erro);
    bool removeArquivo(const QString &arquivo, QString *erro);
    void removeTrabalho();
    void marca(const QString &etapa, const QString &arquivo);

    QString m_pasta;
    QString m_erro;
    QList<int> m_migrados;
    QHash<QString, QStringList> m_esquemas; // tables of each file, as read at the start
};

// The hidden repair of one condominium: every unit's internal code takes the
// owner's e-mail text, then the e-mail is emptied where a code now stands.
// One transaction; false (with nothing changed) when the code is not a
// registered condominium with a database file, or a statement fails.
bool VinculaEmailCodigoInterno(const QString &pasta, const QString &conexaoSistema, int codigo);

} // namespace migracao

#include "bank/RemittanceRecovery.h"

#include "bank/BankRuns.h"
#include "bank/Remittance.h"
#include "platform/db/DatabaseFile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bank {

// ---- the disk steps --------------------------------------------------------

namespace {

bool syncFolderOf(const QString &file)
{
    const QByteArray dir = QFile::encodeName(QFileInfo(file).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Writes the remittance records to a new file of the run's own and forces
// them to the disk (the records were checked before). The name must be free:
// what stands under it is never the run's.
bool writeRecords(const QString &file, const QStringList &records)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    bool ok = true;
    encodeRemittance(records, [&f, &ok](QByteArrayView piece) {
        ok = ok && f.write(piece.data(), piece.size()) == piece.size();
    });
    ok = ok && f.flush() && ::fsync(f.handle()) == 0;
    f.close();
    return ok && syncFolderOf(file);
}

// Renames over an existing file in one step (QFile::rename never replaces).
bool renameOver(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0
           && syncFolderOf(to);
}

bool removeSynced(const QString &file)
{
    return QFile::remove(file) && syncFolderOf(file);
}

bool exists(const QString &file)
{
    // A dangling link counts as a name taken.
    return QFileInfo::exists(file) || QFileInfo(file).isSymLink();
}

QByteArray hashOf(const QByteArray &bytes)
{
    ContentHash h;
    h.add(bytes.constData(), bytes.size());
    return h.hex();
}

bool isHex(const QString &s, int size)
{
    if (s.size() != size)
        return false;
    for (const QChar ch : s)
        if (!((ch >= u'0' && ch <= u'9') || (ch >= u'a' && ch <= u'f')))
            return false;
    return true;
}

} // namespace

ContentHash::ContentHash()
{
    // Picks the fastest implementation for this processor; idempotent.
    static const bool ready = sodium_init() >= 0;
    Q_UNUSED(ready);
    crypto_generichash_init(&m_state, nullptr, 0, crypto_generichash_BYTES);
}

void ContentHash::add(const char *data, qint64 size)
{
    crypto_generichash_update(&m_state, reinterpret_cast<const unsigned char *>(data),
                              quint64(size));
}

bool ContentHash::add(QFile &f)
{
    QByteArray chunk(256 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 n = f.read(chunk.data(), chunk.size());
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        add(chunk.constData(), n);
    }
}

QByteArray ContentHash::hex()
{
    unsigned char out[crypto_generichash_BYTES];
    crypto_generichash_final(&m_state, out, sizeof out);
    return QByteArray(reinterpret_cast<const char *>(out), sizeof out).toHex();
}

// ---- the marker ------------------------------------------------------------

namespace {

// A marker is a few hundred bytes; anything much larger is not one.
constexpr qint64 MarcadorMaximo = 64 * 1024;

// The marker is written under this name and renamed into place whole, so the
// name of the marker never holds half a marker.
QString gravacaoDo(const QString &marker)
{
    return marker + QStringLiteral(".gravando");
}

QJsonValue jsonOf(const std::optional<RemittanceMarker::Content> &c)
{
    if (!c)
        return QJsonValue();
    return QJsonObject{{QStringLiteral("tamanho"), c->size},
                       {QStringLiteral("hash"), QString::fromLatin1(c->hash)}};
}

std::optional<RemittanceMarker::Content> contentOf(const QJsonValue &v)
{
    if (!v.isObject())
        return std::nullopt;
    const QJsonObject o = v.toObject();
    const qint64 size = o.value(QStringLiteral("tamanho")).toInteger(-1);
    const QString hash = o.value(QStringLiteral("hash")).toString();
    if (o.size() != 2 || size < 0 || !isHex(hash, 64))
        return std::nullopt;
    return RemittanceMarker::Content{size, hash.toLatin1()};
}

// The marker's fields without its check sum, as the sum is taken over them.
QJsonObject corpoDo(const RemittanceMarker &m)
{
    return QJsonObject{{QStringLiteral("versao"), m.version},
                       {QStringLiteral("id"), m.id},
                       {QStringLiteral("arquivo"), m.target},
                       {QStringLiteral("anterior"), jsonOf(m.previous)},
                       {QStringLiteral("novo"), jsonOf(m.fresh)}};
}

QString somaDo(const QJsonObject &corpo)
{
    return QString::fromLatin1(hashOf(QJsonDocument(corpo).toJson(QJsonDocument::Compact)));
}

} // namespace

QByteArray RemittanceMarker::toJson() const
{
    QJsonObject o = corpoDo(*this);
    o.insert(QStringLiteral("conferencia"), somaDo(o));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<RemittanceMarker> RemittanceMarker::fromJson(const QByteArray &bytes)
{
    QJsonParseError erro;
    const QJsonDocument d = QJsonDocument::fromJson(bytes, &erro);
    if (erro.error != QJsonParseError::NoError || !d.isObject())
        return std::nullopt;
    QJsonObject o = d.object();
    const QString soma = o.take(QStringLiteral("conferencia")).toString();
    if (soma.isEmpty() || soma != somaDo(o))
        return std::nullopt;
    RemittanceMarker m;
    m.version = int(o.value(QStringLiteral("versao")).toInteger());
    m.id = o.value(QStringLiteral("id")).toString();
    m.target = o.value(QStringLiteral("arquivo")).toString();
    const QJsonValue anterior = o.value(QStringLiteral("anterior"));
    m.previous = contentOf(anterior);
    const std::optional<Content> novo = contentOf(o.value(QStringLiteral("novo")));
    if (o.size() != 5 || (m.version != 1 && m.version != 2) || !isHex(m.id, 32)
        || m.target.isEmpty() || !novo || (!anterior.isNull() && !m.previous))
        return std::nullopt;
    m.fresh = *novo;
    return m;
}

QString RemittanceMarker::tempName() const
{
    return target + u'.' + id + QStringLiteral(".novo");
}

QString RemittanceMarker::backupName() const
{
    return target + u'.' + id + QStringLiteral(".anterior");
}

QString pendingRemittanceMarker(const QString &databaseFile)
{
    return databaseFile + QStringLiteral("-remessa");
}

QString remittanceFileOf(const QString &databaseFile, const QString &name)
{
    return QDir::cleanPath(QFileInfo(databaseFile).absolutePath() + u'/' + name);
}

namespace {

QString pastaDoBanco(const QString &database)
{
    return QDir::cleanPath(QFileInfo(database).absolutePath());
}

// Whether the names of a run may be touched by it at all: a clean remittance
// name relative to the database's folder (".TXT", as every run writes), its
// temporary and backup files beside it, and none of them the database, its
// journal or the marker.
bool nomesConferem(const QString &relativo, const QString &id, const QString &database)
{
    if (relativo.isEmpty() || QDir::isAbsolutePath(relativo) || relativo.contains(u'\\')
        || QDir::cleanPath(relativo) != relativo)
        return false;
    const QString nome = relativo.mid(relativo.lastIndexOf(u'/') + 1);
    if (!isPlainFileName(nome) || !nome.endsWith(u".TXT"))
        return false;
    const QString alvo = remittanceFileOf(database, relativo);
    const QString pasta = QFileInfo(alvo).absolutePath();
    const QString marker =
        QDir::cleanPath(QFileInfo(pendingRemittanceMarker(database)).absoluteFilePath());
    for (const QString &n : {alvo, alvo + u'.' + id + QStringLiteral(".novo"),
                             alvo + u'.' + id + QStringLiteral(".anterior")}) {
        if (db::isDatabaseFileOrJournal(n, database) || n == marker || n == gravacaoDo(marker)
            || QFileInfo(n).absolutePath() != pasta)
            return false;
    }
    return true;
}

// The marker's remittance name relative to the database's folder. A marker
// of the earlier format holds the absolute path the running station saw: it
// is taken only where that path is this station's folder of the database, as
// re-rooting it anywhere else could act on another folder's files.
std::optional<QString> relativoDo(const RemittanceMarker &m, const QString &database)
{
    if (m.version != 1)
        return m.target;
    const QFileInfo alvo(m.target);
    if (!QDir::isAbsolutePath(m.target) || QDir::cleanPath(m.target) != m.target
        || alvo.absolutePath() != pastaDoBanco(database))
        return std::nullopt;
    return alvo.fileName();
}

// ---- the run's record in Parametros -----------------------------------------

// The last remittance run whose marks landed, as Parametros keeps it.
struct Registro
{
    QString id, arquivo, hash;
    qint64 tamanho = -1;
};
const QString RegistroDaRemessa = QStringLiteral(
    "SELECT RemessaId, RemessaArquivo, RemessaTamanho, RemessaHash FROM Parametros WHERE "
    "codigo = 1");
const QString GravaRegistro =
    QStringLiteral("UPDATE Parametros SET RemessaId = ?, RemessaArquivo = ?, RemessaTamanho = ?, "
                   "RemessaHash = ? WHERE codigo = 1");

// Empty when the file was made by a version without these columns.
std::optional<Registro> leRegistro(const db::Connection &c)
{
    const int colunas =
        c.scalar(QStringLiteral("SELECT count(*) FROM pragma_table_info('Parametros') WHERE "
                                "name COLLATE NOCASE IN ('RemessaId', 'RemessaArquivo', "
                                "'RemessaTamanho', 'RemessaHash')"))
            .toInt();
    if (colunas != 4)
        return std::nullopt;
    const std::optional<db::Row> r = c.first(RegistroDaRemessa);
    if (!r)
        return Registro{};
    return Registro{r->text(QStringLiteral("RemessaId")), r->text(QStringLiteral("RemessaArquivo")),
                    r->text(QStringLiteral("RemessaHash")),
                    r->isNull(QStringLiteral("RemessaTamanho"))
                        ? -1
                        : r->integer(QStringLiteral("RemessaTamanho"))};
}

// ---- the marker's lock -------------------------------------------------------

// A lock of the open file itself (not of the process), so that two
// connections of one program exclude each other as two stations do; the same
// kind of lock the engine takes on the database file, so it holds wherever
// the database's own locks hold.
bool trava(int fd, short tipo)
{
    struct flock l = {};
    l.l_type = tipo;
    l.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &l) == 0;
}

enum class Trava {
    Tomada,   // no run holds the marker: it stopped
    Viva,     // its run is alive
    Sumiu,    // the marker is gone (or another took its name meanwhile)
    NaoTomada // the lock could not be tried: the marker is not acted on
};

} // namespace

struct MarkerLock
{
    int fd = -1;
    ~MarkerLock()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

namespace {

Trava travaDoMarcador(const QString &marker, MarkerLock &lock)
{
    const QByteArray nome = QFile::encodeName(marker);
    const int fd = ::open(nome.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? Trava::Sumiu : Trava::NaoTomada;
    if (!trava(fd, F_RDLCK)) {
        const int erro = errno;
        ::close(fd);
        return erro == EAGAIN || erro == EACCES ? Trava::Viva : Trava::NaoTomada;
    }
    // Removed by its run just before the lock was taken: it had ended.
    struct stat aberto, agora;
    if (::fstat(fd, &aberto) != 0 || ::lstat(nome.constData(), &agora) != 0
        || aberto.st_dev != agora.st_dev || aberto.st_ino != agora.st_ino) {
        ::close(fd);
        return Trava::Sumiu;
    }
    lock.fd = fd;
    return Trava::Tomada;
}

// ---- the settling ------------------------------------------------------------

// What a file under one of the run's names holds, as far as the marker can
// prove it: nothing, the run's new file, the previous file, or something else
// (a link or a folder included: the run writes plain files only).
struct Conteudo
{
    bool ausente = false;
    bool arquivo = false; // a plain file
    bool novo = false;
    bool anterior = false;
};
Conteudo conteudoDe(const QString &file, const RemittanceMarker &m)
{
    const QFileInfo fi(file);
    if (!fi.exists() && !fi.isSymLink())
        return {true};
    if (fi.isSymLink() || !fi.isFile())
        return {};
    const bool talvezNovo = fi.size() == m.fresh.size;
    const bool talvezAnterior = m.previous && fi.size() == m.previous->size;
    if (!talvezNovo && !talvezAnterior)
        return {false, true};
    QFile f(file);
    ContentHash h;
    if (!f.open(QIODevice::ReadOnly) || !h.add(f))
        return {false, true};
    const QByteArray hash = h.hex();
    return {false, true, talvezNovo && hash == m.fresh.hash,
            talvezAnterior && hash == m.previous->hash};
}

// The new files other runs began under the same remittance name: never this
// run's to remove.
QStringList novosDeOutros(const QString &alvo, const QString &id)
{
    const QFileInfo fi(alvo);
    const QString prefixo = fi.fileName() + u'.', sufixo = QStringLiteral(".novo");
    QStringList outros;
    for (const QString &nome :
         QDir(fi.absolutePath()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (!nome.startsWith(prefixo) || !nome.endsWith(sufixo))
            continue;
        const QString outroId =
            nome.mid(prefixo.size(), nome.size() - prefixo.size() - sufixo.size());
        if (isHex(outroId, 32) && outroId != id)
            outros << fi.absolutePath() + u'/' + nome;
    }
    return outros;
}

PendingRemittance naoConfere(const QString &marker, const QString &path)
{
    PendingRemittance p;
    p.outcome = PendingRemittance::Outcome::Unchecked;
    p.marker = marker;
    p.path = path;
    return p;
}

struct Acerto
{
    bool viva = false; // the marker's run is alive: left alone, nothing said
    PendingRemittance pendente;
};

// The settling, inside the caller's write transaction. The marker's lock is
// taken first (held: the caller's own run). Every file is looked at and the
// whole plan made before anything is touched; each step may find its work
// already done by an earlier attempt.
Acerto settlePending(db::Connection &c, const MarkerLock *propria)
{
    const QString marker = pendingRemittanceMarker(c.path());
    // Never in effect: no file is touched before the marker has its name.
    if (QFileInfo(gravacaoDo(marker)).isFile())
        QFile::remove(gravacaoDo(marker));
    const QFileInfo mi(marker);
    if (!mi.exists() && !mi.isSymLink())
        return {};
    MarkerLock lock;
    if (!propria) {
        switch (travaDoMarcador(marker, lock)) {
        case Trava::Viva: return {true, {}};
        case Trava::Sumiu: return {};
        case Trava::NaoTomada: return {false, naoConfere(marker, {})};
        case Trava::Tomada: break;
        }
    }
    std::optional<RemittanceMarker> m;
    if (mi.isFile() && !mi.isSymLink() && mi.size() <= MarcadorMaximo) {
        QFile f(marker);
        if (f.open(QIODevice::ReadOnly))
            m = RemittanceMarker::fromJson(f.readAll());
    }
    if (!m)
        return {false, naoConfere(marker, {})};
    const std::optional<QString> relativo = relativoDo(*m, c.path());
    if (!relativo || !nomesConferem(*relativo, m->id, c.path()))
        return {false, naoConfere(marker, m->target)};
    RemittanceMarker aqui = *m;
    aqui.target = *relativo;
    const QString alvoNome = remittanceFileOf(c.path(), aqui.target);
    const QString novoNome = remittanceFileOf(c.path(), aqui.tempName());
    const QString anteriorNome = remittanceFileOf(c.path(), aqui.backupName());
    // A folder this station does not see is no proof that nothing happened.
    const QFileInfo pasta(QFileInfo(alvoNome).absolutePath());
    if (!pasta.isDir() || !pasta.isReadable() || !pasta.isExecutable()) {
        PendingRemittance p = naoConfere(marker, alvoNome);
        p.missingFolder = pasta.filePath();
        return {false, p};
    }
    // Whether the marks landed, from the database alone: by the run's
    // identifier, never by the file it names.
    const std::optional<Registro> registro = leRegistro(c);
    if (!registro)
        return {false, naoConfere(marker, alvoNome)};
    const bool landed = registro->id == m->id;
    if (landed
        && (registro->arquivo != m->target || registro->tamanho != m->fresh.size
            || registro->hash.toLatin1() != m->fresh.hash))
        return {false, naoConfere(marker, alvoNome)};

    const Conteudo alvo = conteudoDe(alvoNome, *m);
    const Conteudo novo = conteudoDe(novoNome, *m);
    const Conteudo anterior = conteudoDe(anteriorNome, *m);

    PendingRemittance r;
    r.outcome = landed ? PendingRemittance::Outcome::Finished : PendingRemittance::Outcome::Undone;
    r.path = alvoNome;
    r.hadPrevious = m->previous.has_value();
    struct Passo
    {
        QString de, para; // para empty: remove
    };
    QList<Passo> passos;
    const auto retira = [&](const QString &nome, const Conteudo &k, bool doRun) {
        if (doRun)
            passos << Passo{nome, {}};
        else if (!k.ausente)
            r.leftAlone << nome;
    };
    if (landed) {
        if (alvo.novo) {
            retira(novoNome, novo, novo.novo);
        } else if (alvo.ausente && novo.novo) {
            passos << Passo{novoNome, alvoNome};
        } else {
            // Replaced or removed since: what stands there is left as it is.
            r.targetNotOurs = true;
            retira(novoNome, novo, false);
        }
        retira(anteriorNome, anterior, anterior.anterior);
    } else {
        // The file the database says the receipts were last marked for is
        // never taken away by an undo.
        if (registro->arquivo == m->target && registro->tamanho == m->fresh.size
            && registro->hash.toLatin1() == m->fresh.hash)
            return {false, naoConfere(marker, alvoNome)};
        // Without a trace of the run under its names, the marker's word is
        // all there is: what stands there is not the run's to judge.
        const bool rastro = !novo.ausente || !anterior.ausente || alvo.novo || alvo.anterior;
        if (!rastro && !alvo.ausente)
            return {false, naoConfere(marker, alvoNome)};
        // The run made its new file exclusively under a name that carries
        // its identifier: whatever its size, it never reached the target.
        retira(novoNome, novo, novo.arquivo);
        if (m->previous) {
            if (anterior.anterior) {
                if (alvo.ausente || alvo.novo || alvo.anterior) {
                    passos << Passo{anteriorNome, alvoNome};
                } else {
                    r.targetNotOurs = true;
                    r.keptPrevious = anteriorNome;
                }
            } else if (!anterior.ausente) {
                return {false, naoConfere(marker, alvoNome)}; // the previous file cannot be proven
            } else if (alvo.anterior) {
                // Never set aside, or already back.
            } else if (alvo.ausente || alvo.novo) {
                return {false, naoConfere(marker, alvoNome)}; // the previous file is gone
            } else {
                r.targetNotOurs = true;
            }
        } else {
            if (alvo.novo)
                passos << Passo{alvoNome, {}};
            else if (!alvo.ausente)
                r.targetNotOurs = true;
            retira(anteriorNome, anterior, false);
        }
    }
    r.leftAlone << novosDeOutros(alvoNome, m->id);

    for (const Passo &p : passos) {
        const bool ok = p.para.isEmpty() ? removeSynced(p.de) : renameOver(p.de, p.para);
        if (!ok)
            throw db::DbError(
                QStringLiteral("A geração de remessa interrompida do arquivo %1 "
                               "não pôde ser concluída nem desfeita; verifique a "
                               "pasta do arquivo e o arquivo %2 !")
                    .arg(QDir::toNativeSeparators(alvoNome), QDir::toNativeSeparators(marker)));
    }
    if (QFile::remove(marker))
        syncFolderOf(marker);
    return {false, r};
}

} // namespace

PendingRemittance finishPendingRemittance(db::Connection &c)
{
    const QString marker = pendingRemittanceMarker(c.path());
    if (!exists(marker) && !exists(gravacaoDo(marker)))
        return {};
    // A live run holds its marker's lock from before its first file step to
    // the marker's removal after its commit: it is left alone at once,
    // without waiting for its commit.
    {
        MarkerLock sonda;
        if (exists(marker) && travaDoMarcador(marker, sonda) == Trava::Viva)
            return {};
    }
    // The settling itself runs under the write lock, one station at a time.
    db::Transaction t(c);
    return settlePending(c, nullptr).pendente;
}

QString pendingRemittanceMessage(const PendingRemittance &p)
{
    const QString arquivo = QDir::toNativeSeparators(p.path);
    QString texto;
    switch (p.outcome) {
    case PendingRemittance::Outcome::None: return {};
    case PendingRemittance::Outcome::Unchecked: {
        const QString controle = QDir::toNativeSeparators(p.marker);
        if (!p.missingFolder.isEmpty())
            return QStringLiteral("Uma geração de remessa do arquivo %1 foi interrompida, e esta "
                                  "estação não encontra ou não consegue ler a pasta %2; nada foi "
                                  "concluído nem desfeito. Abra a janela do banco numa estação "
                                  "que veja essa pasta para concluir ou desfazer a geração; até "
                                  "lá o controle %3 fica guardado e não se gera outra remessa "
                                  "neste condomínio.")
                .arg(arquivo, QDir::toNativeSeparators(p.missingFolder), controle);
        const QString qual = p.path.isEmpty() ? QStringLiteral("O arquivo remessa que ela gravava")
                                              : QStringLiteral("O arquivo remessa %1").arg(arquivo);
        return QStringLiteral("Uma geração de remessa foi interrompida e o seu controle %1 não "
                              "pôde ser lido ou não confere; nada foi concluído nem desfeito. "
                              "%2 pode não corresponder às marcas dos recibos enviados: confira "
                              "na pasta das remessas esse arquivo e os arquivos terminados em "
                              "\".novo\" e \".anterior\", e os recibos marcados como enviados, "
                              "antes de mandá-lo ao banco; só então remova %1 para voltar a "
                              "gerar remessas.")
            .arg(controle, qual);
    }
    case PendingRemittance::Outcome::Finished:
        texto = p.targetNotOurs
                    ? QStringLiteral("Uma geração de remessa interrompida foi concluída: os "
                                     "recibos foram marcados como enviados, mas o arquivo %1 não "
                                     "é mais o que ela gravou (foi substituído ou removido "
                                     "depois) e foi deixado como está. Confira-o antes de "
                                     "mandá-lo ao banco: os recibos que não estiverem nele "
                                     "precisam de nova remessa.")
                          .arg(arquivo)
                    : QStringLiteral("Uma geração de remessa interrompida foi concluída: o "
                                     "arquivo %1 e os recibos marcados como enviados conferem.")
                          .arg(arquivo);
        break;
    case PendingRemittance::Outcome::Undone:
        if (p.targetNotOurs) {
            texto = QStringLiteral("Uma geração de remessa interrompida foi desfeita: nenhum "
                                   "recibo foi marcado. O arquivo %1 foi gravado depois por "
                                   "outra geração e foi deixado como está")
                        .arg(arquivo);
            texto += p.keptPrevious.isEmpty()
                         ? QStringLiteral(".")
                         : QStringLiteral("; o arquivo anterior ficou guardado como %1.")
                               .arg(QDir::toNativeSeparators(p.keptPrevious));
        } else if (p.hadPrevious) {
            texto = QStringLiteral("Uma geração de remessa interrompida foi desfeita: nenhum "
                                   "recibo foi marcado e o arquivo anterior %1 foi mantido.")
                        .arg(arquivo);
        } else {
            texto = QStringLiteral("Uma geração de remessa interrompida foi desfeita: nenhum "
                                   "recibo foi marcado e o arquivo %1, que não existia antes "
                                   "dela, não foi criado.")
                        .arg(arquivo);
        }
        break;
    }
    if (!p.leftAlone.isEmpty()) {
        QStringList nomes;
        for (const QString &f : p.leftAlone)
            nomes << QDir::toNativeSeparators(f);
        texto += QStringLiteral(" Ficaram na pasta, sem mudança, arquivos que não puderam ser "
                                "conferidos: %1.")
                     .arg(nomes.join(QStringLiteral(", ")));
    }
    return texto;
}

// ---- the run's side ------------------------------------------------------------

RemittanceCommit::RemittanceCommit(db::Connection &c)
    : m_c(c), m_marker(pendingRemittanceMarker(c.path()))
{}

RemittanceCommit::~RemittanceCommit() = default;

RemittanceCommit::Settled RemittanceCommit::settleStopped()
{
    // A run of another station that has committed removes its marker in
    // moments; one that does not is not this run's to take over.
    for (int intervalos = 0;; ++intervalos) {
        Acerto a = settlePending(m_c, nullptr);
        if (!a.viva)
            return {a.pendente, {}};
        if (intervalos == 60)
            return {{},
                    QStringLiteral("Outra estação está terminando uma geração de remessa deste "
                                   "condomínio; nada foi gravado. Gere novamente em instantes !")};
        ::usleep(50 * 1000);
    }
}

bool RemittanceCommit::name(const QString &path, qint64 size, const QByteArray &hash)
{
    m_m.id = QUuid::createUuid().toString(QUuid::Id128);
    m_m.target = QDir(pastaDoBanco(m_c.path()))
                     .relativeFilePath(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    m_m.fresh = {size, hash};
    if (!nomesConferem(m_m.target, m_m.id, m_c.path()))
        return false;
    m_target = remittanceFileOf(m_c.path(), m_m.target);
    m_temp = remittanceFileOf(m_c.path(), m_m.tempName());
    m_backup = remittanceFileOf(m_c.path(), m_m.backupName());
    return true;
}

bool RemittanceCommit::targetExists() const
{
    return exists(m_target);
}

std::optional<QString> RemittanceCommit::keepPrevious(const QString &shownPath)
{
    const QFileInfo fi(m_target);
    QFile old(m_target);
    if (fi.isSymLink() || !fi.isFile() || !old.open(QIODevice::ReadOnly))
        return QStringLiteral("O arquivo remessa %1 não é um arquivo que possa ser substituído; "
                              "escolha outro nome !")
            .arg(QDir::toNativeSeparators(shownPath));
    ContentHash h;
    if (!h.add(old))
        return QStringLiteral("O arquivo remessa anterior %1 não pôde ser lido !")
            .arg(QDir::toNativeSeparators(shownPath));
    m_m.previous = RemittanceMarker::Content{old.size(), h.hex()};
    return std::nullopt;
}

bool RemittanceCommit::record()
{
    // Lands with the marks, or not at all: the recovery reads it back.
    return m_c.exec(GravaRegistro,
                    {m_m.id, m_m.target, m_m.fresh.size, QString::fromLatin1(m_m.fresh.hash)})
           == 1;
}

bool RemittanceCommit::writeMarker()
{
    const QString gravando = gravacaoDo(m_marker);
    const QByteArray nome = QFile::encodeName(gravando);
    const QByteArray bytes = m_m.toJson();
    auto lock = std::make_unique<MarkerLock>();
    lock->fd = ::open(nome.constData(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    // Locked before it takes the marker's name, so no station ever sees the
    // marker of a live run unlocked.
    const bool ok =
        lock->fd >= 0 && ::write(lock->fd, bytes.constData(), size_t(bytes.size())) == bytes.size()
        && ::fsync(lock->fd) == 0 && trava(lock->fd, F_WRLCK) && renameOver(gravando, m_marker);
    if (!ok) {
        lock.reset();
        QFile::remove(gravando);
        return false;
    }
    m_lock = std::move(lock);
    return true;
}

bool RemittanceCommit::writeNew(const QStringList &records)
{
    return writeRecords(m_temp, records);
}

bool RemittanceCommit::setOldAside()
{
    return renameOver(m_target, m_backup);
}

bool RemittanceCommit::putNewInPlace()
{
    return renameOver(m_temp, m_target);
}

void RemittanceCommit::removeBackup()
{
    if (m_m.previous)
        removeSynced(m_backup);
}

void RemittanceCommit::removeMarker()
{
    if (QFile::remove(m_marker))
        syncFolderOf(m_marker);
    m_lock.reset();
}

void RemittanceCommit::undo()
{
    try {
        db::Transaction t(m_c);
        settlePending(m_c, m_lock.get());
    } catch (const db::DbError &) {
        // Left to the marker: the window settles it when it next opens.
    }
    m_lock.reset();
}

} // namespace bank

#include "bank/RemittanceRecovery.h"

#include "bank/BankRuns.h"
#include "bank/Remittance.h"
#include "platform/db/DatabaseFile.h"
#include "platform/db/WholeFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <QUuid>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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

bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// Renames over an existing file in one step (QFile::rename never replaces).
// On failure errno says why.
bool renameOver(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0
           && syncFolderOf(to);
}

bool removeSynced(const QString &file)
{
    return ::unlink(QFile::encodeName(file).constData()) == 0 && syncFolderOf(file);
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

// What stands under a name, seen without following a link and without
// opening it: a FIFO or a device is never opened, so nothing waits on one.
struct Visto
{
    enum Tipo { Ausente, Comum, Atalho, Pasta, Especial, Ilegivel };
    Tipo tipo = Ausente;
    struct stat st = {};
    int erro = 0;
};
Visto olha(const QString &nome)
{
    Visto v;
    if (::lstat(QFile::encodeName(nome).constData(), &v.st) != 0) {
        v.erro = errno;
        v.tipo = v.erro == ENOENT || v.erro == ENOTDIR ? Visto::Ausente : Visto::Ilegivel;
    } else if (S_ISREG(v.st.st_mode)) {
        v.tipo = Visto::Comum;
    } else if (S_ISLNK(v.st.st_mode)) {
        v.tipo = Visto::Atalho;
    } else if (S_ISDIR(v.st.st_mode)) {
        v.tipo = Visto::Pasta;
    } else {
        v.tipo = Visto::Especial;
    }
    return v;
}

// A plain file opened for reading, the very one lstat saw: never through a
// link, and O_NONBLOCK so that a FIFO put there meanwhile does not hold the
// open; -1 for anything else.
int abreComum(const QString &nome)
{
    const Visto v = olha(nome);
    if (v.tipo != Visto::Comum) {
        errno = v.erro ? v.erro : EINVAL;
        return -1;
    }
    db::atWholeFileStep(db::WholeFileStep::Opening, nome);
    const int fd =
        ::open(QFile::encodeName(nome).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat aberto;
    if (::fstat(fd, &aberto) != 0 || !S_ISREG(aberto.st_mode) || aberto.st_dev != v.st.st_dev
        || aberto.st_ino != v.st.st_ino) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// The bytes of an open plain file from its start, up to maximo + 1 (so a
// longer file is seen as longer); empty on a read error.
std::optional<QByteArray> leDoInicio(int fd, qint64 maximo)
{
    QByteArray bytes(maximo + 1, Qt::Uninitialized);
    qint64 lidos = 0;
    while (lidos < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + lidos, size_t(bytes.size() - lidos), lidos);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        lidos += n;
    }
    bytes.truncate(lidos);
    return bytes;
}

// A small plain file read whole, never opening anything else.
std::optional<QByteArray> leComum(const QString &nome, qint64 maximo)
{
    const int fd = abreComum(nome);
    if (fd < 0)
        return std::nullopt;
    const std::optional<QByteArray> bytes = leDoInicio(fd, maximo);
    ::close(fd);
    return bytes;
}

// Who may use a file the run makes new, given through its descriptor before
// its first byte (the file made private): 0, or the errno refused.
int daAcesso(int fd, const QString &nome)
{
    db::atWholeFileStep(db::WholeFileStep::Created, nome);
    return db::giveAccess(fd, db::accessOfNew(nome));
}

// A new small file, made here or not at all, and on the disk before this
// returns (file and folder). On failure errno says why.
bool criaExclusivo(const QString &nome, const QByteArray &bytes)
{
    const int fd = db::createPrivateFile(nome);
    if (fd < 0)
        return false;
    int erro = daAcesso(fd, nome);
    bool ok = erro == 0;
    if (ok) {
        db::atWholeFileStep(db::WholeFileStep::Write, nome);
        ok = writeAll(fd, bytes.constData(), bytes.size()) && ::fsync(fd) == 0;
        erro = errno;
    }
    ::close(fd);
    if (ok) {
        ok = syncFolderOf(nome);
        erro = errno;
    }
    if (ok)
        return true;
    ::unlink(QFile::encodeName(nome).constData());
    errno = erro;
    return false;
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

namespace {

// The whole of an open plain file, from where it stands.
bool hashDoDescritor(ContentHash &h, int fd)
{
    QByteArray chunk(256 * 1024, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(fd, chunk.data(), size_t(chunk.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        h.add(chunk.constData(), n);
    }
}

} // namespace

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
// The earlier formats keep their fields, so their check sums still hold.
QJsonObject corpoDo(const RemittanceMarker &m)
{
    QJsonObject o{{QStringLiteral("versao"), m.version},
                  {QStringLiteral("id"), m.id},
                  {QStringLiteral("arquivo"), m.target},
                  {QStringLiteral("anterior"), jsonOf(m.previous)},
                  {QStringLiteral("novo"), jsonOf(m.fresh)}};
    if (m.version >= 3) {
        o.insert(QStringLiteral("estacao"), m.station);
        o.insert(QStringLiteral("pasta"), m.folder);
    }
    if (m.version >= 4) {
        o.insert(QStringLiteral("prova"), m.token);
        o.insert(QStringLiteral("banco"), m.database);
    }
    return o;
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
    m.station = o.value(QStringLiteral("estacao")).toString();
    m.folder = o.value(QStringLiteral("pasta")).toString();
    m.token = o.value(QStringLiteral("prova")).toString();
    m.database = o.value(QStringLiteral("banco")).toString();
    const QJsonValue anterior = o.value(QStringLiteral("anterior"));
    m.previous = contentOf(anterior);
    const std::optional<Content> novo = contentOf(o.value(QStringLiteral("novo")));
    const bool registraEstacao =
        (m.version == 3 || m.version == 4) && o.value(QStringLiteral("estacao")).isString()
        && QDir::isAbsolutePath(m.folder) && QDir::cleanPath(m.folder) == m.folder
        && (m.version == 3 || (isHex(m.token, 64) && QDir::isAbsolutePath(m.database)));
    const int campos = m.version == 4 ? 9 : m.version == 3 ? 7 : 5;
    if (o.size() != campos || !(m.version == 1 || m.version == 2 || registraEstacao)
        || !isHex(m.id, 32) || m.target.isEmpty() || !novo || (!anterior.isNull() && !m.previous))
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

QString RemittanceMarker::tokenName() const
{
    return target + u'.' + id + QStringLiteral(".prova");
}

QString pendingRemittanceMarker(const QString &databaseFile)
{
    return databaseFile + QStringLiteral("-remessa");
}

QString remittanceFileOf(const QString &databaseFile, const QString &name)
{
    return QDir::cleanPath(QFileInfo(databaseFile).absolutePath() + u'/' + name);
}

QString stationName()
{
    return QSysInfo::machineHostName();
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
                             alvo + u'.' + id + QStringLiteral(".anterior"),
                             alvo + u'.' + id + QStringLiteral(".prova")}) {
        if (db::isDatabaseFileOrJournal(n, database) || n == marker || n == gravacaoDo(marker)
            || QFileInfo(n).absolutePath() != pasta)
            return false;
    }
    return true;
}

// The marker's remittance name relative to the database's folder. A marker
// of the first format holds the absolute path the running station saw: it is
// taken only where that path lies in this station's folder of the database
// (or below it), as re-rooting it anywhere else could act on another
// folder's files.
std::optional<QString> relativoDo(const RemittanceMarker &m, const QString &database)
{
    if (m.version != 1)
        return m.target;
    const QString pasta = pastaDoBanco(database);
    const QString dentro = pasta.endsWith(u'/') ? pasta : pasta + u'/';
    if (!QDir::isAbsolutePath(m.target) || QDir::cleanPath(m.target) != m.target
        || !m.target.startsWith(dentro))
        return std::nullopt;
    return QDir(pasta).relativeFilePath(m.target);
}

// A name relative to the database's folder that leads out of it.
bool foraDaPasta(const QString &relativo)
{
    return relativo.startsWith(QStringLiteral("../"));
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

MarkerLockCall chamadaDeTrava =
    +[](int fd, int cmd, struct ::flock *l) { return ::fcntl(fd, cmd, l); };

// A lock of the open file itself (not of the process), so that two
// connections of one program exclude each other as two stations do; the same
// kind of lock the engine takes on the database file, so it holds wherever
// the database's own locks hold.
bool trava(int fd, short tipo)
{
    struct flock l = {};
    l.l_type = tipo;
    l.l_whence = SEEK_SET;
    return chamadaDeTrava(fd, F_OFD_SETLK, &l) == 0;
}

enum class Trava {
    Tomada,    // no run holds the marker: it stopped
    Viva,      // its run is alive
    Sumiu,     // the marker is gone (or another took its name meanwhile)
    NaoTomada, // the lock could not be tried: the marker is not acted on
    NaoArquivo // a folder, a link, a FIFO or a device stands under its name
};

} // namespace

MarkerLockCall replaceMarkerLockCall(MarkerLockCall call)
{
    return std::exchange(chamadaDeTrava, call);
}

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

// Why the lock could not be tried (NaoTomada): the system's error, and
// whether the marker could not even be opened.
struct FalhaDaTrava
{
    int erro = 0;
    bool abrindo = false;
};

Trava travaDoMarcador(const QString &marker, MarkerLock &lock, FalhaDaTrava *falha = nullptr,
                      Visto *outraCoisa = nullptr)
{
    // Seen before it is opened: a folder, a link, a FIFO or a device under
    // the name is told, never opened.
    const Visto visto = olha(marker);
    if (visto.tipo == Visto::Ausente)
        return Trava::Sumiu;
    if (visto.tipo != Visto::Comum && visto.tipo != Visto::Ilegivel) {
        if (outraCoisa)
            *outraCoisa = visto;
        return Trava::NaoArquivo;
    }
    const QByteArray nome = QFile::encodeName(marker);
    const int fd = ::open(nome.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int e = errno;
        if (falha)
            *falha = {e, true};
        return e == ENOENT ? Trava::Sumiu : Trava::NaoTomada;
    }
    // Put there between the look and the open: told the same way.
    struct stat aberto;
    if (::fstat(fd, &aberto) == 0 && !S_ISREG(aberto.st_mode)) {
        ::close(fd);
        if (outraCoisa)
            *outraCoisa = olha(marker);
        return Trava::NaoArquivo;
    }
    if (!trava(fd, F_RDLCK)) {
        const int e = errno;
        ::close(fd);
        if (falha)
            *falha = {e, false};
        return e == EAGAIN || e == EACCES ? Trava::Viva : Trava::NaoTomada;
    }
    // Removed by its run just before the lock was taken: it had ended.
    struct stat agora;
    if (::fstat(fd, &aberto) != 0 || ::lstat(nome.constData(), &agora) != 0
        || aberto.st_dev != agora.st_dev || aberto.st_ino != agora.st_ino) {
        ::close(fd);
        return Trava::Sumiu;
    }
    lock.fd = fd;
    return Trava::Tomada;
}

// What a failed lock or open of the marker means, in words.
QString causaDaTrava(const FalhaDaTrava &f)
{
    if (f.abrindo && (f.erro == EACCES || f.erro == EPERM))
        return QStringLiteral("o arquivo não pode ser lido nesta estação");
    if (!f.abrindo && f.erro != ENOLCK)
        return QStringLiteral("o sistema recusou a trava: %1").arg(db::systemCause(f.erro));
    return db::systemCause(f.erro);
}

// What stands under the marker's name that is not a plain file, in words.
QString oQueE(const Visto &v)
{
    switch (v.tipo) {
    case Visto::Atalho: return QStringLiteral("um atalho");
    case Visto::Pasta: return QStringLiteral("uma pasta");
    case Visto::Especial:
        return S_ISFIFO(v.st.st_mode) ? QStringLiteral("um FIFO (um canal)")
               : S_ISCHR(v.st.st_mode) || S_ISBLK(v.st.st_mode)
                   ? QStringLiteral("um dispositivo")
                   : QStringLiteral("um arquivo especial");
    default: return QStringLiteral("algo que não é um arquivo comum");
    }
}

// What the marker is, as one digest: its bytes, or, for what stands under
// its name instead, that very thing (moved whole by a rename, it keeps its
// digest). Setting a marker aside compares it with the one reported.
QByteArray resumoDosBytes(const std::optional<QByteArray> &bytes)
{
    if (!bytes)
        return hashOf("ilegivel");
    if (bytes->size() > MarcadorMaximo)
        return hashOf("grande");
    return hashOf("arquivo:" + *bytes);
}
QByteArray resumoDoQueEsta(const QString &nome, const Visto &v)
{
    QByteArray qual = QByteArray::number(int(v.tipo)) + ':'
                      + QByteArray::number(quint64(v.st.st_dev)) + ':'
                      + QByteArray::number(quint64(v.st.st_ino));
    if (v.tipo == Visto::Atalho) {
        char alvo[4096];
        const ssize_t n = ::readlink(QFile::encodeName(nome).constData(), alvo, sizeof alvo);
        if (n > 0)
            qual += ':' + QByteArray(alvo, int(n));
    }
    return hashOf("outra coisa:" + qual);
}
// The same digest of whatever stands under a name now (empty: nothing).
QByteArray resumoDoNome(const QString &nome)
{
    const Visto v = olha(nome);
    if (v.tipo == Visto::Ausente)
        return {};
    if (v.tipo == Visto::Comum || v.tipo == Visto::Ilegivel)
        return resumoDosBytes(leComum(nome, MarcadorMaximo));
    return resumoDoQueEsta(nome, v);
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
    const Visto v = olha(file);
    if (v.tipo == Visto::Ausente)
        return {true};
    if (v.tipo != Visto::Comum)
        return {};
    const bool talvezNovo = v.st.st_size == m.fresh.size;
    const bool talvezAnterior = m.previous && v.st.st_size == m.previous->size;
    if (!talvezNovo && !talvezAnterior)
        return {false, true};
    const int fd = abreComum(file);
    ContentHash h;
    const bool lido = fd >= 0 && hashDoDescritor(h, fd);
    if (fd >= 0)
        ::close(fd);
    if (!lido)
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

PendingRemittance naoConfere(const QString &marker, const QString &path,
                             PendingRemittance::Why why = PendingRemittance::Why::Unreadable)
{
    PendingRemittance p;
    p.outcome = PendingRemittance::Outcome::Unchecked;
    p.why = why;
    p.marker = marker;
    p.path = path;
    return p;
}

// What stands under the name of a run's token: None when it is the token
// holding the run's value.
PendingRemittance::Proof provaDe(const QString &nome, const QString &valor)
{
    using Proof = PendingRemittance::Proof;
    switch (olha(nome).tipo) {
    case Visto::Ausente: return Proof::Missing;
    case Visto::Atalho: return Proof::Link;
    case Visto::Pasta: return Proof::Folder;
    case Visto::Especial: return Proof::NotAFile;
    case Visto::Ilegivel: return Proof::Unreadable;
    case Visto::Comum: break;
    }
    const std::optional<QByteArray> bytes = leComum(nome, 1024);
    if (!bytes)
        return Proof::Unreadable;
    return *bytes == valor.toLatin1() ? Proof::None : Proof::OtherValue;
}

// A marker still being written never took effect: no file is touched before
// the marker has its name. The run's token, made just before, goes too when
// it is proven the run's (by its value); one this station cannot prove stays,
// holding a value no marker carries.
void descartaGravacao(const QString &marker, const QString &database)
{
    const QString gravando = gravacaoDo(marker);
    if (olha(gravando).tipo != Visto::Comum)
        return;
    if (const std::optional<QByteArray> bytes = leComum(gravando, MarcadorMaximo)) {
        const std::optional<RemittanceMarker> m = RemittanceMarker::fromJson(*bytes);
        if (m && m->version >= 4 && nomesConferem(m->target, m->id, database)) {
            const QString prova = remittanceFileOf(database, m->tokenName());
            if (provaDe(prova, m->token) == PendingRemittance::Proof::None)
                removeSynced(prova);
        }
    }
    QFile::remove(gravando);
}

// The database as the run's station opened it: recorded, or (the format
// before) found back from the folder it recorded when the remittance folder
// lay below the database's.
QString bancoDaRun(const RemittanceMarker &m, const QString &relativo, const QString &database)
{
    if (m.version >= 4)
        return m.database;
    const QString pasta = QFileInfo(relativo).path();
    if (m.version < 3 || pasta.startsWith(QStringLiteral("..")))
        return {};
    QString banco = m.folder;
    if (pasta != u".")
        for (int n = int(pasta.count(u'/')) + 1; n > 0; --n)
            banco = QFileInfo(banco).path();
    return QDir::cleanPath(banco + u'/' + QFileInfo(database).fileName());
}

struct Acerto
{
    bool viva = false; // the marker's run is alive: left alone, nothing said
    PendingRemittance pendente;
};

// Whether a stopped run's marks landed, from the database alone: by the
// run's identifier, never by the file it names. Empty: the file has no
// record of runs.
std::optional<bool> marcasDo(const db::Connection &c, const RemittanceMarker &m)
{
    const std::optional<Registro> registro = leRegistro(c);
    if (!registro)
        return std::nullopt;
    return registro->id == m.id;
}

// The settling, inside the caller's write transaction. The marker's lock is
// taken first (held: the caller's own run, which says whether it created its
// new file). Every file is looked at and the whole plan made before anything
// is touched; each step may find its work already done by an earlier attempt.
Acerto settlePending(db::Connection &c, const MarkerLock *propria, bool novoDaRun = true)
{
    const QString marker = pendingRemittanceMarker(c.path());
    descartaGravacao(marker, c.path());
    if (olha(marker).tipo == Visto::Ausente)
        return {};
    MarkerLock lock;
    if (!propria) {
        FalhaDaTrava falha;
        Visto outraCoisa;
        switch (travaDoMarcador(marker, lock, &falha, &outraCoisa)) {
        case Trava::Viva: return {true, {}};
        case Trava::Sumiu: return {};
        case Trava::NaoTomada: {
            PendingRemittance p = naoConfere(marker, {}, PendingRemittance::Why::LockFailed);
            p.cause = causaDaTrava(falha);
            return {false, p};
        }
        case Trava::NaoArquivo: {
            // Named and kept, never opened: a FIFO there would hold this
            // station inside the write transaction for good.
            PendingRemittance p = naoConfere(marker, {}, PendingRemittance::Why::NotAFile);
            p.cause = oQueE(outraCoisa);
            p.markerDigest = resumoDoQueEsta(marker, outraCoisa);
            return {false, p};
        }
        case Trava::Tomada: break;
        }
    }
    // Read through the descriptor that holds the lock, never by the name again.
    const std::optional<QByteArray> bytes =
        leDoInicio(propria ? propria->fd : lock.fd, MarcadorMaximo);
    const QByteArray resumo = resumoDosBytes(bytes);
    const auto recusa = [&](const QString &path, PendingRemittance::Why why) {
        PendingRemittance p = naoConfere(marker, path, why);
        p.markerDigest = resumo;
        return Acerto{false, p};
    };
    std::optional<RemittanceMarker> m;
    if (bytes && bytes->size() <= MarcadorMaximo)
        m = RemittanceMarker::fromJson(*bytes);
    if (!m)
        return recusa({}, PendingRemittance::Why::Unreadable);
    const std::optional<QString> relativo = relativoDo(*m, c.path());
    if (m->version == 1 && !relativo && QDir::isAbsolutePath(m->target)
        && QDir::cleanPath(m->target) == m->target) {
        // The first format outside this station's folder of the database:
        // its folder is the running station's, and that station is not told.
        Acerto a = recusa(m->target, PendingRemittance::Why::FolderNotProven);
        a.pendente.runFolder = QFileInfo(m->target).absolutePath();
        return a;
    }
    if (!relativo || !nomesConferem(*relativo, m->id, c.path()))
        return recusa(m->target, PendingRemittance::Why::Unreadable);
    RemittanceMarker aqui = *m;
    aqui.target = *relativo;
    const QString alvoNome = remittanceFileOf(c.path(), aqui.target);
    const QString novoNome = remittanceFileOf(c.path(), aqui.tempName());
    const QString anteriorNome = remittanceFileOf(c.path(), aqui.backupName());
    const QString provaNome = remittanceFileOf(c.path(), aqui.tokenName());
    const QString pastaAqui = QFileInfo(alvoNome).absolutePath();
    const auto naoProvada = [&](PendingRemittance::Proof prova) {
        Acerto a = recusa(alvoNome, PendingRemittance::Why::FolderNotProven);
        a.pendente.station = m->station;
        a.pendente.runFolder = m->version >= 3 ? m->folder : QString();
        a.pendente.runDatabase = bancoDaRun(*m, aqui.target, c.path());
        a.pendente.sameStationName = !m->station.isEmpty() && m->station == stationName();
        a.pendente.proof = prova;
        a.pendente.token = m->version >= 4 ? provaNome : QString();
        return a;
    };
    if (m->version >= 4) {
        // Whatever the folder's name, link or mount, and whatever the
        // stations are called, only the run's token proves it the run's.
        const PendingRemittance::Proof prova = QFileInfo(pastaAqui).isDir()
                                                   ? provaDe(provaNome, m->token)
                                                   : PendingRemittance::Proof::NoFolder;
        if (prova != PendingRemittance::Proof::None)
            return naoProvada(prova);
    } else if (foraDaPasta(aqui.target)
               && (m->version != 3 || m->station.isEmpty() || m->station != stationName()
                   || m->folder != pastaAqui)) {
        // Markers of the earlier formats: the database's folder and those
        // below it are taken as the run's at every station; outside it,
        // only the run's station under the path it saw.
        return naoProvada(PendingRemittance::Proof::None);
    }
    // A folder this station does not see is no proof that nothing happened.
    const QFileInfo pasta(pastaAqui);
    if (!pasta.isDir() || !pasta.isReadable() || !pasta.isExecutable()) {
        Acerto a = recusa(alvoNome, PendingRemittance::Why::FolderNotSeen);
        a.pendente.missingFolder = pasta.filePath();
        return a;
    }
    const std::optional<Registro> registro = leRegistro(c);
    if (!registro)
        return recusa(alvoNome, PendingRemittance::Why::Unreadable);
    const bool landed = registro->id == m->id;
    if (landed
        && (registro->arquivo != m->target || registro->tamanho != m->fresh.size
            || registro->hash.toLatin1() != m->fresh.hash))
        return recusa(alvoNome, PendingRemittance::Why::Unreadable);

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
            return recusa(alvoNome, PendingRemittance::Why::Unreadable);
        // Without a trace of the run under its names, the marker's word is
        // all there is: what stands there is not the run's to judge.
        const bool rastro = !novo.ausente || !anterior.ausente || alvo.novo || alvo.anterior;
        if (!rastro && !alvo.ausente)
            return recusa(alvoNome, PendingRemittance::Why::Unreadable);
        // The run made its new file exclusively under a name that carries
        // its identifier: whatever its size, it never reached the target. A
        // run that undoes itself knows whether it made it.
        retira(novoNome, novo, novo.arquivo && novoDaRun);
        if (m->previous) {
            if (anterior.anterior) {
                if (alvo.ausente || alvo.novo || alvo.anterior) {
                    passos << Passo{anteriorNome, alvoNome};
                } else {
                    r.targetNotOurs = true;
                    r.keptPrevious = anteriorNome;
                }
            } else if (!anterior.ausente) {
                // The previous file cannot be proven.
                return recusa(alvoNome, PendingRemittance::Why::Unreadable);
            } else if (alvo.anterior) {
                // Never set aside, or already back.
            } else if (alvo.ausente || alvo.novo) {
                // The previous file is gone.
                return recusa(alvoNome, PendingRemittance::Why::Unreadable);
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
        if (!ok) {
            // Kept for the next attempt, which finds the steps done so far.
            Acerto a = recusa(alvoNome, PendingRemittance::Why::FolderNotWritable);
            a.pendente.cause = db::systemCause(errno);
            a.pendente.missingFolder = pastaAqui;
            return a;
        }
    }
    // The token goes only after the marker: a marker is never left without
    // the token that proves its folder.
    if (QFile::remove(marker)) {
        syncFolderOf(marker);
        if (m->version >= 4)
            removeSynced(provaNome);
    }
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

namespace {

QString nativo(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The way out of a run that cannot be settled here, when what could settle
// it is gone for good.
const QString SaidaPelaJanela =
    QStringLiteral(" Se essa estação ou essa pasta não existir mais e o arquivo dessa geração "
                   "estiver perdido de vez, clique em \"Gerar Remessa\" e confirme a perda: o "
                   "controle é guardado à parte (não é apagado), nenhum arquivo nem recibo é "
                   "mexido, e as remessas voltam a ser geradas.");

// What this station found under the name of the run's token, in words.
QString provaEncontrada(const PendingRemittance &p)
{
    using Proof = PendingRemittance::Proof;
    switch (p.proof) {
    case Proof::Missing: return QStringLiteral("não existe");
    case Proof::OtherValue: return QStringLiteral("guarda outro valor, não o que a geração gravou");
    case Proof::Link: return QStringLiteral("é um atalho, não o arquivo que a geração gravou");
    case Proof::Folder: return QStringLiteral("é uma pasta, não o arquivo que a geração gravou");
    case Proof::NotAFile:
        return QStringLiteral("não é um arquivo comum, nem o que a geração gravou");
    case Proof::Unreadable: return QStringLiteral("não pôde ser lido nesta estação");
    case Proof::NoFolder:
        return QStringLiteral("não existe, porque a pasta não existe nesta estação");
    case Proof::None: break;
    }
    return {};
}

// A run whose folder this station cannot prove the run's: who can settle it,
// and what this station found.
QString naoProvadaAqui(const PendingRemittance &p, const QString &nome, const QString &aqui,
                       const QString &bloqueio)
{
    // What proves nothing here: no token of the run where it should be, or
    // (earlier formats) a folder outside the database's folder.
    const QString achado =
        p.proof == PendingRemittance::Proof::None
            ? QStringLiteral("Esta estação não tem como saber se a pasta que vê com esse nome "
                             "(%1) é a mesma, pois fica fora da pasta do banco de dados")
                  .arg(aqui)
            : QStringLiteral("Ela deixou nessa pasta o arquivo de prova %1, mas na pasta que esta "
                             "estação vê com esse nome (%2) esse arquivo %3: não está provado que "
                             "seja a mesma pasta")
                  .arg(QFileInfo(p.token).fileName(), aqui, provaEncontrada(p));
    const QString banco = QDir::cleanPath(p.marker.chopped(int(qstrlen("-remessa"))));
    const QString bancoAqui = nativo(banco);
    if (!p.sameStationName)
        return QStringLiteral("Uma geração de remessa do arquivo %1 foi interrompida na estação "
                              "%2, que o gravava na pasta %3. %4, por isso nada foi concluído "
                              "nem desfeito. Abra a janela do banco na estação %2, com a pasta %3 "
                              "acessível, para concluir ou desfazer a geração; %5")
            .arg(nome, p.station, nativo(p.runFolder), achado, bloqueio);
    if (!p.runDatabase.isEmpty() && p.runDatabase != banco)
        // This very station, maybe, with the database opened by another
        // path: the path the run used is what finds its folder again.
        return QStringLiteral("Uma geração de remessa do arquivo %1 foi interrompida numa "
                              "estação chamada %2, como esta, que abriu o banco de dados como %3 "
                              "e gravava o arquivo na pasta %4; esta estação abriu o banco de "
                              "dados como %5. %6, por isso nada foi concluído nem desfeito. Se a "
                              "geração foi feita nesta estação, abra o banco de dados pelo "
                              "caminho que ela usou (%3), com a pasta %4 acessível, para "
                              "concluir ou desfazer a geração; se foi em outra estação com o "
                              "mesmo nome, abra a janela do banco nela; %7")
            .arg(nome, p.station, nativo(p.runDatabase), nativo(p.runFolder), bancoAqui, achado,
                 bloqueio);
    return QStringLiteral("Uma geração de remessa do arquivo %1 foi interrompida numa estação "
                          "chamada %2, como esta, que o gravava na pasta %3. %4, por isso nada "
                          "foi concluído nem desfeito: o disco dessa pasta pode estar "
                          "desmontado ou trocado nesta estação, ou a geração foi feita em outra "
                          "estação com o mesmo nome. Monte o disco da pasta %3 nesta estação, ou "
                          "abra a janela do banco na outra estação chamada %2, para concluir ou "
                          "desfazer a geração; %5")
        .arg(nome, p.station, nativo(p.runFolder), achado, bloqueio);
}

QString mensagemNaoConferida(const PendingRemittance &p)
{
    using Why = PendingRemittance::Why;
    const QString arquivo = nativo(p.path);
    const QString controle = nativo(p.marker);
    const QString bloqueio = QStringLiteral("até lá o controle %1 fica guardado e não se gera "
                                            "outra remessa neste condomínio.")
                                 .arg(controle);
    switch (p.why) {
    case Why::LockFailed:
        return QStringLiteral("Uma geração de remessa deste condomínio foi interrompida ou está "
                              "em andamento em outra estação, e esta estação não conseguiu "
                              "travar o seu controle %1 (%2): sem a trava não se sabe qual das "
                              "duas, e nada foi concluído nem desfeito. Confira se a pasta do "
                              "banco de dados aceita travas de arquivo nesta estação (o "
                              "compartilhamento da rede e as permissões do arquivo), ou abra a "
                              "janela do banco numa estação em que a trava funcione, como a que "
                              "guarda a pasta; %3")
            .arg(controle, p.cause, bloqueio);
    case Why::FolderNotProven: {
        const QString nome = QFileInfo(p.path).fileName();
        const QString aqui = nativo(QFileInfo(p.path).absolutePath());
        if (!p.station.isEmpty())
            return naoProvadaAqui(p, nome, aqui, bloqueio) + SaidaPelaJanela;
        const QString onde = p.runFolder.isEmpty()
                                 ? QStringLiteral("fora da pasta do banco de dados (nesta "
                                                  "estação, a pasta %1)")
                                       .arg(aqui)
                                 : QStringLiteral("na pasta %1, fora da pasta do banco de dados "
                                                  "desta estação")
                                       .arg(nativo(p.runFolder));
        return QStringLiteral("Uma geração de remessa do arquivo %1 foi interrompida numa "
                              "estação que o gravava %2, e o seu controle, de uma versão "
                              "anterior do programa, não diz qual estação era; esta estação "
                              "não tem como saber se vê a mesma pasta, por isso nada foi "
                              "concluído nem desfeito e %3 Na estação que gerou essa remessa, "
                              "confira na pasta dela o arquivo %1 e os arquivos terminados em "
                              "\".novo\" e \".anterior\" ao lado dele, e os recibos marcados "
                              "como enviados; depois clique em \"Gerar Remessa\" e confirme, "
                              "para guardar o controle à parte (não é apagado) e voltar a gerar "
                              "remessas.")
            .arg(nome, onde, bloqueio);
    }
    case Why::FolderNotSeen:
        return QStringLiteral("Uma geração de remessa do arquivo %1 foi interrompida, e esta "
                              "estação não encontra ou não consegue ler a pasta %2; nada foi "
                              "concluído nem desfeito. Confira se essa pasta existe e se esta "
                              "estação pode lê-la (um disco ou pen drive desconectado, uma pasta "
                              "da rede fora do ar) e abra a janela do banco de novo para "
                              "concluir ou desfazer a geração; %3")
                   .arg(arquivo, nativo(p.missingFolder), bloqueio)
               + SaidaPelaJanela;
    case Why::FolderNotWritable:
        return QStringLiteral("Uma geração de remessa do arquivo %1 foi interrompida, e esta "
                              "estação não conseguiu concluí-la nem desfazê-la: %2 na pasta %3. "
                              "Dê a esta estação permissão de gravação nessa pasta, ou abra a "
                              "janela do banco numa estação que a tenha, para concluir ou "
                              "desfazer a geração; %4")
                   .arg(arquivo, p.cause, nativo(p.missingFolder), bloqueio)
               + SaidaPelaJanela;
    case Why::None:
    case Why::NotAFile:
    case Why::Unreadable: break;
    }
    const QString qual = p.path.isEmpty() ? QStringLiteral("O arquivo remessa que ela gravava")
                                          : QStringLiteral("O arquivo remessa %1").arg(arquivo);
    // Something else under the marker's name is named; nothing there was
    // opened or read.
    const QString outraCoisa = p.why == Why::NotAFile
                                   ? QStringLiteral(" No lugar do controle há %1, não um arquivo "
                                                    "comum; nada foi aberto nem lido ali.")
                                         .arg(p.cause)
                                   : QString();
    return QStringLiteral("Uma geração de remessa foi interrompida e o seu controle %1 não "
                          "pôde ser lido ou não confere; nada foi concluído nem desfeito.%3 "
                          "%2 pode não corresponder às marcas dos recibos enviados: confira "
                          "na pasta das remessas esse arquivo e os arquivos terminados em "
                          "\".novo\" e \".anterior\", e os recibos marcados como enviados, "
                          "antes de mandá-lo ao banco; só então clique em \"Gerar Remessa\" e "
                          "confirme, para guardar o controle à parte (não é apagado) e voltar "
                          "a gerar remessas.")
        .arg(controle, qual, outraCoisa);
}

} // namespace

QString pendingRemittanceMessage(const PendingRemittance &p)
{
    const QString arquivo = nativo(p.path);
    QString texto;
    switch (p.outcome) {
    case PendingRemittance::Outcome::None: return {};
    case PendingRemittance::Outcome::Unchecked: return mensagemNaoConferida(p);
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
                               .arg(nativo(p.keptPrevious));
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
            nomes << nativo(f);
        texto += QStringLiteral(" Ficaram na pasta, sem mudança, arquivos que não puderam ser "
                                "conferidos: %1.")
                     .arg(nomes.join(QStringLiteral(", ")));
    }
    return texto;
}

// ---- the way out when the run's station or folder is gone ---------------------

bool canSetPendingRemittanceAside(const PendingRemittance &p)
{
    // Without the marker's lock a live run cannot be told from a stopped one.
    return p.outcome == PendingRemittance::Outcome::Unchecked
           && p.why != PendingRemittance::Why::LockFailed && !p.markerDigest.isEmpty();
}

QString setAsideQuestion(const PendingRemittance &p)
{
    const QString qual = p.path.isEmpty()
                             ? QString()
                             : QStringLiteral(" do arquivo %1").arg(QFileInfo(p.path).fileName());
    return QStringLiteral("Confirma que a geração de remessa interrompida%1 não pode mais ser "
                          "concluída nem desfeita, porque a estação ou a pasta dela não existe "
                          "mais ou o arquivo dela se perdeu? Com Sim, o controle %2 é guardado "
                          "à parte, sem ser apagado, nenhum arquivo nem recibo é mexido, e as "
                          "remessas deste condomínio voltam a ser geradas.")
        .arg(qual, nativo(p.marker));
}

SetAside setPendingRemittanceAside(db::Connection &c, const PendingRemittance &reported)
{
    const QString marker = pendingRemittanceMarker(c.path());
    SetAside r;
    if (!canSetPendingRemittanceAside(reported))
        return r;
    // Under the write lock: no run writes its marker and no station settles
    // it meanwhile.
    db::Transaction t(c);
    MarkerLock lock;
    FalhaDaTrava falha;
    Visto outraCoisa;
    const Trava estado = travaDoMarcador(marker, lock, &falha, &outraCoisa);
    switch (estado) {
    case Trava::Sumiu: {
        // Set aside by another station that was answered first: the very
        // marker reported, kept under its new name.
        const QFileInfo mi(marker);
        for (const QString &nome :
             QDir(mi.absolutePath())
                 .entryList({mi.fileName() + QStringLiteral(".posto-de-lado-*")},
                            QDir::AllEntries | QDir::System | QDir::Hidden, QDir::Name)) {
            const QString guardado = mi.absolutePath() + u'/' + nome;
            if (resumoDoNome(guardado) == reported.markerDigest) {
                r.message = QStringLiteral("O controle %1 já foi guardado à parte como %2, em "
                                           "outra estação que confirmou a perda antes desta; "
                                           "nada mais foi mexido, e as remessas deste "
                                           "condomínio voltam a ser geradas.")
                                .arg(nativo(marker), nativo(guardado));
                return r;
            }
        }
        r.message = QStringLiteral("O controle %1 não existe mais: a geração interrompida já foi "
                                   "concluída ou desfeita em outra estação, e as remessas podem "
                                   "ser geradas.")
                        .arg(nativo(marker));
        return r;
    }
    case Trava::Viva:
        r.message = QStringLiteral("Uma geração de remessa deste condomínio está em andamento em "
                                   "outra estação; o controle %1 não foi mexido. Tente de novo "
                                   "quando ela terminar.")
                        .arg(nativo(marker));
        return r;
    case Trava::NaoTomada:
        r.message = QStringLiteral("Não foi possível travar o controle %1 (%2); ele não foi "
                                   "mexido.")
                        .arg(nativo(marker), causaDaTrava(falha));
        return r;
    case Trava::Tomada:
    case Trava::NaoArquivo: break;
    }
    // Checked again under the write lock: what was reported, and nothing
    // put in its place since (another stopped run's marker is refused).
    const std::optional<QByteArray> bytes =
        estado == Trava::Tomada ? leDoInicio(lock.fd, MarcadorMaximo) : std::nullopt;
    const QByteArray agora =
        estado == Trava::Tomada ? resumoDosBytes(bytes) : resumoDoQueEsta(marker, outraCoisa);
    if (agora != reported.markerDigest) {
        r.message = QStringLiteral("O controle %1 mudou desde o aviso (outra geração ou outra "
                                   "estação o alterou) e não foi mexido. Abra a janela do banco "
                                   "de novo para ver o que ele diz agora.")
                        .arg(nativo(marker));
        return r;
    }
    // Whether the run's marks landed, for the operator's next step.
    std::optional<bool> marcas;
    if (bytes)
        if (const auto m = RemittanceMarker::fromJson(*bytes))
            marcas = marcasDo(c, *m);
    const QString base = marker + QStringLiteral(".posto-de-lado-")
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString guardado = base;
    for (int n = 2; exists(guardado); ++n)
        guardado = base + u'-' + QString::number(n);
    if (std::rename(QFile::encodeName(marker).constData(), QFile::encodeName(guardado).constData())
        != 0) {
        r.message = QStringLiteral("Não foi possível guardar o controle %1 como %2: %3. Nada foi "
                                   "mudado.")
                        .arg(nativo(marker), nativo(guardado), db::systemCause(errno));
        return r;
    }
    syncFolderOf(guardado);
    r.done = true;
    r.keptAs = guardado;
    r.message = QStringLiteral("O controle %1 foi guardado como %2, e as remessas deste "
                               "condomínio voltam a ser geradas.")
                    .arg(nativo(marker), nativo(guardado));
    if (!marcas || !*marcas) {
        r.message += marcas ? QStringLiteral(" A geração interrompida não marcou nenhum recibo "
                                             "como enviado: os recibos dela entram na próxima "
                                             "remessa.")
                            : QStringLiteral(" Confira os recibos marcados como enviados antes "
                                             "da próxima remessa.");
    } else {
        r.message += QStringLiteral(" A geração interrompida marcou os seus recibos como "
                                    "enviados: se o arquivo dela não chegou ao banco, gere a "
                                    "remessa desses recibos de novo, marcando \"Incluir Recibos "
                                    "Já Emitidos Anteriormente\" na seleção.");
    }
    return r;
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
    // Where the run can be settled, for the operator; what proves its
    // folder is the token.
    m_m.station = stationName();
    m_m.folder = QFileInfo(m_target).absolutePath();
    m_m.database = QDir::cleanPath(QFileInfo(m_c.path()).absoluteFilePath());
    unsigned char valor[32];
    randombytes_buf(valor, sizeof valor);
    m_m.token = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(valor), sizeof valor).toHex());
    m_temp = remittanceFileOf(m_c.path(), m_m.tempName());
    m_backup = remittanceFileOf(m_c.path(), m_m.backupName());
    m_token = remittanceFileOf(m_c.path(), m_m.tokenName());
    return true;
}

std::optional<QString> RemittanceCommit::checkName(const QString &shownPath)
{
    if (const QString refused = db::refusedFileCause(m_target, &m_replaced); !refused.isEmpty())
        return db::cannotWrite(shownPath, refused);
    return std::nullopt;
}

bool RemittanceCommit::targetExists() const
{
    return exists(m_target);
}

namespace {
// The content of the file open on fd, which it closes.
std::optional<RemittanceMarker::Content> conteudoDe(int fd)
{
    ContentHash h;
    struct stat st;
    const bool lido = hashDoDescritor(h, fd) && ::fstat(fd, &st) == 0;
    ::close(fd);
    if (!lido)
        return std::nullopt;
    return RemittanceMarker::Content{qint64(st.st_size), h.hex()};
}
} // namespace

std::optional<RemittanceMarker::Content> remittanceFileContent(const QString &path)
{
    const int fd = abreComum(path);
    if (fd < 0)
        return std::nullopt;
    return conteudoDe(fd);
}

std::optional<QString> RemittanceCommit::keepPrevious(const QString &shownPath)
{
    // Opened only as a plain file: a FIFO there would hold the write lock.
    // What stood there instead is told as every route tells it, from one
    // look; a name changed between the look and the open (and back) is
    // looked at again.
    int fd = -1;
    int error = 0;
    QString cause;
    for (int attempt = 0; attempt < 3 && fd < 0 && cause.isEmpty(); ++attempt) {
        fd = abreComum(m_target);
        error = errno;
        if (fd < 0)
            cause = db::refusedFileCause(m_target);
    }
    if (fd < 0 && !cause.isEmpty())
        return db::cannotWrite(shownPath, cause);
    // Changed under the name at every look: another program is at it.
    if (fd < 0 && error == EINVAL)
        return db::cannotWrite(shownPath, db::systemCause(EBUSY));
    const QString naoLido = QStringLiteral("O arquivo remessa anterior %1 não pôde ser lido !")
                                .arg(QDir::toNativeSeparators(shownPath));
    if (fd < 0)
        return naoLido;
    m_m.previous = conteudoDe(fd);
    if (!m_m.previous)
        return naoLido;
    return std::nullopt;
}

bool RemittanceCommit::record()
{
    // The last run that landed: its token may have outlived its marker.
    if (const std::optional<Registro> antes = leRegistro(m_c);
        antes && isHex(antes->id, 32) && nomesConferem(antes->arquivo, antes->id, m_c.path())) {
        RemittanceMarker anterior;
        anterior.id = antes->id;
        anterior.target = antes->arquivo;
        m_previousToken = remittanceFileOf(m_c.path(), anterior.tokenName());
    }
    // Lands with the marks, or not at all: the recovery reads it back.
    return m_c.exec(GravaRegistro,
                    {m_m.id, m_m.target, m_m.fresh.size, QString::fromLatin1(m_m.fresh.hash)})
           == 1;
}

std::optional<QString> RemittanceCommit::writeMarker()
{
    const QString gravando = gravacaoDo(m_marker);
    const QByteArray bytes = m_m.toJson();
    const QString nomeVisto = QDir::toNativeSeparators(m_marker);
    const auto falhou = [&](const QString &texto) -> std::optional<QString> {
        const int erro = errno;
        if (m_lock && m_lock->fd >= 0)
            QFile::remove(gravando);
        m_lock.reset();
        return texto.arg(nomeVisto, db::systemCause(erro));
    };
    m_lock = std::make_unique<MarkerLock>();
    // Made here, new (a leftover of a stopped run went with its settling;
    // whatever else stands under the name is refused, never written
    // through), private, and given who may use it before its first byte.
    m_lock->fd = db::createPrivateFile(gravando, true);
    if (const int erro = m_lock->fd < 0 ? errno : daAcesso(m_lock->fd, gravando)) {
        errno = erro;
        return falhou(QStringLiteral("Não foi possível criar o arquivo de controle %1 ao lado do "
                                     "banco de dados: %2; nada foi gerado !"));
    }
    db::atWholeFileStep(db::WholeFileStep::Write, gravando);
    if (!writeAll(m_lock->fd, bytes.constData(), bytes.size()) || ::fsync(m_lock->fd) != 0)
        return falhou(QStringLiteral("Não foi possível gravar o arquivo de controle %1 ao lado "
                                     "do banco de dados: %2; nada foi gerado !"));
    // Locked before it takes the marker's name, so no station ever sees the
    // marker of a live run unlocked.
    if (!trava(m_lock->fd, F_WRLCK)) {
        const FalhaDaTrava falha{errno, false};
        QFile::remove(gravando);
        m_lock.reset();
        const QString causa = causaDaTrava(falha);
        return QStringLiteral("Não foi possível travar o arquivo de controle %1 ao lado do banco "
                              "de dados (%2): sem a trava, outra estação poderia tomar esta "
                              "geração por interrompida. Nada foi gerado; confira se a pasta do "
                              "banco de dados aceita travas de arquivo nesta estação !")
            .arg(nomeVisto, causa);
    }
    // The token, before the marker takes its name: no marker of this format
    // is ever seen without it. Made here or not at all.
    if (!criaExclusivo(m_token, m_m.token.toLatin1())) {
        const int erro = errno;
        QFile::remove(gravando);
        m_lock.reset();
        return QStringLiteral("Não foi possível criar o arquivo de prova %1 na pasta do arquivo "
                              "remessa: %2; nada foi gerado !")
            .arg(QDir::toNativeSeparators(m_token), db::systemCause(erro));
    }
    if (!renameOver(gravando, m_marker)) {
        const int erro = errno;
        removeSynced(m_token);
        errno = erro;
        return falhou(QStringLiteral("Não foi possível dar ao arquivo de controle o nome %1 ao "
                                     "lado do banco de dados: %2; nada foi gerado !"));
    }
    return std::nullopt;
}

std::optional<QString> RemittanceCommit::writeNew(const QStringList &records,
                                                  const QString &shownPath)
{
    // Created here or not at all: a file, link or folder already under the
    // name is never written over, and never taken as the run's. Every write
    // and the sync checked: a buffer that took the bytes proves nothing.
    // Private from its first instant, and given who may read the file it
    // replaces before its first byte.
    m_new = std::make_unique<db::PartialFile>();
    db::PartialFile &file = *m_new;
    if (!file.create(m_temp, 0666, m_replaced)) {
        const int erro = file.systemError();
        if (erro == EEXIST)
            return QStringLiteral("Já existe na pasta do arquivo remessa %1 um arquivo com o nome "
                                  "%2, que esta geração usaria; ele foi deixado como está e nada "
                                  "foi gerado !")
                .arg(QDir::toNativeSeparators(shownPath), QDir::toNativeSeparators(m_temp));
        return QStringLiteral("Não foi possível gravar o arquivo remessa %1: %2 !")
            .arg(QDir::toNativeSeparators(shownPath), db::systemCause(erro));
    }
    m_newCreated = true;
    if (file.systemError())
        return QStringLiteral("Não foi possível gravar o arquivo remessa %1: %2 !")
            .arg(QDir::toNativeSeparators(shownPath), db::systemCause(file.systemError()));
    encodeRemittance(records,
                     [&file](QByteArrayView piece) { file.write(piece.data(), piece.size()); });
    errno = 0;
    // Kept open: the name is checked against it when it takes its place.
    if (file.sync() && syncFolderOf(m_temp))
        return std::nullopt;
    return QStringLiteral("Não foi possível gravar o arquivo remessa %1: %2 !")
        .arg(QDir::toNativeSeparators(shownPath),
             db::systemCause(file.systemError() ? file.systemError() : errno));
}

bool RemittanceCommit::setOldAside()
{
    // Looked at again just before it is moved: only a plain file this user
    // may write is set aside to be replaced.
    m_cause = db::refusedFileCause(m_target);
    if (!m_cause.isEmpty())
        return false;
    const bool ok = renameOver(m_target, m_backup);
    m_errno = errno;
    return ok;
}

bool RemittanceCommit::putNewInPlace()
{
    // The previous file was set aside: what took the name meanwhile is
    // replaced only when it is a plain file this user may write.
    m_cause = db::refusedFileCause(m_target);
    if (!m_cause.isEmpty())
        return false;
    // The new file must still be under its own name (another account of the
    // folder's group may have put a file of its own, a link or a pipe
    // there): nothing else ever takes the remittance file's name.
    const int fd = m_new ? m_new->descriptor() : -1;
    if (!db::leadsTo(m_temp, fd)) {
        m_cause = db::swappedMeanwhile();
        return false;
    }
    db::atWholeFileStep(db::WholeFileStep::Taking, m_temp);
    if (!renameOver(m_temp, m_target)) {
        m_errno = errno;
        return false;
    }
    // Told written only when the name leads to the very file written, with
    // its bytes.
    if (!db::leadsTo(m_target, fd) || !m_new->holdsWritten()) {
        m_cause = db::swappedMeanwhile();
        return false;
    }
    m_new->finish();
    return true;
}

QString RemittanceCommit::lastCause() const
{
    return m_cause.isEmpty() ? db::systemCause(m_errno) : m_cause;
}

void RemittanceCommit::removeBackup()
{
    if (m_m.previous)
        removeSynced(m_backup);
}

void RemittanceCommit::removeMarker(const std::function<void()> &betweenMarkerAndToken)
{
    // The token goes only after the marker, and stays when the marker does.
    if (QFile::remove(m_marker)) {
        syncFolderOf(m_marker);
        if (betweenMarkerAndToken)
            betweenMarkerAndToken();
        removeSynced(m_token);
        // The last landed run's token, left by a kill between its marker's
        // removal and its own: by its name, which only that run made, and
        // only as a token (a small file of 64 hex digits).
        if (!m_previousToken.isEmpty() && m_previousToken != m_token)
            if (const std::optional<QByteArray> b = leComum(m_previousToken, 64);
                b && isHex(QString::fromLatin1(*b), 64))
                removeSynced(m_previousToken);
    }
    m_lock.reset();
}

void RemittanceCommit::undo()
{
    try {
        db::Transaction t(m_c);
        settlePending(m_c, m_lock.get(), m_newCreated);
    } catch (const db::DbError &) {
        // Left to the marker: the window settles it when it next opens.
    }
    m_lock.reset();
}

} // namespace bank

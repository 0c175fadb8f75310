#include "bank/BankRuns.h"

#include "bank/BankFields.h"
#include "platform/db/Database.h"
#include "platform/db/DatabaseFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <optional>
#include <sodium.h>
#include <unistd.h>

namespace bank {

namespace {

// Every Recibos column with the unit's owner and tenant columns and its use,
// from which the slips name the payer the remittance registers.
const QString SelecaoColunas = QStringLiteral(
    "SELECT Aptos.codinterno, Aptos.Nome, Aptos.Enderecopro, Aptos.Numeropro, "
    "Aptos.Complementopro, Aptos.Bairropro, Aptos.Cidadepro, Aptos.Ufpro, Aptos.Ceppro, "
    "Aptos.Cpfpro, Aptos.tuso, Aptos.inquilino, Aptos.cpfinq, Aptos.enderecoinq, "
    "Aptos.numeroinq, Aptos.complementoinq, Aptos.bairroinq, Aptos.cidadeinq, Aptos.ufinq, "
    "Aptos.cepinq, Aptos.codigo AS CodUnidade, Recibos.* "
    "FROM Recibos LEFT JOIN Aptos ON Recibos.codap = Aptos.codigo");
const QString OrdemRecibo = QStringLiteral(" ORDER BY Recibos.codigo");
// What the runs read of each receipt: what they compute from, and what tells
// whether another station settled or sent it meanwhile (the columns of
// ReciboLido, in its order).
const QString ColunasDasRotinas =
    QStringLiteral("Recibos.codigo, Recibos.codap, Recibos.dvencto, Recibos.vtotal, "
                   "Recibos.situacao, Recibos.nrbco, Recibos.codbco, Recibos.demisbco, "
                   "Recibos.barrabco, Recibos.lindigbco");
const QString RecibosDasRotinas =
    QStringLiteral("SELECT ") + ColunasDasRotinas + QStringLiteral(" FROM Recibos");
// The same receipts read again, by a range of their numbers in one streaming
// read rather than one statement per receipt.
const QString RecibosNaFaixa = RecibosDasRotinas
                               + QStringLiteral(" WHERE Recibos.codigo >= ? AND "
                                                "Recibos.codigo <= ?");

// The codes and the payer they were written for (whose of the unit, and its
// name, document and address as they were), which every later slip names.
const QString UpdateRecibo =
    QStringLiteral("UPDATE Recibos SET demisbco = ?, barrabco = ?, lindigbco = ?, nrbco = ?, "
                   "codbco = ?, sacadobco = ?, sacadonomebco = ?, sacadodocbco = ?, "
                   "sacadoendbco = ?, sacadonumbco = ?, sacadocompbco = ?, sacadobairrobco = ?, "
                   "sacadocidadebco = ?, sacadoufbco = ?, sacadocepbco = ? WHERE codigo = ?");

// One receipt's codes with its payer (none: a receipt whose unit was not
// found keeps no payer, and its slips follow the unit's columns).
void gravaCodigos(db::Statement &update, const QString &data, const SlipCodes &codes,
                  const QString &bank, const QString &payerCode, const Payer *payer,
                  const QString &codigo)
{
    const std::array<QString, 9> p = payer ? keptPayerTexts(*payer) : std::array<QString, 9>{};
    update.execTexts({data, codes.barcode, codes.typeableLine, codes.nossoNumero, bank, payerCode,
                      p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], codigo});
}

const QString SemRegistros = QStringLiteral("Não há registros para esta condição !");

// The message names the receipt, unless it already does.
QString comRecibo(const QString &codigo, const QString &message)
{
    if (message.contains(codigo))
        return message;
    return QStringLiteral("Recibo %1: %2").arg(codigo, message);
}

// One receipt as a run reads it. Only the columns that decide are kept: what
// the codes are computed from (codap, dvencto, vtotal), the state, and the
// bank marks; a Null is told from an empty text.
struct ReciboLido
{
    enum Coluna {
        Codigo,
        Codap,
        Dvencto,
        Vtotal,
        Situacao,
        Nrbco,
        Codbco,
        Demisbco,
        Barrabco,
        Lindigbco,
        Colunas
    };
    QString codigo, codap, situacao;
    std::array<QString, 5> marcas; // nrbco to lindigbco
    QDate vencimento;
    Money valor;
    quint16 nulos = 0; // a bit per Coluna
};

// The position of every column of ReciboLido in a result, found by name once.
using Posicoes = std::array<int, ReciboLido::Colunas>;
Posicoes posicoes(const db::RowView &r)
{
    static const char *const nomes[] = {"codigo", "codap",  "dvencto",  "vtotal",   "situacao",
                                        "nrbco",  "codbco", "demisbco", "barrabco", "lindigbco"};
    Posicoes p{};
    for (int i = 0; i < ReciboLido::Colunas; ++i)
        p[i] = r.column(QString::fromLatin1(nomes[i]));
    return p;
}

quint16 nulosDe(const db::RowView &r, const Posicoes &p)
{
    quint16 n = 0;
    for (int i = 0; i < ReciboLido::Colunas; ++i)
        if (r.isNull(p[i]))
            n |= quint16(1u << i);
    return n;
}

// Kept in pieces that never move: a selection of thousands grows without
// copying what was read nor holding room it does not use.
using Lidos = std::deque<ReciboLido>;

// The receipts of the selection, in its order, read as they stream by.
Lidos leRecibos(db::Connection &c, const db::Query &selection)
{
    Lidos lidos;
    std::optional<Posicoes> p;
    QString buffer, situacao;
    c.each(selection.sql, selection.params, [&](const db::RowView &r) {
        if (!p)
            p = posicoes(r);
        ReciboLido &l = lidos.emplace_back();
        l.codigo = r.text((*p)[ReciboLido::Codigo]);
        l.codap = r.text((*p)[ReciboLido::Codap]);
        // Nearly every receipt has the state of the one before: shared.
        if (!r.isNull((*p)[ReciboLido::Situacao])) {
            const QStringView agora = r.text((*p)[ReciboLido::Situacao], buffer);
            if (situacao.isNull() || agora != situacao)
                situacao = agora.toString();
            l.situacao = situacao;
        }
        for (int i = 0; i < 5; ++i)
            l.marcas[i] = r.text((*p)[ReciboLido::Nrbco + i]);
        l.vencimento = r.date((*p)[ReciboLido::Dvencto]);
        l.valor = r.money((*p)[ReciboLido::Vtotal]);
        l.nulos = nulosDe(r, *p);
    });
    return lidos;
}

// Why a receipt read again inside the write transaction is no longer the one
// the run read first (empty when it still is). Only the columns that decide
// are compared, straight from the engine's row.
QString changeOf(const ReciboLido &first, const db::RowView &now, const Posicoes &p,
                 QString &buffer)
{
    const quint16 nulos = nulosDe(now, p);
    const auto nulo = [&](int i) { return (nulos ^ first.nulos) & (1u << i); };
    // A column Null then and now is the same; its text is not read.
    const auto texto = [&](int i) {
        return (nulos & (1u << i)) ? QStringView() : now.text(p[i], buffer);
    };
    if (nulo(ReciboLido::Situacao) || texto(ReciboLido::Situacao) != first.situacao)
        return now.text(p[ReciboLido::Situacao]).trimmed() == u"B" ? QStringLiteral("baixado")
                                                                   : QStringLiteral("reaberto");
    for (int i = 0; i < 5; ++i)
        if (nulo(ReciboLido::Nrbco + i) || texto(ReciboLido::Nrbco + i) != first.marcas[i])
            return QStringLiteral("enviado");
    if (nulo(ReciboLido::Codap) || nulo(ReciboLido::Dvencto) || nulo(ReciboLido::Vtotal)
        || texto(ReciboLido::Codap) != first.codap
        || now.date(p[ReciboLido::Dvencto]) != first.vencimento
        || now.money(p[ReciboLido::Vtotal]) != first.valor)
        return QStringLiteral("alterado");
    return {};
}

// The receipts read first, read again inside the caller's transaction: the
// indexes of those still as they were, and those another station changed.
struct Conferencia
{
    QList<int> kept;
    QList<LeftOut> leftOut;
};
Conferencia confereDeNovo(db::Connection &c, const Lidos &first)
{
    Conferencia r;
    if (first.empty())
        return r;
    const int n = int(first.size());
    QHash<QString, int> porCodigo;
    porCodigo.reserve(n);
    QString menor = first[0].codigo, maior = menor;
    for (int i = 0; i < n; ++i) {
        porCodigo.insert(first[i].codigo, i);
        menor = std::min(menor, first[i].codigo);
        maior = std::max(maior, first[i].codigo);
    }
    QList<QString> porque(n);
    QList<bool> visto(n, false);
    std::optional<Posicoes> p;
    QString codigo, buffer;
    c.each(RecibosNaFaixa, {menor, maior}, [&](const db::RowView &row) {
        if (!p)
            p = posicoes(row);
        row.text((*p)[ReciboLido::Codigo], codigo); // the buffer holds the number
        const auto achado = porCodigo.constFind(codigo);
        if (achado == porCodigo.constEnd())
            return;
        const int i = *achado;
        // Of two rows with one number, the first change found is told.
        if (porque[i].isEmpty())
            porque[i] = changeOf(first[i], row, *p, buffer);
        visto[i] = true;
    });
    for (int i = 0; i < n; ++i) {
        if (!visto[i])
            porque[i] = QStringLiteral("excluído");
        if (porque[i].isEmpty())
            r.kept << i;
        else
            r.leftOut << LeftOut{first[i].codigo, porque[i]};
    }
    return r;
}

} // namespace

Selecao selectionOf(const billing::ReceiptFilter &filter)
{
    const billing::ReceiptSelection s = filter.selection(QStringLiteral("Recibos"));
    return {{SelecaoColunas + s.where + OrdemRecibo, s.params},
            {RecibosDasRotinas + s.where + OrdemRecibo, s.params}};
}

Selecao singleReceipt(const QString &codigo)
{
    const QString where = QStringLiteral(" WHERE Recibos.codigo = ?");
    const db::Params params{bankfields::zeroFill(codigo, 6)};
    return {{SelecaoColunas + where + OrdemRecibo, params},
            {RecibosDasRotinas + where + OrdemRecibo, params}};
}

QString leftOutMessage(const QList<LeftOut> &leftOut, bool remittance)
{
    QStringList nomes;
    for (const LeftOut &l : leftOut)
        nomes << l.codigo + u' ' + l.what;
    const QString onde = remittance ? QStringLiteral("ficaram fora do arquivo remessa")
                                    : QStringLiteral("ficaram sem código de barras");
    return QStringLiteral("%1 recibo(s) mudaram em outra estação durante a geração e %2: %3.")
        .arg(leftOut.size())
        .arg(onde, nomes.join(QStringLiteral(", ")));
}

QString missingUnitMessage(const QString &unit)
{
    return QStringLiteral("O Apto %1  não foi localizado, geração abortada, verifique !").arg(unit);
}

bool isPlainFileName(const QString &name)
{
    return !name.trimmed().isEmpty() && !name.contains(u'/') && !name.contains(u'\\')
           && !name.contains(QStringLiteral("..")) && !name.contains(QChar(0));
}

std::variant<BarcodeRun, RunError> runBarcodes(db::Connection &c, const SlipBankParams &params,
                                               bool tenantChosen, const db::Query &selection,
                                               const QDate &generationDate,
                                               const std::function<void(RunStep)> &afterStep)
{
    // A stopped remittance run is settled whatever this run then finds to do;
    // one that cannot be checked is told, and does not hold the slips back.
    const PendingRemittance pendente = finishPendingRemittance(c);
    const Lidos lidos = leRecibos(c, selection);
    if (lidos.empty())
        return RunError{RunError::Kind::NoRows, SemRegistros, pendente};

    // The payer each unit's slips name, as the remittance would register it.
    struct Sacado
    {
        QString code;
        Payer payer;
    };
    QHash<QString, Sacado> payers;
    for (const db::Row &u : c.query(QStringLiteral("SELECT * FROM Aptos")))
        payers.insert(u.text(QStringLiteral("codigo")),
                      {registeredPayerCode(u, tenantChosen), registeredPayer(u, tenantChosen)});

    struct Item
    {
        QString codigo;
        SlipCodes codes;
        const Sacado *payer; // null: the unit was not found
    };
    QList<Item> items;
    items.reserve(qsizetype(lidos.size()));
    for (const ReciboLido &r : lidos) {
        const QString codigo = bankfields::zeroFill(r.codigo, 6);
        BankResult<SlipCodes> codes = slipCodes(params, SlipReceipt{codigo, r.vencimento, r.valor});
        if (!codes)
            return RunError{RunError::Kind::Refused, comRecibo(codigo, codes.error()), pendente};
        // The free field is not stored: its room goes back for the next receipt.
        codes.value().freeField = QString();
        const auto sacado = payers.constFind(r.codap);
        items.emplace_back(Item{r.codigo, std::move(codes.value()),
                                sacado == payers.constEnd() ? nullptr : &*sacado});
    }

    if (afterStep)
        afterStep(RunStep::Read);
    db::Transaction t(c);
    const Conferencia conferidos = confereDeNovo(c, lidos);
    db::Statement update(c, UpdateRecibo);
    const QString data = db::toStorage(generationDate).toString();
    for (const int i : conferidos.kept) {
        const Sacado *sacado = items[i].payer;
        gravaCodigos(update, data, items[i].codes, params.bank, sacado ? sacado->code : PayerOwner,
                     sacado ? &sacado->payer : nullptr, items[i].codigo);
    }
    t.commit();
    return BarcodeRun{int(conferidos.kept.size()), conferidos.leftOut, pendente};
}

namespace {

// ---- the disk steps of a remittance run ----------------------------------------

bool syncFolderOf(const QString &file)
{
    const QByteArray dir = QFile::encodeName(QFileInfo(file).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// Writes the bytes to a file and forces them to the disk.
bool writeSynced(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool ok = f.write(bytes) == bytes.size() && f.flush() && ::fsync(f.handle()) == 0;
    f.close();
    return ok;
}

// Writes the remittance records to a new file of the run's own and forces
// them to the disk (the records were checked before).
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
    return ok;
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

// The content hash of the run's files: BLAKE2b of 32 bytes, in hex. A run
// hashes its whole file; this one costs a third of SHA-256 here.
class Hash
{
public:
    Hash()
    {
        // Picks the fastest implementation for this processor; idempotent.
        static const bool ready = sodium_init() >= 0;
        Q_UNUSED(ready);
        crypto_generichash_init(&m_state, nullptr, 0, crypto_generichash_BYTES);
    }
    void add(const char *data, qint64 size)
    {
        crypto_generichash_update(&m_state, reinterpret_cast<const unsigned char *>(data),
                                  quint64(size));
    }
    // False when the file cannot be read to its end.
    bool add(QFile &f)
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
    QByteArray hex()
    {
        unsigned char out[crypto_generichash_BYTES];
        crypto_generichash_final(&m_state, out, sizeof out);
        return QByteArray(reinterpret_cast<const char *>(out), sizeof out).toHex();
    }

private:
    crypto_generichash_state m_state;
};

QByteArray hashOf(const QByteArray &bytes)
{
    Hash h;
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
    return QJsonObject{{QStringLiteral("versao"), 1},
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
    m.id = o.value(QStringLiteral("id")).toString();
    m.target = o.value(QStringLiteral("arquivo")).toString();
    const QJsonValue anterior = o.value(QStringLiteral("anterior"));
    m.previous = contentOf(anterior);
    const std::optional<Content> novo = contentOf(o.value(QStringLiteral("novo")));
    if (o.size() != 5 || o.value(QStringLiteral("versao")).toInteger() != 1 || !isHex(m.id, 32)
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

namespace {

// Whether the names of a run may be touched by it at all: an absolute,
// clean remittance name (".TXT", as every run writes), its temporary and
// backup files beside it, and none of them the database, its journal or the
// marker.
bool nomesConferem(const RemittanceMarker &m, const QString &database)
{
    const QFileInfo alvo(m.target);
    if (!QDir::isAbsolutePath(m.target) || QDir::cleanPath(m.target) != m.target
        || !isPlainFileName(alvo.fileName()) || !alvo.fileName().endsWith(u".TXT"))
        return false;
    const QString marker =
        QDir::cleanPath(QFileInfo(pendingRemittanceMarker(database)).absoluteFilePath());
    for (const QString &nome : {m.target, m.tempName(), m.backupName()}) {
        const QFileInfo fi(nome);
        if (db::isDatabaseFileOrJournal(nome, database) || nome == marker
            || nome == gravacaoDo(marker) || fi.absolutePath() != alvo.absolutePath())
            return false;
    }
    return true;
}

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

// What a file under one of the run's names holds, as far as the marker can
// prove it: nothing, the run's new file, the previous file, or something else
// (a link or a folder included: the run writes plain files only).
struct Conteudo
{
    bool ausente = false;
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
        return {};
    QFile f(file);
    Hash h;
    if (!f.open(QIODevice::ReadOnly) || !h.add(f))
        return {};
    const QByteArray hash = h.hex();
    return {false, talvezNovo && hash == m.fresh.hash, talvezAnterior && hash == m.previous->hash};
}

PendingRemittance naoConfere(const QString &marker, const QString &path)
{
    PendingRemittance p;
    p.outcome = PendingRemittance::Outcome::Unchecked;
    p.marker = marker;
    p.path = path;
    return p;
}

// finishPendingRemittance's work, inside the caller's write transaction.
// Every file is looked at and the whole plan made before anything is
// touched; each step may find its work already done by an earlier attempt.
PendingRemittance settlePending(db::Connection &c)
{
    const QString marker = pendingRemittanceMarker(c.path());
    // Never in effect: no file is touched before the marker has its name.
    if (QFileInfo(gravacaoDo(marker)).isFile())
        QFile::remove(gravacaoDo(marker));
    const QFileInfo mi(marker);
    if (!mi.exists() && !mi.isSymLink())
        return {};
    std::optional<RemittanceMarker> m;
    if (mi.isFile() && !mi.isSymLink() && mi.size() <= MarcadorMaximo) {
        QFile f(marker);
        if (f.open(QIODevice::ReadOnly))
            m = RemittanceMarker::fromJson(f.readAll());
    }
    if (!m)
        return naoConfere(marker, {});
    if (!nomesConferem(*m, c.path()))
        return naoConfere(marker, m->target);
    // Whether the marks landed, from the database alone.
    const std::optional<Registro> registro = leRegistro(c);
    if (!registro)
        return naoConfere(marker, m->target);
    const bool landed = registro->id == m->id;
    if (landed
        && (registro->arquivo != m->target || registro->tamanho != m->fresh.size
            || registro->hash.toLatin1() != m->fresh.hash))
        return naoConfere(marker, m->target);

    const QString alvoNome = m->target, novoNome = m->tempName(), anteriorNome = m->backupName();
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
        if (registro->arquivo == alvoNome && registro->tamanho == m->fresh.size
            && registro->hash.toLatin1() == m->fresh.hash)
            return naoConfere(marker, alvoNome);
        // Without a trace of the run under its names, the marker's word is
        // all there is: what stands there is not the run's to judge.
        const bool rastro = !novo.ausente || !anterior.ausente || alvo.novo || alvo.anterior;
        if (!rastro && !alvo.ausente)
            return naoConfere(marker, alvoNome);
        retira(novoNome, novo, novo.novo);
        if (m->previous) {
            if (anterior.anterior) {
                if (alvo.ausente || alvo.novo || alvo.anterior) {
                    passos << Passo{anteriorNome, alvoNome};
                } else {
                    r.targetNotOurs = true;
                    r.keptPrevious = anteriorNome;
                }
            } else if (!anterior.ausente) {
                return naoConfere(marker, alvoNome); // the previous file cannot be proven
            } else if (alvo.anterior) {
                // Never set aside, or already back.
            } else if (alvo.ausente || alvo.novo) {
                return naoConfere(marker, alvoNome); // the previous file is gone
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
    return r;
}

} // namespace

PendingRemittance finishPendingRemittance(db::Connection &c)
{
    const QString marker = pendingRemittanceMarker(c.path());
    if (!exists(marker) && !exists(gravacaoDo(marker)))
        return {};
    // A run of another station holds this lock until its commit: it is
    // waited for, and its marker is gone by then.
    db::Transaction t(c);
    return settlePending(c);
}

QString pendingRemittanceMessage(const PendingRemittance &p)
{
    const QString arquivo = QDir::toNativeSeparators(p.path);
    QString texto;
    switch (p.outcome) {
    case PendingRemittance::Outcome::None: return {};
    case PendingRemittance::Outcome::Unchecked: {
        const QString controle = QDir::toNativeSeparators(p.marker);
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

std::variant<RemittanceRun, RunError> runRemittance(db::Connection &c,
                                                    const RemittanceParams &params,
                                                    bool tenantChosen, const db::Query &selection,
                                                    const QString &path, bool replaceAgreed,
                                                    const std::function<void(RunStep)> &afterStep)
{
    const auto step = [&afterStep](RunStep s) {
        if (afterStep)
            afterStep(s);
    };
    // A stopped run is settled whatever this one then finds to do; one that
    // cannot be checked keeps its marker, and no new run may take its place.
    PendingRemittance pendente = finishPendingRemittance(c);
    if (pendente.outcome == PendingRemittance::Outcome::Unchecked)
        return RunError{RunError::Kind::Refused, pendingRemittanceMessage(pendente), {}};
    if (!leRegistro(c))
        return RunError{RunError::Kind::Refused,
                        QStringLiteral("O banco de dados deste condomínio foi criado por uma "
                                       "versão anterior do sistema e não guarda o controle das "
                                       "remessas; peça ao administrador o ajuste de versão "
                                       "(menu Ajuda, Ajuste) antes de gerar a remessa !"),
                        pendente};

    const Lidos lidos = leRecibos(c, selection);
    if (lidos.empty())
        return RunError{RunError::Kind::NoRows, SemRegistros, pendente};

    // The units are few next to the receipts: each payer is read once,
    // looked up by the unit's code.
    QHash<QString, Payer> payers;
    QHash<QString, QString> unitPayerCodes;
    for (const db::Row &u : c.query(QStringLiteral("SELECT * FROM Aptos"))) {
        const QString unit = u.text(QStringLiteral("codigo"));
        payers.insert(unit, registeredPayer(u, tenantChosen));
        unitPayerCodes.insert(unit, registeredPayerCode(u, tenantChosen));
    }

    QList<RemittanceReceipt> receipts;
    receipts.reserve(lidos.size());
    QList<QString> payerCodes; // by receipt, in its order: the payer its record registers
    payerCodes.reserve(lidos.size());
    for (const ReciboLido &r : lidos) {
        const auto found = payers.constFind(r.codap);
        if (found == payers.constEnd())
            return RunError{RunError::Kind::MissingUnit, missingUnitMessage(r.codap), pendente};
        receipts.emplace_back(RemittanceReceipt{r.codigo, r.codap, r.vencimento, r.valor, *found});
        payerCodes << unitPayerCodes.value(r.codap);
    }
    // Header and trailer included, the sequence number has six digits.
    if (receipts.size() + 2 > 999'999)
        return RunError{RunError::Kind::Refused,
                        QStringLiteral("A remessa teria %1 registros, mais do que os 999999 que "
                                       "o arquivo numera; divida a seleção !")
                            .arg(receipts.size() + 2),
                        pendente};

    BankResult<RemittanceFile> file = buildRemittance(params, receipts);
    if (!file)
        return RunError{RunError::Kind::Refused, file.error(), pendente};
    step(RunStep::Read);

    std::optional<db::Transaction> t(std::in_place, c);
    // A run stopped since is settled before this one takes the marker.
    const PendingRemittance desde = settlePending(c);
    if (desde.outcome == PendingRemittance::Outcome::Unchecked)
        return RunError{RunError::Kind::Refused, pendingRemittanceMessage(desde), pendente};
    if (desde.outcome != PendingRemittance::Outcome::None)
        pendente = desde;
    const Conferencia conferidos = confereDeNovo(c, lidos);
    if (conferidos.kept.isEmpty())
        return RemittanceRun{0, {}, conferidos.leftOut, pendente};
    if (!conferidos.leftOut.isEmpty()) {
        // The file of the receipts that stay (Safra numbers them in order).
        QList<RemittanceReceipt> kept;
        QList<QString> keptPayers;
        for (const int i : conferidos.kept) {
            kept << receipts[i];
            keptPayers << payerCodes[i];
        }
        receipts = kept;
        payerCodes = keptPayers;
        file = buildRemittance(params, receipts);
        if (!file)
            return RunError{RunError::Kind::Refused, file.error(), pendente};
    }
    // Checked and hashed here, written to the disk after the marker.
    Hash conteudo;
    const BankResult<qint64> tamanho =
        encodeRemittance(file->records, [&conteudo](QByteArrayView piece) {
            conteudo.add(piece.data(), piece.size());
        });
    if (!tamanho)
        return RunError{RunError::Kind::Refused, tamanho.error(), pendente};
    const auto recusa = [&pendente](const QString &why) {
        return RunError{RunError::Kind::Refused, why, pendente};
    };

    RemittanceMarker m;
    m.id = QUuid::createUuid().toString(QUuid::Id128);
    m.target = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    m.fresh = {*tamanho, conteudo.hex()};
    if (!nomesConferem(m, c.path()))
        return recusa(QStringLiteral("O arquivo remessa não pode ser gravado como %1; escolha "
                                     "outro nome ou outra pasta !")
                          .arg(QDir::toNativeSeparators(path)));
    if (exists(m.target)) {
        if (!replaceAgreed)
            return recusa(QStringLiteral("O arquivo remessa %1 foi criado em outra estação "
                                         "durante a geração; nada foi gravado. Gere novamente !")
                              .arg(path));
        // The previous file is kept by its content until the marks land.
        QFile old(m.target);
        if (QFileInfo(m.target).isSymLink() || !QFileInfo(m.target).isFile()
            || !old.open(QIODevice::ReadOnly))
            return recusa(QStringLiteral("O arquivo remessa %1 não é um arquivo que possa ser "
                                         "substituído; escolha outro nome !")
                              .arg(QDir::toNativeSeparators(path)));
        Hash h;
        if (!h.add(old))
            return recusa(QStringLiteral("O arquivo remessa anterior %1 não pôde ser lido !")
                              .arg(QDir::toNativeSeparators(path)));
        m.previous = RemittanceMarker::Content{old.size(), h.hex()};
    }

    // The file holds one record per receipt, in their order.
    Q_ASSERT(file->receipts.size() == payerCodes.size());
    db::Statement update(c, UpdateRecibo);
    const QString data = db::toStorage(params.generationDate).toString();
    for (qsizetype i = 0; i < file->receipts.size(); ++i) {
        const RemittanceReceiptCodes &r = file->receipts[i];
        // The payer its record registers, as the record was built from it.
        gravaCodigos(update, data, r.codes, params.bank, payerCodes[i], &*receipts[i].payer,
                     r.codigo);
    }
    if (!file->lastNossoNumero.isEmpty())
        c.exec(QStringLiteral("UPDATE Parametros SET RitauNn = ? WHERE codigo = 1"),
               {file->lastNossoNumero});
    // Lands with the marks, or not at all: the recovery reads it back.
    if (c.exec(GravaRegistro, {m.id, m.target, m.fresh.size, QString::fromLatin1(m.fresh.hash)})
        != 1)
        return recusa(QStringLiteral("A linha de parâmetros do condomínio não foi encontrada; "
                                     "nada foi gerado !"));

    // From the marker on, a stop at any instant is settled by
    // finishPendingRemittance; a failure here is settled at once the same way.
    const QString marker = pendingRemittanceMarker(c.path());
    if (!writeSynced(gravacaoDo(marker), m.toJson()) || !renameOver(gravacaoDo(marker), marker)) {
        QFile::remove(gravacaoDo(marker));
        return recusa(QStringLiteral("Não foi possível gravar o arquivo %1 ao lado do banco de "
                                     "dados; nada foi gerado !")
                          .arg(QDir::toNativeSeparators(marker)));
    }
    step(RunStep::MarkerWritten);
    const bool tempLivre = !exists(m.tempName());
    const auto desfaz = [&](const QString &why) -> RunError {
        t.reset(); // the marks are rolled back first
        // A temporary file this run began and could not finish is its own.
        if (tempLivre && QFileInfo(m.tempName()).isFile())
            QFile::remove(m.tempName());
        try {
            finishPendingRemittance(c);
        } catch (const db::DbError &) {
            // Left to the marker: the window settles it when it next opens.
        }
        return recusa(why);
    };
    if (!writeRecords(m.tempName(), file->records) || !syncFolderOf(m.tempName()))
        return desfaz(QStringLiteral("Não foi possível gravar o arquivo remessa %1 !").arg(path));
    step(RunStep::TempWritten);
    if (m.previous) {
        if (!renameOver(m.target, m.backupName()))
            return desfaz(QStringLiteral("Não foi possível guardar o arquivo remessa anterior "
                                         "%1 !")
                              .arg(path));
        step(RunStep::OldSetAside);
    }
    if (!renameOver(m.tempName(), m.target))
        return desfaz(QStringLiteral("Não foi possível gravar o arquivo remessa %1 !").arg(path));
    step(RunStep::NewInPlace);
    step(RunStep::BeforeCommit);
    try {
        t->commit();
    } catch (const db::DbError &) {
        // Whether the marks landed is read back from the database: the
        // transaction is rolled back now, and the recovery then finds the
        // run's record or not.
        t.reset();
        try {
            finishPendingRemittance(c);
        } catch (const db::DbError &) {
            // Left to the marker: the window settles it when it next opens.
        }
        throw;
    }
    step(RunStep::Committed);
    if (m.previous)
        removeSynced(m.backupName());
    step(RunStep::OldRemoved);
    if (QFile::remove(marker))
        syncFolderOf(marker);
    return RemittanceRun{int(receipts.size()), file->lastNossoNumero, conferidos.leftOut, pendente};
}

} // namespace bank

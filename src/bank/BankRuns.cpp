#include "bank/BankRuns.h"

#include "bank/BankFields.h"
#include "platform/db/Database.h"
#include "platform/db/RowChanges.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>
#include <cstdio>
#include <fcntl.h>
#include <optional>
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
// whether another station settled or sent it meanwhile.
const QString RecibosDasRotinas = QStringLiteral(
    "SELECT Recibos.codigo, Recibos.codap, Recibos.dvencto, Recibos.vtotal, Recibos.situacao, "
    "Recibos.nrbco, Recibos.codbco, Recibos.demisbco, Recibos.barrabco, Recibos.lindigbco "
    "FROM Recibos");
const QString ReciboDasRotinas =
    QStringLiteral("SELECT codigo, codap, dvencto, vtotal, situacao, nrbco, codbco, demisbco, "
                   "barrabco, lindigbco FROM Recibos WHERE codigo = ?");
// The marks a run writes, as stored.
const QString MarcasDoRecibo = QStringLiteral(
    "SELECT demisbco, barrabco, lindigbco, nrbco, codbco FROM Recibos WHERE codigo = ?");

// The codes and the payer they were written for, which every later slip names.
const QString UpdateRecibo =
    QStringLiteral("UPDATE Recibos SET demisbco = ?, barrabco = ?, lindigbco = ?, nrbco = ?, "
                   "codbco = ?, sacadobco = ? WHERE codigo = ?");

const QString SemRegistros = QStringLiteral("Não há registros para esta condição !");

// The message names the receipt, unless it already does.
QString comRecibo(const QString &codigo, const QString &message)
{
    if (message.contains(codigo))
        return message;
    return QStringLiteral("Recibo %1: %2").arg(codigo, message);
}

// Why a receipt read again inside the write transaction is no longer the one
// the run read first (empty when it still is).
QString changeOf(const db::Row &first, const std::optional<db::Row> &now)
{
    if (!now)
        return QStringLiteral("excluído");
    if (!db::changedColumns(first, *now, {QStringLiteral("situacao")}).isEmpty())
        return now->text(QStringLiteral("situacao")).trimmed() == u"B" ? QStringLiteral("baixado")
                                                                       : QStringLiteral("reaberto");
    if (!db::changedColumns(first, *now,
                            {QStringLiteral("nrbco"), QStringLiteral("codbco"),
                             QStringLiteral("demisbco"), QStringLiteral("barrabco"),
                             QStringLiteral("lindigbco")})
             .isEmpty())
        return QStringLiteral("enviado");
    if (!db::changedColumns(first, *now).isEmpty())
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
Conferencia confereDeNovo(db::Connection &c, const db::Rows &first)
{
    Conferencia r;
    db::Statement again(c, ReciboDasRotinas);
    for (int i = 0; i < first.size(); ++i) {
        const QString why =
            changeOf(first[i], again.first({first[i].value(QStringLiteral("codigo"))}));
        if (why.isEmpty())
            r.kept << i;
        else
            r.leftOut << LeftOut{first[i].text(QStringLiteral("codigo")), why};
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
    const db::Rows rows = selection.run(c);
    if (rows.isEmpty())
        return RunError{RunError::Kind::NoRows, SemRegistros};

    // The payer each unit's slips name, as the remittance would register it.
    QHash<QString, QString> payers;
    if (tenantChosen)
        for (const db::Row &u : c.query(QStringLiteral("SELECT codigo, tuso FROM Aptos")))
            payers.insert(u.text(QStringLiteral("codigo")), registeredPayerCode(u, true));

    struct Item
    {
        QString codigo;
        SlipCodes codes;
        QString payer;
    };
    QList<Item> items;
    items.reserve(rows.size());
    for (const db::Row &r : rows) {
        const QString codigo = bankfields::zeroFill(r.text(QStringLiteral("codigo")), 6);
        const BankResult<SlipCodes> codes =
            slipCodes(params, SlipReceipt{codigo, r.date(QStringLiteral("dvencto")),
                                          r.money(QStringLiteral("vtotal"))});
        if (!codes)
            return RunError{RunError::Kind::Refused, comRecibo(codigo, codes.error())};
        items << Item{r.text(QStringLiteral("codigo")), *codes,
                      payers.value(r.text(QStringLiteral("codap")), PayerOwner)};
    }

    if (afterStep)
        afterStep(RunStep::Read);
    db::Transaction t(c);
    const Conferencia conferidos = confereDeNovo(c, rows);
    db::Statement update(c, UpdateRecibo);
    for (const int i : conferidos.kept)
        update.exec({generationDate, items[i].codes.barcode, items[i].codes.typeableLine,
                     items[i].codes.nossoNumero, params.bank, items[i].payer, items[i].codigo});
    t.commit();
    return BarcodeRun{int(conferidos.kept.size()), conferidos.leftOut};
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

// Writes the bytes to a new file and forces them to the disk.
bool writeSynced(const QString &file, const QByteArray &bytes)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool ok = f.write(bytes) == bytes.size() && f.flush() && ::fsync(f.handle()) == 0;
    f.close();
    return ok;
}

// Renames over an existing file in one step (QFile::rename never replaces).
bool renameOver(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0
           && syncFolderOf(to);
}

bool removeFile(const QString &file)
{
    return !QFileInfo::exists(file) || QFile::remove(file);
}

// A stored value as the marker keeps it.
QJsonValue jsonOf(const QVariant &v)
{
    return v.isNull() ? QJsonValue() : QJsonValue(v.toString());
}

QJsonArray marksOf(const db::Row &r)
{
    QJsonArray a;
    for (int i = 0; i < r.size(); ++i)
        a << jsonOf(r.value(i));
    return a;
}

// The run in progress, as its marker on disk tells it.
struct Pendente
{
    QString target; // the remittance file
    QString temp;   // the new file before it is put in place
    QString backup; // the previous file until the marks have landed
    bool hadOld = false;
    struct Marcas
    {
        QString codigo;
        QJsonArray before, after;
    };
    QList<Marcas> receipts;

    QByteArray toJson() const
    {
        QJsonArray rs;
        for (const Marcas &m : receipts)
            rs << QJsonObject{{QStringLiteral("codigo"), m.codigo},
                              {QStringLiteral("antes"), m.before},
                              {QStringLiteral("depois"), m.after}};
        return QJsonDocument(QJsonObject{{QStringLiteral("arquivo"), target},
                                         {QStringLiteral("novo"), temp},
                                         {QStringLiteral("anterior"), backup},
                                         {QStringLiteral("haviaAnterior"), hadOld},
                                         {QStringLiteral("recibos"), rs}})
            .toJson(QJsonDocument::Compact);
    }
    static std::optional<Pendente> fromJson(const QByteArray &bytes)
    {
        const QJsonDocument d = QJsonDocument::fromJson(bytes);
        if (!d.isObject())
            return std::nullopt;
        const QJsonObject o = d.object();
        Pendente p;
        p.target = o.value(QStringLiteral("arquivo")).toString();
        p.temp = o.value(QStringLiteral("novo")).toString();
        p.backup = o.value(QStringLiteral("anterior")).toString();
        p.hadOld = o.value(QStringLiteral("haviaAnterior")).toBool();
        if (p.target.isEmpty() || p.temp.isEmpty() || p.backup.isEmpty())
            return std::nullopt;
        for (const QJsonValue &v : o.value(QStringLiteral("recibos")).toArray()) {
            const QJsonObject r = v.toObject();
            p.receipts << Marcas{r.value(QStringLiteral("codigo")).toString(),
                                 r.value(QStringLiteral("antes")).toArray(),
                                 r.value(QStringLiteral("depois")).toArray()};
        }
        return p;
    }
};

// Whether the run's marks landed: the receipts hold the marks it wrote, not
// those they had before it. Receipts whose marks it did not change tell
// nothing; when none tells, the previous file is kept (its marks and the new
// ones are then the same).
bool marksLanded(db::Connection &c, const Pendente &p)
{
    db::Statement marcas(c, MarcasDoRecibo);
    int novas = 0, antigas = 0;
    for (const Pendente::Marcas &m : p.receipts) {
        if (m.before == m.after)
            continue;
        const auto now = marcas.first({m.codigo});
        if (!now)
            continue;
        const QJsonArray stored = marksOf(*now);
        if (stored == m.after)
            ++novas;
        else if (stored == m.before)
            ++antigas;
    }
    return novas > 0 && novas >= antigas;
}

// The new file stays (the marks landed) or the previous file comes back.
// Every step may find its work already done by an earlier attempt.
bool settle(const Pendente &p, bool landed)
{
    bool ok = true;
    if (landed) {
        if (QFileInfo::exists(p.temp))
            ok = renameOver(p.temp, p.target);
        ok = removeFile(p.backup) && ok;
    } else {
        if (QFileInfo::exists(p.backup)) {
            ok = renameOver(p.backup, p.target);
        } else if (!p.hadOld && !QFileInfo::exists(p.temp)) {
            // The new file had been put where no file was.
            ok = removeFile(p.target);
        }
        ok = removeFile(p.temp) && ok;
    }
    return ok;
}

void removeMarker(const QString &marker)
{
    if (QFile::remove(marker))
        syncFolderOf(marker);
}

} // namespace

QString pendingRemittanceMarker(const QString &databaseFile)
{
    return databaseFile + QStringLiteral("-remessa");
}

namespace {

// finishPendingRemittance's work, inside the caller's write transaction.
PendingRemittance settlePending(db::Connection &c)
{
    const QString marker = pendingRemittanceMarker(c.path());
    QFile f(marker);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const std::optional<Pendente> p = Pendente::fromJson(f.readAll());
    f.close();
    if (!p) {
        // Written only in part: the run stopped before it touched any file.
        removeMarker(marker);
        return {};
    }
    const bool landed = marksLanded(c, *p);
    if (!settle(*p, landed))
        throw db::DbError(QStringLiteral("A geração de remessa interrompida do arquivo %1 não "
                                         "pôde ser concluída nem desfeita; verifique a pasta "
                                         "do arquivo e o arquivo %2 !")
                              .arg(p->target, marker));
    removeMarker(marker);
    return {landed ? PendingRemittance::Outcome::Finished : PendingRemittance::Outcome::Undone,
            p->target};
}

} // namespace

PendingRemittance finishPendingRemittance(db::Connection &c)
{
    if (!QFileInfo::exists(pendingRemittanceMarker(c.path())))
        return {};
    // A run of another station holds this lock until its commit: it is
    // waited for, and its marker is gone by then.
    db::Transaction t(c);
    return settlePending(c);
}

QString pendingRemittanceMessage(const PendingRemittance &p)
{
    switch (p.outcome) {
    case PendingRemittance::Outcome::Finished:
        return QStringLiteral("Uma geração de remessa interrompida foi concluída: o arquivo %1 e "
                              "os recibos marcados como enviados conferem.")
            .arg(QDir::toNativeSeparators(p.path));
    case PendingRemittance::Outcome::Undone:
        return QStringLiteral("Uma geração de remessa interrompida foi desfeita: nenhum recibo "
                              "foi marcado e o arquivo anterior %1 foi mantido.")
            .arg(QDir::toNativeSeparators(p.path));
    case PendingRemittance::Outcome::None: break;
    }
    return {};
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
    const db::Rows rows = selection.run(c);
    if (rows.isEmpty())
        return RunError{RunError::Kind::NoRows, SemRegistros};

    // The units are few next to the receipts: read once, looked up by code.
    QHash<QString, db::Row> units;
    for (const db::Row &u : c.query(QStringLiteral("SELECT * FROM Aptos")))
        units.insert(u.text(QStringLiteral("codigo")), u);

    QList<RemittanceReceipt> receipts;
    receipts.reserve(rows.size());
    QHash<QString, QString> payers; // by receipt: the payer its record registers
    for (const db::Row &r : rows) {
        const QString unit = r.text(QStringLiteral("codap"));
        const auto found = units.constFind(unit);
        if (found == units.constEnd())
            return RunError{RunError::Kind::MissingUnit, missingUnitMessage(unit)};
        receipts << RemittanceReceipt{
            r.text(QStringLiteral("codigo")), unit, r.date(QStringLiteral("dvencto")),
            r.money(QStringLiteral("vtotal")), registeredPayer(*found, tenantChosen)};
        payers.insert(bankfields::zeroFill(r.text(QStringLiteral("codigo")), 6),
                      registeredPayerCode(*found, tenantChosen));
    }
    // Header and trailer included, the sequence number has six digits.
    if (receipts.size() + 2 > 999'999)
        return RunError{RunError::Kind::Refused,
                        QStringLiteral("A remessa teria %1 registros, mais do que os 999999 que "
                                       "o arquivo numera; divida a seleção !")
                            .arg(receipts.size() + 2)};

    BankResult<RemittanceFile> file = buildRemittance(params, receipts);
    if (!file)
        return RunError{RunError::Kind::Refused, file.error()};
    step(RunStep::Read);

    std::optional<db::Transaction> t(std::in_place, c);
    // A run that stopped part-way is settled before this one takes its marker.
    settlePending(c);
    const Conferencia conferidos = confereDeNovo(c, rows);
    if (conferidos.kept.isEmpty())
        return RemittanceRun{0, {}, conferidos.leftOut};
    if (!conferidos.leftOut.isEmpty()) {
        // The file of the receipts that stay (Safra numbers them in order).
        QList<RemittanceReceipt> kept;
        for (const int i : conferidos.kept)
            kept << receipts[i];
        receipts = kept;
        file = buildRemittance(params, receipts);
        if (!file)
            return RunError{RunError::Kind::Refused, file.error()};
    }
    const BankResult<QByteArray> bytes = encodeRemittance(file->records);
    if (!bytes)
        return RunError{RunError::Kind::Refused, bytes.error()};

    const QString id = QUuid::createUuid().toString(QUuid::Id128).left(12);
    Pendente p;
    p.target = QFileInfo(path).absoluteFilePath();
    p.temp = p.target + u'.' + id + QStringLiteral(".novo");
    p.backup = p.target + u'.' + id + QStringLiteral(".anterior");
    p.hadOld = QFileInfo::exists(p.target);
    if (p.hadOld && !replaceAgreed)
        return RunError{RunError::Kind::Refused,
                        QStringLiteral("O arquivo remessa %1 foi criado em outra estação durante "
                                       "a geração; nada foi gravado. Gere novamente !")
                            .arg(path)};

    db::Statement marcas(c, MarcasDoRecibo);
    db::Statement update(c, UpdateRecibo);
    for (const RemittanceReceiptCodes &r : file->receipts) {
        Pendente::Marcas m{r.codigo, marksOf(*marcas.first({r.codigo})), {}};
        update.exec({params.generationDate, r.codes.barcode, r.codes.typeableLine,
                     r.codes.nossoNumero, params.bank, payers.value(r.codigo), r.codigo});
        m.after = marksOf(*marcas.first({r.codigo}));
        p.receipts << m;
    }
    if (!file->lastNossoNumero.isEmpty())
        c.exec(QStringLiteral("UPDATE Parametros SET RitauNn = ? WHERE codigo = 1"),
               {file->lastNossoNumero});

    // From the marker on, a stop at any instant is settled by
    // finishPendingRemittance; a failure here is settled at once the same way.
    const QString marker = pendingRemittanceMarker(c.path());
    const auto desfaz = [&](const QString &why) -> RunError {
        t.reset(); // the marks are rolled back first
        settle(p, false);
        removeMarker(marker);
        return RunError{RunError::Kind::Refused, why};
    };
    if (!writeSynced(marker, p.toJson()) || !syncFolderOf(marker)) {
        QFile::remove(marker);
        return RunError{RunError::Kind::Refused,
                        QStringLiteral("Não foi possível gravar o arquivo %1 ao lado do banco de "
                                       "dados; nada foi gerado !")
                            .arg(marker)};
    }
    if (!writeSynced(p.temp, *bytes) || !syncFolderOf(p.temp))
        return desfaz(QStringLiteral("Não foi possível gravar o arquivo remessa %1 !").arg(path));
    step(RunStep::TempWritten);
    if (p.hadOld) {
        if (!renameOver(p.target, p.backup))
            return desfaz(QStringLiteral("Não foi possível guardar o arquivo remessa anterior "
                                         "%1 !")
                              .arg(path));
        step(RunStep::OldSetAside);
    }
    if (!renameOver(p.temp, p.target))
        return desfaz(QStringLiteral("Não foi possível gravar o arquivo remessa %1 !").arg(path));
    step(RunStep::NewInPlace);
    step(RunStep::BeforeCommit);
    try {
        t->commit();
    } catch (const db::DbError &) {
        // The marks did not land (the transaction is still open, and is
        // rolled back now): the previous file comes back.
        t.reset();
        try {
            finishPendingRemittance(c);
        } catch (const db::DbError &) {
            // Left to the marker: the window settles it when it next opens.
        }
        throw;
    }
    step(RunStep::Committed);
    removeFile(p.backup);
    removeMarker(marker);
    return RemittanceRun{int(receipts.size()), file->lastNossoNumero, conferidos.leftOut};
}

} // namespace bank

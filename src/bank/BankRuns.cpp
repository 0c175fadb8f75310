#include "bank/BankRuns.h"

#include "bank/BankFields.h"
#include "platform/db/Database.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <optional>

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
const QString RecibosDasRotinas = QStringLiteral(
    "SELECT Recibos.codigo, Recibos.codap, Recibos.dvencto, Recibos.vtotal FROM Recibos");

const QString UpdateRecibo =
    QStringLiteral("UPDATE Recibos SET demisbco = ?, barrabco = ?, lindigbco = ?, nrbco = ?, "
                   "codbco = ? WHERE codigo = ?");

const QString SemRegistros = QStringLiteral("Não há registros para esta condição !");

// The message names the receipt, unless it already does.
QString comRecibo(const QString &codigo, const QString &message)
{
    if (message.contains(codigo))
        return message;
    return QStringLiteral("Recibo %1: %2").arg(codigo, message);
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
                                               const db::Query &selection,
                                               const QDate &generationDate)
{
    const db::Rows rows = selection.run(c);
    if (rows.isEmpty())
        return RunError{RunError::Kind::NoRows, SemRegistros};

    struct Item
    {
        QString codigo;
        SlipCodes codes;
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
        items << Item{r.text(QStringLiteral("codigo")), *codes};
    }

    db::Transaction t(c);
    db::Statement update(c, UpdateRecibo);
    for (const Item &i : items)
        update.exec({generationDate, i.codes.barcode, i.codes.typeableLine, i.codes.nossoNumero,
                     params.bank, i.codigo});
    t.commit();
    return BarcodeRun{int(items.size())};
}

std::variant<RemittanceRun, RunError> runRemittance(db::Connection &c,
                                                    const RemittanceParams &params,
                                                    bool tenantChosen, const db::Query &selection,
                                                    const QString &path)
{
    const db::Rows rows = selection.run(c);
    if (rows.isEmpty())
        return RunError{RunError::Kind::NoRows, SemRegistros};

    // The units are few next to the receipts: read once, looked up by code.
    QHash<QString, db::Row> units;
    for (const db::Row &u : c.query(QStringLiteral("SELECT * FROM Aptos")))
        units.insert(u.text(QStringLiteral("codigo")), u);

    QList<RemittanceReceipt> receipts;
    receipts.reserve(rows.size());
    for (const db::Row &r : rows) {
        const QString unit = r.text(QStringLiteral("codap"));
        const auto found = units.constFind(unit);
        if (found == units.constEnd())
            return RunError{RunError::Kind::MissingUnit, missingUnitMessage(unit)};
        receipts << RemittanceReceipt{
            r.text(QStringLiteral("codigo")), unit, r.date(QStringLiteral("dvencto")),
            r.money(QStringLiteral("vtotal")), registeredPayer(*found, tenantChosen)};
    }
    // Header and trailer included, the sequence number has six digits.
    if (receipts.size() + 2 > 999'999)
        return RunError{RunError::Kind::Refused,
                        QStringLiteral("A remessa teria %1 registros, mais do que os 999999 que "
                                       "o arquivo numera; divida a seleção !")
                            .arg(receipts.size() + 2)};

    const BankResult<RemittanceFile> file = buildRemittance(params, receipts);
    if (!file)
        return RunError{RunError::Kind::Refused, file.error()};

    db::Transaction t(c);
    db::Statement update(c, UpdateRecibo);
    for (const RemittanceReceiptCodes &r : file->receipts)
        update.exec({params.generationDate, r.codes.barcode, r.codes.typeableLine,
                     r.codes.nossoNumero, params.bank, r.codigo});
    if (!file->lastNossoNumero.isEmpty())
        c.exec(QStringLiteral("UPDATE Parametros SET RitauNn = ? WHERE codigo = 1"),
               {file->lastNossoNumero});

    // The file this run replaces, put back should the receipts fail to commit.
    std::optional<QByteArray> anterior;
    if (QFile old(path); old.exists() && old.open(QIODevice::ReadOnly))
        anterior = old.readAll();
    const BankResult<qint64> written = writeRemittanceFile(path, file->records);
    if (!written)
        return RunError{RunError::Kind::Refused, written.error()};
    try {
        t.commit();
    } catch (const db::DbError &) {
        // The receipts stay unmarked: the file must not claim them.
        if (anterior) {
            QSaveFile back(path);
            if (back.open(QIODevice::WriteOnly) && back.write(*anterior) == anterior->size())
                back.commit();
        } else {
            QFile::remove(path);
        }
        throw;
    }
    return RemittanceRun{int(receipts.size()), file->lastNossoNumero};
}

} // namespace bank

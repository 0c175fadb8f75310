/*
 * Builds the remittance file for the three remittance banks and decides which payer a receipt's
 * slip names. buildRemittance checks the bank and the receipt count, then asks remittanceHeader
 * for the first record. For each receipt it gets the codes from that bank's codes function and the
 * record from remittanceDetail, carrying the sequence number and, for Safra, the nosso número
 * counter; remittanceTrailer closes the file. Nothing is handed back until every record is made.
 * encodeRemittance turns the records into bytes through one reused stack buffer, and
 * writeRemittanceFile encodes everything before handing it to db::writeWholeFile.
 */
#include "bank/Remittance.h"

#include "bank/BankFields.h"
#include "bank/RemittanceSupport.h"
#include "platform/db/Database.h"
#include "platform/db/WholeFile.h"

using namespace remittance;

namespace {

// The single refusal for any bank outside the three, shared by the dispatchers and
// buildRemittance.
const QString NotRemittanceBank =
    QStringLiteral("Este Banco não utiliza Remessa ! Utilize a opção Gerar Barras");

} // namespace

bool isRemittanceBank(const QString &bank)
{
    // Exact comparison: a code with blanks, such as " 341", is not a remittance bank.
    return bank == u"341" || bank == u"422" || bank == u"151";
}

bool payerIsTenant(bool tenantChosen, const QString &tuso)
{
    // The trimmed use must be non-empty digits whose value is 2, so "2", "02" and " 002 " count
    // while "2a" does not; the empty check stands apart from allDigits.
    return tenantChosen && bankfields::allDigits(tuso.trimmed()) && !tuso.trimmed().isEmpty()
           && tuso.trimmed().toInt() == 2;
}

namespace {

Payer payerColumns(const db::Row &unit, bool tenant)
{
    const auto t = [&unit](const char *column) { return unit.text(QString::fromLatin1(column)); };
    // Both branches fill Payer by position, so the column order must follow the field order: name,
    // cpf, street, number, district, cep, city, state, complement.
    if (tenant)
        return Payer{t("inquilino"), t("cpfinq"),    t("enderecoinq"),
                     t("numeroinq"), t("bairroinq"), t("cepinq"),
                     t("cidadeinq"), t("ufinq"),     t("complementoinq")};
    return Payer{t("nome"),   t("cpfpro"),    t("enderecopro"), t("numeropro"),     t("bairropro"),
                 t("ceppro"), t("cidadepro"), t("ufpro"),       t("complementopro")};
}

} // namespace

Payer registeredPayer(const db::Row &unit, bool tenantChosen)
{
    return payerColumns(unit, payerIsTenant(tenantChosen, unit.text(QStringLiteral("tuso"))));
}

QString registeredPayerCode(const db::Row &unit, bool tenantChosen)
{
    // Same decision as registeredPayer, so the letter kept with the codes names the payer the
    // remittance registered.
    return payerIsTenant(tenantChosen, unit.text(QStringLiteral("tuso"))) ? PayerTenant
                                                                          : PayerOwner;
}

std::array<QString, 9> keptPayerTexts(const Payer &p)
{
    // A Null text becomes an empty, non-Null one. The order is KeptPayerColumns' order, with
    // complement fifth and cep last, not Payer's field order.
    const auto texto = [](const QString &t) { return t.isNull() ? QStringLiteral("") : t; };
    return {texto(p.name),     texto(p.cpf),  texto(p.street), texto(p.number), texto(p.complement),
            texto(p.district), texto(p.city), texto(p.state),  texto(p.cep)};
}

std::optional<Payer> keptPayer(const db::Row &receipt)
{
    std::array<QString, 9> t;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const QString column = QString::fromLatin1(KeptPayerColumns[i]);
        // All nine columns must exist. Only a Null name means no payer was kept; other Null
        // columns are read as text.
        if (!receipt.has(column) || (i == 0 && receipt.isNull(column)))
            return std::nullopt;
        t[i] = receipt.text(column);
    }
    // The indices follow KeptPayerColumns, so t[4] is the complement and t[5] the district; the
    // designated initializers stay in Payer's declaration order.
    return Payer{.name = t[0],
                 .cpf = t[1],
                 .street = t[2],
                 .number = t[3],
                 .district = t[5],
                 .cep = t[8],
                 .city = t[6],
                 .state = t[7],
                 .complement = t[4]};
}

Payer slipPayer(const db::Row &unit, const db::Row &receipt, bool tenantChosen)
{
    if (std::optional<Payer> kept = keptPayer(receipt))
        return *std::move(kept);
    const QString column = QStringLiteral("sacadobco");
    // Without the column the text stays Null and matches neither letter, so the current choice
    // decides.
    const QString recorded = receipt.has(column) ? receipt.text(column) : QString();
    if (recorded == PayerTenant || recorded == PayerOwner)
        return payerColumns(unit, recorded == PayerTenant);
    return registeredPayer(unit, tenantChosen);
}

BankResult<QString> remittanceHeader(const RemittanceParams &params)
{
    // Dispatch by exact bank code, with the same three codes isRemittanceBank accepts.
    if (params.bank == u"341")
        return itauHeader(params);
    if (params.bank == u"422")
        return safraHeader(params);
    if (params.bank == u"151")
        return nossaCaixaHeader(params);
    return BankError{NotRemittanceBank};
}

BankResult<QString> remittanceDetail(const RemittanceParams &params,
                                     const RemittanceReceipt &receipt, const SlipCodes &codes,
                                     int sequence)
{
    if (params.bank == u"341")
        return itauDetail(params, receipt, codes, sequence);
    if (params.bank == u"422")
        return safraDetail(params, receipt, codes, sequence);
    if (params.bank == u"151")
        return nossaCaixaDetail(params, receipt, codes, sequence);
    return BankError{NotRemittanceBank};
}

BankResult<QString> remittanceTrailer(int sequence)
{
    const BankResult<QString> seq = sequenceField(sequence);
    if (!seq)
        return seq;
    // One '9' and 393 blanks leave six columns for the sequence field to reach 400; a field of any
    // other width makes encodeRemittance refuse the record.
    return u'9' + QString(393, u' ') + *seq;
}

BankResult<RemittanceFile> buildRemittance(const RemittanceParams &params,
                                           const QList<RemittanceReceipt> &receipts)
{
    if (!isRemittanceBank(params.bank))
        return BankError{NotRemittanceBank};
    if (receipts.isEmpty())
        return BankError{QStringLiteral("Não há registros para esta condição !")};
    // The header and trailer add two records, and the trailer carries the largest sequence, so
    // receipts.size() + 2 must fit in six digits.
    if (receipts.size() + 2 > 999'999)
        return BankError{QStringLiteral("O arquivo remessa passaria de 999.999 registros, divida "
                                        "a seleção de recibos !")};

    RemittanceFile file;
    file.records.reserve(receipts.size() + 2);
    file.receipts.reserve(receipts.size());
    const BankResult<QString> header = remittanceHeader(params);
    if (!header)
        return BankError{header.error()};
    file.records << *header;

    // counter advances for every bank, but only Safra's codes read it.
    qint64 counter = 0;
    if (params.bank == u"422") {
        const BankResult<qint64> first =
            safraFirstCounter(params.lastNossoNumero, receipts.first().codigo);
        if (!first)
            return BankError{first.error()};
        counter = *first;
    }

    // Details start at 2, after the header's 000001; with three receipts they are 2, 3 and 4, and
    // the trailer is 5.
    int sequence = 2;
    for (const RemittanceReceipt &receipt : receipts) {
        // Starts as an error only because BankResult must hold something; each bank branch
        // replaces it.
        BankResult<SlipCodes> codes = BankError{};
        if (params.bank == u"341")
            codes = itauCodes(params, receipt);
        else if (params.bank == u"422")
            codes = safraCodes(params, receipt, counter);
        else
            codes = nossaCaixaCodes(params, receipt);
        // Every refusal returns before file leaves this function, so no partial file is handed
        // back.
        if (!codes)
            return BankError{codes.error()};
        const BankResult<QString> detail = remittanceDetail(params, receipt, *codes, sequence);
        if (!detail)
            return BankError{detail.error()};
        file.records << *detail;
        file.receipts << RemittanceReceiptCodes{bankfields::zeroFill(receipt.codigo, 6), *codes};
        ++sequence;
        ++counter;
    }
    if (params.bank == u"422")
        file.lastNossoNumero = QString::number(counter - 1).rightJustified(8, u'0');

    const BankResult<QString> trailer = remittanceTrailer(sequence);
    if (!trailer)
        return BankError{trailer.error()};
    file.records << *trailer;
    return file;
}

BankResult<qint64> encodeRemittance(const QStringList &records,
                                    const std::function<void(QByteArrayView)> &write)
{
    // One small buffer, reused: a file of ten thousand records is four
    // million characters, and a buffer of that size costs more to come by
    // than to fill.
    constexpr qsizetype Piece = 64 * 1024;
    char buffer[Piece];
    char *out = buffer;
    qint64 total = 0;
    for (qsizetype line = 0; line < records.size(); ++line) {
        const QString &record = records.at(line);
        if (record.size() != RemittanceRecordWidth)
            return BankError{QStringLiteral("A linha %1 do arquivo remessa tem %2 colunas em vez "
                                            "de 400, o arquivo não foi gravado !")
                                 .arg(line + 1)
                                 .arg(record.size())};
        // Flushes when the next record plus CR LF (402 bytes) would not fit, so every piece handed
        // to write ends on a line boundary.
        if (out + RemittanceRecordWidth + 2 > buffer + Piece) {
            write(QByteArrayView(buffer, out - buffer));
            total += out - buffer;
            out = buffer;
        }
        const char16_t *in = reinterpret_cast<const char16_t *>(record.constData());
        // Most records are printable ASCII throughout: checked and narrowed
        // in two plain loops the compiler runs over many characters at once.
        bool ascii = true;
        for (qsizetype i = 0; i < RemittanceRecordWidth; ++i)
            ascii &= char16_t(in[i] - 0x20) < 0x5F;
        if (ascii) {
            for (qsizetype i = 0; i < RemittanceRecordWidth; ++i)
                out[i] = char(in[i]);
            out += RemittanceRecordWidth;
            *out++ = '\r';
            *out++ = '\n';
            continue;
        }
        // The slower path can stop partway through a record; whatever of that record is already in
        // the buffer is never written, because the refusal returns before the next flush.
        for (qsizetype i = 0; i < RemittanceRecordWidth; ++i) {
            const char16_t u = in[i];
            if (u >= 0x20 && u < 0x7F) {
                *out++ = char(u);
                continue;
            }
            // Characters outside printable ASCII go through bankfields::cp1252Byte; a negative
            // answer is refused with the 1-based line and column and the code point in four hex
            // digits.
            const int b = bankfields::cp1252Byte(u);
            if (b < 0)
                return BankError{QStringLiteral("A linha %1, coluna %2, do arquivo remessa tem um "
                                                "caractere que o banco não aceita (U+%3), o "
                                                "arquivo não foi gravado !")
                                     .arg(line + 1)
                                     .arg(i + 1)
                                     .arg(uint(u), 4, 16, QChar(u'0'))};
            *out++ = char(b);
        }
        *out++ = '\r';
        *out++ = '\n';
    }
    // The last piece is handed over even when it is empty, as happens with no records.
    write(QByteArrayView(buffer, out - buffer));
    return total + (out - buffer);
}

BankResult<QByteArray> encodeRemittance(const QStringList &records)
{
    QByteArray bytes;
    // Each record takes 400 bytes plus CR LF, so the reserve is exact for an accepted list.
    bytes.reserve(records.size() * (RemittanceRecordWidth + 2));
    const BankResult<qint64> done =
        encodeRemittance(records, [&bytes](QByteArrayView piece) { bytes.append(piece); });
    // On refusal the pieces collected so far are dropped, so this overload answers with all the
    // bytes or an error.
    if (!done)
        return BankError{done.error()};
    return bytes;
}

BankResult<qint64> writeRemittanceFile(const QString &path, const QStringList &records)
{
    // Encoding finishes in memory before the disk is touched, so a refused record never leaves a
    // file.
    const BankResult<QByteArray> bytes = encodeRemittance(records);
    if (!bytes)
        return BankError{bytes.error()};
    QString error;
    if (!db::writeWholeFile(path, *bytes, &error))
        return BankError{error};
    // The byte count equals the number of records × 402.
    return qint64(bytes->size());
}

/*
 * Builds the fixed-width remittance records and reads and validates the values every remittance
 * bank shares. RecordBuilder appends each piece into one preallocated line, remembers the first
 * field whose width is wrong, and finish refuses the line or appends the sequence number and hands
 * the buffer over. commonFields checks the bank parameters and detailFields checks a receipt and
 * its payer, each stopping at the first refusal, with the receipt's messages prefixed by
 * receiptError. The payer helpers shape stored texts to their columns, and receiptSlip passes a
 * bank's free field to slipFromFreeField and sets the nosso número.
 */
#include "bank/RemittanceSupport.h"

#include "bank/BankFields.h"
#include "bank/ModBancos.h"

#include <algorithm>

using namespace bankfields;

namespace remittance {

// Only the first wrong width is kept, because m_error is set only while empty; column() is read
// before anything is written, so a 20-wide field starting at column 27 is reported as columns 27
// to 46.
RecordBuilder &RecordBuilder::field(QStringView value, int width, const QString &what)
{
    if (m_error.isEmpty() && value.size() != width) {
        m_error = QStringLiteral("O campo %1 (colunas %2 a %3) ficaria com %4 caracteres em vez de "
                                 "%5, o arquivo remessa não pode ser gerado !")
                      .arg(what)
                      .arg(column())
                      .arg(column() + width - 1)
                      .arg(value.size())
                      .arg(width);
    }
    // Keep the columns after a refused field where they belong, so a later
    // message names the right ones.
    return text(value, width);
}

// The pointer is taken after any resize, since resizing may move the buffer; it stays valid only
// until the next call. Callers write exactly count characters through it.
QChar *RecordBuilder::room(qsizetype count)
{
    if (m_size + count > m_line.size())
        m_line.resize(m_size + count);
    QChar *at = m_line.data() + m_size;
    m_size += count;
    return at;
}

// A count of zero or less writes nothing, which is what text relies on when the value already
// fills its width.
RecordBuilder &RecordBuilder::fill(qsizetype count, char16_t c)
{
    if (count > 0)
        std::fill_n(room(count), count, QChar(c));
    return *this;
}

RecordBuilder &RecordBuilder::literal(QStringView text)
{
    // Accents are removed as the text is copied; the length never changes.
    QChar *at = room(text.size());
    // Characters below code 192 other than the apostrophe are copied as they are; the others go
    // through semAcento.
    for (const QChar c : text)
        *at++ = c.unicode() >= 192 || c == u'\'' ? semAcento(c) : c;
    return *this;
}

// Never records an error: a 12-character name in 30 columns is written as the name followed by 18
// blanks, and a longer one is cut at 30.
RecordBuilder &RecordBuilder::text(QStringView value, int width)
{
    const QStringView kept = value.left(width);
    literal(kept);
    return fill(width - kept.size(), u' ');
}

// Refusals come in a fixed order: a field of the wrong width, then a sequence out of range, then a
// record whose total length is wrong.
BankResult<QString> RecordBuilder::finish(int sequence)
{
    if (!m_error.isEmpty())
        return BankError{m_error};
    // sequenceField returns its own refusal for this range, so both places give the same message.
    if (sequence < 1 || sequence > 999'999)
        return sequenceField(sequence);
    if (m_size + 6 != RemittanceRecordWidth)
        return BankError{QStringLiteral("O registro da remessa ficaria com %1 colunas em vez de "
                                        "400, o arquivo remessa não pode ser gerado !")
                             .arg(m_size + 6)};
    QChar *c = m_line.data();
    // Writes digits from the last column back to m_size, six positions once the width check has
    // passed; sequence 42 becomes "000042".
    for (qsizetype i = RemittanceRecordWidth - 1, n = sequence; i >= m_size; --i, n /= 10)
        c[i] = QChar(char16_t(u'0' + n % 10));
    m_size = 0;
    return std::exchange(m_line, QString());
}

// Six columns, zero-filled: 1 gives "000001", and 999999 is the highest value accepted.
BankResult<QString> sequenceField(int sequence)
{
    if (sequence < 1 || sequence > 999'999)
        return BankError{QStringLiteral("O arquivo remessa passaria de 999.999 registros, divida "
                                        "a seleção de recibos !")};
    return QString::number(sequence).rightJustified(6, u'0');
}

namespace {

QString digitsOf(const QString &text)
{
    QString out;
    for (QChar c : text) {
        if (isDigit(c))
            out += c;
    }
    return out;
}

// A CNPJ with any digit in it wins over the CPF; an underscore left from the input mask means the
// field was only partly typed, so "12.345.678/0001-__" is refused as incomplete.
BankResult<CompanyInscription> companyInscription(const RemittanceParams &p)
{
    // A masked field with nothing typed shows only its mask: no digit at all.
    const QString cnpj = digitsOf(p.cnpj);
    if (!cnpj.isEmpty()) {
        if (cnpj.size() != 14 || p.cnpj.contains(u'_'))
            return BankError{QStringLiteral("O CNPJ da empresa cedente está incompleto, confira "
                                            "os parâmetros do banco !")};
        return CompanyInscription{true, cnpj};
    }
    const QString cpf = digitsOf(p.cpf);
    if (cpf.isEmpty())
        return BankError{QStringLiteral("Falta informar o CNPJ ou o CPF da empresa cedente nos "
                                        "parâmetros do banco !")};
    if (cpf.size() != 11 || p.cpf.contains(u'_'))
        return BankError{QStringLiteral("O CPF da empresa cedente está incompleto, confira os "
                                        "parâmetros do banco !")};
    return CompanyInscription{false, cpf};
}

BankResult<QString> instruction(const QString &text, const QString &label)
{
    const BankResult<QString> digits = typedDigits(text, 2, label, false);
    if (!digits)
        return digits;
    // A single typed digit such as "5" is filled with zeros to the two columns of the instruction
    // field.
    return zeroFill(*digits, 2);
}

} // namespace

BankResult<CommonFields> commonFields(const RemittanceParams &p)
{
    const auto ag = agency(p.agency);
    if (!ag)
        return BankError{ag.error()};
    // Refused here rather than cut, because headerRecord writes the name with text, which would
    // shorten it silently to 30 columns.
    if (p.companyName.size() > 30)
        return BankError{
            QStringLiteral("O nome da empresa cedente tem até 30 caracteres, confira !")};
    const auto company = companyInscription(p);
    if (!company)
        return BankError{company.error()};
    const auto i1 = instruction(p.instruction1, QStringLiteral("a instrução 1"));
    if (!i1)
        return BankError{i1.error()};
    const auto i2 = instruction(p.instruction2, QStringLiteral("a instrução 2"));
    if (!i2)
        return BankError{i2.error()};
    if (!p.generationDate.isValid())
        return BankError{QStringLiteral("Falta informar a data de geração !")};
    // The species is cut to two characters without any check; safraDetail zero-fills it again
    // before writing.
    return CommonFields{
        *ag, p.companyName, *company, p.species.left(2), *i1, *i2, shortDate(p.generationDate)};
}

BankResult<QString> headerRecord(const CommonFields &common, const QString &bankColumns,
                                 const QString &bankLiteral)
{
    RecordBuilder r;
    // The 26-character literal fills columns 1-26, so the bank's columns land at 27-46, the
    // company name at 47-76, the bank literal at 77-94, the date at 95-100 and the blanks at
    // 101-394, with sequence 1 in 395-400.
    r.literal(QStringLiteral("01REMESSA01COBRANCA       "))
        .field(bankColumns, 20, QStringLiteral("agência e conta"))
        .text(common.companyName, 30)
        .field(bankLiteral, 18, QStringLiteral("nome do banco"))
        .field(common.generationDate, 6, QStringLiteral("data de geração"))
        .blanks(294);
    return r.finish(1);
}

namespace {

BankError receiptError(const RemittanceReceipt &receipt, const QString &message)
{
    // Messages are prefixed with the receipt number as stored, trimmed of surrounding blanks.
    return BankError{QStringLiteral("Recibo %1: %2").arg(receipt.codigo.trimmed(), message)};
}

// Nine characters are kept from the start of the trimmed text and its last two characters are
// appended. With Digits, "123.456.789-01" gives "123456789" plus "01", so "12345678901". With
// SoNumeros, colons, hyphens and one comma also count among the nine, and the result is refused
// unless it is eleven digits.
BankResult<QString> payerCpf(const RemittanceReceipt &receipt, CpfReading reading)
{
    const QString &stored = receipt.payer->cpf;
    if (std::none_of(stored.begin(), stored.end(), isDigit))
        return QString(); // the empty mask "___.___.___-__" or nothing at all
    // The first nine characters So_Numeros (or the digits) keep, and the
    // last two of the text, in one buffer.
    const QStringView trimmed = QStringView(stored).trimmed();
    QString cpf;
    cpf.reserve(11);
    bool commaTaken = false;
    for (const QChar c : trimmed) {
        if (cpf.size() == 9)
            break;
        if (isDigit(c) || (reading == CpfReading::SoNumeros && (c == u':' || c == u'-')))
            cpf += c;
        else if (reading == CpfReading::SoNumeros && c == u',' && !commaTaken) {
            cpf += c;
            commaTaken = true;
        }
    }
    cpf += trimmed.right(2);
    if (cpf.size() != 11 || !allDigits(cpf))
        return BankError{QStringLiteral("O CPF do sacado do Apto %1 (%2) está incompleto, "
                                        "corrija o cadastro da unidade !")
                             .arg(receipt.unit, stored)};
    return cpf;
}

// A character of the payer's texts that the file cannot carry (outside
// Windows-1252 once the accents are gone), named by the unit's field.
std::optional<QString> payerCharacter(const RemittanceReceipt &receipt)
{
    const Payer &p = *receipt.payer;
    const std::pair<const QString *, const char *> fields[] = {
        {&p.name, "Nome"}, {&p.street, "Endereço"}, {&p.number, "Número"}, {&p.district, "Bairro"},
        {&p.cep, "CEP"},   {&p.city, "Cidade"},     {&p.state, "UF"},
    };
    for (const auto &[value, caption] : fields) {
        // Most texts hold only characters of the code page's first half and
        // its Latin letters, which the bank takes with or without accents.
        if (std::all_of(value->begin(), value->end(), [](QChar c) {
                const char16_t u = c.unicode();
                return (u >= 0x20 && u < 0x7F) || (u >= 0xA0 && u <= 0xFF);
            }))
            continue;
        // What remains is checked after accents are removed; each code point must be printable
        // ASCII or have a Windows-1252 byte, and the first that has neither is reported with its
        // code, four hex digits at least.
        for (const char32_t u : Tira_Acentos(*value).toUcs4()) {
            if ((u >= 0x20 && u < 0x7F)
                || (u <= 0xFFFF && bankfields::cp1252Byte(char16_t(u)) >= 0))
                continue;
            return QStringLiteral("o campo %1 do sacado do Apto %2 tem um caractere que o banco "
                                  "não aceita (\"%3\", U+%4), corrija o cadastro da unidade !")
                .arg(QString::fromUtf8(caption), receipt.unit, QString::fromUcs4(&u, 1))
                .arg(uint(u), 4, 16, QChar(u'0'));
        }
    }
    return std::nullopt;
}

// A trimmed state of up to two characters is left-aligned in two columns, so "SP" stays "SP" and
// an empty state becomes two blanks.
BankResult<QString> payerState(const RemittanceReceipt &receipt)
{
    const QStringView state = QStringView(receipt.payer->state).trimmed();
    if (state.size() > 2)
        return BankError{QStringLiteral("A UF do sacado do Apto %1 (%2) tem mais de 2 letras, "
                                        "corrija o cadastro da unidade !")
                             .arg(receipt.unit, state)};
    QString out(2, u' ');
    std::copy(state.begin(), state.end(), out.begin());
    return out;
}

// Digits are written from the right over a field of zeros: 12345 cents gives "0000000012345"; the
// loop writes at most 13 digits.
QString amount13(qint64 cents)
{
    QString out(13, u'0');
    QChar *c = out.data();
    for (int i = 12; i >= 0 && cents > 0; --i, cents /= 10)
        c[i] = QChar(char16_t(u'0' + cents % 10));
    return out;
}

} // namespace

BankResult<DetailFields> detailFields(const RemittanceReceipt &receipt, CpfReading reading)
{
    // Checks run in the order given for DetailFields, and the first refusal is returned.
    const auto codigo = receiptNumber(receipt.codigo);
    if (!codigo)
        return BankError{codigo.error()};
    if (!receipt.payer)
        return BankError{QStringLiteral("O Apto %1  não foi localizado, geração abortada, "
                                        "verifique !")
                             .arg(receipt.unit)};
    if (!receipt.dueDate.isValid())
        return receiptError(receipt, QStringLiteral("o recibo não tem data de vencimento !"));
    // Checked as the barcode checks it; the text is made only for its refusal.
    if (receipt.amount < Money() || receipt.amount.cents() > 9'999'999'999LL)
        if (const auto amount = amountField(receipt.amount); !amount)
            return receiptError(receipt, amount.error());
    const auto cpf = payerCpf(receipt, reading);
    if (!cpf)
        return receiptError(receipt, cpf.error());
    const auto state = payerState(receipt);
    if (!state)
        return receiptError(receipt, state.error());
    if (const auto refused = payerCharacter(receipt))
        return receiptError(receipt, *refused);
    // The payer is copied into the result so later fields can be read without the receipt's
    // pointer.
    return DetailFields{
        *codigo, shortDate(receipt.dueDate), amount13(receipt.amount.cents()), *receipt.payer, *cpf,
        *state};
}

BankResult<SlipCodes> receiptSlip(const QString &bank, const RemittanceReceipt &receipt,
                                  const QString &nossoNumero, const QString &freeField)
{
    // A refusal from the slip calculation is returned with the receipt number in front of it.
    BankResult<SlipCodes> codes =
        slipFromFreeField(bank, freeField, receipt.amount, receipt.dueDate);
    if (!codes)
        return receiptError(receipt, codes.error());
    codes.value().nossoNumero = nossoNumero;
    return codes;
}

// The street is cut to 34 characters first, so room only shortens it further when the house number
// is longer than five characters: a six-character number leaves 33 for the street, and 33 + 1 + 6
// fills the 40 columns.
QString payerAddress(const Payer &payer)
{
    QStringView street = QStringView(payer.street).trimmed().left(34);
    // Street, comma and house number must fit the 40 columns; the number is
    // what the post office needs, so the street gives way.
    const qsizetype room = 40 - 1 - payer.number.size();
    if (street.size() > room)
        street = street.left(std::max<qsizetype>(room, 0));
    QString out;
    out.reserve(std::max<qsizetype>(40, street.size() + 1 + payer.number.size()));
    out.append(street).append(u',').append(payer.number);
    // Only a house number of 40 characters or more can pass 40 columns here, since room then
    // leaves the street empty.
    if (out.size() > 40)
        out.truncate(40);
    else
        out.resize(40, u' ');
    return out;
}

QString payerCep(const Payer &payer)
{
    const QStringView cep(payer.cep);
    QString out;
    out.reserve(8);
    // A stored "01310-100" gives "01310" and "100", that is "01310100".
    out.append(cep.left(5)).append(cep.right(3));
    if (out.size() > 8)
        out.truncate(8);
    else
        out.resize(8, u' ');
    return out;
}

QString payerInscription(const QString &cpf)
{
    // Both forms are 16 columns wide, the width safraDetail checks for the payer's inscription.
    return cpf.isEmpty() ? QStringLiteral("01") + QString(14, u'0')
                         : QStringLiteral("02") + zeroFill(cpf, 14);
}

} // namespace remittance

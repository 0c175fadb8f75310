/*
 * Converts between text and the Windows-1252 bytes of bank files, and checks or shapes the digit
 * fields that go into slip codes and remittance records. The two byte helpers share one table for
 * the code page's 0x80..0x9F range. The field checks build on typedDigits, which maskedDigits,
 * agency and receiptNumber call, each handing back a BankResult whose message names the field.
 * zeroFill and shortDate give the fixed-width forms.
 */
#include "bank/BankFields.h"

namespace bankfields {

namespace {
// Windows-1252 bytes 0x80..0x9F; 0 where the code page has no character.
constexpr char16_t Cp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
} // namespace

int cp1252Byte(char16_t u)
{
    // Printable ASCII and 0xA0..0xFF have the same value as their code point, e.g. U+00E9 gives
    // byte 0xE9.
    if ((u >= 0x20 && u < 0x7F) || (u >= 0xA0 && u <= 0xFF))
        return u;
    // Anything else is looked up in the 0x80..0x9F table; slots holding zero are skipped so a zero
    // character never matches a hole.
    for (int i = 0; i < 32; ++i) {
        if (Cp1252High[i] != 0 && Cp1252High[i] == u)
            return 0x80 + i;
    }
    return -1; // control characters and everything the code page lacks
}

QString fromCp1252(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // Bytes outside 0x80..0x9F, control bytes included, read as the code point of the same
        // value; only the table's holes become U+FFFD.
        if (b >= 0x80 && b <= 0x9F)
            text += QChar(Cp1252High[b - 0x80] != 0 ? Cp1252High[b - 0x80] : char16_t(0xFFFD));
        else
            text += QChar(char16_t(b));
    }
    return text;
}

bool allDigits(QStringView text)
{
    // An empty view has nothing to refuse and returns true, so callers that need at least one
    // digit check emptiness themselves, as isNumber and the required flag of typedDigits do.
    for (QChar c : text) {
        if (!isDigit(c))
            return false;
    }
    return true;
}

QString zeroFill(const QString &value, int width)
{
    // e.g. " 12" with width 4 gives "0012"; rightJustified is not asked to truncate, so a longer
    // value comes back whole.
    return value.trimmed().rightJustified(width, u'0');
}

qint64 leadingNumber(const QString &text)
{
    const QString t = text.trimmed();
    qint64 value = 0;
    for (QChar c : t) {
        // Stops at the first non-digit, inner blanks included; the cap stops after at most 12
        // digits, so "1234567890123" reads as 123456789012 and the value stays far inside qint64.
        if (!isDigit(c) || value > 99'999'999'999LL)
            break;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

namespace {
QString capitalized(const QString &label)
{
    // Only the first character is raised, so "o código da agência" opens a sentence as "O código
    // da agência".
    return label.isEmpty() ? label : label.at(0).toUpper() + label.mid(1);
}
} // namespace

BankResult<QString> typedDigits(const QString &text, int maxLength, const QString &label,
                                bool required)
{
    const QString t = text.trimmed();
    // With required false an empty text passes the digit and length checks and comes back empty.
    if (t.isEmpty() && required)
        return BankError{QStringLiteral("Falta informar %1 !").arg(label)};
    if (!allDigits(t))
        return BankError{
            QStringLiteral("%1 deve conter apenas números, confira !").arg(capitalized(label))};
    // The length counts the trimmed text, e.g. " 12345 " with maxLength 4 is refused.
    if (t.size() > maxLength)
        return BankError{QStringLiteral("%1 tem até %2 números, confira !")
                             .arg(capitalized(label))
                             .arg(maxLength)};
    return t;
}

BankResult<QString> maskedDigits(const QString &maskedText, int maxLength, const QString &label)
{
    QString kept = maskedText;
    // Only the "_" prompts go here; typedDigits then trims the blanks around the rest, and a blank
    // left between digits fails the digit check.
    kept.remove(u'_');
    return typedDigits(kept, maxLength, label, false);
}

BankResult<QString> accountDigits(const QString &typed, const QString &label)
{
    QString digits;
    // e.g. "12.345-6" gives "123456"; a letter ends the loop with the error, and an empty input
    // gives empty digits with no error.
    for (QChar c : typed) {
        if (isDigit(c))
            digits += c;
        else if (c != u' ' && c != u'.' && c != u'-' && c != u'/')
            return BankError{
                QStringLiteral("%1 deve conter apenas números, confira !").arg(capitalized(label))};
    }
    return digits;
}

BankResult<QString> agency(const QString &text)
{
    // Required and at most 4 digits, so "12" becomes "0012" and "12345" is refused.
    const BankResult<QString> digits = typedDigits(text, 4, QStringLiteral("o código da agência"));
    if (!digits)
        return digits;
    return zeroFill(*digits, 4);
}

BankResult<QString> receiptNumber(const QString &codigo)
{
    // Stored numbers are six digits already: kept as they are.
    if (codigo.size() == 6 && allDigits(codigo))
        return codigo;
    // Any other text, e.g. "42", goes through the required 6-digit check and is filled to
    // "000042".
    const BankResult<QString> digits = typedDigits(codigo, 6, QStringLiteral("o número do recibo"));
    if (!digits)
        return digits;
    return zeroFill(*digits, 6);
}

QString shortDate(const QDate &date)
{
    int y = 0, m = 0, d = 0;
    date.getDate(&y, &m, &d);
    // Years outside 1..9999 cannot be written as two digits this way and fall back to
    // QDate::toString.
    if (y < 1 || y > 9999)
        return date.toString(QStringLiteral("ddMMyy"));
    // Written digit by digit: every detail record of a run takes two.
    const char16_t text[6] = {char16_t(u'0' + d / 10),       char16_t(u'0' + d % 10),
                              char16_t(u'0' + m / 10),       char16_t(u'0' + m % 10),
                              char16_t(u'0' + y % 100 / 10), char16_t(u'0' + y % 10)};
    // e.g. d=7, m=11, y=2031 gives "071131": day tens and units, month tens and units, then the
    // year's last two digits.
    return QString(reinterpret_cast<const QChar *>(text), 6);
}

} // namespace bankfields

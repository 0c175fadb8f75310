#include "bank/BankFields.h"

namespace bankfields {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool allDigits(const QString &text)
{
    for (QChar c : text) {
        if (!isDigit(c))
            return false;
    }
    return true;
}

QString zeroFill(const QString &value, int width)
{
    return value.trimmed().rightJustified(width, u'0');
}

qint64 leadingNumber(const QString &text)
{
    const QString t = text.trimmed();
    qint64 value = 0;
    for (QChar c : t) {
        if (!isDigit(c) || value > 99'999'999'999LL)
            break;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

namespace {
QString capitalized(const QString &label)
{
    return label.isEmpty() ? label : label.at(0).toUpper() + label.mid(1);
}
} // namespace

BankResult<QString> typedDigits(const QString &text, int maxLength, const QString &label,
                                bool required)
{
    const QString t = text.trimmed();
    if (t.isEmpty() && required)
        return BankError{QStringLiteral("Falta informar %1 !").arg(label)};
    if (!allDigits(t))
        return BankError{
            QStringLiteral("%1 deve conter apenas números, confira !").arg(capitalized(label))};
    if (t.size() > maxLength)
        return BankError{QStringLiteral("%1 tem até %2 números, confira !")
                             .arg(capitalized(label))
                             .arg(maxLength)};
    return t;
}

BankResult<QString> maskedDigits(const QString &maskedText, int maxLength, const QString &label)
{
    QString kept = maskedText;
    kept.remove(u'_');
    return typedDigits(kept, maxLength, label, false);
}

BankResult<QString> accountDigits(const QString &typed, const QString &label)
{
    QString digits;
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
    const BankResult<QString> digits = typedDigits(text, 4, QStringLiteral("o código da agência"));
    if (!digits)
        return digits;
    return zeroFill(*digits, 4);
}

BankResult<QString> receiptNumber(const QString &codigo)
{
    const BankResult<QString> digits = typedDigits(codigo, 6, QStringLiteral("o número do recibo"));
    if (!digits)
        return digits;
    return zeroFill(*digits, 6);
}

QString shortDate(const QDate &date)
{
    return date.toString(QStringLiteral("ddMMyy"));
}

} // namespace bankfields

#pragma once

// Small helpers shared by the slip codes and the remittance records: the
// digit checks that keep a wrong parameter out of a barcode or a record, and
// the fixed-width field forms.

#include "bank/BankResult.h"

#include <QByteArray>
#include <QDate>
#include <QString>

namespace bankfields {

inline bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}
bool allDigits(QStringView text);

// The value trimmed and filled with "0" on the left up to width; a longer
// value comes back as it is, so the caller checks the width before.
QString zeroFill(const QString &value, int width);

// The numeric value of a text read as the old screens did: blanks skipped at
// the start, then the leading digits; no digit gives 0.
qint64 leadingNumber(const QString &text);

// A typed number that must be digits only, 1..maxLength of them once the
// blanks around it are trimmed. label names the field in the message.
BankResult<QString> typedDigits(const QString &text, int maxLength, const QString &label,
                                bool required = true);

// The digits of a typed account ("12345-6", "1.234.567"): the same digits
// So_Digitos keeps, but a letter or any mark other than a blank, ".", "-" or
// "/" is refused rather than dropped, since dropping it shifts the account.
BankResult<QString> accountDigits(const QString &typed, const QString &label);

// The agency: up to 4 digits, filled to 4 as the bank window fills it.
BankResult<QString> agency(const QString &text);

// The receipt number zero-filled to 6 digits.
BankResult<QString> receiptNumber(const QString &codigo);

// The digits typed into a masked field without literals (the carteira's
// "###"): its "_" prompts and blanks dropped, the rest must be digits, at
// most maxLength; nothing typed gives the empty text.
BankResult<QString> maskedDigits(const QString &maskedText, int maxLength, const QString &label);

// The Windows-1252 byte of a character, or -1 for a control character or one
// the code page lacks (the files the banks read are in this code page).
int cp1252Byte(char16_t u);
// The text of Windows-1252 bytes; a byte the code page leaves undefined reads
// as U+FFFD.
QString fromCp1252(const QByteArray &bytes);

// "ddmmyy", the date form of the remittance records.
QString shortDate(const QDate &date);

} // namespace bankfields

/*
 * Computes the check digits, the barcode, the typeable line, the due-date factor and the character
 * filters for the bank module. A few internal helpers do all the arithmetic: isNumericText gates
 * every check digit, and digitValue and weightedSum weight characters from right to left. modulo10
 * and barra return one char16_t with 0 meaning "not a number", and the public DV_ functions turn
 * that into text through digit. The barcode and line builders check every part first, then write
 * with put and putDigits into char16_t arrays of exactly the final width and build the QString
 * once. amountRefusal is the amount check shared by amountField and both builders.
 */
#include "bank/ModBancos.h"

#include "bank/BankFields.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {

using bankfields::allDigits;
using bankfields::isDigit;

int digitValue(QChar c)
{
    return isDigit(c) ? c.unicode() - u'0' : 0;
}

// The numeric test the check digits rely on: blanks around, an optional sign,
// then digits with the decimal and thousands separators among them.
bool isNumericText(QStringView text)
{
    // Only the ends are trimmed: a blank inside, as in "12 34", fails the loop below, and a sign
    // is accepted only as the first character after trimming.
    QStringView s = text.trimmed();
    if (!s.isEmpty() && (s.front() == u'+' || s.front() == u'-'))
        s = s.mid(1);
    bool digit = false;
    for (QChar c : s) {
        if (isDigit(c))
            digit = true;
        else if (c != u'.' && c != u',')
            return false;
    }
    // Separators alone are not a number: "", "-" and ".," give false, while "1.234,5" gives true.
    return digit;
}

// Sum of the characters weighted from the right; weights.size() weights
// repeat as often as needed.
template <std::size_t N> int weightedSum(QStringView text, const std::array<int, N> &weights)
{
    int sum = 0;
    std::size_t w = 0;
    // Walks from the last character, so the first weight always lands on the rightmost one; with
    // Weights2to7 on "1234567" the weights are 2, 3, 4, 5, 6, 7 and then 2 again for the leading
    // 1.
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        sum += digitValue(text.at(i)) * weights[w];
        w = (w + 1) % N;
    }
    return sum;
}

// Each table is read from the rightmost character, and weightedSum deduces N from its size, so a
// new table needs no other change.
constexpr std::array<int, 8> Weights9to2{9, 8, 7, 6, 5, 4, 3, 2};
constexpr std::array<int, 6> Weights2to7{2, 3, 4, 5, 6, 7};
constexpr std::array<int, 8> Weights2to9{2, 3, 4, 5, 6, 7, 8, 9};

QString digit(char16_t d)
{
    // The character 0 is the "not a number" mark from modulo10 and barra, turned here into the
    // empty text.
    return d ? QString(QChar(d)) : QString();
}

QString dateText(const QDate &date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

// The check digits as one character, 0 when the text is not a number; the
// codes of a run take thousands of them.
char16_t modulo10(QStringView texto)
{
    if (!isNumericText(texto))
        return 0;
    int sum = 0;
    int weight = 2;
    for (qsizetype i = texto.size() - 1; i >= 0; --i) {
        const int product = digitValue(texto.at(i)) * weight;
        sum += product > 9 ? product - 9 : product; // 10..18: sum of the two digits
        // Weights alternate 2, 1, 2, ... from the right. Example "12": 2×2=4, 1×1=1, sum 5,
        // remainder 5, digit 10-5=5.
        weight = weight == 2 ? 1 : 2;
    }
    const int r = sum % 10;
    // A remainder of 0 gives "0" rather than 10.
    return char16_t(u'0' + (r == 0 ? 0 : 10 - r));
}

char16_t barra(QStringView texto)
{
    if (!isNumericText(texto))
        return 0;
    // Weights 9 down to 2 from the right; "12" gives 2×9 + 1×8 = 26, and 26 % 11 = 4, so the digit
    // is "4".
    const int r = weightedSum(texto, Weights9to2) % 11;
    // Remainders 0 and 10 both become 1, so this digit is never "0", the value
    // Monta_Linha_Digitavel refuses for dvBarra.
    return char16_t(u'0' + (r == 0 || r == 10 ? 1 : r));
}

// Whole centavos in ten digits, or the refusal.
std::optional<QString> amountRefusal(Money valor)
{
    // Compared with a default Money; an amount equal to it passes.
    if (valor < Money())
        return QStringLiteral("O valor do boleto (R$ %1) não pode ser negativo !")
            .arg(valor.toString());
    // Ten digits hold at most 9,999,999,999 centavos; this bound keeps putDigits in the builders
    // below from dropping leading digits.
    if (valor.cents() > 9'999'999'999LL)
        return QStringLiteral("O valor R$ %1 não cabe no código de barras "
                              "(máximo R$ 99.999.999,99) !")
            .arg(valor.toString());
    return std::nullopt;
}

// Writes width digits of value, zero-filled, at out.
char16_t *putDigits(char16_t *out, std::int64_t value, int width)
{
    // Fills from the right, dividing by 10 at each step; a value wider than width would lose its
    // high digits, so callers check ranges first. Example: 105 with width 4 gives "0105".
    for (int i = width - 1; i >= 0; --i, value /= 10)
        out[i] = char16_t(u'0' + value % 10);
    return out + width;
}

char16_t *put(char16_t *out, QStringView text)
{
    // The caller's array must have room for text.size() units; no terminator is written.
    std::copy(text.utf16(), text.utf16() + text.size(), out);
    return out + text.size();
}

} // namespace

QString DV_Modulo10(const QString &texto)
{
    return digit(modulo10(texto));
}

QString DV_Barra(const QString &texto)
{
    return digit(barra(texto));
}

QString DV_Modulo11(const QString &texto)
{
    if (!isNumericText(texto))
        return {};
    // Weights 2 to 9 from the right and the complement of the remainder: "12" gives 2×2 + 1×3 = 7,
    // so v = 4. A remainder of 0 makes v 11, answered "1"; a remainder of 1 makes v 10, answered
    // "0".
    const int v = 11 - weightedSum(texto, Weights2to9) % 11;
    if (v == 10)
        return QStringLiteral("0");
    if (v == 11)
        return QStringLiteral("1");
    return digit(char16_t(u'0' + v));
}

QString DV_Modulo11_9(const QString &texto)
{
    if (!isNumericText(texto))
        return {};
    // Unlike DV_Modulo11, the remainder itself is the digit, with weights 9 to 2; only 10 is
    // mapped, to 0.
    const int r = weightedSum(texto, Weights9to2) % 11;
    return digit(char16_t(u'0' + (r == 10 ? 0 : r)));
}

QString DV_Modulo11_P(const QString &texto)
{
    if (!isNumericText(texto))
        return {};
    // Weights cycle 2 to 7; a remainder of 1 gives "P" and a remainder of 0 gives "0".
    const int v = 11 - weightedSum(texto, Weights2to7) % 11;
    if (v == 10)
        return QStringLiteral("P");
    if (v == 11)
        return QStringLiteral("0");
    return digit(char16_t(u'0' + v));
}

QString DV_Modulo11_7(const QString &texto)
{
    if (!isNumericText(texto))
        return {};
    // Same weights as DV_Modulo11_P, but the remainder is the digit and 10 becomes 0.
    const int r = weightedSum(texto, Weights2to7) % 11;
    return digit(char16_t(u'0' + (r == 10 ? 0 : r)));
}

QString DV_Modulo10_3791(const QString &texto)
{
    if (!isNumericText(texto))
        return {};
    // Weights 3, 7, 9, 1 from the right; when the 3 falls on the 15th
    // character from the left, the 14th takes 1 instead of 7 and the cycle
    // carries on from that 1 (3, 7, 9, 1 ...), as in the bank's published
    // weight string 3197 3197 3197 31 3197 3197 3 for 23 characters.
    int sum = 0;
    int weight = 3;
    for (qsizetype i = texto.size() - 1; i >= 0; --i) {
        sum += digitValue(texto.at(i)) * weight;
        // position counts from 1 at the left, so the swap depends on the text's length and never
        // happens in texts shorter than 15.
        const qsizetype position = i + 1;
        if (weight == 3 && position == 15) {
            weight = 1;
            // continue skips the cycle step, so the 1 just set is used as it is for the next
            // character to the left.
            continue;
        }
        switch (weight) {
        case 3: weight = 7; break;
        case 7: weight = 9; break;
        case 9: weight = 1; break;
        default: weight = 3; break;
        }
    }
    // Complement to ten, 0 when the sum is a multiple of ten.
    const int r = sum % 10;
    return digit(char16_t(u'0' + (r == 0 ? 0 : 10 - r)));
}

// ---- character filters -----------------------------------------------------

namespace {
QString keepNumberCharacters(const QString &valor, bool keepMinus)
{
    QString out;
    out.reserve(valor.size());
    bool commaTaken = false;
    // Only the ends are trimmed, and characters that are not kept are dropped: " 1.234,56,7 "
    // becomes "1234,567", losing the point and every comma after the first.
    for (QChar c : QStringView(valor).trimmed()) {
        if (isDigit(c) || c == u':' || (keepMinus && c == u'-')) {
            out += c;
        } else if (c == u',' && !commaTaken) {
            out += c;
            commaTaken = true;
        }
    }
    return out;
}
} // namespace

QString So_Numeros(const QString &valor)
{
    return keepNumberCharacters(valor, true);
}

QString So_Digitos(const QString &valor)
{
    return keepNumberCharacters(valor, false);
}

QChar semAcento(QChar c)
{
    const char16_t u = c.unicode();
    // Below the accented range only the apostrophe changes; each character maps to exactly one,
    // which keeps the length.
    if (u < 192)
        return u == u'\'' ? QChar(u' ') : c;
    if (u <= 197)
        return u'A';
    if (u >= 200 && u <= 203)
        return u'E';
    if (u >= 204 && u <= 207)
        return u'I';
    if (u >= 210 && u <= 214)
        return u'O';
    if (u >= 217 && u <= 220)
        return u'U';
    if (u >= 224 && u <= 229)
        return u'a';
    if (u >= 232 && u <= 235)
        return u'e';
    if (u >= 236 && u <= 239)
        return u'i';
    if (u >= 242 && u <= 246)
        return u'o';
    if (u >= 249 && u <= 252)
        return u'u';
    if (u == 199)
        return u'C';
    if (u == 231)
        return u'c';
    if (u == 209)
        return u'N';
    if (u == 241)
        return u'n';
    // Code points outside the listed ranges, including the gaps between them, come back unchanged.
    return c;
}

QString Tira_Acentos(const QString &texto)
{
    QString out = texto;
    for (QChar &c : out)
        c = semAcento(c);
    return out;
}

// ---- barcode and typeable line ---------------------------------------------

BankResult<int> dueDateFactor(const QDate &vencimento)
{
    if (!vencimento.isValid())
        return BankError{QStringLiteral("Recibo sem data de vencimento, o fator de vencimento "
                                        "não pode ser calculado !")};
    // Days are counted from the fixed base date; a due date 1000 days after it gives factor 1000.
    const qint64 days = QDate(1997, 10, 7).daysTo(vencimento);
    if (days < 1000)
        return BankError{QStringLiteral("A data de vencimento %1 é anterior a 03/07/2000 e não "
                                        "tem fator de vencimento de 4 dígitos !")
                             .arg(dateText(vencimento))};
    // Past 9999 the count wraps: 9999 days gives 9999, and 10000 days gives 1000 + 9000 % 9000 =
    // 1000.
    return int(1000 + (days - 1000) % 9000);
}

BankResult<QString> amountField(Money valor)
{
    if (const auto refused = amountRefusal(valor))
        return BankError{*refused};
    char16_t digits[10];
    // R$ 1,05 is 105 centavos, written "0000000105"; amountRefusal has already kept the value
    // within ten digits.
    putDigits(digits, valor.cents(), 10);
    return QString(reinterpret_cast<const QChar *>(digits), 10);
}

BankResult<QString> Monta_Codigo_Barras(const QString &banco, const QString &moeda, Money valor,
                                        int fator, const QString &campoLivre)
{
    if (banco.size() != 3 || !allDigits(banco))
        return BankError{
            QStringLiteral("O código do banco \"%1\" deve ter 3 números !").arg(banco)};
    if (moeda.size() != 1 || !allDigits(moeda))
        return BankError{QStringLiteral("O código da moeda \"%1\" deve ter 1 número !").arg(moeda)};
    if (fator < 1000 || fator > 9999)
        return BankError{QStringLiteral("O fator de vencimento %1 não tem 4 dígitos !").arg(fator)};
    if (campoLivre.size() != 25 || !allDigits(campoLivre))
        return BankError{QStringLiteral("O campo livre \"%1\" deve ter 25 números, o código de "
                                        "barras não pode ser montado !")
                             .arg(campoLivre)};
    if (const auto refused = amountRefusal(valor))
        return BankError{*refused};

    // Bank, currency, factor, amount and free field: 43 digits, every part
    // checked above; the general check digit goes in after the currency.
    char16_t joined[43];
    // joined holds exactly 3 + 1 + 4 + 10 + 25 = 43 units, which the width checks above guarantee;
    // put and putDigits do no bounds checks.
    char16_t *out = put(joined, banco);
    out = put(out, moeda);
    out = putDigits(out, fator, 4);
    out = putDigits(out, valor.cents(), 10);
    put(out, campoLivre);
    char16_t barcode[44];
    std::copy(joined, joined + 4, barcode);
    // The general check digit is computed over the 43 digits without itself and inserted at index
    // 4, which shifts the rest one place right to make 44.
    barcode[4] = barra(QStringView(joined, 43));
    std::copy(joined + 4, joined + 43, barcode + 5);
    return QString(reinterpret_cast<const QChar *>(barcode), 44);
}

BankResult<QString> Monta_Linha_Digitavel(const QString &banco, QStringView cabeca,
                                          QStringView dvBarra, Money valor, int fator)
{
    Q_UNUSED(banco);
    // cabeca must be all digits, so modulo10 below always yields a digit and never the 0 mark.
    if (cabeca.size() != 29 || !allDigits(cabeca))
        return BankError{
            QStringLiteral("O início da linha digitável \"%1\" deve ter 29 números !").arg(cabeca)};
    if (dvBarra.size() != 1 || !allDigits(dvBarra) || dvBarra == u"0")
        return BankError{
            QStringLiteral("O dígito do código de barras \"%1\" não é válido !").arg(dvBarra)};
    if (fator < 1000 || fator > 9999)
        return BankError{QStringLiteral("O fator de vencimento %1 não tem 4 dígitos !").arg(fator)};
    if (const auto refused = amountRefusal(valor))
        return BankError{*refused};

    // Three fields of the head (9, 10 and 10 digits), each split by a point
    // after its fifth digit and closed by its check digit, then the
    // barcode's digit, the factor and the amount: 54 characters.
    const QStringView head = cabeca;
    char16_t line[54];
    char16_t *out = line;
    // Each field writes its first five digits, a point, the rest, its modulo 10 digit and a blank:
    // 12 characters for the 9-digit field and 13 for each 10-digit one.
    const auto field = [&out](QStringView f) {
        out = put(out, f.left(5));
        *out++ = u'.';
        out = put(out, f.mid(5));
        *out++ = modulo10(f);
        *out++ = u' ';
    };
    field(head.left(9));
    field(head.mid(9, 10));
    field(head.right(10));
    *out++ = dvBarra.at(0).unicode();
    *out++ = u' ';
    // After the barcode digit and its blank come the factor and the amount with no blank between
    // them: 38 + 2 + 4 + 10 = 54.
    out = putDigits(out, fator, 4);
    putDigits(out, valor.cents(), 10);
    return QString(reinterpret_cast<const QChar *>(line), 54);
}

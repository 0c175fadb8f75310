#include "bank/ModBancos.h"

#include "bank/BankFields.h"

#include <array>

namespace {

using bankfields::allDigits;
using bankfields::isDigit;

int digitValue(QChar c)
{
    return isDigit(c) ? c.unicode() - u'0' : 0;
}

// The numeric test the check digits rely on: blanks around, an optional sign,
// then digits with the decimal and thousands separators among them.
bool isNumericText(const QString &text)
{
    QStringView s = QStringView(text).trimmed();
    if (!s.isEmpty() && (s.front() == u'+' || s.front() == u'-'))
        s = s.mid(1);
    bool digit = false;
    for (QChar c : s) {
        if (isDigit(c))
            digit = true;
        else if (c != u'.' && c != u',')
            return false;
    }
    return digit;
}

// Sum of the characters weighted from the right; weights.size() weights
// repeat as often as needed.
template <std::size_t N> int weightedSum(const QString &text, const std::array<int, N> &weights)
{
    int sum = 0;
    std::size_t w = 0;
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        sum += digitValue(text.at(i)) * weights[w];
        w = (w + 1) % N;
    }
    return sum;
}

constexpr std::array<int, 8> Weights9to2{9, 8, 7, 6, 5, 4, 3, 2};
constexpr std::array<int, 6> Weights2to7{2, 3, 4, 5, 6, 7};
constexpr std::array<int, 8> Weights2to9{2, 3, 4, 5, 6, 7, 8, 9};

QString digit(int d)
{
    return QString(QChar(u'0' + d));
}

QString dateText(const QDate &date)
{
    return date.toString(QStringLiteral("dd/MM/yyyy"));
}

} // namespace

QString DV_Modulo10(const QString &texto)
{
    if (!isNumericText(texto))
        return {};
    int sum = 0;
    int weight = 2;
    for (qsizetype i = texto.size() - 1; i >= 0; --i) {
        const int product = digitValue(texto.at(i)) * weight;
        sum += product > 9 ? product - 9 : product; // 10..18: sum of the two digits
        weight = weight == 2 ? 1 : 2;
    }
    const int r = sum % 10;
    return digit(r == 0 ? 0 : 10 - r);
}

QString DV_Barra(const QString &texto)
{
    if (!isNumericText(texto))
        return {};
    const int r = weightedSum(texto, Weights9to2) % 11;
    return digit(r == 0 || r == 10 ? 1 : r);
}

QString DV_Modulo11(const QString &texto)
{
    if (!isNumericText(texto))
        return {};
    const int v = 11 - weightedSum(texto, Weights2to9) % 11;
    if (v == 10)
        return QStringLiteral("0");
    if (v == 11)
        return QStringLiteral("1");
    return digit(v);
}

QString DV_Modulo11_9(const QString &texto)
{
    if (!isNumericText(texto))
        return {};
    const int r = weightedSum(texto, Weights9to2) % 11;
    return digit(r == 10 ? 0 : r);
}

QString DV_Modulo11_P(const QString &texto)
{
    if (!isNumericText(texto))
        return {};
    const int v = 11 - weightedSum(texto, Weights2to7) % 11;
    if (v == 10)
        return QStringLiteral("P");
    if (v == 11)
        return QStringLiteral("0");
    return digit(v);
}

QString DV_Modulo11_7(const QString &texto)
{
    if (!isNumericText(texto))
        return {};
    const int r = weightedSum(texto, Weights2to7) % 11;
    return digit(r == 10 ? 0 : r);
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
        const qsizetype position = i + 1;
        if (weight == 3 && position == 15) {
            weight = 1;
            continue;
        }
        switch (weight) {
        case 3: weight = 7; break;
        case 7: weight = 9; break;
        case 9: weight = 1; break;
        default: weight = 3; break;
        }
    }
    const int r = sum % 10;
    return digit(r == 0 ? 0 : 10 - r);
}

// ---- character filters -----------------------------------------------------

namespace {
QString keepNumberCharacters(const QString &valor, bool keepMinus)
{
    QString out;
    bool commaTaken = false;
    for (QChar c : valor.trimmed()) {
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

QString Tira_Acentos(const QString &texto)
{
    QString out = texto;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u >= 192 && u <= 197)
            c = u'A';
        else if (u >= 200 && u <= 203)
            c = u'E';
        else if (u >= 204 && u <= 207)
            c = u'I';
        else if (u >= 210 && u <= 214)
            c = u'O';
        else if (u >= 217 && u <= 220)
            c = u'U';
        else if (u >= 224 && u <= 229)
            c = u'a';
        else if (u >= 232 && u <= 235)
            c = u'e';
        else if (u >= 236 && u <= 239)
            c = u'i';
        else if (u >= 242 && u <= 246)
            c = u'o';
        else if (u >= 249 && u <= 252)
            c = u'u';
        else if (u == 199)
            c = u'C';
        else if (u == 231)
            c = u'c';
        else if (u == 209)
            c = u'N';
        else if (u == 241)
            c = u'n';
        else if (u == u'\'')
            c = u' ';
    }
    return out;
}

// ---- barcode and typeable line ---------------------------------------------

BankResult<int> dueDateFactor(const QDate &vencimento)
{
    if (!vencimento.isValid())
        return BankError{QStringLiteral("Recibo sem data de vencimento, o fator de vencimento "
                                        "não pode ser calculado !")};
    const qint64 days = QDate(1997, 10, 7).daysTo(vencimento);
    if (days < 1000)
        return BankError{QStringLiteral("A data de vencimento %1 é anterior a 03/07/2000 e não "
                                        "tem fator de vencimento de 4 dígitos !")
                             .arg(dateText(vencimento))};
    return int(1000 + (days - 1000) % 9000);
}

BankResult<QString> amountField(Money valor)
{
    if (valor < Money())
        return BankError{QStringLiteral("O valor do boleto (R$ %1) não pode ser negativo !")
                             .arg(valor.toString())};
    const std::int64_t cents = valor.cents();
    if (cents > 9'999'999'999LL)
        return BankError{QStringLiteral("O valor R$ %1 não cabe no código de barras "
                                        "(máximo R$ 99.999.999,99) !")
                             .arg(valor.toString())};
    return QString::number(cents).rightJustified(10, u'0');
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
    const BankResult<QString> amount = amountField(valor);
    if (!amount)
        return BankError{amount.error()};

    const QString joined = banco + moeda + QString::number(fator) + *amount + campoLivre;
    const QString barcode = joined.left(4) + DV_Barra(joined) + joined.mid(4);
    if (barcode.size() != 44 || !allDigits(barcode))
        return BankError{
            QStringLiteral("O código de barras calculado (%1) não tem 44 números !").arg(barcode)};
    return barcode;
}

BankResult<QString> Monta_Linha_Digitavel(const QString &banco, const QString &cabeca,
                                          const QString &dvBarra, Money valor, int fator)
{
    Q_UNUSED(banco);
    if (cabeca.size() != 29 || !allDigits(cabeca))
        return BankError{
            QStringLiteral("O início da linha digitável \"%1\" deve ter 29 números !").arg(cabeca)};
    if (dvBarra.size() != 1 || !allDigits(dvBarra) || dvBarra == u"0")
        return BankError{
            QStringLiteral("O dígito do código de barras \"%1\" não é válido !").arg(dvBarra)};
    if (fator < 1000 || fator > 9999)
        return BankError{QStringLiteral("O fator de vencimento %1 não tem 4 dígitos !").arg(fator)};
    const BankResult<QString> amount = amountField(valor);
    if (!amount)
        return BankError{amount.error()};

    const QString f1 = cabeca.left(9);
    const QString f2 = cabeca.mid(9, 10);
    const QString f3 = cabeca.right(10);
    const QString line = f1.left(5) + u'.' + f1.mid(5) + DV_Modulo10(f1) + u' ' + f2.left(5) + u'.'
                         + f2.right(5) + DV_Modulo10(f2) + u' ' + f3.left(5) + u'.' + f3.right(5)
                         + DV_Modulo10(f3) + u' ' + dvBarra + u' ' + QString::number(fator)
                         + *amount;
    if (line.size() != 54)
        return BankError{
            QStringLiteral("A linha digitável calculada (%1) não tem 54 caracteres !").arg(line)};
    return line;
}

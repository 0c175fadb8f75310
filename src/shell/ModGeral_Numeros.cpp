// Numbers, amounts in words and dates, written the Brazilian way whatever the
// machine's regional settings.

#include "shell/ModGeral.h"

#include <QDate>
#include <cmath>

namespace {

// A value as the program writes it in text: decimal comma, no thousands
// separator, no trailing zeros in the decimals ("1234,5").
QString moneyText(Money m)
{
    const std::int64_t units = m.units();
    const bool negative = units < 0;
    // Negating in unsigned arithmetic also handles the most negative value, which has no positive
    // int64 counterpart.
    const std::uint64_t a =
        negative ? std::uint64_t(0) - std::uint64_t(units) : std::uint64_t(units);
    QString out = QString::number(a / std::uint64_t(Money::Scale));
    // The remainder is padded to four digits, so that trailing zeros can be chopped; a whole value
    // ends with no comma at all.
    QString frac = QString::number(a % std::uint64_t(Money::Scale)).rightJustified(4, u'0');
    while (frac.endsWith(u'0'))
        frac.chop(1);
    if (!frac.isEmpty())
        out += u',' + frac;
    return negative ? u'-' + out : out;
}

QString valueText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    if (v.userType() == qMetaTypeId<Money>())
        return moneyText(v.value<Money>());
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        // Fifteen significant digits, with the dot turned into a comma: 0.1 becomes "0,1".
        return QString::number(d, 'g', 15).replace(u'.', u',');
    }
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    default: return v.toString();
    }
}

struct Palavra
{
    // The hyphens mark syllable breaks, and Quebra_Extenso splits lines at them; simples is the
    // same word without them.
    const char16_t *silabada;
    const char16_t *simples;
};

// Units 1..19 (masculine), tens 2..9, hundreds 1..9 (masculine, then feminine).
const Palavra Unidades[20] = {
    {u"", u""},
    {u"UM", u"UM"},
    {u"DO-IS", u"DOIS"},
    {u"TRÊS", u"TRÊS"},
    {u"QUA-TRO", u"QUATRO"},
    {u"CIN-CO", u"CINCO"},
    {u"SE-IS", u"SEIS"},
    {u"SE-TE", u"SETE"},
    {u"OI-TO", u"OITO"},
    {u"NO-VE", u"NOVE"},
    {u"DEZ", u"DEZ"},
    {u"ON-ZE", u"ONZE"},
    {u"DO-ZE", u"DOZE"},
    {u"TRE-ZE", u"TREZE"},
    {u"QUA-TOR-ZE", u"QUATORZE"},
    {u"QUIN-ZE", u"QUINZE"},
    {u"DE-ZES-SE-IS", u"DEZESSEIS"},
    {u"DE-ZES-SE-TE", u"DEZESSETE"},
    {u"DE-ZOI-TO", u"DEZOITO"},
    {u"DE-ZE-NO-VE", u"DEZENOVE"},
};
const Palavra UnidadesFemininas[3] = {{u"", u""}, {u"U-MA", u"UMA"}, {u"DU-AS", u"DUAS"}};
const Palavra Dezenas[10] = {
    {u"", u""},
    {u"", u""},
    {u"VIN-TE", u"VINTE"},
    {u"TRIN-TA", u"TRINTA"},
    {u"QUA-REN-TA", u"QUARENTA"},
    {u"CIN-QUEN-TA", u"CINQUENTA"},
    {u"SES-SEN-TA", u"SESSENTA"},
    {u"SE-TEN-TA", u"SETENTA"},
    {u"OI-TEN-TA", u"OITENTA"},
    {u"NO-VEN-TA", u"NOVENTA"},
};
const Palavra Centenas[10] = {
    {u"", u""},
    {u"CEN-TO", u"CENTO"},
    {u"DU-ZEN-TOS", u"DUZENTOS"},
    {u"TRE-ZEN-TOS", u"TREZENTOS"},
    {u"QUA-TRO-CEN-TOS", u"QUATROCENTOS"},
    {u"QUI-NHEN-TOS", u"QUINHENTOS"},
    {u"SEIS-CEN-TOS", u"SEISCENTOS"},
    {u"SE-TE-CEN-TOS", u"SETECENTOS"},
    {u"OI-TO-CEN-TOS", u"OITOCENTOS"},
    {u"NO-VE-CEN-TOS", u"NOVECENTOS"},
};
const Palavra CentenasFemininas[10] = {
    {u"", u""},
    {u"CEN-TO", u"CENTO"},
    {u"DU-ZEN-TAS", u"DUZENTAS"},
    {u"TRE-ZEN-TAS", u"TREZENTAS"},
    {u"QUA-TRO-CEN-TAS", u"QUATROCENTAS"},
    {u"QUI-NHEN-TAS", u"QUINHENTAS"},
    {u"SEIS-CEN-TAS", u"SEISCENTAS"},
    {u"SE-TE-CEN-TAS", u"SETECENTAS"},
    {u"OI-TO-CEN-TAS", u"OITOCENTAS"},
    {u"NO-VE-CEN-TAS", u"NOVECENTAS"},
};

QString word(const Palavra &p, bool silabado)
{
    return QString::fromUtf16(silabado ? p.silabada : p.simples);
}

QString centena(int n)
{
    // Groups are always written in the masculine and hyphenated, which is the form Extenso needs
    // for millions, thousands, reais and centavos.
    return Extenso_Centena(QString::number(n), true, true);
}

} // namespace

QString Troca_Virgula(const QVariant &valor)
{
    // The opposite of valueText's decimal comma, for SQL text: 1234,5 becomes "1234.5".
    return valueText(valor).trimmed().replace(u',', u'.');
}

Money Arredonda(Money valor, int casas)
{
    // Values already hold four decimals, so asking for four or more changes nothing.
    if (casas >= 4)
        return valor;
    // Clamping at −30 keeps step = 10^34 inside __int128.
    casas = std::max(casas, -30);
    __int128 step = 1;
    // step = 10^(4 − casas); for casas = 2 it is 100.
    for (int i = casas; i < 4; ++i)
        step *= 10;
    // floor((x + half a step) / step) * step, in whole ten-thousandths.
    const __int128 shifted = __int128(valor.units()) + step / 2;
    __int128 q = shifted / step;
    // C++ division truncates toward zero, so a negative value with a remainder is moved down by
    // one to get the floor. With casas = 2, 12350 → 12400/100 = 124 → 12400, and −12350 → −12300 →
    // −12300, so halves go up.
    if (shifted % step != 0 && shifted < 0)
        --q;
    __int128 r = q * step;
    const __int128 lo = std::numeric_limits<std::int64_t>::min();
    const __int128 hi = std::numeric_limits<std::int64_t>::max();
    // A result outside int64 is clamped to the nearest end.
    r = r < lo ? lo : (r > hi ? hi : r);
    return Money::fromUnits(std::int64_t(r));
}

QString Zeros_Esquerda(const QVariant &valor, int largura)
{
    const QString t = valueText(valor).trimmed();
    // Text already as wide as largura or wider is returned unpadded: ("7", 3) gives "007", and
    // ("1234", 3) gives "1234".
    if (largura <= t.size())
        return t;
    return QString(largura - t.size(), u'0') + t;
}

QString Ultimo_Dia(const QDate &data)
{
    // The calendar's own rule: 1900 and 2100 are not leap years.
    return data.isValid() ? QString::number(data.daysInMonth()) : QString();
}

QString Nome_Mes(int mes)
{
    static const char16_t *const nomes[] = {u"Janeiro",  u"Fevereiro", u"Março",   u"Abril",
                                            u"Maio",     u"Junho",     u"Julho",   u"Agosto",
                                            u"Setembro", u"Outubro",   u"Novembro"};
    // Any month outside 1..11, including 0 and 13, gives "Dezembro".
    if (mes >= 1 && mes <= 11)
        return QString::fromUtf16(nomes[mes - 1]);
    return QStringLiteral("Dezembro");
}

QString Extenso_Centena(const QString &numero, bool masculino, bool silabado)
{
    const QString t = Zeros_Esquerda(numero, 3);
    // More than three characters, or any non-digit, gives an empty string; "0" gives an empty
    // string too.
    if (t.size() != 3)
        return QString();
    for (QChar ch : t)
        if (ch < u'0' || ch > u'9')
            return QString();
    const int c = t.at(0).unicode() - u'0';
    const int d = t.at(1).unicode() - u'0';
    const int u = t.at(2).unicode() - u'0';
    const int du = 10 * d + u;
    // Exactly one hundred is "CEM"; 101..199 use "CENTO".
    if (c == 1 && du == 0)
        return QStringLiteral("CEM");

    QString out;
    if (c >= 1)
        out += word(masculino ? Centenas[c] : CentenasFemininas[c], silabado);
    if (c != 0 && du != 0)
        out += QStringLiteral(" E ");
    // 10..19 have their own words, so those tens take no unit word after them.
    if (du >= 10 && du <= 19)
        out += word(Unidades[du], silabado);
    if (d >= 2) {
        out += word(Dezenas[d], silabado);
        if (u != 0)
            out += QStringLiteral(" E ");
    }
    if ((du < 10 || du > 19) && u != 0)
        out += word(!masculino && u <= 2 ? UnidadesFemininas[u] : Unidades[u], silabado);
    return out;
}

QString Extenso(Money valor)
{
    // The text is built in the global gSQL, which Quebra_Extenso reads next, so Extenso must be
    // called before it.
    gSQL.clear();
    const Money r = valor.rounded();
    if (r < Money())
        return gSQL;
    // Dividing the ten-thousandths by 100 gives whole cents; negative values and values above 999
    // 999 999 reais give an empty string.
    const std::int64_t cents = r.units() / 100;
    const std::int64_t reais = cents / 100;
    if (reais > 999999999)
        return gSQL;
    const int mi = int(reais / 1000000);
    const int mil = int(reais / 1000 % 1000);
    const int un = int(reais % 1000);
    const int ct = int(cents % 100);

    QString &w = gSQL;
    if (mi > 0) {
        w += centena(mi) + (mi == 1 ? QStringLiteral(" MI-LHÃO") : QStringLiteral(" MI-LHÕES"));
        if (mil == 0 && un == 0) {
            // A whole number of millions takes "DE": 1 000 000,00 gives "UM MI-LHÃO DE RE-AIS".
            w += QStringLiteral(" DE RE-AIS");
            if (ct > 0)
                w += QStringLiteral(" E ");
        } else if (mil > 0 && un > 0) {
            w += QStringLiteral(" ");
        } else {
            w += QStringLiteral(" E ");
        }
    }
    if (mil > 0) {
        w += centena(mil) + QStringLiteral(" MIL");
        if (un == 0) {
            w += QStringLiteral(" RE-AIS");
            if (ct > 0)
                w += QStringLiteral(" E ");
        } else {
            // "E" joins the thousands to the units only when there are no cents: 1234 gives "UM
            // MIL E DU-ZEN-TOS E TRIN-TA E QUA-TRO RE-AIS".
            w += ct == 0 ? QStringLiteral(" E ") : QStringLiteral(" ");
        }
    }
    if (un > 0) {
        w += centena(un) + (un == 1 ? QStringLiteral(" RE-AL") : QStringLiteral(" RE-AIS"));
        if (ct > 0)
            w += QStringLiteral(" E ");
    }
    // Cents alone stand by themselves: 0,50 gives "CIN-QUEN-TA CEN-TA-VOS", and zero gives an
    // empty string.
    if (ct == 1)
        w += centena(ct) + QStringLiteral(" CEN-TA-VO");
    else if (ct > 1)
        w += centena(ct) + QStringLiteral(" CEN-TA-VOS");
    return gSQL;
}

QString Extenso(const QVariant &valor)
{
    if (valor.userType() == qMetaTypeId<Money>())
        return Extenso(valor.value<Money>());
    std::optional<Money> m;
    switch (valor.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // Doubles that are not finite, or whose absolute value reaches 1e13, give an empty result
        // instead of a conversion.
        if (std::isfinite(valor.toDouble()) && std::fabs(valor.toDouble()) < 1e13)
            m = Money::fromDouble(valor.toDouble());
        break;
    // Every other type is parsed from its text; when parsing fails, gSQL is cleared and returned
    // empty.
    default: m = Money::parse(valor.toString()); break;
    }
    if (!m) {
        gSQL.clear();
        return gSQL;
    }
    return Extenso(*m);
}

void Quebra_Extenso(int largura1, int largura2)
{
    QString linha1 = QStringLiteral("(");
    QString linha2;
    // The appended hyphen makes the last syllable end like the others, so the syllable loop can
    // take it.
    QString resto = gSQL + u'-';

    // Line 1: whole syllables up to a hyphen (which is dropped), or words up
    // to a blank, while they fit.
    for (;;) {
        const int p = int(resto.indexOf(u'-')) + 1;
        // p counts the hyphen, which is then chopped; the strict < leaves one column free.
        if (p > 0 && linha1.size() + p < largura1) {
            linha1 += resto.left(p);
            resto.remove(0, p);
            linha1.chop(1);
            continue;
        }
        const int q = int(resto.indexOf(u' ')) + 1;
        if (q > 0 && linha1.size() + q <= largura1) {
            linha1 += resto.left(q);
            resto.remove(0, q);
            continue;
        }
        break;
    }
    linha1 = linha1.trimmed();

    // Justify line 1 by doubling blanks, alternately from the left and from
    // the right. Positions are 1-based, as the rule counts them; a side with no
    // blank left starts over from its end of the line.
    int gJ = 1;
    int gK = int(linha1.size());
    bool esquerda = true;
    while (linha1.size() < largura1 && !resto.isEmpty()) {
        if (!linha1.contains(u' '))
            break;
        if (esquerda) {
            int pos = gJ - 1 < linha1.size() ? int(linha1.indexOf(u' ', gJ - 1)) + 1 : 0;
            if (pos == 0)
                pos = int(linha1.indexOf(u' ')) + 1;
            linha1.insert(pos, u' ');
            // gJ moves past the doubled blank, so the next left-side insert goes into the
            // following gap.
            gJ = pos + 2;
        } else {
            int pos = gK >= 1
                          ? int(linha1.lastIndexOf(u' ', std::min(gK, int(linha1.size())) - 1)) + 1
                          : 0;
            if (pos == 0)
                pos = int(linha1.lastIndexOf(u' ')) + 1;
            linha1.insert(pos, u' ');
            // gK moves back before the doubled blank, so the right side also works inward one gap
            // at a time.
            gK = pos - 2;
        }
        esquerda = !esquerda;
    }

    // Line 2: everything left, without the hyphens. Words that do not fit the
    // width are kept rather than lost.
    for (;;) {
        const int p = int(resto.indexOf(u'-')) + 1;
        if (p == 0) {
            linha2 += resto;
            break;
        }
        linha2 += resto.left(p);
        resto.remove(0, p);
        linha2.chop(1);
    }

    auto preenche = [](const QString &linha, int largura) {
        const QString t = linha.trimmed();
        // Stars fill the width after one blank: "ABC" at width 8 gives "ABC ****" (8 − 3 − 1 = 4
        // stars).
        const int estrelas = largura - int(t.size()) - 1;
        return estrelas >= 0 ? t + u' ' + QString(estrelas, u'*') : t;
    };
    if (linha2.isEmpty()) {
        linha1 += u')';
        if (linha1.size() < largura1)
            linha1 = preenche(linha1, largura1);
    } else {
        linha2 += u')';
    }
    gExtenso1 = linha1;
    gExtenso2 = preenche(linha2, largura2);
    // gSQL is cleared after use, so a second call without a new Extenso starts from empty text.
    gSQL.clear();
}

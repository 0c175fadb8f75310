/*
 * Money's conversions between operator text, doubles and its exact count of ten-thousandths.
 * Parsing, rounding and formatting stay in integer arithmetic; only fromDouble and multipliedBy
 * round a double product once, with llround. divideHalfUp is the one rounding step shared by
 * rounded() and toString().
 */
#include "platform/db/Money.h"

#include <QRegularExpression>
#include <cmath>

namespace {
// units / divisor rounded half up (towards +infinity at the half), without
// adding before dividing: safe at both ends of the type.
std::int64_t divideHalfUp(std::int64_t units, std::int64_t divisor)
{
    // Example: 15/10 gives q=1, r=5, and 10>=10 rounds up to 2; -15/10 gives q=-1, r=-5, and 10 is
    // not >10, so it stays -1.
    const std::int64_t q = units / divisor; // towards zero
    const std::int64_t r = units % divisor; // same sign as units
    if (r > 0 && r * 2 >= divisor)
        return q + 1;
    if (r < 0 && -r * 2 > divisor)
        return q - 1;
    return q;
}
} // namespace

Money Money::fromDouble(double value)
{
    // llround rounds half away from zero, unlike the half-up rounding elsewhere here.
    return Money(std::int64_t(std::llround(value * Scale)));
}

std::optional<Money> Money::parse(const QString &input)
{
    QString t = input.trimmed();
    if (t.startsWith(QLatin1String("R$")))
        t = t.mid(2).trimmed();
    bool negative = false;
    if (t.startsWith(u'-')) {
        negative = true;
        t = t.mid(1).trimmed();
    }
    if (t.isEmpty())
        return std::nullopt;

    QString whole, frac;
    // The last comma is the decimal separator; every point before it is a thousands separator and
    // is dropped.
    const int comma = t.lastIndexOf(u',');
    if (comma >= 0) {
        whole = t.left(comma);
        frac = t.mid(comma + 1);
        whole.remove(u'.');
    } else {
        // "1234.56" gives 1234 and 56, but "1.234" also matches and reads as one real and 234
        // thousandths; "1.234.567" does not match, and its points are dropped.
        static const QRegularExpression pointDecimal(QStringLiteral("^\\d+\\.\\d{1,4}$"));
        if (pointDecimal.match(t).hasMatch()) {
            const int point = t.indexOf(u'.');
            whole = t.left(point);
            frac = t.mid(point + 1);
        } else {
            whole = t;
            whole.remove(u'.');
        }
    }
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    static const QRegularExpression digits(QStringLiteral("^\\d*$"));
    // At most 14 whole digits keep whole*Scale below 10^18, inside int64.
    if (!digits.match(whole).hasMatch() || !digits.match(frac).hasMatch() || frac.size() > 4
        || whole.size() > 14)
        return std::nullopt;

    std::int64_t units = whole.toLongLong() * Scale;
    // Padded on the right: "5" becomes "5000", half a real.
    QString f = frac.leftJustified(4, u'0');
    units += f.toLongLong();
    return Money(negative ? -units : units);
}

Money Money::rounded() const
{
    // floor((x + 0.005) * 100) / 100, in exact integer arithmetic.
    return Money(divideHalfUp(m_units, 100) * 100);
}

Money Money::multipliedBy(double factor) const
{
    return Money(std::int64_t(std::llround(double(m_units) * factor)));
}

QString Money::toString(int decimals, bool thousands) const
{
    decimals = std::clamp(decimals, 0, 4);
    std::int64_t divisor = 1;
    for (int i = decimals; i < 4; ++i)
        divisor *= 10;
    // Half up at the shown precision.
    const std::int64_t q = divideHalfUp(m_units, divisor);
    const bool negative = q < 0;
    // Negating in unsigned arithmetic keeps the magnitude of the most negative int64.
    std::uint64_t a = negative ? 0 - std::uint64_t(q) : std::uint64_t(q);
    std::uint64_t pow10 = 1;
    for (int i = 0; i < decimals; ++i)
        pow10 *= 10;
    // Written from the last digit back: 20 digits, their 6 points, the comma,
    // 4 decimals and the sign at most.
    char16_t text[32];
    int at = 32;
    if (decimals > 0) {
        std::uint64_t fraction = a % pow10;
        for (int i = 0; i < decimals; ++i, fraction /= 10)
            text[--at] = char16_t(u'0' + fraction % 10);
        text[--at] = u',';
    }
    std::uint64_t whole = a / pow10;
    int digits = 0;
    do {
        if (thousands && digits > 0 && digits % 3 == 0)
            text[--at] = u'.';
        text[--at] = char16_t(u'0' + whole % 10);
        whole /= 10;
        ++digits;
    } while (whole != 0);
    if (negative)
        text[--at] = u'-';
    return QString(reinterpret_cast<const QChar *>(text + at), 32 - at);
}

#pragma once

#include <QMetaType>
#include <QString>
#include <compare>
#include <cstdint>
#include <optional>

// An amount of money held exactly as a count of ten-thousandths of a real,
// the precision the stored databases use. Never goes through floating point
// except where a rule multiplies by a real coefficient, and then rounds once.
class Money
{
public:
    static constexpr std::int64_t Scale = 10000;

    constexpr Money() = default;
    static constexpr Money fromUnits(std::int64_t units) { return Money(units); }
    static constexpr Money fromCents(std::int64_t cents) { return Money(cents * 100); }
    static constexpr Money fromReais(std::int64_t reais) { return Money(reais * Scale); }
    // Nearest ten-thousandth of a double (half away from zero).
    static Money fromDouble(double value);
    // Parses "1.234,56", "1234,5", "-3", "R$ 10,00" (pt-BR) and "1234.56" (a lone
    // point followed by 1..4 digits and no comma is taken as the decimal point).
    static std::optional<Money> parse(const QString &text);

    constexpr std::int64_t units() const { return m_units; }
    // Whole cents, after rounding half up to two decimals.
    std::int64_t cents() const { return rounded().m_units / 100; }
    double toDouble() const { return double(m_units) / Scale; }
    constexpr bool isZero() const { return m_units == 0; }

    // Two decimals, half up (towards +infinity at the half), exactly.
    Money rounded() const;
    Money multipliedBy(double factor) const;

    // "1.234,56" (two decimals, pt-BR separators).
    QString toString(int decimals = 2, bool thousands = true) const;
    // "R$ 1.234,56"
    QString toCurrency() const { return QStringLiteral("R$ ") + toString(); }

    constexpr Money operator+(Money o) const { return Money(m_units + o.m_units); }
    constexpr Money operator-(Money o) const { return Money(m_units - o.m_units); }
    constexpr Money operator-() const { return Money(-m_units); }
    constexpr Money operator*(std::int64_t n) const { return Money(m_units * n); }
    Money &operator+=(Money o)
    {
        m_units += o.m_units;
        return *this;
    }
    Money &operator-=(Money o)
    {
        m_units -= o.m_units;
        return *this;
    }
    constexpr auto operator<=>(const Money &) const = default;

private:
    constexpr explicit Money(std::int64_t units) : m_units(units) {}
    std::int64_t m_units = 0;
};

Q_DECLARE_METATYPE(Money)

/*
 * Provides a right-aligned numeric field in Brazilian form ("1.234,56"). updateValidator's pattern
 * sets what may be typed. Its validator also refuses any input whose normalised form (what
 * showWhole writes on leaving the field) would exceed maxLength. setDecimals, setAllowNegative and
 * setIntegerDigits each rebuild that validator. money and value read the text back, and the
 * setters write through normalised and showWhole. setRange affects only isAcceptable and refusal,
 * not typing. A refused key reports keyRefusalHint through refuseKey.
 */
#include "platform/ui/NumberEdit.h"

#include "platform/ui/RefusedKey.h"

#include <QFocusEvent>
#include <QLocale>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <algorithm>
#include <functional>

namespace ui {

namespace {
const QLocale &ptBr()
{
    static const QLocale l(QLocale::Portuguese, QLocale::Brazil);
    return l;
}

// The typing rule of the field, and its maximum length applied to the form
// the text takes when the field is left.
class ShownFormValidator : public QRegularExpressionValidator
{
public:
    ShownFormValidator(const QRegularExpression &re, std::function<bool(const QString &)> fits,
                       QObject *parent)
        : QRegularExpressionValidator(re, parent), m_fits(std::move(fits))
    {}
    State validate(QString &input, int &pos) const override
    {
        const State s = QRegularExpressionValidator::validate(input, pos);
        // Example: with 3 digits and 2 decimals (maxLength 6), the input "1,5" normalises to
        // "1,50" and is kept.
        return s != Invalid && !m_fits(input) ? Invalid : s;
    }

private:
    std::function<bool(const QString &)> m_fits;
};
} // namespace

NumberEdit::NumberEdit(QWidget *parent) : NumberEdit(2, parent) {}

NumberEdit::NumberEdit(int decimals, QWidget *parent) : QLineEdit(parent)
{
    setAlignment(Qt::AlignRight);
    setDecimals(decimals);
    // QLineEdit emits this when the validator or maxLength refuses a keystroke.
    connect(this, &QLineEdit::inputRejected, this, [this] { refuseKey(this, keyRefusalHint()); });
}

void NumberEdit::setDecimals(int decimals)
{
    m_decimals = std::clamp(decimals, 0, 10);
    updateValidator();
    // Reformats the current text to the new number of decimals.
    showWhole(normalised(text()));
}

void NumberEdit::setAllowNegative(bool allow)
{
    m_negative = allow;
    updateValidator();
}

void NumberEdit::setIntegerDigits(int digits)
{
    m_integerDigits = std::clamp(digits, 0, 14);
    updateValidator();
}

void NumberEdit::updateValidator()
{
    QString pattern = m_negative ? QStringLiteral("-?") : QString();
    if (m_integerDigits > 0) {
        // Points may appear anywhere among up to N digits; normalised puts them in place later.
        // Example: 7 digits, 2 decimals, negative gives maxLength 1+7+2+3 = 13, the length of
        // "-1.234.567,89".
        pattern += QStringLiteral("\\.*(?:[0-9]\\.*){0,%1}").arg(m_integerDigits);
        // The widest value: its minus, digits with their points, comma and decimals.
        setMaxLength((m_negative ? 1 : 0) + m_integerDigits + (m_integerDigits - 1) / 3
                     + (m_decimals > 0 ? 1 + m_decimals : 0));
    } else {
        // With no digit limit, maxLength is left as it was.
        pattern += QStringLiteral("[0-9.]*");
    }
    if (m_decimals > 0)
        pattern += QStringLiteral("(,[0-9]{0,%1})?").arg(m_decimals);
    // The previous validator is owned by this field and is replaced, not accumulated.
    delete validator();
    setValidator(new ShownFormValidator(
        QRegularExpression(pattern),
        [this](const QString &typed) { return normalised(typed).size() <= maxLength(); }, this));
}

// Example with 2 decimals: "-0.012,5" gives whole "12", fraction "50", result "-12,50". Extra
// decimals are cut, not rounded.
QString NumberEdit::normalised(const QString &typed) const
{
    QString t = typed.trimmed();
    const bool negative = t.startsWith(u'-');
    if (negative)
        t.remove(0, 1);
    const int comma = t.indexOf(u',');
    QString whole = comma >= 0 ? t.left(comma) : t;
    QString frac = comma >= 0 ? t.mid(comma + 1) : QString();
    whole.remove(u'.');
    while (whole.size() > 1 && whole.startsWith(u'0'))
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    // "1234567" gets a point at index 4, then at index 1: "1.234.567".
    for (int i = int(whole.size()) - 3; i > 0; i -= 3)
        whole.insert(i, u'.');
    frac = frac.left(m_decimals).leftJustified(m_decimals, u'0');
    QString out = whole;
    if (m_decimals > 0)
        out += u',' + frac;
    // A negative zero is shown without its minus.
    const bool zero = !out.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return negative && !zero ? u'-' + out : out;
}

void NumberEdit::setRange(std::optional<Money> minimum, std::optional<Money> maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
}

bool NumberEdit::isAcceptable() const
{
    if (text().trimmed().isEmpty())
        return true;
    const Money m = money();
    if (m_zeroIsEmpty && m.isZero())
        return true;
    // Both bounds are inclusive and are tested with operator< alone.
    return (!m_minimum || !(m < *m_minimum)) && (!m_maximum || !(*m_maximum < m));
}

QString NumberEdit::refusal(const QString &caption) const
{
    if (isAcceptable())
        return {};
    // Capped at 4, Money's number of decimals.
    const int shown = std::min(m_decimals, 4);
    const auto form = [this, shown](Money m) { return normalised(m.toString(shown)); };
    QString range;
    if (m_minimum && m_maximum)
        range = QStringLiteral(" de %1 a %2").arg(form(*m_minimum), form(*m_maximum));
    else if (m_minimum)
        range = QStringLiteral(" a partir de %1").arg(form(*m_minimum));
    else if (m_maximum)
        range = QStringLiteral(" até %1").arg(form(*m_maximum));
    return QStringLiteral("O campo \"%1\" não aceita %2: informe um valor%3 !")
        .arg(caption, normalised(text()), range);
}

// Example: no digit limit, 2 decimals, maxLength 10. The loop stops at 6 digits because 7 digits
// need 7+2+3 = 12 characters, so the result is 999.999,99.
Money NumberEdit::largestFitting(bool negative) const
{
    // Whole digits with their points, the comma and the decimals, the minus.
    const int fixed = (negative ? 1 : 0) + (m_decimals > 0 ? 1 + m_decimals : 0);
    const int most = m_integerDigits > 0 ? m_integerDigits : 14;
    int whole = 1;
    while (whole < most && (whole + 1) + whole / 3 + fixed <= maxLength())
        ++whole;
    QString nines = QString(whole, u'9');
    const int shown = std::min(m_decimals, 4);
    if (shown > 0)
        nines += u',' + QString(shown, u'9');
    // A parse failure yields a zero Money.
    const Money m = Money::parse(nines).value_or(Money());
    return negative ? -m : m;
}

QString NumberEdit::keyRefusalHint() const
{
    const int shown = std::min(m_decimals, 4);
    const auto form = [this, shown](Money m) { return normalised(m.toString(shown)); };
    Money largest = largestFitting(false);
    // A set maximum narrows the hint below what the length allows.
    if (m_maximum && *m_maximum < largest)
        largest = *m_maximum;
    if (!m_negative)
        return QStringLiteral("Tecla recusada: o maior valor deste campo é %1").arg(form(largest));
    Money smallest = largestFitting(true);
    if (m_minimum && smallest < *m_minimum)
        smallest = *m_minimum;
    return QStringLiteral("Tecla recusada: este campo aceita de %1 a %2")
        .arg(form(smallest), form(largest));
}

double NumberEdit::value() const
{
    QString t = text().trimmed();
    t.remove(u'.');
    t.replace(u',', u'.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? v : 0.0;
}

void NumberEdit::setValue(double value)
{
    if (!m_negative && value < 0)
        value = 0;
    // Grouping from toString is stripped so normalised can place its own points.
    showWhole(normalised(ptBr().toString(value, 'f', m_decimals).remove(ptBr().groupSeparator())));
}

Money NumberEdit::money() const
{
    QString t = normalised(text());
    // Money keeps four decimals: further ones are dropped, not rounded into it.
    const int comma = t.indexOf(u',');
    // Example: "1,234567" becomes "1,2345".
    if (comma >= 0 && t.size() - comma - 1 > 4)
        t.truncate(comma + 5);
    return Money::parse(t).value_or(Money());
}

void NumberEdit::setMoney(Money value)
{
    if (!m_negative && value < Money())
        value = Money();
    showWhole(normalised(value.toString(std::min(m_decimals, 4))));
}

void NumberEdit::showWhole(const QString &shown)
{
    // setText would cut a value longer than maxLength (for example one set by setMoney beyond the
    // digit limit), so the limit is widened first.
    if (shown.size() > maxLength())
        setMaxLength(int(shown.size()));
    setText(shown);
}

void NumberEdit::focusOutEvent(QFocusEvent *event)
{
    // Told only when the operator leaves the field inside its window (see the
    // window kit).
    showWhole(normalised(text()));
    QLineEdit::focusOutEvent(event);
}

} // namespace ui

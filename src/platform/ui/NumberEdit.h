#pragma once

#include "platform/db/Money.h"

#include <QLineEdit>
#include <optional>

namespace ui {

// A number field in the Brazilian form whatever the machine's settings:
// decimal comma, "." between thousands ("1.234,56"). Only digits, one comma
// with at most the field's decimals, and a leading minus where allowed can be
// typed; leaving the field writes the number back with all its decimals.
// Amounts go in and out exactly through Money. The field's maximum length
// holds for that shown form: a keystroke that would make it longer is
// refused, so no digit is ever cut from what was typed. A refused keystroke
// beeps and shows, without taking the focus, the field's largest value.
class NumberEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit NumberEdit(QWidget *parent = nullptr);
    explicit NumberEdit(int decimals, QWidget *parent = nullptr);

    void setDecimals(int decimals);
    int decimals() const { return m_decimals; }
    void setAllowNegative(bool allow);
    bool allowsNegative() const { return m_negative; }
    // At most this many digits before the comma, as the field's format
    // gives them (0: only the maximum length bounds them). The maximum length
    // becomes that of the widest value, and a refused keystroke's hint gives
    // the largest value these digits make.
    void setIntegerDigits(int digits);
    int integerDigits() const { return m_integerDigits; }

    // The allowed amounts, both ends included; an invalid end is no limit.
    // A typed amount outside them stays as typed and is refused by the
    // window's kit with a message naming the field and the range.
    void setRange(std::optional<Money> minimum, std::optional<Money> maximum);
    // Zero stands for no value, as an empty field does: taken whatever the
    // range (a due day of 1 to 31 where 0 means "leave it as it is").
    void setZeroIsEmpty(bool on) { m_zeroIsEmpty = on; }
    // Empty (or zero where it stands for no value), or an amount within the range.
    bool isAcceptable() const;
    // What refuses the field's text, naming the field by its caption and
    // giving the allowed range; empty when the text is acceptable.
    QString refusal(const QString &caption) const;
    // What a refused keystroke shows: the largest value the field takes (the
    // smallest too where negatives are allowed).
    QString keyRefusalHint() const;

    double value() const;
    void setValue(double value);
    // Exact; the field's decimals beyond the fourth are not carried.
    Money money() const;
    void setMoney(Money value);

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    void updateValidator();
    // Shows the shown form of an amount whole, even one longer than the field.
    void showWhole(const QString &shown);
    // The shown form of a typed text: grouped, with all the decimals.
    QString normalised(const QString &typed) const;
    // The largest amount whose shown form fits the maximum length, with a
    // minus before it or not.
    Money largestFitting(bool negative) const;

    int m_decimals = 2;
    bool m_negative = false;
    int m_integerDigits = 0;
    bool m_zeroIsEmpty = false;
    std::optional<Money> m_minimum;
    std::optional<Money> m_maximum;
};

} // namespace ui

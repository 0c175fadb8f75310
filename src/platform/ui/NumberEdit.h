#pragma once

#include "platform/db/Money.h"

#include <QLineEdit>

namespace ui {

// A number field in the Brazilian form whatever the machine's settings:
// decimal comma, "." between thousands ("1.234,56"). Only digits, one comma
// with at most the field's decimals, and a leading minus where allowed can be
// typed; leaving the field writes the number back with all its decimals.
// Amounts go in and out exactly through Money.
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

    double value() const;
    void setValue(double value);
    // Exact; the field's decimals beyond the fourth are not carried.
    Money money() const;
    void setMoney(Money value);

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    void updateValidator();
    // The shown form of a typed text: grouped, with all the decimals.
    QString normalised(const QString &typed) const;

    int m_decimals = 2;
    bool m_negative = false;
};

} // namespace ui

#pragma once

#include <QDate>
#include <QString>
#include <QStringView>
#include <array>

namespace ui {

// A date as lists and prints show it, "dd/mm/yyyy", written into a buffer
// kept from row to row: a long list shows a date on every row, and Qt's
// formatting reads its pattern again for each one.
class DateText
{
public:
    // Empty for no date; valid until the next call.
    QStringView operator()(const QDate &date);

private:
    std::array<char16_t, 10> m_chars{};
    QString m_other; // a year not of four digits, as Qt writes it
};

} // namespace ui

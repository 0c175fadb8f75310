/*
 * Writes a date as dd/MM/yyyy digit by digit into a fixed ten-character buffer, using Qt's
 * formatting into a held string for years outside 1000 to 9999.
 */
#include "platform/ui/DateText.h"

namespace ui {

QStringView DateText::operator()(const QDate &date)
{
    if (!date.isValid())
        return {};
    int ano = 0, mes = 0, dia = 0;
    date.getDate(&ano, &mes, &dia);
    if (ano < 1000 || ano > 9999) {
        m_other = date.toString(QStringLiteral("dd/MM/yyyy"));
        return m_other;
    }
    const auto dois = [this](int at, int n) {
        m_chars[at] = char16_t(u'0' + n / 10);
        m_chars[at + 1] = char16_t(u'0' + n % 10);
    };
    dois(0, dia);
    m_chars[2] = u'/';
    dois(3, mes);
    m_chars[5] = u'/';
    // The year goes in as two pairs: 2024 writes "20" then "24".
    dois(6, ano / 100);
    dois(8, ano % 100);
    return QStringView(m_chars.data(), 10);
}

} // namespace ui

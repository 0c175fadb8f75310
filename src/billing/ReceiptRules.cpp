#include "billing/ReceiptRules.h"

#include "platform/db/RowChanges.h"
#include "shell/ModGeral.h"
#include "units/UnitRecords.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace billing {

QString zeroPadded(qint64 value, int width)
{
    return Zeros_Esquerda(value, width);
}

QString receiptNumber(qint64 number)
{
    return zeroPadded(number, 6);
}

std::optional<qint64> nextReceiptNumber(const QString &fnreci)
{
    const qint64 next = std::max<qint64>(units::leadingNumber(fnreci), 0) + 1;
    if (next > MaxReceiptNumber)
        return std::nullopt;
    return next;
}

QString lastNumberAfterRun(const QString &fnreci, qint64 next)
{
    return next > 1 ? receiptNumber(next - 1) : fnreci;
}

void Subtotals::add(const QString &tipo, Money value)
{
    if (tipo == QLatin1String("H"))
        h += value;
    else if (tipo == QLatin1String("R"))
        r += value;
    else if (tipo == QLatin1String("T"))
        t += value;
    else
        d += value;
    total += value;
}

std::optional<QString> eventType(const db::Connection &c, const QString &code)
{
    const auto row = c.first(QStringLiteral("SELECT tipo FROM Eventos WHERE codigo = ?"), {code});
    if (!row)
        return std::nullopt;
    return row->text(QStringLiteral("tipo"));
}

bool alreadyIssued(const QString &aptoNemis, const QDate &aptoDemis, const QString &fnemis,
                   const QDate &fdemis)
{
    return aptoNemis == fnemis && aptoDemis.isValid() && aptoDemis == fdemis;
}

bool isValidDueMonth(const QString &fmvcto)
{
    static const QRegularExpression form(QStringLiteral("^(0[1-9]|1[0-2])/(\\d{4})$"));
    const auto m = form.match(fmvcto);
    return m.hasMatch() && m.captured(2).toInt() >= 1;
}

QDate dueDate(const QString &diavcto, const QString &fmvcto)
{
    if (!isValidDueMonth(fmvcto))
        return {};
    const int month = fmvcto.left(2).toInt();
    const int year = fmvcto.mid(3).toInt();
    const QDate first(year, month, 1);
    const qint64 day = diavcto.trimmed().isEmpty() ? 1 : units::leadingNumber(diavcto);
    // A day past the month's end is lowered to its last day; a day below 1
    // (which could never be lowered into a valid date) is taken as day 1.
    return QDate(year, month, int(std::clamp<qint64>(day, 1, first.daysInMonth())));
}

Money priceByReference(double quantity, Money unitPrice)
{
    // The quantity has at most four decimals: as a count of ten-thousandths it
    // is exact, and so is its product with the price (in 1e-8 of a real). That
    // product is rounded once, half up, to cents; rounding it to ten-thousandths
    // first would carry a 0,00495 up to the next cent.
    using Wide = __int128;
    const Wide product = Wide(std::llround(quantity * 10000.0)) * Wide(unitPrice.units());
    constexpr Wide perCent = Wide(Money::Scale) * 100;
    const Wide shifted = product + perCent / 2;
    Wide cents = shifted / perCent;
    if (shifted % perCent != 0 && shifted < 0)
        --cents;
    return Money::fromCents(std::int64_t(cents));
}

QString receiptChange(const db::Row &shown, const db::Row &stored)
{
    const bool estavaBaixado = shown.text(QStringLiteral("situacao")).trimmed() == u"B";
    const bool estaBaixado = stored.text(QStringLiteral("situacao")).trimmed() == u"B";
    if (estavaBaixado && !estaBaixado)
        return QStringLiteral("reaberto");
    const bool novaBaixa =
        estaBaixado
        && !db::changedColumns(
                shown, stored,
                {QStringLiteral("drecbto"), QStringLiteral("Usubx"), QStringLiteral("valido")})
                .isEmpty();
    if (!novaBaixa)
        return QStringLiteral("dados ou itens mudaram");
    QString t = estavaBaixado ? QStringLiteral("baixado novamente") : QStringLiteral("baixado");
    if (const QDate d = stored.date(QStringLiteral("drecbto")); d.isValid())
        t += QStringLiteral(" em ") + d.toString(QStringLiteral("dd/MM/yyyy"));
    if (const QString u = stored.text(QStringLiteral("Usubx")).trimmed(); !u.isEmpty())
        t += QStringLiteral(" por ") + u;
    return t;
}

QString msg::reciboAlteradoEmOutra(const QString &change, bool shownAgain)
{
    QString t = QStringLiteral("Este recibo foi alterado em outra estação depois de ser mostrado "
                               "aqui (%1); nada foi gravado.")
                    .arg(change);
    if (shownAgain)
        t += QStringLiteral(" Os dados gravados são mostrados novamente.");
    return t;
}

} // namespace billing

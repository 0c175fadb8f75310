/*
 * Reads and writes the residents kept in the Moradores table, and converts their "vinculo" between
 * the stored codes and the captions the windows show. Queries turn rows into Resident values
 * through residentFromRow. The expected write path is validateResident first, then addResident or
 * changeResident. Both of those read the row back after writing and throw db::DbError when it
 * cannot be found. vinculoEntries fixes the index that vinculoCaption and vinculoCode both rely
 * on.
 */
#include "units/Residents.h"

#include "units/UnitRecords.h"

namespace units {

namespace {

Resident residentFromRow(const db::Row &r)
{
    Resident m;
    m.codauto = r.integer(QStringLiteral("codauto"));
    m.nome = r.text(QStringLiteral("nome"));
    m.nascto = r.date(QStringLiteral("nascto"));
    m.vinculo = r.text(QStringLiteral("vinculo"));
    m.codap = r.text(QStringLiteral("codap"));
    return m;
}

QVector<Resident> residentsOf(const db::Rows &rows)
{
    QVector<Resident> out;
    out.reserve(rows.size());
    for (const db::Row &r : rows)
        out.push_back(residentFromRow(r));
    return out;
}

QVariant dateOrNull(const QDate &d)
{
    // An invalid date is written as NULL rather than as an invalid QDate.
    return d.isValid() ? QVariant(d) : QVariant();
}

} // namespace

QStringList vinculoEntries()
{
    // The index is the stored code. Index 0 is a single space, the blank choice; indices 1..6 are
    // the named links; index 7 "Outros" catches everything else.
    return {QStringLiteral(" "),
            QStringLiteral("Proprietário(a)"),
            QStringLiteral("Inquilino(a)"),
            QStringLiteral("Cônjuge"),
            QStringLiteral("Filho(a)"),
            QStringLiteral("Pai/Mãe"),
            QStringLiteral("Neto(a)"),
            QStringLiteral("Outros")};
}

QString vinculoCaption(const QVariant &code)
{
    const QStringList entries = vinculoEntries();
    // For example, the code "3" gives "Cônjuge". A null code, or a leading number outside 1..6,
    // falls through to "Outros".
    if (!code.isNull()) {
        const qint64 n = leadingNumber(code.toString());
        if (n >= 1 && n <= 6)
            return entries.at(int(n));
    }
    return entries.at(7);
}

QString vinculoCode(const QString &caption)
{
    const int i = vinculoEntries().indexOf(caption);
    // For example, "Neto(a)" gives "6". The blank entry, "Outros" and any unknown caption are all
    // stored as "7".
    return i >= 1 && i <= 6 ? QString::number(i) : QStringLiteral("7");
}

QStringList residentListRow(const Resident &r)
{
    // The row's columns are unit, name, link caption, birth date (blank when there is none) and
    // the key as text, in that order.
    return {r.codap, r.nome, vinculoCaption(r.vinculo),
            r.nascto.isValid() ? r.nascto.toString(QStringLiteral("dd/MM/yyyy")) : QString(),
            QString::number(r.codauto)};
}

QVector<Resident> listResidents(const db::Connection &c)
{
    return residentsOf(c.query(QStringLiteral("SELECT * FROM Moradores ORDER BY nome, codauto")));
}

QVector<Resident> residentsOfUnit(const db::Connection &c, const QString &codap)
{
    return residentsOf(c.query(
        QStringLiteral("SELECT * FROM Moradores WHERE codap = ? ORDER BY nome, codauto"), {codap}));
}

std::optional<Resident> residentByKey(const db::Connection &c, qint64 codauto)
{
    const auto r = c.first(QStringLiteral("SELECT * FROM Moradores WHERE codauto = ?"), {codauto});
    if (!r)
        return std::nullopt;
    return residentFromRow(*r);
}

bool residentExists(const db::Connection &c, const QString &nome, const QString &codap)
{
    // nome is declared COLLATE PTBR: upper and lower case compare equal.
    return c
        .first(QStringLiteral("SELECT codauto FROM Moradores WHERE nome = ? AND codap = ?"),
               {nome, codap})
        .has_value();
}

QStringList validateResident(const db::Connection &c, const QString &nome, const QString &codap,
                             const QString &vinculo, bool isNew)
{
    QStringList errors;
    const bool hasName = !nome.trimmed().isEmpty();
    const qint64 unit = leadingNumber(codap);
    if (!hasName)
        errors << msg::NomeObrigatorio;
    // The duplicate check runs only for a new record that already has both a name and a unit. All
    // the errors are collected, and an empty list means the input is valid.
    if (isNew && hasName && unit > 0 && residentExists(c, nome, codap))
        errors << msg::MoradorJaCadastrado;
    // A leading number of 0 counts as no unit given. A non-zero code must also exist in the units
    // table.
    if (unit == 0)
        errors << msg::ApartamentoObrigatorio;
    else if (!unitExists(c, codap))
        errors << msg::ApartamentoNaoVinculavel;
    if (vinculo.trimmed().isEmpty())
        errors << msg::VinculoObrigatorio;
    return errors;
}

Resident addResident(db::Connection &c, const Resident &r)
{
    c.exec(
        QStringLiteral("INSERT INTO Moradores (nome, nascto, vinculo, codap) VALUES (?, ?, ?, ?)"),
        {storedText(r.nome), dateOrNull(r.nascto), storedText(r.vinculo), storedText(r.codap)});
    // The row is re-read by its new key, so the caller gets the resident exactly as stored, with
    // its codauto.
    const qint64 key = c.lastInsertId();
    const auto stored = residentByKey(c, key);
    if (!stored)
        throw db::DbError(QStringLiteral("O morador gravado não foi encontrado."));
    return *stored;
}

Resident changeResident(db::Connection &c, const Resident &r)
{
    const int changed = c.exec(
        QStringLiteral(
            "UPDATE Moradores SET nascto = ?, nome = ?, codap = ?, vinculo = ? WHERE codauto = ?"),
        {dateOrNull(r.nascto), storedText(r.nome), storedText(r.codap), storedText(r.vinculo),
         r.codauto});
    // A count of 0 means no row has that key any more. The code then throws instead of reading
    // back.
    const auto stored = changed ? residentByKey(c, r.codauto) : std::nullopt;
    if (!stored)
        throw db::DbError(
            QStringLiteral("Este morador não está mais cadastrado, nada foi gravado !"));
    return *stored;
}

bool deleteResident(db::Connection &c, qint64 codauto)
{
    // Returns true only when a row was actually removed.
    return c.exec(QStringLiteral("DELETE FROM Moradores WHERE codauto = ?"), {codauto}) > 0;
}

} // namespace units

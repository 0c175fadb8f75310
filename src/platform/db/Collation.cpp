/*
 * Implements the PTBR collation: a text is compared first by its accent-stripped, case-folded
 * form, and only when those are equal by its case-folded form with accents kept, so accented names
 * sort beside and after plain ones. Texts that are all ASCII take a shortcut, since stripping
 * accents changes nothing in them. keyPtBr computes both forms once for texts that are compared
 * many times. The registration functions hand the same comparison to SQLite under CollationName,
 * either on a raw handle or on the handle behind a Qt connection.
 */
#include "platform/db/Collation.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>
#include <sqlite3.h>

namespace db {

namespace {

QString caseFolded(QStringView s)
{
    return s.toString().toCaseFolded();
}

bool isAscii(QStringView s)
{
    for (QChar c : s)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

int sign(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

int sqliteCompare(void *, int len1, const void *p1, int len2, const void *p2)
{
    // The engine passes lengths in bytes of UTF-16, halved here to count char16_t units: 8 bytes
    // is 4 units.
    const QStringView a(static_cast<const char16_t *>(p1), len1 / 2);
    const QStringView b(static_cast<const char16_t *>(p2), len2 / 2);
    return comparePtBr(a, b);
}

} // namespace

QString foldPtBr(QStringView s)
{
    if (isAscii(s))
        return caseFolded(s);
    // Form D splits "Á" into "A" and a combining accent, which is a non-spacing mark and is
    // dropped by the loop.
    const QString decomposed = s.toString().normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            out += c;
    return out.toCaseFolded();
}

int comparePtBr(QStringView a, QStringView b)
{
    if (isAscii(a) && isAscii(b))
        return sign(a.compare(b, Qt::CaseInsensitive));
    const int primary = foldPtBr(a).compare(foldPtBr(b));
    if (primary != 0)
        return sign(primary);
    // The tie-break keeps accents, normalized to form C so that composed and decomposed spellings
    // of "ã" compare equal: "JOÃO" equals "joão" here but not "joao".
    const QString fa = a.toString().normalized(QString::NormalizationForm_C).toCaseFolded();
    const QString fb = b.toString().normalized(QString::NormalizationForm_C).toCaseFolded();
    return sign(fa.compare(fb));
}

PtBrKey keyPtBr(QStringView s)
{
    // Plain ASCII folds to the same text whether accents are kept or not.
    if (isAscii(s))
        return {caseFolded(s), QString()};
    return {foldPtBr(s), s.toString().normalized(QString::NormalizationForm_C).toCaseFolded()};
}

int compareKeys(const PtBrKey &a, const PtBrKey &b)
{
    const int primary = a.primary.compare(b.primary);
    if (primary != 0)
        return sign(primary);
    return sign(a.tieBreak().compare(b.tieBreak()));
}

bool registerCollation(sqlite3 *handle)
{
    return sqlite3_create_collation_v2(handle, CollationName, SQLITE_UTF16, nullptr, &sqliteCompare,
                                       nullptr)
           == SQLITE_OK;
}

bool registerCollation(QSqlDatabase &d, QString *error)
{
    const QVariant h = d.driver()->handle();
    // Only the SQLite driver exposes a handle of this type name; any other driver cannot take the
    // collation.
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0) {
        if (error)
            *error = QStringLiteral("Banco de dados sem suporte a ordenação em português.");
        return false;
    }
    sqlite3 *handle = *static_cast<sqlite3 *const *>(h.constData());
    if (!registerCollation(handle)) {
        if (error)
            *error = QString::fromUtf8(sqlite3_errmsg(handle));
        return false;
    }
    return true;
}

} // namespace db

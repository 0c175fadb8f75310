#pragma once

#include <QString>
#include <QStringView>

class QSqlDatabase;
struct sqlite3;

namespace db {

// The collation every text column that is looked up or sorted by name declares
// ("COLLATE PTBR"): letters compare without regard to case, accented letters sort
// with their base letter ("Álvaro" beside "Alvaro") and, among otherwise equal
// names, after the plain one; "joão" equals "JOÃO" but not "joao".
inline constexpr const char *CollationName = "PTBR";

int comparePtBr(QStringView a, QStringView b);

// The text with accents removed and case folded: the primary sort key.
QString foldPtBr(QStringView s);

// A text's place in the collation, made once for a text that is compared many
// times (a list being sorted): two keys compare as comparePtBr compares their
// texts.
struct PtBrKey
{
    QString primary;   // accents removed, case folded
    QString secondary; // case folded, accents kept; empty when it equals primary
    const QString &tieBreak() const { return secondary.isNull() ? primary : secondary; }
};
PtBrKey keyPtBr(QStringView s);
int compareKeys(const PtBrKey &a, const PtBrKey &b);

bool registerCollation(QSqlDatabase &db, QString *error);
bool registerCollation(sqlite3 *handle);

} // namespace db

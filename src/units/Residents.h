#pragma once

// The residents of the units (table Moradores): list, checks, add, change,
// delete. A resident is always found again by its own number (codauto), so a
// list row never ends up showing another person of the same name and unit.

#include "platform/db/Database.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace units {

namespace msg {
inline const QString MoradorJaCadastrado = QStringLiteral("Morador Já Cadastrado !");
inline const QString ApartamentoObrigatorio = QStringLiteral("O Campo Apartamento é Obrigatório !");
inline const QString ApartamentoNaoVinculavel =
    QStringLiteral("Apartamento Não Cadastrado, Impossível Vincular Morador !");
inline const QString ApartamentoNaoCadastrado = QStringLiteral("Apartamento Não Cadastrado !");
inline const QString VinculoObrigatorio = QStringLiteral("O Campo Vínculo é Obrigatório !");
} // namespace msg

struct Resident
{
    qint64 codauto = 0; // set by the database
    QString nome;
    QDate nascto;    // invalid: no birth date (stored as Null)
    QString vinculo; // "1".."7"
    QString codap;
};

// " " followed by the seven relation captions, in code order.
QStringList vinculoEntries();
// A stored relation code as its caption: 1 to 6 compared as numbers, anything
// else (7, Null) "Outros".
QString vinculoCaption(const QVariant &code);
// A caption as its code: one of the first six captions, else "7".
QString vinculoCode(const QString &caption);

// The five cells of the list row: unit, name, relation caption, birth date
// "dd/mm/yyyy" (empty when none) and the hidden codauto.
QStringList residentListRow(const Resident &r);

// Every resident, by name.
QVector<Resident> listResidents(const db::Connection &c);
// The residents of one unit, by name.
QVector<Resident> residentsOfUnit(const db::Connection &c, const QString &codap);
std::optional<Resident> residentByKey(const db::Connection &c, qint64 codauto);

// Is there a resident of that name in that unit (case ignored)?
bool residentExists(const db::Connection &c, const QString &nome, const QString &codap);

// The save's checks, in the window's order; each message is a fatal error
// row. vinculo is the caption chosen (" " for none).
QStringList validateResident(const db::Connection &c, const QString &nome, const QString &codap,
                             const QString &vinculo, bool isNew);

// Inserts the resident and returns it as stored, read back by its new number.
Resident addResident(db::Connection &c, const Resident &r);
// Rewrites the resident r.codauto and returns it as stored. Throws
// db::DbError when that resident no longer exists.
Resident changeResident(db::Connection &c, const Resident &r);
// Deletes that one resident; returns whether a row was deleted.
bool deleteResident(db::Connection &c, qint64 codauto);

} // namespace units

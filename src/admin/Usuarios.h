#pragma once

// The rows of Usuarios as the user register, the password change, the
// printer-kind window and the user card read and write them. A user is always
// reached by its code: names are not keys (two rows may share one in older
// files), so nothing here selects or changes a row by name.
//
// Every function works on the caller's connection to the system database and
// throws db::DbError when the database refuses.

#include "platform/report/Report.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace db {
class Connection;
}

// A user's row without its password, which is written only when the user is
// created and by the password change.
struct Usuario
{
    int codigo = 0;
    QString nome;
    QString impressora = QStringLiteral("J"); // "M", "J", "L" or "S"
    QDate dsenha;                             // last password change
    int empat = 0;                            // active condominium, 0 = none
    bool bdcon = false;
    bool bdadi = false;
    bool bdexc = false;
    bool bdalt = false;
    bool cfcon = false;
    bool cfadi = false;
    bool cfexc = false;
    bool cfalt = false;
    bool cfbai = false;
};

// The printer kind of a stored value: "M", "J" or "L" as stored, anything
// else (an unknown letter, an empty or missing value) "S".
QString Tipo_Impressora(const QString &letra);

std::optional<Usuario> Le_Usuario(db::Connection &c, int codigo);

// The fatal findings of a save, in the order the error list shows them:
// a code already used by another user (new user only), a missing name, the
// name reserved for the built-in administrator ("Administrador" in any case),
// and a name another user already has (compared as the login compares it,
// without regard to case).
QStringList Confere_Usuario(db::Connection &c, const Usuario &u, bool novo);

// A new user: the typed password is stored only as its one-way transform,
// and today is the date of the last password change.
void Inclui_Usuario(db::Connection &c, const Usuario &u, const QString &senha);
// Rewrites name, printer kind, active condominium and the nine rights of the
// user with u.codigo; the code, the password and its date are never changed.
// Returns the rows changed (0 when the user no longer exists).
int Altera_Usuario(db::Connection &c, const Usuario &u);
int Exclui_Usuario(db::Connection &c, int codigo);

// The password change: stores an already transformed password (gSenhaTransformada)
// with today's date. An empty transform (the transform failed) is refused.
int Grava_Senha(db::Connection &c, int codigo, const QString &transformada);

// The printer kind of a user, as Tipo_Impressora reads it; nothing when the
// user has no row.
std::optional<QString> Le_Impressora(db::Connection &c, int codigo);
int Grava_Impressora(db::Connection &c, int codigo, const QString &letra);

// The user card ("Usuario.rpt") of the user with this code, filled and with
// its formulas set; nothing when the user has no row or his active
// condominium is not registered (such a user gets no card).
std::optional<report::Report> Cartao_Usuario(db::Connection &c, int codigo);
// Previews the card in the report window ("Cadastro de Usuário"), reading the
// system database; without a card nothing is shown and nothing said.
void Imprime_Cartao_Usuario(int codigo);

#pragma once

#include <QString>

// The dialog result by which the choice of the active condominium says the
// program must end (the operator declined to create its missing database).
inline constexpr int FimDoPrograma = 2;

// The longest login name and password: the user register's name and the
// password change's password, so that every user it registers can log in.
inline constexpr int TamanhoLogin = 20;
inline constexpr int TamanhoSenha = 15;

// The title of the main window for the user now logged in.
QString Titulo_Principal();

// Makes the database of condominium `codigo` in the program folder: a copy of
// the template under a temporary name, the two "(Nenhum)" companies inserted,
// then the rename to "Con" + code + ".mdb". Every place that creates a
// condominium database goes through here, so a failure never leaves a half
// file under the real name. Returns false with a Portuguese reason.
bool Cria_Banco_Condominio(int codigo, QString *erro);

// The outcome of one login attempt.
enum class ResultadoLogin { Administrador, Usuario, Vazio, Recusado };

// Checks a typed login against the installation's administrator first and then
// the users' table, and on success fills the module variables. Throws
// db::DbError when the system database cannot be read.
ResultadoLogin Confere_Login(const QString &login, const QString &senha);

// Reads one right of the logged-in user afresh ("cfcon", "cfadi", "cfexc",
// "cfalt", "cfbai"). A missing row, a Null or a database error counts as no
// right; a database error is also shown to the operator.
bool Tem_Direito(const QString &coluna);

// Tem_Direito, and without the right the refusal message (title "Atenção...",
// critical). The hourglass is on during the check.
bool Verifica_Direito(const QString &coluna, const QString &recusa);

// Records the active condominium in the logged-in user's row.
void Grava_Empresa_Ativa(int codigo);

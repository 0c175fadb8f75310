#pragma once

// State shared by the whole program: the logged-in user, the active
// condominium, where the files lie, and the values windows hand to each other.
// One user-interface thread: nothing here is guarded.

#include "platform/db/Money.h"

#include <QString>
#include <QVariant>
#include <array>

inline constexpr int VersaoMaior = 1;
inline constexpr int VersaoMenor = 9;
inline constexpr int VersaoRevisao = 0;

// ---- installation ----------------------------------------------------------
extern QString gNomeCliente; // managing company, always 40 characters
extern QString gPath;        // program folder, ending in the separator
// The data folder set at installation (databases, journals, backups and the
// files the program offers to write), ending in the separator; empty where
// none is set: the program folder then holds the data too.
extern QString gPathDados;

// ---- logged-in user and active condominium ---------------------------------
extern QString gUsuario;    // login name, or "Administrador"
extern bool gAdministrador; // set only by the built-in administrator's login
extern int gCodUsuario;     // Usuarios.codigo of an ordinary user
extern QString gImpressora; // "M", "J", "L" or "S"
extern int gEmpat;          // active condominium (0 = none)
extern QString gNomeEmpat;
extern QString gConexaoSistema;
extern QString gConexao;
extern QString gSenhaBanco; // database password: always empty
extern bool gSaidaDireta;   // true until an ordinary user logs in

// ---- values handed between windows -----------------------------------------
extern QString gSQL;
extern QString gSQLConta;
extern QString gExtenso1;
extern QString gExtenso2;
extern QString gSQLAptos;
extern QString gSQLContaAptos;
extern QString gTituloPesquisa;
extern QString gTabelaPesquisa;
extern QVariant gChave;
extern bool gCancela;
extern bool gTemErro;
extern QString gArquivoTexto;
extern QString gSenhaTransformada;
extern std::array<QString, 122> gLinhas;
extern QString gTextoLinha1;
extern QString gTextoLinha2;

// ---- files and connection strings ------------------------------------------
// The program folder with exactly one trailing separator.
QString Pasta_Programa(const QString &folder);
// Where the databases and the files the program writes by itself lie: the
// data folder, or the program folder where none is set.
QString Pasta_Dados();
// "Con" + code zero-padded to 3 digits + ".mdb".
QString Arquivo_Condominio(int codigo);
QString Conexao_Sistema();
QString Conexao_Condominio(int codigo);

// ---- passwords -------------------------------------------------------------
// One-way transforms: the result is an Argon2id string with its own salt, so a
// typed password is tested with Confere_Senha / Confere_Mestre, never by
// comparing two transforms.
QString Transforma_Senha(const QString &senha);
QString Transforma_Mestre(const QString &senha);
bool Confere_Senha(const QString &senha, const QString &transformada);
bool Confere_Mestre(const QString &senha, const QString &transformada);

// Resets every module variable to its start-of-program value (tests).
void Reinicia_Variaveis();

// ---- document checks and form fields ---------------------------------------
// The controls are those of the window (or part of it) given; the procedures
// act by kind of control as the register cycle expects.
class QWidget;
class QDate;

// Taxpayer numbers typed as digits only: a wrong length is a silent false,
// wrong check digits show "CPF Inválido !" / "CGC Inválido !" (title "Erro").
bool Valida_CPF(const QString &cpf);
bool Valida_CGC(const QString &cgc);
// True when the state abbreviation is in Estados (letter case ignored).
bool Valida_UF(const QString &uf);
// Empties text fields, unchecks check boxes, brings tabs to the first one,
// removes pictures, zeroes number fields and empties date fields (a month/year
// date field and masked fields keep their contents).
void Limpa_Campos(QWidget *janela);
// Enables or disables the input controls; text, masked, date, number and
// combo fields also turn white (enabled) or button grey (disabled).
void Habilita_Campos(QWidget *janela, bool habilita);
// One blank into every empty text field and editable combo box.
void Preenche_Brancos(QWidget *janela);
// Selects the whole text of the control that has the focus (the argument is
// not used; the focused control may be in any window).
void Seleciona_Texto(QWidget *janela = nullptr);

// ---- numbers, amounts in words and dates -----------------------------------
// A value's text for SQL: trimmed, every comma turned into a point. Numbers
// are first written the Brazilian way ("1234,5"), whatever the machine's
// settings.
QString Troca_Virgula(const QVariant &valor);
// Rounds half up (towards +infinity at the half) to the given decimals,
// exactly: 1,005 gives 1,01 and -0,125 gives -0,12.
Money Arredonda(Money valor, int casas);
// The value's trimmed text with zeros on the left up to the width; a text
// already as long or longer (or a width below 1) comes back trimmed.
QString Zeros_Esquerda(const QVariant &valor, int largura);
// "28" to "31": the last day of the date's month; empty for an invalid date.
QString Ultimo_Dia(const QDate &data);
// "Janeiro" .. "Novembro" for 1 .. 11; any other number gives "Dezembro".
QString Nome_Mes(int mes);
// Words for 0 to 999 ("CEN-TO E UM"); 0 and texts that are not such a number
// give an empty text.
QString Extenso_Centena(const QString &numero, bool masculino, bool silabado);
// The amount in words, in capitals with syllable hyphens, left in gSQL and
// returned. The cents are rounded half up; amounts below zero or from one
// billion up have no words here (empty), as has zero or a text that is no
// amount.
QString Extenso(const QVariant &valor);
QString Extenso(Money valor);
// Splits gSQL into the two print lines gExtenso1 ("(" + words, justified) and
// gExtenso2 (the rest + ")" and "*" up to the width); empties gSQL. Callers
// pass 37 and 77.
void Quebra_Extenso(int largura1, int largura2);

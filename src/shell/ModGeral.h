#pragma once

// State shared by the whole program: the logged-in user, the active
// condominium, where the files lie, and the values windows hand to each other.
// One user-interface thread: nothing here is guarded.

#include <QString>
#include <QVariant>
#include <array>

inline constexpr int VersaoMaior = 1;
inline constexpr int VersaoMenor = 9;
inline constexpr int VersaoRevisao = 0;

// ---- installation ----------------------------------------------------------
extern QString gNomeCliente;  // managing company, always 40 characters
extern QString gPath;         // program folder, ending in the separator

// ---- logged-in user and active condominium ---------------------------------
extern QString gUsuario;      // login name, or "Administrador"
extern bool gAdministrador;   // set only by the built-in administrator's login
extern int gCodUsuario;       // Usuarios.codigo of an ordinary user
extern QString gImpressora;   // "M", "J", "L" or "S"
extern int gEmpat;            // active condominium (0 = none)
extern QString gNomeEmpat;
extern QString gConexaoSistema;
extern QString gConexao;
extern QString gSenhaBanco;   // database password: always empty
extern bool gSaidaDireta;     // true until an ordinary user logs in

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

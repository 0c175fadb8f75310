#pragma once

// The bank group of the settings row and the rules the bank window applies to
// it: which banks are accepted and in which button group, each bank's list of
// document species, the carteira rules and the checks of the save. Kept apart
// from the window so the rules are tested as tables.

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace db {
class Connection;
}

namespace bank {

// The bank group of Parametros as the window shows and saves it. Masked
// fields hold their mask's text ("__.___.___/____-__" when empty).
struct BankParameters
{
    QString banco;                     // RBanco, "001"
    QString agencia;                   // RitauAg
    QString conta;                     // RitauCc: cedente code (104) or account
    QString cedente;                   // RitauCd: the company's name
    QString cnpj;                      // RitauCgc
    QString convenio;                  // RConvenio
    QString cpf;                       // RitauCpf
    QString carteira;                  // RitauCart
    QString ultimoNn;                  // RitauNn
    QString especie;                   // RitauEsp: the species code kept ("DM" when never saved)
    QString instrucao1;                // Ritaui1
    QString instrucao2;                // Ritaui2
    std::array<QString, 6> instrucoes; // Instrubco1..6, the lines printed on the slips
};

// The statement-settings row's part the bank window keeps.
struct SlipTextSettings
{
    QString titulo; // RBalRec.titulo
    QString arqway; // RBalRec.arqway: the text file printed with the slips
};

// Reads the row (codigo = 1). A Null reads as empty, the species as "DM".
BankParameters readBankParameters(const db::Connection &c);
SlipTextSettings readSlipTextSettings(const db::Connection &c);

// The save: the bank group and the statement-settings row's title and path,
// in one transaction (both land or neither).
void saveBankParameters(db::Connection &c, const BankParameters &p, const SlipTextSettings &s);
// Closing the window keeps the instruction lines, and nothing else.
void saveInstructions(db::Connection &c, const std::array<QString, 6> &instrucoes);
// "&Trocar Texto" stores the chosen file at once.
void saveSlipTextPath(db::Connection &c, const QString &arqway);

// Gives a condominium file made before receipts kept the payer of their
// codes (Recibos.sacadobco, sacadonomebco .. sacadocepbco) and before the
// remittance run kept its record in Parametros (RemessaId, RemessaArquivo,
// RemessaTamanho, RemessaHash) those columns, empty in every row. Safe with
// the other station working on the file: the columns are looked for again
// under the write lock, so two stations add them once, and its statements see
// them at their next run. Adding them waits for every station reading the
// file: when one keeps reading, the DbError says in words that the file is in
// use and names it.
void ensureBankColumns(db::Connection &c);

// ---- banks -----------------------------------------------------------------
// The eight codes the window accepts ("001" ... "422").
bool isAcceptedBank(const QString &code);
// Accepted but without any slip, code or remittance in this system (353).
bool hasNoBankRun(const QString &code);
// The remittance group: "&Gerar Remessa" on, the two barcode buttons off. An
// empty code counts as remittance, as a condominium without a bank opens.
bool isRemittanceGroup(const QString &code);

namespace msg {
inline const QString Titulo = QStringLiteral("Atenção...");
inline const QString BancoNaoProgramado =
    QStringLiteral("Programado apenas para os Bancos 001, 104, 151, 237, 341, 353, 409 e 422");
inline const QString BancoSemRotina = QStringLiteral(
    "O Banco 353 ainda não tem boleto nem remessa nesta versão, escolha outro banco !");
inline const QString Carteira237 = QStringLiteral(
    "Esta versão somente emite apenas a carteira 06 ou 09, caso você precise de outra carteira "
    "entre em contato com a Ostrel ! ");
inline const QString Carteira001 = QStringLiteral(
    "Esta versão somente emite apenas a carteira 17 ou 18 do Banco do Brasil, caso você precise "
    "de outra carteira entre em contato com a Ostrel ! ");
inline const QString Carteira104 = QStringLiteral(
    "Esta versão somente emite apenas a carteira 00 (SR - Sem Registro) da Caixa Econômica "
    "Federal, caso você precise de outra carteira entre em contato com a Ostrel ! ");
inline const QString Convenio104 = QStringLiteral(
    "O número de convênio da CEF possui 3 dígitos, a Agência 4 e o código cedente 8, verifique o "
    "manual ou ligue para Ostrel ! ");
inline const QString Cedente104 = QStringLiteral(
    "O código de cedente da CEF tem 8 dígitos e não deve ser colocado o DV (Que seria o nono), "
    "verifique o manual da CEF ou ligue para Ostrel ! ");
inline const QString Carteira409 = QStringLiteral(
    "Deixe a carteira em branco, o sistema emite apenas carteira sem registro (Especial) do "
    "Unibanco, caso você precise de outra carteira entre em contato com a Ostrel ! ");
inline const QString Convenio409 = QStringLiteral(
    "O número de referência do Unibanco (Ou Convênio) possui 7 dígitos e individualiza o cliente "
    "no banco, o erro ou omissão implica em crédito em conta indevida, entre em contato com o "
    "Unibanco ! ");
inline const QString Agencia409 =
    QStringLiteral("A agência do Unibanco possui 4 dígitos e o número da conta corrente 7 ");
} // namespace msg

// ---- document species --------------------------------------------------------
struct SpeciesList
{
    QStringList items;
    int defaultIndex = 0;
    // The kept species is the item's abbreviation (characters 4-5), not its code.
    bool keepsAbbreviation = false;
};

// The list of the bank: 151, 341, 409, or every other code (the empty one too).
const SpeciesList &speciesListFor(const QString &bank);
// The item whose code (first two characters) is kept, else the default item.
int speciesIndex(const SpeciesList &list, const QString &kept);
// What the window keeps of the item shown.
QString keptSpecies(const SpeciesList &list, int index);
// The banks whose list leaves the barcode buttons off (151, 341).
bool speciesDisablesBarcode(const QString &bank);

// ---- carteira and save checks ------------------------------------------------
// The message of the carteira rule of the bank on leaving the field (001, 104,
// 237), from the first two characters of the mask's text; none when it passes.
std::optional<QString> carteiraRule(const QString &bank, const QString &carteiraText);

enum class Field { Banco, Agencia, Conta, Convenio, Carteira };
struct SaveRefusal
{
    QString message;
    Field field;
};
// The first check of the save that fails (104 and 409 only).
std::optional<SaveRefusal> saveCheck(const BankParameters &p);

} // namespace bank

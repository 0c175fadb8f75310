#pragma once

// The bank remittance file ("arquivo remessa") of banks 341 Itaú, 422 Safra
// and 151 Nossa Caixa: one 400-column record per line (header, one detail per
// receipt, trailer "9"), sequence number in columns 395-400 from "000001",
// Windows-1252 bytes, CRLF. Everything here is computed in memory; only
// writeRemittanceFile touches the disk, and it writes the whole file or none.

#include "bank/BankResult.h"
#include "bank/SlipCodes.h"
#include "platform/db/Money.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

namespace db {
class Row;
}

inline constexpr int RemittanceRecordWidth = 400;

// The bank window's fields as they stand when "&Gerar Remessa" is pressed.
struct RemittanceParams
{
    QString bank;            // "Cód.Banco:": "341", "422" or "151"
    QString agency;          // "Cód.Agência:"
    QString account;         // "Cód.Cedente ou CC:" as typed; only its digits count
    QString companyName;     // "Nome da Empresa Cedente:", at most 30 characters
    QString convenio;        // "Nr.Convênio:" (151)
    QString cpf;             // "CPF:" masked text ("___.___.___-__" when empty)
    QString cnpj;            // "CNPJ:" masked text ("__.___.___/____-__" when empty)
    QString carteira;        // "Carteira:" masked text ("109", "1__")
    QString species;         // "Espécie:" item text; its first two characters are the code
    QString instruction1;    // "Inst.1"
    QString instruction2;    // "Inst.2"
    QString lastNossoNumero; // "Último Nosso Número Gerado:" (422)
    QDate generationDate;    // "Data de Geração:"

    bool operator==(const RemittanceParams &) const = default;
};

// The payer printed on the slip: the unit's owner or tenant columns.
struct Payer
{
    QString name;       // nome / inquilino
    QString cpf;        // cpfpro / cpfinq, masked text
    QString street;     // enderecopro / enderecoinq
    QString number;     // numeropro / numeroinq
    QString district;   // bairropro / bairroinq
    QString cep;        // ceppro / cepinq, masked text "#####-###"
    QString city;       // cidadepro / cidadeinq
    QString state;      // ufpro / ufinq
    QString complement; // complementopro / complementoinq (printed, not sent)
};

struct RemittanceReceipt
{
    QString codigo; // receipt number
    QString unit;   // codap
    QDate dueDate;
    Money amount;               // vtotal
    std::optional<Payer> payer; // empty when the unit was not found
};

// What one receipt's row of Recibos receives (with the generation date and
// the bank code).
struct RemittanceReceiptCodes
{
    QString codigo;
    SlipCodes codes;
};

struct RemittanceFile
{
    QStringList records; // header, details, trailer; 400 columns each, no line end
    QList<RemittanceReceiptCodes> receipts;
    QString lastNossoNumero; // 422: the new "Último Nosso Número Gerado" (8 digits)
};

bool isRemittanceBank(const QString &bank);

// The tenant's columns are the payer when "Inquilino" is chosen and the unit
// is rented: the unit register stores the use as "2" ("Aluguel"); "02" is
// taken as the same code.
bool payerIsTenant(bool tenantChosen, const QString &tuso);

// The payer a remittance registers for a unit (a row with the unit's owner,
// tenant and use columns): the tenant as payerIsTenant says, else the owner.
// The slips name the same payer the bank holds.
Payer registeredPayer(const db::Row &unit, bool tenantChosen);

// What a receipt keeps of the payer its codes were written with
// (Recibos.sacadobco): "I" the unit's tenant, "P" its owner.
inline const QString PayerTenant = QStringLiteral("I");
inline const QString PayerOwner = QStringLiteral("P");
QString registeredPayerCode(const db::Row &unit, bool tenantChosen);

// The payer's name, document and address as the runs keep them with a
// receipt's codes, in the order the runs bind them: the Recibos columns and
// the payer's texts (a Null read as an empty text, so a kept payer is never
// Null: a Null name is a receipt coded before the payer was kept).
inline constexpr const char *KeptPayerColumns[] = {
    "sacadonomebco",   "sacadodocbco",    "sacadoendbco", "sacadonumbco", "sacadocompbco",
    "sacadobairrobco", "sacadocidadebco", "sacadoufbco",  "sacadocepbco"};
std::array<QString, 9> keptPayerTexts(const Payer &payer);

// The payer kept with the receipt's codes, when it was (a receipt coded
// before, or in a file without the columns, has none).
std::optional<Payer> keptPayer(const db::Row &receipt);

// The payer a slip of the receipt names: the one kept with its codes, so a
// reprint names whom the bank holds whatever the unit's columns or the
// window show now; a receipt coded before that was kept names its unit's
// owner or tenant as the letter kept with its codes says (sacadobco), and
// without the letter follows registeredPayer. unit and receipt may be the
// same row of a selection.
Payer slipPayer(const db::Row &unit, const db::Row &receipt, bool tenantChosen);

// The whole file for the receipts in the order given: every check first, so
// a refusal leaves nothing half made.
BankResult<RemittanceFile> buildRemittance(const RemittanceParams &params,
                                           const QList<RemittanceReceipt> &receipts);

// One record each, accents removed and the sequence number appended.
BankResult<QString> remittanceHeader(const RemittanceParams &params);
BankResult<QString> remittanceDetail(const RemittanceParams &params,
                                     const RemittanceReceipt &receipt, const SlipCodes &codes,
                                     int sequence);
BankResult<QString> remittanceTrailer(int sequence);

// The slip codes of one receipt, by bank.
BankResult<SlipCodes> itauCodes(const RemittanceParams &params, const RemittanceReceipt &receipt);
BankResult<SlipCodes> nossaCaixaCodes(const RemittanceParams &params,
                                      const RemittanceReceipt &receipt);
// Safra numbers its slips itself: counter is the next nosso número.
BankResult<SlipCodes> safraCodes(const RemittanceParams &params, const RemittanceReceipt &receipt,
                                 qint64 counter);
// The first Safra counter of a run: one past the last number given, or the
// first receipt's number when none was given.
BankResult<qint64> safraFirstCounter(const QString &lastNossoNumero, const QString &firstCodigo);

// The records as Windows-1252 bytes, each followed by CR LF. Refused when a
// record is not 400 columns or holds a character the file cannot carry.
BankResult<QByteArray> encodeRemittance(const QStringList &records);
// The same bytes handed to write a piece at a time, without the whole file
// in memory; answers their count. A refusal stops it at the record refused,
// after the pieces before it: check the records once before writing a file.
BankResult<qint64> encodeRemittance(const QStringList &records,
                                    const std::function<void(QByteArrayView)> &write);

// Writes the records to path in one step: the file appears whole or an
// existing file stays as it was. Returns the bytes written.
BankResult<qint64> writeRemittanceFile(const QString &path, const QStringList &records);

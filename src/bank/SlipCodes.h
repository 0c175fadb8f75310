#pragma once

// The codes a bank slip carries: the nosso número in its bank's form, the
// 25-digit free field, the due-date factor, the barcode and the typeable line.
// The barcode run computes them for the banks whose slips the condominium
// prints itself (001, 104, 237, 409); the remittance banks compute theirs in
// Remittance.h.

#include "bank/BankResult.h"
#include "platform/db/Money.h"

#include <QDate>
#include <QString>

struct SlipCodes
{
    QString nossoNumero; // as stored in Recibos.nrbco
    QString freeField;   // 25 digits
    int factor = 0;
    QString barcode;      // 44 digits, Recibos.barrabco
    QString typeableLine; // 54 characters, Recibos.lindigbco
};

// Factor, barcode and typeable line of one slip from its bank's free field;
// nossoNumero is left for the caller to fill.
BankResult<SlipCodes> slipFromFreeField(const QString &bank, const QString &freeField, Money amount,
                                        const QDate &dueDate);

// The bank window's fields as they stand when the barcode run starts.
struct SlipBankParams
{
    QString bank;     // "Cód.Banco:"
    QString agency;   // "Cód.Agência:"
    QString account;  // "Cód.Cedente ou CC:"
    QString convenio; // "Nr.Convênio:"
    QString carteira; // "Carteira:" as its masked text ("17_"); the first two characters count
};

struct SlipReceipt
{
    QString codigo; // receipt number
    QDate dueDate;
    Money amount;
};

// True for the banks whose slips get their codes from the barcode run.
bool isSlipBank(const QString &bank);

// The slip codes of one receipt for bank 001, 104, 237 or 409. Any other
// bank, a parameter that is not digits of the bank's width, a receipt
// without a four-digit factor or with an amount the barcode cannot carry is
// refused with the reason.
BankResult<SlipCodes> slipCodes(const SlipBankParams &params, const SlipReceipt &receipt);

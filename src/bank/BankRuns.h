#pragma once

// The bank window's runs over its selection of receipts: the selection
// itself (the one receipt filter, with the receipts' units), the barcode run
// of the banks whose slips the condominium prints, and the remittance run.
// Each run checks every receipt first and writes all of them or none.

#include "bank/BankResult.h"
#include "bank/Remittance.h"
#include "bank/SlipCodes.h"
#include "billing/ReceiptFilter.h"
#include "platform/db/Query.h"

#include <QDate>
#include <QString>
#include <variant>

namespace bank {

// The selection the window keeps (its SQLSelecao), by receipt number, in two
// readings of the same receipts: `lista`, every Recibos column and the unit's
// owner and tenant columns (the list and the slips; the units joined on the left, so a
// receipt whose unit went away is still seen, and refused by the remittance
// run, rather than silently dropped), and `recibos`, only what the runs read
// (codigo, codap, dvencto, vtotal), which keeps a run over thousands of
// receipts from reading every column of each.
struct Selecao
{
    db::Query lista;
    db::Query recibos;
    bool isEmpty() const { return lista.isEmpty(); }
};
Selecao selectionOf(const billing::ReceiptFilter &filter);
// The one receipt of "Calcula Barra", with the same columns as a selection.
Selecao singleReceipt(const QString &codigo);

// The runs' outcome: done, or refused with the message and how to show it.
struct RunError
{
    enum class Kind {
        NoRows,      // "Não há registros para esta condição !"
        MissingUnit, // the unit of a receipt was not found
        Refused,     // a parameter or a receipt the bank cannot take (message says why)
    };
    Kind kind = Kind::Refused;
    QString message;
};

struct BarcodeRun
{
    int receipts = 0;
};

// Computes the slip codes of every receipt of the selection and stores them
// (demisbco, barrabco, lindigbco, nrbco, codbco) in one transaction; the
// first receipt that cannot get codes stops the run before anything is
// written.
std::variant<BarcodeRun, RunError> runBarcodes(db::Connection &c, const SlipBankParams &params,
                                               const db::Query &selection,
                                               const QDate &generationDate);

struct RemittanceRun
{
    int receipts = 0;
    QString lastNossoNumero; // 422: the new "Último Nosso Número Gerado"
};

// Writes the remittance file of the selection to path and marks its
// receipts sent. Every receipt and unit is read and every record built
// first; the Recibos updates (and Safra's counter) run in one transaction,
// the file is written under a temporary name and put in place whole, and
// only then is the transaction committed. On any refusal or failure nothing
// is marked and an existing file at path is left as it was.
std::variant<RemittanceRun, RunError> runRemittance(db::Connection &c,
                                                    const RemittanceParams &params,
                                                    bool tenantChosen, const db::Query &selection,
                                                    const QString &path);

// The message of a missing unit.
QString missingUnitMessage(const QString &unit);

// A remittance file name as the operator types it: a plain name, no folder
// separators and no "..".
bool isPlainFileName(const QString &name);

} // namespace bank

#pragma once

// The bank window's runs over its selection of receipts: the selection
// itself (the one receipt filter, with the receipts' units), the barcode run
// of the banks whose slips the condominium prints, and the remittance run.
// Each run checks every receipt first and writes all of them or none.

#include "bank/BankResult.h"
#include "bank/Remittance.h"
#include "bank/RemittanceRecovery.h"
#include "bank/SlipCodes.h"
#include "billing/ReceiptFilter.h"
#include "platform/db/Query.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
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
    // The state the selection asked for: a receipt read again later that is
    // no longer in it has left the selection.
    billing::ReceiptState state = billing::ReceiptState::Todos;
    bool isEmpty() const { return lista.isEmpty(); }
};
Selecao selectionOf(const billing::ReceiptFilter &filter);
// The one receipt of "Calcula Barra", with the same columns as a selection.
Selecao singleReceipt(const QString &codigo);
// Exactly the receipts with these numbers (as stored) that are still open,
// none other: the selection a box of the program offers for new codes. A
// settled receipt was paid and is never sent to the bank again by an offer,
// also when it is settled after the offer was accepted, since the runs read
// the selection afresh: the runs' reading returns the named receipts settled
// since with the column ForaDaSelecao set, and those deleted since too, so a
// run names them (goneSinceChosen) instead of dropping them without a word.
Selecao openReceiptsNamed(const QStringList &codigos);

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
    PendingRemittance pendente; // a stopped run settled before this one was refused
};

// A receipt of the selection that another station settled, altered, deleted
// or sent while the run was working: read again inside the run's write
// transaction, it no longer is what the run read first, and is left out.
struct LeftOut
{
    QString codigo;
    QString what; // "baixado", "excluído", "alterado", "enviado"
};
// One message naming every receipt left out, with their count.
QString leftOutMessage(const QList<LeftOut> &leftOut, bool remittance);

// Of these receipts (named by a box, none of them open any more), what
// became of each: "baixado", or "excluído" when its row is gone.
QList<LeftOut> fateOfReceipts(const db::Connection &c, const QStringList &codigos);
// The same in words, for a sentence: "o Recibo 000005 foi baixado", "os
// Recibos 000004, 000005 foram baixados e o Recibo 000006 foi excluído".
QString fatePhrase(const QList<LeftOut> &fora);

// The receipts of a print read again by their numbers once its boxes are
// closed, as they stand now, in number order, with the columns of a
// selection's list (withUnits) or of Recibos alone. Those deleted meanwhile
// ("excluído"), or no longer in the state the selection asked for (settled
// since an "Abertos" selection, "baixado"; reopened since a "Baixados" one,
// "reaberto"), are left out.
struct ReadAgain
{
    db::Rows rows;
    QList<LeftOut> leftOut;
};
ReadAgain readAgain(const db::Connection &c, const db::Rows &receipts, billing::ReceiptState state,
                    bool withUnits);
// What the clerk is told of the receipts a print left out that way.
QString leftOutOfPrintMessage(const QList<LeftOut> &leftOut);

// The steps of a run, in their order; after each one a run calls its
// afterStep (fault injection, another station's interleaving in tests).
enum class RunStep {
    Read,          // selection read and everything computed; nothing written yet
    MarkerWritten, // the marker in place beside the database, locked; no file touched
    TempWritten,   // the new file whole under a temporary name beside the target
    OldSetAside,   // the previous file renamed to its backup name (when there was one)
    NewInPlace,    // the new file renamed to the target name
    BeforeCommit,
    Committed,     // the receipts' marks have landed; the marker still locked by the run
    OldRemoved,    // the previous file's backup removed; only the marker is left, locked
    MarkerRemoved, // the marker removed; only the run's token is left
};

struct BarcodeRun
{
    int receipts = 0;
    QList<LeftOut> leftOut;
    PendingRemittance pendente; // a stopped remittance run settled first
    // Receipts the selection named that were settled ("baixado") or deleted
    // ("excluído") before the run read them (an offer's, openReceiptsNamed):
    // given no codes, and named.
    QList<LeftOut> goneSinceChosen;
};

// Gives a file of an earlier version the bank columns (refused in words when
// they cannot be added) and settles a stopped remittance run first (pendente
// says how), then computes the slip codes of every receipt of the selection and
// stores them (demisbco, barrabco, lindigbco, nrbco, codbco, and in sacadobco
// the payer its slips name: the tenant of a rented unit when tenantChosen) in
// one transaction; the first receipt that cannot get codes stops the run before
// anything is written. Receipts changed by another station meanwhile are left
// out.
std::variant<BarcodeRun, RunError> runBarcodes(db::Connection &c, const SlipBankParams &params,
                                               bool tenantChosen, const db::Query &selection,
                                               const QDate &generationDate,
                                               const std::function<void(RunStep)> &afterStep = {});

struct RemittanceRun
{
    int receipts = 0;        // 0: every receipt was left out, no file was written
    QString lastNossoNumero; // 422: the new "Último Nosso Número Gerado"
    QList<LeftOut> leftOut;
    PendingRemittance pendente; // a stopped run settled first
    // Receipts the selection named that were settled or deleted before the
    // run read them (an offer's, openReceiptsNamed): not sent, and named.
    QList<LeftOut> goneSinceChosen;
};

// Writes the remittance file of the selection to path and marks its receipts
// sent. A file of an earlier version gets the bank columns first (refused in
// words when they cannot be added). A stopped run is settled first (pendente
// says how; a marker that does not check out refuses the run). Every receipt
// and unit is read and every record built first; then, inside one write
// transaction, the receipts are read again (those another station changed
// meanwhile are left out and the file is built again without them), the Recibos
// updates (and Safra's counter) run with the run's record in Parametros
// (identifier, file, size, hash), and the file is put in place before the
// commit. The marker beside the database, written before any file is touched
// and locked by the run until it removes it once the commit has landed, lets
// finishPendingRemittance finish or undo a run stopped at any instant: either
// the previous file with the previous marks, or the new file with the new
// marks. On any refusal or failure nothing is marked and an existing file at
// path is left as it was. replaceAgreed: what the operator agreed to
// replace at path; a file another station wrote there since is never
// replaced unasked. afterStep is called after each step (fault injection).
struct ReplaceAgreed
{
    // Nothing (false), or whatever stands there (true).
    ReplaceAgreed(bool any) : agreed(any) {}
    // The very file found when the operator was asked, by its content: a
    // file put there while the question was up is not the one agreed to.
    ReplaceAgreed(const RemittanceMarker::Content &content) : agreed(true), found(content) {}
    bool agreed = false;
    std::optional<RemittanceMarker::Content> found;
};
std::variant<RemittanceRun, RunError>
runRemittance(db::Connection &c, const RemittanceParams &params, bool tenantChosen,
              const db::Query &selection, const QString &path,
              const ReplaceAgreed &replaceAgreed = true,
              const std::function<void(RunStep)> &afterStep = {});

// The message of a missing unit.
QString missingUnitMessage(const QString &unit);

// A remittance file name as the operator types it: a plain name, no folder
// separators and no "..".
bool isPlainFileName(const QString &name);

} // namespace bank

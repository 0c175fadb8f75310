#pragma once

// The bank slips printed from the codes stored in the receipts: one template
// per bank ("BolRel*.rpt"), each with the table "BalRecItau" of 60 columns
// (one row per slip) and the formulas of its bank. Printing computes no code
// again and writes nothing.

#include "bank/Remittance.h"
#include "platform/db/Database.h"
#include "platform/db/Money.h"
#include "platform/report/Data.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace report {
class Report;
}

namespace bank {

// The template of a bank, or the empty text for a bank without slips.
QString slipTemplate(const QString &bank);

// The 60 columns of "BalRecItau", in order, and after them "endereco" and
// "localidade", the payer's address and city lines as every bank slip prints
// them (slipAddress, slipCityLine).
const QList<report::Field> &slipFields();

// The payer's address as the slips print it: street, ", " number, " "
// complement and, withDistrict, " - " district. A part left empty (or blank)
// takes its separator with it, and the line never begins with one: an empty
// street prints "7-A - Centro", never ", 7-A - Centro".
QString slipAddress(const Payer &payer, bool withDistrict);

// The line under it, as the slips print it: the bank slips' "CEP city - state"
// ("04567-000 São Paulo - SP"), or the statement slip's, which begins with the
// district and labels the CEP ("Centro  CEP 04567-000  São Paulo - SP"). As in
// slipAddress, an empty part (a CEP of prompts only is empty) takes its
// separator with it: "04567-000 - SP", "SP", never " - SP".
enum class CityLine { BankSlip, StatementSlip };
QString slipCityLine(const Payer &payer, CityLine form);

// One slip row from a selection row (receipt columns and the unit's owner,
// tenant and use columns); eventNames maps an event code to its name. The
// payer columns ("nome" .. "cpfpro", "endereco", "localidade") hold the payer the bank
// holds for the receipt (slipPayer; tenantChosen for receipts coded before
// it was kept).
QVariantList slipRow(const db::Row &receipt, const QHash<QString, QString> &eventNames,
                     bool tenantChosen);

// The slip's nosso número as shown: a 9-character one (341, 422) as its first
// eight characters, "-" and the last; any other as stored.
QString slipNossoNumero(const QString &stored);

// The nosso número a slip of the bank prints: Itaú's after its carteira and
// "/", every other bank's alone, in the form slipNossoNumero gives.
QString printedNossoNumero(const QString &bank, const QString &carteira, const QString &stored);

// The bank's part of a slip as every slip prints it for the receipt's own
// bank (the bank slips and the statement's): "Agência/Código do Cedente",
// "Carteira" and the nosso número, from the carteira as the print hands it
// in (slipCarteira), the saved agency, account and convênio, and the stored
// nosso número.
struct SlipBankPart
{
    QString agConta;
    QString carteira;
    QString nossoNumero;
};
SlipBankPart slipBankPart(const QString &bank, const QString &carteira, const QString &agencia,
                          const QString &conta, const QString &convenio,
                          const QString &storedNossoNumero);

// Whether a receipt's codes were made for another bank than the one the
// slips print for: its slip would show this bank's data with the other's
// codes, so it is not printed.
bool codedForAnotherBank(const db::Row &receipt, const QString &bank);
// The refusal of such a receipt: the bank it was coded for and the saved
// one, or, when no bank is saved, that none is.
QString anotherBankMessage(const db::Row &receipt, const QString &bank);

// The carteira a print of several slips hands on, from the carteira's masked
// text: 341 its number in three digits, 104 its first two characters as they
// stand, any other bank the number of its first two characters in two digits.
QString slipCarteira(const QString &bank, const QString &maskedText);

// The bank's code with its check digit ("341-7") and its name, as a slip
// heads its bank's part; empty for a bank without slips.
QString slipBankCode(const QString &bank);
QString slipBankName(const QString &bank);

// Whether a receipt has the codes a slip needs: barcode, nosso número and
// typeable line, the first two not zero.
bool hasSlipCodes(const db::Row &receipt);

// Whether a receipt's stored codes no longer carry what its slip states: the
// due-date factor and amount of its barcode (digits 6-9 and 10-19) and of its
// typeable line (its last 14 characters) against its due date and total. An
// alteration of either after the codes were made leaves them behind, and the
// slip would state one amount and charge another. A receipt without codes
// has none to disagree.
bool slipCodesOutdated(const db::Row &receipt);

// The receipts left out of a print for their outdated codes, in order, told
// apart by state: an open one is still to be paid and needs its codes made
// again; a settled one was paid and needs no new slip, so nothing offers it to
// a bank run.
struct OutdatedCodes
{
    QStringList open;
    QStringList settled;
    bool isEmpty() const { return open.isEmpty() && settled.isEmpty(); }
};

// Takes the receipts whose codes are outdated out of `receipts`.
OutdatedCodes leaveOutOutdatedCodes(db::Rows &receipts);

// Whether the receipt is open (still to be paid).
bool isOpenReceipt(const db::Row &receipt);

// Where the operator reads how to make the codes again: the bank window offers
// to select the receipts itself (the box asks); elsewhere the words say how to
// select them there.
enum class RemedyAt { BankWindow, Elsewhere };

// How the codes of these receipts of that bank are made again, by a run over
// them alone: the barcode run, or for a remittance bank a new remittance,
// which must not send the bank again the receipts that did not change.
QString remakeCodesHint(const QString &bank, const QStringList &receipts, RemedyAt where);

// The one message that lists the receipts left out of a print because their
// codes are outdated, and how to make them again.
QString outdatedCodesMessage(const QStringList &receipts, const QString &bank, RemedyAt where);
// The same for receipts of both states: the settled ones named apart, as paid
// and needing no new slip, and the way to new codes given for the open ones
// alone (nothing of it when none is open).
QString outdatedCodesMessage(const OutdatedCodes &receipts, const QString &bank, RemedyAt where);

// What the codes of a receipt still carry: the amount and the due date that
// they were made for. The due date is the day of the factor's cycle nearest
// to `near`. Nothing when the receipt has no codes.
struct CodedFigures
{
    Money amount;
    QDate dueDate;
};
std::optional<CodedFigures> codedFigures(const db::Row &receipt, const QDate &near);

// What the operator is told when an alteration leaves a receipt's codes
// behind: what they still carry and how to make them again; for a settled
// receipt, that being paid it needs no new slip.
QString alteredAfterCodingMessage(const db::Row &receipt, const CodedFigures &coded);

// What the formulas take: the saved bank parameters and the window's fields.
struct SlipFormulaInput
{
    QString bank;
    QString carteira; // as the print hands it in
    QString especie;  // the window's kept species (two characters)
    QString cedente;  // RitauCd, saved
    QString agencia;  // RitauAg, saved
    QString conta;    // RitauCc, saved
    QString convenio; // RConvenio, saved
    QString firstNossoNumero;
    QString dataProc; // "Data de Geração:" as shown
    std::array<QString, 6> instrucoes;
    std::array<QString, 122> linhas; // gLinhas
    QString titulo;
};

// The formula values of the bank's slip, by name.
QList<QPair<QString, QString>> slipFormulas(const SlipFormulaInput &in);

// Fills the template's table and formulas from the selection rows.
void fillSlipReport(report::Report &r, const db::Connection &c, const db::Rows &receipts,
                    const SlipFormulaInput &in, bool tenantChosen);

} // namespace bank

#pragma once

// The bank slips printed from the codes stored in the receipts: one template
// per bank ("BolRel*.rpt"), each with the table "BalRecItau" of 60 columns
// (one row per slip) and the formulas of its bank. Printing computes no code
// again and writes nothing.

#include "platform/db/Database.h"
#include "platform/report/Data.h"

#include <QString>
#include <array>

namespace report {
class Report;
}

namespace bank {

// The template of a bank, or the empty text for a bank without slips.
QString slipTemplate(const QString &bank);

// The 60 columns of "BalRecItau", in order.
const QList<report::Field> &slipFields();

// One slip row from a selection row (receipt columns and the unit's owner
// columns); eventNames maps an event code to its name.
QVariantList slipRow(const db::Row &receipt, const QHash<QString, QString> &eventNames);

// The slip's nosso número as shown: a 9-character one (341, 422) as its first
// eight characters, "-" and the last; any other as stored.
QString slipNossoNumero(const QString &stored);

// Whether a receipt has the codes a slip needs: barcode, nosso número and
// typeable line, the first two not zero.
bool hasSlipCodes(const db::Row &receipt);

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
                    const SlipFormulaInput &in);

} // namespace bank

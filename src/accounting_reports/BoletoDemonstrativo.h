#pragma once

// The monthly statement printed beside each selected receipt ("BalRec.rpt",
// tables "BalRec1" and "BalRec2") or bank slip ("BalRec1.rpt", tables
// "BalRec1" and "BalRecItau"). "BalRec1" is one row of the 122 statement
// lines (linha00 .. linha121); the other table has one row per receipt.
//
// Each row also carries its own unit's owner (on a slip, the payer the bank
// holds for the receipt), address and code, its item descriptions and its
// amount in words, so that every receipt or slip of a print shows its own;
// the formulas of the same names are still set from the first receipt. A
// slip row also carries the bank's part of its receipt as the bank window
// prints it (bank, nosso número, typeable line, barcode), blank for a receipt
// without bank codes; carteira and agency/cedente code are formatted as the
// bank window's slip of the saved parameters' bank formats them.

#include "accounting_reports/Demonstrativo.h"
#include "platform/db/Database.h"
#include "platform/report/Report.h"

#include <QString>

namespace boleto {

enum class Rodape { Recibo, Boleto };

// How many of these receipts have no bank codes (nosso número, typeable line
// and barcode): their slips print without them.
int semCodigosBancarios(const db::Rows &recibos);
// The one message that counts them.
QString mensagemSemCodigos(int quantos);

// The slips a statement prints for the saved parameters' bank (banco): a
// receipt coded for another bank is left out, as the bank window leaves it
// out. Returns how many were left out.
int deixaOutroBanco(const QString &banco, db::Rows &recibos);
// The one message that counts them; with no bank saved (banco blank) it
// says that none is.
QString mensagemOutroBanco(int quantos, const QString &banco);

// The template of each footer.
QString modeloDemonstrativo(Rodape rodape);

// The description of an item slot: empty for an empty slot (Null or a single
// blank), else the event's name, followed by a blank and the complement unless
// the complement reads as the number zero (a text that is no number counts as
// not zero). An event no longer registered has no name.
QString descricaoItem(const db::Connection &c, const QString &item, const QString &complemento);

// The report of these Recibos rows (every column read), in their order.
report::Report relatorioDemonstrativo(db::Connection &c, Rodape rodape,
                                      const demonstrativo::Linhas &linhas, const db::Rows &recibos,
                                      const QString &titulo, const QString &mensagem,
                                      const QDate &hoje);

} // namespace boleto

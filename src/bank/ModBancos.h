#pragma once

// The bank module's shared procedures: check digits, the FEBRABAN barcode and
// typeable line, the due-date factor and the character filters used by the
// remittance records. All are pure: text in, text out, no state.

#include "bank/BankResult.h"
#include "platform/db/Money.h"

#include <QDate>
#include <QString>

// ---- check digits ----------------------------------------------------------
// Each takes a text of digits and gives one character ("0".."9", or "P" from
// DV_Modulo11_P). A text that is not a number gives the empty text; a
// character that is not a digit (a blank, a sign, a separator) counts 0 but
// keeps its place in the weight sequence.
QString DV_Modulo10(const QString &texto);
QString DV_Barra(const QString &texto);
QString DV_Modulo11(const QString &texto);
QString DV_Modulo11_9(const QString &texto);
QString DV_Modulo11_P(const QString &texto);
QString DV_Modulo11_7(const QString &texto);
QString DV_Modulo10_3791(const QString &texto);

// ---- character filters -----------------------------------------------------
// Digits, ":", "-" and the first ",".
QString So_Numeros(const QString &valor);
// Digits, ":" and the first ",".
QString So_Digitos(const QString &valor);
// Accented Latin letters to plain ones and the apostrophe to a blank; the
// length never changes, so fixed-width records keep their columns.
QString Tira_Acentos(const QString &texto);
// The same for one character.
QChar semAcento(QChar c);

// ---- barcode and typeable line ---------------------------------------------
// Days from 07/10/1997 to the due date, kept within four digits: the banks
// restarted the count at 1000 on 22/02/2025, so from 03/07/2000 (1000) on the
// factor runs 1000..9999 and starts again. Earlier or missing dates have no
// four-digit factor and are refused.
BankResult<int> dueDateFactor(const QDate &vencimento);

// Amount in whole centavos written with 10 digits ("0000015000" for 150,00);
// refused when negative or too large for the barcode.
BankResult<QString> amountField(Money valor);

// The 44-digit barcode: bank (3), currency (1), general check digit, factor
// (4), amount (10), free field (25). Refused unless every part has its width.
BankResult<QString> Monta_Codigo_Barras(const QString &banco, const QString &moeda, Money valor,
                                        int fator, const QString &campoLivre);

// The 54-character typeable line. cabeca is the bank, the currency and the
// free field (29 digits); dvBarra the barcode's 5th character. The bank
// argument is kept for the callers' sake; the line takes nothing from it.
BankResult<QString> Monta_Linha_Digitavel(const QString &banco, QStringView cabeca,
                                          QStringView dvBarra, Money valor, int fator);

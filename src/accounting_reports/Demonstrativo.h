#pragma once

// The monthly statement of accounts as fixed-column text lines, composed from
// the trial-balance work table RBalancete right after it was refilled for the
// base month. Two models; two outlets: the text file (gLinhas) and the
// statement printed with the receipts or slips (the window's own lines), which
// differ in a few points (see Saida).

#include "platform/db/Money.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>

namespace db {
class Connection;
}

namespace demonstrativo {

inline constexpr int MaxLinhas = 122;
using Linhas = std::array<QString, MaxLinhas>;
using Adicionais = std::array<QString, 4>;

// The two models, by their position in the windows' model list.
inline constexpr int ModeloMensalAcumulado = 0;
inline constexpr int ModeloSimplificado = 1;
// The captions of the model list, in list order.
const QStringList &Modelos();

// Where the lines go. The printed text shows model 2's receipts as absolute
// values, ends after the receipts when the month has no expense, and leaves
// two empty lines after the bank balances; the file text reverses the sign of
// model 2's receipts, goes on to the bank balances, and leaves one.
enum class Saida { Arquivo, Impresso };

struct Resultado
{
    Linhas linhas;
    // Lines composed, empty lines included (one past the last line written).
    int nlinhas = 0;
    // The statement needed more lines than the store holds: it stops at the
    // last line and the rest is left out.
    bool cortado = false;
};

// Composes the statement of the base month (1..12; the year is written into
// the title as given) from RBalancete on the given connection. A model other
// than 0 and 1 composes nothing. Added lines that are empty leave no line.
// Database refusals are thrown as db::DbError.
Resultado Compoe(const db::Connection &c, int modelo, int mes, const QString &ano,
                 const Adicionais &adicionais, Saida saida);

// An amount right-aligned in a field of the given width ("1.234,56", leading
// minus). A text wider than its field is never cut: it takes the room it needs.
QString Valor(Money valor, int largura);

// Rewrites the statement-settings row with what the print used, in one
// transaction: the base month (day 1), the model's character, the number of
// lines, the title and the four added lines. The bank window's text-file path
// (arqway) is carried over; every other column starts afresh.
void Grava_RBalRec(db::Connection &c, const QDate &mesbase, const QString &modelo, int nlinhas,
                   const QString &titulo, const Adicionais &adicionais);

namespace msg {
inline const QString Titulo = QStringLiteral("Atenção...");
inline const QString Cortado = QStringLiteral(
    "O demonstrativo passou de 122 linhas: ele foi cortado na última linha e as demais "
    "contas não foram incluídas !");
} // namespace msg

} // namespace demonstrativo

// The shared builder of the file text: the statement of the base month
// (month number and four-digit year as texts, "4" and "2008") into gLinhas,
// on a connection of its own to the active condominium. Answers what was
// composed (the lines are also in gLinhas). Throws db::DbError.
demonstrativo::Resultado Gera_Demonstrativo(const demonstrativo::Adicionais &adicionais, int modelo,
                                            const QString &mes, const QString &ano);

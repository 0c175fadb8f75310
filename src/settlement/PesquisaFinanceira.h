#pragma once

// The financial search and its reports: receipts selected by state and up to
// three ranges (the one receipt filter, receipt numbers padded to six digits),
// the totals per event of the selected receipts (work table Eventtot) and the
// receipts sent to a bank.

#include "billing/ReceiptFilter.h"
#include "platform/db/Database.h"
#include "platform/report/Report.h"

#include <QDate>
#include <QString>
#include <array>
#include <optional>

namespace settlement {

namespace msg {
inline const QString SemRecibosCondicao = QStringLiteral("Não há recibos para esta condição !");
inline const QString CondicaoIncompleta =
    QStringLiteral("Condição de seleção incompleta: escolha os campos a partir da primeira linha "
                   "e informe os dois limites de cada data e de cada valor !");
inline const QString SemValoresCondicao =
    QStringLiteral("Não há valores na condição especificada !");
inline const QString RecibosInexistentes =
    QStringLiteral("Recibos Inexistentes para Parâmetros Selecionados");
} // namespace msg

// The search's filter from the window's state and rows: the first n rows,
// n being the number of rows with a field chosen. Nothing (and the reason)
// when one of those rows has no field or a date or value row lacks a bound;
// a text row may have empty bounds (it then matches the empty text).
std::optional<billing::ReceiptFilter>
filtroPesquisa(billing::ReceiptState estado, const std::array<billing::FilterRange, 3> &linhas,
               QString *erro = nullptr);

// Empties Eventtot and fills it with one row per event code found in the
// items of the receipts the filter selects (codes whose number is 0 skipped),
// in the order the codes are first met; in one transaction.
void Totaliza_Eventos(db::Connection &c, const billing::ReceiptFilter &filtro);

struct OpcoesFinanceiro
{
    QString ordem;           // the order chooser's caption
    bool total = true;       // "Emite Total"
    bool valorTotal = false; // model "Valor Total"
    QString titulo;
};

// "RFinanc.rpt" ("RFinanc2.rpt" in unit order) over the selected receipts of
// registered units, with "FinTot.rpt" over Eventtot when totals are asked
// for (Eventtot is rebuilt first). Nothing when no receipt is listed.
std::optional<report::Report> relatorioFinanceiro(db::Connection &c,
                                                  const billing::ReceiptFilter &filtro,
                                                  const OpcoesFinanceiro &o);

// ---- receipts sent to a bank -------------------------------------------------

struct SelecaoBanco
{
    QString banco;     // compared as typed with the stored code
    QDate inicio, fim; // bank-date period; only when both are dates
    billing::ReceiptState estado = billing::ReceiptState::Abertos;
};

// "ConBanco.rpt" over the receipts of the bank; nothing when none.
std::optional<report::Report> relatorioBanco(const db::Connection &c, const SelecaoBanco &s,
                                             const QString &titulo);

} // namespace settlement

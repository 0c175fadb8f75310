#pragma once

// What the accounting windows share: the years a journal may be kept for, the
// journal table of a year, the code forms of the chart of accounts, the
// figures' column names, and the checks that keep the books whole.

#include "platform/db/Database.h"

#include <QString>
#include <QStringList>

namespace contab {

// The first and last year with a journal table and budget columns in every
// condominium database ("Mov00" .. "Mov99").
inline constexpr int PrimeiroAnoTabelas = 2000;
inline constexpr int UltimoAnoTabelas = 2099;

// The years the installation's date limits allow, within the tables' range.
int anoMinimo();
int anoMaximo();
bool anoPermitido(int ano);
// "Ano fora do período permitido (2000 a 2099) !" with this installation's bounds.
QString mensagemAno();

// A month field ("mm/yyyy") whose text reads as the number 0: empty, or the
// month 00. Such a month is refused with MesObrigatorio before any range check.
bool mesZerado(const QString &textoMascarado);
inline const QString MesObrigatorio =
    QStringLiteral("É obrigatório fixar um ano/mês válido, este campo não pode ficar vazio !");

// "Mov" + the year's last two digits; empty for a year outside the tables' range.
QString tabelaMovimento(int ano);
// Whether the database holds that table (a database made before a range was
// widened may lack one).
bool tabelaExiste(const db::Connection &c, const QString &tabela);
// The journal tables the database holds, in year order.
QStringList tabelasMovimento(const db::Connection &c);

// "sf" + month as two digits, and the like; "po" + two-digit year + month.
QString colunaMes(const char *prefixo, int mes);
QString colunaOrcamento(int ano, int mes);

// The forms of a code typed in the "##.###" field ("__.___" is empty).
enum class FormaCodigo { Vazio, Grupo, Analitica, Invalido };
// The code check of the chart: a group is two digits and the point (the
// analytic part left empty, or a three-character text); an analytic account
// is six characters without "_", not beginning nor ending with "00". `chave`
// gets the code to look up ("05." or "01.001").
FormaCodigo formaCodigo(const QString &textoMascarado, QString *chave = nullptr);
inline bool codigoDeGrupo(const QString &codigo)
{
    return codigo.size() == 3;
}

// Why the account or group cannot be deleted, or an empty text when it can:
// a group that still has accounts, an account named by a journal entry of any
// year, or one that holds a figure (balance, debit, credit, budget) other
// than zero. Deleting any of them would drop its entries from the balance
// update and the books would stop balancing.
QString motivoNaoExcluir(const db::Connection &c, const QString &codigo);

namespace msg {
inline const QString Titulo = QStringLiteral("Atenção...");
inline const QString GrupoComContas =
    QStringLiteral("Este grupo ainda tem contas cadastradas e não pode ser excluído !");
inline const QString ContaComLancamentos =
    QStringLiteral("Esta conta tem lançamentos no movimento e não pode ser excluída !");
inline const QString ContaComValores = QStringLiteral(
    "Esta conta tem saldos, débitos, créditos ou previsão orçamentária e não pode ser excluída !");
} // namespace msg

} // namespace contab

#pragma once

// The collection letters and the voting cards: their settings in the
// Parametros row, the open receipts they look at (through the shared receipt
// filter), and the reports they fill.

#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/report/Report.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

namespace cartas {

namespace msg {
inline const QString SemPeriodo = QStringLiteral("É obrigatório estabelecer um período !");
inline const QString SemApartamento =
    QStringLiteral("É obrigatório especificar um código de apartamento válido !");
inline const QString SemDividas =
    QStringLiteral("O apartamento selecionado não possui dívidas no período, verifique !");
inline const QString SemArquivo = QStringLiteral("É obrigatório estabelecer um arquivo !");
inline const QString SemData = QStringLiteral("É obrigatório estabelecer a data da carta !");
inline const QString TituloObrigatorio = QStringLiteral("O Campo Título é Obrigatório !");
inline const QString Titulo1Obrigatorio = QStringLiteral("O Campo Título 1 é Obrigatório !");
inline const QString VencimentoObrigatorio = QStringLiteral("O Campo Vencimento é Obrigatório !");
inline const QString CodigoObrigatorio =
    QStringLiteral("O Campo Código Apartamento é Obrigatório !");
inline const QString CodigoInvalido = QStringLiteral("Código de Apto é Inválido !");
inline const QString RecibosEmAberto =
    QStringLiteral("O Apto Selecionado Possui Recibos em Aberto !");
} // namespace msg

// ---- collection letters ---------------------------------------------------------

struct ParametrosCarta
{
    QString titulo;
    QString local;
    QDate vencimentoInicial; // invalid: empty
    QDate vencimentoFinal;
};
ParametrosCarta leParametrosCarta(const db::Connection &c);
void gravaParametrosCarta(db::Connection &c, const ParametrosCarta &p);

// The letter templates beside the program: every "Carta*.rpt", by name.
QStringList modelosCarta(const QString &pasta);

// "Recife, 5 de Março de 2008".
QString localData(const QString &local, const QDate &data);

// Whether the unit has an open receipt due in the period.
bool temDividas(const db::Connection &c, const QString &apto, const QDate &inicio,
                const QDate &fim);

// The letters of the open receipts due in the period, of one unit (or every
// unit when `apto` is empty), by unit and due date, on the chosen template.
// No receipt: nothing.
std::optional<report::Report> Cartas_Cobranca(const db::Connection &c, const QString &modelo,
                                              const QDate &inicio, const QDate &fim,
                                              const QString &apto, const QString &titulo,
                                              const QString &localEData);

// ---- voting cards -----------------------------------------------------------------

struct ParametrosEleitor
{
    QString titulo;
    QString titulo1;
    QDate vencimentoBase;
};
ParametrosEleitor leParametrosEleitor(const db::Connection &c);
void gravaParametrosEleitor(db::Connection &c, const ParametrosEleitor &p);

// The open receipts of a unit due on or before the date, as the receipt
// search dialog lists them.
db::Query recibosEmAberto(const QString &apto, const QDate &ate);

// "TEleitor.rpt": the card of one unit, or of every unit when `apto` is
// empty, in unit order. No unit: nothing.
std::optional<report::Report> Titulos_Eleitor(const db::Connection &c, const QString &apto,
                                              const QString &titulo, const QString &titulo1);

} // namespace cartas

#pragma once

// The listing builder over the units: five models (one template each), up
// to three From/To ranges on unit fields, and a sort field. Columns and the
// order come only from the fixed field table below; what the operator types
// is always a bound value.

#include "platform/db/Database.h"
#include "platform/report/Report.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace listagens {

struct Modelo
{
    int numero;
    QString arquivoBase;
    QString descricao; // also the default title
};
// The five models, in their order.
const QList<Modelo> &modelos();

struct Campo
{
    QString legenda; // as the choosers show it
    QString coluna;  // column of Aptos
    QChar tipo;      // 'S': compared as text
    int tamanho;     // longest From/To text
};
// The choosers' items after the blank one: "Código", "Código Interno", "Nome",
// "Conjuge", "Inquilino".
const QList<Campo> &campos();
// The field of a chooser's caption; nothing for the blank item or any other text.
std::optional<Campo> campo(const QString &legenda);

struct Filtro
{
    QString campo; // the chooser's caption; blank: the row is not used
    QString de;
    QString ate;
};

struct Pedido
{
    int modelo = 0;
    QString titulo;
    QString ordem; // the order list's caption; blank: no order
    QList<Filtro> filtros;
};

namespace msg {
inline const QString FiltroIncompleto =
    QStringLiteral("Você indicou Campos de Filtros e não preencheu os intervalos De... Até...; "
                   "verifique !");
inline const QString SemModelo = QStringLiteral("Você Tem de Escolher um Modelo de Listagem !");
inline const QString SemRegistros = QStringLiteral("Não há registros na condição especificada !");
} // namespace msg

// Every used row has both its From and its To (emptiness alone counts).
bool filtrosCompletos(const QList<Filtro> &filtros);

// "lrMod0N.rpt" with the 44 unit fields of the units that pass every used
// range, in the chosen order. No unit: nothing.
std::optional<report::Report> Listagem(const db::Connection &c, const Pedido &pedido);

} // namespace listagens

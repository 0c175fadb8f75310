#pragma once

// The vehicles' rules kept apart from their windows: the make and model
// codes, the lists read from Tpveiculos, and the vehicle list report.

#include "platform/db/Database.h"
#include "platform/report/Report.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace veiculos {

namespace msg {
inline const QString MarcasVazia =
    QStringLiteral("A Tabela de Marcas de Veículos está vazia ou inacessível, verifique...");
inline const QString ModelosVazia =
    QStringLiteral("A Tabela de Modelos de Veículos está vazia ou inacessível, verifique...");
inline const QString ChapaInvalida =
    QStringLiteral("O campo Chapa aceita a placa antiga, 3 letras e 4 números (ABC-1234), ou a "
                   "placa Mercosul, 3 letras, 1 número, 1 letra e 2 números (ABC1D23) !");
} // namespace msg

// A plate as typed, in capitals: the old form with its hyphen ("abc1234" and
// "ABC-1234" give "ABC-1234"), the Mercosul form without one ("abc1d23" and
// "ABC-1D23" give "ABC1D23"); nothing for any other text.
std::optional<QString> chapaDigitada(const QString &digitada);

// The code a make-and-model key field's four positions give ("12__" a make
// "12", "1201" a model), or nothing when it is incomplete or has a "00" half.
// A field showing two positions only (a make picked in the list) is a make.
std::optional<QString> codigoGrupo(const QString &textoMascarado);

// The makes' descriptions, in name order.
QStringList marcas(const db::Connection &c);
// The models of a make given by its description (every model for a blank
// make), in name order.
QStringList modelos(const db::Connection &c, const QString &marca);
// The make of a model given by its description; empty when there is none.
QString marcaDoModelo(const db::Connection &c, const QString &modelo);
bool modeloExiste(const db::Connection &c, const QString &modelo);

// The seven orders of the vehicle list, in the order the options offer them.
enum class Ordem { Chapa, Apartamento, Cor, Ano, Marca, Modelo, Proprietario };

// "RVec.rpt": every vehicle in the chosen order. No vehicle: nothing.
std::optional<report::Report> Relacao_Veiculos(const db::Connection &c, Ordem ordem);

} // namespace veiculos

#pragma once

// The printed lists and labels over the units, companies and staff of the
// active condominium. Each returns the report filled and ready to preview,
// or nothing when there is no row to print; the windows only ask and show.

#include "platform/db/Database.h"
#include "platform/report/Report.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace listas {

// The three unit lists and their orders, as the windows offer them: by
// unit code, by owner, and by the list's third column.
enum class Lista { Aptos, Enderecos, Telefones };
enum class Ordem { Apartamento, Proprietario, Terceira };

// "RAptos.rpt", "RelEnd.rpt" or "RTelefones.rpt" with the formula "Titu".
std::optional<report::Report> Relacao_Unidades(const db::Connection &c, Lista lista, Ordem ordem,
                                               const QString &titulo);

// A sheet of labels: two columns of ten labels of 101.6 x 25.4 mm.
inline constexpr int EtiquetasPorFolha = 20;

// "EtiqPadr.rpt": the four lines on every label of `folhas` sheets.
report::Report Etiquetas_Padrao(const QStringList &linhas, int folhas);

// The sources and orders of the address labels.
enum class Fonte { Proprietarios, Inquilinos, Empresas, MaoDeObra };
enum class OrdemEtiqueta { Codigo, Nome };
// "EtiqNor.rpt": one label per row of the source. No row: nothing.
std::optional<report::Report> Etiquetas_Normal(const db::Connection &c, Fonte fonte,
                                               OrdemEtiqueta ordem);

} // namespace listas

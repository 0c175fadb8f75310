#pragma once

// The printed forms of the units area, filled from the condominium database:
// the unit card and the residents list. The windows only ask and preview.

#include "platform/db/Database.h"
#include "platform/report/Report.h"

#include <QString>
#include <optional>

namespace units {

// The four orders of the residents list, in the order the options offer them.
enum class OrdemMoradores { Apartamento = 0, Morador = 1, Vinculo = 2, Nascimento = 3 };

// "CadAp.rpt": the unit with its residents (table "Morad") and its vehicles
// (sub-report "Vec.rpt"), and the two company names the window showed. No
// unit of that code: nothing.
std::optional<report::Report> Ficha_Apartamento(const db::Connection &c, const QString &codigo,
                                                const QString &financeira,
                                                const QString &imobiliaria);

// "RMorad.rpt": every resident in the chosen order. No resident: nothing.
std::optional<report::Report> Relacao_Moradores(const db::Connection &c, OrdemMoradores ordem);

} // namespace units

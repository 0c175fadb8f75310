#pragma once

// The printed records of the company and staff registers, filled from the
// condominium database. The windows save, then preview what these return.

#include "platform/db/Database.h"
#include "platform/report/Report.h"

#include <optional>

namespace cadastros {

// "CadJud.rpt": the company of that code (30 fields). No row: nothing.
std::optional<report::Report> Ficha_PJuridica(const db::Connection &c, qint64 codigo);

// "CadMobra.rpt": the staff member of that code with the name of the employer
// its type points at (the unit's owner for "Fixo", the company for
// "Terceirizado", a blank otherwise). No row, or an employer that is gone:
// nothing.
std::optional<report::Report> Ficha_Mobra(const db::Connection &c, qint64 codigo);

} // namespace cadastros

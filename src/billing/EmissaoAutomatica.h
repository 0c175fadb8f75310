#pragma once

// The automatic issue: one receipt for every unit the saved run settings
// select, numbered on from the last receipt number, with nothing printed.

#include "platform/db/Database.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace billing {

namespace msg {
inline const QString ParametrosAlterados =
    QStringLiteral("os parâmetros da emissão foram alterados em outra estação depois da "
                   "seleção; confira-os e inicie a emissão de novo.");
inline const QString NadaParaEmitir = QStringLiteral(
    "Não há recibos para emissão automática nestas condições ou eles já foram emitidos !");
} // namespace msg

struct AutoIssueResult
{
    enum class Outcome {
        Refused, // the settings cannot start a run (message shown)
        NothingToIssue,
        Declined,    // the operator answered No
        Completed,   // every selected unit was handled
        Interrupted, // a unit failed: the units before it stay issued
        Failed,      // the run could not be written at all
    };
    Outcome outcome = Outcome::Refused;
    int selected = 0; // units the selection found
    int issued = 0;   // receipts stored
    // Units deleted at another station after the selection, skipped.
    QStringList vanished;
    // Units another station issued for this issue after the selection, skipped.
    int issuedElsewhere = 0;
    // Units changed at another station after the selection so that the
    // selection no longer takes them, skipped.
    QStringList noLongerSelected;
    // The last receipt number used, as Parametros.fnreci now holds it (the
    // parameters window shows it in "Nr. Último Recibo").
    QString fnreci;
    QString failedUnit; // the unit that stopped the run
    QString error;      // why it stopped
};

// Called for each unit after its receipt and columns are written and before
// they are kept; an exception thrown here fails that unit (tests use it to
// make a chosen unit fail). When a unit fails, the units before it are written
// again and the hook called again for each.
using UnitHook = std::function<void(const QString &unitCode, int position)>;

// Runs the issue on the condominium connection from the settings row just
// saved by the parameters window, asking for the confirmation and showing its
// messages through ui::msgBox. Each unit lands whole (its receipt, its last-
// issue columns and the advance of fnreci) or not at all.
AutoIssueResult Emissao_Automatica(db::Connection &c, const UnitHook &hook = {});

} // namespace billing

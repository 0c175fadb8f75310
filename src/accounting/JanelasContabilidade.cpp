/*
 * Registers each accounting window with the main window under its name, so the shell can open it
 * by that name. The chart, account and entry record windows open through Cadastro::abre
 * instantiated for their class; the other windows open through their own abre.
 */
#include "accounting/JanelasContabilidade.h"

#include "accounting/frmMov.h"
#include "accounting/frmMovSaldini.h"
#include "accounting/frmMov_Atualiza.h"
#include "accounting/frmMovpo.h"
#include "accounting/frmRLanctos.h"
#include "accounting/frmRRazao.h"
#include "accounting/frmTContas.h"
#include "accounting/frmTPlanoCtas.h"
#include "shell/mdiQuintavela.h"

void registraJanelasContabilidade()
{
    mdiQuintavela::registerWindow(QStringLiteral("frmTPlanoCtas"), &Cadastro::abre<frmTPlanoCtas>);
    mdiQuintavela::registerWindow(QStringLiteral("frmTContas"), &Cadastro::abre<frmTContas>);
    mdiQuintavela::registerWindow(QStringLiteral("frmMov"), &Cadastro::abre<frmMov>);
    // From here on, each window supplies its own static abre as its opener instead of the generic
    // Cadastro one.
    mdiQuintavela::registerWindow(QStringLiteral("frmMov_Atualiza"), &frmMov_Atualiza::abre);
    mdiQuintavela::registerWindow(QStringLiteral("frmMovSaldini"), &frmMovSaldini::abre);
    mdiQuintavela::registerWindow(QStringLiteral("frmMovpo"), &frmMovpo::abre);
    // The ledger and the journal listing (reports of the accounting).
    mdiQuintavela::registerWindow(QStringLiteral("frmRRazao"), &frmRRazao::abre);
    mdiQuintavela::registerWindow(QStringLiteral("frmRLanctos"), &frmRLanctos::abre);
}

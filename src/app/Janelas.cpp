/*
 * Gathers every area's window registration into the one call that registers all windows, by
 * calling each area's registering function in turn, shell and units first, then admin, billing,
 * utilities, registers, lists, accounting, accounting reports, bank and settlement.
 */
#include "app/Janelas.h"

#include "accounting/JanelasContabilidade.h"
#include "accounting_reports/JanelasRelatoriosContabeis.h"
#include "admin/JanelasAdmin.h"
#include "bank/JanelasBanco.h"
#include "billing/JanelasFaturamento.h"
#include "lists/JanelasUtilitarios.h"
#include "lists/JanelasListas.h"
#include "registers/JanelasCadastros.h"
#include "settlement/JanelasBaixa.h"
#include "shell/JanelasShell.h"
#include "units/JanelasUnidades.h"

void registraJanelas()
{
    registraJanelasShell();
    registraJanelasUnidades();
    registraJanelasAdmin();
    registraJanelasFaturamento();
    registraJanelasUtilitarios();
    registraJanelasCadastros();
    registraJanelasListas();
    registraJanelasContabilidade();
    registraJanelasRelatoriosContabeis();
    registraJanelasBanco();
    registraJanelasBaixa();
}

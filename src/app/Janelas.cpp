#include "app/Janelas.h"

#include "admin/JanelasAdmin.h"
#include "billing/JanelasFaturamento.h"
#include "settlement/JanelasBaixa.h"
#include "shell/JanelasShell.h"
#include "units/JanelasUnidades.h"

void registraJanelas()
{
    registraJanelasShell();
    registraJanelasUnidades();
    registraJanelasAdmin();
    registraJanelasFaturamento();
    registraJanelasBaixa();
}

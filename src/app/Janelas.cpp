#include "app/Janelas.h"

#include "admin/JanelasAdmin.h"
#include "bank/JanelasBanco.h"
#include "billing/JanelasFaturamento.h"
#include "shell/JanelasShell.h"
#include "units/JanelasUnidades.h"

void registraJanelas()
{
    registraJanelasShell();
    registraJanelasUnidades();
    registraJanelasAdmin();
    registraJanelasFaturamento();
    registraJanelasBanco();
}

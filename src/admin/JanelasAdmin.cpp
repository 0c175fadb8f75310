/*
 * Registers the three administration windows with the main window under their object names;
 * frmAtImpr is created directly, while frmUsucli and frmUsuarios open through Cadastro::abre.
 */
#include "admin/JanelasAdmin.h"

#include "admin/frmAtImpr.h"
#include "admin/frmUsuarios.h"
#include "admin/frmUsucli.h"
#include "shell/mdiQuintavela.h"

void registraJanelasAdmin()
{
    mdiQuintavela::registerWindow(QStringLiteral("frmAtImpr"), [] { return new frmAtImpr; });
    mdiQuintavela::registerWindow(QStringLiteral("frmUsucli"), &Cadastro::abre<frmUsucli>);
    mdiQuintavela::registerWindow(QStringLiteral("frmUsuarios"), &Cadastro::abre<frmUsuarios>);
}

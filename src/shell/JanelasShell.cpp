/*
 * Registers a factory that creates frmAtempr under the name "frmAtempr".
 */
#include "shell/JanelasShell.h"

#include "shell/frmAtempr.h"
#include "shell/mdiQuintavela.h"

void registraJanelasShell()
{
    mdiQuintavela::registerWindow(QStringLiteral("frmAtempr"), [] { return new frmAtempr; });
}

/*
 * Registers the two maintenance windows with the main window by name; each factory only builds its
 * window, with no load step.
 */
#include "lists/JanelasUtilitarios.h"

#include "lists/frmAjUtilitarios.h"
#include "lists/frmAjuste.h"
#include "shell/mdiQuintavela.h"

void registraJanelasUtilitarios()
{
    mdiQuintavela::registerWindow(QStringLiteral("frmAjuste"), [] { return new frmAjuste; });
    mdiQuintavela::registerWindow(QStringLiteral("frmAjUtilitarios"),
                                  [] { return new frmAjUtilitarios; });
}

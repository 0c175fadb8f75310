#include "admin/JanelasAdmin.h"

#include "admin/frmAtImpr.h"
#include "shell/mdiQuintavela.h"

void registraJanelasAdmin()
{
    mdiQuintavela::registerWindow(QStringLiteral("frmAtImpr"), [] { return new frmAtImpr; });
}

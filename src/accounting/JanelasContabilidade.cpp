#include "accounting/JanelasContabilidade.h"

#include "accounting/frmTPlanoCtas.h"
#include "shell/mdiQuintavela.h"

void registraJanelasContabilidade()
{
    mdiQuintavela::registerWindow(QStringLiteral("frmTPlanoCtas"), &Cadastro::abre<frmTPlanoCtas>);
}

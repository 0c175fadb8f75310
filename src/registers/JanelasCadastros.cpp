#include "registers/JanelasCadastros.h"

#include "registers/frmCpj.h"
#include "registers/frmMobra.h"
#include "shell/mdiQuintavela.h"

void registraJanelasCadastros()
{
    mdiQuintavela::registerWindow(QStringLiteral("frmCpj"), &Cadastro::abre<frmCpj>);
    mdiQuintavela::registerWindow(QStringLiteral("frmMobra"), &Cadastro::abre<frmMobra>);
}

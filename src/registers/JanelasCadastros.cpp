/*
 * Maps each register window's name to the factory the main window calls to open it. Four windows
 * go through Cadastro::abre for their class, while the vehicle list options are built directly
 * with new.
 */
#include "registers/JanelasCadastros.h"

#include "registers/frmCpj.h"
#include "registers/frmMobra.h"
#include "registers/frmTpveiculos.h"
#include "registers/frmVeiculos.h"
#include "shell/mdiQuintavela.h"

void registraJanelasCadastros()
{
    mdiQuintavela::registerWindow(QStringLiteral("frmCpj"), &Cadastro::abre<frmCpj>);
    mdiQuintavela::registerWindow(QStringLiteral("frmMobra"), &Cadastro::abre<frmMobra>);
    mdiQuintavela::registerWindow(QStringLiteral("frmTpveiculos"), &Cadastro::abre<frmTpveiculos>);
    mdiQuintavela::registerWindow(QStringLiteral("frmVeiculos"), &Cadastro::abre<frmVeiculos>);
    // The vehicle list's options, opened modally by the vehicle register's "&Imprimir".
    mdiQuintavela::registerWindow(QStringLiteral("frmVecPa"),
                                  [] { return static_cast<QWidget *>(new frmVecPa); });
}

/*
 * Builds the condominium search window over JanelaPesquisa and runs it on the stack through
 * executa.
 */
#include "shell/frmPesquisa.h"

frmPesquisa::frmPesquisa(QWidget *parent)
    : JanelaPesquisa(Tipo::Pesquisa, QStringLiteral("Pesquisa"), parent)
{
    setObjectName(QStringLiteral("frmPesquisa"));
}

void frmPesquisa::mostra(QWidget *parent)
{
    frmPesquisa janela(parent);
    janela.executa();
}

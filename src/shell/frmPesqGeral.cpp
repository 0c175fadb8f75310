/*
 * Builds the general search window over JanelaPesquisa and runs it to its end through executa.
 */
#include "shell/frmPesqGeral.h"

frmPesqGeral::frmPesqGeral(QWidget *parent)
    : JanelaPesquisa(Tipo::Geral, QStringLiteral("Pesquisa Geral"), parent)
{
    setObjectName(QStringLiteral("frmPesqGeral"));
}

void frmPesqGeral::mostra(QWidget *parent)
{
    frmPesqGeral janela(parent);
    janela.executa();
}

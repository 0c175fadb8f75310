#include "shell/DialogoEscolha.h"

#include "shell/ModGeral.h"

void DialogoEscolha::done(int result)
{
    if (!m_escolhido)
        gCancela = true;
    // A title is handed to one dialog: the next caller that sets none sees the
    // dialog's own, never a title left by another search.
    gTituloPesquisa.clear();
    QDialog::done(result);
}

void DialogoEscolha::aceitaChave(const QVariant &chave)
{
    gChave = chave;
    m_escolhido = true;
    accept();
}

void DialogoEscolha::marcaCancelada()
{
    gCancela = true;
    gTituloPesquisa.clear();
}

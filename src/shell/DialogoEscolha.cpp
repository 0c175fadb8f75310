#include "shell/DialogoEscolha.h"

#include "shell/ModGeral.h"

void DialogoEscolha::done(int result)
{
    if (!m_escolhido)
        gCancela = true;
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
}

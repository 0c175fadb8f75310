/*
 * Keeps a save's findings as numbered rows of (row, kind, message) and decides, through frmErros,
 * whether the save may go on. A fatal row, gCancela or any answer but accept stops it.
 */
#include "shell/Erros.h"

#include "platform/ui/MessageBox.h"
#include "shell/ModGeral.h"
#include "shell/frmErros.h"

#include <QDialog>

TabelaErros gErros;

void TabelaErros::limpa()
{
    m_linhas.clear();
}

void TabelaErros::adiciona(const QString &tipo, const QString &mensagem)
{
    const int linha = proximaLinha();
    m_linhas.append({QVariant(linha), QVariant(tipo), QVariant(mensagem)});
}

QVariant TabelaErros::celula(int linha, int coluna) const
{
    if (linha < 1 || linha > m_linhas.size() || coluna < 0 || coluna > 2)
        return QVariant();
    // Rows are numbered from 1 but stored from 0, so row 3 is m_linhas[2].
    return m_linhas.at(linha - 1).at(std::size_t(coluna));
}

bool TabelaErros::temFatal() const
{
    for (const auto &l : m_linhas)
        if (l[1].toString() == ErroFatal)
            return true;
    return false;
}

bool Pode_Gravar(QWidget *parent)
{
    gTemErro = gErros.temErro();
    if (!gTemErro)
        return true;
    const bool bloqueado = gErros.temFatal();
    frmErros janela(parent);
    // Only "Sim" saves: any other way out of the window counts as "Não".
    const bool sim = ui::execModal(&janela) == QDialog::Accepted;
    // A fatal row blocks the save even after the operator accepts. gCancela is reset here so the
    // next save starts clear.
    if (gCancela || bloqueado || !sim) {
        gCancela = false;
        return false;
    }
    return true;
}

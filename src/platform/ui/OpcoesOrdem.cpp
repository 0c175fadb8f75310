/*
 * Sets up the print-parameters dialogs: quadroOrdem builds the order frame and fills the caller's
 * option list, and ordemEscolhida later reads that same list back as a position.
 */
#include "platform/ui/OpcoesOrdem.h"

#include <QDialog>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace ui {

void preparaParametrosImpressao(QDialog *dialogo)
{
    dialogo->setWindowTitle(QStringLiteral("Parâmetros de Impressão"));
    dialogo->setModal(true);
    dialogo->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

QGroupBox *quadroOrdem(QWidget *pai, const QStringList &legendas, QList<QRadioButton *> &opcoes)
{
    auto *quadro = new QGroupBox(QStringLiteral(" Ordem "), pai);
    quadro->setObjectName(QStringLiteral("fraOrdem"));
    auto *layout = new QVBoxLayout(quadro);
    int i = 0;
    for (const QString &legenda : legendas) {
        auto *opcao = new QRadioButton(legenda, quadro);
        // The numbering starts at 0 on each call, so every frame's options are named from
        // "optOrdem0".
        opcao->setObjectName(QStringLiteral("optOrdem%1").arg(i++));
        layout->addWidget(opcao);
        opcoes << opcao;
    }
    opcoes.first()->setChecked(true);
    return quadro;
}

int ordemEscolhida(const QList<QRadioButton *> &opcoes)
{
    // The last option is never tested: with three options and none of the first two on, the result
    // is 2 whether or not the third is.
    for (int i = 0; i < opcoes.size() - 1; ++i)
        if (opcoes.at(i)->isChecked())
            return i;
    return int(opcoes.size()) - 1;
}

} // namespace ui

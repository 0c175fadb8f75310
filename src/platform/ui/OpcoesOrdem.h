#pragma once

// What the print-parameters dialogs share: their title and modality, and the
// " Ordem " frame whose option chooses the report's order.

#include <QList>
#include <QStringList>

class QDialog;
class QGroupBox;
class QRadioButton;
class QWidget;

namespace ui {

// "Parâmetros de Impressão", modal, with no help button.
void preparaParametrosImpressao(QDialog *dialogo);
// One option a caption, named "optOrdem0", "optOrdem1", ... in order, the first
// chosen; the options are appended to `opcoes`.
QGroupBox *quadroOrdem(QWidget *pai, const QStringList &legendas, QList<QRadioButton *> &opcoes);
// The position of the option on; the last one when none of the others is.
int ordemEscolhida(const QList<QRadioButton *> &opcoes);

} // namespace ui

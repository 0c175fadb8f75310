#pragma once

// The four printer-kind options that the user register and the printer-kind
// window show: "Matricial" (M), "Jato de Tinta" (J), "Laser" (L) and
// "Sem Impressora" (S), in this order.

#include <QString>
#include <array>

class QGroupBox;
class QRadioButton;

using OpcoesImpressora = std::array<QRadioButton *, 4>;

// The options, one under the other in the frame, "Jato de Tinta" chosen.
OpcoesImpressora Cria_Opcoes_Impressora(QGroupBox *quadro);
// Chooses the option of a stored kind; any other value chooses "Sem Impressora".
void Mostra_Impressora(const OpcoesImpressora &opcoes, const QString &letra);
// The first chosen of "M", "J", "L"; otherwise "S".
QString Impressora_Escolhida(const OpcoesImpressora &opcoes);

/*
 * Builds and reads the four printer-kind radio buttons. The three tables below are indexed alike,
 * so position i gives an option its object name, its caption and its stored letter, and the last
 * position is the "S" option.
 */
#include "admin/OpcoesImpressora.h"

#include "admin/Usuarios.h"
#include "platform/ui/OptionGroup.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
const char *const nomes[] = {"optIm", "OptIj", "optIl", "optIn"};
const char *const legendas[] = {"Matricial", "Jato de Tinta", "Laser", "Sem Impressora"};
const char *const letras[] = {"M", "J", "L", "S"};
} // namespace

OpcoesImpressora Cria_Opcoes_Impressora(QGroupBox *quadro)
{
    OpcoesImpressora opcoes{};
    auto *layout = new QVBoxLayout(quadro);
    // The buttons share the frame as parent, so Qt's auto-exclusive radio buttons keep at most one
    // of them checked.
    for (std::size_t i = 0; i < opcoes.size(); ++i) {
        opcoes[i] = new QRadioButton(QString::fromUtf8(legendas[i]), quadro);
        opcoes[i]->setObjectName(QString::fromLatin1(nomes[i]));
        layout->addWidget(opcoes[i]);
    }
    opcoes[1]->setChecked(true);
    ui::tabStopOnChecked({opcoes[0], opcoes[1], opcoes[2], opcoes[3]});
    return opcoes;
}

void Mostra_Impressora(const OpcoesImpressora &opcoes, const QString &letra)
{
    const QString tipo = Tipo_Impressora(letra);
    for (std::size_t i = 0; i < opcoes.size(); ++i)
        if (tipo == QLatin1String(letras[i]))
            opcoes[i]->setChecked(true);
}

QString Impressora_Escolhida(const OpcoesImpressora &opcoes)
{
    // The loop stops before the last option, because "S" is the answer both when that option is
    // chosen and when none is.
    for (std::size_t i = 0; i + 1 < opcoes.size(); ++i)
        if (opcoes[i]->isChecked())
            return QString::fromLatin1(letras[i]);
    return QStringLiteral("S");
}

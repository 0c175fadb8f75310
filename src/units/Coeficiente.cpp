#include "units/Coeficiente.h"

#include "platform/ui/FieldWidth.h"
#include "platform/ui/NumberEdit.h"

namespace units {

void preparaCoeficiente(ui::NumberEdit *campo)
{
    mostraCoeficiente(campo, 0);
}

void mostraCoeficiente(ui::NumberEdit *campo, double valor)
{
    campo->setMaxLength(TamanhoCoeficiente);
    campo->setValue(valor); // lengthens the field for a longer stored number
    ui::fitFieldWidth(campo);
}

} // namespace units

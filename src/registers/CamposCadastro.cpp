#include "registers/CamposCadastro.h"

#include "platform/db/Database.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MaskedEdit.h"
#include "platform/ui/WindowKit.h"
#include "shell/ModGeral.h"

#include <QPointer>
#include <QTimer>

namespace cadastros {

bool cepAceito(const ui::MaskedEdit *cep)
{
    if (cep->isEmpty())
        return true;
    const QString digitado = QString(cep->maskedText()).remove(ui::MaskedEdit::Prompt).trimmed();
    return digitado.size() >= 8 && digitado != QStringLiteral("00000-000");
}

bool documentoAceito(const ui::MaskedEdit *campo, bool cnpj)
{
    const QString digitos = campo->clipText().trimmed();
    if (digitos.isEmpty())
        return true;
    return cnpj ? Valida_CGC(digitos) : Valida_CPF(digitos);
}

void selecionaAoVoltar(QWidget *campo)
{
    // The window kit gives the focus back through a queued call made after
    // this one: the selection waits for one more turn.
    QPointer<QWidget> alvo = campo;
    QTimer::singleShot(0, campo, [alvo] {
        QTimer::singleShot(0, alvo, [alvo] {
            if (alvo && alvo->hasFocus())
                ui::selectWholeText(alvo);
        });
    });
}

QVariant dataGravada(const ui::DateEdit *campo)
{
    const QDate d = campo->date();
    return d.isValid() ? QVariant(d) : QVariant();
}

QVariant textoGravado(const QString &texto)
{
    return texto.isNull() ? QVariant(QStringLiteral("")) : QVariant(texto);
}

QString dataTexto(const QVariant &valor)
{
    const QDate d = db::dateFromStorage(valor);
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

} // namespace cadastros

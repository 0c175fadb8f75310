/*
 * Helpers shared by the register windows. Two of them are leave checks, for a postal code and a
 * tax number, that return true when the value may stay. Another queues a whole-text selection
 * after a refusal. The rest convert between field contents and stored values, and build text
 * fields sized to their columns along with the address block. None of them keeps state: each works
 * only on the widget or value passed in.
 */
#include "registers/CamposCadastro.h"

#include "platform/db/Database.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MaskedEdit.h"
#include "platform/ui/WindowKit.h"
#include "shell/Cadastro.h"
#include "shell/ModGeral.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QTimer>

namespace cadastros {

bool cepAceito(const ui::MaskedEdit *cep)
{
    // The empty case returns before any measuring, so a field left untouched is accepted without
    // reaching the length test.
    if (cep->isEmpty())
        return true;
    // The prompt characters are stripped, so only what was typed is counted. For example, six
    // digits give "12345-6", 7 characters, which fails the size test.
    const QString digitado = QString(cep->maskedText()).remove(ui::MaskedEdit::Prompt).trimmed();
    return digitado.size() >= 8 && digitado != QStringLiteral("00000-000");
}

bool documentoAceito(const ui::MaskedEdit *campo, bool cnpj)
{
    // When the trimmed clip text is empty, neither Valida_CGC nor Valida_CPF is called and the
    // field passes.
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
    // The outer timer uses campo as its context, so its call is dropped if the field is destroyed
    // first. The QPointer lets the inner call see whether the field still exists.
    QTimer::singleShot(0, campo, [alvo] {
        QTimer::singleShot(0, alvo, [alvo] {
            // The text is selected only if the field still exists and the focus really came back
            // to it. If the operator has moved elsewhere, nothing happens.
            if (alvo && alvo->hasFocus())
                ui::selectWholeText(alvo);
        });
    });
}

QVariant dataGravada(const ui::DateEdit *campo)
{
    const QDate d = campo->date();
    // An invalid date becomes a null QVariant rather than an invalid QDate.
    return d.isValid() ? QVariant(d) : QVariant();
}

QVariant textoGravado(const QString &texto)
{
    // A null QString is replaced by an explicit empty literal, so both kinds of empty text are
    // stored in the same way.
    return texto.isNull() ? QVariant(QStringLiteral("")) : QVariant(texto);
}

QString dataTexto(const QVariant &valor)
{
    const QDate d = db::dateFromStorage(valor);
    // Whatever db::dateFromStorage cannot return as a valid date prints as an empty string.
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QLineEdit *campoTexto(QWidget *pai, const QString &nome, int tamanho)
{
    auto *e = new QLineEdit(pai);
    e->setObjectName(nome);
    e->setMaxLength(tamanho);
    return e;
}

void limitaTexto(QPlainTextEdit *campo, int maximo)
{
    // The connection uses the field itself as its context, so it ends when the widget is
    // destroyed.
    QObject::connect(campo, &QPlainTextEdit::textChanged, campo, [campo, maximo] {
        const QString t = campo->toPlainText();
        if (t.size() > maximo) {
            // The blocker stops setPlainText from emitting textChanged again and re-entering this
            // lambda.
            const QSignalBlocker bloqueio(campo);
            campo->setPlainText(t.left(maximo));
            // Replacing the text moves the cursor, so it is put back at the end. For example, a
            // paste reaching 440 characters with maximo 438 keeps the first 438.
            campo->moveCursor(QTextCursor::End);
        }
    });
}

CamposEndereco criaEndereco(QWidget *pai)
{
    CamposEndereco c;
    c.endereco = campoTexto(pai, QStringLiteral("txtEndereco"), 40);
    c.numero = campoTexto(pai, QStringLiteral("txtNumero"), 6);
    c.numero->setMaximumWidth(80);
    c.complemento = campoTexto(pai, QStringLiteral("txtComplemento"), 20);
    c.bairro = campoTexto(pai, QStringLiteral("txtBairro"), 20);
    c.cidade = campoTexto(pai, QStringLiteral("txtCidade"), 20);
    c.uf = campoTexto(pai, QStringLiteral("txtUf"), 2);
    c.uf->setMaximumWidth(40);
    // The CEP's length is fixed by its mask pattern, not by setMaxLength.
    c.cep = new ui::MaskedEdit(QStringLiteral("#####-###"), pai);
    c.cep->setObjectName(QStringLiteral("mskCep"));
    c.cep->setMaximumWidth(100);
    return c;
}

bool codigoAceito(const QString &texto, QString &chave)
{
    // The number comes from valorNumerico, but the whole trimmed text must also convert with
    // toLongLong. A blank or "12a" is therefore refused.
    const qint64 n = Cadastro::valorNumerico(texto);
    bool numerico = false;
    texto.trimmed().toLongLong(&numerico);
    if (!numerico || n <= 0)
        return false;
    // The key is the plain number, so "007" becomes "7".
    chave = QString::number(n);
    return true;
}

} // namespace cadastros

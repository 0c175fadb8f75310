#pragma once

// What the company, staff and vehicle registers share about their fields:
// the checks made as a postal code or a tax number is left, the text selected
// when a refused field gets its focus back, and the forms values are stored in.

#include <QString>
#include <QVariant>

class QLineEdit;
class QPlainTextEdit;
class QWidget;
namespace ui {
class DateEdit;
class MaskedEdit;
} // namespace ui

namespace cadastros {

// A postal code is left only empty or whole (its hyphen counts, so one
// missing last digit passes), never "00000-000".
bool cepAceito(const ui::MaskedEdit *cep);
// An empty tax number passes; otherwise Valida_CGC or Valida_CPF decides
// (they tell a whole number with a wrong check digit, a short one is refused
// quietly).
bool documentoAceito(const ui::MaskedEdit *campo, bool cnpj);
// The whole text of a field selected once the focus given back to it by a
// refusal has arrived.
void selecionaAoVoltar(QWidget *campo);
// A typed date as stored: Null when the field is empty.
QVariant dataGravada(const ui::DateEdit *campo);
// A text as stored: an empty text stays an empty text, never Null.
QVariant textoGravado(const QString &texto);
// A date column as a report or a list shows it: "dd/mm/yyyy", or empty.
QString dataTexto(const QVariant &valor);

// A one-line text field of that name, taking at most `tamanho` characters.
QLineEdit *campoTexto(QWidget *pai, const QString &nome, int tamanho);
// The observations field cuts what is typed beyond its column's size.
void limitaTexto(QPlainTextEdit *campo, int maximo);

// The address fields of a person or company register, created in `pai` with
// their stored sizes; each window lays them out in its own way.
struct CamposEndereco
{
    QLineEdit *endereco = nullptr, *numero = nullptr, *complemento = nullptr, *bairro = nullptr,
              *cidade = nullptr, *uf = nullptr;
    ui::MaskedEdit *cep = nullptr;
};
CamposEndereco criaEndereco(QWidget *pai);

// The key of a register by code: only a number above 0 opens a record ("0"
// and "0000", the "(Nenhum)" rows, open nothing). On true `chave` holds the
// number as text.
bool codigoAceito(const QString &texto, QString &chave);

} // namespace cadastros

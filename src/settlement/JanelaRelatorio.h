#pragma once

// What the settlement report windows share: the receipt-state options, their
// "&Imprimir"/"&Sair" buttons, their own database connection and Esc.

#include "billing/ReceiptFilter.h"

#include <QList>
#include <QString>
#include <memory>

class QCheckBox;
class QGroupBox;
class QHBoxLayout;
class QKeyEvent;
class QPushButton;
class QRadioButton;
class QWidget;
namespace db {
class Connection;
}

namespace settlement {

// The frame of the three receipt states ("Abertos", "Baixados", "Todos"),
// one under the other or side by side. Nothing is chosen yet: the window
// chooses once its own handlers are connected.
struct OpcoesEstado
{
    QGroupBox *quadro = nullptr;
    QRadioButton *abertos = nullptr, *baixados = nullptr, *todos = nullptr;
};
OpcoesEstado criaEstados(QWidget *pai, const QString &titulo, bool lado_a_lado);
billing::ReceiptState estadoEscolhido(const QRadioButton *abertos, const QRadioButton *baixados);

// The " Tipo " frame of the value kinds a receivables report sums, "Taxa
// Condominial" chosen.
struct OpcoesTipo
{
    QGroupBox *quadro = nullptr;
    QCheckBox *taxa = nullptr, *receita = nullptr, *terceiros = nullptr, *desconto = nullptr;
};
OpcoesTipo criaTipos(QWidget *pai);

// A window button that Enter in a field does not press.
QPushButton *botaoJanela(QWidget *pai, const QString &texto, const QString &nome,
                         const QString &dica);

// The buttons' row, on the right.
QHBoxLayout *linhaBotoes(const QList<QPushButton *> &botoes);

// The window's own connection; null, after the message, when it does not open.
std::unique_ptr<db::Connection> abreConexao();

// Esc closes the window as "&Sair" does (not while "&Sair" is off); true when
// the key was taken.
bool escFecha(QKeyEvent *event, QPushButton *cmdSair);

} // namespace settlement

#pragma once

#include "shell/DialogoEscolha.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace ui {
class SortableList;
}

namespace billing::msg {
inline const QString SemEventos =
    QStringLiteral("Atenção, não existem prestações cadastradas nesta condição !");
} // namespace billing::msg

// "Pesquisa de Eventos": every billing event; the operator sorts, searches a
// column and chooses one. gTituloPesquisa heads the dialog and the list;
// afterwards gCancela is true or gChave holds the chosen event's code.
class frmPesqEv : public DialogoEscolha
{
    Q_OBJECT
public:
    enum Coluna { Codigo, Evento, Tipo, IR, Ref, Valor };

    explicit frmPesqEv(QWidget *parent = nullptr);

    // Carrega_Lista; false when there is no event (told, gCancela set).
    bool carrega();
    static void mostra(QWidget *parent = nullptr);

    QLineEdit *txtPesq = nullptr;
    QComboBox *cmbColuna = nullptr;
    QPushButton *cmdPesquisar = nullptr;
    QLabel *lblLista = nullptr;
    ui::SortableList *tdbEventos = nullptr;
    QPushButton *cmdOk = nullptr;
    QPushButton *cmdcancelar = nullptr;

    void ordenaPelaCaixa();
    void pesquisa();
    void escolhe();

private:
    int m_coluna = Codigo; // the search column of the last valid choice
};

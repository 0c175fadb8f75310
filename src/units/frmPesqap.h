#pragma once

#include "shell/DialogoEscolha.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace ui {
class SortableList;
}

// "Pesquisa": the units of the active condominium by code, internal code and
// name, for the unit register to pick one. The protocol of the search
// dialogs: gTituloPesquisa heads the list and gTabelaPesquisa names the table;
// afterwards gChave holds the chosen code (as stored, leading zeros kept) or
// gCancela is true.
class frmPesqap : public DialogoEscolha
{
    Q_OBJECT
public:
    explicit frmPesqap(QWidget *parent = nullptr);

    // Loads the list; false when there is nothing to show (the operator was
    // told, gCancela is true and the dialog is not to be shown).
    bool carrega();
    // Runs the whole protocol.
    static void mostra(QWidget *parent = nullptr);

    QLabel *lblLista = nullptr; // the list's caption: gTituloPesquisa
    QLineEdit *txtPesq = nullptr;
    QComboBox *cmbColuna = nullptr;
    ui::SortableList *tdbPesq = nullptr;
    QPushButton *cmdPesquisar = nullptr;
    QPushButton *cmdOk = nullptr;
    QPushButton *cmdCancela = nullptr;

private:
    void escolheColuna(int coluna);
    void ordenadaPorClique(int coluna);
    void pesquisa();
    void escolhe();
};

#pragma once

#include "shell/Pesquisa.h"

// Search over a table of the active condominium ("Pesquisa"); the kind of
// search, by name or by code, follows the last sort of the list.
class frmPesquisa : public JanelaPesquisa
{
    Q_OBJECT
public:
    explicit frmPesquisa(QWidget *parent = nullptr);
    // Runs the whole protocol (gTituloPesquisa, gTabelaPesquisa → gChave, gCancela).
    static void mostra(QWidget *parent = nullptr);
};

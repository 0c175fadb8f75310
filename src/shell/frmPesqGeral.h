#pragma once

#include "shell/Pesquisa.h"

// Search over a table of the system database ("Pesquisa Geral"); the kind of
// search follows the text of "Coluna Base:" ("Nome" by name, anything else by
// code), and leaving the search text moves on to "Pesquisar".
class frmPesqGeral : public JanelaPesquisa
{
    Q_OBJECT
public:
    explicit frmPesqGeral(QWidget *parent = nullptr);
    // Runs the whole protocol (gTituloPesquisa, gTabelaPesquisa → gChave, gCancela).
    static void mostra(QWidget *parent = nullptr);
};

#pragma once

#include <QDialog>

class QPushButton;
namespace ui {
class SortableList;
}

// "Pesquisa de Moradores": the residents of one unit, read only, for the unit
// register to show who lives there. The unit's code comes in gTabelaPesquisa;
// the window hands nothing back.
class frmMoradores2 : public QDialog
{
    Q_OBJECT
public:
    explicit frmMoradores2(QWidget *parent = nullptr);

    // Reads the residents; false after a database error (shown).
    bool carrega();
    // Loads and shows the window modally.
    static void mostra(QWidget *parent = nullptr);

    ui::SortableList *tdbMoradores = nullptr;
    QPushButton *cmdSair = nullptr;
};

#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
namespace ui {
class SortableList;
}

// "Pesquisa ": picks one entry of the journal table named in gTabelaPesquisa
// (caption of the list in gTituloPesquisa). Afterwards gCancela is true
// (nothing chosen) or gChave holds the entry number as six digits.
class frmMovPesq : public QDialog
{
    Q_OBJECT
public:
    explicit frmMovPesq(QWidget *parent = nullptr);

    // Reads the entries; false (the operator told, gCancela set) when there
    // is none or the table is not a journal table.
    bool carrega();
    static void mostra(QWidget *parent = nullptr);
    // "&Pesquisar": the first row whose cell in the chosen column matches the key.
    void Pesquisa();

    void done(int result) override;

    ui::SortableList *tdbPesq = nullptr;
    QLabel *lblTitulo = nullptr;
    QComboBox *cmbColuna = nullptr;
    QLineEdit *txtPesq = nullptr;
    QPushButton *cmdPesquisar = nullptr;
    QPushButton *cmdOk = nullptr;
    QPushButton *cmdSair = nullptr;

private:
    void escolhe();
    bool m_escolhido = false;
};

#pragma once

#include <QDialog>

class QPushButton;
namespace ui {
class SortableList;
}

// "Pesquisa do Plano de Contas": picks an analytic account. The protocol of
// the search dialogs: afterwards gCancela is true (nothing chosen) or gChave
// holds the chosen six-character code.
class frmPesqPlano : public QDialog
{
    Q_OBJECT
public:
    explicit frmPesqPlano(QWidget *parent = nullptr);

    // Reads the analytic accounts; false (the operator told, gCancela set)
    // when there is none.
    bool carrega();
    // carrega(), then the dialog modally.
    static void mostra(QWidget *parent = nullptr);

    void done(int result) override;

    ui::SortableList *tdbPesq = nullptr;
    QPushButton *cmdOk = nullptr;
    QPushButton *cmdCancela = nullptr;

private:
    void escolhe();
    bool m_escolhido = false;
};

#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
namespace ui {
class DateEdit;
}

// "Ajuste e Utilitários": renumbers the receipts of one issue date of a
// condominium chosen by its code.
class frmAjUtilitarios : public QWidget
{
    Q_OBJECT
public:
    explicit frmAjUtilitarios(QWidget *parent = nullptr);

    QLineEdit *txtCondominio = nullptr;
    ui::DateEdit *tdbDemis = nullptr;
    QLineEdit *txtInicial = nullptr;
    QPushButton *cmdRenumerar = nullptr;
    QPushButton *cmdSair = nullptr;

    void Renumerar();

private:
    void fecha();
};

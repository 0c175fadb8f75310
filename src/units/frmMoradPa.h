#pragma once

#include <QDialog>
#include <QList>

class QGroupBox;
class QPushButton;
class QRadioButton;

// "Parâmetros de Impressão": the order of the residents list "RMorad.rpt"
// (by unit, name, relation or birth date). It closes once the rows are in the
// report, before the preview; with no resident it prints nothing and stays.
class frmMoradPa : public QDialog
{
    Q_OBJECT
public:
    explicit frmMoradPa(QWidget *parent = nullptr);

    // Shows the window modally.
    static void mostra(QWidget *parent = nullptr);

    void Imprimir();

    QGroupBox *fraOrdem = nullptr;
    QList<QRadioButton *> optOrdem; // "Apartamento", "Morador", "Vínculo", "Nascto"
    QPushButton *cmdImprimir = nullptr;
    QPushButton *cmdcancelar = nullptr;
};

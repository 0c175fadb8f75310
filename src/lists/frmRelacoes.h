#pragma once

#include "lists/Listas.h"

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The three unit lists share one window: a title, three orders, and
// "&Imprimir"; each list names its caption, default title and third order.
// No connection is held while the window is open: each print opens its own.
class frmRelacaoUnidades : public QWidget
{
    Q_OBJECT
public:
    void Imprimir();

    QLabel *lblTitu = nullptr;
    QLineEdit *txtTitu = nullptr;
    QGroupBox *frmTrec = nullptr;
    QRadioButton *optApto = nullptr;
    QRadioButton *optPro = nullptr;
    QRadioButton *optTerceira = nullptr; // optCon, optEnd or Option1
    QPushButton *cmdImprimir = nullptr;
    QPushButton *cmdSair = nullptr;

protected:
    struct Desenho
    {
        const char *nome;
        const char *titulo;
        const char *tituloPadrao;
        const char *terceira;
        const char *nomeTerceira;
        listas::Lista lista;
        bool tituloPrimeiro; // the title comes before the orders in the focus order
    };
    frmRelacaoUnidades(const Desenho &desenho, QWidget *parent);

private:
    listas::Lista m_lista;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

class frmRAptos : public frmRelacaoUnidades
{
    Q_OBJECT
public:
    explicit frmRAptos(QWidget *parent = nullptr);
};

class frmRelEnd : public frmRelacaoUnidades
{
    Q_OBJECT
public:
    explicit frmRelEnd(QWidget *parent = nullptr);
};

class frmRTelefonica : public frmRelacaoUnidades
{
    Q_OBJECT
public:
    explicit frmRTelefonica(QWidget *parent = nullptr);
};

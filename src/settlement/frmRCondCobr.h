#pragma once

#include <QWidget>
#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
namespace db {
class Connection;
}

// "Condomínios por Cobradora": the amount per unit of the receipts of one
// payment place, in the state and of the types chosen ("ConCob.rpt").
class frmRCondCobr : public QWidget
{
    Q_OBJECT
public:
    explicit frmRCondCobr(QWidget *parent = nullptr);
    ~frmRCondCobr() override;
    static frmRCondCobr *abre();

    QLabel *lblLCob = nullptr;
    QLineEdit *txtLCob = nullptr;
    QGroupBox *frmTrec = nullptr;
    QRadioButton *optA = nullptr;
    QRadioButton *optB = nullptr;
    QRadioButton *optT = nullptr;
    QGroupBox *fratip = nullptr;
    QCheckBox *chkH = nullptr;
    QCheckBox *chkR = nullptr;
    QCheckBox *chkT = nullptr;
    QCheckBox *chkD = nullptr;
    QLabel *lblTitu = nullptr;
    QLineEdit *txtTitu = nullptr;
    QPushButton *cmdImprimir = nullptr;
    QPushButton *cmdSair = nullptr;

    void Imprimir();

protected:
    // Esc closes the window as "&Sair" does (not while "&Sair" is off).
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::unique_ptr<db::Connection> m_conexao;
};

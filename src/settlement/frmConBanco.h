#pragma once

#include <QWidget>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
namespace db {
class Connection;
}
namespace ui {
class DateEdit;
}

// "Condomínios por Banco": the receipts handed to one bank, optionally within
// a period of their bank date and in one state ("ConBanco.rpt").
class frmConBanco : public QWidget
{
    Q_OBJECT
public:
    explicit frmConBanco(QWidget *parent = nullptr);
    ~frmConBanco() override;
    static frmConBanco *abre();

    QLabel *lblLCob = nullptr;
    QLineEdit *txtBanco = nullptr;
    QGroupBox *Frame1 = nullptr;
    ui::DateEdit *tdbInicio = nullptr;
    ui::DateEdit *tdbFim = nullptr;
    QGroupBox *frmTrec = nullptr;
    QRadioButton *optA = nullptr;
    QRadioButton *optB = nullptr;
    QRadioButton *optT = nullptr;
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

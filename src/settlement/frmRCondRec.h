#pragma once

#include <QWidget>
#include <array>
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
namespace ui {
class DateEdit;
}

// "Condomínio a Receber por Entrada": the amount receivable per unit over the
// receipts of an issue period, state and payment date, refilled into Conarec
// and printed ("Conarec.rpt") in a report window of its own.
class frmRCondRec : public QWidget
{
    Q_OBJECT
public:
    explicit frmRCondRec(QWidget *parent = nullptr);
    ~frmRCondRec() override;
    static frmRCondRec *abre();

    QGroupBox *fratip = nullptr;
    QCheckBox *chkH = nullptr;
    QCheckBox *chkR = nullptr;
    QCheckBox *chkT = nullptr;
    QCheckBox *chkD = nullptr;
    QGroupBox *Frame1 = nullptr;
    ui::DateEdit *tdbInicio = nullptr;
    ui::DateEdit *tdbFim = nullptr;
    QGroupBox *frmTrec = nullptr;
    QRadioButton *optA = nullptr;
    QRadioButton *optB = nullptr;
    QRadioButton *optT = nullptr;
    ui::DateEdit *tdbRecAt = nullptr;
    QLineEdit *txtTitu = nullptr;
    std::array<QLabel *, 4> lblTit{};
    QPushButton *cmdImprimir = nullptr;
    QPushButton *cmdSair = nullptr;

    void Imprimir();

protected:
    // Esc closes the window as "&Sair" does (not while "&Sair" is off).
    void keyPressEvent(QKeyEvent *event) override;

private:
    void mudaEstado();
    std::unique_ptr<db::Connection> m_conexao;
};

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
class PickCombo;
}

// "Relação de Recibos Anual": the receipts issued in one year, open, settled
// or all, in receipt, issue or unit order ("RAnual.rpt").
class frmRRecAnual : public QWidget
{
    Q_OBJECT
public:
    explicit frmRRecAnual(QWidget *parent = nullptr);
    ~frmRRecAnual() override;
    static frmRRecAnual *abre();

    QLabel *lblAno = nullptr;
    ui::PickCombo *cmbAno = nullptr;
    QLabel *lblOrdem = nullptr;
    ui::PickCombo *cmbOrdem = nullptr;
    QLabel *lblTitu = nullptr;
    QLineEdit *txtTitu = nullptr;
    QGroupBox *frmTrec = nullptr;
    QRadioButton *optA = nullptr;
    QRadioButton *optB = nullptr;
    QRadioButton *optT = nullptr;
    QPushButton *cmdImprimir = nullptr;
    QPushButton *cmdSair = nullptr;

    void Imprimir();

protected:
    // Esc closes the window as "&Sair" does (not while "&Sair" is off).
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The year preselected in the list.
    int indiceAnoInicial() const;

    std::unique_ptr<db::Connection> m_conexao;
};

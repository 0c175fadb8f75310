#pragma once

#include "accounting_reports/Demonstrativo.h"
#include "billing/ReceiptFilter.h"

#include <QWidget>
#include <array>
#include <memory>

class QComboBox;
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

// "Relatório para Boleto Bancário": the monthly statement of a base month
// printed beside each receipt or bank slip of a selection. Three steps: the
// statement is composed ("&Gerar Relatório"), the receipts are chosen through
// the receipt filter or by one typed number, and the report is previewed.
class frmBoleto : public QWidget
{
    Q_OBJECT
public:
    frmBoleto();
    ~frmBoleto() override;

    ui::DateEdit *tdbMesano = nullptr;
    QComboBox *cmbModelo = nullptr;
    QLineEdit *txtTitulo = nullptr;
    std::array<QLineEdit *, 4> txtLinAdic{};
    QPushButton *cmdCriaRel = nullptr;
    QLineEdit *txtNrRecibo = nullptr;
    QPushButton *cmdFiltro = nullptr;
    QLabel *lblNrRecSel = nullptr;
    QRadioButton *optRecibo = nullptr;
    QRadioButton *optBoleto = nullptr;
    QLineEdit *txtMsg = nullptr;
    QPushButton *cmdImprimir = nullptr;
    QPushButton *cmdSair = nullptr;

    // The lines of the last statement composed in this run of the program
    // (kept when the window closes).
    static const demonstrativo::Linhas &linhas() { return s_linhas; }
    static void limpaLinhas() { s_linhas = {}; }

    bool Gerar_Relatorio();
    void Selecionar_Recibos();
    bool Imprimir();

protected:
    // Esc closes the window as "&Sair" does.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void carrega();

    static demonstrativo::Linhas s_linhas;
    std::unique_ptr<db::Connection> m_conexao;
    // The selection made by "&Selecionar Recibos"; none until then.
    std::optional<billing::ReceiptFilter> m_filtro;
};

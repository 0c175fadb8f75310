#pragma once

#include "billing/ReceiptFilter.h"

#include <QWidget>
#include <memory>
#include <optional>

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
class PickCombo;
}
namespace billing {
class ReceiptFilterRows;
}

// "Pesquisas Financeiras": receipts selected by state and up to three ranges,
// listed in the receipt search dialog or printed with the totals per event.
class frmPesqfin : public QWidget
{
    Q_OBJECT
public:
    explicit frmPesqfin(QWidget *parent = nullptr);
    ~frmPesqfin() override;
    static frmPesqfin *abre();

    QGroupBox *frmTrec = nullptr;
    QRadioButton *optA = nullptr;
    QRadioButton *optB = nullptr;
    QRadioButton *optT = nullptr;
    billing::ReceiptFilterRows *linhas = nullptr;
    QGroupBox *fraModelo = nullptr;
    QRadioButton *optEpE = nullptr;
    QRadioButton *optGaG = nullptr;
    QRadioButton *optVl = nullptr;
    QRadioButton *optVt = nullptr;
    QCheckBox *chkTotal = nullptr;
    QLabel *lblTitu = nullptr;
    QLineEdit *txtTitu = nullptr;
    QLabel *lblOrdem = nullptr;
    ui::PickCombo *cmbOrdem = nullptr;
    QPushButton *cmdPesquisar = nullptr;
    QPushButton *cmdImprimir = nullptr;
    QPushButton *cmdSair = nullptr;

    QString Atribui(const QString &caption);
    void Pesquisar();
    void Imprimir();

protected:
    // Esc closes the window as "&Sair" does (not while "&Sair" is off).
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The window's filter, or nothing (the operator was told why).
    std::optional<billing::ReceiptFilter> filtro();
    std::unique_ptr<db::Connection> m_conexao;
};

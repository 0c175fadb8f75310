#pragma once

#include "billing/AjusteTaxas.h"

#include <QWidget>
#include <array>
#include <memory>

class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;
namespace db {
class Connection;
}
namespace ui {
class CheckedEdits;
class NumberEdit;
class WindowKit;
} // namespace ui

// "Ajuste de Taxas": writes the fees and due days of many units at once (all
// units, or by unit type) and recomputes the stored receipts' subtotals.
class frmAjTxVcto : public QWidget
{
    Q_OBJECT
public:
    explicit frmAjTxVcto(QWidget *parent = nullptr);
    ~frmAjTxVcto() override;

    // The window, or nullptr when the condominium database could not be read
    // (the reason has been shown).
    static frmAjTxVcto *abre();

    // Columns of the unit-type grid.
    enum Coluna { Codigo, Descricao, Rateio, Honor, Cabina, Reserva, DiaNormal, DiaAposentado };

    QTabWidget *SSTab1 = nullptr;
    QGroupBox *Frame1 = nullptr;
    QGroupBox *Frame2 = nullptr;
    std::array<QLabel *, 5> lblTit{};
    ui::NumberEdit *tdbHonor = nullptr;
    ui::NumberEdit *tdbHoncb = nullptr;
    ui::NumberEdit *tdbHonfr = nullptr;
    ui::NumberEdit *tdbNormal = nullptr;
    ui::NumberEdit *tdbApos = nullptr;
    QPushButton *cmdAjustar = nullptr;
    QPushButton *cmdRecalT = nullptr;
    QPushButton *cmdSair = nullptr;
    QPushButton *cmdAjTipAp = nullptr;
    QTableWidget *tdgAjuste = nullptr;

    void Carrega_Tipos();
    void Ajustar();
    void AjustarPorTipo();
    void Recalcular();

protected:
    // Esc closes the window as "&Sair" does (not while "&Sair" is off).
    void keyPressEvent(QKeyEvent *event) override;

private:
    void montaCampos();

    std::unique_ptr<db::Connection> m_conexao;
    ui::WindowKit *m_kit = nullptr;
    ui::CheckedEdits *m_editor = nullptr;
};

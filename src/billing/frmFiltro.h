#pragma once

#include "billing/ReceiptFilter.h"

#include <QDialog>
#include <memory>

class QLabel;
class QPushButton;
class QRadioButton;
namespace db {
class Connection;
}
namespace ui {
class PickCombo;
class WindowKit;
} // namespace ui
namespace billing {
class ReceiptFilterRows;
}

// "Filtros Para Pesquisa ": the receipt filter the settlement, bank and
// statement windows follow. "Gravar" checks the rows and stores them with the
// state in the settings row; the windows rebuild their selection from there
// (billing::storedReceiptFilter). Shown modally through ui::execModal.
class frmFiltro : public QDialog
{
    Q_OBJECT
public:
    explicit frmFiltro(QWidget *parent = nullptr);
    ~frmFiltro() override;

    billing::ReceiptFilterRows *linhas = nullptr; // Frame2 with the three rows
    QRadioButton *optA = nullptr;
    QRadioButton *optB = nullptr;
    QRadioButton *optT = nullptr;
    QLabel *Label2 = nullptr;
    ui::PickCombo *cmbOrdem = nullptr;
    QPushButton *cmdGravaR = nullptr;
    QPushButton *cmdSair = nullptr;

    QString Atribui(const QString &caption);

    // Checks the rows and stores the group; false when it could not be written
    // (the reason has been shown).
    bool Gravar();

    billing::ReceiptState estado() const;

private:
    void montaCampos();
    void carrega();

    std::unique_ptr<db::Connection> m_conexao;
    ui::WindowKit *m_kit = nullptr;
};

#pragma once

#include <QDialog>
#include <memory>

class QLabel;
class QPushButton;
namespace db {
class Connection;
}
namespace ui {
class MaskedEdit;
class WindowKit;
} // namespace ui

// "Ativação de Condomínio": the choice of the active condominium. Accepted: a
// condominium was activated and its database exists; Rejected: nothing changed;
// FimDoPrograma: the operator declined to create the missing database.
class frmAtempr : public QDialog
{
    Q_OBJECT
public:
    explicit frmAtempr(QWidget *parent = nullptr);
    ~frmAtempr() override;

    ui::MaskedEdit *mskCodcli = nullptr;
    QLabel *lblNome = nullptr;
    QPushButton *cmdGravaR = nullptr;
    QPushButton *cmdPesqCli = nullptr;
    QPushButton *cmdSair = nullptr;
    ui::WindowKit *kit() const { return m_kit; }

    void Ativar();
    void Pesquisar();
    // The lookup done when the code box is left.
    void Confere_Codigo();

private:
    int codigo() const;
    std::unique_ptr<db::Connection> m_sistema;
    ui::WindowKit *m_kit = nullptr;
};

#pragma once

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
namespace db {
class Connection;
}
namespace ui {
class WindowKit;
}

// "Alteração de Senha": the password change of the user whose code is in
// gChave. The current password must be typed first (the third wrong one ends
// the dialog); the new one, typed twice, is stored only as its transform.
// gCancela comes back false when a new password was stored, true otherwise.
class frmTrocasen : public QDialog
{
    Q_OBJECT
public:
    explicit frmTrocasen(QWidget *parent = nullptr);
    ~frmTrocasen() override;

    // The whole protocol: reads gChave, runs the dialog modally, leaves gCancela.
    static void mostra(QWidget *parent = nullptr);

    // False when the user's row could not be read: the dialog is not shown.
    bool carregado() const { return m_carregado; }
    int tentativas() const { return m_tentativas; }

    QLineEdit *txtsenha = nullptr;
    QLineEdit *txtNova = nullptr;
    QLineEdit *txtConfirma = nullptr;
    QPushButton *cmdGravaR = nullptr;
    QPushButton *cmdcancelar = nullptr;
    QLabel *lblAlt = nullptr;
    QLabel *lblData = nullptr;

    void done(int result) override;

private:
    // The check of the current password when its box is left; false keeps
    // the focus in the box.
    bool Confere_Anterior();
    void Grava();

    std::unique_ptr<db::Connection> m_sistema;
    ui::WindowKit *m_kit = nullptr;
    int m_codigo = 0;
    QString m_senha; // the stored transform
    int m_tentativas = 0;
    bool m_carregado = false;
    bool m_gravou = false;
};

#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The login window. Accepted: the module variables hold the new user.
// Rejected: the program must end (cancelled, closed, or the third failure).
class frmSenha : public QDialog
{
    Q_OBJECT
public:
    explicit frmSenha(QWidget *parent = nullptr);

    QLineEdit *txtlogin = nullptr;
    QLineEdit *txtsenha = nullptr;
    QPushButton *cmdOk = nullptr;
    QPushButton *cmdcancelar = nullptr;
    QLabel *lblDatasys = nullptr;

    int falhas() const { return m_falhas; }

    // Runs one check of the typed login, as the OK button does.
    void Confere();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void limpa();
    int m_falhas = 0;
};

#pragma once

#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
namespace db {
class Connection;
}

// "Etiquetas Padrão": four lines printed on every label of the sheets asked
// for. The lines and the sheet count live in the one row of Padrao; a print
// stores them, shows the labels and closes the window.
class frmPadrao : public QWidget
{
    Q_OBJECT
public:
    explicit frmPadrao(QWidget *parent = nullptr);
    ~frmPadrao() override;
    // Opens the connection and reads the stored row; false after a database error (shown).
    bool carrega();
    void Imprimir();

    QLineEdit *txtL[4] = {};
    QLineEdit *txtNvias = nullptr;
    QLabel *lblTit[5] = {};
    QLabel *Label1 = nullptr;
    QPushButton *cmdImprimir = nullptr;
    QPushButton *cmdSair = nullptr;

private:
    void fecha();
    std::unique_ptr<db::Connection> m_conexao;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// "Etiquetas Normal": one address label per owner, tenant, company or staff
// member, by code or by name.
class frmNormal : public QWidget
{
    Q_OBJECT
public:
    explicit frmNormal(QWidget *parent = nullptr);
    void Imprimir();

    QRadioButton *optPro = nullptr, *optInq = nullptr, *optJur = nullptr, *optMao = nullptr;
    QRadioButton *optCod = nullptr, *optNome = nullptr;
    QLabel *Label1 = nullptr;
    QPushButton *cmdImprimir = nullptr;
    QPushButton *cmdSair = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

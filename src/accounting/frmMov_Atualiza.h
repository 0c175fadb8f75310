#pragma once

#include "platform/db/Database.h"

#include <QWidget>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
namespace ui {
class DateEdit;
}

// "Atualização de Saldos": the balance update of one base month (see
// AtualizaSaldos.h). The month chosen is stored in Parametros.mes_movSaldfin
// when the window closes, if the operator changed it.
class frmMov_Atualiza : public QWidget
{
    Q_OBJECT
public:
    explicit frmMov_Atualiza(QWidget *parent = nullptr);
    ~frmMov_Atualiza() override;

    // Opens the connection and shows the stored month; false after a
    // database error (shown).
    bool carrega();
    static QWidget *abre();

    // "&Atualizar os Saldos"; true when the update was committed.
    bool Atualiza();

    ui::DateEdit *tdbAnomesfim = nullptr;
    QPushButton *cmdAtualiza = nullptr;
    QPushButton *cmdSair = nullptr;
    QLabel *lblProgresso = nullptr;
    QProgressBar *pbrProgressoG = nullptr;
    QProgressBar *pbrprogresso = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::unique_ptr<db::Connection> m_conexao;
    bool m_mesAlterado = false;
};

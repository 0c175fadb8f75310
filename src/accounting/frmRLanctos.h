#pragma once

#include "platform/db/Database.h"

#include <QWidget>
#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
namespace ui {
class DateEdit;
}

// "Relação de Lançamentos": the journal entries of a period of one year, in
// the chosen order, printed through "Rlanca.rpt".
class frmRLanctos : public QWidget
{
    Q_OBJECT
public:
    explicit frmRLanctos(QWidget *parent = nullptr);
    ~frmRLanctos() override;

    bool carrega();
    static QWidget *abre();

    // "&Imprimir": true when a report was shown.
    bool Imprime();

    ui::DateEdit *tdbInicio = nullptr;
    ui::DateEdit *tdbFim = nullptr;
    QComboBox *cmbOrdem = nullptr;
    QLineEdit *txtTitu = nullptr;
    QPushButton *cmdImprimir = nullptr;
    QPushButton *cmdSair = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    std::unique_ptr<db::Connection> m_conexao;
};

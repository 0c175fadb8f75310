#pragma once

#include "platform/db/Database.h"

#include <QWidget>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
namespace ui {
class DateEdit;
class MaskedEdit;
} // namespace ui

// "Razão Analítico": builds the ledger of a month or a period of one year
// (MovRazao, see Razao.h) and previews it ("RRazao01_M.rpt" for the
// dot-matrix printer kind, "RRazao01_L.rpt" otherwise).
class frmRRazao : public QWidget
{
    Q_OBJECT
public:
    explicit frmRRazao(QWidget *parent = nullptr);
    ~frmRRazao() override;

    bool carrega();
    static QWidget *abre();

    // "&Imprimir": true when a report was shown.
    bool Imprime();

    QRadioButton *optM = nullptr;
    QRadioButton *optP = nullptr;
    QLineEdit *txtMesini = nullptr;
    QLineEdit *txtMesfin = nullptr;
    ui::DateEdit *tdbAno = nullptr;
    ui::MaskedEdit *mskCIni = nullptr;
    ui::MaskedEdit *mskCFim = nullptr;
    QCheckBox *chkContinuo = nullptr;
    QCheckBox *chkHistlongo = nullptr;
    QRadioButton *OptListA = nullptr;
    QPushButton *cmdImprimir = nullptr;
    QPushButton *cmdSair = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    std::unique_ptr<db::Connection> m_conexao;
};

#pragma once

#include "accounting/GradeContas.h"

class QCheckBox;

// "Digitação de Saldos Iniciais": the balances of every account for one
// month (column sfMM), or the opening of the year (sf00: January with
// "Saldo Inicial em 01/Jan"), with their snapshot in Saldini dated day 01 (or
// day 11 for the year's opening) and "MovSi.rpt".
class frmMovSaldini : public contab::JanelaGrade
{
    Q_OBJECT
public:
    explicit frmMovSaldini(QWidget *parent = nullptr);
    static QWidget *abre();

    QCheckBox *chkAnoCheio = nullptr;
    QPushButton *cmdCarregaS = nullptr;

    // "&Carrega Saldos": the snapshot of the date back into the column.
    void Carrega_Saldos();
    // The snapshot date of the month applied.
    QDate dataFoto() const;

protected:
    bool leMes() override;
    QString coluna() const override;
    void grava(const QVector<QStringList> &linhas) override;
    void imprime() override;
    void trava(bool travado) override;

private:
    QDate m_mes; // the month applied (day 1)
    bool m_anoCheio = false;
};

#pragma once

#include "accounting/GradeContas.h"

// "Digitação da Previsão Orçamentária": the budget of one month for every
// account (column "po" + yymm) and its print "MovPo.rpt". The month is kept
// in Parametros.mes_movpo once the operator changes it.
class frmMovpo : public contab::JanelaGrade
{
    Q_OBJECT
public:
    explicit frmMovpo(QWidget *parent = nullptr);
    static QWidget *abre();

protected:
    bool leMes() override;
    QString coluna() const override;
    void grava(const QVector<QStringList> &linhas) override;
    void imprime() override;
    void trava(bool travado) override;

private:
    QDate m_mes;
};

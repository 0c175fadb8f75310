/*
 * Wraps the report engine for the printing windows: it opens a template from gPath after pointing
 * direct printing and PDF saving at the installation's folders, sets the usual formulas and picks
 * a layout by printer kind.
 */
#include "shell/Relatorios.h"

#include "shell/Instalacao.h"
#include "shell/ModGeral.h"

void Configura_Impressao_Direta()
{
    report::setDirectPrintFolder(instalacaoAtual().pastaImpressao);
    report::setPdfFolder(Pasta_Dados());
}

report::Report Abre_Relatorio(const QString &nome)
{
    Configura_Impressao_Direta();
    return report::Report(gPath + nome);
}

void Formulas_Padrao(report::Report &r)
{
    r.setFormula(QStringLiteral("uEmpat"), QString::number(gEmpat));
    r.setFormula(QStringLiteral("uNempat"), gNomeEmpat);
    // leftJustified pads the name to 40 characters but does not cut a longer one.
    r.setFormula(QStringLiteral("gClient"), gNomeCliente.leftJustified(40, u' '));
}

QString Modelo_Impressora(const QString &matricial, const QString &demais)
{
    return gImpressora == QStringLiteral("M") ? matricial : demais;
}

#pragma once

// What the printing windows share around the report engine: the template
// from the program folder, the usual formulas and the printer-kind layouts.

#include "platform/report/Report.h"

#include <QString>

// The template gPath + name, ready to receive rows. Direct printing follows
// the installation settings (PDF files in a folder, or the default printer);
// a PDF saved from its preview goes to the data folder unless told otherwise.
report::Report Abre_Relatorio(const QString &nome);

// The formulas most reports receive: "uEmpat" the active condominium's code
// without leading zeros, "uNempat" its name, "gClient" the managing company's
// name with all its 40 characters, trailing blanks included.
void Formulas_Padrao(report::Report &r);

// The layout for the user's printer kind: the first for the dot-matrix kind
// "M", the second for every other kind (an empty one included).
QString Modelo_Impressora(const QString &matricial, const QString &demais);

// Hands the installation's direct-print folder to the report engine, and
// the data folder as where "Salvar como PDF" opens.
void Configura_Impressao_Direta();

#pragma once

// The renumbering of the receipts of one issue date of a condominium chosen
// by its code: consecutive numbers from a start number, in the order the
// receipts were written.

#include <QDate>
#include <QString>

// The outcome of a renumbering: done (how many receipts), nothing to do (a
// code that is not a positive number: the window says nothing), or refused
// with the reason for the operator (nothing was changed).
struct ResultadoRenumeracao
{
    enum Situacao { Feita, Ignorada, Recusada } situacao = Ignorada;
    int recibos = 0;
    QString mensagem;
};

// pasta: the program folder (ending in the separator); conexaoSistema: where
// the condominium must be registered. The whole renumbering is one
// transaction; numbers past 999999 and numbers that receipts of other dates
// already bear are refused before anything is written.
ResultadoRenumeracao Renumera_Recibos(const QString &pasta, const QString &conexaoSistema,
                                      const QString &codigoCondominio, const QDate &emissao,
                                      const QString &numeroInicial);

/*
 * Renumbers the receipts of one issue date in a condominium's database. The code is first checked
 * against the system's Clientes table and the database file must exist. Then, within one
 * transaction, the receipts of that date are read in codauto order and given consecutive numbers
 * from the start number. Before any UPDATE, the planned range is checked against 999999 and
 * against numbers that receipts of other dates already bear. Any database error becomes a refusal
 * carrying the error's text.
 */
#include "lists/Renumeracao.h"

#include "platform/db/Database.h"
#include "shell/Cadastro.h"
#include "shell/ModGeral.h"

#include <QFileInfo>

ResultadoRenumeracao Renumera_Recibos(const QString &pasta, const QString &conexaoSistema,
                                      const QString &codigoCondominio, const QDate &emissao,
                                      const QString &numeroInicial)
{
    ResultadoRenumeracao r;
    // A code that is not a positive number returns the result untouched, so its situation stays
    // Ignorada and the window says nothing.
    const qint64 codigo = Cadastro::valorNumerico(codigoCondominio);
    if (codigo <= 0)
        return r;
    // From here on, every early return is a refusal with a message for the operator.
    r.situacao = ResultadoRenumeracao::Recusada;
    if (!emissao.isValid()) {
        r.mensagem = QStringLiteral("Informe a data de emissão dos recibos a renumerar !");
        return r;
    }
    const QString arquivo = Arquivo_Condominio(int(codigo));
    try {
        {
            // The system connection lives only in this inner block, so its object ends before the
            // condominium's file is opened.
            db::Connection sistema(conexaoSistema);
            // Codes above 999 are refused as not registered without querying, because the
            // comparison short-circuits.
            if (codigo > 999
                || !sistema.first(QStringLiteral("SELECT codigo FROM Clientes WHERE codigo = ?"),
                                  {codigo})) {
                r.mensagem = QStringLiteral("Condomínio %1 não cadastrado !").arg(codigo);
                return r;
            }
        }
        if (!QFileInfo(pasta + arquivo).isFile()) {
            r.mensagem = QStringLiteral("O banco de dados do condomínio (%1) não foi encontrado !")
                             .arg(arquivo);
            return r;
        }
        db::Connection c(db::connectionString(pasta, arquivo, QString()));
        db::Transaction t(c);
        const db::Rows recibos =
            c.query(QStringLiteral("SELECT codauto FROM Recibos WHERE demis = ? ORDER BY codauto"),
                    {emissao});
        const qint64 inicial = Cadastro::valorNumerico(numeroInicial);
        // Example: a start of 999998 with three receipts gives 999998 + 3 - 1 = 1000000, which is
        // refused. With no receipts the last number is one below the start.
        const qint64 ultimo = inicial + recibos.size() - 1;
        if (ultimo > 999999) {
            r.mensagem = QStringLiteral("A numeração passaria de 999999, ajuste não realizado !");
            return r;
        }
        // With no receipts of that date the range would be empty, so the check is skipped and the
        // run ends Feita with zero receipts.
        if (!recibos.isEmpty()) {
            // Receipts of the chosen date are left out because they are the ones being renumbered.
            // A NULL date counts as another date. The CAST compares numbers, so "000012" falls
            // inside 10..20.
            const QVariant ocupado = c.scalar(
                QStringLiteral("SELECT codigo FROM Recibos WHERE (demis IS NULL OR demis <> ?) AND "
                               "CAST(codigo AS INTEGER) BETWEEN ? AND ? ORDER BY codigo LIMIT 1"),
                {emissao, inicial, ultimo});
            if (ocupado.isValid()) {
                r.mensagem = QStringLiteral("O número %1 já pertence a um recibo de outra data, "
                                            "ajuste não realizado !")
                                 .arg(ocupado.toString());
                return r;
            }
        }
        qint64 numero = inicial;
        // Rows are keyed by codauto because codigo itself is being rewritten. Numbers follow the
        // codauto order read above.
        for (const db::Row &recibo : recibos)
            c.exec(QStringLiteral("UPDATE Recibos SET codigo = ? WHERE codauto = ?"),
                   {Zeros_Esquerda(numero++, 6), recibo.integer(QStringLiteral("codauto"))});
        t.commit();
        r.situacao = ResultadoRenumeracao::Feita;
        r.recibos = recibos.size();
    } catch (const db::DbError &e) {
        r.situacao = ResultadoRenumeracao::Recusada;
        r.mensagem = e.text();
    }
    return r;
}

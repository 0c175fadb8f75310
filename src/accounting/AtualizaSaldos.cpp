#include "accounting/AtualizaSaldos.h"

#include "accounting/Contabilidade.h"
#include "shell/ModGeral.h"

#include <QDate>
#include <QHash>

namespace contab {

namespace {

// The journal's amounts of one side for the month, per account: each amount
// rounded to cents (half up, exactly, on the stored ten-thousandths: x + 50
// floored to a multiple of 100), then summed.
QHash<QString, Money> somaLado(const db::Connection &c, const QString &tabela,
                               const QString &coluna, const QDate &d1, const QDate &d2)
{
    QHash<QString, Money> totais;
    const db::Rows linhas = c.query(
        QStringLiteral("SELECT %1, sum((vlrlan + 50) - (((vlrlan + 50) % 100) + 100) % 100) "
                       "FROM %2 WHERE datalan BETWEEN ? AND ? GROUP BY %1")
            .arg(coluna, tabela),
        {d1, d2});
    for (const db::Row &r : linhas)
        totais.insert(r.value(0).toString(), Money::fromUnits(r.value(1).toLongLong()));
    return totais;
}

} // namespace

void atualizaSaldos(db::Connection &c, int ano, int mes, const ProgressoAtualizacao &progresso)
{
    if (mes < 1 || mes > 12)
        throw db::DbError(QStringLiteral("Informe um mês válido (01 a 12) para a atualização !"));
    if (!anoPermitido(ano))
        throw db::DbError(mensagemAno());
    const QString tabela = tabelaMovimento(ano);
    if (!tabelaExiste(c, tabela))
        throw db::DbError(
            QStringLiteral("Não há tabela de movimento para o ano %1, nada foi atualizado !")
                .arg(ano));
    const auto avisa = [&](int passo, int atual, int total) {
        if (progresso)
            progresso(passo, atual, total);
    };

    db::Transaction t(c);
    const QDate d1(ano, mes, 1);
    const QDate d2(ano, mes, d1.daysInMonth());

    // Step 1 is folded into the one write per row below: every row of the
    // chart gets all of its columns of months M..12, zero where nothing is due.
    avisa(1, 0, 1);
    const QString anterior = colunaMes("sf", mes - 1);
    const db::Rows plano =
        c.query(QStringLiteral("SELECT codigo, %1 FROM Plano ORDER BY codigo").arg(anterior));

    avisa(2, 0, 2);
    const QHash<QString, Money> debitos = somaLado(c, tabela, QStringLiteral("ctadeb"), d1, d2);
    avisa(2, 1, 2);
    const QHash<QString, Money> creditos = somaLado(c, tabela, QStringLiteral("ctacre"), d1, d2);
    avisa(2, 2, 2);

    // Step 2: the accounts' own figures (an entry whose account is not in the
    // chart changes no row, as before). Step 3: each group "NN." the sum of
    // the rows "NN.___" of the chart.
    struct Figuras
    {
        QString codigo;
        Money saldoAnterior, debito, credito;
    };
    QVector<Figuras> linhas;
    linhas.reserve(plano.size());
    QHash<QString, int> grupos;
    for (const db::Row &r : plano) {
        Figuras f;
        f.codigo = r.text(QStringLiteral("codigo"));
        f.saldoAnterior = r.money(anterior);
        if (codigoDeGrupo(f.codigo)) {
            grupos.insert(f.codigo, int(linhas.size()));
        } else {
            f.debito = debitos.value(f.codigo);
            f.credito = creditos.value(f.codigo);
        }
        linhas.append(f);
    }
    avisa(3, 0, int(grupos.size()));
    for (const Figuras &f : std::as_const(linhas)) {
        if (f.codigo.size() != 6)
            continue;
        const auto g = grupos.constFind(f.codigo.left(3));
        if (g == grupos.cend())
            continue;
        Figuras &grupo = linhas[g.value()];
        grupo.debito = Arredonda(grupo.debito + Arredonda(f.debito, 2), 2);
        grupo.credito = Arredonda(grupo.credito + Arredonda(f.credito, 2), 2);
    }

    // Step 4: the balance of month M carried to December, written with the
    // zeroed debits and credits of the later months.
    QStringList atribuicoes;
    for (int m = mes; m <= 12; ++m)
        atribuicoes << colunaMes("sf", m) + QStringLiteral(" = ?1")
                    << colunaMes("vd", m)
                           + (m == mes ? QStringLiteral(" = ?2") : QStringLiteral(" = 0"))
                    << colunaMes("vc", m)
                           + (m == mes ? QStringLiteral(" = ?3") : QStringLiteral(" = 0"));
    db::Statement grava(c, QStringLiteral("UPDATE Plano SET %1 WHERE codigo = ?4")
                               .arg(atribuicoes.join(QStringLiteral(", "))));
    const int total = int(linhas.size());
    int feitas = 0;
    for (const Figuras &f : std::as_const(linhas)) {
        const Money saldo =
            Arredonda(f.saldoAnterior, 2) + Arredonda(f.debito, 2) - Arredonda(f.credito, 2);
        grava.exec({QVariant::fromValue(saldo), QVariant::fromValue(f.debito),
                    QVariant::fromValue(f.credito), f.codigo});
        if (++feitas % 100 == 0)
            avisa(4, feitas, total);
    }
    avisa(4, total, total);
    t.commit();
}

} // namespace contab

/*
 * Fills the trial-balance work tables RBalancete and RPcontas from the chart Plano and reads a
 * result back. Each fill first checks the months and year, then, inside one transaction, empties
 * its table, reads Plano with column names built by contab::colunaMes and contab::colunaOrcamento,
 * and inserts through one prepared statement made from Insercao. Campos lists the report fields
 * for those tables, Resultado_RPcontas totals whatever the last RPcontas fill left, and
 * Gera_Balancete runs a one-month RBalancete fill on its own connection behind a busy indicator.
 */
#include "accounting_reports/Balancete.h"

#include "accounting/Contabilidade.h"
#include "platform/db/Database.h"
#include "platform/ui/MessageBox.h"
#include "shell/ModGeral.h"

namespace balancete {

namespace {

// One statement for both tables: %1 takes the table name and the eleven placeholders follow the
// column list.
const QString Insercao = QStringLiteral(
    "INSERT INTO %1 (codigo, nome, tipo, classe, sintetico, sini, vdeb, vcre, sfin, spct, spo) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");

void confereMeses(int mesInicial, int mesFinal, int ano)
{
    // Months must lie in 1..12 with the final not before the initial: 3 to 2 or 1 to 13 throws
    // before any transaction starts.
    if (mesInicial < 1 || mesInicial > 12 || mesFinal < mesInicial || mesFinal > 12)
        throw db::DbError(QStringLiteral("Mês inválido para o balancete: %1 a %2.")
                              .arg(mesInicial)
                              .arg(mesFinal));
    if (!contab::anoPermitido(ano))
        throw db::DbError(contab::mensagemAno());
}

Money arredonda(Money valor, bool arredondar)
{
    return arredondar ? Arredonda(valor, 2) : valor;
}

QVariant v(Money valor)
{
    return QVariant::fromValue(valor);
}

} // namespace

int Preenche_RBalancete(db::Connection &c, int mesInicial, int mesFinal, int ano,
                        Arredondamento arredondamento, bool periodo)
{
    // Checked before confereMeses, so a start below 1 answers -1 without throwing and without
    // touching the table.
    if (mesInicial < 1)
        return -1;
    confereMeses(mesInicial, mesFinal, ano);
    // Balances are rounded only for Balancete; single-month debits, credits and budget for
    // Balancete and Demonstrativo, never for Boleto.
    const bool saldos = arredondamento == Arredondamento::Balancete;
    const bool movimento = arredondamento != Arredondamento::Boleto;

    // Only the program's own column names reach the statement.
    QStringList colunas{QStringLiteral("codigo"),         QStringLiteral("nome"),
                        QStringLiteral("tipo"),           QStringLiteral("classe"),
                        QStringLiteral("sintetico"),      contab::colunaMes("sf", mesInicial - 1),
                        contab::colunaMes("sf", mesFinal)};
    // Three columns per month are appended: months 3 to 5 read 7 + 9 = 16 columns.
    for (int k = mesInicial; k <= mesFinal; ++k)
        colunas << contab::colunaMes("vd", k) << contab::colunaMes("vc", k)
                << contab::colunaOrcamento(ano, k);

    // The delete, the read and every insert share this transaction; commit comes only after the
    // last row.
    db::Transaction t(c);
    c.exec(QStringLiteral("DELETE FROM RBalancete"));
    const db::Rows plano = c.query(QStringLiteral("SELECT %1 FROM Plano ORDER BY codigo")
                                       .arg(colunas.join(QStringLiteral(", "))));
    db::Statement insere(c, Insercao.arg(QStringLiteral("RBalancete")));
    for (const db::Row &r : plano) {
        // The opening balance is the closing one of the month before the first; the closing
        // balance is that of the last month.
        const Money sini = arredonda(r.money(contab::colunaMes("sf", mesInicial - 1)), saldos);
        const Money sfin = arredonda(r.money(contab::colunaMes("sf", mesFinal)), saldos);
        Money vdeb, vcre, spo;
        // periodo forces the sum branch even when the two months are equal.
        if (!periodo && mesFinal == mesInicial) {
            // One month: its own values, rounded as the fill asks.
            vdeb = arredonda(r.money(contab::colunaMes("vd", mesInicial)), movimento);
            vcre = arredonda(r.money(contab::colunaMes("vc", mesInicial)), movimento);
            spo = arredonda(r.money(contab::colunaOrcamento(ano, mesInicial)), movimento);
        } else {
            // A period: plain sums of the stored monthly values.
            for (int k = mesInicial; k <= mesFinal; ++k) {
                vdeb += r.money(contab::colunaMes("vd", k));
                vcre += r.money(contab::colunaMes("vc", k));
                spo += r.money(contab::colunaOrcamento(ano, k));
            }
        }
        // spct is debits minus credits as computed above, so it carries their rounding: debits
        // 120.00 and credits 80.00 give 40.00.
        insere.exec({r.text(QStringLiteral("codigo")), r.text(QStringLiteral("nome")),
                     r.text(QStringLiteral("tipo")), r.text(QStringLiteral("classe")),
                     r.yesNo(QStringLiteral("sintetico")), v(sini), v(vdeb), v(vcre), v(sfin),
                     v(vdeb - vcre), v(spo)});
    }
    t.commit();
    return plano.size();
}

int Preenche_RPcontas(db::Connection &c, int mes, int ano, bool incluiSaldo)
{
    // A month below 1 answers 0 with no transaction and no change to RPcontas.
    if (mes < 1)
        return 0;
    confereMeses(mes, mes, ano);
    const QString sfAnterior = contab::colunaMes("sf", mes - 1);
    const QString sf = contab::colunaMes("sf", mes);
    const QString vd = contab::colunaMes("vd", mes);
    const QString vc = contab::colunaMes("vc", mes);
    const QString po = contab::colunaOrcamento(ano, mes);
    // arg with five strings fills %1 to %5 and leaves %6, which each group later fills with its
    // condition.
    const QString selecao =
        QStringLiteral("SELECT codigo, nome, tipo, classe, sintetico, %1, %2, %3, %4, %5 "
                       "FROM Plano WHERE %6 ORDER BY codigo")
            .arg(sfAnterior, sf, vd, vc, po);

    db::Transaction t(c);
    c.exec(QStringLiteral("DELETE FROM RPcontas"));
    db::Statement insere(c, Insercao.arg(QStringLiteral("RPcontas")));
    int linhas = 0;
    // Each group is read on its own: a chart without revenue accounts still
    // gets its expense rows, and so on.
    const auto grupo = [&](const QString &condicao, int sinal, bool positivo, bool comSaldo) {
        for (const db::Row &r : c.query(selecao.arg(condicao))) {
            const bool sintetico = r.yesNo(QStringLiteral("sintetico"));
            Money sfin = r.money(sf);
            // With positivo a negative closing balance is flipped: -150.00 is written as 150.00.
            if (positivo && sfin < Money())
                sfin = -sfin;
            // sinal -1 turns debits minus credits into credits minus debits: debits 10.00 and
            // credits 60.00 give 50.00 on a revenue row.
            const Money movimento =
                sintetico ? Money() : (r.money(vd) - r.money(vc)) * std::int64_t(sinal);
            const Money orcamento = sintetico ? Money() : r.money(po);
            // Only the cash group, with comSaldo, writes the previous balance as sini; vdeb and
            // vcre are written as zero for every group.
            insere.exec({r.text(QStringLiteral("codigo")), r.text(QStringLiteral("nome")),
                         r.text(QStringLiteral("tipo")), r.text(QStringLiteral("classe")),
                         sintetico, v(comSaldo ? r.money(sfAnterior) : Money()), v(Money()),
                         v(Money()), v(sfin), v(movimento), v(orcamento)});
            ++linhas;
        }
    };
    grupo(QStringLiteral("tipo = 'R'"), -1, true, false);
    grupo(QStringLiteral("tipo = 'D'"), 1, false, false);
    if (incluiSaldo)
        grupo(QStringLiteral("tipo = 'C' AND classe = 'C'"), 1, false, true);
    t.commit();
    return linhas;
}

const QList<report::Field> &Campos(bool completos)
{
    static const QList<report::Field> todos{{QStringLiteral("Codigo"), report::FieldKind::Text},
                                            {QStringLiteral("Nome"), report::FieldKind::Text},
                                            {QStringLiteral("Tipo"), report::FieldKind::Text},
                                            {QStringLiteral("Classe"), report::FieldKind::Text},
                                            {QStringLiteral("Sintetico"), report::FieldKind::YesNo},
                                            {QStringLiteral("sante"), report::FieldKind::Currency},
                                            {QStringLiteral("debit"), report::FieldKind::Currency},
                                            {QStringLiteral("credit"), report::FieldKind::Currency},
                                            {QStringLiteral("satual"), report::FieldKind::Currency},
                                            {QStringLiteral("spct"), report::FieldKind::Currency},
                                            {QStringLiteral("spo"), report::FieldKind::Currency}};
    // The short list is the first nine fields, Codigo to satual; both lists are built once and
    // returned by reference.
    static const QList<report::Field> modeloA = todos.mid(0, 9);
    return completos ? todos : modeloA;
}

Money Resultado_RPcontas(db::Connection &c)
{
    Money receita, despesa;
    for (const db::Row &r : c.query(QStringLiteral("SELECT tipo, spct FROM RPcontas"))) {
        // Only tipo exactly "R" or "D" counts; other rows, such as the cash rows, are skipped.
        if (r.text(QStringLiteral("tipo")) == u'R')
            receita += r.money(QStringLiteral("spct"));
        else if (r.text(QStringLiteral("tipo")) == u'D')
            despesa += r.money(QStringLiteral("spct"));
    }
    // Each total is rounded before subtracting: revenue 800.00 and expense 650.00 give 150.00.
    return Arredonda(receita, 2) - Arredonda(despesa, 2);
}

void Gera_Balancete(const QString &mes, const QString &ano)
{
    // A month that is not a positive number, such as "" or "x", returns before the busy indicator
    // is set.
    const int m = mes.trimmed().toInt();
    if (m < 1)
        return;
    ui::setBusy(true);
    try {
        db::Connection c(gConexao);
        Preenche_RBalancete(c, m, m, ano.trimmed().toInt(), Arredondamento::Demonstrativo);
    } catch (const db::DbError &) {
        ui::setBusy(false);
        throw;
    }
    ui::setBusy(false);
}

} // namespace balancete

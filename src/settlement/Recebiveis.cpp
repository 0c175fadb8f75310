/*
 * Sums the receipts of each unit by value kind and turns the sums into the receivables reports.
 * somas runs one grouped query, with the condition supplied by somasPorEntrada or
 * somasPorCobranca. SomasUnidade::valor then picks out the kinds the window checked. The
 * by-entrance report takes two steps: gravaConarec fills the work table Conarec, and
 * relatorioConarec reads it back. The collection report is built straight from the sums, and the
 * annual list reads Recibos directly.
 */
#include "settlement/Recebiveis.h"

#include "platform/ui/DateText.h"
#include "shell/ModGeral.h"
#include "shell/Relatorios.h"

#include <QFileInfo>
#include <array>

using billing::ReceiptState;
using report::Field;
using report::FieldKind;

namespace settlement {

namespace {

// The sums of the receipts of each unit, joined to its unit (a receipt whose
// unit is gone is left out), after the condition given.
QVector<SomasUnidade> somas(const db::Connection &c, const QString &condicao,
                            const db::Params &params)
{
    // condicao goes between the join and GROUP BY, so it must be empty or start with a space and
    // WHERE; its placeholders pair in order with params.
    const db::Rows rows = c.query(
        QStringLiteral("SELECT Recibos.codap AS codap, Sum(vtoth) AS toth, Sum(vtotr) AS totr, "
                       "Sum(vtott) AS tott, Sum(vtotd) AS totd, Sum(vtotal) AS total, "
                       "Aptos.nome AS nome FROM Recibos INNER JOIN Aptos ON Recibos.codap = "
                       "Aptos.codigo")
            + condicao
            + QStringLiteral(" GROUP BY Recibos.codap, Aptos.nome ORDER BY Recibos.codap"),
        params);
    QVector<SomasUnidade> out;
    out.reserve(rows.size());
    for (const db::Row &r : rows) {
        SomasUnidade s;
        s.codap = r.text(QStringLiteral("codap"));
        s.nome = r.text(QStringLiteral("nome"));
        // Exact sums, rounded once to cents.
        s.toth = r.money(QStringLiteral("toth")).rounded();
        s.totr = r.money(QStringLiteral("totr")).rounded();
        s.tott = r.money(QStringLiteral("tott")).rounded();
        s.totd = r.money(QStringLiteral("totd")).rounded();
        s.total = r.money(QStringLiteral("total")).rounded();
        out << s;
    }
    return out;
}

QString estadoLetra(ReceiptState e)
{
    return billing::stateLetter(e);
}

} // namespace

Money SomasUnidade::valor(const TiposValor &tipos) const
{
    // With all four kinds checked, the rounded sum of vtotal is used instead of adding four
    // separately rounded parts, which can differ by a cent. If vtotal holds the sum of the parts,
    // four parts of exactly 1.004 each round to 1.00 and add up to 4.00, while their total of
    // 4.016 rounds to 4.02. With no kind checked the result is zero.
    if (tipos.h && tipos.r && tipos.t && tipos.d)
        return total;
    Money v;
    if (tipos.h)
        v += toth;
    if (tipos.r)
        v += totr;
    if (tipos.t)
        v += tott;
    if (tipos.d)
        v += totd;
    return v;
}

QString entradaDe(const QString &codap)
{
    // Takes the two characters before the last two, so unit code 0305 gives entrance 03. A code
    // shorter than four characters is taken whole first, so 305 gives 30.
    return codap.right(4).left(2);
}

QVector<SomasUnidade> somasPorEntrada(const db::Connection &c, const SelecaoConarec &s)
{
    QStringList condicoes;
    db::Params params;
    if (s.inicio.isValid() && s.fim.isValid()) {
        condicoes << QStringLiteral("Recibos.demis BETWEEN ? AND ?");
        params << s.inicio << s.fim;
    }
    const bool comData = s.recebidoAte.isValid() && s.estado != ReceiptState::Abertos;
    if (comData && s.estado == ReceiptState::Baixados) {
        condicoes << QStringLiteral("Recibos.drecbto > ?");
        params << s.recebidoAte;
    } else if (comData) {
        // Paid after the date, or never paid.
        condicoes << QStringLiteral("(Recibos.drecbto > ? OR Recibos.drecbto IS NULL OR "
                                    "Recibos.drecbto = '')");
        params << s.recebidoAte;
    }
    if (s.estado != ReceiptState::Todos) {
        condicoes << QStringLiteral("Recibos.situacao = ?");
        params << estadoLetra(s.estado);
    }
    const QString onde =
        condicoes.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condicoes.join(u" AND ");
    return somas(c, onde, params);
}

void gravaConarec(db::Connection &c, const QVector<SomasUnidade> &somas, const TiposValor &tipos)
{
    db::Transaction t(c);
    // Emptying and refilling share one transaction, committed only after the last row is inserted.
    c.exec(QStringLiteral("DELETE FROM Conarec"));
    db::Statement insere(
        c,
        QStringLiteral("INSERT INTO Conarec (Entrada, CodAp, Nome, VTotal) VALUES (?, ?, ?, ?)"));
    for (const SomasUnidade &s : somas)
        insere.exec({entradaDe(s.codap), s.codap, s.nome, QVariant::fromValue(s.valor(tipos))});
    t.commit();
}

report::Report relatorioConarec(const db::Connection &c, const QString &periodo,
                                const QString &titulo)
{
    report::Report r = Abre_Relatorio(QStringLiteral("Conarec.rpt"));
    r.table().setFields({{QStringLiteral("Entrada"), FieldKind::Text},
                         {QStringLiteral("CodAp"), FieldKind::Text},
                         {QStringLiteral("Nome"), FieldKind::Text},
                         {QStringLiteral("VTotal"), FieldKind::Currency}});
    // Grouped by entrance on the page, each entrance in unit-code order.
    for (const db::Row &row : c.query(QStringLiteral(
             "SELECT Entrada, CodAp, Nome, VTotal FROM Conarec ORDER BY Entrada, CodAp, rowid")))
        r.table().addRow(row);
    r.setFormula(QStringLiteral("Peri"), periodo);
    r.setFormula(QStringLiteral("Titu"), titulo);
    Formulas_Padrao(r);
    return r;
}

bool bancoDoCondominio1(const db::Connection &c)
{
    // Only the file name of the connection's path is compared, ignoring case and folder.
    return QFileInfo(c.path()).fileName().compare(QStringLiteral("Con001.mdb"), Qt::CaseInsensitive)
           == 0;
}

QVector<SomasUnidade> somasPorCobranca(const db::Connection &c, int local, ReceiptState estado)
{
    QString onde = QStringLiteral(" WHERE Recibos.Tipcob = ?");
    // The collection place is passed as its decimal text, for example 3 as "3".
    db::Params params{QString::number(local)};
    if (estado != ReceiptState::Todos) {
        onde += QStringLiteral(" AND Recibos.situacao = ?");
        params << estadoLetra(estado);
    }
    return somas(c, onde, params);
}

report::Report relatorioCobranca(const QVector<SomasUnidade> &somas, const TiposValor &tipos,
                                 const QString &localDigitado, const QString &titulo)
{
    report::Report r = Abre_Relatorio(QStringLiteral("ConCob.rpt"));
    r.table().setFields({{QStringLiteral("Apto"), FieldKind::Text},
                         {QStringLiteral("Nome"), FieldKind::Text},
                         {QStringLiteral("Total"), FieldKind::Currency}});
    for (const SomasUnidade &s : somas)
        r.table().addRow({s.codap, s.nome, QVariant::fromValue(s.valor(tipos))});
    // The place is shown as the user typed it, not as the number that was queried.
    r.setFormula(QStringLiteral("LCob"), QStringLiteral("Local de Cobrança ") + localDigitado);
    r.setFormula(QStringLiteral("Titu"), titulo);
    Formulas_Padrao(r);
    return r;
}

std::optional<report::Report> relacaoAnual(const db::Connection &c, int ano, ReceiptState estado,
                                           OrdemAnual ordem, const QString &titulo)
{
    QString sql = QStringLiteral(
        "SELECT Recibos.codigo AS codigo, Recibos.demis AS demis, Recibos.dvencto AS dvencto, "
        "Recibos.drecbto AS drecbto, Recibos.vtotal AS vtotal, Recibos.Tipcob AS tipcob, "
        "Recibos.codap AS CodAp, Aptos.nome AS Nome FROM Recibos INNER JOIN Aptos ON "
        "Recibos.codap = Aptos.codigo WHERE Recibos.demis >= ? AND Recibos.demis <= ?");
    // Both ends of the year are included: 1 January to 31 December.
    db::Params params{QDate(ano, 1, 1), QDate(ano, 12, 31)};
    if (estado != ReceiptState::Todos) {
        sql += QStringLiteral(" AND Recibos.situacao = ?");
        params << estadoLetra(estado);
    }
    // In the two orders other than receipt number, ties fall back to receipt number.
    switch (ordem) {
    case OrdemAnual::Recibo: sql += QStringLiteral(" ORDER BY Recibos.codigo"); break;
    case OrdemAnual::Emissao:
        sql += QStringLiteral(" ORDER BY Recibos.demis, Recibos.codigo");
        break;
    case OrdemAnual::Apartamento:
        sql += QStringLiteral(" ORDER BY Aptos.codigo, Recibos.codigo");
        break;
    }
    report::Report r = Abre_Relatorio(QStringLiteral("RAnual.rpt"));
    report::Table &t = r.table();
    t.setFields({{QStringLiteral("codigo"), FieldKind::Text},
                 {QStringLiteral("demis"), FieldKind::Date},
                 {QStringLiteral("dvencto"), FieldKind::Date},
                 {QStringLiteral("drecbto"), FieldKind::Text},
                 {QStringLiteral("vtotal"), FieldKind::Currency},
                 {QStringLiteral("tipcob"), FieldKind::Text},
                 {QStringLiteral("CodAp"), FieldKind::Text},
                 {QStringLiteral("Nome"), FieldKind::Text}});
    // Read row by row straight into the report's columns, in the statement's
    // order; the texts pass through buffers kept from row to row.
    std::array<QString, 4> b;
    ui::DateText pago;
    c.each(sql, params, [&t, &b, &pago](const db::RowView &row) {
        // The indexes follow the statement's column order, which here matches the field order.
        t.addRow({row.text(0, b[0]), row.date(1), row.date(2), pago(row.date(3)), row.money(4),
                  row.text(5, b[1]), row.text(6, b[2]), row.text(7, b[3])});
    });
    // With no rows there is no report, and the opened layout is dropped.
    if (t.rowCount() == 0)
        return std::nullopt;
    r.setFormula(QStringLiteral("Titu"), titulo);
    Formulas_Padrao(r);
    return r;
}

} // namespace settlement

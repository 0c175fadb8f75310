/*
 * Supports the letter reports: it reads and writes their settings in row 1 of Parametros, lists
 * the Carta*.rpt models in a folder, builds the place-and-date line, and fills the
 * collection-letter and voter-title reports. Open receipts are always picked through abertos, so
 * temDividas, Cartas_Cobranca and recibosEmAberto apply the same billing::ReceiptFilter rules. The
 * two report builders return nullopt when no row matches, and only then is no model opened.
 */
#include "lists/Cartas.h"

#include "billing/ReceiptFilter.h"
#include "billing/ReceiptPicker.h"
#include "platform/report/Joined.h"
#include "shell/ModGeral.h"
#include "shell/Relatorios.h"

#include <QDir>

namespace cartas {

namespace {

QVariant dataGravada(const QDate &d)
{
    // An invalid date is stored as NULL rather than as an invalid value.
    return d.isValid() ? QVariant(d) : QVariant();
}

// The shared receipt filter: open receipts due in a period, of one unit or all.
billing::ReceiptFilter abertos(const QString &apto, const QDate &inicio, const QDate &fim)
{
    billing::ReceiptFilter f = billing::ReceiptFilter::openReceipts();
    // The due-date range is always applied. An empty unit means all units, and giving the same
    // unit as both bounds selects exactly that one.
    f.ranges << billing::FilterRange::dates(billing::FilterField::DataVencimento, inicio, fim);
    if (!apto.isEmpty())
        f.ranges << billing::FilterRange::text(billing::FilterField::Apartamento, apto, apto);
    return f;
}

// The earliest date a receipt may fall due on: with it a range reads "up to".
QDate sempre()
{
    // Used by recibosEmAberto as the start of the range, so the range reads "everything due up to"
    // the given date.
    return QDate(1, 1, 1);
}

} // namespace

ParametrosCarta leParametrosCarta(const db::Connection &c)
{
    ParametrosCarta p;
    // If row 1 of Parametros is missing, the defaults of ParametrosCarta are returned unchanged.
    if (const auto r = c.first(QStringLiteral("SELECT cartctit, cartclocal, cartcvini, cartcvfim "
                                              "FROM Parametros WHERE codigo = 1"))) {
        p.titulo = r->text(QStringLiteral("cartctit"));
        p.local = r->text(QStringLiteral("cartclocal"));
        p.vencimentoInicial = r->date(QStringLiteral("cartcvini"));
        p.vencimentoFinal = r->date(QStringLiteral("cartcvfim"));
    }
    return p;
}

void gravaParametrosCarta(db::Connection &c, const ParametrosCarta &p)
{
    db::Transaction t(c);
    // Null title or place strings are written as empty strings, not NULL.
    c.exec(QStringLiteral("UPDATE Parametros SET cartctit = ?, cartclocal = ?, cartcvini = ?, "
                          "cartcvfim = ? WHERE codigo = 1"),
           {p.titulo.isNull() ? QStringLiteral("") : p.titulo,
            p.local.isNull() ? QStringLiteral("") : p.local, dataGravada(p.vencimentoInicial),
            dataGravada(p.vencimentoFinal)});
    t.commit();
}

QStringList modelosCarta(const QString &pasta)
{
    // Returns only file names, without paths, sorted by name.
    return QDir(pasta).entryList({QStringLiteral("Carta*.rpt")}, QDir::Files, QDir::Name);
}

QString localData(const QString &local, const QDate &data)
{
    // Without a place the date stands alone, never after a lone comma.
    return report::JoinedLine()
        .add(u"", local)
        .add(u", ", QString::number(data.day()) + QStringLiteral(" de ") + Nome_Mes(data.month())
                        + QStringLiteral(" de ") + QString::number(data.year()))
        .line();
}

bool temDividas(const db::Connection &c, const QString &apto, const QDate &inicio, const QDate &fim)
{
    const billing::ReceiptSelection s = abertos(apto, inicio, fim).selection();
    // Answers true as soon as one matching open receipt exists; no rows are read beyond the first.
    return c.first(QStringLiteral("SELECT codigo FROM Recibos") + s.where, s.params).has_value();
}

std::optional<report::Report> Cartas_Cobranca(const db::Connection &c, const QString &modelo,
                                              const QDate &inicio, const QDate &fim,
                                              const QString &apto, const QString &titulo,
                                              const QString &localEData)
{
    // The selection is given the table name Recibos, because the query also joins Aptos.
    const billing::ReceiptSelection s =
        abertos(apto, inicio, fim).selection(QStringLiteral("Recibos"));
    const db::Rows linhas = c.query(
        QStringLiteral("SELECT Recibos.codigo, Recibos.dvencto, Recibos.vtotal, Recibos.codap, "
                       "Aptos.nome FROM Recibos INNER JOIN Aptos ON Recibos.codap = Aptos.codigo")
            + s.where + QStringLiteral(" ORDER BY Recibos.codap, Recibos.dvencto, Recibos.codigo"),
        s.params);
    if (linhas.isEmpty())
        return std::nullopt;
    report::Report r = Abre_Relatorio(modelo);
    r.table().setFields({{QStringLiteral("codap"), report::FieldKind::Text},
                         {QStringLiteral("nome"), report::FieldKind::Text},
                         {QStringLiteral("codigo"), report::FieldKind::Text},
                         {QStringLiteral("dvencto"), report::FieldKind::Text},
                         {QStringLiteral("vtotal"), report::FieldKind::Currency}});
    for (const db::Row &l : linhas) {
        const QDate d = l.date(QStringLiteral("dvencto"));
        r.table().addRow(
            QVariantList{l.text(QStringLiteral("codap")), l.text(QStringLiteral("nome")),
                         l.text(QStringLiteral("codigo")),
                         d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString(),
                         QVariant::fromValue(l.money(QStringLiteral("vtotal")))});
    }
    r.setFormula(QStringLiteral("Local"), localEData);
    r.setFormula(QStringLiteral("Titu"), titulo);
    // The report's own formulas, Local and Titu, are set before the standard ones are applied.
    Formulas_Padrao(r);
    return r;
}

ParametrosEleitor leParametrosEleitor(const db::Connection &c)
{
    ParametrosEleitor p;
    if (const auto r =
            c.first(QStringLiteral("SELECT tit0, tit1, vcba FROM Parametros WHERE codigo = 1"))) {
        p.titulo = r->text(QStringLiteral("tit0"));
        p.titulo1 = r->text(QStringLiteral("tit1"));
        p.vencimentoBase = r->date(QStringLiteral("vcba"));
    }
    return p;
}

void gravaParametrosEleitor(db::Connection &c, const ParametrosEleitor &p)
{
    db::Transaction t(c);
    c.exec(QStringLiteral("UPDATE Parametros SET tit0 = ?, tit1 = ?, vcba = ? WHERE codigo = 1"),
           {p.titulo, p.titulo1, dataGravada(p.vencimentoBase)});
    t.commit();
}

db::Query recibosEmAberto(const QString &apto, const QDate &ate)
{
    // Covers open receipts due on any date up to ate, for one unit or all, shaped by pickerList
    // for the receipt picker.
    const billing::ReceiptSelection s = billing::pickerList(abertos(apto, sempre(), ate));
    return {s.where, s.params};
}

std::optional<report::Report> Titulos_Eleitor(const db::Connection &c, const QString &apto,
                                              const QString &titulo, const QString &titulo1)
{
    // An empty unit lists every unit ordered by code; otherwise only the unit given is listed.
    const db::Rows linhas =
        apto.isEmpty()
            ? c.query(QStringLiteral("SELECT codigo, nome, conjugepro FROM Aptos ORDER BY codigo"))
            : c.query(QStringLiteral("SELECT codigo, nome, conjugepro FROM Aptos WHERE codigo = ?"),
                      {apto});
    if (linhas.isEmpty())
        return std::nullopt;
    report::Report r = Abre_Relatorio(QStringLiteral("TEleitor.rpt"));
    r.table().setFields({{QStringLiteral("codigo"), report::FieldKind::Text},
                         {QStringLiteral("nome"), report::FieldKind::Text},
                         {QStringLiteral("conjugepro"), report::FieldKind::Text}});
    for (const db::Row &l : linhas)
        r.table().addRow(l);
    r.setFormula(QStringLiteral("Titu"), titulo);
    r.setFormula(QStringLiteral("Titu1"), titulo1);
    return r;
}

} // namespace cartas

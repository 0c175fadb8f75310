/*
 * Builds the two printed forms of the units area from the condominium database. Ficha_Apartamento
 * reads one unit, its residents and its vehicles, then fills the "CadAp.rpt" template: one row in
 * table "Apto", the "Morad" table, and either the "Vec.rpt" sub-report or a "Veiculos" formula.
 * Relacao_Moradores reads every resident in the chosen order into "RMorad.rpt". Both return
 * nothing before any template is opened when there is no data. camposMoradores and linhaMorador
 * give the field list and the row values in the same order, so both reports share the same
 * resident columns.
 */
#include "units/RelatoriosUnidades.h"

#include "shell/Relatorios.h"

#include <QVariantList>

namespace units {

namespace {

using report::Field;
using report::FieldKind;

// Formats the date as dd/MM/yyyy, for example 5 March 2001 as "05/03/2001". A null or invalid date
// gives an empty string, so the template shows a blank.
QString dataTexto(const db::Row &r, const QString &coluna)
{
    const QDate d = r.date(coluna);
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// The card's unit fields, in the order the template receives them.
QList<Field> camposApto()
{
    QList<Field> campos;
    const char *const nomes[] = {
        "codigo",      "codinterno", "nome",           "Tapto",     "Tuso",       "situ",
        "nrcontpm",    "seguropro",  "quitado",        "cabina",    "aposentado", "conjugepro",
        "enderecopro", "numeropro",  "complementopro", "bairropro", "cidadepro",  "ufpro",
        "ceppro",      "cpfpro",     "rgpro",          "cnpjpro",   "emailpro",   "inquilino",
        "enderecoinq", "numeroinq",  "complementoinq", "bairroinq", "cidadeinq",  "ufinq",
        "cepinq",      "cpfinq",     "rginq",          "cnpjinq",   "emailinq",   "dddap",
        "dddpro",      "dddinq",     "dddcoml",        "foneap",    "fonepro",    "foneinq",
        "fonecoml",    "observ"};
    for (const char *nome : nomes) {
        const QString n = QString::fromLatin1(nome);
        // Only these four columns are marked YesNo; every other field goes to the template as
        // Text.
        const bool simNao = n == QLatin1String("seguropro") || n == QLatin1String("quitado")
                            || n == QLatin1String("cabina") || n == QLatin1String("aposentado");
        campos.append({n, simNao ? FieldKind::YesNo : FieldKind::Text});
    }
    return campos;
}

QList<Field> camposMoradores()
{
    return {{QStringLiteral("codap"), FieldKind::Text},
            {QStringLiteral("vinculo"), FieldKind::Text},
            {QStringLiteral("nascto"), FieldKind::Text},
            {QStringLiteral("nome"), FieldKind::Text}};
}

// The values follow camposMoradores: codap, vinculo, nascto, nome. nascto arrives as already
// formatted text, which is why its field kind is Text.
QVariantList linhaMorador(const db::Row &r)
{
    return {r.text(QStringLiteral("codap")), r.text(QStringLiteral("vinculo")),
            dataTexto(r, QStringLiteral("nascto")), r.text(QStringLiteral("nome"))};
}

} // namespace

std::optional<report::Report> Ficha_Apartamento(const db::Connection &c, const QString &codigo,
                                                const QString &financeira,
                                                const QString &imobiliaria)
{
    const auto unidade = c.first(QStringLiteral("SELECT * FROM Aptos WHERE codigo = ?"), {codigo});
    // An unknown unit code returns here, before any query for residents or vehicles.
    if (!unidade)
        return std::nullopt;
    // In the order they were registered, as the database keeps them.
    const db::Rows moradores = c.query(
        QStringLiteral("SELECT * FROM Moradores WHERE codap = ? ORDER BY codauto"), {codigo});
    const db::Rows veiculos =
        c.query(QStringLiteral("SELECT * FROM Veiculos WHERE apto = ? ORDER BY rowid"), {codigo});

    report::Report r = Abre_Relatorio(QStringLiteral("CadAp.rpt"));
    report::Table &apto = r.table(QStringLiteral("Apto"));
    const QList<Field> campos = camposApto();
    apto.setFields(campos);
    // The unit type as the register shows it: its description (the bare code
    // only when no type has it any more).
    const QString tipo = unidade->text(QStringLiteral("tapto"));
    const QString descricao =
        c.scalar(QStringLiteral("SELECT descri FROM TpAp WHERE codigo = ?"), {tipo}).toString();
    QVariantList valores;
    for (const Field &f : campos) {
        // The field is spelled "Tapto", while the unit's column is "tapto". This field takes the
        // type's description, or the bare code when the description is blank.
        if (f.name == QLatin1String("Tapto"))
            valores << (descricao.trimmed().isEmpty() ? tipo : descricao);
        else if (unidade->has(f.name) && !unidade->isNull(f.name))
            valores << unidade->value(f.name);
        else
            valores << QVariant();
    }
    // The card holds exactly one unit row.
    apto.addRow(valores);

    // A unit without residents gives the table no data at all.
    if (!moradores.isEmpty()) {
        report::Table &morad = r.table(QStringLiteral("Morad"));
        morad.setFields(camposMoradores());
        for (const db::Row &m : moradores)
            morad.addRow(linhaMorador(m));
    }

    // With no vehicles, only the formula is set and the sub-report is never touched. Otherwise the
    // sub-report's table gets the six vehicle fields.
    if (veiculos.isEmpty()) {
        r.setFormula(QStringLiteral("Veiculos"), QStringLiteral("Sim"));
    } else {
        report::Table &vec = r.subreport(QStringLiteral("Vec.rpt")).table();
        QList<Field> campos;
        for (const char *nome : {"chapa", "ano", "cor", "marca", "modelo", "obs"})
            campos.append({QString::fromLatin1(nome), FieldKind::Text});
        vec.setFields(campos);
        // Each vehicle goes in as its whole database row, not as a list of values.
        for (const db::Row &v : veiculos)
            vec.addRow(v);
    }

    // The two company names come from the caller. Formulas_Padrao runs after them.
    r.setFormula(QStringLiteral("Financeira"), financeira);
    r.setFormula(QStringLiteral("Imob"), imobiliaria);
    Formulas_Padrao(r);
    return r;
}

std::optional<report::Report> Relacao_Moradores(const db::Connection &c, OrdemMoradores ordem)
{
    // Names sort by the Portuguese collation of the column; residents without
    // a birth date come first in that order. Ties keep a readable order.
    QString sql;
    // Each of the four enum values sets sql. codauto is always the last sort key, so residents
    // with the same name keep a fixed order between runs.
    switch (ordem) {
    case OrdemMoradores::Apartamento:
        sql = QStringLiteral("SELECT * FROM Moradores ORDER BY codap, nome, codauto");
        break;
    case OrdemMoradores::Morador:
        sql = QStringLiteral("SELECT * FROM Moradores ORDER BY nome, codap, codauto");
        break;
    case OrdemMoradores::Vinculo:
        sql = QStringLiteral("SELECT * FROM Moradores ORDER BY vinculo, nome, codauto");
        break;
    case OrdemMoradores::Nascimento:
        sql = QStringLiteral("SELECT * FROM Moradores ORDER BY nascto, nome, codauto");
        break;
    }
    const db::Rows moradores = c.query(sql);
    // An empty residents table yields no report at all rather than an empty list.
    if (moradores.isEmpty())
        return std::nullopt;

    report::Report r = Abre_Relatorio(QStringLiteral("RMorad.rpt"));
    // The unnamed table() is the template's main table, and the same one is filled below.
    r.table().setFields(camposMoradores());
    for (const db::Row &m : moradores)
        r.table().addRow(linhaMorador(m));
    Formulas_Padrao(r);
    return r;
}

} // namespace units

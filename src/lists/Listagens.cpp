/*
 * Holds the fixed model and field tables of the unit listings and builds a listing report from the
 * operator's request. campo() maps a chooser's caption to its field, and filtrosCompletos() checks
 * the ranges before a run. Listagem() turns the request into one SELECT over Aptos: its column
 * names come only from the field table, and the typed texts are bound parameters. It then fills
 * the model's template with 44 fields per unit.
 */
#include "lists/Listagens.h"

#include "shell/ModGeral.h"
#include "shell/Relatorios.h"

namespace listagens {

const QList<Modelo> &modelos()
{
    static const QList<Modelo> m = {
        {1, QStringLiteral("Aptos"),
         QStringLiteral("Apartamentos: Código, Código Interno e Proprietário")},
        {2, QStringLiteral("Aptos"),
         QStringLiteral("Apartamentos: Código, Código Interno, Proprietário e Cônjuge")},
        {3, QStringLiteral("Aptos"), QStringLiteral("Código, Proprietário, Telefones, E-mail")},
        {4, QStringLiteral("Aptos"),
         QStringLiteral("Lista de Endereços/Telefone Proprietário/Inquilino")},
        {5, QStringLiteral("Aptos"), QStringLiteral("Tipo de Apartamento")},
    };
    return m;
}

const QList<Campo> &campos()
{
    // Every field has type 'S', so every range and every order compares as text.
    static const QList<Campo> c = {
        {QStringLiteral("Código"), QStringLiteral("codigo"), u'S', 6},
        {QStringLiteral("Código Interno"), QStringLiteral("codinterno"), u'S', 10},
        {QStringLiteral("Nome"), QStringLiteral("nome"), u'S', 40},
        {QStringLiteral("Conjuge"), QStringLiteral("conjugepro"), u'S', 40},
        {QStringLiteral("Inquilino"), QStringLiteral("inquilino"), u'S', 40},
    };
    return c;
}

std::optional<Campo> campo(const QString &legenda)
{
    // An exact match, with no trimming: the blank item and any other caption give nothing.
    for (const Campo &c : campos())
        if (c.legenda == legenda)
            return c;
    return std::nullopt;
}

// Only rows whose caption names a field are checked, and only for an empty From or To. A blank
// chooser with its texts filled still passes, and so does one with its texts empty. Every row is
// visited even after the first failure; the result is the same.
bool filtrosCompletos(const QList<Filtro> &filtros)
{
    bool ok = true;
    for (const Filtro &f : filtros) {
        const auto c = campo(f.campo);
        if (c && c->tipo == u'S' && (f.de.isEmpty() || f.ate.isEmpty()))
            ok = false;
    }
    return ok;
}

namespace {

// The 44 fields, in the templates' order; the four yes/no ones marked.
const char *const Campos44[] = {
    "codigo",      "codinterno", "nome",           "Tapto",     "Tuso",       "situ",
    "nrcontpm",    "seguropro",  "quitado",        "cabina",    "aposentado", "conjugepro",
    "enderecopro", "numeropro",  "complementopro", "bairropro", "cidadepro",  "ufpro",
    "ceppro",      "cpfpro",     "rgpro",          "cnpjpro",   "emailpro",   "inquilino",
    "enderecoinq", "numeroinq",  "complementoinq", "bairroinq", "cidadeinq",  "ufinq",
    "cepinq",      "cpfinq",     "rginq",          "cnpjinq",   "emailinq",   "dddap",
    "dddpro",      "dddinq",     "dddcoml",        "foneap",    "fonepro",    "foneinq",
    "fonecoml",    "observ"};

// These four columns go into the report as YesNo fields and are read with yesNo() instead of
// text().
bool simNao(const QString &campo)
{
    return campo == QLatin1String("seguropro") || campo == QLatin1String("quitado")
           || campo == QLatin1String("cabina") || campo == QLatin1String("aposentado");
}

} // namespace

std::optional<report::Report> Listagem(const db::Connection &c, const Pedido &pedido)
{
    // The type's description read with the unit (its code when the type is gone).
    QString sql = QStringLiteral("SELECT Aptos.*, coalesce((SELECT descri FROM TpAp WHERE "
                                 "TpAp.codigo = Aptos.tapto), Aptos.tapto) AS tipodescricao "
                                 "FROM Aptos");
    db::Params valores;
    QStringList condicoes;
    for (const Filtro &f : pedido.filtros) {
        const auto campoUsado = campo(f.campo.trimmed());
        // A row whose caption names no field adds nothing to the WHERE, so its typed texts are
        // never used.
        if (!campoUsado)
            continue;
        // The column from the fixed table; the typed texts only as values.
        condicoes << QStringLiteral("%1 >= ? AND %1 <= ?").arg(campoUsado->coluna);
        valores << f.de << f.ate;
    }
    // With no used row the WHERE is left off, and every unit is listed.
    if (!condicoes.isEmpty())
        sql += QStringLiteral(" WHERE ") + condicoes.join(QStringLiteral(" AND "));
    // Every order sorts as names do, case and accents aside.
    if (const auto ordem = campo(pedido.ordem))
        sql += QStringLiteral(" ORDER BY %1 COLLATE PTBR, codigo").arg(ordem->coluna);

    const db::Rows linhas = c.query(sql, valores);
    // When no unit matches, no template is opened and nothing is returned.
    if (linhas.isEmpty())
        return std::nullopt;

    // The model number is padded to two digits, so model 3 opens "lrMod03.rpt".
    report::Report r = Abre_Relatorio(QStringLiteral("lrMod") + Zeros_Esquerda(pedido.modelo, 2)
                                      + QStringLiteral(".rpt"));
    QList<report::Field> fields;
    for (const char *n : Campos44) {
        const QString nome = QString::fromLatin1(n);
        fields.append({nome, simNao(nome) ? report::FieldKind::YesNo : report::FieldKind::Text});
    }
    report::Table &t = r.table();
    t.setFields(fields);
    // Each unit gives 44 values in Campos44 order, the same order as the fields set above. Tapto
    // carries the query's tipodescricao (the type's description, or the raw code when the type is
    // gone) instead of the stored code.
    for (const db::Row &u : linhas) {
        QVariantList linha;
        linha.reserve(44);
        for (const char *n : Campos44) {
            const QString nome = QString::fromLatin1(n);
            if (nome == QLatin1String("Tapto"))
                linha << u.text(QStringLiteral("tipodescricao"));
            else if (simNao(nome))
                linha << u.yesNo(nome);
            else
                linha << u.text(nome);
        }
        t.addRow(linha);
    }
    // Titu takes the operator's title before the standard formulas are set.
    r.setFormula(QStringLiteral("Titu"), pedido.titulo);
    Formulas_Padrao(r);
    return r;
}

} // namespace listagens

/*
 * Builds a one-row report for a single record. Each function reads the row by code and fills a
 * field list and a value list in the same order. It then opens the template, loads that row,
 * applies the standard formulas and sets a type description formula. A missing row gives
 * std::nullopt instead of an empty report.
 */
#include "registers/RelatoriosCadastros.h"

#include "registers/CamposCadastro.h"
#include "shell/Relatorios.h"

namespace cadastros {

using report::Field;
using report::FieldKind;

std::optional<report::Report> Ficha_PJuridica(const db::Connection &c, qint64 codigo)
{
    // Only the first row matching the bound code is used.
    const auto row = c.first(QStringLiteral("SELECT * FROM PJuridica WHERE codigo = ?"), {codigo});
    if (!row)
        return std::nullopt;
    // The template's order: CNPJ, state registration, CPF; phones and fax
    // before e-mail and home page; the contacts grouped by kind.
    const char *const textos[] = {"nome",    "tipo",   "endereco", "numero",  "complemento",
                                  "bairro",  "cidade", "uf",       "cep",     "cnpj",
                                  "inscest", "cpf",    "ddd",      "fone0",   "fone1",
                                  "fone2",   "fax",    "email",    "homepage"};
    // The field list and the value list grow side by side, so every append to one needs its
    // partner in the other. A missing pair would shift every later value into the wrong field.
    QList<Field> campos{{QStringLiteral("codigo"), FieldKind::Integer}};
    QVariantList valores{row->integer(QStringLiteral("codigo"))};
    for (const char *t : textos) {
        const QString coluna = QString::fromLatin1(t);
        // The homepage column is read under its own name but exposed to the report as the field
        // "hp".
        campos.append(
            {coluna == QLatin1String("homepage") ? QStringLiteral("hp") : coluna, FieldKind::Text});
        valores << row->text(coluna);
    }
    // Nine fields follow, grouped by kind: contato0 to contato2, setor0 to setor2, then nascto0 to
    // nascto2. Only the nascto ones are turned into dd/MM/yyyy text.
    for (const char *grupo : {"contato", "setor", "nascto"}) {
        for (int i = 0; i < 3; ++i) {
            const QString coluna = QString::fromLatin1(grupo) + QString::number(i);
            campos.append({coluna, FieldKind::Text});
            valores << (coluna.startsWith(QLatin1String("nascto")) ? dataTexto(row->value(coluna))
                                                                   : row->text(coluna));
        }
    }
    campos.append({QStringLiteral("obs"), FieldKind::Text});
    valores << row->text(QStringLiteral("obs"));

    report::Report r = Abre_Relatorio(QStringLiteral("CadJud.rpt"));
    r.table().setFields(campos);
    r.table().addRow(valores);
    // The standard formulas are applied after the row is loaded and before TipoDescricao is set.
    Formulas_Padrao(r);
    const char *const tipos[] = {"Imobiliária", "Financeira", "Tercerizadora", "Outros"};
    // The type is stored as text, and "0" to "3" pick a label: "2" gives "Tercerizadora". A text
    // that does not convert reads as 0 and shows the first label. A number outside 0 to 3 shows a
    // blank.
    const qint64 t = row->text(QStringLiteral("tipo")).toLongLong();
    r.setFormula(QStringLiteral("TipoDescricao"),
                 t >= 0 && t <= 3 ? QString::fromUtf8(tipos[t]) : QString());
    return r;
}

std::optional<report::Report> Ficha_Mobra(const db::Connection &c, qint64 codigo)
{
    const auto row = c.first(QStringLiteral("SELECT * FROM Mobra WHERE codigo = ?"), {codigo});
    if (!row)
        return std::nullopt;
    const QString tipo = row->text(QStringLiteral("tipo"));
    const qint64 empregador = row->integer(QStringLiteral("CodEmAp"));
    // For types other than "2" and "3", the employer field carries a single space, not an empty
    // text.
    QString nomeEmpregador = QStringLiteral(" ");
    // Type "3" looks up a unit in Aptos and type "2" a company in PJuridica, both by codauto
    // rather than codigo.
    if (tipo == QLatin1String("3") || tipo == QLatin1String("2")) {
        // A unit or company that is gone prints nothing, as the join found no row.
        const auto dono =
            c.first(tipo == QLatin1String("3")
                        ? QStringLiteral("SELECT nome FROM Aptos WHERE codauto = ?")
                        : QStringLiteral("SELECT nome FROM PJuridica WHERE codauto = ?"),
                    {empregador});
        if (!dono)
            return std::nullopt;
        nomeEmpregador = dono->text(QStringLiteral("nome"));
    }

    QList<Field> campos{{QStringLiteral("codigo"), FieldKind::Integer}};
    QVariantList valores{row->integer(QStringLiteral("codigo"))};
    for (const char *t : {"nome", "rg", "cpf", "ctps", "serctps", "ufctps", "endereco", "numero",
                          "complemento", "bairro", "cidade", "uf", "cep"}) {
        campos.append({QString::fromLatin1(t), FieldKind::Text});
        valores << row->text(QString::fromLatin1(t));
    }
    campos.append({QStringLiteral("tipo"), FieldKind::Integer});
    // The type goes to the report as a number, while the columns around it go as text.
    valores << tipo.toLongLong();
    campos.append({QStringLiteral("nascto"), FieldKind::Text});
    valores << dataTexto(row->value(QStringLiteral("nascto")));
    campos.append({QStringLiteral("codemap"), FieldKind::Text});
    valores << nomeEmpregador;
    for (const char *t : {"qualif1", "qualif2", "qualif3", "observ"}) {
        campos.append({QString::fromLatin1(t), FieldKind::Text});
        valores << row->text(QString::fromLatin1(t));
    }

    report::Report r = Abre_Relatorio(QStringLiteral("CadMobra.rpt"));
    r.table().setFields(campos);
    r.table().addRow(valores);
    Formulas_Padrao(r);
    // Index 0 is blank so that the array index equals the stored type: "3" gives "Fixo". A 0, or
    // anything outside 1 to 4, prints a blank.
    const char *const tipos[] = {"", "Condomínio", "Terceirizado", "Fixo", "Outros"};
    const qint64 t = tipo.toLongLong();
    r.setFormula(QStringLiteral("TipoDescricao"),
                 t >= 1 && t <= 4 ? QString::fromUtf8(tipos[t]) : QString());
    return r;
}

} // namespace cadastros

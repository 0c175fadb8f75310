/*
 * Builds the unit lists and the address labels as filled reports, returning nothing when there is
 * no row to print. Relacao_Unidades indexes three parallel arrays by the list's enum value: the
 * column list, the third sort column and the template. The enum and those arrays must therefore
 * keep the same order. Etiquetas_Normal reads one of four sources and tells owner columns from
 * tenant columns by a name suffix. endereco() and fone() join parts into one printed line for
 * both.
 */
#include "lists/Listas.h"

#include "platform/report/Joined.h"
#include "shell/Relatorios.h"

namespace listas {

namespace {

using report::Field;
using report::FieldKind;

// Names are read as UTF-8 because some field names, such as "Endereço", are not plain ASCII.
QList<Field> textos(std::initializer_list<const char *> nomes)
{
    QList<Field> campos;
    for (const char *n : nomes)
        campos.append({QString::fromUtf8(n), FieldKind::Text});
    return campos;
}

// Street, number and complement as one printed line, without the separator
// of an empty part.
QString endereco(const QString &rua, const QString &numero, const QString &complemento)
{
    // For example, "Rua A", "" and "ap 2" give "Rua A ap 2": the ", " of the empty number is
    // dropped.
    return report::JoinedLine().add(u"", rua).add(u", ", numero).add(u" ", complemento).line();
}

// Area code and number.
QString fone(const QString &ddd, const QString &numero)
{
    return report::JoinedLine().add(u"", ddd).add(u" ", numero).line();
}

} // namespace

std::optional<report::Report> Relacao_Unidades(const db::Connection &c, Lista lista, Ordem ordem,
                                               const QString &titulo)
{
    // Statements and orders from these constants only; the unit code breaks ties.
    static const char *const colunas[] = {
        "codigo, nome, conjugepro",
        "codigo, nome, enderecopro, numeropro, complementopro, cidadepro, ufpro, ceppro, dddpro, "
        "fonepro, dddinq, foneinq, dddap, foneap",
        "codigo, nome, dddap, foneap, dddpro, fonepro, dddinq, foneinq, dddcoml, fonecoml"};
    // The address column has no collation of its own: it sorts as the names do.
    static const char *const terceira[] = {"conjugepro", "enderecopro COLLATE PTBR", "foneap"};
    // Aptos is 0, Enderecos 1 and Telefones 2 in colunas, terceira and modelos.
    const int l = int(lista);
    // For example, Enderecos with Ordem::Terceira gives "ORDER BY enderecopro COLLATE PTBR,
    // codigo", and Telefones gives "ORDER BY foneap, codigo".
    const QString porColuna = ordem == Ordem::Apartamento    ? QStringLiteral("codigo")
                              : ordem == Ordem::Proprietario ? QStringLiteral("nome")
                                                             : QString::fromLatin1(terceira[l]);
    const db::Rows linhas = c.query(QStringLiteral("SELECT %1 FROM Aptos ORDER BY %2, codigo")
                                        .arg(QString::fromLatin1(colunas[l]), porColuna));
    if (linhas.isEmpty())
        return std::nullopt;

    static const char *const modelos[] = {"RAptos.rpt", "RelEnd.rpt", "RTelefones.rpt"};
    report::Report r = Abre_Relatorio(QString::fromLatin1(modelos[l]));
    report::Table &t = r.table();
    const auto v = [](const db::Row &row, const char *coluna) {
        return row.text(QString::fromLatin1(coluna));
    };
    // The report's field names are the template's capitalised ones, while the values are read by
    // the lowercase column names.
    switch (lista) {
    case Lista::Aptos:
        t.setFields(textos({"Codigo", "Nome", "Conjugepro"}));
        for (const db::Row &u : linhas)
            t.addRow(QVariantList{v(u, "codigo"), v(u, "nome"), v(u, "conjugepro")});
        break;
    case Lista::Enderecos:
        // The address's parts also go apart, so that the template leaves out
        // the separators of an empty part.
        t.setFields(
            textos({"Codigo", "Nome", "Enderecopro", "Cidadepro", "Ufpro", "Ceppro", "Fonepro",
                    "Foneinq", "Foneap", "Logradouro", "Numero", "Complemento"}));
        for (const db::Row &u : linhas)
            t.addRow(QVariantList{
                v(u, "codigo"), v(u, "nome"),
                endereco(v(u, "enderecopro"), v(u, "numeropro"), v(u, "complementopro")),
                v(u, "cidadepro"), v(u, "ufpro"), v(u, "ceppro"),
                fone(v(u, "dddpro"), v(u, "fonepro")), fone(v(u, "dddinq"), v(u, "foneinq")),
                fone(v(u, "dddap"), v(u, "foneap")), v(u, "enderecopro"), v(u, "numeropro"),
                v(u, "complementopro")});
        break;
    case Lista::Telefones:
        t.setFields(textos({"Codigo", "Nome", "dddap", "foneap", "dddpro", "fonepro", "dddinq",
                            "foneinq", "dddcoml", "fonecoml"}));
        // The row goes in whole, so its columns, in colunas[2] order, must match the field names
        // above one to one.
        for (const db::Row &u : linhas)
            t.addRow(u);
        break;
    }
    r.setFormula(QStringLiteral("Titu"), titulo);
    Formulas_Padrao(r);
    return r;
}

report::Report Etiquetas_Padrao(const QStringList &linhas, int folhas)
{
    report::Report r = Abre_Relatorio(QStringLiteral("EtiqPadr.rpt"));
    // The formulas L0 to L3 take the first four lines; value() gives an empty text for any missing
    // line.
    for (int i = 0; i < 4; ++i)
        r.setFormula(QStringLiteral("L%1").arg(i), linhas.value(i));
    // For example, 3 sheets print 60 copies of the label.
    r.setDetailCopies(folhas * EtiquetasPorFolha);
    return r;
}

std::optional<report::Report> Etiquetas_Normal(const db::Connection &c, Fonte fonte,
                                               OrdemEtiqueta ordem)
{
    QString sql;
    QString sufixo;
    // The name column is nome unless the source is tenants; the by-name order sorts on it.
    QString nome = QStringLiteral("nome");
    switch (fonte) {
    case Fonte::Proprietarios:
        sql = QStringLiteral("SELECT codigo, nome, enderecopro, numeropro, complementopro, "
                             "cidadepro, ufpro, ceppro FROM Aptos");
        // The suffix is added to each address column read below, so "endereco" reads enderecopro.
        // Companies and staff leave it empty and read their plain columns.
        sufixo = QStringLiteral("pro");
        break;
    case Fonte::Inquilinos:
        sql = QStringLiteral("SELECT codigo, inquilino, enderecoinq, numeroinq, complementoinq, "
                             "cidadeinq, ufinq, cepinq FROM Aptos");
        sufixo = QStringLiteral("inq");
        nome = QStringLiteral("inquilino");
        break;
    case Fonte::Empresas:
        // The company with codigo 0 is left off the labels.
        sql = QStringLiteral("SELECT codigo, nome, endereco, numero, complemento, cidade, uf, cep "
                             "FROM PJuridica WHERE codigo <> 0");
        break;
    case Fonte::MaoDeObra:
        sql = QStringLiteral("SELECT codigo, nome, endereco, numero, complemento, cidade, uf, cep "
                             "FROM Mobra");
        break;
    }
    // For example, tenants by name gives "ORDER BY inquilino, codigo".
    sql += ordem == OrdemEtiqueta::Codigo ? QStringLiteral(" ORDER BY codigo")
                                          : QStringLiteral(" ORDER BY %1, codigo").arg(nome);
    const db::Rows linhas = c.query(sql);
    if (linhas.isEmpty())
        return std::nullopt;

    report::Report r = Abre_Relatorio(QStringLiteral("EtiqNor.rpt"));
    report::Table &t = r.table();
    t.setFields(textos({"Codigo", "Nome", "Endereço", "Cidade", "UF", "CEP", "Logradouro", "Numero",
                        "Complemento"}));
    // The suffix is captured by reference, so the lambda reads the one chosen by the switch.
    const auto v = [&sufixo](const db::Row &row, const char *coluna) {
        return row.text(QString::fromLatin1(coluna) + sufixo);
    };
    for (const db::Row &row : linhas)
        t.addRow(QVariantList{row.text(QStringLiteral("codigo")), row.text(nome),
                              endereco(v(row, "endereco"), v(row, "numero"), v(row, "complemento")),
                              v(row, "cidade"), v(row, "uf"), v(row, "cep"), v(row, "endereco"),
                              v(row, "numero"), v(row, "complemento")});
    return r;
}

} // namespace listas

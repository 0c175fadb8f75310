/*
 * Plate normalisation, parsing of make and model codes, and Tpveiculos lookups for the vehicle
 * windows, plus the vehicle list report. In Tpveiculos a row with Grupo 1 is a make and a row with
 * Grupo 0 is a model. modelos and marcaDoModelo join the two through the first two characters of a
 * model's codgrupo, which they take as its make's code.
 */
#include "registers/Veiculos.h"

#include "shell/Relatorios.h"

#include <QRegularExpression>

namespace veiculos {

std::optional<QString> chapaDigitada(const QString &digitada)
{
    // The patterns are static, so each is compiled once. The text is upper-cased before matching,
    // so the patterns need only capitals.
    static const QRegularExpression antiga(QStringLiteral("^([A-Z]{3})-?([0-9]{4})$"));
    static const QRegularExpression mercosul(QStringLiteral("^([A-Z]{3})-?([0-9][A-Z][0-9]{2})$"));
    const QString t = digitada.trimmed().toUpper();
    if (const QRegularExpressionMatch m = antiga.match(t); m.hasMatch())
        return m.captured(1) + u'-' + m.captured(2);
    // A Mercosul plate has no hyphen; one typed out of habit is not kept.
    if (const QRegularExpressionMatch m = mercosul.match(t); m.hasMatch())
        return m.captured(1) + m.captured(2);
    return std::nullopt;
}

std::optional<QString> codigoGrupo(const QString &t)
{
    // A position past the end, or one holding anything but a digit such as a mask prompt, counts
    // as blank.
    const auto branco = [&t](int i) { return i >= t.size() || !t.at(i).isDigit(); };
    // Two positions, or blanks at positions 2 and 3, mean a make. Even then, both of the first two
    // positions need digits, so "1_" gives nothing.
    if (t.size() <= 2 || (branco(2) && branco(3))) {
        if (branco(0) || branco(1))
            return std::nullopt;
        return t.left(2);
    }
    for (int i = 0; i < 4; ++i)
        if (branco(i))
            return std::nullopt;
    // A full four-digit code with either half equal to "00" is refused: "0012" and "1200" give
    // nothing.
    if (t.left(2) == QLatin1String("00") || t.mid(2, 2) == QLatin1String("00"))
        return std::nullopt;
    // Anything past the fourth position is ignored.
    return t.left(4);
}

namespace {
QStringList descricoes(const db::Rows &linhas)
{
    QStringList out;
    for (const db::Row &r : linhas)
        out << r.text(QStringLiteral("Descri"));
    return out;
}
} // namespace

QStringList marcas(const db::Connection &c)
{
    return descricoes(
        c.query(QStringLiteral("SELECT Descri FROM Tpveiculos WHERE Grupo = 1 ORDER BY Descri")));
}

QStringList modelos(const db::Connection &c, const QString &marca)
{
    if (marca.trimmed().isEmpty())
        return descricoes(c.query(
            QStringLiteral("SELECT Descri FROM Tpveiculos WHERE Grupo = 0 ORDER BY Descri")));
    // When descriptions repeat, ORDER BY codgrupo makes the lowest code the one whose prefix is
    // used.
    const QVariant codigo = c.scalar(
        QStringLiteral("SELECT codgrupo FROM Tpveiculos WHERE Descri = ? ORDER BY codgrupo"),
        {marca});
    // An unknown make gives an empty list, not every model.
    if (!codigo.isValid())
        return {};
    return descricoes(c.query(QStringLiteral("SELECT Descri FROM Tpveiculos WHERE Grupo = 0 AND "
                                             "substr(codgrupo, 1, 2) = ? ORDER BY Descri"),
                              {codigo.toString().left(2)}));
}

QString marcaDoModelo(const db::Connection &c, const QString &modelo)
{
    const QVariant codigo = c.scalar(
        QStringLiteral("SELECT codgrupo FROM Tpveiculos WHERE Descri = ? ORDER BY codgrupo"),
        {modelo});
    if (!codigo.isValid())
        return {};
    // The make row is matched on the exact two-character code, with no Grupo filter.
    const auto marca = c.first(QStringLiteral("SELECT Descri FROM Tpveiculos WHERE codgrupo = ?"),
                               {codigo.toString().left(2)});
    return marca ? marca->text(QStringLiteral("Descri")) : QString();
}

bool modeloExiste(const db::Connection &c, const QString &modelo)
{
    return c
        .first(QStringLiteral("SELECT Descri FROM Tpveiculos WHERE Descri = ? AND Grupo = 0"),
               {modelo})
        .has_value();
}

std::optional<report::Report> Relacao_Veiculos(const db::Connection &c, Ordem ordem)
{
    // Columns from this fixed list only; the plate breaks ties.
    static const char *const colunas[] = {"chapa", "apto",   "cor",         "ano",
                                          "marca", "modelo", "proprietario"};
    // ordem indexes the array directly, so the enum must stay in step with colunas. Only these
    // fixed names are ever placed into the SQL text through arg.
    const QString coluna = QString::fromLatin1(colunas[int(ordem)]);
    const db::Rows linhas =
        c.query(QStringLiteral("SELECT * FROM Veiculos ORDER BY %1, chapa").arg(coluna));
    if (linhas.isEmpty())
        return std::nullopt;
    report::Report r = Abre_Relatorio(QStringLiteral("RVec.rpt"));
    QList<report::Field> campos;
    for (const char *nome :
         {"chapa", "apto", "Proprietario", "ano", "cor", "marca", "modelo", "obs"})
        campos.append({QString::fromLatin1(nome), report::FieldKind::Text});
    r.table().setFields(campos);
    for (const db::Row &v : linhas)
        r.table().addRow(v);
    Formulas_Padrao(r);
    return r;
}

} // namespace veiculos

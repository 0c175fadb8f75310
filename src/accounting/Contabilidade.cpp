/*
 * Holds the shared rules of the accounting windows. It clamps the installation's date limits to
 * the years that have journal tables, builds journal and figure column names from a year and
 * month, sorts a typed code into empty, group, analytic or invalid, and finds why an account may
 * not be deleted. The year bounds are read from the current installation on every call, so the
 * message and the check always agree. motivoNaoExcluir relies on tabelasMovimento and
 * codigoDeGrupo, and tests the group or journal rule first, then the row's own figures.
 */
#include "accounting/Contabilidade.h"

#include "shell/Instalacao.h"

#include <algorithm>

namespace contab {

int anoMinimo()
{
    const QDate d = instalacaoAtual().dataMinima;
    // An invalid or earlier installation date falls back to 2000. For example, a minimum date in
    // 1998 gives 2000, and one in 2015 gives 2015.
    return std::max(PrimeiroAnoTabelas, d.isValid() ? d.year() : PrimeiroAnoTabelas);
}

int anoMaximo()
{
    const QDate d = instalacaoAtual().dataMaxima;
    // Mirrors anoMinimo: an invalid or later date gives 2099.
    return std::min(UltimoAnoTabelas, d.isValid() ? d.year() : UltimoAnoTabelas);
}

bool anoPermitido(int ano)
{
    return ano >= anoMinimo() && ano <= anoMaximo();
}

QString mensagemAno()
{
    return QStringLiteral("Ano fora do período permitido (%1 a %2) !")
        .arg(anoMinimo())
        .arg(anoMaximo());
}

bool mesZerado(const QString &textoMascarado)
{
    // The number the text starts with, as the month field's own value reads it.
    int numero = 0;
    // Only the leading digits count. "" and "00/2024" give 0, and "07/2024" gives 7. A text
    // starting with "/" stops at once and also reads as 0.
    for (const QChar c : textoMascarado.trimmed()) {
        if (!c.isDigit())
            break;
        numero = numero * 10 + c.digitValue();
    }
    return numero == 0;
}

QString tabelaMovimento(int ano)
{
    if (ano < PrimeiroAnoTabelas || ano > UltimoAnoTabelas)
        return QString();
    // For example, 2024 gives "Mov24" and 2005 gives "Mov05". The two-digit padding keeps the name
    // exactly five characters.
    return QStringLiteral("Mov") + QString::number(ano % 100).rightJustified(2, u'0');
}

bool tabelaExiste(const db::Connection &c, const QString &tabela)
{
    // This is an exact name lookup in SQLite's catalogue.
    return c
        .first(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?"),
               {tabela})
        .has_value();
}

QStringList tabelasMovimento(const db::Connection &c)
{
    QStringList tabelas;
    // The result follows this loop, so it comes out in year order, not in catalogue order.
    for (int ano = PrimeiroAnoTabelas; ano <= UltimoAnoTabelas; ++ano)
        tabelas << tabelaMovimento(ano);
    const db::Rows existentes = c.query(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'Mov__'"));
    QStringList presentes;
    for (const db::Row &r : existentes)
        presentes << r.text(QStringLiteral("name"));
    // Only names of the program's own list, whatever else the file holds.
    QStringList resultado;
    for (const QString &t : tabelas)
        if (presentes.contains(t))
            resultado << t;
    return resultado;
}

QString colunaMes(const char *prefixo, int mes)
{
    // For example, colunaMes("sf", 3) gives "sf03", and month 0 gives "sf00".
    return QString::fromLatin1(prefixo) + QString::number(mes).rightJustified(2, u'0');
}

QString colunaOrcamento(int ano, int mes)
{
    // For example, colunaOrcamento(2024, 7) gives "po2407".
    return QStringLiteral("po") + QString::number(ano % 100).rightJustified(2, u'0')
           + QString::number(mes).rightJustified(2, u'0');
}

namespace {
bool digito(QChar c)
{
    return c >= u'0' && c <= u'9';
}
} // namespace

FormaCodigo formaCodigo(const QString &texto, QString *chave)
{
    if (texto.isEmpty() || texto == QStringLiteral("__.___"))
        return FormaCodigo::Vazio;
    // Both "05." and "05.___" count as a group, and either gives the key "05.".
    const bool grupo = texto.size() == 3 || texto.endsWith(QStringLiteral("___"));
    if (grupo) {
        if (texto.size() < 3 || !digito(texto.at(0)) || !digito(texto.at(1)) || texto.at(2) != u'.')
            return FormaCodigo::Invalido;
        if (chave)
            *chave = texto.left(3);
        return FormaCodigo::Grupo;
    }
    // For example, "00.123" and "01.100" are refused, and so is "01.00_" for its "_". "01.001"
    // passes on to the digit checks.
    if (texto.size() != 6 || texto.contains(u'_') || texto.startsWith(QStringLiteral("00"))
        || texto.endsWith(QStringLiteral("00")))
        return FormaCodigo::Invalido;
    for (int i : {0, 1, 3, 4, 5})
        if (!digito(texto.at(i)))
            return FormaCodigo::Invalido;
    if (texto.at(2) != u'.')
        return FormaCodigo::Invalido;
    if (chave)
        *chave = texto;
    return FormaCodigo::Analitica;
}

QString motivoNaoExcluir(const db::Connection &c, const QString &codigo)
{
    if (codigoDeGrupo(codigo)) {
        // "_" is LIKE's one-character wildcard; the point is itself.
        const qint64 contas =
            c.scalar(QStringLiteral("SELECT count(*) FROM Plano WHERE codigo LIKE ?"),
                     {codigo + QStringLiteral("___")})
                .toLongLong();
        // Any account row of the group blocks deletion, whatever its figures.
        if (contas > 0)
            return msg::GrupoComContas;
    } else {
        for (const QString &tabela : tabelasMovimento(c)) {
            const QString sql =
                QStringLiteral("SELECT 1 FROM %1 WHERE ctadeb = ? OR ctacre = ? LIMIT 1")
                    .arg(tabela);
            // One entry in any year's table is enough, so each query stops at the first matching
            // row.
            if (c.first(sql, {codigo, codigo}))
                return msg::ContaComLancamentos;
        }
    }
    // The figures: every balance, debit, credit and budget column of the row.
    const std::optional<db::Row> linha =
        c.first(QStringLiteral("SELECT * FROM Plano WHERE codigo = ?"), {codigo});
    if (linha) {
        // Column names are compared in lower case, so "SF03" and "sf03" both count as figures. A
        // value that does not read as a number counts as zero.
        for (int i = 0; i < linha->size(); ++i) {
            const QString nome = linha->name(i).toLower();
            const bool figura =
                nome.startsWith(QStringLiteral("sf")) || nome.startsWith(QStringLiteral("vd"))
                || nome.startsWith(QStringLiteral("vc")) || nome.startsWith(QStringLiteral("po"));
            if (figura && linha->value(i).toLongLong() != 0)
                return msg::ContaComValores;
        }
    }
    // An empty text means the row may be deleted. This is also the result for a code with no row
    // in the chart.
    return QString();
}

} // namespace contab

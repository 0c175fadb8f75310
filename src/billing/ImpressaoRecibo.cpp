/*
 * Builds the printed receipt report from stored Recibos rows and prints single receipts.
 * relatorioRecibos opens the template that modeloRecibo picks for the global printer kind and
 * gives its table the field list from campos. It then adds one row per receipt, in the order the
 * rows arrive, taking owner data from Aptos and item names from Eventos. recibosDaFaixa and
 * Imprime_Recibo supply those rows.
 */
#include "billing/ImpressaoRecibo.h"

#include "shell/ModGeral.h"
#include "shell/Relatorios.h"

#include <QRegularExpression>

namespace billing {

namespace {
// Item slots per receipt; the item, descr, refer and valor fields each come in this many, numbered
// 0 to Slots-1.
constexpr int Slots = 10;

// The field order must match the order relatorioRecibos appends values to each row: 13 header
// texts, 10 items, 10 descriptions, 10 quantities, 10 values, the total and 4 trailing texts, 58
// in all. Changing one side alone shifts every later column.
QList<report::Field> campos()
{
    using report::FieldKind;
    QList<report::Field> f;
    const auto texto = [&f](const QString &nome) { f.append({nome, FieldKind::Text}); };
    for (const char *n : {"codigo", "dvencto", "demis", "codap", "codint", "nome", "endereco",
                          "numero", "complemento", "bairro", "cidade", "uf", "cep"})
        texto(QString::fromLatin1(n));
    for (int i = 0; i < Slots; ++i)
        texto(QStringLiteral("item%1").arg(i));
    for (int i = 0; i < Slots; ++i)
        texto(QStringLiteral("descr%1").arg(i));
    for (int i = 0; i < Slots; ++i)
        f.append({QStringLiteral("refer%1").arg(i), FieldKind::Currency});
    for (int i = 0; i < Slots; ++i)
        f.append({QStringLiteral("valor%1").arg(i), FieldKind::Currency});
    f.append({QStringLiteral("vlrtotal"), FieldKind::Currency});
    for (const char *n : {"extenso1", "extenso2", "obs1", "obs2"})
        texto(QString::fromLatin1(n));
    return f;
}

// An invalid or missing date prints as an empty string, so an unset due or issue date stays blank
// on paper.
QString data(const db::Row &r, const QString &coluna)
{
    const QDate d = r.date(coluna);
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}
} // namespace

// Any kind other than exactly "M", an empty one included, gets the L template.
QString modeloRecibo(const QString &impressora)
{
    return impressora == QLatin1String("M") ? QStringLiteral("ReciboM.rpt")
                                            : QStringLiteral("ReciboL.rpt");
}

report::Report relatorioRecibos(db::Connection &c, const db::Rows &recibos)
{
    // The template follows gImpressora as it stands at call time, not anything stored with the
    // receipts.
    report::Report r = Abre_Relatorio(modeloRecibo(gImpressora));
    r.table().setFields(campos());
    // Both statements are prepared once and run for each receipt; a unit code missing from Aptos
    // leaves apto empty and every owner field blank.
    db::Statement unidade(c, QStringLiteral("SELECT * FROM Aptos WHERE codigo = ?"));
    db::Statement evento(c, QStringLiteral("SELECT nome FROM Eventos WHERE codigo = ?"));
    for (const db::Row &rec : recibos) {
        // The owner's address, whoever lives in the unit.
        const auto apto = unidade.first({rec.text(QStringLiteral("codap"))});
        // A text made only of underscores, hyphens and spaces becomes empty, so "_____-___" prints
        // blank while "01234-567" prints as is.
        const auto doApto = [&apto](const char *coluna) {
            const QString t = apto ? apto->text(QString::fromLatin1(coluna)) : QString();
            // A postal code never typed is blank on paper, not its prompts.
            return t.contains(QRegularExpression(QStringLiteral("[^_\\- ]"))) ? t : QString();
        };
        QVariantList linha{rec.text(QStringLiteral("codigo")),
                           data(rec, QStringLiteral("dvencto")),
                           data(rec, QStringLiteral("demis")),
                           rec.text(QStringLiteral("codap")),
                           doApto("codinterno"),
                           doApto("nome"),
                           doApto("enderecopro"),
                           doApto("numeropro"),
                           doApto("complementopro"),
                           doApto("bairropro"),
                           doApto("cidadepro"),
                           doApto("ufpro"),
                           doApto("ceppro")};
        // Descriptions are collected here and appended only after all ten item codes, keeping
        // campos' order of items before descriptions.
        QStringList descricoes;
        for (int i = 0; i < Slots; ++i) {
            const QString codigo = rec.text(QStringLiteral("item%1").arg(i));
            linha << codigo;
            QString nome;
            // A blank code skips the lookup, and a code not in Eventos leaves the name empty.
            if (!codigo.trimmed().isEmpty())
                if (const auto ev = evento.first({codigo.trimmed()}))
                    nome = ev->text(QStringLiteral("nome"));
            // An item saved without complement holds "0" (the save's rule):
            // on paper it has none.
            QString complemento = rec.text(QStringLiteral("comp%1").arg(i)).trimmed();
            if (complemento == QLatin1String("0"))
                complemento.clear();
            // The space is always inserted, so a name "Taxa" with no complement gives "Taxa " and
            // a blank slot gives a single space.
            descricoes << nome + u' ' + complemento;
        }
        for (const QString &d : descricoes)
            linha << d;
        // Quantities print with the money type's four decimals.
        for (int i = 0; i < Slots; ++i)
            linha << QVariant::fromValue(
                Money::fromDouble(rec.real(QStringLiteral("refer%1").arg(i))));
        for (int i = 0; i < Slots; ++i)
            linha << QVariant::fromValue(rec.money(QStringLiteral("valor%1").arg(i)));
        // The total is read from vtotal but fills the field named vlrtotal.
        const Money total = rec.money(QStringLiteral("vtotal"));
        linha << QVariant::fromValue(total);
        // Extenso and Quebra_Extenso run for this total just before gExtenso1 and gExtenso2 are
        // appended. Each row therefore depends on this call order.
        Extenso(total);
        Quebra_Extenso(37, 77);
        linha << gExtenso1 << gExtenso2 << rec.text(QStringLiteral("obs1"))
              << rec.text(QStringLiteral("obs2"));
        r.table().addRow(linha);
    }
    // The seven formulas are set once for the whole report after all rows. Without settings row 1,
    // Msg and both titles are empty.
    r.setFormula(QStringLiteral("uNempat"), gNomeEmpat);
    r.setFormula(QStringLiteral("gClient"), gNomeCliente);
    r.setFormula(QStringLiteral("gLinha1"), gTextoLinha1);
    r.setFormula(QStringLiteral("gLinha2"), gTextoLinha2);
    const auto p = c.first(QStringLiteral("SELECT fmsg, ftitu1, ftitu2 FROM Parametros WHERE "
                                          "codigo = 1"));
    r.setFormula(QStringLiteral("Msg"), p ? p->text(QStringLiteral("fmsg")) : QString());
    r.setFormula(QStringLiteral("TitVia"), p ? p->text(QStringLiteral("ftitu1")) : QString());
    r.setFormula(QStringLiteral("TitVia1"), p ? p->text(QStringLiteral("ftitu2")) : QString());
    return r;
}

// Bounds compare as integers, so "000100" falls within 99 to 100. The order is by the stored
// codigo text, then codauto for rows sharing a number.
db::Rows recibosDaFaixa(const db::Connection &c, qint64 primeiro, qint64 ultimo)
{
    return c.query(QStringLiteral("SELECT * FROM Recibos WHERE CAST(codigo AS INTEGER) >= ? AND "
                                  "CAST(codigo AS INTEGER) <= ? ORDER BY codigo, codauto"),
                   {primeiro, ultimo});
}

// Every row stored under the number is printed, ordered by codauto; with none, Empty is returned
// before any template is opened.
report::Outcome Imprime_Recibo(db::Connection &c, const QString &numero)
{
    const db::Rows recibos = c.query(
        QStringLiteral("SELECT * FROM Recibos WHERE codigo = ? ORDER BY codauto"), {numero});
    if (recibos.isEmpty())
        return report::Outcome::Empty;
    return relatorioRecibos(c, recibos).printDirect(QStringLiteral("Recibo %1").arg(numero));
}

} // namespace billing

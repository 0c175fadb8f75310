/*
 * Turns the search window's rows into a receipt filter and runs the financial and bank reports
 * over the Recibos table. filtroPesquisa must succeed before relatorioFinanceiro or
 * Totaliza_Eventos gets a filter, and both take the WHERE text and its parameters from the
 * filter's selection. Event totals are summed in memory from the ten item slots of each selected
 * receipt and written to Eventtot. The financial report reads Eventtot back for its totals
 * subreport inside the same transaction. The bank report builds its own conditions instead of
 * using the filter.
 */
#include "settlement/PesquisaFinanceira.h"

#include "billing/ReceiptRules.h"
#include "platform/ui/DateText.h"
#include "shell/Relatorios.h"
#include "units/UnitRecords.h"

#include <QHash>
#include <array>
#include <vector>

using billing::FilterRange;
using billing::ReceiptFilter;
using billing::ReceiptState;
using report::FieldKind;

namespace settlement {

namespace {

QString dataTexto(const QDate &d)
{
    // An invalid date, such as an empty receipt date, gives an empty text instead of a formatted
    // one.
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

} // namespace

std::optional<ReceiptFilter> filtroPesquisa(ReceiptState estado,
                                            const std::array<FilterRange, 3> &linhas, QString *erro)
{
    int n = 0;
    for (const FilterRange &r : linhas)
        n += r.isEmpty() ? 0 : 1;
    ReceiptFilter f;
    f.state = estado;
    f.padReceiptNumbers = true;
    for (int i = 0; i < n; ++i) {
        const FilterRange &r = linhas[i];
        // Text bounds may be empty; dates and values need both.
        if (r.isEmpty() || (r.type() != u'S' && !r.isComplete())) {
            if (erro)
                *erro = msg::CondicaoIncompleta;
            return std::nullopt;
        }
        f.ranges << r;
    }
    return f;
}

namespace {

// Reads that see the file as it stood at the first of them: another station's
// write lands before or after them, never between. Writes nothing.
class Leitura
{
public:
    // BEGIN at construction and ROLLBACK at destruction tie the reads to the object's scope;
    // copying is deleted so the ROLLBACK is issued once.
    explicit Leitura(db::Connection &c) : m_c(c) { m_c.execRaw(QStringLiteral("BEGIN")); }
    ~Leitura()
    {
        // Any error is swallowed here, because an exception leaving a destructor would terminate
        // the program.
        try {
            m_c.execRaw(QStringLiteral("ROLLBACK"));
        } catch (...) {
            // Only reads ran: the engine ends the transaction itself on failure.
        }
    }
    Leitura(const Leitura &) = delete;
    Leitura &operator=(const Leitura &) = delete;

private:
    db::Connection &m_c;
};

// Eventtot rebuilt inside the caller's transaction.
void totalizaEventos(db::Connection &c, const ReceiptFilter &filtro)
{
    // The old totals are dropped first, so running the report again never adds to them.
    c.exec(QStringLiteral("DELETE FROM Eventtot"));
    const billing::ReceiptSelection s = filtro.selection(QStringLiteral("Recibos"));
    // Slot i is read as columns 2i (code) and 2i + 1 (value).
    QStringList colunas;
    for (int i = 0; i < 10; ++i)
        colunas << QStringLiteral("item%1").arg(i) << QStringLiteral("valor%1").arg(i);
    // Ordering by codauto makes the first-met order of codes, and so the order of the Eventtot
    // rows, the same on every run over the same data.
    db::Statement recibos(c, QStringLiteral("SELECT ") + colunas.join(u", ")
                                 + QStringLiteral(" FROM Recibos") + s.where
                                 + QStringLiteral(" ORDER BY Recibos.codauto"));
    // Summed in memory and written once per code, in the order first met.
    struct Total
    {
        QString codigo;
        bool conta; // a code whose number is above 0
        Money valor;
    };
    std::vector<Total> totais;
    QHash<QString, int> porCodigo;
    // A slot mostly holds the same code from receipt to receipt: each slot's
    // last code is tried before the look-up.
    std::array<int, 10> ultimo;
    ultimo.fill(-1);
    QString texto;
    recibos.each(s.params, [&](const db::RowView &r) {
        for (int i = 0; i < 10; ++i) {
            // A null code means an empty slot, and its value is not read.
            if (r.isNull(2 * i))
                continue;
            // The view may refer to texto, which the next read reuses, so every code that is
            // stored is copied with toString.
            const QStringView codigo = r.text(2 * i, texto);
            int &k = ultimo[i];
            // Example: when slot 0 holds the same code on two receipts, the hash is searched only
            // for the first one; on the second receipt ultimo[0] already points at its total. A
            // code no slot has seen is appended to totais and indexed in porCodigo.
            if (k < 0 || totais[k].codigo != codigo) {
                auto it = porCodigo.constFind(codigo.toString());
                if (it == porCodigo.constEnd()) {
                    it = porCodigo.insert(codigo.toString(), int(totais.size()));
                    // Codes whose leading number is not above 0 are still recorded so the slot
                    // cache stays valid, but conta keeps their values out of the sums and their
                    // rows out of Eventtot.
                    totais.push_back({codigo.toString(), units::leadingNumber(codigo) > 0, {}});
                }
                k = *it;
            }
            if (totais[k].conta)
                totais[k].valor += r.money(2 * i + 1);
        }
    });
    db::Statement evento(c, QStringLiteral("SELECT nome, tipo FROM Eventos WHERE codigo = ?"));
    db::Statement insere(
        c,
        QStringLiteral("INSERT INTO Eventtot (codigo, nome, tipo, valortot) VALUES (?, ?, ?, ?)"));
    for (const Total &t : totais) {
        if (!t.conta)
            continue;
        // Eventos is looked up by the code's leading number padded to three digits, so codes
        // sharing that number share one event name and type. An unknown event is written with the
        // placeholder name and type H.
        const auto e = evento.first({billing::zeroPadded(units::leadingNumber(t.codigo), 3)});
        insere.exec({t.codigo, e ? e->text(QStringLiteral("nome")) : QStringLiteral("xxxxxxxxx"),
                     e ? e->text(QStringLiteral("tipo")) : QStringLiteral("H"),
                     QVariant::fromValue(t.valor)});
    }
}

} // namespace

void Totaliza_Eventos(db::Connection &c, const ReceiptFilter &filtro)
{
    // If totalizaEventos throws, commit is never reached, so the emptying of Eventtot is not
    // committed through t.
    db::Transaction t(c);
    totalizaEventos(c, filtro);
    t.commit();
}

std::optional<report::Report> relatorioFinanceiro(db::Connection &c, const ReceiptFilter &filtro,
                                                  const OpcoesFinanceiro &o)
{
    // The totals, the list and the totals' rows come from one state of the
    // file: one transaction, writing only when the totals are rebuilt.
    std::optional<db::Transaction> escrita;
    std::optional<Leitura> leitura;
    // With totals, the rebuild shares the write transaction with the reads below; without them,
    // Leitura holds a read-only one. Both are declared before lista, so the statement is destroyed
    // before the transaction ends.
    if (o.total) {
        escrita.emplace(c);
        totalizaEventos(c, filtro);
    } else {
        leitura.emplace(c);
    }
    const billing::ReceiptSelection s = filtro.selection(QStringLiteral("Recibos"));
    // Ties in the chosen order keep the receipt-number order.
    static const QHash<QString, QString> ordens = {
        {QStringLiteral("Nr.Recibo"), QStringLiteral("Recibos.codigo")},
        {QStringLiteral("Apartamento"), QStringLiteral("Recibos.codap, Recibos.codigo")},
        {QStringLiteral("Tipo Cobrança"), QStringLiteral("Recibos.Tipcob, Recibos.codigo")},
        {QStringLiteral("Data Emissão"), QStringLiteral("Recibos.demis, Recibos.codigo")},
        {QStringLiteral("Data Vencimento"), QStringLiteral("Recibos.dvencto, Recibos.codigo")},
        {QStringLiteral("Data Recebimento"), QStringLiteral("Recibos.drecbto, Recibos.codigo")},
    };
    // A caption missing from the table, such as an empty one, falls back to ordering by total
    // value.
    const QString ordem = ordens.value(o.ordem, QStringLiteral("Recibos.vtotal, Recibos.codigo"));
    db::Statement lista(
        c, QStringLiteral("SELECT Recibos.codigo AS codigo, Recibos.demis AS demis, Recibos.nrbco "
                          "AS nrbco, Recibos.dvencto AS dvencto, Recibos.drecbto AS drecbto, "
                          "Recibos.vtotal AS vtotal, Recibos.Tipcob AS tipcob, Recibos.codap AS "
                          "CodAp, Aptos.nome AS Nome FROM Recibos INNER JOIN Aptos ON "
                          "Recibos.codap = Aptos.codigo")
               + s.where + QStringLiteral(" ORDER BY ") + ordem);

    const bool porApartamento = o.ordem == QLatin1String("Apartamento");
    report::Report r = Abre_Relatorio(porApartamento ? QStringLiteral("RFinanc2.rpt")
                                                     : QStringLiteral("RFinanc.rpt"));
    report::Table &t = r.table(QStringLiteral("RFinanc"));
    t.setFields({{QStringLiteral("codigo"), FieldKind::Text},
                 {QStringLiteral("demis"), FieldKind::Date},
                 {QStringLiteral("dvencto"), FieldKind::Date},
                 {QStringLiteral("drecbto"), FieldKind::Text},
                 {QStringLiteral("CodAp"), FieldKind::Text},
                 {QStringLiteral("tipcob"), FieldKind::Text},
                 {QStringLiteral("Nome"), FieldKind::Text},
                 {QStringLiteral("vtotal"), FieldKind::Currency},
                 {QStringLiteral("nrbco"), FieldKind::Text}});
    // Columns in the statement's order: codigo, demis, nrbco, dvencto,
    // drecbto, vtotal, tipcob, CodAp, Nome.
    // The texts pass through buffers kept from row to row.
    std::array<QString, 5> b;
    ui::DateText pago;
    lista.each(s.params, [&t, &b, &pago](const db::RowView &row) {
        // Each value goes to the field at the same place in setFields, so the row indexes follow
        // the field order, not the statement's. drecbto goes through pago to become the Text its
        // field declares.
        t.addRow({row.text(0, b[0]), row.date(1), row.date(3), pago(row.date(4)), row.text(7, b[1]),
                  row.text(6, b[2]), row.text(8, b[3]), row.money(5), row.text(2, b[4])});
    });
    // When no row is listed, the rebuilt Eventtot is still committed before nothing is returned.
    if (t.rowCount() == 0) {
        if (escrita)
            escrita->commit();
        return std::nullopt;
    }
    if (o.total) {
        report::Table &tot = r.subreport(QStringLiteral("FinTot.rpt")).table();
        tot.setFields({{QStringLiteral("codigo"), FieldKind::Text},
                       {QStringLiteral("nome"), FieldKind::Text},
                       {QStringLiteral("tipo"), FieldKind::Text},
                       {QStringLiteral("vtotal"), FieldKind::Currency}});
        // rowid order replays the insertion order, which is the first-met order of the codes.
        for (const db::Row &e : c.query(QStringLiteral(
                 "SELECT codigo, nome, tipo, valortot FROM Eventtot ORDER BY rowid")))
            tot.addRow({e.text(QStringLiteral("codigo")), e.text(QStringLiteral("nome")),
                        e.text(QStringLiteral("tipo")),
                        QVariant::fromValue(e.money(QStringLiteral("valortot")))});
    }
    // The commit comes after Eventtot is read back, so the subreport shows the totals of this run.
    if (escrita)
        escrita->commit();
    r.setFormula(QStringLiteral("Tot"), o.total ? QStringLiteral("S") : QStringLiteral("N"));
    r.setFormula(QStringLiteral("Titu"), o.titulo);
    Formulas_Padrao(r);
    r.setFormula(QStringLiteral("VTotal"),
                 o.valorTotal ? QStringLiteral("S") : QStringLiteral("N"));
    return r;
}

std::optional<report::Report> relatorioBanco(const db::Connection &c, const SelecaoBanco &s,
                                             const QString &titulo)
{
    QString sql = QStringLiteral(
        "SELECT Recibos.codigo AS codigo, Recibos.demisbco AS demisbco, Recibos.codbco AS codbco, "
        "Recibos.vtotal AS vtotal, Recibos.dvencto AS dvencto, Recibos.drecbto AS drecbto, "
        "Recibos.codap AS CodAp, Aptos.nome AS Nome FROM Recibos INNER JOIN Aptos ON "
        "Recibos.codap = Aptos.codigo WHERE Recibos.codbco = ?");
    db::Params params{s.banco};
    // The period is applied only when both dates are valid; a single date is ignored rather than
    // used as an open bound.
    if (s.inicio.isValid() && s.fim.isValid()) {
        sql += QStringLiteral(" AND Recibos.demisbco BETWEEN ? AND ?");
        params << s.inicio << s.fim;
    }
    if (s.estado != ReceiptState::Todos) {
        sql += QStringLiteral(" AND Recibos.situacao = ?");
        params << billing::stateLetter(s.estado);
    }
    const db::Rows rows = c.query(sql + QStringLiteral(" ORDER BY Recibos.codigo"), params);
    if (rows.isEmpty())
        return std::nullopt;
    report::Report r = Abre_Relatorio(QStringLiteral("ConBanco.rpt"));
    r.table().setFields({{QStringLiteral("codigo"), FieldKind::Text},
                         {QStringLiteral("demisbco"), FieldKind::Date},
                         {QStringLiteral("codbco"), FieldKind::Text},
                         {QStringLiteral("vtotal"), FieldKind::Currency},
                         {QStringLiteral("dvencto"), FieldKind::Date},
                         {QStringLiteral("drecbto"), FieldKind::Text},
                         {QStringLiteral("CodAp"), FieldKind::Text},
                         {QStringLiteral("Nome"), FieldKind::Text}});
    for (const db::Row &row : rows)
        r.table().addRow({row.text(QStringLiteral("codigo")), row.date(QStringLiteral("demisbco")),
                          row.text(QStringLiteral("codbco")),
                          QVariant::fromValue(row.money(QStringLiteral("vtotal"))),
                          row.date(QStringLiteral("dvencto")),
                          dataTexto(row.date(QStringLiteral("drecbto"))),
                          row.text(QStringLiteral("CodAp")), row.text(QStringLiteral("Nome"))});
    r.setFormula(QStringLiteral("Titu"), titulo);
    Formulas_Padrao(r);
    return r;
}

} // namespace settlement

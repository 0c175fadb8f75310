/*
 * Turns the manual issue window's data into queries and writes, without touching widgets: it lists
 * the run's units, reads a unit's billing data and proposes its items, loads a stored receipt for
 * rectification, and saves a new receipt or a rectification. Grid rows are QStringList cells
 * indexed by ItemGrid's columns. itemDe turns such a row into the values of one stored slot, and
 * somaItens splits the row values into type subtotals through eventType. gravaNovoRecibo writes
 * the receipt, the unit's last-issue columns and the Parametros counter in one transaction.
 * gravaRetificacao reads the receipt again inside its transaction and compares it with the row
 * first shown before writing anything.
 */
#include "billing/ReciboManual.h"

#include "billing/ReceiptRules.h"
#include "platform/db/RowChanges.h"
#include "shell/ModGeral.h"
#include "units/UnitRecords.h"

namespace billing {

namespace {
// A receipt row holds ten item slots, item0 to item9, each with comp, refer and valor columns of
// the same index; a new receipt writes no more than ten rows from the grid.
constexpr int Slots = 10;
using ui::ItemGrid;

// Wraps Money in a QVariant so it can be bound as a query parameter next to the plain values.
QVariant money(Money m)
{
    return QVariant::fromValue(m);
}

// A value as the grid shows and takes it ("1.234,56" without the points).
QString textoValor(Money m)
{
    return m.toString(2, false);
}

QString textoQuantidade(double q)
{
    // Money formats the quantity at four decimals, so any further decimals are rounded away first.
    // The loop then runs only while a comma remains, so zeros of the integer part survive:
    // "3,0000" trims to "3," and then to "3", and "10,0000" ends as "10", not "1".
    QString t = Money::fromDouble(q).toString(4, false);
    // "2,5000" reads "2,5"; a whole quantity keeps no comma.
    while (t.contains(u',') && (t.endsWith(u'0') || t.endsWith(u',')))
        t.chop(1);
    return t;
}

// The code is trimmed before the look-up. An unknown code gives an empty name instead of failing,
// so a proposed or loaded row still appears, with a blank description.
QString nomeDoEvento(const db::Connection &c, const QString &codigo)
{
    const auto r =
        c.first(QStringLiteral("SELECT nome FROM Eventos WHERE codigo = ?"), {codigo.trimmed()});
    return r ? r->text(QStringLiteral("nome")) : QString();
}

// The cells of a grid row as stored: an empty cell is stored as "0".
struct Item
{
    QString codigo, complemento;
    double quantidade = 0.0;
    Money valor;
};

// Code and complement fall back to "0" when their cell is empty, and the code is trimmed and, with
// padCodigo, passed through Zeros_Esquerda at width 3. Quantity and value are parsed by ItemGrid
// straight from their cells and become zero when they do not parse.
Item itemDe(const QStringList &linha, bool padCodigo)
{
    const auto cel = [&linha](int c) {
        const QString t = linha.value(c);
        return t.isEmpty() ? QStringLiteral("0") : t;
    };
    Item i;
    const QString codigo = cel(ItemGrid::Codigo).trimmed();
    i.codigo = padCodigo ? Zeros_Esquerda(codigo, 3) : codigo;
    i.complemento = cel(ItemGrid::Complemento);
    i.quantidade = ItemGrid::quantidadeDe(linha.value(ItemGrid::Quantidade)).value_or(0.0);
    i.valor = ItemGrid::valorDe(linha.value(ItemGrid::Valor)).value_or(Money());
    return i;
}
} // namespace

// existe only picks the verb: true gives "baixado", false gives "excluído".
QString msg::reciboForaDaLista(const QString &numero, bool existe)
{
    return QStringLiteral("O Recibo %1 foi %2 em outra estação depois de listado; nada foi "
                          "carregado, escolha outro.")
        .arg(numero, existe ? QStringLiteral("baixado") : QStringLiteral("excluído"));
}

QString msg::reciboJaCadastrado(const QString &numero)
{
    return QStringLiteral("O recibo nr. %1 já está cadastrado, confira o Nr. Último Recibo !")
        .arg(numero);
}

// An empty code and "A" both show as Ativo, and "I" shows as Inativo. Any other code, such as a
// group digit, is shown trimmed, as stored.
QString situacaoMostrada(const QString &situ)
{
    const QString s = situ.trimmed();
    if (s.isEmpty() || s == QLatin1String("A"))
        return Ativo;
    if (s == QLatin1String("I"))
        return Inativo;
    return s;
}

// Reverses situacaoMostrada for the two named situations. Any other text keeps only its first
// character, so a shown group "2" is stored as "2".
QString situacaoGravada(const QString &mostrada)
{
    const QString s = mostrada.trimmed();
    if (s == Ativo)
        return QStringLiteral("A");
    if (s == Inativo)
        return QStringLiteral("I");
    return s.left(1);
}

db::Query unidadesDaEmissao(const IssueParameters &p)
{
    db::Query q;
    q.sql = QStringLiteral("SELECT codauto, codigo, nome, tipcob, situ, honor, refer, diavcto, "
                           "nemis, demis, nrecibo FROM Aptos WHERE ");
    q.sql += daSituacao(p, q.params);
    // Leaves out the units this issue has already reached.
    q.sql += QStringLiteral(" AND ") + naoAlcancadas(p, q.params);
    q.sql += p.fordem == QLatin1String("A") ? QStringLiteral(" ORDER BY nome, codauto")
                                            : QStringLiteral(" ORDER BY codigo");
    return q;
}

// An unknown code gives nullopt. refer is selected as well, but only nome and valor go into the
// grid's event.
std::optional<ItemGrid::Evento> eventoDaGrade(const db::Connection &c, const QString &codigo)
{
    const auto r =
        c.first(QStringLiteral("SELECT nome, refer, valor FROM Eventos WHERE codigo = ?"),
                {codigo.trimmed()});
    if (!r)
        return std::nullopt;
    return ItemGrid::Evento{r->text(QStringLiteral("nome")), r->money(QStringLiteral("valor"))};
}

// The event lambda captures c by reference, so the connection must outlive both the returned
// config and any grid that uses it. A quantity-priced item is valued by the same priceByReference
// that itensPropostos uses for reference-priced fees.
ItemGrid::Config configuracaoDaGrade(const db::Connection &c, QWidget *aposItens)
{
    ItemGrid::Config config;
    config.evento = [&c](const QString &codigo) { return eventoDaGrade(c, codigo); };
    config.preco = [](double quantidade, Money preco) {
        return priceByReference(quantidade, preco);
    };
    config.aposItens = aposItens;
    return config;
}

// A unit that is not found returns a default DadosUnidade with existe false, so callers must check
// that flag before using any other field. A blank tipcob becomes "1". The due date is built from
// the unit's diavcto within the run's month fmvcto.
DadosUnidade leUnidade(const db::Connection &c, const QString &codigo, const QString &fmvcto)
{
    DadosUnidade u;
    const auto r =
        c.first(QStringLiteral("SELECT codigo, nome, tipcob, tipbolbco, situ, honor, "
                               "honcb, honfr, refer, diavcto FROM Aptos WHERE codigo = ?"),
                {codigo});
    if (!r)
        return u;
    u.existe = true;
    u.codigo = r->text(QStringLiteral("codigo"));
    u.nome = r->text(QStringLiteral("nome"));
    u.situacao = situacaoMostrada(r->text(QStringLiteral("situ")));
    u.tipcob = r->text(QStringLiteral("tipcob"));
    if (u.tipcob.trimmed().isEmpty())
        u.tipcob = QStringLiteral("1");
    u.tipbolbco = r->text(QStringLiteral("tipbolbco"));
    u.honor = r->money(QStringLiteral("honor"));
    u.honcb = r->money(QStringLiteral("honcb"));
    u.honfr = r->money(QStringLiteral("honfr"));
    u.refer = r->real(QStringLiteral("refer"));
    u.vencimento = dueDate(r->text(QStringLiteral("diavcto")), fmvcto);
    return u;
}

// acrescenta looks up the event's name, appends a five-cell row (code, name, complement, quantity,
// value) and adds the value to the total. The three fee rows appear only with fhonor, and each
// only when its event code in the parameters has a leading number above zero and the unit's amount
// is positive. Fee codes are padded to three digits.
Itens itensPropostos(const db::Connection &c, const IssueParameters &p, const DadosUnidade &u)
{
    Itens itens;
    const auto acrescenta = [&](const QString &codigo, const QString &comp,
                                const QString &quantidade, Money valor) {
        const QString nome = nomeDoEvento(c, codigo);
        itens.linhas.append({codigo, nome, comp, quantidade, textoValor(valor)});
        itens.total += valor;
    };
    if (p.fhonor) {
        if (units::leadingNumber(p.fEvTc) > 0 && u.honor > Money()) {
            // Worked example: a unit shown as "2", with refer 1.5 and fvref[1] of 100,00, gets
            // quantity "1,5" and value priceByReference(1.5, 100,00), which is 150,00. An Ativo
            // unit, or a group outside 1 to 3, gets its honor with a blank quantity.
            const int grupo = int(units::leadingNumber(u.situacao));
            // Only the groups "1" to "3" have a reference value; any other
            // situation is billed its fee.
            if (u.situacao != Ativo && grupo >= 1 && grupo <= 3 && u.situacao.size() == 1)
                acrescenta(Zeros_Esquerda(p.fEvTc, 3), p.fCpTc, textoQuantidade(u.refer),
                           priceByReference(u.refer, p.fvref[grupo - 1]));
            else
                acrescenta(Zeros_Esquerda(p.fEvTc, 3), p.fCpTc, QStringLiteral(" "), u.honor);
        }
        if (units::leadingNumber(p.fEvCb) > 0 && u.honcb > Money())
            acrescenta(Zeros_Esquerda(p.fEvCb, 3), p.fCpCb, QStringLiteral(" "), u.honcb);
        if (units::leadingNumber(p.fEvFr) > 0 && u.honfr > Money())
            acrescenta(Zeros_Esquerda(p.fEvFr, 3), p.fCpFr, QStringLiteral(" "), u.honfr);
    }
    // Up to four fixed events follow. An event is left out when its value is zero or its code has
    // no leading number above zero. Its code is used as typed in the parameters, without padding,
    // and its quantity cell is empty.
    for (int k = 0; k < 4; ++k)
        if (!p.fvlev[k].isZero() && units::leadingNumber(p.fevnt[k]) > 0)
            acrescenta(p.fevnt[k], p.fcpev[k], QString(), p.fvlev[k]);
    return itens;
}

// Returns nullopt when no receipt has that number. A NULL refer slot shows an empty quantity
// rather than "0", and the loaded total adds the value of every slot that has a code.
std::optional<ReciboCarregado> carregaRecibo(const db::Connection &c, const QString &numero)
{
    const auto r = c.first(QStringLiteral("SELECT * FROM Recibos WHERE codigo = ?"), {numero});
    if (!r)
        return std::nullopt;
    ReciboCarregado rc;
    rc.codigo = r->text(QStringLiteral("codigo"));
    rc.codap = r->text(QStringLiteral("codap"));
    rc.nemis = r->text(QStringLiteral("nemis"));
    rc.tipcob = r->text(QStringLiteral("Tipcob"));
    rc.tipbolbco = r->text(QStringLiteral("Tipbolbco"));
    rc.obs1 = r->text(QStringLiteral("obs1"));
    rc.obs2 = r->text(QStringLiteral("obs2"));
    rc.demis = r->date(QStringLiteral("demis"));
    rc.dvencto = r->date(QStringLiteral("dvencto"));
    rc.drecbto = r->date(QStringLiteral("drecbto"));
    rc.lido = *r;
    // Every slot that holds a code is an item, whatever its value: a
    // rectification must not lose the items after a zero-valued one.
    for (int i = 0; i < Slots; ++i) {
        const QString codigo = r->text(QStringLiteral("item%1").arg(i)).trimmed();
        if (codigo.isEmpty())
            continue;
        const Money valor = r->money(QStringLiteral("valor%1").arg(i));
        const QVariant quantidade = r->value(QStringLiteral("refer%1").arg(i));
        rc.itens.linhas.append(
            {codigo, nomeDoEvento(c, codigo), r->text(QStringLiteral("comp%1").arg(i)).trimmed(),
             quantidade.isNull() ? QString() : textoQuantidade(quantidade.toDouble()),
             textoValor(valor)});
        rc.itens.total += valor;
    }
    return rc;
}

// Every failed check is collected rather than stopping at the first, in the order value, due date,
// then place of collection. An empty list means the receipt may be saved.
QStringList confereRecibo(const ReciboDigitado &r, Money total)
{
    QStringList erros;
    if (total.isZero())
        erros << msg::SemValor;
    if (!r.dvencto.isValid())
        erros << msg::SemVencimento;
    if (r.tipcob.trimmed().isEmpty())
        erros << msg::SemLocalCobranca;
    return erros;
}

// Each row's value is parsed from its Valor cell, and a value that does not parse counts as zero.
// The code is trimmed before eventType looks it up.
Subtotals somaItens(const db::Connection &c, const QVector<QStringList> &itens)
{
    Subtotals s;
    for (const QStringList &linha : itens) {
        const Money valor = ItemGrid::valorDe(linha.value(ItemGrid::Valor)).value_or(Money());
        if (const auto tipo = eventType(c, linha.value(ItemGrid::Codigo).trimmed()))
            s.add(*tipo, valor);
        else
            s.addToTotalOnly(valor);
    }
    return s;
}

// Order inside the transaction: pick the number, refuse one beyond 999999 or not six characters
// long, refuse one already stored, then insert the receipt, mark the unit and move the counter.
// Every throw happens before t.commit().
QString gravaNovoRecibo(db::Connection &c, const ReciboDigitado &r)
{
    const Subtotals s = somaItens(c, r.itens);
    db::Transaction t(c);
    // Another station may have issued receipts since this window took its
    // number: the counter only moves forward, so this receipt continues after
    // the stored one instead of writing an older number over it.
    QString numero = r.numero;
    const QString fnreci =
        c.scalar(QStringLiteral("SELECT fnreci FROM Parametros WHERE codigo = 1")).toString();
    // Worked example: this window took "000120", but fnreci now holds "000125". Since 125 >= 120,
    // the receipt becomes "000126". Had fnreci held "000119", the typed number would stay.
    if (units::leadingNumber(fnreci) >= units::leadingNumber(numero)) {
        const auto seguinte = nextReceiptNumber(fnreci);
        if (!seguinte)
            throw db::DbError(msg::NumeracaoEsgotada);
        numero = receiptNumber(*seguinte);
    }
    // A number of any length other than six, such as "123", is refused here with the same message
    // as exhausted numbering.
    if (units::leadingNumber(numero) > MaxReceiptNumber || numero.size() != 6)
        throw db::DbError(msg::NumeracaoEsgotada);
    if (c.first(QStringLiteral("SELECT codauto FROM Recibos WHERE codigo = ?"), {numero}))
        throw db::DbError(msg::reciboJaCadastrado(numero));
    QString colunas = QStringLiteral(
        "codigo, codap, nemis, demis, dvencto, drecbto, Tipcob, Tipbolbco, situacao, nrbco");
    db::Params valores{numero,
                       r.codap,
                       r.nemis,
                       r.demis,
                       r.dvencto,
                       r.drecbto,
                       r.tipcob,
                       r.tipbolbco,
                       QStringLiteral("A"),
                       QStringLiteral("")};
    // Only the rows present are written, at most ten. Slot columns past them are left out of the
    // INSERT, so they take the table's defaults.
    for (int i = 0; i < r.itens.size() && i < Slots; ++i) {
        const Item item = itemDe(r.itens[i], true);
        colunas += QStringLiteral(", item%1, comp%1, refer%1, valor%1").arg(i);
        valores << item.codigo << item.complemento << item.quantidade << money(item.valor);
    }
    colunas += QStringLiteral(", vtoth, vtotr, vtott, vtotd, vtotal, obs1, obs2");
    valores << money(s.h) << money(s.r) << money(s.t) << money(s.d) << money(s.total)
            << r.obs1.trimmed() << r.obs2.trimmed();
    // One placeholder per bound value: ten fixed columns, four per item, and seven for totals and
    // observations. Three items, for example, give 10 + 12 + 7 = 29 marks.
    const QString marcas = QStringLiteral("?, ").repeated(int(valores.size()) - 1) + u'?';
    c.exec(QStringLiteral("INSERT INTO Recibos (") + colunas + QStringLiteral(") VALUES (") + marcas
               + u')',
           valores);
    // The unit records the final number as its last receipt, and that number may differ from
    // r.numero after the counter step.
    c.exec(QStringLiteral("UPDATE Aptos SET nemis = ?, demis = ?, nrecibo = ? WHERE codigo = ?"),
           {r.nemis, r.demis, numero, r.codap});
    // The counter moves with the receipt it numbered: a run that stops
    // halfway never hands the same number out again.
    if (c.exec(QStringLiteral("UPDATE Parametros SET fnreci = ? WHERE codigo = 1"), {numero}) == 0)
        throw db::DbError(QStringLiteral("A linha de parâmetros do condomínio não foi "
                                         "encontrada, nada foi gravado !"));
    t.commit();
    return numero;
}

// The UPDATE text and its values are built before the transaction opens. Inside it, the row is
// read again and compared column by column with lido, and only an unchanged row is overwritten.
std::optional<RetificacaoRecusada> gravaRetificacao(db::Connection &c, const ReciboDigitado &r,
                                                    const db::Row &lido)
{
    const Subtotals s = somaItens(c, r.itens);
    QString sql = QStringLiteral("UPDATE Recibos SET codap = ?, nemis = ?, demis = ?, dvencto = ?, "
                                 "drecbto = ?, Tipcob = ?, Tipbolbco = ?");
    db::Params valores{r.codap, r.nemis, r.demis, r.dvencto, r.drecbto, r.tipcob, r.tipbolbco};
    for (int i = 0; i < Slots; ++i) {
        sql += QStringLiteral(", item%1 = ?, comp%1 = ?, refer%1 = ?, valor%1 = ?").arg(i);
        if (i < r.itens.size()) {
            // Codes are stored as typed here, without the three-digit padding a new receipt gets.
            const Item item = itemDe(r.itens[i], false);
            valores << item.codigo << item.complemento << item.quantidade << money(item.valor);
        } else {
            // Slots past the typed items are cleared with a blank code and complement, zero
            // quantity and zero value, so an item dropped in the rectification leaves the stored
            // row.
            valores << QStringLiteral(" ") << QStringLiteral(" ") << 0.0 << money(Money());
        }
    }
    sql +=
        QStringLiteral(", vtoth = ?, vtotr = ?, vtott = ?, vtotd = ?, vtotal = ? WHERE codigo = ?");
    valores << money(s.h) << money(s.r) << money(s.t) << money(s.d) << money(s.total) << r.numero;
    db::Transaction t(c);
    // Another station may have settled, altered or deleted the receipt since
    // it was shown here.
    const auto agora =
        c.first(QStringLiteral("SELECT * FROM Recibos WHERE codigo = ?"), {r.numero});
    if (!agora)
        return RetificacaoRecusada{
            QStringLiteral("Este registro não está mais cadastrado, nada foi gravado !"), {}};
    // Any differing column refuses the whole save, and the transaction is left without a commit.
    // reciboAberto(*agora) is passed to the message as its shownAgain flag, and the stored row
    // goes back to the caller.
    if (!db::changedColumns(lido, *agora).isEmpty())
        return RetificacaoRecusada{
            msg::reciboAlteradoEmOutra(receiptChange(lido, *agora), reciboAberto(*agora)), agora};
    c.exec(sql, valores);
    t.commit();
    return std::nullopt;
}

// Only a trimmed "A" counts as open; an empty situacao does not.
bool reciboAberto(const db::Row &recibo)
{
    return recibo.text(QStringLiteral("situacao")).trimmed() == u"A";
}

// Only the day of the due date is stored as diavcto, formatted "dd" ("05" for the 5th), or NULL
// when the date is invalid. The shown situation is turned back into its stored code first.
void gravaDadosUnidade(db::Connection &c, const QString &codigo, const QDate &vencimento,
                       const QString &tipcob, const QString &tipbolbco,
                       const QString &situacaoMostradaNaJanela, Money honor, double refer,
                       Money honcb, Money honfr)
{
    c.exec(QStringLiteral("UPDATE Aptos SET diavcto = ?, Tipcob = ?, Tipbolbco = ?, situ = ?, "
                          "honor = ?, refer = ?, honcb = ?, honfr = ? WHERE codigo = ?"),
           {vencimento.isValid() ? vencimento.toString(QStringLiteral("dd")) : QVariant(), tipcob,
            tipbolbco, situacaoGravada(situacaoMostradaNaJanela), money(honor), refer, money(honcb),
            money(honfr), codigo});
}

} // namespace billing

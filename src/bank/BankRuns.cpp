#include "bank/BankRuns.h"

#include "bank/BankFields.h"
#include "bank/BankParameters.h"
#include "platform/db/Database.h"

#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <algorithm>
#include <array>
#include <deque>
#include <optional>

namespace bank {

namespace {

// Every Recibos column with the unit's owner and tenant columns and its use,
// from which the slips name the payer the remittance registers.
const QString SelecaoColunas = QStringLiteral(
    "SELECT Aptos.codinterno, Aptos.Nome, Aptos.Enderecopro, Aptos.Numeropro, "
    "Aptos.Complementopro, Aptos.Bairropro, Aptos.Cidadepro, Aptos.Ufpro, Aptos.Ceppro, "
    "Aptos.Cpfpro, Aptos.tuso, Aptos.inquilino, Aptos.cpfinq, Aptos.enderecoinq, "
    "Aptos.numeroinq, Aptos.complementoinq, Aptos.bairroinq, Aptos.cidadeinq, Aptos.ufinq, "
    "Aptos.cepinq, Aptos.codigo AS CodUnidade, Recibos.* "
    "FROM Recibos LEFT JOIN Aptos ON Recibos.codap = Aptos.codigo");
const QString OrdemRecibo = QStringLiteral(" ORDER BY Recibos.codigo");
// What the runs read of each receipt: what they compute from, and what tells
// whether another station settled or sent it meanwhile (the columns of
// ReciboLido, in its order).
const QString ColunasAlemDoNumero =
    QStringLiteral("Recibos.codap, Recibos.dvencto, Recibos.vtotal, Recibos.situacao, "
                   "Recibos.nrbco, Recibos.codbco, Recibos.demisbco, Recibos.barrabco, "
                   "Recibos.lindigbco");
const QString ColunasDasRotinas = QStringLiteral("Recibos.codigo, ") + ColunasAlemDoNumero;
const QString RecibosDasRotinas =
    QStringLiteral("SELECT ") + ColunasDasRotinas + QStringLiteral(" FROM Recibos");
// The same receipts read again, by a range of their numbers in one streaming
// read rather than one statement per receipt.
const QString RecibosNaFaixa = RecibosDasRotinas
                               + QStringLiteral(" WHERE Recibos.codigo >= ? AND "
                                                "Recibos.codigo <= ?");

// The codes and the payer they were written for (whose of the unit, and its
// name, document and address as they were), which every later slip names.
const QString UpdateRecibo =
    QStringLiteral("UPDATE Recibos SET demisbco = ?, barrabco = ?, lindigbco = ?, nrbco = ?, "
                   "codbco = ?, sacadobco = ?, sacadonomebco = ?, sacadodocbco = ?, "
                   "sacadoendbco = ?, sacadonumbco = ?, sacadocompbco = ?, sacadobairrobco = ?, "
                   "sacadocidadebco = ?, sacadoufbco = ?, sacadocepbco = ? WHERE codigo = ?");

// One receipt's codes with its payer (none: a receipt whose unit was not
// found keeps no payer, and its slips follow the unit's columns).
void gravaCodigos(db::Statement &update, const QString &data, const SlipCodes &codes,
                  const QString &bank, const QString &payerCode, const Payer *payer,
                  const QString &codigo)
{
    const std::array<QString, 9> p = payer ? keptPayerTexts(*payer) : std::array<QString, 9>{};
    update.execTexts({data, codes.barcode, codes.typeableLine, codes.nossoNumero, bank, payerCode,
                      p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], codigo});
}

const QString SemRegistros = QStringLiteral("Não há registros para esta condição !");

// The message names the receipt, unless it already does.
QString comRecibo(const QString &codigo, const QString &message)
{
    if (message.contains(codigo))
        return message;
    return QStringLiteral("Recibo %1: %2").arg(codigo, message);
}

// One receipt as a run reads it. Only the columns that decide are kept: what
// the codes are computed from (codap, dvencto, vtotal), the state, and the
// bank marks; a Null is told from an empty text.
struct ReciboLido
{
    enum Coluna {
        Codigo,
        Codap,
        Dvencto,
        Vtotal,
        Situacao,
        Nrbco,
        Codbco,
        Demisbco,
        Barrabco,
        Lindigbco,
        Colunas
    };
    QString codigo, codap, situacao;
    std::array<QString, 5> marcas; // nrbco to lindigbco
    QDate vencimento;
    Money valor;
    quint16 nulos = 0; // a bit per Coluna
};

// The position of every column of ReciboLido in a result, found by name once.
using Posicoes = std::array<int, ReciboLido::Colunas>;
Posicoes posicoes(const db::RowView &r)
{
    static const char *const nomes[] = {"codigo", "codap",  "dvencto",  "vtotal",   "situacao",
                                        "nrbco",  "codbco", "demisbco", "barrabco", "lindigbco"};
    Posicoes p{};
    for (int i = 0; i < ReciboLido::Colunas; ++i)
        p[i] = r.column(QString::fromLatin1(nomes[i]));
    return p;
}

quint16 nulosDe(const db::RowView &r, const Posicoes &p)
{
    quint16 n = 0;
    for (int i = 0; i < ReciboLido::Colunas; ++i)
        if (r.isNull(p[i]))
            n |= quint16(1u << i);
    return n;
}

// Kept in pieces that never move: a selection of thousands grows without
// copying what was read nor holding room it does not use.
using Lidos = std::deque<ReciboLido>;

// A selection that names receipts it no longer takes says in this column
// what became of each ("baixado", "excluído": an offer's receipts settled or
// deleted since it was accepted); Null for a receipt it takes.
const QString ForaDaSelecao = QStringLiteral("ForaDaSelecao");

// The receipts of the selection, in its order, read as they stream by; those
// the selection names but no longer takes go to `fora`.
Lidos leRecibos(db::Connection &c, const db::Query &selection, QList<LeftOut> &fora)
{
    Lidos lidos;
    std::optional<Posicoes> p;
    int marca = -1;
    QString buffer, situacao;
    c.each(selection.sql, selection.params, [&](const db::RowView &r) {
        if (!p) {
            p = posicoes(r);
            marca = r.indexOf(ForaDaSelecao);
        }
        if (marca >= 0 && !r.isNull(marca)) {
            fora << LeftOut{r.text((*p)[ReciboLido::Codigo]), r.text(marca)};
            return;
        }
        ReciboLido &l = lidos.emplace_back();
        l.codigo = r.text((*p)[ReciboLido::Codigo]);
        l.codap = r.text((*p)[ReciboLido::Codap]);
        // Nearly every receipt has the state of the one before: shared.
        if (!r.isNull((*p)[ReciboLido::Situacao])) {
            const QStringView agora = r.text((*p)[ReciboLido::Situacao], buffer);
            if (situacao.isNull() || agora != situacao)
                situacao = agora.toString();
            l.situacao = situacao;
        }
        for (int i = 0; i < 5; ++i)
            l.marcas[i] = r.text((*p)[ReciboLido::Nrbco + i]);
        l.vencimento = r.date((*p)[ReciboLido::Dvencto]);
        l.valor = r.money((*p)[ReciboLido::Vtotal]);
        l.nulos = nulosDe(r, *p);
    });
    return lidos;
}

// Why a receipt read again inside the write transaction is no longer the one
// the run read first (empty when it still is). Only the columns that decide
// are compared, straight from the engine's row.
QString changeOf(const ReciboLido &first, const db::RowView &now, const Posicoes &p,
                 QString &buffer)
{
    const quint16 nulos = nulosDe(now, p);
    const auto nulo = [&](int i) { return (nulos ^ first.nulos) & (1u << i); };
    // A column Null then and now is the same; its text is not read.
    const auto texto = [&](int i) {
        return (nulos & (1u << i)) ? QStringView() : now.text(p[i], buffer);
    };
    if (nulo(ReciboLido::Situacao) || texto(ReciboLido::Situacao) != first.situacao)
        return now.text(p[ReciboLido::Situacao]).trimmed() == u"B" ? QStringLiteral("baixado")
                                                                   : QStringLiteral("reaberto");
    for (int i = 0; i < 5; ++i)
        if (nulo(ReciboLido::Nrbco + i) || texto(ReciboLido::Nrbco + i) != first.marcas[i])
            return QStringLiteral("enviado");
    if (nulo(ReciboLido::Codap) || nulo(ReciboLido::Dvencto) || nulo(ReciboLido::Vtotal)
        || texto(ReciboLido::Codap) != first.codap
        || now.date(p[ReciboLido::Dvencto]) != first.vencimento
        || now.money(p[ReciboLido::Vtotal]) != first.valor)
        return QStringLiteral("alterado");
    return {};
}

// The receipts read first, read again inside the caller's transaction: the
// indexes of those still as they were, and those another station changed.
struct Conferencia
{
    QList<int> kept;
    QList<LeftOut> leftOut;
};
Conferencia confereDeNovo(db::Connection &c, const Lidos &first)
{
    Conferencia r;
    if (first.empty())
        return r;
    const int n = int(first.size());
    QHash<QString, int> porCodigo;
    porCodigo.reserve(n);
    QString menor = first[0].codigo, maior = menor;
    for (int i = 0; i < n; ++i) {
        porCodigo.insert(first[i].codigo, i);
        menor = std::min(menor, first[i].codigo);
        maior = std::max(maior, first[i].codigo);
    }
    QList<QString> porque(n);
    QList<bool> visto(n, false);
    std::optional<Posicoes> p;
    QString codigo, buffer;
    c.each(RecibosNaFaixa, {menor, maior}, [&](const db::RowView &row) {
        if (!p)
            p = posicoes(row);
        row.text((*p)[ReciboLido::Codigo], codigo); // the buffer holds the number
        const auto achado = porCodigo.constFind(codigo);
        if (achado == porCodigo.constEnd())
            return;
        const int i = *achado;
        // Of two rows with one number, the first change found is told.
        if (porque[i].isEmpty())
            porque[i] = changeOf(first[i], row, *p, buffer);
        visto[i] = true;
    });
    for (int i = 0; i < n; ++i) {
        if (!visto[i])
            porque[i] = QStringLiteral("excluído");
        if (porque[i].isEmpty())
            r.kept << i;
        else
            r.leftOut << LeftOut{first[i].codigo, porque[i]};
    }
    return r;
}

// A file of an earlier version gets the bank columns the runs write; when
// they cannot be added, the refusal in words.
std::optional<QString> semColunas(db::Connection &c)
{
    try {
        ensureBankColumns(c);
    } catch (const db::DbError &e) {
        return e.text();
    }
    return std::nullopt;
}

} // namespace

Selecao selectionOf(const billing::ReceiptFilter &filter)
{
    const billing::ReceiptSelection s = filter.selection(QStringLiteral("Recibos"));
    return {{SelecaoColunas + s.where + OrdemRecibo, s.params},
            {RecibosDasRotinas + s.where + OrdemRecibo, s.params},
            filter.state};
}

Selecao singleReceipt(const QString &codigo)
{
    const QString where = QStringLiteral(" WHERE Recibos.codigo = ?");
    const db::Params params{bankfields::zeroFill(codigo, 6)};
    return {{SelecaoColunas + where + OrdemRecibo, params},
            {RecibosDasRotinas + where + OrdemRecibo, params}};
}

namespace {
// Exactly the receipts with these numbers, in any state. One bound text
// however many receipts (no limit of bound values): each number between two
// control characters no receipt number holds, looked for whole, within the
// range of the lowest to the highest (the index narrows the search).
db::Query recibosNomeados(const QStringList &codigos)
{
    QStringList ordem = codigos;
    ordem.sort();
    ordem.removeDuplicates();
    const QChar sep(0x1f);
    return {QStringLiteral(" WHERE Recibos.codigo >= ? AND Recibos.codigo <= ? AND "
                           "instr(?, char(31) || Recibos.codigo || char(31)) > 0"),
            {ordem.value(0), ordem.value(ordem.size() - 1), sep + ordem.join(sep) + sep}};
}
} // namespace

Selecao openReceiptsNamed(const QStringList &codigos)
{
    const db::Query nomeados = recibosNomeados(codigos);
    QStringList ordem = codigos;
    ordem.removeDuplicates();
    // The list and the slips take the open ones; the runs read every named
    // one, each number given as one JSON array (one bound value however many
    // receipts), the deleted ones too, and are told which they no longer take.
    return {{SelecaoColunas + nomeados.sql + QStringLiteral(" AND Recibos.situacao = 'A'")
                 + OrdemRecibo,
             nomeados.params},
            {QStringLiteral("SELECT Nomeados.value AS codigo, ") + ColunasAlemDoNumero
                 + QStringLiteral(", CASE WHEN Recibos.codigo IS NULL THEN 'excluído' "
                                  "WHEN Recibos.situacao IS NOT 'A' THEN 'baixado' END AS ")
                 + ForaDaSelecao
                 + QStringLiteral(" FROM json_each(?) AS Nomeados LEFT JOIN Recibos ON "
                                  "Recibos.codigo = Nomeados.value ORDER BY codigo"),
             {QString::fromUtf8(
                 QJsonDocument(QJsonArray::fromStringList(ordem)).toJson(QJsonDocument::Compact))}},
            billing::ReceiptState::Abertos};
}

QList<LeftOut> fateOfReceipts(const db::Connection &c, const QStringList &codigos)
{
    QList<LeftOut> r;
    if (codigos.isEmpty())
        return r;
    const db::Query nomeados = recibosNomeados(codigos);
    QStringList existem;
    for (const db::Row &row : c.query(
             QStringLiteral("SELECT Recibos.codigo FROM Recibos") + nomeados.sql, nomeados.params))
        existem << row.text(QStringLiteral("codigo"));
    for (const QString &n : codigos)
        r << LeftOut{n,
                     existem.contains(n) ? QStringLiteral("baixado") : QStringLiteral("excluído")};
    return r;
}

QString fatePhrase(const QList<LeftOut> &fora)
{
    QStringList partes;
    for (const QString &what :
         {QStringLiteral("baixado"), QStringLiteral("excluído"), QStringLiteral("reaberto")}) {
        QStringList recibos;
        for (const LeftOut &l : fora)
            if (l.what == what)
                recibos << l.codigo;
        if (recibos.isEmpty())
            continue;
        partes << (recibos.size() == 1 ? QStringLiteral("o Recibo %1 foi %2").arg(recibos[0], what)
                                       : QStringLiteral("os Recibos %1 foram %2s")
                                             .arg(recibos.join(QStringLiteral(", ")), what));
    }
    return partes.join(QStringLiteral(" e "));
}

ReadAgain readAgain(const db::Connection &c, const db::Rows &receipts, billing::ReceiptState state,
                    bool withUnits)
{
    ReadAgain r;
    if (receipts.isEmpty())
        return r;
    QStringList codigos;
    for (const db::Row &row : receipts)
        codigos << row.text(QStringLiteral("codigo"));
    const db::Query nomeados = recibosNomeados(codigos);
    r.rows = c.query((withUnits ? SelecaoColunas : QStringLiteral("SELECT * FROM Recibos"))
                         + nomeados.sql + OrdemRecibo,
                     nomeados.params);
    QSet<QString> achados;
    r.rows.rows.removeIf([&](const db::Row &row) {
        const QString codigo = row.text(QStringLiteral("codigo"));
        achados.insert(codigo);
        const QString situacao = row.text(QStringLiteral("situacao"));
        QString what;
        if (state == billing::ReceiptState::Abertos && situacao != u"A")
            what = QStringLiteral("baixado");
        else if (state == billing::ReceiptState::Baixados && situacao != u"B")
            what = QStringLiteral("reaberto");
        if (what.isEmpty())
            return false;
        r.leftOut << LeftOut{codigo, what};
        return true;
    });
    for (const QString &n : codigos)
        if (!achados.contains(n))
            r.leftOut << LeftOut{n, QStringLiteral("excluído")};
    std::sort(r.leftOut.begin(), r.leftOut.end(),
              [](const LeftOut &a, const LeftOut &b) { return a.codigo < b.codigo; });
    return r;
}

QString leftOutOfPrintMessage(const QList<LeftOut> &leftOut)
{
    return QStringLiteral("Em outra estação %1 antes da impressão, e %2 fora dela.")
        .arg(fatePhrase(leftOut),
             leftOut.size() == 1 ? QStringLiteral("ele ficou") : QStringLiteral("eles ficaram"));
}

QString leftOutMessage(const QList<LeftOut> &leftOut, bool remittance)
{
    QStringList nomes;
    for (const LeftOut &l : leftOut)
        nomes << l.codigo + u' ' + l.what;
    const QString onde = remittance ? QStringLiteral("ficaram fora do arquivo remessa")
                                    : QStringLiteral("ficaram sem código de barras");
    return QStringLiteral("%1 recibo(s) mudaram em outra estação durante a geração e %2: %3.")
        .arg(leftOut.size())
        .arg(onde, nomes.join(QStringLiteral(", ")));
}

QString missingUnitMessage(const QString &unit)
{
    return QStringLiteral("O Apto %1  não foi localizado, geração abortada, verifique !").arg(unit);
}

bool isPlainFileName(const QString &name)
{
    return !name.trimmed().isEmpty() && !name.contains(u'/') && !name.contains(u'\\')
           && !name.contains(QStringLiteral("..")) && !name.contains(QChar(0));
}

std::variant<BarcodeRun, RunError> runBarcodes(db::Connection &c, const SlipBankParams &params,
                                               bool tenantChosen, const db::Query &selection,
                                               const QDate &generationDate,
                                               const std::function<void(RunStep)> &afterStep)
{
    if (const std::optional<QString> sem = semColunas(c))
        return RunError{RunError::Kind::Refused, *sem, {}};
    // A stopped remittance run is settled whatever this run then finds to do;
    // one that cannot be checked is told, and does not hold the slips back.
    const PendingRemittance pendente = finishPendingRemittance(c);
    QList<LeftOut> foraDaEscolha;
    const Lidos lidos = leRecibos(c, selection, foraDaEscolha);
    if (lidos.empty()) {
        if (!foraDaEscolha.isEmpty())
            return BarcodeRun{0, {}, pendente, foraDaEscolha};
        return RunError{RunError::Kind::NoRows, SemRegistros, pendente};
    }

    // The payer each unit's slips name, as the remittance would register it.
    struct Sacado
    {
        QString code;
        Payer payer;
    };
    QHash<QString, Sacado> payers;
    for (const db::Row &u : c.query(QStringLiteral("SELECT * FROM Aptos")))
        payers.insert(u.text(QStringLiteral("codigo")),
                      {registeredPayerCode(u, tenantChosen), registeredPayer(u, tenantChosen)});

    struct Item
    {
        QString codigo;
        SlipCodes codes;
        const Sacado *payer; // null: the unit was not found
    };
    QList<Item> items;
    items.reserve(qsizetype(lidos.size()));
    for (const ReciboLido &r : lidos) {
        const QString codigo = bankfields::zeroFill(r.codigo, 6);
        BankResult<SlipCodes> codes = slipCodes(params, SlipReceipt{codigo, r.vencimento, r.valor});
        if (!codes)
            return RunError{RunError::Kind::Refused, comRecibo(codigo, codes.error()), pendente};
        // The free field is not stored: its room goes back for the next receipt.
        codes.value().freeField = QString();
        const auto sacado = payers.constFind(r.codap);
        items.emplace_back(Item{r.codigo, std::move(codes.value()),
                                sacado == payers.constEnd() ? nullptr : &*sacado});
    }

    if (afterStep)
        afterStep(RunStep::Read);
    db::Transaction t(c);
    const Conferencia conferidos = confereDeNovo(c, lidos);
    db::Statement update(c, UpdateRecibo);
    const QString data = db::toStorage(generationDate).toString();
    for (const int i : conferidos.kept) {
        const Sacado *sacado = items[i].payer;
        gravaCodigos(update, data, items[i].codes, params.bank, sacado ? sacado->code : PayerOwner,
                     sacado ? &sacado->payer : nullptr, items[i].codigo);
    }
    t.commit();
    return BarcodeRun{int(conferidos.kept.size()), conferidos.leftOut, pendente, foraDaEscolha};
}

std::variant<RemittanceRun, RunError>
runRemittance(db::Connection &c, const RemittanceParams &params, bool tenantChosen,
              const db::Query &selection, const QString &path, const ReplaceAgreed &replaceAgreed,
              const std::function<void(RunStep)> &afterStep)
{
    const auto step = [&afterStep](RunStep s) {
        if (afterStep)
            afterStep(s);
    };
    if (const std::optional<QString> sem = semColunas(c))
        return RunError{RunError::Kind::Refused, *sem, {}};
    // A stopped run is settled whatever this one then finds to do; one that
    // cannot be checked keeps its marker, and no new run may take its place.
    PendingRemittance pendente = finishPendingRemittance(c);
    if (pendente.outcome == PendingRemittance::Outcome::Unchecked)
        return RunError{RunError::Kind::Refused, pendingRemittanceMessage(pendente), {}};

    QList<LeftOut> foraDaEscolha;
    const Lidos lidos = leRecibos(c, selection, foraDaEscolha);
    if (lidos.empty()) {
        if (!foraDaEscolha.isEmpty())
            return RemittanceRun{0, {}, {}, pendente, foraDaEscolha};
        return RunError{RunError::Kind::NoRows, SemRegistros, pendente};
    }

    // The units are few next to the receipts: each payer is read once,
    // looked up by the unit's code.
    QHash<QString, Payer> payers;
    QHash<QString, QString> unitPayerCodes;
    for (const db::Row &u : c.query(QStringLiteral("SELECT * FROM Aptos"))) {
        const QString unit = u.text(QStringLiteral("codigo"));
        payers.insert(unit, registeredPayer(u, tenantChosen));
        unitPayerCodes.insert(unit, registeredPayerCode(u, tenantChosen));
    }

    QList<RemittanceReceipt> receipts;
    receipts.reserve(lidos.size());
    QList<QString> payerCodes; // by receipt, in its order: the payer its record registers
    payerCodes.reserve(lidos.size());
    for (const ReciboLido &r : lidos) {
        const auto found = payers.constFind(r.codap);
        if (found == payers.constEnd())
            return RunError{RunError::Kind::MissingUnit, missingUnitMessage(r.codap), pendente};
        receipts.emplace_back(RemittanceReceipt{r.codigo, r.codap, r.vencimento, r.valor, *found});
        payerCodes << unitPayerCodes.value(r.codap);
    }
    // Header and trailer included, the sequence number has six digits.
    if (receipts.size() + 2 > 999'999)
        return RunError{RunError::Kind::Refused,
                        QStringLiteral("A remessa teria %1 registros, mais do que os 999999 que "
                                       "o arquivo numera; divida a seleção !")
                            .arg(receipts.size() + 2),
                        pendente};

    BankResult<RemittanceFile> file = buildRemittance(params, receipts);
    if (!file)
        return RunError{RunError::Kind::Refused, file.error(), pendente};
    step(RunStep::Read);

    std::optional<db::Transaction> t(std::in_place, c);
    RemittanceCommit commit(c);
    const auto recusa = [&pendente](const QString &why) {
        return RunError{RunError::Kind::Refused, why, pendente};
    };
    // A run stopped since is settled before this one takes the marker.
    const RemittanceCommit::Settled desde = commit.settleStopped();
    if (!desde.refusal.isEmpty())
        return recusa(desde.refusal);
    if (desde.pendente.outcome == PendingRemittance::Outcome::Unchecked)
        return recusa(pendingRemittanceMessage(desde.pendente));
    if (desde.pendente.outcome != PendingRemittance::Outcome::None)
        pendente = desde.pendente;
    const Conferencia conferidos = confereDeNovo(c, lidos);
    if (conferidos.kept.isEmpty())
        return RemittanceRun{0, {}, conferidos.leftOut, pendente, foraDaEscolha};
    if (!conferidos.leftOut.isEmpty()) {
        // The file of the receipts that stay (Safra numbers them in order).
        QList<RemittanceReceipt> kept;
        QList<QString> keptPayers;
        for (const int i : conferidos.kept) {
            kept << receipts[i];
            keptPayers << payerCodes[i];
        }
        receipts = kept;
        payerCodes = keptPayers;
        file = buildRemittance(params, receipts);
        if (!file)
            return recusa(file.error());
    }
    // Checked and hashed here, written to the disk after the marker.
    ContentHash conteudo;
    const BankResult<qint64> tamanho =
        encodeRemittance(file->records, [&conteudo](QByteArrayView piece) {
            conteudo.add(piece.data(), piece.size());
        });
    if (!tamanho)
        return recusa(tamanho.error());

    if (!commit.name(path, *tamanho, conteudo.hex()))
        return recusa(QStringLiteral("O arquivo remessa não pode ser gravado como %1; escolha "
                                     "outro nome ou outra pasta !")
                          .arg(QDir::toNativeSeparators(path)));
    // The name first, as every file the operator names: nothing is moved
    // over a file this user may not write.
    if (const std::optional<QString> recusado = commit.checkName(path))
        return recusa(*recusado);
    if (commit.targetExists()) {
        if (!replaceAgreed.agreed)
            return recusa(QStringLiteral("O arquivo remessa %1 foi criado em outra estação "
                                         "durante a geração; nada foi gravado. Gere novamente !")
                              .arg(path));
        // The previous file is kept by its content until the marks land.
        if (const std::optional<QString> naoGuarda = commit.keepPrevious(path))
            return recusa(*naoGuarda);
        if (replaceAgreed.found && commit.previous() != replaceAgreed.found)
            return recusa(QStringLiteral("O arquivo remessa %1 foi gravado de novo em outra "
                                         "estação enquanto a pergunta estava na tela; nada foi "
                                         "gravado. Gere novamente !")
                              .arg(path));
    }

    // The file holds one record per receipt, in their order.
    Q_ASSERT(file->receipts.size() == payerCodes.size());
    db::Statement update(c, UpdateRecibo);
    const QString data = db::toStorage(params.generationDate).toString();
    for (qsizetype i = 0; i < file->receipts.size(); ++i) {
        const RemittanceReceiptCodes &r = file->receipts[i];
        // The payer its record registers, as the record was built from it.
        gravaCodigos(update, data, r.codes, params.bank, payerCodes[i], &*receipts[i].payer,
                     r.codigo);
    }
    if (!file->lastNossoNumero.isEmpty())
        c.exec(QStringLiteral("UPDATE Parametros SET RitauNn = ? WHERE codigo = 1"),
               {file->lastNossoNumero});
    if (!commit.record())
        return recusa(QStringLiteral("A linha de parâmetros do condomínio não foi encontrada; "
                                     "nada foi gerado !"));

    // From the marker on, a stop at any instant is settled by
    // finishPendingRemittance; a failure here is settled at once the same way.
    if (const std::optional<QString> semMarcador = commit.writeMarker())
        return recusa(*semMarcador);
    step(RunStep::MarkerWritten);
    const auto desfaz = [&](const QString &why) -> RunError {
        t.reset(); // the marks are rolled back first
        commit.undo();
        return recusa(why);
    };
    if (const std::optional<QString> semArquivo = commit.writeNew(file->records, path))
        return desfaz(*semArquivo);
    step(RunStep::TempWritten);
    if (commit.keepsPrevious()) {
        if (!commit.setOldAside())
            return desfaz(QStringLiteral("Não foi possível guardar o arquivo remessa anterior "
                                         "%1: %2 !")
                              .arg(QDir::toNativeSeparators(path), commit.lastCause()));
        step(RunStep::OldSetAside);
    }
    if (!commit.putNewInPlace())
        return desfaz(QStringLiteral("Não foi possível gravar o arquivo remessa %1: %2 !")
                          .arg(QDir::toNativeSeparators(path), commit.lastCause()));
    step(RunStep::NewInPlace);
    step(RunStep::BeforeCommit);
    try {
        t->commit();
    } catch (const db::DbError &) {
        // Whether the marks landed is read back from the database: the
        // transaction is rolled back now, and the recovery then finds the
        // run's record or not.
        t.reset();
        commit.undo();
        throw;
    }
    step(RunStep::Committed);
    // Still holding the marker's lock: no station takes this run for a stopped one.
    commit.removeBackup();
    step(RunStep::OldRemoved);
    commit.removeMarker([&step] { step(RunStep::MarkerRemoved); });
    return RemittanceRun{int(receipts.size()), file->lastNossoNumero, conferidos.leftOut, pendente,
                         foraDaEscolha};
}

} // namespace bank

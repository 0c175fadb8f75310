/*
 * Settles, rewrites and deletes receipts in table Recibos for the settlement window. Each write
 * opens a db::Transaction and has recusaPorOutraEstacao reread the row and compare it with the row
 * the window loaded; a missing or changed row returns a refusal before anything is written, and
 * nothing is committed. confereBaixa and confereAlteracao empty gErros and record their failures,
 * to be called before the matching write. somaItens groups the item values into billing subtotals,
 * used both for the zero-value check and for the stored totals.
 */
#include "settlement/Baixa.h"

#include "billing/ReceiptRules.h"
#include "platform/db/RowChanges.h"
#include "shell/Erros.h"
#include "shell/Instalacao.h"
#include "shell/ModGeral.h"
#include "units/UnitRecords.h"

namespace settlement {

namespace {

// Items whose code, padded to three digits ("7" becomes "007"), has an event type go to that
// type's subtotal; any other item adds to the total only.
billing::Subtotals somaItens(const db::Connection &c, const QVector<ItemRecibo> &itens)
{
    billing::Subtotals s;
    for (const ItemRecibo &i : itens) {
        if (const auto tipo = billing::eventType(c, Zeros_Esquerda(i.codigo, 3)))
            s.add(*tipo, i.valor);
        else
            s.addToTotalOnly(i.valor);
    }
    return s;
}

Gravacao naoCadastrado()
{
    return {Gravacao::Resultado::NaoCadastrado, std::nullopt, msg::ReciboNaoMaisCadastrado};
}

// The receipt read again inside the caller's transaction and compared, every
// column, with the row the window loaded: nothing when they agree, else why
// nothing may be written.
std::optional<Gravacao> recusaPorOutraEstacao(const db::Connection &c, const db::Row &lido)
{
    const auto agora = c.first(QStringLiteral("SELECT * FROM Recibos WHERE codigo = ?"),
                               {lido.value(QStringLiteral("codigo"))});
    if (!agora)
        return naoCadastrado();
    // No column differs: no refusal, the write may go on.
    if (db::changedColumns(lido, *agora).isEmpty())
        return std::nullopt;
    // The refusal carries the row as stored now, with a message describing what changed.
    return Gravacao{Gravacao::Resultado::AlteradoEmOutraEstacao, agora,
                    msg::reciboAlteradoEmOutra(billing::receiptChange(lido, *agora))};
}

} // namespace

qint32 carimboBaixa(const QString &codigo, const QDate &pagamento, Money total,
                    const QString &usuario)
{
    // FNV-1a over the four inputs; unsigned arithmetic wraps, then the bits
    // are read as the signed number the column keeps.
    quint32 h = 2166136261u;
    // Feeds the eight bytes of v into h, low byte first.
    const auto mistura = [&h](quint64 v) {
        for (int i = 0; i < 8; ++i) {
            h ^= quint32(v & 0xff);
            h *= 16777619u;
            v >>= 8;
        }
    };
    // A code that is not a number parses to 0; an invalid date contributes 0 too.
    mistura(quint64(codigo.trimmed().toLongLong()));
    mistura(quint64(pagamento.isValid() ? pagamento.toJulianDay() : 0));
    mistura(quint64(total.units()));
    // Each character of the user name is fed as its 16-bit code, widened to eight bytes.
    for (const QChar ch : usuario)
        mistura(ch.unicode());
    return qint32(h);
}

bool confereBaixa(const QDate &pagamento, const QString &tipcob)
{
    gErros.limpa();
    if (!pagamento.isValid())
        gErros.fatal(msg::BaixaSemData);
    if (tipcob.trimmed().isEmpty())
        gErros.fatal(msg::BaixaSemLocal);
    return !gErros.temErro();
}

Gravacao baixaRecibo(db::Connection &c, const db::Row &lido, const QDate &pagamento,
                     const QString &usuario)
{
    const QString codigo = lido.text(QStringLiteral("codigo"));
    db::Transaction t(c);
    if (auto recusa = recusaPorOutraEstacao(c, lido))
        return *recusa;
    const Money vtotal = lido.money(QStringLiteral("vtotal"));
    const int n =
        c.exec(QStringLiteral("UPDATE Recibos SET situacao = 'B', drecbto = ?, "
                              "Usubx = ?, valido = ? WHERE codigo = ?"),
               {pagamento, usuario, carimboBaixa(codigo, pagamento, vtotal, usuario), codigo});
    // Zero rows changed: the receipt vanished after the reread, so no commit happens.
    if (n == 0)
        return naoCadastrado();
    t.commit();
    return {};
}

bool confereAlteracao(const db::Connection &c, const ReciboEditado &r)
{
    gErros.limpa();
    if (somaItens(c, r.itens).total.isZero())
        gErros.fatal(msg::SemValor);
    if (!r.dvencto.isValid())
        gErros.fatal(msg::SemVencimento);
    if (r.tipcob.trimmed().isEmpty())
        gErros.fatal(msg::SemLocal);
    return !gErros.temErro();
}

Gravacao gravaRecibo(db::Connection &c, const db::Row &lido, const ReciboEditado &r, bool reabre)
{
    const QString codigo = lido.text(QStringLiteral("codigo"));
    const billing::Subtotals s = somaItens(c, r.itens);
    QString sql = QStringLiteral("UPDATE Recibos SET codap = ?, nemis = ?, demis = ?, obs1 = ?, "
                                 "obs2 = ?, dvencto = ?, Tipcob = ?, Tipbolbco = ?, nrbco = ?");
    // Texts left empty are stored as the empty text, never Null.
    const auto texto = [](const QString &t) { return units::storedText(t); };
    db::Params p{texto(r.codap),  texto(r.nemis),     r.demis,
                 texto(r.obs1),   texto(r.obs2),      r.dvencto,
                 texto(r.tipcob), texto(r.tipbolbco), texto(r.nrbco)};
    // All ten slots are always written, so slots beyond the items lose their old contents. The
    // statement is built before the transaction opens.
    for (int slot = 0; slot < 10; ++slot) {
        sql += QStringLiteral(", item%1 = ?, comp%1 = ?, refer%1 = ?, valor%1 = ?").arg(slot);
        if (slot < r.itens.size()) {
            const ItemRecibo &i = r.itens[slot];
            p << Zeros_Esquerda(i.codigo, 3) << texto(i.comp) << i.refer
              << QVariant::fromValue(i.valor);
        } else {
            // A slot no item fills: a blank code and complement, zeros.
            p << QStringLiteral(" ") << QStringLiteral(" ") << 0.0 << QVariant::fromValue(Money());
        }
    }
    sql += QStringLiteral(", vtoth = ?, vtotr = ?, vtott = ?, vtotd = ?, vtotal = ? "
                          "WHERE codigo = ?");
    p << QVariant::fromValue(s.h) << QVariant::fromValue(s.r) << QVariant::fromValue(s.t)
      << QVariant::fromValue(s.d) << QVariant::fromValue(s.total) << codigo;

    db::Transaction t(c);
    if (auto recusa = recusaPorOutraEstacao(c, lido))
        return *recusa;
    if (c.exec(sql, p) == 0)
        return naoCadastrado();
    // The reopen runs after the rewrite in the same transaction, so both commit or neither does.
    if (reabre)
        c.exec(QStringLiteral("UPDATE Recibos SET situacao = 'A', drecbto = NULL, Usubx = '', "
                              "valido = 0 WHERE codigo = ?"),
               {codigo});
    Gravacao g;
    // Read back so the window gets the row exactly as stored.
    g.gravado = c.first(QStringLiteral("SELECT * FROM Recibos WHERE codigo = ?"), {codigo});
    t.commit();
    return g;
}

bool reabreRecibo(int codUsuario, const QDate &pagamento)
{
    // Reopens only when the payment date was cleared and the user is the installation's reopening
    // user.
    return !pagamento.isValid() && codUsuario == instalacaoAtual().usuarioReabertura;
}

Gravacao excluiRecibo(db::Connection &c, const db::Row &lido)
{
    db::Transaction t(c);
    if (auto recusa = recusaPorOutraEstacao(c, lido))
        return *recusa;
    if (c.exec(QStringLiteral("DELETE FROM Recibos WHERE codigo = ?"),
               {lido.value(QStringLiteral("codigo"))})
        == 0)
        return naoCadastrado();
    t.commit();
    return {};
}

} // namespace settlement

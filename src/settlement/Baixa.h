#pragma once

// What the settlement window does to a stored receipt: settle it, rewrite it
// as altered (with the reopen of a settled one), delete it. The checks fill
// the shared error table; the writes bind every value and a write that
// belongs together runs in one transaction.

#include "billing/ReceiptRules.h"
#include "platform/db/Database.h"
#include "platform/db/Money.h"

#include <QDate>
#include <QString>
#include <QVector>
#include <optional>

namespace settlement {

namespace msg {
inline const QString PerguntaBaixa = QStringLiteral("Deseja Realmente Baixar Este Recibo  ?");
inline const QString PerguntaAltera = QStringLiteral("Deseja Realmente Alterar Este Registro ?");
inline const QString PerguntaExclui = QStringLiteral("Deseja Realmente Excluir Este Registro ?");
inline const QString SemDireitoBaixar = QStringLiteral("Usuário não autorizado a baixar recibos !");
inline const QString SemDireitoAlterar =
    QStringLiteral("Usuário não autorizado a alterar recibos !");
inline const QString SemDireitoExcluir =
    QStringLiteral("Usuário não autorizado a excluir recibos !");
inline const QString BaixaSemData =
    QStringLiteral("Para baixar é necessário uma Data de Recebimento !");
inline const QString BaixaSemLocal =
    QStringLiteral("Para baixar tem de ter um local de cobrança !");
inline const QString SemValor = QStringLiteral("Não Pode ser Emitido Recibo sem Valor");
inline const QString SemVencimento = QStringLiteral("Todo registro deve ter um vencimento !");
inline const QString SemLocal = QStringLiteral("Todo registro deve ter um local de cobrança !");
inline const QString ReciboNaoMaisCadastrado =
    QStringLiteral("Este recibo não está mais cadastrado, nada foi gravado !");
inline const QString ReciboExcluidoNadaImpresso =
    QStringLiteral("Este recibo foi excluído em outra estação, nada foi impresso !");
// What another station did to the receipt since it was shown here.
using billing::msg::reciboAlteradoEmOutra;
} // namespace msg

// The outcome of a write over the receipt the window loaded. Inside its
// transaction each write reads the stored row again and compares it with the
// row as the window loaded it: when another station settled, altered,
// reopened or deleted the receipt meanwhile, nothing is written.
struct Gravacao
{
    enum class Resultado { Gravado, AlteradoEmOutraEstacao, NaoCadastrado };
    Resultado resultado = Resultado::Gravado;
    // The receipt as stored now: after this write (alteration), or as another
    // station left it.
    std::optional<db::Row> gravado;
    QString mensagem; // what the operator is told; empty when written
    bool ok() const { return resultado == Resultado::Gravado; }
};

// One item of a receipt as the window holds it.
struct ItemRecibo
{
    QString codigo; // event code as typed; stored zero-padded to 3
    QString comp;
    double refer = 0;
    Money valor;
};

// The header and items of a receipt as the window shows them.
struct ReciboEditado
{
    QString codap;
    QString nemis;
    QDate demis;
    QDate dvencto;
    QDate drecbto; // invalid: the payment-date field is empty
    QString tipcob;
    QString tipbolbco;
    QString nrbco;
    QString obs1, obs2;
    QVector<ItemRecibo> itens; // at most ten, already tidied
};

// The settlement stamp: a 32-bit number made from the receipt number, the
// payment date, the total and the settling user's name. It only marks a row
// as settled through the settlement window; nothing checks it back.
qint32 carimboBaixa(const QString &codigo, const QDate &pagamento, Money total,
                    const QString &usuario);

// Baixa_Recibo's checks into gErros (emptied first); true when none failed.
bool confereBaixa(const QDate &pagamento, const QString &tipcob);
// Marks the receipt `lido` (as the window loaded it) settled on that date by
// that user, with the stamp of its stored total.
Gravacao baixaRecibo(db::Connection &c, const db::Row &lido, const QDate &pagamento,
                     const QString &usuario);

// The total of the items and Grava_Recibo's checks into gErros (emptied
// first); true when none failed.
bool confereAlteracao(const db::Connection &c, const ReciboEditado &r);
// Rewrites the receipt's header, its ten item slots and its subtotals; when
// `reabre`, also opens it again (situacao "A", no payment date, no settling
// user, stamp 0). One transaction.
Gravacao gravaRecibo(db::Connection &c, const db::Row &lido, const ReciboEditado &r, bool reabre);

// Whether the logged-in user's alteration of a receipt whose payment date was
// cleared reopens it: the user code of the installation setting (517 unless
// set otherwise).
bool reabreRecibo(int codUsuario, const QDate &pagamento);

Gravacao excluiRecibo(db::Connection &c, const db::Row &lido);

} // namespace settlement

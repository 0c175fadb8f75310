#pragma once

// What the manual issue window (and the settlement window's twin grid) does
// with the data, apart from the widgets: the run's unit list, the proposed
// receipt of a unit, a stored receipt loaded for rectification, the event
// look-up of the item grid, the checks and the writes of Grava_Recibo, and the
// change of a unit's billing data.

#include "billing/IssueParameters.h"
#include "billing/ReceiptRules.h"
#include "platform/db/Database.h"
#include "platform/db/Money.h"
#include "platform/db/Query.h"
#include "platform/ui/ItemGrid.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

namespace billing {

namespace msg {
inline const QString SemValor = QStringLiteral("Não Pode ser Emitido Recibo sem Valor");
inline const QString SemVencimento = QStringLiteral("Todo registro deve ter um vencimento !");
inline const QString SemLocalCobranca =
    QStringLiteral("Todo registro deve ter um local de cobrança !");
QString reciboJaCadastrado(const QString &numero);
// A receipt chosen from the list of open ones that another station settled
// (`existe`) or deleted after the list was read.
QString reciboForaDaLista(const QString &numero, bool existe);
} // namespace msg

// The situations the window offers, and how a unit's situ is shown there.
inline const QString Ativo = QStringLiteral("Ativo");
inline const QString Inativo = QStringLiteral("Inativo");
QString situacaoMostrada(const QString &situ);
// What is stored for a shown situation: "A", "I", or the group's digit.
QString situacaoGravada(const QString &mostrada);

// The run's units (issue in order and the selective picker): not inactive or
// of the chosen group, not yet reached by this issue, by name or by code.
db::Query unidadesDaEmissao(const IssueParameters &p);

// The item grid's look-up of an event: its name and unit price.
std::optional<ui::ItemGrid::Evento> eventoDaGrade(const db::Connection &c, const QString &codigo);
// The grid's rules as the receipt windows use them, over that connection; an
// empty code ends the items on `aposItens`.
ui::ItemGrid::Config configuracaoDaGrade(const db::Connection &c, QWidget *aposItens);

// A unit's billing data as the window shows it.
struct DadosUnidade
{
    bool existe = false;
    QString codigo, nome;
    QString situacao; // as shown: "Ativo", "Inativo", "1", "2", "3"
    QString tipcob, tipbolbco;
    Money honor, honcb, honfr;
    double refer = 0.0;
    QDate vencimento; // invalid without a due month
};
DadosUnidade leUnidade(const db::Connection &c, const QString &codigo, const QString &fmvcto);

// The proposed items of a unit: the fee rows (with fhonor) and the run's
// fixed events, each row five cells; and their total.
struct Itens
{
    QVector<QStringList> linhas;
    Money total;
};
Itens itensPropostos(const db::Connection &c, const IssueParameters &p, const DadosUnidade &u);

// A stored receipt as the rectification loads it: every slot that has a
// code, cells trimmed.
struct ReciboCarregado
{
    QString codigo, codap, nemis, tipcob, tipbolbco, obs1, obs2;
    QDate demis, dvencto, drecbto;
    Itens itens;
    db::Row lido; // the stored row it was made from, for the save to compare with
};
std::optional<ReciboCarregado> carregaRecibo(const db::Connection &c, const QString &numero);

// The receipt on screen at save time.
struct ReciboDigitado
{
    QString numero; // the receipt's number
    QString codap;
    QString nemis;
    QDate demis, dvencto, drecbto; // invalid = empty
    QString tipcob, tipbolbco, obs1, obs2;
    QVector<QStringList> itens; // after Ajusta_Grade
};

// The checks of Grava_Recibo, as fatal rows in their order.
QStringList confereRecibo(const ReciboDigitado &r, Money total);
// The four subtotals and the total (an item whose event is gone counts in the
// total only).
Subtotals somaItens(const db::Connection &c, const QVector<QStringList> &itens);

// A new receipt, the unit's last-issue columns and the receipt counter, in
// one transaction; a number already stored is refused (DbError with the
// message) and nothing is written. When the stored counter has reached the
// receipt's number (another station issued meanwhile), the receipt takes the
// number after the counter. Returns the number the receipt was stored under.
QString gravaNovoRecibo(db::Connection &c, const ReciboDigitado &r);
// The rectification: the receipt's unit, dates, places, all ten slots and
// sums; observations, state and bank columns are kept. Nothing is written
// when the stored receipt is no longer the row shown (`lido`): the refusal
// says what another station did and holds the stored row (none when gone).
struct RetificacaoRecusada
{
    QString mensagem;
    std::optional<db::Row> gravado;
};
std::optional<RetificacaoRecusada> gravaRetificacao(db::Connection &c, const ReciboDigitado &r,
                                                    const db::Row &lido);
// Open (situacao "A"), as the rectification's list offers receipts.
bool reciboAberto(const db::Row &recibo);

// The change of a unit's billing data (the due day is the day of the date).
void gravaDadosUnidade(db::Connection &c, const QString &codigo, const QDate &vencimento,
                       const QString &tipcob, const QString &tipbolbco,
                       const QString &situacaoMostradaNaJanela, Money honor, double refer,
                       Money honcb, Money honfr);

} // namespace billing

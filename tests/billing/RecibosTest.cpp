// The manual issue window: receipts typed through the grid and saved in
// order, the selective run through the unit picker, the rectification of a
// stored receipt, the grid's refusals and the change of a unit's data.

#include "billing/Navegacao.h"
#include "billing/ReciboManual.h"
#include "billing/frmPesqRec.h"
#include "billing/frmPesqRecSel.h"
#include "billing/frmRecibos.h"
#include "platform/db/RowChanges.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/ItemGrid.h"
#include "platform/ui/NumberEdit.h"
#include "units/RegisterWindowFixture.h"

#include <QComboBox>
#include <algorithm>

using qvtest::q;
using ui::Answer;
using ui::ItemGrid;

inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << l.join(u'|').toStdString();
}

namespace {
Money m(const char *s)
{
    return *Money::parse(q(s));
}

class Recibos : public qvtest::RegisterWindowTest
{
protected:
    void SetUp() override
    {
        RegisterWindowTest::SetUp();
        voltas = 0;
        antes = billing::abreParametros;
        billing::abreParametros = [this] { ++voltas; };
        base->execRaw(q(
            "INSERT INTO Eventos (codigo, nome, tipo, ir, refer, valor) VALUES "
            "('001', 'Taxa Condominial', 'H', 0, 0, 0), ('005', 'Fundo de Reserva', 'H', 0, 0, 0),"
            "('010', 'Consumo de Água', 'R', 0, 1, 25000), ('020', 'Desconto', 'D', 0, 0, 0);"
            "INSERT INTO Aptos (codigo, nome, situ, honor, honfr, refer, diavcto, tipcob, "
            "tipbolbco, nemis, demis, nrecibo, enderecopro) VALUES "
            "('010101', 'Carla Souza', 'A', 3500000, 200000, 0, '31', '2', 'B', '0', "
            "'2003-01-01', '000000', 'Rua A'), "
            "('010102', 'Alberto Lima', '2', 1000000, 0, 2.5, NULL, NULL, NULL, '0', "
            "'2003-01-01', '000000', 'Rua B'), "
            "('020201', 'Dora Matos', 'I', 4000000, 0, 0, '5', '1', '', '0', '2003-01-01', "
            "'000000', 'Rua C');"
            "UPDATE Parametros SET fnemis = '1', fdemis = '2024-02-01', fmvcto = '02/2024', "
            "fnreci = '000120', fordem = 'N', fsempr = 'T', fhonor = 1, fEvTc = '1', "
            "fCpTc = 'Fev/2024', fEvFr = '5', fCpFr = '', fvref2 = 400000, fspool = 1, "
            "fretit = 0;"));
    }
    void TearDown() override
    {
        billing::abreParametros = antes;
        RegisterWindowTest::TearDown();
    }

    // Shows the window and lets its first receipt be prepared.
    void start(frmRecibos &w)
    {
        w.resize(900, 620);
        open(w);
        QApplication::processEvents();
    }
    static void type(ItemGrid *g, int row, int column, const QString &text)
    {
        g->view()->setFocus();
        g->setCurrentCell(row, column);
        g->view()->edit(g->view()->currentIndex());
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_TRUE(editor);
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Tab);
        QApplication::processEvents();
    }
    // The window opens with the number 000121; then the other station issues
    // these receipts (of unit 020201), its counter left at the last of them.
    void outraEstacaoEmite(frmRecibos &w, db::Connection &outra, const QStringList &numeros)
    {
        ASSERT_TRUE(w.carrega());
        start(w);
        ASSERT_EQ(w.lblNumrec->text(), q("000121"));
        for (const QString &n : numeros)
            outra.exec(q("INSERT INTO Recibos (codigo, codap, situacao) VALUES (?, '020201', 'A')"),
                       {n});
        outra.exec(q("UPDATE Parametros SET fnreci = ? WHERE codigo = 1"), {numeros.last()});
    }
    std::optional<db::Row> receipt(const QString &n) const
    {
        return base->first(q("SELECT * FROM Recibos WHERE codigo = ?"), {n});
    }
    // "code|comp|quantity|value" of the ten slots; empty string for a Null slot.
    QStringList itemSlots(const db::Row &r) const
    {
        QStringList out;
        for (int i = 0; i < 10; ++i) {
            if (r.isNull(q("item%1").arg(i))) {
                out << QString();
                continue;
            }
            out << r.text(q("item%1").arg(i)) + u'|' + r.text(q("comp%1").arg(i)) + u'|'
                       + QString::number(r.real(q("refer%1").arg(i))) + u'|'
                       + r.money(q("valor%1").arg(i)).toString();
        }
        return out;
    }

    int voltas = 0;
    std::function<void()> antes;
};

template <class D> ui::ModalScript::Step on(std::function<void(D *)> f)
{
    return [f](QDialog *d) { f(qobject_cast<D *>(d)); };
}
} // namespace

// The run takes the units this issue has not reached: one marked by this
// number on this date is left out, one never marked (no number or date, as
// older files hold it) and one marked by another date are in.
// A date stored with a time after it (as older files hold) reads as the
// same date.
TEST_F(Recibos, RunTakesEveryUnitThisIssueHasNotReached)
{
    for (const char *hora : {"", " 00:00:00"}) {
        SCOPED_TRACE(hora);
        base->exec(q("UPDATE Aptos SET situ = 'A', nemis = '1', demis = ? WHERE codigo = '010101'"),
                   {q("2024-02-01") + q(hora)});
        base->exec(q("UPDATE Aptos SET nemis = NULL, demis = NULL WHERE codigo = '010102'"));
        base->exec(q("UPDATE Aptos SET situ = 'A', nemis = '1', demis = ? WHERE codigo = '020201'"),
                   {q("2024-01-01") + q(hora)});
        const db::Query unidades = billing::unidadesDaEmissao(billing::readIssueParameters(*base));
        QStringList codigos;
        for (const db::Row &r : base->query(unidades.sql, unidades.params))
            codigos << r.text(q("codigo"));
        EXPECT_EQ(codigos, (QStringList{q("010102"), q("020201")}));
    }
}

// A unit with no situation stored (Null, as older files hold) is "Ativo":
// the runs of every unit and of the active ones take it, a group's run does
// not, no run takes an inactive one; and the window proposes its receipt
// instead of saying that every receipt was printed.
TEST_F(Recibos, UnitWithoutSituationIsActive)
{
    base->exec(q("UPDATE Aptos SET situ = NULL WHERE codigo = '010101'"));
    base->exec(q("INSERT INTO Aptos (codigo, nome, situ, honor, diavcto, tipcob, nemis, demis, "
                 "nrecibo) VALUES ('030301', 'Eva Reis', 'A', 1000000, '5', '1', '0', "
                 "'2003-01-01', '000000'), ('040401', 'Gil Nunes', '1', 1000000, '5', '1', '0', "
                 "'2003-01-01', '000000')"));
    const struct
    {
        const char *fsempr;
        QStringList units;
    } cases[] = {
        {"T", {q("010101"), q("010102"), q("030301"), q("040401")}},
        {"A", {q("010101"), q("030301")}},
        {"1", {q("040401")}},
        {"2", {q("010102")}},
    };
    billing::IssueParameters p = billing::readIssueParameters(*base);
    for (const auto &k : cases) {
        p.fsempr = q(k.fsempr);
        const db::Query unidades = billing::unidadesDaEmissao(p);
        QStringList codigos;
        for (const db::Row &r : base->query(unidades.sql, unidades.params))
            codigos << r.text(q("codigo"));
        EXPECT_EQ(codigos, k.units) << k.fsempr;
    }

    base->exec(q("UPDATE Aptos SET nemis = '1', demis = '2024-02-01' WHERE situ IS NOT NULL"));
    frmRecibos w;
    ui::ScriptedResponder boxes;
    ASSERT_TRUE(w.carrega());
    start(w);
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join(u'|').toStdString();
    EXPECT_EQ(w.lblCodEmpr->text(), q("010101"));
    EXPECT_EQ(w.cmbSituacao->currentText(), q("Ativo"));
}

TEST_F(Recibos, ReceiptTypedThroughTheGridIsSavedAndTheRunMovesOn)
{
    frmRecibos w;
    ASSERT_TRUE(w.carrega());
    start(w);
    // The proposal of the first unit by code.
    EXPECT_EQ(w.lblCodEmpr->text(), q("010101"));
    EXPECT_EQ(w.lblNumrec->text(), q("000121"));
    EXPECT_EQ(w.tdbVencto->date(), QDate(2024, 2, 29)); // day 31 in February 2024
    EXPECT_EQ(w.txtTcob->text(), q("2"));
    ASSERT_EQ(w.tdgItens->linhas(), 2);
    EXPECT_EQ(w.tdgItens->itens()[0],
              (QStringList{q("001"), q("Taxa Condominial"), q("Fev/2024"), q(" "), q("350,00")}));
    EXPECT_EQ(w.lblTotal->text(), q("R$ 370,00"));

    ui::ScriptedResponder boxes;
    type(w.tdgItens, 2, ItemGrid::Codigo, q("010"));
    type(w.tdgItens, 2, ItemGrid::Quantidade, q("3"));
    type(w.tdgItens, 3, ItemGrid::Codigo, q("020"));
    type(w.tdgItens, 3, ItemGrid::Valor, q("-10"));
    EXPECT_EQ(w.lblTotal->text(), q("R$ 367,50"));
    w.txtObs1->setText(q("  Pague na portaria  "));
    w.cmdGravaR->click();
    EXPECT_TRUE(boxes.shown().isEmpty());

    const auto r = receipt(q("000121"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text(q("codap")), q("010101"));
    EXPECT_EQ(r->text(q("nemis")), q("1"));
    EXPECT_EQ(r->date(q("demis")), QDate(2024, 2, 1));
    EXPECT_EQ(r->date(q("dvencto")), QDate(2024, 2, 29));
    EXPECT_TRUE(r->isNull(q("drecbto")));
    EXPECT_EQ(r->text(q("Tipcob")), q("2"));
    EXPECT_EQ(r->text(q("Tipbolbco")), q("B"));
    EXPECT_EQ(r->text(q("situacao")), q("A"));
    EXPECT_EQ(r->text(q("nrbco")), QString());
    EXPECT_FALSE(r->isNull(q("nrbco")));
    EXPECT_EQ(r->text(q("obs1")), q("Pague na portaria"));
    EXPECT_EQ(itemSlots(*r), (QStringList{q("001|Fev/2024|0|350,00"),
                                          q("005|0|0|20,00"),
                                          q("010|0|3|7,50"),
                                          q("020|0|0|-10,00"),
                                          {},
                                          {},
                                          {},
                                          {},
                                          {},
                                          {}}));
    EXPECT_EQ(r->money(q("vtoth")), m("370"));
    EXPECT_EQ(r->money(q("vtotr")), m("7,5"));
    EXPECT_EQ(r->money(q("vtott")), Money());
    EXPECT_EQ(r->money(q("vtotd")), m("-10"));
    EXPECT_EQ(r->money(q("vtotal")), m("367,5"));
    const auto apto =
        base->first(q("SELECT nemis, demis, nrecibo FROM Aptos WHERE codigo = ?"), {q("010101")});
    EXPECT_EQ(apto->text(q("nemis")), q("1"));
    EXPECT_EQ(apto->date(q("demis")), QDate(2024, 2, 1));
    EXPECT_EQ(apto->text(q("nrecibo")), q("000121"));
    // The counter was written with the receipt.
    EXPECT_EQ(base->scalar(q("SELECT fnreci FROM Parametros")).toString(), q("000121"));

    // Next unit: group "2", its reference quantity times the group's value;
    // no payment place stored gives "1".
    EXPECT_EQ(w.lblCodEmpr->text(), q("010102"));
    EXPECT_EQ(w.lblNumrec->text(), q("000122"));
    EXPECT_EQ(w.cmbSituacao->currentText(), q("2"));
    EXPECT_EQ(w.txtTcob->text(), q("1"));
    EXPECT_EQ(w.tdbVencto->date(), QDate(2024, 2, 1));
    ASSERT_EQ(w.tdgItens->linhas(), 1);
    EXPECT_EQ(w.tdgItens->celula(0, ItemGrid::Quantidade), q("2,5"));
    EXPECT_EQ(w.tdgItens->celula(0, ItemGrid::Valor), q("100,00"));
    // "&Próximo" past the last unit (the inactive one is not in the run) closes.
    w.cmdPula->click();
    EXPECT_TRUE(w.encerrada());
    EXPECT_EQ(voltas, 0);
}

TEST_F(Recibos, SaveRefusals)
{
    frmRecibos w;
    ASSERT_TRUE(w.carrega());
    start(w);
    const QString before = base->scalar(q("SELECT count(*) FROM Recibos")).toString();
    {
        // Items that cancel out, and no due date.
        ui::ModalScript modal;
        QStringList rows;
        modal.push(errorList(rows));
        type(w.tdgItens, 2, ItemGrid::Codigo, q("020"));
        type(w.tdgItens, 2, ItemGrid::Valor, q("-370"));
        w.tdbVencto->setDate(QDate());
        w.cmdGravaR->click();
        EXPECT_EQ(rows, (QStringList{q("1|Erro Fatal|Não Pode ser Emitido Recibo sem Valor"),
                                     q("2|Erro Fatal|Todo registro deve ter um vencimento !")}));
        EXPECT_TRUE(gTemErro);
    }
    {
        // A number already stored is refused and nothing of the unit written.
        base->exec(q("INSERT INTO Recibos (codigo, codap, situacao) VALUES ('000121', '999999', "
                     "'A')"));
        w.LimpaGrade();
        ui::ScriptedResponder boxes;
        w.cmdGravaR->click();
        EXPECT_EQ(boxes.texts(), QStringList{billing::msg::reciboJaCadastrado(q("000121"))});
        EXPECT_EQ(base->scalar(q("SELECT nrecibo FROM Aptos WHERE codigo = '010101'")).toString(),
                  q("000000"));
        EXPECT_EQ(base->scalar(q("SELECT fnreci FROM Parametros")).toString(), q("000120"));
        EXPECT_EQ(w.lblCodEmpr->text(), q("010101")); // still on screen
    }
    EXPECT_EQ(base->scalar(q("SELECT count(*) FROM Recibos")).toInt(), before.toInt() + 1);
}

// Two stations issue on one file: this window took its number when it opened,
// the other station has issued many receipts since. The counter never moves
// backwards: this receipt continues after the stored number, and a counter
// found lower than the window's number does not pull the window back.
TEST_F(Recibos, CounterMovedByAnotherStationIsContinuedNeverWrittenBack)
{
    frmRecibos w;
    db::Connection outra(gConexao);
    ASSERT_NO_FATAL_FAILURE(outraEstacaoEmite(w, outra, {q("000121"), q("000500")}));

    ui::ScriptedResponder boxes;
    w.cmdGravaR->click();
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join(u'|').toStdString();
    const auto r = receipt(q("000501"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text(q("codap")), q("010101"));
    EXPECT_EQ(receipt(q("000121"))->text(q("codap")), q("020201")); // the other station's
    EXPECT_EQ(base->scalar(q("SELECT fnreci FROM Parametros")).toString(), q("000501"));
    EXPECT_EQ(base->scalar(q("SELECT nrecibo FROM Aptos WHERE codigo = '010101'")).toString(),
              q("000501"));
    // The next receipt is shown with the number after it.
    EXPECT_EQ(w.lblCodEmpr->text(), q("010102"));
    EXPECT_EQ(w.lblNumrec->text(), q("000502"));

    // A counter set back meanwhile: the window's own number stands, and the
    // counter moves forward to it.
    outra.exec(q("UPDATE Parametros SET fnreci = '000050' WHERE codigo = 1"));
    w.cmdGravaR->click();
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join(u'|').toStdString();
    ASSERT_TRUE(receipt(q("000502")));
    EXPECT_EQ(receipt(q("000502"))->text(q("codap")), q("010102"));
    EXPECT_EQ(base->scalar(q("SELECT fnreci FROM Parametros")).toString(), q("000502"));
}

// The other station has issued exactly the number this window shows (its
// counter equal to it, not past it): the receipt takes the number after it.
TEST_F(Recibos, AnotherStationAtExactlyTheWindowsNumber)
{
    frmRecibos w;
    db::Connection outra(gConexao);
    ASSERT_NO_FATAL_FAILURE(outraEstacaoEmite(w, outra, {q("000121")}));

    ui::ScriptedResponder boxes;
    w.cmdGravaR->click();
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join(u'|').toStdString();
    ASSERT_TRUE(receipt(q("000122")));
    EXPECT_EQ(receipt(q("000122"))->text(q("codap")), q("010101"));
    EXPECT_EQ(receipt(q("000121"))->text(q("codap")), q("020201")); // the other station's
    EXPECT_EQ(base->scalar(q("SELECT fnreci FROM Parametros")).toString(), q("000122"));
    EXPECT_EQ(w.lblNumrec->text(), q("000123"));
}

// The tab chain follows the window as the eye reads it, row by row from the
// left, and backwards the same way: from the buttons beside the grid,
// Shift+Tab is back in the grid at once.
TEST_F(Recibos, TabOrderFollowsTheWindowBothWays)
{
    frmRecibos w;
    ASSERT_TRUE(w.carrega());
    start(w);
    // "&Limpa Grade", "&Próximo", "&Gravar" first, "I&nterromper" last.
    const QStringList ordem = {
        q("txtTcob"),        q("txtTipbolbco"), q("cmbSituacao"), q("tdbVencto"), q("tdbRecto"),
        q("tdbHonor"),       q("tdbHonfr"),     q("tdbHoncb"),    q("tdbRefer"),  q("tdgItensView"),
        q("cmdPesqEv"),      q("cmdLgrid"),     q("cmdAdados"),   q("txtObs1"),   q("txtObs2"),
        q("cmdInterromper"), q("cmdcancelar"),  q("cmdPula"),     q("cmdGravaR")};
    // Every control that takes Tab, enabled now or not, from the first field.
    const auto cadeia = [&](bool frente) {
        QStringList nomes;
        QWidget *inicio = w.txtTcob;
        QWidget *x = inicio;
        do {
            if ((x->focusPolicy() & Qt::TabFocus) && !x->focusProxy() && x->isVisibleTo(&w))
                nomes << x->objectName();
            x = frente ? x->nextInFocusChain() : x->previousInFocusChain();
        } while (x != inicio);
        return nomes;
    };
    EXPECT_EQ(cadeia(true), ordem);
    QStringList atras = ordem.mid(1);
    std::reverse(atras.begin(), atras.end());
    atras.prepend(ordem.first());
    EXPECT_EQ(cadeia(false), atras);

    w.cmdLgrid->setFocus();
    QTest::keyClick(w.cmdLgrid, Qt::Key_Backtab);
    EXPECT_TRUE(w.cmdPesqEv->hasFocus());
    QTest::keyClick(w.cmdPesqEv, Qt::Key_Backtab);
    EXPECT_TRUE(w.tdgItens->view()->hasFocus());
    w.txtObs1->setFocus();
    QTest::keyClick(w.txtObs1, Qt::Key_Backtab);
    EXPECT_TRUE(w.cmdAdados->hasFocus());

    // Tab from "&Gravar" goes on to the unit's first open field, never to
    // "I&nterromper"; that one comes last, before "&Limpa Grade" again.
    w.cmdGravaR->setFocus();
    QTest::keyClick(w.cmdGravaR, Qt::Key_Tab);
    EXPECT_TRUE(w.tdbHonfr->hasFocus());
    w.txtObs2->setFocus();
    QTest::keyClick(w.txtObs2, Qt::Key_Tab);
    EXPECT_TRUE(w.cmdInterromper->hasFocus());
    QTest::keyClick(w.cmdInterromper, Qt::Key_Tab);
    EXPECT_TRUE(w.cmdcancelar->hasFocus());
}

// The first Tab from the empty code cell the proposal leaves current ends
// the typing of items: the focus goes to "&Gravar".
TEST_F(Recibos, FirstTabFromTheEmptyCodeAfterAProposalGoesToSave)
{
    frmRecibos w;
    ASSERT_TRUE(w.carrega());
    start(w);
    QTableView *v = w.tdgItens->view();
    ASSERT_TRUE(v->hasFocus());
    ASSERT_EQ(w.tdgItens->currentRow(), 2);
    ASSERT_EQ(w.tdgItens->currentColumn(), int(ItemGrid::Codigo));
    QTest::keyClick(v, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_TRUE(w.cmdGravaR->hasFocus());
}

// Passing through a proposed row, forward and back across its quantity and
// value cells, changes no money: the fee priced by reference (50,00 a unit)
// with no quantity keeps its value, the total stays, and the save keeps the
// row. Only a typed quantity prices it.
TEST_F(Recibos, PassingThroughARowChangesNoMoney)
{
    base->exec(q("UPDATE Eventos SET valor = 500000 WHERE codigo = '005'"));
    frmRecibos w;
    ASSERT_TRUE(w.carrega());
    start(w);
    ItemGrid *g = w.tdgItens;
    ASSERT_EQ(g->itens()[1],
              (QStringList{q("005"), q("Fundo de Reserva"), q(""), q(" "), q("20,00")}));
    ASSERT_EQ(w.lblTotal->text(), q("R$ 370,00"));
    ui::ScriptedResponder boxes;
    QTableView *v = g->view();
    v->setFocus();
    g->setCurrentCell(1, ItemGrid::Codigo);
    // Forward to "Valor", back to "Compl." and forward again: three passes
    // over "Ref.".
    for (const auto &[tecla, celula] : {std::pair{Qt::Key_Tab, ItemGrid::Descricao},
                                        {Qt::Key_Tab, ItemGrid::Complemento},
                                        {Qt::Key_Tab, ItemGrid::Quantidade},
                                        {Qt::Key_Tab, ItemGrid::Valor},
                                        {Qt::Key_Backtab, ItemGrid::Quantidade},
                                        {Qt::Key_Backtab, ItemGrid::Complemento},
                                        {Qt::Key_Tab, ItemGrid::Quantidade},
                                        {Qt::Key_Tab, ItemGrid::Valor}}) {
        QTest::keyClick(v, tecla);
        QApplication::processEvents();
        ASSERT_EQ(g->currentRow(), 1);
        ASSERT_EQ(g->currentColumn(), int(celula));
        EXPECT_EQ(g->itens()[1],
                  (QStringList{q("005"), q("Fundo de Reserva"), q(""), q(" "), q("20,00")}));
        EXPECT_EQ(w.lblTotal->text(), q("R$ 370,00"));
    }
    EXPECT_TRUE(boxes.shown().isEmpty());
    w.cmdGravaR->click();
    const auto r = receipt(q("000121"));
    ASSERT_TRUE(r);
    EXPECT_EQ(itemSlots(*r).mid(0, 3),
              (QStringList{q("001|Fev/2024|0|350,00"), q("005|0|0|20,00"), {}}));
    EXPECT_EQ(r->money(q("vtotal")), m("370"));

    // On the next unit's proposal a quantity typed does price the row.
    ASSERT_EQ(w.lblCodEmpr->text(), q("010102"));
    type(g, 1, ItemGrid::Codigo, q("005"));
    type(g, 1, ItemGrid::Quantidade, q("2"));
    EXPECT_EQ(g->celula(1, ItemGrid::Valor), q("100,00"));
}

TEST_F(Recibos, RectificationChangesOneItemAndKeepsTheOthers)
{
    base->execRaw(q(
        "UPDATE Parametros SET fretit = 1;"
        "INSERT INTO Recibos (codigo, codap, nemis, demis, dvencto, Tipcob, Tipbolbco, situacao, "
        "nrbco, obs1, obs2, "
        "item0, comp0, refer0, valor0, item1, comp1, refer1, valor1, item2, comp2, refer2, valor2, "
        "item3, comp3, refer3, valor3, item4, comp4, refer4, valor4, item5, comp5, refer5, valor5, "
        "item6, comp6, refer6, valor6, vtotal) VALUES "
        "('000050', '010101', '1', '2024-01-02', '2024-01-10', '2', '', 'A', '', 'Obs um', "
        "'Obs dois', '001', 'Jan/2024', 0, 3500000, '005', 'Jan', 0, 200000, '010', '', 0, 0, "
        "'010', 'Jan', 2, 50000, '001', 'ajuste', 0, 10000, '020', '', 0, -50000, "
        "'005', 'x', 0, 10000, 3710000);"));
    frmRecibos w;
    ASSERT_TRUE(w.carrega());
    ui::ModalScript modal({on<frmPesqRec>([](frmPesqRec *d) {
        QTableView *v = d->tdbPesq->view();
        const QRect r = v->visualRect(v->model()->index(0, 0));
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, r.center());
    })});
    // The picker opens as the window first shows; the window is active again after it.
    w.resize(900, 620);
    w.show();
    QApplication::processEvents();
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_EQ(w.lblNumrec->text(), q("000050"));
    EXPECT_EQ(w.lblCliente->text(), q("Carla Souza"));
    // Every slot with a code is loaded, also after the zero-valued one.
    ASSERT_EQ(w.tdgItens->linhas(), 7);
    EXPECT_EQ(w.tdgItens->celula(3, ItemGrid::Descricao), q("Consumo de Água"));
    type(w.tdgItens, 0, ItemGrid::Valor, q("360"));
    ui::ScriptedResponder boxes;
    w.cmdGravaR->click(); // Ajusta_Grade drops the zero-valued row
    const auto r = receipt(q("000050"));
    EXPECT_EQ(itemSlots(*r),
              (QStringList{q("001|Jan/2024|0|360,00"), q("005|Jan|0|20,00"), q("010|Jan|2|5,00"),
                           q("001|ajuste|0|1,00"), q("020|0|0|-5,00"), q("005|x|0|1,00"),
                           q(" | |0|0,00"), q(" | |0|0,00"), q(" | |0|0,00"), q(" | |0|0,00")}));
    EXPECT_EQ(r->money(q("vtoth")), m("382"));
    EXPECT_EQ(r->money(q("vtotr")), m("5"));
    EXPECT_EQ(r->money(q("vtotd")), m("-5"));
    EXPECT_EQ(r->money(q("vtotal")), m("382"));
    EXPECT_EQ(r->text(q("obs1")), q("Obs um"));
    EXPECT_EQ(base->scalar(q("SELECT fnreci FROM Parametros")).toString(), q("000120"));
    EXPECT_EQ(base->scalar(q("SELECT nrecibo FROM Aptos WHERE codigo = '010101'")).toString(),
              q("000000"));
    // The next receipt is asked for; declining ends the run.
    EXPECT_EQ(modal.shownCount(), 2);
    EXPECT_TRUE(w.encerrada());
    QApplication::processEvents();
    EXPECT_EQ(voltas, 1);
}

TEST_F(Recibos, RectificationNeverWritesOverAnotherStationsChange)
{
    const char *baixa = "UPDATE Recibos SET situacao = 'B', drecbto = '2024-01-20', "
                        "Usubx = 'ANA' WHERE codigo = '000050'";
    const char *exclui = "DELETE FROM Recibos WHERE codigo = '000050'";
    const struct
    {
        const char *meanwhile; // another station's statement
        bool whileListed;      // while the list is up, else while the receipt is on screen
        QString told;
        bool pickedAgain; // else the stored receipt is shown again
    } cases[] = {
        {baixa, false,
         billing::msg::reciboAlteradoEmOutra(q("baixado em 20/01/2024 por ANA"), false), true},
        {"UPDATE Recibos SET valor1 = 300000, vtotal = 3800000 WHERE codigo = '000050'", false,
         billing::msg::reciboAlteradoEmOutra(q("dados ou itens mudaram")), false},
        // Neither the state nor the total moves: a new due date, an item
        // changed for another of the same amount.
        {"UPDATE Recibos SET dvencto = '2024-01-25' WHERE codigo = '000050'", false,
         billing::msg::reciboAlteradoEmOutra(q("dados ou itens mudaram")), false},
        {"UPDATE Recibos SET item1 = '010', comp1 = 'Fev' WHERE codigo = '000050'", false,
         billing::msg::reciboAlteradoEmOutra(q("dados ou itens mudaram")), false},
        {exclui, false, q("Este registro não está mais cadastrado, nada foi gravado !"), true},
        {baixa, true, billing::msg::reciboForaDaLista(q("000050"), true), true},
        {exclui, true, billing::msg::reciboForaDaLista(q("000050"), false), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.meanwhile) + (c.whileListed ? " (listed)" : ""));
        base->execRaw(q("UPDATE Parametros SET fretit = 1; DELETE FROM Recibos;"
                        "INSERT INTO Recibos (codigo, codap, nemis, demis, dvencto, Tipcob, "
                        "situacao, item0, comp0, refer0, valor0, item1, comp1, refer1, valor1, "
                        "vtotal) VALUES ('000050', '010101', '1', '2024-01-02', '2024-01-10', "
                        "'2', 'A', '001', 'Jan/2024', 0, 3500000, '005', 'Jan', 0, 200000, "
                        "3700000), ('000051', '010102', '1', '2024-01-02', '2024-01-10', '1', "
                        "'A', '001', 'Jan/2024', 0, 1000000, NULL, NULL, NULL, NULL, 1000000);"));
        frmRecibos w;
        ASSERT_TRUE(w.carrega());
        ui::ModalScript modal({on<frmPesqRec>([&](frmPesqRec *d) {
                                   if (c.whileListed)
                                       base->exec(q(c.meanwhile));
                                   QTableView *v = d->tdbPesq->view();
                                   const QRect r = v->visualRect(v->model()->index(0, 0));
                                   QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, r.center());
                                   QTest::mouseDClick(v->viewport(), Qt::LeftButton, {},
                                                      r.center());
                               }),
                               [](QDialog *d) { d->reject(); }});
        ui::ScriptedResponder boxes;
        w.resize(900, 620);
        w.show();
        QApplication::processEvents();
        std::optional<db::Row> outra = receipt(q("000050"));
        QString mostrado;
        if (!c.whileListed) {
            w.activateWindow();
            QApplication::setActiveWindow(&w);
            ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
            ASSERT_EQ(w.lblNumrec->text(), q("000050"));
            mostrado = w.tdgItens->celula(1, ItemGrid::Valor);
            type(w.tdgItens, 0, ItemGrid::Valor, q("360"));
            base->exec(q(c.meanwhile));
            outra = receipt(q("000050"));
            w.cmdGravaR->click();
        }
        EXPECT_EQ(boxes.texts(), QStringList{c.told});
        // What the other station stored stays as it stored it.
        const auto agora = receipt(q("000050"));
        ASSERT_EQ(agora.has_value(), outra.has_value());
        if (agora) {
            EXPECT_EQ(db::changedColumns(*outra, *agora), QStringList());
        }
        if (c.pickedAgain) {
            EXPECT_EQ(modal.shownCount(), 2);
            EXPECT_TRUE(w.encerrada());
        } else {
            // The stored receipt is on screen, to be rectified from it.
            EXPECT_EQ(modal.shownCount(), 1);
            EXPECT_EQ(w.lblNumrec->text(), q("000050"));
            EXPECT_EQ(w.tdgItens->celula(0, ItemGrid::Valor), q("350,00"));
            EXPECT_EQ(mostrado, q("20,00"));
            EXPECT_EQ(w.tdbVencto->date(), outra->date(q("dvencto")));
            EXPECT_EQ(w.tdgItens->celula(1, ItemGrid::Codigo), outra->text(q("item1")));
            EXPECT_EQ(w.tdgItens->celula(1, ItemGrid::Complemento), outra->text(q("comp1")));
            EXPECT_EQ(ItemGrid::valorDe(w.tdgItens->celula(1, ItemGrid::Valor)),
                      outra->money(q("valor1")));
        }
        w.close();
        QApplication::processEvents();
    }
}

TEST_F(Recibos, SelectiveRunThroughTheUnitPicker)
{
    base->exec(q("UPDATE Parametros SET fordem = 'S'"));
    QStringList secondList;
    ui::ModalScript modal;
    modal.push(on<frmPesqRecSel>([](frmPesqRecSel *d) {
        d->cmbColuna->setCurrentIndex(frmPesqRecSel::Proprietario);
        d->txtPesq->setText(q("Alb"));
        d->cmdPesquisar->click();
        d->cmdOk->click();
    }));
    modal.push(on<frmPesqRecSel>([&secondList](frmPesqRecSel *d) {
        secondList = column(d->tdbPesq, 0);
        d->cmdCancela->click();
    }));
    frmRecibos w;
    ASSERT_TRUE(w.carrega());
    start(w);
    EXPECT_EQ(w.lblCodEmpr->text(), q("010102"));
    ui::ScriptedResponder boxes;
    w.cmdGravaR->click();
    EXPECT_TRUE(receipt(q("000121")));
    // The unit just issued has left the picker's list.
    EXPECT_EQ(secondList, QStringList{q("010101")});
    EXPECT_TRUE(w.encerrada());
    QApplication::processEvents();
    EXPECT_EQ(voltas, 1);
}

TEST_F(Recibos, RunWithNothingLeftToIssue)
{
    base->exec(q("UPDATE Aptos SET nemis = '1', demis = '2024-02-01'"));
    frmRecibos w;
    ui::ScriptedResponder boxes;
    EXPECT_FALSE(w.carrega());
    EXPECT_EQ(boxes.texts(), QStringList{billing::msg::TodosImpressos});
    EXPECT_EQ(boxes.shown().at(0).title, q("Atenção !"));
    QApplication::processEvents();
    EXPECT_EQ(voltas, 1);
}

TEST_F(Recibos, ChangeOfTheUnitsDataIsStoredAndRebuildsTheProposal)
{
    frmRecibos w;
    ASSERT_TRUE(w.carrega());
    start(w);
    w.cmdAdados->click();
    EXPECT_FALSE(w.cmdGravaR->isEnabled());
    EXPECT_TRUE(w.txtTcob->hasFocus());
    w.txtTcob->setText(q("3"));
    w.cmbSituacao->setCurrentText(q("1"));
    w.tdbVencto->setDate(QDate(2024, 2, 15));
    w.tdbHonor->setMoney(m("300"));
    w.tdbRefer->setValue(2);
    w.tdbRefer->setFocus();
    QTest::keyClick(w.tdbRefer, Qt::Key_Return); // leaving "Referência" ends the change
    QApplication::processEvents();
    const auto apto = base->first(q("SELECT * FROM Aptos WHERE codigo = '010101'"));
    EXPECT_EQ(apto->text(q("diavcto")), q("15"));
    EXPECT_EQ(apto->text(q("tipcob")), q("3"));
    EXPECT_EQ(apto->text(q("situ")), q("1"));
    EXPECT_EQ(apto->money(q("honor")), m("300"));
    EXPECT_TRUE(w.cmdGravaR->isEnabled());
    // Group "1" has no reference value here: 2 × 0.
    EXPECT_EQ(w.tdgItens->celula(0, ItemGrid::Quantidade), q("2"));
    EXPECT_EQ(w.tdgItens->celula(0, ItemGrid::Valor), q("0,00"));
}

TEST(ReciboManual, SituationShownAndStored)
{
    const struct
    {
        const char *stored, *shown, *written;
    } cases[] = {{"A", "Ativo", "A"}, {"", "Ativo", "A"}, {"I", "Inativo", "I"}, {"2", "2", "2"}};
    for (const auto &c : cases) {
        EXPECT_EQ(billing::situacaoMostrada(q(c.stored)), q(c.shown));
        EXPECT_EQ(billing::situacaoGravada(q(c.shown)), q(c.written));
    }
}

// A negative total saves; an item whose event was deleted after it was typed
// is stored and counts in the total only.
TEST_F(Recibos, NegativeTotalAndItemOfADeletedEvent)
{
    frmRecibos w;
    ASSERT_TRUE(w.carrega());
    start(w);
    ui::ScriptedResponder boxes;
    type(w.tdgItens, 2, ItemGrid::Codigo, q("020"));
    type(w.tdgItens, 2, ItemGrid::Valor, q("-400"));
    type(w.tdgItens, 3, ItemGrid::Codigo, q("010"));
    type(w.tdgItens, 3, ItemGrid::Quantidade, q("2"));
    base->exec(q("DELETE FROM Eventos WHERE codigo = '010'"));
    w.cmdGravaR->click();
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join(u'|').toStdString();
    const auto r = receipt(q("000121"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->text(q("item3")), q("010"));
    EXPECT_EQ(r->money(q("vtoth")), m("370"));
    EXPECT_EQ(r->money(q("vtotr")), Money());
    EXPECT_EQ(r->money(q("vtotd")), m("-400"));
    EXPECT_EQ(r->money(q("vtotal")), m("-25"));
}

// A receipt without payment place is refused and nothing is written.
TEST_F(Recibos, SaveRefusedWithoutPaymentPlace)
{
    frmRecibos w;
    ASSERT_TRUE(w.carrega());
    start(w);
    ui::ModalScript modal;
    QStringList rows;
    modal.push(errorList(rows));
    w.txtTcob->clear();
    w.cmdGravaR->click();
    EXPECT_EQ(rows, QStringList{q("1|Erro Fatal|Todo registro deve ter um local de cobrança !")});
    EXPECT_TRUE(gTemErro);
    EXPECT_FALSE(receipt(q("000121")));
}

// Tab and Shift+Tab stop at the same cells of the grid: with a proposal
// shown, Tab comes in at the blank row's code and ends the items there, as
// often as the operator comes round again; Shift+Tab from the control after
// the grid comes in at that code and leaves from it for the control before.
TEST_F(Recibos, TabAndShiftTabStopAtTheSameCellsOfTheGrid)
{
    frmRecibos w;
    ASSERT_TRUE(w.carrega());
    start(w);
    QTableView *v = w.tdgItens->view();
    ASSERT_EQ(w.tdgItens->linhas(), 2);
    const auto where = [&] {
        QWidget *f = QApplication::focusWidget();
        if (f && (f == v || v->isAncestorOf(f)))
            return QStringLiteral("grade(%1,%2)")
                .arg(w.tdgItens->currentRow())
                .arg(w.tdgItens->currentColumn());
        return f ? f->objectName() : QStringLiteral("(nenhum)");
    };
    const auto press = [&](Qt::Key key) {
        QTest::keyClick(QApplication::focusWidget(), key,
                        key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        QApplication::processEvents();
        QApplication::processEvents();
        return where();
    };
    ui::ScriptedResponder boxes;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        w.tdbHoncb->setFocus();
        EXPECT_EQ(press(Qt::Key_Tab), q("grade(2,0)"));
        EXPECT_EQ(press(Qt::Key_Tab), q("cmdGravaR"));
    }
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        w.cmdPesqEv->setFocus();
        EXPECT_EQ(press(Qt::Key_Backtab), q("grade(2,0)"));
        EXPECT_EQ(press(Qt::Key_Backtab), q("tdbHoncb"));
    }
    EXPECT_TRUE(boxes.shown().isEmpty()) << boxes.texts().join(u'|').toStdString();
}

// The receipt, unit and event pickers: what each lists, picking, searching a
// column and cancelling.

#include "billing/ReceiptPicker.h"
#include "billing/frmPesqEv.h"
#include "billing/frmPesqRec.h"
#include "billing/frmPesqRecSel.h"
#include "support/StatementLog.h"
#include "units/RegisterWindowFixture.h"

#include <QComboBox>

using qvtest::q;
using ui::Answer;

namespace {
class Pickers : public qvtest::RegisterWindowTest
{
protected:
    void SetUp() override
    {
        RegisterWindowTest::SetUp();
        base->execRaw(
            q("INSERT INTO Aptos (codigo, nome, situ, nemis, demis, nrecibo) VALUES "
              "('010101', 'Carla Souza', 'A', '1', '2024-01-02', '000011'), "
              "('010102', 'Alberto Lima', 'A', '2', '2024-02-01', '000012'), "
              "('020201', 'Dora Matos', '1', '1', '2024-01-02', '000013');"
              "INSERT INTO Recibos (codigo, codap, demis, dvencto, drecbto, Tipcob, situacao, "
              "nrbco, vtotal) VALUES "
              "('000013', '020201', '2024-01-02', '2024-01-10', NULL, '1', 'A', '', 1500000), "
              "('000011', '010101', '2024-01-02', '2024-01-10', NULL, '2', 'A', '', 3505000), "
              "('000012', '999999', '2024-01-02', '2024-01-10', NULL, '1', 'A', '', 1000000), "
              "('000009', '010101', '2023-12-02', '2023-12-10', '2023-12-09', '1', 'B', '', 100);"
              "INSERT INTO Eventos (codigo, nome, tipo, ir, refer, valor) VALUES "
              "('010', 'Consumo de Água', 'R', 0, 1, 32500), ('001', 'Taxa Condominial', 'H', 0, "
              "0, 0), "
              "('005', 'Fundo de Reserva', 'H', 0, 0, 0);"));
    }
    static void doubleClick(ui::SortableList *list, int row)
    {
        QTableView *v = list->view();
        const QRect r = v->visualRect(v->model()->index(row, 0));
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, r.center());
        QApplication::processEvents();
    }
    static db::Query unidades()
    {
        return {q("SELECT codigo, nome, nrecibo, nemis, demis FROM Aptos WHERE situ <> ? "
                  "ORDER BY nome"),
                {q("I")}};
    }
};

template <class D> ui::ModalScript::Step on(std::function<void(D *)> f)
{
    return [f](QDialog *d) { f(qobject_cast<D *>(d)); };
}
} // namespace

TEST_F(Pickers, ReceiptPickerListsOwnersAndTotalAndPicksByDoubleClick)
{
    gTituloPesquisa = q("Recibos em Aberto");
    QStringList owners;
    QString total, caption;
    ui::ModalScript modal({on<frmPesqRec>([&](frmPesqRec *d) {
        caption = d->lblLista->text();
        owners = column(d->tdbPesq, frmPesqRec::Proprietario);
        total = d->lblTotal->text();
        // A search by owner sorts by it and lands on the row.
        d->cmbColuna->setCurrentIndex(frmPesqRec::Proprietario);
        d->txtPesq->setText(q("dora"));
        d->cmdPesquisar->click();
        ASSERT_EQ(d->tdbPesq->cell(d->tdbPesq->currentRow(), 0), q("000013"));
        doubleClick(d->tdbPesq, d->tdbPesq->currentRow());
    })});
    frmPesqRec::mostra(frmPesqRec::recibosEmAberto());
    EXPECT_EQ(caption, q("Recibos em Aberto"));
    // In receipt-number order; a receipt whose unit is gone has no owner.
    EXPECT_EQ(owners, (QStringList{q("Carla Souza"), QString(), q("Dora Matos")}));
    EXPECT_EQ(total, q("R$ 600,50"));
    EXPECT_FALSE(gCancela);
    EXPECT_EQ(gChave.toString(), q("000013"));
}

// Tab walks every control of the receipt picker, both ways, the list
// included: it leaves the list at once (inside it Tab would only move an
// unseen cell along the selected row), so the focus is always where it shows.
TEST_F(Pickers, TabWalksEveryControlOfTheReceiptPicker)
{
    QStringList frente, tras;
    ui::ModalScript modal({on<frmPesqRec>([&](frmPesqRec *d) {
        QApplication::setActiveWindow(d);
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
        const auto nome = [d] {
            QWidget *f = QApplication::focusWidget();
            return f == d->tdbPesq->view() ? q("tdbPesq") : f ? f->objectName() : QString();
        };
        // The list's current row is drawn in the highlight colour only while
        // the list has the focus.
        const auto realce = [d] {
            return d->tdbPesq->view()->palette().color(QPalette::Active, QPalette::Highlight);
        };
        const QColor destaque =
            QApplication::palette().color(QPalette::Active, QPalette::Highlight);
        d->tdbPesq->setFocus();
        EXPECT_EQ(realce(), destaque);
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            frente << nome();
            EXPECT_EQ(realce() == destaque, i == 4) << i;
        }
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
            tras << nome();
        }
        d->reject();
    })});
    frmPesqRec::mostra(frmPesqRec::recibosEmAberto());
    gCancela = false;
    EXPECT_EQ(frente, (QStringList{q("txtPesq"), q("cmbColuna"), q("cmdPesquisar"), q("cmdOk"),
                                   q("tdbPesq")}));
    EXPECT_EQ(tras, (QStringList{q("cmdOk"), q("cmdPesquisar"), q("cmbColuna"), q("txtPesq"),
                                 q("tdbPesq")}));
}

TEST_F(Pickers, ReceiptPickerOkIsACancellationAndAnEmptyListIsTold)
{
    gChave = q("antes");
    ui::ModalScript modal({on<frmPesqRec>([&](frmPesqRec *d) {
        d->cmbColuna->setCurrentIndex(frmPesqRec::Valor);
        d->txtPesq->setText(q("100,00"));
        d->cmdPesquisar->click();
        EXPECT_EQ(d->tdbPesq->cell(d->tdbPesq->currentRow(), 0), q("000012"));
        d->cmdOk->click();
    })});
    frmPesqRec::mostra(frmPesqRec::recibosEmAberto());
    EXPECT_TRUE(gCancela);
    EXPECT_EQ(gChave.toString(), q("antes"));

    gCancela = false;
    base->exec(q("UPDATE Recibos SET situacao = 'B'"));
    ui::ScriptedResponder boxes;
    frmPesqRec::mostra(frmPesqRec::recibosEmAberto());
    EXPECT_EQ(boxes.texts(), QStringList{billing::msg::SemRecibos});
    EXPECT_EQ(boxes.shown().at(0).title, q("Quintavela"));
    EXPECT_EQ(modal.shownCount(), 1);
    EXPECT_TRUE(gCancela);
}

// A date is searched as the list shows it and as an operator types it.
TEST_F(Pickers, ReceiptPickerFindsADateTypedEitherWay)
{
    base->exec(q("UPDATE Recibos SET dvencto = '2024-02-05' WHERE codigo = '000012'"));
    QStringList found;
    ui::ModalScript modal({on<frmPesqRec>([&](frmPesqRec *d) {
        d->cmbColuna->setCurrentIndex(frmPesqRec::Vencto);
        for (const char *typed : {"05/02/2024", "05/02/24", "5/2/2024", " 5/2/24 ", "06/02/24"}) {
            d->tdbPesq->setCurrentRow(0);
            d->txtPesq->setText(q(typed));
            d->cmdPesquisar->click();
            found << d->tdbPesq->cell(d->tdbPesq->currentRow(), 0);
        }
        d->cmdOk->click();
    })});
    frmPesqRec::mostra(frmPesqRec::recibosEmAberto());
    // The last date is on no receipt: the row stays where it was (the first).
    EXPECT_EQ(found,
              (QStringList{q("000012"), q("000012"), q("000012"), q("000012"), found.value(4)}));
    EXPECT_NE(found.value(4), q("000012"));
}

TEST_F(Pickers, UnitPickerStartsByCodeSearchesAndChooses)
{
    gTituloPesquisa = q("Selecione o Apartamento Desejado");
    QStringList codes;
    ui::ModalScript modal({on<frmPesqRecSel>([&](frmPesqRecSel *d) {
        codes = column(d->tdbPesq, frmPesqRecSel::Apto);
        EXPECT_EQ(d->lblLista->text(), gTituloPesquisa);
        // OK on a search box left empty searches nothing and stays open.
        d->tdbPesq->setCurrentRow(-1);
        d->cmdOk->click();
        EXPECT_TRUE(d->isVisible());
        d->cmbColuna->setCurrentIndex(frmPesqRecSel::NrEmi);
        d->txtPesq->setText(q("2"));
        d->cmdPesquisar->click();
        d->cmdOk->click();
    })});
    frmPesqRecSel::mostra(unidades());
    EXPECT_EQ(codes, (QStringList{q("010101"), q("010102"), q("020201")}));
    EXPECT_FALSE(gCancela);
    EXPECT_EQ(gChave.toString(), q("010102"));
}

TEST_F(Pickers, UnitPickerCancelAndEmptyList)
{
    ui::ModalScript modal(
        {on<frmPesqRecSel>([](frmPesqRecSel *d) { QTest::keyClick(d, Qt::Key_Escape); })});
    frmPesqRecSel::mostra(unidades());
    EXPECT_TRUE(gCancela);

    gCancela = false;
    ui::ScriptedResponder boxes;
    frmPesqRecSel::mostra(
        {q("SELECT codigo, nome, nrecibo, nemis, demis FROM Aptos WHERE situ = ?"), {q("3")}});
    EXPECT_EQ(boxes.texts(), QStringList{billing::msg::SemRegistros});
    EXPECT_TRUE(gCancela);
    EXPECT_EQ(modal.shownCount(), 1);
}

TEST_F(Pickers, EventPickerSearchesByCodeAndValue)
{
    gTituloPesquisa = q("Pesquisa de Eventos");
    ui::ModalScript modal;
    modal.push(on<frmPesqEv>([](frmPesqEv *d) {
        d->cmbColuna->setEditText(q("Código"));
        d->txtPesq->setText(q("005"));
        d->cmdPesquisar->click();
        EXPECT_TRUE(d->cmdOk->hasFocus() || !d->isActiveWindow());
        d->cmdOk->click();
    }));
    frmPesqEv::mostra();
    EXPECT_FALSE(gCancela);
    EXPECT_EQ(gChave.toString(), q("005"));

    modal.push(on<frmPesqEv>([](frmPesqEv *d) {
        d->cmbColuna->setEditText(q("Valor"));
        d->ordenaPelaCaixa();
        EXPECT_EQ(d->tdbEventos->cell(2, 0), q("010")); // by value, ascending
        d->txtPesq->setText(q("3,25"));
        d->cmdPesquisar->click();
        doubleClick(d->tdbEventos, d->tdbEventos->currentRow());
    }));
    frmPesqEv::mostra();
    EXPECT_EQ(gChave.toString(), q("010"));

    // Only blanks: nothing is searched; the close box is a cancellation.
    modal.push(on<frmPesqEv>([](frmPesqEv *d) {
        d->cmbColuna->setEditText(q("Evento"));
        d->txtPesq->setText(q("   "));
        d->cmdPesquisar->click();
        d->close();
    }));
    frmPesqEv::mostra();
    EXPECT_TRUE(gCancela);
}

TEST_F(Pickers, EventPickerWithNoEvents)
{
    base->exec(q("DELETE FROM Eventos"));
    ui::ScriptedResponder boxes;
    frmPesqEv::mostra();
    EXPECT_EQ(boxes.texts(), QStringList{billing::msg::SemEventos});
    EXPECT_TRUE(gCancela);
}

// The receipts and their owners come in one statement of the columns the list
// shows, however many receipts there are; the settled one is not read.
TEST_F(Pickers, ReceiptPickerReadsItsRowsAndOwnersInOneStatement)
{
    qvtest::StatementLog log;
    QStringList owners;
    ui::ModalScript modal({on<frmPesqRec>([&](frmPesqRec *d) {
        owners = column(d->tdbPesq, frmPesqRec::Proprietario);
        d->cmdOk->click();
    })});
    frmPesqRec::mostra(frmPesqRec::recibosEmAberto());
    EXPECT_EQ(owners, (QStringList{q("Carla Souza"), QString(), q("Dora Matos")}));
    const QStringList reads = log.matching(q("recibos|aptos"));
    ASSERT_EQ(reads.size(), 1) << reads.join(u'\n').toStdString();
    EXPECT_FALSE(reads.first().contains(u'*')) << reads.first().toStdString();
    EXPECT_TRUE(reads.first().contains(q("JOIN Aptos"), Qt::CaseInsensitive));
}

// The open receipts are found through the index on their state, already in
// number order: neither every receipt read nor the list sorted again.
TEST_F(Pickers, OpenReceiptsAreReadThroughTheStateIndexInNumberOrder)
{
    const billing::ReceiptSelection s = billing::pickerList(billing::ReceiptFilter::openReceipts());
    QStringList plan;
    for (const db::Row &r : base->query(q("EXPLAIN QUERY PLAN ") + s.where, s.params))
        plan << r.text(q("detail"));
    const QString text = plan.join(u'\n');
    EXPECT_TRUE(text.contains(q("INDEX Recibos_situacao"))) << text.toStdString();
    EXPECT_FALSE(text.contains(q("TEMP B-TREE"))) << text.toStdString();
}

// A search that finds nothing leaves the list on the receipt it was on (the
// rows sorted by the search column first), whatever the column's kind.
TEST_F(Pickers, ReceiptPickerSearchWithoutAMatchKeepsTheCurrentReceipt)
{
    const struct
    {
        int coluna;
        const char *texto;
        QStringList ordem; // after the sort by the column
    } casos[] = {
        {frmPesqRec::Apto, "7", {q("000011"), q("000013"), q("000012")}},
        {frmPesqRec::Vencto, "01/01/2020", {q("000011"), q("000012"), q("000013")}},
        {frmPesqRec::Valor, "1,23", {q("000012"), q("000013"), q("000011")}},
    };
    for (const auto &k : casos) {
        SCOPED_TRACE(k.coluna);
        QStringList ordem;
        QString atual;
        ui::ModalScript modal({on<frmPesqRec>([&](frmPesqRec *d) {
            d->tdbPesq->setCurrentRow(2); // 000013, in number order
            d->cmbColuna->setCurrentIndex(k.coluna);
            d->txtPesq->setText(q(k.texto));
            d->cmdPesquisar->click();
            ordem = column(d->tdbPesq, frmPesqRec::Recibo);
            const int linha = d->tdbPesq->currentRow();
            atual = linha < 0 ? q("(nenhuma)") : d->tdbPesq->cell(linha, frmPesqRec::Recibo);
            d->cmdOk->click();
        })});
        frmPesqRec::mostra(frmPesqRec::recibosEmAberto());
        EXPECT_EQ(ordem, k.ordem);
        EXPECT_EQ(atual, q("000013"));
    }
}

// The three date columns show two-digit years; they still sort and search by
// the whole date (a receipt of 1999 comes before those of 2024).
TEST_F(Pickers, ReceiptPickerShowsDatesWithTwoDigitYears)
{
    base->exec(q("INSERT INTO Recibos (codigo, codap, demis, dvencto, drecbto, Tipcob, situacao, "
                 "nrbco, vtotal) VALUES ('000014', '010101', '1999-12-02', '1999-12-10', "
                 "'1999-12-09', '1', 'A', '', 100)"));
    QStringList mostradas, ordem;
    QString achado;
    ui::ModalScript modal({on<frmPesqRec>([&](frmPesqRec *d) {
        QAbstractItemModel *m = d->tdbPesq->view()->model();
        for (int c : {frmPesqRec::Emissao, frmPesqRec::Vencto, frmPesqRec::Recbto})
            mostradas << m->data(m->index(3, c)).toString();
        d->tdbPesq->sortBy(frmPesqRec::Emissao, Qt::AscendingOrder);
        ordem = column(d->tdbPesq, frmPesqRec::Recibo);
        d->cmbColuna->setCurrentIndex(frmPesqRec::Vencto);
        d->txtPesq->setText(q("10/12/99"));
        d->cmdPesquisar->click();
        achado = d->tdbPesq->cell(d->tdbPesq->currentRow(), frmPesqRec::Recibo);
        d->cmdOk->click();
    })});
    frmPesqRec::mostra(frmPesqRec::recibosEmAberto());
    EXPECT_EQ(mostradas, (QStringList{q("02/12/99"), q("10/12/99"), q("09/12/99")}));
    EXPECT_EQ(ordem.value(0), q("000014"));
    EXPECT_EQ(achado, q("000014"));
}

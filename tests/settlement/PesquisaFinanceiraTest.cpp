// The financial search (through its window and the receipt search dialog),
// its report with the totals per event, and the receipts sent to a bank.

#include "settlement/PesquisaFinanceira.h"

#include "billing/ReceiptFilterRows.h"
#include "billing/frmPesqRec.h"
#include "platform/db/Database.h"
#include "platform/report/frmRelatorio.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/NumberEdit.h"
#include "platform/ui/PickCombo.h"
#include "platform/ui/SortableList.h"
#include "settlement/frmConBanco.h"
#include "settlement/frmPesqfin.h"
#include "shell/ModGeral.h"
#include "support/CondominioTest.h"
#include "support/StatementLog.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

using billing::FilterField;
using billing::FilterRange;
using billing::ReceiptState;
using namespace settlement;

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

QString q(const char *s)
{
    return QString::fromUtf8(s);
}

QStringList pageTexts(const report::Report &r)
{
    QString error;
    const auto doc = r.layout(&error);
    EXPECT_TRUE(doc) << error.toStdString();
    QStringList out;
    if (doc)
        for (const report::Page &p : doc->pages)
            out << p.texts();
    return out;
}

// Receipts of three units (and one of a unit that is gone) with items of
// events of every type, a code stored as "5" beside "005", a code with no
// event and an emptied slot; two receipts sent to bank 001, one to 237.
struct Financeiro : qvtest::CondominioTest
{
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(abreCondominio({"RFinanc.rpt", "RFinanc2.rpt", "ConBanco.rpt"}));
        gEmpat = 1;
        gNomeEmpat = q("Residencial Aurora");
        c->execRaw(q(
            "INSERT INTO Eventos (codigo, nome, tipo) VALUES ('001', 'Taxa Condominial', 'H'), "
            "('005', 'Taxa d''água', 'R'), ('007', 'Seguro', 'T'), ('009', 'Desconto', 'D');"
            "INSERT INTO Aptos (codigo, nome) VALUES ('010101', 'Ana'), ('010102', 'Bruno'), "
            "('020101', 'Carla');"
            "INSERT INTO Recibos (codigo, codap, demis, dvencto, drecbto, Tipcob, situacao, "
            "vtotal, "
            "nrbco, codbco, demisbco, item0, valor0, item1, valor1, item2, valor2, item3, valor3) "
            "VALUES "
            "('000010', '010101', '2007-03-01', '2007-03-10', NULL, '1', 'A', 1200000, NULL, "
            "'001', '2007-12-01', '001', 1000000, '005', 300000, '009', -100000, ' ', 0),"
            "('000015', '010102', '2007-03-01', '2007-03-10', '2007-03-12', '1', 'B', 1050000, "
            "'123', '001', '2007-12-31', '001', 1000000, '5', 50000, NULL, NULL, NULL, NULL),"
            "('000020', '020101', '2007-04-01', '2007-04-10', NULL, '2', 'A', 1070000, NULL, "
            "'237', "
            "'2007-12-05', '001', 1000000, '007', 50000, '123', 20000, '000', 9990000),"
            "('000030', '999999', '2007-04-01', '2007-04-10', NULL, '2', 'A', 1000000, NULL, NULL, "
            "NULL, '001', 1000000, NULL, NULL, NULL, NULL, NULL, NULL);"));
    }

    void TearDown() override
    {
        if (frmRelatorio *w = frmRelatorio::current())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QStringList eventtot() const
    {
        QStringList out;
        for (const db::Row &r : c->query(q("SELECT * FROM Eventtot ORDER BY rowid")))
            out << r.text(q("codigo")) + u'|' + r.text(q("nome")) + u'|' + r.text(q("tipo")) + u'|'
                       + r.money(q("valortot")).toString();
        return out;
    }
};

} // namespace

TEST_F(Financeiro, SearchListsTheSelectedReceipts)
{
    frmPesqfin w;
    EXPECT_TRUE(w.optA->isChecked());
    EXPECT_TRUE(w.optEpE->isChecked());
    EXPECT_TRUE(w.chkTotal->isChecked());
    EXPECT_EQ(w.cmbOrdem->currentText(), q("Nr.Recibo"));
    auto &l = *w.linhas;

    // What the receipt search dialog lists each time: its numbers and total.
    QStringList listed;
    const auto captura = [&listed](QDialog *d) {
        auto *p = static_cast<frmPesqRec *>(d);
        QStringList codes;
        for (int r = 0; r < p->tdbPesq->rowCount(); ++r)
            codes << p->tdbPesq->cell(r, frmPesqRec::Recibo);
        listed << p->lblLista->text() + u':' + codes.join(u',') + u':' + p->lblTotal->text();
        d->reject();
    };
    ui::ModalScript modal({captura, captura, captura, captura});
    ui::ScriptedResponder boxes;
    // Open receipts, no row.
    w.cmdPesquisar->click();
    // All receipts numbered 10 to 20, typed without zeros.
    w.optT->setChecked(true);
    l.cmbCampo[0]->setCurrentText(q("Nr.Recibo"));
    l.txtDe[0]->setText(q("10"));
    l.txtAt[0]->setText(q("20"));
    w.cmdPesquisar->click();
    // ... whose due date falls in March 2007.
    l.cmbCampo[1]->setCurrentText(q("Data Vencimento"));
    l.tdbDe[1]->setDate(QDate(2007, 3, 1));
    l.tdbAt[1]->setDate(QDate(2007, 3, 31));
    w.cmdPesquisar->click();
    // Settled receipts of 100,00 to 105,00.
    w.optB->setChecked(true);
    l.limpa(0);
    l.limpa(1);
    l.cmbCampo[0]->setCurrentText(q("Valor Líquido"));
    l.tdnDe[0]->setText(q("100,00"));
    l.tdnAt[0]->setText(q("105,00"));
    w.cmdPesquisar->click();
    EXPECT_EQ(listed.size(), 4);
    EXPECT_EQ(listed.value(0).section(u':', 0, 1), q("Recibos Selecionados:000010,000020,000030"));
    EXPECT_EQ(listed.value(1).section(u':', 1, 1), q("000010,000015,000020"));
    EXPECT_EQ(listed.value(2).section(u':', 1, 1), q("000010,000015"));
    EXPECT_TRUE(listed.value(2).section(u':', 2).contains(q("225,00")));
    EXPECT_EQ(listed.value(3).section(u':', 1, 1), q("000015"));
    EXPECT_TRUE(boxes.shown().isEmpty());

    // Nothing found; a date row without its To; a row below an empty one.
    l.tdnDe[0]->setText(q("1.000,00"));
    l.tdnAt[0]->setText(q("2.000,00"));
    w.cmdPesquisar->click();
    l.limpa(0);
    l.cmbCampo[0]->setCurrentText(q("Data Emissão"));
    l.tdbDe[0]->setDate(QDate(2007, 1, 1));
    w.cmdPesquisar->click();
    l.limpa(0);
    l.cmbCampo[2]->setCurrentText(q("Apartamento"));
    w.cmdImprimir->click();
    EXPECT_EQ(boxes.texts(), (QStringList{msg::SemRecibosCondicao, msg::CondicaoIncompleta,
                                          msg::CondicaoIncompleta}));
    EXPECT_EQ(boxes.shown()[0].title, q("Atenção !"));
    EXPECT_EQ(modal.shownCount(), 4);
}

TEST_F(Financeiro, EventTotalsByCode)
{
    billing::ReceiptFilter all;
    all.state = ReceiptState::Todos;
    Totaliza_Eventos(*c, all);
    // In the order first met; "5" and "005" apart, both named after 005; a
    // code without event as "xxxxxxxxx" of type "H"; empty and "000" slots
    // skipped; the receipt of the unit that is gone counts too.
    EXPECT_EQ(eventtot(),
              (QStringList{q("001|Taxa Condominial|H|400,00"), q("005|Taxa d'água|R|30,00"),
                           q("009|Desconto|D|-10,00"), q("5|Taxa d'água|R|5,00"),
                           q("007|Seguro|T|5,00"), q("123|xxxxxxxxx|H|2,00")}));
    // Refilled whole by the next run.
    billing::ReceiptFilter settled;
    settled.state = ReceiptState::Baixados;
    Totaliza_Eventos(*c, settled);
    EXPECT_EQ(eventtot(),
              (QStringList{q("001|Taxa Condominial|H|100,00"), q("5|Taxa d'água|R|5,00")}));
}

TEST_F(Financeiro, ReportWithAndWithoutTotals)
{
    billing::ReceiptFilter open;
    open.state = ReceiptState::Abertos;
    OpcoesFinanceiro o{q("Nr.Recibo"), true, false, q("Abertos de 2007")};
    const auto r = relatorioFinanceiro(*c, open, o);
    ASSERT_TRUE(r);
    const QStringList t = pageTexts(*r);
    // The unit that is gone is not listed, but its items are in the totals.
    EXPECT_TRUE(t.contains(q("000010")));
    EXPECT_FALSE(t.contains(q("000030")));
    EXPECT_TRUE(t.contains(q("Abertos de 2007")));
    EXPECT_TRUE(t.contains(q("Totais por Evento")));
    EXPECT_TRUE(t.contains(q("Taxa d'água")));
    const auto after = [&](const char *label) { return t.value(t.indexOf(q(label)) + 1); };
    EXPECT_EQ(after("Total Líquido"), q("227,00"));
    EXPECT_EQ(after("Taxa Condominial (H)"), q("302,00"));
    EXPECT_EQ(after("Receitas (R)"), q("30,00"));
    EXPECT_EQ(after("Descontos (D)"), q("-10,00"));
    EXPECT_EQ(after("Total dos Eventos"), q("327,00"));

    // Without totals Eventtot is left as it was and no block is printed.
    c->exec(q("DELETE FROM Eventtot"));
    c->exec(q("INSERT INTO Eventtot (codigo, nome, tipo, valortot) VALUES ('x', 'y', 'H', 1)"));
    o.total = false;
    o.ordem = q("Apartamento");
    const QStringList u = pageTexts(*relatorioFinanceiro(*c, open, o));
    EXPECT_FALSE(u.contains(q("Totais por Evento")));
    EXPECT_EQ(c->scalar(q("SELECT count(*) FROM Eventtot")).toInt(), 1);
    // "RFinanc2.rpt": grouped by unit.
    EXPECT_TRUE(u.contains(q("Apto. 010101 - Ana")));
    EXPECT_TRUE(u.contains(q("Total do Apto. 020101")));

    // Model "Valor Total": totals by type only, no line per event.
    o.total = true;
    o.valorTotal = true;
    const QStringList v = pageTexts(*relatorioFinanceiro(*c, open, o));
    EXPECT_TRUE(v.contains(q("Total dos Eventos")));
    EXPECT_FALSE(v.contains(q("Taxa d'água")));

    billing::ReceiptFilter none;
    none.ranges = {FilterRange::text(FilterField::Apartamento, q("999999"), q("999999"))};
    EXPECT_FALSE(relatorioFinanceiro(*c, none, o));
}

// Event totals that go on to another page are headed there by their own
// columns, not by the receipts' ones; receipts that go on are headed by theirs.
TEST_F(Financeiro, ContinuedBlocksKeepTheirOwnHeadings)
{
    QString sql;
    for (int r = 0; r < 40; ++r) {
        const QString codigo = QStringLiteral("%1").arg(100 + r, 6, 10, QChar(u'0'));
        sql += QStringLiteral("INSERT INTO Eventos (codigo, nome, tipo) VALUES ('%1', 'Evento "
                              "%1', 'R');")
                   .arg(200 + r);
        sql += QStringLiteral("INSERT INTO Recibos (codigo, codap, demis, dvencto, situacao, "
                              "vtotal, item0, valor0) VALUES ('%1', '010101', '2007-05-01', "
                              "'2007-05-10', 'A', 10000, '%2', 10000);")
                   .arg(codigo)
                   .arg(200 + r);
    }
    c->execRaw(sql);
    for (const char *ordem : {"Nr.Recibo", "Apartamento"}) {
        SCOPED_TRACE(ordem);
        billing::ReceiptFilter open;
        open.state = ReceiptState::Abertos;
        const OpcoesFinanceiro o{q(ordem), true, false, q("Abertos")};
        const auto r = relatorioFinanceiro(*c, open, o);
        ASSERT_TRUE(r);
        QString error;
        const auto doc = r->layout(&error);
        ASSERT_TRUE(doc) << error.toStdString();
        ASSERT_GE(doc->pages.size(), 3);
        const QRegularExpression numero(q("^0001[0-3][0-9]$")), evento(q("^Evento 2[0-3][0-9]$"));
        int soEventos = 0;
        for (int i = 0; i < doc->pages.size(); ++i) {
            const QStringList t = doc->pages[i].texts();
            const bool recibos = !t.filter(numero).isEmpty();
            const bool eventos = !t.filter(evento).isEmpty();
            // Each block's heading on every page its rows are on, and only there.
            EXPECT_EQ(t.contains(q("Proprietário")), recibos) << i;
            EXPECT_EQ(t.contains(q("Descrição")), eventos) << i;
            soEventos += eventos && !recibos;
        }
        EXPECT_GE(soEventos, 1);
    }
}

// The report's reads (and the totals it rebuilds) see one state of the file:
// they run inside one transaction, a write one only when the totals are
// rebuilt; each list of receipts is one statement.
TEST_F(Financeiro, ReportReadsInsideOneTransaction)
{
    billing::ReceiptFilter open;
    open.state = ReceiptState::Abertos;
    for (const bool total : {true, false}) {
        SCOPED_TRACE(total);
        qvtest::StatementLog log;
        db::Connection own(gConexao);
        log.clear();
        OpcoesFinanceiro o{q("Nr.Recibo"), total, false, QString()};
        ASSERT_TRUE(relatorioFinanceiro(own, open, o));
        const QStringList run = log.statements();
        ASSERT_GE(run.size(), 2);
        EXPECT_EQ(run.first(), total ? q("BEGIN IMMEDIATE") : q("BEGIN"));
        EXPECT_EQ(run.last(), total ? q("COMMIT") : q("ROLLBACK"));
        EXPECT_EQ(run.filter(q("BEGIN")).size(), 1);
        EXPECT_EQ(log.matching(q("FROM Recibos")).size(), total ? 2 : 1);
        EXPECT_TRUE(log.matching(q("SELECT \\*")).isEmpty());
    }
}

TEST_F(Financeiro, ReceiptsSentToABank)
{
    const auto listed = [&](const SelecaoBanco &s) {
        QStringList codes;
        if (const auto r = relatorioBanco(*c, s, q("Conta Condomínios por Banco")))
            for (const QString &t : pageTexts(*r))
                if (t.size() == 6 && t.startsWith(q("0000")))
                    codes << t;
        return codes;
    };
    EXPECT_EQ(listed({q("001"), {}, {}, ReceiptState::Todos}),
              (QStringList{q("000010"), q("000015")}));
    EXPECT_EQ(listed({q("001"), {}, {}, ReceiptState::Abertos}), QStringList{q("000010")});
    EXPECT_EQ(listed({q("1"), {}, {}, ReceiptState::Todos}), QStringList{});
    // Both ends of the period count; one date alone is no period.
    EXPECT_EQ(listed({q("001"), QDate(2007, 12, 31), QDate(2007, 12, 31), ReceiptState::Todos}),
              QStringList{q("000015")});
    EXPECT_EQ(listed({q("001"), QDate(2007, 12, 31), {}, ReceiptState::Todos}),
              (QStringList{q("000010"), q("000015")}));
    EXPECT_EQ(listed({q("237"), {}, {}, ReceiptState::Baixados}), QStringList{});

    frmConBanco w;
    EXPECT_EQ(w.txtTitu->text(), q("Conta Condomínios por Banco"));
    ui::ScriptedResponder boxes;
    w.cmdImprimir->click(); // no bank: nothing
    w.txtBanco->setText(q("1"));
    w.tdbInicio->setDate(QDate(2007, 12, 1));
    w.tdbFim->setDate(QDate(2007, 12, 31));
    w.cmdImprimir->click();
    EXPECT_EQ(boxes.texts(), QStringList{msg::RecibosInexistentes});
    EXPECT_EQ(w.txtBanco->text(), QString());
    EXPECT_EQ(w.tdbInicio->date(), QDate());
    w.txtBanco->setText(q("001"));
    w.cmdImprimir->click();
    ASSERT_NE(frmRelatorio::current(), nullptr);
    EXPECT_EQ(frmRelatorio::current()->windowTitle(), q("Conta Condomínios por Banco"));
}

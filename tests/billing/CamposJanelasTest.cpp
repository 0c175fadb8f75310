// The fields of the billing windows as the operator meets them, window by
// window from one table: the caption that lights for each field (none where
// the window has no focus highlight), a value beyond each bounded field
// refused with the field's name and its range while the field keeps the
// focus and the text, and the largest value a refused keystroke names.

#include "billing/ReceiptFilterRows.h"
#include "billing/frmAjTxVcto.h"
#include "billing/frmFiltro.h"
#include "billing/frmParametro.h"
#include "platform/db/Database.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/NumberEdit.h"
#include "platform/ui/PickCombo.h"
#include "shell/ModGeral.h"
#include "support/CamposB.h"
#include "support/TestSupport.h"

#include <QPushButton>
#include <QTableWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

using ui::Answer;

inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

QString q(const char *s)
{
    return QString::fromUtf8(s);
}

struct Campos : ::testing::Test
{
    qvtest::ProgramFolder folder;
    std::unique_ptr<db::Connection> c;

    void SetUp() override
    {
        Reinicia_Variaveis();
        gPath = folder.path();
        gConexao = folder.makeCondominium(1);
        gConexaoSistema = folder.systemConnection();
        gEmpat = 1;
        c = std::make_unique<db::Connection>(gConexao);
        c->execRaw(q("INSERT INTO TpAp (codigo, descri, rateio) VALUES ('1', 'Tipo Um', 0.5);"
                     "INSERT INTO Aptos (codigo, tapto, situ, aposentado, diavcto) VALUES "
                     "('010101', '1', 'A', 0, '10');"));
    }
};

using qvtest::campo;
using qvtest::janela;

std::function<QWidget *(QWidget *)> linhaDoFiltro(const char *escolha, bool ate = false)
{
    return campo<frmFiltro>([escolha, ate](frmFiltro *w) -> QWidget * {
        billing::ReceiptFilterRows *r = w->linhas;
        r->escolhe(0, q(escolha));
        if (r->tipo(0) == q("D"))
            return ate ? static_cast<QWidget *>(r->tdbAt[0]) : r->tdbDe[0];
        return ate ? static_cast<QWidget *>(r->tdnAt[0]) : r->tdnDe[0];
    });
}

} // namespace

TEST_F(Campos, EachFieldLightsItsOwnCaptionAndIsRefusedByItsName)
{
    qvtest::confereCampos({

        {"Normais", janela<frmAjTxVcto>(), campo<frmAjTxVcto>([](auto *w) { return w->tdbNormal; }),
         "", "45", "O campo \"Normais\" não aceita 45: informe um valor de 1 a 31 !"},
        {"Aposentado", janela<frmAjTxVcto>(),
         campo<frmAjTxVcto>([](auto *w) { return w->tdbApos; }), "", "32",
         "O campo \"Aposentado\" não aceita 32: informe um valor de 1 a 31 !"},
        {"TaxaCondominial", janela<frmAjTxVcto>(),
         campo<frmAjTxVcto>([](auto *w) { return w->tdbHonor; }), "", nullptr, nullptr},
        {"DataDaEmissao", janela<frmParametro>(),
         campo<frmParametro>([](auto *w) { return w->tdbEmissao; }), "Data da Emissão", "31022026",
         "O campo \"Data da Emissão\" não aceita 31/02/2026"},
        {"MesAnoVencimento", janela<frmParametro>(),
         campo<frmParametro>([](auto *w) { return w->tdbVencto; }), "Mês/Ano Vencimento", "132026",
         "O campo \"Mês/Ano Vencimento\" não aceita 13/2026"},
        {"ImpostoRenda", janela<frmParametro>(),
         campo<frmParametro>([](auto *w) { return w->tdbPir; }), "% de Imposto Renda", nullptr,
         nullptr},
        {"FiltroDataDe", janela<frmFiltro>(), linhaDoFiltro("Data Emissão"), "", "31022026",
         "O campo \"De (Data Emissão)\" não aceita 31/02/2026"},
        {"FiltroDataAte", janela<frmFiltro>(), linhaDoFiltro("Data Recebimento", true), "",
         "00002026", "O campo \"Até (Data Recebimento)\" não aceita 00/00/2026"},
    });
}

// A keystroke beyond the field's nine whole digits is refused, and what it
// shows is the largest value those digits make, not what the field's width
// would hold.
TEST_F(Campos, AnAmountTakesNineWholeDigitsAndSaysSo)
{
    const QString dica = q("Tecla recusada: este campo aceita de -999.999.999,99 a 999.999.999,99");
    frmParametro p;
    frmAjTxVcto a;
    frmFiltro f;
    f.linhas->escolhe(0, q("Valor Líquido"));
    const QList<ui::NumberEdit *> campos = {p.tdbPir,          p.tdbVefx[0], p.tdbRefer[2],
                                            a.tdbHonor,        a.tdbHonfr,   f.linhas->tdnDe[0],
                                            f.linhas->tdnAt[0]};
    for (ui::NumberEdit *e : campos) {
        SCOPED_TRACE(e->objectName().toStdString());
        EXPECT_EQ(e->keyRefusalHint(), dica);
        e->clear();
        QTest::keyClicks(e, q("-1234567890"));
        EXPECT_EQ(e->text(), q("-123456789"));
        e->clear();
        QTest::keyClicks(e, q("987.654.321,129"));
        EXPECT_EQ(e->text(), q("987.654.321,12"));
    }
}

// A due day out of range typed into the unit-type grid keeps its cell, its
// editor and its text, refused with the column's name each time the operator
// tries to leave it, twice each way: Tab, Enter, a click on another cell, a
// click on "&Ajustar" or its Alt key. Nothing is written meanwhile; Esc drops
// the edit and the cell is empty again.
TEST_F(Campos, ADueDayOutOfRangeInTheGridIsRefused)
{
    const QString recusa = q("O campo \"Vc.\" não aceita 45: informe um valor de 1 a 31 !");
    const struct
    {
        const char *nome;
        std::function<void(frmAjTxVcto &, QLineEdit *)> sai;
    } saidas[] = {
        {"Tab", [](frmAjTxVcto &, QLineEdit *e) { QTest::keyClick(e, Qt::Key_Tab); }},
        {"Enter", [](frmAjTxVcto &, QLineEdit *e) { QTest::keyClick(e, Qt::Key_Return); }},
        {"outra celula",
         [](frmAjTxVcto &w, QLineEdit *) {
             QTableWidget *g = w.tdgAjuste;
             const QRect r = g->visualRect(g->model()->index(1, frmAjTxVcto::Honor));
             QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
         }},
        {"clique Ajustar",
         [](frmAjTxVcto &w, QLineEdit *) { QTest::mouseClick(w.cmdAjTipAp, Qt::LeftButton); }},
        {"Alt+A",
         [](frmAjTxVcto &, QLineEdit *e) { QTest::keyClick(e, Qt::Key_A, Qt::AltModifier); }},
    };
    for (const auto &saida : saidas) {
        SCOPED_TRACE(saida.nome);
        frmAjTxVcto w;
        ASSERT_TRUE(qvtest::mostraAtiva(&w));
        w.SSTab1->setCurrentIndex(1);
        QTableWidget *g = w.tdgAjuste;
        g->setFocus();
        g->setCurrentCell(0, frmAjTxVcto::DiaNormal);
        g->editItem(g->item(0, frmAjTxVcto::DiaNormal));
        qvtest::assenta();
        auto *editor = qobject_cast<ui::NumberEdit *>(QApplication::focusWidget());
        ASSERT_TRUE(editor);
        QTest::keyClicks(editor, q("45"));
        const QVariant antes = c->scalar(q("SELECT group_concat(diavcto) FROM Aptos"));
        qvtest::CaixasReais caixas({Answer::Ok, Answer::Ok});
        for (int vez = 1; vez <= 2; ++vez) {
            SCOPED_TRACE(vez);
            saida.sai(w, editor);
            // An Alt key presses its button a moment later, as a click.
            QV_ASSERT_EVENTUALLY(caixas.textos().size() == vez);
            qvtest::voltaAJanela(&w);
            EXPECT_EQ(caixas.textos().value(vez - 1), recusa);
            ASSERT_EQ(g->indexWidget(g->model()->index(0, frmAjTxVcto::DiaNormal)), editor);
            EXPECT_EQ(QApplication::focusWidget(), editor);
            EXPECT_EQ(editor->text(), q("45"));
            EXPECT_EQ(g->currentRow(), 0);
            EXPECT_EQ(g->currentColumn(), frmAjTxVcto::DiaNormal);
            EXPECT_EQ(g->item(0, frmAjTxVcto::DiaNormal)->text(), QString());
            EXPECT_EQ(c->scalar(q("SELECT group_concat(diavcto) FROM Aptos")), antes);
        }
        EXPECT_EQ(caixas.textos().size(), 2);
        QTest::keyClick(editor, Qt::Key_Escape);
        qvtest::assenta();
        EXPECT_EQ(g->indexWidget(g->model()->index(0, frmAjTxVcto::DiaNormal)), nullptr);
        EXPECT_EQ(g->item(0, frmAjTxVcto::DiaNormal)->text(), QString());
        EXPECT_EQ(caixas.inesperadas(), 0);
    }
}

// "&Ajustar" reached by its Alt key leaves no field: the day typed is refused
// there too, and nothing is written.
TEST_F(Campos, AdjustingRefusesADayTheFieldWouldRefuse)
{
    frmAjTxVcto w;
    ASSERT_TRUE(qvtest::mostraAtiva(&w));
    w.tdbNormal->setText(q("45"));
    const QVariant antes = c->scalar(q("SELECT diavcto FROM Aptos"));
    ui::ScriptedResponder boxes({Answer::Yes});
    w.cmdAjustar->click();
    EXPECT_EQ(boxes.texts(),
              QStringList{q("O campo \"Normais\" não aceita 45: informe um valor de 1 a 31 !")});
    EXPECT_EQ(c->scalar(q("SELECT diavcto FROM Aptos")), antes);
    EXPECT_TRUE(w.isVisible());
}

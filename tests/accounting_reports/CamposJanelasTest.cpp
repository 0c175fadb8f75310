// The fields of the accounting windows as the operator meets them: a typed
// value a field cannot take is refused by the caption the screen shows for
// it, with the focus and the text left in the field; an empty or zero month
// gets the month message; a refused amount in the grid keeps its cell, its
// editor and its text. The boxes are shown for real and answered with a key.

#include "accounting/AccountingFixture.h"
#include "accounting/GradeContas.h"
#include "accounting/frmMov.h"
#include "accounting/frmMovSaldini.h"
#include "accounting/frmMov_Atualiza.h"
#include "accounting/frmMovpo.h"
#include "accounting/frmRLanctos.h"
#include "accounting/frmRRazao.h"
#include "accounting_reports/frmBoleto.h"
#include "accounting_reports/frmCriaTxt.h"
#include "accounting_reports/frmMov_BalctP.h"
#include "accounting_reports/frmRBalancetes.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/SortableList.h"
#include "support/CaixaReal.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <functional>
#include <memory>

using qvtest::q;

namespace {

const char *const ValorInvalido = "Digite um valor válido, como 1.234,56 !";

class CamposContabeis : public qvtest::AccountingTest
{
protected:
    void SetUp() override
    {
        AccountingTest::SetUp();
        smallChart();
        base->exec(q("UPDATE Parametros SET ano_mov = '2026-01-01', mes_movSaldfin = "
                     "'2026-03-01', mes_movsaldini = '03/2026', mes_movpo = '03/2026'"));
    }

    // A window as the main window opens it, shown and active.
    struct Janela
    {
        const char *nome;
        std::function<QWidget *()> abre;
        // The field, ready for typing (unlocked where the window locks it).
        std::function<ui::DateEdit *(QWidget *)> campo;
    };

    static void mostra(QWidget *w)
    {
        open(*w);
        QApplication::processEvents();
    }

    // Empties the field and types into it, as the operator does, then leaves
    // it with Tab.
    static void digitaESai(ui::DateEdit *campo, const char *texto)
    {
        campo->setFocus(Qt::TabFocusReason);
        campo->selectAll();
        QTest::keyClick(campo, Qt::Key_Delete);
        campo->setCursorPosition(0);
        QTest::keyClicks(campo, q(texto));
        QTest::keyClick(campo, Qt::Key_Tab);
        QApplication::processEvents();
        QApplication::processEvents();
    }

    // Whether the control has the focus once its window is active again after
    // a box (the offscreen platform gives no window the activation back, as a
    // window manager does).
    static bool temFoco(QWidget *controle)
    {
        QApplication::setActiveWindow(controle->window());
        QApplication::processEvents();
        return controle->hasFocus();
    }

    template <class W> static W *como(QWidget *w) { return static_cast<W *>(w); }

    // Each grid window with its month unlocked by "&Altera Mês".
    static ui::DateEdit *mesDestravado(QWidget *w)
    {
        auto *g = como<contab::JanelaGrade>(w);
        g->cmdTrocames->click();
        QApplication::processEvents();
        return g->tdbAnomes;
    }

    const std::vector<Janela> &janelas() const
    {
        static const std::vector<Janela> todas{
            {"frmMovSaldini", [] { return frmMovSaldini::abre(); }, mesDestravado},
            {"frmMovpo", [] { return frmMovpo::abre(); }, mesDestravado},
            {"frmMov_BalctP", [] { return static_cast<QWidget *>(frmMov_BalctP::abre()); },
             [](QWidget *w) { return como<frmMov_BalctP>(w)->tdbAnomes; }},
            {"frmMov_Atualiza", [] { return frmMov_Atualiza::abre(); },
             [](QWidget *w) { return como<frmMov_Atualiza>(w)->tdbAnomesfim; }},
            {"frmRLanctos", [] { return frmRLanctos::abre(); },
             [](QWidget *w) { return como<frmRLanctos>(w)->tdbInicio; }},
            {"frmRRazao", [] { return frmRRazao::abre(); },
             [](QWidget *w) { return como<frmRRazao>(w)->tdbAno; }},
            {"frmRBalancetes", [] { return new frmRBalancetes; },
             [](QWidget *w) { return como<frmRBalancetes>(w)->tdbAno; }},
            {"frmBoleto", [] { return new frmBoleto; },
             [](QWidget *w) { return como<frmBoleto>(w)->tdbMesano; }},
            {"frmCriaTxt", [] { return new frmCriaTxt; },
             [](QWidget *w) { return como<frmCriaTxt>(w)->tdbMesano; }},
            {"frmMov",
             [] {
                 auto *w = new frmMov;
                 return w->carrega() ? w : (delete w, nullptr);
             },
             [](QWidget *w) { return como<frmMov>(w)->tdbAno; }},
        };
        return todas;
    }

    const Janela &janela(const char *nome) const
    {
        for (const Janela &j : janelas())
            if (qstrcmp(j.nome, nome) == 0)
                return j;
        ADD_FAILURE() << nome;
        return janelas().front();
    }
};

} // namespace

// A value beyond each bounded date or month field is refused by the field's
// own caption (never "Data"); the field keeps the focus and what was typed.
TEST_F(CamposContabeis, ValueBeyondTheFieldIsRefusedByItsCaption)
{
    const struct
    {
        const char *janela, *digitado, *mostrado;
        QString mensagem; // how the refusal begins
    } casos[] = {
        {"frmMovSaldini", "132026", "13/2026", q("O campo \"Mês/Ano Ativar\" não aceita 13/2026:")},
        {"frmMovpo", "132026", "13/2026", q("O campo \"Mês/Ano Ativo\" não aceita 13/2026:")},
        {"frmMov_BalctP", "132026", "13/2026", q("O campo \"Mês Base\" não aceita 13/2026:")},
        {"frmMov_Atualiza", "132026", "13/2026",
         q("O campo \"Mês/Ano base Atualização\" não aceita 13/2026:")},
        {"frmRLanctos", "31022026", "31/02/2026", q("O campo \"Início\" não aceita 31/02/2026:")},
        {"frmRRazao", "1999", "1999", q("O campo \"Ano Base\" não aceita 1999:")},
        {"frmRBalancetes", "2100", "2100", q("O campo \"Ano Base\" não aceita 2100:")},
        {"frmBoleto", "132026", "13/2026",
         q("O campo \"Mês/Ano Base Para Montagem do Relatório\" não aceita 13/2026:")},
        {"frmCriaTxt", "002026", "00/2026",
         q("O campo \"Mês/Ano Base Para Montagem do Relatório\" não aceita 00/2026:")},
        // The journal's year: the window's own year message comes first.
        {"frmMov", "0999", "0999", q("Ano fora do período permitido (2000 a 2099) !")},
        {"frmMov", "20", "20__", q("Ano fora do período permitido (2000 a 2099) !")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.janela) + " " + c.digitado);
        const Janela &j = janela(c.janela);
        std::unique_ptr<QWidget> w(j.abre());
        ASSERT_TRUE(w);
        mostra(w.get());
        ui::DateEdit *campo = j.campo(w.get());
        ASSERT_TRUE(campo->isEnabled());
        qvtest::CaixasReais caixas;
        digitaESai(campo, c.digitado);
        ASSERT_EQ(caixas.textos().size(), 1) << caixas.textos().join(u'|').toStdString();
        EXPECT_TRUE(caixas.textos()[0].startsWith(c.mensagem)) << caixas.textos()[0].toStdString();
        EXPECT_TRUE(temFoco(campo));
        EXPECT_EQ(campo->maskedText(), q(c.mostrado));
    }
}

// The month windows refuse an empty month and the month 00 with their own
// message, the focus back in the field and the list on the month it showed.
TEST_F(CamposContabeis, EmptyOrZeroMonthGetsTheMonthMessage)
{
    for (const char *nome : {"frmMovSaldini", "frmMovpo", "frmMov_BalctP"}) {
        for (const char *digitado : {"002026", ""}) {
            SCOPED_TRACE(std::string(nome) + " '" + digitado + "'");
            const Janela &j = janela(nome);
            std::unique_ptr<QWidget> w(j.abre());
            ASSERT_TRUE(w);
            mostra(w.get());
            ui::DateEdit *campo = j.campo(w.get());
            qvtest::CaixasReais caixas;
            digitaESai(campo, digitado);
            EXPECT_EQ(caixas.textos(), QStringList{contab::MesObrigatorio});
            EXPECT_TRUE(temFoco(campo));
            EXPECT_EQ(campo->maskedText(), *digitado ? q("00/2026") : q("__/____"));
        }
    }
    // Nothing was stored as the month.
    EXPECT_EQ(base->scalar(q("SELECT mes_movpo FROM Parametros")).toString(), q("03/2026"));
    EXPECT_EQ(base->scalar(q("SELECT mes_movsaldini FROM Parametros")).toString(), q("03/2026"));
}

// A refused amount keeps its cell: the editor stays open with the text and
// the focus, left twice by Enter, by Tab, by a click on another cell, by a
// click on each button or by its Alt key (or by the save itself); nothing
// is written meanwhile. Esc drops it; mended, Enter keeps it and leaves the
// focus in the grid.
TEST_F(CamposContabeis, RefusedAmountKeepsItsCellAndItsText)
{
    struct Saida
    {
        const char *nome;
        std::function<void(contab::JanelaGrade *, QLineEdit *, QTableView *)> sai;
        bool soSaldos = false; // only the opening balances have the button
    };
    const auto clique = [](const char *botao) {
        return [botao](contab::JanelaGrade *g, QLineEdit *, QTableView *) {
            QTest::mouseClick(g->findChild<QPushButton *>(q(botao)), Qt::LeftButton);
        };
    };
    const auto alt = [](Qt::Key tecla) {
        return [tecla](contab::JanelaGrade *, QLineEdit *editor, QTableView *) {
            QTest::keyClick(editor, tecla, Qt::AltModifier);
        };
    };
    const Saida saidas[] = {
        {"Enter", [](auto, QLineEdit *e, auto) { QTest::keyClick(e, Qt::Key_Return); }},
        {"Tab", [](auto, QLineEdit *e, auto) { QTest::keyClick(e, Qt::Key_Tab); }},
        {"outra celula",
         [](auto, auto, QTableView *v) {
             const QRect r = v->visualRect(v->model()->index(4, contab::GValor));
             QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, r.center());
         }},
        {"Gravar()", [](contab::JanelaGrade *g, auto, auto) { g->Gravar(); }},
        {"clique Altera Mes", clique("cmdTrocames")},
        {"clique Somar", clique("cmdSomar")},
        {"clique Gravar", clique("cmdGravaR")},
        {"clique Imprimir", clique("cmdImprimir")},
        {"clique Carrega Saldos", clique("cmdCarregaS"), true},
        {"Alt+A", alt(Qt::Key_A)},
        {"Alt+G", alt(Qt::Key_G)},
        {"Alt+I", alt(Qt::Key_I)},
        {"Alt+C", alt(Qt::Key_C), true},
    };
    for (const char *nome : {"frmMovSaldini", "frmMovpo"}) {
        for (const Saida &saida : saidas) {
            if (saida.soSaldos && qstrcmp(nome, "frmMovSaldini") != 0)
                continue;
            SCOPED_TRACE(std::string(nome) + " " + saida.nome);
            std::unique_ptr<QWidget> w(janela(nome).abre());
            ASSERT_TRUE(w);
            mostra(w.get());
            auto *g = como<contab::JanelaGrade>(w.get());
            g->cmdGravaR->setEnabled(true);
            const QString coluna = g->colunaAtual();
            QTableView *v = g->tdgPlano->view();
            const int linha = int(column(g->tdgPlano, 0).indexOf(q("01.002")));
            const QModelIndex celula = v->model()->index(linha, contab::GValor);
            v->setFocus();
            v->setCurrentIndex(celula);
            QTest::keyClick(v, Qt::Key_1); // typing opens the editor
            auto *editor = qobject_cast<QLineEdit *>(v->indexWidget(celula));
            ASSERT_NE(editor, nullptr);
            QTest::keyClicks(editor, q("2,3,4"));
            ASSERT_EQ(editor->text(), q("12,3,4"));

            qvtest::CaixasReais caixas({ui::Answer::Ok, ui::Answer::Ok});
            for (int vez = 1; vez <= 2; ++vez) {
                SCOPED_TRACE(vez);
                saida.sai(g, editor, v);
                // An Alt key presses its button a moment later, as a click.
                QV_ASSERT_EVENTUALLY(caixas.textos().size() == vez);
                QApplication::processEvents();
                EXPECT_EQ(caixas.textos().value(vez - 1), q(ValorInvalido));
                ASSERT_EQ(v->indexWidget(celula), editor);
                EXPECT_TRUE(editor->isVisible());
                EXPECT_TRUE(temFoco(editor));
                EXPECT_EQ(editor->text(), q("12,3,4"));
                EXPECT_EQ(v->currentIndex(), celula);
                EXPECT_FALSE(g->tdbAnomes->isEnabled()); // the month stays locked
                EXPECT_EQ(g->tdgPlano->cell(linha, contab::GValor), q("0,00"));
                EXPECT_EQ(
                    base->scalar(q("SELECT %1 FROM Plano WHERE codigo = '01.002'").arg(coluna))
                        .toLongLong(),
                    0);
            }
            EXPECT_EQ(caixas.textos().size(), 2);

            // Esc drops it: the cell shows what it held.
            QTest::keyClick(editor, Qt::Key_Escape);
            QApplication::processEvents();
            EXPECT_EQ(v->indexWidget(celula), nullptr);
            EXPECT_EQ(g->tdgPlano->cell(linha, contab::GValor), q("0,00"));

            // Typed again and mended: kept, and the focus stays in the grid.
            v->setFocus();
            v->setCurrentIndex(celula);
            QTest::keyClick(v, Qt::Key_1);
            editor = qobject_cast<QLineEdit *>(v->indexWidget(celula));
            ASSERT_NE(editor, nullptr);
            editor->selectAll();
            QTest::keyClicks(editor, q("12,34"));
            QTest::keyClick(editor, Qt::Key_Return);
            QApplication::processEvents();
            EXPECT_EQ(caixas.textos().size(), 2);
            EXPECT_EQ(g->tdgPlano->cell(linha, contab::GValor), q("12,34"));
            EXPECT_TRUE(temFoco(v));
            EXPECT_EQ(caixas.inesperadas(), 0);
        }
    }
}

// "&Sair" drops an amount being typed, refused or not, without a word.
TEST_F(CamposContabeis, ExitDropsTheAmountBeingTyped)
{
    std::unique_ptr<QWidget> w(frmMovSaldini::abre());
    ASSERT_TRUE(w);
    mostra(w.get());
    auto *g = como<contab::JanelaGrade>(w.get());
    QTableView *v = g->tdgPlano->view();
    v->setFocus();
    v->setCurrentIndex(v->model()->index(1, contab::GValor));
    QTest::keyClick(v, Qt::Key_A);
    qvtest::CaixasReais caixas;
    QTest::mouseClick(g->cmdSair, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(caixas.textos().isEmpty());
    EXPECT_FALSE(w->isVisible());
}

// Tab goes through the opening balances as the screen reads: "&Altera Mês"
// before "&Carrega Saldos", then the grid and the buttons under it.
TEST_F(CamposContabeis, OpeningBalancesTabFollowsTheScreen)
{
    std::unique_ptr<QWidget> w(frmMovSaldini::abre());
    ASSERT_TRUE(w);
    mostra(w.get());
    auto *s = como<frmMovSaldini>(w.get());
    s->cmdGravaR->setEnabled(true);
    s->cmdTrocames->setFocus(Qt::TabFocusReason);
    QStringList volta;
    for (int i = 0; i < 7; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *f = QApplication::focusWidget();
        volta << (s->tdgPlano->isAncestorOf(f) ? q("tdgPlano") : f->objectName());
    }
    EXPECT_EQ(volta, (QStringList{q("cmdCarregaS"), q("tdgPlano"), q("cmdSomar"), q("cmdGravaR"),
                                  q("cmdImprimir"), q("cmdSair"), q("cmdTrocames")}));

    // Unlocked: the month, its box, and on to the grid.
    s->cmdTrocames->click();
    QApplication::processEvents();
    ASSERT_TRUE(s->tdbAnomes->hasFocus());
    QTest::keyClick(s->tdbAnomes, Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_TRUE(s->chkAnoCheio->hasFocus());
}

// The statement windows' refusals and the overwrite question leave the focus
// in the field to mend: the file name (empty, or the file kept on No), the
// month, the model.
TEST_F(CamposContabeis, StatementRefusalsLeaveTheFocusInTheFieldToMend)
{
    QFile existente(folder.file(q("Abril.TXT")));
    ASSERT_TRUE(existente.open(QIODevice::WriteOnly));
    existente.write("antigo\r\n");
    existente.close();
    const struct
    {
        const char *janela, *nome;
        QDate mes;
        int modelo;
        ui::Answer resposta;
        const char *foco;
    } casos[] = {
        {"frmCriaTxt", "", QDate(2026, 3, 1), 0, ui::Answer::Ok, "txtNometxt"},
        {"frmCriaTxt", "Abril", QDate(), 0, ui::Answer::Ok, "tdbMesano"},
        {"frmCriaTxt", "Abril", QDate(2026, 3, 1), -1, ui::Answer::Ok, "cmbModelo"},
        {"frmCriaTxt", "Abril", QDate(2026, 3, 1), 0, ui::Answer::No, "txtNometxt"},
        {"frmBoleto", "", QDate(), 0, ui::Answer::Ok, "tdbMesano"},
        {"frmBoleto", "", QDate(2026, 3, 1), -1, ui::Answer::Ok, "cmbModelo"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(std::string(c.janela) + " '" + c.nome + "' " + std::to_string(c.modelo));
        std::unique_ptr<QWidget> w(janela(c.janela).abre());
        mostra(w.get());
        QPushButton *botao;
        if (auto *t = qobject_cast<frmCriaTxt *>(w.get())) {
            t->txtNometxt->setText(q(c.nome));
            t->tdbMesano->setDate(c.mes);
            t->cmbModelo->setCurrentIndex(c.modelo);
            botao = t->cmdGerarTexto;
        } else {
            auto *b = como<frmBoleto>(w.get());
            b->tdbMesano->setDate(c.mes);
            b->cmbModelo->setCurrentIndex(c.modelo);
            botao = b->cmdCriaRel;
        }
        botao->setFocus(Qt::TabFocusReason);
        qvtest::CaixasReais caixas({c.resposta});
        QTest::keyClick(botao, Qt::Key_Space);
        QApplication::processEvents();
        EXPECT_EQ(caixas.textos().size(), 1);
        EXPECT_EQ(caixas.inesperadas(), 0);
        QWidget *foco = w->findChild<QWidget *>(q(c.foco));
        ASSERT_NE(foco, nullptr);
        EXPECT_TRUE(temFoco(foco)) << QApplication::focusWidget()->objectName().toStdString();
    }
    QFile lido(existente.fileName());
    ASSERT_TRUE(lido.open(QIODevice::ReadOnly));
    EXPECT_EQ(lido.readAll(), QByteArray("antigo\r\n"));
}

// Only the access keys the window's own captions give: "Saldo Inicial em
// 01/Jan" takes no Alt+J from the menu bar's "&Janelas", nor the journal
// listing's captions Alt+T from "&Tabelas".
TEST_F(CamposContabeis, AccessKeysAreTheCaptionsOwn)
{
    const struct
    {
        const char *janela;
        QStringList comTecla;
    } casos[] = {
        {"frmMovSaldini",
         {q("&Altera Mês"), q("&Carrega Saldos"), q("&Gravar"), q("&Imprimir"), q("&Sair"),
          q("&Somar Sintéticas")}},
        {"frmRLanctos", {q("&Imprimir"), q("&Sair")}},
    };
    for (const auto &c : casos) {
        std::unique_ptr<QWidget> w(janela(c.janela).abre());
        ASSERT_TRUE(w);
        QStringList textos;
        for (QAbstractButton *b : w->findChildren<QAbstractButton *>())
            textos << b->text();
        for (QLabel *l : w->findChildren<QLabel *>())
            textos << l->text();
        for (QGroupBox *g : w->findChildren<QGroupBox *>())
            textos << g->title();
        QStringList comTecla;
        for (const QString &t : std::as_const(textos))
            if (t.contains(u'&'))
                comTecla << t;
        comTecla.sort();
        EXPECT_EQ(comTecla, c.comTecla) << c.janela;
    }
}

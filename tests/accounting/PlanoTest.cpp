// The chart of accounts: code forms, the register's saves and deletions, its
// print and the account picker.

#include "AccountingFixture.h"
#include "accounting/Contabilidade.h"
#include "accounting/frmPesqPlano.h"
#include "accounting/frmTPlanoCtas.h"
#include "platform/ui/MaskedEdit.h"

#include <QCheckBox>
#include <QComboBox>

using qvtest::q;
using ui::Answer;

// formaCodigo classifies a masked "NN.NNN" code, with '_' for empty positions, and fills the key
// only for Grupo and Analitica.
TEST(CodigoPlano, FormsOfTheTypedCode)
{
    using contab::FormaCodigo;
    const struct
    {
        const char *typed;
        FormaCodigo forma;
        const char *chave;
    } cases[] = {
        {"__.___", FormaCodigo::Vazio, ""},           {"05.___", FormaCodigo::Grupo, "05."},
        {"00.___", FormaCodigo::Grupo, "00."},        {"05.", FormaCodigo::Grupo, "05."},
        {"0_.___", FormaCodigo::Invalido, ""},        {"01.001", FormaCodigo::Analitica, "01.001"},
        {"01.010", FormaCodigo::Analitica, "01.010"}, {"01.100", FormaCodigo::Invalido, ""},
        {"00.123", FormaCodigo::Invalido, ""},        {"01.1__", FormaCodigo::Invalido, ""},
        {"01._01", FormaCodigo::Invalido, ""},
    };
    for (const auto &c : cases) {
        QString chave;
        EXPECT_EQ(contab::formaCodigo(q(c.typed), &chave), c.forma) << c.typed;
        // The key is compared only for Grupo and Analitica, since the other forms leave it
        // unspecified.
        if (c.forma == FormaCodigo::Grupo || c.forma == FormaCodigo::Analitica) {
            EXPECT_EQ(chave, q(c.chave)) << c.typed;
        }
    }
}

TEST(CodigoPlano, JournalTablesAndColumnNames)
{
    // The table name is "Mov" plus the year's last two digits, only for 2000..2099; outside that
    // range it is an empty string.
    EXPECT_EQ(contab::tabelaMovimento(2000), q("Mov00"));
    EXPECT_EQ(contab::tabelaMovimento(2026), q("Mov26"));
    EXPECT_EQ(contab::tabelaMovimento(2099), q("Mov99"));
    EXPECT_EQ(contab::tabelaMovimento(1999), QString());
    EXPECT_EQ(contab::tabelaMovimento(2100), QString());
    // Month columns take the prefix and a two-digit month index, where 0 is the first month and 11
    // the last.
    EXPECT_EQ(contab::colunaMes("sf", 0), q("sf00"));
    EXPECT_EQ(contab::colunaMes("vd", 11), q("vd11"));
    // The budget column is "po" plus the two-digit year and the month: 2008 and 5 give po0805.
    EXPECT_EQ(contab::colunaOrcamento(2008, 5), q("po0805"));
}

namespace {
// Fixture that loads the small chart and opens the chart-of-accounts register before each test.
class Plano : public qvtest::AccountingTest
{
protected:
    void SetUp() override
    {
        AccountingTest::SetUp();
        smallChart();
        ASSERT_TRUE(w.carrega());
        open(w);
    }

    // After a modal dialog the window is made active again, as the window
    // system does for the operator.
    void typeCode(const char *code)
    {
        QApplication::setActiveWindow(&w);
        typeAndLeave(w.mskCodigo, q(code));
    }

    QVariant col(const char *codigo, const char *coluna) const
    {
        // The lookup is keyed by the dotted code, e.g. "02.001", not the digits as typed.
        return base->scalar(q("SELECT %1 FROM Plano WHERE codigo = ?").arg(q(coluna)), {q(codigo)});
    }

    frmTPlanoCtas w;
};
} // namespace

TEST_F(Plano, ListInCodeOrderAndRefusedCodesSilently)
{
    // Code order puts each group right before its own accounts.
    EXPECT_EQ(column(w.tdbPlano, 0),
              (QStringList{q("01."), q("01.001"), q("01.002"), q("02."), q("02.001"), q("02.002"),
                           q("03."), q("03.001")}));
    ui::ScriptedResponder boxes;
    // "01100" reads as 01.100, "00123" as 00.123 and "011" as a partial 01.1__. Each is refused
    // with no box: the mask is cleared and focus stays on the code.
    for (const char *bad : {"01100", "00123", "011"}) {
        typeCode(bad);
        EXPECT_EQ(w.modo(), Cadastro::Ocioso) << bad;
        EXPECT_EQ(w.mskCodigo->maskedText(), q("__.___")) << bad;
        EXPECT_TRUE(w.mskCodigo->hasFocus()) << bad;
    }
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(Plano, NewGroupAndNewAccount)
{
    // Two Yes answers, one for each new-code question. Only the first question is checked, right
    // after "05".
    ui::ScriptedResponder boxes({Answer::Yes, Answer::Yes});
    typeCode("05");
    ASSERT_EQ(w.modo(), Cadastro::Novo);
    EXPECT_EQ(boxes.texts(), QStringList{q("Código Não Cadastrado, Incluir Novo ?")});
    // A group code ticks the synthetic box on its own, and the account code below unticks it.
    EXPECT_TRUE(w.chkSintetico->isChecked());
    EXPECT_EQ(w.mskCodigo->maskedText(), q("05.___"));
    QTest::keyClicks(w.txtnome, q("Fundo d'Obras"));
    w.cmdGravaR->click();
    EXPECT_EQ(w.modo(), Cadastro::Ocioso);
    EXPECT_EQ(col("05.", "nome").toString(), q("Fundo d'Obras"));
    EXPECT_EQ(col("05.", "sintetico").toInt(), 1);
    // A group saved without a type is stored with a single space.
    EXPECT_EQ(col("05.", "tipo").toString(), q(" "));

    typeCode("05001");
    ASSERT_EQ(w.modo(), Cadastro::Novo);
    EXPECT_FALSE(w.chkSintetico->isChecked());
    QTest::keyClicks(w.txtnome, q("Reserva"));
    // Combo indexes 2 and 4 are stored as "D" and "B".
    w.cmbTipo->setCurrentIndex(2);
    w.cmbClasse->setCurrentIndex(4);
    w.cmdGravaR->click();
    EXPECT_EQ(col("05.001", "tipo").toString(), q("D"));
    EXPECT_EQ(col("05.001", "classe").toString(), q("B"));
    EXPECT_EQ(col("05.001", "sintetico").toInt(), 0);
    // Every figure of a new account starts at zero.
    EXPECT_EQ(col("05.001", "sf00").toLongLong(), 0);
    // po2612 is the budget column for 2026 and month 12.
    EXPECT_EQ(col("05.001", "po2612").toLongLong(), 0);
    const QStringList codes = column(w.tdbPlano, 0);
    EXPECT_EQ(codes.indexOf(q("05.001")), codes.indexOf(q("05.")) + 1);
}

TEST_F(Plano, SaveChecksAndTheSyntheticBoxFollowsTheCode)
{
    // Ticking synthetic on an account, unticking it on a group, and a blank name are each refused,
    // and each is expected as a one-row error list.
    const struct
    {
        const char *code;
        bool tick;
        const char *name;
        QStringList errors;
    } cases[] = {
        {"01001", true, "Taxa", {q("1|Erro Fatal|") + msgPlano::SinteticaConta}},
        {"01", false, "Receitas", {q("1|Erro Fatal|") + msgPlano::SinteticaGrupo}},
        {"01001", false, "   ", {q("1|Erro Fatal|O campo nome é obrigatório !")}},
    };
    for (const auto &c : cases) {
        ui::ScriptedResponder boxes;
        QStringList rows;
        ui::ModalScript script({errorList(rows)});
        typeCode(c.code);
        ASSERT_EQ(w.modo(), Cadastro::Registro) << c.code;
        w.chkSintetico->setChecked(c.tick);
        w.txtnome->setText(q(c.name));
        w.cmdGravaR->click();
        EXPECT_EQ(rows, c.errors) << c.code;
        // After a refused save the record stays open in Registro.
        EXPECT_EQ(w.modo(), Cadastro::Registro);
        w.cmdcancelar->click();
    }
    // Nothing was rewritten: the group keeps its flag, the account its name.
    EXPECT_EQ(col("01.", "sintetico").toInt(), 1);
    EXPECT_EQ(col("01.001", "nome").toString(), q("Taxa de condomínio"));

    // "00" passes the code check as a group and is refused at save.
    ui::ScriptedResponder boxes({Answer::Yes});
    QStringList rows;
    ui::ModalScript script({errorList(rows)});
    typeCode("00");
    ASSERT_EQ(w.modo(), Cadastro::Novo);
    w.txtnome->setText(q("Zero"));
    w.cmdGravaR->click();
    EXPECT_EQ(rows,
              QStringList{q("1|Erro Fatal|Todo registro deve ter um código numérico válido !")});
}

TEST_F(Plano, SavingWithoutTheRightDropsTheEdit)
{
    // Takes away the user's right to change the chart.
    setRight(false);
    ui::ScriptedResponder boxes;
    typeCode("02001");
    w.txtnome->setText(q("Água e esgoto"));
    w.cmdGravaR->click();
    EXPECT_EQ(boxes.texts(), QStringList{q("Usuário não autorizado a alterar plano de contas !")});
    // The edit is dropped: the window returns to Ocioso and the stored name is unchanged.
    EXPECT_EQ(w.modo(), Cadastro::Ocioso);
    EXPECT_EQ(col("02.001", "nome").toString(), q("Água"));
}

TEST_F(Plano, DeletionRefusedWhileTheAccountIsInUse)
{
    // An entry in the 2025 table, debiting 03.001 and crediting 01.001, still blocks deleting
    // either account.
    base->exec(q("INSERT INTO Mov25 (datalan, ctadeb, ctacre, vlrlan) "
                 "VALUES ('2025-03-10', '03.001', '01.001', 1000000)"));
    // A non-zero budget figure on 02.001 blocks its deletion with a different reason from entries.
    base->exec(q("UPDATE Plano SET po2603 = 5000 WHERE codigo = '02.001'"));
    const struct
    {
        const char *code;
        QString why;
    } cases[] = {
        {"01.001", contab::msg::ContaComLancamentos}, // credited
        {"03.001", contab::msg::ContaComLancamentos}, // debited
        {"02.001", contab::msg::ContaComValores},
        {"02.", contab::msg::GrupoComContas},
    };
    for (const auto &c : cases) {
        ui::ScriptedResponder boxes({Answer::Yes});
        // The reason function and the window must give the same message for each code.
        ASSERT_EQ(contab::motivoNaoExcluir(*base, q(c.code)), c.why) << c.code;
        // The code is typed without its dots, e.g. "02." becomes "02".
        typeCode(QString(q(c.code)).remove(u'.').toLatin1().constData());
        ASSERT_EQ(w.modo(), Cadastro::Registro) << c.code;
        w.cmdApagar->click();
        EXPECT_EQ(boxes.texts(), QStringList{c.why}) << c.code;
        EXPECT_TRUE(col(c.code, "codigo").isValid()) << c.code;
        w.cmdcancelar->click();
    }

    // Free of entries and figures: deleted, and its row leaves the list.
    ui::ScriptedResponder boxes({Answer::Yes});
    typeCode("02002");
    w.cmdApagar->click();
    EXPECT_EQ(boxes.texts(), QStringList{q("Deseja Realmente Excluir Este Registro ?")});
    EXPECT_FALSE(col("02.002", "codigo").isValid());
    EXPECT_EQ(column(w.tdbPlano, 0).indexOf(q("02.002")), -1);

    // Deleting needs the right of saving.
    setRight(false);
    ui::ScriptedResponder refused;
    typeCode("01002");
    w.cmdApagar->click();
    EXPECT_EQ(refused.texts(),
              QStringList{q("Usuário não autorizado a alterar plano de contas !")});
    EXPECT_TRUE(col("01.002", "codigo").isValid());
}

TEST_F(Plano, AUseMadeWhileTheQuestionIsUpStillRefusesTheDeletion)
{
    // Group 04. starts with no accounts, so nothing blocks deleting it at first.
    base->exec(q("INSERT INTO Plano (codigo, nome, tipo, classe, sintetico) "
                 "VALUES ('04.', 'Reservas', 'C', 'C', 1)"));
    const struct
    {
        const char *typed, *code, *meanwhile;
        QString why;
    } cases[] = {
        {"02002", "02.002",
         "INSERT INTO Mov25 (datalan, ctadeb, ctacre, vlrlan) "
         "VALUES ('2025-04-02', '02.002', '03.001', 150)",
         contab::msg::ContaComLancamentos},
        {"04", "04.",
         "INSERT INTO Plano (codigo, nome, tipo, classe, sintetico) "
         "VALUES ('04.001', 'Fundo de obras', 'C', 'C', 0)",
         contab::msg::GrupoComContas},
    };
    for (const auto &c : cases) {
        ASSERT_EQ(contab::motivoNaoExcluir(*base, q(c.code)), QString()) << c.code;
        ui::ScriptedResponder boxes({Answer::Yes});
        // Runs while the confirmation box is up and adds a new use then. Both the question and the
        // refusal are expected, so the use is found after Yes is answered.
        boxes.whileShown([&](const ui::ShownBox &b) {
            if (b.text == msgCadastro::Excluir)
                base->exec(q(c.meanwhile));
        });
        typeCode(c.typed);
        ASSERT_EQ(w.modo(), Cadastro::Registro) << c.code;
        w.cmdApagar->click();
        EXPECT_EQ(boxes.texts(), (QStringList{msgCadastro::Excluir, c.why})) << c.code;
        EXPECT_TRUE(col(c.code, "codigo").isValid()) << c.code;
        w.cmdcancelar->click();
    }
}

TEST_F(Plano, GroupPickedFromTheListUsesTheShortMask)
{
    ui::ScriptedResponder boxes;
    // Clicking a group row loads it with the short form "02." instead of "02.___".
    const int row = column(w.tdbPlano, 0).indexOf(q("02."));
    clickRow(w.tdbPlano, row);
    ASSERT_EQ(w.modo(), Cadastro::Registro);
    EXPECT_EQ(w.mskCodigo->maskedText(), q("02."));
    EXPECT_EQ(w.txtnome->text(), q("Despesas"));
    w.txtnome->setText(q("Despesas gerais"));
    w.cmdGravaR->click();
    EXPECT_EQ(col("02.", "nome").toString(), q("Despesas gerais"));
    // After the save the mask returns to empty.
    EXPECT_EQ(w.mskCodigo->maskedText(), q("__.___"));
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(Plano, PrintListsTheChartInCodeOrder)
{
    base->exec(q("INSERT INTO Plano (codigo, nome, tipo, classe, sintetico) "
                 "VALUES ('01.003', 'Juros', 'R', 'E', 0)"));
    ui::ScriptedResponder boxes;
    w.cmdImprimir->click();
    ASSERT_NE(frmRelatorio::current(), nullptr);
    EXPECT_EQ(frmRelatorio::current()->windowTitle(), q("Plano de Contas"));
    // Keeps only texts shaped like codes: a digit first and a dot third.
    QStringList codes;
    for (const QString &t : reportTexts())
        if (t.size() >= 3 && t.at(2) == u'.' && t.at(0).isDigit())
            codes << t;
    // 01.003, inserted straight into the table, is printed in its code-order place.
    EXPECT_EQ(codes, (QStringList{q("01."), q("01.001"), q("01.002"), q("01.003"), q("02."),
                                  q("02.001"), q("02.002"), q("03."), q("03.001")}));
}

TEST_F(Plano, PickerOffersAnalyticAccountsOnly)
{
    frmPesqPlano picker;
    ASSERT_TRUE(picker.carrega());
    // Only accounts with sintetico = 0 are offered; groups are left out.
    EXPECT_EQ(column(picker.tdbPesq, 0),
              (QStringList{q("01.001"), q("01.002"), q("02.001"), q("02.002"), q("03.001")}));

    gCancela = false;
    ui::ModalScript script({[](QDialog *d) {
        auto *p = static_cast<frmPesqPlano *>(d);
        // Descending order puts 03.001 in row 0.
        p->tdbPesq->sortBy(0, Qt::DescendingOrder);
        p->tdbPesq->setCurrentRow(0);
        p->cmdOk->click();
    }});
    frmPesqPlano::mostra();
    EXPECT_FALSE(gCancela);
    EXPECT_EQ(gChave.toString(), q("03.001"));

    // Closing the dialog without choosing sets gCancela.
    ui::ModalScript closed({[](QDialog *d) { d->close(); }});
    frmPesqPlano::mostra();
    EXPECT_TRUE(gCancela);

    // Only groups: nothing to choose.
    gCancela = false;
    // With no analytic accounts left, the picker shows a box instead of a list and sets gCancela.
    base->exec(q("DELETE FROM Plano WHERE sintetico = 0"));
    ui::ScriptedResponder boxes;
    frmPesqPlano::mostra();
    EXPECT_TRUE(gCancela);
    EXPECT_EQ(boxes.texts(), QStringList{q("Atenção, não há nenhum registro cadastrado !")});
}

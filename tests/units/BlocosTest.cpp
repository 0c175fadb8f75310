// The block register's own rules: the code of groups and subgroups, the
// level stored, its buttons, captions and report.

#include "RegisterWindowFixture.h"
#include "platform/ui/MaskedEdit.h"
#include "platform/ui/PickCombo.h"
#include "units/frmBlocos.h"

using qvtest::q;
using ui::Answer;

namespace {
class Blocos : public qvtest::RegisterWindowTest
{
protected:
    void SetUp() override
    {
        RegisterWindowTest::SetUp();
        base->exec(q("INSERT INTO Grupos (codgrupo, Grupo, Descri) VALUES ('03', 1, 'Torre Sul'), "
                     "('0301', 0, 'Ala A'), ('0302', 0, 'Ala B')"));
        ASSERT_TRUE(w.carrega());
        open(w);
    }
    // Types the code (a "_" leaves a position untyped) and leaves the box.
    void typeCode(const QString &code)
    {
        w.mskCodigo->setFocus();
        w.mskCodigo->setMaskedText(code);
        QTest::keyClick(w.mskCodigo, Qt::Key_Return);
        QApplication::processEvents();
    }
    // Adds a block through the window.
    void add(const QString &code, const QString &descri)
    {
        ui::ScriptedResponder boxes({Answer::Yes});
        typeCode(code);
        ASSERT_EQ(w.modo(), Cadastro::Novo) << code.toStdString();
        w.txtDescri->setText(descri);
        w.cmdGravaR->click();
        ASSERT_TRUE(boxes.texts() == QStringList{msgCadastro::NaoCadastrado});
    }
    std::optional<db::Row> row(const QString &code) const
    {
        return base->first(q("SELECT * FROM Grupos WHERE codgrupo = ?"), {code});
    }
    frmBlocos w;
};
} // namespace

TEST_F(Blocos, CodeRule)
{
    enum Outcome { Ignored, Refused, LookedUp };
    const struct
    {
        const char *typed;
        Outcome outcome;
        const char *key; // looked up: the code the new record keeps in the box
    } cases[] = {
        {"1___", Ignored, ""},      {"00__", Ignored, ""},  {"0001", Ignored, ""},
        {"_1__", Ignored, ""},      {"010_", Refused, ""},  {"0100", Refused, ""},
        {"01_2", Refused, ""},      {"0_12", Ignored, ""},  {"01__", LookedUp, "01__"},
        {"0102", LookedUp, "0102"}, {"03__", LookedUp, ""}, {"0301", LookedUp, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        ui::ScriptedResponder boxes({Answer::Yes});
        typeCode(q(c.typed));
        switch (c.outcome) {
        case Ignored: // no message, the text stays, the focus moves on
            EXPECT_TRUE(boxes.shown().isEmpty());
            EXPECT_EQ(w.mskCodigo->maskedText(), q(c.typed));
            EXPECT_FALSE(w.mskCodigo->hasFocus());
            EXPECT_EQ(w.modo(), Cadastro::Ocioso);
            break;
        case Refused: // no message, emptied, the focus back
            EXPECT_TRUE(boxes.shown().isEmpty());
            EXPECT_EQ(w.mskCodigo->maskedText(), q("____"));
            EXPECT_TRUE(w.mskCodigo->hasFocus());
            EXPECT_EQ(w.modo(), Cadastro::Ocioso);
            break;
        case LookedUp:
            if (*c.key) { // a new block: mode 3 with its level
                EXPECT_EQ(boxes.texts(), QStringList{msgCadastro::NaoCadastrado});
                EXPECT_EQ(w.modo(), Cadastro::Novo);
                EXPECT_EQ(w.mskCodigo->maskedText(), q(c.key));
                EXPECT_EQ(w.cmbTipo->currentText(),
                          q(c.key).endsWith(q("__")) ? q("Grupo") : q("Subgrupo"));
            } else { // a known one: shown
                EXPECT_TRUE(boxes.shown().isEmpty());
                EXPECT_EQ(w.modo(), Cadastro::Registro);
                EXPECT_EQ(w.cmbTipo->currentText(),
                          q(c.typed).endsWith(q("__")) ? q("Grupo") : q("Subgrupo"));
            }
            EXPECT_FALSE(w.mskCodigo->isEnabled());
            EXPECT_FALSE(w.cmbTipo->isEnabled());
            EXPECT_TRUE(w.txtDescri->hasFocus());
            break;
        }
        w.cmdcancelar->click();
    }
}

TEST_F(Blocos, GroupsAndSubgroupsAreStoredWithTheirLevel)
{
    add(q("0502"), q("Bloco \"B\" d'Oeste")); // its group 05 does not exist
    add(q("01__"), q("Torre Norte"));
    const auto sub = row(q("0502"));
    ASSERT_TRUE(sub);
    EXPECT_FALSE(sub->yesNo(q("Grupo")));
    EXPECT_EQ(sub->text(q("Descri")), q("Bloco \"B\" d'Oeste"));
    const auto group = row(q("01"));
    ASSERT_TRUE(group);
    EXPECT_TRUE(group->yesNo(q("Grupo")));
    EXPECT_EQ(column(w.tdbGrupos, 0),
              (QStringList{q("01"), q("03"), q("0301"), q("0302"), q("0502")}));

    // Picked in the list, group 01 shows in a two-position box, as a group;
    // editing it changes the description alone and keeps 01 as the row's code.
    ui::ScriptedResponder boxes;
    clickRow(w.tdbGrupos, 0);
    EXPECT_EQ(w.modo(), Cadastro::Registro);
    EXPECT_EQ(w.mskCodigo->maskedText(), q("01"));
    EXPECT_EQ(w.cmbTipo->currentText(), q("Grupo"));
    EXPECT_EQ(w.txtDescri->text(), q("Torre Norte"));
    w.txtDescri->setText(q("Torre Norte I"));
    w.cmdGravaR->click();
    EXPECT_EQ(row(q("01"))->text(q("Descri")), q("Torre Norte I"));
    EXPECT_TRUE(row(q("01"))->yesNo(q("Grupo")));
    EXPECT_EQ(w.tdbGrupos->rows().at(0), (QStringList{q("01"), q("Torre Norte I")}));
    EXPECT_EQ(w.tdbGrupos->currentRow(), 0);
    EXPECT_EQ(w.mskCodigo->maskedText(), q("____")); // the mask back in mode 1
    EXPECT_TRUE(boxes.shown().isEmpty());
}

TEST_F(Blocos, DeletingAGroupLeavesItsSubgroups)
{
    ui::ScriptedResponder boxes({Answer::Yes});
    typeCode(q("03__"));
    ASSERT_EQ(w.modo(), Cadastro::Registro);
    w.cmdApagar->click();
    EXPECT_EQ(boxes.texts(), QStringList{msgCadastro::Excluir});
    EXPECT_FALSE(row(q("03")));
    EXPECT_EQ(count(q("Grupos")), 2);
    EXPECT_EQ(column(w.tdbGrupos, 0), (QStringList{q("0301"), q("0302")}));
}

TEST_F(Blocos, ButtonsAndCaptions)
{
    const auto buttons = [this] {
        return QList<bool>{w.cmdGravaR->isEnabled(), w.cmdcancelar->isEnabled(),
                           w.cmdApagar->isEnabled(), w.cmdImprimir->isEnabled(),
                           w.cmdSair->isEnabled()};
    };
    const QColor blue(0, 0, 255), black(0, 0, 0);
    const auto color = [](QLabel *l) { return l->palette().color(QPalette::WindowText); };

    EXPECT_EQ(buttons(), (QList<bool>{false, false, false, true, true}));
    w.mskCodigo->setFocus();
    EXPECT_EQ(color(w.lblTit[0]), blue);
    ui::ScriptedResponder boxes({Answer::Yes});
    typeCode(q("0301"));
    EXPECT_EQ(buttons(), (QList<bool>{true, true, true, true, true}));
    // The key's caption is painted black again and, with its field off while
    // the block is shown, looks disabled.
    EXPECT_EQ(w.lblTit[0]->palette().color(QPalette::Active, QPalette::WindowText), black);
    EXPECT_EQ(w.lblTit[0]->isEnabled(), w.mskCodigo->isEnabled());
    EXPECT_EQ(color(w.lblTit[2]), blue);
    w.cmdcancelar->click();
    typeCode(q("0303"));
    EXPECT_EQ(buttons(), (QList<bool>{true, true, false, true, true}));

    // Exit stays enabled, but closing is refused while a block is on screen.
    w.cmdSair->click();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(boxes.texts().last(),
              q("Você não pode abandonar uma operação em andamento, grave ou cancele !"));
}

TEST_F(Blocos, PrintingSavesTheBlockOnScreenFirst)
{
    ui::ScriptedResponder boxes({Answer::Yes, Answer::Yes});
    // Refused for its empty description: nothing saved, the list printed all the same.
    typeCode(q("0401"));
    QStringList errors;
    {
        ui::ModalScript script({errorList(errors)});
        w.cmdImprimir->click();
    }
    EXPECT_EQ(errors, QStringList{q("1|Erro Fatal|O Campo Descrição é Obrigatório !")});
    EXPECT_FALSE(row(q("0401")));
    EXPECT_EQ(w.modo(), Cadastro::Novo);
    ASSERT_NE(frmRelatorio::current(), nullptr);
    EXPECT_EQ(frmRelatorio::current()->windowTitle(), q("Relação de Blocos"));
    const QString date = QDate::currentDate().toString(q("dd/MM/yyyy"));
    const QStringList header{q("Boa Vista Administradora").leftJustified(40),
                             q("Emitido em ") + date,
                             q("Condomínio: 7 - Residencial Solar"),
                             q("Relação de Blocos"),
                             q("Código"),
                             q("Descrição")};
    const QStringList rows{q("03"),   q("Torre Sul"), q("0301"),         q("Ala A"),
                           q("0302"), q("Ala B"),     q("Página 1 de 1")};
    EXPECT_EQ(reportTexts(), header + rows);

    // With a description it is saved, back to mode 1, and printed with the
    // rest, by code (a group entered last comes before the later ones).
    base->exec(q("INSERT INTO Grupos (codgrupo, Grupo, Descri) VALUES ('02', 1, 'Torre Norte')"));
    w.txtDescri->setText(q("Ala D"));
    w.cmdImprimir->click();
    EXPECT_TRUE(row(q("0401")));
    EXPECT_EQ(w.modo(), Cadastro::Ocioso);
    const QStringList byCode{q("02"),   q("Torre Norte"), q("03"),           q("Torre Sul"),
                             q("0301"), q("Ala A"),       q("0302"),         q("Ala B"),
                             q("0401"), q("Ala D"),       q("Página 1 de 1")};
    EXPECT_EQ(reportTexts(), header + byCode);
}

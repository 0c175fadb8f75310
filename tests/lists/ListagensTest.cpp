// The listing builder: models, field choosers, From/To ranges, order and print.

#include "lists/Listagens.h"

#include "lists/frmRelatArq.h"
#include "units/RegisterWindowFixture.h"

#include <QComboBox>

using qvtest::q;

namespace {

// Fixture for the listing-builder tests. It copies the five model templates, inserts one unit type
// and four units, then loads and opens the builder window that every test drives.
class Listagens : public qvtest::RegisterWindowTest
{
protected:
    void SetUp() override
    {
        RegisterWindowTest::SetUp();
        for (int i = 1; i <= 5; ++i)
            ASSERT_TRUE(folder.copyFromApp(QStringLiteral("lrMod0%1.rpt").arg(i)));
        // Only type '1' exists. The units use '1', '7' and an empty type, so a description is
        // found for two of them.
        base->exec(q("INSERT INTO TpAp (codigo, descri, rateio) VALUES ('1', 'Cobertura', 1)"));
        // Names with an apostrophe and with double quotes test that typed values are taken as
        // plain text. 020102's empty spouse and 010101's NULL spouse differ in storage.
        base->exec(q("INSERT INTO Aptos (codigo, codinterno, nome, conjugepro, tapto, quitado) "
                     "VALUES ('010101', 'A-1', 'O''Brien', NULL, '1', 1), "
                     "('010102', 'A-2', 'Ana \"Bia\"', 'Rui', '7', 0), "
                     "('020101', 'B-1', 'Álvaro', 'Eva', '1', 0), "
                     "('020102', 'B-2', 'Zé', '', '', 0)"));
        ASSERT_TRUE(w.carrega());
        open(w);
    }
    // Picks a field in chooser row by its shown text, then fills that row's From and To boxes.
    void choose(int row, const char *field, const char *from, const char *to)
    {
        w.cmbCampo[row]->setCurrentIndex(w.cmbCampo[row]->findText(q(field)));
        w.txtDe[row]->setText(q(from));
        w.txtAt[row]->setText(q(to));
    }
    // The detail rows of the page: the texts between the headings and the total.
    static QStringList detail()
    {
        QStringList t = reportTexts();
        const qsizetype start = t.indexOf(q("Proprietário")) + 1;
        // The detail ends before the total line; the slice runs from just after the last heading
        // up to it.
        const qsizetype end = t.indexOf(q("Total de apartamentos: "));
        return t.mid(start, end - start);
    }
    frmRelatArq w;
};

} // namespace

TEST_F(Listagens, ModelChoiceSetsTitleOrderAndBlankRows)
{
    ui::ScriptedResponder boxes;
    // Printing before any model is chosen is refused with SemModelo.
    w.cmdImprimir->click();
    EXPECT_EQ(boxes.texts(), QStringList{listagens::msg::SemModelo});
    w.Limpa_Filtros(); // nothing before a model

    // Row 4 of the unsorted model table holds model 5.
    w.Escolhe_Modelo(4);
    EXPECT_EQ(w.modelo(), 5);
    EXPECT_EQ(w.txtTitu->text(), q("Tipo de Apartamento"));
    EXPECT_EQ(w.cmbOrdem->currentText(), q("Código"));
    choose(0, "Nome", "A", "B");
    // The From box takes the chosen field's length: 40 for Nome, 6 for Código. Changing the field
    // clears the box and leaves it shown.
    EXPECT_EQ(w.txtDe[0]->maxLength(), 40);
    w.cmbCampo[0]->setCurrentIndex(w.cmbCampo[0]->findText(q("Código")));
    EXPECT_EQ(w.txtDe[0]->maxLength(), 6);
    EXPECT_TRUE(w.txtDe[0]->text().isEmpty());
    EXPECT_FALSE(w.txtDe[0]->isHidden());

    // A range left half empty is refused, in any row.
    choose(2, "Inquilino", "A", "");
    boxes.clear();
    w.cmdImprimir->click();
    EXPECT_EQ(boxes.texts(), QStringList{listagens::msg::FiltroIncompleto});
    EXPECT_EQ(boxes.shown()[0].title, q("Atenção..."));

    // Clearing the filters empties and hides every chooser row but keeps the title.
    w.Limpa_Filtros();
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(w.cmbCampo[i]->currentText().trimmed().isEmpty());
        EXPECT_TRUE(w.txtDe[i]->isHidden());
    }
    EXPECT_EQ(w.txtTitu->text(), q("Tipo de Apartamento"));

    // After a sort by description, a row click still picks the model it shows.
    w.tdlModelo->sortBy(2, Qt::AscendingOrder);
    const int row = w.tdlModelo->findRow(0, q("3"));
    w.Escolhe_Modelo(row);
    EXPECT_EQ(w.modelo(), 3);
}

TEST_F(Listagens, ThreeFieldModelWithARangeAndAnOrder)
{
    ui::ScriptedResponder boxes;
    w.Escolhe_Modelo(0);
    w.cmbOrdem->setCurrentIndex(w.cmbOrdem->findText(q("Nome")));
    // Texts with quotes are plain values; names compare as the Portuguese collation does.
    choose(1, "Nome", "a", "O'Brien");
    w.cmdImprimir->click();
    EXPECT_TRUE(boxes.shown().isEmpty());
    ASSERT_NE(frmRelatorio::current(), nullptr);
    EXPECT_EQ(frmRelatorio::current()->windowTitle(), q("Listagens Resumidas"));
    EXPECT_TRUE(reportTexts().contains(q("Apartamentos: Código, Código Interno e Proprietário")));
    EXPECT_EQ(detail(), (QStringList{q("020101"), q("B-1"), q("Álvaro"),      //
                                     q("010102"), q("A-2"), q("Ana \"Bia\""), //
                                     q("010101"), q("A-1"), q("O'Brien")}));
}

TEST_F(Listagens, TypeDescriptionOrItsCodeAndNoOrder)
{
    // A blank order leaves the rows unsorted. The code range 010101–020101 keeps three of the four
    // units, dropping 020102.
    listagens::Pedido p{5, q("Tipos"), q(" "), {{q("Código"), q("010101"), q("020101")}}};
    auto r = listagens::Listagem(*base, p);
    ASSERT_TRUE(r);
    report::Table &t = r->table();
    ASSERT_EQ(t.rowCount(), 3);
    const int tapto = t.indexOf(q("Tapto"));
    const int quitado = t.indexOf(q("quitado"));
    const int conj = t.indexOf(q("conjugepro"));
    QStringList tipos;
    for (int i = 0; i < t.rowCount(); ++i)
        tipos << t.value(i, tapto).toString();
    tipos.sort();
    // The type shows its description where TpAp has one and the unit's own code otherwise: '1'
    // becomes Cobertura twice and '7' stays 7. The rows are sorted first, since their order is not
    // fixed.
    EXPECT_EQ(tipos, (QStringList{q("7"), q("Cobertura"), q("Cobertura")}));
    for (int i = 0; i < t.rowCount(); ++i) {
        EXPECT_EQ(t.value(i, quitado).typeId(), QMetaType::Bool);
        // 010101's NULL spouse still comes back as a non-null value.
        EXPECT_FALSE(t.value(i, conj).isNull());
    }
}

TEST_F(Listagens, HostileValuesSelectNothingAndChangeNothing)
{
    ui::ScriptedResponder boxes;
    w.Escolhe_Modelo(1);
    // The quote and SQL text are compared as plain names, so no unit matches and the Aptos table
    // keeps its four rows.
    choose(0, "Nome", "' OR '1'='1", "'; DROP TABLE Aptos; --");
    w.cmdImprimir->click();
    EXPECT_EQ(boxes.texts(), QStringList{listagens::msg::SemRegistros});
    EXPECT_EQ(boxes.shown()[0].title, q("Erro"));
    EXPECT_EQ(frmRelatorio::current(), nullptr);
    EXPECT_EQ(count(q("Aptos")), 4);
    // Neither the order nor a field chooser takes anything but its own items.
    listagens::Pedido p{
        1, q("T"), q("codigo; DROP TABLE Aptos"), {{q("nome) OR (1=1"), q("a"), q("z")}}};
    auto r = listagens::Listagem(*base, p);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->table().rowCount(), 4);
    EXPECT_EQ(count(q("Aptos")), 4);
}

// The chosen order holds over the whole table, not only over a filtered
// column: by spouse, the empty ones first, ties by code.
TEST_F(Listagens, OrderWithoutFilterFollowsTheChosenColumn)
{
    ui::ScriptedResponder boxes;
    w.Escolhe_Modelo(0);
    w.cmbOrdem->setCurrentIndex(w.cmbOrdem->findText(q("Conjuge")));
    w.cmdImprimir->click();
    const QStringList t = detail();
    QStringList codes;
    // Each detail row is three texts (code, internal code, owner), so every third one is a unit
    // code.
    for (qsizetype i = 0; i < t.size(); i += 3)
        codes << t.at(i);
    // NULL and empty spouses come first, their tie broken by code, then Eva (020101) before Rui
    // (010102).
    EXPECT_EQ(codes, (QStringList{q("010101"), q("020102"), q("020101"), q("010102")}));
}

// The unit, address and telephone lists and the two kinds of labels.

#include "lists/Listas.h"

#include "lists/frmEtiquetas.h"
#include "lists/frmRelacoes.h"
#include "units/RegisterWindowFixture.h"

#include <QRadioButton>

using qvtest::q;

namespace {

// Fixture for the unit lists and labels. SetUp copies the five templates. The units helper inserts
// three units, but only when a test calls it, so a test can first check the empty case.
class Listas : public qvtest::RegisterWindowTest
{
protected:
    void SetUp() override
    {
        RegisterWindowTest::SetUp();
        for (const char *t :
             {"RAptos.rpt", "RelEnd.rpt", "RTelefones.rpt", "EtiqPadr.rpt", "EtiqNor.rpt"})
            ASSERT_TRUE(folder.copyFromApp(q(t))) << t;
    }
    // The units go in out of code order, and their names mix case and accents. 010101 has no
    // address or phones and 030303 has an empty tenant.
    void units()
    {
        base->exec(q("INSERT INTO Aptos (codigo, nome, conjugepro, enderecopro, numeropro, "
                     "complementopro, cidadepro, ufpro, ceppro, dddpro, fonepro, dddap, foneap, "
                     "inquilino) VALUES "
                     "('030303', 'Zulmira', 'Élson', 'Rua B', '10', 'ap 3', 'Santos', 'SP', "
                     "'11000-000', '13', '3333', '11', '9000', ''), "
                     "('010101', 'Álvaro', 'Bia', NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
                     "NULL, NULL, NULL, 'Teresa'), "
                     "('020202', 'alberto', 'Ana', 'Av. A', '1', '', 'Lins', 'SP', '16400-000', "
                     "'14', '5555', '99', '1000', 'Carlos')"));
    }
    // table() is reached through a const_cast because it is called on a const report. Values are
    // plain toString, not report-formatted.
    static QStringList column(const report::Report &r, const char *field)
    {
        QStringList out;
        const int c = const_cast<report::Report &>(r).table().indexOf(q(field));
        for (int i = 0; i < const_cast<report::Report &>(r).table().rowCount(); ++i)
            out << const_cast<report::Report &>(r).table().value(i, c).toString();
        return out;
    }
};

} // namespace

TEST_F(Listas, EachListInItsOrders)
{
    // With no units the list is not built at all.
    EXPECT_FALSE(
        listas::Relacao_Unidades(*base, listas::Lista::Aptos, listas::Ordem::Apartamento, q("x")));
    units();
    using listas::Lista;
    using listas::Ordem;
    const struct
    {
        Lista lista;
        Ordem ordem;
        QStringList codes;
    } cases[] = {
        {Lista::Aptos, Ordem::Apartamento, {q("010101"), q("020202"), q("030303")}},
        {Lista::Aptos, Ordem::Proprietario, {q("020202"), q("010101"), q("030303")}},
        {Lista::Aptos, Ordem::Terceira, {q("020202"), q("010101"), q("030303")}},
        {Lista::Enderecos, Ordem::Terceira, {q("010101"), q("020202"), q("030303")}},
        {Lista::Telefones, Ordem::Terceira, {q("010101"), q("020202"), q("030303")}},
        {Lista::Telefones, Ordem::Proprietario, {q("020202"), q("010101"), q("030303")}},
    };
    for (const auto &c : cases) {
        const auto r = listas::Relacao_Unidades(*base, c.lista, c.ordem, q("T"));
        ASSERT_TRUE(r);
        EXPECT_EQ(column(*r, "Codigo"), c.codes) << int(c.lista) << ' ' << int(c.ordem);
    }

    // The joined address and telephones keep their separators between parts,
    // and an empty (or Null) part takes its separator with it.
    const auto e = listas::Relacao_Unidades(*base, Lista::Enderecos, Ordem::Apartamento, q("T"));
    // 010101's parts are all NULL, giving an empty text. 020202's empty complement drops its space
    // ("Av. A, 1"), while 030303 keeps "Rua B, 10 ap 3".
    EXPECT_EQ(column(*e, "Enderecopro"),
              (QStringList{QString(), q("Av. A, 1"), q("Rua B, 10 ap 3")}));
    // The area code and number are joined with one space.
    EXPECT_EQ(column(*e, "Foneap"), (QStringList{QString(), q("99 1000"), q("11 9000")}));
    EXPECT_EQ(column(*e, "Fonepro"), (QStringList{QString(), q("14 5555"), q("13 3333")}));
}

TEST_F(Listas, WindowPrintsUnderTheTitleTypedOrSaysThereAreNoUnits)
{
    frmRAptos w;
    open(w);
    ui::ScriptedResponder boxes;
    w.cmdImprimir->click();
    // With no units the window shows this box and opens no report.
    EXPECT_EQ(boxes.texts(), QStringList{q("Não Há Apartamentos Cadastrados !")});
    EXPECT_EQ(boxes.shown()[0].title, q("Quintavela"));
    EXPECT_EQ(frmRelatorio::current(), nullptr);

    units();
    boxes.clear();
    w.txtTitu->setText(q("Unidades \"2026\""));
    w.optPro->setChecked(true);
    w.cmdImprimir->click();
    EXPECT_TRUE(boxes.shown().isEmpty());
    ASSERT_NE(frmRelatorio::current(), nullptr);
    // The typed title, double quotes included, becomes both the window title and a printed text.
    EXPECT_EQ(frmRelatorio::current()->windowTitle(), q("Unidades \"2026\""));
    const QStringList t = reportTexts();
    EXPECT_TRUE(t.contains(q("Unidades \"2026\"")));
    // Printed in owner order, case and accents aside.
    EXPECT_LT(t.indexOf(q("alberto")), t.indexOf(q("Álvaro")));
    EXPECT_LT(t.indexOf(q("Álvaro")), t.indexOf(q("Zulmira")));
}

TEST_F(Listas, LabelSheetsHoldTwoColumnsOfTenAndCopiesFillThem)
{
    const report::Report r =
        listas::Etiquetas_Padrao({q("Condomínio Solar"), q("Rua A, 1"), QString(), q("Santos")}, 2);
    QString erro;
    const auto doc = r.layout(&erro);
    ASSERT_TRUE(doc) << erro.toStdString();
    ASSERT_EQ(doc->pages.size(), 2);
    // Per label its lines, the empty third one included.
    QList<QPointF> primeiros;
    // Counts the labels on each page by their first line, keeping the top-left corners of the
    // first three on each page: six points in all.
    for (const report::Page &p : doc->pages) {
        int labels = 0;
        for (const report::PageItem &i : p.items)
            if (i.kind == report::PageItem::Kind::Text && i.text == q("Condomínio Solar")) {
                ++labels;
                if (labels <= 3)
                    primeiros << i.rect.topLeft();
            }
        EXPECT_EQ(labels, listas::EtiquetasPorFolha);
    }
    ASSERT_EQ(primeiros.size(), 6);
    // Label 2 beside label 1, label 3 one label below; label 21 starts the second sheet
    // where label 1 stood.
    EXPECT_NEAR(primeiros[1].x() - primeiros[0].x(), 101.6 + 4.7, 0.01);
    EXPECT_NEAR(primeiros[1].y(), primeiros[0].y(), 0.01);
    EXPECT_NEAR(primeiros[2].y() - primeiros[0].y(), 25.4, 0.01);
    // The first label of the second sheet sits exactly where the first sheet's did.
    EXPECT_NEAR(primeiros[3].x(), primeiros[0].x(), 0.01);
    EXPECT_NEAR(primeiros[3].y(), primeiros[0].y(), 0.01);
}

TEST_F(Listas, FixedTextLabelsStoreTheirRowAndPrintTwentyPerSheet)
{
    frmPadrao w;
    ASSERT_TRUE(w.carrega());
    open(w);
    EXPECT_EQ(w.txtNvias->text(), q("01"));
    w.txtL[0]->setText(q("Assembleia  Geral"));
    w.txtL[1]->setText(q("d'Ávila"));
    w.txtNvias->clear();
    // Typing 0 and pressing Return keeps the focus in the count box, so a zero count is asked for
    // again.
    QTest::keyClicks(w.txtNvias, q("0"));
    w.txtNvias->setFocus();
    QTest::keyClick(w.txtNvias, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(w.txtNvias->hasFocus()); // zero sheets: the count is asked again
    w.txtNvias->clear();
    // Leaving the box pads a single digit to two: 5 becomes 05.
    typeAndLeave(w.txtNvias, q("5"));
    EXPECT_EQ(w.txtNvias->text(), q("05"));

    ui::ScriptedResponder boxes;
    w.cmdImprimir->click();
    // Printing stores the lines and count in Padrao row 1. The lines are kept as typed, double
    // space and apostrophe included, and the empty third line is stored empty.
    const auto row = base->first(q("SELECT * FROM Padrao WHERE Codigo = 1"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->text(q("Nvias")), q("05"));
    EXPECT_EQ(row->text(q("L0")), q("Assembleia  Geral"));
    EXPECT_EQ(row->text(q("L1")), q("d'Ávila"));
    EXPECT_EQ(row->text(q("L2")), QString());
    EXPECT_EQ(count(q("Padrao")), 1);
    ASSERT_NE(frmRelatorio::current(), nullptr);
    EXPECT_EQ(frmRelatorio::current()->windowTitle(), q("Etiquetas Padrão"));
    // Five copies make five sheets of 20 labels, so each line appears 5 × 20 = 100 times.
    EXPECT_EQ(frmRelatorio::current()->document().pages.size(), 5);
    EXPECT_EQ(reportTexts().count(q("d'Ávila")), 100);
}

TEST_F(Listas, AddressLabelsBySourceAndOrder)
{
    frmNormal w;
    open(w);
    ui::ScriptedResponder boxes;
    w.cmdImprimir->click();
    // With no data the window shows this box titled Erro.
    EXPECT_EQ(boxes.texts(), QStringList{q("Informação não encontrada.")});
    EXPECT_EQ(boxes.shown()[0].title, q("Erro"));

    units();
    // Company 0, "(Nenhum)", is left out of the labels. Codes 3 and 12 sort as numbers, not as
    // text.
    base->exec(q("INSERT INTO PJuridica (codigo, nome, tipo) VALUES (0, '(Nenhum)', '0'), "
                 "(12, 'Zeta Ltda', '2'), (3, 'Alfa S/A', '3')"));
    using listas::Fonte;
    using listas::OrdemEtiqueta;
    auto r = listas::Etiquetas_Normal(*base, Fonte::Inquilinos, OrdemEtiqueta::Nome);
    ASSERT_TRUE(r);
    // 030303's empty tenant sorts first, then Carlos and Teresa. Tenant labels carry no address.
    EXPECT_EQ(column(*r, "Nome"), (QStringList{QString(), q("Carlos"), q("Teresa")}));
    EXPECT_EQ(column(*r, "Endereço"), (QStringList{QString(), QString(), QString()}));
    r = listas::Etiquetas_Normal(*base, Fonte::Empresas, OrdemEtiqueta::Codigo);
    ASSERT_TRUE(r);
    EXPECT_EQ(column(*r, "Codigo"), (QStringList{q("3"), q("12")}));

    w.optJur->setChecked(true);
    w.optNome->setChecked(true);
    boxes.clear();
    w.cmdImprimir->click();
    EXPECT_TRUE(boxes.shown().isEmpty());
    ASSERT_NE(frmRelatorio::current(), nullptr);
    EXPECT_EQ(frmRelatorio::current()->windowTitle(), q("Etiquetas Normal"));
    const QStringList t = reportTexts();
    // By name, Alfa S/A comes before Zeta Ltda.
    EXPECT_LT(t.indexOf(q("Alfa S/A")), t.indexOf(q("Zeta Ltda")));
    EXPECT_FALSE(t.contains(q("(Nenhum)")));
}

// The address order sorts as the names do: case and accents aside.
TEST_F(Listas, AddressOrderIgnoresCaseAndAccents)
{
    // Ignoring case and accents, rua Bahia comes before Rua Édson, which comes before Rua Flores.
    base->exec(q("INSERT INTO Aptos (codigo, nome, enderecopro) VALUES "
                 "('010101', 'A', 'Rua Flores'), ('020202', 'B', 'Rua Édson'), "
                 "('030303', 'C', 'rua Bahia')"));
    const auto r =
        listas::Relacao_Unidades(*base, listas::Lista::Enderecos, listas::Ordem::Terceira, q("T"));
    ASSERT_TRUE(r);
    EXPECT_EQ(column(*r, "Codigo"), (QStringList{q("030303"), q("020202"), q("010101")}));
}

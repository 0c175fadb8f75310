// The residents list "RMorad.rpt" in its four orders, through its options
// window, on residents whose names a Portuguese reader sorts by their letters,
// accents and case aside.

#include "RegisterWindowFixture.h"
#include "units/frmMoradPa.h"

#include <QRadioButton>

using qvtest::q;

namespace {
// Adds the residents report template to what the shared register-window fixture sets up, so each
// test here starts with condominium 7 active and all three templates beside its database.
class RelacaoMoradores : public qvtest::RegisterWindowTest
{
protected:
    void SetUp() override
    {
        RegisterWindowTest::SetUp();
        // ASSERT stops the test at once if the template cannot be copied, rather than letting
        // every print below fail for that reason.
        ASSERT_TRUE(folder.copyFromApp(q("RMorad.rpt")));
    }

    // The rows of the report now shown, as "unit|name|relation|birth date".
    static QStringList reportRows(const QStringList &names)
    {
        // The report comes back as one flat list of texts from every page, so rows are rebuilt by
        // finding each resident's name and reading its neighbours.
        const QStringList t = reportTexts();
        QStringList rows;
        // Starting at 1 and stopping while i + 2 is inside the list keeps i - 1 and i + 2 valid,
        // so a name in the first or last two positions would be skipped. For example, texts
        // "010101", "álvaro Dias", "1", "" become "010101|álvaro Dias|1|": a missing birth date is
        // an empty fourth text.
        for (int i = 1; i + 2 < t.size(); ++i)
            if (names.contains(t[i]))
                rows << QStringList{t[i - 1], t[i], t[i + 1], t[i + 2]}.join(u'|');
        return rows;
    }
};
} // namespace

TEST_F(RelacaoMoradores, FourOrdersWithAccentedNames)
{
    // With the residents table still empty, printing must neither show a message nor open the
    // report window.
    frmMoradPa empty;
    open(empty);
    {
        // Records every message box shown while it is alive, so the check below proves the empty
        // print stayed silent.
        ui::ScriptedResponder boxes;
        empty.cmdImprimir->click();
        EXPECT_TRUE(boxes.shown().isEmpty());
    }
    // No resident: nothing printed, no message, the options stay open.
    EXPECT_EQ(frmRelatorio::current(), nullptr);
    EXPECT_TRUE(empty.isVisible());
    EXPECT_FALSE(ui::isBusy());

    // Six residents over three units, two without a birth date. The lowercase accented "álvaro"
    // and the capital accented "Érica" make the expected orders fail if accents or case took part
    // in the comparison.
    base->exec(q("INSERT INTO Moradores (nome, nascto, vinculo, codap) VALUES "
                 "('Zulmira Reis', '1950-01-02', '7', '010101'), "
                 "('Érica Lima', '1985-07-20', '3', '010102'), "
                 "('álvaro Dias', NULL, '1', '010101'), "
                 "('Eduardo Lima', '1990-01-02', '4', '010102'), "
                 "('Beatriz Reis', '1980-03-15', '2', '020101'), "
                 "('Ana Reis', NULL, '5', '020101')"));
    // The texts reportRows takes as the name column of a row.
    const QStringList names{q("Zulmira Reis"), q("Érica Lima"),   q("álvaro Dias"),
                            q("Eduardo Lima"), q("Beatriz Reis"), q("Ana Reis")};
    // Each case pairs an order option with the report rows expected, in order. Option 0 is by unit
    // then name, 1 by name, 2 by relation code, and 3 by birth date.
    const struct
    {
        int option;
        QStringList rows;
    } cases[] = {
        {0,
         {q("010101|álvaro Dias|1|"), q("010101|Zulmira Reis|7|02/01/1950"),
          q("010102|Eduardo Lima|4|02/01/1990"), q("010102|Érica Lima|3|20/07/1985"),
          q("020101|Ana Reis|5|"), q("020101|Beatriz Reis|2|15/03/1980")}},
        {1,
         {q("010101|álvaro Dias|1|"), q("020101|Ana Reis|5|"),
          q("020101|Beatriz Reis|2|15/03/1980"), q("010102|Eduardo Lima|4|02/01/1990"),
          q("010102|Érica Lima|3|20/07/1985"), q("010101|Zulmira Reis|7|02/01/1950")}},
        {2,
         {q("010101|álvaro Dias|1|"), q("020101|Beatriz Reis|2|15/03/1980"),
          q("010102|Érica Lima|3|20/07/1985"), q("010102|Eduardo Lima|4|02/01/1990"),
          q("020101|Ana Reis|5|"), q("010101|Zulmira Reis|7|02/01/1950")}},
        // Residents without a birth date first, then in calendar order.
        {3,
         {q("010101|álvaro Dias|1|"), q("020101|Ana Reis|5|"),
          q("010101|Zulmira Reis|7|02/01/1950"), q("020101|Beatriz Reis|2|15/03/1980"),
          q("010102|Érica Lima|3|20/07/1985"), q("010102|Eduardo Lima|4|02/01/1990")}},
    };
    // A fresh options window for each case, so no earlier choice carries over.
    for (const auto &c : cases) {
        frmMoradPa w;
        EXPECT_TRUE(w.optOrdem[0]->isChecked()); // each opening starts by unit
        open(w);
        // Checking one radio button unchecks the default by-unit choice.
        w.optOrdem[c.option]->setChecked(true);
        ui::ScriptedResponder boxes;
        w.cmdImprimir->click();
        EXPECT_TRUE(boxes.shown().isEmpty());
        // The options close before the preview.
        EXPECT_FALSE(w.isVisible());
        // Printing accepts the dialog, as well as hiding it.
        EXPECT_EQ(w.result(), QDialog::Accepted);
        ASSERT_NE(frmRelatorio::current(), nullptr);
        EXPECT_EQ(frmRelatorio::current()->windowTitle(), q("Relação de Moradores"));
        // The option number is printed on failure to show which order went wrong.
        EXPECT_EQ(reportRows(names), c.rows) << "option " << c.option;
        EXPECT_TRUE(reportTexts().contains(q("Condomínio: 7 - Residencial Solar")));
        EXPECT_FALSE(ui::isBusy());
    }
}

/*
 * Tests renumbering the receipts of one condominium and date. The fixture registers clients 4 and
 * 8 but makes a database file only for condominium 4, with six receipts. numeros() reads every
 * code back in codauto order. The table test restores the original codes before each case, calls
 * Renumera_Recibos directly, and checks the outcome, the resulting codes, and whether a message is
 * present. The window test drives the same renumbering through the form's button.
 */
#include "lists/Renumeracao.h"

#include "lists/frmAjUtilitarios.h"
#include "platform/db/Database.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/MessageBox.h"
#include "shell/ModGeral.h"
#include "support/TestSupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// Date shared by the receipts with codauto 10, 11, 13 and 15; codauto 12 and 14 fall on other days
// and keep their codes in every case.
const QDate Dia(2026, 11, 5);

// Condominium 4 with four receipts of 05/11/2026 (written out of number
// order) and two of other dates.
struct RenumeracaoFixture : ::testing::Test
{
    qvtest::ProgramFolder folder;

    void SetUp() override
    {
        Reinicia_Variaveis();
        gPath = folder.path();
        gConexaoSistema = folder.systemConnection();
        db::Connection sys(gConexaoSistema);
        sys.exec(QStringLiteral("INSERT INTO Clientes (codigo, nome) VALUES (4, 'Ed. Mar'), "
                                "(8, 'Ed. Sem Arquivo')"));
        db::Connection c(folder.makeCondominium(4));
        c.exec(QStringLiteral(
            "INSERT INTO Recibos (codauto, codigo, demis) VALUES (10, '000300', '2026-11-05'), "
            "(11, '000100', '2026-11-05'), (12, '000120', '2026-10-05'), (13, '000200', "
            "'2026-11-05'), (14, '000900', '2026-11-04'), (15, '000301', '2026-11-05')"));
    }

    // Ordering by codauto makes the result read in writing order. For example, starting at 5 gives
    // 10→000005, 11→000006, 13→000007 and 15→000008, even though the old codes 000300, 000100 and
    // 000200 were in a different numeric order.
    QString numeros() const
    {
        db::Connection c(Conexao_Condominio(4));
        return c
            .scalar(QStringLiteral("SELECT group_concat(codigo, ',') FROM (SELECT codigo FROM "
                                   "Recibos ORDER BY codauto)"))
            .toString();
    }
};

TEST_F(RenumeracaoFixture, RenumbersTheDayInWritingOrderOrRefusesWithoutChanging)
{
    const QString antes = QStringLiteral("000300,000100,000120,000200,000900,000301");
    struct Caso
    {
        const char *codigo;
        QDate data;
        const char *inicial;
        ResultadoRenumeracao::Situacao situacao;
        // A null depois means the codes must stay exactly as antes, whether the case is ignored,
        // refused, or finds no receipt on its date.
        const char *depois;
    } casos[] = {
        {"004", Dia, "5", ResultadoRenumeracao::Feita, "000005,000006,000120,000007,000900,000008"},
        {"4", Dia, "000000", ResultadoRenumeracao::Feita,
         "000000,000001,000120,000002,000900,000003"},
        {"4", Dia, "42", ResultadoRenumeracao::Feita, "000042,000043,000120,000044,000900,000045"},
        {"4", QDate(2026, 1, 1), "1", ResultadoRenumeracao::Feita, nullptr},
        {"0", Dia, "1", ResultadoRenumeracao::Ignorada, nullptr},
        {"", Dia, "1", ResultadoRenumeracao::Ignorada, nullptr},
        {"3", Dia, "1", ResultadoRenumeracao::Recusada, nullptr},
        {"8", Dia, "1", ResultadoRenumeracao::Recusada, nullptr},
        {"4", QDate(), "1", ResultadoRenumeracao::Recusada, nullptr},
        // 000120 belongs to a receipt of October.
        {"4", Dia, "118", ResultadoRenumeracao::Recusada, nullptr},
        {"4", Dia, "999997", ResultadoRenumeracao::Recusada, nullptr},
    };
    for (const Caso &caso : casos) {
        SCOPED_TRACE(std::string(caso.codigo) + " " + caso.inicial);
        {
            db::Connection c(Conexao_Condominio(4));
            // Successful cases change the codes, so every case first restores the fixture's values
            // to start from the same state.
            c.exec(QStringLiteral("UPDATE Recibos SET codigo = CASE codauto WHEN 10 THEN '000300' "
                                  "WHEN 11 THEN '000100' WHEN 12 THEN '000120' WHEN 13 THEN "
                                  "'000200' WHEN 14 THEN '000900' ELSE '000301' END"));
        }
        const ResultadoRenumeracao r =
            Renumera_Recibos(gPath, gConexaoSistema, QString::fromLatin1(caso.codigo), caso.data,
                             QString::fromLatin1(caso.inicial));
        EXPECT_EQ(r.situacao, caso.situacao) << r.mensagem.toStdString();
        EXPECT_EQ(numeros(), caso.depois ? QString::fromLatin1(caso.depois) : antes);
        // Only a refusal carries a message; done and ignored cases leave it empty.
        EXPECT_EQ(r.mensagem.isEmpty(), caso.situacao != ResultadoRenumeracao::Recusada);
    }
    // Clients 3 and 8 have no condominium file, and refusing them must not create one.
    EXPECT_FALSE(folder.exists(QStringLiteral("Con003.mdb")));
    EXPECT_FALSE(folder.exists(QStringLiteral("Con008.mdb")));
}

TEST_F(RenumeracaoFixture, WindowSaysWhenDoneAndRunsOnce)
{
    ui::ScriptedResponder respostas;
    frmAjUtilitarios janela;
    janela.txtCondominio->setText(QStringLiteral("4"));
    janela.tdbDemis->setDate(Dia);
    janela.txtInicial->setText(QStringLiteral("7"));
    janela.cmdRenumerar->click();
    EXPECT_EQ(respostas.texts(), QStringList{QStringLiteral("Atualização Finalizada")});
    // After one run the button is disabled, so the window renumbers only once.
    EXPECT_FALSE(janela.cmdRenumerar->isEnabled());
    EXPECT_EQ(numeros(), QStringLiteral("000007,000008,000120,000009,000900,000010"));
}

} // namespace
